// Reads arbitrary bytes as a native sample file into a module-mode or FT2-mode sample (first byte: bit 0 the
// mode, bit 1 a preview). A sample that is taken must be playable: its frames fit its length and data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/formats/vqs.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);
  if (size == 0) return 0;
  const bool ft2 = (data[0] & 1) != 0;
  const std::int32_t limit = (data[0] & 2) != 0 ? 1000 : 0;
  std::optional<sorv::StagedSample> staged = sorv::StageSample(1, 3, ft2);
  if (!staged) std::abort();
  if (sorv::ReadVQSImage(std::span(data + 1, size - 1), *staged, limit)) return 0;
  const sorv::SampleShape shape = staged->Shape();
  if (shape.Length != 0 && shape.Frames * shape.BytesPerFrame > shape.Length) std::abort();
  if (shape.Length != 0 && staged->Data.Length() != shape.Length) std::abort();
  sorv::CommitSample(*staged);
  const std::optional<std::vector<std::uint8_t>> saved = sorv::BuildVQSFile(1, 3, ft2);
  if (!saved) std::abort();
  std::optional<sorv::StagedSample> again = sorv::StageSample(1, 3, ft2);
  if (sorv::ReadVQSImage(*saved, *again, 0)) std::abort();
  return 0;
}
