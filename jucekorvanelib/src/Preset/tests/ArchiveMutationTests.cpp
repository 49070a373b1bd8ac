// Damaged and hostile archives: a valid preset archive is cut and altered at
// every token boundary; each read must fail cleanly, without crashing and
// without any large allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>

#include "jucekorvanelib/Preset/TextArchive.h"
#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;

// ------------------------------------------------------------ allocation watch

namespace {
// Replaces the program's global operator new and delete so that a test can learn the largest
// single block requested while it reads a damaged archive. The tests build a valid archive text,
// split it at blanks, cut or overwrite it at the pieces found, and pass the result to a wrapper
// that turns exceptions into false plus a message. An AllocationWatch brackets the reads in the
// in-memory tests, and its peak is compared with a fixed limit. The two atomics are shared by the
// allocation functions and the watch, so one watch at a time may be alive.
std::atomic<bool> gWatching{false};
std::atomic<size_t> gLargest{0};

void* Allocate(size_t size)
{
    if (gWatching.load(std::memory_order_relaxed))
    {
        size_t seen = gLargest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once this size is stored or another
        // thread has recorded one at least as large.
        while (size > seen && !gLargest.compare_exchange_weak(seen, size))
        {
        }
    }
    // malloc(0) may return null, which would look like exhaustion, so an empty request asks for
    // one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Measures the largest single request, not the total, and counts the test's own strings as well as
// the reader's.
class AllocationWatch
{
public:
    AllocationWatch()
    {
        // Cleared before watching starts, so a peak from an earlier watch cannot leak into this
        // one.
        gLargest = 0;
        gWatching = true;
    }
    ~AllocationWatch() { gWatching = false; }
    size_t Largest() const { return gLargest.load(); }
};
} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

// ------------------------------------------------------------------- fixture

namespace {

// Fills strings, lists, maps and nested children, so that cuts and replacements land in many kinds
// of field.
PresetData RichPreset()
{
    PresetData p;
    p.mId.mName = "Rich Lead";
    p.mId.mPack = "Bank";
    p.mId.mInstrumentId = 60;
    p.mId.mMode = 1;
    p.mId.mTags = {"Dark", "Warm"};
    p.mId.mComment = "a comment";
    p.mId.mInstrumentPart1 = 66;
    p.mId.mInstVersionPart1 = "1.0";
    p.mId.mCharacteristics["Styles"] = {"Warm"};
    p.mId.mProductIds = {66};
    p.mId.mHardwareVersion = 2;
    p.mChildren.resize(2);
    p.mChildren[0].mName = "Child";
    p.mChildren[0].mInstrumentId = 66;
    p.mNestedChildren.resize(2);
    p.mNestedChildren[0].resize(1);
    p.mParameters = {{"_Slot1_A", 0.25f}, {"_Slot1_B", 1.f}, {"FX1_SELECTOR", 0.5f}};
    p.mDataParameters = {{"_Slot1___HW_Mapped__0", IntBytes(3)}, {"Text", "some text"}};
    return p;
}

struct Token
{
    // Half-open range: in "22 serialization::archive 10" the pieces are {0,2}, {3,25} and {26,28}.
    size_t begin, end;
};

// Positions of the blank-separated pieces of the archive (the bytes of a
// string holding blanks give several pieces).
std::vector<Token> Tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n'))
            ++i;
        // Without this, trailing blanks would add an empty token at the end of the text, and a cut
        // there would keep the whole valid archive.
        if (i >= text.size())
            break;
        size_t e = i;
        while (e < text.size() && text[e] != ' ' && text[e] != '\n')
            ++e;
        tokens.push_back({i, e});
        i = e;
    }
    return tokens;
}

// Reads text as a preset; true when the read succeeded.
bool Reads(const std::string& text, std::string& error)
{
    try
    {
        // Only the outcome matters, so the record is dropped; error stays untouched on success.
        FromArchive(text);
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
}

constexpr size_t kAllocationLimit = 64 * 1024;

} // namespace

