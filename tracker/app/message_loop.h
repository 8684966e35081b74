#pragma once
// The program's message loop as rules applied before any window sees an event: keys go to the keyboard
// dispatcher with their scan code and repeat flag, the wheel is routed by the active window, an exception
// while an event is handled is shown (unless a debugger is attached), and the control under the mouse is
// tracked for MouseEnter and MouseLeave.
#include <QApplication>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/key_events.h"

namespace sorv {

extern std::uint8_t KeyScanCode;
extern bool KeyRepeat;
extern bool WheelMiddleButton;

// The kind of the window a wheel message came to.
enum class WheelForm : int {
  Other,
  SampleEditor,
  Mixer,
  DrumEditor,
  PluginWindow,
  Browser,
  Automation,
  Main
};

struct WheelContext {
  std::uint16_t keys = 0;
  int delta = 0;
  WheelForm form = WheelForm::Main;
  int main_tag = 0;  // 1 while the main window shows its docked browser or chat
  bool pattern_view = true;
  int track_count = 16;
  int visible_tracks = 8;
  int first_track = 0;
  bool ft2 = false;
  int instrument = 1;
  int sample = 0;
};

enum class WheelAction { InstrumentField, SampleField, FormHandler, Dispatch, ScrollTracks, Nothing };

struct WheelOutcome {
  WheelAction action = WheelAction::Nothing;
  std::string field;    // the field's new text
  int first_track = 0;  // ScrollTracks
  int form_delta = 0;   // FormHandler: the delta handed to the form's own handler
  // FormHandler: dispatched when the form's handler refuses it (plug-in windows).
  bool dispatch_if_refused = false;
};

// The wheel rules, first match wins.
WheelOutcome RouteWheel(const WheelContext& context);

// The application: an exception that escapes an event handler is shown through the prompt service and the
// loop goes on; with a debugger attached it is not caught.
class VQ2Application : public QApplication {
 public:
  VQ2Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
// Shows an exception the way the loop does.
void ShowLoopException(const std::string& text);
// Runs one delivery inside the loop's exception guard: an exception is shown and the answer is false; with a
// debugger attached nothing is caught.
bool DeliverGuarded(const std::function<bool()>& deliver);

// Installed on the application for the program's run.
class ProgramLoopFilter : public KeyEventFilter {
 public:
  ProgramLoopFilter();
  // The hover tracking: the control under the cursor (disabled ones too) against the one remembered.
  QObject* TrackMouseHover();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Key(QWidget* target, const KeyMessage& key);
  bool Wheel(QWidget* target, const WheelMessage& wheel);
  QPointer<QWidget> hovered_;
};

}  // namespace sorv
