/*
 * Joins the store controller to the GUI of the preset-pack store: controller calls become texts,
 * tile updates and named signals, while slots and list events go back as controller calls. Binding
 * waits until the whole GUI is loaded, because some parts lie outside the view's own children.
 * From then on mAttached marks the view that serves the controller, and the destructor, the badge
 * counts and the visibility handling test it first. Showing or hiding the view, or a component
 * above it, opens or closes the store. Parts looked up by name may be absent, so their pointers
 * are tested before use.
 */
#include "jucekorvanelib/widgets/soundstore/SoundStore.h"

#include <algorithm>

#include "basictools/CException.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/soundstore/PackInfoViewer.h"
#include "jucekorvanelib/widgets/soundstore/PurchasablePacksFilter.h"
#include "jucekorvanelib/widgets/soundstore/StoreResultList.h"
#include "jucekorvanelib/widgets/text/SmartSearchBar.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The lists whose tiles show the packs' states.
constexpr int32_t kStoreListKinds[] = {SoundStoreController::kListPromotions, SoundStoreController::kListAll,
                                       SoundStoreController::kListOwned, SoundStoreController::kListCart,
                                       SoundStoreController::kListFree};

} // namespace

DeclarativeUI::SmartComponent* SoundStore::Create(const std::string& name, IPresetManager* manager)
{
    // A null manager, no controller and a controller of another type all end as a null store,
    // since dynamic_cast passes null through. The one throw below covers the three cases.
    auto* store = manager == nullptr ? nullptr
                                     : dynamic_cast<SoundStoreController*>(manager->FindPresetBrowserController());
    if (store == nullptr)
        throw CException("Can't use the SoundStore if there's no SoundStoreController !", __FILE__, __LINE__);
    return new SoundStore(name, *store);
}

// The controller is held by reference and is still called in the destructor, so it must outlive
// the view. The slots can run before the parts are looked up, when the badge pointers are still
// null.
SoundStore::SoundStore(const std::string& name, SoundStoreController& controller)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mStoreController(controller)
{
    // The int signals carry a flag, 1 or 0, except "CartCount", which carries the number of banks
    // itself.
    RegisterSignal<void(int)>("PackDownloading", &mPackDownloading);
    RegisterSignal<void(int)>("StoreInitializing", &mStoreInitializing);
    RegisterSignal<void()>("ShowPackPage", &mShowPackPage);
    RegisterSignal<void()>("ClosePackPage", &mClosePackPage);
    RegisterSignal<void(int)>("ShowPromos", &mShowPromos);
    RegisterSignal<void(int)>("ShowCollection", &mShowCollection);
    RegisterSignal<void(const std::string&)>("CollectionTitle", &mCollectionTitle);
    RegisterSignal<void(int)>("CartCount", &mCartCount);
    RegisterSignal<void()>("OpenStore", &mOpenStore);
    RegisterSignal<void()>("CloseStore", &mCloseStore);
    RegisterSignal<void(int)>("ShowNoResults", &mShowNoResults);
    RegisterSignal<void(const std::string&)>("NoResultsMessage", &mNoResultsMessage);

    RegisterSlot<void(int)>("SoundStoreOpened", [this](int open) { StoreOpened(open != 0); });
    RegisterSlot<void()>("SoundStoreFreeTabOpened", [this] { HideBadge(mNewFreePacksBadge); });
    // The text is set before the lists are updated; the other way round they would be refreshed
    // with the previous search.
    RegisterSlot<void(const std::string&)>("FilterBanks", [this](const std::string& text) {
        mStoreController.SetSearchText(text);
        mStoreController.UpdateStoreLists(false);
    });
    RegisterSlot<void(const std::string&)>("OpenPackPage",
                                           [this](const std::string& pack) { mStoreController.SelectPurchasablePack(pack); });
    RegisterSlot<void()>("StopPlayingAudioDemo", [this] { mStoreController.GetPresetManager().StopAudioDemo(); });
}

