/*
 * Ties one modulation slot's parameter to buttons placed elsewhere in the editor. Create reads
 * item and component names from the XML; once the whole GUI exists, InitAfterAllGUILoaded turns
 * them into button-to-index maps and starts listening to those buttons. Clicks then arrive in
 * onSmartComponentClicked, which writes the value of the chosen index, and value changes come back
 * through UpdateViewFromModel. Hovering, assigning and updating all change the same buttons'
 * visibility, so mAssigning, mWasVisible and mRevealed record which of them may hide a button.
 * SetAssigning emits nothing itself; its callers send the signal where one is wanted.
 */
#include "ui/QuirvelDestChooser.h"

#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kChooserSource = "QuirvelDestChooser";

ComponentFlasherAttributes FlasherLook()
{
    ComponentFlasherAttributes a;
    a.colour = juce::Colour(0xFFFFFFFFu);
    a.alpha = 1.0f;
    a.fadeInSteps = 0;
    a.holdSteps = 0;
    a.fadeOutSteps = 2;
    a.refreshRate = 5;
    a.refreshCompColorOnFlash = true;
    return a;
}

// The values compared are float quotients, hence the tolerance. Neighbouring items lie 1 / (n - 1)
// apart: with 101 items the step is 0.01, far above 1e-5, so two different items are not taken for
// one.
bool Same(float a, float b)
{
    return std::abs(a - b) < 1e-5f;
}

}  // namespace

// The first id is the slot this chooser writes, the ids after it are the group's other slots. An
// empty list leaves mOwnId at -1, and InitAfterAllGUILoaded then attaches no buttons.
QuirvelDestChooser::QuirvelDestChooser(const std::string& name,
                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<int>& paramIds)
    : Combobox(name, generator, paramIds), ISmartComponentListener(name),
      mOwnId(paramIds.empty() ? -1 : paramIds.front()), mBoundCount(static_cast<int32_t>(paramIds.size())),
      mFlasher(std::make_unique<ComponentFlasher>(name + "_Flasher", FlasherLook())), mIds(paramIds)
{
}

// The listener base detaches the chooser from the buttons still alive.
QuirvelDestChooser::~QuirvelDestChooser() = default;

// One "dest" element: the item and the button standing for it, and the
// optional add button; every text goes through the builder's constants, so
// elements made by loops and replacements carry their own values.
void QuirvelDestChooser::ReadDest(const XmlNode* dest, DeclarativeUI::SShared& shared)
{
    const std::string title = GetName();
    const std::string item = shared.GetRequiredAttribute("item", dest, nullptr, title);
    const std::string comp = shared.GetRequiredAttribute("comp", dest, nullptr, title);
    const std::string add =
        shared.ResolveText(GetStringAttribute("add-button", dest, nullptr, ""), shared.mStringConstants);
    // Only names are stored, since the buttons may not have been built yet.
    mDestinations.emplace_back(item, comp);
    if (!add.empty())
        mAddButtonList.emplace_back(item, add);
}

// The maps and mRevealed hold raw pointers, so a button must leave all of them before its memory
// goes.
void QuirvelDestChooser::onSmartComponentDeleted(SmartComponent* component)
{
    // A component already in its base destructor is no longer a Button, and the cast then gives
    // null. The entries are in that case found by comparing addresses.
    auto* button = dynamic_cast<Button*>(component);
    if (button == nullptr) {
        for (auto* map : {&mDestButtons, &mAddButtons})
            for (auto it = map->begin(); it != map->end();)
                it = static_cast<SmartComponent*>(it->first) == component ? map->erase(it) : std::next(it);
    } else {
        mDestButtons.erase(button);
        mAddButtons.erase(button);
    }
    if (static_cast<SmartComponent*>(mRevealed) == component)
        mRevealed = nullptr;
}

