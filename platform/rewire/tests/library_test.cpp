// The ReWire library: pipes that keep whole messages in order both ways, their limits, events handed to
// the panel, the per-user files, the device entries and the mixer's running state.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/rewire/rewire_api.h"

namespace {

namespace fs = std::filesystem;
namespace reg = sorv::reg;

// Plays both ends of a channel inside one process, with the runtime folder and the settings store
// redirected into a fresh temporary folder, so tests share no files with each other or with the
// user's own session. CreateAndJoin fills device_ and panel_; tests that don't call it work on the
// bare library or create the device themselves.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/sorv-rwlib-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::setenv("SORVINAXEL_REGISTRY_DIR", (dir_ / "settings").c_str(), 1);
    ASSERT_EQ(RWDOpenImp(kRWCodeVersion), kRWOk);
    ASSERT_EQ(RWPOpenImp(kRWCodeVersion), kRWOk);
  }
  void TearDown() override {
    // Runs after every test, so RWMCloseImp is also called when no mixer was opened or the test
    // has closed it already. The folder goes last, once the library has let go of its files.
    RWPCloseImp();
    RWDCloseImp();
    RWMCloseImp();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // A device channel of `pipes` pipes whose largest message is `max`, and this process joined as its panel.
  void CreateAndJoin(std::uint32_t pipes = 3, std::uint32_t max = 64, std::uint32_t room = 0) {
    std::vector<RWPipeDescription> d(pipes, RWPipeDescription{12, room, max});
    ASSERT_EQ(RWDComCreateImp("VQ25", pipes, d.data(), &device_), kRWOk);
    EXPECT_EQ(RWDComCheckConnectionImp(device_), kRWNotConnected);
    RWResult joined = 0;
    // The connect call gets its own thread so that this one can keep polling the device while the
    // join is under way; in sequence, the first poll would come only after the connect had
    // returned.
    std::thread panel([&] { joined = RWPComConnectImp("VQ25", &panel_); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A failed join never reports kRWConnected, so the five-second limit ends the loop and the
    // assertions below show the result.
    while (RWDComCheckConnectionImp(device_) != kRWConnected && std::chrono::steady_clock::now() < end) {
    }
    panel.join();
    ASSERT_EQ(joined, kRWOk);
    ASSERT_EQ(RWPComCheckConnectionImp(panel_), kRWConnected);
  }
  // `size` goes in as the room in buf and comes back as the message length. Every failure gives an
  // empty string, so a caller that must tell an empty pipe from another error passes `result`.
  std::string Read(bool device, std::uint16_t pipe, RWResult* result = nullptr) {
    char buf[256];
    std::uint32_t size = sizeof(buf);
    const RWResult r =
        device ? RWDComReadImp(device_, pipe, &size, buf) : RWPComReadImp(panel_, pipe, &size, buf);
    if (result != nullptr) *result = r;
    return r == kRWOk ? std::string(buf, size) : std::string();
  }

  fs::path dir_;
  RWHandle device_ = 0;
  RWHandle panel_ = 0;
};

TEST_F(ChannelTest, PipesKeepWholeMessagesInOrderEachWay) {
  CreateAndJoin();
  RWResult r = 0;
  EXPECT_EQ(Read(false, 1, &r), "");
  EXPECT_EQ(r, kRWWouldBlock) << "nothing waiting";
  ASSERT_EQ(RWDComSendImp(device_, 1, 5, "hello"), kRWOk);
  ASSERT_EQ(RWDComSendImp(device_, 1, 3, "abc"), kRWOk);
  ASSERT_EQ(RWPComSendImp(panel_, 1, 4, "back"), kRWOk);
  std::uint16_t count = 0;
  // Counts payload bytes over all waiting messages: 5 for "hello" and 3 for "abc" make 8, with
  // nothing added for framing.
  EXPECT_EQ(RWPComBytesAvailableImp(panel_, 1, &count), kRWOk);
  EXPECT_EQ(count, 8) << "two messages";
  // Both messages are waiting, yet each read takes just one; a byte stream would have returned
  // "helloabc".
  EXPECT_EQ(Read(false, 1), "hello");
  EXPECT_EQ(Read(false, 1), "abc");
  EXPECT_EQ(Read(true, 1), "back") << "each end reads the other's messages, never its own";
  EXPECT_EQ(Read(true, 1, &r), "");
  EXPECT_EQ(r, kRWWouldBlock);
  EXPECT_EQ(Read(false, 2, &r), "");
}

TEST_F(ChannelTest, LimitsOfAPipe) {
  CreateAndJoin(2, 16);
  std::string big(17, 'x');
  // One byte over the 16 given to CreateAndJoin. With two pipes the valid numbers are 0 and 1, so
  // 2 is the first bad one.
  EXPECT_EQ(RWDComSendImp(device_, 0, 17, big.data()), kRWTooLarge);
  EXPECT_EQ(RWDComSendImp(device_, 2, 4, "pipe"), kRWBadArgument) << "no third pipe";
  // The ring keeps at least four of the largest messages; when it is full a send waits for room.
  std::deque<std::string> expected;
  while (RWDComSendImp(device_, 0, 16, big.data()) == kRWOk) expected.push_back(big.substr(0, 16));
  EXPECT_GE(expected.size(), 4u);
  EXPECT_EQ(RWDComSendImp(device_, 0, 16, big.data()), kRWWouldBlock);
  // A room too small for the waiting message takes nothing and says how much it needs.
  char small[8];
  std::uint32_t size = sizeof(small);
  EXPECT_EQ(RWPComReadImp(panel_, 0, &size, small), kRWRoomTooSmall);
  EXPECT_EQ(size, 16u);
  // Messages of other lengths keep their bytes across the ring's end, first in first out.
  for (int round = 0; round < 40; ++round) {
    // The first pass also shows that the refused read left its message in place, as it gets the
    // oldest 16-byte one whole.
    EXPECT_EQ(Read(false, 0), expected.front());
    expected.pop_front();
    // Lengths cycle from 7 to 15: round 3 gives 10 characters, "round 3...". One message leaves
    // before each enters and none is longer than those that filled the ring, so every send finds
    // room.
    const std::string m = ("round " + std::to_string(round) + "..........").substr(0, 7 + round % 9);
    ASSERT_EQ(RWDComSendImp(device_, 0, static_cast<std::uint32_t>(m.size()), m.data()), kRWOk);
    expected.push_back(m);
  }
  while (!expected.empty()) {
    EXPECT_EQ(Read(false, 0), expected.front());
    expected.pop_front();
  }
}

TEST_F(ChannelTest, SendsFromTwoThreadsStayWhole) {
  CreateAndJoin(2, 48, 1 << 16);
  auto sender = [this](char tag) {
    std::array<char, 48> m;
    // The index moves on only after an accepted send, so a full ring means another try with the
    // same number and leaves no gap in the sequence.
    for (int i = 0; i < 2000;) {
      m.fill(tag);
      std::memcpy(m.data(), &i, sizeof(i));
      const RWResult r = RWPComSendImp(panel_, 1, 48, m.data());
      if (r == kRWOk) ++i;
      // A fatal assertion in the lambda ends only this sender; the receiving loop then runs out
      // its 20 seconds and the final count fails.
      ASSERT_TRUE(r == kRWOk || r == kRWWouldBlock) << r;
    }
  };
  std::thread a(sender, 'a'), b(sender, 'b');
  int next[2] = {0, 0};
  int received = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (received < 4000 && std::chrono::steady_clock::now() < end) {
    const std::string m = Read(true, 1);
    if (m.empty()) continue;
    ASSERT_EQ(m.size(), 48u);
    // Bytes 0 to 3 hold the index and the rest the sender's letter, so the last byte names the
    // sender and the check for foreign bytes starts at 4.
    const char tag = m[47];
    ASSERT_TRUE(tag == 'a' || tag == 'b');
    EXPECT_EQ(m.find_first_not_of(tag, 4), std::string::npos) << "a message mixed with another";
    int index = 0;
    std::memcpy(&index, m.data(), sizeof(index));
    // Order is checked per sender, with slot 0 for 'a' and 1 for 'b'; how the two streams
    // interleave is left open.
    EXPECT_EQ(index, next[tag - 'a']++) << "in order";
    ++received;
  }
  a.join();
  b.join();
  EXPECT_EQ(received, 4000);
}

TEST_F(ChannelTest, AnEventHandedToThePanelWakesTheDevice) {
  CreateAndJoin();
  RWHandle event = 0;
  ASSERT_EQ(RWEventCreateImp(&event), kRWOk);
  std::uint32_t value = 0;
  // Process 1 is not the panel. This test process is both ends, so its own id is the one accepted
  // below.
  EXPECT_EQ(RWDComShareEventImp(device_, event, 1, &value), kRWRefused) << "not the process at the other end";
  EXPECT_EQ(value, 0u);
  ASSERT_EQ(RWDComShareEventImp(device_, event, static_cast<std::uint32_t>(::getpid()), &value), kRWOk);
  ASSERT_NE(value, 0u);
  EXPECT_EQ(RWEventWaitImp(event, 0), kRWWouldBlock);
  EXPECT_EQ(RWPComSetEventImp(panel_, value), kRWOk);
  EXPECT_EQ(RWPComSetEventImp(panel_, value), kRWOk);
  EXPECT_EQ(RWEventWaitImp(event, 100), kRWOk);
  EXPECT_EQ(RWEventWaitImp(event, 0), kRWWouldBlock) << "automatic reset: two sets let one wait through";
  // Reset cancels a set that nobody has waited for yet, so the next wait must run its full 50 ms.
  EXPECT_EQ(RWPComSetEventImp(panel_, value), kRWOk);
  EXPECT_EQ(RWEventResetImp(event), kRWOk);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RWEventWaitImp(event, 50), kRWWouldBlock);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(RWPComSetEventImp(panel_, value + 1), kRWBadArgument);
  RWEventCloseImp(event);
}

TEST_F(ChannelTest, TheChannelsFilesAreTheUsersOwnAndGoWithIt) {
  CreateAndJoin();
  for (const char* name : {"ReWire-VQ25.shm", "ReWire-VQ25.sock"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    EXPECT_EQ(st.st_uid, ::getuid());
  }
  // A second device cannot take the name, and a second panel is turned away.
  RWPipeDescription d{12, 0, 48};
  RWHandle other = 0;
  EXPECT_EQ(RWDComCreateImp("VQ25", 1, &d, &other), kRWChannelBusy);
  RWHandle second = 0;
  // Atomic because this thread polls it while the other writes it; 0 stands for no answer yet.
  std::atomic<RWResult> joined{0};
  std::thread panel([&] { joined = RWPComConnectImp("VQ25", &second); });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < end && joined == 0) RWDComCheckConnectionImp(device_);
  panel.join();
  EXPECT_EQ(joined, kRWChannelBusy);
  // The panel leaves: the device sees it.
  EXPECT_EQ(RWPComDisconnectImp(panel_), kRWOk);
  panel_ = 0;
  EXPECT_EQ(RWDComCheckConnectionImp(device_), kRWNotConnected);
  EXPECT_EQ(RWDComDestroyImp(device_), kRWOk);
  EXPECT_FALSE(fs::exists(dir_ / "ReWire-VQ25.shm"));
  EXPECT_FALSE(fs::exists(dir_ / "ReWire-VQ25.sock"));
}

TEST_F(ChannelTest, NamesAndDescriptionsAreChecked) {
  RWPipeDescription d{12, 0, 48};
  RWHandle h = 0;
  // The name becomes part of file names such as ReWire-VQ25.shm, so one holding a path is refused,
  // as is an empty one.
  EXPECT_EQ(RWDComCreateImp("../x", 1, &d, &h), kRWBadArgument);
  EXPECT_EQ(RWDComCreateImp("", 1, &d, &h), kRWBadArgument);
  // Differs from the accepted description only in its first field, 8 in place of 12.
  RWPipeDescription wrong{8, 0, 48};
  EXPECT_EQ(RWDComCreateImp("VQ25", 1, &wrong, &h), kRWBadArgument);
  EXPECT_EQ(RWPComConnectImp("VQ25", &h), kRWNotConnected) << "no device";
  EXPECT_EQ(RWDOpenImp(999), kRWBadVersion);
}

TEST_F(ChannelTest, ADeviceIsLoadedOnlyWhenRegisteredAndAMixerRuns) {
  // Starts at 1 so that the 0 expected below must have been written by the call.
  std::uint8_t running = 1;
  ASSERT_EQ(RWIsReWireMixerAppRunningImp(&running), kRWOk);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(RWPLoadDeviceImp("Sorvinaxel"), kRWNoDevice);
  const fs::path file = dir_ / "device.vqx";
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fclose(f);
  ASSERT_EQ(RWPRegisterDeviceImp("Sorvinaxel", file.c_str()), kRWOk);
  // The entry is looked up before the mixer: without one the answer was kRWNoDevice, and with one
  // the missing mixer is reported.
  EXPECT_EQ(RWPLoadDeviceImp("Sorvinaxel"), kRWNoMixer);
  ASSERT_EQ(RWMOpenImp(), kRWOk);
  ASSERT_EQ(RWIsReWireMixerAppRunningImp(&running), kRWOk);
  EXPECT_EQ(running, 1);
  EXPECT_EQ(RWPLoadDeviceImp("Sorvinaxel"), kRWOk);
  EXPECT_EQ(RWPUnloadDeviceImp("Sorvinaxel"), kRWOk);
  char path[512];
  ASSERT_EQ(RWMDevicePathImp("Sorvinaxel", path, sizeof(path)), kRWOk);
  EXPECT_EQ(std::string(path), file.string());
  EXPECT_EQ(RWMDevicePathImp("Sorvinaxel", path, 4), kRWRoomTooSmall);
  // The entry lives in the machine's root of the settings store.
  reg::Key key;
  EXPECT_EQ(
      reg::OpenKey(reg::Root::LocalMachine, "Software\\Propellerhead Software\\ReWire\\Sorvinaxel", key),
      reg::Status::Ok);
  EXPECT_EQ(RWPUnregisterDeviceImp("Sorvinaxel"), kRWOk);
  // The mixer is still open here, so the refusal comes from the removed entry alone.
  EXPECT_EQ(RWPLoadDeviceImp("Sorvinaxel"), kRWNoDevice);
  RWMCloseImp();
  ASSERT_EQ(RWIsReWireMixerAppRunningImp(&running), kRWOk);
  EXPECT_EQ(running, 0);
}

TEST_F(ChannelTest, AnotherUsersProcessCannotJoin) {
  if (::getuid() != 0 || std::system("command -v runuser >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "needs root and runuser to act as another user";
  RWPipeDescription d{12, 0, 48};
  ASSERT_EQ(RWDComCreateImp("VQ25", 1, &d, &device_), kRWOk);
  // The folder is opened up so that only the channel's own files stand in the way.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // Error output is merged in, so the exact comparison below also fails if runuser or the helper
  // prints a complaint.
  const std::string command =
      "runuser -u nobody -- env XDG_RUNTIME_DIR='" + dir_.string() + "' '" + REWIRE_JOIN + "' 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[256];
  std::size_t n;
  std::atomic<bool> done{false};
  // Polls the device for up to about 3 seconds (300 times 10 ms) while the main thread is blocked
  // reading the helper's output.
  std::thread host([&] {
    for (int i = 0; i < 300 && !done; ++i) {
      RWDComCheckConnectionImp(device_);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = ::pclose(pipe);
  done = true;
  host.join();
  EXPECT_NE(status, 0) << out;
  // The helper exits with 1 for any failed join, so only the printed number shows that it was
  // refused and not merely unable to find the device.
  EXPECT_EQ(out, std::to_string(kRWRefused) + "\n");
  EXPECT_EQ(RWDComCheckConnectionImp(device_), kRWNotConnected);
}

}  // namespace
