/*
 * Runs a small HTTPS server inside the test process, on a loopback port the system picks, with
 * certificates generated on first use. The constructor loads one identity into a TLS context and
 * starts a listener thread, which gives each connection a thread of its own that runs Serve. Serve
 * reads a request head, gets the answer from ReplyFor and sends it whole, ranged, cut short or
 * held midway, as the reply says. mLock guards the script, the fallback, the recorded requests and
 * the connection list; mStopping is the flag by which the destructor ends the loops.
 */
#include "testsupport/HttpsTestServer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Timespan.h>

namespace Korvane::TestSupport {

namespace {

// ---- certificates ----

struct KeyDeleter
{
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter
{
    void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

Key MakeKey()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        throw std::runtime_error("test certificates: no key");
    return key;
}

void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value)
{
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    if (ext == nullptr)
        throw std::runtime_error(std::string("test certificates: bad extension ") + value);
    // X509_add_ext stores a copy, so ext is still ours to free; -1 appends it after the others.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Without an issuer the certificate signs itself: its own name becomes the issuer name and its own
// key signs. altNames is read only when ca is false, so a CA may pass null.
Cert MakeCert(EVP_PKEY* key, const char* commonName, const char* altNames, bool ca, X509* issuer, EVP_PKEY* issuerKey)
{
    static long serial = 1;
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from an hour ago, which tolerates a clock set slightly back, until 30 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quirvel V tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    AddExtension(cert.get(), &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(cert.get(), &ctx, NID_key_usage,
                 ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    // The hash is taken from the public key, so the key has to be set by now. The authority
    // identifier below is copied from the issuer's subject identifier, which is why the CA gets
    // one too.
    AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    if (issuer)
        AddExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    if (!ca)
    {
        AddExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), &ctx, NID_subject_alt_name, altNames);
    }
    // The signature covers the fields and extensions, so they must all be in place by now.
    // X509_sign returns the signature's length, or 0 on failure.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        throw std::runtime_error("test certificates: cannot sign");
    return cert;
}

void WritePem(const std::string& path, X509* cert)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || PEM_write_X509(f, cert) != 1)
        throw std::runtime_error("test certificates: cannot write " + path);
    std::fclose(f);
}

void WritePem(const std::string& path, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("test certificates: cannot write " + path);
    std::fclose(f);
}

// Makes the CA and the three server identities together and removes their folder when destroyed.
// The wrong-host certificate is signed by the CA, so a client that trusts the CA finds only the
// name at fault; the self-signed one carries the right names but has no chain to the CA.
struct CertificateFolder
{
    TestCertificateFiles files;
    CertificateFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qv_test_tls_XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("test certificates: no temporary folder");
        files.folder = tmpl;
        const auto at = [&](const char* name) { return (std::filesystem::path(tmpl) / name).string(); };
        files.caCert = at("ca.pem");
        files.serverCert = at("server.pem");
        files.serverKey = at("server.key");
        files.wrongHostCert = at("wronghost.pem");
        files.wrongHostKey = at("wronghost.key");
        files.selfSignedCert = at("selfsigned.pem");
        files.selfSignedKey = at("selfsigned.key");

        Key caKey = MakeKey();
        Cert ca = MakeCert(caKey.get(), "Quirvel V test CA", nullptr, true, nullptr, nullptr);
        Key serverKey = MakeKey();
        Cert server = MakeCert(serverKey.get(), "localhost", "DNS:localhost,IP:127.0.0.1", false, ca.get(),
                               caKey.get());
        Key wrongKey = MakeKey();
        Cert wrong = MakeCert(wrongKey.get(), "wrong-host.invalid", "DNS:wrong-host.invalid", false, ca.get(),
                              caKey.get());
        Key selfKey = MakeKey();
        Cert self = MakeCert(selfKey.get(), "localhost", "DNS:localhost,IP:127.0.0.1", false, nullptr, nullptr);

        WritePem(files.caCert, ca.get());
        WritePem(files.serverCert, server.get());
        WritePem(files.serverKey, serverKey.get());
        WritePem(files.wrongHostCert, wrong.get());
        WritePem(files.wrongHostKey, wrongKey.get());
        WritePem(files.selfSignedCert, self.get());
        WritePem(files.selfSignedKey, selfKey.get());
    }
    ~CertificateFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(files.folder, ec);
    }
};

