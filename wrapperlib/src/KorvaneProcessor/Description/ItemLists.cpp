// Item lists of discrete parameters: explicit items, named lists, generated
// ranges, conditional groups and versioned lists.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionXml.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::WrapperLib {

using namespace DescriptionXml;

namespace {

// Limit in bytes, checked after string constants have been substituted, so a short text can exceed
// it once expanded.
constexpr std::size_t kMaxItemLength = 256;
// Generated ranges larger than this are refused: a range comes from a file.
constexpr uint64_t kMaxGeneratedItems = 1u << 20;

// Numbering goes on from the last value, not the highest: values 4, 9, 2 give 3, and an empty list
// starts at 0.
int32_t NextAfter(const ItemList& list)
{
    return list.mProcessorValues.empty() ? 0 : list.mProcessorValues.back() + 1;
}

// Default stream formatting drops trailing zeros, so 0.50 becomes "0.5" and 2.0 becomes "2" in an
// item name.
std::string FloatText(float value)
{
    std::ostringstream os;
    os << value;
    return os.str();
}

// Serves the cache keys of non-integer ranges. "%f" writes six decimals, so 0.5 becomes
// "0.500000"; snprintf cuts longer text at 63 characters.
std::string FixedText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

} // namespace

// Walks the children twice: first to classify them, then to resolve them as versioned lists or as
// one plain list. The default comes last because its valid range depends on the number of items
// found. Item data already in the descriptor is dropped first, so the version order check compares
// only lists of this call.
void ContentLoader::ReadItems(const XmlNode* element, ParamDescriptor& d)
{
    d.mIsDiscrete = true;
    d.mItemList = nullptr;
    d.mVersionedInfos.clear();
    bool versioned = false;
    bool plain = false;
    for (const XmlNode* c = element->first_node(); c != nullptr; c = c->next_sibling())
    {
        if (!IsElement(c))
            continue;
        // An item_list without a version counts as plain, just like an item or an "if" group.
        if (IsXmlNodeNamed(c, "item_list") && FindXmlAttribute(c, "version") != nullptr)
            versioned = true;
        else
            plain = true;
    }
    if (versioned && plain)
        KORVANE_THROW(d.mName + ": can't have versionned item_list and normal items in the same param.");
    if (versioned)
    {
        for (const XmlNode* c = element->first_node(); c != nullptr; c = c->next_sibling())
            if (IsElement(c))
                ReadVersionedItemList(d, c);
    }
    else
    {
        // The binding must already be set in the descriptor: it decides whether a missing
        // processorvalue is an error or only logged once an earlier item has given one.
        d.mItemList = ReadUnversionnedItemList(element, d.mName,
                                               d.mProcessorBinding != ProcessorBinding::NotTransmitted);
    }
    const ItemList& list = d.GetItemList();
    const std::size_t n = list.mNames.size();
    if (const XmlAttribute* a = FindXmlAttribute(element, "default_item"); a != nullptr && n >= 1)
    {
        // The expression is truncated before the range check: with 4 items, 3.9 selects index 3,
        // while 4 or -1 throws. A parameter without items never gets here and takes the default 0.
        const int64_t u = Truncate(Evaluate(Value(a)));
        if (u < 0 || static_cast<uint64_t>(u) >= n)
            KORVANE_THROW(d.mName + ": default_item " + std::to_string(u) + " invalid. Parameter has " +
                          std::to_string(n) + " discrete values.");
        const float value = ItemIndexToNormalized(static_cast<uint64_t>(u), n);
        d.mDefaultValue.SetFloat(value);
        // Only an explicit default_item sets the reset value; the other branch leaves it
        // untouched.
        d.mResetValueNorm = value;
    }
    else
    {
        d.mDefaultValue.SetFloat(0.0f);
    }
}

