// The updater frame with recording updaters on a listed fake unit: updater
// switches and tear-downs, retries, the digest check before any updater,
// the parameters handed to each attempt, and the clean-up of packages.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "fwupdate/Updater.h"
#include "korvaneusblib/DeviceManager.h"
#include "platform/PowerRequest.h"
#include "testsupport/WaitFor.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {
namespace {

using Testing::LogCapture;
using Testing::ScratchFolder;
using Testing::TestKeyPair;
using Testing::TestPackage;

// A device manager that lists the given units.
class ListedUnits : public USB::NullDeviceManager
{
public:
    // The list is taken by value, so a test can build one for a single case without keeping the
    // source set.
    explicit ListedUnits(std::set<USB::UniqueDeviceIdentifier> units) : NullDeviceManager(0), mUnits(std::move(units)) {}
    std::set<USB::UniqueDeviceIdentifier> GetDevices() override { return mUnits; }
    bool IsDeviceConnected(const USB::UniqueDeviceIdentifier& id) override
    {
        // Goes by IsSameDevice, so the identifier type decides what counts as the same unit, not
        // the ordering of the set. An empty list answers false.
        for (const auto& unit : mUnits)
            if (unit.IsSameDevice(id))
                return true;
        return false;
    }
    // Tests change this set directly to plug or unplug units, even in the middle of an
    // installation: clearing it inside UpdateFW makes the unit disappear before the frame decides
    // on another attempt.
    std::set<USB::UniqueDeviceIdentifier> mUnits;
};

// Holds both the record of an installation and the answers the updaters give. It belongs to the
// fixture and not to an updater, because each switch makes a new updater and the record has to
// span them all. Assigning Journal{} clears both halves, so a test sets its answers after that.
struct Journal
{
    std::vector<std::string> events;
    // Counts calls over all images and updaters of an installation, not per image.
    int fwCalls = 0;
    // Filled only when the parameters are DfuUpdateParameters, so with other parameter types it
    // stays shorter than fwCalls.
    std::vector<bool> firstAttempts;
    std::vector<bool> lastImages;
    std::vector<std::string> paths;
    // Receives the zero-based number of the call, so a test can fail the first attempt and pass
    // the next.
    std::function<Result(int)> result = [](int) { return Result(kSuccess); };
    std::function<void()> onFw;
    std::function<void()> afterFw;
    Result setupResult = kSuccess;
    // Handed out only by the tear-down of a switch; the last tear-down reports success whatever is
    // set here.
    Result tearDownResult = kSuccess;
    // Each updater's status text once it writes an image, after its method.
    std::string statusText;
};

class RecordingUpdater : public IUpdater
{
public:
    RecordingUpdater(int32_t method, Journal& journal, Progression* progression)
        : IUpdater(0, progression), mMethod(method), mJournal(journal)
    {
        // Recorded at construction, so the order of events shows whether the old updater was torn
        // down before the new one came into being.
        mJournal.events.push_back("create " + std::to_string(method));
    }
    void UpdateSetup(Result& out, UpdaterContext& context) override
    {
        mJournal.events.push_back("setup " + std::to_string(mMethod));
        out = mJournal.setupResult;
    }
    void UpdateTearDown(Result& out, UpdaterContext& context, bool isLast) override
    {
        // Gives texts such as "teardown 1 last failed". The last word depends on the context, so
        // the frame has to mark the failure before it calls the tear-down.
        mJournal.events.push_back("teardown " + std::to_string(mMethod) + (isLast ? " last" : " switch") +
                                  (context.failed ? " failed" : ""));
        out = isLast ? Result(kSuccess) : mJournal.tearDownResult;
    }
    Result UpdateFW(UpdateParameters* p) override
    {
        mJournal.events.push_back("fw " + std::to_string(mMethod));
        if (auto* dfu = dynamic_cast<DfuUpdateParameters*>(p))
            mJournal.firstAttempts.push_back(dfu->firstAttempt);
        mJournal.lastImages.push_back(p->isLastImage);
        mJournal.paths.push_back(p->imagePath);
        // This hook runs before the status text is set and afterFw runs after it, so a test can
        // look at both sides of the change.
        if (mJournal.onFw)
            mJournal.onFw();
        if (!mJournal.statusText.empty())
            SetStatusText(mJournal.statusText + " " + std::to_string(mMethod));
        if (mJournal.afterFw)
            mJournal.afterFw();
        // The argument is the count before this call, so the first call gets 0 while fwCalls
        // already reads 1 inside the function.
        return mJournal.result(mJournal.fwCalls++);
    }

private:
    int32_t mMethod;
    Journal& mJournal;
};

class UpdaterFrame : public ::testing::Test
{
protected:
    UpdaterFrame()
    {
        // Trust comes from the same key pair that Read writes its packages with, so the two have
        // to be changed together.
        updater.SetTrust(key.Trust());
        // One millisecond between attempts keeps the case with seven attempts short.
        updater.SetRetryPauseMs(1);
        updater.SetUpdaterFactory([this](int32_t method, uint16_t, Progression* p) -> std::unique_ptr<IUpdater> {
            // The frame puts the text of this exception into its log, where
            // SwitchFailuresEndWithTheirCodes looks for it, so the wording matters.
            if (method < 1 || method > 3)
                throw std::runtime_error("Unknown Updater type to construct.");
            return std::make_unique<RecordingUpdater>(method, journal, p);
        });
    }

