#pragma once
// The ".WAV" export format: the song rendered through the host's mix routine into a PCM WAV file (8-bit,
// 16-bit or 24-bit, mono or stereo, at the chosen rate and gain), with the song summary as a RIFF INFO list
// when the settings ask for it.
//
// What the routine expects of the host when it is called: the render of the settings' range is prepared
// (player at the first position, offline play state, mix memory for one output block) and output is stopped.
// The routine sets the output format and its own output buffer through the variables, calls the mix routine
// once per block, and puts the output format and state back before it returns.
//
// The file is written beside the target under a temporary name and renamed over it once complete, so that a
// failed or empty render leaves an existing file as it was.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "extensions/vq2_extension.h"

namespace vq2default {

void FillWaveExportFeature(TVQ2ExportFormatFeature& feature);

// The parts of the writer that tests look at without a host.
struct WaveFormat {
  std::uint32_t Rate = 44100;
  std::uint16_t Channels = 2;
  std::uint16_t BitsPerSample = 16;  // 8, 16 or 24
};

struct InfoItem {
  char Id[5];  // "INAM", "IART", ...
  std::string Text;
};

// RIFF header, "fmt " chunk, the INFO list when `info` is not empty, and the "data" chunk header for
// `data_bytes` bytes of samples.
std::vector<std::uint8_t> WaveHeader(const WaveFormat& format, std::uint32_t data_bytes,
                                     std::span<const InfoItem> info);

// Bus frames (interleaved int32 as the host's 32-bit output gives them: stereo pairs, or one value a frame
// for mono) to 24-bit little-endian samples at `gain` (4: the bus value itself, each step doubles).
void BusTo24Bit(std::span<const std::int32_t> bus, int gain, std::uint8_t* out);

}  // namespace vq2default
