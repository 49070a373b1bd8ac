// The product's routing answers to the hardware link: normalisation per
// hardware id, firmware accepted per model, which sources reach the unit,
// which unit values reach the engine, the oscillator 1 type and the
// version in a USB device's bcdDevice.
#include <gtest/gtest.h>

#include "QuirvelHwRouting.h"

using namespace Korvane::Quirvel;

// Many rows sit in pairs on either side of a change: 0x65FF gives 3 and 0x6600 gives 2, 0x103E
// gives 0 and 0x103F gives 2. A range bound moved by one therefore fails here. Ids in no range,
// such as 0x0 and 0xFFFF, must still get an answer, which is 2.
TEST(HwRouting, NormalizationTypeByHardwareId)
{
    const struct
    {
        uint32_t id;
        int32_t type;
    } cases[] = {
        {0x0FFF, 2}, {0x1000, 0}, {0x1001, 1}, {0x1002, 1}, {0x1003, 0}, {0x100A, 0}, {0x100B, 1},
        {0x101B, 1}, {0x103E, 0}, {0x103F, 2}, {0x1046, 2}, {0x1047, 1}, {0x1057, 2}, {0x1060, 1},
        {0x10BA, 1}, {0x10BB, 0}, {0x10C4, 1}, {0x10CE, 0}, {0x10CF, 1}, {0x10D0, 1}, {0x10D1, 0},
        {0x10D6, 2}, {0x10DB, 1}, {0x10DF, 1}, {0x10E0, 2}, {0x2000, 0}, {0x201E, 0}, {0x201F, 2},
        {0x3000, 0}, {0x3020, 1}, {0x3040, 0}, {0x3061, 1}, {0x3081, 0}, {0x3083, 0}, {0x3084, 2},
        {0x4000, 0}, {0x4001, 1}, {0x4014, 1}, {0x4015, 0}, {0x4016, 1}, {0x401E, 2}, {0x4023, 1},
        {0x4028, 2}, {0x402D, 1}, {0x4035, 0}, {0x4036, 2}, {0x5006, 2}, {0x500A, 0}, {0x5012, 1},
        {0x5022, 0}, {0x6000, 3}, {0x6123, 3}, {0x65FF, 3}, {0x6600, 2}, {0x7000, 0}, {0x7001, 0},
        {0x701E, 0}, {0x701F, 2}, {0x8000, 1}, {0x8003, 1}, {0x8004, 0}, {0x8005, 0}, {0x8006, 1},
        {0x817E, 0}, {0x817F, 0}, {0x8180, 2}, {0x9000, 0}, {0x9010, 0}, {0x9011, 1}, {0x9012, 0},
        {0x906F, 0}, {0x9070, 2}, {0xFFFF, 2}, {0x0, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetQuirvelNormalizationType(c.id), c.type) << std::hex << c.id;
}

// The verdict depends on model and version together: 5.0.7 passes for kQuirvelProductId and is
// refused for kQuirvel49ProductId, while 1.1.0 goes the other way. The patch number does not
// decide in these rows, since 5.0.0 and 1.0.99 both pass. A product id that is neither model is
// refused even with a version that another model accepts.
TEST(HwRouting, FirmwareAcceptedPerModel)
{
    const struct
    {
        uint16_t productId;
        FirmwareVersion version;
        bool accepted;
    } cases[] = {
        {kQuirvelProductId, {5, 0, 7}, true},    {kQuirvelProductId, {5, 0, 0}, true},
        {kQuirvelProductId, {5, 1, 0}, false},   {kQuirvelProductId, {4, 0, 9}, false},
        {kQuirvelProductId, {1, 1, 0}, false},   {kQuirvel49ProductId, {1, 1, 0}, true},
        {kQuirvel49ProductId, {1, 0, 99}, true}, {kQuirvel49ProductId, {1, 2, 0}, false},
        {kQuirvel49ProductId, {5, 0, 7}, false}, {kQuirvel49ProductId, {0, 0, 0}, false},
        {0x0702, {5, 0, 7}, false},              {0, {1, 0, 0}, false},
    };
    // std::hex stays set on the stream, so std::dec has to come before the version or its numbers
    // would print in hex as well.
    for (const auto& c : cases)
        EXPECT_EQ(IsSupportedFirmware(c.productId, c.version), c.accepted)
            << std::hex << c.productId << std::dec << " " << c.version.major << "." << c.version.minor << "."
            << c.version.patch;
}

TEST(HwRouting, SourcesSentToTheUnit)
{
    // Host automation, internal changes, the engine's own and the sources
    // from 11 on go to the unit; state, presets, MIDI CC, the unit's own
    // values and slaved or mapped changes never do.
    const bool expected[] = {true, false, true, true, false, false, false, false,
                             false, false, false, true, true, true, true};
    // The source number is the index into expected, so the loop bound and the array length of 15
    // must change together.
    for (int32_t source = 0; source < 15; ++source)
        EXPECT_EQ(IsSourceSentToHardware(source), expected[source]) << source;
    // 43 lies far beyond the table, so the rule for 11 and up has to be open-ended and not a
    // lookup that stops at 14.
    EXPECT_TRUE(IsSourceSentToHardware(43));
}

// This answer is independent of the normalisation type: 0x1003 and 0x7000 both have type 0, yet
// only 0x1003 reaches the engine. An id outside the held-back groups passes, as 0x0FFF does.
TEST(HwRouting, UnitValuesReachTheEngineExceptCommandsAndGlobals)
{
    const struct
    {
        uint32_t id;
        bool forProcessor;
    } cases[] = {{0x1003, true},  {0x6000, true},  {0x8004, true},  {0x7000, false}, {0x7001, false},
                 {0x701E, false}, {0x9000, false}, {0x906F, false}, {0x0FFF, true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsHardwareIdForProcessor(c.id), c.forProcessor) << std::hex << c.id;
}

// The rows fit 24 equal bands with the product cut down, not rounded: 0.66 * 24 = 15.84 gives 15
// and 0.667 * 24 = 16.008 gives 16. At 1.0 the product is 24, one past the last type, so it is
// held at 23; values outside 0 to 1 are held at the ends.
TEST(HwRouting, Osc1TypeFromNormalizedValue)
{
    const struct
    {
        float value;
        int32_t type;
    } cases[] = {{0.f, 0}, {0.625f, 15}, {0.66f, 15}, {0.667f, 16}, {0.9999f, 23},
                 {1.f, 23}, {1.5f, 23}, {-0.2f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Osc1TypeFromNormalized(c.value), c.type) << c.value;
    // Each ordered comparison with NaN is false, so limits alone may let it through, and
    // converting NaN to an integer is undefined. It has to end as type 0.
    EXPECT_EQ(Osc1TypeFromNormalized(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_FALSE(IsOsc1SampleType(15));
    EXPECT_TRUE(IsOsc1SampleType(16));
    EXPECT_TRUE(IsOsc1SampleType(23));
}

// Both slash styles and drive letters count on whichever platform runs the test. A drive needs a
// letter and a separator after the colon: "C:fsp" is relative to that drive's current folder, and
// "1:/x" has no drive letter.
TEST(HwRouting, RootedPaths)
{
    const struct
    {
        const char* text;
        bool rooted;
    } cases[] = {{"/fsp/Kick.raw12b", true}, {"\\fsp\\Kick.raw12b", true}, {"C:\\fsp\\Kick", true},
                 {"c:/fsp", true},           {"\\\\server\\share\\x", true}, {"fsp/Kick.raw12b", false},
                 {"C:fsp", false},           {"", false},                  {"1:/x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(HasRootDirectory(c.text), c.rooted) << c.text;
}

TEST(HwRouting, SourceNamesForLogLines)
{
    EXPECT_EQ(SourceName(0), "Host Automation");
    EXPECT_EQ(SourceName(4), "Preset Loading");
    // 13 is the last number with a name. Numbers outside the list on either side give an empty
    // text, although source 14 is still one that is sent to the unit.
    EXPECT_EQ(SourceName(13), "Predefined Controller IDs Count");
    EXPECT_EQ(SourceName(14), "");
    EXPECT_EQ(SourceName(-1), "");
}

// The same value reads differently by layout: 0x1234 split 4, 4, 8 is 1.2.34, and split 8, 4, 4 is
// 12.3.4. Digits above 9 are not rejected but carried by their weight: 0xAF becomes 10 * 10 + 15 =
// 115.
TEST(HwRouting, BcdDeviceVersion)
{
    const struct
    {
        uint16_t value;
        // Field widths in bits, from the highest bits down; in each row they add up to the 16 bits
        // of the value.
        int w0, w1, w2;
        FirmwareVersion version;
    } cases[] = {
        {0x1234, 4, 4, 8, {1, 2, 34}}, {0x1234, 8, 4, 4, {12, 3, 4}}, {0x0100, 4, 4, 8, {0, 1, 0}},
        {0x0100, 8, 4, 4, {1, 0, 0}},  {0x5007, 4, 4, 8, {5, 0, 7}},  {0x1100, 4, 4, 8, {1, 1, 0}},
        {0x5100, 4, 4, 8, {5, 1, 0}},  {0x1200, 4, 4, 8, {1, 2, 0}},  {0x00AF, 4, 4, 8, {0, 0, 115}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBcdVersion(c.value, c.w0, c.w1, c.w2), c.version) << std::hex << c.value;
}