    // Reads a folder package of images with the given methods.
    // An empty method text leaves the image without one (the package's
    // method "DFU" then gives method 0).
    Result Read(const std::vector<std::string>& methods, PackageInfo& package, bool zip = false)
    {
        std::vector<std::pair<std::string, std::string>> images;
        // Each image gets its own length and letter: 3000 times 'a', then 3001 times 'b'. No two
        // images share their content.
        for (size_t i = 0; i < methods.size(); ++i)
            images.push_back({"image" + std::to_string(i) + ".bin", std::string(3000 + i, char('a' + i))});
        TestPackage p = TestPackage::WithImages(images, R"("version_number":"5.0.8","method":"DFU")");
        // The description is edited as text, with the method put in front of the image's number:
        // "image_num":2 becomes "method":"bulk","image_num":2. The replaced length covers a single
        // digit, so a package here can have at most nine images.
        for (size_t i = 0; i < methods.size(); ++i)
            if (!methods[i].empty())
                p.description.replace(p.description.find("\"image_num\":" + std::to_string(i + 1)),
                                  std::string("\"image_num\":").size() + 1,
                                  "\"method\":\"" + methods[i] + "\",\"image_num\":" + std::to_string(i + 1));
        const fs::path path = zip ? scratch / "p.zip" : scratch / "pkg";
        zip ? p.WriteZip(path, key) : p.WriteFolder(path, key);
        Result r;
        updater.ReadPackage(r, 1537, package, path.string());
        return r;
    }

    Result Install(PackageInfo& package)
    {
        Result r;
        updater.Install(r, unit, package, &manager);
        return r;
    }

