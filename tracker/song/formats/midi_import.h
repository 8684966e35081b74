#pragma once
// Standard MIDI File import: every MIDI track becomes an instrument that plays a MIDI output on the track's
// channel, its notes spread over as many pattern tracks as its polyphony needs, on a grid of 6 ticks per
// row and 8 rows per beat.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/song/formats/midi_file.h"
#include "tracker/song/song_buffers.h"

namespace sorv {

inline constexpr std::uint16_t kMidiImportTicksPerLine = 6;
inline constexpr std::uint16_t kMidiImportLinesPerBeat = 8;
inline constexpr double kMidiImportSamplesPerTick = 2646000.0 / (48 * 120);  // 120 beats per minute
inline constexpr std::uint8_t kSendMidiCCCommand = 204;

// What a MIDI track gives its instrument.
struct MidiImportInstrument {
  bool Used = false;
  bool PlaysOutput = false;  // it had notes: kind flag bit 2 and output -1
  std::uint8_t MidiChannel = 0;
  std::uint8_t MidiProgram = 0;
  std::string Name;
};

// A module built from a MIDI file, not yet in the song.
struct MidiImport {
  std::array<MidiImportInstrument, 256> Instruments;  // 1 to 255
  std::string Message;
  std::uint16_t TrackCount = 16;
  std::uint16_t SongLength = 0;
  std::vector<PatternBuffer> Patterns;  // one module-mode buffer per song position
  std::size_t NotesWritten = 0;
  std::size_t NotesDropped = 0;  // no free column, outside the note range, or past the song's end
};

enum class MidiImportError {
  None,
  NotMidi,      // "The file format is not valid!"
  ReadError,    // "Read error on this file!"
  OutOfMemory,  // "Out of memory!"
};

// Builds the module of a MIDI file image without touching the song.
MidiImportError BuildMidiImport(std::span<const std::uint8_t> file, MidiImport& result);

// Replaces the song with a built import: a full reset, module mode, the import's grid and tempo, its
// instruments, orders and patterns (the buffers move into the song). The caller has suspended playback.
void ApplyMidiImport(MidiImport& import);

// Loads a MIDI file (from ModuleStartOffset on) as a new module. False, with the reason shown, when the
// file cannot be read or is no valid MIDI file; the song is then left as it was.
bool ImportMIDIFile(const std::filesystem::path& file);

}  // namespace sorv
