/*
 * Separates what an editor window needs of any platform from its winui form. A client sets the two
 * trees and calls open; the base class then routes redraws, captures, timers and finished text,
 * while the derived classes make the system calls. The window owns its renderer, line editor and
 * menu, but trees, capture targets and timer targets are plain pointers that must outlive their
 * use here.
 */
#pragma once
// The editor window: owns the size, points to the background and control trees, and turns the up-going
// messages into platform calls. WindowWin32 is its form on platform/winui: a child of the host's window
// painting in tiles through an off-screen bitmap section, with capture, timers, the line editor and menus.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/winui/winui.h"
#include "plugins/toolkit/layout.h"
#include "plugins/toolkit/menu.h"
#include "plugins/toolkit/messages.h"

namespace pengui {

class WindowInterface;

// A one-line text entry with the platform part left open. open_request starts it and
// close_and_report ends it and informs the target through the window.
class TextLineEditorInterface {
 public:
  virtual ~TextLineEditorInterface() = default;
  virtual std::int32_t platform_open(TextInputRequest* request) = 0;
  virtual std::int32_t platform_close() = 0;
  std::int32_t open_request(TextInputRequest* request) {
    // Text and target are stored first, because the platform part reads the text while it creates
    // the field.
    text = request->text;
    target = request->target;
    return platform_open(request);
  }
  std::int32_t close_and_report();
  bool is_open() const { return open; }
  bool is_accepted() const { return accepted; }
  void set_accepted(bool a) { accepted = a; }
  void set_open(bool o) { open = o; }

  // Not owned; while it is null, closing reports to nobody.
  WindowInterface* window = nullptr;
  MessageHandlerInterface* target = nullptr;
  // The initial text while opening, and the entered text once the field is destroyed.
  std::string text;
  bool accepted = false;
  bool open = false;
};

class WindowInterface : public MessageHandlerInterface {
 public:
  explicit WindowInterface(Point s) : size(s), window_size(s) {}
  ~WindowInterface() override = default;
  // The platform's part of opening; clients call open.
  virtual std::int32_t platform_open(winui::HWND parent) = 0;
  virtual std::int32_t close() = 0;
  virtual void platform_resize() = 0;

  void set_resizable(bool r) { resizable = r; }
  bool is_resizable() const { return resizable; }
  // Changes the outer size without touching the system window; resize changes the content size and
  // does.
  void set_size(Point s) { window_size = s; }
  void resize(Point s) {
    size = s;
    platform_resize();
  }
  void set_background(BackgroundNodeInterface* node);
  void set_controls(CtrlGroupNodeInterface* node);
  // Opens the platform window and shows both trees.
  std::int32_t open(winui::HWND parent);
  // Hides both trees, then closes the platform window.
  std::int32_t hide_and_close();

  void set_capture(MessageHandlerInterface* target, std::int32_t mode, Point point);
  void end_capture();
  // An identifier already in use gets the new target in place of the old one.
  void add_timer(std::int32_t id, MessageHandlerInterface* target) { timers[id] = target; }
  std::int32_t remove_timer(std::int32_t id) { return timers.erase(id) ? 0 : -1; }
  MessageHandlerInterface* find_timer(std::int32_t id) const {
    auto it = timers.find(id);
    return it == timers.end() ? nullptr : it->second;
  }
  void redraw(Rect rect);
  void text_finished();

  bool resizable = false;
  // The content area, to which painting and invalidation are clipped.
  Point size;
  // The outer size; where it exceeds the content, the rest is filled with the system's button
  // colour.
  Point window_size;
  std::unique_ptr<RenderingBufferInterface> renderer;
  BackgroundNodeInterface* background = nullptr;
  CtrlGroupNodeInterface* controls = nullptr;
  std::map<std::int32_t, MessageHandlerInterface*> timers;
  MessageHandlerInterface* capture_target = nullptr;
  std::int32_t capture_mode = 0;
  // Where the cursor returns to during a mode 2 capture; 0, 0 in other modes.
  Point capture_point{0, 0};
  std::unique_ptr<TextLineEditorInterface> text_editor;
  std::unique_ptr<Menu> menu;
};

// Owns the bitmap section and its pixels; the window and the device context are borrowed.
class RenderingBufferWin32 : public RenderingBufferInterface {
 public:
  ~RenderingBufferWin32() override;
  std::uint32_t* pixels() override { return bits; }
  std::int32_t copy_to_window(Point position, Point size) override;
  void attach(winui::HWND window);
  void set_dc(winui::HDC d) { dc = d; }

  std::uint32_t* bits = nullptr;
  winui::HWND hwnd = nullptr;
  winui::HBITMAP bitmap = nullptr;
  // Set only during a paint, so copying at other times fails.
  winui::HDC dc = nullptr;
};

class TextLineEditorWin32 : public TextLineEditorInterface {
 public:
  ~TextLineEditorWin32() override;
  std::int32_t platform_open(TextInputRequest* request) override;
  std::int32_t platform_close() override;

  winui::HWND edit = nullptr;
  winui::HWND parent = nullptr;
  // The system's edit procedure, called for messages not handled here.
  winui::WNDPROC old_procedure = nullptr;
  winui::HFONT font = nullptr;
  // True from the start of a closing until WM_DESTROY, so that one entry is reported once.
  bool closing = false;

 private:
  static winui::LRESULT procedure(winui::HWND, winui::UINT, winui::WPARAM, winui::LPARAM);
};

class MenuWin32 : public Menu {
 public:
  // Named with its class because virtual calls do not reach further down during destruction.
  ~MenuWin32() override { MenuWin32::close(); }
  std::int32_t pop_up(MenuRequest* request) override;
  std::int32_t close() override;
  // The native menu for a list, or null.
  static winui::HMENU build(const MenuList* list);

  winui::HWND menu_window = nullptr;
  winui::HWND parent_window = nullptr;
  winui::HMENU hmenu = nullptr;

 private:
  static winui::LRESULT procedure(winui::HWND, winui::UINT, winui::WPARAM, winui::LPARAM);
};

class WindowWin32 : public WindowInterface {
 public:
  explicit WindowWin32(Point s);
  ~WindowWin32() override;
  std::int32_t process_message(MessageInterface* message) override;
  std::int32_t platform_open(winui::HWND parent_window) override;
  std::int32_t close() override;
  void platform_resize() override;
  // Milliseconds of the system timer for a period in seconds (halves up).
  static winui::UINT timer_milliseconds(float period);

  winui::HWND hwnd = nullptr;
  winui::HWND parent = nullptr;
  // The last mouse position in window coordinates, from which mode 2 movement is measured.
  Point last_point{0, 0};
  // The starting value matches no thread, so a release without a capture is refused.
  long capture_thread = -1;
  winui::DWORD capture_time = 0;
  // Time of the last return to the anchor, in milliseconds like capture_time.
  winui::DWORD last_warp = 0;
  bool cursor_hidden = false;

 private:
  // Static, since the system passes no object; the window's user data supplies it.
  static winui::LRESULT procedure(winui::HWND, winui::UINT, winui::WPARAM, winui::LPARAM);
  static void timer_routine(winui::HWND, winui::UINT, winui::UINT_PTR, winui::DWORD);
  winui::LRESULT handle(winui::UINT message, winui::WPARAM w, winui::LPARAM l);
  void paint();
  void mouse(MessageDown* message, Point point);
  void show_cursor();
  std::int32_t on_capture(MouseCapture* m);
  std::int32_t on_release(MouseRelease* m);
};

}  // namespace pengui
