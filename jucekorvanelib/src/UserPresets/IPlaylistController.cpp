/*
 * Holds the playlists of one instrument, the rows of the open playlist, and the edits made to
 * both. Reading goes from the database into mPlaylists, mSongs and mItems; in mItems a song row
 * stands before its preset rows, and rows are named by their position there. An edit opens a
 * PlaylistFile, changes its record and saves it. Most edits then read the lists again, but
 * OrderPresets, OrderSongs and DeletePresets leave that to the caller. Menu updates go through
 * Post and may run after the method has returned, while navigation walks mItems and ends in
 * LoadItem.
 */
#include "jucekorvanelib/UserPresets/IPlaylistController.h"

#include <algorithm>
#include <ctime>

#include <juce_events/juce_events.h>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kModelChannel = "playlists";

// Reads a database text as a number. Empty, non-numeric and out-of-range text all give 0, so a
// caller can't tell them from a stored 0; "12abc" gives 12, because stoi stops at the first
// character that doesn't fit.
int32_t ModelInt(const std::string& text)
{
    try
    {
        return text.empty() ? 0 : std::stoi(text);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

// A name the user typed that becomes a folder or file name: the name rules,
// then the characters a file name may not hold; the refusal's sentence in
// `error`.
bool NameRefused(const std::string& name, const std::string& label, std::string& error)
{
    // The comma operator writes the sentence and then returns true, so `error` changes only when
    // the name is refused. A name that breaks both sets of rules gets the sentence of this first
    // one.
    if (const NameValidity code = GetNameValidity(name); code != NameValidity::Valid)
        return error = GetNameValidityMessage(code, label), true;
    if (const int32_t code = CheckFileNameCharacters(name); code != kFileNameCharactersValid)
        return error = GetFileNameCharactersMessage(code, label), true;
    return false;
}

}  // namespace

// The preset manager may be null; CreatePlaylist checks it before it reports a usage event.
// `copyPresets` is handed to each PlaylistFile that OpenFile makes.
IPlaylistController::IPlaylistController(PresetBrowserModel& model, IPresetManager* presetManager,
                                         IPresetBrowserController& browserController, bool copyPresets)
    : mModel(model), mPresetManager(presetManager), mBrowserController(browserController), mCopyPresets(copyPresets)
{
}

// Runs a call through mPost when one is set, else on JUCE's message thread, else at once when no
// message manager exists. A posted call can run after later edits, so the lambdas given here read
// the members when they run and must not count on the values at the time of posting.
void IPlaylistController::Post(std::function<void()> call)
{
    // mPost gets the call as it is, without the mAlive check of the next branch, so whoever sets
    // mPost must run its calls while the controller exists.
    if (mPost)
        mPost(std::move(call));
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // The model may be gone by the time the call runs.
        std::weak_ptr<bool> alive = mAlive;
        // Only a weak pointer travels with the call: once mAlive is released the lock gives null
        // and the call is dropped.
        juce::MessageManager::callAsync([alive, call = std::move(call)] {
            if (alive.lock())
                call();
        });
    }
    else
        call();
}

// Without `fixedLayout` the file follows the controller's own layout; DeletePlaylist passes false
// when it renumbers.
PlaylistFile IPlaylistController::OpenFile(const std::string& name, std::optional<bool> fixedLayout)
{
    return PlaylistFile(name, mInstrumentName, mHost, mCopyPresets, fixedLayout.value_or(IsLayoutFixed()));
}

// ---------------------------------------------------------------- reading

void IPlaylistController::ReadPlaylists()
{
    // Cleared first, so a query that fails leaves the list empty or short rather than out of date.
    mPlaylists.clear();
    GetModel().Run("SELECT p.name, p.idx FROM Playlists_V2 p WHERE instrument_key = ? ORDER BY p.idx",
                   {int64_t{ModelInt(mInstrumentKey)}}, [this](const Database::Row& row) {
                       // An entry keeps its stored idx, which can differ from its position in
                       // mPlaylists when the numbers have gaps. MovePlaylist makes the two equal
                       // again.
                       mPlaylists.push_back({row.GetText(0), ModelInt(row.GetText(1))});
                       return true;
                   });
}

// Takes a position in mPlaylists, not the idx stored in an entry.
PlaylistEntry IPlaylistController::GetPlaylist(int32_t index) const
{
    if (index >= 0 && static_cast<size_t>(index) < mPlaylists.size())
        return mPlaylists[static_cast<size_t>(index)];
    KLOG_LOC(kModelChannel, kLogError, "[PlaylistController] Error : GetPlaylist() called with argument ", index,
             " when there is only ", mPlaylists.size(), " playlists.");
    return {};
}

PlaylistEntry IPlaylistController::GetPlaylist(const std::string& name) const
{
    for (const PlaylistEntry& entry : mPlaylists)
        if (entry.name == name)
            return entry;
    KLOG_LOC(kModelChannel, kLogError, "[PlaylistController] Error : GetPlaylist() called with argument ", name,
             " which does not exist.");
    // A default entry stands for "not found"; DeletePlaylist tells it by its empty name together
    // with an idx of -1.
    return {};
}

// Appends to `songs` without clearing it, so BuildItems and BuildFixedItems clear it first. An
// unknown playlist or one without songs still gives true; false means an empty name or a failed
// query.
bool IPlaylistController::GetSongs(const std::string& playlist, std::vector<PlaylistSong>& songs)
{
    if (playlist.empty())
        return false;
    // The songs are collected first and their presets are asked for after the query has ended, so
    // no second query starts inside a row callback.
    std::vector<PlaylistSong> read;
    const int result = GetModel().Run(
        "SELECT ps.idx, ps.name, ps.key_id FROM Playlist_Songs ps INNER JOIN Playlists_V2 p ON p.key_id = "
        "ps.playlist_key WHERE p.name = ? AND p.instrument_key = ? ORDER BY ps.idx",
        {playlist, int64_t{ModelInt(mInstrumentKey)}}, [&read](const Database::Row& row) {
            // The columns are idx, name and key, while the struct takes index, key and name, which
            // is why column 2 comes before column 1.
            if (row.ColumnCount() > 2)
                read.push_back({ModelInt(row.GetText(0)), ModelInt(row.GetText(2)), row.GetText(1), {}});
            return true;
        });
    for (PlaylistSong& song : read)
    {
        GetSongPresets(song.presets, playlist, song.keyId);
        songs.push_back(std::move(song));
    }
    return result == Database::kOk;
}

