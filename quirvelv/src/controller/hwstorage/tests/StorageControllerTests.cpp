// The storage controller over a recording link, a scripted file system and
// a hand-driven message thread: the whitelist file, the choice of factory
// files per model variant, the storage figures and the sending of files.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "StorageTestSupport.h"
#include "TestLink.h"
#include "basictools/Resources.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/StorageController.h"
#include "testsupport/Gate.h"
#include "testsupport/WaitFor.h"

using namespace Korvane::Quirvel::Hardware;
using namespace Korvane::Quirvel::Hardware::Testing;
using Korvane::TestSupport::Gate;
using Korvane::TestSupport::WaitFor;
namespace fs = std::filesystem;

namespace {

// Gives the controller its link, readiness and product id, and keeps posted calls until a test
// runs them. That lets a test look at the state between a finished command and the delivery of its
// result.
class FakeHost : public IStorageHost
{
public:
    Korvane::HwVstTools::HwLink& GetStorageLink() override { return link; }
    // Has two ways to say no: a false return means the state could not be read and leaves ready
    // untouched, while a true return with ready false means the link was read and is not ready.
    bool TryReadStorageReady(bool& ready) override
    {
        if (lockHeld)
            return false;
        ready = linkReady;
        return true;
    }
    void PostStorageCall(std::function<void()> function) override
    {
        // Calls are posted from the queue's worker while the test thread counts them.
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(std::move(function));
    }
    uint16_t GetStorageProductId() override { return productId; }

    size_t PostedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return posted.size();
    }
    // Runs what was posted, as the message thread would.
    void RunPosted()
    {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Taken out under the lock but run after it is released, so a call may post again
            // without a deadlock. Anything posted meanwhile waits for the next RunPosted.
            calls.swap(posted);
        }
        for (auto& call : calls)
            call();
    }

    Korvane::HwVstTools::Testing::TestLink link{{}};
    bool lockHeld = false;
    bool linkReady = true;
    // A product id for which the whitelist applies. Tests that want all factory files set 0x0605.
    uint16_t productId = 0x0602;
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
};

// Scripted answers in place of the unit's file system. The queue's worker calls it while the test
// thread polls, so the methods that touch the shared fields take the mutex. Tests set the switches
// directly, before the command that reads them or inside it.
class FakeFilesystem : public IFilesystemProvider
{
public:
    uint64_t MaxSize() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted before a possible throw, so failed requests are included.
        ++maxSizeCalls;
        // A different exception type from the FilesystemError thrown by the other methods. The
        // recompute reports a failed listing to its listeners but not a failure of this call.
        if (maxSizeFails)
            throw CommandFailedError("", Korvane::Cobwire::Result(-1));
        return maxSize;
    }
    std::optional<FilesystemEntry> Stat(const RemotePath& path) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (statFails)
            throw FilesystemError(FilesystemErrorKind::Timeout, "late");
        // Stat knows only the paths in present, which a test fills by hand and Upload extends.
        if (present.count(path.ToString()) == 0)
            return std::nullopt;
        return FilesystemEntry{EntryType::File, path, 10};
    }
    DirectoryListing ListDirectory(const RemotePath& path) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++listings;
        if (listFails)
            throw FilesystemError(FilesystemErrorKind::ReadError, "bad", path.GetPath().wstring());
        // The listing states a count, but its enumerator ends at once, so a reported item count
        // must come from the stated figure. A folder missing from the map yields 0.
        return DirectoryListing{counts[path.ToString()], [] { return std::optional<FilesystemEntry>(); }};
    }
    uint64_t DirSize(const RemotePath& path) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return used[path.ToString()];
    }
    bool IsSizeAvailable(int32_t) override { return true; }
    void Download(const RemotePath&, const LocalPath&) override {}
    void Upload(const RemotePath& remote, const LocalPath& local) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before the refusal below, so Uploads() lists attempts, including failed ones.
        uploads.push_back(local.ToString() + " -> " + remote.ToString());
        if (failingUploads.count(remote.ToString()) != 0)
            throw FilesystemError(FilesystemErrorKind::Unknown, "refused", remote.GetPath().wstring());
        // Reached only on success. A later Stat then finds the file, and the controller does not
        // send it again.
        present.insert(remote.ToString());
    }
    void Remove(const RemotePath&) override {}

    std::vector<std::string> Uploads()
    {
        // Returns a copy made under the lock, which lets WaitFor poll it while the worker is
        // uploading.
        std::lock_guard<std::mutex> lock(mutex);
        return uploads;
    }

    std::mutex mutex;
    uint64_t maxSize = 1000000;
    bool maxSizeFails = false;
    int maxSizeCalls = 0;
    bool listFails = false;
    bool statFails = false;
    int listings = 0;
    std::map<std::string, uint64_t> counts;
    std::map<std::string, uint64_t> used;
    std::set<std::string> present;
    std::set<std::string> failingUploads;
    std::vector<std::string> uploads;
};

