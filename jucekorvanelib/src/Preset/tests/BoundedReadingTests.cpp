// Preset texts from outside (host state, preset files, exchange archives)
// cannot make the reader allocate without bound: counts that no real preset
// has are refused with a clear error before memory is taken for them, and a
// preset with a tag holding the characteristics' separators survives a save.
//
// The program counts the bytes it allocates while a read runs and fails any
// allocation past a budget of a few megabytes, so a reader that trusted a
// hostile count fails here instead of taking gigabytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/TextArchive.h"
#include "testsupport/AllocationCounter.h"
#include "ziptool/ZipFile.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using PresetTest::LogCapture;
using PresetTest::TempDir;
namespace fs = std::filesystem;
namespace ts = Korvane::TestSupport;

constexpr long long kBudget = 8ll << 20;

// Runs the step with its allocations counted against the budget; the text
// of what it threw, or "" when it returned.
template <class Step>
std::string UnderBudget(Step&& step, long long* usedBytes = nullptr)
{
    const long long before = ts::CountedBytes();
    ts::SetCountedBytesBudget(before + kBudget);
    ts::CountAllocationsOnThisThread(true);
    std::string thrown;
    try {
        step();
    } catch (const std::bad_alloc&) {
        thrown = "bad_alloc";
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    ts::CountAllocationsOnThisThread(false);
    ts::SetCountedBytesBudget(0);
    if (usedBytes)
        *usedBytes = ts::CountedBytes() - before;
    return thrown;
}

// A record's start, then a collection header of `count` and `count`
// smallest elements of `element` text: what the hostile chunks look like.
std::string Flood(uint64_t count, const std::string& element, bool nested)
{
    std::ostringstream os;
    {
        TextArchiveWriter ar(os);
        ar.WritePreamble(ArchiveClass::PresetData, kPresetClassVersion);
        PresetDataId id;
        id.mName = "Flood";
        id.Save(ar);
        if (nested) {
            ar.WritePreamble(ArchiveClass::VectorOfPresetDataId, 0);
            ar.WriteCollectionHeader(0, kPresetClassVersion);
            ar.WritePreamble(ArchiveClass::VectorOfVectorOfPresetDataId, 0);
            ar.WriteCollectionHeader(count, 0);
        } else {
            ar.WritePreamble(ArchiveClass::VectorOfPresetDataId, 0);
            ar.WriteCollectionHeader(count, kPresetClassVersion);
        }
        ar.Finish();
    }
    std::string text = os.str();
    text.back() = ' ';
    text.reserve(text.size() + count * element.size() + 1);
    for (uint64_t i = 0; i < count; ++i)
        text += element;
    text += '\n';
    return text;
}

TEST(BoundedReading, HostileCountsAreRefusedBeforeTheirMemoryIsTaken)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::string error; // the start of what the reader throws
    };
    const Case cases[] = {
        {"four million child identities", Flood(4000000, "0 0 0 0 ", false),
         "a collection of 4000000 elements is more than the 256 an archive may hold"},
        {"a million lists of identities", Flood(1000000, "0 0 ", true),
         "a collection of 1000000 elements is more than the 64 an archive may hold"},
        {"a count beyond the bytes left", Flood(200, "0 ", false), "input stream error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        long long used = 0;
        std::istringstream is(c.text); // the input's own copy is not the reader's
        const std::string thrown = UnderBudget(
            [&] {
                PresetData data;
                ReadPresetArchive(data, is);
            },
            &used);
        EXPECT_EQ(thrown.rfind(c.error, 0), 0u) << thrown;
        EXPECT_LT(used, 1ll << 20);
    }

    // What a real preset holds still reads.
    PresetData real;
    real.mId.mName = "Real";
    real.mChildren.resize(2);
    real.mNestedChildren.resize(2);
    for (int i = 0; i < 3000; ++i)
        real.mParameters["P" + std::to_string(i)] = 0.5f;
    std::ostringstream os;
    WritePresetArchive(os, real);
    PresetData back;
    std::istringstream is(os.str());
    EXPECT_EQ(UnderBudget([&] { ReadPresetArchive(back, is); }), "");
    EXPECT_EQ(back.mParameters.size(), 3000u);
    EXPECT_EQ(back.mChildren.size(), 2u);
}

