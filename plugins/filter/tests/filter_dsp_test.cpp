// The filter's DSP root, band bank, parameters and shaper, driven directly, and the older framework's
// program slot, parameter registration and channel state.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plugins/filter/biquad_lanes.h"
#include "plugins/filter/pomraddle_dsp.h"
#include "plugins/filter/tests/reference.h"
#include "plugins/framework/midi.h"

namespace sklenvoy {
namespace {

// A host whose right pins are connected or not, as the test says.
class FakeHost : public mppi::HostDspInterface {
 public:
  double get_info_num(const char*) override { return 0; }
  void get_time_info(mppi::HostTimeInfo& info) override { info.no_time_info = true; }
  // Channel 0 counts as connected whatever the flags say. Only channel 1 follows them, which is
  // how a test picks mono or stereo on either side.
  bool is_input_connected(int, int channel) override { return channel == 0 || right_in; }
  bool is_output_connected(int, int channel) override { return channel == 0 || right_out; }
  mppi::MidiMgr* get_midi_mgr() override { return nullptr; }
  mppi::ParamReorder* get_param_reorder() override { return nullptr; }
  bool right_in = true, right_out = true;
};

// A DSP root brought up in the order the tests rely on: the pin flags are set before the host is
// attached, then come init, start, the sample rate and a first host update. Tests that need
// another state, such as no rate yet, build PomraddleDsp by hand instead.
struct Dsp {
  explicit Dsp(float rate = 44100.0f, bool right_in = true, bool right_out = true) {
    host = new FakeHost;
    host->right_in = right_in;
    host->right_out = right_out;
    dsp.set_host(host);
    EXPECT_EQ(dsp.init(), 0);
    dsp.start();
    dsp.set_sample_freq(rate);
    dsp.update_host_info();
  }
  // Takes plain units, such as 2000.0 for a cutoff in Hz or 0 and 1 for the routing, not the
  // normalized 0 to 1 form. The change is only a target until settle() or enough rendered control
  // steps have passed.
  void set(int index, double value) {
    assign_param(*dsp.get_param(index), value);
  }
  void settle() {
    // Ramps and fades reach their targets after the parameters' jump.
    dsp.update_host_info();
  }
  // Renders in blocks of `block` frames; returns left and right.
  std::vector<std::vector<float>> run(const std::vector<float>& left, const std::vector<float>& right, int block,
                                      bool accumulate = false) {
    // When accumulating, the output starts at 0.25 instead of silence, so a test can tell whether
    // process adds to what is already there or overwrites it.
    std::vector<std::vector<float>> out(2, std::vector<float>(left.size(), accumulate ? 0.25f : 0.0f));
    for (std::size_t at = 0; at < left.size(); at += static_cast<std::size_t>(block)) {
      // The last block takes what is left: 9000 samples in blocks of 4096 run as 4096, 4096 and
      // 808. The right input must be at least as long as the left, whose size drives the loop.
      const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), left.size() - at));
      float* in[2] = {const_cast<float*>(left.data() + at), const_cast<float*>(right.data() + at)};
      float* o[2] = {out[0].data() + at, out[1].data() + at};
      if (accumulate)
        dsp.process(o, in, n, 0);
      else
        dsp.process_replacing(o, in, n, 0);
    }
    return out;
  }
  PomraddleDsp dsp;
  FakeHost* host;
};

// The fixed seed makes the signal repeatable, so two calls with the same arguments give equal
// input. Values lie within half of full scale.
std::vector<float> noise(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<float> v(n);
  for (float& x : v) x = d(gen);
  return v;
}

std::string text_of(mppi::NormalizedParamInterface& p, double v) {
  char buffer[64];
  // Filling the buffer with x makes a missing terminator visible: stray letters would follow the
  // text and break the comparison.
  std::memset(buffer, 'x', sizeof buffer);
  p.to_text(buffer, 23, v);
  return buffer;
}

