/*
 * Drives a combobox whose list is a separate window, with one button in that window for each
 * value. Create reads the description and builds the object; UpdateAfterChildrenLoading then
 * collects the value buttons into mItems, where a button's position is the index of its value. A
 * press leads through mouseDown to OpenCustomComp, which refreshes the buttons and shows the
 * window; a click on a button comes back through the listener methods, which switch the value and
 * decide whether to close. mOpen gates those clicks. The window and its buttons belong to others,
 * so the raw pointers here are dropped when a deletion is reported.
 */
#include "jucekorvanelib/widgets/combobox/ComboboxCustom.h"

#include <algorithm>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Source name carried by the exceptions of both Create and the constructor.
constexpr const char* kCustomSource = "Korvane::JuceKorvaneLib::ComboboxCustom::Create";

// An expression of the raw attribute text, true when its integer part is
// above 0; the default when absent.
bool ExpressionFlag(const char* name, const XmlNode* node, const XmlNode* style, bool fallback,
                    const NumericConstants& k)
{
    // The text is not passed through ResolveText; only the numeric constants are known to the
    // evaluation. The cast below drops the fraction, so 1.5 gives true while 0.5 becomes 0 and
    // gives false.
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return fallback;
    return static_cast<long long>(ArithmeticExpression::Evaluate(DeclarativeUI::AttributeText(a), k)) > 0;
}

}  // namespace

// Both checks on the window come before the first AddListener, so a constructor that throws has
// registered nothing on it. Until a description is read, the placement has the combobox itself as
// its single reference, under its own name.
ComboboxCustom::ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               int paramId, DeclarativeUI::SmartComponent* window)
    : Combobox(name, generator, paramId), ISmartComponentListener(name + "_Listener"), mWindow(window)
{
    if (mWindow == nullptr)
        throw CException("The window associated to ComboboxCustom " + name +
                             " has not been found. It needs to be defined in the root XML",
                         kCustomSource, __LINE__);
    mWindowPosition = dynamic_cast<ReferencePositionHandler*>(mWindow);
    if (mWindowPosition == nullptr)
        throw CException("The window associated to ComboboxCustom " + name + " needs to be a ReferencePositionHandler.",
                         kCustomSource, __LINE__);
    SmartComponent::AddListener(mWindow, this);
    mReferencePosition.mReferences[name] = this;
    mReferencePosition.mCurrentReference = name;
    const std::string closeName = mWindow->GetComponentName() + "_Close";
    // The close button is optional: without a "<window>_Close" button mCloseButton stays null, and
    // the handlers have to allow for that.
    if (auto* close = dynamic_cast<ButtonBase*>(mWindow->GetChild(closeName, true))) {
        mCloseButton = close;
        SmartComponent::AddListener(mCloseButton, this);
    }
    // The string that comes with this slot is ignored; "OpenCustomCompVoid" offers the same action
    // to signals without an argument.
    RegisterSlot<void(const std::string&)>("OpenCustomComp",
                                           std::function<void(const std::string&)>([this](const std::string&) {
                                               OpenCustomComp();
                                           }));
    RegisterSlot<void()>("OpenCustomCompVoid", std::function<void()>([this] { OpenCustomComp(); }));
    RegisterSlot<void()>("CloseCustomComp", std::function<void()>([this] { CloseCustomComp(); }));
}

// Takes this object off the lists of the window and buttons, which can outlive it and would
// otherwise call a destroyed listener. IsWatching is asked first, so only registrations still in
// place are removed.
ComboboxCustom::~ComboboxCustom()
{
    StopListening();
    if (mWindow != nullptr && IsWatching(mWindow))
        SmartComponent::RemoveListener(mWindow, this);
    if (mCloseButton != nullptr && IsWatching(mCloseButton))
        SmartComponent::RemoveListener(mCloseButton, this);
    mWindow = nullptr;
    mCloseButton = nullptr;
}