SoundStore::~SoundStore()
{
    if (mPresetList != nullptr)
        mPresetList->RemoveListener(static_cast<ResultList::IListener*>(this));
    if (mPresetListHeader != nullptr)
        mPresetListHeader->RemoveListener(static_cast<ResultListHeader::IListener*>(this));
    // The badges were looked up in the whole editor and can go before the view does.
    // onSmartComponentDeleted nulls the pointer of one that went, so those left here still exist.
    for (Badge badge : {mNewPacksPanelBadge, mNewFreePacksBadge, mNewPacksToolbarBadge})
        if (badge != nullptr)
            DeclarativeUI::SmartComponent::RemoveListener(badge, static_cast<ISmartComponentListener*>(this));
    // A holder destroyed earlier reads as null through its SafePointer and is skipped.
    for (auto& holder : mHolders)
        if (holder != nullptr)
            holder->removeComponentListener(this);
    // Leaving an open store: what it showed counts as seen.
    if (mAttached && mStoreController.IsStoreShown())
        mStoreController.MarkAllPacksAsSeen();
    // A view that never attached must leave the controller alone, or it would cut off the one that
    // is bound. For the bound view, clearing drops the pointer to an object about to vanish and
    // lets a later view attach, since FindStoreComponents requires GetSoundStore() to be null.
    if (mAttached)
    {
        mStoreController.SetSoundStore(nullptr);
        mStoreController.SetPackInfoViewer(nullptr);
    }
}

// Climbs to the topmost component, then walks the tree below it depth first with its own stack
// instead of recursion. The start component is tested too, and the first match wins.
DeclarativeUI::SmartComponent* SoundStore::FindInEditor(const std::string& name) const
{
    const juce::Component* top = this;
    while (top->getParentComponent() != nullptr)
        top = top->getParentComponent();
    std::vector<const juce::Component*> pending{top};
    while (!pending.empty())
    {
        const juce::Component* c = pending.back();
        pending.pop_back();
        if (auto* smart = dynamic_cast<const DeclarativeUI::SmartComponent*>(c);
            smart != nullptr && smart->GetComponentName() == name)
            return const_cast<DeclarativeUI::SmartComponent*>(smart);
        // Children are pushed last to first so that the first is popped first: A, B, C are stacked
        // as C, B, A, and the whole subtree of A is searched before B. This order decides between
        // components of the same name.
        for (int i = c->getNumChildComponents() - 1; i >= 0; --i)
            pending.push_back(c->getChildComponent(i));
    }
    return nullptr;
}

void SoundStore::StoreOpened(bool open)
{
    // The free-packs badge is left alone here; it goes when its own tab reports being opened
    // through "SoundStoreFreeTabOpened".
    if (open)
    {
        HideBadge(mNewPacksPanelBadge);
        HideBadge(mNewPacksToolbarBadge);
    }
    mStoreController.SetStoreOpened(open);
}

// Hides the badge without touching its count, so the next UpdateNewPackCounts shows it again if
// new packs are still counted.
void SoundStore::HideBadge(Badge badge)
{
    if (badge != nullptr && badge->isVisible())
        badge->setVisible(false);
}

void SoundStore::ApplyCount(Badge badge, int32_t count)
{
    if (badge == nullptr)
        return;
    DeclarativeUI::SmartComponent* text = nullptr;
    // Looks at direct children only, and stops at the first whose name is the badge's own plus
    // "_Count". Without such a child the badge keeps its present visibility.
    for (std::size_t i = 0; i < badge->GetChildCount() && text == nullptr; ++i)
        if (DeclarativeUI::SmartComponent* child = badge->GetChildAt(i);
            child != nullptr && child->GetComponentName() == badge->GetComponentName() + "_Count")
            text = child;
    if (text == nullptr)
        return;
    // 99 is written as "99" and 100 as "99+". A count of 0 still writes "0", but the badge is then
    // hidden.
    text->SetText(count >= 100 ? std::string("99+") : std::to_string(count));
    text->repaint();
    badge->setVisible(count > 0);
}

