/*
 * Turns the XML mapping description into records: a page of default destinations for each product
 * id, default macros, and the link, name, display and bipolar lists. LoadInstrumentDefaults
 * resolves an instrument's name to an id, which indexes both pages and data, and passes the
 * element to LoadDefaultParams. That reads the destinations first and the lists afterwards,
 * because the display list also takes names from the destinations. Macros go through the same
 * reader. The functions keep no state of their own; depending on the place, bad input throws, is
 * logged or is skipped.
 */
#include "wrapperlib/Macros/ParamMappingInstrumentData.h"
#include "wrapperlib/Macros/ParamMappingInternal.h"
#include "basictools/XmlTools.h"

#include <memory>
#include <string_view>

#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::WrapperLib {


namespace {

// Uses the stored length, so the value need not be zero-terminated.
std::string Text(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// The fallback covers only a missing attribute; one that is present but empty gives an empty
// string. Use Has where the two must be told apart.
std::string TextOr(const XmlNode* node, std::string_view name, const std::string& fallback = {})
{
    const XmlAttribute* a = FindXmlAttribute(node, name);
    return a != nullptr ? Text(a) : fallback;
}

bool Has(const XmlNode* node, std::string_view name)
{
    return FindXmlAttribute(node, name) != nullptr;
}

// Stores the float of attribute `name` when it is present.
bool ReadFloat(const XmlNode* node, std::string_view name, float& out)
{
    // A missing attribute leaves out untouched, so the default of the record stands. Text that
    // does not start with a number makes std::stof throw.
    const XmlAttribute* a = FindXmlAttribute(node, name);
    if (a == nullptr)
        return false;
    out = std::stof(Text(a));
    return true;
}

// Replaces "IDX2" by the second index, then "IDX" by the first.
std::string ApplyIndexes(std::string text, std::optional<int32_t> index, std::optional<int32_t> index2)
{
    // The longer token must go first. With indexes 3 and 7, "aIDX_IDX2" becomes "a3_7"; replacing
    // "IDX" first would turn it into "a3_32".
    if (index2)
        ReplaceAllInPlace(text, "IDX2", std::to_string(*index2));
    if (index)
        ReplaceAllInPlace(text, "IDX", std::to_string(*index));
    return text;
}

constexpr const char* kForMalformed = "[XML] Mapping : For Node bad formed (from and to are mandatory)";

} // namespace

// Writes only the fields whose attribute is present. Callers rely on this: they fill a condition's
// envelope from its destination and let the condition override single values.
void ParamMappingInstrumentData::ReadEnvelope(const XmlNode* element, MappingEnvelope& envelope)
{
    const std::pair<const char*, std::string*> fields[] = {
        {"min", &envelope.mMin},          {"max", &envelope.mMax},           {"env_ymin", &envelope.mEnvYMin},
        {"env_ymid", &envelope.mEnvYMid}, {"env_xmid", &envelope.mEnvXMid}, {"env_ymax", &envelope.mEnvYMax}};
    for (const auto& [name, field] : fields)
        if (const XmlAttribute* a = FindXmlAttribute(element, name))
            *field = Text(a);
    // Steps are numbered from 1 and reading ends at the first gap: with env_step1, env_step2 and
    // env_step4, two steps are stored.
    for (int k = 1;; ++k)
    {
        const XmlAttribute* a = FindXmlAttribute(element, "env_step" + std::to_string(k));
        if (a == nullptr)
            break;
        envelope.mSteps.push_back(Text(a));
    }
    // 31 steps pass, 32 throw.
    if (envelope.mSteps.size() >= 32)
        KORVANE_THROW("Does not support more than 31 steps (e.g 32 points) on envelopes - you must modify both "
                      "gui-macro.xml and macro-internal-params.xml");
}

// Returns false when the element does not describe a usable condition. The record may be partly
// filled by then, so callers add it to their list only on true.
bool ParamMappingInstrumentData::ReadCondition(const XmlNode* element, DestCondition& c, std::optional<int32_t> index,
                                               std::optional<int32_t> index2)
{
    if (!Has(element, "if") || !Has(element, "param"))
        return false;
    // Indexes are replaced only in parameter references, here and below; display names are taken
    // as written. Outside a loop both indexes are empty and the text stays as it is.
    c.mIf = ApplyIndexes(TextOr(element, "if"), index, index2);
    c.mParam = ApplyIndexes(TextOr(element, "param"), index, index2);

    // The first test present is the one kept.
    if (!ReadFloat(element, "discrete_value", c.mDiscreteValue) &&
        !ReadFloat(element, "not_discrete_value", c.mNotDiscreteValue) && !ReadFloat(element, "value", c.mValue) &&
        !ReadFloat(element, "greater_than", c.mGreaterThan) && !ReadFloat(element, "less_than", c.mLessThan))
    {
        // Without a numeric test, the condition needs sample_active, whose mere presence counts,
        // or an "if" that reads "1" after index replacement. Anything else is rejected.
        if (Has(element, "sample_active"))
            c.mSampleActive = true;
        else if (c.mIf != "1")
            return false;
    }
    c.mDisplayName = TextOr(element, "display_name");

    // Unlike the first test, these are all read, so several can apply together. The and2 group is
    // looked at only inside an and_if.
    if (Has(element, "and_if"))
    {
        c.mAndIf = ApplyIndexes(TextOr(element, "and_if"), index, index2);
        ReadFloat(element, "and_discrete_value", c.mAndDiscreteValue);
        ReadFloat(element, "and_not_discrete_value", c.mAndNotDiscreteValue);
        ReadFloat(element, "and_value", c.mAndValue);
        ReadFloat(element, "and_not_value", c.mAndNotValue);
        ReadFloat(element, "and_greater_than", c.mAndGreaterThan);
        ReadFloat(element, "and_less_than", c.mAndLessThan);
        if (Has(element, "and2_if"))
        {
            c.mAnd2If = ApplyIndexes(TextOr(element, "and2_if"), index, index2);
            ReadFloat(element, "and2_discrete_value", c.mAnd2DiscreteValue);
            ReadFloat(element, "and2_not_discrete_value", c.mAnd2NotDiscreteValue);
            ReadFloat(element, "and2_value", c.mAnd2Value);
            ReadFloat(element, "and2_not_value", c.mAnd2NotValue);
        }
    }

    c.mElseParam = ApplyIndexes(TextOr(element, "else_param"), index, index2);
    // An explicit else_display_name wins, even an empty one. Otherwise the display name is reused,
    // but only if there is an else parameter to show it for.
    if (const XmlAttribute* a = FindXmlAttribute(element, "else_display_name"))
        c.mElseDisplayName = Text(a);
    else if (!c.mDisplayName.empty() && !c.mElseParam.empty())
        c.mElseDisplayName = c.mDisplayName;

    ReadEnvelope(element, c.mEnvelope);
    return true;
}

// The lists in data are replaced, not extended: after calls for several elements with the same
// record, it holds the lists of the last one.
bool ParamMappingInstrumentData::LoadDefaultParams(const XmlNode* element, DefaultParamList& dests,
                                                   ParamMappingInstrumentData& data)
{
    dests.clear();
    for (const XmlNode* d = element->first_node("dest"); d != nullptr; d = d->next_sibling("dest"))
    {
        DefaultParam dest;
        dest.mName = GetRequiredXmlAttribute(d, "name");
        if (const XmlAttribute* a = FindXmlAttribute(d, "selectable"))
            dest.mSelectable = GetXmlBoolAttribute(a, dest.mName);
        dest.mDisplayName = TextOr(d, "display_name");
        dest.mDisplayParamName = TextOr(d, "display_param_name");
        ReadEnvelope(d, dest.mEnvelope);

        // The "dest" element can carry a condition in its own attributes. It is added before the
        // child conditions and so comes first in mConditions.
        DestCondition own;
        if (ReadCondition(d, own, std::nullopt, std::nullopt))
            dest.mConditions.push_back(std::move(own));

        // Walks all children in document order, so conditions from loops keep their place among
        // the plain ones. Looking up "condition" and "for" separately would group them by kind.
        for (const XmlNode* child = d->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() != rapidxml::node_element)
                continue;
            if (IsXmlNodeNamed(child, "condition"))
            {
                DestCondition c;
                // Must precede ReadCondition, which then overwrites only what the condition itself
                // states.
                c.mEnvelope = dest.mEnvelope;
                if (ReadCondition(child, c, std::nullopt, std::nullopt))
                    dest.mConditions.push_back(std::move(c));
            }
            else if (IsXmlNodeNamed(child, "for"))
            {
                if (!Has(child, "from") || !Has(child, "to"))
                    KORVANE_THROW(kForMalformed);
                // Both ends are included: from 1 to 3 gives 1, 2 and 3. If from is greater than
                // to, nothing is added.
                for (int32_t i = std::stoi(TextOr(child, "from")); i <= std::stoi(TextOr(child, "to")); ++i)
                {
                    std::optional<int32_t> j;
                    if (const XmlAttribute* idx2 = FindXmlAttribute(child, "idx2"))
                    {
                        // The second index is computed from the first: "IDX+4" gives 6 when i is
                        // 2. The cast cuts off a fraction, so 2.9 becomes 2.
                        const ArithmeticExpression::HashValues values{{"IDX", static_cast<double>(i)}};
                        j = static_cast<int32_t>(ArithmeticExpression::Evaluate(Text(idx2), values));
                    }
                    for (const XmlNode* cn = child->first_node("condition"); cn != nullptr;
                         cn = cn->next_sibling("condition"))
                    {
                        DestCondition c;
                        c.mEnvelope = dest.mEnvelope;
                        if (ReadCondition(cn, c, i, j))
                            dest.mConditions.push_back(std::move(c));
                    }
                }
            }
        }
        for (const XmlNode* l = d->first_node("layout"); l != nullptr; l = l->next_sibling("layout"))
            dest.mLayouts.push_back({GetRequiredXmlAttribute(l, "name"), GetRequiredXmlAttribute(l, "param")});
        dests.push_back(std::move(dest));
    }

