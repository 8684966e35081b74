// WAV files for the test host: reads PCM (8, 16, 24, 32 bit) and float (32, 64 bit) files, plain or
// extensible, and writes 32-bit float files, so that what a plug-in rendered is stored exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorv::vst2host {

struct Audio {
  std::uint32_t sampleRate = 44100;
  std::vector<std::vector<float>> channels;  // one vector per channel, all of one length

  std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Fills audio or answers false with a message in error.
bool readWav(const std::string& path, Audio& audio, std::string& error);
bool writeWav(const std::string& path, const Audio& audio, std::string& error);

}  // namespace sorv::vst2host
