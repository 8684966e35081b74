/*
 * Draws the editor's controls and turns mouse input into parameter values. GuiControl keeps one or
 * more links, each with the current value, the value last drawn, and an edit value paired with the
 * one from the press. A gesture writes the edit value and calls report, which tells the owner; the
 * current value changes only through setValue or SetValueOfTag. Subclasses supply the drawing, and
 * either a ValueFromPoint for the shared mouse loop or a mouse method of their own. Each draw ends
 * in CommitValues, which marks the values as shown; without it the control would stay dirty.
 */
#include "plugins/synth/editor/synth_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "plugins/synth/synth_plugin.h"
#include "plugins/synth/synth_support.h"

namespace sorv::synth {

using vstgui::CBitmap;
using vstgui::CColor;
using vstgui::CDrawContext;
using vstgui::CPoint;
using vstgui::CRect;

namespace {

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

bool inside(const CRect& zone, const CPoint& p) {  // the zone's right and bottom included
  return p.h >= zone.left && p.h <= zone.right && p.v >= zone.top && p.v <= zone.bottom;
}

constexpr long kLeftOrRight = vstgui::kLButton | vstgui::kRButton;

// One state down (the left button) or up, past either end round to the other.
float wrappedStep(float value, float s, bool down) {
  if (down) {
    const float v = value - s;
    // With a step of 0.5, going down from 0.5 gives 0, which is kept, and from 0 gives -0.5, which
    // is below -0.49 and wraps to 1. The 0.01 of slack absorbs rounding.
    return v < 0.01f - s ? 1.0f : v;
  }
  const float v = value + s;
  // The mirror case: with a step of 0.5, 1.0 becomes 1.5, above 1.49, and wraps to 0, while 0.5
  // becomes 1.0 and stays.
  return v > s + 0.99f ? 0.0f : v;
}

// The "%0.<decimals>f" text of a value scaled to the parameter's range.
std::string rangeText(const ParamInfo& range, float value) {
  char format[16], text[64];
  // Builds a format such as %0.2f. Limiting the decimals to a single digit keeps the format valid
  // and within its buffer.
  std::snprintf(format, sizeof format, "%%0.%df", std::clamp(static_cast<int>(range.decimals), 0, 9));
  // The range limits are scaled by a power of ten. With minimum 0, maximum 500 and one decimal, a
  // value of 0.25 gives 500 * 0.25 / 10 = 12.5.
  const double scale = std::pow(10.0, range.decimals);
  std::snprintf(text, sizeof text, format,
                value * (range.maximum - range.minimum) / scale + range.minimum / scale);
  return text;
}

}  // namespace

// The inverse of CurveFraction. Both map 0 to 0 and 1 to 1, and c sets how far the curve bends
// between them.
float CurvePosition(float p, float c) {
  // As c nears 0 the formula turns into 0 / 0 while the curve turns into a straight line, so the
  // input is returned as it is.
  if (std::fabs(c) <= 0.01f) return p;
  // With c = 2 and p = 0.5 this is ln(6.389 * 0.5 + 1) / 2, about 0.717; CurveFraction(0.717, 2)
  // leads back to 0.5.
  return static_cast<float>(std::log((std::exp(double(c)) - 1) * p + 1) / c);
}

float CurveFraction(float x, float c) {
  if (std::fabs(c) <= 0.01f) return x;
  return static_cast<float>((std::exp(double(c) * x) - 1) / (std::exp(double(c)) - 1));
}

std::string TimeText(int m, float value) {
  // Counts hundredths from -100 * m to 100 * m, with 0 in the middle. For m = 12, a value of 0
  // gives -12:00, 0.5 gives 0:00 and 0.75 gives 6:00.
  const long c = std::lround(double(m) * 200 * value - double(m) * 100);
  char text[32];
  // Negative counts get their sign from the format. Plain division would lose it for small ones:
  // -50 / 100 is 0, yet the text must be -0:50.
  if (c < 0)
    std::snprintf(text, sizeof text, "-%1ld:%02ld", -c / 100, -c % 100);
  else
    std::snprintf(text, sizeof text, "%1ld:%02ld", c / 100, c % 100);
  return text;
}

// ---- GuiControl

GuiControl::GuiControl(const CRect& size, vstgui::CControlListener* owner, long tag, int links)
    : vstgui::CControl(size, owner, tag),
      owner_(owner),
      links_(static_cast<std::size_t>(std::max(links, 1))) {
  // The link list has at least one entry even when fewer were asked for, so links_[0] can be used
  // without a check. It carries the control's own tag; further links get theirs through
  // SetLinkTag.
  links_[0].tag = static_cast<std::int32_t>(tag);
  if (links > 1) kind_ = kMultiLink;
}

// The base paints nothing but still commits, so a control without its own drawing does not stay
// dirty.
void GuiControl::draw(CDrawContext*) {
  CommitValues();
}

void GuiControl::update(CDrawContext* context) {
  if (changed_) draw(context);
}

// Stored without clamping, unlike SetValueOfTag. The comparison is with the value last drawn;
// coming back to it does not clear a flag raised earlier, which costs at most one more draw.
void GuiControl::setValue(float v) {
  links_[0].value = v;
  if (v != links_[0].shownValue) changed_ = 1;
}

void GuiControl::setDefaultValue(float v) {
  links_[0].defaultValue = clamp01(v);
}

// Stops at the first link with the tag, whereas SetDefaultOfTag goes on to all links that carry
// it.
void GuiControl::SetValueOfTag(long tag, float v) {
  for (LinkedValue& l : links_)
    if (l.tag == tag) {
      l.value = clamp01(v);
      if (l.value != l.shownValue) changed_ = 1;
      return;
    }
}

// Hands out one edited link per call and marks it as taken by setting its press value to the edit
// value. Call it until it returns false: after edits to two links it answers true twice.
bool GuiControl::NextChangedLink(long& tag, float& value) {
  for (LinkedValue& l : links_)
    if (l.editValue != l.pressValue) {
      tag = l.tag;
      value = l.editValue;
      l.pressValue = l.editValue;
      return true;
    }
  return false;
}

void GuiControl::SetLinkTag(int i, long tag) {
  if (i >= 0 && i < LinkCount()) links_[static_cast<std::size_t>(i)].tag = static_cast<std::int32_t>(tag);
}

void GuiControl::SetDefaultOfTag(long tag, float v) {
  for (LinkedValue& l : links_)
    if (l.tag == tag) l.defaultValue = clamp01(v);
}

float GuiControl::ValueFromPoint(CPoint&) {
  return 0;
}

// True makes mouse report at once. FileDialogControl returns false because its result comes later,
// through finish.
bool GuiControl::PressAction(CPoint&) {
  return true;
}

void GuiControl::SetText(const char* text) {
  // Unchanged text causes no redraw. The comparison covers just the part that fits, so a long text
  // that was cut on storing still counts as equal to itself.
  if (!text || std::strncmp(text, text_.data(), text_.size() - 1) == 0) return;
  std::strncpy(text_.data(), text, text_.size() - 1);
  // strncpy writes no terminator when the text fills the buffer.
  text_.back() = 0;
  changed_ = 1;
}

// Changes the edit value only, then reports; NextChangedLink can tell which link it was. An index
// out of range is ignored.
void GuiControl::SetLinkValue(CDrawContext* context, int i, float v) {
  if (i < 0 || i >= LinkCount()) return;
  links_[static_cast<std::size_t>(i)].editValue = v;
  report(context);
}

void GuiControl::CommitValues() {
  for (LinkedValue& l : links_) l.shownValue = l.value;
  changed_ = 0;
}

// Waits without sleeping: idle work and input go on, so the window stays alive while a button is
// held.
void GuiControl::Wait(std::uint32_t ms) {
  vstgui::InputSource& input = vstgui::Input();
  const std::uint32_t start = input.ticks();
  // Unsigned subtraction survives a wrap of the counter: a start of 0xFFFFFFF0 and a reading of
  // 0x10 give 32 ms.
  while (input.ticks() - start < ms) {
    if (frame_)
      frame_->doIdleStuff();
    else
      input.pump();
  }
}

void GuiControl::report(CDrawContext* context) {
  if (owner_) owner_->valueChanged(context, this);
}

void GuiControl::drawBackground(CDrawContext* context, const CRect& rect) {
  // The rectangle's own position is also the offset into the bitmap, so the control shows the part
  // of the page it lies on.
  if (pageBackground_) pageBackground_->draw(context, rect, CPoint(rect.left, rect.top));
}

void GuiControl::mouse(CDrawContext* context, CPoint& where) {
  long buttons = context->getMouseButtons();
  LinkedValue& l0 = links_[0];
  l0.editValue = l0.value;
  // Edit and press value start out equal, so NextChangedLink has nothing to give for link 0 until
  // the gesture changes it.
  l0.pressValue = l0.editValue;
  // Kept for the whole gesture as the base of relative drags such as NeedleKnob::LinearValue.
  pressValue_ = l0.editValue;
  down_ = up_ = 0;
  // Controls with a press action skip the modifiers and the drag loop below altogether.
  if (pressAction_) {
    if (PressAction(where)) report(context);
    return;
  }
  if (buttons & vstgui::kControl) {
    // A click with Control held sets the default value, whatever the point.
    l0.editValue = l0.defaultValue;
    report(context);
    return;
  }
  if ((buttons & vstgui::kAlt) && (buttons & kLeftOrRight)) {
    // The upper half steps up and the lower half down. The edit value stays as it was, so the
    // owner has to take the step from up_ and down_.
    up_ = where.v < (size_.top + size_.bottom) / 2 ? 1 : 0;
    down_ = up_ ? 0 : 1;
    report(context);
    // One step about every 200 ms while the button stays down.
    for (;;) {
      // Five waits of 40 ms with a look at the button before each, so a release ends the repeat
      // within about one wait and not after the full 200 ms.
      for (int i = 0; i < 5; ++i) {
        if (!(context->getMouseButtons() & kLeftOrRight)) return;
        Wait(40);
      }
      if (!(context->getMouseButtons() & kLeftOrRight)) return;
      report(context);
    }
  }
  if (!(buttons & kLeftOrRight)) return;  // the middle button alone
  while (buttons & kLeftOrRight) {
    l0.editValue = clamp01(ValueFromPoint(where));
    // Compared with the value at the press, so a click that moves nothing is not reported.
    // SpinButton leaves the value alone and sets up_ or down_, which is reported all the same.
    if (l0.editValue != pressValue_ || up_ || down_) report(context);
    if (frame_)
      frame_->doIdleStuff();
    else
      vstgui::Input().pump();
    // Slows the repeat of a held spin button to about one step per 200 ms; plain drags go on
    // without a delay.
    if (up_ || down_)
      for (int i = 0; i < 5 && (context->getMouseButtons() & kLeftOrRight); ++i) Wait(40);
    // Button and position are read after the idle work, so the next pass uses the latest input.
    buttons = context->getMouseButtons();
    context->getMouseLocation(where);
  }
}

// ---- knobs

NeedleKnob::NeedleKnob(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* background,
                       CBitmap* handle)
    : GuiControl(size, owner, tag), handle_(handle) {
  pageBackground_ = background;
}

void NeedleKnob::draw(CDrawContext* context) {
  drawBackground(context, size_);
  if (handle_ && handle_->isLoaded()) {
    // The handle is a dot on a circle, at the value's angle of the 300-degree arc.
    const double a = links_[0].value / 0.19098549 - 2.618;
    // Keeps the whole handle inside the control: a 25-pixel knob with a 5-pixel handle gets a
    // radius of 12 - 2 - 1 = 9.
    const int r = std::min(size_.width(), size_.height()) / 2 - handle_->getWidth() / 2 - 1;
    // A value of 0.5 gives 0.5 / 0.19098549 - 2.618 = 0, which is straight up; sine then moves x
    // and cosine y.
    const int cx = size_.left + size_.width() / 2 + static_cast<int>(std::lround(r * std::sin(a)));
    const int cy = size_.top + size_.height() / 2 - static_cast<int>(std::lround(r * std::cos(a)));
    const int w = handle_->getWidth(), h = handle_->getHeight();
    // Right and bottom are counted from the left and top edges, because cx + w / 2 would lose a
    // pixel with an odd handle size.
    handle_->drawTransparent(context, CRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h));
  }
  CommitValues();
}

