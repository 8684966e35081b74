// The load dispatcher and the module title probe.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"
#include "tracker/song/tests/xm_test_support.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

class ModuleLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAudioLocks();
    SuspendCount = 0;
    InitModuleData();
    SetTrackCount(2);
  }
  // The song is reset while the audio locks still exist, and only then are they freed.
  void TearDown() override {
    ResetModule(kResetAll);
    FreeAudioLocks();
  }

  // A saved module named `name` with the given title and show-message flag.
  fs::path SavedModule(const std::string& name, const std::string& title, bool show = false) {
    // The reset keeps anything from an earlier test step out of the file, so it differs from an
    // empty song only by title and message.
    ResetModule(kResetAll);
    ModuleTitle = title;
    if (show) {
      ModuleMessage[0] = 'm';
      ShowMessage = true;
    }
    const fs::path file = folder.Path() / name;
    EXPECT_TRUE(SaveVQ2Module(file));
    // The song is emptied again so that a title seen after a later load can only have come from
    // the file. The logs are cleared for the same reason: counts then cover the load alone.
    ResetModule(kResetAll);
    services.Clear();
    fakes.Calls.clear();
    fakes.Messages.clear();
    return file;
  }

  // As members, the fakes exist before SetUp and outlive TearDown, so they are there for the
  // resets in both.
  OptionServices services;
  ModuleFileFakes fakes;
  ScratchFolder folder;
};

TEST_F(ModuleLoaderTest, ExtensionPicksTheReaderWhateverItsCase) {
  // Each file carries its own name as title, which shows that this file was loaded and not the one
  // before it.
  for (const char* name : {"a.VQ2", "b.vq2", "c.Vq2"}) {
    const fs::path file = SavedModule(name, name);
    EXPECT_TRUE(LoadModuleFile(file, false)) << name;
    EXPECT_EQ(ModuleTitle.Str(), name);
  }
  ASSERT_NE(FindModuleFormat("song.xm"), nullptr);
  EXPECT_EQ(FindModuleFormat("song.xm")->Name, "xm");
  // An unknown extension and a missing one both give null.
  EXPECT_EQ(FindModuleFormat("song.wav"), nullptr);
  EXPECT_EQ(FindModuleFormat("song"), nullptr);
}

TEST_F(ModuleLoaderTest, UnknownExtensionWarnsAndLeavesTheSongAsItWas) {
  ModuleTitle = "Previous";
  ModuleFileName = "/music/previous.vq2";
  // A nonzero state stands for running playback; the refused load has to start it again with the
  // same value, 2.
  services.State = 2;
  const fs::path wave = folder.Path() / "sound.wav";
  WriteBytes(wave, {'R', 'I', 'F', 'F'});
  EXPECT_FALSE(LoadModuleFile(wave, true));
  ASSERT_EQ(fakes.Messages.size(), 1u);
  EXPECT_EQ(fakes.Messages[0].first, "The file format is not valid!");
  EXPECT_EQ(fakes.Messages[0].second, MessageIcon::Warning);
  EXPECT_EQ(ModuleTitle.Str(), "Previous");
  EXPECT_EQ(ModuleFileName, "/music/previous.vq2");
  EXPECT_EQ(services.Count("Engine.StartPlayback(2)"), 1) << "playback resumes as it was";
  EXPECT_EQ(fakes.Count("ApplyModuleMode"), 0);
  EXPECT_EQ(fakes.Count("MeasureOrderRange"), 0);
  // Both flags are globals that must be down again on the failure path too.
  EXPECT_FALSE(ModuleLoading);
  EXPECT_FALSE(QuietFileWork);
}

// The second argument of LoadModuleFile marks a user load. On success the full path becomes the
// module file name, while the caption shows only the bare name.
TEST_F(ModuleLoaderTest, UserLoadAdoptsNameTitleAndFolderOnlyOnSuccess) {
  const fs::path file = SavedModule("song.vq2", "Song");
  ASSERT_TRUE(LoadModuleFile(file, true));
  EXPECT_EQ(ModuleFileName, file.string());
  EXPECT_EQ(services.LastCaption, "Sorvinaxel 2 - [song.vq2]");
  EXPECT_EQ(ModuleFolder, folder.Path());
  EXPECT_EQ(fakes.Count("IndexModuleNow(song.vq2)"), 1);
  EXPECT_EQ(fakes.Count("ApplyModuleMode"), 1);
  // A freshly reset song has one position, so the measured range runs from 0 to 0.
  EXPECT_EQ(fakes.Count("MeasureOrderRange(0,0)"), 1);
  EXPECT_EQ(services.Count("Editors.UpdateSampleList()"), 1);
  EXPECT_EQ(fakes.Count("SetRestingStatusText(Ready)"), 1);
}

