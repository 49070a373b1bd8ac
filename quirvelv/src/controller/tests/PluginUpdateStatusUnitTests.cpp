// The plug-in update status of the product controller built in this
// program on the stub engine: the controller has the update service answer
// it, with the settings file of its resources folder (here naming the
// loopback HTTPS service and the test CA, which nothing else of this
// program trusts).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "InProcessTestSupport.h"
#include "PluginUpdateStatus.h"
#include "QuirvelController.h"
#include "stubengine/ControllerRig.h"
#include "testsupport/HttpsTestServer.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;

namespace {

// Written beside its name and renamed into place, as the other fixtures of
// the resources folder are.
void WriteResourceFile(const std::string& name, const std::string& text)
{
    const auto file = Quirvel::Testing::ProgramResourcesFolder() / name;
    const std::filesystem::path part = file.string() + "." + std::to_string(static_cast<long>(::getpid()));
    std::ofstream(part) << text;
    std::filesystem::rename(part, file);
}

std::string Release(const std::string& version)
{
    return R"({"resources":[{"product_sku":"Quirvel V","name":"Quirvel V","permalink":"https://x/setup.sh",)"
           R"("version":")" + version + R"(","resources_site_link":"s","checksum":"c","size":1}]})";
}

class PluginUpdateStatusTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Quirvel::Testing::UseInProcessEnvironment(); }

    void SetUp() override
    {
        WriteResourceFile("updater.settings", "service_address = " + server.BaseUrl() + "\nca_file = " +
                                                  TestSupport::TestCertificates().caCert + "\n");
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
    }
    void TearDown() override
    {
        rig.reset();
        std::ifstream shipped(QV_SHIPPED_UPDATE_SETTINGS);
        WriteResourceFile("updater.settings", std::string(std::istreambuf_iterator<char>(shipped), {}));
    }

    TestSupport::HttpsTestServer server;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
};

TEST_F(PluginUpdateStatusTest, TheControllerAsksTheUpdateServiceNamedInItsResources)
{
    constexpr const char* kTarget = "/api/resources/soft/Quirvel%20V/linux/latest";
    struct Case
    {
        std::string body;
        int32_t status;
    };
    const Case cases[] = {{Release("5.1.0"), 2}, {Release("5.0.0"), 1}, {R"({"resources":[]})", 0}};
    for (const auto& c : cases)
    {
        server.Set(kTarget, TestSupport::HttpsReply::File(c.body));
        EXPECT_EQ(HwVstTools::GetPluginUpdateStatus(), c.status) << c.body;
    }
    EXPECT_EQ(server.Requests().size(), std::size(cases));
}

} // namespace