void IPlaylistController::GetSongPresets(std::vector<PlaylistPresetInfo>& presets, const std::string& playlist,
                                   int32_t songKey)
{
    // QueryPresets reads these columns by position, so their order and number are a contract
    // between the two methods. The inner joins also leave out a preset whose type or subtype has
    // no row of its own.
    const std::vector<PlaylistPresetInfo> read = QueryPresets(
        "SELECT pp.idx, pi.name, pi.file_path, t.name, st.name, pi.instrument_key, ps.idx, ps.name, pp.uuid, "
        "pi.instrument_key_part1, pi.instrument_key_part2, pi.instrument_version, pi.instrument_version_part1, "
        "pi.instrument_version_part2 FROM Preset_Id pi INNER JOIN Playlist_Presets pp ON pp.preset_key = pi.key_id "
        "INNER JOIN Playlists_V2 p ON p.key_id = pp.playlist_key INNER JOIN Playlist_Songs ps ON ps.key_id = "
        "pp.song_key INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 INNER JOIN Subtypes_V2 st ON st.key_id = "
        "pi.subtype_v2 WHERE p.name = ? AND p.instrument_key = ? AND ps.key_id = ? ORDER BY pp.idx",
        {playlist, int64_t{ModelInt(mInstrumentKey)}, int64_t{songKey}});
    presets.insert(presets.end(), read.begin(), read.end());
}

std::vector<PlaylistPresetInfo> IPlaylistController::QueryPresets(const std::string& sql,
                                                            const std::vector<Database::Value>& values)
{
    std::vector<PlaylistPresetInfo> out;
    GetModel().Run(sql, values, [&out](const Database::Row& row) {
        // Column 13 is the last one read below, so a shorter row is skipped and the rest of the
        // result still counts.
        if (row.ColumnCount() < 14)
            return true;
        PlaylistPresetInfo info;
        // Fields are filled by column number, not by name: 0 is the preset's place in the song, 5
        // the instrument key, 6 and 7 the song's index and name, 8 the uuid. Moving a column in
        // the SELECT means changing its number here.
        info.index = ModelInt(row.GetText(0));
        info.songIndex = ModelInt(row.GetText(6));
        info.songName = row.GetText(7);
        info.name = row.GetText(1);
        info.filePath = row.GetText(2);
        info.type = row.GetText(3);
        info.subtype = row.GetText(4);
        info.uuid = row.GetText(8);
        info.instrumentKey = ModelInt(row.GetText(5));
        info.instrumentKeyPart1 = ModelInt(row.GetText(9));
        info.instrumentKeyPart2 = ModelInt(row.GetText(10));
        info.instrumentVersion = row.GetText(11);
        info.instrumentVersionPart1 = row.GetText(12);
        info.instrumentVersionPart2 = row.GetText(13);
        // Every preset's instrument and version is accepted by this browser.
        info.isCompatible = true;
        out.push_back(std::move(info));
        return true;
    });
    return out;
}

// Builds the count of songs and, when the stored time can be read, the date after it. A time that
// can't be read costs only the date: the count is returned alone. Opening the file gives both the
// songs and the key for the query.
std::string IPlaylistController::GetCurrentPlaylistInfo()
{
    if (mCurrentPlaylist.empty())
        return {};
    PlaylistFile file = OpenFile(mCurrentPlaylist);
    const std::string stamp = GetModel().QueryText("SELECT last_change FROM Playlists_V2 WHERE key_id = ?",
                                                   {int64_t{ModelInt(file.GetKeyId())}});
    const size_t count = file.GetRecord().songs.size();
    // Every count but 1 takes the plural label, zero included.
    std::string text = std::to_string(count) + " " + GetSongLabel(count != 1);
    uint64_t seconds = 0;
    try
    {
        size_t used = 0;
        seconds = std::stoull(stamp, &used);
        // stoull accepts a number with text behind it: for "123abc" it uses 3 of 6 characters. The
        // comparison turns that into the same failure as an empty stamp, for which stoull itself
        // throws.
        if (used != stamp.size())
            throw std::invalid_argument("not a number");
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kModelChannel, kLogError,
                 "[PlaylistController] Error : GetCurrentPlaylistInfo() could not get the right time ", e.what());
        return text;
    }
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    char buffer[64] = {};
    // The time is shown in the machine's own time zone. The pattern makes 18 characters, well
    // within the buffer; strftime would answer 0 if it didn't fit.
    if (localtime_r(&time, &local) == nullptr || std::strftime(buffer, sizeof buffer, "%d/%m/%Y - %H:%M", &local) == 0)
    {
        KLOG_LOC(kModelChannel, kLogError,
                 "[PlaylistController] Error : GetCurrentPlaylistInfo() could not get the right time ", "conversion");
        return text;
    }
    return text + " - Last updated on " + buffer;
}

// The list is read before this returns and only the menu's refresh is posted, so callers can use
// mPlaylists straight away.
void IPlaylistController::RefreshPlaylists()
{
    ReadPlaylists();
    Post([this] {
        if (mPlaylistsMenu != nullptr)
            mPlaylistsMenu->Refresh(true);
    });
}

