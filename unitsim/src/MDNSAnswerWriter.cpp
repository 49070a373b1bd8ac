#include "unitsim/MDNSAnswerWriter.h"

#include <arpa/inet.h>

#include "networktools/mdns/MDNSMessages.h"

namespace Korvane::UnitSim {

namespace {
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v >> 16));
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
}
} // namespace

MDNSAnswerWriter::MDNSAnswerWriter(uint16_t id) : mId(id) {}

std::vector<uint8_t> MDNSAnswerWriter::EncodeName(const std::string& name)
{
    std::vector<uint8_t> out;
    std::string rest = name;
    if (!rest.empty() && rest.back() == '.')
        rest.pop_back();
    while (!rest.empty())
    {
        const auto dot = rest.find('.');
        const std::string part = rest.substr(0, dot);
        if (part.empty() || part.size() > 63)
            return {};
        out.push_back(static_cast<uint8_t>(part.size()));
        out.insert(out.end(), part.begin(), part.end());
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
    }
    out.push_back(0);
    return out;
}

bool MDNSAnswerWriter::AddRecord(int section, const std::string& name, uint16_t type, uint32_t ttl,
                                 const std::vector<uint8_t>& data)
{
    const auto encoded = EncodeName(name);
    if (encoded.empty() || data.size() > 0xFFFF)
        return false;
    auto& out = section == 1 ? mAnswers : mAdditional;
    out.insert(out.end(), encoded.begin(), encoded.end());
    Put16(out, type);
    Put16(out, 0x8001); // class IN, cache flush
    Put32(out, ttl);
    Put16(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    ++(section == 1 ? mAnswerCount : mAdditionalCount);
    return true;
}

bool MDNSAnswerWriter::AddPtr(int section, const std::string& name, uint32_t ttl, const std::string& target)
{
    const auto data = EncodeName(target);
    return !data.empty() && AddRecord(section, name, net::kMDNSTypePTR, ttl, data);
}

bool MDNSAnswerWriter::AddSrv(int section, const std::string& name, uint32_t ttl, uint16_t port,
                              const std::string& target)
{
    std::vector<uint8_t> data;
    Put16(data, 0);
    Put16(data, 0);
    Put16(data, port);
    const auto host = EncodeName(target);
    if (host.empty())
        return false;
    data.insert(data.end(), host.begin(), host.end());
    return AddRecord(section, name, net::kMDNSTypeSRV, ttl, data);
}

bool MDNSAnswerWriter::AddTxt(int section, const std::string& name, uint32_t ttl, const std::vector<std::string>& strings)
{
    std::vector<uint8_t> data;
    for (const auto& s : strings)
    {
        if (s.size() > 255)
            return false;
        data.push_back(static_cast<uint8_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
    }
    if (data.empty())
        data.push_back(0);
    return AddRecord(section, name, net::kMDNSTypeTXT, ttl, data);
}

bool MDNSAnswerWriter::AddA(int section, const std::string& name, uint32_t ttl, const std::string& dottedAddress)
{
    in_addr address{};
    if (::inet_pton(AF_INET, dottedAddress.c_str(), &address) != 1)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
    return AddRecord(section, name, net::kMDNSTypeA, ttl, std::vector<uint8_t>(bytes, bytes + 4));
}

std::vector<uint8_t> MDNSAnswerWriter::Finish() const
{
    std::vector<uint8_t> out;
    Put16(out, mId);
    Put16(out, 0x8400);
    Put16(out, 0);
    Put16(out, mAnswerCount);
    Put16(out, 0);
    Put16(out, mAdditionalCount);
    out.insert(out.end(), mAnswers.begin(), mAnswers.end());
    out.insert(out.end(), mAdditional.begin(), mAdditional.end());
    return out;
}

bool ParseMDNSQuery(const uint8_t* data, size_t size, uint16_t& id, std::vector<MDNSQueryQuestion>& questions)
{
    questions.clear();
    if (size < 12)
        return false;
    id = net::ReadBigEndian16(data);
    const uint16_t count = net::ReadBigEndian16(data + 4);
    size_t offset = 12;
    char name[net::kMDNSNameSize];
    for (uint16_t i = 0; i < count && i < net::kMDNSMaxQuestions; ++i)
    {
        const auto text = net::ExtractName(data, size, offset, name);
        if (text.empty() || size - offset < 4)
            return false;
        questions.push_back(MDNSQueryQuestion{net::ReadBigEndian16(data + offset), std::string(text)});
        offset += 4;
    }
    return true;
}

} // namespace Korvane::UnitSim
