// The Ogg sample decoder on arbitrary bytes: it must stay inside its buffers, and whatever it decodes must be
// whole stereo frames within the size it was allowed.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/formats/ogg_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kMaxBytes = 32u << 20;
  const sorv::OggDecodeResult result =
      sorv::DecodeOggVorbis(std::span<const std::uint8_t>(data, size), kMaxBytes);
  if (result.Sample.Frames.size() % 2 != 0 || result.Sample.Frames.size() * 2 > kMaxBytes) std::abort();
  if (result.Status == sorv::OggDecodeStatus::Done && !result.Sample.Frames.empty() &&
      result.Sample.Rate == 0)
    std::abort();
  return 0;
}
