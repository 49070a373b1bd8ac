// The update controller: its steps and result texts, the report of every
// run and its archives, the production filter, the texts it shows, the
// state its listeners follow, and a report folder it cannot have.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "fwupdate/UpdateReport.h"
#include "basictools/Resources.h"
#include "fwupdate/UpdateSettings.h"
#include "testsupport/HttpsTestServer.h"

namespace fs = std::filesystem;

namespace Korvane::Brindle {
namespace {

using FwUpdate::Testing::ScratchFolder;
using FwUpdate::Testing::TestKeyPair;
using FwUpdate::Testing::TestPackage;

// Binary mode keeps the line ends exactly as the report wrote them. A file that cannot be opened
// gives an empty text, so a missing report shows up as a failed search and not as an exception.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// Takes whatever starts with the archive prefix, folders and files with another ending included,
// so a test that counts archives counts those too. The folder must exist, or the directory
// iterator throws.
std::vector<fs::path> Archives(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(kArchivePrefix, 0) == 0)
            found.push_back(entry.path());
    // A directory iterator gives entries in no defined order; sorting by name makes front() the
    // same entry on every run.
    std::sort(found.begin(), found.end());
    return found;
}

// Writes each notification down as text, so that a test can compare whole sequences and their
// order. Progress texts go to a list of their own: their number depends on the run and would upset
// the exact comparisons of calls.
struct RecordingView : IUpdateController::IView
{
    void OnDeviceConnected() override { calls.push_back("connected"); }
    void OnDeviceUnavailable() override { calls.push_back("unavailable"); }
    void OnUpdateFailed(const FwUpdate::Result& status) override
    {
        calls.push_back(std::string("failed: ") + FwUpdate::ResultText(status.code));
    }
    void Refresh() override { calls.push_back("refresh"); }
    void SetControlsEnabled(bool enabled) override { calls.push_back(enabled ? "controls enabled" : "controls disabled"); }
    // Left out of calls on purpose of those comparisons: a sequence such as "refresh",
    // "connected", "controls enabled" must hold nothing else.
    void SetProgressValue(float, int) override {}
    void OnProgress(float, const std::string& text) override
    {
        // The lock covers progress alone; calls is appended without it.
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back(text);
    }
    void OnLatestVersion(const std::string& version) override { calls.push_back("latest: " + version); }
    std::vector<std::string> calls;
    std::mutex mutex;
    std::vector<std::string> progress;
};

// Keeps the states as plain numbers in the order they were announced, so a run can be checked as
// exactly Updating, then Idle.
struct StateLog : UpdateStateListener
{
    void OnUpdateStateChanged(const UpdateState& state) override { states.push_back(state); }
    std::vector<int32_t> states;
};

// Takes the place of the updater that would write to a unit: it notes the image's file name, runs
// the test's hook and reports success. It holds references into the fixture, so the fixture's
// members must outlive it.
struct NamesUpdater : FwUpdate::IUpdater
{
    NamesUpdater(std::vector<std::string>& names, std::function<void()>& onImage, FwUpdate::Progression* p)
        : IUpdater(0, p), names(names), onImage(onImage)
    {
    }
    FwUpdate::Result UpdateFW(FwUpdate::UpdateParameters* p) override
    {
        // Only the file name is kept, because the folder part changes with the scratch folder.
        names.push_back(fs::path(p->imagePath).filename().string());
        // The hook runs after the name is noted and before success is returned, which lets a test
        // change something in the middle of an install. Calling an empty std::function would
        // throw, hence the check.
        if (onImage)
            onImage();
        return FwUpdate::kSuccess;
    }
    std::vector<std::string>& names;
    // A reference and not a copy: the factory is set in the fixture's constructor, while tests
    // assign onImage later, and the updater must see the later value.
    std::function<void()>& onImage;
};

// Listed units (one by default) and a recovery loader, without any USB.
class ListedUnits : public USB::NullDeviceManager
{
public:
    ListedUnits() : NullDeviceManager(0) {}
    std::set<USB::UniqueDeviceIdentifier> GetDevices() override { return units; }
    // True for any identifier, even one that is not in units; what a test lists or hides goes
    // through GetDevices alone.
    bool IsDeviceConnected(const USB::UniqueDeviceIdentifier&) override { return true; }
    // The loader is present only while the flag is set and only for this exact pair of ids, so a
    // query for another product is answered with false.
    bool IsProductConnected(uint16_t productId, uint16_t vendorId) override
    {
        return recoveryLoader && productId == 0x330C && vendorId == 0x2207;
    }
    // Same product id and serial number as the connection most tests select, so that connection
    // has a listed unit from the start.
    std::set<USB::UniqueDeviceIdentifier> units{USB::UniqueDeviceIdentifier(0x2E8B, 0x61, "1-1", "QV1")};
    bool recoveryLoader = false;
};

// Two separate lists drive the tests: listed holds the connections, empty unless a test fills it,
// and Units() holds the USB devices. Changing one leaves the other as it is.
class Connections : public Pansync::IConnectionManager
{
public:
    Connections() : IConnectionManager(std::make_unique<ListedUnits>()) {}
    std::vector<Pansync::ConnectionInfo> ListConnections() override { return listed; }
    // The cast holds because the constructor above hands the base class a ListedUnits and nothing
    // replaces it.
    ListedUnits& Units() { return *static_cast<ListedUnits*>(GetDeviceManager()); }
    std::vector<Pansync::ConnectionInfo> listed;
};

TEST(UpdateTexts, CodesStepsTypesAndVersions)
{
    // The table goes to the edge of the known codes: 28 still has a text of its own, while 29 and
    // -1 fall back to the common one.
    const std::pair<int32_t, const char*> results[] = {
        {0, "Success"}, {7, "Invalid package file"}, {11, "Malformed package"}, {23, "Update error"},
        {24, "Device reboot timeout"}, {27, "Failed to download components"}, {28, "Failed to install driver"},
        {29, "Unknown error code"}, {-1, "Unknown error code"}};
    for (const auto& [code, text] : results)
        EXPECT_STREQ(FwUpdate::ResultText(code), text) << code;
    EXPECT_STREQ(UpdateStepName(5), "WaitForRestart");
    // Step 5 is the last one with a name, so 6 checks the first number past the end.
    EXPECT_STREQ(UpdateStepName(6), "Unknown");
    EXPECT_STREQ(UpdateTypeText(Production), "Production update");
    EXPECT_STREQ(UpdateTypeText(3), "Unknown update type");

    const std::pair<std::string, FirmwareVersion> versions[] = {
        {"1.2", {}}, {"1.2.3.4.5", {}}, {"1.2.3.4", {1, 2, 3}}, {"1.x.3", {}}, {"5.0.8", {5, 0, 8}},
        {"1.99999999999.3", {}}, {"1.2x.3", {}}, {" 1.2.3", {}}, {"1.+2.3", {}}, {"1..3", {}}};
    for (const auto& [text, version] : versions)
        EXPECT_EQ(ParseVersion(text), version) << text;
    EXPECT_EQ(VersionToString({1, 2, 3}), "1.2.3");
    // The three widths are the bits of each part, from the top down, and every four bits are one
    // decimal digit. With 4, 4, 8 the value 0x1234 splits into 1, 2 and 34; with 8, 4, 4 it splits
    // into 12, 3 and 4. The 34 is read as decimal digits, not as hexadecimal 0x34, which would be
    // 52.
    EXPECT_EQ(DecodeBcdVersion(0x0100, 4, 4, 8), (FirmwareVersion{0, 1, 0}));
    EXPECT_EQ(DecodeBcdVersion(0x0100, 8, 4, 4), (FirmwareVersion{1, 0, 0}));
    EXPECT_EQ(DecodeBcdVersion(0x1234, 4, 4, 8), (FirmwareVersion{1, 2, 34}));
    EXPECT_EQ(DecodeBcdVersion(0x1234, 8, 4, 4), (FirmwareVersion{12, 3, 4}));
}

TEST(UpdateReport, ArchivesArePrunedByName)
{
    ScratchFolder folder;
    // Days 06 to 25 make twenty archives whose names all sort after the one starting with "01"
    // that is added below.
    for (int day = 1; day <= 20; ++day)
    {
        char name[64];
        std::snprintf(name, sizeof name, "update_fail_report_%02d-01-2026_120000.log", day + 5);
        std::ofstream(folder / name) << "old";
    }
    // The twenty-first archive. Names start with the day, so this one sorts first and is the one
    // that has to go.
    std::ofstream(folder / "update_fail_report_01-12-2025_090000.log") << "first by name";
    // This entry and the folder below look like archives but are not: one has another ending, the
    // other is no file. They must neither be removed nor use up one of the twenty places. The
    // folder's name would sort before all the others, so it would be the first to go if it
    // counted.
    std::ofstream(folder / "update_fail_report_x.log.bak") << "not an archive";
    fs::create_directories(folder / "update_fail_report_00-00-0000_000000.log");
    PruneArchivedReports(folder.Path());
    // Twenty-one archives and two other entries make 23, less the one pruned.
    EXPECT_EQ(Archives(folder.Path()).size(), 22u) << "20 archives, the .bak file and the folder";
    EXPECT_FALSE(fs::exists(folder / "update_fail_report_01-12-2025_090000.log"));
    EXPECT_TRUE(fs::exists(folder / "update_fail_report_x.log.bak"));
    EXPECT_TRUE(fs::is_directory(folder / "update_fail_report_00-00-0000_000000.log"));

    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 126 and 1 mean February 2026, which the
    // name writes day first as 03-02-2026.
    local.tm_year = 126;
    local.tm_mon = 1;
    local.tm_mday = 3;
    local.tm_hour = 4;
    local.tm_min = 5;
    local.tm_sec = 6;
    // Lets mktime find out whether summer time applies. The time is built from local fields and
    // the name is expected in local time, so the result is the same in every time zone.
    local.tm_isdst = -1;
    EXPECT_EQ(ArchiveName(std::mktime(&local)), "update_fail_report_03-02-2026_040506.log");
}

TEST(UpdateReport, LinesFromSeveralThreadsStayWhole)
{
    ScratchFolder folder;
    {
        // The inner block ends the report's life before the file is read, so nothing is still held
        // back in a buffer when the lines are counted.
        UpdateReportOutput report(folder.Path());
        std::vector<std::thread> writers;
        // Each thread writes a letter of its own ('a' for thread 0, 'b' for thread 1), which makes
        // mixed lines visible. The number t is captured by value because the loop goes on changing
        // it; report can be captured by reference because the threads are joined inside the block.
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&report, t] {
                for (int i = 0; i < 500; ++i)
                    report.OnNewLine("thread " + std::to_string(t) + " line " + std::string(50, char('a' + t)) + "\n");
            });
        for (auto& w : writers)
            w.join();
    }
    std::istringstream lines(ReadText(folder / kReportFileName));
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        ++count;
        // The expected length is 14 + 50 = 64 characters for every thread, since the thread
        // numbers have one digit and getline drops the line end. Two lines run together or one cut
        // in half would miss it.
        ASSERT_EQ(line.size(), std::string("thread 0 line ").size() + 50) << line;
        EXPECT_EQ(line.back(), line[line.size() - 2]);
    }
    // Four threads with 500 lines each; a lost line would leave the count short even if all the
    // others were whole.
    EXPECT_EQ(count, 2000);
}

