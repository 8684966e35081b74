/*
 * Turns a test's signal and arguments into one run of the host process and collects the result.
 * The input goes to a temporary WAV file, the child renders it to another, and that is read back
 * into the result next to the exit code and both text streams. Without an input no audio files are
 * involved. The signal makers build the inputs, and the field reader picks single values out of
 * the printed JSON.
 */
#include "plugins/delay/tests/host_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "tools/vst2host/run_tool.h"

namespace delay_test {
namespace {

// The process id separates test programs running at once, and the counter separates calls within
// one.
std::string tempPath(const std::string& stem) {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? info->name() : "delay";
  return (std::filesystem::path(::testing::TempDir()) /
          (test + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + stem))
      .string();
}

}  // namespace

HostResult runHost(const Audio* input, const std::vector<std::string>& args, const std::string& keep) {
  HostResult result;
  std::vector<std::string> argv = {SORV_VST2HOST, SORV_DELAY_PLUGIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string in, out, error;
  if (input) {
    in = tempPath("in.wav");
    out = keep.empty() ? tempPath("out.wav") : keep;
    if (!sorv::vst2host::writeWav(in, *input, error)) {
      // The exit code is still -1 here, as no host was started.
      result.err = error;
      return result;
    }
    argv.insert(argv.end(), {"--input", in, "--output", out});
  }
  const auto run = sorv::vst2host::runTool(argv);
  result.exitCode = run.exitCode;
  result.out = run.out;
  result.err = run.err;
  if (input) {
    // A failed run leaves the audio empty. A failed read only adds to the error text, so the exit
    // code stays 0.
    if (run.exitCode == 0 && !sorv::vst2host::readWav(out, result.audio, error)) result.err += error;
    std::remove(in.c_str());
    if (keep.empty()) std::remove(out.c_str());
  }
  return result;
}

void addParam(std::vector<std::string>& args, int index, double normalized) {
  char text[64];
  // Nine significant digits are enough to restore any float exactly.
  std::snprintf(text, sizeof text, "%d=%.9g", index, normalized);
  args.insert(args.end(), {"--param", text});
}

Audio stereo(std::vector<float> left, std::vector<float> right, std::uint32_t rate) {
  Audio a;
  a.sampleRate = rate;
  a.channels = {std::move(left), std::move(right)};
  return a;
}

std::vector<float> impulse(std::size_t frames, std::size_t at, float value) {
  std::vector<float> v(frames, 0.0f);
  // A position past the end gives silence.
  if (at < frames) v[at] = value;
  return v;
}

std::vector<float> sine(std::size_t frames, double frequency, double amplitude, double rate) {
  std::vector<float> v(frames);
  for (std::size_t i = 0; i < frames; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
  return v;
}

std::vector<float> noise(std::size_t frames, float amplitude, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  std::vector<float> v(frames);
  for (float& x : v) x = d(gen);
  return v;
}

std::string parameterField(const std::string& json, int index, const std::string& field) {
  // The comma keeps index 1 from matching 12.
  const std::string key = "{\"index\": " + std::to_string(index) + ",";
  const auto at = json.find(key);
  if (at == std::string::npos) return {};
  const auto end = json.find('}', at);
  const std::string entry = json.substr(at, end - at);
  const auto f = entry.find("\"" + field + "\": ");
  if (f == std::string::npos) return {};
  // Skips the two quotes, the colon and the space around the name.
  std::size_t v = f + field.size() + 4;
  if (entry[v] == '"') {
    const auto close = entry.find('"', v + 1);
    return entry.substr(v + 1, close - v - 1);
  }
  const auto comma = entry.find(',', v);
  // For the last field no comma is found, and substr stops at the entry's end.
  return entry.substr(v, comma - v);
}

}  // namespace delay_test
