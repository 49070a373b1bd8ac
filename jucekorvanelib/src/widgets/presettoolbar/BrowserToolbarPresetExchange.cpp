// The toolbar's import and export: the dialogs, the waiting and result
// popups, and the hand-over to the exchange archives, the sysex converter,
// the playlists and the product's backup import.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "basictools/Log.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"

namespace Korvane::JuceKorvaneLib {

namespace {

namespace fs = std::filesystem;

// Runs the toolbar's file exchange in two halves around an asynchronous file dialog: the first
// puts up the waiting popup and opens the dialog, the second handles the chosen paths. On export,
// RunExport turns an ExportPlan into a dialog and FinishExport collects and writes the presets. On
// import, ChooseFilesToImport leads to FinishImport, which passes each path to Import, where the
// extension picks the handler. mWaitingShown links the halves: it tells whether the shared message
// popup still holds the waiting text, so the error and result popups here clear it before they
// show. Exceptions raised by the work are caught and become popup texts.
constexpr const char* kExchangeLog = "preset";
constexpr const char* kPresetExportError = "An error occured while exporting the preset(s).";
constexpr const char* kBankExportError = "An error occured while exporting the bank.";
constexpr const char* kSysexError = "The Sysex file could not be converted.";

std::string ImportErrorText(const std::string& path)
{
    return "An error occured while importing " + path;
}

// The text of the exception being handled: its message, else the fallback.
std::string CurrentExceptionText(const std::string& fallback)
{
    try {
        throw;
    } catch (const std::exception& e) {
        const std::string text = e.what() != nullptr ? e.what() : "";
        return text.empty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}

std::string ParentFolder(const std::string& path)
{
    return fs::path(path).parent_path().string();
}

// A proposed file name never leads into another folder.
std::string AsFileName(std::string name)
{
    // Both separators are replaced on every platform, so "Lead/Pad\Soft" becomes "Lead_Pad_Soft"
    // and stays one path element when RunExport appends it to the start folder.
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return name;
}

// The path, given the extension of the first "*.ext" pattern when it has none.
std::string WithFirstPatternExtension(const std::string& path, const std::string& patterns)
{
    if (fs::path(path).has_extension())
        return path;
    // For "*.abc;*.zip" the first pattern is "*.abc", and the path "Lead" becomes "Lead.abc".
    // Without a semicolon find returns npos and the whole text is the first pattern.
    const std::string first = patterns.substr(0, patterns.find(';'));
    // A pattern that names no single extension leaves the path as it is: "*" is too short, and
    // "*.*" has a wildcard after the dot.
    if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
        return path + first.substr(1);
    return path;
}

// A fresh folder for the bank picture an archive brings, so that a picture
// left by an earlier import is never taken for this one's.
fs::path MakeStagingFolder()
{
    // Two imports within the same millisecond share the time part of the name; the counter still
    // keeps their folders apart inside this process.
    static std::atomic<uint64_t> counter{0};
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error) /
                            ("qv_import_" + std::to_string(juce::Time::currentTimeMillis()) + "_" +
                             std::to_string(counter.fetch_add(1)));
    fs::create_directories(folder, error);
    // An empty path means that there is no staging folder. Users of the result must test for it,
    // since joining a file name to an empty path gives a path relative to the working directory.
    return error ? fs::path() : folder;
}

// Deletes the folder with all its content when the scope ends, by return or by exception. An empty
// path is skipped, and a failed removal is ignored because a destructor must not throw.
struct ScopedFolderRemoval
{
    fs::path folder;
    ~ScopedFolderRemoval()
    {
        std::error_code error;
        if (!folder.empty())
            fs::remove_all(folder, error);
    }
};

}  // namespace

std::string BrowserToolbarPreset::ExportTimeStamp(const juce::Time& time)
{
    // The stamp holds digits, an underscore and the letter h, with no colon, so it can be part of
    // a file name. Its resolution is one minute.
    return time.formatted("%Y%m%d_%Hh%M").toStdString();
}

std::string BrowserToolbarPreset::ChooserStartFolder() const
{
    if (!mLastChooserFolder.empty())
        return mLastChooserFolder;
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getFullPathName().toStdString();
}

// ------------------------------------------------------------------ popups

void BrowserToolbarPreset::ShowWaitingMessage(const std::string& title, const std::string& text)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Info);
    // An empty title leaves whatever title Reset has set; the import relies on this by passing
    // none.
    if (!title.empty())
        mMessagePopup->SetTitleText(title);
    mMessagePopup->SetMessageText(text);
    // The button is set up first and hidden afterwards, because the waiting text must offer
    // nothing to press while the work goes on.
    mMessagePopup->SetupButton(0, "Please wait", [] { return true; }, true);
    if (mMessagePopup->mButtons[0].button != nullptr)
        mMessagePopup->mButtons[0].button->setVisible(false);
    mMessagePopup->Show();
    // Set only once the popup is really up; without a message popup the method returns earlier and
    // the flag keeps its value.
    mWaitingShown = true;
}

