// The time entry dialog: one time T shown as seconds, milliseconds, a frequency, a tempo, metres and
// samples, as a musical duration of note pictures at a tempo, as a bar / beat / tick position and as video
// frames. Typing into any field sets T and rewrites the others. Its settings live in the library's 44-byte
// context, kept in the settings store between runs.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "plugins/controls/welkor_values.h"

using namespace winui;

namespace {

// Keeps one time in seconds and shows it in many units at once. Welkor_TimeEntry builds a Dialog
// and passes it to dialogProc, which creates the fields and attaches fieldProc to the edits. A key
// that changes a text becomes EN_CHANGE, typed() turns the text into t or a setting, derive()
// works out the other units and writeAllBut() shows them; a click on a note picture takes the same
// last steps. Settings are saved into the library's context as they change, and Cancel puts back a
// copy made at opening. The result reaches the caller's callback through a shared float.
constexpr std::uint16_t kEmptyNote = 0xFFFF;
constexpr int kNoteCells = 15;

// The context in its fields; the 44 bytes are little-endian.
struct TimeContext {
  // Cell numbers 0 to 14 in playing order; the sequence ends at the first kEmptyNote, so there are
  // no gaps.
  std::uint16_t notes[5];
  std::uint32_t replace;
  float tempo;
  // Id of the field that gets the focus when the dialog next opens.
  std::uint16_t focus;
  std::uint32_t rate, ticks, beats, noteValue;
  float fps;
};

// Copies with memcpy because the context is a plain byte block, with no promise of alignment for
// T.
template <typename T>
T get(const std::uint8_t* b, int offset) {
  T v;
  std::memcpy(&v, b + offset, sizeof v);
  return v;
}
template <typename T>
void put(std::uint8_t* b, int offset, T v) {
  std::memcpy(b + offset, &v, sizeof v);
}

// Bytes 10, 11, 22 and 23 are skipped. Values are taken as they are; Welkor_CheckTimeContext is
// what brings them into range.
TimeContext load(const std::uint8_t* b) {
  TimeContext c{};
  for (int i = 0; i < 5; ++i) c.notes[i] = get<std::uint16_t>(b, 2 * i);
  c.replace = get<std::uint32_t>(b, 12);
  c.tempo = get<float>(b, 16);
  c.focus = get<std::uint16_t>(b, 20);
  c.rate = get<std::uint32_t>(b, 24);
  c.ticks = get<std::uint32_t>(b, 28);
  c.beats = get<std::uint32_t>(b, 32);
  c.noteValue = get<std::uint32_t>(b, 36);
  c.fps = get<float>(b, 40);
  return c;
}

// Writes the fields; the bytes that are not used keep what they hold.
void store(const TimeContext& c, std::uint8_t* b) {
  for (int i = 0; i < 5; ++i) put(b, 2 * i, c.notes[i]);
  put(b, 12, c.replace);
  put(b, 16, c.tempo);
  put(b, 20, c.focus);
  put(b, 24, c.rate);
  put(b, 28, c.ticks);
  put(b, 32, c.beats);
  put(b, 36, c.noteValue);
  put(b, 40, c.fps);
}

// Durations of the note cells in quarter beats: plain, triplets, dotted.
constexpr float kQuarters[kNoteCells] = {4,        2,        1, 0.5f, 0.25f, 8.0f / 3, 4.0f / 3, 2.0f / 3,
                                         1.0f / 3, 1.0f / 6, 6, 3,    1.5f,  0.75f,    0.375f};
// In the order of the rows of list 62, so a row index is also an index here.
constexpr int kNoteValues[5] = {16, 8, 4, 2, 1};

enum FieldKind { kEdit, kList };
// Positions are client pixels of the dialog. A null label means that paint() writes none.
struct Field {
  int id, kind, x, y, width, height;
  const char* label;
  int labelX, labelY;
};
// The row index is shared with Dialog::fields, so order matters to field() and to creation; the
// ids are what typed(), writeField() and WM_COMMAND go by, and what the context stores as focus.
constexpr Field kFields[] = {
    {10, kEdit, 6, 28, 125, 17, "(s)", 135, 30},
    {11, kEdit, 6, 48, 125, 17, "(ms)", 135, 50},
    {12, kEdit, 6, 68, 125, 17, "(Hz)", 135, 70},
    {13, kEdit, 6, 88, 125, 17, "(bpm)", 135, 90},
    {50, kEdit, 6, 108, 125, 17, "(m)", 135, 110},
    {51, kEdit, 6, 128, 125, 17, "(smp)", 135, 130},
    {14, kEdit, 181, 126, 60, 17, "Tempo", 247, 127},
    {63, kEdit, 360, 25, 162, 17, nullptr, 0, 0},
    {60, kEdit, 360, 58, 50, 17, "tic", 362, 44},
    {61, kList, 420, 58, 50, 60, nullptr, 0, 0},
    {62, kList, 475, 58, 50, 60, "Time Signature", 421, 44},
    {70, kEdit, 360, 155, 162, 17, nullptr, 0, 0},
    {71, kEdit, 455, 185, 67, 17, "Frame per second", 360, 187},
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

// The two lists count as fields too, so an id of 61 or 62 is a valid focus.
bool isFieldId(unsigned id) {
  for (const Field& f : kFields)
    if (static_cast<unsigned>(f.id) == id) return true;
  return false;
}

// Allocated in Welkor_TimeEntry and owned by the window once it exists: WM_DESTROY deletes it.
struct Dialog {
  // Nonzero while the dialog fills its own fields: EN_CHANGE is then ignored and paint() draws
  // nothing.
  int busy = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::uint32_t style = 0;
  // Points into the library's context, not owned; copy holds its bytes as they were at opening,
  // and c is the decoded form that save() writes back.
  std::uint8_t* context = nullptr;
  std::uint8_t copy[kWelkorTimeContextSize] = {};
  TimeContext c{};
  int font = 0;
  HWND fields[kFieldCount] = {};
  HWND replaceButton = nullptr;
  // t, in seconds, is the master value; the other five are recomputed from it by derive().
  float t = 0, ms = 0, hz = 0, bpm = 0, metres = 0, samples = 0;
  int pressedCell = -1;
  WindowMover mover;
  HGLOBAL templateBlock = nullptr;
  // Shared with the completion callback, because the Dialog itself is deleted in WM_DESTROY and
  // the callback must not depend on it.
  std::shared_ptr<float> answer;
};

// The edit fields tell the dialog of every change the user makes (typing, deleting, pasting with a key),
// as EN_CHANGE; the dialog's own rewriting does not pass here.
WNDPROC editProc = nullptr;

// Compares the text before and after the edit's own procedure has handled a key, so arrows and
// other keys that change nothing stay silent. SetWindowTextA sends WM_SETTEXT, which takes the
// early return.
LRESULT fieldProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CHAR && message != WM_KEYDOWN)
    return CallWindowProcA(editProc, h, message, wParam, lParam);
  char before[128] = {}, after[128] = {};
  GetWindowTextA(h, before, sizeof before);
  const LRESULT r = CallWindowProcA(editProc, h, message, wParam, lParam);
  // Handling a key may have destroyed the window, so it is checked before its text is read again.
  if (IsWindow(h)) {
    GetWindowTextA(h, after, sizeof after);
    if (std::strcmp(before, after) != 0)
      SendMessageA(GetParent(h), WM_COMMAND, static_cast<WPARAM>(MAKELPARAM(GetDlgCtrlID(h), EN_CHANGE)),
                   reinterpret_cast<LPARAM>(h));
  }
  return r;
}

