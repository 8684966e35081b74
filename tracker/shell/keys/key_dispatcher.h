#pragma once
// The program's key map. Every key message passes DispatchKeyMessage, which decides whether it belongs to the
// focused control or to the editor, keeps the left Alt, Shift and Ctrl flags, lets the editor windows take
// their own keys first and then runs HandleEditorKey or HandleEditorKeyUp: transport, window and menu
// commands, octave, step, track and position changes, cursor movement, note entry and field entry. Keys are
// PC set-1 scan codes (+ 0x80 for extended keys), so every keyboard layout uses the same keys.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "tracker/shell/pattern/pattern_edit.h"

namespace sorv {

extern bool AltDown;
extern bool ShiftDown;
extern bool CtrlDown;
// The key context of the key being handled (KeyRow, KeyColumn, KeyTrack, KeyStep ...).
extern KeyContext Key;
// The keyboard block: KeySelecting with its end.
extern KeySelection KeyBlock;

// The commands that keys run by name: the main window's menu commands, the editors' and the pattern
// clipboard commands. A name nobody bound does nothing.
using CommandTable = std::map<std::string, std::function<void()>, std::less<>>;
CommandTable& EditorCommands();
void RunCommand(std::string_view name);
// The pattern commands of the Edit menu (block, track and pattern clipboards, transposition, fill and
// interpolation) bound under their handler names.
void BindPatternCommands();
// The Delete menu: after the question, erases the patterns (0), the instruments (1) or the samples (2).
void ClearModuleParts(int part, bool english);

// Key handlers of the editor windows, by the window's objectName ("TSParamForm", "TDrumsForm", "TAutoForm",
// "TIParamForm"): true when the window used the key.
using WindowKeyHandler = std::function<bool(std::uint8_t scan)>;
std::map<std::string, WindowKeyHandler, std::less<>>& WindowKeyHandlers();

// Reports to the windows that show the editing state.
struct KeyReports {
  std::function<void()> ShowOctave;
  std::function<void()> ShowEditStep;
  std::function<void()> ShowFollow;
  std::function<void()> ShowColumnName;
  std::function<void(int first_track)> TrackScrolled;
  std::function<void()> CloseActiveForm;
};
KeyReports& KeyReporting();

// The message loop's entry: the key data word of the message (scan code in bits 16-23, extended in bit 24,
// repeat in bit 30). True when the editor took the key.
bool DispatchKeyMessage(bool down, std::uint32_t key_data, int qt_key);
void HandleEditorKey(std::uint8_t scan, bool repeat);
void HandleEditorKeyUp(std::uint8_t scan);
void EndShiftSelection();
// The editing options as the program's settings say now.
EditOptions CurrentEditOptions();

}  // namespace sorv
