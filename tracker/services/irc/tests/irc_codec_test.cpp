/*
 * Checks the text layer below the session: splitting received bytes into lines, cleaning outgoing
 * ones, parsing messages and CTCP requests, and reading a port setting. The tests mostly run a
 * table of inputs through one function and print the failing row's name or input. No socket or
 * event object is involved.
 */
#include "tracker/services/irc/irc_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorv::irc {
namespace {

// `chunks` are the separate reads, and `lines` is what they must yield together, in order.
struct FeedCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

TEST(LineBuffer, SplitsLinesAtCrLfAndBareLf) {
  // One byte above the limit and exactly at it, to pin down which side is still accepted.
  const std::string big(kMaxIncomingLine + 1, 'x');
  const std::string full(kMaxIncomingLine, 'y');
  // A CR belongs to the line end only when an LF follows, even if that LF comes with the next
  // read. Text without a line end yet, such as "NOTICE" in the third row, yields nothing. The last
  // row needs `big` to hold at least 5000 bytes, since `substr` throws beyond the end.
  const std::vector<FeedCase> cases = {
      {"crlf", {"PING :a\r\n"}, {"PING :a"}},
      {"bare lf", {"PING :a\nPING :b\n"}, {"PING :a", "PING :b"}},
      {"split across reads", {"PI", "NG :a\r", "\nNOTICE"}, {"PING :a"}},
      {"cr inside a line stays", {"a\rb\r\n"}, {"a\rb"}},
      {"cr at the end of a read, then more text", {"a\r", "b\r", "\n"}, {"a\rb"}},
      {"empty lines", {"\r\n\n"}, {"", ""}},
      {"a line at the limit is kept", {full, "\r\n"}, {full}},
      {"a longer line is dropped, the next kept", {big, "\r\nPING :c\r\n"}, {"PING :c"}},
      {"a long line over many reads is dropped", {big.substr(0, 5000), big.substr(5000), "z\nok\n"}, {"ok"}},
  };
  for (const auto& c : cases) {
    // A fresh buffer for each row, so that an unfinished line cannot leak into the next one.
    LineBuffer buffer;
    std::vector<std::string> got;
    for (const auto& chunk : c.chunks) {
      for (auto& line : buffer.Feed(chunk)) got.push_back(line);
    }
    EXPECT_EQ(got, c.lines) << c.name;
  }
}

TEST(LineBuffer, NeverHoldsMoreThanTheLimit) {
  LineBuffer buffer;
  const std::string chunk(4096, 'a');
  // 64 reads of 4096 bytes make 262144 bytes without a line end; the limit is checked after each
  // read, not only at the end.
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(buffer.Feed(chunk).empty());
    ASSERT_LE(buffer.Pending(), kMaxIncomingLine);
  }
  // The end of the endless line is skipped, the following one comes through whole.
  EXPECT_EQ(buffer.Feed("tail\r\nPING :x\r\n"), std::vector<std::string>{"PING :x"});
  EXPECT_EQ(buffer.Pending(), 0u);
}

TEST(CleanOutgoing, EndsAtTheFirstLineBreakAndHoldsTheLimit) {
  const std::string longText(600, 'a');
  // The two-byte character fills bytes 510 and 511. A cut at 510 would leave its first half, so
  // the result has to stop at 509.
  const std::string accented = std::string(509, 'a') + "\xC3\xA9" + "zz";
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "PRIVMSG #c :hi", "PRIVMSG #c :hi"},
      {"crlf adds no command", "PRIVMSG #c :x\r\nJOIN #evil", "PRIVMSG #c :x"},
      {"bare lf", "PRIVMSG #c :x\nJOIN #evil", "PRIVMSG #c :x"},
      {"bare cr", "PRIVMSG #c :x\rJOIN #evil", "PRIVMSG #c :x"},
      {"break first", "\r\nQUIT", ""},
      {"long", longText, std::string(510, 'a')},
      {"a character is not split", accented, std::string(509, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanOutgoing(c.in), c.out) << c.name;
}

