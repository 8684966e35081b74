// Windows, classes, message queues, painting, input, capture, focus and timers.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/winui/internal.h"

namespace winui {
namespace detail {
void showLocked(Window* w, bool show);
namespace {

// wc.lpszClassName points into name. The entry stays in its map node, so that pointer holds until
// the class is unregistered.
struct ClassEntry {
  WNDCLASSA wc{};
  std::string name;
};

// A message sent from another thread. It lives on the sender's stack in SendMessageA and the queue
// holds just its address; result and done are read and written under the queue's mutex.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

// The messages of one thread. Posted ones are copies that wait for PeekMessageA; sent ones have a
// sender blocked on doneSignal until processSent has answered.
struct Queue {
  std::mutex mutex;
  std::condition_variable doneSignal;
  std::deque<MSG> posted;
  std::deque<SentMessage*> sent;
};

struct Timer {
  std::uintptr_t window;  // 0: a thread timer
  UINT_PTR id;
  UINT period;
  // In milliseconds of the backend's clock, which may wrap; RunIdle compares it by signed
  // difference.
  DWORD due;
  TIMERPROC proc;
  DWORD thread;
  // A WM_TIMER for this timer is queued and not yet dispatched. RunIdle then adds no second one,
  // so a slow thread does not pile them up.
  bool pending = false;
};

// The last single press, kept to recognise a double click. Window 0 means the next press starts
// afresh.
struct LastClick {
  std::uintptr_t window = 0;
  UINT message = 0;
  DWORD time = 0;
  POINT at{};
};

// The tables shared by all threads, guarded by tableLock(). Windows refer to each other by id and
// not by pointer, so a stale id is simply not found.
struct State {
  std::map<std::uintptr_t, std::unique_ptr<Window>> windows;
  bool ownBackend = false;  // opened here on first need, closed again when the last window goes
  std::map<std::string, ClassEntry> classes;
  // Ids are the handles given out and only count up, so the handle of a destroyed window does not
  // come to mean a newer one.
  std::uintptr_t nextId = 0x10000;
  std::unique_ptr<Backend> backend;
  bool backendTried = false;
  std::map<DWORD, std::shared_ptr<Queue>> queues;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7F00;
  std::uintptr_t capture = 0;
  std::uintptr_t focus = 0;
  // The cursor is hidden while this is below 0.
  int cursorCount = 0;
  // Indexed by X button number: 1 left, 2 middle, 3 right; slot 0 is unused.
  bool buttons[4] = {};
  bool shift = false, control = false, alt = false;
  LastClick lastClick;
  std::uintptr_t moving = 0;  // a window dragged by its caption
  // The pointer's offset from the moving window's top left corner at the press.
  POINT grab{};
  struct {
    std::uintptr_t window = 0;
    int bar = 0;
  } scrollDrag;  // a scroll bar's thumb being dragged
};

State& state() {
  static State s;  // torn down when the library unloads, display connection included
  return s;
}

std::atomic<DWORD> threadCounter{0};
thread_local DWORD threadId = 0;
thread_local DWORD lastError = 0;

std::uintptr_t idOf(HWND hwnd) {
  return reinterpret_cast<std::uintptr_t>(hwnd);
}

// Class names are compared without regard to case, so this form is the key of the class table. A
// null name becomes an empty one.
std::string lowerName(LPCSTR name) {
  std::string s = name ? name : "";
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Creates the queue on first use, even for a thread that has not pumped yet. The shared pointer
// lets callers lock the queue after the table lock is released.
std::shared_ptr<Queue> queueOf(DWORD thread) {
  std::lock_guard lock(tableLock());
  auto& q = state().queues[thread];
  if (!q) q = std::make_shared<Queue>();
  return q;
}

// The procedure of a window, looked up under the lock and called without it.
LRESULT callProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(tableLock());
    if (Window* w = findWindow(hwnd)) proc = w->proc;
  }
  // A window that is already gone answers 0. For WM_NCCREATE that counts as a refusal.
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Answers what other threads have sent to this one. It runs from PeekMessageA, so a sender gets
// its answer only when the owning thread pumps.
void processSent(Queue& q) {
  for (;;) {
    SentMessage* m = nullptr;
    {
      std::lock_guard lock(q.mutex);
      if (q.sent.empty()) return;
      m = q.sent.front();
      q.sent.pop_front();
    }
    // Called without the queue's mutex, because the procedure may itself post or send messages.
    const LRESULT r = callProc(m->hwnd, m->message, m->wParam, m->lParam);
    std::lock_guard lock(q.mutex);
    m->result = r;
    m->done = true;
    // Several senders may wait on the same signal, and each checks its own done flag.
    q.doneSignal.notify_all();
  }
}

// A window counts as its own descendant. The walk up ends at a top-level window, so an owned popup
// is not a descendant of its owner. The caller holds the table lock.
bool isDescendant(std::uintptr_t ancestor, std::uintptr_t w) {
  auto& s = state();
  while (w) {
    if (w == ancestor) return true;
    auto it = s.windows.find(w);
    if (it == s.windows.end() || !it->second->child) return false;
    w = it->second->parent;
  }
  return false;
}

// area is in w's client coordinates. It is clipped to the client area, added to the pending update
// and passed down to the children in their own coordinates. The caller holds the table lock.
void invalidateTree(Window* w, const RECT& area, bool erase) {
  const RECT in = frameInsets(*w);
  RECT client{0, 0, w->rect.right - w->rect.left - in.left - in.right, w->rect.bottom - w->rect.top - in.top - in.bottom};
  RECT r;
  if (!IntersectRect(&r, &area, &client)) return;
  // The pending update is one bounding box: 0..10 and 90..100 together repaint 0..100.
  if (w->hasUpdate) {
    UnionRect(&w->update, &w->update, &r);
  } else {
    w->update = r;
    w->hasUpdate = true;
  }
  // Once an erase is asked for, a later request without one does not cancel it.
  w->erase = w->erase || erase;
  for (std::uintptr_t c : w->children) {
    auto it = state().windows.find(c);
    if (it == state().windows.end()) continue;
    // A child's rect is relative to its parent's client area. With the child at left 20 and a
    // frame of 2, the parent's x of 30 becomes 30 - 20 - 2 = 8.
    RECT inChild = r;
    const RECT childIn = frameInsets(*it->second);
    OffsetRect(&inChild, -it->second->rect.left - childIn.left, -it->second->rect.top - childIn.top);
    invalidateTree(it->second.get(), inChild, erase);
  }
}

// Marks the part of the parent that w covers. Callers use it before a move for the old place and
// after it for the new one. A host's foreign window is not painted from here.
void invalidateInParent(Window* w) {
  if (!w->child) return;
  auto it = state().windows.find(w->parent);
  if (it != state().windows.end() && !it->second->foreign) invalidateTree(it->second.get(), w->rect, true);
}

// p in w's window coordinates; the frame belongs to the window itself.
Window* hitTest(Window* w, POINT p) {
  const RECT in = frameInsets(*w);
  p.x -= in.left;
  p.y -= in.top;
  // Later children lie on top, so they are asked first.
  for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
    auto it = state().windows.find(*c);
    if (it == state().windows.end()) continue;
    Window* child = it->second.get();
    // A disabled child is still hit; handleMouse drops the event then, and it does not fall
    // through to the parent.
    if (!child->visible || !PtInRect(&child->rect, p)) continue;
    return hitTest(child, POINT{p.x - child->rect.left, p.y - child->rect.top});
  }
  return w;
}

// The screen position of w's client origin: its place within the surface it is drawn in, plus
// where that surface is on the screen. Without a backend the second part is 0.
POINT screenOrigin(Window* w) {
  POINT offset{};
  RECT visible;
  placement(w, offset, visible);
  Window* top = topLevelOf(w);
  POINT o{};
  if (top && top->surface && state().backend) o = state().backend->surfaceOrigin(top->surface);
  return POINT{o.x + offset.x, o.y + offset.y};
}

WPARAM keyFlags() {
  auto& s = state();
  WPARAM f = 0;
  if (s.buttons[1]) f |= MK_LBUTTON;
  if (s.buttons[3]) f |= MK_RBUTTON;
  if (s.buttons[2]) f |= MK_MBUTTON;
  if (s.shift) f |= MK_SHIFT;
  if (s.control) f |= MK_CONTROL;
  return f;
}

// The caller holds the table lock, as the window and the backend's clock are read here. The
// message goes to the queue of the window's own thread, whichever thread polled the event.
void postTo(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{handleOf(*w), message, wParam, lParam, state().backend ? state().backend->now() : 0, {}};
  auto q = queueOf(w->thread);
  std::lock_guard lock(q->mutex);
  q->posted.push_back(m);
}

void nonClientMouse(const NativeEvent& e, Window* target, POINT screen);

// Turns one native mouse event into posted messages. The target is the capturing window, else the
// one under the pointer. Drags in progress and presses on a frame branch off to nonClientMouse,
// and the rest goes out in client coordinates. Runs under the table lock, from RunIdle.
void handleMouse(const NativeEvent& e, Window* top) {
  auto& s = state();
  s.shift = e.shift;  // the modifiers as they were with this event
  s.control = e.control;
  s.alt = e.alt;
  const POINT origin = s.backend->surfaceOrigin(top->surface);
  const POINT screen{origin.x + e.x, origin.y + e.y};
  Window* target = nullptr;
  if (s.capture) {
    auto it = s.windows.find(s.capture);
    if (it != s.windows.end()) target = it->second.get();
  }
  // Also reached when the capture names a window that no longer exists.
  if (!target) target = hitTest(top, POINT{e.x, e.y});
  if (!target) return;
  const POINT o = screenOrigin(target);
  const int x = screen.x - o.x, y = screen.y - o.y;
  // While a caption or scroll thumb is dragged, mouse events serve the drag alone, until the left
  // button is released.
  if (s.moving || s.scrollDrag.window) {
    nonClientMouse(e, target, screen);
    return;
  }
  if (!target->enabled) return;
  {
    const RECT in = frameInsets(*target);
    // x and y count from the client area, so the insets are added to get back to window
    // coordinates. A capturing window gets client messages even over its frame.
    if (!s.capture && frameHit(*target, POINT{x + in.left, y + in.top}) != HTCLIENT) {
      nonClientMouse(e, target, screen);
      return;
    }
  }
  if (e.kind == NativeEvent::Motion) {
    postTo(target, WM_MOUSEMOVE, keyFlags(), MAKELPARAM(x, y));
    return;
  }
  // X reports a wheel step as a press and release of button 4 or 5. The press alone counts, or
  // each step would scroll twice.
  if (e.button == 4 || e.button == 5) {
    if (e.kind == NativeEvent::ButtonDown) {
      // The delta travels in the high word: one step down is -120, stored as 0xFF88. The position
      // is in screen coordinates, unlike the other mouse messages.
      const WPARAM delta = static_cast<WORD>(static_cast<std::int16_t>(e.button == 4 ? 120 : -120));
      postTo(target, WM_MOUSEWHEEL, (delta << 16) | keyFlags(), MAKELPARAM(screen.x, screen.y));
    }
    return;
  }
  // Other buttons have no slot in the tables below.
  if (e.button < 1 || e.button > 3) return;
  static constexpr UINT downs[4] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
  static constexpr UINT ups[4] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
  if (e.kind == NativeEvent::ButtonUp) {
    // Cleared before keyFlags() is taken, so the release does not report its own button as held. A
    // press sets it first and does report it.
    s.buttons[e.button] = false;
    postTo(target, ups[e.button], keyFlags(), MAKELPARAM(x, y));
    return;
  }
  s.buttons[e.button] = true;
  // A click in another top-level window moves the focus there (an open edit field learns of it).
  if (s.focus) {
    auto f = s.windows.find(s.focus);
    if (f == s.windows.end() || topLevelOf(f->second.get()) != topLevelOf(target)) {
      // WM_NULL with a nonzero lParam is a private signal: DispatchMessageA gives the focus to the
      // window that lParam names.
      const HWND to = handleOf(*topLevelOf(target));
      s.backend->setFocus(topLevelOf(target)->surface);
      // SetFocus sends messages; it runs from the queue, after the event loop releases the lock.
      postTo(target, WM_NULL, 0, static_cast<LPARAM>(idOf(to)));
    }
  }
  UINT message = downs[e.button];
  const DWORD now = s.backend->now();
  LastClick& last = s.lastClick;
  // Same window, same button, within 500 ms and 4 pixels each way on the screen. The unsigned
  // difference survives a clock wrap: 5 - 0xFFFFFFFB is 10.
  if ((target->classStyle & CS_DBLCLKS) && last.window == target->id && last.message == message &&
      now - last.time <= GetDoubleClickTime() && std::abs(last.at.x - screen.x) <= 4 &&
      std::abs(last.at.y - screen.y) <= 4) {
    message += 2;  // the double-click number follows the down and the up
    // Forgetting the pair makes a third quick press a single click again.
    last = LastClick{};
  } else {
    last = LastClick{target->id, message, now, screen};
  }
  postTo(target, message, keyFlags(), MAKELPARAM(x, y));
}

// Dragging a caption moves the window (there may be no window manager); the window's own scroll bars
// report as WM_VSCROLL and WM_HSCROLL to it.
void nonClientMouse(const NativeEvent& e, Window* target, POINT screen) {
  auto& s = state();
  // The release is handled first, so it ends a drag wherever the pointer is and even if the
  // dragged window has gone.
  if (e.kind == NativeEvent::ButtonUp && e.button == 1) {
    s.buttons[1] = false;
    if (s.scrollDrag.window) {
      auto it = s.windows.find(s.scrollDrag.window);
      if (it != s.windows.end()) scrollRelease(handleOf(*it->second), s.scrollDrag.bar);
    }
    s.moving = 0;
    s.scrollDrag = {};
    return;
  }
  if (s.moving) {
    auto it = s.windows.find(s.moving);
    if (it == s.windows.end() || e.kind != NativeEvent::Motion) return;
    Window* w = it->second.get();
    const RECT r = w->rect;
    // The grab offset keeps the same spot under the pointer. A press at 130 on a window whose left
    // is 100 stores 30; moving to 150 puts the left at 120.
    const int nx = screen.x - s.grab.x, ny = screen.y - s.grab.y;
    w->rect = RECT{nx, ny, nx + r.right - r.left, ny + r.bottom - r.top};
    if (w->surface && s.backend) s.backend->moveSurface(w->surface, w->rect);
    return;
  }
  if (s.scrollDrag.window) {
    auto it = s.windows.find(s.scrollDrag.window);
    if (it != s.windows.end() && e.kind == NativeEvent::Motion) {
      Window* w = it->second.get();
      const POINT o = screenOrigin(w);
      const RECT in = frameInsets(*w);
      // The scroll bar code gets window coordinates: the distance from the client origin plus the
      // frame's insets.
      scrollMouse(handleOf(*w), s.scrollDrag.bar, WM_MOUSEMOVE, POINT{screen.x - o.x + in.left, screen.y - o.y + in.top});
    }
    return;
  }
  if (e.kind != NativeEvent::ButtonDown || e.button != 1 || !target->enabled) return;
  s.buttons[1] = true;
  const POINT o = screenOrigin(target);
  const RECT in = frameInsets(*target);
  const POINT p{screen.x - o.x + in.left, screen.y - o.y + in.top};
  const int part = frameHit(*target, p);
  // Child windows are not moved by their caption.
  if (part == HTCAPTION && !target->child) {
    s.moving = target->id;
    s.grab = POINT{screen.x - target->rect.left, screen.y - target->rect.top};
  } else if (part == HTVSCROLL || part == HTHSCROLL) {
    const int bar = part == HTVSCROLL ? SB_VERT : SB_HORZ;
    // The drag starts only if the scroll bar code says so; otherwise later motion is handled as
    // usual.
    if (scrollMouse(handleOf(*target), bar, WM_LBUTTONDOWN, p)) s.scrollDrag = {target->id, bar};
  }
}

// Keys go to the focused window, or to the top-level window that received them when there is no
// focus. The key-down is queued before its characters, the order a procedure expects. Runs under
// the table lock.
void handleKey(const NativeEvent& e, Window* top) {
  auto& s = state();
  s.shift = e.shift;
  s.control = e.control;
  s.alt = e.alt;
  Window* target = nullptr;
  if (s.focus) {
    auto it = s.windows.find(s.focus);
    if (it != s.windows.end()) target = it->second.get();
  }
  if (!target) target = top;
  if (e.kind == NativeEvent::KeyUp) {
    // A virtualKey of 0 gives no key message, though its text may still arrive as WM_CHAR. The 1
    // is the repeat count.
    if (e.virtualKey) postTo(target, WM_KEYUP, e.virtualKey, 1);
    return;
  }
  if (e.virtualKey) postTo(target, WM_KEYDOWN, e.virtualKey, 1);
  // What TranslateMessage would make of the key: its characters.
  for (unsigned char c : e.text) postTo(target, WM_CHAR, c, 1);
}

}  // namespace

// Recursive, because functions that hold it call others that take it again, as RunIdle reaches
// queueOf through handleMouse and postTo.
std::recursive_mutex& tableLock() {
  static std::recursive_mutex m;
  return m;
}

// The pointer is good only while the table lock is held, since another thread may destroy the
// window. A null handle finds nothing, as ids start at 0x10000.
Window* findWindow(HWND hwnd) {
  auto& s = state();
  auto it = s.windows.find(idOf(hwnd));
  return it == s.windows.end() ? nullptr : it->second.get();
}

HWND handleOf(const Window& w) {
  return reinterpret_cast<HWND>(w.id);
}

// Finds the window whose surface w is drawn in: the top-level one, or a child placed directly in a
// foreign parent, which has a surface of its own. Null when a parent on the way is missing.
Window* topLevelOf(Window* w) {
  while (w && w->child) {
    auto it = state().windows.find(w->parent);
    if (it == state().windows.end()) return nullptr;
    if (it->second->foreign) return w;
    w = it->second.get();
  }
  return w;
}

// Computes where w's client area lies in its surface and which part its ancestors leave visible,
// by adding positions and clipping on the way up. False when a parent is missing; the results are
// then incomplete.
bool placement(Window* w, POINT& offset, RECT& visible) {
  const RECT in = frameInsets(*w);
  offset = POINT{in.left, in.top};
  visible = RECT{in.left, in.top, w->rect.right - w->rect.left - in.right, w->rect.bottom - w->rect.top - in.bottom};
  Window* cur = w;
  while (cur->child) {
    auto it = state().windows.find(cur->parent);
    if (it == state().windows.end()) return false;
    Window* parent = it->second.get();
    if (parent->foreign) break;
    const RECT pin = frameInsets(*parent);
    // A child at left 10 with a frame of 1, in a parent with a frame of 4, starts its client area
    // at 1 + 10 + 4 = 15.
    const int dx = cur->rect.left + pin.left, dy = cur->rect.top + pin.top;
    offset.x += dx;
    offset.y += dy;
    OffsetRect(&visible, dx, dy);
    RECT parentClient{pin.left, pin.top, parent->rect.right - parent->rect.left - pin.right,
                      parent->rect.bottom - parent->rect.top - pin.bottom};
    // Clipped at each level, so a grandchild cannot show outside an ancestor that is smaller than
    // its parent.
    IntersectRect(&visible, &visible, &parentClient);
    cur = parent;
  }
  return true;
}

// Grows the part of the surface that RunIdle will present; area is in surface coordinates. An
// empty area leaves a clean window clean.
void markDirty(Window* top, const RECT& area) {
  if (!top) return;
  if (top->hasDirty) {
    UnionRect(&top->dirty, &top->dirty, &area);
  } else {
    top->dirty = area;
    top->hasDirty = !IsRectEmpty(&area);
  }
}

}  // namespace detail

