/*
 * Shows a window of preset buttons over a row of slots and loads the preset whose button is
 * clicked. The children are found by name once they are loaded; the link to the manager and the
 * message popup are settled after the whole GUI is loaded, and only then is the button count
 * checked. Clicks arrive through the listener interface and either move the first visible index,
 * followed by a new placing of the buttons, or load a preset into the target last read from the
 * parameter.
 */
#include "jucekorvanelib/widgets/localpresets/MsegPresetBrowser.h"

#include <algorithm>
#include <memory>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/ActionUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/localpresets/LocalPresetPopups.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kMsegSource = "Korvane::JuceKorvaneLib::MsegPresetBrowser";

}  // namespace

MsegPresetBrowser::MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     int paramId, IUndoSystem* undo)
    : SmartComponent(name), IViewControlled(generator, paramId, this), ISmartComponentListener(name), mUndo(undo)
{
    RegisterSignal<void()>("PresetLoaded", &mPresetLoadedSignal);
}

MsegPresetBrowser::~MsegPresetBrowser()
{
    DetachFromButtons();
}

void MsegPresetBrowser::DetachFromButtons()
{
    // The scroll buttons are null until UpdateAfterChildrenLoading has found them, also when it
    // threw before that. The preset list holds no null, so its loop needs no check.
    for (SmartComponent* button : {mScrollLeftButton, mScrollRightButton})
        if (button != nullptr)
            button->RemoveListener(this);
    for (SmartComponent* button : mPresetButtons)
        button->RemoveListener(this);
}

MsegPresetBrowser* MsegPresetBrowser::Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    auto browser = std::make_unique<MsegPresetBrowser>(name, shared.mControllerGenerator, params.mainId,
                                                       shared.mUndoSystem);
    browser->mShared = &shared;
    const XmlNode* style = shared.GetStyle(node);
    // Text that is not a number gives 0 with atoll, and the scroll buttons then leave the window
    // where it is. Without the attribute the step stays 1.
    if (const XmlAttribute* a = FindAttribute("scroll-step", node, style))
        browser->mScrollStep = std::atoll(shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants).c_str());
    if (FindAttribute("index-at-zero", node, style) != nullptr)
        browser->mIndexAtZero = GetBoolAttribute("index-at-zero", node, style, false, shared.mNumericConstants);
    return browser.release();
}

void MsegPresetBrowser::UpdateAfterChildrenLoading()
{
    const std::string name = GetComponentName();
    mScrollLeftButton = GetChild(name + "_ScrollLeft", true);
    if (mScrollLeftButton == nullptr)
        throw CException("Mseg Preset Browser : No left scroll button defined", kMsegSource, __LINE__);
    mScrollLeftButton->AddListener(this);
    mScrollRightButton = GetChild(name + "_ScrollRight", true);
    if (mScrollRightButton == nullptr)
        throw CException("Mseg Preset Browser : No right scroll button defined", kMsegSource, __LINE__);
    mScrollRightButton->AddListener(this);
    mSlots.clear();
    // Numbers start at 1 and the first missing one ends the list, so slots after a gap are not
    // used. The preset buttons below follow the same rule.
    for (int i = 1;; ++i) {
        SmartComponent* slot = GetChild(name + "_Slot" + std::to_string(i), true);
        if (slot == nullptr)
            break;
        mSlots.push_back(slot);
    }
    // The old buttons are let go before the list is cleared, since the list is the only record of
    // where this listener was added.
    for (SmartComponent* button : mPresetButtons)
        button->RemoveListener(this);
    mPresetButtons.clear();
    for (int i = 1;; ++i) {
        SmartComponent* button = GetChild(name + "_Preset" + std::to_string(i), true);
        if (button == nullptr)
            break;
        mPresetButtons.push_back(button);
        button->AddListener(this);
    }
}

void MsegPresetBrowser::InitAfterAllGUILoaded()
{
    if (mManager == nullptr)
        throw CException("Mseg Preset Browser : no manager linked.", kMsegSource, __LINE__);
    // Button i loads preset i, so the counts must agree: 8 buttons over 7 presets fail here.
    if (mManager->GetPresetCount() != mPresetButtons.size())
        throw CException("Mseg Preset Browser : Number of buttons and presets don't match.", kMsegSource, __LINE__);
    mMessagePopup = LocalPresetPopups::FindMessagePopup(mShared, "msegpresetbrowser");
    mShared = nullptr;
    UpdatePresetButtons();
}

