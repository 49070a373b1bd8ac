#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <openssl/ssl.h>

#include <Poco/Net/Context.h>
#include <Poco/Net/SSLManager.h>

#include "UpdateTestSupport.h"
#include "testsupport/HttpsTestServer.h"
#include "updatemanager/Constants.h"
#include "updatemanager/HttpClient.h"
#include "updatemanager/SSLContextInitializer.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;

namespace {

TEST(Tls, OnlyTheTrustedServerUnderItsOwnNameIsAccepted)
{
    struct Case
    {
        const char* what;
        HttpsTestServer::Options options;
        bool localhost; // ask for "localhost" in place of 127.0.0.1
        bool accepted;
        int rejectionLines;
    };
    const Case cases[] = {
        {"trusted, by address", {HttpsTestServer::Identity::Valid, false}, false, true, 0},
        {"trusted, by name", {HttpsTestServer::Identity::Valid, false}, true, true, 0},
        {"self-signed", {HttpsTestServer::Identity::SelfSigned, false}, false, false, 1},
        {"self-signed, by name", {HttpsTestServer::Identity::SelfSigned, false}, true, false, 1},
        {"another host's certificate", {HttpsTestServer::Identity::WrongHost, false}, false, false, 1},
        {"TLS 1.1 only", {HttpsTestServer::Identity::Valid, true}, false, false, 0},
    };
    for (const auto& c : cases)
    {
        HttpsTestServer server(c.options);
        server.Set("/f", HttpsReply::File("content"));
        LogCapture log;
        HttpClient client;
        client.Get((c.localhost ? server.LocalhostUrl() : server.BaseUrl()) + "/f", {});
        EXPECT_EQ(client.mResponseOk, c.accepted) << c.what;
        if (c.accepted)
        {
            std::ostringstream body;
            while (client.HasBytesToRead())
                client.ReadBytes(body);
            EXPECT_EQ(body.str(), "content") << c.what;
        }
        else
        {
            EXPECT_EQ(client.mResult.load(), kHttpConnectionFailed) << c.what;
            EXPECT_EQ(log.CountAt("error", "Error connecting to "), 1) << c.what;
            // No request reached the server's HTTP layer.
            EXPECT_TRUE(server.Requests().empty()) << c.what;
        }
        EXPECT_EQ(log.CountAt("error", "Rejected certificate: "), c.rejectionLines) << c.what << "\n" << log.All();
        if (c.rejectionLines > 0 && c.options.identity == HttpsTestServer::Identity::SelfSigned)
        {
            EXPECT_TRUE(log.Contains("common name: localhost")) << c.what;
            EXPECT_TRUE(log.Contains(", not before: ")) << c.what;
        }
    }
}

TEST(Tls, TheContextIsInstalledOnceWithStrictSettings)
{
    HttpClient first;
    ASSERT_TRUE(Poco::Korvane::SSLContextInitializer::ContextInstalled());
    const Poco::Net::Context::Ptr context = Poco::Net::SSLManager::instance().defaultClientContext();
    {
        LogCapture log;
        Poco::Korvane::SSLContextInitializer again;
        HttpClient second;
        EXPECT_EQ(Poco::Net::SSLManager::instance().defaultClientContext().get(), context.get());
        EXPECT_FALSE(log.Contains("TLS: client context installed"));
    }
    SSL_CTX* ctx = context->sslContext();
    EXPECT_EQ(SSL_CTX_get_min_proto_version(ctx), TLS1_2_VERSION);
    EXPECT_NE(SSL_CTX_get_verify_mode(ctx) & SSL_VERIFY_PEER, 0);
    EXPECT_TRUE(context->extendedCertificateVerificationEnabled());

    SSL* ssl = SSL_new(ctx);
    ASSERT_NE(ssl, nullptr);
    STACK_OF(SSL_CIPHER)* ciphers = SSL_get1_supported_ciphers(ssl);
    ASSERT_NE(ciphers, nullptr);
    EXPECT_GT(sk_SSL_CIPHER_num(ciphers), 0);
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i)
    {
        const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(ciphers, i);
        const std::string name = SSL_CIPHER_get_name(cipher);
        for (const char* weak : {"NULL", "RC4", "MD5", "DES-CBC3", "3DES", "ADH", "AECDH", "EXP", "anon"})
            EXPECT_EQ(name.find(weak), std::string::npos) << name;
        EXPECT_NE(SSL_CIPHER_get_auth_nid(cipher), NID_auth_null) << name;
    }
    sk_SSL_CIPHER_free(ciphers);
    SSL_free(ssl);
}

// The test CA is trusted only because the test program names it in the
// CA-file setting: a process without the setting refuses the same server.
// Run in a child process, since the TLS context is made once per process.
TEST(TlsWithoutCaSetting, TheTestServerIsRefused)
{
    if (std::getenv("QV_UPDATE_TEST_CHILD_WITHOUT_CA") == nullptr)
        GTEST_SKIP() << "runs inside TlsTrust.OnlyTheCaFileSettingTrustsTheTestCa";
    ASSERT_EQ(std::getenv(kTrustedCaFileSetting), nullptr);
    HttpsTestServer server;
    server.Set("/f", HttpsReply::File("content"));
    LogCapture log;
    HttpClient client;
    client.Get(server.BaseUrl() + "/f", {});
    EXPECT_FALSE(client.mResponseOk);
    EXPECT_EQ(client.mResult.load(), kHttpConnectionFailed);
    EXPECT_EQ(log.CountAt("error", "Rejected certificate: "), 1);
}

TEST(TlsTrust, OnlyTheCaFileSettingTrustsTheTestCa)
{
    if (std::getenv("QV_UPDATE_TEST_CHILD_WITHOUT_CA") != nullptr)
        GTEST_SKIP();
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    TempDir dir;
    const std::string output = dir / "child.txt";
    const std::string command = std::string("QV_UPDATE_TEST_CHILD_WITHOUT_CA=1 '") + self +
                                "' --gtest_filter=TlsWithoutCaSetting.* > '" + output + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(ReadBytes(output).find("[       OK ] TlsWithoutCaSetting.TheTestServerIsRefused"), std::string::npos)
        << ReadBytes(output);
}

} // namespace
