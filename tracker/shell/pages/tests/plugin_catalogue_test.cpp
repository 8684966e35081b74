/*
 * Checks how plug-in rows become the tree behind the library menu, without a database or a Qt
 * menu. Rows makes the input with running ids, BuildPluginCatalogue folds it, and Shape flattens
 * the result to one line that is compared with a text put together by Items. The cases sit around
 * the limits of the folding: 20 or 21 plug-ins in a category, small groups against groups of five,
 * and the last group. The remaining tests follow ids through the folding and turn a database row
 * with a NULL into a CatalogueRow.
 */
#include "tracker/shell/pages/plugin_catalogue.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// "Category[item, Group{item, item}]", the tree as one line.
std::string Shape(const std::vector<CatalogueNode>& nodes) {
  // Brackets depend on the Submenu flag and not on the children, so a submenu that came out empty
  // would show as "[]".
  std::string out;
  for (const CatalogueNode& n : nodes) {
    if (!out.empty()) out += ", ";
    out += n.Caption;
    if (n.Submenu) out += "[" + Shape(n.Children) + "]";
  }
  return out;
}

// Rows of one category: `counts` plug-ins per group, named group letter (lower case) and a number.
std::vector<CatalogueRow> Rows(const std::string& category,
                               const std::vector<std::pair<std::string, int>>& groups, std::int64_t& id) {
  // id is raised before use and belongs to the caller, so the first row gets 1 and a second call
  // goes on counting where the first one stopped.
  std::vector<CatalogueRow> rows;
  for (const auto& [group, count] : groups)
    for (int i = 1; i <= count; ++i) rows.push_back({++id, category, group, group + std::to_string(i)});
  return rows;
}

// Spells out a run of expected items: prefix "A / ", group "A", 1 to 2 gives "A / A1, A / A2".
std::string Items(const std::string& prefix, const std::string& group, int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) out += (out.empty() ? "" : ", ") + prefix + group + std::to_string(i);
  return out;
}

TEST(PluginCatalogue, SmallGroupsAndSmallCategoriesFold) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> groups;
    bool vendors;
    std::string shape;
  } cases[] = {
      {"20 of three vendors: all directly in the category",
       {{"A", 3}, {"B", 10}, {"C", 7}},
       true,
       "Fx[" + Items("A / ", "A", 1, 3) + ", " + Items("", "B", 1, 10) + ", " + Items("", "C", 1, 7) + "]"},
      {"21 of three vendors: the small first vendor folds as vendor / name, the others stay",
       {{"A", 3}, {"B", 10}, {"C", 8}},
       true,
       "Fx[" + Items("A / ", "A", 1, 3) + ", B[" + Items("", "B", 1, 10) + "], C[" + Items("", "C", 1, 8) +
           "]]"},
      {"21 with a small last vendor: the last group never folds",
       {{"A", 10}, {"B", 8}, {"C", 3}},
       true,
       "Fx[A[" + Items("", "A", 1, 10) + "], B[" + Items("", "B", 1, 8) + "], C[" + Items("", "C", 1, 3) +
           "]]"},
      {"a group of five stays a submenu",
       {{"A", 5}, {"B", 17}},
       true,
       "Fx[A[" + Items("", "A", 1, 5) + "], B[" + Items("", "B", 1, 17) + "]]"},
      {"initials with option 19: folded items keep their plain names",
       {{"A", 2}, {"B", 15}, {"C", 4}},
       false,
       "Fx[" + Items("", "A", 1, 2) + ", B[" + Items("", "B", 1, 15) + "], C[" + Items("", "C", 1, 4) + "]]"},
      {"one group only, few plug-ins: the category holds them",
       {{"A", 6}},
       true,
       "Fx[" + Items("", "A", 1, 6) + "]"},
  };
  for (const Case& c : cases) {
    // Starts again for each case, since the shapes do not depend on the ids.
    std::int64_t id = 0;
    EXPECT_EQ(Shape(BuildPluginCatalogue(Rows("Fx", c.groups, id), c.vendors)), c.shape) << c.what;
  }
}

TEST(PluginCatalogue, EachCategoryFoldsOnItsOwnAndItemsKeepTheirIds) {
  std::int64_t id = 0;
  std::vector<CatalogueRow> rows = Rows("Fx", {{"A", 2}, {"B", 25}}, id);
  const std::vector<CatalogueRow> synths = Rows("Synth", {{"A", 1}, {"C", 2}}, id);
  rows.insert(rows.end(), synths.begin(), synths.end());
  const std::vector<CatalogueNode> tree = BuildPluginCatalogue(rows, true);
  // Fx has 27 plug-ins and so gives B a submenu, while Synth with 3 stays flat. A limit counted
  // over all 30 rows would have given Synth submenus too.
  EXPECT_EQ(Shape(tree), "Fx[A / A1, A / A2, B[" + Items("", "B", 1, 25) + "]], Synth[A / A1, C1, C2]");
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].Children[0].Tag, 1);
  // Children 0 and 1 are the folded A items, so index 2 is the submenu of B. Its entry 24 is B25,
  // with id 2 + 25 = 27. Synth then takes 28 to 30, which makes C2 number 30.
  EXPECT_EQ(tree[0].Children[2].Children[24].Tag, 27);
  EXPECT_EQ(tree[1].Children[2].Tag, 30);
}

TEST(PluginCatalogue, DatabaseRowsWithNullsBecomeEmptyTexts) {
  // The cells come in the order id, category, group, name, and the id arrives as text. The missing
  // category stands for a NULL column.
  const CatalogueRow row =
      ToCatalogueRow({std::string("42"), std::nullopt, std::string("V"), std::string("N")});
  EXPECT_EQ(row.Id, 42);
  EXPECT_EQ(row.Category, "");
  EXPECT_EQ(row.Group, "V");
  EXPECT_EQ(row.Name, "N");
}

}  // namespace
}  // namespace sorv
