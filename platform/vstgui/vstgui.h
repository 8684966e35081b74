// A small VSTGUI-like kit for plug-in editors, on platform/winui: a frame inside the host's window, views
// and containers, controls with listeners, bitmaps from the library's resources, draw and offscreen
// contexts, an option menu, a one-line text edit and the editor base of the VST editor role.
//
// Coordinates are frame pixels; rectangles exclude right and bottom. Colours are RGB here and become
// winui's 0x00BBGGRR values in one place (CColor::ref).
//
// Drag loops poll buttons, modifiers and the pointer and keep the editor alive through doIdleStuff; all of
// that goes through one InputSource, which tests replace with a script (ScriptedInput).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/audio_effect.h"
#include "platform/winui/winui.h"

namespace vstgui {

// Button and modifier bits as the controls read them.
enum : long { kLButton = 1, kMButton = 2, kRButton = 4, kShift = 8, kControl = 16, kAlt = 32 };

struct CPoint {
  int h = 0, v = 0;
  CPoint() = default;
  CPoint(int x, int y) : h(x), v(y) {}
  bool operator==(const CPoint&) const = default;
};

struct CRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  CRect() = default;
  CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  CRect& offset(int dx, int dy) {
    left += dx, right += dx, top += dy, bottom += dy;
    return *this;
  }
  CRect& moveTo(int x, int y) { return offset(x - left, y - top); }
  bool pointInside(const CPoint& p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }
  bool operator==(const CRect&) const = default;
};

struct CColor {
  std::uint8_t red = 0, green = 0, blue = 0;
  winui::COLORREF ref() const { return winui::RGB(red, green, blue); }
  bool operator==(const CColor&) const = default;
};
inline constexpr CColor kBlackCColor{0, 0, 0};
inline constexpr CColor kWhiteCColor{255, 255, 255};

// The eight font slots.
enum CFont {
  kSystemFont = 0,           // Arial 12 bold
  kNormalFontVeryBig = 1,    // Arial 18
  kNormalFontBig = 2,        // Arial 14
  kNormalFont = 3,           // Arial 12
  kNormalFontSmall = 4,      // Arial 11
  kNormalFontSmaller = 5,    // Arial 10
  kNormalFontVerySmall = 6,  // Arial 9
  kSymbolFont = 7,           // Symbol 13
  kNumFonts = 8
};

// Text modes: left with one pixel of indent, centred, right; single line, vertically centred.
enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

class CFrame;
class CView;
class CControl;
class CDrawContext;
class AEffGUIEditor;

// Where drag loops get buttons, pointer and time, and what keeps the window alive meanwhile.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual long buttons() = 0;                  // kLButton ... kAlt
  virtual CPoint position(CFrame* frame) = 0;  // frame pixels
  virtual std::uint32_t ticks() = 0;           // milliseconds
  virtual void sleep(std::uint32_t ms) = 0;
  virtual void pump() = 0;  // one pass of the message pump
};
// The source in use; null puts back the one on winui (its key state, pointer and clock).
void SetInputSource(InputSource* source);
InputSource& Input();

// A script of button states for tests: each step holds its buttons and pointer position for its time; after
// the last step the buttons are up. sleep advances the clock, and so does every pump (by pumpMs), so that a
// loop that only pumps still reaches the end of the script.
class ScriptedInput : public InputSource {
 public:
  ScriptedInput& hold(long buttons, CPoint where, std::uint32_t ms);
  long buttons() override;
  CPoint position(CFrame* frame) override;
  std::uint32_t ticks() override { return now_; }
  void sleep(std::uint32_t ms) override { now_ += ms; }
  void pump() override;
  std::uint32_t pumpMs = 10;
  int pumps = 0;

 private:
  struct Step {
    std::uint32_t start, end;
    long buttons;
    CPoint where;
  };
  const Step* current() const;
  std::vector<Step> steps_;
  std::uint32_t now_ = 0, end_ = 0;
};

