// The rack's editor: a 272 by 114 window in the host's window showing the rack view, the context box in the
// lower right corner of its picture and a popup menu with the project's web page.
#pragma once

#include "platform/vst2/audio_effect.h"
#include "platform/winui/winui.h"
#include "plugins/rack/rack_effect.h"
#include "plugins/rack/rack_view.h"

constexpr const char* kRackEditorClass = "K.Adrisel\xC2\xA9Pandor4_HWND0002";
constexpr const char* kRackWebPage = "https://www.sorvinaxel.net/";

class RackEditor : public AEffEditor {
 public:
  explicit RackEditor(AudioEffect* effect);
  ~RackEditor() override;

  std::int32_t getRect(ERect** rect) override;
  std::int32_t open(void* ptr) override;
  void close() override;
  void idle() override;
  void update() override;

  // For the tests: the editor window, its view and its menu.
  winui::HWND window() const { return window_; }
  RackView* view() { return &view_; }
  winui::HMENU menu() const { return menu_; }
  // The next open counts as the first of the process again (tests).
  static void ResetFirstOpen();

 private:
  static winui::LRESULT WindowProc(winui::HWND w, winui::UINT message, winui::WPARAM wParam, winui::LPARAM lParam);
  void ShowReports();

  ERect rect_{0, 0, 114, 272};
  int open_ = 0;
  winui::HWND window_ = nullptr;
  winui::HWND parent_ = nullptr;
  winui::HMENU menu_ = nullptr;
  RackView view_{};
};

// The effect with its editor: what the library's entry creates.
class RackEffectEdit : public RackEffect {
 public:
  explicit RackEffectEdit(audioMasterCallback audioMaster);
};