// A controller with its own signing key, report folder and recording listeners, whose installs end
// in NamesUpdater. The order of the members matters: progression and connections come before
// controller, which holds pointers to them, and are therefore destroyed after it.
class Controller : public ::testing::Test
{
protected:
    Controller()
    {
        // The report holds every line the thresholds let through: all of
        // the update's here.
        for (const char* category : {"usb.update", "usb.update.readinfo", "usb"})
            CLog::GetInstance().SetCategoryLevel(category, kLogDebug);
        controller.SetReportFolder(scratch / "reports");
        // With a limit of 0 a run succeeds although no unit is ever listed again. Tests about the
        // wait after the install set a limit of their own.
        controller.SetRestartTimeout(0);
        controller.SetView(&view);
        controller.stateListeners.insert(&states);
        // Makes the packages written by Package() acceptable; one signed with any other key is
        // refused.
        controller.GetUpdater().SetTrust(key.Trust());
        // Keeps runs that retry from slowing the tests down.
        controller.GetUpdater().SetRetryPauseMs(1);
        // Ignores the two ids it is given, so every image of every product lands in installed.
        controller.GetUpdater().SetUpdaterFactory([this](int32_t, uint16_t, FwUpdate::Progression* p) {
            return std::make_unique<NamesUpdater>(installed, onImage, p);
        });
    }
    // The view is declared after the controller and so is destroyed before it; without this the
    // controller would be left with a pointer to a dead view.
    ~Controller() override { controller.SetView(nullptr); }

