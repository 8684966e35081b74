/*
 * Brings the song model to its default state, deletes or renames single instruments and samples,
 * and feeds the main window's view of the module. ResetModule suspends playback and runs the reset
 * of each part its flags select; these clear the shared tables under the audio lock and then let
 * ResetInstrument and ResetSample write the defaults that are not zero. The delete functions
 * follow the same clear-then-default pattern for one slot. FT2Mode must be set before a reset,
 * because it decides the size of the first pattern and which display refresh runs.
 */
#include "tracker/song/module_reset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tracker/song/audio_lock.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"

namespace sorv {

namespace {

constexpr std::string_view kNoteLetters[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                               "F#", "G-", "G#", "A-", "A#", "B-"};

// Index 1 is "C-0", 49 is "C-4" (48 / 12 = 4, remainder 0) and 108 is "B-8". The second loop fills
// the indices from 0 down, where 0 gives "B--1" and -11 gives "C--1".
void BuildNoteNames() {
  for (int i = 1; i <= 108; ++i) {
    std::string name(kNoteLetters[(i - 1) % 12]);
    name += static_cast<char>('0' + (i - 1) / 12);
    NoteNames[i] = name;
  }
  // Index 0 down to -11: octave -1, from B down to C.
  for (int i = 0; i >= -11; --i) {
    std::string name(kNoteLetters[11 + i]);
    name += "-1";
    NoteNames[i] = name;
  }
}

// Frequency factors: a semitone index of 12 doubles the pitch and -12 halves it. The fine table
// divides the octave into 1536 steps, which is 128 to a semitone.
void BuildPitchTables() {
  for (int n = SemitoneTable.kFirst; n <= SemitoneTable.kLast; ++n)
    SemitoneTable[n] = static_cast<float>(std::exp2(n / 12.0));
  for (int n = FineTable.kFirst; n <= FineTable.kLast; ++n)
    FineTable[n] = static_cast<float>(std::exp2(n / 1536.0));
}

// Identity mapping: drum track 0 gets sample 0, track 1 gets sample 1, and so on.
void ResetDrumSampleMap() {
  for (int t = 0; t < kDrumTracks; ++t) DrumSampleMap[t] = static_cast<std::uint16_t>(t);
}

// Takes the table by reference so that sizeof covers the whole object and not a pointer. The bytes
// are overwritten without running constructors or releasing anything, so it suits only tables that
// own no memory, and defaults other than zero must be written afterwards.
template <typename T>
void ZeroFill(T& table) {
  std::memset(static_cast<void*>(&table), 0, sizeof(table));
}

void ResetHeaderAndExtras() {
  Engine().ClosePlugin(nullptr, true);
  TicksPerLine = 6;
  Tempo = 125.0f;
  // 882 is the tick length at 44100 Hz and tempo 125: 44100 * 2.5 / 125. Change it together with
  // the tempo above.
  ModuleSamplesPerTick = 882.0;
  LinesPerBeat = 4;
  ModuleTitle.Clear();
  ModuleFileName.clear();
  std::fill(std::begin(ModuleSummary.Include), std::end(ModuleSummary.Include), std::uint8_t{0});
  ModuleMessage.fill(0);
  ShowMessage = false;
  PackedPatterns = true;
  Shell().SetCaption(std::string("Sorvinaxel 2 - [") + std::string(Text(TextKey::UntitledText)) + "]");
  for (TModulePicture& picture : ModulePictures) picture = TModulePicture{};
  Shell().ResetDisplayEffects();
}

// Works in two locked stages with the engine and editor resets between them: the first empties
// every slot, the second gives the song its one empty pattern.
void ResetPatternsAndTracks() {
  {
    AudioLockGuard lock;
    OrderList.fill(0);
    DrumOrderList.fill(0);
    for (int p = 0; p < kPatternSlots; ++p) {
      PatternNames[p] = DefaultPatternName(p);
      PatternBuffer::Free(PatternData[p]);
      PatternBuffer::Free(DrumPatternData[p]);
      PatternRows[p] = kDefaultRows;
      DrumPatternRows[p] = kDefaultRows;
    }
    TrackEffectOn.fill(false);
    for (auto& pattern : AutomationTable) {
      for (TAutomationTarget& target : pattern) {
        // The mask goes to 0 along with the envelope block, so that no bit is left set for
        // envelopes that have been freed.
        target.Mask = 0;
        AutomationBlock::Free(target.Envelopes);
      }
    }
    ZeroFill(AutomationEffectIndex);
    // Each envelope starts out mapped to the parameter of the same number.
    for (auto& map : AutomationParamMaps)
      for (int e = 0; e < kAutomationEnvelopesPerTarget; ++e) map[e] = e;

    Tracks.fill(TTrackSettings{});
    TrackEQ.fill(TTrackEQ{});
    TrackEQOn.fill(true);
    for (int t = 0; t < kTrackSlots; ++t) {
      TrackNames[t].Clear();
      Tracks[t].On = true;
      Tracks[t].Volume = 0x8000;
      Tracks[t].EffectFlags = 1;
      TrackEQ[t].MidCentre = 0.5f;
      TrackEQ[t].MidWidth = 0.3333f;
    }
  }
  Engine().ClearPluginTrackTables();
  Editors().ResetAllParameters();
  ResetDrumSampleMap();

  {
    AudioLockGuard lock;
    // The cell size differs between the two modes, so the buffer size follows FT2Mode as it stands
    // now. Release hands the block over to the raw pointer table; from then on PatternBuffer::Free
    // has to give it back.
    PatternData[0] = PatternBuffer::Allocate(FT2Mode ? kXMPatternBytes : kPatternBytes).Release();
    SongLength = 1;
    RestartPosition = 0;
    PatternCount = 1;
    DrumPatternCount = 0;
    CurPosition = 0;
    CurPattern = 0;
    CurDrumPattern = 0;
    DrumsOn = false;
  }
  Shell().ResetPatternCursor();
  Engine().ResetPlayPosition(0, 0, 0);
  Engine().UpdateTrackMask();
}

// The zero fill wipes every record first; ResetInstrument then adds the defaults that are not
// zero, taking the lock anew for each slot. InstrumentCount ends at 0 even though all slots hold
// valid defaults.
void ResetInstruments() {
  {
    AudioLockGuard lock;
    InstrumentUsed.fill(false);
    ZeroFill(Instruments);
    ZeroFill(InstrumentEnvelopes);
    ZeroFill(InstrumentSamples);
    InstrumentFilters.fill(TInstrumentFilter{});
    InstrumentOn.fill(true);
    InstrumentPlayFlags.fill(TPlayFlags{true, false});
  }
  for (int i = 1; i <= kInstrumentSlots; ++i) ResetInstrument(static_cast<std::uint8_t>(i), false);
  InstrumentCount = 0;
  CurInstrument = 1;
  BuildEnvelopeTables(0, kBuildBothEnvelopes);
  Engine().UpdateInstrumentMask();
}

// Clears both the sample pool and the per-instrument XM samples whatever the current mode is, so a
// later change of mode finds no data of the previous song.
void ResetSamples() {
  {
    AudioLockGuard lock;
    // The sample memory is released before the headers are overwritten, all under one lock, so the
    // mixer cannot meet a header whose data is half gone.
    for (int s = 0; s < kPoolSamples; ++s) SampleBlock::Free(SampleData[s]);
    for (auto& instrument : XMSampleData)
      for (std::uint8_t*& data : instrument) SampleBlock::Free(data);
    Samples.fill(TSampleHeader{});
    ZeroFill(XMSamples);
    SampleOn.fill(true);
    for (auto& instrument : XMSampleOn) instrument.fill(true);
    SamplePlayFlags.fill(TPlayFlags{true, false});
    for (auto& instrument : XMSamplePlayFlags) instrument.fill(TPlayFlags{true, false});
    SampleCount = 0;
  }
  CurSample = 0;
  Engine().UpdateSampleMask();
  for (int s = 0; s < kPoolSamples; ++s) ResetSample(0, static_cast<std::uint16_t>(s), false);
  for (int i = 1; i <= kXMInstrumentSlots; ++i)
    for (int j = 0; j < kXMSamplesPerInstrument; ++j)
      ResetSample(static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(j), true);
}

std::string InstrumentCaption(std::uint8_t instrument) {
  return HexByte(instrument) + " - " + InstrumentNames[instrument].Str();
}

}  // namespace

// Only the low byte is shown: 10 gives "0A" and 300 (0x12C) gives "2C". Values that can exceed 255
// need their own formatting.
std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

std::string DefaultPatternName(int pattern) {
  return "Pattern " + HexByte(static_cast<unsigned>(pattern));
}

// Start-up counterpart of ResetModule: it also clears the clipboards and builds the note and pitch
// tables, which a plain reset leaves alone. The pointer tables are built after the reset, starting
// with the layout that is not FT2.
void InitModuleData() {
  TrackClipboard.fill(0);
  PatternClipboard.fill(0);
  BlockClipboard.fill(0);
  TrackEffectOn.fill(false);
  CurInstrument = 1;
  CurSample = 0;
  BuildNoteNames();
  BuildPitchTables();
  ResetModule(kResetAll);
  BuildSampleHeaderPointers(false);
  BuildInstrumentPointers();
  Engine().ClearMixerMeters();
  ResetDrumSampleMap();
}

// Releases memory only: names, headers, row counts and song length keep their values, so this is
// no substitute for ResetModule.
void FreeSongBuffers() {
  AudioLockGuard lock;
  for (int p = 0; p < kPatternSlots; ++p) {
    PatternBuffer::Free(PatternData[p]);
    PatternBuffer::Free(DrumPatternData[p]);
  }
  for (std::uint8_t*& data : SampleData) SampleBlock::Free(data);
  for (auto& instrument : XMSampleData)
    for (std::uint8_t*& data : instrument) SampleBlock::Free(data);
  for (auto& pattern : AutomationTable)
    for (TAutomationTarget& target : pattern) {
      target.Mask = 0;
      AutomationBlock::Free(target.Envelopes);
    }
}

// Each flag selects one part to reset. The window is refreshed only if it exists, so the function
// can run before the interface is up.
void ResetModule(std::uint32_t flags) {
  // The output stays stopped for the whole reset, so the mixer never sees a half-reset song.
  PlaybackSuspension suspension;
  // Title, tempo, message, pictures and plug-ins go only when all three low bits are set; a
  // partial reset, such as patterns alone, keeps them.
  if ((flags & 7) == 7) ResetHeaderAndExtras();
  if (flags & kResetPatterns) ResetPatternsAndTracks();
  if (flags & kResetInstruments) ResetInstruments();
  if (flags & kResetSamples) ResetSamples();
  if (Shell().PatternWindowExists()) {
    if (FT2Mode)
      RefreshModuleDisplayFT2();
    else
      RefreshModuleDisplay();
    Shell().ResizePatternView();
  }
}

// Writes default values over the record without clearing it, so fields not named here keep what
// they hold. Callers that want a blank slot zero the record first.
void ResetInstrument(std::uint8_t instrument, bool skip_filter) {
  // There is no instrument 0; its only default (export channel 0) has no record to go to.
  if (!Instruments.Contains(instrument)) return;
  const int i = instrument;
  {
    AudioLockGuard lock;
    InstrumentNames[i].Clear();
    TInstrument& record = Instruments[i];
    record.Fadeout = 128;
    record.Cutoff = 4000;
    record.Resonance = 64;
    for (TInstrumentSample& entry : InstrumentSamples[i]) entry.Volume = 128;
    // Instruments count from 1 and pool samples from 0, so instrument 1 starts with sample 0.
    InstrumentSamples[i][0].Sample = static_cast<std::uint8_t>(i - 1);
    record.OutputVolume = 128;
    record.OutputFineTune = 0;
    // Channel 10 is the drum channel of MIDI files; no instrument gets it.
    int channel = (i - 1) % 15 + 1;
    // Instrument 9 gets channel 9, instrument 10 is moved from 10 to 11, instrument 15 gets 16,
    // and instrument 16 starts again at 1.
    if (channel > 9) ++channel;
    record.ExportChannel = static_cast<std::uint8_t>(channel);
  }
  if (!skip_filter) Engine().UpdateInstrumentFilter(instrument);
}

// Picks the XM header of an instrument when ft2 is set, otherwise the pool header, where the
// instrument number is ignored. Sample memory is not released here, and header fields not named
// keep their values; DeleteSample therefore frees the data and clears the header beforehand.
void ResetSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) {
  AudioLockGuard lock;
  if (ft2) {
    if (!XMSamples.Contains(instrument) || sample >= kXMSamplesPerInstrument) return;
    XMSampleNames[instrument][sample].Clear();
    TXMSampleHeader& header = XMSamples[instrument][sample];
    header.Channels = 1;
    header.BytesPerSample = 1;
    header.Panning = 128;
    header.Rate = 8363;
    return;
  }
  // The preview slot is accepted as well: its header gets the defaults below, while names and file
  // times exist only for the pool samples.
  if (sample > kPreviewSample) return;
  if (sample < kPoolSamples) {
    SampleNames[sample].Clear();
    SampleFileNames[sample].Clear();
    SampleFileTimes[sample] = 0;
  }
  TSampleHeader& header = Samples[sample];
  header.Channels = 1;
  header.BytesPerSample = 1;
  header.Rate = 44100;
  header.BaseNote = kNoteC4;
  // One beat at 125 BPM and 44100 Hz: 4 lines of 6 ticks at 882 samples each make 21168, in step
  // with the header defaults.
  header.SamplesPerBeat = 21168;
}

