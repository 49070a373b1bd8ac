// The archive text of presets and companions, token by token.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <locale>
#include <sstream>

#include "jucekorvanelib/Preset/TextArchive.h"
#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;

namespace {
// Checks the archive text in both directions: records are written and compared token by token,
// then read back and compared by value. An archive opens with a signature and a library version,
// and strings carry their byte length in front, as 22 does for the signature and 7 for "Unknown".
// Class preambles appear only at the first use of a class within one archive, so writer and reader
// must each stay alive across the records they share. The later tests feed hand-made text to the
// reader to cover faults, older versions and duplicate keys.
const std::string kDefaultLine =
    "22 serialization::archive 10 0 7 0 7 0  0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 0 0 0 0 7 "
    "0 0 0 0 0 0 0 0 0 0\n";
} // namespace

TEST(TextArchive, DefaultRecordGivesTheReferenceLine)
{
    EXPECT_EQ(ArchiveOf(PresetData()), kDefaultLine);
}

TEST(TextArchive, SecondObjectInOneArchiveHasNoPreambles)
{
    std::ostringstream os;
    {
        // One writer serves both records because it remembers which classes it has already
        // introduced. The inner scope ends its work before the text is examined.
        TextArchiveWriter ar(os);
        PresetData a, b;
        a.Save(ar);
        b.Save(ar);
        ar.Finish();
    }
    // The second record repeats the first one's fields without any "0 7" or
    // "0 0" class preamble.
    const std::string second = "0  0  0 0  7 Unknown 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 7 0 0 0 0 0 0";
    // Drops the line end, which comes once at the end of the archive and not after each record.
    const std::string first = kDefaultLine.substr(0, kDefaultLine.size() - 1);
    EXPECT_EQ(os.str(), first + " " + second + "\n");
    std::istringstream is(os.str());
    // A single reader as well: a fresh one would look for a header and preambles that the second
    // record lacks.
    TextArchiveReader reader(is);
    PresetData x, y;
    x.Load(reader);
    y.Load(reader);
    EXPECT_TRUE(x == PresetData());
    EXPECT_TRUE(y == PresetData());
}

TEST(TextArchive, FloatsUseEightSignificantDigits)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Trailing zeros are dropped, and small or large values switch to exponent form. 123456789 is
    // not representable as a float, and eight digits of its nearest neighbour give 1.2345679e+08.
    const Case cases[] = {{0.5f, "0.5"},           {1.f, "1"},          {1.f / 3.f, "0.33333334"},
                          {1e-5f, "9.9999997e-06"}, {-2.25f, "-2.25"},   {123456789.f, "1.2345679e+08"},
                          {0.f, "0"}};
    for (const Case& c : cases)
    {
        std::ostringstream os;
        {
            TextArchiveWriter ar(os);
            ar.WriteFloat(c.value);
            ar.Finish();
        }
        EXPECT_EQ(os.str(), std::string("22 serialization::archive 10 ") + c.text + "\n") << c.text;
        std::istringstream is(os.str());
        TextArchiveReader reader(is);
        const float back = reader.ReadFloat();
        // A relative tolerance, because a float needs nine digits for a guaranteed exact round
        // trip. For 0 the tolerance is 0 too, so that case must match exactly.
        EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-7f) << c.text;
    }
    // 8 digits bring 1/3 back bit for bit
    std::istringstream is("22 serialization::archive 10 0.33333334");
    TextArchiveReader reader(is);
    EXPECT_EQ(reader.ReadFloat(), 1.f / 3.f);
}

