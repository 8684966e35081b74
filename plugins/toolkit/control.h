/*
 * Ties a control to the listeners that watch, veto and alter its changes. Messages enter at
 * process_message and values at set_value or update_value; both walk the listener list under a
 * NotifyingGuard. A control overrides the on_ slots it needs, while the defaults either pass the
 * message to the parent group or answer -1. DefaultEventListener accepts everything and relays a
 * part of the calls to an optional forward target. Controls, listeners and parents are linked by
 * plain pointers, and none of these classes deletes what it points to.
 */
#pragma once
// The base of every control: value, positions, flags, pictures, listeners, and the one message entry that
// finds a message's kind and calls the matching slot with the listeners around it.
#include <cstdint>
#include <vector>

#include "plugins/toolkit/messages.h"
#include "plugins/toolkit/picture.h"

namespace pengui {

class ControlInterface;

// The calls a control makes on its listeners. They run while the control's notifying flag is up,
// apart from set_control, so an implementation must not add or replace listeners of that control
// from inside them.
class EventListenerInterface {
 public:
  virtual ~EventListenerInterface() = default;
  virtual void gesture_begin() = 0;
  virtual void gesture_end() = 0;
  // Returning false from a single listener blocks set_value, update_value and begin_edit for the
  // whole list.
  virtual bool can_change(std::int32_t source) = 0;
  virtual bool edit_begin(std::int32_t source) = 0;
  virtual void edit_end(std::int32_t source) = 0;
  // The returned value replaces the one passed on to the next listener, and the last one is stored
  // in the control; a listener that only observes must return its argument.
  virtual double value_changed(double value, std::int32_t source) = 0;
  virtual double filter_set_value(double value, std::int32_t source) = 0;
  virtual double filter_update_value(double value, std::int32_t source) = 0;
  virtual void on_action(std::int32_t code, MessageInterface* message) = 0;
  virtual double to_control_value(double value) = 0;
  virtual double from_control_value(double value) = 0;
  virtual void before_message(MessageInterface* message) = 0;
  virtual void after_message(MessageInterface* message) = 0;
  // Called when the listener is put on a control's list, so it knows whom it serves.
  virtual ControlInterface* set_control(ControlInterface* control) = 0;
  virtual ControlInterface* get_control() = 0;
};

// What a DefaultEventListener forwards to: value changes and the messages around a control's handling.
class ListenerForwardTarget {
 public:
  virtual ~ListenerForwardTarget() = default;
  virtual void forward_value(double value, std::int32_t source) = 0;
  virtual void forward_before(MessageInterface* message) = 0;
  virtual void forward_after(MessageInterface* message) = 0;
  // The listener that forwards here, written by DefaultEventListener::set_forward.
  EventListenerInterface* back = nullptr;
};

// A neutral listener: it vetoes nothing and returns values as they came, so a subclass overrides
// just the calls it cares about.
class DefaultEventListener : public EventListenerInterface {
 public:
  void gesture_begin() override {}
  void gesture_end() override {}
  bool can_change(std::int32_t) override { return true; }
  bool edit_begin(std::int32_t) override { return true; }
  void edit_end(std::int32_t) override {}
  // The target hears of the value before the control has stored it, and cannot alter it because
  // forward_value returns nothing.
  double value_changed(double value, std::int32_t source) override {
    if (forward) forward->forward_value(value, source);
    return value;
  }
  double filter_set_value(double value, std::int32_t) override { return value; }
  double filter_update_value(double value, std::int32_t) override { return value; }
  void on_action(std::int32_t, MessageInterface*) override {}
  double to_control_value(double value) override { return value; }
  double from_control_value(double value) override { return value; }
  void before_message(MessageInterface* m) override {
    if (forward) forward->forward_before(m);
  }
  void after_message(MessageInterface* m) override {
    if (forward) forward->forward_after(m);
  }
  ControlInterface* set_control(ControlInterface* c) override { return control = c; }
  ControlInterface* get_control() override { return control; }
  // Links both ways for a target; null just stops the forwarding.
  virtual void set_forward(ListenerForwardTarget* target) {
    forward = target;
    if (target) target->back = this;
  }

