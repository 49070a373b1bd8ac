/*
 * Turns the older program's project archives into playlist folders below the presets root and
 * collects what was taken over in mResult. ImportLegacyVTX drives the other steps for one project
 * at a time: unpack beside the archive, parse the XML, pick a free name, plan the copies, then
 * carry them out through a staging folder. LegacyPresetMoves carries the plan from
 * UpdatePathPresetToMove to CopyPlaylists, and its name has to be set before planning because
 * every destination path contains it. A project that fails is logged and passed over so that the
 * next one still gets its turn. The projects folder is removed last, after a backup archive has
 * been written and compared with it.
 */
#include "jucekorvanelib/UserPresets/PlaylistLegacyImporter.h"

#include <algorithm>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/Json/JsonRecords.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/UserPresets/PlaylistArchive.h"

namespace Korvane::JuceKorvaneLib::UserPresets {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLegacyChannel = "init";

// The second path has to be relative: joining an absolute path with operator/ drops the root, and
// the lookup would then happen elsewhere.
bool ExistsUnder(const fs::path& root, const fs::path& relative)
{
    return fs::exists(root / relative);
}

// Throws when the attribute is missing, which ends the parse of the whole file in ParseFromFile.
// The value is copied by its length, so the string needs no terminator and outlives the XML
// document.
std::string RequiredAttribute(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = FindXmlAttribute(node, name);
    if (attribute == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", __FILE__, __LINE__);
    return std::string(attribute->value(), attribute->value_size());
}

// The fallback stands in for a missing attribute, not for an empty one: name="" yields an empty
// string.
std::string OptionalAttribute(const XmlNode* node, const char* name, const std::string& fallback)
{
    const XmlAttribute* attribute = FindXmlAttribute(node, name);
    return attribute == nullptr ? fallback : std::string(attribute->value(), attribute->value_size());
}

}  // namespace

// An empty path is stored as it is and replaced by the process's resources folder when
// ImportLegacyVTX runs.
PlaylistLegacyImporter::PlaylistLegacyImporter(fs::path resources) : mResources(std::move(resources)) {}

fs::path PlaylistLegacyImporter::PlaylistsFolder() { return PlaylistsFolderOf(fs::path(GetPresetsRootFolder())); }

// Takes the root as a parameter so that CopyPlaylists can derive its target and its staging folder
// from one and the same root.
fs::path PlaylistLegacyImporter::PlaylistsFolderOf(const fs::path& root)
{
    return root / kInstrument / PlaylistsFolderName;
}

// All three checks must pass. Project, playlist and preset names go through here before they are
// used as path segments, so one name can't add or climb a folder level.
bool PlaylistLegacyImporter::IsPlainName(const std::string& name)
{
    return GetNameValidity(name) == NameValidity::Valid && CheckFileNameCharacters(name) == kFileNameCharactersValid &&
           IsSafePathComponent(name);
}

// Reads the playlists and their presets in document order, numbering both from 0; preset numbers
// start again in each playlist. Nothing is thrown for a bad file: the handlers turn it into false.
// The list is cleared at the start but not after an error, so it can hold the playlists read
// before the failure and counts only when the result is true.
bool PlaylistLegacyImporter::ParseFromFile(std::vector<LegacyPlaylistInfo>& outInfo, const std::string& filePath)
{
    outInfo.clear();
    KLOG_LOC(kLegacyChannel, kLogInfo, " [ImportLegacyVTX::ParseFromFile] Opening playlist XML file : ", filePath);
    try
    {
        if (!fs::exists(fs::path(filePath)))
        {
            KLOG_LOC(kLegacyChannel, kLogInfo, " [ImportLegacyVTX::ParseFromFile] File not found : ", filePath);
            return false;
        }
        // The document and its text must live as long as the nodes are read, since root points
        // into what they hold.
        std::unique_ptr<XmlDoc> document;
        std::string text;
        const XmlNode* root = LoadXmlRootNode(filePath, document, text);
        if (root == nullptr)
        {
            KLOG_LOC(kLegacyChannel, kLogError, " [ImportLegacyVTX::ParseFromFile] Error on opening playlist XML file : ",
                     filePath);
            return false;
        }
        int32_t playlistIndex = 0;
        for (const XmlNode* p = root->first_node("playlist"); p != nullptr; p = p->next_sibling("playlist"))
        {
            LegacyPlaylistInfo playlist;
            playlist.name = RequiredAttribute(p, "name");
            playlist.notes = OptionalAttribute(p, "notes", "");
            playlist.index = playlistIndex++;
            int32_t presetIndex = 0;
            for (const XmlNode* e = p->first_node("preset"); e != nullptr; e = e->next_sibling("preset"))
            {
                LegacyPresetInfo preset;
                // The id later becomes a folder of its own for this preset, so two presets of the
                // same name in one playlist don't land on the same file.
                preset.id = FillRandomHex("%%%%-%%%%-%%%%-%%%%");
                preset.path = RequiredAttribute(e, "path");
                // A backslash is no separator here: names stay what they read.
                const size_t slash = preset.path.rfind('/');
                // Without a name attribute the part after the last slash is used: "Bass/Warm"
                // gives "Warm", and a path without a slash is taken whole.
                preset.name = OptionalAttribute(e, "name",
                                                slash == std::string::npos ? preset.path : preset.path.substr(slash + 1));
                preset.index = presetIndex++;
                playlist.presets.push_back(std::move(preset));
            }
            outInfo.push_back(std::move(playlist));
        }
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::ParseFromFile][XML] Error on parse playlist file ", filePath,
                 " : ", e.what());
        return false;
    }
    catch (...)
    {
        KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::ParseFromFile][XML] Error on parse playlist file ", filePath);
        return false;
    }
    // Well-formed XML without a playlist element counts as a failure too, so a true result means
    // at least one playlist, though it may have no presets.
    if (outInfo.empty())
    {
        KLOG(kLegacyChannel, kLogError, "[ImportLegacyVTX::ParseFromFile] Failed to parse playlist file, outInfo is empty");
        return false;
    }
    return true;
}

