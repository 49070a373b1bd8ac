/*
 * Finds a USB audio driver's API library by its class id, loads it and wraps its C exports in an
 * IUsbAudioDriver object. LoadUsbAudioDriver gets the library path from the registry look-up;
 * BoundUsbAudioDriver::Load then opens the library, checks its API version and fills a table of
 * entry points with one slot for each row of kNames. The object's methods cast their slot back to
 * its signature, call it and turn raw records into C++ values. With a simulated driver installed
 * under the same path, the slots come from the Sim functions, which convert the other way onto the
 * installed object.
 */
#include "UsbAudioDriver.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "PathConversion.h"
#include "Registry.h"
#include "SharedLibraryLoader.h"

namespace Korvane::Platform {

namespace {

using Status = IUsbAudioDriver::Status;

// Windows error codes of the look-up and the load.
constexpr Status kFileNotFound = 2;
constexpr Status kBadFormat = 11;
constexpr Status kBufferOverflow = 111;
constexpr Status kMoreData = 234;
constexpr Status kModuleNotFound = 126;
constexpr Status kProcedureNotFound = 127;
// Wide characters of the buffer that receives the registered path.
constexpr size_t kPathCharacters = 260;

// ---------------------------------------------------------------- records

struct DevicePropertiesRecord
{
    uint32_t vendorId;
    uint32_t productId;
    uint32_t releaseNumber;
    char16_t serialNumber[128];
    char16_t manufacturer[128];
    char16_t product[128];
    uint32_t flags;
    uint8_t reserved[256];
};
// The library writes into this record by byte offset, so the layout is part of the binary
// interface. Three 32-bit fields take 12 bytes, each text 256, which puts flags at 12 + 3 * 256 =
// 780; flags and the reserved bytes then end at 1040.
static_assert(sizeof(DevicePropertiesRecord) == 1040);
static_assert(offsetof(DevicePropertiesRecord, serialNumber) == 12);
static_assert(offsetof(DevicePropertiesRecord, manufacturer) == 268);
static_assert(offsetof(DevicePropertiesRecord, product) == 524);
static_assert(offsetof(DevicePropertiesRecord, flags) == 780);

struct ClockSourceRecord
{
    uint32_t id;
    uint32_t reserved;
    uint32_t position;
    uint32_t valid;
    uint32_t number;
    char16_t name[160];
};
// Five 32-bit fields take 20 bytes and 160 char16_t units take 320, together 340.
// GetSupportedClockSources passes an array of these, so the size is also the step from one entry
// to the next.
static_assert(sizeof(ClockSourceRecord) == 340);
static_assert(offsetof(ClockSourceRecord, name) == 20);

struct AsioRecord
{
    uint32_t reserved0;
    uint32_t instanceId;
    uint32_t reserved2;
    uint32_t reserved3;
    uint32_t flags;
    uint32_t reserved5;
    uint32_t reserved6;
    uint32_t preferredSize;
    uint32_t count;
    // Holds 32 entries whatever count says; both directions of the conversion rely on this fixed
    // room.
    uint32_t sizes[32];
};

struct StreamFormatRecord
{
    uint32_t formatId;
    // Part of the record's size of 64 bytes: the format id takes 4 and these take 60. Callers hand
    // over a zeroed record, so the reserved words go out as zero.
    uint32_t reserved[15];
};

constexpr uint32_t kSampleRateRoom = 16;
// Counted in char16_t units, not bytes: 512 units take 1024 bytes, and the library is told 512.
constexpr uint32_t kInstanceIdRoom = 512;
constexpr uint32_t kStringDescriptorRoom = 256;
constexpr uint32_t kNotificationRoom = 64;

// Reads a fixed text field up to its first null. A field filled to the last unit without a null
// gives all N units, so the read never runs past the array.
template <size_t N>
std::u16string TextOf(const char16_t (&field)[N])
{
    return std::u16string(field, std::find(field, field + N, u'\0'));
}

// Writes text into a fixed field, cut to leave room for the null: a field of 128 units takes at
// most 127 of text. The cut counts UTF-16 units. Units behind the null keep what they held before.
template <size_t N>
void PutText(char16_t (&field)[N], const std::u16string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, field);
    field[n] = u'\0';
}

// ---------------------------------------------------------------- names

struct BoundName
{
    const char* name;
    // 0 marks a name that is needed whatever the version. Load compares the other pairs with the
    // version the library reports.
    uint32_t major; // version-dependent names: bound from this API version on
    uint32_t minor;
};

// The row number of a name is its slot in the driver's table and in the simulated export table, so
// all three stay in step through Slot. New rows may go anywhere after the first two; those two are
// bound before the version is known.
constexpr BoundName kNames[] = {
    {"TUSBAUDIO_GetApiVersion", 0, 0},
    {"TUSBAUDIO_CheckApiVersion", 0, 0},
    {"TUSBAUDIO_RegisterPnpNotification", 0, 0},
    {"TUSBAUDIO_UnregisterPnpNotification", 0, 0},
    {"TUSBAUDIO_EnumerateDevices", 0, 0},
    {"TUSBAUDIO_GetDeviceCount", 0, 0},
    {"TUSBAUDIO_OpenDeviceByIndex", 0, 0},
    {"TUSBAUDIO_OpenDeviceByChannelIdString", 0, 0},
    {"TUSBAUDIO_CloseDevice", 0, 0},
    {"TUSBAUDIO_GetDeviceProperties", 0, 0},
    {"TUSBAUDIO_GetDeviceInstanceIdString", 0, 0},
    {"TUSBAUDIO_GetDeviceContainerIdString", 0, 0},
    {"TUSBAUDIO_GetChannelIndexForChannelIdString", 0, 0},
    {"TUSBAUDIO_GetChannelIdString", 0, 0},
    {"TUSBAUDIO_RegisterDeviceNotification", 0, 0},
    {"TUSBAUDIO_ReadDeviceNotification", 0, 0},
    {"TUSBAUDIO_GetSupportedSampleRates", 0, 0},
    {"TUSBAUDIO_GetCurrentSampleRate", 0, 0},
    {"TUSBAUDIO_SetSampleRate", 0, 0},
    {"TUSBAUDIO_GetSupportedClockSources", 0, 0},
    {"TUSBAUDIO_GetClockSourceStatus", 0, 0},
    {"TUSBAUDIO_GetCurrentClockSource", 0, 0},
    {"TUSBAUDIO_SetCurrentClockSource", 0, 0},
    {"TUSBAUDIO_GetSupportedStreamFormats", 0, 0},
    {"TUSBAUDIO_GetCurrentStreamFormat", 0, 0},
    {"TUSBAUDIO_SetCurrentStreamFormat", 0, 0},
    {"TUSBAUDIO_GetStreamFormatSelectionMode", 0, 0},
    {"TUSBAUDIO_GetChannelProperties", 0, 0},
    {"TUSBAUDIO_GetChannelInfo", 0, 0},
    {"TUSBAUDIO_GetVolumeMuteInfo", 0, 0},
    {"TUSBAUDIO_GetVolume", 0, 0},
    {"TUSBAUDIO_SetVolume", 0, 0},
    {"TUSBAUDIO_GetMute", 0, 0},
    {"TUSBAUDIO_SetMute", 0, 0},
    {"TUSBAUDIO_GetUsbConfigDescriptor", 0, 0},
    {"TUSBAUDIO_GetUsbStringDescriptorString", 0, 0},
    {"TUSBAUDIO_AudioControlRequestSet", 0, 0},
    {"TUSBAUDIO_AudioControlRequestGet", 0, 0},
    {"TUSBAUDIO_ClassVendorRequestOut", 0, 0},
    {"TUSBAUDIO_ClassVendorRequestIn", 0, 0},
    {"TUSBAUDIO_GetDriverInfo", 0, 0},
    {"TUSBAUDIO_GetASIOInstanceInfo", 0, 0},
    {"TUSBAUDIO_SetASIOBufferPreferredSize", 0, 0},
    {"TUSBAUDIO_GetDeviceUsbMode", 0, 0},
    {"TUSBAUDIO_GetClientInfo", 0, 0},
    {"TUSBAUDIO_GetDeviceStreamingMode", 0, 0},
    {"TUSBAUDIO_SetDeviceStreamingMode", 0, 0},
    {"TUSBAUDIO_LoadFirmwareImageFromBuffer", 0, 0},
    {"TUSBAUDIO_LoadFirmwareImageFromFile", 0, 0},
    {"TUSBAUDIO_GetFirmwareImageSize", 0, 0},
    {"TUSBAUDIO_UnloadFirmwareImage", 0, 0},
    {"TUSBAUDIO_GetFirmwareImage", 0, 0},
    {"TUSBAUDIO_StartDfuDownload", 0, 0},
    {"TUSBAUDIO_StartDfuUpload", 0, 0},
    {"TUSBAUDIO_StartDfuRevertToFactoryImage", 0, 0},
    {"TUSBAUDIO_GetDfuStatus", 0, 0},
    {"TUSBAUDIO_EndDfuProc", 0, 0},
    {"TUSBAUDIO_GetDspProperty", 0, 0},
    {"TUSBAUDIO_SetDspProperty", 0, 0},
    {"TUSBAUDIO_QueryDriverStatistics", 0, 0},
    {"TUSBAUDIO_ResetDriverStatistics", 0, 0},
    {"TUSBAUDIO_StatusCodeStringW", 0, 0},
    {"TUSBAUDIO_StatusCodeStringA", 0, 0},
    {"TUSBAUDIO_SetPreferredASIODevice", 5, 1},
    {"TUSBAUDIO_ClearPreferredASIODevice", 5, 1},
    {"TUSBAUDIO_QueryDeviceStatistics", 5, 2},
    {"TUSBAUDIO_GetControlPanelOptions", 5, 4},
    {"TUSBAUDIO_GetExtendedInfo", 5, 5},
    {"TUSBAUDIO_SetSoundDeviceProfile", 5, 6},
    {"TUSBAUDIO_SetHwChannelHiddenFlags", 5, 7},
    {"TUSBAUDIO_GetCustomString", 5, 8},
};
constexpr size_t kNameCount = std::size(kNames);
// The two version names come first, then the required set.
constexpr size_t kFirstRequired = 2;

// Compares two names during compilation, where the standard does not offer std::strcmp. The loop
// stops at the first difference or at the end of a, so "AB" against "ABC" ends on null against 'C'
// and answers false.
constexpr bool SameName(const char* a, const char* b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b) {}
    return *a == *b;
}

