/*
 * Builds small archives in memory with ZipFile, reads them back, and checks both the exact bytes
 * and the parsed members. Most tests start from the 197-byte archive of TwoMemberArchive, whose
 * fixed offsets let them check or overwrite single header fields by position. Damaged copies go
 * through ErrorText, which turns the CException thrown while parsing into text that is compared by
 * prefix. Two tests at the end load archives from disk instead, then write and reread them.
 */
#include "ziptool/ZipFile.h"

#include "basictools/CException.h"
#include "basictools/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Korvane;
using namespace Korvane::zip;

namespace {

// Reads four bytes, least significant first, by shifting them in from the highest index down: 50
// 4b 03 04 gives 0x04034b50. The cast to unsigned char keeps bytes above 0x7f from being
// sign-extended into the higher bits. All four bytes must lie inside s.
uint32_t U32At(const std::string& s, std::size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

uint16_t U16At(const std::string& s, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Overwrites four bytes in place, low byte first, so the length and all later offsets stay as they
// were.
void SetU32(std::string& s, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Same byte order as SetU32: 60000 (0xea60) is stored as 60 ea.
void SetU16(std::string& s, std::size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xff);
    s[at + 1] = static_cast<char>(v >> 8);
}

std::string Write(const ZipFile& zip)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    out << zip;
    return out.str();
}

// Parses the bytes and returns the text of the CException. If parsing succeeds, the returned
// marker matches none of the expected prefixes, so the calling test fails. Other exception types
// pass through.
std::string ErrorText(const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    try {
        ZipFile zip(in);
    } catch (const CException& e) {
        return e.what();
    }
    return "(no exception)";
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    // compare clamps the length to the end of s, so a text shorter than the prefix simply compares
    // unequal.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Collects the log lines written while it lives.
class LogCapture : public CLog::Output {
public:
    LogCapture()
    {
        CLog& log = CLog::GetInstance();
        // Kept so the destructor can put it back; otherwise the log singleton would go on pointing
        // at a destroyed object.
        previous_ = log.GetOutput();
        log.SetOutput(this);
        log.SetLogInRelease(true);
    }
    ~LogCapture() override
    {
        CLog::GetInstance().SetOutput(previous_);
        CLog::GetInstance().SetLogInRelease(false);
    }
    // Lines are joined without a separator, so tests search the text for a substring.
    void OnNewLine(const std::string& line) override { text += line; }
    std::string text;

private:
    CLog::Output* previous_;
};

// a.txt (3 bytes) then b.txt (0 bytes)
std::string TwoMemberArchive()
{
    ZipFile zip;
    std::istringstream a("abc"), b("");
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(zip.AddFile("a.txt", a));
    EXPECT_TRUE(zip.AddFile("b.txt", b));
    return Write(zip);
}

}  // namespace

TEST(ZipLayout, TwoMembersByteForByte)
{
    const std::string z = TwoMemberArchive();
    // Local parts take 30 + 5 + 3 = 38 and 30 + 5 + 0 = 35 bytes, so the directory starts at 73.
    // Its entries take 46 + 5 = 51 bytes each, which puts the second at 124 and the 22-byte end
    // record at 175. The size is asserted first because the reads below index up to the last byte.
    ASSERT_EQ(z.size(), 197u);
    // local headers
    EXPECT_EQ(U32At(z, 0), 0x04034b50u);
    EXPECT_EQ(U32At(z, 14), 0x352441c2u);  // CRC-32 of "abc"
    EXPECT_EQ(U32At(z, 18), 3u);
    EXPECT_EQ(U32At(z, 22), 3u);
    EXPECT_EQ(U16At(z, 26), 5u);
    EXPECT_EQ(U16At(z, 28), 0u);
    EXPECT_EQ(z.substr(30, 5), "a.txt");
    EXPECT_EQ(z.substr(35, 3), "abc");
    EXPECT_EQ(U32At(z, 38), 0x04034b50u);
    EXPECT_EQ(U32At(z, 38 + 14), 0u);  // CRC-32 of nothing
    EXPECT_EQ(z.substr(68, 5), "b.txt");
    // central directory
    EXPECT_EQ(U32At(z, 73), 0x02014b50u);
    EXPECT_EQ(U32At(z, 73 + 42), 0u);
    EXPECT_EQ(z.substr(73 + 46, 5), "a.txt");
    EXPECT_EQ(U32At(z, 124), 0x02014b50u);
    EXPECT_EQ(U32At(z, 124 + 42), 38u);
    // end record
    EXPECT_EQ(U32At(z, 175), 0x06054b50u);
    EXPECT_EQ(U16At(z, 175 + 4), 0u);
    EXPECT_EQ(U16At(z, 175 + 6), 0u);
    EXPECT_EQ(U16At(z, 175 + 8), 2u);
    EXPECT_EQ(U16At(z, 175 + 10), 2u);
    // Directory size, 2 * 51, followed by the offset where the directory starts.
    EXPECT_EQ(U32At(z, 175 + 12), 102u);
    EXPECT_EQ(U32At(z, 175 + 16), 73u);
    EXPECT_EQ(U16At(z, 175 + 20), 0u);
}

TEST(ZipRead, RoundTrip)
{
    const std::string z = TwoMemberArchive();
    std::istringstream in(z, std::ios::binary);
    ZipFile zip(in);
    // Checked before the lookups below, since operator[] on a map would insert an empty string for
    // a missing name and make b.txt look present.
    ASSERT_EQ(zip.mFiles.size(), 2u);
    EXPECT_EQ(zip.mFiles["a.txt"], "abc");
    EXPECT_EQ(zip.mFiles["b.txt"], "");
    ASSERT_EQ(zip.mEntries.size(), 2u);
    EXPECT_EQ(zip.mEntries[1].localHeaderOffset, 38u);
    // writing what was read gives the same bytes
    EXPECT_EQ(Write(zip), z);
}

TEST(ZipAdd, DuplicateNameIsRefused)
{
    LogCapture capture;
    ZipFile zip;
    std::istringstream a("abc"), again("xyz");
    EXPECT_TRUE(zip.AddFile("a.txt", a));
    // A refused add returns false, logs the reason and leaves the stored bytes and the entry list
    // unchanged.
    EXPECT_FALSE(zip.AddFile("a.txt", again));
    EXPECT_NE(capture.text.find("This file a.txt is already in the ZipFile"), std::string::npos) << capture.text;
    EXPECT_EQ(zip.mFiles["a.txt"], "abc");
    EXPECT_EQ(zip.mEntries.size(), 1u);
}

TEST(ZipWrite, EntryWithoutMemberThrows)
{
    ZipFile zip;
    DirectoryEntry e;
    e.name = "ghost";
    // Adds a directory entry with no matching item in mFiles. Writing needs both, so the stream
    // operator must throw.
    zip.mEntries.push_back(e);
    std::stringstream out;
    try {
        out << zip;
        FAIL();
    } catch (const CException& ex) {
        EXPECT_TRUE(StartsWith(ex.what(), "ZipFile is corrupted, a directory entry does not exist in datas("));
    }
}

TEST(ZipRead, NoDataGivesEmptyArchive)
{
    LogCapture capture;
    // The length is given explicitly because a literal of null characters would end at the first
    // one.
    std::istringstream in(std::string(4, '\0'), std::ios::binary);
    ZipFile zip(in);
    EXPECT_TRUE(zip.mFiles.empty());
    EXPECT_TRUE(zip.mEntries.empty());
    EXPECT_NE(capture.text.find("there is no data in this zip, or it is corrupted"), std::string::npos);
    std::istringstream empty("", std::ios::binary);
    EXPECT_TRUE(ZipFile(empty).mFiles.empty());
}

// One way to damage a fresh archive, with the start of the error text it must cause.
struct CorruptCase {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of CorruptCase.
void PrintTo(const CorruptCase& c, std::ostream* os)
{
    *os << c.what;
}

class ZipCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(ZipCorrupt, Throws)
{
    std::string z = TwoMemberArchive();
    GetParam().damage(z);
    const std::string text = ErrorText(z);
    EXPECT_TRUE(StartsWith(text, GetParam().message)) << GetParam().what << ": " << text;
}

// Offsets follow the 197-byte layout: 175 is the end record, 14 and 18 are the CRC and compressed
// size in the first local header, and 35 is the first data byte. Cutting at 150 ends inside the
// second directory entry, and cutting at 33 inside the first name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipCorrupt,
    ::testing::Values(
        CorruptCase{"disk 1", [](std::string& z) { SetU16(z, 175 + 4, 1); },
                    "We dont support more than one disk, this disk id is 1the central dir records start on disk 0("},
        CorruptCase{"entry counts differ", [](std::string& z) { SetU16(z, 175 + 8, 1); },
                    "We dont support more than one disk, this disk id is ("},
        CorruptCase{"end signature", [](std::string& z) { SetU32(z, 175, 7); },
                    "incorrect file format, signature of end dir central in zip file is 7("},
        CorruptCase{"local CRC differs",
                    [](std::string& z) { SetU32(z, 14, 5); },
                    "incorrect local header always <local value>[<directory value>]\n"},
        CorruptCase{"stored bytes changed", [](std::string& z) { z[35] = 'X'; },
                    "CRC-32 mismatch for the zip member a.txt("},
        CorruptCase{"truncated", [](std::string& z) { z.resize(150); },
                    "the zip file is truncated or a size in it is out of range("},
        CorruptCase{"truncated inside first member", [](std::string& z) { z.resize(33); },
                    "the zip file is truncated or a size in it is out of range("},
        CorruptCase{"huge size", [](std::string& z) { SetU32(z, 18, 0xfffffff0u); },
                    "the zip file is truncated or a size in it is out of range("},
        CorruptCase{"huge entry count",
                    [](std::string& z) {
                        // Both counts change together; if only one did, the error for differing
                        // counts would be expected instead.
                        SetU16(z, 175 + 8, 60000);
                        SetU16(z, 175 + 10, 60000);
                    },
                    "incorrect file format, signature of dir central in zip file is "}));

TEST(ZipCorrupt, LocalHeaderMessageLayout)
{
    std::string z = TwoMemberArchive();
    SetU32(z, 14, 5);
    const std::string text = ErrorText(z);
    // Each field is printed as local[directory]. Only the CRC was altered, so it reads
    // 5[891568578] while the other pairs agree.
    const std::string expected = "incorrect local header always <local value>[<directory value>]\n" +
                                 std::string(284, ' ') +
                                 "crc32, compressedsize, uncompressed, compressmethod, filename \n"
                                 "5[" + std::to_string(0x352441c2u) + "]\n3[3]\n3[3]\n0[0]\na.txt[a.txt]\n(";
    EXPECT_TRUE(StartsWith(text, expected)) << text;
}

TEST(ZipRead, CompressedMemberIsReturnedAsStored)
{
    std::string z = TwoMemberArchive();
    // mark a.txt as deflated in both headers: its bytes come back untouched
    SetU16(z, 8, 8);
    // The method is at offset 8 in a local header but 10 in a directory entry. Both must agree,
    // since the reader compares them. The CRC still matches because the stored bytes are
    // unchanged.
    SetU16(z, 73 + 10, 8);
    std::istringstream in(z, std::ios::binary);
    ZipFile zip(in);
    EXPECT_EQ(zip.mFiles["a.txt"], "abc");
}

TEST(ZipRead, UnsafeNamesAreRejected)
{
    for (const char* bad : {"/etc/x", "..\\up", "a/../b", "C:evil", "\\root"}) {
        ZipFile zip;
        std::istringstream data("d");
        // Adding and writing accept such names; the rejection comes when the archive is read.
        ASSERT_TRUE(zip.AddFile(bad, data));
        const std::string text = ErrorText(Write(zip));
        EXPECT_TRUE(StartsWith(text, std::string("unsafe member name in zip file: ") + bad + "(")) << text;
    }
    // Two dots inside a longer path component are allowed, while a component that is exactly ".."
    // is not.
    EXPECT_TRUE(IsSafeMemberName("dir/file..txt"));
    EXPECT_TRUE(IsSafeMemberName("a.txt"));
    EXPECT_FALSE(IsSafeMemberName(".."));
}

TEST(ZipAdd, DosTimeFields)
{
    ZipFile zip;
    std::istringstream a("x");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ASSERT_TRUE(zip.AddFile("x", a));
    const DirectoryEntry& e = zip.mEntries[0];
    // The date packs years since 1980 above bit 9, the month in bits 5 to 8 and the day below. 15
    // March 2024 is 44 * 512 + 3 * 32 + 15 = 22639, and shifting by 9 gives 44. tm_mon counts from
    // 0, hence the + 1 below.
    EXPECT_EQ(e.modificationDate >> 9, local.tm_year + 1900 - 1980);
    EXPECT_EQ((e.modificationDate >> 5) & 0xf, local.tm_mon + 1);
    EXPECT_EQ(e.modificationTime >> 11, local.tm_hour);
}

namespace {

// Returns an empty string if the file cannot be opened, so callers assert that the result is not
// empty before parsing.
std::string Fixture(const char* name)
{
    std::ifstream in(std::string(ZIPTOOL_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// Most zip tools write extra fields into the local headers. The archive reads
// fine; written back (local headers without them) it must read again, with
// the same members and a member added afterwards.
TEST(ZipRead, LocalExtraFieldsSurviveARewrite)
{
    const std::string original = Fixture("local-extra-fields.zip");
    ASSERT_FALSE(original.empty());
    std::istringstream in(original, std::ios::binary);
    ZipFile zip(in);
    ASSERT_EQ(zip.mFiles.size(), 2u);
    EXPECT_EQ(zip.mFiles.at("first.txt"), "first member\n");
    EXPECT_EQ(zip.mFiles.at("second/inner.txt"), "second member, a little longer\n");

    std::istringstream extra("added\n", std::ios::binary);
    ASSERT_TRUE(zip.AddFile("third.txt", extra));
    const std::string rewritten = Write(zip);
    std::istringstream again(rewritten, std::ios::binary);
    ZipFile reread(again);
    EXPECT_EQ(reread.mFiles, zip.mFiles);
    ASSERT_EQ(reread.mEntries.size(), 3u);
    // Dropping the extra fields moves later members, so each offset must be recomputed on writing
    // and land on a local header signature.
    for (const DirectoryEntry& e : reread.mEntries)
        EXPECT_EQ(U32At(rewritten, e.localHeaderOffset), 0x04034b50u) << e.name;
}

// Two members of one name: the first is kept, and the second's directory
// entry goes with it, so a rewrite holds the first member alone.
TEST(ZipRead, OfTwoMembersOfOneNameTheFirstIsKept)
{
    const std::string bytes = Fixture("duplicate-names.zip");
    ASSERT_FALSE(bytes.empty());
    std::istringstream in(bytes, std::ios::binary);
    ZipFile zip(in);
    ASSERT_EQ(zip.mFiles.size(), 1u);
    EXPECT_EQ(zip.mFiles.at("same.txt"), "the first copy\n");
    ASSERT_EQ(zip.mEntries.size(), 1u);
    EXPECT_EQ(zip.mEntries[0].name, "same.txt");

    // A leftover second entry would show up here as a second directory record, so the count is
    // checked again after rereading.
    std::istringstream again(Write(zip), std::ios::binary);
    ZipFile reread(again);
    EXPECT_EQ(reread.mFiles, zip.mFiles);
    EXPECT_EQ(reread.mEntries.size(), 1u);
}
