#pragma once
// The product's preset toolbar: the preset toolbar of the editor, with the
// backups of the unit's presets among the files its "Import..." takes,
// previous and next through the unit's slots while the browser shows the
// unit, and the "Mode" menu of the unit's models in place of "Theme".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"
#include "ui/QuirvelToolbar.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::Quirvel {

class QuirvelPresetToolbar : public JuceKorvaneLib::BrowserToolbarPreset
{
public:
    using ModelSelector = QuirvelToolbar::ModelSelector;

    using BrowserToolbarPreset::BrowserToolbarPreset;
    // Hands the backup to the unit's presets and shows the outcome.
    void ImportBackupFile(const std::string& path) override;
    bool NextOverride() override;
    bool PreviousOverride() override;
    void AddThemeMenu(juce::PopupMenu& menu, MenuActions& actions) override;
    void timerCallback(int timerId) override;

    void SetModelSelector(ModelSelector selectModel) { mSelectModel = std::move(selectModel); }
    IToolbarTimers& GetTimers() { return *mTimers; }

private:
    // The toolkit's multi-timer of this toolbar, as the slot steps use it.
    class OwnTimers : public IToolbarTimers
    {
    public:
        explicit OwnTimers(QuirvelPresetToolbar& owner) : mOwner(owner) {}
        void Start(int id, int milliseconds) override { mOwner.startTimer(id, milliseconds); }
        void Stop(int id) override { mOwner.stopTimer(id); }
        bool IsRunning(int id) const override { return mOwner.isTimerRunning(id); }

    private:
        QuirvelPresetToolbar& mOwner;
    };

    IHardwarePresetBrowser* HardwareBrowser() const;

    std::unique_ptr<IToolbarTimers> mTimers{std::make_unique<OwnTimers>(*this)};
    ModelSelector mSelectModel;
};

// "browser_toolbar_preset" builds the product's toolbar (a stand-in without
// a preset manager, as the library's); its "Mode" entries go to
// `selectModel`.
void RegisterQuirvelPresetToolbar(JuceKorvaneLib::DeclarativeUI::ElementRegistry& registry,
                                  QuirvelPresetToolbar::ModelSelector selectModel);

}  // namespace Korvane::Quirvel