bool PlaylistLegacyImporter::ExistsUnderPresetsRoot(const fs::path& relative)
{
    return ExistsUnder(fs::path(GetPresetsRootFolder()), relative);
}

// Changes the name until no product's playlists folder, nor the one directly below the root when a
// product has no display name, holds an entry of that name. The counter runs on across products
// and the suffix is added to the name as it stands: if one product has "Live" and a later one
// "Live (1)", the first clash gives "Live (1)" and the second "Live (1) (2)".
void PlaylistLegacyImporter::MakeUniqueName(std::string& name)
{
    // The root is asked for once: each of the lookups below is one in it.
    const fs::path root(GetPresetsRootFolder());
    int n = 0;
    // A name changed for one product may exist in a product checked earlier, so the passes repeat
    // until one goes through all ids without a clash.
    for (bool clash = true; clash;)
    {
        clash = false;
        for (uint32_t id = 0; id <= 110; ++id)
        {
            const std::string product = GetProductDisplayName(id, true);
            const fs::path folder = product.empty() ? fs::path(PlaylistsFolderName) : fs::path(product) / PlaylistsFolderName;
            if (!ExistsUnder(root, folder / name))
                continue;
            clash = true;
            std::string candidate;
            do
                candidate = name + " (" + std::to_string(++n) + ")";
            while (ExistsUnder(root, folder / candidate));
            name = candidate;
        }
    }
}

