#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <string>

#include "ParamConverter.h"
#include "ParamQueue.h"
#include "basictools/CException.h"
#include "wrapperlib/Params/ParamDescriptor.h"

using namespace Korvane::HwVstTools;

TEST(ParamConverter, HardwareToNormalized)
{
    const ParamRange none{};
    const ParamRange list{0.f, 3.f, 4};
    struct Case
    {
        int16_t v;
        int32_t type;
        ParamRange range;
        float x;
    };
    const Case cases[] = {
        {-32768, kBipolar, none, 0.f}, {0, kBipolar, none, 0.5f},    {32767, kBipolar, none, 1.f},
        {-32768, kOffset, none, 0.f},  {32767, kOffset, none, 1.f},  {0, kPositive, none, 0.f},
        {32767, kPositive, none, 1.f}, {3, kList, list, 1.f},        {1, kList, list, 1.f / 3.f},
        {5, kList, {2.f, 2.f, 0}, 0.f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ParamConverter::HardwareToNormalized(c.v, c.type, c.range), c.x, 1e-6f)
            << c.v << " type " << c.type;
}

TEST(ParamConverter, NormalizedToHardware)
{
    const ParamRange none{};
    const ParamRange list{0.f, 3.f, 4};
    struct Case
    {
        float x;
        int32_t type;
        ParamRange range;
        int32_t v;
    };
    const Case cases[] = {
        {0.5f, kBipolar, none, 0},   {0.f, kBipolar, none, -32768}, {1.f, kBipolar, none, 32767},
        {0.f, kOffset, none, -32768}, {1.f, kOffset, none, 32767},   {1.f, kPositive, none, 32767},
        {0.5f, kPositive, none, 16384}, // 16383.5 rounds away from zero
        {1.f, kList, list, 3},        {0.5f, kList, list, 2},         {0.2f, kList, list, 0},
        {0.7f, kList, {5.f, 9.f, 0}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParamConverter::NormalizedToHardware(c.x, c.type, c.range), c.v) << c.x << " type " << c.type;
}

// A list steps through its descriptor's range: the range its description
// gives, else its items' indices; a parameter without items has its range.
TEST(ParamConverter, ListsStepThroughTheirDescriptorsRange)
{
    Korvane::WrapperLib::ItemList pitches, lengths;
    for (int i = 0; i <= 128; ++i)
        pitches.mNames.push_back(std::to_string(i));
    for (int i = 1; i <= 128; ++i)
        lengths.mNames.push_back(std::to_string(i));
    Korvane::WrapperLib::ParamDescriptor pitch, length, bipolar, plain;
    pitch.mItemList = &pitches;
    length.mItemList = &lengths;
    length.mMapping.min = 1.f;
    length.mMapping.max = 128.f;
    bipolar.mMapping.min = -1.f;
    bipolar.mMapping.max = 1.f;
    const struct
    {
        const char* name;
        const Korvane::WrapperLib::ParamDescriptor* descriptor;
        ParamRange range;
        int16_t unit;   // a value from the unit
        float x;        // its normalised value
        int32_t sent;   // what x = 1 is sent as
    } cases[] = {
        {"items, no range", &pitch, {0.f, 128.f, 129}, 64, 0.5f, 128},
        {"items and a range", &length, {1.f, 128.f, 128}, 1, 0.f, 128},
        {"a range, no items", &bipolar, {-1.f, 1.f, 0}, 0, 0.5f, -1},
        {"neither", &plain, {0.f, 1.f, 0}, 1, 1.f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ParamRange range = ParamConverter::RangeOf(*c.descriptor);
        EXPECT_EQ(range.minimum, c.range.minimum);
        EXPECT_EQ(range.maximum, c.range.maximum);
        EXPECT_EQ(range.itemCount, c.range.itemCount);
        EXPECT_NEAR(ParamConverter::HardwareToNormalized(c.unit, kList, range), c.x, 1e-6f);
        EXPECT_EQ(ParamConverter::NormalizedToHardware(1.f, kList, range), c.sent);
    }
    // The unit's length 64 is the item "64", the plug-in's index 63.
    const ParamRange range = ParamConverter::RangeOf(length);
    EXPECT_NEAR(ParamConverter::HardwareToNormalized(64, kList, range), 63.f / 127.f, 1e-6f);
    EXPECT_EQ(ParamConverter::NormalizedToHardware(63.f / 127.f + 1e-4f, kList, range), 64);
}

TEST(ParamConverter, UnhandledTypesThrow)
{
    for (const int32_t type : {4, 5, 6, -1})
    {
        EXPECT_THROW(ParamConverter::HardwareToNormalized(1, type, {}), Korvane::CException);
        EXPECT_THROW(ParamConverter::NormalizedToHardware(0.1f, type, {}), Korvane::CException);
    }
    try
    {
        ParamConverter::HardwareToNormalized(1, 4, {});
    }
    catch (const Korvane::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("HwVstController: The Normalization type you spmecified isn't handled."),
                  std::string::npos);
        EXPECT_NE(std::string(e.what()).find("hwvsttools/src/ParamConverter"), std::string::npos);
    }
}

TEST(AntiLoopbackParamEventsMap, HoldsFiftyMilliseconds)
{
    AntiLoopbackParamEventsMap map;
    const int64_t t0 = 1'000'000'000;
    constexpr int64_t ms = 1'000'000;
    EXPECT_FALSE(map.IsRecent(4, t0));
    map.Record(4, t0);
    EXPECT_TRUE(map.IsRecent(4, t0 + 30 * ms));
    EXPECT_TRUE(map.IsRecent(4, t0 + 50 * ms));
    EXPECT_FALSE(map.IsRecent(4, t0 + 60 * ms));
    EXPECT_EQ(map.Size(), 0u); // the stale entry went away
    map.Record(1, t0);
    map.Record(2, t0 + 40 * ms);
    map.Prune(t0 + 60 * ms);
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_TRUE(map.IsRecent(2, t0 + 60 * ms));
}

// Entries nobody asks about again go away on the map's own timer, on the
// message thread, twice a second.
TEST(AntiLoopbackParamEventsMap, DropsStaleEntriesOnItsTimer)
{
    juce::MessageManager::getInstance(); // this thread is the message thread
    {
        AntiLoopbackParamEventsMap map;
        const int64_t now = SteadyNowNs();
        map.Record(1, now);
        map.Record(2, now + 60'000'000'000); // still recent for a minute
        bool pruned = false;
        for (int i = 0; i < 300 && !pruned; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            pruned = map.Size() == 1;
        }
        EXPECT_TRUE(pruned);
        EXPECT_TRUE(map.IsRecent(2, SteadyNowNs()));
    }
    juce::MessageManager::deleteInstance();
}

TEST(ParamQueue, HoldsAtMost4096Entries)
{
    auto queue = std::make_unique<ParamQueue>();
    ParamEntry entry;
    entry.value = int16_t{1};
    entry.hardwareId = 1;
    for (size_t i = 0; i < kParamQueueCapacity; ++i)
        ASSERT_TRUE(queue->push(entry));
    EXPECT_FALSE(queue->push(entry));
    ParamEntry taken;
    ASSERT_TRUE(queue->pop(taken));
    EXPECT_TRUE(queue->push(entry));
}
