#pragma once
// Test signals, WAV files for the encoder tool and the vorbis-tools run as subprocesses (never through a
// shell), for the Ogg import and export tests.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sorv::testing {

// True when the program is found on PATH.
bool ToolAvailable(const std::string& program);

struct ToolRun {
  int ExitCode = -1;
  std::string Output;  // stdout and stderr
};
// Runs the program with its arguments; nothing when it cannot be started.
std::optional<ToolRun> RunTool(const std::vector<std::string>& argv);

// A sine of `hz` at amplitude `peak` on the left channel; the right channel (when there is one) gets a sine
// of twice the frequency at half the amplitude, so the two can be told apart.
std::vector<std::int16_t> TestSignal(int channels, std::uint32_t rate, std::size_t frames, double hz = 440.0,
                                     double peak = 16000.0);
void WriteWav(const std::filesystem::path& file, int channels, std::uint32_t rate,
              const std::vector<std::int16_t>& samples);
// The 16-bit samples of a WAV file written by the decoder tool, with its channels and rate.
struct WavContents {
  int Channels = 0;
  std::uint32_t Rate = 0;
  std::vector<std::int16_t> Samples;
};
std::optional<WavContents> ReadWav(const std::filesystem::path& file);

// Root mean square of every `stride`-th value starting at `first`.
double Rms(const std::vector<std::int16_t>& values, std::size_t first, std::size_t stride);

}  // namespace sorv::testing
