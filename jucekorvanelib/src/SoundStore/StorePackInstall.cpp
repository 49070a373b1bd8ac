// The store's pack content and installation: the download folder, the pack
// file "<pack>.json", the copy of a delivered pack into the user's folders,
// its presets in the preset database, and the install flow of the selected
// pack with its content requests and install queue.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "basictools/Log.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/Json/JsonFile.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseScanner.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "platform/PackContentService.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstallLog = "soundstore";

// An empty path, which PackFileOf returns for a name it rejects, counts as missing. With the error
// code a failed query gives false instead of throwing.
bool Exists(const fs::path& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// The pack file's record; an unreadable file reads as {"", false}.
JsonData::PresetPack ReadPackFile(const fs::path& path)
{
    JsonData::PresetPack record;
    nlohmann::json document;
    JsonFile<JsonData::PresetPack>::ParseJsonFile(path.string(), document, record);
    return record;
}

// The three trees of a delivered pack and the folders they go to.
enum class PackTree
{
    Presets, // into the presets folder: the pack's marker and, per instrument folder, Factory/<pack>/
    Shared,  // into the shared folder: Shared/<pack>/ and the pack's bank picture
    Samples, // into the samples folder, never replacing a file
};

// Whether an entry of a pack's tree (its path inside the tree) is one of the
// pack's own: a name that lands anywhere else is no part of a pack.
bool IsPackOwnEntry(PackTree tree, const fs::path& relative, bool isFolder, const std::string& pack)
{
    // The path is split into its components, so the depth of an entry is the number of parts:
    // "Synth/a/b.json" gives three.
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
        parts.push_back(part.string());
    if (parts.empty())
        return false;
    switch (tree)
    {
    case PackTree::Presets:
        if (parts.size() == 1)
            return isFolder || parts[0] == pack + ".json"; // an instrument folder, or the marker
        // From the second level on only the factory folder is accepted. For pack "Pads", a file in
        // <instrument>/<factory>/Pads/ has four parts and passes, while a plain file standing at
        // the third level under the name "Pads" is rejected because a folder has to be there.
        if (parts[1] != FactoryFolderName)
            return false;
        if (parts.size() == 2)
            return isFolder;
        return parts[2] == pack && (isFolder || parts.size() > 3);
    case PackTree::Shared:
    {
        if (parts[0] == pack)
            return isFolder || parts.size() > 1;
        // The picture lies four levels deep, so an entry at depth one to three has to be a folder
        // and the one at depth four a file. The depth test also keeps std::equal inside the array,
        // which then compares just the parts present: "images/hx8_images" passes as a folder,
        // "images/other" does not.
        const std::string picture[] = {"images", "hx8_images", "packs", pack + ".png"};
        const size_t kPictureDepth = std::size(picture);
        if (parts.size() > kPictureDepth || isFolder != (parts.size() < kPictureDepth))
            return false;
        return std::equal(parts.begin(), parts.end(), std::begin(picture));
    }
    case PackTree::Samples:
        return true;
    }
    return false;
}

// Every entry of one tree of the pack against its destination, before
// anything is copied: no link, nothing outside the pack's own folders,
// nothing in the way of another kind and no link where it lands. A file of
// the pack's own folders replaces its older copy; samples never replace.
bool CheckPackTree(PackTree tree, const fs::path& source, const fs::path& destination, const std::string& pack)
{
    const auto refuse = [&pack](const fs::path& relative, const char* why) {
        CLog::Log(kInstallLog, kLogError, "Preset pack \"", pack, "\" refused: ", relative.generic_string(), " ", why,
                  "; nothing is installed.");
        return false;
    };
    std::error_code ec;
    // An error while opening or advancing ends the loop and stays in ec, which is looked at after
    // the loop. A tree that could be read only in part is thereby refused, not taken as complete.
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        const fs::path relative = it->path().lexically_relative(source);
        std::error_code entryError;
        // symlink_status describes the link itself; fs::status would follow it and report the
        // target's kind.
        const fs::file_status from = it->symlink_status(entryError);
        if (entryError || fs::is_symlink(from) || (!fs::is_directory(from) && !fs::is_regular_file(from)))
            return refuse(relative, "is a link or no plain file");
        const bool isFolder = fs::is_directory(from);
        if (!IsPackOwnEntry(tree, relative, isFolder, pack))
            return refuse(relative, "would land outside the pack's folders");
        // The error code is not read here, since a destination that does not exist yet is the
        // normal case and passes both tests below. Folders are visited before their contents, so a
        // link in place of a parent folder inside the destination is met before the files under
        // it.
        const fs::file_status there = fs::symlink_status(destination / relative, entryError);
        if (fs::is_symlink(there))
            return refuse(relative, "would be written through a link");
        if (fs::exists(there) && (isFolder ? !fs::is_directory(there) : !fs::is_regular_file(there)))
            return refuse(relative, "meets another kind of entry");
    }
    if (ec)
    {
        CLog::Log(kInstallLog, kLogError, "Error when installing downloaded preset pack:", ec.message());
        return false;
    }
    return true;
}

