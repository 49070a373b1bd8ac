/*
 * Carries out the browser actions on up to three linked objects: the manager's controller, the
 * database controller found from it, and the browser widget found from that. The constructor looks
 * them up once and the methods reuse the pointers, deleting none of them. Only the controller is
 * certain to be there afterwards, so a step that needs one of the others is skipped, or goes
 * through the controller, when that one is null.
 */
#include "wrapperlib/VST3/EditorPresetBrowser.h"

#include <stdexcept>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/userpresets/TagsListComponent.h"

namespace Korvane::WrapperLib {

using JuceKorvaneLib::PresetBrowser;

EditorPresetBrowser::EditorPresetBrowser(JuceKorvaneLib::IPresetManager* manager)
{
    mController = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (mController == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // Each lookup builds on the one before, so a set mBrowser implies a set mDatabase; a view of
    // another type leaves mBrowser null.
    mDatabase = JuceKorvaneLib::PresetsResultList::FindDatabaseController(mController);
    if (mDatabase != nullptr)
        mBrowser = dynamic_cast<PresetBrowser*>(mDatabase->GetBrowserView());
}

void EditorPresetBrowser::OpenBrowserPage()
{
    // The GUI description leads the browser's explore signal to the page
    // (or the tab) that shows it.
    if (mBrowser != nullptr)
        mBrowser->ShowExplorePage();
}

void EditorPresetBrowser::SetMode(int32_t mode)
{
    // The controller is driven directly only when no widget is there to take the mode; it then
    // needs view mode 1 for the liked presets and 0 for the others.
    if (mBrowser != nullptr) {
        mBrowser->SetListMode(mode, true);
        return;
    }
    mController->SetViewMode(mode == PresetBrowser::kLikedPresets ? 1 : 0, false);
    mController->SetBrowseSection(mode, true);
}

JuceKorvaneLib::TagsListComponent* EditorPresetBrowser::TagsList() const
{
    if (mBrowser == nullptr)
        return nullptr;
    // Looked up by name on each call, so no pointer to the list is kept; null when the child is
    // missing or of another type.
    return dynamic_cast<JuceKorvaneLib::TagsListComponent*>(mBrowser->GetChild("Tags List", true));
}

void EditorPresetBrowser::OpenAndFocusSearch()
{
    OpenBrowserPage();
    if (mBrowser != nullptr)
        mBrowser->GiveSearchBarFocus(true);
}

void EditorPresetBrowser::ShowAllTags()
{
    OpenBrowserPage();
    SetMode(PresetBrowser::kLikedPresets);
    if (JuceKorvaneLib::TagsListComponent* tags = TagsList())
        tags->ClearSelection();
}

void EditorPresetBrowser::ToggleTag(int index)
{
    OpenBrowserPage();
    SetMode(PresetBrowser::kTagPresets);
    if (JuceKorvaneLib::TagsListComponent* tags = TagsList())
        tags->ToggleItem(index);
}

void EditorPresetBrowser::SaveCurrentPreset(bool withShift)
{
    if (mDatabase != nullptr)
        mDatabase->TriggerToolbarSave(withShift ? 1 : 0);
}

void EditorPresetBrowser::UpdatePresetList()
{
    if (mDatabase != nullptr)
        mDatabase->UpdatePresetList(true, true);
    else
        mController->UpdatePresetList(true, false);
}

} // namespace Korvane::WrapperLib