// Adds one variant that borrows a list already registered by name. Variants must come in rising
// order, equal versions being accepted: 1.2.0 followed by 1.1.0 throws. Because the last variant
// read also becomes mItemList, this order makes it the list of the highest version.
void ContentLoader::ReadVersionedItemList(ParamDescriptor& d, const XmlNode* element)
{
    const std::string name = Required(element, "name");
    auto it = mContext.mItemLists.find(name);
    if (it == mContext.mItemLists.end())
        KORVANE_THROW("Item List " + name + " not existing");
    const std::string versionText = Required(element, "version");
    if (d.mVersionedInfos.capacity() < 3)
        d.mVersionedInfos.reserve(3);
    const Version parsed = ParseVersion(SubstituteStrings(versionText));
    const VersionNumber version{parsed.major, parsed.minor, parsed.patch};
    if (!d.mVersionedInfos.empty() && version < d.mVersionedInfos.back().mVersion)
        KORVANE_THROW("Versionned item lists must be ordered by version number");
    VersionedValueInfo variant;
    variant.mVersion = version;
    variant.mItemList = it->second;
    d.mVersionedInfos.push_back(std::move(variant));
    d.mItemList = it->second;
}

// A lone item_list or range yields a registered list that other parameters may share, so callers
// must not modify the result. Other content builds a new list owned by the descriptor set. An
// unknown name throws, so named lists have to be parsed before the parameters that refer to them.
ItemList* ContentLoader::ReadUnversionnedItemList(const XmlNode* element, const std::string& paramName,
                                                  bool sentToEngine)
{
    // Only direct children are counted. The number picks the shared or the new list and sizes the
    // reservation; an "if" group or a range may add more items than reserved, and the vectors then
    // simply grow.
    std::size_t childCount = 0;
    const XmlNode* only = nullptr;
    for (const XmlNode* c = element->first_node(); c != nullptr; c = c->next_sibling())
        if (IsElement(c))
        {
            ++childCount;
            only = c;
        }
    int32_t next = 0;
    if (childCount == 1)
    {
        if (IsXmlNodeNamed(only, "item_list"))
        {
            const std::string name = Required(only, "name");
            auto it = mContext.mItemLists.find(name);
            if (it == mContext.mItemLists.end())
                KORVANE_THROW("Item List " + name + " not existing");
            return it->second;
        }
        if (FindXmlAttribute(only, "from") != nullptr)
            return GetPrecomputedFromToList(nullptr, only, paramName, next);
    }
    ItemList& list = mContext.mParamDesc->NewItemList();
    list.mNames.reserve(childCount);
    list.mProcessorValues.reserve(childCount);

    // Reads the children of one container (the element or an "if" group) into the list.
    auto readChildren = [&](const XmlNode* container, auto& self) -> void {
        for (const XmlNode* c = container->first_node(); c != nullptr; c = c->next_sibling())
        {
            if (!IsElement(c))
                continue;
            if (IsXmlNodeNamed(c, "if"))
            {
                // The lambda receives itself as an argument because it has no name to call from
                // inside. A group writes to the same list and the same next value, so numbering
                // runs on across it, and a false condition uses up no number.
                if (ReadIfNode(c))
                    self(c, self);
            }
            else if (IsXmlNodeNamed(c, "item_list"))
            {
                // ReadItems looks at direct children only, so a versioned list inside an "if"
                // group passes its check and is refused here.
                if (FindXmlAttribute(c, "version") != nullptr)
                    KORVANE_THROW(paramName + ": can't have versionned item_list inside another item_list.");
                const std::string name = Required(c, "name");
                auto it = mContext.mItemLists.find(name);
                if (it == mContext.mItemLists.end())
                    KORVANE_THROW("Item List " + name + " not existing");
                list.Append(*it->second);
                // The appended values need not match the running count, so the next number is
                // taken from the end of the list again.
                next = NextAfter(list);
            }
            else if (IsXmlNodeNamed(c, "item") && FindXmlAttribute(c, "from") != nullptr)
            {
                GetPrecomputedFromToList(&list, c, paramName, next);
            }
            else if (IsXmlNodeNamed(c, "item"))
            {
                const std::string itemText = SubstituteStrings(Required(c, "text"));
                if (itemText.size() > kMaxItemLength)
                    KORVANE_THROW("Item too long " + itemText);
                list.mNames.push_back(itemText);
                int32_t value;
                if (const XmlAttribute* pv = FindXmlAttribute(c, "processorvalue"))
                {
                    list.mAutomaticValues = false;
                    // Read as a plain number, without constants. Infinity equals its own floor, so
                    // the magnitude test is what rejects it; that test also keeps the cast within
                    // 32 bits.
                    const double v = std::atof(Value(pv).c_str());
                    if (v != std::floor(v) || !(std::fabs(v) < 2147483648.0))
                    {
                        LogError("description", "Node " + Name(c) + " in " + paramName +
                                                    " uses a non int discrete value, the items should be mapped to "
                                                    "int values for the processor");
                        KORVANE_THROW(paramName + " uses a non int discrete value, the items should be mapped to "
                                                  "int values for the processor");
                    }
                    value = static_cast<int32_t>(v);
                }
                else
                {
                    value = next;
                    if (!list.mAutomaticValues)
                    {
                        LogError("description",
                                 "Node " + Name(c) + " in " + paramName +
                                     " uses item without specifying the value for the processor\nIf you prefer to "
                                     "have automatic values use just never set the processor value for any of the "
                                     "items and values will be starting at zero like an enumeration ");
                        if (sentToEngine)
                            KORVANE_THROW("Attribute (processorvalue) required not defined");
                    }
                }
                list.mProcessorValues.push_back(value);
                ++next;
            }
        }
    };
    readChildren(element, readChildren);
    return &list;
}