QuirvelDestChooser* QuirvelDestChooser::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::IMidiAssignmentManager* midiManager,
                                               DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const XmlNode* style = shared.GetStyle(node);
    // The unique_ptr frees the chooser if reading an attribute or a destination throws; release()
    // at the end hands ownership to the caller.
    auto chooser = std::make_unique<QuirvelDestChooser>(name, shared.mControllerGenerator, params.List());
    chooser->mShared = &shared;
    chooser->mAllowDoubles = GetBoolAttribute("allow-doubles", node, style, true, shared.mNumericConstants);
    chooser->mAutoAssign = GetBoolAttribute("auto-assign-with-button", node, style, false, shared.mNumericConstants);
    chooser->SetComboboxAttributes(node, shared, params, midiManager, false);
    // The element's destinations first, then its style's, with the control
    // elements ("for", "replace", "if", ...) among them expanded.
    for (const XmlNode* parent : {node, style})
        DeclarativeUI::ParseMacroNode(
            parent, shared, "dest", [&](const XmlNode* dest) { chooser->ReadDest(dest, shared); }, 0);
    chooser->mTextColour = AColour::GetColourAttribute("text-color", node, style, chooser->mTextColour, shared);
    chooser->mActiveTextColour =
        AColour::GetColourAttribute("text-color-active", node, style, chooser->mActiveTextColour, shared);
    chooser->ApplyTextColour(chooser->mTextColour);
    return chooser.release();
}

void QuirvelDestChooser::InitAfterAllGUILoaded()
{
    Combobox::InitAfterAllGUILoaded();
    if (mShared == nullptr || mOwnId == -1)
        return;
    const std::vector<std::string>& items = GetParamItemList(mOwnId);
    // The item text must match an entry of the parameter's list exactly. A misspelt one throws
    // while the GUI loads, so no button is ever mapped to a wrong index.
    const auto indexOf = [&](const std::string& item) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == item)
                return static_cast<int16_t>(i);
        throw CException(GetName() + ": The dest " + item + " isn't defined in the params " +
                             GetParamName(mOwnId),
                         kChooserSource, __LINE__);
    };
    const std::string title = GetName();
    for (const auto& [item, comp] : mDestinations) {
        const int16_t index = indexOf(item);
        auto* button = mShared->GetRequiredComponentAs<Button>(comp, title, "Must be a Button.");
        mDestButtons[button] = index;
        mFlasher->AddComponent(button, "bg-color", juce::Colour(0x0D000000u));
        SmartComponent::AddListener(button, this);
    }
    // Without "auto-assign-with-button" the add buttons read from the XML are neither looked up
    // nor listened to, and mAddButtons stays empty.
    if (mAutoAssign)
        for (const auto& [item, comp] : mAddButtonList) {
            const int16_t index = indexOf(item);
            auto* button = mShared->GetRequiredComponentAs<Button>(comp, title, "Must be a Button.");
            mAddButtons[button] = index;
            SmartComponent::AddListener(button, this);
        }
}

Button* QuirvelDestChooser::GetDestinationButton(int index) const
{
    for (const auto& [button, i] : mDestButtons)
        if (i == index)
            return button;
    return nullptr;
}

float QuirvelDestChooser::ValueOf(int id)
{
    auto* c = GetParameterController(id);
    return c != nullptr ? c->GetValue() : 0.0f;
}

// The -1 of a chooser without a parameter equals no index in the maps, so no button counts as the
// current one.
int QuirvelDestChooser::OwnIndex()
{
    if (mOwnId == -1)
        return -1;
    return IndexOf(mOwnId);
}

int QuirvelDestChooser::IndexOf(int id)
{
    auto* c = GetParameterController(id);
    return c != nullptr ? c->GetValueIndex() : 0;
}

// Spreads the indices evenly over 0..1: with 5 items, index 2 gives 2 / 4 = 0.5 and index 4 gives
// 1. A list of one item or none gives 0, which also avoids dividing by zero.
float QuirvelDestChooser::DestValue(int index)
{
    const int n = mOwnId == -1 ? 0 : GetParamNbValues(mOwnId);
    return n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
}

// A signal object exists only after RegisterSignalImpl was asked for its name, so null means there
// is nobody to tell.
void QuirvelDestChooser::Emit(std::unique_ptr<boost::signals2::signal<void(int)>>& signal, int value)
{
    if (signal)
        (*signal)(value);
}

void QuirvelDestChooser::EmitOpenAdvancedPanel()
{
    if (mOpenAdvancedSignal)
        (*mOpenAdvancedSignal)();
}

void QuirvelDestChooser::ApplyTextColour(juce::Colour colour)
{
    GetTextDrawable().SetTextColour(colour);
}

juce::Colour QuirvelDestChooser::GetTextColourNow() const
{
    return GetTextDrawable().GetTextColour();
}

