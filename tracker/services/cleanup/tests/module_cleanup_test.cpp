// The clean-up steps on small songs built here, in module mode and in FT2 mode: what goes, what stays, and
// that what stays is left byte for byte as it was.
#include "tracker/services/cleanup/module_cleanup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// ---- TrimmedLength ----

struct TrimCase {
  const char* label;
  std::vector<std::uint8_t> data;
  // Bytes per frame, so 4 for 16-bit stereo. The expected value below counts bytes too, not
  // frames: in the right-channel case the only sound is byte 6, inside the second frame (bytes 4
  // to 7), so 8 bytes stay.
  std::size_t frame;
  std::uint32_t expected;
};

TEST(TrimmedLength, KeepsUpToTheLastFrameWithSound) {
  const TrimCase cases[] = {
      {"8-bit mono tail", {1, 2, 0, 0}, 1, 2},
      {"16-bit: a zero low byte is still sound", {0, 0, 0, 1, 0, 0}, 2, 4},
      {"16-bit stereo: the right channel alone", {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}, 4, 8},
      {"all silent keeps one frame", {0, 0, 0, 0, 0, 0, 0, 0}, 4, 4},
      {"nothing to trim", {1, 1, 1}, 1, 3},
      {"a partial frame with sound is kept", {1, 0, 0, 0, 0, 7}, 4, 6},
      {"frame size 0", {1, 2, 3}, 0, 0},
      {"one frame only", {0, 0}, 2, 2},
  };
  for (const TrimCase& c : cases)
    EXPECT_EQ(TrimmedLength(c.data.data(), c.frame, static_cast<std::uint32_t>(c.data.size())), c.expected)
        << c.label;
}

// ---- The steps on a song ----

// Sample data whose every frame is non-zero, with `silent` zero frames at the end.
void FillSample(std::uint8_t* data, std::uint32_t frames, int bpf, std::uint32_t silent) {
  // A frame sounds while f + silent < frames: with 1000 frames and 100 silent, frame 899 is the
  // last with sound and frame 900 the first zero one. The values run from 1 to 250, so no sounding
  // byte can be taken for silence.
  for (std::uint32_t f = 0; f < frames; ++f)
    for (int b = 0; b < bpf; ++b)
      data[f * bpf + b] = f + silent < frames ? static_cast<std::uint8_t>(1 + (f * 7 + b) % 250) : 0;
}

// The shapes below are filled by position, so the order of these fields matters. A bare {} means
// 64 frames of 8-bit mono without silence or loop.
struct SampleShape {
  std::uint32_t frames = 64;
  int bytes = 1;
  int channels = 1;
  std::uint32_t silent = 0;
  std::uint8_t loop = 0;
  std::uint32_t loop_start = 0, loop_end = 0;
};

// The parameter chooses FT2 mode. The song lives in global state, so each SetUp needs its TearDown
// before the next one. The members are public because the step functions in the table reach them
// from outside the class.
class CleanupSong : public ::testing::TestWithParam<bool> {
 public:
  void SetUp() override {
    CreateAudioLocks();
    // The module data is initialised in module mode; only then is the mode under test set and the
    // sample header pointers built for it.
    FT2Mode = false;
    TrackCount = 8;
    InitModuleData();
    ft2 = GetParam();
    FT2Mode = ft2;
    BuildSampleHeaderPointers(ft2);
    // Orders play patterns 0 and 1; pattern 2 exists but no order names it.
    for (int p = 0; p < 3; ++p) {
      // Each slot holds a raw pointer that owns its block, so the old block is freed before the
      // pointer is replaced, and Release hands the new one over to the slot.
      PatternBuffer::Free(PatternData[p]);
      PatternData[p] = PatternBuffer::Allocate(ft2 ? kXMPatternBytes : kPatternBytes).Release();
      PatternRows[p] = 64;
    }
    OrderList[0] = 0;
    OrderList[1] = 1;
    OrderList[2] = 2;  // past the song's end
    // Only entries 0 and 1 count as the song. Entry 2 still holds pattern 2, so a clean-up that
    // read past the length would keep that pattern and fail the first step.
    SongLength = 2;
    // Instruments 1 and 3 are named in played patterns, 2 only in the unplayed pattern 2, and 4
    // nowhere. The steps depend on this split.
    Cell(0, 3, 1, kNoteC4, 1);
    Cell(1, 10, 5, 0, 3);  // an instrument byte without a note
    Cell(2, 0, 0, kNoteC4, 2);
    // Instrument 1 plays sample A, 2 sample B, 3 sample C, 4 (in use, never named) sample D.
    Instrument(1, 0);
    Instrument(2, 1);
    Instrument(3, 2);
    Instrument(4, 3);
    for (int s = 0; s < 4; ++s) GiveSample(s, {});
    // A sample that no instrument reaches.
    GiveSample(5, {});
  }
  // Goes back to module mode and its header pointers before the reset, and frees the locks last
  // because SetUp created them first.
  void TearDown() override {
    FT2Mode = false;
    BuildSampleHeaderPointers(false);
    ResetModule(kResetAll);
    FreeAudioLocks();
  }

