/*
 * Requests a URL from a given start position and, once Get has succeeded, hands out the body piece
 * by piece through ReadChunk, where an empty string means that nothing is left.
 */
#include "wrapperlib/VST3/StoreHttpRequest.h"

#include <exception>
#include <sstream>

#include "updatemanager/HttpClient.h"

namespace Korvane::WrapperLib {

struct StoreHttpRequest::Impl
{
    UpdateManager::HttpClient client;
    bool bodyOpen = false;
};

StoreHttpRequest::StoreHttpRequest() : mImpl(std::make_unique<Impl>()) {}

StoreHttpRequest::~StoreHttpRequest() = default;

bool StoreHttpRequest::Get(const std::string& url, int64_t position, std::string& failure)
{
    UpdateManager::HttpClient& client = mImpl->client;
    // Cleared before the request, so after a failed Get ReadChunk returns empty at once instead of
    // reading on in an earlier body.
    mImpl->bodyOpen = false;
    client.mStartPosition = position;
    try
    {
        client.Get(url, {});
    }
    catch (const std::exception& e)
    {
        failure = e.what();
        return false;
    }
    if (!client.mResponseOk)
    {
        failure = client.mFailure.empty() ? std::string("no accepted answer") : client.mFailure;
        return false;
    }
    mImpl->bodyOpen = true;
    return true;
}

int64_t StoreHttpRequest::BodyStart() const { return mImpl->client.mStartPosition; }

int64_t StoreHttpRequest::BodyLength() const { return mImpl->client.mContentLength.load(); }

std::string StoreHttpRequest::ReadChunk()
{
    UpdateManager::HttpClient& client = mImpl->client;
    while (mImpl->bodyOpen)
    {
        if (!client.HasBytesToRead())
        {
            mImpl->bodyOpen = false;
            break;
        }
        std::ostringstream chunk;
        // A read of zero bytes goes round the loop again: returning its empty string would look
        // like the end of the body.
        if (client.ReadBytes(chunk) > 0)
            return chunk.str();
    }
    return {};
}

} // namespace Korvane::WrapperLib
