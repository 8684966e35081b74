#include "tracker/song/formats/midi_file.h"

namespace sorv {
namespace {

constexpr std::size_t kHeaderBytes = 14;      // "MThd", length, format, tracks, division
constexpr std::size_t kRiffMidiOffset = 20;   // "RIFF", size, "RMID", "data", size
constexpr std::size_t kChunkHeaderBytes = 8;  // identifier and big-endian length

// Data bytes that follow a channel status.
std::size_t ChannelDataBytes(std::uint8_t status) {
  switch (status & 0xF0) {
    case kMidiProgramChange:
    case kMidiChannelPressure:
      return 1;
    default:
      return 2;
  }
}

// The MIDI data of a RIFF "RMID" file: its "data" chunk, bounded by that chunk's size when it is believable.
std::span<const std::uint8_t> UnwrapRiff(std::span<const std::uint8_t> file) {
  ByteReader riff(file);
  if (!riff.PeekMagicIs("RIFF")) return file;
  if (file.size() < kRiffMidiOffset) return {};
  std::span<const std::uint8_t> body = file.subspan(kRiffMidiOffset);
  riff.Seek(12);
  if (riff.MagicIs("data")) {
    const std::uint32_t size = riff.U32LE();
    if (riff.Ok() && size <= body.size()) body = body.first(size);
  }
  return body;
}

}  // namespace

MidiFileError ReadMidiFileImage(std::span<const std::uint8_t> file, MidiFileImage& image) {
  image = {};
  ByteReader in(UnwrapRiff(file));
  if (!in.PeekMagicIs("MThd")) return MidiFileError::NotMidi;
  if (in.Size() < kHeaderBytes) return MidiFileError::InvalidHeader;
  in.Skip(4);
  const std::uint32_t header_length = in.U32BE();
  image.Format = in.U16BE();
  const std::uint16_t track_count = in.U16BE();
  image.Division = in.U16BE();
  if (in.Failed() || header_length < 6) return MidiFileError::InvalidHeader;
  if (!RowScaleForDivision(image.Division).Valid()) return MidiFileError::InvalidHeader;

  image.Tracks.assign(track_count, {});
  // Tracks follow the header chunk, whatever its announced length; a header longer than the file leaves
  // no room for tracks.
  if (header_length - 6 > in.Remaining()) return MidiFileError::None;
  in.Skip(header_length - 6);
  for (std::size_t i = 0; i < track_count; ++i) {
    // A file that ends early simply has fewer tracks than its header says.
    if (!in.CanRead(kChunkHeaderBytes)) break;
    const bool is_track = in.MagicIs("MTrk");
    const std::uint32_t length = in.U32BE();
    if (length > in.Remaining()) {
      if (is_track) return MidiFileError::Truncated;
      break;
    }
    // Chunks of other kinds take a track's place and are passed over whole.
    const std::span<const std::uint8_t> data = in.View(length);
    if (is_track) image.Tracks[i] = data;
  }
  return MidiFileError::None;
}

MidiRowScale RowScaleForDivision(std::uint16_t division) {
  if ((division & 0x8000u) == 0) {
    // Pulses per quarter note: 8 rows per quarter note.
    return division != 0 ? MidiRowScale{8, division} : MidiRowScale{};
  }
  // SMPTE: frames per second times units per frame give the units per second; at the grid's tempo of 125
  // beats per minute one row lasts 60 / (125 x 8) s.
  const auto frame_rate = static_cast<std::uint64_t>(-static_cast<std::int8_t>(division >> 8));
  const std::uint64_t units_per_frame = division & 0xFFu;
  if (frame_rate == 0 || units_per_frame == 0) return {};
  return MidiRowScale{100, 6 * frame_rate * units_per_frame};
}

bool ReadVarLen(ByteReader& in, std::uint32_t& value) {
  const std::size_t start = in.Position();
  std::uint32_t result = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t byte = 0;
    if (!in.ReadU8(byte)) break;
    result = (result << 7) | (byte & 0x7Fu);
    if ((byte & 0x80u) == 0) {
      value = result;
      return true;
    }
  }
  in.Seek(start);
  in.Fail();
  return false;
}

void WriteVarLen(ByteWriter& out, std::uint64_t value) {
  value &= (std::uint64_t{1} << 35) - 1;
  std::uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = static_cast<std::uint8_t>(value & 0x7Fu);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.U8(static_cast<std::uint8_t>(groups[--count] | 0x80u));
  out.U8(groups[0]);
}

bool MidiEventWalker::Stop(bool truncated) {
  done_ = true;
  truncated_ = truncated;
  return false;
}

bool MidiEventWalker::Next(MidiEvent& event) {
  if (done_ || in_.AtEnd()) return Stop(false);
  event = {};
  if (!ReadVarLen(in_, event.Delta) || in_.AtEnd()) return Stop(true);

  std::uint8_t status = in_.Rest().front();
  if (status < 0x80) {
    // A data byte in place of a status repeats the last channel status; it is not consumed here.
    status = running_status_;
  } else {
    in_.Skip(1);
    if (status < 0xF0) running_status_ = status;
  }
  event.Status = status;

  if (status >= 0x80 && status < 0xF0) {
    const std::size_t count = ChannelDataBytes(status);
    if (!in_.CanRead(count)) return Stop(true);
    event.Data1 = in_.U8();
    if (count == 2) event.Data2 = in_.U8();
    return true;
  }
  if (status == kMidiSysEx || status == kMidiSysExEscape || status == kMidiMeta) {
    if (status == kMidiMeta) event.MetaType = in_.U8();
    std::uint32_t size = 0;
    if (in_.Failed() || !ReadVarLen(in_, size) || !in_.CanRead(size)) return Stop(true);
    event.Payload = in_.View(size);
    if (status == kMidiMeta && event.MetaType == kMetaEndOfTrack) done_ = true;
    return true;
  }
  // Any other status carries nothing that could be passed over.
  return true;
}

}  // namespace sorv
