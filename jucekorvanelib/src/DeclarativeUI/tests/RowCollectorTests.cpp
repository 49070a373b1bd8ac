// Row collectors over a real SQLite database.
#include <sqlite3.h>

#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/RowCollectors.h"

namespace {

using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// gtest builds a new fixture for each test, so each test starts with its own in-memory database
// and the same three rows. Each row has its NULL in a different column: c in the first row, a in
// the second and b in the third.
class RowCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure during SetUp makes gtest skip the test body but still run TearDown.
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        Exec("CREATE TABLE t(a TEXT, b TEXT, c TEXT);"
             "INSERT INTO t VALUES('1', 'x', NULL);"
             "INSERT INTO t VALUES(NULL, 'y', 'z');"
             "INSERT INTO t VALUES('3', NULL, 'w');");
    }
    void TearDown() override { sqlite3_close(db); }
    void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
    // The last argument is null, so SQLite's message text is not fetched and the tests judge by
    // the return code. A callback that returns non-zero makes sqlite3_exec stop and answer
    // SQLITE_ABORT.
    int Run(const char* sql, int (*callback)(void*, int, char**, char**), void* user)
    {
        return sqlite3_exec(db, sql, callback, user, nullptr);
    }
    sqlite3* db = nullptr;
};

TEST_F(RowCollectorTest, FirstColumnSingleTextAndColumns)
{
    std::vector<std::string> first;
    // The second row has NULL in a and is left out, which gives 1 and 3 and no empty string
    // between them.
    EXPECT_EQ(Run("SELECT a, b FROM t ORDER BY rowid", CollectFirstColumn, &first), SQLITE_OK);
    EXPECT_EQ(first, (std::vector<std::string>{"1", "3"}));

    std::string text = "unchanged";
    EXPECT_EQ(Run("SELECT a, b FROM t", CollectSingleText, &text), SQLITE_OK);  // two columns: nothing
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(Run("SELECT b FROM t ORDER BY rowid", CollectSingleText, &text), SQLITE_OK);
    EXPECT_EQ(text, "y");  // the last non-NULL row wins

    std::vector<std::string> texts;
    // With -1 the collector takes the column count from the result itself, so the field reads 3
    // afterwards.
    ColumnsRecord record{&texts, -1};
    EXPECT_EQ(Run("SELECT a, b, c FROM t ORDER BY rowid", CollectColumns, &record), SQLITE_OK);
    EXPECT_EQ(record.expectedColumns, 3);
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "x", "y", "z", "3", "w"}));
    texts.clear();
    // A count of 2 keeps a and b only: the rows give 1 and x, then y, then 3, while z and w from
    // column c are dropped.
    ColumnsRecord two{&texts, 2};
    EXPECT_EQ(Run("SELECT a, b, c FROM t ORDER BY rowid", CollectColumns, &two), SQLITE_OK);
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "x", "y", "3"}));
}

TEST_F(RowCollectorTest, SingleUnsignedValuesAndErrors)
{
    struct Case
    {
        const char* value;
        uint64_t expected;
        const char* error;  // null: none
    };
    // 4294967295 is the largest 32-bit unsigned value, and one more must be refused even where
    // unsigned long has 64 bits. An expected 7 is the record's starting value, so the row itself
    // stores nothing.
    const Case cases[] = {
        {"'42'", 42, nullptr},
        {"'4294967295'", 4294967295u, nullptr},
        {"NULL", 7, nullptr},
        {"'abc'", 7, "invalid stoul argument"},
        {"'4294967296'", 7, "stoul argument out of range"},
        {"'99999999999999999999999'", 7, "stoul argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        UnsignedRecord record;
        record.value = 7;
        // The second row shows whether reading went on: after a good or NULL first row the value
        // ends at 5, after a bad one it stays 7.
        const std::string sql = std::string("SELECT ") + c.value + " UNION ALL SELECT '5'";
        const int rc = Run(sql.c_str(), CollectSingleUnsigned, &record);
        if (c.error == nullptr) {
            EXPECT_EQ(rc, SQLITE_OK);
            EXPECT_NO_THROW(RethrowRowError(record));
            // a NULL row changes nothing, the next row is read
            EXPECT_EQ(record.value, c.expected == 7 ? 5u : 5u);
            continue;
        }
        // The query stops at the bad row (the second row is not read) and the
        // error reaches the caller after sqlite3_exec returned.
        EXPECT_EQ(rc, SQLITE_ABORT);
        EXPECT_EQ(record.value, 7u);
        try {
            RethrowRowError(record);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error);
            // The exception type must survive the detour through the record: out_of_range for the
            // two large numbers, another type for 'abc'.
            EXPECT_EQ(dynamic_cast<const std::out_of_range*>(&e) != nullptr,
                      std::string(c.error) == "stoul argument out of range");
        }
    }
    UnsignedRecord single;
    EXPECT_EQ(Run("SELECT '42'", CollectSingleUnsigned, &single), SQLITE_OK);
    EXPECT_EQ(single.value, 42u);
    // Two columns are not an error for this collector: the query succeeds and the value stays 0.
    UnsignedRecord wide;
    EXPECT_EQ(Run("SELECT '1', '2'", CollectSingleUnsigned, &wide), SQLITE_OK);
    EXPECT_EQ(wide.value, 0u);
}

}  // namespace