  void Cell(int pattern, int row, int track, std::uint8_t note, std::uint8_t instrument) {
    if (ft2) {
      *XMPatternCellAt(PatternData[pattern], row, track) = {note, instrument, 0, 0, 0};
    } else {
      *PatternCellAt(PatternData[pattern], row, track) = {note, instrument, 0, 0, 0, 0, 0};
    }
  }
  // The instrument plays sample `n` of this song: pool sample n, or FT2 slot 0 of instrument n + 1.
  void Instrument(int i, int n) {
    InstrumentUsed[i] = true;
    InstrumentNames[i] = "Instrument " + std::to_string(i);
    Instruments[i].SampleCount = 1;
    // An all-zero note map sends every note to slot 0, the only slot set up here. That is why FT2
    // slot 7 of instrument 1 counts as unreached.
    std::memset(Instruments[i].NoteMap, 0, sizeof(Instruments[i].NoteMap));
    InstrumentSamples[i][0].Sample = static_cast<std::uint8_t>(ft2 ? 0 : n);
  }
  // Sample n: pool n in module mode; in FT2 mode slot 0 of instrument n + 1 (5: slot 7 of instrument 1).
  std::pair<int, int> Where(int n) const {
    // The first number is an instrument only in FT2 mode; module mode callers use just the second.
    // Sample 2 is {0, 2} in module mode and {3, 0} in FT2 mode.
    if (!ft2) return {0, n};
    return n == 5 ? std::pair{1, 7} : std::pair{n + 1, 0};
  }
  // Also replaces a sample that SetUp already gave, which is why the old block is freed before the
  // slot takes the new one. Length is in bytes, so 1000 frames of 16-bit stereo make 4000.
  void GiveSample(int n, const SampleShape& shape) {
    const auto [i, s] = Where(n);
    const int bpf = shape.bytes * shape.channels;
    const std::uint32_t length = shape.frames * static_cast<std::uint32_t>(bpf);
    SampleBlock block = SampleBlock::Allocate(length);
    FillSample(block.Frames(), shape.frames, bpf, shape.silent);
    if (ft2) {
      TXMSampleHeader& h = XMSamples[i][s];
      SampleBlock::Free(XMSampleData[i][s]);
      h.Length = length;
      h.Frames = shape.frames;
      h.BytesPerSample = static_cast<std::uint8_t>(shape.bytes);
      h.Channels = static_cast<std::uint8_t>(shape.channels);
      h.BytesPerFrame = static_cast<std::uint8_t>(bpf);
      h.LoopType = shape.loop;
      h.LoopStart = shape.loop_start;
      h.LoopEnd = shape.loop_end;
      XMSampleData[i][s] = block.Release();
    } else {
      TSampleHeader& h = Samples[s];
      SampleBlock::Free(SampleData[s]);
      h.Length = length;
      h.Frames = shape.frames;
      h.BytesPerSample = static_cast<std::uint8_t>(shape.bytes);
      h.Channels = static_cast<std::uint8_t>(shape.channels);
      h.BytesPerFrame = static_cast<std::uint16_t>(bpf);
      h.LoopType = shape.loop;
      h.LoopStart = shape.loop_start;
      h.LoopEnd = shape.loop_end;
      SampleData[s] = block.Release();
    }
  }
  const std::uint8_t* Data(int n) const {
    const auto [i, s] = Where(n);
    return ft2 ? XMSampleData[i][s] : SampleData[s];
  }
  SampleShape Shape(int n) const {
    const auto [i, s] = Where(n);
    // The header does not record trailing silence, so `silent` always reads back as 0.
    SampleShape shape;
    if (ft2) {
      const TXMSampleHeader& h = XMSamples[i][s];
      shape = {h.Frames, h.BytesPerSample, h.Channels, 0, h.LoopType, h.LoopStart, h.LoopEnd};
    } else {
      const TSampleHeader& h = Samples[s];
      shape = {h.Frames, h.BytesPerSample, h.Channels, 0, h.LoopType, h.LoopStart, h.LoopEnd};
    }
    return shape;
  }
  std::uint32_t Length(int n) const {
    const auto [i, s] = Where(n);
    return ft2 ? XMSamples[i][s].Length : Samples[s].Length;
  }

  bool ft2 = false;
};

