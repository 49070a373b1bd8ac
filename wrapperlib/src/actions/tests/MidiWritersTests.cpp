// The RPN and NRPN item writers against a recording output port.
#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <vector>

#include "wrapperlib/Params/MidiRPN.h"
#include "wrapperlib/actions/MidiParamNumberWriters.h"

namespace Korvane::WrapperLib {
namespace {

// Runs the writers with a port that keeps what it is sent and a context whose mute state,
// conversion mode and descriptors the tests set. A value becomes 14 bits of data, either scaled
// directly in mode 1 or through the parameter's mapping in mode 0. It goes out as four controller
// messages in one buffer: the number's low and high 7 bits, then the data's low and high 7 bits.
class RecordingPort : public IMidiItemOutputPort
{
public:
    void Send(const juce::MidiBuffer& messages) override
    {
        std::vector<std::pair<int, int>> controllers;
        for (const auto metadata : messages)
        {
            const juce::MidiMessage m = metadata.getMessage();
            EXPECT_TRUE(m.isController());
            EXPECT_EQ(m.getChannel(), 1);
            controllers.emplace_back(m.getControllerNumber(), m.getControllerValue());
        }
        sends.push_back(controllers);
    }
    std::vector<std::vector<std::pair<int, int>>> sends;
};

class TestContext : public IMidiItemOutputContext
{
public:
    bool IsMuted() const override { return muted; }
    int32_t GetConversionMode() const override { return mode; }
    // Gives null for an unknown id; otherwise the pointer refers to the map's own entry.
    const ParamDescriptor* FindParamDescriptor(uint32_t id) const override
    {
        const auto it = descriptors.find(id);
        return it == descriptors.end() ? nullptr : &it->second;
    }
    bool muted = false;
    int32_t mode = 1;
    std::map<uint32_t, ParamDescriptor> descriptors;
};

TEST(MidiParamNumberWriters, ScaledValuesAndParameterNumbers)
{
    // The number 300 is 2 * 128 + 44, so 44 is sent first and then 2. The value 0.5 scales to
    // 8191.5 and is cut to 8191, which is 63 * 128 + 127. Values outside 0..1 are clamped, so 1.5
    // sends 16383 and -0.5 sends 0.
    struct Case
    {
        MidiItemWriter writer;
        int32_t number;
        float value;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {WriteRpnItem, 300, 1.0f, {{100, 44}, {101, 2}, {38, 127}, {6, 127}}},
        {WriteNrpnItem, 300, 1.0f, {{98, 44}, {99, 2}, {38, 127}, {6, 127}}},
        {WriteRpnItem, 5, 0.5f, {{100, 5}, {101, 0}, {38, 127}, {6, 63}}}, // 8191
        {WriteNrpnItem, 16383, 1.5f, {{98, 127}, {99, 127}, {38, 127}, {6, 127}}},
        {WriteRpnItem, 0, -0.5f, {{100, 0}, {101, 0}, {38, 0}, {6, 0}}},
    };
    TestContext context;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        RecordingPort port;
        c.writer(port, MidiOutputItem{7, c.number}, ParamValue(c.value), context);
        ASSERT_EQ(port.sends.size(), 1u);
        EXPECT_EQ(port.sends[0], c.expected);
    }
}

TEST(MidiParamNumberWriters, MutedUnknownAndOutOfRangeSendNothing)
{
    TestContext context;
    RecordingPort port;
    // Number and value are valid here, so muting alone keeps the port empty.
    context.muted = true;
    WriteRpnItem(port, MidiOutputItem{7, 1}, ParamValue(0.5f), context);
    context.muted = false;
    WriteRpnItem(port, MidiOutputItem{7, 16384}, ParamValue(0.5f), context); // 15-bit number
    WriteRpnItem(port, MidiOutputItem{7, -1}, ParamValue(0.5f), context);
    context.mode = 0;
    WriteRpnItem(port, MidiOutputItem{7, 1}, ParamValue(0.5f), context); // no descriptor
    ParamDescriptor wide;
    // Full scale is 8192 per plain unit, so 4 would need 32768, while 14 bits end at 16383.
    wide.mMapping = MappingTools::MappingHolder(-4.0f, 4.0f, 1, 1.0f);
    context.descriptors[7] = wide;
    WriteRpnItem(port, MidiOutputItem{7, 1}, ParamValue(1.0f), context); // plain 4: beyond 14 bits
    EXPECT_TRUE(port.sends.empty());
}

TEST(MidiParamNumberWriters, MappingConversionMatchesTheReceivingSide)
{
    TestContext context;
    context.mode = 0;
    ParamDescriptor bipolar;
    bipolar.mMapping = MappingTools::MappingHolder(-1.0f, 1.0f, 1, 1.0f);
    context.descriptors[7] = bipolar;
    // The plain value times 8192 is sent as a 14-bit two's complement number. For 0.25 the plain
    // value is -0.5, so -4096 + 16384 = 12288; for 0.0 it is -1, which gives 8192.
    struct Case
    {
        float normalized;
        uint32_t data;
    } cases[] = {{0.5f, 0}, {0.75f, 4096}, {0.25f, 12288}, {0.0f, 8192}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.normalized);
        EXPECT_EQ(ParamToRpnData(c.normalized, bipolar), std::optional<uint32_t>(c.data));
        // Converting back has to return the starting value, which ties the writer's sign and scale
        // to those of the receiver.
        const std::optional<float> back = MidiRPN::DataToNormalized(c.data, 0, 1.0f, bipolar.mMapping);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(*back, c.normalized, 1e-4);
        RecordingPort port;
        WriteNrpnItem(port, MidiOutputItem{7, 2}, ParamValue(c.normalized), context);
        ASSERT_EQ(port.sends.size(), 1u);
        // The low 7 bits precede the high ones: 12288 is sent as 0 and then 96.
        EXPECT_EQ(port.sends[0][2], std::make_pair(38, static_cast<int>(c.data & 0x7F)));
        EXPECT_EQ(port.sends[0][3], std::make_pair(6, static_cast<int>(c.data >> 7)));
    }
}

} // namespace
} // namespace Korvane::WrapperLib
