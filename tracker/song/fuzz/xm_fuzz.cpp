// The XM reader on arbitrary bytes; whatever it accepts, the writer must store so that it reads back.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/module_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    sorv::CreateAudioLocks();
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(ready);
  if (!sorv::ReadXMModule(std::span<const std::uint8_t>(data, size))) return 0;
  sorv::ByteWriter out;
  if (sorv::BuildXMImage(out) && !sorv::ReadXMModule(out.Data())) std::abort();
  return 0;
}
