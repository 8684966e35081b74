// The delay library through vst2host: its metadata and banks, and renders compared with the formulas of
// its signal path (repeat times and gains, the cross-mix, the stages' responses, time changes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/delay/tests/host_run.h"

namespace delay_test {
namespace {

// The tolerance for sample comparisons, 2^-15 or about 0.00003. Sample checks in the tests allow
// one, two or three of these, depending on how much arithmetic the expected value leaves out.
constexpr double kQuantum = 1.0 / 32768;

// Normalized values by the parameters' mappings.
double normTempo(double bpm) {
  // Linear over 60 to 240 BPM, so 120 BPM gives 60 / 180 = 0.3333.
  return (bpm - 60.0) / 180.0;
}
// Logarithmic over nine octaves, from 1/128 beat at 0 to 4 beats at 1; 0.75 beat gives (-0.415 +
// 7) / 9 = 0.7317. Zero beats has no value here because the logarithm diverges, unlike in the tap
// mapping.
double normTime(double beats) {
  return (std::log2(beats) + 7.0) / 9.0;
}
// The added 1 lets a tap time of 0 beats map to 0, while 4 beats give log2(64) / 6 = 1. A quarter
// beat gives log2(4.9375) / 6, about 0.384.
double normTapTime(double beats) {
  return std::log2(1.0 + 63.0 * beats / 4.0) / 6.0;
}
// Runs from silence at 0 to a gain of 4 at 1, with the same added 1 so that gain 0 is
// representable. Unity gain is log(64.75) / log(256), about 0.752.
double normGain(double g) {
  return std::log(1.0 + 255.0 * g / 4.0) / std::log(256.0);
}
// Takes -1 for full left to +1 for full right, so the centre is 0.5.
double normPan(double p) {
  return (p + 1.0) / 2.0;
}
// Eight octaves from 40 Hz at 0 to 10240 Hz at 1; 1000 Hz gives log2(25) / 8, about 0.58.
double normCutoff(double hz) {
  return std::log2(hz / 40.0) / 8.0;
}
// Unity sits at 0.5, and the ends are gains of 1/16 and 16. The gain must be above zero.
double normReso(double g) {
  return std::log2(g) / 8.0 + 0.5;
}
// Two decades, 0.1 to 10, with a Q of 1 in the middle at 0.5.
double normQ(double q) {
  return (std::log10(q) + 1.0) / 2.0;
}
// Two decades, 200 Hz to 20000 Hz; the 2000 Hz of the shelf test lands on 0.5.
double normHsCutoff(double hz) {
  return std::log10(hz / 200.0) / 2.0;
}
// The flag bits are a whole number scaled by 1/256, so 96 (64 + 32) becomes 0.375, the value the
// ping-pong program holds for parameter 0.
double normFlags(int bits) {
  return bits / 256.0;
}

constexpr int kFlags = 0, kTempo = 1, kPredly = 2, kSep = 3, kD1Level = 55, kD1Pan = 56, kD1Time = 60;
// A parameter with an LFO takes four consecutive indices: its value, then the LFO's period, amount
// and waveform. That is why D1 time at 60 is followed by D1 feedback at 64. The second line's
// indices are the first line's plus 33, as in 55 and 88 for the levels. expectedNames() builds the
// same order, so a change there must be made here as well.
constexpr int kD1Fdbk = 64, kD1Type = 68, kD1Cutoff = 69, kD1Reso = 73, kD1Q = 77, kD1HsCutoff = 86;
constexpr int kD1HsLevel = 87, kD2Level = 88, kD2Pan = 89, kD2Fdbk = 97;

// Repeat length in samples of `beats` (halves upward).
long repeatSamples(double beats, double bpm, double rate) {
  // At 120 BPM and 44100 Hz, 0.75 beat is 16537.5 samples and becomes 16538; at 150 BPM it is
  // exactly 13230. The expected positions in the tests rest on this rounding, so one sample of
  // difference fails them.
  return std::lround(std::floor(beats * 60.0 / bpm * rate + 0.5));
}

// Line 1 feeds line 2 only and line 2 is heard only through its level and pan, so the output is one repeat
// of line 1's signal, (1 - pan) / 2 and (1 + pan) / 2 of line 2's level on the two sides, without the dry
// signal. The input goes in on the left.
std::vector<std::string> singleRepeat(double level2 = 1.0) {
  std::vector<std::string> a;
  addParam(a, kFlags, normFlags(96));
  addParam(a, kSep, 1.0);
  addParam(a, kD1Fdbk, 1.0);
  addParam(a, kD2Fdbk, 0.0);
  addParam(a, kD2Pan, 0.5);
  addParam(a, kD2Level, normGain(level2));
  addParam(a, kPredly, 0.0);
  return a;
}

// Takes the arguments by value so that callers can pass a braced list or a temporary. A non-fatal
// check is used because gtest's ASSERT macros need a function returning void, so after a failed
// run the caller still gets the result and goes on.
HostResult render(const Audio& in, std::vector<std::string> args) {
  HostResult r = runHost(&in, args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r;
}

// The reference points into `r`, so the result must outlive it. The bounds-checked at() throws if
// the host delivered no such channel.
const std::vector<float>& L(const HostResult& r) {
  return r.audio.channels.at(0);
}
const std::vector<float>& R(const HostResult& r) {
  return r.audio.channels.at(1);
}

// Every sample within one quantum of `expected` (absent frames: 0).
void expectTrain(const std::vector<float>& got, const std::vector<std::pair<long, double>>& expected,
                 const std::string& what) {
  std::vector<double> want(got.size(), 0.0);
  // Positions outside the render are skipped, so a caller may list repeats beyond its end. If a
  // frame is listed twice, the later entry replaces the earlier one; the values are not added.
  for (const auto& [at, v] : expected)
    if (at >= 0 && static_cast<std::size_t>(at) < got.size()) want[static_cast<std::size_t>(at)] = v;
  // Stops after five differing frames, since a repeat that is one sample off or a wrong gain could
  // otherwise flood the log with failures.
  int bad = 0;
  for (std::size_t i = 0; i < got.size() && bad < 5; ++i)
    if (std::fabs(got[i] - want[i]) > kQuantum) {
      ADD_FAILURE() << what << ": frame " << i << " is " << got[i] << ", expected " << want[i];
      ++bad;
    }
}

// --- metadata and banks ---

std::vector<std::string> expectedNames() {
  // The order here is the parameter index order: 3 single names, 4 for the separation, 48 for the
  // taps (4 taps x 3 values x 4 names) and 33 for each of the two lines, 121 in total.
  std::vector<std::string> n = {"Flags", "Tempo", "Predly lvl"};
  // Adds the base name followed by its three LFO names, so one call uses four indices.
  auto lfo = [&n](const std::string& base) {
    n.push_back(base);
    for (const char* s : {" LFO Per", " LFO Amt", " LFO WF"}) n.push_back(base + s);
  };
  lfo("Fdbk sep.");
  for (int t = 1; t <= 4; ++t)
    for (const char* s : {" time", " level", " pan"}) lfo("Tap " + std::to_string(t) + s);
  for (int d = 1; d <= 2; ++d) {
    const std::string p = "D" + std::to_string(d);
    n.push_back(p + " level");
    lfo(p + " pan");
    lfo(p + " time");
    lfo(p + " fdbk");
    n.push_back(p + " filt type");
    lfo(p + " filt cutoff");
    lfo(p + " filt reso");
    lfo(p + " filt Q");
    n.push_back(p + " disto type");
    lfo(p + " disto lvl");
    n.push_back(p + " HS cutoff");
    n.push_back(p + " HS level");
  }
  return n;
}

TEST(DelayMetadata, IdentityParametersAndPrograms) {
  // No input audio is given; the checks search the JSON text printed by the host, so they depend
  // on its spacing as well as its content.
  const HostResult r = runHost(nullptr, {"--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string& j = r.out;
  EXPECT_NE(j.find("\"unique_id_text\": \"DrVn\""), std::string::npos);
  EXPECT_NE(j.find("\"vendor_version\": 322"), std::string::npos);
  EXPECT_NE(j.find("\"name\": \"Dravelin\""), std::string::npos);
  EXPECT_NE(j.find("\"vendor\": \"Quor Belle\""), std::string::npos);
  EXPECT_NE(j.find("\"inputs\": 2"), std::string::npos);
  EXPECT_NE(j.find("\"outputs\": 2"), std::string::npos);
  const auto names = expectedNames();
  // Fatal, because the loop below indexes `names` up to 120.
  ASSERT_EQ(names.size(), 121u);
  for (int i = 0; i < 121; ++i)
    EXPECT_EQ(parameterField(j, i, "name"), names[static_cast<std::size_t>(i)]) << i;
  // One index past the last parameter must yield nothing, which fixes the count from above as the
  // loop fixes it from below.
  EXPECT_EQ(parameterField(j, 121, "name"), "");
  struct Shown {
    int index;
    const char* label;
    const char* display;
  } shown[] = {{0, "", "BT 1"},       {1, "BPM", "120.000"}, {2, "dB", "0.0"},    {3, "%", "0.00"},
               {4, "beat", "1"},      {6, "", "Sine"},       {7, "beat", "0"},    {11, "dB", "0.0"},
               {23, "dB", "-oo"},     {15, "%", "Mid"},      {60, "beat", "3/4"}, {64, "%", "50.0"},
               {68, "", "Resonator"}, {69, "Hz", "1000"},    {73, "dB", "0.0"},   {77, "", "1.00"},
               {81, "", "Ovrdrv"},    {82, "%", "0.0"},      {86, "Hz", "4000"},  {87, "dB", "0.0"},
               {89, "%", "Mid"}};
  for (const Shown& s : shown) {
    EXPECT_EQ(parameterField(j, s.index, "label"), s.label) << s.index;
    EXPECT_EQ(parameterField(j, s.index, "display"), s.display) << s.index;
  }
  // A null entry stands for a program whose name only has to be non-empty.
  const char* programs[] = {"Simple delay - 3/4 beat",
                            "Simple delay - Damped",
                            "Simple delay - Light and air",
                            "Simple delay - Disto",
                            "Simple delay - LPF LFO",
                            nullptr,
                            "Ping-pong delay - 3/4 beat",
                            "Ping-pong delay - 1/4 beat",
                            "Predelays 1/4",
                            "Predelays 1/2 + Delay 3/4",
                            "Vibrato",
                            "Human touch",
                            "Reverse - 2 beats",
                            "Reverse - 1 beat",
                            "Reverse - 1/2 beat",
                            nullptr,
                            "Chorus - Light",
                            "Chorus - Medium",
                            "Chorus - Heavy",
                            "Chorus - Fast",
                            "Flanger - Slow",
                            "Flanger - Fast",
                            "Random phaser 1",
                            "Random phaser 2",
                            "Tone fascination 1",
                            "Tone fascination 2 - Vibrato",
                            "Tone fascination 3 - Major third",
                            "Tone fascination 4 - Minor third",
                            "Tone fascination 5 - Min/maj",
                            "Dirty hamster",
                            nullptr,
                            "Oscibratonance",
                            "Oscibratonance 2",
                            "Yellow engine"};
  const auto list = j.find("\"programs\": [");
  ASSERT_NE(list, std::string::npos);
  std::size_t at = list;
  for (int p = 0; p < 34; ++p) {
    // A program entry is recognized by its layout: a line break, four spaces and a quote. Those
    // six characters are what `at + 6` skips to reach the name, and the search resumes just after
    // the previous match.
    at = j.find("\n    \"", at + 1);
    ASSERT_NE(at, std::string::npos) << p;
    const std::string name = j.substr(at + 6, j.find('"', at + 6) - at - 6);
    if (programs[p])
      EXPECT_EQ(name, programs[p]) << p;
    else
      EXPECT_FALSE(name.empty()) << p;
  }
  // The closing bracket found after the 34th entry must be the first one found after the list's
  // start. This also shows that the loop did not run past this list into a later one with the same
  // indentation.
  EXPECT_EQ(j.find("\n  ]", at), j.find("\n  ]", list));  // no 35th program
}

TEST(DelayMetadata, HostWithoutVersionGetsNoEffect) {
  // Exit code 2 is demanded rather than any non-zero code, so a different kind of failure does not
  // pass for the expected refusal.
  const HostResult r = runHost(nullptr, {"--host-version", "0", "--info"});
  EXPECT_EQ(r.exitCode, 2) << r.out;
}

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty vector, which the size assertions in the bank test
  // then report.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t be32(const unsigned char* p) {
  // Each shifted byte is widened to 32 unsigned bits first; a byte of 0x80 or more shifted by 24
  // as a plain int would not fit. The bytes 00 00 02 30 give 560.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
float beFloat(const unsigned char* p) {
  const std::uint32_t u = be32(p);
  float f;
  // Copies the bit pattern, since a pointer cast would break the aliasing rules and might be
  // misaligned.
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(DelayBanks, SizesChunkAndTheTwoFirstPrograms) {
  const auto stat = readFile(SORV_DELAY_STATIC_BANK), def = readFile(SORV_DELAY_DEFAULT_BANK);
  // The sizes follow from a 16-byte head and 560 bytes per program: 16 + 34 x 560 = 19056, and 16
  // + 8 x 560 = 4496. The length stored at offset 4 leaves out the first 8 bytes, hence 19048.
  // These checks are fatal because the reads below use fixed offsets.
  ASSERT_EQ(stat.size(), 19056u);
  ASSERT_EQ(def.size(), 4496u);
  EXPECT_EQ(std::string(stat.begin(), stat.begin() + 4), "QBPB");
  EXPECT_EQ(be32(stat.data() + 4), 19048u);
  EXPECT_EQ(be32(stat.data() + 8), 34u);
  EXPECT_EQ(be32(stat.data() + 12), 560u);
  EXPECT_EQ(be32(def.data() + 8), 8u);

  const std::string chunk = (std::filesystem::path(::testing::TempDir()) / "delay_bank_chunk.bin").string();
  // The chunk saved by the plugin must equal the static bank from byte 8 on, byte for byte, so any
  // change to a program or to the serialization shows up here.
  const HostResult r = runHost(nullptr, {"--tempo", "120", "--chunk-out", chunk});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto bytes = readFile(chunk);
  // Removed before the comparison so that a mismatch leaves no temporary file behind.
  std::remove(chunk.c_str());
  // Compared as a boolean so that a failure prints the chunk's size instead of thousands of bytes.
  EXPECT_TRUE(bytes == std::vector<unsigned char>(stat.begin() + 8, stat.end())) << bytes.size();

  // Program 6 is program 0 with two lines, ping-pong separation and the lines panned apart.
  auto value = [&stat](int program, int index) {
    // Within its 560 bytes a program has 76 bytes ahead of its 121 four-byte values. Parameter 0
    // of program 6 is therefore at 16 + 3360 + 76 = 3452.
    return beFloat(stat.data() + 16 + program * 560 + 76 + index * 4);
  };
  const std::vector<std::pair<int, float>> differences = {
      {0, 0.375f}, {3, 1.0f}, {15, 0.25f}, {56, 0.0f}, {89, 1.0f}};
  // Parameters outside the list must match bit for bit in value, so an unintended edit to either
  // program fails as well.
  for (int i = 0; i < 121; ++i) {
    const auto d =
        std::find_if(differences.begin(), differences.end(), [i](auto& e) { return e.first == i; });
    if (d == differences.end())
      EXPECT_EQ(value(6, i), value(0, i)) << i;
    else
      EXPECT_FLOAT_EQ(value(6, i), d->second) << i;
  }
}

// --- impulse responses ---

TEST(DelayImpulse, DefaultProgramRepeatsAtTheTempo) {
  for (const double rate : {44100.0, 96000.0})
    for (const double bpm : {80.0, 120.0, 150.0})
      for (const bool hostTempo : {true, false}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz " + std::to_string(bpm) +
                     (hostTempo ? " host" : " program"));
        const long d = repeatSamples(0.75, bpm, rate);
        // Long enough for the fourth repeat, with 100 more frames that must be silent.
        const std::size_t frames = static_cast<std::size_t>(4 * d + 100);
        const Audio in = stereo(impulse(frames, 0, 1.0f), std::vector<float>(frames, 0.0f),
                                static_cast<std::uint32_t>(rate));
        std::vector<std::string> args = {"--rate", std::to_string(static_cast<int>(rate))};
        if (hostTempo) {
          args.insert(args.end(), {"--tempo", std::to_string(bpm)});
        } else {
          // Without a host tempo the program's own tempo parameter has to set the repeat length,
          // so both branches expect the same `d`.
          args.insert(args.end(), {"--no-tempo"});
          addParam(args, kTempo, normTempo(bpm));
        }
        const HostResult r = render(in, args);
        // The undelayed impulse stays on the left. The first repeat is 1 x feedback 0.5 x half for
        // the centred pan = 0.25 on each side, and each later one is half the one before, down to
        // 0.03125.
        std::vector<std::pair<long, double>> left = {{0, 1.0}}, right;
        for (int k = 1; k <= 4; ++k) {
          left.emplace_back(k * d, 0.25 * std::pow(0.5, k - 1));
          right.emplace_back(k * d, 0.25 * std::pow(0.5, k - 1));
        }
        expectTrain(L(r), left, "left");
        expectTrain(R(r), right, "right");
      }
}

// The repeats of a left impulse through two lines panned left and right, by the cross-mix formulas.
std::vector<std::pair<long, double>> twoLineTrain(double s, double f, int side, long d, int count) {
  // Fxy is the share of line x's output fed to line y: the separation s crosses over and 1 - s
  // stays. Both lines have feedback f, so the two shares of a line add up to f.
  const double F00 = f * (1 - s), F01 = f * s, F10 = s * f, F11 = (1 - s) * f;
  // Line 1 panned left, line 2 right: line 1's left gain 1, line 2's right gain 1.
  const double O[2][2] = {{F00, F01},
                          {F10, F11}};  // [line][side]: O0L = F00, O0R = F01, O1L = F10, O1R = F11
  double d1 = 1, d2 = 0;
  std::vector<std::pair<long, double>> out;
  for (int k = 1; k <= count; ++k) {
    // The output is taken from the same mix that feeds the rings. With s = 1 and f = 0.5 the first
    // repeat is 0.5 on the right, the second 0.25 on the left and the third 0.125 on the right.
    const double v = O[0][side] * d1 + O[1][side] * d2;
    out.emplace_back(k * d, v);
    // Both new values need the old pair, so they are computed before either is stored.
    const double n1 = F00 * d1 + F10 * d2, n2 = F01 * d1 + F11 * d2;
    d1 = n1;
    d2 = n2;
  }
  return out;
}

TEST(DelayImpulse, SeparationSpreadsTheRepeats) {
  const long d = repeatSamples(0.75, 120, 44100);
  const std::size_t frames = static_cast<std::size_t>(4 * d + 100);
  const Audio in = stereo(impulse(frames, 0, 1.0f), std::vector<float>(frames, 0.0f));
  for (const double s : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(s);
    std::vector<std::string> args;
    addParam(args, kFlags, normFlags(96));
    addParam(args, kSep, s);
    addParam(args, kD1Pan, normPan(-1));
    addParam(args, kD2Pan, normPan(1));
    const HostResult r = render(in, args);
    auto left = twoLineTrain(s, 0.5, 0, d, 4), right = twoLineTrain(s, 0.5, 1, d, 4);
    // Adds the undelayed impulse, which the recurrence doesn't cover; the order of the entries
    // doesn't matter to expectTrain().
    left.emplace_back(0, 1.0);
    expectTrain(L(r), left, "left");
    expectTrain(R(r), right, "right");
  }
  // The ping-pong program (its tap pans the input half left): the first repeat on the right, then left.
  const HostResult r = render(in, {"--program", "6"});
  expectTrain(L(r), {{0, 1.0}, {2 * d, 0.25}, {4 * d, 0.0625}}, "left");
  expectTrain(R(r), {{d, 0.5}, {3 * d, 0.125}}, "right");
}

TEST(DelayImpulse, SustainLoopCirculatesWithoutInput) {
  const long d = repeatSamples(0.75, 120, 44100);
  // Leaves room for the fifth repeat, so that a loop which slowly decays would be seen as well.
  const std::size_t frames = static_cast<std::size_t>(5 * d + 100);
  std::vector<float> left = impulse(frames, 0, 1.0f);
  left[static_cast<std::size_t>(2 * d + 5000)] = 1.0f;  // after the loop is on: not heard, not looped
  const Audio in = stereo(left, std::vector<float>(frames, 0.0f));
  const HostResult r =
      render(in, {"--param-at", std::to_string(d + 1000) + ":0=" + std::to_string(normFlags(64 + 16))});
  std::vector<std::pair<long, double>> want = {{0, 1.0}, {d, 0.25}};
  for (int k = 2; k <= 5; ++k)
    want.emplace_back(k * d, 0.25);  // feedback 1: the 0.5 in the ring, half per side
  expectTrain(L(r), want, "left");
  // Drops the undelayed impulse, which the right side never gets; the repeats are equal on both
  // sides.
  want.erase(want.begin());
  expectTrain(R(r), want, "right");
}

TEST(DelayImpulse, FlagsClearAndSilenceTheFirstLine) {
  const long d = repeatSamples(0.75, 120, 44100);
  const std::size_t frames = static_cast<std::size_t>(3 * d + 100);
  const Audio in = stereo(impulse(frames, 0, 1.0f), std::vector<float>(frames, 0.0f));
  // Bit 3 clears line 1 at every application of the parameters: the impulse in it is gone.
  const HostResult cleared = render(in, {"--param-at", "1000:0=" + std::to_string(normFlags(64 + 8))});
  expectTrain(L(cleared), {{0, 1.0}}, "left");
  expectTrain(R(cleared), {}, "right");
  // Bit 1 forces line 1's output level to 0 while its ring keeps circulating: switched back, the repeats
  // come again at the level they have reached.
  const HostResult off =
      render(in, {"--param-at", "1000:0=" + std::to_string(normFlags(64 + 2)), "--param-at",
                  std::to_string(2 * d + 1000) + ":0=" + std::to_string(normFlags(64))});
  // The repeats at d and 2d fall in the muted span. The third would have been 0.25 x 0.5 x 0.5 =
  // 0.0625 without the mute, which shows that the feedback went on at its usual rate.
  expectTrain(L(off), {{0, 1.0}, {3 * d, 0.0625}}, "left");
  expectTrain(R(off), {{3 * d, 0.0625}}, "right");
}

TEST(DelayImpulse, UnconnectedRightOutputGetsTheSumOnTheLeft) {
  const long d = repeatSamples(0.75, 120, 44100);
  const std::size_t frames = static_cast<std::size_t>(2 * d + 100);
  const Audio in = stereo(impulse(frames, 0, 1.0f), impulse(frames, 0, 0.5f));
  const HostResult r = render(in, {"--unconnected-output", "1"});
  // The inputs add to 1.5 at frame 0. The first repeat would be 0.375 per side, so the sum is
  // 0.75, then half of that.
  expectTrain(L(r), {{0, 1.5}, {d, 0.75}, {2 * d, 0.375}}, "left");
  expectTrain(R(r), {}, "right");
}

TEST(DelayTaps, PanLevelAndTheLongestTime) {
  const long t2 = repeatSamples(0.25, 120, 44100);
  // Shorter than the 16538 samples of the default repeat, so what is heard comes from the taps.
  const std::size_t frames = 8000;
  const Audio in = stereo(impulse(frames, 0, 1.0f), impulse(frames, 0, 0.5f));
  std::vector<std::string> args;
  addParam(args, kD1Fdbk, 0.0);
  addParam(args, 19, normTapTime(0.25));  // tap 2
  addParam(args, 23, normGain(0.5));
  addParam(args, 27, normPan(0.5));
  addParam(args, 31, normTapTime(0.125));  // tap 3, panned fully left
  addParam(args, 35, normGain(1.0));
  addParam(args, 39, normPan(-1));
  const long t3 = repeatSamples(0.125, 120, 44100);
  // The taps add to the undelayed signal at frame 0, which keeps its level and stays on its own
  // side. Tap 2 lands at 5513 (5512.5 rounded up) and tap 3 at 2756.
  const HostResult r = render(in, args);
  // Pan 0.5: left to left 0.5, left to right 0.5, right to left 0, right to right 1; pan -1 all to the left.
  expectTrain(L(r), {{0, 1.0}, {t2, 0.5 * 0.5 * 1.0}, {t3, 1.5}}, "left");
  expectTrain(R(r), {{0, 0.5}, {t2, 0.5 * (0.5 * 1.0 + 1.0 * 0.5)}}, "right");

  // Four beats at 60 BPM: the four-second maximum exactly; at 30 BPM (folded to 60) the same.
  const std::size_t long_frames = 176400 + 200;
  const Audio in2 = stereo(impulse(long_frames, 0, 1.0f), std::vector<float>(long_frames, 0.0f));
  for (const char* bpm : {"60", "30"}) {
    std::vector<std::string> a2 = {"--tempo", bpm};
    addParam(a2, kD1Fdbk, 0.0);
    // Mutes tap 1, which would otherwise put the undelayed impulse at frame 0, and leaves tap 2 as
    // the sole source of output.
    addParam(a2, 11, 0.0);
    // The top of the range is 4 beats: 4 seconds at 60 BPM, or 176400 samples at 44100 Hz.
    addParam(a2, 19, 1.0);
    addParam(a2, 23, normGain(1.0));
    const HostResult r2 = render(in2, a2);
    expectTrain(L(r2), {{176400, 1.0}}, std::string("left at ") + bpm);
  }
}

TEST(DelayRamps, PredelayLevelReachesItsTargetInOneControlBlock) {
  const std::size_t frames = 3000;
  // A constant input makes the output a direct picture of the gain curve.
  const Audio in = stereo(std::vector<float>(frames, 0.5f), std::vector<float>(frames, 0.0f));
  // The change is asked for at frame 1000, but parameters take effect at the next multiple of 256,
  // frame 1024.
  std::vector<std::string> args = {"--param-at", "1000:2=" + std::to_string(normGain(0.25))};
  addParam(args, kD1Fdbk, 0.0);
  const HostResult r = render(in, args);
  const auto& l = L(r);
  for (std::size_t i = 0; i < 1024; ++i) ASSERT_EQ(l[i], 0.5f) << i;
  // The gain falls from 1 to 0.25, so the level goes linearly from 0.5 to 0.125 over 256 frames;
  // halfway, at frame 1152, it is 0.3125. Frame 1024 itself is left unchecked.
  for (std::size_t i = 1025; i < 1280; ++i) {
    EXPECT_LE(l[i], l[i - 1]) << i;
    EXPECT_NEAR(l[i], 0.5 - 0.375 * static_cast<double>(i - 1024) / 256, 2 * kQuantum) << i;
  }
  for (std::size_t i = 1280; i < frames; ++i) ASSERT_NEAR(l[i], 0.125, kQuantum) << i;
}

// --- stages ---

// The response at angular frequency w of (c0 + c1 z^-1 + c2 z^-2) / (1 + d1 z^-1 + d2 z^-2).
double magnitude(const double c[3], const double d[2], double w) {
  // z^-1 on the unit circle is e^(-jw), with w in radians per sample, so pi is half the sampling
  // rate.
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return std::abs((c[0] + c[1] * z1 + c[2] * z2) / (1.0 + d[0] * z1 + d[1] * z2));
}

// The bilinear design of the filter stage's analog prototypes.
void design(int type, double cutoff, double rate, double g, double q, double c[3], double d[2]) {
  // Coefficients of (b0 + b1 s + b2 s^2) / (a0 + a1 s + a2 s^2), with the cutoff at s = j. Types 0
  // and 1 are a low-pass and a high-pass in which g acts as the Q, so `q` has no effect on them.
  // Type 2 is a peak and the default a band-pass; both have gain g at the cutoff and a width set
  // by q.
  double b0 = 0, b1 = 0, b2 = 0, a1 = 1;
  switch (type) {
    case 0:
      b0 = 1, a1 = 1 / g;
      break;
    case 1:
      b2 = 1, a1 = 1 / g;
      break;
    case 2:
      b0 = 1, b1 = g / q, b2 = 1, a1 = 1 / q;
      break;
    default:
      b1 = g / q, a1 = 1 / q;
      break;
  }
  const double a0 = 1, a2 = 1;
  // The tangent prewarps the frequency axis so that the digital filter's cutoff falls exactly on
  // `cutoff`. This holds for cutoffs below half the rate, where k is positive; callers must clamp
  // first. Dividing by n makes the leading denominator coefficient 1, as magnitude() assumes.
  const double k = 1 / std::tan(M_PI * cutoff / rate), k2 = k * k, n = k2 * a2 + k * a1 + a0;
  c[0] = (k2 * b2 + k * b1 + b0) / n;
  c[1] = 2 * (b0 - k2 * b2) / n;
  c[2] = (k2 * b2 - k * b1 + b0) / n;
  d[0] = 2 * (a0 - k2 * a2) / n;
  d[1] = (k2 * a2 - k * a1 + a0) / n;
}

// The sum is not normalized, so the transform of a filtered impulse is the filter's gain times the
// impulse's height. `from + n` must not exceed the vector's size.
double dft(const std::vector<float>& x, std::size_t from, std::size_t n, double w) {
  std::complex<double> s = 0;
  for (std::size_t i = 0; i < n; ++i)
    s += static_cast<double>(x[from + i]) * std::polar(1.0, -w * static_cast<double>(i));
  return std::abs(s);
}

TEST(DelayStages, FilterResponsesMatchTheBilinearDesign) {
  struct Case {
    int type;
    double cutoff, reso, q, rate;
  } cases[] = {{0, 1000, 1, 1, 44100}, {0, 2500, 4, 1, 44100},  {1, 2000, 1, 1, 44100},
               {1, 500, 2, 5, 44100},  {2, 1000, 4, 2, 44100},  {2, 3000, 0.25, 1, 44100},
               {3, 1500, 2, 3, 44100}, {3, 800, 1, 0.5, 96000}, {0, 10240, 1, 1, 16000}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " at " + std::to_string(c.cutoff));
    const long d = repeatSamples(0.75, 120, c.rate);
    // The analysis window starts at the repeat and takes 4096 samples, which hold the filter's
    // ringing; singleRepeat() keeps further repeats out of it.
    const std::size_t n = 4096, frames = static_cast<std::size_t>(d) + n;
    // An impulse of 4 through a repeat gain of 2 keeps the output's quantum 80 dB below the response.
    const Audio in = stereo(impulse(frames, 0, 4.0f), std::vector<float>(frames, 0.0f),
                            static_cast<std::uint32_t>(c.rate));
    std::vector<std::string> args = singleRepeat(4.0);
    args.insert(args.end(), {"--rate", std::to_string(static_cast<int>(c.rate))});
    // The four types are spread evenly over 0 to 1, so type 2 is sent as 0.667.
    addParam(args, kD1Type, c.type / 3.0);
    addParam(args, kD1Cutoff, normCutoff(c.cutoff));
    addParam(args, kD1Reso, normReso(c.reso));
    addParam(args, kD1Q, normQ(c.q));
    const HostResult r = render(in, args);
    double co[3], de[2];
    // The last case asks for 10240 Hz at a 16000 Hz rate, beyond the 8000 Hz limit. It is compared
    // with a design at 0.49 x 16000 = 7840 Hz, the clamp the plugin is expected to apply.
    design(c.type, std::min(c.cutoff, 0.49 * c.rate), c.rate, c.reso, c.q, co, de);
    int compared = 0;
    for (int b = 1; b < 400; ++b) {
      const double w = M_PI * b / 400.0;
      const double want = 20 * std::log10(magnitude(co, de, w));
      // Far down in the stop band the output's quantization would outweigh a tolerance of 0.1 dB.
      if (want < -40) continue;
      // Dividing by 8 removes the input height of 4 and the repeat gain of 2.
      const double got = 20 * std::log10(dft(L(r), static_cast<std::size_t>(d), n, w) / 8.0);
      EXPECT_NEAR(got, want, 0.1) << "at " << w * c.rate / (2 * M_PI) << " Hz, " << want << " dB";
      ++compared;
    }
    // Ensures that the skipping above can't leave a case with hardly any comparison in it.
    EXPECT_GT(compared, 100);
  }
}

TEST(DelayStages, ShelfGainsAtDcAndNearNyquist) {
  const double rate = 44100, cutoff = 2000, g = 0.25;
  const long d = repeatSamples(0.75, 120, rate);
  const std::size_t n = 4096, frames = static_cast<std::size_t>(d) + n;
  const Audio in = stereo(impulse(frames, 0, 1.0f), std::vector<float>(frames, 0.0f));
  std::vector<std::string> args = singleRepeat(4.0);
  addParam(args, kD1HsCutoff, normHsCutoff(cutoff));
  // The shelf level's normalized value is used as the gain directly, with no mapping function in
  // between.
  addParam(args, kD1HsLevel, g);
  const HostResult r = render(in, args);
  const double k = 1 / std::tan(M_PI * cutoff / rate);
  // A first-order shelf with gain 1 at DC and g at half the sampling rate. Measured at 0.95 of
  // that frequency, the gain is close to g but not equal to it, so the exact value is computed for
  // the comparison.
  const double b0 = (g * k + 1) / (k + 1), b1 = (1 - g * k) / (k + 1), a1 = (1 - k) / (k + 1);
  const double w = 0.95 * M_PI;
  const double nyq = std::abs((b0 + b1 * std::polar(1.0, -w)) / (1.0 + a1 * std::polar(1.0, -w)));
  EXPECT_NEAR(dft(L(r), static_cast<std::size_t>(d), n, 0.0) / 2.0, 1.0, 0.002);
  EXPECT_NEAR(dft(L(r), static_cast<std::size_t>(d), n, w) / 2.0, nyq, 0.002);
  EXPECT_LT(nyq, 0.3);
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t n) {
  double s = 0;
  for (std::size_t i = from; i < from + n; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(n));
}

TEST(DelayStages, DistortionAtLevelZeroLimitsLoudRepeats) {
  // The repeat begins at 16538, after the tone has ended at 11025, so input and repeat never
  // overlap.
  const long d = repeatSamples(0.75, 120, 44100);
  const std::size_t frames = static_cast<std::size_t>(d) + 12000;
  for (const double amplitude : {0.5, 1.0, 2.0}) {
    SCOPED_TRACE(amplitude);
    std::vector<float> x = sine(frames, 1000, amplitude);
    std::fill(x.begin() + 11025, x.end(), 0.0f);
    const HostResult r = render(stereo(x, std::vector<float>(frames, 0.0f)), singleRepeat());
    const double in = amplitude / std::sqrt(2.0),
                 out = 2 * rms(L(r), static_cast<std::size_t>(d) + 5000, 4410);
    // Amplitudes 0.5 and 1 have an RMS of 0.354 and 0.707 and must pass unchanged; 2 has 1.414 and
    // must come out at 0.75.
    EXPECT_NEAR(out, std::min(in, 0.75), 0.02 * std::min(in, 0.75));
    if (in <= 0.75) {
      for (std::size_t i = 0; i < 11025; ++i)
        ASSERT_NEAR(L(r)[static_cast<std::size_t>(d) + i], 0.5 * x[i], kQuantum) << i;
    }
  }
  // Silence stays silence, whatever the stages do.
  for (const char* program : {"3", "29", "30", "33"}) {
    const HostResult r = render(stereo(std::vector<float>(30000, 0.0f), std::vector<float>(30000, 0.0f)),
                                {"--program", program});
    // Compared with exactly zero, so even tiny residual noise or a denormal fails.
    for (std::size_t i = 0; i < 30000; ++i)
      ASSERT_TRUE(L(r)[i] == 0.0f && R(r)[i] == 0.0f) << program << " " << i;
  }
}

// --- time changes ---

// Mean period of upward zero crossings between two frames (interpolated crossing positions).
double meanPeriod(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double first = -1, last = -1;
  int count = 0;
  // Starts one frame in because each step looks at the previous sample.
  for (std::size_t i = from + 1; i < to; ++i)
    if (x[i - 1] < 0 && x[i] >= 0) {
      // A line between the two samples places the crossing: from -0.1 to 0.3 it lies 0.25 past the
      // earlier one. The divisor can't be zero, as the earlier sample is strictly negative and the
      // later one is not.
      const double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      // The first crossing only marks the start; `count` is the number of whole periods after it.
      if (first < 0)
        first = at;
      else
        ++count;
      last = at;
    }
  // Fewer than two crossings give 0, so callers that divide by the result need a window holding at
  // least one whole period.
  return count > 0 ? (last - first) / count : 0.0;
}

TEST(DelayTimeChanges, SmallChangeGlidesForOneControlBlock) {
  const std::size_t frames = 70000;
  // 2205 Hz at 44100 Hz is exactly 20 samples per period, the reference for the pitch readings
  // below.
  const std::vector<float> x = sine(frames, 2205, 0.5);
  std::vector<std::string> args = singleRepeat();
  args.insert(args.end(), {"--param-at", "44100:60=" + std::to_string(normTime(0.749))});
  const HostResult r = render(stereo(x, std::vector<float>(frames, 0.0f)), args);
  const auto& l = L(r);
  // The tick at frame 44288 starts the glide: -23 samples over 256, a speed of 1 + 23/256.
  EXPECT_NEAR(meanPeriod(l, 43000, 44288), 20.0, 0.05);
  // The window stays inside the glide's 256 frames. The delay shrinks during it, so the tone is
  // read faster and the period drops to about 18.35 samples.
  EXPECT_NEAR(meanPeriod(l, 44290, 44542), 20.0 / (1 + 23.0 / 256), 0.2);
  EXPECT_NEAR(meanPeriod(l, 44600, 46000), 20.0, 0.05);
  // After the glide the delay is 0.749 beat, 16515.45 samples rounded to 16515. Before it the
  // delay is 16538, checked from frame 20000 on, when the repeat is well under way.
  for (std::size_t i = 44544; i < frames; ++i) ASSERT_NEAR(l[i], 0.5 * x[i - 16515], 3 * kQuantum) << i;
  for (std::size_t i = 20000; i < 44288; ++i) ASSERT_NEAR(l[i], 0.5 * x[i - 16538], kQuantum) << i;
}

TEST(DelayTimeChanges, LargeChangeCrossfadesWithoutAStep) {
  const std::size_t frames = 70000;
  // A period of 100 samples gives a smooth tone whose largest step between samples is small, about
  // 0.016 at the output, so a discontinuity stands out.
  const std::vector<float> x = sine(frames, 441, 0.5);
  std::vector<std::string> args = singleRepeat();
  // From 16538 to 15435 is 1103 samples, far more than the 23 of the glide test.
  args.insert(args.end(), {"--param-at", "44100:60=" + std::to_string(normTime(0.7))});
  const HostResult r = render(stereo(x, std::vector<float>(frames, 0.0f)), args);
  const auto& l = L(r);
  float own = 0, around = 0;
  // The largest step of the undisturbed tone is the yardstick, and the span around the change may
  // exceed it by no more than a fifth.
  for (std::size_t i = 20000; i < 44000; ++i) own = std::max(own, std::fabs(l[i] - l[i - 1]));
  for (std::size_t i = 44000; i < 46000; ++i) around = std::max(around, std::fabs(l[i] - l[i - 1]));
  // Makes sure that the yardstick comes from a real signal and not from near silence.
  EXPECT_GT(own, 0.01f);
  EXPECT_LE(around, 1.2f * own);
  // From frame 44544, one control block after the tick at 44288, the old delay must be gone from
  // the mix.
  for (std::size_t i = 44544; i < frames; ++i) ASSERT_NEAR(l[i], 0.5 * x[i - 15435], 3 * kQuantum) << i;
}

TEST(DelayTimeChanges, TempoChangeJumps) {
  const std::size_t frames = 20000;
  const Audio in = stereo(impulse(frames, 0, 1.0f), std::vector<float>(frames, 0.0f));
  const HostResult r = render(in, [] {
    std::vector<std::string> a = singleRepeat();
    a.insert(a.end(), {"--tempo-at", "4410:150"});
    return a;
  }());
  // The impulse is already in the line when the tempo changes at frame 4410. It must come out at
  // the new length of 13230, and frame 16538, where it was due before, must be silent.
  expectTrain(L(r), {{repeatSamples(0.75, 150, 44100), 0.5}}, "left");
}

TEST(DelayTimeChanges, SuspendAndResumeSilenceBothLines) {
  const long d = repeatSamples(0.75, 120, 44100);
  const std::size_t frames = static_cast<std::size_t>(3 * d);
  const Audio in = stereo(impulse(frames, 0, 1.0f), impulse(frames, 100, 1.0f));
  std::vector<std::string> args;
  addParam(args, kFlags, normFlags(96));
  // A run without the suspension shows that the lines do repeat these impulses, so the silence
  // checked below is the suspension's doing.
  const HostResult before = render(in, args);
  EXPECT_GT(std::fabs(L(before)[static_cast<std::size_t>(d)]) +
                std::fabs(R(before)[static_cast<std::size_t>(d + 100)]),
            0.1);
  args.insert(args.end(), {"--suspend-at", "1000"});
  // Suspended after both impulses have passed, so their undelayed copies remain while the repeats
  // held in the lines must vanish.
  const HostResult r = render(in, args);
  expectTrain(L(r), {{0, 1.0}}, "left");
  expectTrain(R(r), {{100, 1.0}}, "right");
}

TEST(DelayTimeChanges, TimeLfoGivesVibratoAtItsPeriod) {
  const std::size_t frames = 120000;
  const std::vector<float> x = sine(frames, 2205, 0.5);
  std::vector<std::string> args = singleRepeat();
  addParam(args, 62, 0.01);  // "D1 time LFO Amt", period 1 beat: 22050 samples
  const HostResult r = render(stereo(x, std::vector<float>(frames, 0.0f)), args);
  // Local frequency in windows of 1000 samples over two LFO periods.
  std::vector<double> f;
  // Starts after the first repeat has arrived. Each window holds about 50 periods of the tone, and
  // the result is the playback speed relative to 1. Overlapping by half gives a reading every 500
  // samples.
  for (std::size_t at = 30000; at + 1000 < 30000 + 44100; at += 500)
    f.push_back(20.0 / meanPeriod(L(r), at, at + 1000));
  const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
  // Depth: the delay swings by 0.01 of 16538 samples, at most 2 pi 165.4 / 22050 samples per sample.
  EXPECT_NEAR((*hi - *lo) / 2, 2 * M_PI * 165.38 / 22050, 0.01);
  // Period: the maxima are one beat apart.
  std::vector<std::size_t> peaks;
  // The strict comparison on one side lets a flat top count once, and the half-height threshold
  // keeps small ripples from being taken for maxima.
  for (std::size_t i = 1; i + 1 < f.size(); ++i)
    if (f[i] > f[i - 1] && f[i] >= f[i + 1] && f[i] > 1 + 0.5 * (*hi - 1)) peaks.push_back(i);
  ASSERT_GE(peaks.size(), 2u);
  // Indices into `f` are 500 samples apart; the tolerance of 1000 covers two such steps.
  EXPECT_NEAR((peaks[1] - peaks[0]) * 500.0, 22050, 1000);
}

// --- block sizes and the factory programs ---

TEST(DelayBlocks, OutputIsTheSameForEveryHostBlockSize) {
  const std::size_t frames = 66150;
  const Audio in = stereo(noise(frames, 0.25f, 1), noise(frames, 0.25f, 2));
  // Programs whose repeats stay below the distortion stage's loudness limit, with glides, crossfades,
  // moving taps, filter LFOs and two lines.
  for (const char* program : {"6", "4", "9", "12", "16", "20"}) {
    SCOPED_TRACE(program);
    // 256 is the length of a control block, so the reference has host calls and parameter updates
    // in step. The other sizes split control blocks, cross them unevenly or span many in one call.
    const HostResult ref = render(in, {"--program", program, "--block", "256"});
    for (const char* block : {"1", "37", "1000", "4096"}) {
      const HostResult r = render(in, {"--program", program, "--block", block});
      ASSERT_EQ(r.audio.channels.size(), 2u);
      // Exact equality, with no tolerance: the state carried from one call to the next must not
      // depend on where the host cuts the audio.
      EXPECT_TRUE(L(r) == L(ref) && R(r) == R(ref)) << "block " << block;
    }
    // The accumulating call adds the same output to the host's (cleared) buffers.
    const HostResult sum = render(in, {"--program", program, "--block", "1000", "--accumulate"});
    EXPECT_TRUE(L(sum) == L(ref) && R(sum) == R(ref));
  }
}

TEST(DelayPrograms, EveryFactoryProgramRendersFiniteOutput) {
  const std::size_t frames = 88200;
  std::vector<float> l = noise(frames, 0.5f, 3), rr = noise(frames, 0.5f, 4);
  // Noise for half a second, then silence, then a single impulse at one second, so that the
  // programs are run with dense input, with their own tails and with an isolated peak.
  std::fill(l.begin() + 22050, l.end(), 0.0f);
  std::fill(rr.begin() + 22050, rr.end(), 0.0f);
  l[44100] = 1.0f;
  rr[44100] = 1.0f;
  const Audio in = stereo(l, rr);
  const std::filesystem::path dir = SORV_DELAY_RENDER_DIR;
  // Does nothing if the directory exists; renders from an earlier run are kept under the same
  // names.
  std::filesystem::create_directories(dir);
  for (int p = 0; p < 34; ++p) {
    const std::string keep = (dir / ("program_" + std::to_string(p) + ".wav")).string();
    // Calls runHost() directly because render() has no way to pass on the file in which the output
    // is kept.
    const HostResult r = runHost(&in, {"--program", std::to_string(p)}, keep);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    double peak = 0;
    for (const auto& c : r.audio.channels)
      for (float v : c) {
        ASSERT_TRUE(std::isfinite(v)) << p;
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
      }
    // Wide limits on purpose: they catch a silent program or runaway feedback without fixing any
    // program's exact level.
    EXPECT_GT(peak, 0.01) << p;
    EXPECT_LT(peak, 16.0) << p;
  }
}

}  // namespace
}  // namespace delay_test
