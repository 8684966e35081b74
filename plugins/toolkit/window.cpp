/*
 * Runs a plug-in editor window on the winui platform layer. System messages reach
 * WindowWin32::procedure, go through handle and become mouse and redraw messages sent down the
 * node trees; requests from those trees come back through process_message and become invalidation,
 * capture, timer, text entry or menu calls. WindowInterface holds the platform-neutral part:
 * tiling, capture bookkeeping and the text report. The class registration flag, the open window
 * count and the timer table are shared by the windows of the process. A window must be open before
 * process_message accepts a request.
 */
#include "plugins/toolkit/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plugins/framework/sys.h"

namespace pengui {

using namespace winui;

// ---- WindowInterface ----

void WindowInterface::set_background(BackgroundNodeInterface* node) {
  background = node;
  // The parent link is the way up: requests from the tree reach this window through it.
  if (node) node->parent = this;
}

void WindowInterface::set_controls(CtrlGroupNodeInterface* node) {
  controls = node;
  if (node) node->parent = this;
}

// The trees are shown only after the platform window exists, because process_message refuses
// requests such as timers without one. Opening an already open WindowWin32 also gives 0, so the
// trees then receive the show message again.
std::int32_t WindowInterface::open(HWND parent) {
  std::int32_t result = platform_open(parent);
  if (result == 0) {
    ShowObject show(kEverywhere, true);
    if (background) background->process_message(&show);
    if (controls) controls->process_message(&show);
  }
  return result;
}

// Runs open backwards. The trees hear the hide message while the window still exists, so requests
// they send in answer are still accepted.
std::int32_t WindowInterface::hide_and_close() {
  ShowObject hide(kEverywhere, false);
  if (controls) controls->process_message(&hide);
  if (background) background->process_message(&hide);
  return close();
}

void WindowInterface::set_capture(MessageHandlerInterface* target, std::int32_t mode, Point point) {
  // A repeated capture by the same target keeps the mode and anchor point of the first one.
  if (target == capture_target) return;
  // The former target is told of its loss before the new one is stored.
  if (capture_target) end_capture();
  capture_target = target;
  capture_mode = mode;
  capture_point = mode == 2 ? point : Point{0, 0};
}

void WindowInterface::end_capture() {
  MessageHandlerInterface* old = capture_target;
  // Cleared before the message goes out, so that a handler which ends the capture again finds
  // nothing and no second loss is reported.
  capture_target = nullptr;
  if (old) {
    MouseCaptureLost lost;
    old->process_message(&lost);
  }
}

// Draws the rectangle in pieces no larger than the off-screen buffer. With a 100 by 100 buffer, a
// rectangle 250 wide and 100 high gives tiles from 0 to 100, 100 to 200 and 200 to 250. Right and
// bottom edges are exclusive.
void WindowInterface::redraw(Rect rect) {
  if (!renderer) return;
  const int tw = renderer->width, th = renderer->height;
  if (tw <= 0 || th <= 0) return;
  for (int y = rect.top; y < rect.bottom; y += th) {
    for (int x = rect.left; x < rect.right; x += tw) {
      Rect tile{x, y, std::min(x + tw, rect.right), std::min(y + th, rect.bottom)};
      Redraw message(renderer.get(), tile);
      // The background goes first, since the controls are painted over it in the same buffer.
      if (background) background->process_message(&message);
      if (controls) controls->process_message(&message);
      renderer->copy_to_window({tile.left, tile.top}, {tile.right - tile.left, tile.bottom - tile.top});
    }
  }
}

void WindowInterface::text_finished() {
  if (!controls || !text_editor || !text_editor->target) return;
  TextInputFinished finished(text_editor->text.c_str(), text_editor->accepted);
  text_editor->target->process_message(&finished);
}

std::int32_t TextLineEditorInterface::close_and_report() {
  // The field must be closed first: its WM_DESTROY handling copies the typed text into the text
  // member, which text_finished then reads. The report goes out even when closing returns an
  // error.
  std::int32_t result = platform_close();
  if (window) window->text_finished();
  return result;
}

// ---- RenderingBufferWin32 ----

RenderingBufferWin32::~RenderingBufferWin32() {
  if (bitmap) DeleteObject(bitmap);
}

void RenderingBufferWin32::attach(HWND window) {
  hwnd = window;
  // Attaching again, as on a second opening, replaces the old bitmap; its pixel memory goes with
  // it, so bits is reset too.
  if (bitmap) {
    DeleteObject(bitmap);
    bitmap = nullptr;
    bits = nullptr;
  }
  HDC wdc = GetDC(window);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run from top to bottom, so the first pixel in memory is the
  // top left one. At 32 bits a pixel the rows have no padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  bitmap = CreateDIBSection(wdc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  // A null here tells paint that there is nothing to draw into.
  bits = bitmap ? static_cast<std::uint32_t*>(memory) : nullptr;
  ReleaseDC(window, wdc);
}

// Copies from the top left corner of the buffer, where redraw has each tile drawn. It works only
// while paint has lent a device context through set_dc; otherwise it returns -1.
std::int32_t RenderingBufferWin32::copy_to_window(Point position, Point size) {
  if (!bitmap || !dc) return -1;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, position.x, position.y, size.x, size.y, memory, 0, 0, SRCCOPY);
  // The bitmap has to be selected out before the memory context is deleted, as it outlives the
  // context.
  SelectObject(memory, old);
  DeleteDC(memory);
  return 0;
}

