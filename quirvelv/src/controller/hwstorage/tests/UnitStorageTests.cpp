// The storage stack against the simulated unit over loopback TCP: the
// unit's "fs::" commands through a synchronised hardware link, transfers
// into the local mirror, hostile answers of the unit, storage figures, and
// tearing the queue down while the unit does not answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "StorageTestSupport.h"
#include "TestLink.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"
#include "hwstorage/StorageController.h"
#include "networktools/comm/CommTcp.h"
#include "testsupport/Gate.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane;
using namespace Korvane::Quirvel::Hardware;
using namespace Korvane::Quirvel::Hardware::Testing;
using Korvane::HwVstTools::ModelRecord;
using Korvane::HwVstTools::Testing::TestLink;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kNetworkProduct = 0x0702;

// Writes each byte as two lower-case hex digits, the form fs-answer takes: 0x0A gives "0a" and
// 0x83 gives "83". The loop variable is unsigned because a signed char holding 0x83 is negative
// and would print as ffffff83.
std::string Hex(const std::string& bytes)
{
    std::ostringstream os;
    os << std::hex;
    for (unsigned char c : bytes)
        os << (c < 16 ? "0" : "") << static_cast<int>(c);
    return os.str();
}

// Reads the file byte for byte. A file that cannot be opened gives an empty string, not an error,
// so a missing file shows up as a failed comparison.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Each test gets a fresh simulated unit, a link synchronised with it and a filesystem on that
// link. SetUp builds them in this order because each needs the one before. A failed ASSERT in
// SetUp skips the test body, but TearDown still runs.
class UnitStorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSamplesFolder();
        UnitSimProcess::Options options;
        options.productId = kNetworkProduct;
        options.serialNumber = "SIM/0702:S";
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        ASSERT_TRUE(unit->CommandOk("version-set 1.5.0"));
        dataFolder = fs::temp_directory_path() / ("hwstorage-unit-" + std::to_string(::getpid()));
        fs::create_directories(dataFolder);
        link = std::make_unique<TestLink>(std::vector<ModelRecord>{{kNetworkProduct, 0, 1, 1}});
        link->SetDataFolder(dataFolder.string());
        connection = std::make_shared<Pansync::Connection>();
        // The port is asked of the unit, so it has to be started by now. The 4096 given here is
        // repeated in maxFrameSize below.
        connection->transport = std::make_shared<Cobwire::CommTcp>("127.0.0.1", unit->LinkPort(), 4096);
        connection->name = "Quirvel";
        connection->addressKey = "127.0.0.1";
        connection->serialNumber = options.serialNumber;
        connection->type = Pansync::ConnectionType::Wifi;
        connection->maxFrameSize = 4096;
        // Product, serial number and type repeat those of the model record and the connection, and
        // are set before OnSync uses the link.
        link->SetCurrentConnection({kNetworkProduct, connection->serialNumber, Pansync::ConnectionType::Wifi});
        ASSERT_TRUE(link->OnSync(connection));
        filesystem = std::make_unique<HardwareFilesystem>(*link);
    }
    void TearDown() override
    {
        // Taken down from the top: the filesystem was built on *link and the link talks to the
        // unit, so the unit stops last. After a SetUp that ended early the resets may meet null
        // pointers, which does nothing.
        filesystem.reset();
        link.reset();
        unit->Stop();
        std::error_code ec;
        fs::remove_all(dataFolder, ec);
    }
    // Makes the unit hold a file of the given size, for example with "fs-put 300 fsp/Kick". The
    // path goes last and may contain a space, as in "fsp/USR Hat". A failed ASSERT returns from
    // Put alone; the calling test goes on.
    void Put(const std::string& path, size_t size)
    {
        ASSERT_TRUE(unit->CommandOk("fs-put " + std::to_string(size) + " " + path)) << path;
    }
    // Returns one "name size" line for each entry, such as "USR Up 1000", after dropping the
    // closing "OK". The check for an empty reply is needed because pop_back on an empty vector is
    // undefined.
    std::vector<std::string> Listed(const std::string& folder)
    {
        auto lines = unit->Command("fs-list " + folder);
        if (!lines.empty())
            lines.pop_back(); // "OK"
        return lines;
    }

    std::unique_ptr<UnitSimProcess> unit;
    fs::path dataFolder;
    std::unique_ptr<TestLink> link;
    std::shared_ptr<Pansync::Connection> connection;
    std::unique_ptr<HardwareFilesystem> filesystem;
};

} // namespace

