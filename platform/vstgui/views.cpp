// Input sources, views and containers, the control, the option menu, the text edit, the frame and the
// editor base.
#include <algorithm>
#include <cstring>

#include "platform/vst2/audio_effect_x.h"
#include "platform/vstgui/vstgui.h"

namespace vstgui {

using namespace winui;

namespace {

// The live source, used whenever no other is set: it asks the window layer anew at each call and
// keeps no state.
class WinuiInput : public InputSource {
 public:
  long buttons() override {
    long b = 0;
    // The top bit of a key state means the key is down. The codes are those of the mouse buttons:
    // 1 left, 2 right, 4 middle.
    if (GetKeyState(0x01) & 0x8000) b |= kLButton;
    if (GetKeyState(0x04) & 0x8000) b |= kMButton;
    if (GetKeyState(0x02) & 0x8000) b |= kRButton;
    if (GetKeyState(VK_SHIFT) & 0x8000) b |= kShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) b |= kControl;
    if (GetKeyState(VK_MENU) & 0x8000) b |= kAlt;
    return b;
  }
  CPoint position(CFrame* frame) override {
    POINT p{};
    GetCursorPos(&p);
    // Without a frame window the position stays in screen coordinates.
    if (frame && frame->getWindow()) ScreenToClient(frame->getWindow(), &p);
    return {p.x, p.y};
  }
  std::uint32_t ticks() override { return GetTickCount(); }
  void sleep(std::uint32_t ms) override { Sleep(ms); }
  // A drag loop spins on this; the short sleep keeps it from taking a whole core from the host.
  void pump() override {
    RunIdle();
    Sleep(2);
  }
};

// Not owned: whoever sets a source keeps it alive until it is replaced or reset with null.
InputSource* g_input = nullptr;

constexpr const char* kFrameClass = "VstguiFrame";
// A private message with which the frame ends an edit after the focus change has run its course.
constexpr UINT kEndEdit = WM_USER + 0x51;
// The window procedure of the EDIT class, read from the first edit made and shared by all, since
// they are of one class.
WNDPROC g_editProc = nullptr;

void registerFrameClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = &CFrame::Proc;
  wc.lpszClassName = kFrameClass;
  RegisterClassA(&wc);
  done = true;
}

// Enter and Escape end an edit: the focus goes back to the frame, whose kill-focus notice ends it.
LRESULT editProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Both messages of the key are swallowed so that the edit does not handle the character itself,
  // but the focus moves on the key-down alone, once per press.
  if ((m == WM_KEYDOWN || m == WM_CHAR) && (w == VK_RETURN || w == VK_ESCAPE)) {
    if (m == WM_KEYDOWN) SetFocus(GetParent(h));
    return 0;
  }
  return CallWindowProcA(g_editProc, h, m, w, l);
}

}  // namespace

void SetInputSource(InputSource* source) {
  g_input = source;
}

InputSource& Input() {
  // Built at first use, and the fallback whenever no source is set.
  static WinuiInput winuiInput;
  return g_input ? *g_input : winuiInput;
}

ScriptedInput& ScriptedInput::hold(long buttons, CPoint where, std::uint32_t ms) {
  // Steps are laid end to end on the script's clock: holds of 100 and 50 ms cover 0 to 100 and 100
  // to 150.
  steps_.push_back({end_, end_ + ms, buttons, where});
  end_ += ms;
  return *this;
}

const ScriptedInput::Step* ScriptedInput::current() const {
  for (const Step& s : steps_)
    if (now_ >= s.start && now_ < s.end) return &s;
  return nullptr;
}

long ScriptedInput::buttons() {
  const Step* s = current();
  return s ? s->buttons : 0;
}

CPoint ScriptedInput::position(CFrame*) {
  const Step* s = current();
  if (s) return s->where;
  // Outside the steps the pointer rests where the last one put it, or at the default point in an
  // empty script.
  return steps_.empty() ? CPoint{} : steps_.back().where;
}

void ScriptedInput::pump() {
  ++pumps;
  // Moving the clock here is what lets a polling drag loop finish: with a positive pumpMs it
  // passes the last step, where buttons() gives 0.
  now_ += pumpMs;
  RunIdle();
}

// ---- views

