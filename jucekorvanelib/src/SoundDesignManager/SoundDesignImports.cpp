// Bank files imported as the "Default" template or as a factory bank (with
// the check of their sample references), and comments imported from a table.
#include <fstream>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Samples/SampleHelper.h"
#include "jucekorvanelib/Samples/SampleMessages.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignExports.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {


// Reads the bank at mImportFilePath into `presets`, lets the manager install the files that come
// with each preset, and registers the presets in the database only when the whole import
// succeeded. The UiLock is held until the return, so it covers the callback and the database
// update too. Without a manager the presets are still read, but nothing is installed or
// registered.
bool ImportBank(SoundDesignerModeController& controller, std::vector<PresetData>& presets)
{
    std::vector<PresetDataId> failed;
    IPresetManager* manager = controller.mPresetManager;
    UiLock lock(controller);
    const bool ok = Import(
        controller.mImportFilePath, presets, failed,
        [manager](PresetData& preset, std::vector<FileToImport>& files) {
            if (manager != nullptr)
                manager->InstallPresetFilesFromImport(preset, files, true);
        },
        ContentFolders{});
    if (ok && manager != nullptr)
        manager->AddPresetsToDataBase(presets, true);
    return ok;
}

// The file of an imported preset under the presets root; empty when its
// pack or name would not stay one folder and one file name.
fs::path TargetFile(const PresetData& preset, const std::string& separator)
{
    // Pack and name are about to become a folder and a file name, so both are checked before any
    // path is built. Callers must test the result for empty before they write.
    if (!IsSafePathComponent(preset.mId.mPack) || !IsSafePathComponent(preset.mId.mName))
        return {};
    const fs::path root =
        GetPresetsRootFolder() + separator + GetProductDisplayName(ProductTableId(preset.mId.mInstrumentId), true);
    return GetPresetFilePath(preset.mId, root, preset.mId.mIsFactory);
}

// The samples the designer worked with: the "sample" folder beside the
// resources folder, in the product's folder. Only named here, never made;
// empty without a resources folder.
fs::path WorkingSamplesFolder(std::string resources, const std::string& display)
{
    // Trailing separators have to go first, because parent_path() of "/opt/app/res/" is
    // "/opt/app/res", while that of "/opt/app/res" is "/opt/app". With display "X" the result is
    // then "/opt/app/sample/X".
    while (!resources.empty() && (resources.back() == '/' || resources.back() == '\\'))
        resources.pop_back();
    const fs::path parent = fs::path(resources).parent_path();
    return resources.empty() || parent.empty() ? fs::path() : parent / "sample" / display;
}

// The old file is removed before the new one is written. A failed removal, or no file to remove,
// is ignored through `ec`; the result depends on WritePresetFile alone.
bool WriteTarget(const fs::path& file, const PresetData& preset)
{
    std::error_code ec;
    fs::remove(file, ec);
    return PresetData::WritePresetFile(file, preset);
}

}  // namespace

// Accepts a reference only if it is relative and each of its parts is an acceptable path
// component. Both '/' and '\\' separate parts on every platform, so "Factory/Kick.wav" is checked
// as "Factory" and "Kick.wav". Sample references and the paths of the comment table both go
// through here before they are joined to a root folder.
bool IsSafeRelativeReference(const std::string& reference)
{
    if (reference.empty() || reference.front() == '/' || reference.front() == '\\')
        return false;
    std::string component;
    // The loop runs one step past the end, where a made-up '/' closes the last part; without it
    // "Kick.wav" in "Factory/Kick.wav" would never be checked.
    for (size_t i = 0; i <= reference.size(); ++i)
    {
        const char c = i < reference.size() ? reference[i] : '/';
        if (c != '/' && c != '\\')
        {
            component += c;
            continue;
        }
        // The colon test catches drive prefixes: "C:/x" fails at its first part, "C:".
        if (!IsSafePathComponent(component) || component.find(':') != std::string::npos)
            return false;
        component.clear();
    }
    return true;
}