void BrowserToolbarPreset::HideWaitingMessage()
{
    // The flag guards a popup shared with other messages: once an error or success text has
    // replaced the waiting one, the flag is false and this call leaves that text on screen.
    // Calling it twice is harmless for the same reason.
    if (mWaitingShown && mMessagePopup != nullptr)
        mMessagePopup->Hide();
    mWaitingShown = false;
}

void BrowserToolbarPreset::ShowErrorMessage(const std::string& text)
{
    // Cleared before the null test and before the popup is shown, so that a later
    // HideWaitingMessage does not take the error away from the user.
    mWaitingShown = false;
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Error);
    mMessagePopup->SetMessageText(text);
    mMessagePopup->Show();
}

// ------------------------------------------------------------------ export

void BrowserToolbarPreset::ExportPreset()
{
    RunExport("Export Preset", "Exporting , please wait . . .", kPresetExportError, [this] {
        IPresetManager& manager = *mPresetManager;
        // A copy of the current preset is taken before the dialog opens and is kept by the collect
        // function. Selecting another preset while the dialog is open does not change what is
        // exported.
        const PresetData current = manager.GetCurrentPreset();
        const PresetDataId& id = current.mId;
        const int32_t instrument = current.GetEffectiveInstrument().first;
        ExportPlan plan;
        // The clamp keeps a negative instrument from wrapping in the unsigned conversion: -1 would
        // become 4294967295, and is looked up as 0 instead.
        plan.proposedName = GetProductName(static_cast<uint32_t>(std::max(instrument, 0))) + "_Preset_" + id.mName +
                            "_" + ExportTimeStamp(juce::Time::getCurrentTime());
        plan.dialogTitle =
            std::string("Export Preset ") + (id.mIsFactory ? "Factory" : "User") + "\\" + id.mPack + "\\" + id.mName;
        plan.usageAction = "Export";
        plan.usageValue = id.ToJson();
        plan.collect = [current] { return std::vector<PresetData>{current}; };
        return plan;
    });
}

void BrowserToolbarPreset::ExportBank(const std::string& bank)
{
    RunExport("Export Bank", "Exporting, please wait . . .", kBankExportError, [this, bank] {
        IPresetManager& manager = *mPresetManager;
        ExportPlan plan;
        plan.proposedName = GetProductDisplayName(kOwnProduct, true) + "_Bank_" + bank + "_" +
                            ExportTimeStamp(juce::Time::getCurrentTime());
        plan.dialogTitle = std::string("Export Bank ") + (manager.GetCurrentPreset().mId.mIsFactory ? "Factory" : "User") +
                           "\\" + bank;
        plan.usageAction = "Export Bank";
        plan.usageValue = nlohmann::json(bank);
        // Runs after the dialog, so the bank is listed as it stands when the file has been chosen.
        // The captured this is valid then, because FinishExport is reached only through a toolbar
        // that still exists.
        plan.collect = [this, bank] {
            IPresetManager& m = *mPresetManager;
            const int32_t packs = m.IsSoundDesignMode() ? 2 : 1;
            std::vector<PresetData> presets;
            for (const PresetDataId& id :
                 GetController().GetPresetsByTypesAndPacks(2, bank, packs, {}, kOwnProduct, {}, {}, false)) {
                // A preset that does not load stays out of the archive.
                auto [preset, read] = m.ReadPresetFromDatabase(id);
                if (read)
                    presets.push_back(std::move(preset));
            }
            return presets;
        };
        return plan;
    });
}