TEST(FilterParams, TableNamesDefaultsAndMappings) {
  Dsp d;
  struct Row {
    const char* name;
    const char* label;
    double plain_default;
    float norm_default;
    bool discrete;
    double lowest, highest;
  };
  // The normalized defaults follow from the ranges. Cutoff is exponential over eight octaves, 40 x
  // 2^(8 x 0.580482) = 1000 Hz, with 40 x 2^8 = 10240 Hz at the top. Band spacing is linear, (2 -
  // 1) / (5 - 1) = 0.25.
  const Row rows[kNbrParams] = {
      {"Cutoff Freq", "Hz", 1000, 0.580482f, false, 40, 10240}, {"Resonance", "", 1, 0, false, 1, 100},
      {"Nbr Bands", "", 1, 0, true, 1, 16},                      {"Dist Gain", "", 1, 0, false, 1, 10},
      {"Dist Routing", "", 1, 1, true, 0, 1},                    {"Band Spacing", "", 2, 0.25f, false, 1, 5},
      {"Evolution", "ms", 0, 0.5f, false, -50, 50},              {"Tone", "", 0.5, 0.5f, false, 0, 1},
  };
  ASSERT_EQ(d.dsp.get_nbr_param(), kNbrParams);
  for (int i = 0; i < kNbrParams; ++i) {
    SCOPED_TRACE(rows[i].name);
    mppi::NormalizedParamInterface* p = d.dsp.get_param(i);
    char text[64];
    p->get_name(text, sizeof text);
    EXPECT_STREQ(text, rows[i].name);
    p->get_label(text, sizeof text);
    EXPECT_STREQ(text, rows[i].label);
    EXPECT_EQ(p->value(), rows[i].plain_default);
    EXPECT_NEAR(p->norm(), rows[i].norm_default, 1e-6);
    EXPECT_EQ(p->is_discrete(), rows[i].discrete);
    // The same 2 is expected from all eight parameters; it is not their position in the list.
    EXPECT_EQ(p->index(), 2);
    EXPECT_NEAR(p->to_value(0.0f), rows[i].lowest, 1e-9);
    EXPECT_NEAR(p->to_value(1.0f), rows[i].highest, 1e-9);
  }
  // Evolution's cube and cube root are inverses; 0.5 is 0 ms.
  ParamBandDelay evolution;
  // The step is 1/32, which a float holds exactly, so the loop visits 33 points and ends on 1.0
  // itself.
  for (float x = 0.0f; x <= 1.0f; x += 0.03125f) EXPECT_NEAR(evolution.to_norm(evolution.to_value(x)), x, 1e-6) << x;
  EXPECT_EQ(evolution.to_value(0.5f), 0.0);
}

TEST(FilterParams, Texts) {
  ParamCutFreq cut;
  ParamReso reso;
  ParamNbrBand bands;
  ParamDistoGain gain;
  ParamDistoRouting routing;
  ParamBandDelay evolution;
  struct Row {
    mppi::NormalizedParamInterface* p;
    double v;
    const char* text;
  };
  // Decimals shrink as the value grows: 40 Hz shows two, 440 Hz one and 1000 Hz none. The pair
  // 999.4 and 999.5 sits on either side of the last change, where one decimal would otherwise give
  // a fourth digit before the point. At 0.5 the cutoff is 40 x 2^4 = 640 Hz.
  const Row rows[] = {
      {&cut, cut.to_value(0.580482f), "1000"}, {&cut, cut.to_value(0.5f), "640.0"}, {&cut, 999.4, "999.4"},
      {&cut, 999.5, "1000"},                   {&cut, 440, "440.0"},                {&cut, 40, "40.00"},
      {&cut, 10240, "10240"},                  {&reso, 100, "100.0"},               {&gain, 10, "10.00"},
      {&evolution, -50, "-50.0"},              {&bands, 16, "16"},                  {&bands, 1, "1"},
      {&routing, 0, "Pre"},                    {&routing, 1, "Post"},
  };
  for (const Row& r : rows) EXPECT_EQ(text_of(*r.p, r.v), r.text) << r.v;
  // With note snap on, the cutoff is written as its nearest note. 440 Hz is A 5 here, so octave
  // numbers run one higher than where 440 Hz is called A4. 1000 Hz is 14.2 semitones above it,
  // which rounds to 14 and gives B 6.
  cut.set_note_snap(true);
  EXPECT_EQ(text_of(cut, 440), "A 5");
  EXPECT_EQ(text_of(cut, 1000), "B 6");
}

TEST(FilterParams, Parsing) {
  ParamCutFreq cut;
  ParamNbrBand bands;
  ParamDistoRouting routing;
  ParamReso reso;
  struct Row {
    mppi::NormalizedParamInterface* p;
    const char* text;
    bool ok;
    double v;
  };
  // Routing looks at the start of the word and ignores case, so "Postfix" and "preset" are taken.
  // Numbers outside the range are held at its ends, 40 bands becoming 16 and 5 Hz becoming 40,
  // while text that is no number reports failure. "3.6" bands round to 4.
  const Row rows[] = {
      {&routing, "post", true, 1},   {&routing, "POST", true, 1}, {&routing, "Postfix", true, 1},
      {&routing, "preset", true, 0}, {&routing, "mid", false, 0}, {&bands, "3.6", true, 4},
      {&bands, "40", true, 16},      {&reso, "1000", true, 100},  {&reso, "abc", false, 0},
      {&cut, "5", true, 40},         {&cut, "20000", true, 10240},
  };
  for (const Row& r : rows) {
    bool ok = false;
    const double v = r.p->from_text(r.text, &ok);
    EXPECT_EQ(ok, r.ok) << r.text;
    if (r.ok) {
      EXPECT_NEAR(v, r.v, 1e-9) << r.text;
    }
  }
  cut.set_note_snap(true);
  // A negative frequency marks a name that must be refused. C#2 is a valid note at about 34.6 Hz
  // in this numbering and is held at the lowest cutoff, 40 Hz, whereas H5 and C12 are rejected
  // outright.
  const struct {
    const char* text;
    double hz;
  } notes[] = {{"a5", 440.0}, {"C#2", 40.0}, {"H5", -1}, {"C12", -1}, {"A#5", 440.0 * std::exp2(1.0 / 12)}};
  for (const auto& n : notes) {
    bool ok = false;
    const double v = cut.from_text(n.text, &ok);
    EXPECT_EQ(ok, n.hz > 0) << n.text;
    if (n.hz > 0) {
      EXPECT_NEAR(v, n.hz, 1e-9) << n.text;
    }
  }
}

