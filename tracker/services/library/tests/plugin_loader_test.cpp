// The plug-in loader's two calls into the library: the look-up of a plug-in that no folder holds, by its
// unique id, and the indexing of every library it loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/services/library/library_db.h"
#include "tracker/services/library/scan_thread.h"
#include "tracker/services/library/tests/library_test_files.h"

namespace sorv {
namespace {

// What the program's slot services do with the two calls.
class LibrarySlotServices : public PluginSlotServices {
 public:
  LibrarySlotServices(DBThread& db, ScanThread& scanner) : db_(db), scanner_(scanner) {}
  std::optional<std::string> LookUpPluginFile(const std::string& unique_id) override {
    return LibraryQueries(db_).LookUpPluginFile(unique_id);
  }
  void IndexPluginNow(const std::string& path) override { scanner_.IndexPluginNow(path); }

 private:
  DBThread& db_;
  ScanThread& scanner_;
};

TEST(PluginLoaderAndLibrary, LoadsCountUsesAndAModulesPluginIsFoundInTheDatabase) {
  test::TempFolder folder;
  const auto file = folder / "VQ2.db";
  // The plug-in sits in a folder that neither the program nor the settings search.
  const auto hidden = folder / "elsewhere";
  std::filesystem::create_directories(hidden);
  const std::string library = (hidden / "LibraryGain.so").string();
  std::filesystem::copy_file(SORV_TEST_GAIN_PLUGIN, library);

  auto db = std::make_unique<DBThread>(file);
  db->WaitReady();
  auto scanner = std::make_unique<ScanThread>(*db);
  scanner->SetProbeProgram(SORV_PLUGIN_PROBE);
  LibrarySlotServices services(*db, *scanner);
  InstallPluginSlotServices(&services);
  InitPluginSlots();
  VSTPluginFolders = {};
  MixRate = 44100;
  BytesPerFrame = 4;
  BufferBytes = 4 * 512;

  // A user's load indexes the library with no use, the next load counts one.
  TVSTPlugin* first = LoadPlugin(library, nullptr, 0, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_FALSE(first->IsDummy());
  const std::int32_t unique_id = first->uIDi;
  EXPECT_EQ(db->Rows("SELECT usecount,pluginid FROM plugins WHERE filename=?;", {library}),
            (std::vector<DBQuery::Row>{{"0", std::to_string(unique_id)}}));
  ClosePlugin(nullptr, true);
  ASSERT_NE(LoadPlugin(library, nullptr, 0, 0), nullptr);
  EXPECT_EQ(db->Rows("SELECT usecount FROM plugins WHERE filename=?;", {library}),
            (std::vector<DBQuery::Row>{{"1"}}));
  ClosePlugin(nullptr, true);

  // A module names it by its bare file name and unique id; only the database knows where it is.
  TVSTPlugin* from_module = LoadPlugin("LibraryGain.so", nullptr, 0, unique_id);
  ASSERT_NE(from_module, nullptr);
  EXPECT_FALSE(from_module->IsDummy());
  EXPECT_EQ(from_module->VSTFile, library);
  ClosePlugin(nullptr, true);
  InstallPluginSlotServices(nullptr);
}

}  // namespace
}  // namespace sorv
