/*
 * Shows eight or fewer of a filter's controls in a child window, one row each with name, value and
 * a drag bar or check box. CreatePage turns a class identifier into a page number, SetObjects
 * hands over the filter, and Activate builds the window from it, so SetObjects has to come first.
 * From then on window messages find the page through a pointer stored in the window, and a moved
 * bar or clicked box writes straight to the filter and repaints the value text. Nothing is held
 * back for Apply.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dshow/property_page.h"

namespace dshow {
namespace {

using namespace winui;

constexpr const char* kPageClass = "SorvControlPage";
constexpr int kFirstRowId = 100;

// Widens each byte to one UTF-16 unit, which is right for ASCII and Latin-1 but not for multi-byte
// text. The block comes from the task allocator, so it is released with CoTaskMemFree.
char16_t* TaskText(const std::string& text) {
  auto* p = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (!p) return nullptr;
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = static_cast<unsigned char>(text[i]);
  p[text.size()] = 0;
  return p;
}

class ControlPage final : public SingleInterface<IPropertyPage, IID_IPropertyPage> {
 public:
  explicit ControlPage(ULONG k) : k_(k) {}

  HRESULT SetPageSite(IPropertyPageSite*) override { return S_OK; }
  // Only the first object is used. The old interfaces are dropped before any check, so a failed
  // call leaves the page with no controls and Activate then refuses.
  HRESULT SetObjects(ULONG count, IUnknown** objects) override {
    controls_.Reset();
    ranges_.Reset();
    if (count == 0) return S_OK;
    if (!objects || !objects[0]) return E_POINTER;
    if (FAILED(objects[0]->QueryInterface(IID_ILadspaControls, controls_.PutVoid()))) return E_NOINTERFACE;
    // The result is ignored because ranges are optional: without them RangeOf answers the default
    // range, 0 to 1.
    objects[0]->QueryInterface(IID_IControlRanges, ranges_.PutVoid());
    return S_OK;
  }
  // The title counts from one, so page 0 is "Controls 1"; its text becomes the caller's to free.
  HRESULT GetPageInfo(PROPPAGEINFO* info) override {
    if (!info) return E_POINTER;
    std::memset(info, 0, sizeof *info);
    info->cb = sizeof *info;
    info->pszTitle = TaskText("Controls " + std::to_string(k_ + 1));
    info->size = {kControlPageWidth, kControlPageHeight};
    return S_OK;
  }
  HRESULT Activate(HWND parent, const RECT* rect, BOOL) override {
    if (!controls_ || !rect) return E_UNEXPECTED;
    if (window_) return S_OK;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ControlPage::Proc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kPageClass;
    RegisterClassA(&wc);  // a second registration fails harmlessly
    window_ = CreateWindowExA(0, kPageClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect->left, rect->top,
                              rect->right - rect->left, rect->bottom - rect->top, parent, nullptr, nullptr, nullptr);
    if (!window_) return E_FAIL;
    // Set only after creation returns, so messages sent during creation find null and take the
    // default path. The pointer holds no reference, which is why the destructor must destroy the
    // window.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    for (ULONG row = 0; row < kRowsPerPage; ++row) {
      // Row 3 of page 2 is control 2 * 8 + 3 = 19. With 20 controls the next row gives 20 and the
      // loop ends there.
      const ULONG index = k_ * kRowsPerPage + row;
      if (index >= controls_->ControlCount()) break;
      const ControlRange r = RangeOf(index);
      const int y = 2 + static_cast<int>(row) * kControlRowHeight;
      // The child identifier carries the row, 100 for the first, so the handlers can work back to
      // the control.
      const auto id = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kFirstRowId + row));
      float value = 0;
      controls_->GetControl(index, &value);
      if (r.toggle) {
        HWND box = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                   kControlBarX, y + 2, 20, kControlRowHeight - 4, window_, id, nullptr, nullptr);
        SendMessageA(box, BM_SETCHECK, value > 0 ? BST_CHECKED : BST_UNCHECKED, 0);
      } else {
        HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, kControlBarX, y + 3,
                                   kControlBarWidth, kControlRowHeight - 6, window_, id, nullptr, nullptr);
        const int steps = ControlSteps(r);
        // The range goes first because a position is clamped to the range in force when it is set.
        SetScrollRange(bar, SB_CTL, 0, steps, FALSE);
        SetScrollPos(bar, SB_CTL, ControlToPosition(r, value, steps), TRUE);
      }
    }
    return S_OK;
  }
  // DestroyWindow also destroys the bars and boxes, and sends WM_DESTROY to Proc before it
  // returns. Calling this again does nothing.
  HRESULT Deactivate() override {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
  }
  HRESULT Show(UINT command) override {
    if (window_) ShowWindow(window_, static_cast<int>(command));
    return S_OK;
  }
  HRESULT Move(const RECT* rect) override {
    if (window_ && rect) MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  HRESULT IsPageDirty() override { return S_FALSE; }
  HRESULT Apply() override { return S_OK; }
  HRESULT Help(const char16_t*) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ~ControlPage() override { Deactivate(); }

  ControlRange RangeOf(ULONG index) {
    ControlRange r;
    if (ranges_) ranges_->GetRange(index, &r);
    return r;
  }

  static LRESULT Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ControlPage*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (!self) return DefWindowProcA(w, message, wParam, lParam);
    switch (message) {
      case WM_PAINT:
        self->Paint(w);
        return 0;
      case WM_HSCROLL:
        self->OnBar(reinterpret_cast<HWND>(lParam), LOWORD(wParam), HIWORD(wParam));
        return 0;
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) self->OnToggle(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        return 0;
      case WM_DESTROY:
        // Unhooks the page, so messages that follow WM_DESTROY get default handling. This also
        // covers a parent window that is destroyed without Deactivate being called.
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        if (self->window_ == w) self->window_ = nullptr;
        return 0;
      default:
        return DefWindowProcA(w, message, wParam, lParam);
    }
  }

  // Reads the value back from the filter rather than from the bar, so the text shows what the
  // filter reports.
  std::string ValueText(ULONG index) {
    float v = 0;
    controls_->GetControl(index, &v);
    const ControlRange r = RangeOf(index);
    char text[32];
    if (r.toggle)
      std::snprintf(text, sizeof text, "%s", v > 0 ? "on" : "off");
    else if (r.integer)
      std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    else
      std::snprintf(text, sizeof text, "%.4g", static_cast<double>(v));
    return text;
  }

  // BeginPaint and EndPaint run even with no rows to draw; without them the window would stay
  // invalid and WM_PAINT would keep coming.
  void Paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (ULONG row = 0; row < kRowsPerPage && controls_; ++row) {
      const ULONG index = k_ * kRowsPerPage + row;
      if (index >= controls_->ControlCount()) break;
      std::string name;
      controls_->ControlName(index, &name);
      const int top = 2 + static_cast<int>(row) * kControlRowHeight;
      RECT nameRect{4, top, 126, top + kControlRowHeight};
      DrawTextA(dc, name.c_str(), -1, &nameRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
      const std::string value = ValueText(index);
      RECT valueRect{130, top, kControlBarX - 4, top + kControlRowHeight};
      DrawTextA(dc, value.c_str(), -1, &valueRect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    EndPaint(w, &ps);
  }

  // Invalidates just the value column of the row and erases it, since text drawn on a transparent
  // background would otherwise overlay the old digits.
  void Changed(ULONG row) {
    const int top = 2 + static_cast<int>(row) * kControlRowHeight;
    RECT r{130, top, kControlBarX, top + kControlRowHeight};
    InvalidateRect(window_, &r, TRUE);
  }

  // A scroll bar control does not move its own thumb, so the new position is worked out here,
  // stored in the bar and then converted to a control value.
  void OnBar(HWND bar, int code, int thumb) {
    const int id = GetDlgCtrlID(bar);
    if (id < kFirstRowId || id >= kFirstRowId + static_cast<int>(kRowsPerPage)) return;
    const ULONG row = static_cast<ULONG>(id - kFirstRowId), index = k_ * kRowsPerPage + row;
    const ControlRange r = RangeOf(index);
    const int steps = ControlSteps(r);
    int pos = GetScrollPos(bar, SB_CTL);
    switch (code) {
      case SB_LINELEFT: pos -= 1; break;
      case SB_LINERIGHT: pos += 1; break;
      // A page is a tenth of the bar: 100 of 1000 steps. A bar of 5 steps gives 5 / 10 = 0, so it
      // moves by 1 instead.
      case SB_PAGELEFT: pos -= steps / 10 > 0 ? steps / 10 : 1; break;
      case SB_PAGERIGHT: pos += steps / 10 > 0 ? steps / 10 : 1; break;
      case SB_THUMBTRACK:
      // The thumb arrives in 16 bits, enough because a bar has at most kBarSteps steps.
      case SB_THUMBPOSITION: pos = thumb; break;
      case SB_TOP: pos = 0; break;
      case SB_BOTTOM: pos = steps; break;
      default: return;
    }
    pos = pos < 0 ? 0 : (pos > steps ? steps : pos);
    SetScrollPos(bar, SB_CTL, pos, TRUE);
    controls_->SetControl(index, PositionToControl(r, pos, steps));
    Changed(row);
  }

  // An automatic check box has already flipped when it reports the click, so the state read here
  // is the new one.
  void OnToggle(HWND box, int id) {
    if (id < kFirstRowId || id >= kFirstRowId + static_cast<int>(kRowsPerPage)) return;
    const ULONG row = static_cast<ULONG>(id - kFirstRowId);
    const bool on = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    controls_->SetControl(k_ * kRowsPerPage + row, on ? 1.0f : 0.0f);
    Changed(row);
  }

  ULONG k_;
  ComPtr<ILadspaControls> controls_;
  ComPtr<IControlRanges> ranges_;
  // Null while the page is inactive; Deactivate and WM_DESTROY both clear it.
  HWND window_ = nullptr;
};

HRESULT CreatePage(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const int k = ControlPageIndex(clsid);
  if (k < 0 || static_cast<ULONG>(k) >= kMaxControlPages) return REGDB_E_CLASSNOTREG;
  auto* page = new ControlPage(static_cast<ULONG>(k));
  const HRESULT hr = page->QueryInterface(iid, object);
  // Drops the reference the page was born with. After a successful query the caller's reference
  // remains; after a failed one this deletes the page.
  page->Release();
  return hr;
}

}  // namespace

// One function serves all the page classes, because it recovers the page number from the
// identifier it is asked for.
void RegisterControlPages() {
  for (ULONG k = 0; k < kMaxControlPages; ++k) RegisterClass(ControlPageClsid(k), CreatePage);
}

}  // namespace dshow
