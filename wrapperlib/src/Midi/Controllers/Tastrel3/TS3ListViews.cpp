/*
 * Implements the lists walked with the encoder: playlists, the preset menu and the browsing
 * filters. The shared base moves the cursor on a turn and calls SelectElement when the encoder is
 * released. Each list is filled with sending off and then drawn as a whole. The filter list works
 * differently while it has a browser: turns and pushes go to the manager, and the cursor follows
 * the entries that come back through the browseEntry signal.
 */
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ListViews.h"

#include <algorithm>
#include <cctype>

#include "basictools/Log.h"
#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

// ------------------------------------------------------------------ TS3ListView

template <class T>
TS3ListView<T>::TS3ListView(std::string name, const std::string& title, OutputHWManager* manager)
    : SysexScreen(std::move(name), manager)
{
    mList.title = title;
    // The list has no link to the device, so its bytes leave through this view. The lambda holds
    // `this`, so the view must stay at the same address.
    mList.send = [this](const typename List::Bytes& bytes) { SendMessage(bytes); };
    this->template RegisterSignal<void()>("CloseRequested", &mCloseRequested);
    this->template RegisterSlot<void(const std::string&)>("SetScreenTitle", [this](const std::string& text) {
        mList.title = text;
        Display(false);
    });
}

template <class T>
bool TS3ListView<T>::HandleEvent(const SysexEvent& event)
{
    if (event.kind == SysexEvent::kEncoderTurn) {
        // With no rows the upper bound below would be -1, under the lower bound of 0, which
        // std::clamp does not allow. The turn still counts as handled.
        if (mList.rows.empty())
            return true;
        const int64_t last = static_cast<int64_t>(mList.rows.size()) - 1;
        // Signed arithmetic lets a backward turn go below zero before it is limited: cursor 2 with
        // a step of -5 gives 0.
        const int64_t target = std::clamp<int64_t>(static_cast<int64_t>(mList.cursor) + event.index, 0, last);
        if (static_cast<uint64_t>(target) != mList.cursor)
            mList.SetCursor(static_cast<uint64_t>(target));
        return true;
    }
    if (event.kind == SysexEvent::kEncoderPush) {
        // The choice is made on release; the press is consumed without effect.
        if (!event.pressed)
            SelectElement(mList.cursor);
        return true;
    }
    return false;
}

// The member bodies are in this source file, so a list with another row action type needs its own
// line here to link.
template class TS3ListView<std::monostate>;
template class TS3ListView<std::function<bool()>>;

// ------------------------------------------------------------------ TS3PlaylistView

TS3PlaylistView::TS3PlaylistView(std::string name, OutputHWManager* manager)
    : TS3ListView<std::monostate>(std::move(name), "Playlists", manager)
{
    // Keeps AddRow from sending a full refresh for each playlist while the list is being filled.
    mList.sending = false;
    for (const std::string& playlist : mManager->GetPlaylistNames())
        mList.AddRow({playlist, std::nullopt, {}});
    mList.sending = true;
}

bool TS3PlaylistView::SelectElement(uint64_t index)
{
    // An empty list still reports a cursor of 0, so the index has to be checked; the push counts
    // as handled either way.
    if (index < mList.rows.size())
        mManager->SetActivePlaylist(mList.rows[index].text);
    return true;
}

// ------------------------------------------------------------------ TS3MoreMenu

TS3MoreMenu::TS3MoreMenu(std::string name, OutputHWManager* manager, bool isMulti)
    : TS3ListView<std::function<bool()>>(std::move(name), "Edit preset", manager), mIsMulti(isMulti)
{
    RegisterSlot<void(int)>("SetIsMulti", [this](int v) {
        // A change while hidden can be dropped, because the Shown handler below asks the manager
        // again.
        if (!IsVisible())
            return;
        mIsMulti = v > 0;
        UpdateContent(true);
    });
    mPresetShownConnection = mBrowser->presetShown.connect([this] {
        if (IsVisible())
            RefreshTitle();
    });
    mShownConnection = ConnectShown([this] {
        mIsMulti = mManager != nullptr && mManager->IsLoadedPresetTwoPart();
        UpdateContent(true);
        RefreshTitle();
    });
    UpdateContent(true);
}

void TS3MoreMenu::RefreshTitle()
{
    std::string title = mManager != nullptr ? mManager->GetLoadedPreset().name : std::string();
    // Taking the character as unsigned char matters: std::toupper is undefined for negative
    // values, which plain char can hold for bytes above 0x7F.
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    mList.title = title;
    Display(false);
}