    // Writes a signed package and returns its folder, not a file. Every call uses the same folder,
    // so a test works with one such package at a time.
    std::string Package(const std::vector<std::string>& names)
    {
        std::vector<std::pair<std::string, std::string>> images;
        for (const auto& n : names)
            images.push_back({n, "image " + n});
        TestPackage::WithImages(images).WriteFolder(scratch / "pkg", key);
        return (scratch / "pkg").string();
    }

    TestKeyPair key;
    ScratchFolder scratch;
    FwUpdate::Progression progression;
    Connections connections;
    FirmwareUpdateController controller{&connections, &progression};
    RecordingView view;
    StateLog states;
    std::vector<std::string> installed;
    std::function<void()> onImage;
};

TEST_F(Controller, AFailedPackageReadIsReportedAndArchived)
{
    TestPackage unsigned_ = TestPackage::WithImages({{"fw.bin", "x"}});
    // A signature set by hand, 64 bytes long but not made with the key, so the read gets as far as
    // comparing it and fails there.
    unsigned_.signature = std::string(64, '\0');
    unsigned_.WriteFolder(scratch / "bad", key);
    FwUpdate::Result out;
    EXPECT_EQ(controller.GetUpdateFilesFolder(), "");
    controller.RunUpdate(out, FromFile, (scratch / "bad").string());
    EXPECT_EQ(out.code, FwUpdate::kInvalidPackage);
    // The parent of the path that was given, remembered even though the package in it was refused.
    EXPECT_EQ(controller.GetUpdateFilesFolder(), scratch.Path().string()) << "the file chooser starts there next";
    EXPECT_EQ(controller.GetMode(), Idle);
    EXPECT_EQ(controller.GetStep(), 0);
    // One change to Updating and one back to Idle: the failure neither leaves the controller busy
    // nor announces Idle twice.
    EXPECT_EQ(states.states, (std::vector<int32_t>{Updating, Idle}));
    EXPECT_TRUE(std::count(view.calls.begin(), view.calls.end(), "failed: Invalid package file") == 1);
    // A failed run's report no longer lies under its working name; it is found under an archive
    // name instead.
    EXPECT_FALSE(fs::exists(scratch / "reports" / kReportFileName));
    const auto archives = Archives(scratch / "reports");
    ASSERT_EQ(archives.size(), 1u);
    const std::string report = ReadText(archives.front());
    // rfind with position 0 can only match at the start, so this checks that the header opens the
    // report and not merely that it occurs somewhere.
    EXPECT_EQ(report.rfind("### [Update Report] ###\n# Application: Quirvel V\n# Version: \"5.0.0.6875\"\n", 0), 0u)
        << report;
    EXPECT_NE(report.find("# Type: Update from file\n# File: " + (scratch / "bad").string() + "\n"
                          "#######################\n"),
              std::string::npos);
    EXPECT_NE(report.find("Package signature does not match a trusted key."), std::string::npos);
    EXPECT_NE(report.find("Step failed: {step=BuildPackage ; status=Invalid package file}"), std::string::npos);
    EXPECT_NE(report.find("Update failed, see the above logs for more information."), std::string::npos);
    // The steps after the failed one must not appear, and the empty list of installed images below
    // confirms that none of them ran.
    EXPECT_EQ(report.find("WaitForRestart"), std::string::npos);
    EXPECT_TRUE(installed.empty());
}

