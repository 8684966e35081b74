// Arbitrary text parsed as a setting file. A tree that was read must write (when every key is named) to a
// text that reads back to the same text.
#include <cstdlib>
#include <string>

#include "plugins/framework/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  basic::ConfKeyFactory parser;
  std::unique_ptr<basic::ConfKeyInterface> key = parser.parse(text);
  if (!key) return 0;
  std::string written;
  try {
    key->write_to_string(written);
  } catch (const std::runtime_error&) {
    return 0;  // an anonymous key cannot be written
  }
  // Values holding quotes or line ends do not survive the format; only texts without them must round trip.
  if (written.find('"') != std::string::npos || written.find('\r') != std::string::npos) return 0;
  basic::ConfKeyFactory again;
  std::unique_ptr<basic::ConfKeyInterface> back = again.parse(written);
  if (!back) std::abort();
  std::string rewritten;
  back->write_to_string(rewritten);
  if (rewritten != written) std::abort();
  return 0;
}
