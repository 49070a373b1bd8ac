#pragma once
// The frame of the device protocol, shared by all transports:
//
//   byte 0     control: bit 0 trailer present, bits 1-3 packet type,
//              bits 4-7 header version (1)
//   bytes 1-3  length of what follows the header, trailer included (24-bit LE)
//   byte 4     flags: keepalive and poll bits of the transport (bits 5-7)
//   payload    the message; with a trailer its last byte is the trailer:
//              bits 7-5 destination id, 4-2 source id, 1 signal, 0 spare
#include <cstddef>
#include <cstdint>

#include "cobwire/Buffer.h"
#include "cobwire/Result.h"

namespace Korvane::Cobwire {

constexpr uint32_t kFrameHeaderSize = 5;
// The header size of each transport: both carry the same frame.
constexpr uint32_t kCobwireUsbInHeaderSize = kFrameHeaderSize;
constexpr uint32_t kCobwireTcpHeaderSize = kFrameHeaderSize;
constexpr uint8_t kFrameVersion = 1;
constexpr uint8_t kPacketTypeProtobuf = 0;
constexpr uint8_t kPacketTypeRaw = 1;
constexpr uint8_t kUnspecifiedId = 7;

// Byte 4 carries the transport's own bits (bits 5-7; bits 0-4 are 0). Which
// bit means what depends on the transport and the direction:
//   USB host to device:  bit 7 poll (empty type-1 frame), bit 6 keepalive answer
//   USB device to host:  bit 6 keepalive request, bit 5 reserved
//   TCP role 1 to 2:     bit 7 keepalive request
//   TCP role 2 to 1:     bit 6 keepalive response

struct FrameHeader
{
    uint8_t version = 0;
    uint8_t packetType = 0;
    bool hasTrailer = false;
    uint32_t length = 0;
    uint8_t flags = 0;
};

// ((type & 7) | 8) << 1, plus bit 0 when a trailer follows.
constexpr uint8_t MakeControlByte(uint8_t packetType, bool trailer)
{
    return static_cast<uint8_t>((((packetType & 7u) | 8u) << 1) | (trailer ? 1u : 0u));
}

constexpr uint8_t MakeTrailerByte(uint8_t destinationId, uint8_t sourceId, bool signal, bool spare)
{
    return static_cast<uint8_t>((destinationId << 5) | ((sourceId & 7u) << 2) | ((signal ? 1u : 0u) << 1) |
                                (spare ? 1u : 0u));
}

// Writes the header of the buffer's frame in its header area (which must be
// kFrameHeaderSize bytes) and appends the trailer byte when the buffer has
// one; the payload length then counts the trailer. Returns the number of
// frame bytes from Data(), or 0 when the buffer cannot hold the frame.
uint32_t WriteFrame(Buffer& buffer, uint8_t flags);

// Splits the 5 header bytes (the caller guarantees they are present).
FrameHeader ReadFrameHeader(const uint8_t* bytes);

// Checks of a received frame's first bytes, in this order:
//  - fewer than 5 bytes: kCommunicationError
//    "Invalid packet size (less than header size)"
//  - length above maxPayload, packet type neither 0 nor 1, or a trailer bit
//    with nothing to carry it: kCommunicationError "Header strict checking failed"
//  - version other than 1: kIncompatibleVersion, with no message
// The first two refusals are written as warnings under the caller's
// category; the version refusal is not logged here: the transport that
// meets it tells its listeners of the version.
Result CheckFrameHeader(size_t receivedBytes, const FrameHeader& header, uint32_t maxPayload,
                        std::string_view category = "cobwire");

// Decodes one whole frame (header, payload, trailer) from bytes into the
// buffer: checks the header against the buffer's maximum payload, refuses a
// frame whose byte count differs from what the header announces
// (kCommunicationError "Incomplete frame"), then copies the payload, splits
// off the trailer and stores the packet type. On failure the buffer's
// payload length is 0 and nothing else is meaningful. bytes may be the
// buffer's own Data(), holding a frame collected there: it is then decoded in
// place. The device side of a
// USB link reads with `strict` false: it leaves the version to its caller and
// takes every packet type and a full payload with its trailer, refusing only
// what the buffer cannot hold.
Result ReadFrame(const uint8_t* bytes, size_t count, Buffer& buffer, FrameHeader* headerOut = nullptr,
                 bool strict = true);

} // namespace Korvane::Cobwire