void SetTrackCount(std::uint16_t count) {
  if (count == TrackCount) return;
  // A request for 0 tracks becomes 1, and one above the limit becomes kMaxTracks.
  count = std::clamp<std::uint16_t>(count, 1, kMaxTracks);
  {
    AudioLockGuard lock;
    // The old buffers go while TrackCount still has the old value, and the new ones are allocated
    // after it has changed. One lock spans all three steps, so the mixer never runs with a count
    // that does not match its buffers.
    Engine().FreeMixBuffers();
    TrackCount = count;
    Engine().AllocMixBuffers();
  }
  Shell().ApplyTrackCount();
}

// Tells whether any note of the instrument selects this entry of its sample list. DeleteInstrument
// asks this to leave alone samples that the instrument lists but cannot play.
bool NoteMapUsesEntry(std::uint8_t instrument, std::uint8_t entry) {
  if (!Instruments.Contains(instrument)) return false;
  const auto& map = Instruments[instrument].NoteMap;
  return std::find(std::begin(map), std::end(map), entry) != std::end(map);
}

void SetInstrumentName(std::uint8_t instrument, bool /*ft2*/, std::string_view name) {
  if (!Instruments.Contains(instrument)) return;
  InstrumentNames[instrument] = name;
  // Naming a slot above the count extends it: with a count of 3, a name for instrument 7 makes it
  // 7. An empty name does not lower the count again.
  if (!name.empty() && InstrumentCount < instrument) InstrumentCount = instrument;
  Shell().SetInstrumentRow(instrument, InstrumentCaption(instrument));
  Shell().ShowInstrumentName(InstrumentNames[instrument].View());
  Library().ItemChanged(kBrowserInstrument, instrument, 0);
}

