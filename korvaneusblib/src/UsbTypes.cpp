#include "korvaneusblib/UsbTypes.h"

#include <libusb-1.0/libusb.h>

namespace Korvane::USB {

const char* UsbStatusText(UsbStatus status)
{
    static const char* const kTexts[] = {"Success",         "Generic failure",  "Bad device response",
                                         "Invalid device",  "Timeout",          "Entity not found",
                                         "No memory",       "Resource in use",  "Device is busy",
                                         "Device in use",   "Invalid parameter", "Not allowed",
                                         "Operation aborted", "Not supported",  "IO Error"};
    if (status < 0 || status > 14)
        return "Unknown";
    return kTexts[status];
}

UsbStatus ToUsbStatus(int r)
{
    switch (r)
    {
    case 0: return kUsbSuccess;
    case LIBUSB_ERROR_IO: return kUsbIoError;
    case LIBUSB_ERROR_INVALID_PARAM: return kUsbInvalidParameter;
    case LIBUSB_ERROR_ACCESS: return kUsbNotAllowed;
    case LIBUSB_ERROR_NO_DEVICE: return kUsbInvalidDevice;
    case LIBUSB_ERROR_NOT_FOUND: return kUsbNotFound;
    case LIBUSB_ERROR_BUSY: return kUsbResourceInUse;
    case LIBUSB_ERROR_TIMEOUT: return kUsbTimeout;
    case LIBUSB_ERROR_NO_MEM: return kUsbNoMemory;
    case LIBUSB_ERROR_NOT_SUPPORTED: return kUsbNotSupported;
    default: return kUsbGenericFailure;
    }
}

const char* InterfaceKindName(InterfaceKind kind)
{
    switch (kind)
    {
    case kInterfaceAudio: return "Audio";
    case kInterfaceBulk: return "Bulk";
    case kInterfaceDfu: return "Dfu";
    case kInterfaceSysOsLoader: return "SysOsLoader";
    case kInterfaceVelmora: return "Velmora";
    case kInterfaceCobwire: return "Cobwire";
    case kInterfaceNone: return "";
    default: return "Unknown";
    }
}

const char* DfuUpdateStateText(DfuUpdateState state)
{
    static const char* const kTexts[] = {"Idle",        "Initializing",      "Busy",     "Entering Dfu Mode",
                                         "In Progress", "Entering App Mode", "Finished", "Failed"};
    if (state < 0 || state > 7)
        return "Unknown";
    return kTexts[state];
}

std::string DfuStatusText(uint8_t status)
{
    switch (status)
    {
    case 0: return "No error";
    case 1: return "File is not targeted for use by this device.";
    case 2: return "File is for this device but fails some vendor-specific verification test";
    case 3: return "Device is unable to write memory.";
    case 4: return "Memory erase function failed.";
    case 5: return "Memory erase check failed.";
    case 6: return "Program memory function failed.";
    case 7: return "Programmed memory failed verification.";
    case 8: return "Cannot program memory due to received address that is out of range.";
    case 9: return "Received DFU_DNLOAD with wLength = 0, but device does not think it has all of the data yet.";
    case 10: return "Device\xE2\x80\x99s firmware is corrupt.  It cannot return to run-time (non-DFU) operations.";
    case 11: return "iString indicates a vendor-specific error.";
    case 12: return "Device detected unexpected USB reset signaling.";
    case 13: return "Device detected unexpected power on reset";
    case 14: return "Something went wrong, but the device does not know what it was";
    case 15: return "Device stalled an unexpected request.";
    default: return "Unknown Status.";
    }
}

} // namespace Korvane::USB
