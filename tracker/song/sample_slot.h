#pragma once
// One sample of the song as the sample file routines address it (instrument and sample numbers, module or
// FT2 mode), and the staged form in which a reader builds the new header, name and data before they replace
// the old ones in one step under the audio lock. A reader that fails drops its stage, so the song keeps the
// sample it had.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/song/file_work.h"

#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {

// The fields that both header layouts have.
struct SampleShape {
  std::uint32_t Length = 0;
  std::uint32_t Frames = 0;
  std::uint32_t Rate = 0;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
  std::uint8_t BytesPerSample = 0;
  std::uint8_t Channels = 0;
  std::uint8_t BytesPerFrame = 0;
  std::uint8_t LoopType = 0;
};

struct StagedSample {
  bool FT2 = false;
  int Instrument = 0;  // FT2 mode: 1-128
  int Sample = 0;      // module mode: 0-256 (256 the preview sample); FT2 mode: 0-15
  TSampleHeader Pool{};
  TXMSampleHeader XM{};
  std::optional<std::string> Name;  // replaces the name when set
  bool ReplaceData = false;
  SampleBlock Data;

  SampleShape Shape() const;
  // Rates are cut to 16 bits in FT2 mode; bytes per frame is limited to its byte there.
  void SetShape(const SampleShape& shape);
  // 64 (FT2 mode) or 32768 (module mode) when the volume is 0.
  void DefaultVolume();
  // The longest name the mode keeps: 22 or 32 characters.
  std::size_t NameWidth() const { return FT2 ? 22 : 32; }
  void SetData(SampleBlock block);
};

// The numbers name a sample of that mode.
bool SampleExists(int instrument, int sample, bool ft2);
// A stage holding copies of the sample's current header; nothing when the numbers name no sample.
std::optional<StagedSample> StageSample(int instrument, int sample, bool ft2);
// Puts the staged header, name and data into the song: the old data is taken out of playback first
// (DetachSample), everything is replaced under the audio lock, and the old block is freed afterwards.
void CommitSample(StagedSample& staged);

// The current sample, read-only, as the writers take it.
struct SampleContents {
  SampleShape Shape;
  std::string Name;
  std::span<const std::uint8_t> Data;  // Length bytes; empty when the sample has no data block
};
std::optional<SampleContents> CurrentSample(int instrument, int sample, bool ft2);

// The two halves of a sample format's routines: an image reader that fills a stage (the refusal when the
// image is not taken) and an image builder for the current sample (nothing when the numbers name none).
using SampleImageReader = std::optional<FileRefusal> (*)(std::span<const std::uint8_t> image,
                                                         StagedSample& staged, std::int32_t limit);
using SampleImageBuilder = std::optional<std::vector<std::uint8_t>> (*)(int instrument, int sample, bool ft2);
// The load routine around a reader: reads the file, shows a refusal, names the sample after the file when
// an ordinary load found no name, commits, and stores the file's time. 1 when the sample was loaded.
std::int32_t LoadSampleImage(SampleImageReader reader, const char* file_name, std::int32_t instrument,
                             std::int32_t sample, std::int32_t xm_mode, std::int32_t limit);
// The save routine around a builder: 1 when the file was written; a failed write is reported.
std::int32_t SaveSampleImage(SampleImageBuilder builder, const char* file_name, std::int32_t instrument,
                             std::int32_t sample, std::int32_t xm_mode);

// A file name without its folder, as the loaders name samples after it (Kick.wav).
std::string SampleTitleFromFile(std::string_view file_name, std::size_t width);

}  // namespace sorv
