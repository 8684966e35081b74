// Feeds arbitrary bytes to the MIDI import, puts what it builds into the song and exports that song again:
// the export of any imported song must be a well-formed MIDI file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "tracker/song/formats/midi_export.h"
#include "tracker/song/formats/midi_file.h"
#include "tracker/song/formats/midi_import.h"
#include "tracker/song/module_reset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = [] {
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);

  sorv::MidiImport import;
  if (sorv::BuildMidiImport(std::span<const std::uint8_t>(data, size), import) != sorv::MidiImportError::None)
    return 0;
  sorv::ApplyMidiImport(import);

  std::vector<std::uint8_t> file;
  if (sorv::BuildMidiExport(file) != sorv::MidiExportError::None) return 0;
  sorv::MidiFileImage image;
  if (sorv::ReadMidiFileImage(file, image) != sorv::MidiFileError::None) std::abort();
  for (std::span<const std::uint8_t> track : image.Tracks) {
    sorv::MidiEventWalker walker(track);
    sorv::MidiEvent event;
    while (walker.Next(event)) {
    }
    if (walker.Truncated()) std::abort();
  }
  return 0;
}
