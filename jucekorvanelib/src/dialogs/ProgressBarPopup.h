#pragma once
// A message popup with a progress bar and a Cancel button
// ("progressbar-popup"): the popup of long operations such as the
// synchronisation with the unit.
#include <functional>
#include <string>
#include <utility>

#include "jucekorvanelib/dialogs/MessagePopup.h"

namespace Korvane::JuceKorvaneLib {

class IStatusBar;

class ProgressBarPopup : public ATopLevelComponent, public IMessagePopup
{
public:
    static constexpr uint8_t kConstructionFlags = 0x08;

    explicit ProgressBarPopup(const std::string& name);
    ~ProgressBarPopup() override;
    static ProgressBarPopup* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // ---- IMessagePopup ----
    ATopLevelComponent& GetComponent() override { return *this; }
    const ATopLevelComponent& GetComponent() const override { return *this; }
    std::string_view GetPopupKind() const override { return "ProgressBarPopup"; }

    // The bar shows the value (0 to 1) with its percentage.
    void SetProgress(float progress);
    IStatusBar* GetProgressBar() const { return mProgressBar; }
    void SetCancelCallback(std::function<void()> cancel) { mCancelCallback = std::move(cancel); }
    void SetCancelled(bool cancelled) { mCancelled = cancelled; }
    bool IsCancelled() const { return mCancelled; }

    // ---- ATopLevelComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

private:
    IStatusBar* mProgressBar = nullptr;
    std::function<void()> mCancelCallback;
    bool mCancelled = false;
};

}  // namespace Korvane::JuceKorvaneLib