void TS3MoreMenu::UpdateContent(bool display)
{
    (void)display;
    RefreshTitle();
    mList.sending = false;
    mList.ClearRows();
    // The row actions copy this plain pointer and run later, on selection, so the browser has to
    // outlive the rows.
    MidiControllerBrowser* browser = mBrowser;
    // Wraps an action without a result into one returning true, so that SelectElement reports the
    // push as handled.
    auto add = [this](const char* text, std::function<void()> action) {
        mList.AddRow({text, std::nullopt, [action = std::move(action)] {
                          action();
                          return true;
                      }});
    };
    add("EDIT PRESET", [browser] { browser->GoToEditingPreset(); });
    // The slot tells the two cases apart: a two-part preset starts replacing at slot 1, a single
    // one gets its new part in slot 2.
    if (mIsMulti) {
        add("REPLACE PARTS", [browser] { browser->SelectHotswappedSlot(1); });
        add("REMOVE PART 2", [browser] { browser->GoToRemovingPart2(); });
    } else {
        add("ADD PART 2", [browser] { browser->SelectHotswappedSlot(2); });
    }
    add("KEYBOARD SETTINGS", [browser] { browser->GoToEditingPreset(); });
    mList.sending = true;
    if (IsBuilt())
        Display(false);
}

bool TS3MoreMenu::SelectElement(uint64_t index)
{
    if (index >= mList.rows.size())
        return false;
    const auto& row = mList.rows[index];
    KLOG("controllers", kLogDebug, "Selected element ", index, " => ", row.text);
    // Calling an empty std::function would throw, so a row without an action just reports false.
    return row.action ? row.action() : false;
}

// ------------------------------------------------------------------ TS3BrowseFiltersScreen

TS3BrowseFiltersScreen::TS3BrowseFiltersScreen(std::string name, OutputHWManager* manager)
    : TS3ListView<std::monostate>(std::move(name), "TYPES", manager)
{
    mShownConnection = ConnectShown([this] { UpdateContent(false); });
    mEntryConnection = mBrowser->browseEntry.connect([this](const BrowseEntry& entry) { OnFilterInfo(entry); });
}

std::string TS3BrowseFiltersScreen::ModeTitle() const
{
    switch (mMode) {
    case kTypes:
        return "TYPES";
    case kSubtypes:
        return mSelectedType;
    case kInstruments:
        return "INSTRUMENTS";
    case kGenres:
        return "GENRES";
    case kBanks:
        return "BANKS";
    }
    return {};
}

std::vector<std::string> TS3BrowseFiltersScreen::FilterList() const
{
    // The selected type is passed in each mode, so it must be set before a switch to the subtypes.
    return mManager->GetFilterList(mMode, mSelectedType);
}

void TS3BrowseFiltersScreen::UpdateContent(bool display)
{
    mList.title = ModeTitle();
    mList.sending = false;
    Rebuild();
    mList.sending = true;
    if (display)
        Display(false);
}

void TS3BrowseFiltersScreen::Rebuild()
{
    // Has to be read before ClearRows, which removes the rows and puts the cursor back to 0.
    const std::string previous = mList.rows.empty() ? std::string() : mList.rows[mList.cursor].text;
    const bool hadEntries = mHasEntries;
    mList.ClearRows();
    mList.sideIcon = std::nullopt;
    // Subtype rows get no icon of their own, so they all show that of the selected type.
    if (mMode == kSubtypes)
        mList.sideIcon = static_cast<uint8_t>(TS3Messages::TypeCodeFromName(mSelectedType));
    bool added = false;
    std::optional<uint64_t> keep;
    for (const std::string& entry : FilterList()) {
        if (entry.empty())
            continue;
        std::optional<uint8_t> icon;
        if (mMode == kTypes)
            icon = static_cast<uint8_t>(TS3Messages::TypeCodeFromName(entry));
        else if (mMode == kInstruments) {
            // An instrument without a known icon is listed without one.
            if (const auto code = TS3Messages::InstrumentIconFromId(mManager->GetInstrumentIdByName(entry)))
                icon = static_cast<uint8_t>(*code);
        }
        mList.AddRow({entry, icon, {}});
        added = true;
        // the highlighted entry stays highlighted; the refresh that follows
        // shows it
        if (hadEntries && !previous.empty() && previous == entry && !keep)
            keep = mList.rows.size() - 1;
    }
    // Set directly, so no scroll message or selectionChanged goes out during the rebuild. If the
    // entry is gone, the cursor stays at 0; if the name occurs twice, the first row wins.
    if (keep)
        mList.cursor = *keep;
    // Decides between the list and the notice in DisplayImpl, and what the back button does.
    mHasEntries = added;
}

void TS3BrowseFiltersScreen::DisplayImpl()
{
    if (mHasEntries) {
        mList.FullRefresh();
        return;
    }
    const TS3Line line1{"No presets found", 0xFF000000u, true};
    const TS3Line line2{"CLEAR BROWSING FILTERS", 0, false};
    // The first line has a colour and takes fields 0 to 2, the second starts at 3. Both are named
    // locals because the message only views their text until it is serialised.
    SendMessage(TS3Message(13).SetLineFields(0, line1).SetLineFields(3, line2).Serialise());
}

