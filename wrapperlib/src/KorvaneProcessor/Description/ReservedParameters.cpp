// The parameters every instrument gets besides those its description
// declares, and the check of the names the rest of the system relies on.
#include <array>
#include <string_view>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

// One row becomes one read-only parameter that is not transmitted to the processor;
// AddReservedVstParameters does the conversion.
struct ControlRow
{
    const char* name;
    const char* displayName; // null: the name
    bool midiAssignable;
    float defaultValue;
};

// Rows are inserted in table order, straight after the sixteen program-change parameters. Moving
// or adding a row therefore shifts the insertion order of everything behind it, including the MPE
// parameters and the MIDI CC helpers.
constexpr ControlRow kControls[] = {
    {"Select Preset Timeout", nullptr, false, 0.5f},
    {"Browse Preset", "Navigate through presets", true, 0.5f},
    {"Validate Preset", "Select Preset", true, 0.5f},
    {"Browse Filter", "Navigate through filters", true, 0.5f},
    {"Validate Filter", "Add/Remove selected filter", true, 0.5f},
    {"Select Multi Filter", nullptr, false, 0.5f},
    {"Clear Filters", nullptr, false, 0.5f},
    {"Active Filter Preset", nullptr, false, 0.5f},
    {"Active Filter Category", nullptr, false, 0.5f},
    {"Browse Back", nullptr, false, 0.5f},
    {"SendValuesToMIDIController", nullptr, false, 0.5f},
    {"Previous Preset", nullptr, true, 0.0f},
    {"Next Preset", nullptr, true, 0.0f},
    {"HW Controller Shift", nullptr, false, 0.0f},
    {"Select TastrelMk2 Filter", nullptr, false, 0.0f},
    {"Oct Minus", nullptr, false, 0.0f},
    {"Oct Plus", nullptr, false, 0.0f},
    {"HardwareSaveControl", "Saves the current preset", true, 0.0f},
    {"HardwareUndoControl", "Undo the last action", true, 0.0f},
    {"HardwareRedoControl", "Redo the last action", true, 0.0f},
    {"HardwareDisplayControl1", nullptr, false, 0.0f},
    {"HardwareDisplayControl2", nullptr, false, 0.0f},
    {"HardwareDisplayControl3", nullptr, false, 0.0f},
    {"HardwareDisplayControl4", nullptr, false, 0.0f},
    {"HardwareDisplayControl5", nullptr, false, 0.0f},
    {"HardwareDisplayControl6", nullptr, false, 0.0f},
    {"HardwareDisplayControl7", nullptr, false, 0.0f},
    {"HardwareDisplayControl8", nullptr, false, 0.0f},
    {"HardwareBackControl", nullptr, false, 0.0f},
};

// Item names of "PluginHostType"; a name's place here is its place in that item list, so "Unknown
// Host" is item 0. The size must match the number of names: a surplus name fails to compile, while
// a shortfall leaves null pointers that would then be turned into strings.
constexpr std::array<const char*, 48> kHostNames{
    "Unknown Host", "Ableton Live 6", "Ableton Live 7", "Ableton Live 8", "Ableton Live", "Adobe Audition",
    "Adobe Premiere", "Apple Logic", "Ardour", "Standalone Korvane", "Bitwig Studio", "Cakewalk Sonar 8",
    "Cakewalk Sonar", "ProTools", "DigitalPerformer", "FruityLoops", "Garage Band", "Magix Samplitude",
    "Main Stage", "Pyramix", "Muse Receptor", "Reaper", "Steinberg Cubase 4", "Steinberg Cubase 5",
    "Steinberg Cubase 5 Bridged", "Steinberg Cubase 6", "Steinberg Cubase 7", "Steinberg Cubase",
    "Steinberg Nuendo 3", "Steinberg Nuendo 4", "Steinberg Nuendo 5", "Steinberg Nuendo", "Steinberg Wavelab 5",
    "Steinberg Wavelab 6", "Steinberg Wavelab 7", "Steinberg Wavelab 8", "Steinberg Wavelab",
    "Steinberg TestHost", "Studio One", "Tracktion 3", "Tracktion", "WaveBurner", "VBVSTScanner", "Mixbus",
    "Reason", "Komplete Kontrol", "Maschine", "Waveform"};

// Turns a failed lookup into an exception: an unknown name yields the default record, whose index
// is -1. The search goes by name and ignores mIsMain, and it needs ProcessorDescriptors to be
// filled before any reserved parameters are added.
int32_t MainProcessorIndex(const std::string& mainProcessorName)
{
    const ProcessorDescriptor& main = ProcessorDescriptors::Get().GetDescriptorByName(mainProcessorName);
    if (main.mIndex < 0)
        KORVANE_THROW("No main processor !");
    return main.mIndex;
}

