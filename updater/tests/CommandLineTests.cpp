#include <gtest/gtest.h>

#include "CommandLine.h"
#include "UpdateTestSupport.h"

using namespace Korvane::Updater;

namespace {

TEST(UpdaterCommandLine, Table)
{
    struct Case
    {
        std::vector<std::string> args;
        bool ok;
        std::string sku, server, affinity;
        std::vector<std::string> relaunch;
    };
    const Case cases[] = {
        {{}, false, "", "", "", {}},
        {{"--server", "https://s"}, false, "", "https://s", "", {}},
        {{"--product-sku"}, false, "", "", "", {}},
        {{"--product-sku", ""}, false, "", "", "", {}},
        {{"--product-sku", "A", "--product-sku", "B"}, true, "B", "", "", {}},
        {{"--product-sku", "--server"}, true, "--server", "", "", {}},
        {{"junk", "--product-sku", "A", "more", "--affinity", "beta"}, true, "A", "", "beta", {}},
        {{"--PRODUCT-SKU", "A"}, false, "", "", "", {}},
        {{"--product-sku", "A", "--", "/opt/My Product/run", "--server", "x", "--", ""},
         true, "A", "", "", {"/opt/My Product/run", "--server", "x", "--", ""}},
        {{"--product-sku", "A", "--", "\"/q\""}, true, "A", "", "", {"\"/q\""}},
        // Names of no option are skipped like any other argument.
        {{"--product-sku", "A", "--timeout", "0", "--help"}, true, "A", "", "", {}},
        {{"--help"}, false, "", "", "", {}},
        {{"--product-sku", "A", "--", "--help"}, true, "A", "", "", {"--help"}},
    };
    for (const auto& c : cases)
    {
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.ok, c.ok) << testing::PrintToString(c.args);
        EXPECT_EQ(cl.sku, c.sku);
        EXPECT_EQ(cl.server, c.server);
        EXPECT_EQ(cl.affinity, c.affinity);
        EXPECT_EQ(cl.relaunch, c.relaunch);
    }
}

TEST(UpdaterCommandLine, RelaunchAfterSuccessAndFailure)
{
    const std::vector<std::string> cmd{"/opt/p", "a b"};
    EXPECT_EQ(FinalRelaunch(cmd, true), cmd);
    EXPECT_EQ(FinalRelaunch(cmd, false), (std::vector<std::string>{"/opt/p", "a b", "--disable-auto-update"}));
    EXPECT_TRUE(FinalRelaunch({}, false).empty());
    EXPECT_EQ(QuotedForLog({"/opt/p", "a b", "\"q\"", ""}), "\"/opt/p\" \"a b\" \"q\" \"\"");
}

TEST(UpdaterCommandLine, SettingsFile)
{
    Korvane::UpdateManager::Testing::TempDir dir;
    const std::string path = dir.Write("updater.settings", "# comment\nservice_address = https://updates.example\n"
                                                           "affinity_parameter=X-Aff\r\nca_file =  /etc/ca.pem \n"
                                                           "unknown = 1\nnot a setting\n");
    const Settings s = ReadSettings(path);
    EXPECT_EQ(s.serviceAddress, "https://updates.example");
    EXPECT_EQ(s.affinityParameter, "X-Aff");
    EXPECT_EQ(s.caFile, "/etc/ca.pem");
    const Settings none = ReadSettings(dir / "missing");
    EXPECT_EQ(none.serviceAddress, "");
    EXPECT_EQ(none.affinityParameter, "X-Korvane-Affinity");
}

} // namespace
