// modtool save: the program's questions and the refusals, the MIDI and Ogg Vorbis exports, and the corpus
// converted to XM, exported and judged against the reference players.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modtool/tests/audio_compare.h"
#include "tools/modtool/tests/modtool_runner.h"
#include "tools/modtool/tests/small_modules.h"

namespace sorv::modtool_test {
namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModtoolSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("modtool_save_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path XM(unsigned channels, bool note = false) {
    const std::filesystem::path file = dir_ / ("in" + std::to_string(channels) + ".xm");
    WriteBytes(file, SmallXM(channels, note));
    return file;
  }
  ModtoolRun Save(const std::filesystem::path& in, const std::string& out, const std::string& options = "") {
    return RunModtool("save " + in.string() + " " + (dir_ / out).string() + options);
  }

  std::filesystem::path dir_;
};

TEST_F(ModtoolSaveTest, HelpNamesEveryTargetAndTheAnswerOption) {
  const ModtoolRun run = RunModtool("--help", false);
  EXPECT_EQ(run.Status, 0);
  for (const char* text : {"OUT.vq2", "OUT.xm", "OUT.mid", "OUT.ogg", "--yes", "MIDI", "Ogg Vorbis"})
    EXPECT_NE(run.Output.find(text), std::string::npos) << text << " in\n" << run.Output;
}

// Three tracks do not fit the format, so saving asks whether to convert: no answer is no, --yes is yes.
TEST_F(ModtoolSaveTest, TheConversionQuestionIsShownAndAnsweredByTheOption) {
  const std::filesystem::path in = XM(3);
  const ModtoolRun refused = Save(in, "out.xm");
  EXPECT_EQ(refused.Status, 1);
  EXPECT_NE(refused.Output.find("an odd number of tracks"), std::string::npos) << refused.Output;
  EXPECT_NE(refused.Output.find("Do you want to continue?"), std::string::npos) << refused.Output;
  EXPECT_NE(refused.Output.find("--yes"), std::string::npos) << refused.Output;
  EXPECT_NE(refused.Output.find("not saved"), std::string::npos) << refused.Output;
  EXPECT_EQ(refused.Output.find('\r'), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.xm"));

  const ModtoolRun saved = Save(in, "out.xm", " --yes");
  ASSERT_EQ(saved.Status, 0) << saved.Output;
  const ModtoolRun info = RunModtool("info " + (dir_ / "out.xm").string());
  ASSERT_EQ(info.Status, 0) << info.Output;
  EXPECT_NE(info.Output.find("\"tracks\":3"), std::string::npos) << info.Output;
}

TEST_F(ModtoolSaveTest, ASongThatFitsIsSavedWithoutAQuestion) {
  const ModtoolRun run = Save(XM(2), "out.xm");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "");
}