// Takes a bank that holds exactly one preset and writes it as the factory template of its product.
// ImportBank comes first, so the preset is handed to the database under the id it arrived with;
// the new identity set below goes into the written file.
void SoundDesignerModeController::ImportAsDefault()
{
    SetMessage(kStatusInProgress, "Importing as default bank " + mImportFactoryBank);
    std::vector<PresetData> presets;
    if (!ImportBank(*this, presets))
    {
        SetMessage(kStatusError, "Error when trying to open file");
        RefreshBottomInfoBar();
        return;
    }
    if (presets.size() != 1)
    {
        SetMessage(kStatusError, "Should have only one preset");
        RefreshBottomInfoBar();
        return;
    }
    // The instrument id is the part of the identity that is kept. TargetFile derives the product
    // folder from it, so each product has its own "Default" file.
    PresetData& preset = presets.front();
    preset.mId.mIsFactory = true;
    preset.mId.mName = "Default";
    preset.mId.mPack = "Factory";
    preset.mId.mType = "Template";
    preset.mId.mSubtype.clear();
    preset.mId.mCharacteristics.clear();
    const fs::path file = TargetFile(preset, "/");
    if (!file.empty() && WriteTarget(file, preset))
        SetMessage(kStatusSuccess, "Successfully imported as Default preset");
    else
        SetMessage(kStatusError, "Cannot write Default preset");
    RefreshBottomInfoBar();
}

// Imports every preset of the bank, checks its samples, and writes it as a factory preset of the
// pack mImportFactoryBank. Presets are written one at a time, so an error or a cancel part of the
// way through leaves the earlier ones on disk.
void SoundDesignerModeController::ImportAsFactory()
{
    SetMessage(kStatusInProgress, "Importing as factory bank " + mImportFactoryBank);
    // The bank name becomes the pack, and so a folder name, of every preset; checking it here
    // refuses a bad one before anything is imported.
    if (!IsSafePathComponent(mImportFactoryBank))
    {
        SetMessage(kStatusError, "Invalid bank name " + mImportFactoryBank);
        RefreshBottomInfoBar();
        return;
    }
    std::vector<PresetData> presets;
    if (!ImportBank(*this, presets))
    {
        SetMessage(kStatusError, "Error when trying to open file");
        RefreshBottomInfoBar();
        return;
    }
    bool sampleProblems = false;
    // The share of the progress bar for one preset: 4 presets give 0.25 each. An empty bank gives
    // 0.0 and avoids a division by zero.
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (PresetData& preset : presets)
    {
        // A host preset carries two slots. Each is converted into a plugin preset of its own,
        // because CheckPresetSamples looks parameters up by instrument id; the copy goes back into
        // its slot only if the check changed it.
        if (preset.mId.mInstrumentId == kHostProductId)
        {
            for (unsigned slot = 1; slot <= 2; ++slot)
            {
                PresetData copy = preset;
                if (!copy.ConvertVintrixSlotToPluginSingle(slot, true))
                {
                    SetMessage(kStatusError,
                               "Invalid Slot " + std::to_string(slot) + "  for preset " + preset.mId.mName);
                    RefreshBottomInfoBar();
                    return;
                }
                bool modified = false;
                // The check stands to the left of ||, so it runs even after a problem was found.
                // With the operands swapped, the first problem would stop the remaining presets
                // from being checked and repaired.
                sampleProblems = !CheckPresetSamples(copy, modified).empty() || sampleProblems;
                if (modified)
                    preset.ReplaceVintrixSlotWithPluginSingle(copy, slot);
            }
        }
        else
        {
            bool modified = false;
            sampleProblems = !CheckPresetSamples(preset, modified).empty() || sampleProblems;
        }
        preset.mId.mIsFactory = true;
        preset.mId.mPack = mImportFactoryBank;
        const fs::path file = TargetFile(preset, "/");
        if (file.empty())
        {
            SetMessage(kStatusError, "Invalid preset name " + preset.mId.mName);
            RefreshBottomInfoBar();
            return;
        }
        WriteTarget(file, preset);
        // Cancelling is looked at after the write, so the preset in hand is completed before the
        // import ends.
        if (mTaskState.load() == kTaskStopRequested)
        {
            mProgress = 1.0;
            SetMessage(kStatusWarning, "Import cancelled");
            RefreshBottomInfoBar();
            return;
        }
        mProgress = mProgress + step;
    }
    if (sampleProblems)
        SetMessage(kStatusWarning, "Samples not found in imported presets, please check the logs");
    else
        SetMessage(kStatusSuccess, "Successfully imported as Factory");
    RefreshBottomInfoBar();
}