void SoundStore::UpdateNewPackCounts()
{
    if (!mAttached)
        return;
    // The panel and toolbar badges share one count, so they can't disagree; the free-packs badge
    // gets a count of its own.
    const int32_t all = mStoreController.CountNewPacks(false);
    ApplyCount(mNewPacksPanelBadge, all);
    ApplyCount(mNewPacksToolbarBadge, all);
    ApplyCount(mNewFreePacksBadge, mStoreController.CountNewPacks(true));
}

// The lookup must wait for this point: FindInEditor climbs out of the view, and the parts it seeks
// there have to exist already.
void SoundStore::InitAfterAllGUILoaded()
{
    FindStoreComponents();
}

void SoundStore::FindStoreComponents()
{
    // Only the first store view that finishes loading serves the controller:
    // a second one in the same editor stays apart and leaves the first bound.
    if (mAttached || mStoreController.GetSoundStore() != nullptr)
        return;
    // The pack page is the controller's to drive.
    auto* packInfoViewer = dynamic_cast<PackInfoViewer*>(GetChild("Pack Info Viewer", true));
    mStoreController.SetPackInfoViewer(packInfoViewer);
    mPresetList = dynamic_cast<StoreResultList*>(GetChild("Store PRL Body", true));
    mPresetListHeader = dynamic_cast<StoreResultListHeader*>(GetChild("Store PRL Header", true));
    if (mPresetList != nullptr)
        mPresetList->AddListener(static_cast<ResultList::IListener*>(this));
    if (mPresetListHeader != nullptr)
        mPresetListHeader->AddListener(static_cast<ResultListHeader::IListener*>(this));
    mBanksViewport = dynamic_cast<ZoomableComponent*>(GetChild("Sound Banks Viewport", true));
    if (mBanksViewport == nullptr)
        CLog::Log("browser", kLogWarning, "No ZoomableComponent named 'Sound Banks Viewport' found");
    // The pages the GUI switches between.
    mHomePage = GetChild("Store Home Page", true);
    mBrowsePage = GetChild("Store Browse Page", true);
    mLibraryPage = GetChild("Store Library Page", true);
    mSearchBar = dynamic_cast<SmartSearchBar*>(FindInEditor("SearchBar SoundStore"));
    mPresetCommentContainer = GetChild("Sound Store Comments Container", true);
    mPresetComment = GetChild("Sound Store Preset Comments", true);
    mNewPacksPanelBadge = FindInEditor("Left_Panel_SoundStore_New_Packs");
    mNewFreePacksBadge = FindInEditor("Store_New_Free_Packs");
    mNewPacksToolbarBadge = FindInEditor("Toolbar_New_Packs");
    for (Badge badge : {mNewPacksPanelBadge, mNewFreePacksBadge, mNewPacksToolbarBadge})
        if (badge != nullptr)
            DeclarativeUI::SmartComponent::AddListener(badge, static_cast<ISmartComponentListener*>(this));
    // The cart's texts are in the cart popup, wherever the editor has it.
    mCartPopup = FindInEditor("Store Cart Popup");
    if (mCartPopup != nullptr)
    {
        mCartBankCount = mCartPopup->GetChild("Store Cart Nb Banks", true);
        mCartTotal = mCartPopup->GetChild("Store Cart Total", true);
    }
    // The page starts out hidden unless the controller already has a current pack to show on it.
    if (packInfoViewer != nullptr)
        packInfoViewer->setVisible(!mStoreController.GetCurrentPackName().empty());
    // Set before SetSoundStore, and after the parts are found, so that a call coming back from the
    // controller meets a view that is ready. UpdateNewPackCounts, for one, does nothing while the
    // flag is false.
    mAttached = true;
    mStoreController.SetSoundStore(this);
    // JUCE calls visibilityChanged only on the component whose own flag changes. Listening to each
    // parent up to the top is how the view learns that a tab page around it was shown or hidden.
    for (juce::Component* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        c->addComponentListener(this);
        mHolders.emplace_back(c);
    }
    // The view may already be on screen, in which case no visibility change would come to open the
    // store; the state is therefore checked once here.
    FollowVisibility();
    mStoreController.UpdateStoreLists(false);
}