// A picture made from a BMP resource (24 or 32 bits) or given pixels. The colour {255, 0, 255} is the key
// that transparent copies leave out.
class CBitmap {
 public:
  // Finds a resource's bytes by number; the editor library sets it (null: none found).
  using ResourceLookup = std::function<const std::uint8_t*(long id, std::size_t* size)>;
  static void SetResourceLookup(ResourceLookup lookup);

  explicit CBitmap(long resourceId);
  CBitmap(int width, int height, const std::uint32_t* rgb);  // 0x00RRGGBB, rows top-down
  ~CBitmap();
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  bool isLoaded() const { return width_ > 0; }
  long getResourceId() const { return id_; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // The piece of the picture at offset copied to rect's top-left corner, as large as rect.
  void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = {});
  void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = {});
  std::uint32_t pixel(int x, int y) const;  // 0x00RRGGBB

  // Decodes an uncompressed 24- or 32-bit BMP; false for anything else or a short block.
  static bool DecodeBmp(const std::uint8_t* data, std::size_t size, int& width, int& height,
                        std::vector<std::uint32_t>& rgb);

 private:
  void makeSurfaces(const std::vector<std::uint32_t>& rgb);
  void makeMask();
  long id_ = 0;
  int width_ = 0, height_ = 0;
  winui::HDC dc_ = nullptr, maskDc_ = nullptr, cutDc_ = nullptr;
  winui::HBITMAP bitmap_ = nullptr, mask_ = nullptr, cut_ = nullptr, oldBitmap_ = nullptr, oldMask_ = nullptr,
                 oldCut_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

// Drawing on a winui DC, at frame coordinates minus the context's origin.
class CDrawContext {
 public:
  CDrawContext(CFrame* frame, winui::HDC dc, CPoint origin = {});
  virtual ~CDrawContext();
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  void setFillColor(CColor c) { fill_ = c; }
  void setFrameColor(CColor c) { frameColor_ = c; }
  void setFontColor(CColor c) { fontColor_ = c; }
  CColor getFontColor() const { return fontColor_; }
  void setFont(CFont font);
  CFont getFont() const { return font_; }

  void fillRect(const CRect& r);
  void drawRect(const CRect& r);  // one-pixel outline in the frame colour
  void drawString(const char* text, const CRect& r, CHoriTxtAlign mode = kCenterText);

  long getMouseButtons();
  void getMouseLocation(CPoint& where);
  CFrame* getFrame() const { return frame_; }
  winui::HDC dc() const { return dc_; }
  // Device pixel of a frame coordinate.
  int dx(int x) const { return x - origin_.h; }
  int dy(int y) const { return y - origin_.v; }

 protected:
  CFrame* frame_;
  winui::HDC dc_;
  CPoint origin_;
  CColor fill_ = kWhiteCColor, frameColor_ = kBlackCColor, fontColor_ = kBlackCColor;
  CFont font_ = kNormalFont;
  winui::HGDIOBJ oldFont_ = nullptr;
};

// A drawing surface of its own (a 32-bit memory bitmap) whose top-left corner is the frame point origin.
class COffscreenContext : public CDrawContext {
 public:
  COffscreenContext(CFrame* frame, int width, int height, CPoint origin = {});
  ~COffscreenContext() override;
  // Copies destRect's area from this surface (source at srcOffset, surface pixels) into dest.
  void copyFrom(CDrawContext* dest, const CRect& destRect, const CPoint& srcOffset = {});
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  std::uint32_t pixel(int x, int y) const;  // 0x00RRGGBB, surface pixels

 private:
  int width_, height_;
  winui::HBITMAP bitmap_ = nullptr, old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

class CView {
 public:
  explicit CView(const CRect& size);
  virtual ~CView();
  CView(const CView&) = delete;
  CView& operator=(const CView&) = delete;

  virtual void draw(CDrawContext* context);
  virtual void mouse(CDrawContext* context, CPoint& where);
  // Draws when dirty and clears the flag.
  virtual void update(CDrawContext* context);
  virtual bool isDirty() { return dirty_; }
  virtual void setDirty(bool state = true) { dirty_ = state; }
  virtual bool onWheel(CDrawContext*, const CPoint&, float) { return false; }

