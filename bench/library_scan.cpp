// The library scanner over the Debian plug-in folders (lsp-plugins-vst, dpf-plugins-vst, zam-plugins: about
// 175 libraries in /usr/lib/vst): a first scan into a new database, goal 20 s; a second scan, which reads
// no library again, goal 1 s. Run by hand: bench/library_scan [FOLDER...]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tracker/services/library/db_thread.h"
#include "tracker/services/library/scan_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double ScanAll(sorv::ScanThread& scanner, const std::vector<std::string>& folders) {
  const auto start = Clock::now();
  for (const std::string& folder : folders) {
    sorv::ScanEvent event = scanner.ScanFolder(folder, nullptr);
    if (!event) return -1;
    // The finished signal, not the closing 250 ms later, ends the job for the user.
    while (!event->IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> folders;
  for (int k = 1; k < argc; ++k) folders.emplace_back(argv[k]);
  if (folders.empty()) folders = {"/usr/lib/vst"};
  char pattern[] = "/tmp/sorv-library-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path file = std::filesystem::path(pattern) / "VQ2.db";
  double first = 0;
  double second = 0;
  std::string rows;
  {
    sorv::DBThread db(file);
    db.WaitReady();
    sorv::ScanThread scanner(db);
    scanner.SetProbeProgram(SORV_PLUGIN_PROBE);
    first = ScanAll(scanner, folders);
    // Wait for every insert to have run before the second scan.
    const auto counted = db.Rows("SELECT COUNT(*), SUM(flags<0) FROM plugins;");
    rows = counted.empty()
               ? "?"
               : counted[0][0].value_or("?") + " rows, " + counted[0][1].value_or("?") + " unreadable";
    second = ScanAll(scanner, folders);
  }
  std::filesystem::remove_all(pattern);
  std::printf("library_scan: %s\n", rows.c_str());
  std::printf("first scan   %7.2f s  (goal 20 s)  %s\n", first, first <= 20 ? "ok" : "MISSED");
  std::printf("second scan  %7.2f s  (goal  1 s)  %s\n", second, second <= 1 ? "ok" : "MISSED");
  return first <= 20 && second <= 1 ? 0 : 1;
}
