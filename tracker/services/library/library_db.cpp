/*
 * Finds or seeds the library file in the user's folder, starts the database worker on it and wraps
 * the SQL for modules, plugins and tips in small methods. Reads go through Rows and block until
 * the worker answers or the wait runs out; an unanswered read looks the same as an empty table.
 * Writes are queued without waiting and report nothing back. As the worker keeps the queue order,
 * a read sent after a write from the same thread sees its effect.
 */
#include "tracker/services/library/library_db.h"

#include <unistd.h>

#include <system_error>

#include "platform/system/folders.h"

namespace sorv {

namespace {

// Copies into a temporary file beside the target and renames it, so that a broken copy never stands as
// the database.
bool CopyFileSafely(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::path temporary = to;
  // The process id keeps two programs starting at once from writing the same temporary file.
  temporary += ".tmp" + std::to_string(getpid());
  if (!std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing,
                                  error)) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  std::filesystem::rename(temporary, to, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

// An existing user file is never replaced by the shipped one. Without a shipped file the path is
// returned all the same, and the worker creates the database there. An empty path means there is
// no user folder.
std::filesystem::path PrepareLibraryFile() {
  const std::filesystem::path folder = MakeUserFolder();
  if (folder.empty()) return {};
  const std::filesystem::path file = folder / kLibraryFileName;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    const std::filesystem::path shipped = ProgramFolder() / kLibraryFileName;
    if (std::filesystem::is_regular_file(shipped, error)) CopyFileSafely(shipped, file);
  }
  return file;
}

std::unique_ptr<DBThread> CreateLibraryDatabase() {
  std::filesystem::path file = PrepareLibraryFile();
  // A path that SQLite cannot open: the worker then serves nothing, as without a database.
  if (file.empty()) file = "/nonexistent/" + std::string(kLibraryFileName);
  return std::make_unique<DBThread>(file);
}

// The statement must select a number and then a text: the row "12", "a.xm" becomes item 12 with
// "a.xm". A NULL text becomes "", and rows with fewer than two columns are skipped.
std::vector<LibraryItem> LibraryQueries::Items(const char* sql, std::vector<DBValue> values) {
  std::vector<LibraryItem> items;
  for (DBQuery::Row& row : db_.Rows(sql, std::move(values))) {
    if (row.size() < 2) continue;
    items.push_back({ColumnNumber(row[0]), row[1].value_or("")});
  }
  return items;
}

// nullopt stands for no row as well as for a NULL in the first column.
std::optional<std::string> LibraryQueries::FirstText(const char* sql, std::vector<DBValue> values) {
  std::vector<DBQuery::Row> rows = db_.Rows(sql, std::move(values));
  if (rows.empty() || rows[0].empty()) return std::nullopt;
  return rows[0][0];
}

std::vector<LibraryItem> LibraryQueries::FavouriteModules(int count) {
  // The count is bound to LIMIT, where SQLite takes a negative number as no limit.
  return Items("SELECT id,filename FROM modules WHERE usecount>0 ORDER BY usecount DESC LIMIT ?;",
               {std::int64_t{count}});
}

std::vector<LibraryItem> LibraryQueries::RecentModules(int count) {
  return Items("SELECT id,filename FROM modules WHERE usecount>0 ORDER BY lastmodified DESC LIMIT ?;",
               {std::int64_t{count}});
}

std::optional<std::string> LibraryQueries::ModuleFile(std::int64_t id) {
  return FirstText("SELECT filename FROM modules WHERE id=?;", {id});
}

std::vector<LibraryItem> LibraryQueries::Authors() {
  // Grouping gives one item per author id; if its rows spell the author differently, SQLite picks
  // the name from one of them.
  return Items("SELECT authorid,author FROM modules GROUP BY authorid ORDER BY author ASC;", {});
}

std::vector<LibraryItem> LibraryQueries::ModulesOfAuthor(std::int64_t author_id) {
  return Items("SELECT id,filename FROM modules WHERE authorid=? ORDER BY filename ASC;", {author_id});
}

bool LibraryQueries::AnyPluginKnown() {
  // Counts every row, also those with negative flags that the plugin lists leave out.
  std::optional<std::string> count = FirstText("SELECT COUNT(*) FROM plugins", {});
  return ColumnNumber(count) > 0;
}

std::vector<LibraryItem> LibraryQueries::MostUsedPlugins(int count) {
  return Items("SELECT id,name FROM plugins WHERE usecount>0 ORDER BY usecount DESC LIMIT ?",
               {std::int64_t{count}});
}

std::vector<DBQuery::Row> LibraryQueries::PluginsByCategoryAndInitial() {
  // Sorted by category and then initial, so rows of one group are adjacent and a reader can start
  // a new group whenever the value changes.
  return db_.Rows(
      "SELECT id,category,UPPER(SUBSTR(name,1,1)) AS abc,name FROM plugins WHERE flags>=0 ORDER BY "
      "UPPER(category),abc,UPPER(name);");
}

std::vector<DBQuery::Row> LibraryQueries::PluginsByCategoryAndVendor() {
  return db_.Rows(
      "SELECT id,category,vendor,name FROM plugins WHERE flags>=0 ORDER BY UPPER(category),UPPER(vendor),"
      "UPPER(name);");
}

std::optional<std::string> LibraryQueries::PluginFile(std::int64_t id) {
  // The menus carry the id as a number; it is compared as the text the table holds.
  return FirstText("SELECT filename FROM plugins WHERE id=?;", {std::to_string(id)});
}

std::optional<std::string> LibraryQueries::LookUpPluginFile(const std::string& unique_id) {
  return FirstText("SELECT filename FROM plugins WHERE pluginid=?;", {unique_id});
}

std::vector<DBQuery::Row> LibraryQueries::PluginList() {
  return db_.Rows("SELECT id,name,category,filename FROM plugins WHERE flags>=0 ORDER BY name ASC");
}

void LibraryQueries::DeletePlugin(std::int64_t id, const std::string& file) {
  // The file name must match too, because SQLite may give the id of a deleted row to a new one,
  // and a stale id would then hit another plugin.
  db_.Query("DELETE FROM plugins WHERE id=? AND filename=?;", {id, file}, false);
}

void LibraryQueries::SetPluginCategory(std::int64_t id, const std::string& file,
                                       const std::string& category) {
  // The values follow the order of the placeholders, not that of the parameters.
  db_.Query("UPDATE plugins SET category=? WHERE id=? AND filename=?;", {category, id, file}, false);
}

void LibraryQueries::ClearPlugins() {
  db_.Query("DELETE FROM plugins;", false);
}

std::int64_t LibraryQueries::TipCount() {
  return ColumnNumber(FirstText("SELECT COUNT(*) FROM tips", {}));
}

std::string LibraryQueries::Tip(std::int64_t offset) {
  // The offset counts from 0: with three tips, 2 gives the last one and 3 gives "".
  return FirstText("SELECT tip FROM tips LIMIT ?,1", {offset}).value_or("");
}

void LibraryQueries::AddTip(const std::string& tip) {
  // SQLite assigns the id, and the category stays NULL.
  db_.Query("INSERT INTO tips (tip) VALUES(?)", {tip}, false);
}

}  // namespace sorv
