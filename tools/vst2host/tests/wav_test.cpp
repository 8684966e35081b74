/*
 * Checks the WAV reader and writer through real files in the test's temporary directory. Float
 * audio goes out through writeWav and back through readWav, while integer formats, which the
 * writer does not produce, are assembled byte by byte and then read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/vst2host/wav.h"

namespace {

using sorv::vst2host::Audio;

std::string tempPath(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / name).string();
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  // The stream is a temporary, so it is closed at the end of this statement and the file is
  // complete before a test reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A PCM file with a given sample width, built by hand, with an odd-sized chunk before the data.
std::vector<unsigned char> pcmFile(std::uint16_t bits, const std::vector<unsigned char>& samples) {
  // The RIFF size stays 0, as the reader goes by the real file length.
  std::vector<unsigned char> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  auto put32 = [&f](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  auto put16 = [&f](std::uint16_t v) {
    f.push_back(static_cast<unsigned char>(v));
    f.push_back(static_cast<unsigned char>(v >> 8));
  };
  f.insert(f.end(), {'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  put32(8000 * bits / 8);
  put16(bits / 8);
  put16(bits);
  // The chunk states 3 bytes but takes 4 with its padding byte. A reader that ignored the padding
  // would look for the data chunk one byte too early.
  f.insert(f.end(), {'j', 'u', 'n', 'k', 3, 0, 0, 0, 1, 2, 3, 0});
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put32(static_cast<std::uint32_t>(samples.size()));
  f.insert(f.end(), samples.begin(), samples.end());
  return f;
}

TEST(Vst2HostWav, FloatFilesRoundTripExactly) {
  Audio a;
  a.sampleRate = 48000;
  // Includes a sample beyond full scale and a tiny one, which clipping or a detour through
  // integers would change.
  a.channels = {{0.0f, 0.1f, -1.5f, 1e-30f}, {1.0f, -0.25f, 0.333333f, -0.0f}};
  const std::string path = tempPath("vst2host_roundtrip.wav");
  std::string error;
  ASSERT_TRUE(sorv::vst2host::writeWav(path, a, error)) << error;
  Audio b;
  ASSERT_TRUE(sorv::vst2host::readWav(path, b, error)) << error;
  EXPECT_EQ(b.sampleRate, 48000u);
  EXPECT_EQ(b.channels, a.channels);
}

// Eight-bit samples are unsigned around 128, so 0xC0 gives (192 - 128) / 128 = 0.5; the wider ones
// are signed and little-endian, so 00 40 is 16384 / 32768 = 0.5. These fractions are exact in a
// float, which allows comparing with equality.
TEST(Vst2HostWav, PcmWidthsScaleToFullRange) {
  struct Case {
    std::uint16_t bits;
    std::vector<unsigned char> samples;
    std::vector<float> expected;
  } cases[] = {
      {8, {0x80, 0x00, 0xC0}, {0.0f, -1.0f, 0.5f}},
      {16, {0x00, 0x80, 0x00, 0x40}, {-1.0f, 0.5f}},
      {24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
      {32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
  };
  for (const auto& c : cases) {
    const std::string path = tempPath("vst2host_pcm.wav");
    writeBytes(path, pcmFile(c.bits, c.samples));
    Audio a;
    std::string error;
    ASSERT_TRUE(sorv::vst2host::readWav(path, a, error)) << c.bits << ": " << error;
    ASSERT_EQ(a.channels.size(), 1u);
    EXPECT_EQ(a.channels[0], c.expected) << c.bits << " bits";
    EXPECT_EQ(a.sampleRate, 8000u);
  }
}

TEST(Vst2HostWav, DamagedFilesAreRefused) {
  const std::string path = tempPath("vst2host_bad.wav");
  std::string error;
  Audio a;
  // A valid header with no chunks after it: the reader gets past its first check and must refuse
  // for want of format and samples.
  writeBytes(path, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  EXPECT_FALSE(sorv::vst2host::readWav(path, a, error));
  writeBytes(path, pcmFile(12, {1, 2, 3}));
  EXPECT_FALSE(sorv::vst2host::readWav(path, a, error));
  EXPECT_FALSE(sorv::vst2host::readWav(tempPath("vst2host_missing.wav"), a, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
