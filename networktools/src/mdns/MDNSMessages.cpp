/*
 * Builds mDNS queries and takes responses apart, working on raw byte buffers with explicit sizes
 * and offsets. One name walker does the bounds checks and follows compression pointers; skipping a
 * name and copying it out are thin layers over it. A response goes to a callback record by record,
 * as offsets into the datagram, so the datagram must stay unchanged while the callback reads it.
 * The last two functions tie this to a socket: one builds and sends a query, the other receives a
 * datagram and passes it to the scanner.
 */
#include "networktools/mdns/MDNSMessages.h"

#include <cstring>

#include "networktools/mdns/MDNSScanner.h"

namespace Korvane::net {

namespace {
void WriteBigEndian16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value & 0xFF);
}

// Walks the name at offset, handing each label to onLabel; sets next to the
// offset after the name. False for an invalid name.
template <typename OnLabel>
bool WalkName(const uint8_t* data, size_t size, size_t offset, OnLabel&& onLabel, size_t& next)
{
    // after keeps the offset behind the first pointer, since the name ends there in its record
    // however far the jumps lead. The step limit ends names whose pointers loop back through their
    // own labels.
    size_t pos = offset;
    bool jumped = false;
    size_t after = 0;
    for (size_t step = 0; step < kMDNSMaxNameSteps; ++step)
    {
        // The pointer limit holds for one chain of pointers: a name may
        // reach each of its labels through a pointer of its own.
        size_t pointers = 0;
        if (pos >= size)
            return false;
        uint8_t length = data[pos];
        while ((length & 0xC0) == 0xC0)
        {
            if (pos + 1 >= size || ++pointers > kMDNSMaxPointers)
                return false;
            // The low six bits of the first byte and the whole second byte form the offset: C0 0C
            // gives 12, the first byte after the header.
            const size_t target = (size_t{length & 0x3Fu} << 8) | data[pos + 1];
            if (!jumped)
            {
                after = pos + 2;
                jumped = true;
            }
            if (target >= size)
                return false;
            pos = target;
            length = data[pos];
        }
        if (length == 0)
        {
            next = jumped ? after : pos + 1;
            return true;
        }
        if ((length & 0xC0) != 0)
            return false; // reserved label types
        if (pos + 1 + length > size)
            return false;
        onLabel(data + pos + 1, length);
        pos += 1 + size_t{length};
    }
    return false;
}
} // namespace

size_t BuildMDNSQuery(const MDNSQuestion* questions, size_t count, uint8_t queryId, uint16_t localPort,
                      uint8_t* out, size_t capacity)
{
    if (count == 0 || questions == nullptr || out == nullptr || capacity < 12 || 12 + 6 * count > capacity)
        return 0;
    std::memset(out, 0, 12);
    WriteBigEndian16(out, queryId);
    WriteBigEndian16(out + 4, static_cast<uint16_t>(count));
    // A socket on a port other than the mDNS one asks for unicast replies, since answers sent to
    // the group go to the mDNS port and would miss it.
    const uint16_t rclass = localPort == kMDNSPort ? kMDNSClassIn : kMDNSClassInUnicast;
    size_t pos = 12;
    for (size_t q = 0; q < count; ++q)
    {
        std::string_view name = questions[q].name;
        // A trailing dot is optional: "_http._tcp.local." and "_http._tcp.local" both become 5
        // _http 4 _tcp 5 local 0. An empty label, as in "a..b", makes the whole query fail.
        if (!name.empty() && name.back() == '.')
            name.remove_suffix(1);
        while (!name.empty())
        {
            const size_t dot = name.find('.');
            const std::string_view part = name.substr(0, dot);
            if (part.empty() || part.size() > 63 || part.size() + 1 >= capacity - pos)
                return 0;
            out[pos++] = static_cast<uint8_t>(part.size());
            std::memcpy(out + pos, part.data(), part.size());
            pos += part.size();
            name = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
        }
        if (capacity - pos < 5)
            return 0;
        out[pos++] = 0;
        WriteBigEndian16(out + pos, questions[q].type);
        WriteBigEndian16(out + pos + 2, rclass);
        pos += 4;
    }
    return pos;
}

bool SkipName(const uint8_t* data, size_t size, size_t& offset)
{
    size_t next = offset;
    if (!WalkName(data, size, offset, [](const uint8_t*, size_t) {}, next))
        return false;
    // offset moves only on success, and then to at most size, so callers can compute size - offset
    // without underflow.
    offset = next;
    return true;
}

