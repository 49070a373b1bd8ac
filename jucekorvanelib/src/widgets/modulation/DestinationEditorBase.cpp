/*
 * Builds a popup with one row for each destination that a modulation source reaches, and signals
 * which destinations and groups are being edited or hovered. Setup runs in order: the constructor
 * reads attributes and groups, UpdateAfterChildrenLoading finds the row components by name, and
 * InitAfterAllGUILoaded links the source editor. From then on ShowBesideOwner asks the derived
 * class for entries, pairs entry i with row i and rebinds the sliders. The mouse callbacks and
 * setVisible work from the same mEntries and mRows, so the two lists have to stay aligned by
 * index.
 */
#include "jucekorvanelib/widgets/modulation/DestinationEditorBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/modulation/ModulationDragAndDrop.h"
#include "jucekorvanelib/widgets/modulation/ModulationSupport.h"
#include "jucekorvanelib/widgets/modulation/SourceEditorBase.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"

namespace Korvane::JuceKorvaneLib {

using ModulationSupport::CollectDescendants;
using ModulationSupport::DeclaredList;
using ModulationSupport::kNoModulation;

namespace {

// Source names for the exceptions. ReadGroups uses the constructor's name too, because it runs as
// part of construction.
constexpr const char* kConstructorSource = "Korvane::JuceKorvaneLib::DestinationEditorBase::DestinationEditorBase";
constexpr const char* kLoadingSource = "Korvane::JuceKorvaneLib::DestinationEditorBase::UpdateAfterChildrenLoading";


// Finds a part of a row under its container. A null parent gives null, so a missing part and a
// missing parent look the same to the caller.
SmartComponent* DirectChild(SmartComponent* parent, const std::string& name)
{
    return parent != nullptr ? parent->GetChild(name, false) : nullptr;
}

}  // namespace

// Reads the attributes, then the groups, then registers signals and the slot. ReadGroups checks
// against mNbDest, which the ModulationEditorAttributes base has already filled by the time this
// body runs.
DestinationEditorBase::DestinationEditorBase(const std::string& name, const XmlNode* node, SShared& shared)
    : ModulationEditorAttributes(node, shared, name),
      ModulationPopUp(name),
      ISmartComponentListener(name + "_Listener"),
      mShared(&shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    mOffsetXFromSource = GetAttributeValue<int>("offset-x-from-source", node, style, 0, constants, kMaxSize);
    GetStringListAttribute(shared, mDestNames, "dest-names", node, style, ",");
    if (const XmlAttribute* a = FindAttribute("source-editor-name", node, style))
        mSourceEditorName = shared.ExpandText(std::string(a->value(), a->value_size()));
    mSubsystem = GetBoolAttribute("subsystem", node, style, false, constants);
    ReadGroups(node, shared);
    RegisterSignal<void(int, int)>("AmountIsHovered", &mAmountIsHovered);
    RegisterSignal<void(int, int)>("DestIsEdited", &mDestIsEdited);
    RegisterSignal<void(int, int)>("GrouptIsEdited", &mGroupIsEdited);
    RegisterSignal<void(int, int)>("DestSwitchModId", &mDestSwitchModId);
    // Rejects a list that is too short, for example 6 names for 8 destinations. An empty list
    // passes here, and a list that is too long is caught later by the exact comparison in
    // UpdateAfterChildrenLoading.
    if (!mDestNames.empty() && mDestNames.size() < mNbDest)
        throw CException(std::string("[DestinationEditorBase] ") + "dest-names" + ": Must declare " +
                             std::to_string(mNbDest) + " destination names. Only " +
                             std::to_string(mDestNames.size()) + " destination names are declared",
                         kConstructorSource, __LINE__);
    // Lets a name be replaced at run time. The index counts from 0 and a bad one is logged and
    // ignored. No row is redrawn here: row texts are set from the entries in ShowBesideOwner.
    RegisterSlot<void(const std::string&, int)>(
        "SetDestName", std::function<void(const std::string&, int)>([this](const std::string& text, int index) {
            if (index < 0 || static_cast<std::size_t>(index) >= mDestNames.size()) {
                CLog::Log("gui", kLogError, "[DestinationEditorBase] Slot ", "SetDestName",
                          "used with an invalid index ", index);
                return;
            }
            mDestNames[static_cast<std::size_t>(index)] = text;
        }));
    // Last: a constructor that throws leaves no listener behind.
    shared.mComponentListeners[name + "_Listener"] = this;
}

DestinationEditorBase::~DestinationEditorBase() = default;

// Fills mGroupNames (id to name) and mGroupsOfDest (destination to group ids) from the dest-group
// nodes inside each content node. An out-of-range destination throws, which aborts the
// construction of the editor.
void DestinationEditorBase::ReadGroups(const XmlNode* node, SShared& shared)
{
    const auto& constants = shared.mNumericConstants;
    const std::string name = GetComponentName();
    const auto addDestination = [&](int64_t d, uint8_t id, int parent) {
        // A group naming a destination the editor does not count would
        // signal an index no row or parameter has.
        if (d < 0 || d >= static_cast<int64_t>(mNbDest))
            throw CException("[DestinationEditorBase] dest-group " + std::to_string(id) + ": destination index " +
                                 std::to_string(d) + " out of range (nb-dest " + std::to_string(mNbDest) + ")",
                             kConstructorSource, __LINE__);
        // A destination joins both the group and its direct parent: group 3 with parent 1 listing
        // destination 4 gives mGroupsOfDest[4] = {1, 3}. The parent's own parent is not followed.
        // The set drops repeats, so a destination that is both listed and covered by a range
        // counts once.
        auto& groups = mGroupsOfDest[static_cast<uint32_t>(d)];
        groups.insert(id);
        if (parent >= 0)
            groups.insert(static_cast<uint8_t>(parent));
    };
    for (const XmlNode* content = node->first_node("content"); content != nullptr;
         content = content->next_sibling("content")) {
        // Default id for groups that give none, restarted at 0 for each content node. Ids absent,
        // 5, absent become 0, 5, 6.
        uint8_t counter = 0;
        ParseMacroNode(
            content, shared, "dest-group",
            [&](const XmlNode* group) {
                const uint8_t id = GetAttributeValue<uint8_t>("id", group, nullptr, counter, constants, 255);
                counter = id;
                const std::string groupName = GetStringAttribute("name", group, nullptr, "");
                const int parent = GetAttributeValue<int>("parent", group, nullptr, -1, constants, kMaxSize);
                std::vector<std::string> dests;
                GetStringListAttribute(shared, dests, "dests", group, nullptr, ",");
                std::vector<int64_t> listed;
                // Each item may be an expression over the numeric constants. The result is cut
                // towards zero, so 2.9 names destination 2.
                for (const std::string& d : dests)
                    listed.push_back(static_cast<int64_t>(
                        std::trunc(ArithmeticExpression::Evaluate(d, constants))));
                // Reads the ranges dest-from/dest-to, dest-from2/dest-to2 and so on, both ends
                // included: 2 to 4 adds 2, 3 and 4. The first pair that is absent, or whose end is
                // not above its start, stops the scan, so the numbering must have no gap. A single
                // destination belongs in dests.
                for (int k = 1;; ++k) {
                    const std::string suffix = k == 1 ? std::string() : std::to_string(k);
                    const int from = GetAttributeValue<int>("dest-from" + suffix, group, nullptr, -1, constants, kMaxSize);
                    const int to = GetAttributeValue<int>("dest-to" + suffix, group, nullptr, -1, constants, kMaxSize);
                    if (!(to > from && from >= 0))
                        break;
                    for (int d = from; d <= to; ++d)
                        listed.push_back(d);
                }
                // emplace keeps the first name when an id comes up again, while the destinations
                // of the later group still join that id.
                mGroupNames.emplace(id, groupName);
                for (int64_t d : listed)
                    addDestination(d, id, parent);
                counter = static_cast<uint8_t>(id + 1);
            },
            0);
    }
    (void)name;
}

// Collects the rows by component name. For an editor called Env the first row is "Env Dest 1
// Container", holding "Env Dest 1 Text", "Env Dest 1 Amount" and the optional parts.
void DestinationEditorBase::UpdateAfterChildrenLoading()
{
    ModulationPopUp::UpdateAfterChildrenLoading();
    const std::string name = GetComponentName();
    for (int n = 1;; ++n) {
        const std::string prefix = name + " Dest " + std::to_string(n);
        // The first number without a container ends the scan, so a row 3 without a row 2 is never
        // found.
        SmartComponent* container = GetChild(prefix + " Container", true);
        if (container == nullptr)
            break;
        Row row;
        row.container = container;
        row.text = DirectChild(container, prefix + " Text");
        // An amount component that is not a SoftBar gives null here and is reported like a missing
        // one.
        row.amount = dynamic_cast<SoftBar*>(DirectChild(container, prefix + " Amount"));
        if (row.text == nullptr || row.amount == nullptr)
            throw CException("[DestinationEditorBase] must define a Text component and an Amount Slider",
                             kLoadingSource, __LINE__);
        // The remaining parts are optional and stay null when absent, so code that uses them has
        // to test them first.
        row.offOn = DirectChild(container, prefix + " OffOn");
        row.sidechainSource = DirectChild(container, prefix + " Sidechain Source");
        row.sidechainAmount = dynamic_cast<SoftBar*>(DirectChild(container, prefix + " Sidechain Amount"));
        row.sidechainAmountBorder = DirectChild(container, prefix + " Sidechain Amount Border");
        // The amount slider reports hovering, which drives HoverAmount. The sidechain source below
        // reports double clicks and drags, which refresh the sidechain colours.
        row.amount->AddListener(this);
        if (row.sidechainSource != nullptr)
            row.sidechainSource->AddListener(this);
        mRows.push_back(row);
    }
    // One switch for the whole source, outside the numbered rows. ShowBesideOwner points it at the
    // current source's parameter.
    mSourceSwitch = GetChild(name + " OffOn", true);
    mZoomables.clear();
    CollectDescendants(*this, mZoomables);
    // The count must now match exactly, since names and destinations share one index.
    if (mDestNames.size() != mNbDest)
        throw CException("[DestinationEditorBase] wrong number of destination names defined " +
                             std::to_string(mDestNames.size()) + " (param) vs " + std::to_string(mNbDest) +
                             " (gui attribute)",
                         kLoadingSource, __LINE__);
}

// Links the source editor by name, which needs the component map to be filled already. A name that
// is not found, or that belongs to another kind of component, leaves the link null: the popup
// still lists destinations, but ShowOnDestination does nothing.
void DestinationEditorBase::InitAfterAllGUILoaded()
{
    ModulationPopUp::InitAfterAllGUILoaded();
    mSourceEditor = nullptr;
    if (mShared == nullptr || mSourceEditorName.empty())
        return;
    if (const auto it = mShared->mComponents.find(mSourceEditorName); it != mShared->mComponents.end())
        mSourceEditor = dynamic_cast<SourceEditorBase*>(it->second);
    // A subsystem mismatch is treated as an error in the description and stops loading.
    if (mSourceEditor != nullptr && mSourceEditor->mSubsystem != mSubsystem)
        throw CException("[DestinationEditorBase] both editors should use the attribute subsystem, or neither of them",
                         "Korvane::JuceKorvaneLib::DestinationEditorBase::InitAfterAllGUILoaded", __LINE__);
}

// Filters in place and keeps the order of the entries that remain. An uncounted index must not get
// through: setVisible would signal it as edited when showing, but when hiding it resets just 0 to
// mNbDest - 1.
void DestinationEditorBase::KeepCountedDestinations(std::vector<DestinationEntry>& entries) const
{
    const auto out = std::remove_if(entries.begin(), entries.end(), [this](const DestinationEntry& e) {
        if (e.destinationIndex < mNbDest)
            return false;
        CLog::Log("gui", kLogError, "[DestinationEditorBase] ", GetComponentName(), ": destination index ",
                  e.destinationIndex, " out of range (", mNbDest, " destinations)");
        return true;
    });
    entries.erase(out, entries.end());
}

// Shows the sidechain amount while the sidechain source has a value above 0, and tints the amount
// and its border with that source's colour. Without a view, an amount slider or a controller the
// row is left as it is.
void DestinationEditorBase::UpdateSidechainColours(const Row& row)
{
    auto* view = dynamic_cast<IViewControlled*>(row.sidechainSource);
    if (view == nullptr || row.sidechainAmount == nullptr)
        return;
    IParameterController* c = view->GetParameterControllerAt(0);
    if (c == nullptr)
        return;
    const float v = c->GetValue();
    const bool shown = v > 0.0f;
    row.sidechainAmount->setVisible(shown);
    if (row.sidechainAmountBorder != nullptr)
        row.sidechainAmountBorder->setVisible(shown);
    const int index = c->GetValueIndex();
    // Value index 0 has no colour, so sources count from 1 here: index 1 takes mSrcColours[0]. An
    // index past the list keeps the previous colour.
    if (mSourceEditor != nullptr && index >= 1 && static_cast<std::size_t>(index) <= mSourceEditor->mSrcColours.size()) {
        const juce::Colour colour = mSourceEditor->mSrcColours[static_cast<std::size_t>(index - 1)];
        row.sidechainAmount->GetCurrentDrawable().GetForeground().SetColour(colour);
        row.sidechainAmount->repaint();
        if (row.sidechainAmountBorder != nullptr) {
            row.sidechainAmountBorder->GetCurrentDrawable().SetBorderColour(colour);
            row.sidechainAmountBorder->repaint();
        }
    }
}

// Refills the popup for the source in mOwnerIndex, places it under the owner and shows it. With no
// rows defined it does nothing at all, and with no destinations left after filtering it hides.
void DestinationEditorBase::ShowBesideOwner()
{
    if (mRows.empty())
        return;
    mEntries = ListDestinations(static_cast<uint8_t>(mOwnerIndex));
    KeepCountedDestinations(mEntries);
    if (mEntries.empty()) {
        Hide();
        return;
    }
    // Entries beyond the available rows are cut: 12 entries with 8 rows keep the first 8. The rest
    // are then neither listed nor signalled by setVisible and HoverAmount, which walk the same
    // list.
    if (mEntries.size() > mRows.size())
        mEntries.resize(mRows.size());
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const Row& row = mRows[i];
        const DestinationEntry& e = mEntries[i];
        row.container->setVisible(true);
        row.text->SetText(e.text);
        row.text->repaint();
        ModulationSupport::Rebind(*row.amount, 0, static_cast<int>(e.amountParamId));
        if (row.offOn != nullptr && e.switchParamId != ModulationSupport::kNoParam)
            if (auto* view = dynamic_cast<IViewControlled*>(row.offOn))
                ModulationSupport::Rebind(*view, 0, static_cast<int>(e.switchParamId));
        if (row.sidechainSource != nullptr && row.sidechainAmount != nullptr) {
            if (auto* view = dynamic_cast<IViewControlled*>(row.sidechainSource);
                view != nullptr && e.sidechainSourceParamId != ModulationSupport::kNoParam)
                ModulationSupport::Rebind(*view, 0, static_cast<int>(e.sidechainSourceParamId));
            if (e.sidechainAmountParamId != ModulationSupport::kNoParam)
                ModulationSupport::Rebind(*row.sidechainAmount, 0, static_cast<int>(e.sidechainAmountParamId));
            // Has to follow the rebinding above, because it reads the value through the view's
            // controller.
            UpdateSidechainColours(row);
        }
    }
    if (mSourceSwitch != nullptr) {
        const uint32_t id = GetSourceSwitchParam(static_cast<uint8_t>(mOwnerIndex));
        if (id != ModulationSupport::kNoParam)
            if (auto* view = dynamic_cast<IViewControlled*>(mSourceSwitch))
                ModulationSupport::Rebind(*view, 0, static_cast<int>(id));
    }
    // Rows left over from a longer list must disappear: with 8 rows and 3 entries, rows at index 3
    // to 7 are hidden.
    for (std::size_t i = mEntries.size(); i < mRows.size(); ++i)
        mRows[i].container->setVisible(false);
    const float scale = GetScaleFactor();
    // The offset is given unscaled, so 10 at a scale of 1.5 moves the popup 15 pixels.
    int x = mOwnerBounds.getX() + static_cast<int>(scale * static_cast<float>(mOffsetXFromSource));
    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    // Keeps the popup inside its parent: in a parent 800 wide, a popup 200 wide asked for x = 700
    // lands at 600. Without a parent the width falls back to the popup's own, which puts it at 0.
    x = x < 0 ? 0 : std::min(x, parentWidth - getWidth());
    setTopLeftPosition(x, mOwnerBounds.getBottom());
    // Runs after the rows were shown or hidden, so that the layout adapts to the final set.
    for (ZoomableComponent* z : mZoomables)
        z->AdaptToChildren();
    Show();
}