// The rows fix the less obvious rules: a prefix without '!' goes whole into the nick, commands
// come out in upper case, and a leading tag section is skipped. Extra blanks between parameters
// add no empty one, while the part after a colon keeps its blanks. "TOPIC #c :" has an empty
// second parameter, not a missing one.
TEST(ParseMessage, ReadsPrefixCommandAndParameters) {
  const struct {
    std::string line;
    std::string nick, user, host, command;
    std::vector<std::string> params;
  } cases[] = {
      {"PING :irc.local", "", "", "", "PING", {"irc.local"}},
      {":bob!~b@127.0.0.1 PRIVMSG #c :hi there", "bob", "~b", "127.0.0.1", "PRIVMSG", {"#c", "hi there"}},
      {":irc.local 001 me :Welcome", "irc.local", "", "", "001", {"me", "Welcome"}},
      {":n!u@h join #c", "n", "u", "h", "JOIN", {"#c"}},
      {":srv 353 me = #c :@op +v plain ", "srv", "", "", "353", {"me", "=", "#c", "@op +v plain "}},
      {":n!u@h MODE #c +o  x", "n", "u", "h", "MODE", {"#c", "+o", "x"}},
      {"@time=1 :n!u@h QUIT :bye", "n", "u", "h", "QUIT", {"bye"}},
      {":n!u@h TOPIC #c :", "n", "u", "h", "TOPIC", {"#c", ""}},
  };
  for (const auto& c : cases) {
    Message m;
    ASSERT_TRUE(ParseMessage(c.line, m)) << c.line;
    EXPECT_EQ(m.nick, c.nick) << c.line;
    EXPECT_EQ(m.user, c.user) << c.line;
    EXPECT_EQ(m.host, c.host) << c.line;
    EXPECT_EQ(m.command, c.command) << c.line;
    EXPECT_EQ(m.params, c.params) << c.line;
  }
  Message m;
  // Each of these lacks a command, which is the one part a message cannot do without.
  for (const char* bad : {"", ":prefixonly", "   ", "@tags"}) EXPECT_FALSE(ParseMessage(bad, m)) << bad;
}

TEST(Ctcp, FramesAndReads) {
  Ctcp c;
  // The octal escape stops after three digits. Written as "\x01ACTION", the escape would swallow
  // the "AC" as well.
  ASSERT_TRUE(ParseCtcp("\001ACTION waves\001", c));
  EXPECT_EQ(c.command, "ACTION");
  EXPECT_EQ(c.argument, "waves");
  // The closing code 1 may be absent. `c` is reused on purpose of the check below: the old
  // argument "waves" must not survive.
  ASSERT_TRUE(ParseCtcp("\001version", c));
  EXPECT_EQ(c.command, "VERSION");
  EXPECT_EQ(c.argument, "");
  EXPECT_FALSE(ParseCtcp("ACTION waves", c));
  EXPECT_FALSE(ParseCtcp("\001", c));
  EXPECT_EQ(MakeCtcp("VERSION", "Sorvinaxel 2.6.1"), "\001VERSION Sorvinaxel 2.6.1\001");
  // An empty argument leaves no blank after the command.
  EXPECT_EQ(MakeCtcp("PING", ""), "\001PING\001");
}

// 0 stands for a text that is no valid port. Blanks around the number are ignored, a text of
// blanks counts as empty, and 65535 is the highest value accepted.
TEST(ParsePort, EmptyMeansTheStandardPort) {
  const struct {
    const char* text;
    int port;
  } cases[] = {{"", 6667},   {"  ", 6667}, {"6668", 6668}, {" 7000 ", 7000}, {"65535", 65535},
               {"65536", 0}, {"abc", 0},   {"66x", 0},     {"-1", 0},        {"123456", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParsePort(c.text), c.port) << '"' << c.text << '"';
}

}  // namespace
}  // namespace sorv::irc
