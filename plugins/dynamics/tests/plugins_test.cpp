// The six dynamics libraries in vst2host on WAV files written here, against the laws they are built on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "plugins/dynamics/tests/host_run.h"

namespace {

using namespace dynamics_test;

constexpr double kRate = 44100.0;

// 23 levels, 3 dB apart. Index 20 is 0 dB, which the expander check relies on when it reads the
// end of the 21st step.
std::vector<double> stepLevels() {
  std::vector<double> levels;
  for (double db = -60; db <= 6.0 + 1e-9; db += 3) levels.push_back(db);
  return levels;
}

// The soft-knee excess of a smoothed key x over threshold t, knee from s to 2t − s.
double kneeExcess(double x, double t, double s) {
  const double e = 2 * t - s;
  if (x < s) return 0;
  // Above the knee the excess is simply x − t. The second condition covers s at or above t, where
  // no knee is left and the division below would have a zero or wrongly signed divisor.
  if (x > e || s >= e) return x - t;
  // A parabola that joins both ends smoothly: 0 at x = s and t − s at x = e. With t = 1 and s =
  // 0.7 the knee ends at 1.3, and a key exactly at the threshold already has an excess of 0.075.
  return x - (1.0 / (4 * (s - t)) * (x - e) * (x - e) + t);
}

// The largest magnitude of each step of a stepped signal.
std::vector<double> stepPeaks(const std::vector<float>& signal, std::size_t step) {
  std::vector<double> peaks;
  // Frames after the last whole step are ignored. The step must be the one the signal was built
  // with, or levels would mix.
  for (std::size_t start = 0; start + step <= signal.size(); start += step) {
    double p = 0;
    for (std::size_t i = start; i < start + step; ++i) p = std::max(p, double(std::fabs(signal[i])));
    peaks.push_back(p);
  }
  return peaks;
}

// Takes the bare library name, not a path. A failed run is recorded but the result still comes
// back, so a caller that indexes the audio may have to check its channels first.
HostResult render(const std::string& plugin, const Audio& in, std::vector<std::string> args) {
  HostResult r = runHost(pluginPath(plugin), &in, args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r;
}

TEST(DynamicsPlugins, MetadataOfTheSixLibraries) {
  struct Case {
    const char* library;
    const char* id;
    const char* name;
    int inputs, outputs, vstVersion;
  } cases[] = {
      {"Ferrolux_ST", "FqSt", "FerroluxPrime-Expander ST v1.0.3", 4, 2, 2300},
      {"Ferrolux_mono", "FqMn", "FerroluxPrime-Expander MN v1.0.3", 2, 2, 2300},
      {"HarnacleSt", "QHRP", "HarnaclePrime st 1.0.2", 4, 2, 2300},
      {"HarnacleMn", "QHRM", "HarnaclePrime mono 1.0.2", 2, 2, 2300},
      {"Quintabor", "QTVK", "Q-Tarnel Tovrimek", 2, 2, 2300},
      {"Stovanik", "KRCA", "", 2, 2, 0},  // the first revision answers no later call
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    const auto r = runHost(pluginPath(c.library), nullptr, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // topField returns raw JSON, so expected strings carry their quotes while numbers do not.
    // parameterField further down strips them.
    EXPECT_EQ(topField(r.out, "unique_id_text"), std::string("\"") + c.id + "\"");
    EXPECT_EQ(topField(r.out, "name"), std::string("\"") + c.name + "\"");
    EXPECT_EQ(topField(r.out, "inputs"), std::to_string(c.inputs));
    EXPECT_EQ(topField(r.out, "outputs"), std::to_string(c.outputs));
    EXPECT_EQ(topField(r.out, "vst_version"), std::to_string(c.vstVersion));
    // A host that reports version 0 must be turned away by each library: the host then gets no
    // effect and exits with 2.
    const auto refused = runHost(pluginPath(c.library), nullptr, {"--host-version", "0"});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("returned no effect"), std::string::npos) << refused.err;
  }
  const auto limiter = runHost(pluginPath("Stovanik"), nullptr, {"--program", "1"});
  EXPECT_EQ(topField(limiter.out, "vendor"), "\"\"");
  EXPECT_EQ(topField(limiter.out, "category"), "0");
  EXPECT_EQ(topField(limiter.out, "current_program_name"), "\"User Preset\"");
  EXPECT_EQ(parameterField(limiter.out, 0, "name"), "slop to lim");
  EXPECT_EQ(parameterField(limiter.out, 1, "label"), "dB   ");
  EXPECT_EQ(parameterField(limiter.out, 0, "display"), "4");
}

// The texts are compared character by character, padding included. Most of the plain numbers fill
// exactly eight characters, so -18 reads "-18.0000" and 2 reads "2.000000".
TEST(DynamicsPlugins, HostTextsOfTheFactoryPrograms) {
  struct Case {
    const char* library;
    const char* program;
    int index;
    const char* display;
  } cases[] = {
      {"Ferrolux_ST", "2", 0, "-30.00dB"}, {"Ferrolux_ST", "2", 2, "150ms"},
      {"Ferrolux_ST", "2", 3, "142ms"},    {"Ferrolux_ST", "2", 7, "1117Hz"},
      {"Ferrolux_ST", "2", 8, "off"},      {"Ferrolux_mono", "3", 4, "3.00:1"},
      {"Ferrolux_mono", "3", 3, "82ms"},   {"HarnacleSt", "0", 0, "-18.0000"},
      {"HarnacleSt", "0", 1, "2.000000"},  {"HarnacleSt", "0", 2, "10.09000"},
      {"HarnacleSt", "0", 4, "102.7000"},  {"HarnacleMn", "6", 1, "  oo  "},
      {"HarnacleMn", "0", 9, ""},          {"Quintabor", "0", 0, "0.500000"},
      {"Stovanik", "0", 1, "0.000000"},
  };
  for (const auto& c : cases) {
    const auto r = runHost(pluginPath(c.library), nullptr, {"--program", c.program});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(parameterField(r.out, c.index, "display"), c.display) << c.library << " " << c.index;
  }
  for (auto [program, name] : {std::pair{"2", "\"kick gate\""}, std::pair{"3", "\"3x Expand\""}}) {
    const auto gate = runHost(pluginPath("Ferrolux_ST"), nullptr, {"--program", program});
    EXPECT_EQ(topField(gate.out, "current_program_name"), name);
  }
}

// Main = DC 0.25, key = sine steps from −60 to +6 dB: the gain at the end of each step against the law.
TEST(DynamicsPlugins, GateStaticCurves) {
  // 100 ms for each level. The gain is read at a step's last frame, when it has settled.
  const std::size_t step = 4410;
  const auto key = steppedSine(stepLevels(), step);
  const auto peaks = stepPeaks(key, step);
  const std::size_t n = key.size();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // threshold is linear: 0.0316228 is -30 dB and 0.001 is -60 dB. The ratio goes with the square
    // of its parameter: 29 · 0.2626² is 2.0, which makes 3:1. A ratioMinusOne of 0 is a plain
    // gate.
    double threshold, range, ratioMinusOne;
    bool duck;
  } cases[] = {
      {"gate with range", {"--param", "0=0.5", "--param", "5=0.1"}, 0.0316228, 0.1, 0, false},
      {"expander", {"--param", "0=0.5", "--param", "4=0.2626"}, 0.0316228, 0, 29 * 0.2626 * 0.2626, false},
      {"3x Expand", {"--program", "3"}, 0.001, 0, 29 * 0.2626 * 0.2626, false},
      {"duck", {"--param", "0=0.5", "--param", "5=0.2", "--param", "10=1"}, 0.0316228, 0.2, 0, true},
  };
  for (bool mono : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mono ? " mono" : " stereo"));
      std::vector<std::string> args = c.args;
      // Hold 50 ms over a period of 1 ms keeps the envelope at each step's crest; the key filter is off.
      for (const char* a : {"2=0.05", "3=0.01", "7=1", "8=0", "1=0"}) args.insert(args.end(), {"--param", a});
      // The right main is negative in the stereo layout, so a mix-up of the two main channels
      // would show as a wrong sign.
      const Audio in = mono ? channels({constant(n, 0.25f), key})
                            : channels({constant(n, 0.25f), constant(n, -0.25f), key, constant(n, 0.0f)});
      const auto r = render(mono ? "Ferrolux_mono" : "Ferrolux_ST", in, args);
      ASSERT_EQ(r.audio.channels.size(), 2u);
      for (std::size_t k = 0; k < peaks.size(); ++k) {
        const std::size_t at = (k + 1) * step - 1;
        const double g = r.audio.channels[0][at] / 0.25;
        // The knee spans 0.3 t to 1.7 t. The step's measured peak stands for the key because the
        // hold keeps the envelope there.
        const double t = c.threshold, rx = kneeExcess(peaks[k], t, 0.3 * t);
        double expected;
        if (c.duck) {
          // Ducking turns the gain down as the excess grows: 1 with no excess, and halfway to the
          // range once the excess equals t. With range 0.2 that is 0.2 + 0.5 · 0.8 = 0.6.
          expected = c.range + t / (rx + t) * (1 - c.range);
        } else {
          // The gate opens in proportion to the excess and is fully open when that reaches t. A
          // key of 1.5 t has f = 0.514 in the knee, so range 0.1 gives 0.1 + 0.514 · 0.9 = 0.563.
          // Beyond f = 1 the expander adds gain, up to its ratio for a key at full scale.
          const double f = rx / t;
          expected = f < 1 ? c.range + f * (1 - c.range) : 1 + (f - 1) / (1 / t - 1) * c.ratioMinusOne;
        }
        // The tolerance is relative, as the gains span several decades; the small constant covers
        // an expected gain of 0.
        EXPECT_NEAR(g, expected, 2e-3 * expected + 1e-6) << "step " << stepLevels()[k] << " dB";
        // The mono library sends its one main input to both outputs. The stereo one applies a
        // single gain to both channels, so the right stays the mirrored left.
        EXPECT_FLOAT_EQ(r.audio.channels[1][at], mono ? r.audio.channels[0][at] : -r.audio.channels[0][at]);
      }
      if (std::string(c.what) == "3x Expand") {
        EXPECT_NEAR(r.audio.channels[0][21 * step - 1] / 0.25, 3.0, 0.01) << "0 dBFS";  // the 21st step
      }
    }
  }
}