// Each writer keeps one mode; the refusal names the song's mode and what it can be saved as.
TEST_F(ModtoolSaveTest, AWriterOfTheOtherModeRefusesWithTheReason) {
  const struct {
    bool ft2;
    const char* out;
    const char* reason;
  } cases[] = {
      {true, "out.vq2",
       "the song is in FT2 mode (read from .xm); a song in FT2 mode can be saved as .xm, .mid "
       "or .ogg"},
      {false, "out.xm",
       "the song is in module mode (read from .vq2); a song in module mode can be saved as "
       ".vq2, .mid or .ogg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const std::filesystem::path in = c.ft2 ? XM(2) : SaveSmallModule(dir_);
    for (const char* options : {"", " --yes"}) {
      const ModtoolRun run = Save(in, c.out, options);
      EXPECT_EQ(run.Status, 1);
      EXPECT_NE(run.Output.find(c.reason), std::string::npos) << run.Output;
      EXPECT_EQ(run.Output.find("Error while saving!"), std::string::npos) << run.Output;
      EXPECT_FALSE(std::filesystem::exists(dir_ / c.out));
    }
  }
}

TEST_F(ModtoolSaveTest, AnUnknownTargetOrOptionIsRefused) {
  const std::filesystem::path in = XM(2);
  const ModtoolRun run = Save(in, "out.s3m");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Output.find("The file format is not valid!"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("modtool saves as .vq2, .xm, .mid or .ogg"), std::string::npos) << run.Output;
  EXPECT_EQ(Save(in, "out.xm", " --no").Status, 2);
  EXPECT_EQ(RunModtool("save " + in.string()).Status, 2);
  EXPECT_EQ(Save(dir_ / "absent.xm", "out.mid").Status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.mid"));
}

// C-4 on instrument 1: key 60 on the instrument's default export channel 1, velocity 127, in a format 1 file
// of one track whose division is 6 ticks x 4 lines per beat.
TEST_F(ModtoolSaveTest, MidiExportHoldsTheSongsNote) {
  const ModtoolRun run = Save(XM(2, true), "out.mid");
  ASSERT_EQ(run.Status, 0) << run.Output;
  const std::string midi = ReadText(dir_ / "out.mid");
  EXPECT_EQ(midi.substr(0, 14), std::string("MThd\0\0\0\6\0\1\0\1\0\x18", 14));
  EXPECT_NE(midi.find("MTrk"), std::string::npos);
  EXPECT_NE(midi.find("\x90\x3C\x7F"), std::string::npos);
}

TEST_F(ModtoolSaveTest, OggExportWritesACompleteStream) {
  const ModtoolRun run = Save(XM(2, true), "out.ogg");
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(ReadText(dir_ / "out.ogg").substr(0, 4), "OggS");
  if (HaveProgram("ogginfo")) {
    const ModtoolRun info = RunCommand("ogginfo " + (dir_ / "out.ogg").string() + " 2>&1");
    EXPECT_EQ(info.Status, 0) << info.Output;
  }
  const ModtoolRun failed = Save(XM(2, true), "no/dir/out.ogg");
  EXPECT_EQ(failed.Status, 1);
  EXPECT_NE(failed.Output.find("Error while saving!"), std::string::npos) << failed.Output;
}

// ---- Corpus -------------------------------------------------------------------------------------------

class ModtoolSaveCorpusTest : public ModtoolSaveTest {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("SORVINAXEL_CORPUS");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
    root_ = dir;
    ModtoolSaveTest::SetUp();
  }

  // The modules of the facts list whose names end in one of the extensions.
  std::vector<std::string> Listed(std::initializer_list<std::string_view> extensions) {
    std::ifstream in(root_ / "facts-openmpt.tsv");
    std::vector<std::string> files;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const std::string file = line.substr(0, line.find('\t'));
      for (std::string_view ext : extensions)
        if (file.ends_with(ext)) files.push_back(file);
    }
    return files;
  }

  std::filesystem::path root_;
};

// The reference player renders the first seconds of a file at a low rate to a WAV file beside it.
MonoWave ReferenceRender(const std::filesystem::path& file) {
  const ModtoolRun run = RunCommand(
      "openmpt123 --quiet --render --force --output-type wav --no-float --dither 0 --samplerate 22050 "
      "--end-time 20 " +
      file.string() + " 2>&1");
  if (run.Status != 0) return {};
  return ReadWavMono(file.string() + ".wav");
}

struct Tolerance {
  double LevelDb = 3.0;
  double LoudnessDb = 1.0;
  double Bands = 0.95;
  const char* Why = nullptr;
};

// A close conversion keeps the loudness over time (within 1 dB in 100 ms windows) and the sound in each
// third of an octave over time. The level may differ by up to 3 dB: the reference mixes each format with its
// own levels (every 4-channel MOD comes out 2.5 dB softer as XM, the 6-channel one 1 dB louder). MOD pitches
// are 0.9% higher as XM, because the format's C-4 is 8363 Hz where a ProTracker C-2 at the PAL clock plays
// 8287 Hz; a third-octave band takes that in. The song's channel pannings are not kept (the format has
// none), which a mono comparison does not see.
// The files below use what the format or this program plays otherwise. Each cause was found by taking it out
// of both sides (channel by channel for softtec), after which the file compares like the others; they are
// held to a lower bound that still fails a conversion that lost its timing, a channel or its pitches.
const std::map<std::string, Tolerance> kConversionExceptions = {
    {"s3m/standby.s3m",
     {5.0, 1.0, 0.95, "master volume 82 where the others have 48; XM has none: 4.6 dB softer"}},
    {"s3m/softtec.s3m",
     {3.0, 2.0, 0.88,
      "the reader takes a C2 speed's low word, as the format defines it (88185 Hz gives 22649 Hz: sample 7 "
      "two octaves lower), the reference all 32 bits; 1791 instrument numbers without a note reset the "
      "volume in XM only; notes of octave 8"}},
    {"mod/dreamfish-green_beret.mod",
     {3.0, 2.0, 0.9,
      "1203 instrument numbers without a note: ProTracker swaps the sample when the playing one loops, XM "
      "keeps it"}},
    {"mod/dreamfish-uridium2_loader.mod",
     {3.0, 1.0, 0.85,
      "2499 instrument numbers without a note among its short chip loops: ProTracker swaps the sample, XM "
      "keeps it"}},
    {"mod/starpaws.mod",
     {3.0, 1.0, 0.92,
      "long sustained samples on 6 channels, where the 0.9% higher pitch shows (retuned by 0.9%, 0.956)"}},
};

