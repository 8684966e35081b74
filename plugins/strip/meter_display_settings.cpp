/*
 * Keeps one process-wide record of meter colours and dB values together with the GDI pens and
 * brushes made from them. The first MeterDisplaySettings_Acquire copies the defaults, overlays the
 * values found in the registry and then makes the objects; later ones just count. The last
 * MeterDisplaySettings_Release writes the values back before it frees the objects, as freeing
 * clears the whole record. Names, defaults and stored values are tied together by their index in
 * the structure.
 */
#include "plugins/strip/meter_display_settings.h"

#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "plugins/controls/welkor.h"
#include "plugins/controls/winutil.h"
#include "plugins/strip/meter_options.h"

using namespace winui;

namespace {

// Entry i names the i-th four-byte member of MeterDisplaySettings, so the order here and there
// must stay the same. A changed spelling would leave a user's stored value unread.
constexpr const char* kNames[kMeterDisplayValueCount] = {
    "MoyBorder",   "MoyBrush",        "nomBorder", "nomBrush",     "MaxBorder",     "MaxBrush",
    "AttnBorder",  "AttnBrush",       "MaxColor",  "MoyColor",     "Electron",      "Persistence",
    "Corel_on",    "Corel_off",       "BrushType", "dbHead",       "dbMax",         "L_MinDB",
    "L_MaxDB",     "C_MinDB",         "C_MaxDB",   "Max_DBperS",   "Moy_DBperS",    "nbFperS",
    "ReduceMinDb", "DisplayDbOffset", "Delay",     "Attack",       "PhaseRelease",  "DelayElectron",
    "DelayPersistence", "RangeRelease", "diapason"};

MeterDisplaySettings MakeDefaults() {
  // The empty braces also set the pen, brush and bitmap handles to null.
  MeterDisplaySettings d{};
  d.averageBorder = d.averageBrush = RGB(0, 215, 5);
  d.nominalBorder = d.nominalBrush = RGB(237, 237, 63);
  d.clipBorder = d.clipBrush = RGB(249, 51, 51);
  d.reductionBorder = d.reductionBrush = RGB(98, 169, 189);
  d.maxColour = RGB(255, 255, 255);
  d.averageMaxColour = RGB(208, 255, 208);
  d.electron = RGB(255, 245, 0);
  d.persistence = RGB(110, 100, 0);
  d.correlationPlus = RGB(0, 200, 0);
  d.correlationMinus = RGB(200, 0, 0);
  d.brushType = 2;
  d.nominalDb = -12, d.clipDb = -3, d.levelMinDb = -60, d.levelMaxDb = 6, d.correlationMinDb = -40;
  d.correlationMaxDb = 40, d.peakRelease = 6, d.levelRelease = 24, d.framesPerSecond = 10;
  d.reductionMinDb = -20, d.zeroOffsetDb = 0, d.syncDelay = 0, d.attack = 48, d.phaseRelease = 0.5f;
  d.electronDelay = 0.05f, d.persistenceDelay = 0.2f, d.rangeRelease = 3, d.diapason = 440;
  return d;
}

int gCount = 0;
bool gKeySuffixed = false;
// Holds the base path alone until the first acquisition appends the client's name. That happens
// once per process, so a later acquisition under another name still uses the first key.
std::string gKey = kMeterDisplayKeyBase;
COLORREF gCustomColours[16] = {};
MeterDisplaySettings gSettings{};

// Whether pixel (x, y) of an 8 × 8 pattern of that type and orientation is set.
bool PatternPixel(int type, int orientation, int x, int y) {
  // With type 2, the default, and orientation 1, rows 0, 1, 4 and 5 are set and the others stay
  // black.
  const int along = orientation == 1 ? y : x;  // horizontal stripes run along the rows
  switch (type) {
    case 1: return along % 2 == 0;
    case 2: return along % 4 < 2;
    case 3: return along < 4;
    case 4: return along < 6;
    case 5: return x % 2 == 0 && y % 2 == 0;
    case 6: return x % 4 < 2 && y % 4 < 2;
    default: return false;
  }
}

// Stands in when a brush can't be made, so that drawing code gets a usable handle. It is a shared
// stock object, which IsStock keeps out of the DeleteObject calls.
HBRUSH Fallback() { return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)); }

bool IsStock(HBRUSH brush) { return brush == Fallback(); }

}  // namespace

const char* MeterDisplaySettings_ValueName(int index) {
  return index >= 0 && index < kMeterDisplayValueCount ? kNames[index] : nullptr;
}

const MeterDisplaySettings& MeterDisplaySettings_Defaults() {
  static const MeterDisplaySettings defaults = MakeDefaults();
  return defaults;
}

std::uint32_t* MeterDisplaySettings_Value(MeterDisplaySettings* settings, int index) {
  if (!settings || index < 0 || index >= kMeterDisplayValueCount) return nullptr;
  // Treats the leading members as an array of 33 four-byte words, whatever their type. The
  // static_assert in the header guards that layout; the word is raw bits, so a float must be
  // copied, not converted.
  return reinterpret_cast<std::uint32_t*>(settings) + index;
}

