/*
 * Checks the database worker and the menu statements on real files in temporary folders. A test
 * starts a DBThread, sends statements and compares the rows it gets back, or stops the worker and
 * reads the file through SqliteShell, independently of the worker. HeldWorker blocks the worker
 * inside a statement, so that a full queue, a time-out and a termination with work pending can be
 * produced at will. The edge cases sit in a table and each run on a file of their own.
 */
#include "tracker/services/library/db_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/system/folders.h"
#include "tracker/services/library/library_db.h"
#include "tracker/services/library/tests/library_test_files.h"

namespace sorv {
namespace {

using test::SqliteShell;
using test::TempFolder;

// What `.schema` prints for the creation scripts: each statement on its own line. Compacting the file puts
// the tables before the indexes, so the lines are compared in sorted order.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Splits each script at its semicolons and puts them back, one statement to a line. This works as
// long as no statement in kLibraryTables contains a semicolon of its own.
std::vector<std::string> ExpectedSchema() {
  std::string schema;
  for (const TableScript& table : kLibraryTables) {
    std::stringstream statements(table.script);
    std::string statement;
    while (std::getline(statements, statement, ';'))
      if (!statement.empty()) schema += statement + ";\n";
  }
  return SortedLines(schema);
}

// Waits for the worker's end before returning, so that the caller inspects a file that is no
// longer being written.
void StartAndStop(const std::filesystem::path& file) {
  DBThread db(file);
  db.WaitReady();
  db.Terminate();
  db.WaitFor();
}

TEST(LibrarySchema, FirstStartRunsEveryScriptAndASecondStartNone) {
  TempFolder folder;
  const auto file = folder / "VQ2.db";
  StartAndStop(file);
  EXPECT_EQ(SortedLines(SqliteShell(file, ".schema")), ExpectedSchema());
  // Counts the indexes of each table. The order by rowid also pins the order of the tables:
  // modules, plugins, presets, tips.
  EXPECT_EQ(SqliteShell(file,
                        "SELECT t.name, (SELECT COUNT(*) FROM sqlite_master i WHERE i.type='index' AND "
                        "i.tbl_name=t.name) FROM sqlite_master t WHERE t.type='table' ORDER BY t.rowid;"),
            "modules|6\nplugins|4\npresets|0\ntips|1\n");

  // A table that exists is left alone, even when an index of its script is missing.
  SqliteShell(file, "DROP INDEX title;");
  StartAndStop(file);
  // Still 0 after the second start: the script was not run again for a table that was already
  // there.
  EXPECT_EQ(SqliteShell(file, "SELECT COUNT(*) FROM sqlite_master WHERE name='title';"), "0\n");
}

TEST(LibrarySchema, AFileWithOnlyTipsGainsTheOtherThreeTables) {
  TempFolder folder;
  const auto file = folder / "VQ2.db";
  // Index 3 has to stay the tips script; the insert that follows relies on its table.
  SqliteShell(file, std::string(kLibraryTables[3].script) + "INSERT INTO tips (tip) VALUES('Kept');");
  StartAndStop(file);
  EXPECT_EQ(SqliteShell(file, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"),
            "modules\nplugins\npresets\ntips\n");
  // The row shows that the existing table was kept and not created anew.
  EXPECT_EQ(SqliteShell(file, "SELECT tip FROM tips;"), "Kept\n");
}

// Holds the worker inside its statement hook until released.
struct HeldWorker {
  Event entered{true, false};
  Event release{true, false};
  void Hold(DBThread& db) {
    // The worker stops in the hook when it takes the SELECT below, and statements sent after that
    // pile up in the queue.
    db.SetStatementHook([this] {
      entered.Set();
      release.Wait();
    });
    db.Query("SELECT 1;", false);
    // Once entered is set, the held statement has left the queue and all of its slots are free for
    // the test.
    ASSERT_TRUE(entered.Wait(5000));
  }
};

// The path handed to run names a file that does not exist yet, in a fresh folder; each case opens
// its own worker on it.
struct EdgeCase {
  const char* name;
  std::function<void(const std::filesystem::path& file)> run;
};

const EdgeCase kEdgeCases[] = {
    {"an apostrophe is stored and found unchanged",
     [](const std::filesystem::path& file) {
       const std::string name = "/songs/O'Brien's tune.xm";
       DBThread db(file);
       db.WaitReady();
       db.Query(
           "INSERT INTO modules (id,filename,authorid,author,title,usecount,lastmodified) "
           "VALUES(NULL,?,?,?,?,?,DATETIME('now'));",
           {name, std::int64_t{0}, std::string("Unknown"), std::string("It's"), std::int64_t{1}}, false);
       // The insert above was not waited for. It is still done by now, because one sender's
       // statements run in the order sent.
       const auto rows = db.Rows("SELECT title FROM modules WHERE filename=?;", {name});
       ASSERT_EQ(rows.size(), 1u);
       EXPECT_EQ(rows[0][0], "It's");
       db.Terminate();
       db.WaitFor();
       EXPECT_EQ(SqliteShell(file, "SELECT filename FROM modules;"), name + "\n");
     }},
    {"a NULL column is no text; no rows give no row",
     [](const std::filesystem::path& file) {
       DBThread db(file);
       db.WaitReady();
       // homepage is left out and so becomes NULL, which has to come back as nullopt and not as an
       // empty text.
       db.Query("INSERT INTO plugins (id,pluginid,filename,name,flags) VALUES(NULL,'-5',?,'Gain',0);",
                {std::string("/p/gain.so")}, false);
       auto query = db.Query("SELECT homepage,name,pluginid FROM plugins;", true);
       ASSERT_NE(query, nullptr);
       DBQuery::Row row;
       ASSERT_TRUE(query->Next(row));
       EXPECT_EQ(row, (DBQuery::Row{std::nullopt, "Gain", "-5"}));
       EXPECT_FALSE(query->Next(row));
       auto empty = db.Query("SELECT id FROM plugins WHERE flags<0;", true);
       ASSERT_NE(empty, nullptr);
       EXPECT_FALSE(empty->Next(row));
       // A negative unique id is found by its signed decimal text.
       EXPECT_EQ(LibraryQueries(db).LookUpPluginFile("-5"), "/p/gain.so");
     }},
    {"the 513th statement is refused while the worker is held",
     [](const std::filesystem::path& file) {
       DBThread db(file);
       db.WaitReady();
       HeldWorker held;
       held.Hold(db);
       // Fills the queue exactly: the held SELECT takes no slot, so all 512 inserts fit and the
       // next statement is the 513th.
       for (int k = 0; k < DBThread::kQueueSlots; ++k)
         db.Query("INSERT INTO tips (tip) VALUES(?);", {std::string("tip ") + std::to_string(k)}, false);
       const auto start = std::chrono::steady_clock::now();
       EXPECT_EQ(db.Query("SELECT COUNT(*) FROM tips;", true), nullptr);
       EXPECT_LT(std::chrono::steady_clock::now() - start,
                 std::chrono::seconds(2));  // refused, not timed out
       // A refused statement that nobody waits for gives no sign here; the SUM at the end shows
       // that it was dropped.
       db.Query("INSERT INTO tips (tip) VALUES('refused');", false);
       held.release.Set();
       db.Terminate();
       db.WaitFor();
       // 512 rows, none of them the refused one.
       EXPECT_EQ(SqliteShell(file, "SELECT COUNT(*), SUM(tip='refused') FROM tips;"), "512|0\n");
     }},
    {"Terminate runs every queued statement, then compacts",
     [](const std::filesystem::path& file) {
       DBThread db(file);
       db.WaitReady();
       HeldWorker held;
       held.Hold(db);
       // Pages freed by the delete stay on the free list unless the file is compacted at the end.
       db.Query("INSERT INTO tips (tip) VALUES(?);", {std::string(200000, 'x')}, false);
       db.Query("DELETE FROM tips;", false);
       for (int k = 0; k < 100; ++k)
         db.Query("INSERT INTO modules (id,filename,usecount) VALUES(NULL,?,1);",
                  {"/m/" + std::to_string(k) + ".xm"}, false);
       // The worker is still held, so one insert, one delete and 100 module inserts, 102
       // statements in all, are waiting when the end is asked for.
       db.Terminate();
       EXPECT_EQ(db.Query("SELECT 1;", true), nullptr);  // terminating: refused
       held.release.Set();
       db.WaitFor();
       EXPECT_EQ(SqliteShell(file, "SELECT COUNT(*) FROM modules;"), "100\n");
       EXPECT_EQ(SqliteShell(file, "PRAGMA freelist_count;"), "0\n");
     }},
    {"a file that is no database: ready, no rows, left byte for byte",
     [](const std::filesystem::path& file) {
       std::string text;
       // The 200 lines come to 6090 bytes, well beyond the 100-byte header by which SQLite
       // recognises a database.
       for (int k = 0; k < 200; ++k) text += "This is a text file, line " + std::to_string(k) + ".\n";
       std::ofstream(file, std::ios::binary) << text;
       {
         DBThread db(file);
         const auto start = std::chrono::steady_clock::now();
         db.WaitReady();
         // WaitReady has to return after a failed opening as well, or the program would hang at
         // its start.
         EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
         EXPECT_FALSE(db.Opened());
         EXPECT_TRUE(db.Rows("SELECT COUNT(*) FROM tips").empty());
         db.Query("INSERT INTO tips (tip) VALUES('x');", false);
       }
       // The worker was destroyed at the end of the inner block, so the comparison also covers
       // what it does on closing.
       EXPECT_EQ(test::FileBytes(file), text);
     }},
    {"a waited statement that times out still runs, later",
     [](const std::filesystem::path& file) {
       DBThread db(file);
       db.WaitReady();
       // Shortened so that the time-out below comes after 50 ms instead of the full kQueryWait.
       db.SetQueryWait(std::chrono::milliseconds(50));
       HeldWorker held;
       held.Hold(db);
       // nullptr here means only that the wait ran out; the statement stays in the queue.
       EXPECT_EQ(db.Query("INSERT INTO tips (tip) VALUES('late');", true), nullptr);
       held.release.Set();
       // The normal wait has to be back before Rows, whose answer comes only after the late insert
       // has run.
       db.SetQueryWait(DBThread::kQueryWait);
       const auto rows = db.Rows("SELECT tip FROM tips;");
       ASSERT_EQ(rows.size(), 1u);
       EXPECT_EQ(rows[0][0], "late");
     }},
};

TEST(LibraryDatabase, EdgeCases) {
  for (const EdgeCase& edge : kEdgeCases) {
    SCOPED_TRACE(edge.name);
    TempFolder folder;
    // An ASSERT that fails inside a case leaves only that case's lambda, so the remaining cases
    // still run.
    edge.run(folder / "VQ2.db");
  }
}

// Three threads send at once, waiting and not; run in the ThreadSanitizer build too.
TEST(LibraryDatabase, ThreeSendingThreads) {
  TempFolder folder;
  const auto file = folder / "VQ2.db";
  DBThread db(file);
  db.WaitReady();
  std::vector<std::thread> senders;
  for (int t = 0; t < 3; ++t) {
    senders.emplace_back([&db, t] {
      for (int k = 0; k < 40; ++k) {
        // Thread and counter make each name unique, for example "/m/2-39.it", so each look-up must
        // find exactly one row.
        const std::string name = "/m/" + std::to_string(t) + "-" + std::to_string(k) + ".it";
        db.Query("INSERT INTO modules (id,filename,usecount) VALUES(NULL,?,1);", {name}, false);
        const auto rows = db.Rows("SELECT id FROM modules WHERE filename=?;", {name});
        EXPECT_EQ(rows.size(), 1u);  // a sender's statements run in its order
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  // 3 threads times 40 inserts give 120, and the limit of 500 cuts nothing off. The inserts set
  // usecount to 1 because unused modules are not listed.
  EXPECT_EQ(LibraryQueries(db).FavouriteModules(500).size(), 120u);
}

TEST(LibraryDatabase, TheMenuStatements) {
  TempFolder folder;
  const auto file = folder / "VQ2.db";
  {
    // This first worker only creates the tables, and it is gone before SqliteShell writes the
    // sample rows.
    DBThread db(file);
    db.WaitReady();
  }
  // Row ids follow the order of insertion. b.xm has more uses but a.it the later date, so
  // favourites and recent modules must come out in opposite orders; never.s3m has the latest date
  // but no use and must be in neither.
  SqliteShell(file,
              "INSERT INTO modules VALUES(NULL,'/m/b.xm',7,'Unknown','B',3,'2026-01-02 00:00:00');"
              "INSERT INTO modules VALUES(NULL,'/m/a.it',7,'Unknown','A',1,'2026-01-03 00:00:00');"
              "INSERT INTO modules VALUES(NULL,'/m/never.s3m',0,'Unknown','N',0,'2026-01-04 00:00:00');"
              "INSERT INTO plugins VALUES(NULL,'-3','/p/zeta.so','zeta','V',1,'Effect',NULL,0,5,'');"
              "INSERT INTO plugins VALUES(NULL,'0','/p/broken.so','','',0,'',NULL,-1,0,'');"
              "INSERT INTO plugins VALUES(NULL,'9','/p/alpha.so','Alpha','V',1,'Synth',NULL,0,0,'');");
  DBThread db(file);
  db.WaitReady();
  LibraryQueries q(db);
  EXPECT_EQ(q.FavouriteModules(10), (std::vector<LibraryItem>{{1, "/m/b.xm"}, {2, "/m/a.it"}}));
  EXPECT_EQ(q.FavouriteModules(1), (std::vector<LibraryItem>{{1, "/m/b.xm"}}));
  EXPECT_EQ(q.RecentModules(10), (std::vector<LibraryItem>{{2, "/m/a.it"}, {1, "/m/b.xm"}}));
  EXPECT_EQ(q.ModuleFile(3), "/m/never.s3m");
  EXPECT_EQ(q.ModuleFile(99), std::nullopt);
  // All three modules carry the author name "Unknown", so a count of two shows that authors are
  // told apart by id, 7 and 0.
  EXPECT_EQ(q.Authors().size(), 2u);
  EXPECT_EQ(q.ModulesOfAuthor(7), (std::vector<LibraryItem>{{2, "/m/a.it"}, {1, "/m/b.xm"}}));
  EXPECT_TRUE(q.AnyPluginKnown());
  // Alpha has no use yet and the unreadable library has flags -1, which leaves zeta alone.
  EXPECT_EQ(q.MostUsedPlugins(), (std::vector<LibraryItem>{{1, "zeta"}}));
  // The initial is given in upper case: "zeta" is listed under "Z".
  EXPECT_EQ(q.PluginsByCategoryAndInitial(),
            (std::vector<DBQuery::Row>{{"1", "Effect", "Z", "zeta"}, {"3", "Synth", "A", "Alpha"}}));
  EXPECT_EQ(q.PluginsByCategoryAndVendor().size(), 2u);  // the unreadable library is in no list
  EXPECT_EQ(q.PluginList().size(), 2u);
  EXPECT_EQ(q.PluginFile(3), "/p/alpha.so");
  EXPECT_EQ(q.LookUpPluginFile("-3"), "/p/zeta.so");
  // 3 is Alpha's row id, but its unique id is 9; the look-up must not mix up the two.
  EXPECT_EQ(q.LookUpPluginFile("3"), std::nullopt);
  q.SetPluginCategory(3, "/p/alpha.so", "Mine");
  // The row id exists but the file differs, so the category must stay "Mine".
  q.SetPluginCategory(3, "/p/other.so", "Not this");
  q.DeletePlugin(1, "/p/elsewhere.so");  // id and file must both match
  EXPECT_EQ(q.PluginList(), (std::vector<DBQuery::Row>{{"3", "Alpha", "Mine", "/p/alpha.so"},
                                                       {"1", "zeta", "Effect", "/p/zeta.so"}}));
  q.ClearPlugins();
  EXPECT_FALSE(q.AnyPluginKnown());
}

TEST(LibraryDatabase, TheProgramsFileIsCopiedFromTheShippedOneWhenMissing) {
  TempFolder user;
  TempFolder program;
  // The variable and the program folder apply to the whole process, so both are saved here and put
  // back at the end for the tests that follow.
  const std::string saved_user = getenv("SORVINAXEL_USER_DIR") ? getenv("SORVINAXEL_USER_DIR") : "";
  setenv("SORVINAXEL_USER_DIR", user.Path().c_str(), 1);
  const auto previous = ProgramFolder();
  SetProgramFolder(program.Path());
  // The shipped file gets the tips table alone, so any other table seen later was added by the
  // worker.
  SqliteShell(program / "VQ2.db",
              std::string(kLibraryTables[3].script) + "INSERT INTO tips (tip) VALUES('Shipped');");
  {
    auto db = CreateLibraryDatabase();
    db->WaitReady();
    LibraryQueries queries(*db);
    EXPECT_EQ(queries.TipCount(), 1);
    // The tip can only have come from the shipped file, as the user folder started out empty.
    EXPECT_EQ(queries.Tip(0), "Shipped");
    EXPECT_FALSE(queries.AnyPluginKnown());
  }
  // The copy has gained the three missing tables, which makes four.
  EXPECT_EQ(SqliteShell(user / "VQ2.db", "SELECT COUNT(*) FROM sqlite_master WHERE type='table';"), "4\n");
  // The shipped file is only read.
  EXPECT_EQ(SqliteShell(program / "VQ2.db", "SELECT COUNT(*) FROM sqlite_master WHERE type='table';"), "1\n");
  SetProgramFolder(previous);
  setenv("SORVINAXEL_USER_DIR", saved_user.c_str(), 1);
}

}  // namespace
}  // namespace sorv
