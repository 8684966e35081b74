// The IT reader and the sample decompressor on arbitrary bytes: no input may read outside its data.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tracker/song/formats/it.h"
#include "tracker/song/formats/it_sample_decompression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  sorv::ITImport import;
  static_cast<void>(sorv::BuildITImport(input, import));

  // The same bytes as one compressed block of each width and delta level.
  std::vector<std::uint8_t> out(sorv::kITCompressedBlockBytes);
  for (const int bytes_per_sample : {1, 2})
    for (const bool it215 : {false, true})
      static_cast<void>(sorv::UnpackITSampleBlock(input, out, bytes_per_sample, it215));
  return 0;
}
