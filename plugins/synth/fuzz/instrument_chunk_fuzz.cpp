/*
 * Loads arbitrary bytes as an instrument chunk, then reads the stored name, so the record loader
 * and name parser both run.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/synth/fuzz/fuzz_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  auto& plugin = synth_fuzz::Plugin();
  plugin.setChunk(bytes.data(), static_cast<std::int32_t>(bytes.size()), true);
  char name[64];
  plugin.StoredProgramName(name);
  return 0;
}
