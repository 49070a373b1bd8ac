// The connection wrapper over real database files in temporary folders. The
// files are opened through the same run-time binding of the system's SQLite
// and checked afterwards through a second connection.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "basictools/Log.h"
#include "jucekorvanelib/PresetBrowser/Database.h"

namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::Database;
using Korvane::JuceKorvaneLib::DatabaseError;
using Korvane::JuceKorvaneLib::ScopedTransaction;

// Gives a test its own folder and the name of a database file in it, but holds no connection. The
// bodies open their Database objects themselves, since when a connection starts and ends, and how
// many are open at once, is part of what they check. The helpers are static and take the
// connection, so one query can be put to the first or to a second one.
class DatabaseTest : public ::testing::Test
{
protected:
    // The test name and the process id together name the folder, so neither two tests nor two runs
    // at the same time share a database. The path names a file that does not exist yet; the first
    // Database opened on it creates it.
    void SetUp() override
    {
        // The pointer is not null while a test is running, and that includes its SetUp.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 ("qv-database-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // A run that ended early may have left a folder of this name. It is removed before the new
        // one is made, because an old db.db3 would make "creates the file" tests start from
        // existing tables.
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "db.db3").string();
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not turn a passed test into a failed one. Connections declared in the test body are
        // closed by then, as the body's locals end before TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Every row's columns as texts, through the prepared form.
    static std::vector<std::vector<std::string>> Rows(Database& db, const std::string& sql,
                                                      const std::vector<Database::Value>& values = {})
    {
        std::vector<std::vector<std::string>> rows;
        // Returning true asks for the next row. The texts are copied out inside the callback, so
        // the result does not depend on the row object afterwards.
        const int rc = db.Execute(sql, values, [&rows](const Database::Row& row) {
            std::vector<std::string> texts;
            // NULL gets a marker of its own and so stays apart from an empty text.
            for (int i = 0; i < row.ColumnCount(); ++i)
                texts.push_back(row.IsNull(i) ? "<null>" : row.GetText(i));
            rows.push_back(texts);
            return true;
        });
        // A fatal ASSERT needs a function without a return value, so a failure is recorded here
        // and the rows read so far are still handed back.
        EXPECT_EQ(rc, Database::kOk) << sql;
        return rows;
    }
    // Takes the first column of the last row. No row and an empty text both give "", so a caller
    // that must tell them apart uses Rows.
    static std::string Text(Database& db, const std::string& sql)
    {
        const auto rows = Rows(db, sql);
        return rows.empty() || rows.back().empty() ? std::string() : rows.back()[0];
    }

    fs::path folder;
    std::string path;
};

// Opens the same file twice, one connection after the other, to separate what is kept in the file
// (journal mode, tables, rows) from what has to be set for a connection (the cache size).
TEST_F(DatabaseTest, CreatesAWriteAheadLoggedFileThatASecondConnectionReads)
{
    {
        // The capture and the debug level have to be in place before the connection is made,
        // because the log lines under test are written while it opens.
        PresetTest::LogCapture log;
        ::CLog::GetInstance().SetCategoryLevel("database", kLogDebug);
        Database db(path);
        ASSERT_TRUE(db.IsOpen());
        // The opening is in the log before its pragmas.
        const std::vector<std::string> lines = log.Lines();
        const auto opened = std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return l.find("openDatabase") != std::string::npos; });
        const auto pragma = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("[execute] PRAGMA journal_mode") != std::string::npos;
        });
        EXPECT_NE(opened, lines.end());
        EXPECT_LT(opened - lines.begin(), pragma - lines.begin());
        EXPECT_EQ(db.Execute("CREATE TABLE Packs (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE)"), Database::kOk);
        EXPECT_EQ(db.Execute("INSERT INTO Packs (name) VALUES ('Factory')"), Database::kOk);
        // A negative cache_size counts KiB instead of pages, here 20000 KiB.
        EXPECT_EQ(Text(db, "PRAGMA cache_size"), "-20000");
    }
    // The first connection ended with the block above. Without this check the next opening could
    // create a new file and hide that the first one was never written.
    ASSERT_TRUE(fs::exists(path));
    PresetTest::LogCapture reopened;
    ::CLog::GetInstance().SetCategoryLevel("database", kLogDebug);
    Database second(path);
    // The file is already in write-ahead mode: only the cache is set again.
    const std::vector<std::string> lines = reopened.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("journal_mode=WAL") != std::string::npos; }),
              0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("cache_size=-20000") != std::string::npos; }),
              1);
    EXPECT_EQ(Text(second, "PRAGMA journal_mode"), "wal");  // kept in the file
    EXPECT_EQ(Text(second, "PRAGMA integrity_check"), "ok");
    // The UNIQUE column also gets an automatic index in sqlite_master; the condition on the type
    // keeps it out of the result.
    EXPECT_EQ(Rows(second, "SELECT name FROM sqlite_master WHERE type = 'table'"),
              (std::vector<std::vector<std::string>>{{"Packs"}}));
    EXPECT_EQ(second.ExecuteInt("SELECT count(*) FROM Packs"), 1);
}