using namespace detail;

// Opens the X11 display on first need. A failure is remembered, so later calls return null at once
// and do not try to connect again.
Backend* CurrentBackend() {
  std::lock_guard lock(tableLock());
  auto& s = state();
  if (!s.backend && !s.backendTried) {
    s.backendTried = true;
    s.backend = OpenX11Backend(nullptr);
    s.ownBackend = s.backend != nullptr;
  }
  return s.backend.get();
}

void SetBackend(std::unique_ptr<Backend> backend) {
  std::lock_guard lock(tableLock());
  state().backend = std::move(backend);
  // Counts as tried even for a null backend, so CurrentBackend does not open a display behind the
  // caller's back.
  state().backendTried = true;
  state().ownBackend = false;
  // Capture, focus and buttons belonged to the old backend. They are dropped without telling the
  // windows.
  state().capture = state().focus = 0;
  state().lastClick = {};
  std::fill(std::begin(state().buttons), std::end(state().buttons), false);
}

DWORD GetCurrentThreadId() {
  // Threads are numbered from 1 on their first call, which leaves 0 free to mean no thread.
  if (!threadId) threadId = ++threadCounter;
  return threadId;
}

DWORD GetLastError() {
  return lastError;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  registerBuiltInClasses();
  std::lock_guard lock(tableLock());
  auto& classes = state().classes;
  const std::string key = lowerName(wc->lpszClassName);
  if (classes.count(key)) {
    lastError = 1410;  // the class exists
    return 0;
  }
  ClassEntry& e = classes[key];
  e.wc = *wc;
  e.name = wc->lpszClassName;
  // The name points to the entry's own copy, so the caller's string need not outlive this call.
  e.wc.lpszClassName = e.name.c_str();
  // Success must not be 0, hence the base: the third class in the table gives 0xC003.
  return static_cast<ATOM>(0xC000 + classes.size());
}

