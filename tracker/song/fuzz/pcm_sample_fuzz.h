// Shared body of the fuzz targets of the PCM sample files (WAV, AIFF, IFF): reads arbitrary bytes as such a
// file into a module-mode or FT2-mode sample (first byte: bit 0 the mode, bit 1 a preview). A sample that is
// taken must be playable: 8 or 16 bits, one or two channels, its frames within its length and data, its loop
// inside its frames; and it must be writable again in the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "tracker/song/module_reset.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_model.h"

namespace sorv::fuzz {

template <typename Read, typename Build>
int FuzzPcmSampleFile(const std::uint8_t* data, std::size_t size, Read read, Build build) {
  static const bool initialised = [] {
    InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);
  if (size == 0) return 0;
  const bool ft2 = (data[0] & 1) != 0;
  const std::int32_t limit = (data[0] & 2) != 0 ? 1000 : 0;
  std::optional<StagedSample> staged = StageSample(2, 4, ft2);
  if (!staged) std::abort();
  if (read(std::span(data + 1, size - 1), *staged, limit)) return 0;
  const SampleShape s = staged->Shape();
  if (s.BytesPerSample < 1 || s.BytesPerSample > 2 || s.Channels < 1 || s.Channels > 2) std::abort();
  if (s.BytesPerFrame != s.BytesPerSample * s.Channels) std::abort();
  if (std::uint64_t{s.Frames} * s.BytesPerFrame > s.Length || staged->Data.Length() != s.Length) std::abort();
  if (s.LoopType != 0 && (s.LoopEnd > s.Frames || s.LoopStart >= s.LoopEnd)) std::abort();
  CommitSample(*staged);
  if (!build(2, 4, ft2)) std::abort();
  return 0;
}

}  // namespace sorv::fuzz
