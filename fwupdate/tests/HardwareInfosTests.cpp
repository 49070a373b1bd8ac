// The hardware information records read from the service's reply, and the
// driver version of an information file's text.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "fwupdate/HardwareInfosCollector.h"
#include "platform/Registry.h"
#include "testsupport/HttpsTestServer.h"
#include "updatemanager/UpdateManager.h"

namespace Korvane::Brindle {
namespace {

using FwUpdate::Testing::LogCapture;

TEST(HardwareInfos, ElementsAreReadOrDroppedWhole)
{
    // Five elements go in and two come out. The empty SKU, the missing params and the bcdDevice
    // without a patch each cost the whole element, not just the bad member. The unknown member
    // "extra" does no harm.
    const std::string reply = R"({"devices":[
        {"usb_pid":1538,"product_sku":"A,B","product_name":"Quirvel","product_id":7,"midi_name":"QRV",
         "params":{"onboarding":true,"sw_product_ids":[3,4]},"extra":1},
        {"usb_pid":1541,"product_sku":"","product_name":"Empty","product_id":8,"params":{"onboarding":false}},
        {"usb_pid":1542,"product_sku":"C","product_name":"NoParams","product_id":9},
        {"usb_pid":1543,"product_sku":"D","product_name":"NoPatch","product_id":10,
         "params":{"onboarding":false,"bcdDevice":{"major":8,"minor":4}}},
        {"usb_pid":1544,"product_sku":"E","product_name":"Layout","product_id":11,
         "params":{"onboarding":false,"bcdDevice":{"major":8,"minor":4,"patch":4}}}]})";
    LogCapture log;
    // The address, the headers and the request function can stay empty here, because AddDevices is
    // given the reply text directly and nothing is requested.
    HardwareInfosCollector collector("https://example.invalid", {}, {});
    collector.AddDevices(reply);
    const auto& hardware = collector.GetHardware();
    ASSERT_EQ(hardware.size(), 2u);
    // Only the part of "A,B" before the first comma is kept as the SKU.
    EXPECT_EQ(hardware[0].productSku, "A");
    EXPECT_EQ(hardware[0].midiName, "QRV");
    EXPECT_EQ(hardware[0].softwareProductIds, (std::set<int32_t>{3, 4}));
    EXPECT_TRUE(hardware[0].onboarding);
    // The first element has no bcdDevice, so 4 and 8 are the defaults. The last element gives 8
    // and 4, the reverse, which shows that its values were read and not defaulted.
    EXPECT_EQ(hardware[0].bcdMajorBits, 4);
    EXPECT_EQ(hardware[0].bcdPatchBits, 8);
    EXPECT_EQ(hardware[1].productName, "Layout");
    EXPECT_EQ(hardware[1].bcdMajorBits, 8);
    EXPECT_EQ(hardware[1].bcdPatchBits, 4);
    int dropped = 0;
    for (const std::string& line : log.Lines())
        dropped += line.find("Cannot add device (") != std::string::npos;
    // One line for each dropped element: the empty SKU, the missing params and the missing patch.
    EXPECT_EQ(dropped, 3);
}