// Numbers outside the tables are ignored without a notification. Only the pool branch refreshes
// the editors' sample list, whereas the library hears of both kinds.
void SetSampleName(std::uint8_t instrument, std::uint16_t sample, bool ft2, std::string_view name) {
  if (ft2) {
    if (!XMSampleNames.Contains(instrument) || sample >= kXMSamplesPerInstrument) return;
    XMSampleNames[instrument][sample] = name;
  } else {
    if (sample >= kPoolSamples) return;
    SampleNames[sample] = name;
    Editors().UpdateSampleList();
  }
  Library().ItemChanged(kBrowserSample, instrument, sample);
}

// Silences the instrument, deletes its samples if asked to, and only then clears the record,
// because the sample list and the note map are needed to find those samples. The low two flag bits
// choose what happens to the samples outside FT2 mode; in FT2 mode they are always deleted along
// with their instrument.
void DeleteInstrument(std::uint8_t instrument, bool ft2, std::uint32_t flags) {
  if (!Instruments.Contains(instrument)) return;
  const int i = instrument;
  const bool quiet = (flags & kDeleteQuiet) != 0;
  // The voices of the instrument being deleted are the ones to silence, whichever instrument is current.
  Engine().StopInstrumentVoices(instrument);

  if (ft2) {
    {
      AudioLockGuard lock;
      // The count drops by one only when the last instrument goes; deleting one in the middle
      // leaves a gap and renumbers nothing.
      if (i == InstrumentCount) InstrumentCount = static_cast<std::uint16_t>(i - 1);
      InstrumentNames[i].Clear();
      Instruments[i] = TInstrument{};
    }
    ResetInstrument(instrument, true);
    // There can be fewer XM sample rows than instrument slots, so an instrument without a row
    // skips this step.
    if (XMSampleData.Contains(i)) {
      for (int j = 0; j < kXMSamplesPerInstrument; ++j)
        if (XMSampleData[i][j] != nullptr)
          DeleteSample(instrument, static_cast<std::uint16_t>(j), true, kDeleteQuiet);
    }
  } else {
    // The stored count is capped to the size of the entry table before it serves as a loop limit.
    const int entries = std::min<int>(Instruments[i].SampleCount, kInstrumentSampleEntries);
    if (entries > 0) {
      bool delete_samples = false;
      switch (flags & 3) {
        case kDeleteWithSamples:
          delete_samples = true;
          break;
        case kDeleteAskAboutSamples: {
          // A single sample without frames holds nothing worth a question, so it is deleted
          // without asking. With the confirmation switch off, the same goes for any samples.
          const bool lone_empty = entries == 1 && Samples[InstrumentSamples[i][0].Sample].Frames == 0;
          delete_samples = lone_empty || !Shell().OptionSwitch(kOptionConfirmLinkedSampleDelete) ||
                           Shell().AskYesNo(Text(TextKey::DeleteLinkedSamplesQuestion));
          break;
        }
        default:
          break;
      }
      if (delete_samples) {
        for (int k = 0; k < entries; ++k)
          if (NoteMapUsesEntry(instrument, static_cast<std::uint8_t>(k)))
            DeleteSample(instrument, InstrumentSamples[i][k].Sample, false, flags & kDeleteQuiet);
        if (!quiet) Shell().RefreshSamplePage();
      }
    }
    {
      AudioLockGuard lock;
      if (i == InstrumentCount) InstrumentCount = static_cast<std::uint16_t>(i - 1);
      InstrumentNames[i].Clear();
      Instruments[i] = TInstrument{};
      InstrumentEnvelopes[i] = {};
      InstrumentSamples[i] = {};
    }
    ResetInstrument(instrument, false);
  }

  {
    AudioLockGuard lock;
    // Done for both modes after ResetInstrument, so the slot disappears from BuildInstrumentList
    // before the list is refreshed below.
    InstrumentUsed[i] = false;
    Instruments[i].SampleCount = 0;
  }
  if (!quiet) {
    Shell().RefreshInstrumentPage();
    RefreshInstrumentList();
    Library().ItemDeleted(kBrowserInstrument, instrument, 0);
  }
}