// Writes each notification as one line of text, so a test can compare order and figures in one go.
// It needs no lock: begin is recorded during the request itself, and results arrive while the test
// runs the posted calls.
class RecordingListener : public StorageController::IListener
{
public:
    void OnBeginRecompute(ContentKind kind) override { events.push_back("begin " + Kind(kind)); }
    void OnEndRecompute(ContentKind kind, uint64_t total, uint64_t usedSize, uint64_t count) override
    {
        events.push_back("end " + Kind(kind) + " " + std::to_string(total) + " " + std::to_string(usedSize) + " " +
                         std::to_string(count));
    }
    void OnRecomputeFailed(ContentKind kind, uint64_t total) override
    {
        events.push_back("failed " + Kind(kind) + " " + std::to_string(total));
    }
    static std::string Kind(ContentKind kind) { return kind == ContentKind::Sample ? "samples" : "wavetables"; }

    std::vector<std::string> events;
};

// Each test gets an empty samples folder, its own resources folder and a fresh queue. The
// controller is not built in SetUp, because its constructor reads the whitelist and a test may
// have to write that file first.
class StorageControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSamplesFolder();
        resources = SamplesFolder().parent_path().parent_path() / "resources-under-test";
        fs::remove_all(resources);
        fs::create_directories(resources);
        // Resources is a process-wide instance, so the folder set here stays in force until
        // TearDown resets it.
        Korvane::Resources::GetInstance().SetResourcesFolder(resources.string());
    }
    void TearDown() override
    {
        // The controller goes first because it works on the queue. The queue follows while host
        // and file system, which its commands use, are still alive.
        controller.reset();
        queue.reset();
        Korvane::Resources::GetInstance().SetResourcesFolder("");
        fs::remove_all(resources);
    }
    // Has an effect only before Make, as the controller reads this file during construction.
    void WriteWhitelist(const std::string& text) { WriteFile(resources / "samples_whitelist.json", text); }
    StorageController& Make()
    {
        controller = std::make_unique<StorageController>(host, *queue, filesystem);
        // The listener is added after construction, so it hears nothing of what the constructor
        // does.
        controller->AddListener(&listener);
        return *controller;
    }
    // Waits until the queue posted n calls, then runs them.
    void RunPosted(size_t n)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the checks after it
        // still run.
        ASSERT_TRUE(WaitFor([&] { return host.PostedCount() >= n; }));
        host.RunPosted();
    }

    fs::path resources;
    // Declared ahead of the queue and the controller, and so destroyed after them.
    FakeHost host;
    FakeFilesystem filesystem;
    RecordingListener listener;
    std::unique_ptr<CommandQueue> queue = std::make_unique<CommandQueue>();
    std::unique_ptr<StorageController> controller;
};

} // namespace