// Creates the list through the set and fills in names alone; mProcessorValues stays as NewItemList
// left it, in contrast to MakeCountItems.
ItemList& MakeItems(InstrumentParamDesc& set, std::initializer_list<const char*> names)
{
    ItemList& list = set.NewItemList();
    for (const char* n : names)
        list.mNames.emplace_back(n);
    return list;
}

// Gives 17 entries: "All" at position 0, then channel n at position n, so the position equals the
// channel number as users count it.
ItemList& MakeChannelItems(InstrumentParamDesc& set)
{
    ItemList& list = set.NewItemList();
    list.mNames.emplace_back("All");
    for (int i = 1; i <= 16; ++i)
        list.mNames.push_back(std::to_string(i));
    return list;
}

// "None", "1" .. "<count>" with the processor values 0 .. count.
ItemList& MakeCountItems(InstrumentParamDesc& set, int count)
{
    ItemList& list = set.NewItemList();
    // One more than count, for the leading "None". With count 512 the list holds 513 entries, and
    // "512" sits at position 512 with processor value 512.
    list.mNames.reserve(static_cast<std::size_t>(count) + 1);
    list.mProcessorValues.reserve(static_cast<std::size_t>(count) + 1);
    list.mNames.emplace_back("None");
    list.mProcessorValues.push_back(0);
    for (int i = 1; i <= count; ++i)
    {
        list.mNames.push_back(std::to_string(i));
        list.mProcessorValues.push_back(i);
    }
    return list;
}

// Common start for the reserved parameters. The display name equals the name until a caller
// overrides it, and the processor id and processor parameter name are left for the caller to fill
// in.
ParamDescriptor Reserved(const std::string& name, ProcessorBinding binding, uint32_t flags, float defaultValue)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mProcessorBinding = binding;
    d.mFlags = flags;
    d.mDefaultValue.SetFloat(defaultValue);
    return d;
}

// Stores the list's address, not a copy, so the list must stay alive and in place for as long as
// the descriptor is used.
void SetItems(ParamDescriptor& d, ItemList& list)
{
    d.mItemList = &list;
    d.mIsDiscrete = true;
}

} // namespace

// Inserts 16 program changes, 29 controls and 49 MPE parameters, 94 in all, and for the main
// description 2080 MIDI CC helpers behind them. Names are not checked against those already
// declared.
bool ContentLoader::AddReservedVstParameters(ParametersParsingHelper& helper, bool isMainDescription)
{
    InstrumentParamDesc& set = *helper.mParamDesc;
    for (int n = 0; n < 16; ++n)
    {
        ParamDescriptor d;
        MakeProgramChangeDescriptor(d, helper, n);
        helper.InsertParam(std::move(d));
    }
    for (const ControlRow& row : kControls)
    {
        // IgnoreOnLoad is set for every row and MidiAssignable is added per row: "Next Preset"
        // gets both flags, "Oct Plus" just the first.
        ParamDescriptor d = Reserved(row.name, ProcessorBinding::NotTransmitted,
                                     IgnoreOnLoad | (row.midiAssignable ? MidiAssignable : 0u), row.defaultValue);
        if (row.displayName != nullptr)
            d.mDisplayName = row.displayName;
        d.mVstFlags = VstFlags::kIsReadOnly;
        helper.InsertParam(std::move(d));
    }

    // Throws when the main processor is unknown; the program-change and control parameters have
    // been inserted by then.
    const int32_t processorIndex = MainProcessorIndex(helper.mMainProcessorName);
    // Adds a parameter that reaches the main processor under its own name, then ties that name to
    // a MIDI channel and controller number. Registration goes by name, so both steps must use the
    // same string.
    auto mpe = [&](const std::string& name, float min, float max, int32_t channel, int32_t controller) {
        ParamDescriptor d = Reserved(name, ProcessorBinding::Processor, IgnoreOnLoad, 0.5f);
        d.mVstFlags = VstFlags::IsMidiCCHelper;
        d.mProcessorId = processorIndex;
        d.mProcessorParamName = name;
        d.mMapping.min = min;
        d.mMapping.max = max;
        helper.InsertParam(std::move(d));
        set.RegisterMidiCCHelper(name, channel, controller);
    };
    // n runs from 0 to 15 and serves as name suffix and channel alike, so "MPE_PitchBend_0" is
    // registered for channel 0. Controllers 129 and 128 are the VST 3 numbers for pitch bend and
    // aftertouch, just above the MIDI range of 0 to 127. Pitch bend maps to -1..1 because it moves
    // both ways from its centre.
    for (int n = 0; n < 16; ++n)
        mpe("MPE_PitchBend_" + std::to_string(n), -1.0f, 1.0f, n, 129);
    for (int n = 0; n < 16; ++n)
        mpe("MPE_Aftertouch_" + std::to_string(n), 0.0f, 1.0f, n, 128);
    for (int n = 0; n < 16; ++n)
        mpe("MPE_Brightness_" + std::to_string(n), 0.0f, 1.0f, n, 74);
    // Channel -1 lies outside the 0..15 used above, which keeps this registration apart from the
    // per-channel ones for the same controller 74.
    mpe("MPE_GlobalBrightness", 0.0f, 1.0f, -1, 74);
    // These two calls register names without inserting a parameter here.
    set.RegisterMidiCCHelper("VST3_PitchBend", -1, 129);
    set.RegisterMidiCCHelper("VST3_AfterTouch", -1, 128);

    if (isMainDescription)
    {
        // Must stay ahead of the loops, so that the mark is set before the first helper goes in.
        helper.MarkFirstMIDIHelper();
        for (int c = 0; c < 16; ++c)
        {
            // Covers controllers 0 to 127 plus 128 and 129. With the channel as outer loop, the
            // helper for zero-based channel c and number n comes c * 130 + n places after the
            // first: "MIDI CC helper 74 [2]" is at 130 + 74 = 204.
            for (int n = 0; n < 130; ++n)
            {
                ParamDescriptor d = Reserved("MIDI CC helper " + std::to_string(n) + " [" + std::to_string(c + 1) + "]",
                                             ProcessorBinding::NotTransmitted, 0, -1.0f);
                d.mVstFlags = VstFlags::IsMidiCCHelper;
                // Default and reset value are both -1, which lies outside the normalised range
                // 0..1 and so cannot be mistaken for a real controller position.
                d.mResetValueNorm = -1.0f;
                helper.InsertParam(std::move(d));
            }
        }
    }
    return true;
}

