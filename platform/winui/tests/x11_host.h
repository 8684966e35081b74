// A host's side of the X11 tests, on a connection of its own: a top-level window to put editors into and
// the pixels the server shows. Kept apart because Xlib's macros clash with the test framework's names.
#pragma once

#include <cstdint>
#include <vector>

namespace winui_test {

class X11Host {
 public:
  explicit X11Host(const char* display);
  ~X11Host();
  bool ok() const { return display_ != nullptr; }
  std::uintptr_t createWindow(int x, int y, int width, int height);
  void destroyWindow(std::uintptr_t window);
  // 0x00RRGGBB pixels of the window as the server shows them; empty when it cannot be read.
  std::vector<std::uint32_t> pixels(std::uintptr_t window, int width, int height);
  // Ids of every window below the root, for leak checks.
  std::vector<std::uintptr_t> allWindows();
  void sync();
  // An error handler of the host's own, as a real host would set one; errors() counts what reached it.
  void installErrorHandler();
  bool errorHandlerIsOurs();
  int errors() const;

  X11Host(const X11Host&) = delete;
  X11Host& operator=(const X11Host&) = delete;

 private:
  void* display_;
};

}  // namespace winui_test