// Whether the pack was installed before: its marker in the presets folder, or
// its own folder in the factory folder of an instrument folder.
bool WasInstalledBefore(const fs::path& presets, const std::string& pack)
{
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(presets / (pack + ".json"), ec)))
        return true;
    // The marker can be missing although the pack's presets are there, for IsPackInstalled deletes
    // markers it finds stale. The factory folders are therefore searched as well. Linked
    // instrument folders are passed over.
    for (auto it = fs::directory_iterator(presets, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        std::error_code entryError;
        if (!it->is_symlink(entryError) && it->is_directory(entryError) &&
            fs::is_directory(fs::symlink_status(it->path() / FactoryFolderName / pack, entryError)))
            return true;
    }
    return false;
}

// The shared folder is the maker's: its other products, the user's banks and
// the tools keep folders and pictures there under names of their own. What
// stands already where the pack's shared folder or its bank picture goes is
// the pack's only when the pack was installed before; else the pack is
// refused whole.
bool SharedPlacesAreThePacks(const SoundStoreController::InstallFolders& to, const fs::path& source,
                             const std::string& pack)
{
    if (to.shared.empty())
        return true;
    const fs::path picture = fs::path("images") / "hx8_images" / "packs" / (pack + ".png");
    std::error_code ec;
    // The folder is tested whether or not the pack brings a shared tree; the picture matters only
    // when the pack delivers one that would meet it.
    const bool folderTaken = fs::exists(fs::symlink_status(to.shared / pack, ec));
    const bool pictureTaken = fs::exists(fs::symlink_status(source / picture, ec)) &&
                              fs::exists(fs::symlink_status(to.shared / picture, ec));
    if ((!folderTaken && !pictureTaken) || WasInstalledBefore(to.presets, pack))
        return true;
    CLog::Log(kInstallLog, kLogError, "Preset pack \"", pack, "\" refused: ",
              (folderTaken ? to.shared / pack : to.shared / picture).string(),
              " already stands and is no part of this pack; nothing is installed.");
    return false;
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& SoundStoreController::SupersededInstrumentFolders()
{
    // The same former folders whose factory presets the preset database
    // files under the current product.
    return GetFormerProductFolders();
}

void SoundStoreController::SetDownloadFolder(fs::path folder)
{
    // The former folder is removed before its path is overwritten, as nothing else here remembers
    // it. Setting the same folder again removes its contents too.
    RemoveDownloadFolder();
    mTemporaryFolder = std::move(folder);
}

void SoundStoreController::RemoveDownloadFolder()
{
    if (!mTemporaryFolder.empty())
        RemoveFolder(mTemporaryFolder);
}

bool SoundStoreController::CreateDownloadFolder()
{
    if (mTemporaryFolder.empty())
        return false;
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so success is judged by
    // the error code and not by the return value.
    fs::create_directories(mTemporaryFolder, ec);
    if (ec)
    {
        CLog::Log("init", kLogError, "SoundStoreController: failed to create temporary directory: ", ec.message());
        return false;
    }
    return true;
}

SoundStoreController::InstallFolders SoundStoreController::GetInstallFolders() const
{
    InstallFolders folders;
    if (mModel != nullptr)
        folders.presets = mModel->GetPresetsFolder();
    // The shared folder stands beside the presets folder: "/data/Presets" gives "/data/Shared".
    // Without a presets folder it stays empty.
    if (!folders.presets.empty())
        folders.shared = folders.presets.parent_path() / "Shared";
    // A pack's samples come as "<product>/...": they land in the folder that
    // holds the products' samples folders (else in the user content folder,
    // whose "<product>" folder the samples managers read as well).
    folders.samples = mSamplesFolder;
    if (folders.samples.empty())
        folders.samples = GetUserContentFolder();
    return folders;
}

// The one place where a pack name becomes a marker path. A name that is no pack name gives an
// empty path, which Exists reads as missing, so callers need no test of their own before asking
// for the file.
fs::path SoundStoreController::PackFileOf(const fs::path& presetsFolder, const std::string& name) const
{
    if (presetsFolder.empty() || !Platform::IsPackName(name))
        return {};
    return presetsFolder / (name + ".json");
}

// Not a pure query: a marker without presets in the database is deleted on the way. After the
// files are copied, the presets have to be in the database before this is asked, or the new marker
// is lost.
bool SoundStoreController::IsPackInstalled(const std::string& name)
{
    const fs::path marker = PackFileOf(GetInstallFolders().presets, name);
    if (!Exists(marker))
        return false;
    if (GetPresetPackShortInfo(name).installedPresetCount != 0)
        return true;
    // The marker of a pack none of whose presets the database holds is stale.
    std::error_code ec;
    fs::remove(marker, ec);
    return false;
}

bool SoundStoreController::HasDownloadedPresets(const std::string& name) const
{
    if (!Platform::IsPackName(name))
        return false;
    // The marker in the download folder stands for the whole delivery. It goes away with the
    // Presets folder, after installation or clean-up.
    return Exists(PackFileOf(mTemporaryFolder / name / "Presets", name));
}

// False for either value when nothing is delivered, so asking for false is not the opposite of
// asking for true: without a delivery both answers are false.
bool SoundStoreController::HasPreviewFlag(const std::string& name, bool value) const
{
    if (!HasDownloadedPresets(name))
        return false;
    return ReadPackFile(PackFileOf(mTemporaryFolder / name / "Presets", name)).is_preview == value;
}

bool SoundStoreController::SetPreviewFlag(const std::string& name, bool value)
{
    if (!HasDownloadedPresets(name))
        return false;
    const fs::path path = PackFileOf(mTemporaryFolder / name / "Presets", name);
    // The record is read, changed and written back whole, so its other content survives the change
    // of the flag.
    JsonData::PresetPack record = ReadPackFile(path);
    record.is_preview = value;
    return JsonFile<JsonData::PresetPack>::SerializeJsonFile(path.string(), record);
}

// Works in stages whose order matters: the delivered folders are brought up to date inside the
// download folder, then the destinations are checked, then the trees are copied, and only then is
// the delivery removed. A refusal before the copies leaves the user's folders as they were.
bool SoundStoreController::InstallPackFiles(const std::string& name)
{
    if (!Platform::IsPackName(name))
    {
        CLog::Log(kInstallLog, kLogError, "Error when installing preset pack: \"", name,
                  "\" is no pack folder name (not a plain name, or a folder of the product's own).");
        return false;
    }
    const InstallFolders to = GetInstallFolders();
    const fs::path pack = mTemporaryFolder / name;
    const fs::path presets = pack / "Presets";
    const fs::path samples = pack / "Samples";
    const fs::path shared = pack / "Shared";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(presets, ec)))
    {
        CLog::Log(kInstallLog, kLogError, "Error when installing preset pack: folder \"", presets.string(), "\" not found.");
        return false;
    }
    if (to.presets.empty())
    {
        CLog::Log(kInstallLog, kLogError, "Error when installing preset pack: no presets folder.");
        return false;
    }
    // Presets of former instrument folders move into the current folder.
    for (auto it = fs::directory_iterator(presets, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        std::error_code entryError;
        if (!it->is_directory(entryError))
            continue;
        const std::string folder = it->path().filename().string();
        // The pairs hold the former folder name first and the current one second. This has to run
        // before the checks and copies, so that these see the presets under the current name.
        for (const auto& [former, current] : SupersededInstrumentFolders())
            if (folder == former)
            {
                CLog::Log(kInstallLog, kLogWarning, "Deprecated instrument ", former, ", move presets into ", current);
                fs::create_directories(presets / current, entryError);
                // The former folder goes only when its contents were copied completely; after a
                // failed copy the presets are still in it.
                if (CopyFolderContents(presets / former, presets / current, true))
                    RemoveFolder(presets / former);
            }
    }
    const bool hasShared = fs::is_directory(fs::symlink_status(shared, ec));
    const bool hasSamples = fs::is_directory(fs::symlink_status(samples, ec));
    // The pack is installed whole or not at all: every destination is checked
    // before the first copy.
    if (!SharedPlacesAreThePacks(to, shared, name) || !CheckPackTree(PackTree::Presets, presets, to.presets, name) ||
        (hasShared && !CheckPackTree(PackTree::Shared, shared, to.shared, name)))
        return false;
    // A missing samples folder stops only a pack that brings samples; a pack without them installs
    // regardless.
    if (hasSamples && (to.samples.empty() || !CheckPackTree(PackTree::Samples, samples, to.samples, name)))
    {
        if (to.samples.empty())
            CLog::Log(kInstallLog, kLogError, "Error when installing preset pack: no samples folder.");
        return false;
    }
    fs::create_directories(to.presets, ec);
    bool ok = CopyFolderContents(presets, to.presets, true);
    if (hasShared)
    {
        fs::create_directories(to.shared, ec);
        // The copy stands left of "&& ok" so that it runs even when an earlier one failed; the
        // other way round, a failed presets copy would skip the shared tree. The result is still
        // false if one copy failed.
        ok = CopyFolderContents(shared, to.shared, true) && ok;
    }
    if (hasSamples)
    {
        // The user's samples are never replaced.
        fs::create_directories(to.samples, ec);
        ok = CopyFolderContents(samples, to.samples, false) && ok;
    }
    // The delivered trees are kept on failure, so a later attempt can install them without a new
    // download.
    if (!ok)
    {
        CLog::Log(kInstallLog, kLogError, "Error when installing downloaded preset pack.");
        return false;
    }
    // With the delivered Presets folder gone, HasDownloadedPresets turns false and
    // AddPackPresetsToDB reads the installed copy in the presets folder.
    RemoveFolder(presets);
    if (hasShared)
        RemoveFolder(shared);
    if (hasSamples)
        RemoveFolder(samples);
    return true;
}