namespace {
// Decimal comma and digit grouping, as many user locales have.
struct CommaNumbers : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST(TextArchive, NumbersIgnoreTheStreamAndGlobalLocale)
{
    // The locale takes ownership of the facet and deletes it with its last user, so there is no
    // matching delete.
    const std::locale comma(std::locale::classic(), new CommaNumbers);
    const std::locale previous = std::locale::global(comma);
    PresetData data;
    data.mParameters["A"] = 0.25f;
    data.mId.mLastSaveTime = 1700000000;
    std::ostringstream os;
    // Set on the stream as well as globally, so both sources of number formatting are covered.
    os.imbue(comma);
    WritePresetArchive(os, data);
    std::istringstream is(os.str());
    is.imbue(comma);
    PresetData back;
    ReadPresetArchive(back, is);
    // Restored before the checks, so the comma locale does not leak into them or into later tests.
    std::locale::global(previous);
    // The 1 is the length of the key "A", followed by the key and its value with a decimal point.
    EXPECT_NE(os.str().find(" 1 A 0.25 "), std::string::npos);
    EXPECT_NE(os.str().find(" 1700000000 "), std::string::npos);
    EXPECT_EQ(back.mParameters.at("A"), 0.25f);
    EXPECT_EQ(back.mId.mLastSaveTime, 1700000000u);
}

TEST(TextArchive, NonFiniteValuesAreWrittenAsZeroInTheRecordToo)
{
    PresetData data;
    data.mParameters["Inf"] = std::numeric_limits<float>::infinity();
    data.mParameters["NaN"] = std::numeric_limits<float>::quiet_NaN();
    data.mParameters["Ok"] = 0.75f;
    std::ostringstream os;
    WritePresetArchive(os, data);
    // Keys come in sorted order, each with its length: "3 Inf 0" is the length, the key and the
    // replaced value.
    EXPECT_NE(os.str().find("0 0 3 Inf 0 3 NaN 0 2 Ok 0.75 "), std::string::npos) << os.str();
    // Writing changes the caller's record too, so memory and file agree afterwards. Code that
    // still needs the original values must copy them first.
    EXPECT_EQ(data.mParameters["Inf"], 0.f);
    EXPECT_EQ(data.mParameters["NaN"], 0.f);
    const PresetData back = FromArchive(os.str());
    EXPECT_EQ(back.mParameters.at("NaN"), 0.f);
    EXPECT_EQ(back.mParameters.at("Ok"), 0.75f);
}

TEST(TextArchive, StringsKeepAnyByte)
{
    PresetData data;
    data.mId.mName = "two words";
    // The explicit length is needed because the text contains a zero byte; without it the string
    // would end after the first 10 of its 20 bytes.
    data.mId.mComment = std::string("line\nfeed\r\0nul \xff end", 20);
    data.mDataParameters["blob"] = std::string("\x00\x01\x02 \n", 5);
    const std::string text = ArchiveOf(data);
    // The reader takes 9 bytes by count, so the space inside the name does not end the string.
    EXPECT_NE(text.find(" 9 two words "), std::string::npos);
    const PresetData back = FromArchive(text);
    EXPECT_EQ(back.mId.mComment, data.mId.mComment);
    EXPECT_EQ(back.mDataParameters.at("blob"), data.mDataParameters.at("blob"));
    EXPECT_TRUE(back == data);
}

TEST(TextArchive, CompanionRecordText)
{
    for (bool favourite : {true, false})
    {
        std::ostringstream os;
        {
            TextArchiveWriter ar(os);
            PresetDataFactoryModified{favourite}.Save(ar);
            ar.Finish();
        }
        EXPECT_EQ(os.str(), std::string("22 serialization::archive 10 0 7 ") + (favourite ? "1" : "0") + "\n");
    }
}

TEST(TextArchive, HeaderFaultsAreRefused)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Signature faults cover a right length with wrong text, a shorter signature whose length 21
    // is correct for it, and input without any header. Version 11 is the first one above the 10
    // that is written.
    const Case cases[] = {
        {"22 serialization::archive 11 0 7", "unsupported version"},
        {"22 serialization::archive 18 0 7", "unsupported version"},
        {"22 serialization::archivX 10 0 7", "invalid signature"},
        {"21 serialization::archiv 10", "invalid signature"},
        {"", "invalid signature"},
        {"hello", "invalid signature"},
    };
    for (const Case& c : cases)
    {
        std::istringstream is(c.text);
        try
        {
            // The constructor itself reads and checks the header, so a bad archive fails before a
            // value is requested.
            TextArchiveReader reader(is);
            ADD_FAILURE() << c.text;
        }
        catch (const ArchiveError& e)
        {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
}

TEST(TextArchive, EarlierLibraryVersionsWithoutItemVersionsAreRead)
{
    // Library version 3 writes no item version after a count.
    const std::string text = Line({"22 serialization::archive 3", "0 7", "0 7", Str("N"), Str("P"), "66", Str(""),
                                   Str("Unknown"), "0 0", "0", "0", "0", Str(""), "0", Str(""), "0 0 0 0", "-1", "0",
                                   Str(""), "0 0", "1", "0 0", Str("Type"), Str("Bass"), "0 0", "0", "0 0", "0",
                                   "0 0", "1", "0 0", Str("A"), "0.5", "0"});
    // The reader has to choose the layout from the version in the header. Expecting an item
    // version here would shift the tokens that follow a count.
    const PresetData data = FromArchive(text);
    EXPECT_EQ(data.mId.mName, "N");
    EXPECT_EQ(data.mId.mType, "Bass");
    EXPECT_EQ(data.mParameters.at("A"), 0.5f);
}

TEST(TextArchive, DuplicateKeysKeepTheFirstEntry)
{
    PresetData data;
    std::string text = ArchiveOf(data);
    // parameters: count 2 with the same name twice
    const std::string from = "0 0 0 0 0 0\n";
    // Makes sure the default text ends as assumed; otherwise the splice below would cut into other
    // fields.
    ASSERT_EQ(text.substr(text.size() - from.size()), from);
    // Two entries follow the count 2, both with key "A". The second has no class preamble because
    // the first already introduced the pair.
    text = text.substr(0, text.size() - from.size()) + "0 0 2 0 0 0 1 A 0.25 1 A 0.75 0 0\n";
    const PresetData back = FromArchive(text);
    ASSERT_EQ(back.mParameters.size(), 1u);
    EXPECT_EQ(back.mParameters.at("A"), 0.25f);
}

TEST(TextArchive, FileListsFollowAPresetOnOneStream)
{
    PresetData data;
    data.mId.mName = "N";
    std::ostringstream os;
    WritePresetArchive(os, data);
    {
        TextArchiveWriter ar(os);
        // Starts a second archive with its own header on the same stream, which only works after
        // the preset's archive is complete.
        SaveFilesToImport(ar, {{L"Samples\\caf\u00e9.wav", std::string("RIFF\0\x01", 6)}, {L"b", ""}});
        ar.Finish();
    }
    const std::string text = os.str();
    // The backslash is stored as a slash and the path as UTF-8. The 17 counts bytes, not
    // characters, as the accented letter takes two.
    EXPECT_NE(text.find("\n22 serialization::archive 10 0 0 2 1 0 1 17 Samples/caf\xc3\xa9.wav 6 RIFF"),
              std::string::npos);
    std::istringstream is(text);
    PresetData back;
    // Must run before the file list is read: it leaves the stream at the start of the second
    // header.
    ReadPresetArchive(back, is);
    EXPECT_EQ(back.mId.mName, "N");
    std::vector<FileToImport> files;
    TextArchiveReader ar(is);
    LoadFilesToImport(ar, files);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].mPath, L"Samples/caf\u00e9.wav");
    EXPECT_EQ(files[0].mContent, std::string("RIFF\0\x01", 6));
    EXPECT_EQ(files[1].mPath, L"b");

    // Malformed UTF-8 of four kinds: a cut-off sequence, a byte that never occurs, an overlong
    // slash and a surrogate half. Each must be refused instead of turned into some path.
    for (const char* bad : {"\xc3", "\xff", "\xc0\xaf", "\xed\xa0\x80"})
    {
        std::istringstream broken(std::string("22 serialization::archive 10 0 0 1 1 0 1 ") +
                                  std::to_string(std::strlen(bad)) + " " + bad + " 0 ");
        TextArchiveReader reader(broken);
        std::vector<FileToImport> none;
        EXPECT_THROW(LoadFilesToImport(reader, none), std::range_error);
    }
}
