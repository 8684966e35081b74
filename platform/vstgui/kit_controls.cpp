// Knob strip, value display, sliders, LED meter and two-state button.
#include "platform/vstgui/kit_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vstgui {

namespace {

// Runs a drag while the left button is held: each new pointer position gives a value through valueAt; the
// listener hears of every change. Ctrl at the press puts the default back instead.
template <typename ValueAt>
void dragValue(CControl* control, CDrawContext* context, CPoint where, ValueAt valueAt) {
  // The press that brought us here may be over before the first poll (a quick click): it still counts
  // as a left click unless only another button is down.
  long buttons = context->getMouseButtons();
  // Returning before anything is applied leaves the value alone and the listener unheard.
  if (!(buttons & kLButton) && (buttons & (kRButton | kMButton))) return;
  CControlListener* listener = control->getListener();
  // Clamps first and then compares, so a drag beyond an end of the range reports once and not at
  // every move. The value is set before the call, so the listener can read it from the control.
  auto apply = [&](float v) {
    v = std::clamp(v, control->getMin(), control->getMax());
    if (v == control->getValue()) return;
    control->setValue(v);
    if (listener) listener->valueChanged(context, control);
  };
  if (buttons & kControl) {
    apply(control->getDefaultValue());
    return;
  }
  // A position no pointer has, so the first round applies the press itself.
  CPoint last(-1 << 20, -1 << 20);
  // The button is already up: the press position counts once and the loop below does not run.
  if (!(buttons & kLButton)) apply(valueAt(where, buttons));
  while (buttons & kLButton) {
    if (!(where == last)) {
      apply(valueAt(where, buttons));
      last = where;
    }
    // The loop stays in the press handler until release, so the frame gets its idle call each
    // round; a control without a frame pumps the input itself.
    if (CFrame* frame = control->getFrame())
      frame->doIdleStuff();
    else
      Input().pump();
    // The modifiers are polled along with the buttons, so valueAt sees Shift pressed or let go
    // during the drag.
    buttons = context->getMouseButtons();
    context->getMouseLocation(where);
  }
}

}  // namespace

// ---- knob strip

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, long tag, int subPixmaps,
                     int heightOfOneImage, CBitmap* background, CPoint offset)
    : CControl(size, listener, tag, background),
      subPixmaps_(std::max(subPixmaps, 1)),
      heightOfOneImage_(heightOfOneImage),
      offset_(offset) {}

// Rounds to the nearest picture: with 64 pictures, 0.5 gives 31.5 + 0.5 = 32, and 1 gives 63, the
// last. The value is taken as 0 to 1, whatever the control's own limits are.
int CAnimKnob::frameIndex() const {
  const float v = std::clamp(value_, 0.0f, 1.0f);
  return static_cast<int>(v * static_cast<float>(subPixmaps_ - 1) + 0.5f);
}

void CAnimKnob::draw(CDrawContext* context) {
  if (background_) {
    // The pictures are stacked downward: frame 32 at a height of 30 starts 960 below the offset.
    const CPoint from(offset_.h, offset_.v + heightOfOneImage_ * frameIndex());
    if (transparent_)
      background_->drawTransparent(context, size_, from);
    else
      background_->draw(context, size_, from);
  }
  setDirty(false);
}

// Each value is computed from the press, not from the previous step, so rounding does not add up
// and a click without movement changes nothing.
void CAnimKnob::mouse(CDrawContext* context, CPoint& where) {
  const float start = value_;
  const int startY = where.v;
  dragValue(this, context, where, [&](const CPoint& p, long buttons) {
    // Vertical positions grow downward, so moving up raises the value. From 0.5, 50 pixels up give
    // 0.75, or 0.525 with Shift.
    const float range = buttons & kShift ? 2000.0f : 200.0f;
    return start + static_cast<float>(startY - p.v) / range;
  });
}

// ---- value display

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, long style)
    : CControl(size, nullptr, 0, background), style_(style) {}

std::string CParamDisplay::text() const {
  // Zeroed so that a converter which writes nothing gives an empty text. The converter is not told
  // the size and must keep to these 256 bytes.
  char buffer[256] = {};
  if (convert_)
    convert_(value_, buffer);
  else
    std::snprintf(buffer, sizeof buffer, "%2.2f", static_cast<double>(value_));
  buffer[sizeof buffer - 1] = 0;
  return buffer;
}

void CParamDisplay::draw(CDrawContext* context) {
  if (background_) {
    background_->draw(context, size_);
  } else if (!transparent_) {
    context->setFillColor(backColor_);
    context->fillRect(size_);
    // The frame comes after the fill, which covers the same rectangle and would paint over it.
    if (!(style_ & kNoFrame)) {
      context->setFrameColor(frameColor_);
      context->drawRect(size_);
    }
  }
  context->setFont(font_);
  const std::string s = text();
  // The shadow is drawn first, one pixel right and down, so that the text lies on top of it.
  if (style_ & kShadowText) {
    CRect shadow = size_;
    shadow.offset(1, 1);
    context->setFontColor(kBlackCColor);
    context->drawString(s.c_str(), shadow, align_);
  }
  context->setFontColor(fontColor_);
  context->drawString(s.c_str(), size_, align_);
  setDirty(false);
}

// ---- sliders

CSlider::CSlider(const CRect& size, CControlListener* listener, long tag, int minPos, int maxPos,
                 CBitmap* handle, CBitmap* background, CPoint offset, long style, bool horizontal)
    : CControl(size, listener, tag, background),
      minPos_(minPos),
      maxPos_(maxPos),
      handle_(handle),
      offset_(offset),
      style_(style),
      horizontal_(horizontal) {}

