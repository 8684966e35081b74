#include "plugins/toolkit/buttons.h"

#include <cmath>

#include "plugins/framework/sys.h"
#include "plugins/toolkit/pot.h"

namespace pengui {
namespace {

long round_half_up(double v) { return static_cast<long>(std::floor(v + 0.5)); }
double clamp01(double v) { return basic::limit(v, 0.0, 1.0); }

}  // namespace

bool start_control_timer(ControlInterface& control, float period, std::int32_t* timer_id) {
  std::int32_t id = -1;
  SetTimer timer(&control, period, &id);
  if (control.process_message(&timer) != 0) return false;
  *timer_id = id;
  return true;
}

void stop_control_timer(ControlInterface& control, std::int32_t* timer_id) {
  if (*timer_id < 0) return;
  ClearTimer clear(*timer_id);
  control.on_clear_timer(&clear);
  *timer_id = -1;
}

void draw_state(const PictureEntry* entry, const ControlInterface& control, Redraw* m, float opacity) {
  if (entry && entry->present) entry->picture.draw_with_opacity(m->area - control.abs_position, m->buffer, opacity);
}

// Push button: a press plays the pressed look up and down once within `time`.
std::int32_t PushButton::on_mouse_click(MouseClick* m) {
  if (m->buttons == 0 || !visible) return 0;
  on_hide();
  notify_action(0, nullptr);
  if (start_control_timer(*this, 0.03f, &timer_id)) press_time = now();
  return 0;
}

std::int32_t PushButton::on_notify(Notify* m) {
  double a = m->time - press_time, b = time;
  if (a >= b) {
    phase = 0;
    on_hide();
  } else if (a <= b / 2) {
    phase = a * 2 / b;
  } else {
    phase = (1 - a / b) * 2;
  }
  refresh();
  return 0;
}

void PushButton::on_hide() { stop_control_timer(*this, &timer_id); }

std::int32_t PushButton::on_redraw(Redraw* m) {
  if (mask & 0x01) background.draw(m->area - abs_position, m->buffer);
#if SORV_TOOLKIT_REVISION == 1
  // The older button never dims its state picture.
  draw_state(states.at(round_half_up((states.nbr_states - 1) * phase)), *this, m, 1.0f);
#else
  draw_state(states.at(round_half_up((states.nbr_states - 1) * phase)), *this, m, visible ? 1.0f : 0.7f);
#endif
  if (mask & 0x02) foreground.draw(m->area - abs_position, m->buffer);
  return draw_picture(m);
}

#if SORV_TOOLKIT_REVISION != 1
// Switch: a press picks the state whose picture it hits.
std::int32_t Switch::on_mouse_click(MouseClick* m) {
  if (m->buttons == 0) {
    on_hide();
    return 0;
  }
  if (capturing || !visible) return 0;
  Point p = m->point - abs_position;
  for (std::size_t i = 0; i < states.entries.size(); ++i) {
    if (!states.entries[i].present || !states.entries[i].picture.is_inside(p)) continue;
    set_value(states.nbr_states > 1 ? static_cast<double>(i) / (states.nbr_states - 1) : 0.0, 200);
    capturing = true;
    MouseCapture capture(this, 0);
    if (on_mouse_capture(&capture) != 0) capturing = false;
    break;
  }
  return 0;
}

void Switch::on_hide() {
  if (!capturing) return;
  MouseRelease release(this, {0, 0});
  if (on_mouse_release(&release) == 0) capturing = false;
}

std::int32_t Switch::on_redraw(Redraw* m) {
  if (flags & 1) label_picture.draw(m->area - abs_position, m->buffer);
  draw_state(states.at(round_half_up(value * (states.nbr_states - 1))), *this, m, 1.0f);
  return draw_picture(m);
}
#endif

// Flip-flop: a press toggles; with a time it animates the phase across.
std::int32_t FlipFlop::on_mouse_click(MouseClick* m) {
  if (m->buttons == 0 || !visible) return 0;
  on_hide();
  double x = std::floor(value + 0.5);
  phase = value;
  set_value(1 - x, 200);
  if (std::fabs(time) < 1e-9) {
    phase = value;
    refresh();
    return 0;
  }
  if (start_control_timer(*this, 0.03f, &timer_id)) start_time = now();
  return 0;
}

std::int32_t FlipFlop::on_notify(Notify* m) {
  double a = m->time - start_time;
  if (a < time) {
    double t = a / time;
    phase = value >= 0.5 ? t : 1 - t;
  } else {
    phase = clamp01(value);
    on_hide();
  }
  refresh();
  return 0;
}

void FlipFlop::on_hide() { stop_control_timer(*this, &timer_id); }

std::int32_t FlipFlop::on_redraw(Redraw* m) {
  double p = timer_id >= 0 ? phase : std::floor(value + 0.5);
  draw_state(states.at(round_half_up((states.nbr_states - 1) * p)), *this, m, 1.0f);
  return draw_picture(m);
}

// Spin: arrows step and repeat (slow, then fast); the handle drags.
void Spin::clear_timer() { stop_control_timer(*this, &timer_id); }

void Spin::apply(double v) {
  if (!set_value(clamp01(v), 200)) on_hide();
}

std::int32_t Spin::on_mouse_click(MouseClick* m) {
  if (m->buttons == 0) {
    on_hide();
    return 0;
  }
  if (!visible) return 0;
  on_hide();
  Point p = m->point - abs_position;
  bool up = hit(0, kUp, p), down = hit(2, kDown, p), handle = hit(4, kHandle, p);
  if ((handle_in_front && handle) || (!handle_in_front && !up && !down && handle)) {
    state = 4;
    capturing = true;
    first_move = true;
    grab_point = m->point;
    MouseCapture capture(this, PotBehaviour::use_mouse_setting().get_mode() == 1 ? 0 : 2);
    if (on_mouse_capture(&capture) != 0) {
      capturing = false;
      state = 0;
    }
  } else if (up || down) {
    MouseCapture capture(this, 0);
    capturing = on_mouse_capture(&capture) == 0;
    if (start_control_timer(*this, slow_period, &timer_id)) press_time = now();
    state = up ? 1 : 2;
    apply(value + (up ? step : -step));
  }
  invalidate();
  return 0;
}

std::int32_t Spin::on_mouse_move(MouseMove* m) {
  if (state != 4) return 0;
  int d;
  if (PotBehaviour::use_mouse_setting().get_mode() == 1) {
    if (first_move) {
      first_move = false;
      last_y = m->point.y;
      return 0;
    }
    d = last_y - m->point.y;
    last_y = m->point.y;
  } else {
    d = -m->point.y;
  }
  apply(value + d * drag_step);
  return 0;
}

std::int32_t Spin::on_notify(Notify* m) {
  if (state != 1 && state != 2) return 0;
  double elapsed = m->time - press_time;
  if (repeat_phase == 0) {
    if (elapsed > first_delay) repeat_phase = 1;
    return 0;
  }
  double sign = state == 1 ? 1.0 : -1.0;
  double v = value;
  if (repeat_phase == 1) {
    v += sign * step;
    if (elapsed > fast_delay) repeat_phase = 2;
  }
  if (repeat_phase == 2) {
    clear_timer();
    start_control_timer(*this, fast_period, &timer_id);
    v += sign * fast_step;
  }
  apply(v);
  return 0;
}

void Spin::on_hide() {
  state = 0;
  clear_timer();
  repeat_phase = 0;
  if (capturing) {
    MouseRelease release(this, grab_point);
    on_mouse_release(&release);
    capturing = false;
  }
}

std::int32_t Spin::on_redraw(Redraw* m) {
  Rect area = m->area - abs_position;
  auto pair = [&](int i, std::uint32_t bits, bool pressed) {
    if ((flags & bits) == bits) pics[pressed ? i + 1 : i].draw(area, m->buffer);
  };
  if (!handle_in_front) pair(4, kHandle | kHandlePressed, state == 4);
  pair(0, kUp | kUpPressed, state == 1);
  pair(2, kDown | kDownPressed, state == 2);
  if (handle_in_front) pair(4, kHandle | kHandlePressed, state == 4);
  return draw_picture(m);
}

// Text box: draws its layout with the font; an editable one opens the platform's line editor.
std::int32_t TextBox::on_mouse_click(MouseClick* m) {
  if (m->buttons == 0 || edit_open || !visible) return 0;
  if (!editable) {
#if SORV_TOOLKIT_REVISION == 1
    notify_action(1, nullptr);
#else
    notify_action(1, m);
#endif
    return 0;
  }
  on_hide();
  Point o = abs_position - text_offset;
  TextInputRequest request(this, layout.text.c_str(), {o.x, o.y, o.x + layout.size.x, o.y + layout.size.y},
                           edit_format.c_str());
  if (process_message(&request) == 0) edit_open = true;
  return 0;
}

std::int32_t TextBox::on_text_input_finished(TextInputFinished* m) {
  if (edit_open && m->accepted) {
    layout.set_text(m->text.c_str());
    notify_action(2, nullptr);
    refresh();
  }
  edit_open = false;
  return 0;
}

void TextBox::on_hide() {
  if (!edit_open) return;
  TextInputStop stop(false);
  process_message(&stop);
}

std::int32_t TextBox::on_redraw(Redraw* m) {
  if (font) font->draw_text(m->area - abs_position + text_offset, m->buffer, layout);
  return 0;
}

}  // namespace pengui