TEST(FilterShaper, TableCurveAndSaturation) {
  PomraddleDsp dsp;  // the first DSP root fills the table
  for (double y = -40.0; y <= 40.0; y += 0.0625) EXPECT_EQ(shape(static_cast<float>(y)), reference_shape(y)) << y;
  // The table and the exact curve differ visibly at 0.5, 0.4085 against 0.4238, so neither can
  // replace the other in an expected value. The DC level test depends on that difference.
  EXPECT_NEAR(shape(0.5f), 0.4085f, 1e-4);
  EXPECT_NEAR(atan_curve(0.5f), 0.4238f, 1e-4);
  // Far beyond its end the table holds one level, the mirror of what it gives at -32, while the
  // exact curve goes on rising and reaches 0.99595 at 100.
  EXPECT_NEAR(shape(1000.0f), 0.987337f, 1e-6);
  // Just below 32 the nearest integer to y + 31.5 is 64, one past the table: the last segment holds.
  const float below = std::nextafter(32.0f, 0.0f);
  EXPECT_EQ(shape(below), reference_shape(below));
  EXPECT_NEAR(shape(below), shaper_table().high, 1e-6);
  EXPECT_NEAR(shape(-32.0f), -0.987337f, 1e-6);
  EXPECT_NEAR(atan_curve(100.0f), 0.99595f, 1e-5);
}

// Filters side by side against each filter alone: outputs and the state left behind, bit for bit, over runs
// that start on either parity, end inside or on a quad, leave lanes unused, or take more filters than a pass.
TEST(FilterLanes, SideBySideEqualsEachFilterAlone) {
  struct Row {
    int count, n;
    bool silent;  // zero input and state: the output is the offsets alone
  } rows[] = {{1, 64, false},  {2, 64, false}, {3, 37, false},  {4, 1, false},
              {5, 2, false},   {7, 5, false},  {16, 63, false}, {17, 4, false},
              {30, 64, false}, {32, 3, false}, {30, 64, true},  {9, 65, false}};
  std::mt19937 random(11);
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << r.count << " filters, " << r.n << " samples" << (r.silent ? ", silent" : ""));
    std::vector<mppi::Biquad> alone(static_cast<std::size_t>(r.count)), together;
    std::vector<std::vector<float>> in(alone.size()), expected(alone.size()), got(alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
      mppi::Biquad& f = alone[i];
      // Every third filter has type 0 and the others type 3, with cutoffs and q differing between
      // neighbours, so mixing up two lanes would change the results.
      f.type = i % 3 == 0 ? 0 : 3;
      f.cutoff = 100.0f + 700.0f * static_cast<float>(i);
      f.q = 1.0f + static_cast<float>(i % 5);
      f.gain = 1.5f;
      f.update();
      // A state left by earlier runs of either length parity.
      const std::vector<float> warm = noise(3 + i % 2, static_cast<unsigned>(i));
      std::vector<float> sink(warm.size());
      // The output goes to a throwaway buffer, as only the state left in the filter matters.
      // Silent rows skip this and keep a zero state.
      if (!r.silent) f.process(sink.data(), warm.data(), static_cast<int>(warm.size()));
      in[i] = r.silent ? std::vector<float>(static_cast<std::size_t>(r.n), 0.0f)
                       : noise(static_cast<std::size_t>(r.n), static_cast<unsigned>(random()));
      expected[i].assign(static_cast<std::size_t>(r.n), 0.0f);
      // The results start at -1 and the references at 0, so a sample that process_biquads leaves
      // unwritten shows as a difference.
      got[i].assign(static_cast<std::size_t>(r.n), -1.0f);
    }
    // The copy must come after the warm-up and before the filters run alone, so that both sets
    // start from the same coefficients and state.
    together = alone;
    std::vector<mppi::Biquad*> filters;
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    for (std::size_t i = 0; i < alone.size(); ++i) {
      alone[i].process(expected[i].data(), in[i].data(), r.n);
      filters.push_back(&together[i]);
      inputs.push_back(in[i].data());
      outputs.push_back(got[i].data());
    }
    process_biquads(filters.data(), inputs.data(), outputs.data(), r.count, r.n);
    for (std::size_t i = 0; i < alone.size(); ++i) {
      // A byte comparison also tells 0.0 from -0.0, which the float operator would treat as equal.
      EXPECT_EQ(std::memcmp(got[i].data(), expected[i].data(), sizeof(float) * expected[i].size()), 0)
          << "filter " << i;
      // The state has to match as well as the output, including which slot is the newer one, or
      // the next block would drift away from the single filter's.
      EXPECT_EQ(together[i].newer, alone[i].newer) << i;
      EXPECT_EQ(std::memcmp(together[i].x, alone[i].x, sizeof alone[i].x), 0) << i;
      EXPECT_EQ(std::memcmp(together[i].y, alone[i].y, sizeof alone[i].y), 0) << i;
    }
    if (r.silent) {
      // Input and state are zero here, so a non-zero first sample can only come from the offset.
      EXPECT_NE(got[0][0], 0.0f) << "the offset reaches the output";
    }
  }
  // A filter may write over its own input.
  mppi::Biquad a, b;
  std::vector<float> own = noise(64, 5), expected(64);
  // The reference has to be rendered first, because the call below overwrites own, which is both
  // its input and its output. Both filters are default-built and therefore alike.
  a.process(expected.data(), own.data(), 64);
  mppi::Biquad* f[1] = {&b};
  const float* i[1] = {own.data()};
  float* o[1] = {own.data()};
  process_biquads(f, i, o, 1, 64);
  EXPECT_EQ(own, expected);
}

