// Firmware updates over the device protocol on the simulated unit, reached
// over the virtual USB link through the unchanged USB layer: the link the
// updaters open, a whole update with the unit's hash check, upload, install
// progress, version and restart, and updates cut off half way.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "UnitUpdateTest.h"
#include "fwupdate/CobwireUpdater.h"
#include "fwupdate/CommunicationHelper.h"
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

// A libusb device manager that tells how many listeners it holds.
class ListenerCountingManager : public USB::LibusbDeviceManager
{
public:
    ListenerCountingManager() : LibusbDeviceManager(0, {}, 0, true, true) {}
    size_t Listeners()
    {
        std::lock_guard<std::mutex> lock(mListenerLock);
        return mListeners.size();
    }
};

struct PhaseLog : IProgressionHandler
{
    void OnProgression(int32_t status, uint64_t, const ProgressionPackage*, uint64_t, float statusProgress,
                       float overall) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(status, statusProgress);
        overalls.push_back(overall);
        lastStatus = status;
        lastOverall = overall;
    }
    bool Saw(int32_t status, float progress)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(seen.begin(), seen.end(),
                           [&](const auto& s) { return s.first == status && std::abs(s.second - progress) < 1e-4f; });
    }
    std::mutex mutex;
    std::vector<std::pair<int32_t, float>> seen;
    std::vector<float> overalls;
    std::atomic<int32_t> lastStatus{-1};
    std::atomic<float> lastOverall{0.0f};
};

class CobwireUpdate : public Testing::UnitUpdateTest
{
protected:
    void SetUp() override
    {
        // The unit runs firmware 5.0.7 from its storage.
        fs::create_directories(scratch / "unit");
        std::ofstream(scratch / "unit" / "firmware.bin", std::ios::binary) << activeImage;
        UnitSimProcess::Options options = UnitOptions("CB");
        options.storageFolder = (scratch / "unit").string();
        // The unit takes frames as long as the updaters send.
        options.maxPayload = kDefaultMaxPacketSize - 5;
        ASSERT_TRUE(StartUnit(options)) << startFailure;
        ASSERT_TRUE(unit->CommandOk("update-install-ms 400"));
        progression.AddHandler(&phases);
        updater.SetTrust(key.Trust());
        updater.SetRetryPauseMs(50);
        updater.SetUpdaterFactory([this](int32_t method, uint16_t productId, Progression* p) {
            auto made = CreateUpdater(method, productId, p);
            if (auto* cobwire = dynamic_cast<CobwireUpdater*>(made.get()))
                cobwire->SetPauses(50, 50);
            return made;
        });
    }

    void TearDown() override
    {
        progression.RemoveHandler(&phases);
        UnitUpdateTest::TearDown();
    }

    uint32_t UpdateCount(const std::string& command)
    {
        const std::string text = Reply("update-state", "COUNT " + command);
        return text.empty() ? 0u : static_cast<uint32_t>(std::stoul(text));
    }

    static std::string ImageEntry(const std::string& hash)
    {
        std::string extra = R"("method":"cobwire","kind":"FW")";
        if (!hash.empty())
            extra += R"(,"hash":")" + hash + "\"";
        return extra;
    }

    std::string WritePackage(const std::string& name, const std::string& content, const std::string& hash,
                             const std::string& version = "5.0.8")
    {
        const fs::path path = scratch / ("update" + std::to_string(++packages) + ".zip");
        TestPackage::WithImages({{name, content}}, R"("version_number":")" + version + R"(","productid":"0x61")",
                                ImageEntry(hash))
            .WriteZip(path, key);
        return path.string();
    }

    Result Update(const std::string& path) { return UnitOnUsb::Update(updater, path); }

    TestKeyPair key;
    ScratchFolder scratch;
    const std::string activeImage = Testing::MakeUnitImage("5.0.7", 1000);
    const std::string newImage = Testing::MakeUnitImage("5.0.8", 300000);
    Progression progression;
    PhaseLog phases;
    KorvaneUpdater updater{&progression};
    int packages = 0;
};

