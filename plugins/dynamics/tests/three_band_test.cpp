// The three-band compressor: its filters, band compressors and output limiter in process, and the whole
// library in vst2host child processes on WAV files written here, against the formulas of its design.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "plugins/dynamics/three_band_channel.h"
#include "plugins/dynamics/three_band_dynamics.h"
#include "plugins/dynamics/three_band_effect.h"
#include "plugins/dynamics/three_band_filters.h"
#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

using namespace sorv::dynamics;
using sorv::vst2host::Audio;

// The default rate of every helper that takes one. It is also the rate the expected sample counts
// assume, such as 441000 samples for ten seconds.
constexpr double kFs = 44100.0;
constexpr double kPi = 3.14159265358979323846;
// A band's output gain is 8^x − 1, so x = 1/3 gives 2 − 1 = 1. A band at this setting passes at
// unity, which is why the value fills so much of the factory table.
constexpr float kThird = 1.0f / 3.0f;

// ----- helpers -----

using Signal = std::vector<float>;

// Evaluates the Fourier sum directly at one frequency, so f need not fall on a bin of any
// transform length. At f = 0 it is the plain sum of the samples, the gain at DC. The response has
// to be complete in h, because whatever was cut off is missing from the sum.
double magnitudeAt(const std::vector<double>& h, double f, double fs = kFs) {
  std::complex<double> sum = 0;
  for (std::size_t n = 0; n < h.size(); ++n) sum += h[n] * std::polar(1.0, -2.0 * kPi * f * double(n) / fs);
  return std::abs(sum);
}

// Copies at most count samples starting at from. A start past the end gives an empty vector, and a
// count larger than what is left just stops at the end.
std::vector<double> toDouble(const Signal& s, std::size_t from = 0, std::size_t count = SIZE_MAX) {
  std::vector<double> d;
  for (std::size_t i = from; i < s.size() && d.size() < count; ++i) d.push_back(s[i]);
  return d;
}

// Each point is a fixed factor above the one before, so every octave gets the same number of
// probes. From 20 to 20000 Hz with 40 points the factor is 1000^(1/39), about 1.19. The count must
// be at least 2, since the exponent divides by count − 1.
std::vector<double> logFrequencies(double from, double to, int count) {
  std::vector<double> f;
  for (int i = 0; i < count; ++i) f.push_back(from * std::pow(to / from, double(i) / (count - 1)));
  return f;
}

// Maps a corner parameter in 0 to 1 to Hz: 0 gives 1 + 19 = 20, 0.5 gives 19981^0.7071 + 19, about
// 1118, and 1 gives 20000. The square root spends more of the range on the high frequencies.
double corner(double x) {
  return std::pow(19981.0, std::sqrt(x)) + 19.0;
}

// The windowed design of a piecewise-linear zero-phase response (points in Hz and gain, 0 outside them),
// integrated numerically, so that the closed forms of the filters are checked by other means.
std::vector<double> windowedDesign(const std::vector<std::pair<double, double>>& points, double fs = kFs) {
  // Finds the first segment whose right end is at or beyond f and interpolates along it. The
  // points must therefore be in rising order of frequency.
  auto response = [&](double f) {
    if (f < points.front().first || f > points.back().first) return 0.0;
    for (std::size_t k = 1; k < points.size(); ++k)
      if (f <= points[k].first) {
        const auto [f0, g0] = points[k - 1];
        const auto [f1, g1] = points[k];
        // Two points at the same frequency form a vertical step. It takes the gain of the later
        // point, which also avoids dividing by a zero width.
        return f1 == f0 ? g1 : g0 + (g1 - g0) * (f - f0) / (f1 - f0);
      }
    return 0.0;
  };
  // The power series of the Bessel function: term holds (x/2)^k / k! and the sum collects its
  // squares. At the largest argument used here, 5.10226, the fifteenth square is around 1e-12, so
  // stopping there costs nothing in double precision.
  auto i0 = [](double x) {
    double sum = 1, term = 1;
    for (int k = 1; k <= 15; ++k) term *= x / 2 / k, sum += term * term;
    return sum;
  };
  constexpr int kSteps = 40000;
  std::vector<double> h(kFirTaps);
  for (int i = 0; i < kFirTaps; ++i) {
    const int n = i - kFirCentre;
    double sum = 0;
    // The trapezoidal rule over angles 0 to pi, with both end points at half weight. Half the
    // circle and a cosine are enough because a zero-phase response is even in frequency.
    for (int s = 0; s <= kSteps; ++s) {
      const double theta = kPi * s / kSteps;
      const double w = (s == 0 || s == kSteps) ? 0.5 : 1.0;
      sum += w * response(theta * fs / (2 * kPi)) * std::cos(n * theta);
    }
    // Runs from −1 at the first tap to 1 at the last. At the ends the window is 1 / I0(5.10226),
    // about 0.034, so the outer taps are small but not zero. The max keeps a rounding error there
    // from putting a negative number under the root.
    const double r = double(n) / kFirCentre;
    h[i] = sum * (kPi / kSteps) / kPi * i0(5.10226 * std::sqrt(std::max(0.0, 1 - r * r))) / i0(5.10226);
  }
  return h;
}

// The ramp falls from full gain at 0.83·fc to nothing at 1.17·fc, so the gain at fc itself is one
// half: for 1118 Hz it runs from 928 to 1308 Hz. The upper end stays 1 Hz below half the rate,
// which for 20 kHz at 44.1 kHz means 22049 instead of 23400.
std::vector<std::pair<double, double>> lowpassPoints(double fc, double fs = kFs) {
  return {{0, 1}, {0.83 * fc, 1}, {std::min(1.17 * fc, fs / 2 - 1), 0}};
}
// The mirror image of the low-pass ramp. Without the last point at half the rate the response
// would drop to 0 above the ramp, since windowedDesign takes everything outside the points as 0.
std::vector<std::pair<double, double>> highpassPoints(double fc, double fs = kFs) {
  return {{0.83 * fc, 0}, {std::min(1.17 * fc, fs / 2 - 1), 1}, {fs / 2, 1}};
}
// Holds only while 1.17·fl is not above 0.83·fu. Closer edges would put the points out of order,
// so the triangle test builds its own list of points.
std::vector<std::pair<double, double>> bandpassPoints(double fl, double fu, double fs = kFs) {
  return {{0.83 * fl, 0}, {1.17 * fl, 1}, {0.83 * fu, 1}, {std::min(1.17 * fu, fs / 2 - 1), 0}};
}

// The response of the fourth-order IIR filters: two biquads with s·0.9242144 and s·0.38255545.
double iirMagnitude(double fc, double f, bool highpass, double fs = kFs) {
  // Evaluates the transfer function on the unit circle instead of running a filter. At f = fc a
  // section's gain is 1 / (2k) for its factor k, so 0.541 and 1.307, and their product is 0.707:
  // the pair is 3 dB down at the corner.
  const double w = 2 * kPi * fc / fs, c = std::cos(w), s = std::sin(w);
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / fs), z2 = z1 * z1;
  double m = 1;
  for (double alpha : {s * 0.9242144, s * 0.38255545}) {
    // The outer coefficients are equal and the middle one is twice as large, negative for the
    // high-pass. That puts a double zero at half the rate for the low-pass and at DC for the
    // high-pass.
    const double b0 = highpass ? (1 + c) / 2 : (1 - c) / 2, b1 = highpass ? -(1 + c) : 1 - c;
    m *= std::abs((b0 + b1 * z1 + b0 * z2) / ((1 + alpha) - 2 * c * z1 + (1 - alpha) * z2));
  }
  return m;
}

// Returns the left channel's impulse response after checking that the right one is identical. The
// filter works in place here, with the same buffers as input and output. It keeps its state
// afterwards, so a filter that is to be used again needs reset() first.
template <class Filter>
Signal impulseThrough(Filter& f, int frames = 256) {
  // Values set through setParameter are only staged. Without this call the filter would still run
  // with its previous design.
  f.takeStaged();
  Signal l(frames, 0.0f), r(frames, 0.0f);
  l[0] = r[0] = 1.0f;
  float* pair[2] = {l.data(), r.data()};
  f.process(pair, pair, frames);
  EXPECT_EQ(l, r);
  return l;
}

// The largest magnitude in the half-open range from..to, or 0 when the range is empty. Callers
// pass a start to leave out the time a compressor needs to settle.
double peakOf(const Signal& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  double p = 0;
  for (std::size_t i = from; i < s.size() && i < to; ++i) p = std::max(p, double(std::fabs(s[i])));
  return p;
}

// ----- band-split filters -----

