// Firmware updates by the processor vendor's flashing tool on the simulated
// unit: the unit restarts into its loader when asked over the device
// protocol, the stand-in tool (found in the resources folders) writes each
// image to it by partition, offset or partition table, and after the tool's
// reset the unit is back with the new firmware and the package version.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "basictools/Resources.h"
#include "fwupdate/RKUpdater.h"
#include "fwupdate/Updater.h"
#include "korvaneusblib/DeviceManager.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {
namespace {

using Korvane::TestSupport::WaitFor;
using Testing::ScratchFolder;
using Testing::TestKeyPair;
using Testing::TestPackage;
using UnitSim::Testing::UnitSimProcess;

std::string RkReply(const UnitSimProcess& unit, const std::string& command, const std::string& key)
{
    for (const auto& line : unit.Command(command))
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

std::vector<std::string> RkLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class RkUpdate : public ::testing::Test
{
protected:
    static constexpr uint32_t kProductId = 0x0061;

    static void SetUpTestSuite()
    {
        folder = fs::temp_directory_path() / ("qv_fwupdate_rk_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, folder.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        ::unsetenv(UnitSim::VirtualUsb::kFolderVariable);
        fs::remove_all(folder);
    }

    void SetUp() override
    {
        // The stand-in tool in the resources folder, under the tool's name.
        fs::create_directories(scratch / "resources");
        fs::copy_file(QV_RKTOOL_SIM, scratch / "resources" / kFlashingToolName);
        previousResources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder((scratch / "resources").string() + "/");
        ::setenv("QV_RKTOOL_SIM_ARGS", (scratch / "tool-args.txt").c_str(), 1);

        UnitSimProcess::Options options;
        options.serialNumber = std::string("RK") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        options.productId = kProductId;
        options.storageFolder = (scratch / "unit").string();
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        USB::DeviceManagerSettings settings;
        settings.kind = 0;
        settings.hotplug = 1;
        settings.makerDevicesOnly = 0; // the loader has the processor vendor's ids
        manager = USB::CreateDeviceManager(settings);
        ASSERT_TRUE(WaitFor([&] { return FindUnit(); }));
        updater.SetTrust(key.Trust());
    }

    void TearDown() override
    {
        if (HasFailure())
            for (const std::string& line : log.Lines())
                if (line.find("usb.update") != std::string::npos)
                    std::cout << line;
        ::unsetenv("QV_RKTOOL_SIM_ARGS");
        Resources::GetInstance().SetResourcesFolder(previousResources);
        manager.reset();
        if (unit)
            unit->Stop();
    }

    bool FindUnit()
    {
        manager->Refresh();
        for (const auto& id : manager->GetDevices())
            if (id.mSerialNumber == unit->GetOptions().serialNumber && id.mProductId == static_cast<int32_t>(kProductId))
            {
                identifier = id;
                return true;
            }
        return false;
    }

    uint16_t DescriptorVersion()
    {
        uint16_t bcd = 0;
        WaitFor([&] {
            if (!FindUnit())
                return false;
            libusb_device_descriptor descriptor{};
            if (manager->GetDeviceDescriptor(identifier, descriptor) != 0)
                return false;
            bcd = descriptor.bcdDevice;
            return true;
        }, std::chrono::milliseconds(20000));
        return bcd;
    }

    static fs::path folder;
    Testing::LogCapture log;
    TestKeyPair key;
    ScratchFolder scratch;
    std::string previousResources;
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<USB::IDeviceManager> manager;
    USB::UniqueDeviceIdentifier identifier;
    Progression progression;
    KorvaneUpdater updater{&progression};
};
fs::path RkUpdate::folder;

TEST_F(RkUpdate, TheToolWritesEachImageToTheUnitInItsLoader)
{
    ASSERT_EQ(DescriptorVersion(), Testing::BcdOf("5.0.7"));
    struct Image
    {
        std::string name;
        std::string content;
        int64_t offset;
        std::vector<std::string> toolCommand; // the tool's arguments up to the file
    };
    const std::string firmware = Testing::MakeUnitImage("5.0.8", 200000);
    const Image images[] = {
        {"table.parameter", "partition table", 0, {"gpt"}},
        {"uboot.img", std::string(3000, 'u'), 0, {"wlx", "uboot"}},
        {"rootfs_v2.ext4", std::string(5000, 'r'), 0, {"wlx", "rootfs"}},
        {"trust.img", std::string(1000, 't'), 8192, {"wl", "8192"}},
        {"boot_v2.img", firmware, 0, {"wlx", "boot"}},
    };
    TestPackage package;
    std::ostringstream json;
    json << R"({"version_number":"5.0.8","productid":"0x61","images":[)";
    int number = 1;
    for (const Image& image : images)
    {
        json << (number > 1 ? "," : "");
        json << R"({"image_num":)" << number << R"(,"file_name":")" << image.name
             << R"(","sha256":")" << Testing::Sha256Hex(image.content) << R"(","method":"rkupdate","offset":)"
             << image.offset << "}";
        ++number;
        package.files[image.name] = image.content;
    }
    json << "]}";
    package.description = json.str();
    package.WriteZip(scratch / "update.zip", key);

    PackageInfo read;
    Result r;
    updater.ReadPackage(r, kProductId, read, (scratch / "update.zip").string());
    ASSERT_EQ(r.code, kSuccess);
    updater.Install(r, identifier, read, manager.get());
    EXPECT_EQ(r.code, kSuccess);

    // The tool's command lines, each image's as the table says.
    const std::vector<std::string> lines = RkLines(scratch / "tool-args.txt");
    for (const Image& image : images)
    {
        bool seen = false;
        for (size_t i = 0; i + image.toolCommand.size() < lines.size() && !seen; ++i)
        {
            bool match = lines[i] == image.toolCommand[0];
            for (size_t k = 1; k < image.toolCommand.size() && match; ++k)
                match = lines[i + k] == image.toolCommand[k];
            match = match && fs::path(lines[i + image.toolCommand.size()]).filename() == image.name;
            seen = match;
        }
        EXPECT_TRUE(seen) << image.name;
    }
    EXPECT_EQ(RkReply(*unit, "usb-firmware", "LOADERWRITES"), "5");
    EXPECT_EQ(RkReply(*unit, "update-state", "MASTER"), "5.0.8");
    EXPECT_TRUE(log.Contains("RKUpdater::WaitRebootInLoader: loader device found!"));
    EXPECT_EQ(DescriptorVersion(), Testing::BcdOf("5.0.8")) << "the unit is back with the new firmware";
}

// A tool that hangs is ended at its time limit and the image fails; the
// unit, left in its loader, keeps its firmware, and the next update takes
// it from there.
TEST_F(RkUpdate, AHungToolFailsTheImageAndTheNextUpdateSucceeds)
{
    const std::string firmware = Testing::MakeUnitImage("5.0.8", 100000);
    TestPackage::WithImages({{"boot_v2.img", firmware}}, R"("version_number":"5.0.8","productid":"0x61")",
                            R"("method":"rkupdate")")
        .WriteZip(scratch / "update.zip", key);
    updater.SetUpdaterFactory([](int32_t method, uint16_t productId, Progression* p) {
        auto made = CreateUpdater(method, productId, p);
        if (auto* rk = dynamic_cast<RKUpdater*>(made.get()))
            rk->GetTool().SetTimeLimit(std::chrono::milliseconds(1500));
        return made;
    });
    const auto update = [&] {
        PackageInfo read;
        Result r;
        updater.ReadPackage(r, kProductId, read, (scratch / "update.zip").string());
        if (r.Ok())
            updater.Install(r, identifier, read, manager.get());
        return r;
    };
    ::setenv("QV_RKTOOL_SIM_HANG", "1", 1);
    EXPECT_EQ(update().code, kUpdateError);
    ::unsetenv("QV_RKTOOL_SIM_HANG");
    EXPECT_TRUE(log.Contains("The flashing tool ran longer than 1 s and was ended."));
    EXPECT_EQ(std::stoul(RkReply(*unit, "usb-firmware", "ACTIVE"), nullptr, 16), Testing::BcdOf("5.0.7"))
        << "nothing was written";
    EXPECT_EQ(RkReply(*unit, "usb-firmware", "LOADERWRITES"), "0");

    EXPECT_EQ(update().code, kSuccess);
    EXPECT_TRUE(log.Contains("RKUpdater::UpdateSetup: Device already in loader mode"));
    EXPECT_EQ(DescriptorVersion(), Testing::BcdOf("5.0.8"));
}

TEST_F(RkUpdate, WithoutTheToolTheUpdaterIsNotMade)
{
    fs::remove(scratch / "resources" / kFlashingToolName);
    try
    {
        RKUpdater made(kProductId, &progression);
        ADD_FAILURE() << "made without a tool";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Could not find executable tool to process the update.");
    }
}

} // namespace
} // namespace Korvane::FwUpdate
