/*
 * Maps web page tags to addresses and fills two menus from the library database. The menus are
 * lazy: constructing them queries nothing, and the aboutToShow signals lead to pdbPopup,
 * mmodauthorClick and mmodauthor2Click, which run the queries and add the items. An item carries
 * its id or tag by value and hands it to a callback given at construction, so loading and opening
 * stay with the owner of the menu. The "Tag" property of `pdb` is the state that separates the
 * first, full build from later refreshes.
 */
#include "tracker/shell/pages/online_menus.h"

#include <filesystem>

#include "platform/forms/form.h"
#include "platform/system/opener.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"

namespace sorv {

namespace {

constexpr int kBuiltTag = 1;
constexpr int kSortPluginsByNameSwitch = 19;
constexpr const char* kProgramVersion = "2.6.1";

QString Caption(const std::string& text) {
  return QString::fromStdString(text);
}

std::string Site(const std::string& host) {
  return "https://" + host + "/";
}

}  // namespace

OnlineAddresses DefaultOnlineAddresses(const std::string& host) {
  const std::string links = Site(host) + "links.php?to=";
  // The values fill OnlineAddresses by position, so their order must follow the order of its
  // fields: Maz, TrackerSite, Ctg, UnitedTrackers, Hosting, VoiceChat, VoiceChatDownload,
  // BrowserDownload. Swapping two fields in the header would still compile and send items to the
  // wrong page.
  return {links + "maz",
          links + "trackers",
          links + "ctg",
          links + "unitedtrackers",
          Site(host) + "hosting.php",
          Site(host) + "voicechat.php",
          links + "voicechatclient",
          links + "browser"};
}

std::string UpdatePageAddress(const std::string& host) {
  return "http://" + host + "/checkupdate.php?version=" + kProgramVersion;
}

// Pages on the program's own server are built from `host`; the rest come ready-made from
// `outside`. The tag numbers have gaps, so a tag such as 6 reaches the default case and gives the
// empty string that mhomepageClick reads as "no page".
std::string WebPageAddress(int tag, const std::string& host, const OnlineAddresses& outside) {
  switch (tag) {
    case kHomePage:
      return Site(host);
    case kTutorialPage:
      return Site(host) + "tutorial.php";
    case kMazPage:
      return outside.Maz;
    case kTrackerSitePage:
      return outside.TrackerSite;
    case kCtgPage:
      return outside.Ctg;
    case kUnitedTrackersPage:
      return outside.UnitedTrackers;
    case kForumPage:
      return Site(host) + "forum/";
    case kMusicPage:
      return Site(host) + "music.php";
    case kHostingPage:
      return outside.Hosting;
    case kVoiceChatPage:
      return outside.VoiceChat;
    case kVoiceChatDownloadPage:
      return outside.VoiceChatDownload;
    case kUpdatePage:
      return UpdatePageAddress(host);
    case kPluginDownloadsPage:
      return Site(host) + "plugins.php";
    case kFreePluginsPage:
      return Site(host) + "plugins.php?free";
    case kBrowserDownloadPage:
      return outside.BrowserDownload;
    default:
      return {};
  }
}

bool mhomepageClick(int tag, const std::string& host, const OnlineAddresses& outside) {
  const std::string address = WebPageAddress(tag, host, outside);
  // The test for an empty address comes first, so the opener is not called for a tag without a
  // page.
  return !address.empty() && OpenAddress(address);
}

void AddWebPageItems(QMenu* menu, const std::string& site_name, std::function<void(int tag)> open) {
  struct Item {
    const char* name;
    int tag;
    const char* french;
    const char* english;
  };
  // A null English caption means that the first caption serves in both languages. The hosting
  // caption ends in a space because the site name is appended to it below.
  const Item items[] = {
      {"mhome", kHomePage, "Sorvinaxel Homepage", nullptr},
      {"mtutorial", kTutorialPage, "Sorvinaxel Tutorial", nullptr},
      {"mforum", kForumPage, "Forum de discussion", "Forum"},
      {"mmusic", kMusicPage, "Musique faite avec Sorvinaxel", "Music made with Sorvinaxel"},
      {"mhosting", kHostingPage, "Hébergement ", nullptr},
      {"mjoinchat", kVoiceChatPage, "Joindre le chat vocal (logiciel Ventrilo requis)",
       "Join voice chat (Ventrilo software required)"},
      {"mventrilo", kVoiceChatDownloadPage, "Télécharger Ventrilo", "Download Ventrilo"},
      {"mdlplugs2", kPluginDownloadsPage, "Télécharger des plugins", "Download plugins"},
      {"mfreeplugins", kFreePluginsPage, "Plugins VST gratuits", "Free VST plugins"},
      {"mmaz", kMazPage, "MAZ Sound Tools", nullptr},
      {"mctg", kCtgPage, "CTG Music", nullptr},
      {"mut", kUnitedTrackersPage, "United-Trackers", nullptr},
      {"mts", kTrackerSitePage, "", nullptr},
      {"Firefox1", kBrowserDownloadPage, "Firefox", nullptr},
  };
  for (const Item& item : items) {
    QString caption =
        QString::fromUtf8(FormsEnglish() && item.english != nullptr ? item.english : item.french);
    if (item.tag == kHostingPage) caption += Caption(site_name);
    if (item.tag == kTrackerSitePage) caption = QStringLiteral("Tracker site");
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromUtf8(item.name));
    action->setData(item.tag);
    action->setVisible(item.tag != kTrackerSitePage);
    // The handler outlives this call while `items` does not, so it captures a copy of the tag and
    // of `open`, not references.
    const int tag = item.tag;
    QObject::connect(action, &QAction::triggered, menu, [open, tag] {
      if (open) open(tag);
    });
  }
}

