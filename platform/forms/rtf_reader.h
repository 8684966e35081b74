#pragma once
// A small reader of rich text (RTF) for the program's and the installer's text windows: groups, paragraphs
// (\par), bold, italic and underline switched on and off, bytes written as \'hh (Windows-1252), the escaped
// characters \\ \{ \}, \tab and \line. Every other control word is passed over; groups that hold font,
// colour or style tables, document information or "\*" destinations are skipped whole.
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

namespace sorv {

struct RtfRun {
  std::string Text;  // UTF-8
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const RtfRun&) const = default;
};

struct RtfParagraph {
  std::vector<RtfRun> Runs;
  bool operator==(const RtfParagraph&) const = default;
};

// The paragraphs of the document; runs of one format are merged. Unbalanced groups end where the text ends.
std::vector<RtfParagraph> ReadRtf(std::string_view rtf);

// Replaces the document's contents by the paragraphs, in the document's default font.
void FillTextDocument(QTextDocument& document, const std::vector<RtfParagraph>& paragraphs);

}  // namespace sorv
