#pragma once
// The table of sample file formats, keyed by extension, through which every part of the program loads and
// saves one sample (LoadSampleFile, SaveSampleFile); the table of song export formats that extensions fill;
// and the filter texts of the file dialogs.
//
// Adding a sample format: write tracker/song/formats/<fmt>.cpp with a load routine and, when the program
// writes the format, a save routine of the signatures below, and put its line into InitSampleFormats. An
// extension adds its entry to SampleFormatTable at run time; both are listed by BuildFileFilters.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tracker/song/short_string.h"

namespace sorv {

// FileName: zero-terminated path. In module mode the routine fills pool sample Sample; in FT2 mode sample
// Sample (0-15) of instrument Instrument. Limit not 0: a preview, at most Limit bytes of sample data and the
// names left alone. The built-in routines return 1 when the sample was loaded or saved and 0 when the file
// was refused (the song then keeps its sample).
using SampleLoadRoutine = std::int32_t (*)(const char* file_name, std::int32_t instrument,
                                           std::int32_t sample, std::int32_t xm_mode, std::int32_t reserved,
                                           std::int32_t limit);
using SampleSaveRoutine = std::int32_t (*)(const char* file_name, std::int32_t instrument,
                                           std::int32_t sample, std::int32_t xm_mode, std::int32_t reserved);

struct TSampleFormat {
  ShortString<16> Extension;  // with its dot, upper case: ".WAV"
  ShortString<34> Description;
  // In ExportFormatTable this field carries the format's flags word (see ExportFormatFlags).
  SampleLoadRoutine LoadRoutine;
  // nil for a format that is only loaded; in ExportFormatTable the export routine.
  SampleSaveRoutine SaveRoutine;
};

template <std::size_t N>
struct TFormatTable {
  std::array<TSampleFormat, N> Entries;
  std::int32_t Count;
};

inline constexpr std::size_t kSampleFormatSlots = 32;
inline constexpr std::size_t kExportFormatSlots = 8;
inline constexpr std::int32_t kBuiltInSampleFormats = 5;
inline constexpr std::uintptr_t kExportCarriesSummary = 1;

extern TFormatTable<kSampleFormatSlots> SampleFormatTable;
extern TFormatTable<kExportFormatSlots> ExportFormatTable;

inline std::uintptr_t ExportFormatFlags(const TSampleFormat& entry) {
  return reinterpret_cast<std::uintptr_t>(entry.LoadRoutine);
}

// The five built-in formats (native, WAV, AIFF, IFF, Ogg Vorbis) with descriptions in `Language`; no export
// formats. Run once at start-up after the language texts and before the extensions are loaded.
void InitSampleFormats();

struct TFileFilters {
  std::string ModuleOpenFilter;
  std::string ModuleSaveFilter;
  std::string XMSaveFilter;
  std::string PatternFilter;
  std::array<std::string, 2> InstrumentFileFilters;  // module mode, FT2 mode
  std::string EnvelopeFilter;
  std::string SampleOpenFilter;
  std::string SampleSaveFilter;
  std::string ExportFilter;  // empty while no export format exists
};
extern TFileFilters FileFilters;

// Fills FileFilters in `Language` from the fixed texts and the two format tables.
void BuildFileFilters();

// Option switch "Sample note detection".
inline constexpr int kOptionSampleNoteDetection = 11;

// The note (1-96) that a sample's file name gives: a note letter at the start of a word, an optional "#"
// and one digit ("violin G3.wav" gives 44, "bass C#2 take1.wav" 26). Nothing when the name has none.
std::optional<int> DetectSampleNote(std::string_view file_name);

// Loads one sample file into the song model by the entry of its extension (raw data when none fits).
// Limit 0 is the ordinary load with cursor, status text, sample-list entry and refresh; a positive Limit is
// a silent partial load for previews. Module mode takes samples 0-256 (256 the preview sample). False when
// nothing was loaded; the sample then stays as it was.
bool LoadSampleFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t sample,
                    std::int32_t limit, bool xm_mode);
// Saves one sample by the entry of the file's extension; false when no entry writes it or the write fails.
bool SaveSampleFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t sample,
                    bool xm_mode);
// The table entry that loads (or saves) a file with this name's extension, or nullptr.
const TSampleFormat* FindSampleLoader(const std::filesystem::path& file);
const TSampleFormat* FindSampleSaver(const std::filesystem::path& file);

// Reads one zero-terminated text from `in` into `buffer`; a lone carriage return becomes CR LF. Returns the
// text's length; 0 when the buffer filled up first (the text is then cut, and the rest of it up to its zero
// is skipped). The end of the data ends the text as its zero would.
class ByteReader;
std::int32_t ReadZeroTerminatedText(ByteReader& in, std::span<char> buffer);

}  // namespace sorv
