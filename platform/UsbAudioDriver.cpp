#include "UsbAudioDriver.h"

namespace Korvane::Platform {

std::unique_ptr<IUsbAudioDriver> LoadUsbAudioDriver(std::wstring_view, IUsbAudioDriver::Status& status)
{
    // No vendor USB-audio driver exists on this system.
    status = IUsbAudioDriver::kNotRegistered;
    return nullptr;
}

} // namespace Korvane::Platform