// Empties one slot and leaves its neighbours where they are, so sample numbers used elsewhere do
// not shift. The quiet flag suppresses the page refresh and the library notification, which lets
// DeleteInstrument remove several samples and refresh once.
void DeleteSample(std::uint8_t instrument, std::uint16_t sample, bool ft2, std::uint32_t flags) {
  const bool quiet = (flags & kDeleteQuiet) != 0;
  if (ft2 ? (!XMSamples.Contains(instrument) || sample >= kXMSamplesPerInstrument) : sample >= kPoolSamples)
    return;
  // The engine gives up the data pointer before the memory is freed; in the reverse order a
  // playing voice could still read from the block.
  std::uint8_t* data = Engine().DetachSample(instrument, sample, ft2);
  SampleBlock::Free(data);
  if (ft2) {
    {
      AudioLockGuard lock;
      XMSampleNames[instrument][sample].Clear();
      XMSamples[instrument][sample] = TXMSampleHeader{};
    }
    ResetSample(instrument, sample, true);
    if (!quiet) Shell().RefreshXMSamplePage();
  } else {
    {
      AudioLockGuard lock;
      Samples[sample] = TSampleHeader{};
    }
    ResetSample(0, sample, false);
    if (!quiet) Shell().RefreshSamplePage();
  }
  if (!quiet) Library().ItemDeleted(kBrowserSample, instrument, sample);
}

