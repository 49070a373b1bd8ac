#include "cobwire/DataTypes.h"

namespace Korvane::Cobwire {

bool DataParameterId::GetNumber(uint32_t& out) const
{
    if (const auto* n16 = boost::get<uint16_t>(&mNumber))
    {
        out = *n16;
        return true;
    }
    if (const auto* n32 = boost::get<uint32_t>(&mNumber))
    {
        out = *n32;
        return true;
    }
    return false;
}

} // namespace Korvane::Cobwire
