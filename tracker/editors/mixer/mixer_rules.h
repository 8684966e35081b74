#pragma once
// The mixer's rules without a window: the level curve of the meters, the strip list and its sizing, the on
// and solo switches, the volume keys, wheel and fader arithmetic, the equaliser knobs, the output menu, and
// the plug-in window's panning, side-chain and generic-view arithmetic. The windows draw and dispatch; the
// numbers come from here.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorv::mixer {

inline constexpr int kStripPitch = 56;
inline constexpr int kMasterStrip = 72;
inline constexpr int kNoStrip = 255;
inline constexpr std::uint16_t kUnity = 32768;
inline constexpr std::uint16_t kTrackVolumeMax = 65535;
inline constexpr std::uint16_t kMasterVolumeMax = 32768;
inline constexpr int kFaderTravel = 116;
inline constexpr int kMeterRows = 128;

// ---- Level curve and meters ---------------------------------------------------------------------------

// The 60 dB scale of 128 pixels, full scale at level 32768 (index 1024): entry i = round(128 x (60 + 20 x
// log10(i / 1024)) / 60), halves up, held to 0..127; entry 0 is 0.
std::array<std::uint8_t, 1024> BuildLevelTable();
// The lit height of a meter of `style` (0-3) at a peak level; 32768 and above take the last entry.
int MeterHeight(const std::array<std::uint8_t, 1024>& table, int style, std::uint32_t level);
// The master meter's level: the peak shifted by 12 - gain, the gain held to 0..12 first.
std::uint32_t MasterMeterLevel(std::uint32_t peak, int output_gain);
// One decay step of an engine peak: v/2 + v/4 on the unsigned value.
inline std::uint32_t DecayedPeak(std::uint32_t v) { return (v >> 1) + (v >> 2); }

// The header colours (0x00BBGGRR): the font colour and that colour blended 75 % toward the form colour.
struct HeaderColors {
  std::uint32_t text;
  std::uint32_t dim;
};
HeaderColors MakeHeaderColors(std::uint32_t font, std::uint32_t background);

// ---- Layout -------------------------------------------------------------------------------------------

struct MixerLayout {
  int StripsLeft, HeaderTop, SoloTop, EQTop, EffectTop, VSTTop, MeterTop, ClientHeight;
};
MixerLayout LayoutFor(bool ft2);

struct StripList {
  std::array<std::uint8_t, 73> Map{};  // strip -> track; entry 72 stays 72
  int Count = 0;
};
// Drum strips 0-7 come first when the module has drum tracks, they are shown and the mode is not FT2.
StripList BuildStripMap(int track_count, bool ft2, bool has_drums, bool drums_shown);
// The strip that shows `track` (72 for the master), or -1.
int StripOfTrack(const StripList& strips, int track, bool drums_in_map);

// What FormResize works out of a client width.
struct StripSizing {
  int Visible;
  int ScrollMax;
  int LargeChange;
  bool ScrollEnabled;
  int ClientWidth;  // snapped to whole strips
};
StripSizing SizeStrips(int client_width, int strips_left, int strip_count);
// Halves go to the even neighbour.
int RoundHalfEven(double v);

// ---- Switches -----------------------------------------------------------------------------------------

// The on switch of a track with a strip; the voices of a track that sounded, goes off and is not soloed are
// silenced, then TrackAudible is recomputed. False when the track has no strip.
bool ToggleTrackOn(const StripList& strips, int track);
// A fresh solo clears every other solo while the solo-active switch is off; the switch then follows "any
// solo". False when the track has no strip.
bool ToggleTrackSolo(const StripList& strips, int track);
// The master's solo button: flips the solo-active switch alone.
void ToggleSoloActive();

// ---- Volumes ------------------------------------------------------------------------------------------