// A reply that cannot be read, whole or in its elements, gives no records
// and says why in the log; it never throws.
TEST(HardwareInfos, AnUnreadableReplyGivesNoRecords)
{
    // This element has every member that a record needs, so where it is embedded below, the
    // failure comes from what surrounds it or from the cut.
    const std::string device =
        R"({"usb_pid":97,"product_sku":"QV","product_name":"Quirvel","product_id":7,"params":{"onboarding":false}})";
    struct Case
    {
        const char* what;
        std::string reply;
        const char* line;
        // The exact number of log lines that contain `line`, so a reason given twice fails the
        // case as well as one left out.
        int lines;
    };
    const char* unreadable = "the reply cannot be read as JSON";
    const char* noList = "the reply has no list \"devices\"";
    // Most cases fail as a whole and log once. The last holds nine bad elements and logs nine
    // times: four are no objects, the others have a member of the wrong type or range. Its
    // 4294967393 is 2^32 + 97, which would pass for the product 97 if it were cut to 32 bits. The
    // 100000 nested brackets would exhaust the stack of a parser that recursed without a limit.
    const Case cases[] = {
        {"not JSON", "<html><body>502 Bad Gateway</body></html>", unreadable, 1},
        {"cut short", R"({"devices":[)" + device.substr(0, 30), unreadable, 1},
        {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), unreadable, 1},
        {"no devices", R"({"products":[)" + device + "]}", noList, 1},
        {"a list at the top", "[" + device + "]", noList, 1},
        {"a lone value", "42", noList, 1},
        {"devices as a text", R"({"devices":"none"})", noList, 1},
        {"devices as an object", R"({"devices":{"quirvel":)" + device + "}}", noList, 1},
        {"elements of the wrong types",
         R"({"devices":["Quirvel",97,null,[97,"QV"],)"
         R"({"usb_pid":"ninety-seven","product_sku":"QV","product_name":"Q","product_id":7,)"
         R"("params":{"onboarding":false}},)"
         R"({"usb_pid":97,"product_sku":["QV"],"product_name":"Q","product_id":7,"params":{"onboarding":false}},)"
         R"({"usb_pid":97,"product_sku":"QV","product_name":"Q","product_id":7,"params":{"onboarding":"maybe"}},)"
         R"({"usb_pid":4294967393,"product_sku":"QV","product_name":"Q","product_id":7,)"
         R"("params":{"onboarding":true}},)"
         R"({"usb_pid":97,"product_sku":"QV","product_name":"Q","product_id":7,)"
         R"("params":{"onboarding":true,"sw_product_ids":[{"id":3}]}}]})",
         "Cannot add device (", 9},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        HardwareInfosCollector collector("https://example.invalid", {}, {});
        EXPECT_NO_THROW(collector.AddDevices(c.reply)) << c.what;
        EXPECT_TRUE(collector.GetHardware().empty()) << c.what;
        int said = 0;
        for (const std::string& line : log.Lines())
            said += line.find(c.line) != std::string::npos;
        EXPECT_EQ(said, c.lines) << c.what;
    }
    // An empty object lists nothing, and says nothing.
    LogCapture log;
    HardwareInfosCollector collector("https://example.invalid", {}, {});
    // This differs from the "products" case above, where an object that has members but no
    // "devices" is logged as lacking its list.
    collector.AddDevices("{}");
    EXPECT_TRUE(collector.GetHardware().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(HardwareInfos, WithoutAReplyTheListStaysEmpty)
{
    LogCapture log;
    std::string asked;
    // The third argument stands in for the HTTP client: it notes the address and returns an empty
    // optional, which the collector has to take as a failed request.
    HardwareInfosCollector collector("https://service", {{"X", "1"}},
                                     [&](const std::string& url, const std::map<std::string, std::string>&) {
                                         asked = url;
                                         return std::optional<std::string>();
                                     });
    collector.Collect();
    EXPECT_EQ(asked, "https://service/api/devices");
    EXPECT_TRUE(collector.GetHardware().empty());
    EXPECT_TRUE(log.Contains("Failed to retrieve USB Devices."));
    // Nothing stands before the comma, so there is no SKU to extract, and the function throws
    // instead of returning an empty text.
    EXPECT_THROW(HardwareInfosCollector::ExtractSku(",B"), std::runtime_error);
}

// The service is asked through the update manager's HTTPS client, with the
// headers given: a server whose certificate nothing trusted vouches for is
// never read.
TEST(HardwareInfos, TheServiceIsAskedOverVerifiedHttps)
{
    using TestSupport::HttpsTestServer;
    const std::string reply =
        R"({"devices":[{"usb_pid":97,"product_sku":"QVSKU,QV","product_name":"Quirvel","product_id":7,)"
        R"("params":{"onboarding":false}}]})";
    struct Case
    {
        HttpsTestServer::Identity identity;
        // Number of records expected; zero also selects the checks for a refused connection in the
        // loop below.
        size_t records;
    };
    const Case cases[] = {{HttpsTestServer::Identity::Valid, 1}, {HttpsTestServer::Identity::SelfSigned, 0}};
    // One manager serves both servers. It is given no address of its own, since the collector
    // passes the full one from server.BaseUrl().
    UpdateManager::UpdateManager manager("", "", {});
    for (const Case& c : cases)
    {
        LogCapture log;
        HttpsTestServer server(HttpsTestServer::Options{c.identity, false});
        server.Set("/api/devices", TestSupport::HttpsReply::File(reply));
        HardwareInfosCollector collector(server.BaseUrl(), {{"X-Channel", "beta"}}, &manager);
        collector.Collect();
        // An assertion that ends the test, because the checks below index the first record.
        ASSERT_EQ(collector.GetHardware().size(), c.records);
        if (c.records == 0)
        {
            EXPECT_TRUE(log.Contains("Failed to retrieve USB Devices."));
            // The server saw no request at all, so the connection broke off before the path or the
            // headers were sent, and the reply it had ready was not used.
            EXPECT_TRUE(server.Requests().empty());
            continue;
        }
        EXPECT_EQ(collector.GetHardware()[0].productSku, "QVSKU");
        EXPECT_EQ(collector.GetHardware()[0].usbProductId, 97);
        ASSERT_TRUE(server.LastRequest().has_value());
        // The header was given as X-Channel; the test server files it under its lower-case name.
        EXPECT_EQ(server.LastRequest()->headers["x-channel"], "beta");
    }
    LogCapture log;
    HardwareInfosCollector unset("", {}, &manager);
    unset.Collect();
    EXPECT_TRUE(unset.GetHardware().empty());
    EXPECT_TRUE(log.Contains("Failed to retrieve USB Devices.")) << "no address, no request";
}

// The driver's COM server as the registry names it, and its information
// file beside it in UTF-16LE; the simulated registry stands in for the
// Windows one.
class HardwareInfosInstalledDriver : public ::testing::Test
{
protected:
    static constexpr const char* kGuid = "{0000-1111}";

    // The platform layer holds a pointer to mRegistry. This body runs before the members are
    // destroyed, so the pointer is withdrawn while it is still valid, and the next test does not
    // inherit it.
    ~HardwareInfosInstalledDriver() override { Platform::SetSimulatedRegistry(nullptr); }

    // Registers the server file (created when `create` is set) under kGuid.
    std::string RegisterServer(bool create)
    {
        const std::filesystem::path server = mFolder / "qvusbaudioapi_x64.dll";
        // Without `create` the registry names a path where no file is made, which is how the
        // "server gone" case below comes about.
        if (create)
            std::ofstream(server, std::ios::binary) << "MZ";
        // The path is the default value of the key CLSID\{0000-1111}\InprocServer32, where Windows
        // keeps the location of an in-process COM server.
        mRegistry.classesRootDefaults[std::string("CLSID\\") + kGuid + "\\InprocServer32"] = server.string();
        Platform::SetSimulatedRegistry(&mRegistry);
        return server.string();
    }

    // The information file beside the server, as UTF-16LE bytes of `text`
    // (ASCII and U+00E9 only), with a byte-order mark first when asked.
    void WriteInf(const std::string& text, bool byteOrderMark, bool halfUnitAtTheEnd = false)
    {
        // The mark U+FEFF is stored low byte first, as FF FE.
        std::string bytes = byteOrderMark ? std::string("\xFF\xFE", 2) : std::string();
        for (size_t i = 0; i < text.size(); ++i)
        {
            // The character U+00E9 takes two bytes in UTF-8, C3 A9, but one unit in UTF-16LE, E9
            // 00. The extra increment steps over the second input byte, which would otherwise be
            // written as a character of its own.
            if (text.compare(i, 2, "\xC3\xA9") == 0)
            {
                // The length is given because the text holds a zero byte, at which a plain literal
                // would end.
                bytes += std::string("\xE9\x00", 2);
                ++i;
                continue;
            }
            // An ASCII character becomes its own byte followed by a zero high byte.
            bytes += text[i];
            bytes += '\0';
        }
        // A single extra byte makes the length odd, so the last UTF-16 unit is incomplete.
        if (halfUnitAtTheEnd)
            bytes += 'x';
        // Opening the stream truncates the file, so each call replaces the former text. Binary
        // mode keeps the line ends as given.
        std::ofstream(mFolder / "qvusbaudio.inf", std::ios::binary) << bytes;
    }

    FwUpdate::Testing::ScratchFolder mFolder;
    Platform::SimulatedRegistry mRegistry;
};

// Driver products named by the records are registered with the update
// manager once each; a driver the service lists with components becomes a
// driver record whose name the hardware records take, and the update manager
// learns the version installed on this computer.
TEST_F(HardwareInfosInstalledDriver, DriversAreRegisteredOnceWithTheirInstalledVersion)
{
    TestSupport::HttpsTestServer server;
    // Three records name two drivers. The first two share driver product 5, once as "DRV,X" and
    // once as "DRV", and both must lead to the same driver. The third names driver product 6.
    server.Set("/api/devices",
               TestSupport::HttpsReply::File(
                   R"({"devices":[)"
                   R"({"usb_pid":97,"product_sku":"QV","product_name":"Quirvel","product_id":7,"driver_product_id":5,)"
                   R"("driver_product_sku":"DRV,X","params":{"onboarding":true}},)"
                   R"({"usb_pid":98,"product_sku":"QV2","product_name":"Quirvel 2","product_id":8,"driver_product_id":5,)"
                   R"("driver_product_sku":"DRV","params":{"onboarding":true}},)"
                   R"({"usb_pid":99,"product_sku":"QV3","product_name":"Quirvel 3","product_id":9,"driver_product_id":6,)"
                   R"("driver_product_sku":"NOGUID","params":{"onboarding":true}}]})"));
    // Builds the service's answer for one driver SKU. The two answers differ in `params`: only
    // DRV's carries a GUID, which is what the installed version is looked up by.
    const auto resource = [](const std::string& sku, const std::string& params) {
        return TestSupport::HttpsReply::File(
            R"({"resources":[{"product_sku":")" + sku + R"(","name":"Driver )" + sku +
            R"(","permalink":"https://127.0.0.1/d.zip","version":"2.0.0","resources_site_link":"s",)"
            R"("checksum":"00","size":1,"params":)" + params +
            R"(,"components":[{"name":"driver","checksum":"00","kind":"driver","hash":"h","size":"1",)"
            R"("permalink":"https://127.0.0.1/c.zip"}]}]})");
    };
    server.Set("/api/resources/soft/DRV/linux/latest", resource("DRV", R"({"guid":"{0000-1111}"})"));
    server.Set("/api/resources/soft/NOGUID/linux/latest", resource("NOGUID", "{}"));
    RegisterServer(true);
    WriteInf("[Version]\r\nDriverVer = 06/21/2023, 1.2.3.4\r\n", true);
    LogCapture log;
    UpdateManager::UpdateManager manager("", server.BaseUrl(), {});
    HardwareInfosCollector collector(server.BaseUrl(), {}, &manager);
    collector.Collect();
    ASSERT_EQ(collector.GetHardware().size(), 3u);
    const auto& drivers = collector.GetDrivers();
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_EQ(drivers[0].sku, "DRV");
    EXPECT_EQ(drivers[0].driverProductId, 5);
    EXPECT_EQ(drivers[0].guid, "{0000-1111}");
    EXPECT_EQ(drivers[0].name, "Driver DRV");
    EXPECT_EQ(collector.GetHardware()[0].driverName, "Driver DRV");
    EXPECT_EQ(collector.GetHardware()[1].driverName, "Driver DRV");
    // The missing GUID costs this driver its version check, not its name, which still comes from
    // the service's answer.
    EXPECT_EQ(collector.GetHardware()[2].driverName, "Driver NOGUID");
    EXPECT_TRUE(log.Contains("Driver NOGUID do not have it's GUID in database."));
    int asked = 0;
    for (const auto& request : server.Requests())
        asked += request.target == "/api/resources/soft/DRV/linux/latest";
    EXPECT_EQ(asked, 2) << "registered, then asked again with the installed version; never for the second record";
    EXPECT_EQ(manager.GetProduct({"DRV", "soft"}).installedVersion, "1.2.3.4");
    EXPECT_EQ(manager.GetProduct({"NOGUID", "soft"}).installedVersion, "");
    EXPECT_TRUE(log.Contains("Cannot get driver install path for version check.")) << "the driver without a GUID";
}

