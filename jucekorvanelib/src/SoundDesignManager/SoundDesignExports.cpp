// The pack description and the pack tables written into the export folder,
// and the in-app package with its recommendation lists.
#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/PresetFileChecks.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PreferenceKeys.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignExports.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "jucekorvanelib/TutoEditor/TutoExportZip.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// A const at namespace scope is private to its source by default. The extern declaration in
// SoundDesignExports.h gives this one external linkage, so that include has to stay for other
// sources to link against the name.
const char* const kConversionInvalidFile = "_CONVERSION_INVALID.txt";

namespace {

const char* const kPlaceholder = "TBD";

// Swaps each semicolon for a full stop, so that a comment stays within one column of the tables:
// "Warm; wide" is written as "Warm. wide". The text is taken by value, which leaves the preset's
// own comment untouched.
std::string CleanComment(std::string comment)
{
    std::replace(comment.begin(), comment.end(), ';', '.');
    return comment;
}

// Changes A to Z only, whatever the locale. Other bytes, such as those of an accented UTF-8
// letter, pass through as they are.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// IsProductId has to be asked before the row is fetched. An id outside the table gives an empty
// slug, and a path joined with an empty name stays at its parent, so files of such a product land
// directly in "presets" or "samples".
std::string FamilyKey(int32_t id)
{
    return IsProductId(id) ? GetProductRow(id).slug : std::string();
}

int32_t VersionNumber(int32_t id)
{
    return IsProductId(id) ? GetProductRow(id).version : 0;
}

std::string DisplayName(int32_t id)
{
    return GetProductDisplayName(ProductTableId(id), true);
}

// Local time to the minute, with fixed widths so that folder names sort in time order; 14:07 ends
// the name as "14h07". tm_year counts from 1900 and tm_mon from 0, hence the additions.
// localtime_r fills the caller's struct instead of one shared by the whole process, which matters
// because exports run on the task thread. Two exports within one minute get the same name.
std::string StampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02dh%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return text;
}

// A target that is already there counts as success and is kept, so a sample used by several
// presets is copied once. The error_code overloads turn a failure into false instead of an
// exception.
bool CopyIfMissing(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (fs::exists(to, ec))
        return true;
    return fs::copy_file(from, to, ec);
}

}  // namespace

