/*
 * Wraps SQLite, loaded at run time through a table of function pointers, behind a main connection
 * and optional connections per thread. A statement goes to the calling thread's connection, or to
 * the main one if it has none, and is retried while the database is busy. Failures of statements
 * come back as result codes, whereas a failed open throws. One mutex guards the connection map and
 * the set of connections with an open transaction; ScopedTransaction uses that set to refuse
 * nesting.
 */
#include "jucekorvanelib/PresetBrowser/Database.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "basictools/Log.h"
#include "basictools/SystemTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kCategory = "database";
constexpr int kBusyTimeoutMs = 1000;
constexpr int kBusyRetries = 3;
constexpr auto kBusyPause = std::chrono::milliseconds(50);

// The first of the database's folder and files (the database, its
// write-ahead log and the log's index) that exists and that this process
// cannot write with its effective user id; empty when there is none. SQLite
// opens a database it cannot write read-only, and a reader that cannot write
// the log's index waits for a writer to mend an index that does not match the
// log (a copy taken while an instance wrote, one left by a crash): about ten
// seconds on every statement, and the schema check runs dozens of them.
std::string FirstNotWritable(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path file(path);
    // A bare file name such as presets.db has no parent path and is checked against the current
    // folder. The folder needs write and search rights because SQLite creates the log files beside
    // the database. A folder that does not exist passes here and is left for the open to report.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code ec;
    if (fs::exists(folder, ec) && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return folder.string();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string part = path + suffix;
        // The link itself is examined, not its target, so a dangling link counts as existing and
        // is then reported when the access check follows it. A file that is simply absent passes,
        // since SQLite can create it.
        const bool exists = fs::exists(fs::symlink_status(part, ec));
        if (exists && ::faccessat(AT_FDCWD, part.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
            return part;
    }
    return {};
}

}  // namespace

// The SQLite functions, resolved from the library loaded at run time: first
// the connection, text statement and checkpoint entry points, then those of
// the prepared form with bound values.
struct Database::Api
{
    // The pointers below lead into this library, so it has to stay loaded for as long as any of
    // them may be called.
    SharedLibrary sharedSQLite;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_open) open = nullptr;
    decltype(&sqlite3_busy_timeout) busyTimeout = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    // The exec form whose row callback also takes one int per column, which
    // some builds export; nothing calls it.
    void* execBlob = nullptr;
    decltype(&sqlite3_free) free = nullptr;
    decltype(&sqlite3_wal_checkpoint_v2) walCheckpoint = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_prepare) prepareLegacy = nullptr;
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_bind_blob) bindBlob = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_bind_null) bindNull = nullptr;
    decltype(&sqlite3_bind_int64) bindInt = nullptr;
    decltype(&sqlite3_bind_double) bindDouble = nullptr;
    decltype(&sqlite3_bind_text) bindText = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_int64) columnInt = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;

    // The cast accepts whatever address the name yields, so the compiler cannot notice a name
    // paired with the wrong pointer. Keep each pair in Load matched by hand.
    template <typename F>
    bool Resolve(F& function, const char* name)
    {
        function = reinterpret_cast<F>(sharedSQLite.GetSymbol(name));
        return function != nullptr;
    }

    enum class Loaded { kYes, kNoLibrary, kNoFunctions };

    Loaded Load()
    {
        if (!sharedSQLite.LoadLib(kLibraryName))
            return Loaded::kNoLibrary;
        // The &= form does not short-circuit, so every lookup runs even after one has failed. A
        // single missing function makes the whole load fail, except for execBlob, whose result is
        // left out of the tally.
        bool all = true;
        all &= Resolve(close, "sqlite3_close");
        all &= Resolve(open, "sqlite3_open");
        all &= Resolve(busyTimeout, "sqlite3_busy_timeout");
        all &= Resolve(exec, "sqlite3_exec");
        execBlob = sharedSQLite.GetSymbol("sqlite3_exec_blob");
        all &= Resolve(free, "sqlite3_free");
        all &= Resolve(walCheckpoint, "sqlite3_wal_checkpoint_v2");
        all &= Resolve(errmsg, "sqlite3_errmsg");
        all &= Resolve(prepareLegacy, "sqlite3_prepare");
        all &= Resolve(prepare, "sqlite3_prepare_v2");
        all &= Resolve(bindBlob, "sqlite3_bind_blob");
        all &= Resolve(step, "sqlite3_step");
        all &= Resolve(finalize, "sqlite3_finalize");
        all &= Resolve(columnBytes, "sqlite3_column_bytes");
        all &= Resolve(columnBlob, "sqlite3_column_blob");
        all &= Resolve(bindNull, "sqlite3_bind_null");
        all &= Resolve(bindInt, "sqlite3_bind_int64");
        all &= Resolve(bindDouble, "sqlite3_bind_double");
        all &= Resolve(bindText, "sqlite3_bind_text");
        all &= Resolve(columnCount, "sqlite3_column_count");
        all &= Resolve(columnType, "sqlite3_column_type");
        all &= Resolve(columnInt, "sqlite3_column_int64");
        all &= Resolve(columnDouble, "sqlite3_column_double");
        all &= Resolve(columnText, "sqlite3_column_text");
        return all ? Loaded::kYes : Loaded::kNoFunctions;
    }

    static constexpr const char* kLibraryName = "sqlite";
};