// Refused while a window of the class exists, since the class is still looked up by name later,
// for its icon.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  std::lock_guard lock(tableLock());
  const std::string key = lowerName(className);
  for (auto& [id, w] : state().windows)
    if (lowerName(w->className.c_str()) == key) {
      lastError = 1412;  // windows of the class still exist
      return FALSE;
    }
  return state().classes.erase(key) ? TRUE : FALSE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
  registerBuiltInClasses();
  std::lock_guard lock(tableLock());
  auto it = state().classes.find(lowerName(className));
  if (it == state().classes.end()) return FALSE;
  // The copy's name points into the table and holds as long as the class is registered. A null wc
  // just asks whether the class exists.
  if (wc) *wc = it->second.wc;
  return TRUE;
}

// Puts a host's own window into the table as a parent for editors. The foreign flag keeps it from
// being painted, moved or destroyed on the display; its children get surfaces of their own.
// DestroyWindow detaches it again.
HWND AttachNativeParent(std::uintptr_t nativeWindow) {
  // Every call on the display runs under the table lock: windows of more than one thread share it.
  std::lock_guard lock(tableLock());
  Backend* b = CurrentBackend();
  if (!b || !nativeWindow) return nullptr;
  const SurfaceId surface = b->attachForeign(nativeWindow);
  if (!surface) return nullptr;
  auto w = std::make_unique<Window>();
  w->id = state().nextId++;
  w->foreign = true;
  w->surface = surface;
  w->visible = true;
  w->thread = GetCurrentThreadId();
  w->rect = RECT{0, 0, 32767, 32767};
  const HWND h = handleOf(*w);
  state().windows[w->id] = std::move(w);
  return h;
}

