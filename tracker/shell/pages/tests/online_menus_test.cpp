// The plug-in library menu and the module database submenu on a database the sqlite3 shell filled, and the
// web page items at a BROWSER script.
#include "tracker/shell/pages/online_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <map>

#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/opener.h"
#include "tracker/services/library/tests/library_test_files.h"
#include "tracker/shell/pages/tests/browser_script.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {
namespace {

// The menu as one line: "Caption[children]" for submenus, "-" for separators.
std::string Shape(const QMenu* menu) {
  std::string out;
  for (const QAction* a : menu->actions()) {
    // A separator is written as "-", so out is empty only before the first entry and the comma
    // test holds.
    if (!out.empty()) out += ", ";
    if (a->isSeparator())
      out += "-";
    else
      out += a->text().toStdString();
    // The brackets appear even for a submenu without entries, so a reader of the expected text can
    // tell a submenu from a plain item.
    if (a->menu() != nullptr) out += "[" + Shape(a->menu()) + "]";
  }
  return out;
}

// Searches depth first in menu order and compares the whole text, so "Bob's" does not match a
// longer name that starts with it. The action that opens a submenu is tested before the entries
// inside it, which lets a test find a submenu by its caption and then take its menu(). Returns
// nullptr when nothing matches.
QAction* Find(const QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
    if (a->menu() != nullptr)
      if (QAction* inner = Find(a->menu(), text)) return inner;
  }
  return nullptr;
}

class LibraryMenus : public ::testing::Test {
 protected:
  // Prepares one temporary database per test. The Qt application has to exist before a test builds
  // a QMenu, because Qt refuses to make widgets without one.
  LibraryMenus() {
    test::OffscreenApp();
    database_file = folder / "VQ2.db";
    {
      // The inner block destroys this DBThread before a test writes to the file with the sqlite3
      // shell, and WaitReady keeps the block from ending before the worker is ready.
      DBThread make(database_file);  // the worker makes the tables
      make.WaitReady();
    }
    // The switches are global to the process, so option 19 is cleared here and again in the
    // destructor. Otherwise a test that folds by initial would change the shapes the next one
    // expects.
    OptionSwitches[19] = 0;
    // Limits the favourites of a first showing to two, which the favourites test counts on when
    // three plug-ins have been used.
    LastFilesCount = 2;
  }
  ~LibraryMenus() override { OptionSwitches[19] = 0; }

  // Inserts plug-ins with the sqlite3 shell: per vendor a count, named vendor letter + number.
  void AddPlugins(const std::string& category, const std::vector<std::pair<std::string, int>>& vendors) {
    // The texts are pasted into the SQL as they are, so a vendor or category passed here must not
    // contain a single quote. A test that needs quotes writes its own statement with Sql.
    std::string sql;
    for (const auto& [vendor, count] : vendors)
      for (int i = 1; i <= count; ++i)
        sql += "INSERT INTO plugins (filename,name,vendor,category,flags,usecount) VALUES ('/p/" + vendor +
               std::to_string(i) + ".so','" + vendor + std::to_string(i) + "','" + vendor + "','" + category +
               "',0,0);";
    // The shell is expected to print nothing; any output, such as an error message, fails here. A
    // fatal failure inside a helper leaves only the helper, so the test body still runs on.
    ASSERT_EQ(test::SqliteShell(database_file, sql), "");
  }
  void Sql(const std::string& sql) { ASSERT_EQ(test::SqliteShell(database_file, sql), ""); }

  test::TempFolder folder;
  std::filesystem::path database_file;
  std::vector<std::string> loads;
};