// Scans the presets of one pack into the database and refreshes the lists. The same call serves
// listening and installation: which folder is read depends on whether the delivery still stands in
// the download folder. keepList leaves out UpdatePresetList at the end; the store lists are
// updated in either case, even without a database.
void SoundStoreController::AddPackPresetsToDB(int32_t productId, bool keepList)
{
    const CTiming timing("[SoundStore] AddPackPresetsToDB " + std::to_string(productId), kLogInfo, "timing");
    PresetDatabaseIndex* index = GetDatabaseIndex();
    Database* db = GetDatabase();
    if (index != nullptr && db != nullptr)
    {
        std::string packName;
        db->Execute("SELECT name FROM Purchasable_Packs WHERE product_id=? AND instrument_id = ?",
                    {Database::Value{int64_t{productId}}, Database::Value{int64_t{kInstrumentId}}},
                    [&packName](const Database::Row& row) {
                        packName = row.GetText(0);
                        return true;
                    });
        const std::string name = GetPackName(productId);
        fs::path folder;
        bool hidden = false;
        if (Platform::IsPackName(name) && Exists(mTemporaryFolder / name / "Presets"))
        {
            // Presets delivered for listening are listed by the store only.
            std::error_code ec;
            folder = fs::weakly_canonical(mTemporaryFolder / name / "Presets", ec);
            hidden = true;
        }
        else
            folder = GetInstallFolders().presets;
        // The pack name comes from the purchasable packs table, while the folder was chosen by
        // GetPackName. Without a row for this product the name stays empty and nothing is scanned.
        if (!packName.empty() && !folder.empty())
        {
            const CTiming scanTiming("[SoundStore] Processing Files " + std::to_string(productId), kLogInfo, "timing");
            PathsAndStamps stamps;
            PresetDatabaseScanner& scanner = index->GetScanner();
            scanner.GetPathsAndStamps(stamps, PresetDatabaseScanner::kAllInstruments);
            std::error_code ec;
            for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
                 it.increment(ec))
            {
                std::error_code entryError;
                // Only the folders directly below are handed to the scanner, one per instrument;
                // the pack's marker file at this level is passed over. packName goes along because
                // the installed presets folder can hold other packs too.
                if (it->is_directory(entryError))
                    scanner.ProcessPresetsFiles(it->path(), stamps, packName, hidden);
            }
            if (ec)
                CLog::Log(kInstallLog, kLogError, "Error when adding presets from downloaded pack:", ec.message());
        }
        // The presets page lists what the scan wrote (the scanner writes
        // past the index).
        index->RefreshBrowserLists();
    }
    UpdateStoreLists();
    if (!keepList)
        UpdatePresetList(true, false);
}

