#pragma once
// The sample editor's edits as operations on the song model: cut and paste of frame ranges, bit depth and
// channel changes, rate and loop type, and the clipboard's wave data both ways. Destructive edits take the
// data block out of playback with DetachSample, rebuild it away from the audio lock and store the new block
// back; every path that detached a block stores it back or frees it when the sample ends empty.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sorv {

// One sample of the song: pool sample `Sample` (module mode) or sample `Sample` of instrument `Instrument`.
struct SampleRef {
  std::uint8_t Instrument = 0;
  std::uint16_t Sample = 0;
  bool FT2 = false;
};
// CurInstrument, CurSample and FT2Mode.
SampleRef CurrentSampleRef();
bool SampleRefValid(const SampleRef& ref);

// The header fields both modes have, in one shape. Volume is the mode's own scale.
struct SampleFields {
  std::uint32_t Length = 0;
  std::uint32_t Frames = 0;
  std::uint32_t Rate = 0;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
  std::uint32_t Volume = 0;
  std::uint8_t BytesPerSample = 1;
  std::uint8_t Channels = 1;
  std::uint8_t BytesPerFrame = 1;
  std::uint8_t LoopType = 0;
  const std::uint8_t* Data = nullptr;
};
// Nothing when the reference names no sample.
std::optional<SampleFields> ReadSampleFields(const SampleRef& ref);

// The loop after the frames [s, e) were cut from a sample that keeps `frames` frames.
struct LoopPoints {
  std::int64_t Start = 0;
  std::int64_t End = 0;
  std::uint8_t Type = 0;
};
LoopPoints LoopAfterCut(LoopPoints loop, std::uint32_t s, std::uint32_t e, std::uint32_t frames);

// The frames [start, end) (the whole sample when they are equal) as a canonical 44-byte RIFF WAVE image
// with unsigned 8-bit data. Empty when the sample has no data.
std::vector<std::uint8_t> BuildClipboardWave(const SampleRef& ref, std::uint32_t start, std::uint32_t end);

// Clipboard wave data as read: PCM, 8 or 16 bits, 1 or 2 channels, data cut to the block and to whole
// frames, 8-bit still unsigned.
struct ClipboardWave {
  std::uint16_t Channels = 1;
  std::uint32_t Rate = 0;
  std::uint16_t BlockAlign = 1;
  std::uint16_t Bits = 8;
  std::span<const std::uint8_t> Data;
};
// Walks the RIFF chunks inside the block; nothing for anything else (then a paste changes nothing).
std::optional<ClipboardWave> ReadClipboardWave(std::span<const std::uint8_t> block);

// Removes the frames [start, end) (clamped to the sample); false when nothing was cut. The loop follows
// LoopAfterCut; a sample cut to nothing loses its data block.
bool CutSampleFrames(const SampleRef& ref, std::uint32_t start, std::uint32_t end);

struct PasteOutcome {
  std::uint32_t SelStart = 0;
  std::uint32_t SelEnd = 0;
  // The sample had no data and took the clipboard's format and rate.
  bool NewSample = false;
};
// Replaces the frames [sel_start, sel_end) (inserts at sel_start when equal) by the clipboard's data,
// converted to the sample's bit depth and channels first; into a sample without data the clipboard's data
// goes as it is. Nothing when the sample does not exist, the clipboard holds no frames or memory runs out.
std::optional<PasteOutcome> PasteClipboardWave(const SampleRef& ref, const ClipboardWave& wave,
                                               std::uint32_t sel_start, std::uint32_t sel_end);

enum class FormatField { Bits, Channels };
// Sets bytes per sample (Bits) or channels to `value` (1 or 2). With `convert` the data is converted from the
// current format; without it the same bytes are read in the new format. False when the sample does not exist
// or a conversion failed (its error is shown and the sample stays as it was).
bool ChangeSampleFormat(const SampleRef& ref, FormatField field, int value, bool convert);

// Header-only changes, made under the audio lock. A rate above 65535 is held there in FT2 mode.
void SetSampleRate(const SampleRef& ref, std::uint32_t rate);
// Voices that play the sample stop playing backwards unless the new type is ping-pong.
void SetSampleLoopType(const SampleRef& ref, std::uint8_t type);

}  // namespace sorv
