/*
 * Implements dragging a modulation source onto a destination. A ModulationDragSource turns a held
 * mouse drag into a JUCE drag started by its DraggableModulationContainer, either with itself or
 * with its display component as the dragged item. Targets recognise that item through IDragSource,
 * and a ModulationDragDest passes enter, exit and drop to its SourceEditorBase. Hovering without a
 * drag opens the popups instead. The container must have handed itself to the sources and assigned
 * destination indices before the destinations register with their editor in InitSourceEditorRef.
 */
#include "jucekorvanelib/widgets/modulation/ModulationDragAndDrop.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/modulation/ModulationSupport.h"
#include "jucekorvanelib/widgets/modulation/SourceEditorBase.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"

namespace Korvane::JuceKorvaneLib {

using ModulationSupport::CollectDescendants;
using ModulationSupport::DeclaredList;
using ModulationSupport::kNoModulation;

namespace {


// Runs in the initialiser list, before the MouseEnterGroup base binds a reference to the owner. A
// check in the constructor body would come after a null pointer had already been dereferenced.
SmartComponent& RequireOwner(SmartComponent* owner)
{
    if (owner == nullptr)
        throw CException("[ModulationDragDest] The owner is not allowed to be null",
                         "Korvane::JuceKorvaneLib::ModulationDragDest::ModulationDragDest", __LINE__);
    return *owner;
}

}  // namespace

// ---- display ----

void ModulationDragSourceDisplay::EndDrag()
{
    if (mSource != nullptr)
        mSource->EndDrag();
}

uint8_t ModulationDragSourceDisplay::GetSourceIndex()
{
    return mSource != nullptr ? mSource->GetSourceIndex() : 0;
}

bool ModulationDragSourceDisplay::IsMouseOver(juce::Component* component)
{
    return mSource != nullptr && mSource->IsMouseOver(component);
}

bool ModulationDragSourceDisplay::IsSubsystem()
{
    return mSource != nullptr && mSource->IsSubsystem();
}

// ---- source ----

ModulationDragSource* ModulationDragSource::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    // Required, because the index identifies the source to the popup and to the destinations.
    const uint8_t index = GetRequiredAttributeValue<uint8_t>("source-index", node, style, constants, name, 255);
    const Button::ToggleAttributes toggle = Button::GetToggleAttribute(node, shared);
    auto source = std::make_unique<ModulationDragSource>(name, toggle.toggleMode, index);
    source->SetToggleAttributes(toggle);
    if (const XmlAttribute* a = FindAttribute("destination-editor-name", node, style))
        source->mDestinationEditorName = shared.ExpandText(std::string(a->value(), a->value_size()));
    source->mShowDisplayCompOnHover = GetBoolAttribute("show-display-comp-on-hover", node, style, false, constants);
    source->mSubsystem = GetBoolAttribute("subsystem", node, style, false, constants);
    source->SetSharedContext(&shared);
    return source.release();
}

// Registers the signals under the names that descriptions use. "IsDragging" carries 1 or 0, while
// the other three carry no value.
ModulationDragSource::ModulationDragSource(const std::string& name, bool toggleMode, uint8_t sourceIndex)
    : Button(name, toggleMode), MouseEnterGroup(static_cast<juce::Component&>(*this)), mSourceIndex(sourceIndex)
{
    RegisterSignal<void()>("IsDraggedOverByASource", &mIsDraggedOverByASource);
    RegisterSignal<void(int)>("IsDragging", &mIsDraggingSignal);
    RegisterSignal<void()>("StartDragging", &mStartDragging);
    RegisterSignal<void()>("StopDragging", &mStopDragging);
}

ModulationDragSource::~ModulationDragSource() = default;