// Position of a name in the table; a name outside it does not compile.
consteval size_t Slot(const char* name)
{
    for (size_t i = 0; i < kNameCount; ++i)
        if (SameName(kNames[i].name, name))
            return i;
    // Reaching a throw makes the call no constant expression, and a consteval function must be
    // one; a misspelt name therefore stops the build instead of failing at run time.
    throw "not a bound name";
}

// Signatures of the functions the system calls.
using GetApiVersionFn = uint32_t (*)();
using CheckApiVersionFn = int32_t (*)(uint32_t major, uint32_t minor);
using NoArgumentFn = Status (*)();
using GetDeviceCountFn = uint32_t (*)();
using OpenDeviceByIndexFn = Status (*)(uint32_t index, uint32_t* handle);
using HandleFn = Status (*)(uint32_t handle);
using GetDevicePropertiesFn = Status (*)(uint32_t handle, DevicePropertiesRecord* properties);
using GetTextFn = Status (*)(uint32_t handle, char16_t* buffer, uint32_t characters);
using GetSupportedSampleRatesFn = Status (*)(uint32_t handle, uint32_t room, uint32_t* rates, uint32_t* count);
using HandleValueOutFn = Status (*)(uint32_t handle, uint32_t* value);
using HandleValueFn = Status (*)(uint32_t handle, uint32_t value);
using StartDfuFn = Status (*)(uint32_t index, uint32_t target, uint32_t flags);
using GetDfuStatusFn = Status (*)(uint32_t* state, uint64_t* transferred, uint64_t* total, uint32_t* completion);
using StatusCodeStringFn = const char* (*)(Status status);
using GetUsbConfigDescriptorFn = Status (*)(uint32_t handle, uint8_t* buffer, uint16_t length, uint32_t* transferred);
using GetUsbStringDescriptorStringFn = Status (*)(uint32_t handle, uint8_t index, uint16_t languageId,
                                                  char16_t* buffer, uint32_t characters);
using RequestOutFn = Status (*)(uint32_t handle, uint8_t recipient, int32_t classRequest, uint8_t request,
                                uint16_t index, uint16_t value, uint16_t length, const uint8_t* data,
                                uint32_t* transferred, uint32_t timeoutMs);
using RequestInFn = Status (*)(uint32_t handle, uint8_t recipient, int32_t classRequest, uint8_t request,
                               uint16_t index, uint16_t value, uint16_t length, uint8_t* data, uint32_t* transferred,
                               uint32_t timeoutMs);
using ControlSetFn = Status (*)(uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                                const uint8_t* data, uint16_t length, uint32_t* transferred, uint32_t timeoutMs);
using ControlGetFn = Status (*)(uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                                uint8_t* data, uint16_t length, uint32_t* transferred, uint32_t timeoutMs);
using GetSupportedClockSourcesFn = Status (*)(uint32_t handle, uint32_t room, ClockSourceRecord* sources,
                                              uint32_t* count);
using GetCurrentClockSourceFn = Status (*)(uint32_t handle, ClockSourceRecord* source);
using GetCurrentStreamFormatFn = Status (*)(uint32_t handle, uint32_t direction, StreamFormatRecord* format);
using SetCurrentStreamFormatFn = Status (*)(uint32_t handle, uint32_t direction, uint32_t format);
using GetASIOInstanceInfoFn = Status (*)(uint32_t instance, AsioRecord* info);
using SetASIOBufferPreferredSizeFn = Status (*)(uint32_t instance, uint32_t id, uint32_t size, uint32_t flags);
using ReadDeviceNotificationFn = Status (*)(uint32_t handle, uint32_t* type, uint8_t* data, uint32_t room,
                                            uint32_t* length);
using GetDspPropertyFn = Status (*)(uint32_t handle, uint8_t* buffer, uint32_t length);
using SetDspPropertyFn = Status (*)(uint32_t handle, const uint8_t* buffer, uint32_t length);
using LoadFirmwareImageFromFileFn = Status (*)(const char16_t* path, uint32_t flags);
using GetFirmwareImageSizeFn = Status (*)(uint32_t* size, uint32_t kind);
using GetFirmwareImageFn = Status (*)(uint8_t* buffer, uint32_t size, uint32_t* returned, uint32_t flags);

