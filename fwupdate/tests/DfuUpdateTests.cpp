// Firmware updates by DFU on the simulated unit over the virtual USB link,
// through the unchanged USB layer: a whole update with its progress and the
// version read back after the restart, refused packages that never reach
// the unit, and a unit cut off during its download.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "UnitUpdateTest.h"
#include "fwupdate/DFUUpdater.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "fwupdate/UpdateReport.h"
#include "fwupdate/UpdateSettings.h"
#include "fwupdate/Updater.h"
#include "korvaneusblib/DeviceManager.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/ScopedEnv.h"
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

// Collects the overall progress while an update runs. Callbacks can arrive on an update thread
// while the test thread reads, hence the lock around the list and the atomic for the newest value.
struct ProgressLog : IProgressionHandler
{
    void OnProgression(int32_t status, uint64_t, const ProgressionPackage*, uint64_t, float, float overall) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        values.push_back(overall);
        last = overall;
    }
    // Returns a copy made under the lock, so the caller can walk through it while further progress
    // arrives.
    std::vector<float> Values()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }
    std::mutex mutex;
    std::vector<float> values;
    // Lets a test poll how far an update is without taking the lock or copying the list; the
    // cut-off tests wait on it.
    std::atomic<float> last{0.0f};
};

class DfuUpdate : public Testing::UnitUpdateTest
{
protected:
    // A failed start returns from here with a fatal failure, and gtest then skips the test body.
    void SetUp() override
    {
        UnitSimProcess::Options options = UnitOptions("FW");
        // The version the tests below call the old firmware. Packages carry 5.0.8, so the running
        // version tells whether an update took effect.
        options.extraArguments = {"--firmware", "5.0.7"};
        ASSERT_TRUE(StartUnit(options)) << startFailure;
        progression.AddHandler(&progress);
        // Packages signed with this key are the accepted ones; tests that want a refusal sign with
        // a second TestKeyPair.
        updater.SetTrust(key.Trust());
        updater.SetRetryOnFailure(true);
        updater.SetRetryCount(5);
    }

    void TearDown() override
    {
        // progress is declared after progression and so is destroyed first. Removing it here keeps
        // progression from holding the address of a dead handler.
        progression.RemoveHandler(&progress);
        UnitUpdateTest::TearDown();
    }

    // The file names are fixed, so a second package of the same form goes to the same path. Write
    // a package right before it is used, or keep the path as long as no other is written.
    std::string WritePackage(const TestPackage& package, bool zip = true)
    {
        const fs::path path = zip ? scratch / "update.zip" : scratch / "update";
        zip ? package.WriteZip(path, key) : package.WriteFolder(path, key);
        return path.string();
    }

    // The version goes into both the image and the signed description. The payload size sets how
    // long the transfer lasts: a few thousand bytes where the unit should not be reached, 4 MiB
    // where the test has to step in midway.
    TestPackage UnitPackage(const std::string& version, size_t payload)
    {
        return TestPackage::WithImages({{"quirvel.dfu", Testing::MakeUnitImage(version, payload)}},
                                       R"("version_number":")" + version + R"(","productid":"0x61")",
                                       R"("method":"dfu","kind":"FW")");
    }

    Result Update(const std::string& path) { return UnitOnUsb::Update(updater, path); }

    TestKeyPair key;
    ScratchFolder scratch;
    Progression progression;
    ProgressLog progress;
    // Takes the address of progression, which therefore has to be declared above it.
    KorvaneUpdater updater{&progression};
};