CView::CView(const CRect& size) : size_(size), mouseableArea_(size) {}
CView::~CView() = default;
void CView::draw(CDrawContext*) {
  setDirty(false);
}
void CView::mouse(CDrawContext*, CPoint&) {}
void CView::update(CDrawContext* context) {
  // isDirty is virtual, so a control whose value has changed is drawn here even if nobody called
  // setDirty.
  if (isDirty()) {
    draw(context);
    setDirty(false);
  }
}

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size) {
  frame_ = frame;
  background_ = background;
}

CViewContainer::~CViewContainer() {
  removeAll(true);
}

// The container takes the view over: removeAll deletes each stored pointer, so a view goes into
// one container, once. Later views are drawn on top of earlier ones.
void CViewContainer::addView(CView* view) {
  if (!view) return;
  view->setFrame(frame_);
  views_.push_back(view);
}

void CViewContainer::removeView(CView* view, bool forget) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  // Without forget the view is not deleted and belongs to the caller again.
  if (forget) delete view;
}

void CViewContainer::removeAll(bool forget) {
  std::vector<CView*> views;
  // The list is emptied before the first delete, so a view's destructor that reaches back finds no
  // half-deleted siblings.
  views.swap(views_);
  if (forget)
    for (CView* v : views) delete v;
}

bool CViewContainer::isChild(const CView* view) const {
  return std::find(views_.begin(), views_.end(), view) != views_.end();
}

void CViewContainer::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_);
  for (CView* v : views_) v->draw(context);
  setDirty(false);
}

void CViewContainer::mouse(CDrawContext* context, CPoint& where) {
  // Searches from the last view drawn to the first, so the topmost one wins. The return right
  // after the call also matters if the handler adds or removes views, which would invalidate the
  // iterator.
  for (auto it = views_.rbegin(); it != views_.rend(); ++it)
    if ((*it)->getMouseEnabled() && (*it)->getMouseableArea().pointInside(where)) {
      (*it)->mouse(context, where);
      return;
    }
}

void CViewContainer::update(CDrawContext* context) {
  // Passes the update to each child, which decides for itself; the background is painted by draw
  // alone.
  for (CView* v : views_) v->update(context);
  setDirty(false);
}

void CViewContainer::setFrame(CFrame* frame) {
  frame_ = frame;
  for (CView* v : views_) v->setFrame(frame);
}

// ---- control

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener_(listener), tag_(tag) {
  background_ = background;
}

void CControl::bounceValue() {
  // Needs min_ not above max_, as std::clamp does.
  value_ = std::clamp(value_, min_, max_);
}

bool CControl::isDirty() {
  return value_ != oldValue_ || dirty_;
}

void CControl::setDirty(bool state) {
  dirty_ = state;
  // The old value is moved one away, for instance −0.5 for 0.5, so the comparison in isDirty
  // reports a change; cleaning makes the two equal. A later change of value_ alone then makes the
  // control dirty again.
  oldValue_ = state ? value_ - 1 : value_;
}

// ---- option menu

COptionMenu::COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CControl(size, listener, tag, background) {}

COptionMenu::~COptionMenu() {
  // The frame forgets the menu first, so a late choice cannot reach a deleted object; then an open
  // pop-up is ended before the menu it reads is destroyed.
  if (frame_) frame_->menuGone(this);
  if (open_) EndMenu();
  dropPopup();
}

bool COptionMenu::addEntry(const char* text) {
  entries_.emplace_back(text ? text : "");
  return true;
}

void COptionMenu::removeAllEntry() {
  entries_.clear();
  current_ = 0;
}

const std::string& COptionMenu::getEntry(int index) const {
  // A static empty string lets an index out of range return a reference too; draw relies on this
  // when there are no entries.
  static const std::string none;
  return index >= 0 && index < getNbEntries() ? entries_[static_cast<std::size_t>(index)] : none;
}

void COptionMenu::setCurrent(int index) {
  // An empty list gives an upper bound of max(−1, 0) = 0, so the index stays 0. The control's
  // value is the index itself, 2 for the third entry, not a fraction of the range.
  current_ = std::clamp(index, 0, std::max(getNbEntries() - 1, 0));
  value_ = static_cast<float>(current_);
  setDirty();
}

void COptionMenu::draw(CDrawContext* context) {
  if (background_) {
    background_->draw(context, size_);
  } else if (!transparent_) {
    context->setFillColor(backColor_);
    context->fillRect(size_);
  }
  context->setFont(font_);
  context->setFontColor(fontColor_);
  context->drawString(getEntry(current_).c_str(), size_, kLeftText);
  setDirty(false);
}

