/*
 * Runs the preset browser page by linking named GUI components and the toolkit's signals and slots
 * to the browser controller and its preset database. Slots and component events change the filters
 * or the model's query state, and UpdatePresetList then refreshes the list, whose rows are made
 * from the model's entries. Row i stands for entry i, and selecting, loading and liking rely on
 * that. The constructor needs an existing controller, UpdateAfterChildrenLoading binds the
 * components, and InitAfterAllGUILoaded then sends the first state to the GUI. The database and
 * nearly all components may be null, so methods test them before use.
 */
#include "jucekorvanelib/Preset/PresetBrowser.h"

#include <algorithm>
#include <stdexcept>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/presettoolbar/ProductLinks.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartSearchBarPresetBrowser.h"
#include "jucekorvanelib/widgets/text/SmartSearchBar.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Thrown by the constructor and by UpdateResultListToCurrentPreset when the manager has no
// controller.
constexpr const char* kNoBrowserController = "The preset Browser Controller hasn't been created yet";

// A filter or page button of the browser as the keyboard's browse tree
// presses it: a click, as the mouse would.
class BrowseButton : public IBrowseButton
{
public:
    explicit BrowseButton(Button& button) : mButton(&button) {}
    bool IsOn() const override { return mButton != nullptr && mButton->GetToggleState(); }
    void SetOn(bool on) override
    {
        if (mButton != nullptr)
            mButton->SetToggleState(on);
    }
    void Press() override
    {
        if (mButton != nullptr)
            mButton->Invoke<void()>("SimulateMouseClick");
    }

private:
    // JUCE sets this pointer to null when the button is deleted. A browse tree still holding this
    // object then reads "off" and presses nothing.
    juce::Component::SafePointer<Button> mButton;
};

// The sort code of the third column's choice: designer, bank, instrument;
// none for a choice the header does not offer.
int32_t ThirdColumnSortCode(int64_t choice)
{
    // The codes do not follow the order of the choices: choice 1 gives 5 and choice 2 gives 4.
    // Together with 1 for the name, 2 for the type and 6 for featured they are the values of
    // sortColumn and secondarySortColumn.
    switch (choice) {
    case 0: return 3;
    case 1: return 5;
    case 2: return 4;
    default: return 0;
    }
}

}  // namespace

PresetBrowser::PresetBrowser(const std::string& title, IPresetManager& manager)
    : SmartComponent(title), ISmartComponentListener(title + "_Listener"), mManager(manager)
{
    // Checked first because the methods below, the destructor included, use mController without
    // testing it. A throw here means no browser exists and its destructor does not run.
    mController = mManager.FindPresetBrowserController();
    if (mController == nullptr)
        throw std::runtime_error(kNoBrowserController);
    // May be null. The browser then still registers its signals and slots, but
    // UpdateAfterChildrenLoading binds nothing.
    mDatabase = PresetsResultList::FindDatabaseController(mController);
    // All filter panels start closed. Whether a panel is open is held twice, in the controller and
    // in each list's isShown, so both are cleared, and the matching names are worked out after
    // each step.
    for (int32_t p = 0; p < PresetBrowserController::kFilterPanelCount; ++p)
        mController->SetFilterPanelShown(static_cast<PresetBrowserController::FilterPanel>(p), false);
    mController->RecomputeMatchingNames();
    if (mDatabase != nullptr) {
        for (int32_t p = 0; p < PresetBrowserController::kFilterPanelCount; ++p)
            if (SmartFilledController* c = PanelController(p))
                c->isShown = false;
        mDatabase->UpdateSmartFilledMatchingNames();
    }

    // Each signal is registered with the address of its member, so emitting the member reaches
    // what is connected under the name. Name and signature are the contract with the GUI.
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

    // Every slot is called from the toolkit's event dispatch: what it throws
    // is logged there and goes no further.
    const auto guarded = [this](const char* name, std::function<void()> body) {
        // The wrapper keeps name as a bare pointer, so callers must pass string literals; body is
        // copied into the wrapper and may be a temporary.
        return [this, name, body] { Guard(name, body); };
    };
    // The preset is chosen by its row index alone; the name that comes with the signal is ignored.
    RegisterSlot<void(const std::string&, int)>("SetSelectedPreset", [this](const std::string&, int index) {
        Guard("SetSelectedPreset", [&] {
            if (mDatabase == nullptr)
                return;
            mDatabase->SwitchToFilterMode(true);
            mDatabase->LoadPreset(index);
        });
    });
    RegisterSlot<void()>("ClearAllFilters", guarded("ClearAllFilters", [this] { ClearAllFilters(); }));
    RegisterSlot<void()>("UpdateSearchBar", guarded("UpdateSearchBar", [this] { UpdateSearch(); }));
    RegisterSlot<void()>("UpdateResultListToCurrentPreset", guarded("UpdateResultListToCurrentPreset", [this] {
                             // OnSelectionChanged sets this flag while it emits
                             // ResultListSelectionChanged. If that signal leads back here,
                             // selecting the row again from inside the user's own selection would
                             // disturb it, so the call ends at once.
                             if (mEmittingSelection)
                                 return;
                             UpdateResultListToCurrentPreset();
                             mNewPresetToDisplay({}, 0);
                         }));
    RegisterSlot<void(const std::string&)>("SelectPackInBrowser", [this](const std::string& pack) {
        Guard("SelectPackInBrowser", [&] { SelectPack(pack, true); });
    });
    RegisterSlot<void(const std::string&)>("SelectVariation", [this](const std::string& name) {
        Guard("SelectVariation", [&] {
            if (mDatabase != nullptr)
                mDatabase->SelectVariation(name);
        });
    });
    RegisterSlot<void()>("ScrollToCurrentPresetOnResultList", guarded("ScrollToCurrentPresetOnResultList", [this] {
                             if (mDatabase != nullptr)
                                 SelectRow(mDatabase->GetModel().GetCurrentIndex(), true);
                         }));
    RegisterSlot<void(int)>("SetRandomPresetMode", [this](int value) {
        Guard("SetRandomPresetMode", [&] {
            if (mDatabase == nullptr)
                return;
            // The order is set before the list is refreshed, so that the refreshed list already
            // follows it.
            mDatabase->SetRandomOrder(value > 0);
            mDatabase->UpdatePresetList(true, true);
        });
    });
    RegisterSlot<void()>("SwitchToFilterModePreset", guarded("SwitchToFilterModePreset", [this] {
                             if (mDatabase != nullptr)
                                 mDatabase->SwitchToFilterMode(true);
                         }));
    // The page slots from here on close the panels first and then change the list mode. The second
    // argument of SetListMode says whether the filters are kept.
    RegisterSlot<void()>("SetHomeMode", guarded("SetHomeMode", [this] {
                             ClosePanels();
                             SetListMode(kAllPresets, true);
                         }));
    RegisterSlot<void()>("SetExploreMode", guarded("SetExploreMode", [this] {
                             ClosePanels();
                             // While the home page button is on, the list mode stays as it is.
                             // Otherwise all presets are listed, and the filters are kept only
                             // when the sound banks button is on.
                             if (mHomePageButton == nullptr || !mHomePageButton->GetToggleState())
                                 SetListMode(kAllPresets,
                                             mSoundBanksButton != nullptr && mSoundBanksButton->GetToggleState());
                         }));
    RegisterSlot<void()>("SetLikedMode", guarded("SetLikedMode", [this] {
                             ClosePanels();
                             SetListMode(kLikedPresets, true);
                         }));
    RegisterSlot<void()>("SetTagsMode", guarded("SetTagsMode", [this] {
                             ClosePanels();
                             SetListMode(kTagPresets, true);
                         }));
    RegisterSlot<void(int)>("ToggleUserMode",
                            [this](int on) { Guard("ToggleUserMode", [&] { SetUserFilter(on != 0); }); });
    RegisterSlot<void()>("SelectFirstPreset", guarded("SelectFirstPreset", [this] {
                             if (mDatabase == nullptr)
                                 return;
                             mDatabase->SwitchToFilterMode(true);
                             mDatabase->LoadPreset(0);
                         }));
    RegisterSlot<void()>("FocusResultList", guarded("FocusResultList", [this] {
                             if (mDatabase != nullptr)
                                 mDatabase->UpdatePresetList(true, true);
                             FocusResultList();
                         }));
    RegisterSlot<void(int)>("FocusSearchBar",
                            [this](int all) { Guard("FocusSearchBar", [&] { GiveSearchBarFocus(all != 0); }); });
    RegisterSlot<void(int)>("HandleTabSwitch", [this](int tab) { Guard("HandleTabSwitch", [&] { ShowTab(tab); }); });
    // The six filter slots need no Guard of their own, as SetFilterVisible guards its whole body.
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
    RegisterSlot<void(const std::string&)>("SetCurrentTag", [this](const std::string& tag) {
        Guard("SetCurrentTag", [&] {
            if (mTagTitle != nullptr) {
                // Only the liked playlist gets the suffix: "Liked" shows as "Liked Presets", while
                // a tag "Warm" shows as "Warm".
                mTagTitle->SetText(tag + (tag == kLikedPlaylistName ? " Presets" : ""));
                mTagTitle->repaint();
            }
            if (mDatabase != nullptr) {
                mDatabase->SetCurrentTag(tag);
                // The tag is stored in any mode, but the list depends on it only on the tag page,
                // so other pages are not refreshed for it.
                if (GetListMode() == kTagPresets)
                    mDatabase->UpdatePresetList(true, true);
                mDatabase->NotifyTagChanged();
            }
        });
    });
    RegisterSlot<void(const std::string&)>("SelectMidiController", [this](const std::string& name) {
        Guard("SelectMidiController", [&] { mManager.SelectMidiController(name); });
    });
    // The stage view: shown and hidden through the controller, which keeps
    // it for the host state and tells the GUI ("StageViewShown", 1 or 0).
    RegisterSignal<void(int)>("StageViewShown", &mStageViewShown);
    RegisterSlot<void()>("ShowStageView", guarded("ShowStageView", [this] { mController->ShowStageView(true); }));
    RegisterSlot<void()>("HideStageView", guarded("HideStageView", [this] { mController->ShowStageView(false); }));
    // The listener is registered under this browser's address and captures it, so the destructor
    // must remove it.
    mController->SetStageViewListener(this, [this](bool shown) { mStageViewShown(shown ? 1 : 0); });
}