// ---- rows of prepared statements ----

int Database::Row::ColumnCount() const { return mDb.mApi->columnCount(mStatement); }

// Ask this before reading the value: SQLite gives 0 for a NULL read as a number, and the column's
// type is no longer defined once a read has converted it.
bool Database::Row::IsNull(int column) const { return mDb.mApi->columnType(mStatement, column) == SQLITE_NULL; }

int64_t Database::Row::GetInt(int column) const { return mDb.mApi->columnInt(mStatement, column); }

double Database::Row::GetDouble(int column) const { return mDb.mApi->columnDouble(mStatement, column); }

// The view points into SQLite's own memory and ends with the next step or finalize, or with a
// conversion of the same column. Use it within the row callback only; GetText gives a copy that
// outlives the row.
std::string_view Database::Row::GetTextView(int column) const
{
    const unsigned char* text = mDb.mApi->columnText(mStatement, column);
    if (text == nullptr)
        return {};
    // The length is asked after the text, because fetching the text may convert the value and
    // change its byte count. Using the length also keeps any zero bytes inside the text.
    const int bytes = mDb.mApi->columnBytes(mStatement, column);
    return {reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)};
}

std::string Database::Row::GetText(int column) const
{
    const unsigned char* text = mDb.mApi->columnText(mStatement, column);
    if (text == nullptr)
        return {};
    const int bytes = mDb.mApi->columnBytes(mStatement, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// ---- connections ----

Database::Database(const std::string& path) : mPath(path), mApi(std::make_unique<Api>())
{
    // A library that cannot be loaded is logged and leaves an object without a connection, while a
    // database that cannot be opened makes the constructor throw.
    switch (mApi->Load()) {
    case Api::Loaded::kYes: break;
    case Api::Loaded::kNoLibrary:
        // The library is the system's own, found by the system loader (no
        // folder a user can write is searched for it).
        KLOG(kCategory, kLogError,
             "Condition failed  => loadLibrarySuccess = mSharedSQLite.LoadLib(sqlite_lib_path.c_str(), false)\n"
             "in file : ",
             CLog::ShortName(__FILE__, "/\\"), ":", __LINE__, "\n", "Failed to load sqlite dynamic library from ",
             Api::kLibraryName);
        KLOG(kCategory, kLogError, "The system loader's answer for ", Api::kLibraryName, ": ",
             mApi->sharedSQLite.GetLastError());
        return;
    case Api::Loaded::kNoFunctions:
        KLOG(kCategory, kLogError, "Failed to load sqlite functions");
        return;
    }
    openDatabase(path);
}

void Database::openDatabase(const std::string& path)
{
    KLOG(kCategory, kLogNotice, "openDatabase");
    // Checked before SQLite sees the path, because its open would succeed read-only and the
    // trouble would show only in later statements.
    const std::string notWritable = FirstNotWritable(path);
    if (!notWritable.empty())
        throw DatabaseError("Failed to open/create database : " + path + " : " + notWritable +
                                " cannot be written by this user (the database is not opened read-only)",
                            SQLITE_READONLY);
    std::string error;
    int code = SQLITE_OK;
    sqlite3* connection = OpenConnection(error, code);
    if (connection == nullptr)
        throw DatabaseError("Failed to open/create database : " + path + " : " + error, code);
    // Set before the statements below, which reach the connection through GetConnection and its
    // fallback to this member.
    mMain = connection;

    std::string mode;
    // Captures nothing so that it converts to a C function pointer; the target string travels
    // through the user argument. Returning 0 tells SQLite to go on.
    auto keepText = [](void* user, int count, char** values, char**) -> int {
        if (count > 0 && values[0] != nullptr)
            *static_cast<std::string*>(user) = values[0];
        return 0;
    };
    // A mode that cannot be read is left alone.
    if (Execute("PRAGMA journal_mode", keepText, &mode) == kOk && mode != "wal" && mode != "WAL")
        Execute("PRAGMA journal_mode=WAL");
    // A negative size counts in KiB, so this allows about 20 MB of pages. The setting belongs to
    // this connection alone, whereas the write-ahead mode is stored in the database file and holds
    // for thread connections too.
    Execute("PRAGMA cache_size=-20000");
}

// Every thread connection is closed here, including those whose threads never called
// CloseThreadConnection, so no thread may still be using the object.
Database::~Database()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto& [id, connection] : mThreadConnections)
        CloseConnection(connection);
    mThreadConnections.clear();
    if (mMain != nullptr)
        CloseConnection(mMain);
    mMain = nullptr;
}

