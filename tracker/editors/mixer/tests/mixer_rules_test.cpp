/*
 * Checks the rules behind the mixer window as plain calls with known results, with no window open.
 * Most tests walk a table of cases: meter heights, strip layout, volume and equaliser steps, menu
 * contents and plug-in window texts. The switch and menu tests work on the song's global tables
 * (Tracks, TrackNames, TrackAudible, the voice blocks), so each sets the entries it depends on
 * before it calls a rule. In those tables 0 to 63 are plain tracks, 64 to 71 drum tracks and 72
 * the master, whose Solo flag doubles as the solo-active switch.
 */
#include "tracker/editors/mixer/mixer_rules.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <string>

#include "tracker/engine/voices.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv::mixer {
namespace {

// The heights fit 128 * (1 + 20 * log10(i / 1024) / 60), rounded and held to 0..127. Entry 512
// lies 6.02 dB down and gives 115.2, so 115; entry 1 lies below -60 dB and gives 0. Entries 944
// and 945 stand on either side of a rounding step, 126.49 and 126.51, so a small change of the
// formula shows there first.
TEST(LevelTable, EntriesOfTheSixtyDecibelScale) {
  const auto t = BuildLevelTable();
  const struct {
    int index, height;
  } cases[] = {{0, 0}, {1, 0}, {2, 12}, {3, 20}, {8, 38}, {32, 64}, {128, 89}, {512, 115},
               {944, 126}, {945, 127}, {1023, 127}};
  for (const auto& c : cases) EXPECT_EQ(t[c.index], c.height) << "entry " << c.index;
  // The listed entries leave gaps, so this loop checks that the table never falls in between; a
  // dip would make a meter drop while the level rises.
  for (int i = 1; i < 1024; ++i) ASSERT_GE(t[i], t[i - 1]) << "entry " << i;
}

TEST(LevelTable, MeterHeightsPerStyle) {
  const auto t = BuildLevelTable();
  // level -> entry level/32: 96 -> 3 (20), 288 -> 9 (40), 2048 -> 64 (77), 32768 -> 1023 (127), 0 -> 0.
  const struct {
    std::uint32_t level;
    int style0, style1, style2, style3;
  } cases[] = {{0, 0, 0, 0, 0},          {96, 20, 20, 20, 20},        {288, 40, 40, 40, 40},
               {64 * 32, 76, 76, 76, 77}, {32768, 126, 124, 126, 127}, {1u << 30, 126, 124, 126, 127}};
  // Table height 127 becomes 126 in styles 0 and 2 and 124 in style 1, and 77 becomes 76 in all
  // three, which fits rounding down to steps of 2 and 4. Level 32768 divided by 32 is 1024, one
  // past the table, so the index has to be held to 1023 for it and for anything louder.
  for (const auto& c : cases) {
    EXPECT_EQ(MeterHeight(t, 0, c.level), c.style0) << c.level;
    EXPECT_EQ(MeterHeight(t, 1, c.level), c.style1) << c.level;
    EXPECT_EQ(MeterHeight(t, 2, c.level), c.style2) << c.level;
    EXPECT_EQ(MeterHeight(t, 3, c.level), c.style3) << c.level;
  }
}

// The level is shifted right by 12 minus the gain, with the gain held to 0..12: gain 4 shifts by
// 8, so 1 << 20 becomes 1 << 12, and gain -3 shifts by the full 12.
TEST(LevelTable, MasterShiftHoldsTheGain) {
  EXPECT_EQ(MasterMeterLevel(1u << 20, 4), 1u << 12);
  EXPECT_EQ(MasterMeterLevel(1u << 20, 12), 1u << 20);
  EXPECT_EQ(MasterMeterLevel(1u << 20, 40), 1u << 20);  // no shift by a negative count
  EXPECT_EQ(MasterMeterLevel(1u << 20, -3), 1u << 8);
  EXPECT_EQ(DecayedPeak(1000), 750u);
  // The decay adds a half and a quarter of the peak, each cut to a whole number. The sum stays
  // within 32 bits even for the largest peak, where multiplying by 3 first would overflow.
  EXPECT_EQ(DecayedPeak(0xFFFFFFFFu), 0x7FFFFFFFu + 0x3FFFFFFFu);
}

// Each colour channel is mixed on its own as one quarter text and three quarters background,
// rounded down: 255 / 4 gives 63 (0x3F), and 200 * 3 / 4 gives 150 (0x96).
TEST(HeaderColors, DimIsThreeQuartersTowardTheBackground) {
  const auto c = MakeHeaderColors(0x00FFFFFF, 0x00000000);
  EXPECT_EQ(c.text, 0x00FFFFFFu);
  EXPECT_EQ(c.dim, 0x003F3F3Fu);
  const auto d = MakeHeaderColors(0x00000000, 0x00C8C8C8);
  EXPECT_EQ(d.dim, 0x00969696u);
}

TEST(StripMap, DrumStripsComeFirstOnlyInModuleModeWithDrumsShown) {
  const struct {
    bool ft2, drums, shown;
    int count, first;
  } cases[] = {{false, true, true, 12, 64}, {false, true, false, 4, 0}, {false, false, true, 4, 0},
               {true, true, true, 4, 0}};
  // With drum strips the count is 8 + 4 = 12 and track 3 sits in strip 11; without them it sits in
  // strip 3. Slot 72 maps to itself in both layouts, so the master needs no special case when a
  // strip is turned into a track.
  for (const auto& c : cases) {
    const StripList s = BuildStripMap(4, c.ft2, c.drums, c.shown);
    EXPECT_EQ(s.Count, c.count);
    EXPECT_EQ(s.Map[0], c.first);
    EXPECT_EQ(s.Map[72], 72);
    EXPECT_EQ(StripOfTrack(s, 3, true), c.count - 1);
  }
}

// The window is 276 pixels plus 56 for each strip. The space left over is rounded to whole strips,
// with ties to the even number, so 84 / 56 = 1.5 and 140 / 56 = 2.5 both give 2. Room for 20
// strips is cut to the 16 that exist, which also turns scrolling off. With no strip visible the
// large change is still 1.
TEST(StripSizing, WidthsSnapToWholeStrips) {
  const struct {
    int width, strips, visible, max, large;
    bool enabled;
    int snapped;
  } cases[] = {
      {276, 16, 0, 0, 1, false, 276},     // the minimum: no strip
      {276 + 56, 16, 1, 15, 1, true, 332},
      {276 + 84, 16, 2, 14, 2, true, 388},  // 1.5 strips: halves go to the even one
      {276 + 140, 16, 2, 14, 2, true, 388}, // 2.5 strips
      {276 + 56 * 20, 16, 16, 0, 16, false, 276 + 56 * 16},
  };
  for (const auto& c : cases) {
    const StripSizing z = SizeStrips(c.width, 280, c.strips);
    EXPECT_EQ(z.Visible, c.visible) << c.width;
    EXPECT_EQ(z.ScrollMax, c.max) << c.width;
    EXPECT_EQ(z.LargeChange, c.large) << c.width;
    EXPECT_EQ(z.ScrollEnabled, c.enabled) << c.width;
    EXPECT_EQ(z.ClientWidth, c.snapped) << c.width;
  }
}

class Switches : public ::testing::Test {
 protected:
  void SetUp() override {
    TrackCount = 4;
    DrumsOn = true;
    // The loop also clears the master's Solo flag, so every test starts with solo inactive.
    for (auto& t : Tracks) {
      t.On = true;
      t.Solo = false;
    }
    // The mask is derived from the switches, so it has to be rebuilt after they are set directly.
    UpdateTrackMask();
    strips = BuildStripMap(4, false, true, true);
    for (int t = 0; t < kVoiceBlocks; ++t) {
      for (auto& v : VoiceBlock(t).Voices) {
        // Any non-null pointer makes a voice count as playing; marker is never read as sample
        // data. The voices are filled after the mask is rebuilt, so a voice found stopped later
        // was stopped by the test's own clicks.
        v.Data = &marker;
        v.Instrument = 1;
        v.Sample = 1;
      }
    }
  }
  bool Playing(int track) const { return VoiceBlock(track).Voices[0].Data != nullptr; }
  std::string Audible() const {
    std::string s;
    for (int t : {0, 1, 2, 3, 64, 65}) s += TrackAudible[t] ? '1' : '0';
    return s;
  }
  StripList strips;
  int marker = 0;
};

// The steps share one state, so their order matters and a new step changes what the later ones
// expect. While solo is active only the Solo flags decide what sounds; otherwise only the On flags
// do.
TEST_F(Switches, SoloCasesAndTheAudibleMaskAfterEach) {
  // Each step: a click, then the mask of tracks 0-3 and drum tracks 64, 65 and the solo-active switch.
  const struct {
    char what;  // 's' solo of a track, 'm' master solo button, 'o' on switch
    int track;
    const char* audible;
    bool solo_active;
  } steps[] = {
      {'s', 1, "010000", true},   // a fresh solo
      {'s', 2, "011000", true},   // with solo active, a second joins
      {'m', 72, "111111", false}, // suspended: every enabled track sounds, flags kept
      {'s', 3, "000100", true},   // a fresh solo clears the kept ones
      {'m', 72, "111111", false},
      {'m', 72, "000100", true},  // resumed
      {'s', 64, "000110", true},  // a drum track joins
      {'o', 3, "000110", true},   // switched off while soloed: still sounds
      {'s', 3, "000010", true},
      {'s', 64, "111011", false}, // the last solo ends: track 3 is off
  };
  for (const auto& s : steps) {
    if (s.what == 's') {
      ASSERT_TRUE(ToggleTrackSolo(strips, s.track));
    } else if (s.what == 'm') {
      ToggleSoloActive();
    } else {
      ASSERT_TRUE(ToggleTrackOn(strips, s.track));
    }
    EXPECT_EQ(Audible(), s.audible) << s.what << s.track;
    EXPECT_EQ(Tracks[72].Solo, s.solo_active) << s.what << s.track;
  }
}

// The voices stop when the track becomes inaudible, not when its On flag changes. Here the solo
// keeps track 1 sounding after it is switched off, and suspending solo makes the On flag count
// again.
TEST_F(Switches, SwitchingOffASoloedTrackKeepsItsVoices) {
  ToggleTrackSolo(strips, 1);
  ToggleTrackOn(strips, 1);
  EXPECT_TRUE(Playing(1));
  EXPECT_TRUE(TrackAudible[1]);
  ToggleSoloActive();
  EXPECT_FALSE(TrackAudible[1]);
  EXPECT_FALSE(Playing(1));
}

TEST_F(Switches, SwitchingOffSilencesAndClearsTheVoices) {
  ASSERT_TRUE(ToggleTrackOn(strips, 2));
  EXPECT_FALSE(Playing(2));
  // Voice 3 is checked as well as voice 0, since the whole block has to be cleared and not just
  // its first voice.
  EXPECT_EQ(VoiceBlock(2).Voices[3].Instrument, 0);
  EXPECT_EQ(VoiceBlock(2).Voices[3].Sample, 0);
  EXPECT_TRUE(Playing(1));
}

TEST_F(Switches, TracksWithoutAStripAreLeftAlone) {
  EXPECT_FALSE(ToggleTrackOn(strips, 10));  // beyond the track count
  EXPECT_FALSE(ToggleTrackSolo(strips, 10));
  EXPECT_TRUE(Tracks[10].On);
  EXPECT_FALSE(Tracks[10].Solo);
  // In FT2 mode the map has no drum strips even though drums are on and shown, so track 64 cannot
  // be switched.
  const StripList no_drums = BuildStripMap(4, true, true, true);
  EXPECT_FALSE(ToggleTrackOn(no_drums, 64));
  EXPECT_TRUE(Tracks[64].On);
}

// A track goes up to 65535, the master only to 32768. Codes 71 and 79 jump with a stop at 32768:
// 1000 goes to 32768 and then to 65535. Codes 72 and 80 step by 256, 73 and 81 by 4096. Sums must
// be held before they are stored in 16 bits: 65500 + 256 would wrap to 220.
TEST(Volumes, KeysOnATrackAndOnTheMaster) {
  const struct {
    int scan;
    int volume;
    bool master;
    int after;
  } cases[] = {
      {71, 1000, false, 32768},  {71, 32768, false, 65535}, {71, 40000, false, 65535},
      {71, 1000, true, 32768},   {71, 32768, true, 32768},  {79, 40000, false, 32768},
      {79, 32768, false, 0},     {79, 1000, false, 0},      {79, 32768, true, 0},
      {72, 65500, false, 65535}, {72, 32700, true, 32768},  {72, 100, false, 356},
      {80, 100, false, 0},       {80, 1000, true, 744},     {73, 62000, false, 65535},
      {73, 30000, true, 32768},  {73, 0, false, 4096},      {81, 4000, false, 0},
      {81, 32768, true, 28672},
  };
  for (const auto& c : cases) {
    const auto v = VolumeAfterKey(c.scan, static_cast<std::uint16_t>(c.volume), c.master);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, c.after) << "scan " << c.scan << " volume " << c.volume << " master " << c.master;
  }
  // A key that is not a volume key gives no value, which differs from a volume of 0.
  EXPECT_FALSE(VolumeAfterKey(30, 1000, false));
}

