// Saving an edited style or component into a copy of a GUI file: the round
// trip, and saves that are refused leave the file byte for byte unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/debug/GuiFileSave.h"

namespace GuiFileSaveTest {
namespace {

using Korvane::JuceKorvaneLib::Debug::SaveElementIntoGuiFile;
namespace fs = std::filesystem;

// The file holds two style titles that overlap, "knob-big:knob" and "knob", so a save aimed at
// "knob" can be seen to hit the second element and not the first, whose title merely ends in the
// same word.
const char* const kGuiFile = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode syntax_version="2">
  <!-- the styles -->
  <predefined-styles>
    <predefined-style title="knob-big:knob" w="80" h="80"/>
    <predefined-style title="knob" text-color="FFAA00"/>
  </predefined-styles>
  <components>
    <smartcomponent title="panel" x="0" y="0" w="400" h="300">
      <knob title="cutoff" predefined-style="knob-big" x="10" y="10"/>
    </smartcomponent>
  </components>
</rootnode>
)";

// Gives each test a fresh, writable copy on disk, since the save works on a path. SetUp writes the
// file anew, so a test may change it freely.
class GuiFileCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        folder = fs::temp_directory_path() / ("qv-guisave-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        path = (folder / "Product_gui.xml").string();
        // Binary mode here and in Read() keeps line ends untranslated, so the text can be compared
        // byte for byte. The unnamed stream closes at the end of this statement, so the content is
        // written out before a test opens the path.
        std::ofstream(path, std::ios::binary) << kGuiFile;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(folder, ec);
    }
    std::string Read() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder;
    std::string path;
};

TEST_F(GuiFileCopy, AnEditedStyleGoesBackInPlace)
{
    const auto saved = SaveElementIntoGuiFile(path, R"(<predefined-style title="knob" text-color="00FF00" font-size="14"/>)");
    ASSERT_TRUE(saved.saved) << saved.message;
    const std::string text = Read();
    EXPECT_NE(text.find(R"(<predefined-style title="knob" text-color="00FF00" font-size="14"/>)"), std::string::npos)
        << text;
    // The old colour must be gone: a new element added next to the old one would pass the check
    // above.
    EXPECT_EQ(text.find("FFAA00"), std::string::npos);
    // The rest of the file, comment included, is as it was, and it reads.
    EXPECT_NE(text.find("<!-- the styles -->"), std::string::npos);
    EXPECT_NE(text.find(R"(<predefined-style title="knob-big:knob" w="80" h="80"/>)"), std::string::npos);
    auto document = Korvane::ParseXmlString(text, true);
    ASSERT_NE(document->mRoot, nullptr);

    // And a component, with its children.
    ASSERT_TRUE(SaveElementIntoGuiFile(path, R"(<smartcomponent title="panel" x="0" y="0" w="500" h="300">
      <knob title="cutoff" x="20" y="10"/>
    </smartcomponent>)").saved);
    EXPECT_NE(Read().find(R"(w="500")"), std::string::npos);
    EXPECT_NE(Read().find(R"(<knob title="cutoff" x="20" y="10"/>)"), std::string::npos);
}

TEST_F(GuiFileCopy, ARefusedSaveLeavesTheFileAsItWas)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool readOnly;
    };
    // The cases share one file, so each must leave it equal to kGuiFile for the next. The first
    // text lacks its closing "/>"; the third is well-formed but names no element in the file.
    for (const Case& c : {Case{"not XML", R"(<predefined-style title="knob" text-color="00FF00")", false},
                          Case{"empty", "", false},
                          Case{"an unknown title", R"(<predefined-style title="nowhere" w="1"/>)", false},
                          Case{"a read-only file", R"(<predefined-style title="knob" w="1"/>)", true}})
    {
        if (c.readOnly)
        {
            if (::geteuid() == 0)
                continue; // root writes anyway
            // Replaces the whole mode: the owner can still read, as Read() needs, but not write.
            fs::permissions(path, fs::perms::owner_read);
        }
        const auto saved = SaveElementIntoGuiFile(path, c.text);
        EXPECT_FALSE(saved.saved) << c.what;
        EXPECT_FALSE(saved.message.empty()) << c.what;
        EXPECT_EQ(Read(), kGuiFile) << c.what;
        EXPECT_FALSE(fs::exists(path + ".saving")) << c.what;
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
}

} // namespace
} // namespace GuiFileSaveTest
