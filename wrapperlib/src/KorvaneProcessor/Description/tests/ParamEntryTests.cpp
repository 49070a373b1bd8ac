// One "param" element: every refusal with its message, and the fields the
// attributes set.
#include <cstring>

#include "DescriptionFixture.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

// One refused entry. The markup goes into either the vst or the internal section, since several
// rules depend on which of the two holds the entry.
struct EntryFailure
{
    // The text is held by pointer only, which is fine for literals with static storage.
    const char* label;
    const char* vst;
    const char* internal;
    const char* failure;
};

class EntryRefusals : public DescriptionTest, public ::testing::WithParamInterface<EntryFailure> {};

TEST_P(EntryRefusals, Fail)
{
    // The section a case leaves empty is still written out as an empty element.
    ExpectFailure(Doc(GetParam().vst, GetParam().internal), GetParam().failure);
}

// For several attributes presence alone triggers the rule, whatever the value:
// shared_by_pre_and_processor, midiassignable and is_mapping_param are refused here with the value
// 0. In BytesCount the empty piece of 1,,2 is dropped, so two values are found for three bytes.
// FloatSize fails because 6 is not a multiple of the four bytes of a float. A bypass of 0 is
// refused as useless instead of being ignored. BadSingleId expects the text of the standard
// library's own exception, so the wording depends on the library in use.
const EntryFailure kEntryFailures[] = {
    {"NoName", "<param display_name=\"x\"/>", "", "Attribute (name) required not defined"},
    {"PreprocessorNotTransmitted", "<param name=\"P\" transmittedtoprocessor=\"0\" preprocessor=\"1\"/>", "",
     "P: `preprocessor` param MUST have transmittedtoprocessor=\"1\""},
    {"SharedNotTransmitted", "<param name=\"P\" transmittedtoprocessor=\"0\" shared_by_pre_and_processor=\"0\"/>", "",
     "P: `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\""},
    {"SharedAndPreprocessor", "<param name=\"P\" preprocessor=\"1\" shared_by_pre_and_processor=\"1\"/>", "",
     "P: `shared_by_pre_and_processor=\"1\"` and `processor=\"1\"` are exclusive"},
    {"TransitionWithoutPreprocessor", "<param name=\"P\" send_to_prepro_during_transition=\"0\"/>", "",
     "P: `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
     "`shared_by_pre_and_processor=\"1\"`"},
    {"TriggerNotTransmitted", "<param name=\"P\" transmittedtoprocessor=\"0\" trigger_transition=\"1\"/>", "",
     "P: `trigger_transition=\"1\"` requires to be sent to processor or preprocessor"},
    {"VstData", "<param name=\"P\" datasize=\"4\"/>", "", "Param Data not allowed in vst params P"},
    {"VstStringData", "<param name=\"P\" datainittype=\"string\"/>", "", "Param Data not allowed in vst params P"},
    {"BytesCount", "", "<param name=\"P\" datasize=\"3\" datainittype=\"bytes\" datainitval=\"1,,2\"/>",
     "P: you need to provide as many values as there are bytes in the data. Expected `3` but found `2`"},
    {"FloatSize", "", "<param name=\"P\" datasize=\"6\" datainitval=\"0.5\"/>",
     "P: When using datainitval, the datasize should be a multiple of 4"},
    {"ByteRange", "", "<param name=\"P\" datasize=\"2\" datainittype=\"byte\" datainitval=\"300\"/>",
     "P: byte datainitval must be between 0 and 255."},
    {"BytesRange", "", "<param name=\"P\" datasize=\"2\" datainittype=\"bytes\" datainitval=\"1,256\"/>",
     "P: bytes datainitval must be between 0 and 255."},
    {"ColorSize", "", "<param name=\"P\" datasize=\"3\" datainittype=\"color\" datainitval=\"white\"/>",
     "P: you need to put datasize at 4 if you want a color, 3 provided"},
    {"ColorText", "", "<param name=\"P\" datasize=\"4\" datainittype=\"color\" datainitval=\"nocolour\"/>",
     "P: byte datainitval must be between 0 and 255."},
    {"UnknownType", "", "<param name=\"P\" datasize=\"4\" datainittype=\"int\" datainitval=\"1\"/>",
     "P: unknown value `int` for attribute `datainittype`"},
    {"NegativeSize", "", "<param name=\"P\" datasize=\"-4\"/>", "P: datasize must lie between 0 and "},
    {"HugeSize", "", "<param name=\"P\" datasize=\"1000000000000\"/>", "P: datasize must lie between 0 and "},
    {"VariableSizeTransmitted", "", "<param name=\"P\" datasize=\"4\" variablesize=\"1\"/>",
     "P: variablesize param MUST have transmittedtoprocessor=\"0\""},
    {"InternalMidiAssignable", "", "<param name=\"P\" midiassignable=\"0\"/>",
     "An internal parameter cannot be midiassignable : P"},
    {"MappableWithoutTarget", "<param name=\"P\" mappable=\"1\"/>", "", "Attribute (mapping_param) required not defined"},
    {"MappingParamWithoutTarget", "", "<param name=\"P\" is_mapping_param=\"0\"/>",
     "Attribute (mappable_param) required not defined"},
    {"AmountWithoutIndex", "", "<param name=\"P\" is_mapping_amount_param=\"1\" mappable_param=\"X\"/>",
     "Attribute (mapping_index) required not defined"},
    {"MappingAndAmount", "",
     "<param name=\"P\" is_mapping_param=\"1\" is_mapping_amount_param=\"1\" mappable_param=\"X\" mapping_index=\"0\"/>",
     "Param P can't have is_mapping_param and is_mapping_amount_param at the same time."},
    {"MacroNameAndMapping", "", "<param name=\"P\" is_mapping_param=\"1\" mappable_param=\"X\" is_macro_name_param=\"1\"/>",
     "Param P can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the same time."},
    {"MacroNameOnFloat", "", "<param name=\"P\" is_macro_name_param=\"0\"/>",
     "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)"},
    {"TwoNormDefaults", "<param name=\"P\" defaultvalnorm=\"0\" defaultvalnormeval=\"1\"/>", "",
     "Param P: can't have both defaultvalnorm and defaultvalnormeval."},
    {"NormAndMappedDefaults", "<param name=\"P\" defaultvalnormeval=\"0\" defaultvalmapped=\"1\"/>", "",
     "Param P: can't have both defaultvalnorm and defaultvalmapped."},
    {"ExclusiveHostFlags", "<param name=\"P\" bypass=\"1\" midicc=\"1\"/>", "",
     "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive."},
    {"AutomatableCountsWhenOne", "<param name=\"P\" automatable=\"1\" vstnoflag=\"1\"/>", "",
     "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive."},
    {"InternalHostFlags", "", "<param name=\"P\" vstnoflag=\"1\"/>", "Internal parameter P can't have vst flags."},
    {"UselessVstNoFlag", "<param name=\"P\" vstnoflag=\"2\"/>", "", "Useless parameters vstnoflag"},
    {"UselessBypass", "<param name=\"P\" bypass=\"0\"/>", "", "Useless parameters bypass"},
    {"UselessMidiCC", "<param name=\"P\" midicc=\"0\"/>", "", "Useless parameters IsMidiCCHelper"},
    {"UselessMeter", "<param name=\"P\" ismetervalue=\"0\"/>", "", "Useless parameters metervalue"},
    {"OptimizeBoth", "<param name=\"P\" optimizesaveload=\"1\" optimizesave=\"1\"/>", "",
     "P: Can't have optimizesave if optimizesaveload is present."},
    {"OptimizeLoadIgnored", "<param name=\"P\" optimizeload=\"1\" ignoreonload=\"1\"/>", "",
     "P: Can't have optimizeload and ignoreonload on a parameter."},
    {"OptimizeSaveLoadIgnored", "<param name=\"P\" optimizesaveload=\"1\" ignoreonload=\"1\"/>", "",
     "P: Can't have optimizeload and ignoreonload on a parameter."},
    {"SampleObjectTransmitted", "", "<param name=\"P\" is_audio_sample_object=\"1\"/>",
     "P: audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
    {"SamplePathWithDefault", "", "<param name=\"P\" is_audio_sample_path=\"1\" default_sample_path=\"a.wav\"/>",
     "P: default_sample_path must be on the audio_sample_object, not on the audio_sample_path."},
    {"UnknownProcessor", "<param name=\"P\" processor_instance=\"zz\"/>", "", "Processor name not defined zz"},
    {"BadBoolean", "<param name=\"P\" resetable=\"yes\"/>", "", "Invalid argument for attribute resetable in node P"},
    {"BadSingleId", "<param name=\"P\" singleid=\"x\"/>", "", "stoi"},
};

// The label becomes part of the test name and must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Table, EntryRefusals, ::testing::ValuesIn(kEntryFailures),
                         [](const auto& info) { return std::string(info.param.label); });

