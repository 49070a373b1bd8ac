// The pack description, the ";" tables and the spreadsheet dump of the
// result-list selection, against golden files, over the preset library in a
// temporary folder.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;

// Compares with the golden file; QV_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGoldenFile(const fs::path& file, const std::string& name)
{
    // Read as it stands, so the comparison covers every character of the export.
    const std::string text = ReadText(file);
    const fs::path golden = fs::path(QV_SOUNDDESIGN_GOLDEN) / name;
    // The temporary stream closes at the end of this statement, so the comparison below reads the
    // text just written and passes. A run that updates therefore proves nothing; the changed
    // golden files have to be looked at by hand. Binary mode keeps line breaks as they are.
    if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, ReadText(golden)) << name;
}


// Gives the four raw bytes of an id in the machine's own byte order, the form in which the mapped
// parameters of these tests hold it.
std::string MappedTo(int32_t id)
{
    std::string data(4, '\0');
    std::memcpy(data.data(), &id, 4);
    return data;
}

// Selects no pack, unlike a fixture for pack edits would, because some tests here work on the
// result list alone. The library is declared before the controller and so outlives it.
struct ExportFixture : ::testing::Test
{
    void SetUp() override
    {
        controller = std::make_unique<SoundDesignerModeController>(&library.Manager(), 66);
        controller->SetExportFolder(out.Path().string());
    }
    PresetLibrary library;
    PresetTest::TempDir out;
    std::unique_ptr<SoundDesignerModeController> controller;
};

TEST_F(ExportFixture, PackDescriptionOfAnEmptyPack)
{
    controller->mSelectedPack = "Empty Pack";
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportToYaml(); }));
    // An empty pack is no error: the export reports status 1 and still writes its file.
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Successfully exported Empty Pack to .YAML")));
    ExpectGoldenFile(out / "Empty Pack_info.yml", "info-empty.yml");
}

TEST_F(ExportFixture, PackDescriptionAndTablesOfASmallPack)
{
    // "Ada" is part of the designer listed before it (the unreadable preset's), "Ann" is not.
    library.Add({.name = "Warm Lead", .designer = "Korvane", .comment = "Bright; wide."});
    library.Add({.name = "Deep Bass", .type = "Bass", .subtype = "Sub Bass", .designer = "Ada"});
    library.Add({.name = "Glass Pad", .type = "Pad", .subtype = "Warm Pad", .designer = "Ann"});
    // An unreadable preset is part of the pack, so the golden files also fix what the exports do
    // with it.
    library.AddUnreadable("Broken Keys", "My Pack");
    controller->mSelectedPack = "My Pack";

    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportToYaml(); }));
    ExpectGoldenFile(out / "My Pack_info.yml", "info-pack.yml");

    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportToCsv(); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Successfully exported to CSV")));
    ExpectGoldenFile(out / "My Pack.csv", "pack.csv");

    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportComments(); }));
    ExpectGoldenFile(out / "My Pack_COMMENTS.csv", "pack-comments.csv");

    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportArtists(); }));
    // The text reads like the start of the work but is what remains at the end, with status 1 and
    // full progress.
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Exporting artists to csv")));
    EXPECT_DOUBLE_EQ(controller->mProgress.load(), 1.0);
    ExpectGoldenFile(out / "My Pack_ARTISTS.csv", "pack-artists.csv");
}

TEST_F(ExportFixture, SpellIssuesListTheCommentFindingsOnly)
{
    // The issues are entered by hand, so no validation has to run. The name finding sits between
    // two comment findings, which shows both that it is left out and that the others keep their
    // order.
    controller->mWarnings.AddPlainIssue(kIssueCommentSpelling, "Warm Lead: wrod");
    controller->mWarnings.AddPlainIssue(kIssueNameSpelling, "Warm Lead: Laed");
    controller->mWarnings.AddPlainIssue(kIssueCommentSpelling, "Deep Bass: bsas");
    ASSERT_TRUE(RunReported(*controller, [this] { controller->ExportSpellIssues(); }));
    EXPECT_EQ(ReadText(out / "preset_spell_issues.txt"), "Warm Lead: wrod\nDeep Bass: bsas\n");
}