void BrowserToolbarPreset::RunExport(const std::string& popupTitle, const std::string& waitingText,
                                     const std::string& defaultError, const std::function<ExportPlan()>& makePlan)
{
    ShowWaitingMessage(popupTitle, waitingText);
    try {
        // Tested before makePlan, because both plan builders dereference mPresetManager without a
        // test of their own.
        if (mPresetManager == nullptr)
            throw std::runtime_error(kNoController);
        std::string filters = GetController().GetImportWildcard();
        boost::algorithm::trim(filters);
        // With no import patterns the dialog accepts any file, and "*" adds no extension to the
        // chosen name later.
        if (filters.empty())
            filters = "*";
        ExportPlan plan = makePlan();
        plan.filters = filters;
        const fs::path name(AsFileName(plan.proposedName));
        const std::string start = (fs::path(ChooserStartFolder()) / name).string();
        // mAlive belongs to the toolbar and dies with it, so lock fails once the toolbar is gone
        // and the callback does nothing. The lock does not keep the toolbar itself alive; it only
        // shows that it still exists.
        std::weak_ptr<BrowserToolbarPreset*> alive = mAlive;
        const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::warnAboutOverwriting;
        LaunchFileChooser({plan.dialogTitle, filters, start}, flags,
                          [alive, plan, defaultError](const std::vector<std::string>& paths) {
                              if (auto toolbar = alive.lock())
                                  (*toolbar)->FinishExport(paths, plan, defaultError);
                          });
    } catch (...) {
        ShowErrorMessage(CurrentExceptionText(defaultError));
    }
}

void BrowserToolbarPreset::FinishExport(const std::vector<std::string>& paths, const ExportPlan& plan,
                                        const std::string& defaultError)
{
    // No path means that the dialog was cancelled, which is no error: the waiting popup goes and
    // no usage event is recorded.
    if (paths.empty()) {
        HideWaitingMessage();
        return;
    }
    try {
        // Tested again because the manager may have gone while the dialog was open.
        if (mPresetManager == nullptr)
            throw std::runtime_error(kNoController);
        const std::string path = WithFirstPatternExtension(paths.front(), plan.filters);
        mLastChooserFolder = ParentFolder(path);
        // Recorded before the presets are collected and written, so an export that fails
        // afterwards is counted too.
        mPresetManager->AddUsageEvent("Preset", plan.usageAction, plan.usageValue, 0);
        std::vector<PresetData> presets = plan.collect();
        const ExportResult result =
            mPresetManager->ExportPresets(std::wstring(juce::String::fromUTF8(path.c_str()).toWideCharPointer()), presets);
        if (result.mSuccess) {
            HideWaitingMessage();
            return;
        }
        // A refused export comes back as a result, not as an exception; its own message is
        // preferred to the general text.
        ShowErrorMessage(result.mMessage.empty() ? defaultError : result.mMessage);
    } catch (...) {
        ShowErrorMessage(CurrentExceptionText(defaultError));
    }
}

// ------------------------------------------------------------------ import

