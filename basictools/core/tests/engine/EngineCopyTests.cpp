/*
 * Checks the copy of the tools built for the engine: its types are its own, its logger stays
 * silent, and its resource lookup follows the program data folder.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "../TestHelpers.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "platform/SharedLibraryLoader.h"

// The engine's copy has its own singletons: distinct types and symbols.
TEST(EngineCopyTest, OwnSymbolsAndSilentLogger)
{
    // The type name includes the enclosing namespace, which tells the two copies apart.
    EXPECT_NE(std::string(typeid(CLog).name()).find("engine_copy"), std::string::npos);
    EXPECT_NE(std::string(typeid(Korvane::Resources).name()).find("engine_copy"), std::string::npos);

    CLog& log = CLog::GetInstance(); // created before stdout is captured
    bt_test::CoutCapture cap;
    for (int level = 0; level <= 6; ++level)
    {
        CLog::Log("audio_engine", level, "never");
        EXPECT_FALSE(log.IsEnabled("audio_engine", level));
    }
    Korvane::LogError("description", "never");
    EXPECT_EQ(cap.str(), "");
    // Logging to an unknown category must not register it either.
    EXPECT_FALSE(log.HasCategory("audio_engine"));
}

TEST(EngineCopyTest, LibraryFolderFromProgramData)
{
    bt_test::TempDir dir;
    bt_test::ScopedEnv pd("KORVANE_PROGRAMDATA", dir.str().c_str());
    // Drops an instance that may have been made earlier, so the new one starts with the variable
    // already set.
    Korvane::Resources::Destroy();
    Korvane::Resources& r = Korvane::Resources::GetInstance();
    EXPECT_EQ(r.GetResourcesFolder(), "");
    EXPECT_THROW(r.FindLibraryFolder("libsndfile-2"), std::runtime_error);
    // The content is no real library; a file with the right name in the right folder is enough.
    dir.Write("Korvane/Shared/x64/" + Korvane::Platform::LibraryFileName("libsndfile-2"), "x");
    const std::string folder = r.FindLibraryFolder("libsndfile-2");
    EXPECT_EQ(Korvane::GetFileName(folder), "x64");
    Korvane::Resources::Destroy();
}
