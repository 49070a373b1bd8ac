#pragma once
// The editor's preset browser as its keyboard shortcuts reach it: the
// browser controller of the editor's preset manager and the browser widget
// attached to it (the one of the editor's browser page, when the GUI has
// one).
#include "wrapperlib/VST3/EditorKeyboard.h"

namespace Korvane::JuceKorvaneLib {
class DatabaseBrowserController;
class IPresetManager;
class PresetBrowser;
class PresetBrowserController;
class TagsListComponent;
}

namespace Korvane::WrapperLib {

class EditorPresetBrowser : public IEditorPresetBrowser
{
public:
    // Throws std::runtime_error "The preset Browser Controller hasn't been
    // created yet" when the manager (or a missing one) has no browser
    // controller.
    explicit EditorPresetBrowser(JuceKorvaneLib::IPresetManager* manager);

    // The browser's page comes up, its search field takes the keyboard with
    // its text selected.
    void OpenAndFocusSearch() override;
    // The liked presets, with no tag selected in the tags list.
    void ShowAllTags() override;
    // The presets of a tag: the tag at that place of the tags list (0 the
    // first) is selected, or cleared when it was the selected one.
    void ToggleTag(int index) override;
    // The toolbar saves the current preset; with Shift, as a new preset.
    void SaveCurrentPreset(bool withShift) override;
    void UpdatePresetList() override;

private:
    // Brings up the page that shows the browser.
    void OpenBrowserPage();
    void SetMode(int32_t mode);
    JuceKorvaneLib::TagsListComponent* TagsList() const;

    JuceKorvaneLib::PresetBrowserController* mController = nullptr;
    JuceKorvaneLib::DatabaseBrowserController* mDatabase = nullptr;
    JuceKorvaneLib::PresetBrowser* mBrowser = nullptr;
};

} // namespace Korvane::WrapperLib