void BrowserToolbarPreset::ChooseFilesToImport(const std::string& wildcard, std::function<void()> done)
{
    ShowWaitingMessage({}, "Importing, please wait . . .");
    try {
        // Fetched first because it throws without a controller; the catch below then shows the
        // reason and still runs done.
        DatabaseBrowserController& controller = GetController();
        std::string filters;
        // The playlist extension is used with its own dot, so ".abc" gives the pattern "*.abc;".
        // Import compares it in the same form.
        if (IPlaylistAccess* playlists = controller.FindPlaylists())
            filters = "*" + playlists->GetPlaylistFileExtension() + ";";
        // Without patterns of their own (preset files without extension)
        // presets and archives are any file.
        filters += (boost::algorithm::trim_copy(wildcard).empty() ? std::string("*") : wildcard) + ";";
        if (mPresetManager->CanConvertSysex())
            filters += ";*.syx";
        // Catches a list made of separators alone. A wildcard of ";" is not blank for the test
        // above, yet without playlists and sysex it leaves ";;", which matches no file.
        if (boost::algorithm::trim_copy_if(filters, boost::algorithm::is_any_of("; \t")).empty())
            filters = "*";
        int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        if (mPresetManager->IsSoundDesignMode())
            flags |= juce::FileBrowserComponent::canSelectMultipleItems;
        // As in RunExport, the callback does nothing once the toolbar is gone; done is not run in
        // that case either.
        std::weak_ptr<BrowserToolbarPreset*> alive = mAlive;
        LaunchFileChooser({"Import", filters, ChooserStartFolder()}, flags,
                          [alive, done](const std::vector<std::string>& paths) {
                              if (auto toolbar = alive.lock())
                                  (*toolbar)->FinishImport(paths, done);
                          });
    } catch (...) {
        ShowErrorMessage(CurrentExceptionText("An error occured while importing."));
        if (done)
            done();
    }
}

void BrowserToolbarPreset::FinishImport(const std::vector<std::string>& paths, const std::function<void()>& done)
{
    // A cancelled dialog still runs done, since the caller waits for the end of the operation and
    // not for its success.
    if (paths.empty()) {
        HideWaitingMessage();
        if (done)
            done();
        return;
    }
    bool all = true;
    for (const std::string& path : paths) {
        mLastChooserFolder = ParentFolder(path);
        bool imported = false;
        // Each file has its own try block, so one that throws counts as failed and the next ones
        // are still imported.
        try {
            imported = Import(path);
        } catch (...) {
            ShowErrorMessage(CurrentExceptionText(ImportErrorText(path)));
        }
        // One failure decides for the whole choice: with two of three files imported there is
        // neither a success message nor a list refresh at the end of this method.
        all = all && imported;
    }
    if (all && mMessagePopup != nullptr) {
        // The success text takes over the popup. Without clearing the flag here, the
        // HideWaitingMessage call below would close it at once.
        mWaitingShown = false;
        mMessagePopup->Reset(IMessagePopup::Info);
        mMessagePopup->SetMessageText("Presets imported successfully.");
        // mImportSuccessful fires when the user presses the button, not when the files have been
        // imported.
        mMessagePopup->SetupButton(0, "Ok", [this] {
            mImportSuccessful();
            return true;
        }, true);
        mMessagePopup->Show();
    }
    // A failing file showed its own message; nothing waits any more.
    HideWaitingMessage();
    if (all) {
        try {
            GetController().UpdatePresetList(true, true);
        } catch (...) {
            ShowErrorMessage(CurrentExceptionText("An error occured while importing."));
        }
    }
    if (done)
        done();
}

bool BrowserToolbarPreset::Import(const std::string& path)
{
    DatabaseBrowserController& controller = GetController();
    // The extension keeps its leading dot and its case, so "dump.SYX" gives ".SYX"; the
    // comparisons below therefore ignore case.
    const std::string extension = fs::path(path).extension().string();
    if (boost::algorithm::iequals(extension, ".syx"))
        return ImportSysex(path);

    // A controller without playlists skips this branch, and a playlist file is then treated like
    // any preset file.
    if (IPlaylistAccess* playlists = controller.FindPlaylists()) {
        const std::string playlistExtension = playlists->GetPlaylistFileExtension();
        if (!playlistExtension.empty() && boost::algorithm::iequals(extension, playlistExtension)) {
            if (playlists->ImportPlaylist(fs::path(path)))
                return true;
            ShowErrorMessage(ImportErrorText(path));
            KLOG_LOC("playlist", kLogError, ImportErrorText(path));
            return false;
        }
    }

    const std::string& backup = controller.GetBackupFileExtension();
    // The backup extension is stored without its dot, unlike the playlist one, so the dot is added
    // here. The empty test matters: a lone "." would match a file name that ends in a dot.
    if (!backup.empty() && boost::algorithm::iequals(extension, "." + backup)) {
        // The product's toolbar reports the backup's outcome itself.
        HideWaitingMessage();
        ImportBackupFile(path);
        // False keeps FinishImport from announcing a success and refreshing the list for a backup
        // whose outcome is not known here.
        return false;
    }
    return ImportPresetFiles(path);
}

