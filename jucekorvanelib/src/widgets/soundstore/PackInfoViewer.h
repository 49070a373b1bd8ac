#pragma once
// The store's page about one pack: name, baseline, description, the number
// of sounds, the bundles it belongs to, an action button whose label follows
// the pack's status (Install, Installed, Installing...), a busy element and
// the download's progress bar. Its parts are children found by name.
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"

namespace Korvane::JuceKorvaneLib {

class IStatusBar;

class PackInfoViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    // What a status shows on a button: its label (empty: unchanged), whether
    // it is enabled, and whether the button gives way to the busy element.
    struct StatusLook
    {
        std::string label;
        bool enabled = true;
        bool busy = false;
        bool hidden = false;
    };
    static StatusLook PageStatusLook(int32_t status);
    // "N Sound", "N Sounds".
    static std::string SoundCountText(int32_t count);

    // "pack-info-viewer"; throws CException without a store controller.
    static DeclarativeUI::SmartComponent* Create(const std::string& name, IPresetManager* manager);
    PackInfoViewer(const std::string& name, SoundStoreController& controller);
    ~PackInfoViewer() override;

    void UpdatePackInfo(const StorePackRecord& pack);
    void ShowInstallState(int32_t state);
    void ShowPackStatus(int32_t status);
    void ShowProgress(float progress);

    void UpdateAfterChildrenLoading() override;
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    DeclarativeUI::SmartComponent* GetActionButton() const { return mActionButton; }

private:
    SoundStoreController& mController;
    DeclarativeUI::SmartComponent* mNameText = nullptr;
    DeclarativeUI::SmartComponent* mBaselineText = nullptr;
    DeclarativeUI::SmartComponent* mDescriptionText = nullptr;
    DeclarativeUI::SmartComponent* mPriceText = nullptr;
    DeclarativeUI::SmartComponent* mCountText = nullptr;
    DeclarativeUI::SmartComponent* mActionButton = nullptr;
    DeclarativeUI::SmartComponent* mBusyIndicator = nullptr;
    DeclarativeUI::SmartComponent* mInstrumentsText = nullptr;
    IStatusBar* mStatusBar = nullptr;
    int32_t mPresetCount = 0;
};

} // namespace Korvane::JuceKorvaneLib
