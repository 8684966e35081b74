// The in-memory backend: surfaces, pointer, keyboard and clock live in this object, so that tests inject
// input and read back the presented pixels without a display.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/winui/backend.h"

namespace winui {

class HeadlessBackend : public Backend {
 public:
  // A host window that surfaces may be children of; its native id for AttachNativeParent.
  std::uintptr_t addHostWindow(int x, int y, int width, int height);
  void removeHostWindow(std::uintptr_t nativeId);

  // Input at screen coordinates; it goes to the topmost visible surface there (the grabbing one while the
  // pointer is grabbed).
  void movePointer(int x, int y);
  void press(int button, bool shift = false, bool control = false, bool alt = false);
  void release(int button);
  void click(int x, int y, int button = 1);
  void key(UINT virtualKey, const std::string& text = {}, bool shift = false, bool control = false);
  void type(const std::string& text);
  void advance(DWORD milliseconds) { clock_ += milliseconds; }

  // What was last presented for the surface of a top-level window, rows top-down; empty when none.
  std::vector<std::uint32_t> presented(HWND hwnd, int* width = nullptr, int* height = nullptr) const;
  bool grabbed() const { return grab_ != 0; }
  bool cursorHidden(HWND hwnd) const;
  // Whether the top-level window is kept above the others.
  bool above(HWND hwnd) const;
  void setAbove(SurfaceId id, bool above) override { above_[id] = above; }
  // The title and icon a top-level window gave its surface (empty when none).
  std::string title(HWND hwnd) const;
  std::vector<std::uint32_t> icon(HWND hwnd, int* width = nullptr, int* height = nullptr) const;
  void setTitle(SurfaceId id, const std::string& title) override { titles_[id] = title; }
  void setIcon(SurfaceId id, int width, int height, const std::vector<std::uint32_t>& argb) override {
    icons_[id] = Icon{width, height, argb};
  }
  std::size_t surfaceCount() const;

  SurfaceId attachForeign(std::uintptr_t nativeWindow) override;
  void detachForeign(SurfaceId id) override;
  SurfaceId createSurface(SurfaceId parent, const RECT& rect, bool popup) override;
  void destroySurface(SurfaceId id) override;
  void moveSurface(SurfaceId id, const RECT& rect) override;
  void showSurface(SurfaceId id, bool show) override;
  void present(SurfaceId id, const std::uint32_t* pixels, int width, int height, const RECT& area) override;
  void poll(std::vector<NativeEvent>& events) override;
  bool grabPointer(SurfaceId id) override;
  void ungrabPointer() override { grab_ = 0; }
  void setCursorHidden(SurfaceId id, bool hidden) override;
  POINT cursorPosition() override { return pointer_; }
  void warpPointer(POINT screen) override { pointer_ = screen; }
  POINT surfaceOrigin(SurfaceId id) override;
  void setFocus(SurfaceId id) override { focus_ = id; }
  DWORD now() override { return clock_; }
  std::uintptr_t nativeId(SurfaceId id) override { return id; }

 private:
  struct Surface {
    SurfaceId parent = 0;
    RECT rect{};
    bool visible = false;
    bool host = false;
    bool cursorHidden = false;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
  };
  SurfaceId surfaceAt(POINT p) const;
  NativeEvent eventFor(NativeEvent::Kind kind, SurfaceId s) const;

  std::map<SurfaceId, bool> above_;
  std::map<SurfaceId, std::string> titles_;
  struct Icon {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
  };
  std::map<SurfaceId, Icon> icons_;
  std::map<SurfaceId, Surface> surfaces_;  // ids grow, so later surfaces are on top
  SurfaceId next_ = 1;
  std::vector<NativeEvent> pending_;
  POINT pointer_{};
  SurfaceId grab_ = 0, focus_ = 0;
  DWORD clock_ = 1000;
};

// Makes a headless backend the current one and returns it (it lives until the next SetBackend).
HeadlessBackend& UseHeadlessBackend();

}  // namespace winui
