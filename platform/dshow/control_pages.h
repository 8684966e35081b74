// Property pages made from a filter's control inputs: the filter names one page per kRowsPerPage controls
// through ISpecifyPropertyPages, and describes each control's range through IControlRanges. The page
// objects themselves live in sorv_dshow_pages (property_page.h), which registers their classes.
#pragma once

#include <string>

#include "platform/dshow/filters.h"

namespace dshow {

constexpr ULONG kRowsPerPage = 8;

// The class of the page showing controls [k * kRowsPerPage, (k + 1) * kRowsPerPage).
CLSID ControlPageClsid(ULONG k);
// k for a page class, or -1 for any other class.
int ControlPageIndex(REFCLSID clsid);
// How many pages a filter with that many controls names.
inline ULONG ControlPageCount(ULONG controls) { return (controls + kRowsPerPage - 1) / kRowsPerPage; }

// A control's range as its page shows it: sample-rate hints already multiplied by the rate in use.
struct ControlRange {
  float lower = 0, upper = 1;
  bool logarithmic = false;
  bool integer = false;
  bool toggle = false;
};

class IControlRanges : public IUnknown {
 public:
  virtual HRESULT GetRange(ULONG index, ControlRange* range) = 0;

 protected:
  ~IControlRanges() = default;
};
inline constexpr IID IID_IControlRanges{0x4C414450, 0x0002, 0x4C41, {0x52, 0x41, 0x4E, 0x47, 0x45, 0x53, 0x00, 0x01}};

// The list of its own presets that a filter may offer.
class IFilterPresetList : public IUnknown {
 public:
  virtual HRESULT GetPresetCount(ULONG* count) = 0;
  virtual HRESULT GetPresetName(ULONG index, char16_t* name, ULONG room) = 0;
  virtual HRESULT SelectPreset(ULONG index) = 0;

 protected:
  ~IFilterPresetList() = default;
};
inline constexpr IID IID_IFilterPresetList{0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};

// Position of a value on a drag bar of `steps` steps (0 to steps) and back: logarithmic ranges are spaced
// by ratio, integer ranges one step per whole number (when there are no more than `steps` of them).
int ControlToPosition(const ControlRange& range, float value, int steps);
float PositionToControl(const ControlRange& range, int position, int steps);
// The steps a range's bar gets: upper - lower for integer ranges up to kBarSteps, else kBarSteps.
constexpr int kBarSteps = 1000;
int ControlSteps(const ControlRange& range);

// GetPages for a filter with that many controls: the count, and as many classes as fit the room.
HRESULT ControlPages(ULONG controls, ULONG* count, GUID* pages, ULONG room);

}  // namespace dshow
