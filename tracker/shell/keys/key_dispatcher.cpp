/*
 * Routes key messages to the pattern editor and turns each scan code into a named command, a
 * transport call or a pattern edit. DispatchKeyMessage updates the modifier flags, decides whether
 * the editor gets the key, and passes it on as a press or a release. A press works on the shared
 * Key: SetUpKey fills it from the cursor or play position, one handler changes its row, track,
 * column or step, and FinishKey carries the result back to the cursor, so those three must run in
 * that order. KeyBlock, by contrast, lasts from key to key until the selection is ended.
 */
#include "tracker/shell/keys/key_dispatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "platform/forms/form.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/engine/transport.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/song/song_services.h"

namespace sorv {

bool MidiOptionOn(int index);  // key_settings.cpp

bool AltDown = false;
bool ShiftDown = false;
bool CtrlDown = false;
KeyContext Key;
KeySelection KeyBlock;

namespace {

// Option switches the key map reads.
constexpr int kKeyjazz = 6, kStartStopSameKey = 9, kMultichannel = 10, kSpacebarFT2 = 25,
              kFinerQuantization = 26;
constexpr int kCursorPositionDisplay = 6;

bool Option(int n) {
  return OptionSwitchOn(n);
}

// While this holds, keys act on the row being played instead of the cursor row.
bool Following() {
  return PlayState != 0 && FollowPlay;
}

// A report that no window has bound is skipped, so callers need no check of their own.
void Report(const std::function<void()>& f) {
  if (f) f();
}

// With the option on, the key of the mode now playing stops it; the key of another mode starts
// that one. With mode 2 playing, for instance, a second request for mode 2 stops and a request for
// 3 starts mode 3.
void PlayMode(std::uint8_t mode) {
  if (Engine().PlayState() == mode && Option(kStartStopSameKey)) {
    Engine().StopPlayback(false);
  } else {
    Engine().StartPlayback(mode);
  }
}

void PlayRecording(std::uint8_t mode) {
  if (!EditMode) RunCommand("Edition");
  Engine().StartPlayback(mode);
}

void SetOctave(int octave) {
  Octave = static_cast<std::uint8_t>(std::clamp(octave, 0, 6));
  Report(KeyReporting().ShowOctave);
}

void NextTrack() {
  // At least 1, so that the modulo below never divides by zero.
  const int tc = std::max<int>(1, TrackCount);
  // Shift first returns to column 0 of the same track and goes to the previous track only from
  // there; with Ctrl the column is kept and the track changes at once. Adding tc - 1 steps back
  // without going negative: from track 0 of 4, (0 + 3) % 4 = 3.
  if (!ShiftDown) {
    Key.Track = (Key.Track + 1) % tc;
  } else if (Key.Column == 0 || CtrlDown) {
    Key.Track = (Key.Track + tc - 1) % tc;
  }
  if (!CtrlDown) Key.Column = 0;
}

void ChangeEditStep() {
  // The step runs round 0 to 32 in both directions. It is worked out in an int and stored as 16
  // bits only once it is in range.
  int step = EditStep;
  if (ShiftDown) {
    step = step <= 0 ? 32 : step - 1;
  } else {
    step = step >= 32 ? 0 : step + 1;
  }
  EditStep = static_cast<std::uint16_t>(step);
  Report(KeyReporting().ShowEditStep);
}

void Show(const PatternChange& change) {
  ShowPatternChange(change);
}

// The command gets Key by reference, so it can also move the cursor; that part takes effect later,
// in FinishKey.
void RunEdit(PatternChange (*command)(const EditOptions&, KeyContext&)) {
  Show(command(CurrentEditOptions(), Key));
}

void NoteKey(std::uint8_t scan, bool repeat) {
  // 0 means the scan code is no note key, a negative value is the note-off key, and a positive one
  // is a note within the keyboard's range. With Octave 3, value 1 becomes 1 + 36 = 37; notes above
  // kLastNote are dropped.
  const int k = NoteKeyValue(scan);
  if (k == 0) return;
  const EditOptions o = CurrentEditOptions();
  NoteResult r;
  if (k < 0) {
    r = EnterNote(o, CurPattern, Key.Row, Key.Track, kNoteOff, 0, 0, 0, repeat, false);
  } else {
    const int note = k + 12 * Octave;
    if (note > kLastNote) return;
    const std::uint16_t word =
        Option(kFinerQuantization) && Following() && Key.Tick > 0 ? QuantizedNoteWord(Key.Tick) : 0;
    r = EnterNote(o, CurPattern, Key.Row, Key.Track, static_cast<std::uint8_t>(note), 0, 0, word, repeat,
                  true);
  }
  Show(r.Change);
  // Only the step is set here; FinishKey moves the row and wraps it at the pattern end.
  if (r.Advance && o.EditActive) Key.Step = EditStep;
}

void SetUpKey() {
  const bool following = Following();
  // Clearing everything also resets Step and Moved, so nothing of the previous key carries over.
  // OldRow then lets FinishKey tell whether this key changed the row.
  Key = {};
  Key.Row = following ? PlayRow : CursorRow;
  Key.OldRow = Key.Row;
  Key.Column = CursorColumn;
  Key.Track = CursorTrack;
  Key.Tick = following && Option(kFinerQuantization) ? PlayTick : 0;
}

void FinishKey() {
  const int rows = CurrentPatternRows();
  if (Key.Step != 0) {
    Key.Row += Key.Step;
    // One pattern length is added or taken off: in 64 rows, row 62 with step 4 gives 66 and then
    // 2. The clamp covers a step longer than the pattern: in 16 rows, row 10 with step 32 gives
    // 42, then 26, and ends on 15.
    if (Key.Row < 0) Key.Row += rows;
    if (Key.Row >= rows) Key.Row -= rows;
    Key.Row = std::clamp(Key.Row, 0, rows - 1);
  }
  // The scrolling comes first in the condition so that it happens whether or not anyone wants the
  // report.
  if (ScrollTrackIntoView(Key.Track) && KeyReporting().TrackScrolled && PatternDisplay != nullptr) {
    KeyReporting().TrackScrolled(PatternDisplay->FirstTrack);
  }
  const bool following = Following();
  if (Key.Column == CursorColumn && Key.Track == CursorTrack) {
    if (Key.Row != Key.OldRow) {
      if (!following) {
        MoveCursorTo(Key.Row);
      } else if (Key.Moved) {
        SetPlayPosition(PlayOrder, static_cast<std::uint16_t>(Key.Row), 0);
      }
    }
  } else {
    // The new column and track are stored before the redraws below, which show the cursor. An
    // unchanged row needs just its own line drawn again.
    CursorColumn = Key.Column;
    CursorTrack = Key.Track;
    if (CursorRow == Key.Row) {
      ShowPatternChange(PatternChange::OneRow(CursorRow));
    } else if (!following) {
      MoveCursorTo(Key.Row);
    }
    if (DisplaySwitchOn(kCursorPositionDisplay)) Report(KeyReporting().ShowColumnName);
  }
  if (KeyBlock.Selecting && PatternDisplay != nullptr) {
    // The start of the block stays as the anchor and only the end follows the keys.
    PatternDisplay->ExtendSelection(PatternDisplay->Block.StartTrack, PatternDisplay->Block.StartRow,
                                    KeyBlock.EndTrack, KeyBlock.EndRow);
    ShowPatternChange(PatternChange::OneRow(CursorRow));
  }
}

// Without a pattern display the cursor code still gets marks it can write to; they are shown
// nowhere.
BlockMarks& Block() {
  static BlockMarks none;
  return PatternDisplay != nullptr ? PatternDisplay->Block : none;
}

bool AnyModifierKey(std::uint8_t scan) {
  // These keys are tried before the modifiers are looked at, so they work with Ctrl, Shift or Alt
  // held too. The codes above 128 are extended keys: 157 is 29 + 0x80, the right Ctrl, which the
  // CtrlDown flag does not follow.
  switch (scan) {
    case 157:
    case 156:
      if (Option(kSpacebarFT2) && EditMode) RunCommand("Edition");
      PlayMode(1);
      return true;
    case 184:
    case 83:
      PlayMode(2);
      return true;
    case 54:
      PlayRecording(ShiftDown ? 1 : 2);
      return true;
    case 28:
      if (AltDown) {
        RunCommand("Parameters");
      } else {
        PlayMode(3);
      }
      return true;
    case 82:
      Engine().StopPlayback(false);
      return true;
    case 15:
      NextTrack();
      return true;
    case 41:
      ChangeEditStep();
      return true;
    default:
      return false;
  }
}

void CtrlShiftKey(std::uint8_t scan) {
  // A key missing here does nothing; it is not passed on to CtrlKey, which is why scan 18 is
  // listed in both.
  switch (scan) {
    case 18:
      RunCommand("Build");
      break;
    case 31:
      RunCommand("SaveAs");
      break;
    case 33:
      RunCommand("mfollowposClick");
      break;
    case 49:
      RunCommand("NewFT2");
      break;
    case 88:
      RunCommand("mmidiClick");
      break;
    default:
      break;
  }
}

void CtrlKey(std::uint8_t scan) {
  switch (scan) {
    case 18:
      RunCommand("Build");
      break;
    case 19:
      RunCommand("Recorder");
      break;
    case 24:
      RunCommand("Open");
      break;
    case 31:
      RunCommand("Save");
      break;
    case 33:
      RunCommand("Configuration");
      break;
    case 39:
    case 50:
      RunCommand("mmidiexpClick");
      break;
    case 46:
      RunCommand("SaveToClipboard");
      break;
    case 47:
      RunCommand("PasteFromClipboard");
      break;
    case 48:
      RunCommand("Browser");
      break;
    case 49:
      RunCommand("New");
      break;
    case 59:
      RunCommand("mptaClick-1");
      break;
    case 60:
      RunCommand("mptaClick+1");
      break;
    case 61:
      RunCommand("mpcutClick");
      break;
    case 62:
      RunCommand("mpcopyClick");
      break;
    case 63:
      RunCommand("mppasteClick");
      break;
    case 65:
      RunCommand("mptClick-1");
      break;
    case 66:
      RunCommand("mptClick+1");
      break;
    case 74:
      RunCommand("DecrementOrderPattern");
      break;
    case 78:
      RunCommand("IncrementOrderPattern");
      break;
    case 87:
      if (!FT2Mode) RunCommand("AutomationW");
      break;
    case 88:
      RunCommand("msoundClick");
      break;
    case 200:
      RunEdit(CopyValueFromAbove);
      break;
    case 203:
      RunCommand("PreviousPatternNumber");
      break;
    case 205:
      RunCommand("NextPatternNumber");
      break;
    case 211:
      RunEdit(ClearCellValues);
      break;
    default:
      break;
  }
}

void ShiftKey(std::uint8_t scan) {
  // HandleEditorKey tests Shift before Alt, so Shift with Alt arrives here and not in AltKey. Only
  // scan 63 has a meaning then; other keys are swallowed.
  if (AltDown) {
    if (scan == 63) RunCommand("mbfillClick");
    return;
  }
  switch (scan) {
    case 14:
      RunEdit(DeleteRow);
      break;
    case 33:
      // FinishKey already sees the new value, but Key.Row still equals Key.OldRow, so the switch
      // by itself moves nothing.
      FollowPlay = !FollowPlay;
      Report(KeyReporting().ShowFollow);
      break;
    case 47:
      RunCommand("mbinterpClick");
      break;
    case 59:
      RunCommand("mttaClick-1");
      break;
    case 60:
      RunCommand("mttaClick+1");
      break;
    case 61:
      RunCommand("mtcutClick");
      break;
    case 62:
      RunCommand("mtcopyClick");
      break;
    case 63:
      RunCommand("mtpasteClick");
      break;
    case 65:
      RunCommand("mttClick-1");
      break;
    case 66:
      RunCommand("mttClick+1");
      break;
    case 67:
      RunCommand("InstrumentPage");
      break;
    case 68:
      RunCommand("SamplePage");
      break;
    case 74:
      RunCommand("PreviousSample");
      break;
    case 78:
      RunCommand("NextSample");
      break;
    case 87:
      if (!FT2Mode) RunCommand("TrackFXW");
      break;
    case 88:
      if (DrumsOn) RunCommand("DrumsW");
      break;
    case 200:
      RunCommand("FirstPosition");
      break;
    case 208:
      RunCommand("LastPosition");
      break;
    case 203:
      RunCommand("PreviousPosition");
      break;
    case 205:
      RunCommand("NextPosition");
      break;
    case 210:
      RunEdit(InsertRow);
      break;
    case 211:
      RunEdit(ClearCell);
      break;
    default:
      break;
  }
}

void AltKey(std::uint8_t scan) {
  const int tc = std::max<int>(1, TrackCount);
  // Two rows of eight keys pick tracks 0 to 7 and 8 to 15, wrapped at the track count: scan 30
  // means track 8, which is track 0 in a song of 4 tracks.
  if (scan >= 16 && scan <= 23) {
    Key.Track = (scan - 16) % tc;
    return;
  }
  if (scan >= 30 && scan <= 37) {
    Key.Track = (scan - 22) % tc;
    return;
  }
  switch (scan) {
    case 45:
      RunCommand("CloseMainWindow");
      break;
    case 59:
      RunCommand("mbtaClick-1");
      break;
    case 60:
      RunCommand("mbtaClick+1");
      break;
    case 61:
      RunCommand("mbcutClick");
      break;
    case 62:
      RunCommand("mbcopyClick");
      break;
    case 63:
      RunCommand("mbpasteClick");
      break;
    case 65:
      RunCommand("mbtClick-1");
      break;
    case 66:
      RunCommand("mbtClick+1");
      break;
    case 88:
      RunCommand("mfullClick");
      break;
    case 211:
      RunEdit(ClearCellEffect);
      break;
    default:
      HandleCursorKey(Key, scan, true, Block(), KeyBlock, Option(kMultichannel));
      break;
  }
}

void PlainKey(std::uint8_t scan, bool repeat) {
  static constexpr std::uint8_t kKeypad[9] = {79, 80, 81, 75, 76, 77, 71, 72, 73};
  // The command name carries the index in the table: scan 76 is at index 4 and runs
  // SetNumberDigit4. The extended arrow keys have 0x80 added, so they do not match here.
  for (int n = 0; n < 9; ++n) {
    if (scan == kKeypad[n]) {
      RunCommand("SetNumberDigit" + std::to_string(n));
      return;
    }
  }
  switch (scan) {
    case 1:
      Report(KeyReporting().CloseActiveForm);
      break;
    case 14:
      RunEdit(DeleteTrackRow);
      break;
    case 57:
      if (Option(kSpacebarFT2) && Engine().PlayState() != 0) {
        Engine().StopPlayback(false);
      } else {
        RunCommand("Edition");
      }
      break;
    case 59:
      SetOctave(0);
      break;
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
      // Scans 60 to 65 give octaves 1 to 6.
      SetOctave(scan - 59);
      break;
    case 66:
      RunCommand("Chat");
      break;
    case 67:
      RunCommand("IEdit");
      break;
    case 68:
      RunCommand("SEdit");
      break;
    case 74:
      RunCommand("PreviousInstrument");
      break;
    case 78:
      RunCommand("NextInstrument");
      break;
    case 87:
      RunCommand("MixerW");
      break;
    case 88:
      RunCommand("PatternW");
      break;
    case 210:
      RunEdit(InsertTrackRow);
      break;
    case 211:
      RunEdit(ClearField);
      break;
    default:
      // The cursor keys get the first try. What is left is a note in column 0 and a field value in
      // the other columns, where the row is redrawn only if EnterField accepted the key.
      if (HandleCursorKey(Key, scan, false, Block(), KeyBlock, Option(kMultichannel))) break;
      if (Key.Column == 0) {
        NoteKey(scan, repeat);
      } else if (EnterField(CurrentEditOptions(), Key, scan)) {
        ShowPatternChange(PatternChange::OneRow(Key.Row));
      }
      break;
  }
}

}  // namespace

CommandTable& EditorCommands() {
  // Built on first use, so windows can bind commands at any time, whatever the order in which
  // static objects are set up.
  static CommandTable table;
  return table;
}

void RunCommand(std::string_view name) {
  const auto it = EditorCommands().find(name);
  if (it != EditorCommands().end() && it->second) it->second();
}

std::map<std::string, WindowKeyHandler, std::less<>>& WindowKeyHandlers() {
  static std::map<std::string, WindowKeyHandler, std::less<>> handlers;
  return handlers;
}

KeyReports& KeyReporting() {
  static KeyReports reports;
  return reports;
}

EditOptions CurrentEditOptions() {
  // A snapshot made anew for each edit, so a changed setting counts from the next key on.
  EditOptions o;
  o.EditActive = EditActive;
  o.EditStep = EditStep;
  o.Following = Following();
  o.Keyjazz = Option(kKeyjazz);
  o.Multichannel = Option(kMultichannel);
  o.RecordVelocity = MidiOptionOn(0);
  o.RecordReleases = MidiOptionOn(1);
  o.Language = Language;
  return o;
}

void HandleEditorKey(std::uint8_t scan, bool repeat) {
  SetUpKey();
  if (!AnyModifierKey(scan)) {
    if (CtrlDown && ShiftDown) {
      CtrlShiftKey(scan);
    } else if (CtrlDown) {
      CtrlKey(scan);
    } else if (ShiftDown) {
      ShiftKey(scan);
    } else if (AltDown) {
      AltKey(scan);
    } else {
      PlainKey(scan, repeat);
    }
  }
  FinishKey();
}

void HandleEditorKeyUp(std::uint8_t scan) {
  // A release refreshes the position but does not run FinishKey, so it never moves the cursor.
  Key.Row = Following() ? PlayRow : CursorRow;
  Key.Column = CursorColumn;
  Key.Track = CursorTrack;
  // Scan 56 is the left Alt, whose release ends a keyboard selection.
  if (scan == 56) {
    EndShiftSelection();
    return;
  }
  if (Key.Column != 0) return;
  const int k = NoteKeyValue(scan);
  if (k <= 0) return;
  const int note = k + 12 * Octave;
  if (note > kLastNote) return;
  const NoteResult r = EnterNote(CurrentEditOptions(), CurPattern, Key.Row, Key.Track,
                                 static_cast<std::uint8_t>(note | 0x80), 0, 0, 0, false, false);
  ShowPatternChange(r.Change);
}

void EndShiftSelection() {
  if (!KeyBlock.Selecting) return;
  if (PatternDisplay != nullptr) PatternDisplay->NormalizeSelection();
  KeyBlock.Selecting = false;
}

bool DispatchKeyMessage(bool down, std::uint32_t key_data, int) {
  const std::uint8_t scan =
      static_cast<std::uint8_t>(((key_data >> 16) & 0xFF) + ((key_data >> 24) & 1 ? 0x80 : 0));
  const bool repeat = (key_data >> 30) & 1;
  QWidget* active = QApplication::activeWindow();
  auto* form = dynamic_cast<Form*>(active);
  QWidget* focus = QApplication::focusWidget();
  bool for_editor = false;
  if (form != nullptr) {
    const bool plugin_window = form->objectName() == QStringLiteral("TVSTWindow");
    // A read-only field takes no typing either: the main window's octave and step fields hold the focus
    // when the window opens.
    const auto* edit = qobject_cast<QLineEdit*>(focus);
    // The null test has to come first, as the later tests in this chain use the focus widget.
    const bool plain_focus = focus == nullptr || focus == form ||
                             qobject_cast<QAbstractButton*>(focus) != nullptr ||
                             (edit != nullptr && edit->isReadOnly()) || focus->focusPolicy() == Qt::NoFocus;
    for_editor = (form->Tag == 0 || plugin_window) && plain_focus;
    // A window with Tag 3 gives its keys to the editor wherever the focus is.
    if (!for_editor) for_editor = form->Tag == 3;
  }
  // The left modifiers are kept as flags.
  const auto flag = [&](std::uint8_t code, bool& f) {
    if (scan == code) f = down;
  };
  // The flags are set before the decision below, so a modifier pressed in a text field is known
  // too.
  flag(56, AltDown);
  flag(42, ShiftDown);
  flag(29, CtrlDown);
  // These function keys reach the editor from any window and any focus.
  const bool function_key = (scan >= 66 && scan <= 68) || scan == 87 || scan == 88;
  if (!for_editor && !function_key) return false;
  // A flag stays only while the system still sees its key down (a release may have gone to another program).
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  // The system state can only clear a flag here, never set one.
  AltDown = AltDown && (held & Qt::AltModifier);
  ShiftDown = ShiftDown && (held & Qt::ShiftModifier);
  CtrlDown = CtrlDown && (held & Qt::ControlModifier);
  std::uint8_t code = scan;
  // Only presses are offered to the window's own handler; releases go straight on to the editor.
  if (down && form != nullptr) {
    const auto& handlers = WindowKeyHandlers();
    const auto it = handlers.find(form->objectName().toStdString());
    if (it != handlers.end() && it->second && it->second(code)) code = 0;
  }
  if (code == 0) return true;
  if (down) {
    HandleEditorKey(code, repeat);
  } else {
    HandleEditorKeyUp(code);
  }
  return true;
}

}  // namespace sorv
