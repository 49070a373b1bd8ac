#pragma once
// The declarative component that shows the preset library: its construction
// (bases, what it takes from the preset manager, initial state) and the
// named signals and slots through which GUI descriptions wire it. The
// search bar, filter panels, result list and pages come with the preset
// browser's own widgets.
#include <string>
#include <unordered_map>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
class PresetBrowserController;

// Listener interfaces of the result list header and of the result list.
class PresetsResultListHeader
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
    };
};

class PresetsResultList
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
    };
};

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public PresetsResultListHeader::IListener,
                      public PresetsResultList::IListener
{
public:
    // Fails with std::runtime_error when the manager has no browser controller.
    PresetBrowser(const std::string& title, IPresetManager& manager);
    ~PresetBrowser() override = default;

    PresetBrowserController& GetController() const { return *mController; }

private:
    void SetFilterVisible(int32_t panel, int shown);

    IPresetManager& mManager;
    PresetBrowserController* mController = nullptr;
    DeclarativeUI::SmartComponent* mResultList = nullptr;
    DeclarativeUI::SmartComponent* mSearchBar = nullptr;
    bool mFirstDisplay = true;
    std::unordered_map<std::string, int32_t> mIndexByName;
    DeclarativeUI::SmartComponent* mFocused = nullptr;
    bool mHomeMode = false;
    bool mUserMode = false;

    boost::signals2::signal<void(const std::string&, int)> mNewPresetToDisplay;
    boost::signals2::signal<void()> mResultListSelectionChanged;
    boost::signals2::signal<void(int)> mShowHideBanksPanel;
    boost::signals2::signal<void(int)> mShowHideSearchAndFiltersPanel;
    boost::signals2::signal<void(const std::string&)> mSetBankName;
    boost::signals2::signal<void(const std::string&)> mSetBankImage;
    boost::signals2::signal<void()> mCloseFilterPanels;
    boost::signals2::signal<void()> mOpenGuiPageLibrary;
    boost::signals2::signal<void()> mOpenGuiPageExplore;
    boost::signals2::signal<void()> mOpenGuiPageInstrument;
    boost::signals2::signal<void()> mOpenGuiPageLiked;
    boost::signals2::signal<void(int)> mShowHideResultButton;
    boost::signals2::signal<void()> mOpenSidePanelSettings;
    boost::signals2::signal<void()> mCloseSidePanelSettings;
    boost::signals2::signal<void(int)> mHideShowMidiAssignPanel;
    boost::signals2::signal<void(int)> mChangeMidiFocusBtnState;
    boost::signals2::signal<void(const std::string&)> mChangeMidiController;
    boost::signals2::signal<void(int)> mShowLinkMidiControllerBtn;
    boost::signals2::signal<void()> mFlashMidiLed;
    boost::signals2::signal<void()> mActivatedProductsChanged;
};

}  // namespace Korvane::JuceKorvaneLib
