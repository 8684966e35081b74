/*
 * Converts between tempos and samples per tick, and measures how long order positions last by
 * walking their patterns. MeasureOrderPosition reads the commands of each row into a Measure, adds
 * up the row's samples, then writes tempo, loop state and the next position back to the caller's
 * MeasureState. Calling it again with the same state therefore continues where the song would go.
 * MeasureOrderRange does this to fill OrderDurations, and CurrentBPM measures a single beat from
 * the playing row. Song data and the engine's rate come from globals, so they must be set up
 * before measuring.
 */
#include "tracker/song/timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tracker/song/effect_numbers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

// Guards the divisions below: zero, negative, infinite and NaN values are refused, and the callers
// return 0 instead.
bool Usable(double v) {
  return std::isfinite(v) && v > 0.0;
}

std::string FixedText(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Pattern loops can feed each other (two tracks ending the same loop re-arm it on every pass), so the
// measurement gives up looping after this many jumps in one position instead of running forever.
constexpr int kMaxLoopJumps = 4096;

enum class CellKind { kNone, kFastTracker, kImpulseTracker, kSetTempo };

struct CellCommand {
  CellKind kind = CellKind::kNone;
  std::uint8_t effect = 0;  // FastTracker effect number or Impulse Tracker letter
  std::uint8_t value = 0;
  std::uint8_t param1 = 0;
  std::uint8_t param2 = 0;
};

// Brings both cell layouts to one form. FT2 cells hold the effect in byte 3 and its value in byte
// 4; the other layout has a command in byte 4 that decides how bytes 5 and 6 are read.
CellCommand ReadCommand(const std::uint8_t* pattern, int row, int track, bool ft2) {
  CellCommand c;
  if (ft2) {
    const std::uint8_t* cell = pattern + row * kXMRowBytes + track * kXMCellBytes;
    c.kind = CellKind::kFastTracker;
    c.effect = cell[3];
    c.value = cell[4];
    return c;
  }
  const std::uint8_t* cell = pattern + row * kRowBytes + track * kCellBytes;
  c.param1 = cell[5];
  c.param2 = cell[6];
  switch (cell[4]) {
    case kCmdFastTracker:
      c.kind = CellKind::kFastTracker;
      // The second parameter holds the effect and the first its value, the reverse of the order in
      // an FT2 cell.
      c.effect = c.param2;
      c.value = c.param1;
      break;
    case kCmdImpulseTracker:
      c.kind = CellKind::kImpulseTracker;
      c.effect = c.param2;
      c.value = c.param1;
      break;
    case kCmdSetTempoLpbTicks:
      c.kind = CellKind::kSetTempo;
      break;
    default:
      break;
  }
  return c;
}

// The running values of one measurement; written back to the state at the end.
struct Measure {
  double rate;
  int ticks;
  int lines;
  double spt;
  int position;
  int loop_start;
  int loop_counter;
  bool loop_active;
  int jumps = 0;
  // Row of the latest loop jump, -1 while there was none; decides at the end whether the loop
  // state is carried on.
  int last_jump_row = -1;

  // Per row.
  int repeat = 0;
  bool repeat_set = false;
  int extra_ticks = 0;
  bool extra_set = false;
  bool end_pattern = false;
  // Set when the remaining tracks of the row must not be read. The track loop clears it before
  // each cell, so StartRow does not.
  bool skip_cells = false;
  int next_row = 0;

  void StartRow(int r) {
    repeat = 0;
    repeat_set = false;
    extra_ticks = 0;
    extra_set = false;
    end_pattern = false;
    next_row = r + 1;
  }

  // Only forward jumps count, so measuring a range must come to an end; a jump backwards or to the
  // same position is ignored and the rows run on. The position is kept one below the target
  // because the final write-back adds one. With several jumps in a row the furthest wins: 5 then 3
  // leaves position at 4, and 3 is not above it.
  void PositionJump(int target) {
    if (target > position) {
      position = target - 1;
      end_pattern = true;
    }
  }

  // Value 0 marks the start row, any other value ends the loop and gives the number of jumps back.
  // With 2, the counter goes 2, 1, 0: two jumps, so the rows are measured three times. Passing the
  // start mark again leaves the counter alone, which is what lets the loop finish.
  void PatternLoop(int x, int r) {
    if (x == 0) {
      loop_active = true;
      loop_start = r;
      return;
    }
    if (!loop_active) {
      skip_cells = true;
      return;
    }
    if (loop_counter == 0) {
      loop_counter = x;
    } else if (--loop_counter == 0) {
      loop_active = false;
      return;
    }
    // Dropping the counter along with the loop keeps a leftover count from reaching the next loop.
    if (++jumps > kMaxLoopJumps) {
      loop_active = false;
      loop_counter = 0;
      return;
    }
    next_row = loop_start;
    last_jump_row = r;
  }

  void PatternDelay(int x) {
    // The first delay in a row wins, even one of 0; later tracks cannot change it.
    if (!repeat_set) {
      repeat = x;
      repeat_set = true;
    }
  }

  // Ticks per second are value / 2.5, so at rate 44100 a value of 125 gives 882 samples per tick.
  void Tempo(int value) { spt = rate * 2.5 / value; }

  void FastTracker(std::uint8_t effect, std::uint8_t value, int r) {
    switch (effect) {
      case kFTPositionJump:
        PositionJump(value);
        break;
      case kFTPatternBreak:
        // The row named by the break's value is not used; only the end of this pattern matters
        // here.
        end_pattern = true;
        break;
      case kFTExtended:
        if (value >> 4 == kFTEPatternLoop) PatternLoop(value & 15, r);
        if (value >> 4 == kFTEPatternDelay) PatternDelay(value & 15);
        break;
      case kFTSpeedTempo:
        // One effect carries two settings: values from kFirstTempoValue up are tempos, smaller
        // ones ticks per row, and 0 changes nothing.
        if (value >= kFirstTempoValue) {
          Tempo(value);
        } else if (value != 0) {
          ticks = value;
        }
        break;
      default:
        break;
    }
  }

  void ImpulseTracker(std::uint8_t letter, std::uint8_t value, int r) {
    switch (letter) {
      case kITSetSpeed:
        // The player takes speeds up to 32, so the measurement does too.
        if (value >= 1 && value <= 32) ticks = value;
        break;
      case kITPositionJump:
        PositionJump(value);
        break;
      case kITPatternBreak:
        end_pattern = true;
        break;
      case kITSpecial:
        switch (value >> 4) {
          case kITSFinePatternDelay:
            if (!extra_set) {
              extra_ticks = value & 15;
              extra_set = true;
            }
            break;
          case kITSPatternLoop:
            PatternLoop(value & 15, r);
            break;
          case kITSPatternDelay:
            PatternDelay(value & 15);
            break;
          default:
            break;
        }
        break;
      case kITTempo:
        if (value >= kFirstTempoValue) Tempo(value);
        break;
      default:
        break;
    }
  }

  // Command 15 as the player runs it: new ticks and lines keep the tempo in beats per minute unless the
  // command also names a tempo (16 or more), so the rows last what they last when played.
  void SetTempo(std::uint8_t lo, std::uint8_t hi) {
    // The beat must be measured before ticks and lines change. With 6 ticks, 4 lines and 882
    // samples per tick at rate 44100 it is 21168 samples, or 125 BPM. Setting 3 ticks then gives
    // 1764 samples per tick, and a row still lasts 5292 samples.
    const double old_beat = double(ticks) * lines * spt;
    if ((lo & 15) != 0) ticks = lo & 15;
    if ((lo >> 4) != 0) lines = lo >> 4;
    const double bpm = hi >= 16 ? double(hi) : (Usable(old_beat) ? rate * 60.0 / old_beat : 0.0);
    if (Usable(bpm)) spt = rate * 60.0 / ticks / lines / bpm;
  }
};

std::uint32_t ClampToU32(double v) {
  // Written as a negated test so that NaN also gives 0; converting NaN to an integer is undefined.
  if (!(v > 0.0)) return 0;
  if (v >= double(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// FT2 mode rounds the tempo to a whole number and leaves ticks and lines out of it; otherwise the
// tempo counts beats of ticks_per_line * lines_per_beat ticks.
double SamplesPerTickForTempo(double bpm, int ticks_per_line, int lines_per_beat, bool ft2) {
  if (ft2) {
    const double whole = std::round(bpm);
    return Usable(whole) ? kFTTempoSamples44100 / whole : 0.0;
  }
  const double beat = double(ticks_per_line) * lines_per_beat * bpm;
  return Usable(beat) ? kSamplesPerMinute44100 / beat : 0.0;
}

// Tempo and samples per tick are each a constant divided by the other, so this has the same shape
// as SamplesPerTickForTempo, without the rounding.
double HeaderTempo(double samples_per_tick, int ticks_per_line, int lines_per_beat, bool ft2) {
  if (ft2) return Usable(samples_per_tick) ? kFTTempoSamples44100 / samples_per_tick : 0.0;
  const double beat = double(ticks_per_line) * lines_per_beat * samples_per_tick;
  return Usable(beat) ? kSamplesPerMinute44100 / beat : 0.0;
}

std::string HeaderTempoText(double samples_per_tick, int ticks_per_line, int lines_per_beat, bool ft2) {
  return FixedText(HeaderTempo(samples_per_tick, ticks_per_line, lines_per_beat, ft2), 3);
}

// Header values are stated at kReferenceRate; scaling by the mix rate keeps a tick equally long in
// time.
double MixRateSamplesPerTick(double header_samples_per_tick, std::uint32_t mix_rate) {
  return header_samples_per_tick * mix_rate / kReferenceRate;
}

// Takes samples per tick at the mix rate, not the header value: 882 at 44100 with 6 ticks and 4
// lines gives 125.
double ActualTempo(std::uint32_t mix_rate, int ticks_per_line, int lines_per_beat, double samples_per_tick) {
  const double beat = double(ticks_per_line) * lines_per_beat * samples_per_tick;
  return Usable(beat) ? double(mix_rate) * 60.0 / beat : 0.0;
}

std::string TempoHint(std::uint32_t mix_rate, int ticks_per_line, int lines_per_beat,
                      double samples_per_tick) {
  return FixedText(ActualTempo(mix_rate, ticks_per_line, lines_per_beat, samples_per_tick), 4) + " BPM";
}

double SynchronisedSampleStep(double samples_per_beat, double samples_per_tick, double tempo_factor,
                              int ticks_per_line, int lines_per_beat) {
  // Output samples in one beat. A sample holding 42336 frames per beat against a beat of 21168
  // gets step 2, so both beats end together.
  const double beat = samples_per_tick * tempo_factor * ticks_per_line * lines_per_beat;
  return Usable(beat) ? samples_per_beat / beat : 0.0;
}

std::uint32_t MeasureOrderPosition(MeasureState& state, std::uint32_t rate, std::uint16_t first_row,
                                   std::uint16_t end_row, bool count_rows) {
  const int measured = state.OrderPosition;
  // Partial measurements and row counts must not replace a stored duration, which is in samples
  // for the position.
  const bool store = end_row == 0 && !count_rows && measured < kOrderSlots;

  const std::uint8_t* pattern = nullptr;
  int rows = 0;
  if (measured < kOrderSlots) {
    const std::uint8_t p = OrderList[measured];
    pattern = PatternData[p];
    rows = std::clamp<int>(PatternRows[p], 0, kMaxRows);
  }
  if (pattern == nullptr) {
    // Moving on even without a pattern keeps the loop in MeasureOrderRange from standing still.
    ++state.OrderPosition;
    if (store) OrderDurations[measured] = 0;
    return 0;
  }

  int last = rows;
  if (end_row != 0 && end_row < last) last = end_row;
  const int tracks = std::clamp<int>(TrackCount, 0, kMaxTracks);

  Measure m{.rate = double(rate),
            .ticks = state.TicksPerLine,
            .lines = state.LinesPerBeat,
            .spt = state.SamplesPerTick,
            .position = measured,
            .loop_start = state.LoopStartRow,
            .loop_counter = state.LoopCounter,
            .loop_active = state.LoopActive};
  double total = 0.0;
  int ended_at = -1;
  for (int r = first_row; r < last;) {
    m.StartRow(r);
    for (int t = 0; t < tracks; ++t) {
      const CellCommand c = ReadCommand(pattern, r, t, FT2Mode);
      m.skip_cells = false;
      switch (c.kind) {
        case CellKind::kFastTracker:
          m.FastTracker(c.effect, c.value, r);
          break;
        case CellKind::kImpulseTracker:
          m.ImpulseTracker(c.effect, c.value, r);
          break;
        case CellKind::kSetTempo:
          m.SetTempo(c.param1, c.param2);
          break;
        case CellKind::kNone:
          break;
      }
      if (m.skip_cells) break;
    }
    if (count_rows) {
      total += m.repeat + 1;
    } else {
      // Added after all tracks are read, so a tempo in the last track counts for the whole row. A
      // delay of 1 doubles the row, its extra ticks included.
      total += (m.repeat + 1) * m.spt * (m.ticks + m.extra_ticks);
    }
    ended_at = r;
    // Tested before next_row is taken, so a break or position jump wins over a loop jump in the
    // same row.
    if (m.end_pattern) break;
    r = m.next_row;
  }

  state.TicksPerLine = static_cast<std::uint8_t>(m.ticks);
  state.LinesPerBeat = static_cast<std::uint8_t>(m.lines);
  state.SamplesPerTick = static_cast<float>(m.spt);
  // If the pattern was left inside a loop before reaching its end row again, as with a jump at row
  // 8 and a break at row 5 on the next pass, the state keeps the loop values it came in with.
  if (ended_at >= m.last_jump_row) {
    state.LoopStartRow = static_cast<std::uint16_t>(m.loop_start);
    state.LoopCounter = static_cast<std::uint8_t>(m.loop_counter);
    state.LoopActive = m.loop_active;
  }
  state.OrderPosition = static_cast<std::uint16_t>(m.position + 1);

  const std::uint32_t result = ClampToU32(total);
  if (store) OrderDurations[measured] = result;
  return result;
}

// Tempo and loops carry from one position to the next through the shared state. Positions passed
// over by a forward jump are not measured and keep their old durations; nothing happens when first
// is not below last.
void MeasureOrderRange(std::uint16_t first, std::uint16_t last) {
  MeasureState state;
  state.TicksPerLine = static_cast<std::uint8_t>(std::min<int>(TicksPerLine, 255));
  state.LinesPerBeat = static_cast<std::uint8_t>(std::min<int>(LinesPerBeat, 255));
  state.SamplesPerTick = static_cast<float>(Engine().SamplesPerTick());
  state.OrderPosition = first;
  const std::uint32_t rate = Engine().MixRate();
  while (state.OrderPosition < last) MeasureOrderPosition(state, rate, 0, 0, false);
}

float CurrentBPM(std::uint16_t play_row) {
  // Zero lines would make the end row equal play_row, and at row 0 that means "to the end of the
  // pattern" to MeasureOrderPosition.
  if (CurPosition >= kOrderSlots || LinesPerBeat == 0) return MeasuredTempo;
  const std::uint8_t p = OrderList[CurPosition];
  const int end = int{play_row} + LinesPerBeat;
  // The beat must lie wholly inside the pattern; near its end the last MeasuredTempo is returned
  // instead.
  if (PatternData[p] == nullptr || PatternRows[p] < end) return MeasuredTempo;
  MeasureState state;
  state.TicksPerLine = static_cast<std::uint8_t>(std::min<int>(TicksPerLine, 255));
  state.LinesPerBeat = static_cast<std::uint8_t>(std::min<int>(LinesPerBeat, 255));
  state.SamplesPerTick = static_cast<float>(Engine().SamplesPerTick());
  state.OrderPosition = CurPosition;
  const std::uint32_t rate = Engine().MixRate();
  const std::uint32_t samples =
      MeasureOrderPosition(state, rate, play_row, static_cast<std::uint16_t>(end), false);
  if (samples == 0) return MeasuredTempo;
  // Delays and tempo changes within the beat lengthen or shorten it, so they show in the result:
  // 21168 samples at 44100 give 125, twice as many give 62.5.
  return static_cast<float>(double(rate) * 60.0 / samples);
}

}  // namespace sorv