// The cases sit on both sides of the limit: 3 + 10 + 7 = 20 plug-ins stay directly in the
// category, while 3 + 10 + 8 = 21 give the larger vendors their submenus. The small group Ka stays
// outside in both, with the vendor put before its name unless option 19 groups by initial. Names
// sort as text, which is why Lu10 stands between Lu1 and Lu2.
TEST_F(LibraryMenus, TheCatalogueFoldsByVendorOrByInitial) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> vendors;
    bool by_initial;
    std::string shape;
  } cases[] = {
      {"20 of three vendors",
       {{"Ka", 3}, {"Lu", 10}, {"Mo", 7}},
       false,
       "Delay[Ka / Ka1, Ka / Ka2, Ka / Ka3, Lu1, Lu10, Lu2, Lu3, Lu4, Lu5, Lu6, Lu7, Lu8, Lu9, Mo1, Mo2, "
       "Mo3, Mo4, "
       "Mo5, Mo6, Mo7]"},
      {"21 of three vendors",
       {{"Ka", 3}, {"Lu", 10}, {"Mo", 8}},
       false,
       "Delay[Ka / Ka1, Ka / Ka2, Ka / Ka3, Lu[Lu1, Lu10, Lu2, Lu3, Lu4, Lu5, Lu6, Lu7, Lu8, Lu9], Mo[Mo1, "
       "Mo2, Mo3, "
       "Mo4, Mo5, Mo6, Mo7, Mo8]]"},
      {"21 by initial with option 19",
       {{"Ka", 3}, {"Lu", 10}, {"Mo", 8}},
       true,
       "Delay[Ka1, Ka2, Ka3, L[Lu1, Lu10, Lu2, Lu3, Lu4, Lu5, Lu6, Lu7, Lu8, Lu9], M[Mo1, Mo2, Mo3, Mo4, "
       "Mo5, Mo6, "
       "Mo7, Mo8]]"},
  };
  for (const Case& c : cases) {
    // The cases share one database file, so rows left from the case before would add to the count
    // and move it over the limit.
    Sql("DELETE FROM plugins;");
    AddPlugins("Delay", c.vendors);
    OptionSwitches[19] = c.by_initial ? 1 : 0;
    // A new thread object and a new menu are needed per case, because a menu reads its catalogue
    // at the first popup and later popups refresh just the favourites.
    DBThread database(database_file);
    PluginDatabaseMenu menu(&database, nullptr);
    menu.pdbPopup();
    EXPECT_EQ(Shape(menu.pdb), c.shape) << c.what;
    delete menu.pdb;
  }
}

TEST_F(LibraryMenus, FavouritesComeFirstAndOnlyTheyAreRefreshed) {
  AddPlugins("Synth", {{"Ka", 2}});
  DBThread database(database_file);
  PluginDatabaseMenu menu(&database, nullptr);
  menu.pdbPopup();
  EXPECT_EQ(Shape(menu.pdb), "Synth[Ka1, Ka2]");  // nothing used yet: no favourites

  // Favourites are ordered by falling use count, so Ka2 with 5 comes before Ka1 with 1, the
  // reverse of their order in the catalogue.
  Sql("UPDATE plugins SET usecount=5 WHERE name='Ka2'; UPDATE plugins SET usecount=1 WHERE name='Ka1';");
  AddPlugins("Delay", {{"Zu", 1}});  // later plug-ins wait for the next start
  menu.pdbPopup();
  EXPECT_EQ(Shape(menu.pdb), "Favourites[Ka2, Ka1], -, Synth[Ka1, Ka2]");

  // The counts are now Ka1 9, Ka2 5 and Zu1 3. Zu1 shows up among the favourites although this
  // menu has no Delay category, since the favourites are read again and the catalogue part is not.
  // A refresh is also not held to the two entries of LastFilesCount.
  Sql("UPDATE plugins SET usecount=9 WHERE name='Ka1'; UPDATE plugins SET usecount=3 WHERE name='Zu1';");
  menu.pdbPopup();
  EXPECT_EQ(Shape(menu.pdb), "Favourites[Ka1, Ka2, Zu1], -, Synth[Ka1, Ka2]");

  // A first showing takes as many favourites as the LastFiles setting.
  PluginDatabaseMenu fresh(&database, nullptr);
  // This menu reads the catalogue for the first time, so Delay is there, but the limit of two
  // drops Zu1, the least used of the three.
  fresh.pdbPopup();
  EXPECT_EQ(Shape(fresh.pdb), "Favourites[Ka1, Ka2], -, Delay[Zu1], Synth[Ka1, Ka2]");
  // Without rows the refresh leaves the menu as it is.
  Sql("UPDATE plugins SET usecount=0;");
  fresh.pdbPopup();
  EXPECT_EQ(Shape(fresh.pdb), "Favourites[Ka1, Ka2], -, Delay[Zu1], Synth[Ka1, Ka2]");
  delete menu.pdb;
  delete fresh.pdb;
}