PresetBrowser::~PresetBrowser()
{
    // Goes first, so that the controller can no longer call into a browser that is being
    // destroyed.
    mController->RemoveStageViewListener(this);
    for (SmartComponent* child : {static_cast<SmartComponent*>(mClearSearchButton),
                                  static_cast<SmartComponent*>(mMessageButton), mGridFilterPanel, mAnimatedFilterPanel})
        // A child already gone has made this listener forget it.
        if (child != nullptr && IsWatching(child))
            child->RemoveListener(static_cast<ISmartComponentListener*>(this));
    if (mResultList != nullptr)
        mResultList->RemovePresetListener(this);
    if (mResultHeader != nullptr)
        mResultHeader->RemoveHeaderListener(this);
    // mBound is true only for the browser that took hold of the database. One that found another
    // browser already shown leaves that browser's binding alone.
    if (mDatabase != nullptr && mBound) {
        // The tree no longer presses this browser's buttons.
        mDatabase->SetBrowseButtons({});
        // Rebuilt after the buttons were emptied, because the old ones point to wrappers that
        // mBrowseButtons deletes along with this browser.
        mDatabase->BuildBrowseTree();
        mController->SetBrowserShown(false);
        mDatabase->clearBrowserComponent();
    }
    // Another browser may have registered itself since; only this browser's own entry is cleared.
    if (mController->GetBrowserComponent() == this)
        mController->SetBrowserComponent(nullptr);
}

SmartFilledController* PresetBrowser::PanelController(int32_t panel) const
{
    // The result is null without a database and for an unknown panel number, so callers that loop
    // over kFilterPanelCount test each result.
    if (mDatabase == nullptr)
        return nullptr;
    switch (panel) {
    case PresetBrowserController::kVariationsPanel: return &mDatabase->GetVariationsController();
    case PresetBrowserController::kTypesPanel: return &mDatabase->GetTypesController();
    case PresetBrowserController::kCharacteristicsPanel: return &mDatabase->GetCharacteristicsController();
    case PresetBrowserController::kPacksPanel: return &mDatabase->GetPacksController();
    case PresetBrowserController::kDesignersPanel: return &mDatabase->GetDesignersController();
    case PresetBrowserController::kArtistsPanel: return &mDatabase->GetArtistsController();
    default: return nullptr;
    }
}

Button* PresetBrowser::PanelButton(int32_t panel) const
{
    // Variations and designers fall to the default and give null; closing those panels in
    // SetFilterVisible moves no keyboard focus.
    switch (panel) {
    case PresetBrowserController::kTypesPanel: return mTypesButton;
    case PresetBrowserController::kCharacteristicsPanel: return mCharacteristicsButton;
    case PresetBrowserController::kPacksPanel: return mPacksButton;
    case PresetBrowserController::kArtistsPanel: return mArtistsButton;
    default: return nullptr;
    }
}

