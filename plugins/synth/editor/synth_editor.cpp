/*
 * Binds plug-in parameters to on-screen controls and runs the editor window, which shows one of
 * two pages at a time. A user edit reaches the control's listener, either a ParamLink or the
 * editor itself for controls kept in its table, and goes on to the plug-in as a 0..1 position, a
 * single step or a text. The other way, engine notices are queued by index, and idle() reads
 * current values back from the plug-in into the controls. open() builds frame, pages and controls;
 * close() removes them but keeps links and bitmaps for the next opening. Links and table hold
 * plain pointers to controls the pages own.
 */
#include "plugins/synth/editor/synth_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "plugins/framework/sys.h"
#include "plugins/synth/synth_plugin.h"

namespace sorv::synth {

using vstgui::CBitmap;
using vstgui::CColor;
using vstgui::CDrawContext;
using vstgui::CPoint;
using vstgui::CRect;

namespace {

// False for a null context and for one without a device context; callers then leave the painting
// to a later pass.
bool drawable(CDrawContext* context) {
  return context && context->dc();
}

// Reads the integer value, not the 0..1 position. A missing plug-in or an unknown index counts as
// 0.
int integerValue(SynthPlugin* plugin, int index) {
  SynthParam* p = plugin ? plugin->GetAutomationParam(index) : nullptr;
  return p ? p->Value() : 0;
}

// The plug-in must not be null here. The buffer starts zeroed, so a display call that writes
// nothing yields an empty text.
std::string displayText(SynthPlugin* plugin, int index) {
  char text[256] = {};
  plugin->getParameterDisplay(index, text);
  return text;
}

}  // namespace

void FillOptionMenu(vstgui::COptionMenu& menu, const ParamInfo& info, int value) {
  if (!info.choices || info.decimals >= 320 || info.decimals < 1) return;
  menu.removeAllEntry();
  const std::string_view all(info.choices);
  const auto width = static_cast<std::size_t>(info.decimals);
  // Entry i starts at i * decimals in one long string. With range 0..2, width 4 and choices "Off
  // Lo  Hi", the entries are "Off ", "Lo  " and "Hi". When the string runs out, empty entries are
  // added, so the menu has maximum - minimum + 1 entries and an entry number plus the minimum is
  // the parameter value.
  for (int i = 0; i <= info.maximum - info.minimum; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * width;
    menu.addEntry(std::string(at < all.size() ? all.substr(at, width) : std::string_view()).c_str());
  }
  menu.setCurrent(value - info.minimum);
}

// ---- ParamLink

void ParamLink::Init(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* container) {
  // A null container leaves the link exactly as it was, even its old index.
  if (!container) return;
  // The creation methods overwrite this kind after Init. A link left as a record is active but has
  // no control: ShowValue and Apply pass over it.
  kind_ = kLinkRecord;
  menu_ = nullptr;
  textField_ = nullptr;
  main_ = nullptr;
  nameLabel_ = valueLabel_ = nullptr;
  active_ = true;
  index_ = index;
  editor_ = editor;
  plugin_ = plugin;
  container_ = container;
  if (plugin_) info_ = plugin_->GetParamInfo(index);
}

// Makes control the link's main control and puts it on the page. The kind must already be set,
// because ShowValue returns early for kinds below 3 and the control would start without value or
// text. Without a plug-in the control comes back unplaced.
GuiControl* ParamLink::Attach(GuiControl* control) {
  if (!plugin_ || !control) return control;
  main_ = control;
  const int span = info_.maximum - info_.minimum;
  // The default is stored as a control position: for range 0..100 and default 25 the fraction is
  // 0.25, which CurvePosition then bends by the parameter's curve. A range of one value would
  // divide by zero, so it gets the middle.
  control->setDefaultValue(span > 0 ? CurvePosition(static_cast<float>(info_.defaultValue - info_.minimum) /
                                                        static_cast<float>(span),
                                                    info_.curve)
                                    : 0.5f);
  ShowValue(plugin_->PositionOf(index_));
  container_->addView(control);
  return control;
}

// Takes over the control in every case, so callers can pass a fresh object without checking the
// other arguments first. Any earlier state of the link is reset by Init.
GuiControl* ParamLink::AttachControl(GuiControl* control, int index, SynthEditor* editor, SynthPlugin* plugin,
                                     GuiPage* container) {
  if (!control || !editor || !plugin || !container) {
    delete control;  // it would belong to no page
    return nullptr;
  }
  Init(index, editor, plugin, container);
  kind_ = kLinkAttached;
  return Attach(control);
}

// An unbound link, index -1 or no plug-in, shows dashes instead of asking the plug-in.
std::string ParamLink::DisplayText() const {
  return index_ == -1 || !plugin_ ? std::string("- - -") : displayText(plugin_, index_);
}

// Moves plug-in state into the controls without sending anything back. Only the main control uses
// v; menus and text fields read their content from the plug-in, so a caller's v has no effect on
// them.
void ParamLink::ShowValue(float v) {
  if (index_ == -1) v = 0;
  const std::string text = DisplayText();
  if (kind_ < 3) return;
  if (kind_ == kLinkOptionMenu) {
    // The parameter's description is read again because the minimum is needed to turn the value
    // into an entry number: value 3 with minimum 1 selects entry 2. The menu is touched only if
    // the entry differs.
    if (plugin_) info_ = plugin_->GetParamInfo(index_);
    const int current = integerValue(plugin_, index_) - info_.minimum;
    if (menu_ && menu_->getCurrent() != current) menu_->setCurrent(current);
    return;
  }
  if (kind_ == kLinkTextField) {
    if (textField_) textField_->setText(text.c_str());
    return;
  }
  if (valueLabel_) valueLabel_->SetText(text.c_str());
  if (main_) {
    main_->setValue(v);
    main_->SetText(text.c_str());
  }
}

// Reloads everything shown, including the name, which ShowValue leaves alone. A given label
// replaces the parameter's own name.
void ParamLink::Refresh(const char* label) {
  if (!plugin_) return;
  info_ = plugin_->GetParamInfo(index_);
  if (nameLabel_) {
    char name[256] = {};
    plugin_->getParameterName(index_, name);
    nameLabel_->SetText(label ? label : name);
  }
  // The menu is refilled before ShowValue selects an entry, since the new description may have
  // other choices.
  if (kind_ == kLinkOptionMenu) FillMenu();
  ShowValue(plugin_->PositionOf(index_));
}

// Entry point for user edits of controls that have this link as listener: the value goes to the
// plug-in first, then the controls are repainted.
void ParamLink::ValueChanged(CDrawContext* context, vstgui::CControl* control) {
  float v = control ? control->getValue() : 0;
  if (kind_ == kLinkOptionMenu && menu_) {
    const int span = info_.maximum - info_.minimum;
    // A menu reports an entry number, which is scaled to 0..1 over the range: entry 3 of range
    // 0..4 gives 0.75. A range of one value gives 0.
    v = span > 0 ? static_cast<float>(menu_->getCurrent()) / static_cast<float>(span) : 0;
  }
  Apply(v);
  Redraw(context);
}

// Chooses the route to the plug-in by kind. The order of the tests matters: a pending up or down
// step wins over the value, and a press action wins over the general automated route.
void ParamLink::Apply(float v) {
  if (!plugin_) return;
  const bool stepping = kind_ == kLinkKnob || kind_ == kLinkBitmapSlider || kind_ == kLinkNumberDisplay ||
                        kind_ == kLinkValueDisplay || kind_ == kLinkAttached;
  if (stepping && main_) {
    // A step ignores v and lets the editor work out the new position from the parameter's current
    // integer value.
    if (main_->Up()) return editor_->StepParameter(index_, 1);
    if (main_->Down()) return editor_->StepParameter(index_, -1);
  }
  // The value is limited before it is passed on, so no control can send a position outside 0..1.
  v = std::clamp(v, 0.0f, 1.0f);
  // The preview pad uses plain setParameter; the other kinds that send a position use the
  // automated call.
  if (kind_ == kLinkPreviewPad) {
    plugin_->setParameter(index_, v);
  } else if (kind_ == kLinkTextField) {
    if (textField_) plugin_->SetParamText(index_, textField_->getText().c_str());
  } else if (kind_ == kLinkAttached && main_ && main_->HasPressAction()) {
    plugin_->SetParamText(index_, main_->GetText());
  } else if (kind_ >= 3 && kind_ <= kLinkAttached) {
    plugin_->setParameterAutomated(index_, v);
  }
}

void ParamLink::Redraw(CDrawContext* context) {
  if (!drawable(context)) return;  // the next idle draws what changed
  if (kind_ == kLinkOptionMenu) {
    if (menu_) menu_->update(context);
    return;
  }
  // The name label is not repainted here, as a value change does not alter the name.
  if (valueLabel_) valueLabel_->update(context);
  if (main_) main_->update(context);
  if (textField_) textField_->update(context);
}

void ParamLink::SetTimeMode(int semitones) {
  // The cast relies on CreateValueDisplay being the one place that sets this kind, with a
  // ValueDisplay as main control. For other kinds the call does nothing.
  if (kind_ == kLinkValueDisplay && main_) static_cast<ValueDisplay*>(main_)->SetTimeMode(semitones);
}

// Deletes nothing. Index, kind, plug-in and the active flag stay, so a refresh while the window is
// closed still comes here and finds null controls, which ShowValue tests for.
void ParamLink::Clear() {
  menu_ = nullptr;
  textField_ = nullptr;
  main_ = nullptr;
  nameLabel_ = valueLabel_ = nullptr;
  container_ = nullptr;
}

// Uses the stored info_, so Init or Refresh must have loaded it first.
void ParamLink::FillMenu() {
  if (menu_) FillOptionMenu(*menu_, info_, integerValue(plugin_, index_));
}

// COptionMenu is no GuiControl, so it is kept in menu_ and added to the page directly instead of
// through Attach. An unloaded background is passed as null, and the menu is still created. A
// missing plug-in, editor or page returns null before Init, leaving the link untouched.
vstgui::COptionMenu* ParamLink::CreateOptionMenu(int index, SynthEditor* editor, SynthPlugin* plugin,
                                                 GuiPage* page, int x, int y, int width, int height,
                                                 CBitmap* background, CColor textColour) {
  if (!plugin || !editor || !page) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkOptionMenu;
  menu_ = new vstgui::COptionMenu(CRect(x, y, x + width, y + height), this, index,
                                  background && background->isLoaded() ? background : nullptr);
  menu_->setFont(vstgui::kNormalFontSmall);
  menu_->setFontColor(textColour);
  FillMenu();
  page->addView(menu_);
  ShowValue(plugin->PositionOf(index));
  return menu_;
}

ValueDisplay* ParamLink::CreateValueDisplay(int index, SynthEditor* editor, SynthPlugin* plugin,
                                            GuiPage* page, int x, int y, int width, int height,
                                            CColor textColour) {
  if (!plugin || !editor || !page) return nullptr;
  Init(index, editor, plugin, page);
  // Must stand between Init, which sets the kind back to a record, and Attach, which shows the
  // first value by kind. The other creation methods follow the same order.
  kind_ = kLinkValueDisplay;
  auto* display =
      new ValueDisplay(CRect(x, y, x + width, y + height), this, index, page->getBackground(), info_);
  display->SetFont(vstgui::kNormalFontSmall);
  display->SetFillColor(kDisplayColour);
  display->SetTextColor(textColour);
  display->SetTextMode(vstgui::kCenterText);
  Attach(display);
  return display;
}

vstgui::CTextEdit* ParamLink::CreateTextField(int index, SynthEditor* editor, SynthPlugin* plugin,
                                              GuiPage* page, int x, int y, int width, int height,
                                              CColor textColour) {
  if (!plugin || !editor || !page) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkTextField;
  textField_ =
      new vstgui::CTextEdit(CRect(x, y, x + width, y + height), this, index, "", page->getBackground());
  textField_->setFont(vstgui::kNormalFontSmall);
  textField_->setFontColor(textColour);
  textField_->setHoriAlign(vstgui::kCenterText);
  // Picks a background that contrasts with the text by the sum of the colour components. The main
  // editor's text colour {49, 60, 90} sums to 199, below 334, and gets the light background; white
  // sums to 765 and gets the dark one.
  const bool dark = textColour.red + textColour.green + textColour.blue < 334;
  textField_->setBackColor(dark ? CColor{240, 240, 255} : CColor{20, 20, 40});
  page->addView(textField_);
  ShowValue(plugin->PositionOf(index));
  return textField_;
}

GridSelector* ParamLink::CreateGridSelector(int index, SynthEditor* editor, SynthPlugin* plugin,
                                            GuiPage* page, int x, int y, int columns, int rows, bool rowMajor,
                                            CBitmap* bitmap) {
  if (!plugin || !editor || !page || !bitmap || !bitmap->isLoaded()) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkGrid;
  // The control is half as high as its bitmap, so the picture must hold two parts of equal height,
  // one above the other.
  auto* grid = new GridSelector(CRect(x, y, x + bitmap->getWidth(), y + bitmap->getHeight() / 2), this, index,
                                columns, rows, rowMajor, bitmap);
  Attach(grid);
  return grid;
}

CycleSwitch* ParamLink::CreateCycleSwitch(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page,
                                          int x, int y, CBitmap* bitmap) {
  if (!plugin || !editor || !page || !bitmap || !bitmap->isLoaded()) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkCycleSwitch;
  // One picture per integer value, stacked vertically: range 0..2 gives 3 states, and a bitmap 60
  // high makes a control 20 high. The lower limit of 1 keeps the division below valid if the range
  // is inverted.
  const int states = std::max(info_.maximum - info_.minimum + 1, 1);
  auto* cycle = new CycleSwitch(CRect(x, y, x + bitmap->getWidth(), y + bitmap->getHeight() / states), this,
                                index, bitmap, states);
  Attach(cycle);
  return cycle;
}

StripKnob* ParamLink::CreateKnob(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                                 int y, CBitmap* strip, int labelWidth) {
  if (!plugin || !editor || !page || !strip || !strip->isLoaded()) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkKnob;
  // The strip is a grid of 5 columns and 11 rows, which makes the 55 frames passed to the knob. A
  // strip of 200 by 440 gives a knob of 40 by 40.
  const int w = strip->getWidth() / 5, h = strip->getHeight() / 11;
  // Centres the labels on the knob, also when they are wider than it: with x 100, w 40 and
  // labelWidth 60 the labels span 90..150 around the knob's 100..140.
  const int labelLeft = x + (w - labelWidth) / 2;
  nameLabel_ =
      new LabelButton(CRect(labelLeft, y - 12, labelLeft + labelWidth, y - 1), this, -1,
                      page->getBackground(), vstgui::kNormalFontSmall, kLabelColour, vstgui::kCenterText);
  valueLabel_ =
      new LabelButton(CRect(labelLeft, y + h + 1, labelLeft + labelWidth, y + h + 12), this, -1,
                      page->getBackground(), vstgui::kNormalFontSmall, kLabelColour, vstgui::kCenterText);
  // The labels only show text, so clicks on them are switched off; they carry tag -1 and stand for
  // no parameter.
  nameLabel_->setMouseEnabled(false);
  valueLabel_->setMouseEnabled(false);
  page->addView(nameLabel_);
  page->addView(valueLabel_);
  auto* knob = new StripKnob(CRect(x, y, x + w, y + h), this, index, page->getBackground(), strip, 55);
  Attach(knob);
  // Attach has shown the value already; this call is what fills the name label.
  Refresh();
  return knob;
}

BitmapSlider* ParamLink::CreateBitmapSlider(int index, SynthEditor* editor, SynthPlugin* plugin,
                                            GuiPage* page, int x, int y, int width, int height,
                                            CBitmap* handle, int labelWidth) {
  if (!plugin || !editor || !page || !handle || !handle->isLoaded()) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkBitmapSlider;
  if (labelWidth > 0) {
    nameLabel_ = new LabelButton(CRect(x - labelWidth, y, x, y + height), this, -1, page->getBackground(),
                                 vstgui::kNormalFontSmall, kLabelColour, vstgui::kLeftText);
    nameLabel_->setMouseEnabled(false);
    page->addView(nameLabel_);
  }
  auto* slider =
      new BitmapSlider(CRect(x, y, x + width, y + height), this, index, page->getBackground(), handle);
  // The handle bitmap does not set the control's size, which comes from width and height. Without
  // a name label the Refresh below only renews description and value.
  Attach(slider);
  Refresh();
  return slider;
}

SliderControl* ParamLink::CreateSlider(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page,
                                       int x, int y, int columns, int rows, CBitmap* bitmap) {
  if (!plugin || !editor || !page || !bitmap || !bitmap->isLoaded()) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkSlider;
  auto* slider = new SliderControl(CRect(x, y, x + bitmap->getWidth(), y + bitmap->getHeight() / 2), this,
                                   index, bitmap, columns, rows);
  Attach(slider);
  return slider;
}

NumberDisplay* ParamLink::CreateNumberDisplay(int index, SynthEditor* editor, SynthPlugin* plugin,
                                              GuiPage* page, int x, int y, int width, int height,
                                              CColor textColour) {
  if (!plugin || !editor || !page) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkNumberDisplay;
  // info_ is the description Init has just loaded, so the display must be constructed after Init.
  auto* display = new NumberDisplay(CRect(x, y, x + width, y + height), this, index, page->getBackground(),
                                    info_, textColour);
  Attach(display);
  return display;
}

PreviewPad* ParamLink::CreatePreviewPad(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page,
                                        int x, int y, CBitmap* bitmap) {
  if (!plugin || !editor || !page || !bitmap || !bitmap->isLoaded()) return nullptr;
  Init(index, editor, plugin, page);
  kind_ = kLinkPreviewPad;
  auto* pad = new PreviewPad(CRect(x, y, x + bitmap->getWidth(), y + bitmap->getHeight() / 2), this, index,
                             bitmap, plugin);
  Attach(pad);
  return pad;
}

LabelButton* ParamLink::CreateLabel(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                                    int y, int width, int height) {
  if (!plugin || !editor || !page) return nullptr;
  Init(index, editor, plugin, page);
  // The link has a name label but no main control, so value refreshes change nothing on screen and
  // only Refresh renews the text.
  kind_ = kLinkAttached;
  nameLabel_ = new LabelButton(CRect(x, y, x + width, y + height), this, index, page->getBackground(),
                               vstgui::kNormalFontSmall, kLabelColour, vstgui::kCenterText);
  nameLabel_->setMouseEnabled(false);
  page->addView(nameLabel_);
  Refresh();
  return nameLabel_;
}

// ---- GuiPage

GuiPage::GuiPage(const CRect& size, CBitmap* background, bool offscreen)
    : vstgui::CViewContainer(size, nullptr, background), wantsOffscreen_(offscreen) {}

GuiPage::~GuiPage() = default;

void GuiPage::draw(CDrawContext* context) {
  // The surface is made at the first draw because it needs the frame, which a page does not know
  // at construction. It is kept for later draws.
  if (wantsOffscreen_ && !offscreen_)
    offscreen_ = std::make_unique<vstgui::COffscreenContext>(frame_, size_.width(), size_.height(),
                                                             CPoint(size_.left, size_.top));
  CDrawContext* target = offscreen_ ? offscreen_.get() : context;
  if (background_) background_->draw(target, size_);
  for (vstgui::CView* v : views_) v->draw(target);
  setDirty(false);
  fullRedraw_ = false;
  if (callback_) callback_(context);
  if (offscreen_) offscreen_->copyFrom(context, size_);
}

// After a full redraw request the whole page is drawn, background included. Otherwise the views
// update themselves straight into the given context, without the offscreen surface. The page is
// marked clean in both cases.
void GuiPage::update(CDrawContext* context) {
  if (fullRedraw_) {
    draw(context);
  } else {
    for (vstgui::CView* v : views_) v->update(context);
  }
  setDirty(false);
}

// At most one view gets the click. Where mouseable areas overlap, the view added first wins, so
// the order of placement in BuildPages matters.
void GuiPage::mouse(CDrawContext* context, CPoint& where) {
  for (vstgui::CView* v : views_)
    if (v->getMouseableArea().pointInside(where)) {
      lastClicked_ = v;
      v->mouse(context, where);
      return;
    }
}

// Callers place views relative to the page; here they are moved to the frame's coordinates. The
// page's own frame must be set before views are added, because it is handed on to them at this
// moment.
void GuiPage::addView(vstgui::CView* view) {
  if (!view) return;
  view->moveBy(size_.left, size_.top);
  view->setFrame(frame_);
  views_.push_back(view);
  lastClicked_ = view;
}

// Reverses addView, so a view taken out with forget false has page-relative coordinates again and
// belongs to the caller. A view that is not on this page is ignored and not deleted.
void GuiPage::removeView(vstgui::CView* view, bool forget) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  view->moveBy(-size_.left, -size_.top);
  views_.erase(it);
  // Moves the last-clicked pointer to the first remaining view, or null, so it cannot refer to a
  // view deleted below.
  if (lastClicked_ == view) lastClicked_ = views_.empty() ? nullptr : views_.front();
  if (forget) delete view;
}

