/*
 * Turns mouse messages and timer ticks into value changes for knobs and faders, and draws both. A
 * press starts either a drag (mode 1), where on_move sets a target and glide eases the value
 * towards it, or a jump (mode 2), where follow moves the value at a speed. PotBehaviour::begin
 * must win both the mouse capture and a timer, or it undoes everything. Releasing the button does
 * not end the motion: ticks go on until one leaves the value unchanged, and then on_hide stops the
 * timer and resets the mode.
 */
#include "plugins/toolkit/pot.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "plugins/framework/sys.h"

namespace pengui {
namespace {

constexpr double kPi = 3.14159265358979323846;
double clamp01(double v) { return basic::limit(v, 0.0, 1.0); }
int dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }

}  // namespace

// One setting, created on first use and shared by every PotBehaviour.
PotBehaviour::MouseSetting& PotBehaviour::use_mouse_setting() {
  static MouseSetting setting;
  return setting;
}

std::int32_t PotBehaviour::MouseSetting::reload() {
  std::string text;
  // Stays -1 unless a stored 0 or 1 is read. A missing, unreadable or different value then selects
  // mode 0 and tries to write it back.
  int parsed = -1;
  try {
    sys::PersistentKeyList keys(key_path, true);
    int n = 0;
    if (keys.read_string("MouseCompatibility", text) == 0 && std::sscanf(text.c_str(), "%d", &n) == 1 &&
        (n == 0 || n == 1))
      parsed = n;
  } catch (const std::runtime_error&) {
  }
  if (parsed < 0)
    set_mode(0);
  else
    mode = parsed;
  return mode;
}

void PotBehaviour::MouseSetting::set_mode(std::int32_t m) {
  // Set before the write, so the mode applies in memory even when it cannot be stored.
  mode = m;
  try {
    sys::PersistentKeyList keys(key_path, true);
    keys.write_string("MouseCompatibility", std::to_string(m));
  } catch (const std::runtime_error&) {
  }
}

void PotBehaviour::clear_timer() {
  if (timer_id < 0) return;
  ClearTimer clear(timer_id);
  owner->process_message(&clear);
  timer_id = -1;
}

void PotBehaviour::release_mouse() {
  if (!capturing) return;
  // The reported point is the owner's position plus the grab offset, so the offset must be up to
  // date before this call.
  MouseRelease release(owner, owner->abs_position + grab_offset);
  owner->process_message(&release);
  capturing = false;
}

void PotBehaviour::stop() {
  clear_timer();
  release_mouse();
  mode = 0;
  jump_started = false;
}

// Ends any earlier gesture, then asks for the capture and the timer in that order. Returns 0 only
// if the owner accepts both; otherwise it returns the refusing result.
std::int32_t PotBehaviour::begin(double value, std::int32_t new_mode, std::int32_t capture_mode) {
  clear_timer();
  release_mouse();
  jump_started = false;
  mode = new_mode;
  first_move = true;
  MouseCapture capture(owner, capture_mode);
  std::int32_t result = owner->process_message(&capture);
  if (result == 0) {
    capturing = true;
    // Taken at the press, so the first tick or move counts only the time since then.
    last_time = sys::get_time_s();
    std::int32_t id = -1;
    SetTimer timer(owner, 0.03f, &id);
    result = owner->process_message(&timer);
    if (result == 0) {
      timer_id = id;
      if (new_mode == 1) {
        fine = 0;
        // Target and value start equal, so a drag changes nothing until the mouse moves. The
        // averages start as pure movement along the main axis, which means coarse control.
        raw_target = target = value;
        avg_primary = 1.0f;
        avg_cross = 0;
        fine_travel = 0;
        speed = 0;
      }
      return 0;
    }
  }
  // Gives back a capture that was won before the timer was refused.
  clear_timer();
  release_mouse();
  mode = 0;
  jump_started = false;
  return result;
}

std::int32_t PotBehaviour::begin_drag(double value) {
  // With mouse setting 1, on_move works out differences between points itself; otherwise it uses
  // the coordinates as movements, hence the other capture mode.
  return begin(value, 1, use_mouse_setting().get_mode() == 1 ? 0 : 2);
}

std::int32_t PotBehaviour::begin_jump(double value) { return begin(value, 2, 0); }

