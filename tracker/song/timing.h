#pragma once
// The song's time base: how beats per minute, ticks, lines and samples relate, and the measurement of the
// play time of order positions (OrderDurations), which the transport and the views show.
#include <cstdint>
#include <string>

namespace sorv {

// 44 100 Hz x 60: samples per minute at the header's reference rate.
inline constexpr double kSamplesPerMinute44100 = 2646000.0;
// 44 100 Hz x 2.5: the FastTracker tempo rule, samples per tick = this / BPM.
inline constexpr double kFTTempoSamples44100 = 110250.0;
inline constexpr double kReferenceRate = 44100.0;

// Carries the timing from one order position to the next while measuring. The measurement changes it in
// place, so a caller can bring it up to a row and measure on from there.
struct MeasureState {
  std::uint8_t TicksPerLine = 6;
  std::uint8_t LinesPerBeat = 4;
  std::uint16_t OrderPosition = 0;
  float SamplesPerTick = 882.0f;  // at the rate the measurement is given
  std::uint16_t LoopStartRow = 0;
  std::uint8_t LoopCounter = 0;
  bool LoopActive = false;
};

// Samples per tick at 44 100 Hz for a tempo: 2 646 000 / (ticks x lines x BPM), or in FT2 mode 110 250 /
// BPM with the BPM rounded to an integer. 0 when the values give no tempo.
double SamplesPerTickForTempo(double bpm, int ticks_per_line, int lines_per_beat, bool ft2);
// The header's tempo from its samples per tick at 44 100 Hz (the inverse of the above); 0 for no tempo.
double HeaderTempo(double samples_per_tick, int ticks_per_line, int lines_per_beat, bool ft2);
// The header's tempo as the header shows it, with 3 decimals.
std::string HeaderTempoText(double samples_per_tick, int ticks_per_line, int lines_per_beat, bool ft2);
// The header's samples per tick at 44 100 Hz scaled to a mixing rate.
double MixRateSamplesPerTick(double header_samples_per_tick, std::uint32_t mix_rate);
// The tempo heard at the mixing rate, and the tempo field's hint: 4 decimals and " BPM".
double ActualTempo(std::uint32_t mix_rate, int ticks_per_line, int lines_per_beat, double samples_per_tick);
std::string TempoHint(std::uint32_t mix_rate, int ticks_per_line, int lines_per_beat,
                      double samples_per_tick);
// The playback step of a tempo-synchronised sample, so that one of its beats lasts one song beat.
double SynchronisedSampleStep(double samples_per_beat, double samples_per_tick, double tempo_factor,
                              int ticks_per_line, int lines_per_beat);

// Measures the state's order position from first_row up to end_row (0 = the pattern's end) and moves the
// state on to the next position. Returns the play time in samples at `rate`, rounded down, or with
// count_rows the number of rows played (repeats counted). A whole measured position (end_row 0, time) is
// also stored in OrderDurations.
std::uint32_t MeasureOrderPosition(MeasureState& state, std::uint32_t rate, std::uint16_t first_row,
                                   std::uint16_t end_row, bool count_rows);

// Measures the positions from first while below last, starting from the header's ticks and lines and the
// player's samples per tick, at the mixing rate.
void MeasureOrderRange(std::uint16_t first, std::uint16_t last);

// The tempo over the next beat from play_row of CurPosition; the header's measured tempo when that beat
// would leave the pattern.
float CurrentBPM(std::uint16_t play_row);

}  // namespace sorv
