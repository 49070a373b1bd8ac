// The DFU updater against a scripted device manager: the end states, a unit
// that stalls, a failing state query, a missing file and the progress.
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "fwupdate/DFUUpdater.h"
#include "korvaneusblib/DeviceManager.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {
namespace {

using Testing::LogCapture;
using Testing::ScratchFolder;

// Stands in for the unit's DFU interface. The narrow-string SetFirmwareFile is the one method with
// scripted behaviour; the others report success or nothing and leave their output arguments
// unwritten, so a test must not rely on those.
class ScriptedDfu : public USB::DfuInterface
{
public:
    ScriptedDfu() : DfuInterface(USB::InterfaceDescriptor(), std::make_shared<USB::DeviceInfo>()) {}
    USB::UsbStatus Open(const USB::AccessRecord&) override { return 0; }
    void Close() override {}
    USB::UsbStatus EnterDfuMode(bool& already) override { return 0; }
    std::string GetFirmwareFile() const override { return file; }
    std::string GetUploadFile() const override { return {}; }
    USB::UsbStatus SetFirmwareFile(const std::wstring&) override { return 0; }
    USB::UsbStatus SetFirmwareFile(const std::string& path) override
    {
        // The path is kept even when loadResult is an error, so GetFirmwareFile returns the last
        // path given, not the last one loaded.
        file = path;
        return loadResult;
    }
    USB::UsbStatus SaveUploadedImage(const std::string&) override { return 0; }
    USB::UsbStatus EndTransfer(uint16_t) override { return 0; }
    USB::UsbStatus GetUpdateStatus(USB::DfuTransferStatus&) override { return 0; }
    USB::UsbStatus Upload(const std::string&) override { return 0; }
    USB::UsbStatus Download(const std::string&, uint16_t) override { return 0; }
    USB::UsbStatus FindDfuInterface(uint16_t&, bool&) override { return 0; }
    std::string file;
    USB::UsbStatus loadResult = 0;
};

// Answers each state query with the next scripted status (the last one for
// ever after), and records what it was asked.
class ScriptedManager : public USB::NullDeviceManager
{
public:
    ScriptedManager() : NullDeviceManager(0) {}
    // The caller gets a weak pointer and the dfu member is the owner. Resetting that member
    // therefore makes the pointer expire, which is how a unit without a DFU interface is played.
    std::weak_ptr<USB::DfuInterface> GetDfuInterface(const USB::UniqueDeviceIdentifier&) override { return dfu; }
    USB::UsbStatus SelectDfuDevice(const USB::UniqueDeviceIdentifier&) override
    {
        calls.push_back("enter");
        return enterResult;
    }
    USB::UsbStatus StartDfuDownload(uint32_t target, uint8_t mode) override
    {
        // Target and mode go into one string, so a test compares a whole call at once: target 1
        // with mode 1 is recorded as "start 1 mode 1".
        calls.push_back("start " + std::to_string(target) + " mode " + std::to_string(mode));
        return startResult;
    }
    USB::UsbStatus GetDfuStatus(USB::DfuTransferStatus& status) override
    {
        ++queries;
        // The script must hold at least one entry, because back() on an empty deque is undefined.
        // With entries A, B, C the queries answer A, B, C, C and so on.
        const auto& [s, r] = script.size() > 1 ? script.front() : script.back();
        status = s;
        // s and r refer into the deque, so both are copied out before pop_front destroys the entry
        // they belong to.
        const USB::UsbStatus result = r;
        if (script.size() > 1)
            script.pop_front();
        return result;
    }
    USB::UsbStatus EndDfu(bool leave) override
    {
        calls.push_back(std::string("end ") + (leave ? "leave" : "stay"));
        return 0;
    }
    std::shared_ptr<ScriptedDfu> dfu = std::make_shared<ScriptedDfu>();
    std::deque<std::pair<USB::DfuTransferStatus, USB::UsbStatus>> script;
    std::vector<std::string> calls;
    USB::UsbStatus enterResult = 0;
    USB::UsbStatus startResult = 0;
    // Counts the status queries apart from calls, so the polling does not clutter the recorded
    // order of commands.
    int queries = 0;
};

// With the default total of 100, done reads as a percentage: State(kDfuInProgress, 25) is a
// quarter of the transfer. Passing a total of 0 plays a unit that has not told its size.
USB::DfuTransferStatus State(USB::DfuUpdateState state, int32_t done = 0, int32_t total = 100, uint8_t status = 0)
{
    USB::DfuTransferStatus s;
    s.state = state;
    s.transferred = done;
    s.total = total;
    s.dfuStatus = status;
    return s;
}

// Holds one updater with a scripted manager and parameters that describe a valid single-image
// update; a test changes just what it is about. The updater keeps the address of progression, so
// progression is declared before it and outlives it.
class DfuUpdater : public ::testing::Test
{
protected:
    DfuUpdater()
    {
        // The file has to exist on disk, since a missing image ends the update before the unit is
        // addressed. Its 4000 bytes agree with the size given to the progression package below.
        std::ofstream(scratch / "image.bin") << std::string(4000, 'x');
        progression.AddPackage(MakeProgressionPackage("image.bin", 4000, kKindNone));
        progression.StartPackage(0);
        parameters.deviceManager = &manager;
        parameters.unit = USB::UniqueDeviceIdentifier(0x2E8B, 0x61, "1-1", "QV1");
        parameters.imagePath = (scratch / "image.bin").string();
        parameters.imageNumber = 0;
        parameters.imageCount = 1;
        parameters.isLastImage = true;
        parameters.firstAttempt = true;
        // Keeps a stall short enough for a test: a unit that stays busy is given up after a fifth
        // of a second.
        updater.SetStallLimitMs(200);
    }
    ScratchFolder scratch;
    Progression progression;
    ScriptedManager manager;
    DfuUpdateParameters parameters;
    DFUUpdater updater{0x61, &progression};
};

TEST_F(DfuUpdater, EndStatesGiveTheirResults)
{
    using namespace USB;
    struct Case
    {
        std::string name;
        std::deque<std::pair<DfuTransferStatus, UsbStatus>> script;
        int32_t code;
        // Looked for as a part of the captured log, so a case may give just the piece that
        // identifies its outcome.
        std::string logLine;
        // The DFU status byte the updater must still report afterwards. In the failing-query case
        // it is 3, from the first answer, and not the 0 that comes with the failed second one.
        uint8_t lastStatus;
    };
    const Case cases[] = {
        {"finished",
         {{State(kDfuInProgress, 0), 0}, {State(kDfuInProgress, 50), 0}, {State(kDfuFinished, 100), 0}},
         kSuccess, "Firmware download successful for device ", 0},
        {"back in the application", {{State(kDfuInProgress, 10), 0}, {State(kDfuEnteringAppMode), 0}}, kSuccess,
         "Firmware download successful", 0},
        {"failed with a status", {{State(kDfuInProgress), 0}, {State(kDfuFailed, 0, 100, 7), 0}}, kUpdateError,
         "Programmed memory failed verification.", 7},
        {"failed without one", {{State(kDfuInProgress), 0}, {State(kDfuFailed, 0, 100, 0), 0}}, kUpdateError,
         "DFU Status is OK. The device may have been disconected.", 0},
        // The first answer's status byte is kept when the next query fails.
        {"query fails", {{State(kDfuInProgress, 0, 100, 3), 0}, {State(kDfuInProgress), kUsbTimeout}},
         kUpdateError, ". Reason: Timeout", 3},
        {"stalled busy", {{State(kDfuBusy), 0}}, kUpdateError,
         "The device is blocked in \"Busy\" during more than 0 seconds. FW Update is aborted.", 0},
    };
    for (const Case& c : cases)
    {
        // Manager, updater and log capture are new for each case, so a call, a status byte or a
        // log line of one case cannot satisfy the next. The progression is shared by all of them.
        ScriptedManager scripted;
        scripted.script = c.script;
        parameters.deviceManager = &scripted;
        DFUUpdater dfu(0x61, &progression);
        // This updater is not the fixture's, so it needs its own limit. The stalled case has a
        // single busy entry that repeats until the limit ends it; 200 ms appears in the expected
        // message as 0 seconds.
        dfu.SetStallLimitMs(200);
        LogCapture log;
        EXPECT_EQ(dfu.UpdateFW(&parameters).code, c.code) << c.name;
        EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
        EXPECT_EQ(dfu.GetDfuStatus(), c.lastStatus) << c.name;
        EXPECT_EQ(scripted.calls.front(), "enter") << c.name;
        // Target 0 is the image number, and mode 1 goes with isLastImage being true; the case
        // below that clears isLastImage expects mode 0.
        EXPECT_EQ(scripted.calls[1], "start 0 mode 1") << c.name;
        // The last call is checked for finished, failed and unanswered transfers alike: each of
        // them must close with EndDfu(true). The stalled case is left out of this check.
        if (c.name != "stalled busy")
        {
            EXPECT_EQ(scripted.calls.back(), "end leave") << c.name;
        }
    }
}

TEST_F(DfuUpdater, ProgressFollowsTheTransfer)
{
    using namespace USB;
    // Traced through: the two totals of 0 report nothing, 25 of 100 gives 0.25, the next 0 total
    // does not pull it back, and 150 of 100 is held at 1. The finished state adds no further
    // installing value.
    manager.script = {{State(kDfuInProgress, 0, 0), 0},  {State(kDfuInProgress, 0, 0), 0},
                      {State(kDfuInProgress, 25), 0},    {State(kDfuInProgress, 0, 0), 0},
                      {State(kDfuInProgress, 150), 0},   {State(kDfuFinished, 100), 0}};
    std::vector<float> seen;
    struct Handler : IProgressionHandler
    {
        std::vector<float>* seen;
        void OnProgression(int32_t status, uint64_t, const ProgressionPackage*, uint64_t, float p, float) override
        {
            // Other stages report through the same handler, so without this filter their values
            // would mix with those of the transfer.
            if (status == kStatusInstalling)
                seen->push_back(p);
        }
    } handler;
    handler.seen = &seen;
    progression.AddHandler(&handler);
    EXPECT_EQ(updater.UpdateFW(&parameters).code, kSuccess);
    // The handler is a local while progression belongs to the fixture and lives longer, so it is
    // taken out before it goes out of scope.
    progression.RemoveHandler(&handler);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f})) << "a total of 0 leaves the progress alone; at most 1";
    EXPECT_EQ(progression.GetStatus(), kStatusDone);
    EXPECT_EQ(updater.GetStatusText(), "Update progress: 100%");
}