// Null until WM_INITDIALOG has stored the pointer and again after WM_DESTROY; dialogProc leaves
// such messages alone.
Dialog* dialogOf(HWND w) {
  return static_cast<Dialog*>(WinUtil_GetWindowUser(w));
}

HWND field(const Dialog* d, int id) {
  for (int i = 0; i < kFieldCount; ++i)
    if (kFields[i].id == id) return d->fields[i];
  return nullptr;
}

// Takes effect in the library's context at once, not at OK; the Cancel branch undoes it from the
// copy.
void save(Dialog* d) {
  store(d->c, d->context);
}

// Sums the notes up to the first empty or unknown one and turns quarters into seconds: cells 2 and
// 13 are 1 + 0.75 quarters, at tempo 120 that is 60 × 1.75 / 120 = 0.875. A tempo of 0 gives 0
// instead of dividing by it.
float duration(const Dialog* d) {
  float quarters = 0;
  for (std::uint16_t n : d->c.notes) {
    if (n == kEmptyNote || n >= kNoteCells) break;
    quarters += kQuarters[n];
  }
  return d->c.tempo == 0 ? 0 : 60 * quarters / d->c.tempo;
}

// For t = 0.25 at rate 44100 this gives 250 ms, 4 Hz, 240 bpm, 82.5 m and 11025 samples; at t = 0
// frequency and tempo become 0. Clicking a note asks for truncation: 0.1875 s is 8268.75 samples,
// shown as 8268 rather than 8269.
void derive(Dialog* d, bool truncateSamples = false) {
  const float t = d->t;
  d->ms = 1000 * t;
  d->hz = t == 0 ? 0 : 1 / t;
  d->bpm = t == 0 ? 0 : 60 / t;
  d->metres = 330 * t;
  const float s = t * static_cast<float>(d->c.rate);
  d->samples = truncateSamples ? std::trunc(s) : WinUtil_RoundFloat(s);
}

