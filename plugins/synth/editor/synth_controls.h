// The synthesizer's bitmap controls: the control base with its linked values and common mouse handling, and
// the controls the editor places on its pages (and the rest of the set).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vstgui/vstgui.h"
#include "plugins/synth/synth_param.h"

namespace sorv::synth {

class SynthPlugin;

struct LinkedValue {
  std::int32_t tag = -1;
  float editValue = 0, pressValue = 0, value = 0, shownValue = 0, defaultValue = 0.5f;
};

// The control kinds the editor tells apart.
enum ControlKind : std::int32_t { kOrdinaryControl = 0, kPageSwitch = 10, kMultiLink = 13 };

class GuiControl : public vstgui::CControl {
 public:
  GuiControl(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, int links = 1);

  // Value accessors work on link 0.
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;
  void update(vstgui::CDrawContext* context) override;
  bool isDirty() override { return changed_ != 0; }
  void setDirty(bool state = true) override { changed_ = state ? 1 : 0; }
  void setValue(float v) override;
  float getValue() const override { return links_[0].editValue; }
  void setDefaultValue(float v) override;
  float getDefaultValue() const override { return links_[0].defaultValue; }
  void setTag(long tag) override { links_[0].tag = static_cast<std::int32_t>(tag); }
  long getTag() const override { return links_[0].tag; }

  virtual void SetValueOfTag(long tag, float v);
  // The first link whose edit value moved since the press; its press value catches up.
  virtual bool NextChangedLink(long& tag, float& value);
  virtual void SetKnobMode(bool circular) { knobMode_ = circular ? 1 : 0; }
  virtual void SetLinkTag(int i, long tag);
  virtual void SetDefaultOfTag(long tag, float v);
  virtual float ValueFromPoint(vstgui::CPoint& where);
  // Runs the press action; false when it finishes later (and reports to the owner then).
  virtual bool PressAction(vstgui::CPoint& where);
  virtual const char* GetText() const { return textPointer_.c_str(); }
  virtual void SetText(const char* text);

  float LinkValue(int i) const { return link(i).value; }
  long LinkTag(int i) const { return link(i).tag; }
  void SetLinkValue(vstgui::CDrawContext* context, int i, float v);
  void CommitValues();
  // Waits while the editor idles.
  void Wait(std::uint32_t ms);

  int LinkCount() const { return static_cast<int>(links_.size()); }
  int Kind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }
  bool Down() const { return down_ != 0; }
  bool Up() const { return up_ != 0; }
  bool HasPressAction() const { return pressAction_ != 0; }
  void SetPressAction(bool on) { pressAction_ = on ? 1 : 0; }
  bool Circular() const { return knobMode_ != 0; }
  float PressValue() const { return pressValue_; }
  const char* Text() const { return text_.data(); }
  vstgui::CControlListener* Owner() const { return owner_; }

 protected:
  const LinkedValue& link(int i) const {
    return links_[static_cast<std::size_t>(std::clamp(i, 0, LinkCount() - 1))];
  }
  void report(vstgui::CDrawContext* context);
  // The background piece under rect copied from the page picture.
  void drawBackground(vstgui::CDrawContext* context, const vstgui::CRect& rect);

  std::uint8_t down_ = 0, up_ = 0, pressAction_ = 0, changed_ = 1, knobMode_ = 1;
  float pressValue_ = -9.9f;
  std::string textPointer_;
  std::array<char, 128> text_{};
  vstgui::CControlListener* owner_;
  std::vector<LinkedValue> links_;
  std::int32_t kind_ = kOrdinaryControl;
  vstgui::CBitmap* pageBackground_ = nullptr;
};

class NeedleKnob : public GuiControl {
 public:
  NeedleKnob(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
             vstgui::CBitmap* background, vstgui::CBitmap* handle);
  void draw(vstgui::CDrawContext* context) override;
  float ValueFromPoint(vstgui::CPoint& where) override;
  float CircularValue(const vstgui::CPoint& where) const;
  float LinearValue(const vstgui::CPoint& where) const;

 protected:
  vstgui::CBitmap* handle_;
};

class StripKnob : public NeedleKnob {
 public:
  StripKnob(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, vstgui::CBitmap* background,
            vstgui::CBitmap* strip, int frames);
  void draw(vstgui::CDrawContext* context) override;
  // The strip cell a value shows: column and row of the frame.
  vstgui::CPoint FrameCell(float value) const;
  void SetTransparentDrawing(bool on) { transparentDrawing_ = on; }

