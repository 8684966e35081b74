/*
 * Turns chat text into coloured runs and decides, without any widget, how lines are marked and how
 * the input line behaves. Formatting is one pass over the bytes that closes the current run at
 * each control code. History and completion keep a position between key presses, so their results
 * depend on the calls before; the completion has to be ended when another key is pressed. Text is
 * handled as UTF-8 bytes throughout, and so are the positions.
 */
#include "tracker/services/chat/chat_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace sorv::chat {

const std::uint32_t kCodePalette[16] = {
    Rgb(255, 255, 255), Rgb(0, 0, 0),     Rgb(0, 0, 127),     Rgb(0, 147, 0),
    Rgb(255, 0, 0),     Rgb(127, 0, 0),   Rgb(156, 0, 156),   Rgb(252, 127, 0),
    Rgb(255, 255, 0),   Rgb(0, 252, 0),   Rgb(0, 147, 147),   Rgb(0, 255, 255),
    Rgb(0, 0, 252),     Rgb(255, 0, 255), Rgb(127, 127, 127), Rgb(210, 210, 210),
};

namespace {

bool Digit(char c) {
  return c >= '0' && c <= '9';
}
bool HexDigit(char c) {
  return Digit(c) || (c >= 'A' && c <= 'F');
}

// Up to `most` digits at `at`; moves `at` past them.
int ReadDigits(std::string_view text, std::size_t& at, int most) {
  int value = 0;
  for (int n = 0; n < most && at < text.size() && Digit(text[at]); ++n)
    value = value * 10 + (text[at++] - '0');
  return value;
}

}  // namespace

std::vector<TextRun> FormatRuns(std::string_view text, std::uint32_t base_color, bool colour_codes) {
  if (text.size() > kMaxLineText) text = text.substr(0, kMaxLineText);
  std::vector<TextRun> runs;
  TextRun current{{}, base_color, false, false};
  auto flush = [&] {
    if (current.text.empty()) return;
    // Equal neighbours are joined: bold switched on and off again with no text between leaves one
    // run, not two.
    if (!runs.empty() && runs.back().color == current.color && runs.back().bold == current.bold &&
        runs.back().underline == current.underline) {
      runs.back().text += current.text;
    } else {
      runs.push_back(current);
    }
    current.text.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 32) {
      current.text.push_back(static_cast<char>(c));
      ++at;
      continue;
    }
    flush();
    ++at;
    switch (c) {
      case 0:
        at = text.size();
        break;
      case 2:
        current.bold = !current.bold;
        break;
      case 3: {
        if (at >= text.size() || !Digit(text[at])) {
          current.color = base_color;
          break;
        }
        const int n = ReadDigits(text, at, 2);
        // A comma belongs to the code only when a digit follows. "3,5" is colour 3 with 5 skipped,
        // while in "3, hi" the comma stays as text.
        if (at + 1 < text.size() && text[at] == ',' && Digit(text[at + 1])) {
          ++at;
          ReadDigits(text, at, 2);
        }
        // Two digits can reach 99; the remainder keeps the index inside the table, so 17 picks
        // entry 1.
        if (colour_codes) current.color = kCodePalette[n % 16];
        break;
      }
      case 4: {
        std::uint32_t value = 0;
        int digits = 0;
        while (digits < 6 && at < text.size() && HexDigit(text[at])) {
          const char h = text[at++];
          value = value << 4 | static_cast<std::uint32_t>(Digit(h) ? h - '0' : h - 'A' + 10);
          ++digits;
        }
        // Fewer than six digits are swallowed without a colour change. Lower-case digits end the
        // code, which suits the capitals that ColourPrefix writes.
        if (digits == 6 && colour_codes) current.color = value;
        break;
      }
      case 15:
        current.bold = current.underline = false;
        current.color = base_color;
        break;
      case 31:
        current.underline = !current.underline;
        break;
      default:
        break;
    }
  }
  flush();
  return runs;
}

std::string ColourPrefix(std::uint32_t color) {
  char digits[8];
  // The mask limits the value to six digits, which with the terminator fit the buffer.
  std::snprintf(digits, sizeof digits, "%06X", color & 0xFFFFFFu);
  return std::string("\x04") + digits;
}

