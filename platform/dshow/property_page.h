// The property-page interface our filter windows host, and the pages generated from control inputs: one row
// per control with its name, its value and a drag bar over its range (a check box for a toggle). A change
// reaches the filter at once; Apply has nothing left to do.
#pragma once

#include "platform/dshow/control_pages.h"
#include "platform/winui/winui.h"

namespace dshow {

struct PROPPAGEINFO {
  ULONG cb;
  char16_t* pszTitle;  // from CoTaskMemAlloc; the caller frees the three texts
  winui::SIZE size;
  char16_t* pszDocString;
  char16_t* pszHelpFile;
  DWORD dwHelpContext;
};

class IPropertyPageSite;

class IPropertyPage : public IUnknown {
 public:
  virtual HRESULT SetPageSite(IPropertyPageSite* site) = 0;
  virtual HRESULT Activate(winui::HWND parent, const winui::RECT* rect, BOOL modal) = 0;
  virtual HRESULT Deactivate() = 0;
  virtual HRESULT GetPageInfo(PROPPAGEINFO* info) = 0;
  virtual HRESULT SetObjects(ULONG count, IUnknown** objects) = 0;
  virtual HRESULT Show(winui::UINT command) = 0;
  virtual HRESULT Move(const winui::RECT* rect) = 0;
  virtual HRESULT IsPageDirty() = 0;
  virtual HRESULT Apply() = 0;
  virtual HRESULT Help(const char16_t* helpFolder) = 0;
  virtual HRESULT TranslateAccelerator(winui::MSG* message) = 0;

 protected:
  ~IPropertyPage() = default;
};
inline constexpr IID IID_IPropertyPage{0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// Registers the classes of the generated pages (kMaxControlPages of them); safe to call again.
constexpr ULONG kMaxControlPages = 64;
void RegisterControlPages();

// The page's size: a fixed width and kRowsPerPage rows.
constexpr int kControlPageWidth = 320;
constexpr int kControlRowHeight = 24;
constexpr int kControlPageHeight = static_cast<int>(kRowsPerPage) * kControlRowHeight + 4;
// Within a row: the name from x 4, the value text from x 130, the bar (or check box) from x 190 to the end.
constexpr int kControlBarX = 190;
constexpr int kControlBarWidth = kControlPageWidth - kControlBarX - 4;

}  // namespace dshow
