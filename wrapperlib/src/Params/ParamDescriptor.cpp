/*
 * Joins item lists whose processor values are plain positions, and supplies the defaults that
 * descriptors fall back on.
 */
#include "wrapperlib/Params/ParamDescriptor.h"

#include "basictools/CException.h"

namespace Korvane::WrapperLib {

void ItemList::Append(const ItemList& other)
{
    if (!mAutomaticValues || !other.mAutomaticValues)
        KORVANE_THROW("Can't use item_list with processor_value attributes when it's not the only node.");
    // Taken before anything is added: with three values here, the other list's 0 and 1 become 3
    // and 4.
    const auto shift = static_cast<int32_t>(mProcessorValues.size());
    mNames.insert(mNames.end(), other.mNames.begin(), other.mNames.end());
    mProcessorValues.reserve(mProcessorValues.size() + other.mProcessorValues.size());
    for (int32_t v : other.mProcessorValues)
        mProcessorValues.push_back(v + shift);
}

const ItemList& GetEmptyItemList()
{
    static const ItemList empty;
    return empty;
}

MappingTools::MappingHolder MakeDefaultMapping()
{
    return MappingTools::MappingHolder(0.0f, 1.0f, 1, 1.0f);
}

float ItemIndexToNormalized(uint64_t index, uint64_t count) noexcept
{
    // Also keeps count - 1 from being zero, or from wrapping for an empty list.
    if (count <= 1)
        return 0.0f;
    return static_cast<float>(static_cast<double>(index) / static_cast<double>(count - 1));
}

} // namespace Korvane::WrapperLib
