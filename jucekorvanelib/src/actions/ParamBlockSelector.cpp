/*
 * Lets one selector parameter decide which block of parameters a set of other views is bound to.
 * Create resolves the blocks first and then adds the targets, because AddTarget matches the
 * entries of a view to blocks as it is added. When the selector parameter changes,
 * UpdateViewFromModel turns its value into a zero-based block number and SelectBlock moves the
 * bound ids by whole strides. The ids in the views and mCurrentBlock must therefore stay in step.
 * Targets are held as plain pointers, so the views must live as long as the selector uses them.
 */
#include "jucekorvanelib/actions/ParamBlockSelector.h"

#include <algorithm>
#include <climits>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "jucekorvanelib/actions/ParamBlockModifier.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::IViewControlled;
using DeclarativeUI::NodeNameOf;

namespace {

constexpr const char* kParamBlockSelectorSource = "jucekorvanelib/src/actions/ParamBlockSelector";

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> out;
    SplitString(text, out, ",");
    return out;
}

// Adds the IViewControlled descendants of a component, depth first, leaving
// out the excluded names with their subtrees.
void AddDescendants(ParamBlockSelector& selector, SmartComponent* component, const std::vector<std::string>& excluded,
                    SShared& shared)
{
    for (std::size_t i = 0; i < component->GetChildCount(); ++i) {
        SmartComponent* child = component->GetChildAt(i);
        if (child == nullptr)
            continue;
        const std::string name = child->GetComponentName();
        if (std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        // A child that is not a view adds no target, but its own children are still searched.
        if (auto* view = dynamic_cast<IViewControlled*>(child))
            selector.AddTarget(view, name, shared);
        AddDescendants(selector, child, excluded, shared);
    }
}

}  // namespace

ISmartComponentListener* ParamBlockSelector::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const int32_t selectorId = Actions::ReadParamAttributes(node, shared, title).mainId;
    if (selectorId == -1)
        throw CException(title + ": Missing required parameter .", kParamBlockSelectorSource, __LINE__);
    const int32_t startValue = static_cast<int32_t>(Actions::OwnNumber(node, "start-value", shared).value_or(1.0));
    if (startValue < 0)
        throw CException(title + ": invalid start value.", kParamBlockSelectorSource, __LINE__);
    if (startValue > 8)
        throw CException(title + ": can't have a start value greater than 8 (the code needs to be changed).", kParamBlockSelectorSource,
                         __LINE__);
    // One character per block number: a start value of 8 gives '8' and '9', the last pair in which
    // both are digits.
    const char c1 = static_cast<char>('0' + startValue);
    const char c2 = static_cast<char>('0' + startValue + 1);
    std::vector<Block> blocks;
    auto addBlock = [&](const std::string& item) {
        // The first-parameter check is always on here, as AddTarget takes the ids from the first
        // one up to the stride as the whole block.
        const BlockPatternIds ids = ResolveBlockPattern(item, shared, title, "param_block_selector", c1, c2, true);
        blocks.push_back({ids.firstId, ids.size});
    };
    for (const XmlAttribute* a = node->first_attribute("block-start-param"); a != nullptr;
         a = a->next_attribute("block-start-param")) {
        const std::string text = AttributeText(a);
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t comma = text.find(',', start);
            addBlock(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // Block children are read directly, without the macro expansion that the target children below
    // go through.
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (NodeNameOf(child) != "block")
            continue;
        const XmlAttribute* a = child->first_attribute("block-start-param");
        if (a == nullptr)
            throw CException(title + ": Attribute (block-start-param) required not defined", kParamBlockSelectorSource, __LINE__);
        addBlock(AttributeText(a));
    }
    if (blocks.empty())
        throw CException(title + ": param_block_selector needs at least one block-start-param attribute.", kParamBlockSelectorSource,
                         __LINE__);
    const bool firstItemNone = Actions::OwnBool(node, "param-first-item-none", false, shared);
    const bool ignoreOutside = Actions::OwnBool(node, "ignore-params-outside-block-range", false, shared);
    // Many checks below throw, and the unique_ptr then deletes the half-built selector; ownership
    // is given up only at the final release.
    std::unique_ptr<ParamBlockSelector> selector(new ParamBlockSelector(
        title, shared.mControllerGenerator, selectorId, std::move(blocks), firstItemNone, ignoreOutside));
    // A missing, zero or negative max-block sets no limit here. Otherwise the last zero-based
    // number is passed on: 4 gives 3.
    const int32_t maxBlock = static_cast<int32_t>(Actions::OwnNumber(node, "max-block", shared).value_or(0.0));
    if (maxBlock > 0)
        selector->SetMaxBlock(maxBlock - 1);

    DeclarativeUI::ForEachMacroItem(
        node, shared,
        [&](const XmlNode* child) {
            const std::string element = NodeNameOf(child);
            if (element == "smartcomponent") {
                const std::string name = shared.GetRequiredAttribute("title", child, nullptr, title);
                SmartComponent* component = Actions::FindComponent(shared, name);
                if (component == nullptr)
                    throw CException(title + ": smartcomponent " + name + " not found.", kParamBlockSelectorSource, __LINE__);
                const bool withChildren = Actions::OwnBool(child, "include-children", false, shared);
                auto* view = dynamic_cast<IViewControlled*>(component);
                // With include-children the component itself need not be a view, since its
                // descendants can supply the targets.
                if (!withChildren && view == nullptr)
                    throw CException(title + ": if include-children is false, smartcomponent \"" + name +
                                         "\" must be a IViewControlled.",
                                     kParamBlockSelectorSource, __LINE__);
                if (view != nullptr)
                    selector->AddTarget(view, name, shared);
                std::vector<std::string> excluded;
                // The attribute may be repeated. Its text is resolved before the split, so one
                // macro can stand for several comma-separated names, and each name is resolved
                // once more afterwards.
                for (const XmlAttribute* a = child->first_attribute("exclude"); a != nullptr;
                     a = a->next_attribute("exclude"))
                    for (const std::string& item :
                         SplitList(shared.ResolveText(AttributeText(a), shared.mStringConstants)))
                        excluded.push_back(shared.ResolveText(item, shared.mStringConstants));
                if (withChildren)
                    AddDescendants(*selector, component, excluded, shared);
                else if (!excluded.empty())
                    throw CException(title + ": exclude is accepted only if include-children is true", kParamBlockSelectorSource,
                                     __LINE__);
            } else if (element == "action") {
                const std::string name = shared.GetRequiredAttribute("title", child, nullptr, title);
                ISmartComponentListener* listener = shared.GetRequiredComponentListener(name, title, "");
                auto* view = dynamic_cast<IViewControlled*>(listener);
                if (view == nullptr)
                    throw CException("[" + title + "] Mandatory component listener " + name + " has wrong type.",
                                     kParamBlockSelectorSource, __LINE__);
                // The mere presence of the attribute is refused, whatever its value.
                if (child->first_attribute("include-children") != nullptr)
                    throw CException(title + ": include-children is not accepted on actions.", kParamBlockSelectorSource, __LINE__);
                selector->AddTarget(view, name, shared);
            }
        },
        0);
    return selector.release();
}

