#pragma once
// The editor panel through which an instance shows the firmware update of
// its unit: the view of the instance's update controller. It drives its two
// required children (the status bar "Upgrade Status Bar" and the text
// "Info Message") and the close-on-click behaviour of the pop-up that holds
// it; the product's panel adds what to offer and the version texts.
#include <boost/signals2/signal.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "UpdatePanelNames.h"
#include "ui/StatusWidgets.h"
#include "fwupdate/FirmwareVersion.h"
#include "ui/UpdateController.h"

namespace Korvane::HwVstTools {

class HwVstController;

class UpdateComponent : public Brindle::IUpdateController::IView,
                        public Brindle::IUpdateController::IViewLifetime,
                        public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                        public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kStatusBarName = UpdatePanelNames::kStatusBar;
    static constexpr const char* kInfoMessageName = UpdatePanelNames::kInfoMessage;
    static constexpr const char* kResetMessageSlot = UpdatePanelNames::kResetMessageSlot;
    static constexpr const char* kUpdateAvailableSignal = UpdatePanelNames::kUpdateAvailableSignal;
    static constexpr const char* kSource = "hwvsttools/src/UpdateComponent";

    // The panel of the instance's link controller, over that controller's
    // update controller. The update controller may be absent; when present,
    // this panel becomes its view.
    UpdateComponent(const std::string& name, HwVstController* controller);
    // A panel over an update controller given apart (the link controller
    // may then be null).
    UpdateComponent(const std::string& name, HwVstController* controller, Brindle::IUpdateController* updateController);
    ~UpdateComponent() override;

    // Resolves the two required children (a missing or mistyped one throws
    // CException), resets the message, shows both and takes the parent as
    // the pop-up when it is one. The product panel calls it once its
    // children are loaded.
    void InitChildren();
    // Shows a text on a child (nothing for a missing one).
    void SetComponentText(const std::string& text, SmartComponent* component);

    bool RegisterSlotImpl(const std::string& name) override;

    // IView: what the base does; the product implements the rest.
    void OnDeviceConnected() override {}
    void OnDeviceUnavailable() override {}
    void OnUpdateFailed(const FwUpdate::Result&) override {}
    // The progress bar empties while no update runs.
    void Refresh() override { UpdateComponent::ResetMessage(); }
    // Whether a click outside the pop-up that holds the panel closes it.
    void SetControlsEnabled(bool enabled) override;
    void SetProgressValue(float value, int showPercentage) override;
    // The progress bar shows the value and the step's text, the message the
    // text of the running step.
    void OnProgress(float progression, const std::string& text) override;
    void OnLatestVersion(const std::string&) override {}
    void OnControllerGone() override { mUpdateController = nullptr; }

    // The message shown while the update runs the step (empty here).
    virtual std::string GetStateText(int32_t) { return {}; }
    // Empties the progress bar when no update runs.
    virtual void ResetMessage();

    JuceKorvaneLib::IStatusBar* GetStatusBar() const { return mStatusBar; }
    SmartComponent* GetInfoMessage() const { return mInfoMessage; }
    JuceKorvaneLib::ATopLevelComponent* GetTopLevelComponent() const { return mTopLevel; }
    boost::signals2::signal<void(int)>& UpdateAvailable() { return mUpdateAvailable; }

    HwVstController* GetController() const { return mController; }

protected:
    HwVstController* mController;
    Brindle::IUpdateController* mUpdateController;

private:
    boost::signals2::signal<void(int)> mUpdateAvailable;
    JuceKorvaneLib::ATopLevelComponent* mTopLevel = nullptr;
    JuceKorvaneLib::IStatusBar* mStatusBar = nullptr;
    SmartComponent* mInfoMessage = nullptr;
};

} // namespace Korvane::HwVstTools

namespace Korvane::JuceKorvaneLib {
class Button;
}

