// Metadata, naming, comment, tag and bank checks of the validator, the spell
// check of comments, and the issue list.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// The baseline of the validator tests: checked against the bank "My Pack" it yields no issue at
// all. A test changes one thing and can then put the resulting codes down to that change. If this
// record stops passing, for instance because "Warm" leaves the styles table, most of the cases
// below fail with it.
PresetData CleanPreset()
{
    PresetData p;
    PresetDataId& id = p.mId;
    id.mName = "Warm Lead";
    id.mPack = "My Pack";
    id.mInstrumentId = 66;
    id.mIsFactory = true;
    id.mType = "Lead";
    id.mSubtype = "Solo Lead";
    id.mSoundDesigner = "Ada Marlowe";
    id.mComment = "A warm lead with a slow filter sweep.";
    id.mCharacteristics = {{"Styles", {"Warm"}}};
    p.mParameters["Cutoff"] = 0.5f;
    return p;
}

// "E<code>" / "W<code>" for each issue, sorted.
std::vector<std::string> Codes(const PresetIssueList& errors, const PresetIssueList& warnings)
{
    // Adds one entry per issue, not per code, so a code raised twice shows up twice and a
    // comparison also checks the number of issues.
    std::vector<std::string> out;
    for (const auto& [code, issues] : errors.mIssues)
        for (size_t i = 0; i < issues.size(); ++i)
            out.push_back("E" + std::to_string(code));
    for (const auto& [code, issues] : warnings.mIssues)
        for (size_t i = 0; i < issues.size(); ++i)
            out.push_back("W" + std::to_string(code));
    // The sort is by text, not by number: "E26" comes before "E8". Expected lists have to be
    // written in that order.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Path(const PresetData& p)
{
    return p.mId.GetBrowserPath().generic_string();
}

struct Result
{
    PresetIssueList errors;
    PresetIssueList warnings;
    PresetData preset;
    bool modified = false;
};

// Takes the preset by value and checks the copy kept in the result, so changes made by the check
// show up in the result's preset and not in the caller's. The default bank list matches the pack
// of CleanPreset.
Result Check(PresetData p, const std::vector<std::string>& banks = {"My Pack"})
{
    Result r;
    r.preset = std::move(p);
    CheckPresetMetadata(r.errors, r.warnings, r.preset, GetInstrumentTypeTable(), GetInstrumentCharacteristicsTable(),
                        banks, r.modified);
    return r;
}

// Both at() calls throw when the code or the index is missing, so an issue that was not raised
// fails the test with an exception. The reference points into the list, which has to outlive it.
const std::string& Message(const PresetIssueList& list, int32_t code, size_t index = 0)
{
    return list.mIssues.at(code).at(index).mText;
}

} // namespace

