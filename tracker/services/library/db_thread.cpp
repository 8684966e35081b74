/*
 * Runs SQL on one worker thread that holds the database connection, fed by a bounded queue under a
 * lock. Query appends a statement and, when rows are wanted, waits on the query's event; the
 * worker takes the head, executes it and sets that event. The worker opens the file and creates
 * absent tables before it signals ready. After Terminate it drains the queue, compacts the file
 * and ends, and only then does the destructor close the connection.
 */
#include "tracker/services/library/db_thread.h"
#include "platform/system/thread_start.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace sorv {

// A script runs only when its table is absent, so editing one does not change the columns of a
// table that already exists in a user's file.
const TableScript kLibraryTables[4] = {
    {"modules",
     "CREATE TABLE modules ( id INTEGER PRIMARY KEY,filename VARCHAR(512),authorid INTEGER,author "
     "VARCHAR(128),title VARCHAR(64),usecount INTEGER,lastmodified TIMESTAMP);CREATE UNIQUE INDEX filename "
     "ON "
     "modules (filename);CREATE INDEX authorid ON modules (authorid);CREATE INDEX author ON modules "
     "(author);CREATE INDEX title ON modules (title);CREATE INDEX usecount ON modules (usecount);CREATE "
     "INDEX "
     "lastmodified ON modules (lastmodified);"},
    {"plugins",
     "CREATE TABLE plugins ( id INTEGER PRIMARY KEY,pluginid VARCHAR(16),filename VARCHAR(512),name "
     "VARCHAR(128),vendor VARCHAR(128),version INTEGER,category VARCHAR(32),homepage VARCHAR(256),flags "
     "INTEGER,usecount INTEGER,lastmodified TIMESTAMP);CREATE INDEX pluginid ON plugins (pluginid);CREATE "
     "INDEX vendor ON plugins (vendor);CREATE INDEX category ON plugins (category);CREATE INDEX flags ON "
     "plugins (flags);"},
    {"presets",
     "CREATE TABLE presets ( id INTEGER PRIMARY KEY,pluginid VARCHAR(16),filename VARCHAR(512),name "
     "VARCHAR(128),flags INTEGER,usecount INTEGER,lastmodified TIMESTAMP);"},
    {"tips",
     "CREATE TABLE tips ( id INTEGER PRIMARY KEY,category VARCHAR(64),tip TEXT);CREATE INDEX id ON tips "
     "(id);"},
};

// "12abc" gives 12, while NULL, "" and "abc" give 0; a number out of range is clamped to the
// limits of long long.
std::int64_t ColumnNumber(const std::optional<std::string>& text) {
  if (!text) return 0;
  char* end = nullptr;
  const long long value = std::strtoll(text->c_str(), &end, 10);
  return end == text->c_str() ? 0 : value;
}

DBQuery::DBQuery(std::string sql, std::vector<DBValue> values, bool want_rows)
    : sql_(std::move(sql)), values_(std::move(values)), want_rows_(want_rows) {}

// Copies the row out and moves the cursor on; there is no way back, so a query is read through
// once.
bool DBQuery::Next(Row& row) {
  if (cursor_ >= rows_.size()) return false;
  row = rows_[cursor_++];
  return true;
}

namespace {

bool Bind(sqlite3_stmt* statement, int index, const DBValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value))
    return sqlite3_bind_int64(statement, index, *number) == SQLITE_OK;
  // SQLITE_TRANSIENT makes SQLite take its own copy, and the explicit size keeps text after an
  // embedded zero.
  if (const auto* text = std::get_if<std::string>(&value))
    return sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  return sqlite3_bind_null(statement, index) == SQLITE_OK;
}

struct StatementCloser {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Lower than normal, so that indexing never competes with the user interface or the audio threads. Best
// effort: Linux takes a nice value per thread.
void LowerThreadPriority(int nice_value) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice_value);
}

}  // namespace

void DBQuery::Execute(sqlite3* database) {
  // After a failed open the connection stays null, and every statement then ends here with no
  // rows.
  if (database == nullptr) return;
  const char* next = sql_.c_str();
  std::size_t value_index = 0;
  while (next != nullptr && *next != '\0') {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Compiles one statement and leaves tail at the next. Each is prepared only after the one
    // before it has run, so a CREATE INDEX finds the table that the same script has just created.
    if (sqlite3_prepare_v2(database, next, -1, &raw, &tail) != SQLITE_OK) return;
    next = tail;
    if (raw == nullptr) continue;  // blanks or a lone ";"
    std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
    // Values are numbered through the whole text: if the first statement has two placeholders and
    // the second has one, the second takes the third value.
    const int wanted = sqlite3_bind_parameter_count(raw);
    for (int k = 1; k <= wanted; ++k) {
      // A missing value stays NULL, which is what SQLite binds by default.
      if (value_index < values_.size() && !Bind(raw, k, values_[value_index])) return;
      ++value_index;
    }
    for (;;) {
      const int step = sqlite3_step(raw);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) return;
      // Rows nobody wants are still stepped through, since the statement is complete only at
      // SQLITE_DONE.
      if (!want_rows_) continue;
      const int columns = sqlite3_column_count(raw);
      if (columns == 0) continue;
      column_count_ = columns;
      Row& row = rows_.emplace_back();
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        // SQLite converts numbers to text here, so a count arrives as "1". The byte length is
        // asked for after this call because it then refers to the converted text.
        const unsigned char* text = sqlite3_column_text(raw, c);
        if (text == nullptr) {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                       static_cast<std::size_t>(sqlite3_column_bytes(raw, c))));
        }
      }
    }
  }
}