void PresetBrowser::SetFilterVisible(int32_t panel, int shown)
{
    Guard("SetFilterVisible", [&] {
        // The controller's flag is set even without a database; the list's own isShown follows
        // below, where a missing list ends the work.
        mController->SetFilterPanelShown(static_cast<PresetBrowserController::FilterPanel>(panel), shown > 0);
        mController->RecomputeMatchingNames();
        SmartFilledController* c = PanelController(panel);
        if (c == nullptr)
            return;
        if (shown != 0) {
            // Only one filter list is open at a time, so opening one first closes all of them, the
            // requested one included.
            for (int32_t p = 0; p < PresetBrowserController::kFilterPanelCount; ++p)
                if (SmartFilledController* other = PanelController(p))
                    other->isShown = false;
            mDatabase->UpdateSmartFilledMatchingNames();
        } else if (Button* b = PanelButton(panel); b != nullptr && b->isShowing()) {
            // Closing a panel hands the keyboard back to the button that belongs to it, provided
            // the button is on screen.
            b->grabKeyboardFocus();
        }
        // When opening, the loop above has just cleared this flag, so before is false and the
        // names are worked out a second time, now with this list open. When closing, the flag just
        // drops and nothing is worked out again.
        const bool before = c->isShown;
        c->isShown = shown != 0;
        if (!before && c->isShown)
            mDatabase->UpdateSmartFilledMatchingNames();
    });
}

// ------------------------------------------------------------------ set-up

void PresetBrowser::FindChildComponents()
{
    // The cast gives null both for a missing component and for one of another type, so a GUI may
    // leave these buttons out.
    const auto button = [this](const char* name) { return dynamic_cast<Button*>(GetChild(name, true)); };
    mClearSearchButton = button("clear_searchbar_button");
    if (mClearSearchButton != nullptr)
        static_cast<SmartComponent*>(mClearSearchButton)->AddListener(static_cast<ISmartComponentListener*>(this));
    mResultList = dynamic_cast<PresetBrowserResultList*>(GetChild("PRL Body", true));
    // The result list is the one component the browser cannot do without. The throw comes before
    // mBound is set, so the destructor will not undo a binding that never happened.
    if (mResultList == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    mResultList->AddPresetListener(this);
    mResultHeader = dynamic_cast<PresetBrowserResultListHeader*>(GetChild("PRL Header", true));
    if (mResultHeader != nullptr)
        mResultHeader->AddHeaderListener(this);
    mMessageButton = button("PRL Message");
    if (mMessageButton != nullptr)
        static_cast<SmartComponent*>(mMessageButton)->AddListener(static_cast<ISmartComponentListener*>(this));
    mSearchBar = dynamic_cast<SmartSearchBar*>(GetChild("searchbar", true));
    mLikedButton = button("Liked Sounds Button");
    if (mLikedButton != nullptr)
        mLikedButton->SetAccessibilityTexts("Liked presets", "Opens the liked presets tab", {}, false);
    mAllSoundsButton = button("All Sounds Button");
    mSoundBanksButton = button("Browser Sound Banks Button");
    mHomePageButton = button("Home Page Button");
    mHomePanel = GetChild("Home Panel", true);
    mUserFilterButton = button("User Filter Button");
    mTagTitle = GetChild("Browse Panel Title Current Tag", true);
    mGridFilterPanel = GetChild("Grid Filter Panel", true);
    mAnimatedFilterPanel = GetChild("Animated Filter Panel", true);
    // Listening to the two panels lets Escape pressed in them reach onSmartComponentEscapeKey.
    for (SmartComponent* panel : {mGridFilterPanel, mAnimatedFilterPanel})
        if (panel != nullptr)
            panel->AddListener(static_cast<ISmartComponentListener*>(this));
    mVariationsButton = button("Variations Filter Button");
    mTypesButton = button("Types Filter Button");
    mCharacteristicsButton = button("Characteristics Filter Button");
    mPacksButton = button("Packs Filter Button");
    mArtistsButton = button("Artists Filter Button");
    // ShowTab shows and hides these buttons together and skips those that are null. The artists
    // button joins them only in sound design mode.
    mFilterButtons = {mTypesButton, mVariationsButton, mCharacteristicsButton, mPacksButton};
    if (mManager.IsSoundDesignMode())
        mFilterButtons.insert(mArtistsButton);
}

void PresetBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // These two are listened to even when there is no database or another browser is already
    // bound, as the binding below is skipped in those cases.
    for (const char* name : {"filter_button", "sort_button"})
        if (SmartComponent* c = GetChild(name, true))
            c->AddListener(static_cast<ISmartComponentListener*>(this));
    // Without a preset database there is nothing to bind; a controller that
    // has a browser already keeps it.
    if (mDatabase == nullptr || mController->IsBrowserShown())
        return;
    FindChildComponents();
    // Set once the mandatory components have been found, and read by the destructor and by
    // InitAfterAllGUILoaded.
    mBound = true;
    mDatabase->setBrowserComponent(this, this);
    SetTextValue(mController->GetBrowserText(), mDatabase->GetKeyboardOptions().browserFlag);
    SetValueHolder(mController->GetBrowserValue());
    // The controller's MIDI notices reach the GUI through this browser.
    mController->SetBrowserComponent(this);
    // Needs the button members that FindChildComponents has just filled.
    GiveBrowseButtons();
    // The page of the liked presets comes back with the host's state.
    mDatabase->GetModel().GetQueryState().listMode = mController->GetViewMode() == 1 ? kLikedPresets : kAllPresets;
    ShowListMode(mDatabase->GetModel().GetQueryState().listMode);
    mController->ApplyResultListPreferences();
    mController->SetBrowserShown(true);
    mDatabase->UpdatePresetList(true, true);
    // Only the first two columns go back to their first choice. The third is left alone, as its
    // choice is a preference kept between runs.
    for (size_t i = 0; i < 2; ++i)
        ResetResultColumn(i);
}

void PresetBrowser::SetTextValue(const std::string& text, bool flag)
{
    mTextValue = text;
    mFlagValue = flag;
}

