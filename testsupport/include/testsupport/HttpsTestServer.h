#pragma once
// A scripted HTTPS server on the loopback interface for the tests of the
// update client and its users. It listens on 127.0.0.1 with a port chosen by
// the system, speaks HTTP/1.1 with keep-alive, and answers each request
// target from a script the test sets: status, header fields, body, with or
// without Content-Length, a connection cut after N bytes of body, a declared
// length smaller or larger than the body, Range requests honoured (206/416)
// or ignored (200).
//
// Certificates are made when first asked for (TestCertificates): a test CA,
// a server certificate for "localhost" and 127.0.0.1 signed by it, one for
// another host name signed by it, and a self-signed one that no CA vouches
// for. Clients trust the test CA only through the file TestCertificates()
// names, never through the system's trust store.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/Gate.h"

namespace Korvane::TestSupport {

struct TestCertificateFiles
{
    std::string folder;
    std::string caCert;          // PEM of the test CA: what clients are told to trust
    std::string serverCert;      // localhost + 127.0.0.1, signed by the CA
    std::string serverKey;
    std::string wrongHostCert;   // "wrong-host.invalid" only, signed by the CA
    std::string wrongHostKey;
    std::string selfSignedCert;  // localhost + 127.0.0.1, self-signed
    std::string selfSignedKey;
};

// Made once per process, in a temporary folder removed at exit.
const TestCertificateFiles& TestCertificates();

struct HttpsReply
{
    int status = 200;
    std::string reason;                                  // empty: the usual reason phrase
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
    bool sendContentLength = true;                        // false: the body ends when the connection closes
    std::optional<int64_t> declaredLength;                // Content-Length value in place of the body's size
    std::optional<int64_t> cutAfter;                      // close the connection after this many body bytes
    bool honourRange = true;                              // false: a Range request gets the whole file with 200
    // After holdAfter body bytes the server waits on hold (opened by the test).
    std::optional<int64_t> holdAfter;
    std::shared_ptr<Gate> hold;

    static HttpsReply File(std::string content);
    static HttpsReply Status(int status, std::string body = {});
};

struct HttpsRequestRecord
{
    std::string method;
    std::string target; // as received, percent-encoding kept
    std::map<std::string, std::string> headers; // names in lower case
};

class HttpsTestServer
{
public:
    enum class Identity
    {
        Valid,      // the CA-signed localhost certificate
        WrongHost,  // CA-signed, for another host name
        SelfSigned, // chains to nothing the client trusts
    };
    struct Options
    {
        Identity identity = Identity::Valid;
        bool onlyTls11 = false; // the server speaks TLS 1.1 and nothing else
    };

    HttpsTestServer();
    explicit HttpsTestServer(Options options);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    uint16_t Port() const { return mPort; }
    // "https://127.0.0.1:<port>" (and with "localhost" as host).
    std::string BaseUrl() const;
    std::string LocalhostUrl() const;

    // Script of a request target (path and query, as the client sends it).
    void Set(const std::string& target, HttpsReply reply);
    // Answers every target the script does not name.
    void SetFallback(std::function<HttpsReply(const HttpsRequestRecord&)> fallback);

    std::vector<HttpsRequestRecord> Requests() const;
    std::optional<HttpsRequestRecord> LastRequest() const;
    int HandshakeFailures() const { return mHandshakeFailures.load(); }

private:
    struct Impl;
    void Serve(void* socket);
    HttpsReply ReplyFor(const HttpsRequestRecord& request);

    std::unique_ptr<Impl> mImpl;
    uint16_t mPort = 0;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mHandshakeFailures{0};
    mutable std::mutex mLock;
    std::map<std::string, HttpsReply> mScript;
    std::function<HttpsReply(const HttpsRequestRecord&)> mFallback;
    std::vector<HttpsRequestRecord> mRequests;
    std::thread mListener;
    std::vector<std::thread> mConnections;
};

} // namespace Korvane::TestSupport
