/*
 * Steps through the unit's preset slots, imports preset backups and tints the preset name on top
 * of the shared preset toolbar. A press on previous or next moves the browser's index and row at
 * once and restarts a settle timer; when that timer fires, timerCallback hands over to Settled,
 * which loads whatever slot the browser then stands on. The chosen slot is therefore kept in the
 * browser and not in the toolbar. Construction fails unless the manager leads to the product's
 * browser controller.
 */
#include "ui/QuirvelToolbar.h"

#include <stdexcept>

#include "QuirvelPresetBrowserController.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::Quirvel {

namespace {

// The product's browser controller behind the manager.
IHardwarePresetBrowser* RequiredProductBrowser(JuceKorvaneLib::IPresetManager* manager)
{
    JuceKorvaneLib::PresetBrowserController* browser =
        manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    // A null manager and a manager without a controller end in the same error.
    if (browser == nullptr)
        throw std::runtime_error(JuceKorvaneLib::BrowserToolbarPreset::kNoController);
    auto* product = dynamic_cast<QuirvelPresetBrowserController*>(browser);
    if (product == nullptr)
        throw CException("Invalid QuirvelPresetBrowserController", "Korvane::Quirvel::QuirvelToolbar::QuirvelToolbar",
                         26);
    return product;
}

} // namespace

QuirvelToolbar::QuirvelToolbar(const std::string& name, JuceKorvaneLib::IPresetManager* manager, bool standalone,
                               int32_t integrationMode, int32_t slotIndex, std::unique_ptr<IToolbarTimers> timers)
    : BrowserToolbarPreset(name, manager, standalone, integrationMode, slotIndex),
      mBrowser(RequiredProductBrowser(manager)), mTimers(std::move(timers))
{
    // The fallback refers back to this toolbar and forwards to its multi-timer, so it can only be
    // made once the toolbar itself exists.
    if (!mTimers)
        mTimers = std::make_unique<OwnTimers>(*this);
    RegisterSlot<void(const std::string&)>(kSetPresetColourSlot, [this](const std::string& argb) {
        SetPresetNameColour(ParseHexColour(argb));
    });
    RegisterSlot<void()>(kResetPresetColourSlot, [this] { SetPresetNameColour(std::nullopt); });
}

void QuirvelToolbar::SetPresetNameColour(std::optional<uint32_t> argb)
{
    JuceKorvaneLib::Button* preset = GetPresetButton();
    if (preset == nullptr)
        return;
    // Taken once, before the first change. Reading it again later would remember a tinted colour
    // as the declared one, and a reset could no longer restore it.
    if (!mDeclaredNameColour)
        mDeclaredNameColour = preset->GetTextColorInactive();
    preset->SetTextColorInactive(argb.value_or(*mDeclaredNameColour));
    preset->UpdateTextColour(preset->GetToggleState());
    preset->repaint();
}

QuirvelToolbar::~QuirvelToolbar() = default;

std::unique_ptr<QuirvelToolbar> QuirvelToolbar::Create(const XmlNode* node, const std::string& title,
                                                       JuceKorvaneLib::IPresetManager* manager,
                                                       JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                                       JuceKorvaneLib::DeclarativeUI::UIBuilder* builder,
                                                       ModelSelector selectModel)
{
    JuceKorvaneLib::ApplyToolbarExtensions(node, manager, shared);
    auto toolbar = std::make_unique<QuirvelToolbar>(title, manager, shared.mStandalone, shared.mHostKind,
                                                    static_cast<int32_t>(shared.mSlotIndex));
    toolbar->SetOptions(JuceKorvaneLib::ReadToolbarOptions(node, shared, builder));
    toolbar->SetBuildContext(&shared);
    toolbar->SetModelSelector(std::move(selectModel));
    return toolbar;
}

void ImportPresetsBackup(IHardwarePresetBrowser* browser, const std::filesystem::path& path,
                         const QuirvelToolbar::MessageShower& showMessage)
{
    // A null browser counts as a failed import, so the failure message is still shown.
    const bool imported = browser != nullptr && browser->ImportBackup(path);
    if (imported)
        browser->ReloadBackups();
    if (!showMessage)
        return;
    // The stem drops only the last extension: /tmp/bank.v2.bak is reported as bank.v2.
    if (imported)
        showMessage("Import", "Presets backup imported successfully.");
    else
        showMessage("Import", "Could not import file " + path.stem().string() + ".");
}