// Touches no files: it checks each preset and notes where it is to go. playlistFolder must be the
// "Playlist" folder without a trailing separator, because its parent is taken as the project's
// limit. Returns false, leaving the plan and all paths unchanged, when no preset qualifies.
bool PlaylistLegacyImporter::UpdatePathPresetToMove(const fs::path& playlistFolder,
                                                    std::vector<LegacyPlaylistInfo>& playlists,
                                                    LegacyPresetMoves& presetsToMove)
{
    const fs::path targets = PlaylistsFolder();
    std::vector<LegacyPresetMove> moves;
    const fs::path project = playlistFolder.parent_path();
    for (LegacyPlaylistInfo& playlist : playlists)
    {
        if (!IsPlainName(playlist.name))
        {
            KLOG_LOC(kLegacyChannel, kLogWarning, "[ImportLegacyVTX::UpdatePathPresetToMove] Playlist name left out: ",
                     playlist.name);
            continue;
        }
        for (LegacyPresetInfo& preset : playlist.presets)
        {
            // Preset paths are relative to a folder named after the playlist. They may climb out
            // of it with "..", but the check below holds them inside the project folder. An
            // absolute path would replace the whole left side of the join and is held to the same
            // limit.
            const fs::path source = playlistFolder / playlist.name / preset.path;
            // A path read from the file is used only inside the project, and
            // a name that becomes a file name must be a plain name.
            if (!IsPlainName(preset.name) || !ResolvesInside(source, project) || !fs::is_regular_file(source))
            {
                KLOG_LOC(kLegacyChannel, kLogWarning, "[ImportLegacyVTX::UpdatePathPresetToMove] Preset ",
                         source.generic_string(), " left out: its name or path is not allowed");
                continue;
            }
            // Read as a trial and then dropped: a file that can't be read as a preset is not
            // planned for copying.
            PresetData scratch;
            if (!PresetData::ReadPresetFile(source, scratch, 3))
            {
                KLOG_LOC(kLegacyChannel, kLogWarning, "[ImportLegacyVTX::UpdatePathPresetToMove] Preset ",
                         source.generic_string(), " could not be read");
                continue;
            }
            // The layout is <playlists folder>/<new name>/<playlist>/<id>/<preset>, for example
            // ".../Live (1)/Set A/<id>/Warm".
            const fs::path folder = targets / presetsToMove.name / playlist.name / preset.id;
            const fs::path destination = folder / preset.name;
            moves.push_back({source.string(), folder.string(), destination.string()});
            // From here on the entry names the future copy instead of the project's file. Entries
            // left out above keep the path they were read with.
            preset.path = destination.string();
        }
    }
    if (moves.empty())
    {
        KLOG_LOC(kLegacyChannel, kLogWarning, "[ImportLegacyVTX::UpdatePathPresetToMove] No preset to move from playlists ");
        return false;
    }
    presetsToMove.presets = std::move(moves);
    return true;
}

// Expects moves planned under the current presets root and the same name, since every planned path
// is re-based from the target folder to the staging folder. An empty plan succeeds without
// creating anything.
bool PlaylistLegacyImporter::CopyPlaylists(const LegacyPresetMoves& moves)
{
    if (moves.presets.empty())
        return true;
    const fs::path root(GetPresetsRootFolder());
    const fs::path target = PlaylistsFolderOf(root) / moves.name;
    // Staging lies below the presets root like the target, so the final step can be a rename
    // instead of a second copy. The random part keeps two runs apart.
    const fs::path staging = root / TmpFolderName / ("legacy-" + FillRandomHex("%%%%%%%%"));
    // Maps a planned path to its place in staging: "<target>/Set A/<id>/Warm" becomes
    // "<staging>/Set A/<id>/Warm".
    const auto staged = [&](const std::string& path) {
        return staging / fs::path(path).lexically_relative(target);
    };
    bool ok = true;
    for (const LegacyPresetMove& move : moves.presets)
    {
        // File errors are taken as codes, not exceptions, so that a failed copy still reaches the
        // removal of the staging folder at the end.
        std::error_code ec;
        fs::create_directories(staged(move.folder), ec);
        if (ec)
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::CopyPlaylists] Couldn't create directory : ", move.folder,
                     " ", ec.category().name(), ":", ec.value());
            ok = false;
            break;
        }
        fs::copy_file(move.source, staged(move.destination), fs::copy_options::overwrite_existing, ec);
        if (ec)
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::CopyPlaylists] Couldn't copy file : \n", move.source,
                     " to \n", move.destination, " ", ec.category().name(), ":", ec.value());
            ok = false;
            break;
        }
    }
    for (size_t i = 0; ok && i < moves.presets.size(); ++i)
        if (!fs::exists(staged(moves.presets[i].destination)))
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::CopyPlaylists] File doesn't exist : \n",
                     moves.presets[i].destination);
            ok = false;
        }
    std::error_code ec;
    if (ok)
    {
        // The copies reach their place together, or not at all.
        fs::create_directories(target.parent_path(), ec);
        // The error of creating the parent is overwritten here, but without a parent folder the
        // rename fails as well and is reported. The target should not exist yet: a directory can't
        // be renamed onto one that has content, which is why the name goes through MakeUniqueName
        // first.
        fs::rename(staging, target, ec);
        if (ec)
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::CopyPlaylists] Couldn't move ", staging.generic_string(),
                     " to ", target.generic_string(), ": ", ec.message());
            ok = false;
        }
    }
    // After a successful rename nothing is left at this path and the call does nothing; after a
    // failure it removes the partial copies.
    fs::remove_all(staging, ec);
    fs::remove(staging.parent_path(), ec);  // the work folder, when nothing else is in it
    return ok;
}