TEST_F(ModtoolSaveCorpusTest, ModulesSavedAsXMRenderLikeTheOriginals) {
  if (!HaveProgram("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  const std::vector<std::string> files = Listed({".s3m", ".mod"});
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string name = std::filesystem::path(file).filename().string();
    std::filesystem::copy_file(root_ / file, dir_ / name);
    // Unanswered, a save that must convert is refused with the question; one that need not goes through.
    const ModtoolRun asked = Save(dir_ / name, name + ".xm");
    if (asked.Status != 0) {
      EXPECT_EQ(asked.Status, 1);
      EXPECT_NE(asked.Output.find("Do you want to continue?"), std::string::npos) << asked.Output;
      EXPECT_FALSE(std::filesystem::exists(dir_ / (name + ".xm")));
    }
    const ModtoolRun saved = Save(dir_ / name, name + ".xm", " --yes");
    ASSERT_EQ(saved.Status, 0) << saved.Output;
    const MonoWave original = ReferenceRender(dir_ / name);
    const MonoWave converted = ReferenceRender(dir_ / (name + ".xm"));
    ASSERT_FALSE(original.Samples.empty());
    EXPECT_EQ(converted.Samples.size(), original.Samples.size());

    const auto exception = kConversionExceptions.find(file);
    const Tolerance tolerance = exception != kConversionExceptions.end() ? exception->second : Tolerance{};
    SCOPED_TRACE(tolerance.Why != nullptr ? tolerance.Why : "no exception");
    EXPECT_LE(std::abs(LevelDb(original.Samples, converted.Samples)), tolerance.LevelDb);
    EXPECT_LE(LoudnessDeviationDb(original.Samples, converted.Samples, 2205),
              tolerance.LoudnessDb);  // 100 ms
    const std::size_t length = std::min(original.Samples.size(), converted.Samples.size());
    EXPECT_GE(Correlation(BandEnergies(original.Samples, 22050, length),
                          BandEnergies(converted.Samples, 22050, length)),
              tolerance.Bands);
  }
}

// One record of midicsv's output: track, time, type and the fields after them.
struct MidiRecord {
  int Track = 0;
  long Time = 0;
  std::string Type;
  std::vector<long> Values;
};

std::vector<MidiRecord> ParseMidiCsv(const std::string& text) {
  std::vector<MidiRecord> records;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ',')) {
      const std::size_t start = field.find_first_not_of(' ');
      fields.push_back(start == std::string::npos ? std::string() : field.substr(start));
    }
    if (fields.size() < 3) continue;
    MidiRecord r{std::atoi(fields[0].c_str()), std::atol(fields[1].c_str()), fields[2], {}};
    for (std::size_t i = 3; i < fields.size(); ++i) r.Values.push_back(std::atol(fields[i].c_str()));
    records.push_back(r);
  }
  return records;
}

