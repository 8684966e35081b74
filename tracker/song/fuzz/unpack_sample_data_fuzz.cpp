// Decodes arbitrary data as delta-coded sample data. The first byte chooses the bytes per sample (bit 0) and
// the channels (bit 1). The coding is one to one, so coding the decoded data must give the input back.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "tracker/song/sample_conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int bytes = (data[0] & 1) + 1;
  const int channels = ((data[0] >> 1) & 1) + 1;
  const std::span<const std::uint8_t> coded(data + 1, size - 1);

  sorv::SampleBlock block = sorv::UnpackSampleData(coded, bytes, channels);
  if (!block) std::abort();
  const std::span<const std::uint8_t> decoded(block.Frames(), coded.size());
  const std::vector<std::uint8_t> recoded = sorv::PackSampleData(decoded, bytes, channels);
  if (!std::equal(recoded.begin(), recoded.end(), coded.begin(), coded.end())) std::abort();

  // The format conversions over the same data, growing and shrinking it.
  std::uint8_t* frames = block.Release();
  auto length = static_cast<std::uint32_t>(coded.size());
  sorv::ConvertSampleChannels(frames, length, bytes, channels);
  sorv::ConvertSampleBits(frames, length, bytes);
  sorv::SampleBlock::Free(frames);
  return 0;
}
