/*
 * Moves samples between the song's global tables and sample files, for both header layouts. A load
 * copies the current header into a StagedSample, lets a format reader change that copy, and swaps
 * it into the tables with CommitSample; until then the song is untouched. A save goes the other
 * way, with a builder producing the file image before anything is written. The FT2 flag in the
 * stage picks which of the two headers, and which tables, the code works on.
 */
#include "tracker/song/sample_slot.h"

#include <filesystem>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/song_services.h"
#include "tracker/song/text_routines.h"

namespace sorv {

SampleShape StagedSample::Shape() const {
  SampleShape s;
  if (FT2) {
    // The values are matched to SampleShape by position, so both lists must follow the order in
    // which its fields are declared.
    s = {XM.Length,         XM.Frames,   XM.Rate,          XM.LoopStart, XM.LoopEnd,
         XM.BytesPerSample, XM.Channels, XM.BytesPerFrame, XM.LoopType};
  } else {
    s = {Pool.Length,  Pool.Frames,         Pool.Rate,     Pool.LoopStart,
         Pool.LoopEnd, Pool.BytesPerSample, Pool.Channels, static_cast<std::uint8_t>(Pool.BytesPerFrame),
         Pool.LoopType};
  }
  return s;
}

void StagedSample::SetShape(const SampleShape& s) {
  if (FT2) {
    XM.Length = s.Length;
    XM.Frames = s.Frames;
    // Only the low 16 bits survive: 48000 is kept, while 96000 becomes 96000 - 65536 = 30464.
    XM.Rate = static_cast<std::uint16_t>(s.Rate);
    XM.LoopStart = s.LoopStart;
    XM.LoopEnd = s.LoopEnd;
    XM.BytesPerSample = s.BytesPerSample;
    XM.Channels = s.Channels;
    XM.BytesPerFrame = s.BytesPerFrame;
    XM.LoopType = s.LoopType;
  } else {
    Pool.Length = s.Length;
    Pool.Frames = s.Frames;
    Pool.Rate = s.Rate;
    Pool.LoopStart = s.LoopStart;
    Pool.LoopEnd = s.LoopEnd;
    Pool.BytesPerSample = s.BytesPerSample;
    Pool.Channels = s.Channels;
    Pool.BytesPerFrame = s.BytesPerFrame;
    Pool.LoopType = s.LoopType;
  }
}

void StagedSample::DefaultVolume() {
  if (FT2) {
    if (XM.Volume == 0) XM.Volume = 64;
  } else if (Pool.Volume == 0) {
    // The pool scale is 256 x 0-128, so 32768 is its top value, as 64 is in FT2 mode.
    Pool.Volume = 32768;
  }
}

void StagedSample::SetData(SampleBlock block) {
  Data = std::move(block);
  // The flag, not the block, tells CommitSample to swap the data, so an empty block leaves the
  // sample with no data.
  ReplaceData = true;
}

bool SampleExists(int instrument, int sample, bool ft2) {
  if (ft2) return instrument >= 1 && instrument <= kXMInstrumentSlots && sample >= 0 && sample < 16;
  return sample >= 0 && sample <= kPreviewSample;
}

std::optional<StagedSample> StageSample(int instrument, int sample, bool ft2) {
  if (!SampleExists(instrument, sample, ft2)) return std::nullopt;
  StagedSample staged;
  staged.FT2 = ft2;
  staged.Instrument = instrument;
  staged.Sample = sample;
  if (ft2)
    staged.XM = XMSamples[instrument][sample];
  else
    staged.Pool = Samples[sample];
  return staged;
}

// The stage gives up its block here, but keeps its header and name. Numbers are not checked again,
// so the stage must come from StageSample with them unchanged.
void CommitSample(StagedSample& staged) {
  std::uint8_t* old = nullptr;
  {
    AudioLockGuard lock;
    // Detaching comes before the table pointer is overwritten, as that pointer is the last record
    // of the old block.
    if (staged.ReplaceData)
      old = Engine().DetachSample(static_cast<std::uint8_t>(staged.Instrument),
                                  static_cast<std::uint16_t>(staged.Sample), staged.FT2);
    if (staged.FT2) {
      XMSamples[staged.Instrument][staged.Sample] = staged.XM;
      if (staged.Name) XMSampleNames[staged.Instrument][staged.Sample] = *staged.Name;
      if (staged.ReplaceData) XMSampleData[staged.Instrument][staged.Sample] = staged.Data.Release();
    } else {
      Samples[staged.Sample] = staged.Pool;
      // The preview sample, 256, has a header and data but no entry in SampleNames.
      if (staged.Name && staged.Sample < kPoolSamples) SampleNames[staged.Sample] = *staged.Name;
      if (staged.ReplaceData) SampleData[staged.Sample] = staged.Data.Release();
    }
  }
  // Freed after the lock's scope ends, so the audio threads don't wait for the heap. Without new
  // data, old is still null and Free returns at once.
  SampleBlock::Free(old);
  // The block has been released, so a second commit with the flag still set would detach the new
  // data and store null.
  staged.ReplaceData = false;
}

std::optional<SampleContents> CurrentSample(int instrument, int sample, bool ft2) {
  std::optional<StagedSample> staged = StageSample(instrument, sample, ft2);
  if (!staged) return std::nullopt;
  SampleContents contents;
  contents.Shape = staged->Shape();
  const std::uint8_t* data = nullptr;
  if (ft2) {
    contents.Name = XMSampleNames[instrument][sample].Str();
    data = XMSampleData[instrument][sample];
  } else {
    if (sample < kPoolSamples) contents.Name = SampleNames[sample].Str();
    data = SampleData[sample];
  }
  // The span points into the song's own block, so it is valid only until that sample's data is
  // next replaced.
  if (data != nullptr) contents.Data = {data, contents.Shape.Length};
  return contents;
}

std::int32_t LoadSampleImage(SampleImageReader reader, const char* file_name, std::int32_t instrument,
                             std::int32_t sample, std::int32_t xm_mode, std::int32_t limit) {
  std::optional<StagedSample> staged = StageSample(instrument, sample, xm_mode != 0);
  if (!staged || file_name == nullptr) return 0;
  const std::filesystem::path file(file_name);
  std::vector<std::uint8_t> image;
  std::string error;
  if (!ReadWholeFile(file, image, error)) {
    ShowRefusal(kReadError);
    return 0;
  }
  // The reader works on the stage alone, so a refusal halfway through drops partial changes with
  // it.
  if (std::optional<FileRefusal> refusal = reader(image, *staged, limit)) {
    ShowRefusal(*refusal);
    return 0;
  }
  if (limit == 0 && (!staged->Name || staged->Name->empty()))
    staged->Name = SampleTitleFromFile(file_name, staged->NameWidth());
  // With a limit set, any name the reader found is dropped, and the commit keeps the name the
  // sample already has.
  if (limit != 0) staged->Name.reset();
  CommitSample(*staged);
  if (sample >= 0 && sample < kPoolSamples) SampleFileTimes[sample] = FileWriteTime(file);
  return 1;
}

std::int32_t SaveSampleImage(SampleImageBuilder builder, const char* file_name, std::int32_t instrument,
                             std::int32_t sample, std::int32_t xm_mode) {
  if (file_name == nullptr) return 0;
  std::optional<std::vector<std::uint8_t>> image = builder(instrument, sample, xm_mode != 0);
  if (!image) return 0;
  return WriteFileImage(file_name, *image) ? 1 : 0;
}

std::string SampleTitleFromFile(std::string_view file_name, std::size_t width) {
  std::string title = FileNameToTitle(std::filesystem::path(file_name).filename().string());
  if (title.size() > width) title.resize(width);
  return title;
}

}  // namespace sorv