TEST(BoundedReading, PresetFilesAboveTheCapAreRefusedUnread)
{
    TempDir dir;
    const fs::path path = dir / "Huge";
    {
        std::ofstream os(path, std::ios::binary);
        PresetData p;
        p.mId.mName = "Huge";
        WritePresetArchive(os, p);
    }
    // Sparse: the size is past the cap without the disk holding it.
    fs::resize_file(path, kMaxPresetBytes + 1);
    LogCapture log;
    PresetData out;
    PresetDataId id;
    long long used = 0;
    EXPECT_EQ(UnderBudget(
                  [&] {
                      EXPECT_FALSE(PresetData::ReadPresetFile(path, out, 0));
                      EXPECT_FALSE(PresetData::ReadPresetId(path, id, 0));
                  },
                  &used),
              "");
    EXPECT_LT(used, 1ll << 20);
    EXPECT_EQ(log.Count("more than the 67108864 a preset may have"), 2u);
}

TEST(BoundedReading, AnExchangeMemberFloodIsRefusedAndTheOthersImport)
{
    TempDir dir;
    const fs::path archive = dir / "pack.qvx";
    PresetData good;
    good.mId.mName = "Good";
    good.mId.mPack = "P";
    std::ostringstream goodText;
    WritePresetArchive(goodText, good);
    {
        Korvane::zip::ZipFile zip;
        std::istringstream flood(Flood(4000000, "0 0 0 0 ", false));
        ASSERT_TRUE(zip.AddFile("Quirvel/User/P/Flood", flood));
        std::istringstream ok(goodText.str());
        ASSERT_TRUE(zip.AddFile("Quirvel/User/P/Good", ok));
        std::ofstream os(archive, std::ios::binary | std::ios::trunc);
        os << zip;
    }
    LogCapture log;
    std::vector<PresetData> imported;
    std::vector<PresetDataId> failed;
    const ContentFolders folders{{"Samples", dir / "Samples"}};
    // The archive is read into memory whole (its 32 MB are the file's own),
    // so only the outcome is checked here: the flood member is refused, not
    // decoded into four million records.
    EXPECT_FALSE(Import(archive, imported, failed, {}, folders, dir / "images"));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].mId.mName, "Good");
    EXPECT_TRUE(log.Contains("Couldn't import file: Quirvel/User/P/Flood With error : a collection of 4000000"));
}

TEST(BoundedReading, TagsWithTheSeparatorsSurviveASaveAndReload)
{
    PresetData p;
    p.mId.mName = "Tagged";
    p.mId.mTags = {"Ba;s", "Warm", "x,y|z"};
    p.SanitizeAfterLoad();
    const auto characteristics = p.mId.mCharacteristics;
    ASSERT_FALSE(characteristics.empty());
    for (int round = 0; round < 2; ++round) {
        p.mId.RefreshMetadata();
        std::ostringstream os;
        WritePresetArchive(os, p);
        std::istringstream is(os.str());
        PresetData back;
        ReadPresetArchive(back, is);
        back.SanitizeAfterLoad();
        EXPECT_EQ(back.mId.mCharacteristics, characteristics) << "round " << round;
        EXPECT_EQ(back.mId.mTags, p.mId.mTags) << "round " << round;
        p = back;
    }
    // Every value is one of the tags, its separators made spaces.
    std::vector<std::string> values;
    for (const auto& [group, list] : characteristics)
        values.insert(values.end(), list.begin(), list.end());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"Ba s", "Warm", "x y z"}));
}

}  // namespace
