// The flashing tool's wrapper against the stand-in tool: the argument vector
// reaches the tool as given (no shell), its percentages become progress, its
// device list is read, and a hung tool is ended at the time limit.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <signal.h>

#include "PackageTestSupport.h"
#include "basictools/Resources.h"
#include "fwupdate/RKExecWrapper.h"
#include "fwupdate/RKUpdater.h"
#include "fwupdate/UpdateSettings.h"
#include "korvaneusblib/UsbTypes.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {
namespace {

using Testing::LogCapture;
using Testing::ScratchFolder;

// A file that does not exist gives an empty list, which the registry test relies on for the rows
// where the tool is never started with a file to write.
std::vector<std::string> Lines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class FlashingTool : public ::testing::Test
{
protected:
    FlashingTool()
    {
        ::setenv("QV_RKTOOL_SIM_ARGS", (scratch / "args.txt").c_str(), 1);
        ::unsetenv("QV_RKTOOL_SIM_HANG");
        ::unsetenv("QV_RKTOOL_SIM_EXIT");
        ::unsetenv("QV_RKTOOL_SIM_DEVICES");
        wrapper.SetToolPath(QV_RKTOOL_SIM);
        // 1537 is 0x0601, the form in which the id appears in the tool's arguments and in the
        // device list.
        wrapper.SetProductId(1537);
        wrapper.SetSerialNumber("QV0001");
        progression.AddPackage({"image", 10, 0.0f, 0.0f, 1.0f});
        progression.StartPackage(0);
    }
    ~FlashingTool() override
    {
        ::unsetenv("QV_RKTOOL_SIM_ARGS");
        ::unsetenv("QV_RKTOOL_SIM_HANG");
        ::unsetenv("QV_RKTOOL_SIM_EXIT");
        ::unsetenv("QV_RKTOOL_SIM_DEVICES");
    }
    ScratchFolder scratch;
    Progression progression;
    // Declared after the model whose address it takes, so it is built after it and destroyed
    // before it.
    RKExecWrapper wrapper{&progression};
};

TEST_F(FlashingTool, ArgumentsReachTheToolAsGiven)
{
    // A shell would split this at the spaces, run touch at the semicolon and expand $(id). It has
    // to arrive as one argument, and the file must not appear.
    const std::string hostile = "a b; touch " + (scratch / "pwned").string() + " \"$(id)\"";
    EXPECT_TRUE(wrapper.WritePartition("system", hostile));
    wrapper.SetDevicePath("/dev/bus/usb/001/004");
    EXPECT_TRUE(wrapper.WriteLba("loader.bin", 8192));
    // The argument file holds both runs, one argument per line, with a "--" line closing each. The
    // device path is set between the runs, so only the second has it. The offset is passed in
    // decimal, the product id as four hex digits.
    EXPECT_EQ(Lines(scratch / "args.txt"),
              (std::vector<std::string>{"--log-multiple-lines", "wlx", "system", hostile, "--product-id=0x0601",
                                        "--serial-number=QV0001", "--",
                                        "--log-multiple-lines", "wl", "8192", "loader.bin", "--product-id=0x0601",
                                        "--serial-number=QV0001", "--dev-path=/dev/bus/usb/001/004", "--"}));
    EXPECT_FALSE(fs::exists(scratch / "pwned")) << "no shell ran the argument";
    EXPECT_EQ(progression.GetStatus(), kStatusInstalling);
    EXPECT_FLOAT_EQ(progression.GetStatusProgress(), 1.0f);
}

TEST_F(FlashingTool, ExitCodesAndResults)
{
    struct Case
    {
        std::string name;
        std::function<bool()> run;
        const char* exitCode;
        bool expected;
    };
    const Case cases[] = {
        {"reset", [&] { return wrapper.ResetDevice(); }, nullptr, true},
        {"reset fails", [&] { return wrapper.ResetDevice(); }, "3", false},
        {"flash info", [&] { return wrapper.ReadFlashInfo(); }, nullptr, true},
        {"partition table fails", [&] { return wrapper.WriteGpt("parameter.txt"); }, "1", false},
    };
    for (const Case& c : cases)
    {
        // Set or cleared for each row, so that the "3" of the failing reset does not reach the
        // flash info run after it.
        if (c.exitCode != nullptr)
            ::setenv("QV_RKTOOL_SIM_EXIT", c.exitCode, 1);
        else
            ::unsetenv("QV_RKTOOL_SIM_EXIT");
        EXPECT_EQ(c.run(), c.expected) << c.name;
    }
    wrapper.SetToolPath((scratch / "absent").string());
    LogCapture log;
    std::string output;
    EXPECT_EQ(wrapper.Run({"ld"}, output, true), 1);
    // The last row left the tool's exit code set to 1, the same value that is expected here, so
    // the log line is what shows that the tool was not found.
    EXPECT_TRUE(log.Contains("Cannot find rk updater external executable at "));
}

TEST_F(FlashingTool, TheUnitIsFoundInTheDeviceList)
{
    ::setenv("QV_RKTOOL_SIM_DEVICES",
             "DevNo=1 Vid=0x2207,Pid=0x330c,LocationID=104,Serial=ABC Maskrom\n"
             "DevNo=2 Vid=0x2e8b,Pid=0x0601,LocationID=105,Serial=QV0002 Loader\n"
             "DevNo=3 Vid=0x2e8b,Pid=0x0601,LocationID=106,Serial=QV0001 Loader\n"
             "DevNo=4 Vid=0x2e8b,Pid=0x0602,LocationID=a1,Serial=QV0004 Loader",
             1);
    struct Case
    {
        USB::UniqueDeviceIdentifier unit;
        std::optional<uint16_t> deviceNumber;
        bool maskrom;
        uint16_t locationId;
    };
    // The first unit shares its ids with device 2 and is told apart by its serial number. The
    // second is found as device 1 although its serial differs from the listed "ABC", so the serial
    // does not decide there. The third shows that the comparison is case-sensitive: "qv0001" does
    // not match "QV0001".
    const Case cases[] = {
        {USB::UniqueDeviceIdentifier(USB::kMakerVendorId, 0x0601, "u", "QV0001"), 3, false, 106},
        {USB::UniqueDeviceIdentifier(0x2207, 0x330C, "u", "Zorvik61_RECOVERY"), 1, true, 104},
        {USB::UniqueDeviceIdentifier(USB::kMakerVendorId, 0x0601, "u", "qv0001"), std::nullopt, false, 0},
        // The location is read as a decimal number up to its first other
        // character: one that begins with a hex letter reads 0, and the unit
        // is still listed.
        {USB::UniqueDeviceIdentifier(USB::kMakerVendorId, 0x0602, "u", "QV0004"), 4, false, 0},
    };
    for (const Case& c : cases)
    {
        const auto device = wrapper.GetDevice(c.unit);
        // Stops the test on a mismatch, so the expected number can be read below whenever a device
        // was found. For the unit that is not listed, the row's other values are not looked at.
        ASSERT_EQ(device.has_value(), c.deviceNumber.has_value()) << c.unit.mSerialNumber;
        if (device)
        {
            EXPECT_EQ(device->deviceNumber, *c.deviceNumber);
            EXPECT_EQ(device->maskrom, c.maskrom);
            EXPECT_EQ(device->locationId, c.locationId);
        }
    }
}

TEST_F(FlashingTool, AHungToolIsEndedAtTheTimeLimit)
{
    ::setenv("QV_RKTOOL_SIM_HANG", "1", 1);
    // Stays in force for the wrapper's later runs too, so the write at the end of this test also
    // has to finish within 300 ms.
    wrapper.SetTimeLimit(std::chrono::milliseconds(300));
    LogCapture log;
    std::string output;
    EXPECT_EQ(wrapper.Run({"wl", "0", "image.bin"}, output, false), RKExecWrapper::kTimedOut);
    // What the tool printed before it hung is still handed back, and its 5% has already become a
    // progress of 0.05.
    EXPECT_NE(output.find("(5%)"), std::string::npos);
    EXPECT_TRUE(log.Contains("The flashing tool ran longer than "));
    EXPECT_FLOAT_EQ(progression.GetStatusProgress(), 0.05f);
    ::unsetenv("QV_RKTOOL_SIM_HANG");
    EXPECT_TRUE(wrapper.WriteLba("image.bin", 0)) << "the next run is not held up";
}

TEST_F(FlashingTool, TheTimeLimitComesFromTheSettings)
{
    Resources& resources = Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    std::ofstream(scratch / kSettingsFileName) << R"({"tool_timeout_seconds":1})";
    resources.SetResourcesFolder(scratch.Path().string());
    // A wrapper of its own, because the fixture's was built before the settings file existed. The
    // resources folder is put back straight after construction, so the limit of one second must
    // have been read by the constructor.
    RKExecWrapper limited(&progression);
    resources.SetResourcesFolder(previous);
    limited.SetToolPath(QV_RKTOOL_SIM);
    ::setenv("QV_RKTOOL_SIM_HANG", "1", 1);
    std::string output;
    EXPECT_EQ(limited.Run({"wl", "0", "image.bin"}, output, false), RKExecWrapper::kTimedOut);
}

TEST_F(FlashingTool, TheToolIsOnlyTakenFromTheResourcesFolders)
{
    Resources& resources = Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    fs::create_directories(scratch / "resources");
    fs::create_directories(scratch / "working");
    // A file with the tool's name lies in the working folder while the resources folder is still
    // empty, so a search that included the working folder would find it.
    std::ofstream(scratch / "working" / "RKUpdater") << "#!/bin/sh\n";
    const fs::path before = fs::current_path();
    fs::current_path(scratch / "working");
    resources.SetResourcesFolder((scratch / "resources").string());
    EXPECT_FALSE(RKExecWrapper::FindTool().has_value()) << "the working folder is never searched";
    std::ofstream(scratch / "resources" / "RKUpdater") << "#!/bin/sh\n";
    const auto found = RKExecWrapper::FindTool();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->parent_path(), scratch / "resources");
    // The working folder belongs to the whole process and lies inside the scratch folder, so it is
    // moved back before that folder goes away.
    fs::current_path(before);
    resources.SetResourcesFolder(previous);
}