// The four-at-a-time curves against the one-sample forms, over the table's knots and halves, both
// saturations, runs that end off a quad, and the far ends of the atan curve.
TEST(FilterLanes, CurvesFourAtATimeEqualTheOneSampleForms) {
  PomraddleDsp dsp;  // fills the shaper table
  std::vector<float> y;
  for (double v = -40.0; v <= 40.0; v += 0.015625) y.push_back(static_cast<float>(v));
  // Covers each whole number from -32 to 32 and the halves beside it, together with the next float
  // on either side. Rounding to the nearest segment changes its answer at such points, where a
  // vector form could choose another segment than the scalar one.
  for (int k = -32; k <= 32; ++k)
    for (float d : {-0.5f, 0.5f, 0.0f}) {
      const float half = static_cast<float>(k) + d;
      y.insert(y.end(), {half, std::nextafter(half, -100.0f), std::nextafter(half, 100.0f)});
    }
  // Both zeros, tiny values and infinities are included. With gain 3.7 the 3e38 entries overflow
  // to infinity in the multiplication, so that path is covered as well.
  y.insert(y.end(), {0.0f, -0.0f, 1e-30f, -1e-30f, 1e6f, -1e6f, 3e38f, -3e38f,
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()});
  std::mt19937 random(3);
  std::uniform_real_distribution<float> wide(-300.0f, 300.0f);
  for (int i = 0; i < 200000; ++i) y.push_back(wide(random));
  for (float gain : {1.0f, 3.7f}) {
    // Runs of 4096 are whole quads except possibly the last, runs of 7 are one quad and three
    // samples over, and runs of 1 never fill a quad.
    for (int run : {4096, 7, 1}) {
      SCOPED_TRACE(::testing::Message() << "gain " << gain << ", runs of " << run);
      std::vector<float> shaped(y.size()), curved(y.size());
      for (std::size_t at = 0; at < y.size(); at += static_cast<std::size_t>(run)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(run), y.size() - at));
        shape_block(shaped.data() + at, y.data() + at, gain, n);
        atan_block(curved.data() + at, y.data() + at, gain, n);
      }
      int shape_misses = 0, curve_misses = 0;
      for (std::size_t i = 0; i < y.size(); ++i) {
        // The gain is applied in float before the one-sample forms, so the block forms have to
        // round the product in the same way to match bit for bit.
        const float v = y[i] * gain, table = shape(v), exact = atan_curve(v);
        // The counter goes up only on a mismatch, and the limit stops the output after four
        // reports for each curve instead of flooding the log with up to 200000 lines.
        if (std::memcmp(&shaped[i], &table, sizeof(float)) != 0 && ++shape_misses < 5)
          ADD_FAILURE() << "shape(" << v << ") " << shaped[i] << " against " << table;
        if (std::memcmp(&curved[i], &exact, sizeof(float)) != 0 && ++curve_misses < 5)
          ADD_FAILURE() << "atan curve at " << v << ": " << curved[i] << " against " << exact;
      }
    }
  }
}

