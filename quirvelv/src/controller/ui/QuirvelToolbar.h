#pragma once
// The product's preset toolbar: imports backups of the unit's presets,
// steps through the unit's 512 preset slots while the browser shows the
// unit (several presses within 400 ms move the selection; only the last
// one is loaded), and offers the "Mode" menu that switches the editor
// between the looks of the two models.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "ui/IHardwarePresetBrowser.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
namespace DeclarativeUI {
class SShared;
class UIBuilder;
}
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

// The toolbar's timers by id; the default runs the toolkit's multi-timer,
// tests drive their own clock.
class IToolbarTimers
{
public:
    virtual ~IToolbarTimers() = default;
    virtual void Start(int id, int milliseconds) = 0;
    virtual void Stop(int id) = 0;
    virtual bool IsRunning(int id) const = 0;
};

// Previous and next through the unit's 512 slots while the preset browser
// shows the unit: the browser's index (and the view's row) follows every
// step at once; the slot reached is loaded once the settle timer fires,
// 400 ms after the last step. Both answer whether they handled the step.
namespace HardwareSlotSteps {
constexpr int kTimer = 1;
constexpr int kSettleMs = 400;
bool Next(IHardwarePresetBrowser* browser, IToolbarTimers& timers);
bool Previous(IHardwarePresetBrowser* browser, IToolbarTimers& timers);
// The settle timer fired: a slot of the bank shown comes into the instance,
// a slot of the unit shown is loaded on the unit.
void Settled(IHardwarePresetBrowser* browser, IToolbarTimers& timers);
// The "Mode" entries: one per model of the unit, in model order.
void AddModeMenu(juce::PopupMenu& menu, const std::function<void(int32_t model)>& selectModel);
}  // namespace HardwareSlotSteps

class QuirvelToolbar : public JuceKorvaneLib::DeclarativeUI::SmartComponent
{
public:
    // The settings that the creation of a toolbar element gives it.
    struct Settings
    {
        bool inlineDelete = false;
        bool playlists = true;
        // The save entries of the main menu.
        bool saveEntries = true;
        bool refreshFiltersAfterImport = true;
        // The preset popup.
        bool popupShowSubtype = false;
        bool popupPreserveTypeOrder = true;
        std::string popupShownCharacteristics;
        std::vector<std::string> popupSubtypeTypes;
        // The product's UI builder (not owned).
        JuceKorvaneLib::DeclarativeUI::UIBuilder* builder = nullptr;
        // Between a previous or next step and the load of the preset stepped to.
        int32_t presetLoadDelayMs = 10;
    };

    static constexpr int kLoadTimer = 0;
    static constexpr int kHardwareStepTimer = HardwareSlotSteps::kTimer;
    static constexpr int kHardwareStepSettleMs = HardwareSlotSteps::kSettleMs;

    // Shows the toolbar's message popup (title, text).
    using MessageShower = std::function<void(const std::string& title, const std::string& text)>;
    // Applies the look of a hardware model (0 or 1).
    using ModelSelector = std::function<void(int32_t model)>;

    // The toolbar of a "qrv_toolbar" element. Its "extension" and
    // "backup-extension" become the import extensions of the preset
    // manager's browser controller (left alone while the editor is hosted),
    // and its other attributes the preset toolbar's settings. A manager
    // without a browser controller fails with the standard runtime error, a
    // browser controller that is not the product's with "Invalid
    // QuirvelPresetBrowserController".
    static std::unique_ptr<QuirvelToolbar> Create(const XmlNode* node, const std::string& title,
                                                  JuceKorvaneLib::IPresetManager* manager,
                                                  JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                                  JuceKorvaneLib::DeclarativeUI::UIBuilder* builder,
                                                  MessageShower showMessage, ModelSelector selectModel,
                                                  std::unique_ptr<IToolbarTimers> timers = {});

    // Without timers, the toolkit's multi-timer calls timerCallback.
    QuirvelToolbar(const std::string& name, IHardwarePresetBrowser* browser, MessageShower showMessage,
                   ModelSelector selectModel, std::unique_ptr<IToolbarTimers> timers = {});
    ~QuirvelToolbar() override;

    void ImportFile(const std::filesystem::path& path);
    bool SelectNextPreset();
    bool SelectPreviousPreset();
    void FillOptionsMenu(juce::PopupMenu& menu);
    // Shows the options menu below the toolbar (its "ShowOptionsMenu" slot,
    // which the main menu button of the GUI file is connected to).
    void ShowOptionsMenu();
    void timerCallback(int timerId);

    Settings& GetSettings() { return mSettings; }
    const Settings& GetSettings() const { return mSettings; }
    IToolbarTimers& GetTimers() { return *mTimers; }
    IHardwarePresetBrowser* GetBrowser() const { return mBrowser; }

private:
    IHardwarePresetBrowser* mBrowser;
    MessageShower mShowMessage;
    ModelSelector mSelectModel;
    std::unique_ptr<IToolbarTimers> mTimers;
    Settings mSettings;
};

// Imports a backup of the unit's presets through the browser (reloading its
// backups on success) and shows the outcome: "Presets backup imported
// successfully." or "Could not import file <name>.".
void ImportPresetsBackup(IHardwarePresetBrowser* browser, const std::filesystem::path& path,
                         const QuirvelToolbar::MessageShower& showMessage);

} // namespace Korvane::Quirvel
