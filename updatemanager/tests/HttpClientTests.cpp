#include <gtest/gtest.h>

#include <sstream>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Timespan.h>

#include "UpdateTestSupport.h"
#include "testsupport/HttpsTestServer.h"
#include "updatemanager/HttpClient.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;

namespace {

// Reads the whole body the way the downloader does; the largest chunk moved.
int64_t Drain(HttpClient& client, std::ostream& out)
{
    int64_t largest = 0;
    while (client.HasBytesToRead())
        largest = std::max(largest, client.ReadBytes(out));
    return largest;
}

class HttpClientTest : public ::testing::Test
{
protected:
    std::string Url(const std::string& target) const { return server.BaseUrl() + target; }
    LogCapture log;
    HttpsTestServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, OnlyHttpsUrlsAreFetched)
{
    server.Set("/f.bin", HttpsReply::File("payload"));
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
    struct Case
    {
        std::string url;
        bool fetched;
    };
    const Case cases[] = {
        {"http://" + hostPort + "/f.bin", false},
        {"HTTP://" + hostPort + "/f.bin", false},
        {"ftp://" + hostPort + "/f.bin", false},
        {"file:///etc/passwd", false},
        {"HTTPS://" + hostPort + "/f.bin", true},
        {hostPort + "/f.bin", true}, // no scheme: https
    };
    for (const auto& c : cases)
    {
        const std::size_t before = server.Requests().size();
        client.Get(c.url, {});
        EXPECT_EQ(client.mResponseOk, c.fetched) << c.url;
        if (c.fetched)
        {
            std::ostringstream body;
            Drain(client, body);
            EXPECT_EQ(body.str(), "payload") << c.url;
            EXPECT_EQ(client.mResult.load(), kHttpComplete) << c.url;
        }
        else
        {
            EXPECT_EQ(client.mResult.load(), kHttpError) << c.url;
            EXPECT_EQ(server.Requests().size(), before) << c.url << " reached the server";
        }
    }
    EXPECT_EQ(log.CountAt("error", "only https URLs are fetched"), 4);
}

// No time-out is set on a session: it waits for a slow server as long as the
// HTTP library's defaults allow (60 s to send and to receive).
TEST_F(HttpClientTest, SessionsKeepTheLibraryTimeOuts)
{
    server.Set("/f.bin", HttpsReply::File("payload"));
    client.Get(Url("/f.bin"), {});
    ASSERT_TRUE(client.mResponseOk);
    ASSERT_NE(client.mSession, nullptr);
    const Poco::Timespan sixtySeconds(60, 0);
    EXPECT_EQ(client.mSession->getTimeout(), sixtySeconds);
    EXPECT_EQ(client.mSession->socket().getReceiveTimeout(), sixtySeconds);
    EXPECT_EQ(client.mSession->socket().getSendTimeout(), sixtySeconds);
    std::ostringstream body;
    Drain(client, body);
    EXPECT_EQ(body.str(), "payload");
}

TEST_F(HttpClientTest, AnswersAreClassifiedByStatus)
{
    const std::string longBody(300 * 1024, 'e');
    struct Case
    {
        int status;
        std::string body;
        bool ok;
        int32_t result;
    };
    const Case cases[] = {
        {200, "two hundred", true, kHttpComplete}, {201, "created", true, kHttpComplete},
        {202, "accepted", true, kHttpComplete},    {206, "partial", true, kHttpComplete},
        {302, "moved to elsewhere", false, kHttpError}, {301, "moved", false, kHttpError},
        {404, "no such file", false, kHttpError},   {500, longBody, false, kHttpError},
    };
    for (const auto& c : cases)
    {
        HttpsReply r = HttpsReply::Status(c.status, c.body);
        if (c.status == 302 || c.status == 301)
            r.headers.emplace_back("Location", server.BaseUrl() + "/elsewhere");
        server.Set("/s", r);
        LogCapture one;
        client.Get(Url("/s"), {});
        EXPECT_EQ(client.mResponseOk, c.ok) << c.status;
        std::ostringstream body;
        if (client.mResponseOk)
        {
            Drain(client, body);
            EXPECT_EQ(body.str(), c.body) << c.status;
        }
        else
        {
            EXPECT_EQ(client.mInputStream, nullptr) << c.status;
            // The refused answer is logged with its head and (bounded) body.
            EXPECT_EQ(one.CountAt("error", "Request /s failed,\n  response:\n"), 1) << c.status;
            EXPECT_LT(one.All().size(), 80u * 1024) << c.status;
            if (c.body.size() < 1000)
            {
                EXPECT_TRUE(one.Contains(c.body)) << c.status;
            }
        }
        EXPECT_EQ(client.mResult.load(), c.result) << c.status;
    }
    // Redirections are never followed.
    for (const auto& r : server.Requests())
        EXPECT_NE(r.target, "/elsewhere");
}

TEST_F(HttpClientTest, RangeFollowsTheStartPosition)
{
    const std::string file = PatternBytes(10000);
    server.Set("/r.bin", HttpsReply::File(file));
    for (int64_t start : {int64_t(0), int64_t(5000)})
    {
        client.mStartPosition = start;
        client.Get(Url("/r.bin"), {{"X-Client", "qv"}});
        ASSERT_TRUE(client.mResponseOk) << start;
        const auto req = server.LastRequest();
        ASSERT_TRUE(req.has_value());
        EXPECT_EQ(req->headers.count("range"), start == 0 ? 0u : 1u) << start;
        if (start > 0)
        {
            EXPECT_EQ(req->headers.at("range"), "bytes=5000-");
        }
        EXPECT_EQ(req->headers.at("x-client"), "qv");
        std::stringstream body(std::string(static_cast<std::size_t>(start), '\0'),
                               std::ios::in | std::ios::out | std::ios::binary);
        body.seekp(start);
        Drain(client, body);
        EXPECT_EQ(client.mResult.load(), kHttpComplete);
        EXPECT_EQ(client.mContentLength.load(), 10000 - start);
        EXPECT_EQ(client.mPosition.load(), 10000);
        EXPECT_DOUBLE_EQ(client.mProgress.load(), 1.0);
        EXPECT_EQ(body.str().substr(static_cast<std::size_t>(start)), file.substr(static_cast<std::size_t>(start)));
    }
}

TEST_F(HttpClientTest, RangeNotSatisfiableTellsWhetherTheFileIsComplete)
{
    struct Case
    {
        const char* contentRange; // nullptr: no field
        int64_t start;
        bool ok;
        int64_t length;
        int32_t result; // after the body
        const char* logged;
    };
    const Case cases[] = {
        {"bytes */1000", 1000, true, 0, kHttpComplete, nullptr},
        {"bytes */1000", 1200, false, -200, kHttpError, "Request /416 failed"},
        {"bytes */*", 1000, false, -1, kHttpError, "Bad response header: Content-Range: bytes */*"},
        {nullptr, 1000, false, -1, kHttpConnectionFailed, "Error connecting to "},
    };
    for (const auto& c : cases)
    {
        HttpsReply r = HttpsReply::Status(416, "range refused");
        if (c.contentRange)
            r.headers.emplace_back("Content-Range", c.contentRange);
        server.Set("/416", r);
        LogCapture one;
        client.mStartPosition = c.start;
        client.Get(Url("/416"), {});
        EXPECT_EQ(client.mResponseOk, c.ok) << c.start;
        if (c.length != -1)
        {
            EXPECT_EQ(client.mContentLength.load(), c.length) << c.start;
        }
        if (c.ok)
        {
            EXPECT_FALSE(client.HasBytesToRead());
        }
        EXPECT_EQ(client.mResult.load(), c.result) << c.start;
        if (c.logged)
        {
            EXPECT_EQ(one.CountAt("error", c.logged), 1) << c.start;
        }
    }
}

TEST_F(HttpClientTest, FileExtensionIsTakenOnlyWhenPlain)
{
    struct Case
    {
        const char* target;
        const char* disposition; // nullptr: no field
        const char* extension;
    };
    const Case cases[] = {
        {"/dl/pack.zip", "attachment; filename=\"setup.exe\"", ".exe"},
        {"/dl/pack.zip", "attachment; filename=setup", ".zip"},
        {"/dl/pack.zip", "attachment; filename=\"../x.sh\"", ".zip"},
        {"/dl/pack.zip", "attachment; filename=\"/tmp/evil.sh\"", ".zip"},
        {"/dl/pack.zip", "attachment; filename=\"a.$(id)\"", ".zip"},
        {"/dl/setup.exe/", nullptr, ".exe"},
        {"/dl/archive.tar.gz", nullptr, ".gz"},
        {"/dl/name.with-dash", nullptr, ""},
        {"/dl/", nullptr, ""},
        {"/", nullptr, ""},
    };
    for (const auto& c : cases)
    {
        HttpsReply r = HttpsReply::File("x");
        if (c.disposition)
            r.headers.emplace_back("Content-Disposition", c.disposition);
        server.SetFallback([r](const auto&) { return r; });
        client.mStartPosition = 0;
        client.Get(Url(c.target), {});
        ASSERT_TRUE(client.mResponseOk) << c.target;
        EXPECT_EQ(client.mFileExtension, c.extension) << c.target << " " << (c.disposition ? c.disposition : "");
        std::ostringstream body;
        Drain(client, body);
    }
}

TEST_F(HttpClientTest, SemicolonsAreEncodedAndTheQueryKept)
{
    server.SetFallback([](const auto&) { return HttpsReply::File("{}"); });
    client.Get(Url("/api/resources/soft/A;B;1234/linux/latest?x=1&y=2"), {});
    ASSERT_TRUE(client.mResponseOk);
    EXPECT_EQ(server.LastRequest()->target, "/api/resources/soft/A%3BB%3B1234/linux/latest?x=1&y=2");
    EXPECT_EQ(log.Count("Request URI: /api/resources/soft/A%3BB%3B1234/linux/latest?x=1&y=2"), 1);
}

TEST_F(HttpClientTest, ProgressOfANewRequestStartsFromItsOwnStart)
{
    server.Set("/big.bin", HttpsReply::File(PatternBytes(200000)));
    server.Set("/small.bin", HttpsReply::File(PatternBytes(20000)));
    struct Case
    {
        const char* target;
        int64_t start;
        double atHead;
    };
    const Case cases[] = {{"/big.bin", 0, 0.0}, {"/small.bin", 0, 0.0}, {"/small.bin", 5000, 0.25}};
    for (const auto& c : cases)
    {
        client.mStartPosition = c.start;
        client.Get(Url(c.target), {});
        ASSERT_TRUE(client.mResponseOk);
        EXPECT_DOUBLE_EQ(client.mProgress.load(), c.atHead) << c.target << " " << c.start;
        EXPECT_EQ(client.mPosition.load(), c.start);
        std::stringstream body(std::string(static_cast<std::size_t>(c.start), '\0'),
                               std::ios::in | std::ios::out | std::ios::binary);
        body.seekp(c.start);
        Drain(client, body);
        EXPECT_DOUBLE_EQ(client.mProgress.load(), 1.0);
    }
}

TEST_F(HttpClientTest, BodyWithoutLengthEndsWithTheConnection)
{
    HttpsReply r = HttpsReply::File(PatternBytes(50000));
    r.sendContentLength = false;
    server.Set("/nolength", r);
    client.mStartPosition = 0;
    client.Get(Url("/nolength"), {});
    ASSERT_TRUE(client.mResponseOk);
    EXPECT_EQ(client.mContentLength.load(), -1);
    EXPECT_EQ(log.CountAt("warning", "ContentLength not found in response of request /nolength"), 1);
    std::ostringstream body;
    int64_t largest = 0;
    while (client.HasBytesToRead())
    {
        largest = std::max(largest, client.ReadBytes(body));
        EXPECT_EQ(client.mProgress.load(), 0.0);
    }
    EXPECT_EQ(client.mResult.load(), kHttpComplete);
    EXPECT_EQ(body.str(), *r.body);
    EXPECT_LE(largest, 8192);
    EXPECT_EQ(client.mNbBytes, 50000);
}

TEST_F(HttpClientTest, CutConnectionIsAnInterruption)
{
    HttpsReply r = HttpsReply::File(PatternBytes(100000));
    r.cutAfter = 40000;
    server.Set("/cut", r);
    client.mStartPosition = 0;
    client.Get(Url("/cut"), {});
    ASSERT_TRUE(client.mResponseOk);
    std::ostringstream body;
    Drain(client, body);
    EXPECT_EQ(client.mResult.load(), kHttpInterrupted);
    EXPECT_EQ(body.str(), r.body->substr(0, 40000));
    EXPECT_EQ(log.CountAt("warning", "HttpClient::HasBytesToRead: Error"), 1);
}

TEST_F(HttpClientTest, BodyAboveItsLengthIsCutAtTheLength)
{
    HttpsReply r = HttpsReply::File(PatternBytes(200000));
    r.declaredLength = 1000;
    server.Set("/long", r);
    client.mStartPosition = 0;
    client.Get(Url("/long"), {});
    ASSERT_TRUE(client.mResponseOk);
    std::ostringstream body;
    Drain(client, body);
    EXPECT_EQ(client.mResult.load(), kHttpComplete);
    EXPECT_EQ(body.str(), r.body->substr(0, 1000));
}

TEST_F(HttpClientTest, WholeFileAnswerToARangeStartsOver)
{
    HttpsReply r = HttpsReply::File(PatternBytes(20000));
    r.honourRange = false;
    server.Set("/whole", r);
    client.mStartPosition = 5000;
    client.Get(Url("/whole"), {});
    ASSERT_TRUE(client.mResponseOk);
    EXPECT_EQ(client.mStartPosition, 0);
    EXPECT_EQ(client.mContentLength.load(), 20000);
}

TEST_F(HttpClientTest, UserInformationSendsBasicCredentialsAndLogsOnlyTheUser)
{
    server.Set("/auth", HttpsReply::File("ok"));
    client.mStartPosition = 0;
    client.Get("https://alice:s3cret@127.0.0.1:" + std::to_string(server.Port()) + "/auth", {});
    ASSERT_TRUE(client.mResponseOk);
    EXPECT_EQ(server.LastRequest()->headers.at("authorization"), "Basic YWxpY2U6czNjcmV0");
    EXPECT_EQ(log.Count("Authenticate with alice"), 1);
    EXPECT_FALSE(log.Contains("s3cret"));
}

TEST_F(HttpClientTest, UnreachableServerIsAConnectionFailure)
{
    std::string url;
    {
        HttpsTestServer gone;
        url = gone.BaseUrl() + "/x";
    }
    client.Get(url, {});
    EXPECT_FALSE(client.mResponseOk);
    EXPECT_EQ(client.mResult.load(), kHttpConnectionFailed);
    EXPECT_EQ(log.CountAt("error", "Error connecting to " + url + ": "), 1);
}

} // namespace
