/*
 * Narrows the preset list to one bank or one type from a menu under the preset button. A click
 * builds the menu together with the lists of names it shows, runs it, and maps the returned id
 * back into those same lists. mFilterMode keeps the kind of restriction chosen last and decides
 * the ticks of the next menu. A negative id starts the deletion instead, which goes on in the
 * buttons of the message popup.
 */
#include "jucekorvanelib/widgets/presettoolbar/SimpleBrowserToolbarPreset.h"

#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/PresetBrowser/BankNames.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

SimpleBrowserToolbarPreset::FilterMenu SimpleBrowserToolbarPreset::BuildFilterMenu()
{
    DatabaseBrowserController& controller = GetController();
    FilterMenu m;
    m.banks = GetBankNames(controller, 2, 2, kOwnProduct);
    const std::vector<std::string> packs = controller.GetPacksController().GetSelectedItems();
    const std::string firstBank = packs.empty() ? std::string() : packs.front();
    juce::PopupMenu banks;
    // Ids run on from the banks into the types without a gap: banks A, B and types Bass, Keys get
    // 2, 3, 4, 5. ApplyFilterChoice counts on this order.
    int id = 2;
    for (const std::string& bank : m.banks)
        banks.addItem(id++, bank, true, mFilterMode == kBank && bank == firstBank);
    m.types = controller.GetAvailableTypes(2, "", 2, kOwnProduct);
    const std::vector<std::string> selectedTypes = controller.GetTypesController().GetSelectedItems();
    const std::string firstType = selectedTypes.empty() ? std::string() : selectedTypes.front();
    juce::PopupMenu types;
    for (const std::string& type : m.types)
        types.addItem(id++, type, true, mFilterMode == kType && type == firstType);
    // With neither banks nor types "ALL" is ticked whatever the mode, as no other filter entry
    // exists.
    m.menu.addItem(1, "ALL", true, mFilterMode == kAll || (m.banks.empty() && m.types.empty()));
    m.menu.addSeparator();
    m.menu.addSubMenu("Banks", banks);
    m.menu.addSubMenu("Types", types);
    if (mOptions.inlineDelete) {
        m.menu.addItem(kDeleteCurrentId, "Delete current");
        m.menu.addSeparator();
    }
    return m;
}

void SimpleBrowserToolbarPreset::OnPresetButtonClicked()
{
    if (mPresetButton == nullptr)
        return;
    const FilterMenu m = BuildFilterMenu();
    mPresetButton->SetToggleState(true);
    const int result = DeclarativeUI::RunPopupMenu(m.menu, juce::PopupMenu::Options()
                                                               .withTargetComponent(mPresetButton)
                                                               .withMinimumWidth(mPresetButton->getWidth())
                                                               .withMaximumNumColumns(5));
    mPresetButton->SetToggleState(false);
    // The same m that built the menu is passed on, so ids and names still match even if the
    // database changed while the menu was open.
    ApplyFilterChoice(m, result);
}

void SimpleBrowserToolbarPreset::ApplyFilterChoice(const FilterMenu& m, int result)
{
    if (result == 0)
        return;
    if (result < 0) {
        StartDeletion();
        return;
    }
    DatabaseBrowserController& controller = GetController();
    // With two banks and two types lastBank is 3 and lastType 5: id 3 picks banks[1], id 5 picks
    // types[1]. An empty list leaves its range empty, so its branch is not reached.
    const int lastBank = 1 + static_cast<int>(m.banks.size());
    const int lastType = lastBank + static_cast<int>(m.types.size());
    if (result == 1) {
        controller.GetPacksController().SetSelectedItems({}, false);
        controller.GetTypesController().SetSelectedItems({}, false);
        mFilterMode = kAll;
    } else if (result <= lastBank) {
        // Bank and type exclude each other: choosing one clears the other's selection.
        controller.GetPacksController().SetSelectedItems({m.banks[static_cast<std::size_t>(result - 2)]}, false);
        controller.GetTypesController().SetSelectedItems({}, false);
        mFilterMode = kBank;
    } else if (result <= lastType) {
        controller.GetPacksController().SetSelectedItems({}, false);
        controller.GetTypesController().SetSelectedItems({m.types[static_cast<std::size_t>(result - lastBank - 1)]},
                                                         false);
        mFilterMode = kType;
    } else {
        return;
    }
    controller.UpdatePresetList(true, true);
}

void SimpleBrowserToolbarPreset::StartDeletion()
{
    if (mMessagePopup == nullptr)
        return;
    const PresetDataId target = GetDisplayedPresetId();
    mMessagePopup->Reset(IMessagePopup::Delete);
    if (target.mIsFactory && !mPresetManager->IsSoundDesignMode()) {
        mMessagePopup->SetMessageText("You are not allowed to delete the selected preset");
        mMessagePopup->SetupButton(0, "Ok", [] { return true; }, true);
        mMessagePopup->Show();
        return;
    }
    mMessagePopup->SetMessageText("Are you sure you want to delete preset " + target.mName + "?");
    // The target is captured by value, so Ok deletes the preset named in the question even if
    // another one is shown by then.
    mMessagePopup->SetupButton(0, "Ok", [this, target] {
        DatabaseBrowserController& controller = GetController();
        const std::string path = controller.GetPresetFilePath(target, true);
        const std::string key = controller.GetModel().GetKeyIdFromFilePath(path);
        controller.DeletePreset(key, path);
        controller.UpdatePresetList(true, true);
        return true;
    }, true);
    mMessagePopup->SetupButton(1, "Cancel", [] { return true; }, true);
    mMessagePopup->Show();
}

}  // namespace Korvane::JuceKorvaneLib
