#pragma once
// How the editor's displays reach the engine's feedback streams. A stream
// parameter's value is meant to be the 8-byte address of one of the
// controller's streams, but a preset, the host state or automation can give
// it any bytes: a display never reads through those bytes. It asks the
// controller's lookup, on the message thread (where the streams are made and
// resized), which answers only for an address that is one of its live
// streams; anything else is an unbound stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// The consumer side of one engine feedback stream: its sample ring and its
// rate. The audio thread is the ring's only producer; the caller (a display's
// timer on the message thread) its only consumer.
class IFeedbackStreamReader
{
public:
    virtual ~IFeedbackStreamReader() = default;
    virtual float GetSampleRate() const = 0;
    // Samples waiting in the ring.
    virtual size_t GetAvailable() const = 0;
    // Copies up to n waiting samples in order; the number copied.
    virtual size_t Read(float* destination, size_t n) = 0;
    // Throws away everything waiting.
    virtual void Discard() = 0;
};

// The controller's live streams, by the bytes of a stream parameter.
class IFeedbackStreamLookup
{
public:
    virtual ~IFeedbackStreamLookup() = default;
    // The live stream whose address the first 8 bytes hold; null for fewer
    // bytes or an address that is none of the live streams. Message thread.
    virtual IFeedbackStreamReader* FindFeedbackStream(DataView bytes) = 0;
    // Whether a stream found earlier is still live (streams go away when the
    // engine's streams are resized). Message thread.
    virtual bool IsLiveFeedbackStream(const IFeedbackStreamReader* stream) const = 0;
};

// The address a stream parameter's bytes hold; 0 for a null block or fewer
// than 8 bytes. Never dereferenced.
inline uint64_t StreamAddressOf(DataView bytes)
{
    if (bytes.data == nullptr || bytes.size < 8)
        return 0;
    uint64_t address = 0;
    std::memcpy(&address, bytes.data, sizeof address);
    return address;
}

// The stream a parameter is bound to: null unless the parameter is a stream
// parameter whose bytes the lookup knows.
inline IFeedbackStreamReader* ResolveStreamParam(IFeedbackStreamLookup* lookup, const IParameterController* param)
{
    if (lookup == nullptr || param == nullptr || !param->IsStreamParam())
        return nullptr;
    const DataView bytes = param->GetData();
    if (StreamAddressOf(bytes) == 0)
        return nullptr;
    return lookup->FindFeedbackStream(bytes);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