float NeedleKnob::CircularValue(const CPoint& where) const {
  const int cx = size_.left + (size_.right - size_.left) / 2, cy = size_.top + (size_.bottom - size_.top) / 2;
  const int dx = where.h - cx, dy = where.v - cy;
  // The exact centre has no angle, so the last edit stands.
  if (dx == 0 && dy == 0) return links_[0].editValue;
  // With the arguments in this order the angle is 0 straight up and grows clockwise, matching
  // draw.
  const double a = std::atan2(double(dx), double(-dy));
  // Undoes the formula in draw: a pointer to the right has an angle of 1.571, and (1.571 + 2.618)
  // * 0.19098549 is 0.8. Angles beyond the arc are clamped to its ends.
  const float v = clamp01(static_cast<float>((a + 2.618) * 0.19098549));
  // Across the gap at the bottom the value would jump from one end to the other: it stays.
  if (std::fabs(v - links_[0].value) > 0.7f) return links_[0].value;
  return v;
}

float NeedleKnob::LinearValue(const CPoint& where) const {
  // Counted from the knob's centre, not from the point of the press, with 240 pixels for the full
  // range: 24 pixels above the centre adds 0.1.
  return clamp01(pressValue_ + static_cast<float>((size_.top + size_.bottom) / 2 - where.v) / 240.0f);
}

