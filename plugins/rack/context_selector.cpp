/*
 * Runs the modal dialog that picks the context file and hands the result to the context store. The
 * two entry points at the end work out a starting path and call RunSelector, which fills a shared
 * record, places the window and passes the record to SelectorProc. The dialog edits that record in
 * place, and ChooseAnother changes its path from the file dialog's callback. When the dialog ends,
 * the finish callback writes the settings, opens the file and then calls the caller's done.
 */
#include "plugins/rack/context_selector.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugins/controls/welkor.h"
#include "plugins/rack/context_store.h"
#include "plugins/rack/rack_module.h"
#include "plugins/rack/rack_view.h"

using namespace winui;

namespace {

// Control ids, kept apart from IDOK and IDCANCEL because all four arrive in the same WM_COMMAND
// switch.
constexpr int kAnother = 10, kAlwaysAsk = 20;

HWND gWindow = nullptr;
std::shared_ptr<ContextSelectorRecord> gRecord;

// Null until WM_INITDIALOG has stored the pointer, so messages that come earlier must allow for
// that.
ContextSelectorRecord* RecordOf(HWND w) {
  return reinterpret_cast<ContextSelectorRecord*>(GetWindowLongPtrA(w, DWLP_USER));
}

std::string DefaultContextFile() { return ContextStore_DefaultPath(RackModule_Get().folder, "pandor4condx.ctx"); }

void ChooseAnother(HWND w) {
  // Weak, so an answer that arrives after the selector has ended changes nothing.
  std::weak_ptr<ContextSelectorRecord> weak = gRecord;
  std::vector<char> folder(gRecord->path, gRecord->path + sizeof gRecord->path);
  WinUtil_PathToFolder(folder.data());
  // The callback captures this string too, which keeps lpstrInitialDir valid until the file dialog
  // has answered.
  auto initialFolder = std::make_shared<std::string>(folder.data());
  static char initialName[] = "*.ctx";
  OPENFILENAMEA d{};
  d.lStructSize = 76;
  d.hwndOwner = w;
  d.lpstrFilter = "Pandor16 Context (*.ctx)\0*.ctx\0All (*.*)\0*.*\0";
  d.nFilterIndex = 1;
  d.lpstrFile = initialName;
  d.nMaxFile = 2000;
  d.lpstrInitialDir = initialFolder->c_str();
  d.lpstrTitle = "Select/Create Context";
  d.Flags = OFN_HIDEREADONLY;
  // The folder goes to the dialog: the process's current directory stays as it is.
  GetOpenFileNameA(&d, [weak, w, initialFolder](BOOL ok, const std::string& chosen, DWORD) {
    auto r = weak.lock();
    // Leaves room for ".ctx" and the terminating zero: the longest accepted name has 2042
    // characters, as 2042 + 5 is still below 2048.
    if (!r || !ok || chosen.empty() || chosen.size() + 5 >= sizeof r->path) return;
    std::vector<char> name(chosen.begin(), chosen.end());
    name.resize(chosen.size() + 8, 0);
    WinUtil_ReplaceExtension(name.data(), ".ctx");
    // Creates a missing file but keeps the contents of an existing one. The descriptor just proves
    // that the file can be opened for reading and writing; if it can't, the record keeps its
    // former path.
    const int fd = open(name.data(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    close(fd);
    std::snprintf(r->path, sizeof r->path, "%s", name.data());
    if (IsWindow(w)) InvalidateRect(w, nullptr, TRUE);
  });
}

HWND MakeControl(HWND w, const char* text, DWORD style, int id, int x, int y, int cx, int cy) {
  // For a child window the menu argument carries the control id, which comes back in the low word
  // of WM_COMMAND's wParam.
  HWND c = CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, w,
                           reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(5)), 0);
  return c;
}

LRESULT SelectorProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ContextSelectorRecord* r = RecordOf(w);
  switch (message) {
    case WM_INITDIALOG: {
      // DWLP_USER is still empty here, so the record comes from lParam and is stored for the later
      // messages.
      r = reinterpret_cast<ContextSelectorRecord*>(lParam);
      gWindow = w;
      SetWindowLongPtrA(w, DWLP_USER, lParam);
      // The template has no size or position of its own; the record supplies both.
      MoveWindow(w, r->x, r->y, r->width, r->height, FALSE);
      SetWindowTextA(w, "Context Selector");
      r->checkBox = MakeControl(w, "Always ask me on starting", BS_AUTOCHECKBOX | WS_TABSTOP, kAlwaysAsk, 215, 100,
                                175, 25);
      SendMessageA(r->checkBox, BM_SETCHECK, r->popup == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
      MakeControl(w, "Select/Create Another File", BS_PUSHBUTTON, kAnother, 215, 130, 175, 25);
      MakeControl(w, "OK", BS_DEFPUSHBUTTON, IDOK, 215, 160, 85, 25);
      MakeControl(w, "Cancel", BS_PUSHBUTTON, IDCANCEL, 305, 160, 85, 25);
      return FALSE;  // no control takes the focus
    }
    case WM_ERASEBKGND: {
      HBITMAP picture = RackPicture(502);
      // Without the picture the message counts as unhandled, and the default erasing takes place.
      if (!picture) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, picture);
      BitBlt(dc, 0, 0, 400, 250, memory, 0, 0, SRCCOPY);
      // The bitmap must be out of the memory DC before that DC is deleted; the bitmap itself is
      // not freed here.
      SelectObject(memory, old);
      DeleteDC(memory);
      // A dialog procedure reports its result through DWLP_MSGRESULT; the nonzero value says that
      // the background is already drawn.
      SetWindowLongPtrA(w, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      SetBkMode(dc, TRANSPARENT);
      Welkor_DrawText(dc, 0x80000D00, 195, 41, "Pandor-4 VST Plug-in");
      Welkor_DrawText(dc, 0x80000B00, 245, 67, "Direct-X Manager");
      if (r) Welkor_DrawText(dc, 0x40F, 5, 196, r->path);
      EndPaint(w, &ps);
      return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      // The colour messages are an exception: the brush is returned directly. The hollow brush
      // lets the picture show behind the controls.
      return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    case WM_COMMAND:
      if (!r) break;
      switch (LOWORD(wParam)) {
        case kAnother:
          ChooseAnother(w);
          break;
        case kAlwaysAsk:
          // An auto check box has already toggled itself when the command arrives, so this reads
          // the new state.
          r->popup = SendMessageA(r->checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
          break;
        case IDOK:
          EndDialog(w, IDOK);
          break;
        case IDCANCEL:
          // Puts back the path alone. A changed check box stays in popup and is written to the
          // settings even after Cancel.
          std::memcpy(r->path, r->previous, sizeof r->path);
          EndDialog(w, IDCANCEL);
          break;
        default:
          break;
      }
      return TRUE;
    case WM_CLOSE:
      if (r) std::memcpy(r->path, r->previous, sizeof r->path);
      EndDialog(w, IDCANCEL);
      return TRUE;
    case WM_DESTROY:
      // Cleared only when it still names this window, so a selector opened since then keeps its
      // entry.
      if (gWindow == w) gWindow = nullptr;
      break;
    default:
      break;
  }
  return FALSE;
}

// Runs the selector on the path; afterwards the settings are written (also after Cancel, with the old
// path) and the file of the path is opened.
void RunSelector(HWND owner, const std::string& path, std::uint32_t popup, std::function<void()> done) {
  auto r = std::make_shared<ContextSelectorRecord>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof *r);
  std::snprintf(r->path, sizeof r->path, "%s", path.c_str());
  // Copied after the path has been cut to fit, so Cancel restores exactly what the dialog first
  // showed.
  std::memcpy(r->previous, r->path, sizeof r->path);
  r->popup = popup;
  int frame = 0, caption = 0;
  WinUtil_GetFrameMetrics(&frame, &caption, nullptr);
  // The client area is 400 by 250, the size of the picture. With a frame of 3 and a caption of 19
  // the window becomes 406 by 275.
  r->width = 2 * frame + 400;
  r->height = caption + 2 * frame + 250;
  int workWidth = 0, workHeight = 0;
  WinUtil_GetWorkAreaSize(&workWidth, &workHeight);
  // Bottom right corner with a margin of 20: in a work area of 1024 by 768, a 406 by 275 window
  // goes to 598, 473.
  r->x = workWidth - r->width - 20;
  r->y = workHeight - r->height - 20;
  gRecord = r;
  DLGTEMPLATE tmpl{};
  tmpl.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_NOIDLEMSG;
  // Holding r here keeps the record alive behind the raw pointer given to the dialog. The global
  // is released before done runs, and only if it still refers to this record.
  auto finish = [r, done](LRESULT) {
    ContextStore_WriteSettings(r->path, r->popup);
    ContextStore_OpenPath(r->path);
    if (gRecord == r) gRecord.reset();
    if (done) done();
  };
  HWND w = DialogBoxIndirectParamA(owner ? WinUtil_GetWindowInstance(owner) : nullptr, &tmpl, owner, SelectorProc,
                                   reinterpret_cast<LPARAM>(r.get()), finish);
  // With no dialog the same ending runs on the unchanged path, so a file closed by
  // ContextStore_Reselect is opened again and done is still called.
  if (!w) finish(IDCANCEL);
}

}  // namespace

void ContextStore_Reselect(void*, HWND owner, std::function<void()> done) {
  MessageBoxA(owner,
              "You are about to select a new context...\nBe sure that nothing is playing in your software.\n\n"
              "If you are about to change the context file :\nBe sure that the only openned Rack is this one\n"
              "Be sure that this rack is empty and primary openned\n\nDo you want to Continue ?",
              "Open Select/Create Context", MB_YESNO | kMbIconInformation, [owner, done](int button) {
                if (button != IDYES) {
                  if (done) done();
                  return;
                }
                // Closed before the selector starts; from here until finish opens a path, saving
                // and loading do nothing.
                ContextStore_Close();
                std::string path;
                std::uint32_t popup = 0;
                ContextStore_ReadSettings(&path, &popup);
                if (path.empty()) path = DefaultContextFile();
                // The owner is checked again because it may have been destroyed while the question
                // was on screen.
                RunSelector(IsWindow(owner) ? owner : nullptr, path, popup, done);
              });
}

void ContextSelector_RunAtStart(HWND owner, std::function<void()> done) {
  std::string path;
  std::uint32_t popup = 0;
  ContextStore_ReadSettings(&path, &popup);
  // With a file open, the stored path wins and the path in use fills in when none is stored. With
  // no file open, the default file is offered even if a path is stored.
  if (!ContextStore_IsOpen() || path.empty()) path = ContextStore_IsOpen() ? ContextStore_Path() : DefaultContextFile();
  RunSelector(owner, path, popup, std::move(done));
}

HWND ContextSelector_Window() { return gWindow; }
// The record exists slightly longer than the window, so it is handed out only while the window is
// there.
ContextSelectorRecord* ContextSelector_Record() { return gWindow ? gRecord.get() : nullptr; }
