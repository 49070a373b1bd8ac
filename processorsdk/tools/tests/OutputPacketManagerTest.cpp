/*
 * Checks the two fixed packet lists: their initial state, refusal when full, emptying on take, and
 * independence from each other. The tests push packets, take the list and inspect the returned
 * array, which is the manager's own storage, so a later push overwrites it.
 */
#include "tools/OutputPacketManager.h"

#include <gtest/gtest.h>

#include <memory>

using Korvane::Processor::DataPacket;
using Korvane::Processor::OutputPacketManager;
using Korvane::Processor::ParameterPacket;

TEST(OutputPacketManager, StartsEmptyWithInitialisedEntries)
{
    // On the heap, as the object embeds two arrays of 512 packets.
    auto m = std::make_unique<OutputPacketManager>();
    EXPECT_EQ(m->feedbackCount, 0u);
    EXPECT_EQ(m->dataCount, 0u);
    EXPECT_EQ(m->feedbackPackets[511].id, -1);
    EXPECT_EQ(m->dataPackets[0].data, nullptr);
    // A non-null pointer and a count of 7 show that an empty take still overwrites both outputs.
    // The pointer is never dereferenced.
    ParameterPacket* p = reinterpret_cast<ParameterPacket*>(m.get());
    std::int32_t n = 7;
    EXPECT_FALSE(m->TakeParameterPackets(&p, &n));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 0);
}

TEST(OutputPacketManager, FullListRefusesAndKeepsTheFirst512)
{
    auto m = std::make_unique<OutputPacketManager>();
    int refused = 0;
    for (std::uint32_t i = 0; i < 600; ++i)
        refused += m->PushParameterPacket(i, 0.25f) ? 0 : 1;
    // 600 pushes into 512 places leave 88 refused.
    EXPECT_EQ(refused, 88);
    ParameterPacket* p = nullptr;
    std::int32_t n = 0;
    ASSERT_TRUE(m->TakeParameterPackets(&p, &n));
    ASSERT_EQ(n, 512);
    EXPECT_EQ(p[0].id, 0);
    EXPECT_EQ(p[511].id, 511);
    EXPECT_EQ(p[511].reserved, 0);
    EXPECT_EQ(p[511].value, 0.25f);
    // Taking the list empties it; the next push lands at the start again.
    EXPECT_TRUE(m->PushParameterPacket(9, 1.0f));
    ASSERT_TRUE(m->TakeParameterPackets(&p, &n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(p[0].id, 9);
}

TEST(OutputPacketManager, DataListIsIndependentOfFeedbackList)
{
    auto m = std::make_unique<OutputPacketManager>();
    const char block[8] = "abcdefg";
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(m->PushDataPacket(2381, sizeof block, block));
    EXPECT_FALSE(m->PushDataPacket(2381, sizeof block, block));
    EXPECT_TRUE(m->PushParameterPacket(1, 0.5f));
    DataPacket* d = nullptr;
    std::int32_t n = 0;
    ASSERT_TRUE(m->TakeDataPackets(&d, &n));
    EXPECT_EQ(n, 512);
    EXPECT_EQ(d[3].id, 2381);
    EXPECT_EQ(d[3].size, sizeof block);
    // Compares addresses: the packet refers to the caller's block, so that block must outlive the
    // packet's use.
    EXPECT_EQ(d[3].data, block);
    EXPECT_EQ(m->feedbackCount, 1u);
}
