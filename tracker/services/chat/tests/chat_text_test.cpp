// The chat's text rules: formatting codes, marks and the notice, history, completion, pasting, nick lists.
#include <gtest/gtest.h>

#include "tracker/services/chat/chat_text.h"
#include "tracker/services/chat/nick_list.h"

namespace sorv::chat {
namespace {

// A run in this colour took none from a code, which is how the cases tell "back to the base" from
// a colour that was set.
constexpr std::uint32_t kBase = 0x123456;

TEST(ChatFormat, CodesGiveRunsOfTheirColourAndStyle) {
  struct Case {
    const char* what;
    std::string text;
    bool log;
    std::vector<TextRun> runs;
  };
  // The digit 4 after code 3 picks this palette entry.
  const std::uint32_t red = kCodePalette[4];
  // The literals are split after each hexadecimal escape because C++ takes every hex digit that
  // follows into it: "\x034" would be one character, not code 3 and a 4. In the second case 99
  // wraps at 16 colours: 99 - 6 * 16 = 3, hence palette entry 3. The case with code 0 passes a
  // length of 5, since a string made from a plain literal would end at the zero.
  const Case cases[] = {
      {"palette colour with a background",
       "\x03"
       "4,12red",
       true,
       {{"red", red, false, false}}},
      {"a number past 15 wraps",
       "\x03"
       "99x",
       true,
       {{"x", kCodePalette[3], false, false}}},
      {"a colour code without digits goes back",
       "\x03"
       "4a\x03"
       "b",
       true,
       {{"a", red, false, false}, {"b", kBase, false, false}}},
      {"six hexadecimal digits",
       "\x04"
       "00FF00abc",
       true,
       {{"abc", 0x00FF00, false, false}}},
      {"four digits are consumed only",
       "\x04"
       "ABCDabc",
       true,
       {{"abc", kBase, false, false}}},
      {"lower-case letters are no digits",
       "\x04"
       "abcdef",
       true,
       {{"abcdef", kBase, false, false}}},
      {"bold and underline toggle, 15 ends both",
       "a\x02"
       "b\x1F"
       "c\x0F"
       "d",
       true,
       {{"a", kBase, false, false},
        {"b", kBase, true, false},
        {"c", kBase, true, true},
        {"d", kBase, false, false}}},
      {"code 0 ends the text, others are dropped",
       std::string("a\x07"
                   "b\0c",
                   5),
       true,
       {{"ab", kBase, false, false}}},
      {"outside a log the digits go, the colour stays",
       "\x03"
       "4,12red\x04"
       "00FF00x",
       false,
       {{"redx", kBase, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares whole lists, so a run too many, or one split without a change of style, fails as
    // well.
    EXPECT_EQ(FormatRuns(c.text, kBase, c.log), c.runs);
  }
}

TEST(ChatFormat, LongTextIsCutAndKindColoursRoundTrip) {
  // Text without codes gives a single run, so the cut length can be read off the first one.
  const auto runs = FormatRuns(std::string(9000, 'x'), kBase, true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text.size(), kMaxLineText);
  // A line of a kind starts with its colour, which code 4 gives back as the same value.
  EXPECT_EQ(FormatRuns(ColourPrefix(0x00A0B0C0) + "t", kBase, true)[0].color, 0x00A0B0C0u);
}

TEST(ChatFormat, MarksAndTheMainWindowsNotice) {
  // 2 is the strongest mark and 0 is none. The second argument is true for a channel's tab, where
  // a join leaves no mark; elsewhere the same join gives 2.
  EXPECT_EQ(LineMark(kKindMention, true), 2);
  EXPECT_EQ(LineMark(kKindNotice, true), 2);
  EXPECT_EQ(LineMark(kKindText, true), 1);
  EXPECT_EQ(LineMark(kKindAction, true), 1);
  EXPECT_EQ(LineMark(kKindJoin, true), 0);
  EXPECT_EQ(LineMark(kKindJoin, false), 2);  // Status and private tabs

  struct Case {
    int level, kind;
    const char* target;
    int tabs;
    bool shows;
  };
  // The rows climb by level: 0 shows nothing, 1 private messages but no mentions in a channel, 2
  // mentions too, 3 plain channel text and 4 joins. The user's own lines stay out even at 4, and
  // so does a private message when the Status tab is the only one.
  const Case cases[] = {
      {2, kKindText, "#c", 3, false},    // a channel message not about the user
      {2, kKindMention, "#c", 3, true},  // one that mentions the user
      {2, kKindText, "bob", 3, true},    // a private message
      {1, kKindText, "bob", 3, true},    {1, kKindMention, "#c", 3, false},  {0, kKindText, "bob", 3, false},
      {3, kKindText, "#c", 3, true},     {3, kKindJoin, "#c", 3, false},     {4, kKindJoin, "#c", 3, true},
      {4, kKindOwn, "bob", 3, false},    {4, kKindText, "bob", 1, false},  // only the Status tab
      {2, kKindNotice, "~bob", 3, true}, {2, kKindText, "Status", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " kind " << c.kind << " " << c.target);
    EXPECT_EQ(NoticeShows(c.level, c.kind, c.target, c.tabs), c.shows);
  }
}

TEST(ChatInputRules, HistoryBringsBackTheSentAndTheUnsentLine) {
  InputHistory h;
  h.Sent("first");
  h.Sent("second");
  std::string line = "typing";
  // The first Up puts "typing" aside before it replaces the line; the second Down below brings it
  // back, and one more Down leaves the line empty.
  ASSERT_TRUE(h.Up(line));
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(h.Up(line));
  EXPECT_EQ(line, "first");
  EXPECT_FALSE(h.Up(line)) << "the oldest line stays";
  ASSERT_TRUE(h.Down(line));
  EXPECT_EQ(line, "second");
  ASSERT_TRUE(h.Down(line));
  EXPECT_EQ(line, "typing");
  ASSERT_TRUE(h.Down(line));
  EXPECT_EQ(line, "");

  InputHistory full;
  // Of 60 lines sent 41 stay, with the newest, "59", at the front.
  for (int i = 0; i < 60; ++i) full.Sent(std::to_string(i));
  EXPECT_EQ(full.Lines().size(), 41u);
  EXPECT_EQ(full.Lines().front(), "59");
}

TEST(ChatInputRules, TabCompletesTheWordBeforeTheCaretInListOrder) {
  // Three names match "jo", Jon_X among them because case is ignored; the fourth Tab therefore
  // comes round to joe, and bob is never offered.
  const std::vector<std::string> names = {"joe", "john", "Jon_X", "bob"};
  Completion c;
  std::string text = "hi jo";
  std::size_t caret = text.size();
  const char* expected[] = {"hi joe", "hi john", "hi Jon_X", "hi joe"};
  for (const char* e : expected) {
    // Text and caret are changed in place and passed in again, and c remembers the word first
    // typed; otherwise the second Tab would look for names starting with "joe".
    ASSERT_TRUE(c.Tab(text, caret, names));
    EXPECT_EQ(text, e);
    EXPECT_EQ(caret, text.size());
  }
  // Ends the round of names, so that the next Tab starts from the new text.
  c.End();
  text = "x";
  caret = 0;
  EXPECT_FALSE(c.Tab(text, caret, names)) << "nothing before the caret";
  text = "hi zz";
  caret = text.size();
  EXPECT_FALSE(c.Tab(text, caret, names));
  EXPECT_EQ(text, "hi zz");

  EXPECT_TRUE(WordCharacter('0') && WordCharacter('Z') && WordCharacter('a') && WordCharacter('|'));
  // The underscore is no word character, although a name that has one is still completed whole, as
  // Jon_X shows.
  EXPECT_FALSE(WordCharacter(' ') || WordCharacter(':') || WordCharacter('@') || WordCharacter('_') ||
               WordCharacter('['));
}

TEST(ChatInputRules, PastedTextBreaksIntoLines) {
  std::string rest;
  // The result holds the lines that ended in a break, and rest what follows the last break. CR LF
  // counts as one break, so no empty line comes between "a" and "b". Since rest is used again,
  // each call has to overwrite it.
  EXPECT_EQ(SplitPasted("a\r\nb", rest), std::vector<std::string>{"a"});
  EXPECT_EQ(rest, "b");
  EXPECT_EQ(SplitPasted("x\ny\rz\r\n", rest), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(rest, "");
  EXPECT_TRUE(SplitPasted("plain", rest).empty());
  EXPECT_EQ(rest, "plain");
}

TEST(ChatNickList, KeepsOperatorsVoicedAndOthersEachByName) {
  NickList list;
  list.AddNames("bob,@Zed,+amy,@al,carl");
  // Operators first: al comes before Zed because case is ignored, though "Z" sorts before "a" by
  // character code. Then the voiced amy, then the plain names.
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"al", "Zed", "amy", "bob", "carl"}));
  list.AddNames("dora");  // a second reply adds, it does not clear
  EXPECT_EQ(list.Count(), 6);

  // Each letter takes a word of its own: bob gets operator and amy loses voice. The operators are
  // now al, bob and Zed, which puts bob at index 1.
  list.ApplyModes("+o-v", "bob amy");
  EXPECT_EQ(list.Entries()[1], (Nick{"bob", kNickOperator}));
  EXPECT_TRUE(std::find(list.Entries().begin(), list.Entries().end(), Nick{"amy", kNickPlain}) !=
              list.Entries().end());
  list.ApplyModes("+v", "BOB");  // exact case only
  EXPECT_EQ(list.Entries()[1].status, kNickOperator);
  // Both letters name bob: the first takes him from operator to plain, and only from plain can the
  // second make him voiced.
  list.ApplyModes("-o+v", "bob bob");
  EXPECT_EQ(list.Names().front(), "al");
  EXPECT_TRUE(std::find(list.Entries().begin(), list.Entries().end(), Nick{"bob", kNickVoice}) !=
              list.Entries().end());

  // The old name is found in any case, while the new one is stored as given. The empty name two
  // lines down removes the entry and still answers true.
  EXPECT_TRUE(list.Rename("CARL", "aaron"));
  EXPECT_TRUE(list.Contains("Aaron"));
  EXPECT_TRUE(list.Rename("aaron", ""));
  EXPECT_FALSE(list.Contains("aaron"));
  EXPECT_FALSE(list.Remove("nobody"));
}

}  // namespace
}  // namespace sorv::chat
