// File, name, sample and variation checks; one whole preset of a validation
// pass; the save-as identity.
#include <gtest/gtest.h>

#include <stdexcept>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetFileChecks.h"
#include "jucekorvanelib/Preset/PresetSaveAsHelper.h"

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using PresetTest::TempDir;
using PresetTest::WriteAll;

namespace {

// Looks the code up before using at(), which would throw for a code without issues. A code that
// was not reported therefore yields an empty list, and tests can compare it directly.
std::vector<std::string> Messages(const PresetIssueList& list, int32_t code)
{
    std::vector<std::string> out;
    if (list.mIssues.count(code) != 0)
        for (const PresetIssue& i : list.mIssues.at(code))
            out.push_back(i.mText);
    return out;
}

// The default instrument, 66, is the one whose preset names are limited to 13 characters, so a
// test using a longer name for another purpose has to pass a different instrument.
PresetData Named(const std::string& name, int32_t instrument = 66)
{
    PresetData p;
    p.mId.mName = name;
    p.mId.mInstrumentId = instrument;
    return p;
}

} // namespace

// The version is read from one fixed place in the text, position 31, counted from 0. The header is
// checked separately: a wrong header is recorded as an issue and the read goes on, while a
// character that cannot be read as a number throws.
TEST(PresetFileChecks, ArchiveHeaderAndVersion)
{
    TempDir dir;
    const std::string good = (dir / "good").string();
    // The header text fills positions 0 to 24, "10" stands at 26 and 27, and "0" at 29, which puts
    // the 9 at 31.
    WriteAll(good, "22 serialization::archive 10 0 9 0 0 0\n");
    PresetIssueList issues;
    EXPECT_EQ(ReadPresetArchiveVersion(issues, good), 9);
    EXPECT_EQ(issues.CountIssues(), 0);

    const std::string old = (dir / "old").string();
    WriteAll(old, "22 serialization::archive 9 0 57 0\n");
    EXPECT_EQ(ReadPresetArchiveVersion(issues, old), 7); // the character at position 31
    // The issue quotes the first 32 characters of the file, up to and including position 31. With
    // "9" in place of "10" everything moves one to the left, so the quote ends inside the number
    // 57 and its 7 is taken as the version.
    EXPECT_EQ(Messages(issues, kIssueArchiveHeader),
              std::vector<std::string>{old + " : 22 serialization::archive 9 0 57"});

    PresetIssueList missing;
    // Both issues are recorded before the exception leaves, so a caller that catches it still
    // finds the reason in the list.
    EXPECT_THROW(ReadPresetArchiveVersion(missing, (dir / "none").string()), std::out_of_range);
    EXPECT_EQ(Messages(missing, kIssueInvalidFile).size(), 1u);
    EXPECT_EQ(Messages(missing, kIssueArchiveHeader).size(), 1u);

    const std::string cut = (dir / "cut").string();
    // Here position 31 holds the line break. The header is right, so no issue is recorded and the
    // exception is the sole sign of trouble.
    WriteAll(cut, "22 serialization::archive 10 0 \n");
    PresetIssueList short31;
    EXPECT_THROW(ReadPresetArchiveVersion(short31, cut), std::invalid_argument);
    EXPECT_EQ(short31.CountIssues(), 0);
}

