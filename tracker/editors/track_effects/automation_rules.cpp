/*
 * Applies the automation editor's changes straight to the song's automation tables, without
 * touching a control. A slot is a pattern, a target and an envelope number: its mask bit says the
 * envelope is present, and the target's block of envelopes is given back when the last bit is
 * cleared. Edits that may create an envelope make it present first, then change its points and
 * store the count after them. The graph functions are plain arithmetic between lines, values and
 * pixels, and the clipboard keeps its own copy of the points.
 */
#include "tracker/editors/track_effects/automation_rules.h"

#include <algorithm>
#include <cmath>

#include "tracker/engine/track_effects.h"
#include "tracker/shell/pattern/envelope_graph.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/text_routines.h"

namespace sorv {

// Empty until the first copy or cut. The points are held by value, so deleting the source envelope
// or its block leaves them intact.
std::optional<AutomationClipboard> EnvelopeClipboard;

namespace {

// ManagerFor hands automation points to the envelope manager in place, without converting them, so
// a change to the layout of either struct has to be made in both.
static_assert(sizeof(TEnvelopePoint) == sizeof(TAutomationPoint));

bool ValidSlot(int pattern, int target, int envelope) {
  return pattern >= 0 && pattern < 256 && target >= 0 && target < kAutomationTargets && envelope >= 0 &&
         envelope < kAutomationEnvelopesPerTarget;
}

// The pattern is not checked here: callers get past ValidSlot first. The floor of 1 keeps a
// pattern without rows from giving a zero length.
int Lines(int pattern) {
  return std::max<int>(PatternRows[static_cast<std::size_t>(pattern)], 1);
}

// Envelope-point view of an automation envelope for the graph's point rules.
TEnvelopeManager ManagerFor(TAutomationEnvelope& env, int lines, AutomationRange range) {
  // Points aliases the envelope's own storage, so the manager's edits land in the song at once,
  // while PointCount is only a copy. A caller that adds or deletes must store the manager's new
  // count back in the envelope.
  TEnvelopeManager m;
  m.SetRangeX(lines);
  m.SetMinY(range.Min);
  m.SetMaxY(range.Max);
  m.Points = reinterpret_cast<TEnvelopePoint*>(env.Points);
  m.Capacity = kAutomationPoints;
  m.PointCount = static_cast<int>(std::min<std::uint32_t>(env.PointCount, kAutomationPoints));
  return m;
}

// Replaces all points and drops those beyond the capacity. Going from 17 points to 2 lowers the
// count before the copy; going from 2 to 17 leaves it at 2 until all 17 are written.
void StorePoints(TAutomationEnvelope& env, const std::vector<TAutomationPoint>& points) {
  const std::size_t n = std::min<std::size_t>(points.size(), kAutomationPoints);
  // The player reads point by point; the count goes last so it never runs past the points written.
  if (n < env.PointCount) env.PointCount = static_cast<std::uint32_t>(n);
  std::copy_n(points.begin(), n, env.Points);
  env.PointCount = static_cast<std::uint32_t>(n);
}

// The envelope made present, or nullptr.
TAutomationEnvelope* PresentEnvelope(int pattern, int target, int envelope) {
  // The result of SetEnvelopePresent is ignored because false also means the bit was already set;
  // the lookup below tells whether there is a block.
  if (!ValidSlot(pattern, target, envelope)) return nullptr;
  SetEnvelopePresent(pattern, target, envelope, true);
  return AutomationEnvelopeAt(pattern, target, envelope);
}

}  // namespace

// A pointer comes back as soon as the target has a block, even if this envelope's own bit is
// clear, so a caller that needs presence must test the mask too. The pointer dies with the block
// when the target's mask becomes 0.
TAutomationEnvelope* AutomationEnvelopeAt(int pattern, int target, int envelope) {
  if (!ValidSlot(pattern, target, envelope)) return nullptr;
  TAutomationBlock* block = AutomationTable[pattern][target].Envelopes;
  return block != nullptr ? &(*block)[static_cast<std::size_t>(envelope)] : nullptr;
}

void EnsureEnvelopeBlock(int pattern, int target) {
  if (!ValidSlot(pattern, target, 0)) return;
  TAutomationTarget& t = AutomationTable[pattern][target];
  if (t.Envelopes != nullptr) return;
  AutomationBlock fresh = AutomationBlock::Allocate();  // zero-filled before anyone can see it
  if (!fresh) return;
  // The allocation is done by now, so the audio lock is held for a few stores only. A failed
  // allocation has returned above with the target unchanged.
  AudioLockGuard lock;
  t.Envelopes = fresh.Release();
  if (target < kTrackSlots) AutomationEffectIndex[pattern][target] = Tracks[target].EffectIndex;
}

bool SetEnvelopePresent(int pattern, int target, int envelope, bool present) {
  if (!ValidSlot(pattern, target, envelope)) return false;
  TAutomationTarget& t = AutomationTable[pattern][target];
  const std::uint32_t bit = 1u << envelope;
  const std::uint32_t mask = present ? (t.Mask | bit) : (t.Mask & ~bit);
  // This runs before the unchanged-mask test, so a target whose bit is set but whose block is
  // missing gets its block even though the call then returns false. It also means a new bit is
  // never set without a block behind it.
  if (present && t.Envelopes == nullptr) {
    EnsureEnvelopeBlock(pattern, target);
    if (t.Envelopes == nullptr) return false;
  }
  if (mask == t.Mask) return false;
  TAutomationBlock* gone = nullptr;
  {
    AudioLockGuard lock;
    t.Mask = mask;
    // With mask 0x108, clearing envelope 8 leaves 0x008 and the block stays; with 0x100 it leaves
    // 0 and the whole block is detached. Otherwise gone stays null.
    if (mask == 0) {
      gone = t.Envelopes;
      t.Envelopes = nullptr;
    }
  }
  AutomationBlock::Free(gone);
  return true;
}

// An empty range is the answer for an envelope the target does not offer, and callers use it to
// refuse edits. Track targets from 64 up have the volume and effect envelopes but not 10-13.
AutomationRange AutomationValueRange(int pattern, int target, int envelope) {
  if (!ValidSlot(pattern, target, envelope)) return {};
  if (target >= kFirstPluginTarget) return {0, 32768};
  if (envelope == kAutoVolumeEnvelope) return {0, target == kMasterTarget ? 32768 : 65535};
  if (envelope < 8 && target < kMasterTarget) {
    // Without a block yet, the effect that a new block would record.
    const int effect = AutomationTable[pattern][target].Envelopes != nullptr
                           ? AutomationEffectIndex[pattern][target]
                           : Tracks[target].EffectIndex;
    // The modulo keeps a stored effect number within the table. Max is cut to its low 16 bits, as
    // point values are 16-bit; a parameter whose range is then empty is not offered in the tree.
    const TTrackEffectParam& p = TrackEffects[effect % kTrackEffectSlots].Params[envelope];
    return {p.Min, static_cast<int>(p.Max & 0xFFFF)};
  }
  if (target < 64) {
    switch (envelope) {
      case 10:
        return {100, 11000};
      case 11:
        return {0, 128};
      case 12:
      case 13:
        return {0, 255};
      default:
        break;
    }
  }
  return {};
}

// Volume comes first, then the effect parameters in use, then 10-13. A track below 64 whose effect
// has no parameters gives 8, 10, 11, 12, 13; the master gives 8 alone.
std::vector<int> AutomationEnvelopeNumbers(int pattern, int target, int plugin_params) {
  std::vector<int> out;
  if (target >= kFirstPluginTarget) {
    for (int n = 0; n < std::min(plugin_params, kAutomationEnvelopesPerTarget); ++n) out.push_back(n);
    return out;
  }
  out.push_back(kAutoVolumeEnvelope);
  if (target == kMasterTarget) return out;
  for (int n = 0; n < 8; ++n)
    if (!AutomationValueRange(pattern, target, n).Empty()) out.push_back(n);
  if (target < 64)
    for (int n = 10; n <= 13; ++n) out.push_back(n);
  return out;
}

// With 64 lines and a width of 640, position 32 gives 4 + 320 = 324. The width does not include
// the margin.
int GraphX(double position, int lines, int width) {
  return kGraphMargin + static_cast<int>(position * width / std::max(lines, 1));
}

// Pixels grow downwards, so Max lies at the top margin. For 0-65535 and a height of 200, the value
// 40000 gives 4 + 77 = 81, the fraction being cut.
int GraphY(double value, AutomationRange range, int height) {
  if (range.Empty()) return kGraphMargin;
  return kGraphMargin + static_cast<int>((range.Max - value) * height / (range.Max - range.Min));
}

double GraphPosition(int x, int lines, int width) {
  lines = std::max(lines, 1);
  if (width <= 0) return 0;
  return std::clamp((x - kGraphMargin) / (double(width) / lines), 0.0, double(lines));
}

// Inverse of GraphY, but only to the pixel: y 81 at height 200 comes back as about 40304, not
// 40000, since one pixel spans about 328 values.
double GraphValue(int y, AutomationRange range, int height) {
  if (range.Empty() || height <= 0) return range.Min;
  const double v = range.Max - (y - kGraphMargin) / (double(height) / (range.Max - range.Min));
  return std::clamp(v, double(range.Min), double(range.Max));
}

int PlayLineX(int line, int tick, int lines, int ticks_per_line, int width) {
  const std::int64_t tpl = std::max(ticks_per_line, 1);
  const std::int64_t span = std::int64_t{std::max(lines, 1)} * tpl;
  return kGraphMargin + static_cast<int>(std::int64_t{width} * (line * tpl + tick) / span);
}

bool IsBeatLine(int line, int lines_per_beat) {
  return line % std::max(lines_per_beat, 1) == 0;
}

bool GridLineIsDouble(int pattern, int target, int line) {
  if (target < 0 || target >= 64 || pattern < 0 || pattern >= kPatternSlots) return false;
  std::uint8_t* buffer = PatternData[static_cast<std::size_t>(pattern)];
  // The row test keeps the cell lookup inside the pattern; the graph's right edge, at the line
  // count itself, has no cell.
  if (buffer == nullptr || line < 0 || line >= PatternRows[static_cast<std::size_t>(pattern)]) return false;
  const std::uint8_t note = PatternCellAt(buffer, line, target)->Note;
  return note != 0 && note != 97;
}

bool AddAutomationPoint(int pattern, int target, int envelope, double position, double value) {
  const AutomationRange range = AutomationValueRange(pattern, target, envelope);
  if (!ValidSlot(pattern, target, envelope) || range.Empty()) return false;
  // Must be read before PresentEnvelope sets the bit, as the undo below depends on it.
  const bool was_present = (AutomationTable[pattern][target].Mask >> envelope) & 1u;
  TAutomationEnvelope* env = PresentEnvelope(pattern, target, envelope);
  if (env == nullptr) return false;
  TEnvelopeManager m = ManagerFor(*env, Lines(pattern), range);
  const int before = m.PointCount;
  const int after =
      m.AddPoint(static_cast<int>(std::nearbyint(position)), static_cast<int>(std::nearbyint(value)));
  env->PointCount = static_cast<std::uint32_t>(after);
  // A refused point on an envelope that was absent takes the presence back, so no empty envelope
  // is left behind. This may free the block, so env is not read afterwards.
  if (after == before && after == 0 && !was_present) SetEnvelopePresent(pattern, target, envelope, false);
  return after != before;
}

bool DeleteAutomationPoint(int pattern, int target, int envelope, int index) {
  TAutomationEnvelope* env = AutomationEnvelopeAt(pattern, target, envelope);
  if (env == nullptr || index < 0 || index >= static_cast<int>(env->PointCount)) return false;
  TEnvelopeManager m = ManagerFor(*env, Lines(pattern), AutomationValueRange(pattern, target, envelope));
  // The manager is a local one, so selecting the point here does not disturb the selection shown
  // in the graph.
  m.SelectedPoint = index;
  env->PointCount = static_cast<std::uint32_t>(m.DeleteSelectedPoint());
  if (env->PointCount == 0) SetEnvelopePresent(pattern, target, envelope, false);
  return true;
}

// Percentages stop at 100. For the range 100-11000, "50%" gives 100 + 5450 = 5550. Plain numbers
// are clamped in 64 bits, so a large unsigned one ends at Max instead of turning negative.
int AutomationValueFromText(std::string_view text, AutomationRange range) {
  const std::uint32_t number = ParseUnsigned(text);
  if (text.find('%') != std::string_view::npos) {
    const double p = std::min<double>(number, 100);
    return range.Min + static_cast<int>(std::trunc(p * (range.Max - range.Min) / 100));
  }
  return static_cast<int>(std::clamp<std::int64_t>(number, range.Min, range.Max));
}

std::vector<TAutomationPoint> AutomationPresetPoints(int tag, int lines, AutomationRange range) {
  const auto pt = [](std::int64_t pos, std::int64_t value) {
    return TAutomationPoint{static_cast<std::uint16_t>(std::clamp<std::int64_t>(pos, 0, 65535)),
                            static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 65535))};
  };
  switch (tag) {
    case 0:
      return {pt(0, range.Min), pt(lines, range.Max)};
    case 1:
      return {pt(0, range.Max), pt(lines, range.Min)};
    case 2:
    case 3: {
      // Both factors are held in single precision, which is why a fade can stop one short of the maximum.
      const float s = static_cast<float>(lines / 16.0);
      const float q = static_cast<float>((range.Max - range.Min) / 2.350402387288);
      std::vector<TAutomationPoint> out;
      // Seventeen points for sixteen steps, so both ends of the pattern get one.
      for (int i = 0; i <= 16; ++i) {
        const double e = tag == 2 ? std::exp(i / 8.0 - 1) : std::exp(1 - i / 8.0);
        out.push_back(
            pt(static_cast<std::int64_t>(std::trunc(i * double(s))),
               range.Min + static_cast<std::int64_t>(std::trunc((e - 0.3678794411714) * double(q)))));
      }
      return out;
    }
    default:
      return {};
  }
}

