#pragma once
// The library scanner: a background thread that walks plug-in folders and enters every new library into the
// plugins table, and purges rows whose file has gone; the same indexing runs in the caller's thread for one
// module or one plug-in at a time (a file already known counts one more use).
//
// Plug-in libraries are read by the probe program in a child process, so that one that crashes or hangs
// is only stored as unreadable (flags -1).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system/event.h"
#include "tracker/services/library/db_thread.h"
#include "tracker/services/library/plugin_probe.h"

namespace sorv {

// A job's event, shared by its queuer and the scanner: the queuer sets it to ask for an abort; the scanner
// acknowledges an abort by resetting it, sets it when the job has finished and marks it closed 250 ms
// later, which is when a waiter stops looking at it.
class ScanJobEvent {
 public:
  void Set() { event_.Set(); }
  void Reset() { event_.Reset(); }
  bool Wait(std::uint32_t timeout_ms) { return event_.Wait(timeout_ms); }
  bool IsSet() { return event_.Wait(0); }
  void Close() { closed_.store(true); }
  bool Closed() const { return closed_.load(); }

 private:
  Event event_{true, false};
  std::atomic<bool> closed_{false};
};
using ScanEvent = std::shared_ptr<ScanJobEvent>;

// The status window of a folder scan: the name of each plug-in file read, shown on the user-interface thread.
class ScanProgressView {
 public:
  virtual ~ScanProgressView() = default;
  virtual void SetProgress(const std::string& detail, float percent) = 0;
};

// How the scanner reaches the user-interface thread. RunOnUIThread runs the work there (the default runs
// it at once, on the calling thread); StatusText is the main window's status line.
struct ScanUserInterface {
  std::function<void(std::function<void()>)> RunOnUIThread;
  std::function<void(const std::string&)> StatusText;
};

class ScanThread {
 public:
  static constexpr int kJobSlots = 64;
  static constexpr int kFolderScan = 2;
  static constexpr int kPurge = 3;
  static constexpr std::chrono::milliseconds kProbeLimit{5000};

  // Starts the scanner at once at the lowest priority.
  explicit ScanThread(DBThread& database);
  ~ScanThread();
  ScanThread(const ScanThread&) = delete;
  ScanThread& operator=(const ScanThread&) = delete;

  // nullptr when kJobSlots jobs wait.
  ScanEvent Enqueue(int kind, std::string path);
  ScanEvent ScanFolder(std::string folder, ScanProgressView* window);
  ScanEvent PurgeMissingPlugins(ScanProgressView* window);

  // Index one file in the calling thread; never throws.
  void IndexModuleNow(const std::string& file);
  void IndexPluginNow(const std::string& file);

  // The current job stops at its next entry; the thread ends.
  void Terminate() { terminated_.store(true); }
  void WaitFor();

  // Set before the first job: the probe program (default: "plugin_probe" in ProgramFolder), its time
  // limit, the values the host gives the plug-in, and the way to the user-interface thread.
  void SetProbeProgram(std::filesystem::path probe);
  void SetProbeLimit(std::chrono::milliseconds limit) { probe_limit_ = limit; }
  void SetHostValues(const ProbeHostValues& values);
  void SetUserInterface(ScanUserInterface ui);

 private:
  // The folders a job has walked, by device and inode: a folder reached again through a link is passed over.
  using FolderSet = std::set<std::pair<std::uint64_t, std::uint64_t>>;
  struct Job {
    int Kind = 0;
    std::string Path;
    ScanEvent Done;
  };
  using EntryRoutine = bool (ScanThread::*)(const std::string& file, bool is_folder, bool walking,
                                            const ScanEvent& event, FolderSet& seen);

  void Run();
  void RunJob(const Job& job);
  void WalkFolder(std::string folder, const ScanEvent& event, EntryRoutine routine, FolderSet& seen);
  bool IndexPlugin(const std::string& file, bool is_folder, bool walking, const ScanEvent& event,
                   FolderSet& seen);
  bool IndexModule(const std::string& file);
  void Purge();
  void ShowOnUIThread(std::function<void()> work);
  void ShowStatus(std::string_view text);

  DBThread& db_;
  std::mutex lock_;  // guards jobs_, window_ and the settings
  std::vector<Job> jobs_;
  ScanProgressView* window_ = nullptr;
  std::filesystem::path probe_;
  std::chrono::milliseconds probe_limit_ = kProbeLimit;
  ProbeHostValues host_;
  ScanUserInterface ui_;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

}  // namespace sorv