void COptionMenu::mouse(CDrawContext*, CPoint&) {
  if (!frame_ || !frame_->getWindow() || entries_.empty() || open_) return;
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < getNbEntries(); ++i)
    AppendMenuA(menu, MF_STRING | (i == current_ ? UINT{MF_CHECKED} : UINT{0}), static_cast<UINT_PTR>(i + 1),
                entries_[static_cast<std::size_t>(i)].c_str());
  POINT p{size_.left, size_.bottom};
  ClientToScreen(frame_->getWindow(), &p);
  // Both marks are set before the call below, so a message handled while it runs already finds the
  // menu registered.
  open_ = true;
  frame_->openMenu(this);
  // The pop-up reads the menu until it ends: it is destroyed with the answer.
  popup_ = menu;
  if (!TrackPopupMenu(menu, TPM_LEFTALIGN, p.x, p.y, 0, frame_->getWindow(), nullptr)) {
    // No pop-up came up and no answer will follow, so the marks are taken back here.
    open_ = false;
    frame_->menuGone(this);
    dropPopup();
  }
}

void COptionMenu::dropPopup() {
  if (popup_) DestroyMenu(popup_);
  popup_ = nullptr;
}

// An index out of range, such as the −1 of a dismissed menu, closes the menu and leaves value and
// listener alone; the context may be null then. Picking the current entry again still notifies the
// listener.
void COptionMenu::chosen(CDrawContext* context, int index) {
  open_ = false;
  dropPopup();
  if (index < 0 || index >= getNbEntries()) return;
  setCurrent(index);
  if (listener_) listener_->valueChanged(context, this);
}

// ---- text edit

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* text,
                     CBitmap* background)
    : CControl(size, listener, tag, background) {
  setText(text);
}

CTextEdit::~CTextEdit() {
  // Closes the edit window without taking its text or calling the listener. The brush goes after
  // it, as the window may use it until then.
  looseFocus(false);
  if (brush_) DeleteObject(brush_);
}

void CTextEdit::setText(const char* text) {
  // The limit of 255 characters matches the buffer that reads the text back in looseFocus.
  const std::string t = text ? std::string(text).substr(0, 255) : std::string();
  if (t == text_) return;
  text_ = t;
  setDirty();
}

void CTextEdit::draw(CDrawContext* context) {
  if (background_) {
    // The offset is the control's own corner, so the bitmap is one laid out like the frame: an
    // edit at (10, 30) copies the piece that starts at (10, 30).
    background_->draw(context, size_, CPoint(size_.left, size_.top));
  } else if (!transparent_) {
    context->setFillColor(backColor_);
    context->fillRect(size_);
  }
  // While the native window is open it shows the text itself.
  if (!edit_) {
    context->setFont(font_);
    context->setFontColor(fontColor_);
    context->drawString(text_.c_str(), size_, align_);
  }
  setDirty(false);
}

void CTextEdit::mouse(CDrawContext*, CPoint&) {
  if (!edit_) takeFocus();
}

void CTextEdit::takeFocus() {
  if (edit_ || !frame_ || !frame_->getWindow()) return;
  // One edit at a time per frame: the other one keeps its typed text and tells its listener.
  if (CTextEdit* other = frame_->editing()) other->looseFocus(true);
  const DWORD align = align_ == kLeftText    ? DWORD{ES_LEFT}
                      : align_ == kRightText ? DWORD{ES_RIGHT}
                                             : DWORD{ES_CENTER};
  edit_ = CreateWindowExA(0, "EDIT", text_.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | align,
                          size_.left, size_.top, size_.width(), size_.height(), frame_->getWindow(), nullptr,
                          nullptr, nullptr);
  if (!edit_) return;
  if (!g_editProc) g_editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit_, GWLP_WNDPROC));
  SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editProc));
  // Indexed by font_, so a new font slot needs a height here.
  static constexpr int kHeights[] = {12, 18, 14, 12, 11, 10, 9, 13};
  HFONT font = CreateFontA(kHeights[font_], 0, 0, 0, font_ == kSystemFont ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0,
                           0, 0, 0, 0, font_ == kSymbolFont ? "Symbol" : "Arial");
  // The window does not take over the font; looseFocus asks for it again and deletes it.
  SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SendMessageA(edit_, EM_SETSEL, 0, static_cast<LPARAM>(text_.size()));
  // Registered before the focus moves, so the messages this causes find the edit in the frame.
  frame_->setEditing(this);
  SetFocus(edit_);
}

