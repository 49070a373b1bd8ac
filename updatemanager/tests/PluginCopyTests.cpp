// The plug-in module's copy of the library: no installer is ever run
// through it, and a product is added by key, installed version and
// destination folder.
#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/ScopedEnv.h"
#include "updatemanager/UpdateManager.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
using Korvane::TestSupport::ScopedEnv;

namespace {

template <typename M>
concept LaunchesInstalls = requires(M& m, const ProductKey& k) { m.LaunchInstall(k, true, "", "", ""); };
template <typename M>
concept DrainsInstalls = requires(M& m) { m.ProcessFinishedInstalls(); };
static_assert(!LaunchesInstalls<UpdateManager> && !DrainsInstalls<UpdateManager>,
              "the plug-in's copy runs no installer");

TEST(PluginCopy, AProductAddedByKeyAsksTheServiceAndGetsItsInstaller)
{
    TempDir dir;
    ScopedEnv downloads("XDG_DOWNLOAD_DIR", (dir.path / "Downloads").c_str());
    HttpsTestServer server;
    server.Set("/api/resources/firmware/QV-37/linux/latest",
               HttpsReply::File(R"({"resources":[{"product_sku":"QV-37","name":"Quirvel 37","permalink":")" +
                                server.BaseUrl() +
                                R"(/files/fw.kpkg","version":"2.1.0","resources_site_link":"s","checksum":"c","size":9}]})"));
    UpdateManager m("", server.BaseUrl(), {});
    const ProductKey key{"QV-37", "firmware"};
    m.AddProduct(key, "1.4.0", "/opt/dest");
    ASSERT_EQ(server.Requests().size(), 1u);
    ASSERT_TRUE(m.HasProduct(key));
    const ProductDescription& e = m.GetProduct(key);
    // The model: the key's id as its name until the service names it.
    EXPECT_EQ(e.id, "QV-37");
    EXPECT_EQ(e.type, "firmware");
    EXPECT_EQ(e.installedVersion, "1.4.0");
    EXPECT_EQ(e.destinationFolder, "/opt/dest");
    EXPECT_TRUE(e.getResources);
    EXPECT_EQ(e.name, "QV-37");
    EXPECT_EQ(e.latestVersion, "2.1.0");
    EXPECT_TRUE(e.installer.initialised);
    EXPECT_EQ(e.installer.status, kStatusUpdateNeeded);
    EXPECT_EQ(e.installer.installerPath.string(), dir / "Downloads/Korvane Updater/fw.kpkg");
}

} // namespace