bool ApplyAutomationPreset(int pattern, int target, int envelope, int tag) {
  const AutomationRange range = AutomationValueRange(pattern, target, envelope);
  // Checked before PresentEnvelope, so a refused preset leaves no empty envelope or new block.
  if (range.Empty() || tag < 0 || tag > 3) return false;
  TAutomationEnvelope* env = PresentEnvelope(pattern, target, envelope);
  if (env == nullptr) return false;
  StorePoints(*env, AutomationPresetPoints(tag, Lines(pattern), range));
  return true;
}

bool MakeAutomationFlat(int pattern, int target, int envelope) {
  TAutomationEnvelope* env = AutomationEnvelopeAt(pattern, target, envelope);
  if (env == nullptr || env->PointCount == 0) return false;
  const std::uint16_t value = env->Points[0].Value;
  // The second point sits at the line count, for example 64 when the rows are 0-63, which is the
  // graph's right edge.
  StorePoints(*env, {{0, value}, {static_cast<std::uint16_t>(Lines(pattern)), value}});
  return true;
}

bool StartWithPreviousValue(int order_position, int target, int envelope) {
  if (order_position <= 0 || order_position >= kOrderSlots) return false;
  const int pattern = OrderList[static_cast<std::size_t>(order_position)];
  const int previous = OrderList[static_cast<std::size_t>(order_position - 1)];
  // The previous pattern may have a block for other envelopes only, so the bit is tested as well
  // as the pointer.
  if (!ValidSlot(previous, target, envelope) || !((AutomationTable[previous][target].Mask >> envelope) & 1u))
    return false;
  const TAutomationEnvelope* prev = AutomationEnvelopeAt(previous, target, envelope);
  if (prev == nullptr || prev->PointCount == 0) return false;
  const std::uint16_t last =
      prev->Points[std::min<std::uint32_t>(prev->PointCount, kAutomationPoints) - 1].Value;
  TAutomationEnvelope* env = PresentEnvelope(pattern, target, envelope);
  if (env == nullptr) return false;
  // An existing first point is overwritten and moved to position 0, while later points stay. For
  // an empty envelope the point is written before the count makes it visible.
  env->Points[0] = {0, last};
  if (env->PointCount == 0) env->PointCount = 1;
  return true;
}