// Looks for the optional display among the descendants. With none the source drags itself, with
// one the display is linked back and starts hidden, and with more it throws because the choice
// would be ambiguous.
void ModulationDragSource::UpdateAfterChildrenLoading()
{
    std::vector<ModulationDragSourceDisplay*> displays;
    CollectDescendants(*this, displays);
    if (displays.size() > 1)
        throw CException("[ModulationDragSource] Several ModulationDragSourceDisplay have been defined inside the "
                         "dragsource. There must be only one",
                         "Korvane::JuceKorvaneLib::ModulationDragSource::UpdateAfterChildrenLoading", __LINE__);
    if (displays.size() == 1) {
        mDisplay = displays.front();
        mDisplay->SetSource(this);
        mDisplay->setVisible(false);
    }
}

// Finds the popup by name once all components are in the map. No name, no match or a component of
// another type leaves mPopup null, and the source then works without a popup.
void ModulationDragSource::InitAfterAllGUILoaded()
{
    mPopup = nullptr;
    if (mShared == nullptr || mDestinationEditorName.empty())
        return;
    const auto it = mShared->mComponents.find(mDestinationEditorName);
    if (it == mShared->mComponents.end())
        return;
    mPopup = dynamic_cast<ModulationPopUp*>(it->second);
    // The source's index reaches its editor's tables: one beyond its sources
    // is a fault of the description.
    if (auto* counts = dynamic_cast<ModulationEditorAttributes*>(mPopup); counts != nullptr && mSourceIndex >= counts->mNbSrc)
        throw CException("[ModulationDragSource] " + GetComponentName() + ": source-index " +
                             std::to_string(mSourceIndex) + " out of range: " + mDestinationEditorName + " has " +
                             std::to_string(counts->mNbSrc) + " sources",
                         "Korvane::JuceKorvaneLib::ModulationDragSource::InitAfterAllGUILoaded", __LINE__);
}

// Makes this source the popup's owner and, if asked for, reveals the display. mouseExit undoes
// both, with a fade for the popup.
void ModulationDragSource::mouseEnter(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    Button::mouseEnter(e);
    if (mPopup != nullptr)
        mPopup->SetOwner(this);
    if (mShowDisplayCompOnHover && mDisplay != nullptr)
        mDisplay->setVisible(true);
}

void ModulationDragSource::mouseExit(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    Button::mouseExit(e);
    if (mPopup != nullptr)
        mPopup->StartFadeOut();
    if (mShowDisplayCompOnHover && mDisplay != nullptr)
        mDisplay->setVisible(false);
}

// Moving the mouse does not start a drag at once. It arms a timer, and timerCallback begins the
// drag when that timer is due.
void ModulationDragSource::mouseDrag(const juce::MouseEvent& e)
{
    if (!mDragging) {
        // Later drag events must not restart the timer, or steady movement would keep pushing the
        // start back.
        if (!mTimers.IsRunning(kDragStart))
            mTimers.Start(kDragStart, kDragStartMs);
    } else {
        // Kept in this component's own coordinates, which IsMouseOver relies on when it converts
        // the point.
        mLastDragPosition = e.getEventRelativeTo(this).getPosition();
    }
    Button::mouseDrag(e);
}

// Ends the drag, or cancels one still waiting for its timer. The stop signals are sent after a
// plain click too, so listeners must accept a stop without a start.
void ModulationDragSource::mouseUp(const juce::MouseEvent& e)
{
    EndDrag();
    mIsDraggingSignal(0);
    mStopDragging();
    Button::mouseUp(e);
    // The display was hidden when the drag began, so it is brought back if the pointer is still
    // over the group.
    if (mMouseOverGroup && mShowDisplayCompOnHover && mDisplay != nullptr)
        mDisplay->setVisible(true);
}

// Passes focus to the container, with -1 standing for no source. Before the container is set
// nothing is sent.
void ModulationDragSource::FireFocus(int source)
{
    if (mContainer != nullptr)
        mContainer->FireFocus(mSubsystem, source);
}

void ModulationDragSource::OnGroupEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    mMouseOverGroup = true;
    FireFocus(mSourceIndex);
}

// Releases the focus that OnGroupEnter took and clears the flag that mouseUp reads.
void ModulationDragSource::OnGroupExit(const juce::MouseEvent&)
{
    FireFocus(-1);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mMouseOverGroup = false;
}