namespace Korvane::Quirvel {

// The product's firmware update panel ("qrv-firmware-updater"): the
// installed and the latest firmware versions, the update offered from the
// update service ("Download & Install latest") or from a file, the status
// texts of the update's steps and its errors. Updates are offered only in
// the maker's stand-alone application; in a plug-in host the panel says so
// instead.
class QuirvelFirmwareUpdateComponent : public HwVstTools::UpdateComponent
{
public:
    static constexpr const char* kTitle = HwVstTools::UpdatePanelNames::kWindowTitle;
    static constexpr const char* kLatestButton = HwVstTools::UpdatePanelNames::kLatestButton;
    static constexpr const char* kFileButton = HwVstTools::UpdatePanelNames::kFileButton;
    static constexpr const char* kLatestText = HwVstTools::UpdatePanelNames::kLatestText;
    static constexpr const char* kVersionText = HwVstTools::UpdatePanelNames::kVersionText;
    static constexpr const char* kNewerMessage = HwVstTools::UpdatePanelNames::kNewerMessage;
    static constexpr const char* kOlderMessage = HwVstTools::UpdatePanelNames::kOlderMessage;
    static constexpr const char* kUpdateContainer = HwVstTools::UpdatePanelNames::kUpdateContainer;
    static constexpr const char* kHostMessage = HwVstTools::UpdatePanelNames::kHostMessage;
    static constexpr uint32_t kRedOrange = 0xFFFF3C1Du;
    static constexpr uint32_t kGreen = 0xFF21D004u;
    static constexpr uint32_t kDarkGrey = 0xFF222222u;
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr const char* kSupportPage = "https://www.korvane.com/support/quirvel-firmware";
    // The update's last step (its success) and the link's "not compatible".
    static constexpr int32_t kLastStep = 5;
    static constexpr int32_t kIncompatible = 2;

    // The installed and the latest known versions (0.0.0: none).
    using Versions = std::function<std::pair<Brindle::FirmwareVersion, Brindle::FirmwareVersion>()>;

    // The link's comparison of the unit's interface version (0 none yet,
    // 1 compatible, 2 not compatible), and whether the update service knows
    // a newer plug-in.
    using VersionStatus = std::function<int32_t()>;
    using NewerPlugin = std::function<bool()>;

    QuirvelFirmwareUpdateComponent(const std::string& name, HwVstTools::HwVstController* controller, bool standalone,
                                   Versions versions = {});
    QuirvelFirmwareUpdateComponent(const std::string& name, HwVstTools::HwVstController* controller,
                                   Brindle::IUpdateController* updateController, bool standalone,
                                   Versions versions = {});
    void SetCompatibilityChecks(VersionStatus versionStatus, NewerPlugin newerPlugin)
    {
        mVersionStatus = std::move(versionStatus);
        mNewerPlugin = std::move(newerPlugin);
    }

    // The status text of an update step.
    static std::string StatusText(int32_t step, bool failed);
    static bool IsLower(const Brindle::FirmwareVersion& a, const Brindle::FirmwareVersion& b);

    void UpdateAfterChildrenLoading() override;
    // The texts, colours and states of the children for the versions known.
    void RefreshControls();
    void RunLatestUpdate();
    void RunFileUpdate(const std::string& file);
    bool IsStandalone() const { return mStandalone; }
    // The update controller's failure flag (false without a controller).
    bool HasFailed() const { return mUpdateController != nullptr && mUpdateController->HasFailed(); }

    // ---- IView ----
    void OnDeviceConnected() override;
    // While another instance updates: nothing to press and no version;
    // otherwise (the unit went away) the message empties.
    void OnDeviceUnavailable() override;
    void OnUpdateFailed(const FwUpdate::Result& status) override;
    void Refresh() override;
    void OnLatestVersion(const std::string& version) override;
    // The base's progress, and the status text a link to the support page
    // once the update reached its last step.
    void OnProgress(float progression, const std::string& text) override;
    std::string GetStateText(int32_t step) override { return StatusText(step, HasFailed()); }
    // Posted: the base's reset of the bar, and the status text emptied,
    // no longer a link, shown and repainted.
    void ResetMessage() override;

    void onSmartComponentClicked(JuceKorvaneLib::DeclarativeUI::SmartComponent* component) override;

private:
    JuceKorvaneLib::DeclarativeUI::SmartComponent* Child(const char* name) const;
    static void Show(JuceKorvaneLib::DeclarativeUI::SmartComponent* component, bool visible);
    void SetLatestButton(const std::string& text, uint32_t textColour, uint32_t background, bool enabled);
    void Run(std::optional<std::string> file);
    void ClearMessage();

    bool mStandalone;
    Versions mVersions;
    VersionStatus mVersionStatus;
    NewerPlugin mNewerPlugin;
    JuceKorvaneLib::Button* mLatest = nullptr;
    JuceKorvaneLib::Button* mFile = nullptr;
};

} // namespace Korvane::Quirvel
