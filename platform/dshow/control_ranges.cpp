/*
 * Numbers the page classes and converts between control values and bar positions. ControlSteps
 * fixes the bar's length, and both conversions must be given that same count to agree.
 */
#include <algorithm>
#include <cmath>

#include "platform/dshow/control_pages.h"

namespace dshow {

CLSID ControlPageClsid(ULONG k) {
  return CLSID{0x4C505047, static_cast<std::uint16_t>(k), 0x5047, {0x43, 0x4F, 0x4E, 0x54, 0x52, 0x4F, 0x4C, 0x53}};
}

// Data2 holds the page number; rebuilding the whole identifier from it rejects one that matches
// only in Data1.
int ControlPageIndex(REFCLSID clsid) {
  return clsid.Data1 == 0x4C505047 && ControlPageClsid(clsid.Data2) == clsid ? clsid.Data2 : -1;
}

HRESULT ControlPages(ULONG controls, ULONG* count, GUID* pages, ULONG room) {
  if (!count) return E_POINTER;
  *count = ControlPageCount(controls);
  // A null array asks for the count alone.
  if (pages)
    for (ULONG k = 0; k < *count && k < room; ++k) pages[k] = ControlPageClsid(k);
  return S_OK;
}

namespace {
// Logarithms need a positive lower bound; other ranges fall back to linear spacing.
bool UsesLog(const ControlRange& r) { return r.logarithmic && r.lower > 0 && r.upper > r.lower; }
}  // namespace

int ControlSteps(const ControlRange& r) {
  if (r.toggle) return 1;
  if (r.integer) {
    // An integer range of 1 to 16 gets 15 steps, so each step is one whole number.
    const float span = std::round(r.upper) - std::round(r.lower);
    if (span >= 1 && span <= kBarSteps) return static_cast<int>(span);
  }
  return kBarSteps;
}

int ControlToPosition(const ControlRange& r, float value, int steps) {
  if (steps <= 0 || !(r.upper > r.lower)) return 0;
  double t;
  // For 20 to 20000, the value 200 lies a third of the way by ratio: position 333 of 1000.
  if (UsesLog(r))
    t = (std::log(std::max(value, r.lower)) - std::log(r.lower)) / (std::log(r.upper) - std::log(r.lower));
  else
    t = (static_cast<double>(value) - r.lower) / (static_cast<double>(r.upper) - r.lower);
  return static_cast<int>(std::lround(std::clamp(t, 0.0, 1.0) * steps));
}

float PositionToControl(const ControlRange& r, int position, int steps) {
  if (steps <= 0 || !(r.upper > r.lower)) return r.lower;
  const double t = std::clamp(static_cast<double>(position) / steps, 0.0, 1.0);
  double v = UsesLog(r) ? std::exp(std::log(r.lower) + t * (std::log(r.upper) - std::log(r.lower)))
                        : r.lower + t * (static_cast<double>(r.upper) - r.lower);
  if (position >= steps) v = r.upper;  // the ends are the bounds exactly
  if (position <= 0) v = r.lower;
  if (r.integer || r.toggle) v = std::round(v);
  return static_cast<float>(v);
}

}  // namespace dshow
