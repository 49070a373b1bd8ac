#pragma once
// The preset browser of the editor: a declarative component whose children,
// all from the GUI description, are the search bar, the result list with its
// header, the filter lists and panels, the page buttons and the home panel.
// It finds them by name, binds the filter lists to the browser controller's
// categories, turns their clicks, keys and list events into controller
// calls, fills the result list from the controller's result entries, and
// offers named signals and slots through which the description drives it.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"

namespace Korvane::JuceKorvaneLib {

class Button;
class IPresetManager;
class MessagePopup;
class PresetBrowserController;
class SmartSearchBar;

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::ISmartComponentListener,
                      public PresetsResultListHeader::IListener,
                      public PresetsResultList::IListener,
                      public IPresetBrowserView
{
public:
    // The list modes of the result list: all presets, liked ones, a tag's,
    // the user's own.
    enum ListMode : int32_t
    {
        kAllPresets = 0,
        kLikedPresets = 1,
        kTagPresets = 2,
        kUserPresets = 3,
    };

    // Fails with std::runtime_error when the manager has no browser controller.
    PresetBrowser(const std::string& title, IPresetManager& manager);
    ~PresetBrowser() override;
    void SetShared(const DeclarativeUI::SShared* shared) { mShared = shared; }

    PresetBrowserController& GetController() const { return *mController; }
    // The controller over the preset database; null without one (the
    // browser then binds nothing and shows no rows).
    DatabaseBrowserController* GetDatabaseController() const { return mDatabase; }
    PresetBrowserResultList* GetResultList() const { return mResultList; }
    PresetBrowserResultListHeader* GetResultHeader() const { return mResultHeader; }
    SmartSearchBar* GetSearchBar() const { return mSearchBar; }
    Button* GetLikedButton() const { return mLikedButton; }

    // The rows of all result entries.
    void FillResultRows(std::vector<SBrowserRow>& rows) const;
    std::string FormatPresetTypeText(const PresetListEntry& entry) const;
    // The section of the result list; the liked one is view mode 1.
    void SetListMode(int32_t mode, bool keepFilters);
    int32_t GetListMode() const;
    void SetUserFilter(bool on);
    void SelectPack(const std::string& name, bool closePanels) override;
    void GiveSearchBarFocus(bool selectAll);
    void ShowTab(int tab);
    void ClearAllFilters();
    void ShowMissingFilesMessage();
    bool IsBrowserVisible() const;
    bool IsAllSoundsPageVisible() const;
    bool IsLikedPageVisible() const;
    bool IsSoundBanksPageVisible() const;
    // Tells the preset manager's browser hook, then false exactly while the
    // sound store shows the page of a pack.
    virtual bool IsStorePackPageClosed() const;
    // The controller keyboard's liked filter: on opens the liked page
    // ("OpenGuiPageLiked"), off the explore page ("OpenGuiPageExplore").
    void SetLikedFilter(bool on);
    // The browser's visible state refreshed and told: it records whether it
    // is visible (the next search-bar focus request then leaves the focus
    // where it is) and opens the explore page ("OpenGuiPageExplore").
    void RefreshVisibleState();
    bool skipSearchFocus = false;

    // ---- IPresetBrowserView ----
    void ShowResults(const std::vector<PresetListEntry>& entries) override;
    void UpdateResultListToCurrentPreset() override;
    int32_t GetSelectedRowCount() const override;
    std::vector<int32_t> GetSelectedRows() const override;
    void SetRowFavorite(const PresetDataId& identity, bool liked) override;
    void ShowSteppedRow(int32_t index, float remainder) override;
    void OnResultListSelectionChanged() override;
    void SelectRow(int32_t index, bool scroll) override;
    void ClearResultSelection(int32_t entries) override;
    void EmitShowHideResultButton(bool show) override { mShowHideResultButton(show ? 1 : 0); }
    void ClosePanels() override;
    void ClearSearchAndActiveFilters() override;
    void ResetFirstResultColumn() override;
    void ShowBanksPanel(bool show) override;
    void FocusResultList() override;
    void FocusSearchBar(bool selectAll) override { GiveSearchBarFocus(selectAll); }
    void ScrollResultListToTop() override;
    void Refresh() override { repaint(); }
    // The liked presets' page button shows pressed exactly while the list
    // is on the liked presets, whichever road put it there (the button, a
    // shortcut, the tags list, a keyboard).
    void ShowListMode(int32_t mode) override;
    void ShowExplorePage() override;
    // The instrument page opens on the preset just loaded from the list.
    void FirePresetChanged() override { mOpenGuiPageInstrument(); }
    bool IsBrowserShowing() const override { return isShowing(); }
    void FireShowEvents() override;
    void FireCategorySelectionStarted() override;
    // Fired when a category chosen from the keyboard is about to be applied;
    // the GUI description cannot connect to it, only code holding the browser.
    boost::signals2::signal<void()>& CategorySelectionStarted() { return mCategorySelectionStarted; }
    // The value holders the controller sets (a text with the keyboard's
    // flag, and a value), read again from the controller when the browser
    // is built; and the event it fires.
    void SetTextValue(const std::string& text, bool flag) override;
    void SetValueHolder(int32_t value) override { mValueHolder = value; }
    void UpdateKeyboardFlag(bool browsing) override { mFlagValue = browsing; }
    void FireBrowserEvent() override { mBrowserEvent(); }
    void ShowResultColumnChoice(size_t choice) override;
    void SwitchOnFavoritesFirst() override;
    void SwitchOnFeaturedFirst() override;
    const std::string& GetTextValue() const { return mTextValue; }
    bool GetFlagValue() const { return mFlagValue; }
    int32_t GetValueHolder() const { return mValueHolder; }
    boost::signals2::signal<void()>& BrowserEvent() { return mBrowserEvent; }

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;

    // ---- children's events ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentEscapeKey(DeclarativeUI::SmartComponent* component) override;

    // ---- the result list and its header ----
    void OnRowAction(int row, int action) override;
    void OnSelectionChanged(const std::vector<int>& rows) override;
    void LikedChanged(const std::unordered_map<int, SBrowserRow>& rows) override;
    void OnSortChanged(int column, int64_t choice, bool descending) override;
    void OnColumnChoiceSelected(int column, int64_t choice, bool flag) override;
    void FavoritesToggled(bool on, bool byUser) override;
    void FeaturedToggled(bool on, bool byUser) override;

private:
    // A column of the result list's header takes its first option (and its
    // title) again; nothing for a column the header does not have.
    void ResetResultColumn(size_t index);
    void SetFilterVisible(int32_t panel, int shown);
    void FindChildComponents();
    void UpdateSearch();
    SmartFilledController* PanelController(int32_t panel) const;
    Button* PanelButton(int32_t panel) const;

    IPresetManager& mManager;
    PresetBrowserController* mController = nullptr;
    DatabaseBrowserController* mDatabase = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    // The builder's shared components, where the message popup is found.
    const DeclarativeUI::SShared* mShared = nullptr;
    PresetBrowserResultList* mResultList = nullptr;
    PresetBrowserResultListHeader* mResultHeader = nullptr;
    SmartSearchBar* mSearchBar = nullptr;
    Button* mMessageButton = nullptr;
    Button* mClearSearchButton = nullptr;
    DeclarativeUI::SmartComponent* mTagTitle = nullptr;
    DeclarativeUI::SmartComponent* mGridFilterPanel = nullptr;
    DeclarativeUI::SmartComponent* mAnimatedFilterPanel = nullptr;
    Button* mVariationsButton = nullptr;
    Button* mTypesButton = nullptr;
    Button* mCharacteristicsButton = nullptr;
    Button* mPacksButton = nullptr;
    Button* mArtistsButton = nullptr;
    Button* mLikedButton = nullptr;
    Button* mAllSoundsButton = nullptr;
    Button* mSoundBanksButton = nullptr;
    Button* mHomePageButton = nullptr;
    Button* mUserFilterButton = nullptr;
    DeclarativeUI::SmartComponent* mHomePanel = nullptr;
    std::unordered_set<Button*> mFilterButtons;
    // The filter buttons as the keyboard's browse tree presses them.
    std::vector<std::unique_ptr<IBrowseButton>> mBrowseButtons;
    void GiveBrowseButtons();
    bool mEmittingSelection = false;
    bool mBound = false;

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
    boost::signals2::signal<void(int)> mStageViewShown;
    boost::signals2::signal<void()> mOpenSidePanelSettings;
    boost::signals2::signal<void()> mCloseSidePanelSettings;
    boost::signals2::signal<void(int)> mHideShowMidiAssignPanel;
    boost::signals2::signal<void(int)> mChangeMidiFocusBtnState;
    boost::signals2::signal<void(const std::string&)> mChangeMidiController;
    boost::signals2::signal<void(int)> mShowLinkMidiControllerBtn;
    boost::signals2::signal<void()> mFlashMidiLed;
    boost::signals2::signal<void()> mActivatedProductsChanged;
    boost::signals2::signal<void()> mCategorySelectionStarted;
    boost::signals2::signal<void()> mBrowserEvent;
    std::string mTextValue;
    bool mFlagValue = false;
    int32_t mValueHolder = 0;
};

}  // namespace Korvane::JuceKorvaneLib
