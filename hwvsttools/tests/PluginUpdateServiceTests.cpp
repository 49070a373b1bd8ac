// The plug-in update status through the plug-in's copy of the update
// manager, against the loopback HTTPS update service. This program does not
// set the CA-file environment setting: the test CA is trusted only through
// the settings file's "ca_file".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PluginUpdateService.h"
#include "PluginUpdateStatus.h"
#include "UpdateTestSupport.h"
#include "basictools/Resources.h"
#include "testsupport/HttpsTestServer.h"

namespace Korvane::HwVstTools {
namespace {

using TestSupport::HttpsReply;
using TestSupport::HttpsTestServer;
using UpdateManager::Testing::LogCapture;
using UpdateManager::Testing::TempDir;

// The target the plug-in product's query asks for.
constexpr const char* kProductTarget = "/api/resources/soft/Quirvel%20V/linux/latest";

std::string Resource(const std::string& sku, const std::string& version)
{
    return R"({"product_sku":")" + sku + R"(","name":")" + sku +
           R"(","permalink":"https://x/setup.sh","version":")" + version +
           R"(","resources_site_link":"s","checksum":"c","size":1})";
}

class PluginUpdateService : public ::testing::Test
{
public:
    void SetUp() override { Resources::GetInstance().SetResourcesFolder(dir.path.string()); }
    void TearDown() override
    {
        SetPluginUpdateInfoFactory({});
        Resources::GetInstance().SetResourcesFolder("");
    }
    void WriteSettings(const std::string& text) { dir.Write("updater.settings", text); }

    TempDir dir;
    HttpsTestServer server;
    LogCapture log;
};

TEST_F(PluginUpdateService, StatusComparesTheVersionTheServicePublishes)
{
    WriteSettings("service_address = " + server.BaseUrl() + "\nca_file = " +
                  TestSupport::TestCertificates().caCert + "\n");
    UseUpdateServiceForPluginStatus();
    struct Case
    {
        const char* what;
        std::string body;
        int32_t status;
        bool lookupLogged; // "Can't get latest software version: ..."
    };
    const Case cases[] = {
        {"a newer release", R"({"resources":[)" + Resource("Quirvel V", "5.0.1") + "]}", 2, false},
        {"the same release", R"({"resources":[)" + Resource("Quirvel V", "5.0.0.9999") + "]}", 1, false},
        {"an older release", R"({"resources":[)" + Resource("Quirvel V", "4.9.9") + "]}", 3, false},
        {"nothing of the product", R"({"resources":[]})", 0, true},
        {"another product only", R"({"resources":[)" + Resource("Other", "9.0") + "]}", 0, true},
    };
    for (const auto& c : cases)
    {
        server.Set(kProductTarget, HttpsReply::File(c.body));
        const std::size_t before = server.Requests().size();
        const int lookups = log.CountAt("error", "Can't get latest software version: invalid map<K, T> key");
        EXPECT_EQ(GetPluginUpdateStatus(), c.status) << c.what;
        // One query of the service per status asked.
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1) << c.what;
        EXPECT_EQ(requests.back().target, kProductTarget) << c.what;
        EXPECT_EQ(log.CountAt("error", "Can't get latest software version: invalid map<K, T> key") - lookups,
                  c.lookupLogged ? 1 : 0)
            << c.what;
    }
    EXPECT_EQ(log.CountAt("error", "Server gave an unknown sku/product_id: "), 1);
}

TEST_F(PluginUpdateService, NoServiceAddressMeansNoRequest)
{
    // The settings file the bundle carries names no address; a file that is
    // missing altogether is read as the same.
    const std::string shipped = [] {
        std::ifstream in(QV_SHIPPED_UPDATE_SETTINGS);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_NE(shipped.find("service_address ="), std::string::npos);
    struct Case
    {
        const char* what;
        bool writeFile;
    };
    for (const Case c : {Case{"the shipped settings", true}, Case{"no settings file", false}})
    {
        std::filesystem::remove(dir.path / "updater.settings");
        if (c.writeFile)
            WriteSettings(shipped);
        server.Set(kProductTarget, HttpsReply::File(R"({"resources":[)" + Resource("Quirvel V", "5.0.1") + "]}"));
        UseUpdateServiceForPluginStatus();
        EXPECT_EQ(GetPluginUpdateStatus(), 0) << c.what;
        EXPECT_TRUE(server.Requests().empty()) << c.what;
    }
    EXPECT_EQ(log.CountAt("warning", "No update service address: no request made"), 2);
}

} // namespace
} // namespace Korvane::HwVstTools