// ---- TextLineEditorWin32 ----

TextLineEditorWin32::~TextLineEditorWin32() {
  if (edit) {
    // Keeps the focus loss during destruction from reporting to a window that is itself being torn
    // down.
    closing = true;
    DestroyWindow(edit);
  }
}

// Creates the edit field as a popup, so the window-relative rectangle is moved into screen
// coordinates. With the window at 300, 200 on the screen, a rectangle starting at 10, 20 puts the
// field at 310, 220. The text member must be filled beforehand, as open_request does.
std::int32_t TextLineEditorWin32::platform_open(TextInputRequest* request) {
  RECT screen;
  if (!parent || !GetWindowRect(parent, &screen)) return -1;
  closing = false;
  int w = request->rect.right - request->rect.left, h = request->rect.bottom - request->rect.top;
  int x = screen.left + request->rect.left, y = screen.top + request->rect.top;
  edit = CreateWindowExA(0, "EDIT", "", WS_POPUP | ES_AUTOHSCROLL | ES_CENTER, x, y, w, h, parent, nullptr, nullptr,
                         nullptr);
  if (!edit) return -1;
  HDC edc = GetDC(edit);
  LOGFONTA lf{};
  // A height of 18 at 96 dots per inch gives 18 * 96 / 72 = 24, stored as -24; a negative value
  // asks for a character height rather than a cell height.
  lf.lfHeight = -MulDiv(h, GetDeviceCaps(edc, LOGPIXELSY), 72);
  ReleaseDC(edit, edc);
  font = CreateFontIndirectA(&lf);
  if (!font) {
    // Our procedure is not installed yet, so nothing else would clear the edit member after this
    // destruction.
    DestroyWindow(edit);
    edit = nullptr;
    return -1;
  }
  // The old procedure and the object pointer are stored before the new procedure goes in, because
  // that procedure needs both from its first message on.
  old_procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
  SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextLineEditorWin32::procedure));
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SetWindowTextA(edit, text.c_str());
  // Selects the whole text, so that typing replaces it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);
  open = true;
  return 0;
}

std::int32_t TextLineEditorWin32::platform_close() {
  open = false;
  if (!edit) return -1;
  // Destroying the field takes its focus away; that must not report the edit a second time.
  closing = true;
  // Sent, not posted: the destruction and the copying of the text must be over on return, since
  // close_and_report passes the text on next.
  SendMessageA(edit, WM_CLOSE, 0, 0);
  return 0;
}

