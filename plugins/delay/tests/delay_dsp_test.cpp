// The delay's DSP in process: parameter mappings, texts and entries, the tempo, auxiliary LFO phases, the
// LFO blocks' modulation, and the audio path's promise to allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "plugins/delay/algo.h"
#include "plugins/delay/tests/fake_dsp_host.h"

namespace {

// Counting is off except inside the allocation test, so allocations by the test framework do not
// matter.
std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};
// Through pointers, so that the compiler does not pair the replaced operators with malloc and free.
void* (*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

}  // namespace

// Replaces the operator for the whole test program, so allocations inside the delay's code are
// counted as well. The standard array form ends up here too.
void* operator new(std::size_t size) {
  if (countAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  // A request for 0 bytes becomes 1, because malloc(0) may return null while operator new must
  // not.
  if (void* p = allocate(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}

namespace {

using FakeHost = dravelin::testing::FakeHost;

// A delay that is initialised and started, with a fake host that does or does not supply a tempo.
// Tests build their own, so no values carry over between them.
struct Dsp {
  explicit Dsp(bool hostTempo = true) {
    algo.set_host(new FakeHost(hostTempo));
    EXPECT_EQ(algo.init(), 0);
    algo.start();
  }
  mppi::NormalizedParamInterface& p(int i) { return *algo.get_param(i); }
  // Formats the current value with a limit of 23, well inside the local buffer.
  std::string text(int i) {
    char t[64];
    p(i).to_text(t, 23, p(i).value());
    return t;
  }
  // Enters a text as a host does: true when taken.
  bool enter(int i, const char* text) {
    bool ok = false;
    const double v = p(i).from_text(text, &ok);
    if (ok) p(i).assign_value(v);
    return ok;
  }
  dravelin::Algo algo;
};

// Positions in the parameter list. They are written out by hand, so a parameter inserted in the
// delay shifts them and has to be followed here.
constexpr int kFlags = 0, kTempo = 1, kPredly = 2, kSep = 3, kTap1Time = 7, kTap1Level = 11, kTap1Pan = 15;
constexpr int kD1Pan = 56, kD1Time = 60, kD1Fdbk = 64, kD1Type = 68, kD1Cutoff = 69, kD1Reso = 73, kD1Q = 77;
constexpr int kD1DistType = 81, kD1DistLvl = 82, kD1HsCutoff = 86, kD1HsLevel = 87;

TEST(DelayParams, MappingsMatchTheirCurves) {
  Dsp d;
  struct Case {
    int index;
    float norm;
    double value;
  } cases[] = {
      {kFlags, 0.25f, 64},
      {kFlags, 1.0f, 0},
      {kTempo, 0.5f, 150},
      {kPredly, 1.0f, 4.0},
      {kPredly, 0.0f, 0.0},
      {kSep, 0.3f, 0.3},
      {kTap1Time, 1.0f, 4.0},
      {kTap1Level, 1.0f, 4.0},
      {kTap1Pan, 0.25f, -0.5},
      {kD1Time, 1.0f, 4.0},
      {kD1Time, 0.0f, 1.0 / 128},
      {kD1Type, 0.34f, 1},
      {kD1Cutoff, 0.0f, 40},
      {kD1Cutoff, 1.0f, 10240},
      {kD1Reso, 1.0f, 16},
      {kD1Reso, 0.0f, 1.0 / 16},
      {kD1Q, 1.0f, 10},
      {kD1Q, 0.0f, 0.1},
      {kD1HsCutoff, 1.0f, 20000},
      {kD1HsCutoff, 0.0f, 200},
      {4, 1.0f, 256},
      {4, 0.0f, 1.0 / 64},
      {6, 1.0f, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The tolerance is relative above 1 and absolute below: a cutoff of 10240 may be off by about
    // 0.01, a separation of 0.3 by 0.000001.
    EXPECT_NEAR(d.p(c.index).to_value(c.norm), c.value, 1e-6 * std::max(1.0, c.value));
    // Flags and type are left out of the way back because several normalized values share one
    // whole value. For example, 0.34 gives type 1, and the flags read 0 at the normalized value 1.
    if (c.index != kFlags && c.index != kD1Type) {
      EXPECT_NEAR(d.p(c.index).to_norm(c.value), c.norm, 1e-6);
    }
  }
  // The defaults' normalized values.
  const std::pair<int, float> defaults[] = {
      {kFlags, 0.25f},          {kTempo, 1.0f / 3},  {kPredly, 0.752101f},
      {kD1Time, 0.731663f},     {kD1Type, 2.0f / 3}, {kD1Cutoff, 0.580482f},
      {kD1HsCutoff, 0.650515f}, {4, 0.428571f},      {kD1Pan, 0.5f}};
  // These follow from the ranges: a tempo of 120 between 60 and 240 is 60 / 180 = 1/3.
  for (const auto& [i, n] : defaults) EXPECT_NEAR(d.p(i).norm(), n, 1e-6) << i;
}

// The cases sit at the edges of the formatting: silence as "-oo", pans that round to the middle,
// two-part flags, and the number of decimals that changes with the size of a cutoff.
TEST(DelayParams, TextsOfValues) {
  Dsp d;
  struct Case {
    int index;
    double value;
    const char* text;
  } cases[] = {
      {kFlags, 64, "BT 1"},
      {kFlags, 0, "MS 1"},
      {kFlags, 127, "BT 2 SL M1 M2 F1 F2"},
      {kFlags, 48, "MS 2 SL"},
      {kTempo, 150, "150.000"},
      {kPredly, 1.0, "0.0"},
      {kPredly, 4.0, "12.0"},
      {kPredly, 0.0, "-oo"},
      {kSep, 0.5, "50.00"},
      {kTap1Pan, 0.004, "Mid"},
      {kTap1Pan, -0.336, "L 34"},
      {kTap1Pan, 0.5, "R 50"},
      {kTap1Level, 1.0, "0.0"},
      {kTap1Level, 4.0, "12.0"},
      {kTap1Level, 0.0, "-oo"},
      {kD1Fdbk, 0.5, "50.0"},
      {kD1Type, 0, "Low-pass"},
      {kD1Type, 3, "Band-pass"},
      {kD1DistType, 0.5, "Puncher"},
      {kD1DistType, 0.49, "Ovrdrv"},
      {kD1DistLvl, 0.25, "25.0"},
      {kD1HsCutoff, 4000, "4000"},
      {kD1HsCutoff, 500, "500.0"},
      {kD1HsLevel, 0.0, "-oo"},
      {kD1Reso, 4.0, "12.0"},
      {kD1Q, 1.0, "1.00"},
      {kD1Time, 0.75, "3/4"},
      {6, 2, "Square"},
  };
  for (const Case& c : cases) {
    char t[64];
    // The value is passed in, so the parameter itself does not have to be changed for each case.
    d.p(c.index).to_text(t, 23, c.value);
    EXPECT_STREQ(t, c.text) << c.index << " " << c.value;
  }
  // Flag bit 6 picks the unit of every time text, not the delay.
  d.p(kFlags).assign_value(0);
  // The value is still 0.75 beats, which at 120 beats a minute is 0.75 * 0.5 s = 0.375 s.
  EXPECT_EQ(d.text(kD1Time), "0.375");
  char label[32];
  d.p(kD1Time).get_label(label, 23);
  EXPECT_STREQ(label, "s");
}

// Covers accepted, limited and refused texts. A level entry is in decibels, so "6" is 10^(6/20) =
// 1.99526, and "20" would be 10 but is held at 4. "250ms" becomes 0.5 beats at 120 beats a minute.
TEST(DelayParams, TextEntries) {
  Dsp d;
  struct Case {
    int index;
    const char* text;
    bool taken;
    double value;
  } cases[] = {
      {kD1Pan, "R 50", true, 0.5},        {kD1Pan, "l 25", true, -0.25},  {kD1Pan, "Mid", true, 0.0},
      {kD1Pan, "12", false, 0.0},         {kTap1Pan, "m", true, 0.0},     {kTap1Pan, "", true, 0.0},
      {kTap1Pan, "L 20", true, -0.2},     {kTap1Pan, "r20", true, 0.2},   {kTap1Level, "6", true, 1.99526},
      {kTap1Level, "-O", true, 0.0},      {kTap1Level, "20", true, 4.0},  {kPredly, "x", false, 0.0},
      {kD1HsLevel, "-oo", true, 0.0},     {kD1HsLevel, "6", true, 1.0},   {kD1Cutoff, "20000", true, 10240},
      {kTempo, "300", true, 240},         {kSep, "150", true, 1.0},       {kD1Type, "Low-pass", false, 0},
      {kD1DistType, "Puncher", false, 0}, {kD1Reso, "12", true, 3.98107}, {kD1Q, "0.01", true, 0.1},
      {kFlags, "BT 2", false, 0},         {kD1Time, "1/2", true, 0.5},    {kD1Time, "10", true, 4.0},
      {kTap1Time, "250ms", true, 0.5},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const double v = d.p(c.index).from_text(c.text, &ok);
    EXPECT_EQ(ok, c.taken) << c.index << " \"" << c.text << "\"";
    // A refused text has no meaningful result, so its value is not compared.
    if (ok && c.taken) {
      EXPECT_NEAR(v, c.value, 1e-4) << c.index << " \"" << c.text << "\"";
    }
  }
  // "middle" is not a part of "mid": the letter rule reads it and finds no number.
  bool ok = false;
  d.p(kD1Pan).from_text("middle", &ok);
  EXPECT_FALSE(ok);
  // A refused entry leaves the value.
  d.p(kD1Pan).assign_value(0.3);
  // The value before is 0.3, which differs from the default and from the entry, so either one
  // slipping in would show.
  EXPECT_FALSE(d.enter(kD1Pan, "12"));
  EXPECT_DOUBLE_EQ(d.p(kD1Pan).value(), 0.3);
}

// The cases share one delay and their order matters: 240 is set first, and the inputs that are not
// tempos must leave it there. Out-of-range tempos are doubled or halved into range: 30 becomes 60,
// and 500 goes through 250 to 125.
TEST(DelayTempo, FoldsIntoRangeAndIgnoresNonTempos) {
  Dsp d;
  struct Case {
    float in;
    double out;
  } cases[] = {{30, 60},
               {500, 125},
               {240, 240},
               {0, 240},
               {-5, 240},
               {std::numeric_limits<float>::quiet_NaN(), 240},
               {std::numeric_limits<float>::infinity(), 240},
               {61, 61}};
  for (const Case& c : cases) {
    d.algo.set_tempo(c.in);
    EXPECT_DOUBLE_EQ(d.algo.get_time_conv().get_tempo(), c.out) << c.in;
    // The parameter and the time converter hold the tempo separately, so both are checked.
    EXPECT_DOUBLE_EQ(d.p(kTempo).value(), c.out) << c.in;
  }
}

// Applies the same program with and without a host tempo. Just the second case may take the
// program's 150; the first keeps 100.
TEST(DelayTempo, ProgramsLeaveAHostTempoAlone) {
  for (const bool hostTempo : {true, false}) {
    Dsp d(hostTempo);
    d.algo.set_tempo(100);
    mppi::ProgramSlot program;
    d.algo.get_all_params(program);
    ASSERT_EQ(program.get_nbr_values(), 121);
    program.values[kTempo] = 0.5f;  // 150 BPM
    program.values[kSep] = 0.25f;
    d.algo.set_all_params(program);
    EXPECT_DOUBLE_EQ(d.p(kTempo).value(), hostTempo ? 100 : 150);
    EXPECT_DOUBLE_EQ(d.algo.get_time_conv().get_tempo(), hostTempo ? 100 : 150);
    // The separation must change in both cases, which shows that the program was applied and just
    // its tempo was held back.
    EXPECT_FLOAT_EQ(d.p(kSep).norm(), 0.25f);
  }
}

TEST(DelayLfo, AuxiliaryIndexesSetPhases) {
  Dsp d;
  // LFO 0 is the one on the feedback separation; its amount is raised here so that it runs.
  mppi::FullLfoCore& sep = *d.algo.lfo(0);
  d.p(5).assign_value(1.0);  // "Fdbk sep. LFO Amt"
  // Indexes 120 and 148 must leave this LFO's phase alone, so after one block it is still close to
  // 0.
  d.algo.set_aux_param(120, 0.5f);
  d.algo.set_aux_param(148, 0.5f);
  sep.tick(256);
  const double phase = sep.get_oscillator().phase;
  EXPECT_LT(phase, 1.0);  // one block of a one-beat period from 0
  d.algo.set_aux_param(121, 0.25f);
  sep.tick(256);
  // A cycle has 16 phase units, so 0.25 starts at 4. One beat at 120 beats a minute and 44100 Hz
  // is 22050 frames, and a block of 256 adds 16 * 256 / 22050, about 0.19.
  EXPECT_NEAR(sep.get_oscillator().phase, 4.0 + 16.0 * 256 / 22050, 1e-9);
  d.algo.set_aux_param(121, 1.0f);  // a whole cycle is the start of one
  sep.tick(256);
  EXPECT_NEAR(sep.get_oscillator().phase, 16.0 * 256 / 22050, 1e-9);
}

// Runs a block through one LFO block for a whole period and gives the lowest and highest modulated value.
std::pair<double, double> swing(mppi::FullLfoCore& lfo) {
  // The start values lie outside any parameter range, so the first block replaces both.
  double low = 1e300, high = -1e300;
  // 200 blocks are 51200 frames, over two periods of 22050, so both extremes are passed closely.
  for (int i = 0; i < 200; ++i) {
    lfo.tick(256);
    low = std::min(low, lfo.get_modulated());
    high = std::max(high, lfo.get_modulated());
  }
  return {low, high};
}

// With amount 0.5 a time of 4 beats would swing from 2 to 6, but the upper half is cut at 4. The
// cutoff case uses the factor 4 either way, and the other cases check the limits of their own
// parameters.
TEST(DelayLfo, ModifiersAndTheirLimits) {
  struct Case {
    int lfo;       // number in the LFO list
    int base;      // index of the modulated parameter
    double value;  // its plain value
    double amount;
    double low, high;
  } cases[] = {
      {16, kD1Cutoff, 1000, 1.0, 250, 4000},                // two octaves either way
      {14, kD1Time, 4.0, 0.5, 2.0, 4.0},                    // held at 4 beats
      {14, kD1Time, 1.0 / 128, 0.5, 1.0 / 128, 1.5 / 128},  // held at 1/128 beat
      {13, kD1Pan, 1.0, 1.0, 1.0, 1.0},                     // a pan at +1 stays there
      {15, kD1Fdbk, 0.5, 1.0, 0.0, 1.0},
      {0, kSep, 0.5, 0.5, 0.25, 0.75},
      {2, kTap1Level, 2.0, 0.5, 1.0, 1.0},  // a level above 1 is limited while an LFO runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    // A new delay for each case keeps an LFO set running earlier from affecting the next.
    Dsp d;
    mppi::FullLfoCore& lfo = *d.algo.lfo(c.lfo);
    // Guards the numbers in the table: if the LFO list is reordered, the test stops here instead
    // of measuring another parameter.
    ASSERT_EQ(lfo.get_base(), &d.p(c.base));
    d.p(c.base).assign_value(c.value);
    lfo.get_amount_param()->assign_value(c.amount);
    // 40 blocks are 10240 frames, about 0.23 s, while the ramp takes 0.1 s.
    for (int i = 0; i < 40; ++i) lfo.tick(256);  // past the base's ramp
    const auto [low, high] = swing(lfo);
    // One percent allows for blocks that do not land exactly on a peak; the small constant covers
    // an expected value of 0.
    EXPECT_NEAR(low, c.low, 0.01 * c.low + 1e-3);
    EXPECT_NEAR(high, c.high, 0.01 * c.high + 1e-3);
  }
}

// With no modulation the value glides from 1000 to 2000, so one block leaves it in between.
TEST(DelayLfo, WithoutAmountTheValueSettlesAndNotificationsStop) {
  Dsp d;
  mppi::FullLfoCore& lfo = *d.algo.lfo(16);
  d.p(kD1Cutoff).assign_value(2000);
  lfo.tick(256);
  EXPECT_GT(lfo.get_modulated(), 1000);
  EXPECT_LT(lfo.get_modulated(), 2000);
  for (int i = 0; i < 20; ++i) lfo.tick(256);  // 0.1 s is 17.2 blocks
  // Exact equality is intended: the ramp must end on the target itself, not merely near it.
  EXPECT_DOUBLE_EQ(lfo.get_modulated(), 2000);
  struct Counter : mppi::NotifiedInterface {
    int n = 0;
    void notify(mppi::NotifierInterface*) override { ++n; }
  } counter;
  // The counter takes the place of the filter stage as receiver, so it sees exactly what the stage
  // would have been told.
  lfo.notified = &counter;
  lfo.tick(256);
  EXPECT_EQ(counter.n, 0);
}

// The period is kept in seconds: one beat lasts 0.5 s at 120 beats a minute and 1 s at 60.
TEST(DelayLfo, TempoRescalesPeriods) {
  Dsp d;
  mppi::FullLfoCore& lfo = *d.algo.lfo(16);
  EXPECT_DOUBLE_EQ(lfo.get_oscillator().period, 0.5);
  d.algo.set_tempo(60);
  d.algo.recompute_lfo_periods();
  EXPECT_DOUBLE_EQ(lfo.get_oscillator().period, 1.0);
}

// Parameter values and change flags cross threads as atomics; these must not hide a lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<float>::is_always_lock_free &&
              std::atomic<double>::is_always_lock_free && std::atomic<std::int32_t>::is_always_lock_free);

TEST(DelayAudio, ProcessingAllocatesNothing) {
  Dsp d;
  d.algo.set_sample_freq(48000);
  // Every stage busy and every LFO running.
  for (int i = 0; i < 121; ++i) {
    char name[64];
    d.p(i).get_name(name, 64);
    // The amounts are found by name, so this loop does not depend on where they stand in the list.
    if (std::string(name).find("LFO Amt") != std::string::npos) d.p(i).assign_value(1.0);
  }
  d.p(kFlags).assign_value(96);
  d.p(kD1DistLvl).assign_value(0.5);
  d.p(kD1Type).assign_value(0);
  d.p(kD1HsLevel).assign_value(0.5);
  std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
  // A steady tone keeps the filter, distortion and level detectors working on real signal rather
  // than silence.
  for (int i = 0; i < 4096; ++i) inL[i] = inR[i] = static_cast<float>(std::sin(i * 0.05));
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  // The first call may do one-time work, so it is left outside the count.
  d.algo.process_replacing(out, in, 64, 0);  // the reset of the first call
  allocations = 0;
  countAllocations = true;
  // The sizes include a single frame, odd lengths and blocks far longer than 256 frames, so
  // control blocks are split at many points. Both processing calls together run through about
  // 217000 frames, more than four seconds at 48000 Hz.
  for (int block : {1, 37, 256, 1000, 4096, 4096, 4096})
    for (int k = 0; k < 8; ++k) {
      d.algo.process_replacing(out, in, block, 0);
      d.algo.process(out, in, block, 0);
    }
  // A new delay time, a new tempo and a host update are made while counting, because these also
  // happen during playback.
  d.p(kD1Time).assign_value(0.7);
  d.algo.set_tempo(90);
  d.algo.update_host_info();
  d.algo.process_replacing(out, in, 4096, 0);
  // Counting ends before the checks, since the test framework may allocate when it reports.
  countAllocations = false;
  EXPECT_EQ(allocations.load(), 0);
  // The output must also be finite, so a run that allocates nothing but produces NaN or infinity
  // still fails.
  for (float v : outL) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