// The view's own children come first, so a name used both inside and outside the store gives the
// inner list. A component of that name which is no filter list gives null.
IFilterListView* SoundStore::FindStoreList(const std::string& name)
{
    DeclarativeUI::SmartComponent* found = GetChild(name, true);
    if (found == nullptr)
        found = FindInEditor(name);
    return dynamic_cast<IFilterListView*>(found);
}

bool SoundStore::IsPackPanelShown() const
{
    for (const DeclarativeUI::SmartComponent* page : {mHomePage, mBrowsePage, mLibraryPage})
        if (page != nullptr && page->isShowing())
            return true;
    return false;
}

// Tests just the visible flags up to the top. Unlike isShowing(), it can be true for an editor
// that is not on the desktop yet.
bool SoundStore::IsVisibleInTree() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

void SoundStore::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    FollowVisibility();
}

void SoundStore::componentVisibilityChanged(juce::Component&)
{
    FollowVisibility();
}

void SoundStore::FollowVisibility()
{
    if (!mAttached)
        return;
    // On screen: a page built visible but not shown yet (the tabs choose
    // one only once the editor is complete) does not open the store.
    const bool shown = isShowing();
    const bool closing = mStoreController.IsTimerRunning(SoundStoreController::kCloseTimer);
    // Acts on a difference only, as several holders can report the same change. Shown with the
    // store closed, or with the close timer still running, opens it; shown with the store open and
    // no timer does nothing. Hidden closes an open store once: while the timer runs, the closing
    // is under way and is not asked for again.
    if (shown ? (!mStoreController.IsStoreShown() || closing) : (mStoreController.IsStoreShown() && !closing))
        StoreOpened(shown);
}

PurchasablePacksFilter* SoundStore::FindPackList(const std::string& name)
{
    return dynamic_cast<PurchasablePacksFilter*>(FindStoreList(name));
}

PackInfoViewer* SoundStore::GetPackInfoViewer() const
{
    return mAttached ? dynamic_cast<PackInfoViewer*>(mStoreController.GetPackInfoViewer()) : nullptr;
}

void SoundStore::OnPackStatusChanged(int32_t productId, int32_t status)
{
    (void)status;
    // Tiles are addressed by pack name, not by product id. The same pack can stand in several
    // lists, so each list kind is tried, and kinds without a list are skipped.
    const std::string name = mStoreController.GetPackName(productId);
    for (int32_t kind : kStoreListKinds)
        if (PurchasablePacksController* list = mStoreController.FindList(kind))
            list->RefillPackTile(name);
}

void SoundStore::OnPackProgress(int32_t productId, float progress)
{
    const std::string name = mStoreController.GetPackName(productId);
    for (int32_t kind : kStoreListKinds)
        if (PurchasablePacksController* list = mStoreController.FindList(kind))
        {
            // The value is stored before the tile is refreshed, so that the refresh can show the
            // new progress.
            list->SetPackTileProgress(name, progress);
            list->RefreshPackTile(name);
        }
}

void SoundStore::OpenStore()
{
    mOpenStore();
}

void SoundStore::ShowPackDownloading(bool shown)
{
    mPackDownloading(shown ? 1 : 0);
    // A delivery began or ended: the tiles' download toggles follow.
    for (int32_t kind : kStoreListKinds)
        if (PurchasablePacksController* list = mStoreController.FindList(kind))
            for (const std::string& name : list->GetItems())
                list->RefreshPackTile(name);
}

void SoundStore::SetCartSummary(int32_t count, const std::string& total)
{
    if (mCartBankCount != nullptr)
    {
        // Counts below 2 take the singular: "0 bank", "1 bank", "2 banks".
        mCartBankCount->SetText(std::to_string(count) + (count < 2 ? " bank" : " banks"));
        mCartBankCount->repaint();
    }
    mCartCount(count);
    if (mCartTotal != nullptr)
    {
        mCartTotal->SetText(total);
        mCartTotal->repaint();
    }
}

void SoundStore::ShowStoreInitializing(bool shown)
{
    mStoreInitializing(shown ? 1 : 0);
}

