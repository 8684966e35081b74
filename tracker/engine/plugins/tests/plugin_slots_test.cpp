// The slot engine with the probe plug-in (which records its calls and inputs) and the gain plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_hooks.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/tests/plugin_test_support.h"
#include "tracker/song/song_buffers.h"

namespace sorv::plugin_tests {
namespace {

using Slots = SlotFixture;

// Follows one plug-in from load to close through the probe's own list of calls. The host's
// counters must rise with the load and be back at zero after the close.
TEST_F(Slots, OpenAndCloseOrder) {
  // Set before loading, since the expected calls carry this rate.
  MixRate = 48000;
  const std::filesystem::path folder = std::filesystem::current_path();
  TVSTPlugin* plugin = LoadProbe("in=2 out=2");
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(std::filesystem::current_path(), folder);  // loading never moves the process's current folder
  // Taken while the plug-in exists but read after it has closed, so the record must outlive the
  // plug-in.
  sorv_probe::ProbeRecord& record = RecordOf(plugin);
  EXPECT_EQ(PluginCount, 1);
  EXPECT_EQ(PluginsPerTrack[0], 1);
  EXPECT_EQ(services.indexed, std::vector<std::string>{kProbePlugin});
  EXPECT_TRUE(ProcessTrackPlugins(0, false, 0));
  EXPECT_EQ(ClosePlugin(plugin, true), 0);
  // Sample rate and block size go out both before and after open. On the way down the plug-in is
  // switched off before stopProcess, and close comes last.
  const std::vector<std::string> expected = {
      "setSampleRate 48000", "setBlockSize 512", "open",           "setSampleRate 48000",
      "setBlockSize 512",    "setProgram 0",     "mainsChanged 1", "startProcess",
      "mainsChanged 0",      "stopProcess",      "close"};
  EXPECT_EQ(record.Calls, expected);
  EXPECT_EQ(PluginCount, 0);
  EXPECT_EQ(PluginsPerTrack[0], 0);
}

// Checks what reaches each input of an effect for a track signal of 0.5 left and -0.25 right, with
// and without a side chain. The mono sum is at half level: (0.5 - 0.25) / 2 = 0.125.
TEST_F(Slots, InputsOfAnEffectByItsInputCount) {
  // The side-chain source, track 5: 0.125 left, 0.375 right in its ring at its latest chunk.
  std::vector<std::int32_t> ring(2 * 256);
  // The ring holds 256 frames of interleaved left and right.
  for (std::size_t i = 0; i < ring.size(); i += 2) {
    ring[i] = 524288;       // 0.125 x 2^22
    ring[i + 1] = 1572864;  // 0.375 x 2^22
  }
  // Whole copies of the tables, put back at the end because ring is local and its address must not
  // stay behind in them.
  const auto saved_buffers = TrackMixBuffers;
  const auto saved_frames = TrackBufferFrames;
  TrackMixBuffers[5] = ring.data();
  TrackBufferFrames[5] = 256;
  TrackBufferPrevPos[5] = 64;
  // Side chain numbers are one higher than the track: 6 names track 5 above, and 41 names track
  // 40, which has no buffer.
  TrackMixBuffers[40] = nullptr;
  // With a side chain, a third input alone gets the right channel, a pair gets left and right, and
  // inputs beyond those are silent. Without one the track's own pair repeats: five inputs get
  // left, right, left, right and the mono sum.
  struct Case {
    const char* shape;
    std::uint8_t side_chain;
    std::vector<float> inputs;  // the first frame of every input
  } cases[] = {
      {"in=1 out=1", 0, {0.125f}},  // mono at half level
      {"in=2 out=2", 0, {0.5f, -0.25f}},
      {"in=2 out=2", 6, {0.5f, -0.25f}},          // two inputs take no side chain
      {"in=3 out=2", 6, {0.5f, -0.25f, 0.375f}},  // the side chain's right channel on input 2
      {"in=4 out=2", 6, {0.5f, -0.25f, 0.125f, 0.375f}},
      {"in=6 out=2", 6, {0.5f, -0.25f, 0.125f, 0.375f, 0.0f, 0.0f}},
      {"in=3 out=2", 0, {0.5f, -0.25f, 0.125f}},  // no side chain: an odd last input gets the mono sum
      {"in=5 out=2", 0, {0.5f, -0.25f, 0.5f, -0.25f, 0.125f}},
      {"in=4 out=2", 41, {0.5f, -0.25f, 0.0f, 0.0f}},  // a side chain naming no bus feeds silence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " side chain " + std::to_string(c.side_chain));
    // Written afresh for each case, because effects replace the signal they process.
    SetSpan(0.5f, -0.25f, 32);
    TVSTPlugin* plugin = LoadProbe(c.shape);
    ASSERT_NE(plugin, nullptr);
    SetPluginSideChain(plugin->SlotIndex, c.side_chain);
    ASSERT_TRUE(ProcessTrackPlugins(0, false, 0));
    const sorv_probe::ProbeRecord& record = RecordOf(plugin);
    ASSERT_EQ(record.Inputs.size(), c.inputs.size());
    for (std::size_t k = 0; k < c.inputs.size(); ++k) {
      ASSERT_EQ(record.Inputs[k].size(), 32u);
      // The first and the last of the 32 frames are compared, so a block filled in part would
      // show.
      EXPECT_FLOAT_EQ(record.Inputs[k][0], c.inputs[k]) << "input " << k;
      EXPECT_FLOAT_EQ(record.Inputs[k][31], c.inputs[k]) << "input " << k;
    }
    ClosePlugin(plugin, true);
  }
  TrackMixBuffers = saved_buffers;
  TrackBufferFrames = saved_frames;
}

TEST_F(Slots, OutputsByCountPanAndPass) {
  // Pan 0 leaves both sides at full gain. At -128 the left stays and the right changes sign; at
  // 127 the left is silent and the right doubled, 2 * 0.5 = 1.0.
  struct Case {
    const char* shape;
    int track;
    std::int8_t pan;
    float in_left, in_right;
    float left, right;
  } cases[] = {
      // Instruments write value x (k + 1) on output k and are added at the track's gain.
      {"synth=1 in=0 out=1 value=0.25", 0, 0, 0.0f, 0.0f, 0.25f, 0.25f},     // one output to both sides
      {"synth=1 in=0 out=2 value=0.25", 0, 0, 0.1f, 0.1f, 0.35f, 0.6f},      // added to the track's signal
      {"synth=1 in=0 out=2 value=0.25", 0, -128, 0.0f, 0.0f, 0.25f, -0.5f},  // right side inverted
      {"synth=1 in=0 out=2 value=0.25", 0, 127, 0.0f, 0.0f, 0.0f, 1.0f},
      {"synth=1 in=0 out=3 value=0.25", 0, 0, 0.0f, 0.0f, 0.625f, 0.875f},   // odd last output at half gain
      {"synth=1 in=0 out=1 value=0.25", 72, 0, 0.0f, 0.0f, 0.125f, 0.125f},  // master: 2^23 scale
      // Effects copy input k % inputs to output k and replace the track's signal.
      {"in=2 out=1", 0, 0, 0.5f, -0.25f, 0.5f, 0.5f},
      {"in=2 out=2", 0, -128, 0.5f, -0.25f, 0.5f, 0.25f},
      {"in=2 out=0", 0, 0, 0.5f, -0.25f, 0.5f, -0.25f},  // no outputs: the signal stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " track " + std::to_string(c.track) + " pan " +
                 std::to_string(c.pan));
    SetSpan(c.in_left, c.in_right, 16);
    TVSTPlugin* plugin = LoadProbe(c.shape);
    ASSERT_NE(plugin, nullptr);
    SetPluginOutput(plugin->SlotIndex, c.track);
    SetPluginPan(plugin->SlotIndex, c.pan);
    // A track without the plug-in reports that nothing ran and must leave the span as it is for
    // the real call below.
    EXPECT_FALSE(ProcessTrackPlugins(c.track == 0 ? 1 : 0, false, 0));
    ASSERT_TRUE(ProcessTrackPlugins(c.track, false, 0));
    // Looks at the last of the 16 frames, so the whole span must have been processed.
    EXPECT_NEAR(left_[15], c.left, 1e-6);
    EXPECT_NEAR(right_[15], c.right, 1e-6);
    ClosePlugin(plugin, true);
  }
}

// The effect is loaded first on purpose: in plain slot order it would run before the instrument
// and hear silence.
TEST_F(Slots, InstrumentsRunBeforeEffectsAndAnOutputAbove72IsTheMaster) {
  TVSTPlugin* effect = LoadProbe("in=2 out=2");
  TVSTPlugin* synth = LoadProbe("synth=1 in=0 out=2 value=0.25");
  ASSERT_NE(synth, nullptr);
  SetPluginOutput(effect->SlotIndex, 200);
  SetPluginOutput(synth->SlotIndex, 200);
  // An output of 200 is held to the master's number, and both plug-ins are counted there.
  EXPECT_EQ(PluginSlots[0].Output, kMasterTrack);
  EXPECT_EQ(PluginsPerTrack[kMasterTrack], 2);
  SetSpan(0.0f, 0.0f, 8);
  ASSERT_TRUE(ProcessTrackPlugins(kMasterTrack, false, 0));
  // The effect in slot 0 hears the instrument of slot 1.
  EXPECT_FLOAT_EQ(RecordOf(effect).Inputs[0][0], 0.125f);
  EXPECT_FLOAT_EQ(RecordOf(effect).Inputs[1][0], 0.25f);
}

// A plug-in that throws while processing stays in its slot but is paused. The first call gives up
// at the fault, so the plug-in behind it gets its turn in the next call, which passes over the
// paused one.
TEST_F(Slots, AThrowingPlugInIsPausedInItsSlot) {
  TVSTPlugin* failing = LoadProbe("in=2 out=2 throw=1");
  TVSTPlugin* after = LoadProbe("in=2 out=2");
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(ProcessTrackPlugins(0, false, 0));
  EXPECT_TRUE(failing->Paused);
  EXPECT_EQ(PluginSlots[0].Plugin.get(), failing);
  EXPECT_EQ(RecordOf(after).ProcessCalls, 0);  // the call ended with the fault
  EXPECT_TRUE(ProcessTrackPlugins(0, false, 0));
  EXPECT_EQ(RecordOf(after).ProcessCalls, 1);
  // Neither plug-in is on track 1.
  EXPECT_FALSE(BusHasActivePlugin(1));
}

// Gives five slots everything that refers to a slot by number: instruments, parameter maps, window
// tags and automation. Then it closes and moves slots. Each reference must follow its plug-in, not
// the number.
TEST_F(Slots, ClosingAndMovingSlotsCarriesEverythingAlong) {
  const char* names[] = {"A", "B", "C", "D", "E"};
  for (const char* name : names) ASSERT_NE(LoadProbe(std::string("name=") + name), nullptr);
  // Joins the names in slot order, so one string shows where each plug-in stands.
  auto order = [] {
    std::string text;
    for (int s = 0; s < PluginCount; ++s) text += PluginSlots[s].Plugin->GetEffectName();
    return text;
  };
  // Kind flag 4 together with a slot number in Output makes an instrument play that slot's
  // plug-in.
  auto plays = [](int instrument, int slot) {
    Instruments[instrument].KindFlags = 4;
    Instruments[instrument].Output = static_cast<std::int16_t>(slot);
  };
  // Instrument 1 plays E, 2 plays C and 3 plays B. C is the one that closes, so these stand for a
  // slot behind, at and in front of the gap.
  plays(1, 4);
  plays(2, 2);
  plays(3, 1);
  Instruments[4].KindFlags = 4;
  Instruments[4].Output = -1;  // a MIDI output device stays
  for (int s = 0; s < 5; ++s) {
    // Maps 10 to 14 identify the plug-ins A to E after they have moved.
    AutomationParamMaps[s][0] = 10 + s;
    ASSERT_TRUE(OpenPluginEditor(PluginSlots[s].Plugin.get()));
  }
  PluginSlots[3].Window->Tag = -4;  // a detached window keeps its sign
  AutomationBlock block = AutomationBlock::Allocate();
  // The table takes over the block, and the raw pointer is kept to recognise D's envelopes by
  // address later.
  TAutomationBlock* envelopes = block.Release();
  AutomationTable[9][kFirstPluginTarget + 3] = {1u, envelopes};
  // Slot 2 gets a block too, so D's envelopes have to take the place of C's.
  AutomationTable[9][kFirstPluginTarget + 2] = {1u, AutomationBlock::Allocate().Release()};
  // Shared with the window, so the tag it had on closing can still be read once the window is
  // gone. It has to be fetched before the close.
  std::shared_ptr<int> closed = static_cast<FakeWindow*>(PluginSlots[2].Window.get())->closed_tag;

  ClosePlugin(PluginSlots[2].Plugin.get(), true);
  EXPECT_EQ(*closed, 0);  // detached before it closed
  EXPECT_EQ(order(), "ABDE");
  EXPECT_EQ(PluginsPerTrack[0], 4);
  // Instrument 1 follows E from slot 4 to 3, instrument 2 loses its plug-in and its kind flag,
  // instrument 3 stays on B, and the negative output is left alone.
  struct After {
    int instrument, output, flags;
  } instruments[] = {{1, 3, 4}, {2, 0, 0}, {3, 1, 4}, {4, -1, 4}};
  for (const After& a : instruments) {
    EXPECT_EQ(Instruments[a.instrument].Output, a.output) << a.instrument;
    EXPECT_EQ(Instruments[a.instrument].KindFlags, a.flags) << a.instrument;
  }
  const int maps[] = {10, 11, 13, 14};
  // Tags are the slot number plus one, with a minus for a detached window: D goes from -4 to -3.
  const int tags[] = {1, 2, -3, 4};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(AutomationParamMaps[s][0], maps[s]) << s;
    EXPECT_EQ(PluginSlots[s].Plugin->SlotIndex, s);
    EXPECT_EQ(PluginSlots[s].Window->Tag, tags[s]) << s;
  }
  EXPECT_EQ(AutomationParamMaps[4][0], 0);  // the freed last slot
  // D's envelopes moved from slot 3 to slot 2, and the entry they left must be empty, or two slots
  // would share one block.
  EXPECT_EQ(AutomationTable[9][kFirstPluginTarget + 2].Envelopes, envelopes);
  EXPECT_EQ(AutomationTable[9][kFirstPluginTarget + 3].Envelopes, nullptr);