// With positions 10 to 110, a value of 0.25 gives 35, or 85 when the slider runs backwards. The
// result is in the same coordinates as size_, not relative to the control's edge.
int CSlider::handlePosition() const {
  float v = std::clamp(value_, 0.0f, 1.0f);
  if (backwards()) v = 1 - v;
  return minPos_ + static_cast<int>(std::lround(v * static_cast<float>(maxPos_ - minPos_)));
}

// The inverse of handlePosition, with the pointer at the middle of the handle: for a handle 20
// long and positions 10 to 110, a pointer at 45 gives (45 - 10 - 10) / 100 = 0.25.
float CSlider::valueAt(const CPoint& where) const {
  const int range = maxPos_ - minPos_;
  // Without a range there is nothing to divide by; returning the current value makes the drag
  // change nothing.
  if (range <= 0) return value_;
  const int half = handle_ ? (horizontal_ ? handle_->getWidth() : handle_->getHeight()) / 2 : 0;
  const int along = horizontal_ ? where.h - offsetHandle_.h : where.v - offsetHandle_.v;
  float v = static_cast<float>(along - half - minPos_) / static_cast<float>(range);
  v = std::clamp(v, 0.0f, 1.0f);
  return backwards() ? 1 - v : v;
}

void CSlider::draw(CDrawContext* context) {
  if (background_) {
    if (transparent_)
      background_->drawTransparent(context, size_, offset_);
    else
      background_->draw(context, size_, offset_);
  }
  if (handle_) {
    const int at = handlePosition();
    CRect r = horizontal_
                  ? CRect(at, size_.top, at + handle_->getWidth(), size_.top + handle_->getHeight())
                  : CRect(size_.left, at, size_.left + handle_->getWidth(), at + handle_->getHeight());
    // valueAt subtracts the same offset, which keeps the drawn handle and the pointer in step.
    r.offset(offsetHandle_.h, offsetHandle_.v);
    handle_->drawTransparent(context, r);
  }
  setDirty(false);
}

void CSlider::mouse(CDrawContext* context, CPoint& where) {
  // The position alone decides the value, so a press beside the handle brings its middle to the
  // pointer, and Shift has no effect here.
  dragValue(this, context, where, [this](const CPoint& p, long) { return valueAt(p); });
}

// ---- LED meter

CVuMeter::CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int nbLed, long style)
    : CControl(size, nullptr, 0, nullptr),
      on_(onBitmap),
      off_(offBitmap),
      nbLed_(std::max(nbLed, 1)),
      style_(style) {}

// Works on shown_, not value_, so draw has to update shown_ first. With 10 LEDs, 0.04 lights none
// and 0.05 is about where the first comes on.
int CVuMeter::litLeds() const {
  return static_cast<int>(std::clamp(shown_, 0.0f, 1.0f) * static_cast<float>(nbLed_) + 0.5f);
}

// Stays true while the shown level differs from the value, even after setDirty(false); this keeps
// the redraws coming until a falling level has arrived.
bool CVuMeter::isDirty() {
  return dirty_ || !drawn_ || shown_ != std::clamp(value_, 0.0f, 1.0f);
}

void CVuMeter::setDirty(bool state) {
  dirty_ = state;
}

void CVuMeter::draw(CDrawContext* context) {
  const float target = std::clamp(value_, 0.0f, 1.0f);
  // A rise shows at once, a fall takes one step of decrease_ per draw: from 0.8 toward 0.2 with a
  // step of 0.1 the next level is 0.7. The speed of the fall thus depends on how often draw runs.
  shown_ = target >= shown_ ? target : std::max(shown_ - decrease_, target);
  drawn_ = true;
  const int lit = litLeds();
  CRect onPart = size_, offPart = size_;
  if (style_ & kHorizontal) {
    // Multiplying before the division keeps the split exact to a pixel: 3 of 10 LEDs on a width of
    // 105 give 31.
    const int split = size_.left + lit * size_.width() / nbLed_;
    onPart.right = split;
    offPart.left = split;
  } else {
    // Vertical meters fill from the bottom, so the lit part lies below the split.
    const int split = size_.bottom - lit * size_.height() / nbLed_;
    onPart.top = split;
    offPart.bottom = split;
  }
  // Each part is taken from the same place in its bitmap as it has in the control, so both bitmaps
  // must show the whole meter. An empty part is skipped.
  if (on_ && onPart.width() > 0 && onPart.height() > 0)
    on_->draw(context, onPart, CPoint(onPart.left - size_.left, onPart.top - size_.top));
  if (off_ && offPart.width() > 0 && offPart.height() > 0)
    off_->draw(context, offPart, CPoint(offPart.left - size_.left, offPart.top - size_.top));
  dirty_ = false;
}

// ---- two-state button

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

void COnOffButton::draw(CDrawContext* context) {
  if (background_) {
    // The bitmap holds the off picture on top and the on picture directly below, each as tall as
    // the control.
    const CPoint from(0, value_ != 0 ? size_.height() : 0);
    if (transparent_)
      background_->drawTransparent(context, size_, from);
    else
      background_->draw(context, size_, from);
  }
  setDirty(false);
}

void COnOffButton::mouse(CDrawContext* context, CPoint&) {
  // A quick click may be released before this poll: only another button alone refuses it.
  const long buttons = context->getMouseButtons();
  if (!(buttons & kLButton) && (buttons & (kRButton | kMButton))) return;
  // Switches once, at the press, without waiting for the release. Any value other than 0 counts as
  // on and goes to 0.
  value_ = value_ != 0 ? 0.0f : 1.0f;
  if (listener_) listener_->valueChanged(context, this);
}

}  // namespace vstgui