void SoundStore::ShowPromotions(bool shown)
{
    mShowPromos(shown ? 1 : 0);
}

// An empty message is the way to take the notice down: it sends flag 0 and clears the text.
void SoundStore::ShowNoResults(const std::string& message)
{
    mShowNoResults(message.empty() ? 0 : 1);
    mNoResultsMessage(message);
}

void SoundStore::SetCollectionMode(bool hasResults, bool searching)
{
    mShowCollection(hasResults ? 1 : 0);
    mCollectionTitle(searching ? "SEARCH RESULTS" : "LATEST BANKS");
}

// The area is emptied before "ShowPackPage" is sent, so the page doesn't come up with the last
// pack's selection and comment.
void SoundStore::ResetPackPresetList()
{
    ClearPackPresetArea();
    mShowPackPage();
}

void SoundStore::ClearPackPresetArea()
{
    if (mPresetList != nullptr)
        mPresetList->SetSelection({}, true);
    // A new pack's presets come by name, ascending: the header's first
    // column shows it and tells its listeners (this view sorts the list).
    if (mPresetListHeader != nullptr && !mPresetListHeader->GetColumns().empty())
    {
        // The column and its button are set to ascending first, then the listeners are told.
        // NotifySortChanged reaches OnSortChanged, where descending false becomes ascending true
        // for the controller and the preset list is updated.
        ResultListHeader::Column& first = mPresetListHeader->GetColumns().front();
        first.descending = false;
        if (first.sortButton != nullptr)
            first.sortButton->SetIconText(ResultListHeader::kAscendingGlyph);
        mPresetListHeader->SetSortColumn(0);
        mPresetListHeader->NotifySortChanged(0, first.choice, false);
    }
    else
    {
        // Without a header column nobody would send the sort event, so the same two controller
        // calls are made directly: column 0, ascending.
        mStoreController.SetPresetSort(0, true);
        mStoreController.UpdateStorePresetList();
    }
    ShowPresetComment({});
}

void SoundStore::SelectFirstPreviewPreset()
{
    if (mPresetList == nullptr)
        return;
    // JUCE expects a component to be showing when it grabs the focus. An empty list still takes
    // the focus, but no row is chosen.
    if (mPresetList->isShowing())
        mPresetList->grabKeyboardFocus();
    if (mPresetList->GetRows().empty())
        return;
    // SetSelection marks the row; the audition and the comment come from the OnRowAction call
    // after it.
    mPresetList->SetSelection({0}, true);
    OnRowAction(0, 1);
}

void SoundStore::ShowStorePresetRows(const std::vector<StorePresetRow>& presets)
{
    if (mPresetList != nullptr)
    {
        std::vector<StoreResultListRow> rows;
        for (const StorePresetRow& row : presets)
        {
            StoreResultListRow r;
            // Copies the controller's data into the base part of the list's row type; whatever the
            // list row adds keeps its defaults.
            static_cast<StorePresetRow&>(r) = row;
            rows.push_back(std::move(r));
        }
        mPresetList->SetRows(std::move(rows));
    }
}

void SoundStore::OnCurrentPackChanged()
{
    // A pack made current is announced (its page comes up); a pack given up
    // only empties the preset area.
    if (mStoreController.GetCurrentPackName().empty())
        ClearPackPresetArea();
    else
        ResetPackPresetList();
}

int32_t SoundStore::GetPreviewRowCount() const
{
    return mPresetList == nullptr ? 0 : static_cast<int32_t>(mPresetList->GetRows().size());
}

int32_t SoundStore::GetSelectedPreviewRow() const
{
    return mPresetList == nullptr ? -1 : mPresetList->GetSelectedRow();
}

// The selection isn't assumed to be in row order, so the smallest index is taken: with 4 and 2
// selected the result is 2. An empty selection gives -1, which also keeps min_element from being
// dereferenced at the end.
int32_t SoundStore::GetFirstMarkedPreviewRow() const
{
    if (mPresetList == nullptr || mPresetList->GetSelection().empty())
        return -1;
    const std::vector<int>& marked = mPresetList->GetSelection();
    return *std::min_element(marked.begin(), marked.end());
}

