// The synthesizer's editor: the parameter links that bind controls to automation indices, the two pages
// and the editor in the VST editor role, with the notification interface the engine and the editor use.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vstgui/vstgui.h"
#include "plugins/synth/editor/synth_controls.h"
#include "plugins/synth/synth_param.h"

namespace sorv::synth {

class SynthPlugin;
class SynthEditor;
class GuiPage;

// Kinds of parameter links (what the link owns).
enum LinkKind : std::int32_t {
  kLinkRecord = 1,
  kLinkKnob = 3,
  kLinkBitmapSlider = 4,
  kLinkCycleSwitch = 5,
  kLinkGrid = 6,
  kLinkSlider = 7,
  kLinkOptionMenu = 8,
  kLinkNumberDisplay = 9,
  kLinkValueDisplay = 10,
  kLinkPreviewPad = 12,
  kLinkTextField = 13,
  kLinkAttached = 14,
};

class ParamLink : public vstgui::CControlListener {
 public:
  static constexpr vstgui::CColor kLabelColour{180, 220, 250};
  static constexpr vstgui::CColor kDisplayColour{172, 255, 177};

  void Init(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* container);
  GuiControl* Attach(GuiControl* control);
  GuiControl* AttachControl(GuiControl* control, int index, SynthEditor* editor, SynthPlugin* plugin,
                            GuiPage* container);
  void ShowValue(float v);
  void Refresh(const char* label = nullptr);
  void valueChanged(vstgui::CDrawContext* context, vstgui::CControl* control) override {
    ValueChanged(context, control);
  }
  void ValueChanged(vstgui::CDrawContext* context, vstgui::CControl* control);
  void Apply(float v);
  void Redraw(vstgui::CDrawContext* context);
  void SetTimeMode(int semitones);
  // Drops the controls (the window closed; the pages deleted them).
  void Clear();

  // Creation operations; each inits the link first.
  vstgui::COptionMenu* CreateOptionMenu(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page,
                                        int x, int y, int width, int height, vstgui::CBitmap* background,
                                        vstgui::CColor textColour);
  ValueDisplay* CreateValueDisplay(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                                   int y, int width, int height, vstgui::CColor textColour);
  vstgui::CTextEdit* CreateTextField(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page,
                                     int x, int y, int width, int height, vstgui::CColor textColour);
  GridSelector* CreateGridSelector(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                                   int y, int columns, int rows, bool rowMajor, vstgui::CBitmap* bitmap);
  CycleSwitch* CreateCycleSwitch(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                                 int y, vstgui::CBitmap* bitmap);
  // A strip knob with its name label above and its value label below.
  StripKnob* CreateKnob(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x, int y,
                        vstgui::CBitmap* strip, int labelWidth);
  // A bitmap slider of the given size, with a name label to its left when labelWidth is above 0.
  BitmapSlider* CreateBitmapSlider(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                                   int y, int width, int height, vstgui::CBitmap* handle, int labelWidth);
  SliderControl* CreateSlider(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                              int y, int columns, int rows, vstgui::CBitmap* bitmap);
  NumberDisplay* CreateNumberDisplay(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page,
                                     int x, int y, int width, int height, vstgui::CColor textColour);
  PreviewPad* CreatePreviewPad(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x,
                               int y, vstgui::CBitmap* bitmap);
  // A label alone, showing the parameter's name.
  LabelButton* CreateLabel(int index, SynthEditor* editor, SynthPlugin* plugin, GuiPage* page, int x, int y,
                           int width, int height);

  bool Active() const { return active_; }
  int Index() const { return index_; }
  int Kind() const { return kind_; }
  const ParamInfo& Info() const { return info_; }
  GuiControl* Main() const { return main_; }
  vstgui::COptionMenu* Menu() const { return menu_; }
  vstgui::CTextEdit* TextField() const { return textField_; }
  LabelButton* ValueLabel() const { return valueLabel_; }

 private:
  void FillMenu();
  std::string DisplayText() const;
  bool active_ = false;
  int index_ = -1;
  ParamInfo info_{};
  vstgui::COptionMenu* menu_ = nullptr;
  vstgui::CTextEdit* textField_ = nullptr;
  GuiControl* main_ = nullptr;
  LabelButton *nameLabel_ = nullptr, *valueLabel_ = nullptr;
  GuiPage* container_ = nullptr;
  SynthEditor* editor_ = nullptr;
  SynthPlugin* plugin_ = nullptr;
  int kind_ = 0;
};

// A page: a background picture, the controls in insertion order, an optional draw callback and an optional
// offscreen surface that whole draws go through.
class GuiPage : public vstgui::CViewContainer {
 public:
  GuiPage(const vstgui::CRect& size, vstgui::CBitmap* background, bool offscreen);
  ~GuiPage() override;
  void draw(vstgui::CDrawContext* context) override;
  void update(vstgui::CDrawContext* context) override;
  void mouse(vstgui::CDrawContext* context, vstgui::CPoint& where) override;
  void addView(vstgui::CView* view) override;
  void removeView(vstgui::CView* view, bool forget = true) override;
  void moveBy(int dx, int dy) override;
  void SetFullRedraw() { fullRedraw_ = true; }
  void SetDrawCallback(std::function<void(vstgui::CDrawContext*)> callback) {
    callback_ = std::move(callback);
  }
  vstgui::CView* LastClicked() const { return lastClicked_; }
  vstgui::COffscreenContext* Offscreen() const { return offscreen_.get(); }

