#pragma once
// Reading a plug-in library's identity in a child process: the probe program opens the one library and
// prints what it read, so that a library that crashes or hangs takes only the probe down.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorv {

struct ProbedPlugin {
  std::int32_t UniqueId = 0;
  std::int32_t Version = 0;
  std::string Name;
  std::string Vendor;
  std::string Category;
  bool operator==(const ProbedPlugin&) const = default;
};

// What the host tells the plug-in while it is read.
struct ProbeHostValues {
  int Rate = 44100;
  int BlockSize = 512;
  double Tempo = 125.0;
};

inline constexpr std::size_t kProbeTextLimit = 256;

// The probe's answer: five lines "id=", "version=", "name=", "vendor=", "category=", in this order.
std::string FormatProbeAnswer(const ProbedPlugin& plugin);
// Nothing unless the text is exactly such an answer (numbers that fit 32 bits, texts without control
// characters and at most kProbeTextLimit bytes).
std::optional<ProbedPlugin> ParseProbeAnswer(std::string_view text);

// Runs `probe` on the library and waits at most `limit`; a probe that is still running then is killed.
// Nothing when the probe crashed, timed out, exited other than with 0 or printed anything but an answer.
std::optional<ProbedPlugin> RunPluginProbe(const std::filesystem::path& probe, const std::string& library,
                                           const ProbeHostValues& host, std::chrono::milliseconds limit);

}  // namespace sorv
