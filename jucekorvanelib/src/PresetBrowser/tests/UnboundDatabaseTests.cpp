// Without a loadable SQLite the preset database stays unbound: this test
// program runs itself again with the library search path led first to a file
// that is no library, and the child checks that every statement answers at
// once with the unbound code, that no file is made and that the model, the
// scan and the browser's index work on without data.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

constexpr const char* kChildFolder = "QV_UNBOUND_DATABASE_FOLDER";

void CheckUnbound(const fs::path& folder)
{
    PresetTest::LogCapture log;
    const std::string path = (folder / "db.db3").string();
    Database db(path);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(log.Contains("Failed to load sqlite dynamic library from sqlite")) << "the child loaded SQLite";
    EXPECT_TRUE(log.Contains("Condition failed  => loadLibrarySuccess = "
                             "mSharedSQLite.LoadLib(sqlite_lib_path.c_str(), false)"));
    EXPECT_TRUE(log.Contains("in file : Database.cpp:"));
    log.Clear();
    EXPECT_EQ(db.Execute("CREATE TABLE t (a INTEGER)"), Database::kNotOpen);
    EXPECT_EQ(db.Execute("INSERT INTO t VALUES (?)", {int64_t{1}}), Database::kNotOpen);
    EXPECT_EQ(db.ExecuteInt("SELECT 42"), 0);
    // Unbound statements answer at once, without a line in the log.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    EXPECT_FALSE(fs::exists(path));

    PresetBrowserModel model(path, {"Quirvel V"});
    EXPECT_FALSE(model.IsOpen());
    std::string value = "1";
    uint64_t stamp = 0;
    EXPECT_NE(model.ExchangeUpdateStatus(value, stamp), Database::kOk);
    PresetDatabaseScanner scanner(model);
    EXPECT_EQ(scanner.Initialize(true), PresetDatabaseScanner::Decision::Wait);
    EXPECT_FALSE(scanner.IsScanning());

    PresetDatabaseIndex index(path, {"Quirvel V"});
    index.Initialize(false);
    PresetDataId id;
    id.mName = "Lead";
    id.mPack = "Bank";
    id.mInstrumentId = 66;
    index.AddOrUpdatePreset(id, (folder / "Lead").string(), 1, true);
    EXPECT_EQ(index.GetPresetCount(), 0u);
    EXPECT_FALSE(index.Exists(id));
    EXPECT_TRUE(index.GetAvailablePacks(2, 2, 66).empty());
    EXPECT_TRUE(index.GetBrowser().GetResultList().empty());
    EXPECT_FALSE(fs::exists(path));
}

TEST(UnboundDatabase, EveryStatementAnswersTheUnboundCodeAndTheBrowserHasNoData)
{
    if (const char* folder = std::getenv(kChildFolder)) {
        CheckUnbound(folder);
        return;
    }
    PresetTest::TempDir dir;
    fs::create_directories(dir / "lib");
    {
        std::ofstream bogus(dir / "lib" / "libsqlite3.so.0", std::ios::binary);
        bogus << "this is no shared library";
    }
    fs::create_directories(dir / "data");
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LD_LIBRARY_PATH", (dir / "lib").c_str(), 1);
        ::setenv(kChildFolder, (dir / "data").c_str(), 1);
        const std::string filter = "--gtest_filter=UnboundDatabase.*";
        char* const arguments[] = {const_cast<char*>("unbound-child"), const_cast<char*>(filter.c_str()), nullptr};
        ::execv("/proc/self/exe", arguments);
        ::_exit(97);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's output above";
}

}  // namespace
