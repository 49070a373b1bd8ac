#include "cobwire/Buffer.h"

#include <cstring>

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace Korvane::Cobwire {

Buffer::Buffer(uint32_t headerSize, uint32_t maxPayloadSize) : mMaxPayloadSize(maxPayloadSize), mHeaderSize(headerSize)
{
    if (maxPayloadSize == 0)
        throw std::domain_error("invalid max payload size");
    const uint64_t total = uint64_t{headerSize} + maxPayloadSize + 1;
    if (total > std::numeric_limits<uint32_t>::max())
        throw std::domain_error("invalid max payload size");
    mData.assign(static_cast<size_t>(total), 0);
}

bool Buffer::SetSize(uint32_t size)
{
    if (size > mMaxPayloadSize + 1u)
        return false;
    mSize = size;
    return true;
}

std::ostream& operator<<(std::ostream& os, const Buffer& buffer)
{
    char text[16];
    switch (buffer.GetPacketType())
    {
    case 0:
        os << "P ";
        break;
    case 1:
        os << "R ";
        break;
    default:
        os << "? ";
        break;
    }
    std::snprintf(text, sizeof(text), "%6u", static_cast<unsigned>(buffer.GetSize()));
    os << "[" << buffer.GetHeaderSize() << "|" << text << "|" << (buffer.HasTrailer() ? 1 : 0) << "] ";
    for (uint32_t i = 0; i < buffer.GetHeaderSize(); ++i)
    {
        std::snprintf(text, sizeof(text), "%02x ", buffer.Data()[i]);
        os << text;
    }
    os << "| ";
    if (buffer.HasTrailer())
    {
        os << (buffer.GetSignalFlag() ? "X" : " ") << " | ";
        if (buffer.GetSourceId() == 7)
            os << "?";
        else
            os << static_cast<unsigned>(buffer.GetSourceId());
        os << "->";
        if (buffer.GetDestinationId() == 7)
            os << "?";
        else
            os << static_cast<unsigned>(buffer.GetDestinationId());
        os << " | ";
    }
    else
    {
        os << "  | " << "     | ";
    }
    const uint32_t shown = buffer.GetSize() < 16 ? buffer.GetSize() : 16;
    for (uint32_t i = 0; i < shown; ++i)
    {
        std::snprintf(text, sizeof(text), "%02x ", buffer.Payload()[i]);
        os << text;
    }
    if (buffer.GetSize() > 16)
        os << "... ";
    if (buffer.HasTrailer())
    {
        const uint8_t trailer = static_cast<uint8_t>((buffer.GetDestinationId() << 5) |
                                                     ((buffer.GetSourceId() & 7u) << 2) |
                                                     ((buffer.GetSignalFlag() ? 1u : 0u) << 1) |
                                                     (buffer.GetSpareFlag() ? 1u : 0u));
        std::snprintf(text, sizeof(text), "[%02x]", trailer);
        os << text;
    }
    return os;
}

void CopyFrame(const Buffer& from, Buffer& to)
{
    if (from.GetSize() > 0)
        std::memcpy(to.Payload(), from.Payload(), from.GetSize());
    to.SetSize(from.GetSize());
    to.SetPacketType(from.GetPacketType());
    to.SetPriority(from.GetPriority());
    to.SetHasTrailer(from.HasTrailer());
    to.SetSourceId(from.GetSourceId());
    to.SetDestinationId(from.GetDestinationId());
    to.SetSignalFlag(from.GetSignalFlag());
    to.SetSpareFlag(from.GetSpareFlag());
}

} // namespace Korvane::Cobwire