    // Discrete destinations (with steps) must all come before the continuous ones.
    bool continuousSeen = false;
    for (const DefaultParam& dest : dests)
    {
        const bool discrete = !dest.mEnvelope.mSteps.empty();
        if (discrete && continuousSeen)
            KORVANE_THROW("[Mapping] Cannot define a discrete parameter after a continuous parameter on mapping");
        // A destination with an empty name does not count as continuous, so discrete ones may
        // still follow it.
        if (!discrete && !dest.mName.empty())
            continuousSeen = true;
    }

    data.mLinks.clear();
    for (const XmlNode* l = element->first_node("link"); l != nullptr; l = l->next_sibling("link"))
    {
        // An incomplete link is skipped without a log entry.
        if (!Has(l, "name") || !Has(l, "linked_param") || !Has(l, "linked_value"))
            continue;
        ParamLink link;
        link.mName = TextOr(l, "name");
        link.mLinkedParam = TextOr(l, "linked_param");
        ReadFloat(l, "linked_value", link.mLinkedValue);
        ReadFloat(l, "linked_if_value", link.mLinkedIfValue);
        // The second parameter and its value are taken only as a pair; linked_if_value2 is ignored
        // without them.
        if (Has(l, "linked_param2") && Has(l, "linked_value2"))
        {
            link.mLinkedParam2 = TextOr(l, "linked_param2");
            ReadFloat(l, "linked_value2", link.mLinkedValue2);
            ReadFloat(l, "linked_if_value2", link.mLinkedIfValue2);
        }
        data.mLinks.push_back(std::move(link));
    }