// The same five images are run as both kinds of update. From a file, three are left out;
// "bootloader.img.bak" stays, which shows that having "loader" in the name is not enough to be
// filtered.
TEST_F(Controller, OnlyProductionUpdatesKeepTheLoaderImages)
{
    const std::vector<std::string> names = {"uboot.img", "trust.bin", "rootfs_loader.ext4", "bootloader.img.bak",
                                            "system.img"};
    struct Case
    {
        UpdateType type;
        std::vector<std::string> installed;
    };
    const Case cases[] = {
        {Production, names},
        {FromFile, {"bootloader.img.bak", "system.img"}},
    };
    for (const Case& c : cases)
    {
        // The updater only appends, so without this the second case would also see the images of
        // the first.
        installed.clear();
        FwUpdate::Result out;
        controller.RunUpdate(out, c.type, Package(names));
        EXPECT_EQ(out.code, FwUpdate::kSuccess) << c.type;
        // Both lists are sorted because the order of the installs is not what is checked here.
        std::vector<std::string> sorted = installed, expected = c.installed;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << c.type;
        EXPECT_TRUE(fs::exists(scratch / "reports" / kReportFileName)) << "a successful report stays in place";
        EXPECT_NE(ReadText(scratch / "reports" / kReportFileName).find("Update successful!"), std::string::npos);
    }
    EXPECT_TRUE(Archives(scratch / "reports").empty());
}

TEST_F(Controller, AServerUpdateUsesThePackageOfTheLastFileUpdate)
{
    FwUpdate::Result out;
    // No file update has happened yet, so there is no package to fall back on and the run fails.
    // After the file update below, the same call succeeds with that package.
    controller.RunUpdate(out, FromServer, std::nullopt);
    EXPECT_EQ(out.code, FwUpdate::kDownloadComponentsFailed);
    EXPECT_TRUE(controller.HasFailed()) << "the failure stays flagged for the panel";
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    ASSERT_EQ(out.code, FwUpdate::kSuccess);
    EXPECT_FALSE(controller.HasFailed()) << "the next update clears it";
    // Emptied so that the name found afterwards can only come from the server run.
    installed.clear();
    controller.RunUpdate(out, FromServer, std::nullopt);
    EXPECT_EQ(out.code, FwUpdate::kSuccess);
    EXPECT_EQ(installed, (std::vector<std::string>{"system.img"}));
}

// The install itself succeeds in both runs; what differs is whether connections.listed holds the
// unit when the controller waits for it.
TEST_F(Controller, AUnitThatNeverComesBackTimesOut)
{
    controller.SetConnection({0x61, "QV1", Pansync::ConnectionType::USB});
    // Has to be above 0 for the wait to count, and is short because the first run uses it up in
    // full.
    controller.SetRestartTimeout(2);
    FwUpdate::Result out;
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    EXPECT_EQ(out.code, FwUpdate::kRebootTimeout);
    // An ASSERT, since front() on an empty list in the next line would be undefined.
    ASSERT_EQ(Archives(scratch / "reports").size(), 1u);
    EXPECT_NE(ReadText(Archives(scratch / "reports").front()).find("status=Device reboot timeout"),
              std::string::npos);

    // Listed again and out of its update mode: back at once.
    Pansync::ConnectionInfo info;
    info.type = Pansync::ConnectionType::USB;
    info.serialNumber = "QV1";
    info.productId = 0x61;
    connections.listed = {info};
    // The normal limit can be used here because a listed unit ends the wait early.
    controller.SetRestartTimeout(FirmwareUpdateController::kRestartTimeoutSeconds);
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    EXPECT_EQ(out.code, FwUpdate::kSuccess);
}