void GuiPage::moveBy(int dx, int dy) {
  vstgui::CView::moveBy(dx, dy);
  // Views store frame coordinates, not page-relative ones, and have to move along with the page.
  for (vstgui::CView* v : views_) v->moveBy(dx, dy);
}

// ---- SynthEditor

SynthEditor::SynthEditor(SynthPlugin* plugin, int linkCount)
    : vstgui::AEffGUIEditor(plugin),
      plugin_(plugin),
      links_(kLinks),
      linkCount_(std::clamp(linkCount, 0, kLinks)) {
  background1_ = std::make_unique<CBitmap>(128);
  background2_ = std::make_unique<CBitmap>(399);
  // The command number is ignored: whatever value arrives, the page is switched.
  if (plugin_) plugin_->editorCommand = [this](int) { PageToggle(); };
  if (!background1_->isLoaded() || !background2_->isLoaded()) return;
  width_ = background1_->getWidth();
  height_ = background1_->getHeight();
  // The order is top, left, bottom, right, so height comes before width. Setting it here lets
  // getRect answer before the window is first opened.
  rect = ERect{0, 0, static_cast<std::int16_t>(height_), static_cast<std::int16_t>(width_)};
}

SynthEditor::~SynthEditor() {
  if (frame) close();
}

// Serves controls that have the editor itself as listener, such as those placed in the control
// table. Controls with a ParamLink as listener go through ParamLink::ValueChanged instead.
void SynthEditor::valueChanged(CDrawContext* context, vstgui::CControl* control) {
  auto* c = dynamic_cast<GuiControl*>(control);
  if (!c) return;
  if (c->Kind() == kPageSwitch) {
    PageToggle();
  } else if (c->Up()) {
    StepParameter(static_cast<int>(c->LinkTag(0)), 1);
  } else if (c->Down()) {
    StepParameter(static_cast<int>(c->LinkTag(0)), -1);
  } else if (c->HasPressAction()) {
    plugin_->SetParamText(static_cast<int>(c->LinkTag(0)), c->GetText());
  } else {
    long tag = 0;
    float v = 0;
    // One control can carry several parameter tags; the loop continues until it reports no further
    // change, sending each one separately.
    while (c->NextChangedLink(tag, v))
      plugin_->setParameterAutomated(static_cast<int>(tag), std::clamp(v, 0.0f, 1.0f));
  }
  if (drawable(context)) c->update(context);
}

