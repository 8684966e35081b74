// The instrument page's commands: the number edit's search as a table, New, and .vqi and .xi files saved
// and loaded back through scripted dialogs, with the linked-samples question and every instrument present.
#include "tracker/shell/pages/instrument_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/shell/pages/sample_commands.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

// Gives each test an empty module and a scripted prompt service, so that dialogs are answered from
// a queue and the questions asked can be read back.
class InstrumentCommands : public ::testing::Test {
 protected:
  InstrumentCommands() {
    test::OffscreenApp();
    CreateAudioLocks();
    InitModuleData();
    InitSampleFormats();
    BuildFileFilters();
    FT2Mode = false;
    ResetModule(0);
    // The tests choose for themselves which instruments are present, so the flags are cleared
    // after the reset.
    for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = false;
    auto scripted = std::make_unique<ScriptedPrompts>();
    // The raw pointer is taken before the move; the prompt service then owns the object, and
    // prompts only serves to queue answers and inspect questions.
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
  }
  ~InstrumentCommands() override {
    // The scripted service is replaced first, so nothing in the clean-up can meet a leftover
    // answer.
    SetPromptService(nullptr);
    FT2Mode = false;
    ResetModule(0);
  }
  // Answers are queued ahead of the command that will ask. The file is returned exactly as given,
  // with or without an extension, along with the chosen filter number.
  void Answer(ScriptedPrompts::Kind kind, const std::string& file, int filter = 1) {
    prompts->Push({kind, kIdOk, std::nullopt, FileDialogResult{{QString::fromStdString(file)}, filter}});
  }
  // Instrument i playing one sample loaded from a WAV that sox makes.
  bool MakeInstrumentWithSample(int i, int sample) {
    const std::string wav = (folder / ("tone" + std::to_string(i) + ".wav")).string();
    if (std::system(
            ("sox -q -n -r 22050 -b 16 -c 1 " + test::Quoted(wav) + " synth 0.05 sine 330").c_str()) != 0)
      return false;
    // The file goes through the real loader, which fills SampleData and Samples for the slot; the
    // instrument is linked to it by hand below.
    if (!LoadSampleIntoSlot(wav, static_cast<std::uint16_t>(sample))) return false;
    // Taken only after the sample has loaded, and held until the instrument's fields agree with
    // each other.
    AudioLockGuard lock;
    InstrumentUsed[i] = true;
    InstrumentSamples[i] = {};
    InstrumentSamples[i][0].Sample = static_cast<std::uint8_t>(sample);
    InstrumentSamples[i][0].Volume = 128;
    Instruments[i].SampleCount = 1;
    // Each note plays entry 0 of the instrument's sample list, the only entry filled here.
    for (auto& note : Instruments[i].NoteMap) note = 0;
    return true;
  }

  test::TempFolder folder;
  ScriptedPrompts* prompts = nullptr;
};