// Copies by size and not up to a terminator, so zero bytes inside or at the end of a value take
// part in the comparison.
std::string Bytes(const ParamValue& v)
{
    return std::string(static_cast<const char*>(v.GetDataPointer()), v.GetSize());
}

} // namespace

// A carries only a name and serves as the reference. B adds attributes the loader accepts without
// effect, so the flags and default of the two must match.
TEST_F(DescriptionTest, IgnoredAttributesChangeNothing)
{
    ASSERT_EQ(Read(Doc("<param name=\"A\"/><param name=\"B\" sendatendloading=\"1\" is_file_indexer=\"1\" "
                       "indexer_max_paths_count=\"4\" unknown=\"7\"/>")),
              MultiThreadLoader::kLoaded);
    const ParamDescriptor& a = Param("A");
    const ParamDescriptor& b = Param("B");
    EXPECT_EQ(a.mFlags, b.mFlags);
    EXPECT_EQ(a.mVstFlags, b.mVstFlags);
    EXPECT_EQ(a.mDefaultValue, b.mDefaultValue);
    // Without display_name and processor_paramname, both names fall back to the entry's own name.
    EXPECT_EQ(b.mDisplayName, "B");
    EXPECT_EQ(b.mProcessorParamName, "B");
    EXPECT_EQ(b.mProcessorBinding, ProcessorBinding::Processor);
}

