/*
 * Checks the automation envelope rules against the global song tables, with no window open. Most
 * tests build an envelope through the editing calls, then compare its points, written out as text,
 * with a literal string. The tables are addressed by pattern, target and envelope number, and the
 * range of a value depends on the target and envelope together. The remaining tests feed plain
 * numbers to the graph, preset and text conversions. RulesFixture sets up a new song for each
 * test, so no envelope has to be removed by hand.
 */
#include "tracker/editors/track_effects/automation_rules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tracker/editors/track_effects/tests/rules_fixture.h"
#include "tracker/song/formats/vqe.h"

namespace sorv {
namespace {

class AutomationRules : public testing::RulesFixture {
 protected:
  // Writes an envelope as "position:value" pairs joined by spaces. A missing envelope gives
  // "absent", so it can't be mistaken for an envelope without points, which would give an empty
  // string.
  static std::string Points(int pattern, int target, int envelope) {
    const TAutomationEnvelope* env = AutomationEnvelopeAt(pattern, target, envelope);
    if (env == nullptr) return "absent";
    std::string out;
    for (std::uint32_t i = 0; i < env->PointCount; ++i) {
      if (!out.empty()) out += ' ';
      out += std::to_string(env->Points[i].Position) + ":" + std::to_string(env->Points[i].Value);
    }
    return out;
  }
  static std::string Points(const std::vector<TAutomationPoint>& points) {
    std::string out;
    for (const TAutomationPoint& p : points) {
      if (!out.empty()) out += ' ';
      out += std::to_string(p.Position) + ":" + std::to_string(p.Value);
    }
    return out;
  }
};

TEST_F(AutomationRules, PointsLandAtZeroFirstAreCappedAndTheLastOneFreesTheBlock) {
  PatternRows[0] = 64;
  SetTrackEffect(3, kEffectDelay);
  ASSERT_TRUE(AddAutomationPoint(0, 3, kAutoVolumeEnvelope, 20.4, 1000.5));
  EXPECT_EQ(Points(0, 3, kAutoVolumeEnvelope), "0:1000");  // first point at 0, value halves to even
  EXPECT_EQ(AutomationTable[0][3].Mask, 1u << kAutoVolumeEnvelope);
  EXPECT_EQ(AutomationEffectIndex[0][3], kEffectDelay);  // the block records the track's effect

  EXPECT_FALSE(AddAutomationPoint(0, 3, kAutoVolumeEnvelope, 0, 5));  // on an existing position
  // With the point at 0 these 63 make 64. Position 64 is the pattern's end and can hold a point,
  // so the refusal that follows comes from the count and not from the position.
  for (int p = 1; p < 64; ++p) ASSERT_TRUE(AddAutomationPoint(0, 3, kAutoVolumeEnvelope, p, p));
  EXPECT_FALSE(AddAutomationPoint(0, 3, kAutoVolumeEnvelope, 64, 64));  // the 65th
  EXPECT_EQ(AutomationEnvelopeAt(0, 3, kAutoVolumeEnvelope)->PointCount, 64u);

  ASSERT_TRUE(DeleteAutomationEnvelope(0, 3, kAutoVolumeEnvelope));
  EXPECT_EQ(AutomationTable[0][3].Envelopes, nullptr);

  // Another envelope keeps the block while one empties.
  AddAutomationPoint(0, 5, kAutoVolumeEnvelope, 0, 7);
  AddAutomationPoint(0, 5, 11, 0, 7);
  DeleteAutomationPoint(0, 5, kAutoVolumeEnvelope, 0);
  EXPECT_NE(AutomationTable[0][5].Envelopes, nullptr);
  // The mask has one bit per envelope in use: the volume bit went with its last point, while
  // envelope 11 still holds the block.
  EXPECT_EQ(AutomationTable[0][5].Mask, 1u << 11);
  DeleteAutomationPoint(0, 5, 11, 0);
  EXPECT_EQ(AutomationTable[0][5].Envelopes, nullptr);
  EXPECT_EQ(AutomationTable[0][5].Mask, 0u);
}

TEST_F(AutomationRules, ValueRangesAndEnvelopesPerTarget) {
  SetTrackEffect(0, kEffectDelay);
  EnsureEnvelopeBlock(0, 0);
  struct Case {
    int target, envelope, min, max;
  };
  // The same envelope number can have another range on another target: 8 reaches 65535 on target 0
  // but 32768 on 72. Envelope 10 has the empty range 0-0 on target 64, and the last check of this
  // test expects it to be left out of that target's list.
  const Case cases[] = {{0, 8, 0, 65535}, {72, 8, 0, 32768}, {0, 10, 100, 11000}, {0, 11, 0, 128},
                        {0, 12, 0, 255},  {64, 10, 0, 0},    {80, 3, 0, 32768},   {0, 1, 0, 127}};
  for (const Case& c : cases) {
    const AutomationRange r = AutomationValueRange(0, c.target, c.envelope);
    EXPECT_EQ(r.Min, c.min) << c.target << "/" << c.envelope;
    EXPECT_EQ(r.Max, c.max) << c.target << "/" << c.envelope;
  }
  EXPECT_EQ(AutomationEnvelopeNumbers(0, 72, 0), std::vector<int>{8});
  // For target 80 the last argument limits the list, which stops at 16: 40 gives 16 envelopes and
  // 5 gives 5.
  EXPECT_EQ(AutomationEnvelopeNumbers(0, 80, 40).size(), 16u);
  EXPECT_EQ(AutomationEnvelopeNumbers(0, 80, 5).size(), 5u);
  const std::vector<int> drums = AutomationEnvelopeNumbers(0, 64, 0);
  EXPECT_EQ(std::count(drums.begin(), drums.end(), 10), 0);
}

TEST_F(AutomationRules, PresetsInSinglePrecision) {
  struct Case {
    int tag, min, max;
    const char* last;
  };
  // With tag 2 the curve ends one below the maximum in the ranges that start at 0, such as 65534
  // of 65535, yet reaches 11000 exactly in 100-11000. These ends come from single-precision
  // arithmetic, so a change to double could move them.
  const Case cases[] = {{2, 0, 65535, "64:65534"}, {2, 0, 32768, "64:32767"},   {2, 0, 128, "64:127"},
                        {2, 0, 255, "64:254"},     {2, 100, 11000, "64:11000"}, {0, 0, 65535, "64:65535"},
                        {3, 0, 65535, "64:0"},     {1, 0, 65535, "64:0"}};
  for (const Case& c : cases) {
    // Cuts out the last pair, the text after the final space.
    const std::string pts = Points(AutomationPresetPoints(c.tag, 64, {c.min, c.max}));
    EXPECT_EQ(pts.substr(pts.rfind(' ') + 1), c.last) << c.tag << " " << c.min << "-" << c.max;
  }
  const std::vector<TAutomationPoint> log_in = AutomationPresetPoints(2, 64, {0, 65535});
  ASSERT_EQ(log_in.size(), 17u);
  // 17 points over 64 lines stand 64 / 16 = 4 lines apart.
  for (int i = 0; i <= 16; ++i) EXPECT_EQ(log_in[i].Position, 4 * i);
  EXPECT_EQ(log_in[0].Value, 0);
  EXPECT_LT(log_in[8].Value, 65535 / 2);  // a logarithmic curve rises late

  PatternRows[0] = 64;
  ASSERT_TRUE(ApplyAutomationPreset(0, 2, kAutoVolumeEnvelope, 0));
  EXPECT_EQ(Points(0, 2, kAutoVolumeEnvelope), "0:0 64:65535");
}

TEST_F(AutomationRules, ValueTextSetsPercentagesAndClamps) {
  struct Case {
    const char* text;
    int min, max, want;
  };
  // A percentage is taken within the range: 50% of 100-11000 is 100 + 10900 / 2 = 5550. Fractions
  // are dropped, so half of 255, 127.5, gives 127. Results outside the range move to its nearer
  // end, as "5" does to 100.
  const Case cases[] = {{"50%", 100, 11000, 5550}, {"50%", 0, 255, 127},   {"250%", 0, 255, 255},
                        {"99999", 0, 255, 255},    {"5", 100, 11000, 100}, {"x", 0, 255, 0}};
  for (const Case& c : cases) EXPECT_EQ(AutomationValueFromText(c.text, {c.min, c.max}), c.want) << c.text;
}

TEST_F(AutomationRules, PasteStretchesLinesAndRescalesValues) {
  PatternRows[0] = 64;
  PatternRows[1] = 128;
  SetTrackEffect(0, kEffectDelay);
  for (auto [p, v] : {std::pair{0, 0}, {32, 65535}, {64, 32768}})
    AddAutomationPoint(0, 0, kAutoVolumeEnvelope, p, v);
  ASSERT_TRUE(CopyAutomationEnvelope(0, 0, kAutoVolumeEnvelope));
  ASSERT_TRUE(PasteAutomationEnvelope(1, 0, 1));  // the delay's depth, 0-127
  EXPECT_EQ(Points(1, 0, 1), "0:0 64:127 128:63");
  ASSERT_TRUE(CutAutomationEnvelope(0, 0, kAutoVolumeEnvelope));
  EXPECT_EQ(Points(0, 0, kAutoVolumeEnvelope), "absent");
  EnvelopeClipboard.reset();
  EXPECT_FALSE(PasteAutomationEnvelope(0, 0, kAutoVolumeEnvelope));
}

TEST_F(AutomationRules, MakeFlatAndStartWithPreviousValue) {
  PatternRows[1] = 64;
  for (auto [p, v] : {std::pair{0, 100}, {10, 500}, {20, 30}})
    AddAutomationPoint(1, 0, kAutoVolumeEnvelope, p, v);
  ASSERT_TRUE(MakeAutomationFlat(1, 0, kAutoVolumeEnvelope));
  EXPECT_EQ(Points(1, 0, kAutoVolumeEnvelope), "0:100 64:100");
  EXPECT_FALSE(MakeAutomationFlat(1, 0, 11));

  OrderList[0] = 1;
  OrderList[1] = 2;
  PatternRows[2] = 32;
  AddAutomationPoint(1, 0, kAutoVolumeEnvelope, 40, 777);  // last value 100 -> the point at 40 is between
  // The first argument is a place in the order list, not a pattern. Place 0 has nothing before it;
  // place 1 plays pattern 2 and takes the last value of pattern 1.
  EXPECT_FALSE(StartWithPreviousValue(0, 0, kAutoVolumeEnvelope));
  ASSERT_TRUE(StartWithPreviousValue(1, 0, kAutoVolumeEnvelope));
  EXPECT_EQ(Points(2, 0, kAutoVolumeEnvelope), "0:100");
  EXPECT_FALSE(StartWithPreviousValue(1, 0, 11));  // nothing there before
}

TEST_F(AutomationRules, GraphMappingAndPlayLine) {
  // The graph has a margin of 4 pixels: 4 + 256 * 32 / 64 = 132. Y runs downwards, so the maximum
  // is at 4 and the minimum at 104. The reverse functions clamp points outside the graph to its
  // ends.
  EXPECT_EQ(GraphX(32, 64, 256), 132);
  EXPECT_EQ(GraphY(65535, {0, 65535}, 100), 4);
  EXPECT_EQ(GraphY(0, {0, 65535}, 100), 104);
  EXPECT_DOUBLE_EQ(GraphPosition(132, 64, 256), 32);
  EXPECT_DOUBLE_EQ(GraphPosition(1000, 64, 256), 64);
  EXPECT_DOUBLE_EQ(GraphValue(-20, {100, 11000}, 100), 11000);
  struct Case {
    int line, tick, lines, tpl, width, want;
  };
  const Case cases[] = {{0, 0, 64, 6, 256, 4},
                        {32, 3, 64, 6, 256, 4 + 256 * 195 / 384},
                        {10, 0, 64, 0, 256, 44},
                        {63, 5, 64, 6, 256, 4 + 256 * 383 / 384}};
  for (const Case& c : cases) EXPECT_EQ(PlayLineX(c.line, c.tick, c.lines, c.tpl, c.width), c.want);
  EXPECT_TRUE(IsBeatLine(8, 4));
  EXPECT_FALSE(IsBeatLine(9, 4));
  EXPECT_TRUE(IsBeatLine(9, 0));

  ASSERT_NE(PatternData[0], nullptr);
  PatternCellAt(PatternData[0], 3, 0)->Note = 49;
  PatternCellAt(PatternData[0], 4, 0)->Note = 97;
  EXPECT_TRUE(GridLineIsDouble(0, 0, 3));
  EXPECT_FALSE(GridLineIsDouble(0, 0, 4));   // note off
  EXPECT_FALSE(GridLineIsDouble(0, 1, 3));   // another track
  EXPECT_FALSE(GridLineIsDouble(0, 72, 3));  // the master draws single lines
}

TEST_F(AutomationRules, EnvelopeFileRoundTrip) {
  PatternRows[0] = 64;
  ApplyAutomationPreset(0, 80, 5, 2);
  const std::string before = Points(0, 80, 5);
  const auto file =
      std::filesystem::temp_directory_path() / ("sorv_auto_" + std::to_string(::getpid()) + ".vqe");
  ASSERT_TRUE(SaveEnvelopeFile(file, 0, 80, 5));
  // Loading into another pattern, target and envelope shows that the destination comes from the
  // call and not from the file.
  ASSERT_TRUE(LoadEnvelopeFile(file, 7, 81, 15));
  std::filesystem::remove(file);
  EXPECT_EQ(Points(7, 81, 15), before);
  EXPECT_EQ(AutomationTable[7][81].Mask, 1u << 15);
}

}  // namespace
}  // namespace sorv