TEST_F(DatabaseTest, AFileThatCannotBeCreatedRaisesTheDatabaseError)
{
    // SQLite creates a missing file but not a missing folder, so this opening has to fail.
    const std::string missing = (folder / "no such folder" / "db.db3").string();
    // A caught error can be examined for its text and code, which a plain check that something was
    // thrown would not allow. FAIL leaves the test if the constructor returns.
    try {
        Database db(missing);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("Failed to open/create database : " + missing), std::string::npos)
            << error.what();
        EXPECT_NE(error.GetCode(), 0);
    }
}

// Sends awkward texts through placeholders and expects the same bytes back, then checks that bound
// values do not reach the log and that numbers and NULL keep their kind.
TEST_F(DatabaseTest, BoundValuesAreStoredAndFoundUnchanged)
{
    Database db(path);
    ASSERT_EQ(db.Execute("CREATE TABLE Packs (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE)"), Database::kOk);
    // The list covers quotes, both LIKE wildcards, a statement end, the empty text and UTF-8
    // bytes. The text with a zero byte needs its length of 9 given; built from the literal alone
    // it would end after "Emb".
    const std::vector<std::string> names = {
        "Rock 'n' Roll", "100% Pure", "Under_score", "'; DROP TABLE Packs; --", "Quote \" inside", "",
        std::string("Emb\0edded", 9), "\xc3\xa9t\xc3\xa9",
    };
    for (const std::string& name : names)
        EXPECT_EQ(db.Execute("INSERT INTO Packs (name) VALUES (?)", {name}), Database::kOk) << name;
    EXPECT_EQ(db.ExecuteInt("SELECT count(*) FROM Packs"), static_cast<int>(names.size()));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto found = Rows(db, "SELECT name FROM Packs WHERE name = ?", {name});
        // Fatal, because the next line indexes the first row.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0][0], name);
    }
    // The log shows the statement with its placeholders, never the value.
    {
        PresetTest::LogCapture log;
        ::CLog::GetInstance().SetCategoryLevel("database", kLogDebug);
        EXPECT_EQ(db.Execute("INSERT INTO Packs (name) VALUES (?)", {std::string("Secret Bank")}), Database::kOk);
        // The same name again breaks the UNIQUE rule. That puts the failure message in the log as
        // well, and the value must be missing from it too.
        EXPECT_NE(db.Execute("INSERT INTO Packs (name) VALUES (?)", {std::string("Secret Bank")}),
                  Database::kOk);
        EXPECT_TRUE(log.Contains("[execute] INSERT INTO Packs (name) VALUES (?)"));
        EXPECT_TRUE(log.Contains("query failed"));
        EXPECT_FALSE(log.Contains("Secret"));
        // Takes the extra row out again, so that the LIKE count below is compared with the eight
        // names alone.
        db.Execute("DELETE FROM Packs WHERE name = ?", {std::string("Secret Bank")});
    }
    // A bound value stays a value: as a LIKE pattern "%" still matches all.
    EXPECT_EQ(db.ExecuteInt("SELECT count(*) FROM Packs WHERE name LIKE ?", {std::string("%")}),
              static_cast<int>(names.size()));
    // Integers, reals and NULL bind and read back as themselves.
    const auto mixed = Rows(db, "SELECT ?, ?, ?, typeof(?)",
                            {int64_t{-42}, 2.5, nullptr, std::string("7")});
    // The text "7" looks like a number, yet typeof answers "text": the value was bound with its
    // own type and not guessed from its content.
    EXPECT_EQ(mixed, (std::vector<std::vector<std::string>>{{"-42", "2.5", "<null>", "text"}}));
}