// What the panel and the multi-instance manager use reaches the controller
// through its interface: an update run, the state changes and the wait for
// the unit's return.
TEST_F(Controller, TheInterfaceRunsTheUpdateSetsTheStateAndWaitsForTheUnit)
{
    // Every call below goes through the interface, so a method that the controller failed to
    // override would show up here.
    IUpdateController& face = controller;
    face.SetUpdateState(Updating);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"controls disabled"}));
    EXPECT_EQ(face.GetMode(), Updating);
    view.calls.clear();
    face.SetUpdateState(Idle);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"refresh", "connected", "controls enabled"}));

    // The rows without the unit come first, so a mark set by a later row cannot reach them. With
    // the mark even a limit of 0 succeeds; without it 0 gives the timeout, unlike the run's own
    // limit, where 0 lets the update pass.
    const struct
    {
        bool back;
        int32_t seconds;
        int32_t code;
    } waits[] = {{false, 0, FwUpdate::kRebootTimeout},
                 {false, 1, FwUpdate::kRebootTimeout},
                 {true, 0, FwUpdate::kSuccess},
                 {true, 90, FwUpdate::kSuccess}};
    for (const auto& w : waits)
    {
        if (w.back)
            controller.MarkDeviceBack();
        FwUpdate::Result out;
        face.WaitForReconnection(out, w.seconds);
        EXPECT_EQ(out.code, w.code) << w.back << " " << w.seconds;
    }

    controller.SetConnection({0x61, "QV1", Pansync::ConnectionType::USB});
    view.calls.clear();
    FwUpdate::Result out;
    // Compares addresses: the call has to return the very result object it was given, not a copy
    // with the same code.
    EXPECT_EQ(&face.RunUpdate(out, FromFile, Package({"system.img"})), &out);
    EXPECT_EQ(out.code, FwUpdate::kSuccess);
    EXPECT_EQ(installed, std::vector<std::string>{"system.img"});
    ASSERT_FALSE(view.calls.empty());
    EXPECT_EQ(view.calls.front(), "controls disabled");
    EXPECT_EQ(face.GetMode(), Idle);
}

TEST_F(Controller, AReportFolderThatCannotBeMadeEndsIdle)
{
    // A plain file already has the name, so no folder can be created there. The temporary stream
    // is closed at the end of the statement, before the controller uses the path.
    std::ofstream(scratch / "reports-file") << "a file where the folder should be";
    controller.SetReportFolder(scratch / "reports-file");
    FwUpdate::Result out;
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    // The package is valid and its key is trusted, so the report folder is the only thing that can
    // stop this run. It stops before the install, yet the listeners still get both state changes.
    EXPECT_EQ(out.code, FwUpdate::kInvalidDestination);
    EXPECT_EQ(controller.GetMode(), Idle);
    EXPECT_EQ(states.states, (std::vector<int32_t>{Updating, Idle}));
    EXPECT_TRUE(installed.empty());
    // The next update, with a folder, runs.
    controller.SetReportFolder(scratch / "reports");
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    EXPECT_EQ(out.code, FwUpdate::kSuccess);
}

TEST_F(Controller, AUnitLostDuringTheInstallFailsTheUpdate)
{
    controller.SetConnection({0x61, "QV1", Pansync::ConnectionType::USB});
    Pansync::ConnectionInfo gone;
    gone.type = Pansync::ConnectionType::USB;
    gone.serialNumber = "QV1";
    gone.productId = 0x61;
    // Runs inside UpdateFW, which then still returns success. The failure below therefore comes
    // from the lost connection alone, and gone has to match the selected connection in type,
    // serial number and product id.
    onImage = [&] { controller.ConnectionChanged(gone, false); };
    FwUpdate::Result out;
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    EXPECT_EQ(out.code, FwUpdate::kConnectionLost);
    // At least one and not exactly one: how often the view hears of the loss is left open.
    EXPECT_GE(std::count(view.calls.begin(), view.calls.end(), "failed: Connection lost"), 1);
    ASSERT_EQ(Archives(scratch / "reports").size(), 1u);
    EXPECT_NE(ReadText(Archives(scratch / "reports").front()).find("Step failed: {step=Install ; status=Connection lost}"),
              std::string::npos);

    // After the failed update, the unit that goes away is lost for the view
    // too; after a successful one a departure changes nothing.
    onImage = nullptr;
    view.calls.clear();
    controller.ConnectionChanged(gone, false);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"failed: Connection lost"}));
    // Runs without the hook, so it succeeds and clears the earlier failure; the departure that
    // follows then no longer counts as a loss.
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    EXPECT_EQ(out.code, FwUpdate::kSuccess);
    view.calls.clear();
    controller.ConnectionChanged(gone, false);
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(Controller, TheTrustedKeysComeFromTheSettingsFile)
{
    Resources& resources = Resources::GetInstance();
    // Kept so that the process-wide resources folder can be put back for the other tests.
    const std::string previous = resources.GetResourcesFolder();
    fs::create_directories(scratch / "resources");
    std::ofstream(scratch / "resources" / FwUpdate::kSettingsFileName)
        << R"({"package_keys":")" << key.PublicKeyHex() << R"("})";
    resources.SetResourcesFolder((scratch / "resources").string());
    // The settings are read while the controller is built: the folder is put back right after this
    // line, and the key from the file is trusted all the same.
    FirmwareUpdateController configured(&connections, &progression);
    resources.SetResourcesFolder(previous);
    configured.SetReportFolder(scratch / "reports2");
    configured.SetRestartTimeout(0);
    // Unlike the fixture's own controller, this one gets no SetTrust call, so the success below
    // can only come from the key in the settings file.
    configured.GetUpdater().SetUpdaterFactory([this](int32_t, uint16_t, FwUpdate::Progression* p) {
        return std::make_unique<NamesUpdater>(installed, onImage, p);
    });
    FwUpdate::Result out;
    configured.RunUpdate(out, FromFile, Package({"system.img"}));
    EXPECT_EQ(out.code, FwUpdate::kSuccess);
    // The package is correctly signed, but with a key that the settings do not name, so it is
    // refused like one with a wrong signature.
    FwUpdate::Testing::TestKeyPair stranger;
    TestPackage::WithImages({{"system.img", "x"}}).WriteFolder(scratch / "stranger", stranger);
    configured.RunUpdate(out, FromFile, (scratch / "stranger").string());
    EXPECT_EQ(out.code, FwUpdate::kInvalidPackage);
}