void setText(Dialog* d, int id, const char* text) {
  if (HWND f = field(d, id)) SetWindowTextA(f, text);
}

// Formats from the Dialog's numbers without computing them, so derive() has to run first when t
// has changed. Ids without a text of their own, such as the lists, return without writing.
void writeField(Dialog* d, int id) {
  char text[128];
  switch (id) {
    case 10:
      std::snprintf(text, sizeof text, "%.6f", static_cast<double>(d->t));
      break;
    case 11:
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d->ms));
      break;
    case 12:
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d->hz));
      break;
    case 13:
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d->bpm));
      break;
    case 50:
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d->metres));
      break;
    case 51:
      std::snprintf(text, sizeof text, "%.0f", static_cast<double>(d->samples));
      break;
    case 14:
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d->c.tempo));
      break;
    case 60:
      std::snprintf(text, sizeof text, "%04i", static_cast<int>(d->c.ticks));
      break;
    case 63:
      // Milliseconds go in as unsigned, so a negative time is raised to 0 before the cast. The
      // tempo loses its fraction here: 120.5 counts as 120.
      WinUtil_FormatMusicPosition(text, static_cast<std::uint32_t>(std::max(0.0f, 1000 * d->t)),
                                  static_cast<int>(d->c.tempo), static_cast<int>(d->c.ticks),
                                  static_cast<int>(d->c.beats), static_cast<int>(d->c.noteValue));
      break;
    case 70:
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d->c.fps * d->t));
      break;
    case 71:
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(d->c.fps));
      break;
    default:
      return;
  }
  setText(d, id, text);
}

// The exception is the field being typed into: rewriting it would disturb the user's text and
// caret. No field has id 0, so passing 0 rewrites every edit.
void writeAllBut(Dialog* d, int except) {
  // Setting a text makes an edit send EN_CHANGE itself; without the flag that would come back into
  // typed() and overwrite t with a rounded value.
  d->busy = 1;
  for (const Field& f : kFields)
    if (f.kind == kEdit && f.id != except) writeField(d, f.id);
  d->busy = 0;
}

// For a setting that changes how t is shown in one field while t itself stays.
void writeOnly(Dialog* d, int id) {
  d->busy = 1;
  writeField(d, id);
  d->busy = 0;
}