// Removes the path with everything below it. A path that doesn't exist counts as cleared, so
// callers can use it before the first unpack as well.
bool PlaylistLegacyImporter::ClearPath(const fs::path& path)
{
    try
    {
        if (!fs::exists(path))
        {
            KLOG_LOC(kLegacyChannel, kLogNotice, "[ImportLegacyVTX::ClearPath] The directory doesn't exist : ", path.string());
            return true;
        }
        fs::remove_all(path);
        if (fs::exists(path))
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::ClearPath] Failed to delete old playlist directory : ",
                     path.string());
            return false;
        }
        return true;
    }
    catch (const fs::filesystem_error& e)
    {
        KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::ClearPath] Failed to delete old playlist directory : ",
                 path.string(), ": ", e.what());
    }
    catch (...)
    {
        KLOG_LOC(kLegacyChannel, kLogError,
                 "[ImportLegacyVTX::ClearPath] Failed to delete old playlist directory (Unknown Error) : ", path.string());
    }
    return false;
}

// Adds to the names already in the list rather than clearing it. A listing that breaks off midway
// is logged, and the names found until then are still used; false means the folder is missing or
// the list is empty.
bool PlaylistLegacyImporter::GetAvailableProjectsVTX(const fs::path& folder, std::vector<std::string>& names)
{
    if (!fs::exists(folder))
    {
        KLOG_LOC(kLegacyChannel, kLogError, " [ImportLegacyVTX::GetAvailableProjectsVTX] Project folder does not exist.",
                 folder.string());
        return false;
    }
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        const std::string file = it->path().filename().string();
        // The six characters cut off are the length of ".kplst": "Live Set.kplst" has 14 and
        // leaves "Live Set".
        if (it->path().extension() == JsonData::kPlaylistFileExtension)
            names.push_back(file.substr(0, file.size() - 6));
    }
    if (ec)
        KLOG_LOC(kLegacyChannel, kLogError, " [ImportLegacyVTX::GetAvailableProjectsVTX] Failed to find/create project directory: ",
                 ec.message());
    if (names.empty())
    {
        KLOG_LOC(kLegacyChannel, kLogError, " [ImportLegacyVTX::GetAvailableProjectsVTX] No project detected ",
                 folder.string());
        return false;
    }
    // Directory order is unspecified; sorting makes the projects import in the same order on each
    // run.
    std::sort(names.begin(), names.end());
    return true;
}

// The entry inside the archive may carry another name than the archive itself, so it is renamed to
// <name>.kplst, the path under which ImportLegacyVTX looks for the description. A failed unpack
// clears the folder again.
bool PlaylistLegacyImporter::UnzipAndRenameProject(const std::string& name, const fs::path& archive,
                                                   const fs::path& folder)
{
    std::string error;
    if (!PlaylistArchive::UnpackChecked(archive, folder, error))
    {
        KLOG_LOC(kLegacyChannel, kLogError, " [ImportLegacyVTX::UnzipAndRenameProject] Failed to unzip ", archive.string(),
                 " ERROR CODE : ", error);
        ClearPath(folder);
        return false;
    }
    std::error_code ec;
    // Matches are collected before any is renamed, because changing a directory during its
    // iteration leaves open which entries are visited.
    std::vector<fs::path> found;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == JsonData::kPlaylistFileExtension || it->path().extension() == ".vxconcert")
            found.push_back(it->path());
    for (const fs::path& old : found)
    {
        const fs::path renamed = folder / (name + ".kplst");
        KLOG_LOC(kLegacyChannel, kLogNotice, " [ImportLegacyVTX::UnzipAndRenameProject] Renaming ", old.string(), " To ",
                 renamed.string());
        if (old == renamed)
            continue;
        // A leftover under the final name would block the rename of a folder. The error code
        // tested below is the rename's, which overwrites the one set here.
        fs::remove_all(renamed, ec);
        fs::rename(old, renamed, ec);
        if (ec)
        {
            KLOG_LOC(kLegacyChannel, kLogNotice,
                     " [ImportLegacyVTX::UnzipAndRenameProject] Cannot rename imported project folder from ",
                     old.generic_string(), " to ", renamed.generic_string(), ec.message());
            return false;
        }
    }
    return true;
}

