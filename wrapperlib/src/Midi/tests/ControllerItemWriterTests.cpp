// The item writers byte for byte through a capturing port, the writer table,
// the faults of odd configurations, and the screen payload builders.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Params/tests/LogCapture.h"
#include "CapturingMidiPort.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

// The explicit size keeps embedded zero bytes: the six characters of "Ab\0Cd\n" all reach the
// value, where a C string would stop after "Ab".
ParamValue Bytes(const std::string& s)
{
    ParamValue v;
    v.SetData(s.data(), s.size());
    return v;
}

// Adds the sysex start byte, the three manufacturer id bytes and the closing 0xF7 to a body. The
// expected bodies in the tables leave these out, so a change of the id needs no edit there.
MidiBytes Frame(const MidiBytes& body)
{
    MidiBytes f = {0xF0, kSysexManufacturerId[0], kSysexManufacturerId[1], kSysexManufacturerId[2]};
    f.insert(f.end(), body.begin(), body.end());
    f.push_back(0xF7);
    return f;
}

// The output manager the writers read their patch ids from: those of the
// controller it made current.
const OutputMidiManager& Manager()
{
    // Built once, on the first call, and shared by the tests of this program. It is handed out as
    // const, so one test cannot change the patch ids another relies on. The factory opens no port,
    // and the writers send to the port they are passed, not to one of the manager's.
    static const std::unique_ptr<OutputMidiManager> manager = [] {
        auto m = std::make_unique<OutputMidiManager>(nullptr, std::make_unique<NoMidiOutputPorts>(), false);
        MidiControllerDesc c;
        c.mName = "Writers";
        // 0x121 arrives as 0x21, the fourth body byte of the value, wide value and property
        // messages.
        c.mPatchIdSetValues = 0x121;  // only the low byte is sent
        // Differs from the low byte of the other id, so a writer that takes the wrong one fails
        // the byte comparison. The V2 LED, colour, display, connect and soft connect messages
        // carry this one.
        c.mPatchIdGlobal = 0x33;
        c.mOpenOutput = false;
        m->SetCurrentController(c, {}, {}, {});
        return m;
    }();
    return *manager;
}

// An action aimed at one item. An item id of -1 stands for no item, as the display and connect
// cases use it.
MidiControllerAction Single(size_t type, int32_t version, int32_t item)
{
    MidiControllerAction a;
    a.mType = type;
    a.mVersion = version;
    a.mItemId = item;
    return a;
}

// An action with a list of items and no single id. Without the multiple flag the value picks one
// entry of the list, and an entry of 0 means that no item is lit; with the flag the items are all
// addressed alike, and 0 is then an ordinary item id.
MidiControllerAction Group(size_t type, int32_t version, std::vector<uint32_t> items, bool multiple = false)
{
    MidiControllerAction a = Single(type, version, -1);
    a.mItems = std::move(items);
    a.mMultipleItems = multiple;
    return a;
}

// Works on its own copy and returns it, so a table row can set extra fields within a single
// expression.
template <typename F>
MidiControllerAction With(MidiControllerAction a, F change)
{
    change(a);
    return a;
}

// One row: the action and value to run, and the message bodies expected in sending order. An empty
// list of bodies means the writer must succeed without sending anything.
struct WriterCase
{
    const char* name;
    MidiControllerAction action;
    ParamValue value;
    std::vector<MidiBytes> bodies;
};

} // namespace

