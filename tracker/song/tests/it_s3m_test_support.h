#pragma once
// Builders of small IT and S3M file images and of IT-compressed sample data for the IT and S3M tests, and
// the run of the reference decoder that the corpus checks compare with.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorv::test {

// Bits written lowest first, as the IT compressed sample streams read them.
class BitWriter {
 public:
  void Put(std::uint32_t value, int bits);
  std::vector<std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int used_ = 0;  // bits used in the last byte
};

// One compressed block of signed values (8- or 16-bit), every delta at the widest code.
std::vector<std::uint8_t> CompressITBlock(std::span<const int> values, bool sixteen, bool it215);
// A whole compressed channel: blocks of at most 0x8000 bytes of samples, each behind its 16-bit byte count.
std::vector<std::uint8_t> CompressITSample(std::span<const int> values, bool sixteen, bool it215);

// Little-endian appends.
void PutU8(std::vector<std::uint8_t>& out, unsigned v);
void PutU16(std::vector<std::uint8_t>& out, unsigned v);
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v);
void PutName(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width);
void PatchU16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v);
void PatchU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v);

// One decoded sample of the reference decoder: its frames as signed 8-bit bytes or 16-bit values.
struct ReferenceSample {
  std::uint32_t Frames = 0;
  int Bits = 8;
  std::vector<std::uint8_t> Data;  // Frames x Bits / 8 bytes, 16-bit values little-endian
};

// The samples that the reference decoder (a test-only program over libxmp) finds in a module; nullopt when
// the program is not built or fails.
std::optional<std::vector<ReferenceSample>> ReferenceSamples(const std::filesystem::path& module);
bool ReferenceDecoderBuilt();

}  // namespace sorv::test
