/*
 * Moves a built-in tag between its JSON file and the database, with the record in memory as the
 * working copy. The constructor reads the file and ensures the tag row, whose key the later
 * statements bind. Adding, removing or renaming a preset changes the record's list; UpdateDatabase
 * prunes that list and writes its links anew, and Save puts the record back into the file. New
 * links therefore reach the database only through UpdateDatabase.
 */
#include "jucekorvanelib/Json/TagFile.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/DefaultTagPalette.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;
using JsonData::Tag;
using JsonData::TagPreset;

namespace {

uint64_t NowSeconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Text that does not start with a number, or whose number does not fit, gives 0 like empty text
// does. stoll stops at the first other character, so "12x" gives 12.
int64_t KeyOf(const std::string& text)
{
    try
    {
        return text.empty() ? 0 : std::stoll(text);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

}  // namespace

const std::array<Tag, 7>& TagFile::BuiltInTags()
{
    static const std::array<Tag, 7> kTags = [] {
        std::array<Tag, 7> tags;
        for (size_t i = 0; i < tags.size(); ++i)
        {
            // The palette position becomes the tag's idx, so reordering the palette renumbers the
            // tags. The name doubles as the first display name.
            const DefaultTagColour& entry = kDefaultTagPalette[i];
            tags[i] = {1, static_cast<int32_t>(i), std::string(entry.name), std::string(entry.name),
                       std::string(entry.colour), entry.shownInMenu, {}};
        }
        return tags;
    }();
    return kTags;
}

namespace {

// The built-in tags are built when the module loads.
[[maybe_unused]] const bool kBuiltInTagsBuilt = (TagFile::BuiltInTags(), true);

}  // namespace

TagFile::TagFile(const std::string& name, IRecordFileHost& host) : JsonFile(host)
{
    mLibraryText = LibraryFolderText(*mModel);
    std::error_code error;
    const fs::path file = fs::path(mLibraryText) / SharedFolderName / TagsFolderName / (name + ".json");
    const fs::path absolute = fs::absolute(file, error);
    mPath = (error ? file : absolute).lexically_normal().generic_string();
    mName = name;
    // Init reads a document that is still null as "nothing usable in the file", so it is cleared
    // before the parse.
    mDocument = nullptr;
    ParseJsonFile(mPath, mDocument, mRecord);
    Init();
}

int64_t TagFile::Key() const { return KeyOf(mKeyId); }

void TagFile::Init()
{
    const auto& tags = BuiltInTags();
    // An unknown name throws here, before any tag row is touched.
    const auto row = std::find_if(tags.begin(), tags.end(), [this](const Tag& t) { return t.name == mName; });
    if (row == tags.end())
    {
        KLOG_LOC("init", kLogError, " [TagFile::Init] Failed to init tag ", mName);
        throw Korvane::CException("Tag " + mName + " not defined.", __FILE__, __LINE__);
    }
    // A record with the wrong name, or with no display name or colour, is replaced whole by the
    // built-in data, and its preset list goes with it.
    const bool readWell = !mDocument.is_null() && mRecord.name == mName && !mRecord.display_name.empty() &&
                          !mRecord.color.empty();
    if (!readWell)
        mRecord = *row;
    mRecord.version = 1;
    // The colour comes from the palette whatever the file says, while display name, idx and menu
    // flag are taken from the file.
    mRecord.color = row->color;
    mKeyId = mModel->GetTagKey(mRecord.name);
    if (!mKeyId.empty())
        mModel->UpdateTag(Key(), mRecord.name, mRecord.display_name, mRecord.idx, mRecord.show_in_menu, mRecord.color);
    else
    {
        mModel->InsertTag(mRecord.name, mRecord.display_name, mRecord.idx, mRecord.show_in_menu, mRecord.color);
        // The insert's own result is not used; the key is looked up again by name.
        mKeyId = mModel->GetTagKey(mRecord.name);
    }
}

bool TagFile::Save(bool updateDatabase)
{
    // The database goes first: if it fails, the JSON file keeps its old content, though the record
    // in memory may already be pruned.
    if (updateDatabase && !UpdateDatabase())
        return false;
    return SerializeJsonFile(mPath, mRecord);
}

std::map<std::string, std::string> TagFile::CheckPresets()
{
    std::map<std::string, std::string> keys;
    std::vector<TagPreset> kept;
    kept.reserve(mRecord.presets.size());
    for (TagPreset& preset : mRecord.presets)
    {
        // Stored paths start with a slash, and appending such a path would discard the library
        // folder. relative_path strips the slash, so "/Bank/a.qvp" lands below the library.
        const std::string full = (fs::path(mLibraryText) / fs::path(preset.path).relative_path()).generic_string();
        // A path that resolves outside the library gets no key and so never reaches DeletePreset;
        // its entry is just dropped from the list.
        const bool inside = ResolvesInside(fs::path(full), fs::path(mLibraryText));
        const std::string key = inside ? mModel->GetKeyIdFromFilePath(full) : std::string();
        std::error_code error;
        if (inside && fs::exists(fs::path(full), error))
        {
            // The path is used as map key before the move, which leaves the entry's strings
            // unspecified.
            keys[preset.path] = key;
            kept.push_back(std::move(preset));
            continue;
        }
        KLOG_LOC("GUI", kLogError, "[TagFile::CheckPresets] Couldn't find preset key or file : ", preset.path);
        if (!key.empty())
            mHost->DeletePreset(key, full);
    }
    mRecord.presets = std::move(kept);
    return keys;
}

bool TagFile::UpdateDatabase()
{
    const std::map<std::string, std::string> keys = CheckPresets();
    Database* database = mModel->GetDatabase();
    if (database == nullptr || !mModel->IsOpen())
        return false;
    ScopedTransaction transaction(*database);
    // The result of the DELETE is not tested directly; a failure count that has risen by the end
    // reveals it.
    const uint64_t failures = mModel->GetFailureCount();
    mModel->Run("DELETE FROM Preset_Tags_V2 WHERE tag_key = ?", {Key()});
    std::string sql = "INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES ";
    std::vector<Database::Value> values;
    for (const TagPreset& preset : mRecord.presets)
    {
        const auto key = keys.find(preset.path);
        // A preset whose file exists but which has no database row gets no link, yet it stays in
        // the record and is saved with it.
        if (key == keys.end() || key->second.empty())
            continue;
        // One statement inserts all links: two presets give "(?, ?, ?), (?, ?, ?)" with six
        // values. With no values the statement would be incomplete, so it is not run.
        sql += values.empty() ? "(?, ?, ?)" : ", (?, ?, ?)";
        values.insert(values.end(), {Database::Value(KeyOf(key->second)), Database::Value(Key()),
                                     Database::Value(std::to_string(preset.date_added))});
    }
    if (!values.empty() && mModel->Run(sql, values) != Database::kOk)
        return false;
    if (mModel->GetFailureCount() != failures)
        return false;
    return !transaction.IsActive() || transaction.Commit();
}

void TagFile::AddPreset(const std::string& fullPath)
{
    const std::string relative = mModel->MakeRelativePath(fullPath);
    for (const TagPreset& preset : mRecord.presets)
        if (preset.path == relative)
            return;
    // Taken before the push, since only the step from no preset to one turns the menu flag on. A
    // hidden tag that already has presets stays hidden.
    const bool wasEmpty = mRecord.presets.empty();
    mRecord.presets.push_back({fs::path(fullPath).filename().generic_string(), relative, NowSeconds()});
    // A tag that gets its first preset is offered in the menus.
    if (wasEmpty && !mRecord.show_in_menu)
    {
        mModel->SetTagShownInMenu(Key(), true);
        mRecord.show_in_menu = true;
    }
}

void TagFile::RemovePreset(const std::string& fullPath)
{
    const std::string relative = mModel->MakeRelativePath(fullPath);
    std::erase_if(mRecord.presets, [&](const TagPreset& p) { return p.path == relative; });
}

void TagFile::ReplacePresetPath(const std::string& oldFullPath, const std::string& newFullPath)
{
    const std::string oldRelative = mModel->MakeRelativePath(oldFullPath);
    const std::string newRelative = mModel->MakeRelativePath(newFullPath);
    const bool newTagged = std::any_of(mRecord.presets.begin(), mRecord.presets.end(),
                                       [&](const TagPreset& p) { return p.path == newRelative; });
    if (newTagged)
        return RemovePreset(oldFullPath);
    for (TagPreset& preset : mRecord.presets)
        if (preset.path == oldRelative)
            preset.path = newRelative;
}

void TagFile::SetDisplayName(const std::string& displayName)
{
    // The row changes at once, while the file gets the new name with the next Save.
    mModel->Run("UPDATE Tags_V2 SET display_name = ? WHERE key_id = ?", {displayName, Key()});
    mRecord.display_name = displayName;
}

void SyncBuiltInTagFiles(IRecordFileHost& host)
{
    const fs::path folder = fs::path(LibraryFolderText(host.GetModel())) / SharedFolderName / TagsFolderName;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        fs::create_directories(folder, error);
    const auto& tags = TagFile::BuiltInTags();
    for (auto tag = tags.rbegin(); tag != tags.rend(); ++tag)
    {
        TagFile file(tag->name, host);
        // The database is already done at this point, so Save(false) only writes the file, and a
        // tag whose update failed keeps its file as it was.
        if (file.UpdateDatabase())
            file.Save(false);
    }
    // The database keeps no tag but the built-in ones.
    host.GetModel().DeleteNonDefaultTags();
}

}  // namespace Korvane::JuceKorvaneLib
