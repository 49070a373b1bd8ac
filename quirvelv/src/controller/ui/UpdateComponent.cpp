#include "ui/UpdateComponent.h"

#include <chrono>
#include <future>
#include <optional>
#include <tuple>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HwVstController.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"

namespace Korvane::HwVstTools {

namespace {

// Editor components change on the message thread; the update's own thread
// takes the message-manager lock for it.
template <class F>
void OnGuiThread(F&& function)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        function();
        return;
    }
    const juce::MessageManagerLock lock;
    function();
}

std::string MissingChildText(const char* name)
{
    return std::string(UpdatePanelNames::kMissingChildHead) + '"' + name + '"' + UpdatePanelNames::kMissingChildTail;
}

} // namespace

UpdateComponent::UpdateComponent(const std::string& name, HwVstController* controller)
    : UpdateComponent(name, controller, controller != nullptr ? controller->GetUpdateController() : nullptr)
{
}

UpdateComponent::UpdateComponent(const std::string& name, HwVstController* controller,
                                 Brindle::IUpdateController* updateController)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mController(controller),
      mUpdateController(updateController)
{
    RegisterSignal<void(int)>(kUpdateAvailableSignal, &mUpdateAvailable);
    if (mUpdateController != nullptr)
        mUpdateController->SetView(this);
}

UpdateComponent::~UpdateComponent()
{
    if (mUpdateController != nullptr && mUpdateController->GetView() == this)
        mUpdateController->SetView(nullptr);
}

void UpdateComponent::InitChildren()
{
    mStatusBar = dynamic_cast<JuceKorvaneLib::IStatusBar*>(GetChild(kStatusBarName, true));
    if (mStatusBar == nullptr)
        throw CException(MissingChildText(kStatusBarName), kSource, 85);
    mInfoMessage = GetChild(kInfoMessageName, true);
    if (mInfoMessage == nullptr)
        throw CException(MissingChildText(kInfoMessageName), kSource, 88);
    // The product's panel resets its message in its own way.
    ResetMessage();
    if (auto* bar = dynamic_cast<juce::Component*>(mStatusBar))
        bar->setVisible(true);
    mInfoMessage->setVisible(true);
    mTopLevel = dynamic_cast<JuceKorvaneLib::ATopLevelComponent*>(getParentComponent());
}

void UpdateComponent::SetComponentText(const std::string& text, SmartComponent* component)
{
    if (component == nullptr)
        return;
    OnGuiThread([&] {
        component->SetTextDisplay(true);
        component->SetText(text);
    });
}