// Ends the flow for a pack that is installed: removes what is left of the delivery, clears the
// request and brings state and status up to date. It does not test the installation itself, so
// callers do that first or have just copied the files.
void SoundStoreController::CleanUpInstalledPack(int32_t productId, const std::string& name)
{
    if (HasDownloadedPresets(name))
    {
        RemoveFolder(mTemporaryFolder / name / "Presets");
        RemoveFolder(mTemporaryFolder / name / "Samples");
        RemoveFolder(mTemporaryFolder / name / "Shared" / name);
        if (PresetDatabaseIndex* index = GetDatabaseIndex())
        {
            // Entries scanned for listening point into the download folder. They can be recognised
            // as missing only after the folder has been removed above.
            index->GetScanner().RemoveMissingPresets();
            index->RefreshBrowserLists();
        }
    }
    // Cleared before the status is worked out below: a standing request makes a pack that does not
    // count as installed show as installing.
    mPackMarks[productId].installRequested = false;
    if (productId == mCurrentPack.productId && mViewerState != kStateNone && mViewerState != kStateInstalled)
        SetStoreState(kStateInstalled);
    mInstallPending = false;
    UpdatePackStatus(productId);
}

// Can be entered several times for one installation. The first call may only mark the request and
// start the download; a call made while the delivery runs returns early; the call that finds the
// delivered presets copies and registers them.
void SoundStoreController::InstallPack(int32_t productId, const std::string& name)
{
    if (!mPackMarks[productId].installRequested)
    {
        CLog::Log("timing", kLogNotice, "[SoundStore] Add pack ", name, " to install");
        mPackMarks[productId].installRequested = true;
    }
    const CTiming timing("[SoundStore] InstallPack", kLogInfo, "timing");
    if (IsPackInstalled(name))
        return;
    SetPackStatus(productId, kStatusInstalling);
    // The status is set before this return, so a pack whose delivery was already running shows as
    // installing as soon as the request is made.
    if (IsPackDownloading(productId))
        return; // the end of the delivery brings the flow back here
    if (!HasDownloadedPresets(name))
    {
        DownloadPack(productId, name, 1);
        return;
    }
    const bool current = productId == mCurrentPack.productId && mViewerState != kStateNone;
    // Assigned directly, so the page is not notified at this point; it learns of the result when
    // CleanUpInstalledPack goes through SetStoreState.
    if (current)
        mViewerState = kStateInstalling;
    const auto failed = [&] {
        ReportStoreEvent("Error Installing", name);
        CLog::Log("timing", kLogNotice, "[SoundStore] Install pack ", name, " NOK");
    };
    try
    {
        if (!InstallPackFiles(name))
        {
            CLog::Log(kInstallLog, kLogError, "Error when installing downloaded preset pack.");
            failed();
            return;
        }
        if (current)
            mInstallPending = false;
        // InstallPackFiles has just removed the delivered presets, so entries that pointed at them
        // are dropped before the installed copies are scanned.
        if (mScanner != nullptr)
            mScanner->RemoveMissingPresets();
        // Must come after the copy and before CleanUpInstalledPack. The clean-up asks
        // IsPackInstalled, which would delete the new marker while the database holds none of the
        // pack's presets.
        AddPackPresetsToDB(productId, false);
        SetPackDownloading(productId, false);
        CleanUpInstalledPack(productId, name);
        UpdateStoreLists();
        mStorePackNames.insert(name);
        ReportStoreEvent("Install Pack", name);
        CLog::Log("timing", kLogNotice, "[SoundStore] Install pack ", name, " OK");
    }
    catch (const fs::filesystem_error& e)
    {
        CLog::Log(kInstallLog, kLogError, "Error when installing downloaded preset pack:", e.what());
        failed();
    }
    catch (...)
    {
        // Nothing thrown during the installation leaves this method; every kind of exception ends
        // in the same failure report.
        CLog::Log(kInstallLog, kLogError, "Unknown error when installing downloaded preset pack");
        failed();
    }
}