TEST(FilterDsp, StaticParametersRenderTheSameForEveryBlockSize) {
  const std::vector<float> left = noise(9000, 1), right = noise(9000, 2);
  for (bool pre : {false, true}) {
    std::vector<std::vector<float>> reference;
    // The first size, 4096, supplies the reference and the others must equal it exactly. Sizes 1,
    // 37 and 100 cut across the 64-sample control steps, so a step tied to the host's block edges
    // instead of a running count would show up here.
    for (int block : {4096, 1, 37, 64, 100}) {
      Dsp d;
      d.set(kNbrBands, 9);
      d.set(kEvolution, 12.5);
      d.set(kTone, 0.3);
      d.set(kDistGain, 3.0);
      d.set(kDistRouting, pre ? 0 : 1);
      d.settle();
      const auto out = d.run(left, right, block);
      if (reference.empty())
        reference = out;
      else
        EXPECT_TRUE(out == reference) << "block " << block << (pre ? " pre" : " post");
    }
  }
}

// The ring takes each input sample plus or minus 1e-20, the sign from bit 16 of the generator
// x' = (1103515245 x + 12345) mod 2^31 stepped once per sample, however the host cuts its blocks.
TEST(FilterDsp, RingNoiseFollowsItsGeneratorSampleBySample) {
  for (int block : {1, 3, 37, 64, 100}) {
    SCOPED_TRACE(block);
    Dsp d;
    const std::vector<float> zeros(300, 0.0f);
    d.run(zeros, zeros, block);
    std::uint32_t x = 0;
    for (int k = 0; k < 300; ++k) {
      // Unsigned arithmetic wraps at 2^32 and the mask then keeps 31 bits, which equals the
      // remainder mod 2^31. From 0 the first step gives 12345, whose bit 16 is clear, so the first
      // ring sample is -1e-20.
      x = (x * 1103515245u + 12345u) & 0x7fffffffu;
      const float expected = (x & 0x10000u) ? 1e-20f : -1e-20f;
      // The second argument counts back from the write position: the first sample, k = 0, lies 300
      // back and the last one 1 back. Both channels carry the same noise.
      for (int channel : {0, 1}) ASSERT_EQ(d.dsp.get_bank().ring_sample(channel, 300 - k), expected) << k;
    }
  }
}

TEST(FilterDsp, CutoffChangeLandsAfterSixtyNineControlSteps) {
  Dsp d;
  d.set(kNbrBands, 4);
  d.settle();
  // There is deliberately no settle() after this, so the cutoff glides from 1000 Hz. Each piece
  // below is 64 samples, one control step, and 69 of them make 4416 samples, about 100 ms at 44100
  // Hz.
  d.set(kCutoff, 2000.0);
  const std::vector<float> piece(64, 0.0f);
  for (int step = 1; step <= 69; ++step) {
    d.run(piece, piece, 64);
    const float cutoff = d.dsp.get_direct_filter(0).cutoff;
    if (step < 69)
      EXPECT_LT(cutoff, 2000.0f) << step;
    else
      EXPECT_EQ(cutoff, 2000.0f);
  }
  // A band's cutoff is (index + 1) x spacing x main cutoff, so band 2 at the default spacing of 2
  // lands on 12000 Hz.
  EXPECT_EQ(d.dsp.get_bank().get_filter(0, 2).cutoff, 3 * 2 * 2000.0f);
}

TEST(FilterDsp, ReachLimitsTheBandsBelowTheTopOfTheRate) {
  struct Row {
    float rate;
    double cutoff, spacing;
    int bands, active;
  } rows[] = {{44100, 1000, 2, 16, 10}, {48000, 1000, 2, 16, 11}, {96000, 1000, 2, 16, 15},
              {44100, 1000, 2, 4, 3},   {44100, 10240, 5, 16, 0}};
  for (const Row& r : rows) {
    Dsp d(r.rate);
    d.set(kCutoff, r.cutoff);
    d.set(kBandSpacing, r.spacing);
    d.set(kNbrBands, r.bands);
    d.settle();
    EXPECT_EQ(d.dsp.get_bank().get_nbr_active(), r.active) << r.rate << " " << r.bands;
  }
  // Before the host sets a rate no band sounds.
  FakeHost* host = new FakeHost;
  PomraddleDsp fresh;
  fresh.set_host(host);
  fresh.init();
  fresh.start();
  EXPECT_EQ(fresh.get_bank().get_nbr_active(), 0);
}

