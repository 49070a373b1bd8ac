/*
 * Drives a BackgroundDownloader against a local HTTPS server and checks the status, the bytes left
 * on disk, the range requested and the log lines. A test sets the server's reply for a target,
 * prepares the file on disk, starts the download and waits for its task before looking at the
 * results. Tables of cases reuse one downloader and one folder, so the loops clear what the case
 * before left behind. Where a moment in mid-transfer matters, the server holds the body at a gate
 * until the test opens it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "UpdateTestSupport.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/WaitFor.h"
#include "updatemanager/BackgroundDownloader.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::Gate;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
using Korvane::TestSupport::WaitFor;

namespace {

class Downloader : public ::testing::Test
{
protected:
    // Checksum and size are taken from the content, so the request describes a matching answer;
    // tests that want a mismatch overwrite single fields afterwards.
    DownloadRequest Request(const std::string& target, const std::string& content, const std::string& name = "f.bin")
    {
        DownloadRequest r;
        r.mUrl = server.BaseUrl() + target;
        r.mDestination = dir / name;
        r.mExpectedChecksum = Md5Of(content);
        r.mExpectedSize = static_cast<int64_t>(content.size());
        return r;
    }
    // Blocks until the download task has ended, so the plain fields of the downloader can be read
    // without racing it.
    void Run(const DownloadRequest& r)
    {
        downloader.StartDownload(r, true);
        downloader.mTask.wait();
    }
    // An empty text means that the last request had no range header, or that there was no request.
    std::string RangeOfLastRequest() const
    {
        const auto req = server.LastRequest();
        if (!req || req->headers.count("range") == 0)
            return "";
        return req->headers.at("range");
    }

    // Members are destroyed in reverse order: the downloader goes first, while the server, the log
    // capture and the folder it may still use exist.
    TempDir dir;
    LogCapture log;
    HttpsTestServer server;
    BackgroundDownloader downloader;
};

TEST_F(Downloader, ResumesFromTheFileOnDisk)
{
    const std::string file = PatternBytes(150000);
    server.Set("/f.bin", HttpsReply::File(file));
    struct Case
    {
        std::size_t onDisk;
        const char* range;
    };
    // A resumed download asks again for the last 32768 bytes it has: 100000 - 32768 = 67232. A
    // complete file is treated alike, with 150000 - 32768 = 117232. With 20000 bytes there is less
    // than one overlap, so no range is sent.
    const Case cases[] = {
        {0, ""},
        {100000, "bytes=67232-"},
        {20000, ""}, // below the overlap: from the start
        {150000, "bytes=117232-"},
    };
    for (const auto& c : cases)
    {
        const DownloadRequest r = Request("/f.bin", file);
        // Without this the complete file of the previous case would be resumed.
        std::filesystem::remove(r.mDestination);
        if (c.onDisk > 0)
            dir.Write("f.bin", file.substr(0, c.onDisk));
        Run(r);
        EXPECT_EQ(downloader.mStatus.load(), kDownloadDone) << c.onDisk;
        EXPECT_EQ(RangeOfLastRequest(), c.range) << c.onDisk;
        EXPECT_EQ(ReadBytes(r.mDestination), file) << c.onDisk;
        EXPECT_EQ(downloader.mChecksum, r.mExpectedChecksum) << c.onDisk;
        EXPECT_EQ(downloader.mFileExtension, ".bin") << c.onDisk;
        EXPECT_DOUBLE_EQ(downloader.GetProgress(), 1.0) << c.onDisk;
    }
}

// With no length in the answer, only the checksum can tell a good file from a bad one. Both rounds
// resume the same 100000 bytes: the matching checksum keeps the file, the other one fails the
// download and removes it.
TEST_F(Downloader, ResumedAnswerWithoutLengthIsJudgedByItsChecksum)
{
    const std::string file = PatternBytes(150000);
    HttpsReply reply = HttpsReply::File(file);
    reply.sendContentLength = false;
    server.Set("/f.bin", reply);
    for (const std::string& expected : {Md5Of(file), Md5Of("another file")})
    {
        DownloadRequest r = Request("/f.bin", file);
        r.mExpectedChecksum = expected;
        dir.Write("f.bin", file.substr(0, 100000));
        Run(r);
        EXPECT_EQ(RangeOfLastRequest(), "bytes=67232-");
        EXPECT_EQ(downloader.mStatus.load(), expected == Md5Of(file) ? kDownloadDone : kDownloadFailed);
        EXPECT_EQ(std::filesystem::exists(r.mDestination), expected == Md5Of(file));
    }
    // The missing length must not be reported as a wrong size, in either round.
    EXPECT_EQ(log.CountAt("error", "The size of "), 0);
}

// The server ignores the range and sends all 150000 bytes. Written behind the 67232 bytes kept for
// the overlap they would make a file of 217232 bytes, so the downloader has to start over at
// position 0.
TEST_F(Downloader, WholeFileAnswerToARangeRewritesFromTheStart)
{
    const std::string file = PatternBytes(150000);
    HttpsReply reply = HttpsReply::File(file);
    reply.honourRange = false;
    server.Set("/f.bin", reply);
    const DownloadRequest r = Request("/f.bin", file);
    dir.Write("f.bin", file.substr(0, 100000));
    Run(r);
    EXPECT_EQ(RangeOfLastRequest(), "bytes=67232-");
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    EXPECT_EQ(ReadBytes(r.mDestination), file);
}

// Covers what decides when checksum, length and body disagree. A refused file is deleted and
// logged once as an error.
TEST_F(Downloader, VerificationRefusesFilesThatDoNotMatchWhatWasPublished)
{
    const std::string file = PatternBytes(70000);
    struct Case
    {
        const char* what;
        std::string checksum;
        int64_t declaredLength; // -1: the body's own
        bool sendLength;
        int32_t status;
        bool kept;
        const char* errorLine;
    };
    // The same digest in capitals: the comparison is exact, so it counts as a mismatch.
    std::string upper = Md5Of(file);
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // In the last case the server declares 1000 bytes of a 70000-byte body. The file ends at the
    // declared length, and since its checksum matches those 1000 bytes it is accepted, although
    // the request still expects 70000.
    const Case cases[] = {
        {"upper-case checksum", upper, -1, true, kDownloadFailed, false, "Bad checksum for "},
        {"no checksum published: the size decides", "", -1, true, kDownloadDone, true, nullptr},
        {"other file's checksum", Md5Of("other"), -1, true, kDownloadFailed, false, "Bad checksum for "},
        {"no length, right checksum", Md5Of(file), -1, false, kDownloadDone, true, nullptr},
        {"no length, wrong checksum", Md5Of("x"), -1, false, kDownloadFailed, false, "Bad checksum for "},
        {"body above its length", Md5Of(file.substr(0, 1000)), 1000, true, kDownloadDone, true, nullptr},
    };
    for (const auto& c : cases)
    {
        HttpsReply reply = HttpsReply::File(file);
        reply.sendContentLength = c.sendLength;
        if (c.declaredLength >= 0)
            reply.declaredLength = c.declaredLength;
        server.Set("/v.exe", reply);
        DownloadRequest r = Request("/v.exe", file, "v.exe");
        r.mExpectedChecksum = c.checksum;
        std::filesystem::remove(r.mDestination);
        // A capture per case, so that the counts below belong to this download alone.
        LogCapture one;
        Run(r);
        EXPECT_EQ(downloader.mStatus.load(), c.status) << c.what;
        EXPECT_EQ(std::filesystem::exists(r.mDestination), c.kept) << c.what;
        if (c.errorLine)
        {
            EXPECT_EQ(one.CountAt("error", c.errorLine), 1) << c.what;
        }
        // The warning appears exactly when there was no checksum to compare with.
        EXPECT_EQ(one.CountAt("warning", "No expected checksum for "), c.checksum.empty() ? 1 : 0) << c.what;
        if (c.declaredLength >= 0 && c.kept)
        {
            EXPECT_EQ(ReadBytes(r.mDestination), file.substr(0, static_cast<std::size_t>(c.declaredLength)));
        }
    }
}

// Separates a failed download, whose file is removed, from an interrupted one, whose bytes stay
// for a later resume. The two resumed 404 cases differ only in what is on disk: from 40000 bytes
// the request would start at 7232, from 80000 at 47232, and only the larger part is kept.
TEST_F(Downloader, RefusedAndBrokenTransfers)
{
    const std::string file = PatternBytes(100000);
    struct Case
    {
        const char* what;
        HttpsReply reply;
        std::size_t onDisk;
        int32_t status;
        std::size_t leftOnDisk;
    };
    HttpsReply cut = HttpsReply::File(file);
    cut.cutAfter = 50000;
    HttpsReply redirect = HttpsReply::Status(302, "<html>moved</html>");
    // The redirect must end as a failure, not be followed: nothing in this test serves the target
    // it names.
    redirect.headers.emplace_back("Location", "https://127.0.0.1:1/elsewhere");
    // A failed download leaves no file; an interrupted one keeps its part.
    const Case cases[] = {
        {"404 on a fresh file", HttpsReply::Status(404, "missing"), 0, kDownloadFailed, 0},
        {"302 on a fresh file", redirect, 0, kDownloadFailed, 0},
        {"404 on a short resumed file", HttpsReply::Status(404, "missing"), 40000, kDownloadFailed, 0},
        {"404 on a resumed file", HttpsReply::Status(404, "missing"), 80000, kDownloadInterrupted, 80000},
        {"cut after 50000 bytes", cut, 0, kDownloadInterrupted, 50000},
    };
    for (const auto& c : cases)
    {
        // The same target gets a new reply in each round, which replaces the previous one.
        server.Set("/b.bin", c.reply);
        const DownloadRequest r = Request("/b.bin", file, "b.bin");
        std::filesystem::remove(r.mDestination);
        if (c.onDisk > 0)
            dir.Write("b.bin", file.substr(0, c.onDisk));
        Run(r);
        EXPECT_EQ(downloader.mStatus.load(), c.status) << c.what;
        if (c.status == kDownloadFailed)
        {
            // For failed cases the file must be gone, so its size is not looked at.
            EXPECT_FALSE(std::filesystem::exists(r.mDestination)) << c.what;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(r.mDestination)) << c.what;
        EXPECT_EQ(std::filesystem::file_size(r.mDestination), c.leftOnDisk) << c.what;
    }
    // The interrupted file is completed by the next start.
    server.Set("/b.bin", HttpsReply::File(file));
    Run(Request("/b.bin", file, "b.bin"));
    // Relies on the cut transfer being the last case: it left 50000 bytes, and 50000 - 32768 =
    // 17232. A case added behind it would change this number.
    EXPECT_EQ(RangeOfLastRequest(), "bytes=17232-");
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    EXPECT_EQ(ReadBytes(dir / "b.bin"), file);
}

// Stops a transfer held in the middle of its body, then starts it again and expects it to go on
// from the partial file.
TEST_F(Downloader, PauseKeepsThePartialFileForTheNextStart)
{
    const std::string file = PatternBytes(300000);
    HttpsReply held = HttpsReply::File(file);
    held.holdAfter = 100000;
    held.hold = std::make_shared<Gate>();
    server.Set("/p.bin", held);
    const DownloadRequest r = Request("/p.bin", file, "p.bin");
    downloader.StartDownload(r, true);
    ASSERT_TRUE(held.hold->WaitEntered());
    // The gate only shows how far the server got. This waits until the downloader has counted most
    // of the 100000 bytes, leaving some slack for a chunk that is not full yet.
    ASSERT_TRUE(WaitFor([&] { return downloader.mSize.load() >= 90000; }));
    // The stop is asked for (the download, noticing it, takes the flag back
    // at once and pauses: a busy test thread may only see that).
    std::thread stopper([&] { downloader.Stop(); });
    // An EXPECT and not an ASSERT: leaving the test here would destroy a thread that has not been
    // joined, which terminates the program.
    EXPECT_TRUE(WaitFor([&] {
        return downloader.mKeepRunning.load() == 0 || downloader.mStatus.load() == kDownloadPaused;
    })) << "the stop was never asked for";
    // Opened only after the stop was seen. Earlier, the remaining 200000 bytes could arrive and
    // complete the file before the stop took effect.
    held.hold->Open();
    stopper.join();
    EXPECT_EQ(downloader.mStatus.load(), kDownloadPaused);
    EXPECT_EQ(log.CountAt("warning", "Download paused (progress: "), 1);
    const auto partial = std::filesystem::file_size(r.mDestination);
    // The two bounds show that the bytes received were kept and that the rest was not fetched
    // after the stop.
    EXPECT_GT(partial, 90000u);
    EXPECT_LT(partial, file.size());

    server.Set("/p.bin", HttpsReply::File(file));
    Run(r);
    // The pause point varies from run to run, so the expected range is computed from the size
    // found on disk.
    EXPECT_EQ(RangeOfLastRequest(), "bytes=" + std::to_string(partial - 32768) + "-");
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    EXPECT_EQ(ReadBytes(r.mDestination), file);
}

// A served file name with a path in it must neither move the file nor give it its extension. The
// ".exe" comes from the address, whereas a plain "x.sh" in the same header would count.
TEST_F(Downloader, HostileFileNameNeverLeavesTheDestination)
{
    const std::string file = PatternBytes(5000);
    HttpsReply reply = HttpsReply::File(file);
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"../x.sh\"");
    server.Set("/dl/setup.exe", reply);
    const DownloadRequest r = Request("/dl/setup.exe", file, "sub/setup.exe");
    std::filesystem::create_directories(dir.path / "sub");
    Run(r);
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    EXPECT_EQ(downloader.mFileExtension, ".exe");
    // Both readings of "../x.sh" are checked: resolved against the destination folder, and with
    // its path stripped.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "x.sh"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "sub" / "x.sh"));
    EXPECT_EQ(ReadBytes(r.mDestination), file);
}

// Runs a list three times: whole with a look at its progress midway, with one entry excluded, and
// with all excluded.
TEST_F(Downloader, ListModeWeighsProgressAndLeavesOutExcludedEntries)
{
    const std::string a = PatternBytes(10000, 1);
    const std::string b = PatternBytes(30000, 2);
    const std::string c = PatternBytes(60000, 3);
    server.Set("/a.zip", HttpsReply::File(a));
    HttpsReply heldB = HttpsReply::File(b);
    heldB.holdAfter = 16384; // two whole chunks
    heldB.hold = std::make_shared<Gate>();
    server.Set("/b.zip", heldB);
    server.Set("/c.zip", HttpsReply::File(c));
    std::vector<DownloadRequest> list = {Request("/a.zip", a, "a.zip"), Request("/b.zip", b, "b.zip"),
                                         Request("/c.zip", c, "c.zip")};
    // Exclusion refers to entries by this hash, not by address or file name.
    list[0].mHash = "ha";
    list[1].mHash = "hb";
    list[2].mHash = "hc";
    downloader.StartDownloads(list);
    // Entries are fetched in list order, so reaching the gate of the second one means that the
    // first is complete.
    ASSERT_TRUE(heldB.hold->WaitEntered());
    ASSERT_TRUE(WaitFor([&] { return downloader.mSize.load() >= 16384; }));
    // The index counts from 0 and goes back to -1 when the list is done.
    EXPECT_EQ(downloader.mCurrentIndex.load(), 1);
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDownloading);
    EXPECT_EQ(downloader.mTotalExpectedSize, 100000u);
    // Entry 0 whole (10000) and 16384 of entry 1's 30000, of 100000.
    EXPECT_NEAR(downloader.GetProgress(), (10000.0 + 16384.0) / 100000.0, 1e-9);
    heldB.hold->Open();
    downloader.mTask.wait();
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    EXPECT_EQ(downloader.mCurrentIndex.load(), -1);
    EXPECT_EQ(downloader.mChecksums, (std::vector<std::string>{Md5Of(a), Md5Of(b), Md5Of(c)}));
    EXPECT_EQ(downloader.mFileExtensions, (std::vector<std::string>{".zip", ".zip", ".zip"}));
    EXPECT_EQ(ReadBytes(dir / "c.zip"), c);

    // An excluded entry is neither fetched nor counted.
    for (const char* name : {"a.zip", "b.zip", "c.zip"})
        std::filesystem::remove(dir.path / name);
    // The server keeps its requests over all runs, so the later checks count from here: two more
    // for a.zip and c.zip.
    const std::size_t before = server.Requests().size();
    // Set again before each start that needs it, because a run leaves the set empty, as checked
    // below.
    downloader.mExcludedHashes = {"hb"};
    server.Set("/b.zip", HttpsReply::File(b));
    downloader.StartDownloads(list);
    downloader.mTask.wait();
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    // Without the 30000 bytes of b.zip, 10000 + 60000 remain. If they still counted, progress
    // could not reach the end.
    EXPECT_EQ(downloader.mTotalExpectedSize, 70000u);
    EXPECT_EQ(server.Requests().size(), before + 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "b.zip"));
    EXPECT_TRUE(downloader.mExcludedHashes.empty());

    // Everything excluded: done at once, nothing fetched.
    downloader.mExcludedHashes = {"ha", "hb", "hc"};
    downloader.StartDownloads(list);
    downloader.mTask.wait();
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    EXPECT_EQ(downloader.mCurrentIndex.load(), -1);
    // Still only the two requests of the run before.
    EXPECT_EQ(server.Requests().size(), before + 2);
}

// A list entry counts the bytes its file holds as the manager made it: a
// file on disk that holds other bytes (a stale file of an earlier release) is
// fetched again from its start, not resumed from its size.
TEST_F(Downloader, AListEntryWhoseFileDisagreesWithItsCountIsFetchedFromTheStart)
{
    const std::string a = PatternBytes(90000, 4);
    server.Set("/a.zip", HttpsReply::File(a));
    std::vector<DownloadRequest> list = {Request("/a.zip", a, "a.zip")};
    list[0].mStartingPosition = 0;
    // With 60000 bytes, more than one overlap, the file is large enough to be resumed. Going by
    // its size alone, the request would carry "bytes=27232-".
    dir.Write("a.zip", std::string(60000, 'x'));
    downloader.StartDownloads(list);
    downloader.mTask.wait();
    EXPECT_EQ(downloader.mStatus.load(), kDownloadDone);
    EXPECT_EQ(RangeOfLastRequest(), "");
    // Compared with EXPECT_TRUE so that a failure prints the message and not 90000 bytes of
    // content.
    EXPECT_TRUE(ReadBytes(dir / "a.zip") == a) << "the file is not the one served";
}

// Sets the fields directly, without a download. The total is zero here, so a weighted share would
// divide by it; the answer must be 0.0 and not the 0.5 of the current entry.
TEST_F(Downloader, ProgressOfAListWithoutExpectedSizesIsZero)
{
    downloader.mDownloads.resize(2);
    downloader.mCurrentIndex.store(1);
    downloader.mProgress.store(0.5);
    EXPECT_EQ(downloader.GetProgress(), 0.0);
}

// The address names the running server and its port, so only the scheme is wrong. The download
// must fail without a request being recorded.
TEST_F(Downloader, PlainHttpUrlIsRefused)
{
    const std::string file = PatternBytes(1000);
    server.Set("/h.bin", HttpsReply::File(file));
    DownloadRequest r = Request("/h.bin", file, "h.bin");
    r.mUrl = "http://127.0.0.1:" + std::to_string(server.Port()) + "/h.bin";
    Run(r);
    EXPECT_EQ(downloader.mStatus.load(), kDownloadFailed);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(r.mDestination)) << "a refused download leaves no file";
}

// An answer larger than the announced size and its margin is refused when
// its length says so, stopped once past the bound when it does not, and
// deleted either way: nothing is left to resume.
TEST_F(Downloader, AnswersAboveTheAnnouncedSizeAreStoppedAndDeleted)
{
    const std::string served = PatternBytes(100 * 1024);
    HttpsReply unbounded = HttpsReply::File(served);
    unbounded.sendContentLength = false;
    const std::string withinMargin = PatternBytes(1000 + 60000);
    struct Case
    {
        const char* what;
        HttpsReply reply;
        std::string body;
        std::size_t onDisk;
        int32_t status;
        const char* errorLine;
    };
    // With 1000 bytes announced the bound is 1000 + 65536 = 66536. The 102400 bytes served are
    // above it, the 61000 of the last case below it.
    const Case cases[] = {
        {"length above the bound", HttpsReply::File(served), served, 0, kDownloadFailed, " are announced"},
        {"no length, body above the bound", unbounded, served, 0, kDownloadFailed, " stopped at "},
        {"resumed, the whole above the bound", HttpsReply::File(served), served, 40000, kDownloadFailed,
         " are announced"},
        {"within the margin", HttpsReply::File(withinMargin), withinMargin, 0, kDownloadDone, nullptr},
    };
    for (const auto& c : cases)
    {
        server.Set("/big.bin", c.reply);
        DownloadRequest r = Request("/big.bin", c.body, "big.bin");
        // Replaces the true size set by Request. The checksum still matches the body, so a refusal
        // here can come only from the bound.
        r.mExpectedSize = 1000;
        std::filesystem::remove(r.mDestination);
        if (c.onDisk > 0)
            dir.Write("big.bin", c.body.substr(0, c.onDisk));
        // Tells the downloader how much the file holds, in agreement with what was just written to
        // disk.
        r.mStartingPosition = static_cast<int64_t>(c.onDisk);
        LogCapture one;
        Run(r);
        EXPECT_EQ(downloader.mStatus.load(), c.status) << c.what;
        EXPECT_EQ(std::filesystem::exists(r.mDestination), c.status == kDownloadDone) << c.what;
        if (c.errorLine)
        {
            EXPECT_EQ(one.CountAt("error", c.errorLine), 1) << c.what << ": no refusal line";
        }
        else
        {
            EXPECT_EQ(ReadBytes(r.mDestination), c.body) << c.what;
        }
    }
    // The values fit a margin of 65536 bytes or 1 percent, whichever is larger: 1 percent of 1000
    // is only 10, but of 100000000 it is 1000000. A size of 0 stands for "not announced" and has
    // its own limit.
    EXPECT_EQ(BackgroundDownloader::SizeLimit(1000), 1000 + 65536);
    EXPECT_EQ(BackgroundDownloader::SizeLimit(100000000), 101000000);
    EXPECT_EQ(BackgroundDownloader::SizeLimit(0), BackgroundDownloader::kUnannouncedSizeLimit);
}

// A file whose size the service does not announce is bounded as well: an
// answer past the bound is refused when its length says so, stopped at the
// bound when it does not, and removed either way, even with the right
// checksum.
TEST_F(Downloader, AnswersWithoutAnAnnouncedSizeAreBoundedToo)
{
    // 256 MiB and 64 KiB: past the bound of a file of unannounced size.
    std::string body((std::size_t{256} << 20) + 65536, 'q');
    // Has to come before the next line, which moves the body away to avoid a second copy of 256
    // MiB.
    const std::string checksum = Md5Of(body);
    const HttpsReply withLength = HttpsReply::File(std::move(body));
    HttpsReply withoutLength = withLength;
    withoutLength.sendContentLength = false;
    struct Case
    {
        const char* what;
        // A reference, so the table does not duplicate the large body; both replies outlive it.
        const HttpsReply& reply;
        const char* errorLine;
    };
    const Case cases[] = {
        {"length past the bound", withLength, " are announced"},
        {"no length, body past the bound", withoutLength, " stopped at "},
    };
    for (const auto& c : cases)
    {
        server.Set("/big.bin", c.reply);
        DownloadRequest r;
        r.mUrl = server.BaseUrl() + "/big.bin";
        r.mDestination = dir / "big.bin";
        r.mExpectedChecksum = checksum;
        r.mExpectedSize = 0;
        LogCapture one;
        Run(r);
        EXPECT_EQ(downloader.mStatus.load(), kDownloadFailed) << c.what;
        EXPECT_FALSE(std::filesystem::exists(r.mDestination)) << c.what;
        EXPECT_EQ(one.CountAt("error", c.errorLine), 1) << c.what << ": no refusal line";
    }
}

// The kind of a file (run, or unpacked) is the one the server names: the
// file name of a Content-Disposition answer, else the address's own
// extension. An address without extension is fetched like any other.
TEST_F(Downloader, FileKindIsTheOneTheServerNames)
{
    const std::string file = PatternBytes(5000);
    struct Case
    {
        const char* target;
        const char* disposition;
        const char* extension;
    };
    // A name in the header wins over the address, even against a different extension there. A
    // header name without an extension, such as "release", falls back on the address, and if
    // neither has one the result is empty.
    const Case cases[] = {
        {"/dl/latest", "attachment; filename=\"x.zip\"", ".zip"},
        {"/dl/release.zip", "attachment; filename=\"x.sh\"", ".sh"},
        {"/dl/setup.exe", "attachment; filename=setup.zip", ".zip"},
        {"/dl/setup.exe", "attachment; filename=\"Setup-1.2.exe\"", ".exe"},
        {"/dl/release.zip", "attachment; filename=release", ".zip"},
        {"/dl/release.zip", "", ".zip"},
        {"/dl/latest", "", ""},
    };
    for (const auto& c : cases)
    {
        HttpsReply reply = HttpsReply::File(file);
        // An empty entry means that no header is sent at all, which differs from sending one
        // without a name.
        if (*c.disposition)
            reply.headers.emplace_back("Content-Disposition", c.disposition);
        server.Set(c.target, reply);
        // Drops the four characters of "/dl/", so "/dl/latest" is stored as "latest".
        const std::string name = std::string(c.target).substr(4);
        const DownloadRequest r = Request(c.target, file, name);
        std::filesystem::remove(r.mDestination);
        // Shows that each download sets the field anew: without that, the case with no extension
        // would still read "stale".
        downloader.mFileExtension = "stale";
        Run(r);
        const std::string what = std::string(c.target) + " " + c.disposition;
        EXPECT_EQ(downloader.mStatus.load(), kDownloadDone) << what;
        EXPECT_EQ(downloader.mFileExtension, c.extension) << what;
        EXPECT_EQ(ReadBytes(r.mDestination), file) << what;
    }
}

} // namespace