TEST(DynamicsPlugins, CompressorStaticCurves) {
  const std::size_t step = 4410;
  const auto key = steppedSine(stepLevels(), step);
  const auto peaks = stepPeaks(key, step);
  const std::size_t n = key.size();
  struct Case {
    // The second row is an infinite ratio with the widest knee, the third a hard knee.
    float ratio, knee;
  } cases[] = {{0.5f, 0.8f}, {1.0f, 0.0f}, {0.8f, 1.0f}};
  for (bool mono : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.ratio) + " knee " + std::to_string(c.knee) + (mono ? " mono" : ""));
      // Parameter 5 at 0.5 is unity output gain, so the output over the DC main is the
      // compressor's gain alone.
      const std::vector<std::string> args = {"--param", "0=0.5",
                                             "--param", "1=" + std::to_string(c.ratio),
                                             "--param", "2=0",
                                             "--param", "3=0.1",
                                             "--param", "4=0.01",
                                             "--param", "5=0.5",
                                             "--param", "7=" + std::to_string(c.knee)};
      const Audio in = mono ? channels({constant(n, 0.25f), key})
                            : channels({constant(n, 0.25f), constant(n, 0.25f), key, constant(n, 0.0f)});
      const auto r = render(mono ? "HarnacleMn" : "HarnacleSt", in, args);
      // The knee start goes with the square of the parameter. At 1, k is 1 and the start passed
      // below is t + 0.005, above the threshold, which makes kneeExcess skip the curve. At 0.8, k
      // is 0.638 and the start is about 0.025.
      const double t = 0.0316228, k = 1.005 * c.knee * c.knee - 0.005;
      for (std::size_t s = 0; s < peaks.size(); ++s) {
        const double g = r.audio.channels[0][(s + 1) * step - 1] / 0.25;
        const double rx = kneeExcess(peaks[s], t, k * t + 0.005);
        // At ratio 0.5 an excess of 2 t halves the signal: t / (t + 2 t · 0.5). At ratio 1 the
        // gain above the knee is t over the key, so the key's level would come out flat at the
        // threshold.
        EXPECT_NEAR(g, t / (t + rx * c.ratio), 2e-3) << stepLevels()[s] << " dB";
      }
    }
  }
}