TEST(FilterDsp, ToneGainsAndFades) {
  Dsp d;
  d.set(kNbrBands, 16);
  d.settle();
  // At the default tone of 0.5 both sides get equal gain: cos(pi/4) x sqrt2/2 = 0.5.
  EXPECT_NEAR(d.dsp.get_direct_gain(), 0.5, 1e-12);
  EXPECT_FLOAT_EQ(d.dsp.get_bank().get_band_gain(), 0.5f);
  // Tone 1: the direct gain ramps to cos(pi/2) x sqrt2/2 over 640 samples, the bands' to sqrt2/2.
  d.set(kTone, 1.0);
  const std::vector<float> zeros(64, 0.0f);
  // The control step at the start of the first piece takes the new targets; that piece ramps already.
  for (int i = 0; i < 5; ++i) d.run(zeros, zeros, 64);
  // Five pieces are 320 of the 640 ramp samples, so the gain is halfway from 0.5 to 0, at 0.25.
  EXPECT_NEAR(d.dsp.get_direct_gain(), 0.5 - 0.5 * 320 / 640.0, 1e-6);
  for (int i = 0; i < 5; ++i) d.run(zeros, zeros, 64);
  // 640 samples ramped; the next control steps settle both gains on their targets (a float ramp may need
  // one step more to pass its target).
  d.run(zeros, zeros, 64);
  d.run(zeros, zeros, 64);
  EXPECT_NEAR(d.dsp.get_direct_gain(), 0.0, 1e-12);
  EXPECT_FLOAT_EQ(d.dsp.get_bank().get_band_gain(), static_cast<float>(std::sqrt(2.0) / 2));
  // Down to one band: the ten sounding bands fade out over 640 samples, then the bank stops.
  d.set(kNbrBands, 1);
  d.run(zeros, zeros, 64);
  // The bands still count as active while they fade, since they have to keep sounding until the
  // fade is over.
  EXPECT_EQ(d.dsp.get_bank().get_nbr_active(), 10);
  for (int i = 0; i < 4; ++i) d.run(zeros, zeros, 64);
  // One piece above and four here make 320 samples, half of the fade.
  EXPECT_NEAR(d.dsp.get_bank().get_fade_gain(3), 0.5f, 1e-4);
  for (int i = 0; i < 5; ++i) d.run(zeros, zeros, 64);
  EXPECT_EQ(d.dsp.get_bank().get_nbr_active(), 10);  // faded to nothing; dropped at the next control step
  d.run(zeros, zeros, 64);
  EXPECT_EQ(d.dsp.get_bank().get_nbr_active(), 0);
}

TEST(FilterDsp, EvolutionDelaysTheBands) {
  struct Row {
    float rate;
    double ms;
    std::vector<int> delays;  // bands 0, 1, 14
  } rows[] = {{44100, 50, {0, 2205, 30870}},
              {44100, -50, {33075, 30870, 2205}},
              {44100, 0, {0, 0, 0}},
              // 0.75 s at 192000 Hz would wrap the ring: held at what it holds.
              {192000, -50, {FilterTapStage::kMaxDelay, FilterTapStage::kMaxDelay, 9600}}};
  for (const Row& r : rows) {
    Dsp d(r.rate);
    d.set(kEvolution, r.ms);
    d.settle();
    const FilterTapStage& b = d.dsp.get_bank();
    EXPECT_EQ(b.get_band_delay(0), r.delays[0]) << r.ms << " at " << r.rate;
    EXPECT_EQ(b.get_band_delay(1), r.delays[1]) << r.ms << " at " << r.rate;
    EXPECT_EQ(b.get_band_delay(14), r.delays[2]) << r.ms << " at " << r.rate;
  }
}

TEST(FilterDsp, DirectLowPassStaysStableAboveTheRatesTop) {
  // 10240 Hz at 16000 Hz lies above half the rate: the design is held below 0.475 of the rate.
  Dsp d(16000.0f);
  d.set(kCutoff, 10240.0);
  d.set(kResonance, 10.0);
  d.settle();
  // The limit is 0.475 x 16000 = 7600 Hz, well under the 10240 Hz asked for.
  EXPECT_LE(d.dsp.get_direct_filter(0).cutoff, 0.475f * 16000.0f);
  const auto out = d.run(noise(16000, 3), noise(16000, 4), 256);
  float peak = 0;
  for (float v : out[0]) peak = std::max(peak, std::fabs(v));
  EXPECT_TRUE(std::isfinite(peak));
  EXPECT_LT(peak, 1.0f);
}