 private:
  int frames_;
  bool transparentDrawing_ = false;
};

class SpinButton : public GuiControl {
 public:
  // Zones are inclusive rectangles.
  SpinButton(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
             const vstgui::CRect& textRect, const vstgui::CRect& upZone, const vstgui::CRect& downZone,
             vstgui::CBitmap* background, vstgui::CFont font, vstgui::CColor textColor);
  // The editor's 60 x 15 layout at (x, y).
  static SpinButton* Standard(int x, int y, vstgui::CControlListener* owner, long tag,
                              vstgui::CBitmap* background, vstgui::CColor textColor);
  void draw(vstgui::CDrawContext* context) override;
  float ValueFromPoint(vstgui::CPoint& where) override;
  void moveBy(int dx, int dy) override;

 private:
  vstgui::CRect textRect_, upZone_, downZone_;
  vstgui::CFont font_;
  vstgui::CColor textColor_;
};

class ActionButton : public GuiControl {
 public:
  ActionButton(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, SynthPlugin* plugin,
               int command, int argument, const char* textArgument = "");
  void draw(vstgui::CDrawContext*) override { CommitValues(); }
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;

 private:
  SynthPlugin* plugin_;
  int command_, argument_;
  std::string textArgument_;
};

// Opens the system's file dialog without blocking; the chosen path (or the empty text) reaches the owner
// when the dialog ends. The dialog starts in the folder kept under the settings value and keeps the new one.
class FileDialogControl : public GuiControl {
 public:
  FileDialogControl(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag);
  void draw(vstgui::CDrawContext*) override { CommitValues(); }
  bool PressAction(vstgui::CPoint& where) override;
  void SetDialog(const char* title, const char* filterName, const char* pattern, const char* settingName,
                 int mode);
  bool Busy() const { return busy_; }

 private:
  void finish(const std::string& result);
  std::string title_ = "File Dialog", filterName_ = "Any File", pattern_ = "*.*", setting_ = "FileDialog";
  int mode_ = 0;
  bool busy_ = false;
  std::shared_ptr<FileDialogControl*> alive_;
};

class LedControl : public GuiControl {
 public:
  LedControl(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, vstgui::CBitmap* bitmap);
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext*, vstgui::CPoint&) override {}

 private:
  vstgui::CBitmap* bitmap_;
};

class CycleSwitch : public GuiControl {
 public:
  CycleSwitch(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, vstgui::CBitmap* bitmap,
              int states);
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;
  int Frame() const;

 private:
  vstgui::CBitmap* bitmap_;
  int states_;
};

class GridSelector : public GuiControl {
 public:
  GridSelector(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, int columns, int rows,
               bool rowMajor, vstgui::CBitmap* bitmap);
  void draw(vstgui::CDrawContext* context) override;
  float ValueFromPoint(vstgui::CPoint& where) override;
  // The selected cell's rectangle (frame pixels) for the current value.
  vstgui::CRect SelectedCell() const;

 private:
  vstgui::CBitmap* bitmap_;
  int columns_, rows_;
  bool rowMajor_;
  int cellWidth_, cellHeight_;
};

class ValueDisplay : public GuiControl {
 public:
  ValueDisplay(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
               vstgui::CBitmap* background, const ParamInfo& range);
  virtual void SetFont(vstgui::CFont font) { font_ = font; }
  virtual void SetTextColor(vstgui::CColor c) { textColor_ = c; }
  virtual void SetFillColor(vstgui::CColor c) { fillColor_ = c; }
  virtual void SetTextMode(vstgui::CHoriTxtAlign mode) { textMode_ = mode; }
  void SetTimeMode(int mode);
  int TimeMode() const { return timeMode_; }
  std::string DisplayText() const;
  void draw(vstgui::CDrawContext* context) override;
  float ValueFromPoint(vstgui::CPoint& where) override;

 private:
  ParamInfo range_;
  vstgui::CFont font_ = vstgui::kNormalFontSmall;
  vstgui::CColor textColor_ = vstgui::kBlackCColor, fillColor_ = vstgui::kWhiteCColor;
  vstgui::CHoriTxtAlign textMode_ = vstgui::kCenterText;
  int timeMode_ = 0;
};

