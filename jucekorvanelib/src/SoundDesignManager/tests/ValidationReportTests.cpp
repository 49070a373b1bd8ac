// The validation report against golden files, and its export of a real
// validation run.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "jucekorvanelib/SoundDesignManager/ValidationReport.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;

// Binary mode keeps the bytes as written, so line endings count in a comparison. A file that
// cannot be opened yields an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream os;
    os << is.rdbuf();
    return os.str();
}

// Compares with the golden file; QV_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGolden(const std::string& text, const std::string& name)
{
    const fs::path golden = fs::path(QV_SOUNDDESIGN_GOLDEN) / name;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read back below. In this mode the comparison sees the text just written.
    if (const char* update = std::getenv("QV_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, ReadFile(golden)) << name;
}

// A constant time keeps the report text the same on each run. The month and the day of the year
// count from 0, so 11 is the twelfth month and 362 the 363rd day.
std::tm FixedTime()
{
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 29;
    when.tm_hour = 15;
    when.tm_wday = 2;
    when.tm_yday = 362;
    return when;
}

// Builds a preset from the given values and attaches it to a new issue. The issue is held by
// reference so that the preset lands in the list's own entry and not in a copy.
PresetIssue& Add(PresetIssueList& list, int code, const std::string& message, const std::string& name,
                 const std::string& designer, const std::string& pack, int32_t instrument, const std::string& type,
                 const std::string& comment, std::map<std::string, std::vector<std::string>> styles = {})
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mSoundDesigner = designer;
    preset.mId.mPack = pack;
    preset.mId.mInstrumentId = instrument;
    preset.mId.mType = type;
    preset.mId.mComment = comment;
    preset.mId.mCharacteristics = std::move(styles);
    PresetIssue& issue = list.AddPlainIssue(code, message);
    issue.mPreset = preset;
    return issue;
}

TEST(ValidationReport, NoIssues)
{
    std::ostringstream os;
    WriteValidationReport(os, "My Pack", PresetIssueList(), PresetIssueList(), FixedTime());
    ExpectGolden(os.str(), "report-empty.csv");
}

TEST(ValidationReport, IssueLines)
{
    PresetIssueList errors;
    PresetIssueList warnings;
    // Commas in the name, designer, bank and type are quoted; commas in the
    // comment, the error type and the message are dropped.
    Add(errors, kIssueStyles, "Bad, bad style", "Lead, Warm", "Ann, Bo", "Pack, One", 66, "Lead, Solo",
        "Warm, bright, wide.");
    // Double quotes are doubled inside a quoted cell.
    Add(errors, kIssueNameCharacter, "Name \"12\" is odd", "The \"Big\" One", "Cy", "Pack", 66, "Bass",
        "A \"fat\" bass.");
    // Style entries spread over columns, in key order; an id above 110 has
    // no instrument name.
    Add(warnings, kIssueNoComment, "No comment", "Pad", "Cy", "Pack", 111, "Pad", "",
        {{"Styles", {"a", "b"}}, {"Genres", {"c"}}});
    Add(warnings, kIssueModWheel, "Mod wheel", "Plain", "Cy", "Pack", 66, "Keys", "Plain keys.");
    std::ostringstream os;
    WriteValidationReport(os, "Pack, One", errors, warnings, FixedTime());
    ExpectGolden(os.str(), "report-issues.csv");
}

TEST(ValidationReport, CellsTable)
{
    // A lone double quote becomes four characters: it is doubled, then enclosed in a pair. An
    // empty text stays empty, without quotes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"}, {"", ""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"\"", "\"\"\"\""},
    };
    for (const auto& [text, cell] : cases)
        EXPECT_EQ(CsvCell(text), cell) << text;
}

TEST(ValidationReport, ExportOfARunWritesEveryIssueOnce)
{
    PresetLibrary library;
    library.Add({.name = "Warm Lead"});
    library.Add({.name = "soft pad", .comment = ""});
    SoundDesignerModeController controller(&library.Manager(), 66);
    controller.mSelectedPack = "My Pack";
    controller.RunTask([&controller] { controller.ValidatePack(); });
    // The export and the counts below read the controller's results, so the run has to finish
    // first.
    ASSERT_TRUE(PresetLibrary::PumpUntil([&] { return controller.mTaskState.load() == kTaskFinished; }));
    const fs::path file = library.Root().parent_path() / "report.csv";
    ASSERT_TRUE(ExportValidationReport(controller, file.string()));
    const std::string text = ReadFile(file);
    // A backward search from position 0 can match only there, so this checks how the text starts.
    EXPECT_EQ(text.rfind("Validation of bank My Pack on ", 0), 0u);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    const size_t issues = static_cast<size_t>(controller.mErrors.CountIssues() + controller.mWarnings.CountIssues());
    // Without this, a run that found nothing would still pass the line count below.
    EXPECT_GT(issues, 0u);
    // Five lines are fixed and each issue adds one, so 3 issues give 8 newlines.
    EXPECT_EQ(lines, 5 + issues);
    EXPECT_NE(text.find("soft pad,Ada Marlowe,My Pack,"), std::string::npos);
    // The test creates no folder named "missing", so the export has to report failure through its
    // result.
    EXPECT_FALSE(ExportValidationReport(controller, (library.Root() / "missing" / "x.csv").string()));
}

}  // namespace
