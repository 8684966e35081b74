// A host's own plug-in scanner reads the test plug-in: the scanner of the Debian package ardour (installed
// for the tests only). Skipped when it is missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/vst2host/run_tool.h"

namespace {

namespace fs = std::filesystem;

fs::path findScanner() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("ardour", 0) == 0 && fs::exists(entry.path() / "ardour-vst-scanner"))
      return entry.path() / "ardour-vst-scanner";
  }
  return {};
}

TEST(HostScanner, ScansTheTestPlugin) {
  const fs::path scanner = findScanner();
  if (scanner.empty()) GTEST_SKIP() << "ardour-vst-scanner is missing (Debian package ardour)";
  const fs::path home = fs::path(::testing::TempDir()) / "scanner_home";
  fs::remove_all(home);
  fs::create_directories(home);
  std::vector<std::string> env = {"HOME=" + home.string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                                  "LD_LIBRARY_PATH=" + scanner.parent_path().string()};
#ifdef SORV_FW_ASAN_RUNTIME
  // The plug-in is built with the sanitizers; a host that is not needs their runtime loaded first.
  env.push_back("LD_PRELOAD=" SORV_FW_ASAN_RUNTIME);
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
  const auto r = sorv::vst2host::runTool(
      {"/usr/bin/timeout", "-s", "KILL", "8", scanner.string(), "-f", "-v", SORV_FW_PLAIN}, env);
  ASSERT_NE(r.exitCode, -1) << "cannot start " << scanner;
  EXPECT_EQ(r.out.find("[ERROR]"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("Found Plugin: 'ltBQ' Testarel"), std::string::npos) << r.out << r.err;

  std::string cache;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(home / "cache", ec))
    if (entry.path().extension() == ".v2i") {
      std::ifstream in(entry.path());
      cache.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  ASSERT_FALSE(cache.empty()) << r.out << r.err;
  for (const char* expected : {"id=\"1363309676\"", "name=\"Testarel\"", "creator=\"Quor Belle\"",
                               "n_inputs=\"2\"", "n_outputs=\"2\"", "category=\"Effect\""})
    EXPECT_NE(cache.find(expected), std::string::npos) << expected << " in\n" << cache;
#ifdef SORV_FW_ASAN_RUNTIME
  // With the preloaded runtime the scanner can hang in a system library's exit handler after its work;
  // the timeout ends it then.
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 128 + 9) << r.exitCode << r.err;
#else
  EXPECT_EQ(r.exitCode, 0) << r.err;
#endif
}

}  // namespace
