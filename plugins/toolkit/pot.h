#pragma once
// Pots: the drag engine shared by knob and fader (target from motion, detent snap, smooth glide on a
// 0.03 s timer, jump mode), the process-wide mouse setting, and the knob and fader themselves.
#include <cstdint>
#include <vector>

#include "plugins/toolkit/buttons.h"
#include "plugins/toolkit/control.h"

namespace pengui {

class PotInterface;

class PotBehaviour {
 public:
  // 0: relative dragging with a hidden cursor; 1: absolute coordinates with a visible cursor. Kept as the
  // value "MouseCompatibility" under HKCU\Software\Quor Belle.
  class MouseSetting {
   public:
    std::int32_t get_mode() {
      if (mode < 0) reload();
      return mode;
    }
    void set_mode(std::int32_t m);
    std::int32_t reload();
    const char* key_path = "Quor Belle";
    std::int32_t mode = -1;
  };
  static MouseSetting& use_mouse_setting();

  explicit PotBehaviour(PotInterface* pot) : owner(pot) {}
  virtual ~PotBehaviour() { stop(); }
  PotBehaviour(const PotBehaviour&) = delete;
  PotBehaviour& operator=(const PotBehaviour&) = delete;

  std::int32_t begin_drag(double value);
  std::int32_t begin_jump(double value);
  void on_move(int primary, int cross, int length, double fine_factor);
  bool glide(double* value, double now);
  bool follow(double* value, double now, double speed_arg);
  void stop();
  void release_mouse();
  void forget_capture() { capturing = false; }
  void set_grab_offset(Point p) { grab_offset = p; }
  std::int32_t get_mode() const { return mode; }
  void mark_jump_started() { jump_started = true; }
  bool is_jump_active() const { return jump_started && mode == 2; }
  double snap(double raw, double current) const;
  // The snap positions (kept by reference); option 0 is the only one.
  void set_option(int, const std::vector<double>* list) { detents = list; }
  void clear_option(int) { detents = nullptr; }

  double prev_distance = 0;
  double raw_target = 0;
  double target = 0;
  std::int32_t fine = 0;
  float avg_primary = 1.0f;
  float avg_cross = 0;
  std::int32_t fine_travel = 0;
  bool first_move = false;
  Point last_point{0, 0};
  double speed = 0;
  bool jump_started = false;
  double last_time = 0;
  const std::vector<double>* detents = nullptr;
  PotInterface* owner;
  Point grab_offset{0, 0};
  std::int32_t timer_id = -1;
  std::int32_t mode = 0;
  bool capturing = false;
  bool changed = false;
  // Multiplies the motion of a drag.
  double sensitivity = 1.0;

 private:
  std::int32_t begin(double value, std::int32_t new_mode, std::int32_t capture_mode);
  void clear_timer();
};

class PotInterface : public ControlInterface {
 public:
  virtual void set_background_picture(const Picture& p) = 0;
  virtual void clear_background_picture() = 0;
  virtual void set_edit_picture(const Picture& p) = 0;
  virtual void clear_edit_picture() = 0;
  virtual void set_hover_picture(const Picture& p) = 0;
  virtual void clear_hover_picture() = 0;
  virtual void set_detents(const std::vector<double>* list) = 0;
  virtual void clear_detents() = 0;
  virtual void set_opacity(float o) = 0;
#if SORV_TOOLKIT_REVISION != 1
  // The default value as a user change, as a double click gives.
  bool reset_to_default() { return reset_value(1); }
#endif
};

// What knob and fader share: pictures with presence bits, the behaviour and the gesture bookkeeping.
class PotBase : public PotInterface {
 public:
  PotBase(std::uint32_t hover_bit) : hover_bit_(hover_bit) {}
  void set_background_picture(const Picture& p) override { set_bit(background, 0x02, p); }
  void clear_background_picture() override { flags &= ~0x02u; }
  void set_edit_picture(const Picture& p) override { set_bit(edit_picture, 0x04, p); }
  void clear_edit_picture() override { flags &= ~0x04u; }
  void set_hover_picture(const Picture& p) override { set_bit(hover_picture, hover_bit_, p); }
  void clear_hover_picture() override { flags &= ~hover_bit_; }
  void set_detents(const std::vector<double>* list) override { behaviour.detents = list; }
  void clear_detents() override { behaviour.detents = nullptr; }
  void set_drag_picture(const Picture& p) { set_bit(drag_picture, 0x08, p); }
  void set_drag_length(int l) { drag_length = l; }
  void set_fine_factor(float f) { fine_factor = f; }
  void set_jump_speed(float s) { jump_speed = s; }
  void set_sensitivity(float s) { behaviour.sensitivity = s; }

  void on_hide() override;
  void set_edit_state(bool) override { invalidate(); }
  void notify_state(bool) override { invalidate(); }
  std::int32_t on_mouse_capture_lost(MouseCaptureLost*) override;
  std::int32_t on_notify(Notify* m) override;

