/*
 * Drives the settings store through its key handles and checks both the answers and the text that
 * ends up on disk. Each test first makes a TempStoreFolder, so the files it reads back lie in a
 * folder of its own. Several tests compare those files byte for byte with a golden text or with a
 * copy taken before calls that must change nothing. Two tests need a second process: RunWriter
 * starts the writer program on the same folder, and the test then judges its exit code and the
 * store it left behind.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <functional>
#include <set>
#include <vector>

#include "platform/registry/tests/store_folder.h"

// Handed to posix_spawn so that the child inherits SORVINAXEL_REGISTRY_DIR; without it the writer
// would not find the folder of the running test.
extern char** environ;

namespace sorv::reg {
namespace {

using testing::ReadText;
using testing::TempStoreFolder;
using testing::WriteText;

constexpr const char* kProgramKey = "Software\\Pelkwist\\Sorvinaxel";

// Adds no zero at the end, so a test can build string data with a missing or an extra one. A view
// made with an explicit length also carries zeros in its middle.
std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Gives 1, 8, 15 and so on, so a shifted, shortened or swapped block of bytes shows up in a
// comparison. The cast would wrap from the 38th byte on (37 * 7 + 1 = 260 becomes 4).
std::vector<std::uint8_t> Counting(int n) {
  std::vector<std::uint8_t> data;
  for (int i = 0; i < n; ++i) data.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  return data;
}

// Each step runs on the program key and leaves the file equal to its golden file.
struct StoreStep {
  // A file name below SORV_REGISTRY_GOLDEN. Two steps in a row name the same file when the second
  // must leave the store as it was.
  const char* golden;
  // Gets the one handle that all steps share; the first step opens it and the later ones rely on
  // that.
  std::function<Status(Key&)> run;
  Status expected;
};

// The steps build on each other: each golden file holds the result of all steps so far, so moving,
// adding or removing one changes the texts expected after it.
TEST(SettingsStore, EveryStepLeavesTheGoldenText) {
  TempStoreFolder store;
  const StoreStep steps[] = {
      {"01_create.reg", [](Key& k) { return CreateKey(Root::CurrentUser, kProgramKey, k); }, Status::Ok},
      {"02_text.reg", [](Key& k) { return SetString(k, "Quoted", "say \"hi\" to C:\\VST\\"); }, Status::Ok},
      {"03_dword.reg", [](Key& k) { return SetDWord(k, "LastFiles", 8); }, Status::Ok},
      {"04_binary.reg", [](Key& k) { return SetBinary(k, "Windows", Counting(20)); }, Status::Ok},
      {"05_default.reg", [](Key& k) { return SetBinary(k, "", Counting(3)); }, Status::Ok},
      {"06_bytes.reg",
       [](Key& k) {
         // The name is valid UTF-8, while the value has a lone 0xE9 with no continuation bytes,
         // which must be escaped like the control characters. The literal is split before "end"
         // because the e would otherwise be read as a further hex digit of \x7F.
         return SetString(k, "Caf\xC3\xA9",
                          "\xC3\xA9t\xE9\x01\n\x7F"
                          "end");
       },
       Status::Ok},
      {"06_bytes.reg",  // too small a room: nothing taken, nothing changes
       [](Key& k) {
         // Starts as zeros, so even a partial copy of the text into the room would be seen below.
         std::array<std::uint8_t, 8> room{};
         std::uint32_t size = 0;
         const Status s = QueryValue(k, "Quoted", nullptr, room, &size);
         EXPECT_EQ(size, 20u);  // 19 characters and the zero
         EXPECT_EQ(room, (std::array<std::uint8_t, 8>{}));
         return s;
       },
       Status::MoreData},
      {"08_delete.reg", [](Key& k) { return DeleteValue(k, "quoted"); }, Status::Ok},
      {"09_readd.reg", [](Key& k) { return SetString(k, "Quoted", ""); }, Status::Ok},
      {"10_replace.reg", [](Key& k) { return SetDWord(k, "LASTFILES", 0x10203040); }, Status::Ok},
      {"11_raw_types.reg",
       [](Key& k) {
         // Neither this value nor the next ends in exactly one zero with none before it, so the
         // quoted form could not give them back: "abc" has no zero, and the next has one in its
         // middle as well.
         EXPECT_EQ(SetValue(k, "NoZero", kString, Bytes("abc")), Status::Ok);
         EXPECT_EQ(SetValue(k, "TwoZeros", kString, Bytes(std::string_view("a\0b\0", 4))), Status::Ok);
         // Two bytes under a type that normally has four: SetValue is expected to take the data as
         // it is, without checking its length against the type.
         EXPECT_EQ(SetValue(k, "ShortDWord", kDWord, Bytes("ab")), Status::Ok);
         return SetValue(k, "Empty", kBinary, {});
       },
       Status::Ok},
      {"12_subkeys.reg",
       [](Key& k) {
         // These handles close with the lambda; what matters is the keys they leave. Creating
         // Folders\Deep\Er also needs Folders and Deep, so the later delete of "folders" meets a
         // key that has others below it.
         Key colors, deep;
         EXPECT_EQ(CreateKey(k, "Colors", colors), Status::Ok);
         EXPECT_EQ(SetDWord(colors, "Dark", 1), Status::Ok);
         EXPECT_EQ(CreateKey(k, "Folders\\Deep\\Er", deep), Status::Ok);
         return SetString(deep, "X", "y");
       },
       Status::Ok},
      {"13_key_delete.reg", [](Key& k) { return DeleteKey(k, "folders"); }, Status::Ok},
      {"13_key_delete.reg", [](Key& k) { return DeleteKey(k, "Folders"); }, Status::NotFound},
  };
  Key key;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.golden);
    EXPECT_EQ(step.run(key), step.expected);
    // SORV_GOLDEN_OUT=dir writes the texts there, for a reviewed update of the golden files.
    if (const char* out = std::getenv("SORV_GOLDEN_OUT")) {
      // Written before the comparison, so the text can be collected even when the golden file
      // differs or does not exist yet.
      WriteText(std::filesystem::path(out) / step.golden, ReadText(store.file("user.reg")));
    }
    const std::string golden = ReadText(std::filesystem::path(SORV_REGISTRY_GOLDEN) / step.golden);
    // ReadText answers an empty text for a file it cannot open, so this check tells a missing
    // golden file from a wrong store text.
    EXPECT_FALSE(golden.empty());
    EXPECT_EQ(ReadText(store.file("user.reg")), golden);
  }
  // Read back through a fresh handle: the file holds what was written.
  Key again;
  // Spelled in other letter case than kProgramKey, since key paths are matched without regard to
  // ASCII case.
  ASSERT_EQ(OpenKey(Root::CurrentUser, "SOFTWARE\\pelkwist\\SORVINAXEL", again), Status::Ok);
  std::string text;
  // Only the ASCII letter c changes case here; the two bytes of the accented letter are the same
  // as in the name that was written.
  ASSERT_EQ(QueryString(again, "caf\xC3\xA9", 256, text), Status::Ok);
  EXPECT_EQ(text,
            "\xC3\xA9t\xE9\x01\n\x7F"
            "end");
  std::uint32_t d = 0;
  // The replacing step wrote this number as "LASTFILES", so finding it under the first spelling
  // shows that there is one value and not two.
  ASSERT_EQ(QueryDWord(again, "LastFiles", d), Status::Ok);
  EXPECT_EQ(d, 0x10203040u);
  // Exactly as large as the data: a room that just fits must be enough, and the size pointer may
  // be null.
  std::array<std::uint8_t, 3> def{};
  ValueType type = kNone;
  ASSERT_EQ(QueryValue(again, "", &type, def, nullptr), Status::Ok);
  EXPECT_EQ(type, kBinary);
  EXPECT_EQ(std::vector<std::uint8_t>(def.begin(), def.end()), Counting(3));
}

// The order is worked out like this: A, default, B, C are created; deleting A leaves default, B,
// C; adding A again puts it last; writing B again keeps its place. Index 0 to 3 must therefore
// give default, B, C, A.
TEST(SettingsStore, EnumerationFollowsCreationOrderWithTheDefaultInItsPlace) {
  TempStoreFolder store;
  Key key;
  ASSERT_EQ(CreateKey(Root::CurrentUser, "Software\\Colors", key), Status::Ok);
  ASSERT_EQ(SetBinary(key, "A", Counting(4)), Status::Ok);
  ASSERT_EQ(SetBinary(key, "", Counting(4)), Status::Ok);
  ASSERT_EQ(SetBinary(key, "B", Counting(4)), Status::Ok);
  ASSERT_EQ(SetBinary(key, "C", Counting(9)), Status::Ok);
  ASSERT_EQ(DeleteValue(key, "A"), Status::Ok);
  ASSERT_EQ(SetBinary(key, "A", Counting(2)), Status::Ok);
  ASSERT_EQ(SetBinary(key, "B", Counting(1)), Status::Ok);  // replaced in place

  // A null name marks a call that gives no value; the size is then not compared.
  struct Expected {
    Status status;
    const char* name;
    std::uint32_t size;
  };
  // Data room 8, name room 2 characters with the zero: "C" has too much data.
  const Expected expected[] = {{Status::Ok, "", 4},
                               {Status::Ok, "B", 1},
                               {Status::MoreData, nullptr, 0},
                               {Status::Ok, "A", 2},
                               {Status::NoMoreItems, nullptr, 0}};
  for (std::uint32_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    // A marker text: a call that fails must leave the caller's name alone.
    std::string name = "untouched";
    std::array<std::uint8_t, 8> room{};
    std::uint32_t size = 0;
    // The item with too much data fails by itself and does not end the enumeration, so the next
    // index still answers Ok.
    EXPECT_EQ(EnumValue(key, i, &name, 2, nullptr, room, &size), expected[i].status);
    if (expected[i].name) {
      EXPECT_EQ(name, expected[i].name);
      EXPECT_EQ(size, expected[i].size);
    } else {
      EXPECT_EQ(name, "untouched");
    }
  }
  // Becomes the fifth value, index 4. Its data is empty, so the empty room below is no obstacle
  // and only the name can be too long.
  ASSERT_EQ(SetBinary(key, "Long", {}), Status::Ok);
  std::string name;
  EXPECT_EQ(EnumValue(key, 4, &name, 4, nullptr, {}, nullptr), Status::MoreData);  // "Long" needs 5
  EXPECT_EQ(EnumValue(key, 4, &name, 5, nullptr, {}, nullptr), Status::Ok);
  EXPECT_EQ(name, "Long");
}

// Tells two kinds of unusable handle apart: one whose key was deleted answers KeyDeleted, while
// one that was never opened or has been closed answers InvalidHandle.
TEST(SettingsStore, ClosedAndDeletedKeysFailWithoutWriting) {
  TempStoreFolder store;
  Key key, gone, closed;
  ASSERT_EQ(CreateKey(Root::CurrentUser, "Software\\Gone", gone), Status::Ok);
  // Software already exists as the parent of Gone, so CreateKey opens it here instead of failing.
  ASSERT_EQ(CreateKey(Root::CurrentUser, "Software", key), Status::Ok);
  ASSERT_EQ(DeleteKey(key, "Gone"), Status::Ok);
  // Taken after the last call that may write; everything below must leave this text unchanged, the
  // refused creations included.
  const std::string before = ReadText(store.file("user.reg"));
  EXPECT_EQ(SetDWord(gone, "X", 1), Status::KeyDeleted);
  std::uint32_t d;
  EXPECT_EQ(QueryDWord(gone, "X", d), Status::KeyDeleted);
  EXPECT_EQ(SetDWord(closed, "X", 1), Status::InvalidHandle);
  key.Close();
  EXPECT_EQ(SetDWord(key, "X", 1), Status::InvalidHandle);
  // The handle still stood for the deleted key; a failed OpenKey must leave it closed and not
  // pointing at its former key.
  EXPECT_EQ(OpenKey(Root::CurrentUser, "Software\\Gone", gone), Status::NotFound);
  EXPECT_FALSE(gone.IsOpen());
  // An empty name at the start, at the end and in the middle of a path, then a control character.
  for (const char* bad : {"\\Software", "Software\\", "Soft\\\\ware", "Tab\there"}) {
    EXPECT_EQ(CreateKey(Root::CurrentUser, bad, key), Status::InvalidName) << bad;
  }
  // The empty path means the root itself, which cannot be deleted.
  EXPECT_EQ(DeleteKey(Root::CurrentUser, ""), Status::InvalidName);
  EXPECT_EQ(ReadText(store.file("user.reg")), before);
}

// TempStoreFolder only names the folder and does not create it, so the modes checked here are
// those the store gives to its folder and files.
TEST(SettingsStore, BothRootsLieSideBySideWithPrivateModes) {
  TempStoreFolder store;
  Key user, machine;
  ASSERT_EQ(CreateKey(Root::CurrentUser, "Software\\Pelkwist", user), Status::Ok);
  ASSERT_EQ(CreateKey(Root::LocalMachine, "Software\\Pelkwist\\Sorvinaxel", machine), Status::Ok);
  ASSERT_EQ(SetString(machine, "Path", "/opt/sorvinaxel"), Status::Ok);
  std::string text;
  EXPECT_EQ(QueryString(user, "Path", 256, text), Status::NotFound);
  EXPECT_EQ(StoreFile(Root::LocalMachine), store.file("machine.reg"));
  EXPECT_NE(ReadText(store.file("machine.reg")).find("\"Path\"=\"/opt/sorvinaxel\""), std::string::npos);
  for (const char* name : {"user.reg", "machine.reg", "user.reg.lock"}) {
    struct stat st {};
    ASSERT_EQ(::stat(store.file(name).c_str(), &st), 0) << name;
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky, so none of these may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
  }
  struct stat st {};
  ASSERT_EQ(::stat(store.folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// The line "Broken" has two digits where a dword takes eight, so parsing ends there: "Kept" comes
// before it and is found, "After" is lost although its own line is well formed.
TEST(SettingsStore, DamagedFileIsReadAsFarAsItParsesAndKeptAside) {
  TempStoreFolder store;
  const std::string damaged =
      "; Sorvinaxel settings store\n\n[Software]\n\"Kept\"=dword:00000007\n\"Broken\"=dword:12\n"
      "\"After\"=dword:00000001\n";
  WriteText(store.file("user.reg"), damaged);
  Key key;
  ASSERT_EQ(OpenKey(Root::CurrentUser, "Software", key), Status::Ok);
  std::uint32_t d = 0;
  EXPECT_EQ(QueryDWord(key, "Kept", d), Status::Ok);
  EXPECT_EQ(d, 7u);
  EXPECT_EQ(QueryDWord(key, "After", d), Status::NotFound);
  EXPECT_FALSE(std::filesystem::exists(store.file("user.reg.damaged")));  // reading changes nothing

  // The first write builds the new file from what was parsed, which drops "Broken" and "After";
  // the copy put aside beforehand is then the one place that still has them.
  ASSERT_EQ(SetDWord(key, "New", 2), Status::Ok);
  EXPECT_EQ(ReadText(store.file("user.reg.damaged")), damaged);
  EXPECT_EQ(ReadText(store.file("user.reg")),
            "; Sorvinaxel settings store\n\n[Software]\n\"Kept\"=dword:00000007\n\"New\"=dword:00000002\n");
  ASSERT_EQ(SetDWord(key, "Newer", 3), Status::Ok);  // the file is whole again: no second copy
  EXPECT_FALSE(std::filesystem::exists(store.file("user.reg.damaged.1")));
}

// With `started` the writer keeps running: the answer is 0 once it has begun, and its pid must
// later go to Wait. Without it the call waits and answers the exit code. -1 means that it could
// not be started or did not exit normally.
int RunWriter(const std::vector<std::string>& args, pid_t* started = nullptr) {
  std::vector<char*> argv;
  std::string program = SORV_REGISTRY_WRITER;
  argv.push_back(program.data());
  // posix_spawn takes pointers to writable characters, so the arguments are copied; argv points
  // into these copies, which must not be resized once the loop has run.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  if (started) {
    *started = pid;
    return 0;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Collects a writer that RunWriter left running. Call it once for each pid, since waiting also
// removes the finished process.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each writer changes one value at a time in the same key. If one saved a state read before the
// other's last write, that write would vanish and the count of names would fall short of 2000.
TEST(SettingsStore, TwoProcessesWritingAtOnceLoseNothing) {
  TempStoreFolder store;
  constexpr int kEach = 1000;
  pid_t first = 0, second = 0;
  // Both are started before either is waited for, so that their writes overlap.
  ASSERT_EQ(RunWriter({"many", "Software\\Race", "a", std::to_string(kEach)}, &first), 0);
  ASSERT_EQ(RunWriter({"many", "Software\\Race", "b", std::to_string(kEach)}, &second), 0);
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(Wait(second), 0);

  Key key;
  ASSERT_EQ(OpenKey(Root::CurrentUser, "Software\\Race", key), Status::Ok);
  std::set<std::string> names;
  std::string name;
  // The empty room and null size say that the data is not wanted; the loop needs Ok for such calls
  // although each value holds four bytes, or it would end at the first one.
  for (std::uint32_t i = 0; EnumValue(key, i, &name, 256, nullptr, {}, nullptr) == Status::Ok; ++i) {
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 2u * kEach);
  for (const char* prefix : {"a", "b"}) {
    // Samples 0, 111, 222 up to 999, so the first and the last value of each writer are among the
    // ten checked.
    for (int i = 0; i < kEach; i += 111) {
      std::uint32_t d = 0;
      ASSERT_EQ(QueryDWord(key, prefix + std::to_string(i), d), Status::Ok);
      EXPECT_EQ(d, static_cast<std::uint32_t>(i));
    }
  }
}

TEST(SettingsStore, WriteFailingBeforeTheRenameLeavesTheOldFile) {
  TempStoreFolder store;
  Key key;
  ASSERT_EQ(CreateKey(Root::CurrentUser, "Software", key), Status::Ok);
  ASSERT_EQ(SetString(key, "Keep", "me"), Status::Ok);
  const std::string before = ReadText(store.file("user.reg"));
  // Leaves room for the old text and 64 bytes more. The 10000 bytes of the new value need over
  // 20000 characters as hex digits, so the writer runs into the limit while writing the file.
  const auto limit = std::to_string(before.size() + 64);
  // 0 means here that the writer got the IoError it expects, not that its write succeeded.
  EXPECT_EQ(RunWriter({"limited", limit, "Software", "Big", "10000"}), 0);
  EXPECT_EQ(ReadText(store.file("user.reg")), before);
  // A name that begins with a dot is taken for a temporary file; the failed write must have
  // removed its own.
  for (const auto& entry : std::filesystem::directory_iterator(store.folder())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left: " << entry.path();
  }
  std::string text;
  EXPECT_EQ(QueryString(key, "Keep", 256, text), Status::Ok);
  EXPECT_EQ(text, "me");
}

}  // namespace
}  // namespace sorv::reg
