/*
 * Checks the staged module import, in which a file is read, handed to a builder from the start
 * offset on, and applied only when the builder reports no error. ImportLog registers itself as the
 * global file host, so messages, status texts and progress resets land in one ordered list for the
 * tests to compare. The fixture supplies a small file in a temporary folder and returns the global
 * ModuleStartOffset to 0 after each test. The last test covers ShowFT2ImportError through a host
 * of its own.
 */
#include "tracker/song/formats/module_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/tests/midi_test_support.h"
#include "tracker/song/tests/song_fixture.h"

namespace sorv {
namespace {

class ImportLog : public ModuleFileHost {
 public:
  ImportLog() { SetModuleFileHost(this); }
  ~ImportLog() override { SetModuleFileHost(nullptr); }
  void ShowMessage(std::string_view text, MessageIcon icon, bool) override {
    // Only the warning icon leaves a mark, so an expected text without "(warning)" also proves
    // that another icon was passed.
    Events.push_back("message " + std::string(text) + (icon == MessageIcon::Warning ? " (warning)" : ""));
  }
  void SetStatusText(std::string_view text) override { Events.push_back("status " + std::string(text)); }
  void RestoreStatusText() override { Events.emplace_back("restore"); }
  void ResetProgress() override { Events.emplace_back("reset progress"); }
  std::vector<std::string> Events;
};

class ModuleImportTest : public testing::SongFixture {
 protected:
  void TearDown() override {
    // The offset is a global; a leftover UINT64_MAX would leave the next import with no data.
    ModuleStartOffset = 0;
    SongFixture::TearDown();
  }
  std::filesystem::path Write(const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = folder_.Path() / "tune.mod";
    test::WriteFile(path, bytes);
    return path;
  }
  // What a staged import received and whether it was applied.
  std::vector<std::uint8_t> Seen(std::uint64_t offset, ModuleImportError error, bool& applied) {
    ModuleStartOffset = offset;
    applied = false;
    std::vector<std::uint8_t> seen;
    const auto build = [&](std::span<const std::uint8_t> data, int&) {
      seen.assign(data.begin(), data.end());
      return error;
    };
    const bool ok = ImportStagedModule<int>(Write({1, 2, 3, 4}), build, [&](int&) { applied = true; });
    // The import must return true exactly when the apply step ran.
    EXPECT_EQ(ok, applied);
    return seen;
  }
  ImportLog log_;
  test::TempFolder folder_;
};

TEST_F(ModuleImportTest, TheModuleStartsAtTheStartOffset) {
  struct Case {
    std::uint64_t Offset;
    std::vector<std::uint8_t> Data;
  };
  // Offset 3 of the four bytes leaves {4}. At 4 and beyond the builder's data is empty, even for
  // UINT64_MAX, and the import is still applied.
  for (const Case& c : std::vector<Case>{{0, {1, 2, 3, 4}}, {3, {4}}, {4, {}}, {5, {}}, {UINT64_MAX, {}}}) {
    bool applied = false;
    EXPECT_EQ(Seen(c.Offset, ModuleImportError::None, applied), c.Data) << c.Offset;
    EXPECT_TRUE(applied);
  }
}

TEST_F(ModuleImportTest, ARefusedFileShowsItsMessageAndIsNotApplied) {
  struct Case {
    ModuleImportError Error;
    std::string Message;
  };
  for (const Case& c : std::vector<Case>{
           {ModuleImportError::InvalidFormat, "message The file format is not valid! (warning)"},
           {ModuleImportError::ReadError, "message Read error on this file!"},
           {ModuleImportError::OutOfMemory, "message Out of memory!"}}) {
    log_.Events.clear();
    bool applied = true;
    Seen(0, c.Error, applied);
    EXPECT_FALSE(applied);
    // The order counts: the message appears while the status text still names the file, and the
    // status is restored last.
    EXPECT_EQ(log_.Events, (std::vector<std::string>{"status Reading tune.mod...", c.Message,
                                                     "reset progress", "restore"}));
  }
}

TEST_F(ModuleImportTest, AFileThatCannotBeReadIsNeverBuilt) {
  bool built = false;
  const auto build = [&](std::span<const std::uint8_t>, int&) {
    built = true;
    return ModuleImportError::None;
  };
  EXPECT_FALSE(ImportStagedModule<int>(folder_.Path() / "missing.mod", build, [](int&) {}));
  EXPECT_FALSE(built);
  ASSERT_EQ(log_.Events.size(), 4u);
  EXPECT_EQ(log_.Events.back(), "restore");
  // The failed read must leave no suspension of the audio behind.
  EXPECT_EQ(SuspendCount, 0);
}

TEST_F(ModuleImportTest, FT2ReadersShowReadErrorsInTheMainWindowsBox) {
  // Takes over as host on construction and hands back to the ImportLog on destruction. One is made
  // for each case, so Shown starts empty.
  struct OwnerLog : ModuleFileHost {
    ~OwnerLog() override { SetModuleFileHost(&Next); }
    void ShowMessage(std::string_view text, MessageIcon, bool owned) override {
      Shown.emplace_back(std::string(text), owned);
    }
    std::vector<std::pair<std::string, bool>> Shown;
    ImportLog& Next;
    explicit OwnerLog(ImportLog& next) : Next(next) { SetModuleFileHost(this); }
  };
  struct Case {
    ModuleImportError Error;
    bool Ok;
    std::vector<std::pair<std::string, bool>> Shown;
  };
  // The flag is the owned argument of ShowMessage: false for a bad format, true for read and
  // memory errors.
  for (const Case& c : std::vector<Case>{
           {ModuleImportError::None, true, {}},
           {ModuleImportError::InvalidFormat, false, {{"The file format is not valid!", false}}},
           {ModuleImportError::ReadError, false, {{"Read error on this file!", true}}},
           {ModuleImportError::OutOfMemory, false, {{"Out of memory!", true}}}}) {
    OwnerLog owners(log_);
    EXPECT_EQ(ShowFT2ImportError(c.Error), c.Ok);
    EXPECT_EQ(owners.Shown, c.Shown);
  }
}

}  // namespace
}  // namespace sorv
