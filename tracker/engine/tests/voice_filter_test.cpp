/*
 * Checks the per-voice filter in its three stages. Cutoff and resonance become coefficients, a
 * sweep or envelope tick turns those into a ramp, and RunVoiceFilter walks the ramp while it
 * filters an interleaved stereo bus in place. The stages communicate through fields of the voice:
 * a tick writes step and ramp length, and the filter uses them up. The tick tests therefore
 * examine where the ramp would end instead of rendering audio. Automation feeds the same fields
 * from the other side by replacing the target values.
 */
#include "tracker/engine/voice_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "tracker/engine/command_support.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Voice 0 of track 0 plays instrument 1 with the filter on; one tick lasts 100 frames.
class VoiceFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitVoiceFilters();
    ClearAllVoices();
    MixRate = 44100;
    // A ramp over a whole tick is therefore 100 frames long, which the ramp length checks rely on.
    SamplesPerTick = 100.0;
    TempoFactor = 1.0;
    FT2Mode = false;
    TrackCount = 4;
    TicksPerLine = 6;
    TVoice& v = Voice();
    v.Instrument = 1;
    v.InstrumentFlags = kVoiceFilterActive;
    v.FilterIndex = 0;
    // Sweeps and envelopes scale this target, so a factor of 1 ends the ramp at 0.5.
    v.FilterTargetFreq = 0.5;
    v.FilterTargetReso = 0.5;
  }
  static TVoice& Voice() { return VoiceBlock(0).Voices[0]; }

  // The coefficient the ramp ends on.
  static double RampTarget(const TVoice& v) { return v.FilterFreq + v.FilterFreqStep * v.FilterRampLength; }

  static std::vector<std::int32_t> Filter(std::vector<std::int32_t> bus, bool direct, bool rendered,
                                          std::vector<std::int32_t>* target = nullptr) {
    // The bus is taken by value and filtered in place, so the caller's input survives and can be
    // used for a second run. Without a target the target span stays empty, which suits the calls
    // that are not direct.
    VoiceSpan span;
    span.Track = 0;
    span.Direct = direct;
    // Left and right samples alternate, so two values make one frame.
    span.Frames = static_cast<std::int32_t>(bus.size() / 2);
    span.TrackSpan = bus;
    if (target != nullptr) span.TargetSpan = *target;
    RunVoiceFilter(span, rendered);
    return bus;
  }
};

TEST_F(VoiceFilterTest, BaseCoefficientsOfCutoffAndResonance) {
  EXPECT_NEAR(FilterResonanceCoefficient(0), 0.346967, 1e-6);
  EXPECT_NEAR(FilterResonanceCoefficient(127), 0.983281, 1e-6);
  // The coefficient is 2 - 2 cos(2 pi f / rate). At a quarter of the rate, 11025 Hz here, the
  // cosine is 0 and the result 2.0. Higher cutoffs are held there: 20000 Hz would otherwise give
  // about 3.9.
  EXPECT_DOUBLE_EQ(BaseFilterFrequency(11025), 2.0);
  EXPECT_DOUBLE_EQ(BaseFilterFrequency(20000), 2.0);
  EXPECT_NEAR(BaseFilterFrequency(1000), 2.0 - 2.0 * std::cos(2.0 * std::numbers::pi * 1000.0 / 44100.0),
              1e-15);
  MixRate = 22050;
  EXPECT_DOUBLE_EQ(BaseFilterFrequency(5512.5), 2.0);
}