// The first five parameters give way to one of the same name that the description declares; the
// later ones are inserted without that check. An unknown main processor throws before anything is
// inserted.
bool ContentLoader::AddReservedInternalParameters(ParametersParsingHelper& helper)
{
    InstrumentParamDesc& set = *helper.mParamDesc;
    const int32_t processorIndex = MainProcessorIndex(helper.mMainProcessorName);
    // Fills in the processor id and name for transmitted parameters such as "PolyLimiter". For
    // NotTransmitted ones it leaves both fields as the caller set them.
    auto add = [&](ParamDescriptor&& d) {
        if (d.mProcessorBinding != ProcessorBinding::NotTransmitted)
        {
            d.mProcessorId = processorIndex;
            d.mProcessorParamName = d.mName;
        }
        helper.InsertParam(std::move(d));
    };
    // A declared parameter wins: the reserved one is dropped with a warning and the declared
    // settings stay untouched.
    auto addUnlessDeclared = [&](ParamDescriptor&& d) {
        if (set.GetParamIdFromName(d.mName))
        {
            LogWarning("description", "Internal parameter " + d.mName +
                                          " is automatically added on the ContentLoader - please remove it from the "
                                          "param xml file");
            return;
        }
        add(std::move(d));
    };

    addUnlessDeclared(Reserved("CPU", ProcessorBinding::NotTransmitted, NotSetModified, 0.0f));
    {
        ParamDescriptor d = Reserved("MIDI Channel", ProcessorBinding::NotTransmitted,
                                     SavedInState | SavedInPrefFile | NotSetModified, 0.0f);
        d.mTextDesc = "Defines the instrument input MIDI channel";
        // The same test as in addUnlessDeclared, made early so that no item list is created in the
        // set for a descriptor that is about to be dropped.
        if (!set.GetParamIdFromName(d.mName))
            SetItems(d, MakeChannelItems(set));
        addUnlessDeclared(std::move(d));
    }
    {
        ParamDescriptor d =
            Reserved("MIDI Assign", ProcessorBinding::NotTransmitted, NotSetModified | IgnoreOnLoad, 0.0f);
        d.mTextDesc = "Enables the MIDI learn mode";
        if (!set.GetParamIdFromName(d.mName))
            SetItems(d, MakeItems(set, {"Off", "On"}));
        addUnlessDeclared(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("ParamIdMidiAssignmentChanged", ProcessorBinding::NotTransmitted,
                                     NotSetModified | IgnoreOnLoad, 0.0f);
        // Replaces the float default that Reserved has set with a data default of size 24.
        d.mDefaultValue.SetData(nullptr, 24);
        addUnlessDeclared(std::move(d));
    }
    addUnlessDeclared(Reserved("CurrentParamIdSelectedForMidiCCAssignment", ProcessorBinding::NotTransmitted,
                               NotSetModified | IgnoreOnLoad, -1.0f));

    // Adds 40 parameters, "__Mapped__0" to "__Mapped__19" and then "__HW_Mapped__0" to
    // "__HW_Mapped__19", each with a default of four bytes that have all bits set.
    if (mVintrixParams)
    {
        const uint32_t allBits = 0xFFFFFFFFu;
        for (const char* prefix : {"__Mapped__", "__HW_Mapped__"})
        {
            for (int n = 0; n < 20; ++n)
            {
                ParamDescriptor d = Reserved(prefix + std::to_string(n), ProcessorBinding::NotTransmitted,
                                             SavedInState | SavedInPreset, 0.0f);
                d.mMappingFlags = IsMappingParam;
                d.mDefaultValue.SetData(&allBits, sizeof allBits);
                add(std::move(d));
            }
        }
    }

    {
        ParamDescriptor d = Reserved("MIDI Controller", ProcessorBinding::NotTransmitted, IgnoreOnLoad, 0.5f);
        d.mVstFlags = VstFlags::kIsReadOnly;
        d.mTextDesc = "Sets the MIDI Controller type for the MIDI mapping";
        ItemList& list = d.CreateItemList(set);
        // Falls back to a single "None" so that the discrete parameter has at least one item. The
        // controller names are copied, so mControllerNames must be filled before this runs.
        if (mControllerNames.empty())
            list.mNames.emplace_back("None");
        else
            list.mNames = mControllerNames;
        d.mIsDiscrete = true;
        add(std::move(d));
    }
    {
        ParamDescriptor d =
            Reserved("MidiControllerName", ProcessorBinding::NotTransmitted, SavedInState | NotSetModified, 0.0f);
        d.mVstFlags = VstFlags::kIsReadOnly;
        d.mDefaultValue.SetData(nullptr, 32);
        add(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("Hardware Display", ProcessorBinding::NotTransmitted, NotSetModified, 0.0f);
        d.mDefaultValue.SetData(nullptr, 1024);
        add(std::move(d));
    }
    add(Reserved("Preview Mode", ProcessorBinding::NotTransmitted, NotSetModified, 0.0f));
    {
        ParamDescriptor d =
            Reserved("Hardware TastrelMk2 Filter Display", ProcessorBinding::NotTransmitted, NotSetModified, 0.0f);
        // Ten items, with "Off" at position 0 and button n at position n.
        SetItems(d, MakeItems(set, {"Off", "Btn1", "Btn2", "Btn3", "Btn4", "Btn5", "Btn6", "Btn7", "Btn8", "Btn9"}));
        add(std::move(d));
    }
    {
        ParamDescriptor d =
            Reserved("Hardware TastrelMk2 Filter Mode", ProcessorBinding::NotTransmitted, NotSetModified, 0.0f);
        SetItems(d, MakeItems(set, {"Category", "Preset"}));
        add(std::move(d));
    }
    {
        ParamDescriptor d =
            Reserved("MIDITakeOverMode", ProcessorBinding::NotTransmitted, SavedInPrefFile | NotSetModified, 1.0f);
        d.mDisplayName = "Fader Pick-Up Mode";
        SetItems(d, MakeItems(set, {"None", "Hook", "Scale"}));
        add(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("GUI Visible", ProcessorBinding::Processor, NotSetModified, 0.0f);
        SetItems(d, MakeItems(set, {"Off", "On"}));
        add(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("PluginHostType", ProcessorBinding::NotTransmitted, NotSetModified, 0.0f);
        ItemList& list = d.CreateItemList(set);
        list.mNames.assign(kHostNames.begin(), kHostNames.end());
        d.mIsDiscrete = true;
        // Set by hand because add fills this field for transmitted parameters only; no processor
        // id is assigned here.
        d.mProcessorParamName = d.mName;
        add(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("PolyLimiter", ProcessorBinding::Processor, NotSetModified, 0.0f);
        SetItems(d, MakeCountItems(set, 512));
        add(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("PolyBudget", ProcessorBinding::Processor, NotSetModified, 0.0f);
        SetItems(d, MakeCountItems(set, 1000));
        add(std::move(d));
    }
    add(Reserved("PolyMaxAllowedCPU", ProcessorBinding::Processor, NotSetModified, 0.0f));
    {
        // Saved with the preset and, unlike its neighbours, without NotSetModified.
        ParamDescriptor d = Reserved("HardwareMappingChanged", ProcessorBinding::NotTransmitted, SavedInPreset, 0.0f);
        SetItems(d, MakeItems(set, {"Off", "On"}));
        add(std::move(d));
    }
    {
        ParamDescriptor d =
            Reserved("EnableAccessibility", ProcessorBinding::NotTransmitted, NotSetModified | IgnoreOnLoad, 0.0f);
        SetItems(d, MakeItems(set, {"Off", "On"}));
        d.mProcessorParamName = d.mName;
        add(std::move(d));
    }
    for (const auto& [name, display] : {std::pair{"HardwareReceiveSoftConnect", "Hardware Receive Soft Connect"},
                                        std::pair{"HardwareSendSoftConnect", "Hardware Send Soft Connect"}})
    {
        // Starts at 1.0, whereas the other Off/On switches in this function start at 0.0.
        ParamDescriptor d = Reserved(name, ProcessorBinding::NotTransmitted, NotSetModified | IgnoreOnLoad, 1.0f);
        d.mDisplayName = display;
        d.mVstFlags = VstFlags::kIsReadOnly;
        SetItems(d, MakeItems(set, {"Off", "On"}));
        add(std::move(d));
    }
    add(Reserved("WarnSafetyClip", ProcessorBinding::NotTransmitted, NotSetModified, 0.0f));
    {
        ParamDescriptor d = Reserved("GlobalInputMidiChannel", ProcessorBinding::NotTransmitted,
                                     SavedInState | SavedInPrefFile | NotSetModified, 0.0f);
        d.mTextDesc = "Defines the global input MIDI channel";
        SetItems(d, MakeChannelItems(set));
        add(std::move(d));
    }
    // No path returns false; a missing main processor shows up as the exception from
    // MainProcessorIndex.
    return true;
}

// Works on parameters already in the set, so it has to run after they are inserted. It stops at
// the first failed check, and flag changes made up to that point remain.
bool ContentLoader::CheckKorvaneMandatoryParameterDescriptors()
{
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(mInstrumentId);
    // Overrides whatever the description declared: the value is no longer saved in state or preset
    // and is ignored on load.
    auto makeTransient = [&set](uint32_t index) {
        ParamDescriptor& d = set.GetDescriptorForKorvaneMandatoryParameter(index);
        d.SetFlag(SavedInState, false);
        d.SetFlag(SavedInPreset, false);
        d.SetFlag(IgnoreOnLoad, true);
    };
    // Optional: a description without "PresetLoading" passes with no error.
    if (const auto id = set.GetParamIdFromName("PresetLoading"))
        makeTransient(*id);

    // Passes if "<stem>1" is absent. Otherwise numbers 1 to 128 must follow one another without a
    // gap: with "KeyboardNote1" at position 10, "KeyboardNote128" has to be at 137.
    auto checkSequence = [&set](const std::string& stem, const std::string& error) {
        const auto first = set.GetParamIdFromName(stem + "1");
        if (!first)
            return true;
        const bool internal = IsInternalParamId(*first);
        const std::size_t size = internal ? set.GetInternalParamCount() : set.GetVstParamCount();
        // Internal and VST parameters are counted separately, so the marker bit is removed to get
        // a position that can be compared with the matching count. The id passed to GetDescriptor
        // keeps the bit.
        const uint32_t position = *first & ~kInternalParamBit;
        for (uint32_t i = 1; i <= 128; ++i)
        {
            const uint32_t p = position + i - 1;
            // The bounds test comes first, so a sequence cut off by the end of the set is reported
            // without asking for a descriptor past it.
            if (p >= size || set.GetDescriptor(*first + i - 1).mName != stem + std::to_string(i))
            {
                LogError("description", error);
                return false;
            }
        }
        return true;
    };
    if (!checkSequence("KeyboardNote", "[XML] One parameter KeyboardNote is defined - 128 need to be defined to "
                                       "handle the keyboard gui automatically"))
        return false;
    if (!checkSequence("NoteColor", "[XML] One parameter NoteColor is defined - 128 need to be defined in order "
                                    "after NoteColor1"))
        return false;

    // Both names are required in the main description alone; another description passes without
    // them. When found, they are made transient like "PresetLoading".
    if (IsMainDescription())
    {
        for (const char* name : {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"})
        {
            const auto id = set.GetParamIdFromName(name);
            if (!id)
            {
                LogError("description", std::string("[XML] Cannot find mandatory parameter ") + name);
                return false;
            }
            makeTransient(*id);
        }
    }
    return true;
}

} // namespace Korvane::WrapperLib