// Stands in front of the system's own edit procedure. It ends the entry on Enter, Escape or loss
// of focus, collects the text on destruction and passes the rest on.
LRESULT TextLineEditorWin32::procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<TextLineEditorWin32*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // The pointer is cleared in WM_DESTROY, so later messages of the dying field land here.
  if (!self) return DefWindowProcA(hwnd, message, w, l);
  WNDPROC old = self->old_procedure;
  if (message == WM_DESTROY) {
    char room[1024];
    int n = GetWindowTextA(hwnd, room, sizeof room);
    // The buffer holds 1023 characters and a terminator; longer text is cut there, and a negative
    // or zero length gives an empty string.
    self->text.assign(room, static_cast<std::size_t>(std::max(0, std::min(n, 1023))));
    // An edit field does not own the font set with WM_SETFONT, so it is freed here.
    if (self->font) DeleteObject(self->font);
    self->font = nullptr;
    self->edit = nullptr;
    self->closing = false;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    return CallWindowProcA(old, hwnd, message, w, l);
  }
  bool enter = message == WM_CHAR && w == 13, escape = message == WM_CHAR && w == 27;
  if (message == WM_KILLFOCUS || enter || escape) {
    // Closing takes the focus away too; that must not turn an Escape into an accepted entry.
    if (!self->closing) {
      // Enter and loss of focus accept the text, Escape does not. The flag is set before the
      // report that carries it.
      self->accepted = !escape;
      self->closing = true;
      self->close_and_report();
      // The field no longer exists at this point, so the message must not go on to the old
      // procedure.
      return 0;
    }
  }
  return CallWindowProcA(old, hwnd, message, w, l);
}

// ---- MenuWin32 ----

namespace {
// Shared by all menu objects: pop_up registers the class and close unregisters it.
constexpr const char* kMenuClass = "QuorBelleAudioPluginMenu";
}

// Turns the list into a native menu, calling itself for nested lists. An entry that is neither
// list nor item becomes a separator when its label is empty, and otherwise a greyed heading that
// cannot be chosen.
HMENU MenuWin32::build(const MenuList* list) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  UINT position = 0;
  for (auto* child : list->children) {
    if (auto* sub = dynamic_cast<MenuList*>(child)) {
      HMENU inner = build(sub);
      if (inner)
        InsertMenuA(menu, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(inner),
                    native_item_text(sub->label).c_str());
    } else if (auto* item = dynamic_cast<MenuItem*>(child)) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_ID | MIIM_DATA | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
      info.fType = MFT_STRING;
      info.fState = (item->grayed ? UINT{MFS_GRAYED} : 0u) | (item->checked ? UINT{MFS_CHECKED} : 0u);
      // The identifier returns in the low 16 bits of WM_COMMAND, so it has to fit there: 70000
      // would come back as 4464 and find another item or none.
      info.wID = static_cast<UINT>(item->id);
      info.dwItemData = static_cast<UINT_PTR>(item->id + 100);
      // Kept in a named variable because dwTypeData points into it until the insertion is done.
      std::string text = native_item_text(item->label);
      info.dwTypeData = text.data();
      InsertMenuItemA(menu, position, TRUE, &info);
    } else if (child->label.empty()) {
      InsertMenuA(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    } else {
      InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING | MF_GRAYED | MF_DISABLED, 0,
                  native_delimiter_text(child->label).c_str());
    }
    ++position;
  }
  return menu;
}

