// Looks for the module in arbitrary bytes taken as an Unreal package, and reads what it finds with the
// readers that work on images. What is found must lie inside the package.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/formats/mod.h"
#include "tracker/song/formats/umx.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/module_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);

  const std::span<const std::uint8_t> image(data, size);
  sorv::UMXModule module;
  if (sorv::FindUMXModule(image, module) != sorv::UMXFindResult::Found) return 0;
  if (module.Offset >= size || module.Size > size - module.Offset || module.Kind.size() > 8) std::abort();
  if (module.Kind == "MOD") sorv::ReadMODModule(image, module.Offset);
  if (module.Kind == "XM") sorv::ReadXMModule(image, module.Offset);
  return 0;
}