// Goes through the instrument's sample parameters, repairs what it can in `preset`, and returns
// one line of text per problem. `modified` tells the caller that parameters were rewritten; it is
// reset first, so an early return leaves it false. An empty report also results when the
// instrument has no sample helper or the install folders do not exist.
std::string SoundDesignerModeController::CheckPresetSamples(PresetData& preset, bool& modified)
{
    modified = false;
    SampleParameterList list;
    if (!GetSampleHelper(preset.mId.mInstrumentId, list, mModulePath))
        return {};
    const uint32_t product = ProductTableId(preset.mId.mInstrumentId);
    const std::string display = GetProductDisplayName(product, true);
    const std::string install =
        GetInstallRootFolder(mModulePath) + "/" + (IsProductId(product) ? GetProductRow(product).key : std::string());
    const fs::path factoryFolder = fs::path(install) / "data" / "sample" / display;
    // A folder set in mWorkingSamplesFolder takes precedence over the one derived from the
    // resources folder.
    const fs::path workingFolder =
        !mWorkingSamplesFolder.empty() ? fs::path(mWorkingSamplesFolder) : WorkingSamplesFolder(mResourcesFolder, display);
    std::error_code ec;
    if (!fs::is_directory(install, ec) || !fs::is_directory(factoryFolder, ec))
        return {};

    std::string report;
    const std::string& name = preset.mId.mName;
    for (const SampleParameter& parameter : list.mSamples)
    {
        const auto found = preset.mDataParameters.find(parameter.mName);
        if (found == preset.mDataParameters.end())
            continue;
        ISamplesManager::AudioSample sample = ISamplesManager::DeserializeAudioSample(found->second);
        const std::string ref = sample.GetPath();
        if (ref.empty())
            continue;
        // Preview slots must be empty in an imported bank. The slot is replaced by an empty sample
        // of kind -1, which marks the preset as modified but adds nothing to the report.
        if (parameter.mPreview != 0)
        {
            KLOG("sample", kLogWarning, "Preview slot not empty for preset ", name, " : removing ", ref,
                 " from slot.");
            ISamplesManager::AudioSample empty;
            empty.mKind = -1;
            found->second = ISamplesManager::SerializeAudioSample(empty);
            modified = true;
            continue;
        }
        // A reference names a file below a samples folder: one that leaves
        // it (absolute, a drive, "..") is refused before anything is made.
        if (!IsSafeRelativeReference(ref))
        {
            report += "Refused sample reference : " + ref + " for preset " + name + "\n";
            SetMessage(kStatusError, "Refused sample reference " + ref + " of preset " + name);
            continue;
        }
        const fs::path inFactory = factoryFolder / ref;
        if (fs::exists(inFactory, ec))
            continue;
        // The first folder of the reference decides the case: "Factory/Drums/Kick.wav" gives
        // "Factory". Without a '/' find() returns npos and the whole reference is taken.
        const std::string origin = ref.substr(0, ref.find('/'));
        // Without a resources folder there is no working copy to look at.
        const fs::path working = workingFolder.empty() ? fs::path() : workingFolder / ref;
        // Samples of these origins keep their reference. When one is absent from the factory
        // folder it is copied there from the same relative place in the working folder, so the
        // preset itself does not change.
        if (origin == "Factory" || origin == "Korvane" || origin == "RidareruDedadi")
        {
            if (fs::exists(working, ec))
            {
                std::error_code copyError;
                fs::create_directories(inFactory.parent_path(), copyError);
                // The copy is tried only when its folder could be made, so `copyError` holds the
                // first failure of the two steps.
                if (!copyError)
                    fs::copy_file(working, inFactory, copyError);
                if (copyError)
                    LogSampleCopyFailed("sample", working.string(), inFactory.string(), copyError.message());
                else
                    LogSampleCopied("sample", ref, name, display, factoryFolder.string());
            }
            else
                report += "Missing Factory Sample : " + working.string() + " not existing for preset " + name + "\n";
            continue;
        }
        // Any other origin is a user sample: the factory tree is searched for it, and the
        // reference is changed to the place where it was found.
        const auto end = fs::recursive_directory_iterator();
        const auto match = FindFileInTree(fs::recursive_directory_iterator(factoryFolder, ec), end, ref);
        if (match == end)
        {
            report += "User Sample in preset : " + name + " not found in Factory : " + ref + "\n";
            continue;
        }
        const fs::path foundFile = match->path();
        // The new reference is relative to the factory folder: a match at
        // "<factoryFolder>/Drums/Kick.wav" becomes "Drums/Kick.wav".
        const std::string rel = foundFile.lexically_relative(factoryFolder).string();
        if (fs::exists(working, ec))
        {
            // Files of equal size are taken to be the same sample; their contents are not
            // compared. On a difference the reference stays as it was.
            if (fs::file_size(working, ec) != fs::file_size(foundFile, ec))
            {
                report += "Sample " + ref + " found but file not corresponding to the one in Factory for preset " +
                          name + "\n";
                continue;
            }
        }
        else
            report += "Fail to find non Factory sample : " + working.string() + " for preset " + name + "\n";
        // Reached with a working copy of the right size, or with none at all. In the second case
        // the report has gained a line, yet the reference is still changed to the factory file.
        LogUserSampleFound("sample", name, ref, rel);
        sample.SetPath(rel);
        sample.mKind = 0;
        found->second = ISamplesManager::SerializeAudioSample(sample);
        modified = true;
    }
    if (!report.empty())
        KLOG("sample", kLogError, report);
    return report;
}