// The requested position is an offset from the mouse cursor, so 0, 0 opens the menu at the
// pointer.
std::int32_t MenuWin32::pop_up(MenuRequest* request) {
  std::int32_t result = 0;
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  int x = request->x + cursor.x, y = request->y + cursor.y;
  // The earlier menu has to go first, as its handles would otherwise be overwritten; close also
  // gives up the class registered again below.
  if (menu_window || hmenu) close();
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &MenuWin32::procedure;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kMenuClass;
  // A failed registration does not stop the pop-up, since the class may still exist from another
  // menu object. The result stays -1 even if the menu then appears.
  if (!RegisterClassA(&wc)) result = -1;
  menu_window = CreateWindowExA(0, kMenuClass, "ze menu", WS_CHILD, x, y, 200, 200, parent_window, nullptr, nullptr,
                                nullptr);
  if (!menu_window) return -1;
  SetWindowLongPtrA(menu_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ShowWindow(menu_window, SW_SHOW);
  // Stored before the menu is tracked, because the host window's procedure looks the chosen item
  // up in it.
  root = request->menu;
  if (!root) return result;
  hmenu = build(root);
  if (!hmenu) return result;
  // The choice comes back as one WM_COMMAND to the menu host window, whose procedure calls the listener.
  TrackPopupMenu(hmenu, TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, 0, menu_window, nullptr);
  return result;
}

// Tries each step even after an earlier one failed, and returns 0 only if menu, window and class
// all went. Calling it with nothing open is harmless and gives -1.
std::int32_t MenuWin32::close() {
  bool ok = true;
  if (hmenu) {
    ok = DestroyMenu(hmenu) && ok;
    hmenu = nullptr;
  } else {
    ok = false;
  }
  bool had_window = menu_window != nullptr;
  if (menu_window) {
    // Detached first, so that messages sent during destruction no longer reach this object.
    SetWindowLongPtrA(menu_window, GWLP_USERDATA, 0);
    DestroyWindow(menu_window);
    menu_window = nullptr;
  }
  // A class can be unregistered only once its windows are gone, hence last.
  ok = UnregisterClassA(kMenuClass, nullptr) && ok;
  return had_window && ok ? 0 : -1;
}

LRESULT MenuWin32::procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<MenuWin32*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && message == WM_COMMAND) {
    if (MenuItem* item = find_item(self->root, static_cast<std::int32_t>(LOWORD(w))); item && item->listener)
      item->listener->on_select();
    return 0;
  }
  if (self && message == WM_EXITMENULOOP) {
    // This destroys the window the message came to, so the handler returns without using it again.
    self->close();
    return 0;
  }
  return DefWindowProcA(hwnd, message, w, l);
}

// ---- WindowWin32 ----

namespace {

// Links a system timer to a window and the identifier its client chose; the timer callback
// receives only the system's number.
struct TimerEntry {
  UINT_PTR system_id;
  std::int32_t id;
  WindowWin32* window;
};
// One table for every window of the process; all of them live on the GUI thread.
std::vector<TimerEntry>& timer_table() {
  static std::vector<TimerEntry> table;
  return table;
}
// Process-wide, like the timer table: the first window to open registers the class, and the last
// one to be destroyed as an object gives it up.
bool class_registered = false;
int open_windows = 0;

// The low 32 bits of the procedure's address go into the name, so that separate copies of this
// code in one process can register classes of their own. An address ending in 12345678 hexadecimal
// gives a name with that ending.
std::string class_name(WNDPROC proc) {
  char name[64];
  std::snprintf(name, sizeof name, "QuorBelleAudioPlugin%08X",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(proc) & 0xffffffffu));
  return name;
}

}  // namespace

WindowWin32::WindowWin32(Point s) : WindowInterface(s) {
  renderer = std::make_unique<RenderingBufferWin32>();
  auto editor = std::make_unique<TextLineEditorWin32>();
  editor->window = this;
  text_editor = std::move(editor);
  menu = std::make_unique<MenuWin32>();
  menu->window = this;
}

WindowWin32::~WindowWin32() {
  if (hwnd) close();
  // The class must stay while another window of it is open; that window's destructor gets here
  // later.
  if (class_registered && open_windows == 0) {
    UnregisterClassA(class_name(&WindowWin32::procedure).c_str(), nullptr);
    class_registered = false;
  }
  menu.reset();
  text_editor.reset();
  renderer.reset();
}