TEST_F(VoiceFilterTest, SweepWithoutAttackOrDecayFallsAsTheRootOfTheTick) {
  TVoice& v = Voice();
  v.FilterAttack = 0;
  v.FilterDecay = 0;
  v.FilterFreq = 0.0;
  std::vector<double> factors;
  for (int t = 0; t < 100; ++t) {
    FilterSweepTick(v);
    // The factor at tick t is 1 / sqrt(t + 1): 1 at tick 0, about 0.707 at tick 1 and 0.1 at tick
    // 99.
    factors.push_back(RampTarget(v) / v.FilterTargetFreq);
    // The first tick of a sweep ramps over 8 frames, so the filter is in place almost at once;
    // later ticks spread the change over their 100 frames.
    EXPECT_EQ(v.FilterRampLength, t == 0 ? 8u : 100u) << t;
    // No audio is rendered here, so the test itself finishes the ramp by moving to its end and
    // clearing the length.
    v.FilterFreq = RampTarget(v);
    v.FilterRampLength = 0;
  }
  EXPECT_NEAR(factors[0], 1.0, 1e-12);
  EXPECT_NEAR(factors[1], 1.0 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(factors[99], 0.1, 1e-12);
  EXPECT_EQ(v.FilterEnvPos, 100);
}

TEST_F(VoiceFilterTest, SweepCases) {
  struct Case {
    std::uint16_t attack, decay, pos;
    double factor;
  };
  // For an attack of 10 at position 0 the factor is (0 + 0.025) x 1.025 = 0.025625. In the decay
  // row both terms are 3, which gives 1/3. The last row would come to about 0.00002, so it shows
  // the lower limit at work.
  const Case cases[] = {
      {10, 0, 0, 0.025625},                       // the attack starts low
      {10, 0, 5, (0.5 + 0.025) * 1.025},          // and rises
      {256, 0, 5, 1.0},                           // an attack with a low byte of 0 does not open
      {10, 4, 12, std::sqrt(1.0 / (3.0 * 3.0))},  // decay: (4 x 0.5 + 1) x (12 - 10 + 1)
      {0, 65535, 65534, 0.0001},                  // never below 0.0001
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attack << " " << c.decay << " " << c.pos);
    TVoice& v = Voice();
    v.FilterAttack = c.attack;
    v.FilterDecay = c.decay;
    v.FilterEnvPos = c.pos;
    // A start away from every expected result makes the ramp carry the change, whichever case
    // runs.
    v.FilterFreq = 0.25;
    FilterSweepTick(v);
    EXPECT_NEAR(RampTarget(v) / v.FilterTargetFreq, c.factor, 1e-6);
  }
  // The position stays at its highest 16-bit value. Wrapping to 0 would begin the attack again in
  // the middle of a long note.
  Voice().FilterEnvPos = 65535;
  FilterSweepTick(Voice());
  EXPECT_EQ(Voice().FilterEnvPos, 65535);
}

TEST_F(VoiceFilterTest, EnvelopeFollowsItsPointsHoldsAtSustainAndJumpsAtTheLoop) {
  TEnvelope env{};
  env.Flags = kEnvelopeOn | kEnvelopeSustain;
  env.PointCount = 3;
  env.SustainPoint = 1;
  env.Points[0] = {0, 64};
  env.Points[1] = {4, 32};
  env.Points[2] = {8, 0};
  TVoice& v = Voice();
  // Envelope values run from 0 to 64. The small offset keeps the factor above zero at 0 while 64
  // still gives exactly 1, and the square makes the lower half of the range fall faster.
  auto factor = [](double y) { return std::pow((y + 0.025) / 64.025, 2.0); };
  for (int t = 0; t < 6; ++t) FilterEnvelopeTick(env, v);
  EXPECT_EQ(v.FilterEnvPos, 4);  // held at the sustain point
  EXPECT_NEAR(RampTarget(v), 0.5 * factor(32), 1e-12);
  EXPECT_EQ(v.FilterRampLength, 100u);
  // Key-off releases the hold. The tick steps off the sustain position and then advances as usual,
  // so 4 becomes 6, where the line from 32 to 0 has reached 16.
  v.Flags |= kVoiceKeyOff;
  FilterEnvelopeTick(env, v);
  EXPECT_EQ(v.FilterEnvPos, 6);  // leaves the sustain point and moves on
  EXPECT_NEAR(RampTarget(v), 0.5 * factor(16), 1e-12);

  env.Flags = kEnvelopeOn | kEnvelopeLoop;
  env.LoopStart = 0;
  env.LoopEnd = 1;
  v.Flags = 0;
  v.FilterEnvPos = 4;
  // Loop bounds are point numbers, not ticks: points 0 and 1 stand at ticks 0 and 4. From tick 4
  // the position jumps to 0 and advances to 1, where the value is 64 - 8 = 56.
  FilterEnvelopeTick(env, v);
  EXPECT_EQ(v.FilterEnvPos, 1);
  EXPECT_NEAR(RampTarget(v), 0.5 * factor(56), 1e-12);
}