TEST_F(ModuleLoaderTest, TruncatedFileFailsWithTheMessageAndAdoptsNothing) {
  const fs::path good = SavedModule("good.vq2", "Good");
  // A successful load first gives the song a title and a file name, so the checks below can tell
  // what the failed load did to them.
  ASSERT_TRUE(LoadModuleFile(good, true));
  std::vector<std::uint8_t> image = ReadBytes(good);
  // Half the image keeps the extension and the beginning valid, so the reader starts work and runs
  // out of data midway. Unlike the unknown extension, which is refused before the song is touched,
  // this costs the old song.
  image.resize(image.size() / 2);
  const fs::path cut = folder.Path() / "cut.vq2";
  WriteBytes(cut, image);
  services.Clear();
  fakes.Calls.clear();
  EXPECT_FALSE(LoadModuleFile(cut, true));
  EXPECT_TRUE(fakes.HasMessage("Read error on this file!"));
  EXPECT_EQ(ModuleTitle.Str(), "") << "the reader leaves an empty song";
  EXPECT_NE(ModuleFileName, cut.string());
  EXPECT_EQ(services.LastCaption.find("cut.vq2"), std::string::npos);
  EXPECT_EQ(fakes.Count("IndexModuleNow"), 0);
  EXPECT_EQ(fakes.Count("ApplyModuleMode"), 1) << "the window follows the mode the reader left";
}

// With the option on, a user load from state 0 starts playback with 1. A quiet load ignores the
// option: state 0 stays silent and state 3 is resumed as 3.
TEST_F(ModuleLoaderTest, PlayAfterLoadingStartsTheSongOnlyForUserLoads) {
  const fs::path file = SavedModule("song.vq2", "Song");
  services.Switches = {kOptionPlayAfterLoading};
  services.State = 0;
  ASSERT_TRUE(LoadModuleFile(file, true));
  EXPECT_EQ(services.Count("Engine.StartPlayback(1)"), 1);

  services.Clear();
  services.State = 0;
  ASSERT_TRUE(LoadModuleFile(file, false));
  EXPECT_EQ(services.Count("Engine.StartPlayback"), 0) << "a quiet load resumes only what was playing";

  services.Clear();
  services.State = 3;
  ASSERT_TRUE(LoadModuleFile(file, false));
  EXPECT_EQ(services.Count("Engine.StartPlayback(3)"), 1);
}

TEST_F(ModuleLoaderTest, ModuleMessageIsPresentedAfterAUserLoadButNotDuringExport) {
  const fs::path file = SavedModule("msg.vq2", "Msg", true);
  ASSERT_TRUE(LoadModuleFile(file, true));
  EXPECT_EQ(fakes.Count("ShowModuleProperties(message)"), 1);
  // Only a message was given to the saved song, so the picture window has to stay closed.
  EXPECT_EQ(fakes.Count("ShowModulePictures"), 0);

  fakes.Calls.clear();
  ASSERT_TRUE(LoadModuleFile(file, false));
  EXPECT_EQ(fakes.Count("ShowModuleProperties"), 0);

  fakes.Calls.clear();
  // During a batch export even a user load must not open the message window.
  fakes.BatchExport = true;
  ASSERT_TRUE(LoadModuleFile(file, true));
  EXPECT_EQ(fakes.Count("ShowModuleProperties"), 0);
}

// ---- ProbeModuleInfo ----------------------------------------------------------------------------------

