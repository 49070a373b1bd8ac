/*
 * Turns clicks, slot calls and parameter changes into group membership, which lives in the nodes'
 * parameters and not in the dispatcher. Create resolves parameters and components from the XML,
 * and the constructor listens to the components and wires signals and slots. A click writes the
 * new group through SetNodeGroup, while UpdateViewFromModel recolours the node of a changed
 * parameter and sends the signals for it. mGroupCounts is a tally derived from the parameters:
 * clicks adjust it step by step, and RefreshEmptyness rebuilds it for groups 1 to 4.
 */
#include "jucekorvanelib/actions/GroupDispatcher.h"

#include <algorithm>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kGroupDispatcherSource = "jucekorvanelib/src/actions/GroupDispatcher";

// Keeps the order of the nodes, one id for each, for the IViewControlled base.
std::vector<int> ParamIdsOf(const std::vector<GroupDispatcher::GroupNode>& nodes)
{
    std::vector<int> ids;
    for (const auto& n : nodes)
        ids.push_back(n.mParamId);
    return ids;
}

// A group from a slot or a parameter, limited to 0 .. 4 (logged when outside).
int CheckedGroup(int group, const std::string& name)
{
    // Group 0 is accepted as well; it stands for "in no group". The -1 returned otherwise tells
    // the slots to ignore the call.
    if (group >= 0 && group <= GroupDispatcher::kMaxGroup)
        return group;
    CLog::Log("gui", kLogWarning, "[Group Dispatcher] ", name, " : group ", group, " is outside 0 .. 4");
    return -1;
}

}  // namespace

ISmartComponentListener* GroupDispatcher::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    // The position in this vector becomes the node index that GroupChanged sends and RefreshGroup
    // expects, so the order of the XML nodes matters.
    std::vector<GroupNode> nodes;
    DeclarativeUI::ParseMacroNode(
        node, shared, "node",
        [&](const XmlNode* n) {
            const std::string name = Actions::OwnText(n, "name", shared).value_or("");
            GroupNode entry;
            entry.mParamId = Actions::ReadParamAttributes(n, shared, title).mainId;
            // The parameter is the only place where a node's group is stored, so a node without
            // one is refused.
            if (entry.mParamId == -1)
                throw CException("[Group Dispatcher] " + title + " : The node " + name +
                                     " does not have a parameter ",
                                 kGroupDispatcherSource, __LINE__);
            DeclarativeUI::ParseMacroNode(
                n, shared, "component",
                [&](const XmlNode* c) {
                    const std::string component = Actions::OwnText(c, "name", shared).value_or("");
                    // Components are resolved while parsing, before the dispatcher exists, so a
                    // wrong name throws before a listener has been added.
                    SmartComponent* found = Actions::FindComponent(shared, component);
                    if (found == nullptr)
                        throw CException("[Group Dispatcher] " + title + " : Child component " + component +
                                             " of node " + name + " does not exist.",
                                         kGroupDispatcherSource, __LINE__);
                    entry.mComponents.push_back(found);
                },
                0);
            // The entry is moved only after the nested parse has filled its component list.
            nodes.push_back(std::move(entry));
        },
        0);
    return new GroupDispatcher(title, shared.mControllerGenerator, std::move(nodes));
}