TEST_F(VoiceFilterTest, TriggeredVoiceTakesTheEnvelopeValueWithoutARamp) {
  TEnvelope env{};
  env.Flags = kEnvelopeOn;
  env.PointCount = 1;
  env.Points[0] = {0, 16};
  TVoice& v = Voice();
  v.Flags = kVoiceTrigger;
  // These stand for values left by an earlier note. A new note has to drop them at once, since a
  // ramp would let the old filter setting be heard at its start.
  v.FilterFreq = 2.0;
  v.FilterReso = 0.1;
  FilterEnvelopeTick(env, v);
  const double expected = 0.5 * std::pow(16.025 / 64.025, 2.0);
  EXPECT_DOUBLE_EQ(v.FilterFreq, expected);
  EXPECT_DOUBLE_EQ(v.FilterReso, 0.5);
  EXPECT_EQ(v.FilterFreqStep, 0.0);
  EXPECT_EQ(v.FilterResoStep, 0.0);
}

TEST_F(VoiceFilterTest, HighPassOfAConstantSettlesToZeroAndLowPassPassesIt) {
  TVoice& v = Voice();
  v.FilterFreq = 0.2;
  v.FilterReso = 0.5;
  std::vector<std::int32_t> bus(2 * 2000, 100000);
  v.FilterIndex = 1;
  std::vector<std::int32_t> high = Filter(bus, false, true);
  EXPECT_NE(high[0], 0);
  EXPECT_EQ(high[2 * 1999], 0);
  EXPECT_EQ(high[2 * 1999 + 1], 0);
  // The high-pass run leaves its state in the voice; clearing it lets the low-pass start from
  // rest.
  std::memset(v.FilterHistory, 0, sizeof v.FilterHistory);
  v.FilterIndex = 0;
  std::vector<std::int32_t> low = Filter(bus, false, true);
  EXPECT_EQ(low[2 * 1999], 100000);
}