std::vector<std::uint8_t> Padded(std::string text, std::size_t size) {
  // The resize cuts as well as pads, so the result has exactly the requested size.
  text.resize(size, '\0');
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST_F(ModuleLoaderTest, ProbeReadsTitlesByExtension) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool ok;
    std::string title;
    std::uint32_t author;
  };
  // The title fills its 28 bytes completely, so the probe must stop at the field's end without
  // relying on a terminator. The signature at byte 44 decides acceptance; changing its first
  // letter is enough for a refusal.
  std::vector<std::uint8_t> s3m = Padded("A 28 character long S3M name", 64);
  s3m[28] = 0x1A;
  std::copy_n("SCRM", 4, s3m.begin() + 44);
  std::vector<std::uint8_t> s3m_wrong = s3m;
  s3m_wrong[44] = 'X';
  // The title begins after the 17 characters of "extended module: " and its trailing blanks are
  // trimmed.
  std::vector<std::uint8_t> xm = Padded("extended module: Tune name    ", 38);
  xm[37] = 0x1A;
  for (char c : std::string("Sorvinaxel 2.5 ")) xm.push_back(static_cast<std::uint8_t>(c));
  // The 15 characters before put these bytes at offset 53. Read as a little-endian number, 78 56
  // 34 12 gives the author 0x12345678.
  for (std::uint8_t b : {0x78, 0x56, 0x34, 0x12, 0x00}) xm.push_back(b);
  std::vector<std::uint8_t> vq2 = Padded("vq20", 106);
  // The author is a little-endian number at byte 4, here 9, and the title starts at byte 42.
  vq2[4] = 9;
  std::copy_n("Native title", 12, vq2.begin() + 42);
  // A MOD has no signature to check here, so its first 20 bytes are the title, or fewer if the
  // file is shorter. The IT title begins right after the four letters IMPM.
  const Case cases[] = {
      {"a.s3m", s3m, true, "A 28 character long S3M name", 0},
      {"b.S3M", s3m_wrong, false, "", 0},
      {"c.mod", Padded("any bytes at all, even beyond twenty", 40), true, "any bytes at all, ev", 0},
      {"d.mod", Padded("short", 5), true, "short", 0},
      {"e.xm", xm, true, "Tune name", 0x12345678},
      {"f.it", Padded("IMPMIT song name", 64), true, "IT song name", 0},
      {"g.it", Padded("IMPX", 64), false, "", 0},
      {"h.vq2", vq2, true, "Native title", 9},
      {"i.wav", Padded("RIFF", 64), false, "", 0},
  };
  for (const Case& c : cases) {
    const fs::path file = folder.Path() / c.name;
    WriteBytes(file, c.bytes);
    // The stale values prove that a refused probe also writes its outputs, giving an empty title
    // and author 0.
    std::string title = "stale";
    std::uint32_t author = 99;
    EXPECT_EQ(ProbeModuleInfo(file, title, author), c.ok) << c.name;
    EXPECT_EQ(title, c.title) << c.name;
    EXPECT_EQ(author, c.author) << c.name;
  }
  std::string title;
  std::uint32_t author = 0;
  EXPECT_FALSE(ProbeModuleInfo(folder.Path() / "absent.mod", title, author));
}

// Ties the offsets the probe reads to what the module writer really puts in the file.
TEST_F(ModuleLoaderTest, ProbeOfASavedModuleGivesItsTitleAndAuthor) {
  ResetModule(kResetAll);
  ModuleTitle = "Saved title";
  AuthorId = 0xCAFE;
  const fs::path file = folder.Path() / "saved.vq2";
  ASSERT_TRUE(SaveVQ2Module(file));
  std::string title;
  std::uint32_t author = 0;
  ASSERT_TRUE(ProbeModuleInfo(file, title, author));
  EXPECT_EQ(title, "Saved title");
  EXPECT_EQ(author, 0xCAFEu);
}

// Nothing but the dispatcher runs between a reader and the player in the offline tools, so the sample header
// table must already match the mode the file left, in both directions.
TEST_F(ModuleLoaderTest, SampleHeaderTableFollowsTheModeOfTheLoadedFile) {
  sorv::test::XMFileDraft draft;
  draft.Patterns.push_back({});
  draft.Instruments.push_back({});
  const std::vector<std::uint8_t> image = sorv::test::BuildXM(draft);
  const fs::path xm = folder.Path() / "mode.xm";
  std::ofstream(xm, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // The native file has to be made before the first load, because SavedModule resets the song.
  const fs::path native = SavedModule("mode.vq2", "module mode");

  ASSERT_TRUE(LoadModuleFile(xm, false));
  ASSERT_TRUE(FT2Mode);
  EXPECT_EQ(SampleHeaderPointers[0], &XMSamples[1][0]);
  // FT2 mode has 16 samples per instrument and instruments count from 1, so slot 17 is 17 / 16 = 1
  // further on, instrument 2, with sample 17 % 16 = 1. In module mode slot 17 is simply pool
  // sample 17.
  EXPECT_EQ(SampleHeaderPointers[17], &XMSamples[2][1]);

  ASSERT_TRUE(LoadModuleFile(native, false));
  ASSERT_FALSE(FT2Mode);
  EXPECT_EQ(SampleHeaderPointers[0], &Samples[0]);
  EXPECT_EQ(SampleHeaderPointers[17], &Samples[17]);
}

}  // namespace
}  // namespace sorv::testing