// Can run twice for one drag, from mouseUp and from the container's dragOperationEnded, so each
// step has to be harmless when repeated. Stopping the timer also keeps a short press from turning
// into a drag after release.
void ModulationDragSource::EndDrag()
{
    mTimers.Stop(kDragStart);
    // Released away from the source and its children: focus and cursor are reset here. Over the
    // source they stay as they are.
    if (!isMouseOver(true) && mContainer != nullptr) {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        FireFocus(-1);
    }
    mDragging = false;
}

// Serves two delays: holding the mouse long enough to start a drag, and another source resting on
// this one.
void ModulationDragSource::timerCallback(int id)
{
    if (!mTimers.Due(id))
        return;
    // Makes each timer fire once per start.
    mTimers.Stop(id);
    if (id == kDragStart) {
        // The display, when there is one, is dragged in place of the button. It answers as an
        // IDragSource as well, so targets need not know which of the two they receive.
        juce::Component* dragged = this;
        if (mDisplay != nullptr) {
            if (mShowDisplayCompOnHover)
                mDisplay->setVisible(false);
            dragged = mDisplay;
        }
        // The empty image makes JUCE use a snapshot of the dragged component, and the last
        // argument allows dropping in other JUCE windows.
        if (mContainer != nullptr)
            mContainer->startDragging(juce::var(juce::String()), dragged, juce::ScaledImage(), true);
        mDragging = true;
        setMouseCursor(juce::MouseCursor::DraggingHandCursor);
        mIsDraggingSignal(1);
        mStartDragging();
        // The popup opened by hovering would otherwise stay up during the drag.
        if (mPopup != nullptr)
            mPopup->Hide();
    } else if (id == kDraggedOver) {
        mIsDraggedOverByASource();
    }
}

// Tests the last recorded drag position against a component after converting it to that
// component's space. The right and bottom edges lie outside: a width of 40 accepts x from 0 to 39.
// Outside a drag the answer is false.
bool ModulationDragSource::IsMouseOver(juce::Component* component)
{
    if (!mDragging || component == nullptr)
        return false;
    const juce::Point<int> p = component->getLocalPoint(this, mLastDragPosition);
    return p.x >= 0 && p.y >= 0 && p.x < component->getWidth() && p.y < component->getHeight();
}

// Gives the bounds in the coordinates of the popup's parent, where the popup is placed. getBounds
// is relative to this component's parent, so the conversion starts there and not from this
// component. Without a popup or a parent the plain bounds are returned.
juce::Rectangle<int> ModulationDragSource::GetBoundsInEditorSpace()
{
    juce::Component* target = mPopup != nullptr ? mPopup->getParentComponent() : nullptr;
    if (target == nullptr || getParentComponent() == nullptr)
        return getBounds();
    return target->getLocalArea(getParentComponent(), getBounds());
}

// Accepts sources of the same subsystem setting. The dragged component may be gone by now, in
// which case the cast gives null and the answer is no.
bool ModulationDragSource::isInterestedInDragSource(const SourceDetails& details)
{
    auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get());
    return source != nullptr && source->IsSubsystem() == mSubsystem;
}

// Starts the resting delay. itemDragExit stops it, so "IsDraggedOverByASource" is not sent for a
// source that just passes across.
void ModulationDragSource::itemDragEnter(const SourceDetails&)
{
    mTimers.Start(kDraggedOver, kDraggedOverMs);
}

void ModulationDragSource::itemDragExit(const SourceDetails&)
{
    mTimers.Stop(kDraggedOver);
}

// ---- destination ----

ModulationDragDest::ModulationDragDest(SmartComponent* owner, const XmlNode* node, SShared& shared)
    : MouseEnterGroup(static_cast<juce::Component&>(RequireOwner(owner))), mOwner(owner),
      mShared(&shared)
{
    const XmlNode* style = shared.GetStyle(node);
    mDestinationIndex = GetAttributeValue<uint32_t>("dest-index", node, style, 0u, shared.mNumericConstants,
                                                    std::numeric_limits<uint32_t>::max());
    mSourceEditorName = shared.GetRequiredAttribute("source-editor-name", node, style, owner->GetComponentName());
}

