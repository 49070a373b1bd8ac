#include "jucekorvanelib/Preset/PresetBrowser.h"

#include <stdexcept>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"

namespace Korvane::JuceKorvaneLib {

PresetBrowser::PresetBrowser(const std::string& title, IPresetManager& manager)
    : SmartComponent(title), ISmartComponentListener(title + "_Listener"), mManager(manager)
{
    mController = mManager.FindPresetBrowserController();
    if (mController == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    for (int32_t p = 0; p < PresetBrowserController::kFilterPanelCount; ++p)
        mController->SetFilterPanelShown(static_cast<PresetBrowserController::FilterPanel>(p), false);
    mController->RecomputeMatchingNames();

    RegisterSignal<void(const std::string&, int)>("NewPresetToDisplay", &mNewPresetToDisplay);
    RegisterSignal<void()>("ResultListSelectionChanged", &mResultListSelectionChanged);
    RegisterSignal<void(int)>("ShowHideBanksPanel", &mShowHideBanksPanel);
    RegisterSignal<void(int)>("ShowHideSearchAndFiltersPanel", &mShowHideSearchAndFiltersPanel);
    RegisterSignal<void(const std::string&)>("SetBankName", &mSetBankName);
    RegisterSignal<void(const std::string&)>("SetBankImage", &mSetBankImage);
    RegisterSignal<void()>("CloseFilterPanels", &mCloseFilterPanels);
    RegisterSignal<void()>("OpenGuiPageLibrary", &mOpenGuiPageLibrary);
    RegisterSignal<void()>("OpenGuiPageExplore", &mOpenGuiPageExplore);
    RegisterSignal<void()>("OpenGuiPageInstrument", &mOpenGuiPageInstrument);
    RegisterSignal<void()>("OpenGuiPageLiked", &mOpenGuiPageLiked);
    RegisterSignal<void(int)>("ShowHideResultButton", &mShowHideResultButton);
    RegisterSignal<void()>("OpenSidePanelSettings", &mOpenSidePanelSettings);
    RegisterSignal<void()>("CloseSidePanelSettings", &mCloseSidePanelSettings);
    RegisterSignal<void(int)>("HideShowMidiAssignPanel", &mHideShowMidiAssignPanel);
    RegisterSignal<void(int)>("ChangeMidiFocusBtnState", &mChangeMidiFocusBtnState);
    RegisterSignal<void(const std::string&)>("ChangeMidiController", &mChangeMidiController);
    RegisterSignal<void(int)>("ShowLinkMidiControllerBtn", &mShowLinkMidiControllerBtn);
    RegisterSignal<void()>("FlashMidiLed", &mFlashMidiLed);
    RegisterSignal<void()>("ActivatedProductsChanged", &mActivatedProductsChanged);

    // The browser operations behind these slots come with the browser's
    // result list, search bar and pages; until then they accept their calls.
    const auto none = [] { return std::function<void()>([] {}); };
    const auto integer = [] { return std::function<void(int)>([](int) {}); };
    const auto text = [] { return std::function<void(const std::string&)>([](const std::string&) {}); };
    RegisterSlot<void(const std::string&, int)>("SetSelectedPreset", [](const std::string&, int) {});
    RegisterSlot<void()>("ClearAllFilters", none());
    RegisterSlot<void()>("UpdateSearchBar", none());
    RegisterSlot<void()>("UpdateResultListToCurrentPreset", none());
    RegisterSlot<void(const std::string&)>("SelectPackInBrowser", text());
    RegisterSlot<void(const std::string&)>("SelectVariation", text());
    RegisterSlot<void()>("ScrollToCurrentPresetOnResultList", none());
    RegisterSlot<void(int)>("SetRandomPresetMode", integer());
    RegisterSlot<void()>("SwitchToFilterModePreset", none());
    RegisterSlot<void()>("SetHomeMode", none());
    RegisterSlot<void()>("SetExploreMode", none());
    RegisterSlot<void()>("SetLikedMode", none());
    RegisterSlot<void()>("SetTagsMode", none());
    RegisterSlot<void(int)>("ToggleUserMode", integer());
    RegisterSlot<void()>("SelectFirstPreset", none());
    RegisterSlot<void()>("FocusResultList", none());
    RegisterSlot<void(int)>("FocusSearchBar", integer());
    RegisterSlot<void(int)>("HandleTabSwitch", integer());
    RegisterSlot<void(int)>("SetVariationsFilterVisible",
                            [this](int v) { SetFilterVisible(PresetBrowserController::kVariationsPanel, v); });
    RegisterSlot<void(int)>("SetTypesFilterVisible",
                            [this](int v) { SetFilterVisible(PresetBrowserController::kTypesPanel, v); });
    RegisterSlot<void(int)>("SetCharacteristicsFilterVisible",
                            [this](int v) { SetFilterVisible(PresetBrowserController::kCharacteristicsPanel, v); });
    RegisterSlot<void(int)>("SetPacksFilterVisible",
                            [this](int v) { SetFilterVisible(PresetBrowserController::kPacksPanel, v); });
    RegisterSlot<void(int)>("SetDesignersFilterVisible",
                            [this](int v) { SetFilterVisible(PresetBrowserController::kDesignersPanel, v); });
    RegisterSlot<void(int)>("SetArtistsFilterVisible",
                            [this](int v) { SetFilterVisible(PresetBrowserController::kArtistsPanel, v); });
    RegisterSlot<void(const std::string&)>("SetCurrentTag", text());
    RegisterSlot<void(const std::string&)>("SelectMidiController", text());
}

void PresetBrowser::SetFilterVisible(int32_t panel, int shown)
{
    mController->SetFilterPanelShown(static_cast<PresetBrowserController::FilterPanel>(panel), shown > 0);
    mController->RecomputeMatchingNames();
}

}  // namespace Korvane::JuceKorvaneLib