  Picture background, edit_picture, drag_picture, hover_picture;
  float fine_factor = 0;
  float jump_speed = 1.0f;
  std::int32_t drag_length = 200;
  float opacity = 1.0f;
  PotBehaviour behaviour{this};
  Point grab_point{0, 0};
  std::uint32_t flags = 0;
  float speed_arg = 0;
  bool released = false;
  bool held = false;

 protected:
  void set_bit(Picture& slot, std::uint32_t bit, const Picture& p) {
    slot = p;
    flags |= bit;
  }
  // The handling that knob and fader share: a release ends the gesture (putting the cursor back at
  // release_offset when set_offset), a double click resets; true when the press should start a drag.
  bool press_starts_drag(MouseClick* m, Point release_offset, bool set_offset);
  // The value after a move's glide: set with source 200, or the drag ends on a veto.
  void apply_move(double v);
  // Plain, blended or not at all by the opacity rule; (x, y) is the buffer's pixel (0, 0) relative to the
  // picture's placement point.
  // `turned`: the knob's rotated frame and orbiting pointer, which the older revision rotates also at angle 0.
  void draw_placed(const Picture& p, float x, float y, Point size, float angle, RenderingBufferInterface* b,
                   bool turned = false) const;
  // A picture drawn over the whole area by the opacity rule.
  void draw_area(const Picture& p, Rect area, RenderingBufferInterface* b) const;
  std::uint32_t hover_bit_;
};

class Knob : public PotBase {
 public:
  Knob() : PotBase(0x40) { frames.resize(1); }
  void set_opacity(float o) override {
    opacity = o;
    invalidate();
  }
  void set_frame_picture(int index, const Picture& p) { frames.set(index, p); }
  void set_nbr_frames(int n) {
    frames.resize(n);
    nbr_frames = n;
  }
  void set_frame_offset(float f) { frame_offset = f; }
  void set_frame_period(float f) { frame_period = f; }
  // The turns the whole frame set covers (a step of 1/128 with 4 frames covers 1/32).
  void set_frame_step(float turns) { frame_period = turns; }
  void set_rotate_frame(bool r) { rotate_frame = r; }
  void set_pointer_picture(const Picture& p) { set_bit(pointer, 0x01, p); }
  void set_sweep(float offset, float range) {
    sweep_offset = offset;
    sweep_range = range;
  }
  void set_radius(float r) { radius = r; }
  void set_rotate_pointer(bool r) { rotate_pointer = r; }
  // A shadow of the pointer: the pointer picture drawn first at this offset from it, at a third of the
  // knob's opacity. (0, 0) draws none.
  void set_shadow_offset(Point p) { shadow_offset = p; }

  std::int32_t on_redraw(Redraw* m) override;
  std::int32_t on_mouse_move(MouseMove* m) override;
  std::int32_t on_mouse_click(MouseClick* m) override;
  // The pointer's angle in radians for a value.
  double angle(double v) const;
  Point shadow_offset{0, 0};

  Picture pointer;
  StatePictures frames;
  float frame_offset = 0;
  float frame_period = 1.0f;
  std::int32_t nbr_frames = 1;
  float sweep_offset = 0.625f;
  float sweep_range = -0.75f;
  float radius = 0;
  bool rotate_pointer = false;
  bool rotate_frame = false;
};

class Fader : public PotBase {
 public:
  Fader() : PotBase(0x10) {
    jump_speed = 0;
    set_vertical(true);
  }
  void set_opacity(float o) override { opacity = o; }
  void set_handle_picture(const Picture& p) { set_bit(handle, 0x01, p); }
  void set_vertical(bool v);
  // Track texture: frames drawn between the edit picture and the handle, two neighbours shifted by the
  // fractional part of (value - offset) / period, `span` pixels apart along the travel.
#if SORV_TOOLKIT_REVISION != 1
  void set_texture(std::vector<Picture> frames, double offset, double period, std::int32_t span) {
    texture = std::move(frames);
    texture_offset = offset;
    texture_period = period;
    texture_span = span;
  }
  std::vector<Picture> texture;
  double texture_offset = 0;
  double texture_period = 1.0;
  std::int32_t texture_span = 0;
#endif

  std::int32_t on_redraw(Redraw* m) override;
  std::int32_t on_mouse_move(MouseMove* m) override;
  std::int32_t on_mouse_click(MouseClick* m) override;
  std::int32_t on_mouse_capture_lost(MouseCaptureLost* m) override;
  // Where the handle sits for the current value, unrounded and rounded.
  double handle_x() const;
  double handle_y() const;
  Point handle_offset() const;

  Picture handle;
  bool vertical = true;
  Point primary{0, -1};
  Point cross{1, 0};
};

}  // namespace pengui