TEST_F(DfuUpdate, NewFirmwareIsActiveAfterTheRestart)
{
    // Pins the starting version, so the 5.0.8 read later can only come from this update.
    ASSERT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7"));
    EXPECT_EQ(Update(WritePackage(UnitPackage("5.0.8", 400000))).code, kSuccess);
    const std::vector<float> values = progress.Values();
    // Needed before back() is called, and it gives the loop below at least one pair to compare.
    ASSERT_GE(values.size(), 2u);
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](float v) { return v > 0.0f && v < 1.0f; }))
        << "progress is told during the transfer";
    EXPECT_FLOAT_EQ(values.back(), 1.0f);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]) << "progress never goes back";
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.8")), Testing::BcdOf("5.0.8")) << "the version read back after the restart";
    ASSERT_TRUE(unit->Restart());
    // The unit takes a while to show up on the bus again after a restart, so it is polled for
    // before its descriptor is read.
    ASSERT_TRUE(WaitFor([&] { return FindUnit(); }));
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.8")), Testing::BcdOf("5.0.8")) << "and kept over a power cycle";
}

// The unit only takes an image of its own form whose digest matches: a
// signed package whose image is not one leaves the old firmware running.
TEST_F(DfuUpdate, AnImageTheUnitRejectsLeavesTheOldFirmware)
{
    TestPackage package = UnitPackage("5.0.8", 5000);
    std::string broken = Testing::MakeUnitImage("5.0.8", 5000);
    // One flipped bit is enough to break the digest inside the image. The package is built from
    // the already broken bytes, so its own checks and signature hold and the image gets as far as
    // the unit.
    broken[100] ^= 1;
    package = TestPackage::WithImages({{"quirvel.dfu", broken}}, R"("productid":"0x61")", R"("method":"dfu")");
    // The result speaks for the transfer, not for what the unit then does with the image; the
    // version read next shows that.
    EXPECT_EQ(Update(WritePackage(package)).code, kSuccess) << "the transfer itself succeeds";
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7"));
}

TEST_F(DfuUpdate, RefusedPackagesNeverReachTheUnit)
{
    TestKeyPair other;
    const uint64_t before = Number("usb-stats", "TRANSFERS");
    // Rules out the all-ones value first: if it came back both before and after, the comparison at
    // the end would hold without proving anything.
    ASSERT_NE(before, ~uint64_t{0});
    struct Case
    {
        std::string name;
        // The package is made when its turn comes in the loop, not when the table is built.
        // Several cases write to the same update.zip, and building them all up front would leave
        // just the last one on disk.
        std::function<std::string()> make;
        int32_t code;
    };
    const Case cases[] = {
        {"unsigned",
         [&] {
             TestPackage p = UnitPackage("5.0.8", 3000);
             // Written as a folder so that the signature file can be taken out on its own.
             const std::string path = WritePackage(p, false);
             fs::remove(fs::path(path) / "info.json.sig");
             return path;
         },
         kInvalidPackage},
        {"another key",
         [&] {
             const fs::path path = scratch / "other.zip";
             // The package is complete and its signature fits its content; the signer is the one
             // thing wrong with it.
             UnitPackage("5.0.8", 3000).WriteZip(path, other);
             return path.string();
         },
         kInvalidPackage},
        {"description altered",
         [&] {
             TestPackage p = UnitPackage("5.0.8", 3000);
             // The signature is made over the original text, then a member is inserted right after
             // the opening brace. The description stays valid JSON, so it is the signature that no
             // longer fits.
             p.signature = key.Sign(p.description);
             p.description.insert(1, R"("x":1,)");
             return WritePackage(p);
         },
         kInvalidPackage},
        {"image altered",
         [&] {
             TestPackage p = UnitPackage("5.0.8", 3000);
             // The change comes after the description was made, so the signature still holds and
             // the image fails its own check. That is why the code is kMalformedPackage and not
             // kInvalidPackage.
             p.files["quirvel.dfu"][50] ^= 1;
             return WritePackage(p);
         },
         kMalformedPackage},
        {"../ image name",
         [&] {
             // A matching image really lies where the name points: from scratch/pkg,
             // "../outside.dfu" is this file. The refusal thus has to come from the name, not from
             // an absent or differing file.
             std::ofstream(scratch / "outside.dfu") << Testing::MakeUnitImage("5.0.8", 10);
             TestPackage p = TestPackage::WithImages({{"../outside.dfu", Testing::MakeUnitImage("5.0.8", 10)}},
                                                     R"("productid":"0x61")");
             // Leaves WriteFolder no image to write, so the package folder holds just the signed
             // description.
             p.files.clear();
             fs::create_directories(scratch / "pkg");
             p.WriteFolder(scratch / "pkg", key);
             return (scratch / "pkg").string();
         },
         kMalformedPackage},
        {"zip entry with ..",
         [&] {
             Testing::ZipWriter zip = UnitPackage("5.0.8", 3000).Zip(key);
             // Added after the signed content was put together. The signed part is intact, and the
             // one stray entry must be enough to refuse the whole archive.
             zip.Add("../../escaped.dfu", "x");
             zip.Write(scratch / "escape.zip");
             return (scratch / "escape.zip").string();
         },
         kInvalidPackage},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Update(c.make()).code, c.code) << c.name;

    // Altered between reading and installing: the frame's own check.
    PackageInfo package;
    Result r;
    // Read from a folder, so the image stays a plain file that can be changed between the two
    // steps.
    updater.ReadPackage(r, kProductId, package, WritePackage(UnitPackage("5.0.8", 3000), false));
    ASSERT_EQ(r.code, kSuccess);
    // The stream is a temporary and closes at the end of this statement, so the four extra bytes
    // are on disk before Install looks at the file.
    std::ofstream(package.folder / "quirvel.dfu", std::ios::app) << "more";
    updater.Install(r, identifier, package, manager.get());
    EXPECT_EQ(r.code, kMalformedPackage);

    // Covers the whole table and the Install call above. The version is read afterwards, so that
    // reading it cannot add to the count.
    EXPECT_EQ(Number("usb-stats", "TRANSFERS"), before) << "the unit saw no USB transfer";
    EXPECT_EQ(Number("usb-dfu", "DOWNLOADS"), 0u);
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7"));
}

