#pragma once
// An optional value mapping with its holder data, as the description reader
// passes it around: a MappingHolder and whether one was read.
#include "basictools/math/mapping/MappingTools.h"

namespace Korvane::MappingTools {

struct MappingInfo
{
    MappingInfo() = default;
    explicit MappingInfo(const MappingHolder& h) : holder(h), hasMapping(true) {}
    MappingInfo(const MappingInfo&) = default;
    MappingInfo& operator=(const MappingInfo&) = default;
    MappingInfo(MappingInfo&&) noexcept = default;
    // The destination takes over the source's mapping and range data; the
    // source keeps a linear mapping (MappingHolder's move).
    MappingInfo& operator=(MappingInfo&& other) noexcept
    {
        if (this != &other)
        {
            holder = std::move(other.holder);
            hasMapping = other.hasMapping;
        }
        return *this;
    }

    explicit operator bool() const noexcept { return hasMapping; }

    MappingHolder holder{0.0f, 1.0f, 1, 1.0f};
    bool hasMapping = false;
};

} // namespace Korvane::MappingTools