TEST_F(UnitStorageTest, FiguresEntriesAndListingsFromTheUnit)
{
    ASSERT_TRUE(unit->CommandOk("fs-capacity 1000000"));
    Put("fsp/Kick", 300);
    Put("fsp/USR Hat", 50);
    Put("fwt/Saw", 2048);
    // The capacity is the one just set, whatever is stored. DirSize adds up one folder: 300 + 50 =
    // 350 for the samples, 2048 for the single wavetable.
    EXPECT_EQ(filesystem->MaxSize(), 1000000u);
    EXPECT_EQ(filesystem->DirSize(RemotePath(ContentKind::Sample, "")), 350u);
    EXPECT_EQ(filesystem->DirSize(RemotePath(ContentKind::Wavetable, "")), 2048u);

    DirectoryListing listing = filesystem->ListDirectory(RemotePath(ContentKind::Sample, ""));
    ASSERT_EQ(listing.count, 2u);
    std::vector<std::string> entries;
    // The listing hands out one entry at a time and ends with an empty value. Both files lie in
    // fsp, so it is the name that makes "USR Hat" a user entry and "Kick" a factory one.
    while (auto entry = listing.next())
        entries.push_back(entry->path.ToString() + " " + std::to_string(entry->size) +
                          (entry->path.IsFactory() ? " factory" : " user"));
    EXPECT_EQ(entries, (std::vector<std::string>{"fsp/Kick 300 factory", "fsp/USR Hat 50 user"}));
    // A folder without files lists as 0 entries and raises no error.
    EXPECT_EQ(filesystem->ListDirectory(RemotePath(std::filesystem::path("rwt"))).count, 0u);

    const auto saw = filesystem->Stat(RemotePath(ContentKind::Wavetable, "Saw"));
    ASSERT_TRUE(saw.has_value());
    EXPECT_EQ(saw->type, EntryType::File);
    EXPECT_EQ(saw->size, 2048u);
    EXPECT_FALSE(filesystem->Stat(RemotePath(ContentKind::Wavetable, "Absent")).has_value());

    // The three files take 300 + 50 + 2048 = 2398 bytes, which leaves 997602. Exactly that much
    // still fits, one byte more does not, and a negative size is refused.
    const int32_t room = 1000000 - 2398;
    EXPECT_TRUE(filesystem->IsSizeAvailable(room));
    EXPECT_FALSE(filesystem->IsSizeAvailable(room + 1));
    EXPECT_FALSE(filesystem->IsSizeAvailable(-1));
}

TEST_F(UnitStorageTest, FilesTravelBetweenTheMirrorAndTheUnit)
{
    const LocalPath upload(ContentKind::Sample, false, "USR Up");
    // Upload takes its bytes from the mirror, so the file must lie at its cache path first.
    WriteFile(GetLocalCachePath(upload), std::string(1000, 'u'));
    filesystem->Upload(RemotePath(ContentKind::Sample, "USR Up"), upload);
    EXPECT_EQ(Listed("fsp"), (std::vector<std::string>{"USR Up 1000"}));

    Put("fwt/Saw", 777);
    const LocalPath saw(ContentKind::Wavetable, true, "Saw");
    filesystem->Download(RemotePath(ContentKind::Wavetable, "Saw"), saw);
    // The letter q is what fs-put fills its files with, so these bytes came from the unit. The
    // path is spelled out, not asked of GetLocalCachePath, so the mirror's layout and the .raw
    // ending are checked too.
    EXPECT_EQ(ReadFile(SamplesFolder() / "Factory/WT/Factory/Saw.raw"), std::string(777, 'q'));

    filesystem->Remove(RemotePath(ContentKind::Sample, "USR Up"));
    EXPECT_TRUE(Listed("fsp").empty());
    try
    {
        filesystem->Remove(RemotePath(ContentKind::Sample, "USR Up"));
        ADD_FAILURE() << "no error";
    }
    catch (const CommandFailedError& e)
    {
        // A result of 0 from rfind with start position 0 means that the message begins with this
        // prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Hardware command failed: ", 0), 0u);
        EXPECT_FALSE(e.mResult.IsOk());
    }
    // The path of the removed file cannot be listed and "presets" cannot be measured. Both surface
    // as a failed command, unlike an empty folder.
    EXPECT_THROW(filesystem->ListDirectory(RemotePath(std::filesystem::path("fsp/USR Up"))), CommandFailedError);
    EXPECT_THROW(filesystem->DirSize(RemotePath(std::filesystem::path("presets"))), CommandFailedError);
}

