#pragma once
// The AAX layer of this project: the small part of the AAX plug-in interface
// the bridge module uses, written for Linux, where no AAX SDK and no AAX host
// exist. A module built on it is driven by the test AAX host of this project
// (aaxbridge/tests/aaxhost), never by a real AAX host: the layer's layouts
// and entry points are our own and make no claim of binary compatibility with
// the SDK.
//
// This header: result codes, property and notification numbers, stem
// formats, the chunk record, the points and the algorithm context.
//
// Documented choices of the layer:
//  - An algorithm context is an array of field pointers, one per declared
//    field, indexed by the field index the description gave. The host owns
//    the blocks the pointers point at:
//      audio input / output   float* const* (array of channel buffers)
//      side-chain input       int32_t*       (side-chain channel index)
//      audio buffer length    int32_t*       (frames of this call)
//      sample rate            float*
//      MIDI node              AAX_IMIDINode*
//      data-in port           a block of the port's packet size, holding the
//                             last packet posted for the field
//      private data           a block of the declared size, given to the
//                             effect's ResetFieldData once before the first
//                             render call
//  - A render procedure receives [first, last) of pointers to such arrays.
//  - The "Complete Controls State" chunk (id 'elck') holds, little-endian:
//      uint32 count, then per parameter: uint32 identifier length, the
//      identifier's bytes, float normalized value.
#include <cstdint>
#include <cstring>

namespace AAX {

using Result = int32_t;
using CFieldIndex = int32_t;
using CPropertyValue = int32_t;
using CTypeID = uint32_t;

constexpr Result kSuccess = 0;
constexpr Result kErrorInvalidParameterID = -20001;
constexpr Result kErrorInvalidString = -20002;
constexpr Result kErrorInvalidArgument = -20003;
constexpr Result kErrorNullObject = -20004;
constexpr Result kErrorInvalidChunkIndex = -20006;
constexpr Result kErrorInvalidChunkID = -20007;
constexpr Result kErrorIncorrectChunkSize = -20008;
constexpr Result kErrorUnimplemented = -20009;
constexpr Result kErrorInvalidField = -20010;

// Four characters as one 32-bit value, the first in the high byte.
constexpr uint32_t FourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

// Property numbers of an algorithm's property map.
enum EProperty : int32_t
{
    eProperty_ManufacturerID = 11,
    eProperty_ProductID = 12,
    eProperty_PlugInID_Native = 13,
    eProperty_InputStemFormat = 51,
    eProperty_OutputStemFormat = 52,
    eProperty_NumberOfInputs = 58,
    eProperty_CanBypass = 60,
    eProperty_UsesClientGUI = 116,
    eProperty_Constraint_Location = 151,
};

// Stem formats: format index in the high half, channel count in the low.
enum EStemFormat : uint32_t
{
    eStemFormat_Mono = 0x00000001,
    eStemFormat_Stereo = 0x00010002,
    eStemFormat_None = 0xFFFFFFFF,
};

// Effect categories.
constexpr uint32_t ePlugInCategory_SWGenerators = 0x800;

// Procedure pointer kinds of an effect descriptor.
enum EProcPtrID : int32_t
{
    eProcPtrID_Create_EffectParameters = 0,
    eProcPtrID_Create_EffectGUI = 1,
};

// MIDI node kinds of a component descriptor.
enum EMIDINodeType : int32_t
{
    eMIDINodeType_LocalInput = 0,
    eMIDINodeType_LocalOutput = 1,
    eMIDINodeType_Global = 2,
    eMIDINodeType_Transport = 3,
};

// Notifications an effect receives.
constexpr CTypeID eNotificationEvent_EnteringOfflineMode = 0x41586F66; // 'AXof'
constexpr CTypeID eNotificationEvent_ExitingOfflineMode = 0x41586F78;  // 'AXox'

// View container kinds: the native window of a kind-4 container is an X11
// window id (stored in the pointer's bits).
enum EViewContainer_Type : int32_t
{
    eViewContainer_Type_NULL = 0,
    eViewContainer_Type_NSView = 1,
    eViewContainer_Type_HIView = 2,
    eViewContainer_Type_HWND = 3,
    eViewContainer_Type_X11 = 4,
};

// The chunk id of the parameters' own chunk.
constexpr CTypeID kControlsChunkID = 0x656C636B; // 'elck'

// A chunk as the host hands it over: a 56-byte header, then fSize bytes.
struct SPlugInChunkHeader
{
    int32_t fSize;
    int32_t fVersion;
    uint32_t fManID;
    uint32_t fProductID;
    uint32_t fPlugID;
    uint32_t fChunkID;
    unsigned char fName[32];
};
static_assert(sizeof(SPlugInChunkHeader) == 56);

struct SPlugInChunk : SPlugInChunkHeader
{
    char fData[1];
};

struct Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

using Context = void* const*;
using CRenderProc = void (*)(Context const* first, Context const* last);

} // namespace AAX
