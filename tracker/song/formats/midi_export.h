#pragma once
// Standard MIDI File export (format 1): the song is walked once in order and every exported instrument
// (used, with an export channel) gets a MIDI track; all instruments on channel 10 share one drum track. One
// tracker tick is one MIDI unit and one beat a quarter note.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// The MIDI tracks of an export, in order: the instrument each one was created for.
struct MidiTrackAssignment {
  std::array<int, 256> TrackOf{};  // per instrument 1 to 255: its track, or -1 when it is not exported
  std::vector<std::uint8_t> FirstInstrument;
  int DrumTrack = -1;
  bool Empty() const { return FirstInstrument.empty(); }
};

// Reads the instruments' export channels (1 to 16; 0 or anything above 16 leaves the instrument out).
MidiTrackAssignment AssignMidiTracks();

enum class MidiExportError {
  None,
  NothingToExport,  // no used instrument has an export channel
  InvalidDivision,  // ticks per line x lines per beat is 0 or does not fit a MIDI division
  OutOfMemory,
  WriteFailed,
};

// The file image of the current song.
MidiExportError BuildMidiExport(std::vector<std::uint8_t>& file);

// Writes the current song to `file`, replacing it only once the new file is complete; `error` holds the
// system's reason when the write fails. Nothing is written when there is nothing to export.
MidiExportError ExportMIDIFile(const std::filesystem::path& file, std::string& error);

// ---- What the export dialog shows and proposes ---------------------------------------------------------

// The drum sounds of channel 10 (program p plays key p + 24) and the 128 General MIDI programs.
std::span<const std::string_view> MidiDrumSoundNames();
std::span<const std::string_view> MidiProgramNames();
// The list row's texts: the export channel ("--" for none) and the name of the export program, from the
// drum list (program modulo 61) on channel 10 and from the melodic list (modulo 128) otherwise.
std::string MidiExportChannelText(std::uint8_t channel);
std::string_view MidiExportProgramName(std::uint8_t channel, std::uint8_t program);

// The file name the save dialog starts with: the module's file name with the extension ".mid"; without one,
// the title in `program_folder` when it makes a file name, else the language's "Untitled".
std::filesystem::path ProposedMidiFileName(const std::filesystem::path& program_folder);

}  // namespace sorv
