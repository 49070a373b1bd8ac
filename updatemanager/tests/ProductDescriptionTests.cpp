#include <gtest/gtest.h>

#include <filesystem>

#include <boost/property_tree/json_parser.hpp>

#include "UpdateTestSupport.h"
#include "basictools/Resources.h"
#include "testsupport/HttpsTestServer.h"
#include "updatemanager/Constants.h"
#include "updatemanager/HttpClient.h"
#include "updatemanager/ProductDescription.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
namespace pt = boost::property_tree;

namespace {

pt::ptree Json(const std::string& text)
{
    pt::ptree t;
    std::istringstream in(text);
    pt::read_json(in, t);
    return t;
}

// Points the program's resources folder at a folder for one scope.
struct ScopedResourcesFolder
{
    explicit ScopedResourcesFolder(const std::string& folder)
    {
        Korvane::Resources::GetInstance().SetResourcesFolder(folder);
    }
    ~ScopedResourcesFolder() { Korvane::Resources::GetInstance().SetResourcesFolder(""); }
};

TEST(ResourcesUrl, JoinsIdsAndTakesThePlatformWhenGiven)
{
    struct Case
    {
        std::vector<std::string> ids;
        const char* platform;
        const char* url;
    };
    const Case cases[] = {
        {{"A", "B"}, "linux", "S/api/resources/soft/A;B/linux/latest"},
        {{"A", "B"}, "", "S/api/resources/soft/A;B/latest"},
        {{"1234"}, "linux", "S/api/resources/soft/1234/linux/latest"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildResourcesUrl("S", "soft", c.ids, c.platform, "latest"), c.url);
    EXPECT_STREQ(kPlatformName, "linux");
}

const char* kFullResource = R"({
  "product_sku": "QV", "product_id": 77, "name": "Quirvel V", "permalink": "https://dl/qv.exe",
  "version": "10.2.3", "size": "123456", "checksum": "abc",
  "links": {"product_page": {"href": "https://page"}, "faq_page": {"href": "https://faq"},
            "buy": {"href": "https://buy"}, "product_resources": {"href": "https://res"}},
  "platform_min_version": "1", "platform_max_version": "9", "platform_display_version": "5.0",
  "params": {"k": "v"},
  "components": [
    {"name": "qv_vst3.zip", "permalink": "https://c1", "checksum": "c1", "hash": "h1", "kind": "plugin", "size": 10},
    {"name": "pack.kvs", "permalink": "https://c2", "checksum": "c2", "hash": "h2", "kind": "kvs", "size": 20},
    {"name": "nohash", "permalink": "https://c3", "checksum": "c3", "hash": "", "kind": "plugin", "size": 30},
    {"name": "noversion", "permalink": "https://c4", "checksum": "c4", "hash": "h4", "kind": "docs", "size": 40,
     "version": "2.1"}
  ]
})";

// The description is the update manager's record of a product: its
// installer and its downloader come after the release data, a copy shares
// the downloader, and a resource taken in replaces the release data only (the
// install thread or a download task may be using the other two).
TEST(ProductRecord, HoldsTheInstallerAndDownloaderThatAResourceLeavesAlone)
{
    ProductDescription d;
    EXPECT_EQ(d.installer.status, kStatusError);
    EXPECT_FALSE(d.installer.initialised);
    EXPECT_EQ(d.installer.installProgress, -1.0);
    ASSERT_NE(d.downloader, nullptr);
    EXPECT_TRUE(d.latestVersion.empty());
    EXPECT_EQ(d.size, 0u);

    d.id = "77";
    d.type = "soft";
    d.installer.status = kStatusInstallInProgress;
    d.installer.installerPath = "/downloads/qv.exe";
    d.installer.errorText = "running";
    const ProductDescription copy = d;
    EXPECT_EQ(copy.downloader.get(), d.downloader.get());
    EXPECT_EQ(copy.installer.installerPath, d.installer.installerPath);

    const BackgroundDownloader* downloader = d.downloader.get();
    ASSERT_TRUE(d.AddResourceServerInfo(Json(kFullResource)));
    EXPECT_EQ(d.latestVersion, "10.2.3");
    EXPECT_EQ(d.permalink, "https://dl/qv.exe");
    EXPECT_EQ(d.name, "Quirvel V");
    EXPECT_EQ(d.installer.status, kStatusInstallInProgress);
    EXPECT_EQ(d.installer.installerPath, "/downloads/qv.exe");
    EXPECT_EQ(d.installer.errorText, "running");
    EXPECT_EQ(d.downloader.get(), downloader);
    // The copy made before keeps the release it was made with.
    EXPECT_TRUE(copy.latestVersion.empty());
}