// Paints nothing itself. The flags make the next idle() reread the linked parameters.
void SynthEditor::MarkAllDirty() {
  updateFlag = 1;
  fullRefresh_ = true;
  UpdateKnobModes();
}

// Queues the index for the next idle(). Up to 32 entries fit; a 33rd sets the full refresh flag
// instead, so an overflow costs extra work but no update. Repeated indices are not merged.
void SynthEditor::NotifyParameter(int index) {
  if (pendingCount_ < kPending)
    pending_[static_cast<std::size_t>(pendingCount_++)] = index;
  else
    fullRefresh_ = true;
  if (index == knobModeIndex_) UpdateKnobModes();
}

void SynthEditor::ShowNote(int note, int velocity) {
  (void)note;
  (void)velocity;  // no keyboard is placed
}

void SynthEditor::RefreshAll() {
  for (int i = 0; i < linkCount_; ++i) RefreshParameter(i);
  UpdateKnobModes();
}

// An active link takes precedence over a control in the table at the same index. An index that has
// neither is ignored.
void SynthEditor::RefreshParameter(int index) {
  if (!plugin_) return;
  // The range is tested first because Link() clamps: index 2000 would otherwise refresh link 1023.
  if (index >= 0 && index < kLinks && Link(index).Active() && Link(index).Index() >= 0) {
    Link(index).ShowValue(plugin_->PositionOf(index));
  } else if (GuiControl* c = TableControl(index)) {
    c->SetText(displayText(plugin_, index).c_str());
    c->SetValueOfTag(index, plugin_->PositionOf(index));
  }
}

