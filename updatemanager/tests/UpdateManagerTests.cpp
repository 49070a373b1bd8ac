#include <gtest/gtest.h>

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
    explicit EventLog(UpdateManager& m) : manager(m)
    {
        manager.AddListener<ProductListChangedEvent>(this);
        manager.AddListener<ProductChangedEvent>(this);
        manager.AddListener<DownloadProgressEvent>(this);
        manager.AddListener<InstallFinishedEvent>(this);
    }
    ~EventLog() override
    {
        manager.RemoveListener<ProductListChangedEvent>(this);
        manager.RemoveListener<ProductChangedEvent>(this);
        manager.RemoveListener<DownloadProgressEvent>(this);
        manager.RemoveListener<InstallFinishedEvent>(this);
    }
    void OnEvent(const ProductListChangedEvent&) override { events.push_back("list"); }
    void OnEvent(const ProductChangedEvent& e) override { events.push_back("changed " + e.id); }
    void OnEvent(const DownloadProgressEvent& e) override
    {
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
    return R"({"product_sku":")" + sku + R"(","name":"Product )" + sku + R"(","permalink":")" + url +
           R"(","version":")" + version + R"(","resources_site_link":"s","checksum":")" + checksum +
           R"(","size":)" + std::to_string(size) + "}";
}

class Manager : public ::testing::Test
{
public:
    Manager() : downloads("XDG_DOWNLOAD_DIR", (dir.path / "Downloads").c_str()) {}
    void TearDown() override { InstallThread::Destroy(); }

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
        std::string target = "/api/resources/" + type + "/";
        for (char c : ids)
            target += c == ';' ? std::string("%3B") : std::string(1, c);
        server.Set(target + "/linux/latest", HttpsReply::File(body + "]}"));
    }
    // Passes of the state machine until status is reached (or many passes).
    bool PassUntil(UpdateManager& m, const ProductKey& key, uint32_t status)
    {
        for (int i = 0; i < 3000; ++i)
        {
            m.UpdateStates();
            m.ProcessFinishedInstalls();
            if (m.GetProduct(key).installer.status == status)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TempDir dir;
    ScopedEnv downloads;
    LogCapture log;
    HttpsTestServer server;
};

TEST_F(Manager, DownloadsVerifiesAndInstallsARelease)
{
    const std::string script = "#!/bin/sh\ntouch '" + dir / "installed" + "'\n";
    server.Set("/files/setup.sh", HttpsReply::File(script));
    Publish("soft", "QV", {Resource("QV", "2.0.0", server.BaseUrl() + "/files/setup.sh", Md5Of(script),
                                    script.size())});
    UpdateManager m("", server.BaseUrl(), {});
    EventLog events(m);
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    EXPECT_EQ(events.events, (std::vector<std::string>{"changed QV", "list"}));
    ASSERT_EQ(m.GetProduct(key).installer.status, kStatusUpdateNeeded);
    EXPECT_EQ(m.GetProduct(key).installer.installerPath.string(), dir / "Downloads/Korvane Updater/setup.sh");

    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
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
}

TEST_F(Manager, AFailedInstallEndsInInstallError)
{
    const std::string script = "#!/bin/sh\nexit 2\n";
    server.Set("/files/setup.sh", HttpsReply::File(script));
    Publish("soft", "QV", {Resource("QV", "2.0.0", server.BaseUrl() + "/files/setup.sh", Md5Of(script),
                                    script.size())});
    UpdateManager m("", server.BaseUrl(), {});
    EventLog events(m);
    const ProductKey key{"QV", "soft"};
    m.AddProduct(Model("QV"));
    ASSERT_TRUE(m.LaunchDownload(key, kDownloadRestart, "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallerAvailable));
    ASSERT_TRUE(m.LaunchInstall(key, true, "", "", ""));
    ASSERT_TRUE(PassUntil(m, key, kStatusInstallError));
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
    m.ProcessProductInfo({Model("A"), bOld, Model("B"), quiet});
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/resources/soft/A%3BB%3BB/linux/latest");
    EXPECT_EQ(requests[0].headers.at("affinity"), "beta");
    EXPECT_EQ(m.Products().size(), 3u);
    EXPECT_EQ(m.GetProduct({"A", "soft"}).latestVersion, "3.0");
    EXPECT_EQ(m.GetProduct({"B", "soft"}).latestVersion, "4.0");
    EXPECT_EQ(m.GetProduct({"B", "soft"}).installedVersion, "1.0.0"); // the later model wins
    EXPECT_EQ(m.GetProduct({"Q", "soft"}).latestVersion, "");
    EXPECT_EQ(log.CountAt("error", "Server gave an unknown sku/product_id: "), 1);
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
    Installer& inst = m.GetProduct(key).installer;
    struct Case
    {
        uint32_t status;
        bool install;      // LaunchInstall accepted
        uint32_t afterStop; // status after StopDownload
    };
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
        inst.status = c.status;
        EXPECT_EQ(m.LaunchInstall(key, true, "p", "", ""), c.install) << c.status;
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
    ProductEntry& e = m.GetProduct(key);
    ASSERT_TRUE(e.installer.IsPatchInstall());
    // 5,000 bytes on disk: all of the first component's, 2,000 of the second's.
    dir.Write("Downloads/Korvane Updater/a.bin", std::string(3000, 'a'));
    dir.Write("Downloads/Korvane Updater/b.bin", std::string(2000, 'b'));
    ASSERT_TRUE(m.LaunchDownload(key, 0, "", ""));
    e.downloader->Stop();
    ASSERT_EQ(e.downloader->mDownloads.size(), 2u);
    EXPECT_EQ(e.downloader->mDownloads[0].mStartingPosition, 3000);
    EXPECT_EQ(e.downloader->mDownloads[1].mStartingPosition, 2000);
}

} // namespace
