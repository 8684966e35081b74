/*
 * Declares the link between the options dialog and the plug-in library.
 */
#pragma once
// The plug-ins page on the program's library database worker and scanner, with the scan status window.
#include "tracker/services/library/db_thread.h"
#include "tracker/services/library/scan_thread.h"
#include "tracker/services/options/options_shell.h"

namespace sorv {

class TScanForm;

class DatabaseOptionsLibrary final : public OptionsLibrary {
 public:
  // Keeps references only, so the database worker, the scanner and the window must all outlive
  // this object.
  DatabaseOptionsLibrary(DBThread& database, ScanThread& scanner, TScanForm& window)
      : database_(database), scanner_(scanner), window_(window) {}
  std::vector<Row> PluginList() override;
  void SetPluginCategory(std::int64_t id, const std::string& file, const std::string& category) override;
  void DeletePlugin(std::int64_t id, const std::string& file) override;
  void ClearPlugins() override;
  void PurgeMissingPlugins() override;
  void ScanFolder(const std::string& folder, bool details) override;

 private:
  // Takes over the job's event and shows the scan window modally; an empty event shows nothing.
  void ShowWindow(ScanEvent event);
  DBThread& database_;
  ScanThread& scanner_;
  TScanForm& window_;
};

}  // namespace sorv