ParamBlockSelector::ParamBlockSelector(const std::string& title,
                                       DeclarativeUI::IParameterControllerGenerator* generator, int32_t selectorId,
                                       std::vector<Block> blocks, bool firstItemNone, bool ignoreOutside)
    : ISmartComponentListener(title),
      IViewControlled(generator, selectorId, nullptr),
      mTitle(title),
      mSelectorId(selectorId),
      mBlocks(std::move(blocks)),
      mFirstItemNone(firstItemNone),
      mIgnoreOutside(ignoreOutside)
{
    // The shift to a block is its number times the stride, so the number of selector values times
    // the stride is held against INT_MAX. For example, 16 values with stride 200 give 3200 and
    // pass.
    const int32_t nbValues = GetParamNbValues(selectorId);
    for (const Block& block : mBlocks) {
        const uint32_t product = static_cast<uint32_t>(nbValues) * static_cast<uint32_t>(block.size);
        if (product > static_cast<uint32_t>(INT_MAX))
            throw CException(title + ": Block size is way too big, there must be a problem in the parameters you gave.",
                             kParamBlockSelectorSource, __LINE__);
    }
    RegisterSignal<void()>("BlockUpdated", &mUpdated);
    RegisterSignal<void(int)>("BlockUpdating", &mUpdating);
}