// ---------------------------------------------------------------- simulated library

std::atomic<const SimulatedUsbAudioDriver*> gSimulated{nullptr};

// Reads the installed driver afresh for every export call. A BoundUsbAudioDriver that is already
// loaded therefore follows a change of the simulated driver at its next call, and once it is
// removed its device calls begin to fail. Null means that nothing is installed or that the
// installed entry carries no driver object.
IUsbAudioDriver* SimulatedTarget()
{
    const SimulatedUsbAudioDriver* simulated = gSimulated.load();
    return simulated != nullptr ? simulated->driver : nullptr;
}

// Each export answers through the installed driver object; with none, it
// fails as a driver whose unit is gone would.
#define QV_SIM_DRIVER(failure)                                                                                         \
    IUsbAudioDriver* driver = SimulatedTarget();                                                                       \
    if (driver == nullptr)                                                                                             \
        return failure;

namespace Sim {

// Without a driver object the version is 0, and CheckApiVersion answers 0 as well, so a load in
// that state ends with kVersionMismatch.
uint32_t GetApiVersion()
{
    QV_SIM_DRIVER(0)
    return driver->GetApiVersion();
}
// The C interface speaks int32_t where the interface class uses bool, so the answer is turned into
// 1 or 0 here and tested against 0 by the caller.
int32_t CheckApiVersion(uint32_t major, uint32_t minor)
{
    QV_SIM_DRIVER(0)
    return driver->CheckApiVersion(major, minor) ? 1 : 0;
}
// Fills slots that no BoundUsbAudioDriver method calls through. Its signature need not fit theirs,
// since Load merely checks that the slot is not null.
Status NotCalled() { return IUsbAudioDriver::kNotSupported; }
Status EnumerateDevices()
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->EnumerateDevices();
}
uint32_t GetDeviceCount()
{
    QV_SIM_DRIVER(0)
    return driver->GetDeviceCount();
}
// The out pointer is dereferenced without a check. The callers in BoundUsbAudioDriver pass the
// address of a reference, which is never null; the other exports with a single out value rely on
// the same.
Status OpenDeviceByIndex(uint32_t index, uint32_t* handle)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->OpenDeviceByIndex(index, *handle);
}
Status CloseDevice(uint32_t handle)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->CloseDevice(handle);
}
// Flattens the driver object's properties into the raw record. On failure the record is left
// alone, so the zeros that BoundUsbAudioDriver put there come back as empty texts and zero ids.
Status GetDeviceProperties(uint32_t handle, DevicePropertiesRecord* record)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    IUsbAudioDriver::DeviceProperties properties;
    const Status status = driver->GetDeviceProperties(handle, properties);
    if (status != IUsbAudioDriver::kSuccess)
        return status;
    record->vendorId = properties.vendorId;
    record->productId = properties.productId;
    record->releaseNumber = properties.releaseNumber;
    PutText(record->serialNumber, properties.serialNumber);
    PutText(record->manufacturer, properties.manufacturer);
    PutText(record->product, properties.product);
    record->flags = properties.flags;
    return status;
}
Status GetDeviceInstanceIdString(uint32_t handle, char16_t* buffer, uint32_t characters)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    std::u16string text;
    const Status status = driver->GetDeviceInstanceIdString(handle, text);
    // The test for 0 comes first because characters - 1 is unsigned and would wrap round to a huge
    // number. With room for 512 units, at most 511 of text and the null are written; a longer id
    // is cut without an error.
    if (status == IUsbAudioDriver::kSuccess && characters > 0)
    {
        const size_t n = std::min<size_t>(text.size(), characters - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = u'\0';
    }
    return status;
}
// Copies no more rates than the caller has room for and reports the number copied, not the number
// available: a driver object with 20 rates and a room of 16 gives a count of 16. A failure gives a
// count of 0 and leaves the rates untouched.
Status GetSupportedSampleRates(uint32_t handle, uint32_t room, uint32_t* rates, uint32_t* count)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    std::vector<uint32_t> list;
    const Status status = driver->GetSupportedSampleRates(handle, list);
    *count = 0;
    if (status == IUsbAudioDriver::kSuccess)
    {
        *count = static_cast<uint32_t>(std::min<size_t>(room, list.size()));
        std::copy_n(list.begin(), *count, rates);
    }
    return status;
}
Status GetCurrentSampleRate(uint32_t handle, uint32_t* rate)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->GetCurrentSampleRate(handle, *rate);
}
Status SetSampleRate(uint32_t handle, uint32_t rate)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->SetSampleRate(handle, rate);
}
Status StartDfuDownload(uint32_t index, uint32_t target, uint32_t flags)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->StartDfuDownload(index, target, flags);
}
Status StartDfuUpload(uint32_t index, uint32_t target, uint32_t flags)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->StartDfuUpload(index, target, flags);
}
// The four progress values are written whatever the status is, so after a failure the caller sees
// what the driver object left in its progress structure. Only with no driver object do the targets
// stay unchanged.
Status GetDfuStatus(uint32_t* state, uint64_t* transferred, uint64_t* total, uint32_t* completion)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    IUsbAudioDriver::DfuProgress progress;
    const Status status = driver->GetDfuStatus(progress);
    *state = progress.state;
    *transferred = progress.transferred;
    *total = progress.total;
    *completion = progress.completion;
    return status;
}
Status EndDfuProc()
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->EndDfuProc();
}
// Null stands for "no text", both here without a driver object and in the bound method when the
// slot is empty, so users of the text have to expect it.
const char* StatusCodeStringA(Status status)
{
    QV_SIM_DRIVER(nullptr)
    return driver->StatusCodeString(status);
}
Status GetUsbConfigDescriptor(uint32_t handle, uint8_t* buffer, uint16_t length, uint32_t* transferred)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->GetUsbConfigDescriptor(handle, buffer, length, *transferred);
}
Status GetUsbStringDescriptorString(uint32_t handle, uint8_t index, uint16_t languageId, char16_t* buffer,
                                    uint32_t characters)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    std::u16string text;
    const Status status = driver->GetUsbStringDescriptorString(handle, index, languageId, text);
    // Cuts and terminates the text as GetDeviceInstanceIdString does, including the guard against
    // a room of 0.
    if (status == IUsbAudioDriver::kSuccess && characters > 0)
    {
        const size_t n = std::min<size_t>(text.size(), characters - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = u'\0';
    }
    return status;
}
// The flag arrives as an integer and any value other than 0 counts as a class request. Index comes
// before value in this parameter list; both are uint16_t, so the compiler would not notice if they
// changed places.
Status ClassVendorRequestOut(uint32_t handle, uint8_t recipient, int32_t classRequest, uint8_t request,
                             uint16_t index, uint16_t value, uint16_t length, const uint8_t* data,
                             uint32_t* transferred, uint32_t timeoutMs)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->ClassVendorRequestOut(handle, recipient, classRequest != 0, request, index, value, length, data,
                                         *transferred, timeoutMs);
}
Status ClassVendorRequestIn(uint32_t handle, uint8_t recipient, int32_t classRequest, uint8_t request, uint16_t index,
                            uint16_t value, uint16_t length, uint8_t* data, uint32_t* transferred, uint32_t timeoutMs)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->ClassVendorRequestIn(handle, recipient, classRequest != 0, request, index, value, length, data,
                                        *transferred, timeoutMs);
}
Status AudioControlRequestSet(uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                              const uint8_t* data, uint16_t length, uint32_t* transferred, uint32_t timeoutMs)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->AudioControlRequestSet(handle, entity, request, selector, channel, data, length, *transferred,
                                          timeoutMs);
}
Status AudioControlRequestGet(uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                              uint8_t* data, uint16_t length, uint32_t* transferred, uint32_t timeoutMs)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->AudioControlRequestGet(handle, entity, request, selector, channel, data, length, *transferred,
                                          timeoutMs);
}
// Leaves the record's reserved field alone, so it keeps what the caller stored there; the bound
// methods pass zeroed records. A name longer than 159 units is cut. ClockSourceOf is the way back.
void PutClockSource(ClockSourceRecord& record, const IUsbAudioDriver::ClockSource& source)
{
    record.id = source.id;
    record.position = source.position;
    record.valid = source.valid;
    record.number = source.number;
    PutText(record.name, source.name);
}
// The driver object is told the room as well, but its answer is still cut to it, because records
// has just that many entries. On failure the count is 0 and no record is written.
Status GetSupportedClockSources(uint32_t handle, uint32_t room, ClockSourceRecord* records, uint32_t* count)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    std::vector<IUsbAudioDriver::ClockSource> sources;
    const Status status = driver->GetSupportedClockSources(handle, room, sources);
    *count = 0;
    if (status == IUsbAudioDriver::kSuccess)
    {
        *count = static_cast<uint32_t>(std::min<size_t>(room, sources.size()));
        for (uint32_t i = 0; i < *count; ++i)
            PutClockSource(records[i], sources[i]);
    }
    return status;
}
Status GetCurrentClockSource(uint32_t handle, ClockSourceRecord* record)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    IUsbAudioDriver::ClockSource source;
    const Status status = driver->GetCurrentClockSource(handle, source);
    // After a failure the record stays as the caller prepared it, which the bound method turns
    // into a source with zero values and an empty name.
    if (status == IUsbAudioDriver::kSuccess)
        PutClockSource(*record, source);
    return status;
}
Status SetCurrentClockSource(uint32_t handle, uint32_t id)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->SetCurrentClockSource(handle, id);
}
Status GetStreamFormatSelectionMode(uint32_t handle, uint32_t* mode)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->GetStreamFormatSelectionMode(handle, *mode);
}
Status GetCurrentStreamFormat(uint32_t handle, uint32_t direction, StreamFormatRecord* format)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->GetCurrentStreamFormat(handle, direction, format->formatId);
}
Status SetCurrentStreamFormat(uint32_t handle, uint32_t direction, uint32_t format)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->SetCurrentStreamFormat(handle, direction, format);
}
// Copies the buffer settings into the raw record. The reserved words are not written and keep the
// zeros the bound method gave them.
Status GetASIOInstanceInfo(uint32_t instance, AsioRecord* record)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    IUsbAudioDriver::AsioInfo info;
    const Status status = driver->GetASIOInstanceInfo(instance, info);
    if (status != IUsbAudioDriver::kSuccess)
        return status;
    record->instanceId = info.instanceId;
    record->flags = info.flags;
    record->preferredSize = info.preferredSize;
    // Count and sizes are limited separately, each to the 32 entries of the record. A count of 40
    // becomes 32; if the driver object lists 5 sizes, 5 are copied and the remaining entries keep
    // their earlier contents.
    record->count = std::min<uint32_t>(info.count, static_cast<uint32_t>(std::size(record->sizes)));
    std::copy_n(info.sizes.begin(), std::min<size_t>(info.sizes.size(), std::size(record->sizes)), record->sizes);
    return status;
}
Status SetASIOBufferPreferredSize(uint32_t instance, uint32_t id, uint32_t size, uint32_t flags)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->SetASIOBufferPreferredSize(instance, id, size, flags);
}
// Length is set in every case, type only on success. Data longer than the room is cut: 100 bytes
// into a room of 64 give a length of 64, with nothing to tell the caller that more was there.
Status ReadDeviceNotification(uint32_t handle, uint32_t* type, uint8_t* data, uint32_t room, uint32_t* length)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    IUsbAudioDriver::Notification notification;
    const Status status = driver->ReadDeviceNotification(handle, notification);
    *length = 0;
    if (status == IUsbAudioDriver::kSuccess)
    {
        *type = notification.type;
        *length = static_cast<uint32_t>(std::min<size_t>(room, notification.data.size()));
        std::copy_n(notification.data.begin(), *length, data);
    }
    return status;
}
Status GetDspProperty(uint32_t handle, uint8_t* buffer, uint32_t length)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    std::vector<uint8_t> exchange(buffer, buffer + length);
    const Status status = driver->GetDspProperty(handle, exchange);
    // The object may have resized the vector. The shorter of the two lengths is copied, so the end
    // of the caller's buffer keeps its contents after a shorter answer.
    std::copy_n(exchange.begin(), std::min<size_t>(length, exchange.size()), buffer);
    return status;
}
Status SetDspProperty(uint32_t handle, const uint8_t* buffer, uint32_t length)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->SetDspProperty(handle, std::vector<uint8_t>(buffer, buffer + length));
}
Status LoadFirmwareImageFromFile(const char16_t* path, uint32_t flags)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->LoadFirmwareImageFromFile(path, flags);
}
Status GetFirmwareImageSize(uint32_t* size, uint32_t kind)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    return driver->GetFirmwareImageSize(*size, kind);
}
Status GetFirmwareImage(uint8_t* buffer, uint32_t size, uint32_t* returned, uint32_t flags)
{
    QV_SIM_DRIVER(IUsbAudioDriver::kGenericError)
    std::vector<uint8_t> image(size);
    const Status status = driver->GetFirmwareImage(image, *returned, flags);
    std::copy_n(image.begin(), std::min<size_t>(size, image.size()), buffer);
    return status;
}

} // namespace Sim

