/*
 * Checks the tables that map reserved parameter names to slot-qualified ids, filled from the
 * descriptor sets of one main and one part instrument. The sets go into a shared store once; a
 * test then fills the rows of a slot and reads single entries back, where an unresolved entry
 * reads as no value. Part slots get MIDI controller ids from the part's own names or through the
 * controller that the main instrument binds, which a callback or a preference file assigns to a
 * parameter. The last tests cover the search order for that file and the building of entry names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "LogCapture.h"
#include "wrapperlib/Params/ReservedParamIds.h"
#include "SlotTestSupport.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::AddParam;
using Testing::LogCapture;
using Testing::MakeFloatDescriptor;
namespace fs = std::filesystem;

constexpr uint32_t kMain = 911;
constexpr uint32_t kPart = 912;
constexpr uint32_t kModWheel = 6;  // index of "VST3_CtrlModWheel"
constexpr uint32_t kPitchBend = 0; // index of "VST3_PitchBend"

// Main: "Panic", "GUI Visible" (internal kind 14), "VST_ProgramChange_0",
// "VST3_CtrlModWheel" bound to controller 1, "Channel3_VST3_PitchBend".
// Part: "Macro 1", "Macro 2", "VST3_PitchBend", internal "CPU".
void DescribeReservedIdInstruments()
{
    auto& store = InstrumentParamDescArray::Get();
    // The store keeps its sets between tests, so they are created only once. The check looks at
    // kMain alone, so both sets have to be created together.
    if (store.HasInstrumentParamDesc(kMain))
        return;
    InstrumentParamDesc& main = store.CreateInstrumentParamDesc(kMain);
    // AddParam uses the position in the list as the local index, so the order of these calls fixes
    // the ids expected below: "Panic" 0, "VST_ProgramChange_0" 1, "VST3_CtrlModWheel" 2 and
    // "Channel3_VST3_PitchBend" 3.
    AddParam(main, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Panic", 0.0f, 0));
    AddParam(main, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("VST_ProgramChange_0", 0.0f, 0));
    const uint32_t wheel = AddParam(main, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("VST3_CtrlModWheel", 0.0f, 0));
    // The only controller binding in the main set. The part tests depend on
    // "Channel3_VST3_PitchBend" having none.
    main.RegisterMidiChannelParams("VST3_CtrlModWheel", 1);
    AddParam(main, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Channel3_VST3_PitchBend", 0.0f, 0));
    AddParam(main, InstrumentParamDesc::List::Internal, MakeFloatDescriptor("GUI Visible", 0.0f, 0));
    // A failed ASSERT returns from this function only, which would leave the part set undescribed
    // while the test goes on.
    ASSERT_EQ(wheel, 2u);

    InstrumentParamDesc& part = store.CreateInstrumentParamDesc(kPart);
    AddParam(part, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Macro 1", 0.0f, 0));
    AddParam(part, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Macro 2", 0.0f, 0));
    AddParam(part, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("VST3_PitchBend", 0.0f, 0));
    AddParam(part, InstrumentParamDesc::List::Internal, MakeFloatDescriptor("CPU", 0.0f, 0));
}

class ReservedIdTest : public ::testing::Test
{
protected:
    void SetUp() override { DescribeReservedIdInstruments(); }
    LogCapture log;
    // Two complete sets, so that an exchange between them can be observed from both sides.
    ReservedIdTables set0 = CreateReservedIdTables(0);
    ReservedIdTables set1 = CreateReservedIdTables(1);
};

TEST_F(ReservedIdTest, FreshTablesHoldNothing)
{
    EXPECT_EQ(set1.mSetIndex, 1);
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        EXPECT_FALSE(GetReservedSlotParamId(set0, 0, slot));
        EXPECT_FALSE(GetReservedVstParamId(set0, 3, slot));
        EXPECT_FALSE(GetReservedInternalParamId(set0, 14, slot));
        EXPECT_FALSE(GetMidiControllerParamId(set0, slot, kModWheel, 0));
    }
}

TEST_F(ReservedIdTest, FillResolvesNamesToSlotQualifiedIds)
{
    FillReservedIds(kMain, set0, 0);
    FillReservedIds(kPart, set0, 2);
    EXPECT_EQ(GetReservedVstParamId(set0, 3, 0), 1u); // "VST_ProgramChange_0"
    // Internal ids carry the top bit; "GUI Visible" is the first internal parameter, so in slot 0
    // the bit is all there is.
    EXPECT_EQ(GetReservedInternalParamId(set0, 14, 0), 0x80000000u); // "GUI Visible"
    EXPECT_FALSE(GetReservedInternalParamId(set0, 6, 0));             // no "CPU" in main
    // An id is the local index plus 1000000 times the slot: "CPU" has internal index 0 and sits in
    // slot 2, which gives the top bit plus 2000000.
    EXPECT_EQ(GetReservedInternalParamId(set0, 6, 2), 0x80000000u + 2000000u);
    EXPECT_EQ(GetMidiControllerParamId(set0, 0, kModWheel, 0), 2u);
    // The last argument is the channel. 0 stands for the plain name, 3 for the name with the
    // "Channel3_" prefix, and the two are resolved separately.
    EXPECT_EQ(GetMidiControllerParamId(set0, 0, kPitchBend, 3), 3u); // "Channel3_VST3_PitchBend"
    EXPECT_FALSE(GetMidiControllerParamId(set0, 0, kPitchBend, 0));
    // Slot rows other than 0 get no MIDI-controller ids from FillReservedIds.
    EXPECT_FALSE(GetMidiControllerParamId(set0, 2, kPitchBend, 0));
}

TEST_F(ReservedIdTest, OutOfRangeLookupsAndSlotsAreAbsent)
{
    FillReservedIds(kMain, set0, 0);
    // Slot rows run from 0 to 2, so a fill for slot 3 must leave the table equal to this copy.
    const auto before = set0.mReservedInternalIds;
    FillReservedIds(kMain, set0, 3); // ignored
    EXPECT_EQ(set0.mReservedInternalIds, before);
    // Each lookup has one index outside its table while the others are valid; the answer has to be
    // no value rather than an entry of a neighbouring row.
    EXPECT_FALSE(GetReservedInternalParamId(set0, 25, 0));
    EXPECT_FALSE(GetReservedInternalParamId(set0, 14, 3));
    EXPECT_FALSE(GetReservedVstParamId(set0, 34, 0));
    EXPECT_FALSE(GetReservedSlotParamId(set0, 68, 0));
    EXPECT_FALSE(GetMidiControllerParamId(set0, 0, 14, 0));
    EXPECT_FALSE(GetMidiControllerParamId(set0, 0, 0, 17));
}

TEST_F(ReservedIdTest, EmptySlotClearsItsRows)
{
    FillReservedIds(kMain, set0, 0);
    // Instrument id 0 stands for an empty slot, and filling with it must erase what the previous
    // instrument left, including the MIDI controller row.
    FillReservedIds(0, set0, 0);
    EXPECT_FALSE(GetReservedVstParamId(set0, 3, 0));
    EXPECT_FALSE(GetReservedInternalParamId(set0, 14, 0));
    EXPECT_FALSE(GetMidiControllerParamId(set0, 0, kModWheel, 0));
}

TEST_F(ReservedIdTest, ExchangeSwapsOnlyThatSlotsRows)
{
    FillReservedIds(kMain, set0, 0);
    FillReservedIds(kPart, set1, 1);
    // With the flag false the call changes nothing, so the id filled above is still in set0.
    ExchangeSlotReservedIds(set0, set1, 0, false);
    EXPECT_EQ(GetReservedVstParamId(set0, 3, 0), 1u);
    ExchangeSlotReservedIds(set0, set1, 0, true);
    EXPECT_FALSE(GetReservedVstParamId(set0, 3, 0));
    EXPECT_EQ(GetReservedVstParamId(set1, 3, 0), 1u);
    EXPECT_EQ(GetMidiControllerParamId(set1, 0, kModWheel, 0), 2u);
    // Slot 1 was filled in set1 only and must still be there after slot 0 changed sides.
    EXPECT_EQ(GetReservedInternalParamId(set1, 6, 1), 0x80000000u + 1000000u); // slot 1 untouched
    // The index belongs to the set, not to its rows, so it does not travel with the exchange.
    EXPECT_EQ(set0.mSetIndex, 0);
}

TEST_F(ReservedIdTest, PartMidiControllerIdsFromPartNamesOrMainBinding)
{
    // Starts at a value that is neither the expected controller nor the expected channel, so the
    // checks below fail if the lookup is never called.
    int32_t askedController = -1;
    int32_t askedChannel = -1;
    // The lookup gives a local parameter index of the part, or -1 when nothing is assigned.
    auto assignments = [&](int32_t controller, int32_t channel) {
        askedController = controller;
        askedChannel = channel;
        return controller == 1 ? 1 : -1; // the part product assigns CC 1 to "Macro 2"
    };
    FillPartMidiControllerIds(kMain, kPart, set0, 1, assignments);
    // Own name of the part.
    EXPECT_EQ(GetMidiControllerParamId(set0, 1, kPitchBend, 0), 1000002u);
    // Main binds "VST3_CtrlModWheel" to CC 1, the part's file assigns CC 1.
    EXPECT_EQ(GetMidiControllerParamId(set0, 1, kModWheel, 0), 1000001u);
    // The number passed to the lookup is the one the main set registered for the name, not the
    // table index kModWheel, which is 6.
    EXPECT_EQ(askedController, 1);
    EXPECT_EQ(askedChannel, 0);
    // Main has "Channel3_VST3_PitchBend" but no controller binding for it.
    EXPECT_FALSE(GetMidiControllerParamId(set0, 1, kPitchBend, 3));

    // Without a preference file only the part's own names count.
    ReservedIdTables fresh = CreateReservedIdTables(0);
    FillPartMidiControllerIds(kMain, kPart, fresh, 2, MidiAssignmentLookup{});
    // Local index 2 in slot 2 gives 2 + 2 * 1000000.
    EXPECT_EQ(GetMidiControllerParamId(fresh, 2, kPitchBend, 0), 2000002u);
    EXPECT_FALSE(GetMidiControllerParamId(fresh, 2, kModWheel, 0));

    // An assignment outside the part's parameters is not taken.
    ReservedIdTables outOfRange = CreateReservedIdTables(0);
    // The part has three parameters in its Vst list, so index 50 names none of them and must not
    // be turned into an id.
    FillPartMidiControllerIds(kMain, kPart, outOfRange, 1, [](int32_t, int32_t) { return 50; });
    EXPECT_FALSE(GetMidiControllerParamId(outOfRange, 1, kModWheel, 0));

    // Slot 0 is not a part slot.
    ReservedIdTables main = CreateReservedIdTables(0);
    // Even the part's own pitch bend name is ignored here; the rows of slot 0 are filled by
    // FillReservedIds.
    FillPartMidiControllerIds(kMain, kPart, main, 0, assignments);
    EXPECT_FALSE(GetMidiControllerParamId(main, 0, kPitchBend, 0));
}

// The part product's MIDI preference file supplies the assignment of the
// controller that the main instrument binds "VST3_CtrlModWheel" to; the
// user's file, when there is one, wins over the factory file.
TEST_F(ReservedIdTest, PartMidiControllerIdsReadThePartProductsPreferenceFile)
{
    std::string pattern = (fs::temp_directory_path() / "qv_partprefmidi_XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    const std::string data = root.string();
    auto write = [](const fs::path& p, int32_t paramId) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><midiconfig name=\"Generic\">"
                         << "<assignment controller=\"1\" paramid=\"" << paramId << "\" channel=\"0\"/>"
                         << "</midiconfig></rootnode>\n";
    };
    struct Case
    {
        const char* what;
        const char* file; // under the data folder; null: none
        int32_t assigned;
        std::optional<uint32_t> wheel;
    };
    // Files written by one case stay for the next, so the order matters: in the third case the
    // library host's copy still exists, and the factory file has to win over it. The fourth case
    // overwrites that factory file. The expected id is 2000000 for slot 2 plus the assigned index,
    // so an assignment of 1 gives 2000001.
    const Case cases[] = {
        {"no preference file", nullptr, 0, std::nullopt},
        {"the library host's copy", "Korvane/Library 2/resources/Part/resources/plugin.prefmidi.xml", 0, 2000000u},
        {"the part's factory file", "Korvane/Part/resources/plugin.prefmidi.xml", 1, 2000001u},
        {"an assignment beyond the part's parameters", "Korvane/Part/resources/plugin.prefmidi.xml", 40,
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.file != nullptr)
            write(root / c.file, c.assigned);
        // New tables for each case, so that an id found earlier cannot pass for a result of this
        // one.
        ReservedIdTables tables = CreateReservedIdTables(0);
        FillPartMidiControllerIds(kMain, kPart, tables, 2, "Part", data, "Library 2");
        EXPECT_EQ(GetMidiControllerParamId(tables, 2, kModWheel, 0), c.wheel);
        // The part's own name is taken whatever the file says.
        EXPECT_EQ(GetMidiControllerParamId(tables, 2, kPitchBend, 0), 2000002u);
    }
    fs::remove_all(root);
}

TEST(PartMidiFileTest, FirstOpenableCandidateWins)
{
    std::string pattern = (fs::temp_directory_path() / "qv_prefmidi_XXXXXX").string();
    const fs::path root = ::mkdtemp(pattern.data());
    const std::string data = root.string();
    auto touch = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "<rootnode/>";
    };
    // The files are created from the lowest to the highest priority, so each new one has to take
    // over from the one found before.
    EXPECT_FALSE(FindPartMidiPreferenceFile(data, "Part", "Library 2"));
    const fs::path third = root / "Korvane/Library 2/resources/Part/resources/plugin.prefmidi.xml";
    touch(third);
    auto found = FindPartMidiPreferenceFile(data, "Part", "Library 2");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, third.string());
    // The flag is true only for the file in the tmp folder; for the library host's copy it is
    // false.
    EXPECT_FALSE(found->second);
    touch(root / "Korvane/Part/resources/plugin.prefmidi.xml");
    EXPECT_EQ(FindPartMidiPreferenceFile(data, "Part", "Library 2")->first,
              (root / "Korvane/Part/resources/plugin.prefmidi.xml").string());
    touch(root / "Korvane/Part/tmp/plugin.prefmidi.xml");
    found = FindPartMidiPreferenceFile(data, "Part", "Library 2");
    EXPECT_EQ(found->first, (root / "Korvane/Part/tmp/plugin.prefmidi.xml").string());
    EXPECT_TRUE(found->second);
    fs::remove_all(root);
}

TEST(MidiControllerNameTest, EntryNames)
{
    // Channel 0 adds no prefix; a channel from 1 up is written in front of the name.
    EXPECT_EQ(MidiControllerEntryName(kModWheel, 0), "VST3_CtrlModWheel");
    EXPECT_EQ(MidiControllerEntryName(kPitchBend, 16), "Channel16_VST3_PitchBend");
}

} // namespace
} // namespace Korvane::WrapperLib
