// The strip beside another compressor on the same file, and a scan by another host's plug-in scanner. Both
// skip when the other program is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/strip/strip_settings.h"
#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

using sorv::vst2host::Audio;

const std::string kLspCompressor = "/usr/lib/vst/lsp-plugins/compressor-stereo.so";
const std::vector<double> kLevels = {-30, -18, -12, -9, -6, -3, 0};
constexpr std::size_t kStep = 22050;

std::string temp(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / ("strip_peers_" + std::to_string(::getpid()) + name))
      .string();
}

sorv::vst2host::ToolResult host(const std::string& plugin, std::vector<std::string> args) {
  args.insert(args.begin(), {SORV_VST2HOST, plugin});
  // Libraries that are not ours may leak at unload; that is not what this looks at.
  return sorv::vst2host::runTool(args, {"ASAN_OPTIONS=detect_leaks=0"});
}

// The peak of each step's second half, in dB.
std::vector<double> stepLevels(const std::string& plugin, const std::vector<std::string>& args) {
  Audio in;
  in.channels.assign(2, {});
  for (double db : kLevels)
    for (std::size_t i = 0; i < kStep; ++i) {
      // Period 44 samples: the crest falls on a sample.
      const float v =
          static_cast<float>(std::pow(10.0, db / 20) * std::sin(2 * M_PI * (i % 44) / 44.0 + M_PI / 2));
      in.channels[0].push_back(v);
      in.channels[1].push_back(v);
    }
  const std::string inPath = temp(".in.wav"), outPath = temp(".out.wav");
  std::string error;
  EXPECT_TRUE(sorv::vst2host::writeWav(inPath, in, error)) << error;
  auto all = args;
  all.insert(all.end(), {"--input", inPath, "--output", outPath});
  const auto r = host(plugin, all);
  EXPECT_EQ(r.exitCode, 0) << plugin << r.err;
  Audio out;
  std::vector<double> levels;
  if (r.exitCode == 0 && sorv::vst2host::readWav(outPath, out, error)) {
    for (std::size_t s = 0; s < kLevels.size(); ++s) {
      float p = 0;
      for (std::size_t i = s * kStep + kStep / 2; i < (s + 1) * kStep; ++i)
        p = std::max(p, std::fabs(out.channels[0][i]));
      levels.push_back(20 * std::log10(p));
    }
  }
  std::remove(inPath.c_str());
  std::remove(outPath.c_str());
  return levels;
}

// The parameter value whose display reads `target` (the display rises with the value).
std::string byDisplay(const std::string& plugin, int index, double target) {
  auto shown = [&](double v) {
    const auto r = host(plugin, {"--param", std::to_string(index) + "=" + std::to_string(v), "--info"});
    const std::string key = "{\"index\": " + std::to_string(index) + ",";
    const auto at = r.out.find(key);
    const auto d = r.out.find("\"display\": \"", at);
    return std::strtod(r.out.c_str() + d + 12, nullptr);
  };
  double lo = 0, hi = 1;
  for (int step = 0; step < 16; ++step) {
    const double mid = (lo + hi) / 2;
    (shown(mid) < target ? lo : hi) = mid;
  }
  return std::to_string(index) + "=" + std::to_string((lo + hi) / 2);
}

TEST(StripPeers, CompressorBesideAnotherAtMinusSixFourToOne) {
  if (!std::filesystem::exists(kLspCompressor)) GTEST_SKIP() << "lsp-plugins-vst is not installed";
  StripSettings s = StripSettings_Default();
  s.threshold = 0.5011872f;
  s.ratio = 4.0f;
  const std::string chunk = temp(".chunk");
  std::ofstream(chunk, std::ios::binary).write(reinterpret_cast<const char*>(&s), sizeof s);
  const auto ours = stepLevels(SORV_GALLIMORE, {"--chunk-in", chunk});
  // Peak detection, hard knee, threshold -6 dB, ratio 4 (its default), no make-up.
  const auto theirs = stepLevels(kLspCompressor, {"--param", "6=0", "--param", "22=1", "--param", "10=0",
                                                  "--param", byDisplay(kLspCompressor, 17, -6.0)});
  std::remove(chunk.c_str());
  ASSERT_EQ(ours.size(), kLevels.size());
  ASSERT_EQ(theirs.size(), kLevels.size());
  std::string table = "input dB   Gallimore dB   lsp compressor-stereo dB\n";
  for (std::size_t i = 0; i < kLevels.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%8.1f %14.2f %26.2f\n", kLevels[i], ours[i], theirs[i]);
    table += line;
  }
  std::printf("%s", table.c_str());
  EXPECT_NEAR(ours.back(), -4.5, 0.3);
  // The other compressor, set as far as its parameters go to the same curve, takes gain off as well.
  EXPECT_LT(theirs.back(), -2.0);
  EXPECT_NEAR(ours.front(), -30.0, 0.05);  // far below the knee
}

TEST(StripPeers, DebianScannerReadsTheStrip) {
  const std::string scanner = "/usr/lib/ardour7/ardour-vst-scanner";
  if (!std::filesystem::exists(scanner)) GTEST_SKIP() << "ardour (ardour-vst-scanner) is not installed";
  // The scanner cannot load a library built with the sanitizers (their runtime must come first).
  if (SORV_STRIP_SANITIZED) GTEST_SKIP() << "a sanitized build: scan a plain build's Gallimore.so";
  const std::string cache = ::testing::TempDir() + "/strip_scanner_home";
  std::filesystem::create_directories(cache);
  const auto run = sorv::vst2host::runTool(
      {scanner, "-f", SORV_GALLIMORE},
      {"LD_LIBRARY_PATH=/usr/lib/ardour7", "HOME=" + cache, "XDG_CACHE_HOME=" + cache});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find("Found Plugin"), std::string::npos) << run.out << run.err;
  EXPECT_EQ((run.out + run.err).find("rror"), std::string::npos) << run.out << run.err;
}

}  // namespace
