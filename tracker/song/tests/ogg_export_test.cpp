/*
 * Tests exporting the song to an Ogg Vorbis file, from the encoder settings up to the export
 * dialog and the batch list. A fake render source supplies sine waves in blocks, a fake host
 * answers the dialogs, the clock and the Escape key, and the export code encodes what it is fed
 * into a scratch folder. The results are then read back with vorbisfile or the command line tools,
 * and the calls recorded by the fakes are compared. Both fakes install themselves globally while
 * they live, and song globals such as ModuleTitle feed the export too, so a test must set them
 * before it exports.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <csignal>
#include <numbers>

#include "tracker/song/formats/vq2.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/ogg_export.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_renderer.h"
#include "tracker/song/tests/module_file_fakes.h"
#include "tracker/song/tests/ogg_test_support.h"
#include "tracker/song/tests/song_fixture.h"
#include "tracker/song/vorbis_library.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// Renders TotalFrames of a 440 Hz sine on the left and 880 Hz at half level on the right, moving through the
// song's orders in step.
class TestRenderSource : public SongRenderSource {
 public:
  std::uint32_t Rate = 44100;
  std::uint32_t Block = 1024;
  std::size_t TotalFrames = 44100;
  std::vector<SongRenderRequest> Requests;
  std::vector<std::size_t> Asked;  // frames asked per block
  // The position lives here and not in the renderer, so a second export carries on where the first
  // one ended. Tests that export twice set this back to 0 in between.
  std::size_t Rendered = 0;
  // True only while a renderer exists, which lets a test check that the export has released it,
  // after a failure too.
  bool Open = false;

  TestRenderSource() { InstallRenderSource(this); }
  ~TestRenderSource() override { InstallRenderSource(nullptr); }

  std::uint32_t MixRate() override { return Rate; }
  std::uint32_t MixBlockFrames() override { return Block; }
  std::unique_ptr<SongRenderer> OpenRender(const SongRenderRequest& request) override {
    Requests.push_back(request);
    return std::make_unique<Renderer>(*this);
  }

  static std::int16_t Left(std::size_t i, std::uint32_t rate) {
    return static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 440.0 * i / rate)));
  }

 private:
  class Renderer : public SongRenderer {
   public:
    explicit Renderer(TestRenderSource& source) : source_(source) { source_.Open = true; }
    ~Renderer() override { source_.Open = false; }
    std::size_t RenderFrames(std::span<std::int16_t> out) override {
      // The full request is noted before it is cut to the frames that are left, so the list shows
      // the block size even for the last, partly filled block.
      source_.Asked.push_back(out.size() / 2);
      // Samples are interleaved stereo, so the span holds two values per frame. The subtraction is
      // unsigned: Rendered must not exceed TotalFrames. Once both are equal the result is 0
      // frames, which tells the export that the song has ended.
      const std::size_t frames = std::min(out.size() / 2, source_.TotalFrames - source_.Rendered);
      for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t i = source_.Rendered + f;
        out[2 * f] = Left(i, source_.Rate);
        out[2 * f + 1] = static_cast<std::int16_t>(
            std::lround(8000 * std::sin(2 * std::numbers::pi * 880.0 * i / source_.Rate)));
      }
      source_.Rendered += frames;
      return frames;
    }
    // Scales the position to the song's orders with integer division. With 7 orders and 5000
    // frames, 512 frames give 0 and 1024 frames give 1. At the end it returns SongLength itself,
    // one past the last order. The max avoids a division by zero for an empty song.
    std::uint16_t PlayOrder() const override {
      return static_cast<std::uint16_t>(source_.Rendered * SongLength /
                                        std::max<std::size_t>(source_.TotalFrames, 1));
    }

   private:
    TestRenderSource& source_;
  };
};

// Stands in for the user interface: questions get the answer preset in the fields, and what is
// shown, asked or waited for is recorded in order for the tests to compare.
class RecordingOggHost : public OggExportHost {
 public:
  RecordingOggHost() { SetOggExportHost(this); }
  ~RecordingOggHost() override { SetOggExportHost(nullptr); }

  int EscapeAfter = -1;  // Escape is seen at this look (counting from 0)
  int Looks = 0;
  // Moves only when it is read, by ClockStep. Sleep does not advance it, so the waits a test sees
  // depend on the number of readings alone.
  std::uint32_t Clock = 5000;
  std::uint32_t ClockStep = 0;  // per reading
  std::vector<std::uint32_t> Sleeps;
  std::vector<std::pair<int, int>> Progress;
  std::vector<bool> Running;
  std::vector<std::string> Questions;
  OverwriteAnswer Answer = OverwriteAnswer::Yes;
  std::optional<fs::path> SaveAnswer;
  std::vector<std::string> SaveDialogs;
  std::vector<std::pair<std::uint32_t, fs::path>> Presets;

  // True for exactly one look. With EscapeAfter at 3, looks 0, 1 and 2 are false and the fourth is
  // true. The count is never reset, so it runs on over several exports, and -1 never matches.
  bool EscapePressed() override { return Looks++ == EscapeAfter; }
  // Adds the step before returning, so with a step of 4 the first reading is 5004 and the next
  // 5008.
  std::uint32_t TickCount() override { return Clock += ClockStep; }
  void Sleep(std::uint32_t ms) override { Sleeps.push_back(ms); }
  void ShowProgress(int position, int maximum) override { Progress.emplace_back(position, maximum); }
  void ShowExportRunning(bool running) override { Running.push_back(running); }
  std::string WebAddress() override { return "https://example.org/"; }
  OverwriteAnswer AskOverwrite(std::string_view question) override {
    Questions.emplace_back(question);
    return Answer;
  }
  std::optional<fs::path> AskSaveFile(std::string_view title, std::string_view filter, const fs::path& folder,
                                      const fs::path& name) override {
    SaveDialogs.push_back(std::string(title) + "|" + std::string(filter) + "|" + folder.string() + "|" +
                          name.string());
    return SaveAnswer;
  }
  bool LoadMasterPreset(std::uint32_t id, const fs::path& preset) override {
    Presets.emplace_back(id, preset);
    return true;
  }
};

struct StreamFacts {
  int Channels = 0;
  long Rate = 0;
  long Nominal = 0;
  long Upper = 0;
  long Lower = 0;
  std::int64_t Frames = 0;
  std::vector<std::string> Comments;
};

// Opens the file with vorbisfile and copies out its header values, or returns nullopt when it does
// not open as a Vorbis stream. Everything is copied before ov_clear, because the info and comment
// structures belong to the open file and are freed with it.
std::optional<StreamFacts> ReadFacts(const fs::path& file) {
  OggVorbis_File vf;
  if (ov_fopen(file.c_str(), &vf) != 0) return std::nullopt;
  StreamFacts facts;
  const vorbis_info* info = ov_info(&vf, -1);
  facts.Channels = info->channels;
  facts.Rate = info->rate;
  facts.Nominal = info->bitrate_nominal;
  facts.Upper = info->bitrate_upper;
  facts.Lower = info->bitrate_lower;
  // The index -1 asks for the total over the whole file, in frames and not in single samples.
  facts.Frames = ov_pcm_total(&vf, -1);
  const vorbis_comment* comment = ov_comment(&vf, -1);
  // Comments come with their own lengths, so the strings are built from these and not by looking
  // for a terminating zero.
  for (int i = 0; i < comment->comments; ++i)
    facts.Comments.emplace_back(comment->user_comments[i],
                                static_cast<std::size_t>(comment->comment_lengths[i]));
  ov_clear(&vf);
  return facts;
}

class OggExportTest : public SongFixture {
 protected:
  // Undoes the global state that a test may have left. The library check can hold a lambda that
  // refers to locals of the test body, and the shared settings can still have Cancelled set. The
  // base fixture is torn down last.
  void TearDown() override {
    SetVorbisCheck(nullptr);
    OggExport = OggExportSettings{};
    SongFixture::TearDown();
  }

  // Files other than the ones named, left behind in the folder.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
    // A directory iterator gives no fixed order. The names are sorted, and none is left out, so a
    // test can compare the complete listing and notice a stray temporary file.
    std::sort(names.begin(), names.end());
    return names;
  }

  ModuleFileFakes files;
  // This and the render source register themselves when the fixture is built, so each test body
  // starts with both in place.
  RecordingOggHost host;
  TestRenderSource render;
  ScratchFolder folder;
};

// Unmanaged rates leave both bounds at -1000, the value for not set. Managed rates use the nominal
// rate as the maximum and half of it as the minimum, halved in whole kbps: 75 gives 37000 and not
// 37500. Out of range values are pulled in, 128 down to 112 and 16 up to 32.
TEST(OggExportBitrates, AreHeldToTheirRangeAndBoundedWhenManaged) {
  struct Case {
    int Bitrate;
    bool Managed;
    long Nominal, Maximum, Minimum;
  };
  const Case cases[] = {
      {128, false, 112000, -1000, -1000}, {96, true, 96000, 96000, 48000}, {112, true, 112000, 112000, 56000},
      {16, true, 32000, 32000, 16000},    {75, true, 75000, 75000, 37000}, {64, false, 64000, -1000, -1000},
  };
  for (const Case& c : cases) {
    const OggBitrates rates = OggExportBitrates(c.Bitrate, c.Managed);
    EXPECT_EQ(rates.Nominal, c.Nominal) << c.Bitrate;
    EXPECT_EQ(rates.Maximum, c.Maximum) << c.Bitrate;
    EXPECT_EQ(rates.Minimum, c.Minimum) << c.Bitrate;
  }
}

struct ExportCase {
  std::uint32_t Rate;
  int Bitrate;
  bool Managed;
  int Nominal;  // kbps that the stream states
};

// Checks the export with independent programs, at several sample rates. ogginfo must accept the
// stream and state the requested rates, and oggdec must give back the same number of frames at
// about the same loudness.
TEST_F(OggExportTest, TheExportedSignalPassesTheToolsWithTheSettingsItWasGiven) {
  if (!ToolAvailable("ogginfo") || !ToolAvailable("oggdec")) GTEST_SKIP() << "vorbis-tools are not installed";
  const ExportCase cases[] = {{44100, 112, false, 112}, {48000, 96, true, 96}, {22050, 128, false, 112}};
  ModuleTitle = "Test Song";
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Rate << " Hz, " << c.Bitrate << " kbps, managed " << c.Managed);
    render.Rate = c.Rate;
    render.Rendered = 0;
    // One and a half seconds plus an odd remainder, so the song does not end on a block boundary.
    // At 44100 Hz this is 66273 frames: 64 blocks of 1024 and a last one of 737.
    render.TotalFrames = c.Rate * 3 / 2 + 123;
    const fs::path file = folder.Path() / "song.ogg";
    ASSERT_TRUE(ExportOgg(file, c.Bitrate, c.Managed, false));
    EXPECT_TRUE(files.Messages.empty());

    std::optional<ToolRun> info = RunTool({"ogginfo", file.string()});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ExitCode, 0) << info->Output;
    const std::string& out = info->Output;
    EXPECT_NE(out.find("Channels: 2"), std::string::npos) << out;
    EXPECT_NE(out.find("Rate: " + std::to_string(c.Rate)), std::string::npos) << out;
    EXPECT_NE(out.find("Nominal bitrate: " + std::to_string(c.Nominal) + ".000000 kb/s"), std::string::npos)
        << out;
    EXPECT_NE(out.find("title=Test Song"), std::string::npos) << out;
    if (c.Managed) {
      EXPECT_NE(out.find("Upper bitrate: " + std::to_string(c.Nominal) + ".000000 kb/s"), std::string::npos)
          << out;
      EXPECT_NE(out.find("Lower bitrate: " + std::to_string(c.Nominal / 2) + ".000000 kb/s"),
                std::string::npos)
          << out;
    } else {
      // Without managing, no bounds are written to the header, and ogginfo says so in words
      // instead of printing a number.
      EXPECT_NE(out.find("Upper bitrate not set"), std::string::npos) << out;
    }

    const fs::path wav = folder.Path() / "decoded.wav";
    std::optional<ToolRun> dec = RunTool({"oggdec", "-Q", "-o", wav.string(), file.string()});
    ASSERT_TRUE(dec && dec->ExitCode == 0) << (dec ? dec->Output : "oggdec did not start");
    std::optional<WavContents> decoded = ReadWav(wav);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->Channels, 2);
    EXPECT_EQ(decoded->Rate, c.Rate);
    // Vorbis stores the exact end position, so the decoded length must match to the frame, without
    // padding from the last block. Both channels count, hence the factor of 2.
    EXPECT_EQ(decoded->Samples.size(), render.TotalFrames * 2);
    // The signal survives: levels of about 11300 and 5650.
    EXPECT_NEAR(Rms(decoded->Samples, 0, 2), 16000 / std::sqrt(2.0), 700);
    // The two levels lie much further apart than the tolerance of 700, so swapped channels would
    // fail here as well.
    EXPECT_NEAR(Rms(decoded->Samples, 1, 2), 8000 / std::sqrt(2.0), 700);
  }
}

TEST_F(OggExportTest, TheStreamCarriesTheTitleAndTheFreeComment) {
  // A title of a module file in Latin-1 ("Café") becomes UTF-8.
  ModuleTitle = "Caf\xE9";
  render.TotalFrames = 5000;
  const fs::path file = folder.Path() / "c.ogg";
  ASSERT_TRUE(ExportOgg(file, 112, false, false));
  std::optional<StreamFacts> facts = ReadFacts(file);
  ASSERT_TRUE(facts);
  ASSERT_EQ(facts->Comments.size(), 2u);
  EXPECT_EQ(facts->Comments[0], "title=Caf\xC3\xA9");
  // The address comes from the host's WebAddress and follows the fixed text after a CR LF, inside
  // one single comment.
  EXPECT_EQ(facts->Comments[1], "comment=Made with Sorvinaxel\r\nhttps://example.org/");
  EXPECT_EQ(facts->Frames, 5000);
}

// The last argument of ExportOgg turns on pacing, which makes the export take about as long as
// playing the song.
TEST_F(OggExportTest, RendersInPowerOfTwoBlocksOverTheWholeSongAndPacesRealTime) {
  render.Block = 1000;
  render.TotalFrames = 5000;
  SongLength = 7;
  ASSERT_TRUE(ExportOgg(folder.Path() / "b.ogg", 112, false, true));
  ASSERT_EQ(render.Requests.size(), 1u);
  // The mixer's 1000 frames are rounded down to the next power of two, 512. At 44100 Hz such a
  // block lasts 11.6 ms, cut to the 11 ms expected as the wait below.
  EXPECT_EQ(render.Requests[0].BlockFrames, 512u);
  EXPECT_EQ(render.Requests[0].Rate, 44100u);
  EXPECT_EQ(render.Requests[0].FirstOrder, 0);
  EXPECT_EQ(render.Requests[0].LastOrder, 6);
  for (std::size_t asked : render.Asked) EXPECT_EQ(asked, 512u);
  // 10 blocks of 512 hold 5000 frames, the 11th finds the end.
  EXPECT_EQ(render.Asked.size(), 11u);
  // No time passes on the test clock: each block waits its 11 ms.
  EXPECT_EQ(host.Sleeps, std::vector<std::uint32_t>(10, 11));
  EXPECT_FALSE(render.Open);
  EXPECT_EQ(host.Progress.front(), std::make_pair(0, 7));
  // The progress ends at 0, although the render source reports order 7 after the last frame, so
  // the bar is left empty and not full.
  EXPECT_EQ(host.Progress.back(), std::make_pair(0, 7));
  EXPECT_EQ(ReadFacts(folder.Path() / "b.ogg")->Frames, 5000);
}

TEST_F(OggExportTest, RealTimePacingWaitsOnlyForTheRestOfTheBlock) {
  render.Block = 1000;
  render.TotalFrames = 1024;
  host.ClockStep = 4;  // each reading of the clock is 4 ms later
  ASSERT_TRUE(ExportOgg(folder.Path() / "p.ogg", 112, false, true));
  // Two blocks of 512 frames at 11 ms each. The clock moves on by 4 ms between the readings around
  // a block, which leaves 7 ms to wait.
  EXPECT_EQ(host.Sleeps, (std::vector<std::uint32_t>{7, 7}));
  host.Sleeps.clear();
  render.Rendered = 0;
  ASSERT_TRUE(ExportOgg(folder.Path() / "q.ogg", 112, false, false));
  EXPECT_TRUE(host.Sleeps.empty());
}

TEST_F(OggExportTest, StatusTextAndTransportAroundTheExport) {
  fake.Keep = {"Engine.StopPlayback"};
  render.TotalFrames = 2000;
  ASSERT_TRUE(ExportOgg(folder.Path() / "named.ogg", 112, false, false));
  // The whole list is compared, so playback must be stopped exactly twice for one export.
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"Engine.StopPlayback(0)", "Engine.StopPlayback(0)"}));
  ASSERT_GE(files.Calls.size(), 2u);
  EXPECT_EQ(files.Calls.front(), "SetStatusText(Saving as named.ogg...)");
  EXPECT_EQ(files.Calls.back(), "RestoreStatusText");
}

TEST_F(OggExportTest, EscapeEndsTheStreamProperlyAndSetsCancelled) {
  if (!ToolAvailable("ogginfo")) GTEST_SKIP() << "ogginfo is not installed";
  render.TotalFrames = 100000;
  host.EscapeAfter = 3;
  const fs::path file = folder.Path() / "cut.ogg";
  EXPECT_TRUE(ExportOgg(file, 112, false, false));
  EXPECT_TRUE(OggExport.Cancelled);
  // Escape is looked for before each block is rendered: three looks pass, three blocks of 1024 are
  // rendered, and the fourth look ends the export before another block.
  EXPECT_EQ(render.Rendered, 3u * 1024u);
  std::optional<ToolRun> info = RunTool({"ogginfo", file.string()});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ExitCode, 0) << info->Output;
  // ogginfo reports the end of the logical stream, and the frame count below matches what was
  // rendered, so a cancelled export still leaves a complete, shorter file. The call also returns
  // true, and only Cancelled tells the difference.
  EXPECT_NE(info->Output.find("Logical stream 1 ended"), std::string::npos) << info->Output;
  EXPECT_EQ(ReadFacts(file)->Frames, 3 * 1024);
}

// Each refusal must come before a renderer is opened and before the target is touched: the request
// list stays empty, the old bytes remain and no other file appears in the folder.
TEST_F(OggExportTest, ARefusedBitrateOrAMissingLibraryWritesNothing) {
  struct Case {
    const char* Name;
    bool Library;
    std::uint32_t Rate;
    int Bitrate;
    const char* Message;
  };
  const Case cases[] = {
      {"32 kbps stereo at 44100 Hz", true, 44100, 32, "Invalid bitrate parameters!"},
      {"no mode for 1000 Hz", true, 1000, 112, "Invalid bitrate parameters!"},
      {"library missing", false, 44100, 112, "Unable to open vorbis.dll!"},
  };
  const fs::path file = folder.Path() / "keep.ogg";
  WriteBytes(file, {1, 2, 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    files.Messages.clear();
    render.Requests.clear();
    render.Rate = c.Rate;
    // The lambda captures by reference, so it is valid only while this test body runs. The next
    // round replaces it and TearDown removes the last one.
    SetVorbisCheck([&] { return c.Library; });
    EXPECT_FALSE(ExportOgg(file, c.Bitrate, true, false));
    ASSERT_EQ(files.Messages.size(), 1u);
    EXPECT_EQ(files.Messages[0].first, c.Message);
    EXPECT_EQ(files.Messages[0].second, MessageIcon::Error);
    EXPECT_TRUE(render.Requests.empty());
    EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.ogg"});
  }
}

TEST_F(OggExportTest, AWriteErrorFailsAndKeepsTheOldFile) {
  const fs::path file = folder.Path() / "old.ogg";
  WriteBytes(file, {9, 9, 9});
  // 20 seconds of sound, nominally about 280000 bytes at 112 kbps, so the file limit set below is
  // reached long before the end.
  render.TotalFrames = 44100 * 20;
  // Writes beyond 20000 bytes fail, as on a full disk.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write fails with an error instead, and the export has to handle it.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays, because an unprivileged process could
  // not raise it again afterwards.
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool ok = ExportOgg(file, 112, false, false);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the handler apply to the whole process, so both are restored before the first
  // check that could leave the test early.
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(ok);
  ASSERT_EQ(files.Messages.size(), 1u);
  EXPECT_EQ(files.Messages[0].first, "Error while saving!");
  // The export gives up at the failed write and does not render the rest of the song.
  EXPECT_LT(render.Rendered, render.TotalFrames);
  EXPECT_FALSE(render.Open);
  EXPECT_EQ(ReadBytes(file), (std::vector<std::uint8_t>{9, 9, 9}));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"old.ogg"});
  EXPECT_EQ(files.Calls.back(), "RestoreStatusText");
}

TEST_F(OggExportTest, AFileThatCannotBeCreatedIsASaveError) {
  EXPECT_FALSE(ExportOgg(folder.Path() / "no" / "such" / "folder.ogg", 112, false, false));
  ASSERT_EQ(files.Messages.size(), 1u);
  EXPECT_EQ(files.Messages[0].first, "Error while saving!");
  EXPECT_TRUE(render.Requests.empty());
}

TEST_F(OggExportTest, WithoutARenderSourceTheFileHoldsAnEmptyStream) {
  // The fixture's source is taken out for this export alone and put back before the checks. Having
  // nothing to render is no error: the result is a valid stereo stream of length 0.
  InstallRenderSource(nullptr);
  const fs::path file = folder.Path() / "empty.ogg";
  ASSERT_TRUE(ExportOgg(file, 112, false, false));
  InstallRenderSource(&render);
  std::optional<StreamFacts> facts = ReadFacts(file);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->Frames, 0);
  EXPECT_EQ(facts->Channels, 2);
}

// ---- Dialog rules ----

TEST_F(OggExportTest, TheProposedFileFollowsTheModuleOrItsTitle) {
  // A module file name wins over the title and gives both folder and base name, with its extension
  // replaced or, if it has none, added. Without one, the title is used in the given folder. A
  // title with a slash cannot be a file name, so it falls back to the untitled text of the current
  // language, as an empty title does.
  struct Case {
    const char* Module;
    const char* Title;
    std::uint16_t Language;
    const char* Expected;
  };
  const Case cases[] = {
      {"/music/tune.xm", "Ignored", kLanguageEnglish, "/music/tune.ogg"},
      {"/music/tune", "", kLanguageEnglish, "/music/tune.ogg"},
      {"", "My Tune", kLanguageEnglish, "/out/My Tune.ogg"},
      {"", "AC/DC", kLanguageEnglish, "/out/Untitled.ogg"},
      {"", "", kLanguageEnglish, "/out/Untitled.ogg"},
      {"", "", kLanguageFrench, "/out/Sans titre.ogg"},
  };
  for (const Case& c : cases) {
    ModuleFileName = c.Module;
    ModuleTitle = c.Title;
    ApplyLanguageTexts(c.Language);
    EXPECT_EQ(ProposedOggFileName("/out").string(), c.Expected) << c.Module << " " << c.Title;
  }
  // Other tests here compare English messages and dialog titles, so the French texts must not
  // remain.
  ApplyLanguageTexts(kLanguageEnglish);
}

TEST_F(OggExportTest, ShowingTheDialogKeepsATypedNameUntilTheModuleChanges) {
  OggExportSettings s;
  ModuleFileName = "/m/a.vq2";
  ShowOggExportDialog(s, "/out");
  EXPECT_EQ(s.FileName, "/m/a.ogg");
  EXPECT_TRUE(OggExportEnabled(s));
  s.FileName = "/elsewhere/mine.ogg";
  // The module is still the same, so showing the dialog again must leave the typed name alone.
  // Only the change to b.vq2 below brings a new proposal.
  ShowOggExportDialog(s, "/out");
  EXPECT_EQ(s.FileName, "/elsewhere/mine.ogg");
  ModuleFileName = "/m/b.vq2";
  ShowOggExportDialog(s, "/out");
  EXPECT_EQ(s.FileName, "/m/b.ogg");
  s.FileName.clear();
  EXPECT_FALSE(OggExportEnabled(s));
  EXPECT_EQ(OggBitrateLabel(112), "112 kbps");
}

TEST_F(OggExportTest, BrowsingAddsTheExtensionToABareName) {
  OggExportSettings s;
  s.FileName = "/m/x.ogg";
  host.SaveAnswer = fs::path("/chosen/name");
  BrowseOggExportFile(s, "/out", "/exports");
  EXPECT_EQ(s.FileName, "/chosen/name.ogg");
  ASSERT_EQ(host.SaveDialogs.size(), 1u);
  // The fake joins title, filter, folder and name with bars. The filter has a bar of its own
  // between its description and its pattern, which is why there are four and not three.
  EXPECT_EQ(host.SaveDialogs[0], "Export as...|Ogg File (*.ogg)|*.ogg|/exports|/m/x.ogg");
  host.SaveAnswer = fs::path("/chosen/other.OGG");
  BrowseOggExportFile(s, "/out", "/exports");
  EXPECT_EQ(s.FileName, "/chosen/other.OGG");
  // No answer means that the save dialog was cancelled, and the earlier name stays.
  host.SaveAnswer.reset();
  BrowseOggExportFile(s, "/out", "/exports");
  EXPECT_EQ(s.FileName, "/chosen/other.OGG");
}

// No and Cancel both keep the file and return false, but only Cancel sets Cancelled. A batch
// relies on this difference to tell a skipped file from the end of the list.
TEST_F(OggExportTest, TheExportButtonAsksBeforeReplacingAFile) {
  const fs::path file = folder.Path() / "there.ogg";
  WriteBytes(file, {7});
  OggExportSettings s;
  s.FileName = file.string();
  render.TotalFrames = 1000;

  host.Answer = OverwriteAnswer::Cancel;
  EXPECT_FALSE(RunOggExportDialog(s));
  EXPECT_TRUE(s.Cancelled);
  host.Answer = OverwriteAnswer::No;
  s.Cancelled = false;
  EXPECT_FALSE(RunOggExportDialog(s));
  EXPECT_FALSE(s.Cancelled);
  EXPECT_EQ(ReadBytes(file), std::vector<std::uint8_t>{7});
  EXPECT_TRUE(render.Requests.empty());
  ASSERT_EQ(host.Questions.size(), 2u);
  EXPECT_EQ(host.Questions[0], "Confirm overwriting " + file.string() + "?");

  host.Answer = OverwriteAnswer::Yes;
  // Set on purpose, to show that a new run clears the flag left by an earlier one.
  s.Cancelled = true;
  s.Bitrate = 96;
  s.VariableBitrate = true;
  EXPECT_TRUE(RunOggExportDialog(s));
  EXPECT_FALSE(s.Cancelled);
  // One pair for three runs: the two that were refused never showed the export as running.
  EXPECT_EQ(host.Running, (std::vector<bool>{true, false}));
  std::optional<StreamFacts> facts = ReadFacts(file);
  ASSERT_TRUE(facts);
  // Bounds of 96000 and 48000 show that VariableBitrate selects the managed mode.
  EXPECT_EQ(facts->Upper, 96000);
  EXPECT_EQ(facts->Lower, 48000);
}

// ---- Batch ----

TEST(OggBatchList, LinesFieldsAndCommentsAreCutAsWritten) {
  // CR and LF each end a line and empty lines are dropped, so mixed line ends do no harm. Tabs
  // separate the module from its presets while spaces belong to the name, a leading # skips the
  // line, and a zero byte ends the list. That case passes its length of 14, since the string would
  // otherwise stop at the zero.
  struct Case {
    std::string Text;
    std::vector<OggBatchLine> Expected;
  };
  const Case cases[] = {
      {"a.xm\r\nb.xm\r\n", {{"a.xm", {}}, {"b.xm", {}}}},
      {"a.xm\nb.xm", {{"a.xm", {}}, {"b.xm", {}}}},
      {"a.xm\rb.xm\r\r\n\nc.xm", {{"a.xm", {}}, {"b.xm", {}}, {"c.xm", {}}}},
      {"# heading\na b.xm\tp1.fxp\tp2.fxb\n", {{"a b.xm", {"p1.fxp", "p2.fxb"}}}},
      {"a.xm\n#b.xm\n", {{"a.xm", {}}}},
      {std::string("a.xm\nb.xm\0c.xm", 14), {{"a.xm", {}}, {"b.xm", {}}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<OggBatchLine> lines = ParseOggBatchList(c.Text);
    ASSERT_EQ(lines.size(), c.Expected.size()) << c.Text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].Module, c.Expected[i].Module) << c.Text;
      EXPECT_EQ(lines[i].Presets, c.Expected[i].Presets) << c.Text;
    }
  }
}

class OggBatchTest : public OggExportTest {
 protected:
  // A native module of the fresh song, with a title of its own.
  fs::path SaveModule(const std::string& name) {
    ModuleTitle = name;
    const fs::path file = folder.Path() / name;
    EXPECT_TRUE(SaveVQ2Module(file));
    return file;
  }
  // A preset file whose header names the plug-in `id` (stored big-endian at offset 16).
  fs::path SavePreset(const std::string& name, std::uint32_t id) {
    // Only the four id bytes matter to these tests. 0x41424344 is stored as 41 42 43 44, highest
    // byte first, and the rest stays zero.
    std::vector<std::uint8_t> bytes(60, 0);
    bytes[16] = static_cast<std::uint8_t>(id >> 24);
    bytes[17] = static_cast<std::uint8_t>(id >> 16);
    bytes[18] = static_cast<std::uint8_t>(id >> 8);
    bytes[19] = static_cast<std::uint8_t>(id);
    const fs::path file = folder.Path() / name;
    WriteBytes(file, bytes);
    return file;
  }
};

TEST_F(OggBatchTest, AListRendersTheModulesThatLoadWithTheirPresets) {
  const fs::path module = SaveModule("third.vq2");
  SavePreset("synth.fxp", 0x41424344);
  WriteBytes(folder.Path() / "short.fxp", {1, 2, 3});
  // Names are relative to the folder of the list. The missing module is skipped without failing
  // the list, and of the three presets only synth.fxp is loaded: short.fxp ends before the id at
  // offset 16 and absent.fxp does not exist.
  const std::string list = "# my exports\r\nmissing.vq2\r\nthird.vq2\tsynth.fxp\tshort.fxp\tabsent.fxp\r\n";
  const fs::path list_file = folder.Path() / "batch.txt";
  WriteBytes(list_file, std::vector<std::uint8_t>(list.begin(), list.end()));
  render.TotalFrames = 3000;

  OggExportSettings s;
  EXPECT_TRUE(RunOggExportList(list_file, s, "/out"));
  ASSERT_EQ(host.Presets.size(), 1u);
  EXPECT_EQ(host.Presets[0].first, 0x41424344u);
  EXPECT_EQ(host.Presets[0].second, folder.Path() / "synth.fxp");
  EXPECT_EQ(ModuleFileName, module.string());
  EXPECT_EQ(ModuleFolder, folder.Path());
  EXPECT_EQ(render.Requests.size(), 1u);
  // The slider's batch maximum of 128 is encoded as 112.
  EXPECT_EQ(s.Bitrate, 128);
  std::optional<StreamFacts> facts = ReadFacts(folder.Path() / "third.ogg");
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->Nominal, 112000);
  EXPECT_EQ(facts->Upper, -1000);
  EXPECT_EQ(facts->Frames, 3000);
}

TEST_F(OggBatchTest, ACancelledExportEndsTheList) {
  SaveModule("one.vq2");
  SaveModule("two.vq2");
  // The target of the first module already exists, so its export asks about overwriting and gets
  // Cancel as the answer.
  WriteBytes(folder.Path() / "one.ogg", {1});
  const std::string list = "one.vq2\ntwo.vq2\n";
  const fs::path list_file = folder.Path() / "batch.vqel";
  WriteBytes(list_file, std::vector<std::uint8_t>(list.begin(), list.end()));
  host.Answer = OverwriteAnswer::Cancel;

  OggExportSettings s;
  // The result says whether the list could be read, not whether its exports were made: a cancelled
  // list still gives true, and the absent one below gives false.
  EXPECT_TRUE(RunOggExportList(list_file, s, "/out"));
  EXPECT_TRUE(s.Cancelled);
  EXPECT_TRUE(render.Requests.empty());
  EXPECT_FALSE(fs::exists(folder.Path() / "two.ogg"));
  EXPECT_FALSE(RunOggExportList(folder.Path() / "absent.txt", s, "/out"));
}

TEST_F(OggBatchTest, EscapeDuringAnExportStopsTheBatchAfterThatFile) {
  SaveModule("one.vq2");
  SaveModule("two.vq2");
  const std::string list = "one.vq2\ntwo.vq2\n";
  const fs::path list_file = folder.Path() / "batch.vqel";
  WriteBytes(list_file, std::vector<std::uint8_t>(list.begin(), list.end()));
  render.TotalFrames = 50000;
  // Escape is seen once, at the third look, well before the 50000 frames are done. A second export
  // would not be cancelled by it and would leave two.ogg behind, so the missing file proves that
  // the batch stopped.
  host.EscapeAfter = 2;

  OggExportSettings s;
  EXPECT_TRUE(RunOggExportList(list_file, s, "/out"));
  EXPECT_TRUE(s.Cancelled);
  EXPECT_EQ(render.Requests.size(), 1u);
  EXPECT_TRUE(fs::exists(folder.Path() / "one.ogg"));
  EXPECT_FALSE(fs::exists(folder.Path() / "two.ogg"));
}

TEST_F(OggBatchTest, ASingleModuleKeepsTheSlidersOwnMaximum) {
  ModuleFileName = SaveModule("solo.vq2").string();
  render.TotalFrames = 1000;
  OggExportSettings s;
  // Both settings are given values that the call must replace. With false as its second argument
  // the bitrate becomes kOggSliderMax, unlike the 128 that a list uses.
  s.Bitrate = 64;
  s.VariableBitrate = true;
  EXPECT_TRUE(ExportModuleInBatch(s, false, "/out"));
  EXPECT_EQ(s.Bitrate, kOggSliderMax);
  EXPECT_FALSE(s.VariableBitrate);
  EXPECT_TRUE(fs::exists(folder.Path() / "solo.ogg"));
}

}  // namespace
}  // namespace sorv::testing
