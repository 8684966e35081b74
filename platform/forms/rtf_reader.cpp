/*
 * Turns rich text into paragraphs of formatted runs and writes such paragraphs into a Qt document.
 * A single forward pass moves one position through the text; opening a group saves the current
 * format and closing it restores the saved one. Control words change that format, add text or
 * start a paragraph, and text takes the format in force when it is read. The skip flag is part of
 * the format, so it reaches nested groups and ends with the group that set it.
 */
#include "platform/forms/rtf_reader.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cctype>

namespace sorv {

namespace {

// The state a group saves and restores as a whole. A field added here becomes local to its group
// without further code.
struct Format {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Skip = false;  // inside a group whose text is not shown
};

// Windows-1252's characters 0x80 to 0x9F; the rest of its upper half is Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Writes at most three bytes, enough for values up to 0xFFFF; the caller passes only single byte
// values and table entries. 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Compares the whole word, and is asked only about a word that opens its group, so the same word
// further inside is just passed over.
bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info",     "pict",
                                                  "header",  "footer",   "listtable",  "generator"};
  for (std::string_view skipped : kSkipped)
    if (word == skipped) return true;
  return false;
}

class Reader {
 public:
  // Starts with one paragraph, so Append() can rely on there being a last one. The text is only
  // viewed and must outlive the reader.
  explicit Reader(std::string_view rtf) : rtf_(rtf) { paragraphs_.emplace_back(); }

  std::vector<RtfParagraph> Read() {
    while (at_ < rtf_.size()) {
      const char c = rtf_[at_];
      if (c == '{') {
        ++at_;
        stack_.push_back(format_);
        group_start_ = true;
        continue;
      }
      // True only for the item directly after an opening brace; the flag is cleared here so that
      // it covers no later item.
      const bool first_in_group = group_start_;
      group_start_ = false;
      if (c == '}') {
        ++at_;
        // A closing brace with no open group is dropped and the format stays as it is.
        if (!stack_.empty()) {
          format_ = stack_.back();
          stack_.pop_back();
        }
      } else if (c == '\\') {
        ++at_;
        ControlWord(first_in_group);
      } else if (c == '\r' || c == '\n') {
        // Plain line breaks in the source are layout, not text.
        ++at_;
      } else {
        ++at_;
        Append(std::string(1, c));
      }
    }
    // Moves the result out, so a reader can be run only once.
    return std::move(paragraphs_);
  }

 private:
  void ControlWord(bool first_in_group) {
    if (at_ >= rtf_.size()) return;
    const char c = rtf_[at_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++at_;
      if (c == '\'') {
        const int high = at_ < rtf_.size() ? HexDigit(rtf_[at_]) : -1;
        const int low = at_ + 1 < rtf_.size() ? HexDigit(rtf_[at_ + 1]) : -1;
        // With a digit missing or invalid, only the backslash and quote are consumed, and what
        // follows is read as ordinary text.
        if (high < 0 || low < 0) return;
        at_ += 2;
        const int byte = high * 16 + low;
        std::string text;
        // Only 0x80 to 0x9F go through the table; other bytes equal their code point. \'e9 is 14 *
        // 16 + 9 = 233 and is used directly, while \'80 takes entry 0.
        AppendUtf8(text,
                   byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : static_cast<char32_t>(byte));
        Append(text);
      } else if (c == '*') {
        if (first_in_group) format_.Skip = true;
      } else if (c == '\\' || c == '{' || c == '}') {
        Append(std::string(1, c));
      } else if (c == '~') {
        Append("\u00A0");
      } else if (c == '\r' || c == '\n') {
        // With CR LF after the backslash, the CR starts the paragraph and Read() drops the LF, so
        // only one is made.
        NewParagraph();  // a backslash before a line break is a \par
      }
      return;
    }
    const std::size_t word_start = at_;
    while (at_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[at_]))) ++at_;
    const std::string_view word = rtf_.substr(word_start, at_ - word_start);
    bool has_value = false;
    long value = 0;
    bool negative = false;
    if (at_ < rtf_.size() && rtf_[at_] == '-') {
      negative = true;
      ++at_;
    }
    while (at_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[at_]))) {
      has_value = true;
      // Stops growing at seven digits so that long numbers cannot overflow, yet the remaining
      // digits are still consumed: 12345678 is read as 1234567.
      if (value < 1000000) value = value * 10 + (rtf_[at_] - '0');
      ++at_;
    }
    if (negative) value = -value;
    // Just one space is taken; a second one is text.
    if (at_ < rtf_.size() && rtf_[at_] == ' ') ++at_;  // the delimiter belongs to the word

    // A switch without a number turns on, as does a nonzero one: \b and \b1 start bold, \b0 ends
    // it.
    const bool on = !has_value || value != 0;
    if (word == "par") {
      NewParagraph();
    } else if (word == "b") {
      format_.Bold = on;
    } else if (word == "i") {
      format_.Italic = on;
    } else if (word == "ul") {
      format_.Underline = on;
    } else if (word == "ulnone") {
      format_.Underline = false;
    } else if (word == "plain") {
      // Skip is left alone, otherwise hidden text would start to show in the middle of its group.
      format_.Bold = format_.Italic = format_.Underline = false;
    } else if (word == "tab") {
      Append("\t");
    } else if (word == "line") {
      Append("\n");
    } else if (first_in_group && IsSkippedDestination(word)) {
      format_.Skip = true;
    }
  }

  void Append(const std::string& text) {
    if (format_.Skip) return;
    std::vector<RtfRun>& runs = paragraphs_.back().Runs;
    // Plain text arrives one character at a time, so joining equal formats is what makes whole
    // runs. A format change with no text after it leaves no empty run.
    if (!runs.empty() && runs.back().Bold == format_.Bold && runs.back().Italic == format_.Italic &&
        runs.back().Underline == format_.Underline) {
      runs.back().Text += text;
      return;
    }
    runs.push_back({text, format_.Bold, format_.Italic, format_.Underline});
  }

  void NewParagraph() {
    // The format carries over into the new paragraph; a \par inside a skipped group counts for
    // nothing.
    if (!format_.Skip) paragraphs_.emplace_back();
  }

  std::string_view rtf_;
  std::size_t at_ = 0;
  Format format_;
  std::vector<Format> stack_;
  bool group_start_ = false;
  std::vector<RtfParagraph> paragraphs_;
};

}  // namespace

// Never returns an empty list: empty input gives one paragraph without runs. Only one trailing
// paragraph is removed, so blank ones before it remain.
std::vector<RtfParagraph> ReadRtf(std::string_view rtf) {
  std::vector<RtfParagraph> paragraphs = Reader(rtf).Read();
  // The paragraph a final \par opens holds nothing.
  if (paragraphs.size() > 1 && paragraphs.back().Runs.empty()) paragraphs.pop_back();
  return paragraphs;
}

void FillTextDocument(QTextDocument& document, const std::vector<RtfParagraph>& paragraphs) {
  document.clear();
  QTextCursor cursor(&document);
  bool first = true;
  for (const RtfParagraph& paragraph : paragraphs) {
    // A cleared document still has one empty block, which takes the first paragraph; only later
    // ones insert a block.
    if (!first) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    first = false;
    for (const RtfRun& run : paragraph.Runs) {
      QTextCharFormat format;
      // Each property is set either way, so nothing carries over from the run before.
      format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.Italic);
      format.setFontUnderline(run.Underline);
      cursor.insertText(QString::fromUtf8(run.Text.data(), static_cast<qsizetype>(run.Text.size())), format);
    }
  }
}

}  // namespace sorv