// Halves or doubles the length of a pattern by dropping every second row or inserting empty ones.
// A pattern without a buffer, and any other direction value, is left unchanged.
void ResizePatternRows(std::uint8_t pattern, bool ft2, std::uint8_t direction) {
  std::uint8_t* buffer = PatternData[pattern];
  if (buffer == nullptr) return;
  const std::size_t row_bytes = ft2 ? kXMRowBytes : kRowBytes;
  auto row = [&](int r) { return buffer + static_cast<std::size_t>(r) * row_bytes; };
  AudioLockGuard lock;
  std::uint16_t& rows = PatternRows[pattern];
  if (direction == kHalveRows) {
    if (rows < 2) return;
    rows = static_cast<std::uint16_t>(rows >> 1);
    // Row 2r moves to r, so of 64 rows the even ones become rows 0 to 31. Going upwards reads each
    // source before it is overwritten. The loop covers the whole buffer, including rows beyond the
    // current length, and the freed upper half is cleared afterwards.
    for (int r = 0; r < kMaxRows / 2; ++r) std::memmove(row(r), row(2 * r), row_bytes);
    std::memset(row(kMaxRows / 2), 0, row_bytes * (kMaxRows / 2));
  } else if (direction == kDoubleRows) {
    // Doubling a longer pattern would exceed kMaxRows.
    if (rows > kMaxRows / 2) return;
    rows = static_cast<std::uint16_t>(rows * 2);
    // Runs from the last row down, because row r spreads to 2r and 2r + 1: going upwards would
    // overwrite rows not yet moved. With r = 0 the row is copied onto itself, which memmove
    // allows, and row 1 is cleared.
    for (int r = kMaxRows / 2 - 1; r >= 0; --r) {
      std::memmove(row(2 * r), row(r), row_bytes);
      std::memset(row(2 * r + 1), 0, row_bytes);
    }
  }
}

