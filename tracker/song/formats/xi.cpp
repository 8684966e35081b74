/*
 * Reads and writes single instruments in the Extended Instrument format, for both modes of the
 * song. A load parses the whole image into staged samples first and touches the song after the
 * last byte has proved readable; then it commits the instrument record, and after it the samples,
 * to the instrument's own slots or to free pool samples. A save brings either kind of sample into
 * one common view and writes headers and data from that. Changes to the song's tables are made
 * under the audio lock, and sample blocks pass from the stage to the song by releasing them.
 */
#include "tracker/song/formats/xi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

constexpr std::string_view kXIId = "Extended Instrument: ";
constexpr std::string_view kTrackerName = "Sorvinaxel 2.0";
constexpr std::uint16_t kXIVersion = 0x0102;
constexpr std::size_t kMinimumFileBytes = 4;

#pragma pack(push, 1)
// Read in one piece, so the packing and the field order are the file format itself. The offsets
// asserted below pin the instrument record to 274 - 66 = 208 bytes.
struct XIHeader {
  char Id[21];
  char Name[22];
  std::uint8_t Eof;
  char Tracker[20];
  std::uint16_t Version;
  XMInstrumentRecord Instrument;
  std::uint8_t Reserved[22];
  std::uint16_t SampleCount;
};
#pragma pack(pop)
static_assert(sizeof(XIHeader) == 298);
static_assert(offsetof(XIHeader, Instrument) == 66 && offsetof(XIHeader, Reserved) == 274);
static_assert(offsetof(XIHeader, SampleCount) == 296);

// Owns the decoded block until a commit function releases it into the song, so a load that fails
// frees what it had decoded.
struct StagedSample {
  XMFileSampleHeader Header{};
  std::string Name;
  SampleBlock Data;
};

// Both modes count instruments from 1 but have their own upper limits; the same goes for samples
// below.
int InstrumentLimit(bool ft2) {
  return ft2 ? kXMInstrumentSlots : kInstrumentSlots;
}
int SampleLimit(bool ft2) {
  return ft2 ? kXMSamplesPerInstrument : kInstrumentSampleEntries;
}

// A name field up to its first zero, with trailing blanks and control characters removed.
std::string FieldName(const char* field, std::size_t width) {
  // The field may fill its whole width without a closing zero, so the search is bounded by the
  // width.
  std::string name(field, strnlen(field, width));
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
  return name;
}

// Commits the part that both modes share. The sample blocks follow in a separate step with locks
// of their own.
void CommitInstrument(const XIHeader& header, int i) {
  AudioLockGuard lock;
  InstrumentNames[i] = FieldName(header.Name, sizeof(header.Name));
  InstrumentUsed[i] = true;
  Instruments[i].SampleCount = header.SampleCount;
  ApplyXMInstrumentRecord(header.Instrument, i);
}

// Sample k of the file goes to slot k of the instrument.
void CommitFT2Samples(std::vector<StagedSample>& samples, int i) {
  for (std::size_t k = 0; k < samples.size(); ++k) {
    StagedSample& staged = samples[k];
    const XMSampleShape shape = XMSampleShapeOf(staged.Header);
    // DetachSample hands back the block that the slot held, and it becomes this function's to
    // free. That is done before the lock is taken.
    std::uint8_t* old =
        Engine().DetachSample(static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(k), true);
    SampleBlock::Free(old);
    AudioLockGuard lock;
    TXMSampleHeader& h = XMSamples[i][k];
    // Copies the fields in front of the name: three 4-byte values and six single bytes make 18. It
    // relies on both structs starting with the same layout. The loop fields are then set again,
    // since the file counts them in bytes and stores a length where the song keeps an end in
    // frames.
    std::memcpy(&h, &staged.Header, 18);
    h.LoopStart = shape.LoopStart;
    h.LoopEnd = shape.LoopEnd;
    h.LoopType = shape.LoopType;
    h.BytesPerSample = shape.Bytes;
    h.BytesPerFrame = shape.Bytes;
    h.Channels = 1;
    h.Frames = shape.Frames;
    // The format has no rate field; pitch differences are carried by the relative note and the
    // fine tune.
    h.Rate = kXMSampleRate;
    XMSampleNames[i][k] = staged.Name;
    // Ownership moves to the song here, and the stage no longer frees the block.
    XMSampleData[i][k] = staged.Data.Release();
  }
}

