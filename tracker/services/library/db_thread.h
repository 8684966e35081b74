#pragma once
// The database worker: one thread owns the only connection to the library database and runs the statements
// that every other thread hands it, one at a time, in the order they came. A sender that wants rows waits
// until its statement has run (at most the query wait); the others return at once.
//
// Every value goes into a statement as a bound parameter ("?"); no text is ever spliced into SQL.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/system/event.h"

namespace sorv {

// A bound value: SQL NULL, an integer or a text.
using DBValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// One statement text (it may hold several, separated by ";") with its values and its result rows.
class DBQuery {
 public:
  // A row's column texts in the order of the statement's result columns; nullopt for SQL NULL.
  using Row = std::vector<std::optional<std::string>>;

  DBQuery(std::string sql, std::vector<DBValue> values, bool want_rows);
  DBQuery(const DBQuery&) = delete;
  DBQuery& operator=(const DBQuery&) = delete;

  // The row at the cursor; false once every row has been given.
  bool Next(Row& row);
  int ColumnCount() const { return column_count_; }
  std::size_t RowCount() const { return rows_.size(); }
  bool WantRows() const { return want_rows_; }

 private:
  friend class DBThread;
  // Runs every statement of the text on the connection; the first failing one ends the run (the rows of
  // the statements before it stay).
  void Execute(sqlite3* database);
  bool WaitFor(std::chrono::milliseconds wait) {
    return done_.Wait(static_cast<std::uint32_t>(wait.count()));
  }

  const std::string sql_;
  const std::vector<DBValue> values_;
  const bool want_rows_;
  Event done_{true, false};
  std::vector<Row> rows_;
  int column_count_ = 0;
  std::size_t cursor_ = 0;
};

class DBThread {
 public:
  static constexpr int kQueueSlots = 512;
  static constexpr std::chrono::milliseconds kReadyWait{5000};
  static constexpr std::chrono::milliseconds kQueryWait{10000};

  // Starts the worker on the file at once. A file that cannot be opened as a database acts as a missing
  // database engine: the worker still becomes ready, every statement yields no rows and the file is left
  // as it is.
  explicit DBThread(std::filesystem::path file);
  // Terminates the worker when its owner did not, waits for it and closes the connection.
  ~DBThread();
  DBThread(const DBThread&) = delete;
  DBThread& operator=(const DBThread&) = delete;

  // Waits at most kReadyWait for the file to be open with its tables; later calls return at once.
  void WaitReady();

  // Queues the statement. With want_rows, waits until it has run and returns the query (whose rows the
  // caller reads with Next); a statement that has not run within the wait stays with the worker, which
  // still runs it, and the caller gets nullptr. Without want_rows it returns nullptr at once. nullptr also
  // when the worker is terminating or kQueueSlots statements wait: the caller takes it as no rows.
  std::shared_ptr<DBQuery> Query(std::string sql, bool want_rows);
  std::shared_ptr<DBQuery> Query(std::string sql, std::vector<DBValue> values, bool want_rows);
  // The same for a statement that wants rows: them, or none.
  std::vector<DBQuery::Row> Rows(std::string sql, std::vector<DBValue> values = {});

  // The worker runs every statement queued so far, compacts the file ("VACUUM;") and ends.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Waits for the worker's thread to end (after Terminate).
  void WaitFor();

  bool Opened() const { return opened_.load(); }
  const std::filesystem::path& FileName() const { return file_; }

  // For tests: the worker calls this before each queued statement (a test may hold the worker in it), and
  // a shorter wait for rows.
  void SetStatementHook(std::function<void()> hook);
  void SetQueryWait(std::chrono::milliseconds wait) { query_wait_ = wait; }

 private:
  void Run();
  void OpenAndCheckTables();
  std::shared_ptr<DBQuery> TakeHead(bool& finished);

  const std::filesystem::path file_;
  std::mutex lock_;  // guards queue_ and hook_
  std::vector<std::shared_ptr<DBQuery>> queue_;
  std::function<void()> hook_;
  Event ready_{true, false};
  std::atomic<bool> ready_waited_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> opened_{false};
  std::chrono::milliseconds query_wait_ = kQueryWait;
  sqlite3* database_ = nullptr;
  std::thread thread_;
};

// The texts that the creation scripts run, in the order the worker checks the tables.
struct TableScript {
  const char* table;
  const char* script;
};
extern const TableScript kLibraryTables[4];

// The leading number of a column text, 0 when it holds none (as the readers of counts and ids take it).
std::int64_t ColumnNumber(const std::optional<std::string>& text);

}  // namespace sorv
