#pragma once
// The store's previews and demo songs as a seekable stream, fetched through
// the store's HTTPS client (StoreHttpRequest: https only, the certificate
// chain and the host name verified against the store's trusted roots), so
// that a preview is heard only from a server every other store
// request would accept. A seek asks for the rest of the file from the new
// position with a Range request.
#include <cstdint>
#include <memory>
#include <string>

#include <juce_core/juce_core.h>

#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"
#include "wrapperlib/VST3/StoreHttpRequest.h"

namespace Korvane::WrapperLib {

class StoreAudioStream : public juce::InputStream
{
public:
    explicit StoreAudioStream(std::string url);
    ~StoreAudioStream() override;

    // Sends the first request; false (logged with the client's reason) when
    // no answer with a body of known length came.
    bool Open();

    juce::int64 getTotalLength() override { return mTotalLength; }
    bool isExhausted() override;
    int read(void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return mPosition; }
    bool setPosition(juce::int64 newPosition) override;

private:
    bool RequestFrom(juce::int64 position);
    bool FillPending();

    std::string mUrl;
    StoreHttpRequest mRequest;
    std::string mPending;
    std::size_t mPendingOffset = 0;
    juce::int64 mPosition = 0;
    juce::int64 mTotalLength = -1;
};

class StoreAudioStreamFactory : public IStreamFactory
{
public:
    // Null when the address cannot be fetched (refused scheme, untrusted
    // certificate, wrong host name, HTTP error, no length).
    std::unique_ptr<juce::InputStream> createStream(const juce::URL& url, int connectionTimeoutMs) override;
};

} // namespace Korvane::WrapperLib