TEST_F(VoiceFilterTest, DirectModeAlsoAddsTheOutputIntoTheTarget) {
  TVoice& v = Voice();
  v.FilterFreq = 1.0;
  v.FilterReso = 0.0;  // then the low-pass output is the input itself
  std::vector<std::int32_t> target(8, 5);
  const std::vector<std::int32_t> out = Filter({10, 20, 30, 40, 50, 60, 70, 80}, true, true, &target);
  EXPECT_EQ(out, (std::vector<std::int32_t>{10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(target, (std::vector<std::int32_t>{15, 25, 35, 45, 55, 65, 75, 85}));
  // Without direct mode the target is left alone, so it still holds the 15 from the first call.
  Filter({1, 1}, false, true, &target);
  EXPECT_EQ(target[0], 15);
}

TEST_F(VoiceFilterTest, RampMovesTheCoefficientsFramebyFrameAndStops) {
  TVoice& v = Voice();
  v.FilterFreq = 0.0;
  v.FilterReso = 0.0;
  v.FilterFreqStep = 0.25;
  v.FilterResoStep = 0.125;
  // The ramp covers 3 of the 5 frames: 3 x 0.25 = 0.75 and 3 x 0.125 = 0.375. The last two frames
  // run on those final values.
  v.FilterRampLength = 3;
  Filter(std::vector<std::int32_t>(10, 0), false, true);
  EXPECT_DOUBLE_EQ(v.FilterFreq, 0.75);
  EXPECT_DOUBLE_EQ(v.FilterReso, 0.375);
  EXPECT_EQ(v.FilterRampLength, 0u);
}

TEST_F(VoiceFilterTest, ASilentTrackIsFilteredUntilItsHistoryIsExactlyZero) {
  TVoice& v = Voice();
  v.FilterFreq = 0.5;
  v.FilterReso = 0.5;
  std::memset(v.FilterHistory, 0, sizeof v.FilterHistory);
  // In this test 4 marks a filtered frame and 7 an untouched one.
  EXPECT_EQ(Filter({7, 7}, false, false), (std::vector<std::int32_t>{7, 7}));  // died out: skipped
  // The value is far too small to change the output, but the test for silence is an exact
  // comparison with zero, so the filter still runs.
  v.FilterHistory[3] = 1e-300;
  EXPECT_EQ(Filter({7, 7}, false, false), (std::vector<std::int32_t>{4, 4}));  // still rings: filtered
  std::memset(v.FilterHistory, 0, sizeof v.FilterHistory);
  EXPECT_EQ(Filter({7, 7}, false, true), (std::vector<std::int32_t>{4, 4}));  // a voice sounded
  v.InstrumentFlags = 0;
  EXPECT_EQ(Filter({7, 7}, false, true), (std::vector<std::int32_t>{7, 7}));
  v.InstrumentFlags = kVoiceFilterActive;
  v.FilterIndex = 2;  // no routine
  EXPECT_EQ(Filter({7, 7}, false, true), (std::vector<std::int32_t>{7, 7}));
}

TEST_F(VoiceFilterTest, AutomationValueAtAnEnvelopesPoints) {
  TAutomationEnvelope env{};
  EXPECT_FALSE(AutomationValueAt(env, 0, 0).has_value());
  env.PointCount = 2;
  env.Points[0] = {2, 100};
  env.Points[1] = {6, 200};
  EXPECT_FALSE(AutomationValueAt(env, 1, 0).has_value());
  // A value exists from the first point on. With 6 ticks per line, row 3 tick 3 lies 9 ticks into
  // the 24 between the points, which gives 137.5. After the last point its value holds.
  EXPECT_EQ(AutomationValueAt(env, 2, 0), 100.0);
  EXPECT_EQ(AutomationValueAt(env, 3, 3), 100.0 + 100.0 * 9 / 24);
  EXPECT_EQ(AutomationValueAt(env, 6, 0), 200.0);
  EXPECT_EQ(AutomationValueAt(env, 9, 0), 200.0);
  env.PointCount = 1000;  // more than the record holds: read as 64 points, the last of them at row 0
  EXPECT_EQ(AutomationValueAt(env, 9, 0), 0.0);
}

TEST_F(VoiceFilterTest, AutomationMovesCutoffResonanceAttackAndDecayOfVoiceZero) {
  auto block = std::make_unique<TAutomationBlock>();
  std::memset(static_cast<void*>(block.get()), 0, sizeof(TAutomationBlock));
  auto set = [&](int n, std::uint16_t value) {
    (*block)[n].PointCount = 1;
    (*block)[n].Points[0] = {0, value};
  };
  set(10, 1000);
  set(11, 127);
  set(12, 7);
  (*block)[13].PointCount = 1;
  (*block)[13].Points[0] = {4, 9};  // no value before row 4
  // The decay envelope has nothing to say at row 2, so this value has to survive the call.
  Voice().FilterDecay = 3;
  // Bits 10 to 13 of the mask announce the four envelopes filled in above. The table stores a
  // plain pointer to the local block, so the entry is cleared at the end before the block is
  // freed.
  AutomationTable[9][0] = {0xFu << 10, block.get()};
  AutomateVoiceFilters(9, 2, 0);
  EXPECT_DOUBLE_EQ(Voice().FilterTargetFreq, BaseFilterFrequency(1000));
  EXPECT_DOUBLE_EQ(Voice().FilterTargetReso, FilterResonanceCoefficient(127));
  EXPECT_EQ(Voice().FilterAttack, 7);
  EXPECT_EQ(Voice().FilterDecay, 3);
  AutomationTable[9][0] = {0, nullptr};
}

}  // namespace
}  // namespace sorv