// Checks the two places where text is converted by hand: doubling apostrophes for a quoted
// literal, and reading a result column as an integer.
TEST_F(DatabaseTest, EscapedTextAndAtoiReadings)
{
    struct Case
    {
        const char* text;
        const char* escaped;
    };
    // Each apostrophe becomes two and the other characters stay, so the two in "''" turn into
    // four. A text that is already escaped is thus escaped again if it is passed a second time.
    const Case escapes[] = {{"", ""}, {"plain", "plain"}, {"Rock 'n' Roll", "Rock ''n'' Roll"},
                            {"''", "''''"}, {"'; DROP TABLE Packs; --", "''; DROP TABLE Packs; --"}};
    Database db(path);
    for (const Case& c : escapes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Database::EscapeString(c.text), c.escaped);
        // The escaped text inside quotes is read back as the original.
        EXPECT_EQ(Text(db, std::string("SELECT '") + Database::EscapeString(c.text) + "'"), c.text);
    }

    struct IntCase
    {
        const char* sql;
        int expected;
    };
    // ExecuteInt reads like atoi: blanks are skipped, leading digits count ("42x" gives 42), and
    // text without digits gives 0. NULL and a result without rows give 0 too, so 0 does not prove
    // that a row was there. With several rows the last one wins: 3, then 9, gives 9.
    const IntCase ints[] = {{"SELECT 41 + 1", 42},      {"SELECT 'abc'", 0},      {"SELECT '42x'", 42},
                            {"SELECT NULL", 0},         {"SELECT 1 WHERE 0", 0},  {"SELECT 3 UNION ALL SELECT 9", 9},
                            {"SELECT '  -17'", -17}};
    for (const IntCase& c : ints)
        EXPECT_EQ(db.ExecuteInt(c.sql), c.expected) << c.sql;
}

// Runs a throwing row reader through both forms of Execute. SQLite is C code that an exception
// must not cross, so the wrapper has to catch it at the callback and report kError instead.
TEST_F(DatabaseTest, ACallbackExceptionStopsTheQueryAndLeavesTheConnectionUsable)
{
    Database db(path);
    ASSERT_EQ(db.Execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3)"), Database::kOk);
    struct Seen
    {
        int rows = 0;
    } seen;
    // This form has no captures; its counter arrives through the user pointer.
    auto throwing = [](void* user, int, char**, char**) -> int {
        ++static_cast<Seen*>(user)->rows;
        throw std::runtime_error("row reader failed");
    };
    EXPECT_EQ(db.Execute("SELECT a FROM t", throwing, &seen), Database::kError);
    EXPECT_EQ(seen.rows, 1);  // stopped at the first row

    int preparedRows = 0;
    // The empty braces are the list of bound values and select the prepared form, whose callback
    // may capture.
    EXPECT_EQ(db.Execute("SELECT a FROM t", {},
                         [&preparedRows](const Database::Row&) -> bool {
                             ++preparedRows;
                             throw std::logic_error("row reader failed");
                         }),
              Database::kError);
    EXPECT_EQ(preparedRows, 1);
    // 1 + 2 + 3 = 6: neither stopped query left the connection unable to run the next statement or
    // changed the rows.
    EXPECT_EQ(db.ExecuteInt("SELECT sum(a) FROM t"), 6);
}