int LineMark(int kind, bool channel_tab) {
  if (kind == kKindMention || kind == kKindNotice) return 2;
  if (!channel_tab) return 2;
  return kind == kKindText || kind == kKindAction ? 1 : 0;
}

// Level 1 passes private messages, 2 adds mentions and notices, 3 adds the other channel messages
// and actions, and 4 the events too. Own lines and a window with just one tab give no notice.
bool NoticeShows(int level, int kind, std::string_view target, int tab_count) {
  if (level < 1 || kind == kKindOwn || tab_count < 2) return false;
  const bool priv = !target.starts_with('#') && target != "Status";
  return (level == 4 || kind <= kKindAction || kind == kKindNotice) &&
         (level >= 3 || kind == kKindNotice || kind == kKindMention || priv) && (level >= 2 || priv);
}

void InputHistory::Insert(const std::string& line) {
  // Cutting to 40 before the insertion is what makes 41 the limit.
  if (lines_.size() > 40) lines_.resize(40);
  lines_.insert(lines_.begin(), line);
}

void InputHistory::Sent(const std::string& line) {
  Insert(line);
  index_ = 0;
}

bool InputHistory::Up(std::string& line) {
  if (index_ >= lines_.size()) return false;
  // An unsent draft is stored first, so Down can bring it back. With "a" sent and "b" typed, Up
  // stores b, a and shows "a"; Down then shows "b".
  if (index_ == 0 && !line.empty()) {
    Insert(line);
    index_ = 1;
    if (index_ >= lines_.size()) return false;
  }
  line = lines_[index_++];
  return true;
}

bool InputHistory::Down(std::string& line) {
  if (index_ > 0) --index_;
  if (index_ == 0) {
    line.clear();
  } else {
    line = lines_[index_ - 1];
  }
  return true;
}

bool WordCharacter(unsigned char c) {
  // Bytes above "z" count as well, so the bytes of an accented UTF-8 letter do not split a word.
  return c >= '0' && !(c > '9' && c < 'A') && !(c > 'Z' && c < 'a');
}

bool Completion::Tab(std::string& text, std::size_t& caret, const std::vector<std::string>& names) {
  caret = std::min(caret, text.size());
  // The first Tab fixes the prefix and the word's start; later ones reuse them, though the text
  // now holds a full name.
  if (prefix_.empty()) {
    if (caret == 0) return false;
    std::size_t start = caret;
    while (start > 0 && WordCharacter(static_cast<unsigned char>(text[start - 1]))) --start;
    if (start == caret) return false;
    prefix_ = Lower(std::string_view(text).substr(start, caret - start));
    start_ = start;
    end_ = 0;
    index_ = 0;
  }
  // `index_` counts the matches already offered. Past the last one the first round finds nothing,
  // the count returns to 0 and the second round starts over; with a count of 0 there is no match
  // at all.
  for (int round = 0; round < 2; ++round) {
    std::size_t seen = 0;
    for (const std::string& name : names) {
      if (!Lower(name).starts_with(prefix_)) continue;
      if (seen++ < index_) continue;
      // The whole word under the caret is replaced: at first the typed word, then the name put in last.
      std::size_t end = end_;
      if (end == 0) {
        end = caret;
        while (end < text.size() && WordCharacter(static_cast<unsigned char>(text[end]))) ++end;
      }
      end = std::min(end, text.size());
      text.replace(start_, end - start_, name);
      caret = end_ = start_ + name.size();
      ++index_;
      return true;
    }
    if (index_ == 0) return false;
    index_ = 0;
  }
  return false;
}

std::vector<std::string> SplitPasted(std::string_view text, std::string& rest) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r' && text[at] != '\n') continue;
    parts.emplace_back(text.substr(from, at - from));
    // CR LF counts as one break: "a", CR, LF, "b" gives the part "a" and the rest "b", with no
    // empty part between.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    from = at + 1;
  }
  rest = std::string(text.substr(from));
  return parts;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Lower(a) == Lower(b);
}

}  // namespace sorv::chat