double PotBehaviour::snap(double r, double t) const {
  if (!detents) return r;
  r = clamp01(r);
  double reference = 999999, result = -1;
  if (t >= 0 && t <= 1) {
    reference = std::fabs(r - t);
    result = t;
  }
  double best = -1;
  for (double d : *detents) {
    double distance = std::fabs(r - d);
    if (3 * distance < reference && (best < 0 || distance < best)) {
      best = distance;
      result = d;
    }
  }
  return result;
}

void PotBehaviour::on_move(int primary, int cross, int length, double fine_factor) {
  // The first point becomes the reference, so in the difference mode the first move yields zero
  // and is dropped below.
  if (first_move) {
    first_move = false;
    last_point = {primary, cross};
  }
  if (use_mouse_setting().get_mode() == 1) {
    Point p{primary, cross};
    primary = p.x - last_point.x;
    cross = p.y - last_point.y;
    last_point = p;
  }
  if (primary == 0 && cross == 0) return;
  avg_primary += (static_cast<float>(std::abs(primary)) - avg_primary) * 0.9f;
  avg_cross += (static_cast<float>(std::abs(cross)) - avg_cross) * 0.9f;
  // Near pi/2 the mouse moves along the main axis, near 0 across it. With no cross movement kPi
  // stands in, which is larger than any atan result.
  double angle = std::fabs(avg_cross) < 1e-9 ? kPi : std::atan(avg_primary / avg_cross);
  // Fine control starts at 22.5 degrees or less and ends at 67.5 or more. Between them the current
  // state holds, so a slanted movement does not flicker.
  if (fine == 1 && angle >= 0.375 * kPi) {
    fine = 0;
    fine_travel = 0;
  } else if (fine == 0 && angle <= 0.125 * kPi) {
    fine = 1;
  }
  double step;
  if (fine == 1) {
    step = cross * fine_factor;
    // Once fine movement passes 16 units, snapping stops. Restarting from the snapped target
    // avoids a leap to the raw position hidden behind it.
    bool before = fine_travel <= 16;
    fine_travel += std::abs(cross);
    if (before && fine_travel > 16) raw_target = target;
  } else {
    step = primary;
  }
  step = step * sensitivity / length;
  // The raw target may run past an end, but turning back counts from that end at once: 1.3 with a
  // step of -0.1 becomes 0.9, not 1.2.
  if (raw_target > 1 && step < 0)
    raw_target = 1 + step;
  else if (raw_target < 0 && step > 0)
    raw_target = step;
  else
    raw_target += step;
  target = fine_travel <= 16 ? snap(raw_target, target) : raw_target;
}

bool PotBehaviour::glide(double* value, double now) {
  double distance = std::fabs(target - *value);
  double next;
  if (distance <= 1e-6) {
    next = target;
  } else {
    // The part covered depends on elapsed time, not on the number of calls: c = 3 and 0.03 seconds
    // cover about 43% of the distance. When the distance has shrunk by more than 1.5 times since
    // the last call, the rate grows with that ratio.
    double c = 3;
    if (prev_distance > 1.5 * distance) c = prev_distance / distance * 3;
    next = *value + (target - *value) * (1 - std::exp(-2 * kPi * c * (now - last_time)));
  }
  // The target can lie beyond 0..1, so the limit is applied here. A value resting at an end then
  // counts as unchanged.
  next = clamp01(next);
  prev_distance = distance;
  last_time = now;
  changed = next != *value;
  *value = next;
  return changed;
}

bool PotBehaviour::follow(double* value, double now, double s) {
  double dt = now - last_time;
  bool zero = std::fabs(s) < 1e-9;
  // Drops the tiny remainder of a braking speed, so that the value comes to rest and on_notify can
  // finish the gesture.
  if (std::fabs(speed) < 1e-6 && zero) speed = 0;
  if (jump_started) {
    if (!zero) speed = s;
  } else {
    // Speeding up is 64 times gentler than stopping.
    double k = zero ? 1 : 64;
    double old = speed;
    speed += (8 * s - 8 * speed) / k * dt;
    // Keeps a long gap between ticks from overshooting: speed 1 braking to 0 over 0.5 seconds
    // would reach -3 and is held at 0.
    double lo = std::min(old, s), hi = std::max(old, s);
    speed = basic::limit(speed, lo, hi);
  }
  double next = clamp01(*value + dt * speed);
  last_time = now;
  changed = next != *value;
  *value = next;
  return changed;
}

