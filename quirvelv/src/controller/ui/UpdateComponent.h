#pragma once
// The editor panel through which an instance shows the firmware update of
// its unit: the view of the instance's update controller. It drives its two
// required children (the status bar "Upgrade Status Bar" and the text
// "Info Message") and the close-on-click behaviour of the pop-up that holds
// it; the product's panel adds what to offer and the version texts.
#include <boost/signals2/signal.hpp>

#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "UpdatePanelNames.h"
#include "ui/StatusWidgets.h"
#include "ui/UpdateController.h"

namespace Korvane::HwVstTools {

class UpdateComponent : public Brindle::IUpdateController::IView,
                        public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                        public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kStatusBarName = UpdatePanelNames::kStatusBar;
    static constexpr const char* kInfoMessageName = UpdatePanelNames::kInfoMessage;
    static constexpr const char* kResetMessageSlot = UpdatePanelNames::kResetMessageSlot;
    static constexpr const char* kUpdateAvailableSignal = UpdatePanelNames::kUpdateAvailableSignal;
    static constexpr const char* kSource = "hwvsttools/src/UpdateComponent";

    // The update controller may be absent; when present, this panel becomes
    // its view.
    UpdateComponent(const std::string& name, Brindle::IUpdateController* updateController);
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
    void ShowIdle() override {}
    void ShowUpdateInOtherInstance() override {}
    void ShowUpdateFailed(const std::string&) override {}
    void ClearView() override {}
    void SetCloseOnClick(bool closeOnClick) override;
    void SetProgress(double value, bool flag) override;
    void ShowProgress(double value, const std::string& stepText) override;
    void ShowLatestVersion(const std::string&) override {}
    std::string GetStateText(int32_t) override { return {}; }
    void ResetMessage() override;
    void OnControllerGone() override { mUpdateController = nullptr; }

    JuceKorvaneLib::IStatusBar* GetStatusBar() const { return mStatusBar; }
    SmartComponent* GetInfoMessage() const { return mInfoMessage; }
    JuceKorvaneLib::ATopLevelComponent* GetTopLevelComponent() const { return mTopLevel; }
    boost::signals2::signal<void(int)>& UpdateAvailable() { return mUpdateAvailable; }

protected:
    Brindle::IUpdateController* mUpdateController;

private:
    boost::signals2::signal<void(int)> mUpdateAvailable;
    JuceKorvaneLib::ATopLevelComponent* mTopLevel = nullptr;
    JuceKorvaneLib::IStatusBar* mStatusBar = nullptr;
    SmartComponent* mInfoMessage = nullptr;
};

} // namespace Korvane::HwVstTools

namespace Korvane::Quirvel {

// The product's firmware update panel ("qrv-firmware-updater"): the base
// panel with its children resolved once they are loaded.
class QuirvelFirmwareUpdateComponent : public HwVstTools::UpdateComponent
{
public:
    using UpdateComponent::UpdateComponent;
    void UpdateAfterChildrenLoading() override { InitChildren(); }
};

} // namespace Korvane::Quirvel
