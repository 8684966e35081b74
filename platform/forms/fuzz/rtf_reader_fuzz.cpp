// Arbitrary rich text. The reader ends, gives at least one paragraph and never more than the text has
// paragraph marks, and no empty run.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/forms/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto paragraphs = sorv::ReadRtf(text);
  std::size_t marks = 0;
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) ++marks;
  if (paragraphs.empty() || paragraphs.size() > marks + 1) std::abort();
  for (const auto& paragraph : paragraphs)
    for (const auto& run : paragraph.Runs)
      if (run.Text.empty()) std::abort();
  return 0;
}
