// What a display backend gives the window layer: native surfaces, their input and a clock. The layer keeps
// every window's pixels itself and hands finished areas to present.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/winui/winui.h"

namespace winui {

using SurfaceId = std::uintptr_t;  // 0: none

struct NativeEvent {
  enum Kind { Motion, ButtonDown, ButtonUp, KeyDown, KeyUp, Exposed, Gone } kind = Motion;
  SurfaceId surface = 0;
  int x = 0, y = 0;  // relative to the surface
  int button = 0;    // 1 left, 2 middle, 3 right, 4 and 5 wheel
  bool shift = false, control = false, alt = false;
  UINT virtualKey = 0;
  std::string text;  // characters a key typed (UTF-8)
  RECT area{};       // Expose
};

class Backend {
 public:
  virtual ~Backend() = default;
  // A host's window: 0 when it does not exist.
  virtual SurfaceId attachForeign(std::uintptr_t nativeWindow) = 0;
  virtual void detachForeign(SurfaceId id) = 0;
  // parent 0: a top-level surface at screen coordinates; popup: no window manager decoration.
  virtual SurfaceId createSurface(SurfaceId parent, const RECT& rect, bool popup) = 0;
  virtual void destroySurface(SurfaceId id) = 0;
  virtual void moveSurface(SurfaceId id, const RECT& rect) = 0;
  virtual void showSurface(SurfaceId id, bool show) = 0;
  virtual void present(SurfaceId id, const std::uint32_t* pixels, int width, int height,
                       const RECT& area) = 0;
  virtual void poll(std::vector<NativeEvent>& events) = 0;
  virtual bool grabPointer(SurfaceId id) = 0;
  virtual void ungrabPointer() = 0;
  virtual void setCursorHidden(SurfaceId id, bool hidden) = 0;
  virtual POINT cursorPosition() = 0;
  virtual void warpPointer(POINT screen) = 0;
  virtual POINT surfaceOrigin(SurfaceId id) = 0;  // screen position
  virtual void setFocus(SurfaceId id) = 0;
  virtual DWORD now() = 0;  // milliseconds
  virtual std::uintptr_t nativeId(SurfaceId id) = 0;
  // The system clipboard by format number; a backend without one keeps nothing (winui then keeps the
  // clipboard in this process). offerClipboard makes these formats the clipboard's whole content.
  virtual bool offerClipboard(const std::map<UINT, std::vector<std::uint8_t>>&) { return false; }
  // The content of a format another program offers; false when none does (or we own the clipboard).
  virtual bool fetchClipboard(UINT, std::vector<std::uint8_t>&) { return false; }
  // True while the clipboard holds what this process offered last.
  virtual bool ownsClipboard() { return false; }
  // Shapes a top-level surface to the union of the rectangles (surface coordinates); empty: no shape.
  virtual void shapeSurface(SurfaceId, const std::vector<RECT>&) {}
  // The screen's size in pixels; without a screen, a common monitor's.
  virtual SIZE screenSize() { return SIZE{1920, 1080}; }
  // Keeps a top-level surface above the others (the window manager's "above" state), or not.
  virtual void setAbove(SurfaceId, bool) {}
  // A top-level surface's title and icon (pixels 0xAARRGGBB, rows top-down) for the window manager.
  virtual void setTitle(SurfaceId, const std::string&) {}
  virtual void setIcon(SurfaceId, int, int, const std::vector<std::uint32_t>&) {}
};

// The backend windows are made on. Without one set, the X11 backend is opened on $DISPLAY at the first need.
Backend* CurrentBackend();
void SetBackend(std::unique_ptr<Backend> backend);
// Opens the X11 backend on the display (null: $DISPLAY); null when no display can be opened.
std::unique_ptr<Backend> OpenX11Backend(const char* display = nullptr);

}  // namespace winui
