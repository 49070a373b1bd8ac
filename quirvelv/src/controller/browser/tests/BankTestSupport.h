/*
 * Gives bank tests a store on a real disk folder with a frozen clock, and helpers to plant files
 * and compare directory states. The fixture passes FixedLocalTime to the store as its time source
 * and creates the banks folder, so a test body can start at once. A test can take Snapshot before
 * and after an operation and compare the two sets.
 */
#pragma once
// A banks folder of its own per test, removed afterwards, with a fixed local
// time (31 January 2024, 23:59:59) for the banks named after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "basictools/StringTools.h"
#include "browser/HardwareBankStore.h"

namespace Korvane::Quirvel::Testing {

inline std::tm FixedLocalTime()
{
    std::tm t{};
    // tm counts years from 1900 and months from 0, so this holds 124 and January is 0. The weekday
    // and day-of-year fields stay zero.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    return t;
}

inline JuceKorvaneLib::PresetData NamedPreset(const std::string& name, float value = 0.5f)
{
    JuceKorvaneLib::PresetData preset = MakeInitPreset();
    preset.mId.mName = name;
    preset.mId.mPack = "Unit";
    preset.mParameters["Cutoff"] = value;
    return preset;
}

inline std::string ReadText(const std::filesystem::path& path)
{
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    // An ofstream doesn't create missing folders; without this the write would fail silently.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class BankFolderTest : public ::testing::Test
{
protected:
    BankFolderTest()
        : mRoot(std::filesystem::temp_directory_path() / ("qv-banks-" + FillRandomHex("%%%%%%%%%%"))),
          store(mRoot / "Quirvel Banks", FixedLocalTime)
    {
        std::filesystem::create_directories(store.GetBanksFolder());
    }
    ~BankFolderTest() override
    {
        // The error_code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the test program.
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }

    // Every path under the root with its bytes: what a failed operation must
    // leave unchanged.
    std::set<std::pair<std::string, std::string>> Snapshot() const
    {
        // The set makes the comparison independent of the unspecified order of directory
        // iteration.
        std::set<std::pair<std::string, std::string>> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mRoot))
            all.emplace(std::filesystem::relative(entry.path(), mRoot).string(),
                        entry.is_regular_file() ? ReadText(entry.path()) : std::string("<folder>"));
        return all;
    }

    std::filesystem::path Root() const { return mRoot; }

    // Must stay declared before store: members are initialised in declaration order, and store's
    // path is built from this one.
    std::filesystem::path mRoot;
    HardwareBankStore store;
};

} // namespace Korvane::Quirvel::Testing