// Writes the rows 1 to 4 under different endings of the guard and looks at the survivors through a
// second connection, which sees committed rows only.
TEST_F(DatabaseTest, TransactionsCommitRollBackAndDoNotNest)
{
    Database db(path);
    ASSERT_EQ(db.Execute("CREATE TABLE t (a INTEGER)"), Database::kOk);
    {
        ScopedTransaction transaction(db);
        ASSERT_TRUE(transaction.IsActive());
        db.Execute("INSERT INTO t VALUES (1)");
        // SQLite refuses a BEGIN inside an open transaction, so this guard stays inactive. It is
        // destroyed before the outer one and must not roll anything back; row 1 has to survive.
        ScopedTransaction inner(db);  // the connection has one open already
        EXPECT_FALSE(inner.IsActive());
        EXPECT_FALSE(inner.Commit());
        EXPECT_TRUE(transaction.Commit());
    }
    // The exception leaves the block before any Commit, so it is the guard's destructor that takes
    // row 2 back.
    try {
        ScopedTransaction transaction(db);
        db.Execute("INSERT INTO t VALUES (2)");
        throw std::runtime_error("cut off");
    } catch (const std::runtime_error&) {
    }
    {
        ScopedTransaction transaction(db);
        db.Execute("INSERT INTO t VALUES (3)");
        transaction.CommitAndBegin();  // a finished batch stays
        db.Execute("INSERT INTO t VALUES (4)");
    }  // the unfinished one goes
    Database second(path);
    // Rows 1 and 3 were committed. Row 2 was lost to the exception and row 4 to the missing last
    // Commit.
    EXPECT_EQ(Rows(second, "SELECT a FROM t ORDER BY a"), (std::vector<std::vector<std::string>>{{"1"}, {"3"}}));
    EXPECT_EQ(Text(second, "PRAGMA integrity_check"), "ok");
    // After the guards the connection takes a new transaction.
    ScopedTransaction again(db);
    EXPECT_TRUE(again.IsActive());
}

// Keeps a transaction with an uncommitted row open on the main thread while a worker uses the same
// Database object. The object must hand the worker its own connection, or the worker would see the
// row and could not begin a transaction.
TEST_F(DatabaseTest, AWorkerThreadsStatementsStayOutOfTheMainConnectionsTransaction)
{
    Database db(path);
    ASSERT_EQ(db.Execute("CREATE TABLE t (a INTEGER)"), Database::kOk);
    ScopedTransaction mainTransaction(db);
    ASSERT_TRUE(mainTransaction.IsActive());
    db.Execute("INSERT INTO t VALUES (1)");

    // The start value -1 means that the worker did not get to its count, and -2 is stored if its
    // transaction was not active. Neither can be mistaken for the expected 0.
    std::atomic<int> workerSees{-1};
    std::atomic<bool> workerHadOwnConnection{false};
    // GetConnection answers for the calling thread, so the main handle is read here and compared
    // inside the worker.
    sqlite3* const mainConnection = db.GetConnection();
    std::thread worker([&] {
        db.OpenThreadConnection();
        workerHadOwnConnection = db.GetConnection() != nullptr && db.GetConnection() != mainConnection;
        // Its own connection sees only committed rows and takes its own
        // transaction marks.
        {
            // The inner block ends this transaction before the thread's connection is closed.
            ScopedTransaction own(db);
            workerSees = own.IsActive() ? db.ExecuteInt("SELECT count(*) FROM t") : -2;
        }
        db.CloseThreadConnection();
    });
    // The join comes before the results are read and before the commit, so the worker's count is
    // certain to fall within the open transaction.
    worker.join();
    EXPECT_TRUE(workerHadOwnConnection);
    EXPECT_EQ(workerSees, 0);
    EXPECT_TRUE(mainTransaction.Commit());
    EXPECT_EQ(db.ExecuteInt("SELECT count(*) FROM t"), 1);
}

