/*
 * Feeds controller values to the RPN and NRPN assembler and checks the step it reports, the bytes
 * it holds and the message it completes. Controllers 99 and 98 or 101 and 100 bring the two halves
 * of the parameter number, 6 and 38 those of the data. The second data half, in either order,
 * completes a message whose two numbers are high byte times 128 plus low byte. Further tests cover
 * the rounding of bytes, the mapping of data to a normalized value and the log lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "wrapperlib/Params/MidiRPN.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "LogCapture.h"

namespace Korvane::WrapperLib {
namespace {

// The 14-bit number and data fit 16 bits; the assembler is deleted through
// its base.
static_assert(std::is_same_v<decltype(RpnMessage::mParameterNumber), uint16_t>);
static_assert(std::is_same_v<decltype(RpnMessage::mData), uint16_t>);
static_assert(std::has_virtual_destructor_v<MidiRPN>);

// Feed takes values in 0..1 and rounds them back to bytes, so Norm(10) arrives as 10 in the
// assembler.
double Norm(int byte)
{
    return byte / 127.0;
}

TEST(MidiRPNTest, NrpnAssemblyGivesFourteenBitNumberAndData)
{
    MidiRPN rpn;
    RpnMessage m;
    EXPECT_EQ(rpn.Feed(2, 99, Norm(1), m), MidiRPN::Step::ParameterNumber);
    EXPECT_EQ(rpn.Feed(2, 98, Norm(2), m), MidiRPN::Step::ParameterNumber);
    EXPECT_TRUE(rpn.IsNrpn());
    EXPECT_EQ(rpn.Feed(2, 6, Norm(10), m), MidiRPN::Step::Incomplete);
    ASSERT_EQ(rpn.Feed(2, 38, Norm(0), m), MidiRPN::Step::Complete);
    // 1 * 128 + 2 = 130 for the number, and 10 * 128 + 0 = 1280 for the data.
    EXPECT_EQ(m.mParameterNumber, 130u);
    EXPECT_EQ(m.mData, 1280u);
    EXPECT_TRUE(m.mNrpn);
    EXPECT_EQ(m.mChannel, 2);
    // Signed data is divided by 8192: 1280 / 8192 = 0.15625.
    EXPECT_DOUBLE_EQ(MidiRPN::DataToSigned(m.mData), 0.15625);
    // Completion clears the four bytes and the flag, keeps the channel.
    EXPECT_EQ(rpn.GetParameterMsb(), MidiRPN::kNotReceived);
    EXPECT_EQ(rpn.GetDataLsb(), MidiRPN::kNotReceived);
    EXPECT_FALSE(rpn.IsNrpn());
    EXPECT_EQ(rpn.GetChannel(), 2);
    // A further data byte alone completes nothing: the message is not valid
    // and the byte stays.
    EXPECT_EQ(rpn.Feed(2, 6, Norm(3), m), MidiRPN::Step::Incomplete);
    EXPECT_FALSE(m.mValid);
    EXPECT_FALSE(rpn.GetCompletedMessage().mValid);
    EXPECT_EQ(rpn.GetDataMsb(), 3);
}

// Until a parameter number arrives, a data pair addresses RPN 0; after one
// completed message the parameter bytes must come again.
TEST(MidiRPNTest, AFreshAssemblerTakesADataPairAsRpnZero)
{
    MidiRPN rpn;
    RpnMessage m;
    EXPECT_EQ(rpn.Feed(1, 38, Norm(0), m), MidiRPN::Step::Incomplete);
    ASSERT_EQ(rpn.Feed(1, 6, Norm(2), m), MidiRPN::Step::Complete);
    EXPECT_EQ(m.mParameterNumber, 0u);
    // The low byte came first, yet the value is 2 * 128 + 0: the controller number decides which
    // half a byte is, not the order of arrival.
    EXPECT_EQ(m.mData, 256u);
    EXPECT_FALSE(m.mNrpn);
    EXPECT_EQ(m.mChannel, 1);
    EXPECT_EQ(rpn.Feed(1, 6, Norm(2), m), MidiRPN::Step::Incomplete);
    EXPECT_EQ(rpn.Feed(1, 38, Norm(0), m), MidiRPN::Step::Incomplete);
}

TEST(MidiRPNTest, RpnControllersClearNrpnFlag)
{
    MidiRPN rpn;
    RpnMessage m;
    rpn.Feed(0, 99, Norm(5), m);
    rpn.Feed(0, 101, Norm(0), m);
    // Controllers 101 and 100 overwrite both number halves, so the 5 from controller 99 leaves no
    // trace and the number is 0 * 128 + 1.
    rpn.Feed(0, 100, Norm(1), m);
    rpn.Feed(0, 38, Norm(127), m);
    ASSERT_EQ(rpn.Feed(0, 6, Norm(127), m), MidiRPN::Step::Complete);
    EXPECT_FALSE(m.mNrpn);
    EXPECT_EQ(m.mParameterNumber, 1u);
    EXPECT_EQ(m.mData, 16383u);
}

TEST(MidiRPNTest, ChannelChangeClearsOnlyDataBytes)
{
    MidiRPN rpn;
    RpnMessage m;
    rpn.Feed(1, 99, Norm(1), m);
    rpn.Feed(1, 98, Norm(2), m);
    rpn.Feed(1, 6, Norm(10), m);
    // Data LSB on another channel: the MSB of channel 1 is dropped.
    EXPECT_EQ(rpn.Feed(4, 38, Norm(0), m), MidiRPN::Step::Incomplete);
    EXPECT_EQ(rpn.GetDataMsb(), MidiRPN::kNotReceived);
    // The parameter number survives the change of channel, so the data pair on channel 4 completes
    // with number 130, which was selected on channel 1.
    EXPECT_EQ(rpn.GetParameterMsb(), 1);
    EXPECT_EQ(rpn.GetChannel(), 4);
    ASSERT_EQ(rpn.Feed(4, 6, Norm(64), m), MidiRPN::Step::Complete);
    EXPECT_EQ(m.mParameterNumber, 130u);
    EXPECT_EQ(m.mData, 64u * 128u);
    EXPECT_EQ(m.mChannel, 4);
}

TEST(MidiRPNTest, ParameterNumberControllerClearsDataBytes)
{
    MidiRPN rpn;
    RpnMessage m;
    rpn.Feed(0, 6, Norm(1), m);
    // Data received before a parameter controller belongs to the earlier number, so it is dropped
    // and cannot complete a message for the new one.
    rpn.Feed(0, 99, Norm(1), m);
    EXPECT_EQ(rpn.GetDataMsb(), MidiRPN::kNotReceived);
    EXPECT_EQ(rpn.Feed(0, 7, Norm(1), m), MidiRPN::Step::NotRpnController);
}

TEST(MidiRPNTest, ByteRoundingAndLimits)
{
    // Values are multiplied by 127, rounded and limited to 0..127, so -0.2 and 1.7 end at the
    // limits and do not wrap.
    const std::pair<double, int> cases[] = {{0.0, 0},       {1.0, 127},  {0.5, 64}, // 63.5 rounds away from zero
                                            {63.49 / 127, 63}, {-0.2, 0}, {1.7, 127}};
    for (auto [v, expected] : cases)
        EXPECT_EQ(MidiRPN::ToByte(v), expected) << v;
    for (int c : {6, 38, 98, 99, 100, 101})
        EXPECT_TRUE(MidiRPN::IsRpnController(c)) << c;
    for (int c : {0, 5, 7, 37, 97, 102, 129})
        EXPECT_FALSE(MidiRPN::IsRpnController(c)) << c;
}

TEST(MidiRPNTest, DataToNormalizedByValueMode)
{
    // Plain range -1..1 so that the signed data maps straight through.
    const MappingTools::MappingHolder bipolar(-1.0f, 1.0f, 1, 1.0f);
    struct Case
    {
        uint32_t data;
        int32_t mode;
        float scale;
        bool ok;
        float expected;
    };
    // Mode 0 reads the data as signed and divides it by the scale: 1280 gives 0.15625, and with
    // scale 0.5 it gives 0.3125. Mode 1 uses the unsigned fraction, so 16383 gives 1. There is no
    // result for data above 14 bits, for mode 2, for scale 0 or for a value outside the mapping's
    // range.
    const Case cases[] = {
        {16383, 1, 1.0f, true, 1.0f},
        {0, 1, 1.0f, true, 0.0f},
        {8192, 0, 1.0f, true, bipolar.ToNormalized(-1.0f)}, // MSB 64, LSB 0 reads as -1
        {1280, 0, 1.0f, true, bipolar.ToNormalized(0.15625f)},
        {1280, 0, 0.5f, true, bipolar.ToNormalized(0.3125f)},
        {4096, 0, 0.25f, false, 0.0f}, // 0.5 / 0.25 = 2 lies beyond the range
        {16384, 0, 1.0f, false, 0.0f},
        {100, 2, 1.0f, false, 0.0f},
        {100, 0, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        const auto v = MidiRPN::DataToNormalized(c.data, c.mode, c.scale, bipolar);
        // The value is dereferenced below, so a mismatch has to end the test here.
        ASSERT_EQ(v.has_value(), c.ok) << c.data << " mode " << c.mode;
        if (c.ok) {
            EXPECT_FLOAT_EQ(*v, c.expected) << c.data;
        }
    }
}

// A completed message is logged under "midi" at debug level as two lines,
// each half as seven binary digits, whichever order the data halves came in.
TEST(MidiRPNTest, CompletedMessageIsLoggedBitByBit)
{
    struct Case
    {
        int channel;
        std::vector<std::pair<int, int>> controllers; // (controller, byte)
        bool silent;
        int midiLevel;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, {{101, 0}, {100, 0}, {6, 2}, {38, 0}}, false, kLogDebug,
         {"<== RPN Param MSB : 0000000 LSB : 0000000 => 0", "<== RPN Data  MSB : 0000010 LSB : 0000000 => 256"}},
        {3, {{99, 1}, {98, 2}, {38, 5}, {6, 3}}, false, kLogDebug,
         {"<== NPRN Param MSB : 0000001 LSB : 0000010 => 130", "<== NPRN Data  MSB : 0000011 LSB : 0000101 => 389"}},
        {0, {{99, 127}, {98, 127}, {6, 127}, {38, 127}}, false, kLogDebug,
         {"<== NPRN Param MSB : 1111111 LSB : 1111111 => 16383", "<== NPRN Data  MSB : 1111111 LSB : 1111111 => 16383"}},
        {0, {{101, 0}, {100, 7}, {6, 1}, {38, 1}}, false, kLogInfo, {}},
        {0, {{101, 0}, {100, 7}, {6, 1}, {38, 1}}, true, kLogDebug, {}},
    };
    for (const Case& c : cases)
    {
        Testing::LogCapture capture;
        // The capture does not set a level for "midi", so the case sets its own. At info level the
        // debug lines are dropped although the message still completes.
        CLog::GetInstance().SetCategoryLevel("midi", c.midiLevel);
        MidiRPN rpn;
        rpn.SetSilent(c.silent);
        RpnMessage m;
        MidiRPN::Step last = MidiRPN::Step::NotRpnController;
        for (const auto& [controller, byte] : c.controllers)
            last = rpn.Feed(c.channel, controller, Norm(byte), m);
        EXPECT_EQ(last, MidiRPN::Step::Complete);
        std::vector<std::string> logged;
        // Text ahead of the arrow and the line end are cut off, so the comparison does not depend
        // on what the logger puts around a message.
        for (const std::string& line : capture.lines)
            if (line.find("<== ") != std::string::npos)
                logged.push_back(line.substr(line.find("<== "), line.find_last_not_of("\r\n") + 1 - line.find("<== ")));
        EXPECT_EQ(logged, c.lines) << c.controllers.front().first << " on " << c.channel;
    }
    // The level belongs to the shared logger and outlives the test, so it is set to errors again
    // for the tests that follow.
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
}

} // namespace
} // namespace Korvane::WrapperLib