TEST_F(DfuUpdate, AUnitStoppedDuringItsDownloadKeepsItsFirmwareAndARetrySucceeds)
{
    // 4 MiB make the download long enough to be caught between the 0.2 mark and its end.
    const std::string path = WritePackage(UnitPackage("5.0.8", 4u << 20));
    Result result;
    // The thread writes result and this one reads it after join(), so it needs no lock.
    std::thread update([&] { result = Update(path); });
    // The outcome is kept and asserted after the join. An ASSERT at this point would return with
    // the thread still joinable, and its destructor would terminate the process.
    const bool midway = WaitFor([&] { return progress.last.load() > 0.2f; }, std::chrono::milliseconds(60000));
    unit->Kill();
    update.join();
    ASSERT_TRUE(midway);
    EXPECT_EQ(result.code, kUpdateError);
    ASSERT_TRUE(unit->Start());
    ASSERT_TRUE(WaitFor([&] { return FindUnit(); }, std::chrono::milliseconds(10000)));
    // The part of the image that did arrive must not have replaced the running firmware.
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7"));

    // The same package and the same updater are used again: a cut-off update must leave nothing
    // behind in either that stops the next one.
    EXPECT_EQ(Update(path).code, kSuccess);
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.8")), Testing::BcdOf("5.0.8"));
}

// The units of a device manager as USB connections, told on hot-plug.
class UsbConnections : public Pansync::IConnectionManager
{
public:
    // The device manager is handed over to the base class, which is complete by the time the
    // listening starts in the body.
    explicit UsbConnections(std::unique_ptr<USB::IDeviceManager> manager) : IConnectionManager(std::move(manager))
    {
        ListenToDeviceManager();
    }
    std::vector<Pansync::ConnectionInfo> ListConnections() override
    {
        std::vector<Pansync::ConnectionInfo> listed;
        // The list is built anew on each call, so it follows whatever the device manager holds at
        // that moment.
        for (const auto& unit : mDeviceManager->GetDevices())
            listed.push_back(UsbInfo(unit, {}));
        return listed;
    }
};

