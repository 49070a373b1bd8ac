#pragma once
// Build constants of the AAX module.
#include <cstdint>

#include "platform/AAXTypes.h"

#ifndef QV_AAX_GIT_REVISION
#define QV_AAX_GIT_REVISION "0000000"
#endif

namespace Korvane::AAXBridge {

inline constexpr const char* kDisplayName = "Quirvel V";
// The wrapped format: "vst3" hosts the VST3 module, "vst" the VST2 entry.
// Each module is built with one (src/WrappedFormat.cpp).
const char* WrappedFormat();
inline constexpr const char* kBundleId = "com.korvane.aax.quirvelv";
inline constexpr const char* kGitRevision = QV_AAX_GIT_REVISION;
inline constexpr const char* kWrapperVersion = "1.4.6";
inline constexpr const char* kVendor = "Korvane";
inline constexpr uint32_t kPluginCode = AAX::FourCC("QrVx");
inline constexpr uint32_t kManufacturerCode = AAX::FourCC("Korv");
// What the bridge calls itself towards the plug-in.
inline constexpr const char* kHostName = "Korvane AAX Bridge";

// Context fields of the algorithm.
enum Field : int32_t
{
    kFieldBypass = 0,
    kFieldSampleRate = 1,
    kFieldMidiIn = 2,
    kFieldMidiOut = 3,
    kFieldTransport = 4,
    kFieldAudioIn = 5,
    kFieldAudioOut = 6,
    kFieldSideChain = 7,
    kFieldBufferLength = 8,
    kFieldSpare = 9,
    kFieldPrivateData = 10,
    kFieldCount = 11,
};

} // namespace Korvane::AAXBridge