TEST(PresetValidator, MetadataCases)
{
    // The codes are the complete expected outcome: an extra issue fails a row just as a missing
    // one does.
    struct Case
    {
        const char* label;
        std::function<void(PresetData&)> change;
        std::vector<std::string> codes;
    };
    // Several rows mark a limit. A bank name of 24 characters passes and one of 25 gives E22. The
    // comment "A" gives W21 alone, while "abc." gives both W0 and W20. An absent tag map and a
    // group without tags count the same, W10, whereas a wrong group or tag is an error, E10. The
    // value of Macro2_Name is built with an explicit length because it starts with a zero byte;
    // the name counts as empty although three letters follow.
    const std::vector<Case> cases = {
        {"clean", [](PresetData&) {}, {}},
        {"one-character comment", [](PresetData& p) { p.mId.mComment = "A"; }, {"W21"}},
        {"short small comment", [](PresetData& p) { p.mId.mComment = "abc."; }, {"W0", "W20"}},
        {"blanks around comment", [](PresetData& p) { p.mId.mComment = "  \tA warm lead with a slow sweep.  \n"; }, {}},
        {"digit comment with !", [](PresetData& p) { p.mId.mComment = "3 voices of warm pad here!"; }, {}},
        {"comment without end", [](PresetData& p) { p.mId.mComment = "A warm lead with a slow sweep"; }, {"W1"}},
        {"default template", [](PresetData& p) {
             // A preset named "Default" has to be of type "Template", and then may lack both
             // subtype and tags. The next row changes the name alone and gets three errors from
             // the same rule.
             p.mId.mName = "Default";
             p.mId.mType = "Template";
             p.mId.mSubtype.clear();
             p.mId.mCharacteristics.clear();
         }, {}},
        {"default of another type", [](PresetData& p) { p.mId.mName = "Default"; }, {"E10", "E11", "E23"}},
        {"no tags", [](PresetData& p) { p.mId.mCharacteristics.clear(); }, {"W10"}},
        {"empty tag group", [](PresetData& p) { p.mId.mCharacteristics = {{"Styles", {}}}; }, {"W10"}},
        {"unknown tag group", [](PresetData& p) { p.mId.mCharacteristics["Moods"] = {"Happy"}; }, {"E10"}},
        {"unknown tag", [](PresetData& p) { p.mId.mCharacteristics["Styles"].push_back("Loud"); }, {"E10"}},
        {"unknown type", [](PresetData& p) { p.mId.mType = "Noise Wall"; }, {"E23"}},
        {"subtype of another type", [](PresetData& p) { p.mId.mSubtype = "Sub Bass"; }, {"E11"}},
        {"empty subtype", [](PresetData& p) { p.mId.mSubtype.clear(); }, {"E11"}},
        {"unknown sound designer", [](PresetData& p) { p.mId.mSoundDesigner = "Somebody"; }, {"E24"}},
        {"empty sound designer", [](PresetData& p) { p.mId.mSoundDesigner.clear(); }, {"E24"}},
        {"a designer of the hardware units", [](PresetData& p) { p.mId.mSoundDesigner = "Ingram Solvay-Dretch"; }, {}},
        {"a house name is no designer", [](PresetData& p) { p.mId.mSoundDesigner = "Quirvel Factory"; }, {"E24"}},
        {"unknown artist", [](PresetData& p) { p.mId.mArtist = "Nobody Known"; }, {"E25"}},
        {"favourite", [](PresetData& p) { p.mId.mIsFavorite = true; }, {"E9"}},
        {"stop word in bank", [](PresetData& p) { p.mId.mPack = "Best of Time"; }, {}},
        {"small words in bank", [](PresetData& p) { p.mId.mPack = "best words ever"; }, {"E19"}},
        {"digit word in bank", [](PresetData& p) { p.mId.mPack = "80s Sounds"; }, {}},
        {"underscore in bank", [](PresetData& p) { p.mId.mPack = "My_Pack"; }, {"E6"}},
        {"bank of 24", [](PresetData& p) { p.mId.mPack = "Abcdefghijklmnopqrstuvwx"; }, {}},
        {"bank of 25", [](PresetData& p) { p.mId.mPack = "Abcdefghijklmnopqrstuvwxy"; }, {"E22"}},
        {"dB in name", [](PresetData& p) { p.mId.mName = "Loud dB Lead"; }, {}},
        {"excused words", [](PresetData& p) { p.mId.mName = "Pad wOrgan d'Or (Live) '80 (2)"; }, {}},
        {"small word in name", [](PresetData& p) { p.mId.mName = "Loud lead fat"; }, {"E5"}},
        {"open parenthesis", [](PresetData& p) { p.mId.mName = "Lead ( Soft)"; }, {"E2"}},
        {"close parenthesis", [](PresetData& p) { p.mId.mName = "Lead (Soft )"; }, {"E3"}},
        {"underscore in name", [](PresetData& p) { p.mId.mName = "Lead_Two"; }, {"E4"}},
        {"brand word", [](PresetData& p) { p.mId.mName = "Big ZOLT Lead"; }, {"E30"}},
        {"exempt name", [](PresetData& p) { p.mId.mName = kValidatorBrandExemptName; }, {}},
        {"reserved data twice", [](PresetData& p) {
             // Two reserved entries still give a single W16: the warning is raised once per
             // preset, not once per entry.
             p.mDataParameters["A__STATE__RESERVED__"] = "x";
             p.mDataParameters["B__STATE__RESERVED__"] = "y";
         }, {"W16"}},
        {"empty macro name", [](PresetData& p) { p.mDataParameters["Macro2_Name"] = std::string("\0abc", 4); },
         {"E14"}},
        {"hardware mappings", [](PresetData& p) { p.mParameters["_Slot2_HardwareMappingChanged"] = 1.f; }, {"E17"}},
        {"macro range over", [](PresetData& p) {
             // The range is looked at because an entry for the same macro and slot exists. Without
             // Macro1_Mapped3 even a minimum of 3 passes, as a later row shows.
             p.mDataParameters["Macro1_Mapped3"] = "x";
             p.mParameters["Macro1_MinValue3"] = 1.2f;
         }, {"W12"}},
        {"macro range near 1", [](PresetData& p) {
             p.mDataParameters["Macro1_Mapped3"] = "x";
             // Lies 0.000005 above 1 and is accepted, so the upper limit has a small tolerance for
             // float rounding.
             p.mParameters["Macro1_MaxValue3"] = 1.000005f;
         }, {}},
        {"macro range without mapping", [](PresetData& p) { p.mParameters["Macro1_MinValue3"] = 3.f; }, {}},
        {"Vintrix single with part off", [](PresetData& p) {
             p.mId.mInstrumentId = 60;
             p.mParameters["Part2_OnOff"] = 0.5f;
             p.mParameters["Part1_OnOff"] = 0.51f;
         }, {"E15", "E36"}},
        {"superseded product", [](PresetData& p) {
             // For this product nothing is reported, although the name has an underscore and
             // blanks inside its parentheses, which give E4, E2 and E3 for the baseline's product,
             // and the comment is empty.
             p.mId.mInstrumentId = 1;
             p.mId.mIsFactory = false;
             p.mId.mName = "bad_name ( x )";
             p.mId.mComment.clear();
         }, {}},
        {"variation index off", [](PresetData& p) {
             // The stored index must agree with the "Variations" parameter. For product 20 a value
             // of 0.6 belongs to index 1, so index 0 gives E7 and the next row passes.
             p.mId.mInstrumentId = 20;
             p.mParameters["Variations"] = 0.6f;
             p.mId.mVariationIndex = 0;
         }, {"E7"}},
        {"variation index right", [](PresetData& p) {
             p.mId.mInstrumentId = 20;
             p.mParameters["Variations"] = 0.6f;
             p.mId.mVariationIndex = 1;
         }, {}},
    };
    for (const Case& c : cases)
    {
        // Adds the row's label to failures in this round, since the loop goes on after a mismatch.
        SCOPED_TRACE(c.label);
        // Starts from a new baseline, so a change made by one row cannot reach the next.
        PresetData p = CleanPreset();
        c.change(p);
        // The pack under validation is the preset's own bank here.
        const Result r = Check(p, {p.mId.mPack});
        EXPECT_EQ(Codes(r.errors, r.warnings), c.codes);
    }
}