TEST_F(StorageControllerTest, WhitelistFileVariants)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool throws;
        std::set<std::string> samples;
        std::set<std::string> wavetables;
    };
    // Unknown members and missing lists are accepted, but a wrong type at any level, a cut text or
    // text after the root object throws. In the first row the second "Bass1" vanishes in the set,
    // leaving two samples.
    const Case cases[] = {
        {"both lists, duplicates collapse", R"({"samples": ["Bass1", "Kick", "Bass1"], "wavetables": ["Saw"]})", false,
         {"Bass1", "Kick"}, {"Saw"}},
        {"other members ignored", R"({"samples": ["A"], "wavetables": [], "version": 3})", false, {"A"}, {}},
        {"missing list is empty", R"({"wavetables": ["Saw"]})", false, {}, {"Saw"}},
        {"root is an array", R"(["Bass1"])", true, {}, {}},
        {"list is a text", R"({"samples": "Bass1"})", true, {}, {}},
        {"entry is a number", R"({"samples": [1]})", true, {}, {}},
        {"cut short", R"({"samples": ["Bass1")", true, {}, {}},
        {"trailing text", R"({"samples": []} x)", true, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path file = resources / "variant.json";
        WriteFile(file, c.text);
        if (c.throws)
        {
            // Only some standard exception is required. The type is left open, as bad syntax and a
            // wrong shape need not raise the same one.
            EXPECT_THROW(StorageController::ReadSamplesWhitelist(file), std::exception);
            continue;
        }
        const SamplesWhitelist whitelist = StorageController::ReadSamplesWhitelist(file);
        EXPECT_EQ(whitelist.samples, c.samples);
        EXPECT_EQ(whitelist.wavetables, c.wavetables);
    }
    // A missing file is no error and gives two empty lists, unlike a file that exists but cannot
    // be read as a whitelist.
    const SamplesWhitelist missing = StorageController::ReadSamplesWhitelist(resources / "none.json");
    EXPECT_TRUE(missing.samples.empty() && missing.wavetables.empty());
    // Also proves that the file in the resources parses. It lists nothing for either kind.
    const SamplesWhitelist shipped =
        StorageController::ReadSamplesWhitelist(fs::path(QV_SHIPPED_RESOURCES) / "samples_whitelist.json");
    EXPECT_TRUE(shipped.samples.empty() && shipped.wavetables.empty());
}

TEST_F(StorageControllerTest, ConstructionReadsWhitelistFromResourcesAndFollowsTheLink)
{
    WriteWhitelist(R"({"samples": ["Bass1"], "wavetables": ["Saw"]})");
    Make();
    EXPECT_EQ(controller->GetWhitelist(ContentKind::Sample), (std::set<std::string>{"Bass1"}));
    EXPECT_EQ(controller->GetWhitelist(ContentKind::Wavetable), (std::set<std::string>{"Saw"}));
    // As a state listener of the link, it recomputes when the link reports state 1.
    host.link.SetInstanceState(1, true);
    // Lets the link deliver the state change before the events are read.
    host.link.Settle();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin samples", "begin wavetables"}));
    // One result per kind: the two begin events and these two end events make the 4 expected
    // below.
    RunPosted(2);
    controller.reset();
    host.link.SetInstanceState(0, true);
    host.link.Settle(); // no longer listening: nothing to call
    EXPECT_EQ(listener.events.size(), 4u);

    WriteWhitelist("not json");
    // The exception leaves Make before the new controller is assigned, so the member stays empty
    // and no listener is added.
    EXPECT_THROW(Make(), std::exception);
}

TEST_F(StorageControllerTest, WhitelistedFactoryFilesByVariant)
{
    StorageLogCapture log;
    WriteWhitelist(R"({"samples": ["Bass1", "Kick", "Absent"], "wavetables": ["Bass1"]})");
    // "bass1" next to "Bass1" tests that case matters in the match. The count of 5 further down
    // needs a file system that keeps the two names apart.
    for (const char* name : {"Bass1.raw12b", "bass1.raw12b", "Kick.raw12b", "Snare.raw12b", "Hat.raw12b"})
        WriteFile(SamplesFolder() / "Factory/Samples/Factory" / name, "xyz");
    Make();
    // Collects into a set, since the order in which a directory is read is not fixed.
    auto names = [&](ContentKind kind) {
        std::set<std::string> result;
        for (const auto& path : controller->GetWhitelistedSamples(kind))
            result.insert(path.ToString());
        return result;
    };
    const std::string folder = "Factory/Samples/Factory/";
    // Names are compared without their extension. Of the five files only Bass1 and Kick match, and
    // the listed "Absent" adds nothing because no such file exists.
    EXPECT_EQ(names(ContentKind::Sample), (std::set<std::string>{folder + "Bass1.raw12b", folder + "Kick.raw12b"}));
    EXPECT_TRUE(log.Contains("Check for whitelisted sample: Bass1.raw12b, variant: Quirvel")) << log.All();

    // For this product id the whitelist is not applied, so all five files are returned.
    host.productId = 0x0605;
    EXPECT_EQ(names(ContentKind::Sample).size(), 5u);
    EXPECT_TRUE(log.Contains("variant: Quirvel 49"));

    // Without a linked model the whitelist applies as well: the result falls back to the two
    // listed files, with a message in the log.
    host.productId = 0;
    EXPECT_EQ(names(ContentKind::Sample).size(), 2u);
    EXPECT_TRUE(log.Contains("Check for whitelisted sample but not linked???"));

    // No factory wavetable folder: the file-system error reaches the caller.
    EXPECT_THROW(controller->GetWhitelistedSamples(ContentKind::Wavetable), fs::filesystem_error);
}

