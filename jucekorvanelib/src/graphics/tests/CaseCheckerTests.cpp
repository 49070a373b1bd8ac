/*
 * Checks paths against the names stored on disk, using files made in a temporary folder. A helper
 * turns the exception of a failed check into text, so an accepted path gives an empty string. The
 * checker starts switched off; once on, it remembers the paths it has verified, so a change on
 * disk shows only after a reset.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/graphics/CaseChecker.h"

using Korvane::CException;
using Korvane::JuceKorvaneLib::CaseChecker;

namespace {

std::string ErrorOf(CaseChecker& checker, const std::string& path)
{
    try {
        checker.CheckPathCase(path);
    } catch (const CException& e) {
        return e.what();
    }
    return "";
}

TEST(CaseCheckerTest, ReportsTheNameStoredOnDisk)
{
    GraphicsTest::TempFolder dir;
    GraphicsTest::LogCapture log;
    dir.Write("Images/Knob.png", "x");
    const std::string root = dir.path.string();
    CaseChecker checker;

    // off: accepted silently
    EXPECT_EQ(ErrorOf(checker, root + "/images/knob.png"), "");

    checker.SetEnabled(true);
    EXPECT_EQ(ErrorOf(checker, root + "/Images/Knob.png"), "");
    EXPECT_EQ(ErrorOf(checker, root + "\\Images\\Knob.png"), "");  // backslash form

    const std::string wrongFile = ErrorOf(checker, root + "/Images/knob.png");
    EXPECT_NE(wrongFile.find("Path " + root + "/Images/knob.png doesn't have the right case: expected " + root +
                             "/Images/Knob.png"),
              std::string::npos)
        << wrongFile;
    // The mismatch is logged as well as thrown.
    EXPECT_TRUE(log.Contains("doesn't have the right case"));

    // The message ends at the wrong folder, without the file name after it.
    const std::string wrongFolder = ErrorOf(checker, root + "/images/Knob.png");
    EXPECT_NE(wrongFolder.find("Path " + root + "/images doesn't have the right case"), std::string::npos);

    // The check stops at the first folder that isn't there.
    const std::string missing = ErrorOf(checker, root + "/Images/none/Knob.png");
    EXPECT_NE(missing.find("Internal error: path doesn't exist: " + root + "/Images/none"), std::string::npos)
        << missing;
}

TEST(CaseCheckerTest, VerifiedPathsAreRememberedUntilReset)
{
    GraphicsTest::TempFolder dir;
    const std::string file = dir.Write("a.png", "x");
    CaseChecker checker;
    checker.SetEnabled(true);
    checker.CheckPathCase(file);
    // With the file gone, only the remembered result lets the next check pass.
    std::filesystem::remove(file);
    EXPECT_NO_THROW(checker.CheckPathCase(file));
    checker.Reset();
    EXPECT_THROW(checker.CheckPathCase(file), CException);
    // a failed path is not remembered
    EXPECT_THROW(checker.CheckPathCase(file), CException);
}

}  // namespace