TEST(ThreeBandFilters, FirImpulsesPeakAtTheCentreAndEqualTheWindowedDesigns) {
  // The low-pass and the band-pass keep their default corners, 0.5 for the first and 0.3 and 0.7
  // for the second. The expected points below depend on those defaults.
  FirLowpass low;
  FirHighpass high;
  high.setParameter(kHighpassCornerId, 0.5f);
  FirBandpass band;
  FirLowpass wide;
  wide.setParameter(kLowpassCornerId, 1.0f);  // 20 kHz: the upper end clamps to 22049 Hz
  const struct {
    const char* name;
    Signal h;
    std::vector<std::pair<double, double>> points;
  } cases[] = {
      {"low-pass 1118 Hz", impulseThrough(low), lowpassPoints(corner(0.5))},
      {"high-pass 1118 Hz", impulseThrough(high), highpassPoints(corner(0.5))},
      {"band-pass 246 to 3983 Hz", impulseThrough(band), bandpassPoints(corner(0.3), corner(0.7))},
      {"low-pass 20 kHz", impulseThrough(wide), {{0, 1}, {16600, 1}, {22049, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int peak = 0;
    for (int i = 0; i < int(c.h.size()); ++i)
      if (std::fabs(c.h[i]) > std::fabs(c.h[peak])) peak = i;
    // A peak at the centre tap together with mirrored taps means linear phase with a delay of
    // kFirCentre samples. The comparison of magnitudes further down would not notice a shift in
    // time.
    EXPECT_EQ(peak, kFirCentre);
    for (int k = 1; k <= kFirCentre; ++k) EXPECT_NEAR(c.h[kFirCentre - k], c.h[kFirCentre + k], 1e-6) << k;
    // The 256 frames are longer than the filter, so the remainder has to be exactly 0 and the
    // whole response lies inside the captured signal.
    for (int i = kFirTaps; i < int(c.h.size()); ++i) ASSERT_EQ(c.h[i], 0.0f) << i;
    const auto design = windowedDesign(c.points);
    for (double f : logFrequencies(20, 20000, 40))
      EXPECT_NEAR(magnitudeAt(toDouble(c.h), f), magnitudeAt(design, f), 2e-4) << f << " Hz";
  }
  EXPECT_NEAR(magnitudeAt(toDouble(cases[0].h), 0), 1.0, 0.01);  // DC
  // The corner is the middle of the ramp, so half gain is expected. The tolerance is wider than in
  // the loop above because this compares with the ideal shape, which a filter of this length only
  // approximates.
  EXPECT_NEAR(magnitudeAt(toDouble(cases[0].h), 1118), 0.5, 0.02);
  for (double f : {100.0, 1118.0, 3000.0})  // the high-pass is close to the complement
    EXPECT_NEAR(magnitudeAt(toDouble(cases[1].h), f) + magnitudeAt(toDouble(cases[0].h), f), 1.0, 0.02) << f;
}

TEST(ThreeBandFilters, BandpassTriangleAndCrossedEdges) {
  // Equal edges: the rising and falling ramps meet below full gain.
  FirBandpass triangle;
  triangle.setParameter(kHighpassCornerId, 0.6f);
  triangle.setParameter(kLowpassCornerId, 0.6f);
  const double f = corner(0.6);
  // The slopes of the two ramps, in gain per Hz. Each covers 0.34·f, one rising from 0.83·f and
  // the other falling to 1.17·f.
  const double g1 = 1 / (0.34 * f), g2 = 1 / (-0.34 * f);
  // Setting g1·(x − 0.83f) equal to g2·(x − 1.17f) gives the crossing. With equal and opposite
  // slopes it lies halfway, at f, where the rising ramp has reached 0.17 / 0.34 = 0.5. The
  // triangle's top is therefore at half gain.
  const double xf = (g1 * 0.83 * f - g2 * 1.17 * f) / (g1 - g2);
  const double xg = (xf - 0.83 * f) * g1;
  EXPECT_NEAR(xf, f, 1e-6 * f);
  EXPECT_NEAR(xg, 0.5, 1e-9);
  const auto design = windowedDesign({{0.83 * f, 0}, {xf, xg}, {1.17 * f, 0}});
  const Signal h = impulseThrough(triangle);
  for (double probe : logFrequencies(50, 20000, 30))
    EXPECT_NEAR(magnitudeAt(toDouble(h), probe), magnitudeAt(design, probe), 2e-4) << probe;

  // The lower edge far above the upper one: 0.83·fl above 1.17·fu leaves every coefficient 0.
  FirBandpass crossed;
  // These settings are about 12040 Hz for the lower edge and 246 Hz for the upper. The rise would
  // start near 9993 Hz and the fall end near 288 Hz, so no frequency is passed.
  crossed.setParameter(kHighpassCornerId, 0.9f);
  crossed.setParameter(kLowpassCornerId, 0.3f);
  // The first loop reads the coefficients without a takeStaged() call, and the second sends an
  // impulse through the design once it has been taken.
  for (float v : crossed.coefficients().h) EXPECT_EQ(v, 0.0f);
  for (float v : impulseThrough(crossed)) EXPECT_EQ(v, 0.0f);
}

TEST(ThreeBandFilters, KaiserWindowIsSharedAndCounted) {
  // The count belongs to the whole process, so the test compares with the value it finds and does
  // not assume 0.
  const int before = KaiserWindow::users();
  {
    FirLowpass a;
    FirBandpass b;
    EXPECT_EQ(KaiserWindow::users(), before + 2);
    std::vector<std::thread> threads;
    // Four threads build and destroy 200 filters while a and b hold the window. An increment or
    // decrement lost between threads would leave the count off after the joins, and the count can
    // be read only once the threads have finished.
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([] {
        for (int i = 0; i < 50; ++i) FirHighpass h;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(KaiserWindow::users(), before + 2);
  }
  EXPECT_EQ(KaiserWindow::users(), before);
  // A tolerance of 0 asks for exactly 1, because every term of the series after the first vanishes
  // at 0.
  EXPECT_NEAR(KaiserWindow::besselI0(0.0f), 1.0f, 0.0f);
  EXPECT_NEAR(KaiserWindow::besselI0(5.10226f), 29.8492, 1e-3);  // I0(β)
  EXPECT_NEAR(KaiserWindow::besselI0(1.0f), 1.2660659, 1e-6);
}

TEST(ThreeBandFilters, IirSectionsFollowTheirFormulasAndStayStable) {
  // The low rates force the limit on the corner. At 32000 Hz, x = 1 asks for 20000 Hz but gets
  // 0.49 · 32000 = 15680, and at 22050 Hz, x = 0.95 asks for about 15570 and gets 10804.5. At
  // 44100 Hz the limit of 21609 leaves even 20 kHz as it is.
  struct Case {
    float rate, x;
    bool highpass;
  } cases[] = {
      {44100, 0.3f, false}, {44100, 0.75f, true}, {44100, 1.0f, false},
      {32000, 1.0f, false}, {32000, 1.0f, true},  {22050, 0.95f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, x " << c.x << (c.highpass ? " high" : " low"));
    // The high-pass is handled through a pointer to the low-pass type, so the calls below have to
    // reach the right design through that base type.
    std::unique_ptr<IirLowpass> f =
        c.highpass ? std::make_unique<IirHighpass>() : std::make_unique<IirLowpass>();
    f->setSampleRate(c.rate);
    f->setParameter(c.highpass ? kHighpassCornerId : kLowpassCornerId, c.x);
    EXPECT_FLOAT_EQ(f->getParameter(c.highpass ? kHighpassCornerId : kLowpassCornerId), c.x);
    // 8192 frames give the response time to die away. The decay check needs that, and so does the
    // transform, which would otherwise see a cut-off tail.
    const Signal h = impulseThrough(*f, 8192);
    for (float v : h) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(std::fabs(h.back()), 1e-6f);  // decays
    const double fc = std::min(corner(c.x), 0.49 * c.rate);
    for (double probe : logFrequencies(30, c.rate * 0.45, 12)) {
      const double expected = iirMagnitude(fc, probe, c.highpass, c.rate);
      // Below −60 dB the float rounding of the samples is a noticeable part of the magnitude, and
      // a comparison in decibels would blow it up.
      if (expected < 1e-3) continue;
      EXPECT_NEAR(20 * std::log10(magnitudeAt(toDouble(h), probe, c.rate)), 20 * std::log10(expected), 0.05)
          << probe << " Hz";
    }
  }
}

TEST(ThreeBandFilters, TailsReportAndClear) {
  IirLowpass iir;
  FirLowpass fir;
  EXPECT_FALSE(iir.hasTail());
  EXPECT_FALSE(fir.hasTail());
  // Sixteen frames are too few for either filter to finish: the impulse is still inside the FIR
  // delay line, and the IIR sections are still ringing.
  impulseThrough(iir, 16);
  impulseThrough(fir, 16);
  EXPECT_TRUE(iir.hasTail());
  EXPECT_TRUE(fir.hasTail());
  iir.reset();
  fir.reset();
  EXPECT_FALSE(iir.hasTail());
  EXPECT_FALSE(fir.hasTail());
  // A denormal input enters as 0.
  Signal l(64, 1e-40f), r(64, 1e-40f);
  float* pair[2] = {l.data(), r.data()};
  iir.process(pair, pair, 64);
  for (float v : l) EXPECT_EQ(v, 0.0f);
}

TEST(ThreeBandFilters, NewDesignsWaitForTheNextBlock) {
  FirLowpass f;
  const Signal before = impulseThrough(f);
  // Clears the impulse left from the first run, which would otherwise mix into the second. The
  // staged design survives the later reset(), as the last check shows.
  f.reset();
  f.setParameter(kLowpassCornerId, 0.9f);  // staged, not yet taken
  Signal l(256, 0.0f), r(256, 0.0f);
  l[0] = r[0] = 1.0f;
  float* pair[2] = {l.data(), r.data()};
  // Calls process() directly, because impulseThrough would take the staged design first and hide
  // the delay this test is about.
  f.process(pair, pair, 256);
  EXPECT_EQ(l, before);
  f.reset();
  EXPECT_NE(impulseThrough(f), before);
}

// ----- band compressor and output limiter -----

TEST(ThreeBandDynamics, SineSettlesAtTheKneeFormula) {
  // A threshold of 0.7 means 60 · (0.7 − 1) = −18 dB, or T = 0.1259, and a ratio of 0.5 means 2:1.
  // The peak of 0.5 then settles at 0.1259 / (0.1259 + 0.5 · 0.3741), about 0.40.
  struct Case {
    float threshold, ratio, knee, expected;
  } cases[] = {
      {0.7f, 0.5f, 0.8f, 0.40f},  // d stays above the knee end: T / (T + 0.5·(0.5 − T))
      {0.7f, 0.0f, 0.8f, 1.0f},   // ratio 0: no compression
      {1.0f, 1.0f, 0.8f, 1.0f},   // a threshold of 0 dB is never reached by a peak of 0.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
    BandCompressor comp;
    comp.setParameter(kBandThreshold, c.threshold);
    comp.setParameter(kBandRatio, c.ratio);
    comp.setParameter(kBandKnee, c.knee);
    comp.setParameter(kBandAttack, 0.1f);
    comp.setParameter(kBandRelease, 0.1f);
    comp.takeStaged();
    Signal l(44100), r(44100);
    for (int i = 0; i < 44100; ++i) l[i] = r[i] = 0.5f * std::sin(2 * kPi * 1000 * i / kFs);
    // Processing is in place, so the input is copied to have something to divide by later.
    Signal in = l;
    float* pair[2] = {l.data(), r.data()};
    // A hundred pieces of 10 ms, as a host would send them. The detector has to carry its level
    // from one to the next, or it would never settle.
    for (int pos = 0; pos < 44100; pos += 441) {
      float* piece[2] = {pair[0] + pos, pair[1] + pos};
      comp.process(piece, piece, 441);
    }
    double gain = 0;
    // Only samples near the crests count, since dividing by samples close to zero would make the
    // ratio meaningless. By sample 40000 the time constant of 0.109 s has passed more than eight
    // times.
    for (int i = 40000; i < 44100; ++i)
      if (std::fabs(in[i]) > 0.45f) gain = std::max(gain, double(l[i] / in[i]));
    EXPECT_NEAR(gain, c.expected, 0.015);
    if (c.expected == 1.0f) {
      // With no compression the reduction has to be exactly 0, not just small. Otherwise it is one
      // minus the gain, so 0.6 for a gain of 0.40.
      EXPECT_EQ(comp.getParameter(kBandReduction), 0.0f);
    } else {
      EXPECT_NEAR(comp.getParameter(kBandReduction), 1 - c.expected, 0.03);
    }
  }
  // The lambda returns the settings by value, so s remains valid after the detector inside it is
  // gone.
  const BandDetector::Settings s = [] {
    BandDetector d;
    d.setParameter(kBandThreshold, 0.7f);
    d.setParameter(kBandKnee, 0.8f);
    return d.settings();
  }();
  EXPECT_NEAR(s.threshold, 0.1259f, 1e-4);
  // The knee lies symmetrically in linear level: 0.1259 − 0.0501 and 0.1259 + 0.0501.
  EXPECT_NEAR(s.kneeStart, 0.0758f, 1e-4);
  EXPECT_NEAR(s.kneeEnd, 0.1760f, 1e-4);
}

TEST(ThreeBandDynamics, KneeJoinsBothSidesSmoothly) {
  for (float knee : {1.0f, 0.8f, 0.3f, 0.0f}) {
    BandDetector d;
    d.setParameter(kBandThreshold, 0.8f);
    d.setParameter(kBandKnee, knee);
    const auto& s = d.settings();
    // The knee is a parabola that stands in for the threshold, and over() is how far a level lies
    // above it. At the start it equals the level, so nothing is over. At the end it equals the
    // threshold, so the excess is the same as on the straight part beyond.
    auto over = [&](double x) { return x - (s.c2 * x * x + s.c1 * x + s.c0); };
    EXPECT_NEAR(over(s.kneeStart), 0.0, 1e-6) << knee;
    EXPECT_NEAR(over(s.kneeEnd), s.kneeEnd - s.threshold, 1e-6) << knee;
    // The knee parameter runs backwards: 1 is the narrowest knee, only 0.005 to either side of the
    // threshold, and smaller values widen it.
    if (knee == 1.0f) {
      EXPECT_NEAR(s.kneeStart, s.threshold - 0.005f, 1e-6);
      EXPECT_NEAR(s.kneeEnd, s.threshold + 0.005f, 1e-6);
    }
    // At 0 the knee is so wide that it begins at or below silence, so a kneeStart that is not
    // positive is a valid setting.
    if (knee == 0.0f) {
      EXPECT_LE(s.kneeStart, 0.0f);
    }
  }
}

TEST(ThreeBandDynamics, PeakReleasesToOneOverEAfterTauAndStopsAfterTenSeconds) {
  for (float release : {0.1f, 0.5f}) {
    BandDetector d;
    d.setParameter(kBandRelease, release);
    d.setParameter(kBandThreshold, 0.5f);
    d.takeStaged();
    // The release parameter in seconds: 0.1 becomes 0.109 s and 0.5 becomes 0.505 s. After that
    // time the level should be 0.8 / e, about 0.294.
    const double tau = 0.99 * release + 0.01;
    // Two channels feed one detector, and the larger magnitude sets the peak, here 0.8 from the
    // left. The silence after it lets that peak release.
    d.gain(0.8f, -0.3f);
    const int atTau = int(std::lround(tau * kFs));
    for (int i = 0; i < atTau; ++i) d.gain(0, 0);
    EXPECT_NEAR(d.level(), 0.8 * std::exp(-1.0), 1e-3) << release;
    // The held peak stays where it was while the level falls away from it, so the two must not be
    // used in place of each other.
    EXPECT_FLOAT_EQ(d.heldPeak(), 0.8f);
    // Ten seconds are 441000 samples, and ten more put the count just past the stop. From there
    // the level must not change at all, hence the exact comparison.
    for (int i = atTau; i < 441000 + 10; ++i) d.gain(0, 0);
    const float stopped = d.level();
    for (int i = 0; i < 1000; ++i) d.gain(0, 0);
    EXPECT_EQ(d.level(), stopped);
  }
  BandDetector fast, slow;
  slow.setParameter(kBandAttack, 1.0f);
  slow.takeStaged();
  // The attack sets the cutoff of a smoothing filter, and a longer attack means a lower one: 17000
  // Hz on a fresh detector and about 10 Hz at the slowest setting.
  EXPECT_FLOAT_EQ(fast.smoother().getCutoff(), 17000.0f);
  EXPECT_NEAR(slow.smoother().getCutoff(), 10.0f, 0.01f);
}

TEST(ThreeBandDynamics, LimiterSettlesOnSteadyLevels) {
  struct Case {
    float level, gain;
  } cases[] = {{0.5f, 1.0f}, {1.0f, 0.898f}, {1.5f, 0.649f}, {2.0f, 0.507f}};
  for (const auto& c : cases) {
    LimiterDetector d;
    // The same settings that OutputLimiter gives its own detectors, as the checks below confirm:
    // 0.98 is −1.2 dB, or 0.87096, and a release of 0.005 is 0.99 · 0.005 + 0.01 = 0.01495 s.
    for (auto [id, x] : {std::pair{kBandThreshold, 0.98f},
                         {kBandRatio, 0.75f},
                         {kBandAttack, 0.00003f},
                         {kBandRelease, 0.005f},
                         {kBandKnee, 0.9f}})
      d.setParameter(id, x);
    d.takeStaged();
    float g = 0;
    // A tenth of a second is more than six release times, so the last gain is the settled one. A
    // level of 0.5 lies below the knee start of 0.70131 and keeps its gain of 1.
    for (int i = 0; i < 4410; ++i) g = d.sampleGain(c.level);
    EXPECT_NEAR(g, c.gain, 0.0015) << c.level;
  }
  OutputLimiter limiter;
  EXPECT_NEAR(limiter.getDetector(0).settings().threshold, 0.87096f, 1e-5);
  EXPECT_NEAR(limiter.getDetector(0).settings().kneeStart, 0.70131f, 1e-5);
  EXPECT_NEAR(limiter.getDetector(0).settings().kneeEnd, 1.04062f, 1e-5);
  EXPECT_NEAR(limiter.getDetector(0).settings().attackCorner, 16175.0f, 1.0f);
  EXPECT_NEAR(limiter.getDetector(0).settings().releaseTime, 0.01495f, 1e-6);
  // The channels get different levels to show that each has its own detector: the loud right side
  // must not pull the left one down.
  Signal l(2000, 0.5f), r(2000, 2.0f);
  float* pair[2] = {l.data(), r.data()};
  limiter.process(pair, pair, 2000);
  // Without reduction the only change is the final factor of 0.99999, which keeps the top of the
  // soft clip below full scale.
  EXPECT_FLOAT_EQ(l.back(), 0.5f * 0.99999f);
  EXPECT_NEAR(r.back(), 0.99999f, 1e-4);  // 2.0 · 0.507 = 1.014, brought below full scale
  EXPECT_LT(r.back(), 1.0f);
  // The soft clip: joins the line at 0.998, reaches its top at 1.001, and never passes it.
  EXPECT_EQ(OutputLimiter::softClip(0.9979f), 0.9979f);
  EXPECT_FLOAT_EQ(OutputLimiter::softClip(1.001f), 0.998f + 0.0019999743f);
  EXPECT_FLOAT_EQ(OutputLimiter::softClip(-50.0f), -(0.998f + 0.0019999743f));
  // Steps in 0.0001 from the straight part, through the bend and past the top. The top is
  // 0.9999999743, so the product with 0.99999 remains below 1.
  for (float v = 0.99f; v < 1.1f; v += 0.0001f) EXPECT_LT(OutputLimiter::softClip(v) * 0.99999f, 1.0f);
}

TEST(ThreeBandDynamics, LimitersShareTheReleaseFactor) {
  OutputLimiter a, b;
  // The factor is one value for the whole process, so it is set to a known state here and put back
  // at the end, where other limiters would otherwise pick it up.
  limiterReleaseFactor().store(1.0f);
  Signal l(1, 3.0f), r(1, 0.0f);
  float* pair[2] = {l.data(), r.data()};
  a.process(pair, pair, 1);  // a new peak of 3 shortens the release to 1 − 2·0.4
  EXPECT_NEAR(limiterReleaseFactor().load(), 0.2f, 1e-6);
  l[0] = 0.9f;
  b.process(pair, pair, 1);  // the other instance's next peak restores 1
  // From 0.2 the factor returns to exactly 1 whatever the new peak is. The rule 1 − (peak − 1) ·
  // 0.4 would have given 1.04 for 0.9.
  EXPECT_FLOAT_EQ(limiterReleaseFactor().load(), 1.0f);
  l[0] = 0.5f;
  // A fresh limiter has no peak yet, so 0.5 counts as a new one; the other two already hold 3 and
  // 0.9. With the factor back at 1 the rule applies again: 1 − (0.5 − 1) · 0.4 = 1.2.
  OutputLimiter c;
  c.process(pair, pair, 1);  // and the one after that sets it from its level
  EXPECT_NEAR(limiterReleaseFactor().load(), 1.2f, 1e-6);
  limiterReleaseFactor().store(1.0f);
}

// ----- the effect in process -----

// A host that records the calls it gets.
std::vector<std::int32_t>* hostCalls = nullptr;
// The callback is a plain function and cannot carry a capture, so it records through the global
// pointer and records nothing while that is null. It gives a version number when asked for one and
// 0 to every other call.
std::intptr_t recordingHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  if (hostCalls) hostCalls->push_back(opcode);
  return opcode == audioMasterVersion ? 2400 : 0;
}

// The order of the members matters: outL and outR take their size from l, and the pointer arrays
// refer to all four vectors. A copied Block would still point into the buffers of the original, so
// blocks are built in place.
struct Block {
  explicit Block(std::int32_t frames, float value = 0.0f) : l(frames, value), r(frames, value) {}
  Signal l, r, outL = Signal(l.size()), outR = Signal(l.size());
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {outL.data(), outR.data()};
};

TEST(ThreeBandEffect, FilterSelectTellsTheHostAtTheNextIdle) {
  std::vector<std::int32_t> calls;
  hostCalls = &calls;
  auto fx = std::make_unique<ThreeBandCompressor>(recordingHost);
  EXPECT_EQ(fx->initialDelay(), 52);
  EXPECT_FALSE(fx->ioChangePending());
  // Forgets whatever the constructor asked of the host, so that the lists below contain only what
  // the parameter change causes.
  calls.clear();
  fx->setParameter(ThreeBandCompressor::kFilterSelect, 1.0f);
  EXPECT_EQ(fx->initialDelay(), 0);
  // The delay the effect reports changes at once, but the host is only asked for an idle call. The
  // change itself is announced from inside that call and just once, as the second effIdle shows.
  EXPECT_EQ(calls, std::vector<std::int32_t>{audioMasterNeedIdle});
  Block b(64, 0.1f);
  fx->processReplacing(b.in, b.out, 64);
  EXPECT_EQ(calls, std::vector<std::int32_t>{audioMasterNeedIdle});  // not before the idle call
  fx->dispatcher(effIdle, 0, 0, nullptr, 0);
  EXPECT_EQ(calls, (std::vector<std::int32_t>{audioMasterNeedIdle, audioMasterIOChanged}));
  fx->dispatcher(effIdle, 0, 0, nullptr, 0);
  EXPECT_EQ(calls.size(), 2u);

  fx->setParameter(ThreeBandCompressor::kFilterSelect, 0.2f);
  EXPECT_EQ(fx->initialDelay(), 52);
  // FilterSelect has two states: 0.2 reads back as 0, and the delay returns to that of the FIR
  // filters.
  EXPECT_EQ(fx->getParameter(ThreeBandCompressor::kFilterSelect), 0.0f);
  EXPECT_TRUE(fx->ioChangePending());
  // Resuming settles a pending change without any idle call, so nothing is left to announce
  // afterwards.
  fx->dispatcher(effMainsChanged, 0, 1, nullptr, 0);  // resume
  EXPECT_FALSE(fx->ioChangePending());
  EXPECT_EQ(fx->initialDelay(), 52);

  // Programs 16 and 19 store 1 for FilterSelect and report no delay, while 0 and 8 store 0 and
  // report 52. A program change has to move the delay just as the parameter does.
  struct Case {
    std::int32_t program, delay;
  } cases[] = {{16, 0}, {0, 52}, {19, 0}, {8, 52}};
  for (const auto& c : cases) {
    fx->setProgram(c.program);
    EXPECT_EQ(fx->initialDelay(), c.delay) << c.program;
    fx->resume();
    EXPECT_EQ(fx->initialDelay(), c.delay) << c.program;
    EXPECT_FALSE(fx->ioChangePending());
  }
  // The effect goes first, so that a call it makes to the host while being destroyed still finds
  // the vector. The pointer is cleared afterwards because it refers to a local.
  fx.reset();
  hostCalls = nullptr;
}

// One row per parameter with one column per program, in the order of the names in the test below.
struct ProgramRow {
  int parameter;
  float value[24];
};
// The values are compared for exact equality, so a number here has to become the very same float
// as the one in the effect. The same setting of the high, mid and low bands sits in separate rows,
// such as the thresholds in 12, 25 and 37.
const ProgramRow kFactoryTable[] = {
    {0, {0.5f,  0.65f,  0.7f,  0.63f, 0.61f, 0.8f, 0.7f, 0.605f, 0.79f, 0.5f, 0.84f, 0.585f,
         0.63f, 0.705f, 0.72f, 0.79f, 0.5f,  0.5f, 0.5f, 0.5f,   1,     0.5f, 1,     1}},
    {1, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {6, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1}},
    {7, {1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},
    {8, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
    {46, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1}},
    {9, {0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1}},
    {10, {0.75f,     0.78f,     0.79f,     0.38f,     0.24f,     0.76f,     0.81f,     0.792857f,
          0.792857f, 0.828571f, 0.885714f, 0.828571f, 0.828571f, 0.828571f, 0.828571f, 0.828571f,
          0.728571f, 0.735714f, 0.821429f, 0.757143f, 0.757143f, 0.707143f, 0.771429f, 0.735714f}},
    {11, {kThird,    0.42f,  0.42f,    0.44f,       0.54f,       0.46f,       0.35f,  kThird,
          kThird,    0.335f, 0.30833f, 0.335f,      0.335f,      0.335f,      0.335f, 0.335f,
          0.188333f, 0.33f,  0.345f,   0.34333333f, 0.34333333f, 0.34333333f, 1,      1}},
    {12, {0.7f, 0.83f, 0.7f, 0.81f, 0.75f, 0.81f, 0.8f, 0.7f, 0.7f, 0.915f, 0.7f, 0.85f,
          0.8f, 0.75f, 0.6f, 0.6f,  0.7f,  1,     0.7f, 0.7f, 0.7f, 0.7f,   0.7f, 0.1f}},
    {13, {0.5f,   0.5f,   0.57f, 0.44f,  0.4f, 0.71f, 0.71f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f,
          0.835f, 0.665f, 0.51f, 0.335f, 0.5f, 0.27f, 0.5f,  0.5f, 0.5f, 0.5f, 0.5f, 0.27f}},
    {14, {0.1f,   0.01f,  0.035f, 0.09f,  0.03f,  0.05f, 0.05f, 0.205f, 0.205f, 0,      0.205f, 0.015f,
          0.015f, 0.015f, 0.015f, 0.015f, 0.205f, 0,     0.1f,  0.205f, 0.205f, 0.205f, 0.1f,   0}},
    {15, {0.1f,  0.02f, 0.1f,  0.17f, 0.03f, 0.01f, 0.01f, 0.1f, 0.1f, 0.25f, 0.1f, 0.25f,
          0.25f, 0.25f, 0.25f, 0.25f, 0.1f,  0,     0.1f,  0.1f, 0.1f, 0.1f,  0.1f, 0}},
    {16, {0.8f, 0.78f, 0.45f, 0.57f, 0.65f, 0.96f, 0.96f, 0.8f, 0.8f, 1,    0.8f, 1,
          1,    1,     1,     1,     0.8f,  0.8f,  0.8f,  0.8f, 0.8f, 0.8f, 0.8f, 0.8f}},
    {21, {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1}},
    {22, {0.75f,     0.78f,     0.79f,     0.75f,     0.75f,     0.76f,     0.81f,     0.792857f,
          0.792857f, 0.828571f, 0.885714f, 0.864286f, 0.864286f, 0.864286f, 0.864286f, 0.864286f,
          0.728571f, 0.735714f, 0.821429f, 0.757143f, 0.757143f, 0.7f,      0.771429f, 0.735714f}},
    {23, {0.3f,      0.31f,     0.28f,     0.3f,      0.3f,      0.26f,     0.32f,     0.3f,
          0.221429f, 0.314286f, 0.3f,      0.314286f, 0.314286f, 0.314286f, 0.314286f, 0.314286f,
          0.3f,      0.307143f, 0.321429f, 0.571429f, 0.571429f, 0.3f,      0.364286f, 0.571429f}},
    {24, {kThird, 0.42f, 0.48f, kThird, kThird,    0.45f, 0.36f,     kThird,    kThird, 0.34f,  kThird, 0.34f,
          0.34f,  0.34f, 0.34f, 0.34f,  0.203333f, 0.33f, 0.603333f, 0.773333f, 1,      kThird, 1,      1}},
    {25, {0.7f, 0.88f, 0.69f, 0.7f, 0.7f, 0.68f, 0.71f, 0.7f,  0.7f,  0.9f, 0.7f,  0.85f,
          0.8f, 0.75f, 0.7f,  0.6f, 0.7f, 1,     0.78f, 0.95f, 0.95f, 0.7f, 0.27f, 1}},
    {26, {0.5f,   0.41f,  0.33f, 0.5f, 0.5f, 0.38f,  0.5f, 0.5f,   0.5f,   0.5f, 0.5f, 0.9f,
          0.835f, 0.665f, 0.5f,  0.3f, 0.5f, 0.095f, 0.5f, 0.795f, 0.795f, 0.5f, 0.5f, 0.095f}},
    {27, {0.1f,   0.22f,  0.32f,  0.1f,   0.1f,   0.22f, 0.23f, 0.205f, 0.205f, 0,      0.205f, 0.015f,
          0.015f, 0.015f, 0.015f, 0.015f, 0.205f, 0,     0.16f, 0.455f, 0.455f, 0.205f, 0.16f,  0}},
    {28, {0.1f,  0.1f,  0.17f, 0.1f,  0.1f, 0.22f, 0.11f, 0.1f,   0.1f,   0.25f, 0.1f,  0.25f,
          0.25f, 0.25f, 0.25f, 0.25f, 0.1f, 0,     0.69f, 0.265f, 0.265f, 0.1f,  0.69f, 0}},
    {29, {0.8f, 0.76f, 0.93f, 0.8f, 0.8f, 0.76f,     0.8f, 0.8f,      0.8f,      1,    0.8f, 1,
          1,    1,     1,     1,    0.8f, 0.327273f, 1,    0.327273f, 0.327273f, 0.8f, 1,    0.327273f}},
    {34, {0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0}},
    {35, {0.3f,      0.31f,     0.28f,     0.38f,     0.24f,     0.26f,     0.32f,     0.3f,
          0.221429f, 0.314286f, 0.3f,      0.314286f, 0.314286f, 0.314286f, 0.314286f, 0.314286f,
          0.3f,      0.307143f, 0.321429f, 0.571429f, 0.571429f, 0.3f,      0.364286f, 0.571429f}},
    {36,
     {kThird, 0.36f,  0.4f,   0.41f,  0.37f,     kThird, 0.35f,   kThird, kThird, 0.335f, 0.353333f, 0.335f,
      0.335f, 0.335f, 0.335f, 0.335f, 0.528333f, 0.77f,  0.3533f, kThird, kThird, kThird, 0.71f,     kThird}},
    {37, {0.7f, 0.83f, 0.63f, 0.8f, 0.8f,  0.67f,  0.72f, 0.7f,  0.7f,  0.9f,  0.7f,   0.85f,
          0.8f, 0.75f, 0.7f,  0.6f, 0.94f, 0.795f, 0.7f,  0.94f, 0.94f, 0.94f, 0.435f, 0.94f}},
    {38, {0.5f,   0.5f,  0.41f, 0.38f, 0.48f, 0.41f, 0.39f, 0.5f,  0.5f,  0.495f, 0.5f,  0.9f,
          0.835f, 0.67f, 0.49f, 0.34f, 0.75f, 0.63f, 0.5f,  0.75f, 0.75f, 0.75f,  0.66f, 0.75f}},
    {39, {0.1f,   0.55f,  0.41f,  0.53f,  0.5f, 0.54f, 0.31f, 0.205f, 0.205f, 0, 0.2f,   0.015f,
          0.015f, 0.015f, 0.015f, 0.015f, 0,    0,     0.1f,  0,      0,      0, 0.195f, 0}},
    {40, {0.1f,  0.1f,  0.47f, 0.49f, 0.62f, 0.36f, 0.49f, 0.1f, 0.1f, 0.25f, 0.1f,  0.25f,
          0.25f, 0.25f, 0.25f, 0.25f, 0,     0,     0.1f,  0,    0,    0,     0.08f, 0}},
    {41, {0.8f, 0.62f, 0.58f, 0.63f, 0.77f, 0.68f,     0.38f, 0.8f, 0.8f, 1, 0.8f, 1,
          1,    1,     1,     1,     0,     0.563636f, 0.8f,  0,    0,    0, 0.8f, 0}},

};

TEST(ThreeBandEffect, FactoryProgramsReadBack) {
  ThreeBandCompressor fx(nullptr);
  const char* names[24] = {"Default",      "Maximize",    "Maximize2",       "2Band Comp",    "2Band Comp2",
                           "bright",       "High Bypass", "Mastering 2.4dB", "Mastering 6dB", "Soft Limiter",
                           "Warmer",       "Comp1.9",     "Comp2.9",         "Comp4.4",       "Comp4.7",
                           "Comp 6",       "Bass Boost",  "Crazy Bass",      "Vocal",         "Small Radio",
                           "Small Radio2", "High 4kHz",   "Weirdie",         "Mosquite"};
  for (int n = 0; n < 24; ++n) {
    fx.setProgram(n);
    EXPECT_EQ(fx.getCurrentProgram(), n);
    char name[64] = {};
    fx.getProgramName(name);
    EXPECT_STREQ(name, names[n]);
    for (const auto& row : kFactoryTable)
      EXPECT_EQ(fx.getParameter(row.parameter), row.value[n]) << n << " " << row.parameter;
    // These 16 and the 31 rows of the table make up all 47 parameters. No program stores anything
    // but 0 for them.
    for (int p : {2, 3, 4, 5, 17, 18, 19, 20, 30, 31, 32, 33, 42, 43, 44, 45})
      EXPECT_EQ(fx.getParameter(p), 0.0f);
  }
  // The default record is a plain split: compressors off, unity gains, FIR filters.
  const ThreeBandProgram fresh;
  EXPECT_STREQ(fresh.name, "Default");
  for (int i = 0; i < 47; ++i) EXPECT_EQ(fresh.values[i].load(), fx.program(0).values[i].load()) << i;
}

// The converters write into a buffer of the caller's, which must hold kDisplayTextSize characters.
std::string text(void (*convert)(float, char*), float x) {
  char t[kDisplayTextSize] = {};
  convert(x, t);
  return t;
}

TEST(ThreeBandEffect, ReadingExamplesThroughTheConverters) {
  ThreeBandCompressor fx(nullptr);
  // The texts follow from the stored values. A threshold of 0.915 is 60 · (0.915 − 1) = −5.1 dB, a
  // ratio of 0.795 is 1 / (1 − 0.795) = 4.9, and a master value of 0.79 is a gain of 4^0.79 − 1 =
  // 1.99, or 6.0 dB.
  struct Case {
    int program;
    std::vector<std::pair<int, std::string>> texts;  // parameter, its text
  } cases[] = {
      {0,
       {{0, "0.0dB"},
        {10, "5321Hz"},
        {35, "245Hz"},
        {12, "-18.0dB"},
        {13, "2.0:1"},
        {14, "10.1ms"},
        {15, "109.0ms"}}},
      {8, {{0, "6.0dB"}, {35, "124Hz"}, {23, "124Hz"}, {10, "6770Hz"}, {22, "6770Hz"}}},
      {9,
       {{0, "0.0dB"},
        {37, "-6.0dB"},
        {25, "-6.0dB"},
        {12, "-5.1dB"},
        {13, "2.0:1"},
        {14, "0.1ms"},
        {15, "257.5ms"},
        {35, "276Hz"},
        {10, "8235Hz"}}},
      {19, {{23, "1801Hz"}, {22, "5541Hz"}, {25, "-3.0dB"}, {26, "4.9:1"}, {24, "12.0dB"}}},
      {20, {{0, "9.5dB"}, {24, "16.9dB"}}},
      {23, {{10, "4903Hz"}, {12, "-54.0dB"}, {11, "16.9dB"}, {0, "9.5dB"}}},
  };
  for (const auto& c : cases) {
    fx.setProgram(c.program);
    for (const auto& [p, expected] : c.texts) {
      const float x = fx.getParameter(p);
      std::string shown;
      // The master gain has its own converter because its curve is 4^x − 1 while the bands use 8^x
      // − 1: at full setting that is 3, or 9.5 dB, against 7, or 16.9 dB. The last branch is left
      // with the crossover corners.
      if (p == 0)
        shown = text(masterDisplay, x);
      else if (p == 11 || p == 24 || p == 36)
        shown = text(outputDisplay, x);
      else if (p == 12 || p == 25 || p == 37)
        shown = text(thresholdDisplay, x);
      else if (p == 13 || p == 26 || p == 38)
        shown = text(ratioDisplay, x);
      else if (p == 14 || p == 27 || p == 39)
        shown = text(attackDisplay, x);
      else if (p == 15 || p == 28 || p == 40)
        shown = text(releaseDisplay, x);
      else
        shown = text(cutoffDisplay, x);
      EXPECT_EQ(shown, expected) << "program " << c.program << " parameter " << p;
    }
  }
  fx.setProgram(9);
  for (int p : {1, 9, 21, 34}) EXPECT_EQ(fx.getParameter(p), 1.0f);  // limiter and compressors on
  fx.setProgram(19);
  EXPECT_EQ(fx.getParameter(6), 0.0f);
  EXPECT_EQ(fx.getParameter(8), 0.0f);
  EXPECT_EQ(fx.getParameter(46), 1.0f);

  // The ends of each scale. A gain of 0 has no decibel value and is written as -oo, and 1e-30
  // joins it because 4^x − 1 rounds to 0 in float. The threshold scale just ends at −60 dB.
  struct Text {
    void (*convert)(float, char*);
    float x;
    const char* expected;
  } texts[] = {
      {masterDisplay, 0.0f, "-oo"},     {masterDisplay, 1.0f, "9.5dB"}, {outputDisplay, 0.0f, "-oo"},
      {ratioDisplay, 1.0f, "oo:1"},     {ratioDisplay, 0.5f, "2.0:1"},  {cutoffDisplay, 0.0f, "20Hz"},
      {cutoffDisplay, 1.0f, "20000Hz"}, {masterDisplay, 1e-30f, "-oo"}, {thresholdDisplay, 0.0f, "-60.0dB"},
  };
  for (const auto& t : texts) EXPECT_EQ(text(t.convert, t.x), t.expected) << t.x;

  fx.setProgram(0);
  char display[64] = {}, label[64] = {}, name[64] = {};
  fx.getParameterDisplay(0, display);
  // The effect's own display text is the bare parameter value. The units come only from the
  // converters above.
  EXPECT_STREQ(display, "0.50");
  for (int i = 0; i < 47; ++i) {
    fx.getParameterLabel(i, label);
    fx.getParameterName(i, name);
    EXPECT_STREQ(label, name);
  }
  fx.getParameterLabel(13, label);
  EXPECT_STREQ(label, "HBand Ratio");
  std::strcpy(name, "untouched");
  // An index on either side of the range must leave the caller's buffer alone, which the text put
  // there beforehand makes visible.
  fx.getParameterName(47, name);
  fx.getParameterName(-1, name);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(fx.getParameter(47), 0.0f);
  fx.setParameter(47, 1.0f);  // ignored
}

TEST(ThreeBandEffect, EditedValuesSurviveReselectingAndNamesAreCut) {
  ThreeBandCompressor fx(nullptr);
  fx.setProgram(5);
  fx.setParameter(25, 0.123f);
  fx.setParameter(0, 0.25f);
  fx.setProgram(6);
  fx.setProgram(5);
  // Edits go into the record of the current program, so they are still there after switching away
  // and back.
  EXPECT_FLOAT_EQ(fx.getParameter(25), 0.123f);
  EXPECT_FLOAT_EQ(fx.getParameter(0), 0.25f);
  // The working value is what the audio code multiplies by and not the stored 0.25: 4^0.25 − 1,
  // about 0.414.
  EXPECT_FLOAT_EQ(fx.workingValue(0), std::pow(4.0f, 0.25f) - 1.0f);
  char longName[] = "a name of more than twenty-three characters";
  fx.setProgramName(longName);
  char back[64] = {};
  fx.getProgramName(back);
  EXPECT_EQ(std::string(back), std::string(longName, 23));
  // An invalid program number is ignored, and the current program stays selected.
  fx.setProgram(-1);
  EXPECT_EQ(fx.getCurrentProgram(), 5);
}

TEST(ThreeBandEffect, SilenceAfterTheTailsIsPassedAndClearsAllState) {
  for (float filterSelect : {0.0f, 1.0f}) {
    SCOPED_TRACE(filterSelect ? "IIR" : "FIR");
    ThreeBandCompressor fx(nullptr);
    fx.setProgram(1);  // compressors and limiter on
    fx.setParameter(ThreeBandCompressor::kFilterSelect, filterSelect);
    Block loud(256);
    for (int i = 0; i < 256; ++i) loud.l[i] = loud.r[i] = 0.8f * std::sin(i * 0.3f);
    fx.processReplacing(loud.in, loud.out, 256);
    EXPECT_TRUE(fx.holdsState());
    // Within ±1e-7 while tails remain: the block is filtered, not copied.
    Block quiet(32, 5e-8f);
    fx.processReplacing(quiet.in, quiet.out, 32);
    EXPECT_NE(quiet.outL, quiet.l);
    int blocks = 0;
    bool passed = false;
    // The limit of 2000 blocks, about 1.5 s of sound, ends the test if the tails never die out.
    while (!passed && blocks < 2000) {
      Block b(32, blocks % 2 ? 5e-8f : -5e-8f);
      // Read before the block, because a block that is passed clears the state. It shows that a
      // block was filtered only when something was still ringing at its start.
      const bool tail = fx.holdsState();
      fx.processReplacing(b.in, b.out, 32);
      // Exact equality tells a copied block from a filtered one, since the filters would change at
      // least some samples.
      passed = b.outL == b.l && b.outR == b.r;
      if (passed) {
        EXPECT_FALSE(fx.holdsState());
      } else {
        EXPECT_TRUE(tail);
      }
      ++blocks;
    }
    EXPECT_TRUE(passed);
    EXPECT_FALSE(fx.holdsState());
    // A block that is passed through is still metered: the input meter shows its tiny level and
    // not the value of an earlier block.
    EXPECT_NEAR(fx.getParameter(ThreeBandCompressor::kInputLeftMeter), 5e-8f, 1e-12);
  }
}

TEST(ThreeBandEffect, ProcessAddsAndMetersTheSum) {
  ThreeBandCompressor fx(nullptr);
  fx.setParameter(0, 0.0f);  // master gain 0: the result is silence
  Block b(100, 0.5f);
  // process() adds to what the buffer already holds. With the master gain at 0 nothing is added,
  // so the 0.25 has to come through unchanged and the output meter has to show it.
  for (int i = 0; i < 100; ++i) b.outL[i] = b.outR[i] = 0.25f;
  fx.process(b.in, b.out, 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b.outL[i], 0.25f);
  EXPECT_FLOAT_EQ(fx.getParameter(4), 0.25f);
  fx.setParameter(0, 0.5f);
  // The IIR filters have no delay to allow for, and 4096 samples are enough for them to settle on
  // the constant input.
  fx.setParameter(ThreeBandCompressor::kFilterSelect, 1.0f);
  Block dc(4096, 0.5f);
  for (int i = 0; i < 4096; ++i) dc.outL[i] = dc.outR[i] = 0.25f;
  fx.process(dc.in, dc.out, 4096);
  EXPECT_NEAR(dc.outL.back(), 0.75f, 1e-3);  // unity split of DC plus what was there
  // The meter shows the sum in the buffer and not just the effect's share, and it stops at 1 even
  // when the peak goes higher.
  EXPECT_FLOAT_EQ(fx.getParameter(4), std::min(1.0f, float(peakOf(dc.outL))));  // the sum's peak
  EXPECT_GT(fx.getParameter(4), 0.75f);  // the filters' step overshoots
  // A value that would stand out if processReplacing() added to the buffer instead of overwriting
  // it.
  for (int i = 0; i < 4096; ++i) dc.outL[i] = 7.0f;
  fx.processReplacing(dc.in, dc.out, 4096);
  EXPECT_NEAR(dc.outL.back(), 0.5f, 1e-3);
  EXPECT_NEAR(fx.getParameter(2), 0.5f, 1e-6);
}

TEST(ThreeBandEffect, ResetsAndNewRatesWaitForTheNextBlock) {
  ThreeBandCompressor fx(nullptr);
  fx.setProgram(1);
  Block loud(256);
  for (int i = 0; i < 256; ++i) loud.l[i] = loud.r[i] = 0.8f * std::sin(i * 0.3f);
  fx.processReplacing(loud.in, loud.out, 256);
  ASSERT_TRUE(fx.holdsState());
  // A program change, FilterSelect change or suspend from a control thread leaves the running state alone
  // until the audio thread starts its next block, which begins from cleared state.
  for (auto change :
       {+[](ThreeBandCompressor& f) { f.setProgram(2); },
        +[](ThreeBandCompressor& f) { f.setParameter(ThreeBandCompressor::kFilterSelect, 1.0f); },
        +[](ThreeBandCompressor& f) { f.suspend(); }}) {
    // Fills the filters and detectors again before each change, since the zero block of the
    // previous round has left them empty.
    fx.processReplacing(loud.in, loud.out, 256);
    change(fx);
    EXPECT_TRUE(fx.holdsState());
    Block zero(16);
    fx.processReplacing(zero.in, zero.out, 16);
    // The exact zeros show that the reset was carried out at the start of this block, before its
    // first sample was filtered.
    EXPECT_EQ(zero.outL, zero.l);  // nothing left to ring out
    EXPECT_FALSE(fx.holdsState());
  }
  // Rates below 40 kHz put the 20 kHz corners of "Mosquite" above half the rate; the IIR sections hold them
  // below it and stay stable.
  for (float rate : {32000.0f, 22050.0f, 96000.0f}) {
    fx.setSampleRate(rate);
    fx.setProgram(23);
    fx.setParameter(10, 1.0f);
    fx.setParameter(35, 1.0f);
    // This program has its low band switched off, so it is turned on here to have both 20 kHz
    // corners at work.
    fx.setParameter(8, 1.0f);
    double peak = 0;
    for (int k = 0; k < 50; ++k) {
      fx.processReplacing(loud.in, loud.out, 256);
      peak = std::max(peak, peakOf(loud.outL));
    }
    EXPECT_TRUE(std::isfinite(peak)) << rate;
    EXPECT_LT(peak, 1.0) << rate;  // the limiter is on
    // The lower bound is there because an effect that had fallen silent would pass the other two
    // checks.
    EXPECT_GT(peak, 0.1) << rate;
    EXPECT_EQ(fx.getSampleRate(), rate);
  }
  fx.setSampleRate(0.0f);  // refused
  EXPECT_EQ(fx.getSampleRate(), 96000.0f);
}

TEST(ThreeBandEffect, ProgramChangesWhileBlocksRunStayWhole) {
  ThreeBandCompressor fx(nullptr);
  std::atomic<bool> stop{false};
  // The control thread changes programs and one corner as fast as it can while this thread runs
  // blocks. A block that took half of one design and half of another could become unstable, which
  // the limit of 100 on the output would catch.
  std::thread control([&] {
    for (int n = 0; !stop.load(); n = (n + 1) % 24) {
      fx.setProgram(n);
      fx.setParameter(10, float(n) / 23.0f);
    }
  });
  Block b(512);
  bool finite = true;
  for (int k = 0; k < 300; ++k) {
    for (int i = 0; i < 512; ++i) b.l[i] = b.r[i] = 0.7f * std::sin((k * 512 + i) * 0.05f);
    fx.processReplacing(b.in, b.out, 512);
    // The results are gathered in one flag and checked after the join, so that a bad run gives one
    // failure and not one for every sample.
    for (int i = 0; i < 512; ++i)
      finite = finite && std::isfinite(b.outL[i]) && std::fabs(b.outL[i]) < 100.0f;
  }
  stop = true;
  // The thread refers to locals of this test by reference, so it has to end before they go out of
  // scope.
  control.join();
  EXPECT_TRUE(finite);
}

// ----- the library in vst2host -----

const std::string kHost = SORV_VST2HOST;
const std::string kPlugin = SORV_WENDOLYR;

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

Audio stereo(const Signal& l, const Signal& r) {
  Audio a;
  a.channels = {l, r};
  return a;
}

Audio mono(const Signal& s) {
  Audio a;
  a.channels = {s};
  return a;
}

Signal impulse(std::size_t frames) {
  Signal s(frames, 0.0f);
  s[0] = 1.0f;
  return s;
}

struct Rendered {
  sorv::vst2host::ToolResult run;
  Audio out;
};

// Renders the signal through a plug-in in a child process; the options go after the file names.
Rendered render(const Audio& in, const std::vector<std::string>& options, const std::string& plugin = kPlugin,
                const std::vector<std::string>& environment = {}) {
  // The process id and a running number keep the files of tests running at the same time, and of
  // successive renders, apart.
  static int serial = 0;
  const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(serial++);
  const std::string input = tempPath("three_band_in_" + tag + ".wav");
  const std::string output = tempPath("three_band_out_" + tag + ".wav");
  std::string error;
  // Failures are recorded with EXPECT because ASSERT returns without a value and cannot be used in
  // a function that returns one.
  EXPECT_TRUE(sorv::vst2host::writeWav(input, in, error)) << error;
  std::vector<std::string> args = {kHost, plugin, "--input", input, "--output", output};
  args.insert(args.end(), options.begin(), options.end());
  Rendered r;
  r.run = sorv::vst2host::runTool(args, environment);
  EXPECT_EQ(r.run.exitCode, 0) << r.run.err;
  EXPECT_TRUE(sorv::vst2host::readWav(output, r.out, error)) << error;
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  return r;
}

// The value of parameter index in vst2host's metadata text.
float parameterValue(const std::string& json, int index) {
  // The comma in the key ends the number, so a search for index 3 cannot stop at 30.
  const std::string key = "{\"index\": " + std::to_string(index) + ", ";
  const auto at = json.find(key);
  // NAN compares unequal to everything, so a missing parameter fails the caller's check and is not
  // mistaken for a real 0. The 9 further down is the length of the value key with its quotes,
  // colon and blank.
  if (at == std::string::npos) return NAN;
  const auto value = json.find("\"value\": ", at);
  return std::strtof(json.c_str() + value + 9, nullptr);
}

// Returns −1 for a missing entry, because 0 is a real result for the delay. The 4 covers the two
// quotes, the colon and the blank around the name.
long jsonNumber(const std::string& json, const std::string& name) {
  const auto at = json.find("\"" + name + "\": ");
  return at == std::string::npos ? -1 : std::strtol(json.c_str() + at + name.size() + 4, nullptr, 10);
}

TEST(ThreeBandHost, FirBandsAreTheWindowedDesignsDelayedBy52) {
  const double outputGain = std::pow(8.0f, kThird) - 1.0f;
  struct Case {
    const char* band;
    std::vector<std::string> options;
    std::vector<std::pair<double, double>> points;
    double halfGainAt;  // 0: none
  } cases[] = {
      {"low", {"--param", "6=0", "--param", "7=0"}, lowpassPoints(corner(0.3)), 0},
      {"mid", {"--param", "6=0", "--param", "8=0"}, bandpassPoints(corner(0.3), corner(0.75)), corner(0.75)},
      {"high", {"--param", "7=0", "--param", "8=0"}, highpassPoints(corner(0.75)), corner(0.75)},
      {"low at 0.4",
       {"--param", "6=0", "--param", "7=0", "--param", "35=0.4"},
       lowpassPoints(corner(0.4)),
       corner(0.4)},
      {"low at 0.5",
       {"--param", "6=0", "--param", "7=0", "--param", "35=0.5"},
       lowpassPoints(corner(0.5)),
       corner(0.5)},
  };
  std::vector<double> low, mid;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.band);
    const auto r = render(mono(impulse(1024)), c.options);
    ASSERT_EQ(r.out.channels.size(), 2u);
    const Signal& h = r.out.channels[0];
    // The input file has one channel and the output two, and both have to carry the same response.
    EXPECT_EQ(h, r.out.channels[1]);
    int peak = 0;
    for (int i = 0; i < 1024; ++i)
      if (std::fabs(h[i]) > std::fabs(h[peak])) peak = i;
    EXPECT_EQ(peak, 52);
    for (int k = 1; k <= 52; ++k) EXPECT_NEAR(h[52 - k], h[52 + k], 1e-6) << k;
    const auto design = windowedDesign(c.points);
    // 105 samples are the whole filter, so nothing after them is needed for the transform.
    const auto measured = toDouble(h, 0, 105);
    for (double f : logFrequencies(20, 20000, 40))
      EXPECT_NEAR(magnitudeAt(measured, f), outputGain * magnitudeAt(design, f), 2e-4) << f << " Hz";
    if (c.halfGainAt > 0) {
      EXPECT_NEAR(magnitudeAt(measured, c.halfGainAt), 0.5, 0.03);
    }
    if (std::string(c.band) == "low") low = measured;
    if (std::string(c.band) == "mid") mid = measured;
  }
  // 105 taps cannot hold a corner of 246 Hz: the low band passes only part of DC, the mid band the rest.
  std::cout << "low band at DC " << magnitudeAt(low, 0) << ", at 246 Hz " << magnitudeAt(low, corner(0.3))
            << "; mid band at DC " << magnitudeAt(mid, 0) << "\n";
  EXPECT_NEAR(magnitudeAt(low, 0), 0.57, 0.03);
  // What the short low-pass fails to pass at DC appears in the mid band. The split adds up to
  // unity even where a single band is far from its ideal shape.
  EXPECT_NEAR(magnitudeAt(low, 0) + magnitudeAt(mid, 0), 1.0, 1e-3);
}

TEST(ThreeBandHost, DefaultProgramIsTheInputDelayedAndFlat) {
  Signal noise(4096);
  unsigned seed = 12345;
  // A generator with a fixed seed gives the same noise on every run. Sixteen bits of the state are
  // scaled to between −0.5 and just under 0.5.
  for (float& v : noise)
    seed = seed * 1103515245u + 12345u, v = float(int(seed >> 8 & 0xFFFF) - 32768) / 65536.0f;
  // The impulse stands alone for the first 1000 samples, so the first 105 output samples are the
  // response by itself. The noise after it checks the delay on a dense signal.
  Signal in = impulse(4096);
  for (int i = 1000; i < 4096; ++i) in[i] = noise[i];
  const auto r = render(mono(in), {});
  const Signal& out = r.out.channels[0];
  for (int i = 0; i < 4096 - 52; ++i) ASSERT_NEAR(out[i + 52], in[i], 2e-6) << i;
  for (int i = 0; i < 52; ++i) EXPECT_NEAR(out[i], 0.0f, 2e-6);
  const auto h = toDouble(out, 0, 105);
  double worst = 0;
  for (double f : logFrequencies(20, 20000, 60))
    worst = std::max(worst, std::fabs(20 * std::log10(magnitudeAt(h, f))));
  EXPECT_LT(worst, 0.01);
}

TEST(ThreeBandHost, IirBandsFollowTheBiquadsAndTheSumIsMeasured) {
  const double outputGain = std::pow(8.0f, kThird) - 1.0f;
  const double low = corner(0.3), high = corner(0.75);
  struct Case {
    const char* band;
    std::vector<std::string> options;
    double (*response)(double f, double low, double high);
  } cases[] = {
      {"low",
       {"--param", "6=0", "--param", "7=0"},
       [](double f, double l, double) { return iirMagnitude(l, f, false); }},
      {"mid",
       {"--param", "6=0", "--param", "8=0"},
       [](double f, double l, double h) { return iirMagnitude(h, f, false) * iirMagnitude(l, f, true); }},
      {"high",
       {"--param", "7=0", "--param", "8=0"},
       [](double f, double, double h) { return iirMagnitude(h, f, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.band);
    auto options = c.options;
    options.insert(options.end(), {"--param", "46=1"});
    const auto r = render(mono(impulse(44100)), options);
    const auto h = toDouble(r.out.channels[0]);
    for (double f : logFrequencies(20, 20000, 40)) {
      const double expected = outputGain * c.response(f, low, high);
      // Deep in the stop band, below −40 dB, the comparison in decibels would mostly measure
      // rounding.
      if (expected < 0.01) continue;
      EXPECT_NEAR(20 * std::log10(magnitudeAt(h, f)), 20 * std::log10(expected), 0.05) << f << " Hz";
    }
  }
  const auto sum = render(mono(impulse(44100)), {"--param", "46=1"});
  const auto h = toDouble(sum.out.channels[0]);
  // The largest deviation from flat around each crossover (below and above 1 kHz).
  for (auto [from, to] : {std::pair{20.0, 1000.0}, {1000.0, 20000.0}}) {
    double worst = 0, worstAt = 0;
    for (double f : logFrequencies(from, to, 150)) {
      // The IIR bands shift phase differently and need not add up to a flat response, so the
      // deviation is printed and only has to be finite. Near 20 Hz, far below both crossovers, the
      // sum has to be within 0.1 dB of unity.
      const double db = 20 * std::log10(magnitudeAt(h, f));
      if (std::fabs(db) > std::fabs(worst)) worst = db, worstAt = f;
    }
    std::cout << "IIR sum of the default split, " << from << " to " << to << " Hz: largest deviation "
              << worst << " dB at " << worstAt << " Hz (crossovers " << low << " and " << high << " Hz)\n";
    EXPECT_TRUE(std::isfinite(worst));
  }
  EXPECT_NEAR(20 * std::log10(magnitudeAt(h, 20)), 0.0, 0.1);
}

TEST(ThreeBandHost, MidBandCompressorAndItsMeters) {
  Signal sine(44100);
  for (int i = 0; i < 44100; ++i) sine[i] = 0.5f * std::sin(2 * kPi * 1000 * i / kFs);
  // A 1 kHz tone falls between the crossovers, and the other two bands are muted. Their
  // compressors are switched on all the same, so that the checks on their meters show that muting
  // alone keeps those at 0.
  const std::vector<std::string> mid = {"--info",  "--param", "6=0",     "--param", "8=0",
                                        "--param", "25=0.7",  "--param", "29=0.8",  "--param",
                                        "34=1",    "--param", "9=1"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), mid.begin(), mid.end());
    return render(stereo(sine, sine), more);
  };
  const auto plain = with({"--param", "21=0"});
  const auto before = with({"--param", "21=1", "--param", "26=0.5", "--param", "31=0"});
  const auto after = with({"--param", "21=1", "--param", "26=0.5", "--param", "31=1"});
  const auto ratio0 = with({"--param", "21=1", "--param", "26=0"});
  // The settled peak with the compressor off. The other runs are divided by it, which removes the
  // small gain error of the band filter at 1 kHz.
  const double reference = peakOf(plain.out.channels[0], 35000);
  EXPECT_NEAR(reference, 0.5, 0.01);
  EXPECT_NEAR(peakOf(before.out.channels[0], 35000) / reference, 0.40, 0.015);
  EXPECT_EQ(before.out.channels[0], after.out.channels[0]);  // where the meters look changes nothing else
  EXPECT_NEAR(peakOf(ratio0.out.channels[0], 35000) / reference, 1.0, 1e-4);

  // Parameter 31 chooses where the level meters read: before compression they show the tone's peak
  // of 0.5, after it 0.5 · 0.4 = 0.2. The reduction meter shows 1 − 0.4 = 0.6 in both positions.
  struct Case {
    const char* name;
    const Rendered& run;
    float reduction, meter;
  } cases[] = {
      {"compressor off", plain, 0.0f, 0.5f},
      {"meters before compression", before, 0.6f, 0.5f},
      {"meters after compression", after, 0.6f, 0.2f},
      {"ratio 0", ratio0, 0.0f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& json = c.run.run.out;
    EXPECT_NEAR(parameterValue(json, 30), c.reduction, 0.03);
    EXPECT_NEAR(parameterValue(json, 32), c.meter, 0.02);
    EXPECT_NEAR(parameterValue(json, 33), c.meter, 0.02);
    for (int muted : {18, 19, 20, 42, 44, 45}) EXPECT_EQ(parameterValue(json, muted), 0.0f) << muted;
    EXPECT_NEAR(parameterValue(json, 2), 0.5f, 0.01);
  }
  // A heard band whose compressor is off reads no reduction.
  const auto lowOff = render(stereo(sine, sine), {"--info", "--param", "34=0"});
  EXPECT_EQ(parameterValue(lowOff.run.out, 42), 0.0f);
  // The band's level meter is above 0, so the 0 in its reduction meter comes from the compressor
  // being off and not from a band without signal.
  EXPECT_GT(parameterValue(lowOff.run.out, 44), 0.0f);
}

TEST(ThreeBandHost, OutputLimiterKeepsAHardSignalBelowFullScale) {
  Signal l(88200), r(88200);
  for (int i = 0; i < 88200; ++i) {
    // The second of every four stretches of 0.1 s is a burst, which makes the limiter attack and
    // release again and again. The spikes have opposite signs in the two channels, so both ends of
    // the soft clip are reached.
    const bool burst = (i / 4410) % 4 == 1;
    const float amp = burst ? 3.98f : 0.5f;  // +12 dB bursts over a sine of −6 dB
    l[i] = amp * std::sin(2 * kPi * 440 * i / kFs);
    r[i] = amp * std::sin(2 * kPi * 3000 * i / kFs + 1);
    if (i % 7000 == 3000) l[i] = 8.0f, r[i] = -8.0f;  // single-sample spikes
  }
  const Audio hard = stereo(l, r);
  // The master control at its top adds a gain of 3, which takes the bursts to about 12 times full
  // scale before they reach the limiter.
  const auto ours = render(hard, {"--info", "--param", "1=1", "--param", "0=1"});
  const double highest = std::max(peakOf(ours.out.channels[0]), peakOf(ours.out.channels[1]));
  EXPECT_LT(highest, 1.0);
  // A limiter that simply turned everything down would stay below 1 as well; the output also has
  // to come close to full scale.
  EXPECT_GT(highest, 0.99);
  std::cout << "Wendolyr limiter: highest sample " << highest << ", latency "
            << jsonNumber(ours.run.out, "initial_delay") << " samples\n";

  const std::string lsp = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";
  // The comparison needs a plug-in that may not be installed. It only prints numbers, so its
  // absence does not fail the test.
  if (!std::filesystem::exists(lsp)) return;
  // The option turns off leak reports in the child process, where leaks of the foreign library
  // could otherwise change the exit code that render() checks.
  const auto theirs = render(hard, {"--info"}, lsp, {"ASAN_OPTIONS=detect_leaks=0"});
  if (theirs.out.channels.size() < 2) return;
  std::cout << "lsp limiter-stereo (its defaults): highest sample "
            << std::max(peakOf(theirs.out.channels[0]), peakOf(theirs.out.channels[1])) << ", latency "
            << jsonNumber(theirs.run.out, "initial_delay") << " samples\n";
}

TEST(ThreeBandHost, ProgramsSetTheInitialDelayAndAskForIdle) {
  struct Case {
    int program;
    const char* name;
    long delay;
  } cases[] = {{16, "Bass Boost", 0}, {0, "Default", 52}, {23, "Mosquite", 0}, {8, "Mastering 6dB", 52}};
  for (const auto& c : cases) {
    const std::string log = tempPath("three_band_log.jsonl");
    const auto run = sorv::vst2host::runTool(
        {kHost, kPlugin, "--info", "--program", std::to_string(c.program), "--log", log});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(jsonNumber(run.out, "initial_delay"), c.delay) << c.program;
    EXPECT_NE(run.out.find(std::string("\"current_program_name\": \"") + c.name + "\""), std::string::npos);
    std::ifstream in(log);
    const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(calls.find("\"needIdle\""), std::string::npos);
    EXPECT_EQ(calls.find("\"ioChanged\""), std::string::npos);  // the host was not yet told: no idle came
  }
}

TEST(ThreeBandHost, BlockSizesGiveTheSameOutput) {
  Signal l(20000), r(20000);
  for (int i = 0; i < 20000; ++i) {
    // The left level drops to a tenth every 2500 samples, so the detectors keep attacking and
    // releasing across the block borders.
    l[i] = 0.9f * std::sin(2 * kPi * 150 * i / kFs) * (i % 5000 < 2500 ? 1.0f : 0.1f);
    r[i] = 0.6f * std::sin(2 * kPi * 7000 * i / kFs);
  }
  for (const char* program : {"1", "19"}) {  // FIR and IIR, compressors and limiter on
    std::vector<Audio> outs;
    // Neither 37 nor 1024 divides 20000, so those runs end in a shorter block. The outputs must
    // match exactly, which holds only if no result depends on where a block begins.
    for (const char* block : {"37", "1024", "2500"})
      outs.push_back(render(stereo(l, r), {"--program", program, "--block", block}).out);
    // Silent outputs would be equal too, so the comparison first needs a signal to be there.
    EXPECT_GT(peakOf(outs[0].channels[0]), 0.1);
    EXPECT_EQ(outs[0].channels, outs[1].channels) << program;
    EXPECT_EQ(outs[0].channels, outs[2].channels) << program;
  }
}

TEST(ThreeBandHost, ArdourScannerIndexesTheLibrary) {
  const std::string scanner = "/usr/lib/ardour7/ardour-vst-scanner";
  if (!std::filesystem::exists(scanner))
    GTEST_SKIP() << "ardour-vst-scanner is not installed (Debian ardour)";
  const std::string plugin = SORV_WENDOLYR_SCAN;
  // The scanner needs the libraries in its own directory, which the loader would not search by
  // default.
  const auto run =
      sorv::vst2host::runTool({scanner, "-f", "-v", plugin}, {"LD_LIBRARY_PATH=/usr/lib/ardour7"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string all = run.out + run.err;
  EXPECT_NE(all.find("Wendolyr Band Compressor 1.2.11"), std::string::npos) << all;
  EXPECT_NE(all.find("n_inputs=\"2\" n_outputs=\"2\""), std::string::npos) << all;
  // Leaving out the first letter matches the word with a capital or a small one.
  EXPECT_EQ(all.find("rror"), std::string::npos) << all;
}

}  // namespace