void TS3BrowseFiltersScreen::SetFilteringModeFromString(const std::string& name)
{
    // An entry without a title leaves the mode as it is.
    if (name.empty())
        return;
    Mode mode = mMode;
    if (name == "Types")
        mode = kTypes;
    else if (name == "Genres" || name == "Characteristics")
        mode = kGenres;
    else if (name == "Instruments")
        mode = kInstruments;
    else if (name == "Sound Banks")
        mode = kBanks;
    else if (mMode == kTypes) {
        // Any other name counts as a type only while the types are listed, and only if it is one
        // of them.
        const std::vector<std::string> types = FilterList();
        if (std::find(types.begin(), types.end(), name) == types.end()) {
            KLOG("controllers", kLogError, "Cannot set filtering mode to ", name, ": unknown type");
            return;
        }
        KLOG("controllers", kLogDebug, "Setting selected type: ", name);
        // Must be stored before UpdateContent below, which uses it for the title, the rows and the
        // shared icon.
        mSelectedType = name;
        mode = kSubtypes;
    } else if (mMode == kSubtypes) {
        // Among the subtypes, a name that is not one of the fixed modes is no error and changes
        // nothing.
        return;
    } else {
        KLOG("controllers", kLogError, "Cannot set filtering mode to ", name, ": unknown mode");
        return;
    }
    if (mode == mMode)
        return;
    // Worked out before mMode is overwritten. Returning from the subtypes to the types does not
    // ask for the remembered filter; other changes of mode do.
    const bool backToTypes = mMode == kSubtypes && mode == kTypes;
    mMode = mode;
    UpdateContent(true);
    if (mBrowser != nullptr && !backToTypes)
        mManager->SetFilterRestorePending(true);
}

void TS3BrowseFiltersScreen::SetSelected(const std::string& text)
{
    if (text.empty())
        return;
    for (uint64_t i = 0; i < mList.rows.size(); ++i) {
        if (mList.rows[i].text == text) {
            mList.SetCursor(i);
            return;
        }
    }
    // The cursor stays where it was when no row has exactly this text.
    KLOG("controllers", kLogError, "Filter ", text, " not found in list view");
}

void TS3BrowseFiltersScreen::OnFilterInfo(const BrowseEntry& info)
{
    // The mode comes first: it may rebuild the rows that SetSelected searches, and it may raise
    // the restore flag tested next.
    SetFilteringModeFromString(info.title);
    if (mBrowser != nullptr && mManager->IsFilterRestorePending()) {
        // Cleared before BrowseFilter, so that an entry signalled in response is simply followed
        // and not restored again.
        mManager->SetFilterRestorePending(false);
        const std::string remembered = mManager->GetRememberedFilter(mManager->GetFilterCategory());
        if (!remembered.empty() && remembered != info.value) {
            SetSelected(remembered);
            const std::vector<std::string> list = FilterList();
            const auto found = std::find(list.begin(), list.end(), remembered);
            // The position is taken from the manager's list, not from the rows, because Rebuild
            // skips empty entries: in {"", "A"} the entry A is row 0 but index 1.
            const int32_t index = found == list.end() ? 0 : static_cast<int32_t>(found - list.begin());
            mManager->BrowseFilter(index, 0.0f, false);
            return;
        }
    }
    SetSelected(info.value);
}

bool TS3BrowseFiltersScreen::HandleEvent(const SysexEvent& event)
{
    if (mBrowser == nullptr)
        return TS3ListView<std::monostate>::HandleEvent(event);
    switch (event.kind) {
    case SysexEvent::kEncoderTurn:
        // The cursor is not moved here; it follows when the browser signals the new entry. The
        // index is passed with true for a turn, and with false for the list position in
        // OnFilterInfo.
        mManager->BrowseFilter(event.index, event.value, true);
        return true;
    case SysexEvent::kEncoderPush:
        mManager->ValidateFilter(event.pressed);
        // This is the text OnFilterInfo later restores for the category. Subtypes are not
        // remembered, and an empty list has no row to read.
        if (mMode != kSubtypes && !mList.rows.empty() && !mList.rows[mList.cursor].text.empty())
            mManager->SetRememberedFilter(mManager->GetFilterCategory(), mList.rows[mList.cursor].text);
        return true;
    case SysexEvent::kBackButton:
        if (!event.pressed)
            return false;
        // With only the notice on display there is no filter to leave, so the back button goes
        // straight to state 0.
        if (!mHasEntries) {
            mBrowser->SetState(0, true);
            (void)mBrowser->UndoState();
            return true;
        }
        if (!mManager->LeaveFilterBrowsing()) {
            mManager->UpdatePresetList();
            // Reporting the press as not handled leaves it to whoever offered the event.
            return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace Korvane::WrapperLib