// Three outcomes: most ids set t, the tempo recomputes t from the notes, and frame rate and ticks
// keep t and refresh just the field that depends on them.
void typed(HWND w, Dialog* d, int id) {
  char text[128] = {};
  GetWindowTextA(field(d, id), text, 127);
  float v = WinUtil_ParseFloat(text);
  // Times and settings cannot be negative here; a typed -5 counts as 0.
  if (v < 0) v = 0;
  switch (id) {
    case 10:
      d->t = v;
      break;
    case 11:
      d->t = v * 0.001f;
      break;
    case 12:
      // A frequency of 0 would give an infinite time, so it stands for t = 0, the mirror of
      // derive().
      d->t = v == 0 ? 0 : 1 / v;
      break;
    case 13:
      d->t = v == 0 ? 0 : 60 / v;
      break;
    case 50:
      d->t = v / 330;
      break;
    case 51:
      // Whole samples: 22050.4 counts as 22050, which is 0.5 s at 44100. The default context, its
      // check and Welkor_SetSampleRate keep the rate at 1 or more.
      d->t = WinUtil_RoundFloat(v) / static_cast<float>(d->c.rate);
      break;
    case 70:
      d->t = d->c.fps == 0 ? 0 : v / d->c.fps;
      break;
    case 63:
      d->t = WinUtil_ParseMusicPosition(text, static_cast<int>(d->c.tempo), static_cast<int>(d->c.ticks),
                                        static_cast<int>(d->c.beats), static_cast<int>(d->c.noteValue)) *
             0.001f;
      break;
    case 14:
      // The note sequence is taken as fixed, so a new tempo replaces the time shown before: one
      // quarter goes from 0.5 s at 120 to 1 s at 60.
      d->c.tempo = v;
      save(d);
      d->t = duration(d);
      break;
    case 71:
      d->c.fps = v;
      save(d);
      writeOnly(d, 70);
      return;
    case 60:
      // The same limits as in Welkor_CheckTimeContext; 0 becomes 1. The clamp also keeps the
      // conversion to an integer in range.
      d->c.ticks = static_cast<std::uint32_t>(std::clamp(std::trunc(v), 1.0f, 99999.0f));
      save(d);
      writeOnly(d, 63);
      return;
    default:
      return;
  }
  derive(d);
  writeAllBut(d, id);
  (void)w;
}

// ---- painting

void drawNote(HDC dc, int cell, int x, int y) {
  HBITMAP grid = Welkor_GetBitmap(6);
  if (!grid) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, grid);
  BitBlt(dc, x, y, 30, 30, source, (cell % 5) * 32 + 1, (cell / 5) * 32 + 1, NOTSRCCOPY);
  // The picture is taken out of the temporary DC before that is deleted, since a bitmap must not
  // stay selected in a DC on its way out.
  SelectObject(source, old);
  DeleteDC(source);
}

// Redraws the box first, so notes of a longer sequence before do not show through. The pictures
// stand 30 pixels apart from x = 181, with a tie across the border between neighbours.
void drawSequence(HDC dc, const Dialog* d) {
  Welkor_FillBox(dc, 0x80000000u, 179, 160, 341, 194);
  for (int i = 0; i < 5; ++i) {
    const std::uint16_t n = d->c.notes[i];
    if (n == kEmptyNote || n >= kNoteCells) break;
    const int x = 181 + 30 * i;
    drawNote(dc, n, x, 162);
    if (i > 0) {
      // The tie to the note before.
      Welkor_DrawLine(dc, 13, x - 12, 188, x - 9, 190);
      Welkor_DrawLine(dc, 13, x - 9, 190, x + 9, 190);
      Welkor_DrawLine(dc, 13, x + 9, 190, x + 12, 188);
    }
  }
}

// BeginPaint and EndPaint run even when busy: they mark the area as painted, and without them
// WM_PAINT would keep coming.
void paint(HWND w, Dialog* d) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  if (!d->busy) {
    Welkor_TileBitmap(w, dc, 0, 0, nullptr);
    SetBkMode(dc, TRANSPARENT);
    constexpr std::uint32_t title = 0x80000900u, label = 0x80000400u;
    Welkor_DrawText(dc, title, 5, 2, "Enter Time");
    Welkor_DrawText(dc, title, 180, 2, "Enter Musical Time");
    Welkor_DrawText(dc, title, 360, 2, "Enter Musical Position");
    Welkor_DrawText(dc, title, 360, 130, "Enter Video Frame");
    for (const Field& f : kFields)
      if (f.label) Welkor_DrawText(dc, label, f.labelX, f.labelY, f.label);
    Welkor_DrawText(dc, label, 245, 144, "Replace mode");
    char text[64];
    std::snprintf(text, sizeof text, "Freq. Sample : %iHz", static_cast<int>(d->c.rate));
    Welkor_DrawText(dc, label, 8, 149, text);
    Welkor_DrawText(dc, label, 179, 196, "Musical duration.");
    Welkor_DrawLine(dc, 0x80000000u, 170, 2, 170, 212);
    Welkor_DrawLine(dc, 0x80000000u, 352, 2, 352, 212);
    Welkor_DrawLine(dc, 0x80000000u, 360, 125, 523, 125);
    Welkor_DrawLine(dc, 0x80000000u, 327, 144, 327, 152);
    Welkor_DrawLine(dc, 0x80000000u, 315, 152, 327, 152);
    // The picture's corner (180, 25) is also built into invertCell(), insideGrid() and cellAt();
    // they have to move together.
    Welkor_DrawBitmap(dc, 180, 25, Welkor_GetBitmap(6));
    drawSequence(dc, d);
  }
  EndPaint(w, &ps);
}