float NeedleKnob::ValueFromPoint(CPoint& where) {
  return knobMode_ ? CircularValue(where) : LinearValue(where);
}

StripKnob::StripKnob(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* background,
                     CBitmap* strip, int frames)
    : NeedleKnob(size, owner, tag, background, strip), frames_(std::max(frames, 5)) {}

CPoint StripKnob::FrameCell(float value) const {
  // The 0.001 saves a product that rounding left just short of a whole number. With 55 frames, 0.5
  // gives frame 27.
  const int f = std::clamp(static_cast<int>(value * (frames_ - 1) + 0.001f), 0, frames_ - 1);
  // The strip has five columns, so 55 frames make 11 per column and frame 27 sits in column 2, row
  // 5. The constructor asks for at least five frames, which keeps this divisor above 0.
  const int perColumn = frames_ / 5;
  return {f / perColumn, f % perColumn};
}

void StripKnob::draw(CDrawContext* context) {
  if (handle_ && handle_->isLoaded()) {
    const CPoint cell = FrameCell(links_[0].value);
    // The control's own size serves as the frame size, so it must match the frames in the strip.
    const CPoint source(cell.h * size_.width(), cell.v * size_.height());
    if (transparentDrawing_)
      handle_->drawTransparent(context, size_, source);
    else
      handle_->draw(context, size_, source);
  }
  CommitValues();
}

// ---- spin button

SpinButton::SpinButton(const CRect& size, vstgui::CControlListener* owner, long tag, const CRect& textRect,
                       const CRect& upZone, const CRect& downZone, CBitmap* background, vstgui::CFont font,
                       CColor textColor)
    : GuiControl(size, owner, tag),
      textRect_(textRect),
      upZone_(upZone),
      downZone_(downZone),
      font_(font),
      textColor_(textColor) {
  pageBackground_ = background;
}

SpinButton* SpinButton::Standard(int x, int y, vstgui::CControlListener* owner, long tag, CBitmap* background,
                                 CColor textColor) {
  // Text on the left, the down zone in the middle, the up zone on the right. The down zone ends at
  // 47 because inside counts both edges; ending at 48 would overlap the up zone.
  return new SpinButton(CRect(x, y, x + 60, y + 15), owner, tag, CRect(x, y, x + 35, y + 15),
                        CRect(x + 48, y, x + 60, y + 15), CRect(x + 36, y, x + 47, y + 15), background,
                        vstgui::kNormalFontSmall, textColor);
}

void SpinButton::draw(CDrawContext* context) {
  drawBackground(context, textRect_);
  context->setFont(font_);
  context->setFontColor(textColor_);
  context->drawString(Text(), textRect_, vstgui::kCenterText);
  CommitValues();
}

float SpinButton::ValueFromPoint(CPoint& where) {
  // Cleared on each pass of the drag, so stepping stops when the pointer leaves a zone.
  up_ = down_ = 0;
  if (inside(upZone_, where)) {
    up_ = 1;
    return links_[0].editValue;
  }
  if (inside(downZone_, where)) {
    down_ = 1;
    return links_[0].editValue;
  }
  // Outside the zones the value depends on the distance from the text's middle alone, not on the
  // earlier value: the middle gives 0.5 and 15 pixels higher 0.6.
  return 0.5f + static_cast<float>((textRect_.top + textRect_.bottom) / 2 - where.v) / 150.0f;
}

void SpinButton::moveBy(int dx, int dy) {
  // The text and click zones are stored in the same coordinates as the control, so they have to
  // move with it.
  GuiControl::moveBy(dx, dy);
  textRect_.offset(dx, dy);
  upZone_.offset(dx, dy);
  downZone_.offset(dx, dy);
}

// ---- buttons