// Also serves as the general end of a gesture, after the last tick, a refused value or before a
// new press.
void PotBase::on_hide() {
  behaviour.stop();
  released = false;
}

std::int32_t PotBase::on_mouse_capture_lost(MouseCaptureLost*) {
  behaviour.forget_capture();
  return 0;
}

void PotBase::apply_move(double v) {
  if (!set_value(v, 200)) on_hide();
}

std::int32_t PotBase::on_notify(Notify* m) {
  // Runs on every tick while the button is down, so begin_edit has to cope with repeated calls.
  if (held) begin_edit(200);
  double v = value;
  bool moved = false;
  if (behaviour.get_mode() == 1)
    moved = behaviour.glide(&v, m->time);
  else if (behaviour.get_mode() == 2)
    moved = behaviour.follow(&v, m->time, released ? 0.0 : speed_arg);
  if (moved) {
    if (!set_value(v, held || behaviour.is_jump_active() ? 200 : 50)) on_hide();
  } else if (released) {
    on_hide();
  }
  return 0;
}

void PotBase::draw_placed(const Picture& p, float x, float y, Point size, float angle, RenderingBufferInterface* b,
                          [[maybe_unused]] bool turned) const {
#if SORV_TOOLKIT_REVISION == 1
  // The older controls compare the opacity with 1 exactly and never skip a picture.
  if (turned) {
    if (opacity == 1.0f)
      p.draw_turned(x, y, size, angle, b);
    else
      p.draw_turned_blended(x, y, size, angle, b, opacity);
  } else if (opacity == 1.0f) {
    p.draw_rotated(x, y, size, angle, b);
  } else {
    p.draw_rotated_blended(x, y, size, angle, b, opacity);
  }
#else
  if (opacity >= 255.0f / 256.0f)
    p.draw_rotated(x, y, size, angle, b);
  else if (opacity >= 1.0f / 256.0f)
    p.draw_rotated_blended(x, y, size, angle, b, opacity);
#endif
}

void PotBase::draw_area(const Picture& p, Rect area, RenderingBufferInterface* b) const {
#if SORV_TOOLKIT_REVISION == 1
  if (opacity == 1.0f)
    p.draw(area, b);
  else
    p.draw_blended(area, b, opacity);
#else
  p.draw_with_opacity(area, b, opacity);
#endif
}

// Offset and range are parts of a full turn, the result is in radians. Offset 0.625 with range
// -0.75 runs from 225 degrees at value 0 to -45 degrees at value 1.
double Knob::angle(double v) const { return 2 * kPi * (sweep_offset + v * sweep_range); }

// Handles what both controls share and returns true only when the caller should begin a new drag
// or jump.
bool PotBase::press_starts_drag(MouseClick* m, Point release_offset, bool set_offset) {
  if (m->buttons == 0) {
    held = false;
    end_edit(200);
    // Must come before release_mouse, which sends this offset.
    if (set_offset) behaviour.set_grab_offset(release_offset);
    behaviour.release_mouse();
    released = true;
    // The drag picture is shown only until release, so it has to be redrawn away.
    if (behaviour.get_mode() == 1) invalidate();
    return false;
  }
  held = true;
#if SORV_TOOLKIT_REVISION != 1
  if (m->double_click != 0) {
    reset_value(1);
    return false;
  }
#endif
  // A gesture still under the button blocks a new one, but one that is merely settling after
  // release is cut short by on_hide.
  if ((behaviour.get_mode() != 0 && !released) || !visible) return false;
  on_hide();
  return true;
}