// Returns null on failure with the message and code filled in and nothing left to close. On
// success the caller owns the handle and has to pass it to CloseConnection.
sqlite3* Database::OpenConnection(std::string& error, int& code)
{
    sqlite3* connection = nullptr;
    code = mApi->open(mPath.c_str(), &connection);
    if (code != SQLITE_OK) {
        error = connection != nullptr ? mApi->errmsg(connection) : "out of memory";
        // The handle of a failed open is good for its message only.
        if (connection != nullptr)
            mApi->close(connection);
        return nullptr;
    }
    mApi->busyTimeout(connection, kBusyTimeoutMs);
    return connection;
}

// Call with mMutex held, as it changes the set of open transactions. The mark must go with the
// handle: a later connection could be given the same address and would seem to be in a transaction
// already.
void Database::CloseConnection(sqlite3* connection)
{
    mOpenTransactions.erase(connection);
    mApi->close(connection);
}

// Takes mMutex, which is not recursive, so it must not be called by code that already holds it.
sqlite3* Database::GetConnection()
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mThreadConnections.find(std::this_thread::get_id());
    return found != mThreadConnections.end() ? found->second : mMain;
}

// Calling it twice on one thread keeps the first connection. The thread that opened it must also
// be the one to close it, because the entry is found by the caller's own identifier.
void Database::OpenThreadConnection()
{
    if (!IsOpen())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mThreadConnections.count(std::this_thread::get_id()) != 0)
        return;
    std::string error;
    int code = SQLITE_OK;
    sqlite3* connection = OpenConnection(error, code);
    // No entry is kept for a failed open: a later thread given the same
    // identifier would take it for its own connection.
    if (connection == nullptr)
        throw DatabaseError("Failed to open/create database : " + mPath + " : " + error, code);
    mThreadConnections[std::this_thread::get_id()] = connection;
}