TEST_F(CobwireUpdate, TheUnitInstallsTheImageAndRestartsWithIt)
{
    ASSERT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7"));
    // Long enough for the updater's status requests to see the steps.
    ASSERT_TRUE(unit->CommandOk("update-install-ms 6000"));
    const std::string path = WritePackage("quirvel.swu", newImage, Testing::Sha256Hex(newImage));
    EXPECT_EQ(Update(path).code, kSuccess);

    bool midway = false;
    for (int step = 1; step < 8; ++step)
        midway = midway || phases.Saw(kStatusInstalling, static_cast<float>(step) / 8.0f);
    EXPECT_TRUE(midway) << "the unit's \"Progression:\" output drives the install";
    EXPECT_TRUE(phases.Saw(kStatusDone, 1.0f));
    {
        std::lock_guard<std::mutex> lock(phases.mutex);
        ASSERT_FALSE(phases.overalls.empty());
        EXPECT_FLOAT_EQ(phases.overalls.back(), 1.0f);
        EXPECT_TRUE(std::any_of(phases.overalls.begin(), phases.overalls.end(),
                                [](float v) { return v > 0.0f && v < 1.0f; }));
    }
    const std::string display = Reply("update-state", "DISPLAY");
    EXPECT_NE(display.find("Updating"), std::string::npos) << display;
    EXPECT_NE(display.find("|Please do not turn off|your device|Installing package 1/1 |"), std::string::npos)
        << display;
    EXPECT_EQ(Reply("update-state", "MASTER"), "5.0.8");
    EXPECT_EQ(UpdateCount("pre_image_update"), 1u);
    EXPECT_EQ(UpdateCount("post_image_update"), 1u);
    EXPECT_EQ(UpdateCount("reset_fw_from_dfu"), 1u);
    EXPECT_EQ(UpdateCount("reboot"), 1u);
    EXPECT_TRUE(log.Contains("Rebooting device."));

    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.8")), Testing::BcdOf("5.0.8"))
        << "the new version after the unit's restart";
    ASSERT_TRUE(unit->Restart());
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.8")), Testing::BcdOf("5.0.8")) << "and kept over a power cycle";
}

// While an image is flashed the unit may read it from the folder it was told,
// and nothing of this computer beyond that folder.
TEST_F(CobwireUpdate, TheUnitReadsTheImageBeingFlashedAndNothingElse)
{
    ASSERT_TRUE(unit->CommandOk("update-install-ms 4000"));
    const std::string package = WritePackage("quirvel.swu", newImage, Testing::Sha256Hex(newImage));
    std::atomic<int32_t> code{-1};
    std::thread update([&] { code = Update(package).code; });
    ASSERT_TRUE(WaitFor([&] { return UpdateCount("install") == 1; }, std::chrono::seconds(30)));
    // "COUNT NUMBER PATH" of the hook before the image.
    const std::string hook = Reply("update-state", "HOOK pre_image_update");
    const std::string image = hook.substr(hook.find(' ', hook.find(' ') + 1) + 1);
    ASSERT_TRUE(fs::path(image).is_absolute()) << hook;
    const std::string folder = fs::path(image).parent_path().string();
    struct Case
    {
        std::string name;
        const char* result;
        const char* bytes;
    };
    const std::vector<Case> cases = {
        {image, "0", "16"},
        {fs::path(image).filename().string(), "0", "16"},
        {package, "1", "0"},
        {folder + "/../" + fs::path(folder).filename().string() + "/" + fs::path(image).filename().string(), "1",
         "0"},
    };
    for (const auto& c : cases)
    {
        std::string reply;
        for (const auto& line : unit->Command("resource-ask read " + c.name + " 0 0 16"))
            reply += line + "\n";
        EXPECT_NE(reply.find(std::string("result ") + c.result + "\n"), std::string::npos) << c.name << "\n" << reply;
        EXPECT_NE(reply.find(std::string("bytes ") + c.bytes + "\n"), std::string::npos) << c.name << "\n" << reply;
    }
    update.join();
    EXPECT_EQ(code.load(), kSuccess);
}

