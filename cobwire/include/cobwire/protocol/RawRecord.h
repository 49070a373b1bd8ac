#pragma once
// The raw parameter record, payload of a frame of packet type 1:
//
//   byte 0  record argument (0 when written here)
//   byte 1  reserved (0 when written here)
//   byte 2  record kind: 3 parameter values, 5 parameter ids
//   byte 3  count, 0 to 12
//   entries, back to back, little-endian:
//     kinds byte: high nibble id kind (0: 16-bit id, 1: 32-bit id),
//                 low nibble value kind (0: signed 16-bit, 1: 4 bytes, 2: text)
//     id (2 or 4 bytes), then the value (2 bytes, 4 bytes, or a length byte
//     and that many text bytes)
#include <array>
#include <cstddef>
#include <cstdint>

#include "cobwire/Buffer.h"
#include "cobwire/Result.h"

namespace Korvane::Cobwire {

struct RawEntry
{
    static constexpr uint8_t kIdKind16 = 0;
    static constexpr uint8_t kIdKind32 = 1;
    static constexpr uint8_t kValueInt16 = 0;
    static constexpr uint8_t kValueBytes4 = 1;
    static constexpr uint8_t kValueText = 2;
    static constexpr size_t kMaxText = 32;

    uint8_t idKind = kIdKind16;
    uint32_t id = 0;
    uint8_t valueKind = kValueInt16;
    int16_t int16Value = 0;
    std::array<uint8_t, 4> bytes4{};
    uint8_t textLength = 0;
    std::array<char, kMaxText + 1> text{}; // zero-terminated
};

struct RawParameterList
{
    static constexpr size_t kMaxEntries = 12;
    uint8_t count = 0;
    std::array<RawEntry, kMaxEntries> entries{};
};

struct RawRecord
{
    static constexpr uint8_t kKindValues = 3;
    static constexpr uint8_t kKindIds = 5;
    static constexpr size_t kPrefixSize = 3;
    // Longest text this side accepts from a peer.
    static constexpr size_t kMaxReceivedText = 31;

    uint8_t argument = 0;
    uint8_t reserved = 0;
    uint8_t kind = kKindValues;
    RawParameterList list;
};

// Bytes the record takes when written.
size_t RawRecordSize(const RawRecord& record);

// Writes the record into the buffer's payload area and sets the payload
// length. Refuses (kInvalidParameter, nothing written) a count above 12, an
// entry of an unknown kind, a text above 32 bytes, or a record larger than
// the buffer's maximum payload.
Result WriteRawRecord(const RawRecord& record, Buffer& buffer);

// Reads a record from received bytes. Every count, kind and length is
// checked against the bytes that remain; false for a kind other than 3 or 5,
// a count above 12, an unknown id or value kind, a text above 31 bytes, or an
// entry that runs past the end. Bytes after the last entry are ignored.
bool ReadRawRecord(const uint8_t* bytes, size_t size, RawRecord& record);

} // namespace Korvane::Cobwire