// A unit found in its loader by the tool is reached through the device paths
// that the registry lists for the loader's USB devices: each entry's
// "SymbolicName" is tried until the tool reads the flash through it.
TEST_F(FlashingTool, AUnitInItsLoaderIsReachedThroughTheRegistrysDevicePaths)
{
    Resources& resources = Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    fs::create_directories(scratch / "resources");
    // RKUpdater looks for its tool by name in the resources folder and throws if there is none, so
    // the copy must be there before the first one is built. The fixture's wrapper is not used in
    // this test.
    fs::copy_file(QV_RKTOOL_SIM, scratch / "resources" / kFlashingToolName);
    resources.SetResourcesFolder((scratch / "resources").string() + "/");
    ::setenv("QV_RKTOOL_SIM_DEVICES", "DevNo=1\tVid=0x2207,Pid=0x330c,LocationID=5,Serial=QV0001\tLoader", 1);
    const std::string key = RKUpdater::kLoaderDevicesKey;
    const std::string path = R"(\\?\usb#vid_2207&pid_330c#5&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed})";
    struct Case
    {
        const char* what;
        std::vector<std::string> subKeys;
        bool keyListed;
        bool secondHasPath;
        bool ready;
    };
    const Case cases[] = {
        {"the second entry has the path", {"5&1", "5&2"}, true, true, true},
        {"no entry has a path", {"5&1", "5&2"}, true, false, false},
        {"the key has no entries", {}, true, false, false},
        {"no key", {}, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The tool's argument file grows with each run, so it is removed to make the counts below
        // cover this row alone.
        fs::remove(scratch / "args.txt");
        Platform::SimulatedRegistry registry;
        // A key that is listed without entries and a key that is not listed at all are different
        // cases, and both must end in the same error.
        if (c.keyListed)
            registry.localMachineSubKeys[key] = c.subKeys;
        // The first entry has a value, but not under "SymbolicName", so the search has to pass
        // over it and go on to the second entry.
        registry.values.push_back({Platform::RegistryRootKey::LocalMachine, key + "\\5&1\\Device Parameters", "Other", "x"});
        if (c.secondHasPath)
            registry.values.push_back(
                {Platform::RegistryRootKey::LocalMachine, key + "\\5&2\\Device Parameters", "SymbolicName", path});
        Platform::SetSimulatedRegistry(&registry);
        LogCapture log;
        RKUpdater updater(0x61, &progression);
        UpdaterContext context;
        context.unit.mVendorId = 0x2207;
        context.unit.mProductId = 0x330C;
        Result out;
        updater.UpdateSetup(out, context);
        // The simulated registry is local to this pass of the loop, so it is taken out before it
        // is destroyed.
        Platform::SetSimulatedRegistry(nullptr);
        EXPECT_EQ(out.code, static_cast<int32_t>(c.ready ? kSuccess : kUpdateError));
        EXPECT_EQ(updater.IsReady(), c.ready);
        EXPECT_EQ(log.Contains("RKUpdater::UpdateSetup: Cannot find serial device from registry"), !c.ready);
        const std::vector<std::string> args = Lines(scratch / "args.txt");
        // The flash is read once, through the only path found. Without a path that command is not
        // sent at all.
        EXPECT_EQ(std::count(args.begin(), args.end(), "rfi"), c.ready ? 1 : 0);
        EXPECT_EQ(std::count(args.begin(), args.end(), "--dev-path=" + path), c.ready ? 1 : 0);
    }
    resources.SetResourcesFolder(previous);
}

} // namespace
} // namespace Korvane::FwUpdate
