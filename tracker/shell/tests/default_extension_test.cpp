// DEFAULT.vqx's interpolation modes, loaded through the host, against the built-in routines.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tracker/engine/resampling.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/extension_host.h"
#include "tracker/shell/tests/extension_test_fixture.h"

namespace sorv {
namespace {

constexpr int kLinear = 1;
constexpr int kCubic = 2;
constexpr int kSinc = 3;

class DefaultExtensionTest : public ExtensionTestFixture {
 protected:
  void SetUp() override {
    ExtensionTestFixture::SetUp();
    Place(0, "DEFAULT.vqx", SORV_DEFAULT_EXTENSION);
    ASSERT_TRUE(LoadExtensions(Folders()));
  }
};

TEST_F(DefaultExtensionTest, ModesInOrderForPlaybackAndExport) {
  ASSERT_EQ(InterpolationModeCount, 4);
  const char* names[] = {"No interpolation", "Linear", "Cubic", "Sinc 8"};
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(InterpolationModes[m].Name.View(), names[m]);
    EXPECT_EQ(InterpolationModes[m].Flags, kModeForPlayback | kModeForExport);
  }
}

// One random voice and span. The host's routine may read the frame at the loop end or the frame count, so
// its copy of the sample has room behind it; the extension's copy is exactly the sample, so that ASan
// reports any read outside it.
struct RandomVoice {
  int Format;
  std::vector<std::uint8_t> Exact;
  std::vector<std::uint8_t> Padded;
  TVoice Voice{};
  TResampleSpan Span{};
  std::uint32_t Frames;

  RandomVoice(std::mt19937& rng, bool constant, bool integer_steps) {
    auto uniform = [&](std::uint64_t lo, std::uint64_t hi) {
      return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
    };
    Format = static_cast<int>(uniform(0, 3));
    const int bytes = ((Format & 2) ? 2 : 1) * ((Format & 1) ? 2 : 1);
    const auto count = static_cast<std::uint32_t>(uniform(constant ? 16 : 1, 300));
    Exact.resize(static_cast<std::size_t>(count) * bytes);
    const auto level = static_cast<std::uint8_t>(uniform(0, 255));
    for (auto& b : Exact) b = constant ? level : static_cast<std::uint8_t>(uniform(0, 255));
    if (constant && (Format & 2)) {
      for (std::size_t i = 1; i < Exact.size(); i += 2) Exact[i] = static_cast<std::uint8_t>(level ^ 0x5A);
    }
    Padded = Exact;
    Padded.resize(Exact.size() + 64);

    Span.FrameCount = count;
    Span.LoopType = static_cast<std::uint8_t>(constant ? uniform(1, 2) : uniform(0, 2));
    if (Span.LoopType != kLoopNone) {
      // A constant sample loops from frame 0 (the taps before it then come from the loop's end) or keeps
      // its taps clear of frame 0 on the first pass: they would read zeros there.
      const std::uint32_t lowest = constant && uniform(0, 1) ? 4 : 0;
      // The host's routine reads the frame at the loop end after a ping-pong turn; on a constant sample that
      // frame must be inside it.
      const std::uint32_t highest = constant && Span.LoopType == kLoopPingPong ? count - 1 : count;
      Span.LoopStart = constant && lowest == 0 ? 0 : static_cast<std::uint32_t>(uniform(lowest, highest - 1));
      Span.LoopEnd = static_cast<std::uint32_t>(uniform(Span.LoopStart + 1, highest));
    }
    Frames = static_cast<std::uint32_t>(uniform(1, 600));
    Span.Frames = Frames;
    Span.Store = uniform(0, 1) != 0;
    Span.AddTarget = uniform(0, 1) != 0;

    Voice.Position = static_cast<std::uint32_t>(constant ? uniform(Span.LoopStart, Span.LoopEnd - 1)
                                                         : uniform(0, count + 2));
    Voice.PositionFraction = integer_steps ? 0 : static_cast<std::uint32_t>(uniform(0, 0xFFFFFFFF));
    Voice.StepInteger = static_cast<std::uint16_t>(uniform(0, uniform(0, 1) ? 1 : 5));
    Voice.StepFraction = integer_steps ? 0 : static_cast<std::uint32_t>(uniform(0, 0xFFFFFFFF));
    if (Voice.StepInteger == 0 && Voice.StepFraction == 0) Voice.StepInteger = 1;
    const bool reverse = uniform(0, 1) != 0 && !(constant && Span.LoopType == kLoopForward);
    Voice.Flags = reverse ? kVoiceReverse : 0;
    Voice.GainLeft = static_cast<Fixed32_32>(uniform(0, 1ull << 45));
    Voice.GainRight = static_cast<Fixed32_32>(uniform(0, 1ull << 45));
    Voice.RampLength = static_cast<std::uint32_t>(uniform(0, 1) ? uniform(0, 200) : 0);
    Voice.RampStepLeft = static_cast<Fixed32_32>(uniform(0, 1ull << 36));
    Voice.RampStepRight = static_cast<Fixed32_32>(uniform(0, 1ull << 36));
    Voice.RampDownLeft = static_cast<std::uint8_t>(uniform(0, 1));
    Voice.RampDownRight = static_cast<std::uint8_t>(uniform(0, 1));
    if (Voice.RampDownLeft) Voice.GainLeft += Voice.RampStepLeft * Voice.RampLength;
    if (Voice.RampDownRight) Voice.GainRight += Voice.RampStepRight * Voice.RampLength;
  }