// Shows or hides the modulation of the current source on every component that the source editor
// holds for a destination. The colour is the source's own, or opaque blue when it has none.
void DestinationEditorBase::ShowOnDestination(uint32_t destination, uint32_t amountParamId, bool show)
{
    if (mSourceEditor == nullptr)
        return;
    const uint8_t source = static_cast<uint8_t>(mOwnerIndex);
    const juce::Colour colour =
        source < mSourceEditor->mSrcColours.size() ? mSourceEditor->mSrcColours[source] : juce::Colour(0xff0000ffu);
    for (ModulationDragDest* dest : mSourceEditor->DestinationsAt(destination)) {
        if (show)
            dest->ShowModulation(amountParamId, amountParamId, colour, mSourceEditor->IsBipolarSource(source));
        else
            dest->HideModulation();
    }
}

void DestinationEditorBase::HoverAmount(SmartComponent* component, bool entered)
{
    // Clears all groups before any is raised, since a group can hold several destinations and
    // clearing later could undo a signal just sent.
    for (const auto& [id, name] : mGroupNames)
        mGroupIsEdited(0, id);
    for (std::size_t i = 0; i < mEntries.size() && i < mRows.size(); ++i) {
        const DestinationEntry& e = mEntries[i];
        if (mRows[i].amount == component) {
            mAmountIsHovered(entered ? 1 : 0, static_cast<int>(e.destinationIndex));
            if (const auto it = mGroupsOfDest.find(e.destinationIndex); it != mGroupsOfDest.end())
                for (uint8_t g : it->second)
                    mGroupIsEdited(1, g);
            ShowOnDestination(e.destinationIndex, e.amountParamId, entered);
        } else {
            // The other rows drop their display, so moving quickly between sliders leaves no
            // earlier destination lit.
            ShowOnDestination(e.destinationIndex, e.amountParamId, false);
        }
    }
}