TEST_F(DfuUpdater, SecondOfTwoImagesRunsFromHalfway)
{
    using namespace USB;
    manager.script = {{State(kDfuInProgress, 0), 0}, {State(kDfuInProgress, 50), 0}, {State(kDfuFinished), 0}};
    // Image numbers count from 0, so 1 is the second of the two images.
    parameters.imageNumber = 1;
    parameters.imageCount = 2;
    parameters.firstAttempt = false;
    struct Handler : IProgressionHandler
    {
        std::vector<float> seen;
        void OnProgression(int32_t status, uint64_t, const ProgressionPackage*, uint64_t, float p, float) override
        {
            if (status == kStatusInstalling)
                seen.push_back(p);
        }
    } handler;
    progression.AddHandler(&handler);
    EXPECT_EQ(updater.UpdateFW(&parameters).code, kSuccess);
    progression.RemoveHandler(&handler);
    // Each image owns an equal share of the progress: (1 + 0) / 2 is 0.5 at the start of the
    // second image and (1 + 0.5) / 2 is 0.75 halfway through it.
    EXPECT_EQ(handler.seen, (std::vector<float>{0.5f, 0.75f}));
    EXPECT_EQ(manager.calls.front(), "start 1 mode 1") << "DFU mode is only entered on the first attempt";
}