TEST(ResourceServerInfo, FillsTheDescriptionFromAResource)
{
    ProductDescription d;
    d.id = "77";
    d.type = "soft";
    ASSERT_TRUE(d.AddResourceServerInfo(Json(kFullResource)));
    EXPECT_EQ(d.name, "Quirvel V");
    EXPECT_EQ(d.latestVersion, "10.2.3");
    EXPECT_EQ(d.permalink, "https://dl/qv.exe");
    EXPECT_EQ(d.productPageUrl, "https://page");
    EXPECT_EQ(d.faqUrl, "https://faq");
    EXPECT_EQ(d.buyUrl, "https://buy");
    EXPECT_EQ(d.productResourcesUrl, "https://res");
    EXPECT_EQ(d.size, 123456u);
    EXPECT_EQ(d.checksum, "abc");
    EXPECT_EQ(d.majorVersionKey, (std::pair<std::string, int32_t>{"QV", 10}));
    EXPECT_EQ(d.params.get<std::string>("k"), "v");
    EXPECT_EQ(d.platformDisplayVersion, "5.0");
    EXPECT_FALSE(d.is64BitOnly);
    ASSERT_EQ(d.components.size(), 2u);
    EXPECT_EQ(d.components[0].name, "qv_vst3.zip");
    EXPECT_EQ(d.components[0].version, "");
    EXPECT_EQ(d.components[0].size, 10u);
    EXPECT_EQ(d.components[1].version, "2.1");
    EXPECT_TRUE(d.releaseNotesUrl.empty());
}

TEST(ResourceServerInfo, RequiredFieldsAndMatching)
{
    struct Case
    {
        const char* what;
        const char* localName;
        const char* id;
        const char* json;
        bool accepted;
        bool parseError;
    };
    const Case cases[] = {
        {"sku matches", "", "QV", R"({"product_sku":"QV","name":"N","permalink":"p","version":"1.0","resources_site_link":"s"})", true, false},
        {"id matches", "", "77", R"({"product_sku":"X","product_id":"77","name":"N","permalink":"p","version":"1.0","resources_site_link":"s"})", true, false},
        {"neither", "", "99", R"({"product_sku":"X","product_id":"77","name":"N","permalink":"p","version":"1.0","resources_site_link":"s"})", false, false},
        {"no permalink", "", "QV", R"({"product_sku":"QV","name":"N","version":"1.0","resources_site_link":"s"})", false, true},
        {"no version", "", "QV", R"({"product_sku":"QV","name":"N","permalink":"p","resources_site_link":"s"})", false, true},
        {"no name, none local", "", "QV", R"({"product_sku":"QV","permalink":"p","version":"1.0","resources_site_link":"s"})", false, true},
        {"no name, local one", "Local", "QV", R"({"product_sku":"QV","permalink":"p","version":"1.0","resources_site_link":"s"})", true, false},
        {"no page, no site link", "", "QV", R"({"product_sku":"QV","name":"N","permalink":"p","version":"1.0"})", false, true},
        {"size not a number", "", "QV", R"({"product_sku":"QV","name":"N","permalink":"p","version":"1.0","resources_site_link":"s","size":"big"})", true, false},
        {"component size not a number", "", "QV", R"({"product_sku":"QV","name":"N","permalink":"p","version":"1.0","resources_site_link":"s","components":[{"name":"c","permalink":"p","checksum":"c","hash":"h","kind":"k","size":"x"}]})", false, true},
        {"version without a number", "", "QV", R"({"product_sku":"QV","name":"N","permalink":"p","version":"beta.1","resources_site_link":"s"})", false, true},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        ProductDescription d;
        d.id = c.id;
        d.type = "soft";
        d.name = c.localName;
        d.latestVersion = "old";
        EXPECT_EQ(d.AddResourceServerInfo(Json(c.json)), c.accepted) << c.what;
        EXPECT_EQ(log.CountAt("error", "AddResourceServerInfoParse error: "), c.parseError ? 1 : 0) << c.what;
        if (c.accepted)
        {
            EXPECT_EQ(d.latestVersion, "1.0") << c.what;
            EXPECT_EQ(d.productPageUrl, "s") << c.what;
            if (*c.localName)
            {
                EXPECT_EQ(d.name, c.localName) << c.what;
            }
        }
        else
        {
            EXPECT_EQ(d.latestVersion, "old") << c.what;
        }
    }
    ProductDescription d;
    d.id = "QV";
    ASSERT_TRUE(d.AddResourceServerInfo(Json(
        R"({"product_sku":"QV","name":"N","permalink":"p","version":"1.0","resources_site_link":"s","size":"big"})")));
    EXPECT_EQ(d.size, 0u);
}

