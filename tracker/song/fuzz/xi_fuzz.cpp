// The XI reader on arbitrary bytes in both modes; whatever it accepts, the writer must store so that it
// reads back.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/xi.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    sorv::CreateAudioLocks();
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(ready);
  const std::span<const std::uint8_t> image(data, size);
  for (const bool ft2 : {false, true}) {
    sorv::FT2Mode = ft2;
    sorv::ResetModule(sorv::kResetAll);
    if (!sorv::ReadXIInstrument(image, 1, ft2)) continue;
    sorv::ByteWriter out;
    if (sorv::BuildXIImage(out, 1, ft2) && !sorv::ReadXIInstrument(out.Data(), 2, ft2)) std::abort();
  }
  sorv::FT2Mode = false;
  return 0;
}