// The export of a real song: one track per instrument, each playing its notes on its own channel, with the
// song's tempo; the last note starts within the song's play time as the reference player measures it.
TEST_F(ModtoolSaveCorpusTest, MidiExportOfAnXMReadsInMidicsv) {
  if (!HaveProgram("midicsv")) GTEST_SKIP() << "midicsv is not installed";
  const ModtoolRun saved = Save(root_ / "xm/heroes08.xm", "out.mid");
  ASSERT_EQ(saved.Status, 0) << saved.Output;
  const ModtoolRun csv = RunCommand("midicsv " + (dir_ / "out.mid").string() + " 2>&1");
  ASSERT_EQ(csv.Status, 0) << csv.Output;
  const std::vector<MidiRecord> records = ParseMidiCsv(csv.Output);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records.front().Type, "Header");
  ASSERT_EQ(records.front().Values.size(), 3u);
  EXPECT_EQ(records.front().Values[0], 1);  // format 1
  const long tracks = records.front().Values[1];
  const long division = records.front().Values[2];
  EXPECT_EQ(tracks, 17);  // the song's 17 instruments
  long tempo = 0;
  long last_note = 0;
  std::map<int, std::set<long>> channels;
  std::set<int> named;
  for (const MidiRecord& r : records) {
    if (r.Type == "Tempo") tempo = r.Values.at(0);
    if (r.Type == "Title_t") named.insert(r.Track);
    // A note ends with velocity 0 on the channel it sounds on, which may be another instrument's.
    if (r.Type != "Note_on_c" || r.Values.at(2) == 0) continue;
    channels[r.Track].insert(r.Values.at(0));
    EXPECT_GE(r.Values.at(1), 12);
    EXPECT_LE(r.Values.at(1), 107);
    EXPECT_LE(r.Values.at(2), 127);
    last_note = std::max(last_note, r.Time);
  }
  EXPECT_EQ(static_cast<long>(named.size()), tracks);
  EXPECT_GE(static_cast<long>(channels.size()), tracks / 2) << "tracks with notes";
  std::set<long> all;
  for (const auto& [track, used] : channels) {
    EXPECT_EQ(used.size(), 1u) << "track " << track;
    EXPECT_FALSE(used.contains(9)) << "track " << track << " on the drum channel";
    all.insert(used.begin(), used.end());
  }
  EXPECT_EQ(all.size(), channels.size()) << "a channel shared by two tracks";
  ASSERT_GT(tempo, 0);
  ASSERT_GT(division, 0);
  const double last_seconds = static_cast<double>(last_note) * tempo / division / 1e6;
  EXPECT_LE(last_seconds, 101.04);  // facts-openmpt.tsv: 01:41.040
  EXPECT_GE(last_seconds, 90.0);
}

// The export through the encoder against the tool's own render of the same song.
TEST_F(ModtoolSaveCorpusTest, OggExportOfAnXMFollowsTheRender) {
  if (!HaveProgram("ogginfo") || !HaveProgram("oggdec")) GTEST_SKIP() << "vorbis-tools are not installed";
  const std::filesystem::path song = root_ / "xm/intro.xm";
  const ModtoolRun saved = Save(song, "out.ogg");
  ASSERT_EQ(saved.Status, 0) << saved.Output;
  const ModtoolRun info = RunCommand("ogginfo " + (dir_ / "out.ogg").string() + " 2>&1");
  EXPECT_EQ(info.Status, 0) << info.Output;
  EXPECT_NE(info.Output.find("Rate: 44100"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Channels: 2"), std::string::npos) << info.Output;
  EXPECT_NE(info.Output.find("Nominal bitrate: 112"), std::string::npos) << info.Output;
  const ModtoolRun decoded = RunCommand("oggdec -Q -o " + (dir_ / "decoded.wav").string() + " " +
                                        (dir_ / "out.ogg").string() + " 2>&1");
  ASSERT_EQ(decoded.Status, 0) << decoded.Output;
  ASSERT_EQ(RunModtool("render " + song.string() + " " + (dir_ / "render.wav").string(), false).Status, 0);

  const MonoWave render = ReadWavMono(dir_ / "render.wav");
  const MonoWave ogg = ReadWavMono(dir_ / "decoded.wav");
  ASSERT_FALSE(render.Samples.empty());
  ASSERT_EQ(ogg.Rate, render.Rate);
  EXPECT_NEAR(static_cast<double>(ogg.Samples.size()), static_cast<double>(render.Samples.size()),
              0.05 * render.Rate);
  const long lag = BestLag(render.Samples, ogg.Samples, 4096, 32, 5 * 44100);
  EXPECT_LE(std::abs(lag), 2048);
  std::vector<float> aligned(ogg.Samples.begin() + std::clamp<long>(lag, 0, 4096), ogg.Samples.end());
  std::vector<float> reference(render.Samples.begin() + std::clamp<long>(-lag, 0, 4096),
                               render.Samples.end());
  EXPECT_LE(std::abs(LevelDb(reference, aligned)), 0.5);
  EXPECT_GE(Correlation(Envelope(reference, 441), Envelope(aligned, 441)), 0.99);  // 10 ms windows
}

}  // namespace
}  // namespace sorv::modtool_test
