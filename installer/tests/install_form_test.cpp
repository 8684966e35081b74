// The setup window on the test display: its four pages in both languages, the plug-in rows, the space
// labels, the program entry while the tracker runs, and a whole install and uninstall typed with xdotool.
#include "installer/install_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QWindow>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "installer/settings.h"
#include "installer/setup_files.h"
#include "installer/tests/setup_test_support.h"
#include "platform/forms/tests/qt_test_app.h"
#include "platform/registry/registry.h"
#include "platform/system/instance_lock.h"

// POSIX leaves this declaration to the program; Start reads the variable to build the child's
// environment.
extern char** environ;

namespace sorv::setup {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// True only when xdotool ends normally with code 0 within `ms`. `out` is written only then, so on
// failure the caller's string keeps its value.
bool Xdotool(const QStringList& args, QString* out = nullptr, int ms = 10000) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(ms) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
  if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return true;
}

// Presses a key in the newest window whose title holds `title`, once `count` such windows are shown.
bool KeyInWindow(const char* title, const char* key, int count = 1) {
  QString id;
  // Up to 200 tries with 100 ms pauses, so about 20 seconds plus the time of the searches
  // themselves. A program that is still starting, or a message box not yet open, is waited for
  // here.
  for (int i = 0; i < 200; ++i) {
    QString found;
    if (Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                 QString::fromLatin1(title)},
                &found, 2000) &&
        found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() >= count) {
      // The last id found is taken as the newest window. With a `count` of 2 this is the message
      // box over the main window when both have the same title.
      id = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (id.isEmpty()) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Typed through the X test extension into the focused window: Qt passes over sent key events.
  return Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) &&
         Xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
}

