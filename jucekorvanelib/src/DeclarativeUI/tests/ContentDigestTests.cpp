// The content comparison of a file and a stream by size and MD5.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/ContentDigest.h"

namespace {

using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

// Checks the MD5 of a stream against known digests, and the comparison of a file with a stream and
// a size against a table of cases. Each test works in a directory made in SetUp and removed with
// its contents in TearDown; Write fills it and returns the wide path that FileContentEquals takes.
class DigestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so the tests of this fixture do not share a
        // directory.
        dir = fs::temp_directory_path() / ("qv_digest_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path goes out.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).wstring();
    }
    fs::path dir;
};

TEST_F(DigestTest, KnownDigests)
{
    struct Case
    {
        std::string bytes;
        // Null where just the length of the digest is checked.
        const char* md5;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string(20000, 'a'), nullptr},  // three blocks
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        const std::string digest = ComputeStreamMd5(in);
        EXPECT_EQ(digest.size(), 32u);
        if (c.md5 != nullptr) {
            EXPECT_EQ(digest, c.md5);
        }
    }
    // from the current position on
    std::istringstream skipped("xabc");
    // Takes the 'x', so "abc" is left and the digest is the one of "abc" above.
    skipped.get();
    EXPECT_EQ(ComputeStreamMd5(skipped), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(DigestTest, FileComparison)
{
    const std::string data(10000, 'q');
    const std::wstring same = Write("same.bin", data);
    std::string changedData = data;
    // Keeps the length at 10000, so the sizes agree and the bytes have to tell the files apart.
    changedData[9000] = 'r';
    const std::wstring changed = Write("changed.bin", changedData);
    const std::wstring empty = Write("empty.bin", "");
    struct Case
    {
        std::wstring file;
        std::string stream;
        int64_t size;
        bool equal;
    };
    const Case cases[] = {
        {same, data, 10000, true},
        {changed, data, 10000, false},
        {same, data, 9999, false},
        {empty, "", 0, true},
        {(dir / "missing.bin").wstring(), "", 0, false},
        {dir.wstring(), "", 0, false},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.stream);
        EXPECT_EQ(FileContentEquals(c.file, in, c.size), c.equal);
    }
}

}  // namespace