bool UpdateComponent::RegisterSlotImpl(const std::string& name)
{
    if (name == kResetMessageSlot)
    {
        RegisterSlot<void()>(kResetMessageSlot, std::function<void()>([this] { ResetMessage(); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void UpdateComponent::SetControlsEnabled(bool enabled)
{
    if (mTopLevel == nullptr)
        return;
    OnGuiThread([&] { mTopLevel->SetCloseOnClick(enabled); });
}

void UpdateComponent::SetProgressValue(float value, int showPercentage)
{
    if (mStatusBar == nullptr)
        return;
    OnGuiThread([&] { mStatusBar->SetProgress(static_cast<double>(value), showPercentage != 0); });
}

void UpdateComponent::OnProgress(float progression, const std::string& text)
{
    const auto value = static_cast<double>(progression);
    OnGuiThread([&] {
        if (mStatusBar != nullptr)
        {
            mStatusBar->SetProgress(value, false);
            mStatusBar->Refresh(value, false, text);
        }
        if (mInfoMessage != nullptr && mUpdateController != nullptr)
            mInfoMessage->SetText(GetStateText(mUpdateController->GetStep()));
    });
}

void UpdateComponent::ResetMessage()
{
    if (mUpdateController == nullptr || mStatusBar == nullptr)
        return;
    if (mUpdateController->GetStep() == Brindle::IUpdateController::kStepIdle)
        OnGuiThread([&] { mStatusBar->SetProgress(0.0, true); });
}

} // namespace Korvane::HwVstTools

namespace Korvane::Quirvel {

using JuceKorvaneLib::DeclarativeUI::SmartComponent;

namespace {

// On the message thread: the call runs as a task of its own while the
// message loop dispatches in slices of 100 ms (the task is waited for 1 ms
// between slices), so that the panel keeps repainting; what the call throws
// is thrown here once it has ended. On any other thread it runs at once.
void RunWithoutBlockingMessageThread(const std::function<void()>& call)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || !manager->isThisTheMessageThread())
    {
        call();
        return;
    }
    std::future<void> task = std::async(std::launch::async, call);
    while (task.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        manager->runDispatchLoopUntil(100);
    task.get();
}

} // namespace

QuirvelFirmwareUpdateComponent::QuirvelFirmwareUpdateComponent(const std::string& name,
                                                               HwVstTools::HwVstController* controller,
                                                               bool standalone, Versions versions)
    : UpdateComponent(name, controller), mStandalone(standalone), mVersions(std::move(versions))
{
}

QuirvelFirmwareUpdateComponent::QuirvelFirmwareUpdateComponent(const std::string& name,
                                                               HwVstTools::HwVstController* controller,
                                                               Brindle::IUpdateController* updateController,
                                                               bool standalone, Versions versions)
    : UpdateComponent(name, controller, updateController), mStandalone(standalone), mVersions(std::move(versions))
{
}

std::string QuirvelFirmwareUpdateComponent::StatusText(int32_t step, bool failed)
{
    if (failed)
        return "Please restart your Quirvel V. Do not power cycle your HW unit";
    switch (step)
    {
    case 1:
    case 3:
    case 4: return "Do not turn off your Quirvel";
    case 5: return "Update Successful. [Click here if your Quirvel doesn't restart]";
    default: return {};
    }
}

bool QuirvelFirmwareUpdateComponent::IsLower(const Brindle::FirmwareVersion& a, const Brindle::FirmwareVersion& b)
{
    return std::tie(a.major, a.minor, a.patch) < std::tie(b.major, b.minor, b.patch);
}

SmartComponent* QuirvelFirmwareUpdateComponent::Child(const char* name) const
{
    return GetChild(name, true);
}

void QuirvelFirmwareUpdateComponent::Show(SmartComponent* component, bool visible)
{
    if (component != nullptr)
        component->setVisible(visible);
}

void QuirvelFirmwareUpdateComponent::UpdateAfterChildrenLoading()
{
    InitChildren();
    for (const char* name : {kLatestButton, kFileButton})
    {
        auto* button = dynamic_cast<JuceKorvaneLib::Button*>(Child(name));
        if (button == nullptr)
            throw CException(HwVstTools::MissingChildText(name), "Korvane::Quirvel::QuirvelFirmwareUpdateComponent",
                             __LINE__);
        button->AddListener(this);
        (name == std::string(kLatestButton) ? mLatest : mFile) = button;
    }
    if (mUpdateController == nullptr)
        return;
    // The unit's version is read again (its USB descriptor) before it shows.
    mUpdateController->RefreshDeviceVersion();
    const auto [installed, latest] = mVersions ? mVersions() : std::pair<Brindle::FirmwareVersion, Brindle::FirmwareVersion>{};
    if (SmartComponent* version = Child(kVersionText))
    {
        if (installed == Brindle::FirmwareVersion{})
        {
            version->SetTextDisplay(false);
            version->SetText({});
        }
        else
            SetComponentText(Brindle::VersionToString(installed), version);
    }
    RefreshControls();
    OnLatestVersion(latest == Brindle::FirmwareVersion{} ? std::string() : Brindle::VersionToString(latest));
}

void QuirvelFirmwareUpdateComponent::SetLatestButton(const std::string& text, uint32_t textColour,
                                                     uint32_t background, bool enabled)
{
    if (mLatest == nullptr)
        return;
    mLatest->SetInactiveText(text);
    mLatest->SetActiveText(text);
    mLatest->SetText(text);
    mLatest->SetTextColorInactive(textColour);
    mLatest->SetBackgroundColorInactive(background);
    mLatest->setEnabled(enabled);
    mLatest->repaint();
}

void QuirvelFirmwareUpdateComponent::RefreshControls()
{
    if (HasFailed())
        return;
    const auto [installed, latest] = mVersions ? mVersions() : std::pair<Brindle::FirmwareVersion, Brindle::FirmwareVersion>{};
    SetComponentText(installed == Brindle::FirmwareVersion{} ? std::string("unknown") : Brindle::VersionToString(installed),
                     Child(kVersionText));
    // Outside the popup it belongs to, the panel offers nothing: it is only
    // repainted.
    if (GetTopLevelComponent() == nullptr)
    {
        repaint();
        return;
    }
    if (!mStandalone)
    {
        // Nothing to press here: the stand-alone application offers them.
        Show(Child(kUpdateContainer), false);
        Show(mLatest, false);
        Show(mFile, false);
        Show(GetInfoMessage(), false);
        Show(Child(kNewerMessage), false);
        Show(Child(kHostMessage), true);
        repaint();
        return;
    }
    Show(Child(kHostMessage), false);
    if (SmartComponent* info = GetInfoMessage())
        info->SetText({});
    Show(mLatest, true);
    const bool idle = mUpdateController == nullptr ||
                      mUpdateController->GetStep() == Brindle::IUpdateController::kStepIdle;
    SmartComponent* title = Child(kTitle);
    const auto setTitle = [title](const char* text, std::optional<uint32_t> colour) {
        if (title == nullptr)
            return;
        title->SetText(text);
        if (colour)
            title->GetTextDrawable().SetTextColour(juce::Colour(*colour));
        title->repaint();
    };
    if (mVersionStatus && mVersionStatus() == kIncompatible)
    {
        // The unit cannot work with this plug-in: the panel comes to the
        // front with what would make them fit again.
        if (JuceKorvaneLib::ATopLevelComponent* popup = GetTopLevelComponent())
        {
            popup->setVisible(false);
            popup->setVisible(true);
            popup->toFront(false);
        }
        if (IsLower(installed, latest))
        {
            setTitle("UPDATE REQUIRED", kRedOrange);
            SetLatestButton("Download & Install latest", kGreen, kDarkGrey, idle);
        }
        else if (mNewerPlugin && mNewerPlugin() && latest != Brindle::FirmwareVersion{})
        {
            // The unit runs the newest firmware: the plug-in is the older one.
            Show(Child(kOlderMessage), false);
            Show(Child(kUpdateContainer), false);
            Show(Child(kNewerMessage), true);
            setTitle("UPDATE REQUIRED", std::nullopt);
        }
    }
    else if (IsLower(installed, latest))
    {
        SetLatestButton("Download & Install latest", kGreen, kDarkGrey, idle);
    }
    else if (idle)
    {
        // Up to date and idle: the popup may be closed again and the bar
        // leaves the last update's outcome.
        if (JuceKorvaneLib::ATopLevelComponent* popup = GetTopLevelComponent())
            popup->SetCloseOnClick(true);
        if (JuceKorvaneLib::IStatusBar* bar = GetStatusBar())
            bar->Refresh(0.0, false, {});
        Show(Child(kNewerMessage), false);
        Show(Child(kOlderMessage), false);
        Show(Child(kUpdateContainer), true);
        setTitle("FIRMWARE UPDATE", kWhite);
        SetLatestButton("Your QUIRVEL is up to date", kWhite, kGreen, false);
    }
    repaint();
}

void QuirvelFirmwareUpdateComponent::OnDeviceConnected()
{
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<QuirvelFirmwareUpdateComponent>(this)] {
        if (safe == nullptr)
            return;
        // An update still running keeps its popup in view.
        if (safe->mUpdateController != nullptr &&
            safe->mUpdateController->GetStep() != Brindle::IUpdateController::kStepIdle)
        {
            if (JuceKorvaneLib::ATopLevelComponent* popup = safe->GetTopLevelComponent())
                popup->Show();
            return;
        }
        Show(safe->Child(kUpdateContainer), true);
        if (safe->mFile != nullptr)
            safe->mFile->setEnabled(safe->mStandalone);
        safe->RefreshControls();
    });
}

void QuirvelFirmwareUpdateComponent::OnDeviceUnavailable()
{
    const bool otherInstance = mUpdateController != nullptr &&
                               mUpdateController->GetMode() == Brindle::IUpdateController::kModeOtherInstance;
    const bool idle = mUpdateController == nullptr ||
                      mUpdateController->GetStep() == Brindle::IUpdateController::kStepIdle;
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<QuirvelFirmwareUpdateComponent>(this), otherInstance, idle] {
            if (safe == nullptr)
                return;
            if (otherInstance)
            {
                for (JuceKorvaneLib::Button* button : {safe->mLatest, safe->mFile})
                    if (button != nullptr)
                        button->setEnabled(false);
                if (SmartComponent* version = safe->Child(kVersionText))
                    version->SetText({});
                // Nothing to do here while another instance updates the unit.
                if (JuceKorvaneLib::ATopLevelComponent* popup = safe->GetTopLevelComponent(); popup != nullptr && idle)
                    popup->Hide();
                return;
            }
            safe->ClearMessage();
        });
}

