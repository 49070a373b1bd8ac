#pragma once
// The update manager's one HTTP client: GET requests over HTTPS only, with an
// optional start offset (a Range request), a classification of the answer,
// the body moved in chunks of 8192 bytes into a stream the caller gives, and
// counters and progress that other threads may read while a transfer runs.
//
// Refused before any connection: a URL whose scheme is not https (a URL
// without a scheme is requested as https). Accepted answers: 200, 201, 202,
// 206, and a 416 that says the file on disk is already complete; redirections
// are not followed and count as failures. A 200 answer to a Range request
// carries the whole file: mStartPosition then becomes 0 and the caller
// rewrites its file from the start.
#include <array>
#include <atomic>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "updatemanager/SSLContextInitializer.h"

namespace Poco::Net {
class HTTPClientSession;
}

namespace Korvane::UpdateManager {

// Outcomes held in HttpClient::mResult.
enum HttpResult : int32_t
{
    kHttpNone = 0,
    kHttpComplete = 1,
    kHttpError = 3,
    kHttpInterrupted = 4,
    kHttpConnectionFailed = 5,
};

class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A new session for host and port: HTTPS on the process's client TLS
    // context when secure, else a plain one (only the placeholder of a new
    // client is plain: Get never asks for one).
    static Poco::Net::HTTPClientSession* CreateSession(bool secure, const std::string& host, uint16_t port);

    // Sends one GET and reads the answer's head.
    void Get(const std::string& url, const std::map<std::string, std::string>& headers);
    // True while body bytes remain.
    bool HasBytesToRead();
    // Moves up to 8192 body bytes into out; the count read.
    int64_t ReadBytes(std::ostream& out);

    // Extension of a file name when it is a plain one (a dot and 1 to 10
    // letters or digits), else empty.
    static std::string PlainExtension(const std::string& fileName);
    // The request target as sent: the URI's encoded path and query, with every
    // ';' percent-encoded.
    static std::string RequestTarget(const std::string& pathAndQuery);

    std::unique_ptr<Poco::Net::HTTPClientSession> mSession;
    bool mSessionSecure = false;
    std::istream* mInputStream = nullptr;
    std::array<char, 8192> mBuffer{};
    int64_t mNbBytes = 0;
    std::atomic<double> mProgress{0.0};
    std::atomic<int64_t> mPosition{0}; // write position in the caller's stream; mStartPosition at each Get
    std::atomic<int32_t> mResult{kHttpNone};
    bool mResponseOk = false;
    std::atomic<int64_t> mContentLength{0};
    int64_t mStartPosition = 0;
    std::string mFileExtension;
    // Status code of the last answer (0 when none arrived).
    int mStatus = 0;
    // Why the last request failed, as the user is told (empty when it did
    // not fail): the connection's error, the time limit, or the answer's
    // status line.
    std::string mFailure;

private:
    void CloseSocket();
    std::string ReadBodyForLog();

    Poco::Korvane::SSLContextInitializer mTls;
};

} // namespace Korvane::UpdateManager
