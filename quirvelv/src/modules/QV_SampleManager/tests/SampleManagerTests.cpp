/*
 * Checks both managers end to end: a test writes a file into a temporary folder, requests it for
 * slot 0, runs processing blocks on its own thread while the worker loads, then inspects the slot.
 * RunBlock, Settle and LoadAndSettle carry that path, and the Check templates run it for either
 * manager. The replaced operator new and delete serve the whole program but count only while a
 * CountScope is live on the calling thread. LogSink takes over the one process-wide logger, so two
 * of them must not overlap.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "QV_SampleManager/QV_SampleManager.h"
#include "QV_SampleManager/QV_WavetableManager.h"

#include "basictools/Log.h"

namespace fs = boost::filesystem;
using Korvane::Quirvel::SampleData;
using Korvane::Quirvel::SampleManager;
using Korvane::Quirvel::WavetableData;
using Korvane::Quirvel::WavetableManager;

// ---- allocation counting on the thread under test ------------------------
namespace {
// Being per thread, the flag and counters ignore what the worker allocates while the thread under
// test is measured, and they need no locks.
thread_local bool tCounting = false;
thread_local int tAllocations = 0;
thread_local int tFrees = 0;
} // namespace

// Replaces the global operator for the whole test program. A size of 0 becomes 1 because malloc(0)
// may return null, which would be mistaken here for running out of memory.
void* operator new(std::size_t size)
{
    if (tCounting)
        ++tAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// A replaced operator delete hands back what the replaced operator new took
// from malloc; GCC cannot see that pairing once it inlines them (-O3).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    // Deleting null is legal and frees nothing, so it is not counted.
    if (p && tCounting)
        ++tFrees;
    std::free(p);
}
// Forwards to the unsized form, so a sized delete is counted once, in the same place.
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
#pragma GCC diagnostic pop
// The array and nothrow forms: quirvelv/tests/support/AllocationForms.cpp.

namespace {

struct CountScope
{
    // Starts from zero each time, so scopes must not be nested: an inner one would reset the outer
    // one's counts and end its counting. The destructor leaves the totals readable until the next
    // scope on this thread.
    CountScope()
    {
        tAllocations = 0;
        tFrees = 0;
        tCounting = true;
    }
    ~CountScope() { tCounting = false; }
};

// ---- log capture ---------------------------------------------------------
class LogSink : public CLog::Output
{
public:
    // Redirects the process-wide logger to this object and enables logging in release builds too,
    // so that tests expecting a line see it in either build.
    LogSink()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogOutputColors(false);
        log.SetLogInRelease(true);
        log.SetOutput(this);
    }
    // Detaches the sink before its members go away, since the logger holds a plain pointer to it.
    // The output becomes null, not whatever was set before.
    ~LogSink() override
    {
        CLog& log = CLog::GetInstance();
        log.SetOutput(nullptr);
        log.SetLogInRelease(false);
    }
    // Load errors are logged from the worker while the test thread may be reading the lines, hence
    // the mutex.
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    // Returns a copy made under the lock, so callers can walk the lines while the worker adds
    // more.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }
    // Counts lines that contain the text, so a line holding it twice still counts once. The lock
    // is taken inside Lines; taking it here as well would deadlock, since std::mutex is not
    // recursive.
    int Count(const std::string& text)
    {
        int n = 0;
        for (const auto& line : Lines())
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Gives the raw bytes of a path without a terminating zero, and without any check of their
// encoding, which the invalid UTF-8 case relies on.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class TempFolder
{
public:
    // The random part of the name keeps test processes running at the same time out of each
    // other's folders.
    TempFolder() : mPath(fs::temp_directory_path() / fs::unique_path("qv-samples-%%%%-%%%%-%%%%"))
    {
        fs::create_directories(mPath);
    }
    ~TempFolder()
    {
        // The error_code overloads report failures instead of throwing, as a destructor must not
        // throw. Access to the folder is restored first, because a folder without write permission
        // could not be emptied.
        boost::system::error_code ec;
        fs::permissions(mPath, fs::all_all, ec);
        fs::remove_all(mPath, ec);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const fs::path p = mPath / name;
        // The stream is closed when the function returns, so the bytes have been handed to the
        // system before a caller can request the path. An existing file of that name is replaced.
        std::ofstream out(p.string(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string WriteSized(const std::string& name, std::size_t size, uint8_t fill) const
    {
        return Write(name, std::vector<uint8_t>(size, fill));
    }
    // Builds the name only; nothing is created, which is what the missing-file case needs.
    std::string Path(const std::string& name) const { return (mPath / name).string(); }

private:
    fs::path mPath;
};

// Runs one processing block in the engine's order; returns whether slot 0
// was installed before this block.
template <typename Manager>
bool RunBlock(Manager& m)
{
    // The order matters: queued installs run first, then the changed slots are collected, and
    // Update launches requests last. A change that Update makes itself, such as emptying a slot,
    // is therefore listed in the following block.
    m.changedThisBlock.clear();
    m.ProcessMainQueue();
    m.TakeChangedSlots();
    const bool changed = m.changedThisBlock.contains(0);
    m.Update();
    return changed;
}

// Runs blocks until the request is launched and its load has finished, plus
// one block to install what it queued. Returns how many blocks listed slot 0.
template <typename Manager>
int Settle(Manager& m)
{
    int installs = 0;
    // A load that hangs ends the loop after ten seconds, so the test fails on its expectations
    // instead of blocking the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        installs += RunBlock(m) ? 1 : 0;
        // All three must be clear: a request may still wait to be launched, be marked in the mask,
        // or be running on the worker. busy drops to 0 when the load ends, which can be before its
        // install has run.
        if (!m.requestPending && m.requestMask[0] == 0 && m.busy[0].load() == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A load can finish after this thread has drained the queue but before busy is read above, so
    // its install may still be waiting. Running further blocks picks it up, and a slot wrongly
    // listed twice would raise the count.
    installs += RunBlock(m) ? 1 : 0;
    installs += RunBlock(m) ? 1 : 0;
    return installs;
}

template <typename Manager>
int LoadAndSettle(Manager& m, const std::vector<uint8_t>& path)
{
    // An EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function returning int.
    EXPECT_TRUE(m.RequestLoad(0, path));
    return Settle(m);
}

template <typename Manager>
int LoadAndSettle(Manager& m, const std::string& path)
{
    return LoadAndSettle(m, Bytes(path));
}

// ---- decoding ------------------------------------------------------------

struct DecodeCase
{
    const char* name;
    std::vector<uint8_t> file;
    // Wide enough for both the 16-bit and the 32-bit samples, so one case type serves both
    // managers.
    std::vector<int64_t> expected;
};

// Three bytes hold two 12-bit samples, each placed in the top bits of 16. The first byte and the
// low half of the third form the first sample, the second byte and the high half of the third form
// the second: 12 34 56 gives 0x1260 = 4704 and 0x3450 = 13392. Each byte left over after the last
// whole group adds one sample of 0.
TEST(SampleManager, DecodesPacked12BitFiles)
{
    const std::vector<DecodeCase> cases = {
        {"one group", {0x12, 0x34, 0x56}, {4704, 13392}},
        {"negative extremes", {0xFF, 0x80, 0x0F}, {-16, -32768}},
        {"two groups", {0x12, 0x34, 0x56, 0xFF, 0x80, 0x0F}, {4704, 13392, -16, -32768}},
        {"one trailing byte", {0x12, 0x34, 0x56, 0x77}, {4704, 13392, 0}},
        {"two trailing bytes", {0x12, 0x34, 0x56, 0x77, 0x88}, {4704, 13392, 0, 0}},
        {"single byte", {0x7F}, {0}},
    };
    TempFolder folder;
    SampleManager manager;
    // The same manager serves each case, so every load after the first also has to replace earlier
    // data.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write(std::string(c.name) + ".raw", c.file);
        EXPECT_EQ(LoadAndSettle(manager, path), 1);
        ASSERT_TRUE(manager.slots[0]);
        std::vector<int64_t> got(manager.slots[0]->samples.begin(), manager.slots[0]->samples.end());
        EXPECT_EQ(got, c.expected);
    }
}

// The three bytes fill the top of a 32-bit sample, lowest byte first, and the bottom byte is 0: 01
// 02 03 gives 0x03020100 = 50462976, and FF FF FF gives 0xFFFFFF00 = -256. Unlike the 12-bit
// format, leftover bytes add no sample.
TEST(WavetableManager, Decodes24BitLittleEndianFiles)
{
    const std::vector<DecodeCase> cases = {
        {"one sample", {0x01, 0x02, 0x03}, {50462976}},
        {"most negative", {0x00, 0x00, 0x80}, {-2147483648LL}},
        {"trailing byte ignored", {0x01, 0x02, 0x03, 0xFF, 0xFF, 0x7F, 0x55}, {50462976, 2147483392LL}},
        {"minus one", {0xFF, 0xFF, 0xFF}, {-256}},
    };
    TempFolder folder;
    WavetableManager manager;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write(std::string(c.name) + ".wt", c.file);
        EXPECT_EQ(LoadAndSettle(manager, path), 1);
        ASSERT_TRUE(manager.slots[0]);
        std::vector<int64_t> got(manager.slots[0]->samples.begin(), manager.slots[0]->samples.end());
        EXPECT_EQ(got, c.expected);
    }
}

// ---- size limits -----------------------------------------------------------

struct SizeCase
{
    std::size_t fileBytes;
    // False means the file is refused and the slot must end up empty; samples is then not looked
    // at.
    bool installed;
    std::size_t samples;
};

template <typename Manager>
void CheckSizes(const std::vector<SizeCase>& cases)
{
    TempFolder folder;
    const std::string marker = folder.Write("marker.raw", {0x12, 0x34, 0x56});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fileBytes);
        Manager manager;
        // Fills the slot first, so that an empty slot later proves the refusal cleared it and not
        // that nothing ever arrived.
        ASSERT_EQ(LoadAndSettle(manager, marker), 1);
        const std::string path = folder.WriteSized("sized.raw", c.fileBytes, 0x11);
        // One listing is expected even for a refused file, because emptying the slot goes through
        // the install queue like real data.
        EXPECT_EQ(LoadAndSettle(manager, path), 1);
        if (c.installed)
        {
            ASSERT_TRUE(manager.slots[0]);
            EXPECT_EQ(manager.slots[0]->samples.size(), c.samples);
            EXPECT_LE(manager.slots[0]->samples.size() * sizeof(manager.slots[0]->samples[0]),
                      Korvane::engine::kMaxSampleDataBytes);
        }
        else
        {
            EXPECT_FALSE(manager.slots[0]); // no data: the previous data no longer plays
        }
    }
}

// The edges follow from leftover bytes counting as samples: 291,839 bytes are 97,279 groups plus 2
// bytes, so 194,558 + 2 = 194,560 samples. One byte more than 291,840 gives 194,561 samples, or
// 389,122 bytes, which is over the limit.
TEST(SampleManager, DataOfExactlyTheSampleMemorySizeIsLoadedAndLargerLeavesNoData)
{
    // 291,840 bytes decode to 194,560 samples = 389,120 bytes.
    CheckSizes<SampleManager>({
        {291839, true, 194560},
        {291840, true, 194560},
        {291841, false, 0},
        {600000, false, 0},
    });
}

// Leftover bytes are dropped here, so 291,842 bytes still give 97,280 samples. The next byte
// completes another sample, and 97,281 samples need 389,124 bytes.
TEST(WavetableManager, DataOfExactlyTheSampleMemorySizeIsLoadedAndLargerLeavesNoData)
{
    // 291,840 bytes decode to 97,280 samples = 389,120 bytes.
    CheckSizes<WavetableManager>({
        {291840, true, 97280},
        {291842, true, 97280},
        {291843, false, 0},
        {600000, false, 0},
    });
}

template <typename Manager>
void CheckHugeSparseFile(const char* logText)
{
    TempFolder folder;
    const std::string huge = folder.Path("huge.raw");
    {
        std::ofstream create(huge, std::ios::binary);
    }
    boost::system::error_code ec;
    // Only the recorded size grows, so the size check can be exercised without filling a disk. The
    // shift is done on a 64-bit value because 1 << 42 does not fit an int.
    fs::resize_file(huge, uint64_t{1} << 42, ec); // 4 TiB, no blocks on disk
    if (ec)
        GTEST_SKIP() << "no sparse files here: " << ec.message();

    // Declared before the manager, so it is destroyed after it and still exists while the manager
    // shuts down.
    LogSink sink;
    Manager manager;
    // Three bytes are enough for either format: one 24-bit sample or two 12-bit samples.
    const std::string good = folder.Write("good.raw", {0x12, 0x34, 0x56});
    ASSERT_EQ(LoadAndSettle(manager, good), 1);
    ASSERT_TRUE(manager.slots[0]);
    // The slot is left without data: the previous data no longer plays.
    EXPECT_EQ(LoadAndSettle(manager, huge), 1);
    EXPECT_FALSE(manager.slots[0]);
    EXPECT_EQ(sink.Count(logText), 1);
    // The worker is still alive and the next request is served.
    EXPECT_EQ(LoadAndSettle(manager, good), 1);
    EXPECT_TRUE(manager.slots[0]);
}

TEST(SampleManager, HugeSparseFileIsRefusedWithoutAllocating)
{
    CheckHugeSparseFile<SampleManager>("Cannot load sample: file too large (");
}

TEST(WavetableManager, HugeSparseFileIsRefusedWithoutAllocating)
{
    CheckHugeSparseFile<WavetableManager>("Cannot load wavetable: file too large (");
}

// ---- failures --------------------------------------------------------------

enum class Target
{
    Missing,
    Directory,
    Empty,
    BadUtf8,
    SymlinkLoop,
    // Two bytes are less than one 24-bit sample. The 12-bit decoder would turn them into two zero
    // samples, so this target is used for wavetables alone.
    TooShortForOneSample,
};

struct FailureCase
{
    Target target;
    const char* log; // text of the one expected log line, or null for none
    // When set, the full requested path must follow the log text directly.
    bool logNamesPath;
};

std::vector<uint8_t> MakeTarget(const TempFolder& folder, Target t)
{
    switch (t)
    {
    case Target::Missing:
        return Bytes(folder.Path("missing.raw"));
    case Target::Directory:
        fs::create_directories(folder.Path("dir"));
        return Bytes(folder.Path("dir"));
    case Target::Empty:
        return Bytes(folder.Write("empty.raw", {}));
    case Target::BadUtf8:
    {
        folder.Write("bad\xff\xfe.raw", {0x12, 0x34, 0x56}); // exists, but the request is not UTF-8
        return Bytes(folder.Path("bad\xff\xfe.raw"));
    }
    case Target::SymlinkLoop:
        // The link points to itself, so resolving anything below it fails with an error that
        // differs from a file that does not exist.
        fs::create_symlink(folder.Path("loop"), folder.Path("loop"));
        return Bytes(folder.Path("loop") + "/x.raw");
    case Target::TooShortForOneSample:
        return Bytes(folder.Write("short.raw", {0x01, 0x02}));
    }
    // Reached only for a value outside the enumerators, as each of them returns above.
    return {};
}

template <typename Manager>
void CheckFailures(const std::vector<FailureCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.target));
        TempFolder folder;
        Manager manager;
        const std::string good = folder.Write("good.raw", {0x12, 0x34, 0x56, 0xFF, 0x80, 0x0F});
        ASSERT_EQ(LoadAndSettle(manager, good), 1);
        // Holding this pointer keeps the old data alive, so its address cannot be reused and the
        // comparison after the next load is meaningful.
        const auto before = manager.slots[0];

        const std::vector<uint8_t> bad = MakeTarget(folder, c.target);
        // Created after the good load, so that the captured lines belong to the failing request
        // alone.
        LogSink sink;
        // A failed load queues no install, so no block may list the slot.
        EXPECT_EQ(LoadAndSettle(manager, bad), 0);
        EXPECT_EQ(manager.slots[0], before); // the previous data keeps playing
        EXPECT_EQ(manager.busy[0].load(), 0);
        if (c.log)
        {
            EXPECT_EQ(sink.Count(c.log), 1) << ::testing::PrintToString(sink.Lines());
            if (c.logNamesPath) {
                EXPECT_EQ(sink.Count(std::string(c.log) + std::string(bad.begin(), bad.end())), 1);
            }
        }
        else
        {
            EXPECT_TRUE(sink.Lines().empty()) << ::testing::PrintToString(sink.Lines());
        }
        // A load after the failed one works.
        const std::string next = folder.Write("next.raw", {0x01, 0x02, 0x03});
        EXPECT_EQ(LoadAndSettle(manager, next), 1);
        ASSERT_TRUE(manager.slots[0]);
        EXPECT_NE(manager.slots[0], before);
    }
}

// A missing file is reported through the exception text of the size query, whereas an empty file
// is passed over without a line. Neither queues an install.
TEST(SampleManager, FailedLoadsKeepThePreviousSampleAndTheNextLoadWorks)
{
    CheckFailures<SampleManager>({
        {Target::Missing, "Cannot load sample: boost::filesystem::file_size", false},
        {Target::Directory, "Cannot load sample: ", false},
        {Target::Empty, nullptr, false},
        {Target::BadUtf8, "Cannot load sample: path is not valid UTF-8", false},
        {Target::SymlinkLoop, "Cannot load sample: ", false},
    });
}

// Missing files and directories have their own messages with the path. The link loop surfaces as
// an exception, and a file too short for one sample is dropped without a line.
TEST(WavetableManager, FailedLoadsKeepThePreviousWavetableAndTheNextLoadWorks)
{
    CheckFailures<WavetableManager>({
        {Target::Missing, "Wavetable does not exist: ", true},
        {Target::Directory, "Path does not point to a file: ", true},
        {Target::BadUtf8, "Cannot load wavetable: path is not valid UTF-8", false},
        {Target::SymlinkLoop, "Cannot load wavetable: ", false},
        {Target::TooShortForOneSample, nullptr, false},
    });
}

// Permissions do not stop root: run as root, the process takes the effective
// user id of "nobody" while it lives (every thread follows, the loader's too)
// and takes root's back at the end. Without root it changes nothing.
class WithoutRootPrivileges
{
public:
    // mOk is true when there was nothing to drop or when dropping worked. A test has to look at Ok
    // before relying on file permissions.
    WithoutRootPrivileges() : mWasRoot(geteuid() == 0) { mOk = !mWasRoot || seteuid(kNobody) == 0; }
    ~WithoutRootPrivileges()
    {
        // Restores the id only if the constructor changed it.
        if (mWasRoot && mOk)
            static_cast<void>(seteuid(0));
    }
    // A copy would restore root's id when it is destroyed, while the original is still meant to
    // hold it back.
    WithoutRootPrivileges(const WithoutRootPrivileges&) = delete;
    WithoutRootPrivileges& operator=(const WithoutRootPrivileges&) = delete;
    bool Ok() const { return mOk; }

private:
    static constexpr uid_t kNobody = 65534;
    bool mWasRoot;
    bool mOk = false;
};

TEST(SampleManager, UnreadableFilesInstallWhatCouldBeRead)
{
    TempFolder folder;
    const std::string sample = folder.Write("locked.raw", {0x12, 0x34, 0x56});
    ASSERT_EQ(chmod(sample.c_str(), 0), 0);
    // the file's size stays readable through the folder
    ASSERT_EQ(chmod(fs::path(sample).parent_path().c_str(), 0755), 0);
    // Declared after the folder and before the managers: the managers are destroyed while
    // privileges are still dropped, and the folder is removed after they are back.
    const WithoutRootPrivileges unprivileged;
    if (!unprivileged.Ok())
        GTEST_SKIP() << "root, and the user id of nobody is not available here";
    LogSink sink;
    SampleManager samples;
    EXPECT_EQ(LoadAndSettle(samples, sample), 1);
    ASSERT_TRUE(samples.slots[0]);
    // The file size is known but no byte can be read, so the zero-filled buffer is decoded: three
    // zero bytes give two 12-bit samples of 0, and one 24-bit sample of 0 below.
    EXPECT_EQ(samples.slots[0]->samples, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(sink.Count("Cannot load sample: fail (" + sample + ")"), 1);
    WavetableManager wavetables;
    EXPECT_EQ(LoadAndSettle(wavetables, sample), 1);
    ASSERT_TRUE(wavetables.slots[0]);
    EXPECT_EQ(wavetables.slots[0]->samples, (std::vector<int32_t>{0}));
}

// A path of 256 bytes is the longest accepted, and slot 0 is the only valid slot here. No block is
// run, so the requests stay pending and nothing is loaded.
TEST(SampleManager, RefusesOversizedRequestsAndInvalidSlots)
{
    SampleManager manager;
    const std::vector<uint8_t> longest(256, 'a');
    const std::vector<uint8_t> tooLong(257, 'a');
    EXPECT_TRUE(manager.RequestLoad(0, longest));
    EXPECT_FALSE(manager.RequestLoad(0, tooLong));
    EXPECT_FALSE(manager.RequestLoad(1, longest));
    EXPECT_FALSE(manager.RequestLoad(-1, longest));
    // The refused requests must not have touched the path already waiting.
    EXPECT_EQ(manager.pending[0], longest);
}

// ---- request handling ------------------------------------------------------

// A request stays marked until its data is installed; an empty path empties
// the slot at once, without a load (and without a load's error line).
TEST(SampleManager, RequestedUntilInstalledAndAnEmptyPathEmptiesTheSlot)
{
    TempFolder folder;
    const std::string good = folder.Write("good.raw", {0x12, 0x34, 0x56});
    SampleManager manager;
    EXPECT_EQ(manager.lengthLimit[0], -1);
    EXPECT_EQ(manager.requested[0], 0);
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(good)));
    EXPECT_EQ(manager.requested[0], 1);
    ASSERT_EQ(Settle(manager), 1);
    ASSERT_TRUE(manager.slots[0]);
    EXPECT_EQ(manager.requested[0], 0);

    // Created after the first load, so any line it captures comes from the emptying.
    LogSink sink;
    ASSERT_TRUE(manager.RequestLoad(0, std::vector<uint8_t>{}));
    EXPECT_EQ(manager.requested[0], 1);
    EXPECT_FALSE(RunBlock(manager));  // the emptying is seen in the next block
    EXPECT_FALSE(manager.slots[0]);
    // Update emptied the slot and cleared the mark itself, so the worker was not involved and busy
    // stays 0.
    EXPECT_EQ(manager.requested[0], 0);
    EXPECT_EQ(manager.busy[0].load(), 0);
    EXPECT_FALSE(manager.requestPending);
    EXPECT_TRUE(RunBlock(manager));
    EXPECT_TRUE(sink.Lines().empty()) << ::testing::PrintToString(sink.Lines());
}

// A slot holds one pending path, and no block runs between the two requests, so the second
// overwrites the first before anything is launched. One install, with the second file's samples,
// is the proof.
TEST(SampleManager, OnlyTheLastOfSeveralRequestsInOneBlockIsLoaded)
{
    TempFolder folder;
    const std::string first = folder.Write("first.raw", {0x12, 0x34, 0x56});
    const std::string second = folder.Write("second.raw", {0xFF, 0x80, 0x0F});
    WavetableManager unused;
    SampleManager manager;
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(first)));
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(second)));
    EXPECT_EQ(Settle(manager), 1);
    ASSERT_TRUE(manager.slots[0]);
    EXPECT_EQ(manager.slots[0]->samples, (std::vector<int16_t>{-16, -32768}));
}

TEST(SampleManager, RequestDuringALoadRunsAfterItAndEachInstallIsListedOnce)
{
    TempFolder folder;
    const std::string first = folder.Write("first.raw", {0x12, 0x34, 0x56});
    const std::string second = folder.Write("second.raw", {0xFF, 0x80, 0x0F});
    SampleManager manager;

    // Hold the worker so the first load stays in flight.
    std::mutex gateMutex;
    std::condition_variable gateCv;
    bool open = false;
    // The gate job occupies the worker, so the load posted after it cannot start until open is
    // set. It refers to locals of this test, which therefore have to outlive it.
    ASSERT_TRUE(manager.resources.PushToWorker([&] {
        std::unique_lock<std::mutex> lock(gateMutex);
        gateCv.wait(lock, [&] { return open; });
    }));

    ASSERT_TRUE(manager.RequestLoad(0, Bytes(first)));
    // This block launches the first load, and its install cannot have happened yet. From here on
    // busy stays 1 until the worker has finished with the path.
    EXPECT_FALSE(RunBlock(manager));
    EXPECT_EQ(manager.busy[0].load(), 1);
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(second)));
    EXPECT_FALSE(RunBlock(manager));
    EXPECT_TRUE(manager.requestPending); // waits for the first load
    // The loader reads the in-flight path, so a newer request is kept in a separate place and must
    // not replace it.
    EXPECT_EQ(manager.inflight[0], Bytes(first));
    EXPECT_EQ(manager.pending[0], Bytes(second));

    {
        std::lock_guard<std::mutex> lock(gateMutex);
        // Set under the mutex the waiting job uses, so the wake-up cannot slip in between its
        // check of the flag and its wait.
        open = true;
    }
    gateCv.notify_all();

    std::vector<std::vector<int16_t>> installed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (installed.size() < 2 && std::chrono::steady_clock::now() < deadline)
    {
        // The samples are copied in the block that lists the slot, because the second install will
        // soon replace them.
        if (RunBlock(manager))
            installed.push_back(manager.slots[0]->samples);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0], (std::vector<int16_t>{4704, 13392}));
    EXPECT_EQ(installed[1], (std::vector<int16_t>{-16, -32768}));
    // Nothing else gets listed afterwards.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(RunBlock(manager));
}

TEST(SampleManager, LateInstallDoesNotReleaseTheSlotOfARunningLoad)
{
    TempFolder folder;
    const std::string a = folder.Write("a.raw", {0x12, 0x34, 0x56});
    const std::string b = folder.Write("b.raw", {0xFF, 0x80, 0x0F});
    const std::string c = folder.Write("c.raw", {0x01, 0x02, 0x03});
    SampleManager manager;

    // Load A finishes; its install waits in the main queue.
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(a)));
    // Update alone launches the load. RunBlock is avoided because it would drain the main queue,
    // and A's install has to stay there.
    manager.Update();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // busy falls to 0 once the loader is done with the path, even though the install has not run.
    // That is what lets B be launched while A still waits.
    while (manager.busy[0].load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(manager.busy[0].load(), 0);

    // Load B is launched but held on the worker.
    std::mutex gateMutex;
    std::condition_variable gateCv;
    bool open = false;
    ASSERT_TRUE(manager.resources.PushToWorker([&] {
        std::unique_lock<std::mutex> lock(gateMutex);
        gateCv.wait(lock, [&] { return open; });
    }));
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(b)));
    manager.Update();
    ASSERT_EQ(manager.busy[0].load(), 1);

    // Installing A must leave B's claim on the slot alone, so a request for C
    // waits instead of overwriting the path B's loader is reading.
    manager.ProcessMainQueue();
    ASSERT_TRUE(manager.slots[0]);
    EXPECT_EQ(manager.slots[0]->samples, (std::vector<int16_t>{4704, 13392}));
    // If installing A cleared busy, the next Update would launch C and overwrite the in-flight
    // path while B's load still needs it.
    EXPECT_EQ(manager.busy[0].load(), 1);
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(c)));
    manager.Update();
    EXPECT_EQ(manager.inflight[0], Bytes(b));
    EXPECT_TRUE(manager.requestPending);

    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gateCv.notify_all();
    // With the worker released, B is loaded and installed first, then the waiting request for C is
    // launched, so C's samples are the ones left in the slot.
    Settle(manager);
    ASSERT_TRUE(manager.slots[0]);
    EXPECT_EQ(manager.slots[0]->samples, (std::vector<int16_t>{304, 512})); // C: 01 02 03
}

TEST(SampleManager, ProcessingThreadNeitherAllocatesNorFrees)
{
    TempFolder folder;
    std::vector<std::vector<uint8_t>> paths;
    // The sizes are 3000, 3003, 3006 and 3009 bytes, so each load brings data of a new length and
    // cannot pass by reusing the previous one's size.
    for (int i = 0; i < 4; ++i)
        paths.push_back(Bytes(folder.WriteSized("f" + std::to_string(i) + ".raw", 3000 + 3 * i, uint8_t(i))));

    SampleManager manager;
    int installs = 0;
    int allocations = 0;
    int frees = 0;
    for (const auto& path : paths)
    {
        {
            // Counting covers just the calls that the processing thread makes. The test's own
            // work, such as sleeping and reading the clock, stays outside the scope.
            CountScope scope;
            manager.RequestLoad(0, path);
            allocations += tAllocations;
            frees += tFrees;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline)
        {
            {
                CountScope scope;
                // From the second file on, the block that installs also replaces earlier data, so
                // the handover of the old data is measured as well.
                done = RunBlock(manager);
                allocations += tAllocations;
                frees += tFrees;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        installs += done ? 1 : 0;
    }
    // Without four real installs the zero counts below would prove nothing.
    EXPECT_EQ(installs, 4);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    ASSERT_TRUE(manager.slots[0]);
    // 3009 bytes are 1003 whole groups, which makes 2006 samples.
    EXPECT_EQ(manager.slots[0]->samples.size(), Korvane::Quirvel::SampleCountFor12BitFile(3009));
}

TEST(SampleManager, ReplacedDataIsFreedByTheWorker)
{
    TempFolder folder;
    SampleManager manager;
    ASSERT_EQ(LoadAndSettle(manager, folder.Write("a.raw", {1, 2, 3})), 1);
    // A weak pointer watches the first data without keeping it alive.
    std::weak_ptr<SampleData> first = manager.slots[0];
    ASSERT_EQ(LoadAndSettle(manager, folder.Write("b.raw", {4, 5, 6})), 1);
    // The replaced data has already been passed on from the processing side, although the worker
    // may not have freed it yet, hence the wait below.
    EXPECT_TRUE(manager.retired.empty());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!first.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(manager.resources.ResourceCount(), 1u); // only the installed data
}

// A load that finishes while the install queue is full waits for room
// instead of losing its data: once the processing thread has drained the
// queue, the file's data is installed.
template <typename Manager>
void LoadIntoAFullInstallQueueIsInstalledAfterTheDrain(const std::vector<uint8_t>& file)
{
    TempFolder folder;
    const std::string path = folder.Write("loaded.raw", file);
    Manager manager;
    // Registered like loaded data, so the resource count starts at 1. The template keyword is
    // needed because the type of manager depends on the parameter.
    auto filler = manager.resources.template AddResource<typename Manager::DataPtr::element_type>();
    int queued = 0;
    // Pushes until the queue refuses. No block runs meanwhile, so nothing is taken out and the
    // count equals the queue's capacity, 10.
    while (Korvane::engine::PushInstall(manager, 0, filler))
        ++queued;
    ASSERT_EQ(queued, 10);
    ASSERT_TRUE(manager.RequestLoad(0, Bytes(path)));
    // Update posts the load without draining the queue, which RunBlock would do.
    manager.Update(); // posts the load job
    // The file is decoded and its data registered: its install is next.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A count of 2 means the filler plus the decoded file, so the load has got past decoding while
    // the queue is still full.
    while (manager.resources.ResourceCount() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(manager.resources.ResourceCount(), 2u);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The fillers were queued first and are installed first, so the loop goes on until the slot
    // holds something other than the filler.
    while ((!manager.slots[0] || manager.slots[0] == filler) && std::chrono::steady_clock::now() < deadline)
    {
        RunBlock(manager);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(manager.slots[0]);
    EXPECT_NE(manager.slots[0], filler);
    EXPECT_FALSE(manager.slots[0]->samples.empty());
    EXPECT_EQ(manager.requested[0], 0);
}

TEST(SampleManager, LoadIntoAFullInstallQueueIsInstalledAfterTheDrain)
{
    LoadIntoAFullInstallQueueIsInstalledAfterTheDrain<SampleManager>({0x12, 0x34, 0x56});
}

TEST(WavetableManager, LoadIntoAFullInstallQueueIsInstalledAfterTheDrain)
{
    LoadIntoAFullInstallQueueIsInstalledAfterTheDrain<WavetableManager>({0x01, 0x02, 0x03});
}

// ---- shutdown --------------------------------------------------------------

TEST(SampleManager, ShutdownJoinsTheWorkerWithLoadsStillQueuedOrUninstalled)
{
    TempFolder folder;
    const std::string path = folder.Write("a.raw", {1, 2, 3});
    {
        // Load finished but never installed (processing stopped): the install
        // waits in the queue and shutdown still completes.
        WavetableManager manager;
        ASSERT_TRUE(manager.RequestLoad(0, Bytes(path)));
        // Main queue processing is left out on purpose, so the finished load's install stays
        // queued through the shutdown.
        manager.Update();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (manager.busy[0].load() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(manager.busy[0].load(), 0);
        manager.resources.Stop();
        // Stopping must be repeatable: the destructor calls it once more after these two calls.
        manager.resources.Stop();
        // Stopping does not run installs that are still queued, so the slot stays empty.
        EXPECT_FALSE(manager.slots[0]);
    }
    {
        // Destroyed right after queuing a load.
        SampleManager manager;
        ASSERT_TRUE(manager.RequestLoad(0, Bytes(path)));
        // The load may be waiting or running when the block ends. The destructor has to deal with
        // either, and the folder outlives the manager, so the file is still there.
        manager.Update();
    }
    {
        // Stopped first: requests queue up but never run.
        SampleManager manager;
        manager.resources.Stop();
        // A request is still accepted after the stop, since it only records the path. Launching it
        // in Update must neither hang nor fill the slot.
        ASSERT_TRUE(manager.RequestLoad(0, Bytes(path)));
        manager.Update();
        manager.ProcessMainQueue();
        EXPECT_FALSE(manager.slots[0]);
    }
}

} // namespace
