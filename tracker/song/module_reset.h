#pragma once
// Bringing the song into its defined states: the start-up initialisation, the reset of the whole song or of
// its parts, the defaults of one instrument and one sample, and the small bookkeeping that the editors call
// when they rename, delete or resize things.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/song/song_services.h"

namespace sorv {

inline constexpr std::uint32_t kResetPatterns = 1;  // patterns, orders, tracks and automation
inline constexpr std::uint32_t kResetInstruments = 2;
inline constexpr std::uint32_t kResetSamples = 4;
inline constexpr std::uint32_t kResetAll =
    255;  // with all three bits: also header, message, pictures, plug-ins

// Flags of DeleteInstrument and DeleteSample.
inline constexpr std::uint32_t kDeleteAskAboutSamples = 0;
inline constexpr std::uint32_t kDeleteWithSamples = 1;
inline constexpr std::uint32_t kDeleteKeepSamples = 2;
inline constexpr std::uint32_t kDeleteQuiet = 4;  // no window is updated

inline constexpr std::uint8_t kHalveRows = 0;
inline constexpr std::uint8_t kDoubleRows = 1;

inline constexpr std::uint8_t kOptionConfirmLinkedSampleDelete = 12;
inline constexpr int kDisplayHexadecimal = 3;

void InitModuleData();
// Shutdown: frees every pattern, drum pattern, sample and automation block of the song.
void FreeSongBuffers();
void ResetModule(std::uint32_t flags);
void ResetInstrument(std::uint8_t instrument, bool skip_filter);
void ResetSample(std::uint8_t instrument, std::uint16_t sample, bool ft2);
void SetTrackCount(std::uint16_t count);

bool NoteMapUsesEntry(std::uint8_t instrument, std::uint8_t entry);
void SetInstrumentName(std::uint8_t instrument, bool ft2, std::string_view name);
void SetSampleName(std::uint8_t instrument, std::uint16_t sample, bool ft2, std::string_view name);
void DeleteInstrument(std::uint8_t instrument, bool ft2, std::uint32_t flags);
void DeleteSample(std::uint8_t instrument, std::uint16_t sample, bool ft2, std::uint32_t flags);
void ResizePatternRows(std::uint8_t pattern, bool ft2, std::uint8_t direction);
void ConvertMessageLineBreaks();

// The main window's view of the song; RefreshModuleDisplayFT2 is the FT2-mode form.
ModuleDisplay BuildModuleDisplay(bool ft2);
void RefreshModuleDisplay();
void RefreshModuleDisplayFT2();

std::vector<InstrumentListRow> BuildInstrumentList();
int InstrumentIcon(std::uint8_t instrument);
void RefreshInstrumentList();
void UpdateInstrumentIcon(std::uint8_t instrument);
void RefreshInstrumentStates();

// "Pattern 0A"; two upper-case hexadecimal digits.
std::string DefaultPatternName(int pattern);
std::string HexByte(unsigned value);

}  // namespace sorv
