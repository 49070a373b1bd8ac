// The reserved parameters every instrument gets and the mandatory check.
#include "DescriptionFixture.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {
constexpr std::size_t kMandatory = 2; // the two names Doc() declares

// Builds declarations for notes first to last, both included. The text in between goes directly
// after note number betweenAfter; with the default 0 no note matches when numbering starts at 1,
// so nothing is inserted.
std::string KeyboardNotes(int first, int last, const std::string& between = {}, int betweenAfter = 0)
{
    std::string s;
    for (int i = first; i <= last; ++i)
    {
        s += "<param name=\"KeyboardNote" + std::to_string(i) + "\"/>";
        if (i == betweenAfter)
            s += between;
    }
    return s;
}
} // namespace

TEST_F(DescriptionTest, MainDescriptionCounts)
{
    // One declared vst parameter and one internal one, so the sums below separate declared entries
    // from added ones.
    ASSERT_EQ(Read(Doc("<param name=\"A\"/>", "<param name=\"I\"/>")), MultiThreadLoader::kLoaded);
    InstrumentParamDesc& set = Set();
    // 2 + 1 + 94 + 2080 = 2177 entries. The 2080 are 16 channels times 130 controller numbers, and
    // they form the tail of the list, so the first helper sits at index 97.
    EXPECT_EQ(set.GetVstParamCount(), kMandatory + 1 + 94 + 2080);
    EXPECT_EQ(set.GetInternalParamCount(), 1u + 63u);
    EXPECT_EQ(set.GetFirstMIDICCHelperVstIndex(), static_cast<int32_t>(set.GetVstParamCount() - 2080));
    // program changes first, then the controls, the MPE entries and the helpers
    EXPECT_EQ(set.GetDescriptor(3).mName, "VST_ProgramChange_0");
    EXPECT_EQ(set.GetDescriptor(3).GetItemList().mNames.size(), 128u);
    EXPECT_EQ(set.GetDescriptor(3).mVstFlags, 0x8000u);
    const ParamDescriptor& browse = Param("Browse Preset");
    EXPECT_EQ(browse.mDisplayName, "Navigate through presets");
    EXPECT_EQ(browse.mFlags, static_cast<uint32_t>(IgnoreOnLoad | MidiAssignable));
    EXPECT_EQ(browse.mVstFlags, 0x2u);
    EXPECT_EQ(Param("Next Preset").mDefaultValue.GetFloat(), 0.0f);
    const ParamDescriptor& bend = Param("MPE_PitchBend_3");
    EXPECT_EQ(bend.mVstFlags, 0x400u);
    EXPECT_EQ(bend.mProcessorBinding, ProcessorBinding::Processor);
    EXPECT_EQ(bend.mProcessorParamName, "MPE_PitchBend_3");
    EXPECT_EQ(bend.mMapping.min, -1.0f);
    uint32_t index = 0;
    // The lookup returns its answer through index. An MPE entry takes the place of the plain
    // helper for its channel and controller, and channel -1 selects the global entry.
    EXPECT_EQ(InstrumentParamDescArray::Get().GetMidiCCHelperParamId(kTestInstrument, 3, 129, index), kResultOk);
    EXPECT_EQ(index, *set.GetParamIdFromName("MPE_PitchBend_3"));
    EXPECT_EQ(InstrumentParamDescArray::Get().GetMidiCCHelperParamId(kTestInstrument, -1, 74, index), kResultOk);
    EXPECT_EQ(index, *set.GetParamIdFromName("MPE_GlobalBrightness"));
    // the helper of channel c and controller n sits at first + c * 130 + n
    const int32_t first = set.GetFirstMIDICCHelperVstIndex();
    // With first = 97 this is 97 + 390 + 7 = 494. The channel is zero-based in the index but
    // one-based in the name, hence [4] for channel 3.
    const ParamDescriptor& helper = set.GetDescriptor(static_cast<uint32_t>(first + 3 * 130 + 7));
    EXPECT_EQ(helper.mName, "MIDI CC helper 7 [4]");
    // The default and the reset value both lie below the normalized 0 to 1 range, so an untouched
    // helper differs from one that received 0.
    EXPECT_EQ(helper.mDefaultValue.GetFloat(), -1.0f);
    EXPECT_EQ(helper.mResetValueNorm, -1.0f);
    EXPECT_EQ(helper.mVstFlags, 0x400u);
    // Channel 15 and controller 129 give 97 + 1950 + 129 = 2176, the last index, so the block has
    // no gap and nothing follows it.
    EXPECT_EQ(set.GetDescriptor(static_cast<uint32_t>(set.GetVstParamCount() - 1)).mName, "MIDI CC helper 129 [16]");
    // internal reserved entries
    EXPECT_EQ(Param("MIDITakeOverMode").mDisplayName, "Fader Pick-Up Mode");
    EXPECT_EQ(Param("MIDITakeOverMode").GetItemList().mNames[2], "Scale");
    EXPECT_EQ(Param("MIDITakeOverMode").mDefaultValue.GetFloat(), 1.0f);
    EXPECT_EQ(Param("PluginHostType").GetItemList().mNames.size(), 48u);
    EXPECT_EQ(Param("PluginHostType").GetItemList().mNames[38], "Studio One");
    EXPECT_EQ(Param("PolyLimiter").GetItemList().mNames.size(), 513u);
    EXPECT_EQ(Param("PolyBudget").GetItemList().mProcessorValues.back(), 1000);
    EXPECT_EQ(Param("GUI Visible").mProcessorId, 0);
    EXPECT_EQ(Param("MIDI Channel").GetItemList().mNames.size(), 17u);
    EXPECT_EQ(Param("Hardware Display").mDefaultValue.GetSize(), 1024u);
    EXPECT_EQ(Param("__HW_Mapped__19").mMappingFlags, static_cast<uint32_t>(IsMappingParam));
    // No controller names were passed to Read, and the list then holds the single item None
    // instead of being empty.
    EXPECT_EQ(Param("MIDI Controller").GetItemList().mNames, std::vector<std::string>{"None"});
}

