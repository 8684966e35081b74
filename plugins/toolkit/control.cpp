/*
 * Carries out a control's reactions: an incoming message is bracketed by the listeners and handed
 * to at most one slot, and a new value runs through the listeners before it is stored. Storing a
 * value calls refresh, whose default sends an Invalidate back through process_message and on to
 * the parent group. While listeners are being called the notifying flag is up, and set_listener
 * and push_back_listener throw, so the list does not change under a running loop.
 */
#include "plugins/toolkit/control.h"

#include <stdexcept>

#include "plugins/framework/sys.h"
#include "plugins/toolkit/layout.h"

namespace pengui {

double ControlInterface::now() { return sys::get_time_s(); }

// Gives -1 when the control has no parent, the same result as a message no slot handled.
std::int32_t ControlInterface::to_parent(MessageInterface* m) {
  if (!parent) return -1;
  return parent->process_message(m);
}

void ControlInterface::invalidate() {
  if (!shown) return;
  // Moves the control's own box into window coordinates; sending it through process_message lets
  // the listeners see it too.
  Invalidate m(box() + abs_position);
  process_message(&m);
}

// Tests the kinds in order and the first match wins. A kind without a branch still reaches the
// listeners and returns -1.
std::int32_t ControlInterface::process_message(MessageInterface* message) {
  NotifyingGuard guard(notifying);
  for (auto* l : listeners) l->before_message(message);
  std::int32_t result = -1;
  if (auto* m = dynamic_cast<Invalidate*>(message)) {
    result = on_invalidate(m);
  } else if (auto* m = dynamic_cast<Redraw*>(message)) {
    result = shown ? on_redraw(m) : 0;
  } else if (auto* m = dynamic_cast<MouseCapture*>(message)) {
    result = on_mouse_capture(m);
  } else if (auto* m = dynamic_cast<MouseRelease*>(message)) {
    result = on_mouse_release(m);
  } else if (auto* m = dynamic_cast<MouseCaptureLost*>(message)) {
    result = on_mouse_capture_lost(m);
  } else if (auto* m = dynamic_cast<MouseMove*>(message)) {
    result = on_mouse_move(m);
  } else if (auto* m = dynamic_cast<MouseClick*>(message)) {
    // A press opens the gesture before the slot runs, so on_mouse_click already finds editing set.
    // It stays set until end_gesture.
    if (m->buttons != 0 && visible) {
      editing = true;
      for (auto* l : listeners) l->gesture_begin();
      set_edit_state(true);
    }
    result = on_mouse_click(m);
  } else if (auto* m = dynamic_cast<SetTimer*>(message)) {
    result = on_set_timer(m);
  } else if (auto* m = dynamic_cast<ClearTimer*>(message)) {
    result = on_clear_timer(m);
  } else if (auto* m = dynamic_cast<Notify*>(message)) {
    result = on_notify(m);
  } else if (auto* m = dynamic_cast<KeyPressed*>(message)) {
    result = on_key_pressed(m);
  } else if (auto* m = dynamic_cast<TextInputFinished*>(message)) {
    result = on_text_input_finished(m);
  } else if (auto* m = dynamic_cast<ShowObject*>(message)) {
    // Stored before the slot is called, so on_show_object sees the new state; on_hide follows it
    // when the control goes away.
    shown = m->shown;
    result = on_show_object(m);
    if (!shown) on_hide();
  } else if (dynamic_cast<MessageUp*>(message)) {
    // Comes last so that a kind with its own slot above gets that slot first, even if it also
    // travels upwards.
    result = to_parent(message);
  }
  for (auto* l : listeners) l->after_message(message);
  return result;
}

// One refusing listener stops the change before any filter has run. The filters and then
// value_changed are chained, each listener receiving what the one before it returned, and the last
// result is stored. Until then get_value still gives the old value.
bool ControlInterface::set_value(double v, std::int32_t source) {
  {
    NotifyingGuard guard(notifying);
    for (auto* l : listeners)
      if (!l->can_change(source)) return false;
    for (auto* l : listeners) v = l->filter_set_value(v, source);
    for (auto* l : listeners) v = l->value_changed(v, source);
    value = v;
    refresh();
  }
  return true;
}

// Same path as set_value, but with filter_update_value, so listeners can treat the two kinds of
// change differently.
bool ControlInterface::update_value(double v, std::int32_t source) {
  NotifyingGuard guard(notifying);
  for (auto* l : listeners)
    if (!l->can_change(source)) return false;
  for (auto* l : listeners) v = l->filter_update_value(v, source);
  for (auto* l : listeners) v = l->value_changed(v, source);
  value = v;
  refresh();
  return true;
}

void ControlInterface::begin_edit(std::int32_t source) {
  NotifyingGuard guard(notifying);
  for (auto* l : listeners)
    if (!l->can_change(source)) return;
  for (auto* l : listeners) l->edit_begin(source);
}

// Asks no can_change, unlike begin_edit, so listeners can get edit_end without a matching
// edit_begin.
void ControlInterface::end_edit(std::int32_t source) {
  NotifyingGuard guard(notifying);
  for (auto* l : listeners) l->edit_end(source);
}

void ControlInterface::end_gesture() {
  NotifyingGuard guard(notifying);
  editing = false;
  for (auto* l : listeners) l->gesture_end();
  set_edit_state(false);
}

// The visible flag changes after the hooks here and in hide, so they still read the old state.
// Neither method touches shown.
void ControlInterface::show() {
  on_show(true);
  visible = true;
}

void ControlInterface::hide() {
  on_show(false);
  on_hide();
  visible = false;
}

void ControlInterface::set_position(Point p) {
  position = p;
  // With the parent at (100, 50), p = (10, 5) gives (110, 55). Otherwise abs_position waits for
  // the group's own set_position.
  if (parent && shown) abs_position = parent->position + p;
}

// Replaces the whole list; null leaves it empty. The former listeners are not deleted.
void ControlInterface::set_listener(EventListenerInterface* listener) {
  if (notifying) throw std::runtime_error("pengui::ControlInterface::set_listener() : Recursive call.");
  listeners.clear();
  if (listener) {
    listeners.push_back(listener);
    listener->set_control(this);
  }
}

void ControlInterface::push_back_listener(EventListenerInterface* listener) {
  if (notifying) throw std::runtime_error("pengui::ControlInterface::push_back_listener() : Recursive call.");
  if (!listener) return;
  // Order matters: filters and value_changed run in the order of insertion.
  listeners.push_back(listener);
  listener->set_control(this);
}

void ControlInterface::notify_action(std::int32_t code, MessageInterface* message) {
  NotifyingGuard guard(notifying);
  for (auto* l : listeners) l->on_action(code, message);
}

// Resets all entries, so pictures set earlier are lost; a negative count acts as 0.
void ControlInterface::set_nbr_pictures(int count) {
  pictures.assign(static_cast<std::size_t>(count < 0 ? 0 : count), PictureEntry{});
}

// Indices outside the list are ignored, so set_nbr_pictures has to come first.
void ControlInterface::set_picture(int index, const Picture& picture) {
  if (index < 0 || static_cast<std::size_t>(index) >= pictures.size()) return;
  pictures[static_cast<std::size_t>(index)] = {picture, true};
}

// Shifts the redraw area into the control's coordinates. An index out of range or an entry never
// set draws nothing, and the result is still 0.
std::int32_t ControlInterface::draw_picture(Redraw* redraw) {
  if (picture_index >= 0 && static_cast<std::size_t>(picture_index) < pictures.size() &&
      pictures[static_cast<std::size_t>(picture_index)].present)
    pictures[static_cast<std::size_t>(picture_index)].picture.draw(redraw->area - abs_position, redraw->buffer);
  return 0;
}

}  // namespace pengui
