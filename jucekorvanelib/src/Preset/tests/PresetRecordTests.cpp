// The preset record and identity: defaults, copies, equality, description,
// and reading each class version of the file format.
#include <gtest/gtest.h>

#include <sstream>

#include "jucekorvanelib/Preset/TextArchive.h"
#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;

// Members for which 0 is a real value, such as a variation index, start at -1; for instruments and
// parts 0 itself means none. In the text form, instrument 0 has no name, so just the variation -1
// follows "i :".
TEST(PresetRecord, IdentityDefaults)
{
    const PresetDataId id;
    EXPECT_EQ(id.mLegacyType, "Unknown");
    EXPECT_EQ(id.mDefaultType, "Custom");
    for (int32_t v : {id.mVariationIndex, id.mHardwareVersion, id.mIsInitPreset, id.mInstrumentPart1VariationIdx,
                      id.mInstrumentPart2VariationIdx})
        EXPECT_EQ(v, -1);
    for (int32_t v : {id.mInstrumentId, id.mMode, id.mPlaylistPreset, id.mInstrumentPart1, id.mInstrumentPart2})
        EXPECT_EQ(v, 0);
    EXPECT_TRUE(id.mName.empty() && id.mPack.empty() && id.mTags.empty() && id.mMetadata.empty() &&
                id.mCharacteristics.empty() && id.mProductIds.empty());
    EXPECT_FALSE(id.mIsFactory || id.mIsFavorite || id.mExtraFlag || id.mTransientFlag1 || id.mTransientFlag2 ||
                 id.mOriginalFactory);
    EXPECT_EQ(id.mLastSaveTime, 0u);
    EXPECT_EQ(id.ToString(), "p :  sd :  pk :  i :  -1 t :  st :  m : Single c : [] (User)");
}

// Sets the members that a file does not hold. Copying and moving must carry them along, while a
// trip through the archive brings them back at their defaults and keeps stored members such as the
// name.
TEST(PresetRecord, CopiesKeepUnstoredMembersAndFilesResetThem)
{
    PresetData data;
    data.mId.mName = "N";
    data.mId.mPack = "P";
    data.mId.mDefaultType = "Other";
    data.mId.mExtraFlag = true;
    data.mId.mExtraText = "text";
    data.mId.mTransientFlag1 = true;
    data.mId.mTransientFlag2 = true;
    const PresetData copy = data;
    EXPECT_EQ(copy.mId.mDefaultType, "Other");
    EXPECT_TRUE(copy.mId.mExtraFlag && copy.mId.mTransientFlag1 && copy.mId.mTransientFlag2);
    EXPECT_EQ(copy.mId.mExtraText, "text");

    // The move comes after the copy because it empties the source; the archive check below
    // therefore works on the copy.
    PresetData moved = std::move(data);
    EXPECT_EQ(moved.mId.mExtraText, "text");
    EXPECT_TRUE(data.mId.mName.empty());

    const PresetData back = FromArchive(ArchiveOf(copy));
    EXPECT_EQ(back.mId.mDefaultType, "Custom");
    EXPECT_FALSE(back.mId.mExtraFlag || back.mId.mTransientFlag1 || back.mId.mTransientFlag2);
    EXPECT_TRUE(back.mId.mExtraText.empty());
    EXPECT_EQ(back.mId.mName, "N");
}

