/*
 * Ties the update check and the web page menu items to the program. SetUpUpdateCheck creates the
 * shared checker, and the proxy, start and abort hooks act on it later; called before that, they
 * do nothing. The menu items do not need the checker and open their page by tag. The server
 * address is built from NetworkSettings when a hook runs, not when it is installed.
 */
#include "tracker/app/online_hooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <memory>

#include "tracker/app/sequences.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/pages/online_menus.h"
#include "tracker/shell/pages/update_check.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {
namespace {

std::unique_ptr<UpdateCheck> updates;

// "proxy" and "8080" give "proxy:8080". Without a port the host stands alone, and without a host
// the result is empty whatever the port.
std::string HostPort(const std::string& host, const std::string& port) {
  return host.empty() || port.empty() ? host : host + ":" + port;
}

void OpenWebPage(int tag) {
  mhomepageClick(tag, NetworkSettings.WebHost, DefaultOnlineAddresses(NetworkSettings.WebHost));
}

}  // namespace

// The update check, the ? and Plugin menus' page items and the Community menu.
void InstallOnlineHooks(TVQ2Form& window) {
  Hooks().SetUpUpdateCheck = [] {
    updates = std::make_unique<UpdateCheck>([](std::function<void()> task) {
      // Queued to the application object, so the task runs later in its thread's event loop and
      // not inside the caller.
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    });
    // Starts without proxies; SetUpdateCheckProxy replaces the whole setting, page address
    // included.
    updates->SetServer({UpdatePageAddress(NetworkSettings.WebHost), "", "", 5});
    updates->OnDocData = [](const std::string& data) {
      updatesDocData(data, UpdatePageAddress(NetworkSettings.WebHost));
    };
  };
  Hooks().SetUpdateCheckProxy = [] {
    if (!updates) return;
    // Any stored version other than 4 counts as 5.
    const int level = NetworkSettings.SOCKSVersion == 4 ? 4 : 5;
    updates->SetServer({UpdatePageAddress(NetworkSettings.WebHost),
                        HostPort(NetworkSettings.HTTPHost, NetworkSettings.HTTPPort),
                        HostPort(NetworkSettings.SOCKSHost, NetworkSettings.SOCKSPort), level});
  };
  Hooks().AbortUpdateCheck = [] {
    if (updates) updates->Abort();
  };
  StartupHints().CheckForUpdates = [] {
    if (updates) updates->Start();
  };
  for (auto [name, tag] :
       {std::pair{"mupdate", int{kUpdatePage}}, std::pair{"mdlplugs1", int{kPluginDownloadsPage}}}) {
    if (auto* item = qobject_cast<QAction*>(window.Item(QString::fromUtf8(name)))) {
      item->setEnabled(true);
      // The tag is captured by value, since the loop variable is gone when the item is clicked.
      QObject::connect(item, &QAction::triggered, &window, [tag] { OpenWebPage(tag); });
    }
  }
  if (auto* community = window.findChild<QMenu*>(QStringLiteral("mcommunity")))
    AddWebPageItems(community, NetworkSettings.WebHost, [](int tag) { OpenWebPage(tag); });
}

}  // namespace sorv