// The two flags give four outcomes. Entering shows every destination button and, with highlight,
// toggles and flashes the current one. Leaving with highlight hides them all; leaving without it
// keeps the current one visible, untoggled, and flashes it.
void QuirvelDestChooser::SetAssigning(bool assigning, bool highlight)
{
    mAssigning = assigning;
    ApplyTextColour(assigning ? mActiveTextColour : mTextColour);
    const int current = OwnIndex();
    for (auto& [button, index] : mDestButtons) {
        if (assigning) {
            button->setVisible(true);
            button->SetToggleState(false);
            if (index == current && highlight) {
                button->SetToggleState(true);
                mFlasher->FlashComponent(button);
            }
        } else {
            button->setVisible(false);
            if (index == current && !highlight) {
                button->setVisible(true);
                button->SetToggleState(false);
                mFlasher->FlashComponent(button);
            }
        }
    }
    repaint();
}

void QuirvelDestChooser::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown()) {
        SmartComponent::mouseDown(e);
        const bool state = !mAssigning;
        // The signal goes out before the mode changes. A receiver that hides buttons in response
        // has finished by the time SetAssigning shows them, and this chooser's own "ExitAssigning"
        // slot would still find mAssigning at its old value.
        Emit(mAssigningSignal, state ? 1 : 0);
        SetAssigning(state, true);
        if (!state)
            mWasVisible = false;
        return;
    }
    if (!e.mods.isRightButtonDown())
        return;
    auto* controller = mOwnId == -1 ? nullptr : GetParameterController(mOwnId);
    const bool valid = controller != nullptr && controller->IsValid();
    // A menu needs at least two items to offer a choice. A disabled chooser or a shorter list does
    // nothing silently; only an invalid controller is logged.
    if (isEnabled() && valid && controller->GetItemList().size() >= 2)
        OpenDropDown();
    else if (!valid)
        CLog::Log("parameters", kLogError, "invalid controller for param ", mOwnId);
}

void QuirvelDestChooser::mouseEnter(const juce::MouseEvent& e)
{
    Combobox::mouseEnter(e);
    const int current = OwnIndex();
    for (auto& [button, index] : mDestButtons) {
        if (index != current)
            continue;
        if (button->isVisible()) {
            // The button was on screen before the hover, so mouseExit must leave it there.
            mWasVisible = true;
            break;
        }
        button->SetToggleState(true);
        button->setVisible(true);
        mRevealed = button;
    }
    if (!mAssigning) {
        ApplyTextColour(mTextColour.interpolatedWith(mActiveTextColour, 0.5f));
        repaint();
    }
}

void QuirvelDestChooser::mouseExit(const juce::MouseEvent& e)
{
    Combobox::mouseExit(e);
    // Only a button that mouseEnter itself revealed is hidden again. In assigning mode the buttons
    // belong to that mode and stay.
    if (mAssigning || mWasVisible) {
        mWasVisible = false;
    } else if (mRevealed != nullptr) {
        mRevealed->setVisible(false);
        mRevealed->SetToggleState(false);
    }
    mRevealed = nullptr;
    if (!mAssigning) {
        ApplyTextColour(mTextColour);
        repaint();
    }
}

void QuirvelDestChooser::UpdateViewFromModel(int paramId)
{
    // The value may have moved to another destination while the mouse hovers, so the revealed
    // button is withdrawn before the new value is shown.
    if (!mAssigning) {
        if (mRevealed != nullptr) {
            mRevealed->setVisible(false);
            mRevealed->SetToggleState(false);
            mRevealed = nullptr;
        }
        ApplyTextColour(mTextColour);
    }
    if (!mAllowDoubles) {
        // Runs for a change of any bound parameter, as the other slots decide which items are
        // blocked. All flags are cleared first so that an item another slot has just released
        // becomes available again.
        const int flags = GetNbItemFlags();
        for (int i = 0; i < flags; ++i)
            SetItemFlagDisabled(i, false);
        for (std::size_t k = 1; k < mIds.size(); ++k) {
            const int index = IndexOf(mIds[k]);
            // Index 0 is the value of a free slot and is never blocked here. If the other slots
            // hold 0, 3 and 3, only item 3 is disabled.
            if (index > 0 && index < flags)
                SetItemFlagDisabled(index, true);
        }
    }
    if (paramId == mOwnId && mOwnId != -1) {
        Combobox::UpdateViewFromModel(paramId);
        const std::vector<std::string>& items = GetParamItemList(mOwnId);
        const int index = OwnIndex();
        const bool pitch = index >= 0 && index < static_cast<int>(items.size()) &&
                           items[static_cast<std::size_t>(index)].find("Pitch") != std::string::npos;
        Emit(mPitchSignal, pitch ? 1 : 0);
        // Entering the mode again moves the toggle and the flash to the new current button.
        if (mAssigning)
            SetAssigning(true, true);
    }
}