void ParamBlockSelector::AddTarget(IViewControlled* view, const std::string& targetName, SShared& shared)
{
    Target target;
    target.view = view;
    const std::size_t count = view->GetEntries().size();
    for (std::size_t k = 0; k < count; ++k) {
        const int32_t id = view->GetParamIdFromIdx(k);
        const Block* found = nullptr;
        for (const Block& block : mBlocks) {
            // The range is half open and covers only the first block: first id 100 and size 20
            // take 100 to 119. A view must thus be bound to the first block when it is added, or
            // its ids count as outside.
            if (block.firstId <= id && id < block.firstId + block.size) {
                // The search goes on after a match so that a second block claiming the same id is
                // noticed.
                if (found != nullptr)
                    throw CException("ParamBlockSelector '" + mTitle +
                                         "': blocks managed by the same param_block_selector can't overlap !",
                                     kParamBlockSelectorSource, __LINE__);
                // Points into mBlocks, so that vector must not grow or be replaced once a target
                // has been added.
                found = &block;
            }
        }
        // One entry per view index, with null for no block, so that k means the same here and in
        // the view.
        target.blockOf.push_back(found);
        target.inBlock.push_back(found != nullptr);
        // An id of -1 is accepted as it stands and later skipped by SelectBlock. Another id
        // outside the blocks is an error unless ignore-params-outside-block-range is set.
        if (found == nullptr && id != -1 && !mIgnoreOutside) {
            std::string ranges;
            for (std::size_t b = 0; b < mBlocks.size(); ++b) {
                const Block& block = mBlocks[b];
                if (b != 0)
                    ranges += "  or ";
                ranges += "between " + ParamNameOfId(shared, block.firstId) + " (id " + std::to_string(block.firstId) +
                          ") and " + ParamNameOfId(shared, block.firstId + block.size) + " (id " +
                          std::to_string(block.firstId + block.size) + ").\n";
            }
            throw CException("ParamBlockSelector '" + mTitle + "': Bad parameter in target \"" + targetName +
                                 "\":\n  Got param " + view->GetParamName(id) + " (id " + std::to_string(id) +
                                 ").\n  But expected a param " + ranges + "  You might want to add \"" + targetName +
                                 "\" to the exclude list, or check the block-start-param attributes.\n",
                             kParamBlockSelectorSource, __LINE__);
        }
    }
    mTargets.push_back(std::move(target));
}

void ParamBlockSelector::UpdateViewFromModel(int paramId)
{
    if (paramId != mSelectorId)
        return;
    DeclarativeUI::IParameterController* c = GetParameterController(mSelectorId);
    int32_t v = c->GetValueIndex();
    // With this option value 0 leaves the targets on the block they already show, and value 3
    // means block 2.
    if (mFirstItemNone) {
        if (v == 0)
            return;
        --v;
    }
    // Choosing the current block again causes no refresh and no signals. A number above the limit
    // leaves the present binding in place; -1 means no limit.
    if (v == mCurrentBlock || (mMaxBlock != -1 && v > mMaxBlock))
        return;
    SelectBlock(v);
}

void ParamBlockSelector::SelectBlock(int32_t index)
{
    // Goes out with 1 before the first id moves and with 0 after the last, so listeners can hold
    // back in between.
    mUpdating(1);
    for (Target& target : mTargets) {
        // Keeps k inside both lists if the view's entry count differs from the one AddTarget saw.
        const std::size_t count = std::min(target.blockOf.size(), target.view->GetEntries().size());
        for (std::size_t k = 0; k < count; ++k) {
            if (mIgnoreOutside && !target.inBlock[k])
                continue;
            const int32_t id = target.view->GetParamIdFromIdx(k);
            if (id == -1 || target.blockOf[k] == nullptr)
                continue;
            // The shift is relative to the current block: with stride 20, going from block 1 to
            // block 3 turns id 125 into 165. The stride is that of the entry's own block, as
            // blocks may differ in size.
            target.view->SetParamIdAt(k, id + (index - mCurrentBlock) * target.blockOf[k]->size);
        }
        // Called once per view, after its ids have been set.
        target.view->RefreshAllControllers();
    }
    // Set only after the targets have moved, since the shifts are computed from the old number,
    // and before BlockUpdated, so its listeners meet a finished state.
    mCurrentBlock = index;
    mUpdating(0);
    mUpdated();
}

void ParamBlockSelector::onAllGUILoaded()
{
    // Envelope editors among the targets follow the rebinding through their
    // slot "UpdatingParamBlock" (they pause their own updates meanwhile).
    for (const Target& target : mTargets) {
        SmartComponent* owner = target.view->GetOwner();
        if (owner == nullptr)
            continue;
        DeclarativeUI::SignalSlotEntry entry;
        // An owner without this slot is passed over, so a target needs no support for the signal
        // to be rebound.
        if (!owner->GetSlot("UpdatingParamBlock", entry))
            continue;
        SignalConnector connector(this, owner);
        // The slot was found just above, so a failed connection is an error rather than a target
        // to skip.
        if (!connector.Connect("BlockUpdating", "UpdatingParamBlock"))
            throw CException(
                "Cannot connect signal BlockUpdating from ParamBlockSelector to slot UpdatingParamBlock from "
                "BasicMultiPointEnvelopEditor",
                kParamBlockSelectorSource, __LINE__);
    }
}

}  // namespace Korvane::JuceKorvaneLib