TEST_F(UnitStorageTest, FailedDownloadLeavesThePreviousMirrorFile)
{
    const LocalPath saw(ContentKind::Wavetable, true, "Saw");
    const fs::path file = GetLocalCachePath(saw);
    WriteFile(file, "previous");
    // Nothing was put on the unit, so there is no Saw to fetch and the download has to fail.
    EXPECT_THROW(filesystem->Download(RemotePath(ContentKind::Wavetable, "Saw"), saw), FilesystemError);
    EXPECT_EQ(ReadFile(file), "previous");
    // Saw.raw must be the only entry: a partial or temporary file left beside it by the failed
    // download would be reported here.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "Saw.raw") << "left behind: " << entry.path();
}

TEST_F(UnitStorageTest, HostileAnswersOfTheUnitRaiseReadError)
{
    Put("fsp/Kick", 10);
    struct Case
    {
        const char* what;
        const char* command;
        std::string answer;
    };
    // Each row scripts the answer to one command: the first spoils the count, the others the
    // listing itself. The Kick file gives the folder one real entry, so there is something to list
    // when the count is not scripted.
    const Case cases[] = {
        {"count of 2^32", "fs::count", Bytes({0x1B, 0, 0, 0, 1, 0, 0, 0, 0})},
        {"entry name escaping the folder", "fs::ls", Bytes({0x69}) + "../../etc" + Bytes({0x0A, 0x00})},
        {"entry name longer than the answer", "fs::ls", Bytes({0x7A, 0x10, 0x00, 0x00, 0x00, 0x41})},
        {"entry of unknown type", "fs::ls", Bytes({0x64}) + "Kick" + Bytes({0x0A, 0x05})},
        {"nested entry", "fs::ls", Bytes({0x83, 0x64}) + "Kick" + Bytes({0x0A, 0x00})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(unit->CommandOk(std::string("fs-answer ") + c.command + " " + Hex(c.answer)));
        try
        {
            // The error may come from ListDirectory or only from a later next, so both stand
            // inside the try and the loop reads to the end.
            DirectoryListing listing = filesystem->ListDirectory(RemotePath(ContentKind::Sample, ""));
            while (listing.next())
            {
            }
            ADD_FAILURE() << "no error";
        }
        catch (const FilesystemError& e)
        {
            EXPECT_EQ(e.kind, FilesystemErrorKind::ReadError);
            EXPECT_NE(std::string(e.what()).find("Read error"), std::string::npos);
        }
    }
    // Four of the five rows script fs::ls. A total of 4 runs fits only if the bad count stops
    // ListDirectory before it asks for entries, and if that scripted count does not carry over
    // into the later rows.
    EXPECT_EQ(unit->Command("fs-runs fs::ls").front(), "runs 4");
}

TEST_F(UnitStorageTest, StorageFiguresReachTheListeners)
{
    // Keeps posted calls instead of running them, so the test decides when the listeners are told
    // and does so on its own thread. The mutex guards the list because calls may be posted from
    // another thread while the test polls its size.
    class Host : public IStorageHost
    {
    public:
        explicit Host(TestLink& l) : link(l) {}
        HwVstTools::HwLink& GetStorageLink() override { return link; }
        bool TryReadStorageReady(bool& ready) override
        {
            ready = link.IsRemoteAppRunning();
            return true;
        }
        void PostStorageCall(std::function<void()> function) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            posted.push_back(std::move(function));
        }
        uint16_t GetStorageProductId() override { return 0x0602; }
        TestLink& link;
        std::mutex mutex;
        std::vector<std::function<void()>> posted;
    };
    class Listener : public StorageController::IListener
    {
    public:
        void OnBeginRecompute(ContentKind) override {}
        // Turns each result into one line, "kind: total used count", so that values and order can
        // be compared in one step.
        void OnEndRecompute(ContentKind kind, uint64_t total, uint64_t used, uint64_t count) override
        {
            figures.push_back(std::to_string(static_cast<int>(kind)) + ": " + std::to_string(total) + " " +
                              std::to_string(used) + " " + std::to_string(count));
        }
        void OnRecomputeFailed(ContentKind, uint64_t) override { figures.push_back("failed"); }
        std::vector<std::string> figures;
    };
    ASSERT_TRUE(unit->CommandOk("fs-capacity 500000"));
    Put("fsp/A", 100);
    Put("fsp/B", 200);
    Put("rsp/C", 400); // only the primary folders are measured
    Put("fwt/D", 1000);
    Host host(*link);
    Listener listener;
    CommandQueue queue;
    // Declared after the host, the listener and the queue, so it is destroyed before them.
    StorageController storage(host, queue, *filesystem);
    storage.AddListener(&listener);
    storage.OnStateChanged(1);
    // Two calls are awaited, one for samples and one for wavetables. The 20 seconds only bound a
    // failing run.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(host.mutex);
        return host.posted.size() == 2;
    }, std::chrono::milliseconds(20000)));
    for (auto& call : host.posted)
        call();
    // Kind 0 counts fsp/A and fsp/B, 100 + 200 = 300 bytes in 2 files, without the 400 of rsp/C.
    // Kind 1 counts fwt/D alone. Both carry the capacity of the whole unit as their total.
    EXPECT_EQ(listener.figures, (std::vector<std::string>{"0: 500000 300 2", "1: 500000 1000 1"}));

    // A count the unit answers with something else than a number reads as
    // none: the figures still arrive.
    ASSERT_TRUE(unit->CommandOk("fs-answer fs::count " + Hex(Bytes({0x61, 0x31}))));
    storage.RecomputeStorage(ContentKind::Sample);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(host.mutex);
        return host.posted.size() == 3;
    }, std::chrono::milliseconds(20000)));
    host.posted.back()();
    // Only the count was scripted, so the used size is still 300 while the count reads 0, and no
    // "failed" line is added.
    EXPECT_EQ(listener.figures.back(), "0: 500000 300 0");
}