TEST_F(Controller, TheServiceAddressAndHeadersFollowTheMarkerFiles)
{
    // The order of the markers in this list decides. With both marker files present the staging
    // address wins because it is listed first, although the case below names them the other way
    // round. The header follows markers of its own, and one of them is enough.
    const std::string settings =
        R"({"update_service":"https://default.invalid",)"
        R"("update_service_markers":[{"marker":"staging.marker","address":"https://staging.invalid"},)"
        R"({"marker":"preprod.marker","address":"https://preprod.invalid"}],)"
        R"("custom_header_markers":["beta.marker","qa.marker"],"custom_header":{"name":"X-Channel","value":"beta"}})";
    struct Case
    {
        std::vector<std::string> markers;
        std::string address;
        bool header;
    };
    const Case cases[] = {
        {{}, "https://default.invalid", false},
        {{"preprod.marker"}, "https://preprod.invalid", false},
        {{"preprod.marker", "staging.marker"}, "https://staging.invalid", false},
        {{"qa.marker"}, "https://default.invalid", true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A new folder for each case, so that marker files of an earlier case are not found. The
        // number goes up here, so the messages below count the cases from 1.
        const fs::path folder = scratch / ("resources" + std::to_string(n++));
        FwUpdate::Testing::ScopedResourcesFolder resources(folder);
        std::ofstream(folder / FwUpdate::kSettingsFileName) << settings;
        for (const std::string& marker : c.markers)
            std::ofstream(folder / marker) << "";
        const FirmwareUpdateController configured(nullptr, &progression);
        EXPECT_EQ(configured.SelectServiceAddress(), c.address) << n;
        const auto headers = configured.MakeCustomHeaders();
        EXPECT_EQ(headers.size(), c.header ? 1u : 0u) << n;
        if (c.header)
        {
            EXPECT_EQ(headers.at("X-Channel"), "beta");
        }
    }
}

// Neither service answers: the SKU is the product key of the unit's
// description, no latest version is known, and a server update has nothing
// to install.
TEST_F(Controller, WithoutTheServicesAServerUpdateHasNoPackage)
{
    FwUpdate::Testing::ScopedResourcesFolder resources(scratch / "offline");
    // Both services point to port 1 of the local machine, where nothing is expected to listen, so
    // the requests fail without leaving the machine.
    std::ofstream(scratch / "offline" / FwUpdate::kSettingsFileName)
        << R"({"update_service":"https://127.0.0.1:1","hardware_service":"https://127.0.0.1:1"})";
    FirmwareUpdateController offline(&connections, &progression);
    RecordingView offlineView;
    offline.SetView(&offlineView);
    offline.SetReportFolder(scratch / "offline-reports");
    offline.SetRestartTimeout(0);
    Pansync::ConnectionInfo listed;
    listed.type = Pansync::ConnectionType::USB;
    listed.name = "Quirvel";
    listed.serialNumber = "QV1";
    listed.productId = 0x0602;
    connections.listed = {listed};
    offline.SetConnection({0x0602, "QV1", Pansync::ConnectionType::USB});
    EXPECT_EQ(offline.GetProductSku(), "quirvel");
    EXPECT_EQ(offline.GetProductText(), "*.qrv");
    offline.RefreshLatestVersion();
    // The view is still told once, with an empty version; a panel that waits for an answer gets
    // one even when the service gives none.
    EXPECT_EQ(std::count(offlineView.calls.begin(), offlineView.calls.end(), "latest: "), 1);
    EXPECT_EQ(VersionToString(offline.GetLatestVersion()), "0.0.0");
    FwUpdate::Result out;
    offline.RunUpdate(out, FromServer, std::nullopt);
    EXPECT_EQ(out.code, FwUpdate::kDownloadComponentsFailed);
    // offlineView is declared after offline and goes first, so it has to be detached here.
    offline.SetView(nullptr);
}

// Whatever the hardware information service answers, setting the
// connection goes on: a reply that cannot be read leaves the product key of
// the unit's description, a readable one gives the SKU it lists.
TEST_F(Controller, AnUnreadableHardwareInformationReplyLeavesTheProductKey)
{
    using TestSupport::HttpsReply;
    // Has to run before the settings are written, because its address goes into them.
    TestSupport::HttpsTestServer server;
    FwUpdate::Testing::ScopedResourcesFolder resources(scratch / "hardware");
    std::ofstream(scratch / "hardware" / FwUpdate::kSettingsFileName)
        << R"({"update_service":"https://127.0.0.1:1","hardware_service":")" << server.BaseUrl() << R"("})";
    FirmwareUpdateController configured(&connections, &progression);
    Pansync::ConnectionInfo listed;
    listed.type = Pansync::ConnectionType::USB;
    listed.name = "Quirvel";
    listed.serialNumber = "QV1";
    listed.productId = 0x0602;
    connections.listed = {listed};
    // The replies fail in different ways: no JSON at all, JSON without the device list, a list
    // whose entries are not objects, and brackets nested 100000 deep, which a parser that recurses
    // without a limit would not survive. The last reply is readable, and its usb_pid 1538 is
    // 0x0602, the unit's product id. It has to stay last, or its SKU could be left over from an
    // earlier case.
    const std::pair<std::string, std::string> cases[] = {
        {"<html><body>502 Bad Gateway</body></html>", "quirvel"},
        {R"({"error":"maintenance"})", "quirvel"},
        {R"({"devices":["Quirvel"]})", "quirvel"},
        {std::string(100000, '[') + std::string(100000, ']'), "quirvel"},
        {R"({"devices":[{"usb_pid":1538,"product_sku":"QVSKU","product_name":"Quirvel","product_id":7,)"
         R"("params":{"onboarding":false}}]})",
         "QVSKU"},
    };
    for (const auto& [reply, sku] : cases)
    {
        server.Set("/api/devices", HttpsReply::File(reply));
        // Shortened for the messages, since one of the replies is 200000 characters long.
        const std::string what = reply.substr(0, 40);
        const std::size_t asked = server.Requests().size();
        EXPECT_NO_THROW(configured.SetConnection({0x0602, "QV1", Pansync::ConnectionType::USB})) << what;
        // Exactly one more request for each connection set: the answer is neither taken from an
        // earlier one nor asked for again after a bad reply.
        EXPECT_EQ(server.Requests().size(), asked + 1) << what;
        EXPECT_EQ(configured.GetProductSku(), sku) << what;
    }
}

TEST_F(Controller, TheTargetUnit)
{
    const USB::UniqueDeviceIdentifier first(0x2E8B, 0x61, "1-1", "QV1");
    const USB::UniqueDeviceIdentifier second(0x2E8B, 0x61, "1-2", "QV2");
    // Same product id but another vendor id; the last case shows that such a unit is never taken
    // as the target.
    const USB::UniqueDeviceIdentifier other(0x1234, 0x61, "1-3", "QV3");
    struct Case
    {
        std::string name;
        std::set<USB::UniqueDeviceIdentifier> units;
        bool recoveryLoader;
        std::optional<Pansync::ConnectionId> selection;
        std::string serial;
        int32_t vendorId;
        bool told;
    };
    // "Listed last" means last in the set's own order, not in the order written here. A selection
    // overrides it: QV1 is taken although QV2 comes later. With no matching unit the loader is
    // used, and with neither the target stays empty, with vendor id -1.
    const Case cases[] = {
        {"the unit listed last", {first, second, other}, false, std::nullopt, "QV2", 0x2E8B, true},
        {"the selected unit", {first, second}, false, Pansync::ConnectionId{0x61, "QV1", Pansync::ConnectionType::USB},
         "QV1", 0x2E8B, true},
        {"the recovery loader", {other}, true, std::nullopt, "Zorvik61_RECOVERY", 0x2207, true},
        {"none", {other}, false, std::nullopt, "", -1, false},
    };
    for (const Case& c : cases)
    {
        // Every case starts from the same point, one known unit and then an emptied target, so
        // that a target from the case before cannot pass for a result.
        connections.Units().units = {first};
        controller.SetConnection({0x61, "QV1", Pansync::ConnectionType::USB});
        controller.ResetTarget();
        connections.Units().units = c.units;
        connections.Units().recoveryLoader = c.recoveryLoader;
        // Clears what the preparation above reported, so that only the selection's own "connected"
        // is counted.
        view.calls.clear();
        controller.SelectDeviceByProductId(c.selection);
        EXPECT_EQ(controller.GetTarget().mSerialNumber, c.serial) << c.name;
        EXPECT_EQ(controller.GetTarget().mVendorId, c.vendorId) << c.name;
        EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "connected"), c.told ? 1 : 0) << c.name;
        if (c.recoveryLoader)
        {
            // The target takes the loader's product id and not the unit's 0x61, and the made-up
            // serial number also serves as its uid.
            EXPECT_EQ(controller.GetTarget().mProductId, 0x330C);
            EXPECT_EQ(controller.GetTarget().mUid, "Zorvik61_RECOVERY");
        }
    }
}