TEST(PresetRecord, IdentityEqualityComparesTheVisibleMembersOnly)
{
    struct Case
    {
        const char* what;
        void (*change)(PresetDataId&);
        bool equal;
    };
    // The rows marked true change a member that equality ignores, among them the variation, the
    // tags and the parts. A member added to the identity needs a decision on which side it
    // belongs, since the comparison of whole presets treats the variation and the artist in the
    // same way.
    const Case cases[] = {
        {"legacy type", [](PresetDataId& i) { i.mLegacyType = "Bass"; }, true},
        {"tags", [](PresetDataId& i) { i.mTags = {"x"}; }, true},
        {"variation", [](PresetDataId& i) { i.mVariationIndex = 2; }, true},
        {"product ids", [](PresetDataId& i) { i.mProductIds = {3}; }, true},
        {"metadata", [](PresetDataId& i) { i.mMetadata["k"] = "v"; }, true},
        {"playlist", [](PresetDataId& i) { i.mPlaylistPreset = 1; }, true},
        {"original pack", [](PresetDataId& i) { i.mOriginalPackName = "x"; }, true},
        {"original name", [](PresetDataId& i) { i.mOriginalPresetName = "x"; }, true},
        {"original factory", [](PresetDataId& i) { i.mOriginalFactory = true; }, true},
        {"part 1", [](PresetDataId& i) { i.mInstrumentPart1 = 66; }, true},
        {"artist", [](PresetDataId& i) { i.mArtist = "a"; }, false},
        {"characteristics", [](PresetDataId& i) { i.mCharacteristics["Styles"] = {"Warm"}; }, false},
        {"name", [](PresetDataId& i) { i.mName = "n"; }, false},
        {"extra byte 3", [](PresetDataId& i) { i.mExtraByte3 = 1; }, false},
        {"mode", [](PresetDataId& i) { i.mMode = 1; }, false},
        {"save time", [](PresetDataId& i) { i.mLastSaveTime = 5; }, false},
    };
    for (const Case& c : cases)
    {
        // Starts from the defaults and is compared with the defaults, so the changed member is the
        // sole difference.
        PresetDataId changed;
        c.change(changed);
        EXPECT_EQ(changed == PresetDataId(), c.equal) << c.what;
    }
}

TEST(PresetRecord, ToStringNamesProductAndGroups)
{
    PresetDataId id;
    id.mName = "N";
    id.mPack = "P";
    id.mInstrumentId = 66;
    id.mVariationIndex = 1;
    id.mMode = 1;
    id.mIsFactory = true;
    // Styles is added first but printed second, because the groups come out in the order of their
    // keys.
    id.mCharacteristics["Styles"] = {"Warm"};
    id.mCharacteristics["Characteristics"] = {"Analog", "Long"};
    EXPECT_EQ(id.ToString(), "p : N sd :  pk : P i : Quirvel 1 t :  st :  m : Multi c : [ [Characteristics, Analog, "
                             "Long]  [Styles, Warm] ] (Factory)");
    // Ids without a product give an empty name, which leaves two spaces before the variation index
    // instead of an error.
    for (int32_t product : {111, -1})
    {
        id.mInstrumentId = product;
        EXPECT_NE(id.ToString().find(" i :  1 t"), std::string::npos) << product;
    }
}

// ---------------------------------------------------------------- versions

TEST(PresetVersions, Version0MovesLegacyPrefixAndNumericData)
{
    // The header is a text with its length in front: "serialization::archive" has 22 characters.
    // The numbers 1, 2 and 3 that begin the old prefix go to extra bytes 2, 1 and 3, in that
    // order. The prefix holds no pack name, so the pack is made from the factory flag, here
    // "Factory".
    const std::string text =
        Line({"22 serialization::archive 10", "0 0", "1 2 3 5 1", "0 0", Str("Lead"), Str("Bob"), Str("Bass"), "1",
              "0 0 0 0", "0 0 1 0", "0 0", Str("Cutoff"), "0.25", "0 0 5 0", "0 0", Str("Attk"), Str("0.5abcd"),
              Str("Cutoff"), Str(" 0.75"), Str("Huge"), Str("1e300"), Str("Name"), Str("hello"), Str("Zero"),
              Str("x1")});
    const PresetData data = FromArchive(text);
    EXPECT_EQ(data.mId.mName, "Lead");
    EXPECT_EQ(data.mId.mSoundDesigner, "Bob");
    EXPECT_EQ(data.mId.mLegacyType, "Bass");
    EXPECT_TRUE(data.mId.mIsFactory);
    EXPECT_EQ(data.mId.mPack, "Factory");
    EXPECT_EQ(data.mId.mExtraByte2, 1);
    EXPECT_EQ(data.mId.mExtraByte1, 2);
    EXPECT_EQ(data.mId.mExtraByte3, 3);
    EXPECT_EQ(data.mId.mMode, 1);
    EXPECT_EQ(data.mId.mInstrumentId, 0);
    EXPECT_TRUE(data.mNestedChildren.empty());
    // A data entry that begins with a number becomes a parameter: "0.5abcd" gives 0.5, and " 0.75"
    // replaces the 0.25 already stored for Cutoff. "1e300" does not fit a float and stays a text,
    // as do "hello" and "x1", which do not start with a number. Two parameters and three data
    // entries result.
    EXPECT_EQ(data.mParameters.at("Attk"), 0.5f);
    EXPECT_EQ(data.mParameters.at("Cutoff"), 0.75f);
    EXPECT_EQ(data.mParameters.size(), 2u);
    EXPECT_EQ(data.mDataParameters.size(), 3u);
    EXPECT_EQ(data.mDataParameters.at("Huge"), "1e300");
    EXPECT_EQ(data.mDataParameters.at("Name"), "hello");
    EXPECT_EQ(data.mDataParameters.at("Zero"), "x1");
}

