/*
 * Checks the track equaliser mostly by its measured frequency response. A fixture points the
 * global work buffers at its own vectors, feeds a unit impulse through ProcessTrackEQ and
 * transforms the result with a separate double-precision transform, so an error in the engine's
 * own FFT cannot hide one in the filters. Other tests look at the per-channel filter histories,
 * the limits, the decision whether a track needs the float pass, and the spectrum kept for
 * display. Histories persist from one call to the next unless they are cleared.
 */
#include "tracker/engine/track_equaliser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

// The defaults show tracks 0 to 7 and have no active plug-in; tests change the fields directly to
// steer the decisions.
struct ViewPeers : EqualiserNeighbours {
  int TrackDisplayMode() override { return mode; }
  int FirstTrack() override { return first; }
  int LastVisibleTrack() override { return last; }
  bool BusHasActivePlugin(int bus) override { return bus == plugin_bus; }
  int mode = 0, first = 0, last = 7, plugin_bus = -1;
};

struct SpectrumShell : ShellServices {
  bool DisplaySwitch(int index) override { return index == kDisplaySwitchSpectrum && spectrum; }
  bool spectrum = false;
};

// The test's own transform, in double precision: X[k] = sum x[n] e^(-2 pi i k n / N).
std::vector<std::complex<double>> Transform(std::vector<std::complex<double>> a) {
  const std::size_t n = a.size();
  // Puts the input into bit-reversed order, with j as the mirrored counter of i. Swapping only
  // when i < j exchanges each pair once: for 8 points, 1 trades with 4, and at i = 4 nothing
  // happens. The size must be a power of two.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins blocks of doubling length. wk is advanced by repeated multiplication, whose rounding
  // error double precision keeps far below the tolerances used here.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  return a;
}

class EqualiserTest : public ::testing::Test {
 protected:
  // A power of two, as Transform requires. At 44100 Hz the bins are 0.67 Hz apart, fine enough to
  // locate corners near 10 Hz.
  static constexpr int kFrames = 65536;

  void SetUp() override {
    // The globals only refer to the vectors, so they are set after the vectors have their size,
    // and emptied in TearDown before the vectors go.
    for (int i = 0; i < kWorkBuffers; ++i) {
      work[i].assign(kFrames, 0.0f);
      WorkBuffers[i] = work[i];
    }
    MixRate = 44100;
    TrackEQOn.fill(false);
    TrackEQ.fill(TTrackEQ{});
    ClearEQStates();
    PeaksTaken = false;
    InstallEqualiserNeighbours(&peers);
    InstallShellServices(&shell);
  }
  void TearDown() override {
    InstallEqualiserNeighbours(nullptr);
    InstallShellServices(nullptr);
    WorkBuffers.fill({});
  }

  // Passes both channel states of the bus but does not clear them. `pair` chooses the work buffers
  // independently of the bus: pair 1 starts at buffer 2.
  void Process(int bus, const TTrackEQ& eq, int frames = kFrames, int pair = 0) {
    TrackEQ[bus] = eq;
    ProcessTrackEQ(bus, EQStates[bus][0], EQStates[bus][1], pair, frames, TrackEQ[bus]);
  }

  // Magnitude of the equaliser's response on bus 0 at every bin of a 65536-point transform.
  std::vector<double> Response(const TTrackEQ& eq) {
    TrackEQOn[0] = true;
    // Old histories would add their own tail to the impulse response, so they are cleared first.
    // Only the left buffer gets the impulse, and the upper half of the spectrum is dropped because
    // it mirrors the lower one for a real signal.
    ClearEQStates();
    std::fill(work[0].begin(), work[0].end(), 0.0f);
    work[0][0] = 1.0f;
    Process(0, eq);
    std::vector<std::complex<double>> h(work[0].begin(), work[0].end());
    const auto spectrum = Transform(h);
    std::vector<double> magnitude(kFrames / 2);
    for (int k = 0; k < kFrames / 2; ++k) magnitude[k] = std::abs(spectrum[k]);
    return magnitude;
  }
  // Reads the rate at the time of the call, so MixRate must still be the one the response was
  // measured with.
  double BinHz() const { return double(MixRate) / kFrames; }
  // The first frequency, from below, at which the magnitude crosses `level`, interpolated between bins.
  double Crossing(const std::vector<double>& m, double level) const {
    // Bin 1 decides whether a rising or a falling crossing is sought, which serves low cuts and
    // high cuts alike; -1 means none was found. With 0.4 at bin 9 and 0.6 at bin 10, a level of
    // 0.5 lies at bin 9.5, about 6.4 Hz.
    const bool rising = m[1] < level;
    for (std::size_t k = 2; k < m.size(); ++k) {
      if ((m[k] < level) != rising) {
        const double t = (level - m[k - 1]) / (m[k] - m[k - 1]);
        return (double(k - 1) + t) * BinHz();
      }
    }
    return -1.0;
  }
  double At(const std::vector<double>& m, double hz) const {
    // Takes the nearest bin: 100 Hz / 0.673 = 148.6 selects bin 149.
    return m[static_cast<std::size_t>(hz / BinHz() + 0.5)];
  }

