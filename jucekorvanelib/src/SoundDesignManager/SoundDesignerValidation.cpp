// Validation of the selection and the automatic fixes of its issues.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetFileChecks.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignFixes.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

// Gates the sample check in ValidatePack by a linear search in a fixed list: 66 is found, 68 is
// not. The array size must follow the list, since a larger size fills the rest with zeros and id 0
// would then count as listed.
bool IsSampleCheckedInstrument(int32_t id)
{
    static const std::array<int32_t, 26> ids = {15, 22, 26, 34, 35, 52, 53, 60, 66, 67, 69, 71, 75,
                                                77, 78, 82, 84, 86, 87, 89, 96, 101, 102, 104, 106, 110};
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string RelativePresetPath(const PresetDataId& id)
{
    // The empty root leaves only the part of the path below the presets folder. The replacement
    // covers platforms where a backslash is an ordinary character, which generic_string leaves
    // alone.
    std::string path = GetPresetFilePath(id, fs::path(), id.mIsFactory).generic_string();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

// Fills mErrors and mWarnings anew, preset by preset. An unreadable preset adds one error and the
// pass goes on; a stop request ends it between two presets and keeps the issues found so far.
void SoundDesignerModeController::ValidatePack()
{
    SetMessage(kStatusWarning, "Validating Pack " + mSelectedPack);
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mErrors.Clear();
        mWarnings.Clear();
    }
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    if (presets.empty())
        return;
    DatabaseBrowserController& browser = GetBrowser();
    // The check switches are copied once here, so a switch changed during the pass counts only
    // from the next validation.
    AssignmentCheckOptions options;
    options.mMacros = mCheckMacros;
    options.mMacroCount = mMacroCount;
    options.mModWheel = mCheckModWheel;
    options.mVelocity = mCheckVelocity;
    options.mAftertouch = mCheckAftertouch;
    options.mMpe = mCheckMpe;
    options.mMacro1Monophonic = mCheckMacro1Mono;
    bool runState = false;
    // The loop adds at most 0.75 to the progress: with 30 presets each one adds 0.025, and the
    // jump to 1.0 after the loop fills the rest. The return on an empty selection keeps the
    // divisor above zero.
    const double step = 0.75 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == kTaskStopRequested)
        {
            mProgress = 1.0;
            SetMessage(kStatusWarning, "Validation cancelled");
            RefreshBottomInfoBar();
            return;
        }
        // The browser is asked before the lists are locked: a fix on the
        // message thread may hold the message-manager lock and wait for them.
        std::string file;
        {
            UiLock uiLock(*this);
            file = browser.GetPresetFilePath(id, true);
        }
        // Held to the end of the iteration, so CommitFix can drop issues only between two presets,
        // not while the checks are adding to the lists.
        const std::lock_guard<std::mutex> lock(mMutex);
        PresetData preset;
        // An empty file name counts as unreadable without a read being tried.
        const bool read = !file.empty() && PresetData::ReadPresetFile(file, preset, kReadNormalize);
        // The id stored in the file wins over that of the list entry, which serves only when there
        // is no preset to ask.
        const int32_t instrument = read ? preset.mId.mInstrumentId : id.mInstrumentId;
        const std::string location =
            GetProductDisplayName(ProductTableId(instrument), true) + "/" + RelativePresetPath(id);
        if (!read)
        {
            mErrors.AddPlainIssue(kIssueUnreadable, location);
            SetMessage(kStatusError, "Can't read " + location);
            continue;
        }
        // An exception here skips only the version comparison; the checks below still run on the
        // preset that was read above.
        try
        {
            const int version = ReadPresetArchiveVersion(mErrors, file);
            if (version > static_cast<int>(kPresetClassVersion))
                mErrors.AddIssue(kIssueArchiveVersion,
                                 RelativePresetPath(id) +
                                     " will not be readable by the released versions of the two older products: "
                                     "convert the bank with the export to the older format and validate the pack "
                                     "again",
                                 preset);
        }
        catch (const std::exception&)
        {
            // The header issues are already in the list.
        }
        // The type and tag tables follow the preset's own instrument, so a selection that mixes
        // instruments is checked against the right table for each.
        CheckPresetMetadata(mErrors, mWarnings, preset, GetValidatorTypeTable(preset.mId.mInstrumentId),
                            GetValidatorTagTable(preset.mId.mInstrumentId), {mSelectedPack, location}, runState);
        // Only the last part of the location is checked: "A/B/C" gives "C".
        preset.CheckPresetFileName(mErrors, fs::path(location).filename().string());
        if (IsSampleCheckedInstrument(preset.mId.mInstrumentId) && mPresetManager != nullptr)
            mPresetManager->CheckPresetSamples(mErrors, preset);
        if (mSpellChecker)
        {
            mWarnings.CheckNameSpelling(preset, *mSpellChecker);
            mWarnings.CheckCommentSpelling(preset, *mSpellChecker);
        }
        mErrors.CheckGuidelines(mWarnings, preset, runState);
        // Hook for derived controllers. It runs with mMutex held, and that mutex is not recursive,
        // so an override must not lock it again.
        ValidatePresetExtra(mErrors, mWarnings, preset);
        RunAssignmentChecks(mWarnings, preset, options);
        mProgress = mProgress.load() + step;
    }
    mProgress = 1.0;
    // Warnings count as much as errors for the verdict: one spelling warning alone makes the pack
    // "not valid".
    const bool issues = mErrors.CountIssues() > 0 || mWarnings.CountIssues() > 0;
    if (issues)
        SetMessage(kStatusWarning, mSelectedPack + " is not valid");
    else
        SetMessage(kStatusSuccess, mSelectedPack + " is valid !");
    RefreshBottomInfoBar();
}