    TestKeyPair key;
    ScratchFolder scratch;
    Progression progression;
    // Has to stay below progression, whose address it takes, since members are built in the order
    // of their declaration.
    KorvaneUpdater updater{&progression};
    Journal journal;
    USB::UniqueDeviceIdentifier unit{0x2E8B, 1537, "1-2", "QV0001"};
    // Starts with a copy of unit, so it has to be declared after it, and a test that empties the
    // list must put unit back itself.
    ListedUnits manager{{unit}};
};

TEST_F(UpdaterFrame, UpdatersAreSwitchedAndTornDownOnce)
{
    struct Case
    {
        std::vector<std::string> methods;
        std::vector<std::string> events;
    };
    // Neighbouring images with one method share an updater, so bulk, bulk, rkupdate gives two "fw
    // 2" events between one set-up and one tear-down. Going back to an earlier method builds a new
    // updater: dfu, bulk, dfu creates method 1 twice.
    const Case cases[] = {
        {{"bulk", "bulk", "rkupdate"},
         {"create 2", "setup 2", "fw 2", "fw 2", "teardown 2 switch", "create 3", "setup 3", "fw 3",
          "teardown 3 last"}},
        {{"dfu"}, {"create 1", "setup 1", "fw 1", "teardown 1 last"}},
        {{"dfu", "bulk", "dfu"},
         {"create 1", "setup 1", "fw 1", "teardown 1 switch", "create 2", "setup 2", "fw 2", "teardown 2 switch",
          "create 1", "setup 1", "fw 1", "teardown 1 last"}},
    };
    for (const Case& c : cases)
    {
        // One fixture serves all cases, so events of the former case would otherwise stand in
        // front of the expected ones.
        journal = Journal{};
        PackageInfo package;
        ASSERT_EQ(Read(c.methods, package).code, kSuccess);
        EXPECT_EQ(Install(package).code, kSuccess);
        EXPECT_EQ(journal.events, c.events);
        // Only the final image may carry the flag; three images expect false, false, true.
        std::vector<bool> last(c.methods.size(), false);
        last.back() = true;
        EXPECT_EQ(journal.lastImages, last);
        EXPECT_EQ(journal.paths.front(), (scratch / "pkg" / "image0.bin").string());
        EXPECT_FALSE(updater.IsKeepingAwake());
    }
}

// The text the panel shows is the current updater's; a new updater after a
// switch has none yet, and the last one shown stays.
TEST_F(UpdaterFrame, TheLastUpdatersStatusTextStaysShownAfterASwitch)
{
    journal.statusText = "Writing";
    std::vector<std::string> shown;
    // The panel asks before and after each image is written.
    journal.onFw = [&] { shown.push_back(updater.GetCurrentStatusText()); };
    // The copied function appends to the same list, because the lambda holds it by reference. Two
    // images therefore give four entries.
    journal.afterFw = journal.onFw;
    PackageInfo package;
    ASSERT_EQ(Read({"dfu", "bulk"}, package).code, kSuccess);
    ASSERT_EQ(Install(package).code, kSuccess);
    // The first entry is still the text from reading the package, as updater 1 has written nothing
    // yet. The third is taken after the switch to updater 2 but before its first text, hence
    // "Writing 1" twice.
    EXPECT_EQ(shown, (std::vector<std::string>{"Reading package information...", "Writing 1", "Writing 1",
                                                "Writing 2"}));
}

// The login manager's sleep lock is held while the images are written and
// given back when the installation ends; a manager that refuses it is logged
// once per renewal and the installation goes on.
TEST_F(UpdaterFrame, TheComputerIsKeptAwakeWhileTheImagesAreWritten)
{
    for (const bool refuse : {false, true})
    {
        Platform::SimulatedPowerManager power;
        power.refuse = refuse;
        // Registered for one pass only and taken out at its end, because power is a local of the
        // loop body.
        Platform::SetSimulatedPowerManager(&power);
        LogCapture log;
        bool heldWhileWriting = false;
        bool refusalLogged = false;
        journal = Journal{};
        // The lambda refers to locals of this pass, so it has to be set anew each time and must
        // not run after the pass.
        journal.onFw = [&] {
            // The keep-awake thread asks as the installation starts: wait for
            // its first answer, then look at the other.
            if (refuse)
                refusalLogged = Korvane::TestSupport::WaitFor(
                    [&] { return log.Contains("Failed to prevent system to go into sleep mode"); });
            else
                heldWhileWriting = Korvane::TestSupport::WaitFor([] { return Platform::IsSystemAwakeHeld(); });
            // Both conditions are read again after the wait, so a lock held despite a refusal, or
            // a refusal logged although the lock was granted, fails the checks as well.
            heldWhileWriting = heldWhileWriting || Platform::IsSystemAwakeHeld();
            refusalLogged = refusalLogged || log.Contains("Failed to prevent system to go into sleep mode");
        };
        PackageInfo package;
        ASSERT_EQ(Read({"dfu"}, package).code, kSuccess);
        EXPECT_EQ(Install(package).code, kSuccess) << refuse;
        EXPECT_EQ(heldWhileWriting, !refuse);
        EXPECT_EQ(refusalLogged, refuse);
        EXPECT_FALSE(Platform::IsSystemAwakeHeld());
        // A refused request does not count as taken. Otherwise the whole installation takes a
        // single lock and releases it once.
        EXPECT_EQ(power.taken, refuse ? 0 : 1);
        EXPECT_EQ(power.released, power.taken);
        Platform::SetSimulatedPowerManager(nullptr);
    }
}

TEST_F(UpdaterFrame, FailedImagesAreRetriedWhileTheUnitStays)
{
    struct Case
    {
        bool retry;
        bool unitLeaves;
        int calls;
        std::vector<int> remaining;
    };
    // With a retry count of 5 the table expects seven attempts, the logged remainder running from
    // 6 down to 0. Without retries there is one call and no retry line. If the unit leaves during
    // the first call, the line reports 0 at once and no second call follows.
    const Case cases[] = {
        {true, false, 7, {6, 5, 4, 3, 2, 1, 0}},
        {false, false, 1, {}},
        {true, true, 1, {0}},
    };
    for (const Case& c : cases)
    {
        journal = Journal{};
        journal.result = [](int) { return Result(kUpdateError); };
        journal.onFw = [&] {
            if (c.unitLeaves)
                manager.mUnits.clear();
        };
        // Listed again for each case, as onFw may have emptied the set in the one before.
        manager.mUnits = {unit};
        updater.SetRetryOnFailure(c.retry);
        updater.SetRetryCount(5);
        PackageInfo package;
        ASSERT_EQ(Read({"dfu", "dfu"}, package).code, kSuccess);
        LogCapture log;
        EXPECT_EQ(Install(package).code, kUpdateError);
        // The package has two images, so this total also proves that the second is not tried once
        // the first has failed for good.
        EXPECT_EQ(journal.fwCalls, c.calls);
        std::vector<int> remaining;
        for (const std::string& line : log.Lines())
        {
            const std::string marker = "[RETRY] failed to install image image0.bin. Number of attempts remaining: ";
            // stoi stops at the first character that is no digit, so text behind the number in the
            // line does not matter.
            if (const auto at = line.find(marker); at != std::string::npos)
                remaining.push_back(std::stoi(line.substr(at + marker.size())));
        }
        EXPECT_EQ(remaining, c.remaining);
        ASSERT_FALSE(journal.firstAttempts.empty());
        EXPECT_TRUE(journal.firstAttempts.front());
        for (size_t i = 1; i < journal.firstAttempts.size(); ++i)
            EXPECT_FALSE(journal.firstAttempts[i]) << "only the first attempt enters DFU mode";
        EXPECT_EQ(journal.events.back(), "teardown 1 last failed");
    }
}

TEST_F(UpdaterFrame, AFailedRetryThatSucceedsGoesOn)
{
    // Call 0 fails, call 1 repeats the first image and call 2 writes the second, which makes three
    // calls. The second image starts with firstAttempt false already: the flag marks the start of
    // the installation, not of each image.
    journal.result = [](int call) { return Result(call == 0 ? kUpdateError : kSuccess); };
    updater.SetRetryOnFailure(true);
    PackageInfo package;
    ASSERT_EQ(Read({"dfu", "dfu"}, package).code, kSuccess);
    EXPECT_EQ(Install(package).code, kSuccess);
    EXPECT_EQ(journal.fwCalls, 3);
    EXPECT_EQ(journal.firstAttempts, (std::vector<bool>{true, false, false}));
}

TEST_F(UpdaterFrame, SwitchFailuresEndWithTheirCodes)
{
    struct Case
    {
        std::vector<std::string> methods;
        std::function<void(Journal&)> arrange;
        int32_t code;
        std::string logLine;
        std::string lastEvent;
    };
    // The empty method in the first case becomes 0, which the factory refuses; in the second the
    // old updater fails its switch tear-down. Both end as kUpdateError, and the old updater still
    // gets a last tear-down. In the third the set-up's own code comes through unchanged, and the
    // updater that failed its set-up is torn down too.
    const Case cases[] = {
        {{"dfu", ""}, [](Journal&) {}, kUpdateError,
         "Failed to initialize an updater for image 3 (image1.bin) : Unknown Updater type to construct.",
         "teardown 1 last failed"},
        {{"dfu", "bulk"}, [](Journal& j) { j.tearDownResult = kUpdaterTearDownError; }, kUpdateError,
         "Failed to initialize an updater for image 3 (image1.bin)", "teardown 1 last failed"},
        {{"bulk"}, [](Journal& j) { j.setupResult = kCommunicationError; }, kCommunicationError,
         "Setup updater of type 2", "teardown 2 last failed"},
    };
    for (const Case& c : cases)
    {
        journal = Journal{};
        c.arrange(journal);
        PackageInfo package;
        ASSERT_EQ(Read(c.methods, package).code, kSuccess);
        LogCapture log;
        EXPECT_EQ(Install(package).code, c.code) << c.logLine;
        EXPECT_TRUE(log.Contains(c.logLine)) << c.logLine;
        EXPECT_EQ(journal.events.back(), c.lastEvent) << c.logLine;
    }
}

TEST_F(UpdaterFrame, NothingReachesAnUpdaterFromAnImageAlteredAfterReading)
{
    PackageInfo package;
    ASSERT_EQ(Read({"dfu", "dfu"}, package).code, kSuccess);
    // The temporary stream closes at the end of this statement, so the extra bytes are written
    // before Install looks. Only the second image is altered, yet no event may appear, which shows
    // that all images are checked before the first updater is made.
    std::ofstream(scratch / "pkg" / "image1.bin", std::ios::app) << "tampered";
    EXPECT_EQ(Install(package).code, kMalformedPackage);
    EXPECT_TRUE(journal.events.empty());
    EXPECT_FALSE(updater.IsKeepingAwake());
}

TEST_F(UpdaterFrame, ExtractionFoldersAreRemovedAndFolderPackagesKept)
{
    struct Case
    {
        bool zip;
        bool fails;
    };
    // An extracted folder has to go after success and failure alike, while a package read from a
    // folder must survive even a failed installation.
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}})
    {
        journal = Journal{};
        journal.result = [&](int) { return Result(c.fails ? kUpdateError : kSuccess); };
        PackageInfo package;
        ASSERT_EQ(Read({"dfu"}, package, c.zip).code, kSuccess);
        ASSERT_TRUE(fs::exists(package.folder));
        Install(package);
        EXPECT_EQ(fs::exists(package.folder), !c.zip) << c.zip << c.fails;
    }
}

