/*
 * Checks how AFont answers font requests by name, against real files in a temporary resources
 * folder. The fixture fills that folder, registers it with Resources and drops the AFont
 * singleton, so a test starts with an empty font table. The tests then ask the singleton for fonts
 * and judge it by the typeface returned, the exception text and the captured log lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "GraphicsTestSupport.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/AFont.h"

using Korvane::CException;
using Korvane::JuceKorvaneLib::AFont;

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTableTest : public ::testing::Test
{
protected:
    FontTableTest()
    {
        std::filesystem::create_directories(dir.path / "fonts");
        std::filesystem::copy_file(kDejaVu, dir.path / "fonts" / "QvTestSans.ttf");
        // Same bytes as the file above under a second name, so two requests yield one typeface
        // name.
        std::filesystem::copy_file(kDejaVu, dir.path / "fonts" / "QvTestCopy.ttf");
        dir.Write("fonts/QvNotAFont.ttf", std::string(4096, 'x'));
        dir.Write("fonts/QvEmpty.ttf", "");
        Korvane::Resources::GetInstance().AddNewResourcesPath(dir.path.string());
        // Runs after the path is registered, so the next GetInstance() builds a table that holds
        // nothing from an earlier test.
        AFont::Destroy();
    }
    ~FontTableTest() override { AFont::Destroy(); }
    // Turns a request into text that can be compared: the CException message, or "no error" when
    // GetFont returns. Another exception type passes through and fails the test.
    static std::string ErrorOf(const std::string& name)
    {
        try {
            AFont::GetInstance().GetFont(name);
        } catch (const CException& e) {
            return e.what();
        }
        return "no error";
    }

    GraphicsTest::TempFolder dir;
    GraphicsTest::LogCapture log;
};

TEST_F(FontTableTest, FontFileIsReadOnceAndShared)
{
    ASSERT_TRUE(std::filesystem::exists(kDejaVu)) << "fonts-dejavu-core must be installed";
    auto& fonts = AFont::GetInstance();
    const juce::Font first = fonts.GetFont("QvTestSans.ttf");
    EXPECT_EQ(first.getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ(first.getHeight(), 14.0f);
    // With the file gone, the second request can only succeed from memory; the equal typeface
    // pointers confirm the sharing.
    std::filesystem::remove(dir.path / "fonts" / "QvTestSans.ttf");
    const juce::Font second = fonts.GetFont("QvTestSans.ttf");
    EXPECT_EQ(first.getTypefacePtr().get(), second.getTypefacePtr().get());
    EXPECT_TRUE(log.Contains("Font QvTestSans.ttf not available on the system"));
}

TEST_F(FontTableTest, SystemNamesAreCaseSensitiveAndNeverReadFiles)
{
    auto& fonts = AFont::GetInstance();
    const juce::Font serif = fonts.GetFont("<Serif>");
    EXPECT_EQ(serif.getTypefaceName(), "<Serif>");
    EXPECT_EQ(fonts.GetFontName(juce::Font()), "<Sans-Serif>");
    EXPECT_FALSE(log.Contains("not available on the system"));

    // The lower-case name matches no system font, so it is looked up as a file in fonts/ and ends
    // in an exception.
    const std::string error = ErrorOf("<serif>");
    EXPECT_NE(error.find("Font <serif> not existing on folder fonts/"), std::string::npos) << error;
    EXPECT_NE(error.find("Korvane::JuceKorvaneLib::AFont::LoadFont"), std::string::npos);
    EXPECT_TRUE(log.Contains("Font <serif> not available on the system"));
}

TEST_F(FontTableTest, FirstRequestNameWinsForASharedTypefaceName)
{
    auto& fonts = AFont::GetInstance();
    // The order matters: this request comes first, so its name is the one reported for both fonts.
    const juce::Font a = fonts.GetFont("QvTestSans.ttf");
    const juce::Font b = fonts.GetFont("QvTestCopy.ttf");
    EXPECT_EQ(fonts.GetFontName(a), "QvTestSans.ttf");
    EXPECT_EQ(fonts.GetFontName(b), "QvTestSans.ttf");
}

// A file that is there but holds no font gives no typeface: the request is
// logged and answered with the default font, and the build goes on.
TEST_F(FontTableTest, FilesThatAreNoFontsGiveTheDefaultFontAndAreNotStored)
{
    for (const char* name : {"QvNotAFont.ttf", "QvEmpty.ttf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf(name), "no error");
        const juce::Font font = AFont::GetInstance().GetFont(name);
        EXPECT_EQ(font.getTypefaceName(), juce::Font().getTypefaceName());
        // Nothing was stored: each request tries the file again and logs.
        const std::string line = std::string("Font ") + name + " could not be loaded.";
        EXPECT_TRUE(log.Contains(line));
        const auto count = std::count_if(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
            return l.find(line) != std::string::npos;
        });
        // One line comes from the request inside ErrorOf, the other from the direct GetFont call.
        EXPECT_EQ(count, 2);
    }
}

}  // namespace
