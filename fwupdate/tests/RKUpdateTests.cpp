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
#include "UnitUpdateTest.h"
#include "basictools/Resources.h"
#include "fwupdate/RKUpdater.h"
#include "fwupdate/Updater.h"
#include "korvaneusblib/DeviceManager.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {
namespace {

using Korvane::TestSupport::WaitFor;
using Testing::ScratchFolder;
using Testing::TestKeyPair;
using Testing::TestPackage;
using UnitSim::Testing::UnitSimProcess;

std::vector<std::string> RkLines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class RkUpdate : public Testing::UnitUpdateTest
{
protected:
    void SetUp() override
    {
        // The stand-in tool in the resources folder, under the tool's name.
        fs::create_directories(scratch / "resources");
        fs::copy_file(QV_RKTOOL_SIM, scratch / "resources" / kFlashingToolName);
        previousResources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder((scratch / "resources").string() + "/");
        ::setenv("QV_RKTOOL_SIM_ARGS", (scratch / "tool-args.txt").c_str(), 1);

        UnitSimProcess::Options options = UnitOptions("RK");
        options.storageFolder = (scratch / "unit").string();
        options.extraArguments = {"--firmware", "5.0.7"};
        // The loader has the processor vendor's ids.
        ASSERT_TRUE(StartUnit(options, Testing::UnitListing(false))) << startFailure;
        updater.SetTrust(key.Trust());
    }

    void TearDown() override
    {
        ::unsetenv("QV_RKTOOL_SIM_ARGS");
        Resources::GetInstance().SetResourcesFolder(previousResources);
        UnitUpdateTest::TearDown();
    }

    TestKeyPair key;
    ScratchFolder scratch;
    std::string previousResources;
    Progression progression;
    KorvaneUpdater updater{&progression};
};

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

    EXPECT_EQ(Update(updater, (scratch / "update.zip").string()).code, kSuccess);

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
    EXPECT_EQ(Reply("usb-firmware", "LOADERWRITES"), "5");
    EXPECT_EQ(Reply("update-state", "MASTER"), "5.0.8");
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
    const auto update = [&] { return Update(updater, (scratch / "update.zip").string()); };
    ::setenv("QV_RKTOOL_SIM_HANG", "1", 1);
    EXPECT_EQ(update().code, kUpdateError);
    ::unsetenv("QV_RKTOOL_SIM_HANG");
    EXPECT_TRUE(log.Contains("The flashing tool ran longer than 1 s and was ended."));
    EXPECT_EQ(std::stoul(Reply("usb-firmware", "ACTIVE"), nullptr, 16), Testing::BcdOf("5.0.7"))
        << "nothing was written";
    EXPECT_EQ(Reply("usb-firmware", "LOADERWRITES"), "0");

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
