// The S3M reader on arbitrary bytes: no input may read outside its data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tracker/song/formats/s3m.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sorv::S3MImport import;
  static_cast<void>(sorv::BuildS3MImport(std::span<const std::uint8_t>(data, size), import));
  return 0;
}
