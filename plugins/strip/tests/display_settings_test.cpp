// The meter display settings: their 33 stored values, what a missing or malformed value does, what the last
// release writes, and the patterned brushes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/winui/headless.h"
#include "plugins/controls/welkor.h"
#include "plugins/strip/meter_display_settings.h"

namespace {

using namespace winui;

// Gives each test its own registry directory, named after the process and the test, so that values
// stored by one test are not read by another as its starting state.
class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("strip-display-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run with the same process id would bring its stored values
    // along, so it is emptied before use.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
    UseHeadlessBackend();
    ASSERT_EQ(Welkor_Init(nullptr, "Corvandel"), 1);
  }
  // The record is counted, and a failed assertion can leave acquisitions open, so it is released
  // until none is left. This comes first because the last release writes to the registry, whose
  // directory is removed at the end.
  void TearDown() override {
    while (MeterDisplaySettings_Get()) MeterDisplaySettings_Release();
    Welkor_Exit();
    SetBackend(nullptr);
    std::filesystem::remove_all(dir_);
  }
  static std::string key() { return std::string(kMeterDisplayKeyBase) + kMeterDisplayClient; }
  // Puts one raw value under the client's key. Call it before the first acquisition, which is the
  // one that reads the registry. A failed assertion here ends only this helper; the test itself
  // runs on.
  static void store(const char* name, sorv::reg::ValueType type, std::vector<std::uint8_t> bytes) {
    sorv::reg::Key k;
    ASSERT_EQ(sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, key(), k), sorv::reg::Status::Ok);
    ASSERT_EQ(sorv::reg::SetValue(k, name, type, bytes), sorv::reg::Status::Ok);
  }
  // Reads a value back with its type. A key or value that cannot be read gives an empty vector,
  // which no expected four-byte value equals; otherwise the 64-byte buffer is cut to the size the
  // query reports.
  static std::vector<std::uint8_t> stored(const char* name, sorv::reg::ValueType* type) {
    sorv::reg::Key k;
    if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, key(), k) != sorv::reg::Status::Ok) return {};
    std::vector<std::uint8_t> room(64);
    std::uint32_t size = 0;
    if (sorv::reg::QueryValue(k, name, type, room, &size) != sorv::reg::Status::Ok) return {};
    room.resize(size);
    return room;
  }
  static std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  }
  std::filesystem::path dir_;
};

// One row per setting. The default is kept as a raw 32-bit word, so colours, integers and floats
// can share one exact comparison.
struct ValueCase {
  int index;
  const char* name;
  std::uint32_t defaultBits;
};

// Colours are words with red in the lowest byte, so RGB(0, 215, 5) is 0x0005D700; floats are given
// by their bit patterns, with the number beside them. Row order matches the index passed to the
// value functions.
const ValueCase kValues[] = {
    {0, "MoyBorder", RGB(0, 215, 5)},          {1, "MoyBrush", RGB(0, 215, 5)},
    {2, "nomBorder", RGB(237, 237, 63)},       {3, "nomBrush", RGB(237, 237, 63)},
    {4, "MaxBorder", RGB(249, 51, 51)},        {5, "MaxBrush", RGB(249, 51, 51)},
    {6, "AttnBorder", RGB(98, 169, 189)},      {7, "AttnBrush", RGB(98, 169, 189)},
    {8, "MaxColor", RGB(255, 255, 255)},       {9, "MoyColor", RGB(208, 255, 208)},
    {10, "Electron", RGB(255, 245, 0)},        {11, "Persistence", RGB(110, 100, 0)},
    {12, "Corel_on", RGB(0, 200, 0)},          {13, "Corel_off", RGB(200, 0, 0)},
    {14, "BrushType", 2},                      {15, "dbHead", 0xC1400000u /* -12 */},
    {16, "dbMax", 0xC0400000u /* -3 */},       {17, "L_MinDB", 0xC2700000u /* -60 */},
    {18, "L_MaxDB", 0x40C00000u /* 6 */},      {19, "C_MinDB", 0xC2200000u /* -40 */},
    {20, "C_MaxDB", 0x42200000u /* 40 */},     {21, "Max_DBperS", 0x40C00000u /* 6 */},
    {22, "Moy_DBperS", 0x41C00000u /* 24 */},  {23, "nbFperS", 10},
    {24, "ReduceMinDb", 0xC1A00000u /* -20 */}, {25, "DisplayDbOffset", 0},
    {26, "Delay", 0},                          {27, "Attack", 0x42400000u /* 48 */},
    {28, "PhaseRelease", 0x3F000000u /* 0.5 */}, {29, "DelayElectron", 0x3D4CCCCDu /* 0.05 */},
    {30, "DelayPersistence", 0x3E4CCCCDu /* 0.2 */}, {31, "RangeRelease", 0x40400000u /* 3 */},
    {32, "diapason", 0x43DC0000u /* 440 */},
};