std::uintptr_t GetNativeWindow(HWND hwnd) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  // A child drawn inside its parent's surface has no native window, so it gives 0.
  if (!w || !w->surface || !state().backend) return 0;
  return state().backend->nativeId(w->surface);
}

namespace {

// A top-level window's surface takes its title and its class's icon (a bitmap), for the window manager.
void nameTopLevel(HWND hwnd) {
  SurfaceId surface = 0;
  HBITMAP icon = nullptr;
  std::string title;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w || !w->surface || !state().backend) return;
    surface = w->surface;
    title = w->text;
    auto cls = state().classes.find(lowerName(w->className.c_str()));
    if (cls != state().classes.end()) icon = static_cast<HBITMAP>(cls->second.wc.hIcon);
    state().backend->setTitle(surface, title);
  }
  BITMAP info{};
  // Without a readable bitmap the window keeps just its title.
  if (!icon || !GetObjectA(icon, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return;
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(info.bmWidth) * info.bmHeight);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, icon);
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      // A COLORREF has red in its low byte and the icon wants it above green and blue: pure red
      // 0x0000FF becomes 0xFFFF0000. The top byte makes the pixel opaque.
      argb[static_cast<std::size_t>(y) * info.bmWidth + x] =
          0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  // The bitmap is taken out of the context before the context is deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  std::lock_guard lock(tableLock());
  // The lock was released while the bitmap was read, so the window is looked up again before its
  // surface is used.
  if (findWindow(hwnd) && state().backend)
    state().backend->setIcon(surface, info.bmWidth, info.bmHeight, argb);
}

}  // namespace

// Builds the window under the table lock, then lets go and sends the creation messages, as a
// procedure may call back in here. The window is in the table by then, so its handle works from
// WM_NCCREATE on.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  registerBuiltInClasses();
  HWND hwnd = nullptr;
  {
    std::lock_guard lock(tableLock());
    auto& s = state();
    auto cls = s.classes.find(lowerName(className));
    if (cls == s.classes.end()) {
      lastError = 1407;  // no such class
      return nullptr;
    }
    Window* parentWindow = parent ? findWindow(parent) : nullptr;
    const bool child = (style & WS_CHILD) != 0;
    // A parent handle that is given must exist, and a child cannot do without one.
    if ((child && !parentWindow) || (parent && !parentWindow)) {
      lastError = 1400;  // bad parent handle
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->id = s.nextId++;
    w->className = cls->second.name;
    w->proc = cls->second.wc.lpfnWndProc;
    w->classStyle = cls->second.wc.style;
    w->background = cls->second.wc.hbrBackground;
    // The extra bytes are kept as 8-byte slots, rounded up: 12 bytes give (12 + 7) / 8 = 2 slots.
    w->extra.assign(static_cast<std::size_t>(std::max(cls->second.wc.cbWndExtra, 0) + 7) / 8, 0);
    // The visible bit waits for ShowWindow at the end, after WM_CREATE has had its chance to
    // refuse.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->text = title ? title : "";
    // For a window that is not a child this is its owner; the child flag tells the two apart.
    w->parent = parentWindow ? parentWindow->id : 0;
    w->child = child;
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // For a child the menu argument carries the control id.
    w->controlId = child ? static_cast<LONG_PTR>(reinterpret_cast<std::uintptr_t>(menu)) : 0;
    w->thread = GetCurrentThreadId();
    w->enabled = !(style & WS_DISABLED);
    // Other children are placed in an ancestor's surface and have no pixels of their own.
    const bool ownSurface = !child || parentWindow->foreign;
    if (ownSurface) {
      Backend* b = CurrentBackend();
      if (!b) {
        lastError = 1411;  // no display
        return nullptr;
      }
      w->surface = b->createSurface(child ? parentWindow->surface : 0, w->rect, !child);
      if (!w->surface) {
        lastError = 1400;
        return nullptr;
      }
      w->pixels = std::make_unique<Pixels>();
      // The buffer is at least 1 by 1, even for a window created with no size.
      w->pixels->width = std::max(width, 1);
      w->pixels->height = std::max(height, 1);
      w->pixels->data.assign(static_cast<std::size_t>(w->pixels->width) * w->pixels->height, 0);
    }
    // Added last, so a new child lies above its siblings. This comes after the steps that can
    // fail, so a failed creation leaves no stray id in the parent.
    if (parentWindow && child) parentWindow->children.push_back(w->id);
    hwnd = handleOf(*w);
    s.windows[w->id] = std::move(w);
  }
  if (!(style & WS_CHILD)) nameTopLevel(hwnd);
  CREATESTRUCTA cs{param, instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                   title, className, exStyle};
  // A 0 from WM_NCCREATE or a -1 from WM_CREATE refuses the window, and it is destroyed again.
  if (!callProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      callProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  // A procedure may have destroyed the window during the messages above.
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Works from outside in: owned windows first, then hiding, loss of capture and focus, WM_DESTROY,
// the children, WM_NCDESTROY, and last the table entry. The messages go out without the table lock
// while the window can still be found.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<std::uintptr_t> children, owned;
  bool foreign = false;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    // A procedure may call this again from WM_DESTROY. The second call reports success and leaves
    // the work to the first.
    if (!w || w->destroying) return w ? TRUE : FALSE;
    w->destroying = true;
    foreign = w->foreign;
    // Copied, because each child removes itself from the parent's list when it goes.
    children = w->children;
    for (auto& [id, other] : state().windows)
      if (!other->child && other->parent == w->id) owned.push_back(id);
  }
  for (std::uintptr_t o : owned) DestroyWindow(reinterpret_cast<HWND>(o));
  if (!foreign) {
    ShowWindow(hwnd, SW_HIDE);
    bool lostCapture = false, lostFocus = false;
    {
      std::lock_guard lock(tableLock());
      lostCapture = state().capture && isDescendant(idOf(hwnd), state().capture);
      lostFocus = state().focus && isDescendant(idOf(hwnd), state().focus);
    }
    // Released while the window still has its procedure, so it hears WM_CAPTURECHANGED and
    // WM_KILLFOCUS before WM_DESTROY.
    if (lostCapture) ReleaseCapture();
    if (lostFocus) SetFocus(nullptr);
    callProc(hwnd, WM_DESTROY, 0, 0);
  }
  for (std::uintptr_t c : children) DestroyWindow(reinterpret_cast<HWND>(c));
  if (!foreign) callProc(hwnd, WM_NCDESTROY, 0, 0);
  std::lock_guard lock(tableLock());
  auto& s = state();
  // Looked up afresh, since the table may have changed while the procedures ran.
  auto it = s.windows.find(idOf(hwnd));
  if (it == s.windows.end()) return FALSE;
  Window* w = it->second.get();
  // Timers go with their window. Messages still queued for it stay, and callProc answers them with
  // 0.
  std::erase_if(s.timers, [&](const Timer& t) { return t.window == w->id; });
  if (w->child) {
    auto p = s.windows.find(w->parent);
    if (p != s.windows.end()) std::erase(p->second->children, w->id);
  }
  if (w->surface && s.backend) {
    if (w->foreign)
      s.backend->detachForeign(w->surface);
    else
      s.backend->destroySurface(w->surface);
  }
  // A later press must not pair with one on a window that is gone.
  if (s.lastClick.window == w->id) s.lastClick = {};
  // Erasing the entry frees w, so the region's handle is saved first. The window has owned the
  // region since SetWindowRgn.
  const HRGN shape = w->shape;
  s.windows.erase(it);
  if (shape) DeleteObject(shape);
  // A backend given through SetBackend stays open; only one opened by CurrentBackend is closed
  // here.
  if (s.windows.empty() && s.ownBackend) {
    // An editor that is closed leaves no display connection behind; the next one opens its own.
    s.backend.reset();
    // Lets CurrentBackend open a display again for the next window.
    s.backendTried = false;
    s.ownBackend = false;
    s.capture = s.focus = 0;
  }
  return TRUE;
}