// ---- HTTP ----

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Reason(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Offset of an open range "bytes=N-", or none.
std::optional<int64_t> RangeStart(const HttpsRequestRecord& request)
{
    // "bytes=100-" gives 100, and so does "bytes=100-199", as the text after the dash is not read.
    // A suffix range such as "bytes=-5" has its dash at 0 and gives none. The number ends before
    // the first dash, so it is never negative.
    auto it = request.headers.find("range");
    if (it == request.headers.end() || it->second.rfind("bytes=", 0) != 0)
        return std::nullopt;
    const std::string v = it->second.substr(6);
    const std::size_t dash = v.find('-');
    if (dash == std::string::npos || dash == 0)
        return std::nullopt;
    try
    {
        return std::stoll(v.substr(0, dash));
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

} // namespace

const TestCertificateFiles& TestCertificates()
{
    // Built by the first caller while others wait, and kept until the program exits, so the
    // servers of one process share one CA.
    static CertificateFolder folder;
    return folder.files;
}

HttpsReply HttpsReply::File(std::string content)
{
    HttpsReply r;
    // Copies of the reply share this one immutable body, so ReplyFor can hand out a scripted reply
    // without copying a large file.
    r.body = std::make_shared<const std::string>(std::move(content));
    return r;
}

HttpsReply HttpsReply::Status(int status, std::string body)
{
    HttpsReply r = File(std::move(body));
    r.status = status;
    // Keeps Serve's range handling away from a reply with status 200, which it could otherwise
    // turn into a 206 or 416.
    r.honourRange = false;
    return r;
}

struct HttpsTestServer::Impl
{
    Poco::Net::Context::Ptr context;
    std::unique_ptr<Poco::Net::SecureServerSocket> socket;
};

HttpsTestServer::HttpsTestServer() : HttpsTestServer(Options{}) {}

HttpsTestServer::HttpsTestServer(Options options) : mImpl(new Impl)
{
    const TestCertificateFiles& files = TestCertificates();
    std::string cert = files.serverCert;
    std::string key = files.serverKey;
    if (options.identity == Identity::WrongHost)
    {
        cert = files.wrongHostCert;
        key = files.wrongHostKey;
    }
    else if (options.identity == Identity::SelfSigned)
    {
        cert = files.selfSignedCert;
        key = files.selfSignedKey;
    }
    Poco::Net::Context::Params params;
    params.privateKeyFile = key;
    params.certificateFile = cert;
    params.verificationMode = Poco::Net::Context::VERIFY_NONE;
    params.cipherList = options.onlyTls11 ? "DEFAULT:@SECLEVEL=0" : "HIGH:!aNULL";
    mImpl->context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, params);
    if (options.onlyTls11)
    {
        // OpenSSL 3 turns TLS 1.1 down above security level 0, so the level is lowered before both
        // protocol limits are pinned to 1.1. A client that requires 1.2 then finds no common
        // version.
        SSL_CTX* ctx = mImpl->context->sslContext();
        SSL_CTX_set_security_level(ctx, 0);
        SSL_CTX_set_min_proto_version(ctx, TLS1_1_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION);
    }
    // Port 0 lets the system choose a free port, so servers running side by side don't collide.
    // The number is read back before the listener starts, and the URLs are built from it.
    mImpl->socket = std::make_unique<Poco::Net::SecureServerSocket>(Poco::Net::SocketAddress("127.0.0.1", 0), 64,
                                                                    mImpl->context);
    mPort = mImpl->socket->address().port();
    mListener = std::thread([this] {
        while (!mStopping.load())
        {
            try
            {
                // The limit of 5000 microseconds bounds how long an idle listener goes without
                // looking at mStopping.
                if (!mImpl->socket->poll(Poco::Timespan(0, 5000), Poco::Net::Socket::SELECT_READ))
                    continue;
                auto* s = new Poco::Net::SecureStreamSocket(mImpl->socket->acceptConnection());
                std::lock_guard<std::mutex> lock(mLock);
                // The thread owns the socket and deletes it once Serve returns. Finished threads
                // stay in the list until the destructor joins them.
                mConnections.emplace_back([this, s] {
                    Serve(s);
                    delete s;
                });
            }
            catch (const std::exception&)
            {
            }
        }
    });
}

HttpsTestServer::~HttpsTestServer()
{
    // The order matters: the flag ends the loops, and with the listener joined first, no
    // connection can be added after the list is taken.
    mStopping.store(true);
    if (mListener.joinable())
        mListener.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(mLock);
        connections.swap(mConnections);
    }
    // Joined without mLock, since a connection may still need it in ReplyFor. A connection inside
    // hold->Wait() sees mStopping only after that call returns.
    for (auto& t : connections)
        t.join();
    try
    {
        mImpl->socket->close();
    }
    catch (const std::exception&)
    {
    }
}

