/*
 * Checks the rules behind the track effects window without creating the window. The
 * TrackEffectUnits tests cover conversions that take all their input as arguments: delay units,
 * typed text and the controls a filter type enables. The TrackEffectRules tests need the song that
 * RulesFixture prepares, because they read and write the global effect, track and clipboard data.
 * Expected numbers are literals, several of them chosen at rounding ties and zero divisors.
 */
#include "tracker/editors/track_effects/track_effect_rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tracker/editors/track_effects/tests/rules_fixture.h"

namespace sorv {
namespace {

class TrackEffectRules : public testing::RulesFixture {};

TEST(TrackEffectUnits, DelayBarInTicksAndLines) {
  struct Case {
    const char* name;
    int stored;
    bool lines;
    int tpl, lpb;
    DelayBarSetup want;
  };
  // The expected values are maximum, tick spacing, page size and position. In line mode the
  // position is stored ticks / ticks per line, rounded with ties to even: 20 / 6 gives 3, 15 / 6 =
  // 2.5 gives 2 and 21 / 6 = 3.5 gives 4.
  const Case cases[] = {
      {"ticks show the stored value", 9, false, 6, 4, {128, 12, 6, 9}},
      {"lines round the ticks", 20, true, 6, 4, {32, 4, 4, 3}},
      {"a half line goes to the even one (down)", 15, true, 6, 4, {32, 4, 4, 2}},
      {"a half line goes to the even one (up)", 21, true, 6, 4, {32, 4, 4, 4}},
      {"ticks per line 0 counts as 1", 5, true, 0, 4, {32, 4, 4, 5}},
      {"lines per beat 0 counts as 1", 6, true, 6, 0, {32, 1, 1, 1}},
      {"ticks mode with ticks per line 0", 5, false, 0, 0, {128, 2, 1, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DelayBarSetup got = DelayBar(c.stored, c.lines, c.tpl, c.lpb);
    EXPECT_EQ(got.Max, c.want.Max);
    EXPECT_EQ(got.TickFrequency, c.want.TickFrequency);
    EXPECT_EQ(got.PageSize, c.want.PageSize);
    EXPECT_EQ(got.Position, c.want.Position);
  }
  // The way back from typed text to stored ticks: 3 lines * 6 = 18. Zero ticks per line again
  // counts as 1.
  EXPECT_EQ(DelayTicksFromTyped(3, true, 6), 18);
  EXPECT_EQ(DelayTicksFromTyped(3, false, 6), 3);
  EXPECT_EQ(DelayTicksFromTyped(3, true, 0), 3);
}

TEST(TrackEffectUnits, TypedValuesGiveBarPositions) {
  struct Case {
    const char* text;
    FxEditKind kind;
    int want;
  };
  // Decibels sit on the bar 60 above their value, so -12 is at 48, with or without the unit. Plain
  // text must be a whole number apart from spaces around it, so "40x" gives 0, while Digits skips
  // the letter in "c64".
  const Case cases[] = {
      {"-12 dB", FxEditKind::Decibels, 48}, {"-12", FxEditKind::Decibels, 48},
      {"0 dB", FxEditKind::Decibels, 60},   {"+24 dB", FxEditKind::Decibels, 84},
      {"4000", FxEditKind::Plain, 4000},    {" 96 ", FxEditKind::Plain, 96},
      {"40x", FxEditKind::Plain, 0},        {"", FxEditKind::Plain, 0},
      {"c64", FxEditKind::Digits, 64},      {"-5", FxEditKind::Signed, -5},
  };
  for (const Case& c : cases) EXPECT_EQ(BarPositionFromText(c.text, c.kind), c.want) << c.text;
  EXPECT_EQ(DecibelText(48), "-12 dB");
  EXPECT_EQ(DecibelText(60), "0 dB");
}

TEST(TrackEffectUnits, FilterTypesEnableResonanceAndWidth) {
  const bool resonance[] = {false, false, true, true, true, true, true, true};
  const bool width[] = {false, false, false, false, true, false, true, false};
  for (int type = 0; type < 8; ++type) {
    EXPECT_EQ(FilterResonanceEnabled(type), resonance[type]) << type;
    EXPECT_EQ(FilterWidthEnabled(type), width[type]) << type;
  }
}

TEST_F(TrackEffectRules, GenericPageShowsOnlyParametersWithARange) {
  TTrackEffect& e = TrackEffects[10];
  e.Id = 0x77;
  std::strcpy(e.Name, "Test");
  // The fields are default, minimum, maximum and name. A row shows if its maximum is above its
  // minimum, and its step is a tenth of the maximum: 200 gives 20. For "Wrapped" the maximum
  // 0x10005 counts as 5, below the minimum of 10, so the row stays hidden.
  e.Params[0] = {10, 0, 200, "Gain"};
  e.Params[1] = {5, 5, 5, "Fixed"};
  e.Params[2] = {0, 0, 25, "Fine"};
  e.Params[3] = {0, 10, 0x10005, "Wrapped"};  // only the low 16 bits of Max count

  const GenericRow gain = GenericPageRow(10, 0);
  EXPECT_TRUE(gain.Visible);
  EXPECT_EQ(gain.Label, "Gain");
  EXPECT_EQ(gain.Max, 200);
  EXPECT_EQ(gain.Step, 20);
  const GenericRow fixed = GenericPageRow(10, 1);
  EXPECT_FALSE(fixed.Visible);
  EXPECT_EQ(fixed.Label, "");
  EXPECT_EQ(GenericPageRow(10, 2).Step, 2);  // 2.5 to the even one
  EXPECT_FALSE(GenericPageRow(10, 3).Visible);
}

TEST_F(TrackEffectRules, ChoosingAnEffectSwitchesItOnOnlyForAUserChoiceOfAnEffect) {
  struct Case {
    const char* name;
    int effect;
    bool by_user;
    bool on_after;
  };
  const Case cases[] = {
      {"user picks the delay", kEffectDelay, true, true},
      {"user picks no effect", kEffectNone, true, false},
      {"the window follows a track", kEffectFilter, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts switched off and with an effect that none of them chooses, so the result
    // can't be left over from the case before.
    TrackEffectOn[2] = false;
    Tracks[2].EffectIndex = kEffectDistortion;
    ChooseTrackEffect(2, c.effect, c.by_user);
    EXPECT_EQ(Tracks[2].EffectIndex, c.effect);
    EXPECT_EQ(TrackEffectOn[2], c.on_after);
  }
}

TEST_F(TrackEffectRules, PasteSwitchesTheTrackToTheCopiedEffect) {
  EXPECT_FALSE(PasteTrackEffectParams(1));  // nothing copied yet
  SetTrackEffect(0, kEffectNone);
  EXPECT_FALSE(CanCopyTrackEffect(0));

  SetTrackEffect(0, kEffectDelay);
  SetTrackEffectParam(0, 0, 12);
  SetTrackEffectParam(0, 2, 50);
  CopyTrackEffectParams(0);
  SetTrackEffect(1, kEffectFilter);
  // Values are remembered per track and per effect. The paste must fill the delay's set on track 1
  // and leave the filter's set as it was.
  const std::uint16_t filter_before = TrackEffectParams[1][kEffectFilter][1];

  ASSERT_TRUE(PasteTrackEffectParams(1));
  EXPECT_EQ(Tracks[1].EffectIndex, kEffectDelay);
  EXPECT_EQ(Tracks[1].Params[0], 12);
  EXPECT_EQ(Tracks[1].Params[2], 50);
  EXPECT_EQ(TrackEffectParams[1][kEffectDelay][0], 12);
  EXPECT_EQ(TrackEffectParams[1][kEffectFilter][1], filter_before);

  // Onto a track that already has the effect the values still arrive.
  SetTrackEffectParam(1, 0, 99);
  ASSERT_TRUE(PasteTrackEffectParams(1));
  EXPECT_EQ(Tracks[1].Params[0], 12);
  // Leaves the clipboard empty, as the first check of this test expects to find it.
  FxClipboard = {};
}

}  // namespace
}  // namespace sorv
