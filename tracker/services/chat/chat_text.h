// The chat's text rules without widgets: formatting codes to runs, the line kinds' marks and the main
// window's notice, the input line's history, nickname completion and the splitting of pasted text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::chat {

// Line kinds: the index of the colour scheme entry a line is written in.
inline constexpr int kKindText = 0, kKindMention = 3, kKindAction = 16, kKindInfo = 18, kKindNoSuch = 19,
                     kKindJoin = 21, kKindKick = 22, kKindMode = 23, kKindNick = 24, kKindNotice = 27,
                     kKindOwn = 28, kKindPart = 29, kKindQuit = 30, kKindTopic = 31;

// Longest text a line keeps, and most lines a log holds.
inline constexpr std::size_t kMaxLineText = 8190;
inline constexpr int kMaxLogLines = 1023;

// Colours are 0x00BBGGRR values, as the colour schemes keep them.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b) << 16;
}
// The 16 colours that colour code 3 numbers.
extern const std::uint32_t kCodePalette[16];

struct TextRun {
  std::string text;
  std::uint32_t color = 0;
  bool bold = false;
  bool underline = false;
  bool operator==(const TextRun&) const = default;
};

// The runs of one text with its formatting codes: 2 bold, 3 palette colour (with an optional background
// that is skipped), 4 six hexadecimal digits of a colour value, 15 plain, 31 underline, 0 the end; other
// control characters are dropped. Colour codes change the colour only where `colour_codes` is set (the
// logs); elsewhere their digits are consumed. The text is cut to kMaxLineText first.
std::vector<TextRun> FormatRuns(std::string_view text, std::uint32_t base_color, bool colour_codes);

// The code that starts a line of a kind other than 0 in its own colour: 4 and the colour value's six digits.
std::string ColourPrefix(std::uint32_t color);

// The tab state a line gives a tab the user is not looking at: 2 for mentions and notices and in the
// Status and private tabs, 1 in a channel for messages and actions, 0 (no mark) for the rest in a channel.
int LineMark(int kind, bool channel_tab);

// Whether a line goes to the main window's notice while the pattern editor is in front.
bool NoticeShows(int level, int kind, std::string_view target, int tab_count);
// The five notification levels' names, 0 "Nothing" to 4 "All messages and events".
const char* NotifyLevelName(int level, bool english);
// The level the settings hold (the chat window's choice follows a change).
int NotifyLevel();
void SetNotifyLevel(int level);

// Each tab's sent lines, newest first, and the place the arrow keys have reached.
class InputHistory {
 public:
  // Enter: the line goes first (at most 41 kept) and the place returns to the line being typed.
  void Sent(const std::string& line);
  // Up and Down: the text the input line shows afterwards, or nothing when it stays as it is.
  bool Up(std::string& line);
  bool Down(std::string& line);
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  void Insert(const std::string& line);
  std::vector<std::string> lines_;
  std::size_t index_ = 0;
};

// Characters that belong to a word for completion: none below "0", between "9" and "A" or "Z" and "a".
bool WordCharacter(unsigned char c);

// Nickname completion on the input line: each Tab replaces the word before the caret by the next name of
// the list that begins with it (ignoring case), wrapping to the first; any other key ends it.
class Completion {
 public:
  // Changes `text` and `caret` (a byte position) and answers true when a name was put in.
  bool Tab(std::string& text, std::size_t& caret, const std::vector<std::string>& names);
  void End() {
    prefix_.clear();
    end_ = 0;
  }
  bool Running() const { return !prefix_.empty(); }

 private:
  std::string prefix_;  // lower case
  std::size_t start_ = 0;
  std::size_t end_ = 0;  // past the name put in last; 0 before the first
  std::size_t index_ = 0;
};

// Pasted text: the parts before each line break (CR, LF or CR LF), in order; `rest` is what follows the last
// break and stays in the input line.
std::vector<std::string> SplitPasted(std::string_view text, std::string& rest);

std::string Lower(std::string_view text);
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace sorv::chat