void DestinationEditorBase::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (dynamic_cast<SoftBar*>(component) != nullptr)
        HoverAmount(component, true);
}

void DestinationEditorBase::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (dynamic_cast<SoftBar*>(component) != nullptr)
        HoverAmount(component, false);
}

// Refreshes the colours of the row whose sidechain source was used. SoftBars are turned away
// first, since the amount sliders report to this same listener.
void DestinationEditorBase::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (dynamic_cast<SoftBar*>(component) != nullptr || dynamic_cast<IViewControlled*>(component) == nullptr)
        return;
    for (const Row& row : mRows)
        if (row.sidechainSource == component)
            UpdateSidechainColours(row);
}

void DestinationEditorBase::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    // Shares the double-click path, so the colour follows the value while it is being dragged.
    onSmartComponentDoubleClicked(component, e);
}

// Sends the editing signals before the visibility itself changes. An entry for destination 5 with
// amount parameter 120 fires mDestIsEdited(1, 5) and mDestSwitchModId(120, 5) when shown.
void DestinationEditorBase::setVisible(bool shown)
{
    if (shown) {
        for (const DestinationEntry& e : mEntries) {
            mDestIsEdited(1, static_cast<int>(e.destinationIndex));
            mDestSwitchModId(static_cast<int>(e.amountParamId), static_cast<int>(e.destinationIndex));
            if (const auto it = mGroupsOfDest.find(e.destinationIndex); it != mGroupsOfDest.end())
                for (uint8_t g : it->second)
                    mGroupIsEdited(1, g);
        }
    } else {
        // Hiding resets every counted destination and not just the listed ones, so one that has
        // since left mEntries is cleared too.
        for (uint32_t i = 0; i < mNbDest; ++i)
            mDestIsEdited(0, static_cast<int>(i));
        for (const auto& [id, name] : mGroupNames)
            mGroupIsEdited(0, id);
    }
    for (const DestinationEntry& e : mEntries) {
        // No amount counts as hovered right after a change of visibility. The hover state starts
        // again with the next mouse enter.
        mAmountIsHovered(0, static_cast<int>(e.destinationIndex));
        ShowOnDestination(e.destinationIndex, e.amountParamId, shown);
    }
    ModulationPopUp::setVisible(shown);
}

}  // namespace Korvane::JuceKorvaneLib