TEST_F(StorageControllerTest, RecomputeReportsFiguresOfThePrimaryFolders)
{
    StorageLogCapture log;
    // Figures are scripted for the primary folders only, one pair per kind.
    filesystem.counts = {{"fsp", 12}, {"fwt", 3}};
    filesystem.used = {{"fsp", 250000}, {"fwt", 4096}};
    Make();
    controller->OnStateChanged(1);
    // Both begin events are there as soon as the call returns. The end events need the worker and
    // then the posted calls.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin samples", "begin wavetables"}));
    RunPosted(2);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin samples", "begin wavetables",
                                                         "end samples 1000000 250000 12",
                                                         "end wavetables 1000000 4096 3"}));
    // The log counts 1000 bytes to the kB: 1000000 gives 1000 and 250000 gives 250.
    EXPECT_TRUE(log.Contains("Storage: total size: 1000 kB, sample count: 12, used size: 250 kB")) << log.All();
    EXPECT_TRUE(log.Contains("Refreshing HW storage statistics (fwt)"));

    // The total size is asked once for the controller's life.
    controller->RecomputeStorage(ContentKind::Sample);
    RunPosted(1);
    EXPECT_EQ(filesystem.maxSizeCalls, 1);
    EXPECT_EQ(listener.events.back(), "end samples 1000000 250000 12");
}

TEST_F(StorageControllerTest, OneRecomputePerKindAtATime)
{
    Make();
    Gate gate;
    // Occupies the worker, so both recomputes stay pending while the second state change arrives.
    queue->Add("hold", [&](CommandQueue&) { gate.Wait(); }, 1000);
    // Requests made before the worker sits in the gate could run early, and the second state
    // change would then rightly start new ones.
    ASSERT_TRUE(gate.WaitEntered());
    controller->OnStateChanged(1);
    controller->OnStateChanged(1);
    gate.Open();
    RunPosted(2);
    // Two state changes ask for four recomputes, but each kind runs once, which makes one listing
    // per kind.
    EXPECT_EQ(filesystem.listings, 2);
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "begin samples"), 1);
    // Once the figures arrived, the next request runs again.
    controller->RecomputeStorage(ContentKind::Sample);
    RunPosted(1);
    EXPECT_EQ(filesystem.listings, 3);
}

TEST_F(StorageControllerTest, RecomputeSkippedWhileTheLinkIsBusyOrNotReady)
{
    Make();
    // The readiness cannot be read now, so the request is dropped and not kept for later: no event
    // turns up after the flag is cleared.
    host.lockHeld = true;
    controller->RecomputeStorage(ContentKind::Sample);
    host.lockHeld = false;
    // Here the state can be read but says not ready, which drops the request just the same.
    host.linkReady = false;
    controller->OnStateChanged(1);
    EXPECT_TRUE(listener.events.empty());
    host.linkReady = true;
    controller->OnStateChanged(7); // other states do nothing
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(host.PostedCount(), 0u);
}