ActionButton::ActionButton(const CRect& size, vstgui::CControlListener* owner, long tag, SynthPlugin* plugin,
                           int command, int argument, const char* textArgument)
    : GuiControl(size, owner, tag),
      plugin_(plugin),
      command_(command),
      argument_(argument),
      textArgument_(textArgument ? textArgument : "") {}

// Runs the command on the press itself, without an edit value or a report to the owner.
void ActionButton::mouse(CDrawContext*, CPoint&) {
  if (plugin_) plugin_->Command(command_, argument_, 0);
}

// Dialog callbacks hold weak copies of alive_. It ends with the control, so a callback that comes
// later finds nothing and returns.
FileDialogControl::FileDialogControl(const CRect& size, vstgui::CControlListener* owner, long tag)
    : GuiControl(size, owner, tag), alive_(std::make_shared<FileDialogControl*>(this)) {}

void FileDialogControl::SetDialog(const char* title, const char* filterName, const char* pattern,
                                  const char* settingName, int mode) {
  title_ = title;
  filterName_ = filterName;
  pattern_ = pattern;
  setting_ = settingName;
  mode_ = mode;
}

// The dialog gets the kept folder as its start; the process's current directory (the host's) stays.
bool FileDialogControl::PressAction(CPoint&) {
  // One dialog at a time: busy_ stays set until finish, which is why each path below has to end
  // there.
  if (busy_) return false;
  busy_ = true;
  std::string folder;
  if (!ReadSettingString(setting_.c_str(), folder)) folder.clear();
  std::string filter = filterName_;
  // The dialog expects the name and the pattern each closed by a zero, with one more zero at the
  // end. They are pushed one by one because appending a C string would stop at the first.
  filter.push_back('\0');
  filter += pattern_;
  filter.push_back('\0');
  filter.push_back('\0');
  char path[260] = {};
  winui::OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title_.c_str();
  dialog.Flags =
      winui::OFN_HIDEREADONLY | winui::OFN_LONGNAMES | (mode_ == 0 ? winui::OFN_FILEMUSTEXIST : 0u);
  // The callback captures this weak copy instead of the control itself, which may be gone by the
  // time the user answers.
  std::weak_ptr<FileDialogControl*> alive = alive_;
  auto done = [alive](winui::BOOL ok, const std::string& chosen, winui::DWORD) {
    auto self = alive.lock();
    if (!self) return;  // the window closed meanwhile
    FileDialogControl* control = *self;
    const std::string result = ok ? chosen : std::string();
    // In mode 1 an existing file leads to a question first, and finish then waits for that answer.
    if (control->mode_ == 1 && !result.empty() && std::filesystem::exists(result)) {
      std::weak_ptr<FileDialogControl*> still = control->alive_;
      const winui::BOOL shown =
          winui::MessageBoxA(nullptr, control->title_.c_str(), "Overwrite existing file", winui::MB_YESNO,
                             [still, result](int button) {
                               // Any answer other than yes passes an empty result, the same as a
                               // cancelled dialog.
                               if (auto s = still.lock())
                                 (*s)->finish(button == winui::IDYES ? result : std::string());
                             });
      // If the question cannot be shown, its callback cannot be relied on to end the request, so
      // it ends here with an empty result.
      if (!shown) control->finish({});
      return;
    }
    control->finish(result);
  };
  const winui::BOOL shown =
      mode_ == 0 ? winui::GetOpenFileNameA(&dialog, done) : winui::GetSaveFileNameA(&dialog, done);
  // A dialog that did not open is finished at once; otherwise busy_ would block later presses.
  if (!shown) finish({});
  return false;
}

void FileDialogControl::finish(const std::string& result) {
  // Set before the report so the owner can read it; an empty text means that nothing was chosen.
  textPointer_ = result;
  if (!result.empty()) {
    const std::string folder = std::filesystem::path(result).parent_path().string();
    // The folder is kept only after a real choice, so a cancelled dialog leaves the remembered one
    // in place.
    if (!folder.empty()) WriteSettingString(setting_.c_str(), folder);
  }
  // Cleared before the report, so the owner may open the dialog again from its handler.
  busy_ = false;
  // The context of the press may be long gone when the answer comes, so the report gets a fresh
  // one.
  CDrawContext context(frame_, nullptr);
  report(&context);
}

// ---- LED, cycle switch, grid

LedControl::LedControl(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* bitmap)
    : GuiControl(size, owner, tag), bitmap_(bitmap) {}

void LedControl::draw(CDrawContext* context) {
  if (bitmap_) bitmap_->draw(context, size_, CPoint(0, links_[0].value > 0.00001f ? size_.height() : 0));
  CommitValues();
}

CycleSwitch::CycleSwitch(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* bitmap,
                         int states)
    : GuiControl(size, owner, tag), bitmap_(bitmap), states_(states) {}

int CycleSwitch::Frame() const {
  // With four states, 1/3 gives 3 * 0.3333 + 0.001, which cuts to frame 1; the small addition
  // makes up for rounding. The clamp keeps out-of-range values on existing frames.
  return std::clamp(static_cast<int>((states_ - 1) * links_[0].value + 0.001f), 0, std::max(states_ - 1, 0));
}

void CycleSwitch::draw(CDrawContext* context) {
  if (bitmap_) bitmap_->draw(context, size_, CPoint(0, Frame() * size_.height()));
  CommitValues();
}

void CycleSwitch::mouse(CDrawContext* context, CPoint&) {
  // A single state has nothing to change to, and the step below would divide by zero.
  if (states_ < 2) return;
  // One click is one step from the current value, down with the left button and up with another,
  // wrapping at the ends.
  links_[0].editValue = wrappedStep(links_[0].value, 1.0f / static_cast<float>(states_ - 1),
                                    context->getMouseButtons() & vstgui::kLButton);
  report(context);
}