// ---------------------------------------------------------------- install flow

void SoundStoreController::SetStoreState(int32_t state)
{
    const int32_t old = mViewerState;
    // Setting the present state again does nothing, so the page is not told twice and the progress
    // display does not start over.
    if (state == old)
        return;
    mViewerState = state;
    // Going from downloading to content complete or presets preview leaves the download display
    // up; it is taken down when that state is left in turn. From downloading to any other state it
    // goes at once.
    if (old == kStateContentComplete || old == kStatePresetsPreview ||
        (old == kStateDownloading && state != kStateContentComplete && state != kStatePresetsPreview))
        ShowPackDownloading(false);
    else if (state == kStateDownloading)
    {
        ShowPackProgress(mCurrentPack.productId, 0.0f);
        ShowPackDownloading(true);
    }
    // The selected pack is reset before the page is told, so whoever reads it in response finds no
    // pack. The status update at the end then returns early.
    if (state == kStateNone)
    {
        mCurrentPack = PurchasablePackInfo();
        mCurrentPackName.clear();
        mCurrentPackId = -1;
    }
    if (mPackInfoViewer != nullptr)
        mPackInfoViewer->ShowInstallState(state);
    UpdateCurrentPackStatus();
}

// Moves the selected pack on until a step has to wait for a download, the user or an installation.
// "break" goes round the loop again with the new state, "return" waits for the next call.
void SoundStoreController::AdvanceStoreState()
{
    const int32_t id = mCurrentPack.productId;
    // A copy, because the calls below take the name by reference while SetStoreState can reset
    // mCurrentPack.
    const std::string name = mCurrentPack.name;
    // The range test relies on the order of the state constants. A pack with complete content
    // takes three passes: evaluate, content complete, ready to install. The guard ends a cycle of
    // states after 16 passes; a nested call through InstallCurrentPack counts afresh.
    for (int guard = 0; guard < 16 && mViewerState >= kStateEvaluate && mViewerState <= kStatePresetsPreview; ++guard)
    {
        switch (mViewerState)
        {
        case kStateEvaluate:
            // Preview comes first, then complete content. When neither holds, nothing usable is
            // there and the pack is requested.
            if (HasPreviewPresetsOnly())
                SetStoreState(kStatePresetsPreview);
            else if (HasCompleteContent())
                SetStoreState(kStateContentComplete);
            else
            {
                DownloadPack(id, name, 1);
                return;
            }
            break;
        case kStateContentComplete:
            SetStoreState(kStateReadyToInstall);
            break;
        case kStateReadyToInstall:
            // Without a request or a pending install the pack rests in this state.
            if (HasPreviewPresetsOnly())
                DownloadPack(id, name, 1);
            else if (IsPackInstalled(name))
                CleanUpInstalledPack(id, name);
            else if (IsInstallRequested(id) || mInstallPending)
            {
                SetStoreState(kStateInstalling);
                InstallCurrentPack();
            }
            return;
        case kStateInstalling:
            if (IsPackInstalled(name))
                CleanUpInstalledPack(id, name);
            else if (mInstallPending)
                InstallCurrentPack();
            return;
        case kStatePresetsPreview:
            // The delivered marker still carries the preview flag here, so DownloadPack asks for
            // the samples.
            DownloadPack(id, name, 1);
            return;
        default: // downloading, installed and the states between
            return;
        }
    }
}