// Both channels carry the same sine steps: the stereo compressor's gain at the crests is the shaped curve.
TEST(DynamicsPlugins, StereoCompressorStaticCurve) {
  const std::size_t step = 4410;
  const auto x = steppedSine(stepLevels(), step);
  const auto r = render("Quintabor", channels({x, x}),
                        {"--param", "0=0.5", "--param", "1=0.2", "--param", "2=0", "--param", "3=0.5",
                         "--param", "4=1", "--param", "5=0.125"});
  // The threshold is a linear amplitude taken from the logarithm of the parameter, here 0.0602,
  // and not a dB value turned back into one. S is the slope above it.
  const double T = -0.01 * 20 * std::log10(0.5), S = 0.2;
  const auto levels = stepLevels();
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const double a = std::pow(10.0, levels[k] / 20);
    // The level over T is scaled by S and divided by the level itself to get a gain. At 0 dB that
    // is 0.0602 + 0.9398 · 0.2 = 0.248.
    const double g = a > T ? (T + (a - T) * S) / a : 1.0;
    // The cube pulls the gain towards 1, so less is taken off than g says: 0.248 becomes 1 −
    // 0.752³ = 0.575.
    const double shaped = 1 - std::pow(1 - g, 3);
    const std::size_t crest = (k + 1) * step - 44 + 11;  // the last crest of the step
    EXPECT_NEAR(r.audio.channels[0][crest] / x[crest], shaped, 3e-3) << levels[k] << " dB";
    EXPECT_FLOAT_EQ(r.audio.channels[1][crest], r.audio.channels[0][crest]);
  }
}

// Duck mode with range 0 gives g = t / (r + t), so t / g is the smoothed key wherever it is above the knee.
std::vector<double> smoothedKey(const Audio& out, double main, double t) {
  std::vector<double> y;
  // Above the knee the excess is key − t, so g = t / key and the division undoes it. With t =
  // 0.001 a key of 0.5 gives g = 0.002, and 0.001 / 0.002 is 0.5 again. main must be the DC level
  // that was fed in.
  for (float v : out.channels[0]) y.push_back(t / (v / main));
  return y;
}

