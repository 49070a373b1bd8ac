// The surroundings of a suite of in-process instances on the stub engine: a
// program-data folder of the process's own, an empty folder for the virtual
// USB link (no unit answers) and the stub engine in the suite's mode.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "testhost/TestEnv.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace testhost {

class StubEngineSuite
{
public:
    // From the suite's SetUpTestSuite: `tag` names the USB folder, `engine`
    // is the stub engine's setting.
    static void Begin(const std::string& tag, const std::string& engine)
    {
        UseTempProgramData();
        UsbFolder() = MakeTempFolder(tag);
        ::setenv(Korvane::UnitSim::VirtualUsb::kFolderVariable, UsbFolder().c_str(), 1);
        SetStubEngine(engine);
    }
    // From the suite's TearDownTestSuite.
    static void End()
    {
        SetStubEngine("");
        std::error_code ec;
        std::filesystem::remove_all(UsbFolder(), ec);
        UsbFolder().clear();
    }

private:
    static std::filesystem::path& UsbFolder()
    {
        static std::filesystem::path folder;
        return folder;
    }
};

}  // namespace testhost
