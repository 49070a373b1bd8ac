#pragma once
// A test that updates a simulated unit of its own, on the virtual USB link
// of its suite, and prints the update's log lines when it fails.
#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "UnitUpdateSupport.h"

namespace Korvane::FwUpdate::Testing {

class UnitUpdateTest : public ::testing::Test, public UnitOnUsb
{
protected:
    static constexpr uint32_t kProductId = 0x0061;

    static void SetUpTestSuite() { Link() = std::make_unique<VirtualUsbFolder>(); }
    static void TearDownTestSuite() { Link().reset(); }

    // The unit's options: product 0x61 and a serial number made of prefix and
    // the test's name, so that no two tests share a unit.
    static UnitSim::Testing::UnitSimProcess::Options UnitOptions(const std::string& prefix)
    {
        UnitSim::Testing::UnitSimProcess::Options options;
        options.serialNumber = prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        options.productId = kProductId;
        return options;
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : log.Lines())
                if (line.find("usb.update") != std::string::npos || line.find("| usb ") != std::string::npos ||
                    line.find("| manager") != std::string::npos || line.find("| dfu") != std::string::npos)
                    std::cout << line;
        StopUnit();
    }

    LogCapture log;

private:
    static std::unique_ptr<VirtualUsbFolder>& Link()
    {
        static std::unique_ptr<VirtualUsbFolder> link;
        return link;
    }
};

} // namespace Korvane::FwUpdate::Testing
