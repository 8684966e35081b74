// Native module reader and the module title probes on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The initialiser of a function-local static runs once per process, so the locks and module data
  // are set up on the first input and reused by later ones.
  static const bool ready = [] {
    sorv::CreateAudioLocks();
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(ready);
  const std::span<const std::uint8_t> input(data, size);
  for (const sorv::ModuleFormat& format : sorv::ModuleFormats()) {
    sorv::ModuleTitleInfo info;
    // A format may have no title probe; its pointer is then null and must not be called.
    if (format.ProbeTitle != nullptr)
      format.ProbeTitle(input.first(std::min(size, sorv::kProbeHeadBytes)), info);
  }
  sorv::ReadVQ2Image(input, 0, "/nonexistent/sorvinaxel-fuzz");
  // Clears the song after each input, so what one input loaded does not carry over into the next.
  sorv::ResetModule(sorv::kResetAll);
  return 0;
}