std::string RelativePresetPathUnderProduct(const PresetDataId& id)
{
    // GetPresetFilePath is given the product's display name where other callers pass the presets
    // root, which makes the result relative to that root. The replace is still needed after
    // generic_string, because on systems where a backslash is an ordinary character generic_string
    // leaves it alone.
    std::string path = GetPresetFilePath(id, DisplayName(id.mInstrumentId), id.mIsFactory).generic_string();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// ------------------------------------------------------------ export folder

void SoundDesignerModeController::ApplyExportFolderRule()
{
    // The chosen folder (read from the preferences when the controller was
    // made, on the message thread; the exports run on the task thread).
    if (!mExportFolderChoice.empty())
    {
        mExportFolder = mExportFolderChoice;
        return;
    }
    std::string desktop;
    // Worked out anew for every export, so a desktop that has moved is followed. If the lookup
    // fails the folder is empty, and the file names built on it resolve against the working
    // directory.
    mExportFolder = Korvane::GetKnownFolderPath(Korvane::KnownFolderId::Desktop, desktop) ? desktop : std::string();
}

// The choice has to be stored before ApplyExportFolderRule, which reads it. An empty folder brings
// back the desktop. The preference keeps the raw choice while the message shows the folder that
// came out of the rule, so an empty choice is saved as empty and not as today's desktop path.
void SoundDesignerModeController::SetExportFolder(const std::string& folder)
{
    mExportFolderChoice = folder;
    if (mPresetManager != nullptr)
        mPresetManager->SetTextPreference(PreferenceKeys::kSoundDesignExportFolderPath, folder);
    ApplyExportFolderRule();
    SetMessage(kStatusSuccess, "New path : " + mExportFolder);
    RefreshBottomInfoBar();
}

std::vector<PresetDataId> SoundDesignerModeController::GetAllPresets()
{
    SetMessage(kStatusWarning, "Getting all presets... ");
    DatabaseBrowserController& browser = GetBrowser();
    std::vector<std::string> packs;
    {
        UiLock lock(*this);
        packs = mPresetManager->FindPresetBrowserController()->GetAvailablePacks(2, 2, kOwnProductId);
    }
    // Packs are ordered without regard to case, so "analog" comes before "Bass". The presets are
    // appended pack by pack, so this order carries through to the list returned.
    std::sort(packs.begin(), packs.end(),
              [](const std::string& a, const std::string& b) { return LowerAscii(a) < LowerAscii(b); });
    packs.erase(std::unique(packs.begin(), packs.end()), packs.end());
    // With the host as current product the instrument filter is opened up, since its packs can
    // hold presets of other instruments. For another product only its own presets are asked for.
    const int32_t instrument =
        mInstrumentId == kHostProductId ? DatabaseBrowserController::kAnyInstrument : mInstrumentId;
    std::vector<PresetDataId> all;
    for (const std::string& pack : packs)
    {
        // The lock lives for one query and is released between packs, so a long listing does not
        // hold it from start to end.
        UiLock lock(*this);
        const std::vector<PresetDataId> presets =
            browser.GetPresetsByTypesAndPacks(2, pack, 2, "", instrument, "", {}, false);
        all.insert(all.end(), presets.begin(), presets.end());
    }
    return all;
}

// ------------------------------------------------------------ pack description

void SoundDesignerModeController::ExportToYaml()
{
    SetMessage(kStatusWarning, "Exporting to .Yaml");
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    ApplyExportFolderRule();
    // The bar is split into four quarters: the designer scan, the preset list and the two
    // distribution tables. With 50 presets the step is 0.005, so each part adds 50 x 0.005 = 0.25.
    // An empty list would divide by zero, hence the test.
    const double step = presets.empty() ? 0.0 : 0.25 / static_cast<double>(presets.size());

    std::string designers;
    for (const PresetDataId& id : presets)
    {
        if (designers.find(id.mSoundDesigner) == std::string::npos)
            designers += id.mSoundDesigner + " , ";
        mProgress = mProgress + step;
    }

    // An earlier description of the same pack is overwritten. The stream creates the file but no
    // missing folder, so an export folder that no longer exists ends in the error branch; the
    // table exports behave alike.
    std::ofstream out(fs::path(mExportFolder) / (mSelectedPack + "_info.yml"), std::ios::trunc);
    if (!out)
    {
        SetMessage(kStatusError, "Error when trying to open file");
        RefreshBottomInfoBar();
        return;
    }
    // The top-level keys share this indent, which makes them siblings in one YAML mapping. Lines
    // that continue a list entry are padded to start under the first key after the dash; otherwise
    // "nb" or "version" would not belong to that entry.
    const std::string in = "  ";
    out << "---\n";
    out << in << "product_id: " << kPlaceholder << "\n";
    out << in << "slug: " << kPlaceholder << "\n";
    out << in << "is_inapp: true\n";
    out << in << "name: " << mSelectedPack << "\n";
    out << in << "baseline: " << kPlaceholder << "\n";
    out << in << "intro_phrase: " << kPlaceholder << "\n";
    out << in << "sound_designer: " << designers << "\n";
    out << in << "preset_count: " << presets.size() << "\n";
    out << in << "price: 500\n";
    out << in << "title_color: 0xFFFF0000\n";
    out << in << "bg_color: 0xFFFF0000\n";
    out << in << "description: " << kPlaceholder << "\n";
    out << "\n";
    out << in << "previewable: \n";
    for (int i = 0; i < 5; ++i)
        out << in << "  - \n";
    out << "\n";
    out << in << "subgenres: \n";
    out << in << "  - genre: " << kPlaceholder << "\n";
    out << in << "    subgenre: " << kPlaceholder << "\n";
    out << "\n";
    out << in << "all_presets: \n";
    for (const PresetDataId& id : presets)
    {
        out << in << "  - " << id.mName << "\n";
        mProgress = mProgress + step;
    }
    out << "\n";
    out << in << "sounds_distribution: \n";
    // Ordered maps, so the same pack gives its types and instruments in the same order on each
    // export.
    std::map<std::string, int> types;
    std::map<int32_t, int> instruments;
    for (const PresetDataId& id : presets)
    {
        ++types[id.mType];
        ++instruments[id.mInstrumentId];
    }
    for (const auto& [type, count] : types)
        out << in << "  - type: " << LowerAscii(type) << "\n" << in << "    nb: " << count << "\n";
    mProgress = mProgress + step * static_cast<double>(presets.size());
    out << "\n";
    out << in << "plugins_distribution: \n";
    for (const auto& [id, count] : instruments)
        out << in << "  - slug: " << FamilyKey(id) << "\n"
            << in << "    version: " << VersionNumber(id) << "\n"
            << in << "    nb: " << count << "\n";
    mProgress = mProgress + step * static_cast<double>(presets.size());
    out << "\n";
    out << in << "hosts: \n";
    const auto every = [&presets](int32_t id) {
        return std::all_of(presets.begin(), presets.end(), [id](const PresetDataId& p) { return p.mInstrumentId == id; });
    };
    // The host is listed for every pack. One of the three other products joins it only when all
    // presets belong to that product, so a pack with presets gets at most one of them. all_of is
    // true for an empty list, so an empty pack lists all three.
    std::vector<int32_t> hosts{kHostProductId};
    for (const int32_t id : {22, 66, 48})
        if (every(id))
            hosts.push_back(id);
    for (const int32_t id : hosts)
        out << in << "  - slug: " << FamilyKey(id) << "\n" << in << "    version: " << VersionNumber(id) << "\n";
    for (const char* slug : {"vintrix-intro", "vintrix-play"})
        out << in << "  - slug: " << slug << "\n" << in << "    version: " << VersionNumber(kHostProductId) << "\n";
    // A single preset from one of these instruments is enough to leave the zorvik-61 host out: 49
    // presets of instrument 1 and one of instrument 17 give no entry. An empty pack gets the
    // entry.
    static const std::vector<int32_t> noKeyboard{4, 6, 7, 16, 17, 18, 28, 35, 92};
    const bool keyboard = std::none_of(presets.begin(), presets.end(), [](const PresetDataId& p) {
        return std::find(noKeyboard.begin(), noKeyboard.end(), p.mInstrumentId) != noKeyboard.end();
    });
    if (keyboard)
        out << in << "  - slug: zorvik-61\n" << in << "    version: " << VersionNumber(kHostProductId) << "\n";
    out << "\n";
    out << in << "demo_songs: \n";
    out << in << "  - title:\n";
    out << in << "    file:\n";
    // Closed before the stream is tested, because buffered text may reach the disk only now. A
    // full disk then shows up as a failed stream instead of a success message.
    out.close();
    mProgress = 1.0;
    if (!out)
        SetMessage(kStatusError, "Error when trying to open file");
    else
        SetMessage(kStatusSuccess, "Successfully exported " + mSelectedPack + " to .YAML");
    RefreshBottomInfoBar();
}

// ------------------------------------------------------------ tables

void SoundDesignerModeController::ExportToCsv()
{
    SetMessage(kStatusSuccess, "Exporting " + mSelectedPack + " to CSV");
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    ApplyExportFolderRule();
    std::ofstream out(fs::path(mExportFolder) / (mSelectedPack + ".csv"), std::ios::trunc);
    if (!out)
    {
        SetMessage(kStatusError, "Error when trying to open file");
        RefreshBottomInfoBar();
        return;
    }
    out << "Preset";
    // The order has to match the fields of the rows written below. The empty last name makes the
    // header line end with a separator.
    for (const char* name : {"Designer", "Bank", "Instrument", "Type", "Subtype", "Artist", "Comment", ""})
        out << kCsvSeparator << name;
    out << "\n";
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        PresetData preset;
        const std::string file = PresetFileOf(id);
        // The read serves as a test only: the row is filled from the list entry, not from the
        // loaded preset. A preset whose file is absent or unreadable gets no row.
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
            continue;
        // The rows written so far stay in the file, which the stream's destructor closes on
        // return.
        if (mTaskState.load() == kTaskStopRequested)
        {
            mProgress = 1.0;
            SetMessage(kStatusWarning, "Export cancelled");
            RefreshBottomInfoBar();
            return;
        }
        const std::string s = kCsvSeparator;
        out << id.mName << s << id.mSoundDesigner << s << id.mPack << s
            << GetProductTableName(ProductTableId(id.mInstrumentId)) << s << id.mType << s << id.mSubtype << s
            << id.mArtist << s << CleanComment(id.mComment) << "\n";
        mProgress = mProgress + step;
    }
    out.close();
    if (!out)
        SetMessage(kStatusError, "Error when trying to open file");
    else
        SetMessage(kStatusSuccess, "Successfully exported to CSV");
    RefreshBottomInfoBar();
}