// Hands out the editor's own rectangle, which PageToggle rewrites whenever the page size changes.
std::int32_t SynthEditor::getRect(ERect** r) {
  if (r) *r = &rect;
  return 1;
}

std::int32_t SynthEditor::open(void* ptr) {
  if (!plugin_) return 0;
  // Without its pages the editor shows no window at all.
  if (!background1_->isLoaded() || !background2_->isLoaded()) return 0;
  // The order from here on matters: frame, pages, frame set on both pages, page choice, controls,
  // knob modes. Controls take their frame from the page when added, and UpdateKnobModes reaches
  // only controls that already exist.
  vstgui::AEffGUIEditor::open(ptr);
  width_ = background1_->getWidth();
  height_ = background1_->getHeight();
  rect = ERect{0, 0, static_cast<std::int16_t>(height_), static_cast<std::int16_t>(width_)};
  frame = new vstgui::CFrame(CRect(0, 0, width_, height_), ptr, this);
  if (!frame->open()) {
    delete frame;
    frame = nullptr;
    return 0;
  }
  page1_ =
      new GuiPage(CRect(0, 0, background1_->getWidth(), background1_->getHeight()), background1_.get(), true);
  page2_ = new GuiPage(CRect(0, 0, background2_->getWidth(), background2_->getHeight()), background2_.get(),
                       false);
  page1_->setFrame(frame);
  page2_->setFrame(frame);
  // Page 2 has no offscreen surface, so this text goes directly into the window, after background
  // and controls have been drawn.
  page2_->SetDrawCallback([](CDrawContext* context) {
    context->setFont(vstgui::kNormalFontSmall);
    context->setFontColor({255, 255, 255});
    context->drawString("2.03", CRect(377, 74, 425, 86), vstgui::kCenterText);
  });
  frame->addView(page1_);
  // page2Shown_ survives close(), so the editor reopens on the page last shown; the toggle also
  // corrects the size set above for page 1.
  if (page2Shown_) PageToggle();
  BuildPages();
  UpdateKnobModes();
  // Set only once the controls exist; until then idle() returns at once.
  built_ = true;
  // AfterOpen is skipped at the first opening and runs from the second one on.
  if (!firstOpen_) AfterOpen();
  firstOpen_ = false;
  return 1;
}

