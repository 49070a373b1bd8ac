#include <gtest/gtest.h>

#include <vector>

#include "vst3support/ParameterChangeTransfer.h"

namespace Korvane::vst3support {
namespace {

TEST(ParameterChangeTransfer, HoldsOneLessThanItsCapacity)
{
    struct Case
    {
        int32_t capacity;
        int accepted;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{200, 199}})
    {
        ParameterChangeTransfer ring;
        ring.SetMaxChanges(c.capacity);
        int accepted = 0;
        for (int i = 0; i < c.capacity + 5; ++i)
            accepted += ring.AddChange(static_cast<Steinberg::Vst::ParamID>(i), 0.5, i) ? 1 : 0;
        EXPECT_EQ(accepted, c.accepted) << c.capacity;
        EXPECT_EQ(ring.HasStorage(), c.capacity > 0);
    }
}

TEST(ParameterChangeTransfer, KeepsOrderAcrossTheWrap)
{
    ParameterChangeTransfer ring;
    ring.SetMaxChanges(4);
    std::vector<Steinberg::Vst::ParamID> out;
    Steinberg::Vst::ParamID next = 0;
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(ring.AddChange(next++, 0.25 * i, i));
        EXPECT_FALSE(ring.AddChange(999, 1.0, 0)) << "a full ring loses the newest change";
        ParameterChangeTransfer::Change c;
        while (ring.GetNextChange(c))
            out.push_back(c.id);
    }
    ASSERT_EQ(out.size(), 15u);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i);
    // New storage starts empty.
    ring.AddChange(1, 0.5, 0);
    ring.SetMaxChanges(8);
    ParameterChangeTransfer::Change c;
    EXPECT_FALSE(ring.GetNextChange(c));
}

} // namespace
} // namespace Korvane::vst3support