// The same layout with the factory flag at 0, which gives the pack name "User".
TEST(PresetVersions, Version0UserPresetGetsUserPack)
{
    const std::string text = Line({"22 serialization::archive 10", "0 0", "0 0 0 0 0", "0 0", Str("A"), Str(""),
                                   Str("Pad"), "0", "0 0 0 0", "0 0 0 0", "0 0 0 0"});
    const PresetData data = FromArchive(text);
    EXPECT_EQ(data.mId.mPack, "User");
    EXPECT_EQ(data.mId.mMode, 0);
}

namespace {
// Builds a file of class version 6, in which the duration is a bare number right after the extra
// text. In "2 0 66 60" the count of product ids comes first and the ids 66 and 60 last.
std::string Version6(const std::string& duration)
{
    return Line({"22 serialization::archive 10", "0 6", "0 6", Str("A"), Str("P"), "66", Str(""), Str("Unknown"),
                 "0 0 1 0", Str("Dark"), "0", "1", Str("hi"), "1234", Str("1.2.3"), "7 8 9 0", "2", "2 0 66 60",
                 Str("x"), duration, "0 0 0 6", "0 0 0 0", "0 0 0 0", "0 0 0 0"});
}
} // namespace

TEST(PresetVersions, Version6KeepsSampleDurationAsMetadata)
{
    const PresetData data = FromArchive(Version6("4410"));
    EXPECT_EQ(data.mId.mMetadata.at("SampleDuration"), "4410");
    EXPECT_EQ(data.mId.mTags, std::vector<std::string>{"Dark"});
    EXPECT_TRUE(data.mId.mIsFavorite);
    EXPECT_EQ(data.mId.mComment, "hi");
    EXPECT_EQ(data.mId.mLastSaveTime, 1234u);
    EXPECT_EQ(data.mId.mExtraByte1, 7);
    EXPECT_EQ(data.mId.mExtraByte3, 9);
    EXPECT_EQ(data.mId.mVariationIndex, 2);
    EXPECT_EQ(data.mId.mProductIds, (std::vector<int32_t>{66, 60}));
    EXPECT_EQ(data.mId.mExtraStoredText, "x");
    // A duration of 0 means there is none and leaves no metadata entry behind.
    EXPECT_TRUE(FromArchive(Version6("0")).mId.mMetadata.empty());
    // written again as version 7, the entry travels as ordinary metadata
    const PresetData again = FromArchive(ArchiveOf(data));
    EXPECT_EQ(again.mId.mMetadata.at("SampleDuration"), "4410");
}

