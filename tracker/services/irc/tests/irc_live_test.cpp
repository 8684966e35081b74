// The client against a real IRC server on 127.0.0.1 (ngircd, configured here in a temporary folder), with ii
// as a second user and SOCKS proxies in between. Each piece skips when its program is not installed.
#include <memory>

#include "tracker/services/irc/irc_client.h"
#include "tracker/services/irc/tests/live_server.h"
#include "tracker/services/irc/tests/recording_events.h"

namespace sorv::irc {
namespace {

using test::AllOut;
using test::Daemon;
using test::FindTool;
using test::FreePort;
using test::PortOpen;
using test::ReadFile;
using test::WaitFor;

// Qt's sockets and timers need one application object per process. It keeps references to `argc`
// and `argv`, so these are static, and it is created on the first call and never deleted.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "irc-live-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Leaves the SOCKS fields at their defaults; the proxy tests fill them in afterwards.
IrcConfig Direct(std::string host, std::string port, std::string nick) {
  IrcConfig c;
  c.host = std::move(host);
  c.port = std::move(port);
  c.nick = std::move(nick);
  return c;
}

// Adds the client's side to the shared server fixture: the Qt application, a configuration for the
// server's port, and a connect that waits for the session to be ready.
class LiveTest : public test::LiveServerTest {
 protected:
  void SetUp() override {
    // The application has to exist before the base class sets up anything that may use Qt.
    App();
    LiveServerTest::SetUp();
  }

  IrcConfig Config(const std::string& nick) { return Direct("127.0.0.1", std::to_string(port_), nick); }

  // Connects and waits for the end of the message of the day.
  void ConnectAndWait(IrcClient& client, test::RecordingEvents& events, const IrcConfig& config) {
    client.Connect(config);
    // The end of the message of the day comes after registration, so channels can be joined from
    // here on. A failed assertion leaves only this helper; the calling test goes on. The event log
    // is printed to show how far the connection got.
    ASSERT_TRUE(WaitFor([&] { return events.Has("motd end"); })) << ::testing::PrintToString(events.log);
  }
};

TEST_F(LiveTest, RegistersReadsTheMotdAndTalksWithASecondUser) {
  StartServer(true);
  test::RecordingEvents events;
  IrcClient client(events);
  ConnectAndWait(client, events, Config("sorvtester"));
  // The first two events have a fixed order: the announcement of host and port, then the
  // established connection.
  EXPECT_EQ(events.log.at(0), "before 127.0.0.1 " + std::to_string(port_));
  EXPECT_EQ(events.log.at(1), "connect");
  EXPECT_TRUE(events.Has("motd Hello from the test server"));
  EXPECT_TRUE(client.Connected());

  client.Join("#sorvinaxel");
  // Waits for the server's confirmation, so that the second user's arrival is certain to be seen.
  ASSERT_TRUE(WaitFor([&] { return events.Has("joined #sorvinaxel"); }));

  StartIi("bob");
  IiSay("", "/j #sorvinaxel");
  // Only the beginning is compared, because the host that ends the event is the server's choice.
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& e : events.log) {
      if (e.rfind("user join #sorvinaxel bob ", 0) == 0) return true;
    }
    return false;
  }));

  client.SendPrivmsg("bob", "hi there");
  // ii keeps a folder for each conversation, so a private message turns up in the file under our
  // nick.
  ASSERT_TRUE(WaitFor([&] {
    return ReadFile(iiDir_ + "/127.0.0.1/sorvtester/out").find("hi there") != std::string::npos;
  })) << AllOut(iiDir_);

  IiSay("#sorvinaxel", "hello sorvtester");
  EXPECT_TRUE(WaitFor([&] { return events.Has("channel bob #sorvinaxel hello sorvtester"); }));

  IiSay("", "/PRIVMSG sorvtester :\001VERSION\001");
  // The answer comes back as a notice, so all of ii's output files are searched instead of one.
  EXPECT_TRUE(WaitFor([&] { return AllOut(iiDir_).find("VERSION Sorvinaxel 2.6.1") != std::string::npos; }))
      << AllOut(iiDir_);

  // A module title holding a line break is one action; the rest of the title is no command.
  client.SendAction("#sorvinaxel", "is playing 'tune\r\nJOIN #evil :x'");
  ASSERT_TRUE(WaitFor([&] {
    return ReadFile(iiDir_ + "/127.0.0.1/#sorvinaxel/out").find("is playing 'tune") != std::string::npos;
  })) << AllOut(iiDir_);
  // The server handles our lines in order. Once this answer has arrived, a JOIN sent along with
  // the action would have taken effect and left its trace in the log.
  client.SendRaw("NAMES #evil");
  ASSERT_TRUE(WaitFor([&] { return events.Has("names end #evil"); }));
  // Nobody is in "#evil": the server listed no names, and we never joined it.
  for (const auto& e : events.log) {
    if (e != "names end #evil") {
      EXPECT_EQ(e.find("#evil"), std::string::npos) << e;
    }
  }

  client.Disconnect();
  ASSERT_TRUE(WaitFor([&] { return events.Has("disconnect"); }));
  EXPECT_FALSE(client.Connected());
  // Offered while disconnected: dropped without a word.
  client.SendPrivmsg("bob", "too late");
  IiSay("#sorvinaxel", "/j sorvtester");
  EXPECT_TRUE(WaitFor([&] { return AllOut(iiDir_).find("sorvtester") != std::string::npos; }));
  // A check that something did not arrive needs some time to pass first, or it would succeed
  // before a late message could show up.
  QThread::msleep(200);
  QCoreApplication::processEvents();
  EXPECT_EQ(AllOut(iiDir_).find("too late"), std::string::npos);
}