// Gives each test its own home, runtime folder, registry folder and a small setup tree below
// root_, so that an installer started from here works on these and not on the user's own.
class SetupWindowTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // The skip leaves SetUp at once, but TearDown still runs; environment_ is null then, and
    // resetting it does nothing.
    if (!sorv::test::X11App()) GTEST_SKIP() << "SORVINAXEL_TEST_DISPLAY is not set";
    // The guard is made before the variables change and names the same six that are set below. A
    // variable added there belongs in this list too.
    environment_ = std::make_unique<test::EnvironmentGuard>(
        std::vector<std::string>{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                 "SORVINAXEL_REGISTRY_DIR", "SORVINAXEL_USER_DIR"});
    home_ = root_ / "home";
    fs::create_directories(home_ / "Desktop");
    // The XDG rules ask for a runtime folder that only its owner can enter, hence mode 0700.
    fs::create_directories(root_ / "run");
    ::chmod((root_ / "run").c_str(), 0700);
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    ::setenv("SORVINAXEL_REGISTRY_DIR", (home_ / ".config/Sorvinaxel").c_str(), 1);
    ::setenv("SORVINAXEL_USER_DIR", (home_ / ".local/share/Sorvinaxel").c_str(), 1);
    MakeSetupFolder();
  }
  void TearDown() override {
    // The environment goes back first, so that it no longer points into the temporary folder when
    // the base class tears down.
    environment_.reset();
    TempFolderTest::TearDown();
  }

  void MakeSetupFolder() {
    setup_ = root_ / "setup";
    const std::string record = (root_ / "started").string();
    // The program to install is a shell script that records its arguments and then its working
    // folder. It writes a ".tmp" file and moves it into place, so a test waiting for "started"
    // never reads half a record.
    WriteFile(setup_ / "Sorvinaxel/VQ2", "#!/bin/sh\n{ echo \"$*\"; pwd; } > \"" + record + ".tmp\"; mv \"" +
                                             record + ".tmp\" \"" + record + "\"\n");
    ::chmod((setup_ / "Sorvinaxel/VQ2").c_str(), 0755);
    WriteFile(setup_ / "Sorvinaxel/Extensions/DEFAULT.vqx", std::string(3000, 'x'));
    WriteFile(setup_ / "Sorvinaxel/Songs/demo.vq2", "song");
    // This folder stays empty on purpose of the listing test: it must be installed although it
    // gets no uninstall list.
    fs::create_directories(setup_ / "Sorvinaxel/Samples");
    WriteFile(setup_ / "License.rtf", "{\\rtf1 {\\b License} agreement\\par Second line\\par}");
    WriteFile(setup_ / "Tips.txt", "One tip\r\nAnother's tip\r\n");
    // Two optional plug-ins: Reverb first by its prefix, Delay with a picture, a read-me and a web address.
    WriteFile(setup_ / "Bundle/01Delay.rtf", "{\\rtf1 {\\b Delay} \\endash  an echo of the track.\\par}");
    // 512000 bytes are exactly 500 KB, and the 1572864 of Reverb below are exactly 1.5 MB; the
    // size labels and the total are checked against these.
    WriteFile(setup_ / "Bundle/Delay/delay.so", std::string(512000, 'd'));
    WriteFile(setup_ / "Bundle/Delay.txt", "read me");
    WriteFile(setup_ / "Bundle/Delay.web", "https://example.org/delay");
    QImage picture(128, 96, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    // The painter is a temporary, so painting has ended by the end of this statement and the
    // picture can be saved.
    QPainter(&picture).fillRect(20, 20, 88, 56, QColor(230, 200, 60));
    ASSERT_TRUE(picture.save(QString::fromStdString((setup_ / "Bundle/Delay.jpg").string()), "JPG"));
    WriteFile(setup_ / "Bundle/00Reverb.rtf", "{\\rtf1 {\\b Reverb} \\endash  rooms and halls.\\par}");
    WriteFile(setup_ / "Bundle/Reverb/reverb.so", std::string(1572864, 'r'));
  }

  std::unique_ptr<TInstallForm> Window(bool english, bool uninstall) {
    // The forms' language is a shared setting: it must stand before the form is created, and it
    // goes back to English afterwards so that later forms don't inherit it.
    SetFormsEnglish(english);
    std::unique_ptr<TInstallForm> form(CreateForm<TInstallForm>(setup_ / "installer", english, uninstall));
    SetFormsEnglish(true);
    form->show();
    // The native window exists only after show(), and a screenshot or a click makes sense only
    // once it is exposed.
    sorv::test::ProcessUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
    return form;
  }

  // Runs a program with the test's environment and the display; answers its process id.
  pid_t Start(const fs::path& program, std::vector<std::string> arguments = {}) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // These three are left out because the test appends its own values below; kept, they would
      // stand twice in the child's environment.
      if (entry.starts_with("DISPLAY=") || entry.starts_with("QT_QPA_PLATFORM=") ||
          entry.starts_with("ASAN_OPTIONS=")) {
        continue;
      }
      env_text.push_back(entry);
    }
    env_text.push_back(std::string("DISPLAY=") + std::getenv("SORVINAXEL_TEST_DISPLAY"));
    env_text.push_back("QT_QPA_PLATFORM=xcb");
    // Fontconfig's caches are never freed; the program's exit code is what is looked at.
    env_text.push_back("ASAN_OPTIONS=detect_leaks=0");
    env_text.push_back("LANG=C.UTF-8");
    std::vector<char*> env;
    // The pointers lead into the strings of env_text, so that vector must be complete before this
    // loop and must outlive the spawn. The same holds for args_text and argv.
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args_text = {program.string()};
    args_text.insert(args_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] has to be a usable path. It returns its error
    // instead of setting errno.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    return pid;
  }

  // The exit code, or -1 when the program did not end within the time.
  static int WaitExit(pid_t pid, int seconds = 30) {
    // Twenty polls of 50 ms make a second, so the default of 30 gives 600 rounds. A program still
    // running after that is killed and then waited for, so that no zombie is left. An end by
    // signal also answers -1.
    for (int i = 0; i < seconds * 20; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }

  // Paths of files and folders relative to `folder`, as a set so that the order of the walk
  // doesn't matter. A folder that does not exist gives an empty set.
  static std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      names.insert(fs::relative(it->path(), folder).string());
    }
    return names;
  }

  std::unique_ptr<test::EnvironmentGuard> environment_;
  fs::path home_, setup_;
};