// The bases are built before the members, so ParamIdsOf reads nodes while it is still intact; the
// move into mNodes comes afterwards.
GroupDispatcher::GroupDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                 std::vector<GroupNode> nodes)
    : ISmartComponentListener(title), IViewControlled(generator, ParamIdsOf(nodes), nullptr), mNodes(std::move(nodes))
{
    for (auto& n : mNodes)
        for (SmartComponent* c : n.mComponents)
            SmartComponent::AddListener(c, this);
    RegisterSignal("GroupChanged", &mGroupChanged);
    RegisterSignal("SelectGroup", &mSelectGroup);
    RegisterSignal("GroupIsEmpty", &mGroupIsEmpty);
    RegisterSignal("GroupIsNonEmpty", &mGroupIsNonEmpty);
    // RefreshAll repaints with the present edit mode. Choosing group 0 is allowed, and a click
    // then takes a node out of its group.
    RegisterSlot<void(int)>("CurrentGroupNumberChanged", [this](int group) {
        if (CheckedGroup(group, GetListenerName()) < 0)
            return;
        mCurrentGroup = group;
        RefreshAll();
    });
    RegisterSlot<void()>("ClearGroup", [this] { ClearGroup(mCurrentGroup); });
    RegisterSlot<void(int)>("ClearGroupInt", [this](int group) {
        if (CheckedGroup(group, GetListenerName()) >= 0)
            ClearGroup(group);
    });
    // Only switching off refreshes here. After switching on, the components take the new mode at
    // the next RefreshAll, such as the one in CurrentGroupNumberChanged.
    RegisterSlot<void(int)>("EditModeChanged", [this](int on) {
        mEditMode = on != 0;
        if (on == 0)
            RefreshAll();
    });
    // Sends the node's group again without changing or repainting it; an index outside the node
    // list is ignored.
    RegisterSlot<void(int)>("RefreshGroup", [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < mNodes.size())
            mGroupChanged(index, GetNodeGroup(static_cast<std::size_t>(index)));
    });
    RegisterSlot<void()>("RefreshEmptyness", [this] { RefreshEmptyness(); });
}

GroupDispatcher::~GroupDispatcher()
{
    // Components deleted earlier were set to null by onSmartComponentDeleted and must not be
    // touched here.
    for (auto& n : mNodes)
        for (SmartComponent* c : n.mComponents)
            if (c != nullptr && IsWatching(c))
                SmartComponent::RemoveListener(c, this);
}

uint32_t GroupDispatcher::GroupColour(int group)
{
    static const uint32_t colours[] = {0xffffffff, 0xff28c897, 0xffec9cf9, 0xff46c6f5, 0xffff9187};
    // Groups outside 1 to 4 get the first entry, so the table is not read past its end.
    return group >= 1 && group <= kMaxGroup ? colours[group] : colours[0];
}

int GroupDispatcher::GetNodeGroup(std::size_t node)
{
    DeclarativeUI::IParameterController* c = GetParameterController(mNodes[node].mParamId);
    // A parameter with more than five values can hold an index beyond group 4:
    // such a node counts as group 0.
    const int group = c->GetValueIndex();
    return group <= kMaxGroup ? group : 0;
}

void GroupDispatcher::SetNodeGroup(std::size_t node, int group)
{
    const int32_t id = mNodes[node].mParamId;
    const int n = GetParameterController(id)->GetNbValues();
    // Parameters take a normalised value, so the index is divided by the highest index: group 2 of
    // 5 values gives 2 / 4 = 0.5. A parameter with a single value has no steps to divide by and
    // gets 0.
    SetParamValue(id, n <= 1 ? 0.0f : static_cast<float>(group) / static_cast<float>(n - 1), true);
}

// Does not test mEditMode itself; RefreshAll ties clicks to edit mode by the way it sets up the
// components.
void GroupDispatcher::onSmartComponentClicked(SmartComponent* component)
{
    if (component == nullptr)
        return;
    const std::string& name = component->GetName();
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        const auto& list = mNodes[i].mComponents;
        // Matched by name, not by pointer. The first node that lists the name takes the click, and
        // the method returns after it.
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](SmartComponent* c) { return c != nullptr && c->GetName() == name; });
        if (!listed)
            continue;
        const int old = GetNodeGroup(i);
        // A click toggles: with current group 2, a node in group 1 or 0 goes to 2, and a node
        // already in 2 goes to 0.
        SetNodeGroup(i, old != mCurrentGroup ? mCurrentGroup : 0);
        // Read back, so that signals and counts follow what the parameter really holds.
        const int now = GetNodeGroup(i);
        // Tested before the count is raised, so the signal goes out only for the first node. If
        // group 2 counts 0 and group 1 counts 1 here, a move from 1 to 2 sends GroupIsNonEmpty(2)
        // and then GroupIsEmpty(1).
        if (mGroupCounts[static_cast<std::size_t>(now)] == 0)
            mGroupIsNonEmpty(now);
        AddToCount(now);
        if (old >= 1 && old <= kMaxGroup) {
            if (--mGroupCounts[static_cast<std::size_t>(old)] == 0)
                mGroupIsEmpty(old);
        }
        return;
    }
}