void SynthEditor::close() {
  keyboardIndex_ = -1;
  // Cleared first, so that no new refresh starts in idle() while the window is taken down.
  built_ = false;
  vstgui::InputSource& input = vstgui::Input();
  input.sleep(250);
  // Waits for a running refresh to end, but not forever: after the first sleep of 250 there are at
  // most 50 sleeps of 50, another 2500 in total.
  for (int i = 0; i < 50 && busy_; ++i) input.sleep(50);
  if (frame) {
    // The hidden page's controls still know the frame: they go first.
    delete (frame->isChild(page1_) ? page2_ : page1_);
    delete frame;  // with the page it shows
  }
  frame = nullptr;
  page1_ = page2_ = nullptr;
  // The controls are gone by now, so the pointers in links and table must be dropped before
  // anything refreshes a parameter. Notices still queued are discarded with them.
  for (ParamLink& l : links_) l.Clear();
  table_.fill(nullptr);
  pendingCount_ = 0;
  vstgui::AEffGUIEditor::close();
}

void SynthEditor::TakeEngineNotices() {
  if (!plugin_) return;
  const EditorNotice::Taken taken = plugin_->Editor().Take();
  // A full refresh covers the single indices, so they are not queued as well.
  if (taken.fullRefresh) {
    MarkAllDirty();
    return;
  }
  // The call is virtual, so a derived editor can add dependent parameters to the queue.
  for (int index : taken.indexes) NotifyParameter(index);
}