TEST(DynamicsPlugins, GateTimeLaws) {
  // The lowest threshold, parameter 0 at 0. It leaves the envelope above the knee for nearly all
  // of its course, so smoothedKey can follow it.
  const double t = 0.001;
  const std::vector<std::string> duck = {"--param", "0=0",     "--param", "5=0",     "--param",
                                         "10=1",    "--param", "7=1",     "--param", "8=0"};
  // Puts the duck settings in front of the given ones. more is a copy, so the shared list stays
  // unchanged for the next case.
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), duck.begin(), duck.end());
    return more;
  };
  {
    SCOPED_TRACE("attack: a key step through the one-pole");
    const std::size_t n = 6000, at = 1000;
    std::vector<float> key(n, 0.0f);
    std::fill(key.begin() + at, key.end(), 0.5f);
    const auto r = render("Ferrolux_mono", channels({constant(n, 0.25f), key}),
                          with({"--param", "1=0.5", "--param", "2=1"}));
    const auto y = smoothedKey(r.audio, 0.25, t);
    // The one-pole's coefficients for the attack cut-off 1 / (0.1 · 0.5 + 0.00005) Hz.
    const double fc = 1 / (0.1 * 0.5 + 0.00005), wa = 2 * kRate * std::tan(M_PI * fc / kRate);
    // The bilinear transform of a one-pole low-pass; the tangent above corrects the cut-off for
    // its frequency warping. gain is the share of the step that arrives in the first frame,
    // feedback what remains of the distance after each further one.
    const double gain = wa / (2 * kRate + wa), feedback = (2 * kRate - wa) / (2 * kRate + wa);
    // The first frame holds only about 0.0007, still inside the knee, where smoothedKey does not
    // return the key. From frame 10 on the envelope is well clear of it.
    for (std::size_t k = 10; k < n - at; k += 97)
      EXPECT_NEAR(y[at + k], 0.5 * (1 - (1 - gain) * std::pow(feedback, double(k))), 1e-3 * y[at + k]) << k;
    // Its time constant: 1 − 1/e of the step after about fs / (2π fc) samples.
    const auto crossing =
        std::find_if(y.begin() + at, y.end(), [](double v) { return v > 0.5 * (1 - 1 / M_E); });
    // The cut-off is about 19.98 Hz, so the crossing comes some 351 frames after the step.
    EXPECT_NEAR(double(crossing - y.begin() - at), kRate / (2 * M_PI * fc), 3.0);
  }
  {
    SCOPED_TRACE("hold 0.1 s, then release e^(-t/τ) with τ = 0.2027 s");
    const std::size_t n = 30000, at = 100;
    std::vector<float> key(n, 0.0f);
    // A single frame is enough: with attack 0 the envelope takes the peak at once, and all that
    // follows is hold and release.
    key[at] = 0.5f;
    const auto r = render("Ferrolux_mono", channels({constant(n, 0.25f), key}),
                          with({"--param", "1=0", "--param", "2=0.1", "--param", "3=0.1"}));
    const auto y = smoothedKey(r.audio, 0.25, t);
    // Looks for the end of the hold. One release frame lowers the envelope by about 1.1e-4 of its
    // value, so the limit of 5e-5 catches the first one without tripping on float rounding.
    std::size_t end = at + 50;
    while (end < n && y[end] > 0.5 * (1 - 5e-5)) ++end;
    EXPECT_NEAR(double(end - at), 4410 + 2, 3);
    // The frame found has already decayed once, hence k + 1. The last frames are still near 0.03,
    // far above the knee.
    for (std::size_t k = 0; end + k < n; k += 1001)
      EXPECT_NEAR(y[end + k], 0.5 * std::exp(-(double(k) + 1) / kRate / 0.2027), 1e-3 * y[end + k]) << k;
  }
  {
    SCOPED_TRACE("adaptive short release: first peak 0.5 gives S = 1.2, τ = 3.6 ms");
    const std::size_t n = 2000, at = 100;
    std::vector<float> key(n, 0.0f);
    key[at] = 0.5f;
    const auto r =
        render("Ferrolux_ST", channels({constant(n, 0.25f), constant(n, 0.25f), key, constant(n, 0)}),
               with({"--param", "1=0", "--param", "2=0", "--param", "3=0"}));
    const auto y = smoothedKey(r.audio, 0.25, t);
    // Counted from the frame after the peak, as there is no hold. τ is about 159 frames, so k =
    // 600 has fallen to 0.011, still above the knee.
    for (std::size_t k : {20, 100, 300, 600})
      EXPECT_NEAR(y[at + 1 + k], 0.5 * std::exp(-double(k) / kRate / 0.0036), 0.01 * y[at + 1 + k]) << k;
  }
}