// Inverting twice restores the picture, so the same call marks a cell on press and clears it on
// release. Cell 7 covers 244 to 276 across and 57 to 89 down.
void invertCell(HWND w, int cell) {
  HDC dc = GetDC(w);
  const RECT r{180 + (cell % 5) * 32, 25 + (cell / 5) * 32, 180 + (cell % 5) * 32 + 32,
               25 + (cell / 5) * 32 + 32};
  InvertRect(dc, &r);
  ReleaseDC(w, dc);
}

// The edges are left out: 181 to 339 across and 26 to 120 down, so that cellAt() stays within 0 to
// 14.
bool insideGrid(int x, int y) {
  return x > 180 && x < 340 && y > 25 && y < 121;
}
// Expects a point accepted by insideGrid(). For (250, 60): row 34 / 32 = 1, column 69 / 32 = 2, so
// cell 7.
int cellAt(int x, int y) {
  return ((y - 26) / 32) * 5 + (x - 181) / 32;
}

// In replace mode, or when all five places are taken, the row is cleared and starts again with
// this note; otherwise it goes into the first empty place. Adding cell 4 to {2, 3} gives {2, 3,
// 4}, in replace mode just {4}.
void addNote(Dialog* d, int cell) {
  const auto note = static_cast<std::uint16_t>(cell);
  int place = -1;
  if (!d->c.replace)
    for (int i = 0; i < 5 && place < 0; ++i)
      if (d->c.notes[i] == kEmptyNote) place = i;
  if (place < 0) {
    for (std::uint16_t& n : d->c.notes) n = kEmptyNote;
    place = 0;
  }
  d->c.notes[place] = note;
  save(d);
}

// Ends either a press on a note or a drag of the window. WM_CANCELMODE comes here too; its lParam
// is zero, a point outside the grid, so the press is dropped without adding a note.
void release(HWND w, Dialog* d, int x, int y) {
  if (d->pressedCell >= 0) {
    const int cell = d->pressedCell;
    invertCell(w, cell);
    d->pressedCell = -1;
    // As with a button, the release counts only on the cell that was pressed; sliding off cancels.
    if (insideGrid(x, y) && cellAt(x, y) == cell) {
      addNote(d, cell);
      // One pixel beyond the drawn box at the right and bottom, because a RECT leaves out those
      // edges.
      RECT box{179, 160, 342, 195};
      InvalidateRect(w, &box, FALSE);
      d->t = duration(d);
      derive(d, true);
      writeAllBut(d, 0);
    }
    ReleaseCapture();
  }
  if (d->mover.dragging) WindowMover_End(&d->mover, x, y);
}

// The answer is written before EndDialog, since the completion callback reads it; without OK it
// keeps Welkor_NoValue. The slot is emptied only if it still names this window, so a newer dialog
// is not forgotten.
void finish(HWND w, Dialog* d, bool ok) {
  if (ok) *d->answer = d->t;
  if (Welkor_PopupSlot(kPopupTimeEntry) == w) Welkor_PopupSlot(kPopupTimeEntry) = nullptr;
  EndDialog(w, ok ? 1 : 2);
}

