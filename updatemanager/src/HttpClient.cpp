#include "updatemanager/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPBasicCredentials.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/URI.h>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"

namespace Korvane::UpdateManager {

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The scheme written before "://", or empty when the text has none.
std::string SchemeOf(const std::string& url)
{
    const std::size_t sep = url.find("://");
    if (sep == std::string::npos || sep == 0)
        return {};
    for (std::size_t i = 0; i < sep; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.'))
            return {};
    }
    return url.substr(0, sep);
}

std::string HeadText(const Poco::Net::HTTPResponse& response)
{
    std::string text = response.getVersion() + " " + std::to_string(static_cast<int>(response.getStatus())) + " " +
                       response.getReason() + "\r\n";
    for (const auto& [name, value] : response)
        text += name + ": " + value + "\r\n";
    return text + "\r\n";
}

} // namespace

HttpClient::HttpClient() : mSession(new Poco::Net::HTTPClientSession(std::string(), 0)) {}

HttpClient::~HttpClient() = default;

Poco::Net::HTTPClientSession* HttpClient::CreateSession(bool secure, const std::string& host, uint16_t port)
{
    if (!secure)
        return new Poco::Net::HTTPClientSession(host, port);
    // Only the context installed by the TLS set-up is used: never a default
    // one made from the library's own settings.
    if (!Poco::Korvane::SSLContextInitializer::ContextInstalled())
        throw Poco::Net::SSLContextException("no TLS client context is installed");
    auto* session = new Poco::Net::HTTPSClientSession(host, port,
                                                      Poco::Net::SSLManager::instance().defaultClientContext());
    session->setKeepAlive(true);
    return session;
}

std::string HttpClient::PlainExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return {};
    const std::string ext = fileName.substr(dot);
    if (ext.size() < 2 || ext.size() > 11)
        return {};
    for (std::size_t i = 1; i < ext.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(ext[i])))
            return {};
    return ext;
}

std::string HttpClient::RequestTarget(const std::string& pathAndQuery)
{
    std::string target;
    target.reserve(pathAndQuery.size() + 8);
    for (char c : pathAndQuery)
    {
        if (c == ';')
            target += "%3B";
        else
            target += c;
    }
    return target.empty() ? "/" : target;
}

void HttpClient::CloseSocket()
{
    if (mSession)
        mSession->reset();
}

std::string HttpClient::ReadBodyForLog()
{
    std::string body;
    if (mInputStream == nullptr)
        return body;
    while (body.size() < kMaxLoggedBodyBytes && mInputStream->good())
    {
        const std::size_t want = std::min(mBuffer.size(), kMaxLoggedBodyBytes - body.size());
        mInputStream->read(mBuffer.data(), static_cast<std::streamsize>(want));
        const std::streamsize n = mInputStream->gcount();
        if (n <= 0)
            break;
        body.append(mBuffer.data(), static_cast<std::size_t>(n));
    }
    if (body.size() >= kMaxLoggedBodyBytes && mInputStream->good() && mInputStream->peek() != EOF)
    {
        // The rest of a long answer is neither read nor kept.
        body += "\n[... body cut at " + std::to_string(kMaxLoggedBodyBytes) + " bytes]";
        CloseSocket();
    }
    mInputStream = nullptr;
    return body;
}