void MsegPresetBrowser::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // The bounds can be updated before the children are known. Once they are, the base's layout is
    // followed by putting the preset buttons back over their slots.
    if (!mSlots.empty() && !mPresetButtons.empty() && mScrollLeftButton != nullptr && mScrollRightButton != nullptr)
        UpdatePresetButtons();
}

void MsegPresetBrowser::UpdatePresetButtons()
{
    const std::size_t slotCount = mSlots.size();
    for (std::size_t i = 0; i < mPresetButtons.size(); ++i) {
        SmartComponent* button = mPresetButtons[i];
        // With 4 slots and a first visible index of 3, buttons 3 to 6 are shown and button 5 takes
        // slot 5 - 3 = 2.
        if (i < mFirstVisible || i >= mFirstVisible + slotCount) {
            button->setVisible(false);
            button->toBack();
            continue;
        }
        button->setVisible(true);
        button->toFront(false);
        button->setBounds(mSlots[i - mFirstVisible]->getBounds());
    }
    if (mScrollLeftButton != nullptr)
        mScrollLeftButton->setEnabled(mFirstVisible != 0);
    if (mScrollRightButton != nullptr)
        mScrollRightButton->setEnabled(mFirstVisible + slotCount != mPresetButtons.size());
}

void MsegPresetBrowser::UpdateViewFromModel(int paramId)
{
    (void)paramId;
    if (!HasController() || GetEntries().empty() || !GetEntries().front().controller)
        return;
    const DeclarativeUI::IParameterController& c = *GetEntries().front().controller;
    const int64_t index = c.GetValueIndex();
    // Index 1 gives target 0 by default and target 1 with "index-at-zero". Index 0 gives -1 by
    // default, which makes a later load fail.
    mTargetIndex = index - (mIndexAtZero ? 0 : 1);
}

void MsegPresetBrowser::onSmartComponentClicked(SmartComponent* component)
{
    if (component == nullptr)
        return;
    const std::size_t slotCount = mSlots.size();
    const std::size_t presetCount = mPresetButtons.size();
    if (component == mScrollLeftButton) {
        if (mFirstVisible == 0)
            return;
        // A negative step becomes 0 before the conversion, as it would turn into a huge unsigned
        // value.
        const auto step = static_cast<std::size_t>(std::max<int64_t>(mScrollStep, 0));
        // Compared first because the subtraction is unsigned: from 2 with step 3 the window goes
        // to 0 instead of wrapping round.
        mFirstVisible = mFirstVisible > step ? mFirstVisible - step : 0;
        UpdatePresetButtons();
        return;
    }
    if (component == mScrollRightButton) {
        // With fewer presets than slots there is nothing to scroll to.
        if (mFirstVisible + slotCount >= presetCount)
            return;
        const auto step = static_cast<std::size_t>(std::max<int64_t>(mScrollStep, 0));
        // The check above guarantees more presets than slots, so the subtraction cannot wrap. With
        // 10 presets, 4 slots and step 3 the window goes 0, 3, 6 and stops there, at 10 - 4.
        mFirstVisible = std::min(mFirstVisible + step, presetCount - slotCount);
        UpdatePresetButtons();
        return;
    }
    const auto it = std::find(mPresetButtons.begin(), mPresetButtons.end(), component);
    if (it != mPresetButtons.end())
        LoadPresetButton(static_cast<std::size_t>(it - mPresetButtons.begin()));
}

void MsegPresetBrowser::LoadPresetButton(std::size_t index)
{
    if (mManager == nullptr)
        return;
    // Undo and redo of the step tell the envelope editor to refresh.
    const bool ownTransaction = mUndo != nullptr && !mUndo->IsInTransaction();
    // Inside a transaction that is already open, nothing is begun, added or ended here: the load
    // joins that step, and its owner closes it.
    if (ownTransaction) {
        mUndo->BeginTransaction(kTransactionName, true);
        auto announce = [this] {
            mPresetLoadedSignal();
            return true;
        };
        mUndo->AddLambdaChange(announce, announce, kTransactionName);
    }
    // A negative target is out of the manager's range: the load fails.
    const auto target = static_cast<uint32_t>(mTargetIndex);
    // Adding the change above does not call it, so the first load announces itself here.
    if (mManager->LoadPreset(static_cast<uint32_t>(index), target))
        mPresetLoadedSignal();
    else
        ShowLoadError();
    // Reached after a failed load too, so a transaction begun here does not stay open.
    if (ownTransaction)
        mUndo->EndTransaction(false);
}

void MsegPresetBrowser::ShowLoadError()
{
    LocalPresetPopups::ShowError(mMessagePopup, mManager->GetErrorMessage());
}

}  // namespace Korvane::JuceKorvaneLib