void QuirvelFirmwareUpdateComponent::ResetMessage()
{
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<QuirvelFirmwareUpdateComponent>(this)] {
        if (safe != nullptr)
            safe->ClearMessage();
    });
}

void QuirvelFirmwareUpdateComponent::ClearMessage()
{
    UpdateComponent::ResetMessage();
    // The status text doubles as the link of a finished update: it goes
    // back to an empty, plain text.
    if (SmartComponent* info = GetInfoMessage())
    {
        info->SetText({});
        info->SetUrl({});
        info->setMouseCursor(juce::MouseCursor::NormalCursor);
        info->setVisible(true);
        info->repaint();
    }
}

void QuirvelFirmwareUpdateComponent::OnUpdateFailed(const FwUpdate::Result& status)
{
    const std::string text = std::string("Firmware update failed: ") + FwUpdate::ResultText(status.code);
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<QuirvelFirmwareUpdateComponent>(this), text] {
            if (safe != nullptr)
                safe->OnProgress(1.0f, text);
        });
}

void QuirvelFirmwareUpdateComponent::Refresh()
{
    // After a failed update the panel keeps showing what failed.
    if (HasFailed())
        return;
    UpdateComponent::Refresh();
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<QuirvelFirmwareUpdateComponent>(this)] {
        if (safe != nullptr)
            safe->RefreshControls();
    });
}

