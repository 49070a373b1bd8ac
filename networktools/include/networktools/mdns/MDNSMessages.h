#pragma once
// Wire side of the mDNS scanner: the query datagram, DNS names with
// compression, the records of a reply and TXT strings. Every length read from
// a datagram is checked against the datagram's end; nothing allocates by a
// size taken from the wire.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "networktools/mdns/MDNSNetwork.h"

namespace Korvane::net {

class MDNSScanner;

constexpr size_t kMDNSDatagramSize = 2048;
constexpr size_t kMDNSNameSize = 256;
constexpr size_t kMDNSMaxQuestions = 32;
constexpr size_t kMDNSMaxTxtEntries = 32;
constexpr size_t kMDNSMaxNameSteps = 65;
constexpr size_t kMDNSMaxPointers = 16;
constexpr uint16_t kMDNSPort = 5353;

constexpr uint16_t kMDNSTypeA = 1;
constexpr uint16_t kMDNSTypePTR = 12;
constexpr uint16_t kMDNSTypeTXT = 16;
constexpr uint16_t kMDNSTypeAAAA = 28;
constexpr uint16_t kMDNSTypeSRV = 33;

constexpr uint16_t kMDNSClassIn = 0x0001;
constexpr uint16_t kMDNSClassInUnicast = 0x8001;

struct MDNSQuestion
{
    uint16_t type = kMDNSTypePTR;
    std::string name;
};

// Writes a standard query with the questions into out. The class asks for a
// unicast reply unless the socket's local port is 5353. Returns the datagram
// length, or 0 (nothing to send) when there is no question, when the
// questions do not fit, or when a name has an empty or over-long (> 63) part.
size_t BuildMDNSQuery(const MDNSQuestion* questions, size_t count, uint8_t queryId, uint16_t localPort,
                      uint8_t* out, size_t capacity);

// Builds the query with the questions in the datagram buffer
// (kMDNSDatagramSize bytes) for the socket's local port and sends it to the
// mDNS group of the socket's family. The query id when it was sent; -1, and
// nothing sent, when there is nothing to send or the send fails.
int SendQuery(IMDNSNetwork& network, int socket, const MDNSQuestion* questions, size_t count, uint8_t* datagram,
              uint8_t queryId);

// Reads one datagram from the socket into the datagram buffer
// (kMDNSDatagramSize bytes) and hands its records to the scanner (a reply
// with another id than expectedId, when that is above 0, is dropped).
// Returns the number of records handed over; 0 when there was no data.
size_t ReceiveResponse(IMDNSNetwork& network, int socket, uint8_t* datagram, MDNSScanner& scanner, int expectedId);

// Moves offset past the name at offset (2 bytes after the first pointer when
// the name is compressed). False, offset unchanged, for an invalid name: a
// label or pointer outside the datagram, more than 16 pointers in a chain,
// more than 64 labels, a reserved label type.
bool SkipName(const uint8_t* data, size_t size, size_t& offset);

// The name as dotted text with a final dot ("a.b.local."), written into
// buffer (kMDNSNameSize bytes, longer texts are cut). Empty for an invalid
// name; offset moves as with SkipName.
std::string_view ExtractName(const uint8_t* data, size_t size, size_t& offset, char* buffer);

struct MDNSTxtEntry
{
    std::string_view key;
    std::string_view value; // empty when the string has no "=" or nothing after it
};

// Splits TXT record data (length-prefixed strings) into at most maxEntries
// entries; strings that start with "=", are empty or hold a byte outside
// 0x20..0x7E before the first "=" are skipped. Returns the entry count.
size_t ParseMDNSTxt(const uint8_t* data, size_t size, size_t offset, size_t length, MDNSTxtEntry* out,
                    size_t maxEntries);

struct MDNSRecord
{
    int section = 1; // 1 answer, 2 authority, 3 additional
    uint16_t id = 0;
    uint16_t type = 0;
    uint16_t rclass = 0;
    uint32_t ttl = 0;
    size_t nameOffset = 0;
    size_t nameLength = 0; // bytes of the owner name in the record, up to its end or first pointer
    size_t dataOffset = 0;
    size_t dataLength = 0;
};

const char* MDNSSectionName(int section);

// Parses one reply: header, questions skipped, then answer, authority and
// additional records in turn (a section is read only when the previous one
// was handed over whole). A datagram whose id differs from expectedId (when
// expectedId > 0) is dropped. onRecord returns 0 to go on, non-zero to stop.
// Returns the number of records handed to onRecord.
size_t ParseMDNSResponse(const uint8_t* data, size_t size, int expectedId,
                         const std::function<int(const MDNSRecord&)>& onRecord);

inline uint16_t ReadBigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t ReadBigEndian32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

} // namespace Korvane::net