void PresetBrowser::GiveBrowseButtons()
{
    // mBrowseButtons owns the wrappers and the database gets bare pointers to them. Once this has
    // cleared the old wrappers, SetBrowseButtons below must replace the pointers before anything
    // uses them.
    mBrowseButtons.clear();
    const auto wrap = [this](Button* button) -> IBrowseButton* {
        // A button the GUI lacks is passed on as null rather than as a wrapper around nothing.
        if (button == nullptr)
            return nullptr;
        mBrowseButtons.push_back(std::make_unique<BrowseButton>(*button));
        return mBrowseButtons.back().get();
    };
    BrowseButtons buttons;
    // The tree's names differ from the buttons' names: instruments are chosen with the variations
    // button, styles with characteristics and banks with packs.
    buttons.instruments = wrap(mVariationsButton);
    buttons.types = wrap(mTypesButton);
    buttons.styles = wrap(mCharacteristicsButton);
    buttons.banks = wrap(mPacksButton);
    buttons.liked = wrap(mLikedButton);
    mDatabase->SetBrowseButtons(buttons);
    // The keyboard's categories, each tied to its button here.
    mDatabase->BuildBrowseTree();
}

void PresetBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The missing-files message needs the popup: a GUI without it does not build.
    mMessagePopup = mShared != nullptr
                        ? mShared->GetRequiredComponentAs<MessagePopup>("MessagePopup", GetComponentName(),
                                                                        "PresetBrowser")
                        : DeclarativeUI::SShared::GetRequiredComponentAs<MessagePopup>("MessagePopup", "PresetBrowser",
                                                                                       "shows the missing-files message");
    if (auto* shot = dynamic_cast<SmartComponent*>(DeclarativeUI::SShared::Find("Info Beauty Shot")))
        shot->SetImage("bg-image", "__SHARED__/images/hx8_images/bmp/__SIZE__/instruments/Quirvel.png", true);
    mManager.SetReservedParam11(1.0f);
    if (mDatabase != nullptr && mBound) {
        // Reapplying the open state may mark lists as shown, so their flags are cleared again
        // afterwards and the matching names worked out for closed lists.
        mDatabase->ReapplyFilterPanelsOpenState();
        for (int32_t p = 0; p < PresetBrowserController::kFilterPanelCount; ++p)
            if (SmartFilledController* c = PanelController(p))
                c->isShown = false;
        mDatabase->UpdateSmartFilledMatchingNames();
    }
    // The current state is sent now because the components that react to these signals exist only
    // once the whole GUI has loaded.
    mChangeMidiController(mController->GetMidiControllerName());
    // A state restored with the stage view shown opens it in the new editor.
    mStageViewShown(mController->IsStageViewShown() ? 1 : 0);
    mShowLinkMidiControllerBtn(mController->IsLinkMidiControllerButtonShown() ? 1 : 0);
    mChangeMidiFocusBtnState(static_cast<int>(mController->GetMidiFocusState()));
}

bool PresetBrowser::IsStorePackPageClosed() const
{
    mManager.NotifyBrowserEvent();
    // False in one case only: the controller has a sound store and its pack panel is shown.
    // Without a store the page counts as closed.
    const auto* store = dynamic_cast<const SoundStoreController*>(mController);
    return !(store != nullptr && store->GetSoundStore() != nullptr && store->GetSoundStore()->IsPackPanelShown());
}

void PresetBrowser::SetLikedFilter(bool on)
{
    // Switching the filter on opens the liked page; switching it off opens the explore page
    // through RefreshVisibleState, not the page shown before.
    if (on) {
        mOpenGuiPageLiked();
        return;
    }
    RefreshVisibleState();
}

void PresetBrowser::RefreshVisibleState()
{
    // Set before the signal, because the page change may ask for search bar focus while it runs.
    // GiveSearchBarFocus uses the flag up and ignores that one request.
    skipSearchFocus = IsBrowserVisible();
    mOpenGuiPageExplore();
}

void PresetBrowser::ShowResultColumnChoice(size_t choice)
{
    // The header tells the browser of the choice, which sorts and lists
    // accordingly.
    if (mResultHeader == nullptr || mResultHeader->GetColumns().size() < 3)
        return;
    // A kept choice may no longer be offered. With three choices, 2 is accepted and 5 falls back
    // to 0.
    const size_t offered = mResultHeader->GetColumns()[2].choices.size();
    mResultHeader->ResetColumns(choice < offered ? static_cast<int>(choice) : 0);
}

void PresetBrowser::SwitchOnFavoritesFirst()
{
    // Without the header or its button nothing is switched, not even the model's favourites-first
    // state.
    Button* button = mResultHeader != nullptr ? mResultHeader->GetFavoritesButton() : nullptr;
    if (button == nullptr)
        return;
    button->SetToggleState(true);
    mResultHeader->NotifyFavoritesToggled(true, false);
}

void PresetBrowser::SwitchOnFeaturedFirst()
{
    Button* button = mResultHeader != nullptr ? mResultHeader->GetFeaturedButton() : nullptr;
    if (button == nullptr)
        return;
    button->SetToggleState(true);
    mResultHeader->NotifyFeaturedToggled(true, false);
}

// ------------------------------------------------------------------ rows

std::string PresetBrowser::FormatPresetTypeText(const PresetListEntry& entry) const
{
    // For type "Bass", subtype "Acid" gives "Acid", an empty subtype gives "Bass", and the subtype
    // "Other" gives "Other Bass", since "Other" alone would not say of what.
    const PresetDataId& id = entry.identity;
    std::string text = id.mSubtype.empty() ? id.mType : id.mSubtype;
    if (id.mSubtype == "Other")
        text = "Other " + id.mType;
    // Sorted by type, the row shows both levels, "Bass > Acid", so the order of the rows can be
    // followed. This replaces whichever shorter text was chosen above.
    if (mDatabase != nullptr && mDatabase->GetModel().GetQueryState().sortColumn == 2)
        text = id.mType + " > " + id.mSubtype;
    return text;
}

void PresetBrowser::FillResultRows(std::vector<SBrowserRow>& rows) const
{
    rows.clear();
    if (mDatabase == nullptr)
        return;
    const auto& entries = mDatabase->GetModel().GetEntries();
    rows.reserve(entries.size());
    // Stays 0, the designer, when the header is missing or has fewer than three columns.
    int64_t third = 0;
    if (mResultHeader != nullptr && mResultHeader->GetColumns().size() >= 3)
        third = mResultHeader->GetColumns()[2].choice;
    // Each entry gives exactly one row, in order. Skipping one here would shift the rows against
    // the entries, and clicks would load the wrong preset.
    for (const PresetListEntry& e : entries) {
        SBrowserRow row;
        row.texts[0] = e.identity.mName;
        row.texts[1] = FormatPresetTypeText(e);
        // The meaning of the third column matches ThirdColumnSortCode: 1 shows the bank, 2 the
        // instrument and anything else the designer. A change to one must be made to the other.
        row.texts[2] = third == 1   ? e.identity.mPack
                       : third == 2 ? mDatabase->GetInstrumentName(e.identity)
                                    : e.identity.mSoundDesigner;
        row.multi = e.identity.IsDualPartMulti();
        row.liked = e.identity.mIsFavorite;
        row.featured = e.featured;
        rows.push_back(std::move(row));
    }
}