TEST(Volumes, WheelFaderClicksAndDrags) {
  EXPECT_EQ(VolumeAfterWheel(32768, 120, false), 36864);
  EXPECT_EQ(VolumeAfterWheel(32768, 120, true), 32768);
  // A wheel notch is 120 units and moves the volume by 4096, so -240 takes off 8192 and the result
  // is held to 0.
  EXPECT_EQ(VolumeAfterWheel(1000, -240, false), 0);
  EXPECT_EQ(VolumeAfterFaderClick(64000, true, false), 65535);
  EXPECT_EQ(VolumeAfterFaderClick(2000, false, true), 0);
  const struct {
    int volume;
    bool master;
    int offset;
  } knobs[] = {{65535, false, 0}, {0, false, 116}, {32768, false, 57}, {32768, true, 0}, {16384, true, 58},
               {0, true, 116}};
  // The knob travels 116 pixels, with full volume at the top: offset = (max - volume) * 116 / max,
  // rounded down. Volume 32768 on a track gives 32767 * 116 / 65535 = 57.99, so 57; on the master
  // it is the maximum, so 0.
  for (const auto& k : knobs) EXPECT_EQ(FaderKnobOffset(static_cast<std::uint16_t>(k.volume), k.master), k.offset);
  EXPECT_EQ(VolumeAtKnobOffset(-5, false), 65535);
  EXPECT_EQ(VolumeAtKnobOffset(116, false), 0);
  EXPECT_EQ(VolumeAtKnobOffset(200, true), 0);
  EXPECT_EQ(VolumeAtKnobOffset(58, true), 16384);
  EXPECT_EQ(VolumeHint(16384, true), QStringLiteral("Volume = 16384 (50.00%)"));
}

