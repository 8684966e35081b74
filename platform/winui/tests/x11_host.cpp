/*
 * Acts as a second X11 client for tests: it creates windows on its own connection, walks the
 * server's window tree and reads pixels back. Creating and destroying end with XSync, so the
 * server has handled the request before a test goes on. The error count is shared by the whole
 * process, because Xlib keeps one handler per process. A failed open leaves a null display, so
 * ok() has to be asked first.
 */
#include "platform/winui/tests/x11_host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace winui_test {
namespace {
Display* d(void* p) {
  return static_cast<Display*>(p);
}
// Depth first: a window's id is followed by its whole subtree. A window that cannot be queried
// ends that branch and keeps the ids already gathered.
void collect(Display* dpy, ::Window w, std::vector<std::uintptr_t>& out) {
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(children[i]);
    collect(dpy, children[i], out);
  }
  if (children) XFree(children);
}
int hostErrors = 0;
int countHostError(Display*, XErrorEvent*) {
  ++hostErrors;
  return 0;
}
}  // namespace

void X11Host::installErrorHandler() {
  hostErrors = 0;
  XSetErrorHandler(countHostError);
}

// Xlib has no getter for the handler, so this sets ours and looks at what it replaced. Ours is
// therefore installed afterwards, whatever the answer.
bool X11Host::errorHandlerIsOurs() {
  XErrorHandler current = XSetErrorHandler(countHostError);
  return current == countHostError;
}

int X11Host::errors() const {
  return hostErrors;
}

X11Host::X11Host(const char* display) : display_(XOpenDisplay(display)) {}

X11Host::~X11Host() {
  if (display_) XCloseDisplay(d(display_));
}

std::uintptr_t X11Host::createWindow(int x, int y, int width, int height) {
  const ::Window w =
      XCreateSimpleWindow(d(display_), DefaultRootWindow(d(display_)), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0);
  XMapRaised(d(display_), w);
  XSync(d(display_), False);
  return w;
}

void X11Host::destroyWindow(std::uintptr_t window) {
  XDestroyWindow(d(display_), window);
  XSync(d(display_), False);
}

std::vector<std::uint32_t> X11Host::pixels(std::uintptr_t window, int width, int height) {
  std::vector<std::uint32_t> px;
  XSync(d(display_), False);
  XImage* image = XGetImage(d(display_), window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return px;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      px.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return px;
}

std::vector<std::uintptr_t> X11Host::allWindows() {
  std::vector<std::uintptr_t> out;
  collect(d(display_), DefaultRootWindow(d(display_)), out);
  return out;
}

void X11Host::sync() {
  XSync(d(display_), False);
}

}  // namespace winui_test
