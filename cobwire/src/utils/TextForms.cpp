#include "cobwire/TextForms.h"

#include <array>
#include <stdexcept>

namespace Korvane::Cobwire {

namespace {
constexpr std::array<const char*, 7> kDataResultTexts = {
    "success", "error", "not found", "not implemented", "memory error", "already subscribed", "not subscribed"};
constexpr std::array<const char*, 7> kParameterStatusTexts = {
    "unknown", "valid", "wrong type", "not found", "not implemented", "memory error", "error"};

const char* Lookup(const std::array<const char*, 7>& table, uint8_t value)
{
    if (value >= table.size())
        throw std::invalid_argument("invalid value type");
    return table[value];
}
} // namespace

std::ostream& operator<<(std::ostream& os, const DataParameterId& id)
{
    os << "Id: ";
    if (id.type == DataParameterId::SINGLE)
        os << "[single] ";
    else if (id.type == DataParameterId::MASK)
        os << "[mask] ";
    else
        throw std::invalid_argument("invalid ID type");

    if (const auto* n16 = boost::get<uint16_t>(&id.id))
        os << "[u16] " << *n16;
    else if (const auto* n32 = boost::get<uint32_t>(&id.id))
        os << "[u32] " << *n32;
    else
        throw std::invalid_argument("invalid value type");
    return os;
}

std::ostream& operator<<(std::ostream& os, const DataResult& result)
{
    return os << Lookup(kDataResultTexts, static_cast<uint8_t>(result));
}

std::ostream& operator<<(std::ostream& os, const DataParameterStatus& status)
{
    return os << Lookup(kParameterStatusTexts, static_cast<uint8_t>(status));
}

} // namespace Korvane::Cobwire