TEST(ArchiveMutation, EveryCutFails)
{
    const std::string text = ArchiveOf(RichPreset());
    // Shows that the uncut text reads, so the failures below come from the cuts.
    ASSERT_NO_THROW(FromArchive(text));
    const std::vector<Token> tokens = Tokenize(text);
    ASSERT_GT(tokens.size(), 50u);
    AllocationWatch watch;
    // cut before each token, and in the middle of each token that is longer than one byte
    for (size_t t = 0; t < tokens.size(); ++t)
    {
        std::vector<size_t> cuts{tokens[t].begin};
        // Keeps one byte of the token, so "0.25" becomes "0", still a number. For a one-byte token
        // this position would be its end, not its middle.
        if (tokens[t].end - tokens[t].begin > 1)
            cuts.push_back(tokens[t].begin + 1);
        for (size_t cut : cuts)
        {
            std::string error;
            EXPECT_FALSE(Reads(text.substr(0, cut), error)) << "cut at " << cut;
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_LT(watch.Largest(), kAllocationLimit);
}

TEST(ArchiveMutation, HugeNumbersAndGarbageAtEveryTokenFail)
{
    const std::string text = ArchiveOf(RichPreset());
    const std::vector<Token> tokens = Tokenize(text);
    // Values past 64 bits, the 32-bit and 64-bit unsigned maxima, a negative, a non-number, and an
    // exponent too large for a float.
    const std::string replacements[] = {"99999999999999999999", "4294967295", "18446744073709551615", "-1", "x", "1e39"};
    size_t failures = 0, mutations = 0;
    AllocationWatch watch;
    for (const Token& token : tokens)
    {
        const std::string original = text.substr(token.begin, token.end - token.begin);
        for (const std::string& r : replacements)
        {
            // An unchanged text would read successfully and count as a mutation that did not fail.
            if (r == original)
                continue;
            // Starts from the intact text each time, because a replacement of another length
            // shifts the offsets behind it.
            std::string mutated = text;
            mutated.replace(token.begin, token.end - token.begin, r);
            std::string error;
            ++mutations;
            if (!Reads(mutated, error))
            {
                ++failures;
                EXPECT_FALSE(error.empty());
            }
        }
    }
    EXPECT_LT(watch.Largest(), kAllocationLimit);
    // a replacement inside a string's bytes (a name, a comment) can still
    // read; every count, length, version and number position fails
    EXPECT_GT(failures, mutations * 3 / 4);
}

TEST(ArchiveMutation, HugeCountsAreRefusedBeforeAllocating)
{
    const std::string header = "22 serialization::archive 10 ";
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Each text is cut short after one count of a billion or more; "string length" claims
    // 4000000000 bytes and supplies "abc".
    const Case cases[] = {
        {"string length", header + "0 7 0 7 4000000000 abc"},
        {"tags count", header + "0 7 0 7 1 N 1 P 66 0  7 Unknown 0 0 3000000000 0 x"},
        {"product ids", header + "0 7 0 7 0  0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 2000000000 0 1"},
        {"children", header +
                         "0 7 0 7 0  0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 0 0 0 "
                         "4000000000 7 "},
        {"parameters", header +
                           "0 7 0 7 0  0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 0 0 0 0 7 0 0 0 "
                           "0 0 0 1000000000 0 0 0 1 A 0.5"},
    };
    for (const Case& c : cases)
    {
        AllocationWatch watch;
        std::string error;
        EXPECT_FALSE(Reads(c.text, error)) << c.what;
        // The exact message shows that the read ended on missing input, not on a failed
        // allocation.
        EXPECT_EQ(error, "input stream error") << c.what;
        EXPECT_LT(watch.Largest(), kAllocationLimit) << c.what;
    }
}

TEST(ArchiveMutation, DamagedFilesGiveFalseAndAnErrorLine)
{
    TempDir dir;
    LogCapture log;
    const std::string text = ArchiveOf(RichPreset());
    const std::vector<Token> tokens = Tokenize(text);
    // Every seventh token is enough here, as each round writes and reads a file.
    for (size_t t = 0; t < tokens.size(); t += 7)
    {
        WriteAll(dir / "Bank" / "Cut", text.substr(0, tokens[t].begin));
        log.Clear();
        PresetData out;
        EXPECT_FALSE(PresetData::ReadPresetFile(dir / "Bank" / "Cut", out, kReadCheckFileSystem | kReadNormalize));
        EXPECT_TRUE(log.Contains("Invalid preset : could not read data")) << t;
        PresetDataId id;
        // Checked for tokens 0, 7 and 14 only: the identity comes first in the record, so a later
        // cut may leave it whole.
        if (t < 20)
        {
            EXPECT_FALSE(PresetData::ReadPresetId(dir / "Bank" / "Cut", id, kReadNormalize)) << t;
        }
    }
}
