#pragma once
// The envelope file (.vqe): one instrument envelope or one automation envelope.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "tracker/song/file_work.h"

namespace sorv {

inline constexpr std::uint16_t kAutomationEnvelopeKind = 0;
inline constexpr std::uint16_t kInstrumentEnvelopeKind = 1;
// The envelope number that names an instrument envelope; 0-15 name the automation envelopes of a target.
inline constexpr int kInstrumentEnvelopeNumber = 32;

// owner: the pattern (automation) or the instrument; index: the automation target (0-328) or the
// instrument's envelope (0 volume, 1 panning, 2 pitch, 3 filter); envelope: 0-15 or 32. Any other envelope
// number gives a file holding only the magic.
std::vector<std::uint8_t> BuildEnvelopeFile(int owner, int index, int envelope);
// Puts an envelope file image into the envelope the arguments name. Nothing changes for a combination that
// carries nothing (an automation envelope into an instrument envelope, an unknown number); refused when the
// image is cut short or holds more points than its envelope has.
std::optional<FileRefusal> ReadEnvelopeFile(std::span<const std::uint8_t> image, int owner, int index,
                                            int envelope);

bool SaveEnvelopeFile(const std::filesystem::path& file, int owner, int index, int envelope);
bool LoadEnvelopeFile(const std::filesystem::path& file, int owner, int index, int envelope);

}  // namespace sorv