TEST(PresetValidator, MessagesNameThePresetAndItsValues)
{
    PresetData p = CleanPreset();
    // Replaces the whole map, so the wrong group is the one tag problem and the message shows it
    // as group, bar, tag.
    p.mId.mCharacteristics = {{"Moods", {"Happy"}}};
    p.mDataParameters["Macro1_Mapped3"] = "x";
    p.mParameters["Macro1_MinValue3"] = 1.2f;
    // The word "Tribute" in the bank name brings in one more rule: such a preset needs a tribute
    // artist, which the baseline leaves empty.
    p.mId.mPack = "Harlan Tribute";
    Result r = Check(p, {"Harlan Tribute"});
    // Taken from the checked copy, the same record the messages were built from.
    const std::string path = Path(r.preset);
    EXPECT_EQ(path, "Quirvel V/Factory/Harlan Tribute/Warm Lead");
    EXPECT_EQ(Message(r.errors, kIssueStyles), "Moods|Happy for file " + path);
    // The value is printed with six decimals, so 1.2f reads 1.200000.
    EXPECT_EQ(Message(r.warnings, kIssueMacroRange), "Macro1_MinValue3 1.200000 in " + path);
    EXPECT_EQ(Message(r.errors, kIssueTributeArtist), "Tribute pack Harlan Tribute have empty Tribute Artist for file" + path);

    p = CleanPreset();
    p.mId.mName = "Default";
    r = Check(p);
    EXPECT_EQ(Message(r.errors, kIssueType), "Expected Type:Template for file " + Path(r.preset));

    p = CleanPreset();
    p.mId.mCharacteristics.clear();
    p.mId.mSubtype = "Sub Bass";
    r = Check(p);
    // The same code is used in both lists: missing tags are a warning, while the unknown group
    // above was an error.
    EXPECT_EQ(Message(r.warnings, kIssueStyles), "No characteristic on file " + Path(r.preset));
    EXPECT_EQ(Message(r.errors, kIssueSubtype), "Invalid SubType Sub Bass [Type:Lead] for file " + Path(r.preset));
    // An issue carries a copy of the preset it was raised for, so it can be read without the
    // original record.
    EXPECT_EQ(r.errors.mIssues.at(kIssueSubtype)[0].mPreset.mId.mName, "Warm Lead");

    p = CleanPreset();
    p.mId.mPack = "Abcdefghijklmnopqrstuvwxy";
    r = Check(p, {p.mId.mPack});
    // This text names the limit and the product but not the preset's path, unlike the messages
    // above.
    EXPECT_EQ(Message(r.errors, kIssuePackLength), "24 characters max for instrument Quirvel");
}

