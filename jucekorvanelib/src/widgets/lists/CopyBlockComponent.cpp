/*
 * Turns a press on a button into a choice of destination and then into a signal that asks for the
 * copy; the blocks' contents are not touched here. FillCopyMenu and CopyTo share one numbering: an
 * item id is a menu position plus a base, so both must get the same firstItemId. With a bound
 * parameter, mOrder maps those positions to block numbers. It starts as the identity in
 * UpdateAfterChildrenLoading and is replaced whenever UpdateViewFromModel runs for that parameter.
 */
#include "jucekorvanelib/widgets/lists/CopyBlockComponent.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kCopyBlockSource = "jucekorvanelib/src/widgets/lists/CopyBlockComponent";

// An empty list passes and means that the texts are generated. Any other list must match the block
// count exactly, because FillCopyMenu indexes it by position without a bounds check.
void CheckMenuItemNames(const std::vector<std::string>& names, int nbBlocks, const char* source, int line)
{
    if (!names.empty() && static_cast<int>(names.size()) != nbBlocks)
        throw CException("The number of item names (" + std::to_string(names.size()) +
                             ") must be the same than the number of block (" + std::to_string(nbBlocks) + ")",
                         source, line);
}

}  // namespace

// Builds the button from its XML node, looking in the node's style as well for the block settings.
// The component stays in a unique_ptr until the end, so an exception from the later steps frees
// it; the caller receives a raw pointer to it.
SmartComponent* CopyBlockComponent::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    Settings settings;
    settings.index = GetRequiredAttributeValue<int>("index", node, style, shared.mNumericConstants, title, INT_MAX);
    settings.nbBlocks =
        GetRequiredAttributeValue<int>("nb-blocks", node, style, shared.mNumericConstants, title, INT_MAX);
    settings.blockName = shared.GetRequiredAttribute("block-name", node, style, title);
    const XmlAttribute* display = FindAttribute("block-display-name", node, style);
    // A display name in the XML is resolved through the string constants; without one, the block
    // name serves in the menu too.
    settings.blockDisplayName =
        display != nullptr
            ? shared.ResolveText(std::string_view(display->value(), display->value_size()), shared.mStringConstants)
            : settings.blockName;
    settings.useLetters = GetBoolAttribute("use-letters", node, style, false, shared.mNumericConstants);
    DeclarativeUI::GetStringListAttribute(shared, settings.indexNames, "index-names", node, style, ",");
    std::vector<std::string> menuItemNames;
    DeclarativeUI::GetStringListAttribute(shared, menuItemNames, "menu-item-names", node, style, ";");

    auto component = std::make_unique<CopyBlockComponent>(title, shared.mControllerGenerator, params.mainId,
                                                          std::move(settings), shared.mPresetManager);
    if (params.mainId != -1)
        DeclarativeUI::ApplyParameterNames(node, title, shared, params, *component, false);
    // The count is read back from the component because the local settings were moved into it.
    CheckMenuItemNames(menuItemNames, component->GetSettings().nbBlocks,
                       "Korvane::JuceKorvaneLib::CopyBlockComponent::Create", __LINE__);
    component->mMenuItemNames = std::move(menuItemNames);
    // The look of each state, as a "button" of the same description has it;
    // "monostable" makes it a momentary button that is on while its menu is
    // open.
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    component->SetToggleMode(toggle.toggleMode);
    component->SetToggleAttributes(toggle);
    return component.release();
}