// Covers the four bindings an entry can end up with, including the plain default checked in the
// test above.
TEST_F(DescriptionTest, TransmissionAndBindings)
{
    ASSERT_EQ(Read(Doc("<param name=\"NotSent\" transmittedtoprocessor=\"0\" processor_paramname=\"X\"/>"
                       "<param name=\"Pre\" preprocessor=\"1\" send_to_prepro_during_transition=\"0\"/>"
                       "<param name=\"Shared\" shared_by_pre_and_processor=\"1\" trigger_transition=\"0\"/>"
                       "<param name=\"Named\" processor_paramname=\"EngineName\" updatepresetchangefromengine=\"1\"/>")),
              MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("NotSent").mProcessorBinding, ProcessorBinding::NotTransmitted);
    // An entry that is not transmitted drops its processor name, even though processor_paramname
    // was given.
    EXPECT_EQ(Param("NotSent").mProcessorParamName, "");
    EXPECT_EQ(Param("Pre").mProcessorBinding, ProcessorBinding::PreProcessor);
    // The attribute holds 0 here and the field is still true, as is trigger_transition on Shared:
    // giving the attribute is what sets the field.
    EXPECT_TRUE(Param("Pre").mSendToPreproDuringTransition);
    EXPECT_EQ(Param("Shared").mProcessorBinding, ProcessorBinding::SharedByPreAndProcessor);
    EXPECT_TRUE(Param("Shared").mTriggerTransition);
    EXPECT_EQ(Param("Named").mProcessorParamName, "EngineName");
    EXPECT_TRUE(Param("Named").mUpdatePresetChangeFromEngine);
}