void PresetBrowser::ShowResults(const std::vector<PresetListEntry>& entries)
{
    if (mResultList == nullptr)
        return;
    // The rows are built from the model's entries, while the entries passed in give only the
    // count. The caller must therefore pass the model's current list.
    std::vector<SBrowserRow> rows;
    FillResultRows(rows);
    mResultList->SetRows(std::move(rows));
    if (mResultHeader != nullptr)
        mResultHeader->SetResultCounts(0, static_cast<int>(entries.size()));
}

int32_t PresetBrowser::GetSelectedRowCount() const
{
    // This is the raw size of the selection. GetSelectedRows may return fewer, as it drops
    // duplicates and rows outside the list.
    return mResultList != nullptr ? static_cast<int32_t>(mResultList->GetSelection().size()) : 0;
}

std::vector<int32_t> PresetBrowser::GetSelectedRows() const
{
    std::vector<int32_t> rows;
    if (mResultList == nullptr)
        return rows;
    for (const int row : mResultList->GetSelection())
        if (row >= 0 && row < mResultList->GetNumRows())
            rows.push_back(static_cast<int32_t>(row));
    // In list order, whatever order the rows were picked in.
    std::sort(rows.begin(), rows.end());
    // std::unique removes only neighbouring duplicates, so it depends on the sort before it: rows
    // 5, 2, 5 become 2, 5.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void PresetBrowser::SetRowFavorite(const PresetDataId& identity, bool liked)
{
    if (mResultList == nullptr || mDatabase == nullptr)
        return;
    // Row i shows entry i: the first entry of that preset takes the heart.
    const auto& entries = mDatabase->GetModel().GetEntries();
    // The loop stops at the shorter of the two, since the model may already hold more entries than
    // the list has rows.
    for (size_t i = 0; i < entries.size() && static_cast<int>(i) < mResultList->GetNumRows(); ++i) {
        const PresetDataId& shown = entries[i].identity;
        if (shown.mName == identity.mName && shown.mPack == identity.mPack &&
            shown.mInstrumentId == identity.mInstrumentId) {
            // This changes only the heart on screen; the stored flag and the entry's identity are
            // not touched here.
            mResultList->SetRowLiked(static_cast<int>(i), liked);
            return;
        }
    }
}

void PresetBrowser::ShowSteppedRow(int32_t index, float remainder)
{
    (void)remainder;
    // The stepped row is shown selected before it loads.
    if (mResultList != nullptr && index >= 0 && index < mResultList->GetNumRows())
        SelectRow(index, true);
}

void PresetBrowser::SelectRow(int32_t index, bool scroll)
{
    if (mResultList == nullptr)
        return;
    // A negative index clears the selection, and the header then counts 0 selected presets instead
    // of 1.
    mResultList->SetSelection(index < 0 ? std::vector<int>{} : std::vector<int>{index}, scroll);
    if (mResultHeader != nullptr && mDatabase != nullptr)
        mResultHeader->SetResultCounts(index < 0 ? 0 : 1,
                                       static_cast<int>(mDatabase->GetModel().GetEntries().size()));
}

void PresetBrowser::ClearResultSelection(int32_t entries)
{
    // The number of entries comes from the caller, so the header can be brought up to date without
    // asking the database.
    if (mResultList != nullptr)
        mResultList->SetSelection(std::vector<int>{});
    if (mResultHeader != nullptr)
        mResultHeader->SetResultCounts(0, entries);
}

void PresetBrowser::UpdateResultListToCurrentPreset()
{
    if (mManager.FindPresetBrowserController() == nullptr)
        throw std::runtime_error(kNoBrowserController);
    if (mDatabase == nullptr || mResultList == nullptr)
        return;
    PresetBrowserModel& model = mDatabase->GetModel();
    const auto& entries = model.GetEntries();
    const PresetDataId current = mManager.GetCurrentPreset().mId;
    // The key is compared with the path of the entries, so two presets of the same name stay
    // apart.
    const std::string key = mDatabase->GetCurrentPresetKey();
    // A playlist's preset is not the list's, nor is a state the host
    // restored once it was changed.
    const bool restoredAndModified = current.mExtraFlag && mManager.IsModified();
    // Remains -1 when the preset should not or cannot be shown in the list; SelectRow then clears
    // the selection.
    int32_t row = -1;
    if (current.mPlaylistPreset == 0 && !restoredAndModified && !key.empty()) {
        // The row the model calls current is tried before any search. This saves the scan, and if
        // a path were listed twice the row already in use would be kept.
        const int32_t selected = model.GetCurrentIndex();
        if (selected >= 0 && static_cast<size_t>(selected) < entries.size() &&
            entries[static_cast<size_t>(selected)].path == key) {
            row = selected;
        } else {
            // With banks picked in the filter, a preset of another bank is
            // not looked for.
            const std::vector<std::string> packs = mDatabase->GetPacksController().GetSelectedItems();
            // No picked banks means no restriction. Otherwise the scan runs only if the current
            // preset's pack is among them.
            if (packs.empty() || std::find(packs.begin(), packs.end(), current.mPack) != packs.end())
                for (size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].path == key) {
                        row = static_cast<int32_t>(i);
                        break;
                    }
        }
    }
    if (mResultHeader != nullptr)
        mResultHeader->SetResultCounts(0, static_cast<int>(entries.size()));
    // Called for -1 as well, so that a row left from an earlier preset does not stay selected.
    SelectRow(row, mDatabase->ScrollsToCurrentRow());
    if (row == -1)
        return;
    // A preset without an instrument is selected on screen but does not become the model's current
    // preset.
    if (current.mInstrumentId != 0) {
        model.SetCurrentPreset(current, key, row);
        // -1 drops any index still waiting, now that the model's current row is settled.
        model.SetPendingIndex(-1);
    }
}

void PresetBrowser::OnResultListSelectionChanged()
{
    if (mResultList == nullptr)
        return;
    OnSelectionChanged(mResultList->GetSelection());
}