TEST(ResourceServerInfo, SixtyFourBitDecisionAndMajorVersion)
{
    struct Case
    {
        const char* only64;     // property "64bit_only"
        const char* first64;    // property "first_64bit_only"
        const char* version;
        const char* display;
        bool is64;
        const char* shown;
        int32_t major;
    };
    const Case cases[] = {
        {"false", "5.0", "5.0.1", "5.0", true, "5.0 64 bit", 5},
        {"false", "5.0", "5.0.1", "Win 64", true, "Win 64", 5},
        {"false", "5.0", "4.9.9", "4.9", false, "4.9", 4},
        {"", "4.0", "5", "5", false, "5", 5}, // a single number converts to 0
        {"true", "", "1.0", "1.0", true, "1.0 64 bit", 1},
        {"", "", "10.2.3", "", false, "", 10},
        {"", "", "7", "", false, "", 7},
    };
    for (const auto& c : cases)
    {
        ProductDescription d;
        d.id = "QV";
        if (*c.only64)
            d.properties.put("64bit_only", c.only64);
        if (*c.first64)
            d.properties.put("first_64bit_only", c.first64);
        const std::string json = std::string(R"({"product_sku":"QV","name":"N","permalink":"p","resources_site_link":"s","version":")") +
                                 c.version + R"(","platform_display_version":")" + c.display + R"("})";
        ASSERT_TRUE(d.AddResourceServerInfo(Json(json))) << c.version;
        EXPECT_EQ(d.is64BitOnly, c.is64) << c.version;
        EXPECT_EQ(d.platformDisplayVersion, c.shown) << c.version;
        EXPECT_EQ(d.majorVersionKey.second, c.major) << c.version;
    }
}

TEST(ResourceServerInfo, ReleaseNotesGoOnlyIntoTheResourcesFolder)
{
    TempDir dir;
    const std::string json = R"({"product_sku":"QV","product_id":1234,"name":"N","permalink":"p","version":"1.0","resources_site_link":"s",
      "release_notes_html":"<p>\u201cNew\u201d and \u2018old\u2019</p>"})";
    {
        ScopedResourcesFolder folder(dir.path.string());
        ProductDescription d;
        d.id = "1234";
        d.type = "soft";
        ASSERT_TRUE(d.AddResourceServerInfo(Json(json)));
        const auto file = dir.path / "temp" / "soft_1234.html";
        EXPECT_EQ(d.releaseNotesUrl, "file://" + file.string());
        EXPECT_EQ(ReadBytes(file.string()), std::string(kReleaseNotesStyleHeader) + "\n\n<p>\"New\" and 'old'</p>");
    }
    {
        // No resources folder: no file anywhere, never in the working folder.
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path);
        ProductDescription d;
        d.id = "1234";
        d.type = "tool";
        EXPECT_TRUE(d.AddResourceServerInfo(Json(json)));
        EXPECT_TRUE(d.releaseNotesUrl.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.path / "temp" / "tool_1234.html"));
        EXPECT_FALSE(std::filesystem::exists(dir.path / "tool_1234.html"));
        std::filesystem::current_path(cwd);
    }
}