TEST_F(UpdaterFrame, FindDeviceNeedsTheProductListed)
{
    struct Case
    {
        std::set<USB::UniqueDeviceIdentifier> units;
        int32_t code;
    };
    const Case cases[] = {
        {{}, kDeviceNotFound},
        {{USB::UniqueDeviceIdentifier(0x2E8B, 1538, "1-3")}, kDeviceNotFound},
        {{USB::UniqueDeviceIdentifier(0x2E8B, 1538, "1-3"), unit}, kSuccess},
    };
    for (const Case& c : cases)
    {
        ListedUnits listed(c.units);
        Result r;
        USB::UniqueDeviceIdentifier found;
        KorvaneUpdater::FindDevice(r, listed, 1537, found);
        EXPECT_EQ(r.code, c.code);
        // -1 is the product id of a default-built identifier, so it shows that a failed search
        // left the output alone.
        EXPECT_EQ(found.mProductId, c.code == kSuccess ? 1537 : -1);
    }
}

TEST(UpdaterFactories, UnknownMethodsThrow)
{
    Progression progression;
    // 0 and 4 are the values just outside the valid range of 1 to 3.
    EXPECT_THROW(CreateUpdater(0, 1537, &progression), std::runtime_error);
    EXPECT_THROW(CreateUpdater(4, 1537, &progression), std::runtime_error);
    EXPECT_NE(CreateUpdater(1, 1537, &progression), nullptr);
    EXPECT_EQ(CreateUpdater(1, 1537, &progression)->GetDfuStatus(), 0xFF);
    const USB::UniqueDeviceIdentifier unit;
    const auto make = [&](int32_t method) {
        // The numbers 2, 3, 4 and 77 all differ, so an argument that ends up in the wrong field
        // shows in the checks on delay and offset.
        return CreateUpdateParameters(method, nullptr, unit, "x", true, 2, 3, true, std::nullopt, 4, {}, 77);
    };
    EXPECT_THROW(make(0), std::runtime_error);
    const auto dfu = make(1);
    ASSERT_NE(dynamic_cast<DfuUpdateParameters*>(dfu.get()), nullptr);
    EXPECT_EQ(dynamic_cast<DfuUpdateParameters*>(dfu.get())->startDelaySeconds, 4);
    const auto rk = make(3);
    ASSERT_NE(dynamic_cast<RKUpdateParameters*>(rk.get()), nullptr);
    EXPECT_EQ(dynamic_cast<RKUpdateParameters*>(rk.get())->offset, 77);
    // The caller passes no such value: 0x20000, that is 131072, is set on the way without any
    // argument for it.
    EXPECT_EQ(dynamic_cast<RKUpdateParameters*>(rk.get())->transferSize, 0x20000u);
}

} // namespace
} // namespace Korvane::FwUpdate
