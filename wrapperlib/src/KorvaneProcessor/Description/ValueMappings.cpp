// Value mappings of parameter entries: the attribute form and the versioned
// "mapping" children.
#include <cstdlib>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionXml.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::WrapperLib {

using namespace DescriptionXml;

namespace {
VersionNumber ToVersionNumber(const Version& v)
{
    return VersionNumber{v.major, v.minor, v.patch};
}
} // namespace

// Builds a mapping from already looked-up attributes, any of which may be null. A named mapping
// and a table exclude each other; with neither, the result returns with hasMapping not set here,
// and precision and flipped are ignored.
MappingTools::MappingInfo ContentLoader::ReadMappingInfo(const XmlAttribute* mapping, const XmlAttribute* mappingMin,
                                                         const XmlAttribute* mappingMax, const XmlAttribute* precision,
                                                         const XmlAttribute* precisionFine,
                                                         const XmlAttribute* flipped, const XmlAttribute* table,
                                                         const std::string& paramName, std::string_view nodeName)
{
    MappingTools::MappingInfo info;
    if (mapping != nullptr || mappingMin != nullptr || mappingMax != nullptr)
    {
        if (table != nullptr)
            KORVANE_THROW("mapping-table is not compatible with mapping, mapping-min, and mapping-max.");
        // A range alone implies a linear mapping, so mapping-min="0" with mapping-max="10" needs
        // no mapping attribute.
        const std::string name = mapping != nullptr ? Value(mapping) : std::string("linear");
        if (mContext.mLoader != nullptr)
            info.holder = mContext.mLoader->MakeMapping(name);
        else
            info.holder.SetMapping(MappingTools::MakePotardMappingFromName(name));
        // These defaults overwrite whatever range, decimals and inversion MakeMapping returned, so
        // both branches above continue from the same state.
        info.holder.min = 0.0f;
        info.holder.max = 1.0f;
        info.holder.minDecimals = -1;
        info.holder.maxDecimals = -1;
        info.holder.inverted = false;
        // An absolute mapping keeps the 0 to 1 range, and its mapping-min and mapping-max are not
        // read. The others need both: mapping-min alone gets this far as linear, then throws for
        // the missing mapping-max.
        if (!info.holder.IsAbsolute())
        {
            if (mappingMin == nullptr)
                KORVANE_THROW(paramName + ": Attribute (mapping-min) required not defined");
            if (mappingMax == nullptr)
                KORVANE_THROW(paramName + ": Attribute (mapping-max) required not defined");
            info.holder.min = static_cast<float>(Evaluate(Value(mappingMin)));
            info.holder.max = static_cast<float>(Evaluate(Value(mappingMax)));
        }
    }
    else if (table != nullptr)
    {
        const std::string name = Value(table);
        // Without a parameter description there are no tables to search, which ends in the same
        // "not found" error as an unknown name.
        MappingTools::TablePotardMapping* custom =
            mContext.mParamDesc != nullptr ? mContext.mParamDesc->FindCustomMapping(name) : nullptr;
        if (custom == nullptr)
            KORVANE_THROW("mapping-table '" + name + "' not found.");
        info.holder.SetMapping(MappingTools::PotardMappingVariant(custom));
        // The range comes from the table itself, since range attributes would have taken the first
        // branch.
        info.holder.min = custom->GetMinValue();
        info.holder.max = custom->GetMaxValue();
        info.holder.minDecimals = -1;
        info.holder.maxDecimals = -1;
        info.holder.inverted = false;
    }
    else
    {
        return info;
    }
    info.hasMapping = true;
    // Without mapping-precision both decimals stay at -1, and a lone mapping-precision-finetune
    // has no effect.
    if (precision != nullptr)
    {
        info.holder.minDecimals = std::atoi(Value(precision).c_str());
        const int fine = precisionFine != nullptr ? std::atoi(Value(precisionFine).c_str()) : -1;
        // A fine precision that is absent or -1 follows the coarse one: "2" alone gives 2 and 2,
        // while "2" with finetune "3" gives 2 and 3.
        info.holder.maxDecimals = fine == -1 ? info.holder.minDecimals : fine;
    }
    if (flipped != nullptr)
        info.holder.inverted = GetXmlBoolAttribute(flipped, nodeName);
    return info;
}

MappingTools::MappingInfo ContentLoader::ReadMappingAttributes(const XmlNode* element, const std::string& paramName)
{
    return ReadMappingInfo(FindXmlAttribute(element, "mapping"), FindXmlAttribute(element, "mapping-min"), FindXmlAttribute(element, "mapping-max"),
                           FindXmlAttribute(element, "mapping-precision"), FindXmlAttribute(element, "mapping-precision-finetune"),
                           FindXmlAttribute(element, "mapping-flipped"), FindXmlAttribute(element, "mapping-table"), paramName,
                           Name(element));
}

// Fills the descriptor from one of two exclusive sources: the element's own mapping attributes or
// its versioned children. With neither, d.mMapping is left as it was.
void ContentLoader::ReadMappings(const XmlNode* element, ParamDescriptor& d)
{
    MappingTools::MappingInfo own = ReadMappingAttributes(element, d.mName);
    const XmlNode* firstChild = element->first_node("mapping");
    if (own)
    {
        d.mMapping = own.holder;
        if (firstChild != nullptr)
            KORVANE_THROW(d.mName + ": can't have <mapping> child node if the param already has mapping attributes");
        return;
    }
    bool anyVersioned = false;
    for (const XmlNode* child = firstChild; child != nullptr; child = child->next_sibling("mapping"))
    {
        const std::string versionText = Required(child, "version", d.mName);
        // Strings are substituted before parsing, so the version attribute may contain
        // placeholders.
        const VersionNumber version = ToVersionNumber(ParseVersion(SubstituteStrings(versionText)));
        MappingTools::MappingInfo info = ReadMappingAttributes(child, d.mName);
        if (!info)
            KORVANE_THROW(d.mName + ": missing mapping info in <mapping> child node.");
        // Compares with the last stored entry, including any that were in the list before this
        // call. Equal versions pass: 1.0.0, 1.2.0, 1.2.0 is accepted, but a following 1.1.0
        // throws.
        if (!d.mVersionedInfos.empty() && version < d.mVersionedInfos.back().mVersion)
            KORVANE_THROW("Versionned mappings must be ordered by version number");
        VersionedValueInfo variant;
        variant.mVersion = version;
        variant.mItemList = nullptr;
        variant.mMapping = info.holder;
        d.mVersionedInfos.push_back(std::move(variant));
        anyVersioned = true;
    }
    // The order check makes the last entry the one with the highest version, so that mapping
    // becomes the parameter's current one.
    if (anyVersioned)
        d.mMapping = d.mVersionedInfos.back().mMapping;
}

} // namespace Korvane::WrapperLib
