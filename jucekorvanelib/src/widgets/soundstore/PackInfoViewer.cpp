#include "jucekorvanelib/widgets/soundstore/PackInfoViewer.h"

#include "basictools/CException.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"

namespace Korvane::JuceKorvaneLib {

PackInfoViewer::StatusLook PackInfoViewer::PageStatusLook(int32_t status)
{
    switch (status)
    {
    case 0: return {"Add to cart", true};
    case 1: return {"Get", true};
    case 2: return {"Install", true};
    case 3: return {"Installed", false};
    case 4: return {"", true, true};
    case 5: return {"Installing...", false};
    case 6: return {"Syncing...", false};
    case 7: return {"Retry", true};
    case 8: return {"In cart", false};
    default: return {"", true};
    }
}

std::string PackInfoViewer::SoundCountText(int32_t count)
{
    return std::to_string(count) + " Sound" + (count > 1 ? "s" : "");
}

DeclarativeUI::SmartComponent* PackInfoViewer::Create(const std::string& name, IPresetManager* manager)
{
    auto* store = manager == nullptr ? nullptr
                                     : dynamic_cast<SoundStoreController*>(manager->FindPresetBrowserController());
    if (store == nullptr)
        throw CException("Can't use PackInfoViewer if there's no SoundStoreController !", __FILE__, __LINE__);
    return new PackInfoViewer(name, *store);
}

PackInfoViewer::PackInfoViewer(const std::string& name, SoundStoreController& controller)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mController(controller)
{
    RegisterSlot<void(int)>("UpdatePackInfo", [this](int) { UpdatePackInfo(mController.GetCurrentPack()); });
    RegisterSlot<void()>("PackStateChanged", [this] { ShowInstallState(mController.GetStoreState()); });
}

PackInfoViewer::~PackInfoViewer()
{
    if (mActionButton != nullptr)
        mActionButton->RemoveListener(this);
}

void PackInfoViewer::UpdateAfterChildrenLoading()
{
    const auto child = [this](const char* name) { return GetChild(name, true); };
    mNameText = child("Pack Info Name");
    mBaselineText = child("Pack Info Baseline");
    mDescriptionText = child("Pack Info Description");
    mPriceText = child("Pack Info Price");
    mCountText = child("Pack Info Count");
    mActionButton = child("Pack Action Button");
    mBusyIndicator = child("Pack Action Busy");
    mInstrumentsText = child("Pack Info Instruments");
    mStatusBar = dynamic_cast<IStatusBar*>(child("Pack Status Bar"));
    if (mActionButton != nullptr)
        mActionButton->AddListener(this);
    // Busy only while a status says so; the bar only while a download runs.
    if (mBusyIndicator != nullptr)
        mBusyIndicator->setVisible(false);
    if (auto* bar = dynamic_cast<juce::Component*>(mStatusBar))
        bar->setVisible(false);
}

void PackInfoViewer::UpdatePackInfo(const StorePackRecord& pack)
{
    if (mNameText != nullptr)
        mNameText->SetText(pack.name);
    if (mBaselineText != nullptr)
        mBaselineText->SetText(pack.baseline);
    if (mInstrumentsText != nullptr)
    {
        std::string names;
        for (const auto& [id, name] : pack.parents)
            names += (names.empty() ? "" : ", ") + name;
        mInstrumentsText->SetText(names);
    }
    mPresetCount = pack.presetCount;
    ShowInstallState(mController.GetStoreState());
    ShowPackStatus(pack.state);
    if (mDescriptionText != nullptr)
        mDescriptionText->SetText(pack.description);
    repaint();
}

void PackInfoViewer::ShowInstallState(int32_t state)
{
    (void)state;
    if (mPriceText != nullptr)
        mPriceText->SetText({});
    if (mCountText != nullptr)
        mCountText->SetText(SoundCountText(mPresetCount));
    UpdateChildrenBounds();
}

void PackInfoViewer::ShowPackStatus(int32_t status)
{
    if (mActionButton == nullptr)
        return;
    const StatusLook look = PageStatusLook(status);
    mActionButton->setVisible(!look.busy);
    if (mBusyIndicator != nullptr)
        mBusyIndicator->setVisible(look.busy);
    if (!look.label.empty())
        mActionButton->SetText(look.label);
    mActionButton->setEnabled(look.enabled);
    mActionButton->repaint();
}

void PackInfoViewer::ShowProgress(float progress)
{
    if (mStatusBar == nullptr)
        return;
    mStatusBar->SetProgress(progress, false);
    if (auto* bar = dynamic_cast<juce::Component*>(mStatusBar))
        bar->setVisible(progress > 0.0f && progress < 1.0f);
}

void PackInfoViewer::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mActionButton)
        mController.PackInfoViewerAction();
}

} // namespace Korvane::JuceKorvaneLib
