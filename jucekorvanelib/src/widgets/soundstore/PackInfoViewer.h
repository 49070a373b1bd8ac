#pragma once
// The store's page about one pack: its icon, name, baseline, description
// (long and short), the number of sounds, the instruments it is made for
// with their icons, an action button whose label follows the pack's status
// (Install, Installed, Installing...), a busy element and the download's
// progress bar. Its parts are children found by name.
#include <map>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"

namespace Korvane::JuceKorvaneLib {

class Button;
class BasicShared;
class IStatusBar;
class SmartFilledComponent;

class PackInfoViewer : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::ISmartComponentListener,
                       public IPackInfoPage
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

    // The store's fonts and text colours, by constant name.
    using Fonts = std::map<std::string, std::string>;
    using Colours = std::map<std::string, juce::Colour>;

    // The icon of a pack: "<product id>.png" in its icons folder, else
    // "default.png" there, else empty (the files are looked for at each call).
    static std::string GetIconPath(const PurchasablePackShortInfo& pack);

    // "pack-info-viewer": reads the constants STORE_FONT, STORE_BOLD_FONT
    // (a missing one throws), STORE_TEXT_COLOR and STORE_BRIGHT_TEXT_COLOR;
    // throws CException without a store controller.
    static DeclarativeUI::SmartComponent* Create(const std::string& name, const BasicShared& shared,
                                                 IPresetManager* manager);
    PackInfoViewer(const std::string& name, SoundStoreController& controller, IPresetManager* manager = nullptr,
                   Fonts fonts = {}, Colours colours = {});
    ~PackInfoViewer() override;

    const Fonts& GetStoreFonts() const { return mFonts; }
    const Colours& GetStoreColours() const { return mColours; }

    void UpdatePackInfo(const PurchasablePackInfo& pack);
    // ---- what the store controller tells ----
    void ShowCurrentPack(const PurchasablePackInfo& pack, bool chosen) override;
    void ShowInstallState(int32_t state) override;
    void ShowPackStatus(int32_t status) override;
    void ShowProgress(float progress) override;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    // Shows the page refreshed from the controller's current pack.
    void Show() override;
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    // The action button; null without a button of that name.
    Button* GetActionButton() const { return mActionButton; }

private:
    SoundStoreController& mStoreController;
    IPresetManager* mManager = nullptr;
    Fonts mFonts;
    Colours mColours;
    DeclarativeUI::SmartComponent* mNameText = nullptr;
    DeclarativeUI::SmartComponent* mBaselineText = nullptr;
    DeclarativeUI::SmartComponent* mDescriptionText = nullptr;
    DeclarativeUI::SmartComponent* mShortDescriptionText = nullptr;
    DeclarativeUI::SmartComponent* mIconImage = nullptr;
    SmartFilledComponent* mInstrumentIcons = nullptr;
    DeclarativeUI::SmartComponent* mPriceText = nullptr;
    DeclarativeUI::SmartComponent* mCountText = nullptr;
    Button* mActionButton = nullptr;
    DeclarativeUI::SmartComponent* mBusyIndicator = nullptr;
    DeclarativeUI::SmartComponent* mInstrumentsText = nullptr;
    IStatusBar* mStatusBar = nullptr;
    int32_t mPresetCount = 0;
};

} // namespace Korvane::JuceKorvaneLib
