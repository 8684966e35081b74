/*
 * Defines the values passed to MessageHandlerInterface::process_message. A concrete message takes
 * its direction from MessageUp or MessageDown and may add a topic base such as MouseMessage, so a
 * dispatcher can cast to a direction, a topic or one exact kind. Down messages carry an area,
 * while up messages that ask for later deliveries, such as MouseCapture and SetTimer, name a
 * target handler.
 */
#pragma once
// Toolkit messages: built on the sender's stack, delivered synchronously by pointer, never queued. The
// receiver finds the kind by run-time type.
#include <cstdint>
#include <string>

#include "plugins/toolkit/geometry.h"

namespace pengui {

class MessageInterface {
 public:
  virtual ~MessageInterface() = default;
};

class MessageHandlerInterface {
 public:
  virtual ~MessageHandlerInterface() = default;
  // -1: not handled, 0: handled.
  virtual std::int32_t process_message(MessageInterface* message) = 0;
};

class MessageUp : public MessageInterface {};
class MessageDown : public MessageInterface {
 public:
  MessageDown() = default;
  explicit MessageDown(Rect a) : area(a) {}
  Rect area{};
};

// The topic bases stay outside MessageInterface, so a message that inherits a direction and a
// topic still has a single MessageInterface part and converts to it without ambiguity.
class GraphicMessage {
 public:
  virtual ~GraphicMessage() = default;
};
class MouseMessage {
 public:
  virtual ~MouseMessage() = default;
};
class KeyboardMessage {
 public:
  virtual ~KeyboardMessage() = default;
};
class TimerMessage {
 public:
  virtual ~TimerMessage() = default;
};

class Invalidate : public MessageUp, public GraphicMessage {
 public:
  explicit Invalidate(Rect r) : rect(r) {}
  Invalidate(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) : rect{l, t, r, b} {}
  Rect rect;
};

// The topic base comes first here, so the MessageInterface part need not start at the object's own
// address. Convert with a C++ cast, not by reinterpreting the pointer.
class Redraw : public GraphicMessage, public MessageDown {
 public:
  Redraw(RenderingBufferInterface* b, Rect a) : MessageDown(a), buffer(b) {}
  RenderingBufferInterface* buffer;
};

class MouseCapture : public MessageUp, public MouseMessage {
 public:
  MouseCapture(MessageHandlerInterface* t, std::int32_t m) : target(t), mode(m) {}
  MessageHandlerInterface* target;
  std::int32_t mode;
};

class MouseRelease : public MessageUp, public MouseMessage {
 public:
  explicit MouseRelease(MessageHandlerInterface* t, Point p = {0, 0}) : target(t), point(p) {}
  MessageHandlerInterface* target;
  Point point;
};

class MouseCaptureLost : public MessageDown, public MouseMessage {
 public:
  explicit MouseCaptureLost(Rect a = {}) : MessageDown(a) {}
};

class MouseMove : public MessageDown, public MouseMessage {
 public:
  MouseMove(Rect a, Point p) : MessageDown(a), point(p) {}
  Point point;
};

class MouseClick : public MessageDown, public MouseMessage {
 public:
  MouseClick(Rect a, Point p, std::int32_t b, std::int32_t m, std::int32_t d)
      : MessageDown(a), point(p), buttons(b), modifiers(m), double_click(d) {}
  Point point;
  // Zero means the button was let go: PotBase::press_starts_drag takes it as the end of a gesture
  // and any other value as a press.
  std::int32_t buttons;
  std::int32_t modifiers;
  std::int32_t double_click;
};

class SetTimer : public MessageUp, public TimerMessage {
 public:
  // Ids count from 1 for the life of the loaded library and are never reused.
  struct TimerIdGenerator {
    std::int32_t counter = 0;
    std::int32_t next() { return ++counter; }
  };
  static TimerIdGenerator generator;
  // The id is drawn and written to out_id during construction, before the message is sent. A
  // refused timer therefore has an id too, and PotBehaviour::begin keeps it only when the result
  // is 0.
  SetTimer(MessageHandlerInterface* t, float p, std::int32_t* out_id) : target(t), period(p), id(generator.next()) {
    if (out_id) *out_id = id;
  }
  MessageHandlerInterface* target;
  float period;
  std::int32_t id;
};

class ClearTimer : public MessageUp, public TimerMessage {
 public:
  explicit ClearTimer(std::int32_t i) : id(i) {}
  std::int32_t id;
};

class Notify : public MessageDown, public TimerMessage {
 public:
  Notify(std::int32_t i, double t) : id(i), time(t) {}
  std::int32_t id;
  // PotBehaviour subtracts sys::get_time_s() readings from this, so it must come from the same
  // clock.
  double time;
};

// Recognised by the control dispatcher; nothing sends it.
class KeyPressed : public MessageDown {};

class TextInputRequest : public MessageUp, public KeyboardMessage {
 public:
  // A null text or format becomes empty, since std::string must not be built from null.
  TextInputRequest(MessageHandlerInterface* t, const char* txt, Rect r, const char* fmt)
      : target(t), text(txt ? txt : ""), format(fmt ? fmt : ""), rect(r) {}
  MessageHandlerInterface* target;
  std::string text;
  std::string format;
  Rect rect;
};

class TextInputStop : public MessageUp, public KeyboardMessage {
 public:
  explicit TextInputStop(bool k) : keep(k) {}
  bool keep;
};

class TextInputFinished : public MessageDown, public KeyboardMessage {
 public:
  TextInputFinished(const char* t, bool a) : text(t ? t : ""), accepted(a) {}
  std::string text;
  std::string second;
  bool accepted;
};

// Always carries a rectangle that meets every node of a tree.
inline constexpr Rect kEverywhere{-32000, -32000, 32000, 32000};

class ShowObject : public MessageDown {
 public:
  ShowObject(Rect a, bool s) : MessageDown(a), shown(s) {}
  bool shown;
};

// Declared only, because menu.h includes this header and the request needs no more than a pointer.
class MenuList;
class MenuRequest : public MessageUp {
 public:
  MenuRequest(MenuList* m, std::int32_t px, std::int32_t py) : menu(m), x(px), y(py) {}
  MenuList* menu;
  std::int32_t x;
  std::int32_t y;
};

class MenuStop : public MessageUp {};

inline Rect point_area(Point p) { return {p.x, p.y, p.x, p.y}; }

}  // namespace pengui