TEST_F(DescriptionTest, ControllerNamesBecomeItems)
{
    // The names passed as third argument replace the None item and keep their order.
    ASSERT_EQ(Read(Doc(""), true, {"Generic", "Keys 49"}), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("MIDI Controller").GetItemList().mNames, (std::vector<std::string>{"Generic", "Keys 49"}));
}

TEST_F(DescriptionTest, SubDescriptionHasNoHelpersAndNoMandatoryCheck)
{
    ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "eng", true);
    // Neither mandatory name is declared here, so a successful load shows that the check is
    // skipped when the second argument of Read is false.
    const std::string text = "<rootnode><processor instance=\"eng\" libname=\"e\" libpath=\".\" libpath64=\".\"/>"
                             "<vst><param name=\"A\"/></vst><internal/></rootnode>";
    LogCapture log;
    ASSERT_EQ(Read(text, false), MultiThreadLoader::kLoaded) << log.All();
    // The 94 added entries are still present; just the 2080 helpers are left out, giving 95.
    EXPECT_EQ(Set().GetVstParamCount(), 1u + 94u);
    // With no helper block the raw index stays at -1, which cannot be mistaken for a position in
    // the list.
    EXPECT_EQ(Set().GetFirstMIDIHelperRaw(), -1);
}

TEST_F(DescriptionTest, WithoutVintrixParams)
{
    ASSERT_EQ(Read(Doc("", "", "", " vintrix_params=\"false\"")), MultiThreadLoader::kLoaded);
    // Nothing internal is declared, so all 23 are reserved entries. That is 40 fewer than the 63
    // of the main description test, and __Mapped__0 is among those left out.
    EXPECT_EQ(Set().GetInternalParamCount(), 23u);
    EXPECT_FALSE(Has("__Mapped__0"));
}