bool SoundStoreController::HasPreviewPresetsOnly()
{
    if (IsPackInstalled(mCurrentPack.name))
        return false;
    const bool preview = HasPreviewFlag(mCurrentPack.name, true);
    // Asking also fills the list: when it is empty the delivered presets are scanned, so they can
    // be heard before installation. keepList is true, so UpdatePresetList is not called from
    // inside the query.
    if (preview && GetResultList().empty())
        AddPackPresetsToDB(mCurrentPack.productId, true);
    return preview;
}

// True for a full delivery waiting in the download folder and also for a pack already installed,
// which has no delivery left.
bool SoundStoreController::HasCompleteContent()
{
    const bool complete = HasPreviewFlag(mCurrentPack.name, false);
    const bool installed = IsPackInstalled(mCurrentPack.name);
    if (!complete && !installed)
        return false;
    if (GetResultList().empty())
        AddPackPresetsToDB(mCurrentPack.productId, complete);
    return true;
}

void SoundStoreController::UpdatePackStatus(int32_t productId)
{
    // The selected pack's status follows the install flow's state. For other packs it comes from
    // the marker first and the request second, so an installed pack shows as installed even if its
    // request still stands.
    if (productId == mCurrentPack.productId && mViewerState != kStateNone)
    {
        UpdateCurrentPackStatus();
        return;
    }
    const std::string name = GetPackName(productId);
    SetPackStatus(productId, IsPackInstalled(name)          ? kStatusInstalled
                             : IsInstallRequested(productId) ? kStatusInstalling
                                                             : kStatusInstall);
}

