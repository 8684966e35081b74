/*
 * Installs and uninstalls for real below a throw-away home folder, then checks the files, the
 * desktop's databases, the settings store and the questions that were asked. SetUp redirects the
 * environment and builds a small setup tree, Request() describes an installation of that tree, and
 * Prompter() replays prepared answers while recording the question texts. Removal() looks up the
 * uninstaller copy on disk, so it has to be called after RunInstall. The removal tests then
 * compare what is left with the state before the installation, or with what the request or the
 * lists say must stay.
 */
#include "installer/install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <set>
#include <thread>

#include "installer/settings.h"
#include "installer/setup_files.h"
#include "installer/setup_texts.h"
#include "installer/tests/setup_test_support.h"
#include "platform/registry/registry.h"

namespace sorv::setup {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Sets the desktop's folders, the store and the per-user folder below the test's folder, and gives them
// back afterwards.
class InstallTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The guard is made before the first setenv, so that it sees the caller's values. A variable
    // changed below but missing from this list would keep its test value afterwards.
    environment_ = std::make_unique<test::EnvironmentGuard>(
        std::vector<std::string>{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "SORVINAXEL_REGISTRY_DIR",
                                 "SORVINAXEL_USER_DIR", "XDG_CONFIG_DIRS"});
    home_ = root_ / "home";
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    ::setenv("SORVINAXEL_REGISTRY_DIR", (home_ / ".config/Sorvinaxel").c_str(), 1);
    ::setenv("SORVINAXEL_USER_DIR", (home_ / ".local/share/Sorvinaxel").c_str(), 1);
    ::unsetenv("XDG_CONFIG_DIRS");
    // What was there before: another program's entry and default.
    WriteFile(home_ / ".local/share/applications/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=audio/x-mod;\n");
    // This default belongs to the other program and has to come through installation and removal
    // unchanged; the first test compares the whole file at its end.
    WriteFile(home_ / ".config/mimeapps.list", "[Default Applications]\ntext/plain=other.desktop\n");
    fs::create_directories(home_ / "Desktop");
    // The desktop's derived cache, as any system has it once a package ran the update.
    RunProgram({"update-desktop-database", (home_ / ".local/share/applications").string()});
    MakeSetupFolder();
  }
  void TearDown() override {
    // The environment goes back first, so that no variable points into the test's folder while the
    // base class takes it down.
    environment_.reset();
    TempFolderTest::TearDown();
  }

  // The tree below Sorvinaxel is copied to the target, Bundle holds the plug-in that a row can
  // select, and Tips.txt fills the database. The script writes to a ".tmp" file and renames it at
  // the end, so that a test waiting for "started" cannot read a half-written record.
  void MakeSetupFolder() {
    setup_ = root_ / "setup";
    // The program stand-in records how it was started.
    WriteFile(setup_ / "Sorvinaxel/VQ2", "#!/bin/sh\necho \"$*\" > \"" + (root_ / "started").string() +
                                             ".tmp\"; pwd >> \"" + (root_ / "started").string() +
                                             ".tmp\"; mv \"" + (root_ / "started").string() + ".tmp\" \"" +
                                             (root_ / "started").string() + "\"\n");
    ::chmod((setup_ / "Sorvinaxel/VQ2").c_str(), 0755);
    WriteFile(setup_ / "Sorvinaxel/Extensions/DEFAULT.vqx", "extension");
    WriteFile(setup_ / "Sorvinaxel/Songs/demo.vq2", "song");
    WriteFile(setup_ / "Sorvinaxel/Samples/kick.wav", "sample");
    WriteFile(setup_ / "Sorvinaxel/help/introduction.htm", "<html></html>");
    // A name with a leading dot must not reach the target; the full listing in the first test
    // would show it.
    WriteFile(setup_ / "Sorvinaxel/.svn", "left out");
    // Mixes CR LF, LF and CR line ends with a blank line, which must not become a tip: three rows
    // are expected. The apostrophe would end an SQL text early if it were put in unescaped.
    WriteFile(setup_ / "Tips.txt", "First tip\r\n\r\nIt's the second\nThird\r");
    WriteFile(setup_ / "Bundle/00Delay.rtf", "{\\rtf1 Delay}");
    WriteFile(setup_ / "Bundle/Delay/delay.so", "plug-in");
    WriteFile(setup_ / "installer", "setup program");
  }

  // Everything is ticked here, and tests change single fields afterwards. Call it after SetUp,
  // because the paths and the desktop places depend on the redirected home folder.
  InstallRequest Request() {
    InstallRequest request;
    request.SetupFolder = setup_;
    request.ProgramFile = setup_ / "installer";
    request.UninstallerFolder = home_ / ".local/share/Sorvinaxel";
    request.Path = (home_ / ".local/opt/Sorvinaxel").string();
    request.HasBundleRows = true;
    request.BundleRows = {"Delay"};
    // 0x1F is binary 11111, the five lowest bits; the vq2, xm and mod types checked in the first
    // test are installed with it.
    request.Extensions = 0x1F;
    request.Shortcuts = {true, true, true, true};
    request.Places = CurrentDesktopPlaces();
    return request;
  }

  // Answers the questions in order, recording their texts.
  SetupPrompter Prompter(std::vector<int> answers) {
    // Both vectors start anew, so asked_ holds only the questions since the latest call. The
    // callbacks work on the fixture's own members, so a second prompter takes over the answers of
    // the first.
    answers_ = std::move(answers);
    asked_.clear();
    return {[this](const std::string& text, const std::string&, std::uint32_t) {
              asked_.push_back(text);
              // A question beyond the prepared ones gets Cancel, as front() on an empty vector is
              // undefined. It is recorded already, so the comparison of asked_ shows it.
              if (answers_.empty()) return kAnswerCancel;
              const int answer = answers_.front();
              answers_.erase(answers_.begin());
              return answer;
            },
            [this] { ++steps_; }};
  }

  // The files and folders below a folder, as relative paths.
  static std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    // The error_code forms do not throw for a folder that is missing or unreadable: the loop ends
    // and the names found so far are returned, none for a missing folder.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      names.insert(fs::relative(it->path(), folder).string());
    }
    return names;
  }

  // Trailing line ends are cut, so "other.desktop\n" compares equal to "other.desktop". The exit
  // status is not looked at; a program that fails shows up as an unexpected text.
  static std::string Output(const std::vector<std::string>& arguments) {
    std::string out;
    RunProgram(arguments, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // The number behind "VQUn" is drawn at random, so the copy is found by its prefix. The result is
  // an empty path if there is none, but the folder itself must exist, since this iterator throws
  // otherwise.
  fs::path Uninstaller() const {
    for (const auto& entry : fs::directory_iterator(home_ / ".local/share/Sorvinaxel")) {
      if (entry.path().filename().string().starts_with("VQUn")) return entry.path();
    }
    return {};
  }

  // Songs and Plugins keep their defaults, with which both are removed; a test that wants them to
  // stay sets them to false.
  UninstallRequest Removal() const {
    UninstallRequest request;
    request.ProgramFile = Uninstaller();
    request.UserFolder = home_ / ".local/share/Sorvinaxel";
    request.Places = CurrentDesktopPlaces();
    return request;
  }

  std::unique_ptr<test::EnvironmentGuard> environment_;
  fs::path home_, setup_;
  std::vector<int> answers_;
  std::vector<std::string> asked_;
  // Prompter() does not set this back, so it counts on over several prompters and is checked
  // before the removal starts.
  int steps_ = 0;
};

TEST_F(InstallTest, InstallsEverythingAndTheUninstallerCopyRemovesItAgain) {
  // Taken before the installation, so that the other program's entry and the derived cache count
  // as present and not as leftovers.
  const std::set<std::string> data_before = Listing(home_ / ".local/share");
  const std::set<std::string> desktop_before = Listing(home_ / "Desktop");
  // A fixed seed gives the same draws, and so the same choice of uninstaller name, on each run.
  std::mt19937 random(1);
  const InstallRequest request = Request();
  const fs::path target = request.Path;
  // The single answer is for the question whether to run the program now; with Yes the script is
  // started.
  ASSERT_EQ(RunInstall(request, Prompter({kAnswerYes}), random), InstallResult::Done);
  EXPECT_EQ(asked_, std::vector<std::string>{LanguageTexts(true).RunNow});
  EXPECT_EQ(steps_, 6);

  // The setup tree, the plug-in row in VST, the lists, and the database.
  EXPECT_EQ(
      Listing(target),
      (std::set<std::string>{"VQ2", "Extensions", "Extensions/DEFAULT.vqx", "Extensions/vquninst.lst",
                             "Songs", "Songs/demo.vq2", "Songs/vquninst.lst", "Samples", "Samples/kick.wav",
                             "Samples/vquninst.lst", "help", "help/introduction.htm", "help/vquninst.lst",
                             "VST", "VST/delay.so", "VST/vquninst.lst", "vquninst.lst", "VQ2.db"}));
  // The names stand in byte order, capitals before "help", each ended by CR. VST and VQ2.db are
  // not among them, as they do not come from the copied tree, yet the removal below has to take
  // them too.
  EXPECT_EQ(ReadFile(target / kUninstallList), "Extensions\rSamples\rSongs\rVQ2\rhelp\r");
  EXPECT_EQ(Output({"sqlite3", (target / "VQ2.db").string(), "SELECT tip FROM tips ORDER BY id;"}),
            "First tip\nIt's the second\nThird");

  // "Run now" started the program in its folder with "-first".
  const fs::path started = root_ / "started";
  // The program runs on its own after RunInstall returns, so the test polls: 500 times 10 ms,
  // about five seconds at most. If the file does not appear, the comparison below fails.
  for (int i = 0; i < 500 && !fs::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFile(started), "-first\n" + target.string() + "\n");

  // The file types and their defaults.
  WriteFile(root_ / "song.vq2", "x");
  // The content is a mere "x", so the type can only come from the file name, through the newly
  // installed MIME description. The output holds further lines, hence the substring.
  EXPECT_THAT(Output({"gio", "info", "-a", "standard::content-type", (root_ / "song.vq2").string()}),
              ::testing::HasSubstr("standard::content-type: application/x-sorvinaxel-vq2"));
  EXPECT_EQ(Output({"xdg-mime", "query", "default", "application/x-sorvinaxel-vq2"}),
            "Sorvinaxel.module.vq2.desktop");
  EXPECT_EQ(Output({"xdg-mime", "query", "default", "audio/x-xm"}), "Sorvinaxel.module.xm.desktop");
  const fs::path applications = home_ / ".local/share/applications";
  for (const fs::path& entry :
       {applications / "Sorvinaxel/Sorvinaxel-2.desktop", applications / "Sorvinaxel/Sorvinaxel-Help.desktop",
        applications / "Sorvinaxel-2.desktop", home_ / "Desktop/Sorvinaxel-2.desktop",
        applications / "Uninstall-Sorvinaxel-2.desktop", applications / "Sorvinaxel.module.vq2.desktop",
        applications / "Sorvinaxel.module.mod.desktop"}) {
    ASSERT_TRUE(fs::exists(entry)) << entry;
    std::string out;
    EXPECT_EQ(RunProgram({"desktop-file-validate", entry.string()}, &out), 0) << entry << out;
    // The validator can print warnings and still return 0, so the output has to be empty as well.
    EXPECT_EQ(out, "") << entry;
  }
  // The quotation mark in front of the argument shows that the path is quoted in the entry, which
  // a path with spaces needs.
  EXPECT_THAT(ReadFile(applications / "Uninstall-Sorvinaxel-2.desktop"),
              ::testing::HasSubstr(Uninstaller().string() + "\" -uninstall"));

  InstallationValues values;
  ASSERT_TRUE(ReadInstallationValues(values));
  EXPECT_EQ(values.Path, target.string());
  // 7 is 1 + 2 + 4: three bits are stored, although the request ticks four shortcuts.
  EXPECT_EQ(values.InstalledShortcuts, 7u);
  EXPECT_EQ(values.NewMenuPath, "Sorvinaxel");
  EXPECT_EQ(values.StartMenuPath, applications.string());

  // Another program takes one of our types meanwhile.
  ASSERT_EQ(RunProgram({"xdg-mime", "default", "other.desktop", "audio/x-xm"}), 0);

  const UninstallRequest removal = Removal();
  // An empty path means that no uninstaller copy was found, and the removal would then have no
  // program of its own to delete.
  ASSERT_FALSE(removal.ProgramFile.empty());
  RunUninstall(removal, Prompter({kAnswerYes, kAnswerOk}));
  EXPECT_EQ(asked_, (std::vector<std::string>{LanguageTexts(true).UninstallQuestion,
                                              LanguageTexts(true).UninstallDone}));
  EXPECT_FALSE(fs::exists(target));
  reg::Key key;
  // The parent key has to go as well, since nothing else is stored below it in either root.
  EXPECT_EQ(reg::OpenKey(reg::Root::LocalMachine, "Software\\Pelkwist", key), reg::Status::NotFound);
  EXPECT_EQ(reg::OpenKey(reg::Root::CurrentUser, "Software\\Pelkwist", key), reg::Status::NotFound);
  std::set<std::string> data_after = Listing(home_ / ".local/share");
  // The per-user folder lies below this one, so equality also proves that the uninstaller copy,
  // the menu entries and the MIME files are gone.
  EXPECT_EQ(data_after, data_before);
  EXPECT_EQ(Listing(home_ / "Desktop"), desktop_before);
  // The defaults that named our entries are gone, while the line for audio/x-xm stays because it
  // names the other program by now.
  EXPECT_EQ(ReadFile(home_ / ".config/mimeapps.list"),
            "[Default Applications]\ntext/plain=other.desktop\naudio/x-xm=other.desktop\n");
}

TEST_F(InstallTest, UntickedSongsAndAnOutsidePluginFolderStay) {
  std::mt19937 random(2);
  InstallRequest request = Request();
  request.PluginFolderText = (root_ / "my plug-ins").string();
  fs::create_directories(root_ / "my plug-ins");
  WriteFile(root_ / "my plug-ins/mine.so", "the user's plug-in");
  ASSERT_EQ(RunInstall(request, Prompter({kAnswerNo}), random), InstallResult::Done);
  // Only the installed plug-in is listed, not mine.so, which was in the folder before.
  EXPECT_EQ(ReadFile(root_ / "my plug-ins" / kUninstallList), "delay.so\r");

  UninstallRequest removal = Removal();
  removal.Songs = false;
  removal.Plugins = false;
  // Files stay behind this time, so a notice about them comes between the question and the final
  // message, and a third answer is needed.
  RunUninstall(removal, Prompter({kAnswerYes, kAnswerOk, kAnswerOk}));
  EXPECT_EQ(asked_, (std::vector<std::string>{LanguageTexts(true).UninstallQuestion,
                                              LanguageTexts(true).RemainingFiles,
                                              LanguageTexts(true).UninstallDone}));
  const fs::path target = request.Path;
  // The songs' list goes, so that the songs stay with the folder.
  EXPECT_EQ(Listing(target), (std::set<std::string>{"Songs", "Songs/demo.vq2"}));
  // The plug-in stays because its box is unticked, but the list beside it is removed.
  EXPECT_EQ(Listing(root_ / "my plug-ins"), (std::set<std::string>{"mine.so", "delay.so"}));
}

TEST_F(InstallTest, AListNamingOutsideFilesDeletesNothingOutside) {
  std::mt19937 random(3);
  const InstallRequest request = Request();
  ASSERT_EQ(RunInstall(request, Prompter({kAnswerNo}), random), InstallResult::Done);
  const fs::path target = request.Path;
  // From the target folder, "../x" leads to this file.
  WriteFile(target.parent_path() / "x", "outside");
  WriteFile(root_ / "elsewhere/file", "outside too");
  fs::create_symlink(root_ / "elsewhere", target / "Samples/link");
  // Appending keeps the genuine entries in front, so the normal removal runs too. Seen from
  // Samples, ".." is the program folder, and "link" is a symbolic link that may be deleted itself
  // but not followed.
  std::ofstream(target / "Samples" / kUninstallList, std::ios::app) << "../x\r..\rlink\r";
  std::ofstream(target / kUninstallList, std::ios::app) << "../x\r";
  RunUninstall(Removal(), Prompter({kAnswerYes, kAnswerOk}));
  // The folder can only go once it is empty, so the bad entries must not stop the removal and the
  // link must have been deleted.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ReadFile(target.parent_path() / "x"), "outside");
  EXPECT_EQ(ReadFile(root_ / "elsewhere/file"), "outside too");
}

TEST_F(InstallTest, FolderAndCopyErrorsStopTheInstallationWithTheFolderErrorText) {
  std::mt19937 random(4);
  InstallRequest request = Request();
  WriteFile(root_ / "a file", "");
  // The parent is a regular file, so no folder can be made below it, whoever runs the test.
  request.Path = (root_ / "a file/Sorvinaxel").string();
  EXPECT_EQ(RunInstall(request, Prompter({}), random), InstallResult::FolderError);
  EXPECT_EQ(asked_, std::vector<std::string>{LanguageTexts(true).FolderError});

  // A setup file that cannot be read.
  fs::create_symlink(root_ / "missing", setup_ / "Sorvinaxel/broken");
  // A fresh request brings back the usable path, so that only the broken link can cause the second
  // error. Copying it fails because its target does not exist.
  request = Request();
  request.English = false;
  EXPECT_EQ(RunInstall(request, Prompter({}), random), InstallResult::FolderError);
  EXPECT_EQ(asked_, std::vector<std::string>{LanguageTexts(false).FolderError});
  reg::Key key;
  // Neither failed run may have written the user's settings, so an error has to stop the
  // installation before that step.
  EXPECT_EQ(reg::OpenKey(reg::Root::CurrentUser, kProgramKey, key), reg::Status::NotFound);
}

}  // namespace
}  // namespace sorv::setup