TEST_F(ExportFixture, ExportsIntoAFolderThatCannotBeWrittenReportTheFailure)
{
    library.Add({.name = "Warm Lead"});
    library.ShowAll();
    // The dump needs a selected row. Without one it would be refused for that reason and never
    // reach the file.
    library.ResultList().selected = {0};
    controller->mSelectedPack = "My Pack";
    // Neither folder exists, and opening a file stream creates none, so each export fails on
    // opening.
    controller->SetExportFolder((out / "missing" / "deeper").string());
    struct Case
    {
        const char* what;
        std::function<void()> run;
        std::string message;
    };
    const std::string dump = (out / "missing" / "deeper" / "dump.csv").string();
    // The dump takes a full path and repeats it in its message; the other four write into the
    // export folder and report a fixed text.
    const std::vector<Case> cases = {
        {"description", [this] { controller->ExportToYaml(); }, "Error when trying to open file"},
        {"preset table", [this] { controller->ExportToCsv(); }, "Error when trying to open file"},
        {"comments", [this] { controller->ExportComments(); }, "Error when trying to open file"},
        {"artists", [this] { controller->ExportArtists(); }, "Error when trying to open file"},
        {"dump", [this, dump] { controller->ExportPresetsToCsv(dump, false); }, "Error when trying to open file " + dump},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RunReported(*controller, c.run));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(0, c.message));
    }
    // A failed export must not leave even the first of the missing folders behind.
    EXPECT_FALSE(fs::exists(out / "missing"));
}

TEST_F(ExportFixture, DataParameterTexts)
{
    ISamplesManager::AudioSample sample;
    sample.SetPath("Factory/Pads/air.wav");
    // Kind and root index differ, so a swap of the two would show in the text "2, 1".
    sample.mKind = 2;
    sample.mRootIndex = 1;
    // Names with "Mapped" are read as a four-byte id, where -1 and data of another length, such as
    // "ab", both give "None". Strings with zero bytes need an explicit length, or they would end
    // at the first one. In the text case the two zeros become one space and the last one is
    // dropped, giving "ab c". The byte 01 turns the whole value into hex, 61 01 7a, while tab and
    // line break still count as text.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"__Mapped3", MappedTo(-1), "None"},
        {"__HW_Mapped1", MappedTo(42), "42"},
        {"Macro1_Mapped", MappedTo(-1), "None"},
        {"MacroName", std::string("Bright"), "Bright"},
        {"__Mapped3", std::string("ab"), "None"},
        {"SampleObject1", ISamplesManager::SerializeAudioSample(sample), "AudioSample(\"Factory/Pads/air.wav\", 2, 1)"},
        {"SampleObject2", ISamplesManager::SerializeAudioSample({}), "AudioSample()"},
        {"Text", std::string("ab\0\0c\0", 6), "ab c"},
        {"Blob", std::string("a\x01z", 3), "(hexdump) 61017a"},
        {"Spaces", std::string("a\tb\n"), "a\tb\n"},
    };
    for (const auto& [name, data, text] : cases)
        EXPECT_EQ(controller->FormatDataParameterValue(name, data), text) << name;
}

// Three single presets, two of them alike but for one value.
void AddSinglePresets(PresetLibrary& library)
{
    // The quotes in the comment, the zero bytes, the control bytes and the id -1 take the special
    // text forms through the dump as well.
    AddEdited(library, {.name = "Alpha", .comment = "He said \"warm\"."}, [](PresetData& p) {
        p.mParameters["Resonance"] = 0.25f;
        p.mDataParameters["Text"] = std::string("ab\0\0c\0", 6);
        p.mDataParameters["Blob"] = std::string("\x01\x02", 2);
        p.mDataParameters["__Mapped1"] = MappedTo(-1);
    });
    // Beta differs from Alpha in Resonance and also has a parameter that Alpha lacks, so a
    // comparison meets both a changed value and a missing one.
    AddEdited(library, {.name = "Beta", .comment = "He said \"warm\"."}, [](PresetData& p) {
        p.mParameters["Resonance"] = 0.75f;
        p.mDataParameters["Text"] = std::string("ab\0\0c\0", 6);
        p.mDataParameters["Blob"] = std::string("\x01\x02", 2);
        p.mDataParameters["__Mapped1"] = MappedTo(-1);
        p.mDataParameters["Extra"] = "only here";
    });
    AddEdited(library, {.name = "Gamma", .type = "Bass", .subtype = "Sub Bass"}, [](PresetData& p) {
        p.mParameters["Drive"] = 1.0f;
    });
}

