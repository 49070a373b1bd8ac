#include "VST3/HostStateChunk.h"

#include <cmath>
#include <cstring>

namespace Korvane::WrapperLib::HostStateChunk {

namespace {

constexpr char kMagic[4] = {'Q', 'R', 'V', 'S'};
constexpr size_t kHeader = 12;
constexpr size_t kEntry = 12;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<uint8_t> Write(const Values& values)
{
    std::vector<uint8_t> out;
    out.reserve(kHeader + values.size() * kEntry);
    out.insert(out.end(), kMagic, kMagic + 4);
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(values.size()));
    for (const auto& [id, value] : values)
    {
        PutU32(out, id);
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PutU32(out, static_cast<uint32_t>(bits));
        PutU32(out, static_cast<uint32_t>(bits >> 32));
    }
    return out;
}

bool Read(const std::vector<uint8_t>& bytes, Values& out)
{
    out.clear();
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 4) != 0)
        return false;
    if (GetU32(bytes.data() + 4) != kVersion)
        return false;
    const uint64_t count = GetU32(bytes.data() + 8);
    if (count * kEntry != bytes.size() - kHeader)
        return false;
    out.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint8_t* p = bytes.data() + kHeader + i * kEntry;
        const uint64_t bits = static_cast<uint64_t>(GetU32(p + 4)) | (static_cast<uint64_t>(GetU32(p + 8)) << 32);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
        {
            out.clear();
            return false;
        }
        out.emplace_back(GetU32(p), value);
    }
    return true;
}

bool ReadStream(Steinberg::IBStream& stream, std::vector<uint8_t>& out)
{
    out.clear();
    uint8_t buffer[4096];
    for (;;)
    {
        Steinberg::int32 got = 0;
        if (stream.read(buffer, sizeof buffer, &got) != Steinberg::kResultOk)
            return !out.empty();  // some streams answer an error at their end
        if (got <= 0)
            return true;
        if (out.size() + static_cast<size_t>(got) > kMaxBytes)
            return false;
        out.insert(out.end(), buffer, buffer + got);
        if (got < static_cast<Steinberg::int32>(sizeof buffer))
            return true;
    }
}

} // namespace Korvane::WrapperLib::HostStateChunk