// Turns each CR into CR LF, so "A\rB" becomes "A\r\nB". Call it once per message: text that
// already has CR LF would gain a second LF.
void ConvertMessageLineBreaks() {
  // The text grows while it is converted, so reading from the same array would meet characters
  // already overwritten.
  const std::array<char, kModuleMessageBytes> copy = ModuleMessage;
  ModuleMessage.fill(0);
  // The last byte stays the terminating zero.
  const std::size_t capacity = kModuleMessageBytes - 1;
  std::size_t out = 0;
  for (std::size_t in = 0; in < copy.size() && copy[in] != 0 && out < capacity; ++in) {
    ModuleMessage[out++] = copy[in];
    if (copy[in] == '\r' && out < capacity) ModuleMessage[out++] = '\n';
  }
}

// Collects the values for the window without changing the song. In FT2 mode the sample text and
// the tempo hint are left unset.
ModuleDisplay BuildModuleDisplay(bool ft2) {
  ModuleDisplay d;
  d.FT2 = ft2;
  d.Title = ModuleTitle.Str();
  d.PositionMax = std::max(0, int{SongLength} - 1);
  d.PatternText = HexByte(CurPattern);
  d.InstrumentText = HexByte(CurInstrument);
  if (!ft2) d.SampleText = HexByte(CurSample);
  const unsigned rows = PatternRows[CurPattern];
  if (Shell().DisplaySwitch(kDisplayHexadecimal)) {
    // Formatted here because HexByte keeps only the low byte: 256 rows must read "100", not "00".
    char text[8];
    std::snprintf(text, sizeof text, "%02X", rows);
    d.PatternLengthText = text;
  } else {
    d.PatternLengthText = std::to_string(rows);
  }
  d.SongLengthText = HexByte(SongLength);
  d.RestartText = HexByte(RestartPosition);
  d.TempoText = HeaderTempoText(ModuleSamplesPerTick, TicksPerLine, LinesPerBeat, ft2);
  d.Speed = TicksPerLine;
  d.LinesPerBeat = LinesPerBeat;
  if (!ft2)
    d.TempoHint = TempoHint(Engine().MixRate(), TicksPerLine, LinesPerBeat, Engine().SamplesPerTick());
  return d;
}