// The unit's answers decide each image: installed, skipped, refused.
TEST_F(CobwireUpdate, TheUnitsAnswersDecideTheImage)
{
    struct Case
    {
        std::string name;
        std::string file;
        std::string content;
        std::string hash;
        int installExit;
        int32_t code;
        uint32_t installs;
        std::string logLine;
    };
    const std::string cbf = "content bundle";
    const Case cases[] = {
        {"already installed: checkhash exits 1", "quirvel.swu", activeImage, Testing::Sha256Hex(activeImage), 0,
         kSuccess, 0, "Rebooting device."},
        {"checkhash exits 2", "quirvel.swu", newImage, "not-a-digest", 0, kCommandError, 0,
         "Error: cannot check hash for component "},
        {"hash missing", "quirvel.swu", newImage, "", 0, kCommunicationError, 0,
         "Failed to update using a Bulk interface (Hash field is mandatory, but not found or empty for image 1/1)."},
        {"install exits 5", "quirvel.swu", newImage, Testing::Sha256Hex(newImage), 5, kInstallationError, 1,
         "Remote command returned exit code 5"},
        {"not an image of the unit", "quirvel.swu", std::string(5000, 'x'), Testing::Sha256Hex(std::string(5000, 'x')),
         0, kInstallationError, 1, "Remote command returned exit code 3"},
        {"content file", "sounds.cbf", cbf, Testing::Sha256Hex(cbf), 0, kSuccess, 1, "Successfully installed "},
    };
    uint32_t installs = 0;
    uint32_t pre = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(unit->CommandOk("update-install-exit " + std::to_string(c.installExit)));
        Testing::LogCapture caseLog;
        const std::string generation = Reply("usb-stats", "GENERATION");
        EXPECT_EQ(Update(WritePackage(c.file, c.content, c.hash)).code, c.code);
        installs += c.installs;
        EXPECT_EQ(UpdateCount("install"), installs);
        EXPECT_EQ(UpdateCount("pre_image_update"), ++pre) << "the hook before the image always runs";
        EXPECT_TRUE(caseLog.Contains(c.logLine));
        if (c.file.size() > 4 && c.file.substr(c.file.size() - 4) == ".cbf")
        {
            EXPECT_FALSE(caseLog.Contains("Rebooting device.")) << "a content file gives no reboot notice";
            EXPECT_EQ(Reply("update-state", "CONTENT"), c.file);
        }
        // A successful update ends with the unit's restart: wait until it is back.
        if (c.code == kSuccess)
        {
            ASSERT_TRUE(WaitFor([&] { return Reply("usb-stats", "GENERATION") != generation; },
                                std::chrono::milliseconds(20000)));
        }
        ASSERT_TRUE(WaitFor([&] { return FindUnit(); }, std::chrono::milliseconds(20000)));
    }
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7")) << "no refused image became active";
}

// An update cut off by the unit going away fails with its code; the unit
// keeps its firmware, and the next update succeeds.
TEST_F(CobwireUpdate, AnUpdateCutOffKeepsTheOldFirmwareAndTheNextOneSucceeds)
{
    const std::string big = Testing::MakeUnitImage("5.0.8", 6u << 20);
    const std::string path = WritePackage("quirvel.swu", big, Testing::Sha256Hex(big));
    struct Case
    {
        std::string name;
        std::string script;  // the fault, told to the unit beforehand
        int32_t killAtStatus; // -1: none, the unit stops by itself
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {"during the upload", "resource-restart-after store 3", -1, {kUploadError, kCommunicationError}},
        {"during the install", "update-install-ms 20000", kStatusInstalling, {kInstallationError, kCommunicationError}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(unit->CommandOk(c.script));
        std::atomic<bool> reached{false};
        struct Watch : IProgressionHandler
        {
            std::function<void(int32_t)> f;
            void OnProgression(int32_t s, uint64_t, const ProgressionPackage*, uint64_t, float, float) override { f(s); }
        } watch;
        watch.f = [&](int32_t s) {
            if (s == c.killAtStatus)
                reached = true;
        };
        progression.AddHandler(&watch);
        Result result;
        std::thread update([&] { result = Update(path); });
        if (c.killAtStatus >= 0)
        {
            EXPECT_TRUE(WaitFor([&] { return reached.load(); }, std::chrono::milliseconds(60000)));
            unit->Kill();
        }
        update.join();
        progression.RemoveHandler(&watch);
        unit->Kill(); // reaps a unit that stopped by itself
        EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), result.code), c.codes.end()) << result.code;
        ASSERT_TRUE(unit->Start());
        EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7"));
    }
    ASSERT_TRUE(unit->CommandOk("update-install-ms 400"));
    EXPECT_EQ(Update(path).code, kSuccess);
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.8")), Testing::BcdOf("5.0.8"));
}