// Each value has its name and default; a stored value of 4 binary bytes replaces the default, and the last
// release writes every value back under its name.
TEST_F(DisplaySettingsTest, EachValueIsReadAndWrittenUnderItsName) {
  // A setting added without a row here stops the build instead of going untested.
  static_assert(std::size(kValues) == kMeterDisplayValueCount);
  MeterDisplaySettings defaults = MeterDisplaySettings_Defaults();
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(MeterDisplaySettings_ValueName(c.index), c.name);
    EXPECT_EQ(*MeterDisplaySettings_Value(&defaults, c.index), c.defaultBits);
    // Every setting gets a different number, so two names exchanged in the reader would show up.
    // Index 10, for example, stores 0x0102030E, written low byte first as 0E 03 02 01.
    const std::uint32_t v = 0x01020304u + static_cast<std::uint32_t>(c.index);
    store(c.name, sorv::reg::kBinary,
          {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
           static_cast<std::uint8_t>(v >> 24)});
  }
  MeterDisplaySettings_Acquire(kMeterDisplayClient);
  MeterDisplaySettings_Acquire(kMeterDisplayClient);  // counted: the second acquisition reads nothing
  MeterDisplaySettings* s = MeterDisplaySettings_Get();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MeterDisplaySettings_Key(), key());
  for (const ValueCase& c : kValues) EXPECT_EQ(*MeterDisplaySettings_Value(s, c.index), 0x01020304u + c.index) << c.name;
  // Changed in memory, written only at the last release.
  *MeterDisplaySettings_Value(s, 23) = 7;
  // The first of two releases: one acquisition is still open, so the record must stay and the
  // registry must not change yet.
  MeterDisplaySettings_Release();
  ASSERT_NE(MeterDisplaySettings_Get(), nullptr);
  sorv::reg::ValueType type = sorv::reg::kNone;
  // Index 23 was stored as 0x01020304 + 23 = 0x0102031B. Finding those bytes, and not the 7 set in
  // memory, shows that this release wrote nothing.
  EXPECT_EQ(stored("nbFperS", &type), (std::vector<std::uint8_t>{0x1B, 0x03, 0x02, 0x01}));
  MeterDisplaySettings_Release();
  EXPECT_EQ(MeterDisplaySettings_Get(), nullptr);
  for (const ValueCase& c : kValues) {
    // After the last release only index 23 differs from what was stored at the start; the others
    // must come back unchanged.
    const std::uint32_t v = c.index == 23 ? 7u : 0x01020304u + c.index;
    EXPECT_EQ(stored(c.name, &type), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(v),
                                                                static_cast<std::uint8_t>(v >> 8),
                                                                static_cast<std::uint8_t>(v >> 16),
                                                                static_cast<std::uint8_t>(v >> 24)}))
        << c.name;
    EXPECT_EQ(type, sorv::reg::kBinary) << c.name;
  }
}

// Three unusable values, one good one and one left out, each checked in the acquired record; two
// of the malformed ones are checked again in the registry after the release.
TEST_F(DisplaySettingsTest, MissingOrMalformedValuesKeepTheirDefaults) {
  store("MoyBrush", sorv::reg::kBinary, {1, 2});                      // too short
  store("dbHead", sorv::reg::kBinary, {1, 2, 3, 4, 5, 6, 7, 8});      // too long
  store("nbFperS", sorv::reg::kString, {'2', '0', 0, 0});            // not binary
  store("diapason", sorv::reg::kBinary, {0x00, 0x00, 0xE1, 0x43});    // 450, well formed
  MeterDisplaySettings_Acquire(kMeterDisplayClient);
  const MeterDisplaySettings* s = MeterDisplaySettings_Get();
  ASSERT_NE(s, nullptr);
  // The short colour, the long level and the string each fall back to their own default, while the
  // good value beside them is still taken: one bad entry does not spoil the rest.
  EXPECT_EQ(s->averageBrush, RGB(0, 215, 5));
  EXPECT_EQ(s->nominalDb, -12.0f);
  EXPECT_EQ(s->framesPerSecond, 10);
  EXPECT_EQ(s->diapason, 450.0f);
  EXPECT_EQ(s->clipDb, -3.0f) << "missing";
  MeterDisplaySettings_Release();
  sorv::reg::ValueType type = sorv::reg::kNone;
  // The two stored bytes have become a full word: the default 0x0005D700, low byte first, is 0,
  // 215, 5, 0.
  EXPECT_EQ(stored("MoyBrush", &type), (std::vector<std::uint8_t>{0, 215, 5, 0}));
  EXPECT_EQ(stored("nbFperS", &type), (std::vector<std::uint8_t>{10, 0, 0, 0}));
  EXPECT_EQ(type, sorv::reg::kBinary) << "the malformed value is replaced by a good one";
}