// Works from the list entries alone and opens no preset file, so unlike ExportToCsv it also writes
// a row for a preset whose file cannot be read.
void SoundDesignerModeController::ExportComments()
{
    SetMessage(kStatusSuccess, "Exporting comments to text");
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    ApplyExportFolderRule();
    std::ofstream out(fs::path(mExportFolder) / (mSelectedPack + "_COMMENTS.csv"), std::ios::trunc);
    if (!out)
    {
        SetMessage(kStatusError, "Error when trying to open file");
        RefreshBottomInfoBar();
        return;
    }
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        out << RelativePresetPathUnderProduct(id) << kCsvSeparator << CleanComment(id.mComment) << "\n";
        mProgress = mProgress + step;
    }
    mProgress = 1.0;
    SetMessage(kStatusSuccess, "Successfully exported comments to text");
    RefreshBottomInfoBar();
}

void SoundDesignerModeController::ExportArtists()
{
    SetMessage(kStatusSuccess, "Exporting artists to csv");
    mProgress = 0.0;
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    ApplyExportFolderRule();
    try
    {
        std::ofstream out;
        // The mask has to be set before open. A failed open then throws just as a failed write
        // does, and both end in the one catch below.
        out.exceptions(std::ios::failbit | std::ios::badbit);
        out.open(fs::path(mExportFolder) / (mSelectedPack + "_ARTISTS.csv"), std::ios::trunc);
        const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
        for (const PresetDataId& id : presets)
        {
            out << id.mName << kCsvSeparator << id.mArtist << "\n";
            mProgress = mProgress + step;
        }
        mProgress = 1.0;
    }
    catch (const std::exception&)
    {
        KLOG("preset", kLogError, "Could not generate artist file for pack");
        SetMessage(kStatusError, "Error when trying to open file");
    }
    RefreshBottomInfoBar();
}

