/*
 * Compares the resampling routines with a plain model that handles one frame at a time, and checks
 * the table of interpolation modes they are chosen from. Random voices go through routine and
 * model side by side for several calls, with buffers and voice state compared after each one.
 * Fixed cases then pin down single turns, wraps and endings by number. The mode table and the
 * active routines are global, so the fixture initialises them before each test.
 */
#include "tracker/engine/resampling.h"

#include <gtest/gtest.h>
#include <ostream>

#include <cstring>
#include <random>
#include <vector>

namespace sorv {
namespace {

// Parameterised cases print as their names.
template <typename Case>
requires requires(const Case& c) {
  // The constraint keeps this overload to types with a name member; a bool parameter, for
  // instance, keeps googletest's own printing.
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// ---- Reference: the routine's algorithm written frame by frame, with the position as separate integer and
// fraction and every test made on every frame.

std::int32_t ModelSample(const std::uint8_t* data, int format, std::int64_t frame, int channel) {
  // Bit 0 of the format means stereo and bit 1 means 16-bit samples. Stereo samples are
  // interleaved, so frame 5, channel 1 is sample 11.
  const int channels = (format & 1) ? 2 : 1;
  const std::int64_t index = frame * channels + channel;
  if (format & 2) {
    std::int16_t s;
    // Copied by bytes because the buffer is a byte array and need not be aligned for 16-bit reads.
    std::memcpy(&s, data + index * 2, 2);
    return s;
  }
  return static_cast<std::int8_t>(data[index]);
}

std::int32_t ModelBus(std::int32_t s, std::int64_t gain, int format) {
  // Gains are 32.32 fixed point. The shift drops the fraction and rounds down, so a gain of -0.5
  // counts as -1.
  const std::int64_t g = gain >> 32;
  const std::int64_t product = s * g;
  // 16-bit samples lose eight bits after the multiplication, which puts them on the same bus scale
  // as 8-bit ones. The cast keeps the low 32 bits, so extreme gains wrap.
  return static_cast<std::int32_t>((format & 2) ? product >> 8 : product);
}

void ModelAdd(std::int32_t& bus, std::int32_t v) {
  // Added as unsigned because bus sums may wrap, and signed overflow would be undefined.
  bus = static_cast<std::int32_t>(static_cast<std::uint32_t>(bus) + static_cast<std::uint32_t>(v));
}

// Mirrors the position at the loop ends until it lies inside, flipping the direction each time.
// With a loop from 100 to 200, frame 203 going forward becomes 197 in reverse. A long step can
// cross a short loop many times, hence the repeat. The loop end must lie above the loop start, or
// this would not finish.
void ModelFold(std::int64_t& frame, bool& reverse, std::int64_t ls, std::int64_t le) {
  while (true) {
    if (!reverse && frame >= le) {
      frame = 2 * le - frame;
      reverse = true;
    } else if (reverse && frame <= ls) {
      frame = 2 * ls - frame;
      reverse = false;
    } else {
      return;
    }
  }
}

// Renders one span, moves the voice on and returns how many frames at the end were not rendered.
// The order within a frame matters: mix with the current gains, step the position, test for the
// end, and only then step the ramp.
std::uint32_t ModelResample(TVoice& v, const TResampleSpan& s, int format) {
  const auto* data = static_cast<const std::uint8_t*>(v.Data);
  // A position that is negative as a signed number, or past the sample, restarts at 0. One equal
  // to FrameCount is kept, so the frame just after the sample can be read.
  if (static_cast<std::int32_t>(v.Position) < 0 || v.Position > s.FrameCount) {
    v.Position = 0;
    v.PositionFraction = 0;
  }
  std::int64_t frame = v.Position;
  std::uint32_t fraction = v.PositionFraction;
  bool reverse = (v.Flags & kVoiceReverse) != 0;
  std::int32_t result = 0;
  bool ended = false;
  for (std::uint32_t i = 0; i < s.Frames; ++i) {
    const std::int32_t sl = ModelSample(data, format, frame, 0);
    const std::int32_t sr = (format & 1) ? ModelSample(data, format, frame, 1) : sl;
    const std::int32_t l = ModelBus(sl, v.GainLeft, format);
    const std::int32_t r = ModelBus(sr, v.GainRight, format);
    // Store replaces what the track bus holds; otherwise the voice is added to it. The target is a
    // separate bus and is added to in either case.
    if (s.Store) {
      s.Track[2 * i] = l;
      s.Track[2 * i + 1] = r;
    } else {
      ModelAdd(s.Track[2 * i], l);
      ModelAdd(s.Track[2 * i + 1], r);
    }
    if (s.AddTarget) {
      ModelAdd(s.Target[2 * i], l);
      ModelAdd(s.Target[2 * i + 1], r);
    }
    // Needed below to tell a reverse voice that crosses the loop start from one that was already
    // in front of it.
    const std::int64_t before = frame;
    if (!reverse) {
      // The sum is taken in 64 bits so that bit 32 holds the carry into the whole frames.
      const std::uint64_t sum = std::uint64_t{fraction} + v.StepFraction;
      fraction = static_cast<std::uint32_t>(sum);
      frame += v.StepInteger + static_cast<std::int64_t>(sum >> 32);
    } else {
      // The borrow has to be worked out before the fraction is changed.
      const bool borrow = v.StepFraction > fraction;
      fraction -= v.StepFraction;
      frame -= v.StepInteger + (borrow ? 1 : 0);
    }
    const std::int64_t ls = s.LoopStart;
    const std::int64_t le = s.LoopEnd;
    if (!reverse) {
      if (s.LoopType == kLoopNone && frame >= s.FrameCount) ended = true;
      // Repeated because a step may be longer than the loop: with a loop from 10 to 13, frame 43
      // comes back to 10.
      if (s.LoopType == kLoopForward) {
        while (frame >= le) frame -= le - ls;
      }
      // Reaching the loop end exactly also turns the voice, which then goes on in reverse from the
      // end position itself.
      if (s.LoopType == kLoopPingPong && frame >= le) ModelFold(frame, reverse, ls, le);
    } else if (s.LoopType == kLoopPingPong && before >= ls) {
      // A reverse voice turns here just when it was at or after the loop start before the step.
      // One in front of the loop falls to the next branch and runs back to the sample start.
      if (frame <= ls) ModelFold(frame, reverse, ls, le);
    } else if (frame <= 0) {
      // Going backwards, reaching frame 0 ends the voice, so frame 0 itself is not rendered.
      ended = true;
    }
    if (ended) {
      // Frame i has already been mixed, so the frames after it are what is left: an end at i = 3
      // of 10 leaves 6.
      result = static_cast<std::int32_t>(s.Frames - i - 1);
      break;
    }
    // The break above skips this, so the frame on which a voice ends does not move its ramp.
    if (v.RampLength > 0) {
      const auto gl = static_cast<std::uint64_t>(v.GainLeft);
      const auto gr = static_cast<std::uint64_t>(v.GainRight);
      const auto dl = static_cast<std::uint64_t>(v.RampStepLeft);
      const auto dr = static_cast<std::uint64_t>(v.RampStepRight);
      // Ramp steps are magnitudes with a separate direction flag. The unsigned arithmetic lets
      // random gains wrap without undefined behaviour.
      v.GainLeft = static_cast<std::int64_t>(v.RampDownLeft ? gl - dl : gl + dl);
      v.GainRight = static_cast<std::int64_t>(v.RampDownRight ? gr - dr : gr + dr);
      --v.RampLength;
    }
  }
  // Written back even when the voice has ended, so the position may lie past the sample: from 49
  // with a step of 2 it ends at 51.
  v.Position = static_cast<std::uint32_t>(frame);
  v.PositionFraction = fraction;
  if (reverse) {
    v.Flags |= kVoiceReverse;
  } else {
    v.Flags &= ~kVoiceReverse;
  }
  // A null Data is how the caller learns that the voice has ended.
  if (ended) v.Data = nullptr;
  return static_cast<std::uint32_t>(result);
}

// ---- Fixtures

constexpr std::size_t kMargin = 32;

struct SampleBuffer {
  std::vector<std::uint8_t> bytes;
  // Points into bytes, so the buffer must outlive each voice that plays it and must not be resized
  // meanwhile.
  const std::uint8_t* frames() const { return bytes.data() + kMargin; }
};

SampleBuffer RandomSample(std::mt19937& rng, int format, std::uint32_t frames) {
  const int bytes_per_frame = ((format & 2) ? 2 : 1) * ((format & 1) ? 2 : 1);
  SampleBuffer b;
  b.bytes.resize(kMargin * 2 + std::size_t{frames} * bytes_per_frame);
  // The margins get random bytes as well, so a routine that mixes one where the model does not
  // will most likely give a different bus value.
  for (auto& x : b.bytes) x = static_cast<std::uint8_t>(rng());
  return b;
}

// The routine table repeats its four formats, so slot 6 handles the same format as slot 2.
int FormatOf(int index) {
  return index % 4;
}

class ResamplingTest : public ::testing::Test {
 protected:
  // Tests add modes and switch between them, so each one needs the built-in table back before it
  // starts.
  void SetUp() override { InitResampling(); }
};

TEST_F(ResamplingTest, BuiltInModeFillsEveryEntryWithItsFormat) {
  EXPECT_EQ(InterpolationModeCount, 1);
  EXPECT_EQ(InterpolationModes[0].Flags, 3);
  EXPECT_EQ(InterpolationModes[0].Name.View(), "No interpolation");
  for (int i = 0; i < kResampleRoutineSlots; ++i) {
    EXPECT_EQ(InterpolationModes[0].Routines[i], InterpolationModes[0].Routines[i % 4]) << i;
    EXPECT_EQ(ResampleRoutines[i], PlainResampleRoutines[i]) << i;
  }
}

TEST_F(ResamplingTest, ModeBeyondTheTableSelectsModeZero) {
  TResampleRoutines other{};
  ASSERT_TRUE(AddInterpolationMode(1, "Other", other));
  InterpolationMode = 1;
  SelectInterpolation();
  EXPECT_EQ(InterpolationMode, 1);
  // The added mode has an empty table, so a null entry proves that its routines became the active
  // ones.
  EXPECT_EQ(ResampleRoutines[0], nullptr);
  InterpolationMode = 5;
  SelectInterpolation();
  // An index outside the table is itself put back to 0, besides the plain routines being selected.
  EXPECT_EQ(InterpolationMode, 0);
  EXPECT_EQ(ResampleRoutines, PlainResampleRoutines);
}

TEST_F(ResamplingTest, TableTakesAtMostEightModes) {
  TResampleRoutines other{};
  // Starts at 1 because the built-in mode already takes the first place.
  for (int i = 1; i < kMaxInterpolationModes; ++i) EXPECT_TRUE(AddInterpolationMode(3, "Mode", other));
  EXPECT_FALSE(AddInterpolationMode(3, "One too many", other));
  EXPECT_EQ(InterpolationModeCount, kMaxInterpolationModes);
}

// The routines against the reference over many random voices, chained over several spans so that the
// position, direction, gains and ramp carry from call to call.
// The routines render two frames per vector with SSE2, four with AVX2 where the processor has it; both
// must give the model's values.
class VectorWidthTest : public ResamplingTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ResamplingTest::SetUp();
    // Saved before the possible skip, because TearDown runs after a skipped test too and would
    // otherwise put back false.
    saved_ = ResampleWithAVX2;
    if (GetParam() && !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    ResampleWithAVX2 = GetParam();
  }
  void TearDown() override { ResampleWithAVX2 = saved_; }

 private:
  bool saved_ = false;
};

INSTANTIATE_TEST_SUITE_P(Widths, VectorWidthTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "AVX2" : "SSE2";
                         });

TEST_P(VectorWidthTest, RoutinesMatchFrameByFrameModel) {
  // The fixed seed repeats the same trials on each run. The standard leaves the distribution's
  // method open, so another standard library may draw other voices and move the two totals checked
  // at the end.
  std::mt19937 rng(12345);
  auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
  };
  int endings = 0;
  int turns = 0;
  for (int trial = 0; trial < 6000; ++trial) {
    const int index = static_cast<int>(pick(0, kResampleRoutineSlots - 1));
    const int format = FormatOf(index);
    const std::uint32_t frame_count = pick(1, 400);
    const SampleBuffer sample = RandomSample(rng, format, frame_count);

    TResampleSpan span{};
    span.FrameCount = frame_count;
    span.LoopType = static_cast<std::uint8_t>(pick(0, 2));
    if (span.LoopType != kLoopNone && frame_count >= 2) {
      span.LoopStart = pick(0, frame_count - 1);
      // At least one frame long: with an empty loop, neither the wrap nor the fold in the model
      // would ever finish.
      span.LoopEnd = pick(span.LoopStart + 1, frame_count);
    } else {
      span.LoopType = kLoopNone;
      span.LoopEnd = frame_count;
    }

    TVoice voice{};
    voice.Data = sample.frames();
    const std::uint32_t where = pick(0, 20);
    // About one voice in 21 gets a position that is negative as a signed number and as many get
    // one past the sample, both of which must restart at 0. The others may stand exactly at
    // FrameCount.
    voice.Position = where == 0 ? 0xFFFFFFF0u : where == 1 ? frame_count + pick(1, 5) : pick(0, frame_count);
    voice.PositionFraction = static_cast<std::uint32_t>(rng());
    const std::uint32_t speed = pick(0, 9);
    // Half the voices move by less than one frame a step, three in ten by 1 to 3 whole frames and
    // the rest by up to 32.
    voice.StepInteger = static_cast<std::uint16_t>(speed < 5 ? 0 : speed < 8 ? pick(1, 3) : pick(4, 32));
    voice.StepFraction = pick(0, 9) == 0 ? 0 : static_cast<std::uint32_t>(rng());
    // Set whatever the loop type, so running backwards without a ping-pong loop is covered as
    // well.
    if (pick(0, 1)) voice.Flags |= kVoiceReverse;
    // Mostly levels a song reaches; now and then any gain at all, whose products wrap on the bus.
    auto gain = [&] {
      if (pick(0, 7) == 0) return static_cast<std::int64_t>(std::uint64_t{rng()} << 32 | rng());
      // Whole parts from -20000 to 20000 with a random fraction, which must have no effect on the
      // mixed value until a ramp carries it over.
      return (static_cast<std::int64_t>(pick(0, 40000)) - 20000) * (std::int64_t{1} << 32) + pick(0, ~0u);
    };
    voice.GainLeft = gain();
    voice.GainRight = gain();
    if (pick(0, 2) != 0) {
      // Up to 300 frames, as is a span, so a ramp may end inside a call, carry into the next or be
      // cut off by the end of the voice.
      voice.RampLength = pick(1, 300);
      voice.RampStepLeft = static_cast<std::int64_t>(pick(0, 200)) << 32 | pick(0, ~0u);
      voice.RampStepRight = static_cast<std::int64_t>(pick(0, 200)) << 32 | pick(0, ~0u);
      voice.RampDownLeft = static_cast<std::uint8_t>(pick(0, 1));
      voice.RampDownRight = static_cast<std::uint8_t>(pick(0, 1));
    }
    // Copied once and not refreshed between calls, so both voices must carry their own state along
    // correctly.
    TVoice model = voice;

    for (int call = 0; call < 3 && voice.Data != nullptr; ++call) {
      span.Frames = pick(1, 300);
      span.Store = pick(0, 1) != 0;
      span.AddTarget = pick(0, 1) != 0;
      std::vector<std::int32_t> track(span.Frames * 2), target(span.Frames * 2);
      // Random old contents show whether a routine stores or adds as asked, and whether it leaves
      // the frames after the end alone.
      for (auto& x : track) x = static_cast<std::int32_t>(rng());
      for (auto& x : target) x = static_cast<std::int32_t>(rng());
      std::vector<std::int32_t> model_track = track, model_target = target;

      TResampleSpan ours = span;
      ours.Track = track.data();
      ours.Target = target.data();
      TResampleSpan theirs = span;
      theirs.Track = model_track.data();
      theirs.Target = model_target.data();
      const bool was_reverse = (voice.Flags & kVoiceReverse) != 0;

      // The routine changes the voice, so the failure message needs this copy to show where the
      // call began.
      const TVoice before = voice;
      const std::uint32_t got = ResampleRoutines[index](voice, ours);
      const std::uint32_t want = ModelResample(model, theirs, format);

      SCOPED_TRACE(::testing::Message()
                   << "trial " << trial << " call " << call << " format " << format << " loop "
                   << int{span.LoopType} << " ls " << span.LoopStart << " le " << span.LoopEnd << " count "
                   << span.FrameCount << " frames " << span.Frames << " pos " << before.Position << "+"
                   << before.PositionFraction << " step " << before.StepInteger << "+" << before.StepFraction
                   << " flags " << int{before.Flags});
      // A failure stops the whole test, since later calls of this voice would just repeat the
      // difference.
      ASSERT_EQ(got, want);
      ASSERT_EQ(track, model_track);
      ASSERT_EQ(target, model_target);
      ASSERT_EQ(voice.Position, model.Position);
      ASSERT_EQ(voice.PositionFraction, model.PositionFraction);
      ASSERT_EQ(voice.Flags, model.Flags);
      ASSERT_EQ(voice.GainLeft, model.GainLeft);
      ASSERT_EQ(voice.GainRight, model.GainRight);
      ASSERT_EQ(voice.RampLength, model.RampLength);
      ASSERT_EQ(voice.Data, model.Data);
      if (voice.Data == nullptr) ++endings;
      // Compares the direction before and after the call, so a voice that turns twice within one
      // span is not counted.
      if (was_reverse != ((voice.Flags & kVoiceReverse) != 0)) ++turns;
    }
  }
  // The random voices must reach the interesting paths, not only run on.
  EXPECT_GT(endings, 500);
  EXPECT_GT(turns, 300);
}

