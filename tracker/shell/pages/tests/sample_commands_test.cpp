// The sample pages' file commands on WAVs that sox makes: a load sets the linked file only when the file
// loaded, option 3 makes the instrument, a refused file (load, FT2 load, revert) leaves sample and link as
// they were, and a save takes the proposed name and links the saved file.
#include "tracker/shell/pages/sample_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Returns a copy, so a test can compare the sample with what it was before a later command. A slot
// without data gives an empty vector, and Length counts bytes, not frames.
std::vector<std::uint8_t> Bytes(std::uint16_t sample) {
  if (SampleData[sample] == nullptr) return {};
  return {SampleData[sample], SampleData[sample] + Samples[sample].Length};
}

class SampleCommands : public ::testing::Test {
 protected:
  // A constructor cannot use GTEST_SKIP or the ASSERT macros, so a machine without sox just leaves
  // have_sox false and the tests check it themselves.
  SampleCommands() {
    test::OffscreenApp();
    CreateAudioLocks();
    InitModuleData();
    InitSampleFormats();
    BuildFileFilters();
    ResetModule(0);
    FT2Mode = false;
    OptionSwitches[3] = 0;
    if (std::system("command -v sox >/dev/null 2>&1") != 0) return;
    Sox("sine 440", "tone.wav");
    Sox("square 220", "square.wav");
    std::ofstream(folder / "broken.wav") << "RIFF, but not a wave at all";
    have_sox = true;
  }
  // Option, module and prompt service are global, so they are put back even when a test ended
  // early.
  ~SampleCommands() override {
    OptionSwitches[3] = 0;
    ResetModule(0);
    SetPromptService(nullptr);
  }
  void Sox(const std::string& synth, const std::string& name) {
    // Makes 0.1 s of mono at 22050 Hz and 16 bits, which is 2205 frames. The -n takes the place of
    // an input file, as the sound comes from the synth effect.
    const std::string command =
        "sox -q -n -r 22050 -b 16 -c 1 " + test::Quoted((folder / name).string()) + " synth 0.1 " + synth;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  test::TempFolder folder;
  bool have_sox = false;
};

TEST_F(SampleCommands, ALoadLinksTheFileAndARefusedOneChangesNothing) {
  if (!have_sox) GTEST_SKIP() << "sox is not installed";
  ASSERT_TRUE(LoadSampleIntoSlot(folder / "tone.wav", 4));
  // The plus turns the field into a temporary value, so gtest's reference parameters do not bind
  // to the field itself. For byte fields it also makes gtest print a number and not a character.
  EXPECT_EQ(+Samples[4].Frames, 2205u);
  EXPECT_EQ(SampleFileNames[4].View(), (folder / "tone.wav").string());
  const std::vector<std::uint8_t> tone = Bytes(4);
  ASSERT_FALSE(tone.empty());

  // The order matters: the last case overwrites tone.wav, the linked file, with the broken one, so
  // that SRevert meets a file that can no longer be read.
  struct Case {
    const char* what;
    std::function<bool()> run;
  } cases[] = {
      {"load", [&] { return LoadSampleIntoSlot(folder / "broken.wav", 4); }},
      {"load of a missing file", [&] { return LoadSampleIntoSlot(folder / "none.wav", 4); }},
      {"revert to a file that went bad",
       [&] {
         std::filesystem::copy_file(folder / "broken.wav", folder / "tone.wav",
                                    std::filesystem::copy_options::overwrite_existing);
         return SRevert(4);
       }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.run()) << c.what;
    EXPECT_EQ(Bytes(4), tone) << c.what;
    EXPECT_EQ(+Samples[4].Frames, 2205u) << c.what;
    EXPECT_EQ(SampleFileNames[4].View(), (folder / "tone.wav").string()) << c.what;
  }
}

TEST_F(SampleCommands, RevertLoadsTheLinkedFileAgainKeepingTheBaseNote) {
  if (!have_sox) GTEST_SKIP() << "sox is not installed";
  ASSERT_TRUE(LoadSampleIntoSlot(folder / "tone.wav", 2));
  const std::vector<std::uint8_t> tone = Bytes(2);
  {
    // The sample is changed under the audio lock, and the block gives the lock back before SRevert
    // runs.
    AudioLockGuard lock;
    std::memset(SampleData[2], 0, Samples[2].Length);
    // Changed after the load, so a revert that also took the note from the file would show up
    // below.
    Samples[2].BaseNote = 61;
  }
  ASSERT_TRUE(SRevert(2));
  EXPECT_EQ(Bytes(2), tone);
  EXPECT_EQ(+Samples[2].BaseNote, 61);
  EXPECT_FALSE(SRevert(3));  // no linked file
}

TEST_F(SampleCommands, AnFT2SampleThatIsRefusedStaysAsItWas) {
  if (!have_sox) GTEST_SKIP() << "sox is not installed";
  // The mode is set before the reset, so that the module is emptied in the mode the test uses; the
  // end of the test goes back in the same way.
  FT2Mode = true;
  ResetModule(0);
  ASSERT_TRUE(LoadFT2Sample(folder / "square.wav", 1, 0));
  const std::uint8_t* data = XMSampleData[1][0];
  const std::vector<std::uint8_t> square(data, data + XMSamples[1][0].Length);
  EXPECT_FALSE(LoadFT2Sample(folder / "broken.wav", 1, 0));
  // Pointer and length are read again, since a load may have put another buffer in place of the
  // first.
  EXPECT_EQ(std::vector<std::uint8_t>(XMSampleData[1][0], XMSampleData[1][0] + XMSamples[1][0].Length),
            square);
  FT2Mode = false;
  ResetModule(0);
}

TEST_F(SampleCommands, OptionThreeGivesTheSampleAnInstrument) {
  if (!have_sox) GTEST_SKIP() << "sox is not installed";
  OptionSwitches[3] = 1;
  // With all sample lists empty and one entry given to instrument 1, the first free instrument is
  // number 2.
  for (int i = 1; i <= 255; ++i) Instruments[i].SampleCount = 0;
  Instruments[1].SampleCount = 1;  // instrument 1 has its own sample list
  ASSERT_TRUE(LoadSampleIntoSlot(folder / "tone.wav", 7));
  EXPECT_EQ(CurInstrument, 2);
  EXPECT_TRUE(InstrumentUsed[2]);
  EXPECT_EQ(+Instruments[2].SampleCount, 1);
  EXPECT_EQ(+InstrumentSamples[2][0].Sample, 7);
  EXPECT_EQ(InstrumentNames[2].View(), SampleNames[7].View());
  // Already listed: no second instrument.
  ASSERT_TRUE(LoadSampleIntoSlot(folder / "square.wav", 7));
  // Sample 7 already belongs to instrument 2. A second instrument would have gone to the next free
  // number, 3, so its empty list proves that none was made.
  EXPECT_EQ(+Instruments[3].SampleCount, 0);
}

TEST_F(SampleCommands, SaveProposesTheNameAndLinksTheSavedFile) {
  if (!have_sox) GTEST_SKIP() << "sox is not installed";
  auto scripted = std::make_unique<ScriptedPrompts>();
  ScriptedPrompts* prompts = scripted.get();
  SetPromptService(std::move(scripted));
  std::string samples_folder = folder.Path().string();
  EXPECT_FALSE(SSave(9, samples_folder));  // no data: no dialog
  EXPECT_TRUE(prompts->Asked().empty());
  ASSERT_TRUE(LoadSampleIntoSlot(folder / "tone.wav", 9));
  // The name is given without an extension, and the save adds ".wav" for the chosen filter, number
  // 2.
  const std::string saved = (folder / "copy").string();
  prompts->Push({ScriptedPrompts::Kind::SaveDialog, kIdOk, std::nullopt,
                 FileDialogResult{{QString::fromStdString(saved)}, 2}});
  ASSERT_TRUE(SSave(9, samples_folder));
  ASSERT_EQ(prompts->Asked().size(), 1u);
  EXPECT_EQ(prompts->Asked()[0].dialog.title, "Save a sample");
  // The proposed name is the linked file, which the load before had set.
  EXPECT_EQ(prompts->Asked()[0].dialog.file_name.toStdString(), (folder / "tone.wav").string());
  EXPECT_EQ(prompts->Asked()[0].dialog.filter_index, 2);
  EXPECT_TRUE(std::filesystem::exists(saved + ".wav"));
  EXPECT_EQ(SampleFileNames[9].View(), saved + ".wav");
  // Cancelled: nothing changes.
  EXPECT_FALSE(SSave(9, samples_folder));
  EXPECT_EQ(SampleFileNames[9].View(), saved + ".wav");
}

}  // namespace
}  // namespace sorv