TEST_F(InstrumentCommands, TheNumberEditSelectsAPresentInstrument) {
  for (int i : {1, 5, 9}) InstrumentUsed[i] = true;
  // With 1, 5 and 9 present, a typed number above the current one searches upwards and one below
  // it downwards, wrapping at the ends. So 6 from 5 gives 9, 4 from 5 gives 1, 0 from 5 wraps to
  // 9, and 10 from 9 wraps to 1. The two FT2 rows type numbers above 128 and come round to 1.
  struct Case {
    int typed, current;
    bool ft2;
    int selected;
  } cases[] = {
      {6, 5, false, 9}, {4, 5, false, 1},  {0, 5, false, 9},  {5, 5, false, 5}, {10, 9, false, 1},
      {8, 9, false, 5}, {200, 5, true, 1}, {129, 9, true, 1}, {2, 1, false, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PresentInstrumentFor(c.typed, c.current, c.ft2), c.selected)
        << c.typed << " from " << c.current;
  for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = false;
  EXPECT_EQ(PresentInstrumentFor(7, 5, false), 1);  // none present
}

TEST_F(InstrumentCommands, NewTakesTheFirstFreeInstrumentUntilAllAreTaken) {
  // With 1 and 2 taken, the two calls must give 3 and then 4, which shows that the first call
  // marks its instrument present. The argument picks the language of the default name.
  InstrumentUsed[1] = InstrumentUsed[2] = true;
  EXPECT_EQ(INew(true), 3);
  EXPECT_EQ(CurInstrument, 3);
  EXPECT_EQ(InstrumentNames[3].View(), "New instrument");
  EXPECT_EQ(INew(false), 4);
  EXPECT_EQ(InstrumentNames[4].View(), "Nouvel instrument");
  for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = true;
  // A current instrument other than the first shows that a refused New leaves the selection where
  // it was.
  CurInstrument = 7;
  EXPECT_EQ(INew(true), 0);
  EXPECT_EQ(CurInstrument, 7);
}

TEST_F(InstrumentCommands, VqiAndXiFilesSaveAndLoadBack) {
  // The tone files come from sox, so the test is skipped where the tool isn't found.
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  struct Case {
    const char* extension;
    int filter;
  } cases[] = {{"vqi", 1}, {"xi", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    // Each format starts from an empty module; otherwise the instrument and samples loaded in the
    // previous round would change which slots are free.
    ResetModule(0);
    for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = false;
    ASSERT_TRUE(MakeInstrumentWithSample(2, 10));
    SetInstrumentName(2, false, "Bell");
    CurInstrument = 2;
    // Copied before saving, so the comparison at the end doesn't depend on what later happens to
    // slot 10.
    const std::vector<std::uint8_t> data(SampleData[10], SampleData[10] + Samples[10].Length);
    std::string instruments_folder = folder.Path().string();
    // Saved without an extension: the filter gives it.
    Answer(ScriptedPrompts::Kind::SaveDialog, (folder / "bell").string(), c.filter);
    ASSERT_TRUE(ISave(instruments_folder));
    // The proposal follows FT2Mode, which is off, and not the filter chosen afterwards, so it ends
    // in .vqi in the .xi round too.
    EXPECT_EQ(prompts->Asked().back().dialog.file_name, "Bell.vqi");
    // The dialog answered "bell" without an extension, and the one added is in capitals:
    // "bell.VQI" or "bell.XI". Case matters here on file systems that distinguish it.
    const std::string saved = (folder / (std::string("bell.") + (c.filter == 1 ? "VQI" : "XI"))).string();
    ASSERT_TRUE(std::filesystem::exists(saved));
    // "Load a new instrument...": the first one not present.
    Answer(ScriptedPrompts::Kind::OpenDialog, saved);
    ASSERT_TRUE(ILoad(true, instruments_folder));
    // Only instrument 2 is present, so the first free one is 1.
    EXPECT_EQ(CurInstrument, 1);
    EXPECT_TRUE(InstrumentUsed[1]);
    EXPECT_EQ(InstrumentNames[1].View(), "Bell");
    ASSERT_GE(Instruments[1].SampleCount, 1);
    const int sample = InstrumentSamples[1][0].Sample;
    // The loaded sample must have a slot of its own; if it were 10, the comparison below would
    // check the data against itself.
    ASSERT_NE(sample, 10);
    EXPECT_EQ(std::vector<std::uint8_t>(SampleData[sample], SampleData[sample] + Samples[sample].Length),
              data);
  }
}

TEST_F(InstrumentCommands, LoadingOverAnInstrumentWithSamplesAsksAboutThem) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  ASSERT_TRUE(MakeInstrumentWithSample(3, 20));
  CurInstrument = 3;
  std::string instruments_folder = folder.Path().string();
  Answer(ScriptedPrompts::Kind::SaveDialog, (folder / "three.vqi").string());
  ASSERT_TRUE(ISave(instruments_folder));
  // No comes first and must keep slot 20, then Yes must empty it.
  for (const int answer : {kIdNo, kIdYes}) {
    SCOPED_TRACE(answer == kIdYes ? "Yes" : "No");
    // The previous load replaced instrument 3, so its link to sample 20 is made again before each
    // answer.
    ASSERT_TRUE(MakeInstrumentWithSample(3, 20));
    CurInstrument = 3;
    Answer(ScriptedPrompts::Kind::OpenDialog, (folder / "three.vqi").string());
    prompts->Push({ScriptedPrompts::Kind::MessageBox, answer, std::nullopt, std::nullopt});
    ASSERT_TRUE(ILoad(false, instruments_folder));
    EXPECT_EQ(prompts->Asked().back().text, "Delete linked samples?");
    // The sample the note map plays goes only with Yes.
    EXPECT_EQ(SampleData[20] != nullptr, answer == kIdNo);
  }
  // Every instrument present: "Load a new instrument..." loads into the current one.
  for (int i = 1; i <= 255; ++i) InstrumentUsed[i] = true;
  // With no free instrument the load falls back on 3, which has samples, so the question about
  // them has to be answered again.
  CurInstrument = 3;
  Answer(ScriptedPrompts::Kind::OpenDialog, (folder / "three.vqi").string());
  prompts->Push({ScriptedPrompts::Kind::MessageBox, kIdNo, std::nullopt, std::nullopt});
  ASSERT_TRUE(ILoad(true, instruments_folder));
  EXPECT_EQ(CurInstrument, 3);
  // Another extension marks the instrument present and loads nothing.
  InstrumentUsed[4] = false;
  // Instrument 4 has just been marked absent, so its flag can only come back through the failed
  // load. The file named next exists, written by the helper for instrument 3.
  CurInstrument = 4;
  Answer(ScriptedPrompts::Kind::OpenDialog, (folder / "tone3.wav").string());
  EXPECT_FALSE(ILoad(false, instruments_folder));
  EXPECT_TRUE(InstrumentUsed[4]);
  // An empty queue proves that each scripted answer was used.
  EXPECT_EQ(prompts->Pending(), 0u);
}

TEST_F(InstrumentCommands, DeleteAsksAndThePlaySwitches) {
  // No must leave the instrument present, so that the same one can then be erased with Yes.
  InstrumentUsed[6] = true;
  CurInstrument = 6;
  prompts->Push({ScriptedPrompts::Kind::MessageBox, kIdNo, std::nullopt, std::nullopt});
  IDelete(true);
  EXPECT_TRUE(InstrumentUsed[6]);
  EXPECT_EQ(prompts->Asked().back().text, "Do you want to erase this instrument?");
  prompts->Push({ScriptedPrompts::Kind::MessageBox, kIdYes, std::nullopt, std::nullopt});
  IDelete(false);
  EXPECT_EQ(prompts->Asked().back().text, "Do you want to erase cet instrument?");
  EXPECT_FALSE(InstrumentUsed[6]);

  // The pair is On, then Solo, so each instrument starts audible and not soloed.
  for (int i = 1; i <= 255; ++i) InstrumentPlayFlags[i] = {true, false};
  CurInstrument = 8;
  psoloClick();
  // Toggles: On was true, so this click turns it off for the current instrument, 8.
  ponClick();
  EXPECT_TRUE(InstrumentPlayFlags[8].Solo);
  EXPECT_FALSE(InstrumentPlayFlags[8].On);
  punsoloClick();  // leaves the On flags alone
  EXPECT_FALSE(InstrumentPlayFlags[8].Solo);
  EXPECT_FALSE(InstrumentPlayFlags[8].On);
  // Sets On again after the toggle above cleared it.
  penableClick();
  EXPECT_TRUE(InstrumentPlayFlags[8].On);
}

// The mode alone decides the extension. An empty name, or one such as "a/b" that can't be a file
// name, proposes nothing instead of a repaired name.
TEST(InstrumentSaveNames, TheProposalByMode) {
  EXPECT_EQ(ProposeInstrumentSave("Bell", false), "Bell.vqi");
  EXPECT_EQ(ProposeInstrumentSave("Bell", true), "Bell.xi");
  EXPECT_EQ(ProposeInstrumentSave("", false), "");
  EXPECT_EQ(ProposeInstrumentSave("a/b", false), "");
}

}  // namespace
}  // namespace sorv