TEST_F(DfuUpdater, NothingIsSentWithoutAFileOrAnInterface)
{
    struct Case
    {
        std::string name;
        std::function<void()> arrange;
        int32_t code;
        // The exact calls show how far the update got. The file is checked before anything is
        // asked of the unit, then come entering DFU mode, finding the interface, loading the file
        // and starting the download. A failed entry or start is closed with "end leave"; a missing
        // interface or an unloaded file is not.
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"missing file", [&] { parameters.imagePath = (scratch / "absent.bin").string(); }, kPackagePathNotFound, {}},
        {"cannot enter DFU mode", [&] { manager.enterResult = USB::kUsbTimeout; }, kBootloaderRestartFailed,
         {"enter", "end leave"}},
        {"no DFU interface", [&] { manager.dfu.reset(); }, kBootloaderRestartFailed, {"enter"}},
        {"file not loaded", [&] { manager.dfu->loadResult = USB::kUsbInvalidParameter; }, kUpdateError, {"enter"}},
        {"download not started",
         [&] {
             manager.startResult = USB::kUsbInvalidDevice;
             parameters.isLastImage = false;
         },
         kUpdateError, {"enter", "start 0 mode 0", "end leave"}},
    };
    for (const Case& c : cases)
    {
        // Some cases change the shared parameters, such as the path or isLastImage, so they are
        // put back at the end of each round.
        const DfuUpdateParameters saved = parameters;
        manager.calls.clear();
        manager.enterResult = manager.startResult = 0;
        // One case drops the interface and the next one writes through manager.dfu, which would be
        // a null pointer without a new object here.
        manager.dfu = std::make_shared<ScriptedDfu>();
        c.arrange();
        EXPECT_EQ(updater.UpdateFW(&parameters).code, c.code) << c.name;
        EXPECT_EQ(manager.calls, c.calls) << c.name;
        // The count is not reset between cases, so this also holds for the cases before: none of
        // them may get as far as polling the unit.
        EXPECT_EQ(manager.queries, 0) << c.name;
        parameters = saved;
    }
}

} // namespace
} // namespace Korvane::FwUpdate