// Wraps a fixed pointer in a function, so that pdbPopup and mpluginClick ask for the database in
// one way whichever constructor was used.
PluginDatabaseMenu::PluginDatabaseMenu(DBThread* database, LoadPlugin load, QObject* parent)
    : PluginDatabaseMenu([database] { return database; }, std::move(load), parent) {}

PluginDatabaseMenu::PluginDatabaseMenu(std::function<DBThread*()> database, LoadPlugin load, QObject* parent)
    : QObject(parent), pdb(new QMenu()), database_(std::move(database)), load_(std::move(load)) {
  pdb->setObjectName(QStringLiteral("pdb"));
  // Zero marks the menu as not built yet. pdbPopup sets kBuiltTag, and any other value makes the
  // next showing rebuild the whole menu.
  pdb->setProperty("Tag", 0);
  connect(pdb, &QMenu::aboutToShow, this, [this] { pdbPopup(); });
}

void PluginDatabaseMenu::FillFavourites(QMenu* menu, const std::vector<LibraryItem>& rows) {
  for (const LibraryItem& row : rows) {
    QAction* item = menu->addAction(Caption(row.Text));
    item->setData(QVariant::fromValue<qlonglong>(row.Id));
    const std::int64_t id = row.Id;
    connect(item, &QAction::triggered, this, [this, id] { mpluginClick(id); });
  }
}

// Walks the tree recursively: a node with Submenu set becomes a menu and its children are added
// inside it, while a leaf becomes an item whose Tag is the plug-in id passed to mpluginClick.
// Nodes keep their order.
void PluginDatabaseMenu::AddNodes(QMenu* menu, const std::vector<CatalogueNode>& nodes) {
  for (const CatalogueNode& node : nodes) {
    if (node.Submenu) {
      QMenu* sub = menu->addMenu(Caption(node.Caption));
      AddNodes(sub, node.Children);
      continue;
    }
    QAction* item = menu->addAction(Caption(node.Caption));
    item->setData(QVariant::fromValue<qlonglong>(node.Tag));
    const std::int64_t id = node.Tag;
    connect(item, &QAction::triggered, this, [this, id] { mpluginClick(id); });
  }
}

void PluginDatabaseMenu::pdbPopup() {
  DBThread* database = database_ ? database_() : nullptr;
  // Without a database the menu and its Tag stay as they are, so the next showing tries again.
  if (database == nullptr) return;
  LibraryQueries queries(*database);
  const QString favourites_caption = QString::fromUtf8(
      Text(TextKey::FavouritesText).data(), static_cast<qsizetype>(Text(TextKey::FavouritesText).size()));
  // Once built, the catalogue part is left alone and just the favourites are queried again, here
  // with 20 instead of LastFilesCount. An empty result returns before anything is cleared, so the
  // favourites already shown remain.
  if (pdb->property("Tag").toInt() == kBuiltTag) {
    const std::vector<LibraryItem> rows = queries.MostUsedPlugins(20);
    if (rows.empty()) return;
    const QList<QAction*> actions = pdb->actions();
    QMenu* favourites = nullptr;
    // The favourites menu is recognised by its place: a submenu first, then a separator. If the
    // first build found no favourites, the first action is a category with no separator after it,
    // and the else branch puts a new favourites menu in front.
    if (actions.size() >= 2 && actions[1]->isSeparator() && actions[0]->menu() != nullptr) {
      favourites = actions[0]->menu();
      favourites->clear();
    } else {
      favourites = new QMenu(favourites_caption, pdb);
      // Both insertions go before the same action, which gives favourites, separator, categories.
      // For an empty menu `first` is null, and Qt then appends.
      QAction* first = actions.isEmpty() ? nullptr : actions[0];
      pdb->insertMenu(first, favourites);
      pdb->insertSeparator(first);
    }
    FillFavourites(favourites, rows);
    return;
  }
  pdb->clear();
  const std::vector<LibraryItem> rows = queries.MostUsedPlugins(LastFilesCount);
  if (!rows.empty()) {
    FillFavourites(pdb->addMenu(favourites_caption), rows);
    pdb->addSeparator();
  }
  // This one flag picks both the query and the meaning of the groups. The two must agree: initials
  // treated as vendors would give folded items captions such as "A / Amp".
  const bool by_initial = OptionSwitches[kSortPluginsByNameSwitch] != 0;
  std::vector<CatalogueRow> catalogue;
  for (const DBQuery::Row& row :
       by_initial ? queries.PluginsByCategoryAndInitial() : queries.PluginsByCategoryAndVendor())
    catalogue.push_back(ToCatalogueRow(row));
  AddNodes(pdb, BuildPluginCatalogue(catalogue, !by_initial));
  pdb->setProperty("Tag", kBuiltTag);
}

