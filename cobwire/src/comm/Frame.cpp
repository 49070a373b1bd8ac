#include "cobwire/Frame.h"

#include <cstring>

namespace Korvane::Cobwire {

namespace {
constexpr const char* kFrameCategory = "cobwire";

void WriteLength(uint8_t* header, uint32_t length)
{
    header[1] = static_cast<uint8_t>(length & 0xFFu);
    header[2] = static_cast<uint8_t>((length >> 8) & 0xFFu);
    header[3] = static_cast<uint8_t>((length >> 16) & 0xFFu);
}
} // namespace

uint32_t WriteFrame(Buffer& buffer, uint8_t flags)
{
    if (buffer.GetHeaderSize() != kFrameHeaderSize || buffer.GetSize() > buffer.GetMaxPayloadSize())
        return 0;
    uint8_t* header = buffer.Data();
    uint32_t n = buffer.GetSize();
    header[0] = MakeControlByte(buffer.GetPacketType(), false);
    WriteLength(header, n);
    header[4] = flags;
    if (buffer.HasTrailer())
    {
        buffer.Payload()[n] = MakeTrailerByte(buffer.GetDestinationId(), buffer.GetSourceId(),
                                              buffer.GetSignalFlag(), buffer.GetSpareFlag());
        ++n;
        buffer.SetSize(n);
        header[0] |= 1u;
        WriteLength(header, n);
    }
    return kFrameHeaderSize + n;
}

FrameHeader ReadFrameHeader(const uint8_t* bytes)
{
    FrameHeader header;
    header.version = static_cast<uint8_t>(bytes[0] >> 4);
    header.packetType = static_cast<uint8_t>((bytes[0] >> 1) & 7u);
    header.hasTrailer = (bytes[0] & 1u) != 0;
    header.length = uint32_t{bytes[1]} | (uint32_t{bytes[2]} << 8) | (uint32_t{bytes[3]} << 16);
    header.flags = bytes[4];
    return header;
}

Result CheckFrameHeader(size_t receivedBytes, const FrameHeader& header, uint32_t maxPayload,
                        std::string_view category)
{
    const auto refuse = [category](const char* text) {
        COBWIRE_LOG(category, 3, text);
        return Result::Reported(Result::kCommunicationError, text);
    };
    if (receivedBytes < kFrameHeaderSize)
        return refuse("Invalid packet size (less than header size)");
    if (header.length > maxPayload || header.packetType > kPacketTypeRaw || (header.hasTrailer && header.length == 0))
        return refuse("Header strict checking failed");
    if (header.version != kFrameVersion)
        return Result(Result::kIncompatibleVersion);
    return Result();
}

Result ReadFrame(const uint8_t* bytes, size_t count, Buffer& buffer, FrameHeader* headerOut, bool strict)
{
    buffer.SetSize(0);
    buffer.SetHasTrailer(false);
    FrameHeader header;
    if (count >= kFrameHeaderSize)
        header = ReadFrameHeader(bytes);
    if (headerOut != nullptr)
        *headerOut = header;
    if (strict)
    {
        Result checked = CheckFrameHeader(count, header, buffer.GetMaxPayloadSize());
        if (!checked.IsOk())
            return checked;
    }
    else if (count < kFrameHeaderSize || header.length > buffer.GetMaxPayloadSize() + 1 ||
             (header.hasTrailer && header.length == 0))
        return Result(Result::kCommunicationError);
    if (count != kFrameHeaderSize + size_t{header.length})
        return COBWIRE_RESULT(kFrameCategory, Result::kCommunicationError, "Incomplete frame");

    uint32_t payload = header.length;
    // A frame collected in the buffer itself (bytes at its header) is
    // decoded where it lies.
    if (payload > 0 && bytes + kFrameHeaderSize != buffer.Payload())
        std::memcpy(buffer.Payload(), bytes + kFrameHeaderSize, payload);
    if (header.hasTrailer)
    {
        --payload;
        const uint8_t trailer = buffer.Payload()[payload];
        buffer.SetDestinationId(static_cast<uint8_t>(trailer >> 5));
        buffer.SetSourceId(static_cast<uint8_t>((trailer >> 2) & 7u));
        buffer.SetSignalFlag((trailer & 2u) != 0);
        buffer.SetSpareFlag((trailer & 1u) != 0);
        buffer.SetHasTrailer(true);
    }
    buffer.SetSize(payload);
    buffer.SetPacketType(header.packetType);
    return Result();
}

} // namespace Korvane::Cobwire