// The lowest pool sample without data that this load has not taken yet; -1 when none is free.
int FreePoolSample(const std::array<bool, kPoolSamples>& taken) {
  // The length alone is not enough: a sample that this load has just stored with length 0 still
  // looks free, and the next one would land on top of it.
  for (int s = 0; s < kPoolSamples; ++s)
    if (!taken[s] && Samples[s].Length == 0) return s;
  return -1;
}

// Gives the samples places in the shared pool and points the instrument's sample list at them,
// entry k for sample k of the file.
void CommitPoolSamples(std::vector<StagedSample>& samples, int i) {
  std::array<bool, kPoolSamples> taken{};
  for (std::size_t k = 0; k < samples.size(); ++k) {
    StagedSample& staged = samples[k];
    TInstrumentSample& entry = InstrumentSamples[i][k];
    const int free = FreePoolSample(taken);
    // When the pool is full, the sample that the list entry names already is replaced.
    const std::uint8_t s = free >= 0 ? static_cast<std::uint8_t>(free) : entry.Sample;
    taken[s] = true;
    std::uint8_t* old = Engine().DetachSample(0, s, false);
    SampleBlock::Free(old);

    const XMFileSampleHeader& file = staged.Header;
    const XMSampleShape shape = XMSampleShapeOf(file);
    AudioLockGuard lock;
    entry.Sample = s;
    // The fine tune is kept in the instrument's list entry, not in the pool header, and SourceOf
    // reads it back from there.
    entry.Pitch = file.FineTune;
    TSampleHeader& h = Samples[s];
    h.Length = file.Length;
    h.LoopStart = shape.LoopStart;
    h.LoopEnd = shape.LoopEnd;
    // 64 is full volume in the file, 128 x 256 in the pool; louder values would wrap the word.
    h.Volume = static_cast<std::uint16_t>(std::min<int>(file.Volume, 64) * 512);
    h.LoopType = shape.LoopType;
    // -128 means "no panning of its own" in the pool, so the leftmost file panning becomes -127.
    h.Panning = file.Panning == 0 ? std::int8_t{-127} : static_cast<std::int8_t>(file.Panning - 128);
    // A relative note of 12 sounds an octave higher, so the base note moves 12 below kNoteC4.
    h.BaseNote = static_cast<std::uint8_t>(kNoteC4 - file.RelativeNote);
    h.BytesPerSample = shape.Bytes;
    h.Channels = 1;
    h.BytesPerFrame = shape.Bytes;
    h.Frames = shape.Frames;
    h.Rate = kXMSampleRate;
    SampleNames[s] = staged.Name;
    SampleData[s] = staged.Data.Release();
  }
}

// One view of a sample for the writer, whichever mode it comes from. Data and Name point into the
// song, so a source is valid only as long as the sample stays in place.
struct SampleSource {
  const std::uint8_t* Data = nullptr;
  std::uint32_t Frames = 0;  // frames that the block holds
  std::uint8_t Bytes = 1;
  std::uint8_t Channels = 1;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
  std::uint32_t Rate = kXMSampleRate;
  std::uint8_t Volume = 0;
  int FineTune = 0;
  int RelativeNote = 0;
  std::uint8_t LoopType = 0;
  std::uint8_t Panning = 128;
  std::string_view Name;
};

// Limits the header's frame count to what the length covers: 1000 frames in 1500 bytes at 2 bytes
// per frame give 750. A header without a block counts as empty.
std::uint32_t FramesHeld(const std::uint8_t* data, std::uint32_t frames, std::uint32_t length,
                         std::uint32_t bytes_per_frame) {
  if (data == nullptr || bytes_per_frame == 0) return 0;
  return std::min(frames, length / bytes_per_frame);
}

