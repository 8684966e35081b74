// The host object on our own gain plug-in, the stand-in for a missing one, and the host callback's answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/tests/plugin_test_support.h"
#include "tracker/engine/plugins/vst_host.h"

namespace sorv::plugin_tests {
namespace {

// Goes through one whole life of the host object on a real library: open, read the description,
// change program and parameter, process, save and restore the chunk, close. The expected values
// are the gain plug-in's own, so a change there must be repeated here.
TEST(VstHostObject, OpensTheGainPlugInAndReadsWhatItIs) {
  TVSTPlugin plugin;
  plugin.VSTFile = kGainPlugin;
  ASSERT_TRUE(plugin.Open());
  EXPECT_TRUE(plugin.Active);
  EXPECT_EQ(plugin.numInputs, 2);
  EXPECT_EQ(plugin.numOutputs, 2);
  EXPECT_EQ(plugin.numPrograms, 2);
  EXPECT_EQ(plugin.Version, 1000);
  EXPECT_EQ(plugin.uIDs, "SvGn");
  EXPECT_EQ(plugin.uIDi, vst2FourCC('S', 'v', 'G', 'n'));
  EXPECT_EQ(plugin.VSTVersion, 2300);
  EXPECT_TRUE(plugin.EffectOptions.Has(TEffOption::CanReplacing));
  EXPECT_TRUE(plugin.EffectOptions.Has(TEffOption::ProgramChunks));
  EXPECT_TRUE(plugin.EffectOptions.Has(TEffOption::CanMono));
  EXPECT_TRUE(plugin.EffectOptions.Has(TEffOption::NeedKeyboard));  // flags 0x39 include can-mono
  EXPECT_FALSE(plugin.EffectOptions.Has(TEffOption::IsSynth));
  EXPECT_FALSE(plugin.EffectOptions.Has(TEffOption::CanMIDI));
  EXPECT_EQ(plugin.GetEffectName(), "Test Gain");
  EXPECT_EQ(plugin.GetVendorString(), "Sorvinaxel");
  EXPECT_EQ(plugin.GetProductString(), "Sorvinaxel Test Gain");
  EXPECT_EQ(plugin.GetVendorVersion(), 1000);
  EXPECT_EQ(plugin.GetPlugCategory(), kPlugCategEffect);
  EXPECT_EQ(plugin.GetParamName(0), "Gain");
  EXPECT_EQ(plugin.GetParamLabel(0), "dB");
  EXPECT_EQ(plugin.GetNumParams(), 1);
  std::string name;
  // Reads the name of program 1 without selecting it; SetProgramNr below does the selecting.
  EXPECT_EQ(plugin.GetProgramNameIndexed(-1, 1, name), 1);
  EXPECT_EQ(name, "Quiet");
  plugin.SetProgramNr(1);
  EXPECT_EQ(plugin.GetProgramNr(), 1);
  EXPECT_EQ(plugin.GetProgramName(), "Quiet");
  plugin.SetProgramName("Renamed");
  EXPECT_EQ(plugin.GetProgramName(), "Renamed");
  EXPECT_EQ(plugin.CanDo("plugAsChannelInsert"), 1);

  plugin.SetParameter(0, 0.75);
  EXPECT_FLOAT_EQ(static_cast<float>(plugin.GetParameter(0)), 0.75f);
  EXPECT_EQ(plugin.GetParameter(5), 0.0);  // beyond its parameters: not asked
  std::vector<float> l(16, 0.5f), r(16, -0.5f), ol(16), orr(16);
  float* in[] = {l.data(), r.data()};
  float* out[] = {ol.data(), orr.data()};
  // Nothing starts processing explicitly: the first block does so, as ProcessStarted shows right
  // after.
  plugin.ProcessReplacing(in, out, 16);
  EXPECT_TRUE(plugin.ProcessStarted);
  EXPECT_FLOAT_EQ(ol[15], 0.75f);  // 0.5 x factor 2 x 0.75
  EXPECT_FLOAT_EQ(orr[0], -0.75f);

  void* data = nullptr;
  const int size = plugin.GetChunk(data, true);
  ASSERT_EQ(size, 8);
  // Copied because the pointer refers to memory the test does not own, and the plug-in is called
  // again before the bytes are used.
  std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  // Changes the gain so that the 0.75 below has to come from the chunk.
  plugin.SetParameter(0, 0.1);
  plugin.SetChunk(chunk.data(), size, true);
  EXPECT_FLOAT_EQ(static_cast<float>(plugin.GetParameter(0)), 0.75f);

  plugin.Close();
  EXPECT_FALSE(plugin.Active);
  EXPECT_FALSE(plugin.ProcessStarted);
  EXPECT_EQ(plugin.Effect(), nullptr);
  // Close puts the description back to -1 as well, so that an old channel count or id is not taken
  // for a live plug-in's.
  EXPECT_EQ(plugin.numInputs, -1);
  EXPECT_EQ(plugin.uIDi, -1);
}

// Without an open plug-in the getters must answer by themselves: texts are empty, numbers that
// describe the plug-in are -1, and the parameter count, the parameter value and the raw dispatcher
// give 0.
TEST(VstHostObject, InactiveObjectAnswersEmpty) {
  TVSTPlugin plugin;
  std::string name = "kept";
  EXPECT_EQ(plugin.GetEffectName(), "");
  EXPECT_EQ(plugin.GetParamName(0), "");
  EXPECT_EQ(plugin.GetVendorString(), "");
  EXPECT_EQ(plugin.GetProgramNr(), -1);
  EXPECT_EQ(plugin.GetPlugCategory(), -1);
  EXPECT_EQ(plugin.GetVendorVersion(), -1);
  EXPECT_EQ(plugin.GetVstVersion(), -1);
  EXPECT_EQ(plugin.GetProgramNameIndexed(0, 0, name), -1);
  EXPECT_EQ(plugin.GetNumParams(), 0);
  EXPECT_EQ(plugin.GetParameter(0), 0.0);
  const ERect rect = plugin.GetEditorRect();
  EXPECT_EQ(rect.right - rect.left, 0);
  // The raw call gives 0 where GetVstVersion gives -1, so the two must not be used interchangeably
  // to detect an inactive object.
  EXPECT_EQ(plugin.CallDispatcher(effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
}

// A missing file and a file that is no library raise different messages, compared word for word,
// so even a corrected spelling in the host would fail here.
TEST(VstHostObject, LoadFailuresRaiseThePartTexts) {
  const std::string missing = (std::filesystem::path(::testing::TempDir()) / "no-such-plugin.so").string();
  const std::string text_file = (std::filesystem::path(::testing::TempDir()) / "not-a-plugin.so").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // Open tries it.
  std::ofstream(text_file) << "just text";
  struct Case {
    std::string file;
    std::string message;
  } cases[] = {
      {missing, "File " + missing + " does not exists"},
      {text_file, "PlugIn " + text_file + " could not be loaded"},
  };
  for (const Case& c : cases) {
    TVSTPlugin plugin;
    plugin.VSTFile = c.file;
    try {
      plugin.Open();
      // Reached when Open returns at all, even with false; these failures have to arrive as
      // exceptions.
      ADD_FAILURE() << "opened " << c.file;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // After the exception the object must still count as inactive.
    EXPECT_FALSE(plugin.Active);
  }
}

TEST(VstHostObject, EditorOpensOnceAndIsSizedToItsRectangle) {
  TVSTPlugin plugin;
  plugin.VSTFile = kGainPlugin;
  ASSERT_TRUE(plugin.Open());
  FakePanel panel;
  plugin.OpenEditor(panel);
  EXPECT_TRUE(plugin.EditorOpen());
  // The panel starts at -1, so 0 shows that SetEditorSize was called, with an empty rectangle.
  EXPECT_EQ(panel.width, 0);  // the gain has no editor rectangle
  // A second open without a close in between is an error, not a silent repeat.
  EXPECT_THROW(plugin.OpenEditor(panel), std::runtime_error);
  plugin.CloseEditor();
  EXPECT_FALSE(plugin.EditorOpen());
  plugin.Close();
}

TEST(VstDummyPlugin, KeepsWhatTheModuleStored) {
  TDummyPlugin dummy;
  dummy.VSTFile = "Missing.so";
  EXPECT_TRUE(dummy.Open());
  EXPECT_TRUE(dummy.Active);
  EXPECT_EQ(dummy.GetEffectName(), "Missing.so");
  dummy.SetProgramNr(7);
  dummy.SetProgramName("Lead");
  EXPECT_EQ(dummy.GetProgramNr(), 7);
  EXPECT_EQ(dummy.GetProgramName(), "Lead");

  // Setting index 2 on an empty list stretches it to three parameters, with 0 and 1 filled with
  // 0.0.
  dummy.SetParameter(2, 0.5);
  EXPECT_EQ(dummy.GetNumParams(), 3);
  EXPECT_TRUE(dummy.EffectOptions.Empty());
  struct Case {
    int index;
    // Index 0 reads the filled gap, 2 the stored value, and 3 is the first one past the end;
    // indexes outside the list read as 0.0 and raise nothing.
    double value;
  } values[] = {{-1, 0.0}, {0, 0.0}, {2, 0.5}, {3, 0.0}, {100, 0.0}};
  for (const Case& c : values) EXPECT_EQ(dummy.GetParameter(c.index), c.value) << c.index;

  const std::uint8_t bytes[] = {1, 2, 3};
  dummy.SetChunk(bytes, 3, true);
  TEffOptions only_chunks;
  only_chunks.Add(TEffOption::ProgramChunks);
  // Storing a chunk turns on the chunk option, and no other, where the options were empty before.
  EXPECT_EQ(dummy.EffectOptions, only_chunks);
  void* data = nullptr;
  ASSERT_EQ(dummy.GetChunk(data, true), 3);
  EXPECT_EQ(std::memcmp(data, bytes, 3), 0);
  dummy.Close();
  EXPECT_TRUE(dummy.Active);
}

// Collects what the host callback asks of the program. Posted work is kept and not run, so a test
// can check the state before and after it and chooses the thread that runs it.
class RecordingHostServices : public VstHostServices {
 public:
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  void DebugLogLine(const std::string& line) override { log.push_back(line); }
  void PostToUIThread(std::function<void()> work) override { posted.push_back(std::move(work)); }
  void SizeSlotWindow(int slot, int w, int h) override {
    sized.push_back(std::to_string(slot) + ":" + std::to_string(w) + "x" + std::to_string(h));
  }
  std::vector<std::string> warnings, log, sized;
  std::vector<std::function<void()>> posted;
};

// Calls the host callback directly, with a zeroed effect and no library behind it. The callback
// reaches the plug-in object through effect.user, which is how slot 3 gets into the window sizes
// and NeedIdle into the plug-in.
class HostCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVstHostServices(&services);
    // Makes the calling thread the UI thread, sets -1 as the audio thread and 1 as the language.
    SetHostThreads(-1, 1);
    effect.user = &plugin;
    plugin.SlotIndex = 3;
  }
  // The services object is a member of the fixture, so it is uninstalled before it is destroyed.
  void TearDown() override { InstallVstHostServices(nullptr); }
  std::intptr_t Call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                     void* ptr = nullptr, float opt = 0.0f) {
    // Runs on whichever thread calls it, which matters because some answers depend on the thread.
    return VSTHostCallback(&effect, opcode, index, value, ptr, opt);
  }
  RecordingHostServices services;
  AEffect effect{};
  TVSTPlugin plugin;
};

TEST_F(HostCallback, AnswersAsTheHostIsSpecified) {
  HostSampleRate = 48000.0;
  HostBlockSize = 512;
  HostTempoValue = 140.5;
  char text[128] = "sendVstTimeInfo";
  // Differs from the text above in its first letter alone; capabilities are compared with case, so
  // this one gets 0.
  char capital[128] = "SendVstTimeInfo";
  char midi[128] = "sendVstMidiEvent";
  char idle[128] = "supplyIdle";
  char other[128] = "receiveVstEvents";
  struct Case {
    const char* what;
    std::int32_t opcode;
    void* ptr;
    std::intptr_t answer;
  } cases[] = {
      {"version", audioMasterVersion, nullptr, 2300},
      {"canDo exact", audioMasterCanDo, text, 1},
      {"canDo capital", audioMasterCanDo, capital, 0},
      {"canDo midi", audioMasterCanDo, midi, 1},
      {"canDo idle", audioMasterCanDo, idle, 1},
      {"canDo other", audioMasterCanDo, other, 0},
      {"tempoAt", audioMasterTempoAt, nullptr, 1405000},
      {"sample rate", audioMasterGetSampleRate, nullptr, 48000},
      {"block size", audioMasterGetBlockSize, nullptr, 512},
      {"vendor version", audioMasterGetVendorVersion, nullptr, 2500},
      {"language English", audioMasterGetLanguage, nullptr, 1},
      {"process level on the UI thread", audioMasterGetCurrentProcessLevel, nullptr, 1},
      {"automate", audioMasterAutomate, nullptr, 0},
      {"wantMidi", audioMasterWantMidi, nullptr, 0},
      {"ioChanged", audioMasterIOChanged, nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.opcode, 0, 0, c.ptr), c.answer) << c.what;

  char product[256] = {};
  EXPECT_EQ(Call(audioMasterGetProductString, 0, 0, product), 1);
  EXPECT_STREQ(product, "Sorvinaxel");
  char vendor[256] = {};
  EXPECT_EQ(Call(audioMasterGetVendorString, 0, 0, vendor), 1);
  EXPECT_GT(std::strlen(vendor), 0u);
  // The return value says nothing here; the effect of the call is the flag set on the plug-in.
  EXPECT_EQ(Call(audioMasterNeedIdle), 0);
  EXPECT_TRUE(plugin.NeedIdle);
  // Language setting 2 must be answered as 3, while setting 1 was answered as 1 above, so the
  // setting is not simply passed through.
  SetHostThreads(-1, 2);
  EXPECT_EQ(Call(audioMasterGetLanguage), 3);
  const auto* folder = reinterpret_cast<const char*>(Call(audioMasterGetDirectory));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(std::string(folder).back(), '/');
}

TEST_F(HostCallback, ProcessLevelAndUnservedOpcodesDependOnTheThread) {
  std::intptr_t audio_level = 0, other_level = 0;
  std::thread audio([&] {
    // Called inside the new thread, as the audio thread's id has to be its own.
    SetHostThreads(CurrentThreadId(), 1);
    audio_level = Call(audioMasterGetCurrentProcessLevel);
  });
  // The join comes before audio_level and AudioThreadId are read, so both writes are finished and
  // visible here.
  audio.join();
  // SetHostThreads made the audio thread the UI thread too; name the test thread the UI thread again.
  const std::int64_t audio_id = AudioThreadId;
  SetHostThreads(audio_id, 1);
  // This thread is neither the audio nor the UI thread, which gives process level 3.
  std::thread other([&] {
    other_level = Call(audioMasterGetCurrentProcessLevel);
    // Off the UI thread an unserved opcode goes to the debug log and shows no warning.
    Call(5, 1, 2, nullptr, 0.5f);
    // A window may be sized on the UI thread, so from here the request is posted and nothing is
    // sized yet.
    Call(audioMasterSizeWindow, 640, 480);
  });
  other.join();
  // At that moment the thread was both audio and UI thread; the answer 2 shows that audio takes
  // precedence.
  EXPECT_EQ(audio_level, 2);
  EXPECT_EQ(other_level, 3);
  EXPECT_EQ(services.log, std::vector<std::string>{"Check: 5 - 1 - 2 - 0.5"});
  EXPECT_TRUE(services.warnings.empty());
  ASSERT_EQ(services.posted.size(), 1u);
  EXPECT_TRUE(services.sized.empty());
  // Running the posted work on the test thread, now the UI thread, does the sizing.
  services.posted[0]();
  EXPECT_EQ(services.sized, std::vector<std::string>{"3:640x480"});

  // The same two kinds of call from the UI thread: the unserved opcode becomes a warning, and the
  // window is sized at once without posting.
  Call(50, 7, 8, nullptr, 0.0f);
  Call(audioMasterSizeWindow, 100, 200);
  EXPECT_EQ(services.warnings, std::vector<std::string>{"Check: 50 - 7 - 8 - 0"});
  EXPECT_EQ(services.sized.back(), "3:100x200");
}

TEST_F(HostCallback, TimeInformationFollowsThePlayPosition) {
  // The song tables are global, so they are copied here and put back at the end for the tests that
  // follow.
  const auto saved_rows = PatternRows;
  const auto saved_orders = OrderList;
  PatternRows.fill(64);
  OrderList.fill(0);
  // Two orders of 64 rows at 4 rows a beat make 32 beats, the cycle end checked below.
  SongLength = 2;
  LinesPerBeat = 4;
  TicksPerLine = 6;
  HostSampleRate = 44100.0;
  HostTempoValue = 125.0;
  PlayState = kPlaySong;
  // At 44100 samples a second this is exactly one second, hence the 1e9 nanoseconds below.
  BlockPosition = 44100;
  struct Case {
    // Position is counted in beats and the bar start is rounded down to a multiple of 4: row 17
    // gives 17 / 4 = 4.25 beats, in the bar that starts at 4.
    std::uint16_t order, row, tick;
    double ppq, bar;
  } cases[] = {
      {0, 4, 0, 1.0, 0.0},    // the second beat of the first pattern
      {0, 6, 3, 1.625, 0.0},  // (6 + 3/6) / 4
      {0, 17, 0, 4.25, 4.0},  // the second bar
      {1, 0, 0, 16.0, 16.0},  // a whole pattern of 64 rows before
  };
  for (const Case& c : cases) {
    PlayOrder = c.order;
    PlayRow = c.row;
    PlayTick = c.tick;
    const auto* info =
        reinterpret_cast<VstTimeInfo*>(Call(audioMasterGetTime, 0, kVstPpqPosValid | kVstBarsValid));
    ASSERT_NE(info, nullptr);
    EXPECT_DOUBLE_EQ(info->ppqPos, c.ppq) << c.row;
    EXPECT_DOUBLE_EQ(info->barStartPos, c.bar) << c.row;
    EXPECT_EQ(info->flags & (kVstPpqPosValid | kVstBarsValid), kVstPpqPosValid | kVstBarsValid);
    EXPECT_EQ(info->flags & kVstTempoValid, 0);
  }
  // A mask of 0 names no field, and the answer then carries tempo, cycle and time signature as
  // well.
  const auto* all = reinterpret_cast<VstTimeInfo*>(Call(audioMasterGetTime, 0, 0));
  EXPECT_DOUBLE_EQ(all->samplePos, 44100.0);
  EXPECT_DOUBLE_EQ(all->nanoSeconds, 1e9);
  EXPECT_DOUBLE_EQ(all->tempo, 125.0);
  EXPECT_DOUBLE_EQ(all->cycleEndPos, 32.0);
  EXPECT_EQ(all->timeSigNumerator, 4);
  EXPECT_EQ(all->timeSigDenominator, 4);
  EXPECT_NE(all->flags & kVstTransportPlaying, 0);
  EXPECT_EQ(all->flags & kVstTransportChanged, 0);  // reported once, with the first call
  PlayState = kPlayStopped;
  // Stopping is a change of transport, so the flag that had gone quiet appears again.
  EXPECT_NE(reinterpret_cast<VstTimeInfo*>(Call(audioMasterGetTime, 0, 0))->flags & kVstTransportChanged, 0);

  const VstTimeInfo* here = reinterpret_cast<VstTimeInfo*>(Call(audioMasterGetTime));
  const VstTimeInfo* there = nullptr;
  std::thread([&] { there = reinterpret_cast<VstTimeInfo*>(Call(audioMasterGetTime)); }).join();
  // Compares addresses and does not read through the second pointer, since its thread has already
  // ended.
  EXPECT_NE(here, there);  // one record per calling thread
  PatternRows = saved_rows;
  OrderList = saved_orders;
  BlockPosition = 0;
}

}  // namespace
}  // namespace sorv::plugin_tests
