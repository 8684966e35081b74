/*
 * Converts the sample pages' typed texts to stored numbers and back, and picks the name and filter
 * for the save dialog. The functions work on their arguments alone, except the note parser, which
 * searches the song's NoteNames table. A parser that can't read its text answers none, which
 * leaves the caller free to keep the old value. In the tempo functions zero samples per beat means
 * no tempo, and its texts show 0.0000.
 */
#include "tracker/shell/pages/sample_page_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tracker/song/song_model.h"
#include "tracker/song/text_routines.h"

namespace sorv {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The number the text's digits make; none without digits (or too many to be a panning).
std::optional<int> Digits(std::string_view text) {
  // Other characters are skipped, not refused, so "L64" gives 64. The size test comes before the
  // multiplication, so value stays at 1000009 or less and can't overflow int.
  int value = 0;
  bool any = false;
  for (const char c : text) {
    if (c < '0' || c > '9') continue;
    any = true;
    if (value > 100000) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (!any) return std::nullopt;
  return value;
}

std::string FourDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

int FilterOfExtension(std::string_view file) {
  const std::string ext = Upper(std::filesystem::path(std::string(file)).extension().string());
  if (ext == ".VQS") return 1;
  if (ext == ".WAV") return 2;
  if (ext == ".AIF") return 3;
  if (ext == ".IFF") return 4;
  return 0;
}

}  // namespace

std::string PanText(int pan) {
  if (pan == -128) return "P";
  if (pan == 0) return "MID";
  if (pan > 0) return "R" + std::to_string(pan);
  return "L" + std::to_string(-pan);
}

// Apart from the fixed words a side letter is required: "L64" gives -64 and "r20" gives 20, but a
// bare "64" gives none. The limit of 127 keeps "L128" from becoming -128, the value that stands
// for "P".
std::optional<int> ParsePanText(std::string_view text) {
  const std::string t = Upper(text);
  if (t == "MID" || t == "0") return 0;
  if (t == "P") return -128;
  if (t.empty()) return std::nullopt;
  const std::optional<int> n = Digits(t);
  if (!n || *n >= 128) return std::nullopt;
  if (t[0] == 'L') return -*n;
  if (t[0] == 'R') return *n;
  return std::nullopt;
}

std::string FT2PanText(int pan) {
  if (pan == 128) return "MID";
  if (pan < 128) return "L" + std::to_string(128 - pan);
  return "R" + std::to_string(pan - 128);
}

// The number is a distance from 128: "L100" gives 28 and "R127" gives 255. Left may go to 128,
// which still yields 0, while "R128" would yield 256 and leave the byte range.
std::optional<int> ParseFT2PanText(std::string_view text) {
  const std::string t = Upper(text);
  if (t == "MID" || t == "0") return 128;
  if (t.empty()) return std::nullopt;
  const std::optional<int> n = Digits(t);
  if (!n) return std::nullopt;
  if (t[0] == 'L' && *n <= 128) return 128 - *n;
  if (t[0] == 'R' && *n < 128) return 128 + *n;
  return std::nullopt;
}

std::string FinetuneText(int finetune) {
  return finetune < 0 ? std::to_string(finetune) : "+" + std::to_string(finetune);
}

// Only the low eight bits are kept, without clamping, so "+200" gives -56 and "-128" stays -128.
std::optional<int> ParseFinetuneText(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Refuses an empty text or a lone sign; four digits at most keep value within 9999.
  if (at == text.size() || text.size() - at > 4) return std::nullopt;
  int value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  // Stored as a signed byte.
  return static_cast<std::int8_t>(static_cast<std::uint8_t>((negative ? -value : value) & 0xFF));
}

int OctaveStep(int note, bool up) {
  // Near the ends the clamp changes the note within its octave too: 90 up gives 96, 5 down gives
  // 1.
  return std::clamp(note + (up ? 12 : -12), 1, 96);
}

std::optional<int> ParseNoteText(std::string_view text) {
  const std::string t = Upper(text);
  for (int note = 1; note <= 96; ++note)
    if (Upper(NoteNames[note].View()) == t) return note;
  return std::nullopt;
}

std::uint32_t MeasuredFrames(std::uint8_t loop_type, std::uint32_t loop_start, std::uint32_t loop_end,
                             std::uint32_t frames) {
  // The second condition also keeps the unsigned subtraction from wrapping when the end lies
  // before the start.
  if (loop_type != 0 && loop_end > loop_start) return loop_end - loop_start;
  return frames;
}

std::uint32_t SamplesPerBeatForBeats(std::uint32_t length, double beats) {
  // The negated form refuses NaN together with zero and negative counts.
  if (!(beats > 0)) return 0;
  const double spb = std::round(length / beats);
  // Limited before the cast, because converting a double outside the 32-bit range is undefined; a
  // tiny result becomes 1, since 0 means no tempo.
  return spb < 1 ? 1 : spb > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(spb);
}

std::uint32_t SamplesPerBeatForBpm(std::uint32_t rate, double bpm) {
  if (!(bpm > 0)) return 0;
  // The 60.0 makes the product a double, so a high rate can't overflow. A rate of 44100 at 125 BPM
  // gives 21168.
  const double spb = std::round(rate * 60.0 / bpm);
  return spb < 1 ? 1 : spb > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(spb);
}

std::string BpmText(std::uint32_t rate, std::uint32_t samples_per_beat) {
  return FourDecimals(samples_per_beat == 0 ? 0.0 : rate * 60.0 / samples_per_beat);
}

std::string BeatsText(std::uint32_t length, std::uint32_t samples_per_beat) {
  return FourDecimals(samples_per_beat == 0 ? 0.0 : static_cast<double>(length) / samples_per_beat);
}

// A linked file wins and is proposed unchanged, with filter 1 if its extension is unknown. Next
// comes a sample name that already ends in a known extension: "kick.wav" gives filter 2. Any other
// name has its extension replaced, so "kick" gives "kick.vqs".
SaveProposal ProposeSampleSave(std::string_view linked_file, std::string_view sample_name) {
  if (!linked_file.empty()) {
    const int index = FilterOfExtension(linked_file);
    return {std::string(linked_file), index == 0 ? 1 : index};
  }
  if (const int index = FilterOfExtension(sample_name); index != 0)
    return {IsValidFileName(sample_name) ? std::string(sample_name) : std::string(), index};
  std::string stem = std::filesystem::path(std::string(sample_name)).stem().string();
  if (sample_name.empty()) stem = "Untitled";
  const std::string name = stem + ".vqs";
  return {!stem.empty() && IsValidFileName(stem) ? name : std::string(), 1};
}

std::string WithSaveExtension(const std::string& file, int filter_index) {
  if (std::filesystem::path(file).has_extension()) return file;
  static constexpr const char* kExtensions[] = {".vqs", ".wav", ".aif", ".iff"};
  // The clamp keeps the table index within 0..3 for any filter number.
  return file + kExtensions[std::clamp(filter_index, 1, 4) - 1];
}

}  // namespace sorv