// Width and channels are forced to 1 or 2, so the byte counts worked out by the writers agree with
// each other even for an odd header.
SampleSource SourceOf(int i, int k, bool ft2) {
  SampleSource src;
  if (ft2) {
    const TXMSampleHeader& h = XMSamples[i][k];
    src.Data = XMSampleData[i][k];
    src.Bytes = h.BytesPerSample == 2 ? 2 : 1;
    src.Channels = h.Channels == 2 ? 2 : 1;
    src.Frames = FramesHeld(src.Data, h.Frames, h.Length, std::uint32_t{src.Bytes} * src.Channels);
    src.LoopStart = h.LoopStart;
    src.LoopEnd = h.LoopEnd;
    src.Rate = h.Rate;
    src.Volume = std::min<std::uint8_t>(h.Volume, 64);
    src.FineTune = h.FineTune;
    src.RelativeNote = h.RelativeNote;
    src.LoopType = h.LoopType;
    src.Panning = h.Panning;
    src.Name = XMSampleNames[i][k].View();
    return src;
  }
  const TInstrumentSample& entry = InstrumentSamples[i][k];
  const TSampleHeader& h = Samples[entry.Sample];
  src.Data = SampleData[entry.Sample];
  src.Bytes = h.BytesPerSample == 2 ? 2 : 1;
  src.Channels = h.Channels == 2 ? 2 : 1;
  src.Frames = FramesHeld(src.Data, h.Frames, h.Length, std::uint32_t{src.Bytes} * src.Channels);
  src.LoopStart = h.LoopStart;
  src.LoopEnd = h.LoopEnd;
  src.Rate = h.Rate;
  // Pool volume 32768 gives 64. The word can hold up to 65535, which would give 127, so the result
  // is capped.
  src.Volume = static_cast<std::uint8_t>(std::min(h.Volume / 512, 64));
  src.FineTune = entry.Pitch;
  src.RelativeNote = kNoteC4 - h.BaseNote;
  src.LoopType = h.LoopType;
  src.Panning = static_cast<std::uint8_t>(h.Panning + 128);
  src.Name = SampleNames[entry.Sample].View();
  return src;
}

// The lengths written are those of the mono data, which WriteSampleData has to match byte for
// byte, because a reader finds the following sample by adding them up.
void WriteSampleHeader(ByteWriter& out, const SampleSource& src) {
  int notes = src.RelativeNote;
  int finetune = src.FineTune;
  // Another rate is folded into the pitch: twice kXMSampleRate adds 12 notes and no fine tune.
  if (src.Rate != kXMSampleRate) {
    const XMPitchShift shift = XMPitchShiftForRate(src.Rate, src.FineTune);
    notes += shift.Notes;
    finetune += shift.FineTune;
  }
  // An end that is not past the start is written as length 0 instead of wrapping. A 16-bit loop
  // from frame 100 to 300 is stored as start 200 and length 400, in bytes.
  const std::uint32_t loop_length = src.LoopEnd > src.LoopStart ? src.LoopEnd - src.LoopStart : 0;
  out.U32LE(src.Frames * src.Bytes);
  out.U32LE(src.LoopStart * src.Bytes);
  out.U32LE(loop_length * src.Bytes);
  out.U8(src.Volume);
  out.I8(static_cast<std::int8_t>(finetune));
  out.U8(static_cast<std::uint8_t>(src.LoopType | (src.Bytes == 2 ? kXMSample16Bit : 0)));
  out.U8(src.Panning);
  out.I8(static_cast<std::int8_t>(notes));
  out.U8(0);
  out.Name(src.Name, 22);
}

// The sample's frames as mono data in the XM delta coding; a stereo sample is mixed down in a copy.
bool WriteSampleData(ByteWriter& out, const SampleSource& src) {
  const std::uint32_t mono_length = src.Frames * src.Bytes;
  if (mono_length == 0) return true;
  if (src.Channels == 1) {
    out.Bytes(PackSampleData(std::span<const std::uint8_t>(src.Data, mono_length), src.Bytes, 1));
    return true;
  }
  // Stereo holds two values per frame, so the copy is twice the mono length; the conversion then
  // sets length to the mono size.
  std::uint32_t length = mono_length * 2;
  SampleBlock copy = SampleBlock::Allocate(length);
  if (!copy) return false;
  std::memcpy(copy.Frames(), src.Data, length);
  // The conversion works on a plain pointer, so the block is released from its owner here and
  // freed by hand below, whether or not the mix worked.
  std::uint8_t* frames = copy.Release();
  const bool mixed = ConvertSampleChannels(frames, length, src.Bytes, 2);
  if (mixed) out.Bytes(PackSampleData(std::span<const std::uint8_t>(frames, length), src.Bytes, 1));
  SampleBlock::Free(frames);
  return mixed;
}

}  // namespace