 private:
  std::function<void(vstgui::CDrawContext*)> callback_;
  std::unique_ptr<vstgui::COffscreenContext> offscreen_;
  bool wantsOffscreen_;
  vstgui::CView* lastClicked_ = nullptr;
  bool fullRedraw_ = true;
};

class SynthEditor : public vstgui::AEffGUIEditor, public vstgui::CControlListener {
 public:
  static constexpr int kLinks = 1024, kTable = 641, kPending = 32;

  SynthEditor(SynthPlugin* plugin, int linkCount);
  ~SynthEditor() override;

  // Notification interface.
  void valueChanged(vstgui::CDrawContext* context, vstgui::CControl* control) override;
  virtual int NoCaller() { return -1; }
  virtual void RequestRefresh() { MarkAllDirty(); }
  virtual void Nothing() {}
  virtual void MarkAllDirty();
  virtual void NotifyParameter(int index);
  virtual void ShowNote(int note, int velocity);
  virtual void RefreshAll();
  virtual void RefreshParameter(int index);

  // Editor role.
  std::int32_t getRect(ERect** rect) override;
  std::int32_t open(void* ptr) override;
  void close() override;
  void idle() override;
  void postUpdate() override;
  std::int32_t setKnobMode(std::int32_t mode) override;
  bool onWheel(float) override { return true; }

  void PageToggle();
  void UpdateKnobModes();
  // One integer step of the parameter up (+1) or down (-1), automated.
  void StepParameter(int index, int direction);
  // Places a control that has no link: the control table keeps it.
  void PlaceControl(GuiPage* page, GuiControl* control, int index);

  SynthPlugin* Plugin() const { return plugin_; }
  GuiPage* Page1() const { return page1_; }
  GuiPage* Page2() const { return page2_; }
  bool Page2Shown() const { return page2Shown_; }
  bool Built() const { return built_; }
  bool FullRefreshPending() const { return fullRefresh_; }
  int PendingCount() const { return pendingCount_; }
  ParamLink& Link(int index) { return links_[static_cast<std::size_t>(std::clamp(index, 0, kLinks - 1))]; }
  GuiControl* TableControl(int index) const {
    return index >= 0 && index < kTable ? table_[static_cast<std::size_t>(index)] : nullptr;
  }
  vstgui::CColor TextColour() const { return textColour_; }

 protected:
  virtual void BuildPages() {}
  virtual void AfterOpen() {}
  // The engine's notices since the last idle.
  void TakeEngineNotices();

  SynthPlugin* plugin_;
  GuiPage *page1_ = nullptr, *page2_ = nullptr;
  std::unique_ptr<vstgui::CBitmap> background1_, background2_;
  int width_ = 0, height_ = 0;
  bool built_ = false, firstOpen_ = true;
  vstgui::CColor textColour_{255, 255, 255}, secondColour_{0, 0, 0};
  std::vector<ParamLink> links_;
  int linkCount_;
  std::array<GuiControl*, kTable> table_{};
  std::array<int, kPending> pending_{};
  int pendingCount_ = 0;
  bool fullRefresh_ = false, busy_ = false, page2Shown_ = false;
  int keyboardIndex_ = -1, knobModeIndex_ = -1;
};

class SynthMainEditor : public SynthEditor {
 public:
  static constexpr int kBitmapIds[24] = {134, 239, 193, 280, 311, 274, 227, 275, 276, 277, 240, 278,
                                         279, 315, 316, 317, 282, 285, 286, 310, 221, 312, 313, 314};
  explicit SynthMainEditor(SynthPlugin* plugin);
  ~SynthMainEditor() override;

  void NotifyParameter(int index) override;
  void RefreshAll() override;
  void setParameter(std::int32_t index, float value) override;
  void UpdateAmountDisplays();
  vstgui::CBitmap* Bitmap(int id) const;

 protected:
  void BuildPages() override;
  void AfterOpen() override;

 private:
  std::array<std::unique_ptr<vstgui::CBitmap>, 24> bitmaps_;
};

// Fills a menu with the parameter's fixed-width choice texts and selects value's entry; a parameter without
// choices, or with entries 320 or more characters wide, leaves the menu as it is.
void FillOptionMenu(vstgui::COptionMenu& menu, const ParamInfo& info, int value);

// The library's bitmap resources ("BITMAP", by number) for the kit.
void UseLibraryBitmaps();
// The editor the plug-in shows; it registers itself for command 31.
SynthMainEditor* CreateSynthEditor(SynthPlugin* plugin);

}  // namespace sorv::synth