std::string HttpsTestServer::BaseUrl() const { return "https://127.0.0.1:" + std::to_string(mPort); }
std::string HttpsTestServer::LocalhostUrl() const { return "https://localhost:" + std::to_string(mPort); }

void HttpsTestServer::Set(const std::string& target, HttpsReply reply)
{
    std::lock_guard<std::mutex> lock(mLock);
    mScript[target] = std::move(reply);
}

void HttpsTestServer::SetFallback(std::function<HttpsReply(const HttpsRequestRecord&)> fallback)
{
    std::lock_guard<std::mutex> lock(mLock);
    mFallback = std::move(fallback);
}

std::vector<HttpsRequestRecord> HttpsTestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mRequests;
}

std::optional<HttpsRequestRecord> HttpsTestServer::LastRequest() const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mRequests.empty())
        return std::nullopt;
    return mRequests.back();
}

HttpsReply HttpsTestServer::ReplyFor(const HttpsRequestRecord& request)
{
    std::function<HttpsReply(const HttpsRequestRecord&)> fallback;
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Recorded before the answer is chosen or sent, so a client that has its reply finds its
        // request in Requests(), even one answered with 404.
        mRequests.push_back(request);
        auto it = mScript.find(request.target);
        if (it != mScript.end())
            return it->second;
        fallback = mFallback;
    }
    // Called with mLock released, so the fallback can itself call Set or Requests without a
    // deadlock. It may run on several connection threads at once.
    return fallback ? fallback(request) : HttpsReply::Status(404, "no such file");
}