bool ReadXIInstrument(std::span<const std::uint8_t> image, int i, bool ft2) {
  ModuleFileHost& host = GetModuleFileHost();
  if (i < 1 || i > InstrumentLimit(ft2)) return false;
  if (image.size() < kMinimumFileBytes) {
    host.ShowMessage(Text(TextKey::ReadErrorText), MessageIcon::Error, true);
    return false;
  }
  ByteReader in(image);
  // Peeks without moving on, because the id is also the first field of the header record read
  // next.
  if (!in.PeekMagicIs(kXIId)) {
    host.ShowMessage(Text(TextKey::InvalidFormatText), MessageIcon::Warning, true);
    return false;
  }
  XIHeader header{};
  in.Record(header);
  // The count is looked at only if the header was read whole. A short header falls through with no
  // samples and ends in the common read error below.
  if (in.Ok() && header.SampleCount > SampleLimit(ft2)) {
    host.ShowMessage(Text(TextKey::InvalidFormatText), MessageIcon::Warning, true);
    return false;
  }
  std::vector<StagedSample> samples(in.Ok() ? header.SampleCount : 0);
  // The file has the headers of all samples first and their data afterwards, hence two loops.
  for (StagedSample& sample : samples) {
    in.Record(sample.Header);
    sample.Name = FieldName(sample.Header.Name, sizeof(sample.Header.Name));
  }
  for (StagedSample& sample : samples) {
    const std::uint32_t length = sample.Header.Length;
    if (length == 0 || in.Failed()) continue;
    std::span<const std::uint8_t> coded = in.View(length);
    if (in.Failed()) break;
    sample.Data = UnpackSampleData(coded, XMSampleShapeOf(sample.Header).Bytes, 1);
    // Marks the reader as failed so that a block that could not be decoded takes the same way out
    // as a short file.
    if (!sample.Data) in.Fail();
  }
  // Reader errors stick, so one test covers the reads above. Up to here the song has not been
  // touched.
  if (in.Failed()) {
    host.ShowMessage(Text(TextKey::ReadErrorText), MessageIcon::Error, true);
    return false;
  }
  CommitInstrument(header, i);
  if (ft2)
    CommitFT2Samples(samples, i);
  else
    CommitPoolSamples(samples, i);
  return true;
}

// There is no early return: the busy cursor and the status text set at the start are put back on
// success and on failure.
bool LoadXIInstrument(const std::filesystem::path& file, int i, bool ft2) {
  ModuleFileHost& host = GetModuleFileHost();
  host.SetBusyCursor(true);
  host.SetStatusText(FormatText(TextKey::ReadingFormat, file.filename().string()));
  std::vector<std::uint8_t> image;
  std::string error;
  bool ok = false;
  if (!ReadWholeFile(file, image, error))
    host.ShowMessage(Text(TextKey::ReadErrorText), MessageIcon::Error, true);
  else
    ok = ReadXIInstrument(image, i, ft2);
  // The number is checked again because a refused load arrives here with whatever the caller
  // passed.
  if (i >= 1 && i <= kInstrumentSlots) BuildEnvelopeTables(static_cast<std::uint8_t>(i), kBuildBothEnvelopes);
  Shell().inbrtChange();
  host.RestoreStatusText();
  host.SetBusyCursor(false);
  return ok;
}

// Also false when a stereo sample cannot be mixed down. By then the writer holds part of an image,
// which the caller has to discard.
bool BuildXIImage(ByteWriter& out, int i, bool ft2) {
  if (i < 1 || i > InstrumentLimit(ft2)) return false;
  const int count = std::min<int>(Instruments[i].SampleCount, SampleLimit(ft2));

  out.Bytes(kXIId);
  out.Name(InstrumentNames[i].View(), 22);
  out.U8(0x1A);
  out.Name(kTrackerName, 20);
  out.U16LE(kXIVersion);
  WriteXMInstrumentRecord(out, i);
  out.Zeros(22);
  out.U16LE(static_cast<std::uint16_t>(count));

  // The order that ReadXIInstrument expects: a run of headers, then a run of data blocks.
  for (int k = 0; k < count; ++k) WriteSampleHeader(out, SourceOf(i, k, ft2));
  for (int k = 0; k < count; ++k)
    if (!WriteSampleData(out, SourceOf(i, k, ft2))) return false;
  return true;
}

// The image is built in memory before the file is touched, so a failed build writes nothing.
bool SaveXIInstrument(const std::filesystem::path& file, int i, bool ft2) {
  ModuleFileHost& host = GetModuleFileHost();
  host.SetBusyCursor(true);
  host.SetStatusText(FormatText(TextKey::SavingAsFormat, file.filename().string()));
  ByteWriter out;
  std::string error;
  bool ok = BuildXIImage(out, i, ft2);
  if (!ok) {
    host.ShowMessage(Text(TextKey::SaveErrorText), MessageIcon::Error, true);
  } else if (!WriteFileReplacing(file, out.Data(), error)) {
    host.ShowMessage(error, MessageIcon::Error, true);
    ok = false;
  }
  host.RestoreStatusText();
  host.SetBusyCursor(false);
  return ok;
}

}  // namespace sorv
