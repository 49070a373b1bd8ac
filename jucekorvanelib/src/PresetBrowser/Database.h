#pragma once
// The preset database's connection wrapper over SQLite, which is bound at run
// time (the system's shared library, loaded through SharedLibrary): one main
// connection, one more for every thread that registers its own, busy retries,
// transactions, and statements run as text or prepared with bound values.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Korvane::JuceKorvaneLib {

// The preset database's exception: a runtime error with a SQLite result code.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const std::string& message, int code) : std::runtime_error(message), mCode(code) {}
    int GetCode() const { return mCode; }

private:
    int mCode = 0;
};

class Database
{
public:
    // The result of every call made while the database is not open.
    static constexpr int kNotOpen = 57005;
    // SQLite's result codes the callers look at.
    static constexpr int kOk = 0;
    static constexpr int kError = 1;
    static constexpr int kBusy = 5;

    // Row callback of the text form of Execute: user data, column count,
    // column texts (null for NULL) and column names; non-zero stops the query.
    using RowCallback = int (*)(void*, int, char**, char**);

    // A value bound to a placeholder of a prepared statement.
    using Value = std::variant<std::nullptr_t, int64_t, double, std::string>;

    // The current row of a prepared statement.
    class Row
    {
    public:
        int ColumnCount() const;
        bool IsNull(int column) const;
        int64_t GetInt(int column) const;
        double GetDouble(int column) const;
        // NULL reads as the empty text.
        std::string GetText(int column) const;
        // The same without a copy; valid until the statement steps on.
        std::string_view GetTextView(int column) const;

    private:
        friend class Database;
        Row(const Database& db, sqlite3_stmt* statement) : mDb(db), mStatement(statement) {}
        const Database& mDb;
        sqlite3_stmt* mStatement;
    };
    // Called for every row; false stops the statement.
    using RowReader = std::function<bool(const Row&)>;

    // Loads SQLite, then opens or creates the file (WAL journal, a larger
    // page cache, a busy timeout of 1000 ms on every connection). A file that
    // cannot be opened or created raises DatabaseError, and so does a folder,
    // database file, log or log index that exists and that this process
    // cannot write (SQLite would open it read-only and could wait seconds on
    // every statement for a writer to mend the log). When the library or one
    // of its functions is missing the database stays closed.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool IsOpen() const { return mMain != nullptr; }
    const std::string& GetPath() const { return mPath; }

    // The connection of the calling thread when it registered one, else the
    // main connection.
    sqlite3* GetConnection();
    // Opens a connection of the calling thread's own (nothing when it has
    // one, or while the database is not open). A connection that cannot be
    // opened raises DatabaseError ("Failed to open/create database : " +
    // path + " : " + SQLite's message) and leaves the thread without one.
    void OpenThreadConnection();
    // Closes the calling thread's own connection; nothing when it has none.
    void CloseThreadConnection();

    // Runs SQL text on the calling thread's connection, retrying up to three
    // more times 50 ms apart while SQLite answers busy. Never throws: an
    // exception of the callback counts as result 1.
    int Execute(const std::string& sql, RowCallback callback = nullptr, void* user = nullptr);
    // Runs one statement with its placeholders ("?") bound to values, with
    // the same retries and logging (the log shows the statement with its
    // placeholders, never the values). Never throws.
    int Execute(const std::string& sql, const std::vector<Value>& values, const RowReader& reader = {});
    // The last row's first column read as atoi reads it (0 without a row).
    int ExecuteInt(const std::string& sql);
    int ExecuteInt(const std::string& sql, const std::vector<Value>& values);

    // A copy of the text with every single quote doubled.
    static std::string EscapeString(std::string_view text);

    // Drops every index and table in one transaction, then vacuums; false
    // when not open or the commit failed.
    bool EmptyDatabase();
    // A full checkpoint of the write-ahead log of every attached database.
    // A full checkpoint (waits for readers and writers), or a passive one
    // (copies what it can at once).
    void WalCheckpoint(sqlite3* connection, bool passive = false);

    // The message of the last error on the calling thread's connection.
    std::string GetLastErrorMessage();

    // Transaction marks of the connections (used by ScopedTransaction).
    bool IsTransactionOpen(sqlite3* connection);
    void SetTransactionOpen(sqlite3* connection, bool open);

private:
    friend class ScopedTransaction;
    struct Api;
    // Execute's text form on a given connection (a transaction stays on the
    // connection it began on).
    int ExecuteOn(sqlite3* connection, const std::string& sql, RowCallback callback = nullptr,
                  void* user = nullptr);
    // Opens the main connection and sets its pragmas; throws DatabaseError
    // when the file cannot be opened or written.
    void openDatabase(const std::string& path);
    // A new connection to the file with the busy timeout; null, with
    // SQLite's message and result code, when it cannot be opened.
    sqlite3* OpenConnection(std::string& error, int& code);
    void CloseConnection(sqlite3* connection);
    int ExecuteOnce(sqlite3* connection, const std::string& sql, const std::vector<Value>& values,
                    const RowReader& reader, bool& threw);

    std::string mPath;
    std::unique_ptr<Api> mApi;
    sqlite3* mMain = nullptr;
    std::mutex mMutex;
    std::map<std::thread::id, sqlite3*> mThreadConnections;
    std::set<sqlite3*> mOpenTransactions;
};

// Begins a transaction on the calling thread's connection unless one is open
// there already (then it stays inactive); rolls back unless committed.
class ScopedTransaction
{
public:
    explicit ScopedTransaction(Database& db);
    ~ScopedTransaction();
    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    bool IsActive() const { return mBegun; }
    bool Commit();
    // Commits what was written so far and begins the next transaction.
    void CommitAndBegin();

private:
    Database& mDb;
    sqlite3* mConnection = nullptr;
    bool mBegun = false;
    bool mCommitted = false;
};

}  // namespace Korvane::JuceKorvaneLib