  MovePluginSlot(0, 2);  // A to slot 2: B and D move up
  EXPECT_EQ(order(), "BDAE");
  // The maps and tags follow the new order B, D, A, E, and D's detached window now reads -2.
  const int moved_maps[] = {11, 13, 10, 14};
  const int moved_tags[] = {1, -2, 3, 4};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(AutomationParamMaps[s][0], moved_maps[s]) << s;
    EXPECT_EQ(PluginSlots[s].Plugin->SlotIndex, s);
    EXPECT_EQ(PluginSlots[s].Window->Tag, moved_tags[s]) << s;
  }
  EXPECT_EQ(AutomationTable[9][kFirstPluginTarget + 1].Envelopes, envelopes);
  EXPECT_EQ(Instruments[3].Output, 0);  // played B, slot 1
  EXPECT_EQ(Instruments[1].Output, 3);  // E stays
  // Moving towards the front shifts the others back by one: E goes to 0 and B, D and A to 1, 2 and
  // 3.
  MovePluginSlot(3, 0);
  EXPECT_EQ(order(), "EBDA");
  EXPECT_EQ(Instruments[1].Output, 0);
  EXPECT_EQ(Instruments[3].Output, 1);
  EXPECT_EQ(AutomationTable[9][kFirstPluginTarget + 2].Envelopes, envelopes);
  MovePluginSlot(1, 9);  // beyond the slots in use: nothing
  EXPECT_EQ(order(), "EBDA");
}