// Builds the combobox from its element and hands the raw pointer to the caller. The window is
// looked up among components already built, so its definition must come earlier in the
// description. Until the final release, the unique_ptr destroys the half-configured object if a
// later step throws.
ComboboxCustom* ComboboxCustom::Create(const XmlNode* node, const std::string& name,
                                       DeclarativeUI::IMidiAssignmentManager* midiManager,
                                       DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const XmlAttribute* custom = FindAttribute("custom-comp", node, style);
    if (custom == nullptr)
        throw CException(name + ": Attribute (custom-comp) required not defined", kCustomSource, __LINE__);
    const std::string windowName = shared.ResolveText(DeclarativeUI::AttributeText(custom), shared.mStringConstants);
    // Tested before the lookup so that a definition placed too late gets its own message, with
    // advice, and not the plain "not found" one.
    if (shared.mRootComponent == nullptr || shared.mRootComponent->GetChildCount() == 0)
        throw CException("The RootComponent has not yet loaded its children so the custom component " + windowName +
                             " cannot be found. \nPlease move the custom component definition outside of this "
                             "component",
                         kCustomSource, __LINE__);
    const auto found = shared.mComponents.find(windowName);
    if (found == shared.mComponents.end())
        throw CException("The custom component " + windowName + " has not been found.", kCustomSource, __LINE__);
    const std::vector<int32_t> list = params.List();
    // With a list of parameters, its first id becomes the controlled one; mainId serves only when
    // the list is empty.
    auto combo = std::make_unique<ComboboxCustom>(name, shared.mControllerGenerator,
                                                  list.empty() ? params.mainId : list.front(), found->second);
    combo->SetComboboxAttributes(node, shared, params, midiManager, true);

    std::vector<std::string> containers;
    DeclarativeUI::GetStringListAttribute(shared, containers, "rf-container-ref", node, style, ";");
    DeclarativeUI::ReferencePosition& position = combo->mReferencePosition;
    position.InitFromXML(node, style, name, shared);
    // Whatever references InitFromXML left are dropped: this combobox is placed against a single
    // entry, kept under its own name. A container found below replaces the combobox in that entry,
    // and unknown container names are passed over.
    position.mReferences.clear();
    position.mReferences[name] = combo.get();
    position.mCurrentReference = name;
    if (!containers.empty()) {
        for (const std::string& container : containers)
            if (const auto it = shared.mComponents.find(container); it != shared.mComponents.end())
                position.mReferences[name] = it->second;
    }
    position.mReferenceNames = {name};

    const NumericConstants& k = shared.mNumericConstants;
    combo->mCloseOnClick = ExpressionFlag("close-on-click", node, style, true, k);
    combo->mSetItemText = GetBoolAttribute("set-item-text", node, style, false, k);
    if (const XmlAttribute* a = FindAttribute("custom-comp-text", node, style))
        combo->mWindowText = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    combo->mCloseOnDoubleClick = ExpressionFlag("close-on-double-click", node, style, false, k);
    combo->mItemUsesTextArray = GetBoolAttribute("item-use-text-array", node, style, false, k);
    return combo.release();
}

// Null entries mark values without a button and are skipped. After this mItems is empty, so the
// next opening of a combobox that has values collects the buttons again.
void ComboboxCustom::StopListening()
{
    for (ButtonBase* b : mItems)
        if (b != nullptr && IsWatching(b))
            SmartComponent::RemoveListener(b, this);
    mItems.clear();
}

// Starts by dropping the old registrations, so that calling it again does not leave this object
// listening to buttons it no longer tracks.
void ComboboxCustom::BuildItemButtons()
{
    StopListening();
    if (mWindow == nullptr)
        return;
    const std::vector<std::string>& names = TextArray();
    const std::string window = mWindow->GetComponentName();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = mItemUsesTextArray ? window + "_" + names[i] : window + "_Item" + std::to_string(i + 1);
        auto* button = dynamic_cast<ButtonBase*>(mWindow->GetChild(name, true));
        if (button != nullptr)
            SmartComponent::AddListener(button, this);
        // Null is stored too, to keep positions equal to value indices. With three values and no
        // "<window>_Item2", mItems is {first, null, third}, and a click on the third button still
        // selects index 2. The size also stays equal to that of TextArray, which OpenCustomComp
        // relies on.
        mItems.push_back(button);
    }
}

