/*
 * Turns stored parameters and typed text into what the effect controls show, and carries out their
 * changes to a track's effect. The conversions depend only on their arguments and the effect
 * table, while the track functions check the track number and work on shared engine state.
 * Choosing an effect sets it first and may then switch it on, which rebuilds the mix buffers under
 * the audio lock. Copying fills one shared clipboard from a track's remembered parameters, and
 * pasting writes them back before the track takes up that effect.
 */
#include "tracker/editors/track_effects/track_effect_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "tracker/engine/track_effects.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_services.h"
#include "tracker/song/text_routines.h"

namespace sorv {

// One clipboard serves all tracks, so a set copied from one track can be pasted into another.
TrackEffectClipboard FxClipboard;

namespace {

int Round(double v) {
  return static_cast<int>(std::nearbyint(v));  // to nearest, halves to the even one
}

bool ValidTrack(int track) {
  return track >= 0 && track < kTrackSlots;
}

// A whole number, or 0 when the text is not one.
int PlainInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars does not accept a leading plus, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12a" gives 0, as does a value too large for an int.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return 0;
  return value;
}

}  // namespace

DelayBarSetup DelayBar(int stored_ticks, bool lines, int ticks_per_line, int lines_per_beat) {
  const int tpl = std::max(ticks_per_line, 1), lpb = std::max(lines_per_beat, 1);
  if (!lines) return {128, 2 * tpl, tpl, stored_ticks};
  return {32, lpb, lpb, Round(double(stored_ticks) / tpl)};
}

int DelayTicksFromTyped(int typed, bool lines, int ticks_per_line) {
  return lines ? typed * std::max(ticks_per_line, 1) : typed;
}

int BarPositionFromText(std::string_view text, FxEditKind kind) {
  switch (kind) {
    case FxEditKind::Decibels:
      return ParseSigned(text) + 60;
    case FxEditKind::Digits:
      // The cap keeps a huge number from turning negative in the cast.
      return static_cast<int>(std::min<std::uint32_t>(ParseUnsigned(text), 0x7FFFFFFF));
    case FxEditKind::Signed:
      return ParseSigned(text);
    case FxEditKind::Plain:
      break;
  }
  return PlainInteger(text);
}

std::string DecibelText(int position) {
  return std::to_string(position - 60) + " dB";
}

bool FilterResonanceEnabled(int type) {
  return type > 1;
}

bool FilterWidthEnabled(int type) {
  return type == 4 || type == 6;
}

GenericRow GenericPageRow(int effect, int param) {
  GenericRow row;
  if (effect < 0 || effect >= kTrackEffectSlots || param < 0 || param >= kTrackEffectParamCount) return row;
  const TTrackEffectParam& p = TrackEffects[effect].Params[param];
  const int max = static_cast<int>(p.Max & 0xFFFF);
  // A parameter without a range has no row.
  if (p.Min >= max) return row;
  row.Visible = true;
  // The name may fill its field without a closing zero, so its length is bounded.
  row.Label.assign(p.Name, strnlen(p.Name, sizeof p.Name));
  row.Min = p.Min;
  row.Max = max;
  // 0 to 255 gives 26; a range below 5 can give 0, so the user of the row has to raise the step to
  // 1.
  row.Step = Round((max - p.Min) / 10.0);
  return row;
}

void SwitchTrackEffectOn(int track, bool on) {
  if (!ValidTrack(track)) return;
  {
    AudioLockGuard lock;
    // The buffers' layout depends on the switch, so they are freed before it changes and allocated
    // after, all under one lock.
    Engine().FreeMixBuffers();
    TrackEffectOn[track] = on;
    Engine().AllocMixBuffers();
  }
  TrackEffectWindows().DrawMixerStrip(track);
}

bool ChooseTrackEffect(int track, int effect, bool by_user) {
  if (!ValidTrack(track) || effect < 0 || effect >= kTrackEffectSlots) return false;
  SetTrackEffect(track, effect);
  // A switch that is already on gives false, as there is nothing for the caller to update.
  if (!by_user || effect == kEffectNone || TrackEffectOn[track]) return false;
  SwitchTrackEffectOn(track, true);
  return true;
}

bool CanCopyTrackEffect(int track) {
  return ValidTrack(track) && Tracks[track].EffectIndex != 0;
}

void CopyTrackEffectParams(int track) {
  if (!CanCopyTrackEffect(track)) return;
  const int effect = Tracks[track].EffectIndex % kTrackEffectSlots;
  FxClipboard.Effect = effect;
  std::copy_n(TrackEffectParams[track][effect], kTrackEffectParamCount, FxClipboard.Values);
}

bool PasteTrackEffectParams(int track) {
  if (!ValidTrack(track) || FxClipboard.Effect <= 0 || FxClipboard.Effect >= kTrackEffectSlots) return false;
  const int effect = FxClipboard.Effect;
  {
    // The mixing thread reads the remembered set only through the track's Params, but the switch itself
    // must not be seen half done: SetTrackEffect takes the lock for it.
    AudioLockGuard lock;
    std::copy_n(FxClipboard.Values, kTrackEffectParamCount, TrackEffectParams[track][effect]);
    if (Tracks[track].EffectIndex == effect) {
      RecallTrackEffectParams(track);
      UpdateTrackEffect(track, kAllTrackEffectParams);
    }
  }
  // When the effect was already the current one, the block above has loaded the values and just
  // the views are left to refresh.
  if (Tracks[track].EffectIndex != effect)
    SetTrackEffect(track, effect);
  else
    RefreshTrackEffectViews(track);
  return true;
}

}  // namespace sorv