TEST(PresetValidator, UserPresetInAnotherBankSetsTheModificationFlag)
{
    PresetData p = CleanPreset();
    p.mId.mIsFactory = false;
    // The bank is not among those passed to Check, whose default is "My Pack". For a user preset
    // this gives two errors and sets the modification flag.
    p.mId.mPack = "Other Pack";
    Result r = Check(p);
    EXPECT_EQ(Codes(r.errors, r.warnings), (std::vector<std::string>{"E26", "E8"}));
    EXPECT_TRUE(r.modified);
    EXPECT_EQ(Message(r.errors, kIssuePack), "Other Pack for file " + Path(r.preset));

    // The products' own version banks are accepted besides the pack.
    p = CleanPreset();
    // Not in the list passed to Check either, yet accepted without any issue and without setting
    // the flag.
    p.mId.mPack = "Quirvel 2.0";
    r = Check(p);
    EXPECT_TRUE(Codes(r.errors, r.warnings).empty());
    EXPECT_FALSE(r.modified);
    p.mId.mInstrumentId = 26;
    p.mId.mPack = "MALLETS";
    r = Check(p);
    EXPECT_EQ(Codes(r.errors, r.warnings), std::vector<std::string>{});
    // The mode matters for a product's own banks: "MALLETS" passes for product 26 in the record's
    // initial mode and is refused as Multi. E8 does not come with it here, unlike for the user
    // preset above.
    p.mId.mMode = PresetDataId::eMode_Multi;
    r = Check(p);
    EXPECT_EQ(Codes(r.errors, r.warnings), std::vector<std::string>{"E26"});
}

TEST(PresetValidator, CommentStaysTrimmedInTheWorkingCopy)
{
    PresetData p = CleanPreset();
    p.mId.mComment = "   A warm lead with a slow filter sweep.\t ";
    const Result r = Check(p);
    // The check trims the comment in the record it is given and leaves it so. Tabs go as well as
    // blanks, and the caller's p keeps its original text.
    EXPECT_EQ(r.preset.mId.mComment, "A warm lead with a slow filter sweep.");
}

TEST(PresetValidator, DataParametersReadAsTextAndInteger)
{
    PresetData p;
    // The explicit length is needed because the literal contains a zero byte; without it the
    // string would end after "ab". Reading as text stops at that same byte, whatever follows.
    p.mDataParameters["T"] = std::string("ab\0cd", 5);
    p.mDataParameters["I"] = std::string("\xff\xff\xff\xff", 4);
    // The integer is read from the first four bytes, lowest first: 5 + 1 * 256 = 261. The fifth
    // byte is ignored.
    p.mDataParameters["J"] = std::string("\x05\x01\x00\x00\x09", 5);
    EXPECT_EQ(GetDataParamText(p, "T"), "ab");
    EXPECT_EQ(GetDataParamText(p, "missing"), "");
    EXPECT_EQ(p.GetDataParamInt("I"), -1);
    EXPECT_EQ(p.GetDataParamInt("J"), 261);
    // A missing entry also reads as -1, so the result alone does not tell it from the stored -1 of
    // "I".
    EXPECT_EQ(p.GetDataParamInt("missing"), -1);
}