HBRUSH MeterDisplaySettings_MakeBrush(HBRUSH old, HBITMAP* pattern, int type, COLORREF colour, int orientation) {
  // The old brush is gone from here on whatever the outcome, so the caller has to store the
  // returned one in its place.
  if (old && !IsStock(old)) DeleteObject(old);
  if (type == 0) {
    HBRUSH solid = CreateSolidBrush(colour);
    return solid ? solid : Fallback();
  }
  if (type < 1 || type > 6 || !pattern) return Fallback();
  if (*pattern) DeleteObject(*pattern);
  // The bitmap is made for the screen's DC because one compatible with a fresh memory DC would be
  // monochrome and lose the colour.
  HDC screen = GetDC(nullptr);
  *pattern = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  if (!*pattern) return Fallback();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old2 = SelectObject(dc, *pattern);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(dc, x, y, PatternPixel(type, orientation, x, y) ? colour : RGB(0, 0, 0));
  SelectObject(dc, old2);
  DeleteDC(dc);
  HBRUSH brush = CreatePatternBrush(*pattern);
  return brush ? brush : Fallback();
}

// Can be called again after values were edited: each old object is deleted before it is replaced.
// The handles must therefore be null or valid on entry, which the clearing in
// MeterDisplaySettings_Acquire provides.
void MeterDisplaySettings_MakeObjects(MeterDisplaySettings* s) {
  const COLORREF pens[8] = {s->averageBorder, s->nominalBorder, s->clipBorder, s->reductionBorder,
                            s->maxColour,     s->averageMaxColour, s->electron, s->persistence};
  for (int i = 0; i < 8; ++i) {
    if (s->pens[i]) DeleteObject(s->pens[i]);
    // Width 0 gives a pen one pixel wide.
    s->pens[i] = CreatePen(PS_SOLID, 0, pens[i]);
  }
  const COLORREF brushes[4] = {s->averageBrush, s->nominalBrush, s->clipBrush, s->reductionBrush};
  for (int o = 0; o < 2; ++o)
    for (int i = 0; i < 4; ++i)
      s->patterned[o][i] = MeterDisplaySettings_MakeBrush(s->patterned[o][i], &s->patterns[o][i], s->brushType,
                                                          brushes[i], o == 0 ? 1 : 0);
  const COLORREF solids[4] = {s->electron, s->persistence, s->correlationPlus, s->correlationMinus};
  for (int i = 0; i < 4; ++i) {
    if (s->solid[i]) DeleteObject(s->solid[i]);
    s->solid[i] = CreateSolidBrush(solids[i]);
  }
}

void MeterDisplaySettings_FreeObjects(MeterDisplaySettings* s) {
  if (!s) return;
  // Objects that were never made are null and skipped, so a partly filled or already freed record
  // is fine here.
  for (HPEN p : s->pens)
    if (p) DeleteObject(p);
  for (auto& row : s->patterned)
    for (HBRUSH b : row)
      if (b && !IsStock(b)) DeleteObject(b);
  for (auto& row : s->patterns)
    for (HBITMAP b : row)
      if (b) DeleteObject(b);
  for (HBRUSH b : s->solid)
    if (b) DeleteObject(b);
  // This clears the 33 values as well as the handles, so anything to be saved must be written
  // before.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
}

void MeterDisplaySettings_Acquire(const char* clientName) {
  if (gCount++ > 0) return;
  if (!gKeySuffixed) {
    gKey += clientName ? clientName : "";
    gKeySuffixed = true;
  }
  for (int i = 0; i < 16; ++i) gCustomColours[i] = Welkor_GetColor(static_cast<unsigned>(i));
  std::memset(static_cast<void*>(&gSettings), 0, sizeof gSettings);
  // Copies just the 132 bytes of values; the handles behind them stay null for
  // MeterDisplaySettings_MakeObjects.
  std::memcpy(&gSettings, &MeterDisplaySettings_Defaults(), 4 * kMeterDisplayValueCount);
  sorv::reg::Key key;
  // Without the key, or for a value that fails the test below, the default already in place stays.
  if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, gKey, key) == sorv::reg::Status::Ok) {
    for (int i = 0; i < kMeterDisplayValueCount; ++i) {
      // Only a binary value of exactly four bytes replaces the default.
      std::uint8_t bytes[4];
      sorv::reg::ValueType type = sorv::reg::kNone;
      std::uint32_t size = 0;
      if (sorv::reg::QueryValue(key, kNames[i], &type, bytes, &size) == sorv::reg::Status::Ok &&
          type == sorv::reg::kBinary && size == 4)
        std::memcpy(MeterDisplaySettings_Value(&gSettings, i), bytes, 4);
    }
  }
  MeterDisplaySettings_MakeObjects(&gSettings);
}

void MeterDisplaySettings_Release() {
  // An unmatched release stops at the first test, so the count can't fall below 0.
  if (gCount == 0 || --gCount > 0) return;
  // The options dialog edits this record, so it is closed before the values are saved and the
  // objects freed.
  MeterOptions_CloseOpen();
  for (int i = 0; i < kMeterDisplayValueCount; ++i)
    WinUtil_RegWriteBinary(gKey.c_str(), kNames[i], MeterDisplaySettings_Value(&gSettings, i), 4);
  MeterDisplaySettings_FreeObjects(&gSettings);
}

MeterDisplaySettings* MeterDisplaySettings_Get() { return gCount > 0 ? &gSettings : nullptr; }

const char* MeterDisplaySettings_Key() { return gKey.c_str(); }

COLORREF* MeterDisplaySettings_CustomColours() { return gCustomColours; }