// The pattern bitmap of a brush as rows of '#' (colour) and '.' (black).
std::vector<std::string> patternRows(HBITMAP pattern, COLORREF colour) {
  // The bitmap is read through a memory DC, pixel by pixel. A pixel that is neither the colour nor
  // black becomes '?', so a wrong shade fails the comparison instead of passing as black.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pattern);
  std::vector<std::string> rows;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      row += c == colour ? '#' : c == RGB(0, 0, 0) ? '.' : '?';
    }
    rows.push_back(row);
  }
  // The pattern is taken out of the DC before the DC goes, so that its owner can delete it
  // afterwards.
  SelectObject(dc, old);
  DeleteDC(dc);
  return rows;
}

// Orientation 1 stripes the rows and 0 the columns. Types 1 to 4 colour 1 of 2, 2 of 4, 4 of 8 and
// 6 of 8 lines. Types 5 and 6 colour only the pixels where the row and column stripes of types 1
// and 2 cross.
TEST_F(DisplaySettingsTest, PatternTypesAndOrientations) {
  struct Case {
    int type, orientation;
    std::vector<std::string> rows;
  };
  const std::string full(8, '#'), none(8, '.');
  const Case cases[] = {
      {1, 1, {full, none, full, none, full, none, full, none}},
      {1, 0, std::vector<std::string>(8, "#.#.#.#.")},
      {2, 1, {full, full, none, none, full, full, none, none}},
      {2, 0, std::vector<std::string>(8, "##..##..")},
      {3, 1, {full, full, full, full, none, none, none, none}},
      {4, 0, std::vector<std::string>(8, "######..")},
      {5, 1, {"#.#.#.#.", none, "#.#.#.#.", none, "#.#.#.#.", none, "#.#.#.#.", none}},
      {6, 0, {"##..##..", "##..##..", none, none, "##..##..", "##..##..", none, none}},
  };
  // Three different channel values, none of them zero, so exchanged channels or a black pixel
  // cannot pass for the colour.
  const COLORREF colour = RGB(10, 200, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " orientation " + std::to_string(c.orientation));
    HBITMAP pattern = nullptr;
    // Both the brush and the bitmap behind it come back to the caller, who deletes them as below.
    HBRUSH brush = MeterDisplaySettings_MakeBrush(nullptr, &pattern, c.type, colour, c.orientation);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(patternRows(pattern, colour), c.rows);
    DeleteObject(brush);
    DeleteObject(pattern);
  }
  // Solid, and an unknown type: no pattern; the unknown one is the light grey stock brush.
  HBITMAP pattern = nullptr;
  HBRUSH solid = MeterDisplaySettings_MakeBrush(nullptr, &pattern, 0, colour, 1);
  EXPECT_NE(solid, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  EXPECT_EQ(pattern, nullptr);
  DeleteObject(solid);
  // The result is a shared stock object, so unlike the solid brush above it is not deleted here.
  EXPECT_EQ(MeterDisplaySettings_MakeBrush(nullptr, &pattern, 7, colour, 1),
            static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

// The acquired record makes all eight patterned brushes with the stored type, in the brushes' colours.
TEST_F(DisplaySettingsTest, AcquiredRecordHasItsObjects) {
  // Nothing is stored in this test's directory, so the record is built from the defaults, with
  // brush type 2.
  MeterDisplaySettings_Acquire(kMeterDisplayClient);
  const MeterDisplaySettings* s = MeterDisplaySettings_Get();
  ASSERT_NE(s, nullptr);
  // In the order of the second index of the pattern arrays.
  const COLORREF colours[4] = {s->averageBrush, s->nominalBrush, s->clipBrush, s->reductionBrush};
  const std::string full(8, '#'), none(8, '.');
  for (int i = 0; i < 4; ++i) {
    // The first index picks the direction: 0 holds the row stripes, 1 the column stripes. Type 2
    // gives two coloured lines, then two black ones, in both.
    EXPECT_EQ(patternRows(s->patterns[0][i], colours[i]),
              (std::vector<std::string>{full, full, none, none, full, full, none, none}));
    EXPECT_EQ(patternRows(s->patterns[1][i], colours[i]), std::vector<std::string>(8, "##..##.."));
    EXPECT_NE(s->patterned[0][i], nullptr);
  }
  for (HPEN p : s->pens) EXPECT_NE(p, nullptr);
  for (HBRUSH b : s->solid) EXPECT_NE(b, nullptr);
  EXPECT_EQ(MeterDisplaySettings_CustomColours()[3], Welkor_GetColor(3));
}

}  // namespace