// Loop and end handling at chosen positions: one voice, one routine call.
struct LoopCase {
  const char* name;
  std::uint8_t loop_type;
  std::uint32_t loop_start, loop_end, frame_count;
  std::uint32_t position;
  // Whole frames per step; the step fraction stays 0, so each expected position can be worked out
  // by hand.
  std::uint16_t step;
  bool reverse;
  std::uint32_t frames;
  // Expected after the call:
  std::uint32_t unrendered;
  // Whether Data is still set after the call.
  bool playing;
  std::uint32_t end_position;
  bool end_reverse;
};

class LoopCases : public ResamplingTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopCases, PositionDirectionAndEnd) {
  const LoopCase& c = GetParam();
  // Each sample is 1, so with a gain of 100 each rendered frame puts 100 on the bus.
  std::vector<std::uint8_t> bytes(kMargin * 2 + c.frame_count, 1);
  TVoice voice{};
  voice.Data = bytes.data() + kMargin;
  voice.Position = c.position;
  voice.StepInteger = c.step;
  voice.GainLeft = voice.GainRight = FixedFromInteger(100);
  if (c.reverse) voice.Flags |= kVoiceReverse;
  // -7 cannot come from this sample and gain, so it marks the frames that were not written.
  std::vector<std::int32_t> track(c.frames * 2, -7);
  TResampleSpan span{track.data(), nullptr,       c.frames, c.loop_start, c.loop_end,
                     c.loop_type,  c.frame_count, true,     false};
  EXPECT_EQ(ResampleRoutines[kFormat8Mono](voice, span), c.unrendered);
  EXPECT_EQ(voice.Data != nullptr, c.playing);
  EXPECT_EQ(voice.Position, c.end_position);
  EXPECT_EQ((voice.Flags & kVoiceReverse) != 0, c.end_reverse);
  // Written frames carry the sample; frames after the end stay untouched for the caller to clear.
  const std::uint32_t written = c.frames - c.unrendered;
  for (std::uint32_t i = 0; i < c.frames; ++i) EXPECT_EQ(track[2 * i], i < written ? 100 : -7) << i;
}

