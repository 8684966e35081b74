/*
 * Feeds SocksHandshake with hand-written bytes and checks what it wants to send, its state and the
 * bytes it leaves over. The byte strings carry the s suffix because they contain zero bytes, at
 * which a plain literal would be cut.
 */
#include "tracker/services/irc/socks_handshake.h"

#include <gtest/gtest.h>

#include <string>

namespace sorv::irc {
namespace {

using namespace std::string_literals;

TEST(SocksHandshake, Socks4SendsAddressAndReadsTheGrant) {
  SocksHandshake s(4, "127.0.0.1", 6667);
  // Port 6667 is 0x1A0B, high byte first, then the four address bytes and the user text with its
  // closing zero.
  EXPECT_EQ(s.TakeOutput(), "\x04\x01\x1A\x0B\x7F\x00\x00\x01sorvinaxel\0"s);
  s.Receive("\x00\x5A\x1A\x0B"s);
  EXPECT_EQ(s.state(), SocksHandshake::State::Waiting);
  // Completes the eight-byte reply; what follows already belongs to the IRC stream and must
  // survive as leftover.
  s.Receive("\x7F\x00\x00\x01:irc NOTICE"s);
  EXPECT_EQ(s.state(), SocksHandshake::State::Done);
  EXPECT_EQ(s.TakeLeftover(), ":irc NOTICE");
}

TEST(SocksHandshake, Socks5NamesTheHostAfterTheMethod) {
  SocksHandshake s(5, "irc.local", 6697);
  EXPECT_EQ(s.TakeOutput(), "\x05\x01\x00"s);
  s.Receive("\x05\x00"s);
  ASSERT_EQ(s.state(), SocksHandshake::State::Sending);
  // Address type 3 is a name, preceded by its length 9; port 6697 is 0x1A29.
  EXPECT_EQ(s.TakeOutput(), "\x05\x01\x00\x03\x09irc.local\x1A\x29"s);
  // Reply with a named address of 3 bytes, split across reads.
  s.Receive("\x05\x00\x00\x03\x03"s);
  s.Receive("abc\x00"s);
  EXPECT_EQ(s.state(), SocksHandshake::State::Waiting);
  // The tenth byte completes the reply's port.
  s.Receive("\x50PING"s);
  EXPECT_EQ(s.state(), SocksHandshake::State::Done);
  EXPECT_EQ(s.TakeLeftover(), "PING");
}

TEST(SocksHandshake, RefusalsFail) {
  const struct {
    int level;
    const char* host;
    std::string reply1, reply2;
  } cases[] = {
      {4, "127.0.0.1", "\x00\x5B\x00\x00\x00\x00\x00\x00"s, ""},
      {5, "h", "\x05\xFF"s, ""},
      {5, "h", "\x05\x00"s, "\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00"s},
      {5, "h", "\x05\x00"s, "\x05\x00\x00\x07\x00\x00\x00\x00\x00\x00"s},
      {4, "irc.local", "", ""},  // SOCKS 4 cannot carry a host name
      {4, "1.2.3.256", "", ""},
      {3, "h", "", ""},
  };
  for (const auto& c : cases) {
    SocksHandshake s(c.level, c.host, 6667);
    s.TakeOutput();
    // Cases without replies must fail before any byte is received.
    if (!c.reply1.empty()) s.Receive(c.reply1);
    if (!c.reply2.empty()) {
      s.TakeOutput();
      s.Receive(c.reply2);
    }
    EXPECT_EQ(s.state(), SocksHandshake::State::Failed) << c.level << " " << c.host;
    EXPECT_FALSE(s.error().empty());
  }
}

}  // namespace
}  // namespace sorv::irc
