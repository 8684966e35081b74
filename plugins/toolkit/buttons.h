#pragma once
// Picture-driven controls: the momentary push button, the multi-state switch, the toggling flip-flop, the
// spin with auto-repeat and a drag handle, and the text box. Editor changes use source 200.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/toolkit/control.h"
#include "plugins/toolkit/font.h"

namespace pengui {

// A fixed array of state pictures; resizing makes new entries, none present.
struct StatePictures {
  std::vector<PictureEntry> entries = std::vector<PictureEntry>(2);
  std::int32_t nbr_states = 2;
  void resize(int n) {
    entries.assign(static_cast<std::size_t>(n < 0 ? 0 : n), PictureEntry{});
    nbr_states = n;
  }
  void set(int index, const Picture& p) {
    if (index >= 0 && static_cast<std::size_t>(index) < entries.size()) entries[static_cast<std::size_t>(index)] = {p, true};
  }
  const PictureEntry* at(long index) const {
    return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? &entries[static_cast<std::size_t>(index)]
                                                                          : nullptr;
  }
};

class PushButton : public ControlInterface {
 public:
  ~PushButton() override { PushButton::on_hide(); }
  void set_picture(int index, const Picture& p) { states.set(index, p); }
  void set_nbr_states(int n) { states.resize(n); }
  void set_time(double seconds) { time = seconds; }
  // Drawn plainly under (bit 0x01) and over (bit 0x02) the state picture.
  void set_background_picture(const Picture& p) {
    background = p;
    mask |= 0x01;
  }
  void set_foreground_picture(const Picture& p) {
    foreground = p;
    mask |= 0x02;
  }

  void on_hide() override;
  void set_edit_state(bool) override { invalidate(); }
  std::int32_t on_redraw(Redraw* m) override;
  std::int32_t on_mouse_click(MouseClick* m) override;
  std::int32_t on_notify(Notify* m) override;

  Picture background, foreground;
  std::uint32_t mask = 0;
  StatePictures states;
  double time = 0.1;
  double press_time = 0;
  double phase = 0;
  std::int32_t timer_id = -1;
};

#if SORV_TOOLKIT_REVISION != 1
class Switch : public ControlInterface {
 public:
  void set_picture(int index, const Picture& p) { states.set(index, p); }
  void set_label_picture(const Picture& p) {
    label_picture = p;
    flags |= 1;
  }
  void set_nbr_states(int n) { states.resize(n); }

  void on_hide() override;
  void set_edit_state(bool) override { invalidate(); }
  std::int32_t on_redraw(Redraw* m) override;
  std::int32_t on_mouse_capture_lost(MouseCaptureLost*) override {
    capturing = false;
    return 0;
  }
  std::int32_t on_mouse_click(MouseClick* m) override;

  Picture label_picture;
  std::uint32_t flags = 0;
  StatePictures states;
  bool capturing = false;
};
#endif

class FlipFlop : public ControlInterface {
 public:
  ~FlipFlop() override { FlipFlop::on_hide(); }
  void set_picture(int index, const Picture& p) { states.set(index, p); }
  void set_nbr_states(int n) { states.resize(n); }
  void set_time(double seconds) { time = seconds; }

  void on_hide() override;
  void set_edit_state(bool) override { invalidate(); }
  std::int32_t on_redraw(Redraw* m) override;
  std::int32_t on_mouse_click(MouseClick* m) override;
  std::int32_t on_notify(Notify* m) override;

  StatePictures states;
  double time = 0;
  double start_time = 0;
  double phase = 0;
  std::int32_t timer_id = -1;
};

class Spin : public ControlInterface {
 public:
  enum : std::uint32_t { kUp = 0x04, kUpPressed = 0x08, kDown = 0x10, kDownPressed = 0x20, kHandle = 0x40,
                         kHandlePressed = 0x80 };
  ~Spin() override { Spin::on_hide(); }
  void set_up_picture(const Picture& p) { set(0, kUp, p); }
  void set_up_pressed_picture(const Picture& p) { set(1, kUpPressed, p); }
  void set_down_picture(const Picture& p) { set(2, kDown, p); }
  void set_down_pressed_picture(const Picture& p) { set(3, kDownPressed, p); }
  void set_handle_picture(const Picture& p) { set(4, kHandle, p); }
  void set_handle_pressed_picture(const Picture& p) { set(5, kHandlePressed, p); }
  void set_step(double s) { step = s; }
  void set_fast_step(double s) { fast_step = s; }

  void on_hide() override;
  void set_edit_state(bool) override { invalidate(); }
  std::int32_t on_redraw(Redraw* m) override;
  std::int32_t on_mouse_capture_lost(MouseCaptureLost*) override {
    on_hide();
    return 0;
  }
  std::int32_t on_mouse_move(MouseMove* m) override;
  std::int32_t on_mouse_click(MouseClick* m) override;
  std::int32_t on_notify(Notify* m) override;

  Picture pics[6];  // up, up pressed, down, down pressed, handle, handle pressed
  std::uint32_t flags = 0;
  std::int32_t state = 0;
  std::int32_t repeat_phase = 0;
  bool handle_in_front = true;
  double first_delay = 0.5;
  double fast_delay = 2.0;
  float slow_period = 0.1f;
  float fast_period = 0.03f;
  double drag_step = 1.0 / 180;
  double step = 0.001;
  double fast_step = 0.005;
  double press_time = 0;
  std::int32_t timer_id = -1;
  Point grab_point{0, 0};
  bool capturing = false;
  bool first_move = false;
  std::int32_t last_y = 0;

 private:
  void set(int i, std::uint32_t bit, const Picture& p) {
    pics[i] = p;
    flags |= bit;
  }
  bool hit(int i, std::uint32_t bit, Point p) const { return (flags & bit) && pics[i].is_inside(p); }
  void clear_timer();
  void apply(double v);
};

class TextBox : public ControlInterface {
 public:
  void set_font(const FontInterface* f) { font = f; }
  void set_text_offset(Point p) { text_offset = p; }
  void set_editable(bool e) { editable = e; }
  void set_size(Point p) {
    layout.size = p;
    invalidate();
  }
  void set_alignment(std::int32_t a) {
    layout.alignment = a;
    invalidate();
  }
  void set_colour(std::uint32_t rgb) {
    layout.colour = rgb;
    invalidate();
  }
  void set_text(const char* text) {
    layout.set_text(text);
    invalidate();
  }
  const char* get_text() const { return layout.text.c_str(); }
  void set_edit_format(const std::string& f) { edit_format = f; }
  void set_text_str(const std::string& prompt) { set_edit_format(prompt); }

  void on_hide() override;
  std::int32_t on_redraw(Redraw* m) override;
  std::int32_t on_mouse_click(MouseClick* m) override;
  std::int32_t on_text_input_finished(TextInputFinished* m) override;

  Point text_offset{0, 0};
  TextLayout layout;
  std::string edit_format;
  const FontInterface* font = nullptr;
  bool editable = false;
  bool edit_open = false;
};

// A timer for the control through its own message entry; false (and the id kept) when refused.
bool start_control_timer(ControlInterface& control, float period, std::int32_t* timer_id);
// Clears a running timer of the control and marks it as none (-1).
void stop_control_timer(ControlInterface& control, std::int32_t* timer_id);
// Draws a state entry into the control's area with the shared opacity rule.
void draw_state(const PictureEntry* entry, const ControlInterface& control, Redraw* m, float opacity);

}  // namespace pengui
