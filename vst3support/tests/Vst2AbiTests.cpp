// The VST 2 records and numbers are a binary contract with hosts built
// elsewhere: every offset, size and opcode is pinned to its documented value.
#include <cstddef>

#include <gtest/gtest.h>

#include "vst3support/Vst2Abi.h"

using namespace Korvane::vst3support::vst2;

namespace {

// One row of a layout table. The field name takes no part in the comparison and only labels a
// failure.
struct Offset
{
    const char* field;
    size_t actual;
    size_t expected;
};

// EXPECT carries on after a wrong row, so one run names all the fields that moved.
void ExpectOffsets(const std::vector<Offset>& table)
{
    for (const auto& row : table)
        EXPECT_EQ(row.actual, row.expected) << row.field;
}

// The offsets are checked besides the size, because swapping two neighbours of the same size would
// leave sizeof unchanged. Padding counts too: magic takes 4 bytes, but the pointer after it needs
// 8-byte alignment and so starts at 8.
TEST(Vst2Abi, EffectRecordLayout)
{
    // Stops a 32-bit build at compile time, where pointers of 4 bytes would move nearly every
    // field.
    static_assert(sizeof(void*) == 8, "the layout below is the 64-bit one");
    // The last field starts at 136, so 56 bytes follow up to the end at 192.
    EXPECT_EQ(sizeof(AEffect), 192u);
    ExpectOffsets({
        {"magic", offsetof(AEffect, magic), 0},
        {"dispatcher", offsetof(AEffect, dispatcher), 8},
        {"process", offsetof(AEffect, process), 16},
        {"setParameter", offsetof(AEffect, setParameter), 24},
        {"getParameter", offsetof(AEffect, getParameter), 32},
        {"numPrograms", offsetof(AEffect, numPrograms), 40},
        {"numParams", offsetof(AEffect, numParams), 44},
        {"numInputs", offsetof(AEffect, numInputs), 48},
        {"numOutputs", offsetof(AEffect, numOutputs), 52},
        {"flags", offsetof(AEffect, flags), 56},
        {"resvd1", offsetof(AEffect, resvd1), 64},
        {"resvd2", offsetof(AEffect, resvd2), 72},
        {"initialDelay", offsetof(AEffect, initialDelay), 80},
        {"realQualities", offsetof(AEffect, realQualities), 84},
        {"offQualities", offsetof(AEffect, offQualities), 88},
        {"ioRatio", offsetof(AEffect, ioRatio), 92},
        {"object", offsetof(AEffect, object), 96},
        {"user", offsetof(AEffect, user), 104},
        {"uniqueID", offsetof(AEffect, uniqueID), 112},
        {"version", offsetof(AEffect, version), 116},
        {"processReplacing", offsetof(AEffect, processReplacing), 120},
        {"processDoubleReplacing", offsetof(AEffect, processDoubleReplacing), 128},
        {"future", offsetof(AEffect, future), 136},
    });
}

TEST(Vst2Abi, EventAndHelperRecordLayouts)
{
    // The general event and the MIDI event have the same size, and a list holds pointers to the
    // general one. The receiver looks at the type before it reads an entry as MIDI.
    EXPECT_EQ(sizeof(VstEvent), 32u);
    EXPECT_EQ(sizeof(VstMidiEvent), 32u);
    EXPECT_EQ(sizeof(VstMidiSysexEvent), 48u);
    // Four 16-bit numbers. With bottom at 4 and right at 6, the other two fill the first four
    // bytes.
    EXPECT_EQ(sizeof(ERect), 8u);
    EXPECT_EQ(sizeof(VstTimeInfo), 88u);
    EXPECT_EQ(sizeof(VstPinProperties), 128u);
    // The events array starts at 16: a 4-byte count, 4 bytes of padding and the 8-byte reserved
    // field come before it. It is the head of a list whose real length is numEvents, so its start
    // is pinned here and not the size of the whole record.
    ExpectOffsets({
        {"VstEvents.numEvents", offsetof(VstEvents, numEvents), 0},
        {"VstEvents.reserved", offsetof(VstEvents, reserved), 8},
        {"VstEvents.events", offsetof(VstEvents, events), 16},
        {"VstMidiEvent.deltaFrames", offsetof(VstMidiEvent, deltaFrames), 8},
        {"VstMidiEvent.noteLength", offsetof(VstMidiEvent, noteLength), 16},
        {"VstMidiEvent.midiData", offsetof(VstMidiEvent, midiData), 24},
        {"VstMidiEvent.detune", offsetof(VstMidiEvent, detune), 28},
        {"VstMidiEvent.noteOffVelocity", offsetof(VstMidiEvent, noteOffVelocity), 29},
        {"VstMidiSysexEvent.dumpBytes", offsetof(VstMidiSysexEvent, dumpBytes), 16},
        {"VstMidiSysexEvent.sysexDump", offsetof(VstMidiSysexEvent, sysexDump), 32},
        {"ERect.bottom", offsetof(ERect, bottom), 4},
        {"ERect.right", offsetof(ERect, right), 6},
        {"VstTimeInfo.tempo", offsetof(VstTimeInfo, tempo), 32},
        {"VstTimeInfo.timeSigNumerator", offsetof(VstTimeInfo, timeSigNumerator), 64},
        {"VstTimeInfo.flags", offsetof(VstTimeInfo, flags), 84},
        {"VstPinProperties.flags", offsetof(VstPinProperties, flags), 64},
        {"VstPinProperties.shortLabel", offsetof(VstPinProperties, shortLabel), 72},
    });
}

TEST(Vst2Abi, MagicVersionAndFlags)
{
    EXPECT_EQ(kEffectMagic, 0x56737450); // 'VstP'
    // The first character goes into the highest byte: 'Q' is 0x51, 'r' 0x72, 'V' 0x56 and 'x'
    // 0x78.
    EXPECT_EQ(FourCC('Q', 'r', 'V', 'x'), 0x51725678);
    // Version 2.4, written as a decimal number.
    EXPECT_EQ(kVstVersion, 2400);
    // Each flag is a bit of its own, here bits 0, 4, 5, 8 and 12, so they can be combined in the
    // flags field of the effect record.
    EXPECT_EQ(effFlagsHasEditor, 1);
    EXPECT_EQ(effFlagsCanReplacing, 16);
    EXPECT_EQ(effFlagsProgramChunks, 32);
    EXPECT_EQ(effFlagsIsSynth, 256);
    EXPECT_EQ(effFlagsCanDoubleReplacing, 4096);
    EXPECT_EQ(kVstMidiType, 1);
    EXPECT_EQ(kVstSysExType, 6);
    EXPECT_EQ(kPlugCategSynth, 2);
}

// The numbers have gaps, such as the one between 3 and 5. If the header counts its opcodes up from
// one another, a lost placeholder would shift every later one, and a host would then trigger the
// wrong action.
TEST(Vst2Abi, DispatcherOpcodes)
{
    const std::pair<VstInt32, VstInt32> table[] = {
        {effOpen, 0},
        {effClose, 1},
        {effSetProgram, 2},
        {effGetProgram, 3},
        {effGetProgramName, 5},
        {effGetParamLabel, 6},
        {effGetParamDisplay, 7},
        {effGetParamName, 8},
        {effSetSampleRate, 10},
        {effSetBlockSize, 11},
        {effMainsChanged, 12},
        {effEditGetRect, 13},
        {effEditOpen, 14},
        {effEditClose, 15},
        {effEditIdle, 19},
        {effGetChunk, 23},
        {effSetChunk, 24},
        {effProcessEvents, 25},
        {effCanBeAutomated, 26},
        {effString2Parameter, 27},
        {effGetProgramNameIndexed, 29},
        {effGetInputProperties, 33},
        {effGetOutputProperties, 34},
        {effGetPlugCategory, 35},
        {effSetBypass, 44},
        {effGetEffectName, 45},
        {effGetVendorString, 47},
        {effGetProductString, 48},
        {effGetVendorVersion, 49},
        {effVendorSpecific, 50},
        {effCanDo, 51},
        {effGetTailSize, 52},
        {effIdle, 53},
        {effGetVstVersion, 58},
        {effEditKeyDown, 59},
        {effEditKeyUp, 60},
        {effStartProcess, 71},
        {effStopProcess, 72},
        {effSetProcessPrecision, 77},
        {effGetNumMidiInputChannels, 78},
        {effGetNumMidiOutputChannels, 79},
    };
    // A failure prints both numbers but no name. The expected number leads to the row in the
    // table.
    for (const auto& [actual, expected] : table)
        EXPECT_EQ(actual, expected);
}

// These go from the effect to the host and are numbered apart from the dispatcher's: 2 is
// audioMasterCurrentId here but effSetProgram there. Only the direction of the call tells them
// apart.
TEST(Vst2Abi, HostOpcodes)
{
    const std::pair<VstInt32, VstInt32> table[] = {
        {audioMasterAutomate, 0},
        {audioMasterVersion, 1},
        {audioMasterCurrentId, 2},
        {audioMasterIdle, 3},
        {audioMasterGetTime, 7},
        {audioMasterProcessEvents, 8},
        {audioMasterIOChanged, 13},
        {audioMasterSizeWindow, 15},
        {audioMasterGetSampleRate, 16},
        {audioMasterGetBlockSize, 17},
        {audioMasterGetCurrentProcessLevel, 23},
        {audioMasterGetVendorString, 32},
        {audioMasterGetProductString, 33},
        {audioMasterGetVendorVersion, 34},
        {audioMasterVendorSpecific, 35},
        {audioMasterCanDo, 37},
        {audioMasterGetLanguage, 38},
        {audioMasterUpdateDisplay, 42},
        {audioMasterBeginEdit, 43},
        {audioMasterEndEdit, 44},
    };
    for (const auto& [actual, expected] : table)
        EXPECT_EQ(actual, expected);
}

} // namespace