DBThread::DBThread(std::filesystem::path file) : file_(std::move(file)) {
  queue_.reserve(kQueueSlots);
  thread_ = std::thread([this] {
    PrepareThread();
    Run();
  });
}

// The order matters: the worker uses the connection until it is joined, also for the final VACUUM,
// so closing comes last. Destruction blocks until the queued statements have run.
DBThread::~DBThread() {
  Terminate();
  WaitFor();
  if (database_ != nullptr) sqlite3_close_v2(database_);
  database_ = nullptr;
}

void DBThread::WaitReady() {
  if (ready_waited_.exchange(true)) return;
  ready_.Wait(static_cast<std::uint32_t>(kReadyWait.count()));
}

std::shared_ptr<DBQuery> DBThread::Query(std::string sql, bool want_rows) {
  return Query(std::move(sql), {}, want_rows);
}

// The query is shared with the worker, so a caller that gives up waiting can drop its pointer
// while the worker still fills the rows. Without want_rows the result is nullptr whether the
// statement was queued or refused. Asking for rows from the worker thread itself would wait for a
// statement that cannot start until the wait ends.
std::shared_ptr<DBQuery> DBThread::Query(std::string sql, std::vector<DBValue> values, bool want_rows) {
  std::shared_ptr<DBQuery> query;
  {
    // Under the lock, so that a statement is either refused or run before the worker ends.
    std::lock_guard guard(lock_);
    if (terminated_.load() || queue_.size() >= static_cast<std::size_t>(kQueueSlots)) return nullptr;
    query = std::make_shared<DBQuery>(std::move(sql), std::move(values), want_rows);
    queue_.push_back(query);
  }
  if (!want_rows) return nullptr;
  // Past the wait the worker may still be filling the rows: the caller must not read them.
  return query->WaitFor(query_wait_) ? query : nullptr;
}

std::vector<DBQuery::Row> DBThread::Rows(std::string sql, std::vector<DBValue> values) {
  std::vector<DBQuery::Row> rows;
  if (std::shared_ptr<DBQuery> query = Query(std::move(sql), std::move(values), true)) {
    DBQuery::Row row;
    while (query->Next(row)) rows.push_back(std::move(row));
  }
  return rows;
}

void DBThread::Terminate() {
  std::lock_guard guard(lock_);
  terminated_.store(true);
}

// The joinable check lets the owner call this first and the destructor call it again.
void DBThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void DBThread::SetStatementHook(std::function<void()> hook) {
  std::lock_guard guard(lock_);
  hook_ = std::move(hook);
}

std::shared_ptr<DBQuery> DBThread::TakeHead(bool& finished) {
  std::lock_guard guard(lock_);
  // Both conditions are read under the lock that Query holds while appending, so once this is true
  // no further statement can enter the queue.
  finished = queue_.empty() && terminated_.load();
  if (queue_.empty()) return nullptr;
  std::shared_ptr<DBQuery> head = std::move(queue_.front());
  queue_.erase(queue_.begin());
  return head;
}

void DBThread::OpenAndCheckTables() {
  sqlite3* database = nullptr;
  // SQLite can hand back a handle even when opening fails, so it is closed in that case too.
  if (sqlite3_open_v2(file_.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(database);
    return;
  }
  for (const TableScript& table : kLibraryTables) {
    DBQuery exists("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND tbl_name=?;", {table.table},
                   true);
    exists.Execute(database);
    if (exists.rows_.empty()) {
      // Not even the catalogue can be read: this is no database. Leave the file as it is and serve
      // nothing, as without a database engine.
      sqlite3_close_v2(database);
      return;
    }
    if (exists.rows_[0].empty() || exists.rows_[0][0] != "1") {
      DBQuery create(table.script, {}, false);
      create.Execute(database);
    }
  }
  database_ = database;
  opened_.store(true);
}

void DBThread::Run() {
  LowerThreadPriority(5);
  try {
    OpenAndCheckTables();
  } catch (...) {
  }
  // Set also after a failed open, so that WaitReady does not sit out its full wait.
  ready_.Set();
  for (;;) {
    bool finished = false;
    std::shared_ptr<DBQuery> query = TakeHead(finished);
    if (!query) {
      if (finished) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    std::function<void()> hook;
    {
      std::lock_guard guard(lock_);
      // Copied so that the hook runs without the lock; a hook that holds the worker would
      // otherwise block every Query call as well.
      hook = hook_;
    }
    try {
      if (hook) hook();
      query->Execute(database_);
    } catch (...) {
    }
    // Set even when the hook or the statement threw, or the caller would wait until its timeout.
    // From here on the rows belong to the caller and the worker must not touch them.
    if (query->want_rows_) query->done_.Set();
    query.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (database_ != nullptr) {
    try {
      DBQuery vacuum("VACUUM;", {}, false);
      vacuum.Execute(database_);
    } catch (...) {
    }
  }
}

}  // namespace sorv