CopyBlockComponent::CopyBlockComponent(const std::string& title,
                                       DeclarativeUI::IParameterControllerGenerator* generator, int paramId,
                                       Settings settings, IPresetManager* presetManager)
    : Button(title),
      IViewControlled(generator, paramId, this),
      mParamId(paramId),
      mSettings(std::move(settings)),
      mPresetManager(presetManager)
{
    // Checked here so that GetIndexLabel has a name for every block from 1 to nbBlocks.
    if (!mSettings.indexNames.empty() && static_cast<int>(mSettings.indexNames.size()) != mSettings.nbBlocks)
        throw CException("CopyBlockComponent: index names must contain as many indexes as the number of blocks",
                         kCopyBlockSource, __LINE__);
    if (HasParam()) {
        DeclarativeUI::IParameterController* controller = GetParameterController(mParamId);
        if (!controller->IsData())
            throw CException("CopyBlockComponent: parameter should be a data.", kCopyBlockSource, __LINE__);
        // Data shorter than nbBlocks is accepted, so an order may leave some positions uncovered;
        // CopyTo checks for that.
        if (controller->GetDataSize() > mSettings.nbBlocks)
            throw CException("CopyBlockComponent: parameter data size > number of slot. Should be " +
                                 std::to_string(mSettings.nbBlocks) + " bytes.",
                             kCopyBlockSource, __LINE__);
    }
    RegisterSignal<void(int, int)>("PerformCopyPaste", &mPerformCopyPaste);
    RegisterSignal<void()>("CopyItemClickedVoid", &mCopyItemClicked);
    RegisterSlot<void(int)>("SetIndex", [this](int index) { SetIndex(index); });
}

CopyBlockComponent::~CopyBlockComponent() = default;

bool CopyBlockComponent::RegisterSlotImpl(const std::string& name)
{
    // This slot is registered only when it is asked for by name, unlike "SetIndex", which the
    // constructor registers. Its text is one string split at semicolons, so "Kick;Snare;Hat" suits
    // three blocks, and another count throws when the slot is called.
    if (name == "SetMenuItemNames") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            std::vector<std::string> names;
            SplitString(text, names, ";", false);
            SetMenuItemNames(std::move(names));
        });
        return true;
    }
    return Button::RegisterSlotImpl(name);
}

void CopyBlockComponent::SetMenuItemNames(std::vector<std::string> names)
{
    CheckMenuItemNames(names, mSettings.nbBlocks, kCopyBlockSource, __LINE__);
    mMenuItemNames = std::move(names);
}

std::string CopyBlockComponent::GetIndexLabel(int i) const
{
    if (!mSettings.indexNames.empty())
        return i >= 1 && static_cast<std::size_t>(i) <= mSettings.indexNames.size()
                   ? mSettings.indexNames[static_cast<std::size_t>(i - 1)]
                   : std::string();
    // Index 1 gives "A" and 26 gives "Z"; 0 or 27 gives "0".
    if (mSettings.useLetters)
        return i >= 1 && i <= 26 ? std::string(1, static_cast<char>('A' + i - 1)) : std::string("0");
    return std::to_string(i);
}

void CopyBlockComponent::FillCopyMenu(juce::PopupMenu& menu, int firstItemId, const std::string& prefix)
{
    // d is the menu position to leave out, which is this block's own. Without a parameter it
    // equals the index. With an order of {2, 0, 1} and index 1, block 0 sits at offset 1, so d
    // becomes 2 and the menu offers positions 1 and 3.
    int d = mSettings.index;
    if (HasParam()) {
        const int block = mSettings.index - 1;
        const auto at = std::find(mOrder.begin(), mOrder.end(), static_cast<uint8_t>(block & 0xFF));
        // The range test is needed because the search used only the low eight bits: index 257
        // means block 256, which would otherwise match block 0. When the block is not found, d
        // keeps the plain index.
        if (block < 0 || block > 255 || at == mOrder.end())
            CLog::Log("CopyBlock", kLogError, "Index ", block, "not found in param ", GetParamName(mParamId),
                      " data. Ignoring the param data.");
        else
            d = 1 + static_cast<int>(at - mOrder.begin());
    }
    for (int i = 1; i <= mSettings.nbBlocks; ++i) {
        if (i == d)
            continue;
        const std::string text = !mMenuItemNames.empty()
                                     ? mMenuItemNames[static_cast<std::size_t>(i - 1)]
                                     : prefix + mSettings.blockDisplayName + " " + GetIndexLabel(i);
        // Ids keep their gap where this block was skipped, so CopyTo can recover the position by
        // subtraction alone.
        menu.addItem(i + firstItemId - 1, juce::String(text), true, false);
    }
    menu.setLookAndFeel(&getLookAndFeel());
}