// Marks the row and shows its comment but does not audition it, unlike SelectPreviewPresetByName,
// which goes through OnRowAction.
void SoundStore::SelectPreviewRow(int32_t row)
{
    if (mPresetList == nullptr)
        return;
    mPresetList->SetSelection({row}, true);
    if (mPresetComment != nullptr)
        ShowPresetComment(mStoreController.GetPresetComment(mPresetList->GetRow(row).filePath));
}

StorePresetRow SoundStore::GetPreviewRow(int32_t row) const
{
    return mPresetList == nullptr ? StorePresetRow() : static_cast<StorePresetRow>(mPresetList->GetRow(row));
}

// Names are compared exactly, case included. When several rows share a name the first is chosen,
// and an unknown name leaves the selection as it was.
void SoundStore::SelectPreviewPresetByName(const std::string& name)
{
    if (mPresetList == nullptr)
        return;
    const std::vector<StoreResultListRow>& rows = mPresetList->GetRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].presetName == name)
        {
            mPresetList->SetSelection({static_cast<int>(i)}, true);
            OnRowAction(static_cast<int>(i), 1);
            return;
        }
}

void SoundStore::OnRowAction(int row, int action)
{
    if (mPresetList == nullptr || action == ResultList::kDoubleClick)
        return;
    const StoreResultListRow r = mPresetList->GetRow(row);
    // A row that isn't allowed, or has no file, is not auditioned, but its comment is still looked
    // up below.
    if (r.allowed && !r.filePath.empty())
        mStoreController.AuditionPreset(r.filePath);
    if (mPresetComment != nullptr)
        ShowPresetComment(mStoreController.GetPresetComment(r.filePath));
}

void SoundStore::OnSortChanged(int column, int64_t choice, bool descending)
{
    (void)choice;
    // The header reports descending while the controller takes ascending, hence the negation. The
    // order is set before the list is updated, which would otherwise come in the old order.
    mStoreController.SetPresetSort(column, !descending);
    mStoreController.UpdateStorePresetList();
}

void SoundStore::OnHoveredRowChanged(int row)
{
    if (mPresetComment == nullptr || mPresetList == nullptr)
        return;
    // A row of -1 means that none is hovered. The comment then falls back to the first selected
    // row, or is cleared when nothing is selected, so that it doesn't stay on a row the pointer
    // has left.
    if (row >= 0)
        ShowPresetComment(mStoreController.GetPresetComment(mPresetList->GetRow(row).filePath));
    else if (mPresetList->GetSelection().empty())
        ShowPresetComment({});
    else
        ShowPresetComment(mStoreController.GetPresetComment(mPresetList->GetRow(mPresetList->GetSelection().front()).filePath));
}

void SoundStore::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    // Goes through the addresses of the members, because a loop over copies would null the copies
    // and leave the members dangling.
    for (Badge* badge : {&mNewPacksPanelBadge, &mNewFreePacksBadge, &mNewPacksToolbarBadge})
        if (*badge == component)
            *badge = nullptr;
}

// An empty text hides the container, so callers pass {} to take the comment away. The box and its
// container are tested separately, as either may be absent.
void SoundStore::ShowPresetComment(const std::string& text)
{
    if (mPresetComment != nullptr)
    {
        mPresetComment->SetText(text);
        mPresetComment->repaint();
    }
    if (mPresetCommentContainer != nullptr)
        mPresetCommentContainer->setVisible(!text.empty());
}

// Unlike the "FilterBanks" slot, this clears the search text without asking for a list update.
void SoundStore::OnStoreClosed()
{
    // The lists search no more once the store shows again.
    mStoreController.SetSearchText({});
    if (mSearchBar != nullptr)
    {
        mSearchBar->SetText({});
        mSearchBar->setVisible(true);
    }
    mShowNoResults(0);
    mNoResultsMessage(std::string());
}

} // namespace Korvane::JuceKorvaneLib
