// Reads arbitrary bytes as an SKM module. A module that is accepted must leave a song the player can use:
// notes and note maps in range, loops and frames inside their sample data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tracker/song/formats/skm.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace {

// Newer versions are read: the question is answered Yes.
class AgreeingShell : public sorv::ShellServices {
 public:
  bool AskYesNo(std::string_view /*question*/) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static AgreeingShell shell;
  static const bool initialised = [] {
    sorv::InstallShellServices(&shell);
    sorv::InitModuleData();
    return true;
  }();
  static_cast<void>(initialised);

  if (!sorv::ReadSKMModule(std::span<const std::uint8_t>(data, size))) return 0;
  if (sorv::TrackCount < 1 || sorv::TrackCount > sorv::kMaxTracks || sorv::SongLength < 1) std::abort();
  for (int p = 0; p < sorv::kPatternSlots; ++p) {
    if (sorv::PatternData[p] == nullptr) continue;
    if (sorv::PatternRows[p] < 1 || sorv::PatternRows[p] > sorv::kMaxRows) std::abort();
    for (int row = 0; row < sorv::kMaxRows; ++row)
      for (int track = 0; track < sorv::kMaxTracks; ++track)
        if (sorv::XMPatternCellAt(sorv::PatternData[p], row, track)->Note > sorv::kNoteOff) std::abort();
  }
  for (int position = 0; position < sorv::SongLength; ++position)
    if (sorv::PatternData[sorv::OrderList[position]] == nullptr) std::abort();
  for (int i = 1; i <= sorv::InstrumentCount; ++i) {
    if (sorv::Instruments[i].SampleCount > sorv::kXMSamplesPerInstrument) std::abort();
    for (std::uint8_t entry : sorv::Instruments[i].NoteMap)
      if (entry >= sorv::kXMSamplesPerInstrument) std::abort();
    for (int s = 0; s < sorv::kXMSamplesPerInstrument; ++s) {
      const sorv::TXMSampleHeader& h = sorv::XMSamples[i][s];
      if (h.LoopEnd > h.Frames || (h.LoopType != 0 && h.LoopStart >= h.LoopEnd)) std::abort();
      if (std::uint64_t{h.Frames} * h.BytesPerFrame > h.Length) std::abort();
      if ((sorv::XMSampleData[i][s] != nullptr) != (h.Length > 0)) std::abort();
    }
  }
  return 0;
}