// Each entry pairs one init type with a size, to show how the text becomes the default bytes. All
// stand in the internal section, since data entries are refused in the vst one.
TEST_F(DescriptionTest, DataParameters)
{
    const std::string internal =
        "<param name=\"S8\" datainittype=\"string\" datasize=\"8\" datainitval=\"abc\"/>"
        "<param name=\"S2\" datainittype=\"string\" datasize=\"2\" datainitval=\"abc\"/>"
        "<param name=\"S\" datainittype=\"string\" datainitval=\"hello\"/>"
        "<param name=\"Zero\" datasize=\"5\"/>"
        "<param name=\"F\" datasize=\"8\" datainitval=\"0.5\"/>"
        "<param name=\"B\" datasize=\"3\" datainittype=\"byte\" datainitval=\"7\"/>"
        "<param name=\"Bs\" datasize=\"3\" datainittype=\"bytes\" datainitval=\"1,2,255\"/>"
        "<param name=\"C\" datasize=\"4\" datainittype=\"color\" datainitval=\"#80FF0000\"/>"
        "<param name=\"CN\" datasize=\"4\" datainittype=\"color\" datainitval=\"lightseagreen\"/>"
        "<param name=\"V\" datasize=\"4\" variablesize=\"1\" transmittedtoprocessor=\"0\"/>";
    LogCapture log;
    ASSERT_EQ(Read(Doc("", internal)), MultiThreadLoader::kLoaded) << log.All();
    // A text shorter than datasize is padded with zeros. The length argument is needed because
    // building from the literal alone would stop at the first zero.
    EXPECT_EQ(Bytes(Param("S8").mDefaultValue), std::string("abc\0\0\0\0\0", 8));
    // A text longer than datasize is cut, with no terminator kept.
    EXPECT_EQ(Bytes(Param("S2").mDefaultValue), "ab");
    // Without datasize the text itself gives the size, here 5 bytes.
    EXPECT_EQ(Bytes(Param("S").mDefaultValue), "hello");
    // A size without an initial value gives a block of zeros.
    EXPECT_EQ(Bytes(Param("Zero").mDefaultValue), std::string(5, '\0'));
    float f[2];
    // Eight bytes hold two floats, and the single initial value is repeated into each. Copying
    // with memcpy avoids assuming that the data pointer is aligned for float.
    std::memcpy(f, Param("F").mDefaultValue.GetDataPointer(), 8);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 0.5f);
    // The type byte repeats one number over the whole size, while bytes takes one number for each
    // position.
    EXPECT_EQ(Bytes(Param("B").mDefaultValue), "\x07\x07\x07");
    EXPECT_EQ(Bytes(Param("Bs").mDefaultValue), "\x01\x02\xff");
    uint32_t argb = 0;
    std::memcpy(&argb, Param("C").mDefaultValue.GetDataPointer(), 4);
    // The colour is compared as a 32-bit value in the host's byte order, with alpha in the highest
    // byte: 80 is the alpha and FF0000 the red, green and blue.
    EXPECT_EQ(argb, 0x80FF0000u);
    // Any colour name the look-and-feel knows is a colour here too.
    std::memcpy(&argb, Param("CN").mDefaultValue.GetDataPointer(), 4);
    // A named colour gets full alpha, so FF precedes the channels 20, B2 and AA.
    EXPECT_EQ(argb, 0xFF20B2AAu);
    // Variablesize is accepted only together with transmittedtoprocessor 0, which is why V sets
    // both.
    EXPECT_TRUE(Param("V").HasFlag(VariableSize));
    // data parameters are internal: never MIDI-assignable, no host flags
    EXPECT_FALSE(Param("Zero").HasFlag(MidiAssignable));
    EXPECT_EQ(Param("Zero").mVstFlags, 0u);
}

// Attributes of one host-visible entry and the exact flag word they must give.
struct FlagCase
{
    const char* attributes;
    uint32_t vstFlags;
};

// Runs one single-entry document for each row, so no other entry can affect the flags.
class HostFlags : public DescriptionTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(HostFlags, Set)
{
    // a non-automatable entry must come last among the host-visible ones
    ASSERT_EQ(Read(Doc(std::string("<param name=\"P\" ") + GetParam().attributes + "/>")), MultiThreadLoader::kLoaded);
    // The comparison is for the whole word, so an extra bit fails as well as a missing one. The
    // attributes are printed because this table gives its rows no labels.
    EXPECT_EQ(Param("P").mVstFlags, GetParam().vstFlags) << GetParam().attributes;
}

// An entry without attributes gets 0x1. Bypass adds 0x10000 to that, while vstnoflag, midicc and
// isprogramchange replace it. Automatable 0 turns 0x1 into 0x2, and any entry with ismetervalue 1
// also carries that 0x2, in 0x802. The value 3 for automatable behaves as if the attribute were
// absent. Booleans may be written as yes or true, and isprogramchange 0 simply leaves the default.
INSTANTIATE_TEST_SUITE_P(Table, HostFlags,
                         ::testing::Values(FlagCase{"", 0x1}, FlagCase{"vstnoflag=\"1\"", 0x0},
                                           FlagCase{"bypass=\"1\"", 0x10001}, FlagCase{"automatable=\"0\"", 0x2},
                                           FlagCase{"automatable=\"3\"", 0x1}, FlagCase{"midicc=\"yes\"", 0x400},
                                           FlagCase{"ismetervalue=\"1\"", 0x802},
                                           FlagCase{"isprogramchange=\"true\"", 0x8000},
                                           FlagCase{"isprogramchange=\"0\"", 0x1}));

