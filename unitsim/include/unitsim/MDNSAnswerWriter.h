#pragma once
// Writes DNS reply datagrams (uncompressed names) for the simulated unit's
// mDNS responder.
#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::UnitSim {

class MDNSAnswerWriter
{
public:
    // id: copied from the query; flags 0x8400 (authoritative answer).
    explicit MDNSAnswerWriter(uint16_t id);

    // section 1 answer, 3 additional. False when the name cannot be encoded.
    bool AddRecord(int section, const std::string& name, uint16_t type, uint32_t ttl, const std::vector<uint8_t>& data);
    bool AddPtr(int section, const std::string& name, uint32_t ttl, const std::string& target);
    bool AddSrv(int section, const std::string& name, uint32_t ttl, uint16_t port, const std::string& target);
    bool AddTxt(int section, const std::string& name, uint32_t ttl, const std::vector<std::string>& strings);
    bool AddA(int section, const std::string& name, uint32_t ttl, const std::string& dottedAddress);

    // The datagram: header, answers, then additional records.
    std::vector<uint8_t> Finish() const;

    // A name in wire form ("a.b.local" -> 1 a 1 b 5 local 0); empty when a
    // part is empty or longer than 63.
    static std::vector<uint8_t> EncodeName(const std::string& name);

private:
    uint16_t mId;
    std::vector<uint8_t> mAnswers;
    std::vector<uint8_t> mAdditional;
    uint16_t mAnswerCount = 0;
    uint16_t mAdditionalCount = 0;
};

// The questions of a query datagram: (type, name with final dot). False for
// a malformed datagram.
struct MDNSQueryQuestion
{
    uint16_t type = 0;
    std::string name;
};
bool ParseMDNSQuery(const uint8_t* data, size_t size, uint16_t& id, std::vector<MDNSQueryQuestion>& questions);

} // namespace Korvane::UnitSim