// The keys by scan code on a selected strip. Nothing for keys that are not volume keys.
std::optional<std::uint16_t> VolumeAfterKey(int scan_code, std::uint16_t volume, bool master);
std::uint16_t VolumeAfterWheel(std::uint16_t volume, int delta, bool master);
std::uint16_t VolumeAfterFaderClick(std::uint16_t volume, bool above_knob, bool master);
// The knob's offset in its 116-pixel travel.
int FaderKnobOffset(std::uint16_t volume, bool master);
// The volume at a knob offset during a drag (offset = pointer y - grab).
std::uint16_t VolumeAtKnobOffset(int offset, bool master);
// "Volume = v (p%)" of the drag hint, p with two decimals.
QString VolumeHint(std::uint16_t volume, bool dragging);

// ---- Equaliser ----------------------------------------------------------------------------------------

struct EQKnob {
  const char* name;
  int cx, cy;
  float min, max, range;
  double offset;
};
extern const std::array<EQKnob, 5> kEQKnobs;
// The knob under a point of the 52 x 80 box, -1 none.
int EQKnobAt(int x, int y);
// The corner of the box that switches the equaliser.
inline bool InEQSwitch(int x, int y) { return x >= 0 && x < 24 && y >= 0 && y < 12; }
// A drag step: sideways moves are ten times finer than up and down ones.
float EQValueAfterDrag(int knob, float value, int dx, int dy);
QString EQHint(int knob, float value);
// The knob angle: 270 degrees from -45 to 225.
double EQKnobAngle(int knob, float value);
float& EQValue(int track, int knob);
// Whether the equaliser indicator shows "on".
bool EQIndicatorOn(int track);

// ---- Menus --------------------------------------------------------------------------------------------

struct MenuEntry {
  QString caption;
  int tag;
  bool checked = false;
  bool new_column = false;
};
// The caption of a track (0-63) or drum track (64-71) in the menus: number and label, or the default label.
QString TrackMenuCaption(int track);
// The strip's label line: the label, "Track n" or "Drums d".
QString TrackLabel(int track);
// The output line.
QString OutputCaption(int track);
// The later tracks of the same kind that `track` may feed (the master comes first, tag 0).
std::vector<MenuEntry> OutputTargets(int track, int track_count);
// The pairs of enabled output channels: "L: a R: b", tag = pair index.
std::vector<MenuEntry> ChannelPairs(const std::vector<std::string>& enabled_names, int track);
// The VST panel's outputs: "Master", the tracks, then the drum tracks when the module has them.
std::vector<QString> OutputComboEntries(int track_count, bool has_drums);
int OutputOfEntry(int entry, int track_count);
int EntryOfOutput(int output, int track_count);
QString VSTLine(int track);

// ---- Plug-in window ------------------------------------------------------------------------------------

QString PanText(int pan);
// Typed pan text; nothing for text that names no pan.
std::optional<int> ParsePanText(const QString& text);
// Sources that may feed a plug-in's side-chain on `output`: "Default" (tag 0, disabled on track 0) then
// every track and drum track before it in the order 0-63, 64-71, 72.
struct SideChainEntry {
  QString caption;
  int tag;
  bool enabled = true;
  bool checked = false;
};
std::vector<SideChainEntry> SideChainSources(int output, int current, int track_count, bool has_drums);
// Program names go to the plug-in cut to the 24 characters a VST 2 program name holds.
std::string ProgramNameForPlugin(const QString& typed);
// The information page: host, then the path with every value percent-encoded.
std::string PluginInfoPage(const std::string& host, std::uint32_t unique_id, const std::string& dll_path,
                           const std::string& title);
// A display name without its " #n" suffix.
std::string WithoutNumberSuffix(const std::string& name);

// The generic view: two columns of 300 pixels, rows of 32.
inline constexpr int kParamColumnWidth = 300;
inline constexpr int kParamRowHeight = 32;
int ParamAt(int x, int y, int param_top, int first_param, int count);
double ParamAfterKey(int scan_code, double value, bool& changed);
double ParamAfterDrag(double drag_value, int dx);
double ParamAfterWheel(double value, int delta);
int ParamRows(int count);
// Posted redraw requests carry a track in 0..72; anything else is dropped.
inline bool ValidMixerTrack(std::intptr_t lparam) { return lparam >= 0 && lparam <= 72; }

}  // namespace sorv::mixer