TEST_F(DescriptionTest, NonAutomatableOnStudioOneKeepsNoFlag)
{
    // This switch is static and outlives the loader, so it has to be turned off again before the
    // assertion below, which could leave the test early.
    ContentLoader::SetHostIsStudioOne(true);
    const int32_t status = Read(Doc("<param name=\"P\" automatable=\"0\"/>"));
    ContentLoader::SetHostIsStudioOne(false);
    ASSERT_EQ(status, MultiThreadLoader::kLoaded);
    // The same attribute gives 0x2 when the switch is off, as the HostFlags table shows.
    EXPECT_EQ(Param("P").mVstFlags, 0u);
}

TEST_F(DescriptionTest, StorageFlagsAndMidiAssignment)
{
    // Kept apart so that it can be appended after the other entries: a meter is not automatable
    // and has to come last in the section.
    const std::string vst =
        "<param name=\"Meter\" ismetervalue=\"1\"/>";
    // PREF is the constant 1.2 defined in the document. It is used once bare and once as ${PREF},
    // and in both places it counts as set.
    const std::string before =
        "<param name=\"Pref\" savedinpreffile=\"PREF\"/>"
        "<param name=\"NotMod\" notsetmodified=\"${PREF}\" savedinstate=\"1\"/>"
        "<param name=\"Hist\" historyignorefromUI=\"1\" historyignorefromprocessor=\"true\" realtimemidi=\"1\" "
        "param-transfer-target=\"1\" savedinpresetifuserchangemacro=\"1\"/>"
        "<param name=\"Load\" ignoreonload=\"1\" resetonload=\"1\" optimizesave=\"1\" enginelistener=\"1\" "
        "can-lose-message-from-processor=\"1\" hide-on-mono=\"1\"/>"
        "<param name=\"Both\" optimizesaveload=\"1\"/>"
        "<param name=\"NoMidi\" midiassignable=\"0\" unit=\"noUnit\"/>"
        "<param name=\"Hz\" unit=\"Hz\" rpnscalefactor=\"0\"/>"
        "<param name=\"Rpn\" rpnscalefactor=\"2.5\" resetable=\"1\" resetvalnorm=\"0.25\" defaultvalnorm=\"0.75\"/>";
    LogCapture log;
    ASSERT_EQ(Read(Doc(before + vst, "", "<constants><double name=\"PREF\" value=\"1.2\"/></constants>")),
              MultiThreadLoader::kLoaded)
        << log.All();
    const ParamDescriptor& pref = Param("Pref");
    EXPECT_TRUE(pref.HasFlag(SavedInPrefFile));
    EXPECT_TRUE(pref.HasFlag(NotSetModified));
    // Saving in the preference file takes the entry out of both state and preset.
    EXPECT_FALSE(pref.HasFlag(SavedInState) || pref.HasFlag(SavedInPreset));
    const ParamDescriptor& notMod = Param("NotMod");
    EXPECT_TRUE(notMod.HasFlag(NotSetModified));
    EXPECT_TRUE(notMod.HasFlag(SavedInState)); // set again after notsetmodified
    // Notsetmodified clears state and preset together; savedinstate then restores only the first.
    EXPECT_FALSE(notMod.HasFlag(SavedInPreset));
    const ParamDescriptor& hist = Param("Hist");
    // Five independent attributes of one entry; the flag value is printed to show which one is
    // missing.
    for (uint32_t f : {HistoryIgnoreFromUI, HistoryIgnoreFromProcessor, RealtimeMidi, ParamTransferTarget,
                       SavedInPresetIfUserChangeMacro})
        EXPECT_TRUE(hist.HasFlag(f)) << f;
    const ParamDescriptor& load = Param("Load");
    EXPECT_TRUE(load.HasFlag(IgnoreOnLoad) && load.HasFlag(ResetOnLoad) && load.HasFlag(OptimizeSave) &&
                load.HasFlag(HideOnMono));
    EXPECT_TRUE(load.mEngineListener && load.mCanLoseMessageFromProcessor);
    // Optimizesaveload is shorthand for both flags, which explains why it is refused next to
    // optimizesave.
    EXPECT_TRUE(Param("Both").HasFlag(OptimizeSave) && Param("Both").HasFlag(OptimizeLoad));
    EXPECT_FALSE(Param("NoMidi").HasFlag(MidiAssignable));
    // The word noUnit is turned into an empty unit instead of being stored as text.
    EXPECT_EQ(Param("NoMidi").mUnit, "");
    EXPECT_EQ(Param("Hz").mUnit, "Hz");
    // A scale factor of 0 falls back to 1.
    EXPECT_EQ(Param("Hz").mRpnScaleFactor, 1.0f);
    EXPECT_EQ(Param("Rpn").mRpnScaleFactor, 2.5f);
    EXPECT_TRUE(Param("Rpn").mIsResetable);
    // Reset and default values are given separately here, 0.25 and 0.75, so neither may overwrite
    // the other.
    EXPECT_EQ(Param("Rpn").mResetValueNorm, 0.25f);
    EXPECT_EQ(Param("Rpn").mDefaultValue.GetFloat(), 0.75f);
    const ParamDescriptor& meter = Param("Meter");
    EXPECT_TRUE(meter.HasFlag(NotSetModified));
    // A meter is excluded from saving without any storage attribute of its own.
    EXPECT_FALSE(meter.HasFlag(SavedInState) || meter.HasFlag(SavedInPreset));
}