void CopyBlockComponent::CopyTo(int result, int firstItemId)
{
    // A dismissed JUCE menu returns 0, so firstItemId has to be at least 1 for that to fall
    // outside the range. With a base of 1 and four blocks, ids 1 to 4 pass.
    if (result < firstItemId || result >= firstItemId + mSettings.nbBlocks)
        return;
    int p = result - firstItemId;
    if (HasParam()) {
        // An order shorter than the blocks has no destination for this choice.
        if (static_cast<std::size_t>(p) >= mOrder.size()) {
            CLog::Log("CopyBlock", kLogWarning, "Position ", p, " is not in the order of ", GetParamName(mParamId),
                      " (", mOrder.size(), " blocks): nothing copied.");
            return;
        }
        // From here p is a block, no longer a position: with the order {2, 0, 1}, item 3 gives
        // position 2 and so block 1.
        p = mOrder[static_cast<std::size_t>(p)];
    }
    const std::string name = "Copy " + mSettings.blockName + " " + GetIndexLabel(mSettings.index) + " into " +
                             mSettings.blockName + " " + GetIndexLabel(p + 1);
    IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    // A transaction that is already running is joined and left open for its owner; only one begun
    // here is ended here.
    const bool opened = undo != nullptr && !undo->IsInTransaction();
    if (opened)
        undo->BeginTransaction(name, false);
    // The connected slots run before the call returns, so their changes fall inside the
    // transaction.
    mPerformCopyPaste(mSettings.index - 1, p);
    mCopyItemClicked();
    if (opened)
        undo->EndTransaction(true);
}

void CopyBlockComponent::mouseDown(const juce::MouseEvent& e)
{
    Button::mouseDown(e);
    if (!isEnabled() && !GetReactToMouseWhenDisabled())
        return;
    juce::PopupMenu menu;
    FillCopyMenu(menu, 1, "Copy to ");
    // The button can be deleted while the menu is open; the SafePointer then becomes null, and no
    // member may be touched after that.
    juce::Component::SafePointer<CopyBlockComponent> self(this);
    const int result = DeclarativeUI::RunPopupMenu(menu, juce::PopupMenu::Options().withTargetComponent(this));
    if (self == nullptr)
        return;
    CopyTo(result, 1);
    // The menu took the rest of the click.
    mouseUp(e);
    mouseExit(e);
}

// Resets the order to the identity, position i holding block i, so the menu works before any model
// data arrives. It overwrites an order read earlier, so the model update has to follow it.
void CopyBlockComponent::UpdateAfterChildrenLoading()
{
    if (HasParam()) {
        // The clamp keeps a negative count from turning into a huge size in the cast.
        mOrder.resize(static_cast<std::size_t>(std::max(mSettings.nbBlocks, 0)));
        for (std::size_t i = 0; i < mOrder.size(); ++i)
            mOrder[i] = static_cast<uint8_t>(i);
    }
    Button::UpdateAfterChildrenLoading();
}

// Copies the bytes, so mOrder does not depend on the controller's buffer afterwards. Missing data
// empties the order: the menu then falls back to the plain index, and CopyTo refuses each choice
// with a warning.
void CopyBlockComponent::UpdateViewFromModel(int paramId)
{
    if (!HasParam() || paramId != mParamId)
        return;
    const DeclarativeUI::DataView data = GetParameterController(mParamId)->GetData();
    if (data.data == nullptr || data.size <= 0)
        mOrder.clear();
    else
        mOrder.assign(data.data, data.data + data.size);
}

}  // namespace Korvane::JuceKorvaneLib