TEST_F(LibraryMenus, AnItemLoadsTheFileOfItsIdEvenWithQuotesInTheName) {
  // A doubled single quote is SQL's way to write one quote inside a text. The three names all
  // begin with "Bob's", so a lookup that stopped at a quote or matched a part of the name would
  // load a neighbour's file.
  Sql("INSERT INTO plugins (filename,name,vendor,category,flags,usecount) VALUES "
      "('/p/plain.so','Bob''s','V','Fx',0,0),"
      "('/p/it''s \"quoted\".so','Bob''s \"Big\" Verb','V','Fx',0,0),"
      "('/p/after.so','Bob''s \"Big\" Verb 2','V','Fx',0,0);");
  DBThread database(database_file);
  struct Load {
    std::string file;
    bool new_slot, route;
    bool operator==(const Load&) const = default;
  };
  std::vector<Load> got;
  PluginDatabaseMenu menu(&database, [&](const std::string& f, bool n, bool r) { got.push_back({f, n, r}); });
  menu.pdbPopup();
  QAction* item = Find(menu.pdb, QString::fromUtf8("Bob's \"Big\" Verb"));
  ASSERT_NE(item, nullptr) << Shape(menu.pdb);
  item->trigger();
  // With these two fields set, the same item asks for the opposite pair: new_slot turns false and
  // route turns true.
  menu.FromPluginList = true;
  menu.SourceTag = 2;
  item->trigger();
  // An id no longer in the database loads nothing.
  menu.mpluginClick(99);
  // There is one entry per trigger, in order. A third entry would mean that the unknown id 99 had
  // reached the callback.
  const std::vector<Load> expected = {{"/p/it's \"quoted\".so", true, false},
                                      {"/p/it's \"quoted\".so", false, true}};
  EXPECT_EQ(got, expected);
  delete menu.pdb;
}

TEST_F(LibraryMenus, TheModuleDatabaseListsAuthorsThenTheirModules) {
  // The rows get their ids in the order of insertion: two.vqx 1, one.vqx 2, x.xm 3. Both authors
  // and modules are inserted against the alphabet, so the expected shapes also show that the menus
  // sort.
  Sql("INSERT INTO modules (filename,authorid,author) VALUES "
      "('/m/b/two.vqx',7,'Bea'),('/m/b/one.vqx',7,'Bea'),"
      "('/m/a/x.xm',3,'Al');");
  DBThread database(database_file);
  std::vector<std::int64_t> opened;
  ModuleDatabaseMenu menu(&database, [&](std::int64_t id) { opened.push_back(id); });
  menu.mmodauthorClick();
  // An author's submenu holds just a separator until mmodauthor2Click fills it.
  EXPECT_EQ(Shape(menu.mmodauthor), "-, Al[-], Bea[-]");
  menu.mmodauthorClick();  // built again, not added to
  EXPECT_EQ(Shape(menu.mmodauthor), "-, Al[-], Bea[-]");
  // Fetched after the last mmodauthorClick, because that call builds the author submenus again and
  // an earlier pointer could be stale.
  QMenu* bea = Find(menu.mmodauthor, "Bea")->menu();
  menu.mmodauthor2Click(bea);
  menu.mmodauthor2Click(bea);  // filled once
  EXPECT_EQ(Shape(bea), "-, one.vqx, two.vqx");
  Find(bea, "one.vqx")->trigger();
  // The item listed first carries id 2, which shows that the id comes from the row and not from
  // the place in the menu.
  EXPECT_EQ(opened, std::vector<std::int64_t>{2});
  EXPECT_FALSE(menu.mmodsearch->isEnabled());
  delete menu.mmoddb;
}

