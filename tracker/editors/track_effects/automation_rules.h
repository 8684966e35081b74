#pragma once
// What the automation editor does to the song's automation tables apart from its controls: envelope
// presence and its blocks, the value ranges, the graph's pixel mapping and play line, the point edits, the
// menu commands and the presets, and the envelope clipboard.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tracker/song/track_model.h"

namespace sorv {

inline constexpr int kMasterTarget = 72;
inline constexpr int kAutoVolumeEnvelope = 8;
inline constexpr int kGraphMargin = 4;

// The envelope, or nullptr while the target has no block in the pattern.
TAutomationEnvelope* AutomationEnvelopeAt(int pattern, int target, int envelope);
// Sets or clears the envelope's mask bit. A new block is zero-filled before its pointer is stored, and a
// track target then records its current effect as the automated one; a block whose mask became 0 is taken
// out under the audio lock (the player reads it without the lock) and freed after. False when the mask
// did not change or no block could be had.
bool SetEnvelopePresent(int pattern, int target, int envelope, bool present);
// A target whose mask says envelopes exist but has no block gets one (zero-filled).
void EnsureEnvelopeBlock(int pattern, int target);

struct AutomationRange {
  int Min = 0, Max = 0;
  bool Empty() const { return Min >= Max; }
};
// Envelopes 0-7 of a track take the automated effect's parameter, or, while the target has no block, the
// track's current effect (which a new block records).
AutomationRange AutomationValueRange(int pattern, int target, int envelope);

// The envelope numbers the target offers, in tree order.
std::vector<int> AutomationEnvelopeNumbers(int pattern, int target, int plugin_params);

// ---- Graph --------------------------------------------------------------------------------------------

int GraphX(double position, int lines, int width);
int GraphY(double value, AutomationRange range, int height);
// The mouse's position and value, clamped to the envelope's ranges (not rounded).
double GraphPosition(int x, int lines, int width);
double GraphValue(int y, AutomationRange range, int height);
// The play line at (line, tick); ticks per line is taken as at least 1.
int PlayLineX(int line, int tick, int lines, int ticks_per_line, int width);
// Beat lines: multiples of the lines per beat, taken as at least 1.
bool IsBeatLine(int line, int lines_per_beat);
// Track targets 0-63 draw double grid lines at rows whose cell on the track holds a note.
bool GridLineIsDouble(int pattern, int target, int line);

// ---- Point edits and commands -------------------------------------------------------------------------

// A point at the pointer's position and value rounded to the nearest (halves to the even one); an empty
// envelope takes it at position 0; refused at 64 points or on an existing position. The envelope becomes
// present first. False when refused.
bool AddAutomationPoint(int pattern, int target, int envelope, double position, double value);
// Deletes point `index`; the last point gone makes the envelope absent.
bool DeleteAutomationPoint(int pattern, int target, int envelope, int index);
// The value edit's text: a "%" makes it a share of the range (cut to whole numbers), otherwise the number
// clamped to the range.
int AutomationValueFromText(std::string_view text, AutomationRange range);
// Presets (tag 0 linear fade-in, 1 linear fade-out, 2 logarithmic fade-in, 3 logarithmic fade-out).
std::vector<TAutomationPoint> AutomationPresetPoints(int tag, int lines, AutomationRange range);
bool ApplyAutomationPreset(int pattern, int target, int envelope, int tag);
// Two points at the first point's value, at 0 and at the last line.
bool MakeAutomationFlat(int pattern, int target, int envelope);
// The first point takes the last value of the same envelope in the pattern at the previous order position.
bool StartWithPreviousValue(int order_position, int target, int envelope);
bool DeleteAutomationEnvelope(int pattern, int target, int envelope);

// The clipboard: a copy of the envelope and the line count and value range it was copied from.
struct AutomationClipboard {
  TAutomationEnvelope Envelope{};
  std::uint16_t Zero = 0, Lines = 0, Min = 0, Max = 0;
};
extern std::optional<AutomationClipboard> EnvelopeClipboard;
bool CopyAutomationEnvelope(int pattern, int target, int envelope);
bool CutAutomationEnvelope(int pattern, int target, int envelope);
// The copied points mapped from the clipboard's lines and range to the pattern's and the envelope's.
bool PasteAutomationEnvelope(int pattern, int target, int envelope);

}  // namespace sorv
