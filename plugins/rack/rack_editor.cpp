/*
 * Hosts the rack's view in a child window of the plug-in host's editor area. open attaches the
 * host's window as parent_, starts the shared services and creates the child, whose WM_CREATE
 * handler builds the view; close takes all this down and also cleans up after a failed open. The
 * host's idle calls pass the engine's waiting reports to the view. The window class is shared by
 * the open editors, which gOpenEditors counts.
 */
#include "plugins/rack/rack_editor.h"

#include "platform/system/opener.h"
#include "plugins/controls/welkor.h"
#include "plugins/rack/context_selector.h"
#include "plugins/rack/context_store.h"
#include "plugins/rack/filter_windows.h"

using namespace winui;

namespace {

// The first open registers the window class; the last close unregisters it and frees the pictures.
int gOpenEditors = 0;
// The Context Selector that the context store asked for when the first rack was made is shown at the first
// editor open of the process (no window may appear while a host creates a plug-in).
bool gSelectorShown = false;
constexpr UINT kWebCommand = 890;

}  // namespace

void RackEditor::ResetFirstOpen() { gSelectorShown = false; }

RackEditor::RackEditor(AudioEffect* effect) : AEffEditor(effect) {
  if (effect) effect->setEditor(this);
}

RackEditor::~RackEditor() { close(); }

std::int32_t RackEditor::getRect(ERect** rect) {
  if (rect) *rect = &rect_;
  return 1;
}

std::int32_t RackEditor::open(void* ptr) {
  if (window_) return 1;
  AEffEditor::open(ptr);
  parent_ = AttachNativeParent(reinterpret_cast<std::uintptr_t>(ptr));
  // Failing here leaves nothing to undo: the services are not started and the editor is not
  // counted.
  if (!parent_) return 0;
  Welkor_Init(nullptr, "Pandor16VST", nullptr);
  FilterWindows_Install();
  if (++gOpenEditors == 1) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &RackEditor::WindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kRackEditorClass;
    RegisterClassA(&wc);
  }
  window_ = CreateWindowExA(0, kRackEditorClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 272, 114,
                            parent_, nullptr, nullptr, this);
  if (!window_) {
    close();
    return 0;
  }
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  open_ = 1;
  if (!gSelectorShown) {
    // Set whether or not a selector is waiting, so later opens do not ask again until
    // ResetFirstOpen.
    gSelectorShown = true;
    if (ContextStore_SelectorPending()) ContextSelector_RunAtStart(window_);
  }
  return 1;
}

void RackEditor::close() {
  // parent_ is set exactly when open got as far as starting the services and counting this editor,
  // so a second close changes no count.
  const bool wasOpen = parent_ != nullptr;
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
  if (parent_) DestroyWindow(parent_);
  parent_ = nullptr;
  if (wasOpen) {
    if (--gOpenEditors == 0) {
      UnregisterClassA(kRackEditorClass, nullptr);
      RackPictures_Free();
    }
    Welkor_Exit();
  }
  AEffEditor::close();
}

void RackEditor::idle() {
  // Without a window the reports are not taken and stay with the effect.
  if (window_) ShowReports();
  AEffEditor::idle();
  RunIdle();
}

void RackEditor::update() {
  if (open_) RackView_Refresh(&view_);
}

// The engine's reports are kept by the effect (they may come from any thread) and shown here.
void RackEditor::ShowReports() {
  auto* rack = static_cast<RackEffect*>(effect);
  for (const RackReport& report : rack->TakeReports()) {
    RackCallbackRecord record{0, rack->engine(), report.code, report.argument};
    RackView_OnEngineEvent(&view_, &record);
  }
}

LRESULT RackEditor::WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<RackEditor*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      self = static_cast<RackEditor*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
      SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_ = w;
      RackView_Init(&self->view_, static_cast<RackEffect*>(self->effect)->engine());
      RackView_Open(&self->view_, w);
      self->menu_ = CreatePopupMenu();
      AppendMenuA(self->menu_, MF_STRING, kWebCommand, "See KQ's WEB Pages...");
      RackView_Refresh(&self->view_);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBITMAP picture = RackPicture(500);
      if (!picture) break;
      HDC memory = CreateCompatibleDC(reinterpret_cast<HDC>(wParam));
      HGDIOBJ old = SelectObject(memory, picture);
      BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, 272, 114, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      return 1;
    }
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      // The context box as the background picture draws it: 23 by 20 at 239, 88, so its last
      // column is 261 and its last row 107.
      if (x >= 239 && x <= 261 && y >= 88 && y <= 107) ContextStore_Reselect(nullptr, w);
      return 0;
    }
    case WM_RBUTTONDOWN: {
      if (!self) break;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(w, &p);
      TrackPopupMenu(self->menu_, TPM_LEFTALIGN | TPM_LEFTBUTTON, p.x, p.y, 0, w, nullptr);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kWebCommand) sorv::OpenAddress(kRackWebPage);
      return 0;
    case WM_CLOSE:
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      if (!self) break;
      // The window may be destroyed without close(); clearing the handle here keeps close() from
      // destroying it twice.
      self->window_ = nullptr;
      self->open_ = 0;
      RackView_Close(&self->view_);
      if (self->menu_) DestroyMenu(self->menu_);
      self->menu_ = nullptr;
      // Messages still to come, such as WM_NCDESTROY, must not reach an editor that has let its
      // window go.
      SetWindowLongPtrA(w, GWLP_USERDATA, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

RackEffectEdit::RackEffectEdit(audioMasterCallback audioMaster) : RackEffect(audioMaster) {
  // Not kept here: the constructor hands the editor to the effect through setEditor.
  new RackEditor(this);
}