void IPlaylistController::SetCurrentPlaylist(const std::string& name)
{
    // The flag is set once the playlist view has been opened and cleared by ClosePlaylist. While
    // it holds, choosing the open playlist again does nothing; before that, the same name reloads
    // it.
    if (mKeepCurrentPlaylist && name == mCurrentPlaylist)
        return;
    // A different name makes the old row numbers meaningless, so the rows and the current item go.
    // mCurrentPresetUuid stays, and the reload selects that preset again if the new playlist holds
    // it.
    if (name != mCurrentPlaylist)
    {
        mCurrentPlaylist = name;
        mCurrentItem = -1;
        mSongs.clear();
        mItems.clear();
    }
    if (!mCurrentPlaylist.empty())
        ReloadCurrentPlaylist();
    Post([this] {
        // The name is checked again here because the playlist may have been closed between the
        // post and this run.
        if (!mCurrentPlaylist.empty() && mPlaylistsMenu != nullptr)
        {
            mPlaylistsMenu->OpenPlaylistsView();
            mKeepCurrentPlaylist = true;
        }
        if (mPlaylistsMenu != nullptr)
            mPlaylistsMenu->Refresh(false);
    });
}

// Lays the songs out as flat rows. Songs with two presets and one preset give five rows: song,
// preset, preset, song, preset. A song's row number therefore depends on the songs before it.
void IPlaylistController::BuildItems(const std::string& playlist, std::vector<PlaylistSong>& songs,
                               std::vector<PlaylistItem>& items)
{
    items.clear();
    songs.clear();
    GetSongs(playlist, songs);
    for (const PlaylistSong& song : songs)
    {
        items.push_back({true, song, {}});
        for (const PlaylistPresetInfo& preset : song.presets)
            items.push_back({false, {}, preset});
    }
}

