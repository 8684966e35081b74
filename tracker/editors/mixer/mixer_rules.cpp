/*
 * Works out the mixer's numbers, captions and switch effects, apart from any widget. Most
 * functions turn their arguments straight into a result, while the switch, equaliser and caption
 * functions also read or write the song's global tables such as Tracks, TrackEQ and TrackNames.
 * BuildStripMap decides which track each strip shows, and the switches refuse a track that this
 * map does not hold. They silence voices by the old TrackAudible and call UpdateTrackMask last.
 * Several functions come in pairs that must stay each other's inverse, such as the entry and
 * output conversions and the pan text.
 */
#include "tracker/editors/mixer/mixer_rules.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/voices.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv::mixer {
namespace {

constexpr int kDrumCount = 8;

// Takes an int so that a step past the end is still visible: 65535 + 4096 = 69631 is held to 65535
// instead of wrapping in 16 bits.
std::uint16_t Clamp(int v, bool master) {
  return static_cast<std::uint16_t>(std::clamp(v, 0, master ? int{kMasterVolumeMax} : int{kTrackVolumeMax}));
}

bool IsDrum(int track) { return track >= kFirstDrumTrack && track < kFirstDrumTrack + kDrumCount; }

void SilenceVoices(int track) {
  const int voices = track < kMaxTracks ? kVoicesPerTrack : 2;
  for (int i = 0; i < voices; ++i) {
    TVoice& v = VoiceBlock(track).Voices[i];
    v.Data = nullptr;
    v.Instrument = 0;
    v.Sample = 0;
  }
}

// The master's own Solo flag is left out, because ToggleTrackSolo stores this result there. Drum
// flags count only while DrumsOn is set.
bool AnySolo() {
  for (int t = 0; t < kMaxTracks; ++t)
    if (Tracks[t].Solo) return true;
  if (DrumsOn)
    for (int t = kFirstDrumTrack; t < kFirstDrumTrack + kDrumCount; ++t)
      if (Tracks[t].Solo) return true;
  return false;
}

// The first drum flag x 8 + track count entries of the map, as the switches search them.
bool HasStrip(const StripList& strips, int track) {
  // Count is part of the bound because hidden drums take no strips: with 4 tracks and drums hidden
  // the first term is 12 but only 4 entries are filled. The bound also stays below the master's
  // entry 72.
  const int n = std::min(std::min((DrumsOn ? kDrumCount : 0) + std::clamp<int>(TrackCount, 0, kMaxTracks), 72),
                         strips.Count);
  for (int s = 0; s < n; ++s)
    if (strips.Map[s] == track) return true;
  return false;
}

}  // namespace

std::array<std::uint8_t, 1024> BuildLevelTable() {
  std::array<std::uint8_t, 1024> t{};
  // Starts at 1 because the logarithm of 0 is minus infinity. Index 512 gives about 115.16 and so
  // 115; index 1023 rounds to 128 and is held to 127.
  for (int i = 1; i < 1024; ++i) {
    const double h = 128.0 * (60.0 + 20.0 * std::log10(i / 1024.0)) / 60.0;
    t[i] = static_cast<std::uint8_t>(std::clamp(std::floor(h + 0.5), 0.0, 127.0));
  }
  return t;
}

int MeterHeight(const std::array<std::uint8_t, 1024>& table, int style, std::uint32_t level) {
  // Level 16384 reads entry 512, height 115. Style 3 returns 115, style 1 rounds down to a
  // multiple of four, 112, and the others to an even 114.
  const int h = table[std::min<std::uint32_t>(level / 32, 1023)];
  switch (style) {
    case 1:
      return h & ~3;
    case 3:
      return h;
    default:
      return h & ~1;
  }
}

std::uint32_t MasterMeterLevel(std::uint32_t peak, int output_gain) {
  // The clamp also keeps the shift count valid: gain 12 leaves the peak as it is, gain 0 divides
  // it by 4096.
  return peak >> (12 - std::clamp(output_gain, 0, 12));
}

HeaderColors MakeHeaderColors(std::uint32_t font, std::uint32_t background) {
  std::uint32_t dim = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double a = (font >> shift) & 0xFF, b = (background >> shift) & 0xFF;
    // Each byte is blended by itself so that no channel carries into the next. Font 0 on
    // background 200 gives 150.
    dim |= (static_cast<std::uint32_t>(a + 0.75 * (b - a)) & 0xFF) << shift;
  }
  return {font & 0xFFFFFF, dim};
}

