#pragma once
// The last step of a mix block: master bus frames into the device's sample format, with the output gain,
// hard or soft clipping and a count of the samples that had to be limited.
//
// A 16-bit sample is the bus value shifted right by S = 12 - OutputGain, an 8-bit one by S + 8.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace sorv {

inline constexpr int kMaxOutputGainShift = 12;

// round(32768 x arctan(v / 32768)) for v = -65536..65535, limited to the 16-bit range; filled by InitMixer.
inline constexpr std::int32_t kSoftClipLow = -65536;
inline constexpr std::int32_t kSoftClipHigh = 65535;
extern std::array<std::int16_t, kSoftClipHigh - kSoftClipLow + 1> SoftClipTable;
void BuildSoftClipTable();
inline std::int16_t SoftClip(std::int32_t v) {
  return SoftClipTable[static_cast<std::size_t>(v - kSoftClipLow)];
}

enum class OutputFormat : std::uint8_t {
  Int32Stereo,    // bus values unchanged
  Int32Mono,      // (left + right) / 2
  Soft16Live,     // through SoftClipTable
  Hard16Live,     // limited to -32768..32703
  Soft16Offline,  // rounded, through SoftClipTable
  Hard16Offline,  // rounded, limited to -32768..32767
  Int16Mono,
  UInt8Stereo,
  UInt8Mono,
};

struct OutputConversion {
  OutputFormat format = OutputFormat::Hard16Live;
  int shift = 8;  // S for the 16-bit forms, S + 8 for the 8-bit ones
};

// Settings are fixed per block. A gain above 12 counts as 12.
OutputConversion SelectOutputConversion(std::uint8_t bytes_per_sample, std::uint8_t channels, bool offline,
                                        bool soft_clipping, std::uint8_t output_gain);
std::size_t OutputBytesPerFrame(OutputFormat format);

// Converts min(frames, bus.size() / 2, out.size() / bytes per frame) frames of `bus` into `out` and returns
// the number of samples that were limited (a mono frame counts each channel).
std::uint32_t ConvertOutput(const OutputConversion& conversion, std::span<const std::int32_t> bus,
                            std::size_t frames, std::span<std::uint8_t> out);

}  // namespace sorv