// The whole road through the update controller: an update cut off by the
// unit going away fails with its code and an archived report, the unit
// keeps its firmware, and the next update succeeds and waits for the unit's
// restart.
TEST_F(DfuUpdate, TheControllerReportsACutOffUpdateAndTheRetrySucceeds)
{
    UsbConnections connections(USB::CreateDeviceManager(Testing::UnitListing()));
    Brindle::FirmwareUpdateController controller(&connections, &progression);
    controller.SetReportFolder(scratch / "reports");
    controller.SetRestartTimeout(30);
    // The controller has an updater of its own; the trust given to the fixture's updater in SetUp
    // does not reach it.
    controller.GetUpdater().SetTrust(key.Trust());
    // Keeps the attempts against the killed unit from stretching the test.
    controller.GetUpdater().SetRetryPauseMs(50);
    const Pansync::ConnectionId id{kProductId, unit->GetOptions().serialNumber, Pansync::ConnectionType::USB};
    // The unit may not be listed on the first pass, so refreshing and choosing the connection are
    // repeated until the controller has taken the unit as its target.
    ASSERT_TRUE(WaitFor([&] {
        connections.GetDeviceManager()->Refresh();
        controller.SetConnection(id);
        return controller.GetTarget().mProductId == static_cast<int32_t>(kProductId);
    }));
    const std::string path = WritePackage(UnitPackage("5.0.8", 4u << 20));

    Result cut;
    std::thread update([&] { controller.RunUpdate(cut, Brindle::FromFile, path); });
    // The controller reports to the fixture's progression, so the handler added in SetUp sees its
    // progress too.
    const bool midway = WaitFor([&] { return progress.last.load() > 0.2f; }, std::chrono::milliseconds(60000));
    unit->Kill();
    update.join();
    ASSERT_TRUE(midway);
    EXPECT_EQ(cut.code, kUpdateError);
    // A failed update must bring the controller back to idle; the same controller runs the retry
    // below.
    EXPECT_EQ(controller.GetMode(), Brindle::Idle);
    std::vector<fs::path> archives;
    // rfind with position 0 matches at the start of the name alone, so other files in the folder,
    // such as the current report, are not counted.
    for (const auto& entry : fs::directory_iterator(scratch / "reports"))
        if (entry.path().filename().string().rfind(Brindle::kArchivePrefix, 0) == 0)
            archives.push_back(entry.path());
    // Exactly one archive is expected for the one failed update, and front() below needs it to
    // exist.
    ASSERT_EQ(archives.size(), 1u);
    std::ifstream report(archives.front());
    const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Step failed: {step=Install ; status=Update error}"), std::string::npos) << text;

    ASSERT_TRUE(unit->Start());
    ASSERT_TRUE(WaitFor([&] { return FindUnit(); }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.7")), Testing::BcdOf("5.0.7"));
    // The target is chosen again, since the unit has left the bus and come back since the first
    // choice.
    ASSERT_TRUE(WaitFor([&] {
        connections.GetDeviceManager()->Refresh();
        controller.SetConnection(id);
        return controller.GetTarget().mProductId == static_cast<int32_t>(kProductId);
    }));
    Result retry;
    controller.RunUpdate(retry, Brindle::FromFile, path);
    EXPECT_EQ(retry.code, kSuccess);
    EXPECT_EQ(DescriptorVersion(Testing::BcdOf("5.0.8")), Testing::BcdOf("5.0.8"));
    // The finished update is looked up in the current report, whereas the failed one was found
    // among the archives.
    std::ifstream current(scratch / "reports" / Brindle::kReportFileName);
    const std::string last((std::istreambuf_iterator<char>(current)), std::istreambuf_iterator<char>());
    EXPECT_NE(last.find("Update successful!"), std::string::npos) << last;
}

// The controller's own way into the unit's update mode: the run-time update
// interface answers its probe, the switch brings the unit back in DFU mode
// (where the run-time probe no longer answers), and a controller without a
// connection manager does neither.
TEST_F(DfuUpdate, TheControllerProbesTheUnitAndSwitchesItIntoItsUpdateMode)
{
    {
        // Both calls must return false without a connection manager to go through. The block ends
        // this controller before the real one is made.
        Brindle::FirmwareUpdateController offline(nullptr, &progression);
        EXPECT_FALSE(offline.ProbeTargetInterface());
        EXPECT_FALSE(offline.EnterUpdateMode());
    }
    UsbConnections connections(USB::CreateDeviceManager(Testing::UnitListing()));
    Brindle::FirmwareUpdateController controller(&connections, &progression);
    const Pansync::ConnectionId id{kProductId, unit->GetOptions().serialNumber, Pansync::ConnectionType::USB};
    EXPECT_FALSE(controller.ProbeTargetInterface()) << "no target yet";
    ASSERT_TRUE(WaitFor([&] {
        connections.GetDeviceManager()->Refresh();
        controller.SetConnection(id);
        return controller.GetTarget().mProductId == static_cast<int32_t>(kProductId);
    }));
    EXPECT_TRUE(controller.ProbeTargetInterface());
    EXPECT_FALSE(controller.IsDeviceInUpdateMode());
    // MODE reads 0 while the application runs and something else after the switch below, so this
    // tells a mere probe from a switch.
    EXPECT_EQ(Number("usb-stats", "MODE"), 0u) << "the probe leaves the unit running";

    EXPECT_TRUE(controller.EnterUpdateMode());
    EXPECT_NE(Number("usb-stats", "MODE"), 0u);
    EXPECT_TRUE(controller.IsDeviceInUpdateMode());
    // Being in update mode and answering the run-time probe exclude each other, so a false here
    // does not mean the unit is gone.
    EXPECT_FALSE(controller.ProbeTargetInterface());

    ASSERT_TRUE(unit->Restart());
    ASSERT_TRUE(WaitFor([&] { return FindUnit(); }));
}

// Records the versions it is told and ignores the other notifications. Keeping a list rather than
// the last value lets the test see that one refresh tells exactly one version.
struct LatestVersionView : Brindle::IUpdateController::IView
{
    void OnDeviceConnected() override {}
    void OnDeviceUnavailable() override {}
    void OnUpdateFailed(const FwUpdate::Result&) override {}
    void Refresh() override {}
    void SetControlsEnabled(bool) override {}
    void SetProgressValue(float, int) override {}
    void OnProgress(float, const std::string&) override {}
    void OnLatestVersion(const std::string& version) override { latest.push_back(version); }
    std::vector<std::string> latest;
};

// A server update: the product's SKU from the hardware information service,
// the latest version and the package from the update service, all over
// verified HTTPS. Only a download whose size and checksum are the announced
// ones, of a package signed by a key of the settings file, is installed; any
// other ends the update before the unit sees a transfer.
TEST_F(DfuUpdate, AServerUpdateInstallsOnlyAVerifiedDownload)
{
    using TestSupport::HttpsReply;
    TestSupport::HttpsTestServer server;
    const fs::path resources = scratch / "resources";
    // Has to come before the files below are written: an ofstream does not make folders, so this
    // one must exist by then.
    Testing::ScopedResourcesFolder resourcesFolder(resources);
    // The trusted key comes from this file alone in this test; SetTrust is not called on the
    // controllers made below. Both services point to the one local server, which tells them apart
    // by path.
    std::ofstream(resources / kSettingsFileName)
        << R"({"package_keys":")" << key.PublicKeyHex() << R"(","update_service":")" << server.BaseUrl()
        << R"(","hardware_service":")" << server.BaseUrl()
        << R"(","custom_header_markers":["beta.marker"],"custom_header":{"name":"X-Channel","value":"beta"}})";
    // The marker file named in the settings. The loop at the end expects the custom header that
    // goes with it.
    std::ofstream(resources / "beta.marker") << "";
    // The product is listed by its decimal USB id: 97 is 0x61. Its SKU field holds two names, and
    // the test expects the first, QVSKU, which is also the one in the path of the latest version.
    server.Set("/api/devices",
               HttpsReply::File(R"({"devices":[{"usb_pid":97,"product_sku":"QVSKU,QV","product_name":"Quirvel",)"
                                R"("product_id":7,"params":{"onboarding":false}}]})"));
    // Reads the finished zip into memory, so the file can be written over for the next package
    // while the earlier bytes stay as they were.
    const auto zipOf = [&](const TestPackage& package, const TestKeyPair& signer) {
        const fs::path file = scratch / "made.zip";
        package.WriteZip(file, signer);
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string good = zipOf(UnitPackage("5.0.8", 300000), key);
    TestKeyPair other;
    // Gets past the download checks in its case, because its own checksum is announced and its
    // length has to equal that of the good zip; the signature is then what stops it.
    const std::string foreign = zipOf(UnitPackage("5.0.8", 300000), other);
    const auto publish = [&](const std::string& url, const std::string& checksum, size_t size) {
        server.Set("/api/resources/firmware/QVSKU/linux/latest",
                   HttpsReply::File(R"({"resources":[{"product_sku":"QVSKU","name":"Quirvel firmware","permalink":")" +
                                    url + R"(","version":"5.0.8","resources_site_link":"s","checksum":")" + checksum +
                                    R"(","size":)" + std::to_string(size) + "}]}"));
    };
    const auto file = [](const std::string& bytes) { return HttpsReply::File(bytes); };
    // The reply breaks off after the given number of bytes, while the announced size and checksum
    // remain those of the whole file.
    const auto cut = [&](int64_t after) {
        HttpsReply r = HttpsReply::File(good);
        r.cutAfter = after;
        return r;
    };
    // Sets the length the reply claims apart from the bytes it has. With size + 1000 declared and
    // a cut at size, the complete good zip arrives and the download must still fail, since the
    // promised length is not reached.
    const auto declared = [&](int64_t length, std::optional<int64_t> cutAfter) {
        HttpsReply r = HttpsReply::File(good);
        r.declaredLength = length;
        r.cutAfter = cutAfter;
        return r;
    };
    // Signed, so the lengths and cuts worked out from it below match the type the helpers take.
    const int64_t size = static_cast<int64_t>(good.size());
    struct Case
    {
        std::string name;
        std::optional<HttpsReply> reply; // none: the file's server is down
        std::string checksum;
        int32_t code;
    };
    const Case cases[] = {
        {"signed by another key", file(foreign), Testing::Md5Hex(foreign), kInvalidPackage},
        {"truncated early", cut(1000), Testing::Md5Hex(good), kDownloadComponentsFailed},
        {"truncated late", cut(size / 2), Testing::Md5Hex(good), kDownloadComponentsFailed},
        {"shorter than it is", declared(size - 1000, std::nullopt), Testing::Md5Hex(good), kDownloadComponentsFailed},
        {"longer than it is", declared(size + 1000, size), Testing::Md5Hex(good), kDownloadComponentsFailed},
        {"another checksum", file(good), Testing::Md5Hex(foreign), kDownloadComponentsFailed},
        {"server down", std::nullopt, Testing::Md5Hex(good), kDownloadComponentsFailed},
        {"verified", file(good), Testing::Md5Hex(good), kSuccess},
    };
    // The connections' device manager is the one USB context of the test.
    manager.reset();
    UsbConnections connections(USB::CreateDeviceManager(Testing::UnitListing()));
    const Pansync::ConnectionId id{kProductId, unit->GetOptions().serialNumber, Pansync::ConnectionType::USB};
    // Stands in for the fixture's version check, since the unit is now reached through the
    // connections' device manager. It waits for the unit to be back in its application and reads
    // the version from its descriptor.
    const auto runningVersion = [&] {
        // Stays 0 if the unit is not back within the 20 seconds, and 0 equals no version the test
        // expects.
        uint16_t bcd = 0;
        WaitFor([&] {
            USB::IDeviceManager& listed = *connections.GetDeviceManager();
            listed.Refresh();
            if (Number("usb-stats", "MODE") != 0)
                return false;
            for (const auto& found : listed.GetDevices())
            {
                libusb_device_descriptor descriptor{};
                // A descriptor that cannot be read yet is not an error: the pass ends with false
                // and the next one tries again.
                if (found.mSerialNumber == id.serialNumber && listed.GetDeviceDescriptor(found, descriptor) == 0)
                {
                    bcd = descriptor.bcdDevice;
                    return true;
                }
            }
            return false;
        }, std::chrono::milliseconds(20000));
        return bcd;
    };
    int n = 0;
    // The one case that succeeds stands last, so the unit still runs the old firmware when its
    // turn comes.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Uses n before the file name below increments it, so both carry the same number:
        // downloads0 goes with quirvel-0.zip. Separate names keep a file left by one case from
        // being taken for the next one's download.
        const fs::path downloads = scratch / ("downloads" + std::to_string(n));
        TestSupport::ScopedEnv downloadFolder("XDG_DOWNLOAD_DIR", downloads.c_str());
        const std::string name = "quirvel-" + std::to_string(n++) + ".zip";
        if (c.reply)
            server.Set("/files/" + name, *c.reply);
        // Without a reply the link names another port of this machine, so the version lookup works
        // and just the download finds no server.
        publish(c.reply ? server.BaseUrl() + "/files/" + name : "https://127.0.0.1:1/files/" + name, c.checksum,
                good.size());

        // A new controller for each case, so no state of a refused update carries over; the
        // connections and the progression are shared.
        Brindle::FirmwareUpdateController controller(&connections, &progression);
        LatestVersionView view;
        controller.SetView(&view);
        controller.SetReportFolder(scratch / "reports");
        controller.SetRestartTimeout(30);
        controller.GetUpdater().SetRetryPauseMs(50);
        ASSERT_TRUE(WaitFor([&] {
            connections.GetDeviceManager()->Refresh();
            controller.SetConnection(id);
            return controller.GetTarget().mProductId == static_cast<int32_t>(kProductId);
        }));
        EXPECT_EQ(controller.GetProductSku(), "QVSKU") << "the SKU the hardware information service gives";
        controller.RefreshDeviceVersion();
        controller.RefreshLatestVersion();
        EXPECT_EQ(view.latest, (std::vector<std::string>{"5.0.8"}));
        EXPECT_EQ(Brindle::VersionToString(controller.GetLatestVersion()), "5.0.8");

        // Read after the connection and the version refreshes, so that transfers they may cause
        // are not put down to the update.
        const uint64_t before = Number("usb-stats", "TRANSFERS");
        Result result;
        // No path is given, as the package is to be fetched from the server.
        controller.RunUpdate(result, Brindle::FromServer, std::nullopt);
        EXPECT_EQ(result.code, c.code);
        // The view was declared after the controller and is destroyed before it, so it is detached
        // first. This stands ahead of the continue so that it covers refused cases too.
        controller.SetView(nullptr);
        if (c.code != kSuccess)
        {
            EXPECT_EQ(Number("usb-stats", "TRANSFERS"), before) << "the unit saw no transfer";
            continue;
        }
        EXPECT_EQ(runningVersion(), Testing::BcdOf("5.0.8"));
        EXPECT_FALSE(fs::exists(downloads / "Korvane Updater" / name)) << "the download is removed after the update";
    }
    // Each request to the services must have carried the custom header; the package downloads
    // under /files/ are not held to that. The name is looked up in lower case, although the
    // settings spell it X-Channel.
    for (const auto& request : server.Requests())
    {
        if (request.target.rfind("/api/", 0) == 0)
        {
            EXPECT_EQ(request.headers.count("x-channel"), 1u) << request.target;
        }
    }
}

} // namespace
} // namespace Korvane::FwUpdate
