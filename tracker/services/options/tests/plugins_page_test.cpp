// The Plugins page on a library database that a real scan of Debian plug-ins filled: sorting, categories,
// deletions, "Clear all", and which folders the rescans walk.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "tracker/services/library/library_db.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/services/options/options_library.h"
#include "tracker/services/options/tests/options_fixture.h"
#include "tracker/shell/library/scan_form.h"
#include "tracker/shell/settings/engine_setting_globals.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

// The real library, with each scan job recorded.
class RecordingLibrary final : public OptionsLibrary {
 public:
  // Only a reference is kept, so the real library has to outlive this object.
  explicit RecordingLibrary(OptionsLibrary& real) : real_(real) {}
  std::vector<Row> PluginList() override { return real_.PluginList(); }
  void SetPluginCategory(std::int64_t id, const std::string& file, const std::string& category) override {
    real_.SetPluginCategory(id, file, category);
  }
  void DeletePlugin(std::int64_t id, const std::string& file) override { real_.DeletePlugin(id, file); }
  void ClearPlugins() override { real_.ClearPlugins(); }
  void PurgeMissingPlugins() override {
    // The job is noted before it is passed on, so Jobs holds the order of the calls whatever the
    // real library does with them.
    Jobs.push_back("purge");
    real_.PurgeMissingPlugins();
  }
  void ScanFolder(const std::string& folder, bool details) override {
    // The suffix records the details flag, which lets the tests tell the full rescan from the one
    // after a folder change.
    Jobs.push_back("scan " + folder + (details ? " with files" : ""));
    real_.ScanFolder(folder, details);
  }
  std::vector<std::string> Jobs;

 private:
  OptionsLibrary& real_;
};

class PluginsPageTest : public testing::OptionsDialogTest {
 protected:
  void SetUp() override {
    OptionsDialogTest::SetUp();
    for (const char* name : {"3BandEQ-vst.so", "MVerb-vst.so", "Kars-vst.so"}) {
      if (!fs::exists(fs::path("/usr/lib/vst") / name))
        GTEST_SKIP() << "the Debian plug-ins are not installed";
    }
    debian = temp / "Debian";
    fs::create_directories(debian);
    // Links in a folder of its own limit the scan to these three plug-ins, whatever else the
    // system folder holds.
    for (const char* name : {"3BandEQ-vst.so", "MVerb-vst.so", "Kars-vst.so"})
      fs::create_symlink(fs::path("/usr/lib/vst") / name, debian / name);
    database = std::make_unique<DBThread>(temp / "VQ2.db");
    database->WaitReady();
    // The objects are built in the order they refer to each other: the scanner works on the
    // database, and the real library takes the database, the scanner and the window.
    scanner = std::make_unique<ScanThread>(*database);
    scanner->SetProbeProgram(SORV_PLUGIN_PROBE);
    window.reset(CreateForm<TScanForm>());
    real = std::make_unique<DatabaseOptionsLibrary>(*database, *scanner, *window);
    library = std::make_unique<RecordingLibrary>(*real);
    InstallOptionsLibrary(library.get());
    auto scripted = std::make_unique<ScriptedPrompts>();
    // The prompt service takes ownership below, so this plain pointer is only for queueing answers
    // and reading questions, and is not to be used once TearDown has replaced the service.
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
    VSTPluginFolders = {debian.string(), "", ""};
  }
  void TearDown() override {
    // The global library pointer is cleared first, since it refers to a member of this fixture.
    InstallOptionsLibrary(nullptr);
    SetPromptService(nullptr);
    // TearDown also runs after a skip, when SetUp returned before creating the scanner and the
    // database, hence the null checks. The scanner is stopped and destroyed before the database it
    // works on is stopped.
    if (scanner) {
      scanner->Terminate();
      scanner->WaitFor();
    }
    OptionsDialogTest::TearDown();
    scanner.reset();
    if (database) {
      database->Terminate();
      database->WaitFor();
    }
  }
  // Waits for the statements sent without waiting: the worker runs them in order.
  std::string Table(const std::string& sql) {
    // The SQLite shell reads the file on its own, outside the worker's queue. A query that has to
    // return rows comes back only after the statements queued before it, so their effect is in the
    // file by then.
    database->Rows("SELECT 1");
    return test::SqliteShell(temp / "VQ2.db", sql);
  }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < form->lplugs->topLevelItemCount(); ++i)
      texts.push_back(form->lplugs->topLevelItem(i)->text(column).toStdString());
    return texts;
  }

  // Members are destroyed in reverse order, so the folder declared first goes last, after the
  // objects that use the database file in it.
  test::TempFolder temp;
  fs::path debian;
  std::unique_ptr<DBThread> database;
  std::unique_ptr<ScanThread> scanner;
  std::unique_ptr<TScanForm> window;
  std::unique_ptr<DatabaseOptionsLibrary> real;
  std::unique_ptr<RecordingLibrary> library;
  ScriptedPrompts* prompts = nullptr;
};

TEST_F(PluginsPageTest, RescanFillsTheListAndTheColumnsSortWithoutCase) {
  MakeDialog(true);
  Show();
  EXPECT_EQ(form->lplugs->topLevelItemCount(), 0);
  form->brescanClick();
  // The program's own VST folder comes before the configured ones, and the two empty entries of
  // VSTPluginFolders give no job.
  const std::vector<std::string> jobs = {"purge",
                                         "scan " + (ProgramFolder() / "VST").string() + " with files",
                                         "scan " + debian.string() + " with files"};
  EXPECT_EQ(library->Jobs, jobs);
  ASSERT_EQ(form->lplugs->topLevelItemCount(), 3);
  EXPECT_EQ(std::count(shell.Calls.begin(), shell.Calls.end(), "MarkPluginMenu"), 1);
  for (const int column : {0, 1, 2}) {
    SCOPED_TRACE(column);
    // Emitting the header's signal by hand runs the same slots as a click on the heading. Each
    // column is clicked once, so just the ascending order is checked.
    form->lplugs->header()->sectionClicked(column);
    std::vector<std::string> texts = Column(column);
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(texts, sorted);
  }
  // By file: "3BandEQ" < "Kars" < "MVerb".
  EXPECT_NE(Column(2)[0].find("3BandEQ"), std::string::npos);
  EXPECT_NE(Column(2)[2].find("MVerb"), std::string::npos);
  form->config->setCurrentWidget(form->plugins);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("options_plugins_scanned"));
}

