// The X11 backend: its own display connection, surfaces as X windows (children of the host's window or of
// the root), pixels put with XPutImage. Every X call runs inside an error trap that puts the host's own
// error handler back, so that a bad or vanished window makes a call fail instead of ending the host.

// Our header first: Xlib's macros (Expose, KeyPress, None ...) must not reach the layer's own names.
#include "platform/winui/backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <chrono>
#include <map>
#include <string>

namespace winui {
namespace {

// Xlib hands an error handler no pointer of the caller's own, so the count has to live at file
// scope where countError and every ErrorTrap can reach it. It only grows; a trap compares it with
// an earlier reading and never resets it.
int trappedErrors = 0;

// Returning is the point: Xlib's default handler ends the process on a protocol error, while this
// one counts it and lets the program go on.
int countError(Display*, XErrorEvent*) {
  ++trappedErrors;
  return 0;
}

// X requests are queued and their errors come back later, so a trap has to sync at its edges to
// know whose errors it sees. Traps nest: an inner one puts back countError, not the host's
// handler, and the outer one's failed() also sees errors counted during the inner one. Because the
// destructor syncs, requests made under a trap have reached the server by the time the scope ends.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* d) : display_(d) {
    // Brings in errors of requests sent earlier on this connection while the previous handler is
    // still installed, so that they are not counted here.
    XSync(display_, False);
    before_ = trappedErrors;
    previous_ = XSetErrorHandler(countError);
  }
  ~ErrorTrap() {
    // Must come before the old handler returns, or a late error from the trapped requests would
    // reach it.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  // Costs a round trip to the server, since only a sync proves that no error is still on its way.
  bool failed() {
    XSync(display_, False);
    return trappedErrors != before_;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
  int before_;
};

// Maps a keysym to a Windows virtual key code. The codes for letters and digits equal their
// upper-case ASCII characters, so both cases share a code: XK_c and XK_C each lie 2 past their
// range's start and give 'A' + 2, which is 'C'.
UINT virtualKeyOf(KeySym k) {
  switch (k) {
    case XK_Return:
    case XK_KP_Enter:
      return VK_RETURN;
    case XK_Escape:
      return VK_ESCAPE;
    case XK_BackSpace:
      return VK_BACK;
    case XK_Tab:
      return VK_TAB;
    case XK_Left:
      return VK_LEFT;
    case XK_Right:
      return VK_RIGHT;
    case XK_Up:
      return VK_UP;
    case XK_Down:
      return VK_DOWN;
    case XK_Home:
      return VK_HOME;
    case XK_End:
      return VK_END;
    case XK_Delete:
      return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R:
      return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
      return VK_CONTROL;
    case XK_space:
      return VK_SPACE;
    default:
      break;
  }
  if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return static_cast<UINT>('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
  // Zero means no mapping; poll still delivers such a key, with whatever text it produced.
  return 0;
}

// A SurfaceId is the X window id itself, which is why ids go straight into Xlib calls. surfaces_
// adds what X does not keep for us: the GC to draw with and whether the window belongs to someone
// else. Clipboard traffic runs through a separate window, clipWindow_, so its events can be told
// apart from those of the surfaces.
class X11Backend : public Backend {
 public:
  explicit X11Backend(Display* d) : display_(d), root_(DefaultRootWindow(d)) {}
  ~X11Backend() override {
    {
      // Destroying a parent also destroys its children, so a child reached later in the map is
      // already gone and its XDestroyWindow fails; the trap absorbs that. The inner scope ends the
      // trap before XCloseDisplay, because its destructor still needs the connection.
      ErrorTrap trap(display_);
      for (auto& [id, s] : surfaces_) {
        if (s.gc) XFreeGC(display_, s.gc);
        if (!s.foreign) XDestroyWindow(display_, id);
      }
      if (blank_) XFreeCursor(display_, blank_);
      if (clipWindow_) XDestroyWindow(display_, clipWindow_);
    }
    XCloseDisplay(display_);
  }

  SurfaceId attachForeign(std::uintptr_t nativeWindow) override {
    ErrorTrap trap(display_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, nativeWindow, &a) || trap.failed()) return 0;
    // No GC is made for a foreign window, so present() skips it, and the destructor leaves the
    // window itself alone.
    surfaces_[nativeWindow] = Surface{nullptr, true};
    return nativeWindow;
  }

  // Only forgets the entry; the window stays as it is.
  void detachForeign(SurfaceId id) override { surfaces_.erase(id); }

  SurfaceId createSurface(SurfaceId parent, const RECT& r, bool popup) override {
    ErrorTrap trap(display_);
    XSetWindowAttributes a{};
    // Only a popup without a parent bypasses the window manager, which would otherwise place and
    // decorate it.
    a.override_redirect = popup && !parent ? True : False;
    // Without a background the server does not clear newly exposed areas before we paint them,
    // which avoids a flash.
    a.background_pixmap = None;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | StructureNotifyMask;
    // X rejects a zero width or height, so an empty rectangle becomes one pixel: left 10 and right
    // 10 give a width of 1. moveSurface applies the same minimum.
    const unsigned w = static_cast<unsigned>(std::max<LONG>(r.right - r.left, 1));
    const unsigned h = static_cast<unsigned>(std::max<LONG>(r.bottom - r.top, 1));
    const Window win =
        XCreateWindow(display_, parent ? parent : root_, r.left, r.top, w, h, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask, &a);
    // XCreateWindow picks the id on the client side and returns it even when the server refuses
    // the window, so the trap has to be asked as well.
    if (trap.failed() || !win) return 0;
    Surface s;
    s.gc = XCreateGC(display_, win, 0, nullptr);
    if (trap.failed()) return 0;
    surfaces_[win] = s;
    return win;
  }

  void destroySurface(SurfaceId id) override {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    ErrorTrap trap(display_);
    if (it->second.gc) XFreeGC(display_, it->second.gc);
    XDestroyWindow(display_, id);
    surfaces_.erase(it);
  }

  void moveSurface(SurfaceId id, const RECT& r) override {
    ErrorTrap trap(display_);
    XMoveResizeWindow(display_, id, r.left, r.top, static_cast<unsigned>(std::max<LONG>(r.right - r.left, 1)),
                      static_cast<unsigned>(std::max<LONG>(r.bottom - r.top, 1)));
  }

  void showSurface(SurfaceId id, bool show) override {
    ErrorTrap trap(display_);
    if (show) {
      XMapRaised(display_, id);
    } else {
      XUnmapWindow(display_, id);
    }
  }

  void setTitle(SurfaceId id, const std::string& title) override {
    ErrorTrap trap(display_);
    XStoreName(display_, id, title.c_str());  // Latin-1 readers; the UTF-8 name below for the others
    XChangeProperty(display_, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  }

  void setIcon(SurfaceId id, int width, int height, const std::vector<std::uint32_t>& argb) override {
    // The pixel count must match exactly: a 16 by 16 icon needs 256 values and sends 258 with the
    // two size entries in front.
    if (width <= 0 || height <= 0 || argb.size() != static_cast<std::size_t>(width) * height) return;
    // Format 32 properties travel as longs: width, height, then the pixels.
    std::vector<unsigned long> data;
    data.reserve(argb.size() + 2);
    data.push_back(static_cast<unsigned long>(width));
    data.push_back(static_cast<unsigned long>(height));
    data.insert(data.end(), argb.begin(), argb.end());
    ErrorTrap trap(display_);
    XChangeProperty(display_, id, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  }

  // The state as a property (what a window manager reads when it maps the window) and as the request a
  // running window manager takes for a mapped one.
  void setAbove(SurfaceId id, bool above) override {
    ErrorTrap trap(display_);
    const Atom state = atom("_NET_WM_STATE"), aboveAtom = atom("_NET_WM_STATE_ABOVE");
    if (above)
      XChangeProperty(display_, id, state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&aboveAtom), 1);
    else
      XDeleteProperty(display_, id, state);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    // 1 asks the window manager to add the state, 0 to take it away.
    e.xclient.data.l[0] = above ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(aboveAtom);
    e.xclient.data.l[3] = 1;
    // Sent to the root window with these masks, because that is where a window manager listens for
    // such requests.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display_);
  }

  // Copies area from the pixel buffer to the same place in the window. The buffer covers the full
  // width by height with no padding between rows, so a width of 100 means 400 bytes per row.
  // Surfaces without a GC are skipped.
  void present(SurfaceId id, const std::uint32_t* pixels, int width, int height, const RECT& area) override {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end() || !it->second.gc) return;
    ErrorTrap trap(display_);
    Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    XImage* image =
        XCreateImage(display_, visual, static_cast<unsigned>(DefaultDepth(display_, DefaultScreen(display_))),
                     ZPixmap, 0, reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels)),
                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) return;
    XPutImage(display_, id, it->second.gc, image, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.right - area.left), static_cast<unsigned>(area.bottom - area.top));
    // XDestroyImage frees the data pointer along with the image, so it must be cleared first.
    image->data = nullptr;  // the pixels stay ours
    XDestroyImage(image);
  }

  // Appends to events without clearing it and returns once the queue is empty, never waiting for
  // input. Events for the clipboard window are handled here and not passed on.
  void poll(std::vector<NativeEvent>& events) override {
    answerSelections();
    while (XPending(display_)) {
      XEvent x;
      XNextEvent(display_, &x);
      // Anything but a request or a loss of ownership is dropped by handleSelection, including a
      // SelectionNotify that arrives after fetchClipboard gave up waiting.
      if (x.xany.window == clipWindow_ && clipWindow_) {
        handleSelection(x);
        continue;
      }
      NativeEvent e;
      e.surface = x.xany.window;
      switch (x.type) {
        case MotionNotify:
          e.kind = NativeEvent::Motion;
          e.x = x.xmotion.x;
          e.y = x.xmotion.y;
          // X reports the modifiers as they were just before the event, so pressing Shift itself
          // arrives with shift false.
          e.shift = x.xmotion.state & ShiftMask;
          e.control = x.xmotion.state & ControlMask;
          e.alt = x.xmotion.state & Mod1Mask;
          // Only a motion directly before this one on the same surface is replaced. A button or
          // key event in between ends the run, so a click keeps the position that led up to it.
          if (!events.empty() && events.back().kind == NativeEvent::Motion &&
              events.back().surface == e.surface)
            events.pop_back();  // only the latest position of a run of motions matters
          break;
        case ButtonPress:
        case ButtonRelease:
          e.kind = x.type == ButtonPress ? NativeEvent::ButtonDown : NativeEvent::ButtonUp;
          e.x = x.xbutton.x;
          e.y = x.xbutton.y;
          e.button = static_cast<int>(x.xbutton.button);
          e.shift = x.xbutton.state & ShiftMask;
          e.control = x.xbutton.state & ControlMask;
          e.alt = x.xbutton.state & Mod1Mask;
          break;
        case KeyPress:
        case KeyRelease: {
          e.kind = x.type == KeyPress ? NativeEvent::KeyDown : NativeEvent::KeyUp;
          char text[16] = {};
          KeySym sym = 0;
          const int n = XLookupString(&x.xkey, text, sizeof text - 1, &sym, nullptr);
          e.virtualKey = virtualKeyOf(sym);
          if (x.type == KeyPress && n > 0) e.text.assign(text, static_cast<std::size_t>(n));
          e.shift = x.xkey.state & ShiftMask;
          e.control = x.xkey.state & ControlMask;
          e.alt = x.xkey.state & Mod1Mask;
          break;
        }
        case Expose:
          e.kind = NativeEvent::Exposed;
          // X gives a position and a size, RECT wants edges: x 10 with width 20 becomes left 10,
          // right 30.
          e.area =
              RECT{x.xexpose.x, x.xexpose.y, x.xexpose.x + x.xexpose.width, x.xexpose.y + x.xexpose.height};
          break;
        case DestroyNotify:
          e.kind = NativeEvent::Gone;
          // The event names both the window it was reported to and the one destroyed; the latter
          // is what has gone.
          e.surface = x.xdestroywindow.window;
          break;
        default:
          continue;
      }
      events.push_back(e);
    }
  }

  bool grabPointer(SurfaceId id) override {
    ErrorTrap trap(display_);
    // With owner_events False, pointer events are reported to this window even when the pointer is
    // over another of ours, with coordinates relative to it.
    const int r = XGrabPointer(display_, id, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // The grab can be refused by status, for instance when another client holds the pointer, or
    // fail with an X error for a bad window.
    return r == GrabSuccess && !trap.failed();
  }

  void ungrabPointer() override {
    ErrorTrap trap(display_);
    XUngrabPointer(display_, CurrentTime);
  }

  void setCursorHidden(SurfaceId id, bool hidden) override {
    ErrorTrap trap(display_);
    // X has no call to hide the pointer for one window, so a cursor that draws nothing stands in.
    // The 1 by 1 bitmap of zeros serves as both shape and mask, and a zero mask bit paints no
    // pixel. It is made once and kept until the destructor.
    if (hidden && !blank_) {
      static char empty[1] = {0};
      const Pixmap p = XCreateBitmapFromData(display_, root_, empty, 1, 1);
      XColor black{};
      blank_ = XCreatePixmapCursor(display_, p, p, &black, &black, 0, 0);
      // The cursor does not depend on the pixmap after it is created, so this can go at once.
      XFreePixmap(display_, p);
    }
    if (hidden)
      XDefineCursor(display_, id, blank_);
    else
      XUndefineCursor(display_, id);
  }

  POINT cursorPosition() override {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(display_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return POINT{rx, ry};
  }

  void warpPointer(POINT p) override {
    // With None as the source window the move is unconditional, and p is taken in root
    // coordinates.
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, p.x, p.y);
    XFlush(display_);
  }

  POINT surfaceOrigin(SurfaceId id) override {
    ErrorTrap trap(display_);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_, id, root_, 0, 0, &x, &y, &child);
    // A window that no longer exists yields 0, 0, which a caller cannot tell from a surface really
    // at the corner of the root.
    return trap.failed() ? POINT{0, 0} : POINT{x, y};
  }

  void setFocus(SurfaceId id) override {
    ErrorTrap trap(display_);
    // X raises an error if the window is not viewable yet; the trap turns that into a focus change
    // that does not happen.
    XSetInputFocus(display_, id, RevertToParent, CurrentTime);
  }

  // Milliseconds from a clock that never runs backwards, cut to 32 bits. The value wraps after
  // about 49.7 days, so compare times by unsigned subtraction.
  DWORD now() override {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
  }

  std::uintptr_t nativeId(SurfaceId id) override { return id; }
  bool offerClipboard(const std::map<UINT, std::vector<std::uint8_t>>& formats) override {
    ErrorTrap trap(display_);
    // A selection needs a window as its owner. This one is made on first use, is never mapped and
    // serves for both offering and fetching.
    if (!clipWindow_) clipWindow_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
    // The data must be kept, since X stores none of it: other programs ask for it later and
    // handleSelection answers from this copy.
    offered_ = formats;
    XSetSelectionOwner(display_, atom("CLIPBOARD"), clipWindow_, CurrentTime);
    // XSetSelectionOwner reports no refusal, so ownership is confirmed by asking the server who
    // owns the selection now.
    owning_ = XGetSelectionOwner(display_, atom("CLIPBOARD")) == clipWindow_;
    XFlush(display_);
    return owning_ && !trap.failed();
  }

  bool ownsClipboard() override {
    // Takes in a queued SelectionClear first; otherwise owning_ could still be true after another
    // program took over.
    answerSelections();
    return owning_;
  }

  // Asks the clipboard's owner to convert its data to one format and waits for the result. Returns
  // false when we are the owner, when the owner refuses, or when no answer comes in time.
  bool fetchClipboard(UINT format, std::vector<std::uint8_t>& out) override {
    answerSelections();
    if (owning_) return false;
    ErrorTrap trap(display_);
    if (!clipWindow_) clipWindow_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
    const Atom property = atom("WINUI_CLIPBOARD_DATA");
    // Removes data left from an earlier fetch, so that what is read below belongs to this request.
    XDeleteProperty(display_, clipWindow_, property);
    XConvertSelection(display_, atom("CLIPBOARD"), formatAtom(format), property, clipWindow_, CurrentTime);
    XFlush(display_);
    // The owner answers through the server; wait a little for it, answering requests meanwhile.
    for (int i = 0; i < 100; ++i) {
      XEvent e;
      if (XCheckTypedWindowEvent(display_, clipWindow_, SelectionNotify, &e)) {
        // The owner answers with no property when it cannot supply this format.
        if (e.xselection.property == None) return false;
        Atom type = None;
        int bits = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, clipWindow_, property, 0, 1 << 24, True, AnyPropertyType, &type, &bits,
                               &count, &after, &data) != Success || !data)
          return false;
        // Xlib returns 32-bit items as longs whatever the size of long. Five items of format 8 are
        // 5 bytes, but two of format 32 are 16 bytes where long has 8.
        const std::size_t unit = bits == 32 ? sizeof(long) : static_cast<std::size_t>(bits) / 8;
        out.assign(data, data + count * unit);
        XFree(data);
        return !trap.failed();
      }
      answerSelections();
      usleep(5000);
    }
    return false;
  }

  void shapeSurface(SurfaceId id, const std::vector<RECT>& pieces) override {
    ErrorTrap trap(display_);
    // No pieces means no shape: a mask of None gives the window back its full rectangle.
    if (pieces.empty()) {
      XShapeCombineMask(display_, id, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
      std::vector<XRectangle> rects;
      for (const RECT& r : pieces)
        rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                   static_cast<unsigned short>(r.right - r.left),
                                   static_cast<unsigned short>(r.bottom - r.top)});
      // Unsorted makes no promise about the order of the pieces, so callers may pass them in any
      // order.
      XShapeCombineRectangles(display_, id, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                              ShapeSet, Unsorted);
    }
    XFlush(display_);
  }

  SIZE screenSize() override {
    const int screen = DefaultScreen(display_);
    return SIZE{DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  }

 private:
  // False makes the server create the atom if it does not exist yet, so the name need not be known
  // beforehand.
  Atom atom(const char* name) { return XInternAtom(display_, name, False); }
  // Format 13 becomes WINUI_CLIPBOARD_FORMAT_13. Offering and fetching both build names here,
  // which is what lets two programs using this backend find each other's formats.
  Atom formatAtom(UINT format) { return atom(("WINUI_CLIPBOARD_FORMAT_" + std::to_string(format)).c_str()); }

  // Requests for what we offer, and the news that another program took the clipboard.
  void answerSelections() {
    if (!clipWindow_) return;
    XEvent x;
    // A SelectionClear is taken only when no request is queued, because it empties offered_ and
    // the waiting requests would then be refused.
    while (XCheckTypedWindowEvent(display_, clipWindow_, SelectionRequest, &x) ||
           XCheckTypedWindowEvent(display_, clipWindow_, SelectionClear, &x))
      handleSelection(x);
  }

  void handleSelection(const XEvent& x) {
    if (x.type == SelectionClear) {
      owning_ = false;
      offered_.clear();
      return;
    }
    if (x.type != SelectionRequest) return;
    const XSelectionRequestEvent& r = x.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    // None in the reply means refusal, and it stays so unless a branch below stores data.
    reply.property = None;
    // Older clients may leave the property out; the target's name is then used as the property.
    const Atom property = r.property == None ? r.target : r.property;
    ErrorTrap trap(display_);
    // TARGETS asks which formats are on offer. The list holds TARGETS itself and one atom per
    // offered format.
    if (r.target == atom("TARGETS")) {
      std::vector<Atom> targets{atom("TARGETS")};
      for (const auto& [format, bytes] : offered_) targets.push_back(formatAtom(format));
      XChangeProperty(display_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
      reply.property = property;
    } else {
      for (const auto& [format, bytes] : offered_)
        if (formatAtom(format) == r.target) {
          XChangeProperty(display_, r.requestor, property, r.target, 8, PropModeReplace, bytes.data(),
                          static_cast<int>(bytes.size()));
          reply.property = property;
        }
    }
    // Sent even on refusal, so that the requestor does not wait in vain. The requestor may have
    // vanished meanwhile; the trap catches that.
    XSendEvent(display_, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  struct Surface {
    GC gc = nullptr;
    bool foreign = false;
  };
  // Zero until the clipboard is first used; the destructor destroys it.
  Window clipWindow_ = 0;
  bool owning_ = false;
  std::map<UINT, std::vector<std::uint8_t>> offered_;
  // Owned by this object, which closes it last in its destructor.
  Display* display_;
  Window root_;
  Cursor blank_ = 0;
  std::map<SurfaceId, Surface> surfaces_;
};

}  // namespace

// A null name makes Xlib use the DISPLAY environment variable. The result is null when the
// connection cannot be opened; otherwise the backend takes over the connection.
std::unique_ptr<Backend> OpenX11Backend(const char* display) {
  Display* d = XOpenDisplay(display);
  if (!d) return nullptr;
  return std::make_unique<X11Backend>(d);
}

}  // namespace winui