// s from the shaped gain, then the ramp value r from the smoothing s' = s + (r − s) · 0.05.
std::vector<double> rampOf(const std::vector<float>& out, float level) {
  // Every frame must have been fed at the given level. The first entry of r has no predecessor and
  // stays 0.
  std::vector<double> s, r(out.size(), 0.0);
  // Undoes the shaping 1 − (1 − s)³ to get the smoothed gain behind the output.
  for (float v : out) s.push_back(1 - std::cbrt(1 - double(v) / level));
  // Solves the smoothing for r. Dividing by 0.05 makes rounding errors up to about twenty times
  // larger, which is why slopes are fitted over many frames and not taken from two neighbours.
  for (std::size_t i = 1; i < s.size(); ++i) r[i] = (s[i] - 0.95 * s[i - 1]) / 0.05;
  return r;
}

// Least-squares slope per frame over from..to − 1. It needs at least two frames, or the divisor is
// 0.
double slopeOf(const std::vector<double>& y, std::size_t from, std::size_t to) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = double(to - from);
  for (std::size_t i = from; i < to; ++i) sx += i, sy += y[i], sxx += double(i) * i, sxy += i * y[i];
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

TEST(DynamicsPlugins, StereoCompressorRampsAndLimiterRecovery) {
  // The loud part lies above the threshold of 0.0602 and the quiet parts at 0.05 below it, so the
  // gain target is 0.28 in the middle and 1 on both sides. Each part is long enough for its ramp
  // to be seen.
  const std::size_t quiet1 = 2000, loud = 30000, quiet2 = 40000, n = quiet1 + loud + quiet2;
  std::vector<float> x(n, 0.05f);
  std::fill(x.begin() + quiet1, x.begin() + quiet1 + loud, 0.6f);
  const auto r = render("Quintabor", channels({x, x}),
                        {"--param", "0=0.5", "--param", "1=0.2", "--param", "2=0", "--param", "3=0.5",
                         "--param", "4=0.5", "--param", "5=0.125"});
  // A curve that maps the time parameter's 0.5 to 0.924. With it the fall moves 2.95e-4 per frame,
  // and the rise has a rate of about 2.99e-5.
  const double m = (1 - std::exp(-2.5)) / (1 - std::exp(-5.0));
  const double ka = 1 / ((1 - m + 0.001) * kRate), kr = 1 / (10 * (1 - m + 0.0001) * kRate);
  const double T = -0.2 * std::log10(0.5), g = (T + (0.6 - T) * 0.2) / 0.6;
  // This part also holds the quiet start, which is divided by the wrong level in rampOf; nothing
  // before the loud section is read from it.
  std::vector<float> fallPart(r.audio.channels[0].begin(), r.audio.channels[0].begin() + quiet1 + loud);
  // Full scale to target is 0.72, about 2440 frames of ramp. The fit from 200 to 2000 starts after
  // the smoothing has died out and stops before the ramp reaches its target.
  const auto fall = rampOf(fallPart, 0.6f);
  // The fall runs down by Ka · (its starting level 1) per sample until it meets the target gain.
  EXPECT_NEAR(slopeOf(fall, quiet1 + 200, quiet1 + 2000), -ka, 0.02 * ka);
  EXPECT_NEAR(fall[quiet1 + loud - 1], g, 1e-3);
  // The rise climbs by (target − where the rise started) · Kr per sample.
  std::vector<float> risePart(r.audio.channels[0].begin() + quiet1 + loud, r.audio.channels[0].end());
  // At about 2.1e-5 per frame the gain climbs by 0.43 in 20000 frames, so the fitted stretch ends
  // well before 1.
  const auto rise = rampOf(risePart, 0.05f);
  EXPECT_NEAR(slopeOf(rise, 200, 20000), (1 - (g - ka)) * kr, 0.02 * (1 - g) * kr);

  // The limiter: a peak pulls the gain to 0.5; slope 0.04 brings it back to 0.9999 in about 6930 frames.
  const std::size_t peakAt = 100, frames = 9000;
  std::vector<float> l(frames, 0.1f), rr(frames, 0.1f);
  // Twice the ceiling of 0.9999, so the gain has to go to exactly one half.
  l[peakAt] = 1.9998f;
  const auto lim = render("Stovanik", channels({l, rr}), {});
  EXPECT_FLOAT_EQ(lim.audio.channels[0][peakAt - 1], 0.1f * 0.9999f);
  EXPECT_NEAR(lim.audio.channels[1][peakAt] / 0.1f, 0.5, 1e-6);  // both channels share the gain
  // Counts on the left channel until the output is back at its level before the peak. The bound
  // ends the search if the gain never recovers.
  std::size_t back = peakAt + 1;
  while (back < frames && lim.audio.channels[0][back] < 0.1f * 0.9999f) ++back;
  // The gain grows by a constant factor per frame, so the count is a ratio of logarithms. The
  // factor is formed in float first: 1.0001 rounds to the nearest float step, and over thousands
  // of frames that shifts the count.
  const double expected = std::log(0.9999 / 0.5) / std::log(double(1.0f + 0.0025f * 0.04f));
  EXPECT_NEAR(double(back - peakAt), expected, 0.005 * expected);
  EXPECT_NEAR(expected, 6930, 5);
}