TEST_F(UnitStorageTest, DestroyingTheQueueWhileTheUnitIsSilentEndsAndDropsWaitingCommands)
{
    // Atomic because the queue's commands write these while the test runs on another thread.
    std::atomic<int> ran{0};
    std::atomic<bool> failed{false};
    auto queue = std::make_unique<CommandQueue>();
    Korvane::TestSupport::Gate started;
    ASSERT_TRUE(unit->CommandOk("stall 60000"));
    queue->Add("Compute storage stats",
               [&](CommandQueue&) {
                   // Opened before the blocking call, so the test goes on only once this command
                   // is running. Without that, destroying the queue could drop it along with the
                   // waiting ones, and failed would stay false.
                   started.Open();
                   try
                   {
                       // The size does not matter: the stalled unit gives no answer, so the call
                       // ends in CommandFailedError.
                       filesystem->IsSizeAvailable(100);
                   }
                   catch (const CommandFailedError&)
                   {
                       failed = true;
                   }
               },
               0);
    // These queue up behind the blocked command. If destroying the queue ran them instead of
    // dropping them, ran would reach 3.
    for (int i = 0; i < 3; ++i)
        queue->Add("Sending \"x\"", [&](CommandQueue&) { ++ran; }, -100);
    started.Wait();
    queue.reset(); // returns once the running command's time-out ended it
    EXPECT_TRUE(failed.load());
    EXPECT_EQ(ran.load(), 0);
}
