// The NKS vendor-call channel: the wire opcode, the VST3 host interface
// first, and the VST2 callback only under a host that answers the NKS query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NksHost.h"
#include "testsupport/NksRecordingHost.h"

namespace Korvane {
namespace {

TEST(NksHost, KeyColourGoesOverTheHostInterface)
{
    // Declared before the notifier, which is given its address.
    TestSupport::NksRecordingHost host;
    NKSHostNotifier n;
    // With no host set, a call reports failure instead of needing a check by the caller.
    EXPECT_FALSE(n.IsNKSHost());
    EXPECT_FALSE(n.SetKeyColour(60, 6));
    n.SetNksHost(&host);
    EXPECT_TRUE(n.IsNKSHost());
    EXPECT_TRUE(n.SetKeyColour(60, 6));
    EXPECT_TRUE(n.SendOpcode19(61, 1));
    EXPECT_TRUE(n.SendOpcode22(3));
    const auto calls = host.Calls();
    ASSERT_EQ(calls.size(), 3u);
    // The low byte carries the opcode number: SendOpcode19 ends in 0x13, which is 19, and
    // SendOpcode22 in 0x16, which is 22.
    EXPECT_EQ(calls[0].opcode, 0x4B490014);
    EXPECT_EQ(calls[0].data, (std::vector<uint8_t>{60, 6}));
    EXPECT_EQ(calls[1].opcode, 0x4B490013);
    EXPECT_EQ(calls[2].opcode, 0x4B490016);
    EXPECT_EQ(calls[2].data, (std::vector<uint8_t>{3}));
    // A host that answers 0 has not taken the call, and the notifier passes that on as false.
    host.answer = 0;
    EXPECT_FALSE(n.SetKeyColour(1, 1));
}

struct Vst2Case
{
    const char* what;
    intptr_t version;
    intptr_t canDo;
    intptr_t vendorAnswer;
    // Whether the vendor call reaches the callback at all; taken is what SetKeyColour then
    // returns.
    bool sent;
    bool taken;
};

TEST(NksHost, Vst2CallsOnlyUnderAnNksHost)
{
    const std::vector<Vst2Case> cases = {
        {"NKS host", 2400, 1, 1, true, true},
        {"host refuses the vendor call", 2400, 1, 0, true, false},
        {"host without NKS", 2400, 0, 1, false, false},
        {"host answering no version", 0, 1, 1, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> vendorIndices;
        NKSHostNotifier n;
        // Captures the case and the index list by reference, so the notifier must not call it
        // after this round of the loop.
        n.SetVst2Host([&](int32_t opcode, int32_t index, intptr_t value, void* ptr, float) -> intptr_t {
            if (opcode == NKSHostNotifier::kVst2Version)
                return c.version;
            // Answers for this exact query text and gives 0 for other texts, so a notifier that
            // asked something else would send nothing.
            if (opcode == NKSHostNotifier::kVst2CanDo)
                return std::string(static_cast<const char*>(ptr)) == "NIMKPIVendorSpecificCallbacks" ? c.canDo : 0;
            if (opcode == NKSHostNotifier::kVst2VendorSpecific)
            {
                // Two, as many as the data bytes that a key colour carries over the host
                // interface.
                EXPECT_EQ(value, 2);
                vendorIndices.push_back(index);
                return c.vendorAnswer;
            }
            return 0;
        });
        EXPECT_EQ(n.SetKeyColour(10, 17), c.taken);
        // Checks the count as well as the result, because a refused call and a call never made
        // both return false.
        EXPECT_EQ(vendorIndices.size(), c.sent ? 1u : 0u);
        if (c.sent)
        {
            EXPECT_EQ(vendorIndices[0], 0x4B490014);
        }
    }
}

} // namespace
} // namespace Korvane