// Rounds to the nearest millisecond: 0.0625 seconds is 62.5, plus 0.5 gives 63.
UINT WindowWin32::timer_milliseconds(float period) {
  return static_cast<UINT>(std::floor(static_cast<double>(period) * 1000.0 + 0.5));
}

std::int32_t WindowWin32::platform_open(HWND parent_window) {
  if (hwnd) return 0;
  std::string name = class_name(&WindowWin32::procedure);
  if (!class_registered && open_windows == 0) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &WindowWin32::procedure;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name.c_str();
    if (!RegisterClassA(&wc)) return -1;
  }
  class_registered = true;
  ++open_windows;
  // A resizable window takes the content size; a fixed one takes the outer size, and paint fills
  // the part the content leaves free.
  Point s = resizable ? size : window_size;
  parent = parent_window;
  hwnd = CreateWindowExA(0, name.c_str(), "Quor Belle Audio Plug-in", WS_CHILD | WS_VISIBLE, 0, 0, s.x, s.y,
                         parent_window, nullptr, nullptr, nullptr);
  if (!hwnd) {
    // Undone by hand, since handle, which counts down on WM_DESTROY, does not know this window
    // yet.
    --open_windows;
    return -1;
  }
  // Set after creation, so messages sent while the window was being created went to the default
  // procedure.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  static_cast<RenderingBufferWin32*>(renderer.get())->attach(hwnd);
  static_cast<TextLineEditorWin32*>(text_editor.get())->parent = hwnd;
  static_cast<MenuWin32*>(menu.get())->parent_window = hwnd;
  return 0;
}

// Ends this window's timers, text entry and menu before the window itself, so the text target
// still gets its report while the window exists. Entries of other windows in the shared table are
// left alone.
std::int32_t WindowWin32::close() {
  auto& table = timer_table();
  for (auto it = table.begin(); it != table.end();) {
    if (it->window != this) {
      ++it;
      continue;
    }
    if (remove_timer(it->id) == 0) KillTimer(nullptr, it->system_id);
    it = table.erase(it);
  }
  if (text_editor && text_editor->is_open()) text_editor->close_and_report();
  if (menu) static_cast<MenuWin32*>(menu.get())->close();
  // The WM_DESTROY handling lowers the window count and shows a hidden cursor again.
  if (hwnd) DestroyWindow(hwnd);
  hwnd = nullptr;
  return 0;
}

void WindowWin32::platform_resize() {
  if (!hwnd) return;
  if (resizable) {
    MoveWindow(hwnd, 0, 0, size.x, size.y, TRUE);
  } else {
    // The system window keeps its size, so the whole of it is repainted to move the border between
    // content and filler.
    RECT r{0, 0, window_size.x, window_size.y};
    InvalidateRect(hwnd, &r, FALSE);
  }
}

// ShowCursor keeps a counter, so each hide must be matched by exactly one show; the flag sees to
// that.
void WindowWin32::show_cursor() {
  if (!cursor_hidden) return;
  ShowCursor(TRUE);
  cursor_hidden = false;
}

std::int32_t WindowWin32::on_capture(MouseCapture* m) {
  SetCapture(hwnd);
  if (GetCapture() != hwnd) return -1;
  capture_thread = static_cast<long>(GetCurrentThreadId());
  if (m->mode == 1 || m->mode == 2) {
    if (!cursor_hidden) {
      ShowCursor(FALSE);
      cursor_hidden = true;
    }
    capture_time = last_warp = timeGetTime();
  }
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  last_point = {p.x, p.y};
  // Comes last, because a WM_CAPTURECHANGED raised by SetCapture would end a capture stored
  // earlier.
  set_capture(m->target, m->mode, last_point);
  return 0;
}