ModulationDragDest::~ModulationDragDest() = default;

// Resolves the source editor and registers this destination with it. A missing editor is logged
// and not fatal: the destination stays usable as a component but ignores drags. The index must be
// final by now, since it is copied to the sliders and used as the key for registration.
void ModulationDragDest::InitSourceEditorRef()
{
    mSourceEditor = nullptr;
    SmartComponent* found = nullptr;
    if (mShared != nullptr)
        if (const auto it = mShared->mComponents.find(mSourceEditorName); it != mShared->mComponents.end())
            found = it->second;
    if (found == nullptr) {
        CLog::Log("gui", kLogWarning, "[ModulationDragDest] Source Editor Component not found in the map");
    } else {
        mSourceEditor = dynamic_cast<SourceEditorBase*>(found);
        if (mSourceEditor == nullptr)
            CLog::Log("gui", kLogWarning, "[ModulationDragDest] ", mSourceEditorName, " is not a source editor");
        else
            mSubsystem = mSourceEditor->mSubsystem;
    }
    mModulationSliders.clear();
    CollectDescendants(*mOwner, mModulationSliders);
    for (WithModulationDisplay* slider : mModulationSliders)
        slider->SetDestIndex(GetIndex());
    // Without a slider that can display modulation there is nothing for ShowModulation to act on,
    // so the destination is not registered.
    if (!mModulationSliders.empty() && mSourceEditor != nullptr)
        mSourceEditor->RegisterDestination(GetIndex(), this);
}

// Points each slider's modulation display at the given amount parameter and switches on assign
// mode. DestinationEditorBase passes the same id as amount and as second parameter.
void ModulationDragDest::ShowModulation(uint32_t amountParamId, std::optional<uint32_t> secondParamId,
                                        juce::Colour colour, bool bipolar)
{
    for (WithModulationDisplay* feature : mModulationSliders) {
        ISlider* slider = feature->GetSlider();
        ModulationSupport::Rebind(*slider, static_cast<std::size_t>(feature->mAmountParamIdx),
                                  static_cast<int>(amountParamId));
        // A negative mActivatedParamIdx means the slider has no such slot, so the second parameter
        // is skipped.
        if (secondParamId && feature->mActivatedParamIdx >= 0)
            ModulationSupport::Rebind(*slider, static_cast<std::size_t>(feature->mActivatedParamIdx),
                                      static_cast<int>(*secondParamId));
        feature->mModColor = colour;
        feature->SetAmountBipolar(bipolar);
        feature->SetAssignMode(true);
        slider->repaint();
    }
}

// Switches off assign mode but leaves the bindings and the colour, which the next ShowModulation
// overwrites.
void ModulationDragDest::HideModulation()
{
    for (WithModulationDisplay* feature : mModulationSliders) {
        feature->SetAssignMode(false);
        feature->GetSlider()->repaint();
    }
}

// Takes the first slider whose own visible flag is set, in the order they were collected. Hidden
// parents are not considered, and the result is null when none qualifies.
ISlider* ModulationDragDest::FirstVisibleModulationSlider() const
{
    for (WithModulationDisplay* feature : mModulationSliders)
        if (feature->GetSlider()->isVisible())
            return feature->GetSlider();
    return nullptr;
}

// Common filter for the drag callbacks. A non-null result also guarantees that mSourceEditor is
// set, so callers use it without another test.
IDragSource* ModulationDragDest::SourceOf(const SourceDetails& details) const
{
    auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get());
    if (source == nullptr || mSourceEditor == nullptr || source->IsSubsystem() != mSubsystem)
        return nullptr;
    return source;
}