// False as soon as destruction has begun, although findWindow still finds the window for its last
// messages.
BOOL IsWindow(HWND hwnd) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  return w && !w->destroying ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lock(tableLock());
  for (Window* w = findWindow(hwnd); w;) {
    // One hidden ancestor hides the window, whatever its own flag says. The walk stops at the
    // top-level window, so a hidden owner does not matter.
    if (!w->visible) return FALSE;
    if (!w->child) return TRUE;
    auto it = state().windows.find(w->parent);
    w = it == state().windows.end() ? nullptr : it->second.get();
  }
  return hwnd && findWindow(hwnd) ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call worked.
BOOL ShowWindow(HWND hwnd, int command) {
  bool activate = false, was = false;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    was = w->visible;
    const bool show = command != SW_HIDE;
    // Showing a top-level window activates it, as on Windows; SW_SHOWNA leaves the focus where it is.
    activate = show && !was && !w->child && command != SW_SHOWNA;
    if (was != show) showLocked(w, show);
  }
  // SetFocus calls window procedures, so it waits until the table lock is released.
  if (activate) SetFocus(hwnd);
  return was;
}

namespace detail {
// Keeps the flag, the WS_VISIBLE bit and the native surface in step. The caller holds the table
// lock and checks that the state really changes.
void showLocked(Window* w, bool show) {
  w->visible = show;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  if (w->surface && state().backend) state().backend->showSurface(w->surface, show);
  // What was pending while hidden has been dropped by RunIdle, so the window and its children are
  // marked in full.
  if (show) invalidateTree(w, RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}, true);
  // Needed when hiding as well: the parent has to repaint what the child covered.
  invalidateInParent(w);
}
}  // namespace detail

// Returns whether the window was disabled before. A tracking window hears WM_CANCELMODE before
// WM_ENABLE arrives.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false, cancel = false;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    // A window that is disabled while it or a child tracks the mouse is told to stop (cancel mode).
    cancel = !enable && state().capture && isDescendant(w->id, state().capture);
  }
  if (cancel) SendMessageA(reinterpret_cast<HWND>(state().capture), WM_CANCELMODE, 0, 0);
  // Equal means a real change: it was disabled and is enabled now, or the reverse. Repeating the
  // current state sends nothing.
  if (wasDisabled == (enable != FALSE)) SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// On success the window takes over the region and deletes the one it had. On failure the caller
// keeps the region and the old shape stays.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || w->foreign) return 0;
  std::vector<RECT> pieces;
  if (region && !regionPieces(region, pieces)) return 0;
  // Setting the same region again must not delete it.
  if (w->shape && w->shape != region) DeleteObject(w->shape);
  w->shape = region;
  // Only a top-level window's native surface is shaped here.
  if (!w->child && w->surface && state().backend) state().backend->shapeSurface(w->surface, pieces);
  return 1;
}

int GetWindowRgnBox(HWND hwnd, RECT* box) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || !w->shape || !box) return ERROR_REGION;
  std::vector<RECT> pieces;
  regionPieces(w->shape, pieces);
  *box = RECT{};
  for (const RECT& r : pieces) UnionRect(box, box, &r);
  // Two or more rectangles are complex, one is simple and none is empty; box covers them all.
  return pieces.size() > 1 ? COMPLEXREGION : pieces.empty() ? NULLREGION : SIMPLEREGION;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  return w && w->enabled ? TRUE : FALSE;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w) return nullptr;
  // Children are listed in creation order, so this is the oldest one, at the bottom.
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : reinterpret_cast<HWND>(w->children.front());
  // parent holds the owner's id here, and the 0 of an unowned window becomes a null handle.
  if (relation == GW_OWNER) return w->child ? nullptr : reinterpret_cast<HWND>(w->parent);
  Window* p = w->child ? findWindow(reinterpret_cast<HWND>(w->parent)) : nullptr;
  // Siblings are known for children only, so a top-level window has none to offer.
  if (!p) return nullptr;
  // Siblings in creation order: GW_HWNDNEXT walks towards the later ones.
  auto it = std::find(p->children.begin(), p->children.end(), w->id);
  if (it == p->children.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return reinterpret_cast<HWND>(p->children.front());
    case GW_HWNDLAST:
      return reinterpret_cast<HWND>(p->children.back());
    case GW_HWNDNEXT:
      return it + 1 == p->children.end() ? nullptr : reinterpret_cast<HWND>(*(it + 1));
    case GW_HWNDPREV:
      return it == p->children.begin() ? nullptr : reinterpret_cast<HWND>(*(it - 1));
    default:
      return nullptr;
  }
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || w->foreign) return FALSE;
  // The parent repaints the old place here and the new one after the change, which is why it is
  // called twice.
  invalidateInParent(w);
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // A window with its own surface gets a new buffer, cleared to 0. That loses the old picture, so
  // it is marked for painting below even when repaint is false.
  if (w->pixels) {
    w->pixels->width = std::max(width, 1);
    w->pixels->height = std::max(height, 1);
    w->pixels->data.assign(static_cast<std::size_t>(w->pixels->width) * w->pixels->height, 0);
    if (state().backend) state().backend->moveSurface(w->surface, w->rect);
  }
  invalidateInParent(w);
  if (repaint || w->pixels) invalidateTree(w, RECT{0, 0, width, height}, true);
  return TRUE;
}

