// The update check against servers on 127.0.0.1: python3's http.server answering "Y..." or "N...", and a
// listener that closes each connection at once (after counting it in a file, so that the count is written
// before the check can see the close and end).
#include "tracker/shell/pages/update_check.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <fstream>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/shell/pages/online_menus.h"
#include "tracker/shell/pages/tests/browser_script.h"

// POSIX leaves this declaration to the program; the spawned python3 receives the test's own
// environment through it.
extern char** environ;

namespace sorv {
namespace {

// A python3 server started with its output on a pipe; its first line gives the port.
class Server {
 public:
  // Waits until the child has printed a line or closed its output, so the server is listening once
  // this returns with a port. When the pipe, the start or the search for the prefix fails, Port()
  // stays 0, which the tests assert against.
  Server(std::vector<std::string> args, const std::string& port_prefix) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    // argv points into args, which was taken by value so that the strings are writable and stay in
    // place until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // After a failed spawn the id has no defined value; -1 keeps the destructor from signalling
    // some other process.
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to be closed before the read: while it is open, a child that
    // exits without a newline would leave the read waiting forever.
    close(fds[1]);
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    const std::size_t at = line.find(port_prefix);
    // atoi stops at the first character that is no digit, so text after the port does no harm.
    if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + port_prefix.size());
  }
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // The child is waited for after the signal, so it does not linger as a zombie and its port
      // is released before the next case.
      waitpid(pid_, nullptr, 0);
    }
  }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

UpdateCheck::Post OnTheUiThread() {
  return [](std::function<void()> task) {
    // The queued call carries the task from the check's thread to the test's thread, where it runs
    // when ProcessUntil handles events.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
  };
}

TEST(UpdateCheck, AnAnswerBeginningWithYOpensTheUpdatePageAndAnyOtherNothing) {
  test::OffscreenApp();
  test::BrowserScript browser;
  struct Case {
    const char* answer;
    bool opened;
  } cases[] = {{"Y 2.7.0", true}, {"N", false}, {"y", false}, {"", false}};
  std::size_t pages = 0;
  // Each case has a server and a check of its own, because one UpdateCheck starts only once.
  for (const Case& c : cases) {
    test::TempFolder site;
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is served. http.server drops the query when it looks up the file, so the version in the
    // address does not matter.
    std::ofstream(site / "checkupdate.php") << c.answer;
    Server server({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                   site.Path().string()},
                  " port ");
    ASSERT_GT(server.Port(), 0);
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    UpdateCheck check(OnTheUiThread());
    check.SetServer({UpdatePageAddress(host), "", "", 5});
    std::optional<std::string> data;
    bool opened = false;
    // This runs on the test's thread inside ProcessUntil, so the locals it writes need no lock.
    check.OnDocData = [&](const std::string& d) {
      data = d;
      opened = updatesDocData(d, UpdatePageAddress(host));
    };
    check.Start();
    ASSERT_TRUE(test::ProcessUntil([&] { return data.has_value(); }, 10000)) << c.answer;
    EXPECT_EQ(*data, c.answer);
    EXPECT_EQ(opened, c.opened) << c.answer;
    // An empty page is an answer too, so even that case is not asked again.
    EXPECT_EQ(check.Attempts(), 1);
    if (c.opened) {
      // The browser script outlives the cases and its lines add up, so the newest page is the last
      // line.
      const std::vector<std::string> lines = browser.Opened(++pages);
      ASSERT_EQ(lines.size(), pages);
      EXPECT_EQ(lines.back(), "http://" + host + "/checkupdate.php?version=2.6.1");
    }
  }
}

TEST(UpdateCheck, AListenerThatClosesAtOnceIsAskedFiveMoreTimesThenLeft) {
  test::OffscreenApp();
  test::TempFolder folder;
  const std::string count_file = (folder / "connections").string();
  const std::string script =
      "import socket,sys\n"
      "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(16)\n"
      "print('port', s.getsockname()[1], flush=True)\n"
      "n=0\n"
      "while True:\n"
      "  c,_=s.accept(); n+=1\n"
      "  with open(sys.argv[1],'w') as f: f.write(str(n))\n"
      "  c.close()\n";
  Server listener({"python3", "-u", "-c", script, count_file}, "port ");
  ASSERT_GT(listener.Port(), 0);
  bool answered = false;
  UpdateCheck check(OnTheUiThread());
  check.SetServer({UpdatePageAddress("127.0.0.1:" + std::to_string(listener.Port())), "", "", 5});
  check.OnDocData = [&](const std::string&) { answered = true; };
  check.Start();
  // No answer will ever come, so the wait is for the end of the check and not for OnDocData.
  ASSERT_TRUE(test::ProcessUntil([&] { return !check.Running(); }, 20000));
  // One first connection and five retries, counted by the check here and by the listener in its
  // file.
  EXPECT_EQ(check.Attempts(), 6);
  EXPECT_EQ(test::FileBytes(count_file), "6");
  EXPECT_FALSE(answered);
  // Once per run.
  check.Start();
  EXPECT_FALSE(check.Running());
  EXPECT_EQ(check.Attempts(), 6);
}

TEST(UpdateCheck, TheProxySettingsGoToTheProxyOptionsNotIntoTheRequest) {
  // A proxy address that cannot be reached: the request goes to it, not to the page's host, so the page's
  // own server (here one that would answer) is never asked.
  test::OffscreenApp();
  test::TempFolder site;
  std::ofstream(site / "checkupdate.php") << "Y";
  Server server(
      {"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site.Path().string()},
      " port ");
  ASSERT_GT(server.Port(), 0);
  bool answered = false;
  UpdateCheck check(OnTheUiThread());
  check.SetServer({UpdatePageAddress("127.0.0.1:" + std::to_string(server.Port())), "127.0.0.1:1", "", 5});
  check.OnDocData = [&](const std::string&) { answered = true; };
  // Without retries the first failed connection ends the check.
  check.Start(0);
  ASSERT_TRUE(test::ProcessUntil([&] { return !check.Running(); }, 20000));
  // An answer is posted before Running() turns false, so one could still be queued; it has to be
  // handled before answered means anything.
  QCoreApplication::processEvents();
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace sorv
