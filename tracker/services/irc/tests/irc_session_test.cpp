/*
 * Drives the session without a network: server lines go in through `Receive`, and two recordings
 * are compared, the events raised and the lines written. Most tests first call `Open`, which plays
 * the registration and then clears the written lines. The expected strings are exact, including
 * letter case and the closing CR LF. A change of an output format therefore shows up here.
 */
#include "tracker/services/irc/irc_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tracker/services/irc/tests/recording_events.h"

namespace sorv::irc {
namespace {

class SessionTest : public ::testing::Test {
 protected:
  // The session keeps a reference to `events` and writes into `written`, so both are declared
  // before it; they are built earlier and destroyed later.
  SessionTest() : session(events, [this](std::string_view b) { written.emplace_back(b); }) {}

  void Open(const std::string& nick = "me") {
    session.Register(nick, "sorvinaxel", "Sorvinaxel User");
    session.Receive(":irc.local 001 " + nick + " :Welcome\r\n");
    // Drops the NICK and USER lines, so a test sees only what it caused itself. The welcome raises
    // no event, so the event log needs no clearing.
    written.clear();
  }

  test::RecordingEvents events;
  std::vector<std::string> written;
  IrcSession session;
};

TEST_F(SessionTest, RegistersWithNickAndUser) {
  session.Register("bob", "sorvinaxel", "Sorvinaxel User");
  EXPECT_EQ(written, (std::vector<std::string>{"NICK bob\r\n", "USER sorvinaxel 0 * :Sorvinaxel User\r\n"}));
  // Sending the two lines is not enough; only numeric 001 makes the session registered.
  EXPECT_FALSE(session.Registered());
  session.Receive(":irc.local 001 bob :Welcome\r\n");
  EXPECT_TRUE(session.Registered());
}

// Covers both closed phases: before the first `Register`, and after a `Reset` that follows an open
// conversation.
TEST_F(SessionTest, LinesOfferedWhileClosedAreDropped) {
  session.SendRaw("WHOIS bob");
  session.SendPrivmsg("bob", "hi");
  session.Join("#c");
  EXPECT_TRUE(written.empty());
  Open();
  session.Reset();
  session.SendRaw("WHOIS bob");
  EXPECT_TRUE(written.empty());
}

TEST_F(SessionTest, ServerLinesBecomeEvents) {
  Open();
  // A null event means that the line must raise none, as with 375. ":ME!u@h PART" checks that our
  // own nick is recognised in any letter case, and the blank after "+i" comes from an empty list
  // of mode arguments. Order matters little, as no row changes our nick.
  const struct {
    const char* line;
    const char* event;
  } cases[] = {
      {":irc.local 375 me :- irc.local Message of the day -", nullptr},
      {":irc.local 372 me :- Be nice", "motd Be nice"},
      {":me!u@h JOIN :#sorvinaxel", "joined #sorvinaxel"},
      {":bob!~b@127.0.0.1 JOIN #sorvinaxel", "user join #sorvinaxel bob 127.0.0.1"},
      {":bob!~b@h PART #c :gone", "user part #c bob h"},
      {":ME!u@h PART #c", "parted #c"},
      {":op!u@h KICK #c me :flood", "kicked #c op flood"},
      {":op!u@h KICK #c bob :spam", "user kick #c bob op spam"},
      {":bob!u@h QUIT :Quit: bye", "user quit bob Quit: bye"},
      {":bob!u@h NICK :rob", "user nick bob rob"},
      {":bob!u@h PRIVMSG #c :hello me", "channel bob #c hello me"},
      {":bob!u@h PRIVMSG me :hi there", "private bob hi there"},
      {":bob!u@h PRIVMSG #c :\001ACTION waves\001", "action bob #c waves"},
      {":bob!u@h PRIVMSG me :\001ACTION pokes\001", "action bob me pokes"},
      {":bob!u@h NOTICE me :psst", "notice bob psst"},
      {":irc.local NOTICE * :*** Looking up", "server notice server *** Looking up"},
      {":bob!u@h TOPIC #c :new topic", "topic #c [bob] new topic"},
      {":irc.local 332 me #c :old topic", "topic #c [] old topic"},
      {":bob!u@h MODE #c +ov me rob", "mode bob #c +ov me rob"},
      {":me MODE me :+i", "mode me me +i "},
      {":irc.local 353 me = #c :@bob +rob me ", "names #c @bob,+rob,me"},
      {":irc.local 366 me #c :End of NAMES list", "names end #c"},
      {":irc.local 433 * me :Nickname already in use", "nick in use me"},
      {":irc.local 401 me ghost :No such nick", "no such ghost"},
      {":irc.local 403 me #none :No such channel", "no such #none"},
      {":irc.local 303 me :bob rob", "notify bob rob"},
      {":irc.local 352 me #c ~b h irc.local bob H@ :0 Bob B", "who bob H@ ~b@h irc.local Bob B"},
      {":irc.local 315 me #c :End of WHO list", "who end"},
      {":irc.local 311 me bob ~b h * :Bob B", "whois bob ~b h * Bob B"},
      {":irc.local 318 me bob :End of WHOIS list", "whois bob End of WHOIS list"},
      {"ERROR :Closing link", "error Closing link"},
      {":irc.local 376 me :End of MOTD", "motd end"},
  };
  for (const auto& c : cases) {
    // Clearing for each row makes the comparison strict: exactly one event per line, with nothing
    // left from the row before.
    events.log.clear();
    session.Receive(std::string(c.line) + "\r\n");
    if (c.event) {
      EXPECT_EQ(events.log, std::vector<std::string>{c.event}) << c.line;
    } else {
      EXPECT_TRUE(events.log.empty()) << c.line;
    }
  }
  // None of these lines may cause a reply.
  EXPECT_TRUE(written.empty());
}

TEST_F(SessionTest, EitherEndOfMotdEndsItOnce) {
  // The end line is sent twice in one read, yet may count only once. The second round works on the
  // same session because `Open` registers anew and so resets the flag. With 422 the server's text
  // comes first as a message line, so only the last entry and the count are checked.
  for (const char* end : {":s 376 me :End of MOTD", ":s 422 me :MOTD File is missing"}) {
    events.log.clear();
    Open();
    session.Receive(std::string(end) + "\r\n" + end + "\r\n");
    const std::string last = events.log.empty() ? "" : events.log.back();
    EXPECT_EQ(last, "motd end") << end;
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "motd end"), 1) << end;
  }
}