TEST(PresetVersions, Version7WithChildrenAndMetadata)
{
    const std::string child = Line({Str("C"), Str("Q"), "66", Str(""), Str("Unknown"), "0 0", "0 0", Str(""), "0",
                                    Str("2.0"), "0 0 0 0", "-1", "0 0", Str(""), "0 0"});
    // Line closes its text with one character. It is cut off here so that the child can stand in
    // the middle of a longer line.
    std::string childTokens = child.substr(0, child.size() - 1);
    // The host has two children and two nested lists, the first empty and the second with one
    // child. Among the metadata, the InstrumentPart2 entry ends up in its own member, while
    // "Other" is not a known key and stays where it is.
    const std::string text =
        Line({"22 serialization::archive 10", "0 7", "0 7", Str("Host"), Str("Bank"), "60", Str("SD"), Str("Unknown"),
              "0 0 0 0", "1 1", Str(""), "99", Str("5"), "0 0 0 1", "-1", "0 0", Str(""), "0 0 3 0", "0 0",
              Str("Characteristics"), Str("Characteristics,Analog||Long;;Styles;"), Str("InstrumentPart2"), Str("66"),
              Str("Other"), Str("kept"), "0 0 2 7", childTokens, childTokens, "0 0 2 0", "0 7", "1 7",
              childTokens, "0 0 1 0", "0 0", Str("_Slot2_A"), "0.2", "1 0", Str("k"), Str("v")});
    const PresetData data = FromArchive(text);
    EXPECT_EQ(data.mId.mInstrumentId, 60);
    EXPECT_EQ(data.mId.mMode, 1);
    EXPECT_EQ(data.mId.mInstrumentPart2, 66);
    EXPECT_EQ(data.mId.mInstrumentPart1, 0);
    EXPECT_EQ(data.mId.mMetadata.at("Other"), "kept");
    ASSERT_EQ(data.mId.mCharacteristics.size(), 2u);
    EXPECT_EQ(data.mId.mCharacteristics.at("Characteristics"), (std::vector<std::string>{"Analog", "Long"}));
    EXPECT_TRUE(data.mId.mCharacteristics.at("Styles").empty());
    ASSERT_EQ(data.mChildren.size(), 2u);
    EXPECT_EQ(data.mChildren[1].mInstrumentVersion, "2.0");
    ASSERT_EQ(data.mNestedChildren.size(), 2u);
    EXPECT_TRUE(data.mNestedChildren[0].empty());
    EXPECT_EQ(data.mNestedChildren[1].size(), 1u);
    EXPECT_EQ(data.mParameters.at("_Slot2_A"), 0.2f);
    EXPECT_EQ(data.mDataParameters.at("k"), "v");
    // and it writes back to the same text, the characteristics in their own form
    std::string rewritten = ArchiveOf(data);
    // Writing uses one fixed form: the empty value between the two bars and the empty group are
    // gone, and Styles gets its comma although it has no values.
    EXPECT_NE(rewritten.find(Str("Characteristics,Analog|Long;Styles,;")), std::string::npos);
    // Equality passes over members such as the tags and the metadata, so those are checked one by
    // one above.
    EXPECT_TRUE(FromArchive(rewritten) == data);
}

TEST(PresetVersions, Version9TrailingPlaylistWinsOverMetadata)
{
    // The playlist is given twice, as "3" in the metadata and as the number 5 in a field of its
    // own further on. The later field decides.
    const std::string text =
        Line({"22 serialization::archive 10", "0 9", "0 9", Str("A"), Str("P"), "66", Str(""), Str("Unknown"),
              "0 0 0 0", "0 0", Str(""), "0", Str(""), "0 0 0 0", "-1", "0 0", Str(""), "0 0 1 0", "0 0",
              Str("PlaylistPreset"), Str("3"), "2 0", Str("old"), Str("tags"), "5", "0 0 0 9", "0 0 0 0", "0 0 0 0",
              "0 0"});
    const PresetData data = FromArchive(text);
    EXPECT_EQ(data.mId.mPlaylistPreset, 5);
}

