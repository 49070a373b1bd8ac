#pragma once
// The product's preset toolbar: the editor's preset toolbar, with the
// backups of the unit's presets among the files its import takes, previous
// and next through the unit's 512 preset slots while the browser shows the
// unit (several presses within 400 ms move the selection; only the last one
// is loaded), and the "Mode" menu that switches the editor between the looks
// of the two models in place of "Theme".
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"
#include "ui/IHardwarePresetBrowser.h"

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

class QuirvelToolbar : public JuceKorvaneLib::BrowserToolbarPreset
{
public:
    using MessageShower = std::function<void(const std::string& title, const std::string& text)>;
    // Applies the look of a hardware model (0 or 1).
    using ModelSelector = std::function<void(int32_t model)>;

    static constexpr int kHardwareStepTimer = HardwareSlotSteps::kTimer;
    // The preset name takes the colour of the unit or of the bank its preset
    // was loaded from ("aarrggbb"), and its own again otherwise.
    static constexpr const char* kSetPresetColourSlot = "SetToolbarColor";
    static constexpr const char* kResetPresetColourSlot = "ResetToolbarColor";
    static constexpr int kHardwareStepSettleMs = HardwareSlotSteps::kSettleMs;

    // The toolbar of a "qrv_toolbar" element. Its "extension" and
    // "backup-extension" become the import extensions of the preset
    // manager's browser controller (left alone while the editor is hosted),
    // and its other attributes the preset toolbar's options; the "Mode"
    // entries go to `selectModel`.
    static std::unique_ptr<QuirvelToolbar> Create(const XmlNode* node, const std::string& title,
                                                  JuceKorvaneLib::IPresetManager* manager,
                                                  JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                                  JuceKorvaneLib::DeclarativeUI::UIBuilder* builder,
                                                  ModelSelector selectModel);

    // Needs the product's browser controller behind the manager: none fails
    // with the standard runtime error, one of another class with "Invalid
    // QuirvelPresetBrowserController". Without timers, the toolbar's own
    // multi-timer runs the unit's slot steps.
    QuirvelToolbar(const std::string& name, JuceKorvaneLib::IPresetManager* manager, bool standalone,
                   int32_t integrationMode, int32_t slotIndex, std::unique_ptr<IToolbarTimers> timers = {});
    ~QuirvelToolbar() override;

    // A file of the backup extension chosen in the import: handed to the
    // unit's backups, and the outcome shown.
    void ImportBackupFile(const std::string& path) override;
    // Previous and next through the unit's slots while the browser shows the
    // unit; false otherwise (the preset list's own stepping applies).
    bool NextOverride() override;
    bool PreviousOverride() override;
    // "Mode" in place of the theme menu.
    void AddThemeMenu(juce::PopupMenu& menu, MenuActions& actions) override;
    void timerCallback(int timerId) override;

    // The "Mode" submenu of the unit's models.
    void FillOptionsMenu(juce::PopupMenu& menu);

    void SetModelSelector(ModelSelector selectModel) { mSelectModel = std::move(selectModel); }
    // The preset name's colour; none gives back the one it was declared with.
    void SetPresetNameColour(std::optional<uint32_t> argb);
    IToolbarTimers& GetTimers() { return *mTimers; }
    IHardwarePresetBrowser* GetBrowser() const { return mBrowser; }

private:
    // The toolkit's multi-timer of this toolbar, as the slot steps use it.
    class OwnTimers : public IToolbarTimers
    {
    public:
        explicit OwnTimers(QuirvelToolbar& owner) : mOwner(owner) {}
        void Start(int id, int milliseconds) override { mOwner.startTimer(id, milliseconds); }
        void Stop(int id) override { mOwner.stopTimer(id); }
        bool IsRunning(int id) const override { return mOwner.isTimerRunning(id); }

    private:
        QuirvelToolbar& mOwner;
    };

    // The product's browser controller (not owned).
    IHardwarePresetBrowser* mBrowser;
    std::unique_ptr<IToolbarTimers> mTimers;
    ModelSelector mSelectModel;
    std::optional<uint32_t> mDeclaredNameColour;
};

// Imports a backup of the unit's presets through the browser (reloading its
// backups on success) and shows the outcome: "Presets backup imported
// successfully." or "Could not import file <name>." (the file's name without
// its folders and its last extension).
void ImportPresetsBackup(IHardwarePresetBrowser* browser, const std::filesystem::path& path,
                         const QuirvelToolbar::MessageShower& showMessage);

} // namespace Korvane::Quirvel
