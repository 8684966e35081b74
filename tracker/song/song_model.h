#pragma once
// The song: one set of global records and tables with fixed bounds, read and written directly by the
// readers, writers, editors, the player and the mixer. There is no song object.
//
// Threads: only the user-interface thread writes; the player and the mixer read on the audio threads, so a
// change of anything they read is made under LockAudio, and whole-module work between SuspendPlayback and
// ResumePlayback (tracker/song/audio_lock.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tracker/song/offset_array.h"
#include "tracker/song/short_string.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/track_model.h"

namespace sorv {

// ---- Bounds and layouts -------------------------------------------------------------------------------

inline constexpr int kPatternSlots = 256;
inline constexpr int kOrderSlots = 256;
inline constexpr int kMaxRows = 256;
inline constexpr int kDefaultRows = 64;
inline constexpr int kMaxTracks = 64;
inline constexpr int kDrumTracks = 8;
inline constexpr int kInstrumentSlots = 255;  // 1 to 255
inline constexpr int kXMInstrumentSlots = 128;
inline constexpr int kInstrumentSampleEntries = 64;
inline constexpr int kXMSamplesPerInstrument = 16;
inline constexpr int kPoolSamples = 256;
inline constexpr int kPreviewSample = 256;  // the extra pool entry that previews play
inline constexpr int kEnvelopePoints = 16;
inline constexpr int kEnvelopeKinds = 4;  // volume, panning, pitch, filter
inline constexpr int kModulePictureSlots = 16;
inline constexpr std::size_t kModuleMessageBytes = 65536;

inline constexpr int kCellBytes = 7;  // module mode
inline constexpr int kRowBytes = kMaxTracks * kCellBytes;
inline constexpr std::size_t kPatternBytes = std::size_t{kMaxRows} * kRowBytes;  // 0x1C000
inline constexpr int kXMCellBytes = 5;                                           // FT2 mode
inline constexpr int kXMRowBytes = kMaxTracks * kXMCellBytes;
inline constexpr std::size_t kXMPatternBytes = std::size_t{kMaxRows} * kXMRowBytes;  // 0x14000
inline constexpr int kDrumRowBytes = 32;
inline constexpr std::size_t kDrumPatternBytes = std::size_t{kMaxRows} * kDrumRowBytes;  // 8192
static_assert(kPatternBytes == 0x1C000 && kXMPatternBytes == 0x14000 && kDrumPatternBytes == 8192);

inline constexpr std::uint8_t kNoteC0 = 1;
inline constexpr std::uint8_t kNoteC4 = 49;  // a sample plays at its own rate here
inline constexpr std::uint8_t kLastNote = 96;
inline constexpr std::uint8_t kNoteOff = 97;

// ---- Records stored by the files ----------------------------------------------------------------------

#pragma pack(push, 1)

// A pattern cell of module mode; 0 in a field means nothing.
struct TPatternCell {
  std::uint8_t Note;        // 1-96 C-0..B-7, 97 note off
  std::uint8_t Instrument;  // 1-255
  std::uint8_t Volume;      // 16 + 2v sets volume v (0-64); other values are volume-column commands
  std::uint8_t Panning;
  std::uint8_t Command;  // effect command number; 0 the FastTracker command, 16 the Impulse Tracker one
  std::uint8_t Param1;
  std::uint8_t Param2;  // command 0: the FastTracker effect type; command 16: the letter (1 = A)
};
static_assert(sizeof(TPatternCell) == kCellBytes);
static_assert(offsetof(TPatternCell, Command) == 4 && offsetof(TPatternCell, Param2) == 6);

// A pattern cell of FT2 mode: the XM cell.
struct TXMPatternCell {
  std::uint8_t Note;
  std::uint8_t Instrument;  // 1-128
  std::uint8_t Volume;      // 0x10 + v sets volume v
  std::uint8_t Effect;
  std::uint8_t Param;
};
static_assert(sizeof(TXMPatternCell) == kXMCellBytes);

struct TDrumCell {
  std::uint8_t Hit;  // bit 7 a hit, bits 0-4 the tick of the row at which it sounds
  std::uint8_t Volume;
  std::int8_t Pitch;   // an index into FineTable
  std::uint8_t Extra;  // kept with the cell
};
static_assert(sizeof(TDrumCell) == 4);

struct TDrumRow {
  TDrumCell Cells[kDrumTracks];
};
static_assert(sizeof(TDrumRow) == kDrumRowBytes);

struct TInstrument {
  std::uint16_t SampleCount;  // used entries of the sample list, 0-64 (16 in FT2 mode)
  std::uint8_t NoteMap[96];   // sample-list entry (0-based) of each note
  std::uint8_t VibratoType;
  std::uint8_t VibratoSweep;
  std::uint8_t VibratoDepth;
  std::uint8_t VibratoRate;
  std::uint16_t Fadeout;         // 0-4096
  std::uint16_t NewNoteActions;  // bits 0-7 action, 8-11 duplicate check type, 12-15 duplicate action
  std::uint16_t KindFlags;       // bit 1 filter on; bit 2 plays a MIDI output or a VST instrument
  // The synth block (bytes 108-139), stored only when KindFlags is not 0.
  std::uint8_t SynthByte;
  bool HighPass;
  std::uint16_t Cutoff;  // Hz, 100-11000
  std::uint8_t Resonance;
  std::uint8_t Attack;
  std::uint8_t Decay;
  std::uint8_t MidiChannel;  // channel - 1
  std::int16_t Output;       // plug-in slot (0 or more) or MIDI output device (negative)
  std::uint8_t OutputVolume;
  std::int8_t OutputFineTune;
  std::int8_t OutputTranspose;
  std::uint8_t ExportChannel;  // MIDI file export, 1-16
  std::uint8_t ExportProgram;
  std::uint8_t MidiProgram;  // program - 1
  std::uint8_t SynthSpare[16];
};
static_assert(sizeof(TInstrument) == 140);
static_assert(offsetof(TInstrument, NoteMap) == 2);
static_assert(offsetof(TInstrument, VibratoType) == 98);
static_assert(offsetof(TInstrument, Fadeout) == 102);
static_assert(offsetof(TInstrument, NewNoteActions) == 104);
static_assert(offsetof(TInstrument, KindFlags) == 106);
static_assert(offsetof(TInstrument, SynthByte) == 108);
static_assert(offsetof(TInstrument, HighPass) == 109);
static_assert(offsetof(TInstrument, Cutoff) == 110);
static_assert(offsetof(TInstrument, Resonance) == 112);
static_assert(offsetof(TInstrument, MidiChannel) == 115);
static_assert(offsetof(TInstrument, Output) == 116);
static_assert(offsetof(TInstrument, OutputVolume) == 118);
static_assert(offsetof(TInstrument, OutputTranspose) == 120);
static_assert(offsetof(TInstrument, ExportChannel) == 121);
static_assert(offsetof(TInstrument, MidiProgram) == 123);
static_assert(offsetof(TInstrument, SynthSpare) == 124);
inline constexpr std::size_t kInstrumentSynthOffset = offsetof(TInstrument, SynthByte);  // 108

inline constexpr std::uint16_t kInstrumentFilterOn = 1u << 1;
inline constexpr std::uint16_t kInstrumentPlaysOutput = 1u << 2;

struct TInstrumentSample {
  std::uint8_t Sample;  // pool sample (FT2 mode: the instrument's own sample 0-15)
  std::uint8_t Volume;  // 0-255
  std::int8_t Pitch;
  std::uint8_t Settings[5];
};
static_assert(sizeof(TInstrumentSample) == 8);

struct TEnvelopePoint {
  std::uint16_t Position;  // ticks
  std::uint16_t Value;
};

struct TEnvelope {
  std::uint8_t Flags;  // bit 0 on, bit 1 sustain, bit 2 loop
  std::uint8_t PointCount;
  std::uint8_t SustainPoint;
  std::uint8_t LoopStart;
  std::uint8_t LoopEnd;
  std::uint8_t Spare[3];
  TEnvelopePoint Points[kEnvelopePoints];
};
static_assert(sizeof(TEnvelope) == 72);
static_assert(offsetof(TEnvelope, Points) == 8);

inline constexpr std::uint8_t kEnvelopeOn = 1u << 0;
inline constexpr std::uint8_t kEnvelopeSustain = 1u << 1;
inline constexpr std::uint8_t kEnvelopeLoop = 1u << 2;
inline constexpr int kVolumeEnvelope = 0;
inline constexpr int kPanningEnvelope = 1;
inline constexpr int kPitchEnvelope = 2;
inline constexpr int kFilterEnvelope = 3;

// A pool sample header; module files store its first 26 bytes.
struct TSampleHeader {
  std::uint32_t Length;  // bytes
  std::uint32_t Rate;    // Hz
  std::uint8_t BytesPerSample;
  std::uint8_t Channels;
  std::uint8_t Flags;       // bit 1 tempo-synchronised, bit 2 kept on disk, bit 3 no interpolation
  std::uint8_t LoopType;    // 0 none, 1 forward, 2 ping-pong
  std::uint32_t LoopStart;  // frames
  std::uint32_t LoopEnd;    // frames
  std::uint16_t Volume;     // 256 x 0-128
  std::int8_t Panning;      // 0 middle, negative left, positive right, -128 shown as "P"
  std::uint8_t BaseNote;
  std::uint16_t SamplesPerBeat;
  std::uint32_t Frames;         // memory only
  std::uint16_t BytesPerFrame;  // memory only
};
static_assert(sizeof(TSampleHeader) == 32);
static_assert(offsetof(TSampleHeader, Rate) == 4);
static_assert(offsetof(TSampleHeader, BytesPerSample) == 8);
static_assert(offsetof(TSampleHeader, Flags) == 10);
static_assert(offsetof(TSampleHeader, LoopStart) == 12);
static_assert(offsetof(TSampleHeader, LoopEnd) == 16);
static_assert(offsetof(TSampleHeader, Volume) == 20);
static_assert(offsetof(TSampleHeader, Panning) == 22);
static_assert(offsetof(TSampleHeader, BaseNote) == 23);
static_assert(offsetof(TSampleHeader, SamplesPerBeat) == 24);
static_assert(offsetof(TSampleHeader, Frames) == 26);
static_assert(offsetof(TSampleHeader, BytesPerFrame) == 30);
inline constexpr std::size_t kStoredSampleHeaderBytes = 26;

inline constexpr std::uint8_t kSampleSynchronised = 1u << 1;
inline constexpr std::uint8_t kSampleOnDisk = 1u << 2;
inline constexpr std::uint8_t kSampleNoInterpolation = 1u << 3;

// A sample header of FT2 mode.
struct TXMSampleHeader {
  std::uint32_t Length;     // bytes
  std::uint32_t LoopStart;  // frames
  std::uint32_t LoopEnd;    // frames
  std::uint8_t Volume;      // 0-64
  std::int8_t FineTune;
  std::uint8_t LoopType;
  std::uint8_t Panning;  // 0-255
  std::int8_t RelativeNote;
  std::uint8_t Reserved;
  std::uint16_t Rate;
  std::uint32_t Frames;
  std::uint8_t BytesPerSample;
  std::uint8_t Channels;
  std::uint8_t BytesPerFrame;
  std::uint8_t Spare;
};
static_assert(sizeof(TXMSampleHeader) == 28);
static_assert(offsetof(TXMSampleHeader, Volume) == 12);
static_assert(offsetof(TXMSampleHeader, Panning) == 15);
static_assert(offsetof(TXMSampleHeader, RelativeNote) == 16);
static_assert(offsetof(TXMSampleHeader, Rate) == 18);
static_assert(offsetof(TXMSampleHeader, Frames) == 20);
static_assert(offsetof(TXMSampleHeader, BytesPerSample) == 24);
static_assert(offsetof(TXMSampleHeader, BytesPerFrame) == 26);

// Include flags and texts of the wave export's summary, stored with the module.
struct TModuleSummary {
  std::uint8_t Include[6];  // title, artist, copyright, comments, creation date, genre
  ShortString<255> Artist;
  ShortString<255> Copyright;
  ShortString<255> Comments;
  ShortString<255> Genre;
};
static_assert(sizeof(TModuleSummary) == 1030);
static_assert(offsetof(TModuleSummary, Artist) == 6);
static_assert(offsetof(TModuleSummary, Genre) == 6 + 3 * 256);

#pragma pack(pop)

// One picture of the module: the JPEG file image as stored, and its size once decoded (0 when empty).
struct TModulePicture {
  std::vector<std::uint8_t> Jpeg;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// ---- Module header values -----------------------------------------------------------------------------

extern bool FT2Mode;
extern std::uint16_t TrackCount;  // 1 to 64; 16 at program start, kept by a reset
extern bool PackedPatterns;
extern bool DrumsOn;
extern std::uint16_t TicksPerLine;
extern float Tempo;                  // beats per minute as shown and edited
extern double ModuleSamplesPerTick;  // one tick at 44 100 Hz, the player's time base
extern std::uint16_t LinesPerBeat;
extern float MeasuredTempo;
extern ShortString<64> ModuleTitle;
extern std::uint32_t AuthorId;
extern bool ShowMessage;  // show the message or pictures after a user load
extern std::string ModuleFileName;
extern std::uint16_t SongLength;
extern std::uint16_t RestartPosition;
extern std::uint16_t PatternCount;
extern std::uint16_t DrumPatternCount;
extern std::uint16_t InstrumentCount;
extern std::uint16_t SampleCount;

// ---- Orders and patterns ------------------------------------------------------------------------------

extern std::array<std::uint8_t, kOrderSlots> OrderList;
extern std::array<std::uint8_t, kOrderSlots> DrumOrderList;

// Pattern buffers always hold 256 rows of 64 tracks (kPatternBytes or kXMPatternBytes); nil = no pattern.
extern std::array<std::uint8_t*, kPatternSlots> PatternData;
extern std::array<std::uint16_t, kPatternSlots> PatternRows;  // 1 to 256
extern std::array<ShortString<40>, kPatternSlots> PatternNames;

extern std::array<std::uint8_t*, kPatternSlots> DrumPatternData;  // kDrumPatternBytes each
extern std::array<std::uint16_t, kPatternSlots> DrumPatternRows;
extern std::array<std::uint16_t, kDrumTracks> DrumSampleMap;
extern std::array<std::uint8_t, 32> GrooveTable;

// Layout of the current mode's cells, set by the mode switch.
extern int CellBytes;
extern int RowBytes;

// ---- Instruments (1 to 255; FT2 mode uses 1 to 128) ---------------------------------------------------

extern OffsetArray<ShortString<32>, 1, 255> InstrumentNames;
extern std::array<bool, 256> InstrumentUsed;
extern OffsetArray<TInstrument, 1, 255> Instruments;
extern OffsetArray<std::array<TInstrumentSample, kInstrumentSampleEntries>, 1, 255> InstrumentSamples;
extern OffsetArray<std::array<TEnvelope, kEnvelopeKinds>, 1, 255> InstrumentEnvelopes;

// ---- Samples of module mode (pool 0-255, 256 the preview sample) --------------------------------------

extern std::array<TSampleHeader, kPoolSamples + 1> Samples;
extern std::array<ShortString<32>, kPoolSamples> SampleNames;
extern std::array<ShortString<255>, kPoolSamples> SampleFileNames;
extern std::array<std::int64_t, kPoolSamples> SampleFileTimes;
// Each block has kSampleMargin spare bytes before and after; the pointer is at the first frame.
extern std::array<std::uint8_t*, kPoolSamples + 1> SampleData;

// ---- Samples of FT2 mode (instrument 1-128, sample 0-15) ----------------------------------------------

extern OffsetArray<std::array<TXMSampleHeader, kXMSamplesPerInstrument>, 1, 128> XMSamples;
extern OffsetArray<std::array<ShortString<22>, kXMSamplesPerInstrument>, 1, 128> XMSampleNames;
extern OffsetArray<std::array<std::uint8_t*, kXMSamplesPerInstrument>, 1, 128> XMSampleData;

// ---- Message, pictures, summary -----------------------------------------------------------------------

extern std::array<char, kModuleMessageBytes> ModuleMessage;  // zero-terminated text
extern std::array<TModulePicture, kModulePictureSlots> ModulePictures;
// The summary is the Summary field of the wave export's record (wave_export_settings.h): one storage for the
// module's summary chunk, the export dialogs and the bytes an export format receives.
extern TModuleSummary& ModuleSummary;

// ---- Tables built at start-up -------------------------------------------------------------------------

extern OffsetArray<ShortString<4>, -11, 108> NoteNames;
extern OffsetArray<float, -177, 258> SemitoneTable;  // 2^(n/12)
extern OffsetArray<float, -128, 127> FineTable;      // 2^(n/1536)

// Module mode: entries 0-256 point at Samples. FT2 mode: entry (i - 1) x 16 + s points at XMSamples[i][s],
// and entry 2048 at the preview header Samples[256]. Use the typed helpers below to read them.
inline constexpr std::size_t kSampleHeaderPointerSlots = 2049;
extern std::array<void*, kSampleHeaderPointerSlots> SampleHeaderPointers;
extern OffsetArray<TInstrument*, 1, 255> InstrumentPointers;
extern std::array<std::uint32_t, kOrderSlots> OrderDurations;

// ---- Editing state ------------------------------------------------------------------------------------

extern std::uint16_t Language;  // 1 English, 0 French (kLanguageEnglish, kLanguageFrench: language_texts.h)
extern std::uint16_t CurPosition;
extern std::uint16_t CurPattern;
extern std::uint16_t CurDrumPattern;
extern std::uint16_t CurInstrument;
extern std::uint16_t CurSample;  // FT2 mode: the sample 0-15 of CurInstrument

// The pattern editor's clipboards: one track, one pattern, one block.
extern std::array<std::uint8_t, kMaxRows * kCellBytes> TrackClipboard;
extern std::array<std::uint8_t, kPatternBytes> PatternClipboard;
extern std::array<std::uint8_t, kPatternBytes> BlockClipboard;

// ---- Helpers ------------------------------------------------------------------------------------------

// The cell of row r and track t in a module-mode or FT2-mode pattern buffer.
inline TPatternCell* PatternCellAt(std::uint8_t* buffer, int row, int track) {
  return reinterpret_cast<TPatternCell*>(buffer + row * kRowBytes + track * kCellBytes);
}
inline TXMPatternCell* XMPatternCellAt(std::uint8_t* buffer, int row, int track) {
  return reinterpret_cast<TXMPatternCell*>(buffer + row * kXMRowBytes + track * kXMCellBytes);
}
inline TDrumRow* DrumRowAt(std::uint8_t* buffer, int row) {
  return reinterpret_cast<TDrumRow*>(buffer + row * kDrumRowBytes);
}

inline TSampleHeader* PoolHeaderAt(std::size_t entry) {
  return static_cast<TSampleHeader*>(SampleHeaderPointers[entry]);
}
inline TXMSampleHeader* XMHeaderAt(std::size_t entry) {
  return static_cast<TXMSampleHeader*>(SampleHeaderPointers[entry]);
}

// Points SampleHeaderPointers at the headers of the given mode; the mode switch calls it.
void BuildSampleHeaderPointers(bool ft2);
void BuildInstrumentPointers();

}  // namespace sorv