// ---- the rest of the set (the editor places none of these)

class PictureControl : public GuiControl {
 public:
  PictureControl(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
                 vstgui::CBitmap* background, vstgui::CBitmap* overlay, int handleHeight);
  void draw(vstgui::CDrawContext* context) override;
  float ValueFromPoint(vstgui::CPoint& where) override;

 private:
  vstgui::CBitmap* overlay_;
  int handleHeight_;
};

class ListSelector : public GuiControl {
 public:
  ListSelector(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, vstgui::CBitmap* bitmap,
               const ParamInfo& range);
  void SetRange(const ParamInfo& range);
  bool isDirty() override;
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;

 private:
  vstgui::CBitmap* bitmap_;
  ParamInfo range_, drawnRange_{};
};

class KeyboardControl : public GuiControl {
 public:
  KeyboardControl(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, vstgui::CBitmap* keys,
                  int octaves = 5);
  void SetKey(int note, int velocity);
  int WhiteKeyWidth() const { return 648 / (7 * octaves_ + 1); }
  // The note and velocity a point means (velocity 0: outside the keys).
  std::pair<int, int> NoteAt(const vstgui::CPoint& where) const;
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;

 private:
  vstgui::CBitmap* keys_;
  int octaves_;
  std::array<std::uint8_t, 128> velocities_{};
};

class LabelButton : public GuiControl {
 public:
  LabelButton(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
              vstgui::CBitmap* background, vstgui::CFont font, vstgui::CColor color,
              vstgui::CHoriTxtAlign mode);
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;

 private:
  vstgui::CFont font_;
  vstgui::CColor color_;
  vstgui::CHoriTxtAlign mode_;
};

// A grid of cells numbered from 1; a click selects the cell under the pointer (value (n + 1) / cells), and
// a second click on the selected cell clears it to 0.
class SliderControl : public GuiControl {
 public:
  SliderControl(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, vstgui::CBitmap* bitmap,
                int columns, int rows);
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;

 private:
  vstgui::CBitmap* bitmap_;
  int columns_, rows_;
};

class NumberDisplay : public GuiControl {
 public:
  NumberDisplay(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
                vstgui::CBitmap* background, const ParamInfo& range, vstgui::CColor color);
  std::string DisplayText() const;
  void draw(vstgui::CDrawContext* context) override;
  float ValueFromPoint(vstgui::CPoint& where) override;

 private:
  ParamInfo range_;
  vstgui::CColor color_;
};

class RangeSlider : public GuiControl {
 public:
  RangeSlider(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, int links,
              vstgui::CBitmap* background);
  void SetSamples(std::vector<float> samples, bool differences);
  int MarkerX(int i) const;
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;
  // The marker a press at x takes (ties go to the higher one).
  int NearestMarker(int x) const;

 private:
  std::vector<float> samples_;
  bool differences_ = false;
};

class StaticPicture : public GuiControl {
 public:
  StaticPicture(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
                vstgui::CBitmap* bitmap);
  void update(vstgui::CDrawContext* context) override { draw(context); }
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext*, vstgui::CPoint&) override {}

 private:
  vstgui::CBitmap* bitmap_;
};

class BitmapSlider : public GuiControl {
 public:
  BitmapSlider(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag,
               vstgui::CBitmap* background, vstgui::CBitmap* handle);
  void draw(vstgui::CDrawContext* context) override;
  float ValueFromPoint(vstgui::CPoint& where) override;
  bool Horizontal() const { return size_.width() > size_.height(); }
  int Track() const;

 private:
  vstgui::CBitmap* handle_;
};

class PreviewPad : public GuiControl {
 public:
  PreviewPad(const vstgui::CRect& size, vstgui::CControlListener* owner, long tag, vstgui::CBitmap* bitmap,
             SynthPlugin* plugin);
  int VelocityAt(int x) const;
  void draw(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;

 private:
  vstgui::CBitmap* bitmap_;
  SynthPlugin* plugin_;
};

// The value display's text in time mode m (12 or 24 semitones): "-%1d:%02d" or "%1d:%02d".
std::string TimeText(int mode, float value);
// Curve position of a fraction and its inverse (the 0.01 threshold keeps near-straight curves straight).
float CurvePosition(float p, float curve);
float CurveFraction(float x, float curve);

}  // namespace sorv::synth