TEST(FilterDsp, DcLevelsThroughEachRoutingRow) {
  // One band: only the direct path sounds (gain 0.5, low-pass DC gain 1), so the DC output shows which
  // curve each row applies, and where.
  struct Row {
    bool pre, right_in, right_out, accumulate;
    bool exact;  // atan rather than the table
  } rows[] = {
      {false, false, true, false, false}, {false, false, false, false, false}, {false, true, true, false, true},
      {false, true, false, false, false}, {false, true, true, true, true},     {false, false, true, true, true},
      {true, false, true, false, false},  {true, true, true, false, true},     {true, true, false, false, false},
      {true, true, true, true, true},     {true, false, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "pre " << r.pre << " in " << r.right_in << " out " << r.right_out
                                      << " acc " << r.accumulate);
    Dsp d(44100.0f, r.right_in, r.right_out);
    d.set(kDistRouting, r.pre ? 0 : 1);
    d.set(kDistGain, 2.0);
    d.settle();
    const float left = 0.5f, right = 0.3f;
    // The constant input runs for 8192 samples so that the low-pass has settled by the last one,
    // which is the only sample compared.
    const auto out = d.run(std::vector<float>(8192, left), std::vector<float>(8192, right), 512, r.accumulate);
    // Two inputs into a single output are averaged, (0.5 + 0.3) / 2 = 0.4. Otherwise the left
    // output follows the left input alone.
    const double level = r.right_in && !r.right_out ? (left + right) / 2 : left;
    auto curve = [&](double y) { return r.exact ? atan_curve(static_cast<float>(y)) : reference_shape(y); };
    // The distortion gain of 2 goes in ahead of the curve, and the routing decides on which side
    // the direct gain of 0.5 falls. For a left level of 0.5, pre gives 0.5 x curve(1.0) and post
    // gives curve(0.5).
    double expected = r.pre ? 0.5 * curve(level * 2.0) : curve(0.5 * level * 2.0);
    if (r.accumulate) expected += 0.25;
    EXPECT_NEAR(out[0].back(), expected, 2e-5);
    if (r.right_out) {
      // With one input the right output repeats the left, and expected already contains the 0.25
      // of an accumulating run. It is added again below only where the value is computed afresh
      // from the right input.
      double expected_right = expected;
      if (r.right_in) {
        expected_right = r.pre ? 0.5 * curve(right * 2.0) : curve(0.5 * right * 2.0);
        if (r.accumulate) expected_right += 0.25;
      }
      EXPECT_NEAR(out[1].back(), expected_right, 2e-5);
    }
  }
}

// --- the older framework ---

TEST(OlderProgramSlot, RecordsRoundTripAndCutTheName) {
  mppi::ProgramSlot p;
  EXPECT_EQ(p.get_name(), "Default");
  EXPECT_EQ(p.get_size(), 76);
  const std::string long_name(100, 'n');
  p.set_name(long_name);
  p.resize_values(3);
  p.set_value(1, 0.25f);
  p.resize_extra(2);
  p.get_extra_bytes()[1] = 7;
  p.id = 0x01020304;
  EXPECT_EQ(p.get_name(), long_name);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(p.get_size()));
  // A record is a 12-byte head, a 64-byte name field, four bytes per value and then the extra
  // bytes: 76 + 3 x 4 + 2 = 90.
  ASSERT_EQ(record.size(), 76u + 12 + 2);
  p.write(record.data());
  // Byte 75 is the last of the name field and must stay zero, so 63 characters of the name survive
  // in the record while the slot itself keeps all 100.
  EXPECT_EQ(record[75], 0);
  mppi::ProgramSlot q;
  ASSERT_EQ(q.read(record.data(), record.size()), 0);
  EXPECT_EQ(q.get_name(), std::string(63, 'n'));
  EXPECT_EQ(q.values, (std::vector<float>{0.0f, 0.25f, 0.0f}));
  EXPECT_EQ(q.extra, (std::vector<std::uint8_t>{0, 7}));
  EXPECT_EQ(q.id, 0x01020304u);
  // Assignment keeps the target's id.
  mppi::ProgramSlot r;
  r.id = 9;
  r = q;
  EXPECT_EQ(r.id, 9u);
  EXPECT_EQ(r.get_name(), q.get_name());
  // Growing keeps the existing values and fills the new places with zero.
  r.resize_values(5);
  EXPECT_EQ(r.get_value(1), 0.25f);
  EXPECT_EQ(r.get_value(4), 0.0f);
}

TEST(OlderProgramSlot, RefusesRecordsItCannotReadWhole) {
  mppi::ProgramSlot good;
  good.set_name("Kept");
  good.resize_values(2);
  std::vector<std::uint8_t> base(static_cast<std::size_t>(good.get_size()));
  good.write(base.data());
  struct Row {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;
    std::size_t size;
  } rows[] = {
      {"shorter than its values", 0, {}, base.size() - 1},
      {"shorter than the name field", 0, {}, 40},
      {"negative value count", 6, {0x80, 0x02}, base.size()},
      {"value count beyond the record", 6, {0x00, 0x03}, base.size()},
      {"extra bytes beyond the record", 8, {0, 0, 0, 1}, base.size()},
      {"negative extra count", 8, {0xff, 0xff, 0xff, 0xff}, base.size()},
      {"value start beyond the record", 4, {0xff, 0xff}, base.size()},
  };
  for (const Row& r : rows) {
    std::vector<std::uint8_t> bytes = base;
    std::copy(r.bytes.begin(), r.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r.at));
    mppi::ProgramSlot target;
    target.set_name("Untouched");
    EXPECT_NE(target.read(bytes.data(), r.size), 0) << r.what;
    // A refused record must leave the slot as it was, so read has to finish its checks before it
    // changes the name or the values.
    EXPECT_EQ(target.get_name(), "Untouched") << r.what;
    EXPECT_EQ(target.get_nbr_values(), 0) << r.what;
  }
  std::vector<std::uint8_t> no_zero = base;
  // This fills the whole name field, bytes 12 to 75, so no terminating zero is left in it and the
  // record is refused.
  std::memset(no_zero.data() + 12, 'z', 64);
  mppi::ProgramSlot target;
  EXPECT_NE(target.read(no_zero.data(), no_zero.size()), 0);
}

