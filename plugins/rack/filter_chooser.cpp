#include "plugins/rack/filter_chooser.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "plugins/controls/welkor.h"
#include "plugins/rack/rack_module.h"

using namespace winui;

namespace {

constexpr DWORD kSizingFrame = 0x00040000;
constexpr int kListId = 1001;

struct ChooserRecord {
  int x, y, width, height;
  int result;
  int preselected;
  WindowMover mover;
  HWND list, ok, cancel;
  int font;
  FilterChooserDone done;
};

HWND gWindow = nullptr;
int gWidth = 260, gHeight = 480;
int gLastChoice = -1;

ChooserRecord* RecordOf(HWND w) { return reinterpret_cast<ChooserRecord*>(GetWindowLongPtrA(w, DWLP_USER)); }

void SelectPreselected(ChooserRecord* r) {
  const LRESULT n = SendMessageA(r->list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    if (SendMessageA(r->list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == r->preselected) {
      SendMessageA(r->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

void Layout(ChooserRecord* r, HWND w) {
  RECT c{};
  GetClientRect(w, &c);
  const int h = c.bottom < 120 ? 120 : c.bottom;
  MoveWindow(r->list, 2, 2, c.right < 120 ? 116 : c.right - 4, h - 30, TRUE);
  MoveWindow(r->ok, 2, h - 24, 55, 23, TRUE);
  MoveWindow(r->cancel, 60, h - 24, 55, 23, TRUE);
  SelectPreselected(r);
}

void Finish(ChooserRecord* r, HWND w, bool ok) {
  if (r->result != -1) r->preselected = r->result;
  if (ok) {
    RECT wr{};
    GetWindowRect(w, &wr);
    gWidth = wr.right - wr.left;
    gHeight = wr.bottom - wr.top;
  } else {
    r->result = -1;
  }
  EndDialog(w, r->result);
}

LRESULT ChooserProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  ChooserRecord* r = RecordOf(w);
  switch (message) {
    case WM_INITDIALOG: {
      r = reinterpret_cast<ChooserRecord*>(lParam);
      gWindow = w;
      SetWindowLongPtrA(w, DWLP_USER, lParam);
      WindowMover_Init(&r->mover, w);
      SetWindowTextA(w, "Direct-X plug-in List");
      MoveWindow(w, r->x, r->y, r->width, r->height, FALSE);
      RECT c{};
      GetClientRect(w, &c);
      r->list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY |
                                    LBS_SORT | LBS_NOINTEGRALHEIGHT,
                                2, 2, c.right - 4, c.bottom - 30, w,
                                reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kListId)), nullptr, nullptr);
      SendMessageA(r->list, WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(5)), 0);
      for (int i = 0; i < FilterCatalog_Count(); ++i) {
        const char* name = FilterCatalog_Name(i);
        if (!name || !*name) continue;
        const LRESULT line = SendMessageA(r->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        if (line >= 0) SendMessageA(r->list, LB_SETITEMDATA, static_cast<WPARAM>(line), i);
      }
      SelectPreselected(r);
      r->ok = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 2,
                              c.bottom - 24, 55, 23, w, reinterpret_cast<HMENU>(std::uintptr_t{IDOK}), nullptr,
                              nullptr);
      r->cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, c.bottom - 24, 55,
                                  23, w, reinterpret_cast<HMENU>(std::uintptr_t{IDCANCEL}), nullptr, nullptr);
      SendMessageA(r->ok, WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(r->font)), 0);
      SendMessageA(r->cancel, WM_SETFONT, reinterpret_cast<WPARAM>(Welkor_GetFont(r->font)), 0);
      Welkor_FitWindowOnScreen(w);
      return FALSE;
    }
    case WM_SIZE:
      if (r && r->list) Layout(r, w);
      return TRUE;
    case WM_COMMAND: {
      if (!r) break;
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kListId && code == LBN_SELCHANGE) {
        const LRESULT line = SendMessageA(r->list, LB_GETCURSEL, 0, 0);
        if (line >= 0) r->result = static_cast<int>(SendMessageA(r->list, LB_GETITEMDATA, line, 0));
      } else if ((id == kListId && code == LBN_DBLCLK) || id == IDOK) {
        Finish(r, w, true);
      } else if (id == IDCANCEL) {
        Finish(r, w, false);
      }
      return TRUE;
    }
    case WM_CLOSE:
      if (r) Finish(r, w, false);
      return TRUE;
    case WM_DESTROY:
      if (gWindow == w) gWindow = nullptr;
      break;
    case WM_CTLCOLORLISTBOX: {
      auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, Welkor_GetColor(14));
      SetTextColor(dc, Welkor_GetColor(0));
      SetWindowLongPtrA(w, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(Welkor_GetBrush(14)));
      return reinterpret_cast<LRESULT>(Welkor_GetBrush(14));
    }
    case WM_CTLCOLORDLG:
      return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
    case WM_LBUTTONDOWN:
      if (r) WindowMover_Begin(&r->mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_MOUSEMOVE:
      if (r) WindowMover_Move(&r->mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_LBUTTONUP:
      if (r) WindowMover_End(&r->mover, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int FilterChooser_Run(HWND owner, unsigned style, int x, int y, int preselect, FilterChooserDone done) {
  if (gWindow) SendMessageA(gWindow, WM_CLOSE, 0, 0);
  // The completion owns the record, so a run whose owner goes away frees it too.
  auto r = std::make_shared<ChooserRecord>();
  r->x = x;
  r->y = y;
  r->width = gWidth;
  r->height = gHeight;
  r->result = -1;
  r->preselected = preselect == -1 ? gLastChoice : preselect;
  r->font = static_cast<int>((style >> 8) & 0xF);
  r->done = std::move(done);
  DLGTEMPLATE tmpl{};
  tmpl.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | kSizingFrame | DS_MODALFRAME;
  HINSTANCE instance = owner ? WinUtil_GetWindowInstance(owner) : nullptr;
  HWND w = DialogBoxIndirectParamA(instance, &tmpl, owner, ChooserProc, reinterpret_cast<LPARAM>(r.get()),
                                   [r](LRESULT result) {
                                     gLastChoice = r->preselected;
                                     FilterChooserDone d = std::move(r->done);
                                     if (d) d(static_cast<int>(result));
                                   });
  return w ? 1 : 0;
}

HWND FilterChooser_Window() { return gWindow; }
HWND FilterChooser_List() { return gWindow ? GetDlgItem(gWindow, kListId) : nullptr; }
void FilterChooser_RememberedSize(int* width, int* height) {
  if (width) *width = gWidth;
  if (height) *height = gHeight;
}
int FilterChooser_LastChoice() { return gLastChoice; }
void FilterChooser_Reset() {
  gWidth = 260;
  gHeight = 480;
  gLastChoice = -1;
}
