/*
 * Turns the ordered rows of the catalogue query into menu trees in one pass, with one category and
 * one group open at a time. A new group first folds the one before it, and the end of a category
 * may dissolve the groups left in it. Rows are compared with the open category and group alone, so
 * they must arrive sorted by both; a category that came back later would get a second submenu.
 */
#include "tracker/shell/pages/plugin_catalogue.h"

#include <cstdlib>
#include <iterator>

namespace sorv {

CatalogueRow ToCatalogueRow(const std::vector<std::optional<std::string>>& row) {
  // A NULL column and a column beyond the end of the row both read as an empty text, which for the
  // id gives 0.
  auto column = [&](std::size_t i) { return i < row.size() && row[i] ? *row[i] : std::string(); };
  CatalogueRow r;
  r.Id = std::strtoll(column(0).c_str(), nullptr, 10);
  r.Category = column(1);
  r.Group = column(2);
  r.Name = column(3);
  return r;
}

namespace {

struct CategoryBuild {
  CatalogueNode node;
  // Counts the plug-ins of the whole category, folded or not, because EndCategory decides by the
  // total.
  int plugins = 0;
  int group = -1;  // index of the open group in node.Children
};

// The open group is followed by another one of its category: a small group moves up into the category.
void FoldSmallGroup(CategoryBuild& category, bool groups_are_vendors) {
  // A category that has just begun has no group to fold.
  if (category.group < 0) return;
  auto at = category.node.Children.begin() + category.group;
  CatalogueNode group = std::move(*at);
  const int count = static_cast<int>(group.Children.size());
  if (count < 1 || count > kFoldedGroupMost) {
    *at = std::move(group);
    return;
  }
  // The items take the group's old place in their old order. With vendors, group "V" holding "A"
  // and "B" becomes "V / A", "V / B". category.group is out of date afterwards until the caller
  // opens the next group.
  at = category.node.Children.erase(at);
  for (CatalogueNode& item : group.Children) {
    if (groups_are_vendors) item.Caption = group.Caption + " / " + item.Caption;
    at = std::next(category.node.Children.insert(at, std::move(item)));
  }
}

// The category ends: with few plug-ins in all, no group submenu stays.
void EndCategory(CategoryBuild& category) {
  // 20 plug-ins are flattened, 21 keep their groups.
  if (category.plugins > kFlatCategoryMost) return;
  // Items already in the category stay in front, and those taken out of groups follow with their
  // captions unchanged, without the vendor.
  std::vector<CatalogueNode> kept, appended;
  bool any_group = false;
  for (CatalogueNode& child : category.node.Children) {
    if (child.Submenu) {
      any_group = true;
      for (CatalogueNode& item : child.Children) appended.push_back(std::move(item));
    } else {
      kept.push_back(std::move(child));
    }
  }
  if (!any_group) return;
  for (CatalogueNode& item : appended) kept.push_back(std::move(item));
  category.node.Children = std::move(kept);
}

}  // namespace

std::vector<CatalogueNode> BuildPluginCatalogue(const std::vector<CatalogueRow>& rows,
                                                bool groups_are_vendors) {
  std::vector<CatalogueNode> categories;
  std::optional<CategoryBuild> open;
  std::string group_value;
  auto close = [&] {
    if (!open) return;
    EndCategory(*open);
    categories.push_back(std::move(open->node));
    open.reset();
  };
  for (const CatalogueRow& row : rows) {
    if (!open || open->node.Caption != row.Category) {
      close();
      open.emplace();
      open->node.Caption = row.Category;
      open->node.Submenu = true;
      group_value.clear();
    }
    // The test for a negative index matters when a category's first group has an empty name: it
    // would equal the cleared group_value, and no group would be opened.
    if (open->group < 0 || group_value != row.Group) {
      FoldSmallGroup(*open, groups_are_vendors);
      CatalogueNode group;
      group.Caption = row.Group;
      group.Submenu = true;
      open->node.Children.push_back(std::move(group));
      open->group = static_cast<int>(open->node.Children.size()) - 1;
      group_value = row.Group;
    }
    // The group is reached by index because adding to Children can move its elements in memory.
    open->node.Children[static_cast<std::size_t>(open->group)].Children.push_back(
        {row.Name, row.Id, false, {}});
    ++open->plugins;
  }
  // No further row closes the last category, so it is done here; without rows this does nothing.
  close();
  return categories;
}

}  // namespace sorv