// Gives every song one row plus `slots` rows, filling empty slots with placeholders and adding
// songs that are absent. With a count of 3 and stored songs 0 and 2, song 1 is made when the walk
// meets song 2, and nothing remains to add at the end.
void IPlaylistController::BuildFixedItems(const std::string& playlist, std::vector<PlaylistSong>& songs,
                                    std::vector<PlaylistItem>& items)
{
    items.clear();
    songs.clear();
    GetSongs(playlist, songs);
    const int32_t slots = std::max(0, GetFixedSongSize().value_or(0));
    const int32_t count = GetFixedSongCount().value_or(0);
    // An empty slot: a placeholder row, also kept among its song's presets.
    auto placeholder = [&](int32_t position, PlaylistSong& song) {
        PlaylistPresetInfo info;
        info.name = "Init";
        info.isPlaceholder = true;
        info.index = position;
        info.songIndex = song.index;
        info.songName = song.name;
        // A random uuid tells placeholders apart, since OrderPresets recognises moved rows by
        // uuid. It's new at each build, so a placeholder can't be found again by uuid after a
        // reload.
        info.uuid = FillRandomHex("%%%%-%%%%-%%%%-%%%%");
        // Placeholders join the song behind its stored presets, so song.presets need not be in
        // slot order; the rows in `items` are.
        song.presets.push_back(info);
        items.push_back({false, {}, info});
    };
    // Songs the playlist lacks are added to its file and shown empty; they
    // join the song list once the walk over the songs read is over.
    std::vector<PlaylistSong> added;
    // Covers the indexes from `from` up to but not including `to`, and does nothing when the range
    // is empty.
    auto addMissing = [&](int32_t from, int32_t to) {
        for (int32_t k = from; k < to; ++k)
        {
            PlaylistSong song;
            song.index = k;
            // Indexes count from zero and names from one: index 1 gets the song label followed by
            // 2.
            song.name = GetSongLabel(false) + " " + std::to_string(k + 1);
            items.push_back({true, song, {}});
            {
                PlaylistFile file = OpenFile(playlist);
                file.AddSong(song.name, -1);
                file.Save(false);
            }
            for (int32_t position = 0; position < slots; ++position)
                placeholder(position, song);
            added.push_back(std::move(song));
        }
    };
    // The index the next song should have; a song with a higher one reveals a gap, which is filled
    // before its own row is added.
    int32_t next = 0;
    for (PlaylistSong& song : songs)
    {
        if (song.index > next)
            addMissing(next, song.index);
        next = song.index;
        items.push_back({true, song, {}});
        // A copy, because placeholder() appends to song.presets, which could move the elements the
        // search below points at.
        const std::vector<PlaylistPresetInfo> stored = song.presets;
        for (int32_t position = 0; position < slots; ++position)
        {
            // Presets are matched by stored index, not by order: one whose index is outside the
            // slots gets no row, and of two with the same index the first is shown.
            const auto item = std::find_if(stored.begin(), stored.end(),
                                           [position](const PlaylistPresetInfo& p) { return p.index == position; });
            if (item != stored.end())
                items.push_back({false, {}, *item});
            else
                placeholder(position, song);
        }
        ++next;
    }
    // Fills up from the last stored song to the fixed count; a playlist that already has that many
    // gets nothing.
    addMissing(next, count);
    songs.insert(songs.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

void IPlaylistController::ReloadCurrentPlaylist()
{
    // While an item is loading its row number must stay valid, so the rows aren't rebuilt under
    // it.
    if (mLoadingItem)
        return;
    if (IsLayoutFixed())
        BuildFixedItems(mCurrentPlaylist, mSongs, mItems);
    else
        BuildItems(mCurrentPlaylist, mSongs, mItems);
    // Views learn of the new rows before an item is selected, because the selection is given to
    // them as a row number.
    for (IView* view : mViews)
        view->PlaylistReloaded();
    // Rows may have shifted, so the current preset is looked up by uuid instead of its old row
    // number.
    if (!mCurrentPresetUuid.empty())
        SelectItemByUuid(mCurrentPresetUuid);
}

// The set is sorted, so the result follows the order of the rows; rows outside the list are
// skipped. A song row contributes an empty preset, so the result can hold entries without a uuid.
std::vector<PlaylistPresetInfo> IPlaylistController::GetSelectedPresets(const std::set<int32_t>& rows) const
{
    std::vector<PlaylistPresetInfo> out;
    for (const int32_t row : rows)
        if (row >= 0 && static_cast<size_t>(row) < mItems.size())
            out.push_back(mItems[static_cast<size_t>(row)].preset);
    return out;
}

// The counterpart for songs: a preset row contributes a default song.
std::vector<PlaylistSong> IPlaylistController::GetSelectedSongs(const std::set<int32_t>& rows) const
{
    std::vector<PlaylistSong> out;
    for (const int32_t row : rows)
        if (row >= 0 && static_cast<size_t>(row) < mItems.size())
            out.push_back(mItems[static_cast<size_t>(row)].song);
    return out;
}

// Views are kept as plain pointers, each at most once. A view must be taken out with RemoveView
// before it is destroyed, since reloads and posted calls walk the list.
void IPlaylistController::AddView(IView* view)
{
    if (std::find(mViews.begin(), mViews.end(), view) == mViews.end())
        mViews.push_back(view);
}

void IPlaylistController::RemoveView(IView* view) { std::erase(mViews, view); }

bool IPlaylistController::IsPlaylistOpen() const
{
    // With no view registered any_of gives false, so a chosen playlist alone doesn't count as
    // open.
    return !mCurrentPlaylist.empty() &&
           std::any_of(mViews.begin(), mViews.end(), [](const IView* view) { return view->IsOpen(); });
}

// Does more than SetCurrentPlaylist with an empty name: it also clears the selection and the
// current preset, and tells the views.
void IPlaylistController::ClosePlaylist()
{
    mCurrentPlaylist.clear();
    mCurrentItem = -1;
    mSelectedItem = -1;
    mCurrentPresetUuid.clear();
    mSongs.clear();
    mItems.clear();
    mSelection.clear();
    // Without this, the early return in SetCurrentPlaylist could still apply after the playlist
    // was closed.
    mKeepCurrentPlaylist = false;
    Post([this] {
        for (IView* view : mViews)
            view->PlaylistReloaded();
        if (mPlaylistsMenu != nullptr)
            mPlaylistsMenu->Refresh(false);
    });
}

void IPlaylistController::ClearPlaylistHighlight()
{
    if (mPlaylistsMenu != nullptr)
        mPlaylistsMenu->SetHighlightedItem(-1);
}

// The menu is given the position in mPlaylists; an unknown name gives -1, the same value
// ClearPlaylistHighlight uses.
void IPlaylistController::HighlightPlaylist(const std::string& name)
{
    if (mPlaylistsMenu == nullptr)
        return;
    const auto found = std::find_if(mPlaylists.begin(), mPlaylists.end(),
                                    [&name](const PlaylistEntry& entry) { return entry.name == name; });
    mPlaylistsMenu->SetHighlightedItem(found == mPlaylists.end() ? -1
                                                                 : static_cast<int32_t>(found - mPlaylists.begin()));
}

// ---------------------------------------------------------------- editing

bool IPlaylistController::PlaylistExists(const std::string& name)
{
    const int32_t key = static_cast<int32_t>(GetProductIdFromDisplayName(mInstrumentName));
    // Asks the database and not mPlaylists, so the answer doesn't depend on when the list was last
    // read.
    return !GetModel().GetPlaylistKey(name, key).empty();
}

// `name` is also an output: with `autoName` a taken name is replaced by the first free one. When
// "Live" and "Live (1)" exist, "Live" comes back as "Live (2)".
bool IPlaylistController::ValidateNewPlaylistName(std::string& name, std::string& error, bool autoName)
{
    // The name becomes a folder and a file name.
    if (NameRefused(name, GetPlaylistLabel(false), error))
        return false;
    if (PlaylistExists(name))
    {
        if (!autoName)
        {
            error = GetNameValidityMessage(NameValidity::AlreadyExists, GetPlaylistLabel(false));
            return false;
        }
        // The number is added to the name as typed; adding it to the last attempt would give "Live
        // (1) (2)".
        const std::string base = name;
        for (int n = 1; PlaylistExists(name); ++n)
            name = base + " (" + std::to_string(n) + ")";
    }
    return true;
}

// Works like the check of playlist names, but looks within one playlist only, so two playlists may
// hold songs of the same name.
bool IPlaylistController::ValidateNewSongName(const std::string& playlist, std::string& name, std::string& error,
                                        bool autoName)
{
    // The name becomes a folder and a file name.
    if (NameRefused(name, GetSongLabel(false), error))
        return false;
    const int32_t key = static_cast<int32_t>(GetProductIdFromDisplayName(mInstrumentName));
    if (GetModel().SongExists(playlist, key, name))
    {
        if (!autoName)
        {
            error = GetNameValidityMessage(NameValidity::AlreadyExists, GetSongLabel(false));
            return false;
        }
        const std::string base = name;
        for (int n = 1; GetModel().SongExists(playlist, key, name); ++n)
            name = base + " (" + std::to_string(n) + ")";
    }
    return true;
}

// Returns the lowest free number and so fills gaps: with 1 and 3 taken in the open playlist, the
// name ends in 2.
std::string IPlaylistController::GetNextSongName()
{
    const int32_t key = static_cast<int32_t>(GetProductIdFromDisplayName(mInstrumentName));
    for (int n = 1;; ++n)
    {
        const std::string name = GetSongLabel(false) + " " + std::to_string(n);
        if (!GetModel().SongExists(mCurrentPlaylist, key, name))
            return name;
    }
}

void IPlaylistController::MarkPlaylistChanged(const std::string& playlist)
{
    GetModel().TouchPlaylist(playlist);
    // Another playlist is touched in the database only, since its rows aren't the ones on show.
    if (playlist == mCurrentPlaylist)
        ReloadCurrentPlaylist();
}

void IPlaylistController::ReloadIfListed()
{
    if (mCurrentPlaylist.empty())
        return;
    // An open playlist that has left the list is neither touched nor reloaded. The return ends the
    // walk at the first match.
    for (const PlaylistEntry& entry : mPlaylists)
        if (entry.name == mCurrentPlaylist)
            return MarkPlaylistChanged(mCurrentPlaylist);
}

// With `autoName` the name may come back changed, so the caller should go on with the value left
// in `name`.
bool IPlaylistController::CreatePlaylist(std::string& name, std::string& error, bool autoName,
                                   const std::vector<PlaylistPresetEntry>& presets)
{
    if (!ValidateNewPlaylistName(name, error, autoName))
        return false;
    // Sent after the validation, so the event carries the name the playlist really gets.
    if (mPresetManager != nullptr)
        mPresetManager->AddUsageEvent("Playlist", "Add", nlohmann::json(name), 0);
    PlaylistFile file = OpenFile(name);
    file.AddPresets(presets);
    file.Save(true);
    RefreshPlaylists();
    return true;
}

bool IPlaylistController::DuplicatePlaylist(const std::string& source, const std::string& newName, std::string& error)
{
    if (source == newName)
        return error = "You must select a different name", false;
    if (!PlaylistExists(source))
        return error = "This playlist you try to duplicate does not exist", false;
    if (PlaylistExists(newName))
        return error = "This playlist already exists", false;
    if (NameRefused(newName, GetPlaylistLabel(false), error))
        return false;
    PlaylistFile file = OpenFile(source);
    PlaylistFile copy = file.Duplicate(newName);
    copy.Save(true);
    RefreshPlaylists();
    // The list was read again just before, so the copy is already in mPlaylists when it becomes
    // the open playlist.
    SetCurrentPlaylist(newName);
    return true;
}

bool IPlaylistController::RenamePlaylist(const std::string& oldName, const std::string& newName, std::string& error)
{
    // With equal names the checks are skipped, because the test for a taken name would always
    // refuse; the file is still saved and the list read again.
    if (oldName != newName)
    {
        if (!PlaylistExists(oldName))
            return error = "This playlist does not exist", false;
        if (PlaylistExists(newName))
            return error = "This playlist already exists", false;
        if (NameRefused(newName, GetPlaylistLabel(false), error))
            return false;
    }
    PlaylistFile file = OpenFile(oldName);
    try
    {
        file.Rename(newName);
    }
    catch (const std::exception& e)
    {
        // The folder stays where it was: the playlist keeps its old name.
        KLOG_LOC(kModelChannel, kLogError, "could not rename playlist ", oldName, " to ", newName, ": ", e.what());
        error = "This playlist could not be renamed";
        // Leaves before the save, the touch and the refresh, so the open playlist and the list
        // keep the old name.
        return false;
    }
    file.Save(false);
    GetModel().TouchPlaylist(newName);
    RefreshPlaylists();
    if (oldName == mCurrentPlaylist)
        SetCurrentPlaylist(newName);
    return true;
}

// `playlistIdx` is a stored idx, while `target` is the row it will follow, with -1 for the front.
// From A, B, C, D, moving A to target 2 gives B, C, A, D, and moving D to target 0 gives A, D, B,
// C.
void IPlaylistController::MovePlaylist(int32_t playlistIdx, int32_t target)
{
    if (target < -1 || target >= static_cast<int32_t>(mPlaylists.size()))
    {
        KLOG(kModelChannel, kLogError, "Trying to move playlist to invalid index ", target);
        return;
    }
    const auto moved = [playlistIdx](const PlaylistEntry& e) { return e.idx == playlistIdx; };
    // Handles a playlist coming from below the target: it goes to the top of the part behind it.
    // The second partition handles one from above, which sinks to the end of the front part. One
    // of them changes nothing, and the others keep their order.
    std::stable_partition(mPlaylists.begin() + (target + 1), mPlaylists.end(), moved);
    if (target >= 0)
        std::stable_partition(mPlaylists.begin(), mPlaylists.begin() + (target + 1),
                              [&](const PlaylistEntry& e) { return !moved(e); });
    // Every playlist is numbered by its position and saved, which also closes gaps left in the
    // stored numbers.
    for (size_t i = 0; i < mPlaylists.size(); ++i)
    {
        PlaylistFile file = OpenFile(mPlaylists[i].name);
        file.SetIndex(static_cast<int32_t>(i));
        file.Save(false);
        mPlaylists[i].idx = static_cast<int32_t>(i);
    }
    // Only the menu is refreshed; mPlaylists already has the new order and needn't be read again.
    Post([this] {
        if (mPlaylistsMenu != nullptr)
            mPlaylistsMenu->Refresh(true);
    });
}

// Tells three cases apart by the entry found: a named playlist is deleted with its file, an
// unknown name is refused, and a stored playlist with an empty name is cleaned up by hand.
bool IPlaylistController::DeletePlaylist(const std::string& name)
{
    const PlaylistEntry entry = GetPlaylist(name);
    if (!entry.name.empty())
        OpenFile(name).Delete();
    else if (entry.idx == -1)
    {
        KLOG_LOC(kModelChannel, kLogWarning, "Error: ", "The playlist ", name, " does not exist");
        return false;
    }
    else
    {
        KLOG_LOC(kModelChannel, kLogWarning, "Cleaning an empty playlist. That should not be possible.");
        const std::string key = GetModel().GetPlaylistKey("", GetInstrumentKey());
        // stoll throws on empty text, so a key that wasn't found must not reach it.
        if (!key.empty())
            GetModel().DeletePlaylist(std::stoll(key));
        std::error_code error;
        // The file of a playlist is its name plus the extension, which for the empty name leaves
        // just ".json". The error code keeps a failed removal from throwing.
        fs::remove(fs::path(LibraryFolderText(GetModel())) / mInstrumentName / PlaylistFile::kFolderName / ".json",
                   error);
    }
    if (name == mCurrentPlaylist)
        SetCurrentPlaylist("");
    ReadPlaylists();
    // Closes the gap in the numbers: deleting idx 1 of 0 to 3 turns 2 into 1 and 3 into 2. Each
    // changed number is written to its playlist's file.
    for (PlaylistEntry& other : mPlaylists)
        if (other.idx > entry.idx)
        {
            --other.idx;
            PlaylistFile file = OpenFile(other.name, false);
            file.SetIndex(other.idx);
            file.Save(false);
        }
    RefreshPlaylists();
    return true;
}

// `song` can come back with a number added when `autoName` is set, and that is the name stored.
bool IPlaylistController::AddSong(const std::string& playlist, std::string& song, std::string& error, bool autoName)
{
    if (!ValidateNewSongName(playlist, song, error, autoName))
        return false;
    PlaylistFile file = OpenFile(playlist);
    file.AddSong(song, -1);
    file.Save(false);
    MarkPlaylistChanged(playlist);
    return true;
}

bool IPlaylistController::RenameSong(const std::string& playlist, const std::string& oldName, const std::string& newName,
                               std::string& error)
{
    // Equal names count as success without opening the file; the check for a taken name would
    // otherwise refuse them.
    if (oldName == newName)
        return true;
    const int32_t key = static_cast<int32_t>(GetProductIdFromDisplayName(mInstrumentName));
    if (!GetModel().SongExists(playlist, key, oldName))
        return error = "This song does not exist", false;
    if (GetModel().SongExists(playlist, key, newName))
        return error = "This song already exists", false;
    if (NameRefused(newName, GetSongLabel(false), error))
        return false;
    PlaylistFile file = OpenFile(playlist);
    try
    {
        file.RenameSong(oldName, newName);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kModelChannel, kLogError, "could not rename song ", oldName, ": ", e.what());
        return error = "This song could not be renamed", false;
    }
    file.Save(false);
    MarkPlaylistChanged(playlist);
    return true;
}

// The preset is found by uuid, as a name may occur more than once in a playlist. `currentName`
// serves only the shortcut below and the log.
bool IPlaylistController::RenamePreset(const std::string& playlist, const std::string& currentName, const std::string& uuid,
                                 const std::string& newName, std::string& error)
{
    if (currentName == newName)
        return true;
    if (NameRefused(newName, GetPresetLabel(false), error))
        return false;
    PlaylistFile file = OpenFile(playlist);
    bool renamed = false;
    try
    {
        renamed = file.RenamePreset(uuid, newName);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kModelChannel, kLogError, "could not rename preset ", currentName, ": ", e.what());
    }
    // An exception and an unknown uuid both end here, so nothing is saved and the user reads the
    // same sentence.
    if (!renamed)
        return error = "This preset does not exist.", false;
    file.Save(false);
    MarkPlaylistChanged(playlist);
    return true;
}