std::int32_t WindowWin32::on_release(MouseRelease* m) {
  // Mouse capture belongs to a thread, so only the thread that took it can give it back.
  if (static_cast<long>(GetCurrentThreadId()) != capture_thread) return -1;
  // Before 250 milliseconds mouse has not moved the cursor away, so it can stay where it is. After
  // that it is placed at the point the client asks for.
  if (capture_mode == 2 && timeGetTime() - capture_time >= 250) {
    POINT p{m->point.x, m->point.y};
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
  }
  // The resulting WM_CAPTURECHANGED shows the cursor and tells the target, so neither is done
  // here.
  ReleaseCapture();
  return GetCapture() != hwnd ? 0 : -1;
}

// Serves requests coming up from the trees. Without an open window, or for a message it does not
// know, it returns -1.
std::int32_t WindowWin32::process_message(MessageInterface* message) {
  if (!hwnd || !dynamic_cast<MessageUp*>(message)) return -1;
  if (auto* m = dynamic_cast<Invalidate*>(message)) {
    // Clipped to the content: in a window 400 wide, a span from -10 to 500 becomes 0 to 400. An
    // empty rest still counts as success.
    RECT r{std::max(0, m->rect.left), std::max(0, m->rect.top), std::min(size.x, m->rect.right),
           std::min(size.y, m->rect.bottom)};
    if (r.left < r.right && r.top < r.bottom) InvalidateRect(hwnd, &r, FALSE);
    return 0;
  }
  if (auto* m = dynamic_cast<MouseCapture*>(message)) return on_capture(m);
  if (auto* m = dynamic_cast<MouseRelease*>(message)) return on_release(m);
  if (auto* m = dynamic_cast<SetTimer*>(message)) {
    // Without a window the system picks the timer number, which the table then ties to the
    // client's own identifier. The qualifier is needed because a message type has the same name.
    UINT_PTR system_id = winui::SetTimer(nullptr, 0, timer_milliseconds(m->period), &WindowWin32::timer_routine);
    if (!system_id) return -1;
    timer_table().push_back({system_id, m->id, this});
    add_timer(m->id, m->target);
    return 0;
  }
  if (auto* m = dynamic_cast<ClearTimer*>(message)) {
    auto& table = timer_table();
    auto it = std::find_if(table.begin(), table.end(), [&](const TimerEntry& e) { return e.id == m->id; });
    if (it == table.end()) return 0;
    std::int32_t result = 0;
    if (remove_timer(m->id) == 0 && !KillTimer(nullptr, it->system_id)) result = -1;
    table.erase(it);
    return result;
  }
  if (auto* m = dynamic_cast<TextInputRequest*>(message)) {
    // The running entry is reported first, since open_request overwrites its text and target.
    if (text_editor->is_open()) text_editor->close_and_report();
    return text_editor->open_request(m);
  }
  if (dynamic_cast<TextInputStop*>(message)) {
    if (text_editor->is_open()) return text_editor->close_and_report();
    return -1;
  }
  if (auto* m = dynamic_cast<MenuRequest*>(message)) return menu->pop_up(m);
  if (dynamic_cast<MenuStop*>(message)) return menu->close();
  return -1;
}

void WindowWin32::timer_routine(HWND, UINT, UINT_PTR system_id, DWORD) {
  // Copy what is needed: the target may clear its timer while it handles the tick.
  for (const TimerEntry& e : timer_table()) {
    if (e.system_id != system_id) continue;
    WindowWin32* window = e.window;
    std::int32_t id = e.id;
    if (MessageHandlerInterface* target = window->find_timer(id)) {
      Notify tick(id, sys::get_time_s());
      target->process_message(&tick);
    }
    // The loop must not go on, as the handler may have added or erased entries and so invalidated
    // its iterators.
    return;
  }
}