bool BrowserToolbarPreset::ImportSysex(const std::string& path)
{
    std::error_code error;
    std::vector<PresetData> presets;
    // A missing file is not reported apart: presets stays empty and the general sysex error below
    // is shown.
    if (fs::exists(fs::path(path), error)) {
        mPresetManager->AddUsageEvent("Preset", "Import Sysex", 1);
        // The presets take the name of the folder holding the dump; a name
        // that cannot be a folder's is refused before anything is written.
        const std::string name = fs::path(path).parent_path().filename().string();
        if (!DatabaseBrowserController::IsNameUsableAsFileName(name)) {
            const NameValidity validity = GetNameValidity(name);
            // The file name test can refuse a name that GetNameValidity accepts; the reason given
            // is then the forbidden characters.
            const std::string reason = validity != NameValidity::Valid
                                           ? GetNameValidityMessage(validity, "bank")
                                           : GetFileNameCharactersMessage(kFileNameForbiddenCharacter, "bank");
            KLOG_LOC(kExchangeLog, kLogError, "sysex import refused for the bank name '", name, "'");
            ShowMessage("Error", std::string(kSysexError) + "\n" + reason);
            return false;
        }
        mPresetManager->ImportSysexBank(path, presets, name);
    }
    // The filled list is the only sign of success that is read here; an empty one counts as a
    // failed conversion.
    if (presets.empty()) {
        ShowMessage("Error", kSysexError);
        return false;
    }
    return true;
}

