#pragma once
// What the track effects window does to the song and the engine apart from its controls: the delay units,
// the typed values of the pages, the generic page's rows, filter-type enabling, the parameter clipboard and
// the effect switch.
#include <cstdint>
#include <string>
#include <string_view>

namespace sorv {

// ---- Delay units --------------------------------------------------------------------------------------

struct DelayBarSetup {
  int Max = 0;
  int TickFrequency = 0;
  int PageSize = 0;
  int Position = 0;
};
// The delay bar for a stored delay in ticks, shown in ticks or in lines. Ticks per line and lines per beat
// are taken as at least 1 (a module can hold 0 in either).
DelayBarSetup DelayBar(int stored_ticks, bool lines, int ticks_per_line, int lines_per_beat);
// The delay in ticks that a value typed in the delay edit stores.
int DelayTicksFromTyped(int typed, bool lines, int ticks_per_line);

// ---- Typed values -------------------------------------------------------------------------------------

// The edits of the pages. Distortion level and threshold read signed numbers and sit 60 above the bar's
// zero (so "-12 dB" and "-12" both give 48); curvature reads the digits; the others are whole numbers
// (0 when the text is not one); the generic edits read signed numbers.
enum class FxEditKind { Plain, Decibels, Digits, Signed };
int BarPositionFromText(std::string_view text, FxEditKind kind);
// A distortion bar's position as its edit shows it.
std::string DecibelText(int position);

// ---- Pages --------------------------------------------------------------------------------------------

// Resonance follows types above "Hi-pass"; width "Bi-notch" (4) and "Bi-peak" (6).
bool FilterResonanceEnabled(int type);
bool FilterWidthEnabled(int type);

// One row of the generic page for parameter `param` of effect `effect`.
struct GenericRow {
  bool Visible = false;
  std::string Label;
  int Min = 0, Max = 0;
  int Step = 0;  // tick frequency and page size
};
GenericRow GenericPageRow(int effect, int param);

// ---- Effect switch and clipboard ----------------------------------------------------------------------

// Switches the track's effect on or off under the audio lock with the mix buffers rebuilt (an effect
// needs a history area in front of the track's buffer).
void SwitchTrackEffectOn(int track, bool on);
// Chooses an effect for the track; a user's choice other than "No effect" also switches the effect on.
// True when the switch was turned on.
bool ChooseTrackEffect(int track, int effect, bool by_user);

struct TrackEffectClipboard {
  int Effect = 0;  // 0 = empty
  std::uint16_t Values[8]{};
};
extern TrackEffectClipboard FxClipboard;
bool CanCopyTrackEffect(int track);
void CopyTrackEffectParams(int track);
// The clipboard's values become the track's remembered parameters of the copied effect and the track is
// switched to that effect; false with an empty clipboard.
bool PasteTrackEffectParams(int track);

}  // namespace sorv