std::int32_t Knob::on_mouse_click(MouseClick* m) {
  if (!press_starts_drag(m, {}, false)) return 0;
  const PictureEntry* first = frames.at(0);
  Rect ref = first && first->present ? first->picture.box() : box();
  Point p = m->point - abs_position - Point{ref.left, ref.top};
  std::int64_t w = ref.right - ref.left, h = ref.bottom - ref.top;
  int sign = sweep_range > 0 ? 1 : sweep_range < 0 ? -1 : 0;
  int e = 0;
  // The two lower corners start a jump and the rest a drag. On a 90 by 90 knob the left corner is
  // y > x + 60 and the right one y > 150 - x, so (10, 80) and (80, 80) jump in opposite directions
  // while (45, 80) drags.
  if (3 * w * p.y > h * (3 * p.x + 2 * w))
    e = sign;
  else if (3 * w * p.y > (5 * w - 3 * p.x) * h)
    e = -sign;
  if (e != 0) {
    grab_point = m->point;
    speed_arg = static_cast<float>(e) * jump_speed;
    behaviour.begin_jump(value);
  } else {
    behaviour.begin_drag(value);
  }
  return 0;
}

std::int32_t Knob::on_mouse_move(MouseMove* m) {
  if (released) return 0;
  if (behaviour.get_mode() == 1) {
    // Screen y grows downwards, so it is negated to make upward movement raise the value; sideways
    // movement is the cross axis.
    behaviour.on_move(-m->point.y, m->point.x, drag_length, fine_factor);
    double v = value;
    if (behaviour.glide(&v, sys::get_time_s())) apply_move(v);
  } else if (behaviour.get_mode() == 2) {
    int d = m->point.x - grab_point.x;
    // Within 4 pixels of the press the corner's speed holds. Beyond that it grows with the signed
    // square: 64 pixels give 1/16 of jump_speed, -256 give its full negative.
    if (std::abs(d) > 4) {
      speed_arg = static_cast<float>(d) * static_cast<float>(std::abs(d)) * jump_speed / 65536.0f;
      behaviour.mark_jump_started();
    }
  }
  return 0;
}

std::int32_t Knob::on_redraw(Redraw* m) {
  Rect area = m->area - abs_position;
  Point size{area.right - area.left, area.bottom - area.top};
  float ax = static_cast<float>(area.left), ay = static_cast<float>(area.top);
  double a = angle(value);
  if (flags & 0x02) draw_area(background, area, m->buffer);
  if (nbr_frames > 0) {
    // Picks the frame nearest to the angle. With 8 frames, period 1 and offset 0, a quarter turn
    // gives u = 0.3125, k = 2.5 and frame 2.
    double u = (a / (2 * kPi) - frame_offset) / frame_period + 0.5 / nbr_frames;
    double k = (u - std::floor(u)) * nbr_frames;
    int index = static_cast<int>(std::floor(k));
    const PictureEntry* frame = frames.at(index);
    if (frame && frame->present) {
      // Turns the frame by what the choice left over: at 0.28 turns k is 2.74, and 0.24 / 8 adds
      // the missing 0.03 turns.
      float turn = rotate_frame ? static_cast<float>(frame_period / nbr_frames * (k - index - 0.5) * 2 * kPi) : 0.0f;
      draw_placed(frame->picture, ax, ay, size, turn, m->buffer, rotate_frame);
    }
  }
  if (flags & 0x01) {
    // The sine is negated because screen y grows downwards.
    float ox = static_cast<float>(radius * std::cos(a)), oy = static_cast<float>(-radius * std::sin(a));
    float turn = rotate_pointer ? static_cast<float>(a) : 0.0f;
    if (shadow_offset.x != 0 || shadow_offset.y != 0) {
      float kept = opacity;
      // draw_placed reads the opacity member, so the shadow's third is set there and must be
      // restored before the pointer is drawn.
      opacity = kept / 3;
      draw_placed(pointer, ax - ox - shadow_offset.x, ay - oy - shadow_offset.y, size, turn, m->buffer, rotate_pointer);
      opacity = kept;
    }
    draw_placed(pointer, ax - ox, ay - oy, size, turn, m->buffer, rotate_pointer);
  }
  if (hovered && (flags & 0x40)) draw_area(hover_picture, area, m->buffer);
  if (editing && (flags & 0x04)) draw_area(edit_picture, area, m->buffer);
  if (behaviour.get_mode() == 1 && !released && (flags & 0x08))
    draw_area(drag_picture, area, m->buffer);
  return draw_picture(m);
}

void Fader::set_vertical(bool v) {
  vertical = v;
  primary = v ? Point{0, -1} : Point{1, 0};
  cross = v ? Point{1, 0} : Point{0, -1};
}