TEST(WebPages, EveryTagOpensItsAddressAtTheBrowser) {
  test::OffscreenApp();
  test::BrowserScript browser;
  const std::string host = "www.example.test";
  // The addresses on other hosts are compared with this same structure, so the test proves which
  // tag leads to which field, not what the fields contain.
  const OnlineAddresses outside = DefaultOnlineAddresses(host);
  struct Case {
    int tag;
    std::string address;
  } cases[] = {
      {kHomePage, "https://www.example.test/"},
      {kTutorialPage, "https://www.example.test/tutorial.php"},
      {kMazPage, outside.Maz},
      {kTrackerSitePage, outside.TrackerSite},
      {kCtgPage, outside.Ctg},
      {kUnitedTrackersPage, outside.UnitedTrackers},
      {kForumPage, "https://www.example.test/forum/"},
      {kMusicPage, "https://www.example.test/music.php"},
      {kHostingPage, outside.Hosting},
      {kVoiceChatPage, outside.VoiceChat},
      {kVoiceChatDownloadPage, outside.VoiceChatDownload},
      {kUpdatePage, "http://www.example.test/checkupdate.php?version=2.6.1"},
      {kPluginDownloadsPage, "https://www.example.test/plugins.php"},
      {kFreePluginsPage, "https://www.example.test/plugins.php?free"},
      {kBrowserDownloadPage, outside.BrowserDownload},
  };
  // The items of the menu, each by its Tag.
  QMenu community;
  std::vector<int> chosen;
  bool handed = false;
  AddWebPageItems(&community, "Sorvinaxel.net", [&](int tag) {
    chosen.push_back(tag);
    // trigger() returns nothing, so the callback passes the result of mhomepageClick out through
    // handed, which the loop clears before each case.
    handed = mhomepageClick(tag, host, outside);
  });
  std::map<int, QAction*> by_tag;
  for (QAction* a : community.actions()) by_tag[a->data().toInt()] = a;
  // The null entry satisfies the count check below and sends this tag down the branch that calls
  // mhomepageClick directly.
  by_tag[kUpdatePage] = nullptr;  // the ? menu's item, opened by its Tag alone
  std::size_t opened = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(IsOpenableAddress(c.address)) << c.tag << " " << c.address;
    ASSERT_TRUE(by_tag.count(c.tag)) << c.tag;
    handed = false;
    if (QAction* item = by_tag[c.tag])
      item->trigger();
    else
      handed = mhomepageClick(c.tag, host, outside);
    ASSERT_TRUE(handed) << c.tag;
    // The script's record grows by one line per page, so the third case asks for three lines and
    // looks at the last. Comparing the whole size as well shows a page that was opened twice.
    const std::vector<std::string> lines = browser.Opened(++opened);
    ASSERT_EQ(lines.size(), opened) << c.tag;
    EXPECT_EQ(lines.back(), c.address) << c.tag;
  }
  EXPECT_EQ(community.findChild<QAction*>("mhosting")->text(),
            QString::fromUtf8("Hébergement Sorvinaxel.net"));
  EXPECT_FALSE(community.findChild<QAction*>("mts")->isVisible());
  // A Tag without a page, and a voice chat address in the chat client's own scheme, open nothing.
  EXPECT_FALSE(mhomepageClick(6, host, outside));
  OnlineAddresses client_scheme = outside;
  client_scheme.VoiceChat = "voicechat://chat.example.test:3784";
  EXPECT_FALSE(mhomepageClick(kVoiceChatPage, host, client_scheme));
}

}  // namespace
}  // namespace sorv
