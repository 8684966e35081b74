// The second start's line: sent whole up to 4096 bytes, read only from a peer of the same user.
#include "tracker/app/instance_link.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/folders.h"

namespace sorv {
namespace {

// Gives each test a runtime folder of its own, so that the socket path of the link resolves inside
// it, and puts the environment back afterwards. The listener reads in the Qt loop of the test's
// thread, so a send that needs an answer has to run on a second thread while the first keeps the
// loop turning; SendWhileListening pairs the two and hands back the sender's result.
class InstanceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    // A runtime folder of this test alone, so that no running program or other test is reached.
    char name[] = "/tmp/sorv-link-run-XXXXXX";
    runtime_ = ::mkdtemp(name);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    saved_ = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // Proves the redirection before a test listens or sends. A failure here skips the test body,
    // while TearDown still restores the variable.
    ASSERT_EQ(InstanceSocketPath().parent_path(), runtime_);
  }
  void TearDown() override {
    // saved_ is empty both for an unset variable and for one set to nothing; either way it ends up
    // unset.
    if (saved_.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(runtime_, ec);
  }
  std::filesystem::path runtime_;
  std::string saved_;
  // Sends from another thread while this one runs the loop that reads.
  ForwardResult SendWhileListening(ForwardedLineListener& listener, const std::string& line) {
    ForwardResult result = ForwardResult::NoInstance;
    bool done = false;
    std::thread sender([&] {
      result = SendForwardedLine(line);
      done = true;
    });
    test::ProcessUntil([&] { return done; }, 5000);
    // Joined even when the 5 seconds ran out: the thread holds references to locals of this call,
    // and result is final only after the join.
    sender.join();
    (void)listener;
    return result;
  }
};

TEST_F(InstanceLinkTest, ALineReachesTheRunningInstanceWhole) {
  ForwardedLineListener listener;
  ASSERT_TRUE(listener.Listen());
  std::vector<std::string> lines;
  listener.OnLine = [&](const std::string& line) { lines.push_back(line); };
  const std::string path = "/home/user/My Songs/a b.xm";
  EXPECT_EQ(SendWhileListening(listener, path), ForwardResult::Sent);
  // Exactly the limit is still sent; one character more is TooLong.
  const std::string longest(kForwardedLineMax, 'x');
  EXPECT_EQ(SendWhileListening(listener, longest), ForwardResult::Sent);
  EXPECT_EQ(SendForwardedLine(std::string(kForwardedLineMax + 1, 'x')), ForwardResult::TooLong);
  EXPECT_EQ(SendForwardedLine(""), ForwardResult::NothingToSend);
  // Two entries, not four: neither the overlong nor the empty line may reach OnLine.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], path);
  EXPECT_EQ(lines[1], longest);  // not cut at 255 characters
  listener.Close();
  EXPECT_FALSE(std::filesystem::exists(InstanceSocketPath()));
  EXPECT_EQ(SendForwardedLine(path), ForwardResult::NoInstance);
}

TEST_F(InstanceLinkTest, APeerOfAnotherUserIsNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "no user nobody";
  // A folder the other user can reach, so that only the credentials check stands between.
  char temp[] = "/tmp/sorv-link-XXXXXX";
  ASSERT_NE(::mkdtemp(temp), nullptr);
  const std::filesystem::path folder = temp;
  ::chmod(folder.c_str(), 0777);
  const std::filesystem::path path = folder / "link";
  ForwardedLineListener listener;
  ASSERT_TRUE(listener.Listen(path));
  ::chmod(path.c_str(), 0777);
  std::vector<std::string> lines;
  listener.OnLine = [&](const std::string& line) { lines.push_back(line); };
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since after setuid the process may no longer change it. Each exit code
    // names the step that ended the child: 3 identity, 4 connect, 5 write, 6 a receipt arrived, 0
    // none did.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
    const char line[] = "/tmp/evil.xm";
    if (::write(fd, line, sizeof line - 1) < 0) ::_exit(5);
    ::shutdown(fd, SHUT_WR);
    char receipt = 0;
    const ssize_t got = ::read(fd, &receipt, 1);
    ::_exit(got == 1 ? 6 : 0);
  }
  int status = -1;
  // The listener needs this loop to turn, so the child is polled without blocking. If time runs
  // out, status stays -1, which WIFEXITED rejects.
  test::ProcessUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's peer got a receipt";
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(listener.Refused, 1);
  listener.Close();
  std::filesystem::remove_all(folder);
}

TEST(ForwardedLines, EachLineIsTakenOnce) {
  const auto a = AddForwardedLine("one");
  const auto b = AddForwardedLine("two");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  std::string line;
  // Taken out of order, to show that a line is found by its number and that taking b leaves a in
  // place.
  EXPECT_TRUE(TakeForwardedLine(b, line));
  EXPECT_EQ(line, "two");
  EXPECT_FALSE(TakeForwardedLine(b, line));
  EXPECT_FALSE(TakeForwardedLine(0, line));
  EXPECT_TRUE(TakeForwardedLine(a, line));
  EXPECT_EQ(line, "one");
}

TEST(JoinedArguments, APathSplitIntoThreeArgumentsIsOneName) {
  EXPECT_EQ(JoinArguments({"/songs/My", "Best", "Song.xm"}), "/songs/My Best Song.xm");
  EXPECT_EQ(JoinArguments({}), "");
}

}  // namespace
}  // namespace sorv