// The number comes from how many earlier slots hold the same name: the first stays bare, the next
// is #2. The plain form leaves the number out, and a slot not in use gives an empty text.
TEST_F(Slots, DisplayNamesNumberTheRepeats) {
  for (const char* name : {"Same", "Other", "Same", "Same"})
    ASSERT_NE(LoadProbe(std::string("name=") + name), nullptr);
  struct Case {
    int slot;
    bool plain;
    const char* name;
  } cases[] = {{0, false, "Same"},    {1, false, "Other"}, {2, false, "Same #2"},
               {3, false, "Same #3"}, {3, true, "Same"},   {4, false, ""}};
  for (const Case& c : cases) EXPECT_EQ(GetPluginDisplayName(c.slot, c.plain), c.name) << c.slot;
}

// Drives parameters from envelopes at chosen rows and ticks. A position is the row plus tick /
// TicksPerLine, so row 1 tick 2 of 4 is 1.5, a quarter of the way from row 1 to row 3, giving
// 0.25. Point values count 32768 as 1.0.
TEST_F(Slots, AutomationValuesPerTick) {
  TVSTPlugin* plugin = LoadProbe("params=4");
  ASSERT_NE(plugin, nullptr);
  AutomationBlock block = AutomationBlock::Allocate();
  TAutomationEnvelope& ramp = (*block.Get())[0];
  ramp.PointCount = 3;
  ramp.Points[0] = {1, 0};      // row 1: 0
  ramp.Points[1] = {3, 32768};  // row 3: 1
  ramp.Points[2] = {4, 16384};  // row 4: 0.5
  TAutomationEnvelope& single = (*block.Get())[1];
  single.PointCount = 1;
  single.Points[0] = {0, 8192};
  TAutomationEnvelope& outside = (*block.Get())[2];
  outside.PointCount = 1;
  outside.Points[0] = {0, 32768};
  // Copied now because the block is handed to the table below and the plug-in is closed before the
  // copy is used.
  const TAutomationEnvelope outside_copy = outside;
  // The first index is the slot, the second the envelope, and the value is the parameter it
  // drives.
  AutomationParamMaps[0][0] = 1;
  AutomationParamMaps[0][1] = 2;
  AutomationParamMaps[0][2] = 9;  // beyond the plug-in's 4 parameters
  // Bits 0 to 2 of the mask switch on the three envelopes filled above.
  AutomationTable[5][kFirstPluginTarget] = {0x7u, block.Release()};
  PlayPattern = 5;
  TicksPerLine = 4;
  struct Case {
    std::uint16_t row, tick;
    float expected;  // parameter 1 after the tick
  } cases[] = {
      {0, 0, -0.5f},  // before the first point the first segment extends
      {1, 0, 0.0f},  {1, 2, 0.25f}, {2, 0, 0.5f}, {3, 0, 1.0f}, {3, 2, 0.75f}, {4, 0, 0.5f}, {5, 0, 0.5f},
  };
  sorv_probe::ProbeRecord& record = RecordOf(plugin);
  for (const Case& c : cases) {
    PlayRow = c.row;
    PlayTick = c.tick;
    // Emptied for each case, so the index check below sees the writes of this tick alone.
    record.Parameters.clear();
    AutomatePluginParameters();
    EXPECT_FLOAT_EQ(static_cast<float>(plugin->GetParameter(1)), c.expected) << c.row << "." << c.tick;
    EXPECT_FLOAT_EQ(static_cast<float>(plugin->GetParameter(2)), 0.25f);
    for (const auto& [index, value] : record.Parameters)
      EXPECT_LT(index, 4) << "drove a parameter it has not";
  }
  // Past the last point the value is set only while the parameter differs.
  PlayRow = 6;
  record.Parameters.clear();
  AutomatePluginParameters();
  EXPECT_TRUE(record.Parameters.empty());
  // A difference of 0.0005 is too small to count; 0.9 further down is not, and is pulled back to
  // 0.25.
  plugin->SetParameter(2, 0.2505);
  record.Parameters.clear();
  AutomatePluginParameters();
  EXPECT_TRUE(record.Parameters.empty());
  plugin->SetParameter(2, 0.9);
  record.Parameters.clear();
  AutomatePluginParameters();
  EXPECT_EQ(record.Parameters, (std::vector<std::pair<int, float>>{{2, 0.25f}}));

  // A stand-in never grows for a map entry outside what it stores.
  ClosePlugin(plugin, true);
  TVSTPlugin* dummy = LoadPlugin("Gone.so", nullptr, 1, 1234);
  ASSERT_TRUE(dummy != nullptr && dummy->IsDummy());
  AutomationParamMaps[0][2] = 9;
  AutomationTable[5][kFirstPluginTarget] = {0x4u, AutomationBlock::Allocate().Release()};
  (*AutomationTable[5][kFirstPluginTarget].Envelopes)[2] = outside_copy;
  AutomatePluginParameters();
  EXPECT_EQ(dummy->GetNumParams(), 0);
}