TEST(Equaliser, DragsAreTenTimesFinerSideways) {
  // Lo Gain, range 36: 100 pixels sideways = 0.72 dB, 100 pixels up = 7.2 dB.
  EXPECT_FLOAT_EQ(EQValueAfterDrag(0, 0, 100, 3), 0.72f);
  // The larger movement picks the axis. The 3 pixels sideways add nothing here; they would
  // otherwise add 0.02 dB. Up is negative y and raises the value.
  EXPECT_FLOAT_EQ(EQValueAfterDrag(0, 0, 3, -100), 7.2f);
  EXPECT_FLOAT_EQ(EQValueAfterDrag(0, 0, 0, 100), -7.2f);
  // 17 + 7.2 would be 24.2, so the result is held to the top of the range, 18.
  EXPECT_FLOAT_EQ(EQValueAfterDrag(0, 17, 0, -100), 18.0f);
  EXPECT_FLOAT_EQ(EQValueAfterDrag(3, 0.5f, 500, 0), 0.6f);
  EXPECT_FLOAT_EQ(EQValueAfterDrag(4, 0.9f, 0, -100), 1.0f);
  EXPECT_EQ(EQKnobAt(39, 67), 0);
  EXPECT_EQ(EQKnobAt(13 - 12, 29 + 11), 4);
  EXPECT_EQ(EQKnobAt(26, 2), -1);
  EXPECT_EQ(EQHint(3, 0.5f), QStringLiteral("Mid Frequency = 2950 Hz"));
  EXPECT_EQ(EQHint(1, -3.5f), QStringLiteral("Mid Gain = -3.50 dB"));
  EXPECT_EQ(EQHint(4, 0.25f), QStringLiteral("Mid Q = 25.00%"));
  EXPECT_NEAR(EQKnobAngle(0, -18), -3.14159265 / 4, 1e-9);
  // The knob turns through three quarters of a circle, from -45 to 225 degrees. Pi cut to eight
  // decimals is off by about 4.5e-9 here, so the tolerance of the line above would be too tight.
  EXPECT_NEAR(EQKnobAngle(3, 1), 5 * 3.14159265 / 4, 1e-6);
}

