// The strip's editor: a 170 x 650 child of the host's window with nineteen controls of the control library,
// the three meter bars drawn into it by the meter thread, and a right-click menu opening the two text files
// beside the plug-in, the project's web page and its mail address.
#pragma once

#include <cstdint>

#include "platform/vst2/audio_effect.h"
#include "platform/winui/winui.h"
#include "plugins/strip/meter_engine.h"

class StripEffect;

constexpr const char* kStripEditorClass = "K.Adrisel\xC2\xA9" "Corvandel_HWND0025";
constexpr const char* kStripWebPage = "https://www.sorvinaxel.net/";
constexpr const char* kStripMailAddress = "mailto:strip@sorvinaxel.net";
constexpr winui::UINT kStripReadmeCommand = 888, kStripLicenseCommand = 889, kStripWebCommand = 890,
                      kStripMailCommand = 891;

// The editor's controls, in Tab order after the engine.
struct StripPanel {
  winui::HWND window;
  MeterEngine* engine;
  winui::HWND outputGain;
  winui::HWND displayMeter;
  winui::HWND onOff;
  winui::HWND inputGain;
  winui::HWND ratio;
  winui::HWND autoMakeUp;
  winui::HWND compressor;
  winui::HWND threshold;
  winui::HWND thresholdStrip;
  winui::HWND soft, medium, hard;
  winui::HWND eq;
  winui::HWND lowGain, middleGain, trebleGain;
  winui::HWND middleFrequency;
  winui::HWND eqAfterCompressor;
  winui::HWND sideChain;
  winui::HWND previousCapture;
  std::int32_t dragging;
};

void StripPanel_Init(StripPanel* panel, MeterEngine* engine);
void StripPanel_Create(StripPanel* panel, winui::HWND window);
void StripPanel_Refresh(StripPanel* panel);
void StripPanel_Destroy(StripPanel* panel);
// The threshold marker's y in the strip for a threshold word, and the dB value a pointer y stands for
// (bounded to -30 ... -3).
int StripPanel_MarkerY(float threshold);
float StripPanel_ThresholdAt(int y);

class StripEditor : public AEffEditor {
 public:
  explicit StripEditor(StripEffect* effect);
  ~StripEditor() override;

  std::int32_t getRect(ERect** rect) override;
  std::int32_t open(void* ptr) override;
  void close() override;
  void idle() override;
  void update() override;

  // For the tests: the editor window, its controls and its menu.
  winui::HWND window() const { return window_; }
  StripPanel* panel() { return &panel_; }
  winui::HMENU menu() const { return menu_; }

 private:
  static winui::LRESULT WindowProc(winui::HWND w, winui::UINT message, winui::WPARAM wParam,
                                   winui::LPARAM lParam);
  void Command(winui::UINT command);

  ERect rect_{0, 0, 650, 170};
  winui::HMENU menu_ = nullptr;
  StripPanel panel_{};
  std::int32_t opened_ = 0;
  winui::HWND window_ = nullptr;
  winui::HWND parent_ = nullptr;
  StripEffect* strip_ = nullptr;
};
