/*
 * Defines the song's global storage and its starting state: module mode, 16 tracks, tempo 125 and
 * no pattern or sample blocks. Headers, names and instruments live in the arrays themselves, while
 * pattern and sample data are pointers that start null. Two builders fill tables of pointers into
 * the header and instrument arrays; the one for samples depends on the mode, so it must run again
 * when the mode changes.
 */
#include "tracker/song/song_model.h"

#include "tracker/song/wave_export_settings.h"

namespace sorv {

bool FT2Mode = false;
std::uint16_t TrackCount = 16;
bool PackedPatterns = true;
bool DrumsOn = false;
std::uint16_t TicksPerLine = 6;
float Tempo = 125.0f;
// Agrees with the defaults around it: at 125 beats a minute a beat lasts 0.48 s and has 4 x 6 = 24
// ticks, so a tick is 20 ms, or 882 samples at 44 100 Hz.
double ModuleSamplesPerTick = 882.0;
std::uint16_t LinesPerBeat = 4;
float MeasuredTempo = 125.0f;
ShortString<64> ModuleTitle{};
std::uint32_t AuthorId = 0;
bool ShowMessage = false;
std::string ModuleFileName;
std::uint16_t SongLength = 1;
std::uint16_t RestartPosition = 0;
std::uint16_t PatternCount = 1;
std::uint16_t DrumPatternCount = 0;
std::uint16_t InstrumentCount = 0;
std::uint16_t SampleCount = 0;

std::array<std::uint8_t, kOrderSlots> OrderList{};
std::array<std::uint8_t, kOrderSlots> DrumOrderList{};
std::array<std::uint8_t*, kPatternSlots> PatternData{};
std::array<std::uint16_t, kPatternSlots> PatternRows{};
std::array<ShortString<40>, kPatternSlots> PatternNames{};
std::array<std::uint8_t*, kPatternSlots> DrumPatternData{};
std::array<std::uint16_t, kPatternSlots> DrumPatternRows{};
std::array<std::uint16_t, kDrumTracks> DrumSampleMap{0, 1, 2, 3, 4, 5, 6, 7};
std::array<std::uint8_t, 32> GrooveTable{};
// These two start with the module-mode layout, 7 and 448 bytes, to match FT2Mode being false.
int CellBytes = kCellBytes;
int RowBytes = kRowBytes;

OffsetArray<ShortString<32>, 1, 255> InstrumentNames{};
std::array<bool, 256> InstrumentUsed{};
OffsetArray<TInstrument, 1, 255> Instruments{};
OffsetArray<std::array<TInstrumentSample, kInstrumentSampleEntries>, 1, 255> InstrumentSamples{};
OffsetArray<std::array<TEnvelope, kEnvelopeKinds>, 1, 255> InstrumentEnvelopes{};

std::array<TSampleHeader, kPoolSamples + 1> Samples{};
std::array<ShortString<32>, kPoolSamples> SampleNames{};
std::array<ShortString<255>, kPoolSamples> SampleFileNames{};
std::array<std::int64_t, kPoolSamples> SampleFileTimes{};
std::array<std::uint8_t*, kPoolSamples + 1> SampleData{};

OffsetArray<std::array<TXMSampleHeader, kXMSamplesPerInstrument>, 1, 128> XMSamples{};
OffsetArray<std::array<ShortString<22>, kXMSamplesPerInstrument>, 1, 128> XMSampleNames{};
OffsetArray<std::array<std::uint8_t*, kXMSamplesPerInstrument>, 1, 128> XMSampleData{};

std::array<char, kModuleMessageBytes> ModuleMessage{};
std::array<TModulePicture, kModulePictureSlots> ModulePictures{};
TModuleSummary& ModuleSummary = WaveExportSettings.Summary;

OffsetArray<ShortString<4>, -11, 108> NoteNames{};
OffsetArray<float, -177, 258> SemitoneTable{};
OffsetArray<float, -128, 127> FineTable{};
std::array<void*, kSampleHeaderPointerSlots> SampleHeaderPointers{};
OffsetArray<TInstrument*, 1, 255> InstrumentPointers{};
std::array<std::uint32_t, kOrderSlots> OrderDurations{};

std::uint16_t Language = 1;
std::uint16_t CurPosition = 0;
std::uint16_t CurPattern = 0;
std::uint16_t CurDrumPattern = 0;
std::uint16_t CurInstrument = 1;
std::uint16_t CurSample = 0;

// Sized for the 7-byte cells of module mode, 256 x 7 = 1792 bytes, so a track of 5-byte FT2 cells,
// 1280 bytes, fits as well.
std::array<std::uint8_t, kMaxRows * kCellBytes> TrackClipboard{};
std::array<std::uint8_t, kPatternBytes> PatternClipboard{};
std::array<std::uint8_t, kPatternBytes> BlockClipboard{};

void BuildSampleHeaderPointers(bool ft2) {
  // Module mode fills only entries 0-256, so clearing first keeps FT2 pointers from staying behind
  // in the rest.
  SampleHeaderPointers.fill(nullptr);
  if (!ft2) {
    for (int s = 0; s <= kPreviewSample; ++s) SampleHeaderPointers[s] = &Samples[s];
    return;
  }
  for (int i = 1; i <= kXMInstrumentSlots; ++i)
    for (int s = 0; s < kXMSamplesPerInstrument; ++s)
      SampleHeaderPointers[(i - 1) * kXMSamplesPerInstrument + s] = &XMSamples[i][s];
  // The preview sample stays a pool sample in both modes.
  SampleHeaderPointers[kSampleHeaderPointerSlots - 1] = &Samples[kPreviewSample];
}

void BuildInstrumentPointers() {
  // Entry 0 does not exist, as both tables start at 1. The records never move, so the pointers
  // stay good when instruments are edited.
  for (int i = 1; i <= kInstrumentSlots; ++i) InstrumentPointers[i] = &Instruments[i];
}

}  // namespace sorv