void GroupDispatcher::onSmartComponentDeleted(SmartComponent* component)
{
    // The slot is set to null and not erased, which is why loops over mComponents check for null.
    for (auto& n : mNodes)
        std::replace(n.mComponents.begin(), n.mComponents.end(), component, static_cast<SmartComponent*>(nullptr));
}

void GroupDispatcher::ShowNodeGroup(std::size_t node)
{
    const int group = GetNodeGroup(node);
    for (SmartComponent* c : mNodes[node].mComponents) {
        if (c == nullptr)
            continue;
        if (group != 0) {
            c->SetBorderColour(juce::Colour(GroupColour(group)));
            c->GetBorder().SetScaledThickness(mGroupedBorderThickness);
        } else {
            c->SetBorderColour(juce::Colour(mEditMode ? kUngroupedEditColour : kUngroupedColour));
            c->GetBorder().SetScaledThickness(mUngroupedBorderThickness);
        }
        c->repaint();
    }
}

void GroupDispatcher::UpdateViewFromModel(int paramId)
{
    // Only the first node bound to the parameter is updated.
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        if (mNodes[i].mParamId != paramId)
            continue;
        ShowNodeGroup(i);
        mGroupChanged(static_cast<int>(i), GetNodeGroup(i));
        RefreshEmptyness();
        return;
    }
}

void GroupDispatcher::RefreshAll()
{
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        const int group = GetNodeGroup(i);
        for (SmartComponent* c : mNodes[i].mComponents) {
            if (c == nullptr)
                continue;
            c->setEnabled(mEditMode);
            // In edit mode the component takes the clicks and its children get none; outside it,
            // clicks pass through to the children.
            c->setInterceptsMouseClicks(mEditMode, !mEditMode);
            // Set for grouped nodes and replaced below for group 0. The colour of a grouped node
            // is not touched here; it stays as ShowNodeGroup last set it.
            c->GetBorder().SetScaledThickness(mGroupedBorderThickness);
            if (group == 0) {
                c->SetBorderColour(juce::Colour(mEditMode ? kUngroupedEditColour : kUngroupedColour));
                c->GetBorder().SetScaledThickness(mUngroupedBorderThickness);
            }
            c->repaint();
        }
    }
}

void GroupDispatcher::AddToCount(int group)
{
    // The count of group 0 is never reset: it stops at the largest value.
    int32_t& count = mGroupCounts[static_cast<std::size_t>(group)];
    if (count < std::numeric_limits<int32_t>::max())
        ++count;
}

void GroupDispatcher::RefreshEmptyness()
{
    // Only groups 1 .. 4 start again from 0: every node is counted, so the
    // count of group 0 keeps growing and a click that takes a node out of
    // its group never reports group 0 as newly filled.
    std::fill(mGroupCounts.begin() + 1, mGroupCounts.end(), 0);
    for (std::size_t i = 0; i < mNodes.size(); ++i)
        AddToCount(GetNodeGroup(i));
    // Reports the state of all four groups, changed or not: nodes in groups 1, 1 and 3 send
    // non-empty for 1 and 3, and empty for 2 and 4.
    for (int g = 1; g <= kMaxGroup; ++g) {
        if (mGroupCounts[static_cast<std::size_t>(g)] != 0)
            mGroupIsNonEmpty(g);
        else
            mGroupIsEmpty(g);
    }
}

// The group indexes mGroupCounts, so it must be within 0 to 4; the slots check a group that comes
// from outside.
void GroupDispatcher::ClearGroup(int group)
{
    for (std::size_t i = 0; i < mNodes.size(); ++i)
        if (GetNodeGroup(i) == group)
            SetParamValue(mNodes[i].mParamId, 0.0f, true);
    // Set after the loop, so the count ends at 0 whatever the parameter writes have led to.
    mGroupCounts[static_cast<std::size_t>(group)] = 0;
    mGroupIsEmpty(group);
    // Only asks listeners to select group 0. mCurrentGroup itself changes when
    // CurrentGroupNumberChanged is called.
    mSelectGroup(0);
}

}  // namespace Korvane::JuceKorvaneLib