void IPlaylistController::DeleteSongs(const std::string& playlist, const std::vector<std::string>& songs)
{
    PlaylistFile file = OpenFile(playlist);
    // All songs leave the record first, so one save and one reload cover the whole list.
    for (const std::string& song : songs)
        file.RemoveSong(song);
    file.Save(true);
    MarkPlaylistChanged(playlist);
}

void IPlaylistController::AddPresets(const std::vector<PlaylistPresetEntry>& presets, const std::string& playlist,
                               int32_t row)
{
    PlaylistFile file = OpenFile(playlist);
    // Without a fixed layout only the end takes presets; callers move them
    // afterwards (MoveLastItems).
    if (row == -1)
        file.AddPresets(presets);
    else if (const std::optional<int32_t> slots = GetFixedSongSize(); IsLayoutFixed() && slots)
        AddPresetsToSlots(file, presets, row, *slots);
    file.Save(true);
    ReloadIfListed();
}

// Puts presets into consecutive slots of the song at `row`, replacing what is there. With 4 slots,
// song 1 has its own row at 5, so row 7 gives 7 - 1 * 5 - 1 = 1, its second slot.
void IPlaylistController::AddPresetsToSlots(PlaylistFile& file, const std::vector<PlaylistPresetEntry>& presets, int32_t row,
                                      int32_t slots)
{
    // Each song takes its song row and its slots: the row's slot in its song.
    const PlaylistSong song = GetSongOfItem(row);
    // A row outside the list has no song and comes back with a negative index.
    if (song.index < 0)
        return;
    const int64_t first = static_cast<int64_t>(row) - static_cast<int64_t>(song.index) * (slots + 1) - 1;
    const int64_t count = static_cast<int64_t>(presets.size());
    // All or nothing: the song's own row gives -1 and is refused, and three presets from slot 2 of
    // 4 would end at 5, so none is added.
    if (first < 0 || first + count > slots)
        return;
    // The presets in the slots they take leave the playlist, copies included.
    for (JsonData::Song& stored : file.GetRecord().songs)
        if (stored.name == song.name)
        {
            // Gathered first and removed after the loop, because removing from stored.presets
            // while walking it would break the walk.
            std::vector<PlaylistPresetInfo> replaced;
            for (const JsonData::PlaylistPreset& item : stored.presets)
                if (item.idx >= first && item.idx < first + count)
                {
                    PlaylistPresetInfo info;
                    info.uuid = item.uuid;
                    replaced.push_back(std::move(info));
                    file.RemovePresetFile(file.GetLibraryText() + item.path);
                }
            file.RemovePresetsFromSong(replaced, stored.presets);
            break;
        }
    int32_t slot = static_cast<int32_t>(first);
    for (const PlaylistPresetEntry& preset : presets)
    {
        std::string path = preset.second;
        // Callers may pass Windows separators; the path is given to the file with forward slashes.
        std::replace(path.begin(), path.end(), '\\', '/');
        file.AddPresetToSongNamed(path, song.name, slot++);
    }
}

