#pragma once
// Standard MIDI File structure shared by the import and the export: the header, the track chunks, the
// event stream of a track and the variable-length numbers. Every read is checked against its block.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tracker/song/byte_stream.h"

namespace sorv {

enum class MidiFileError {
  None,
  NotMidi,        // no "MThd" where the header belongs (also inside a RIFF wrapper)
  InvalidHeader,  // header chunk too short, or a division that gives no time base
  Truncated,      // a track chunk runs past the end of the file
};

// A file laid out in memory: one entry per track that the header announces, in file order. A slot whose
// chunk is missing, empty or of another kind has no data.
struct MidiFileImage {
  std::uint16_t Format = 0;
  std::uint16_t Division = 0;  // raw: pulses per quarter note, or SMPTE when bit 15 is set
  std::vector<std::span<const std::uint8_t>> Tracks;
};

// Lays out `file` (a bare Standard MIDI File or one wrapped in a RIFF "RMID" container).
MidiFileError ReadMidiFileImage(std::span<const std::uint8_t> file, MidiFileImage& image);

// The time base of a division as a fraction: a MIDI time t lies at t * Numerator / Denominator tracker rows
// of 6 ticks at 8 rows per beat (the import's grid). Zero parts when the division gives no time base.
struct MidiRowScale {
  std::uint64_t Numerator = 0;
  std::uint64_t Denominator = 0;
  bool Valid() const { return Numerator != 0 && Denominator != 0; }
};
MidiRowScale RowScaleForDivision(std::uint16_t division);

// A MIDI variable-length number of at most four bytes; the reader moves past it. A number that runs past
// the data or is longer than four bytes fails the reader and leaves its position.
bool ReadVarLen(ByteReader& in, std::uint32_t& value);

// Appends `value` (below 2^35) as a variable-length number, most significant group first.
void WriteVarLen(ByteWriter& out, std::uint64_t value);

inline constexpr std::uint8_t kMidiNoteOff = 0x80;
inline constexpr std::uint8_t kMidiNoteOn = 0x90;
inline constexpr std::uint8_t kMidiPolyPressure = 0xA0;
inline constexpr std::uint8_t kMidiControlChange = 0xB0;
inline constexpr std::uint8_t kMidiProgramChange = 0xC0;
inline constexpr std::uint8_t kMidiChannelPressure = 0xD0;
inline constexpr std::uint8_t kMidiPitchBend = 0xE0;
inline constexpr std::uint8_t kMidiSysEx = 0xF0;
inline constexpr std::uint8_t kMidiSysExEscape = 0xF7;
inline constexpr std::uint8_t kMidiMeta = 0xFF;

inline constexpr std::uint8_t kMetaText = 0x01;
inline constexpr std::uint8_t kMetaCopyright = 0x02;
inline constexpr std::uint8_t kMetaTrackName = 0x03;
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;

// One event of a track. Status is the effective status (running status applied); 0 stands for a data byte
// met where no running status exists. Payload is the data of meta and system-exclusive events.
struct MidiEvent {
  std::uint32_t Delta = 0;
  std::uint8_t Status = 0;
  std::uint8_t Data1 = 0;
  std::uint8_t Data2 = 0;
  std::uint8_t MetaType = 0;
  std::span<const std::uint8_t> Payload;

  std::uint8_t Kind() const { return Status < 0xF0 ? static_cast<std::uint8_t>(Status & 0xF0) : Status; }
  std::uint8_t Channel() const { return static_cast<std::uint8_t>(Status & 0x0F); }
  bool IsNoteOn() const { return Kind() == kMidiNoteOn && Data2 > 0; }
  bool IsNoteOff() const { return Kind() == kMidiNoteOff || (Kind() == kMidiNoteOn && Data2 == 0); }
};

// Walks the events of one track block. It ends at the end of the block, after the end-of-track event, or at
// an event cut short by the block's end (Truncated() then tells so).
class MidiEventWalker {
 public:
  explicit MidiEventWalker(std::span<const std::uint8_t> track) : in_(track) {}
  bool Next(MidiEvent& event);
  bool Truncated() const { return truncated_; }

 private:
  bool Stop(bool truncated);

  ByteReader in_;
  std::uint8_t running_status_ = 0;
  bool done_ = false;
  bool truncated_ = false;
};

}  // namespace sorv