void PresetBrowser::OnSelectionChanged(const std::vector<int>& rows)
{
    // The controller reads the list's selected rows when it needs them.
    mManager.NotifyBrowserEvent();
    // The header counts the rows as passed in, against all entries of the model.
    if (mResultHeader != nullptr && mDatabase != nullptr)
        mResultHeader->SetResultCounts(static_cast<int>(rows.size()),
                                       static_cast<int>(mDatabase->GetModel().GetEntries().size()));
    mNewPresetToDisplay({}, 0);
    // Raised just around the emit, so the slot UpdateResultListToCurrentPreset, if the signal
    // leads there, returns without touching the selection being reported.
    mEmittingSelection = true;
    mResultListSelectionChanged();
    mEmittingSelection = false;
}

void PresetBrowser::OnRowAction(int row, int action)
{
    // Every action except a double click loads the row.
    if (action == ResultList::kDoubleClick || mDatabase == nullptr)
        return;
    Guard("OnPresetClicked", [&] {
        // If nothing was loaded, no usage event is recorded and the search bar is not told of a
        // choice. The event describes the model's current preset, so it has to follow the load.
        if (!mDatabase->LoadPreset(row))
            return;
        mManager.AddUsageEvent("Preset", "Clicked", mDatabase->GetModel().GetCurrentPreset().ToJson(), 1);
        if (auto* bar = dynamic_cast<SmartSearchBarPresetBrowser*>(mSearchBar))
            bar->SetPresetChosen(true);
    });
}

void PresetBrowser::LikedChanged(const std::unordered_map<int, SBrowserRow>& rows)
{
    if (mDatabase == nullptr)
        return;
    Guard("OnFavoritesChanged", [&] {
        PresetBrowserModel& model = mDatabase->GetModel();
        // Each preset file (a factory preset's edit file) keeps its flag, so
        // a like survives a rebuilt database; the rows go to the database in
        // one statement per flag afterwards.
        std::vector<int64_t> liked;
        std::vector<int64_t> unliked;
        // The map goes from row index to the row with its new heart. An index outside the entries
        // is skipped.
        for (const auto& [index, row] : rows) {
            const auto& entries = model.GetEntries();
            if (index < 0 || static_cast<size_t>(index) >= entries.size())
                continue;
            const PresetListEntry& entry = entries[static_cast<size_t>(index)];
            const int64_t key = entry.key;
            const bool isCurrent = index == model.GetCurrentIndex();
            // The flag is stored preset by preset. A key joins one of the two batches only after
            // this succeeded, so the database takes no like that the preset's file refused.
            if (!mDatabase->SetFavorite(std::to_string(key), row.liked, isCurrent, index, false)) {
                // Nothing was stored: the heart shows the preset's flag again.
                if (mResultList != nullptr)
                    mResultList->SetRowLiked(index, entry.identity.mIsFavorite);
                continue;
            }
            (row.liked ? liked : unliked).push_back(key);
        }
        model.SetFavorites(liked, true);
        model.SetFavorites(unliked, false);
        const auto& state = model.GetQueryState();
        // The list is refreshed only where a like affects it, in the favourites-first order or on
        // the liked page. Elsewhere the rows stay where the user is looking.
        if (state.favoritesFirst || state.listMode == kLikedPresets)
            mDatabase->UpdatePresetList(true, true);
    });
}

// ------------------------------------------------------------------ header

void PresetBrowser::OnColumnChoiceSelected(int column, int64_t choice, bool refresh)
{
    // Only the third column's choice changes what is shown and sorted; choices of other columns
    // are ignored here.
    if (column != 2 || mDatabase == nullptr)
        return;
    const int32_t code = ThirdColumnSortCode(choice);
    auto& state = mDatabase->GetModel().GetQueryState();
    const auto byDesignerPackOrInstrument = [](int32_t c) { return c >= 3 && c <= 5; };
    // The new choice replaces the old one wherever the third column takes part in the sort, first
    // as primary and otherwise as secondary. With the designer (3) as primary, choosing the bank
    // makes it 5. If neither uses that column, only the shown text changes.
    if (byDesignerPackOrInstrument(state.sortColumn))
        state.sortColumn = code;
    else if (byDesignerPackOrInstrument(state.secondarySortColumn))
        state.secondarySortColumn = code;
    // The header's choices are kept from one run to the next.
    mManager.SetPreference(PreferenceKeys::kResultListColumn2Type, static_cast<float>(choice));
    // Refreshed even when no sort code changed, because the rows' third text depends on the
    // choice.
    mDatabase->UpdatePresetList(refresh, true);
}

void PresetBrowser::OnSortChanged(int column, int64_t choice, bool descending)
{
    if (mDatabase == nullptr)
        return;
    auto& state = mDatabase->GetModel().GetQueryState();
    const int32_t code = column == 0 ? 1 : column == 1 ? 2 : ThirdColumnSortCode(choice);
    // Sorts fall into two groups, name or featured on one side and the other columns on the other.
    // The secondary sort holds the latest sort of the opposite group.
    const bool primaryIsNameOrFeatured = state.sortColumn == 1 || state.sortColumn == 6;
    // From name (1) to type (2), name becomes secondary. From type to designer (3), the secondary
    // stays name, as both are in the same group. Back to name, designer becomes secondary. The old
    // primary must be copied before it is overwritten below.
    if (column == 0 ? !primaryIsNameOrFeatured : primaryIsNameOrFeatured) {
        state.secondarySortColumn = state.sortColumn;
        state.secondarySortDescending = state.sortDescending;
    }
    state.sortColumn = code;
    state.sortDescending = descending;
    // A sort by a column ends featured-first and the random order.
    if (mResultHeader != nullptr) {
        if (Button* featured = mResultHeader->GetFeaturedButton(); featured != nullptr && state.featuredFirst) {
            featured->SetToggleState(false);
            mResultHeader->NotifyFeaturedToggled(false, false);
        }
        // Button and database are both reset, so the button does not stay lit while the list is
        // sorted by a column.
        if (mDatabase->IsRandomOrder()) {
            if (Button* random = mResultHeader->GetRandomButton())
                random->SetToggleState(false);
            mDatabase->SetRandomOrder(false);
        }
    }
    state.favoritesFirst = false;
    mDatabase->UpdatePresetList(true, true);
}

void PresetBrowser::FavoritesToggled(bool on, bool refresh)
{
    if (mDatabase == nullptr)
        return;
    mDatabase->GetModel().GetQueryState().favoritesFirst = on;
    mDatabase->UpdatePresetList(refresh, true);
    // Scrolls after the refresh, so that the top of the new order, where the favourites are, comes
    // into view.
    if (on && mResultList != nullptr)
        mResultList->ScrollToRow(0);
    mManager.SetPreference(PreferenceKeys::kResultListFavorites, on ? 1.0f : 0.0f);
}

