#pragma once
// The program's library database VQ2.db and the statements its users send. The file lives in the per-user
// folder; when it is missing there, the one the installer left in ProgramFolder (with the tips) is copied
// first. Unique ids of plug-ins are kept and looked up as signed decimal text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tracker/services/library/db_thread.h"

namespace sorv {

inline constexpr const char* kLibraryFileName = "VQ2.db";

// The per-user VQ2.db, copied from ProgramFolder's when only that one exists. Empty when the per-user folder
// cannot be made.
std::filesystem::path PrepareLibraryFile();
// A worker on PrepareLibraryFile() (on a file that cannot exist when that is empty, so that every statement
// yields nothing).
std::unique_ptr<DBThread> CreateLibraryDatabase();

// One entry of a menu built from the database: the row id and the text shown.
struct LibraryItem {
  std::int64_t Id = 0;
  std::string Text;
  bool operator==(const LibraryItem&) const = default;
};

// The statements of the program's menus, lists and look-ups. Each waits for its rows; none, when the
// worker gives none.
class LibraryQueries {
 public:
  explicit LibraryQueries(DBThread& database) : db_(database) {}

  std::vector<LibraryItem> FavouriteModules(int count);
  std::vector<LibraryItem> RecentModules(int count);
  std::optional<std::string> ModuleFile(std::int64_t id);
  // Author id and display name, by name.
  std::vector<LibraryItem> Authors();
  std::vector<LibraryItem> ModulesOfAuthor(std::int64_t author_id);

  // The first-start scan runs while this is false.
  bool AnyPluginKnown();
  std::vector<LibraryItem> MostUsedPlugins(int count = 20);
  // Rows of (id, category, initial or vendor, name) of the readable plug-ins.
  std::vector<DBQuery::Row> PluginsByCategoryAndInitial();
  std::vector<DBQuery::Row> PluginsByCategoryAndVendor();
  std::optional<std::string> PluginFile(std::int64_t id);
  // The plug-in loader's look-up of a plug-in it found in no folder.
  std::optional<std::string> LookUpPluginFile(const std::string& unique_id);

  // The options dialog's plug-in list: (id, name, category, filename) by name.
  std::vector<DBQuery::Row> PluginList();
  void DeletePlugin(std::int64_t id, const std::string& file);
  void SetPluginCategory(std::int64_t id, const std::string& file, const std::string& category);
  void ClearPlugins();

  std::int64_t TipCount();
  // The tip at a row offset; empty when there is none.
  std::string Tip(std::int64_t offset);
  // The installer's store of one tip.
  void AddTip(const std::string& tip);

 private:
  std::vector<LibraryItem> Items(const char* sql, std::vector<DBValue> values);
  std::optional<std::string> FirstText(const char* sql, std::vector<DBValue> values);

  DBThread& db_;
};

}  // namespace sorv