// The one place where queued changes reach the controls. busy_ is raised during the refresh
// because close() waits on it.
void SynthEditor::idle() {
  if (!built_) return;
  TakeEngineNotices();
  if (fullRefresh_ || pendingCount_) {
    busy_ = true;
    if (fullRefresh_) {
      RefreshAll();
      if (page1_) page1_->SetFullRedraw();
    } else {
      // The queue is worked off from the newest entry to the oldest. Values come from the plug-in
      // at this moment, so the order does not change what is shown.
      for (int i = pendingCount_ - 1; i >= 0; --i) RefreshParameter(pending_[static_cast<std::size_t>(i)]);
    }
    pendingCount_ = 0;
    fullRefresh_ = false;
    busy_ = false;
  }
  // Both pages are marked on every pass, not just after a refresh, before the base class does its
  // own idle work; GuiPage::update and draw clear the mark.
  if (page1_) page1_->setDirty();
  if (page2_) page2_->setDirty();
  vstgui::AEffGUIEditor::idle();
}

void SynthEditor::postUpdate() {
  updateFlag = 1;
  fullRefresh_ = true;
  UpdateKnobModes();
}

// Mode 2, linear, is stored in the parameter as 1; modes 0 and 1, both circular, as 0. The
// parameter is thus the one source UpdateKnobModes reads, and the notice makes its own control
// follow.
std::int32_t SynthEditor::setKnobMode(std::int32_t mode) {
  mode = std::clamp(mode, 0, 2);
  vstgui::AEffGUIEditor::setKnobMode(mode);
  if (knobModeIndex_ >= 0 && plugin_) {
    plugin_->setParameter(knobModeIndex_, mode == 2 ? 1.0f : 0.0f);
    UpdateKnobModes();
    NotifyParameter(knobModeIndex_);
  }
  return 1;
}

// Without an open window this does nothing. Which page is showing is asked of the frame, not taken
// from page2Shown_.
void SynthEditor::PageToggle() {
  if (!frame || !page1_ || !page2_) return;
  const bool toPage2 = frame->isChild(page1_);
  GuiPage* from = toPage2 ? page1_ : page2_;
  GuiPage* to = toPage2 ? page2_ : page1_;
  CBitmap* picture = toPage2 ? background2_.get() : background1_.get();
  // false keeps the page alive: it stays in page1_ or page2_ for the next toggle, and close()
  // deletes whichever page is hidden.
  frame->removeView(from, false);
  width_ = picture->getWidth();
  height_ = picture->getHeight();
  rect = ERect{0, 0, static_cast<std::int16_t>(height_), static_cast<std::int16_t>(width_)};
  frame->setSize(width_, height_);
  frame->addView(to);
  // Without this the page would only update its views and leave the other page's picture behind
  // them.
  to->SetFullRedraw();
  page2Shown_ = toPage2;
  frame->redraw();
}

// Positions below 0.5 mean circular knobs. An editor without a knob mode parameter counts as 0 and
// is circular too.
void SynthEditor::UpdateKnobModes() {
  const float v = knobModeIndex_ >= 0 && plugin_ ? plugin_->PositionOf(knobModeIndex_) : 0.0f;
  const bool circular = v < 0.5f;
  for (ParamLink& l : links_)
    if (l.Main()) l.Main()->SetKnobMode(circular);
  for (GuiControl* c : table_)
    if (c) c->SetKnobMode(circular);
}

void SynthEditor::StepParameter(int index, int direction) {
  SynthParam* p = plugin_ ? plugin_->GetAutomationParam(index) : nullptr;
  if (!p) return;
  // A copy is stepped to measure how far one integer step moves the position, which may differ
  // along a curved range. The parameter itself changes only through the automated call.
  SynthParam probe = *p;
  probe.SetValue(p->Value() + direction);
  // The small excess carries the new position just past the target, so rounding cannot leave it on
  // the old value. On a linear range 0..10 at value 5, the step is 0.1 * 1.001 and the new
  // position 0.6001.
  const float distance = std::fabs(probe.Position() - p->Position()) * 1.001f;
  plugin_->setParameterAutomated(index, std::clamp(p->Position() + direction * distance, 0.0f, 1.0f));
}

