/*
 * Carries out the plug-ins page's requests. The list, category and delete calls each build a
 * LibraryQueries on the database worker and pass their arguments on; purging and scanning start a
 * job on the scanner and hand its event to ShowWindow, which stays modal over it.
 */
#include "tracker/services/options/options_library.h"

#include "tracker/services/library/library_db.h"
#include "tracker/shell/library/scan_form.h"
#include "tracker/song/language_texts.h"

namespace sorv {

std::vector<OptionsLibrary::Row> DatabaseOptionsLibrary::PluginList() {
  return LibraryQueries(database_).PluginList();
}

void DatabaseOptionsLibrary::SetPluginCategory(std::int64_t id, const std::string& file,
                                               const std::string& category) {
  LibraryQueries(database_).SetPluginCategory(id, file, category);
}

void DatabaseOptionsLibrary::DeletePlugin(std::int64_t id, const std::string& file) {
  LibraryQueries(database_).DeletePlugin(id, file);
}

void DatabaseOptionsLibrary::ClearPlugins() {
  LibraryQueries(database_).ClearPlugins();
}

void DatabaseOptionsLibrary::ShowWindow(ScanEvent event) {
  // A job the full queue refused has no event and no window.
  if (!event) return;
  const std::string_view title = Text(TextKey::ScanningPluginsText);
  window_.Start(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), std::move(event));
  window_.ShowModal();
}

void DatabaseOptionsLibrary::PurgeMissingPlugins() {
  ShowWindow(scanner_.PurgeMissingPlugins(&window_));
}

// The details flag decides whether the scanner is given the window to report to; the window is
// shown for the job either way.
void DatabaseOptionsLibrary::ScanFolder(const std::string& folder, bool details) {
  ShowWindow(scanner_.ScanFolder(folder, details ? &window_ : nullptr));
}

}  // namespace sorv