TEST_F(StorageControllerTest, FailedRecomputeReportsCachedTotalAndCanRunAgain)
{
    StorageLogCapture log;
    Make();
    // A first good run stores the total size, which the failure report below then carries.
    controller->RecomputeStorage(ContentKind::Wavetable);
    RunPosted(1);
    filesystem.listFails = true;
    controller->RecomputeStorage(ContentKind::Wavetable);
    RunPosted(1);
    EXPECT_EQ(listener.events.back(), "failed wavetables 1000000");
    EXPECT_TRUE(log.Contains("Error trying to recompute storage statistics: ")) << log.All();
    // A failed listing frees the kind again, so the next request runs without a change of the
    // link's state.
    filesystem.listFails = false;
    controller->RecomputeStorage(ContentKind::Wavetable);
    RunPosted(1);
    // Used size and count are 0 because nothing is scripted for "fwt".
    EXPECT_EQ(listener.events.back(), "end wavetables 1000000 0 0");
}

TEST_F(StorageControllerTest, FailedTotalSizeKeepsTheKindBusyUntilTheLinkChanges)
{
    std::atomic<int> finished{0};
    queue->CommandFinished.connect([&](std::string_view, uint64_t) { ++finished; });
    filesystem.maxSizeFails = true;
    Make();
    controller->RecomputeStorage(ContentKind::Sample);
    // No result gets posted in this case, so the end of the command is the only thing to wait for.
    ASSERT_TRUE(WaitFor([&] { return finished.load() == 1; }));
    EXPECT_EQ(host.PostedCount(), 0u); // no listener is told
    // The kind still counts as busy and the request is ignored, which leaves a single begin event.
    controller->RecomputeStorage(ContentKind::Sample);
    EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "begin samples"), 1);
    filesystem.maxSizeFails = false;
    // State 2 frees the kind without starting a recompute. The second begin event comes from the
    // explicit request on the next line.
    controller->OnStateChanged(2);
    controller->RecomputeStorage(ContentKind::Sample);
    RunPosted(1);
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"begin samples", "begin samples", "end samples 1000000 0 0"}));
}

TEST_F(StorageControllerTest, PostedResultsDoNothingOnceTheControllerIsGone)
{
    Make();
    controller->RecomputeStorage(ContentKind::Sample);
    // The result has to be posted before the controller goes, or the test would not reach the case
    // of a call that outlives its target.
    ASSERT_TRUE(WaitFor([&] { return host.PostedCount() == 1; }));
    controller.reset();
    // The posted call must notice that the controller is gone. Only the begin event remains,
    // although the listener still exists.
    host.RunPosted();
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin samples"}));
}

TEST_F(StorageControllerTest, SendQueuesFromOutsideAndRunsAtOnceOnTheWorker)
{
    Make();
    std::vector<std::string> names;
    std::mutex mutex;
    // The handler may run on the worker while the test thread reads the names, hence the mutex.
    queue->CommandStarted.connect([&](std::string_view name, uint64_t) {
        std::lock_guard<std::mutex> lock(mutex);
        names.emplace_back(name);
    });
    const RemotePath remote(ContentKind::Sample, "USR \"A&B\"");
    const LocalPath local(ContentKind::Sample, false, "USR A");
    controller->Send(remote, local);
    ASSERT_TRUE(WaitFor([&] { return filesystem.Uploads().size() == 1; }));
    const RemotePath second(ContentKind::Sample, "USR Second");
    // Inside a running command Send uploads directly. If it queued a command of its own, a third
    // name would show up in the list.
    queue->Add("content action", [&](CommandQueue&) { controller->Send(second, local); }, 0);
    ASSERT_TRUE(WaitFor([&] { return filesystem.Uploads().size() == 2; }));
    std::lock_guard<std::mutex> lock(mutex);
    // The quoted form doubles the ampersand and marks the inner quotes: USR "A&B" turns into "USR
    // &"A&&B&"".
    EXPECT_EQ(names, (std::vector<std::string>{"Sending \"USR &\"A&&B&\"\"", "content action"}));
}