struct StepCase {
  const char* label;
  CleanupChoice choice;
  // May be empty when the song from SetUp is used as it stands; `check` is called without a test
  // and must be set.
  std::function<void(CleanupSong&)> arrange;
  std::function<void(CleanupSong&)> check;
};

// The sample's first `frames` frames are still the ones it was given.
void ExpectFramesKept(const CleanupSong& song, int n, const SampleShape& shape, std::uint32_t frames) {
  // Builds the data again from its shape and compares the beginning, so `shape` must be the one
  // given to GiveSample and `frames` no larger than its frame count.
  const int bpf = shape.bytes * shape.channels;
  std::vector<std::uint8_t> expected(shape.frames * bpf);
  FillSample(expected.data(), shape.frames, bpf, shape.silent);
  // A fatal failure leaves only this helper, which keeps memcmp away from a null pointer; the
  // calling step goes on.
  ASSERT_NE(song.Data(n), nullptr);
  EXPECT_EQ(std::memcmp(song.Data(n), expected.data(), frames * bpf), 0);
}

constexpr CleanupChoice kDefault{};
// In order, the flags remove unused patterns, unused instruments and unused samples, trim silent
// ends, and cut what follows a loop. The steps below show this by switching them separately.
constexpr CleanupChoice kEverything{true, true, true, true, true};
constexpr CleanupChoice kNothing{false, false, false, false, false};
constexpr CleanupChoice kSilencesOnly{false, false, false, true, false};
constexpr CleanupChoice kLoopsOnly{false, false, false, false, true};

const SampleShape kSilentTail{1000, 2, 2, 100};
const SampleShape kLooped{2000, 1, 1, 0, 1, 100, 500};
// The loop points match kLooped but the loop type is 0, so a cut that looked at the points alone
// would show up.
const SampleShape kUnlooped{2000, 1, 1, 0, 0, 100, 500};
const SampleShape kAllZero{300, 2, 1, 300};
// The loop from 950 to 990 lies wholly in the silence that starts at frame 900.
const SampleShape kLoopInSilence{1000, 2, 2, 100, 1, 950, 990};