// Offering only later tracks makes each chain of outputs run upward, so it cannot form a loop.
// Plain tracks and drum tracks are never mixed in one list.
TEST(Menus, OutputTargetsAreLaterTracksOfTheSameKind) {
  for (auto& n : TrackNames) n.Clear();
  TrackNames[2].Assign("Bass");
  for (auto& t : Tracks) t.Output = 0;
  Tracks[0].Output = 2;
  auto items = OutputTargets(0, 4);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].caption, QStringLiteral("Master"));
  EXPECT_FALSE(items[0].checked);
  EXPECT_EQ(items[2].caption, QStringLiteral("2 Bass"));
  EXPECT_TRUE(items[2].checked);
  EXPECT_EQ(items[3].caption, QStringLiteral("Track 3"));
  EXPECT_EQ(OutputTargets(3, 4).size(), 1u);  // the last track: only the master
  EXPECT_EQ(OutputTargets(71, 4).size(), 1u);
  items = OutputTargets(66, 4);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[1].caption, QStringLiteral("Drums 3"));
  EXPECT_EQ(items[1].tag, 67);
  items = OutputTargets(0, 64);
  // Item 0 is the master, so items 1 to 16 hold the first 16 tracks and the break falls on item
  // 17.
  EXPECT_TRUE(items[17].new_column);  // a new column every 16 tracks
  EXPECT_FALSE(items[16].new_column);
}

