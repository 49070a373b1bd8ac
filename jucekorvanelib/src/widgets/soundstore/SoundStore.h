#pragma once
// The top component of the in-plug-in store of preset packs. Once the whole
// GUI is loaded it finds its parts by name (the pack page "Pack Info
// Viewer", the pages "Store Home Page", "Store Browse Page" and "Store
// Library Page", the preset list "Store PRL Body" and its header "Store PRL
// Header", the cart's texts) and attaches itself to the store controller,
// which binds its lists and filters to the view's pack lists and genre
// lists of their names, and whose news the view hands on to them. The GUI
// description switches its pages through its named signals and reaches the
// controller through its slots.
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"
#include "jucekorvanelib/widgets/lists/ResultListHeader.h"

namespace Korvane::JuceKorvaneLib {

class PackInfoViewer;
class PurchasablePacksFilter;
class StoreResultList;
class StoreResultListHeader;
class SmartSearchBar;
class ZoomableComponent;

class SoundStore : public DeclarativeUI::SmartComponent,
                   public DeclarativeUI::ISmartComponentListener,
                   public ISoundStoreView,
                   private juce::ComponentListener,
                   public ResultList::IListener,
                   public ResultListHeader::IListener
{
public:
    // "soundstore"; throws CException without a store controller.
    static DeclarativeUI::SmartComponent* Create(const std::string& name, IPresetManager* manager);
    SoundStore(const std::string& name, SoundStoreController& controller);
    ~SoundStore() override;

    void InitAfterAllGUILoaded() override;
    // Finds the store's parts by name and attaches the view to the
    // controller (once, for the first store view that loads).
    void FindStoreComponents();
    // The store page opens and closes with the visibility of the view and
    // of the components that hold it (the page a tab shows).
    void visibilityChanged() override;
    bool IsVisibleInTree() const;

    // ---- what the controller tells ----
    void OnPackStatusChanged(int32_t productId, int32_t status) override;
    void OnPackProgress(int32_t productId, float progress) override;
    void ShowPackDownloading(bool shown) override;
    void SetCartSummary(int32_t count, const std::string& total) override;
    void ShowStoreInitializing(bool shown) override;
    void ShowPromotions(bool shown) override;
    void ShowNoResults(const std::string& message) override;
    // A list among the view's children, else among the editor's (the preset
    // browser's "Home Store Preview Banks List"), else the cart popup's.
    IFilterListView* FindStoreList(const std::string& name) override;
    bool IsPackPanelShown() const override;
    void OnCurrentPackChanged() override;
    void ShowStorePresetRows(const std::vector<StorePresetRow>& presets) override;
    // The new-pack badges outside the store ("Left_Panel_SoundStore_New_Packs",
    // "Toolbar_New_Packs" and "Store_New_Free_Packs"): each shows the count
    // in its child "<badge>_Count" ("99+" from 100) and only while it is
    // above 0.
    void UpdateNewPackCounts() override;
    // The search bar "SearchBar SoundStore" is emptied (and shown) and the
    // lists search no more.
    void OnStoreClosed() override;
    // "OpenStore": the GUI brings the store's page up.
    void OpenStore() override;
    // The comment box "Sound Store Preset Comments" shows the text; its
    // container "Sound Store Comments Container" shows only with a text.
    void ShowPresetComment(const std::string& text);
    // The preview list is "Store PRL Body".
    bool HasPreviewList() const override { return mPresetList != nullptr; }
    int32_t GetPreviewRowCount() const override;
    int32_t GetSelectedPreviewRow() const override;
    int32_t GetFirstMarkedPreviewRow() const override;
    void SelectPreviewRow(int32_t row) override;
    StorePresetRow GetPreviewRow(int32_t row) const override;
    // The first row of that name, selected alone and chosen as a click
    // chooses it (loaded when allowed, its comment shown).
    void SelectPreviewPresetByName(const std::string& name) override;

    // "SEARCH RESULTS" while searching, else "LATEST BANKS".
    void SetCollectionMode(bool hasResults, bool searching) override;
    // A new pack's presets: none selected, sorted by name ascending (the
    // header's first column marked so), no comment; then "ShowPackPage".
    void ResetPackPresetList();
    // The preset list takes the keyboard focus; its first row is chosen as
    // a click chooses it.
    void SelectFirstPreviewPreset() override;

    // ---- the preset list and its header ----
    void OnRowAction(int row, int action) override;
    void OnSortChanged(int column, int64_t choice, bool descending) override;
    // Over a row its comment shows; past the rows, the selected row's.
    void OnHoveredRowChanged(int row) override;

    // A new-pack badge that goes is forgotten (the view listens to the
    // three badges it found).
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // The pack page the controller was given (null when the view is not
    // bound or has none).
    PackInfoViewer* GetPackInfoViewer() const;
    StoreResultList* GetPresetList() const { return mPresetList; }
    // A pack tile list of the view or the editor by its name, else null.
    PurchasablePacksFilter* FindPackList(const std::string& name);
    DeclarativeUI::SmartComponent* GetHomePage() const { return mHomePage; }
    DeclarativeUI::SmartComponent* GetBrowsePage() const { return mBrowsePage; }
    DeclarativeUI::SmartComponent* GetLibraryPage() const { return mLibraryPage; }

    // A component of the whole editor by its name (null without one).
    DeclarativeUI::SmartComponent* FindInEditor(const std::string& name) const;
    // The scrolling area of the pack lists, "Sound Banks Viewport" (null when
    // the store has none; its absence is logged once the GUI is loaded).
    ZoomableComponent* GetBanksViewport() const { return mBanksViewport; }
    // Whether this view serves the controller: only the first store view
    // of an editor does.
    bool IsAttached() const { return mAttached; }

private:
    using Badge = DeclarativeUI::SmartComponent*;
    void componentVisibilityChanged(juce::Component& component) override;
    void FollowVisibility();
    // The store page opens (the left-panel and toolbar badges go) or closes.
    void StoreOpened(bool open);
    static void HideBadge(Badge badge);
    static void ApplyCount(Badge badge, int32_t count);
    // No preset selected, sorted by name ascending, no comment.
    void ClearPackPresetArea();

    SoundStoreController& mStoreController;
    std::vector<juce::Component::SafePointer<juce::Component>> mHolders;
    bool mAttached = false;
    StoreResultList* mPresetList = nullptr;
    StoreResultListHeader* mPresetListHeader = nullptr;
    ZoomableComponent* mBanksViewport = nullptr;
    DeclarativeUI::SmartComponent* mHomePage = nullptr;
    DeclarativeUI::SmartComponent* mBrowsePage = nullptr;
    DeclarativeUI::SmartComponent* mLibraryPage = nullptr;
    DeclarativeUI::SmartComponent* mCartPopup = nullptr;
    Badge mNewPacksPanelBadge = nullptr;
    Badge mNewFreePacksBadge = nullptr;
    Badge mNewPacksToolbarBadge = nullptr;
    DeclarativeUI::SmartComponent* mCartBankCount = nullptr;
    DeclarativeUI::SmartComponent* mCartTotal = nullptr;
    SmartSearchBar* mSearchBar = nullptr;
    DeclarativeUI::SmartComponent* mPresetCommentContainer = nullptr;
    DeclarativeUI::SmartComponent* mPresetComment = nullptr;

    boost::signals2::signal<void(int)> mPackDownloading;
    boost::signals2::signal<void(int)> mStoreInitializing;
    boost::signals2::signal<void()> mShowPackPage;
    boost::signals2::signal<void()> mClosePackPage;
    boost::signals2::signal<void(int)> mShowPromos;
    boost::signals2::signal<void(int)> mShowCollection;
    boost::signals2::signal<void(const std::string&)> mCollectionTitle;
    boost::signals2::signal<void(int)> mCartCount;
    boost::signals2::signal<void()> mOpenStore;
    boost::signals2::signal<void()> mCloseStore;
    boost::signals2::signal<void(int)> mShowNoResults;
    boost::signals2::signal<void(const std::string&)> mNoResultsMessage;
};

} // namespace Korvane::JuceKorvaneLib
