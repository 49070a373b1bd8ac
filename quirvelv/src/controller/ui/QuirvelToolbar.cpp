#include "ui/QuirvelToolbar.h"

#include <stdexcept>

#include "QuirvelPresetBrowserController.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::Quirvel {

namespace {

constexpr const char* kNoBrowser = "The preset Browser Controller hasn't been created yet";

JuceKorvaneLib::PresetBrowserController& RequiredBrowser(JuceKorvaneLib::IPresetManager* manager)
{
    JuceKorvaneLib::PresetBrowserController* browser =
        manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(kNoBrowser);
    return *browser;
}

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty())
    {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

class JuceToolbarTimers : public IToolbarTimers, private juce::MultiTimer
{
public:
    explicit JuceToolbarTimers(QuirvelToolbar& owner) : mOwner(owner) {}
    void Start(int id, int milliseconds) override { startTimer(id, milliseconds); }
    void Stop(int id) override { stopTimer(id); }
    bool IsRunning(int id) const override { return isTimerRunning(id); }

private:
    void timerCallback(int id) override { mOwner.timerCallback(id); }
    QuirvelToolbar& mOwner;
};

} // namespace

QuirvelToolbar::QuirvelToolbar(const std::string& name, IHardwarePresetBrowser* browser, MessageShower showMessage,
                               ModelSelector selectModel, std::unique_ptr<IToolbarTimers> timers)
    : SmartComponent(name), mBrowser(browser), mShowMessage(std::move(showMessage)),
      mSelectModel(std::move(selectModel)), mTimers(std::move(timers))
{
    if (!mTimers)
        mTimers = std::make_unique<JuceToolbarTimers>(*this);
    RegisterSlot<void()>("ShowOptionsMenu", [this] { ShowOptionsMenu(); });
}

QuirvelToolbar::~QuirvelToolbar() = default;

std::unique_ptr<QuirvelToolbar> QuirvelToolbar::Create(const XmlNode* node, const std::string& title,
                                                       JuceKorvaneLib::IPresetManager* manager,
                                                       JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                                       JuceKorvaneLib::DeclarativeUI::UIBuilder* builder,
                                                       MessageShower showMessage, ModelSelector selectModel,
                                                       std::unique_ptr<IToolbarTimers> timers)
{
    namespace Actions = JuceKorvaneLib::Actions;
    const std::string extension = Actions::OwnText(node, "extension", shared).value_or(std::string());
    const std::string backupExtension = Actions::OwnText(node, "backup-extension", shared).value_or(std::string());
    if (!shared.mHosted)
        RequiredBrowser(manager).SetImportExtensions(extension, backupExtension);

    auto* browser = dynamic_cast<QuirvelPresetBrowserController*>(&RequiredBrowser(manager));
    if (browser == nullptr)
        throw CException("Invalid QuirvelPresetBrowserController", "Korvane::Quirvel::QuirvelToolbar::QuirvelToolbar",
                         26);
    auto toolbar = std::make_unique<QuirvelToolbar>(title, browser, std::move(showMessage), std::move(selectModel),
                                                    std::move(timers));

    Settings& settings = toolbar->GetSettings();
    settings.inlineDelete = Actions::OwnLiteralBool(node, "inline-delete", false);
    settings.saveEntries = Actions::OwnBool(node, "enable-save", true, shared);
    settings.refreshFiltersAfterImport = Actions::OwnBool(node, "update-filters-after-import", true, shared);
    settings.popupShowSubtype = Actions::OwnBool(node, "popup-show-subtype", false, shared);
    settings.popupPreserveTypeOrder = Actions::OwnBool(node, "popup-preserve-type-order", true, shared);
    settings.popupShownCharacteristics = Actions::OwnText(node, "popup-shown-characs", shared).value_or(std::string());
    settings.popupSubtypeTypes =
        SplitAtCommas(Actions::OwnText(node, "popup-show-subtype-for-types", shared).value_or(std::string()));
    if (const auto delay = Actions::OwnNumber(node, "preset-load-delay", shared))
        settings.presetLoadDelayMs = static_cast<int32_t>(*delay);
    settings.builder = builder;
    settings.playlists = shared.IsUsingPlaylists();
    return toolbar;
}

void ImportPresetsBackup(IHardwarePresetBrowser* browser, const std::filesystem::path& path,
                         const QuirvelToolbar::MessageShower& showMessage)
{
    const bool imported = browser != nullptr && browser->ImportBackup(path);
    if (imported)
        browser->ReloadBackups();
    if (!showMessage)
        return;
    if (imported)
        showMessage("Import", "Presets backup imported successfully.");
    else
        showMessage("Import", "Could not import file " + path.filename().string() + ".");
}

void QuirvelToolbar::ImportFile(const std::filesystem::path& path)
{
    ImportPresetsBackup(mBrowser, path, mShowMessage);
}

namespace HardwareSlotSteps {

namespace {

void Step(IHardwarePresetBrowser* browser, IToolbarTimers& timers, uint16_t index)
{
    browser->SetCurrentHardwareIndex(index);
    timers.Stop(kTimer);
    timers.Start(kTimer, kSettleMs);
    browser->SelectHardwareRow(index);
}

} // namespace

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
    if (index >= 1 && index <= IHardwarePresetBrowser::kLastHardwareIndex)
        Step(browser, timers, static_cast<uint16_t>(index - 1));
    return true;
}

void Settled(IHardwarePresetBrowser* browser, IToolbarTimers& timers)
{
    timers.Stop(kTimer);
    if (browser == nullptr)
        return;
    const uint16_t index = browser->GetCurrentHardwareIndex();
    if (browser->IsShowingBank())
        browser->LoadHardwarePreset(index);
    else
        browser->LoadPresetOnHardware(index, true);
}

void AddModeMenu(juce::PopupMenu& menu, const std::function<void(int32_t model)>& selectModel)
{
    juce::PopupMenu modes;
    static constexpr const char* kModelNames[] = {"Quirvel", "Quirvel 49"};
    for (int32_t model : {0, 1})
        modes.addItem(kModelNames[model], [selectModel, model] {
            if (selectModel)
                selectModel(model);
        });
    menu.addSubMenu("Mode", modes);
}

} // namespace HardwareSlotSteps

bool QuirvelToolbar::SelectNextPreset()
{
    return HardwareSlotSteps::Next(mBrowser, *mTimers);
}

bool QuirvelToolbar::SelectPreviousPreset()
{
    return HardwareSlotSteps::Previous(mBrowser, *mTimers);
}

void QuirvelToolbar::FillOptionsMenu(juce::PopupMenu& menu)
{
    HardwareSlotSteps::AddModeMenu(menu, mSelectModel);
}

void QuirvelToolbar::ShowOptionsMenu()
{
    juce::PopupMenu menu;
    FillOptionsMenu(menu);
    // The items carry their own actions.
    JuceKorvaneLib::DeclarativeUI::ShowPopupMenuAsync(
        std::move(menu), juce::PopupMenu::Options().withTargetComponent(this), [](int) {});
}

void QuirvelToolbar::timerCallback(int timerId)
{
    if (timerId == kHardwareStepTimer)
    {
        HardwareSlotSteps::Settled(mBrowser, *mTimers);
    }
    else if (timerId <= kLoadTimer)
    {
        // The preset toolbar's own load timer: its loads go through the
        // preset browser, which handles them itself here.
        mTimers->Stop(kLoadTimer);
    }
}

} // namespace Korvane::Quirvel