void ComboboxCustom::RefreshCustomComp()
{
    if (mWindow == nullptr)
        return;
    if (!mWindowText.empty())
        mWindow->SetText(mWindowText);
    // An index of -1 matches no button, so each one is untoggled.
    const int32_t shown = GetParamIdxDisplayed();
    const std::vector<std::string>& names = TextArray();
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        ButtonBase* b = mItems[i];
        if (b == nullptr)
            continue;
        b->SetToggleState(static_cast<int32_t>(i) == shown);
        b->setEnabled(!IsItemDisabled(i));
        // Indices beyond the end of the display list count as visible; only an explicit -1 hides a
        // button. With {0, -1} and three values, the second button is hidden and the third stays
        // shown.
        b->setVisible(i >= GetValueToDisplay().size() || GetValueToDisplay()[i] != -1);
        if (mSetItemText && i < names.size())
            b->SetText(names[i]);
    }
    if (shown != -1 && static_cast<std::size_t>(shown) < mItems.size() && mItems[static_cast<std::size_t>(shown)])
        mItems[static_cast<std::size_t>(shown)]->SetToggleState(true);
}

void ComboboxCustom::OpenCustomComp()
{
    mOpen = true;
    // A change in the number of values since the last collection calls for a new one; otherwise
    // the buttons are reused.
    if (mItems.size() != TextArray().size())
        BuildItemButtons();
    RefreshCustomComp();
    if (mWindow == nullptr || mWindowPosition == nullptr)
        return;
    // Has to precede Show, which places the window from this data. It is an assignment by value,
    // so what the window later does to its copy leaves mReferencePosition as described.
    mWindowPosition->GetReferencePositionData() = mReferencePosition;
    // A top-level window opens (and places itself) through its show.
    mWindow->Show();
}

// Only hides the window. The click handlers clear mOpen themselves after the call, and
// onSmartComponentVisibilityRequested clears it when a hide of the window is reported.
void ComboboxCustom::CloseCustomComp()
{
    if (mWindow != nullptr)
        mWindow->Hide();
}

void ComboboxCustom::mouseDown(const juce::MouseEvent& e)
{
    DeclarativeUI::IParameterController* c = MainController();
    const bool reacting = isEnabled() || GetReactToMouseWhenDisabled();
    // The controller hears of the press even when the widget does not react to the mouse, and may
    // claim it; a claimed press neither opens the window nor reaches the log.
    const bool taken = c != nullptr && c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    const bool valid = c != nullptr && c->IsValid();
    if (reacting) {
        if (taken)
            return;
        if (valid && !c->GetItemList().empty()) {
            // Qualified with ComboboxView so that no press handling of Combobox itself runs; the
            // window takes the place of its list.
            ComboboxView::mouseDown(e);
            OpenCustomComp();
            return;
        }
    } else if (taken) {
        return;
    }
    KLOG_LOC("parameters", kLogError, "", "\n[LOG] ## isMouseEnabled() = ", reacting,
              "\n[LOG] ## GetParameterController().IsValid() = ", valid);
}

// Returns the value index of a button, or -1 for a component that is not a value button. A null
// component gives -1 as well, because null entries never match.
int ComboboxCustom::IndexOf(DeclarativeUI::SmartComponent* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i] != nullptr && mItems[i] == component)
            return static_cast<int>(i);
    return -1;
}