  virtual void setBackground(CBitmap* background) { background_ = background; }
  CBitmap* getBackground() const { return background_; }
  void setTransparency(bool state) { transparent_ = state; }
  bool getTransparency() const { return transparent_; }
  void setMouseEnabled(bool state) { mouseEnabled_ = state; }
  bool getMouseEnabled() const { return mouseEnabled_; }

  const CRect& getViewSize() const { return size_; }
  virtual void setViewSize(const CRect& r) { size_ = r; }
  const CRect& getMouseableArea() const { return mouseableArea_; }
  void setMouseableArea(const CRect& r) { mouseableArea_ = r; }
  virtual void moveBy(int dx, int dy) {
    size_.offset(dx, dy);
    mouseableArea_.offset(dx, dy);
  }
  virtual void setFrame(CFrame* frame) { frame_ = frame; }
  CFrame* getFrame() const { return frame_; }

 protected:
  CRect size_, mouseableArea_;
  CFrame* frame_ = nullptr;
  CBitmap* background_ = nullptr;
  bool dirty_ = true, transparent_ = false, mouseEnabled_ = true;
};

// Owns its views and deletes them with itself. The view on top is the last one added; mouse calls go to it.
class CViewContainer : public CView {
 public:
  explicit CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
  ~CViewContainer() override;

  virtual void addView(CView* view);
  // forget: also deletes the view.
  virtual void removeView(CView* view, bool forget = true);
  virtual void removeAll(bool forget = true);
  bool isChild(const CView* view) const;
  const std::vector<CView*>& views() const { return views_; }

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where) override;
  void update(CDrawContext* context) override;
  void setFrame(CFrame* frame) override;

 protected:
  std::vector<CView*> views_;
};

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
           CBitmap* background = nullptr);

  virtual void setValue(float v) { value_ = v; }
  virtual float getValue() const { return value_; }
  virtual void setDefaultValue(float v) { default_ = v; }
  virtual float getDefaultValue() const { return default_; }
  virtual void setTag(long tag) { tag_ = tag; }
  virtual long getTag() const { return tag_; }
  void setMin(float v) { min_ = v; }
  float getMin() const { return min_; }
  void setMax(float v) { max_ = v; }
  float getMax() const { return max_; }
  void setStep(float v) { step_ = v; }
  float getStep() const { return step_; }
  void setListener(CControlListener* l) { listener_ = l; }
  CControlListener* getListener() const { return listener_; }
  // Keeps the value inside min .. max.
  void bounceValue();

  // Dirty while the value differs from the one last drawn.
  bool isDirty() override;
  void setDirty(bool state = true) override;

 protected:
  CControlListener* listener_;
  long tag_;
  float value_ = 0, oldValue_ = 1, min_ = 0, max_ = 1, default_ = 0.5f, step_ = 0.1f;
};

// A pop-up menu of text entries behind a control that shows the current entry on its background. The
// choice comes back at a later idle; the value is the index of the current entry.
class COptionMenu : public CControl {
 public:
  COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr);
  ~COptionMenu() override;

  bool addEntry(const char* text);
  void removeAllEntry();
  int getNbEntries() const { return static_cast<int>(entries_.size()); }
  const std::string& getEntry(int index) const;
  void setCurrent(int index);
  int getCurrent() const { return current_; }
  void setFont(CFont font) { font_ = font; }
  void setFontColor(CColor c) { fontColor_ = c; }
  void setBackColor(CColor c) { backColor_ = c; }

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where) override;
  // The menu's answer: entry index, or -1 when nothing was chosen.
  void chosen(CDrawContext* context, int index);
  bool isOpen() const { return open_; }

 private:
  void dropPopup();
  std::vector<std::string> entries_;
  winui::HMENU popup_ = nullptr;
  int current_ = 0;
  CFont font_ = kNormalFontSmall;
  CColor fontColor_ = kBlackCColor, backColor_ = kWhiteCColor;
  bool open_ = false;
};