TEST_F(DatabaseTest, AThreadConnectionThatCannotBeOpenedRaisesAndIsNotKept)
{
    Database db(path);
    ASSERT_EQ(db.Execute("CREATE TABLE t (a INTEGER)"), Database::kOk);
    // The file's name now leads to a folder; the main connection keeps the
    // file it has open.
    fs::rename(path, folder / "moved.db3");
    // A folder under the file's name makes a new opening fail, while the connection opened earlier
    // goes on working.
    fs::create_directory(path);
    sqlite3* const mainConnection = db.GetConnection();
    // Plain variables are enough here: the worker writes them and the main thread reads them after
    // the join.
    std::string message;
    int code = Database::kOk;
    bool onMain = false;
    std::thread worker([&] {
        try {
            db.OpenThreadConnection();
        } catch (const DatabaseError& error) {
            message = error.what();
            code = error.GetCode();
        }
        // After the failed opening the thread must fall back to the main connection instead of
        // holding a broken handle.
        onMain = db.GetConnection() == mainConnection;
    });
    worker.join();
    // rfind from position 0 finds the text only at the very start, so this checks a prefix. What
    // follows the last colon is left open.
    EXPECT_EQ(message.rfind("Failed to open/create database : " + path + " : ", 0), 0u) << message;
    EXPECT_NE(code, Database::kOk);
    EXPECT_TRUE(onMain) << "the failed handle was kept for the thread";
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES (1)"), Database::kOk);
}

// Two Database objects on one file compete for the write lock. The refused one must give up with
// kBusy after a limited number of tries and work again once the lock is free.
TEST_F(DatabaseTest, AHeldWriteLockAnswersBusyAfterTheRetries)
{
    Database db(path);
    ASSERT_EQ(db.Execute("CREATE TABLE t (a INTEGER)"), Database::kOk);
    Database holder(path);
    // IMMEDIATE takes the write lock at once instead of at the first write, and SQLite allows one
    // writer at a time.
    ASSERT_EQ(holder.Execute("BEGIN IMMEDIATE"), Database::kOk);
    ASSERT_EQ(holder.Execute("INSERT INTO t VALUES (1)"), Database::kOk);

    EXPECT_EQ(db.Execute("INSERT INTO t VALUES (2)"), Database::kBusy);
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES (?)", {int64_t{3}}), Database::kBusy);
    // Every try runs the whole text again: the row of its first statement
    // counts the tries.
    int tries = 0;
    // Returning 0 lets the statement go on; another value would make SQLite abort it.
    const auto count = [](void* user, int, char**, char**) -> int {
        ++*static_cast<int*>(user);
        return 0;
    };
    EXPECT_EQ(db.Execute("SELECT 1; INSERT INTO t VALUES (5)", count, &tries), Database::kBusy);
    // One row per run gives four runs: the first and three repeats. Statements placed before the
    // refused one are therefore repeated as well.
    EXPECT_EQ(tries, 4);
    EXPECT_EQ(holder.Execute("ROLLBACK"), Database::kOk);
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES (4)"), Database::kOk);
    // 1 was rolled back and 2, 3 and 5 were refused, which leaves the row written after the
    // release.
    EXPECT_EQ(Rows(holder, "SELECT a FROM t"), (std::vector<std::vector<std::string>>{{"4"}}));
}

TEST_F(DatabaseTest, EmptyDatabaseDropsEveryTableAndIndex)
{
    Database db(path);
    // The table with a blank in its name can be dropped only if its name is quoted in the
    // statement that drops it.
    ASSERT_EQ(db.Execute("CREATE TABLE Packs (name TEXT); CREATE INDEX Packs_name ON Packs (name);"
                         "CREATE TABLE \"Odd Name\" (a TEXT); INSERT INTO Packs VALUES ('x')"),
              Database::kOk);
    EXPECT_TRUE(db.EmptyDatabase());
    Database second(path);
    // Names that begin with "sqlite_" belong to SQLite itself and are not counted.
    EXPECT_EQ(second.ExecuteInt("SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"), 0);
    EXPECT_EQ(Text(second, "PRAGMA integrity_check"), "ok");
    // Still a usable database afterwards.
    EXPECT_EQ(db.Execute("CREATE TABLE Packs (name TEXT)"), Database::kOk);
}

}  // namespace
