#pragma once
// The arithmetic and the lists behind the options dialog, apart from its controls: the typed rates, the
// output block size in bytes and the milliseconds shown for it, the export presets, the output device list
// in its order, and which MIDI notes the key list takes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// The value of a rate text's digits ("44 100 Hz" gives 44100), worked out in 64 bits; none when there is no
// digit or the value passes 64 bits.
std::optional<std::uint64_t> RateDigits(std::string_view text);
// A typed rate taken into the settings: more than 4999 and small enough for 32 bits. None keeps the stored
// rate.
std::optional<std::uint32_t> TypedRate(std::string_view text);

// The block size of the output in bytes for `milliseconds` at `rate`: rate x ms / 1000 x bytes per frame,
// down to a multiple of 4, doubled for a non-WaveOut output or without the callback, at least 256. Worked
// out in 64 bits so that a caller can see a value that no longer fits the settings.
std::int64_t OutputBlockBytes(std::int64_t rate, std::int64_t milliseconds, std::int64_t bytes_per_frame,
                              bool doubled);
// The milliseconds shown for a stored block: bytes x 1000 / rate / bytes per frame, halved where applying
// doubles it, so that applying the shown value stores the same block again.
std::int32_t ShownBlockMilliseconds(std::int64_t block_bytes, std::int64_t rate, std::int64_t bytes_per_frame,
                                    bool halved);
// Whether an output at `rate` with blocks of `milliseconds` keeps its block and buffer sizes, and the mixer's
// second of history in frames, within the settings' 32 bits.
bool OutputFitsSettings(std::uint32_t rate, std::int32_t milliseconds, std::int32_t bytes_per_frame,
                        bool doubled, std::int32_t buffer_count);

// The Wave Export presets: 0 "(User defined)", 1 "Fast quality", 2 "CD quality", 3 "DAT quality",
// 4 "CD mastering", 5 "DAT mastering". The format items are those of the format list (0 "8-bit Mono" ..
// 5 "24-bit Stereo").
int ExportPresetFor(int format_item, std::uint64_t rate);
struct PresetChoice {
  int format_item;
  int rate_item;  // of "11 025 Hz", "22 050 Hz", "44 100 Hz", "48 000 Hz", "96 000 Hz"
};
std::optional<PresetChoice> ExportPresetChoice(int preset);

// The output devices as the options dialog lists them.
enum class DeviceKind { WaveOut, DirectSound, ASIO, ReWire };
struct OutputDeviceEntry {
  std::string Name;
  DeviceKind Kind;
};
// The wave out devices from the mapper on, the "DX: " devices, "ASIO: " and each driver, then "ReWire".
std::vector<OutputDeviceEntry> OutputDeviceEntries();

// The MIDI input's note for the key list: only 1 to 96 name a note.
bool AcceptedFunctionKey(std::uintptr_t value);

// The text of a function key's note: "--" for none.
std::string FunctionKeyText(std::uint8_t note);

}  // namespace sorv
