/*
 * Passes the toolbar's backup import, previous and next steps, mode menu and timer on to the
 * helpers for the unit's presets, looking the browser controller up afresh wherever one is needed.
 * A step is handed this toolbar's timers, and the callback for the step timer leads back to the
 * same helpers. The registration refuses to build a toolbar over a preset manager whose controller
 * is absent or of another class.
 */
#include "ui/QuirvelPresetToolbar.h"

#include <filesystem>
#include <stdexcept>

#include "QuirvelPresetBrowserController.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"

namespace Korvane::Quirvel {

// Null without a preset manager, without a controller, or with a controller of another class.
IHardwarePresetBrowser* QuirvelPresetToolbar::HardwareBrowser() const
{
    JuceKorvaneLib::PresetBrowserController* browser =
        mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    return dynamic_cast<QuirvelPresetBrowserController*>(browser);
}

void QuirvelPresetToolbar::ImportBackupFile(const std::string& path)
{
    ImportPresetsBackup(HardwareBrowser(), std::filesystem::path(path),
                        [this](const std::string& title, const std::string& text) { ShowMessage(title, text); });
}

bool QuirvelPresetToolbar::NextOverride()
{
    return HardwareSlotSteps::Next(HardwareBrowser(), *mTimers);
}

bool QuirvelPresetToolbar::PreviousOverride()
{
    return HardwareSlotSteps::Previous(HardwareBrowser(), *mTimers);
}

void QuirvelPresetToolbar::AddThemeMenu(juce::PopupMenu& menu, MenuActions& actions)
{
    // The entries carry their own actions; the menu's result ids stay free.
    (void)actions;
    HardwareSlotSteps::AddModeMenu(menu, mSelectModel);
}

void QuirvelPresetToolbar::timerCallback(int timerId)
{
    // Other ids belong to the base class, whose timers would go unheard if they were not passed
    // on.
    if (timerId == HardwareSlotSteps::kTimer)
        HardwareSlotSteps::Settled(HardwareBrowser(), *mTimers);
    else
        BrowserToolbarPreset::timerCallback(timerId);
}

void RegisterQuirvelPresetToolbar(JuceKorvaneLib::DeclarativeUI::ElementRegistry& registry,
                                  QuirvelPresetToolbar::ModelSelector selectModel)
{
    using JuceKorvaneLib::DeclarativeUI::ElementRequest;
    using JuceKorvaneLib::DeclarativeUI::SmartComponent;
    registry.Register("browser_toolbar_preset", [selectModel](const ElementRequest& r) -> SmartComponent* {
        JuceKorvaneLib::DeclarativeUI::SShared& shared = r.builder.GetShared();
        if (shared.mPresetManager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        // The unit's slots, backups and models need the product's browser
        // controller, hosted or not.
        JuceKorvaneLib::PresetBrowserController* browser = shared.mPresetManager->FindPresetBrowserController();
        // Tested before the cast: a cast of null also yields null and would report a missing
        // controller as one of the wrong class.
        if (browser == nullptr)
            throw std::runtime_error(JuceKorvaneLib::BrowserToolbarPreset::kNoController);
        if (dynamic_cast<QuirvelPresetBrowserController*>(browser) == nullptr)
            throw CException("Invalid QuirvelPresetBrowserController", "Korvane::Quirvel::QuirvelToolbar::QuirvelToolbar",
                             26);
        auto* toolbar = JuceKorvaneLib::BrowserToolbarPreset::CreateFromNode<QuirvelPresetToolbar>(
            r.node, r.title, shared.mPresetManager, shared, &r.builder);
        // The selector comes from the copy the lambda keeps, so it outlives the registration call.
        toolbar->SetModelSelector(selectModel);
        return toolbar;
    });
}

}  // namespace Korvane::Quirvel
