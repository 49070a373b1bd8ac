// The preset loader's checks before a preset is applied: missing files in
// the main slot and in a part, instrument versions, forbidden instruments,
// and presets without name or bank.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

// The first product of the table with that version (the host products
// aside).
int32_t ProductOfVersion(int32_t version)
{
    // The scan starts at id 2, so entries 0 and 1 are passed over along with 50 and 60. The lookup
    // keeps the tests free of a fixed product id for a given version.
    const auto& table = ProductTable();
    for (size_t id = 2; id < table.size(); ++id)
        if (table[id].version == version && id != 50 && id != 60)
            return static_cast<int32_t>(id);
    // Zero can't be a match because the search starts at 2, so it stands for "none found". Callers
    // assert against it before using the id.
    return 0;
}

// GoogleTest builds a new fixture for each test, so files and manager state don't carry over from
// one test to the next.
class PresetLoaderChecksTest : public ::testing::Test
{
protected:
    // Writes a real preset file to Bank/name below the temporary folder and returns its path. The
    // expectation inside is not fatal: a failed write is reported, but the path still comes back
    // and the calling test goes on.
    fs::path Write(const std::string& name, int32_t instrument, const std::string& version,
                   std::vector<int32_t> parts = {})
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = "Bank";
        data.mId.mInstrumentId = instrument;
        data.mId.mInstrumentVersion = version;
        // Parts share the preset's name and bank and differ in their instrument, which is what the
        // forbidden-instrument case depends on.
        for (const int32_t part : parts) {
            PresetDataId child;
            child.mName = name;
            child.mPack = "Bank";
            child.mInstrumentId = part;
            data.mChildren.push_back(child);
        }
        const fs::path path = dir / "Bank" / name;
        EXPECT_TRUE(PresetData::WritePresetFile(path, data));
        return path;
    }
    static PresetLoadRequest Request(const fs::path& path, int32_t slot)
    {
        PresetLoadRequest request;
        request.path = path.wstring();
        request.slot = slot;
        // 66 is not one of the host ids used in these tests, so a single preset loaded with this
        // request stays single. The host test overrides the field.
        request.targetProductId = 66;
        return request;
    }

    // Declared before the manager, so the folder is destroyed after it.
    PresetTest::TempDir dir;
    BasicPresetManager manager;
};

TEST_F(PresetLoaderChecksTest, VersionsAndForbiddenInstrumentsDecideTheLoad)
{
    const int32_t three = ProductOfVersion(3);
    const int32_t two = ProductOfVersion(2);
    // Without a product of each version the rows below would test nothing useful, so the test
    // stops here.
    ASSERT_NE(three, 0);
    ASSERT_NE(two, 0);
    struct Case
    {
        const char* name;
        int32_t instrument;
        std::string version;
        std::vector<int32_t> parts;
        int32_t expected;
        // True when the output still carries the name from the file after the call, even if the
        // load was refused.
        bool keptAsRead;
    };
    // "3.0.1" is accepted by a product of version 3 and refused by one of version 2. A version
    // with no dot passes even against version 2, while "x.1" is refused. The last row has an
    // acceptable version, but its second part is instrument 13, forbidden below.
    const Case cases[] = {
        {"3.0.1 against 3", three, "3.0.1", {}, PresetLoader::kLoadReady, true},
        {"3.0.1 against 2", two, "3.0.1", {}, PresetLoader::kLoadUnreadable, false},
        {"3 without a dot", two, "3", {}, PresetLoader::kLoadReady, true},
        {"x.1", three, "x.1", {}, PresetLoader::kLoadUnreadable, false},
        {"forbidden instrument of a part", 60, "1.0", {66, 13}, PresetLoader::kLoadUnreadable, true},
    };
    PresetLoader loader(&manager);
    loader.SetForbiddenInstruments({13});
    for (const Case& c : cases) {
        PresetData out;
        const fs::path path = Write(c.name, c.instrument, c.version, c.parts);
        // A new capture for each row keeps the line of an earlier refusal from satisfying the
        // checks of a later one.
        PresetTest::LogCapture log;
        EXPECT_EQ(loader.InitPresetToLoad(Request(path, 0), out, false), c.expected) << c.name;
        // Refused versions leave the default preset; a forbidden one stays as read.
        EXPECT_EQ(out.mId.mName == c.name, c.keptAsRead) << c.name;
        // A refusal's line tells where the loader refused.
        if (c.expected != PresetLoader::kLoadReady) {
            EXPECT_TRUE(log.Contains("PresetLoader.cpp:")) << c.name;
            EXPECT_TRUE(log.Contains(" [InitPresetToLoad] Error")) << c.name;
        }
    }
    PresetData preset;
    preset.mId.mInstrumentId = 60;
    // The first part is left at its default instrument 0. It shows up in the name list below as
    // the table's entry 0, between the preset's own instrument and part 13.
    preset.mChildren.resize(2);
    preset.mChildren[1].mInstrumentId = 13;
    EXPECT_TRUE(loader.ContainsForbiddenInstrument(preset));
    EXPECT_EQ(PresetLoader::GetInstrumentNames(preset),
              ProductTable()[60].name + ", " + ProductTable()[0].name + ", " + ProductTable()[13].name);
}