TEST_F(PluginsPageTest, CategoriesDeletionsAndClearAll) {
  // The scan goes straight to the scanner thread and not through the recording library. The loop
  // after it polls until three rows are stored, so the dialog opens on a filled table.
  ASSERT_TRUE(scanner->ScanFolder(debian.string(), nullptr));
  while (LibraryQueries(*database).PluginList().size() < 3) test::ProcessUntil([] { return false; }, 50);
  MakeDialog(true);
  Show();
  ASSERT_EQ(form->lplugs->topLevelItemCount(), 3);
  form->lplugs->sortItems(2, Qt::AscendingOrder);
  QTreeWidgetItem* first = form->lplugs->topLevelItem(0);
  // The file name is the key for the later queries, as the category shown in the row is about to
  // change.
  const std::string file = first->text(2).toStdString();
  form->lplugs->setCurrentItem(first);
  EXPECT_TRUE(form->ecat->isEnabled());
  EXPECT_TRUE(form->bdel->isEnabled());
  // The apostrophes make this a test of quoting too: pasted unescaped into an SQL string, the
  // first would end it. Setting the text alone does not yet store it.
  form->ecat->setEditText(QStringLiteral("Rock'n'roll"));
  form->lplugs->setCurrentItem(form->lplugs->topLevelItem(1));  // leaving the row stores its category
  EXPECT_EQ(Table("SELECT category FROM plugins WHERE filename=" + test::Quoted(file) + ";"),
            "Rock'n'roll\n");
  EXPECT_EQ(first->text(1).toStdString(), "Rock'n'roll");
  EXPECT_GE(form->ecat->findText(QStringLiteral("Rock'n'roll")), 0) << "offered from then on";
  EXPECT_EQ(std::count(shell.Calls.begin(), shell.Calls.end(), "MarkPluginMenu"), 1);
  form->close();
  Show();
  EXPECT_GE(form->ecat->findText(QStringLiteral("Rock'n'roll")), 0) << "read back from the table";

  // Deleting one row removes only that plugins row.
  form->lplugs->sortItems(2, Qt::AscendingOrder);
  QTreeWidgetItem* gone = form->lplugs->topLevelItem(2);
  // The name is copied before the deletion, because the item leaves the list with its row and must
  // not be read afterwards.
  const std::string gone_file = gone->text(2).toStdString();
  form->lplugs->setCurrentItem(gone);
  form->bdelClick();
  EXPECT_EQ(form->lplugs->topLevelItemCount(), 2);
  EXPECT_EQ(Table("SELECT COUNT(*) FROM plugins WHERE filename=" + test::Quoted(gone_file) + ";"), "0\n");
  EXPECT_EQ(Table("SELECT COUNT(*) FROM plugins WHERE flags>=0;"), "2\n");

  // "Clear all": No keeps everything, Yes empties the table.
  prompts->Push({ScriptedPrompts::Kind::MessageBox, kIdNo, std::nullopt, std::nullopt});
  form->bvstclearClick();
  EXPECT_EQ(prompts->Asked().back().text.toStdString(), "Are you sure you want to delete everything?");
  EXPECT_EQ(Table("SELECT COUNT(*) FROM plugins WHERE flags>=0;"), "2\n");
  EXPECT_EQ(form->lplugs->topLevelItemCount(), 2);
  prompts->Push({ScriptedPrompts::Kind::MessageBox, kIdYes, std::nullopt, std::nullopt});
  form->bvstclearClick();
  EXPECT_EQ(Table("SELECT COUNT(*) FROM plugins;"), "0\n");
  EXPECT_EQ(form->lplugs->topLevelItemCount(), 0);
}

TEST_F(PluginsPageTest, ChangingOneFolderRescansEveryConfiguredOne) {
  const fs::path other = temp / "Other";
  const fs::path third = temp / "Third";
  fs::create_directories(other);
  fs::create_directories(third);
  VSTPluginFolders = {debian.string(), other.string(), third.string()};
  MakeDialog(true);
  Show();
  const fs::path changed = temp / "Changed";
  fs::create_directories(changed);
  // Only the second of three folders changes, yet all three are expected in the jobs, in slot
  // order, with "Changed" in place of "Other".
  form->vstp[1]->setText(QString::fromStdString(changed.string()));
  form->applybClick();
  const std::vector<std::string> jobs = {"scan " + debian.string(), "scan " + changed.string(),
                                         "scan " + third.string()};
  EXPECT_EQ(library->Jobs, jobs) << "no purge, not the program's own folder, no file names";
  EXPECT_EQ(VSTPluginFolders[1], changed.string());
  // The links in the Debian folder account for all three rows, as the other folders were created
  // empty.
  EXPECT_EQ(form->lplugs->topLevelItemCount(), 3) << "the list is filled again";
  // Emptying the record first means that any job found after the second Apply comes from that
  // click alone.
  library->Jobs.clear();
  form->applybClick();
  EXPECT_TRUE(library->Jobs.empty()) << "the same folders scan nothing";
}

}  // namespace
}  // namespace sorv
