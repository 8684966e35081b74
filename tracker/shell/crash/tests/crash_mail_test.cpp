/*
 * Checks the crash mailer from the outside: which addresses and servers it accepts, how it lays
 * out the body, and what a real SMTP server receives from it. The sending tests start their own
 * MailServer, call SendCrashMail with its host and port, then read the filed messages back through
 * Messages() and split them with Parse. They read with no wait, so they count on a message being
 * filed before SendCrashMail returns.
 */
#include "tracker/shell/crash/crash_mail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker/shell/crash/tests/mail_server.h"

namespace sorv {
namespace {

using test::FreePort;
using test::MailServer;

// The header block and the body, with the line ends the maildir file uses made LF.
struct Parsed {
  std::string Head, Body;
};
// Only a CR right before an LF is dropped, so a lone CR stays and would show up in a comparison.
// Head keeps the LF of its last header, which lets the tests match whole lines. With no blank line
// gap is npos, npos + 1 wraps to 0, and both parts come back empty.
Parsed Parse(std::string message) {
  std::string lf;
  for (std::size_t i = 0; i < message.size(); ++i)
    if (!(message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n')) lf += message[i];
  const std::size_t gap = lf.find("\n\n");
  return {lf.substr(0, gap + 1), gap == std::string::npos ? "" : lf.substr(gap + 2)};
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CrashMailTest, AddressesPassOnlyWhenPlain) {
  for (const char* good : {"user@example.com", "a.b+c@d-e.org"}) EXPECT_TRUE(IsPlainAddress(good)) << good;
  // The literal with \x7f is split because a hex escape takes in all the hex digits that follow
  // it: joined up, the "e" of "er" would become part of the escape.
  for (const char* bad : {"", "user", "@example.com", "user@", "a@b@c", "user @example.com",
                          "user@example.com\r\nBcc: victim@example.com", "user@example.com\nBcc: x@y",
                          "<user@example.com>", "a@b.c,d@e.f", "a@b.c;d@e.f", "us\ter@example.com",
                          "us\x7f"
                          "er@example.com",
                          "usér@example.com"})
    EXPECT_FALSE(IsPlainAddress(bad)) << bad;
  EXPECT_TRUE(IsPlainServer("mail.example.com:2525"));
  for (const char* bad : {"", "host/path", "host:", "host:25x", "user@host", "host:25/evil", "ho st"})
    EXPECT_FALSE(IsPlainServer(bad)) << bad;
}

TEST(CrashMailTest, BodyHasCommentsThenLogWithCrLfLines) {
  // An empty comment leaves out the whole Comments section. In the second case a lone LF and a
  // lone CR each become CR LF, and the unfinished last line gets its line end.
  EXPECT_EQ(CrashMailBody("", "line 1\r\nline 2\r\n"), "Log:\r\nline 1\r\nline 2\r\n");
  EXPECT_EQ(CrashMailBody("it\nbroke\rhere", "report"),
            "Comments:\r\nit\r\nbroke\r\nhere\r\n\r\nLog:\r\nreport\r\n");
}

TEST(CrashMailTest, TheLocalServerGetsOneMessageWithTheHeadersWeBuild) {
  MailServer server;
  std::string error;
  ASSERT_TRUE(SendCrashMail(server.Server(), "user@example.com", "support@example.org",
                            CrashMailBody("I was editing", "Access violation\r\n"), error))
      << error;
  const std::vector<std::string> messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const Parsed m = Parse(messages[0]);
  EXPECT_NE(m.Head.find("\nFrom: user@example.com\n"), std::string::npos) << m.Head;
  EXPECT_NE(m.Head.find("\nSender: user@example.com\n"), std::string::npos);
  EXPECT_NE(m.Head.find("Return-Path: <user@example.com>\n"), std::string::npos);
  EXPECT_NE(m.Head.find("\nTo: support@example.org\n"), std::string::npos);
  EXPECT_NE(m.Head.find("\nSubject: VQ2 Crash Report\n"), std::string::npos);
  // aiosmtpd adds X-MailFrom and X-RcptTo from the SMTP envelope, so they show the sender and
  // recipient given in the dialogue, whatever the To header says.
  EXPECT_NE(m.Head.find("X-MailFrom: user@example.com\n"), std::string::npos);
  EXPECT_NE(m.Head.find("X-RcptTo: support@example.org\n"), std::string::npos);
  EXPECT_EQ(m.Body, "Comments:\nI was editing\n\nLog:\nAccess violation\n");
}

TEST(CrashMailTest, NoCommentAddsAHeaderOrRecipientOrEndsTheData) {
  MailServer server;
  // A line holding just a dot ends the data in SMTP unless the sender doubles the dot; the other
  // lines look like commands or headers and must stay plain body text.
  const std::string comments[] = {
      "first\r\n.\r\nMAIL FROM:<evil@example.com>\r\nRCPT TO:<victim@example.com>\r\nDATA\r\nSubject: evil",
      "Subject: changed\r\nBcc: victim@example.com",
      ".\n.\n..leading dots\r\n.",
  };
  for (const std::string& comment : comments) {
    std::string error;
    ASSERT_TRUE(SendCrashMail(server.Server(), "user@example.com", "support@example.org",
                              CrashMailBody(comment, "log"), error))
        << error;
  }
  std::string error;
  EXPECT_FALSE(SendCrashMail(server.Server(), "user@example.com\r\nBcc: victim@example.com",
                             "support@example.org", "body", error));
  EXPECT_FALSE(SendCrashMail(server.Server(), "user@example.com", "support@example.org,victim@example.com",
                             "body", error));
  const std::vector<std::string> messages = server.Messages();
  // Three comments were sent and two sends refused, so a fourth message would mean that a refused
  // one still went out.
  ASSERT_EQ(messages.size(), 3u);
  for (const std::string& raw : messages) {
    const Parsed m = Parse(raw);
    EXPECT_EQ(CountOf(m.Head, "X-RcptTo: support@example.org\n"), 1) << m.Head;
    EXPECT_EQ(m.Head.find("victim"), std::string::npos);
    EXPECT_EQ(CountOf(m.Head, "Subject:"), 1);
    EXPECT_NE(m.Head.find("\nSubject: VQ2 Crash Report\n"), std::string::npos);
    EXPECT_EQ(m.Body.rfind("Comments:\n", 0), 0u);
    EXPECT_NE(m.Body.find("\nLog:\nlog\n"), std::string::npos) << m.Body;
  }
  // The maildir is listed in no set order, so the bodies are joined and each text is looked for in
  // the whole.
  std::string bodies;
  for (const std::string& raw : messages) bodies += Parse(raw).Body;
  EXPECT_NE(bodies.find("first\n.\nMAIL FROM:<evil@example.com>\n"), std::string::npos) << bodies;
  EXPECT_NE(bodies.find("Subject: changed\nBcc: victim@example.com\n"), std::string::npos);
  EXPECT_NE(bodies.find("Comments:\n.\n.\n..leading dots\n.\n\nLog:"), std::string::npos);
}

TEST(CrashMailTest, AServerThatIsDownFailsTheSend) {
  std::string error;
  // FreePort has closed its socket again, so nothing listens on this port and the connection is
  // refused.
  EXPECT_FALSE(SendCrashMail("127.0.0.1:" + std::to_string(FreePort()), "user@example.com",
                             "support@example.org", "body", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace sorv