GridSelector::GridSelector(const CRect& size, vstgui::CControlListener* owner, long tag, int columns,
                           int rows, bool rowMajor, CBitmap* bitmap)
    : GuiControl(size, owner, tag),
      bitmap_(bitmap),
      columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)),
      rowMajor_(rowMajor),
      cellWidth_(std::max(size.width() / std::max(columns, 1), 1)),
      cellHeight_(std::max(size.height() / std::max(rows, 1), 1)) {}

CRect GridSelector::SelectedCell() const {
  // The factor 0.99 keeps a value of 1 in the last cell. With four cells 1/3, 2/3 and 1 give 1.32,
  // 2.64 and 3.96, that is cells 1, 2 and 3.
  const int n = static_cast<int>(links_[0].value * columns_ * rows_ * 0.99f);
  const int row = rowMajor_ ? n / columns_ : n % rows_;
  const int column = rowMajor_ ? n % columns_ : n / rows_;
  const int left = size_.left + column * cellWidth_, top = size_.top + row * cellHeight_;
  return {left, top, left + cellWidth_, top + cellHeight_};
}

void GridSelector::draw(CDrawContext* context) {
  if (bitmap_) {
    bitmap_->draw(context, size_);
    const CRect cell = SelectedCell();
    // The bitmap holds the selected look below the plain one, so the cell is copied from one
    // control height further down.
    bitmap_->draw(context, cell, CPoint(cell.left - size_.left, size_.height() + cell.top - size_.top));
  }
  CommitValues();
}

float GridSelector::ValueFromPoint(CPoint& where) {
  // Dragging out of the grid keeps the last cell chosen.
  if (!size_.pointInside(where)) return links_[0].editValue;
  // On the first pixel the difference is -1, which integer division turns into cell 0 as long as
  // cells are more than a pixel wide.
  const int column = (where.h - size_.left - 1) / cellWidth_, row = (where.v - size_.top - 1) / cellHeight_;
  const int n = rowMajor_ ? column + row * columns_ : row + column * rows_;
  const int cells = columns_ * rows_;
  // Spreads the cells over 0 to 1: cell 2 of four gives 2/3. A single cell would divide by zero
  // and gets 0.
  return cells > 1 ? clamp01(static_cast<float>(n) / static_cast<float>(cells - 1)) : 0.0f;
}

// ---- value display

ValueDisplay::ValueDisplay(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* background,
                           const ParamInfo& range)
    : GuiControl(size, owner, tag), range_(range) {
  pageBackground_ = background;
}

void ValueDisplay::SetTimeMode(int mode) {
  if (mode == timeMode_) return;
  timeMode_ = mode;
  changed_ = 1;
}

// Time mode comes first, then a text given through SetText, and only without either the number
// from the range.
std::string ValueDisplay::DisplayText() const {
  if (timeMode_ == 12 || timeMode_ == 24) return TimeText(timeMode_, links_[0].value);
  if (text_[0]) return text_.data();
  return rangeText(range_, links_[0].value);
}

void ValueDisplay::draw(CDrawContext* context) {
  drawBackground(context, size_);
  context->setFillColor(fillColor_);
  context->fillRect(size_);
  context->setFrameColor(fillColor_);
  context->drawRect(size_);
  context->setFontColor(textColor_);
  context->setFont(font_);
  context->drawString(DisplayText().c_str(), size_, textMode_);
  CommitValues();
}

float ValueDisplay::ValueFromPoint(CPoint& where) {
  const int centre = (size_.top + size_.bottom) / 2;
  // Plain mode moves through the full range in 300 pixels. The result may leave 0 to 1;
  // GuiControl::mouse clamps it.
  if (timeMode_ != 12 && timeMode_ != 24) return pressValue_ + static_cast<float>(centre - where.v) / 300.0f;
  const int d = where.v - centre, s = d >= 0 ? 1 : -1, a = std::abs(d);
  // The farther the pointer is from the middle, the faster the value runs. The pieces meet at
  // their borders: 30 gives 30, 60 gives 90, 90 gives 210 and 120 gives 450 from either side, so
  // the value does not jump.
  const int stretched = a > 120  ? 16 * a - 1470
                        : a > 90 ? 8 * a - 510
                        : a > 60 ? 4 * a - 150
                        : a > 30 ? 2 * a - 30
                                 : a;
  // TimeText spreads timeMode_ * 200 hundredths over the range, so each stretched pixel is one
  // hundredth: in mode 12, 40 pixels above the middle give 50, or 0:50 more.
  return pressValue_ - static_cast<float>(s * stretched) / static_cast<float>(timeMode_ * 200);
}

// ---- the rest of the set

PictureControl::PictureControl(const CRect& size, vstgui::CControlListener* owner, long tag,
                               CBitmap* background, CBitmap* overlay, int handleHeight)
    : GuiControl(size, owner, tag), overlay_(overlay), handleHeight_(std::max(handleHeight, 0)) {
  pageBackground_ = background;
}

void PictureControl::draw(CDrawContext* context) {
  drawBackground(context, size_);
  if (overlay_ && overlay_->isLoaded()) {
    const int travel = std::max(size_.height() - handleHeight_, 0);
    // A value of 1 puts the overlay at the top and 0 leaves it handleHeight_ above the bottom.
    const int top = size_.top + static_cast<int>(std::lround((1 - clamp01(links_[0].value)) * travel));
    overlay_->drawTransparent(context, CRect(size_.left, top, size_.left + overlay_->getWidth(),
                                             top + std::min(overlay_->getHeight(), size_.height())));
  }
  CommitValues();
}

float PictureControl::ValueFromPoint(CPoint& where) {
  // At least 1 because it is a divisor; draw can do with 0.
  const int travel = std::max(size_.height() - handleHeight_, 1);
  // Puts the handle's middle under the pointer. With a height of 100 and a handle of 20, 10 pixels
  // above the bottom gives 0 and 90 pixels gives 1.
  return static_cast<float>(size_.bottom - handleHeight_ / 2 - where.v) / static_cast<float>(travel);
}