void IPlaylistController::DeletePresets(const std::set<int32_t>& rows)
{
    const std::vector<PlaylistPresetInfo> presets = GetSelectedPresets(rows);
    // A deleted preset also leaves the clipboard, so that a later paste can't bring back an entry
    // whose file is gone.
    for (const PlaylistPresetInfo& preset : presets)
        std::erase_if(mClipboard, [&](const PlaylistItem& item) {
            return !item.isSong && !item.preset.isPlaceholder && item.preset.uuid == preset.uuid;
        });
    PlaylistFile file = OpenFile(mCurrentPlaylist);
    for (JsonData::Song& song : file.GetRecord().songs)
        file.RemovePresetsFromSong(presets, song.presets);
    // Placeholders stand for empty slots and have no file to remove.
    for (const PlaylistPresetInfo& preset : presets)
        if (!preset.isPlaceholder)
            file.RemovePresetFile(preset.filePath);
    // mItems still shows the deleted rows after this; the caller reloads the playlist.
    file.Save(true);
}

// Moves presets behind row `target` of the list as it was before the move, across songs if need
// be. From song 1, a, b, song 2, c, moving a to row 3 gives song 1, b, song 2, a, c, so a becomes
// the first preset of song 2.
void IPlaylistController::OrderPresets(const std::string& playlist, std::vector<PlaylistItem>& rows,
                                 const std::vector<PlaylistPresetInfo>& moved, int32_t target)
{
    KLOG(kModelChannel, kLogInfo, "Order Presets in playlist ", playlist, " moving to index ", target);
    if (target < -1 || target >= static_cast<int32_t>(rows.size()))
    {
        KLOG(kModelChannel, kLogError, "Trying to move presets to invalid index ", target);
        return;
    }
    const auto isMoved = [&moved](const PlaylistItem& row) {
        // Song rows never count as moved, so they keep their order and a preset belongs to
        // whichever song row now stands above it.
        return !row.isSong && std::any_of(moved.begin(), moved.end(), [&](const PlaylistPresetInfo& m) {
                   return m.uuid == row.preset.uuid;
               });
    };
    // Presets from below the target rise to just behind it, and the next partition sinks those
    // from above to just before that point. Together they form one block in their old order.
    std::stable_partition(rows.begin() + (target + 1), rows.end(), isMoved);
    if (target >= 0)
        std::stable_partition(rows.begin(), rows.begin() + (target + 1),
                              [&](const PlaylistItem& row) { return !isMoved(row); });
    // In fixed slots a row's slot is its place in its song after the move.
    if (IsLayoutFixed())
    {
        // Counting starts again at each song row, so the first row under a song is slot 0,
        // placeholders included.
        int32_t slot = 0;
        for (PlaylistItem& row : rows)
        {
            if (row.isSong)
                slot = 0;
            else
                row.preset.index = slot++;
        }
    }
    PlaylistFile file = OpenFile(playlist);
    try
    {
        file.SetContent(rows);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kModelChannel, kLogError, "could not move presets of ", playlist, ": ", e.what());
        // Nothing is saved, but `rows` already has the new order until the playlist is read again.
        return;
    }
    file.Save(true);
}