void HttpClient::Get(const std::string& url, const std::map<std::string, std::string>& headers)
{
    mResult.store(kHttpNone);
    mProgress.store(0.0);
    mNbBytes = 0;
    // The caller's stream stands at the start position: progress is measured
    // from there, never from the end of the previous file.
    mPosition.store(mStartPosition);
    mResponseOk = false;
    mStatus = 0;
    mFailure.clear();
    if (mInputStream != nullptr)
    {
        // The last body was left unread: its bytes must not be taken for the
        // next answer's.
        mInputStream = nullptr;
        CloseSocket();
    }

    std::string fullUrl = url;
    const std::string scheme = SchemeOf(url);
    if (scheme.empty())
        fullUrl = std::string(kDefaultUrlScheme) + "://" + url;
    else if (!StartsWithNoCase(url, "https://"))
    {
        CLog::Log(kCatWeb, kLogError, "Refused request to ", url, ": only https URLs are fetched");
        mFailure = "only https addresses are used";
        mContentLength.store(0);
        mResult.store(kHttpError);
        return;
    }

    Poco::URI uri(fullUrl); // a malformed URL raises Poco::SyntaxException to the caller
    mFileExtension.clear();
    {
        std::vector<std::string> segments;
        uri.getPathSegments(segments);
        if (!segments.empty() && segments.back() != "." && segments.back() != "..")
            mFileExtension = PlainExtension(segments.back());
    }

    const std::string target = RequestTarget(uri.getPathEtc());
    try
    {
        const uint16_t port = uri.getPort();
        if (!mSessionSecure || !mSession || mSession->getHost() != uri.getHost() || mSession->getPort() != port)
        {
            mSession.reset(CreateSession(true, uri.getHost(), port));
            mSessionSecure = true;
        }
        // No time-out is set: the session keeps the library's 30 s to
        // connect and 60 s to send and to receive, so a slow server is
        // waited for.
        CLog::Log(kCatWeb, kLogInfo, "Request URI: ", target);

        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target, Poco::Net::HTTPMessage::HTTP_1_1);
        if (!uri.getUserInfo().empty())
        {
            const std::string& info = uri.getUserInfo();
            const std::size_t colon = info.find(':');
            const std::string user = info.substr(0, colon);
            const std::string password = colon == std::string::npos ? std::string() : info.substr(colon + 1);
            CLog::Log(kCatWeb, kLogDebug, "Authenticate with ", user);
            Poco::Net::HTTPBasicCredentials(user, password).authenticate(request);
        }
        for (const auto& [name, value] : headers)
            request.set(name, value);
        if (mStartPosition >= 1)
            request.set("Range", "bytes=" + std::to_string(mStartPosition) + "-");

        mSession->sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& body = mSession->receiveResponse(response);
        mInputStream = &body;
        if (body.fail())
        {
            mInputStream = nullptr;
            CloseSocket();
            mResult.store(kHttpConnectionFailed);
            mFailure = "the connection failed";
            CLog::Log(kCatWeb, kLogError, "Connection failed.");
            return;
        }
        mStatus = static_cast<int>(response.getStatus());
        if (CLog::GetInstance().IsEnabled(kCatWeb, kLogDebug))
            CLog::Log(kCatWeb, kLogDebug, "Response Header: ", HeadText(response));

        mContentLength.store(response.getContentLength64());
        if (mContentLength.load() == -1)
            CLog::Log(kCatWeb, kLogWarning, "ContentLength not found in response of request ", target);

        mResponseOk = mStatus == 200 || mStatus == 201 || mStatus == 202 || mStatus == 206;
        if (mStatus == 416)
        {
            const std::string& range = response.get("Content-Range"); // absent: NotFoundException
            const std::size_t slash = range.rfind('/');
            if (slash != std::string::npos)
            {
                std::size_t used = 0;
                bool good = false;
                unsigned long long total = 0;
                const std::string tail = range.substr(slash + 1);
                try
                {
                    if (!tail.empty() && std::isdigit(static_cast<unsigned char>(tail[0])))
                    {
                        total = std::stoull(tail, &used);
                        good = used == tail.size() && total <= static_cast<unsigned long long>(INT64_MAX);
                    }
                }
                catch (const std::exception&)
                {
                    good = false;
                }
                if (good)
                {
                    mContentLength.store(static_cast<int64_t>(total) - mStartPosition);
                    mResponseOk = mContentLength.load() == 0;
                    if (mResponseOk)
                        CloseSocket(); // its body is never read: the connection cannot carry the next request
                }
                else
                {
                    CLog::Log(kCatWeb, kLogError, "Bad response header: Content-Range: ", range);
                    mResult.store(kHttpError);
                }
            }
        }
        if (mStatus == 200 && mStartPosition > 0)
        {
            // The server ignored the Range: the body is the whole file.
            CLog::Log(kCatWeb, kLogWarning, "Range of ", mStartPosition, " ignored by the server for ", target,
                      ": the file is fetched again from its start");
            mStartPosition = 0;
        }

        if (!mResponseOk)
        {
            std::string text = HeadText(response);
            text += ReadBodyForLog();
            mResult.store(kHttpError);
            mFailure = "the answer was " + std::to_string(mStatus) + " " + response.getReason();
            CLog::Log(kCatWeb, kLogError, "Request ", target, " failed,\n  response:\n", text);
            return;
        }

        if (response.has("Content-Disposition"))
        {
            const std::string& value = response.get("Content-Disposition");
            std::vector<std::string> pieces;
            std::string piece;
            for (char c : value)
            {
                if (c == ';' || c == ' ')
                {
                    pieces.push_back(piece);
                    piece.clear();
                }
                else
                    piece += c;
            }
            pieces.push_back(piece);
            for (const std::string& p : pieces)
            {
                if (p.rfind("filename=", 0) != 0)
                    continue;
                std::string name = p.substr(9);
                while (!name.empty() && name.front() == '"')
                    name.erase(name.begin());
                while (!name.empty() && name.back() == '"')
                    name.pop_back();
                // Only a plain file name counts, and then only a plain extension.
                const bool plainName = !name.empty() && name.find_first_of("/\\") == std::string::npos &&
                                       name != "." && name != "..";
                const std::string ext = plainName ? PlainExtension(name) : std::string();
                if (!ext.empty())
                    mFileExtension = ext;
                break;
            }
        }
        if (mContentLength.load() != -1)
            mProgress.store(static_cast<double>(mPosition.load()) /
                            static_cast<double>(mContentLength.load() + mStartPosition));
    }
    catch (const Poco::Net::CertificateValidationException& e)
    {
        // A chain that verifies but names another host: rejected like a
        // certificate that fails its chain check.
        CLog::Log(kCatCertificate, kLogError, "Rejected certificate: not valid for the host ", uri.getHost(), " (",
                  e.displayText(), ")");
        CLog::Log(kCatWeb, kLogError, "Error connecting to ", url, ": ", e.displayText());
        mFailure = "the certificate is not valid for " + uri.getHost() + " (" + e.displayText() + ")";
        mResponseOk = false;
        mInputStream = nullptr;
        CloseSocket();
        mResult.store(kHttpConnectionFailed);
    }
    catch (const Poco::TimeoutException& e)
    {
        CLog::Log(kCatWeb, kLogError, "Error connecting to ", url, ": ", e.displayText());
        mFailure = "no answer in time (" + e.displayText() + ")";
        mResponseOk = false;
        mInputStream = nullptr;
        CloseSocket();
        mResult.store(kHttpConnectionFailed);
    }
    catch (const Poco::Exception& e)
    {
        CLog::Log(kCatWeb, kLogError, "Error connecting to ", url, ": ", e.displayText());
        mFailure = e.displayText();
        mResponseOk = false;
        mInputStream = nullptr;
        CloseSocket();
        mResult.store(kHttpConnectionFailed);
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCatWeb, kLogError, "Error connecting to ", url, ": ", e.what());
        mFailure = e.what();
        mResponseOk = false;
        mInputStream = nullptr;
        CloseSocket();
        mResult.store(kHttpConnectionFailed);
    }
}

