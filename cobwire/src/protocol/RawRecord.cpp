/*
 * Converts between RawRecord structures and their packed byte form. A record starts with four
 * bytes for argument, reserved, kind and count, followed by that many entries; an entry is one
 * byte holding the ID and value kinds, a little-endian ID of two or four bytes, and the value.
 * WriteRawRecord checks the entries and the total size before it writes, while ReadRawRecord
 * checks the bytes left before each read. EntrySize, the writing loop and the reading loop must
 * agree on this layout.
 */
#include "cobwire/protocol/RawRecord.h"

#include <cstring>

namespace Korvane::Cobwire {

namespace {
constexpr const char* kRawRecordCategory = "cobwire.protocol";

// An int16 under a 16-bit ID takes 1 + 2 + 2 = 5 bytes; the text "abc" under a 32-bit ID takes 1 +
// 4 + 1 + 3 = 9. Unknown value kinds are counted as text, so the result is meaningful only for
// entries that pass EntryValid.
size_t EntrySize(const RawEntry& e)
{
    const size_t id = e.idKind == RawEntry::kIdKind16 ? 2 : 4;
    switch (e.valueKind)
    {
    case RawEntry::kValueInt16:
        return 1 + id + 2;
    case RawEntry::kValueBytes4:
        return 1 + id + 4;
    default:
        return 1 + id + 1 + e.textLength;
    }
}

bool EntryValid(const RawEntry& e)
{
    if (e.idKind != RawEntry::kIdKind16 && e.idKind != RawEntry::kIdKind32)
        return false;
    if (e.valueKind == RawEntry::kValueText)
        return e.textLength <= RawEntry::kMaxText;
    return e.valueKind == RawEntry::kValueInt16 || e.valueKind == RawEntry::kValueBytes4;
}

// Moves the caller's pointer past what it wrote: 0x1234 with n = 2 gives the bytes 34 12.
void PutLe(uint8_t*& p, uint32_t v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        *p++ = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe(const uint8_t* p, size_t n)
{
    uint32_t v = 0;
    // Each byte is widened before the shift, since 0x80 or more moved up by 24 bits would not fit
    // a signed int.
    for (size_t i = 0; i < n; ++i)
        v |= uint32_t{p[i]} << (8 * i);
    return v;
}
} // namespace

size_t RawRecordSize(const RawRecord& record)
{
    size_t size = RawRecord::kPrefixSize + 1;
    const size_t count = record.list.count < RawParameterList::kMaxEntries ? record.list.count
                                                                           : RawParameterList::kMaxEntries;
    for (size_t i = 0; i < count; ++i)
        size += EntrySize(record.list.entries[i]);
    return size;
}

Result WriteRawRecord(const RawRecord& record, Buffer& buffer)
{
    if (record.list.count > RawParameterList::kMaxEntries)
        return COBWIRE_RESULT(kRawRecordCategory, Result::kInvalidParameter, "Too many parameters for one raw record");
    for (size_t i = 0; i < record.list.count; ++i)
        if (!EntryValid(record.list.entries[i]))
            return COBWIRE_RESULT(kRawRecordCategory, Result::kInvalidParameter, "Failed to serialize raw data");
    const size_t size = RawRecordSize(record);
    if (size > buffer.GetMaxPayloadSize())
        return COBWIRE_RESULT(kRawRecordCategory, Result::kInvalidParameter, "Raw record exceeds the maximum payload");

    uint8_t* p = buffer.Payload();
    *p++ = record.argument;
    *p++ = record.reserved;
    *p++ = record.kind;
    *p++ = record.list.count;
    for (size_t i = 0; i < record.list.count; ++i)
    {
        const RawEntry& e = record.list.entries[i];
        *p++ = static_cast<uint8_t>((e.idKind << 4) | e.valueKind);
        PutLe(p, e.id, e.idKind == RawEntry::kIdKind16 ? 2 : 4);
        if (e.valueKind == RawEntry::kValueInt16)
        {
            // A value of -2 goes out as FE FF, and the cast in ReadRawRecord turns these bytes
            // back into -2.
            PutLe(p, static_cast<uint16_t>(e.int16Value), 2);
        }
        else if (e.valueKind == RawEntry::kValueBytes4)
        {
            std::memcpy(p, e.bytes4.data(), 4);
            p += 4;
        }
        else
        {
            *p++ = e.textLength;
            std::memcpy(p, e.text.data(), e.textLength);
            p += e.textLength;
        }
    }
    buffer.SetSize(static_cast<uint32_t>(size));
    return Result();
}

// On false the record may be partly overwritten while list.count keeps its former value, so the
// caller must discard it. Entries have the same form for both record kinds, and bytes after the
// last entry are ignored.
bool ReadRawRecord(const uint8_t* bytes, size_t size, RawRecord& record)
{
    if (size < RawRecord::kPrefixSize + 1)
        return false;
    record.argument = bytes[0];
    record.reserved = bytes[1];
    record.kind = bytes[2];
    if (record.kind != RawRecord::kKindValues && record.kind != RawRecord::kKindIds)
        return false;
    const uint8_t count = bytes[3];
    if (count > RawParameterList::kMaxEntries)
        return false;

    size_t pos = RawRecord::kPrefixSize + 1;
    // pos must not pass size, which the check before each read ensures; otherwise this unsigned
    // difference would wrap to a huge value and let the later checks through.
    auto remaining = [&] { return size - pos; };
    for (uint8_t i = 0; i < count; ++i)
    {
        RawEntry& e = record.list.entries[i];
        if (remaining() < 1)
            return false;
        e.idKind = static_cast<uint8_t>(bytes[pos] >> 4);
        e.valueKind = static_cast<uint8_t>(bytes[pos] & 0x0Fu);
        ++pos;
        if (e.idKind != RawEntry::kIdKind16 && e.idKind != RawEntry::kIdKind32)
            return false;
        const size_t idSize = e.idKind == RawEntry::kIdKind16 ? 2 : 4;
        if (remaining() < idSize)
            return false;
        e.id = GetLe(bytes + pos, idSize);
        pos += idSize;
        switch (e.valueKind)
        {
        case RawEntry::kValueInt16:
            if (remaining() < 2)
                return false;
            e.int16Value = static_cast<int16_t>(GetLe(bytes + pos, 2));
            pos += 2;
            break;
        case RawEntry::kValueBytes4:
            if (remaining() < 4)
                return false;
            std::memcpy(e.bytes4.data(), bytes + pos, 4);
            pos += 4;
            break;
        case RawEntry::kValueText:
        {
            if (remaining() < 1)
                return false;
            const uint8_t length = bytes[pos++];
            // Received text has its own limit, separate from the kMaxText that applies when
            // writing.
            if (length > RawRecord::kMaxReceivedText || remaining() < length)
                return false;
            std::memcpy(e.text.data(), bytes + pos, length);
            e.text[length] = '\0';
            e.textLength = length;
            pos += length;
            break;
        }
        default:
            return false;
        }
    }
    record.list.count = count;
    return true;
}

} // namespace Korvane::Cobwire
