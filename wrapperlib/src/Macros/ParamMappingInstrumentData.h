#pragma once
// The display and link lists of one instrument's mapping description, and
// the readers that turn the elements of the mapping description ("dest",
// "condition", "for", "layout", "link", "names", "display", "bipolar",
// "instrument", "defaultmappingmacro") into plain records.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wrapperlib/Macros/ParamMappingTypes.h"
#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib {

inline constexpr std::size_t kProductCount = 111;

class ParamMappingInstrumentData
{
public:
    std::vector<ParamLink> mLinks;
    std::vector<ParamDisplayName> mDisplayParamNames;
    std::vector<ParamDisplay> mDisplays;
    std::vector<std::string> mBipolars;

    using ProductDefaultMacros = std::array<std::vector<DefaultMacro>, kProductCount>;
    using ProductData = std::array<ParamMappingInstrumentData, kProductCount>;

    // Reads the destinations of `element` into `dests` and its link, name,
    // display and bipolar lists into `data`; true when a destination was read.
    static bool LoadDefaultParams(const XmlNode* element, DefaultParamList& dests, ParamMappingInstrumentData& data);
    // Reads the "instrument" children of `element`, one page per product id.
    static bool LoadInstrumentDefaults(const XmlNode* element, std::vector<DefaultParamList>& pages,
                                       ProductDefaultMacros& macros, ProductData& data);
    // Reads the "macro" children of a "defaultmappingmacro" element (may be null).
    static bool LoadDefaultMacros(const XmlNode* element, ProductDefaultMacros& macros, ProductData& data,
                                  int32_t productId);
    static bool ReadCondition(const XmlNode* element, DestCondition& condition, std::optional<int32_t> index,
                              std::optional<int32_t> index2);
    static void ReadEnvelope(const XmlNode* element, MappingEnvelope& envelope);
    // Product id 1..110 of an "instrument" element, or 0.
    static int32_t GetInstrumentId(const XmlNode* element);
};

} // namespace Korvane::WrapperLib