// The root attribute changes only the default: P loses the flag, and Q keeps it through its own
// attribute.
TEST_F(DescriptionTest, MidiAssignableByDefaultOff)
{
    ASSERT_EQ(Read(Doc("<param name=\"P\"/><param name=\"Q\" midiassignable=\"1\"/>",
                       "<param name=\"I\"/>", "", " midi-assignable-by-default=\"0\"")),
              MultiThreadLoader::kLoaded);
    EXPECT_FALSE(Param("P").HasFlag(MidiAssignable));
    EXPECT_TRUE(Param("Q").HasFlag(MidiAssignable));
    EXPECT_FALSE(Param("I").HasFlag(MidiAssignable));
}

// Without this root attribute, merely giving midiassignable on an internal entry is an error, as
// the InternalMidiAssignable case shows.
TEST_F(DescriptionTest, AssignableInternalWhenAllowed)
{
    ASSERT_EQ(Read(Doc("", "<param name=\"I\" midiassignable=\"1\"/>", "", " allow-assignable-internal-param=\"1\"")),
              MultiThreadLoader::kLoaded);
    EXPECT_TRUE(Param("I").HasFlag(MidiAssignable));
}

// Read can't be used here, because it builds the loader and loads in one go, leaving no chance to
// change the parsing context in between.
TEST_F(DescriptionTest, SubInstrumentEntriesAreNeverMidiAssignable)
{
    // Registers eng by hand, the instance name used by the processor element in Doc, before a read
    // that is not a main one.
    ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "eng", true);
    const std::string path = Write("sub.xml", Doc("<param name=\"P\" midiassignable=\"1\"/>"));
    ContentLoader loader(kTestInstrument, false);
    // Must be set before Load. It overrides the entry's own midiassignable 1.
    loader.GetParsingContext().mAllowMidiAssignable = false;
    ASSERT_EQ(MultiThreadLoader::Load(loader, path), MultiThreadLoader::kLoaded);
    EXPECT_FALSE(Param("P").HasFlag(MidiAssignable));
}

// Follows the mapping attributes of a source entry inside a repeated block, and of the three
// internal entries with mapping roles.
TEST_F(DescriptionTest, MacroMappingRoles)
{
    // The block is repeated twice, and IDX_M stands for the number of the copy. In copy 2,
    // Map_IDX_M becomes Map_2, the stream expression becomes 2 * 10 = 20 and singleid starts from
    // 2.
    const std::string vst =
        "<block name=\"M\" nbblock=\"2\"><param name=\"Src\" mappable=\"1\" mapping_param=\"Map_IDX_M\" "
        "nb_mapping=\"3\" mapped_slot=\"IDX_M\" stream=\"IDX_M *10\" singleid=\"IDX_M\"/></block>";
    // The amount entry needs a mapping_index besides its target, and the macro name entry needs a
    // datasize; leaving either out is refused.
    const std::string internal =
        "<param name=\"Map\" is_mapping_param=\"1\" mappable_param=\"Src\"/>"
        "<param name=\"Amount\" is_mapping_amount_param=\"1\" mappable_param=\"Src\" mapping_index=\"2*2\"/>"
        "<param name=\"MacroName\" is_macro_name_param=\"1\" datasize=\"16\"/>";
    LogCapture log;
    ASSERT_EQ(Read(Doc(vst, internal)), MultiThreadLoader::kLoaded) << log.All();
    const ParamDescriptor& src = Param("M2_Src");
    // The single attribute mappable sets both bits, and the exact comparison rules out any other.
    EXPECT_EQ(src.mMappingFlags, static_cast<uint32_t>(Mappable | MapAssignable));
    EXPECT_EQ(src.mMappingParam, "Map_2");
    EXPECT_EQ(src.mNbMapping, 3u);
    EXPECT_EQ(src.mMappedSlot, 2);
    EXPECT_TRUE(src.mIsStream);
    EXPECT_EQ(src.mStreamId, 20);
    EXPECT_EQ(src.mSingleId, 1); // index offset -1
    const ParamDescriptor& map = Param("Map");
    EXPECT_TRUE(map.HasMappingFlag(IsMappingParam));
    // The saving flags are present although Map has no storage attributes.
    EXPECT_TRUE(map.HasFlag(SavedInState) && map.HasFlag(SavedInPreset));
    // Map gives no datasize, yet its default is four bytes of 0xff, which read as a signed 32-bit
    // integer is -1.
    EXPECT_EQ(Bytes(map.mDefaultValue), std::string(4, '\xff'));
    // The index is evaluated as an expression, 2 * 2.
    EXPECT_EQ(Param("Amount").mMappingIndex, 4);
    EXPECT_TRUE(Param("MacroName").HasMappingFlag(IsMacroNameParam));
}

