#pragma once
// The main window's database and online menus: the plug-in library menu `pdb` with its favourites, the
// module database submenu, and the web pages the Internet and Community items open. Every query goes to
// the library database worker with its values bound; every page goes through the desktop opener, which
// takes http and https addresses only.
#include <QMenu>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "tracker/services/library/library_db.h"
#include "tracker/shell/pages/plugin_catalogue.h"

namespace sorv {

// Tags of the web page items.
enum WebPageTag : int {
  kHomePage = 0,
  kTutorialPage = 1,
  kMazPage = 2,
  kTrackerSitePage = 3,
  kCtgPage = 4,
  kUnitedTrackersPage = 5,
  kForumPage = 8,
  kMusicPage = 9,
  kHostingPage = 10,
  kVoiceChatPage = 11,
  kVoiceChatDownloadPage = 12,
  kUpdatePage = 14,
  kPluginDownloadsPage = 17,
  kFreePluginsPage = 18,
  kBrowserDownloadPage = 24,
};

// The addresses of the pages outside the program's web server. The defaults lead to the program's server,
// which forwards to the sites; the voice chat is only opened as a web address.
struct OnlineAddresses {
  std::string Maz, TrackerSite, Ctg, UnitedTrackers, Hosting, VoiceChat, VoiceChatDownload, BrowserDownload;
};
// The defaults for a web server host.
OnlineAddresses DefaultOnlineAddresses(const std::string& host);

// The page of a Tag; empty for a Tag without a page.
std::string WebPageAddress(int tag, const std::string& host, const OnlineAddresses& outside);
// The update page: the program's server asked about this version.
std::string UpdatePageAddress(const std::string& host);

// The item handler of every web page item: the page of the item's Tag, through the desktop opener. False
// when the Tag has no page or the opener refused the address.
bool mhomepageClick(int tag, const std::string& host, const OnlineAddresses& outside);

// The Community menu's page items (the voice chat ones, the downloads, the sites), each with its Tag; a
// chosen item runs `open` with it. The item of the other tracker site is added hidden.
void AddWebPageItems(QMenu* menu, const std::string& site_name, std::function<void(int tag)> open);

// The plug-in library menu.
class PluginDatabaseMenu : public QObject {
 public:
  // The plug-in file chosen: load it (new: into a new slot, else replacing the selected plug-in; route:
  // to the mixer's chosen track).
  using LoadPlugin = std::function<void(const std::string& file, bool new_slot, bool route)>;
  PluginDatabaseMenu(DBThread* database, LoadPlugin load, QObject* parent = nullptr);
  // The database as it is when the menu opens (the worker may come after the menu).
  PluginDatabaseMenu(std::function<DBThread*()> database, LoadPlugin load, QObject* parent = nullptr);

  QMenu* pdb;
  // Where the menu popped up from: the plug-in list replaces its selected plug-in; bit 1 of the Tag of the
  // control routes the plug-in.
  bool FromPluginList = false;
  int SourceTag = 0;

  // Builds the menu on its first showing (with as many favourites as the LastFiles setting, the groups by
  // initial with option 19), refreshes its favourites afterwards.
  void pdbPopup();
  // An item: the plug-in with that id.
  void mpluginClick(std::int64_t id);

 private:
  void FillFavourites(QMenu* menu, const std::vector<LibraryItem>& rows);
  void AddNodes(QMenu* menu, const std::vector<CatalogueNode>& nodes);
  std::function<DBThread*()> database_;
  LoadPlugin load_;
};

// The module database submenu: the authors, then each author's modules.
class ModuleDatabaseMenu : public QObject {
 public:
  using OpenModule = std::function<void(std::int64_t id)>;
  ModuleDatabaseMenu(DBThread* database, OpenModule open, QObject* parent = nullptr);

  QMenu* mmoddb;
  QMenu* mmodauthor;
  QAction *mmodtitle, *mmodsearch;

  void mmodauthorClick();
  void mmodauthor2Click(QMenu* author);

 private:
  DBThread* database_;
  OpenModule open_;
};

}  // namespace sorv