// A declared CPU entry takes the place of the reserved one, so the load succeeds with a warning
// rather than a duplicate error.
TEST_F(DescriptionTest, DeclaredFirstFiveInternalsAreKept)
{
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("description", kLogWarning);
    ASSERT_EQ(Read(Doc("", "<param name=\"CPU\" defaultvalnorm=\"0.25\"/>")), MultiThreadLoader::kLoaded);
    // The declared default survives, which shows that the reserved definition did not overwrite
    // it.
    EXPECT_EQ(Param("CPU").mDefaultValue.GetFloat(), 0.25f);
    // One declared entry plus 62 added ones. The added count drops from 63 because CPU is not
    // added a second time.
    EXPECT_EQ(Set().GetInternalParamCount(), 1u + 62u);
    EXPECT_EQ(log.Count("Internal parameter CPU is automatically added on the ContentLoader - please remove it from "
                        "the param xml file"),
              1);
}

// Unlike CPU, this reserved name is still added after the declared one, so the name check fails
// and with it the whole load.
TEST_F(DescriptionTest, DeclaredLaterReservedInternalIsRefused)
{
    ExpectFailure(Doc("", "<param name=\"PolyBudget\"/>"), "PolyBudget: duplicate parameter name.");
}

TEST_F(DescriptionTest, MakeProgramChangeDescriptor)
{
    ASSERT_EQ(Read(Doc("")), MultiThreadLoader::kLoaded);
    // The helper works on the set that Read has just filled, so the load has to come first.
    ContentLoader::ParametersParsingHelper helper(&Set(), true, true, false, true);
    ParamDescriptor d;
    // A stale name shows that the call overwrites the descriptor instead of filling just the empty
    // fields.
    d.mName = "old";
    mLoader->MakeProgramChangeDescriptor(d, helper, 2);
    EXPECT_EQ(d.mName, "VST_ProgramChange_2");
    EXPECT_EQ(d.mDisplayName, "VST_ProgramChange_2");
    EXPECT_EQ(d.GetItemList().mNames.size(), 128u);
    // Item names count from zero, so the last of the 128 is 127.
    EXPECT_EQ(d.GetItemList().mNames[127], "127");
    EXPECT_EQ(d.mFlags, static_cast<uint32_t>(IgnoreOnLoad));
    EXPECT_EQ(d.mProcessorBinding, ProcessorBinding::NotTransmitted);
    EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.0f);
}

// One row of the table below: vst is placed inside the vst element, ok is the expected outcome,
// and a null log means that no message is checked. The label becomes part of the test name, so it
// has to be unique and free of spaces.
struct MandatoryCase
{
    const char* label;
    std::string vst;
    bool ok;
    const char* log;
};

class Mandatory : public DescriptionTest, public ::testing::WithParamInterface<MandatoryCase> {};

TEST_P(Mandatory, Check)
{
    const MandatoryCase& c = GetParam();
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("description", kLogNotice);
    // The document is written out here because Doc() would declare the two mandatory names itself,
    // and the rows that leave one out could not fail.
    const std::string text = "<rootnode><processor instance=\"e\" libname=\"e\" libpath=\".\" libpath64=\".\"/><vst>" +
                             c.vst + "</vst><internal/></rootnode>";
    EXPECT_EQ(Read(text), c.ok ? MultiThreadLoader::kLoaded : MultiThreadLoader::kFailed) << log.All();
    if (c.log != nullptr) {
        EXPECT_TRUE(log.Contains(c.log)) << log.All();
    }
    // A failing row must log the closing summary as well as its own specific message.
    if (!c.ok) {
        EXPECT_TRUE(log.Contains("[XML] CheckKorvaneMandatoryParameterDescriptors failed, exit."));
    }
}

const std::string kBoth = "<param name=\"VST3_CtrlAllSoundsOff\"/><param name=\"VST3_CtrlAllNotesOff\"/>";