// Less strict than SourceOf: the source editor is not required. A destination without one still
// accepts the drag, but enter, exit and drop then do nothing.
bool ModulationDragDest::isInterestedInDragSource(const SourceDetails& details)
{
    auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get());
    return source != nullptr && source->IsSubsystem() == mSubsystem;
}

void ModulationDragDest::itemDragEnter(const SourceDetails& details)
{
    IDragSource* source = SourceOf(details);
    if (source == nullptr)
        return;
    const uint8_t s = source->GetSourceIndex();
    // A source the editor does not count has no parameter to write.
    if (s >= mSourceEditor->mNbSrc) {
        CLog::Log("gui", kLogError, "[ModulationDragDest] ", mOwner->GetComponentName(), ": dragged source index ",
                  static_cast<int>(s), " out of range (", mSourceEditor->mNbSrc, " sources)");
        return;
    }
    // Tells the editor which destination is under the drag. The later drop passes a source index
    // alone, so it depends on this call having come first.
    mSourceEditor->BeginDragOver(this, s);
}

void ModulationDragDest::itemDragExit(const SourceDetails& details)
{
    IDragSource* source = SourceOf(details);
    // Repeats the range check without logging, as itemDragEnter has already reported the index. A
    // drag that was refused there must not be ended here.
    if (source == nullptr || source->GetSourceIndex() >= mSourceEditor->mNbSrc)
        return;
    mSourceEditor->EndDragOver(source);
}

void ModulationDragDest::itemDropped(const SourceDetails& details)
{
    IDragSource* source = SourceOf(details);
    if (source == nullptr || source->GetSourceIndex() >= mSourceEditor->mNbSrc)
        return;
    mSourceEditor->DropOnOwner(source->GetSourceIndex());
}

// Makes this destination the owner of the source editor's popup. The flag is set before the hook
// runs, so an override sees the new state.
void ModulationDragDest::OnGroupEnter(const juce::MouseEvent&)
{
    if (mSourceEditor != nullptr)
        mSourceEditor->SetOwner(this);
    mMouseOverGroup = true;
    OnMouseOverGroup(true);
}

void ModulationDragDest::OnGroupExit(const juce::MouseEvent&)
{
    if (mSourceEditor != nullptr)
        mSourceEditor->StartFadeOut();
    mMouseOverGroup = false;
    OnMouseOverGroup(false);
}

// Same conversion as for the source, but towards the parent of the source editor. The owner's
// bounds are relative to its own parent, hence the start from there.
juce::Rectangle<int> ModulationDragDest::GetBoundsInEditorSpace()
{
    juce::Component* from = mOwner->getParentComponent();
    juce::Component* to = mSourceEditor != nullptr ? mSourceEditor->getParentComponent() : mOwner;
    if (from == nullptr || to == nullptr)
        return mOwner->getBounds();
    return to->getLocalArea(from, mOwner->getBounds());
}

ModulationDragDestComponent* ModulationDragDestComponent::Create(const XmlNode* node, const std::string& name,
                                                                 SShared& shared)
{
    return new ModulationDragDestComponent(name, node, shared);
}

// Passes itself as the owner. ModulationDragDest asks the owner for its component name, so the
// SmartComponent part must be constructed first.
ModulationDragDestComponent::ModulationDragDestComponent(const std::string& name, const XmlNode* node,
                                                         SShared& shared)
    : SmartComponent(name), ModulationDragDest(this, node, shared)
{
}

ModulationDragDestComponent::~ModulationDragDestComponent() = default;