bool HttpClient::HasBytesToRead()
{
    if (mInputStream == nullptr)
    {
        CLog::Log(kCatDownload, kLogError, "HttpClient::HasBytesToRead no input stream");
        return false;
    }
    const int64_t length = mContentLength.load();
    const bool complete = (length != -1 && mNbBytes >= length) || (length == -1 && mInputStream->peek() == EOF &&
                                                                   mInputStream->eof() && !mInputStream->bad());
    if (complete)
    {
        CLog::Log(kCatDownload, kLogInfo, "HttpClient::HasBytesToRead: Complete", "\n[LOG] ## mNbBytes = ", mNbBytes,
                  "\n[LOG] ## mContentLength = ", length, "\n[LOG] ## mPosition = ", mPosition.load(),
                  "\n[LOG] ## mStartPosition = ", mStartPosition);
        mResult.store(kHttpComplete);
        mInputStream = nullptr;
        return false;
    }
    if (mInputStream->good())
        return true;
    mInputStream = nullptr;
    CloseSocket();
    mResult.store((length == -1 || mPosition.load() >= mStartPosition + length) ? kHttpError : kHttpInterrupted);
    mFailure = "the answer stopped after " + std::to_string(mNbBytes) + " bytes (broken off, or nothing more in time)";
    CLog::Log(kCatDownload, kLogWarning, "HttpClient::HasBytesToRead: Error", "\n[LOG] ## mNbBytes = ", mNbBytes,
              "\n[LOG] ## mContentLength = ", length, "\n[LOG] ## mPosition = ", mPosition.load(),
              "\n[LOG] ## mStartPosition = ", mStartPosition, "\n[LOG] ## mResult = ", mResult.load());
    return false;
}

int64_t HttpClient::ReadBytes(std::ostream& out)
{
    if (mInputStream == nullptr)
        return 0;
    mInputStream->read(mBuffer.data(), static_cast<std::streamsize>(mBuffer.size()));
    const int64_t n = mInputStream->gcount();
    if (n <= 0)
        return n;
    out.write(mBuffer.data(), static_cast<std::streamsize>(n));
    mPosition.store(static_cast<int64_t>(out.tellp()));
    const int64_t length = mContentLength.load();
    if (length != -1)
        mProgress.store(static_cast<double>(mPosition.load()) / static_cast<double>(length + mStartPosition));
    mNbBytes += n;
    return n;
}

} // namespace Korvane::UpdateManager