void CTextEdit::looseFocus(bool keep) {
  if (!edit_) return;
  HWND edit = edit_;
  // Cleared before the window goes, because destroying a focused window raises its own loss of
  // focus; a nested call then returns at the first test.
  edit_ = nullptr;
  if (frame_ && frame_->editing() == this) frame_->setEditing(nullptr);
  if (keep) {
    char buffer[256] = {};
    GetWindowTextA(edit, buffer, sizeof buffer);
    text_ = buffer;
  }
  // Has to be asked while the window exists, and the font is deleted once nothing uses it.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
  DestroyWindow(edit);
  if (font) DeleteObject(font);
  setDirty();
  // Told last, when text_ holds the new text and the edit counts as closed.
  if (keep && listener_) {
    CDrawContext context(frame_, nullptr);
    listener_->valueChanged(&context, this);
  }
}

// ---- frame

CFrame::CFrame(const CRect& size, void* parent, AEffGUIEditor* editor)
    : CViewContainer(size), parent_(parent), editor_(editor) {
  // The frame is its own frame, so addView hands it on to the children.
  frame_ = this;
}

CFrame::~CFrame() {
  // The edit and the views go here and not in the base destructor, because their destructors still
  // call the frame (editing, menuGone), whose members must be alive for that.
  if (editing_) editing_->looseFocus(false);
  removeAll(true);
  if (window_) {
    // With the link cleared, messages sent during the destruction get the default handling and not
    // this half-destroyed object.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool CFrame::open() {
  if (window_) return true;
  host_ = AttachNativeParent(reinterpret_cast<std::uintptr_t>(parent_));
  if (!host_) return false;
  registerFrameClass();
  window_ = CreateWindowExA(0, kFrameClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, size_.left,
                            size_.top, size_.width(), size_.height(), host_, nullptr, nullptr, nullptr);
  if (!window_) return false;
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Proc could not route messages to this frame before the line above, so a full paint is asked
  // for now.
  InvalidateRect(window_, nullptr, FALSE);
  return true;
}

bool CFrame::setSize(int width, int height) {
  size_ = CRect(0, 0, width, height);
  mouseableArea_ = size_;
  if (window_) MoveWindow(window_, 0, 0, width, height, TRUE);
  // The result is the host's answer: without an editor it is false even though the window has its
  // new size.
  return editor_ ? editor_->sizeHostWindow(width, height) : false;
}

void CFrame::redraw() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CFrame::idle() {
  if (!window_) return;
  // Draws outside WM_PAINT. The inner block ends the drawing context before its device context is
  // released.
  HDC dc = GetDC(window_);
  {
    CDrawContext context(this, dc);
    update(&context);
  }
  ReleaseDC(window_, dc);
}

void CFrame::doIdleStuff() {
  if (editor_)
    editor_->doIdleStuff();
  else
    Input().pump();
}

long CFrame::getCurrentMouseButtons() {
  return Input().buttons();
}

void CFrame::getCurrentMouseLocation(CPoint& where) {
  where = Input().position(this);
}

void CFrame::openMenu(COptionMenu* menu) {
  menu_ = menu;
}

void CFrame::menuGone(COptionMenu* menu) {
  // Another menu's farewell must not drop the one that is waiting for its answer.
  if (menu_ == menu) menu_ = nullptr;
}

void CFrame::draw(CDrawContext* context) {
  if (background_) background_->draw(context, size_);
  for (CView* v : views_) v->draw(context);
  setDirty(false);
}

void CFrame::press(int x, int y) {
  if (inMouse_) return;  // a drag loop is running and pumps these messages itself
  // A click elsewhere in the frame finishes the running edit first, so its listener is told before
  // the click acts.
  if (editing_) editing_->looseFocus(true);
  inMouse_ = true;
  // With the capture a drag keeps its messages when the pointer leaves the window.
  SetCapture(window_);
  HDC dc = GetDC(window_);
  {
    CDrawContext context(this, dc);
    CPoint where(x, y);
    mouse(&context, where);
  }
  if (window_) {
    ReleaseDC(window_, dc);
    ReleaseCapture();
  }
  inMouse_ = false;
}

LRESULT CFrame::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* frame = reinterpret_cast<CFrame*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  // The link is empty during creation and from the start of destruction.
  if (!frame) return DefWindowProcA(h, m, w, l);
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      {
        CDrawContext context(frame, dc);
        frame->draw(&context);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the erasing as done: the views paint the area themselves, and a blank fill before
      // them would flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      frame->press(GET_X_LPARAM(l), GET_Y_LPARAM(l));
      return 0;
    case WM_MOUSEWHEEL:
      // The high word is a signed distance of 120 a notch, so it is narrowed to 16 bits first:
      // −120 gives −1, 240 gives 2.
      if (frame->editor_) frame->editor_->onWheel(static_cast<std::int16_t>(HIWORD(w)) / 120.0f);
      return 0;
    case WM_COMMAND:
      if (l && HIWORD(w) == EN_KILLFOCUS) {
        // A notice from a control carries its window in l, a menu choice has 0 there. The end of
        // the edit is posted because the edit window is still inside its own focus handling and
        // must not be destroyed under it.
        PostMessageA(h, kEndEdit, 0, 0);
      } else if (!l && frame->menu_) {
        COptionMenu* menu = frame->menu_;
        // Cleared before the call, so a menu opened by the listener is not lost afterwards.
        frame->menu_ = nullptr;
        HDC dc = GetDC(h);
        {
          CDrawContext context(frame, dc);
          menu->chosen(&context, static_cast<int>(LOWORD(w)) - 1);
        }
        ReleaseDC(h, dc);
      }
      return 0;
    case WM_EXITMENULOOP:
      if (frame->menu_) {
        frame->menu_->chosen(nullptr, -1);
        frame->menu_ = nullptr;
      }
      return 0;
    case kEndEdit:
      // By the time the posted message arrives the focus may be back in the edit, which then
      // simply goes on.
      if (frame->editing_ && GetFocus() != frame->editing_->editWindow()) frame->editing_->looseFocus(true);
      return 0;
    case WM_CTLCOLOREDIT:
      if (CTextEdit* e = frame->editing_) {
        // The brush is made anew at each request to follow the current back colour. It stays with
        // the edit, as the window paints with it after this returns; the last one goes in the
        // destructor.
        if (e->brush_) DeleteObject(e->brush_);
        e->brush_ = CreateSolidBrush(e->backColor_.ref());
        SetTextColor(reinterpret_cast<HDC>(w), e->fontColor_.ref());
        return reinterpret_cast<LRESULT>(e->brush_);
      }
      return 0;
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

// ---- editor base

int AEffGUIEditor::knobMode = 0;

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() = default;

std::int32_t AEffGUIEditor::getRect(ERect** r) {
  // The caller gets a pointer to the editor's own rectangle, good as long as the editor lives.
  if (r) *r = &rect;
  return 1;
}

std::int32_t AEffGUIEditor::open(void* ptr) {
  AEffEditor::open(ptr);
  return 1;
}

void AEffGUIEditor::close() {
  AEffEditor::close();
}

void AEffGUIEditor::idle() {
  if (updateFlag) {
    // Cleared before the redraw, so a request made meanwhile is kept for the next idle.
    updateFlag = 0;
    if (frame) frame->redraw();
  }
  if (frame) frame->idle();
  // Runs last, so the paint asked for by redraw is handled in the same idle.
  RunIdle();
}

std::int32_t AEffGUIEditor::setKnobMode(std::int32_t mode) {
  // A static: the mode holds for all editors in the process.
  knobMode = mode;
  return 1;
}

bool AEffGUIEditor::onWheel(float) {
  return false;
}

void AEffGUIEditor::setParameter(std::int32_t, float) {}

void AEffGUIEditor::doIdleStuff() {
  Input().pump();
  // idle is virtual, so a derived editor's own periodic work goes on during a drag loop.
  idle();
}

bool AEffGUIEditor::sizeHostWindow(int width, int height) {
  // Only an AudioEffectX can ask its host for a size; for another effect, or none, the answer is
  // false.
  auto* x = dynamic_cast<AudioEffectX*>(effect);
  return x && x->sizeWindow(width, height);
}

}  // namespace vstgui