TEST_F(Slots, LoadingSearchesOnlyTheConfiguredPlaces) {
  const std::filesystem::path gain_folder = std::filesystem::path(kGainPlugin).parent_path();
  const std::string gain_name = std::filesystem::path(kGainPlugin).filename().string();
  std::string upper = gain_name;
  // The cast to unsigned char is needed because toupper is undefined for negative values.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::int32_t gain_id = vst2FourCC('S', 'v', 'G', 'n');
  struct Case {
    const char* what;
    std::string file;
    std::string folder;
    // No value means that the database knows nothing of the id.
    std::optional<std::string> database;
    std::int32_t id;
    bool real;           // a TVSTPlugin came back, not a stand-in
    std::string lookup;  // the id text the database was asked with
  } cases[] = {
      {"settings folder, any letter case", upper, gain_folder.string(), std::nullopt, gain_id, true, ""},
      {"a module's path is not followed", kGainPlugin, "", std::nullopt, gain_id, false, "1400260462"},
      {"the database gives the file", gain_name, "", kGainPlugin, gain_id, true, "1400260462"},
      {"ids are signed decimal text", "Gone.so", "", std::nullopt, -2, false, "-2"},
      {"the database's file must exist", "Gone.so", "", std::string("/nonexistent/Gone.so"), 77, false, "77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The services are shared by all cases, so the notes of the case before must go.
    services.lookups.clear();
    services.missing.clear();
    services.database = c.database;
    VSTPluginFolders = {c.folder, "", ""};
    TVSTPlugin* plugin = LoadPlugin(c.file, nullptr, 5, c.id);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(!plugin->IsDummy(), c.real);
    EXPECT_EQ(plugin->uIDi, c.id);
    // A file found in a settings folder must not lead to a database lookup.
    if (c.lookup.empty())
      EXPECT_TRUE(services.lookups.empty());
    else
      EXPECT_EQ(services.lookups, std::vector<std::string>{c.lookup});
    if (!c.real) {
      EXPECT_EQ(plugin->Version, 5);
      EXPECT_EQ(plugin->VSTFile, std::filesystem::path(c.file).filename().string());
      EXPECT_EQ(services.missing.size(), 1u);
    }
    ClosePlugin(plugin, true);
  }
  EXPECT_EQ(LoadPlugin("Gone.so", nullptr, 0, 0), nullptr);  // a user's load of nothing
  EXPECT_EQ(PluginCount, 0);
}

// Passing the old plug-in as the second argument puts the new one into its slot. The count stays
// at 1, the output stays on track 7, and program and parameter values carry over.
TEST_F(Slots, AReplacedPlugInHandsItsSettingsOver) {
  TVSTPlugin* old_plugin = LoadPlugin(kGainPlugin, nullptr, 0, 0);
  ASSERT_NE(old_plugin, nullptr);
  SetPluginOutput(0, 7);
  old_plugin->SetProgramNr(1);
  old_plugin->SetParameter(0, 0.8);
  services.keep_parameters = true;
  TVSTPlugin* fresh = LoadPlugin(kGainPlugin, old_plugin, 0, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(PluginCount, 1);
  EXPECT_EQ(PluginSlots[0].Plugin.get(), fresh);
  EXPECT_EQ(PluginSlots[0].Output, 7);
  EXPECT_EQ(PluginsPerTrack[7], 1);
  EXPECT_EQ(fresh->GetProgramNr(), 1);
  EXPECT_FLOAT_EQ(static_cast<float>(fresh->GetParameter(0)), 0.8f);
  EXPECT_FALSE(fresh->Paused);
}

// Scanning fills the identity through its reference arguments. They start at zero or empty, and a
// file that does not exist leaves them so and gives false.
TEST_F(Slots, ScanReadsIdentityAndCategory) {
  struct Case {
    std::string file, shape;
    bool ok;
    std::int32_t id;
    std::string name, vendor, category;
  } cases[] = {
      {kGainPlugin, "", true, vst2FourCC('S', 'v', 'G', 'n'), "Test Gain", "Sorvinaxel", "Effect"},
      {kProbePlugin, "synth=1 in=0", true, vst2FourCC('S', 'v', 'P', 'b'), "Probe", "Sorvinaxel Tests",
       "Synth"},
      {"/nonexistent.so", "", false, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ::setenv("SORV_PROBE", c.shape.c_str(), 1);
    std::int32_t id = 0, version = 0;
    std::string name, category, vendor;
    EXPECT_EQ(ScanPluginInfo(c.file, id, name, version, category, vendor), c.ok);
    ::unsetenv("SORV_PROBE");
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(vendor, c.vendor);
    EXPECT_EQ(category, c.category);
  }
}

// A chunk holds at most 128 MIDI events, so two of the 130 are refused. EventsSeen adds up over
// calls: still being 128 after a second chunk shows that events are delivered once, and the block
// then has room again.
TEST_F(Slots, MidiEventsReachTheInstrumentOncePerChunk) {
  TVSTPlugin* synth = LoadProbe("synth=1 in=0 out=2");
  ASSERT_NE(synth, nullptr);
  EXPECT_TRUE(synth->EffectOptions.Has(TEffOption::CanMIDI));
  int queued = 0;
  for (int i = 0; i < 130; ++i) queued += QueuePluginMidiEvent(0, 0x90, 60, 100) ? 1 : 0;
  EXPECT_EQ(queued, 128);  // a full block drops the rest until the next chunk
  ProcessTrackPlugins(0, false, 0);
  EXPECT_EQ(RecordOf(synth).EventsSeen, 128);
  ProcessTrackPlugins(0, false, 0);
  EXPECT_EQ(RecordOf(synth).EventsSeen, 128);
  EXPECT_TRUE(QueuePluginMidiEvent(0, 0x80, 60, 0));
}

TEST_F(Slots, TrackMaskTempoIdleAndWindowStyleReachTheSlots) {
  TVSTPlugin* on_track = LoadProbe("in=2 out=2");
  TVSTPlugin* on_master = LoadProbe("in=2 out=2");
  ASSERT_NE(on_master, nullptr);
  SetPluginOutput(0, 3);
  SetPluginOutput(1, kMasterTrack);
  std::array<bool, kVoiceBlocks> audible{};
  audible.fill(false);
  // The mask is indexed by track: false pauses the plug-ins on that track, true wakes them again.
  PluginVoiceNeighbours voices;
  voices.PauseTrackPlugins(audible);
  EXPECT_TRUE(on_track->Paused);
  EXPECT_FALSE(on_master->Paused);  // the master's plug-ins stay
  EXPECT_FALSE(BusHasActivePlugin(3));
  EXPECT_TRUE(BusHasActivePlugin(kMasterTrack));
  audible[3] = true;
  voices.PauseTrackPlugins(audible);
  EXPECT_FALSE(on_track->Paused);
  EXPECT_TRUE(BusHasActivePlugin(3));

  SetPluginTempo(96.5);
  // 96.5 is exact in binary, so comparing with == is sound.
  EXPECT_EQ(on_track->HostTempo, 96.5);
  EXPECT_EQ(HostTempoValue, 96.5);

  int updates = 0;
  on_master->OnUpdate = [&updates] { ++updates; };
  // The callback just sets a flag; the listener runs later from IdlePlugins. Two idle calls give
  // one update because the first clears the flag.
  VSTHostCallback(on_master->Effect(), audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
  EXPECT_TRUE(on_master->UpdateRequested);
  IdlePlugins();
  IdlePlugins();
  EXPECT_EQ(updates, 1);
  EXPECT_FALSE(on_master->UpdateRequested);

  ASSERT_TRUE(OpenPluginEditor(on_master));
  auto* window = static_cast<FakeWindow*>(PluginSlots[1].Window.get());
  EXPECT_EQ(window->attached, on_master);
  EXPECT_TRUE(window->shown);
  // The second slot, number 1, so the tag is 2.
  EXPECT_EQ(window->Tag, 2);
  SetPluginWindowsOnTop(true);
  EXPECT_TRUE(window->on_top);
  // Opening again raises the window that is there and does not make another.
  EXPECT_TRUE(OpenPluginEditor(on_master));
  EXPECT_EQ(window->fronts, 1);
  TVSTPlugin* dummy = LoadPlugin("Gone.so", nullptr, 1, 99);
  EXPECT_FALSE(OpenPluginEditor(dummy));
  EXPECT_FALSE(OpenPluginEditor(nullptr));
}

// Checks the filter values against their formulas. The frequency is 2 - 2 * cos(2 * pi * x) with x
// = cutoff / MixRate, and the resonance is the fourth root of (value + 2) / 138, so 136 gives 1.0.
TEST_F(Slots, InstrumentFilterValues) {
  MixRate = 44100;
  // No slot counts as used, so the instrument's output 0 names a plug-in that is not there.
  PluginCount = 0;
  struct Case {
    std::uint16_t cutoff;
    std::uint8_t resonance;
    double frequency, q;
  } cases[] = {
      {11025, 0, 2.0, std::sqrt(std::sqrt(2.0 / 138.0))},  // x = 0.25
      {20000, 136, 2.0, 1.0},                              // held to 0.25
      {100, 10, 2.0 - 2.0 * std::cos(2.0 * 3.14159265358979323846 * 100.0 / 44100.0),
       std::sqrt(std::sqrt(12.0 / 138.0))},
  };
  for (const Case& c : cases) {
    Instruments[9].Cutoff = c.cutoff;
    Instruments[9].Resonance = c.resonance;
    Instruments[9].KindFlags = 4;
    Instruments[9].Output = 0;  // slot 0, but no slot is in use
    Instruments[9].OutputVolume = 0;
    Instruments[9].OutputTranspose = 5;
    UpdateInstrumentFilter(9);
    EXPECT_NEAR(InstrumentFilters[9].Frequency, c.frequency, 1e-12) << c.cutoff;
    EXPECT_NEAR(InstrumentFilters[9].Resonance, c.q, 1e-12) << c.cutoff;
    // An instrument pointing at an unused slot is put back to plain playing: no kind flags, volume
    // 128 and no transpose.
    EXPECT_EQ(Instruments[9].KindFlags, 0);
    EXPECT_EQ(Instruments[9].OutputVolume, 128);
    EXPECT_EQ(Instruments[9].OutputTranspose, 0);
  }
}

}  // namespace
}  // namespace sorv::plugin_tests