ListSelector::ListSelector(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* bitmap,
                           const ParamInfo& range)
    : GuiControl(size, owner, tag), bitmap_(bitmap), range_(range) {}

void ListSelector::SetRange(const ParamInfo& range) {
  range_ = range;
}

bool ListSelector::isDirty() {
  // The frame depends on the range as well, so a changed range calls for a redraw even when the
  // value is the same.
  return changed_ || range_.minimum != drawnRange_.minimum || range_.maximum != drawnRange_.maximum;
}

void ListSelector::draw(CDrawContext* context) {
  // One frame per whole step of the range: with a span of 4, a value of 0.5 shows frame 2.
  const int frame = static_cast<int>(links_[0].value * (range_.maximum - range_.minimum) + 0.001f);
  if (bitmap_) bitmap_->draw(context, size_, CPoint(0, std::max(frame, 0) * size_.height()));
  drawnRange_ = range_;
  CommitValues();
}

void ListSelector::mouse(CDrawContext* context, CPoint&) {
  const int span = range_.maximum - range_.minimum;
  // A range without steps has nothing to select and would divide by zero below.
  if (span < 1) return;
  links_[0].editValue = wrappedStep(links_[0].value, 1.0f / static_cast<float>(span),
                                    context->getMouseButtons() & vstgui::kLButton);
  report(context);
}

namespace {
// Left edges as fractions of an octave. White keys lie at multiples of 1/7 and black keys at
// multiples of 1/12, so 0.25 is semitone 3 of 12.
constexpr float kKeyOffsets[12] = {0,    0.0833f, 0.1428f, 0.25f,  0.2856f, 0.4284f,
                                   0.5f, 0.5712f, 0.6666f, 0.714f, 0.8333f, 0.8568f};
constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
}  // namespace

KeyboardControl::KeyboardControl(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* keys,
                                 int octaves)
    : GuiControl(size, owner, tag), keys_(keys), octaves_(std::clamp(octaves, 1, 5)) {}

// A velocity of 0 means released, and draw then leaves the key unmarked. Notes outside 0 to 127
// are ignored, and an unchanged velocity causes no redraw.
void KeyboardControl::SetKey(int note, int velocity) {
  if (note < 0 || note > 127) return;
  const auto v = static_cast<std::uint8_t>(std::clamp(velocity, 0, 127));
  if (velocities_[static_cast<std::size_t>(note)] == v) return;
  velocities_[static_cast<std::size_t>(note)] = v;
  changed_ = 1;
}

std::pair<int, int> KeyboardControl::NoteAt(const CPoint& where) const {
  const int white = WhiteKeyWidth(), octaveWidth = 7 * white;
  const int x = where.h - size_.left, y = where.v - size_.top;
  // One white key beyond the last octave still counts. A miss returns velocity 0, which mouse
  // takes as no note.
  if (x < 0 || y < 0 || x >= octaveWidth * octaves_ + white) return {0, 0};
  const int octave = x / octaveWidth, within = x % octaveWidth;
  // From y 65 down there are white keys only, split into sevenths. Above that the octave is cut
  // into twelve equal strips: with keys 10 wide, 35 pixels in is 35 * 12 / 70 = semitone 6.
  const int semitone =
      y >= 65 ? kWhiteSemitones[std::min(within / white, 6)] : std::min(within * 12 / octaveWidth, 11);
  // Pressing lower on a key is louder: y 30 gives 62, and 61 or more gives 127. The minimum of 1
  // keeps a hit apart from a miss.
  const int velocity = std::clamp(y * 127 / 61, 1, 127);
  return {(octave + 3) * 12 + semitone, velocity};
}

void KeyboardControl::draw(CDrawContext* context) {
  if (keys_) keys_->draw(context, size_);
  const int white = WhiteKeyWidth(), octaveWidth = 7 * white;
  // The end is inclusive, to take in the extra key above the last octave that NoteAt accepts.
  for (int note = 36; note <= 36 + 12 * octaves_ && note < 128; ++note) {
    if (!velocities_[static_cast<std::size_t>(note)]) continue;
    const int octave = (note - 36) / 12, semitone = (note - 36) % 12;
    const int x = size_.left + static_cast<int>((octave + kKeyOffsets[semitone]) * octaveWidth);
    // Black keys get two thirds of a white key's width and, below, 60 percent of the height, so
    // the mark sits near the end of the key it belongs to.
    const int w = kBlack[semitone] ? white * 2 / 3 : white - 1;
    const int h = kBlack[semitone] ? size_.height() * 6 / 10 : size_.height();
    context->setFillColor({255, 64, 64});
    context->fillRect(CRect(x + 1, size_.top + h - 6, x + w, size_.top + h - 1));
  }
  CommitValues();
}

void KeyboardControl::mouse(CDrawContext* context, CPoint& where) {
  if (!(context->getMouseButtons() & vstgui::kLButton)) return;
  const auto [note, velocity] = NoteAt(where);
  if (!velocity) return;
  // Packs note and velocity into one float: note 60 at velocity 100 becomes 0.0601001. The last
  // term is a small surplus, so rounding cannot drop the number below the exact digits.
  links_[0].editValue = note * 0.001f + velocity * 0.000001f + 0.0000001f;
  report(context);
  // The note stays the one first hit, even if the pointer slides to another key before the
  // release.
  while (context->getMouseButtons() & vstgui::kLButton) {
    if (frame_)
      frame_->doIdleStuff();
    else
      vstgui::Input().pump();
  }
  // The release reports the same note with a velocity of 0, such as 0.0600001 for note 60.
  links_[0].editValue = note * 0.001f + 0.0000001f;
  report(context);
}

