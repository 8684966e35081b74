/*
 * Checks the text and number helpers behind the sample pages as plain functions, without any
 * widget. Tables set an input beside its result, and a parser answers std::nullopt for text it
 * refuses. Panning and finetune are checked in both directions, then lengths and rates are turned
 * into beats and BPM, and last come the file name and type proposed for saving. The note names are
 * a shared table, so InitModuleData has to run before ParseNoteText.
 */
#include "tracker/shell/pages/sample_page_values.h"

#include <gtest/gtest.h>

#include "tracker/song/module_reset.h"

namespace sorv {
namespace {

// Native panning is the signed offset itself, with -128 standing for P. FT2 panning adds 128 to
// the offset: L28 is 128 - 28 = 100, and R128 would be 256, which no longer fits a byte.
TEST(SamplePageTexts, PanningOfBothModes) {
  struct Parse {
    const char* text;
    std::optional<int> pan;
  } native[] =
      {{"L64", -64},      {"R127", 127}, {"R128", std::nullopt}, {"P", -128},          {"p", -128},
       {"mid", 0},        {"0", 0},      {"L127", -127},         {"X5", std::nullopt}, {"L", std::nullopt},
       {"", std::nullopt}},
    ft2[] = {{"L128", 0}, {"R127", 255}, {"R128", std::nullopt}, {"MID", 128},
             {"0", 128},  {"l1", 127},   {"L129", std::nullopt}, {"Q3", std::nullopt}};
  for (const Parse& p : native) EXPECT_EQ(ParsePanText(p.text), p.pan) << p.text;
  for (const Parse& p : ft2) EXPECT_EQ(ParseFT2PanText(p.text), p.pan) << p.text;
  struct Show {
    int pan;
    const char* text;
  } native_texts[] = {{-128, "P"}, {-64, "L64"}, {0, "MID"}, {127, "R127"}, {-1, "L1"}},
    ft2_texts[] = {{0, "L128"}, {128, "MID"}, {255, "R127"}, {100, "L28"}};
  for (const Show& s : native_texts) EXPECT_EQ(PanText(s.pan), s.text) << s.pan;
  for (const Show& s : ft2_texts) EXPECT_EQ(FT2PanText(s.pan), s.text) << s.pan;
}

TEST(SamplePageTexts, FinetuneOctavesAndNotes) {
  EXPECT_EQ(FinetuneText(0), "+0");
  EXPECT_EQ(FinetuneText(-3), "-3");
  EXPECT_EQ(ParseFinetuneText("-128"), -128);
  EXPECT_EQ(ParseFinetuneText("+127"), 127);
  // 200 wraps to 200 - 256 = -56 instead of being refused, whereas a stray letter or a sign
  // without digits is refused.
  EXPECT_EQ(ParseFinetuneText("200"), -56);  // a signed byte
  EXPECT_EQ(ParseFinetuneText("1a"), std::nullopt);
  EXPECT_EQ(ParseFinetuneText("-"), std::nullopt);
  struct Step {
    int note;
    bool up;
    int result;
  } steps[] = {{90, true, 96}, {5, false, 1}, {49, true, 61}, {49, false, 37}, {96, true, 96}, {1, false, 1}};
  // A step that would leave the range 1 to 96 is shortened, not refused: 90 goes up by 6 only.
  // From 96 up or 1 down the note stays.
  for (const Step& s : steps)
    EXPECT_EQ(OctaveStep(s.note, s.up), s.result) << s.note << (s.up ? " up" : " down");
  InitModuleData();  // the note names
  EXPECT_EQ(ParseNoteText("c-4"), 49);
  EXPECT_EQ(ParseNoteText("C#4"), 50);
  EXPECT_EQ(ParseNoteText("H-4"), std::nullopt);
}

TEST(SamplePageTexts, BeatsAndBpmOfTheLoopOrTheWholeSample) {
  // The arguments are the loop type, its start and end, and the sample's frames. Type 0 means no
  // loop, so the loop's bounds are ignored.
  EXPECT_EQ(MeasuredFrames(1, 0, 88200, 100000), 88200u);
  EXPECT_EQ(MeasuredFrames(0, 0, 88200, 100000), 100000u);
  EXPECT_EQ(MeasuredFrames(1, 500, 500, 100000), 100000u);  // an empty loop measures the sample
  struct Case {
    std::uint32_t length;
    double beats;
    std::uint32_t spb;
    const char* bpm;
  } cases[] = {
      {88200, 4, 22050, "120.0000"},
      {88200, 3, 29400, "90.0000"},
      {10, 100, 1, "2646000.0000"},  // never below one sample
  };
  for (const Case& c : cases) {
    // The length is divided by the beats, 88200 / 3 = 29400, and BPM is 60 * 44100 = 2646000
    // divided by that, here 90. Ten frames over 100 beats would be 0.1, which is raised to 1.
    const std::uint32_t spb = SamplesPerBeatForBeats(c.length, c.beats);
    EXPECT_EQ(spb, c.spb) << c.beats;
    EXPECT_EQ(BpmText(44100, spb), c.bpm) << c.beats;
  }
  EXPECT_EQ(SamplesPerBeatForBpm(44100, 120), 22050u);
  // 2646000 / 140 = 18900 samples a beat, and 88200 / 18900 = 4.6667 beats.
  EXPECT_EQ(BeatsText(88200, SamplesPerBeatForBpm(44100, 140)), "4.6667");
  EXPECT_EQ(SamplesPerBeatForBeats(88200, 0), 0u);  // no beats: nothing to set
}

TEST(SamplePageTexts, SaveProposals) {
  struct Case {
    const char* linked;
    const char* name;
    SaveProposal proposal;
  } cases[] = {
      {"/s/kick.WAV", "anything", {"/s/kick.WAV", 2}},
      {"/s/pad.aif", "", {"/s/pad.aif", 3}},
      {"/s/raw.bin", "", {"/s/raw.bin", 1}},
      {"", "snare.iff", {"snare.iff", 4}},
      {"", "snare.mp3", {"snare.vqs", 1}},
      {"", "lead", {"lead.vqs", 1}},
      {"", "", {"Untitled.vqs", 1}},
      {"", "a/b?", {"", 1}},  // not a file name
  };
  // A linked file is proposed under its own path before the name is looked at. Its extension picks
  // the type in either case of letters, and an unknown one gives type 1. Without a link the name
  // is used, and an extension that is not a known type is replaced: snare.mp3 becomes snare.vqs.
  for (const Case& c : cases)
    EXPECT_EQ(ProposeSampleSave(c.linked, c.name), c.proposal) << c.linked << c.name;
  // The type's extension is added to a bare path only; x.aif keeps its own even with type 1.
  EXPECT_EQ(WithSaveExtension("/s/x", 2), "/s/x.wav");
  EXPECT_EQ(WithSaveExtension("/s/x.aif", 1), "/s/x.aif");
}

}  // namespace
}  // namespace sorv