void SoundDesignerModeController::ExportSpellIssues()
{
    SetMessage(kStatusSuccess, "Exporting spell issues to text");
    ApplyExportFolderRule();
    std::ofstream out(fs::path(mExportFolder) / "preset_spell_issues.txt", std::ios::trunc);
    if (!out)
    {
        SetMessage(kStatusError, "Error when trying to open file");
        RefreshBottomInfoBar();
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Writes out the spelling warnings already gathered and does no spell check itself. find
        // is used because operator[] would add an empty entry to the issue map. With no such
        // warnings the file is made empty and the export still succeeds.
        if (const auto found = mWarnings.mIssues.find(kIssueCommentSpelling); found != mWarnings.mIssues.end())
            for (const PresetIssue& issue : found->second)
                out << issue.mText << "\n";
    }
    mProgress = 1.0;
    SetMessage(kStatusSuccess, "Successfully exported spell issues to text");
    RefreshBottomInfoBar();
}

// ------------------------------------------------------------ in-app package

void SoundDesignerModeController::ExportToInApp()
{
    // The package is built in stages that depend on each other: preset files and their samples,
    // the bank archive, the recommendation files, then a zip of the whole folder. The zip has to
    // come last, since it takes what the folder holds at that moment. Stopping or failing on the
    // way leaves the stages already done on disk.
    SetMessage(kStatusWarning, "Exporting to In App");
    // The import extension comes from the browser: without one nothing is
    // made, not even the package's folder.
    if (mPresetManager == nullptr || mPresetManager->FindPresetBrowserController() == nullptr)
        throw std::runtime_error(kNoBrowserControllerText);
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    ApplyExportFolderRule();
    const fs::path base = fs::path(mExportFolder) / (mSelectedPack + "_InApp");
    std::error_code ec;
    // create_directory returns false both on failure and when the folder is already there; only ec
    // tells the two apart. A second export of the same pack therefore goes on and gets its own
    // stamped subfolder. It makes one level only, so the export folder itself must exist.
    if (!fs::create_directory(base, ec) && ec)
        throw fs::filesystem_error("boost::filesystem::create_directory", base, ec);
    const fs::path package = base / StampNow();
    fs::create_directories(package);

    std::string extension;
    {
        UiLock lock(*this);
        extension = mPresetManager->FindPresetBrowserController()->GetPresetImportExtension();
    }
    std::vector<PresetData> collected;
    const double step = presets.empty() ? 0.0 : 0.5 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == kTaskStopRequested)
            return;
        const std::string file = PresetFileOf(id);
        PresetData preset;
        // Held to the end of the iteration, because mErrors is filled at several points below,
        // also through ReadPresetArchiveVersion.
        const std::lock_guard<std::mutex> lock(mMutex);
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
        {
            mErrors.AddPlainIssue(kIssueUnreadable,
                                  GetPresetFilePath(id, GetPresetsRootFolder(), id.mIsFactory).generic_string());
            continue;
        }
        // Noted before the conversion, so that the folder follows the product named in the file,
        // whatever the conversion does to the preset's id.
        const int32_t fileInstrument = preset.mId.mInstrumentId;
        if (preset.mId.mInstrumentId == kHostProductId && preset.mId.mMode == PresetDataId::eMode_Single)
            preset.ConvertVintrixSlotToPluginSingle(1, true);
        const int version = ReadPresetArchiveVersion(mErrors, file);
        // Files of these two versions are written back over themselves from the loaded preset,
        // including the conversion above, before they are copied. Original and copy then hold the
        // same rewritten form. Other versions are copied as they lie on disk. If the write fails,
        // the issue is recorded and the preset is left out of both the folders and the archive.
        if (version == 8 || version == 9)
        {
            if (!PresetData::WritePresetFile(file, preset))
            {
                mErrors.AddPlainIssue(kIssueUnreadable,
                                      GetPresetFilePath(id, GetPresetsRootFolder(), id.mIsFactory).generic_string() +
                                          " - write failed");
                continue;
            }
        }
        collected.push_back(preset);
        const fs::path presetsFolder = package / "presets" / FamilyKey(fileInstrument);
        fs::create_directories(presetsFolder);
        CopyIfMissing(file, presetsFolder / id.mName);

        std::vector<FileToExport> samples;
        PresetData probe = preset;
        mPresetManager->CollectPresetFilesForExport(probe, samples, true);
        for (const FileToExport& sample : samples)
        {
            // The product whose samples folder holds the sample (the folder
            // the preset manager names with it; a sample given by its own
            // path, without one, is looked up by the folder it lies in).
            int32_t owner = fileInstrument;
            fs::path holder = sample.mOtherPath.empty() ? sample.mDiskPath.parent_path() : sample.mOtherPath;
            // A path that ends in a separator has no filename, and its stem would be empty.
            // "Samples/Foo/" is cut to "Samples/Foo" here, so that the stem gives "Foo" for the
            // comparison with the product names. When none matches, the sample is filed under the
            // preset's own product.
            if (!holder.has_filename())
                holder = holder.parent_path();
            const std::string folderName = holder.stem().string();
            for (uint32_t product = 0; product < kProductCount; ++product)
                if (GetProductDisplayName(product, true) == folderName)
                {
                    owner = static_cast<int32_t>(product);
                    break;
                }
            const fs::path samplesFolder = package / "samples" / FamilyKey(owner);
            fs::create_directories(samplesFolder);
            // A missing sample ends the whole export, before the archive and the zip, whereas an
            // unreadable preset is only recorded and skipped.
            if (!fs::exists(sample.mDiskPath, ec))
            {
                mProgress = 1.0;
                SetMessage(kStatusError, "Error ! The sample " + sample.mDiskPath.generic_string() + " doesn't exist");
                RefreshBottomInfoBar();
                return;
            }
            CopyIfMissing(sample.mDiskPath, samplesFolder / sample.mDiskPath.filename());
        }
        mProgress = mProgress + step;
    }

    int issueCount = 0;
    {
        // Counted before the archive is built. The outcomes of the archive and the zip are kept
        // apart, in exported and zipped, and all three must be good for the success message.
        const std::lock_guard<std::mutex> lock(mMutex);
        issueCount = mErrors.CountIssues();
    }
    SetMessage(kStatusWarning, "Exporting to " + extension + "... (may take some time)");
    // The archive is made from the presets held in memory, with the conversion applied, and not
    // from the copies in the package folder. The callback supplies the files that go with each
    // preset.
    const ExportResult exported = Export(package / (mSelectedPack + "." + extension), collected,
                                         [this](PresetData& preset, std::vector<FileToExport>& files) {
                                             mPresetManager->CollectPresetFilesForExport(preset, files, true);
                                         });
    mProgress = mProgress + 0.25;
    if (mTaskState.load() == kTaskStopRequested)
    {
        mProgress = 1.0;
        SetMessage(kStatusWarning, "...");
        RefreshBottomInfoBar();
        return;
    }
    // One pack, not a check, dataset written. The last argument makes the result mean "files
    // written"; with false there, the result would be true only when no preset was handled.
    if (!GenerateRecommendations(package, false, false, true, true))
    {
        SetMessage(kStatusError, "Error - Recommendation generation failed");
        RefreshBottomInfoBar();
        return;
    }
    SetMessage(kStatusWarning, "Compressing to zip... (may take some time)");
    // Set outright, not added to, because GenerateRecommendations runs the bar through its own
    // count of presets.
    mProgress = 0.8;
    std::string zipError;
    // The zip lies beside the stamped folder, not in it, so it cannot become part of its own
    // contents.
    const bool zipped = TutoEditor::ZipFolderContents(package, fs::path(package.string() + ".zip"), zipError);
    mProgress = 1.0;
    // A stop request is looked at first, so it is reported even when the zip was completed. The
    // issue list further down is written after zipping and is therefore found in the folder but
    // not in the zip.
    if (mTaskState.load() == kTaskStopRequested)
        SetMessage(kStatusWarning, "Cancelling...");
    else if (issueCount == 0 && exported.mSuccess && zipped)
        SetMessage(kStatusSuccess, "Successfully exported " + mSelectedPack + " to InApp");
    else
    {
        // The message sends the designer to this file: it lists the issues
        // found, the archive's failure and the zip's.
        std::ofstream invalid(package / kConversionInvalidFile, std::ios::trunc);
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            // The issue code doubles as the index into PresetIssueTitles, so that table needs a
            // title for each code that can be filed in mErrors.
            for (const auto& [code, issues] : mErrors.mIssues)
                for (const PresetIssue& issue : issues)
                    invalid << code << kCsvSeparator << PresetIssueTitles[static_cast<size_t>(code)] << kCsvSeparator
                            << issue.mText << "\n";
        }
        if (!exported.mSuccess)
            invalid << "Bank archive" << kCsvSeparator << exported.mMessage << "\n";
        if (!zipped)
            invalid << "Zip" << kCsvSeparator << zipError << "\n";
        SetMessage(kStatusError, "Error " + mSelectedPack + " : Check " + kConversionInvalidFile);
    }
    RefreshBottomInfoBar();
}