TEST(Menus, ChannelPairsOfASixOutputDevice) {
  Tracks[1].Output = 0;
  Tracks[1].SecondOutput = 2;
  const auto pairs = ChannelPairs({"Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6"}, 1);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].caption, QStringLiteral("L: Out 3 R: Out 4"));
  EXPECT_EQ(pairs[2].tag, 2);
  EXPECT_TRUE(pairs[2].checked);
  EXPECT_FALSE(pairs[0].checked);
  // An odd last channel has no partner and is left out.
  EXPECT_EQ(ChannelPairs({"a", "b", "c"}, 1).size(), 1u);
}

TEST(Menus, ComboEntriesAndOutputs) {
  for (auto& n : TrackNames) n.Clear();
  TrackNames[65].Assign("Kick");
  const auto e = OutputComboEntries(3, true);
  ASSERT_EQ(e.size(), 12u);
  EXPECT_EQ(e[5], QStringLiteral("D1 Kick"));
  const struct {
    int entry, output;
  } cases[] = {{0, 72}, {1, 0}, {3, 2}, {4, 64}, {11, 71}};
  // Entry 0 is the master, entries 1 to 3 the plain tracks and 4 to 11 the drums, so entry 11 is
  // 64 + 11 - 4 = 71. The two functions must stay inverses, or a combo box would show another
  // output than the one chosen.
  for (const auto& c : cases) {
    EXPECT_EQ(OutputOfEntry(c.entry, 3), c.output);
    EXPECT_EQ(EntryOfOutput(c.output, 3), c.entry);
  }
}

