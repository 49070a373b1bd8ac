// The "vst" and "internal" containers: counting pass, walks, blocks, "with",
// "if" and included parameter files.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <cmath>
#include <cstdlib>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionXml.h"
#include "wrapperlib/KorvaneProcessor/Description/IncludedFileScope.h"
#include "wrapperlib/KorvaneProcessor/Description/ScopedConstantOverride.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StlUtils.h"

namespace Korvane::WrapperLib {

using namespace DescriptionXml;

namespace {

// Extra room in the lists for the reserved parameters.
constexpr std::size_t kReservedVstRoomMain = 2174;
constexpr std::size_t kReservedVstRoom = 94;
constexpr std::size_t kReservedInternalRoom = 63;

// Remembers the block index constants of one block and puts them back.
class BlockIndexConstants
{
public:
    // Saves the present values, if there are some, so that a nested block of the same name can
    // hide the outer index for a while. A block without a name has no constant to define, and the
    // object then does nothing.
    BlockIndexConstants(ContentLoader::Constants& constants, const std::string& blockName) : mConstants(constants)
    {
        if (blockName.empty())
            return;
        mActive = true;
        mIdx = "IDX_" + blockName;
        mIdx0 = "IDX0_" + blockName;
        if (auto it = constants.find(mIdx); it != constants.end())
            mSavedIdx = it->second;
        if (auto it = constants.find(mIdx0); it != constants.end())
            mSavedIdx0 = it->second;
    }
    void Set(double index, double index0)
    {
        if (!mActive)
            return;
        // One index counts from firstblock, the other from zero: with firstblock 5 the third copy
        // sets IDX_ to 7 and IDX0_ to 2.
        mConstants[mIdx] = index;
        mConstants[mIdx0] = index0;
    }
    // Runs on exceptions too, so an error inside a block can't leave its index constants behind.
    ~BlockIndexConstants()
    {
        if (!mActive)
            return;
        Restore(mIdx, mSavedIdx);
        Restore(mIdx0, mSavedIdx0);
    }
    // A copy would put the constants back a second time, possibly after they had been given new
    // values.
    BlockIndexConstants(const BlockIndexConstants&) = delete;
    BlockIndexConstants& operator=(const BlockIndexConstants&) = delete;

private:
    // A constant that didn't exist before the block is removed again; otherwise expressions after
    // the block would still resolve to the index of its last copy.
    void Restore(const std::string& name, const std::optional<double>& saved)
    {
        if (saved)
            mConstants[name] = *saved;
        else
            mConstants.erase(name);
    }
    ContentLoader::Constants& mConstants;
    bool mActive = false;
    std::string mIdx;
    std::string mIdx0;
    std::optional<double> mSavedIdx;
    std::optional<double> mSavedIdx0;
};

} // namespace

// ---------------------------------------------------------------------------
// ParametersParsingHelper
// ---------------------------------------------------------------------------

ContentLoader::ParametersParsingHelper::ParametersParsingHelper(InstrumentParamDesc* paramDesc, bool isVst,
                                                                bool isMainDescription, bool allowAssignableInternal,
                                                                bool midiAssignableByDefault)
    : mParamDesc(paramDesc),
      mIsVst(isVst),
      mIsMainDescription(isMainDescription),
      mAllowAssignableInternal(allowAssignableInternal),
      mMidiAssignableByDefault(midiAssignableByDefault)
{
}

// Takes the descriptor over; the caller must not use it afterwards. The index is the length of the
// target list before insertion, so the order of calls fixes the parameter indexes.
void ContentLoader::ParametersParsingHelper::InsertParam(ParamDescriptor&& d)
{
    if (d.mDisplayName.empty())
        d.mDisplayName = d.mName;
    uint32_t index;
    if (mIsVst)
    {
        // Automatable parameters must form one run at the start of the VST list. With A and B
        // automatable and C not, a later automatable D throws. The flag lives in the helper, so
        // the rule also spans blocks, included files and reserved parameters inserted through the
        // same helper.
        if (d.IsAutomatable())
        {
            if (!mAllAutomatableSoFar)
                KORVANE_THROW("Parameter " + d.mName +
                              " can't be automatable because the previous parameter  is non automatable.");
        }
        else
        {
            mAllAutomatableSoFar = false;
        }
        index = static_cast<uint32_t>(mParamDesc->GetVstParamCount());
        mParamDesc->AddDescriptor(InstrumentParamDesc::List::Vst, std::move(d), index);
    }
    else
    {
        // The bit sets internal indexes apart from VST ones: the third internal parameter gets 2
        // combined with kInternalParamBit.
        index = static_cast<uint32_t>(mParamDesc->GetInternalParamCount()) | kInternalParamBit;
        mParamDesc->AddDescriptor(InstrumentParamDesc::List::Internal, std::move(d), index);
    }
}

// Records the index that the next VST parameter will get, so it has to be called just before the
// first helper is inserted: with 40 parameters present it stores 40.
void ContentLoader::ParametersParsingHelper::MarkFirstMIDIHelper()
{
    mParamDesc->SetFirstMIDIHelper(static_cast<int32_t>(mParamDesc->GetVstParamCount()));
}

// Subclasses can override this to supply a helper with its own OnParamRead. The main processor
// name is not passed here; ParseParameterNodes sets it on the returned object.
std::unique_ptr<ContentLoader::ParametersParsingHelper> ContentLoader::CreateParametersParsingHelper(
    InstrumentParamDesc* paramDesc, bool isVst, bool isMain, bool allowAssignableInternal, bool midiAssignableByDefault)
{
    return std::make_unique<ParametersParsingHelper>(paramDesc, isVst, isMain, allowAssignableInternal,
                                                     midiAssignableByDefault);
}

// ---------------------------------------------------------------------------
// Walks
// ---------------------------------------------------------------------------

bool ContentLoader::ReadIfNode(const XmlNode* element)
{
    const std::string condition = Required(element, "constant", "if");
    // Truncation comes before the comparison, so 1.9 counts as 1 and 0.5 as 0, while 2 or -1
    // throws.
    const int64_t value = Truncate(Evaluate(SubstituteStrings(condition)));
    if (value == 1)
        return true;
    if (value == 0)
        return false;
    KORVANE_THROW("<if>: constant must evaluate to 0 or 1.");
}

// Reads the VST container, adds the reserved VST parameters, then does the same for the internal
// container, all with one helper. Both containers must be present exactly once, even if empty. The
// main processor name is copied into the helper, so it must be known before this runs.
void ContentLoader::ParseParameterNodes(const XmlNode* root)
{
    auto findSingle = [root](const char* name) {
        const XmlNode* node = nullptr;
        for (const XmlNode* c = root->first_node(name); c != nullptr; c = c->next_sibling(name))
        {
            if (!IsElement(c))
                continue;
            if (node != nullptr)
                KORVANE_THROW(std::string("Only one ") + name + " node is allowed");
            node = c;
        }
        if (node == nullptr)
            KORVANE_THROW(std::string("Node (") + name + ") required not defined ");
        return node;
    };
    const XmlNode* vst = findSingle("vst");
    const XmlNode* internal = findSingle("internal");

    InstrumentParamDesc* set = mContext.mParamDesc;
    auto helper = CreateParametersParsingHelper(set, true, IsMainDescription(), mAllowAssignableInternal,
                                                mMidiAssignableByDefault);
    helper->mMainProcessorName = mMainProcessorName;

    // Counting does more than size the lists: it also parses the constants of included parameter
    // files. The reading walk below skips "constants" elements, so it depends on this pass having
    // run first.
    const uint64_t vstCount = CountParams(vst);
    const uint64_t internalCount = CountParams(internal);
    set->Reserve(vstCount + (IsMainDescription() ? kReservedVstRoomMain : kReservedVstRoom),
                 internalCount + kReservedInternalRoom);

    ReadParamsNode(vst, *helper);

    if (IsMainDescription() && CLog::GetInstance().IsEnabled("parameters", kLogInfo))
    {
        std::string listing = "VST Parameters:\n";
        const auto& list = set->GetVstDescriptors();
        // Can stop at the first non-automatable entry because InsertParam lets no automatable one
        // follow it.
        for (std::size_t i = 0; i < list.size() && list[i].IsAutomatable(); ++i)
            listing += std::to_string(i) + ": " + list[i].mName + "\n";
        LogInfo("parameters", listing);
    }
    for (const auto& controller : kMidiControllerParams)
        set->RegisterMidiChannelParams(std::string(controller.name), controller.controller);

    LogInfo("description", "[XML] Init Vst Reserved parameters.");
    if (AddsReservedParameters())
        AddReservedVstParameters(*helper, IsMainDescription());
    LogInfo("description", "[XML] Init Vst Reserved parameters done.");

    // Switching mIsVst redirects both ReadParam and InsertParam to the internal list. It must
    // happen after the reserved VST parameters are added, or they would land there as well.
    helper->mAllAutomatableSoFar = true;
    helper->mIsVst = false;
    ReadParamsNode(internal, *helper);
    if (AddsReservedParameters())
        AddReservedInternalParameters(*helper);
}

// Counts parameters as they will be after expansion: a block with nbblock 3 that holds 4
// parameters and an inner block of 2 times 5 gives 3 * (4 + 10) = 42. Children are visited by
// kind, not in document order; included files come first so that their constants are available to
// the nbblock and "if" expressions beside them.
uint64_t ContentLoader::CountParams(const XmlNode* container)
{
    uint64_t count = 0;
    for (const XmlNode* c = container->first_node("xmlfile_parameters"); c != nullptr;
         c = c->next_sibling("xmlfile_parameters"))
    {
        std::string includedPath;
        const XmlNode* includedRoot = LoadIncludedFile(c, includedPath);
        // LoadIncludedFile fills in the path, so the scope can only be opened after it. It closes
        // at the end of each iteration, which lets the same file be included twice in a row but
        // not from within itself.
        IncludedFileScope scope(mContext, includedPath);
        ParseConstants(includedRoot);
        count += CountParams(includedRoot);
    }
    for (const XmlNode* c = container->first_node("block"); c != nullptr; c = c->next_sibling("block"))
    {
        const XmlAttribute* nb = FindXmlAttribute(c, "nbblock");
        // A missing nbblock means one copy. Zero is valid and contributes nothing; a negative
        // number throws before it could turn into a huge unsigned factor.
        const int64_t n = nb != nullptr ? Truncate(Evaluate(Value(nb))) : 1;
        if (n < 0)
            KORVANE_THROW("Bad nbblock in block " + Value(FindXmlAttribute(c, "name")) + ": " + std::to_string(n));
        count += CountParams(c) * static_cast<uint64_t>(n);
    }
    for (const XmlNode* c = container->first_node("param"); c != nullptr; c = c->next_sibling("param"))
        ++count;
    for (const XmlNode* c = container->first_node("if"); c != nullptr; c = c->next_sibling("if"))
        if (ReadIfNode(c))
            count += CountParams(c);
    for (const XmlNode* c = container->first_node("with"); c != nullptr; c = c->next_sibling("with"))
    {
        // The override must be active during the count because conditions and block sizes inside
        // the element may depend on it. It ends with the iteration.
        ScopedConstantOverride scoped(mContext.mConstants, c, "name", "double", "with");
        count += CountParams(c);
    }
    return count;
}

void ContentLoader::ReadParamsNode(const XmlNode* node, ParametersParsingHelper& helper)
{
    ReadAndInsertParamsTags(node, helper, BlockContext{});
}

// Goes through the children in document order, since that order determines the parameter indexes.
// Blocks, accepted conditions, "with" elements and included files lead back into this method with
// the same helper, so their parameters all end up in one flat list.
void ContentLoader::ReadAndInsertParamsTags(const XmlNode* container, ParametersParsingHelper& helper,
                                            const BlockContext& block)
{
    if (CLog::GetInstance().IsEnabled("description", kLogInfo))
        CLog::Log("description", kLogInfo, "ReadAndInsertParamsTags ", Name(container),
                  ", inBlockNodeName:", block.mBlockName);
    for (const XmlNode* child = container->first_node(); child != nullptr; child = child->next_sibling())
    {
        const auto type = child->type();
        // Text and comments are skipped. Other non-element nodes, such as processing instructions,
        // reach the check below and throw.
        if (type == rapidxml::node_data || type == rapidxml::node_cdata || type == rapidxml::node_comment)
            continue;
        if (!IsElement(child) || child->name_size() == 0)
            KORVANE_THROW("Node not enabled " + Name(child) + " under parent " + Name(container));
        if (IsXmlNodeNamed(child, "if"))
        {
            if (ReadIfNode(child))
                ReadAndInsertParamsTags(child, helper, block);
        }
        else if (IsXmlNodeNamed(child, "param"))
        {
            ParamDescriptor d = ReadParam(child, helper.mIsVst, block, helper.mMainProcessorName,
                                          helper.mAllowAssignableInternal, helper.mMidiAssignableByDefault);
            // The parameter is only reported; it is still inserted like the others.
            if (d.mName == "PluginEnabled")
                LogWarning("description", "Deprecated mandatory parameter PluginEnabled found in xml parameters "
                                          "file, consider removing it.");
            // The hook must run before the insertion, which moves the descriptor away.
            helper.OnParamRead(d, child);
            helper.InsertParam(std::move(d));
        }
        else if (IsXmlNodeNamed(child, "block"))
        {
            ExpandBlock(child, helper, block);
        }
        else if (IsXmlNodeNamed(child, "xmlfile_parameters"))
        {
            std::string includedPath;
            const XmlNode* includedRoot = LoadIncludedFile(child, includedPath);
            IncludedFileScope scope(mContext, includedPath);
            // Item lists and mapping tables of the included file must be known before its
            // parameters are read, because those refer to them by name.
            ParseItemLists(includedRoot, false);
            ParseMappingTables(includedRoot);
            // The block context is passed on unchanged, so included parameters get the same
            // prefixes and groups as if they stood in the including element.
            ReadAndInsertParamsTags(includedRoot, helper, block);
        }
        else if (IsXmlNodeNamed(child, "with"))
        {
            ScopedConstantOverride scoped(mContext.mConstants, child, "name", "double", "with");
            ReadAndInsertParamsTags(child, helper, block);
        }
        else if (IsXmlNodeNamed(child, "constants") || IsXmlNodeNamed(child, "item_list") || IsXmlNodeNamed(child, "mapping-table"))
        {
            // Accepted without being read here: for an included file, the constants come from the
            // counting pass and the lists and tables from the two parse calls made before its
            // walk.
            continue;
        }
        else
        {
            KORVANE_THROW("Node not enabled " + Name(child) + " under parent " + Name(container));
        }
    }
}

// Reads the block's children once per copy, each time with a fresh context built from the outer
// one and with the index constants set for that copy. Attributes common to all copies are
// evaluated once before the loop. Zero copies insert nothing.
void ContentLoader::ExpandBlock(const XmlNode* element, ParametersParsingHelper& helper, const BlockContext& outer)
{
    const std::string name = Required(element, "name");
    const XmlAttribute* nbAttr = FindXmlAttribute(element, "nbblock");
    const XmlAttribute* firstAttr = FindXmlAttribute(element, "firstblock");
    const XmlAttribute* singleAttr = FindXmlAttribute(element, "singleid");
    const int64_t nbblock = nbAttr != nullptr ? Truncate(Evaluate(Value(nbAttr))) : 1;
    const int64_t firstblock = firstAttr != nullptr ? Truncate(Evaluate(Value(firstAttr))) : 1;
    std::optional<int32_t> singleId;
    if (singleAttr != nullptr)
        singleId = static_cast<int32_t>(Truncate(Evaluate(Value(singleAttr))));
    if (nbblock < 0)
        KORVANE_THROW("Bad nbblock in block " + name + ": " + std::to_string(nbblock));

    const XmlAttribute* groupAttr = FindXmlAttribute(element, "group_name");
    const XmlAttribute* parentGroupAttr = FindXmlAttribute(element, "parent_group_name");
    const XmlAttribute* displayAttr = FindXmlAttribute(element, "display_name");
    bool underscore = true;
    if (const XmlAttribute* a = FindXmlAttribute(element, "underscore"))
        underscore = ParseXmlBool(std::string_view(a->value(), a->value_size()), "block", "underscore");
    // An unnamed single block used just for grouping adds no name. Inside "OSC1" its own prefix is
    // already "OSC1_", so a second separator would give "OSC1__LFO" for a nested block. This
    // overrides an explicit underscore attribute.
    if (name.empty() && (groupAttr != nullptr || parentGroupAttr != nullptr) && nbblock == 1)
        underscore = false;
    bool procNameNoPrefix = false;
    if (const XmlAttribute* a = FindXmlAttribute(element, "block_procname_no_prefix"))
        procNameNoPrefix =
            ParseXmlBool(std::string_view(a->value(), a->value_size()), "block", "block_procname_no_prefix");
    const std::string procName = Value(FindXmlAttribute(element, "block_procname"));

    ItemList* nameList = nullptr;
    // Both lists must have exactly nbblock entries, which FindBlockItemList checks; the loop can
    // therefore index them with i. The sign of nbblock has to be checked before the casts.
    ItemList* displayNameList = nullptr;
    if (const XmlAttribute* a = FindXmlAttribute(element, "name_list"))
        nameList = FindBlockItemList(Value(a), name, static_cast<uint64_t>(nbblock));
    if (const XmlAttribute* a = FindXmlAttribute(element, "display_name_list"))
        displayNameList = FindBlockItemList(Value(a), name, static_cast<uint64_t>(nbblock));

    BlockIndexConstants indexConstants(mContext.mConstants, name);
    for (int64_t i = 0; i < nbblock; ++i)
    {
        const int64_t k = i + 1;
        // Set before the children are read, so nested expressions see the index of the current
        // copy.
        indexConstants.Set(static_cast<double>(i + firstblock), static_cast<double>(i));
        // A single copy gets no number: "OSC" stays "OSC" whatever firstblock says, while two
        // copies from 1 become "OSC1" and "OSC2".
        const std::string suffix = nbblock == 1 ? std::string() : std::to_string(i + firstblock);

        std::string instanceName;
        // The name comes from the first source available: a blockN_name attribute, the name list,
        // then name plus suffix. N counts from 1 whatever firstblock is, so with firstblock 5 the
        // second copy looks for block2_name but has the suffix 6.
        if (const XmlAttribute* a = FindXmlAttribute(element, "block" + std::to_string(k) + "_name"))
            instanceName = Value(a);
        else if (nameList != nullptr)
            instanceName = nameList->mNames[static_cast<std::size_t>(i)];
        else
            instanceName = name + suffix;

        BlockContext inner;
        inner.mBlockName = outer.mBlockName;
        // The separator after the outer name is the outer block's choice: "OSC1" and "LFO2" give
        // "OSC1_LFO2", or "OSC1LFO2" if the outer block has underscore off. This block's own
        // setting only affects what is nested in it.
        if (!outer.mBlockName.empty() && outer.mUnderscore)
            inner.mBlockName += "_";
        inner.mBlockName += instanceName;

        std::string displayName;
        // Markers are resolved against the full name including outer blocks, so a display name can
        // show the index of an enclosing block. The full name must be complete by this point.
        if (const XmlAttribute* a = FindXmlAttribute(element, "block" + std::to_string(k) + "_displayname"))
            displayName = ReplaceBlockIndexes(Value(a), inner.mBlockName, 0);
        else if (displayNameList != nullptr)
            displayName = displayNameList->mNames[static_cast<std::size_t>(i)];
        else if (displayAttr != nullptr)
        {
            displayName = ReplaceBlockIndexes(Value(displayAttr), inner.mBlockName, 0);
            // An empty display_name stays empty instead of turning into a bare number; the block
            // then adds nothing to the display name and the outer one is passed on.
            if (!displayName.empty())
                displayName += suffix;
        }
        else
            displayName = instanceName;

        if (displayName.empty())
            inner.mBlockDisplayName = outer.mBlockDisplayName;
        else
        {
            inner.mBlockDisplayName = outer.mBlockDisplayName;
            if (!outer.mBlockDisplayName.empty() && outer.mUnderscore)
                inner.mBlockDisplayName += " ";
            inner.mBlockDisplayName += displayName;
        }

        inner.mBlockProcessorName.clear();
        // Processor names form a chain of their own, fed by block_procname and not by the block
        // name: outer "Voice" with block_procname "osc" gives "Voice_osc2" for the second copy.
        if (!outer.mBlockProcessorName.empty())
        {
            inner.mBlockProcessorName = outer.mBlockProcessorName;
            if (outer.mUnderscore)
                inner.mBlockProcessorName += "_";
        }
        if (!procName.empty())
            inner.mBlockProcessorName += procName + suffix;

        const std::string label = !displayName.empty() ? displayName : instanceName;
        std::string parentGroup = outer.mParentGroupName;
        std::string group = outer.mGroupName;
        // Groups have two levels. An explicit parent_group_name replaces the outer parent. If it
        // is empty, the group is joined to the outer parent instead: "Synth" and "Filter" give the
        // parent "Synth Filter" and no group.
        if (parentGroupAttr != nullptr)
        {
            parentGroup = Value(parentGroupAttr);
            group = groupAttr != nullptr ? ReplaceBlockIndexes(Value(groupAttr), inner.mBlockName, 0) : label;
            if (parentGroup.empty())
            {
                parentGroup = outer.mParentGroupName;
                if (!parentGroup.empty())
                    parentGroup += " ";
                parentGroup += group;
                group.clear();
            }
        }
        else if (!outer.mParentGroupName.empty())
        {
            if (groupAttr != nullptr)
                group = ReplaceBlockIndexes(Value(groupAttr), inner.mBlockName, 0);
            else if (outer.mGroupName.empty())
                group = label;
        }
        else
        {
            parentGroup = groupAttr != nullptr ? ReplaceBlockIndexes(Value(groupAttr), inner.mBlockName, 0) : label;
        }
        inner.mParentGroupName = parentGroup;
        inner.mGroupName = group;
        inner.mUnderscore = underscore;
        inner.mBlockProcNameNoPrefix = procNameNoPrefix;
        // The innermost singleid wins; without one in the chain the value stays -1.
        inner.mSingleId = singleId ? *singleId : outer.mSingleId;
        ReadAndInsertParamsTags(element, helper, inner);
    }
}

// Replaces each IDX_ marker with the number that follows the named block in blockName, plus
// offset. For "OSC2_LFO1" the text "Osc IDX_OSC Level" becomes "Osc 2 Level". Text without markers
// comes back unchanged.
std::string ContentLoader::ReplaceBlockIndexes(const std::string& text, const std::string& blockName, int32_t offset)
{
    static constexpr std::string_view kMarker = "IDX_";
    std::string result = text;
    std::size_t from = 0;
    while (true)
    {
        const std::size_t marker = result.find(kMarker, from);
        if (marker == std::string::npos)
            return result;
        const std::size_t nameStart = marker + kMarker.size();
        // A marker's block name ends at an underscore, a space, the next marker or the end of the
        // text, so it can't contain an underscore itself. Adjacent markers work: "IDX_OSCIDX_LFO"
        // gives "21" for "OSC2_LFO1".
        std::size_t nameEnd = result.find_first_of("_ ", nameStart);
        const std::size_t nextMarker = result.find(kMarker, nameStart);
        if (nextMarker != std::string::npos && (nameEnd == std::string::npos || nextMarker < nameEnd))
            nameEnd = nextMarker;
        if (nameEnd == std::string::npos)
            nameEnd = result.size();
        const std::string markerBlock = result.substr(nameStart, nameEnd - nameStart);
        if (markerBlock.empty())
            KORVANE_THROW("Empty block name in '" + text + "' for parameter " + blockName);
        // Looks for the first occurrence that is directly followed by a digit: "LFO" in
        // "LFOX_LFO3" skips the first match and finds 3. If a name occurs twice, as in
        // "OSC1_OSC2", the outer block's 1 is used.
        std::size_t at = blockName.find(markerBlock);
        while (at != std::string::npos &&
               !(at + markerBlock.size() < blockName.size() &&
                 std::isdigit(static_cast<unsigned char>(blockName[at + markerBlock.size()]))))
            at = blockName.find(markerBlock, at + 1);
        if (at == std::string::npos)
            KORVANE_THROW("Couldn't find idx in block " + markerBlock + " for parameter " + blockName);
        std::size_t digitsEnd = at + markerBlock.size();
        while (digitsEnd < blockName.size() && std::isdigit(static_cast<unsigned char>(blockName[digitsEnd])))
            ++digitsEnd;
        const std::string digits = blockName.substr(at + markerBlock.size(), digitsEnd - at - markerBlock.size());
        // strtoll sets errno only on failure, so an old value would be taken for an overflow. The
        // digits can't be empty, because the search above required one.
        errno = 0;
        char* end = nullptr;
        const long long index = std::strtoll(digits.c_str(), &end, 10);
        if (errno == ERANGE || index > INT32_MAX)
            KORVANE_THROW("Bad block index for parameter " + blockName + ": " + digits);
        // Added in 64 bits, so an index near the 32-bit limit can't overflow with the offset.
        const std::string replacement = std::to_string(index + offset);
        result.replace(marker, nameEnd - marker, replacement);
        // Continues after the inserted number, so replaced text is not scanned again.
        from = marker + replacement.size();
    }
}

// Returns a borrowed list whose length must match the number of copies exactly; a longer list
// throws just like a shorter one. With zero copies only an empty list is accepted.
ItemList* ContentLoader::FindBlockItemList(const std::string& name, const std::string& blockName, uint64_t expected)
{
    auto it = mContext.mItemLists.find(name);
    if (it == mContext.mItemLists.end())
        KORVANE_THROW("can't find item_list " + name + " for block " + blockName);
    if (it->second->mNames.size() != expected)
        KORVANE_THROW("item_list " + name + " has " + std::to_string(it->second->mNames.size()) +
                      " values but block " + blockName + " expects " + std::to_string(expected));
    return it->second;
}

} // namespace Korvane::WrapperLib