  int Index(bool second_thread) const {
    const bool fast = Voice.StepInteger > 1 || (Voice.StepInteger == 1 && Voice.StepFraction != 0);
    return Format + (fast ? kRoutineFastStep : 0) + (second_thread ? kRoutineSecondThread : 0);
  }
};

struct Rendered {
  TVoice Voice;
  std::uint32_t Left;
  std::vector<std::int32_t> Track;
  std::vector<std::int32_t> Target;
};

Rendered Render(TResampleRoutine routine, const RandomVoice& r, const std::uint8_t* data) {
  Rendered out{r.Voice, 0, std::vector<std::int32_t>(2 * r.Frames, 11),
               std::vector<std::int32_t>(2 * r.Frames, 7)};
  out.Voice.Data = data;
  TResampleSpan span = r.Span;
  span.Track = out.Track.data();
  span.Target = out.Target.data();
  out.Left = routine(out.Voice, span);
  return out;
}

void ExpectSameMovement(const Rendered& mode, const Rendered& plain, const std::string& where) {
  EXPECT_EQ(mode.Left, plain.Left) << where;
  EXPECT_EQ(mode.Voice.Data == nullptr, plain.Voice.Data == nullptr) << where;
  EXPECT_EQ(mode.Voice.Position, plain.Voice.Position) << where;
  EXPECT_EQ(mode.Voice.PositionFraction, plain.Voice.PositionFraction) << where;
  EXPECT_EQ(mode.Voice.Flags, plain.Voice.Flags) << where;
  EXPECT_EQ(mode.Voice.GainLeft, plain.Voice.GainLeft) << where;
  EXPECT_EQ(mode.Voice.GainRight, plain.Voice.GainRight) << where;
  EXPECT_EQ(mode.Voice.RampLength, plain.Voice.RampLength) << where;
}

struct ModeCase {
  const char* Name;
  bool Constant;
  bool IntegerSteps;
  std::vector<int> Modes;
  bool SameOutput;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.Name;
}

class DefaultModesTest : public DefaultExtensionTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(DefaultModesTest, MoveAsTheBuiltInRoutines) {
  const ModeCase& c = GetParam();
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 400 && !HasFailure(); ++trial) {
    const RandomVoice r(rng, c.Constant, c.IntegerSteps);
    const bool second = (trial & 1) != 0;
    const int index = r.Index(second);
    const Rendered plain = Render(PlainResampleRoutines[index], r, r.Padded.data());
    for (int m : c.Modes) {
      const Rendered mode = Render(InterpolationModes[m].Routines[index], r, r.Exact.data());
      const std::string where =
          "trial " + std::to_string(trial) + " mode " + std::to_string(m) + " format " +
          std::to_string(r.Format) + " count " + std::to_string(r.Span.FrameCount) + " loop " +
          std::to_string(r.Span.LoopType) + " " + std::to_string(r.Span.LoopStart) + "-" +
          std::to_string(r.Span.LoopEnd) + " pos " + std::to_string(r.Voice.Position) + " step " +
          std::to_string(r.Voice.StepInteger) + " rev " + std::to_string(r.Voice.Flags) + " store " +
          std::to_string(r.Span.Store) + " second " + std::to_string(second);
      ExpectSameMovement(mode, plain, where);
      if (c.SameOutput) {
        EXPECT_EQ(mode.Track, plain.Track) << where;
        EXPECT_EQ(mode.Target, plain.Target) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultModesTest,
    testing::Values(ModeCase{"RandomVoices", false, false, {kLinear, kCubic, kSinc}, false},
                    ModeCase{"ConstantSample", true, false, {kLinear, kCubic, kSinc}, true},
                    ModeCase{"IntegerSteps", false, true, {kLinear, kCubic}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The modes render four frames at a time where they can, with the SSE4.1 routines where the processor has
// them. Beside them, a build of the same modes that renders every frame by itself and one that keeps to the
// SSE2 routines must give the same values everywhere.
TEST_F(DefaultExtensionTest, FourFramesAtATimeGiveWhatOneFrameAtATimeGives) {
  for (const char* other_build : {SORV_ONE_FRAME_EXTENSION, SORV_SSE2_EXTENSION}) {
    SCOPED_TRACE(other_build);
    UnloadExtensions();
    InitResampling();
    InitSampleFormats();
    ExportFormatTable = {};
    const std::string name = std::string(other_build == std::string(SORV_SSE2_EXTENSION) ? "Sse2" : "OneFrame") +
                             ".vqx";
    Place(1, name, other_build);
    ASSERT_TRUE(LoadExtensions(Folders()));
    // The other build's modes come after the default one's.
    ASSERT_EQ(InterpolationModeCount, 7);
    const int other = 4;
    for (int m : {kLinear, kCubic, kSinc})
      ASSERT_EQ(InterpolationModes[other + m - 1].Name.View(), InterpolationModes[m].Name.View());
    std::mt19937 rng(99);
    for (int trial = 0; trial < 1500 && !HasFailure(); ++trial) {
      const RandomVoice r(rng, false, false);
      const int index = r.Index((trial & 1) != 0);
      for (int m : {kLinear, kCubic, kSinc}) {
        const Rendered four = Render(InterpolationModes[m].Routines[index], r, r.Exact.data());
        const Rendered one = Render(InterpolationModes[other + m - 1].Routines[index], r, r.Exact.data());
        const std::string where = "trial " + std::to_string(trial) + " mode " + std::to_string(m) +
                                  " format " + std::to_string(r.Format);
        ExpectSameMovement(four, one, where);
        EXPECT_EQ(four.Track, one.Track) << where;
        EXPECT_EQ(four.Target, one.Target) << where;
      }
    }
    std::filesystem::remove(Folders()[1] / name);
  }
}

// A ramp up from silence on a sine: the interpolated modes stay close to the sample.
TEST_F(DefaultExtensionTest, InterpolatesBetweenFrames) {
  std::vector<std::int16_t> sine(256);
  for (int i = 0; i < 256; ++i) sine[i] = static_cast<std::int16_t>(10000 * std::sin(2 * M_PI * i / 64.0));
  for (int m : {kLinear, kCubic, kSinc}) {
    TVoice v{};
    v.Data = sine.data();
    v.StepInteger = 0;
    v.StepFraction = 0x80000000u;  // half a frame
    v.Position = 10;
    v.GainLeft = FixedFromInteger(256);
    v.GainRight = FixedFromInteger(256);
    std::vector<std::int32_t> track(2 * 100);
    TResampleSpan span{track.data(), nullptr, 100, 0, 256, kLoopForward, 256, true, false};
    InterpolationModes[m].Routines[kFormat16Mono](v, span);
    for (int i = 0; i < 100; ++i) {
      const double expected = 10000 * std::sin(2 * M_PI * (10 + i * 0.5) / 64.0);
      EXPECT_NEAR(track[2 * i], expected, m == kLinear ? 120 : 30) << "mode " << m << " frame " << i;
    }
  }
}

// A sine period looped many times at a step that is not a whole number: around the loop start the taps
// before it must come from the loop's end (else every pass clicks), and frames before a loop that starts
// later are played as they are until the loop first wraps. Both formats of a channel's width, mono and stereo.
TEST_F(DefaultExtensionTest, LoopedSineStaysASineAcrossTheLoopStart) {
  struct Case {
    const char* Name;
    std::uint32_t LoopStart;  // the sine period lies in [LoopStart, LoopStart + 64); before it, a ramp
    std::uint32_t Position;
    int Format;
  };
  const Case cases[] = {{"from frame 0", 0, 0, kFormat16Mono},
                        {"from frame 0, stereo", 0, 5, kFormat16Stereo},
                        {"after a lead-in", 20, 3, kFormat16Mono},
                        {"after a lead-in, stereo", 20, 30, kFormat16Stereo}};
  constexpr double kLevel = 10000;
  for (const Case& c : cases) {
    const bool stereo = c.Format == kFormat16Stereo;
    const std::uint32_t count = c.LoopStart + 64;
    std::vector<std::int16_t> data;
    for (std::uint32_t f = 0; f < count; ++f) {
      const double v = f < c.LoopStart ? -300.0 * f : kLevel * std::sin(2 * M_PI * (f - c.LoopStart) / 64.0);
      data.push_back(static_cast<std::int16_t>(std::lround(v)));
      if (stereo) data.push_back(static_cast<std::int16_t>(std::lround(-v)));
    }
    for (int m : {kCubic, kSinc}) {
      TVoice v{};
      v.Data = data.data();
      v.Position = c.Position;
      v.StepInteger = 0;
      v.StepFraction = 0x5EC4F123u;  // about 0.37 of a frame: a pass takes about 173 frames
      v.GainLeft = FixedFromInteger(256);
      v.GainRight = FixedFromInteger(256);
      constexpr std::uint32_t kFrames = 1000;
      std::vector<std::int32_t> track(2 * kFrames);
      TResampleSpan span{track.data(), nullptr, kFrames, c.LoopStart, count, kLoopForward, count, true, false};
      ASSERT_EQ(InterpolationModes[m].Routines[c.Format](v, span), 0u);
      const double step = 0x5EC4F123u / 4294967296.0;
      double worst = 0;
      for (std::uint32_t i = 0; i < kFrames; ++i) {
        const double pos = c.Position + i * step;
        if (pos < c.LoopStart + 4) continue;  // the first pass's lead-in
        const double expected = kLevel * std::sin(2 * M_PI * (pos - c.LoopStart) / 64.0);
        worst = std::max(worst, std::abs(track[2 * i] - expected));
        if (stereo) worst = std::max(worst, std::abs(track[2 * i + 1] + expected));
      }
      EXPECT_LT(worst, 4.0) << c.Name << " mode " << m;
    }
  }
}

}  // namespace
}  // namespace sorv
