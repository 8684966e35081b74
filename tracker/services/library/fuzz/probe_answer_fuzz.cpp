// Arbitrary output of a probe. What the reader takes, written again, reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tracker/services/library/plugin_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = sorv::ParseProbeAnswer(text);
  if (!read) return 0;
  if (sorv::FormatProbeAnswer(*read) != text) std::abort();
  if (sorv::ParseProbeAnswer(sorv::FormatProbeAnswer(*read)) != read) std::abort();
  return 0;
}