TEST(PresetVersions, VersionsAboveNineAreRefusedBeforeAnyField)
{
    struct Case
    {
        std::string text;
        const char* message;
    };
    // What follows the refused version cannot be read as fields, so the exact message proves that
    // the version is checked before anything else is read. The first row fails on the preset's
    // version; the second passes that with 7 and fails on the identity's 12.
    const Case cases[] = {
        {"22 serialization::archive 10 0 10 garbage", "PresetData version 10 is too high. Can't read preset."},
        {"22 serialization::archive 10 0 7 0 12 x", "PresetDataId version 12 is too high. Can't read preset."},
    };
    for (const Case& c : cases)
    {
        try
        {
            FromArchive(c.text);
            // Reached when nothing was thrown. An exception that is not a runtime_error is not
            // caught here, and the test framework reports it as a failure.
            ADD_FAILURE() << c.text;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(PresetVersions, MetadataRefreshFollowsTheKeyedMembers)
{
    PresetData data;
    data.mId.mMetadata["InstVersionPart1"] = "1.0";
    data.mId.mMetadata["Tags"] = "a,b";
    data.mId.mMetadata["Free"] = "x";
    data.mId.mInstrumentPart2 = 66;
    data.mId.mOriginalFactory = true;
    data.mId.mHardwareVersion = 3;
    data.mId.mPlaylistPreset = -2;
    data.mId.mInstrumentPart1VariationIdx = 0;
    // Writing rebuilds the keyed entries from the members, so "Tags" and "InstVersionPart1" vanish
    // because their members are empty. The free entry stays. A variation index of 0 is written,
    // since its default is -1. Part 2 is set, so its version is written even though it is empty.
    // The negative playlist is left out and is read back as 0.
    const std::map<std::string, std::string> expected{{"Free", "x"},
                                                      {"HardwareVersion", "3"},
                                                      {"InstVersionPart2", ""},
                                                      {"InstrumentPart1VariationIdx", "0"},
                                                      {"InstrumentPart2", "66"},
                                                      {"OriginalFactory", "1"}};
    // The writer refreshes the metadata of the very object it is given, so it gets a copy that may
    // change.
    PresetData written = data;
    std::ostringstream os;
    WritePresetArchive(os, written);
    EXPECT_EQ(written.mId.mMetadata, expected);
    const PresetData back = FromArchive(os.str());
    EXPECT_EQ(back.mId.mInstrumentPart2, 66);
    EXPECT_TRUE(back.mId.mOriginalFactory);
    EXPECT_EQ(back.mId.mHardwareVersion, 3);
    EXPECT_EQ(back.mId.mPlaylistPreset, 0);
    EXPECT_EQ(back.mId.mInstrumentPart1VariationIdx, 0);
    EXPECT_EQ(back.mId.mInstrumentPart2VariationIdx, -1);
}

TEST(PresetVersions, HostVersionTextsUseTheVTKeys)
{
    PresetData data;
    data.mId.mVintrixVersionFirst = "5.0.0.6875";
    data.mId.mVintrixVersionLast = "5.1.0";
    const std::string text = ArchiveOf(data);
    // In the file a key and its value stand side by side, parted by one space, so both are
    // searched as one text.
    EXPECT_NE(text.find(Str("VTVersionFirst") + " " + Str("5.0.0.6875")), std::string::npos);
    EXPECT_NE(text.find(Str("VTVersionLast") + " " + Str("5.1.0")), std::string::npos);
    EXPECT_EQ(text.find("VintrixVersion"), std::string::npos);

    // Files carrying the VT keys, the former keys, or both (the VT key wins);
    // a rewrite keeps only the VT keys.
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> metadata;
        std::string first, last;
    };
    // The choice is made for each key on its own. In the row "both" the first version is 4.0 from
    // the VT key, while the last one has no VT key and falls back to 3.1 from the former key.
    const Case cases[] = {
        {"vt keys", {{"VTVersionFirst", "4.0"}, {"VTVersionLast", "4.2"}}, "4.0", "4.2"},
        {"former keys", {{"VintrixVersionFirst", "3.0"}, {"VintrixVersionLast", "3.1"}}, "3.0", "3.1"},
        {"both", {{"VTVersionFirst", "4.0"}, {"VintrixVersionFirst", "3.0"}, {"VintrixVersionLast", "3.1"}}, "4.0",
         "3.1"},
        {"none", {}, "", ""},
    };
    for (const Case& c : cases)
    {
        // Written with three free entries, each then replaced in the text by an
        // entry of the case, as another program would have written it.
        PresetData stored;
        // The case's keys cannot simply be put into the metadata here, because writing would
        // rebuild them from the empty members. Three entries suffice for the largest case.
        // Replacing an entry in place also keeps the number of entries stored in the file correct,
        // and those not replaced stay as free metadata.
        stored.mId.mMetadata = {{"P1", "a"}, {"P2", "b"}, {"P3", "c"}};
        std::string file = ArchiveOf(stored);
        const char* const placeholders[] = {"P1", "a", "P2", "b", "P3", "c"};
        std::size_t next = 0;
        for (const auto& [key, value] : c.metadata)
        {
            const std::string from = Str(placeholders[next]) + " " + Str(placeholders[next + 1]);
            // Each placeholder takes two places in the array, its key and its value.
            next += 2;
            ASSERT_NE(file.find(from), std::string::npos) << c.name;
            file.replace(file.find(from), from.size(), Str(key) + " " + Str(value));
        }
        const PresetData back = FromArchive(file);
        EXPECT_EQ(back.mId.mVintrixVersionFirst, c.first) << c.name;
        EXPECT_EQ(back.mId.mVintrixVersionLast, c.last) << c.name;
        const std::string rewritten = ArchiveOf(back);
        EXPECT_EQ(rewritten.find("VintrixVersion"), std::string::npos) << c.name;
        // A second read proves that the versions survive the change from the former keys to the VT
        // keys.
        const PresetData reread = FromArchive(rewritten);
        EXPECT_EQ(reread.mId.mVintrixVersionFirst, c.first) << c.name;
        EXPECT_EQ(reread.mId.mVintrixVersionLast, c.last) << c.name;
    }
}

TEST(PresetVersions, IntegerMetadataThatIsNoNumberFailsTheRead)
{
    PresetData data;
    data.mId.mMetadata["Free"] = "x";
    std::string text = ArchiveOf(data);
    // replace the free entry by a keyed integer entry holding text
    const std::string from = Str("Free") + " " + Str("x");
    // The entry is swapped in the finished text because writing would refresh a keyed entry from
    // its member. When the file is read, "abc" has to become an integer, and the failed conversion
    // reaches the caller. This differs from version 0 data entries, where a text that is no number
    // is simply kept.
    text.replace(text.find(from), from.size(), Str("IsInitPreset") + " " + Str("abc"));
    EXPECT_THROW(FromArchive(text), std::invalid_argument);
}

TEST(PresetVersions, CharacteristicsText)
{
    const std::map<std::string, std::vector<std::string>> groups{{"Characteristics", {"Analog", "Long"}},
                                                                 {"Styles", {"Warm"}}};
    // Each group is written as its name, a comma, the values parted by bars, and a closing
    // semicolon. The comma and the semicolon are there even when the group has no values.
    EXPECT_EQ(FormatCharacteristics(groups), "Characteristics,Analog|Long;Styles,Warm;");
    EXPECT_EQ(FormatCharacteristics({{"Empty", {}}}), "Empty,;");
    struct Case
    {
        const char* text;
        std::map<std::string, std::vector<std::string>> groups;
    };
    // Reading is more lenient than writing. Empty values and groups without a name are dropped,
    // and a missing comma gives a group without values. In "A,x|y,ignored;A,z;" the text after the
    // second comma is not used, and the second A does not replace or extend the first, so x and y
    // remain.
    const Case cases[] = {
        {"Characteristics,Analog||Long;;Styles;", {{"Characteristics", {"Analog", "Long"}}, {"Styles", {}}}},
        {"A,x|y,ignored;A,z;", {{"A", {"x", "y"}}}},
        {",,;;", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCharacteristics(c.text), c.groups) << c.text;
}