// The name stored in the preset and the name on disk are checked in one call. The table shows
// which of the two leads to which code.
TEST(PresetFileChecks, PresetAndFileNames)
{
    struct Case
    {
        const char* label;
        PresetData preset;
        std::string fileName;
        std::vector<int32_t> codes;
    };
    // The length limit depends on the instrument: the same 14 characters are refused for 66 and
    // accepted for 20. A slash breaks two rules at once and gives two codes. "con" in lower case
    // still counts as a reserved device name. The last row has 16 characters and uses instrument
    // 20 to keep the limit out of the way.
    const std::vector<Case> cases = {
        {"13 characters", Named("Thirteen Char"), "Thirteen Char", {}},
        {"14 characters on this product", Named("Fourteen Chars"), "Fourteen Chars", {kIssueNameTooLong}},
        {"14 characters elsewhere", Named("Fourteen Chars", 20), "Fourteen Chars", {}},
        {"slash in name", Named("Lead/Pad"), "Lead-Pad", {kIssueNameCharacter, kIssueFileName}},
        {"bad character on disk", Named("Lead"), "Lead\xc3\xa9", {kIssueNameCharacter}},
        {"trailing dot", Named("Lead."), "Lead.", {kIssueFileName}},
        {"reserved device", Named("con"), "con", {kIssueFileName}},
        {"allowed punctuation", Named("A(b)[c]{d}&'-_.e", 20), "A(b)[c]{d}&'-_.e", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PresetIssueList issues;
        c.preset.CheckPresetFileName(issues, c.fileName);
        std::vector<int32_t> codes;
        for (const auto& [code, list] : issues.mIssues)
            for (size_t i = 0; i < list.size(); ++i)
                codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
    }
    PresetIssueList issues;
    Named("Fourteen Chars").CheckPresetFileName(issues, "Lead/Pad");
    EXPECT_EQ(Messages(issues, kIssueNameTooLong),
              std::vector<std::string>{"Fourteen Chars (13 characters max for instrument Quirvel V)"});
    // The tag "[DISK]" marks the file's name as the source of the issue; the stored name here is
    // merely too long.
    EXPECT_EQ(Messages(issues, kIssueNameCharacter), std::vector<std::string>{"Lead/Pad - [DISK]"});
}

// The path and the sample name are separate arguments: existence is checked on the path,
// characters on the name. That is why an existing Kick.wav can be paired with other names.
TEST(PresetFileChecks, Samples)
{
    TempDir dir;
    const fs::path sample = dir / "Kick.wav";
    WriteAll(sample, "RIFF");
    const PresetData p = Named("Drum Kit");

    PresetIssueList fine;
    CheckSampleFile(fine, p, sample, "Kick #1, hard!.wav");
    EXPECT_EQ(fine.CountIssues(), 0);
    // A slash is a sample-name character (the name check still refuses it).
    PresetIssueList slash;
    CheckSampleFile(slash, p, sample, "Kicks/Kick.wav");
    EXPECT_TRUE(Messages(slash, kIssueSampleCharacter).empty());
    EXPECT_EQ(Messages(slash, kIssueFileName).size(), 1u);

    PresetIssueList missing;
    // A missing file does not end the check; the tab in the name is reported as well.
    CheckSampleFile(missing, p, dir / "Snare.wav", "Snare\t.wav");
    EXPECT_EQ(Messages(missing, kIssueSampleMissing),
              std::vector<std::string>{"Drum Kit -> \"" + (dir / "Snare.wav").generic_string() + "\" not found. "});
    // Each issue keeps the preset it belongs to, so a list covering many presets can still be
    // traced back.
    EXPECT_EQ(missing.mIssues.at(kIssueSampleMissing)[0].mPreset.mId.mName, "Drum Kit");
    EXPECT_EQ(Messages(missing, kIssueSampleCharacter), std::vector<std::string>{"Snare\t.wav"});

    PresetIssueList wrongCase;
    std::vector<std::string> checked;
    // The optional callback checks the path's letter case and objects by throwing. CheckSampleFile
    // catches the exception and records its text behind the preset's name, so one bad sample does
    // not stop the pass.
    CheckSampleFile(wrongCase, p, sample, "Kick.wav", [&](const std::string& path) {
        checked.push_back(path);
        throw std::runtime_error("Path " + path + " doesn't have the right case: expected kick.wav");
    });
    EXPECT_EQ(checked, std::vector<std::string>{sample.generic_string()});
    ASSERT_EQ(Messages(wrongCase, kIssueSampleCharacter).size(), 1u);
    EXPECT_EQ(Messages(wrongCase, kIssueSampleCharacter)[0].rfind("Drum Kit -> Path ", 0), 0u);
}

// Update turns the "Variations" parameter into a stored index; Check compares the two without
// changing anything. Slot 0 is the preset itself, slots 1 and up are the parts of a multi.
TEST(PresetFileChecks, VariationIndexes)
{
    // Product 79 has three variations.
    PresetData p = Named("Voices", 79);
    // The top value 1.0 must give the last index, 2, and not run past the end to 3.
    p.mParameters["Variations"] = 1.f;
    EXPECT_TRUE(p.UpdateSlotVariationIndex(0));
    EXPECT_EQ(p.mId.mVariationIndex, 2);
    EXPECT_TRUE(p.CheckSlotVariationIndex(0));
    p.mParameters["Variations"] = 0.49f;
    // The parameter now stands for index 1 while 2 is still stored, so the check fails until
    // Update runs again.
    EXPECT_FALSE(p.CheckSlotVariationIndex(0));
    EXPECT_TRUE(p.UpdateSlotVariationIndex(0));
    EXPECT_EQ(p.mId.mVariationIndex, 1);

    // Parts of a host multi: slot-prefixed parameter, stored index and child.
    PresetData m = Named("Multi", 60);
    m.mId.mMode = PresetDataId::eMode_Multi;
    m.mId.mInstrumentPart1 = 20;
    m.mId.mInstrumentPart2 = 79;
    m.mParameters["_Slot1_Variations"] = 0.9f;
    m.mParameters["_Slot2_Variations"] = 0.5f;
    EXPECT_TRUE(m.UpdateSlotVariationIndex(1)); // no children yet: none written
    EXPECT_EQ(m.mId.mInstrumentPart1VariationIdx, 1);
    EXPECT_FALSE(m.CheckSlotVariationIndex(1)) << "no child to confirm the index";
    m.mChildren.resize(2);
    // Update has to be repeated after the children are added, since the earlier call could write
    // the index only to the multi's own identity.
    EXPECT_TRUE(m.UpdateSlotVariationIndex(1));
    EXPECT_TRUE(m.UpdateSlotVariationIndex(2));
    EXPECT_EQ(m.mChildren[0].mVariationIndex, 1);
    EXPECT_EQ(m.mChildren[1].mVariationIndex, 1);
    EXPECT_TRUE(m.CheckSlotVariationIndex(1));
    EXPECT_TRUE(m.CheckSlotVariationIndex(2));
    // The multi's own index still matches the parameter. The child alone disagrees, and that is
    // enough to fail.
    m.mChildren[1].mVariationIndex = 0;
    EXPECT_FALSE(m.CheckSlotVariationIndex(2));
    m.mParameters.erase("_Slot1_Variations");
    // Without the slot's parameter there is nothing to derive an index from, so both calls return
    // false even though an index is stored. Slot 3, which was given no part, passes the check.
    EXPECT_FALSE(m.UpdateSlotVariationIndex(1));
    EXPECT_FALSE(m.CheckSlotVariationIndex(1));
    EXPECT_TRUE(m.CheckSlotVariationIndex(3));

    // Product 26 accepts 0 to 2. Products 66 and 0 accept -7 and 99: for them the index is not
    // limited.
    EXPECT_FALSE(IsVariationIndexValid(26, -1));
    EXPECT_FALSE(IsVariationIndexValid(26, 3));
    EXPECT_TRUE(IsVariationIndexValid(26, 2));
    EXPECT_TRUE(IsVariationIndexValid(66, -7));
    EXPECT_TRUE(IsVariationIndexValid(0, 99));
}

namespace {
class FakeManager : public IPresetManager
{
public:
    FakeManager() : IPresetManager(nullptr) {}
    bool IsSoundDesignMode() override { return mSoundDesign; }
    // Read again on each call, so the test can switch modes without building a new helper.
    bool mSoundDesign = false;
};

// Answers false to every question. MakeIdToSave still returns an identity, so it does not depend
// on a confirmation.
class SaveAs : public PresetSaveAsHelper
{
public:
    using PresetSaveAsHelper::PresetSaveAsHelper;
    bool CheckPresetValidity(const PresetDataId&) override { return false; }
    bool CheckCaseSensitiveConflict(const PresetDataId&) override { return false; }
    bool ConfirmFactoryOverwrite(const PresetDataId&) override { return false; }
    bool ConfirmOverwrite(const PresetDataId&) override { return false; }
};
} // namespace

TEST(PresetSaveAs, IdentityToSave)
{
    FakeManager manager;
    PresetDataId factory;
    factory.mName = "Bell";
    factory.mPack = "Factory Bank";
    factory.mIsFactory = true;
    SaveAs helper(&manager, factory);

    // Taken before the call so that the save time can be bounded on both sides, with five seconds
    // allowed for a slow machine.
    const auto before = static_cast<uint64_t>(std::time(nullptr));
    const PresetDataId user = helper.MakeIdToSave();
    EXPECT_GE(user.mLastSaveTime, before);
    EXPECT_LE(user.mLastSaveTime, before + 5);
    EXPECT_FALSE(user.mIsFactory);
    EXPECT_TRUE(user.mOriginalFactory);
    EXPECT_EQ(user.mOriginalPackName, "Factory Bank");
    EXPECT_EQ(user.mOriginalPresetName, "Bell");
    EXPECT_EQ(helper.GetSourceId().mLastSaveTime, 0u); // the source is never changed

    manager.mSoundDesign = true;
    // In sound design mode the preset stays a factory preset and records no origin.
    const PresetDataId designed = helper.MakeIdToSave();
    EXPECT_TRUE(designed.mIsFactory);
    EXPECT_FALSE(designed.mOriginalFactory);
    EXPECT_EQ(designed.mOriginalPackName, "");

    // From a user preset the origin of the source is kept as it is.
    manager.mSoundDesign = false;
    // user already carries "Bell" as its origin. After the renaming, the origin must still be
    // "Bell" and not "Bell 2", so repeated saves keep pointing to the first source.
    PresetDataId fromUser = user;
    fromUser.mName = "Bell 2";
    helper.SetSourceId(fromUser);
    const PresetDataId again = helper.MakeIdToSave();
    EXPECT_TRUE(again.mOriginalFactory);
    EXPECT_EQ(again.mOriginalPresetName, "Bell");
}