// Generates a range or reuses one with the same key. Without fill, the list is registered so that
// later ranges can share it. With fill, items are added to the caller's list, and the registry is
// consulted but not extended. On return nextValue holds the number that follows the last item.
ItemList* ContentLoader::GetPrecomputedFromToList(ItemList* fill, const XmlNode* item, const std::string& paramName,
                                                  int32_t& nextValue)
{
    const XmlAttribute* from = FindXmlAttribute(item, "from");
    const XmlAttribute* to = FindXmlAttribute(item, "to");
    const XmlAttribute* nb = FindXmlAttribute(item, "nb");
    const XmlAttribute* step = FindXmlAttribute(item, "step");
    const std::string prefixText = Value(FindXmlAttribute(item, "text"));
    if (from == nullptr)
        KORVANE_THROW("Internal error in GetPrecomputedFromToList.");

    std::string key;
    int64_t first = 0;
    int64_t last = 0;
    float start = 0.0f;
    double stepValue = 1.0;
    uint64_t count = 0;
    bool integral = false;
    if (to != nullptr)
    {
        if (nb != nullptr)
            KORVANE_THROW(paramName + ": 'to' and 'nb' are mutually exclusive.");
        if (step != nullptr)
            KORVANE_THROW(paramName + ": 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.");
        first = Truncate(Evaluate(Value(from)));
        last = Truncate(Evaluate(Value(to)));
        // Computed in double because the distance between two 64-bit values can overflow. From 5
        // to 3 gives 3 items. A span above the limit becomes the limit plus one, so the check
        // below throws without a huge value being cast.
        const double span = std::fabs(static_cast<double>(last) - static_cast<double>(first)) + 1.0;
        count = span > static_cast<double>(kMaxGeneratedItems) ? kMaxGeneratedItems + 1 : static_cast<uint64_t>(span);
        key = "__From" + std::to_string(first) + "_To" + std::to_string(last);
    }
    else if (nb != nullptr)
    {
        start = static_cast<float>(Evaluate(Value(from)));
        stepValue = step != nullptr ? Evaluate(Value(step)) : 1.0;
        const double n = Evaluate(Value(nb));
        // Zero, negative and NaN counts give an empty range. 1.8e19 lies just below 2^64, which
        // keeps the cast defined for larger input.
        count = n > 0.0 ? static_cast<uint64_t>(std::fmin(n, 1.8e19)) : 0;
        // Whole start and step values get the short key: from 1, step 2, nb 4 gives
        // "__From1_Step2_Nb4".
        integral = stepValue == std::floor(stepValue) && start == std::floor(start);
        if (integral)
            key = "__From" + std::to_string(static_cast<int64_t>(start)) + "_Step" +
                  std::to_string(static_cast<int64_t>(stepValue)) + "_Nb" + std::to_string(count);
        else
            key = "__From" + FixedText(start) + "_Step" + FixedText(stepValue) + "_Nb" + std::to_string(count);
    }
    else
    {
        KORVANE_THROW(paramName + ": 'from' requires 'to' or 'nb'.");
    }
    if (count > kMaxGeneratedItems)
        KORVANE_THROW(paramName + ": item range too large (" + std::to_string(count) + " items)");
    // The text is part of each item name, so it must be part of the key too: "Ch" with 1 to 8
    // gives "Ch___From1_To8" and is kept apart from the bare range.
    if (!prefixText.empty())
        key = prefixText + "_" + key;

    auto found = mContext.mItemLists.find(key);
    if (found != mContext.mItemLists.end())
    {
        if (fill == nullptr)
        {
            nextValue = NextAfter(*found->second);
            return found->second;
        }
        fill->Append(*found->second);
        nextValue = NextAfter(*fill);
        return fill;
    }
    ItemList* target = fill;
    if (target == nullptr)
    {
        // Only a standalone list is registered; a list passed in fill also holds the caller's
        // other items and would be wrong under this key.
        target = &mContext.mParamDesc->NewItemList();
        mContext.mItemLists[key] = target;
    }
    // New items continue the caller's numbering unless first-processor-value sets another start.
    // With a next value of 3, four items get 3 to 6 and 7 is handed back.
    int32_t value = nextValue;
    if (const XmlAttribute* fpv = FindXmlAttribute(item, "first-processor-value"))
        value = std::atoi(Value(fpv).c_str());
    target->mNames.reserve(target->mNames.size() + count);
    target->mProcessorValues.reserve(target->mProcessorValues.size() + count);
    if (to != nullptr)
    {
        const int64_t direction = last >= first ? 1 : -1;
        // The end test is equality because the walk can go up or down. From 3 to 1 yields the
        // names 3, 2, 1 with rising processor values, and equal bounds yield one item.
        for (int64_t v = first;; v += direction)
        {
            target->mNames.push_back(prefixText + std::to_string(v));
            target->mProcessorValues.push_back(value++);
            if (v == last)
                break;
        }
    }
    else
    {
        // The sum is kept in double and narrowed only for the text: from 0.5 with step 0.25 and nb
        // 3 gives 0.5, 0.75 and 1.
        double x = start;
        for (uint64_t i = 0; i < count; ++i)
        {
            const float y = integral ? static_cast<float>(std::trunc(x)) : static_cast<float>(x);
            target->mNames.push_back(prefixText + FloatText(y));
            target->mProcessorValues.push_back(value++);
            x += stepValue;
        }
    }
    nextValue = value;
    return target;
}

// Overwrites the whole descriptor, so earlier settings in it are lost. The 128 names cover the
// MIDI program numbers 0 to 127. Insertion is left to the caller; n only makes the name distinct,
// 3 giving "VST_ProgramChange_3".
void ContentLoader::MakeProgramChangeDescriptor(ParamDescriptor& d, ParametersParsingHelper& helper, int n)
{
    d = ParamDescriptor{};
    d.mDefaultValue.SetFloat(0.0f);
    d.mVstFlags = VstFlags::kIsProgramChange;
    d.mProcessorBinding = ProcessorBinding::NotTransmitted;
    d.mFlags = IgnoreOnLoad;
    d.mIsDiscrete = true;
    ItemList& list = d.CreateItemList(*helper.mParamDesc);
    list.mNames.reserve(128);
    for (int i = 0; i < 128; ++i)
        list.mNames.push_back(std::to_string(i));
    d.mName = "VST_ProgramChange_" + std::to_string(n);
    d.mDisplayName = d.mName;
}

} // namespace Korvane::WrapperLib
