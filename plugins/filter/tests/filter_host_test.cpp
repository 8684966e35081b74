// The filter library as a host sees it, through vst2host child processes: metadata, exports, chunks, the
// host log, the entry's refusals, and impulse responses against sox's filters of the same design.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/filter/filter_params.h"
#include "plugins/filter/tests/reference.h"
#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace sklenvoy {
namespace {

using sorv::vst2host::Audio;

// Builds a name only and creates no file. The process id keeps test processes running side by side
// apart and the counter keeps calls within one process apart, so two calls with the same stem
// still get different paths. Callers remove what they write.
std::string temp_path(const std::string& stem) {
  static std::atomic<int> counter{0};
  return (std::filesystem::path(::testing::TempDir()) /
          ("filter_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + stem))
      .string();
}

// exit_code stays -1 when the child was never started because the input WAV could not be written,
// so a test asserting 0 stops there and prints err. audio is filled only by runs that were given
// an input and exited with 0.
struct HostRun {
  int exit_code = -1;
  std::string out, err;
  Audio audio;
};

// Runs one child: the tool, the library, the caller's arguments, then the WAV paths if there is an
// input. With a null input no temporary files are made and audio stays empty.
HostRun host(const std::vector<std::string>& args, const Audio* input = nullptr, const char* library = SORV_FILTER_PLUGIN) {
  std::vector<std::string> argv = {SORV_VST2HOST, library};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string in, out, error;
  HostRun r;
  if (input) {
    in = temp_path("in.wav");
    out = temp_path("out.wav");
    if (!sorv::vst2host::writeWav(in, *input, error)) {
      r.err = error;
      return r;
    }
    argv.insert(argv.end(), {"--input", in, "--output", out});
  }
  const auto t = sorv::vst2host::runTool(argv);
  r.exit_code = t.exitCode;
  r.out = t.out;
  r.err = t.err;
  if (input) {
    // The output is read only after a clean exit. A read failure is added to err but leaves
    // exit_code at 0, so a test of the audio must also check the frame count before it indexes
    // samples.
    if (t.exitCode == 0 && !sorv::vst2host::readWav(out, r.audio, error)) r.err += error;
    std::remove(in.c_str());
    std::remove(out.c_str());
  }
  return r;
}

// A file that cannot be opened yields an empty vector, so a missing chunk shows up as a failed
// comparison with the expected bytes.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Nine significant digits bring any float back unchanged when the text is parsed, so the plug-in
// gets the very value from which the test computes its expectation.
std::string param_arg(int index, double normalized) {
  char text[64];
  std::snprintf(text, sizeof text, "%d=%.9g", index, normalized);
  return text;
}

TEST(FilterHost, InfoGivesTheFiltersIdentity) {
  const HostRun r = host({"--info"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Each fragment is searched for on its own, so the order of the fields in the output is not
  // tested, but the spelling and the default display texts are.
  for (const char* expected : {
           "\"name\": \"Sklenvoy\"", "\"vendor\": \"Quor Belle\"", "\"vendor_version\": 320",
           "\"unique_id_text\": \"QBsk\"", "\"inputs\": 2", "\"outputs\": 2",
           "\"flag_names\": [\"has_editor\", \"can_mono\", \"can_replacing\"]", "\"category\": 1", "\"current_program_name\": \"Base\"",
           "\"Monkey on the moon\"", "\"Supra cat\"",
           "{\"index\": 0, \"name\": \"Cutoff Freq\", \"label\": \"Hz\", \"display\": \"1000\"",
           "{\"index\": 1, \"name\": \"Resonance\", \"label\": \"\", \"display\": \"1.000\"",
           "{\"index\": 2, \"name\": \"Nbr Bands\", \"label\": \"\", \"display\": \"1\"",
           "{\"index\": 3, \"name\": \"Dist Gain\", \"label\": \"\", \"display\": \"1.000\"",
           "{\"index\": 4, \"name\": \"Dist Routing\", \"label\": \"\", \"display\": \"Post\"",
           "{\"index\": 5, \"name\": \"Band Spacing\", \"label\": \"\", \"display\": \"2.000\"",
           "{\"index\": 6, \"name\": \"Evolution\", \"label\": \"ms\", \"display\": \"0.000\"",
           "{\"index\": 7, \"name\": \"Tone\", \"label\": \"\", \"display\": \"0.500\"",
           "{\"label\": \"Right input\", \"flags\": 3}", "{\"label\": \"Left output\", \"flags\": 3}"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
}

TEST(FilterHost, ExportsOnlyTheTwoEntries) {
  const auto r = sorv::vst2host::runTool({SORV_NM, "-D", "--defined-only", SORV_FILTER_PLUGIN});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> names;
  // The symbol name is what follows the last space of an nm line. A line without a space is kept
  // whole, because npos + 1 wraps to 0.
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(line.rfind(' ') + 1));
  std::sort(names.begin(), names.end());
  // The whole list is compared, so one additional exported symbol fails the test as surely as a
  // missing one. The sort puts the capital V before the small m.
  EXPECT_EQ(names, (std::vector<std::string>{"VSTPluginMain", "main"}));
}

TEST(FilterHost, EntryRefusesAHostWithoutVersionAndALibraryWithoutItsBank) {
  const HostRun zero = host({"--host-version", "0", "--info"});
  EXPECT_NE(zero.exit_code, 0);
  EXPECT_NE(zero.err.find("returned no effect"), std::string::npos) << zero.err;
  // The null input keeps this an information-only run; it is passed just to reach the third
  // argument, which swaps the library.
  const HostRun no_bank = host({"--info"}, nullptr, SORV_FILTER_NO_BANK);
  EXPECT_NE(no_bank.exit_code, 0);
  EXPECT_NE(no_bank.err.find("returned no effect"), std::string::npos) << no_bank.err;
  // Under the sanitizers a leak on either path fails the child.
  EXPECT_EQ(zero.err.find("LeakSanitizer"), std::string::npos) << zero.err;
  EXPECT_EQ(no_bank.err.find("LeakSanitizer"), std::string::npos) << no_bank.err;
}

TEST(FilterHost, ChunksThroughTheHost) {
  const std::string fresh = temp_path("fresh.qbpb"), again = temp_path("again.qbpb");
  HostRun r = host({"--frames", "64", "--chunk-out", fresh});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A host that changes nothing must save exactly the factory table, byte for byte.
  EXPECT_EQ(read_file(fresh), table_bank());
  std::vector<std::uint8_t> changed = table_bank();
  // The bank has a 16-byte header followed by the program records, and the name starts 12 bytes
  // into a record. Only the first letter changes, so the rest of the name stays.
  changed[16 + 12] = 'b';  // program 0 renamed "base"
  // The values follow the 64-byte name, at 12 + 64 = 76. kTone is parameter 7, so its float sits
  // at 16 + 76 + 28 = 120. 0.125 is exact in binary, which lets both the saved bytes and the
  // displayed text be compared exactly.
  mppi::be::putFloat(changed.data() + 16 + 76 + 4 * kTone, 0.125f);
  write_file(fresh, changed);
  // Loading and saving happen in one run, so the second file shows that the changed bank passes
  // through the plug-in without loss, while the information output shows that the loaded program
  // is in use.
  r = host({"--frames", "64", "--chunk-in", fresh, "--chunk-out", again, "--info"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(again), changed);
  EXPECT_NE(r.out.find("\"current_program_name\": \"base\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"index\": 7, \"name\": \"Tone\", \"label\": \"\", \"display\": \"0.125\""), std::string::npos);
  std::remove(fresh.c_str());
  std::remove(again.c_str());
}

TEST(FilterHost, HostLogOfResumeAndNrpnMap) {
  // NRPN i (the compatibility byte order: 98 high, 99 low) sets parameter i.
  std::vector<std::string> args = {"--frames", "1024", "--info", "--log", "-"};
  // Controllers 98 and 99 must come before the data, as they select the parameter that controllers
  // 6 and 38 then set. Each parameter gets its own value, so a swapped pair would show.
  for (int i = 0; i < 8; ++i) {
    for (const std::string& m : {std::string("0:0xB0:98:0"), "0:0xB0:99:" + std::to_string(i), "0:0xB0:6:" + std::to_string(10 * i + 5),
                                 std::string("0:0xB0:38:0")})
      args.insert(args.end(), {"--midi", m});
  }
  const HostRun r = host(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("\"name\":\"wantMidi\",\"index\":0,\"value\":1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("needIdle"), std::string::npos);
  for (int i = 0; i < 8; ++i) {
    char value[64];
    std::snprintf(value, sizeof value, "{\"index\": %d, ", i);
    // Finds the parameter's own object first and then the first value after it. The searched key
    // text is nine characters long, hence v + 9, and stod stops at the first character that is not
    // part of the number.
    const std::size_t at = r.out.find(value);
    ASSERT_NE(at, std::string::npos);
    const std::size_t v = r.out.find("\"value\": ", at);
    const double got = std::stod(r.out.substr(v + 9));
    // Controller 6 carries the upper seven bits and 38 the lower seven, here 0, out of a full
    // scale of 16383. For i = 3 the data byte is 35, giving 35 x 128 / 16383, about 0.2735.
    EXPECT_NEAR(got, (10 * i + 5) * 128 / 16383.0, 1e-6) << i;
  }
}

// --- impulse responses ---

constexpr std::size_t kSettle = 8192;  // ramps (0.1 s) and band fades (640 samples) are over by then
constexpr std::size_t kLength = 8192;
constexpr float kImpulse = 1e-3f;  // small enough for the shaper to be linear
constexpr double kSoxImpulse = 0.5;

// Sends a mono impulse through one sox effect and returns kLength samples, scaled as if the
// impulse had been kImpulse. The checks are EXPECT because gtest's ASSERT macros cannot be used in
// a function that returns a value, so the code below them has to cope with a failed run.
std::vector<double> sox_response(double rate, const std::vector<std::string>& effect) {
  Audio impulse;
  impulse.sampleRate = static_cast<std::uint32_t>(rate);
  impulse.channels = {std::vector<float>(kLength, 0.0f)};
  // sox keeps its samples as 32-bit integers and writes floats at about 24 bits: a full-scale impulse keeps
  // its response far above that step, and the response is scaled to the plug-in's small impulse after.
  impulse.channels[0][0] = kSoxImpulse;
  const std::string in = temp_path("sox_in.wav"), out = temp_path("sox_out.wav");
  std::string error;
  EXPECT_TRUE(sorv::vst2host::writeWav(in, impulse, error)) << error;
  // -D turns off sox's dither, whose noise would otherwise be part of the reference. The format
  // options stand before the output name because sox applies them to the file that follows.
  std::vector<std::string> argv = {SORV_SOX, "-D", in, "-e", "floating-point", "-b", "32", out};
  argv.insert(argv.end(), effect.begin(), effect.end());
  const auto r = sorv::vst2host::runTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Audio a;
  EXPECT_TRUE(sorv::vst2host::readWav(out, a, error)) << error;
  std::remove(in.c_str());
  std::remove(out.c_str());
  // Starting from zeros covers a short or unreadable output: the loop copies what there is and the
  // rest stays silent.
  std::vector<double> v(kLength, 0.0);
  for (std::size_t i = 0; i < kLength && !a.channels.empty() && i < a.frames(); ++i)
    v[i] = a.channels[0][i] * (kImpulse / kSoxImpulse);
  return v;
}

std::string hz(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// The settings in plain units. bands counts the direct low-pass as the first one, evolution_ms may
// be negative, and tone runs from the direct path at 0 to the bands at 1.
struct Case {
  double rate, cutoff, resonance, spacing;
  int bands;
  double evolution_ms, tone;
};

// What the filter's definition says the impulse response is: the direct low-pass and the bands' band-passes
// at (k + 1) x spacing x cutoff with Q k + 1, each delayed by its band's delay, under the Tone gains.
std::vector<double> expected_response(const Case& c, double cutoff, double resonance, double spacing,
                                      double evolution) {
  // The two gains form an equal-power crossfade. At tone 0.5 both are 0.7071 x 0.7071 = 0.5; at 1
  // the direct path vanishes and the bands get 0.7071.
  const double direct_gain = std::cos(c.tone * M_PI / 2) * std::sqrt(2.0) / 2;
  const double band_gain = std::sin(c.tone * M_PI / 2) * std::sqrt(2.0) / 2;
  std::vector<double> out = sox_response(c.rate, {"lowpass", "-2", hz(cutoff), hz(resonance) + "q"});
  for (double& v : out) v *= direct_gain;
  // Counts the band centres that fit below 0.475 of the sample rate. At 44100 Hz with spacing 2
  // and cutoff 1000 Hz, 20947.5 / 2000 gives 10, so a setting of 16 bands yields 10 band-passes
  // instead of 15, the highest at 20000 Hz.
  const int reach = static_cast<int>(0.475 * c.rate / (spacing * cutoff));
  const int bands = std::min(c.bands - 1, reach);
  for (int k = 0; k < bands; ++k) {
    const double x = evolution * 0.001;
    // Positive evolution delays higher bands more and leaves band 0 at once; negative evolution
    // reverses the order, counting down from 15 whatever the number of bands. At 44100 Hz one step
    // of 50 ms is 2205 samples, so band 3 comes after 6615 samples at +50 ms and after 26460 at
    // -50 ms.
    const double d = x < 0 ? (15 - k) * c.rate * -x : k * c.rate * x;
    const auto delay = static_cast<std::size_t>(round_shift(d));
    // The product of spacing and cutoff is rounded to float before it is multiplied up, so every
    // centre carries the same rounding of the base frequency.
    const std::vector<double> band =
        sox_response(c.rate, {"bandpass", hz((k + 1) * static_cast<double>(static_cast<float>(spacing * cutoff))),
                              hz(k + 1) + "q"});
    // Starting at the delay keeps i - delay from going below zero. A band delayed by kLength or
    // more adds nothing to the window.
    for (std::size_t i = delay; i < kLength; ++i) out[i] += band_gain * band[i - delay];
  }
  return out;
}

TEST(FilterHost, ImpulseResponsesMatchTheFiltersOfTheirDesign) {
  if (!std::filesystem::exists(SORV_SOX)) GTEST_SKIP() << "sox is not installed (tools/install-deps)";
  const Case cases[] = {
      {44100, 1000, 1, 2, 1, 0, 0.5},     {44100, 1000, 1, 2, 4, 0, 0.5},     {44100, 1000, 1, 2, 16, 0, 0.5},
      {44100, 440, 3.585, 1, 16, 0, 0.5}, {48000, 2500, 8, 1.5, 6, 0, 0.5},   {96000, 2000, 5, 3, 9, 0, 0.5},
      {44100, 300, 2, 1.2, 5, 50, 0.5},   {44100, 300, 2, 1.2, 5, -50, 0.5},  {48000, 800, 1, 2, 16, 12.5, 0.5},
      {44100, 1000, 1, 2, 8, 0, 1.0},     {44100, 1000, 1, 2, 8, 0, 0.2},     {96000, 5000, 50, 1, 3, -20, 0.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.cutoff << " Hz, reso " << c.resonance << ", spacing "
                                      << c.spacing << ", " << c.bands << " bands, " << c.evolution_ms << " ms, tone "
                                      << c.tone);
    // The normalized values as the host hands them over, and the plain values they stand for.
    const float n_cut = static_cast<float>(std::log2(c.cutoff / 40) / 8), n_res = static_cast<float>(std::log10(c.resonance) / 2),
                n_bands = static_cast<float>((c.bands - 1) / 15.0), n_spacing = static_cast<float>((c.spacing - 1) / 4);
    const double e = c.evolution_ms;
    // Inverts the cubic evolution curve, mirrored around 0.5 for negative times: 50 ms gives 1,
    // -50 ms gives 0, and 12.5 ms gives (0.63 + 1) / 2, about 0.815.
    const float n_evo = e == 0 ? 0.5f : e > 0 ? static_cast<float>((std::cbrt(e / 50) + 1) / 2)
                                              : static_cast<float>(1 - (std::cbrt(-e / 50) + 1) / 2);
    // The plain values are computed back from the rounded floats and not taken from the table, so
    // the reference filters are designed for what the plug-in really receives.
    const double cutoff = 40 * std::exp2(8.0 * n_cut), resonance = std::pow(10.0, 2.0 * n_res),
                 spacing = 1 + 4.0 * n_spacing;
    const double c3 = 2.0 * n_evo - 1, evolution = static_cast<float>(50 * c3 * c3 * c3);
    Audio input;
    input.sampleRate = static_cast<std::uint32_t>(c.rate);
    input.channels = {std::vector<float>(kSettle + kLength, 0.0f), std::vector<float>(kSettle + kLength, 0.0f)};
    input.channels[0][kSettle] = input.channels[1][kSettle] = kImpulse;
    // Dist Gain and Dist Routing are not passed and keep their defaults.
    const HostRun r = host({"--rate", hz(c.rate), "--param", param_arg(kCutoff, n_cut), "--param", param_arg(kResonance, n_res),
                        "--param", param_arg(kNbrBands, n_bands), "--param", param_arg(kBandSpacing, n_spacing),
                        "--param", param_arg(kEvolution, n_evo), "--param", param_arg(kTone, c.tone)},
                       &input);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Makes the indexing below valid, since the comparison reads up to kSettle + kLength.
    ASSERT_EQ(r.audio.frames(), kSettle + kLength);
    const std::vector<double> expected = expected_response(c, cutoff, resonance, spacing, evolution);
    for (int side = 0; side < 2; ++side) {
      double error = 0, energy = 0;
      for (std::size_t i = 0; i < kLength; ++i) {
        const double d = r.audio.channels[static_cast<std::size_t>(side)][kSettle + i] - expected[i];
        error += d * d;
        energy += expected[i] * expected[i];
      }
      ASSERT_GT(energy, 0);
      // The limit is on energy: -80 dB means the squared error is below 1e-8 of the expected
      // response's, or an RMS error of one part in ten thousand. The check above keeps the divisor
      // from being zero.
      EXPECT_LT(10 * std::log10(error / energy), -80.0) << "side " << side;
    }
  }
}

TEST(FilterHost, DcThroughTheTableShaperWithTheRightPinsUnconnected) {
  // Post routing, one band: the output is the shaped direct path, 0.5 x level x gain through the table.
  for (double level : {0.05, 0.3, 0.5, 0.9}) {
    for (double gain : {1.0, 2.5, 10.0}) {
      Audio input;
      // The right input carries a steady 0.7, which differs from every level tested, so any of it
      // reaching the left output would move the result.
      input.channels = {std::vector<float>(8192, static_cast<float>(level)), std::vector<float>(8192, 0.7f)};
      const float n_gain = static_cast<float>(std::log10(gain));
      const HostRun r = host({"--unconnected-input", "1", "--unconnected-output", "1", "--param", param_arg(kDistGain, n_gain)},
                         &input);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const double g = std::pow(10.0, static_cast<double>(n_gain));
      // The last sample is taken because by then the filter and the ramps have settled on a
      // constant. The factor 0.5 is the direct gain at the default Tone. The products are formed
      // in float; level 0.9 with gain 10 drives the shaper with 4.5.
      EXPECT_NEAR(r.audio.channels[0].back(), reference_shape(static_cast<float>(0.5 * level) * static_cast<float>(g)), 2e-5)
          << level << " x " << gain;
    }
  }
}

}  // namespace
}  // namespace sklenvoy
