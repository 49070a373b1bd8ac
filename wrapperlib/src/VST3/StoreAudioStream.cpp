/*
 * Plays a remote file as a seekable stream by pulling the body of one request at a time through a
 * single chunk buffer. Open must succeed first, since it alone sets the total length; reads then
 * drain mPending and refill it when it runs dry. Between calls mPosition is the file offset of the
 * byte at mPendingOffset, so the two move together. A seek either steps within the buffer or
 * replaces the request.
 */
#include "wrapperlib/VST3/StoreAudioStream.h"

#include <algorithm>
#include <cstring>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kPreviewChannel = "soundstore";
}

StoreAudioStream::StoreAudioStream(std::string url) : mUrl(std::move(url)) {}

StoreAudioStream::~StoreAudioStream() = default;

bool StoreAudioStream::Open()
{
    if (!RequestFrom(0))
        return false;
    // Taken only from the request at 0: the body of a later Range request may be just the rest of
    // the file.
    mTotalLength = mRequest.BodyLength();
    if (mTotalLength < 0)
    {
        CLog::Log(kPreviewChannel, kLogError, "Store preview not played: no length in the answer for ", mUrl);
        return false;
    }
    return true;
}

bool StoreAudioStream::RequestFrom(juce::int64 position)
{
    mPending.clear();
    mPendingOffset = 0;
    std::string failure;
    if (!mRequest.Get(mUrl, position, failure))
    {
        CLog::Log(kPreviewChannel, kLogError, "Store preview not fetched from ", mUrl, ": ", failure);
        mPosition = position;
        return false;
    }
    // A server that ignores the Range sends the whole file again: what lies
    // before the position asked for is skipped.
    mPosition = mRequest.BodyStart();
    // With position 1000, a body starting at 0 and chunks of 600 bytes, the steps are 600 and 400,
    // which leaves 200 bytes pending at offset 400.
    while (mPosition < position)
    {
        if (!FillPending())
            return false;
        const auto step = static_cast<std::size_t>(
            std::min<juce::int64>(position - mPosition, static_cast<juce::int64>(mPending.size() - mPendingOffset)));
        mPendingOffset += step;
        mPosition += static_cast<juce::int64>(step);
    }
    return true;
}

bool StoreAudioStream::FillPending()
{
    if (mPendingOffset < mPending.size())
        return true;
    mPending = mRequest.ReadChunk();
    mPendingOffset = 0;
    return !mPending.empty();
}

bool StoreAudioStream::isExhausted()
{
    // Short of the known end this may fetch a chunk, which stays pending and leaves mPosition
    // alone.
    return (mTotalLength >= 0 && mPosition >= mTotalLength) || !FillPending();
}

int StoreAudioStream::read(void* destination, int maxBytes)
{
    int done = 0;
    auto* out = static_cast<char*>(destination);
    // A body that ends early gives a short count, or 0.
    while (done < maxBytes && FillPending())
    {
        const auto n = std::min(static_cast<std::size_t>(maxBytes - done), mPending.size() - mPendingOffset);
        std::memcpy(out + done, mPending.data() + mPendingOffset, n);
        mPendingOffset += n;
        done += static_cast<int>(n);
        mPosition += static_cast<juce::int64>(n);
    }
    return done;
}

bool StoreAudioStream::setPosition(juce::int64 newPosition)
{
    if (newPosition < 0 || (mTotalLength >= 0 && newPosition > mTotalLength))
        return false;
    if (newPosition == mPosition)
        return true;
    // Forward within what was read already: no new request.
    if (newPosition > mPosition &&
        newPosition - mPosition <= static_cast<juce::int64>(mPending.size() - mPendingOffset))
    {
        mPendingOffset += static_cast<std::size_t>(newPosition - mPosition);
        mPosition = newPosition;
        return true;
    }
    // Every backward seek comes here, even to bytes still in mPending.
    return RequestFrom(newPosition);
}

std::unique_ptr<juce::InputStream> StoreAudioStreamFactory::createStream(const juce::URL& url, int connectionTimeoutMs)
{
    (void)connectionTimeoutMs; // the client's own time limit holds for every store request
    auto stream = std::make_unique<StoreAudioStream>(url.toString(true).toStdString());
    if (!stream->Open())
        return nullptr;
    return stream;
}

} // namespace Korvane::WrapperLib