LabelButton::LabelButton(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* background,
                         vstgui::CFont font, CColor color, vstgui::CHoriTxtAlign mode)
    : GuiControl(size, owner, tag), font_(font), color_(color), mode_(mode) {
  pageBackground_ = background;
}

void LabelButton::draw(CDrawContext* context) {
  drawBackground(context, size_);
  context->setFont(font_);
  context->setFontColor(color_);
  context->drawString(Text(), size_, mode_);
  CommitValues();
}

void LabelButton::mouse(CDrawContext* context, CPoint&) {
  if (!mouseEnabled_) return;
  // Toggles between 0 and 1, starting from the last edit and not from the current value.
  links_[0].editValue = 1 - links_[0].editValue;
  report(context);
}

SliderControl::SliderControl(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* bitmap,
                             int columns, int rows)
    : GuiControl(size, owner, tag),
      bitmap_(bitmap),
      columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)) {}

void SliderControl::draw(CDrawContext* context) {
  if (bitmap_) {
    bitmap_->draw(context, size_);
    if (links_[0].value > 0.001f) {
      const int cells = columns_ * rows_;
      // Cell n stands for the value (n + 1) / cells, which leaves 0 for no cell at all. With eight
      // cells, 0.5 rounds to 4 and lights cell 3.
      const int n = std::clamp(static_cast<int>(std::lround(links_[0].value * cells)) - 1, 0, cells - 1);
      const int w = size_.width() / columns_, h = size_.height() / rows_;
      const CRect cell(size_.left + (n % columns_) * w, size_.top + (n / columns_) * h,
                       size_.left + (n % columns_ + 1) * w, size_.top + (n / columns_ + 1) * h);
      bitmap_->draw(context, cell, CPoint(cell.left - size_.left, size_.height() + cell.top - size_.top));
    }
  }
  CommitValues();
}

void SliderControl::mouse(CDrawContext* context, CPoint& where) {
  if (!size_.pointInside(where)) return;
  const int w = std::max(size_.width() / columns_, 1), h = std::max(size_.height() / rows_, 1);
  // The limits give pixels left over by the integer division to the last row and column.
  const int n = std::min((where.v - size_.top) / h, rows_ - 1) * columns_ +
                std::min((where.h - size_.left) / w, columns_ - 1);
  const float cellValue = static_cast<float>(n + 1) / static_cast<float>(columns_ * rows_);
  // A click on the cell that is already set switches back to 0, the one value no cell stands for.
  links_[0].editValue = links_[0].value == cellValue ? 0.0f : cellValue;
  report(context);
}

NumberDisplay::NumberDisplay(const CRect& size, vstgui::CControlListener* owner, long tag,
                             CBitmap* background, const ParamInfo& range, CColor color)
    : GuiControl(size, owner, tag), range_(range), color_(color) {
  pageBackground_ = background;
}

std::string NumberDisplay::DisplayText() const {
  if (range_.kind == kLevel) {
    // Levels count in fifths. With a range from -200 to 100, 0.5 is 150 steps and shows (-200 +
    // 150) / 5 = -10; whole-number division drops the rest. No steps at all reads as -oo.
    const int steps = static_cast<int>((range_.maximum - range_.minimum) * links_[0].value);
    return steps == 0 ? std::string("-oo") : std::to_string((range_.minimum + steps) / 5);
  }
  return rangeText(range_, links_[0].value);
}

void NumberDisplay::draw(CDrawContext* context) {
  drawBackground(context, size_);
  context->setFont(vstgui::kNormalFontSmall);
  context->setFontColor(color_);
  context->drawString(DisplayText().c_str(), size_, vstgui::kCenterText);
  CommitValues();
}

float NumberDisplay::ValueFromPoint(CPoint& where) {
  return pressValue_ + static_cast<float>((size_.top + size_.bottom) / 2 - where.v) / 240.0f;
}

RangeSlider::RangeSlider(const CRect& size, vstgui::CControlListener* owner, long tag, int links,
                         CBitmap* background)
    : GuiControl(size, owner, tag, links) {
  pageBackground_ = background;
}

// When differences is set, draw shows the change from one sample to the next instead of the
// samples themselves.
void RangeSlider::SetSamples(std::vector<float> samples, bool differences) {
  samples_ = std::move(samples);
  differences_ = differences;
  changed_ = 1;
}

int RangeSlider::MarkerX(int i) const {
  // The factor 0.999 keeps a marker at 1 inside the control: at a width of 100 it stands on pixel
  // 99.
  return size_.left + static_cast<int>(size_.width() * link(i).value * 0.999f);
}

// When several markers are equally near, the one with the highest index wins.
int RangeSlider::NearestMarker(int x) const {
  int best = 0;
  for (int i = 1; i < LinkCount(); ++i)
    if (std::abs(MarkerX(i) - x) <= std::abs(MarkerX(best) - x)) best = i;
  return best;
}

