// Side by side with other Linux dynamics plug-ins (test-only Debian packages), set through their display
// texts to the same threshold, ratio and times: gain against key level, attack and release, the limiters'
// highest sample and latency. The table goes to the test's output; the checks are what all of them must
// agree on. Also: Debian's VST scanner reads all six libraries. Each part skips when its package is missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plugins/dynamics/tests/host_run.h"
#include "tools/vst2host/run_tool.h"

namespace {

using namespace dynamics_test;

constexpr double kRate = 44100.0;
const std::string kLsp = "/usr/lib/vst/lsp-plugins/";

bool installed(const std::string& path) {
  return std::filesystem::exists(path);
}

// The value 0..1 whose display text reads `target` (the display is monotonic in the value).
std::string byDisplay(const std::string& plugin, int index, double target,
                      const std::vector<std::string>& base) {
  // Renders nothing: one host run sets the value and prints the metadata. The base settings go
  // along because they can change what the parameter shows. strtod takes the leading number and
  // drops the unit.
  auto shown = [&](double v) {
    auto args = base;
    args.insert(args.end(), {"--param", std::to_string(index) + "=" + std::to_string(v)});
    const auto r = runHost(plugin, nullptr, args);
    return std::strtod(parameterField(r.out, index, "display").c_str(), nullptr);
  };
  double lo = 0, hi = 1;
  // Displays may fall as the value grows, so the direction is found first and decides which half
  // is kept.
  const bool rising = shown(1) > shown(0);
  // Sixteen halvings narrow the value to 1/65536, about 0.000015, close to the six decimals
  // to_string writes. Each halving is a process start, so one call costs 18 host runs.
  for (int step = 0; step < 16; ++step) {
    const double mid = (lo + hi) / 2;
    ((shown(mid) < target) == rising ? lo : hi) = mid;
  }
  return std::to_string(index) + "=" + std::to_string((lo + hi) / 2);
}

// One plug-in with the arguments that bring it to the common settings. inputs and sideChain
// together decide the channel order in layout and whether the gain can be read at every sample.
struct Peer {
  std::string label, plugin;
  std::vector<std::string> args;
  int inputs;  // 4: main pair and key pair; 2: main and key (or a stereo signal when sideChain is false)
  bool sideChain = true;
};

std::vector<std::string> withParams(const std::vector<std::string>& settings) {
  std::vector<std::string> args;
  for (const auto& s : settings) args.insert(args.end(), {"--param", s});
  return args;
}

// The input of a layout for a key (or signal) and a main DC level.
Audio layout(const Peer& p, const std::vector<float>& key, float main) {
  // With a side chain the main input is constant, so the output divided by it is the gain itself.
  // The key's right channel stays silent in the four-input layout. Without a side chain the key is
  // also the signal, and main is not used.
  const auto m = constant(key.size(), main), z = constant(key.size(), 0.0f);
  if (!p.sideChain) return channels({key, key});
  return p.inputs == 4 ? channels({m, m, key, z}) : channels({m, key});
}

// Left channel only. The input must not be 0 at this frame, which holds for the DC main and for a
// sine read away from its zero crossings.
double gainAt(const Peer&, const Audio& in, const Audio& out, std::size_t at) {
  return out.channels[0][at] / in.channels[0][at];
}

std::string row(const std::string& label, const std::vector<double>& values, const char* format) {
  std::string s = label;
  // Pads a short label and cuts a long one, so the columns line up in either case.
  s.resize(26, ' ');
  for (double v : values) {
    char cell[32];
    std::snprintf(cell, sizeof cell, format, v);
    s += cell;
  }
  return s + "\n";
}

// Gain in dB at the last crest of each key step, then attack (10 → 90 % of the open gain after the key
// rises) and release (down to 10 % after it falls) in ms.
std::string compare(
    const std::vector<Peer>& peers, const std::vector<double>& levels,
    const std::function<void(const Peer&, const std::vector<double>&, double, double)>& check) {
  // 150 ms for each level at 44.1 kHz, the time the gain has to settle before it is read.
  const std::size_t step = 6615;
  const auto key = steppedSine(levels, step);
  std::string table = row("key level dB", levels, "%7.0f");
  table.pop_back();
  table += "  attack ms  release ms\n";
  for (const auto& p : peers) {
    // A missing plug-in still gets a line in the table but fails nothing.
    if (!installed(p.plugin)) {
      table += p.label + ": not installed\n";
      continue;
    }
    const Audio in = layout(p, key, 0.25f);
    const auto r = runHost(p.plugin, &in, p.args);
    EXPECT_EQ(r.exitCode, 0) << p.label << r.err;
    // The failure is already recorded; skipping avoids indexing audio that was not rendered, and
    // the other peers still run.
    if (r.exitCode != 0) continue;
    std::vector<double> gains;
    for (std::size_t k = 0; k < levels.size(); ++k) {
      const std::size_t crest = (k + 1) * step - 44 + 11;
      // The floor of 1e-9 shows a fully closed gate as -180 dB instead of minus infinity.
      gains.push_back(20 * std::log10(std::max(1e-9, std::fabs(gainAt(p, in, r.audio, crest)))));
    }
    // Step response: a key 40 dB down, 0 dBFS for half a second, then 40 dB down again. With a side chain
    // the main is DC and every sample shows the gain; without, the gain is read at the sine's crests.
    const std::size_t rise = 8822, fall = rise + 22044, n = fall + 22044;
    std::vector<float> burst(n);
    // Both level changes fall on a zero crossing: 8822 = 200 · 44 + 22 and the burst is 501 whole
    // periods long. The key therefore changes level without a jump in the waveform.
    for (std::size_t i = 0; i < n; ++i)
      burst[i] =
          static_cast<float>((i >= rise && i < fall ? 1.0 : 0.01) * std::sin(2 * M_PI * (i % 44) / 44.0));
    const Audio stepIn = layout(p, burst, 0.25f);
    const auto s = runHost(p.plugin, &stepIn, p.args);
    std::vector<std::size_t> at;
    std::vector<double> g;
    // at and g grow together: g[k] is the gain at frame at[k]. For a peer without a side chain
    // that is one reading every 44 frames, so its times are only good to about 1 ms.
    for (std::size_t i = 0; i < n; ++i)
      if (p.sideChain || i % 44 == 11) at.push_back(i), g.push_back(gainAt(p, stepIn, s.audio, i));
    // The last reading before the frame. It needs at least one earlier reading, which both callers
    // have because rise lies 200 periods into the signal.
    auto gainBefore = [&](std::size_t frame) {
      return g[std::lower_bound(at.begin(), at.end(), frame) - at.begin() - 1];
    };
    const double quiet = gainBefore(rise), loud = gainBefore(fall);
    double attack = NAN, release = NAN;
    for (std::size_t k = 0; k < at.size(); ++k) {
      // Progress from the quiet gain (0) to the loud gain (1). Dividing by the signed difference
      // lets one test serve gates, whose gain rises with the key, and compressors, whose gain
      // falls. From 0.1 to 0.9, for example, the attack ends at a gain of 0.82 and the release at
      // 0.18.
      const double moved = (g[k] - quiet) / (loud - quiet);
      if (std::isnan(attack) && at[k] >= rise && at[k] < fall && moved >= 0.9)
        attack = (at[k] - rise) * 1000 / kRate;
      // Only the first crossing counts, and the time runs from the key's own change. A gain that
      // never gets there leaves NAN, which is printed as such.
      if (std::isnan(release) && at[k] >= fall && moved <= 0.1) release = (at[k] - fall) * 1000 / kRate;
    }
    table += row(p.label, gains, "%7.1f");
    // Takes off the line break row added, so the two times land on the same line.
    table.pop_back();
    char times[64];
    std::snprintf(times, sizeof times, "  %9.1f  %10.1f\n", attack, release);
    table += times;
    check(p, gains, attack, release);
  }
  return table;
}

TEST(DynamicsPeers, GatesSideBySide) {
  const std::vector<double> levels = {-60, -48, -36, -30, -27, -24, -18, -12, -6, 0, 6};
  std::vector<Peer> peers = {
      {"Ferrolux_ST", pluginPath("Ferrolux_ST"),
       withParams({"0=0.5", "1=0.0995", "2=0", "3=0.04857", "5=0", "7=1", "8=0"}), 4},
  };
  // These two are searched for at fixed paths and their settings are found by display text. The
  // library of this build above has its values written out.
  const std::string lspGate = kLsp + "sc-gate-stereo.so", zamGate = "/usr/lib/vst/ZamGate-vst.so";
  if (installed(lspGate)) {
    const std::vector<std::string> base = withParams({"5=1", "6=0"});  // external side chain, peak
    auto args = base;
    // Each target is searched with only the base settings in place, not with the values found
    // before it, so the order of the pairs does not matter.
    for (auto [index, target] : {std::pair{17, -30.0}, {21, 10.0}, {22, 100.0}})
      args.insert(args.end(), {"--param", byDisplay(lspGate, index, target, base)});
    peers.push_back({"lsp sc-gate-stereo", lspGate, args, 4});
  }
  if (installed(zamGate)) {
    const std::vector<std::string> base = withParams({"4=1"});  // side chain on
    auto args = base;
    for (auto [index, target] : {std::pair{2, -30.0}, {0, 10.0}, {1, 100.0}})
      args.insert(args.end(), {"--param", byDisplay(zamGate, index, target, base)});
    peers.push_back({"ZamGate", zamGate, args, 2});
  }
  // The one entry that is always there is this build's own gate; alone it has nothing to be
  // compared with.
  if (peers.size() == 1) GTEST_SKIP() << "neither lsp-plugins-vst nor zam-plugins is installed";
  const std::string table =
      compare(peers, levels, [](const Peer& p, const std::vector<double>& g, double, double) {
        // The bounds are wide on purpose of comparison: range, knee and opening curve differ
        // between the gates, so only closed at -60 dB and open at +6 dB is required. The times are
        // printed but not checked.
        EXPECT_LT(g.front(), -20) << p.label << ": a key 30 dB under the threshold keeps the gate closed";
        EXPECT_GT(g.back(), -1) << p.label << ": a key far above the threshold opens it";
      });
  std::printf("gain in dB against key level (threshold -30 dB, attack 10 ms, release 100 ms)\n%s",
              table.c_str());
}

TEST(DynamicsPeers, CompressorsSideBySide) {
  const std::vector<double> levels = {-36, -24, -18, -12, -6, 0, 6};
  std::vector<Peer> peers = {
      {"HarnacleSt (default)", pluginPath("HarnacleSt"), {}, 4},
      {"Quintabor", pluginPath("Quintabor"),
       withParams({"0=0.7654", "1=0.5", "2=0", "3=0.1689", "4=0.18", "5=0.125"}), 2, false},
  };
  const std::string sc = kLsp + "sc-compressor-stereo.so", plain = kLsp + "compressor-stereo.so";
  // Both variants use the same parameter indices for threshold, ratio, attack and release, so one
  // loop sets them up. They differ in the base settings and in the layout.
  for (const auto& [label, plugin, base, sideChain] :
       {std::tuple{std::string("lsp sc-compressor-stereo"), sc, withParams({"5=1", "6=0"}), true},
        std::tuple{std::string("lsp compressor-stereo"), plain, withParams({"6=0"}), false}}) {
    if (!installed(plugin)) continue;
    auto args = base;
    for (auto [index, target] : {std::pair{17, -18.0}, {21, 2.0}, {18, 10.0}, {20, 100.0}})
      args.insert(args.end(), {"--param", byDisplay(plugin, index, target, base)});
    peers.push_back({label, plugin, args, sideChain ? 4 : 2, sideChain});
  }
  // The two entries already in the list come from this build.
  if (peers.size() == 2) GTEST_SKIP() << "lsp-plugins-vst is not installed";
  const std::string table =
      compare(peers, levels, [](const Peer& p, const std::vector<double>& g, double, double) {
        // Only the outer levels are checked: -36 dB must pass almost unchanged and +6 dB must be
        // reduced by at least half a dB. The curves in between may differ and are left to the
        // table.
        EXPECT_GT(g.front(), -1.5) << p.label << ": 18 dB under the threshold leaves the gain near unity";
        EXPECT_LT(g.back(), -0.5) << p.label << ": 24 dB over the threshold takes gain off";
      });
  std::printf("gain in dB against key level (threshold -18 dB, 2:1, attack 10 ms, release 100 ms)\n%s",
              table.c_str());
}

TEST(DynamicsPeers, LimitersHighestSampleAndLatency) {
  const std::size_t n = 44100;
  std::vector<float> l = noise(n, 0.3f, 51), r = noise(n, 0.3f, 52);
  // 3.981 is +12 dB. The sign flips every 50 frames, which makes a square wave that is equal in
  // both channels.
  for (std::size_t i = 4000; i < 8000; ++i) l[i] = r[i] = (i / 50) % 2 ? 3.981f : -3.981f;
  // Single-frame spikes of opposite sign, 7 frames apart. The last one starts at 39009, so i + 7
  // stays inside the 44100 frames.
  for (std::size_t i = 12000; i < 40000; i += 3001) l[i] = 8.0f, r[i + 7] = -8.0f;
  const Audio hard = channels({l, r});
  std::vector<float> click(8192, 0.0f);
  // At 0.5 the click is under the ceiling, so limiting does not reshape it and the place of its
  // peak shows the delay alone.
  click[1000] = 0.5f;
  const Audio impulse = channels({click, click});
  struct Case {
    std::string label, plugin;
  } cases[] = {{"Stovanik", pluginPath("Stovanik")},
               {"lsp limiter-stereo", kLsp + "limiter-stereo.so"},
               {"ZaMaximX2", "/usr/lib/vst/ZaMaximX2-vst.so"}};
  std::string table = "limiter (ceiling 0 dB)      highest sample  latency frames\n";
  for (const auto& c : cases) {
    if (!installed(c.plugin)) continue;
    const auto out = runHost(c.plugin, &hard, {});
    const auto imp = runHost(c.plugin, &impulse, {});
    ASSERT_EQ(out.exitCode, 0) << c.label << out.err;
    float highest = 0;
    for (const auto& ch : out.audio.channels)
      for (float v : ch) highest = std::max(highest, std::fabs(v));
    const auto& ch = imp.audio.channels[0];
    // The frame of the largest magnitude minus the frame the click went in at. A result of 0 means
    // the peak comes out on its own frame.
    const long latency = long(std::max_element(ch.begin(), ch.end(),
                                               [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                              ch.begin()) -
                         1000;
    char line[128];
    std::snprintf(line, sizeof line, "%-28s%14.6f%16ld\n", c.label.c_str(), highest, latency);
    table += line;
    // The ceiling and zero latency are demanded only of this build's limiter; the others are
    // measured for the table.
    if (c.label == "Stovanik") {
      // One float step above 0.9999 is allowed, for the rounding of gain times sample.
      EXPECT_LE(highest, std::nextafter(0.9999f, 2.0f));
      EXPECT_EQ(latency, 0);
    }
  }
  std::printf("%s", table.c_str());
}

// The scanner reads libraries built without the sanitizers (a sanitized build makes plain copies).
TEST(DynamicsPeers, DebianScannerReadsAllSix) {
  const std::string scanner = "/usr/lib/ardour7/ardour-vst-scanner";
  if (!installed(scanner)) GTEST_SKIP() << "ardour (ardour-vst-scanner) is not installed";
  const std::string cache = ::testing::TempDir() + "/dynamics_scanner_home";
  // Home and cache are pointed into the test's temporary directory below, so the scan does not
  // touch the user's own plug-in cache.
  std::filesystem::create_directories(cache);
  for (const char* library :
       {"Ferrolux_ST", "Ferrolux_mono", "HarnacleSt", "HarnacleMn", "Quintabor", "Stovanik"}) {
    const std::string path = std::string(SORV_DYNAMICS_SCAN_DIR) + "/" + library + ".so";
    const auto run = sorv::vst2host::runTool(
        {scanner, "-f", path},
        {"LD_LIBRARY_PATH=/usr/lib/ardour7", "HOME=" + cache, "XDG_CACHE_HOME=" + cache});
    EXPECT_EQ(run.exitCode, 0) << library << "\n" << run.out << run.err;
    // Both streams are searched together, so it does not matter on which one the scanner reports.
    EXPECT_NE((run.out + run.err).find("Found Plugin"), std::string::npos) << library << run.out << run.err;
    // Leaving out the first letter matches both "Error" and "error". A scan can exit with 0 and
    // still fail here.
    EXPECT_EQ((run.out + run.err).find("rror"), std::string::npos) << library << run.out << run.err;
  }
}

}  // namespace