TEST_F(CobwireUpdate, ALinkThatCannotBeBuiltLeavesNothingBehind)
{
    EXPECT_THROW(Updater::CommunicationHelper(identifier, nullptr, kDefaultMaxPacketSize), std::exception);

    ListenerCountingManager counting;
    USB::UniqueDeviceIdentifier absent = identifier;
    absent.mSerialNumber = "NOSUCHUNIT";
    absent.mUid = "nowhere";
    Testing::LogCapture caseLog;
    EXPECT_THROW(Updater::CommunicationHelper(absent, &counting, kDefaultMaxPacketSize), std::exception);
    EXPECT_TRUE(caseLog.Contains("Failed to get usb interface for device " + absent.ToString()));
    EXPECT_EQ(counting.Listeners(), 0u) << "a link that failed is not left registered";

    // The unit is still listed, but its transport cannot open.
    ASSERT_TRUE(WaitFor([&] {
        counting.Refresh();
        for (const auto& id : counting.GetDevices())
            if (id.mSerialNumber == unit->GetOptions().serialNumber)
                return true;
        return false;
    }));
    USB::UniqueDeviceIdentifier listed;
    for (const auto& id : counting.GetDevices())
        if (id.mSerialNumber == unit->GetOptions().serialNumber)
            listed = id;
    unit->Kill();
    EXPECT_THROW(Updater::CommunicationHelper(listed, &counting, kDefaultMaxPacketSize), std::exception);
    EXPECT_EQ(counting.Listeners(), 0u);
    EXPECT_EQ(Updater::RunRemoteCommand(listed, &counting, kDefaultMaxPacketSize, "[dfu].reboot", {}, 2000, 50).code,
              kUpdateError);
    EXPECT_EQ(counting.Listeners(), 0u);
}

TEST_F(CobwireUpdate, TheLinkRunsStartsAndEndsCommands)
{
    const fs::path file = scratch / "image.swu";
    std::ofstream(file, std::ios::binary) << std::string(20000, 'i');
    auto upload = [&](Updater::CommunicationHelper& link) {
        Cobwire::Result result;
        return link.GetResourceControl()
            .Upload(result, link.GetChannel(), Updater::CommunicationHelper::RequestOptions(40000), file.string(),
                    "image.swu", Cobwire::Protobuf::RESOURCE_LOCATION_UPDATE, link.GetMaxPacketSize(), 1, 40000, 100,
                    {})
            .IsOk();
    };
    {
        Updater::CommunicationHelper link(identifier, manager.get(), kDefaultMaxPacketSize);
        ASSERT_TRUE(upload(link));
    }
    // Started only: the link is closed while the unit goes on installing.
    ASSERT_TRUE(unit->CommandOk("update-install-ms 2000"));
    EXPECT_EQ(Updater::StartRemoteCommand(identifier, manager.get(), kDefaultMaxPacketSize, "[dfu].install", {},
                                          5000, 50)
                  .code,
              kSuccess);
    EXPECT_EQ(Reply("update-state", "INSTALLED"), "0");
    EXPECT_TRUE(WaitFor([&] { return Reply("update-state", "INSTALLED") == "1"; },
                        std::chrono::milliseconds(20000)));

    // A unit unplugged while a command runs ends that command.
    ASSERT_TRUE(unit->CommandOk("update-install-ms 60000"));
    Updater::CommunicationHelper link(identifier, manager.get(), kDefaultMaxPacketSize);
    ASSERT_TRUE(upload(link));
    auto install = std::make_shared<Cobwire::CobwireCommand>("[dfu].install", std::vector<std::string>{}, 0);
    std::thread stop([&] {
        WaitFor([&] { return UpdateCount("install") == 2u; }, std::chrono::milliseconds(10000));
        unit->Kill();
    });
    const Cobwire::Result ran = link.RunCommand(install, Updater::CommunicationHelper::RequestOptions(120000), 500);
    stop.join();
    EXPECT_FALSE(ran.IsOk());
    EXPECT_FALSE(install->IsFinished()) << "ended by the link, not by the unit";
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Device disconnected ("); }, std::chrono::milliseconds(10000)))
        << "the link noticed the unit leaving";
}

} // namespace
} // namespace Korvane::FwUpdate