namespace {

// Every position of the song at 44 100 Hz, from the header's timing and the player's samples per tick; the
// measurement stores each result in OrderDurations.
void MeasureSongDurations() {
  MeasureState state;
  // The state holds these two as bytes; larger values are capped at 255 instead of wrapping round.
  state.TicksPerLine = static_cast<std::uint8_t>(std::min<int>(TicksPerLine, 255));
  state.LinesPerBeat = static_cast<std::uint8_t>(std::min<int>(LinesPerBeat, 255));
  state.SamplesPerTick = static_cast<float>(Engine().SamplesPerTick());
  state.OrderPosition = 0;
  const int last = std::min<int>(SongLength, kOrderSlots);
  while (state.OrderPosition < last) {
    const std::uint16_t before = state.OrderPosition;
    MeasureOrderPosition(state, 44100, 0, 0, false);
    // Each call is expected to move the position forward. If it does not, the loop ends here
    // instead of running forever.
    if (state.OrderPosition <= before) break;
  }
}

// Not a mere repaint: it switches the cell and row sizes to the given mode and rewinds the song to
// its first position. CurPattern is set before BuildModuleDisplay runs, since the pattern number
// and length shown are taken from it.
void RefreshDisplay(bool ft2) {
  CellBytes = ft2 ? kXMCellBytes : kCellBytes;
  RowBytes = ft2 ? kXMRowBytes : kRowBytes;
  BuildEnvelopeTables(0, kBuildBothEnvelopes);
  MeasureSongDurations();
  CurPosition = 0;
  CurPattern = OrderList[0];
  CurDrumPattern = DrumOrderList[0];
  Engine().ResetPlayPosition(0, CurPattern, CurDrumPattern);
  Shell().ShowModuleDisplay(BuildModuleDisplay(ft2));
  if (!ft2) Editors().cdpatttChange();
  Shell().ResizePatternView();
  RefreshInstrumentList();
}

}  // namespace

void RefreshModuleDisplay() {
  RefreshDisplay(false);
}
void RefreshModuleDisplayFT2() {
  RefreshDisplay(true);
}

// An instrument that does not play to an output, or a number without a record, gets the sample
// icon. Otherwise a negative output number means MIDI and 0 or more a VST plug-in.
int InstrumentIcon(std::uint8_t instrument) {
  if (!Instruments.Contains(instrument)) return kSampleInstrumentIcon;
  const TInstrument& record = Instruments[instrument];
  if ((record.KindFlags & kInstrumentPlaysOutput) == 0) return kSampleInstrumentIcon;
  return record.Output < 0 ? kMidiInstrumentIcon : kVstInstrumentIcon;
}

// Unused slots are left out, so a row's index is not its instrument number: with slots 1 and 4 in
// use, the second row carries 4.
std::vector<InstrumentListRow> BuildInstrumentList() {
  std::vector<InstrumentListRow> rows;
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    if (!InstrumentUsed[i]) continue;
    const auto instrument = static_cast<std::uint8_t>(i);
    rows.push_back({instrument, InstrumentCaption(instrument), InstrumentIcon(instrument)});
  }
  return rows;
}

// The current instrument may be missing from the rows when its slot is unused; its name is passed
// separately, and is empty if the number has no record.
void RefreshInstrumentList() {
  const std::vector<InstrumentListRow> rows = BuildInstrumentList();
  const std::string_view name =
      Instruments.Contains(CurInstrument) ? InstrumentNames[CurInstrument].View() : std::string_view{};
  Shell().ShowInstrumentList(rows, static_cast<std::uint8_t>(CurInstrument), name);
}

void UpdateInstrumentIcon(std::uint8_t instrument) {
  Shell().SetInstrumentIcon(instrument, InstrumentIcon(instrument));
}

// The row is marked as cut when the instrument is switched off. Unused slots are skipped, as they
// have no row in the list.
void RefreshInstrumentStates() {
  for (int i = 1; i <= kInstrumentSlots; ++i)
    if (InstrumentUsed[i]) Shell().SetInstrumentRowCut(static_cast<std::uint8_t>(i), !InstrumentOn[i]);
}

}  // namespace sorv