TEST_F(PresetLoaderChecksTest, AMissingFileFailsTheMainSlotAndEmptiesAPart)
{
    PresetLoader loader(&manager);
    PresetData out;
    PresetTest::LogCapture log;
    // Nothing wrote "Gone", so the same missing path serves for slot 0 here and for slot 2 below,
    // with different results.
    EXPECT_EQ(loader.InitPresetToLoad(Request(dir / "Bank" / "Gone", 0), out, false),
              PresetLoader::kLoadFileMissing);
    EXPECT_TRUE(log.Contains(" [InitPresetToLoad] Error preset file does not exist at path: "));
    EXPECT_FALSE(manager.IsModified());

    // Held by reference, so the edits below change the manager's own state and the last checks see
    // whether the loader altered it.
    PresetData& current = manager.GetCurrentPreset();
    current.mId.mName.clear();
    current.mId.mPack = "Bank";
    current.mId.mInstrumentId = 60;
    current.mChildren.resize(2);
    for (PresetDataId& child : current.mChildren)
        child.mInstrumentId = 66;
    PresetData emptied;
    // Slots of parts count from 1, so slot 2 is mChildren[1]. The load succeeds with a copy of the
    // current preset in which that part falls back to instrument 0 and the first part keeps 66.
    // The copy is named "Tmp", as the current preset has no name.
    EXPECT_EQ(loader.InitPresetToLoad(Request(dir / "Bank" / "Gone", 2), emptied, false), PresetLoader::kLoadReady);
    EXPECT_EQ(emptied.mId.mName, "Tmp");
    EXPECT_EQ(emptied.mId.mMode, 1);
    ASSERT_EQ(emptied.mChildren.size(), 2U);
    EXPECT_EQ(emptied.mChildren[0].mInstrumentId, 66);
    EXPECT_EQ(emptied.mChildren[1].mInstrumentId, 0);
    EXPECT_EQ(manager.GetNotifiedSlot(), 2);
    // The manager's multi is no longer the preset it loaded.
    EXPECT_TRUE(manager.IsModified());
    // The manager's own preset is untouched.
    EXPECT_TRUE(current.mId.mName.empty());
    EXPECT_EQ(current.mChildren[1].mInstrumentId, 66);
}

TEST_F(PresetLoaderChecksTest, APartReadIntoTheCurrentPresetMarksItModifiedAWholePresetDoesNot)
{
    const fs::path path = Write("Single", 66, "1.0");
    PresetLoader loader(&manager);
    PresetData whole;
    // The whole preset is loaded first because the part load below sets the modified flag, which
    // would hide the result of this check.
    ASSERT_EQ(loader.InitPresetToLoad(Request(path, 0), whole, false), PresetLoader::kLoadReady);
    EXPECT_FALSE(manager.IsModified());
    PresetData part;
    ASSERT_EQ(loader.InitPresetToLoad(Request(path, 1), part, false), PresetLoader::kLoadReady);
    EXPECT_TRUE(manager.IsModified());
    EXPECT_EQ(manager.GetNotifiedSlot(), 1);
}

TEST_F(PresetLoaderChecksTest, APresetWithoutNameOrBankIsNotApplied)
{
    PresetLoader loader(&manager);
    // Each of the two presets fills one of the two fields, so neither name nor bank alone is
    // enough.
    PresetData nameless;
    nameless.mId.mPack = "Bank";
    EXPECT_FALSE(loader.LoadFromRequest(Request(dir / "x", 0), nameless));
    PresetData bankless;
    bankless.mId.mName = "x";
    EXPECT_FALSE(loader.LoadFromRequest(Request(dir / "x", 0), bankless));
}

TEST_F(PresetLoaderChecksTest, ASinglePresetLoadedForTheHostBecomesItsFirstPartWithHostSettings)
{
    const fs::path path = Write("Single", 66, "1.0");
    PresetLoadRequest request = Request(path, 0);
    PresetLoader loader(&manager);
    for (const int32_t host : {1, 50, 60}) {
        request.targetProductId = host;
        PresetData out;
        ASSERT_EQ(loader.InitPresetToLoad(request, out, false), PresetLoader::kLoadReady) << host;
        // Whichever host id was asked for, 1, 50 or 60, the result is a preset of product 60.
        EXPECT_EQ(out.mId.mInstrumentId, 60) << host;
        ASSERT_FALSE(out.mChildren.empty()) << host;
        EXPECT_EQ(out.mChildren[0].mInstrumentId, 66) << host;
        // The host's effect selectors follow the first part's instrument.
        EXPECT_EQ(out.mParameters.count("FX1_SELECTOR"), 1U) << host;
        EXPECT_EQ(out.mParameters.count("FX2_SELECTOR"), 1U) << host;
    }
    // Loaded for this instrument, the preset stays a single preset.
    request.targetProductId = 66;
    PresetData single;
    ASSERT_EQ(loader.InitPresetToLoad(request, single, false), PresetLoader::kLoadReady);
    EXPECT_EQ(single.mId.mInstrumentId, 66);
    // The written file holds no parameters, so the selectors found above were added by the host
    // conversion, which doesn't run here.
    EXPECT_EQ(single.mParameters.count("FX1_SELECTOR"), 0U);
}

}  // namespace