void SoundStoreController::UpdateCurrentPackStatus()
{
    const int32_t id = mCurrentPack.productId;
    if (id == 0 || mViewerState == kStateNone)
        return;
    int32_t status = kStatusInstall;
    if (mViewerState == kStateInstalling)
        status = kStatusInstalling;
    else if (mViewerState == kStateInstalled)
        status = HasDownloadedPresets(mCurrentPackName) || IsPackInstalled(mCurrentPackName) ? kStatusInstalled
                                                                                           : kStatusInstall;
    else
        status = IsPackInstalled(mCurrentPack.name) ? kStatusInstalled
                 : IsInstallRequested(id)           ? kStatusInstalling
                                                    : kStatusInstall;
    SetPackStatus(id, status);
}

void SoundStoreController::SetPackStatus(int32_t productId, int32_t status)
{
    const auto previous = mPackStates.find(productId);
    // Compared before the map is written, or a change could not be told. A pack without an earlier
    // status counts as changed.
    const bool changed = previous == mPackStates.end() || previous->second != status;
    mPackStates[productId] = status;
    if (productId == mCurrentPack.productId)
        mCurrentPack.state = status;
    // The short infos are keyed by name, so the product id has to be searched for among the
    // values.
    for (auto& [name, info] : mShortInfos)
        if (info.productId == productId)
            info.state = status;
    // The pack's tiles take every value; the page of the selected pack shows
    // it too, and a new one with the install flow's state again.
    if (mSoundStore != nullptr)
        mSoundStore->OnPackStatusChanged(productId, status);
    if (mPackInfoViewer != nullptr && productId == mCurrentPack.productId)
    {
        mPackInfoViewer->ShowPackStatus(status);
        if (changed)
            mPackInfoViewer->ShowInstallState(mViewerState);
    }
}

int32_t SoundStoreController::GetPackStatus(int32_t productId) const
{
    // Looked up with find, as operator[] would insert an entry for each pack asked about. A pack
    // without a status gives 0.
    const auto it = mPackStates.find(productId);
    return it == mPackStates.end() ? 0 : it->second;
}

void SoundStoreController::SetPackDownloading(int32_t productId, bool on)
{
    mPackMarks[productId].downloading = on;
    // Progress goes back to zero both at the start and at the end, so the next download does not
    // begin with an old value.
    SetPackDownloadProgress(productId, 0.0f);
}