// Copies the name into buffer with a dot after each label and returns a view of it, so the result
// lasts only until the buffer is used again and has no terminating zero. buffer must hold
// kMDNSNameSize characters; a longer name is cut there, while offset still moves past the whole
// name. An invalid name gives an empty view and leaves offset alone.
std::string_view ExtractName(const uint8_t* data, size_t size, size_t& offset, char* buffer)
{
    size_t length = 0;
    auto append = [&](const uint8_t* label, size_t labelLength) {
        for (size_t i = 0; i < labelLength && length < kMDNSNameSize; ++i)
            buffer[length++] = static_cast<char>(label[i]);
        if (length < kMDNSNameSize)
            buffer[length++] = '.';
    };
    size_t next = offset;
    if (!WalkName(data, size, offset, append, next))
        return {};
    offset = next;
    return std::string_view(buffer, length);
}

size_t ParseMDNSTxt(const uint8_t* data, size_t size, size_t offset, size_t length, MDNSTxtEntry* out,
                    size_t maxEntries)
{
    if (offset >= size)
        return 0;
    const size_t end = length > size - offset ? size : offset + length;
    size_t pos = offset;
    size_t count = 0;
    while (pos < end && count < maxEntries)
    {
        const size_t stringLength = data[pos];
        // The length byte itself takes one place: with 5 bytes left a string may have at most 4. A
        // longer one ends the parse, and the entries found so far are kept.
        if (stringLength >= end - pos)
            break;
        const char* text = reinterpret_cast<const char*>(data + pos + 1);
        pos += 1 + stringLength;
        const std::string_view entry(text, stringLength);
        if (entry.empty() || entry.front() == '=')
            continue;
        // Without '=' this is npos, so the loop checks the entire entry as a key; with one, only
        // the part before it must be printable ASCII, and the value may hold any bytes.
        const size_t equals = entry.find('=');
        bool usable = true;
        for (size_t i = 0; i < entry.size() && i < equals; ++i)
        {
            const auto c = static_cast<unsigned char>(entry[i]);
            if (c < 0x20 || c > 0x7E)
            {
                usable = false;
                break;
            }
        }
        if (!usable)
            continue;
        if (equals == std::string_view::npos)
            out[count++] = MDNSTxtEntry{entry, {}};
        else
            out[count++] = MDNSTxtEntry{entry.substr(0, equals), entry.substr(equals + 1)};
    }
    return count;
}

const char* MDNSSectionName(int section)
{
    switch (section)
    {
    case 1: return "answer";
    case 2: return "authority";
    case 3: return "additional";
    default: return "?";
    }
}

size_t ParseMDNSResponse(const uint8_t* data, size_t size, int expectedId,
                         const std::function<int(const MDNSRecord&)>& onRecord)
{
    if (data == nullptr || size < 12)
        return 0;
    const uint16_t id = ReadBigEndian16(data);
    // An expectedId of 0 or less accepts any id.
    if (expectedId > 0 && id != expectedId)
        return 0;
    const uint16_t questions = ReadBigEndian16(data + 4);
    const uint16_t counts[3] = {ReadBigEndian16(data + 6), ReadBigEndian16(data + 8), ReadBigEndian16(data + 10)};
    size_t offset = 12;
    for (uint16_t q = 0; q < questions; ++q)
    {
        if (!SkipName(data, size, offset) || size - offset < 4)
            return 0;
        offset += 4;
    }
    size_t handed = 0;
    for (int section = 1; section <= 3; ++section)
    {
        uint16_t done = 0;
        for (; done < counts[section - 1]; ++done)
        {
            MDNSRecord record;
            record.section = section;
            record.id = id;
            record.nameOffset = offset;
            if (!SkipName(data, size, offset) || size - offset < 10)
                break;
            record.nameLength = offset - record.nameOffset;
            record.type = ReadBigEndian16(data + offset);
            record.rclass = ReadBigEndian16(data + offset + 2);
            record.ttl = ReadBigEndian32(data + offset + 4);
            record.dataLength = ReadBigEndian16(data + offset + 8);
            offset += 10;
            if (record.dataLength > size - offset)
                break;
            record.dataOffset = offset;
            ++handed;
            if (onRecord(record) != 0)
                return handed;
            offset += record.dataLength;
        }
        // A record that does not fit leaves no known start for the next one, so the later sections
        // are given up too; records already handed over still count.
        if (done < counts[section - 1])
            break;
    }
    return handed;
}

int SendQuery(IMDNSNetwork& network, int socket, const MDNSQuestion* questions, size_t count, uint8_t* datagram,
              uint8_t queryId)
{
    const size_t length =
        BuildMDNSQuery(questions, count, queryId, network.LocalPort(socket), datagram, kMDNSDatagramSize);
    if (length == 0 || !network.Send(socket, datagram, length))
        return -1;
    // 0 is a valid result, as an id can be 0; only -1 means failure.
    return queryId;
}

size_t ReceiveResponse(IMDNSNetwork& network, int socket, uint8_t* datagram, MDNSScanner& scanner, int expectedId)
{
    sockaddr_storage sender{};
    const size_t size = network.Receive(socket, datagram, kMDNSDatagramSize, sender);
    if (size == 0)
        return 0;
    return scanner.HandleDatagram(datagram, size, sender, expectedId);
}

} // namespace Korvane::net