void ComboboxCustom::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    // Comboboxes naming the same window all listen to its buttons; this test leaves the click to
    // the one that is open.
    if (!mOpen)
        return;
    // The null test matters when there is no close button: two null pointers would compare equal
    // and close the window.
    if ((mCloseOnClick && component == mWindow) || (component != nullptr && component == mCloseButton)) {
        CloseCustomComp();
        mOpen = false;
        return;
    }
    const int i = IndexOf(component);
    if (i < 0)
        return;
    SwitchToIdx(i);
    // In double-click mode a single click already sets the value but leaves the window up, so the
    // toggles must be brought up to date. Otherwise the first click ends the choice.
    if (mCloseOnDoubleClick) {
        RefreshCustomComp();
    } else {
        CloseCustomComp();
        mOpen = false;
    }
    // Comes last, so that receivers find the value switched and mOpen up to date.
    FireClickOnItem(i);
}

void ComboboxCustom::onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    if (!mOpen || !mCloseOnDoubleClick)
        return;
    const int i = IndexOf(component);
    if (i < 0)
        return;
    SwitchToIdx(i);
    CloseCustomComp();
    mOpen = false;
    FireClickOnItem(i);
}

// Catches a hide that did not come from the click handlers. The request is just observed: the
// answer is true in either case.
bool ComboboxCustom::onSmartComponentVisibilityRequested(DeclarativeUI::SmartComponent* component, bool visible)
{
    if (mOpen && component == mWindow && !visible)
        mOpen = false;
    return true;
}

// Whichever watched component goes away, all the pointers are given up. CloseCustomComp,
// RefreshCustomComp and BuildItemButtons then return without touching the window.
void ComboboxCustom::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    (void)component;
    mWindow = nullptr;
    mWindowPosition = nullptr;
    mCloseButton = nullptr;
    mItems.clear();
    mOpen = false;
}

void ComboboxCustom::UpdateViewFromModel(int paramId)
{
    Combobox::UpdateViewFromModel(paramId);
    // A hidden window can wait, since OpenCustomComp refreshes the buttons before showing it.
    if (!mItems.empty() && mWindow != nullptr && mWindow->isVisible())
        RefreshCustomComp();
}

void ComboboxCustom::UpdateAfterChildrenLoading()
{
    BuildItemButtons();
    // Keeps the item height relative to the widget: 30 for a combobox 20 high gives 1.5. The
    // height test avoids a division by zero.
    if (mItemHeight > 0 && getHeight() > 0)
        mItemHeightRatio = static_cast<float>(mItemHeight) / static_cast<float>(getHeight());
    LayoutDropDown();
    UpdateViewFromModel(-1);
    // The placement must fit the window's parent: a copy is checked, the
    // window places itself from the description's values at each opening.
    if (mWindow != nullptr) {
        DeclarativeUI::ReferencePosition check = mReferencePosition;
        check.InitRefPosition(mWindow);
    }
}

void ComboboxCustom::UpdateChildrenBounds()
{
    Combobox::UpdateChildrenBounds();
    // Also covers mWindow, used below without a test: a reported deletion nulls both pointers
    // together.
    if (!mOpen || mWindowPosition == nullptr || !mReferencePosition.mChangePosition)
        return;
    // The window's copy of the placement, which it turned into fractions of
    // its parent when it opened; the combobox's own keeps the description's
    // pixels.
    const DeclarativeUI::ReferencePosition& placed = mWindowPosition->GetReferencePositionData();
    // Values outside 0 to 1 cannot be fractions of the parent, so the window is left where it is.
    // Inside the range, 0.25 and 0.5 in an 800 by 600 parent put its corner at 200, 300.
    if (placed.mX < 0.0f || placed.mX > 1.0f || placed.mY < 0.0f || placed.mY > 1.0f)
        return;
    if (juce::Component* parent = mWindow->getParentComponent())
        mWindow->setTopLeftPosition(static_cast<int>(static_cast<float>(parent->getWidth()) * placed.mX),
                                    static_cast<int>(static_cast<float>(parent->getHeight()) * placed.mY));
}

}  // namespace Korvane::JuceKorvaneLib
