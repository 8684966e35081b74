#pragma once
// Impulse Tracker modules (".it", magic "IMPM"), read into the song in module mode: the header, the
// instruments with their keyboard tables, filters and envelopes, the samples (plain or compressed), the
// message and the patterns. There is no IT writer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tracker/song/formats/module_import.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {

// The native volume and panning bytes of an IT volume-column byte.
struct ITVolumeColumn {
  std::uint8_t Volume = 0;
  std::uint8_t Panning = 0;
};
ITVolumeColumn ConvertITVolumeColumn(std::uint8_t value);
// Writes an IT effect (letter number, 1 = A, and parameter) into the cell's command bytes. Letter 0 is no
// effect and leaves the cell as it is.
void ConvertITEffect(std::uint8_t command, std::uint8_t parameter, TPatternCell& cell);
// The native note of an IT note byte, and whether it is the note cut (254).
std::uint8_t ConvertITNote(std::uint8_t note);
inline constexpr std::uint8_t kITNoteCut = 254;

// A new 256-row module-mode pattern of the packed rows (at most `rows`, up to the data's end); raises
// track_count to the highest channel used + 1. Empty only when memory runs out.
PatternBuffer UnpackITPattern(std::span<const std::uint8_t> packed, int rows, std::uint16_t& track_count);

// Cutoff in Hz of an IT initial filter cutoff byte (not 0).
std::uint16_t ITFilterCutoff(std::uint8_t value);

struct ITImportInstrument {
  bool Read = false;  // an "IMPI" record was read
  std::string Name;
  std::uint16_t NewNoteActions = 0;
  std::uint16_t Fadeout = 0;
  std::uint16_t KindFlags = 0;
  std::uint16_t Cutoff = 0;
  std::uint8_t Resonance = 0;
  std::uint16_t SampleCount = 0;  // used entries of SampleList; above 0 the instrument is present
  std::array<std::uint8_t, kInstrumentSampleEntries> SampleList{};
  std::array<std::uint8_t, 96> NoteMap{};
  std::array<TEnvelope, kEnvelopeKinds> Envelopes{};
};

struct ITImportSample {
  bool Read = false;  // an "IMPS" record was read
  std::string Name;
  TSampleHeader Header{};  // all but the base note, which the instruments set
  SampleBlock Data;        // nil when the sample has no data
};

// A module read from an IT file image, not yet in the song.
struct ITImport {
  std::string Title;
  std::uint16_t TicksPerLine = 6;
  std::uint16_t Tempo = 125;
  std::uint16_t GlobalVolume = 0x8000;
  std::array<std::uint16_t, 32> TrackVolumes{};
  bool ShowMessage = false;
  std::string Message;
  std::array<std::uint8_t, kOrderSlots> Orders{};
  std::uint16_t SongLength = 0;
  std::uint16_t TrackCount = 2;
  bool InstrumentMode = false;
  std::uint16_t InstrumentCount = 0;  // as declared by the header
  std::uint16_t SampleCount = 0;
  std::uint16_t PatternCount = 0;
  std::vector<ITImportInstrument> Instruments;  // entry 0 is instrument 1
  std::vector<ITImportSample> Samples;
  std::array<std::uint8_t, kPoolSamples> BaseNotes{};
  std::vector<PatternBuffer> Patterns;  // one per pattern slot that the file or the orders use
  std::vector<std::uint16_t> PatternRows;
};

// Reads an IT file image (the module from its first byte) without touching the song.
ModuleImportError BuildITImport(std::span<const std::uint8_t> file, ITImport& result);

// Replaces the song with a built import in module mode; the buffers move into the song. The caller has
// suspended playback.
void ApplyITImport(ITImport& import);

// Loads an IT file (from ModuleStartOffset on) as a new module. False, with the reason shown, when the file
// cannot be read or is no valid IT module; the song is then left as it was.
bool ImportITModule(const std::filesystem::path& file);

}  // namespace sorv