TEST_F(LiveTest, AnswersTheServersPings) {
  // This server sends a PING during registration and lets nobody in who does not answer it.
  StartServer(true, "RequireAuthPing = yes\n");
  test::RecordingEvents events;
  IrcClient client(events);
  // Reaching the end of the message of the day is already proof that the PING was answered.
  ConnectAndWait(client, events, Config("pinged"));
  client.Join("#sorvinaxel");
  EXPECT_TRUE(WaitFor([&] { return events.Has("joined #sorvinaxel"); }));
}

// Such a server sends 422 in place of 376. The session reports both as the same end, so the wait
// inside `ConnectAndWait` must succeed here too.
TEST_F(LiveTest, AServerWithoutMotdStillEndsIt) {
  StartServer(false);
  test::RecordingEvents events;
  IrcClient client(events);
  ConnectAndWait(client, events, Config("sorvnomotd"));
  for (const auto& e : events.log) EXPECT_EQ(e.find("Hello"), std::string::npos) << e;
}

// The refusal comes before the second client is registered. It offers another nick on the same
// connection and registration then completes, with no second `Connect`.
TEST_F(LiveTest, ATakenNickIsReportedAndCanBeReplaced) {
  StartServer(true);
  test::RecordingEvents first, second;
  IrcClient a(first), b(second);
  ConnectAndWait(a, first, Config("holder"));
  b.Connect(Config("holder"));
  ASSERT_TRUE(WaitFor([&] { return second.Has("nick in use holder"); }));
  b.ChangeNick("holder2");
  ASSERT_TRUE(WaitFor([&] { return second.Has("motd end"); }));
  EXPECT_EQ(b.Nick(), "holder2");
}