// Starts from the present rectangle and replaces what the flags do not hold back. Moving comes
// before showing, so a window appears in its new place.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  RECT r;
  SurfaceId surface = 0;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    r = w->rect;
    surface = w->surface;
  }
  if (!(flags & SWP_NOZORDER) && (after == HWND_TOPMOST || after == HWND_NOTOPMOST) && surface) {
    std::lock_guard lock(tableLock());
    if (Backend* b = CurrentBackend()) b->setAbove(surface, after == HWND_TOPMOST);
  }
  // Moving keeps the size: x = 50 turns 10..110 into 50..150. The size then counts from the new
  // corner.
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  // With both flags set nothing has changed, so the repaint that MoveWindow brings is spared.
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || !rect) return FALSE;
  // A frame wider than the window would give a negative size, so the result stops at 0.
  const RECT in = frameInsets(*w);
  *rect = RECT{0, 0, std::max<LONG>(w->rect.right - w->rect.left - in.left - in.right, 0),
               std::max<LONG>(w->rect.bottom - w->rect.top - in.top - in.bottom, 0)};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || !rect || w->foreign || !state().backend) return FALSE;
  const RECT in = frameInsets(*w);
  POINT o = screenOrigin(w);
  // screenOrigin gives the client area's corner; stepping back by the insets gives the window's.
  o.x -= in.left;
  o.y -= in.top;
  *rect = RECT{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || !point || !state().backend) return FALSE;
  const POINT o = screenOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || !point || !state().backend) return FALSE;
  const POINT o = screenOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// Gives the owner for a window that is not a child.
HWND GetParent(HWND hwnd) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  return w && w->parent ? reinterpret_cast<HWND>(w->parent) : nullptr;
}

HWND GetAncestorTopLevel(HWND hwnd) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  Window* top = w ? topLevelOf(w) : nullptr;
  return top ? handleOf(*top) : nullptr;
}

// Returns the value before the change. A 0 can also mean an unknown handle or an index without a
// slot.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // A null procedure is ignored, and the window keeps the one it has.
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_ID:
      old = w->controlId;
      w->controlId = value;
      break;
    case GWL_STYLE:
      old = w->style;
      // Stores the bits alone: neither visibility nor the enabled state follows from them.
      w->style = static_cast<DWORD>(value);
      break;
    default:
      // Offsets 0, 8, ... name the window's own bytes (a dialog's user slot is the one at 8).
      if (index >= 0 && index % 8 == 0 && static_cast<std::size_t>(index / 8) < w->extra.size()) {
        // Index 8 is slot 1; an index of 12 is no multiple of 8 and changes nothing.
        old = w->extra[index / 8];
        w->extra[index / 8] = value;
      }
      break;
  }
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID:
      return w->controlId;
    case GWL_STYLE:
      return w->style;
    default:
      if (index >= 0 && index % 8 == 0 && static_cast<std::size_t>(index / 8) < w->extra.size())
        return w->extra[index / 8];
      return 0;
  }
}

// Goes through the window's procedure, so a control can keep its text in its own way. Null becomes
// an empty text, since the default handler reads the pointer.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int room) {
  return static_cast<int>(
      SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(room), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // CreateWindowExA takes 0 as a refusal and would destroy the window.
      return TRUE;
    case WM_SETTEXT: {
      std::lock_guard lock(tableLock());
      Window* w = findWindow(hwnd);
      if (!w) return FALSE;
      w->text = reinterpret_cast<const char*>(lParam);
      if (!w->child && w->surface && !w->foreign && state().backend)
        state().backend->setTitle(w->surface, w->text);
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard lock(tableLock());
      Window* w = findWindow(hwnd);
      char* out = reinterpret_cast<char*>(lParam);
      if (!w || !out || wParam == 0) return 0;
      // The room includes the closing zero: "hello" with room for 4 gives "hel" and returns 3.
      const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(tableLock());
      Window* w = findWindow(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETFONT: {
      std::lock_guard lock(tableLock());
      if (Window* w = findWindow(hwnd)) w->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard lock(tableLock());
      Window* w = findWindow(hwnd);
      return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = nullptr;
      {
        std::lock_guard lock(tableLock());
        if (Window* w = findWindow(hwnd)) brush = w->background;
      }
      // 0 tells the sender that nothing was erased.
      if (!brush) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_CANCELMODE:
      // Whatever the window was tracking ends: its capture goes (the owner of a modal popup is told so).
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// On the window's own thread this is a plain call. For another thread's window the message is
// queued there and the caller waits, so the procedure runs on its own thread only.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD owner = 0;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w) return 0;
    owner = w->thread;
  }
  if (owner == GetCurrentThreadId()) return callProc(hwnd, message, wParam, lParam);
  auto q = queueOf(owner);
  SentMessage m{hwnd, message, wParam, lParam};
  std::unique_lock lock(q->mutex);
  // processSent answers when the owner next calls PeekMessageA. While the window exists and its
  // thread does not pump, the sender goes on waiting.
  q->sent.push_back(&m);
  while (!m.done) {
    // A window that goes away while the message waits answers 0 instead of keeping the sender forever.
    if (q->doneSignal.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout &&
        !IsWindow(hwnd)) {
      std::erase(q->sent, &m);
      return 0;
    }
  }
  return m.result;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w) return FALSE;
  postTo(w, message, wParam, lParam);
  return TRUE;
}

BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = queueOf(thread);
  std::lock_guard lock(q->mutex);
  // Without a window, DispatchMessageA drops the message, so the receiver has to take it from
  // PeekMessageA itself. The queue is created if needed, and the call reports success for any
  // thread number.
  q->posted.push_back(MSG{nullptr, message, wParam, lParam, 0, {}});
  return TRUE;
}

// Answers sent messages first, then returns the oldest posted one that passes the filters. It does
// not wait.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  auto q = queueOf(GetCurrentThreadId());
  processSent(*q);
  std::lock_guard lock(q->mutex);
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    if (hwnd && it->hwnd != hwnd) continue;
    // first and last both 0 means no filter by number.
    if ((first || last) && (it->message < first || it->message > last)) continue;
    if (msg) *msg = *it;
    // Without PM_REMOVE the same message is found again next time.
    if (remove & PM_REMOVE) q->posted.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG*) {
  return FALSE;  // keys arrive with their WM_CHAR already queued
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // lParam holds the timer's procedure, which is called in place of the window's. This also serves
  // thread timers, which have no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    {
      std::lock_guard lock(tableLock());
      // Cleared before the procedure runs, so the timer can fall due again while it works.
      for (Timer& t : state().timers)
        if (t.window == idOf(msg->hwnd) && t.id == msg->wParam) t.pending = false;
    }
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->message == WM_TIMER) {
    std::lock_guard lock(tableLock());
    for (Timer& t : state().timers)
      if (t.window == idOf(msg->hwnd) && t.id == msg->wParam) t.pending = false;
  }
  if (msg->message == WM_NULL && msg->lParam && msg->hwnd) {
    // Runs here, after the table lock is released, as SetFocus calls procedures.
    SetFocus(reinterpret_cast<HWND>(msg->lParam));  // focus moved by a click (see handleMouse)
    return 0;
  }
  // A thread message, or a timer with neither window nor procedure, ends here.
  if (!msg->hwnd) return 0;
  // Keys inside a dialog go through its dialog manager first (there is no modal loop to call it).
  if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && IsDialogMessageA(nullptr, const_cast<MSG*>(msg)))
    return 0;
  return callProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || w->foreign) return FALSE;
  // This is the size with the frame; invalidateTree cuts it down to the client area.
  const RECT all{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  invalidateTree(w, rect ? *rect : all, erase != FALSE);
  return TRUE;
}