TEST(HardwareInfos, DriverVersionOfAnInformationFile)
{
    // The first DriverVer line wins, so the second case gives 5.6 and not 9.9, with the blanks and
    // the carriage return around it removed. A line with a date but no comma has no version and
    // gives the empty text.
    const std::pair<std::string, std::string> cases[] = {
        {"[Version]\nSignature=\"$WINDOWS NT$\"\nDriverVer = 06/21/2023, 1.2.3.4\n", "1.2.3.4"},
        {"DriverVer = 06/21/2023,  5.6 \r\nDriverVer = 01/01/2020, 9.9\n", "5.6"},
        {"DriverVer = 06/21/2023\n", ""},
        {"[Version]\n", ""},
        {"", ""},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(DriverVersionFromInf(text), version) << text;
}

TEST_F(HardwareInfosInstalledDriver, TheVersionIsReadFromTheInformationFileBesideTheServer)
{
    // The server is registered once for all cases; only the information file beside it changes.
    RegisterServer(true);
    struct Case
    {
        const char* what;
        std::string text;
        bool byteOrderMark;
        bool halfUnit;
        std::string version;
        const char* line;
    };
    // An empty file is reported as one that could not be read, not as one without a version line.
    // The half unit is logged as a reading failure too, yet the lines before it still count and
    // give 2.0.
    const Case cases[] = {
        {"with a byte-order mark", "[Version]\r\nClass=Caf\xC3\xA9\r\nDriverVer = 06/21/2023, 1.2.3.4\r\n", true,
         false, "1.2.3.4", nullptr},
        {"without one", "DriverVer=01/02/2024,7.0.1\n", false, false, "7.0.1", nullptr},
        {"no version line", "[Version]\r\nClass=Media\r\n", true, false, "",
         "Cannot find Verison line in driver inf file"},
        {"an empty file", "", false, false, "", "Cannot open and read driver inf file"},
        {"half a unit at the end", "DriverVer = 06/21/2023, 2.0\r\n", true, true, "2.0",
         "HardwareInfosCollector fail to read file as UTF16Le."},
    };
    for (const Case& c : cases)
    {
        WriteInf(c.text, c.byteOrderMark, c.halfUnit);
        LogCapture log;
        EXPECT_EQ(FindInstalledDriverVersion(kGuid), c.version) << c.what;
        // A null line means that only the version is checked, not that the log must be empty.
        if (c.line != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.line)) << c.what;
        }
    }
    // Lines are handed over in UTF-8.
    WriteInf("Class=Caf\xC3\xA9\r\nDriverVer=1/1/2020,3.0\r\n", true);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadUtf16LeLines((mFolder / "qvusbaudio.inf").string(), lines));
    // The byte-order mark and the carriage returns are gone, E9 00 has become C3 A9 again, and the
    // last line break adds no empty line.
    EXPECT_EQ(lines, (std::vector<std::string>{"Class=Caf\xC3\xA9", "DriverVer=1/1/2020,3.0"}));
}

