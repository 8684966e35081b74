/*
 * Fills the plugins and modules tables from files on disk. One worker thread takes jobs from a
 * queue and runs a folder walk or a purge; WalkFolder hands each entry to IndexPlugin, which calls
 * WalkFolder again for a subfolder and sends a library not yet in the table through
 * RunPluginProbe. IndexModuleNow and IndexPluginNow use the same routines on the caller's thread.
 * Settings and callbacks are copied out under lock_ and used after its release, so that no probe,
 * statement or callback runs while it is held.
 */
#include "tracker/services/library/scan_thread.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cfenv>
#include <utility>

#include "platform/system/folders.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "platform/system/thread_start.h"

namespace sorv {

namespace {

// Only a dot after the last slash counts: "/p/gain.so" gives ".SO", while "/a.b/file" gives an
// empty text.
std::string UpperExtension(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = file.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

std::string BaseName(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// No rows means unknown, also when the database worker gave no answer.
bool Known(DBThread& db, const char* sql, const std::string& file) {
  return !db.Rows(sql, {file}).empty();
}

}  // namespace

// The thread starts in the body, after the members it uses have been initialised.
ScanThread::ScanThread(DBThread& database) : db_(database), probe_(ProgramFolder() / "plugin_probe") {
  jobs_.reserve(kJobSlots);
  thread_ = std::thread([this] {
    PrepareThread();
    Run();
  });
}

// The thread uses the members, so it has to be joined before they go. A probe in progress is not
// interrupted, so this can take as long as the probe limit.
ScanThread::~ScanThread() {
  Terminate();
  WaitFor();
}

void ScanThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void ScanThread::SetProbeProgram(std::filesystem::path probe) {
  std::lock_guard guard(lock_);
  probe_ = std::move(probe);
}

void ScanThread::SetHostValues(const ProbeHostValues& values) {
  std::lock_guard guard(lock_);
  host_ = values;
}

void ScanThread::SetUserInterface(ScanUserInterface ui) {
  std::lock_guard guard(lock_);
  ui_ = std::move(ui);
}

ScanEvent ScanThread::Enqueue(int kind, std::string path) {
  std::lock_guard guard(lock_);
  // A job leaves the queue when it starts, so 64 can wait while another one runs. The caller has
  // to check for nullptr.
  if (jobs_.size() >= static_cast<std::size_t>(kJobSlots)) return nullptr;
  ScanEvent event = std::make_shared<ScanJobEvent>();
  jobs_.push_back({kind, std::move(path), event});
  return event;
}

// The window is kept as a plain pointer for the scanner as a whole, not per job; its owner must
// keep it alive while a scan may still report to it.
ScanEvent ScanThread::ScanFolder(std::string folder, ScanProgressView* window) {
  {
    std::lock_guard guard(lock_);
    window_ = window;
  }
  return Enqueue(kFolderScan, std::move(folder));
}

ScanEvent ScanThread::PurgeMissingPlugins(ScanProgressView* window) {
  {
    std::lock_guard guard(lock_);
    window_ = window;
  }
  return Enqueue(kPurge, {});
}

void ScanThread::IndexModuleNow(const std::string& file) {
  try {
    IndexModule(file);
  } catch (...) {
  }
}

void ScanThread::IndexPluginNow(const std::string& file) {
  try {
    // walking is false here, which makes IndexPlugin count one more use of a known file; the
    // folder set stays empty for a single file.
    FolderSet seen;
    IndexPlugin(file, false, false, nullptr, seen);
  } catch (...) {
  }
}

void ScanThread::ShowOnUIThread(std::function<void()> work) {
  std::function<void(std::function<void()>)> run;
  {
    std::lock_guard guard(lock_);
    // Calling ui_ under the lock would deadlock if the callback came back into one of the setters,
    // as the mutex is not recursive.
    run = ui_.RunOnUIThread;
  }
  if (run) {
    run(std::move(work));
  } else {
    work();
  }
}

void ScanThread::ShowStatus(std::string_view text) {
  std::function<void(const std::string&)> show;
  {
    std::lock_guard guard(lock_);
    show = ui_.StatusText;
  }
  // The work may run after this call has returned, so it carries its own copy of the text.
  if (show) ShowOnUIThread([show, line = std::string(text)] { show(line); });
}

void ScanThread::Run() {
  // On Linux the nice value belongs to the thread, so given its id only the scanner drops to 19,
  // the lowest priority. Probes it spawns inherit that.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
  // The probe opens the libraries; masked here too, as anything the scanner calls expects it.
  fedisableexcept(FE_ALL_EXCEPT);
  while (!terminated_.load()) {
    Job job;
    bool have = false;
    {
      std::lock_guard guard(lock_);
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
        have = true;
      }
    }
    if (!have) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    try {
      RunJob(job);
    } catch (...) {
    }
    // An abort left the event set: acknowledge it by a reset before the final signal.
    if (job.Done->IsSet()) {
      job.Done->Reset();
      // The pause gives the queuer time to see the event cleared before the next line sets it
      // again for the end of the job.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    job.Done->Set();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    job.Done->Close();
  }
}

void ScanThread::RunJob(const Job& job) {
  if (job.Kind == kFolderScan) {
    FolderSet seen;
    WalkFolder(job.Path, job.Done, &ScanThread::IndexPlugin, seen);
  } else if (job.Kind == kPurge) {
    Purge();
  }
}

void ScanThread::WalkFolder(std::string folder, const ScanEvent& event, EntryRoutine routine,
                            FolderSet& seen) {
  // Dropping the slash makes "/p/" and "/p" yield the same file paths, and the tables recognise a
  // known file by its exact path.
  if (!folder.empty() && folder.back() == '/' && folder.size() > 1) folder.pop_back();
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  // stat follows links, so a link back to a parent folder shows the same device and inode, and the
  // recursion ends here.
  if (!seen.insert({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}).second)
    return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  bool caching_shown = false;
  while (!terminated_.load() && !(event && event->IsSet())) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat entry_info {};
    // An entry that stat cannot read is passed on as a plain file and judged by its extension.
    const bool is_folder = stat(path.c_str(), &entry_info) == 0 && S_ISDIR(entry_info.st_mode);
    // The routine stands first in the condition so that it runs for each entry; the flag only
    // limits the status text to once per folder.
    if ((this->*routine)(path, is_folder, true, event, seen) && !caching_shown) {
      caching_shown = true;
      ShowStatus(Text(TextKey::CachingText));
    }
  }
  closedir(dir);
  ShowStatus(Text(TextKey::ReadyText));
}

// Returns true for a folder or a newly stored readable library, and false for another file type, a
// known file or an unreadable library.
bool ScanThread::IndexPlugin(const std::string& file, bool is_folder, bool walking, const ScanEvent& event,
                             FolderSet& seen) {
  if (is_folder) {
    WalkFolder(file, event, &ScanThread::IndexPlugin, seen);
    return true;
  }
  if (UpperExtension(file) != ".SO") return false;
  ScanProgressView* window = nullptr;
  std::filesystem::path probe;
  std::chrono::milliseconds limit{};
  ProbeHostValues host;
  {
    std::lock_guard guard(lock_);
    window = window_;
    probe = probe_;
    limit = probe_limit_;
    host = host_;
  }
  if (window != nullptr)
    ShowOnUIThread([window, detail = BaseName(file)] { window->SetProgress(detail, 0.0f); });

  if (Known(db_, "SELECT id FROM plugins WHERE filename=?;", file)) {
    // A walk leaves the use count alone, so that scanning again doesn't make plug-ins look used.
    if (!walking)
      db_.Query("UPDATE plugins SET usecount=usecount+1,lastmodified=DATETIME('now') WHERE filename=?;",
                {file}, false);
    return false;
  }
  static constexpr const char* kInsert =
      "INSERT INTO plugins (id,pluginid,filename,name,vendor,category,version,flags,usecount,lastmodified) "
      "VALUES(NULL,?,?,?,?,?,?,?,?,DATETIME('now'));";
  const std::optional<ProbedPlugin> read = RunPluginProbe(probe, file, host, limit);
  if (!read) {
    // The failed library gets a row too, with unique id 0 and flags -1. The next scan then finds
    // it known and doesn't spend the probe's time limit on it again.
    db_.Query(kInsert,
              {std::string("0"), file, std::string(), std::string(), std::string(), std::int64_t{0},
               std::int64_t{-1}, std::int64_t{0}},
              false);
    return false;
  }
  // The unique id is bound as text, the form in which it is looked up later. Empty texts get a
  // placeholder, so the lists have something to show.
  db_.Query(kInsert,
            {std::to_string(read->UniqueId), file, read->Name.empty() ? std::string("Untitled") : read->Name,
             read->Vendor.empty() ? std::string("Unknown") : read->Vendor,
             read->Category.empty() ? std::string("Other") : read->Category, std::int64_t{read->Version},
             std::int64_t{0}, std::int64_t{0}},
            false);
  return true;
}

bool ScanThread::IndexModule(const std::string& file) {
  static constexpr const char* kModuleExtensions[] = {".VQ2", ".XM", ".IT", ".MOD", ".S3M"};
  const std::string extension = UpperExtension(file);
  bool taken = false;
  for (const char* wanted : kModuleExtensions) taken = taken || extension == wanted;
  if (!taken) return false;
  if (Known(db_, "SELECT id FROM modules WHERE filename=?;", file)) {
    db_.Query("UPDATE modules SET usecount=usecount+1,lastmodified=DATETIME('now') WHERE filename=?;", {file},
              false);
    return false;
  }
  std::string title;
  std::uint32_t author_id = 0;
  // Unlike an unreadable plug-in, a module that cannot be read leaves no row and is tried again
  // next time.
  if (!ProbeModuleInfo(file, title, author_id)) return false;
  // A new module starts with one use, where a new plug-in starts with none.
  db_.Query(
      "INSERT INTO modules (id,filename,authorid,author,title,usecount,lastmodified) "
      "VALUES(NULL,?,?,?,?,?,DATETIME('now'));",
      {file, std::int64_t{author_id}, std::string("Unknown"), title, std::int64_t{1}}, false);
  return true;
}

// Looks at neither the job's event nor terminated_, so once begun it goes through all the rows.
void ScanThread::Purge() {
  for (const DBQuery::Row& row : db_.Rows("SELECT id,filename FROM plugins")) {
    if (row.size() < 2) continue;
    struct stat info {};
    // Any stat failure counts as a missing file. A NULL filename becomes an empty path, on which
    // stat fails, so that row is deleted as well.
    if (stat(row[1].value_or("").c_str(), &info) == 0) continue;
    db_.Query("DELETE FROM plugins WHERE id=?", {ColumnNumber(row[0])}, false);
  }
}

}  // namespace sorv