void Database::CloseThreadConnection()
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mThreadConnections.find(std::this_thread::get_id());
    if (found == mThreadConnections.end())
        return;
    CloseConnection(found->second);
    mThreadConnections.erase(found);
}

// The mark belongs to the connection, not the thread: threads with their own connections can each
// have a transaction, while those sharing the main one share a single mark.
bool Database::IsTransactionOpen(sqlite3* connection)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpenTransactions.count(connection) != 0;
}

void Database::SetTransactionOpen(sqlite3* connection, bool open)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (open)
        mOpenTransactions.insert(connection);
    else
        mOpenTransactions.erase(connection);
}

// Speaks for the calling thread's connection only; an error on another thread's connection does
// not appear here.
std::string Database::GetLastErrorMessage()
{
    if (!IsOpen())
        return {};
    const char* message = mApi->errmsg(GetConnection());
    return message != nullptr ? message : "Unknown sqlite error";
}

// ---- statements ----

namespace {

// The text form's row callback with the caller's own, so that an exception
// of the caller's callback stops the query instead of unwinding through
// SQLite's C frames.
struct GuardedCallback
{
    Database::RowCallback callback = nullptr;
    void* user = nullptr;
    bool threw = false;
};

// Returning 1 makes SQLite stop the query. The exception itself ends here and the caller sees only
// an error code, so a callback that must report more has to store it through its user pointer.
int CallGuarded(void* user, int count, char** values, char** names)
{
    auto* guarded = static_cast<GuardedCallback*>(user);
    try {
        return guarded->callback(guarded->user, count, values, names);
    } catch (...) {
        guarded->threw = true;
        return 1;
    }
}

}  // namespace

int Database::Execute(const std::string& sql, RowCallback callback, void* user)
{
    if (!IsOpen())
        return kNotOpen;
    return ExecuteOn(GetConnection(), sql, callback, user);
}

// Takes the connection explicitly so that a transaction can keep to the one it began on. The text
// may hold several statements, which SQLite runs in turn.
int Database::ExecuteOn(sqlite3* connection, const std::string& sql, RowCallback callback, void* user)
{
    if (!IsOpen())
        return kNotOpen;
    KLOG(kCategory, kLogNotice, "[execute] ", sql);
    GuardedCallback guarded{callback, user, false};
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kBusyPause);
        char* message = nullptr;
        rc = mApi->exec(connection, sql.c_str(), callback != nullptr ? CallGuarded : nullptr, &guarded, &message);
        // SQLite allocates this message and it has to be released on each attempt; the log below
        // reads the connection's own copy instead.
        if (message != nullptr)
            mApi->free(message);
        // Only a busy result is worth another try. A callback that threw is not run again, even
        // then.
        if (rc != SQLITE_BUSY || guarded.threw)
            break;
    }
    if (guarded.threw) {
        KLOG(kCategory, kLogNotice, "[execute] PREVIOUS CMD THROW");
        // The stop caused by the guard would otherwise surface as SQLITE_ABORT, the code for a
        // callback that asked to stop by itself.
        rc = SQLITE_ERROR;
    }
    if (rc != SQLITE_OK) {
        const char* message = mApi->errmsg(connection);
        KLOG(kCategory, kLogError, "[execute] query failed with error code ", rc, " (",
             message != nullptr ? message : "Unknown sqlite error", "): ", sql);
    }
    return rc;
}