TEST(ControllerItemWriters, MessagesByteForByte)
{
    // The display writer cuts its text at 99 characters: 120 go in, and the expected body is the
    // five leading bytes followed by 99 times 'A'.
    const std::string longText(120, 'A');
    MidiBytes longBody = {0x7F, 0x42, 0x04, 0x33, 0x60};
    longBody.insert(longBody.end(), 99, 'A');

    // A group switches its nonzero items off first, then the chosen one on. With items {3, 0, 7},
    // value 0.0 picks entry 0: 3 off, 7 off, 3 on. Value 0.5 picks the 0 entry, so the two off
    // messages are all that is sent. Value 1.0 picks 7. Item ids are masked to seven bits in V1
    // (133 becomes 5), and an on value replaces the parameter's value except in the property
    // writer. In V3 colours FF8000 becomes 127, 64, 1: a zero component is sent as 1.
    const std::vector<WriterCase> cases = {
        {"V1 with on value", With(Single(0, 1, 5), [](auto& a) { a.mOnValue = 100; }), 0.2f,
         {{0x02, 0x02, 0x03, 0x05, 0x64}}},
        {"V1 item masked", With(Single(0, 1, 133), [](auto& a) { a.mOnValue = 100; }), 0.2f,
         {{0x02, 0x02, 0x03, 0x05, 0x64}}},
        {"V2 full", Single(0, 2, 9), 1.0f, {{0x7F, 0x42, 0x02, 0x21, 0x00, 0x09, 0x7F}}},
        {"V2 half", Single(0, 2, 9), 0.5f, {{0x7F, 0x42, 0x02, 0x21, 0x00, 0x09, 0x40}}},
        {"V2 nearly full", With(Single(0, 2, 9), [](auto& a) { a.mSubCommandId = 0x105; }), 0.999f,
         {{0x7F, 0x42, 0x02, 0x21, 0x05, 0x09, 0x7F}}},
        {"V2 four steps at 1", With(Single(0, 2, 9), [](auto& a) { a.mDiscreteValueCount = 4; }), 1.0f,
         {{0x7F, 0x42, 0x02, 0x21, 0x00, 0x09, 0x03}}},
        {"V2 four steps at 0.3", With(Single(0, 2, 9), [](auto& a) { a.mDiscreteValueCount = 4; }), 0.3f,
         {{0x7F, 0x42, 0x02, 0x21, 0x00, 0x09, 0x01}}},
        {"wide full", Single(7, 2, 4), 1.0f, {{0x7F, 0x42, 0x0A, 0x21, 0x00, 0x04, 0x7F, 0x7F}}},
        {"wide half", Single(7, 2, 4), 0.5f, {{0x7F, 0x42, 0x0A, 0x21, 0x00, 0x04, 0x40, 0x00}}},
        {"LED V1 on", Single(1, 1, 6), 0.9f, {{0x02, 0x08, 0x03, 0x06, 0x7F}}},
        {"LED V2 at half is off", Single(1, 2, 6), 0.5f, {{0x7F, 0x42, 0x02, 0x33, 0x10, 0x06, 0x00}}},
        {"LED V2 above half", With(Single(1, 2, 6), [](auto& a) { a.mOnValue = 90; }), 0.51f,
         {{0x7F, 0x42, 0x02, 0x33, 0x10, 0x06, 0x5A}}},
        {"LED group index 0", Group(1, 2, {3, 0, 7}), 0.0f,
         {{0x7F, 0x42, 0x02, 0x33, 0x10, 0x03, 0x00},
          {0x7F, 0x42, 0x02, 0x33, 0x10, 0x07, 0x00},
          {0x7F, 0x42, 0x02, 0x33, 0x10, 0x03, 0x7F}}},
        {"value group on entry 0", Group(0, 2, {3, 0, 7}), 0.5f,
         {{0x7F, 0x42, 0x02, 0x21, 0x00, 0x03, 0x00}, {0x7F, 0x42, 0x02, 0x21, 0x00, 0x07, 0x00}}},
        {"wide group last", With(Group(7, 2, {3, 0, 7}), [](auto& a) { a.mOnValue = 100; }), 1.0f,
         {{0x7F, 0x42, 0x0A, 0x21, 0x00, 0x03, 0x00, 0x00},
          {0x7F, 0x42, 0x0A, 0x21, 0x00, 0x07, 0x00, 0x00},
          {0x7F, 0x42, 0x0A, 0x21, 0x00, 0x07, 0x00, 0x64}}},
        {"value multiple items", Group(0, 2, {3, 7}, true), 1.0f, {}},
        {"empty group", Group(0, 2, {}), 1.0f, {}},
        {"colour single", Single(2, 2, 8), 0.7f, {{0x7F, 0x42, 0x02, 0x33, 0x11, 0x08, 0x7F}}},
        {"colour group", With(Group(2, 2, {3, 0, 7}), [](auto& a) { a.mOnValue = 21; }), 0.0f,
         {{0x7F, 0x42, 0x02, 0x33, 0x11, 0x03, 0x15}, {0x7F, 0x42, 0x02, 0x33, 0x11, 0x07, 0x15}}},
        {"display 120 bytes", Single(3, 2, -1), Bytes(longText), {longBody}},
        {"display two lines", Single(3, 2, -1), Bytes(std::string("Ab\0Cd\n", 6)),
         {{0x7F, 0x42, 0x04, 0x33, 0x60, 'A', 'b', 0x00, 'C', 'd', 0x0A}}},
        {"display float", Single(3, 2, -1), 0.5f, {}},
        {"display empty lines", Single(3, 2, -1), Bytes(std::string("\0\n", 2)), {}},
        {"display V3 masks", With(Single(3, 3, -1), [](auto& a) { a.mSubCommandId = 0x85; }),
         Bytes(std::string("\x81Z", 2)), {{0x7F, 0x42, 0x00, 0x33, 0x05, 0x01, 'Z'}}},
        {"colour text V2", With(Single(8, 2, 2), [](auto& a) { a.mValues = {"red", "green"}; }), 1.0f,
         {{0x7F, 0x42, 0x04, 0x33, 0x16, 0x02, 'g', 'r', 'e', 'e', 'n'}}},
        {"colour text V3 with count", With(Single(8, 3, 2), [](auto& a) { a.mValues = {"FF8000,2"}; }), 0.0f,
         {{0x7F, 0x42, 0x00, 0x33, 0x03, 0x02, 127, 64, 1, 2}}},
        {"colour text V3 black", With(Single(8, 3, 2), [](auto& a) { a.mValues = {"x", "000000"}; }), 0.9f,
         {{0x7F, 0x42, 0x00, 0x33, 0x03, 0x02, 1, 1, 1, 0}}},
        {"colour text on a group", With(Group(8, 3, {1, 2}), [](auto& a) { a.mValues = {"FF0000"}; }), 0.0f, {}},
        {"connect without item", With(Single(9, 3, -1), [](auto& a) { a.mSubCommandId = 4; }), 0.0f,
         {{0x7F, 0x42, 0x00, 0x33, 0x04, 0xFF}}},
        {"property", With(Single(10, 3, 12), [](auto& a) { a.mSubCommandId = 2, a.mIndex = 6; }), 1.0f,
         {{0x7F, 0x42, 0x00, 0x21, 0x02, 0x0C, 0x06, 0x7F, 0x00}}},
        {"property ignores on value", With(Single(10, 3, 12), [](auto& a) { a.mOnValue = 5; }), 0.5f,
         {{0x7F, 0x42, 0x00, 0x21, 0xFF, 0x0C, 0x00, 0x40, 0x00}}},
        {"property multiple", Group(10, 3, {4, 0}, true), 0.0f,
         {{0x7F, 0x42, 0x00, 0x21, 0xFF, 0x04, 0x00, 0x00, 0x00}, {0x7F, 0x42, 0x00, 0x21, 0xFF, 0x00, 0x00, 0x00, 0x00}}},
        {"property group without flag", Group(10, 3, {4, 5}), 0.0f, {}},
        {"soft connect", With(Single(11, 3, -1), [](auto& a) { a.mSubCommandId = 1; }), 1.7f,
         {{0x7F, 0x42, 0x00, 0x33, 0x01, 0x01}}},
    };
    for (const WriterCase& c : cases)
    {
        // A null writer means the table has no entry for this type and version. The assertion
        // stops the test here, before the null writer could be run.
        ControllerItemWriter writer = FindControllerItemWriter(c.action.mType, c.action.mVersion);
        ASSERT_NE(writer, nullptr) << c.name;
        // A new port for each row, so the message count starts from zero.
        CapturingMidiPort port;
        // Success is expected even from rows that send nothing, such as a display given a float or
        // a group without items.
        EXPECT_TRUE(RunControllerItemWriter(writer, port, c.action, c.value, Manager())) << c.name;
        const std::vector<MidiBytes> sent = port.Messages();
        // Must hold before the loop below, which uses the index of a sent message to reach into
        // the expected bodies.
        ASSERT_EQ(sent.size(), c.bodies.size()) << c.name;
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(Hex(sent[i]), Hex(Frame(c.bodies[i]))) << c.name << " message " << i;
    }
}

