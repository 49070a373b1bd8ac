#include "cobwire/DataTypes.h"

#include <stdexcept>

namespace Korvane::Cobwire {

namespace {
const DataParameterId& Checked(const DataParameterId& id)
{
    if (id.type > DataParameterId::MASK)
        throw std::invalid_argument("invalid ID type");
    return id;
}
} // namespace

DataParameterId::DataParameterId(const DataParameterId& other) : type(Checked(other).type), id(other.id) {}

DataParameterId& DataParameterId::operator=(const DataParameterId& other)
{
    type = Checked(other).type;
    id = other.id;
    return *this;
}

bool DataParameterId::GetNumber(uint32_t& out) const
{
    if (const auto* n16 = boost::get<uint16_t>(&id))
    {
        out = *n16;
        return true;
    }
    if (const auto* n32 = boost::get<uint32_t>(&id))
    {
        out = *n32;
        return true;
    }
    return false;
}

} // namespace Korvane::Cobwire