    data.mDisplayParamNames.clear();
    for (const XmlNode* n = element->first_node("names"); n != nullptr; n = n->next_sibling("names"))
        if (Has(n, "name") && Has(n, "display_param_name"))
            data.mDisplayParamNames.push_back({TextOr(n, "name"), TextOr(n, "display_param_name")});

    data.mDisplays.clear();
    for (const XmlNode* n = element->first_node("display"); n != nullptr; n = n->next_sibling("display"))
    {
        if (!Has(n, "param") || !Has(n, "display_name"))
            continue;
        // The condition value stays 0 when cond_discrete_value is missing. The looped displays
        // below instead require both condition attributes.
        ParamDisplay display{TextOr(n, "param"), TextOr(n, "display_name"), TextOr(n, "cond_param"), 0};
        if (const XmlAttribute* a = FindXmlAttribute(n, "cond_discrete_value"))
            display.mCondDiscreteValue = std::stoi(Text(a));
        data.mDisplays.push_back(std::move(display));
    }

    // Looped displays and bipolars: "IDX" stands for the loop index.
    auto forEachLoopIndex = [element](const char* childName, auto&& onIndex) {
        // Visits only the loops directly under the element; those inside a "dest" were handled
        // with its conditions.
        for (const XmlNode* f = element->first_node("for"); f != nullptr; f = f->next_sibling("for"))
        {
            if (!Has(f, "from") || !Has(f, "to"))
            {
                // A malformed loop is logged and passed over here, while the same mistake inside a
                // "dest" throws.
                CLog::Log("parameters", kLogError, kForMalformed);
                continue;
            }
            // The index is the outer loop: children A and B with 1 to 2 arrive as A1, B1, A2, B2.
            for (int32_t i = std::stoi(TextOr(f, "from")); i <= std::stoi(TextOr(f, "to")); ++i)
                for (const XmlNode* n = f->first_node(childName); n != nullptr; n = n->next_sibling(childName))
                    onIndex(n, i);
        }
    };
    forEachLoopIndex("display", [&data](const XmlNode* n, int32_t i) {
        if (!Has(n, "param") || !Has(n, "display_name") || !Has(n, "cond_param") || !Has(n, "cond_discrete_value"))
            return;
        data.mDisplays.push_back({ApplyIndexes(TextOr(n, "param"), i, std::nullopt), TextOr(n, "display_name"),
                                  ApplyIndexes(TextOr(n, "cond_param"), i, std::nullopt),
                                  std::stoi(TextOr(n, "cond_discrete_value"))});
    });