TEST(ControllerItemWriters, TheTableHasWritersExactlyWhereTheProtocolHasThem)
{
    // One string per action type, one digit per protocol version from 1 to 3. "110" means writers
    // for versions 1 and 2 but not 3; "000" marks a type that no item writer handles in any
    // version.
    const char* expected[12] = {"110", "110", "010", "011", "000", "000", "000", "010", "011", "001", "001", "001"};
    for (size_t type = 0; type < 12; ++type)
    {
        std::string row;
        for (int32_t version = 1; version <= 3; ++version)
            row += FindControllerItemWriter(type, version) != nullptr ? '1' : '0';
        EXPECT_EQ(row, expected[type]) << kMidiActionTypeNames[type];
    }
    // One step past each edge of the table: type 12, version 0 and version 4 must give null and
    // not read outside it.
    EXPECT_EQ(FindControllerItemWriter(12, 1), nullptr);
    EXPECT_EQ(FindControllerItemWriter(0, 0), nullptr);
    EXPECT_EQ(FindControllerItemWriter(0, 4), nullptr);
}

TEST(ControllerItemWriters, OddConfigurationsAreLoggedAndSendNothing)
{
    // The log field is a fragment searched for in the captured text, not the full line.
    struct Case
    {
        const char* name;
        MidiControllerAction action;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"V2 colour without text", Single(8, 2, 3), "without any value text"},
        {"V3 colour without text", Single(8, 3, 3), "without any value text"},
        {"V3 count not a number", With(Single(8, 3, 3), [](auto& a) { a.mValues = {"FF0000,x"}; }),
         "no number after the comma"},
        {"value multiple items", Group(0, 1, {1, 2}, true), "SetValue: mUseMultipleItems support not implemented."},
        {"wide multiple items", Group(7, 2, {1, 2}, true), "SetValueWide: mUseMultipleItems support not implemented."},
        {"property group", Group(10, 3, {1, 2}), "SetProperty: Group ids classic behavior not implemented."},
    };
    for (const Case& c : cases)
    {
        // Created inside the loop, so a line logged by an earlier row cannot satisfy the check of
        // a later one.
        LogCapture capture;
        CLog::GetInstance().SetCategoryLevel("midi", kLogError);
        CapturingMidiPort port;
        ControllerItemWriter writer = FindControllerItemWriter(c.action.mType, c.action.mVersion);
        ASSERT_NE(writer, nullptr) << c.name;
        // The result is left unchecked here; what counts is that no message goes out and that the
        // reason is logged.
        RunControllerItemWriter(writer, port, c.action, ParamValue(0.5f), Manager());
        EXPECT_TRUE(port.Messages().empty()) << c.name;
        EXPECT_TRUE(capture.Contains(c.log)) << c.name << ": " << capture.All();
    }
}

