// The stored form of preset paths, over real files in a temporary folder.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::GetNormalizedPath;

// Each case runs through GetNormalizedPath and must give the expected text exactly. The root is
// made canonical first, because the temporary folder may itself be reached through a link and the
// results are compared as plain strings.
TEST(PresetPaths, NormalisedFormsOfExistingMissingAndDriveLetterPaths)
{
    const fs::path folder = fs::temp_directory_path() / ("qv-paths-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Bank");
    std::ofstream(folder / "Bank" / "Lead").put('x');
    // Link is a second name for Bank, so Link/Lead has to come out as Bank/Lead.
    fs::create_symlink(folder / "Bank", folder / "Link");
    const std::string root = fs::canonical(folder).generic_string();

    struct Case
    {
        std::string path;
        // Second argument of the call. It matters for a missing file: true returns the text with
        // its ".." kept, false folds it.
        bool canonical;
        std::string expected;
    };
    const Case cases[] = {
        {(folder / "Bank" / ".." / "Bank" / "Lead").string(), true, root + "/Bank/Lead"},
        {(folder / "Link" / "Lead").string(), true, root + "/Bank/Lead"},
        // missing file: canonical gives the text back, the weak form resolves
        {(folder / "Bank" / ".." / "Gone").string(), true, (folder / "Bank" / ".." / "Gone").string()},
        {(folder / "Bank" / ".." / "Gone").string(), false, root + "/Gone"},
        {"c:\\Presets\\Bank\\..\\Lead", false, "C:/Presets/Lead"},
        {"c:/Presets/Missing", true, "C:/Presets/Missing"},
        {"\\\\server\\Share\\Lead", true, "\\\\server\\Share\\Lead"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNormalizedPath(c.path, c.canonical), c.expected) << c.path << " canonical " << c.canonical;

    // A relative name is made absolute against the current directory.
    const fs::path saved = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the folder is
    // removed. EXPECT_EQ does not leave the test, so a failed check still reaches that restore.
    fs::current_path(folder / "Bank");
    EXPECT_EQ(GetNormalizedPath("Lead", false), root + "/Bank/Lead");
    EXPECT_EQ(GetNormalizedPath("./Lead", true), root + "/Bank/Lead");
    fs::current_path(saved);
    fs::remove_all(folder);
}

}  // namespace
