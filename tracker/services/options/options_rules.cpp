/*
 * Holds the options dialog's arithmetic and lists, apart from any control. A typed rate passes
 * through RateDigits and TypedRate, OutputFitsSettings then tells whether it and the block length
 * stay within the settings, and OutputBlockBytes and ShownBlockMilliseconds convert between
 * milliseconds and bytes. The functions keep no state of their own. Only OutputDeviceEntries reads
 * shared lists, so its result follows whatever devices are listed at the time of the call.
 */
#include "tracker/services/options/options_rules.h"

#include <algorithm>
#include <limits>

#include "tracker/engine/output/asio_output.h"
#include "tracker/engine/output/sound_devices.h"
#include "tracker/song/song_model.h"

namespace sorv {

std::optional<std::uint64_t> RateDigits(std::string_view text) {
  std::uint64_t value = 0;
  bool any = false;
  for (const char c : text) {
    // Anything but a digit is skipped, not refused, so a sign or a decimal point is lost too:
    // "44.1" gives 441.
    if (c < '0' || c > '9') continue;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, because unsigned arithmetic would wrap silently. The bound
    // is the largest value for which value * 10 + digit still fits.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> TypedRate(std::string_view text) {
  const auto value = RateDigits(text);
  // The settings keep the rate as a signed 32-bit number.
  if (!value || *value <= 4999 ||
      *value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::int64_t OutputBlockBytes(std::int64_t rate, std::int64_t milliseconds, std::int64_t bytes_per_frame,
                              bool doubled) {
  // The division comes before the frame size so that the block is a whole number of frames: 44100
  // Hz for 80 ms is 3528 frames, and at 4 bytes each 14112 bytes.
  std::int64_t bytes = rate * milliseconds / 1000 * bytes_per_frame;
  bytes &= ~std::int64_t{3};
  if (doubled) bytes *= 2;
  return std::max<std::int64_t>(bytes, 256);
}

std::int32_t ShownBlockMilliseconds(std::int64_t block_bytes, std::int64_t rate, std::int64_t bytes_per_frame,
                                    bool halved) {
  if (rate <= 0 || bytes_per_frame <= 0) return 0;
  // Each division rounds down, and the 256-byte minimum shows through: 256 bytes at 11025 Hz and 1
  // byte per frame read as 23 ms.
  std::int64_t ms = block_bytes * 1000 / rate / bytes_per_frame;
  if (halved) ms /= 2;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int32_t>::max()));
}

bool OutputFitsSettings(std::uint32_t rate, std::int32_t milliseconds, std::int32_t bytes_per_frame,
                        bool doubled, std::int32_t buffer_count) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (rate > kMax) return false;
  const std::int64_t block = OutputBlockBytes(rate, milliseconds, bytes_per_frame, doubled);
  // The mixer keeps a second of history rounded up to whole double blocks, counted in frames.
  const std::int64_t history = std::int64_t{rate} + 2 * block / std::max(bytes_per_frame, 1);
  // The history limit can fail alone: a rate of 2147483647 is already the maximum, so any block
  // added to it goes over.
  return block <= kMax && block * std::max(buffer_count, 1) <= kMax && history <= kMax;
}

namespace {
struct Preset {
  int format_item;
  std::uint64_t rate;
  int rate_item;
};
// Index + 1 is the preset's number.
constexpr Preset kPresets[] = {{1, 22050, 1}, {3, 44100, 2}, {3, 48000, 3}, {5, 44100, 2}, {5, 48000, 3}};
}  // namespace

int ExportPresetFor(int format_item, std::uint64_t rate) {
  for (std::size_t i = 0; i < std::size(kPresets); ++i) {
    // Both values must match exactly; 96000 is in no row and gives 0.
    if (kPresets[i].format_item == format_item && kPresets[i].rate == rate) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::optional<PresetChoice> ExportPresetChoice(int preset) {
  if (preset < 1 || preset > static_cast<int>(std::size(kPresets))) return std::nullopt;
  const Preset& p = kPresets[preset - 1];
  return PresetChoice{p.format_item, p.rate_item};
}

std::vector<OutputDeviceEntry> OutputDeviceEntries() {
  std::vector<OutputDeviceEntry> entries;
  for (const std::string& name : WaveOutDeviceNames) entries.push_back({name, DeviceKind::WaveOut});
  for (const DirectSoundDeviceEntry& device : DirectSoundDevices)
    entries.push_back({device.Name, DeviceKind::DirectSound});
  for (const TASIODriverDesc& driver : ASIODriverList)
    entries.push_back({std::string(kASIOPrefix) + driver.Name, DeviceKind::ASIO});
  entries.push_back({std::string(kReWireDeviceName), DeviceKind::ReWire});
  return entries;
}

bool AcceptedFunctionKey(std::uintptr_t value) {
  return value >= 1 && value <= 96;
}

std::string FunctionKeyText(std::uint8_t note) {
  if (note == 0 || note > 108) return "--";
  return NoteNames[note].Str();
}

}  // namespace sorv