// The first numbered name switches the family check on: from KeyboardNote1 onward, 128 notes must
// follow one another. An X after note 64 breaks the run although every note is declared, and 127
// notes are too few. Starting at note 2 never triggers the check, so notes 2 to 5 load. NoteColor
// is treated as a family in the same way when its run is interrupted.
INSTANTIATE_TEST_SUITE_P(
    Table, Mandatory,
    ::testing::Values(
        MandatoryCase{"Both", kBoth, true, nullptr},
        MandatoryCase{"NoSoundsOff", "<param name=\"VST3_CtrlAllNotesOff\"/>", false,
                      "[XML] Cannot find mandatory parameter VST3_CtrlAllSoundsOff"},
        MandatoryCase{"NoNotesOff", "<param name=\"VST3_CtrlAllSoundsOff\"/>", false,
                      "[XML] Cannot find mandatory parameter VST3_CtrlAllNotesOff"},
        MandatoryCase{"KeyboardNotesInOrder", kBoth + KeyboardNotes(1, 128), true, nullptr},
        MandatoryCase{"KeyboardNoteInterrupted", kBoth + KeyboardNotes(1, 128, "<param name=\"X\"/>", 64), false,
                      "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard "
                      "gui automatically"},
        MandatoryCase{"KeyboardNotesShort", kBoth + KeyboardNotes(1, 127), false,
                      "[XML] One parameter KeyboardNote is defined"},
        MandatoryCase{"KeyboardNoteWithoutFirst", kBoth + KeyboardNotes(2, 5), true, nullptr},
        MandatoryCase{"NoteColorsInterrupted",
                      kBoth + "<param name=\"NoteColor1\"/><param name=\"X\"/><param name=\"NoteColor2\"/>", false,
                      "[XML] One parameter NoteColor is defined"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DescriptionTest, MandatoryParametersBecomeTransient)
{
    // PresetLoading is optional, since other documents load without it, but once declared it gets
    // the same flags as the two mandatory names.
    ASSERT_EQ(Read(Doc("<param name=\"PresetLoading\"/>")), MultiThreadLoader::kLoaded);
    for (const char* name : {"PresetLoading", "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"})
    {
        const ParamDescriptor& d = Param(name);
        // The declarations carry no flags of their own, so the loader sets these: neither state
        // nor preset stores the values, and loading ignores them.
        EXPECT_FALSE(d.HasFlag(SavedInState)) << name;
        EXPECT_FALSE(d.HasFlag(SavedInPreset)) << name;
        EXPECT_TRUE(d.HasFlag(IgnoreOnLoad)) << name;
    }
}

TEST_F(DescriptionTest, MidiControllerFamiliesAndHostHelpers)
{
    std::string vst = "<param name=\"VST3_PitchBend\"/><param name=\"VST3_CtrlModWheel\"/>";
    // Declares a copy for each of the 16 channels next to the base parameter, so a lookup can tell
    // a channel's own copy from the base.
    for (int k = 1; k <= 16; ++k)
        vst += "<param name=\"Channel" + std::to_string(k) + "_VST3_CtrlModWheel\"/>";
    ASSERT_EQ(Read(Doc(vst)), MultiThreadLoader::kLoaded);
    auto& store = InstrumentParamDescArray::Get();
    // Channel 17 has no copy and resolves to the base parameter. Channel arguments are zero-based
    // while the names are one-based, so 4 finds Channel5.
    EXPECT_EQ(store.GetMidiChannelParamId(kTestInstrument, 1, 17), *Set().GetParamIdFromName("VST3_CtrlModWheel"));
    EXPECT_EQ(store.GetMidiChannelParamId(kTestInstrument, 1, 4),
              *Set().GetParamIdFromName("Channel5_VST3_CtrlModWheel"));
    EXPECT_EQ(Param("VST3_CtrlModWheel").mVstFlags, 0u);
    EXPECT_TRUE(Param("Channel5_VST3_CtrlModWheel").mIsMidiChannelVariant);
    // the all-sounds-off family is registered too (no channel copies)
    EXPECT_EQ(store.GetMidiChannelParamId(kTestInstrument, 120, 3), *Set().GetParamIdFromName("VST3_CtrlAllSoundsOff"));
    uint32_t index = 0;
    // Controller 129 on channel -1 resolves to the declared pitch bend parameter, whereas 128 has
    // no match in this document and reports kResultFalse.
    EXPECT_EQ(store.GetMidiCCHelperParamId(kTestInstrument, -1, 129, index), kResultOk);
    EXPECT_EQ(index, *Set().GetParamIdFromName("VST3_PitchBend"));
    EXPECT_EQ(store.GetMidiCCHelperParamId(kTestInstrument, -1, 128, index), kResultFalse);
}
