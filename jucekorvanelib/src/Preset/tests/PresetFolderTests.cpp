// The presets root, the hardware presets folder and the default preset path.
#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "PresetTestSupport.h"
#include "basictools/Resources.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;
namespace fs = std::filesystem;

namespace {

// The program-data folder is read once when the resolver is created: point it
// at a scratch folder before any test runs.
const fs::path kProgramData = fs::temp_directory_path() / ("qv_preset_programdata_" + std::to_string(::getpid()));
[[maybe_unused]] const bool kProgramDataSet = (::setenv("KORVANE_PROGRAMDATA", kProgramData.c_str(), 1), true);

class PresetFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::remove_all(kProgramData);
        fs::create_directories(mResources.Path() / "res");
        Korvane::Resources::GetInstance().SetResourcesFolder((mResources / "res").string());
    }
    void TearDown() override
    {
        Korvane::Resources::GetInstance().SetResourcesFolder("");
        fs::remove_all(kProgramData);
    }
    fs::path Res() const { return mResources / "res"; }
    fs::path ProgramDataPresets() const { return kProgramData / "Korvane" / "Presets"; }

    TempDir mResources;
    LogCapture mLog;
};

} // namespace

TEST_F(PresetFolders, ProgramDataPresetsFolderLiesUnderTheMachineDataFolder)
{
    EXPECT_EQ(fs::path(GetProgramDataPresetsFolder()), ProgramDataPresets());
}

TEST_F(PresetFolders, ResourcesPresetFolderWinsWhenBothExist)
{
    fs::create_directories(Res() / "preset");
    fs::create_directories(ProgramDataPresets());
    EXPECT_EQ(fs::path(GetPresetsRootFolder()), Res() / "preset");
}

TEST_F(PresetFolders, ProgramDataFolderIsUsedAndNothingIsCreated)
{
    fs::create_directories(ProgramDataPresets());
    EXPECT_EQ(fs::path(GetPresetsRootFolder()), ProgramDataPresets());
    EXPECT_FALSE(fs::exists(Res() / "preset"));
    EXPECT_TRUE(mLog.Contains("[CONF] Presets located on " + ProgramDataPresets().string()));
}

// A first run, or a scanner under another home: the program-data folder is
// made, never one in the resources, and it stays the answer.
TEST_F(PresetFolders, WithoutEitherTheProgramDataFolderIsCreated)
{
    const std::string root = GetPresetsRootFolder();
    EXPECT_EQ(fs::path(root), ProgramDataPresets());
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(mLog.Contains("[CONF] Presets located on " + root));
    EXPECT_FALSE(fs::exists(Res() / "preset"));
    EXPECT_EQ(fs::path(GetPresetsRootFolder()), ProgramDataPresets());
    EXPECT_FALSE(fs::exists(Res() / "preset"));
}

TEST_F(PresetFolders, AFileNamedPresetCountsAsExisting)
{
    WriteAll(Res() / "preset", "x");
    fs::create_directories(ProgramDataPresets());
    EXPECT_EQ(fs::path(GetPresetsRootFolder()), Res() / "preset");
}

TEST_F(PresetFolders, TheAnswerFollowsFoldersCreatedBetweenCalls)
{
    fs::create_directories(ProgramDataPresets());
    EXPECT_EQ(fs::path(GetPresetsRootFolder()), ProgramDataPresets());
    fs::create_directories(Res() / "preset");
    EXPECT_EQ(fs::path(GetPresetsRootFolder()), Res() / "preset");
}

// The opening preset the user saves goes to the product's folder under the
// program-data folder; the one an earlier version saved in the resources is
// only named for reading. Neither call creates anything.
TEST_F(PresetFolders, DefaultPresetPathIsTheUsersAndIgnoresTheSuffixForAnInstrument)
{
    const fs::path user = kProgramData / "Korvane" / "Quirvel V";
    EXPECT_EQ(fs::path(GetUserProductFolder()), user);
    for (const char* suffix : {"", "Stereo", "Mono"})
    {
        EXPECT_EQ(fs::path(GetDefaultPresetPath(suffix)), user / "tmp" / "defaultpreset.pref") << suffix;
        EXPECT_EQ(fs::path(GetInstalledDefaultPresetPath(suffix)), Res() / "tmp" / "defaultpreset.pref") << suffix;
    }
    EXPECT_FALSE(fs::exists(Res() / "tmp"));
    EXPECT_FALSE(fs::exists(user));
}

TEST_F(PresetFolders, HardwarePresetsFolderIsCreatedOnceAndLoggedEachTime)
{
    const std::string first = GetHardwarePresetsFolder();
    EXPECT_EQ(fs::path(first), kProgramData / "Korvane" / GetOwnProductDisplayName() / "HardwarePresets");
    EXPECT_EQ(GetOwnProductDisplayName(), "Quirvel V");
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_FALSE(fs::exists(Res() / "HardwarePresets"));
    WriteAll(fs::path(first) / "kept", "x");
    EXPECT_EQ(GetHardwarePresetsFolder(), first);
    EXPECT_TRUE(fs::exists(fs::path(first) / "kept"));
    EXPECT_EQ(mLog.Count("[CONF] Hardware Presets located on " + first), 2u);
}

TEST_F(PresetFolders, PresetsSavedUnderTheRootUseOneSeparator)
{
    fs::create_directories(ProgramDataPresets());
    PresetData data;
    data.mId.mName = "Lead";
    data.mId.mPack = "Bank";
    ASSERT_TRUE(data.SaveToFile(GetPresetsRootFolder()));
    const fs::path saved = ProgramDataPresets() / "User" / "Bank" / "Lead";
    EXPECT_TRUE(fs::is_regular_file(saved));
    EXPECT_EQ(saved.string().find('\\'), std::string::npos);
}
