// The progress model: weights, the overall progress per phase, what is told
// to the handlers, and handlers that call back into the model.
#include <atomic>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "fwupdate/Progression.h"
#include "fwupdate/Updater.h"

namespace Korvane::FwUpdate {
namespace {

// Keeps each call by value, with the package's name copied out of the pointer, so the list can be
// read after the call is over. A null package is recorded under an empty name.
struct RecordingHandler : IProgressionHandler
{
    void OnProgression(int32_t status, uint64_t index, const ProgressionPackage* package, uint64_t count,
                       float statusProgress, float overall) override
    {
        // The call is stored before onCall runs, so a call that onCall sets off is appended after
        // the one that caused it.
        calls.push_back({status, index, package ? package->name : "", count, statusProgress, overall});
        if (onCall)
            onCall();
    }
    struct Call
    {
        int32_t status;
        uint64_t index;
        std::string name;
        uint64_t count;
        float statusProgress;
        float overall;
    };
    std::vector<Call> calls;
    std::function<void()> onCall;
};

TEST(Progression, WeightsOfImageKinds)
{
    struct Case
    {
        UpdateKind kind;
        uint64_t weight;
        float upload;
        float install;
    };
    const Case cases[] = {
        {kKindFW, 2000000, 0.01f, 0.99f}, {kKindOS, 1000, 0.0f, 1.0f}, {kKindOSv2, 1000, 0.5f, 0.5f},
        {kKindSW, 1000, 0.5f, 0.5f},      {kKindNone, 1000, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // The size shows how the weight is rounded: 1000999 / 1000 is 1000.999 and the expected
        // weight is 1000, so the fraction is dropped, not rounded up to 1001.
        const ProgressionPackage p = MakeProgressionPackage("image", 1000999, c.kind);
        EXPECT_EQ(p.weight, c.weight) << c.kind;
        EXPECT_FLOAT_EQ(p.check, 0.0f);
        EXPECT_FLOAT_EQ(p.upload, c.upload) << c.kind;
        EXPECT_FLOAT_EQ(p.install, c.install) << c.kind;
    }
}

TEST(Progression, OverallProgressPerPhase)
{
    Progression progression;
    RecordingHandler handler;
    progression.AddHandler(&handler);
    progression.AddPackage(MakeProgressionPackage("fw.bin", 1000000, kKindFW));
    progression.AddPackage(MakeProgressionPackage("os.img", 1000000, kKindOS));
    progression.StartPackage(0);
    // The sum of both weights: 2000000 for the firmware image and 1000000 / 1000 = 1000 for the
    // system image.
    const float total = 2001000.0f;

    struct Case
    {
        uint64_t package;
        int32_t status;
        float progress;
        float overall;
    };
    // The rows run in order on one model, and later ones build on earlier ones. Half of the upload
    // gives 2000000 * 0.5 * 0.01 = 10000 of 2001000. Half of the install adds 990000 to the
    // finished upload's 20000. Checking has a share of 0 and adds nothing, and the unknown status
    // keeps the 500 reached by the row before it.
    const Case cases[] = {
        {0, kStatusUploading, 0.5f, 2000000.0f * 0.5f * 0.01f / total},
        {0, kStatusInstalling, 0.5f, (0.01f * 2000000.0f + 2000000.0f * 0.5f * 0.99f) / total},
        {0, kStatusDone, 1.0f, 2000000.0f / total},
        {1, kStatusChecking, 0.5f, 2000000.0f / total},
        {1, kStatusInstallingWithoutDetails, 0.5f, (2000000.0f + 500.0f) / total},
        {1, kStatusUnknown, 0.0f, (2000000.0f + 500.0f) / total},
        {1, kStatusDone, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // A package is started only where the rows move on to the next one, so the phases of one
        // package follow each other without a new start.
        if (progression.GetCurrentPackageIndex() != c.package)
            progression.StartPackage(c.package);
        progression.SetStatus(c.status, c.progress);
        EXPECT_NEAR(progression.GetOverallProgress(), c.overall, 1e-6) << c.status << " " << c.progress;
        ASSERT_FALSE(handler.calls.empty());
        EXPECT_EQ(handler.calls.back().status, c.status);
        EXPECT_EQ(handler.calls.back().index, c.package);
        EXPECT_EQ(handler.calls.back().count, 2u);
        EXPECT_NEAR(handler.calls.back().overall, c.overall, 1e-6);
    }
    // Checks the formula against a plain number: 10000 / 2001000 is about 0.004998.
    EXPECT_NEAR(cases[0].overall, 0.005f, 0.0001f);
    // One call per row: no row repeats the status and progress before it, and adding or starting a
    // package tells the handlers nothing.
    EXPECT_EQ(handler.calls.size(), std::size(cases));
    progression.RemoveHandler(&handler);
}

TEST(Progression, RepeatedAndEarlyStatusesAreNotTold)
{
    Progression progression;
    RecordingHandler handler;
    progression.AddHandler(&handler);
    // Without a package the status and its progress are stored, but there is no overall progress
    // to tell.
    progression.SetStatus(kStatusInstalling, 0.25f);
    EXPECT_EQ(progression.GetStatus(), kStatusInstalling);
    EXPECT_FLOAT_EQ(progression.GetStatusProgress(), 0.25f);
    EXPECT_TRUE(handler.calls.empty()) << "no package yet";

    progression.AddPackage({"a", 10, 0.0f, 0.0f, 1.0f});
    progression.StartPackage(0);
    progression.SetStatus(kStatusInstalling, 0.5f);
    progression.SetStatus(kStatusInstalling, 0.5f);
    EXPECT_EQ(handler.calls.size(), 1u);
    progression.UpdateOverallProgress();
    EXPECT_EQ(handler.calls.size(), 2u) << "an explicit update tells again";

    progression.Reset();
    EXPECT_EQ(progression.GetPackageCount(), 0u);
    EXPECT_EQ(progression.GetStatus(), kStatusUnknown);
    // Reset removed the packages, so even an explicit update, which told the handler above, is
    // silent here.
    progression.UpdateOverallProgress();
    EXPECT_EQ(handler.calls.size(), 2u);
    progression.RemoveHandler(&handler);
}

TEST(Progression, StatusOnTheModuleOutput)
{
    Progression progression;
    progression.SetOutputMode(1);
    progression.SetStatus(kStatusInstalling, 0.5f);
    std::ostringstream captured;
    std::streambuf* saved = std::cout.rdbuf(captured.rdbuf());
    progression.PrintStatus();
    // The stream gets its own buffer back before the checks, because the captured one is local to
    // this test.
    std::cout.rdbuf(saved);
    EXPECT_EQ(captured.str(), "Status: Installing, Progression:0.5\n");
    EXPECT_THROW(GetUpdateStatusName(6), std::out_of_range);
    EXPECT_THROW(GetUpdateStatusName(-1), std::out_of_range);
    EXPECT_EQ(GetUpdateStatusName(3), "Installing without details");
    EXPECT_EQ(GetUpdateStatusName(5), "Unknown status");
}

// A handler may read and drive the model from inside its call, and a handler
// removed on another thread is not called after RemoveHandler returned.
TEST(Progression, HandlersRunWithoutTheModelLocked)
{
    Progression progression;
    progression.AddPackage({"a", 100, 0.0f, 0.5f, 0.5f});
    progression.StartPackage(0);
    RecordingHandler reentrant;
    float seen = -1.0f;
    reentrant.onCall = [&] {
        seen = progression.GetOverallProgress();
        // Only the uploading call sets a new status. The nested call finds the installing status
        // and stops there, which makes two calls in all.
        if (progression.GetStatus() == kStatusUploading)
            progression.SetStatus(kStatusInstalling, 0.0f);
    };
    progression.AddHandler(&reentrant);
    progression.SetStatus(kStatusUploading, 1.0f);
    EXPECT_EQ(reentrant.calls.size(), 2u);
    // The finished upload is 100 * 1.0 * 0.5 = 50 of 100. The nested change to installing at 0.0
    // adds nothing, so both calls see 0.5.
    EXPECT_FLOAT_EQ(seen, 0.5f);
    progression.RemoveHandler(&reentrant);

    RecordingHandler slow;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::atomic<bool> removed{false};
    std::atomic<bool> calledAfterRemoval{false};
    slow.onCall = [&] {
        if (removed)
            calledAfterRemoval = true;
        inside = true;
        while (!release)
            std::this_thread::yield();
    };
    progression.AddHandler(&slow);
    std::thread notifier([&] { progression.SetStatus(kStatusInstalling, 0.7f); });
    // Removal must start while the handler's call is running, otherwise there would be nothing for
    // it to wait for.
    while (!inside)
        std::this_thread::yield();
    std::thread remover([&] {
        progression.RemoveHandler(&slow);
        removed = true;
    });
    // Gives the remover time to return if it did not wait. A removal that does wait leaves the
    // flag false however the threads are scheduled.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(removed) << "removal waits for the running call";
    release = true;
    notifier.join();
    remover.join();
    // The progress differs from 0.7, so the change is not dropped as a repeat. Since release is
    // already set, a call made here would be noted and return instead of spinning forever.
    progression.SetStatus(kStatusInstalling, 0.9f);
    EXPECT_FALSE(calledAfterRemoval);
    EXPECT_EQ(slow.calls.size(), 1u);
}

} // namespace
} // namespace Korvane::FwUpdate