// Each line of the table is a preset path below the presets root, a ',' or ';', and the comment.
// The first line that fails ends the import with an error; comments written before it stay.
void SoundDesignerModeController::ImportComments()
{
    SetMessage(kStatusInProgress, "Importing comments into presets");
    std::error_code ec;
    std::ifstream in(mImportFilePath);
    if (mImportFilePath.empty() || !fs::is_regular_file(mImportFilePath, ec) || !in)
    {
        SetMessage(kStatusError, "Error when trying to open file");
        RefreshBottomInfoBar();
        return;
    }
    const fs::path root = GetPresetsRootFolder();
    std::string line;
    while (true)
    {
        // Running out of lines is the one way to reach the success message.
        if (!std::getline(in, line))
        {
            SetMessage(kStatusSuccess, "Successfully import comments into presets");
            break;
        }
        if (mTaskState.load() == kTaskStopRequested)
            return;
        // getline() leaves the '\r' of a Windows line ending, which would end up in the comment
        // and hide its closing quote.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first separator splits, so `Bank/Lead;"Warm, slow"` gives the path "Bank/Lead"
        // and the comment "Warm, slow" once the outer quotes are gone. A line without a separator,
        // an empty one included, is an error.
        const auto separator = line.find_first_of(",;");
        if (separator == std::string::npos)
        {
            SetMessage(kStatusError, "Bad formatted: " + line);
            break;
        }
        const std::string relative = line.substr(0, separator);
        std::string comment = line.substr(separator + 1);
        if (comment.size() >= 2 && comment.front() == '"' && comment.back() == '"')
            comment = comment.substr(1, comment.size() - 2);
        // Only a preset below the presets root is written.
        if (!IsSafeRelativeReference(relative))
        {
            SetMessage(kStatusError, "Refused path: " + line);
            break;
        }
        const fs::path file = root / relative;
        PresetData preset;
        // The whole preset is read and written back, so that only its comment changes.
        if (!PresetData::ReadPresetFile(file, preset, 0))
        {
            SetMessage(kStatusError, "Cannot load preset " + line);
            break;
        }
        preset.mId.mComment = comment;
        if (!PresetData::WritePresetFile(file, preset))
        {
            SetMessage(kStatusError, "Cannot write comment for " + line);
            break;
        }
    }
    RefreshBottomInfoBar();
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