void QuirvelDestChooser::onSmartComponentClicked(SmartComponent* component)
{
    auto* button = dynamic_cast<Button*>(component);
    if (button == nullptr)
        return;
    if (const auto dest = mDestButtons.find(button); dest != mDestButtons.end() && mAssigning) {
        const float d = DestValue(dest->second);
        bool skip = false;
        // The search starts at 1 to pass over the chooser's own slot, so clicking the destination
        // it already holds is no conflict.
        for (std::size_t k = 1; k < mIds.size(); ++k)
            if (Same(ValueOf(mIds[k]), d)) {
                skip = !mAllowDoubles;
                break;
            }
        if (!skip)
            SetParamValue(mOwnId, d, true);
        // The mode ends even when the destination was refused.
        SetAssigning(false, true);
        Emit(mAssigningSignal, 0);
        return;
    }
    const auto add = mAddButtons.find(button);
    if (add == mAddButtons.end())
        return;
    // Choosers of one group may all listen to the same add button, and each runs these tests on
    // the same values so that one of them assigns. With ids 10, 11 and 12 holding 0.5, 0 and 0,
    // chooser 10 is taken and sees a free slot, 12 sees that 11 is free and lower, and 11 assigns.
    const float d = DestValue(add->second);
    for (int id : mIds)
        if (Same(ValueOf(id), d)) {
            // The destination is already in the group: the chooser holding it reports it and opens
            // the panel, the others stay quiet.
            if (id == mOwnId) {
                Emit(mNewDestSignal, 1);
                EmitOpenAdvancedPanel();
            }
            return;
        }
    // This slot is taken. If another one is free, its chooser handles the click; if none is, 0
    // reports that nothing was assigned.
    if (!Same(ValueOf(mOwnId), 0.0f)) {
        for (int id : mIds)
            if (Same(ValueOf(id), 0.0f))
                return;
        Emit(mNewDestSignal, 0);
        EmitOpenAdvancedPanel();
        return;
    }
    // A free slot: the one of the lowest parameter id takes the destination.
    for (int id : mIds)
        if (id < mOwnId && Same(ValueOf(id), 0.0f))
            return;
    SetParamValue(mOwnId, d, true);
    Emit(mNewDestSignal, 1);
    EmitOpenAdvancedPanel();
}

// Uses the request to show an add button as the moment to report that this slot already holds its
// destination. The request itself is never refused.
bool QuirvelDestChooser::onSmartComponentVisibilityRequested(SmartComponent* component, bool visible)
{
    auto* button = dynamic_cast<Button*>(component);
    if (const auto add = mAddButtons.find(button); visible && add != mAddButtons.end()) {
        const float d = DestValue(add->second);
        for (int id : mIds)
            if (Same(ValueOf(id), d)) {
                if (id == mOwnId)
                    Emit(mNewDestSignal, 1);
                break;
            }
    }
    return true;
}

bool QuirvelDestChooser::RegisterSignalImpl(const std::string& name)
{
    auto intSignal = [&](std::unique_ptr<boost::signals2::signal<void(int)>>& member) {
        member = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, member.get());
        return true;
    };
    if (name == "Assigning")
        return intSignal(mAssigningSignal);
    if (name == "NewDestCreated")
        return intSignal(mNewDestSignal);
    if (name == "HasPitchMapping")
        return intSignal(mPitchSignal);
    if (name == "OpenAdvancedPanel") {
        mOpenAdvancedSignal = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(name, mOpenAdvancedSignal.get());
        return true;
    }
    return Combobox::RegisterSignalImpl(name);
}

bool QuirvelDestChooser::RegisterSlotImpl(const std::string& name)
{
    // Leaves the current destination's button visible and emits no "Assigning" signal. The test
    // keeps a chooser outside the mode from flashing its button.
    if (name == "ExitAssigning") {
        RegisterSlot<void()>(name, std::function<void()>([this] {
                                 if (mAssigning)
                                     SetAssigning(false, false);
                             }));
        return true;
    }
    return Combobox::RegisterSlotImpl(name);
}

}  // namespace Korvane::JuceKorvaneLib