// Works on the issue alone; saving the preset and dropping the issue from the lists is left to
// CommitFix, which must follow a successful fix.
bool SoundDesignerModeController::FixIssue(PresetIssue& issue)
{
    return ApplyIssueFix(issue, mPresetManager);
}

// Saves first and deletes the source file only after a successful save, so a failed save leaves
// the old file in place. With the source "A/x" and the new path "B/x", "A/x" is deleted, then
// folder A if nothing else is in it.
bool SoundDesignerModeController::CommitFix(PresetIssue& issue, bool report)
{
    const bool ok = SavePreset(issue.mPreset);
    if (ok && issue.mFilePath != issue.mSourceFilePath && !issue.mSourceFilePath.empty() && fs::exists(issue.mSourceFilePath))
    {
        const fs::path folder = fs::path(issue.mSourceFilePath).parent_path();
        DeletePresetFile(issue.mSourceFilePath);
        // The error_code overloads do not throw: a folder that cannot be inspected or removed
        // simply stays, and the commit goes on.
        std::error_code error;
        if (fs::is_directory(folder, error) && fs::is_empty(folder, error))
            fs::remove(folder, error);
    }
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        // Both lists drop the issue and hand the fixed preset to the other
        // issues of the same file.
        mErrors.RemoveIssue(issue);
        mWarnings.RemoveIssue(issue);
    }
    // A single fix reports itself here; FixIssues passes false and reports once for the whole
    // batch.
    if (report)
    {
        if (ok)
            SetMessage(kStatusSuccess, "Fixed " + issue.mPreset.mId.mName);
        else
            SetMessage(kStatusError, "Error when trying to fix " + issue.mPreset.mId.mName);
        RefreshBottomInfoBar();
        NotifyTaskEnded();
    }
    return ok;
}

// Runs the batch on the calling thread and returns true only when no fix failed and no stop was
// asked for; an empty list therefore succeeds.
bool SoundDesignerModeController::FixIssues(std::vector<PresetIssue>& issues)
{
    SetMessage(kStatusSuccess, "Fixing...");
    mProgress = 0.0;
    // This pass does not go through RunTask, so it sets the run state itself; that keeps other
    // tasks out and gives a stop request a state to change.
    mTaskState = kTaskRunning;
    RefreshBottomInfoBar();
    bool allFixed = true;
    bool cancelled = false;
    try
    {
        // Four issues advance the progress by 0.25 each; the empty list is singled out to avoid
        // dividing by zero.
        const double step = issues.empty() ? 0.0 : 1.0 / static_cast<double>(issues.size());
        for (PresetIssue& issue : issues)
        {
            if (mTaskState.load() == kTaskStopRequested)
            {
                cancelled = true;
                break;
            }
            // CommitFix is skipped when the fix itself fails, so an unfixed preset is not saved.
            // The failure is remembered and the next issue still gets its turn.
            if (!FixIssue(issue) || !CommitFix(issue, false))
                allFixed = false;
            mProgress = mProgress.load() + step;
            if (mFixPause)
                mFixPause(100);
        }
        // Catches a stop asked for during the last issue or its pause, after which the loop does
        // not test the state again.
        if (!cancelled && mTaskState.load() == kTaskStopRequested)
            cancelled = true;
        // The browser is refreshed after a cancelled pass too, because the fixes made before the
        // stop are already on disk.
        DatabaseBrowserController& browser = GetBrowser();
        browser.GetModel().DeleteUnreferencedRows(true);
        browser.UpdateSmartFilledControllers(true);
        browser.UpdatePresetList(true, false);
        if (cancelled)
        {
            mProgress = 1.0;
            SetMessage(kStatusWarning, "Fixing cancelled");
        }
        else if (allFixed)
            SetMessage(kStatusSuccess, "Fixed " + std::to_string(issues.size()) + " Presets");
        else
            SetMessage(kStatusWarning, "Some Fixes failed");
    }
    catch (const std::exception& error)
    {
        // The exception's text becomes the status line, and the steps below still run, so the
        // state reaches finished on this path as well.
        allFixed = false;
        SetMessage(kStatusError, error.what());
    }
    RefreshBottomInfoBar();
    NotifyTaskEnded();
    // Set after the observers are told, so the state is not yet finished while they run.
    mTaskState = kTaskFinished;
    return allFixed && !cancelled;
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