// Moves songs behind position `target`, with -1 for the front, then writes the new order to both
// the file and the database. From A, B, C, moving C to target 0 gives A, C, B.
void IPlaylistController::OrderSongs(const std::string& playlist, std::vector<PlaylistSong>& songs,
                               const std::vector<PlaylistSong>& moved, int32_t target)
{
    if (target < -1 || target >= static_cast<int32_t>(songs.size()))
    {
        KLOG(kModelChannel, kLogError, "Trying to move songs to invalid index ", target);
        return;
    }
    const auto isMoved = [&moved](const PlaylistSong& song) {
        return std::any_of(moved.begin(), moved.end(), [&](const PlaylistSong& m) {
            // The index is compared as well as the key, because songs just added by
            // BuildFixedItems have no key of their own yet.
            return m.index == song.index && m.keyId == song.keyId;
        });
    };
    std::stable_partition(songs.begin() + (target + 1), songs.end(), isMoved);
    if (target >= 0)
        std::stable_partition(songs.begin(), songs.begin() + (target + 1),
                              [&](const PlaylistSong& song) { return !isMoved(song); });
    PlaylistFile file = OpenFile(playlist);
    const int64_t key = ModelInt(file.GetKeyId());
    for (size_t c = 0; c < songs.size(); ++c)
    {
        // From here on isMoved no longer gives the right answer, as the indexes it compares are
        // being rewritten.
        songs[c].index = static_cast<int32_t>(c);
        for (JsonData::Song& song : file.GetRecord().songs)
            if (song.name == songs[c].name)
            {
                song.idx = static_cast<int32_t>(c);
                GetModel().SetSongIndex(key, song.name, static_cast<int32_t>(c));
                break;
            }
    }
    // The loop changed only the idx of the stored songs; sorting puts the record itself in that
    // order before it's saved.
    std::stable_sort(file.GetRecord().songs.begin(), file.GetRecord().songs.end(),
                     [](const JsonData::Song& a, const JsonData::Song& b) { return a.idx < b.idx; });
    file.Save(false);
}

// Stores copies of the preset rows, so the clipboard survives a reload of mItems. Song rows are
// left out, and a selection without presets empties the clipboard.
void IPlaylistController::CopyItems(const std::set<int32_t>& rows)
{
    mClipboardSource = mCurrentPlaylist;
    mClipboard.clear();
    for (const int32_t row : rows)
        if (row >= 0 && static_cast<size_t>(row) < mItems.size() && !mItems[static_cast<size_t>(row)].isSong)
            mClipboard.push_back(mItems[static_cast<size_t>(row)]);
}