// Pan runs from -127 to 127, and -128 is kept for "P". That is why "L128" is refused and not read
// as -128. Letters work in either case; a missing number or trailing text gives no value.
TEST(PluginWindow, PanTexts) {
  const struct {
    const char* typed;
    std::optional<int> pan;
  } cases[] = {{"l40", -40}, {"R127", 127}, {"L200", std::nullopt}, {"L128", std::nullopt}, {"P", -128},
               {"pan", -128}, {"mid", 0},   {"0", 0},              {"X3", std::nullopt},   {"L", std::nullopt},
               {"R1x", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParsePanText(QString::fromLatin1(c.typed)), c.pan) << c.typed;
  EXPECT_EQ(PanText(-40), QStringLiteral("L40"));
  EXPECT_EQ(PanText(0), QStringLiteral("MID"));
  EXPECT_EQ(PanText(12), QStringLiteral("R12"));
  EXPECT_EQ(PanText(-128), QStringLiteral("P"));
}

// Sources are earlier tracks, so track 0 gets a single disabled entry. A source's tag is its track
// number plus one: drum track 65 carries tag 66, which matches the current value passed in.
TEST(PluginWindow, SideChainSources) {
  const auto first = SideChainSources(0, 0, 8, true);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(first[0].enabled);
  const auto drum = SideChainSources(66, 66, 8, true);
  ASSERT_EQ(drum.size(), 11u);  // Default, tracks 0-7, drum tracks 64 and 65
  EXPECT_EQ(drum.back().tag, 66);
  EXPECT_TRUE(drum.back().checked);
  EXPECT_EQ(SideChainSources(72, 0, 8, true).size(), 17u);
  EXPECT_EQ(SideChainSources(72, 0, 8, false).size(), 9u);
}

// The limit of 24 counts UTF-8 bytes, not characters. 23 letters plus a two-byte character make 25
// bytes, so the whole character goes and 23 bytes remain.
TEST(PluginWindow, ProgramNamesAreCutToTheLimit) {
  EXPECT_EQ(ProgramNameForPlugin(QStringLiteral("A name much longer than twenty-four")),
            "A name much longer than ");
  EXPECT_EQ(ProgramNameForPlugin(QStringLiteral("Short")), "Short");
  // Not through a two-byte character.
  EXPECT_EQ(ProgramNameForPlugin(QString(23, QLatin1Char('a')) + QStringLiteral("é")), std::string(23, 'a'));
}

TEST(PluginWindow, InformationAddressIsEncoded) {
  // The id is written in decimal and the path is reduced to its file name. The ampersand in that
  // name must become %26, or it would start a new query parameter.
  const std::string a = PluginInfoPage("www.example.test", 0x41424344, "/usr/lib/vst/My Comp&1.so", "My Comp");
  EXPECT_EQ(a,
            "https://www.example.test/plugins.php?type=vst&id=1094861636&filename=My%20Comp%261.so"
            "&title=My%20Comp");
  EXPECT_EQ(WithoutNumberSuffix("ZamComp #2"), "ZamComp");
  // Only a suffix with a number is removed; "#x" belongs to the name.
  EXPECT_EQ(WithoutNumberSuffix("Gain #x"), "Gain #x");
}

TEST(PluginWindow, GenericViewArithmetic) {
  EXPECT_EQ(ParamRows(5), 3);
  EXPECT_EQ(ParamAt(10, 38, 38, 0, 5), 0);
  EXPECT_EQ(ParamAt(310, 38, 38, 0, 5), 1);
  // Parameters sit two to a row, and 64 pixels below the top is the third row, so the index is 2 *
  // 2 + 0 = 4. The right half of that row would be index 5, which does not exist.
  EXPECT_EQ(ParamAt(10, 38 + 64, 38, 0, 5), 4);
  EXPECT_EQ(ParamAt(310, 38 + 64, 38, 0, 5), -1);  // right of the last parameter
  EXPECT_EQ(ParamAt(10, 20, 38, 0, 5), -1);
  EXPECT_DOUBLE_EQ(ParamAfterDrag(0.0, 116), 1.0);
  EXPECT_DOUBLE_EQ(ParamAfterDrag(0.5, -58), 0.0);
  // A positive wheel delta lowers the parameter by 0.1 per notch, the opposite direction to
  // VolumeAfterWheel.
  EXPECT_DOUBLE_EQ(ParamAfterWheel(0.5, 120), 0.4);
  EXPECT_DOUBLE_EQ(ParamAfterWheel(0.05, 120), 0.0);
  const struct {
    int scan;
    double before, after;
  } keys[] = {{73, 0.5, 0.6}, {71, 0.2, 1.0}, {75, 0.5, 0.49}, {79, 0.7, 0.0},
              {77, 0.995, 1.0}, {81, 0.05, 0.0}};
  for (const auto& k : keys) {
    bool changed = false;
    EXPECT_NEAR(ParamAfterKey(k.scan, k.before, changed), k.after, 1e-12) << k.scan;
    EXPECT_TRUE(changed);
  }
  // The flag starts as true so that the call has to clear it: a parameter already at 1.0 does not
  // move.
  bool changed = true;
  ParamAfterKey(71, 1.0, changed);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(ValidMixerTrack(72));
  EXPECT_FALSE(ValidMixerTrack(73));
  EXPECT_FALSE(ValidMixerTrack(-1));
}

}  // namespace
}  // namespace sorv::mixer
