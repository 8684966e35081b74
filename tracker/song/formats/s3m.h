#pragma once
// Scream Tracker 3 modules (".s3m", magic "SCRM" at offset 44), read into the song in FT2 mode: each S3M
// instrument becomes an instrument with one sample, and the patterns become 5-byte cells whose effects are
// translated into FastTracker effects. There is no S3M writer.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tracker/song/formats/it.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {

inline constexpr int kS3MChannels = 32;
inline constexpr int kS3MRows = 64;

// A FastTracker effect (0 to 9, then 10 = A onward) and its parameter.
struct FTEffect {
  std::uint8_t Effect = 0;
  std::uint8_t Param = 0;
  friend bool operator==(const FTEffect&, const FTEffect&) = default;
};

// The per-channel memory of the slides D, E and F: a 0 parameter repeats the channel's last one of the
// same command.
class S3MParameterMemory {
 public:
  // The parameter to use for command (letter number) and parameter on the channel (0 to 31).
  std::uint8_t RememberS3MParameter(int channel, std::uint8_t command, std::uint8_t parameter);

 private:
  struct Entry {
    std::uint8_t Command = 0;
    std::uint8_t Parameter = 0;
  };
  std::array<Entry, kS3MChannels> last_{};
};

// The FastTracker effect of an S3M command (letter number, 1 = A) and parameter on a channel.
FTEffect ConvertS3MEffect(std::uint8_t command, std::uint8_t parameter, int channel,
                          S3MParameterMemory& memory);
// The FT2-mode note of an S3M note byte (0 for none).
std::uint8_t ConvertS3MNote(std::uint8_t note);
// The XM volume-column byte of an S3M volume.
std::uint8_t ConvertS3MVolume(std::uint8_t volume);

// A new 256-row FT2-mode pattern of the packed rows (at most `rows`, up to the data's end); raises
// track_count to the highest channel used + 1. Empty only when memory runs out.
PatternBuffer UnpackS3MPattern(std::span<const std::uint8_t> packed, int rows, std::uint16_t& track_count,
                               S3MParameterMemory& memory);

struct S3MImportInstrument {
  bool Read = false;  // an "SCRS" record was read
  bool HasData = false;
  std::string Name;
  TXMSampleHeader Header{};
  SampleBlock Data;
};

// A module read from an S3M file image, not yet in the song.
struct S3MImport {
  std::string Title;
  std::uint16_t TicksPerLine = 6;
  std::uint16_t Tempo = 125;
  std::array<std::uint8_t, kOrderSlots> Orders{};
  std::uint16_t SongLength = 0;
  std::uint16_t TrackCount = 2;
  std::uint16_t InstrumentCount = 0;
  std::uint16_t PatternCount = 0;
  std::vector<S3MImportInstrument> Instruments;  // entry 0 is instrument 1
  std::vector<PatternBuffer> Patterns;
};

// Reads an S3M file image (the module from its first byte) without touching the song.
ModuleImportError BuildS3MImport(std::span<const std::uint8_t> file, S3MImport& result);

// Replaces the song with a built import in FT2 mode; the buffers move into the song. The caller has
// suspended playback.
void ApplyS3MImport(S3MImport& import);

// Loads an S3M file (from ModuleStartOffset on) as a new module. False, with the reason shown, when the file
// cannot be read or is no valid S3M module; the song is then left as it was.
bool ImportS3MModule(const std::filesystem::path& file);

}  // namespace sorv