// Takes over the control and deletes it if there is no page. The index must have no active link,
// or RefreshParameter would serve the link and not this control.
void SynthEditor::PlaceControl(GuiPage* page, GuiControl* control, int index) {
  if (!page || !control) {
    delete control;
    return;
  }
  index = std::clamp(index, 0, kTable - 1);
  table_[static_cast<std::size_t>(index)] = control;
  // The default is the parameter's position at placement, unlike Attach, which uses the default
  // from its description.
  control->setDefaultValue(plugin_ ? plugin_->PositionOf(index) : 0.5f);
  RefreshParameter(index);
  page->addView(control);
}

// ---- SynthMainEditor

SynthMainEditor::SynthMainEditor(SynthPlugin* plugin) : SynthEditor(plugin, 94) {
  textColour_ = {49, 60, 90};
  secondColour_ = {8, 16, 66};
  for (std::size_t i = 0; i < bitmaps_.size(); ++i) bitmaps_[i] = std::make_unique<CBitmap>(kBitmapIds[i]);
  // Parameter 87 holds the knob mode; its switch is on page 2.
  knobModeIndex_ = 87;
}

SynthMainEditor::~SynthMainEditor() {
  // Has to happen here and not only in the base destructor: bitmaps_ is destroyed before that
  // runs, while the controls still refer to the bitmaps.
  if (frame) close();
}

// Null for an unknown number and for a bitmap that failed to load, so callers need a single test.
CBitmap* SynthMainEditor::Bitmap(int id) const {
  for (std::size_t i = 0; i < bitmaps_.size(); ++i)
    if (kBitmapIds[i] == id) return bitmaps_[i]->isLoaded() ? bitmaps_[i].get() : nullptr;
  return nullptr;
}

// Some parameters affect what others show: 53 also refreshes 92, 54 also 93, and 76 to 79 change
// how displays 40 to 43 present their values.
void SynthMainEditor::NotifyParameter(int index) {
  SynthEditor::NotifyParameter(index);
  if (index == 53) SynthEditor::NotifyParameter(92);
  if (index == 54) SynthEditor::NotifyParameter(93);
  if (index >= 76 && index <= 79) UpdateAmountDisplays();
}

void SynthMainEditor::RefreshAll() {
  SynthEditor::RefreshAll();
  UpdateAmountDisplays();
}

// Shows the given value at once; postUpdate then has the next idle() reread the linked parameters
// from the plug-in. Calls before the controls are built are dropped.
void SynthMainEditor::setParameter(std::int32_t index, float value) {
  if (!built_) return;
  if (index >= 76 && index <= 79) UpdateAmountDisplays();
  Link(index).ShowValue(value);
  postUpdate();
}

void SynthMainEditor::AfterOpen() {
  UpdateAmountDisplays();
}

void SynthMainEditor::UpdateAmountDisplays() {
  for (int k = 0; k < 4; ++k) {
    const int t = integerValue(plugin_, 76 + k);
    // The choice in menu 76 + k sets the mode of display 40 + k: 9 gives 12, 2 and 3 give 24,
    // anything else 0. If parameter 77 is 3, display 41 gets 24. The mode is set before the
    // refresh, so the text is renewed under the new mode.
    Link(40 + k).SetTimeMode(t == 9 ? 12 : t == 2 || t == 3 ? 24 : 0);
    RefreshParameter(40 + k);
  }
}

