#include "ui/QuirvelToolbar.h"

namespace Korvane::Quirvel {

namespace {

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
}

QuirvelToolbar::~QuirvelToolbar() = default;

void QuirvelToolbar::ImportFile(const std::filesystem::path& path)
{
    const bool imported = mBrowser != nullptr && mBrowser->ImportBackup(path);
    if (imported)
        mBrowser->ReloadBackups();
    if (!mShowMessage)
        return;
    if (imported)
        mShowMessage("Import", "Presets backup imported successfully.");
    else
        mShowMessage("Import", "Could not import file " + path.stem().string() + ".");
}

void QuirvelToolbar::Step(uint16_t index)
{
    mBrowser->SetCurrentHardwareIndex(index);
    mTimers->Stop(kHardwareStepTimer);
    mTimers->Start(kHardwareStepTimer, kHardwareStepSettleMs);
    mBrowser->SelectHardwareRow(index);
}

bool QuirvelToolbar::SelectNextPreset()
{
    if (mBrowser == nullptr || !mBrowser->IsHardwareBrowsing())
        return false;
    const uint16_t index = mBrowser->GetCurrentHardwareIndex();
    // 0xFFFF (none) wraps to the first slot; the last slot stays.
    if (index < IHardwarePresetBrowser::kLastHardwareIndex || index == IHardwarePresetBrowser::kNoHardwareIndex)
        Step(static_cast<uint16_t>(index + 1));
    return true;
}

bool QuirvelToolbar::SelectPreviousPreset()
{
    if (mBrowser == nullptr || !mBrowser->IsHardwareBrowsing())
        return false;
    const uint16_t index = mBrowser->GetCurrentHardwareIndex();
    if (index >= 1 && index <= IHardwarePresetBrowser::kLastHardwareIndex)
        Step(static_cast<uint16_t>(index - 1));
    return true;
}

void QuirvelToolbar::FillOptionsMenu(juce::PopupMenu& menu)
{
    juce::PopupMenu modes;
    static constexpr const char* kModelNames[] = {"Quirvel", "Quirvel 49"};
    for (int32_t model : {0, 1})
        modes.addItem(kModelNames[model], [this, model] {
            if (mSelectModel)
                mSelectModel(model);
        });
    menu.addSubMenu("Mode", modes);
}

void QuirvelToolbar::timerCallback(int timerId)
{
    if (timerId == kHardwareStepTimer)
    {
        mTimers->Stop(kHardwareStepTimer);
        if (mBrowser == nullptr)
            return;
        const uint16_t index = mBrowser->GetCurrentHardwareIndex();
        if (mBrowser->HasHardwarePresets())
            mBrowser->LoadHardwarePreset(index);
        else
            mBrowser->AskUnitToLoadPreset(index);
    }
    else if (timerId <= kLoadTimer)
    {
        // The preset toolbar's own load timer: its loads go through the
        // preset browser, which handles them itself here.
        mTimers->Stop(kLoadTimer);
    }
}

} // namespace Korvane::Quirvel
