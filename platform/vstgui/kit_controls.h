// The bitmap controls of the dynamics editors: a knob shown as a strip of frames, a text display of a
// value, horizontal and vertical sliders, an LED meter and a two-state button.
//
// Values run from 0 to 1. Drags poll the buttons and the pointer through the drawing context and keep the
// editor alive with the frame's doIdleStuff; Ctrl with the left button puts the default value back.
#pragma once

#include "platform/vstgui/vstgui.h"

namespace vstgui {

// Styles of displays, sliders and meters.
enum : long {
  kHorizontal = 1 << 0,
  kVertical = 1 << 1,
  kShadowText = 1 << 2,
  kLeft = 1 << 3,    // horizontal slider: 0 at the left
  kRight = 1 << 4,   // horizontal slider: 0 at the right
  kTop = 1 << 5,     // vertical slider: 0 at the top
  kBottom = 1 << 6,  // vertical slider: 0 at the bottom
  kNoFrame = 1 << 11
};

// A knob drawn as one of the frames of a vertical strip: frame round(value · (frames − 1)).
class CAnimKnob : public CControl {
 public:
  CAnimKnob(const CRect& size, CControlListener* listener, long tag, int subPixmaps, int heightOfOneImage,
            CBitmap* background, CPoint offset = {});
  int frameIndex() const;
  void draw(CDrawContext* context) override;
  // Vertical drag: 200 pixels cover the range (2000 with Shift), up raises the value.
  void mouse(CDrawContext* context, CPoint& where) override;

 private:
  int subPixmaps_, heightOfOneImage_;
  CPoint offset_;
};

// A text of the value, by a converter when one is set, else "%2.2f".
class CParamDisplay : public CControl {
 public:
  using Converter = void (*)(float value, char* text);
  CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);
  void setStringConvert(Converter converter) { convert_ = converter; }
  void setFont(CFont font) { font_ = font; }
  void setFontColor(CColor c) { fontColor_ = c; }
  void setBackColor(CColor c) { backColor_ = c; }
  void setFrameColor(CColor c) { frameColor_ = c; }
  void setHoriAlign(CHoriTxtAlign a) { align_ = a; }
  std::string text() const;
  void draw(CDrawContext* context) override;

 private:
  Converter convert_ = nullptr;
  long style_;
  CFont font_ = kSystemFont;
  CColor fontColor_ = kWhiteCColor, backColor_ = kBlackCColor, frameColor_ = kBlackCColor;
  CHoriTxtAlign align_ = kCenterText;
};

// A handle bitmap over a track bitmap. minPos and maxPos are the frame coordinates (x for horizontal, y for
// vertical) of the handle's first pixel at the two ends; offset is the track bitmap's piece, handleOffset
// moves the handle against the control's corner.
class CSlider : public CControl {
 public:
  CSlider(const CRect& size, CControlListener* listener, long tag, int minPos, int maxPos, CBitmap* handle,
          CBitmap* background, CPoint offset, long style, bool horizontal);
  void setOffsetHandle(CPoint p) { offsetHandle_ = p; }
  // Frame position of the handle's first pixel for the current value.
  int handlePosition() const;
  void draw(CDrawContext* context) override;
  // A press puts the handle's centre under the pointer, a drag moves it.
  void mouse(CDrawContext* context, CPoint& where) override;

 private:
  bool backwards() const { return horizontal_ ? (style_ & kRight) != 0 : (style_ & kBottom) != 0; }
  float valueAt(const CPoint& where) const;
  int minPos_, maxPos_;
  CBitmap* handle_;
  CPoint offset_, offsetHandle_;
  long style_;
  bool horizontal_;
};

class CHorizontalSlider : public CSlider {
 public:
  CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, int minPos, int maxPos,
                    CBitmap* handle, CBitmap* background, CPoint offset = {}, long style = kLeft)
      : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style, true) {}
};

class CVerticalSlider : public CSlider {
 public:
  CVerticalSlider(const CRect& size, CControlListener* listener, long tag, int minPos, int maxPos,
                  CBitmap* handle, CBitmap* background, CPoint offset = {}, long style = kBottom)
      : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style, false) {}
};

// LEDs from a lit and an unlit bitmap. A rising value shows at once; a falling one comes down by at most
// the decrease step per redraw, and the meter stays dirty until it has reached the value.
class CVuMeter : public CControl {
 public:
  CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int nbLed, long style = kVertical);
  void setDecreaseStepValue(float step) { decrease_ = step; }
  float shownValue() const { return shown_; }
  int litLeds() const;  // of the shown value
  bool isDirty() override;
  void setDirty(bool state = true) override;
  void draw(CDrawContext* context) override;

 private:
  CBitmap *on_, *off_;
  int nbLed_;
  long style_;
  float decrease_ = 0.1f, shown_ = 0;
  bool drawn_ = false;
};

// Off state in the bitmap's top half, on state below; a left click toggles between 0 and 1.
class COnOffButton : public CControl {
 public:
  COnOffButton(const CRect& size, CControlListener* listener, long tag, CBitmap* background);
  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where) override;
};

}  // namespace vstgui
