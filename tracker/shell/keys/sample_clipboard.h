#pragma once
// The Sample menu's copy and paste through the system clipboard as wave data ("audio/wav"): the current
// sample's 44-byte header and data out; in, a wave image read by the program's one WAV reader (chunks walked
// inside the block, PCM 8 or 16 bits, 1 or 2 channels, data cut to the block and to whole frames), swapped in
// under the audio lock. Volume, panning and note stay; the loop goes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "tracker/song/file_work.h"

namespace sorv {

inline constexpr const char* kWaveMimeType = "audio/wav";

// SaveToClipboard: false when the current sample has no data.
bool SaveToClipboard();
// PasteFromClipboard: nothing without wave data on the clipboard; `ask` answers the replace question
// (default: the prompt service's Yes/No), refusals are shown through `show`.
struct PasteQuestions {
  std::function<bool(std::string_view question)> Ask;
  std::function<void(std::string_view text)> Show;
};
bool PasteFromClipboard(const PasteQuestions& questions = {});
// The paste's core on a wave image: the refusal when it is not taken (the sample is then unchanged).
std::optional<FileRefusal> PasteWaveImage(std::span<const std::uint8_t> image, int instrument, int sample,
                                          bool ft2);

}  // namespace sorv