MixerLayout LayoutFor(bool ft2) {
  // The values are matched to the MixerLayout fields by position, so reordering that struct
  // changes both layouts without an error.
  if (ft2) return {88, 4, 22, 0, 0, 0, 40, 196};
  return {280, 4, 22, 40, 124, 142, 160, 350};
}

// The master's entry lies outside Count. With 4 tracks and drums shown, strips 0-7 hold the drums,
// strips 8-11 hold tracks 0-3, and Count is 12.
StripList BuildStripMap(int track_count, bool ft2, bool has_drums, bool drums_shown) {
  StripList s;
  s.Map[kMasterStrip] = kMasterStrip;
  track_count = std::clamp(track_count, 0, kMaxTracks);
  int at = 0;
  if (!ft2 && has_drums && drums_shown)
    for (int d = 0; d < kDrumCount; ++d) s.Map[at++] = static_cast<std::uint8_t>(kFirstDrumTrack + d);
  for (int t = 0; t < track_count; ++t) s.Map[at++] = static_cast<std::uint8_t>(t);
  s.Count = at;
  return s;
}

int StripOfTrack(const StripList& strips, int track, bool /*drums_in_map*/) {
  if (track == kMasterStrip) return kMasterStrip;
  for (int s = 0; s < strips.Count; ++s)
    if (strips.Map[s] == track) return s;
  return -1;
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

StripSizing SizeStrips(int client_width, int strips_left, int strip_count) {
  StripSizing z{};
  // The 4 added here is taken off again in ClientWidth. Width 844 with strips from 280 gives 568 /
  // 56 = 10.14, so 10 strips and a snapped width of 836. strip_count must not be negative, or the
  // clamp has no valid range.
  z.Visible = std::clamp(RoundHalfEven((client_width - strips_left + 4) / double(kStripPitch)), 0, strip_count);
  if (z.Visible == 0) {
    z.ScrollMax = 0;
    z.LargeChange = 1;
  } else {
    z.ScrollMax = strip_count - z.Visible;
    z.LargeChange = z.Visible;
  }
  z.ScrollEnabled = z.Visible > 0 && z.Visible < strip_count;
  z.ClientWidth = z.Visible * kStripPitch + strips_left - 4;
  return z;
}

bool ToggleTrackOn(const StripList& strips, int track) {
  if (!HasStrip(strips, track)) return false;
  TTrackSettings& t = Tracks[track];
  t.On = !t.On;
  // TrackAudible still describes the moment before the switch, which is why UpdateTrackMask comes
  // after this test.
  if (!t.On && TrackAudible[track] && !t.Solo) SilenceVoices(track);
  UpdateTrackMask();
  return true;
}

bool ToggleTrackSolo(const StripList& strips, int track) {
  if (!HasStrip(strips, track)) return false;
  // While the solo-active switch is off, old flags may remain from earlier. Clearing them, the
  // pressed track's included, makes the toggle below turn its solo on.
  if (!Tracks[kMasterTrack].Solo)
    for (int t = 0; t < kMasterTrack; ++t) Tracks[t].Solo = false;
  Tracks[track].Solo = !Tracks[track].Solo;
  Tracks[kMasterTrack].Solo = AnySolo();
  const int last = DrumsOn ? kVoiceBlocks : kMaxTracks;
  for (int t = 0; t < last; ++t) {
    if (!TrackAudible[t] || Tracks[t].Solo) continue;
    // Sounding tracks without solo are cut, but the pressed track keeps its voices when its solo
    // goes off and it is still switched on.
    if (t != track || !Tracks[t].On) SilenceVoices(t);
  }
  UpdateTrackMask();
  return true;
}

void ToggleSoloActive() {
  // The tracks' own flags stay, so a second press brings the same solos back unless
  // ToggleTrackSolo has cleared them in between.
  Tracks[kMasterTrack].Solo = !Tracks[kMasterTrack].Solo;
  UpdateTrackMask();
}

std::optional<std::uint16_t> VolumeAfterKey(int scan_code, std::uint16_t volume, bool master) {
  const int v = volume;
  switch (scan_code) {
    case 71:  // Home
      // Home and End stop at unity on the way: from 40000, End gives 32768 and a second End gives
      // 0. The master's maximum is unity itself, so Home has one stop there.
      if (v >= kUnity) return master ? kMasterVolumeMax : kTrackVolumeMax;
      return kUnity;
    case 79:  // End
      return v > kUnity ? kUnity : 0;
    case 72:
      return Clamp(v + 256, master);
    case 80:
      return Clamp(v - 256, master);
    case 73:
      return Clamp(v + 4096, master);
    case 81:
      return Clamp(v - 4096, master);
    default:
      return std::nullopt;
  }
}

std::uint16_t VolumeAfterWheel(std::uint16_t volume, int delta, bool master) {
  // Multiplying before dividing keeps part of a notch: a full notch of 120 moves 4096, a delta of
  // 30 moves 1024.
  return Clamp(volume + delta * 4096 / 120, master);
}

std::uint16_t VolumeAfterFaderClick(std::uint16_t volume, bool above_knob, bool master) {
  return Clamp(volume + (above_knob ? 4096 : -4096), master);
}

// Offset 0 is the top of the travel, the loudest position. A master volume of 16384 sits at 58,
// half of 116.
int FaderKnobOffset(std::uint16_t volume, bool master) {
  if (master) return (kFaderTravel * 32768 - std::min<int>(volume, 32768) * kFaderTravel) / 32768;
  return (65535 - volume) * kFaderTravel / 65535;
}

// Pointer positions beyond the travel are held to full volume above and 0 below. A pixel is worth
// about 565 units on a track, so a volume sent through FaderKnobOffset and back can change: 32768
// sits at 57, which reads back as 33333.
std::uint16_t VolumeAtKnobOffset(int offset, bool master) {
  const int full = master ? 32768 : 65535;
  const int a = offset * full / kFaderTravel;
  if (a < 0) return static_cast<std::uint16_t>(full);
  return static_cast<std::uint16_t>(std::max(full - a, 0));
}

QString VolumeHint(std::uint16_t volume, bool dragging) {
  return QStringLiteral("Volume%1%2 (%3%)")
      .arg(dragging ? QStringLiteral(" = ") : QStringLiteral(" "))
      .arg(volume)
      .arg(volume / 327.68, 0, 'f', 2);
}

// The order is a contract: EQValue picks the field by this index, and EQHint treats 0-2 as
// decibels and 3 as a frequency.
const std::array<EQKnob, 5> kEQKnobs = {{
    {"Lo Gain", 39, 67, -18, 18, 36, std::numbers::pi / 2},
    {"Mid Gain", 39, 40, -18, 18, 36, std::numbers::pi / 2},
    {"Hi Gain", 39, 13, -18, 18, 36, std::numbers::pi / 2},
    {"Mid Frequency", 13, 56, 0, 1, 1, -std::numbers::pi / 4},
    {"Mid Q", 13, 29, 0, 1, 1, -std::numbers::pi / 4},
}};

int EQKnobAt(int x, int y) {
  for (int k = 0; k < 5; ++k) {
    const int dx = x - kEQKnobs[k].cx, dy = y - kEQKnobs[k].cy;
    // The hit area is a 24 x 24 square. The centres are at least 26 pixels apart on one axis, so
    // no two squares overlap.
    if (dx >= -12 && dx <= 11 && dy >= -12 && dy <= 11) return k;
  }
  return -1;
}

float EQValueAfterDrag(int knob, float value, int dx, int dy) {
  const EQKnob& k = kEQKnobs[knob];
  if (dx == 0 && dy == 0) return value;
  // Equal distances count as vertical, and dy is negated because screen y grows downward. Ten
  // pixels change a gain by 0.72 dB upward but by 0.072 dB sideways.
  if (std::abs(dx) > std::abs(dy))
    value += static_cast<float>(dx) * k.range / 5000.0f;
  else
    value += static_cast<float>(-dy) * k.range / 500.0f;
  return std::clamp(value, k.min, k.max);
}

QString EQHint(int knob, float value) {
  const QString name = QString::fromLatin1(kEQKnobs[knob].name) + QStringLiteral(" = ");
  if (knob < 3) return name + QString::number(value, 'f', 2) + QStringLiteral(" dB");
  if (knob == 3) return name + QString::number(value * 5100.0 + 400.0, 'f', 0) + QStringLiteral(" Hz");
  return name + QString::number(value * 100.0, 'f', 2) + QStringLiteral("%");
}

double EQKnobAngle(int knob, float value) {
  const EQKnob& k = kEQKnobs[knob];
  // The offset differs by kind because gains are centred on 0 and the other two start there: gain
  // -18 and frequency 0 both come out at -45 degrees.
  return value / k.range * 3.0 * std::numbers::pi / 2.0 + k.offset;
}

// Returns a reference into TrackEQ, so an assignment to the result changes the track at once.
float& EQValue(int track, int knob) {
  TTrackEQ& e = TrackEQ[track];
  switch (knob) {
    case 0:
      return e.LowGain;
    case 1:
      return e.MidGain;
    case 2:
      return e.HighGain;
    case 3:
      return e.MidCentre;
    default:
      return e.MidWidth;
  }
}

bool EQIndicatorOn(int track) {
  const TTrackEQ& e = TrackEQ[track];
  // An equaliser that is switched on but has all three gains at 0 still shows as off; the mid
  // frequency and width do not count.
  return TrackEQOn[track] && (e.LowGain != 0 || e.MidGain != 0 || e.HighGain != 0);
}

QString TrackLabel(int track) {
  const std::string_view name = TrackNames[track].View();
  if (!name.empty()) return QString::fromUtf8(name.data(), static_cast<int>(name.size()));
  if (IsDrum(track)) return QStringLiteral("Drums %1").arg(track - kFirstDrumTrack);
  return QStringLiteral("Track %1").arg(track);
}

QString TrackMenuCaption(int track) {
  const std::string_view name = TrackNames[track].View();
  if (name.empty()) return TrackLabel(track);
  const QString number = IsDrum(track) ? QStringLiteral("D%1").arg(track - kFirstDrumTrack) : QString::number(track);
  return number + QLatin1Char(' ') + QString::fromUtf8(name.data(), static_cast<int>(name.size()));
}

QString OutputCaption(int track) {
  const int out = Tracks[track].Output;
  // Output 0 can stand for the master because OutputTargets offers only later tracks, so track 0
  // is not among its choices.
  if (out == 0 || out >= kMasterTrack) return QStringLiteral("Master");
  return TrackMenuCaption(out);
}

std::vector<MenuEntry> OutputTargets(int track, int track_count) {
  std::vector<MenuEntry> items;
  items.push_back({QStringLiteral("Master"), 0, Tracks[track].Output == 0});
  const int last = IsDrum(track) ? kFirstDrumTrack + kDrumCount : std::clamp(track_count, 0, kMaxTracks);
  int n = 0;
  // Starting after the track itself keeps the offered routes free of loops. A new menu column
  // begins after every 16 tracks.
  for (int t = track + 1; t < last; ++t, ++n)
    items.push_back({TrackMenuCaption(t), t, Tracks[track].Output == t, n > 0 && n % 16 == 0});
  return items;
}

std::vector<MenuEntry> ChannelPairs(const std::vector<std::string>& enabled_names, int track) {
  std::vector<MenuEntry> items;
  // A last name without a partner is left out: five channels give the pairs 0 and 1.
  for (std::size_t i = 0; i + 1 < enabled_names.size(); i += 2) {
    const int tag = static_cast<int>(i / 2);
    items.push_back({QStringLiteral("L: %1 R: %2")
                         .arg(QString::fromStdString(enabled_names[i]), QString::fromStdString(enabled_names[i + 1])),
                     tag, Tracks[track].Output == 0 && Tracks[track].SecondOutput == tag});
  }
  return items;
}

std::vector<QString> OutputComboEntries(int track_count, bool has_drums) {
  std::vector<QString> e{QStringLiteral("Master")};
  for (int t = 0; t < std::clamp(track_count, 0, kMaxTracks); ++t) e.push_back(TrackMenuCaption(t));
  if (has_drums)
    for (int d = 0; d < kDrumCount; ++d) e.push_back(TrackMenuCaption(kFirstDrumTrack + d));
  return e;
}

int OutputOfEntry(int entry, int track_count) {
  if (entry <= 0) return kMasterTrack;
  if (entry <= track_count) return entry - 1;
  // Drum entries follow the tracks. With 4 tracks, entry 5 is 5 - 4 + 63 = 64, the first drum
  // track, and EntryOfOutput turns 64 back into 5 for the same track count.
  return entry - track_count + 63;
}

int EntryOfOutput(int output, int track_count) {
  if (output >= kMasterTrack) return 0;
  if (IsDrum(output)) return track_count + output - 63;
  return output + 1;
}

QString VSTLine(int track) {
  const int n = PluginsPerTrack[track];
  if (n <= 0) return QStringLiteral("No VST");
  if (n == 1)
    for (int s = 0; s < PluginCount; ++s)
      if (PluginSlots[s].Plugin && PluginSlots[s].Output == track)
        return QString::fromStdString(GetPluginDisplayName(s, false));
  return QStringLiteral("%1 VSTs").arg(n);
}

QString PanText(int pan) {
  if (pan == -128) return QStringLiteral("P");
  if (pan == 0) return QStringLiteral("MID");
  return pan > 0 ? QStringLiteral("R%1").arg(pan) : QStringLiteral("L%1").arg(-pan);
}

std::optional<int> ParsePanText(const QString& typed) {
  const QString t = typed.trimmed().toUpper();
  if (t.startsWith(QLatin1Char('P'))) return -128;
  if (t == QLatin1String("MID") || t == QLatin1String("0")) return 0;
  if (t.size() < 2 || (t[0] != QLatin1Char('L') && t[0] != QLatin1Char('R'))) return std::nullopt;
  bool ok = false;
  const QString digits = t.mid(1);
  // Checked by hand because toInt would accept a sign, so that "L-5" would pass.
  for (QChar c : digits)
    if (!c.isDigit()) return std::nullopt;
  const int n = digits.toInt(&ok);
  // 128 is refused on both sides, which leaves -128 to the text that starts with P.
  if (!ok || n >= 128) return std::nullopt;
  return t[0] == QLatin1Char('L') ? -n : n;
}

std::vector<SideChainEntry> SideChainSources(int output, int current, int track_count, bool has_drums) {
  std::vector<SideChainEntry> e;
  // Tags are the source's track number plus one, which keeps 0 free for the default.
  e.push_back({QStringLiteral("Default"), 0, output != 0, current == 0});
  // The order of the mix is tracks 0-63, drum tracks 64-71, the master 72: a source's number is below the output's.
  track_count = std::clamp(track_count, 0, kMaxTracks);
  for (int t = 0; t < track_count; ++t)
    if (t < output) e.push_back({TrackMenuCaption(t), t + 1, true, current == t + 1});
  if (has_drums)
    for (int d = kFirstDrumTrack; d < kFirstDrumTrack + kDrumCount; ++d)
      if (d < output) e.push_back({TrackMenuCaption(d), d + 1, true, current == d + 1});
  return e;
}

std::string ProgramNameForPlugin(const QString& typed) {
  std::string s = typed.toStdString();
  // The length is counted in UTF-8 bytes, so thirteen two-byte letters, 26 bytes, are already cut.
  if (s.size() > 24) {
    s.resize(24);
    // Not through the middle of a character.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
  }
  return s;
}

std::string WithoutNumberSuffix(const std::string& name) {
  const auto hash = name.rfind(" #");
  // "Synth #2" becomes "Synth", while "Synth #" and "Synth #2b" come back unchanged.
  if (hash == std::string::npos || hash + 2 >= name.size()) return name;
  for (std::size_t i = hash + 2; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  return name.substr(0, hash);
}

std::string PluginInfoPage(const std::string& host, std::uint32_t unique_id, const std::string& dll_path,
                           const std::string& title) {
  const auto slash = dll_path.find_last_of('/');
  const std::string file = slash == std::string::npos ? dll_path : dll_path.substr(slash + 1);
  auto enc = [](const std::string& s) { return QUrl::toPercentEncoding(QString::fromStdString(s)).toStdString(); };
  return "https://" + host + "/plugins.php?type=vst&id=" + std::to_string(unique_id) + "&filename=" + enc(file) +
         "&title=" + enc(title);
}

int ParamAt(int x, int y, int param_top, int first_param, int count) {
  if (y < param_top || x < 0 || x >= 2 * kParamColumnWidth) return -1;
  // first_param must be even, or the columns no longer match the painted ones. With top 6 and
  // first 4, the point (310, 40) lies in row 1, right column: 2 + 4 + 1 = 7.
  const int p = (y - param_top) / kParamRowHeight * 2 + first_param + (x >= kParamColumnWidth ? 1 : 0);
  return p < count ? p : -1;
}

double ParamAfterKey(int scan_code, double value, bool& changed) {
  double v = value;
  switch (scan_code) {
    case 73:
      v += 0.1;
      break;
    case 71:
      v = 1;
      break;
    case 75:
      v -= 0.01;
      break;
    case 79:
      v = 0;
      break;
    case 77:
      v += 0.01;
      break;
    case 81:
      v -= 0.1;
      break;
    default:
      changed = false;
      return value;
  }
  v = std::clamp(v, 0.0, 1.0);
  // Compared after the clamp, so a key pressed at the end of the range reports no change.
  changed = v != value;
  return v;
}

double ParamAfterDrag(double drag_value, int dx) {
  return std::clamp(drag_value + dx / double(kFaderTravel), 0.0, 1.0);
}

// A positive delta lowers the value: one notch of 120 takes off 0.1.
double ParamAfterWheel(double value, int delta) { return std::clamp(value - delta / 1200.0, 0.0, 1.0); }

int ParamRows(int count) { return (std::max(count, 0) + 1) / 2; }

}  // namespace sorv::mixer
