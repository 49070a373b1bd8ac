/*
 * Defines the tables that fix both the spelling and the numbering of the reserved names. A name's
 * position is its kind: ReservedKindOf searches a table from the front and returns the index, and
 * the id tables are sized by the same counts. The arrays are constant and shared by all slots.
 * Including the header matters here, because its extern declarations give these const arrays the
 * external linkage that a const at namespace scope otherwise lacks.
 */
#include "wrapperlib/Params/ReservedParamNames.h"

namespace Korvane::WrapperLib {

// Position decides the kind: "KeyboardNote1" is 0, "NoteColor1" is 1, "SlotActive1" is 2.
// Inserting or moving a name renumbers those behind it. A list shorter than
// kSlotReservedParamCount still compiles and leaves empty names at its end, while a longer one
// does not compile.
const std::array<std::string_view, kSlotReservedParamCount> kSlotReservedParamNames{
    "KeyboardNote1", "NoteColor1", "SlotActive1", "ControllerTabSelect1", "PresetLoading", "PresetMode",
    "GUI Size", "FrameLimiter", "Mono", "MonoInput", "MonoOutput", "MapAssignModeOn", "MapControllerTab",
    "Macro Edited", "CurrentMapAssignTargetParamId", "MacroAssignedParamIdChanged", "FirstPlayableNote",
    "MultiCore", "StandaloneTempo", "StandaloneTempoExternalSync", "Split Mode", "Split Point", "Bass On/Off",
    "Grey Keys", "Lower Split", "Upper Split", "MIDI Mode", "Rezir Model", "Slot1_LowNote", "Slot1_HighNote",
    "Slot1_MidiChannel", "Slot1_Transpose", "Slot1_TransposeOctave", "Slot2_LowNote", "Slot2_HighNote",
    "Slot2_MidiChannel", "Slot2_Transpose", "Slot2_TransposeOctave", "StartPage", "SplitPointMode",
    "SplitPointSwap", "SplitOnOff", "ParamTransferAssignModeOn", "MPE_Enabled", "MPE_GlobalChannel",
    "MPE_NoteChannelsNb", "MPE_SlideCC", "MPE_SlideMode", "LatencyUpdated", "Firmware Update",
    "HardwarePartLEDControl", "HardwareDisplayLEDControl1", "HardwareDisplayLEDControl2",
    "HardwareDisplayLEDControl3", "HardwareDisplayLEDControl4", "UrlAudioStreamerPlay", "HardwareSaveLEDControl",
    "HardwareUndoLEDControl", "HardwareRedoLEDControl", "ControlPartShortcuts", "HWOctaveMinusLEDColor",
    "HWOctavePlusLEDColor", "HWTransposeMinusLEDColor", "HWTransposePlusLEDColor", "TransposeMinus",
    "TransposePlus", "MIDI Controller Lock", "MidiEvent"};

// ReservedKindOf compares whole names, including case, blanks and the trailing "_0":
// "MPE_PitchBend_0" gives kind 0, "MPE_PitchBend" gives none.
const std::array<std::string_view, kReservedVstParamCount> kReservedVstParamNames{
    "MPE_PitchBend_0", "MPE_Aftertouch_0", "MPE_Brightness_0", "VST_ProgramChange_0", "Select Preset Timeout",
    "Browse Preset", "Validate Preset", "Browse Filter", "Validate Filter", "Select Multi Filter", "Clear Filters",
    "Active Filter Preset", "Active Filter Category", "Browse Back", "SendValuesToMIDIController",
    "Previous Preset", "Next Preset", "HW Controller Shift", "Oct Minus", "Oct Plus", "Select TastrelMk2 Filter",
    "MPE_GlobalBrightness", "HardwareSaveControl", "HardwareUndoControl", "HardwareRedoControl",
    "HardwareDisplayControl1", "HardwareDisplayControl2", "HardwareDisplayControl3", "HardwareDisplayControl4",
    "HardwareDisplayControl5", "HardwareDisplayControl6", "HardwareDisplayControl7", "HardwareDisplayControl8",
    "HardwareBackControl"};

// Numbered independently of the other tables: kind 2 is "MIDI Assign" here but "MPE_Brightness_0"
// among the VST names, so a kind is meaningful only together with its table.
const std::array<std::string_view, kReservedInternalParamCount> kReservedInternalParamNames{
    "__Mapped__0", "__HW_Mapped__0", "MIDI Assign", "CurrentParamIdSelectedForMidiCCAssignment",
    "ParamIdMidiAssignmentChanged", "MIDI Channel", "CPU", "MIDI Controller", "MidiControllerName",
    "Hardware Display", "Preview Mode", "Hardware TastrelMk2 Filter Mode", "Hardware TastrelMk2 Filter Display",
    "MIDITakeOverMode", "GUI Visible", "PluginHostType", "PolyLimiter", "PolyBudget", "PolyMaxAllowedCPU",
    "HardwareMappingChanged", "EnableAccessibility", "HardwareReceiveSoftConnect", "HardwareSendSoftConnect",
    "WarnSafetyClip", "GlobalInputMidiChannel"};

// Row and controller number are different things: "VST3_CtrlModWheel" is row 6 but controller 1.
// The rows are not sorted by controller.
const std::array<MidiControllerParam, kMidiControllerParamCount> kMidiControllerParams{{
    {"VST3_PitchBend", 129},
    {"VST3_AfterTouch", 128},
    {"VST3_CtrlSustainOnOff", 64},
    {"VST3_CtrlSustenutoOnOff", 66},
    {"VST3_CtrlSoftPedalOnOff", 67},
    {"VST3_CtrlExpression", 11},
    {"VST3_CtrlModWheel", 1},
    {"VST3_CtrlBreath", 2},
    {"VST3_CtrlAllNotesOff", 123},
    {"VST3_CtrlAllSoundsOff", 120},
    {"VST3_CtrlOmniModeOff", 124},
    {"VST3_CtrlOmniModeOn", 125},
    {"VST3_CtrlPolyModeOnOff", 126},
    {"VST3_CtrlPolyModeOn", 127},
}};

} // namespace Korvane::WrapperLib
