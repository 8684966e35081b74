/*
 * Tests the platform helpers against the real system: a second process that holds the instance
 * lock, a script in place of xdg-open, and temporary folders reached through changed environment
 * variables. TempFolder and ScopedEnv undo their changes in their destructors, so an assertion
 * that leaves a test early still puts them back. The program folder is process-wide state without
 * such a guard and is put back by hand.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system/folders.h"
#include "platform/system/instance_lock.h"
#include "platform/system/opener.h"
#include "platform/system/system_info.h"
#include "platform/system/tests/temp_folder.h"

extern char** environ;

namespace sorv {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

TEST(InstanceLock, SecondProcessSeesItHeldUntilTheHolderIsKilled) {
  TempFolder runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  EXPECT_FALSE(InstanceLock::IsHeld());

  // The helper writes to this pipe as its standard output. The read below blocks until it has
  // reported, so the checks after it start only when the lock is really held, with no sleep
  // needed.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = SORV_SYSTEM_HELPER, mode = "hold-lock", name = "VQ2Mutex";
  char* argv[] = {program.data(), mode.data(), name.data(), nullptr};
  pid_t holder = 0;
  ASSERT_EQ(::posix_spawn(&holder, program.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // Room for 7 characters and an ending zero: "held" with its newline takes 5, and "refused" with
  // its newline loses only the newline, which still fails the comparison.
  char said[8] = {};
  ASSERT_GT(::read(out[0], said, sizeof said - 1), 0);
  ::close(out[0]);
  ASSERT_STREQ(said, "held\n");

  EXPECT_TRUE(InstanceLock::IsHeld());
  EXPECT_FALSE(InstanceLock::Take().has_value());
  struct stat st {};
  ASSERT_EQ(::stat((runtime.path() / "VQ2Mutex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // SIGKILL leaves the helper no chance to clean up, so the release seen below comes from the
  // system closing its descriptors. waitpid makes sure the process has ended before the lock is
  // probed.
  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(InstanceLock::IsHeld());
  auto mine = InstanceLock::Take();
  ASSERT_TRUE(mine.has_value());
  EXPECT_TRUE(InstanceLock::IsHeld());  // a probe beside our own lock sees it held too
  mine.reset();
  EXPECT_FALSE(InstanceLock::IsHeld());
}

// An absolute value is taken as it stands, even when the folder is missing. O_CREAT makes a file
// but not its folder, so open fails in Take and in IsHeld alike.
TEST(InstanceLock, WithoutARuntimeFolderNoneIsHeldOrTaken) {
  TempFolder runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", (runtime.path() / "missing").string());
  EXPECT_FALSE(InstanceLock::Take().has_value());
  EXPECT_FALSE(InstanceLock::IsHeld());
}

TEST(RuntimeFolder, WithoutTheVariableAPrivateFolderIsMade) {
  const char* had = std::getenv("XDG_RUNTIME_DIR");
  // A copy, because the text getenv points to may not survive the change to the variable.
  const std::string old = had ? had : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  const fs::path folder = RuntimeFolder();
  // Put back before the first ASSERT, which would leave the test on failure.
  if (had) ::setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
  ASSERT_FALSE(folder.empty());
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

// A fake opener first on PATH that writes its argument count and arguments, one a line, to a record file.
class FakeOpener {
 public:
  // folder_ is declared first, so it exists when the two variables are built from it and is
  // removed only after they are restored.
  FakeOpener()
      : path_env_("PATH", (folder_.path() / "bin").string() + ":" + std::getenv("PATH")),
        record_env_("OPENER_RECORD", (folder_.path() / "record").string()) {
    fs::create_directories(folder_.path() / "bin");
    const fs::path script = folder_.path() / "bin" / "xdg-open";
    // The script writes under a temporary name and then renames, so that Record, which polls for
    // the final name, never reads half a record.
    std::ofstream(script)
        << "#!/bin/sh\n"
           "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$OPENER_RECORD.tmp\"\n"
           "mv \"$OPENER_RECORD.tmp\" \"$OPENER_RECORD\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  // What the opener received, once it has run (empty after five seconds without).
  std::string Record() {
    const fs::path record = folder_.path() / "record";
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::ostringstream text;
    text << in.rdbuf();
    // Removed so that the next call waits for a new run instead of reading this one again.
    fs::remove(record);
    return text.str();
  }
  const fs::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
  ScopedEnv path_env_;
  ScopedEnv record_env_;
};

TEST(Opener, AddressesArriveAsOneArgumentAndNothingElseRuns) {
  FakeOpener opener;
  const std::string marker = (opener.folder() / "x").string();
  // Command substitution, quotes, blanks and semicolons would all act in a shell. A count of 1 and
  // the unchanged text show that the address went over as a single argument.
  const std::string address = "https://example.org/search?q=$(touch " + marker + ")&a='b' \"c\" `touch " +
                              marker + "`; touch " + marker;
  ASSERT_TRUE(OpenAddress(address));
  EXPECT_EQ(opener.Record(), "1\n" + address + "\n");
  EXPECT_FALSE(fs::exists(marker));

  ASSERT_TRUE(OpenAddress("HTTP://example.org"));
  EXPECT_EQ(opener.Record(), "1\nHTTP://example.org\n");

  const fs::path file = opener.folder() / "-name with blanks $(touch x).txt";
  std::ofstream(file) << "x";
  ASSERT_TRUE(OpenFile(file));
  EXPECT_EQ(opener.Record(), "1\n" + file.string() + "\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST(Opener, OnlyWebAddressesAndExistingFilesAreOpened) {
  FakeOpener opener;
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "JavaScript:alert(1)",
                              "ftp://host/", "http://", "https:///path", "http:/host", " http://host",
                              "-http://host", "http://host/\nsecond", "mailto:a@b", ""}) {
    EXPECT_FALSE(OpenAddress(refused)) << refused;
  }
  EXPECT_FALSE(OpenFile(opener.folder() / "missing.txt"));
  EXPECT_FALSE(OpenFile(""));
  EXPECT_FALSE(fs::exists(opener.folder() / "record"));
}

TEST(UserFolder, ReadersLookInTheUserFolderFirstThenBesideTheProgram) {
  TempFolder root;
  ScopedEnv user("SORVINAXEL_USER_DIR", (root.path() / "user").string());
  const fs::path program = root.path() / "program";
  const fs::path previous = ProgramFolder();
  SetProgramFolder(program);
  fs::create_directories(program / "Extensions");
  std::ofstream(program / "news.txt") << "shipped";
  std::ofstream(program / "Extensions" / "DEFAULT.vqx") << "shipped";
  // Nothing has made the user folder yet, so the search falls through to the shipped file.
  EXPECT_EQ(FindProgramFile("news.txt"), program / "news.txt");
  ASSERT_EQ(MakeUserFolder(), root.path() / "user");
  std::ofstream(root.path() / "user" / "news.txt") << "written";
  EXPECT_EQ(FindProgramFile("news.txt"), root.path() / "user" / "news.txt");
  EXPECT_EQ(FindProgramFile("Extensions/DEFAULT.vqx"), program / "Extensions" / "DEFAULT.vqx");
  EXPECT_EQ(FindProgramFile("VQ2.db"), std::nullopt);
  SetProgramFolder(previous);

  ::unsetenv("SORVINAXEL_USER_DIR");
  {
    ScopedEnv data("XDG_DATA_HOME", (root.path() / "data").string());
    EXPECT_EQ(UserFolder(), root.path() / "data" / "Sorvinaxel");
  }
  ScopedEnv relative("XDG_DATA_HOME", "relative/data");  // ignored, as the XDG rules say
  ScopedEnv home("HOME", root.path().string());
  EXPECT_EQ(UserFolder(), root.path() / ".local" / "share" / "Sorvinaxel");
}

TEST(SystemInfo, ErrorTextsAndTheFileOfAnAddress) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
  EXPECT_EQ(ModuleFileOf(reinterpret_cast<const void*>(&SystemErrorText)),
            fs::read_symlink("/proc/self/exe"));
  const fs::path library = ModuleFileOf(reinterpret_cast<const void*>(&std::terminate));
  EXPECT_NE(library.filename().string().find("libstdc++.so"), std::string::npos) << library;
  EXPECT_EQ(ModuleFileOf(nullptr), fs::path());
  EXPECT_EQ(ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace sorv