TEST_F(DescriptionTest, AudioSampleParameters)
{
    // Sample objects are accepted only when not transmitted, so both set that attribute. The path
    // entry may not carry default_sample_path, which belongs on the object.
    const std::string internal =
        "<param name=\"Obj\" is_audio_sample_object=\"1\" default_sample_path=\"x.wav\" transmittedtoprocessor=\"0\"/>"
        "<param name=\"Empty\" is_audio_sample_object=\"1\" transmittedtoprocessor=\"0\"/>"
        "<param name=\"Path\" is_audio_sample_path=\"1\"/>";
    ASSERT_EQ(Read(Doc("", internal)), MultiThreadLoader::kLoaded);
    const ParamDescriptor& obj = Param("Obj");
    // A sample object becomes variable in size by itself, without the variablesize attribute.
    EXPECT_TRUE(obj.HasFlag(IsAudioSampleObject) && obj.HasFlag(VariableSize));
    // The defaults are sample records in their archive form.
    using Sample = Korvane::JuceKorvaneLib::ISamplesManager;
    // The raw default is decoded again, so the test checks the record's content and not its byte
    // layout.
    const Sample::AudioSample named = Sample::DeserializeAudioSample(Bytes(obj.mDefaultValue));
    EXPECT_EQ(named.GetPath(), "x.wav");
    EXPECT_EQ(named.mKind, 0);
    const Sample::AudioSample empty = Sample::DeserializeAudioSample(Bytes(Param("Empty").mDefaultValue));
    EXPECT_EQ(empty.GetPath(), "");
    // An object without a default path still holds a full record; its kind of -1 tells it from a
    // named sample, which has 0.
    EXPECT_EQ(empty.mKind, -1);
    EXPECT_TRUE(Param("Path").HasFlag(IsAudioSamplePath));
    // A path entry gets a fixed block of 260 zero bytes although no datasize is given.
    EXPECT_EQ(Bytes(Param("Path").mDefaultValue), std::string(260, '\0'));
}

TEST_F(DescriptionTest, DisplayAndGroupAttributes)
{
    ASSERT_EQ(Read(Doc("<block name=\"Osc\" nbblock=\"2\"><param name=\"Level\" display_name=\"Level IDX_Osc\" "
                       "short_display_name=\"L\" group_name=\"G\" text_desc=\"Describes\"/></block>")),
              MultiThreadLoader::kLoaded);
    const ParamDescriptor& d = Param("Osc2_Level");
    // IDX_Osc is replaced by the copy number, giving Level 2, and the block copy's name Osc2 is
    // then put in front.
    EXPECT_EQ(d.mDisplayName, "Osc2 Level 2");
    // The short name is taken as written, without the block prefix.
    EXPECT_EQ(d.mShortDisplayName, "L");
    EXPECT_EQ(d.mGroupName, "G");
    // The block copy provides the parent group, while group_name sets the entry's own group and
    // does not replace it.
    EXPECT_EQ(d.mParentGroupName, "Osc2");
    EXPECT_EQ(d.mTextDesc, "Describes");
}