// The signals are noise with different seeds, so a channel that ends up in the wrong place cannot
// match by chance.
TEST(DynamicsPlugins, SideChainRouting) {
  const std::size_t n = 8192;
  const auto mainL = noise(n, 0.5f, 1), mainR = noise(n, 0.5f, 2), keyA = noise(n, 0.8f, 3),
             keyB = noise(n, 0.3f, 4), silent = constant(n, 0.0f);
  {
    SCOPED_TRACE("a silent key leaves the range floor");
    const auto st = render("Ferrolux_ST", channels({mainL, mainR, silent, silent}), {"--param", "5=0.25"});
    const auto mn = render("Ferrolux_mono", channels({mainL, silent}), {"--param", "5=0.25"});
    for (std::size_t i = 0; i < n; i += 13) {
      EXPECT_FLOAT_EQ(st.audio.channels[0][i], 0.25f * mainL[i]);
      EXPECT_FLOAT_EQ(st.audio.channels[1][i], 0.25f * mainR[i]);
      EXPECT_FLOAT_EQ(mn.audio.channels[0][i], 0.25f * mainL[i]);
      EXPECT_FLOAT_EQ(mn.audio.channels[1][i], 0.25f * mainL[i]);
    }
  }
  {
    SCOPED_TRACE("\"closs\" swaps the pairs");
    const std::vector<std::string> args = {"--param", "0=0.6", "--param", "5=0.1"};
    auto crossed = args;
    crossed.insert(crossed.end(), {"--param", "11=1"});
    const auto straight = render("Ferrolux_ST", channels({mainL, mainR, keyA, keyB}), args);
    const auto closs = render("Ferrolux_ST", channels({keyA, keyB, mainL, mainR}), crossed);
    // Compared bit for bit: with the inputs swapped and the switch on, the same arithmetic must
    // run on the same samples.
    EXPECT_EQ(straight.audio.channels, closs.audio.channels);
    const auto monoStraight = render("Ferrolux_mono", channels({mainL, keyA}), args);
    const auto monoCloss = render("Ferrolux_mono", channels({keyA, mainL}), crossed);
    EXPECT_EQ(monoStraight.audio.channels, monoCloss.audio.channels);
    // Makes sure the gate did something; a library that only passed its main input through would
    // otherwise match too.
    EXPECT_NE(straight.audio.channels[0], mainL);
  }
  {
    SCOPED_TRACE("the compressor adds the key at its KeyListen level");
    // Both mains are silent, so what comes out is the key alone, each side in its own channel.
    const auto keyOnly = render("HarnacleSt", channels({silent, silent, keyA, keyB}), {"--param", "6=0.5"});
    for (std::size_t i = 0; i < n; i += 7) {
      EXPECT_FLOAT_EQ(keyOnly.audio.channels[0][i], 0.5f * keyA[i]);
      EXPECT_FLOAT_EQ(keyOnly.audio.channels[1][i], 0.5f * keyB[i]);
    }
    // A key below the knee leaves g = 1: output gain · main + level · key.
    const auto quietKey = noise(n, 0.01f, 5);
    const auto both =
        render("HarnacleMn", channels({mainL, quietKey}), {"--param", "6=0.25", "--param", "5=0.25"});
    for (std::size_t i = 0; i < n; i += 7)
      EXPECT_NEAR(both.audio.channels[1][i], 0.5f * mainL[i] + 0.25f * quietKey[i], 1e-6);
  }
}

