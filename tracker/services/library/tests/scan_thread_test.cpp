#include "tracker/services/library/scan_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "tracker/services/library/library_db.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/song/module_loader.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using test::SqliteShell;
using test::TempFolder;

constexpr const char* kFaults = SORV_FAULT_PLUGINS;

bool WaitClosed(const ScanEvent& event, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!event->Closed()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

struct ScanFixture : ::testing::Test {
  std::mutex hold;  // outlives the scanner, which may wait for it
  TempFolder folder;
  fs::path file = folder / "VQ2.db";
  std::unique_ptr<DBThread> db = std::make_unique<DBThread>(file);
  std::unique_ptr<ScanThread> scanner;
  std::vector<std::string> status;
  std::mutex status_lock;

  void SetUp() override {
    db->WaitReady();
    scanner = std::make_unique<ScanThread>(*db);
    scanner->SetProbeProgram(SORV_PLUGIN_PROBE);
    // Wide enough for a sanitizer-built probe on a loaded machine; the hanging library costs it once.
    scanner->SetProbeLimit(std::chrono::milliseconds(5000));
    scanner->SetUserInterface({nullptr, [this](const std::string& text) {
                                 std::lock_guard guard(status_lock);
                                 status.push_back(text);
                               }});
  }
  // Whatever the scanner shows waits until hold is unlocked.
  void HoldUserInterface() {
    hold.lock();
    scanner->SetUserInterface({[this](std::function<void()> work) {
                                 std::lock_guard guard(hold);
                                 work();
                               },
                               nullptr});
  }
  // Ends both threads, so that everything sent has reached the file.
  void Finish() {
    scanner.reset();
    db.reset();
  }
  std::string Dump() {
    return SqliteShell(file,
                       "SELECT id,pluginid,filename,name,vendor,category,version,flags,usecount,"
                       "lastmodified FROM plugins ORDER BY filename;");
  }
};

// The values vst2host prints for a library, in the form the plugins table keeps them.
struct HostInfo {
  bool Read = false;
  std::string Row;  // pluginid|name|vendor|category|version|flags
};

std::string JsonText(const std::string& json, const std::string& key) {
  const std::string tag = "\"" + key + "\": ";
  std::size_t at = json.find(tag);
  if (at == std::string::npos) return {};
  at += tag.size();
  if (json[at] != '"') return json.substr(at, json.find_first_of(",\n", at) - at);
  std::string text;
  for (std::size_t k = at + 1; k < json.size() && json[k] != '"'; ++k) {
    if (json[k] == '\\' && k + 1 < json.size()) ++k;
    text += json[k];
  }
  return text;
}

HostInfo AskVst2Host(const std::string& library) {
  const std::string json =
      test::CommandOutput(std::string(SORV_VST2HOST) + " " + test::Quoted(library) + " --info 2>/dev/null");
  HostInfo info;
  if (json.find("\"unique_id\"") == std::string::npos) return info;
  static const char* const kCategories[] = {"Other",       "Effect",      "Synth",  "Analysis",
                                            "Mastering",   "Spacializer", "RoomFX", "SurroundFX",
                                            "Restoration", "Other",       "Shell",  "Generator"};
  const int code = std::atoi(JsonText(json, "category").c_str());
  const std::string name = JsonText(json, "name");
  const std::string vendor = JsonText(json, "vendor");
  info.Read = true;
  info.Row = JsonText(json, "unique_id") + "|" + (name.empty() ? "Untitled" : name) + "|" +
             (vendor.empty() ? "Unknown" : vendor) + "|" +
             (code >= 1 && code <= 11 ? kCategories[code] : "Other") + "|" + JsonText(json, "version") + "|0";
  return info;
}

std::map<std::string, std::string> TableRows(const fs::path& file) {
  std::map<std::string, std::string> rows;
  std::stringstream out(
      SqliteShell(file, "SELECT filename,pluginid,name,vendor,category,version,flags FROM plugins;"));
  std::string line;
  while (std::getline(out, line)) {
    const std::size_t bar = line.find('|');
    rows[line.substr(0, bar)] = line.substr(bar + 1);
  }
  return rows;
}

// The Debian plug-in folders with the libraries a scan must survive beside them.
TEST_F(ScanFixture, ScanOfRealAndFaultyPluginFolders) {
  const fs::path mine = folder / "plugins";
  fs::create_directories(mine / "sub");
  fs::copy_file(SORV_TEST_GAIN_PLUGIN, mine / "PLUGIN.SO");
  std::ofstream(mine / "readme.txt") << "not a plug-in\n";
  for (const char* fault : {"crash", "hang", "none"}) {
    const std::string name = std::string("FaultPlugin_") + fault + ".so";
    fs::create_symlink(fs::path(kFaults) / name, mine / "sub" / name);
  }
  fs::create_directory_symlink(mine, mine / "sub" / "loop");

  ScanEvent debian = scanner->ScanFolder("/usr/lib/vst/", nullptr);
  ScanEvent own = scanner->ScanFolder(mine.string() + "/", nullptr);
  ASSERT_TRUE(debian && own);
  ASSERT_TRUE(WaitClosed(debian));
  ASSERT_TRUE(WaitClosed(own));
  const std::string first = Dump();

  // Rescanning adds nothing and counts no use.
  ASSERT_TRUE(WaitClosed(scanner->ScanFolder("/usr/lib/vst", nullptr)));
  ASSERT_TRUE(WaitClosed(scanner->ScanFolder(mine.string(), nullptr)));
  EXPECT_EQ(Dump(), first);

  const std::map<std::string, std::string> rows = TableRows(file);
  int real = 0;
  for (const auto& entry : fs::recursive_directory_iterator("/usr/lib/vst")) {
    if (entry.path().extension() != ".so") continue;
    const std::string library = entry.path().string();
    SCOPED_TRACE(library);
    ASSERT_TRUE(rows.contains(library));
    const HostInfo host = AskVst2Host(library);
    // The test host asks a library much more than its identity, and a few of them fail it under the
    // sanitizers; those are compared only by the named cases below.
    if (host.Read) {
      ++real;
      EXPECT_EQ(rows.at(library), host.Row);
    }
  }
  EXPECT_GT(real, 140);
  EXPECT_EQ(rows.at("/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so"), "0||||0|-1");
  EXPECT_EQ(rows.at((mine / "PLUGIN.SO").string()), AskVst2Host(SORV_TEST_GAIN_PLUGIN).Row);
  for (const char* fault : {"crash", "hang", "none"})
    EXPECT_EQ(rows.at((mine / "sub" / (std::string("FaultPlugin_") + fault + ".so")).string()), "0||||0|-1");
  EXPECT_FALSE(rows.contains((mine / "readme.txt").string()));
  // The loop folder leads back to a folder of this walk: it is not walked again.
  for (const auto& [name, row] : rows) EXPECT_EQ(name.find("/loop/"), std::string::npos) << name;
  {
    std::lock_guard guard(status_lock);
    EXPECT_NE(std::find(status.begin(), status.end(), "Caching files information..."), status.end());
    EXPECT_EQ(status.back(), "Ready");
  }

  // A vanished library's row goes with the purge; the others stay.
  fs::remove(mine / "PLUGIN.SO");
  ASSERT_TRUE(WaitClosed(scanner->PurgeMissingPlugins(nullptr)));
  const auto purged = TableRows(file);
  EXPECT_FALSE(purged.contains((mine / "PLUGIN.SO").string()));
  EXPECT_EQ(purged.size(), rows.size() - 1);
}

// The status window of the test: asks for the abort when the first file is named.
struct AbortingView : ScanProgressView {
  ScanEvent event;
  std::vector<std::string> details;
  void SetProgress(const std::string& detail, float) override {
    details.push_back(detail);
    if (details.size() == 1) event->Set();
  }
};

TEST_F(ScanFixture, AnAbortStopsTheWalkAtItsNextEntryAndIsAcknowledged) {
  const fs::path mine = folder / "many";
  fs::create_directories(mine / "deeper");
  for (int k = 0; k < 6; ++k) {
    fs::create_symlink(SORV_TEST_GAIN_PLUGIN, mine / ("g" + std::to_string(k) + ".so"));
    fs::create_symlink(SORV_TEST_GAIN_PLUGIN, mine / "deeper" / ("d" + std::to_string(k) + ".so"));
  }
  // Hold the scanner before the job, so that the view knows the event before the first file.
  HoldUserInterface();
  AbortingView view;
  view.event = scanner->ScanFolder(mine.string(), &view);
  ASSERT_TRUE(view.event);
  hold.unlock();
  // The scanner acknowledges by a reset, then signals the end.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto wait_until = [&](bool set) {
    while (view.event->IsSet() != set && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return view.event->IsSet() == set;
  };
  EXPECT_TRUE(wait_until(true));   // the abort
  EXPECT_TRUE(wait_until(false));  // acknowledged, 100 ms before the end
  ASSERT_TRUE(WaitClosed(view.event));
  EXPECT_TRUE(view.event->IsSet());
  EXPECT_EQ(view.details.size(), 1u);
  Finish();
  EXPECT_EQ(SqliteShell(file, "SELECT COUNT(*) FROM plugins;"), "1\n");
}

TEST_F(ScanFixture, TheSixtyFifthWaitingJobIsRefused) {
  // The first job holds the scanner in its status text while the queue fills.
  HoldUserInterface();
  fs::create_directories(folder / "empty");
  ScanEvent running = scanner->ScanFolder((folder / "empty").string(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // taken out of the queue
  std::vector<ScanEvent> waiting;
  for (int k = 0; k < ScanThread::kJobSlots; ++k) waiting.push_back(scanner->PurgeMissingPlugins(nullptr));
  for (const ScanEvent& event : waiting) EXPECT_NE(event, nullptr);
  EXPECT_EQ(scanner->ScanFolder((folder / "empty").string(), nullptr), nullptr);
  scanner->Terminate();
  hold.unlock();
}

TEST_F(ScanFixture, APluginIndexedOnLoadCountsItsUsesFromZero) {
  scanner->IndexPluginNow(SORV_TEST_GAIN_PLUGIN);
  const std::string query = "SELECT usecount,flags FROM plugins;";
  db->WaitReady();
  EXPECT_EQ(db->Rows("SELECT usecount FROM plugins")[0][0], "0");
  scanner->IndexPluginNow(SORV_TEST_GAIN_PLUGIN);
  Finish();
  EXPECT_EQ(SqliteShell(file, query), "1|0\n");
}

TEST_F(ScanFixture, ModulesOpenedByTheUser) {
  const char* corpus = std::getenv("SORVINAXEL_CORPUS");
  if (corpus == nullptr) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  std::vector<fs::path> modules;
  for (const char* kind : {"xm", "it", "s3m", "mod"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(corpus) / kind)) {
      modules.push_back(entry.path());
      break;
    }
  }
  ASSERT_EQ(modules.size(), 4u);
  for (const fs::path& module : modules) scanner->IndexModuleNow(module.string());
  scanner->IndexModuleNow(modules[0].string());
  // Save As indexes the new file under its own name.
  fs::copy_file(modules[1], folder / "Saved Copy.IT");
  scanner->IndexModuleNow((folder / "Saved Copy.IT").string());
  std::ofstream(folder / "notes.xm") << "just text\n";
  scanner->IndexModuleNow((folder / "notes.xm").string());
  scanner->IndexModuleNow((folder / "readme.txt").string());
  Finish();

  const std::string table =
      SqliteShell(file, "SELECT filename,authorid,author,title,usecount FROM modules ORDER BY id;");
  std::string expected;
  auto row = [](const fs::path& module, int uses) {
    std::string title;
    std::uint32_t author = 0;
    EXPECT_TRUE(ProbeModuleInfo(module, title, author)) << module;
    return module.string() + "|" + std::to_string(author) + "|Unknown|" + title + "|" + std::to_string(uses) +
           "\n";
  };
  expected += row(modules[0], 2);
  for (std::size_t k = 1; k < modules.size(); ++k) expected += row(modules[k], 1);
  expected += row(folder / "Saved Copy.IT", 1);
  EXPECT_EQ(table, expected);
}

}  // namespace
}  // namespace sorv