    // The destinations' own display names, after the explicit ones.
    for (const DefaultParam& dest : dests)
    {
        // Both branches of a condition can add an entry, each only if it has a parameter and a
        // name. These entries carry an empty condition parameter and -1 as its value.
        for (const DestCondition& c : dest.mConditions)
        {
            if (!c.mParam.empty() && !c.mDisplayName.empty())
                data.mDisplays.push_back({c.mParam, c.mDisplayName, {}, -1});
            if (!c.mElseParam.empty() && !c.mElseDisplayName.empty())
                data.mDisplays.push_back({c.mElseParam, c.mElseDisplayName, {}, -1});
        }
        if (!dest.mDisplayName.empty() && !dest.mName.empty())
        {
            data.mDisplays.push_back({dest.mName, dest.mDisplayName, {}, -1});
            if (!dest.mDisplayParamName.empty())
                data.mDisplayParamNames.push_back({dest.mName, dest.mDisplayParamName});
        }
    }

    data.mBipolars.clear();
    for (const XmlNode* n = element->first_node("bipolar"); n != nullptr; n = n->next_sibling("bipolar"))
        if (Has(n, "name"))
            data.mBipolars.push_back(TextOr(n, "name"));
    // Looped bipolars follow the plain ones in the list.
    forEachLoopIndex("bipolar", [&data](const XmlNode* n, int32_t i) {
        if (Has(n, "name"))
            data.mBipolars.push_back(ApplyIndexes(TextOr(n, "name"), i, std::nullopt));
    });