// Creates the "MouseIsOverGroup" signal on first request. A repeated request returns true without
// registering it again, and other names go to the base class.
bool ModulationDragDestComponent::RegisterSignalImpl(const std::string& name)
{
    if (name == "MouseIsOverGroup") {
        if (!mMouseIsOverGroup) {
            mMouseIsOverGroup = std::make_unique<boost::signals2::signal<void(int)>>();
            RegisterSignal<void(int)>(name, mMouseIsOverGroup.get());
        }
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

void ModulationDragDestComponent::OnMouseOverGroup(bool over)
{
    // The signal exists only if something asked for it.
    if (mMouseIsOverGroup)
        (*mMouseIsOverGroup)(over ? 1 : 0);
}

// ---- container ----

const std::vector<std::string>& DraggableModulationContainer::ExpectedNames()
{
    static const std::vector<std::string> names{"dest-names-main-system", "dest-names-sub-system"};
    return names;
}

DraggableModulationContainer* DraggableModulationContainer::Create(const XmlNode* node, const std::string& name,
                                                                   SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, name, shared));
    // Set before the list is passed on, because the constructor takes the generator out of it.
    list.generator = shared.mControllerGenerator;
    const bool useSubsystem =
        GetBoolAttribute("use-subsystem", node, shared.GetStyle(node), false, shared.mNumericConstants);
    return new DraggableModulationContainer(name, list.WithParamNames(ExpectedNames()), useSubsystem);
}

DraggableModulationContainer::DraggableModulationContainer(const std::string& name,
                                                           const DeclarativeUI::ParamList& params, bool useSubsystem)
    : SmartComponent(name), IViewControlledWithParamList(params.generator, this, params, ExpectedNames().size()),
      mUseSubsystem(useSubsystem)
{
    RegisterSignal<void(int)>("FocusedSrc", &mFocusedSrc);
    RegisterSignal<void(int)>("SubSystemFocusedSrc", &mSubSystemFocusedSrc);
}

DraggableModulationContainer::~DraggableModulationContainer() = default;

// Sub-system sources get a signal of their own only when the container uses a subsystem. Otherwise
// their focus goes out on the main signal.
void DraggableModulationContainer::FireFocus(bool subsystem, int source)
{
    if (mUseSubsystem && subsystem)
        mSubSystemFocusedSrc(source);
    else
        mFocusedSrc(source);
}

// Hands this container to every source below it, which they need to start drags and report focus.
// It then numbers the destinations by looking up their parameter names in the item lists of the
// two parameters.
void DraggableModulationContainer::UpdateAfterChildrenLoading()
{
    std::vector<ModulationDragSource*> sources;
    CollectDescendants(*this, sources);
    for (ModulationDragSource* s : sources)
        s->SetContainer(this);
    for (std::size_t p = 0; p < 2; ++p) {
        // A parameter that was not declared or has no controller is skipped, and the destinations
        // keep their indices.
        if (GetOrderedId(p) == -1 || GetParameterControllerAt(p) == nullptr)
            continue;
        const std::vector<std::string> names = GetParameterControllerAt(p)->GetItemList();
        std::vector<ModulationDragDestComponent*> dests;
        CollectDescendants(*this, dests);
        for (ModulationDragDestComponent* dest : dests) {
            std::vector<WithModulationDisplay*> sliders;
            CollectDescendants(*dest, sliders);
            for (WithModulationDisplay* feature : sliders) {
                ISlider* slider = feature->GetSlider();
                IParameterController* c = slider->GetParameterControllerAt(0);
                const std::string paramName = c != nullptr ? c->GetName() : std::string();
                const auto at = std::find(names.begin(), names.end(), paramName);
                if (at == names.end()) {
                    CLog::Log("gui", kLogWarning, "[DraggableModulationContainer] WithModulationDisplay ", paramName,
                              "'s parameter does not match any parameter from the destination param names list");
                    continue;
                }
                // The position in the list becomes the index: with items Cutoff, Reso a slider on
                // Reso gives 1. The first slider that matches decides, and sliders before it that
                // do not match are logged and passed over. A match in the second list replaces one
                // from the first.
                dest->SetDestinationIndex(static_cast<uint32_t>(at - names.begin()));
                break;
            }
        }
    }
}

// JUCE calls this when a drag finishes, with or without a drop, so the source leaves its dragging
// state even if no target took it.
void DraggableModulationContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    if (auto* source = dynamic_cast<IDragSource*>(details.sourceComponent.get()))
        source->EndDrag();
}

}  // namespace Korvane::JuceKorvaneLib