const StepCase kSteps[] = {
    {"unused pattern, instruments and samples go, also the pattern being shown", kDefault,
     [](CleanupSong&) { CurPattern = 2; },
     [](CleanupSong& song) {
       EXPECT_NE(PatternData[0], nullptr);
       EXPECT_NE(PatternData[1], nullptr);
       EXPECT_EQ(PatternData[2], nullptr);
       // Only the pattern's data goes: its row count stays, and the pattern being shown stays
       // selected although its data is now null.
       EXPECT_EQ(PatternRows[2], 64);
       EXPECT_EQ(CurPattern, 2);
       EXPECT_TRUE(InstrumentUsed[1]);
       EXPECT_TRUE(InstrumentUsed[3]) << "named in a cell without a note";
       // Its only mention is in pattern 2, which goes in the same run, so patterns have to be
       // removed before instruments are judged.
       EXPECT_FALSE(InstrumentUsed[2]);
       EXPECT_FALSE(InstrumentUsed[4]);
       EXPECT_EQ(Instruments[2].SampleCount, 0);
       EXPECT_EQ(Instruments[3].SampleCount, 1);
       // The name outlives the instrument.
       EXPECT_EQ(InstrumentNames[2].Str(), "Instrument 2");
       ExpectFramesKept(song, 0, {}, 64);
       ExpectFramesKept(song, 2, {}, 64);
       // Samples 1 and 3 lose their instruments in this run, and 5 never had one that reached it.
       for (int n : {1, 3, 5}) {
         EXPECT_EQ(song.Data(n), nullptr) << n;
         EXPECT_EQ(song.Length(n), 0u) << n;
         EXPECT_EQ(song.Shape(n).frames, 0u) << n;
       }
     }},
    {"with patterns kept, what only they name stays",
     {false, true, true, false, false},
     {},
     [](CleanupSong& song) {
       EXPECT_NE(PatternData[2], nullptr);
       // A pattern that is kept counts as use even if the song never plays it.
       EXPECT_TRUE(InstrumentUsed[2]);
       EXPECT_FALSE(InstrumentUsed[4]);
       ExpectFramesKept(song, 1, {}, 64);
       EXPECT_EQ(song.Data(3), nullptr);
     }},
    {"with instruments kept, their samples stay",
     {true, false, true, false, false},
     {},
     [](CleanupSong& song) {
       EXPECT_EQ(PatternData[2], nullptr);
       EXPECT_TRUE(InstrumentUsed[2] && InstrumentUsed[4]);
       // Instruments 2 and 4 are unused but kept, so their samples 1 and 3 still count as used;
       // only sample 5 goes.
       for (int n : {0, 1, 2, 3}) ExpectFramesKept(song, n, {}, 64);
       EXPECT_EQ(song.Data(5), nullptr);
     }},
    {"nothing chosen changes nothing", kNothing, [](CleanupSong& song) { song.GiveSample(0, kSilentTail); },
     [](CleanupSong& song) {
       EXPECT_NE(PatternData[2], nullptr);
       for (int i = 1; i <= 4; ++i) EXPECT_TRUE(InstrumentUsed[i]) << i;
       for (int n : {1, 2, 3, 5}) ExpectFramesKept(song, n, {}, 64);
       EXPECT_EQ(song.Shape(0).frames, 1000u);
     }},
    {"1000 16-bit stereo frames ending in 100 zero frames become 900", kSilencesOnly,
     [](CleanupSong& song) { song.GiveSample(0, kSilentTail); },
     [](CleanupSong& song) {
       EXPECT_EQ(song.Shape(0).frames, 900u);
       // 900 frames of 4 bytes each.
       EXPECT_EQ(song.Length(0), 3600u);
       ExpectFramesKept(song, 0, kSilentTail, 900);
       ExpectFramesKept(song, 1, {}, 64);
     }},
    {"an all-zero sample keeps one frame", kSilencesOnly,
     [](CleanupSong& song) { song.GiveSample(2, kAllZero); },
     [](CleanupSong& song) {
       EXPECT_EQ(song.Shape(2).frames, 1u);
       EXPECT_EQ(song.Length(2), 2u);
     }},
    {"a loop inside the trimmed silence is brought within the sample", kSilencesOnly,
     [](CleanupSong& song) { song.GiveSample(0, kLoopInSilence); },
     [](CleanupSong& song) {
       const SampleShape s = song.Shape(0);
       EXPECT_EQ(s.frames, 900u);
       // The exact new loop points are left open; the loop only has to be non-empty and end within
       // the 900 frames left.
       EXPECT_LE(s.loop_end, s.frames);
       EXPECT_LT(s.loop_start, s.loop_end);
     }},
    {"a loop ending at 500 of 2000 keeps 532; an unlooped sample is not cut", kLoopsOnly,
     [](CleanupSong& song) {
       song.GiveSample(0, kLooped);
       song.GiveSample(1, kUnlooped);
     },
     [](CleanupSong& song) {
       // The loop end of 500 plus 32 further frames. The data is 8-bit mono, so the byte length is
       // the same number, and the loop points do not move.
       EXPECT_EQ(song.Shape(0).frames, 532u);
       EXPECT_EQ(song.Length(0), 532u);
       EXPECT_EQ(song.Shape(0).loop_start, 100u);
       EXPECT_EQ(song.Shape(0).loop_end, 500u);
       ExpectFramesKept(song, 0, kLooped, 532);
       EXPECT_EQ(song.Shape(1).frames, 2000u);
     }},
    {"everything at once", kEverything,
     [](CleanupSong& song) {
       song.GiveSample(0, kSilentTail);
       song.GiveSample(2, kLooped);
     },
     [](CleanupSong& song) {
       EXPECT_EQ(PatternData[2], nullptr);
       EXPECT_EQ(song.Shape(0).frames, 900u);
       EXPECT_EQ(song.Shape(2).frames, 532u);
       for (int n : {1, 3, 5}) EXPECT_EQ(song.Data(n), nullptr) << n;
     }},
};

TEST_P(CleanupSong, StepsKeepWhatTheSongUses) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.label);
    // The test framework has already called SetUp once, so each round tears that song down and
    // builds a new one. The last song is left for the framework's own TearDown.
    TearDown();
    SetUp();
    // Calling an empty std::function would throw.
    if (c.arrange) c.arrange(*this);
    RunCleanup(c.choice);
    c.check(*this);
  }
}

TEST_P(CleanupSong, DrumSamplesStayWhileDrumsAreOn) {
  if (ft2) GTEST_SKIP() << "FT2 mode has no drum tracks";
  DrumsOn = true;
  DrumSampleMap.fill(0);
  // One drum entry is the only thing that names pool sample 5, so it survives the first run and
  // goes in the second, once drums are off.
  DrumSampleMap[3] = 5;
  RunCleanup(kDefault);
  ExpectFramesKept(*this, 5, {}, 64);
  DrumsOn = false;
  RunCleanup(kDefault);
  EXPECT_EQ(Data(5), nullptr);
}

// Runs each test twice, with false named Module and true named FT2.
INSTANTIATE_TEST_SUITE_P(Modes, CleanupSong, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "FT2" : "Module"); });

}  // namespace
}  // namespace sorv