LRESULT dialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* d = reinterpret_cast<Dialog*>(lParam);
    Welkor_PopupSlot(kPopupTimeEntry) = w;
    // Stored before the children exist, because their messages to the parent look the Dialog up
    // through it.
    WinUtil_SetWindowUser(w, d);
    d->pressedCell = -1;
    WindowMover_Init(&d->mover, w);
    // Taken before a setting can change, as it is what Cancel restores.
    std::memcpy(d->copy, d->context, sizeof d->copy);
    d->c = load(d->context);
    // Stays set until the controls are complete, so filling them neither changes t nor paints a
    // half-built dialog.
    d->busy = 1;
    derive(d);
    for (int i = 0; i < kFieldCount; ++i) {
      const Field& f = kFields[i];
      // For a child window Win32 passes the control's id in the menu argument.
      const auto menu = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(f.id));
      if (f.kind == kEdit) {
        d->fields[i] =
            CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                            f.x, f.y, f.width, f.height, w, menu, Welkor_GetInstance(), nullptr);
        SendMessageA(d->fields[i], EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
        const auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(d->fields[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&fieldProc)));
        // The edits share one class procedure, so it is remembered once, for later dialogs too.
        if (!editProc) editProc = previous;
      } else {
        d->fields[i] =
            CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                            f.x, f.y, f.width, f.height, w, menu, Welkor_GetInstance(), nullptr);
      }
      SendMessageA(d->fields[i], WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(d->font)), 0);
    }
    char item[8];
    // Rows run from 64 down to 1, so row and beats are linked by 64 - value in both directions: 4
    // beats is row 60. The selection handler relies on the same order.
    for (int beats = 64; beats >= 1; --beats) {
      std::snprintf(item, sizeof item, "%d", beats);
      SendMessageA(field(d, 61), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendMessageA(field(d, 61), LB_SETCURSEL, static_cast<WPARAM>(64 - static_cast<int>(d->c.beats)), 0);
    for (int i = 0; i < 5; ++i) {
      std::snprintf(item, sizeof item, "%d", kNoteValues[i]);
      SendMessageA(field(d, 62), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      if (static_cast<std::uint32_t>(kNoteValues[i]) == d->c.noteValue)
        SendMessageA(field(d, 62), LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    for (const Field& f : kFields)
      if (f.kind == kEdit) writeField(d, f.id);
    d->replaceButton = Welkor_CreateI2pSimple(w, 15, 315, 126, 0);
    CreateWindowExA(0, "BUTTON", "Apply", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 275, 197, 67,
                    15, w, reinterpret_cast<HMENU>(std::uintptr_t{3}), Welkor_GetInstance(), nullptr);
    SendMessageA(GetDlgItem(w, 3), WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(4)), 0);
    CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 185, 70, 25,
                    w, reinterpret_cast<HMENU>(std::uintptr_t{IDOK}), Welkor_GetInstance(), nullptr);
    CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 80, 185, 70,
                    25, w, reinterpret_cast<HMENU>(std::uintptr_t{IDCANCEL}), Welkor_GetInstance(), nullptr);
    if (d->c.replace == 1 && d->replaceButton)
      SendMessageA(d->replaceButton, WM_COMMAND, kWelkorSetValue,
                   static_cast<LPARAM>(Welkor_FloatToBits(1.0f)));
    d->busy = 0;
    // The template carries no size, so the dialog gets its place and size here, before it is
    // shown.
    MoveWindow(w, d->x, d->y, d->width, d->height, FALSE);
    ShowWindow(w, SW_SHOW);
    // Returns to the field used last, with its text selected so that typing replaces it.
    if (HWND focus = field(d, d->c.focus)) {
      SetFocus(focus);
      SendMessageA(focus, EM_SETSEL, 0, -1);
    }
    return FALSE;  // the focus is set
  }
  Dialog* d = dialogOf(w);
  if (!d) return FALSE;
  switch (message) {
    case WM_PAINT:
      paint(w, d);
      return TRUE;
    case WM_ERASEBKGND:
      // Claimed as done because paint() tiles the background itself; erasing first would flicker.
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Bits 0 to 3 of the style give the text colour and bits 4 to 7 the background; bits 8 to 12
      // gave the font at opening. 0x0450 means text 0, background 5, font 4.
      SetTextColor(dc, Welkor_GetColor(d->style & 15));
      SetBkColor(dc, Welkor_GetColor((d->style >> 4) & 15));
      // Colour messages are among the few whose result a dialog procedure returns directly, so the
      // brush goes back as it is.
      return reinterpret_cast<LRESULT>(Welkor_GetBrush((d->style >> 4) & 15));
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && (lParam != 0 || code == 0)) {
        finish(w, d, true);
      } else if (id == IDCANCEL) {
        // Undoes the settings saved along the way. WM_CLOSE also ends without a value but leaves
        // them as they are.
        std::memcpy(d->context, d->copy, sizeof d->copy);
        finish(w, d, false);
      } else if (id == 3) {
        // Takes the time from the notes once more, for example after another field has changed it.
        d->t = duration(d);
        derive(d);
        writeAllBut(d, 0);
      } else if (id == 15) {
        // The replace button sends its value as the bits of a float in lParam.
        d->c.replace = Welkor_BitsToFloat(static_cast<std::uint32_t>(lParam)) != 0 ? 1 : 0;
        save(d);
      } else if (id == 61 || id == 62) {
        if (code == LBN_SELCHANGE) {
          const int index = static_cast<int>(SendMessageA(field(d, id), LB_GETCURSEL, 0, 0));
          // The range check also drops -1, the list's answer when nothing is selected.
          if (id == 61 && index >= 0 && index < 64) d->c.beats = static_cast<std::uint32_t>(64 - index);
          if (id == 62 && index >= 0 && index < 5)
            d->c.noteValue = static_cast<std::uint32_t>(kNoteValues[index]);
          save(d);
          // The time signature changes how t is written as a position, not t itself.
          writeOnly(d, 63);
        }
        d->c.focus = static_cast<std::uint16_t>(id);
        save(d);
      } else if (code == EN_SETFOCUS && isFieldId(static_cast<unsigned>(id))) {
        d->c.focus = static_cast<std::uint16_t>(id);
        save(d);
      } else if (code == EN_CHANGE && !d->busy) {
        typed(w, d, id);
      }
      return TRUE;
    }
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (insideGrid(x, y)) {
        // The cell is remembered and the mouse captured, so the release arrives even outside the
        // window; the note is added only then. A press elsewhere moves the window, except in the
        // sequence box, where it does nothing.
        d->pressedCell = cellAt(x, y);
        invertCell(w, d->pressedCell);
        SetCapture(w);
      } else if (!(x > 179 && x < 341 && y > 160 && y < 194)) {
        WindowMover_Begin(&d->mover, x, y);
      }
      return TRUE;
    }
    case WM_MOUSEMOVE:
      WindowMover_Move(&d->mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      release(w, d, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_CLOSE:
      finish(w, d, false);
      return TRUE;
    case WM_DESTROY:
      if (Welkor_PopupSlot(kPopupTimeEntry) == w) Welkor_PopupSlot(kPopupTimeEntry) = nullptr;
      // Cleared before the Dialog is deleted, so that later messages of the dying window find null
      // instead of a freed pointer.
      WinUtil_SetWindowUser(w, nullptr);
      GlobalFree(d->templateBlock);
      delete d;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// What the callback receives when the dialog ends without OK. It is an ordinary negative number,
// not a NaN, so a caller can compare it with ==.
float Welkor_NoValue() {
  return Welkor_BitsToFloat(0xF99A130Cu);
}

void Welkor_DefaultTimeContext(std::uint8_t* b) {
  // store() leaves the unused bytes alone, so they are zeroed here to make the block the same on
  // each call.
  std::memset(b, 0, kWelkorTimeContextSize);
  TimeContext c{};
  // One quarter note at tempo 120, which makes a duration of 0.5 s.
  c.notes[0] = 2;
  for (int i = 1; i < 5; ++i) c.notes[i] = kEmptyNote;
  c.replace = 1;
  c.tempo = 120;
  c.focus = 10;
  c.rate = 44100;
  c.ticks = 96;
  c.beats = 4;
  c.noteValue = 4;
  c.fps = 25;
  store(c, b);
}

// Repairs field by field, so one bad value does not cost the user the other settings.
void Welkor_CheckTimeContext(std::uint8_t* b) {
  std::uint8_t defaults[kWelkorTimeContextSize];
  Welkor_DefaultTimeContext(defaults);
  const TimeContext d = load(defaults);
  TimeContext c = load(b);
  bool ended = false;
  // Also restores the rule that nothing follows an empty place: an unknown note before the end
  // becomes the default quarter, and a note after it is emptied. {2, 40, empty, 3, 4} becomes {2,
  // 2, empty, empty, empty}.
  for (std::uint16_t& n : c.notes) {
    if (n == kEmptyNote) ended = true;
    if (n != kEmptyNote && (n >= kNoteCells || ended)) n = ended ? kEmptyNote : d.notes[0];
  }
  if (c.rate < 1) c.rate = d.rate;
  if (c.ticks < 1 || c.ticks > 99999) c.ticks = d.ticks;
  if (c.beats < 1 || c.beats > 64) c.beats = d.beats;
  if (c.noteValue != 1 && c.noteValue != 2 && c.noteValue != 4 && c.noteValue != 8 && c.noteValue != 16)
    c.noteValue = d.noteValue;
  // Written as "not greater than 0" so that a NaN fails it as well.
  if (!(c.fps > 0) || !std::isfinite(c.fps)) c.fps = d.fps;
  if (!isFieldId(c.focus)) c.focus = d.focus;
  store(c, b);
}

// Returns 1 once the dialog is open and 0 if it could not be made; the time itself comes later
// through done. A dialog still open is closed first, without a value, since there is one slot for
// this popup.
int Welkor_TimeEntry(HWND owner, std::uint32_t style, int x, int y, float seconds, WelkorTimeDone done) {
  if (HWND open = Welkor_PopupSlot(kPopupTimeEntry)) SendMessageA(open, WM_CLOSE, 0, 0);
  auto* d = new (std::nothrow) Dialog{};
  if (!d) return 0;
  int frame = 0;
  WinUtil_GetFrameMetrics(&frame, nullptr, nullptr);
  d->x = x;
  d->y = y;
  // 544 by 220 is the inner area; the frame is added on both sides.
  d->width = 544 + 2 * frame;
  d->height = 220 + 2 * frame;
  d->style = style;
  d->context = Welkor_TimeContext();
  d->font = static_cast<int>((style >> 8) & 31);
  d->t = seconds;
  // Set to "no value" from the start, so that ways of closing other than OK need not write it.
  d->answer = std::make_shared<float>(Welkor_NoValue());
  // GHND gives zeroed memory, which makes a valid empty template: no controls, menu, class or
  // title. Just the style has to be filled in.
  d->templateBlock = GlobalAlloc(GHND, 1024);
  auto* tmpl = static_cast<DLGTEMPLATE*>(GlobalLock(d->templateBlock));
  if (!tmpl) {
    GlobalFree(d->templateBlock);
    delete d;
    return 0;
  }
  tmpl->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER | DS_MODALFRAME;
  // Kept in a local so that the code after the call need not reach through d, which by then
  // belongs to the window.
  HGLOBAL block = d->templateBlock;
  const HWND dialog =
      DialogBoxIndirectParamA(Welkor_GetInstance(), tmpl, owner, dialogProc, reinterpret_cast<LPARAM>(d),
                              [done = std::move(done), answer = d->answer](LRESULT) {
                                // Reads the shared float the lambda holds, not the Dialog.
                                if (done) done(*answer);
                              });
  GlobalUnlock(block);
  if (!dialog) {
    GlobalFree(block);
    delete d;
    return 0;
  }
  return 1;
}

// Null when no time entry is open.
HWND Welkor_TimeEntryWindow() {
  return Welkor_PopupSlot(kPopupTimeEntry);
}

#ifdef WELKOR_STRIP_BUILD
void Welkor_SetSampleRate(std::uint32_t rate) {
  std::uint8_t* b = Welkor_TimeContext();
  TimeContext c = load(b);
  // An unchanged rate returns here and leaves an open dialog undisturbed.
  if (rate == c.rate) return;
  // An open dialog works on its own decoded settings, and its next save would write the old rate
  // back, so it is closed first.
  if (HWND open = Welkor_PopupSlot(kPopupTimeEntry)) SendMessageA(open, WM_CLOSE, 0, 0);
  // Read again, so that what is stored below starts from the context as the closing left it.
  c = load(b);
  // A rate of 0 is raised to 1 because typed() divides by it.
  c.rate = rate < 1 ? 1 : rate;
  store(c, b);
}
#endif