TEST_F(HardwareInfosInstalledDriver, AMissingServerOrFileGivesNoVersion)
{
    struct Case
    {
        const char* what;
        bool registered;
        bool serverExists;
        bool infExists;
        const char* line;
    };
    // The lookup goes from the registry to the server file and then to the information file, and
    // each case breaks another link. With the server gone, the information file is still there
    // with a good version, and it must not be used.
    const Case cases[] = {
        {"not registered", false, false, false, "Cannot get driver install path for version check."},
        {"server gone", true, false, true, "Driver install path found doesnt exist. Cannot check driver version."},
        {"no information file", true, true, false, "Cannot find inf file for driver version check."},
    };
    for (const Case& c : cases)
    {
        // What an earlier case left behind would supply the link that this one lacks. Removing a
        // file that does not exist is no error, so the first pass works too.
        std::filesystem::remove(mFolder / "qvusbaudioapi_x64.dll");
        std::filesystem::remove(mFolder / "qvusbaudio.inf");
        mRegistry.classesRootDefaults.clear();
        // The "not registered" case therefore runs with no simulated registry set, not with an
        // empty one.
        Platform::SetSimulatedRegistry(nullptr);
        if (c.registered)
            RegisterServer(c.serverExists);
        if (c.infExists)
            WriteInf("DriverVer = 06/21/2023, 1.2.3.4\r\n", true);
        LogCapture log;
        EXPECT_EQ(FindInstalledDriverVersion(kGuid), "") << c.what;
        EXPECT_TRUE(log.Contains(c.line)) << c.what;
    }
}

} // namespace
} // namespace Korvane::Brindle