void RangeSlider::draw(CDrawContext* context) {
  drawBackground(context, size_);
  const int w = size_.width(), mid = (size_.top + size_.bottom) / 2, half = size_.height() / 2;
  // From 512 pixels of width on, the curve is left out and only the markers are drawn.
  if (!samples_.empty() && w < 512 && w > 0) {
    std::vector<float> source = samples_;
    // Runs from the end to the front, so each subtraction still sees its neighbour's original
    // value. The first sample stays as it is.
    if (differences_)
      for (std::size_t i = source.size() - 1; i > 0; --i) source[i] -= source[i - 1];
    std::vector<std::pair<float, float>> columns(static_cast<std::size_t>(w));
    float peak = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
      // Shares the samples out over the columns: with 1000 samples on 100 pixels, sample 250 goes
      // to column 25.
      auto& c = columns[i * static_cast<std::size_t>(w) / source.size()];
      // Both ends start at 0, so a column's bar always reaches the middle line, even if its
      // samples all have one sign.
      c.first = std::max(c.first, source[i]);
      c.second = std::min(c.second, source[i]);
      peak = std::max(peak, std::fabs(source[i]));
    }
    context->setFillColor({0, 240, 255});
    // The curve is scaled to its own peak, and an all-zero one would divide by zero.
    if (peak > 0)
      for (int x = 0; x < w; ++x) {
        const auto [up, down] = columns[static_cast<std::size_t>(x)];
        const int top = mid - static_cast<int>(up / peak * half),
                  bottom = mid - static_cast<int>(down / peak * half);
        // At least one pixel high, so quiet columns still show as a line.
        context->fillRect(CRect(size_.left + x, top, size_.left + x + 1, std::max(bottom, top + 1)));
      }
  }
  if (LinkCount() > 1) {
    static constexpr CColor kMarkers[3] = {{32, 255, 8}, {255, 255, 8}, {255, 15, 8}};
    for (int i = 0; i < std::min(LinkCount(), 3); ++i) {
      const int x = MarkerX(i);
      context->setFillColor(kMarkers[i]);
      context->fillRect(CRect(x, size_.top, x + 1, size_.bottom));
      // Feet: link 0 straight to the right, link 1 slanted to the right, link 2 slanted to the left.
      for (int k = 0; k < 4; ++k) {
        const int y = size_.bottom - 1 - (i == 0 ? 0 : k);
        const int fx = i == 2 ? x - k - 1 : x + k + 1;
        context->fillRect(CRect(fx, y, fx + 1, y + 1));
      }
    }
  }
  CommitValues();
}

void RangeSlider::mouse(CDrawContext* context, CPoint& where) {
  // Chosen once at the press, so the drag stays with this marker even when it passes another.
  const int marker = NearestMarker(where.h);
  long buttons = context->getMouseButtons();
  while (buttons & kLeftOrRight) {
    // The reverse of MarkerX, with the same 0.999, so the marker follows the pointer.
    const float v = clamp01(static_cast<float>(where.h - size_.left) / (size_.width() * 0.999f));
    // Reports only real changes, so holding the button still sends nothing.
    if (v != link(marker).editValue) SetLinkValue(context, marker, v);
    if (frame_)
      frame_->doIdleStuff();
    else
      vstgui::Input().pump();
    buttons = context->getMouseButtons();
    context->getMouseLocation(where);
  }
}

StaticPicture::StaticPicture(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* bitmap)
    : GuiControl(size, owner, tag), bitmap_(bitmap) {}

void StaticPicture::draw(CDrawContext* context) {
  if (bitmap_) bitmap_->draw(context, size_);
  CommitValues();
}

BitmapSlider::BitmapSlider(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* background,
                           CBitmap* handle)
    : GuiControl(size, owner, tag), handle_(handle) {
  pageBackground_ = background;
}

// The way the handle can travel, used by both draw and ValueFromPoint so that they agree. The
// length counts as at least 120: a slider 100 long with a handle of 20 has a track of 100. The
// outer minimum of 1 keeps it usable as a divisor.
int BitmapSlider::Track() const {
  const int handle = handle_ ? (Horizontal() ? handle_->getWidth() : handle_->getHeight()) : 0;
  return std::max(std::max(Horizontal() ? size_.width() : size_.height(), 120) - handle, 1);
}

void BitmapSlider::draw(CDrawContext* context) {
  drawBackground(context, size_);
  if (handle_ && handle_->isLoaded()) {
    const int at = static_cast<int>(std::lround(clamp01(links_[0].value) * Track()));
    const int w = handle_->getWidth(), h = handle_->getHeight();
    // Horizontal sliders grow from the left and vertical ones from the bottom, where the handle's
    // lower edge rests at 0.
    const CRect r = Horizontal()
                        ? CRect(size_.left + at, size_.top, size_.left + at + w, size_.top + h)
                        : CRect(size_.left, size_.bottom - h - at, size_.left + w, size_.bottom - at);
    handle_->drawTransparent(context, r);
  }
  CommitValues();
}

float BitmapSlider::ValueFromPoint(CPoint& where) {
  const int handle = handle_ ? (Horizontal() ? handle_->getWidth() : handle_->getHeight()) : 0;
  if (Horizontal())
    return static_cast<float>(where.h - size_.left - handle / 2) / static_cast<float>(Track());
  // Half the handle is taken off so that its middle, not its edge, follows the pointer. The result
  // can leave 0 to 1 and is clamped in GuiControl::mouse.
  return static_cast<float>(size_.bottom - handle / 2 - where.v) / static_cast<float>(Track());
}

PreviewPad::PreviewPad(const CRect& size, vstgui::CControlListener* owner, long tag, CBitmap* bitmap,
                       SynthPlugin* plugin)
    : GuiControl(size, owner, tag), bitmap_(bitmap), plugin_(plugin) {}

int PreviewPad::VelocityAt(int x) const {
  if (x >= size_.right) return 127;
  // Grows from left to right and never falls to 0: on a pad 102 wide, 50 pixels in gives 50 * 127
  // / 100 = 63.
  return std::clamp((x - size_.left) * 127 / std::max(size_.width() - 2, 1), 1, 127);
}

void PreviewPad::draw(CDrawContext* context) {
  if (bitmap_) bitmap_->draw(context, size_, CPoint(0, links_[0].value > 0.0001f ? size_.height() : 0));
  CommitValues();
}

// The plug-in's note preview does nothing; the pad still waits for the release as it would while a note
// sounds.
void PreviewPad::mouse(CDrawContext* context, CPoint&) {
  // Only the left button starts the wait, and a pad without a plug-in does not react.
  if (!(context->getMouseButtons() & vstgui::kLButton) || !plugin_) return;
  while (context->getMouseButtons() & vstgui::kLButton) {
    if (frame_)
      frame_->doIdleStuff();
    else
      vstgui::Input().pump();
  }
}

}  // namespace sorv::synth