  std::vector<float> work[kWorkBuffers];
  ViewPeers peers;
  SpectrumShell shell;
};

TEST(EqualiserMath, DbToLinear) {
  EXPECT_FLOAT_EQ(DbToLinear(0), 1.0f);
  EXPECT_FLOAT_EQ(DbToLinear(20), 10.0f);
  EXPECT_NEAR(DbToLinear(-18), 0.125893f, 1e-6);
  EXPECT_NEAR(DbToLinear(6), 1.995262f, 1e-6);
}

TEST(EqualiserMath, FFTMatchesADirectTransformInBothDirections) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  constexpr int n = 64;
  std::vector<float> data(2 * n);
  for (float& v : data) v = value(random);
  // Each direction is compared with the plain double sum. Neither is divided by n, so a forward
  // and a backward pass together would scale the data by 64.
  for (int sign : {-1, 1}) {
    std::vector<float> out = data;
    FFT(out, n, sign);
    for (int k = 0; k < n; ++k) {
      std::complex<double> sum = 0.0;
      for (int j = 0; j < n; ++j) {
        sum += std::complex<double>(data[2 * j], data[2 * j + 1]) *
               std::polar(1.0, sign * 2.0 * std::numbers::pi * k * j / n);
      }
      EXPECT_NEAR(out[2 * k], sum.real(), 1e-4) << k;
      EXPECT_NEAR(out[2 * k + 1], sum.imag(), 1e-4) << k;
    }
  }
  std::vector<float> odd(12, 1.0f);
  FFT(odd, 6, -1);  // not a power of two: untouched
  EXPECT_EQ(odd, std::vector<float>(12, 1.0f));
}