double Fader::handle_x() const { return vertical ? 0.0 : value * drag_length; }
// Value 1 is at the top, offset 0, and value 0 at drag_length.
double Fader::handle_y() const { return vertical ? drag_length - value * drag_length : 0.0; }
Point Fader::handle_offset() const {
  return {static_cast<std::int32_t>(std::lround(handle_x())), static_cast<std::int32_t>(std::lround(handle_y()))};
}

std::int32_t Fader::on_mouse_click(MouseClick* m) {
  // On release the cursor goes back onto the handle.
  if (!press_starts_drag(m, handle_offset(), true)) return 0;
  Point q = m->point - abs_position - handle_offset();
  if ((flags & 0x01) && handle.is_inside(q)) {
    behaviour.set_grab_offset(m->point - abs_position);
    behaviour.begin_drag(value);
  } else {
    grab_point = m->point;
    // The speed grows with the distance from the handle: 100 pixels on a length of 200 give about
    // half of jump_speed. The added 0.5 keeps it from being zero at distance 0.
    speed_arg = drag_length != 0 ? (static_cast<float>(dot(primary, q)) + 0.5f) * jump_speed / drag_length : 0.0f;
    behaviour.begin_jump(value);
  }
  return 0;
}

std::int32_t Fader::on_mouse_move(MouseMove* m) {
  if (released) return 0;
  if (behaviour.get_mode() == 1) {
    behaviour.on_move(dot(primary, m->point), dot(cross, m->point), drag_length, fine_factor);
    double v = value;
    if (behaviour.glide(&v, sys::get_time_s())) apply_move(v);
    // Keeps the release point on the moving handle, also when stop() ends the drag without a
    // button release.
    behaviour.set_grab_offset(handle_offset());
  } else if (behaviour.get_mode() == 2) {
    // A negative drag_length reverses the direction, matching the division by it in
    // on_mouse_click.
    int sign = drag_length > 0 ? 1 : drag_length < 0 ? -1 : 0;
    int d = sign * dot(primary, m->point - grab_point);
    if (std::abs(d) > 4) {
      speed_arg = static_cast<float>(d) * static_cast<float>(std::abs(d)) * jump_speed / 65536.0f;
      behaviour.mark_jump_started();
    }
  }
  return 0;
}

std::int32_t Fader::on_mouse_capture_lost(MouseCaptureLost*) {
  behaviour.forget_capture();
  // Clearing held keeps later ticks from calling begin_edit again.
  held = false;
  return 0;
}

std::int32_t Fader::on_redraw(Redraw* m) {
  Rect area = m->area - abs_position;
  Point size{area.right - area.left, area.bottom - area.top};
  float hx = static_cast<float>(area.left - handle_x()), hy = static_cast<float>(area.top - handle_y());
  if (flags & 0x02) draw_area(background, area, m->buffer);
  if (editing && (flags & 0x04)) draw_area(edit_picture, area, m->buffer);
#if SORV_TOOLKIT_REVISION != 1
  // Two neighbouring frames fill the view as the strip slides. With u = 2.25 and a span of 100,
  // frame 2 is drawn 25 along and frame 3 at -75.
  if (!texture.empty() && texture_period != 0) {
    double u = (value - texture_offset) / texture_period;
    double shift = (u - std::floor(u)) * texture_span;
    auto n = static_cast<long>(texture.size());
    long index = static_cast<long>(std::floor(u)) % n;
    // The remainder of a negative number is negative in C++: -1 with 4 frames must become 3.
    if (index < 0) index += n;
    for (int k = 0; k < 2; ++k) {
      const Picture& frame = texture[static_cast<std::size_t>((index + k) % n)];
      double along = shift - k * texture_span;
      float tx = static_cast<float>(area.left - (vertical ? 0.0 : along));
      float ty = static_cast<float>(area.top - (vertical ? -along : 0.0));
      draw_placed(frame, tx, ty, size, 0.0f, m->buffer);
    }
  }
#endif
  if (flags & 0x01) draw_placed(handle, hx, hy, size, 0.0f, m->buffer);
  if (behaviour.get_mode() == 1 && !released && (flags & 0x08)) draw_placed(drag_picture, hx, hy, size, 0.0f, m->buffer);
  if (hovered && (flags & 0x10)) draw_area(hover_picture, area, m->buffer);
  return draw_picture(m);
}

}  // namespace pengui
