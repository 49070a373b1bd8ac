#pragma once
// The product's answers to the hardware link that depend only on ids,
// sources and versions: how each hardware id's 16-bit value is normalised,
// which changes go to the unit, which values from the unit reach the audio
// engine, which firmware each model accepts, and the oscillator 1 type
// behind a normalised value.
#include <cstdint>
#include <string_view>

#include "fwupdate/FirmwareVersion.h"

namespace Korvane::Quirvel {

inline constexpr uint16_t kQuirvelProductId = 0x0602;
inline constexpr uint16_t kQuirvel49ProductId = 0x0605;

// Hardware ids the controller itself reacts to.
inline constexpr uint32_t kHwPing = 0x7001;
inline constexpr uint32_t kHwNotifyWaveTableFactoryCount = 0x701E;
inline constexpr uint32_t kHwGlobalSettingsFirst = 0x9000;
inline constexpr uint32_t kHwGlobalSettingsCount = 112;

// Oscillator 1 types that play a file.
inline constexpr int32_t kOsc1WavetableType = 15;
inline constexpr int32_t kOsc1FirstSampleType = 16;
inline constexpr int32_t kOsc1LastSampleType = 23;

// Source numbers that the product treats like preset loading: the audio file
// of the loaded sound is already where it belongs.
inline constexpr int32_t kSourceAudioUnsent = 43;

using FirmwareVersion = Brindle::FirmwareVersion;

// 0 one-sided, 1 two-sided, 2 full 16-bit range, 3 stepped over the
// plug-in parameter's range.
int32_t GetQuirvelNormalizationType(uint32_t remoteId);

// Whether the firmware a unit of this USB product id runs is one this
// plug-in works with.
bool IsSupportedFirmware(uint16_t productId, const FirmwareVersion& version);

// Whether a change made by this source goes to the unit (when the parameter
// has a hardware id at all): never restored state, preset loading, MIDI CC,
// values from the unit, slaved or mapped changes.
bool IsSourceSentToHardware(int32_t source);

// Whether a value the unit reports for this hardware id also goes to the
// plug-in's parameter and engine: commands and notifications (group 7) and
// the unit's global settings (group 9) do not.
bool IsHardwareIdForProcessor(uint32_t remoteId);

// The type index of oscillator 1 behind the normalised "Osc1_Type" value:
// v x 24 truncated toward zero, clamped to 0 ... 23.
int32_t Osc1TypeFromNormalized(float value);
inline bool IsOsc1SampleType(int32_t type) { return type >= kOsc1FirstSampleType && type <= kOsc1LastSampleType; }

// Whether a path text names a place from a root: a leading separator, a
// drive letter with colon and separator, or a network path.
bool HasRootDirectory(std::string_view text);

// The name of a parameter-change source in log lines; empty for a number
// without name.
std::string_view SourceName(int32_t source);

using Brindle::DecodeBcdVersion;

} // namespace Korvane::Quirvel