TEST(OlderPluginInternal, TypedListsHoldOnlyTheirTypes) {
  class Plain : public mppi::NormalizedParamInterface {
   public:
    void get_name(char* b, std::int32_t n) override { mppi::copy_text(b, n, "p"); }
    void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
    double to_value(float n) override { return n; }
    float to_norm(double v) override { return static_cast<float>(v); }
    void to_text(char* b, std::int32_t n, double) override { mppi::copy_text(b, n, ""); }
    double from_text(const char*, bool*) override { return 0; }
  };
  class Both : public mppi::MultiModParam {
   public:
    void get_name(char* b, std::int32_t n) override { mppi::copy_text(b, n, "m"); }
    void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
    double to_value(float n) override { return n; }
    float to_norm(double v) override { return static_cast<float>(v); }
    void to_text(char* b, std::int32_t n, double) override { mppi::copy_text(b, n, ""); }
    double from_text(const char*, bool*) override { return 0; }
  };
  Dsp d;  // eight plain parameters
  EXPECT_EQ(d.dsp.get_nbr_registered(), 8);
  EXPECT_TRUE(d.dsp.get_mod_params().empty());
  EXPECT_TRUE(d.dsp.get_multi_mod_params().empty());
  mppi::PluginInternal list;
  // The raw pointer is kept to compare addresses further down, which shows that the lists hold
  // this very object.
  auto* both = new Both;
  list.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(new Plain));
  list.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(both));
  list.add_param(basic::SharedPtr<mppi::NormalizedParamInterface>(new Plain));
  EXPECT_EQ(list.get_nbr_registered(), 3);
  EXPECT_EQ(list.registered(1), both);
  // A MultiModParam appears in both typed lists, while the two plain parameters around it appear
  // in neither and only count towards the registered total.
  ASSERT_EQ(list.get_mod_params().size(), 1u);
  ASSERT_EQ(list.get_multi_mod_params().size(), 1u);
  EXPECT_EQ(list.get_multi_mod_params()[0], both);
}

// Writes each call it receives into one string, so a test can check the order of the calls as well
// as their arguments. Floats pass through std::to_string and therefore show six decimals.
class Recorder : public mppi::MidiReceiverInterface {
 public:
  int note_on(int c, int n, float pitch, int, float velocity, int) override {
    log += "on " + std::to_string(c) + " " + std::to_string(n) + " " + std::to_string(pitch) + " " +
           std::to_string(velocity) + ";";
    return 0;
  }
  int note_off(int c, int n, float velocity) override {
    log += "off " + std::to_string(c) + " " + std::to_string(n) + " " + std::to_string(velocity) + ";";
    return 0;
  }
  int channel_message(int c, int kind, int a, int b) override {
    log += "cc " + std::to_string(c) + " " + std::to_string(kind) + " " + std::to_string(a) + " " +
           std::to_string(b) + ";";
    return 0;
  }
  std::string log;
};

TEST(OlderMidiChannel, NotesEndWithTheirNoteOffsWhateverThePedals) {
  Recorder r;
  mppi::MidiChannelState s;
  s.init(&r, 3);
  s.note_on(60, 100, 0.0f);
  // Velocity is divided by 64, so 100 becomes 1.5625 and the note-off's 64 below becomes 1.0.
  EXPECT_EQ(r.log, "on 3 60 60.000000 1.562500;");
  r.log.clear();
  s.pedal_and_raw(0xB, 64, 127);  // sustain down
  s.pedal_and_raw(0xB, 66, 127);  // sostenuto down
  s.note_off(60, 64);
  s.note_off(61, 64);  // not held: passed on all the same
  s.pedal_and_raw(0xB, 64, 0);
  // The note-off for 60 goes out while both pedals are down, and lifting the sustain pedal adds
  // nothing but its own message. Kind 0xB shows as 11 in the log.
  EXPECT_EQ(r.log, "cc 3 11 64 127;cc 3 11 66 127;off 3 60 1.000000;off 3 61 1.000000;cc 3 11 64 0;");
  EXPECT_FALSE(s.is_on(60));
  s.note_on(62, 127, 0.0f);
  s.init(&r, 3);  // a reset clears the held notes without sending note-offs
  EXPECT_FALSE(s.is_on(62));
  // The log is not cleared after the reset, so a note-off sent by init for the held note 62 would
  // be found here.
  EXPECT_EQ(r.log.find("off 3 62"), std::string::npos);
}

}  // namespace
}  // namespace sklenvoy