void SynthMainEditor::BuildPages() {
  SynthPlugin* p = plugin_;
  GuiPage* p1 = page1_;
  GuiPage* p2 = page2_;
  CBitmap* strips[4] = {Bitmap(221), Bitmap(312), Bitmap(313), Bitmap(314)};
  // Page 1 knobs have a fixed size of 25 by 25 and no labels. If the strip did not load, the link
  // is not initialised and the parameter has no control.
  auto knob = [&](int index, int set, int x, int y) {
    if (!strips[set]) return;
    Link(index).AttachControl(
        new StripKnob(CRect(x, y, x + 25, y + 25), &Link(index), index, p1->getBackground(), strips[set], 55),
        index, this, p, p1);
  };
  auto menu = [&](int index, int x, int y, int w, int h, int bitmap) {
    Link(index).CreateOptionMenu(index, this, p, p1, x, y, w, h, Bitmap(bitmap), textColour_);
  };
  // Activates links for parameters without a control of their own here, so they count as linked
  // and never fall through to the control table.
  auto record = [&](std::initializer_list<int> indices) {
    for (int i : indices) Link(i).Init(i, this, p, p1);
  };
  auto attach = [&](int index, GuiControl* control) {
    Link(index).AttachControl(control, index, this, p, p1);
  };

  menu(0, 72, 19, 45, 13, 317);
  menu(4, 122, 19, 23, 13, 315);
  menu(2, 72, 35, 45, 13, 317);
  menu(6, 122, 35, 23, 13, 315);
  knob(8, 0, 162, 25);
  menu(1, 72, 83, 45, 13, 317);
  menu(5, 122, 83, 23, 13, 315);
  menu(3, 72, 99, 45, 13, 317);
  menu(7, 122, 99, 23, 13, 315);
  knob(9, 0, 162, 89);
  knob(49, 1, 214, 88);
  knob(50, 1, 214, 24);
  record({57});
  knob(11, 0, 62, 153);
  knob(12, 1, 112, 153);
  knob(13, 1, 162, 153);
  Link(14).CreateCycleSwitch(14, this, p, p1, 209, 164, Bitmap(227));
  Link(10).CreateGridSelector(10, this, p, p1, 60, 195, 4, 1, true, Bitmap(274));
  static constexpr int kEnvSets[5] = {1, 2, 2, 3, 3};
  // Five columns 50 apart, odd indices in the upper row and even ones in the lower. For k = 3,
  // knobs 21 and 22 stand at x 412 and use strip set 3.
  for (int k = 0; k < 5; ++k) knob(15 + 2 * k, kEnvSets[k], 262 + 50 * k, 25);
  for (int k = 0; k < 5; ++k) knob(16 + 2 * k, kEnvSets[k], 262 + 50 * k, 153);
  record({69, 70, 71});
  // Four rows 10 apart, each made of menu 72 + k, display 40 + k and menu 76 + k.
  // UpdateAmountDisplays relies on this pairing by k.
  for (int k = 0; k < 4; ++k) menu(72 + k, 259, 82 + 10 * k, 98, 10, 282);
  for (int k = 0; k < 4; ++k)
    Link(40 + k).CreateValueDisplay(40 + k, this, p, p1, 358, 82 + 10 * k, 32, 10, textColour_);
  for (int k = 0; k < 4; ++k) menu(76 + k, 391, 82 + 10 * k, 98, 10, 282);
  knob(25, 3, 637, 24);
  menu(28, 534, 19, 35, 13, 316);
  knob(31, 3, 587, 24);
  menu(37, 534, 35, 35, 13, 316);
  record({34, 35, 36, 26, 29, 32, 38, 27, 30, 33, 39});
  knob(45, 3, 587, 89);
  Link(46).CreateCycleSwitch(46, this, p, p1, 525, 82, Bitmap(285));
  attach(47, SpinButton::Standard(510, 99, &Link(47), 47, p1->getBackground(), textColour_));
  record({48});
  // These two buttons switch the page. They name the editor as listener, not a link, and 59 and 85
  // are absent from the record lists, so the table serves them.
  for (auto [index, x] : {std::pair{59, 502}, {85, 54}}) {
    auto* button = new ActionButton(CRect(x, 244, x + 244, 264), this, index, p, 31, 0);
    PlaceControl(p1, button, index);
    // The kind is what valueChanged tests before anything else; without it a click would be
    // handled as a parameter change.
    button->SetKind(kPageSwitch);
  }
  record({60, 61, 63, 64, 65, 67, 68, 58});
  Link(80).CreateTextField(80, this, p, p1, 509, 208, 100, 13, textColour_);
  attach(83, new ActionButton(CRect(609, 207, 623, 222), &Link(83), 83, p, 6, -1));
  // The press action set below makes ParamLink::Apply send the control's text, not its value, to
  // the plug-in. The exporter works the same way.
  auto* import = new FileDialogControl(CRect(624, 207, 638, 222), &Link(81), 81);
  import->SetDialog("Import Sound Program", "VSTi Standard FXP format", "*.FXP", "BrenwickPresets", 0);
  import->SetPressAction(true);
  attach(81, import);
  attach(84, new ActionButton(CRect(639, 207, 653, 222), &Link(84), 84, p, 5, -1));
  auto* exporter = new FileDialogControl(CRect(654, 207, 668, 222), &Link(82), 82);
  exporter->SetDialog("Export Sound Program", "VSTi Standard FXP format", "*.FXP", "FileDialog", 1);
  exporter->SetPressAction(true);
  attach(82, exporter);
  knob(44, 3, 512, 153);
  knob(54, 2, 312, 220);
  // The LED takes its size from the bitmap, half its height, so without the bitmap it is not
  // created and link 93 stays inactive.
  if (CBitmap* led = Bitmap(310))
    attach(93, new LedControl(CRect(306, 213, 306 + led->getWidth(), 213 + led->getHeight() / 2), &Link(93),
                              93, led));
  knob(55, 2, 362, 220);
  knob(56, 3, 412, 220);
  Link(62).CreateCycleSwitch(62, this, p, p1, 633, 165, Bitmap(193));
  record({53, 92, 90});
  attach(51, SpinButton::Standard(561, 164, &Link(51), 51, p1->getBackground(), textColour_));
  menu(52, 630, 100, 35, 13, 316);
  // The way back from page 2: a click anywhere in this 724 by 70 area at the top shows page 1
  // again.
  auto* back = new ActionButton(CRect(0, 0, 724, 70), this, 86, p, 31, 0);
  PlaceControl(p2, back, 86);
  back->SetKind(kPageSwitch);
  Link(87).CreateCycleSwitch(87, this, p, p2, 444, 100, Bitmap(240));
  record({66, 89, 91});
}

void UseLibraryBitmaps() {
  CBitmap::SetResourceLookup([](long id, std::size_t* size) {
    // Resources are named by their number in decimal, so bitmap 128 is looked up as "128".
    return sys::get_resource("BITMAP", std::to_string(id).c_str(), size);
  });
}

SynthMainEditor* CreateSynthEditor(SynthPlugin* plugin) {
  // Must come before the editor is constructed, because the constructors already load the bitmaps
  // by number. The plug-in must not be null.
  UseLibraryBitmaps();
  auto* editor = new SynthMainEditor(plugin);
  plugin->setEditor(editor);
  return editor;
}

}  // namespace sorv::synth
