#pragma once
// The AAX layer's MIDI nodes and transport, as a render procedure reads them
// from its context: a node gives this call's packets and, for a transport
// node, the host's transport. Both stay valid for the render call only and
// are called on the audio thread (no allocation, no lock).
#include <cstdint>

#include "platform/AAXTypes.h"

struct AAX_CMidiPacket
{
    uint32_t mTimestamp = 0; // frame offset within the call
    uint32_t mLength = 0;    // bytes used in mData
    unsigned char mData[4] = {0, 0, 0, 0};
    bool mIsImmediate = false;
};

struct AAX_CMidiStream
{
    uint32_t mBufferSize = 0; // packets in mBuffer
    AAX_CMidiPacket* mBuffer = nullptr;
};

class AAX_ITransport
{
public:
    virtual AAX::Result GetCurrentTempo(double* bpm) const = 0;
    virtual AAX::Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual AAX::Result IsTransportPlaying(bool* playing) const = 0;
    virtual AAX::Result GetCurrentNativeSampleLocation(int64_t* sampleLocation) const = 0;
    // Ticks (960000 per quarter note).
    virtual AAX::Result GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual AAX::Result GetCustomTickPosition(int64_t* ticks, int64_t sampleLocation) const = 0;

protected:
    ~AAX_ITransport() = default;
};

class AAX_IMIDINode
{
public:
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    // Null for nodes that are not transport nodes.
    virtual AAX_ITransport* GetTransport() = 0;
    // An outgoing packet of a local output node (audio thread).
    virtual AAX::Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;

protected:
    ~AAX_IMIDINode() = default;
};