TEST_F(Controller, ProgressTextsAndStates)
{
    view.progress.clear();
    // The percentage is the value divided by the total, with one decimal: 0.1234 of 1.0 gives
    // 12.3. The checking and unknown statuses give an empty text whatever their values are, even
    // 2.0 of 1.0.
    controller.OnProgression(FwUpdate::kStatusInstalling, 0, nullptr, 1, 1.0f, 1.0f);
    controller.OnProgression(FwUpdate::kStatusChecking, 0, nullptr, 1, 2.0f, 1.0f);
    controller.OnProgression(FwUpdate::kStatusUnknown, 0, nullptr, 1, 0.5f, 1.0f);
    controller.OnProgression(FwUpdate::kStatusUploading, 0, nullptr, 1, 0.1234f, 1.0f);
    EXPECT_EQ(view.progress, (std::vector<std::string>{" (100.0%)", "", "", " (12.3%)"}));

    view.calls.clear();
    states.states.clear();
    // The fixture's controller is already Idle, so setting it again must reach neither the view
    // nor the listeners.
    controller.SetUpdateState(Idle);
    EXPECT_TRUE(view.calls.empty()) << "the same state tells nobody";
    EXPECT_TRUE(states.states.empty());
    controller.SetUpdateState(Locked);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"unavailable"}));
    EXPECT_EQ(states.states, (std::vector<int32_t>{Locked}));
    view.calls.clear();
    controller.SetUpdateState(Idle);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"refresh", "connected", "controls enabled"}));
    view.calls.clear();
    controller.ResetTarget();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"refresh", "unavailable"}));
}