TEST_F(SetupWindowTest, TheFourPagesInEnglishAndFrench) {
  for (const bool english : {true, false}) {
    std::unique_ptr<TInstallForm> form = Window(english, false);
    EXPECT_EQ(form->size(), QSize(514, 354));
    EXPECT_EQ(form->pages->currentWidget(), form->licenses);
    EXPECT_THAT(form->licensee->toPlainText().toStdString(), ::testing::HasSubstr("License agreement"));
    EXPECT_EQ(form->agreeb->text(), english ? QStringLiteral("I agree") : QStringLiteral("J'accepte"));
    EXPECT_EQ(form->pathl->text(), english
                                       ? QStringLiteral("Install Sorvinaxel into the following folder:")
                                       : QStringLiteral("Installer Sorvinaxel dans le dossier suivant :"));
    EXPECT_EQ(form->ext->item(0)->text(), QStringLiteral("*.XM (FastTracker module)"));
    EXPECT_EQ(form->optionsb->text(), QStringLiteral("Options..."));
    EXPECT_FALSE(form->optionsb->isHidden());

    // Rows in the order of their description files; the one without picture is 360 wide.
    const auto& rows = form->Rows();
    // Fatal on a mismatch, since the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    // "00Reverb" sorts before "01Delay"; the two leading digits are not part of the folder name.
    EXPECT_EQ(rows[0].FolderName, "Reverb");
    EXPECT_EQ(rows[1].FolderName, "Delay");
    EXPECT_EQ(rows[0].Description->width(), 360);
    EXPECT_TRUE(rows[0].Picture->isHidden());
    // 360 less the 128 pixels of the picture's width.
    EXPECT_EQ(rows[1].Description->width(), 232);
    EXPECT_TRUE(rows[0].ReadmeLink->isHidden());
    EXPECT_FALSE(rows[1].ReadmeLink->isHidden());
    EXPECT_EQ(rows[1].ReadmeLink->text(), QStringLiteral("Read-me / Disclaimer"));
    EXPECT_EQ(rows[1].WebAddress, "https://example.org/delay");
    EXPECT_EQ(rows[0].SizeLabel->text(), english ? QStringLiteral("1.50 MB") : QStringLiteral("1.50 Mo"));
    // 512000 bytes are past the limit of 102400 for two decimals, so the text is a whole "500 KB".
    EXPECT_EQ(rows[1].SizeLabel->text(), english ? QStringLiteral("500 KB") : QStringLiteral("500 Ko"));
    for (const PluginRow& row : rows) {
      EXPECT_TRUE(row.Tick->isChecked());
      EXPECT_EQ(row.Description->palette().color(QPalette::Base), QColor(192, 192, 192));
    }
    EXPECT_EQ(form->BundleTotal(), 512000 + 1572864);
    EXPECT_TRUE(form->installb->isEnabled());

    const char* language = english ? "en" : "fr";
    for (QWidget* page : {form->licenses, form->installs, form->plugins, form->uninstalls}) {
      form->pages->setCurrentWidget(page);
      // The condition is never true, so this only runs the event loop for 150 ms and lets the new
      // page paint before it is grabbed.
      sorv::test::ProcessUntil([] { return false; }, 150);
      sorv::test::SaveScreenshot(
          form->grab().toImage(),
          QStringLiteral("setup_%1_%2").arg(page->objectName(), QString::fromLatin1(language)));
    }
    // The program files are always removed.
    EXPECT_EQ(form->cluninstall->item(0)->checkState(), Qt::Checked);
    // Ticked but disabled, so the user cannot take the tick away.
    EXPECT_FALSE(form->cluninstall->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(form->cluninstall->item(3)->text(), english
                                                      ? QStringLiteral("Samples (\"Samples\" folder)")
                                                      : QStringLiteral("Échantillons (dossier \"Samples\")"));
  }
}

TEST_F(SetupWindowTest, SpaceLabelsAndTheInstallButton) {
  std::unique_ptr<TInstallForm> form = Window(true, false);
  struct Case {
    std::int32_t needed;
    std::int64_t free;
    const char* text;
    bool red;
  };
  // Needed space equal to the free space is still black, and one byte more turns it red. The text
  // stays the same because 512001 / 1024 is cut to 500, so only the colour tells the two apart.
  const Case cases[] = {
      {512000, 512000, "Needed space: 500 KB", false},
      {512001, 512000, "Needed space: 500 KB", true},
      {1572864, 51200 * 1024, "Needed space: 1.50 MB", false},
  };
  form->agreebClick();
  for (const Case& c : cases) {
    // The plug-in rows are unticked so that the needed space is the program's alone.
    for (const PluginRow& row : form->Rows()) row.Tick->setChecked(false);
    form->agreebClick();
    // Both numbers are put in by hand so that the result doesn't depend on the disk of the test
    // machine; the label is updated only when both stand.
    form->SetProgramSize(c.needed);
    form->SetFreeSpace(c.free);
    form->UpdateNeededSpace();
    EXPECT_EQ(form->neededl->text().toStdString(), c.text);
    EXPECT_EQ(form->neededl->palette().color(QPalette::WindowText),
              c.red ? QColor(255, 0, 0) : QColor(0, 0, 0))
        << c.needed << " " << c.free;
  }
  form->patht->setText(QStringLiteral("/"));
  EXPECT_FALSE(form->installb->isEnabled());
  EXPECT_EQ(form->Path(), "");
  EXPECT_EQ(form->freel->text(), QStringLiteral("Free space: "));
  // The slash at the end is dropped from the path. The fixture has not created this folder, so the
  // checks below also cover a target that does not exist yet.
  form->patht->setText(QString::fromStdString((root_ / "target/").string()));
  EXPECT_EQ(form->Path(), (root_ / "target").string());
  EXPECT_TRUE(form->installb->isEnabled());
  EXPECT_THAT(form->freel->text().toStdString(), ::testing::StartsWith("Free space: "));
  // The number depends on the machine, so only its presence after the label is checked.
  EXPECT_GT(form->freel->text().size(), QStringLiteral("Free space: ").size());
}

TEST_F(SetupWindowTest, WhileTheTrackerRunsTheSetupAsksToCloseItAndCancelEndsIt) {
  // The test holds the instance lock itself and so stands in for a running tracker; `lock` has to
  // live until the installer has ended.
  std::optional<InstanceLock> lock = InstanceLock::Take();
  ASSERT_TRUE(lock);
  // The real installer is copied into the setup folder so that it starts beside the files it is to
  // install.
  fs::copy_file(SORV_INSTALLER, setup_ / "installer");
  const pid_t pid = Start(setup_ / "installer");
  ASSERT_GT(pid, 0);
  // This title lacks the "2" of the main window's caption, so the search finds the message box and
  // cannot match the main window.
  ASSERT_TRUE(KeyInWindow("Sorvinaxel Setup", "Escape"));
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_FALSE(fs::exists(home_ / ".local/share/Sorvinaxel")) << "nothing is touched";
}

TEST_F(SetupWindowTest, AnInstallTypedOnTheDisplayAndTheUninstallByTheCopy) {
  fs::copy_file(SORV_INSTALLER, setup_ / "installer");
  // Taken before the install and compared at the very end. The fixture has not created this
  // folder, so an empty set is a normal answer.
  const std::set<std::string> data_before = Listing(home_ / ".local/share");
  pid_t pid = Start(setup_ / "installer");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(KeyInWindow("Sorvinaxel 2 Setup", "Return"));     // I agree
  ASSERT_TRUE(KeyInWindow("Sorvinaxel 2 Setup", "Return"));     // Install
  // The question has the main window's title, so two windows must be shown before the key is sent;
  // otherwise it could reach the main window.
  ASSERT_TRUE(KeyInWindow("Sorvinaxel 2 Setup", "Return", 2));  // Yes: run it now
  ASSERT_EQ(WaitExit(pid), 0);
  const fs::path target = home_ / ".local/opt/Sorvinaxel";
  // "Samples" has no list because its source is empty. The plug-in files stand directly in "VST",
  // without the "Delay" and "Reverb" folders they came from.
  EXPECT_EQ(
      Listing(target),
      (std::set<std::string>{"VQ2", "Extensions", "Extensions/DEFAULT.vqx", "Extensions/vquninst.lst",
                             "Songs", "Songs/demo.vq2", "Songs/vquninst.lst", "Samples", "VST",
                             "VST/delay.so", "VST/reverb.so", "VST/vquninst.lst", "vquninst.lst", "VQ2.db"}));
  // The installer has ended by now, but the program it started runs on its own, so its record is
  // waited for, up to 200 times 25 ms or 5 seconds.
  for (int i = 0; i < 200 && !fs::exists(root_ / "started"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(ReadFile(root_ / "started"), "-first\n" + target.string() + "\n");
  InstallationValues values;
  ASSERT_TRUE(ReadInstallationValues(values));
  EXPECT_EQ(values.Path, target.string());
  // Bits 0 to 4 are set. The value is OR-ed into a stored one, and the registry folder of this
  // test starts out fresh, so no older bits mix in.
  EXPECT_EQ(values.Extensions, 0x1Fu);

  fs::path copy;
  // The number in the copy's name is drawn at random, so the file is found by its prefix.
  for (const auto& entry : fs::directory_iterator(home_ / ".local/share/Sorvinaxel")) {
    if (entry.path().filename().string().starts_with("VQUn")) copy = entry.path();
  }
  ASSERT_FALSE(copy.empty());
  // Started without arguments: the name alone puts the copy into uninstall mode.
  pid = Start(copy);
  ASSERT_TRUE(KeyInWindow("Sorvinaxel 2 Setup", "Return"));  // Uninstall
  // The question and the closing message have the same title and come one after the other, so the
  // same key is sent twice.
  ASSERT_TRUE(KeyInWindow("Uninstall", "Return"));           // Yes
  ASSERT_TRUE(KeyInWindow("Uninstall", "Return"));           // done
  ASSERT_EQ(WaitExit(pid), 0);
  EXPECT_FALSE(fs::exists(target));
  // The copy is the very program that did the uninstalling, and it must be gone as well once its
  // process has ended.
  EXPECT_FALSE(fs::exists(copy));
  reg::Key key;
  EXPECT_EQ(reg::OpenKey(reg::Root::LocalMachine, kProgramKey, key), reg::Status::NotFound);
  EXPECT_EQ(reg::OpenKey(reg::Root::CurrentUser, kProgramKey, key), reg::Status::NotFound);
  std::set<std::string> data_after = Listing(home_ / ".local/share");
  // The target lies outside this folder and was checked above; this comparison finds anything else
  // the install left among the user's data.
  EXPECT_EQ(data_after, data_before);
}

}  // namespace
}  // namespace sorv::setup