void HttpsTestServer::Serve(void* raw)
{
    auto& socket = *static_cast<Poco::Net::SecureStreamSocket*>(raw);
    try
    {
        socket.setSendTimeout(Poco::Timespan(0, 200000));
        // Bytes read past one head stay here for the next request on the same connection.
        std::string pending;
        char buffer[4096];
        while (!mStopping.load())
        {
            // One request head.
            std::size_t end;
            bool closed = false;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos)
            {
                if (mStopping.load())
                    return;
                // TLS may hold decrypted bytes that the socket no longer shows as readable, so
                // available() is asked first; poll alone could wait for data that is already here.
                if (socket.available() <= 0 && !socket.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ))
                    continue;
                const int n = socket.receiveBytes(buffer, sizeof buffer);
                if (n <= 0)
                {
                    closed = true;
                    break;
                }
                pending.append(buffer, static_cast<std::size_t>(n));
            }
            if (closed)
                return;
            const std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);

            HttpsRequestRecord request;
            std::size_t lineEnd = head.find("\r\n");
            const std::string first = head.substr(0, lineEnd);
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters
            // from 4: "/a".
            const std::size_t sp1 = first.find(' ');
            const std::size_t sp2 = first.find(' ', sp1 + 1);
            request.method = first.substr(0, sp1);
            request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
            // lineEnd stands at the line break before the next header line. The head was cut
            // before its blank line, so the last header has no break after it: next is then npos
            // and ends the loop.
            while (lineEnd != std::string::npos)
            {
                const std::size_t next = head.find("\r\n", lineEnd + 2);
                const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos
                                                                                            : next - lineEnd - 2);
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos)
                {
                    std::string value = line.substr(colon + 1);
                    while (!value.empty() && value.front() == ' ')
                        value.erase(value.begin());
                    // Names are stored in lower case, which RangeStart relies on; a repeated
                    // header keeps its last value.
                    request.headers[Lower(line.substr(0, colon))] = value;
                }
                lineEnd = next;
            }

            HttpsReply reply = ReplyFor(request);
            std::size_t offset = 0;
            std::size_t size = reply.body->size();
            std::vector<std::pair<std::string, std::string>> headers = reply.headers;
            const auto range = RangeStart(request);
            // With a 1000-byte body, "bytes=400-" gives 206, "bytes 400-999/1000", offset 400 and
            // size 600; "bytes=1000-" gives 416 and no body. An empty body answers even "bytes=0-"
            // with 416.
            if (range && reply.honourRange && reply.status == 200)
            {
                const int64_t total = static_cast<int64_t>(reply.body->size());
                if (*range >= total)
                {
                    reply.status = 416;
                    headers.emplace_back("Content-Range", "bytes */" + std::to_string(total));
                    size = 0;
                }
                else
                {
                    reply.status = 206;
                    headers.emplace_back("Content-Range", "bytes " + std::to_string(*range) + "-" +
                                                              std::to_string(total - 1) + "/" + std::to_string(total));
                    offset = static_cast<std::size_t>(*range);
                    size = reply.body->size() - offset;
                }
            }
            std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                              (reply.reason.empty() ? Reason(reply.status) : reply.reason) + "\r\n";
            for (const auto& [name, value] : headers)
                out += name + ": " + value + "\r\n";
            // Without a length the client knows the end of the body only by the close, and after a
            // cut body it would take the next reply for the missing bytes, so both cases end the
            // connection.
            const bool closeAfter = !reply.sendContentLength || reply.cutAfter.has_value();
            if (reply.sendContentLength)
                out += "Content-Length: " +
                       std::to_string(reply.declaredLength ? *reply.declaredLength : static_cast<int64_t>(size)) +
                       "\r\n";
            if (closeAfter)
                out += "Connection: close\r\n";
            out += "\r\n";

            std::size_t bodyBytes = size;
            // The cut counts from the start of the part being sent, and a negative value is taken
            // as 0. The length header is not reduced: a 1000-byte body cut after 300 still
            // announces 1000, unless declaredLength says otherwise.
            if (reply.cutAfter)
                bodyBytes = std::min(bodyBytes, static_cast<std::size_t>(std::max<int64_t>(*reply.cutAfter, 0)));
            auto sendAll = [&](const char* data, std::size_t n) {
                while (n > 0)
                {
                    if (mStopping.load())
                        throw std::runtime_error("stopping");
                    int sent = 0;
                    try
                    {
                        sent = socket.sendBytes(data, static_cast<int>(std::min<std::size_t>(n, 65536)));
                    }
                    catch (const Poco::TimeoutException&)
                    {
                        // A send gives up after 200 ms so that mStopping is looked at even when
                        // the client reads nothing. The same pointer and length are then tried
                        // again, as OpenSSL expects of a write it could not finish.
                        continue;
                    }
                    if (sent <= 0)
                        throw std::runtime_error("peer closed");
                    data += sent;
                    n -= static_cast<std::size_t>(sent);
                }
            };
            sendAll(out.data(), out.size());
            // With 600 bytes to send and holdAfter at 200, 200 go out, the thread waits on hold,
            // and the other 400 follow. A holdAfter at or past bodyBytes means no wait.
            std::size_t untilHold = bodyBytes;
            if (reply.holdAfter && reply.hold)
                untilHold = std::min(untilHold, static_cast<std::size_t>(std::max<int64_t>(*reply.holdAfter, 0)));
            sendAll(reply.body->data() + offset, untilHold);
            if (untilHold < bodyBytes)
            {
                reply.hold->Wait();
                sendAll(reply.body->data() + offset + untilHold, bodyBytes - untilHold);
            }
            if (closeAfter)
            {
                socket.shutdown();
                return;
            }
        }
    }
    catch (const Poco::Net::SSLException&)
    {
        // A client that rejects the certificate or shares no protocol version surfaces as an
        // SSLException from the socket calls above. This catch has to stand before the one for
        // std::exception, a base class, or it would not be reached.
        mHandshakeFailures.fetch_add(1);
    }
    catch (const std::exception&)
    {
    }
}

} // namespace Korvane::TestSupport