// KeyListen outputs the filtered key: the spectrum of white noise through it is the two biquads'.
TEST(DynamicsPlugins, KeyListenSpectrumFollowsTheKeyFilter) {
  // A power of two makes the bins about 0.67 Hz wide. The mains are silent, so the output is only
  // the filtered key.
  const std::size_t n = 1 << 16;
  const auto key = noise(n, 0.5f, 11), silent = constant(n, 0.0f);
  const float lowV = 0.5f, highV = 0.25f;
  const auto r = render(
      "Ferrolux_ST", channels({silent, silent, key, key}),
      {"--param", "6=1", "--param", "7=" + std::to_string(lowV), "--param", "8=" + std::to_string(highV)});
  // Magnitude of one second-order filter at f, low-pass or high-pass with cut-off fc. Both types
  // share the feedback part, and the last feed-forward coefficient equals the first, so b0 serves
  // twice.
  auto response = [](double f, double fc, bool high) {
    const double w = 6.283 * fc / kRate, c = std::cos(w),
                 alpha = high ? std::sin(w) * 0.7072136 : std::sin(w) / (2 * 0.707);
    const double a0 = 1 + alpha, b0 = (high ? (1 + c) : (1 - c)) / 2 / a0,
                 b1 = (high ? -(1 + c) : (1 - c)) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    const double o = 2 * M_PI * f / kRate;
    const std::complex<double> z1 = std::polar(1.0, -o), z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b0 * z2) / (1.0 + a1 * z1 + a2 * z2));
  };
  // The parameter's square root bends the scale before the power is taken. 0.5 gives a low-pass
  // cut-off of about 1118 Hz and 0.25 a high-pass cut-off of about 160 Hz, so the frequencies
  // tested include both cut-offs.
  const double low = std::pow(19981.0, std::sqrt(double(lowV))) + 19,
               high = std::pow(19981.0, std::sqrt(double(highV))) + 19;
  for (double f : {60.0, 160.0, 400.0, 1118.0, 2500.0, 6000.0}) {
    // Energy ratio over a band of bins around f.
    const int centre = int(std::lround(f * n / kRate));
    double in = 0, out = 0, weighted = 0;
    // 25 bins, about 17 Hz wide. Summing them evens out bins where the noise happens to hold
    // little energy.
    for (int b = centre - 12; b <= centre + 12; ++b) {
      std::complex<double> X, Y;
      const double o = -2 * M_PI * b / n;
      // The phase is turned by one multiplication per frame, which gives the single bin directly.
      // Only a few bins are needed, so no full transform is made.
      std::complex<double> rot(1, 0), step = std::polar(1.0, o);
      for (std::size_t i = 0; i < n; ++i, rot *= step)
        X += double(key[i]) * rot, Y += double(r.audio.channels[0][i]) * rot;
      in += std::norm(X);
      out += std::norm(Y);
      // The two filters run in series, so their magnitudes multiply. The square weights the energy
      // this very noise has in the bin, and its randomness drops out of the comparison.
      const double h = response(b * kRate / n, low, false) * response(b * kRate / n, high, true);
      weighted += h * h * std::norm(X);
    }
    EXPECT_NEAR(10 * std::log10(out / in), 10 * std::log10(weighted / in), 0.25) << f << " Hz";
  }
}

TEST(DynamicsPlugins, LimiterCeiling) {
  const std::size_t n = 44100;
  std::vector<float> l = noise(n, 0.3f, 21), r = noise(n, 0.3f, 22);
  for (std::size_t i = 2000; i < 6000; ++i) l[i] = (i / 50) % 2 ? 3.981f : -3.981f;  // +12 dB square burst
  // The spikes hit the channels one frame apart with opposite signs and different heights, so the
  // gain has to follow a second, larger peak at once.
  for (std::size_t i = 9000; i < 40000; i += 3001) r[i] = 8.0f, l[i + 1] = -16.0f;   // single-sample spikes
  std::fill(l.begin() + 20000, l.begin() + 24000, 2.0f);                             // DC steps
  // Overlaps the left channel's DC for 2000 frames, which puts steady overloads of opposite sign
  // in both channels together.
  std::fill(r.begin() + 22000, r.begin() + 26000, -3.0f);
  const Audio in = channels({l, r});
  struct Case {
    std::vector<std::string> args;
    float ceiling;
    double limitValue;
  } cases[] = {
      {{}, 0.9999f, 1.0},
      {{"--program", "1", "--param", "1=0.5"}, 0.5f, 0.5},
      {{"--program", "0", "--param", "1=0.5", "--param", "0=0.7"},
       0.9999f,
       1.0},  // the first program is fixed
  };
  for (const auto& c : cases) {
    const auto out = render("Stovanik", in, c.args);
    float highest = 0;
    for (const auto& ch : out.audio.channels)
      for (float v : ch) highest = std::max(highest, std::fabs(v));
    // The upper bound is the ceiling plus one float step. The lower bound below keeps a limiter
    // that merely turns everything down from passing.
    EXPECT_LE(highest, std::nextafter(c.ceiling, 2.0f));
    EXPECT_GE(highest, c.ceiling * 0.999f);
    // Read from the metadata printed after the render, so it shows that the first program kept its
    // limit although the arguments asked for 0.5.
    EXPECT_DOUBLE_EQ(parameterValue(out.out, 1), c.limitValue);
  }
  // Frame 0 also shows the order inside a frame: the left sample leaves at gain 0.5 although the
  // right one needs 0.25. A right peak lowers the gain only after the left sample is out, while a
  // left peak reaches the right sample of the same frame.
  const auto half = render("Stovanik", channels({constant(100, 0.2f), constant(100, 2.0f)}),
                           {"--program", "1", "--param", "1=0.5"});
  EXPECT_FLOAT_EQ(half.audio.channels[0][0], 0.1f);  // a quiet signal at half its level
  EXPECT_FLOAT_EQ(half.audio.channels[1][0], 0.5f);  // 2.0 at gain 0.25
}

