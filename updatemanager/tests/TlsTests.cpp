/*
 * Tests the client side of TLS against a local HTTPS server: which certificates and protocol
 * versions are accepted, how the process-wide context is set up, and where its trust file can be
 * written. The context is made once per process, so the cases that need another environment run
 * this same binary again as a child through std::system, steered by environment variables and a
 * test filter. The child tests skip when their variable is absent, and the parent tests skip when
 * a child variable they check is set. The parents read the child's output file to confirm that the
 * test really ran.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <openssl/ssl.h>

#include <Poco/Net/Context.h>
#include <Poco/Net/SSLManager.h>

#include "UpdateTestSupport.h"
#include "basictools/Resources.h"
#include "testsupport/HttpsTestServer.h"
#include "updatemanager/Constants.h"
#include "updatemanager/HttpClient.h"
#include "updatemanager/SSLContextInitializer.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;

namespace {

// A refused certificate and a failed handshake both end in kHttpConnectionFailed, so the number of
// rejection lines tells them apart. The TLS 1.1 server fails on the protocol version before its
// certificate is judged and expects 0 lines, whereas the self-signed one expects 1.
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
        // The capture is made inside the loop so that the counts below belong to one case; one
        // shared capture would add up the lines of earlier cases.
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
    // Holding the Ptr keeps the first context alive. Without it, a replacement could be allocated
    // at the same address and the pointer comparison below would still succeed.
    const Poco::Net::Context::Ptr context = Poco::Net::SSLManager::instance().defaultClientContext();
    {
        LogCapture log;
        Poco::Korvane::SSLContextInitializer again;
        HttpClient second;
        EXPECT_EQ(Poco::Net::SSLManager::instance().defaultClientContext().get(), context.get());
        EXPECT_FALSE(log.Contains("TLS: client context installed"));
        EXPECT_FALSE(log.Contains("TLS: writing the trust file"));
    }
    SSL_CTX* ctx = context->sslContext();
    EXPECT_EQ(SSL_CTX_get_min_proto_version(ctx), TLS1_2_VERSION);
    // The verify mode is a set of flags, so the peer bit is masked out and not compared with the
    // whole value.
    EXPECT_NE(SSL_CTX_get_verify_mode(ctx) & SSL_VERIFY_PEER, 0);
    EXPECT_TRUE(context->extendedCertificateVerificationEnabled());

    SSL* ssl = SSL_new(ctx);
    ASSERT_NE(ssl, nullptr);
    // The list is asked of an SSL object because it depends on the protocol range in force as well
    // as on the cipher string. The caller owns the returned stack and frees it below; the ciphers
    // in it belong to the library.
    STACK_OF(SSL_CIPHER)* ciphers = SSL_get1_supported_ciphers(ssl);
    ASSERT_NE(ciphers, nullptr);
    EXPECT_GT(sk_SSL_CIPHER_num(ciphers), 0);
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i)
    {
        const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(ciphers, i);
        const std::string name = SSL_CIPHER_get_name(cipher);
        for (const char* weak : {"NULL", "RC4", "MD5", "DES-CBC3", "3DES", "ADH", "AECDH", "EXP", "anon"})
            EXPECT_EQ(name.find(weak), std::string::npos) << name;
        // The name check can miss a suite without authentication, so the property itself is tested
        // too. TLS 1.3 suites report NID_auth_any here and pass.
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
    // readlink writes no terminating zero. The zero-filled buffer and the one byte held back from
    // the length keep the path a valid C string even when it fills the space.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    TempDir dir;
    const std::string output = dir / "child.txt";
    const std::string command = std::string("QV_UPDATE_TEST_CHILD_WITHOUT_CA=1 '") + self +
                                "' --gtest_filter=TlsWithoutCaSetting.* > '" + output + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // An exit status of 0 is not enough: a skipped test, or a filter that matches nothing, gives 0
    // as well. The OK line proves that the child ran the test and passed it.
    EXPECT_NE(ReadBytes(output).find("[       OK ] TlsWithoutCaSetting.TheTestServerIsRefused"), std::string::npos)
        << ReadBytes(output);
}


// The trust file's folders, in a fresh process each (the context is made
// once per process). QV_TRUST_TEST_FOLDERS names the folder the child may
// use as its resources folder, or is empty for none; the child's temporary
// folder does not exist, and its profile folder is QV_TRUST_TEST_NO_HOME;
// QV_TRUST_TEST_EXPECT names the folder the trust file is written into, or
// is empty when no folder can take it.
namespace {
// A folder that does not exist counts as 0 files, and subfolders are not searched.
int CountTrustTestFiles(const std::string& folder)
{
    int n = 0;
    if (std::filesystem::exists(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            n += entry.is_regular_file() ? 1 : 0;
    return n;
}
} // namespace

TEST(TlsTrustFileChild, UsesTheNextFolderOrInstallsOnlyTheHandlers)
{
    // Unset and empty mean different things: unset skips the test because this is not the child,
    // while an empty value runs it without setting a resources folder.
    const char* resources = std::getenv("QV_TRUST_TEST_FOLDERS");
    if (resources == nullptr)
        GTEST_SKIP() << "runs inside TlsTrustFile.*";
    if (*resources != '\0')
        Korvane::Resources::GetInstance().SetResourcesFolder(resources);
    HttpsTestServer server;
    server.Set("/f", HttpsReply::File("content"));
    // Only now: the test certificates are written into the temporary folder.
    ::setenv("TMPDIR", std::getenv("QV_TRUST_TEST_NO_TEMP"), 1);
    ::setenv("HOME", std::getenv("QV_TRUST_TEST_NO_HOME"), 1);
    LogCapture log;
    HttpClient client;
    auto& manager = Poco::Net::SSLManager::instance();
    // Both handlers are in place whether or not a context could be made.
    EXPECT_NE(dynamic_cast<Poco::Korvane::MyRejectCertificateHandler*>(manager.clientCertificateHandler().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<Poco::Korvane::MyEmptyPassphraseHandler*>(manager.clientPassphraseHandler().get()),
              nullptr);
    EXPECT_TRUE(manager.privateKeyFactoryMgr().hasFactory("MyEmptyPassphraseHandler"));
    EXPECT_GE(log.CountAt("error", "TLS: no trust file in \"\": cannot open the trust file "), 1) << log.All();
    const std::string expected = std::getenv("QV_TRUST_TEST_EXPECT");
    if (!expected.empty())
    {
        ASSERT_TRUE(Poco::Korvane::SSLContextInitializer::ContextInstalled()) << log.All();
        EXPECT_TRUE(log.Contains("TLS: client context installed with the trust file " + expected)) << log.All();
        // The context holds the certificates; the file is gone.
        EXPECT_EQ(CountTrustTestFiles(expected), 0);
        client.Get(server.BaseUrl() + "/f", {});
        EXPECT_TRUE(client.mResponseOk) << log.All();
    }
    else
    {
        // With no folder to write to there is no context, and the request must then fail on the
        // client's side: the server's request list stays empty, so there was no fallback to weaker
        // settings.
        EXPECT_FALSE(Poco::Korvane::SSLContextInitializer::ContextInstalled());
        EXPECT_FALSE(log.Contains("TLS: client context installed")) << log.All();
        client.Get(server.BaseUrl() + "/f", {});
        EXPECT_FALSE(client.mResponseOk);
        EXPECT_TRUE(server.Requests().empty());
    }
}

TEST(TlsTrustFile, AnUnwritableTemporaryFolderFallsBackToTheResourcesFolder)
{
    if (std::getenv("QV_TRUST_TEST_FOLDERS") != nullptr || std::getenv("QV_UPDATE_TEST_CHILD_WITHOUT_CA") != nullptr)
        GTEST_SKIP();
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    TempDir dir;
    const std::string resources = dir / "resources";
    std::filesystem::create_directories(resources);
    // A profile folder whose path needs more than the narrow lookup's 260
    // bytes.
    const std::string longHome = dir / (std::string(150, 'h') + "/" + std::string(150, 'p'));
    std::filesystem::create_directories(longHome);
    const std::string noHome = dir / "no-such-home";
    struct Case
    {
        const char* what;
        std::string resources;
        std::string home;
        std::string expected;
    };
    // Each case leaves at most one folder that can take the trust file. In the third, the
    // resources folder is empty and the temporary one is missing, so the file has to go into the
    // profile folder, whose path has 301 characters below the test folder alone.
    for (const Case& c : {Case{"resources folder", resources, noHome, resources}, Case{"no usable folder", "", noHome, ""},
                          Case{"a long profile folder", "", longHome, longHome}})
    {
        SCOPED_TRACE(c.what);
        // One output file serves the three runs, because the shell's > empties it before each
        // child writes.
        const std::string output = dir / "child.txt";
        const std::string command = "QV_TRUST_TEST_FOLDERS='" + c.resources + "' QV_TRUST_TEST_NO_TEMP='" + (dir / "no-such-temp") +
                                    "' QV_TRUST_TEST_NO_HOME='" + c.home + "' QV_TRUST_TEST_EXPECT='" + c.expected +
                                    "' '" + self + "' --gtest_filter=TlsTrustFileChild.* > '" + output + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadBytes(output);
        EXPECT_NE(ReadBytes(output).find("[       OK ] TlsTrustFileChild.UsesTheNextFolderOrInstallsOnlyTheHandlers"),
                  std::string::npos)
            << ReadBytes(output);
    }
    EXPECT_EQ(CountTrustTestFiles(resources), 0);
}

} // namespace