TEST_F(Controller, ProgressReachesTheViewsOfEveryInstance)
{
    // Shares nothing but the progression with the fixture's controller, has no connections and
    // runs no update. Whatever its view receives must have come through that shared object.
    FirmwareUpdateController second(nullptr, &progression);
    RecordingView other;
    second.SetView(&other);
    FwUpdate::Result out;
    controller.RunUpdate(out, FromFile, Package({"system.img"}));
    ASSERT_EQ(out.code, FwUpdate::kSuccess);
    EXPECT_FALSE(other.progress.empty());
    // Equal numbers show that the second view misses no report and gets none twice.
    EXPECT_EQ(other.progress.size(), view.progress.size());
    second.SetView(nullptr);
}

} // namespace
} // namespace Korvane::Brindle

namespace Korvane::FwUpdate {
namespace {

TEST(UpdateSettingsFile, KeysAndTimeLimit)
{
    Testing::TestKeyPair key;
    struct Case
    {
        std::string json;
        size_t keys;
        int32_t timeout;
    };
    // An entry that is not a key ("zz") is skipped without losing the good one after it. A missing
    // time limit gives 600, and a text that is not JSON gives the same defaults as an empty
    // object.
    const Case cases[] = {
        {R"({"package_keys":")" + key.PublicKeyHex() + R"(","tool_timeout_seconds":30})", 1, 30},
        {R"({"package_keys":"zz, )" + key.PublicKeyHex() + "\"}", 1, 600},
        {"{}", 0, 600},
        {"not json", 0, 600},
    };
    for (const Case& c : cases)
    {
        const UpdateSettings settings = ParseUpdateSettings(c.json);
        EXPECT_EQ(settings.trust.keys.size(), c.keys) << c.json;
        EXPECT_EQ(settings.toolTimeoutSeconds, c.timeout) << c.json;
    }
}

// The settings file is read up to its bound: a larger one is refused unread,
// with an error, and every setting keeps its default.
TEST(UpdateSettingsFile, AFileAboveItsBoundIsRefusedAndTheDefaultsKept)
{
    Testing::TestKeyPair key;
    const std::string settings = R"({"package_keys":")" + key.PublicKeyHex() + R"(","tool_timeout_seconds":30})";
    // White space keeps the padded file valid JSON.
    const auto padded = [&](std::size_t size) { return settings + std::string(size - settings.size(), ' '); };
    struct Case
    {
        std::string name;
        std::string text;
        bool read;
    };
    // The bound itself is still allowed. The two padded files differ by a single space, so only
    // their size can explain the different outcome.
    const Case cases[] = {
        {"a few lines", settings, true},
        {"at the bound", padded(kMaxSettingsBytes), true},
        {"a byte above the bound", padded(kMaxSettingsBytes + 1), false},
    };
    for (const Case& c : cases)
    {
        Testing::ScratchFolder scratch;
        // Declared after scratch and so ended before it: the resources folder is put back while
        // the scratch folder still exists.
        const Testing::ScopedResourcesFolder resources(scratch.Path());
        // Binary mode makes the size on disk exactly the length of the text, which the cases at
        // the bound depend on.
        std::ofstream(scratch / kSettingsFileName, std::ios::binary) << c.text;
        // In place before the load, so that the refusal is caught; the check at the end also makes
        // sure that an accepted file logs none.
        Testing::LogCapture log;
        const UpdateSettings loaded = LoadUpdateSettings();
        EXPECT_EQ(loaded.trust.keys.size(), c.read ? 1u : 0u) << c.name;
        EXPECT_EQ(loaded.toolTimeoutSeconds, c.read ? 30 : 600) << c.name;
        EXPECT_EQ(log.Contains("Firmware update settings refused: "), !c.read) << c.name;
    }
}

} // namespace
} // namespace Korvane::FwUpdate