// A capture target takes precedence over the control tree. In mode 2 it receives the distance
// moved instead of a position: from 100, 100 to 103, 98 gives 3, -2.
void WindowWin32::mouse(MessageDown* message, Point point) {
  MessageHandlerInterface* target = capture_target ? capture_target : controls;
  if (!target) return;
  if (capture_target && capture_mode == 2) {
    Point motion = point - last_point;
    last_point = point;
    DWORD now = timeGetTime();
    // Once the capture is 250 milliseconds old, the cursor is put back to its anchor at most every
    // 100 milliseconds, so the screen edge does not end the movement.
    if (now - last_warp >= 100 && now - capture_time >= 250) {
      // Makes the jump invisible to the target: the move message it causes arrives at the anchor
      // and gives a distance of 0, 0.
      last_point = capture_point;
      POINT p{capture_point.x, capture_point.y};
      ClientToScreen(hwnd, &p);
      SetCursorPos(p.x, p.y);
      last_warp = now;
    }
    if (auto* move = dynamic_cast<MouseMove*>(message)) move->point = motion;
    if (auto* click = dynamic_cast<MouseClick*>(message)) click->point = motion;
  }
  target->process_message(message);
}

void WindowWin32::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Rect update{ps.rcPaint.left, ps.rcPaint.top, std::min(ps.rcPaint.right, static_cast<LONG>(size.x)),
              std::min(ps.rcPaint.bottom, static_cast<LONG>(size.y))};
  auto* buffer = static_cast<RenderingBufferWin32*>(renderer.get());
  // The context is valid only between BeginPaint and EndPaint, so the buffer borrows it just for
  // the redraw.
  buffer->set_dc(dc);
  // Without a bitmap section there is nowhere to draw a tile; the content stays as it was.
  if (buffer->bits && update.left < update.right && update.top < update.bottom) redraw(update);
  buffer->set_dc(nullptr);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  // Two strips cover what lies outside the content without overlapping. For content of 400 by 300
  // in a window of 500 by 350, one spans 400 to 500 over the full height, the other 0 to 400 from
  // 300 down to 350.
  RECT right{size.x, 0, window_size.x, window_size.y};
  RECT below{0, size.y, std::min(size.x, window_size.x), window_size.y};
  if (right.left < right.right && right.top < right.bottom) FillRect(dc, &right, face);
  if (below.left < below.right && below.top < below.bottom) FillRect(dc, &below, face);
  EndPaint(hwnd, &ps);
}

LRESULT WindowWin32::handle(UINT message, WPARAM w, LPARAM l) {
  // Read as signed, because a captured mouse may be left of or above the window: a low word of
  // FFFB hexadecimal is -5.
  Point point{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))),
              static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)))};
  // Left is 1, right 2, middle 4. The flags name the buttons still held, so a release arrives
  // without its own bit.
  int buttons = ((w & MK_MBUTTON) ? 4 : 0) | static_cast<int>(w & 3);
  int modifiers = ((w & MK_CONTROL) ? 1 : 0) | ((w & MK_SHIFT) ? 2 : 0);
  switch (message) {
    case WM_DESTROY:
      show_cursor();
      // Also reached when the host destroys the parent window; the null handle makes later
      // requests fail.
      hwnd = nullptr;
      --open_windows;
      return 0;
    case WM_PAINT:
      paint();
      return 0;
    case WM_MOUSEMOVE: {
      MouseMove m(point_area(point), point);
      mouse(&m, point);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      // The system sends a double click in place of the second press, and only because the class
      // has CS_DBLCLKS.
      int dbl = message == WM_LBUTTONDBLCLK ? 1 : message == WM_RBUTTONDBLCLK ? 2 : message == WM_MBUTTONDBLCLK ? 4 : 0;
      MouseClick m(point_area(point), point, buttons, modifiers, dbl);
      mouse(&m, point);
      return 0;
    }
    // Covers our own release as well as a capture taken over by another window.
    case WM_CAPTURECHANGED:
      show_cursor();
      end_capture();
      return 0;
    default:
      return DefWindowProcA(hwnd, message, w, l);
  }
}

LRESULT WindowWin32::procedure(HWND h, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<WindowWin32*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  // After WM_DESTROY the handle is null and no longer matches, so the last messages go to the
  // default procedure.
  if (!self || self->hwnd != h) return DefWindowProcA(h, message, w, l);
  return self->handle(message, w, l);
}

}  // namespace pengui