bool SoundStoreController::IsPackDownloading(int32_t productId) const
{
    const auto it = mPackMarks.find(productId);
    return it != mPackMarks.end() && it->second.downloading;
}

bool SoundStoreController::IsInstallRequested(int32_t productId) const
{
    const auto it = mPackMarks.find(productId);
    return it != mPackMarks.end() && it->second.installRequested;
}

void SoundStoreController::DownloadPack(int32_t productId, const std::string& name, int32_t retries)
{
    const bool current = productId == mCurrentPack.productId && mViewerState != kStateNone;
    if (productId <= 0 || !Platform::IsPackName(name))
    {
        CLog::Log(kInstallLog, kLogError, "Can't download pack \"", name, "\" product id ", productId, " :",
                  productId <= 0 ? " - bad product id" : "", !Platform::IsPackName(name) ? " - bad name" : "");
        if (current)
            mInstallPending = false;
        return;
    }
    // With a preview delivered only the samples are asked for. The flag is read before the
    // request, while the marker is the one of the earlier delivery.
    const std::string kind = HasPreviewFlag(name, true) ? "samples" : "";
    CLog::Log("timing", kLogNotice, "[SoundStore] Download pack ", name, " starting...");
    mDownloadRetries = retries;
    CreateDownloadFolder();
    // Marked before the request goes out, so an InstallPack call from here on waits for this
    // delivery and does not start a second one.
    SetPackDownloading(productId, true);
    // The pack's files go into its own folder of the download folder.
    if (GetPresetManager().RequestPackContent(productId, (mTemporaryFolder / name).string(), kind))
    {
        if (IsInstallRequested(productId))
            SetPackStatus(productId, kStatusInstalling);
        if (current && mViewerState != kStateDownloading)
            SetStoreState(kStateDownloading);
        return;
    }
    // left takes the count before it is lowered. Called with retries 1, a failed request gives
    // left 1, stores 0 and starts the timer; a failed call with retries 0 gives up. While the
    // timer runs the pack stays marked as downloading.
    const int32_t left = mDownloadRetries--;
    if (left <= 0)
    {
        SetPackDownloading(productId, false);
        UpdatePackStatus(productId);
    }
    else
        StartTimer(kRetryTimer, 500);
}

void SoundStoreController::InstallCurrentPack()
{
    const CTiming timing("[SoundStore] InstallCurrentPack", kLogInfo, "timing");
    const int32_t id = mCurrentPack.productId;
    const std::string name = mCurrentPack.name;
    if (!mPackMarks[id].installRequested)
    {
        CLog::Log("timing", kLogNotice, "[SoundStore] Add pack ", name, " to install");
        mPackMarks[id].installRequested = true;
    }
    // During a download or a pause between attempts the wish is only noted. AdvanceStoreState acts
    // on it when the flow reaches the ready or installing state.
    if (mViewerState == kStateDownloading || IsTimerRunning(kRetryTimer))
    {
        mInstallPending = true;
        return;
    }
    if (!HasCompleteContent())
    {
        mInstallPending = true;
        // HasCompleteContent has already tried to delete a stale marker through IsPackInstalled.
        // One that still stands is tried once more, this time with the failure logged.
        const fs::path marker = PackFileOf(GetInstallFolders().presets, name);
        std::error_code ec;
        if (Exists(marker) && !fs::remove(marker, ec))
            CLog::Log("filesystem", kLogError, "Error when deleting file :", ec.message());
        // The content has to come again first: the flow installs once it is
        // there.
        if (mViewerState == kStateReadyToInstall || mViewerState == kStateInstalling)
            SetStoreState(kStateEvaluate);
        AdvanceStoreState();
        return;
    }
    // In other states nothing is copied now; the request mark set above remains and is honoured
    // once the flow is ready to install.
    if (mViewerState == kStateReadyToInstall || mViewerState == kStateInstalling)
    {
        if (IsPackInstalled(name))
            CleanUpInstalledPack(id, name);
        else
            InstallPack(id, name);
    }
}

} // namespace Korvane::JuceKorvaneLib