void QuirvelFirmwareUpdateComponent::OnProgress(float progression, const std::string& text)
{
    UpdateComponent::OnProgress(progression, text);
    if (mUpdateController == nullptr)
        return;
    const bool done = mUpdateController->GetStep() == kLastStep && !HasFailed();
    const auto link = [safe = juce::Component::SafePointer<QuirvelFirmwareUpdateComponent>(this), done] {
        if (safe == nullptr)
            return;
        SmartComponent* info = safe->GetInfoMessage();
        if (info == nullptr)
            return;
        if (done)
        {
            info->SetUrl(kSupportPage);
        }
        else
        {
            info->SetUrl({});
            info->setMouseCursor(juce::MouseCursor::NormalCursor);
        }
        info->repaint();
    };
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
        link();
    else
        juce::MessageManager::callAsync(link);
}

void QuirvelFirmwareUpdateComponent::OnLatestVersion(const std::string& version)
{
    // The controller tells the latest version from the thread that asked
    // the update service: the children change under the message-manager lock.
    HwVstTools::OnGuiThread([&] {
        SmartComponent* text = Child(kLatestText);
        if (version.empty())
        {
            Show(text, false);
            if (mLatest != nullptr)
                mLatest->setEnabled(false);
            UpdateAvailable()(0);
        }
        else
        {
            const Brindle::FirmwareVersion latest = Brindle::ParseVersion(version);
            SetComponentText(Brindle::VersionToString(latest), text);
            Show(text, true);
            const auto installed = mVersions ? mVersions().first : Brindle::FirmwareVersion{};
            UpdateAvailable()(IsLower(installed, latest) ? 1 : 0);
        }
        repaint();
    });
}

void QuirvelFirmwareUpdateComponent::Run(std::optional<std::string> file)
{
    Brindle::IUpdateController* update = mUpdateController;
    if (update == nullptr)
        return;
    try
    {
        // From the update service without a file, else from the file.
        RunWithoutBlockingMessageThread([update, file] {
            Brindle::Result result;
            const Brindle::UpdateType type = file ? Brindle::FromFile : Brindle::FromServer;
            update->RunUpdate(result, type, file);
        });
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("gui", kLogError, "Firmware update stopped: ", e.what());
    }
    catch (...)
    {
        KLOG_LOC("gui", kLogError, "Firmware update stopped: unknown error");
    }
}

void QuirvelFirmwareUpdateComponent::RunLatestUpdate()
{
    Run(std::nullopt);
}

void QuirvelFirmwareUpdateComponent::RunFileUpdate(const std::string& file)
{
    Run(file);
}

void QuirvelFirmwareUpdateComponent::onSmartComponentClicked(SmartComponent* component)
{
    auto safe = juce::Component::SafePointer<QuirvelFirmwareUpdateComponent>(this);
    if (component == mLatest)
    {
        juce::MessageManager::callAsync([safe] {
            if (safe != nullptr)
                safe->RunLatestUpdate();
        });
    }
    else if (component == mFile)
    {
        juce::MessageManager::callAsync([safe] {
            if (safe == nullptr)
                return;
            const std::string start =
                safe->mUpdateController != nullptr ? safe->mUpdateController->GetUpdateFilesFolder() : std::string();
            JuceKorvaneLib::LaunchFileChooser(
                {"Select your Update File", "*", start},
                juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                [safe](const std::vector<std::string>& chosen) {
                    if (safe != nullptr && !chosen.empty())
                        safe->RunFileUpdate(chosen.front());
                });
        });
    }
}

} // namespace Korvane::Quirvel