// One client runs through all the rows, so each failed attempt must also leave it ready for the
// next `Connect`. A port text that cannot be read shows up as 0 in the first event.
TEST_F(LiveTest, FailedConnectionsEndInADisconnect) {
  test::RecordingEvents events;
  IrcClient client(events);
  const struct {
    const char* name;
    IrcConfig config;
    const char* before;
  } cases[] = {
      {"nobody listens", Direct("127.0.0.1", std::to_string(FreePort()), "x"), nullptr},
      {"bad port", Direct("127.0.0.1", "66x", "x"), "before 127.0.0.1 0"},
      {"empty port means 6667", Direct("127.0.0.1", "", "x"), "before 127.0.0.1 6667"},
  };
  for (const auto& c : cases) {
    events.log.clear();
    client.Connect(c.config);
    // The first row has nothing to compare, as its port is picked at run time. In the others the
    // event must be there as soon as `Connect` returns, since no event loop runs in between.
    if (c.before) {
      EXPECT_EQ(events.log.at(0), c.before) << c.name;
    }
    client.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return events.Has("disconnect"); })) << c.name;
    EXPECT_FALSE(client.Active()) << c.name;
    EXPECT_FALSE(client.Connected()) << c.name;
  }
  // A proxy that is not there.
  events.log.clear();
  IrcConfig viaProxy = Direct("127.0.0.1", "6667", "x");
  viaProxy.socksLevel = 5;
  viaProxy.socksHost = "127.0.0.1";
  viaProxy.socksPort = std::to_string(FreePort());
  client.Connect(viaProxy);
  // No `Disconnect` is called this time: the failure alone has to bring the event.
  ASSERT_TRUE(WaitFor([&] { return events.Has("disconnect"); }));
  // The error must be the second entry, so no "connect" may come before it. The size is tested
  // first to keep the index in range.
  EXPECT_TRUE(events.log.size() >= 3 && events.log[1].rfind("error ", 0) == 0)
      << ::testing::PrintToString(events.log);
}

// The same steps as a direct connection, but the bytes pass a SOCKS 5 handshake first. The tool is
// looked up before the server starts, so a skip costs nothing.
TEST_F(LiveTest, ConnectsThroughSocks5) {
  const QString microsocks = FindTool("microsocks");
  if (microsocks.isEmpty()) GTEST_SKIP() << "microsocks is not installed";
  StartServer(true);
  const quint16 proxyPort = FreePort();
  Daemon proxy;
  ASSERT_TRUE(proxy.Start(microsocks, {"-i", "127.0.0.1", "-p", QString::number(proxyPort)}));
  // The proxy must accept connections before the client tries, or the test would fail on timing
  // alone.
  ASSERT_TRUE(PortOpen(proxyPort));
  test::RecordingEvents events;
  IrcClient client(events);
  IrcConfig config = Config("viasocks5");
  config.socksLevel = 5;
  config.socksHost = "127.0.0.1";
  config.socksPort = std::to_string(proxyPort);
  ConnectAndWait(client, events, config);
  client.Join("#sorvinaxel");
  EXPECT_TRUE(WaitFor([&] { return events.Has("joined #sorvinaxel"); }));
}

TEST_F(LiveTest, ConnectsThroughSocks4) {
  const QString danted = FindTool("danted");
  if (danted.isEmpty()) GTEST_SKIP() << "danted is not installed";
  StartServer(true);
  const quint16 proxyPort = FreePort();
  QFile conf(dir_.filePath("danted.conf"));
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // The proxy listens on the loopback address only, asks for no login, and relays TCP from
  // loopback clients to loopback targets.
  conf.write(QStringLiteral("logoutput: stderr\ninternal: 127.0.0.1 port = %1\nexternal: 127.0.0.1\n"
                            "clientmethod: none\nsocksmethod: none\nuser.privileged: root\n"
                            "user.unprivileged: nobody\n"
                            "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                            "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 protocol: tcp }\n")
                 .arg(proxyPort)
                 .toUtf8());
  conf.close();
  Daemon proxy;
  ASSERT_TRUE(proxy.Start(danted, {"-f", conf.fileName(), "-p", dir_.filePath("danted.pid")}));
  // The program may be installed and still be unable to run here, which is a reason to skip and
  // not a failure of the client.
  if (!PortOpen(proxyPort)) GTEST_SKIP() << "danted did not start: " << proxy.Output().toStdString();
  // SOCKS 4 carries an address only: a host name is looked up by the client first.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    test::RecordingEvents events;
    IrcClient client(events);
    // The first letter of the host makes the nicks "viasocks41" and "viasocks4l", so the second
    // round cannot meet a nick the server has not yet released.
    IrcConfig config = Config(std::string("viasocks4") + host[0]);
    config.host = host;
    config.socksLevel = 4;
    config.socksHost = "127.0.0.1";
    config.socksPort = std::to_string(proxyPort);
    ConnectAndWait(client, events, config);
    client.Join("#sorvinaxel");
    EXPECT_TRUE(WaitFor([&] { return events.Has("joined #sorvinaxel"); })) << host;
  }
}

}  // namespace
}  // namespace sorv::irc