TEST(PresetValidator, SpellWordsAreSplitForLookUp)
{
    struct Case
    {
        const char* word;
        std::vector<std::string> pieces;
    };
    // A closing comma or full stop goes first, then one pair of brackets or quotes: "(x)." becomes
    // "x", but "((double))" keeps its inner pair. A slash splits when there is text on both sides,
    // so "end/" and "/start" stay whole.
    const Case cases[] = {
        {"word,", {"word"}},         {"end.", {"end"}},          {"(filter)", {"filter"}},
        {"[tag]", {"tag"}},          {"\"quoted\"", {"quoted"}}, {"'single'", {"single"}},
        {"lead/pad", {"lead", "pad"}}, {"end/", {"end/"}},       {"/start", {"/start"}},
        {"(x).", {"x"}},             {"a", {"a"}},               {"pad/lead,", {"pad", "lead"}},
        {"((double))", {"(double)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSpellWord(c.word), c.pieces) << c.word;
}

TEST(PresetValidator, CommentSpellCheckWithTheEnglishDictionary)
{
    std::unique_ptr<SpellChecker> checker = SpellChecker::LoadSystemEnglish();
    // Has to be an ASSERT: the pointer is dereferenced below, and the test cannot go on without a
    // dictionary.
    ASSERT_NE(checker, nullptr) << "the hunspell-en-us dictionary is not installed";

    // Holds two misspelt words among correct ones that touch a slash, brackets, a comma and a full
    // stop. Exactly two rejections show that the punctuation is split off before the look-up.
    std::istringstream text("A warm lead/pad with a smoth (filter) sweep, finaly.");
    std::vector<std::string> rejected;
    // True means that at least one word was rejected; the accepted word further down returns
    // false.
    EXPECT_TRUE(SpellCheckText(text, *checker, rejected));
    ASSERT_EQ(rejected.size(), 2u);
    // rfind with position 0 tests for a prefix. The suggestions after it depend on the installed
    // dictionary, so they are not compared in full.
    EXPECT_EQ(rejected[0].rfind("smoth -> (", 0), 0u) << rejected[0];
    EXPECT_NE(rejected[0].find("smooth"), std::string::npos);
    EXPECT_EQ(rejected[1].rfind("finaly -> (", 0), 0u) << rejected[1];

    PresetIssueList warnings;
    PresetData p = CleanPreset();
    p.mId.mComment = "Deep and smoth.";
    warnings.CheckCommentSpelling(p, *checker);
    // Stops the test before Message reads an entry that may not exist.
    ASSERT_EQ(warnings.CountIssues(), 1);
    EXPECT_EQ(Message(warnings, kIssueCommentSpelling).rfind("Warm Lead: smoth -> (", 0), 0u);
    // The name's check is the same, under its own code.
    PresetIssueList names;
    PresetData misspelt = CleanPreset();
    misspelt.mId.mName = "Warm Laed";
    names.CheckNameSpelling(misspelt, *checker);
    ASSERT_EQ(names.CountIssues(), 1);
    EXPECT_EQ(Message(names, kIssueNameSpelling).rfind("Warm Laed: Laed -> (", 0), 0u)
        << Message(names, kIssueNameSpelling);

    // The tools' own word list is accepted; two products are not spell checked.
    checker->AddWord("smoth");
    // The vector still holds the two words of the first text.
    rejected.clear();
    // A new stream is needed, as the first one has been read to its end.
    std::istringstream again("smoth");
    EXPECT_FALSE(SpellCheckText(again, *checker, rejected));
    PresetIssueList skipped;
    p.mId.mComment = "Qwxzzy.";
    // The product id alone turns the check off here: the nonsense word would be rejected for the
    // baseline's product.
    p.mId.mInstrumentId = 16;
    skipped.CheckCommentSpelling(p, *checker);
    EXPECT_EQ(skipped.CountIssues(), 0);
}

TEST(PresetIssueList, AddKeepsPathAndCopy)
{
    PresetIssueList list("/presets");
    EXPECT_EQ(list.CountIssues(), 0);
    PresetData p = CleanPreset();
    PresetIssue& issue = list.AddIssue(kIssueType, "msg", p);
    // The path is the list's root followed by the browser path. The source path starts out equal
    // to it and later serves to find the issue again.
    EXPECT_EQ(issue.mFilePath, "/presets/Quirvel V/Factory/My Pack/Warm Lead");
    EXPECT_EQ(issue.mSourceFilePath, issue.mFilePath);
    EXPECT_EQ(issue.mPreset.mId.mName, "Warm Lead");
    p.mId.mIsFactory = false;
    p.mId.mInstrumentId = 500;
    // A user preset is filed under "User" with no product folder in between. The second issue has
    // the same code and text as the first but is still counted on its own.
    EXPECT_EQ(list.AddIssue(kIssueType, "msg", p).mFilePath, "/presets/User/My Pack/Warm Lead");
    EXPECT_EQ(list.CountIssues(), 2);
    // Titles are indexed by issue code: entry 0 belongs to the W0 that a comment such as "abc."
    // raises. The trailing blank is part of the text.
    EXPECT_EQ(std::string(PresetIssueTitles[0]), "Comment shoud start with a capital letter ");
    EXPECT_EQ(std::string(PresetIssueTitles[54]), "Macro 1 (MPE) targets a monophonic destination");
    EXPECT_EQ(PresetIssueFixTexts().size(), 6u);
}

TEST(PresetIssueList, RemovingAFixedIssueUpdatesTheOtherCodesOfThatPreset)
{
    PresetIssueList list("/r");
    const PresetData p = CleanPreset();
    list.AddIssue(kIssueType, "type", p);
    list.AddIssue(kIssueStyles, "styles", p);
    list.AddIssue(kIssueStyles, "styles again", p);

    // A copy, not a reference, because RemoveIssue takes the element out of the list. Name and
    // file path are then changed to the repaired state, while mSourceFilePath keeps the old path
    // by which the preset's other issues are found.
    PresetIssue fixed = list.mIssues.at(kIssueType)[0];
    fixed.mPreset.mId.mName = "Fixed Lead";
    fixed.mFilePath = "/r/Quirvel V/Factory/My Pack/Fixed Lead";
    list.RemoveIssue(fixed);
    // The code keeps its entry with an empty list; at() would throw if the key had been removed.
    EXPECT_EQ(list.mIssues.at(kIssueType).size(), 0u);
    for (const PresetIssue& other : list.mIssues.at(kIssueStyles))
    {
        EXPECT_EQ(other.mFilePath, fixed.mFilePath);
        // The source path moves along with the file path, so a later removal that starts from one
        // of these issues still finds the rest.
        EXPECT_EQ(other.mSourceFilePath, fixed.mFilePath);
        EXPECT_EQ(other.mPreset.mId.mName, "Fixed Lead");
    }

    // Same code: only the first goes; the second keeps its old copy.
    PresetIssue first = list.mIssues.at(kIssueStyles)[0];
    // This new name must not reach the remaining issue: within the removed issue's own code the
    // others are left as they are, so "Fixed Lead" stays.
    first.mPreset.mId.mName = "Again";
    first.mFilePath = "/elsewhere";
    list.RemoveIssue(first);
    ASSERT_EQ(list.mIssues.at(kIssueStyles).size(), 1u);
    EXPECT_EQ(list.mIssues.at(kIssueStyles)[0].mText, "styles again");
    EXPECT_EQ(list.mIssues.at(kIssueStyles)[0].mPreset.mId.mName, "Fixed Lead");

    // Unknown code or key: nothing changes.
    PresetIssue stranger = first;
    // No issue was added under this code, so the call finds no list to search and must leave the
    // others alone.
    stranger.mCode = kIssueMpe;
    list.RemoveIssueFromCode(stranger);
    stranger.mCode = kIssueStyles;
    // Now the code exists but the path matches nothing. Removal needs both to fit, so "styles
    // again" remains as the single issue.
    stranger.mSourceFilePath = "/nowhere";
    list.RemoveIssueFromCode(stranger);
    EXPECT_EQ(list.CountIssues(), 1);
}