bool DeleteAutomationEnvelope(int pattern, int target, int envelope) {
  TAutomationEnvelope* env = AutomationEnvelopeAt(pattern, target, envelope);
  if (env == nullptr) return false;
  // The block survives if other envelopes are present; without this the old points would come back
  // when the envelope is next made present.
  env->PointCount = 0;
  SetEnvelopePresent(pattern, target, envelope, false);
  return true;
}

bool CopyAutomationEnvelope(int pattern, int target, int envelope) {
  const TAutomationEnvelope* env = AutomationEnvelopeAt(pattern, target, envelope);
  if (env == nullptr) return false;
  const AutomationRange range = AutomationValueRange(pattern, target, envelope);
  // The range and line count travel with the points so that a paste can rescale them. The maximum
  // fits 16 bits, since no range ends above 65535.
  EnvelopeClipboard =
      AutomationClipboard{*env, 0, static_cast<std::uint16_t>(Lines(pattern)),
                          static_cast<std::uint16_t>(range.Min), static_cast<std::uint16_t>(range.Max)};
  return true;
}

bool CutAutomationEnvelope(int pattern, int target, int envelope) {
  return CopyAutomationEnvelope(pattern, target, envelope) &&
         DeleteAutomationEnvelope(pattern, target, envelope);
}

bool PasteAutomationEnvelope(int pattern, int target, int envelope) {
  if (!EnvelopeClipboard) return false;
  const AutomationRange range = AutomationValueRange(pattern, target, envelope);
  TAutomationEnvelope* env = PresentEnvelope(pattern, target, envelope);
  if (env == nullptr) return false;
  TAutomationEnvelope copy = EnvelopeClipboard->Envelope;
  copy.PointCount = std::min<std::uint32_t>(copy.PointCount, kAutomationPoints);
  TEnvelopeManager m = ManagerFor(copy, Lines(pattern), range);
  m.ScalePoints({EnvelopeClipboard->Max, EnvelopeClipboard->Lines, EnvelopeClipboard->Min},
                {range.Max, Lines(pattern), range.Min});
  StorePoints(*env, std::vector<TAutomationPoint>(copy.Points, copy.Points + copy.PointCount));
  return true;
}

}  // namespace sorv
