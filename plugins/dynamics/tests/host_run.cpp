/*
 * Starts a vst2host child for each runHost call and hands its exit code, printed text and rendered
 * audio back in one HostResult. Audio travels through temporary WAV files: the input is written,
 * the child renders to a second file, that file is read back and both are deleted. The metadata
 * stays plain text, and the field readers search it by exact spacing instead of parsing JSON, so
 * they depend on how the host lays it out. The signal builders are deterministic, so a test can
 * recompute exactly what went in.
 */
#include "plugins/dynamics/tests/host_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "tools/vst2host/run_tool.h"

namespace dynamics_test {

namespace {

// Test name, process id and a counter that grows with each call keep parallel test processes and
// repeated runs inside one test from sharing a file.
std::string tempPath(const std::string& stem) {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? info->name() : "dynamics";
  return (std::filesystem::path(::testing::TempDir()) /
          (test + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + stem))
      .string();
}

}  // namespace

std::string pluginPath(const std::string& name) {
  return std::string(SORV_DYNAMICS_VST_DIR) + "/" + name + ".so";
}

HostResult runHost(const std::string& plugin, const Audio* input, const std::vector<std::string>& args) {
  HostResult result;
  std::vector<std::string> argv = {SORV_VST2HOST, plugin};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string in, out, error;
  if (input) {
    in = tempPath("in.wav");
    out = tempPath("out.wav");
    // Returning here leaves exitCode at -1, so a check for 0 fails and prints the write error.
    if (!sorv::vst2host::writeWav(in, *input, error)) {
      result.err = error;
      return result;
    }
    argv.insert(argv.end(), {"--input", in, "--output", out});
  }
  argv.push_back("--info");
  // Libraries that are not ours may leak at unload; that is not what these tests look at.
  const bool ours = plugin.rfind(SORV_DYNAMICS_VST_DIR, 0) == 0;
  const auto run = sorv::vst2host::runTool(
      argv, ours ? std::vector<std::string>{} : std::vector<std::string>{"ASAN_OPTIONS=detect_leaks=0"});
  result.exitCode = run.exitCode;
  result.out = run.out;
  result.err = run.err;
  if (input) {
    // Must come before the files are removed. An unreadable output keeps exit code 0; the reason
    // is only added to err.
    if (run.exitCode == 0 && !sorv::vst2host::readWav(out, result.audio, error)) result.err += error;
    std::remove(in.c_str());
    std::remove(out.c_str());
  }
  return result;
}

std::string parameterField(const std::string& json, int index, const std::string& field) {
  // The comma after the number keeps index 1 from matching index 10.
  const std::string key = "{\"index\": " + std::to_string(index) + ",";
  const auto at = json.find(key);
  if (at == std::string::npos) return {};
  const auto end = json.find('}', at);
  const std::string entry = json.substr(at, end - at);
  const std::string name = "\"" + field + "\": ";
  const auto f = entry.find(name);
  if (f == std::string::npos) return {};
  auto start = f + name.size();
  if (entry[start] == '"') {
    const auto close = entry.find('"', start + 1);
    return entry.substr(start + 1, close - start - 1);
  }
  // The entry was cut before its closing brace, so its last field finds no stop here and runs to
  // the end of the entry.
  const auto stop = entry.find_first_of(",}", start);
  return entry.substr(start, stop - start);
}

double parameterValue(const std::string& json, int index) {
  const std::string v = parameterField(json, index, "value");
  // NAN makes a later EXPECT_NEAR fail, where 0 could pass for a real value.
  return v.empty() || v == "null" ? NAN : std::strtod(v.c_str(), nullptr);
}

std::string topField(const std::string& json, const std::string& field) {
  // The line break and exactly two spaces match only outermost fields, not a parameter's field of
  // the same name. Quotes stay in the result.
  const std::string name = "\n  \"" + field + "\": ";
  const auto at = json.find(name);
  if (at == std::string::npos) return {};
  const auto start = at + name.size();
  const auto stop = json.find(",\n", start);
  return json.substr(start, stop - start);
}

Audio channels(std::vector<std::vector<float>> data) {
  Audio a;
  a.sampleRate = 44100;
  a.channels = std::move(data);
  return a;
}

std::vector<float> constant(std::size_t frames, float value) {
  return std::vector<float>(frames, value);
}

std::vector<float> noise(std::size_t frames, float amplitude, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  std::vector<float> out(frames);
  for (float& x : out) x = uniform(random);
  return out;
}

std::vector<float> steppedSine(const std::vector<double>& levelsDb, std::size_t frames) {
  std::vector<float> out;
  for (double db : levelsDb) {
    const double a = std::pow(10.0, db / 20.0);
    // The phase restarts at 0 with each step, so every step has the same samples apart from its
    // level.
    for (std::size_t i = 0; i < frames; ++i)
      out.push_back(static_cast<float>(a * std::sin(2.0 * M_PI * static_cast<double>(i % 44) / 44.0)));
  }
  return out;
}

}  // namespace dynamics_test