// One line of text; a click puts an edit field over it, Enter or leaving the field takes the text.
class CTextEdit : public CControl {
 public:
  CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text = "",
            CBitmap* background = nullptr);
  ~CTextEdit() override;

  void setText(const char* text);
  const std::string& getText() const { return text_; }
  void setFont(CFont font) { font_ = font; }
  void setFontColor(CColor c) { fontColor_ = c; }
  void setBackColor(CColor c) { backColor_ = c; }
  void setHoriAlign(CHoriTxtAlign a) { align_ = a; }
  CColor getBackColor() const { return backColor_; }

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where) override;
  // Ends the editing: keep takes the field's text and tells the listener.
  void takeFocus();
  void looseFocus(bool keep = true);
  bool isEditing() const { return edit_ != nullptr; }
  winui::HWND editWindow() const { return edit_; }

 private:
  friend class CFrame;  // the frame answers the field's colour request
  std::string text_;
  CFont font_ = kNormalFontSmall;
  CColor fontColor_ = kBlackCColor, backColor_ = kWhiteCColor;
  CHoriTxtAlign align_ = kCenterText;
  winui::HWND edit_ = nullptr;
  winui::HBRUSH brush_ = nullptr;
};

// The child window in the host's window and the view container it shows.
class CFrame : public CViewContainer {
 public:
  // parent: the host's native window (the editor-open pointer); the window is made by open.
  CFrame(const CRect& size, void* parent, AEffGUIEditor* editor);
  ~CFrame() override;

  bool open();
  bool isOpen() const { return window_ != nullptr; }
  winui::HWND getWindow() const { return window_; }
  AEffGUIEditor* getEditor() const { return editor_; }

  // New size of the window; the host is asked to size its own window to it (audioMasterSizeWindow).
  bool setSize(int width, int height);
  // Paints everything at the next pump.
  void redraw();
  // Draws the dirty views now.
  void idle();
  // Runs the editor's idle (and the message pump) from inside a drag loop.
  void doIdleStuff();
  long getCurrentMouseButtons();
  void getCurrentMouseLocation(CPoint& where);

  // Menu and text edit bookkeeping of the window's messages.
  void openMenu(COptionMenu* menu);
  void menuGone(COptionMenu* menu);
  void setEditing(CTextEdit* edit) { editing_ = edit; }
  CTextEdit* editing() const { return editing_; }

  void draw(CDrawContext* context) override;
  static winui::LRESULT Proc(winui::HWND hwnd, winui::UINT message, winui::WPARAM wParam,
                             winui::LPARAM lParam);

 private:
  void press(int x, int y);
  void* parent_;
  winui::HWND host_ = nullptr, window_ = nullptr;
  AEffGUIEditor* editor_;
  COptionMenu* menu_ = nullptr;
  CTextEdit* editing_ = nullptr;
  bool inMouse_ = false;
};

// The editor base of the VST editor role: rectangle, open and close, idle with the post-update flag, knob
// mode, wheel and the host's parameter changes.
class AEffGUIEditor : public AEffEditor {
 public:
  explicit AEffGUIEditor(AudioEffect* effect);
  ~AEffGUIEditor() override;

  std::int32_t getRect(ERect** rect) override;
  std::int32_t open(void* ptr) override;
  void close() override;
  void idle() override;
  void postUpdate() override { updateFlag = 1; }
  std::int32_t setKnobMode(std::int32_t mode) override;
  bool onWheel(float distance) override;
  virtual void setParameter(std::int32_t index, float value);

  // One pump and one editor idle; drag loops call it.
  virtual void doIdleStuff();
  // Asks the host to size its window; false when it does not.
  bool sizeHostWindow(int width, int height);
  CFrame* getFrame() const { return frame; }
  static int getKnobMode() { return knobMode; }
  void* getSystemWindow() const { return systemWindow; }

 protected:
  ERect rect{};
  CFrame* frame = nullptr;
  static int knobMode;
};

}  // namespace vstgui
