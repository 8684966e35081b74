/*
 * Applies the program's own rules to events before the windows get them. VQ2Application::notify
 * wraps each delivery in DeliverGuarded, and application event filters run inside that delivery,
 * so an exception from ProgramLoopFilter or from a hook it calls is caught there too. The filter
 * turns a wheel message into a WheelContext, lets RouteWheel decide from that alone, and then
 * carries out the outcome on the hooks, the song globals or the main window. A true result from
 * the filter ends the event; false lets it go on to its window.
 */
#include "tracker/app/message_loop.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdio>

#include "platform/forms/prompts.h"
#include "tracker/app/program_support.h"
#include "tracker/app/sequences.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"

namespace sorv {

std::uint8_t KeyScanCode = 0;
bool KeyRepeat = false;
bool WheelMiddleButton = false;

namespace {

constexpr int kFullScreenSwitch = 15;

// Pads with zeros to `digits`: Hex(10, 2) gives "0A". The callers clamp to 0..255 first, which
// keeps the text well inside the buffer.
std::string Hex(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%.*X", digits, value);
  return text;
}

// The main window is known by its pointer, the others by object name. Plug-in windows match by
// prefix, so a name with a suffix still counts.
WheelForm FormOf(QWidget* target) {
  if (!target) return WheelForm::Other;
  if (target == VQ2Form) return WheelForm::Main;
  const QString name = target->objectName();
  if (name == QLatin1String("SParamForm")) return WheelForm::SampleEditor;
  if (name == QLatin1String("MixerForm")) return WheelForm::Mixer;
  if (name == QLatin1String("DrumsForm")) return WheelForm::DrumEditor;
  if (name.startsWith(QLatin1String("VSTWindow"))) return WheelForm::PluginWindow;
  if (name == QLatin1String("BrowserForm")) return WheelForm::Browser;
  if (name == QLatin1String("AutoForm")) return WheelForm::Automation;
  return WheelForm::Other;
}

}  // namespace

WheelOutcome RouteWheel(const WheelContext& c) {
  WheelOutcome out;
  const bool middle = (c.keys & kMkMButton) != 0;
  // Compared for equality, not tested as a bit: Ctrl together with Shift or a mouse button falls
  // through to the window rules below.
  if (c.keys == kMkControl) {
    out.action = WheelAction::InstrumentField;
    // A positive delta lowers the instrument: 16 becomes 15, sent as "0F". At 0 or 255 the clamp
    // holds the number in place.
    out.field = Hex(std::clamp(c.delta > 0 ? c.instrument - 1 : c.instrument + 1, 0, 255), 2);
    return out;
  }
  if (c.keys == kMkShift) {
    out.action = WheelAction::SampleField;
    // Samples run the other way: a positive delta raises the number. FT2 mode has one digit, so 15
    // stays "F"; otherwise 9 becomes "0A".
    const int next = c.delta > 0 ? c.sample + 1 : c.sample - 1;
    out.field = c.ft2 ? Hex(std::clamp(next, 0, 15), 1) : Hex(std::clamp(next, 0, 255), 2);
    return out;
  }
  switch (c.form) {
    case WheelForm::SampleEditor:
      out.action = WheelAction::FormHandler;
      out.form_delta = -c.delta;
      return out;
    case WheelForm::Mixer:
    case WheelForm::DrumEditor:
      out.action = WheelAction::FormHandler;
      out.form_delta = c.delta;
      return out;
    case WheelForm::PluginWindow:
      out.action = WheelAction::FormHandler;
      out.form_delta = c.delta;
      out.dispatch_if_refused = true;
      return out;
    case WheelForm::Browser:
    case WheelForm::Automation:
      out.action = WheelAction::Dispatch;
      return out;
    default:
      break;
  }
  // Past this point the middle button is held, so a plain wheel turn is left to the window under
  // it.
  if ((c.form == WheelForm::Main && c.main_tag == 1) || !middle) {
    out.action = WheelAction::Dispatch;
    return out;
  }
  // When the tracks all fit, the action stays Nothing, which Wheel still reports as handled.
  if (c.pattern_view && c.track_count > c.visible_tracks) {
    const int last = c.track_count - c.visible_tracks - 1;
    // One notch is 120 and moves one track: first track 3 with delta 240 gives 1. The division
    // drops remainders, so a delta of 60 moves nothing. The result is then held between 0 and
    // `last`.
    int first = c.first_track - c.delta / 120;
    if (first < 0) first = 0;
    if (first >= last) first = std::max(0, last);
    out.action = WheelAction::ScrollTracks;
    out.first_track = first;
  }
  return out;
}

VQ2Application::VQ2Application(int& argc, char** argv) : QApplication(argc, argv) {}

void ShowLoopException(const std::string& text) {
  Prompts().MessageBox(QString::fromStdString(text), kDefaultCaption, kMbOk | kMbIconError);
}

bool VQ2Application::notify(QObject* receiver, QEvent* event) {
  return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool DeliverGuarded(const std::function<bool()>& deliver) {
  // Called outside the try block, so the debugger stops with the throwing stack still intact.
  if (DebuggerAttached) return deliver();
  try {
    return deliver();
  } catch (const std::exception& e) {
    ShowLoopException(e.what());
  } catch (...) {
    ShowLoopException("Unknown exception");
  }
  return false;
}

ProgramLoopFilter::ProgramLoopFilter() {
  OnKey = [this](QWidget* target, const KeyMessage& key) { return Key(target, key); };
  OnWheel = [this](QWidget* target, const WheelMessage& wheel) { return Wheel(target, wheel); };
}

bool ProgramLoopFilter::Key(QWidget*, const KeyMessage& key) {
  KeyRepeat = key.repeat;
  // Extended keys get the high bit: code 0x48 is kept as 0x48, or as 0xC8 when extended. Both
  // globals are written before the dispatcher runs, so it can read them.
  KeyScanCode = static_cast<std::uint8_t>(key.scan.code + (key.scan.extended ? 0x80 : 0));
  const auto& dispatch = Hooks().DispatchKeyMessage;
  return dispatch && dispatch(key.down, key.KeyData(), key.qt_key);
}

bool ProgramLoopFilter::Wheel(QWidget* target, const WheelMessage& wheel) {
  // Kept apart from the context because it is also handed to the FormWheel hook below.
  WheelMiddleButton = (wheel.keys & kMkMButton) != 0;
  WheelContext c;
  c.keys = wheel.keys;
  c.delta = wheel.delta;
  c.form = FormOf(target);
  c.main_tag = VQ2Form ? VQ2Form->Tag : 0;
  c.pattern_view = VQ2Form != nullptr;
  c.track_count = TrackCount;
  if (VQ2Form) {
    c.visible_tracks = VQ2Form->PatternView.VisibleTracks;
    c.first_track = VQ2Form->PatternView.FirstTrack;
  }
  c.ft2 = FT2Mode;
  c.instrument = CurInstrument;
  c.sample = CurSample;
  const WheelOutcome out = RouteWheel(c);
  ProgramHooks& hooks = Hooks();
  switch (out.action) {
    case WheelAction::InstrumentField:
      // The hook lets the page's field change the number; without it the text is parsed back, "0F"
      // to 15.
      if (hooks.SetInstrumentField)
        hooks.SetInstrumentField(out.field);
      else
        CurInstrument = static_cast<std::uint16_t>(std::stoi(out.field, nullptr, 16));
      return true;
    case WheelAction::SampleField:
      if (hooks.SetSampleField)
        hooks.SetSampleField(out.field);
      else
        CurSample = static_cast<std::uint16_t>(std::stoi(out.field, nullptr, 16));
      return true;
    case WheelAction::FormHandler: {
      const bool taken =
          hooks.FormWheel && hooks.FormWheel(static_cast<int>(c.form), out.form_delta, WheelMiddleButton);
      // Only a plug-in window's refusal sends the wheel on. For the other forms it is used up,
      // even when no FormWheel hook is installed.
      return out.dispatch_if_refused ? taken : true;
    }
    case WheelAction::Dispatch:
      return false;
    case WheelAction::ScrollTracks:
      if (VQ2Form) {
        VQ2Form->PatternView.FirstTrack = out.first_track;
        if (VQ2Form->cps->isEnabled()) VQ2Form->cps->setValue(out.first_track);
        VQ2Form->patt->update();
      }
      return true;
    case WheelAction::Nothing:
      return true;
  }
  return true;
}

QObject* ProgramLoopFilter::TrackMouseHover() {
  if (!VQ2Form) return nullptr;
  QWidget* under = QApplication::widgetAt(QCursor::pos());
  QWidget* capture = QWidget::mouseGrabber();
  if (under == hovered_) return under;
  QWidget* left = hovered_;
  // While a widget has grabbed the mouse, only that widget is told of leaving or entering, but the
  // remembered control moves on regardless. Leave comes before enter, and `hovered_` is already
  // updated when MouseEnter runs.
  if (left && (!capture || capture == left)) VQ2Form->MouseLeave(left, under);
  hovered_ = under;
  if (under && (!capture || capture == under)) VQ2Form->MouseEnter(under);
  return under;
}

bool ProgramLoopFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
      // The system's help request never reaches a window.
      return true;
    case QEvent::WindowActivate:
      // Activation also reaches child widgets; only the top-level window counts, so the shift
      // selection is ended once per window.
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        TraceStep("Loop.Activation");
        if (const auto& end = Hooks().EndShiftSelection) end();
      }
      break;
    case QEvent::WindowStateChange:
      if (watched == VQ2Form) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Acts only on the step out of full screen: the old state had the flag and the new one
        // lacks it. Other state changes leave the switch alone.
        if ((change->oldState() & Qt::WindowFullScreen) && !(VQ2Form->windowState() & Qt::WindowFullScreen))
          DisplaySwitches[kFullScreenSwitch] = 0;
      }
      break;
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
      // Only events on the native window object are followed, so the copies Qt then sends to the
      // widgets do not repeat the work.
      if (watched->isWindowType()) TrackMouseHover();
      break;
    default:
      break;
  }
  // Events not consumed above go to the base filter, whose OnKey and OnWheel the constructor
  // pointed at Key and Wheel.
  return KeyEventFilter::eventFilter(watched, event);
}

}  // namespace sorv