TEST_F(SessionTest, AnswersPingsAndCtcpRequests) {
  Open();
  // A PING gets the same form of answer with or without a colon before its text. The last row asks
  // in lower case and through a channel; the answer still goes to bob alone, with the command in
  // upper case.
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"PING :irc.local", "PONG :irc.local\r\n"},
      {"PING 12345", "PONG :12345\r\n"},
      {":bob!u@h PRIVMSG me :\001VERSION\001", "NOTICE bob :\001VERSION Sorvinaxel 2.6.1\001\r\n"},
      {":bob!u@h PRIVMSG me :\001FINGER\001", "NOTICE bob :\001FINGER Sorvinaxel User\001\r\n"},
      {":bob!u@h PRIVMSG me :\001PING 1700000000\001", "NOTICE bob :\001PING 1700000000\001\r\n"},
      {":bob!u@h PRIVMSG #c :\001version\001", "NOTICE bob :\001VERSION Sorvinaxel 2.6.1\001\r\n"},
  };
  for (const auto& c : cases) {
    written.clear();
    session.Receive(std::string(c.line) + "\r\n");
    EXPECT_EQ(written, std::vector<std::string>{c.answer}) << c.line;
  }
  written.clear();
  session.Receive(":bob!u@h PRIVMSG me :\001CLIENTINFO\001\r\n");
  // A request the session does not know gets silence, not an error.
  EXPECT_TRUE(written.empty());
}

// The spelling "Join", "part" and "Nick" is fixed here as it is sent. A key follows a colon as the
// last parameter, and without a key there is no colon at all.
TEST_F(SessionTest, CommandsUseTheirLineFormats) {
  Open();
  session.SendPrivmsg("bob", "hi there");
  session.SendAction("#c", "waves");
  session.Join("#x");
  session.Join("#k", "secret");
  session.Part("#x");
  session.ChangeNick("rob");
  session.SendRaw("MODE #c +o x");
  session.Quit("bye");
  EXPECT_EQ(written,
            (std::vector<std::string>{"PRIVMSG bob :hi there\r\n", "PRIVMSG #c :\001ACTION waves\001\r\n",
                                      "Join #x\r\n", "Join #k :secret\r\n", "part #x\r\n", "Nick :rob\r\n",
                                      "MODE #c +o x\r\n", "QUIT :bye\r\n"}));
}

TEST_F(SessionTest, TextWithLineBreaksStaysOneLine) {
  Open();
  session.SendAction("#c", "is playing 'x\r\nJOIN #evil'");
  session.SendPrivmsg("#c", "a\nPART #c");
  const std::string longAction(600, 'w');
  session.SendAction("#c", longAction);
  // Stops the test if a line is missing or one too many was sent, since the checks below index
  // into the list.
  ASSERT_EQ(written.size(), 3u);
  // The text ends at the line break, but the closing code 1 must still be there.
  EXPECT_EQ(written[0], "PRIVMSG #c :\001ACTION is playing 'x\001\r\n");
  EXPECT_EQ(written[1], "PRIVMSG #c :a\r\n");
  // The limit does not count the CR LF, so the longest line on the wire is two bytes longer: 510 +
  // 2 = 512. The cut must take its bytes from the text and leave the code 1 just before the line
  // end.
  EXPECT_EQ(written[2].size(), kMaxOutgoingLine + 2);
  EXPECT_EQ(written[2].substr(written[2].size() - 3), "\001\r\n");
}

TEST_F(SessionTest, FollowsItsOwnNickChanges) {
  Open("me");
  session.Receive(":me!u@h NICK :newme\r\n");
  EXPECT_TRUE(events.Has("my nick me newme"));
  EXPECT_EQ(session.Nick(), "newme");
  events.log.clear();
  // This line carries the new nick. If the session still compared with "me", it would report
  // another user's arrival.
  session.Receive(":newme!u@h JOIN #c\r\n");
  EXPECT_EQ(events.log, std::vector<std::string>{"joined #c"});
}

TEST_F(SessionTest, ANickRefusedWhileRegisteringIsReplaced) {
  session.Register("taken", "sorvinaxel", "Sorvinaxel User");
  session.Receive(":irc.local 433 * taken :Nickname already in use\r\n");
  EXPECT_TRUE(events.Has("nick in use taken"));
  // While unregistered the session adopts the new nick at once, without waiting for a NICK line
  // from the server.
  session.ChangeNick("other");
  // The welcome and the join arrive in one read, so the nick must be settled by the time the
  // second line is handled.
  session.Receive(":irc.local 001 other :Welcome\r\n:other!u@h JOIN #c\r\n");
  EXPECT_EQ(session.Nick(), "other");
  EXPECT_TRUE(events.Has("joined #c"));
}

}  // namespace
}  // namespace sorv::irc
