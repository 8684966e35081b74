/*
 * Checks the RTF reader in two steps: ReadRtf() turns text into paragraphs of formatted runs, and
 * FillTextDocument() puts those into a Qt document. Only the second step calls for the application
 * object.
 */
#include "platform/forms/rtf_reader.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include "platform/forms/tests/qt_test_app.h"

namespace sorv {
namespace {

using Doc = std::vector<RtfParagraph>;
// The three flags of a run are bold, italic and underline, in that order.
RtfRun Plain(std::string text) {
  return {std::move(text), false, false, false};
}
RtfRun Bold(std::string text) {
  return {std::move(text), true, false, false};
}

TEST(RtfReader, ReadsWhatTheTextWindowsUse) {
  struct Case {
    const char* rtf;
    Doc expected;
  };
  // One space after a control word belongs to it, so "\bar-3" and two spaces leave one. Closing a
  // group restores the format from before it. Byte 80 becomes the euro sign, while "zz" is no hex
  // number and stays as text. Empty input still gives one paragraph, without runs.
  const Case cases[] = {
      {"{\\rtf1\r\nPress \\b F12\\b0 \\par\r\nto go back}\r\n",
       {{{Plain("Press "), Bold("F12")}}, {{Plain("to go back")}}}},
      {"{\\rtf1 a{\\b b{\\i c}}d}", {{{Plain("a"), Bold("b"), {"c", true, true, false}, Plain("d")}}}},
      {"{\\rtf1 \\ul u\\ulnone n\\ul v\\ul0 w}",
       {{{{"u", false, false, true}, Plain("n"), {"v", false, false, true}, Plain("w")}}}},
      {"{\\rtf1 \\\\ \\{ \\}}", {{{Plain("\\ { }")}}}},
      {"{\\rtf1 caf\\'e9 \\'80\\'zz}", {{{Plain("caf\u00e9 \u20aczz")}}}},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator x;}\\f0\\fs24 "
       "Text}",
       {{{Plain("Text")}}}},
      {"{\\rtf1 unknown\\foo12 words\\bar-3  here}", {{{Plain("unknownwords here")}}}},
      {"{\\rtf1 \\b unbalanced", {{{Bold("unbalanced")}}}},
      {"", {{}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadRtf(c.rtf), c.expected) << c.rtf;
}

TEST(RtfReader, FillsADocumentWithItsFormats) {
  test::OffscreenApp();
  QTextDocument document;
  FillTextDocument(document, ReadRtf("{\\rtf1 Press \\b F12\\b0 \\par to go back}"));
  ASSERT_EQ(document.blockCount(), 2);
  EXPECT_EQ(document.firstBlock().text(), QStringLiteral("Press F12"));
  EXPECT_EQ(document.lastBlock().text(), QStringLiteral("to go back"));
  // The first fragment is "Press " and the next one the bold "F12".
  QTextBlock::iterator fragment = document.firstBlock().begin();
  EXPECT_NE(fragment.fragment().charFormat().fontWeight(), QFont::Bold);
  ++fragment;
  EXPECT_EQ(fragment.fragment().text(), QStringLiteral("F12"));
  EXPECT_EQ(fragment.fragment().charFormat().fontWeight(), QFont::Bold);
}

}  // namespace
}  // namespace sorv