TEST_F(StorageControllerTest, FilesTheUnitHoldsAreNotSentAgain)
{
    StorageLogCapture log;
    Make();
    filesystem.present = {"fsp/USR Held"};
    const LocalPath local(ContentKind::Sample, false, "USR Held");
    queue->Add("send", [&](CommandQueue&) { controller->Send(RemotePath(ContentKind::Sample, "USR Held"), local); },
               0);
    // Relies on "send" running first. Once statFails is set, the check for "USR Held" would fail
    // too, and that file would be uploaded as well.
    queue->Add("send unchecked",
               [&](CommandQueue&) {
                   // A failed check counts as "not there": the file is sent.
                   filesystem.statFails = true;
                   controller->Send(RemotePath(ContentKind::Sample, "USR New"), local);
               },
               -1);
    ASSERT_TRUE(WaitFor([&] { return filesystem.Uploads().size() == 1; }));
    // The remote name is independent of the local one: the file USR Held is stored as USR New.
    EXPECT_EQ(filesystem.Uploads(), (std::vector<std::string>{"User/Samples/Imported/USR Held.raw12b -> fsp/USR New"}));
    EXPECT_TRUE(log.Contains("Cannot check for remote file fsp/USR New: ")) << log.All();
}

TEST_F(StorageControllerTest, SendingTheFactoryFolderCountsFailuresAndReportsProgress)
{
    StorageLogCapture log;
    // Selects all factory files, as no whitelist is written here and the default product id would
    // filter by empty lists.
    host.productId = 0x0605;
    for (const char* name : {"Air.raw12b", "Bell.raw12b", "Clap.raw12b", "Drum.raw12b"})
        WriteFile(SamplesFolder() / "Factory/Samples/Factory" / name, "xyz");
    fs::create_directories(SamplesFolder() / "Factory/Samples/Factory/Sub.raw12b"); // not a regular file
    Make();
    // One file of each outcome: Bell is held already, Clap is refused, Air and Drum go through.
    filesystem.present = {"fsp/Bell"};
    filesystem.failingUploads = {"fsp/Clap"};
    std::vector<std::string> progress;
    StorageController::ProgressContext context;
    // Runs from the posted calls on the test thread, so progress needs no lock.
    context.onProgress = [&](uint64_t total, uint64_t processed, const RemotePath& remote, const LocalPath&) {
        progress.push_back(std::to_string(processed) + "/" + std::to_string(total) + " " + remote.ToString());
    };
    // 99 marks "not finished yet". Four files cannot produce that many failures, so any other
    // value means the command has returned.
    std::atomic<uint64_t> failures{99};
    queue->Add("Erasing content",
               [&](CommandQueue&) { failures = controller->SendLocalFactorySampleFolder(ContentKind::Sample, context); },
               0);
    ASSERT_TRUE(WaitFor([&] { return failures.load() != 99; }));
    // Only Clap counts. A file the unit already holds is skipped and is not a failure.
    EXPECT_EQ(failures.load(), 1u);
    std::vector<std::string> uploads = filesystem.Uploads();
    std::sort(uploads.begin(), uploads.end());
    EXPECT_EQ(uploads, (std::vector<std::string>{"Factory/Samples/Factory/Air.raw12b -> fsp/Air",
                                                 "Factory/Samples/Factory/Clap.raw12b -> fsp/Clap",
                                                 "Factory/Samples/Factory/Drum.raw12b -> fsp/Drum"}));
    EXPECT_TRUE(log.Contains("Cannot upload to fsp/Clap: ")) << log.All();
    // The folder call has returned by now, so its progress calls are all waiting here.
    host.RunPosted();
    EXPECT_EQ(progress.size(), 4u); // every regular file of the kind, sent or held
    // The total of 5 includes the directory Sub.raw12b, for which no call is made. The processed
    // count has one digit, which puts the slash at index 1.
    for (const auto& line : progress)
        EXPECT_EQ(line.find("/5 "), 1u) << line;

    // A set cancel flag stops after the current file.
    std::atomic<bool> cancel{true};
    // The context keeps only a pointer, so the flag has to live until the command below has
    // finished.
    context.cancel = &cancel;
    // Air and Drum entered the set when they were uploaded. With it empty, whichever file is read
    // first leads to an upload attempt.
    filesystem.present.clear();
    failures = 99;
    queue->Add("again",
               [&](CommandQueue&) { failures = controller->SendLocalFactorySampleFolder(ContentKind::Sample, context); },
               0);
    ASSERT_TRUE(WaitFor([&] { return failures.load() != 99; }));
    // Three attempts from the first run plus one before the stop. It is 4 even if Clap comes
    // first, as refused uploads are recorded too.
    EXPECT_EQ(filesystem.Uploads().size(), 4u);
}
