/*
 * Puts raw bytes into the song's two sample tables and reads them back for comparison. The put
 * functions free the slot's old block, derive the length, frame size and frame count from the byte
 * vector, and hang a newly allocated copy in the slot; the read functions use the length stored in
 * the header. Header fields that are not written here keep the value they had.
 */
#include <algorithm>

#include "tracker/song/song_buffers.h"
#include "tracker/song/tests/sample_file_fixture.h"

namespace sorv::testing {

namespace {
// Release hands the block over as a plain pointer, so the table slot that receives it must free it
// later.
std::uint8_t* Block(const std::vector<std::uint8_t>& data) {
  SampleBlock block = SampleBlock::Allocate(data.size());
  std::copy(data.begin(), data.end(), block.Frames());
  return block.Release();
}
}  // namespace

void PutPoolSample(int sample, const std::vector<std::uint8_t>& data, int bytes_per_sample, int channels,
                   std::uint32_t rate) {
  SampleBlock::Free(SampleData[sample]);
  TSampleHeader& h = Samples[sample];
  h.Length = static_cast<std::uint32_t>(data.size());
  h.Rate = rate;
  h.BytesPerSample = static_cast<std::uint8_t>(bytes_per_sample);
  h.Channels = static_cast<std::uint8_t>(channels);
  h.BytesPerFrame = static_cast<std::uint16_t>(bytes_per_sample * channels);
  // Width and channel count must both be at least 1, or this divides by zero. 1000 bytes of 16-bit
  // stereo give 1000 / 4 = 250 frames.
  h.Frames = h.Length / h.BytesPerFrame;
  SampleData[sample] = Block(data);
}

void PutXMSample(int instrument, int sample, const std::vector<std::uint8_t>& data, int bytes_per_sample,
                 int channels, std::uint16_t rate) {
  SampleBlock::Free(XMSampleData[instrument][sample]);
  TXMSampleHeader& h = XMSamples[instrument][sample];
  h.Length = static_cast<std::uint32_t>(data.size());
  h.Rate = rate;
  h.BytesPerSample = static_cast<std::uint8_t>(bytes_per_sample);
  h.Channels = static_cast<std::uint8_t>(channels);
  h.BytesPerFrame = static_cast<std::uint8_t>(bytes_per_sample * channels);
  h.Frames = h.Length / h.BytesPerFrame;
  XMSampleData[instrument][sample] = Block(data);
}

std::vector<std::uint8_t> PoolSampleData(int sample) {
  if (SampleData[sample] == nullptr) return {};
  return {SampleData[sample], SampleData[sample] + Samples[sample].Length};
}

std::vector<std::uint8_t> XMSampleBytes(int instrument, int sample) {
  const std::uint8_t* data = XMSampleData[instrument][sample];
  if (data == nullptr) return {};
  return {data, data + XMSamples[instrument][sample].Length};
}

std::vector<std::uint8_t> Words(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    // Negative values come out as two's complement: -100 is 0xFF9C and is stored as 9C FF.
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

}  // namespace sorv::testing
