/*
 * Checks ParamValue, which holds either a float or a run of bytes, by reading back its kind, size,
 * capacity and data pointer after each change. Up to 16 bytes are expected inside the object with
 * capacity 0, longer data in a heap block whose address and capacity show whether it was reused,
 * copied or handed over.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "LogCapture.h"
#include "wrapperlib/Params/ParamValue.h"

using Korvane::WrapperLib::ParamValue;
using Korvane::WrapperLib::Testing::LogCapture;

TEST(ParamValue, DefaultAndFloat)
{
    ParamValue v;
    EXPECT_TRUE(v.IsFloat());
    EXPECT_EQ(v.GetSize(), 4u);
    EXPECT_EQ(v.GetFloat(), 0.0f);
    ParamValue f(0.25f);
    EXPECT_EQ(f.GetFloat(), 0.25f);
}

struct StorageCase
{
    uint64_t size;
    ParamValue::Kind kind;
    uint64_t capacity;
};

class ParamValueStorage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(ParamValueStorage, InlineUpTo16BytesHeapBeyond)
{
    const StorageCase c = GetParam();
    std::vector<unsigned char> bytes(c.size);
    // The first byte is 1, so a zeroed or shifted copy fails the memcmp below; at i = 255 the
    // value wraps to 0.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i + 1);
    ParamValue v;
    v.SetData(bytes.data(), bytes.size());
    EXPECT_EQ(v.GetKind(), c.kind);
    EXPECT_EQ(v.GetSize(), c.size);
    EXPECT_EQ(v.GetCapacity(), c.capacity);
    EXPECT_EQ(std::memcmp(v.GetDataPointer(), bytes.data(), bytes.size()), 0);
}

// 16 and 17 sit on either side of the inline limit, and size 0 still counts as data, not as a
// float.
INSTANTIATE_TEST_SUITE_P(Sizes, ParamValueStorage,
                         ::testing::Values(StorageCase{0, ParamValue::kInlineData, 0},
                                           StorageCase{16, ParamValue::kInlineData, 0},
                                           StorageCase{17, ParamValue::kHeapData, 17},
                                           StorageCase{300, ParamValue::kHeapData, 300}));

TEST(ParamValue, HeapBlockReusedWithinTwiceTheLength)
{
    ParamValue v;
    v.SetData(nullptr, 100);
    // 60 fits into 100, and 100 is not more than 2 * 60 = 120, so the block stays.
    v.SetData(nullptr, 60);
    EXPECT_EQ(v.GetCapacity(), 100u);
    EXPECT_EQ(v.GetSize(), 60u);
    // 100 exceeds 2 * 40 = 80, so a block of exactly 40 replaces it.
    v.SetData(nullptr, 40);
    EXPECT_EQ(v.GetCapacity(), 40u);
    v.SetData(nullptr, 41); // larger than the capacity
    EXPECT_EQ(v.GetCapacity(), 41u);
}

TEST(ParamValue, NullSourceGivesZeroBytes)
{
    ParamValue v;
    v.SetData(nullptr, 8);
    EXPECT_EQ(v.GetKind(), ParamValue::kInlineData);
    const auto* p = static_cast<const unsigned char*>(v.GetDataPointer());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0);
}

TEST(ParamValue, MoveLeavesFloatZeroAndCopyDuplicatesBlock)
{
    ParamValue a;
    a.SetData("0123456789abcdefghij", 20);
    ParamValue copy(a);
    EXPECT_EQ(copy, a);
    EXPECT_NE(copy.GetDataPointer(), a.GetDataPointer());
    const void* heap = a.GetDataPointer();
    ParamValue b(std::move(a));
    EXPECT_EQ(b.GetDataPointer(), heap);
    EXPECT_TRUE(a.IsFloat());
    EXPECT_EQ(a.GetFloat(), 0.0f);
    const void* bytes = nullptr;
    uint32_t size = 0;
    // A moved-from value stays readable as an ordinary four-byte float.
    a.GetData(bytes, size);
    EXPECT_EQ(size, 4u);
    ParamValue& same = b; // through a reference, as a caller's self-move happens
    b = std::move(same);  // self move changes nothing
    EXPECT_EQ(b.GetSize(), 20u);
    ParamValue c;
    c = b;
    c = 0.75f;
    EXPECT_TRUE(c.IsFloat());
    EXPECT_EQ(c.GetSize(), 4u);
}

TEST(ParamValue, EqualityRules)
{
    const float half = 0.5f;
    ParamValue block;
    block.SetData(&half, 4);
    // Same four bytes, but a float and a data block never compare equal here.
    EXPECT_NE(ParamValue(0.5f), block);
    EXPECT_EQ(ParamValue(0.5f), ParamValue(0.5f));
    ParamValue shortBlock;
    shortBlock.SetData("abc", 3);
    ParamValue longerBlock;
    longerBlock.SetData("abcd", 4);
    EXPECT_NE(shortBlock, longerBlock);
}

TEST(ParamValue, GetStringStopsAtFirstZero)
{
    const char bytes[10] = {'a', 'b', 'c', 0, 'x', 'y', 'z', 'w', 'v', 'u'};
    ParamValue v;
    v.SetData(bytes, sizeof bytes);
    EXPECT_EQ(v.GetString(), "abc");
    ParamValue full;
    // No terminator is stored, so the size alone must end the string.
    full.SetData("abcd", 4);
    EXPECT_EQ(full.GetString(), "abcd");
}

TEST(ParamValue, GetFloatOnDataLogsOnceAndGivesZero)
{
    LogCapture log;
    ParamValue v;
    v.SetData("abc", 3);
    EXPECT_EQ(v.GetFloat(), 0.0f);
    EXPECT_EQ(log.Count("GetFloat called on a ParamValue containing data."), 1);
}

TEST(ParamValue, SetDataFromOwnBytes)
{
    ParamValue v;
    v.SetData("0123456789abcdefghijklmnop", 26);
    // 26 is within 2 * 20, so source and destination are the same block.
    v.SetData(v.GetDataPointer(), 20); // reuses the block, source overlaps
    EXPECT_EQ(v.GetString().substr(0, 20), "0123456789abcdefghij");
    // The source is the heap block being given up, so its bytes must be copied before it is freed.
    v.SetData(v.GetDataPointer(), 8); // back inline
    EXPECT_EQ(v.GetString(), "01234567");
}