void PluginDatabaseMenu::mpluginClick(std::int64_t id) {
  DBThread* database = database_ ? database_() : nullptr;
  if (database == nullptr) return;
  // The path is looked up at the click, not stored in the item; an id with no file ends here.
  const std::optional<std::string> file = LibraryQueries(*database).PluginFile(id);
  if (!file) return;
  // Opened from the plug-in list, the menu asks for a replacement (new_slot false). The route flag
  // is bit 1 of SourceTag, so 2 and 3 route the plug-in while 0 and 1 do not.
  if (load_) load_(*file, !FromPluginList, (SourceTag & 2) != 0);
}

ModuleDatabaseMenu::ModuleDatabaseMenu(DBThread* database, OpenModule open, QObject* parent)
    : QObject(parent),
      mmoddb(new QMenu(QString::fromUtf8("Base de données"))),
      database_(database),
      open_(std::move(open)) {
  mmoddb->setObjectName(QStringLiteral("mmoddb"));
  mmodauthor = mmoddb->addMenu(QStringLiteral("Par auteur"));
  mmodauthor->setObjectName(QStringLiteral("mmodauthor"));
  // This separator stays as action 0. mmodauthorClick removes from index 1 on and relies on it
  // being there.
  mmodauthor->addSeparator();
  mmodtitle = mmoddb->addAction(QStringLiteral("Par titre"));
  mmodtitle->setObjectName(QStringLiteral("mmodtitle"));
  mmodsearch = mmoddb->addAction(QStringLiteral("Rechercher..."));
  mmodsearch->setObjectName(QStringLiteral("mmodsearch"));
  mmodsearch->setEnabled(false);
  connect(mmodauthor, &QMenu::aboutToShow, this, [this] { mmodauthorClick(); });
}

// Rebuilds the author list at each showing, so the author submenus, and the modules loaded into
// them, last until `mmodauthor` is shown again.
void ModuleDatabaseMenu::mmodauthorClick() {
  if (database_ == nullptr) return;
  const QList<QAction*> actions = mmodauthor->actions();
  // `actions` is a copy of the list, so removing actions from the menu does not shift the indexes.
  // Removal is immediate, while deleteLater leaves the objects alive until control is back in the
  // event loop.
  for (qsizetype i = 1; i < actions.size(); ++i) {
    mmodauthor->removeAction(actions[i]);
    if (QMenu* sub = actions[i]->menu()) sub->deleteLater();
    actions[i]->deleteLater();
  }
  for (const LibraryItem& row : LibraryQueries(*database_).Authors()) {
    QMenu* author = mmodauthor->addMenu(Caption(row.Text));
    // mmodauthor2Click reads the author's id back from here to query the modules.
    author->menuAction()->setData(QVariant::fromValue<qlonglong>(row.Id));
    // One child so that it opens as a submenu; the modules come when it opens.
    author->addSeparator();
    connect(author, &QMenu::aboutToShow, this, [this, author] { mmodauthor2Click(author); });
  }
}

void ModuleDatabaseMenu::mmodauthor2Click(QMenu* author) {
  // More than one action means the modules were already added after the separator. An author
  // without modules stays at one action and is queried again at the next opening.
  if (database_ == nullptr || author->actions().size() > 1) return;
  const std::int64_t author_id = author->menuAction()->data().toLongLong();
  for (const LibraryItem& row : LibraryQueries(*database_).ModulesOfAuthor(author_id)) {
    // Just the last part of the path is shown: "songs/a.mod" appears as "a.mod".
    QAction* item = author->addAction(Caption(std::filesystem::path(row.Text).filename().string()));
    item->setData(QVariant::fromValue<qlonglong>(row.Id));
    const std::int64_t id = row.Id;
    connect(item, &QAction::triggered, this, [this, id] {
      if (open_) open_(id);
    });
  }
}

}  // namespace sorv