  ControlInterface* control = nullptr;
  ListenerForwardTarget* forward = nullptr;
};

// One entry of a picture list: a picture and whether it was set.
struct PictureEntry {
  Picture picture;
  bool present = false;
};

class CtrlGroupItem;

// Two flags govern display: shown comes from the tree through ShowObject and gates redraw and
// invalidation, while visible is switched by show and hide and gates the start of a gesture.
class ControlInterface : public BoundingBoxDefaultChecker, public MessageHandlerInterface {
 public:
  ~ControlInterface() override = default;
  // Window point: subtracts abs_position, then the box test.
  bool is_inside(Point p) const override { return BoundingBoxDefaultChecker::is_inside(p - abs_position); }
  // Runs after every stored value; an override that does not call invalidate also gives up the
  // default repaint.
  virtual void refresh() { invalidate(); }
  virtual void on_hide() {}
  // Receives true when a press opens a gesture and false from end_gesture, each time after the
  // listeners were told.
  virtual void set_edit_state(bool) {}
  virtual void on_show(bool) {}
  virtual void notify_state(bool) {}
  // Invalidation, capture, release and timer requests need something above the control, so their
  // defaults climb to the parent. An override that still wants the request to take effect has to
  // call to_parent itself.
  virtual std::int32_t on_invalidate(Invalidate* m) { return to_parent(m); }
  virtual std::int32_t on_redraw(Redraw*) { return -1; }
  virtual std::int32_t on_mouse_capture(MouseCapture* m) { return to_parent(m); }
  virtual std::int32_t on_mouse_release(MouseRelease* m) { return to_parent(m); }
  virtual std::int32_t on_mouse_capture_lost(MouseCaptureLost*) { return -1; }
  virtual std::int32_t on_mouse_move(MouseMove*) { return -1; }
  virtual std::int32_t on_mouse_click(MouseClick*) { return -1; }
  virtual std::int32_t on_set_timer(SetTimer* m) { return to_parent(m); }
  virtual std::int32_t on_clear_timer(ClearTimer* m) { return to_parent(m); }
  virtual std::int32_t on_notify(Notify*) { return -1; }
  virtual std::int32_t on_key_pressed(KeyPressed*) { return -1; }
  virtual std::int32_t on_text_input_finished(TextInputFinished*) { return -1; }
  virtual std::int32_t on_show_object(ShowObject*) { return -1; }
  virtual void invalidate();

  std::int32_t process_message(MessageInterface* message) override;

  bool set_value(double value, std::int32_t source);
  bool update_value(double value, std::int32_t source);
#if SORV_TOOLKIT_REVISION != 1
  // Goes through set_value, so a listener can refuse or alter the default like any other value.
  bool reset_value(std::int32_t source) { return set_value(default_value, source); }
#endif
  double get_value() const { return value; }
  void begin_edit(std::int32_t source);
  void end_edit(std::int32_t source);
  void end_gesture();
  bool is_editing() const { return editing; }
  bool is_visible() const { return visible; }
  void show();
  void hide();
  void set_position(Point p);
  Point get_position() const { return position; }
  // Only stores the pointer; CtrlGroupItem::add_control also lists the control and sends it the
  // shown state.
  void set_parent(CtrlGroupItem* node) { parent = node; }
  void clear_parent() { parent = nullptr; }
  void set_listener(EventListenerInterface* listener);
  void push_back_listener(EventListenerInterface* listener);
  // The first listener on the list, or null when there is none.
  EventListenerInterface* get_listener() const { return listeners.empty() ? nullptr : listeners.front(); }
  void notify_action(std::int32_t code, MessageInterface* message);
  void set_nbr_pictures(int count);
  void set_picture(int index, const Picture& picture);
  // Any index is accepted here, since draw_picture checks the range.
  void set_picture_index(int index) {
    picture_index = index;
    invalidate();
  }
  std::int32_t draw_picture(Redraw* redraw);

  // No range is enforced here; limits are up to the filters of the listeners.
  double value = 0;
#if SORV_TOOLKIT_REVISION != 1
  // This member depends on the macro, so all code sharing the class must be built with the same
  // setting or the object layouts differ.
  double default_value = 0.5;
#endif
  // Window coordinates, the parent's position plus this control's own; kept separately for hit
  // tests and drawing.
  Point abs_position{0, 0};
  Point position{0, 0};
  bool visible = true;
  bool editing = false;
  bool hovered = false;
  CtrlGroupItem* parent = nullptr;
  std::vector<EventListenerInterface*> listeners;
  // Starts false, so nothing is drawn or invalidated until a ShowObject arrives.
  bool shown = false;
  bool notifying = false;
  std::vector<PictureEntry> pictures;
  // The initial -1 selects no picture.
  std::int32_t picture_index = -1;

 protected:
  std::int32_t to_parent(MessageInterface* m);
  // The multimedia clock in seconds.
  static double now();
};

// Restores the re-entrance guard on every way out.
class NotifyingGuard {
 public:
  // Saves the old flag before raising it, which makes nesting work: set_value saves false, the
  // process_message inside its refresh saves true and puts true back, and only the outer guard
  // returns the flag to false.
  explicit NotifyingGuard(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~NotifyingGuard() { flag_ = saved_; }
  // A copy would write the saved flag back a second time, at the wrong moment.
  NotifyingGuard(const NotifyingGuard&) = delete;
  NotifyingGuard& operator=(const NotifyingGuard&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace pengui
