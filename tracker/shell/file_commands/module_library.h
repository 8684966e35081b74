#pragma once
// The module database as the File menu reads it: a statement with bound values goes to the database worker,
// which answers a query object read row by row. Until a worker is bound the default library answers no
// rows, so the favourite and recent menus stay empty.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorv {

// A value bound to a "?" of the statement, never spliced into its text.
using LibraryValue = std::variant<std::int64_t, std::string>;

class ModuleQuery {
 public:
  virtual ~ModuleQuery() = default;
  // The next row's column texts in the statement's order; false after the last row.
  virtual bool Next(std::vector<std::string>& row) = 0;
};

class ModuleLibrary {
 public:
  virtual ~ModuleLibrary() = default;
  // Queues the statement; with rows wanted waits for it and answers its rows. nullptr when the worker is
  // not there, is ending or is too busy.
  virtual std::unique_ptr<ModuleQuery> Query(std::string_view /*sql*/,
                                             const std::vector<LibraryValue>& /*values*/,
                                             bool /*rows_wanted*/) {
    return nullptr;
  }
};

ModuleLibrary& ModuleDatabase();
// nullptr puts the default (no rows) back; the library must outlive its use.
void SetModuleDatabase(ModuleLibrary* library);

// The statements of the File menu.
inline constexpr std::string_view kFavouriteModulesQuery =
    "SELECT id, filename FROM modules WHERE usecount > 0 ORDER BY usecount DESC LIMIT ?";
inline constexpr std::string_view kRecentModulesQuery =
    "SELECT id, filename FROM modules WHERE usecount > 0 ORDER BY lastmodified DESC LIMIT ?";
inline constexpr std::string_view kModuleFileQuery = "SELECT filename FROM modules WHERE id = ?";

}  // namespace sorv