void PresetBrowser::FeaturedToggled(bool on, bool refresh)
{
    if (mDatabase == nullptr)
        return;
    auto& state = mDatabase->GetModel().GetQueryState();
    // Featured-first works on top of a name or featured sort. Any other sort moves to second
    // place: type descending becomes secondary, and name ascending takes over as primary.
    // Switching featured off leaves the columns as they then are.
    if (on && state.sortColumn != 1 && state.sortColumn != 6) {
        state.secondarySortColumn = state.sortColumn;
        state.secondarySortDescending = state.sortDescending;
        state.sortColumn = 1;
        state.sortDescending = false;
    }
    state.featuredFirst = on;
    // -1 names no column; none of them is to look like the active sort while featured presets
    // lead.
    if (on && mResultHeader != nullptr)
        mResultHeader->ResetSortColumns(-1);
    mDatabase->UpdatePresetList(refresh, true);
    if (on && mResultList != nullptr)
        mResultList->ScrollToRow(0);
    mManager.SetPreference(PreferenceKeys::kResultListFeatured, on ? 1.0f : 0.0f);
}

// ------------------------------------------------------------- pages, focus

int32_t PresetBrowser::GetListMode() const
{
    // Without a database the browser counts as showing all presets.
    return mDatabase != nullptr ? mDatabase->GetModel().GetQueryState().listMode : kAllPresets;
}

// The view mode tells only the liked page from the rest. The user and tag pages are kept as 0, so
// UpdateAfterChildrenLoading brings them back as the page of all presets.
void PresetBrowser::SetListMode(int32_t mode, bool keepFilters)
{
    // The liked page is the view mode that the host's state keeps.
    mController->SetViewMode(mode == kLikedPresets ? 1 : 0, false);
    mController->SetBrowseSection(mode, keepFilters);
}

void PresetBrowser::ResetResultColumn(size_t index)
{
    if (mResultHeader == nullptr || index >= mResultHeader->GetColumns().size())
        return;
    // A reference into the header, so the change takes effect there directly. Nothing is repainted
    // here; ResetFirstResultColumn does that itself.
    ResultListHeader::Column& column = mResultHeader->GetColumns()[index];
    column.choice = 0;
    // A column without choices keeps its title.
    if (!column.choices.empty())
        column.title = column.choices.front();
}

void PresetBrowser::ResetFirstResultColumn()
{
    ResetResultColumn(0);
    if (mResultHeader != nullptr)
        mResultHeader->repaint();
}

void PresetBrowser::ShowListMode(int32_t mode)
{
    // The page shown is lit: all presets (also with the user filter on) or
    // the liked ones; a tag's list lights neither.
    if (mLikedButton != nullptr)
        mLikedButton->SetToggleState(mode == kLikedPresets);
    if (mAllSoundsButton != nullptr)
        mAllSoundsButton->SetToggleState(mode == kAllPresets || mode == kUserPresets);
}

void PresetBrowser::ScrollResultListToTop()
{
    if (mResultList != nullptr)
        mResultList->ScrollToRow(0);
}

void PresetBrowser::SetUserFilter(bool on)
{
    ClosePanels();
    // The user filter is a list mode, not an extra filter, so it replaces the liked or tag page.
    // Switching it off leads to all presets, not back to that page.
    SetListMode(on ? kUserPresets : kAllPresets, true);
    if (mUserFilterButton != nullptr)
        mUserFilterButton->SetAccessibilityTexts(
            on ? "User Filter: On. Currently filters only the user's presets. Press Enter to filter all presets."
               : "User Filter: Off. Currently filters all presets. Press Enter to filter only the user's presets.",
            {}, {}, true);
}

void PresetBrowser::UpdateSearch()
{
    if (mDatabase == nullptr)
        return;
    // A GUI without a search bar searches for the empty text.
    const std::string text = mSearchBar != nullptr ? mSearchBar->GetText() : std::string();
    mDatabase->SetSearchText(text);
    mDatabase->UpdatePresetList(true, true);
    if (mResultList != nullptr) {
        // After the refresh the old row number would stand for another preset, so the current row
        // is dropped.
        mResultList->SetCurrentRow(-1);
        mResultList->UpdateScreenReaderTexts(text, true);
    }
}

void PresetBrowser::SelectPack(const std::string& name, bool closePanels)
{
    if (mDatabase == nullptr)
        return;
    mDatabase->SwitchToFilterMode(true);
    // Before the packs list has components there is nothing to toggle, so the present mode and
    // filters are left alone.
    if (mDatabase->GetPacksController().GetComponents().empty())
        return;
    SetListMode(kAllPresets, false);
    // The filters are reset before the pack is toggled. The other way round, the reset would drop
    // the pack just picked.
    mDatabase->ResetFilters(false);
    if (closePanels)
        ClosePanels();
    mDatabase->GetPacksController().ToggleItem(name, false, true);
    // Comes after ClosePanels, which hides the banks panel again. The panel opens only when the
    // caller asked for the panels to be closed and a bank is named.
    ShowBanksPanel(closePanels && !name.empty());
    if (!name.empty()) {
        mSetBankName(name);
        mSetBankImage(mDatabase->GetPacksController().GetItemImagePath(name));
    }
    if (mResultList != nullptr)
        mResultList->SetStatusText(name, mResultList->GetNumRows());
    FocusResultList();
}

void PresetBrowser::ClosePanels()
{
    // Hiding the banks panel also brings back the search and filters panel, as ShowBanksPanel
    // always switches the two together.
    ShowBanksPanel(false);
    mCloseFilterPanels();
    mShowHideResultButton(0);
}

void PresetBrowser::ShowBanksPanel(bool show)
{
    // The two panels share one place, so exactly one of them is asked to show: 1 and 0, or 0 and
    // 1.
    mShowHideBanksPanel(show ? 1 : 0);
    mShowHideSearchAndFiltersPanel(show ? 0 : 1);
}

void PresetBrowser::ClearSearchAndActiveFilters()
{
    if (mSearchBar != nullptr) {
        mSearchBar->SetText({});
        // Emitted by hand with 1, so that whatever follows the bar's "IsEmpty" signal also learns
        // of a text cleared by code.
        mSearchBar->Emit<void(int)>("IsEmpty", 1);
    }
    if (mDatabase != nullptr) {
        mDatabase->GetActiveFilterList().Clear();
        mDatabase->GetActiveFilterList().Refresh();
    }
}

