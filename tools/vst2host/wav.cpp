/*
 * Converts between WAV files and one float vector per channel. Reading loads the whole file, walks
 * its chunks to find the format and the samples, and checks both before it touches the caller's
 * audio; the samples are then scaled and split by channel. Writing puts out a fixed 44-byte header
 * and then interleaved float slices. Numbers in the header and integer samples are put together
 * byte by byte, so they do not depend on the machine's byte order.
 */
#include "tools/vst2host/wav.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace sorv::vst2host {
namespace {

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

// Reads one sample. The caller must have checked the pair of format and width: any float width but
// 32 is read as 64 bits, and any integer width not listed as 32.
float sampleAt(const unsigned char* p, std::uint16_t format, std::uint16_t bits) {
  if (format == 3) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return static_cast<float>(d);
  }
  switch (bits) {
    case 8:
      // Eight-bit WAV samples are unsigned with silence at 128.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(le16(p)) / 32768.0f;
    case 24: {
      std::uint32_t u = static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
      // Copies the sign bit, bit 23, into the top byte: 0x800000 becomes 0xFF800000, which is
      // -8388608 and scales to -1.0.
      if (u & 0x800000u) u |= 0xFF000000u;
      return static_cast<float>(static_cast<std::int32_t>(u) / 8388608.0);
    }
    default:
      return static_cast<float>(static_cast<std::int32_t>(le32(p)) / 2147483648.0);
  }
}

}  // namespace

bool readWav(const std::string& path, Audio& audio, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // Read whole in one call: long renders feed files of hundreds of megabytes.
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg answers -1 on failure; that gives an empty buffer, which the header check then refuses.
  std::vector<unsigned char> data(length > 0 ? static_cast<std::size_t>(length) : 0);
  if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
    error = "cannot read " + path;
    return false;
  }
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 ||
      std::memcmp(data.data() + 8, "WAVE", 4) != 0) {
    error = path + " is not a WAV file";
    return false;
  }
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const unsigned char* samples = nullptr;
  std::size_t sampleBytes = 0;
  std::size_t pos = 12;
  while (pos + 8 <= data.size()) {
    const unsigned char* chunk = data.data() + pos;
    const std::size_t size = le32(chunk + 4);
    const std::size_t available = data.size() - pos - 8;
    // A stated size that runs past the end of the file is cut to what is there, so a truncated
    // file still yields its samples and no read leaves the buffer.
    const std::size_t body = size < available ? size : available;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && body >= 16) {
      format = le16(chunk + 8);
      channels = le16(chunk + 10);
      rate = le32(chunk + 12);
      bits = le16(chunk + 22);
      // The extensible format keeps the real format code in the first two bytes of its sub-format
      // field, 24 bytes into the chunk body.
      if (format == 0xFFFE && body >= 40) format = le16(chunk + 8 + 24);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      samples = chunk + 8;
      sampleBytes = body;
    }
    // Chunks start at even offsets, so an odd body is followed by a padding byte its size does not
    // count: a 3-byte body moves pos on by 12.
    pos += 8 + body + (body & 1);
  }
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool floats = format == 3 && (bits == 32 || bits == 64);
  if (!samples || channels == 0 || rate == 0 || !(pcm || floats)) {
    error = path + ": unsupported or damaged WAV format";
    return false;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  // Rounds down, so an incomplete last frame is dropped: 10 bytes of 16-bit stereo are 2 frames.
  // The checks above keep frameBytes above zero.
  const std::size_t frames = sampleBytes / frameBytes;
  audio.sampleRate = rate;
  audio.channels.assign(channels, std::vector<float>(frames));
  const std::size_t width = bits / 8;
  for (std::uint16_t c = 0; c < channels; ++c) {
    float* to = audio.channels[c].data();
    const unsigned char* from = samples + c * width;
    // The two common formats get loops of their own, without choosing a format for each sample;
    // the results equal those of sampleAt.
    if (format == 3 && bits == 32) {
      for (std::size_t f = 0; f < frames; ++f) std::memcpy(&to[f], from + f * frameBytes, 4);
    } else if (format == 1 && bits == 16) {
      for (std::size_t f = 0; f < frames; ++f)
        to[f] = static_cast<std::int16_t>(le16(from + f * frameBytes)) / 32768.0f;
    } else {
      for (std::size_t f = 0; f < frames; ++f) to[f] = sampleAt(from + f * frameBytes, format, bits);
    }
  }
  return true;
}

bool writeWav(const std::string& path, const Audio& audio, std::string& error) {
  const auto channels = static_cast<std::uint16_t>(audio.channels.size());
  const std::size_t frames = audio.frames();
  if (channels == 0) {
    error = "no channels to write";
    return false;
  }
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 4);
  std::vector<unsigned char> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts all that follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
  // data chunk's header, and the samples.
  put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  // Format 3 is IEEE float, so samples beyond full scale are kept without clipping.
  put16(out, 3);
  put16(out, channels);
  put32(out, audio.sampleRate);
  put32(out, audio.sampleRate * channels * 4);
  put16(out, static_cast<std::uint16_t>(channels * 4));
  put16(out, 32);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, dataBytes);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // 32-bit floats, little-endian, channels interleaved; written a slice at a time so that a long render
  // needs no second copy of itself in memory.
  constexpr std::size_t kSlice = 8192;
  // The header is already written, so its buffer is used again for the slices.
  out.resize(kSlice * channels * 4);
  for (std::size_t first = 0; first < frames && file; first += kSlice) {
    const std::size_t count = std::min(kSlice, frames - first);
    for (std::size_t c = 0; c < channels; ++c) {
      const float* from = audio.channels[c].data() + first;
      for (std::size_t f = 0; f < count; ++f) {
        std::uint32_t bits;
        std::memcpy(&bits, &from[f], 4);
        // Place of channel c in frame f: in stereo, frame 2 of channel 1 starts at byte (2 * 2 +
        // 1) * 4 = 20.
        unsigned char* p = out.data() + (f * channels + c) * 4;
        p[0] = static_cast<unsigned char>(bits);
        p[1] = static_cast<unsigned char>(bits >> 8);
        p[2] = static_cast<unsigned char>(bits >> 16);
        p[3] = static_cast<unsigned char>(bits >> 24);
      }
    }
    // The last slice may be shorter than the buffer, so count sets the length; the rest still
    // holds older samples.
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(count * channels * 4));
  }
  // Flushing brings out errors still hidden in the stream's buffer, and a failed open or earlier
  // write ends up here as well.
  if (!file.flush()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace sorv::vst2host