// Drops the whole pending update, whatever rectangle is passed.
BOOL ValidateRect(HWND hwnd, const RECT*) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w) return FALSE;
  w->hasUpdate = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  std::lock_guard lock(tableLock());
  Window* w = findWindow(hwnd);
  if (!w || !w->hasUpdate) {
    if (rect) *rect = RECT{};
    return FALSE;
  }
  if (rect) *rect = w->update;
  return TRUE;
}

// Paints at once, without waiting for RunIdle. Children with updates of their own still wait for
// it.
BOOL UpdateWindow(HWND hwnd) {
  bool paint = false;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w) return FALSE;
    paint = w->hasUpdate && w->visible;
  }
  if (paint) callProc(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  // Invalidating comes first, so that an update in the same call paints the new area too.
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

namespace {

// A notice to a window about the shared capture or focus: called at once on the window's own thread, posted
// to it for a window another thread pumps (its procedure runs on its thread only).
void notice(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD owner = 0;
  {
    std::lock_guard lock(tableLock());
    Window* w = findWindow(hwnd);
    if (!w) return;
    owner = w->thread;
  }
  if (owner == GetCurrentThreadId())
    callProc(hwnd, message, wParam, lParam);
  else
    PostMessageA(hwnd, message, wParam, lParam);
}

}  // namespace

// Returns the former capturing window, or null. The old one is told after the lock is released,
// and not at all when it captures again.
HWND SetCapture(HWND hwnd) {
  std::uintptr_t old = 0;
  {
    std::lock_guard lock(tableLock());
    auto& s = state();
    Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    old = s.capture;
    s.capture = w->id;
    // The grab is made on the surface w is drawn in; handleMouse then picks the captured child
    // itself.
    if (s.backend) s.backend->grabPointer(topLevelOf(w)->surface);
  }
  if (old && old != idOf(hwnd))
    notice(reinterpret_cast<HWND>(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return reinterpret_cast<HWND>(old);
}

BOOL ReleaseCapture() {
  std::uintptr_t old = 0;
  {
    std::lock_guard lock(tableLock());
    auto& s = state();
    old = s.capture;
    // Cleared before the notice, so a handler that asks sees no capture and a nested release has
    // nothing to tell.
    s.capture = 0;
    if (old && s.backend) s.backend->ungrabPointer();
  }
  if (old) notice(reinterpret_cast<HWND>(old), WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard lock(tableLock());
  return reinterpret_cast<HWND>(state().capture);
}

// Returns the former focus window. A null handle takes the focus away; an unknown one leaves it
// alone.
HWND SetFocus(HWND hwnd) {
  std::uintptr_t old = 0;
  {
    std::lock_guard lock(tableLock());
    auto& s = state();
    Window* w = hwnd ? findWindow(hwnd) : nullptr;
    if (hwnd && !w) return nullptr;
    old = s.focus;
    // Without a change no messages are sent.
    if (old == idOf(hwnd)) return hwnd;
    s.focus = w ? w->id : 0;
    if (w && s.backend) s.backend->setFocus(topLevelOf(w)->surface);
  }
  // The focus has already moved, so GetFocus in a WM_KILLFOCUS handler gives the new window. The
  // loser is told before the winner.
  if (old) notice(reinterpret_cast<HWND>(old), WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd) notice(hwnd, WM_SETFOCUS, static_cast<WPARAM>(old), 0);
  return reinterpret_cast<HWND>(old);
}

HWND GetFocus() {
  std::lock_guard lock(tableLock());
  return reinterpret_cast<HWND>(state().focus);
}

int ShowCursor(BOOL show) {
  std::lock_guard lock(tableLock());
  auto& s = state();
  const bool wasHidden = s.cursorCount < 0;
  // Calls are counted: two hides need two shows. The surfaces are told only on crossing zero, so 0
  // to -1 hides and -1 to -2 does nothing more.
  s.cursorCount += show ? 1 : -1;
  const bool hidden = s.cursorCount < 0;
  if (hidden != wasHidden && s.backend)
    for (auto& [id, w] : s.windows)
      if (w->surface && !w->foreign) s.backend->setCursorHidden(w->surface, hidden);
  return s.cursorCount;
}

BOOL SetCursorPos(int x, int y) {
  Backend* b = CurrentBackend();
  if (!b) return FALSE;
  std::lock_guard lock(tableLock());
  b->warpPointer(POINT{x, y});
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  Backend* b = CurrentBackend();
  if (!b || !point) return FALSE;
  std::lock_guard lock(tableLock());
  *point = b->cursorPosition();
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  return const_cast<char*>(name);
}

HCURSOR SetCursor(HCURSOR cursor) {
  return cursor;  // only the arrow is offered
}

UINT GetDoubleClickTime() {
  return 500;
}

// Reports the state as of the last event that RunIdle handled and does not ask the display. The
// result is negative while the key is down, since just the top bit is set.
short GetKeyState(int key) {
  std::lock_guard lock(tableLock());
  auto& s = state();
  bool down = false;
  if (key == VK_SHIFT || key == VK_LSHIFT) down = s.shift;
  if (key == VK_CONTROL) down = s.control;
  if (key == VK_MENU) down = s.alt;
  if (key == 0x01) down = s.buttons[1];
  // The Windows code for the right button is 2, the X number is 3; the middle one is 4 and 2.
  if (key == 0x02) down = s.buttons[3];
  if (key == 0x04) down = s.buttons[2];
  return down ? static_cast<short>(0x8000) : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc) {
  std::lock_guard lock(tableLock());
  auto& s = state();
  if (hwnd && !findWindow(hwnd)) return 0;
  // A thread timer gets a fresh id and the one passed in is ignored, so the caller must keep the
  // returned id for KillTimer.
  if (!hwnd) id = ++s.nextThreadTimer;
  // Shorter periods are raised to 10 ms, 0 included.
  const UINT period = std::max<UINT>(milliseconds, 10);
  const DWORD now = s.backend ? s.backend->now() : 0;
  // Setting a known id again restarts that timer with the new period and procedure and does not
  // add a second one.
  for (Timer& t : s.timers)
    if (t.window == idOf(hwnd) && t.id == id) {
      t.period = period;
      t.due = now + period;
      t.proc = proc;
      return hwnd ? id : t.id;
    }
  // The timer belongs to the calling thread: its messages are queued when that thread runs
  // RunIdle.
  s.timers.push_back(Timer{idOf(hwnd), id, period, now + period, proc, GetCurrentThreadId()});
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  {
    std::lock_guard lock(tableLock());
    const std::size_t before = state().timers.size();
    std::erase_if(state().timers, [&](const Timer& t) { return t.window == idOf(hwnd) && t.id == id; });
    if (state().timers.size() == before) return FALSE;
  }
  auto q = queueOf(GetCurrentThreadId());
  std::lock_guard lock(q->mutex);
  // A WM_TIMER already waiting in the calling thread's queue goes too, or it would arrive after
  // the timer was ended.
  std::erase_if(q->posted,
                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; });
  return TRUE;
}

DWORD GetTickCount() {
  Backend* b = CurrentBackend();
  // The same clock that stamps messages and timers, so the times can be compared. Without a
  // display the steady clock steps in.
  if (b) return b->now();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

DWORD timeGetTime() {
  return GetTickCount();
}

// Hands a top-level window, its children, their timers and their posted messages over to another
// thread. Windows it merely owns stay where they are.
BOOL SetWindowThread(HWND hwnd, DWORD thread) {
  std::lock_guard lock(tableLock());
  Window* top = findWindow(hwnd);
  if (!top || top->child || top->foreign || !thread) return FALSE;
  const DWORD from = top->thread;
  std::vector<std::uintptr_t> moved{top->id};
  // The list grows while it is walked, which reaches children of children; an index is used
  // because growing may move the elements.
  for (std::size_t i = 0; i < moved.size(); ++i)
    if (Window* w = findWindow(reinterpret_cast<HWND>(moved[i]))) {
      w->thread = thread;
      moved.insert(moved.end(), w->children.begin(), w->children.end());
    }
  auto isMoved = [&](HWND h) { return std::find(moved.begin(), moved.end(), idOf(h)) != moved.end(); };
  // Thread timers have window 0 and stay with their thread.
  for (Timer& t : state().timers)
    if (t.window && isMoved(reinterpret_cast<HWND>(t.window))) t.thread = thread;
  // From here both queues are locked, and they must be two different ones.
  if (from == thread) return TRUE;
  // What was posted to the windows and not yet dispatched follows them.
  auto q = queueOf(from), to = queueOf(thread);
  // Takes both mutexes together, so two opposite moves cannot block each other.
  std::scoped_lock both(q->mutex, to->mutex);
  // Walked from the front, so the moved messages keep their order behind what the new queue
  // already holds.
  for (auto it = q->posted.begin(); it != q->posted.end();) {
    if (it->hwnd && isMoved(it->hwnd)) {
      to->posted.push_back(*it);
      it = q->posted.erase(it);
    } else {
      ++it;
    }
  }
  return TRUE;
}

// Also true while deferred work or queued messages remain, so a pump that runs until this turns
// false does not leave them behind.
BOOL ThreadHasWindows() {
  const DWORD thread = GetCurrentThreadId();
  {
    std::lock_guard lock(tableLock());
    for (auto& [id, w] : state().windows)
      if (w->thread == thread && !w->foreign) return TRUE;
  }
  if (hasDeferredFor(thread)) return TRUE;
  auto q = queueOf(thread);
  std::lock_guard lock(q->mutex);
  return q->posted.empty() && q->sent.empty() ? FALSE : TRUE;
}

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// One turn of the message loop for the calling thread: native events and due timers become queued
// messages, the queue is dispatched, what needs painting is painted, and the changed pixels are
// shown. Locks are not held while procedures run from the queue or paint.
void RunIdle() {
  const DWORD thread = GetCurrentThreadId();
  {
    std::lock_guard lock(tableLock());
    auto& s = state();
    if (s.backend) {
      std::vector<NativeEvent> events;
      // Takes the events of all windows, even those of other threads; postTo puts each message
      // into its owner's queue.
      s.backend->poll(events);
      for (const NativeEvent& e : events) {
        Window* top = nullptr;
        for (auto& [id, w] : s.windows)
          if (w->surface == e.surface && !w->foreign) top = w.get();
        // The event's window has gone since, or it is the host's.
        if (!top) continue;
        switch (e.kind) {
          case NativeEvent::Motion:
          case NativeEvent::ButtonDown:
          case NativeEvent::ButtonUp:
            handleMouse(e, top);
            break;
          case NativeEvent::KeyDown:
          case NativeEvent::KeyUp:
            handleKey(e, top);
            break;
          case NativeEvent::Exposed:
            // The pixels are still in the buffer, so they are shown again without a WM_PAINT.
            markDirty(top, e.area);
            break;
          case NativeEvent::Gone:
            break;
        }
      }
      const DWORD now = s.backend->now();
      for (Timer& t : s.timers) {
        // The signed difference works across a clock wrap: due 0xFFFFFFF0 and now 0x10 give 32,
        // which is due.
        if (t.thread != thread || static_cast<std::int32_t>(now - t.due) < 0) continue;
        // Counted from now, so missed periods are not made up: a 100 ms timer that is 350 ms late
        // fires once, and again 100 ms later.
        t.due = now + t.period;
        if (t.pending) continue;
        t.pending = true;
        auto q = queueOf(thread);
        std::lock_guard ql(q->mutex);
        q->posted.push_back(
            MSG{reinterpret_cast<HWND>(t.window), WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {}});
      }
    }
  }
  pumpPopups();
  MSG msg;
  // The limit keeps messages that post new ones from holding the turn for good; the rest waits for
  // the next call. The count is tested first, so no message is taken and then left undispatched.
  for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessageA(&msg);
  // Paint parents before their children, so that children end up on top.
  for (int round = 0; round < 64; ++round) {
    std::vector<std::uintptr_t> toPaint;
    {
      std::lock_guard lock(tableLock());
      for (auto& [id, w] : state().windows) {
        if (w->thread != thread || !w->hasUpdate || w->foreign || w->destroying) continue;
        bool parentPending = false;
        for (Window* p = w.get(); p->child;) {
          auto it = state().windows.find(p->parent);
          if (it == state().windows.end()) break;
          p = it->second.get();
          // One waiting ancestor, at whatever height, puts the window off to a later round.
          if (p->hasUpdate && !p->foreign) parentPending = true;
        }
        if (!parentPending) toPaint.push_back(id);
      }
    }
    if (toPaint.empty()) break;
    for (std::uintptr_t id : toPaint) {
      const HWND h = reinterpret_cast<HWND>(id);
      if (!IsWindowVisible(h)) {
        // A hidden window drops its update, or the rounds would find it again and again.
        // showLocked marks it in full when it is shown.
        ValidateRect(h, nullptr);
        continue;
      }
      paintFrame(h);
      callProc(h, WM_PAINT, 0, 0);
      // The procedure may have destroyed the window, so it is looked up again.
      std::lock_guard lock(tableLock());
      if (Window* w = findWindow(h)) w->hasUpdate = false;  // a procedure that never calls BeginPaint
    }
  }
  std::lock_guard lock(tableLock());
  auto& s = state();
  if (!s.backend) return;
  for (auto& [id, w] : s.windows) {
    if (!w->pixels || !w->hasDirty || w->thread != thread) continue;
    RECT area;
    const RECT all{0, 0, w->pixels->width, w->pixels->height};
    // The dirty area may date from before the window shrank, so it is cut to the present buffer.
    if (IntersectRect(&area, &w->dirty, &all))
      s.backend->present(w->surface, w->pixels->data.data(), w->pixels->width, w->pixels->height, area);
    w->hasDirty = false;
  }
}

}  // namespace winui
