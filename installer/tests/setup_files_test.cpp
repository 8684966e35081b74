/*
 * Checks the file work of the installer: copying the setup tree, removing it again, measuring
 * folders and space, making the uninstaller copy and splitting text into lines. Copying and
 * removal meet in the list file of each folder: CopyFolder appends the names it places there, each
 * ended by CR, and RemoveListedFiles deletes by these names and works through listed sub-folders
 * by their own lists. Most of these tests use real files below a temporary folder, while the text
 * and mode checks run from tables.
 */
#include "installer/setup_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "installer/tests/setup_test_support.h"

namespace sorv::setup {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;
using namespace std::string_literals;

class CopyFolderTest : public test::TempFolderTest {};

TEST_F(CopyFolderTest, CopiesTheTreeWithoutDotNamesAndAppendsToTheListsOnASecondCopy) {
  const fs::path source = root_ / "setup";
  WriteFile(source / "VQ2", "program");
  WriteFile(source / ".hidden", "x");
  WriteFile(source / "Extensions/DEFAULT.vqx", "ext");
  WriteFile(source / "Extensions/.keep", "");
  const fs::path target = root_ / "target";
  CopyReport report;
  CreateFolder(target, report);
  CopyFolder(target, source, report);
  EXPECT_FALSE(report.Failed());
  EXPECT_EQ(ReadFile(target / "VQ2"), "program");
  EXPECT_EQ(ReadFile(target / "Extensions/DEFAULT.vqx"), "ext");
  EXPECT_FALSE(fs::exists(target / ".hidden"));
  EXPECT_FALSE(fs::exists(target / "Extensions/.keep"));
  // Each list names only what lies directly in its folder: Extensions stands here, and its file
  // stands in the list one level down.
  EXPECT_EQ(ReadFile(target / kUninstallList), "Extensions\rVQ2\r");
  EXPECT_EQ(ReadFile(target / "Extensions" / kUninstallList), "DEFAULT.vqx\r");

  // A second installation over the first replaces the files and appends the names again. The
  // doubled names do no harm in a removal, which passes over entries that no longer exist.
  CopyFolder(target, source, report);
  EXPECT_FALSE(report.Failed());
  EXPECT_EQ(ReadFile(target / kUninstallList), "Extensions\rVQ2\rExtensions\rVQ2\r");
  EXPECT_EQ(ReadFile(target / "Extensions" / kUninstallList), "DEFAULT.vqx\rDEFAULT.vqx\r");
}

TEST_F(CopyFolderTest, AFileThatCannotBeCopiedAndAFolderThatCannotBeMadeAreReported) {
  const fs::path source = root_ / "setup";
  WriteFile(source / "VQ2", "program");
  WriteFile(source / "help/index.htm", "help");
  WriteFile(source / "help/fr/index.htm", "aide");
  const fs::path target = root_ / "target";
  // A folder where the program file goes, and a file where the help folder goes.
  fs::create_directories(target / "VQ2/inside");
  WriteFile(target / "help", "not a folder");
  CopyReport report;
  CopyFolder(target, source, report);
  EXPECT_TRUE(report.Failed());
  EXPECT_NE(report.FolderError, 0);
  // The report holds the target paths, not the source paths. The file below "help" is reported
  // too, so a folder that cannot be made does not end the copying silently.
  EXPECT_THAT(report.FailedFiles, ::testing::Contains(target / "VQ2"));
  EXPECT_THAT(report.FailedFiles, ::testing::Contains(target / "help/index.htm"));
  // The name stands in the list all the same: the uninstaller removes what is there.
  EXPECT_EQ(ReadFile(target / kUninstallList), "VQ2\rhelp\r");

  // A new report is needed, because the first one still holds its failures.
  CopyReport existing;
  CreateFolder(target, existing);
  EXPECT_FALSE(existing.Failed()) << "an existing folder is no error";
}

class RemoveListedFilesTest : public test::TempFolderTest {};

TEST_F(RemoveListedFilesTest, RemovesWhatIsListedAndNothingOutsideTheFolder) {
  const fs::path outside = root_ / "outside";
  WriteFile(outside / "keep.txt", "keep");
  WriteFile(root_ / "x", "a neighbour of the folder");
  const fs::path folder = root_ / "program";
  WriteFile(folder / "VQ2", "p");
  WriteFile(folder / "user.txt", "not listed");
  WriteFile(folder / "Songs/a.vq2", "song");
  // The song is removed through this list, once the entry "Songs" in the folder above leads here.
  WriteFile(folder / "Songs" / kUninstallList, "a.vq2\r");
  // Both links point outside the folder: the links themselves are to be deleted, but not what they
  // lead to.
  fs::create_symlink(outside, folder / "linked-folder");
  fs::create_symlink(outside / "keep.txt", folder / "linked-file");
  // Entries that reach outside the folder, malformed ones, and one that no longer exists.
  WriteFile(folder / kUninstallList,
            "VQ2\r../x\r..\r.\r\rSongs/a.vq2\r/etc/passwd\rlinked-folder\rlinked-file\rgone\rSongs\r"
            "../outside\routs\0ide\r"s);
  // The s suffix above makes a string of full length, so the entry with the null character and its
  // closing CR reach the file; a plain literal would end at the null.
  RemoveListedFiles(folder);

  EXPECT_FALSE(fs::exists(folder / "VQ2"));
  EXPECT_FALSE(fs::exists(folder / "Songs"));
  // symlink_status looks at the link itself. A plain exists() follows it and would overlook a link
  // left behind whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "linked-folder")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "linked-file")));
  EXPECT_FALSE(fs::exists(folder / kUninstallList));
  // A file that is not listed stays, and with it the program folder.
  EXPECT_TRUE(fs::exists(folder / "user.txt"));
  EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");
  EXPECT_EQ(ReadFile(root_ / "x"), "a neighbour of the folder");
  EXPECT_TRUE(fs::exists("/etc/passwd"));
}

TEST_F(RemoveListedFilesTest, AListedFolderWithUnlistedFilesStays) {
  const fs::path folder = root_ / "program";
  WriteFile(folder / "Songs/demo.vq2", "demo");
  WriteFile(folder / "Songs/mine.vq2", "the user's song");
  WriteFile(folder / "Songs" / kUninstallList, "demo.vq2\r");
  WriteFile(folder / kUninstallList, "Songs\r");
  RemoveListedFiles(folder);
  EXPECT_FALSE(fs::exists(folder / "Songs/demo.vq2"));
  // A listed folder goes only when it is empty after its own list is done, so the user's song
  // keeps it in place.
  EXPECT_EQ(ReadFile(folder / "Songs/mine.vq2"), "the user's song");
}

TEST(SizeTextTest, FreeAndNeededSpaceInBothLanguages) {
  struct Case {
    std::int64_t bytes;
    bool english;
    char point;
    const char* free;
    const char* needed;
  };
  // In these cases amounts from 100 units up have no decimals and smaller ones have two: 512000 /
  // 1024 gives "500 KB", 1572864 / 1048576 gives "1.50 MB". One byte less than 700 KB is 699.999
  // KB, rounded to 700 for the free space but cut to 699 for the needed space.
  const Case cases[] = {
      {51200 * 1024, true, '.', "50.00 MB", "50.00 MB"},
      {512000, true, '.', "500 KB", "500 KB"},
      {1572864, true, '.', "1.50 MB", "1.50 MB"},
      {1572864, false, ',', "1,50 Mo", "1,50 Mo"},
      {512000, false, ',', "500 Ko", "500 Ko"},
      {2048, true, '.', "2.00 KB", "2.00 KB"},
      {0, false, ',', "0,00 Ko", "0,00 Ko"},
      // Rounded for the free space, cut for the needed space.
      {1024 * 700 - 1, true, '.', "700 KB", "699 KB"},
      {104857600LL * 3 - 1, true, '.', "300 MB", "299 MB"},
      {104857600, false, ',', "100 Mo", "100 Mo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFreeSpace(c.bytes, c.english, c.point), c.free) << c.bytes;
    EXPECT_EQ(FormatNeededSpace(c.bytes, c.english, c.point), c.needed) << c.bytes;
  }
}

TEST(UninstallModeTest, ByTheFileNameInAnyCaseOrTheExactArgument) {
  struct Case {
    const char* file;
    std::vector<std::string> arguments;
    bool uninstall;
  };
  // The file name alone decides, so a folder called VQUN does not count, and "VQU" is one letter
  // short. The argument is compared with its case, and it does not count behind "-first".
  const Case cases[] = {
      {"/home/u/.local/share/Sorvinaxel/VQUn1234", {}, true},
      {"vqUn77", {}, true},
      {"/x/vqun", {"-first"}, true},
      {"/setup/installer", {"-uninstall"}, true},
      {"/setup/installer", {"-UNINSTALL"}, false},
      {"/setup/installer", {"-first", "-uninstall"}, false},
      {"/setup/installer", {}, false},
      {"/VQUN/installer", {}, false},
      {"VQU", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUninstallMode(c.file, c.arguments), c.uninstall) << c.file;
}

class SetupFilesTest : public test::TempFolderTest {};

TEST_F(SetupFilesTest, FolderSizeCountsFilesBelowAndLeavesDotNamesOut) {
  WriteFile(root_ / "a", std::string(1000, 'a'));
  WriteFile(root_ / "sub/b", std::string(24, 'b'));
  WriteFile(root_ / ".git/c", std::string(5000, 'c'));
  // Starts at 10 to show that the function adds to the value: 10 + 1000 + 24 = 1034. The 5000
  // bytes below .git are left out with their folder.
  std::int32_t size = 10;
  AddFolderSize(root_, size);
  EXPECT_EQ(size, 1034);
}

TEST_F(SetupFilesTest, TheTargetIsMeasuredAtItsNearestExistingFolder) {
  // None of the three folders exists, so the measuring has to climb up to the test's folder to
  // find a file system it can ask.
  const TargetSpace space = MeasureTarget(root_ / "not/yet/made");
  EXPECT_TRUE(space.Usable);
  EXPECT_GT(space.FreeBytes, 0);
}

TEST_F(SetupFilesTest, UninstallerCopiesNeverReplaceAFile) {
  const fs::path program = root_ / "installer";
  WriteFile(program, "the setup program");
  std::mt19937 random(7);
  bool made = false;
  // The result is only the part behind "VQUn"; whether a copy was made is told through the last
  // argument.
  const std::string first = MakeUninstallerCopy(program, root_, random, made);
  ASSERT_TRUE(made);
  const fs::path copy = root_ / ("VQUn" + first);
  EXPECT_EQ(ReadFile(copy), "the setup program");
  // The copy is started as a program later, so its owner must be allowed to execute it.
  EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::none);

  // The same draws again: the first number is taken, so the copy goes under another one.
  std::mt19937 again(7);
  // An equal seed draws the first number again, which is taken by now, so this reaches the retry
  // without relying on chance.
  const std::string second = MakeUninstallerCopy(program, root_, again, made);
  EXPECT_TRUE(made);
  EXPECT_NE(second, first);
  EXPECT_EQ(ReadFile(copy), "the setup program");

  // Starts as true, so that the check below proves that a failed copy sets it to false.
  bool none = true;
  std::mt19937 missing(7);
  MakeUninstallerCopy(root_ / "no-such-program", root_, missing, none);
  EXPECT_FALSE(none);
}

TEST(SplitLinesTest, EveryLineEnd) {
  // CR LF counts as one line end, so no empty line appears between "a" and "b".
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // An empty line in the middle is kept, but a line end at the close of the text does not start
  // another line. Callers that want no empty lines have to drop them themselves.
  EXPECT_EQ(SplitLines("a\n\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
}

}  // namespace
}  // namespace sorv::setup