#undef QV_SIM_DRIVER

// Stores functions of different signatures in one table type, the same void* that dlsym gives for
// a real library. BoundUsbAudioDriver::As casts back, and the type named there must be the one the
// function was written with.
template <typename F>
void* Entry(F function)
{
    return reinterpret_cast<void*>(function);
}

// The export table of the simulated library: the functions the system calls
// answer through the driver object, the others are present and never called.
const std::array<void*, kNameCount>& SimulatedExports()
{
    // Built once, at the first call, and read-only from then on. The language makes that first
    // construction happen once even if two threads arrive together.
    static const std::array<void*, kNameCount> table = [] {
        std::array<void*, kNameCount> t{};
        // Must come before the assignments below, which replace the filler where a real answer
        // exists. A method added to BoundUsbAudioDriver for another name also needs its entry
        // here; otherwise it would call NotCalled through a foreign signature.
        t.fill(Entry(&Sim::NotCalled));
        t[Slot("TUSBAUDIO_GetApiVersion")] = Entry(&Sim::GetApiVersion);
        t[Slot("TUSBAUDIO_CheckApiVersion")] = Entry(&Sim::CheckApiVersion);
        t[Slot("TUSBAUDIO_EnumerateDevices")] = Entry(&Sim::EnumerateDevices);
        t[Slot("TUSBAUDIO_GetDeviceCount")] = Entry(&Sim::GetDeviceCount);
        t[Slot("TUSBAUDIO_OpenDeviceByIndex")] = Entry(&Sim::OpenDeviceByIndex);
        t[Slot("TUSBAUDIO_CloseDevice")] = Entry(&Sim::CloseDevice);
        t[Slot("TUSBAUDIO_GetDeviceProperties")] = Entry(&Sim::GetDeviceProperties);
        t[Slot("TUSBAUDIO_GetDeviceInstanceIdString")] = Entry(&Sim::GetDeviceInstanceIdString);
        t[Slot("TUSBAUDIO_ReadDeviceNotification")] = Entry(&Sim::ReadDeviceNotification);
        t[Slot("TUSBAUDIO_GetSupportedSampleRates")] = Entry(&Sim::GetSupportedSampleRates);
        t[Slot("TUSBAUDIO_GetCurrentSampleRate")] = Entry(&Sim::GetCurrentSampleRate);
        t[Slot("TUSBAUDIO_SetSampleRate")] = Entry(&Sim::SetSampleRate);
        t[Slot("TUSBAUDIO_GetSupportedClockSources")] = Entry(&Sim::GetSupportedClockSources);
        t[Slot("TUSBAUDIO_GetCurrentClockSource")] = Entry(&Sim::GetCurrentClockSource);
        t[Slot("TUSBAUDIO_SetCurrentClockSource")] = Entry(&Sim::SetCurrentClockSource);
        t[Slot("TUSBAUDIO_GetCurrentStreamFormat")] = Entry(&Sim::GetCurrentStreamFormat);
        t[Slot("TUSBAUDIO_SetCurrentStreamFormat")] = Entry(&Sim::SetCurrentStreamFormat);
        t[Slot("TUSBAUDIO_GetStreamFormatSelectionMode")] = Entry(&Sim::GetStreamFormatSelectionMode);
        t[Slot("TUSBAUDIO_GetUsbConfigDescriptor")] = Entry(&Sim::GetUsbConfigDescriptor);
        t[Slot("TUSBAUDIO_GetUsbStringDescriptorString")] = Entry(&Sim::GetUsbStringDescriptorString);
        t[Slot("TUSBAUDIO_AudioControlRequestSet")] = Entry(&Sim::AudioControlRequestSet);
        t[Slot("TUSBAUDIO_AudioControlRequestGet")] = Entry(&Sim::AudioControlRequestGet);
        t[Slot("TUSBAUDIO_ClassVendorRequestOut")] = Entry(&Sim::ClassVendorRequestOut);
        t[Slot("TUSBAUDIO_ClassVendorRequestIn")] = Entry(&Sim::ClassVendorRequestIn);
        t[Slot("TUSBAUDIO_GetASIOInstanceInfo")] = Entry(&Sim::GetASIOInstanceInfo);
        t[Slot("TUSBAUDIO_SetASIOBufferPreferredSize")] = Entry(&Sim::SetASIOBufferPreferredSize);
        t[Slot("TUSBAUDIO_LoadFirmwareImageFromFile")] = Entry(&Sim::LoadFirmwareImageFromFile);
        t[Slot("TUSBAUDIO_GetFirmwareImageSize")] = Entry(&Sim::GetFirmwareImageSize);
        t[Slot("TUSBAUDIO_GetFirmwareImage")] = Entry(&Sim::GetFirmwareImage);
        t[Slot("TUSBAUDIO_StartDfuDownload")] = Entry(&Sim::StartDfuDownload);
        t[Slot("TUSBAUDIO_StartDfuUpload")] = Entry(&Sim::StartDfuUpload);
        t[Slot("TUSBAUDIO_GetDfuStatus")] = Entry(&Sim::GetDfuStatus);
        t[Slot("TUSBAUDIO_EndDfuProc")] = Entry(&Sim::EndDfuProc);
        t[Slot("TUSBAUDIO_GetDspProperty")] = Entry(&Sim::GetDspProperty);
        t[Slot("TUSBAUDIO_SetDspProperty")] = Entry(&Sim::SetDspProperty);
        t[Slot("TUSBAUDIO_StatusCodeStringA")] = Entry(&Sim::StatusCodeStringA);
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------- bound driver

// The driver's API library and its function table.
class BoundUsbAudioDriver final : public IUsbAudioDriver
{
public:
    // Closes a real library; for a simulated one there is nothing to close, and the installed
    // object is left alone.
    ~BoundUsbAudioDriver() override { Unload(); }

    // 0, or the Windows error of the load or the binding; kVersionMismatch
    // when the library refuses API 5.8 (it then stays loaded).
    Status Load(const std::string& path)
    {
        // An object is loaded once and refuses a second library. After a version mismatch it still
        // counts as loaded, while a failed binding has unloaded it and allows another try.
        if (mLoaded)
            return 1;
        const SimulatedUsbAudioDriver* simulated = gSimulated.load();
        // The path must equal the installed one character for character, before any separator
        // conversion. Any other path goes to the file system even while a simulated driver is
        // installed.
        if (simulated != nullptr && simulated->libraryPath == path)
            mSimulated = simulated;
        else
        {
            // Checked ahead of the load to tell a missing file from one that will not load. Other
            // stat errors, such as a folder without access, go on to OpenLibrary, and a failure
            // there answers kModuleNotFound.
            struct stat info
            {
            };
            // A file or a folder of its path that is not there: not found.
            if (::stat(ToNativePath(path).c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
                return kFileNotFound;
            // OpenLibrary's message is dropped; the caller gets the status code alone.
            std::string error;
            mLibrary = OpenLibrary(path, error);
            if (mLibrary == nullptr)
                return kModuleNotFound;
        }
        // Set before the binding starts; each failure path below that gives up the library goes
        // through Unload, which clears it again.
        mLoaded = true;

        // The two version functions are bound on their own first, since they decide which of the
        // other names have to exist.
        for (size_t slot = 0; slot < kFirstRequired; ++slot)
            if (!Bind(slot))
            {
                Unload();
                return kProcedureNotFound;
            }
        mVersion = As<GetApiVersionFn>(Slot("TUSBAUDIO_GetApiVersion"))();
        // On a refusal just these two slots are filled. The other methods then find null slots and
        // answer kNotSupported, 0 or null, while GetApiVersion still tells which version was
        // found.
        if (As<CheckApiVersionFn>(Slot("TUSBAUDIO_CheckApiVersion"))(5, 8) == 0)
            return kVersionMismatch;
        // The version packs major into the upper and minor into the lower 16 bits: 0x00050008 is
        // 5.8.
        const uint32_t major = mVersion >> 16;
        const uint32_t minor = mVersion & 0xFFFF;
        // Leaves the rest of the table empty and still reports success, so the forwarding methods
        // answer as for missing functions.
        if (major < 5)
            return kSuccess;
        for (size_t slot = kFirstRequired; slot < kNameCount; ++slot)
        {
            const BoundName& name = kNames[slot];
            // With version 5.4, a name from 5.2 or 5.4 is wanted and one from 5.5 is skipped; with
            // 6.0 the major number alone decides and all of them are wanted. A skipped name keeps
            // a null slot and is no error.
            const bool wanted = name.major == 0 || major > name.major || (major == name.major && minor >= name.minor);
            if (wanted && !Bind(slot))
            {
                // One wanted name that is missing fails the whole load. Clearing everything here
                // means that no half-filled table stays behind.
                Unload();
                return kProcedureNotFound;
            }
        }
        return kSuccess;
    }

    // Gives the number read during Load without calling the library again; it is 0 before that.
    uint32_t GetApiVersion() override { return mVersion; }
    bool CheckApiVersion(uint32_t major, uint32_t minor) override
    {
        // The slot is null until Load has bound it, so an object that is not loaded answers false
        // instead of calling through null.
        const auto check = As<CheckApiVersionFn>(Slot("TUSBAUDIO_CheckApiVersion"));
        return check != nullptr && check(major, minor) != 0;
    }
    // The forwarding methods share this shape: fetch the slot, answer kNotSupported if it is
    // empty, otherwise pass the arguments on and return the library's status unchanged.
    // GetDeviceCount and StatusCodeString have no status to return and use 0 and null instead.
    Status EnumerateDevices() override
    {
        const auto f = As<NoArgumentFn>(Slot("TUSBAUDIO_EnumerateDevices"));
        return f ? f() : kNotSupported;
    }
    uint32_t GetDeviceCount() override
    {
        const auto f = As<GetDeviceCountFn>(Slot("TUSBAUDIO_GetDeviceCount"));
        return f ? f() : 0;
    }
    Status OpenDeviceByIndex(uint32_t index, uint32_t& handle) override
    {
        const auto f = As<OpenDeviceByIndexFn>(Slot("TUSBAUDIO_OpenDeviceByIndex"));
        return f ? f(index, &handle) : kNotSupported;
    }
    Status CloseDevice(uint32_t handle) override
    {
        const auto f = As<HandleFn>(Slot("TUSBAUDIO_CloseDevice"));
        return f ? f(handle) : kNotSupported;
    }
    // Fills properties whatever the status is, so a caller must look at the status before using
    // them. The record is zeroed first; a library that fails without writing therefore gives zeros
    // and empty texts rather than stray memory.
    Status GetDeviceProperties(uint32_t handle, DeviceProperties& properties) override
    {
        const auto f = As<GetDevicePropertiesFn>(Slot("TUSBAUDIO_GetDeviceProperties"));
        if (!f)
            return kNotSupported;
        DevicePropertiesRecord record{};
        const Status status = f(handle, &record);
        properties.vendorId = record.vendorId;
        properties.productId = record.productId;
        properties.releaseNumber = record.releaseNumber;
        properties.serialNumber = TextOf(record.serialNumber);
        properties.manufacturer = TextOf(record.manufacturer);
        properties.product = TextOf(record.product);
        properties.flags = record.flags;
        return status;
    }
    Status GetDeviceInstanceIdString(uint32_t handle, std::u16string& text) override
    {
        const auto f = As<GetTextFn>(Slot("TUSBAUDIO_GetDeviceInstanceIdString"));
        if (!f)
            return kNotSupported;
        char16_t buffer[kInstanceIdRoom] = {};
        const Status status = f(handle, buffer, kInstanceIdRoom);
        // Forces an end in case the library filled the whole buffer without a null, so the text is
        // at most 511 units. The caller's text changes only on success.
        buffer[kInstanceIdRoom - 1] = u'\0';
        if (status == kSuccess)
            text = TextOf(buffer);
        return status;
    }
    Status GetSupportedSampleRates(uint32_t handle, std::vector<uint32_t>& rates) override
    {
        const auto f = As<GetSupportedSampleRatesFn>(Slot("TUSBAUDIO_GetSupportedSampleRates"));
        if (!f)
            return kNotSupported;
        std::vector<uint32_t> list(kSampleRateRoom);
        uint32_t count = 0;
        const Status status = f(handle, kSampleRateRoom, list.data(), &count);
        if (status == kSuccess)
        {
            // The reported count is not taken on trust: should the library report 20 while there
            // was room for 16, the list keeps 16. Shrinking also removes the unused zeros, so 3
            // rates give a list of 3.
            list.resize(std::min(count, kSampleRateRoom));
            // Moved out only on success, which leaves the caller's earlier list intact after a
            // failure.
            rates = std::move(list);
        }
        return status;
    }
    Status GetCurrentSampleRate(uint32_t handle, uint32_t& rate) override
    {
        const auto f = As<HandleValueOutFn>(Slot("TUSBAUDIO_GetCurrentSampleRate"));
        return f ? f(handle, &rate) : kNotSupported;
    }
    Status SetSampleRate(uint32_t handle, uint32_t rate) override
    {
        const auto f = As<HandleValueFn>(Slot("TUSBAUDIO_SetSampleRate"));
        return f ? f(handle, rate) : kNotSupported;
    }
    Status StartDfuDownload(uint32_t index, uint32_t target, uint32_t flags) override
    {
        const auto f = As<StartDfuFn>(Slot("TUSBAUDIO_StartDfuDownload"));
        return f ? f(index, target, flags) : kNotSupported;
    }
    Status StartDfuUpload(uint32_t index, uint32_t target, uint32_t flags) override
    {
        const auto f = As<StartDfuFn>(Slot("TUSBAUDIO_StartDfuUpload"));
        return f ? f(index, target, flags) : kNotSupported;
    }
    // The library writes straight into the caller's structure, with no record in between, so the
    // field types have to stay two uint32_t and two uint64_t as in GetDfuStatusFn.
    Status GetDfuStatus(DfuProgress& progress) override
    {
        const auto f = As<GetDfuStatusFn>(Slot("TUSBAUDIO_GetDfuStatus"));
        return f ? f(&progress.state, &progress.transferred, &progress.total, &progress.completion) : kNotSupported;
    }
    Status EndDfuProc() override
    {
        const auto f = As<NoArgumentFn>(Slot("TUSBAUDIO_EndDfuProc"));
        return f ? f() : kNotSupported;
    }

    // Hands on the library's own pointer without copying the text. The characters belong to the
    // library, so copy them if they are needed after this object is gone.
    const char* StatusCodeString(Status status) override
    {
        const auto f = As<StatusCodeStringFn>(Slot("TUSBAUDIO_StatusCodeStringA"));
        return f ? f(status) : nullptr;
    }
    Status GetUsbConfigDescriptor(uint32_t handle, uint8_t* buffer, uint16_t length, uint32_t& transferred) override
    {
        const auto f = As<GetUsbConfigDescriptorFn>(Slot("TUSBAUDIO_GetUsbConfigDescriptor"));
        return f ? f(handle, buffer, length, &transferred) : kNotSupported;
    }
    Status GetUsbStringDescriptorString(uint32_t handle, uint8_t index, uint16_t languageId,
                                        std::u16string& text) override
    {
        const auto f = As<GetUsbStringDescriptorStringFn>(Slot("TUSBAUDIO_GetUsbStringDescriptorString"));
        if (!f)
            return kNotSupported;
        char16_t buffer[kStringDescriptorRoom] = {};
        const Status status = f(handle, index, languageId, buffer, kStringDescriptorRoom);
        // The same guard as for the instance id, here with a room of 256 and so at most 255 units
        // of text.
        buffer[kStringDescriptorRoom - 1] = u'\0';
        if (status == kSuccess)
            text = TextOf(buffer);
        return status;
    }
    // Turns the bool into the 1 or 0 of the C signature. The data must hold at least length bytes,
    // because the pointer goes to the library as it is; transferred is written by the library, not
    // here.
    Status ClassVendorRequestOut(uint32_t handle, uint8_t recipient, bool classRequest, uint8_t request,
                                 uint16_t index, uint16_t value, uint16_t length, const uint8_t* data,
                                 uint32_t& transferred, uint32_t timeoutMs) override
    {
        const auto f = As<RequestOutFn>(Slot("TUSBAUDIO_ClassVendorRequestOut"));
        return f ? f(handle, recipient, classRequest ? 1 : 0, request, index, value, length, data, &transferred,
                     timeoutMs)
                 : kNotSupported;
    }
    // The inward counterpart: the library writes into data, which must have room for length bytes.
    // Index again comes before value, in the order of RequestInFn.
    Status ClassVendorRequestIn(uint32_t handle, uint8_t recipient, bool classRequest, uint8_t request,
                                uint16_t index, uint16_t value, uint16_t length, uint8_t* data, uint32_t& transferred,
                                uint32_t timeoutMs) override
    {
        const auto f = As<RequestInFn>(Slot("TUSBAUDIO_ClassVendorRequestIn"));
        return f ? f(handle, recipient, classRequest ? 1 : 0, request, index, value, length, data, &transferred,
                     timeoutMs)
                 : kNotSupported;
    }
    Status AudioControlRequestSet(uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector,
                                  uint8_t channel, const uint8_t* data, uint16_t length, uint32_t& transferred,
                                  uint32_t timeoutMs) override
    {
        const auto f = As<ControlSetFn>(Slot("TUSBAUDIO_AudioControlRequestSet"));
        return f ? f(handle, entity, request, selector, channel, data, length, &transferred, timeoutMs)
                 : kNotSupported;
    }
    Status AudioControlRequestGet(uint32_t handle, uint8_t entity, uint8_t request, uint8_t selector,
                                  uint8_t channel, uint8_t* data, uint16_t length, uint32_t& transferred,
                                  uint32_t timeoutMs) override
    {
        const auto f = As<ControlGetFn>(Slot("TUSBAUDIO_AudioControlRequestGet"));
        return f ? f(handle, entity, request, selector, channel, data, length, &transferred, timeoutMs)
                 : kNotSupported;
    }
    Status GetSupportedClockSources(uint32_t handle, uint32_t maxCount, std::vector<ClockSource>& sources) override
    {
        const auto f = As<GetSupportedClockSourcesFn>(Slot("TUSBAUDIO_GetSupportedClockSources"));
        if (!f)
            return kNotSupported;
        // Sized by the caller's maxCount and zeroed, so the reserved fields go out as zero and
        // entries the library does not fill read as empty.
        std::vector<ClockSourceRecord> records(maxCount, ClockSourceRecord{});
        uint32_t count = 0;
        const Status status = f(handle, maxCount, records.data(), &count);
        if (status == kSuccess)
        {
            sources.clear();
            // Bounded by both numbers, so a count above maxCount cannot lead past the records. The
            // caller's list is cleared only after a success; a failure keeps the earlier one.
            for (uint32_t i = 0; i < std::min(count, maxCount); ++i)
                sources.push_back(ClockSourceOf(records[i]));
        }
        return status;
    }
    Status GetCurrentClockSource(uint32_t handle, ClockSource& source) override
    {
        const auto f = As<GetCurrentClockSourceFn>(Slot("TUSBAUDIO_GetCurrentClockSource"));
        if (!f)
            return kNotSupported;
        ClockSourceRecord record{};
        const Status status = f(handle, &record);
        // Done for every status, unlike in GetSupportedClockSources: a failed call replaces the
        // caller's source with whatever the record holds, zeros if the library wrote nothing.
        source = ClockSourceOf(record);
        return status;
    }
    Status SetCurrentClockSource(uint32_t handle, uint32_t id) override
    {
        const auto f = As<HandleValueFn>(Slot("TUSBAUDIO_SetCurrentClockSource"));
        return f ? f(handle, id) : kNotSupported;
    }
    Status GetStreamFormatSelectionMode(uint32_t handle, uint32_t& mode) override
    {
        const auto f = As<HandleValueOutFn>(Slot("TUSBAUDIO_GetStreamFormatSelectionMode"));
        return f ? f(handle, &mode) : kNotSupported;
    }
    // The library expects a whole 64-byte record although only the id is used; passing the address
    // of format itself would let it write past a 4-byte variable. The id is copied whatever the
    // status is.
    Status GetCurrentStreamFormat(uint32_t handle, uint32_t direction, uint32_t& format) override
    {
        const auto f = As<GetCurrentStreamFormatFn>(Slot("TUSBAUDIO_GetCurrentStreamFormat"));
        if (!f)
            return kNotSupported;
        StreamFormatRecord record{};
        const Status status = f(handle, direction, &record);
        format = record.formatId;
        return status;
    }
    Status SetCurrentStreamFormat(uint32_t handle, uint32_t direction, uint32_t format) override
    {
        const auto f = As<SetCurrentStreamFormatFn>(Slot("TUSBAUDIO_SetCurrentStreamFormat"));
        return f ? f(handle, direction, format) : kNotSupported;
    }
    Status GetASIOInstanceInfo(uint32_t instance, AsioInfo& info) override
    {
        const auto f = As<GetASIOInstanceInfoFn>(Slot("TUSBAUDIO_GetASIOInstanceInfo"));
        if (!f)
            return kNotSupported;
        AsioRecord record{};
        const Status status = f(instance, &record);
        info.instanceId = record.instanceId;
        info.flags = record.flags;
        info.preferredSize = record.preferredSize;
        info.count = record.count;
        // Takes all 32 entries, whatever count says: with a count of 3 the list still has 32
        // elements, of which the first 3 are the reported ones.
        info.sizes.assign(std::begin(record.sizes), std::end(record.sizes));
        return status;
    }
    Status SetASIOBufferPreferredSize(uint32_t instance, uint32_t id, uint32_t size, uint32_t flags) override
    {
        const auto f = As<SetASIOBufferPreferredSizeFn>(Slot("TUSBAUDIO_SetASIOBufferPreferredSize"));
        return f ? f(instance, id, size, flags) : kNotSupported;
    }
    Status ReadDeviceNotification(uint32_t handle, Notification& notification) override
    {
        const auto f = As<ReadDeviceNotificationFn>(Slot("TUSBAUDIO_ReadDeviceNotification"));
        if (!f)
            return kNotSupported;
        uint8_t buffer[kNotificationRoom] = {};
        uint32_t type = 0;
        uint32_t length = 0;
        const Status status = f(handle, &type, buffer, kNotificationRoom, &length);
        notification.type = type;
        // Keeps at most the 64 bytes that the buffer holds, even if a larger length is reported.
        // If nothing was written, type is 0 and the data is empty, replacing what the caller had.
        notification.data.assign(buffer, buffer + std::min(length, kNotificationRoom));
        return status;
    }
    // The caller sets the vector's size before the call; the library gets that size and works in
    // place, and the vector is not resized afterwards. Contents put there beforehand reach the
    // library too.
    Status GetDspProperty(uint32_t handle, std::vector<uint8_t>& buffer) override
    {
        const auto f = As<GetDspPropertyFn>(Slot("TUSBAUDIO_GetDspProperty"));
        return f ? f(handle, buffer.data(), static_cast<uint32_t>(buffer.size())) : kNotSupported;
    }
    Status SetDspProperty(uint32_t handle, const std::vector<uint8_t>& buffer) override
    {
        const auto f = As<SetDspPropertyFn>(Slot("TUSBAUDIO_SetDspProperty"));
        return f ? f(handle, buffer.data(), static_cast<uint32_t>(buffer.size())) : kNotSupported;
    }
    // c_str() gives the null-terminated UTF-16 text that the library's pointer parameter needs.
    // The path is passed on as it stands, without ToNativePath.
    Status LoadFirmwareImageFromFile(const std::u16string& path, uint32_t flags) override
    {
        const auto f = As<LoadFirmwareImageFromFileFn>(Slot("TUSBAUDIO_LoadFirmwareImageFromFile"));
        return f ? f(path.c_str(), flags) : kNotSupported;
    }
    Status GetFirmwareImageSize(uint32_t& size, uint32_t kind) override
    {
        const auto f = As<GetFirmwareImageSizeFn>(Slot("TUSBAUDIO_GetFirmwareImageSize"));
        return f ? f(&size, kind) : kNotSupported;
    }
    // Works in the caller's vector at its present size, so it has to be sized first, for example
    // with the answer of GetFirmwareImageSize. The vector keeps that size; what the library
    // reports goes into returned.
    Status GetFirmwareImage(std::vector<uint8_t>& buffer, uint32_t& returned, uint32_t flags) override
    {
        const auto f = As<GetFirmwareImageFn>(Slot("TUSBAUDIO_GetFirmwareImage"));
        return f ? f(buffer.data(), static_cast<uint32_t>(buffer.size()), &returned, flags) : kNotSupported;
    }

private:
    // The way back from PutClockSource: copies the four numbers, reads the name up to its null and
    // drops the reserved field.
    static ClockSource ClockSourceOf(const ClockSourceRecord& record)
    {
        ClockSource source;
        source.id = record.id;
        source.position = record.position;
        source.valid = record.valid;
        source.number = record.number;
        source.name = TextOf(record.name);
        return source;
    }

    // Looks up one name and stores the result even when it is null, so an empty slot and a missing
    // export are the same thing to the methods.
    bool Bind(size_t slot)
    {
        void* entry = nullptr;
        if (mSimulated != nullptr)
        {
            // Names in the installed object's missing set act as exports the library lacks, which
            // lets a failed binding be played through without a real library.
            if (mSimulated->missing.count(kNames[slot].name) == 0)
                entry = SimulatedExports()[slot];
        }
        else
            entry = FindSymbol(mLibrary, kNames[slot].name);
        mTable[slot] = entry;
        return entry != nullptr;
    }

    // Casts a slot to the function type the caller names. Nothing checks that the type belongs to
    // the slot, so the pair must agree with the signature list above. An empty slot gives a null
    // function pointer, which the callers test; Load may skip the test because it has just bound
    // both slots.
    template <typename F>
    F As(size_t slot) const
    {
        return reinterpret_cast<F>(mTable[slot]);
    }

    // Returns the object to the state before Load, apart from the version number. A repeated call
    // finds a null handle and closes nothing, so the destructor may run after a failed load has
    // already cleaned up.
    void Unload()
    {
        if (mLibrary != nullptr)
            CloseLibrary(mLibrary);
        mLibrary = nullptr;
        mSimulated = nullptr;
        mLoaded = false;
        // Closing the library leaves the old addresses pointing at code that may be unmapped, so
        // the slots are emptied and later calls answer as for missing functions.
        mTable.fill(nullptr);
    }

    bool mLoaded = false;
    // Owned by this object and closed in Unload; it stays null while a simulated driver is in use.
    LibraryHandle mLibrary = nullptr;
    // Not owned. Used while binding to choose the source of the slots; later calls reach the
    // driver object through gSimulated instead.
    const SimulatedUsbAudioDriver* mSimulated = nullptr;
    uint32_t mVersion = 0;
    std::array<void*, kNameCount> mTable{};
};

// Encodes the class id as UTF-8 for the registry key. A wchar_t on Linux holds a whole code point,
// so no surrogate pairs have to be joined. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 |
// 0x29 give the bytes C3 A9, while ASCII text passes through unchanged.
std::string KeyText(std::wstring_view classId)
{
    std::string out;
    for (const wchar_t c : classId)
    {
        const auto code = static_cast<uint32_t>(c);
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
            out += {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
        else if (code < 0x10000)
            out += {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (code & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    }
    return out;
}

// UTF-16 units of a UTF-8 text.
size_t WideLength(const std::string& text)
{
    size_t units = 0;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes count nothing, so each character is counted at its lead byte. Lead
        // bytes from 0xF0 start characters beyond U+FFFF, which need two UTF-16 units: a one-byte,
        // a two-byte and a four-byte character are 7 bytes but 4 units.
        if ((byte & 0xC0) != 0x80)
            units += (byte >= 0xF0) ? 2 : 1;
    }
    return units;
}

// The registered path of the class's library, as read into a buffer of 260
// wide characters.
Status ReadLibraryPath(std::wstring_view classId, std::string& path)
{
    std::string value;
    uint32_t type = 0;
    // The place where COM registers the library of an in-process class, relative to
    // HKEY_CLASSES_ROOT.
    const std::string key = "CLSID\\" + KeyText(classId) + "\\InprocServer32";
    if (const uint32_t error = QueryClassesRootDefaultValue(key, value, type); error != 0)
        return error;
    // A value of another type cannot be a path and gets its own error, apart from the not-found
    // answer of the look-up.
    if (type != kRegistryString && type != kRegistryExpandableString)
        return kBadFormat;
    // Measured in UTF-16 units, since the limit is one of wide characters: 259 units fit with
    // their null, exactly 260 leave no room for the null and give kBufferOverflow, and 261 or more
    // give kMoreData.
    const size_t length = WideLength(value);
    if (length > kPathCharacters)
        return kMoreData;
    if (length == kPathCharacters)
        return kBufferOverflow;
    // Reached after every check has passed, so path is unchanged on an error.
    path = std::move(value);
    return 0;
}

} // namespace

// Stores the pointer without taking ownership. Each Sim call and each Load reads it, so the object
// must outlive its installation; install null before destroying it.
void SetSimulatedUsbAudioDriver(const SimulatedUsbAudioDriver* simulated) { gSimulated.store(simulated); }

// Reads the registered path, then loads the library behind it. Null comes with the reason in
// status, either from the look-up or from Load; a returned object comes with status 0.
std::unique_ptr<IUsbAudioDriver> LoadUsbAudioDriver(std::wstring_view classId, IUsbAudioDriver::Status& status)
{
    std::string path;
    status = ReadLibraryPath(classId, path);
    if (status != 0)
        return nullptr;
    auto driver = std::make_unique<BoundUsbAudioDriver>();
    status = driver->Load(path);
    // Any status other than 0 destroys the driver object, and its destructor closes the library.
    // This includes the version mismatch, after which Load itself leaves the library open.
    if (status != 0)
        return nullptr;
    return driver;
}

} // namespace Korvane::Platform