TEST(ControllerItemWriters, ValueLogLinesAtDebugLevel)
{
    LogCapture capture;
    // The lines checked below are written at debug level, so the category has to be opened up
    // before the writers run.
    CLog::GetInstance().SetCategoryLevel("midi", kLogDebug);
    CapturingMidiPort port;
    MidiControllerAction a = Single(0, 2, 9);
    RunControllerItemWriter(FindControllerItemWriter(0, 2), port, a, 0.5f, Manager());
    RunControllerItemWriter(FindControllerItemWriter(1, 2), port, Group(1, 2, {3, 0, 7}), 0.0f, Manager());
    // Put back before the checks, so that tests running later in the same process do not inherit
    // debug output.
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
    // 0.5 is logged as the 64 that is sent. For the LED group the list is logged with its 0 entry,
    // first for the off pass and then for item 3, which value 0.0 selects.
    EXPECT_TRUE(capture.Contains("SetValue: itemid 9, value 64 (float val: 0.5)")) << capture.All();
    EXPECT_TRUE(capture.Contains("SetLed: set itemids [3,0,7] LEDs to 0.")) << capture.All();
    EXPECT_TRUE(capture.Contains("SetLed: set itemid 3 LED to 127")) << capture.All();
}

TEST(ScreenPayloads, BuildersAndCentring)
{
    using namespace std::string_literals;
    EXPECT_EQ(BuildDisplayLinesPayload({{2, "0123456789abcdefXYZ"}, {1, "Pad"}, {5, "0123456789abcdefXYZ"}}),
              "\x01Pad\0\x02"s "0123456789abcdef\0\x05"s "0123456789abcdefXYZ\0"s);
    std::array<ScreenButton, 4> buttons = {ScreenButton{"A", 1, 2}, ScreenButton{"B", 3, 4}, ScreenButton{"", 0, 0},
                                           ScreenButton{"D", 0x105, 7}};
    // Button n uses the tags n0, n1 and n2 in hex for its third field, its text and its second
    // field, each closed by a zero. The empty button still writes all three, and 0x105 is sent as
    // 0x05.
    EXPECT_EQ(BuildScreenButtonsPayload(buttons),
              "\x03"s "\x10\x02\0\x11" "A\0\x12\x01\0"s "\x20\x04\0\x21" "B\0\x22\x03\0"s
              "\x30\x00\0\x31\0\x32\x00\0"s "\x40\x07\0\x41" "D\0\x42\x05\0"s);
    EXPECT_EQ(BuildTitledTextPayload(9, "Strings"), "\x01\x01\x09\0\x02Strings\0"s);

    struct Case
    {
        std::string text;
        int width;
        std::string expected;
    };
    // Spare width is halved with the odd space going to the right: "Piano" in 14 leaves 9, so 4
    // before and 5 after. Longer text is cut at the width, and empty text gives spaces alone.
    const std::vector<Case> cases = {
        {"Piano", 14, "    Piano     "},
        {"01234567890123456789", 16, "0123456789012345"},
        {"Bass", 16, "      Bass      "},
        {"", 3, "   "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CenterText(c.text, c.width), c.expected) << c.text;
}