// Makes one attempt and leaves retrying and logging to Execute. Only the first statement in the
// text is run, as the tail is not asked for.
int Database::ExecuteOnce(sqlite3* connection, const std::string& sql, const std::vector<Value>& values,
                          const RowReader& reader, bool& threw)
{
    sqlite3_stmt* statement = nullptr;
    int rc = mApi->prepare(connection, sql.c_str(), -1, &statement, nullptr);
    // Text with no statement in it, such as a lone comment, prepares without error but yields a
    // null handle; that is turned into SQLITE_ERROR.
    if (rc != SQLITE_OK || statement == nullptr) {
        if (statement != nullptr)
            mApi->finalize(statement);
        return rc != SQLITE_OK ? rc : SQLITE_ERROR;
    }
    for (size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i) {
        // SQLite numbers parameters from 1, so values[0] goes to the first question mark. A failed
        // bind ends the loop and also keeps the stepping loop from starting.
        const int index = static_cast<int>(i) + 1;
        const Value& value = values[i];
        if (std::holds_alternative<std::nullptr_t>(value))
            rc = mApi->bindNull(statement, index);
        else if (const auto* integer = std::get_if<int64_t>(&value))
            rc = mApi->bindInt(statement, index, *integer);
        else if (const auto* real = std::get_if<double>(&value))
            rc = mApi->bindDouble(statement, index, *real);
        else {
            const std::string& text = std::get<std::string>(value);
            // SQLITE_TRANSIENT has SQLite take its own copy, so the bound text does not depend on
            // the caller's string.
            rc = mApi->bindText(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    }
    while (rc == SQLITE_OK) {
        const int step = mApi->step(statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        // Without a reader the rows are still stepped through, so the statement runs to its end.
        if (!reader)
            continue;
        bool goOn = false;
        try {
            goOn = reader(Row(*this, statement));
        } catch (...) {
            threw = true;
            rc = SQLITE_ERROR;
            break;
        }
        if (!goOn) {
            // A reader that stops early makes the result SQLITE_ABORT, which Execute logs as a
            // failure and returns. Callers that want a plain kOk have to read on to the last row.
            rc = SQLITE_ABORT;
            break;
        }
    }
    // The step's own error is the result; finalize answers it again.
    mApi->finalize(statement);
    return rc;
}

int Database::Execute(const std::string& sql, const std::vector<Value>& values, const RowReader& reader)
{
    if (!IsOpen())
        return kNotOpen;
    KLOG(kCategory, kLogNotice, "[execute] ", sql);
    sqlite3* connection = GetConnection();
    bool threw = false;
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kBusyPause);
        rc = ExecuteOnce(connection, sql, values, reader, threw);
        if (rc != SQLITE_BUSY || threw)
            break;
    }
    if (threw) {
        KLOG(kCategory, kLogNotice, "[execute] PREVIOUS CMD THROW");
        rc = SQLITE_ERROR;
    }
    if (rc != SQLITE_OK) {
        const char* message = mApi->errmsg(connection);
        KLOG(kCategory, kLogError, "[execute] query failed with error code ", rc, " (",
             message != nullptr ? message : "Unknown sqlite error", "): ", sql);
    }
    return rc;
}

// The first column of the last row is taken. No row, a NULL, text that is not a number and a
// failed query all give 0, so the result cannot tell them apart.
int Database::ExecuteInt(const std::string& sql)
{
    std::string last;
    auto keep = [](void* user, int count, char** values, char**) -> int {
        if (count > 0 && values[0] != nullptr)
            *static_cast<std::string*>(user) = values[0];
        return 0;
    };
    Execute(sql, keep, &last);
    return std::atoi(last.c_str());
}

int Database::ExecuteInt(const std::string& sql, const std::vector<Value>& values)
{
    std::string last;
    Execute(sql, values, [&last](const Row& row) {
        if (row.ColumnCount() > 0 && !row.IsNull(0))
            last = row.GetText(0);
        return true;
    });
    return std::atoi(last.c_str());
}

// Doubles single quotes, so it's becomes it''s. The result fits only between single quotes in a
// statement; it does not suit names in double quotes, which EmptyDatabase handles itself.
std::string Database::EscapeString(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    return escaped;
}

bool Database::EmptyDatabase()
{
    if (!IsOpen())
        return false;
    KLOG(kCategory, kLogNotice, "EmptyDatabase");
    bool committed = false;
    {
        // The inner block ends the transaction before VACUUM, which SQLite refuses to run inside
        // one. If the commit fails, the destructor rolls the drops back at the closing brace.
        ScopedTransaction transaction(*this);
        auto dropAll = [this](const char* listing, const char* drop) {
            // The names are collected before anything is dropped, because SQLite will not drop a
            // table while a query on the same connection is still being read.
            std::vector<std::string> names;
            Execute(listing, {}, [&names](const Row& row) {
                names.push_back(row.GetText(0));
                return true;
            });
            for (const std::string& name : names) {
                std::string quoted;
                // A double quote inside a name is doubled, so a"b is sent as "a""b" and stays one
                // identifier.
                for (const char c : name)
                    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
                const std::string sql = std::string(drop) + "\"" + quoted + "\"";
                KLOG(kCategory, kLogDebug, drop, name);
                Execute(sql);
            }
        };
        dropAll("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' "
                "ORDER BY rootpage DESC",
                "DROP INDEX ");
        dropAll("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                "ORDER BY rootpage DESC",
                "DROP TABLE ");
        committed = transaction.Commit();
        if (!committed)
            KLOG(kCategory, kLogWarning, "Database was not cleaned correctly.");
    }
    Execute("VACUUM");
    return committed;
}

// A passive checkpoint copies what it can without waiting for others; a full one may wait for
// writers and readers under the connection's busy timeout. The frame counts and the result are
// dropped, so a caller learns nothing of a partial checkpoint.
void Database::WalCheckpoint(sqlite3* connection, bool passive)
{
    if (!IsOpen() || connection == nullptr)
        return;
    int logFrames = 0;
    int checkpointFrames = 0;
    mApi->walCheckpoint(connection, nullptr, passive ? SQLITE_CHECKPOINT_PASSIVE : SQLITE_CHECKPOINT_FULL, &logFrames,
                        &checkpointFrames);
}

// ---- transactions ----

ScopedTransaction::ScopedTransaction(Database& db) : mDb(db)
{
    if (!mDb.IsOpen())
        return;
    // The connection is kept so that COMMIT and ROLLBACK reach the one that got BEGIN, whatever
    // GetConnection would answer later.
    mConnection = mDb.GetConnection();
    // SQLite has no nested BEGIN. An inner object stays inert: its Commit returns false, its
    // destructor does nothing, and the outer transaction goes on and decides the fate of
    // statements run meanwhile.
    if (mDb.IsTransactionOpen(mConnection)) {
        KLOG("database", kLogError, "ScopedTransaction: could not begin a transaction on this connection.");
        return;
    }
    if (mDb.ExecuteOn(mConnection, "BEGIN") != Database::kOk)
        return;
    mDb.SetTransactionOpen(mConnection, true);
    mBegun = true;
}

// Leaving the scope without a successful Commit, also through an exception, discards the changes.
ScopedTransaction::~ScopedTransaction()
{
    if (mBegun && !mCommitted) {
        mDb.ExecuteOn(mConnection, "ROLLBACK");
        mDb.SetTransactionOpen(mConnection, false);
    }
}

// A second call after success returns true without another COMMIT. After a failure the mark stays
// and the destructor still rolls back, so the caller may also try again.
bool ScopedTransaction::Commit()
{
    if (!mBegun)
        return false;
    if (mCommitted)
        return true;
    mCommitted = mDb.ExecuteOn(mConnection, "COMMIT") == Database::kOk;
    if (mCommitted)
        mDb.SetTransactionOpen(mConnection, false);
    return mCommitted;
}

// Splits long work into batches. If 100 rows are written, this succeeds and 50 more follow without
// a Commit, the destructor discards only those 50. The connection keeps its open mark, as a new
// transaction takes over from the old one.
void ScopedTransaction::CommitAndBegin()
{
    if (!mBegun)
        return;
    mDb.ExecuteOn(mConnection, "COMMIT");
    mDb.ExecuteOn(mConnection, "BEGIN");
    mCommitted = false;
}

}  // namespace Korvane::JuceKorvaneLib