bool BrowserToolbarPreset::ImportPresetFiles(const std::string& path)
{
    IPresetManager& manager = *mPresetManager;
    DatabaseBrowserController& controller = GetController();
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failed;
    bool ok = false;
    // Declared before the try block, so the folder outlives the copy of the bank picture and is
    // removed on every way out of the method.
    ScopedFolderRemoval staging{MakeStagingFolder()};
    try {
        manager.AddUsageEvent("Preset", "Import Files", 1);
        // The namespace is spelled out because the member function Import hides the free function
        // of the same name inside this class.
        ok = JuceKorvaneLib::Import(
            fs::path(path), presets, failed,
            [&manager](PresetData& preset, std::vector<FileToImport>& files) {
                manager.InstallPresetFilesFromImport(preset, files, false);
            },
            ContentFolders{}, staging.folder);
        // Names become folder and file names: the unusable ones are refused
        // before anything reaches the disk.
        std::vector<PresetData> usable;
        // Splits the presets by both names, bank and preset. Usable ones are moved on; a refused
        // one leaves its id in failed, which feeds the list shown at the end.
        for (PresetData& preset : presets) {
            if (DatabaseBrowserController::IsNameUsableAsFileName(preset.mId.mPack) &&
                DatabaseBrowserController::IsNameUsableAsFileName(preset.mId.mName))
                usable.push_back(std::move(preset));
            else
                failed.push_back(preset.mId);
        }
        presets = std::move(usable);
        // A file that gave no preset at all (every name refused, an empty
        // archive) imported nothing: that is no success.
        if (presets.empty() && failed.empty())
            ok = false;
        // A partial import still goes through: if one of three presets has a refused name and ok
        // is still true, the other two are added, the third is listed as failed and the method
        // returns false.
        if (ok) {
            manager.AddPresetsToDataBase(presets, true);
            // The list can be empty with ok still true when every preset was refused by name, and
            // front() below needs at least one element.
            if (!presets.empty()) {
                // The archive's bank picture replaces the bank's own only
                // once it is completely in place.
                const fs::path picture = staging.folder / kStagedBankImageName;
                std::error_code error;
                // Without a staging folder the picture path would be relative to the working
                // directory, so that case is excluded before the file is looked up.
                if (!staging.folder.empty() && fs::is_regular_file(picture, error))
                    controller.ReplaceBankPicture(presets.front().mId.mPack, picture);
                // Selects the imported banks in the pack filter so that the new presets can be
                // seen. The browser panel shows one bank, that of the first preset.
                if (mOptions.updateFiltersAfterImport) {
                    std::vector<std::string> packs;
                    for (const PresetData& preset : presets)
                        packs.push_back(preset.mId.mPack);
                    controller.GetPacksController().SetSelectedItems(packs, true);
                    if (mPresetBrowser != nullptr) {
                        mPresetBrowser->Emit<void(const std::string&)>("SetBankName", packs.front());
                        mPresetBrowser->Emit<void(const std::string&)>(
                            "SetBankImage", controller.GetPacksController().GetItemImagePath(packs.front()));
                    }
                }
                // Only a single preset is loaded straight away; an archive with several leaves the
                // current preset in place.
                if (presets.size() == 1) {
                    const PresetDataId& imported = presets.front().mId;
                    const int32_t current = manager.GetCurrentPreset().mId.mInstrumentId;
                    // A current preset of instrument 60 accepts an imported preset of any
                    // instrument; otherwise the two must be equal. With 66 current and 12 imported
                    // nothing is loaded and the method returns false, while the preset stays in
                    // the database.
                    if (current == 60 || current == imported.mInstrumentId) {
                        const fs::path saveRoot =
                            manager.GetSaveRoot().empty() ? fs::path(GetPresetsRootFolder()) : manager.GetSaveRoot();
                        const fs::path root = saveRoot / GetProductDisplayName(
                                                             static_cast<uint32_t>(std::max(imported.mInstrumentId, 0)),
                                                             true);
                        PresetLoadRequest request;
                        // The load uses a path built from the preset's id under the save root and
                        // the product's display name, not the path of the imported file.
                        request.path = GetPresetFilePath(imported, root, manager.IsSoundDesignMode()).wstring();
                        request.slot = 0;
                        request.targetProductId = kOwnProduct;
                        request.readOption = 1;
                        request.setIndex = 1;
                        manager.RequestPresetLoad(request);
                    } else {
                        ok = false;
                    }
                }
            }
        }
    } catch (...) {
        // The log receives the reason of the failure; the user's message below names only the
        // file.
        KLOG_LOC(kExchangeLog, kLogError, ImportErrorText(path), " : ", CurrentExceptionText("unknown error"));
        ok = false;
    }
    if (!ok)
        ShowMessage("Error", ImportErrorText(path));
    if (!failed.empty()) {
        std::string names;
        for (const PresetDataId& id : failed)
            names += id.mName + "\n";
        // The list of failed presets replaces what the popup showed before, so the flag is cleared
        // to keep FinishImport from hiding it.
        mWaitingShown = false;
        if (mMessagePopup != nullptr) {
            mMessagePopup->Reset(IMessagePopup::Error);
            mMessagePopup->SetMessageText(ImportErrorText(path) + ". List of preset in error :");
            mMessagePopup->SetDetailsText(names);
            mMessagePopup->SetupButton(0, "Ok", [this] {
                mImportSuccessful();
                return true;
            }, true);
            mMessagePopup->Show();
        }
        // Refreshed here because FinishImport does so only when every file succeeded, and the
        // usable presets of this file may already be in the database.
        controller.UpdatePresetList(true, true);
        return false;
    }
    return ok;
}

}  // namespace Korvane::JuceKorvaneLib