// The end positions follow from the steps. 199 + 4 = 203 folds at 200 to 197 in reverse, and 102 -
// 4 = 98 folds at 100 to 102 forward. From 50 in steps of 10, frames 50 to 10 are rendered and
// reaching 0 ends the voice with 5 of 10 left. Without a loop, frames 45, 47 and 49 sound and 51
// ends the voice with 7 left.
INSTANTIATE_TEST_SUITE_P(
    Routines, LoopCases,
    ::testing::Values(
        LoopCase{"PingPongTurnsAtLoopEnd", kLoopPingPong, 100, 200, 300, 199, 4, false, 1, 0, true, 197,
                 true},
        LoopCase{"PingPongTurnsAtLoopStart", kLoopPingPong, 100, 200, 300, 102, 4, true, 1, 0, true, 102,
                 false},
        LoopCase{"PingPongBeforeLoopRunsBackToStart", kLoopPingPong, 100, 200, 300, 50, 10, true, 10, 5,
                 false, 0, true},
        LoopCase{"ForwardLoopWraps", kLoopForward, 100, 200, 300, 198, 4, false, 1, 0, true, 102, false},
        LoopCase{"ForwardLoopBackwardsEndsAtZero", kLoopForward, 100, 200, 300, 20, 5, true, 10, 6, false, 0,
                 true},
        LoopCase{"UnloopedEndsAtFrameCount", kLoopNone, 0, 50, 50, 45, 2, false, 10, 7, false, 51, false},
        LoopCase{"UnloopedLastFrameExactly", kLoopNone, 0, 50, 50, 49, 1, false, 1, 0, false, 50, false},
        LoopCase{"PositionBeyondSampleRestarts", kLoopNone, 0, 50, 50, 70, 1, false, 5, 0, true, 5, false},
        LoopCase{"StepLongerThanLoopStaysInside", kLoopForward, 10, 13, 20, 11, 32, false, 50, 0, true, 12,
                 false},
        LoopCase{"StepLongerThanPingPongStaysInside", kLoopPingPong, 10, 13, 20, 11, 32, false, 50, 0, true,
                 11, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResamplingTest, SixteenBitSampleMatchesItsEightBitReduction) {
  // The low bytes are zero, so dropping eight bits after the multiplication loses nothing and both
  // formats must agree exactly.
  const std::int16_t wide[2] = {0x1200, -0x5600};
  const std::int8_t narrow[2] = {0x12, -0x56};
  std::vector<std::uint8_t> wide_bytes(kMargin * 2 + 4), narrow_bytes(kMargin * 2 + 2);
  std::memcpy(wide_bytes.data() + kMargin, wide, 4);
  std::memcpy(narrow_bytes.data() + kMargin, narrow, 2);
  for (auto [format, data] :
       {std::pair{kFormat16Mono, wide_bytes.data()}, {kFormat8Mono, narrow_bytes.data()}}) {
    TVoice voice{};
    voice.Data = data + kMargin;
    voice.StepInteger = 1;
    voice.GainLeft = FixedFromInteger(16384);
    voice.GainRight = FixedFromInteger(-3);
    std::int32_t track[4] = {};
    TResampleSpan span{track, nullptr, 2, 0, 2, kLoopNone, 2, true, false};
    // All frames were rendered and yet the voice has ended, so a caller cannot tell the end from
    // the return value alone.
    EXPECT_EQ(ResampleRoutines[format](voice, span), 0u);
    EXPECT_EQ(track[0], 0x12 * 16384);
    EXPECT_EQ(track[1], 0x12 * -3);
    EXPECT_EQ(track[2], -0x56 * 16384);
    EXPECT_EQ(voice.Data, nullptr) << "the sample ends with its last frame";
  }
}

}  // namespace
}  // namespace sorv