// "dataset_mfcc.json" holds one object per handled preset, in list order:
//   {"bank": <pack>, "name": <preset>, "product": <product display name>,
//    "path": <path under the product's presets folder>, "mfcc": []}
// The store's recommendation service renders the presets and fills the
// "mfcc" coefficients itself; this system renders no audio, so every preset
// is also listed in the "_GENERATED" (or "_CHECKED") list of presets whose
// coefficients are still to be computed. With no preset the dataset is null.
// The pass succeeds once the dataset and the list are written.
bool SoundDesignerModeController::GenerateRecommendations(const fs::path& folder, bool allPacks, bool checkOnly,
                                                          bool writeDataset, bool failOnReturn)
{
    std::vector<PresetDataId> presets;
    // The list stays empty in three cases: all packs of an effect product, a pass over one pack
    // while the result list is in use, and no selected pack. The code below then runs with nothing
    // handled.
    if (allPacks)
    {
        if (!IsEffectProduct(ProductTableId(mInstrumentId)))
            presets = GetAllPresets();
    }
    else if (!mUseResultList && !mSelectedPack.empty())
        presets = GetPresetsToProcess();

    std::vector<std::string> lines;
    // Starts as JSON null; the first push_back turns it into an array.
    nlohmann::json dataset;
    size_t handled = 0;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const PresetDataId& id = presets[i];
        // Leaves the loop but not the method, so the presets handled so far are still written.
        // Stopped after 12 of 40, the files hold 12 entries and the closing message gives 12 / 40.
        if (mTaskState.load() == kTaskStopRequested)
        {
            mProgress = 1.0;
            SetMessage(kStatusWarning, "Generation cancelled, done " + std::to_string(handled) + "/" +
                                           std::to_string(presets.size()));
            break;
        }
        mProgress = static_cast<double>(i + 1) / static_cast<double>(presets.size());
        SetMessage(kStatusWarning, "Generating " + id.mPack + "/" + id.mName + " - " + std::to_string(i + 1) + " / " +
                                       std::to_string(presets.size()));
        const std::string relative = RelativePresetPathUnderProduct(id);
        const std::string product = DisplayName(id.mInstrumentId);
        dataset.push_back({{"bank", id.mPack},
                           {"name", id.mName},
                           {"product", product},
                           {"path", relative},
                           {"mfcc", nlohmann::json::array()}});
        lines.push_back(id.mPack + "/" + id.mName + " - " + product + " - Path : " + relative);
        ++handled;
    }

    const fs::path output = folder / "recommendation";
    std::error_code ec;
    fs::create_directories(output, ec);
    // An existing folder also makes create_directories return false, so the error code is tested
    // and not the result.
    bool written = !ec;
    if (writeDataset)
    {
        std::ofstream json(output / "dataset_mfcc.json", std::ios::trunc);
        json << dataset.dump(4);
        json.close();
        written = written && static_cast<bool>(json);
    }
    if (handled > 0)
    {
        std::ofstream list(output / (mSelectedPack + (checkOnly ? "_CHECKED" : "_GENERATED") + ".txt"),
                           std::ios::trunc);
        for (const std::string& line : lines)
            list << line << "\n";
        list.close();
        written = written && static_cast<bool>(list);
    }
    if (checkOnly)
    {
        // No coefficients are computed here, so each handled preset counts as outstanding: 40
        // presets report 40 files, and "OK" appears only when there were none.
        if (lines.empty())
            SetMessage(kStatusSuccess, "OK");
        else
            SetMessage(kStatusWarning, "Failed to generate " + std::to_string(lines.size()) + " files");
    }
    else
        SetMessage(kStatusSuccess,
                   "Generated " + std::to_string(handled) + " / " + std::to_string(presets.size()) + " files");
    // The flag selects between two meanings of the result. With it, true means the folder and
    // files were written. Without it, true means nothing was left to compute, so a pass that lists
    // 40 presets returns false even though its files are complete.
    if (failOnReturn)
        return written;
    return handled == 0;
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