void PresetBrowser::ClearAllFilters()
{
    if (mDatabase == nullptr)
        return;
    mDatabase->SwitchToFilterMode(false);
    mDatabase->ResetFilters(true);
    if (mResultList != nullptr)
        mResultList->ScrollToRow(0);
    // Spoken only while the editor's announcements are on (the announcer's
    // own check).
    mDatabase->AnnounceText("Clear all filters");
}

void PresetBrowser::FocusResultList()
{
    if (mResultList != nullptr)
        mResultList->ShowAndFocus();
}

void PresetBrowser::GiveSearchBarFocus(bool selectAll)
{
    // Set before a page change that starts from the home page. It is good for one request:
    // clearing it here lets the next one through.
    if (skipSearchFocus) {
        skipSearchFocus = false;
        return;
    }
    if (mHomePageButton != nullptr && mHomePageButton->GetToggleState())
        return;
    ClosePanels();
    if (mSearchBar != nullptr && mSearchBar->isShowing()) {
        // The bar's editor shows while it is edited.
        mSearchBar->SetEditMode(true);
        // Without selectAll the caret goes behind the last character, so that typing continues the
        // present search text.
        if (!selectAll)
            mSearchBar->GetEditor().setCaretPosition(mSearchBar->GetEditor().getTotalNumChars());
    }
}

void PresetBrowser::ShowTab(int tab)
{
    const auto showAll = [this](bool show) {
        if (mResultList != nullptr)
            mResultList->setVisible(show);
        if (mSearchBar != nullptr)
            mSearchBar->setVisible(show);
        for (Button* b : mFilterButtons)
            if (b != nullptr)
                b->setVisible(show);
    };
    // With a home page, tab 0 is that page: the result list and filter buttons are hidden, and the
    // search bar is shown again after showAll hid it.
    if (mHomePageButton != nullptr && tab == 0) {
        showAll(false);
        if (mSearchBar != nullptr)
            mSearchBar->setVisible(true);
        return;
    }
    // Tabs are numbered from the home page when there is one. Taking 1 off gives the same numbers
    // either way: with a home page, tab 2 becomes 1, the sound banks.
    if (mHomePageButton != nullptr)
        --tab;
    // The sound banks tab hides the list, the bar and the filter buttons. In a GUI without a sound
    // banks button, tab 1 is an ordinary tab and shows them.
    showAll(!(tab == 1 && mSoundBanksButton != nullptr));
}

bool PresetBrowser::IsBrowserVisible() const
{
    // The test is for the home page: its button must be on and its panel on screen. With the
    // browser closed, or on another page, the answer is false.
    return mHomePageButton != nullptr && mHomePanel != nullptr && mHomePanel->isShowing() &&
           mHomePageButton->GetToggleState();
}

bool PresetBrowser::IsAllSoundsPageVisible() const
{
    // The button's state alone is not enough, because it stays on while the browser is hidden;
    // isShowing asks whether it is on screen. The liked and sound banks pages are tested in the
    // same way.
    return mAllSoundsButton != nullptr && mAllSoundsButton->isShowing() && mAllSoundsButton->GetToggleState();
}

bool PresetBrowser::IsLikedPageVisible() const
{
    return mLikedButton != nullptr && mLikedButton->isShowing() && mLikedButton->GetToggleState();
}

bool PresetBrowser::IsSoundBanksPageVisible() const
{
    return mSoundBanksButton != nullptr && mSoundBanksButton->isShowing() && mSoundBanksButton->GetToggleState();
}

void PresetBrowser::ShowExplorePage()
{
    // The sound banks and liked pages are left as they are, so a call made while one of them shows
    // does not pull the user away.
    if (IsSoundBanksPageVisible() || IsLikedPageVisible())
        return;
    // The page change does not hand the focus to the search bar while the
    // home page shows.
    skipSearchFocus = IsBrowserVisible();
    mOpenGuiPageExplore();
}

void PresetBrowser::FireShowEvents()
{
    // The flag is read before the signals, while the home page's button still tells what was
    // showing. Explore is sent last, so it is the page that remains.
    skipSearchFocus = IsBrowserVisible();
    mOpenGuiPageLibrary();
    mOpenGuiPageExplore();
}

void PresetBrowser::FireCategorySelectionStarted()
{
    mCategorySelectionStarted();
}

void PresetBrowser::ShowMissingFilesMessage()
{
    // The popup is found in InitAfterAllGUILoaded; before that a call does nothing.
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Error);
    const std::string message = "Some files are missing\nSoftware can be used but you might miss some content.";
    mMessagePopup->SetMessageText(message);
    // Sized after the text is set and before the popup is shown.
    mMessagePopup->ResizeToFitMessage(message);
    mMessagePopup->SetupButton(
        0, "Reinstall",
        [this] {
            // The address is looked up when the button is clicked, not when the popup is built. If
            // the resources hold none, no page opens.
            if (auto url = GetUrlFromResources(mManager, 66, "ResourcesUrl"))
                DeclarativeUI::ViewComp::OpenLink(url->toString(true).toStdString());
            return true;
        },
        true);
    mMessagePopup->SetupButton(1, "Ok", [] { return true; }, true);
    mMessagePopup->ShowPopup();
}

// ------------------------------------------------------------------ events

void PresetBrowser::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    Guard("clicked", [&] {
        // The null test comes first because a lookup for a missing button gives null too, and a
        // null component would then match it.
        if (component != nullptr && component == GetChild("filter_button", true) && mDatabase != nullptr) {
            mDatabase->UpdatePresetList(true, true);
            return;
        }
        // This ends the editing and moves the keyboard to the results; the text itself is not
        // cleared here.
        if (component != nullptr && component == mClearSearchButton && mResultList != nullptr) {
            if (mSearchBar != nullptr)
                mSearchBar->SetEditMode(false);
            FocusResultList();
        }
    });
}

bool PresetBrowser::onSmartComponentEscapeKey(DeclarativeUI::SmartComponent* component)
{
    // Escape from any other component is reported as not handled.
    if (component == nullptr || (component != mGridFilterPanel && component != mAnimatedFilterPanel))
        return false;
    // The lit button tells which panel was open, so it is looked for and given the focus before
    // ClosePanels runs. The first one found is enough, even when it is not on screen and cannot
    // take the focus.
    for (Button* b : {mTypesButton, mVariationsButton, mCharacteristicsButton, mPacksButton, mArtistsButton})
        if (b != nullptr && b->GetToggleState()) {
            if (b->isShowing())
                b->grabKeyboardFocus();
            break;
        }
    ClosePanels();
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
