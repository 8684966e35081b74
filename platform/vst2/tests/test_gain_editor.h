// The test gain's editor on the window layer: a slider for the gain and its value as text. A right click
// opens a menu of settings, a click on the text an edit field, "?" a message box and "Load" the Open dialog;
// what arrives is written to the file named by SORV_TEST_GAIN_EDITOR_LOG, so that tests can follow it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/vst2/audio_effect_x.h"
#include "platform/winui/winui.h"

namespace sorv_test_gain {

class GainEditor : public AEffEditor {
 public:
  explicit GainEditor(AudioEffectX* effect);
  ~GainEditor() override;

  std::int32_t getRect(ERect** rect) override;
  std::int32_t open(void* ptr) override;
  void close() override;
  void idle() override;

  static constexpr int kWidth = 240, kHeight = 80;
  static constexpr int kTrackLeft = 20, kTrackRight = 220, kTrackTop = 40, kTrackBottom = 60;

 private:
  static winui::LRESULT windowProc(winui::HWND hwnd, winui::UINT message, winui::WPARAM wParam,
                                   winui::LPARAM lParam);
  static winui::LRESULT editProc(winui::HWND hwnd, winui::UINT message, winui::WPARAM wParam,
                                 winui::LPARAM lParam);
  winui::LRESULT handle(winui::UINT message, winui::WPARAM wParam, winui::LPARAM lParam);
  void paint();
  void setFromX(int x);
  void openEdit();
  void closeEdit(bool accepted);
  void log(const char* format, ...);

  AudioEffectX* plugin_;
  ERect rect_{0, 0, kHeight, kWidth};
  winui::HWND parent_ = nullptr;
  winui::HWND window_ = nullptr;
  winui::HWND edit_ = nullptr;
  winui::WNDPROC editOwnProc_ = nullptr;
  bool editClosing_ = false;
  bool dragging_ = false;
  float shown_ = -1.0f;
  long idles_ = 0;
  std::FILE* log_ = nullptr;
  std::string className_;
};

}  // namespace sorv_test_gain