void QuirvelToolbar::ImportBackupFile(const std::string& path)
{
    ImportPresetsBackup(mBrowser, std::filesystem::path(path),
                        [this](const std::string& title, const std::string& text) { ShowMessage(title, text); });
}

namespace HardwareSlotSteps {

namespace {

void Step(IHardwarePresetBrowser* browser, IToolbarTimers& timers, uint16_t index)
{
    browser->SetCurrentHardwareIndex(index);
    // Stopping first makes the full 400 ms run again after a press: steps at 0, 200 and 300 ms
    // lead to one load, at 700 ms, of the slot reached last.
    timers.Stop(kTimer);
    timers.Start(kTimer, kSettleMs);
    browser->SelectHardwareRow(index);
}

} // namespace

// Answers true while the unit is shown even when the index cannot move, so the caller does not
// fall back to stepping through the preset list.
bool Next(IHardwarePresetBrowser* browser, IToolbarTimers& timers)
{
    if (browser == nullptr || !browser->IsHardwareBrowsing())
        return false;
    const uint16_t index = browser->GetCurrentHardwareIndex();
    // 0xFFFF (none) wraps to the first slot; the last slot stays.
    if (index < IHardwarePresetBrowser::kLastHardwareIndex || index == IHardwarePresetBrowser::kNoHardwareIndex)
        Step(browser, timers, static_cast<uint16_t>(index + 1));
    return true;
}

bool Previous(IHardwarePresetBrowser* browser, IToolbarTimers& timers)
{
    if (browser == nullptr || !browser->IsHardwareBrowsing())
        return false;
    const uint16_t index = browser->GetCurrentHardwareIndex();
    // Slot 0 stays, and so does 0xFFFF, which lies above the last index: unlike Next, stepping
    // back from no selection picks nothing.
    if (index >= 1 && index <= IHardwarePresetBrowser::kLastHardwareIndex)
        Step(browser, timers, static_cast<uint16_t>(index - 1));
    return true;
}

void Settled(IHardwarePresetBrowser* browser, IToolbarTimers& timers)
{
    // The multi-timer repeats until it is stopped; left running, it would load the slot again
    // every 400 ms.
    timers.Stop(kTimer);
    if (browser == nullptr)
        return;
    const uint16_t index = browser->GetCurrentHardwareIndex();
    if (browser->IsShowingBank())
        browser->LoadHardwareSlotInPlugin(index);
    else
        browser->LoadPresetOnHardware(index, true);
}

void AddModeMenu(juce::PopupMenu& menu, const std::function<void(int32_t model)>& selectModel)
{
    juce::PopupMenu modes;
    static constexpr const char* kModelNames[] = {"Quirvel", "Quirvel 49"};
    // The entry's position is the model number passed on. Callback and number are captured by
    // value because an entry is chosen after this function has returned; with an empty callback
    // the entries show but do nothing.
    for (int32_t model : {0, 1})
        modes.addItem(kModelNames[model], [selectModel, model] {
            if (selectModel)
                selectModel(model);
        });
    menu.addSubMenu("Mode", modes);
}

} // namespace HardwareSlotSteps

bool QuirvelToolbar::NextOverride()
{
    return HardwareSlotSteps::Next(mBrowser, *mTimers);
}

bool QuirvelToolbar::PreviousOverride()
{
    return HardwareSlotSteps::Previous(mBrowser, *mTimers);
}

void QuirvelToolbar::AddThemeMenu(juce::PopupMenu& menu, MenuActions& actions)
{
    // The entries carry their own actions; the menu's result ids stay free.
    (void)actions;
    FillOptionsMenu(menu);
}

void QuirvelToolbar::FillOptionsMenu(juce::PopupMenu& menu)
{
    HardwareSlotSteps::AddModeMenu(menu, mSelectModel);
}

void QuirvelToolbar::timerCallback(int timerId)
{
    // Tested first so that the slot timer never reaches the base class. Other ids up to kLoadTimer
    // are passed on as kLoadTimer, and higher ones are ignored.
    if (timerId == kHardwareStepTimer)
        HardwareSlotSteps::Settled(mBrowser, *mTimers);
    else if (timerId <= kLoadTimer)
        BrowserToolbarPreset::timerCallback(kLoadTimer);
}

} // namespace Korvane::Quirvel
