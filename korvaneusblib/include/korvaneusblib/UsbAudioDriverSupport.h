#pragma once
// What the USB layer needs of the vendor USB-audio driver (see
// platform/UsbAudioDriver.h): the translation of its statuses and DFU states
// and the identity of the unit at an index of its enumeration.
#include <cstdint>
#include <string>
#include <string_view>

#include "korvaneusblib/DeviceIdentifier.h"
#include "korvaneusblib/UsbTypes.h"
#include "platform/UsbAudioDriver.h"

namespace Korvane::USB {

// The driver's UTF-16 texts to UTF-8 (an unpaired surrogate becomes U+FFFD),
// and back.
std::string DriverTextToUtf8(const std::u16string& text);
std::u16string Utf8ToDriverText(const std::string& text);

// Driver status -> UsbStatus; every unknown status is a generic failure.
UsbStatus TranslateDriverStatus(uint32_t status);

// Driver DFU state -> DfuUpdateState. status receives the driver status to
// report: the completion status of a failed run (state 6), the generic
// driver error for an unknown state, otherwise success.
DfuUpdateState TranslateDfuState(uint32_t driverState, uint32_t completion, uint32_t& status);

// The unit at this index of the driver's enumeration: vendor and product id
// (low 16 bits of the properties), uid = the instance-id text, serial = its
// part after the last backslash (empty without backslash). Ids stay -1 and
// texts empty where the driver does not answer.
UniqueDeviceIdentifier ReadDriverIdentity(Platform::IUsbAudioDriver& driver, uint32_t index);

// Loads the driver registered under the class id; logs under "init" and
// answers null when it cannot be used (always on systems without it).
std::unique_ptr<Platform::IUsbAudioDriver> LoadVendorDriver(std::wstring_view classId);

} // namespace Korvane::USB