// State carried between blocks must not depend on where the host cuts them, so the results have to
// be equal to the last bit.
TEST(DynamicsPlugins, HostBlockSizesGiveTheSameOutput) {
  const std::size_t n = 12000;
  std::vector<float> a = noise(n, 0.9f, 31), b = noise(n, 0.2f, 32), c = noise(n, 0.7f, 33),
                     d = noise(n, 0.1f, 34);
  for (std::size_t i = 3000; i < 5000; ++i) a[i] *= 3, c[i] = 0;  // loud and silent passages
  std::fill(c.begin() + 8000, c.end(), 0.0f);
  struct Case {
    const char* library;
    std::vector<std::string> args;
  } cases[] = {
      {"Ferrolux_ST", {"--param", "0=0.6", "--param", "4=0.3", "--param", "5=0.2"}},
      {"Ferrolux_mono", {"--program", "1"}},
      {"HarnacleSt", {"--program", "2"}},
      {"HarnacleMn", {"--param", "4=0"}},
      {"Quintabor", {"--param", "2=0.6"}},
      {"Stovanik", {}},
  };
  // The same four channels go to every library, also to those with two inputs.
  const Audio in = channels({a, b, c, d});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.library);
    std::vector<std::vector<float>> first;
    // The first size, one frame at a time, sets the reference. 12000 is not a multiple of 37, 512
    // or 4096, so those runs also end in a shorter block.
    for (const char* block : {"1", "37", "512", "1000", "4096"}) {
      auto args = k.args;
      args.insert(args.end(), {"--block", block});
      const auto r = render(k.library, in, args);
      if (first.empty())
        first = r.audio.channels;
      else
        EXPECT_EQ(r.audio.channels, first) << "block " << block;
    }
    auto accumulating = k.args;
    accumulating.push_back("--accumulate");  // the host clears the outputs, so adding gives the same
    EXPECT_EQ(render(k.library, in, accumulating).audio.channels, first) << "accumulating";
  }
}

TEST(DynamicsPlugins, MetersAfterTheRender) {
  const std::size_t n = 5000;
  const auto main = noise(n, 0.5f, 41), silent = constant(n, 0.0f);
  // Gate: half the highest gain of the last block (range 0.3, silent key).
  const auto gate = render("Ferrolux_ST", channels({main, main, silent, silent}), {"--param", "5=0.3"});
  EXPECT_NEAR(parameterValue(gate.out, 9), 0.15, 1e-6);
  // Side-chain compressor: 1 − the lowest gain; a DC key of 0.5 with the default program.
  const auto comp = render("HarnacleSt", channels({main, main, constant(n, 0.5f), silent}), {});
  // The default threshold parameter 0.7 is 10^-0.9 = 0.126, or -18 dB. With the key at 0.5 and
  // ratio 0.5 the gain is 0.402 and the meter shows 0.598.
  const double t = std::pow(10.0, 3 * 0.7 - 3);
  EXPECT_NEAR(parameterValue(comp.out, 8), 1 - t / (t + (0.5 - t) * 0.5), 1e-4);
  // Stereo compressor: the meters go out after 3677 frames, then every 3676.
  std::vector<float> x(8000, 0.25f);
  std::fill(x.begin() + 3677, x.end(), 0.5f);
  x[7353] = 0.9f;
  // 7353 = 3677 + 3676 is the second update. One frame less leaves the meter at the first
  // interval's 0.25; the full count brings in the 0.5 of the second.
  for (auto [frames, level] : {std::pair{7352, 0.25}, std::pair{7353, 0.5}}) {
    const std::vector<float> part(x.begin(), x.begin() + frames);
    const auto r = render("Quintabor", channels({part, part}), {"--param", "7=0"});  // bypass: out = in
    // The same peak on two scales: this meter spans 100 dB and the next one 30 dB. A level of 0.25
    // is -12 dB and reads 0.880 here and 0.599 there.
    EXPECT_NEAR(parameterValue(r.out, 9), 1 + 20 * std::log10(level) / 100, 1e-5) << frames;
    EXPECT_NEAR(parameterValue(r.out, 10), 1 + 20 * std::log10(level) / 30, 1e-5) << frames;
    EXPECT_EQ(parameterValue(r.out, 8), 1.0) << "no reduction in bypass";
  }
  // Silence and all-negative intervals stay inside 0..1.
  for (float v : {0.0f, -0.5f}) {
    // The logarithm of silence is minus infinity, so the meters have to be held at the bottom of
    // their range.
    const auto r = render("Quintabor", channels({constant(8000, v), constant(8000, v)}), {});
    for (int index = 8; index <= 13; ++index) {
      const double m = parameterValue(r.out, index);
      // A NAN, from a missing or null value, fails both comparisons and so fails the check.
      EXPECT_TRUE(m >= 0 && m <= 1) << index << " " << m;
    }
    // Holds for the constant -0.5 as well: this meter follows positive samples only.
    EXPECT_EQ(parameterValue(r.out, 9), 0.0);
    if (v == 0.0f) {
      EXPECT_EQ(parameterValue(r.out, 8), 1.0) << "no reduction of silence";
    }
  }
}

}  // namespace