// Brings presets just added at the end to the place the user chose: with 10 rows and a count of 2,
// rows 8 and 9 are moved. A target of -2 means they stay where they are.
void IPlaylistController::MoveLastItems(const std::string& playlist, int32_t count, int32_t target)
{
    if (target == -2)
        return;
    // The rows counted below are those of the open playlist, so the right one must be open first.
    SetCurrentPlaylist(playlist);
    std::set<int32_t> last;
    const int32_t size = static_cast<int32_t>(mItems.size());
    for (int32_t row = std::max(0, size - count); row < size; ++row)
        last.insert(row);
    OrderPresets(mCurrentPlaylist, mItems, GetSelectedPresets(last), target);
    // OrderPresets only saves, so the rows are read again here.
    ReloadIfListed();
}

// ---------------------------------------------------- current item and navigation

void IPlaylistController::NotifySelected()
{
    for (IView* view : mViews)
        view->SelectedItemChanged(mSelectedItem);
}

void IPlaylistController::SelectItem(int32_t row, bool skipSongRow)
{
    const int32_t size = static_cast<int32_t>(mItems.size());
    if (row < -1 || row >= size)
        return;
    mSelectedItem = row;
    // Steps on by one row only: a song followed directly by another song leaves the selection on
    // the second, and a song in the last row stays selected.
    if (skipSongRow && row >= 0 && row < size - 1 && mItems[static_cast<size_t>(row)].isSong)
        mSelectedItem = row + 1;
    NotifySelected();
    if (mSelectedItem >= 0)
        ShowItem(mSelectedItem);
}

// Row -1 stands for the current item; if there is none either, the range check ends the call.
void IPlaylistController::ShowItem(int32_t row)
{
    const int32_t target = row == -1 ? mCurrentItem : row;
    if (target < 0 || target >= static_cast<int32_t>(mItems.size()))
        return;
    for (IView* view : mViews)
        view->ShowItem(target);
}

bool IPlaylistController::LoadNextPreset()
{
    const int32_t n = static_cast<int32_t>(mItems.size());
    int32_t i = mCurrentItem;
    // Covers an empty list too: n - 1 is then -1, which no item number is below, so mItems isn't
    // read.
    if (i >= n - 1)
        return false;
    // Skips song rows and carries mCurrentItem along. In song, a, song, b with a current, row 2 is
    // passed and row 3 is loaded. If the list ends in a song row, the method gives false with
    // mCurrentItem on it.
    while (mItems[static_cast<size_t>(i + 1)].isSong)
    {
        mCurrentItem = i + 1;
        if (i + 1 >= n - 1)
            return false;
        ++i;
    }
    return LoadItem(i + 1, false);
}

bool IPlaylistController::LoadPreviousPreset()
{
    int32_t i = mCurrentItem;
    // The same walk backwards; it stops at row 0, and with no current item it doesn't start.
    while (i > 0)
    {
        if (!mItems[static_cast<size_t>(i - 1)].isSong)
            return LoadItem(i - 1, false);
        mCurrentItem = i - 1;
        --i;
    }
    return false;
}

void IPlaylistController::LoadAdjacentSong(bool forward)
{
    const int32_t count = static_cast<int32_t>(mSongs.size());
    if (count < 2)
        return;
    const int32_t c = GetSongOfItem(mCurrentItem).index;
    const int32_t step = forward ? 1 : -1;
    // Goes round at both ends: with 3 songs, 3 becomes 0 and -1 becomes 2.
    const auto wrap = [count](int32_t d) { return d >= count ? 0 : (d < 0 ? count - 1 : d); };
    int32_t d = wrap(c + step);
    if (d == c)
        return;
    for (int32_t tried = 1; mSongs[static_cast<size_t>(d)].presets.empty(); ++tried)
    {
        d = wrap(d + step);
        // Returning to the starting song ends the search. The count is needed when no item is
        // current: `c` is then no valid song, `d` never equals it, and a playlist without presets
        // would loop for ever.
        if (d == c || tried >= count)
            return;
    }
    LoadSongPreset(d, 0);
}

// The first row with this uuid is taken. True means a row was found, not that its preset could be
// loaded, since LoadItem's answer isn't used.
bool IPlaylistController::SelectItemByUuid(const std::string& uuid)
{
    for (size_t row = 0; row < mItems.size(); ++row)
        if (!mItems[row].isSong && mItems[row].preset.uuid == uuid)
        {
            LoadItem(static_cast<int32_t>(row), true);
            return true;
        }
    return false;
}

PlaylistSong IPlaylistController::GetSongOfItem(int32_t row) const
{
    if (row < 0 || row >= static_cast<int32_t>(mItems.size()))
        return {};
    // Walks up to the nearest song row, which may be `row` itself, because a preset row doesn't
    // hold its song.
    for (int32_t r = row; r >= 0; --r)
        if (mItems[static_cast<size_t>(r)].isSong)
            return mItems[static_cast<size_t>(r)].song;
    return {};
}

std::string IPlaylistController::GetCurrentSongName() const
{
    // Follows the selected row, not the current item, so the name can differ from the song whose
    // preset is loaded.
    if (mSelectedItem == -1)
        return {};
    const PlaylistSong song = GetSongOfItem(mSelectedItem);
    if (song.index >= 0 && static_cast<size_t>(song.index) < mSongs.size())
        return mSongs[static_cast<size_t>(song.index)].name;
    return {};
}

// `song` is a song's index and `position` the place under its row: with the song's row at 5,
// position 0 loads row 6. The row is searched for because songs may differ in length.
bool IPlaylistController::LoadSongPreset(int32_t song, int32_t position)
{
    if (song < 0)
        return false;
    int32_t r = -1;
    for (size_t row = 0; row < mItems.size(); ++row)
        if (mItems[row].isSong && mItems[row].song.index == song)
        {
            r = static_cast<int32_t>(row);
            break;
        }
    if (static_cast<size_t>(song) < mSongs.size() && position >= 0 &&
        static_cast<size_t>(position) < mSongs[static_cast<size_t>(song)].presets.size() && r >= 0)
        return LoadItem(r + position + 1, false);
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
