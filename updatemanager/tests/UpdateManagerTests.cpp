/*
 * Drives the update manager end to end against a local HTTPS server and a temporary download
 * folder. A typical test publishes a release as JSON, adds a product model, launches a download,
 * and then calls UpdateStates and ProcessFinishedInstalls in turn until the product reaches the
 * expected status, because the state machine moves on in those passes. Other tests set a status by
 * hand and check one command or one pass. The fixture points the download folder into its own
 * directory and destroys the shared install thread after each test. Events are recorded as short
 * texts so that their order can be compared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <variant>

#include "UpdateTestSupport.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/ScopedEnv.h"
#include "updatemanager/InstallThread.h"
#include "updatemanager/UpdateManager.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
using Korvane::TestSupport::ScopedEnv;
namespace sfs = std::filesystem;

namespace {

// Every event of the manager, in the order raised, as one short text.
class EventLog : public Korvane::IEventListener<ProductListChangedEvent>,
                 public Korvane::IEventListener<ProductChangedEvent>,
                 public Korvane::IEventListener<DownloadProgressEvent>,
                 public Korvane::IEventListener<InstallFinishedEvent>
{
public:
    // Registers a raw pointer to this object for four event types, so the manager has to outlive
    // the log. The tests declare the log after the manager, which makes it the first of the two to
    // be destroyed.
    explicit EventLog(UpdateManager& m) : manager(m)
    {
        manager.AddListener<ProductListChangedEvent>(this);
        manager.AddListener<ProductChangedEvent>(this);
        manager.AddListener<DownloadProgressEvent>(this);
        manager.AddListener<InstallFinishedEvent>(this);
    }
    ~EventLog() override
    {
        // Each listener added in the constructor needs its counterpart here; one left behind would
        // have the manager call into a destroyed object.
        manager.RemoveListener<ProductListChangedEvent>(this);
        manager.RemoveListener<ProductChangedEvent>(this);
        manager.RemoveListener<DownloadProgressEvent>(this);
        manager.RemoveListener<InstallFinishedEvent>(this);
    }
    void OnEvent(const ProductListChangedEvent&) override { events.push_back("list"); }
    void OnEvent(const ProductChangedEvent& e) override { events.push_back("changed " + e.id); }
    void OnEvent(const DownloadProgressEvent& e) override
    {
        // The completed flag is looked at first, so an event with both flags set would be recorded
        // as completed. The text progress means that neither flag is set.
        events.push_back(e.completed ? "completed" : e.interrupted ? "interrupted" : "progress");
    }
    void OnEvent(const InstallFinishedEvent& e) override
    {
        events.push_back(std::string("finished ") + (e.succeeded ? "ok" : "failed"));
    }
    std::vector<std::string> events;
    UpdateManager& manager;
};

std::string Resource(const std::string& sku, const std::string& version, const std::string& url,
                     const std::string& checksum, std::size_t size)
{
    // The values are pasted into the JSON without escaping, so they must hold no quotes or
    // backslashes. The size is written as a bare number, and an empty checksum stays in the text
    // as an empty string.
    return R"({"product_sku":")" + sku + R"(","name":"Product )" + sku + R"(","permalink":")" + url +
           R"(","version":")" + version + R"(","resources_site_link":"s","checksum":")" + checksum +
           R"(","size":)" + std::to_string(size) + "}";
}

class Manager : public ::testing::Test
{
public:
    // The download folder is taken from the environment, so it is redirected here before a test
    // body creates a manager. The initialiser reads dir.path, which is why dir has to be declared
    // ahead of downloads.
    Manager() : downloads("XDG_DOWNLOAD_DIR", (dir.path / "Downloads").c_str()) {}
    // TearDown runs before the fixture's members are destroyed, so the install thread ends while
    // the folder, the log capture and the server still exist. The next test then starts with a
    // thread of its own.
    void TearDown() override { InstallThread::Destroy(); }

    // The default installed version 1.0.0 is older than the 2.0.0 most tests publish, so a model
    // added without further arguments comes out as needing an update.
    ProductModel Model(const std::string& sku, const std::string& installed = "1.0.0")
    {
        ProductModel m;
        m.id = sku;
        m.type = "soft";
        m.name = "Product " + sku;
        m.installedVersion = installed;
        return m;
    }
    void Publish(const std::string& type, const std::string& ids, const std::vector<std::string>& resources)
    {
        std::string body = R"({"resources":[)";
        for (std::size_t i = 0; i < resources.size(); ++i)
            body += (i ? "," : "") + resources[i];
        // The target has to match the manager's request exactly, including the order of the ids
        // and the encoded separator. Type soft with ids A;B gives
        // /api/resources/soft/A%3BB/linux/latest.
        std::string target = "/api/resources/" + type + "/";
        for (char c : ids)
            target += c == ';' ? std::string("%3B") : std::string(1, c);
        server.Set(target + "/linux/latest", HttpsReply::File(body + "]}"));
    }
    // Release 2.0.0 of "QV" with an installer script served beside it.
    // Without a published checksum the release is taken on its size.
    void PublishInstaller(const std::string& script, bool withChecksum = true)
    {
        server.Set("/files/setup.sh", HttpsReply::File(script));
        Publish("soft", "QV", {Resource("QV", "2.0.0", server.BaseUrl() + "/files/setup.sh",
                                        withChecksum ? Md5Of(script) : std::string(), script.size())});
    }
    // Passes of the state machine until status is reached (or many passes).
    bool PassUntil(UpdateManager& m, const ProductKey& key, uint32_t status)
    {
        // With 5 ms of sleep per pass, 3,000 passes allow at least 15 seconds before giving up.
        // The status is checked after both calls, so it may be reached in the very first pass.
        for (int i = 0; i < 3000; ++i)
        {
            m.UpdateStates();
            m.ProcessFinishedInstalls();
            // GetProduct throws for a key the table does not hold, so the product has to be added
            // before waiting on it.
            if (m.GetProduct(key).installer.status == status)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The order of these members matters: downloads needs the path of dir, and destruction runs
    // backwards, so the server goes first and the folder last, after the environment has been
    // restored.
    TempDir dir;
    ScopedEnv downloads;
    LogCapture log;
    HttpsTestServer server;
};

class ManagerRelease : public Manager, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ManagerRelease, DownloadsVerifiesAndInstallsARelease)
{
    const bool withChecksum = GetParam();
    // The division binds tighter than the plus signs, so dir / "installed" is turned into a full
    // path first and then joined into the script. The marker file it creates is the proof that the
    // installer ran.
    const std::string script = "#!/bin/sh\ntouch '" + dir / "installed" + "'\n";
    PublishInstaller(script, withChecksum);
    UpdateManager m("", server.BaseUrl(), {});
    EventLog events(m);
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    // Adding one product raises its own change before the change of the list. The exact comparison
    // also shows that nothing else is raised.
    EXPECT_EQ(events.events, (std::vector<std::string>{"changed QV", "list"}));
    ASSERT_EQ(m.GetProduct(key).installer.status, kStatusUpdateNeeded);
    EXPECT_EQ(m.GetProduct(key).installer.installerPath.string(), dir / "Downloads/Korvane Updater/setup.sh");

    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
    // Dropping the earlier events leaves those of the download passes. The number of progress
    // events depends on timing, so just the last two entries are compared.
    events.events.clear();
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable));
    // The pass that sees the finished download: completion, then the switch.
    ASSERT_GE(events.events.size(), 2u);
    EXPECT_EQ(events.events[events.events.size() - 2], "completed");
    EXPECT_EQ(events.events.back(), "changed QV");
    EXPECT_EQ(log.Count("switch from download in progress to installer available"), 1);

    // Installed: the product is scanned again (here: the same model), and a
    // completed install counts as success whatever versions are found.
    ASSERT_TRUE(m.LaunchInstall(key, true, "", "", ""));
    events.events.clear();
    // The call rfind("finished", 0) can match at position 0 alone, which makes it a prefix test:
    // it is 0 for "finished ok" and npos for "changed QV". The loop therefore stops on either
    // outcome, and the result is checked afterwards.
    for (int i = 0; i < 3000 && (events.events.empty() || events.events.back().rfind("finished", 0) != 0); ++i)
    {
        m.UpdateStates();
        m.ProcessFinishedInstalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sfs::exists(dir / "installed"));
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back(), "finished ok");
    EXPECT_EQ(m.GetProduct(key).installer.status, kStatusUpToDate);
    // The missing checksum is reported once for the whole download and install, and not at all
    // when one was published.
    EXPECT_EQ(log.CountAt("warning", "No expected checksum for "), withChecksum ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(PublishedChecksum, ManagerRelease, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithChecksum" : "WithoutChecksum"; });

// A permalink without extension whose answer names the file only through
// Content-Disposition is downloaded, confirmed with the kind the server
// names, and run.
TEST_F(Manager, AReleaseNamedOnlyByTheServerIsDownloadedAndInstalled)
{
    const std::string script = "#!/bin/sh\ntouch '" + dir / "installed" + "'\n";
    // The path /files/latest gives no file kind, so the name in the header is the one source for
    // .sh. Without a known kind the file could not be run as a script.
    HttpsReply reply = HttpsReply::File(script);
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"setup.sh\"");
    server.Set("/files/latest", reply);
    Publish("soft", "QV",
            {Resource("QV", "2.0.0", server.BaseUrl() + "/files/latest", Md5Of(script), script.size())});
    UpdateManager m("", server.BaseUrl(), {});
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable));
    // The path is read after the download, since the server's answer decides the file's extension.
    // A path remembered from before the launch could be out of date.
    const auto file = m.GetProduct(key).installer.installerPath;
    EXPECT_EQ(GetInstallerExtension(file), ".sh");
    EXPECT_EQ(log.Count("Refused download of "), 0);
    ASSERT_TRUE(m.LaunchInstall(key, true, "", "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusUpToDate));
    EXPECT_TRUE(sfs::exists(dir / "installed"));
}

// A release that is far longer than announced ends in a download error with
// nothing left in the download folder to resume, confirm or run.
TEST_F(Manager, HostileReleaseAnswersAreNeitherKeptNorRun)
{
    const std::string script = "#!/bin/sh\ntouch '" + dir / "installed" + "'\n";
    // The body is more than 102,400 bytes while 1,000 are announced. Its checksum is published
    // correctly below, so the length is the one thing that can make the release fail.
    const std::string longScript = script + "#" + std::string(100 * 1024, 'x') + "\n";
    struct Case
    {
        const char* what;
        std::string permalink;
        std::string body;
        std::size_t announced;
        const char* disposition;
    };
    const Case cases[] = {
        {"100 KiB served for 1,000 bytes announced", "/files/setup.sh", longScript, 1000, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HttpsReply reply = HttpsReply::File(c.body);
        if (*c.disposition)
            reply.headers.emplace_back("Content-Disposition", c.disposition);
        server.Set(c.permalink, reply);
        Publish("soft", "QV",
                {Resource("QV", "2.0.0", server.BaseUrl() + c.permalink, Md5Of(c.body), c.announced)});
        UpdateManager m("", server.BaseUrl(), {});
        const ProductKey key{"QV", "soft"};
        m.AddProduct(Model("QV"));
        const std::string file = m.GetProduct(key).installer.installerPath.string();
        // The second attempt starts from the download error left by the first. It shows that the
        // error does not block a new launch, and that the first attempt left no part from which to
        // continue.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const std::size_t before = server.Requests().size();
            ASSERT_TRUE(m.LaunchDownload(key, 0, "", "")) << attempt;
            ASSERT_TRUE(PassUntil(m, key, kStatusDownloadError)) << "waited for a download error, " << attempt;
            EXPECT_FALSE(sfs::exists(file)) << attempt;
            EXPECT_FALSE(sfs::exists(ConfirmPathFor(file).string())) << attempt;
            const auto requests = server.Requests();
            // Exactly one more request per attempt means that the refused download was not retried
            // behind the test's back.
            ASSERT_EQ(requests.size(), before + 1) << attempt;
            EXPECT_EQ(requests.back().headers.count("range"), 0u) << attempt << ": nothing is resumed";
        }
        // A download error is not a state to install from, so the command is refused and the
        // marker file of the script stays absent.
        EXPECT_FALSE(m.LaunchInstall(key, true, "", "", ""));
        EXPECT_FALSE(sfs::exists(dir / "installed"));
    }
}

TEST_F(Manager, AFailedInstallEndsInInstallError)
{
    const std::string script = "#!/bin/sh\nexit 2\n";
    PublishInstaller(script);
    UpdateManager m("", server.BaseUrl(), {});
    EventLog events(m);
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable));
    ASSERT_TRUE(m.LaunchInstall(key, true, "", "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallError));
    // The status has been reached by now; the further calls show that the outcome is stable and
    // that no later event follows the failure.
    for (int i = 0; i < 20; ++i)
        m.ProcessFinishedInstalls();
    EXPECT_EQ(events.events.back(), "finished failed");
    EXPECT_EQ(m.GetProduct(key).installer.status, kStatusInstallError);
    EXPECT_TRUE(sfs::exists(m.GetProduct(key).installer.installerPath.string())); // kept for a retry
    // A failed install may be launched again.
    EXPECT_TRUE(m.LaunchInstall(key, true, "", "", ""));
}

TEST_F(Manager, RepliesMergeIntoTheTable)
{
    // One request per type with every id; the product-id match wins over the
    // SKU match; an unknown product and a product that does not ask are left out.
    Publish("soft", "A;B;B", {Resource("A", "3.0", "https://x/a.sh", "c", 1),
                              R"({"product_sku":"A","product_id":"B","name":"B","permalink":"https://x/b.sh","version":"4.0","resources_site_link":"s"})",
                              Resource("Z", "1.0", "https://x/z.sh", "c", 1)});
    UpdateManager m("", server.BaseUrl(), {{"affinity", "beta"}});
    ProductModel quiet = Model("Q");
    quiet.getResources = false;
    ProductModel bOld = Model("B", "0.1");
    // Four models go in and three rows come out: B is given twice and ends as one row with the
    // later installed version, 1.0.0 and not 0.1. Q asks for no resources but still gets its row.
    m.ProcessProductInfo({Model("A"), bOld, Model("B"), quiet});
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The ids are sent as given, so the doubled B appears twice in the request although the table
    // holds it once.
    EXPECT_EQ(requests[0].target, "/api/resources/soft/A%3BB%3BB/linux/latest");
    EXPECT_EQ(requests[0].headers.at("affinity"), "beta");
    EXPECT_EQ(m.Products().size(), 3u);
    EXPECT_EQ(m.GetProduct({"A", "soft"}).latestVersion, "3.0");
    // The second resource carries SKU A and product id B. If the SKU decided, A would end at 4.0
    // and B would have no version; here A keeps 3.0 and B gets 4.0.
    EXPECT_EQ(m.GetProduct({"B", "soft"}).latestVersion, "4.0");
    EXPECT_EQ(m.GetProduct({"B", "soft"}).installedVersion, "1.0.0"); // the later model wins
    EXPECT_EQ(m.GetProduct({"Q", "soft"}).latestVersion, "");
    EXPECT_EQ(log.CountAt("error", "Server gave an unknown sku/product_id: "), 1);
    // The two lookups treat an unknown key differently: GetProduct throws, while RefreshProduct
    // returns false.
    EXPECT_THROW(m.GetProduct({"none", "soft"}), std::out_of_range);
    EXPECT_FALSE(m.RefreshProduct({"none", "soft"}));
}

TEST_F(Manager, DownloadPathsStayInTheUpdatersOwnFolder)
{
    UpdateManager m("", "", {});
    const std::string folder = dir / "Downloads/Korvane Updater";
    struct Case
    {
        const char* url;
        std::string path; // "" refused
    };
    // The last segment of the URL path becomes the file name, after the query is cut off:
    // setup.sh?token=1 gives setup.sh. An empty segment, a dot name and a name with backslashes
    // give an empty path, so a URL cannot lead out of the folder.
    const Case cases[] = {
        {"https://x/files/setup.sh", folder + "/setup.sh"},
        {"https://x/files/setup.sh?token=1", folder + "/setup.sh"},
        {"https://x/files/", ""},
        {"https://x/files/..", ""},
        {"https://x/files/.", ""},
        {"https://x/files/a\\..\\..\\b", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.GetDownloadPath(c.url).string(), c.path) << c.url;
}

TEST_F(Manager, CommandsFollowTheStatus)
{
    Publish("soft", "QV", {Resource("QV", "2.0.0", server.BaseUrl() + "/files/setup.sh", Md5Of("x"), 1)});
    UpdateManager m("", server.BaseUrl(), {});
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    // This reference points into the manager's table, so setting the status through it puts the
    // state machine into a state without the download or install that would normally lead there.
    Installer& inst = m.GetProduct(key).installer;
    struct Case
    {
        uint32_t status;
        bool install;      // LaunchInstall accepted
        uint32_t afterStop; // status after StopDownload
    };
    // Stopping a running download leaves the status as it is, because the switch to paused comes
    // in a later pass, once the downloader reports paused. An interrupted download has nothing
    // left to wait for and becomes paused at once.
    const Case cases[] = {
        {kStatusDownloadInProgress, false, kStatusDownloadInProgress},
        {kStatusDownloadInterrupted, false, kStatusDownloadPaused},
        {kStatusInstallerAvailable, true, kStatusInstallerAvailable},
        {kStatusInstallError, true, kStatusInstallError},
        {kStatusUpToDate, false, kStatusUpToDate},
    };
    for (const auto& c : cases)
    {
        inst.status = c.status;
        EXPECT_TRUE(m.StopDownload(key));
        EXPECT_EQ(inst.status, c.afterStop) << c.status;
        // The status is set again because StopDownload may have changed it; the interrupted case
        // would otherwise reach LaunchInstall as paused.
        inst.status = c.status;
        EXPECT_EQ(m.LaunchInstall(key, true, "p", "", ""), c.install) << c.status;
        // An accepted launch just marks the installer as ready to start. Handing it to the install
        // thread is left to the next UpdateStates, which this test does not call.
        EXPECT_EQ(inst.status, c.install ? kStatusInstallerStart : c.status);
    }
    inst.status = kStatusDownloadInProgress;
    EXPECT_FALSE(m.LaunchDownload(key, 0, "", ""));
    EXPECT_EQ(log.CountAt("warning", "but status is download in progress"), 1);
    EXPECT_FALSE(m.LaunchDownload({"none", "soft"}, 0, "", ""));
    EXPECT_FALSE(m.LaunchInstall({"none", "soft"}, true, "", "", ""));
}

TEST_F(Manager, PatchRequestsShareTheBytesAlreadyDownloaded)
{
    UpdateManager m("", server.BaseUrl(), {});
    const std::string body =
        R"({"resources":[{"product_sku":"P","name":"P","permalink":"https://x/p.sh","version":"2.0","resources_site_link":"s","checksum":"c",)"
        R"("components":[{"name":"a","permalink":")" + server.BaseUrl() + R"(/files/a.bin","checksum":"ca","hash":"ha","kind":"ka","size":3000},)"
        R"({"name":"b","permalink":")" + server.BaseUrl() + R"(/files/b.bin","checksum":"cb","hash":"hb","kind":"kb","size":4000}]}]})";
    server.Set("/api/resources/soft/P/linux/latest", HttpsReply::File(body));
    const ProductKey key{"P", "soft"};
    m.AddProduct(Model("P"));
    ProductDescription& e = m.GetProduct(key);
    ASSERT_TRUE(e.installer.IsPatchInstall());
    // 5,000 bytes on disk: all of the first component's, 2,000 of the second's.
    dir.Write("Downloads/Korvane Updater/a.bin", std::string(3000, 'a'));
    dir.Write("Downloads/Korvane Updater/b.bin", std::string(2000, 'b'));
    ASSERT_TRUE(m.LaunchDownload(key, 0, "", ""));
    // The downloader is stopped before its list is read, so the check does not compete with a
    // running transfer. The starting positions were set at launch and are still there.
    e.downloader->Stop();
    ASSERT_EQ(e.downloader->mDownloads.size(), 2u);
    // The 5,000 bytes are split by file: the first component is complete at 3,000 of 3,000, and
    // the second continues at 2,000 of 4,000.
    EXPECT_EQ(e.downloader->mDownloads[0].mStartingPosition, 3000);
    EXPECT_EQ(e.downloader->mDownloads[1].mStartingPosition, 2000);
}

TEST_F(Manager, OnePassByStatusAndDownloaderState)
{
    Publish("soft", "QV", {Resource("QV", "2.0.0", server.BaseUrl() + "/files/setup.sh", Md5Of("x"), 1)});
    UpdateManager m("", server.BaseUrl(), {});
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    ProductDescription& e = m.GetProduct(key);
    EventLog events(m);
    using Events = std::vector<std::string>;
    struct Case
    {
        uint32_t status;
        int32_t downloader;
        int passes;
        uint32_t after;
        Events raised;
    };
    // Two passes with a running downloader give two progress events and no switch, so progress is
    // told per pass. A paused downloader still yields one progress event before the change,
    // whereas a failed one yields the change alone.
    const Case cases[] = {
        {kStatusDownloadInProgress, kDownloadIdle, 1, kStatusDownloadInProgress, {}},
        {kStatusDownloadInProgress, kDownloadDownloading, 2, kStatusDownloadInProgress, {"progress", "progress"}},
        {kStatusDownloadInProgress, kDownloadInterrupted, 1, kStatusDownloadInterrupted, {"interrupted", "changed QV"}},
        {kStatusDownloadInProgress, kDownloadPaused, 1, kStatusDownloadPaused, {"progress", "changed QV"}},
        {kStatusDownloadInProgress, kDownloadFailed, 1, kStatusDownloadError, {"changed QV"}},
        // Re-examined on disk, where nothing of the release lies.
        {kStatusDownloadPaused, kDownloadIdle, 1, kStatusUpdateNeeded, {"changed QV"}},
        {kStatusDownloadInterrupted, kDownloadIdle, 1, kStatusUpdateNeeded, {"changed QV"}},
        {kStatusInstallerAvailable, kDownloadIdle, 1, kStatusUpdateNeeded, {"changed QV"}},
        // Told on every pass until the product is refreshed.
        {kStatusInstallComplete, kDownloadIdle, 2, kStatusInstallComplete, {"changed QV", "changed QV"}},
        {kStatusUninstallComplete, kDownloadIdle, 2, kStatusUninstallComplete, {"changed QV", "changed QV"}},
        // The other states wait for a command or for the install thread.
        {kStatusUnknown, kDownloadIdle, 1, kStatusUnknown, {}},
        {kStatusUpToDate, kDownloadIdle, 1, kStatusUpToDate, {}},
        {kStatusUpdateNeeded, kDownloadDownloading, 1, kStatusUpdateNeeded, {}},
        {kStatusWaitingForOtherDownloads, kDownloadIdle, 1, kStatusWaitingForOtherDownloads, {}},
        {kStatusDownloadError, kDownloadFailed, 1, kStatusDownloadError, {}},
        {kStatusInstallInProgress, kDownloadIdle, 1, kStatusInstallInProgress, {}},
        {kStatusInstallError, kDownloadIdle, 1, kStatusInstallError, {}},
        {kStatusUninstallInProgress, kDownloadIdle, 1, kStatusUninstallInProgress, {}},
        {kStatusError, kDownloadIdle, 1, kStatusError, {}},
    };
    for (const auto& c : cases)
    {
        // Both states are set by hand, so each case is independent of the one before and no real
        // transfer takes part.
        e.installer.status = c.status;
        e.downloader->mStatus = c.downloader;
        events.events.clear();
        // The log keeps growing over all the cases, so the count is taken before the passes and
        // only the difference is compared afterwards.
        const int switches = log.Count("State for product QV (soft) switch from ");
        for (int i = 0; i < c.passes; ++i)
            m.UpdateStates();
        const std::string what = std::string(ProductStatusText(c.status)) + " / downloader " +
                                 std::to_string(c.downloader);
        EXPECT_EQ(e.installer.status, c.after) << what;
        EXPECT_EQ(events.events, c.raised) << what;
        const std::string line = std::string("switch from ") + ProductStatusText(c.status) + " to " +
                                 ProductStatusText(c.after);
        // A switch must be logged once and a state that stays must log none. The repeated passes
        // of the install-complete case therefore raise two events yet expect 0 lines.
        EXPECT_EQ(log.Count("State for product QV (soft) switch from ") - switches, c.after != c.status ? 1 : 0)
            << what;
        if (c.after != c.status)
        {
            EXPECT_TRUE(log.Contains(line)) << what;
        }
    }
    e.downloader->mStatus = kDownloadIdle;
}

TEST_F(Manager, AnAvailableInstallerIsHandedToTheInstallThreadOnce)
{
    // The installer counts its runs.
    const std::string script = "#!/bin/sh\necho run >> '" + dir / "runs" + "'\n";
    // The script appends a line on each run, so a second start would leave two lines in the file.
    // A marker made with touch could not show that.
    PublishInstaller(script);
    UpdateManager m("", server.BaseUrl(), {});
    EventLog events(m);
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable));
    // Passes over an available installer do not start it.
    for (int i = 0; i < 5; ++i)
        m.UpdateStates();
    // An available installer waits for the user's command: the passes above keep the status and
    // the script has not run yet.
    EXPECT_EQ(m.GetProduct(key).installer.status, kStatusInstallerAvailable);
    EXPECT_FALSE(sfs::exists(dir / "runs"));
    ASSERT_TRUE(m.LaunchInstall(key, true, "", "", ""));
    events.events.clear();
    for (int i = 0; i < 3000 && (events.events.empty() || events.events.back().rfind("finished", 0) != 0); ++i)
    {
        m.UpdateStates();
        m.ProcessFinishedInstalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back(), "finished ok");
    // More passes after the install change nothing.
    for (int i = 0; i < 5; ++i)
    {
        m.UpdateStates();
        m.ProcessFinishedInstalls();
    }
    EXPECT_EQ(ReadBytes(dir / "runs"), "run\n");
    // One logged switch and one line in the runs file together show that the installer was handed
    // over a single time, despite the passes that followed.
    EXPECT_EQ(log.Count("switch from installer start to install in progress"), 1);
    EXPECT_EQ(m.GetProduct(key).installer.status, kStatusUpToDate);
}

TEST_F(Manager, ARestartOrAFailedDownloadStartsAgainFromNothing)
{
    // Parts on disk longer than the downloader's resume overlap, so that a
    // kept part would be resumed with a Range request.
    const std::string release = PatternBytes(3 * BackgroundDownloader::kResumeOverlap);
    server.Set("/files/setup.sh", HttpsReply::File(release));
    Publish("soft", "QV", {Resource("QV", "2.0.0", server.BaseUrl() + "/files/setup.sh", Md5Of(release),
                                    release.size())});
    UpdateManager m("", server.BaseUrl(), {});
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    Installer& inst = m.GetProduct(key).installer;
    // Both paths are taken once here and used for all the cases below, since each case downloads
    // the same release to the same place.
    const std::string file = inst.installerPath.string();
    const std::string confirm = ConfirmPathFor(file).string();
    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable));
    ASSERT_TRUE(sfs::exists(confirm));
    // A confirmed release is not downloaded again without the restart flag.
    EXPECT_FALSE(m.LaunchDownload(key, 0, "", ""));
    EXPECT_EQ(log.CountAt("warning", "but status is installer available"), 1);
    EXPECT_TRUE(sfs::exists(confirm));

    struct Case
    {
        const char* what;
        uint32_t status;
        int32_t flags;
        std::string onDisk; // "" keeps the confirmed release
    };
    const Case cases[] = {
        {"restart of a confirmed release", kStatusInstallerAvailable, kDownloadRestart, ""},
        // What the failed download left would be resumed if it were kept.
        {"after a failed download", kStatusDownloadError, 0, std::string(2 * BackgroundDownloader::kResumeOverlap, 'j')},
        {"restart of a part on disk", kStatusDownloadPaused, kDownloadRestart, std::string(2 * BackgroundDownloader::kResumeOverlap, 'k')},
    };
    for (const auto& c : cases)
    {
        // An empty text leaves the confirmed release as the previous case ended. Otherwise a part
        // is laid down in its place and the confirm file is removed, so that the part looks like
        // an unfinished download.
        if (!c.onDisk.empty())
        {
            // Write takes a path below the test folder, while the installer path is absolute, so
            // it is made relative first.
            dir.Write(sfs::relative(file, dir.path).string(), c.onDisk);
            sfs::remove(confirm);
        }
        inst.status = c.status;
        const std::size_t before = server.Requests().size();
        ASSERT_TRUE(m.LaunchDownload(key, c.flags, "", "")) << c.what;
        // The old confirmation has to be gone as soon as the launch returns; if it stayed, the new
        // and still incomplete file would count as confirmed.
        EXPECT_FALSE(sfs::exists(confirm)) << c.what;
        ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable)) << c.what;
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1) << c.what;
        EXPECT_EQ(requests.back().target, "/files/setup.sh") << c.what;
        EXPECT_EQ(requests.back().headers.count("range"), 0u) << c.what;
        // The release is three overlaps long and the planted part two, filled with one letter. Had
        // the part been continued, some of those letters would remain in the file and the
        // comparison would fail.
        EXPECT_EQ(ReadBytes(file), release) << c.what;
    }
}

TEST_F(Manager, ComponentInformationFilesGiveTheInstalledHashes)
{
    ScopedEnv programData("KORVANE_PROGRAMDATA", (dir.path / "pd").c_str());
    const std::string shared = "pd/Korvane/Shared/Install/";
    // The hash is taken from the second line, without its line ending: this file gives
    // h-own-installed although the line ends in a carriage return and a newline.
    dir.Write("product/Install/own.info", "first line\nh-own-installed\r\n");
    dir.Write("product/Install/both.info", "x\nh-both-product\n");
    dir.Write(shared + "both.info", "x\nh-both-shared\n");
    dir.Write(shared + "common.info", "x\r\nh-common\r\n");
    dir.Write("product/Install/short.info", "only one line\n");
    // A kind that is not a plain name reads nothing, wherever it points.
    dir.Write("product/evil.info", "x\nh-evil\n");
    std::string components;
    // The kind serves as the file name in the permalink as well. For ../evil a plain evil is used
    // there, so that just the kind field, and not the URL, points outside the folder.
    for (const char* kind : {"own", "both", "common", "short", "none", "../evil"})
        components += std::string(components.empty() ? "" : ",") + R"({"name":"c-)" + kind + R"(","permalink":")" +
                      server.BaseUrl() + "/files/" + (kind[0] == '.' ? std::string("evil") : std::string(kind)) +
                      R"(.bin","checksum":"c","hash":"h-)" + kind + R"(","kind":")" + kind + R"(","size":10})";
    server.Set("/api/resources/soft/P/linux/latest",
               HttpsReply::File(R"({"resources":[{"product_sku":"P","name":"P","permalink":"https://x/p.sh",)"
                                R"("version":"2.0","resources_site_link":"s","checksum":"c","components":[)" +
                                components + "]}]}"));
    UpdateManager m("", server.BaseUrl(), {});
    ProductModel model = Model("P");
    // The product's information files are looked up in the Install folder beside this preferences
    // file, so the path decides which of the files written above belong to the product.
    model.prefsPath = dir / "product/prefs.xml";
    m.AddProduct(model);
    const auto& list = m.GetProduct({"P", "soft"}).installer.components;
    struct Case
    {
        const char* kind;
        std::string installedHash;
        bool shared;
    };
    // The product's own folder wins over the shared one, so both gives h-both-product and is not
    // marked shared, while common exists in the shared folder alone. A file of one line, a missing
    // file and ../evil give an empty hash, which means not installed.
    const Case cases[] = {
        {"own", "h-own-installed", false}, {"both", "h-both-product", false}, {"common", "h-common", true},
        {"short", "", false},              {"none", "", false},               {"../evil", "", false},
    };
    // The sizes must agree before the loop, since it uses one index for both lists.
    ASSERT_EQ(list.size(), std::size(cases));
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].kind, cases[i].kind);
        EXPECT_EQ(list[i].installedHash, cases[i].installedHash) << cases[i].kind;
        EXPECT_EQ(list[i].shared, cases[i].shared) << cases[i].kind;
        EXPECT_EQ(list[i].localPath.filename().string(),
                  (cases[i].kind[0] == '.' ? std::string("evil") : std::string(cases[i].kind)) + ".bin");
    }
}

TEST_F(Manager, ComponentDownloadsThatCannotStart)
{
    ScopedEnv programData("KORVANE_PROGRAMDATA", (dir.path / "pd").c_str());
    // Both components are installed already (their information files hold
    // the release's hashes).
    dir.Write("product/Install/ka.info", "x\nha\n");
    // The file names match the kinds ka and kb, and the second lines match the hashes ha and hb of
    // the release below. With both equal, neither component is left to download.
    dir.Write("product/Install/kb.info", "x\nhb\n");
    const std::string body =
        R"({"resources":[{"product_sku":"P","name":"P","permalink":"https://x/p.sh","version":"2.0","resources_site_link":"s","checksum":"c",)"
        R"("components":[{"name":"a","permalink":")" + server.BaseUrl() + R"(/files/a.bin","checksum":"ca","hash":"ha","kind":"ka","size":3000},)"
        R"({"name":"b","permalink":")" + server.BaseUrl() + R"(/files/b.bin","checksum":"cb","hash":"hb","kind":"kb","size":4000}]}]})";
    server.Set("/api/resources/soft/P/linux/latest", HttpsReply::File(body));
    UpdateManager m("", server.BaseUrl(), {});
    ProductModel model = Model("P");
    model.prefsPath = dir / "product/prefs.xml";
    m.AddProduct(model);
    const ProductKey key{"P", "soft"};
    Installer& inst = m.GetProduct(key).installer;
    ASSERT_TRUE(inst.IsPatchInstall());
    // The release still counts as a patch, but its list of components to fetch is empty. The
    // launch is refused with an error and does not report a download that would finish at once.
    EXPECT_FALSE(m.LaunchDownload(key, 0, "", ""));
    EXPECT_EQ(log.CountAt("error", "Can't start downloading components for product Product P: no components to install."), 1);
    EXPECT_NE(inst.status, kStatusDownloadInProgress);

    // By name or kind, when the product is not downloaded as a patch.
    inst.components.clear();
    struct Case
    {
        const char* kind;
        const char* name;
        const char* error;
    };
    // The messages tell two lookups apart: missing and kz are not known at all, while a is still
    // known to the product but has no installer once the list has been cleared.
    const Case cases[] = {
        {"", "missing", "Component missing not found for product Product P"},
        {"kz", "", "Component kz not found for product Product P"},
        {"", "a", "Component a installer not found for product Product P"},
    };
    for (const auto& c : cases)
    {
        const uint32_t status = inst.status;
        EXPECT_FALSE(m.LaunchDownload(key, 0, c.kind, c.name)) << c.error;
        EXPECT_EQ(log.CountAt("error", c.error), 1) << c.error;
        EXPECT_EQ(inst.status, status) << c.error;
    }
    // None of the refused launches may contact the server, so the one request from adding the
    // product is all there is.
    EXPECT_TRUE(server.Requests().size() == 1u); // the service's reply only
}

TEST_F(Manager, DumpProductsListsEveryProductAtDebugLevel)
{
    Publish("soft", "A;B", {Resource("A", "3.0", "https://x/a.sh", "c", 1), Resource("B", "1.0", "https://x/b.sh", "c", 1)});
    UpdateManager m("", server.BaseUrl(), {});
    m.ProcessProductInfo({Model("A"), Model("B")});
    // The capture already holds lines from setting up the products, so the dump is read from this
    // index on.
    const std::size_t before = log.Lines().size();
    m.DumpProducts();
    const auto lines = log.Lines();
    std::string dump;
    for (std::size_t i = before; i < lines.size(); ++i)
        dump += lines[i];
    // Used for B further down: its installer file is expected in this folder, whereas A's line
    // stays empty because its installer has not been set up.
    const std::string folder = dir / "Downloads/Korvane Updater";
    EXPECT_NE(dump.find("  Local computed data:"), std::string::npos);
    // Table order; installers not yet set up show their first state.
    const std::string a = "Data for Product A:\n  URL:            https://x/a.sh\n  SKU:            A\n"
                          "  Type:           soft\n  Local version:  1.0.0\n  Latest Version: 3.0\n"
                          "  Installer File: \n  Status:         error";
    // The captured lines were joined without a separator, so the line breaks in the expected text
    // have to come from the logged messages themselves.
    EXPECT_NE(dump.find(a), std::string::npos) << dump;
    EXPECT_LT(dump.find("Data for Product A:"), dump.find("Data for Product B:"));
    // Adding B sets up its installer, which fills in the file path and replaces the first state.
    // Release 1.0 against installed 1.0.0 counts as the same version, hence up-to-date.
    m.AddProduct(Model("B"));
    EXPECT_TRUE(log.Contains("  Installer File: " + folder + "/b.sh\n  Status:         up-to-date"));

    // Nothing below debug level.
    CLog::GetInstance().SetCategoryLevel("update_manager", kLogInfo);
    const std::size_t quiet = log.Lines().size();
    m.DumpProducts();
    EXPECT_EQ(log.Lines().size(), quiet);
    // The level belongs to a logger shared by the whole process. Leaving it at info would hide
    // debug lines from the tests that run later.
    CLog::GetInstance().SetCategoryLevel("update_manager", kLogDebug);
}

TEST_F(Manager, AnInstallerOfAnUnknownProductHoldsUpNoOther)
{
    const std::string script = "#!/bin/sh\nexit 0\n";
    PublishInstaller(script);
    UpdateManager m("", server.BaseUrl(), {});
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable));
    // Handed back first: an installer whose product the table does not hold
    // (nothing to run).
    Installer stray;
    stray.productKey = {"gone", "soft"};
    // With the status up-to-date there is neither an install nor an uninstall to carry out, so the
    // thread passes the object straight back.
    stray.status = kStatusUpToDate;
    stray.installerPath = "stray";
    // The thread keeps the pointer and not a copy, so stray must live until it has been handed
    // back. It is pushed before the real launch so that it comes back first.
    ASSERT_TRUE(InstallThread::GetInstance().Push(&stray));
    ASSERT_TRUE(m.LaunchInstall(key, true, "", "", ""));
    // The log starts after the launch, so what it records comes from the passes below.
    EventLog events(m);
    for (int i = 0; i < 3000 && (events.events.empty() || events.events.back().rfind("finished", 0) != 0); ++i)
    {
        m.UpdateStates();
        m.ProcessFinishedInstalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back(), "finished ok");
    // The unknown product costs one error line and is then dropped. If the manager stopped at it,
    // the installer queued behind it would not be reported as finished.
    EXPECT_EQ(log.CountAt("error", " Could not find product information for gone to process completed installer"), 1);
    EXPECT_EQ(m.GetProduct(key).installer.status, kStatusUpToDate);
}

TEST_F(Manager, DestroyingTheManagerEndsTheInstallThreadOnceItsRunIsOver)
{
    // The installer waits for "go" once it has started.
    const std::string script = "#!/bin/sh\ntouch '" + dir / "started" + "'\nwhile [ ! -e '" + dir / "go" +
                               "' ]; do sleep 0.05; done\ntouch '" + dir / "ended" + "'\n";
    // The script blocks until the test creates go, which holds the install open for as long as the
    // test needs it. The file ended is made last and marks the end of the run.
    PublishInstaller(script);
    auto m = std::make_unique<UpdateManager>("", server.BaseUrl(), std::map<std::string, std::string>{});
    const ProductKey key{"QV", "soft"};
    m->AddProduct(Model("QV"));
    ASSERT_TRUE(m->LaunchDownload(key, kDownloadRestart, "", ""));
    ASSERT_TRUE(PassUntil(*m, key, kStatusInstallerAvailable));
    ASSERT_TRUE(m->LaunchInstall(key, true, "", "", ""));
    // A single pass hands the installer to the thread; from there the script starts without
    // further calls to the manager.
    m->UpdateStates();
    for (int i = 0; i < 3000 && !sfs::exists(dir / "started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(sfs::exists(dir / "started"));
    ASSERT_TRUE(InstallThread::Exists());

    // Written by the other thread and read here, hence atomic. It is set right after the reset
    // returns, so it records whether the script had already ended at that moment.
    std::atomic<bool> endedWhenDestroyed{false};
    // The reset waits for the running installer, which itself waits for go. On the test's own
    // thread this would block for good, because nobody would be left to create the file.
    std::thread destroyer([&] {
        m.reset();
        endedWhenDestroyed = sfs::exists(dir / "ended");
    });
    dir.Write("go", "");
    destroyer.join();
    EXPECT_TRUE(endedWhenDestroyed.load());
    // The manager's destructor takes the shared thread down with it, so no call to Destroy is
    // needed before this check.
    EXPECT_FALSE(InstallThread::Exists());

    // The next use makes a new install thread, which runs.
    Installer nothingToRun;
    nothingToRun.status = kStatusUpToDate;
    ASSERT_TRUE(InstallThread::GetInstance().Push(&nothingToRun));
    Installer* back = nullptr;
    // PopFinished is polled because the new thread handles the object in its own time. The
    // variable back starts as null, so a wait that runs out fails the comparison below.
    for (int i = 0; i < 3000 && !InstallThread::GetInstance().PopFinished(back); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The very pointer that was pushed comes back, which shows that the new thread works and that
    // it took over nothing from the destroyed one.
    EXPECT_EQ(back, &nothingToRun);
}

} // namespace
