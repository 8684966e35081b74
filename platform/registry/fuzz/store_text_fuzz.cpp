// Arbitrary bytes read as a settings store file. Whatever part of it is read must be written again in a form
// that reads back to the same keys and values.
#include <cstdlib>
#include <string_view>

#include "platform/registry/store_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sorv::reg::StoreImage image;
  sorv::reg::ParseStoreText(std::string_view(reinterpret_cast<const char*>(data), size), image);
  const std::string written = sorv::reg::WriteStoreText(image);
  sorv::reg::StoreImage again;
  if (!sorv::reg::ParseStoreText(written, again)) std::abort();
  if (again.keys.size() != image.keys.size()) std::abort();
  for (std::size_t i = 0; i < image.keys.size(); ++i) {
    if (!sorv::reg::SameName(again.keys[i].path, image.keys[i].path)) std::abort();
    if (again.keys[i].values != image.keys[i].values) std::abort();
  }
  if (sorv::reg::WriteStoreText(again) != written) std::abort();
  return 0;
}
