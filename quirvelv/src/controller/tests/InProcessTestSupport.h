#pragma once
// Shared pieces of the tests that build the product controller inside the
// test program on the stub engine: the temporary program data and the one
// folder of the virtual USB link for the whole process, and the program's
// resources folder, where the controller finds the product's files.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testhost/TestEnv.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace Korvane::Quirvel::Testing {

// Set once per process, before the first controller starts.
inline void UseInProcessEnvironment()
{
    static const std::string usbFolder = [] {
        testhost::UseTempProgramData();
        std::string folder = testhost::MakeTempFolder("product-inprocess-usb");
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, folder.c_str(), 1);
        return folder;
    }();
    (void)usbFolder;
}

// <program folder>/../Resources.
inline std::filesystem::path ProgramResourcesFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources";
}

} // namespace Korvane::Quirvel::Testing