TEST_F(EqualiserTest, FloatPassIsNeededForANonFlatEqualiserAtFullRatesOrAnActivePlugin) {
  struct Case {
    const char* name;
    std::int32_t rate;
    bool on;
    float gain;
    bool spectrum;
    int plugin_bus;
    bool peaks_taken;
    bool expected;
  };
  const Case cases[] = {
      {"equaliser on at 44100", 44100, true, 3, false, -1, false, true},
      {"flat equaliser", 44100, true, 0, false, -1, false, false},
      {"equaliser switched off", 44100, false, 3, false, -1, false, false},
      {"22050 never equalises", 22050, true, 3, true, -1, false, false},
      {"22050 with an active plug-in", 22050, true, 3, false, 5, false, true},
      {"spectrum shown", 48000, false, 0, true, -1, false, true},
      {"spectrum while the meters are not taken", 48000, false, 0, true, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets every input of the decision again, so nothing carries over from the row
    // before.
    MixRate = c.rate;
    TrackEQOn[5] = c.on;
    TrackEQ[5].HighGain = c.gain;
    peers.mode = c.spectrum ? kTrackDisplayEqualiser : 0;
    shell.spectrum = c.spectrum;
    peers.plugin_bus = c.plugin_bus;
    PeaksTaken = c.peaks_taken;
    EXPECT_EQ(TrackNeedsFloatPass(5), c.expected);
  }
  peers.mode = kTrackDisplayEqualiser;
  shell.spectrum = true;
  PeaksTaken = false;
  MixRate = 44100;
  TrackEQOn[5] = false;
  // Neither track has its equaliser on, so only the spectrum display can ask for the pass, and the
  // last visible track still counts as shown.
  EXPECT_FALSE(TrackNeedsFloatPass(8));  // beyond the shown tracks 0..7
  EXPECT_TRUE(TrackNeedsFloatPass(7));
}

TEST_F(EqualiserTest, FlatOrLowRateEqualiserLeavesTheSignalAlone) {
  for (int i = 0; i < 100; ++i) work[0][i] = work[1][i] = std::sin(i * 0.3f);
  const std::vector<float> before = work[0];
  TrackEQOn[0] = true;
  // The first three values are the low, mid and high gains in decibels. With all of them at 0 the
  // samples must come back bit for bit.
  Process(0, TTrackEQ{0, 0, 0, 0.5f, 0.5f}, 100);
  EXPECT_EQ(work[0], before);
  MixRate = 22050;
  Process(0, TTrackEQ{-12, 6, -12, 0.5f, 0.5f}, 100);
  EXPECT_EQ(work[0], before);
  // The mid gain of 6 was not even recorded, so at 22050 Hz the equaliser leaves its states alone
  // as well as the signal.
  EXPECT_EQ(EQStates[0][0].LastMidGain, 0.0f);
}

TEST_F(EqualiserTest, HighCutCornerFromTheImpulseResponse) {
  const std::vector<double> m18 = Response(TTrackEQ{0, 0, -18, 0, 0});
  EXPECT_NEAR(At(m18, 100), 1.0, 0.01);
  // For a cut, the gain moves the corner: -18 dB puts the half-magnitude point at 3000 Hz, and a
  // gain just below 0 puts it at 22050 Hz.
  EXPECT_NEAR(Crossing(m18, 0.5), 3000.0, 30.0);
  // At 44100 Hz the upper corner would coincide with half the rate, where the measured bins end;
  // 48000 Hz leaves room up to 24000. The gain is -0.001 because 0 would switch the band off.
  MixRate = 48000;
  const std::vector<double> near0 = Response(TTrackEQ{0, 0, -0.001f, 0, 0});
  EXPECT_NEAR(Crossing(near0, 0.5), 22050.0, 100.0);
}

TEST_F(EqualiserTest, LowCutCornerFromTheImpulseResponse) {
  const std::vector<double> m18 = Response(TTrackEQ{-18, 0, 0, 0, 0});
  EXPECT_NEAR(At(m18, 5000), 1.0, 0.1);
  EXPECT_NEAR(Crossing(m18, 0.5), 452.0, 10.0);
  const std::vector<double> near0 = Response(TTrackEQ{-0.001f, 0, 0, 0, 0});
  // The tolerance of 0.5 Hz is less than one bin, so this check relies on the interpolation in
  // Crossing.
  EXPECT_NEAR(Crossing(near0, 0.5), 10.5, 0.5);
}

TEST_F(EqualiserTest, MidBoostRaisesItsCentreByItsGain) {
  // Comes to 1675 Hz. The loop checks that the peak there equals the gain itself, whereas 20 Hz
  // stays untouched.
  const double centre = 400.0 + 5100.0 * 0.25;  // centre 0.5
  for (float gain : {0.5f, 6.0f, 12.0f}) {
    SCOPED_TRACE(gain);
    const std::vector<double> m = Response(TTrackEQ{0, gain, 0, 0.5f, 0.5f});
    EXPECT_NEAR(20.0 * std::log10(At(m, centre)), gain, 0.1);
    EXPECT_NEAR(At(m, 20.0), 1.0, 0.01);
  }
}

TEST_F(EqualiserTest, ShelvesBoostTheirEnds) {
  const std::vector<double> low = Response(TTrackEQ{6, 0, 0, 0, 0});
  EXPECT_NEAR(At(low, 5), DbToLinear(6), 0.02);
  EXPECT_NEAR(At(low, 10000), 1.0, 0.02);
  const std::vector<double> high = Response(TTrackEQ{0, 0, 6, 0, 0});
  EXPECT_NEAR(At(high, 20), 1.0, 0.01);
  // Only a lower bound is checked here, while the low shelf must reach its full factor of 1.995 at
  // 5 Hz.
  EXPECT_GT(At(high, 20000), 1.5);
}

TEST_F(EqualiserTest, BandHistoryIsClearedOnlyWhenItsGainChangesSign) {
  TrackEQOn[0] = true;
  // Plants a recognisable 0.5 in the histories of the mid cut, along with the gain that is
  // supposed to have been used last.
  auto prime_cut = [](TEQChannelState& s, float last) {
    s.MidCutL1 = s.MidCutL2 = s.MidCutH1 = s.MidCutH2 = 0.5f;
    s.LastMidGain = last;
  };
  for (auto& s : EQStates[0]) prime_cut(s, 3.0f);
  Process(0, TTrackEQ{0, -3, 0, 0.5f, 0.5f}, 64);  // silent chunk: only the states change
  for (auto& s : EQStates[0]) {
    EXPECT_EQ(s.MidCutL1, 0.0f);
    EXPECT_EQ(s.MidCutH2, 0.0f);
    EXPECT_EQ(s.LastMidGain, -3.0f);
  }
  for (auto& s : EQStates[0]) prime_cut(s, -3.0f);
  // From -3 to -6 dB the band remains a cut, so 0.5 must survive exactly, neither cleared nor
  // advanced by the silent frames.
  Process(0, TTrackEQ{0, -6, 0, 0.5f, 0.5f}, 64);
  for (auto& s : EQStates[0]) {
    EXPECT_EQ(s.MidCutL1, 0.5f);
    EXPECT_EQ(s.MidCutH2, 0.5f);
  }
  // From off to boost, and from boost to cut, on the shelves.
  EQStates[0][0].HighCut[0] = 0.5f;
  EQStates[0][0].LastHighGain = 2.0f;
  EQStates[0][1].LowBoost = 0.5f;
  EQStates[0][1].LastLowGain = 0.0f;
  // The high band goes from +2 to -3 and the low band from 0 to +3; leaving 0 counts as a change
  // too. One history is planted in each channel, so both states have to be handled.
  Process(0, TTrackEQ{3, -6, -3, 0.5f, 0.5f}, 64);
  EXPECT_EQ(EQStates[0][0].HighCut[0], 0.0f);
  EXPECT_EQ(EQStates[0][1].LowBoost, 0.0f);
}

TEST_F(EqualiserTest, InputIsClippedBeforeTheBandsAndOutputToTwo) {
  TrackEQOn[0] = true;
  // A constant passes a high cut with a gain of 1, so after settling 600 would exceed the output
  // limit and is held at exactly 2. The other channel's -1.5 lies within the limit and must arrive
  // unchanged.
  std::fill_n(work[0].begin(), 4000, 600.0f);
  std::fill_n(work[1].begin(), 4000, -1.5f);
  Process(0, TTrackEQ{0, 0, -18, 0, 0}, 4000);
  float peak = 0.0f;
  for (int i = 0; i < 4000; ++i) peak = std::max(peak, std::fabs(work[0][i]));
  EXPECT_EQ(peak, 2.0f);
  EXPECT_EQ(work[0][3999], 2.0f);
  EXPECT_NEAR(work[1][3999], -1.5f, 1e-3);
}

TEST_F(EqualiserTest, SpectrumOfTheFirst256FramesAndZerosForSilence) {
  peers.mode = kTrackDisplayEqualiser;
  shell.spectrum = true;
  // 55 marks old content: silence has to overwrite it with zeros, although the equaliser is flat
  // and switched off.
  TrackSpectrum[3].fill(55);
  Process(3, TTrackEQ{}, 512);
  EXPECT_EQ(TrackSpectrum[3], (std::array<std::int16_t, kSpectrumBins>{}));

  // A constant signal has all its energy in bin 0, so the other bins must be zero. The loud frames
  // from 256 on would raise the result if they were included.
  std::fill_n(work[0].begin(), 256, 0.01f);
  std::fill_n(work[1].begin(), 256, 0.01f);
  std::fill(work[0].begin() + 256, work[0].begin() + 512, 1.0f);  // beyond the frames it looks at
  Process(3, TTrackEQ{}, 512);
  EXPECT_EQ(TrackSpectrum[3][0], 64);  // 256 x (0.02 x 0.125)
  for (int i = 1; i < kSpectrumBins; ++i) EXPECT_EQ(TrackSpectrum[3][i], 0) << i;

  // Once the meters are taken, the spectrum is not computed and the marker stays.
  PeaksTaken = true;
  TrackSpectrum[3].fill(55);
  Process(3, TTrackEQ{}, 512);
  EXPECT_EQ(TrackSpectrum[3][0], 55);
}

TEST_F(EqualiserTest, SecondPairUsesItsOwnBuffers) {
  TrackEQOn[1] = true;
  work[2][0] = 1.0f;
  work[0][0] = 1.0f;
  // Bus 1 with pair 1 must change buffer 2 and leave the impulse in buffer 0 as it was.
  Process(1, TTrackEQ{0, 0, -18, 0, 0}, 16, 1);
  EXPECT_NE(work[2][0], 1.0f);
  EXPECT_EQ(work[0][0], 1.0f);
}

}  // namespace
}  // namespace sorv