TEST_F(ExportFixture, DumpAndComparisonOfSinglePresets)
{
    AddSinglePresets(library);
    library.ShowAll();
    // Rows are selected by number below, so this fixes which preset each number means: 0 is Alpha,
    // 1 Beta and 2 Gamma.
    ASSERT_EQ(library.ResultNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    struct Case
    {
        std::vector<int32_t> rows;
        bool compare;
        const char* golden;
    };
    const std::vector<Case> cases = {
        {{0}, false, "dump-single.csv"},
        {{0, 1, 2}, false, "dump-three.csv"},
        {{0, 1}, true, "compare-two.csv"},
        {{0, 1, 2}, true, "compare-three.csv"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.golden);
        library.ResultList().selected = c.rows;
        // Each output is named after its golden file, so no case overwrites the result of another.
        const std::string file = (out / c.golden).string();
        ASSERT_TRUE(RunReported(*controller, [&] { controller->ExportPresetsToCsv(file, c.compare); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Export done")));
        ExpectGoldenFile(file, c.golden);
    }
}

TEST_F(ExportFixture, DumpOfMultiPresetsHasThreeSheets)
{
    for (const char* name : {"Duo One", "Duo Two"})
        AddEdited(library, {.name = name}, [name](PresetData& p) {
            p.mId.mInstrumentId = 60;
            p.mId.mMode = PresetDataId::eMode_Multi;
            PresetDataId part;
            part.mName = std::string(name) + " Part";
            part.mInstrumentId = 66;
            part.mPack = "My Pack";
            // Both parts start as copies of the same one, and the second is then renamed so that
            // the sheets can tell them apart.
            p.mChildren = {part, part};
            p.mChildren[1].mName = "Second";
            // Replaces all parameters with one that has no slot prefix and one for each slot. The
            // cutoffs differ, 0.25 and 0.5, so mixed-up slots would change the golden text.
            p.mParameters = {{"FXBusMix", 0.5f}, {"_Slot1_Cutoff", 0.25f}, {"_Slot2_Cutoff", 0.5f}};
        });
    library.ShowAll();
    // Two presets with two parts each are selected, so four requests for product 66 are expected
    // at the end; a repeated id is requested again, not merged.
    library.ResultList().selected = {0, 1};
    const std::string file = (out / "dump-multi.csv").string();
    ASSERT_TRUE(RunReported(*controller, [&] { controller->ExportPresetsToCsv(file, false); }));
    EXPECT_EQ(controller->GetMessage(), std::make_pair(1, std::string("Export done")));
    ExpectGoldenFile(file, "dump-multi.csv");
    // Each part's product description is made available before the dump.
    EXPECT_EQ(library.Manager().preparedProducts, (std::vector<int32_t>{66, 66, 66, 66}));
}

TEST_F(ExportFixture, DumpRefusals)
{
    library.Add({.name = "Alpha"});
    library.AddUnreadable("Broken", "My Pack");
    library.ShowAll();
    struct Case
    {
        std::vector<int32_t> rows;
        bool compare;
        std::string message;
    };
    // A dump needs one row and a comparison two. Row 1 is the unreadable preset, so the last case
    // meets it after a readable one.
    const std::vector<Case> cases = {
        {{}, false, "Need to select at least 1 preset in the result list."},
        {{0}, true, "Need to select at least 2 presets in the result list."},
        {{0, 1}, false, "Failed to read Broken"},
    };
    for (const Case& c : cases)
    {
        library.ResultList().selected = c.rows;
        const std::string file = (out / "refused.csv").string();
        ASSERT_TRUE(RunReported(*controller, [&] { controller->ExportPresetsToCsv(file, c.compare); }));
        EXPECT_EQ(controller->GetMessage(), std::make_pair(0, c.message));
        // Holds for the last case too: although "Alpha" could be read, no partial file may remain.
        EXPECT_FALSE(fs::exists(file));
    }
}

}  // namespace