bool PlaylistLegacyImporter::BackupFolder(const fs::path& archive, const fs::path& folder, const std::string& rootName)
{
    std::string error;
    const fs::path scratch = archive.parent_path() / (".backup-check-" + FillRandomHex("%%%%%%%%"));
    // The order matters: the archive is written, then looked up, then compared with the folder,
    // and the first step that fails skips the rest. Writing and comparing must use the same
    // rootName.
    if (!PlaylistArchive::WriteFolder(folder, archive, rootName, error) || !fs::exists(archive) ||
        !PlaylistArchive::VerifyAgainstFolder(archive, folder, rootName, scratch, error))
    {
        KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::BackupFolder] Couldn't archive : \n", archive.string());
        if (!error.empty())
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX::BackupFolder] ", error);
        return false;
    }
    return true;
}

// Returns true when there was nothing to import or when the projects folder is gone at the end.
// Failures of single projects don't show in the result, only in the log. When the backup fails,
// the result is false although mResult may already hold imported playlists.
bool PlaylistLegacyImporter::ImportLegacyVTX()
{
    const fs::path resources =
        mResources.empty() ? fs::path(Resources::GetInstance().GetResourcesFolder()) : mResources;
    const fs::path projects = resources / "projects";
    // The folder is removed after a complete run and this file with it, so later runs end here.
    if (!fs::exists(projects / "project_info.xml"))
        return true;
    std::vector<std::string> names;
    if (!GetAvailableProjectsVTX(projects, names))
        return false;
    for (const std::string& name : names)
    {
        // Projects passed over in this loop are still part of the backup, as it covers the whole
        // projects folder.
        if (name == "Demo Playlist")
            continue;
        if (!IsPlainName(name))
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX] Project name left out: ", name);
            continue;
        }
        const fs::path archive = projects / (name + ".kplst");
        if (!fs::exists(archive))
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX] Can't load project ", name, ". File not found: ",
                     ReplaceAll(archive.string(), "\\", "/"));
            continue;
        }
        const fs::path folder = projects / name;
        // Clears what an interrupted run may have left, so that old files don't mix with the newly
        // unpacked ones.
        ClearPath(folder);
        if (!UnzipAndRenameProject(name, archive, folder))
            continue;
        const fs::path description = folder / (name + ".kplst") / "Playlist" / "plugin.concert.xml";
        if (!fs::exists(description))
        {
            KLOG_LOC(kLegacyChannel, kLogError, "[ImportLegacyVTX] Can't find ", "plugin.concert.xml", " For project: ",
                     archive.string());
            continue;
        }
        std::vector<LegacyPlaylistInfo> playlists;
        if (!ParseFromFile(playlists, description.string()))
            continue;
        // A copy is renamed because the original name is still needed for the unpacked paths
        // below.
        std::string unique = name;
        MakeUniqueName(unique);
        LegacyPresetMoves moves{unique, {}};
        // Planning has to come first, as it fills the moves and rewrites the preset paths. The
        // playlists enter the result once their files are in place.
        if (UpdatePathPresetToMove(folder / (name + ".kplst") / "Playlist", playlists, moves) && CopyPlaylists(moves))
        {
            ClearPath(folder);
            mResult[unique] = std::move(playlists);
        }
    }
    // The projects go only once their backup is known to be whole.
    if (!BackupFolder(resources / "ProjectsBackup.zip", projects, "projects"))
        return false;
    return ClearPath(projects);
}

}  // namespace Korvane::JuceKorvaneLib::UserPresets
