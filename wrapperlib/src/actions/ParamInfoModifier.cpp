/*
 * Turns the children of an XML element into a table of entries and applies one of them to a
 * destination parameter when the source parameter changes. Create reads and checks the table, then
 * registers the modifier for the source alone. OnParamChanged computes an index from the source's
 * normalized value and hands the entry's title, mapping, unit and default to the controller.
 * Entries are found by position, so the children must stand in the order of the source's items.
 */
#include "wrapperlib/actions/ParamInfoModifier.h"

#include <cmath>
#include <cstdlib>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kParamInfoModifierSource = "wrapperlib/src/actions/ParamInfoModifier";

// The value mapping of a child, read by the instrument description's own
// mapping reader ("mapping", "mapping-min", "mapping-max",
// "mapping-precision", "mapping-precision-finetune", "mapping-flipped",
// "mapping-table") with the constants of the actions file; none when the
// child has no mapping.
std::optional<MappingTools::MappingHolder> ReadMapping(ContentLoader& reader, const XmlNode* child,
                                                       const std::string& name)
{
    const MappingTools::MappingInfo info = reader.ReadMappingAttributes(child, name);
    // The info converts to false when the child carries no mapping, which is not an error.
    if (!info)
        return std::nullopt;
    return info.holder;
}

} // namespace

ParamInfoModifier::ParamInfoModifier(IActionController* controller, uint32_t source, uint32_t destination,
                                     std::vector<ParamInfoEntry> infos)
    : IParamAction(controller), mInfos(std::move(infos)), mParamIds{source, destination}
{
}

std::unique_ptr<ParamInfoModifier> ParamInfoModifier::Create(const XmlNode* node, IActionController* controller,
                                                             ActionReading::SShared& context)
{
    const uint32_t source = ActionReading::RequiredParamId(context, node, "src");
    const uint32_t destination = ActionReading::RequiredParamId(context, node, "dest");
    std::vector<ParamInfoEntry> infos;
    // The mapping tables a child may name are those of the slot's instrument.
    ContentLoader mappings(controller != nullptr ? controller->GetSlotInstrumentId(context.mSlotIndex) : 0, false);
    // Mapping attributes may use the constants of the actions file, so these must be in place
    // before the first child is read.
    mappings.GetParsingContext().mConstants = context.mNumericConstants;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element = ActionReading::NodeName(child);
        if (element != "child")
            throw CException("[ParamInfoModifier] Unknown node " + element, kParamInfoModifierSource, __LINE__);
        ParamInfoEntry entry;
        entry.name = context.GetRequiredAttribute("name", child, nullptr, std::string_view());
        // Only the presence of the attribute counts; its text is not read.
        entry.resetOnChange = child->first_attribute("reset_on_change") != nullptr;
        // The mapping must be read before the defaults, because defaultvalmapped is converted
        // through it.
        entry.mapping = ReadMapping(mappings, child, entry.name);
        const XmlAttribute* norm = child->first_attribute("defaultvalnorm");
        const XmlAttribute* mapped = child->first_attribute("defaultvalmapped");
        if (mapped != nullptr)
        {
            if (norm != nullptr)
                throw CException("Param " + entry.name + ": can't have both defaultvalnorm and defaultvalmapped.",
                                 kParamInfoModifierSource, __LINE__);
            if (!entry.mapping)
                throw CException("Param " + entry.name + ": can't defaultvalmapped without a mapping.", kParamInfoModifierSource,
                                 __LINE__);
            // Stored normalized, so both forms of default end up in the same range and
            // OnParamChanged needs no conversion.
            entry.defaultValue = entry.mapping->ToNormalized(static_cast<float>(ActionReading::PlainNumber(mapped)));
        }
        else if (norm != nullptr)
            entry.defaultValue = static_cast<float>(ActionReading::PlainNumber(norm));
        if (const XmlAttribute* unit = child->first_attribute("unit"))
            entry.unit = std::string(unit->value(), unit->value_size());
        infos.push_back(std::move(entry));
    }
    auto modifier = std::make_unique<ParamInfoModifier>(controller, source, destination, std::move(infos));
    if (controller != nullptr)
        controller->RegisterForAction(source, modifier.get());
    return modifier;
}

void ParamInfoModifier::OnParamChanged(uint32_t id, const ParamValue& value, int32_t /*source*/)
{
    if (mController == nullptr || id != mParamIds[0])
        return;
    const uint64_t n = ActionUtils::ItemCount(mController->GetParamDescriptor(mParamIds[0]));
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    // Items are spread evenly over 0 to 1: with 5 items a value of 0.5 gives 4 * 0.5 = 2, the
    // third entry. Without items a value of 0 gives -0.0, which passes the >= 0 test, hence the
    // separate test of n. The negated comparison also catches NaN.
    const float product = (static_cast<float>(n) - 1.0f) * v;
    // An index outside the table (fewer children than items, or a source
    // without items) is ignored.
    if (n == 0 || !(product >= 0.0f) || std::trunc(product) >= static_cast<float>(mInfos.size()))
    {
        KLOG("parameters", kLogWarning, "[ParamInfoModifier] no entry for value ", v, " of parameter ", id);
        return;
    }
    const ParamInfoEntry& e = mInfos[static_cast<std::size_t>(std::trunc(product))];
    const uint32_t destination = mParamIds[1];
    // Title, mapping and unit are handed over before the default, so a reset is written last. An
    // optional part that the entry lacks is skipped, and the destination keeps what it had, even
    // if an earlier item set it.
    mController->SetParamTitle(destination, e.name);
    if (e.mapping)
        mController->SetParamMapping(destination, *e.mapping);
    if (e.unit)
        mController->SetParamUnit(destination, *e.unit);
    if (e.defaultValue)
    {
        // Without resetOnChange only the default changes and the current value stays.
        mController->SetParamDefaultValue(destination, *e.defaultValue);
        if (e.resetOnChange)
            ActionUtils::SetFloat(*mController, ActionSource::kInternal, destination, *e.defaultValue);
    }
}

} // namespace Korvane::WrapperLib
