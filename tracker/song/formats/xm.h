#pragma once
// Extended Module (.xm, version 0x0104) files: the song of FT2 mode as FastTracker 2 stores it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "tracker/song/byte_stream.h"
#include "tracker/song/song_model.h"

namespace sorv {

// Reads the file from ModuleStartOffset on into the song and switches it to FT2 mode. False when the file
// cannot be opened, is not an XM module or cannot be read; a file that cannot be read leaves the song as it
// was. Errors are shown through the prompt service.
bool LoadXMModule(const std::filesystem::path& file);

// Writes the current FT2-mode song. Samples that the format cannot hold (stereo, a rate other than 8363 Hz,
// a volume above 64) are converted in the song after the user agrees; false when the user declines, the
// song is not in FT2 mode, or the file cannot be written (an existing file is then left as it was).
bool SaveXMModule(const std::filesystem::path& file);

// The reader behind LoadXMModule, on a file image in memory: the module starts at `start`.
bool ReadXMModule(std::span<const std::uint8_t> image, std::size_t start = 0);

// The image that SaveXMModule writes, after the conversions (the question is not asked here). False when the
// song cannot be stored as XM; `out` then holds nothing useful.
bool BuildXMImage(ByteWriter& out);

// The relative-note and finetune change that stands for playing a sample at `rate` instead of 8363 Hz,
// given the sample's finetune, as the XM writers apply it (the finetune stays within a signed byte).
struct XMPitchShift {
  int Notes = 0;
  int FineTune = 0;
};
XMPitchShift XMPitchShiftForRate(std::uint32_t rate, int finetune);

inline constexpr std::uint32_t kXMSampleRate = 8363;

#pragma pack(push, 1)
// The sample header of XM and XI files.
struct XMFileSampleHeader {
  std::uint32_t Length;      // bytes
  std::uint32_t LoopStart;   // bytes
  std::uint32_t LoopLength;  // bytes
  std::uint8_t Volume;       // 0-64
  std::int8_t FineTune;      // 1/128 semitone
  std::uint8_t Type;         // loop type in bits 0-1, bit 4 16-bit data
  std::uint8_t Panning;      // 0-255, 128 middle
  std::int8_t RelativeNote;
  std::uint8_t Reserved;
  char Name[22];
};
#pragma pack(pop)
static_assert(sizeof(XMFileSampleHeader) == 40);
inline constexpr std::uint8_t kXMSample16Bit = 0x10;

// Frame size, frame count and loop in frames of an XM or XI sample header, the loop kept inside the sample.
struct XMSampleShape {
  std::uint8_t Bytes = 1;
  std::uint32_t Frames = 0;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
  std::uint8_t LoopType = 0;
};
XMSampleShape XMSampleShapeOf(const XMFileSampleHeader& header);

inline constexpr int kXMFileEnvelopePoints = 12;

#pragma pack(push, 1)
// The instrument fields that an XM instrument header and an XI file share, from the note map to the fadeout.
struct XMInstrumentRecord {
  std::uint8_t NoteMap[96];
  TEnvelopePoint VolumePoints[kXMFileEnvelopePoints];
  TEnvelopePoint PanningPoints[kXMFileEnvelopePoints];
  std::uint8_t VolumeCount;
  std::uint8_t PanningCount;
  std::uint8_t VolumeSustain;
  std::uint8_t VolumeLoopStart;
  std::uint8_t VolumeLoopEnd;
  std::uint8_t PanningSustain;
  std::uint8_t PanningLoopStart;
  std::uint8_t PanningLoopEnd;
  std::uint8_t VolumeType;
  std::uint8_t PanningType;
  std::uint8_t VibratoType;
  std::uint8_t VibratoSweep;
  std::uint8_t VibratoDepth;
  std::uint8_t VibratoRate;
  std::uint16_t Fadeout;
};
#pragma pack(pop)
static_assert(sizeof(XMInstrumentRecord) == 208);

// The record into song instrument `instrument`: note map, envelopes, vibrato and fadeout. The envelopes'
// point counts are held to what the song's envelopes can index.
void ApplyXMInstrumentRecord(const XMInstrumentRecord& record, int instrument);
// The record of song instrument `instrument`.
void WriteXMInstrumentRecord(ByteWriter& out, int instrument);

}  // namespace sorv