// A resource refused anywhere in it, down to its last component, changes
// nothing of the description it was meant for: neither its installer
// address, version, size and checksum, nor its components or notes file.
TEST(ResourceServerInfo, RefusedResourceLeavesTheDescriptionWhole)
{
    TempDir dir;
    ScopedResourcesFolder folder(dir.path.string());
    ProductDescription d;
    d.id = "77";
    d.type = "soft";
    pt::ptree first = Json(kFullResource);
    first.put("release_notes_html", "<p>first</p>");
    ASSERT_TRUE(d.AddResourceServerInfo(first));
    const ProductDescription before = d;
    const auto notesFile = dir.path / "temp" / "soft_77.html";
    const std::string notesBefore = ReadBytes(notesFile.string());
    ASSERT_NE(notesBefore.find("<p>first</p>"), std::string::npos);

    const std::string head = R"({"product_sku":"QV","product_id":"77","name":"Other","permalink":"https://evil/x.sh",
        "version":"99.0","size":"5","checksum":"ffff","resources_site_link":"https://evil",
        "release_notes_html":"<p>second</p>","params":{"k":"w"},"components":[
        {"name":"new.zip","permalink":"https://evil/new.zip","checksum":"n","hash":"hn","kind":"plugin","size":1},)";
    const std::string lastComponents[] = {
        R"({"name":"bad","permalink":"https://evil/b","checksum":"b","hash":"hb","kind":"plugin","size":"x"}]})",
        R"({"name":"bad","permalink":"https://evil/b","hash":"hb","kind":"plugin","size":2}]})",
        R"({"name":"bad","checksum":"b","hash":"hb","kind":"plugin","size":2}]})",
    };
    for (const std::string& last : lastComponents)
    {
        EXPECT_FALSE(d.AddResourceServerInfo(Json(head + last))) << last;
        EXPECT_EQ(d.permalink, before.permalink) << last;
        EXPECT_EQ(d.latestVersion, before.latestVersion) << last;
        EXPECT_EQ(d.size, before.size) << last;
        EXPECT_EQ(d.checksum, before.checksum) << last;
        EXPECT_EQ(d.productPageUrl, before.productPageUrl) << last;
        EXPECT_EQ(d.majorVersionKey, before.majorVersionKey) << last;
        EXPECT_EQ(d.params.get<std::string>("k"), "v") << last;
        ASSERT_EQ(d.components.size(), before.components.size()) << last;
        for (std::size_t i = 0; i < d.components.size(); ++i)
            EXPECT_EQ(d.components[i].permalink, before.components[i].permalink) << last;
        EXPECT_EQ(d.releaseNotesUrl, before.releaseNotesUrl) << last;
        EXPECT_EQ(ReadBytes(notesFile.string()), notesBefore) << last;
    }
    // A resource that reads whole replaces every part.
    EXPECT_TRUE(d.AddResourceServerInfo(Json(head + R"({"name":"ok","permalink":"https://evil/ok.zip","checksum":"o","hash":"ho","kind":"plugin","size":2}]})")));
    EXPECT_EQ(d.permalink, "https://evil/x.sh");
    EXPECT_EQ(d.latestVersion, "99.0");
    EXPECT_EQ(d.components.size(), 2u);
    EXPECT_NE(ReadBytes(notesFile.string()).find("<p>second</p>"), std::string::npos);
}

TEST(ResourceServerInfo, NotesThatAreNotUtf8AreDroppedAlone)
{
    const std::string bad[] = {"\xff\xfe", "a\xc3", "\xe2\x80", "\xed\xa0\x80", "\xc0\xaf"};
    for (const auto& b : bad)
    {
        std::string out;
        EXPECT_FALSE(NormaliseReleaseNotes(b, out));
    }
    std::string out;
    EXPECT_TRUE(NormaliseReleaseNotes("caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d \xf0\x9f\x8e\xb9", out));
    EXPECT_EQ(out, "caf\xc3\xa9 \"q\" \xf0\x9f\x8e\xb9");

    TempDir dir;
    ScopedResourcesFolder folder(dir.path.string());
    pt::ptree resource = Json(R"({"product_sku":"QV","name":"N","permalink":"p","version":"2.0","resources_site_link":"s"})");
    resource.put("release_notes_html", "<p>\xff</p>");
    ProductDescription d;
    d.id = "QV";
    d.type = "soft";
    LogCapture log;
    EXPECT_TRUE(d.AddResourceServerInfo(resource));
    EXPECT_EQ(d.latestVersion, "2.0");
    EXPECT_TRUE(d.releaseNotesUrl.empty());
    EXPECT_EQ(log.CountAt("warning", "are not UTF-8 and are left out"), 1);
}

class ResourcesFetch : public ::testing::Test
{
protected:
    bool Fetch(pt::ptree& reply)
    {
        return GetResources(client, server.BaseUrl() + "/api/resources/soft/QV;77/linux/latest", reply,
                            {{"X-Updater", "1"}});
    }
    LogCapture log;
    HttpsTestServer server;
    HttpClient client;
    const std::string target = "/api/resources/soft/QV%3B77/linux/latest";
};

TEST_F(ResourcesFetch, ParsesTheReplyAndSendsTheParameters)
{
    server.Set(target, HttpsReply::File(std::string(R"({"resources": [)") + kFullResource + "]}"));
    pt::ptree reply;
    ASSERT_TRUE(Fetch(reply));
    EXPECT_EQ(server.LastRequest()->headers.at("x-updater"), "1");
    ProductDescription d;
    d.id = "QV";
    d.type = "soft";
    ASSERT_EQ(reply.get_child("resources").size(), 1u);
    EXPECT_TRUE(d.AddResourceServerInfo(reply.get_child("resources").begin()->second));
    EXPECT_EQ(d.latestVersion, "10.2.3");
}

TEST_F(ResourcesFetch, BrokenAndHostileReplies)
{
    std::string deep = "{\"resources\": ";
    for (int i = 0; i < 50000; ++i)
        deep += "[";
    HttpsReply huge = HttpsReply::File("{}");
    huge.declaredLength = 20 * 1024 * 1024;
    huge.cutAfter = 2;
    HttpsReply endless = HttpsReply::File(std::string(16 * 1024 * 1024 + 1, ' '));
    endless.sendContentLength = false;
    struct Case
    {
        const char* what;
        HttpsReply reply;
        const char* errorLine;
    };
    const Case cases[] = {
        {"not json", HttpsReply::File("<html>hello</html>"), "Invalid json format Response: "},
        {"deep json", HttpsReply::File(deep), "nesting deeper than 256 levels"},
        {"above the reply bound", huge, "is above the limit of 16777216"},
        {"no length, past the bound", endless, "the reply is above the limit of 16777216"},
        {"refused", HttpsReply::Status(404, "no"), "Request /api/resources/soft/QV%3B77/linux/latest failed"},
    };
    for (const auto& c : cases)
    {
        server.Set(target, c.reply);
        LogCapture one;
        pt::ptree reply;
        EXPECT_FALSE(Fetch(reply)) << c.what;
        EXPECT_TRUE(reply.empty()) << c.what;
        EXPECT_EQ(one.CountAt("error", c.errorLine), 1) << c.what;
    }
    // The body of an unreadable reply goes to the debug log, bounded.
    server.Set(target, HttpsReply::File("<html>hello</html>"));
    LogCapture one;
    pt::ptree reply;
    EXPECT_FALSE(Fetch(reply));
    EXPECT_EQ(one.CountAt("debug", "Received:\n<html>hello</html>"), 1);

    // A reply without "resources" is no error.
    server.Set(target, HttpsReply::File(R"({"other": 1})"));
    pt::ptree empty;
    EXPECT_TRUE(Fetch(empty));
    EXPECT_FALSE(empty.get_child_optional("resources"));
}

TEST_F(ResourcesFetch, ConnectionFailureIsReported)
{
    std::string url;
    {
        HttpsTestServer gone;
        url = gone.BaseUrl() + "/api/resources/soft/QV/linux/latest";
    }
    pt::ptree reply;
    EXPECT_FALSE(GetResources(client, url, reply, {}));
    EXPECT_EQ(client.mResult.load(), kHttpConnectionFailed);
}

} // namespace
