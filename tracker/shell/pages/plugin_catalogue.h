#pragma once
// The plug-in library as a menu tree: one submenu per category, in it one group per vendor (or per initial
// letter of the name), and the folding that keeps small menus flat. No widgets here; the plug-in database
// menu turns the tree into menu items.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorv {

struct CatalogueNode {
  std::string Caption;
  std::int64_t Tag = 0;  // the plug-in id of an item
  bool Submenu = false;
  std::vector<CatalogueNode> Children;
  bool operator==(const CatalogueNode&) const = default;
};

// One row of the catalogue query: id, category, group (vendor or initial) and name, in the query's order.
struct CatalogueRow {
  std::int64_t Id = 0;
  std::string Category, Group, Name;
};
// A database row (columns as texts, NULL as none) as a catalogue row.
CatalogueRow ToCatalogueRow(const std::vector<std::optional<std::string>>& row);

inline constexpr int kFoldedGroupMost = 4;
inline constexpr int kFlatCategoryMost = 20;

// The category submenus. A group of 1 to 4 plug-ins followed by another group of its category moves its
// items into the category (named "vendor / name" when the groups are vendors); a category of at most 20
// plug-ins in all gives up every group submenu it still has, their items appended to it.
std::vector<CatalogueNode> BuildPluginCatalogue(const std::vector<CatalogueRow>& rows,
                                                bool groups_are_vendors);

}  // namespace sorv
