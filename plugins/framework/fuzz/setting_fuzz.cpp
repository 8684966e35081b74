// Arbitrary text parsed as a setting file. A tree that was read must write (when every key is named) to a
// text that reads back to the same text, unless it holds what the format cannot carry: quotes, line ends,
// "=", "{", "}", "//", backspace and vertical tab in names or values (the writer quotes only for blanks and
// commas), empty values (written as nothing), and groups without keys.
#include <cstdlib>
#include <string>

#include "plugins/framework/settings.h"

namespace {

bool carried(const std::string& word) {
  return !word.empty() && word.find_first_of(std::string("\"\r\n\b\v={}/")) == std::string::npos;
}

bool carried(const basic::ConfKeyContentInterface& content) {
  if (const auto* text = dynamic_cast<const basic::ConfKeyContentString*>(&content)) return carried(text->get_string());
  const auto& list = static_cast<const basic::ConfKeyContentMulti&>(content);
  for (int i = 0; i < list.get_nbr_elts(); ++i)
    if (!carried(list.use_elt(i))) return false;
  return true;
}

bool carried(basic::ConfKeyInterface& key) {
  if (!carried(key.get_name())) return false;
  if (auto* data = dynamic_cast<basic::ConfKeyData*>(&key)) return carried(data->get_content());
  // A group without children is written as braces that read back as an empty list.
  auto& group = static_cast<basic::ConfKeyMulti&>(key);
  if (group.get_nbr_keys() == 0) return false;
  for (int i = 0; i < group.get_nbr_keys(); ++i)
    if (!carried(group.use_key(i))) return false;
  return true;
}

}  // namespace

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
  basic::ConfKeyFactory again;
  std::unique_ptr<basic::ConfKeyInterface> back = again.parse(written);
  if (!carried(*key)) return 0;
  if (!back || again.get_error() != 0) std::abort();
  std::string rewritten;
  back->write_to_string(rewritten);
  if (rewritten != written) std::abort();
  return 0;
}
