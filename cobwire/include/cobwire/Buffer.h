#pragma once
// One frame of the device protocol with its metadata: a header area, the
// payload area and one spare byte so that a trailer byte can always follow a
// full payload; plus the trailer fields, the packet type and the transmit
// priority.
#include <cstdint>
#include <ostream>
#include <vector>

namespace Korvane::Cobwire {

class Buffer
{
public:
    static constexpr uint8_t kDefaultPriority = 100;

    // Throws std::domain_error("invalid max payload size") for a maximum
    // payload of 0, and for sizes whose total does not fit in 32 bits.
    Buffer(uint32_t headerSize, uint32_t maxPayloadSize);
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    Buffer(Buffer&&) noexcept = default;
    Buffer& operator=(Buffer&&) noexcept = default;

    uint32_t GetMaxPayloadSize() const { return mMaxPayloadSize; }
    uint32_t GetHeaderSize() const { return mHeaderSize; }

    // Payload length. SetSize refuses (false) a length above the maximum
    // payload plus the one trailer byte.
    uint32_t GetSize() const { return mSize; }
    bool SetSize(uint32_t size);

    // The whole byte area: header, payload, spare byte.
    uint8_t* Data() { return mData.data(); }
    const uint8_t* Data() const { return mData.data(); }
    uint32_t Capacity() const { return static_cast<uint32_t>(mData.size()); }
    // Start of the payload (offset GetHeaderSize()).
    uint8_t* Payload() { return mData.data() + mHeaderSize; }
    const uint8_t* Payload() const { return mData.data() + mHeaderSize; }

    // Trailer fields; meaningful only while HasTrailer().
    bool HasTrailer() const { return mHasTrailer; }
    void SetHasTrailer(bool on) { mHasTrailer = on; }
    uint8_t GetDestinationId() const { return mDestinationId; }
    void SetDestinationId(uint8_t id) { mDestinationId = id; }
    uint8_t GetSourceId() const { return mSourceId; }
    void SetSourceId(uint8_t id) { mSourceId = id; }
    bool GetSignalFlag() const { return mSignalFlag; }
    void SetSignalFlag(bool on) { mSignalFlag = on; }
    bool GetSpareFlag() const { return mSpareFlag; }
    void SetSpareFlag(bool on) { mSpareFlag = on; }

    // 0: protobuf envelope, 1: raw parameter record.
    uint8_t GetPacketType() const { return mPacketType; }
    void SetPacketType(uint8_t type) { mPacketType = type; }
    // Transmit priority; a smaller number is sent earlier.
    uint8_t GetPriority() const { return mPriority; }
    void SetPriority(uint8_t priority) { mPriority = priority; }

private:
    uint32_t mMaxPayloadSize;
    uint32_t mHeaderSize;
    uint32_t mSize = 0;
    std::vector<uint8_t> mData;
    uint8_t mDestinationId = 7;
    uint8_t mSourceId = 7;
    bool mSignalFlag = false;
    bool mSpareFlag = false;
    bool mHasTrailer = false;
    uint8_t mPacketType = 0;
    uint8_t mPriority = kDefaultPriority;
};

// Copies a frame's payload and metadata between buffers of possibly
// different sizes; the caller has checked that the payload fits.
void CopyFrame(const Buffer& from, Buffer& to);

// Frame dump for log lines: "P [5|    12|0] 10 0C 00 00 00 |   |      | 08 01 ..."
std::ostream& operator<<(std::ostream& os, const Buffer& buffer);

} // namespace Korvane::Cobwire