    // False means only that there was no "dest"; the lists in data have been filled all the same.
    return !dests.empty();
}

// Tries the product name first and the display name second. The accepted range 1 to 110 fits
// arrays of kProductCount (111) entries indexed directly by id, which leaves 0 free to mean
// failure.
int32_t ParamMappingInstrumentData::GetInstrumentId(const XmlNode* element)
{
    const std::string name = GetRequiredXmlAttribute(element, "name");
    uint32_t id = JuceKorvaneLib::GetProductIdFromName(name);
    if (id < 1 || id > 110)
        id = JuceKorvaneLib::GetProductIdFromDisplayName(name);
    if (id < 1 || id > 110)
    {
        CLog::Log("parameters", kLogError, "[XML] Mapping : bad instrument name found : ", name);
        return 0;
    }
    return static_cast<int32_t>(id);
}

// Stops at the first instrument that fails, and what was read before it stays in pages, macros and
// data.
bool ParamMappingInstrumentData::LoadInstrumentDefaults(const XmlNode* element, std::vector<DefaultParamList>& pages,
                                                        ProductDefaultMacros& macros, ProductData& data)
{
    // Gives every valid id a page, so pages[index] below is in range. Pages of products that the
    // description does not mention keep their content.
    pages.resize(kProductCount);
    for (const XmlNode* inst = element->first_node("instrument"); inst != nullptr;
         inst = inst->next_sibling("instrument"))
    {
        const int32_t id = GetInstrumentId(inst);
        if (id == 0)
            return false;
        const auto index = static_cast<std::size_t>(id);
        if (!LoadDefaultParams(inst, pages[index], data[index]))
        {
            // For id 60 an instrument without destinations is accepted, and reading ends here with
            // success.
            if (id == 60)
                return true;
            CLog::Log("parameters", kLogError, "[XML] Mapping : instrument ",
                      JuceKorvaneLib::GetProductTableName(static_cast<uint32_t>(id)), " not found.");
            return false;
        }
        if (const XmlNode* m = inst->first_node("defaultmappingmacro"))
        {
            // The macros' own display and link lists are not kept.
            auto scratch = std::make_unique<ProductData>();
            // Passing data instead of the scratch record would clear the instrument's own lists,
            // read just above, as each macro is loaded. The scratch set holds a record for every
            // product, hence the heap.
            LoadDefaultMacros(m, macros, *scratch, id);
        }
    }
    return true;
}

bool ParamMappingInstrumentData::LoadDefaultMacros(const XmlNode* element, ProductDefaultMacros& macros,
                                                   ProductData& data, int32_t productId)
{
    // at() throws std::out_of_range for an id outside 0 to 110; a negative id becomes a huge index
    // and throws too.
    std::vector<DefaultMacro>& list = macros.at(static_cast<std::size_t>(productId));
    ParamMappingInstrumentData& record = data.at(static_cast<std::size_t>(productId));
    // Cleared before the null check, so a null element leaves the product with no macros rather
    // than the earlier ones.
    list.clear();
    if (element == nullptr)
        return true;
    for (const XmlNode* m = element->first_node("macro"); m != nullptr; m = m->next_sibling("macro"))
    {
        DefaultMacro macro;
        macro.mName = TextOr(m, "name");
        macro.mDisplayParamName = TextOr(m, "display_param_name");
        // The result is not checked: a macro without destinations is kept with an empty list.
        LoadDefaultParams(m, macro.mDests, record);
        list.push_back(std::move(macro));
    }
    return true;
}

} // namespace Korvane::WrapperLib
