// Edits applied to every preset of the selection (names, macros, formats,
// effect settings, variations, the instrument, one parameter) and the two
// filters that replace the browser's result list.
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "basictools/StringTools.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetRowReaders.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignExports.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {


// True when both slots of a host preset are filled. The size test has to stay ahead of the two
// index accesses, which would otherwise read past a shorter child list.
bool IsFullHostMulti(const PresetData& preset)
{
    const int32_t id = preset.mId.mInstrumentId;
    return (id == 1 || id == kHostProductId) && preset.mId.mMode != 0 && preset.mChildren.size() >= 2 &&
           preset.mChildren[0].mInstrumentId != 0 && preset.mChildren[1].mInstrumentId != 0;
}

// Equality is exact, without tolerance: a stored 0.50001 does not equal 0.5. An unknown code
// matches nothing, so a filter using it comes out empty.
bool Compare(float value, int code, float given)
{
    switch (code)
    {
    case kCompareEqual: return value == given;
    case kCompareLessOrEqual: return value <= given;
    case kCompareGreaterOrEqual: return value >= given;
    case kCompareLess: return value < given;
    case kCompareGreater: return value > given;
    case kCompareNotEqual: return value != given;
    default: return false;
    }
}

// The counts a conversion into a variation ends with.
std::string FormatConversionSummary(int created, int replaced, int total)
{
    // What is left is derived, not counted: 10 presets with 3 created and 2 replaced give 5 left.
    // After a cancelled run that includes the presets not reached yet.
    return "(Presets :" + std::to_string(created) + " created, " + std::to_string(replaced) + " replaced, " +
           std::to_string(total - replaced - created) + " left)";
}

}  // namespace

// ------------------------------------------------------------ names

void SoundDesignerModeController::SetAffix(bool prefix, bool add, const std::string& affix)
{
    SetMessage(kStatusWarning, "Setting Affix");
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    // Share of the progress for one preset, 0.25 for four of them. The test keeps an empty
    // selection from dividing by zero.
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        // The stop request is looked at between presets, so the edit of one preset is not cut in
        // the middle. Presets handled before it keep their change.
        if (mTaskState.load() == kTaskStopRequested)
            return;
        const std::string file = PresetFileOf(id);
        PresetData preset;
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
            SetMessage(kStatusError, "Error when loading preset");
        else
        {
            // A reference, so the edits below land in the preset itself. ReplacePreset then gets
            // the path the preset was read from along with the new name.
            std::string& name = preset.mId.mName;
            if (add)
                name = prefix ? affix + name : name + affix;
            else if (const auto at = affix.empty() ? std::string::npos : name.find(affix); at != std::string::npos)
                name.erase(at, affix.size());
            ReplacePreset(file, preset);
        }
        mProgress = mProgress + step;
    }
    SetMessage(kStatusSuccess, "Affix Changed");
    RefreshBottomInfoBar();
}

// Lowers the capitals that follow the first capital of a word; "BIG PAD_ONE" becomes "Big
// Pad_One". A space or underscore ends a word but a hyphen does not, so "A-B" becomes "A-b".
static std::string FixedNameCase(const std::string& name)
{
    std::string out = name;
    bool inWord = false;
    for (char& c : out)
    {
        // Handles plain ASCII letters; the bytes of accented UTF-8 letters fall outside both
        // branches and pass unchanged.
        if (c >= 'A' && c <= 'Z')
        {
            // The flag is raised by a capital, not by a small letter, so "aBC" keeps its B and
            // becomes "aBc".
            if (inWord)
                c = static_cast<char>(c - 'A' + 'a');
            inWord = true;
        }
        else if (c == ' ' || c == '_')
            inWord = false;
    }
    return out;
}

void SoundDesignerModeController::FixNameCase()
{
    SetMessage(kStatusWarning, "Setting AAA -> Aaa");
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == kTaskStopRequested)
            return;
        const std::string file = PresetFileOf(id);
        PresetData preset;
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
            SetMessage(kStatusError, "Error when loading preset");
        else
        {
            preset.mId.mName = FixedNameCase(preset.mId.mName);
            ReplacePreset(file, preset);
        }
        mProgress = mProgress + step;
    }
    SetMessage(kStatusSuccess, "Conversion Done");
    RefreshBottomInfoBar();
}

// ------------------------------------------------------------ formats and macros

void SoundDesignerModeController::ConvertToMulti()
{
    SetMessage(kStatusWarning, "Converting to Multi");
    const bool done = EditEachPresetToProcess([this](const std::string& file, PresetData& preset) {
        // Host presets are already multis: left, and no step of the progress.
        if (preset.mId.mInstrumentId == kHostProductId)
            return EditOutcome::Left;
        preset.ConvertPresetToVintrixSlot(1, PresetDataId::eMode_Single);
        ReplacePreset(file, preset);
        return EditOutcome::Edited;
    });
    // A run that was stopped or failed skips this message, which leaves the error text of the loop
    // standing. The info bar is refreshed either way.
    if (done)
        SetMessage(kStatusSuccess, "Conversion Done");
    RefreshBottomInfoBar();
}

// Shared loop of the edits that end at the first error. It reads the presets and keeps the
// progress, while the callback changes the preset and writes it back. True means that the whole
// selection was gone through, which holds for an empty one too.
bool SoundDesignerModeController::EditEachPresetToProcess(
    const std::function<EditOutcome(const std::string& file, PresetData& preset)>& edit, bool stoppable)
{
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (stoppable && mTaskState.load() == kTaskStopRequested)
            return false;
        const std::string file = PresetFileOf(id);
        PresetData preset;
        // An unreadable preset ends the run here, unlike in SetAffix and FixNameCase, which report
        // it and go on. Presets edited before it stay edited.
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
        {
            SetMessage(kStatusError, "Error when loading preset " + id.mName);
            return false;
        }
        const EditOutcome outcome = edit(file, preset);
        // Nothing is said here, so a callback that returns Stop has to set the error message
        // itself.
        if (outcome == EditOutcome::Stop)
            return false;
        // Presets that are left add nothing: with four presets and one left, the progress advances
        // by 0.75.
        if (outcome == EditOutcome::Edited)
            mProgress = mProgress + step;
    }
    return true;
}

// Clears one macro, or all of them when no index is given, and has the instrument rebuild them
// where needed. The preset changes in memory and the caller writes it. On false the error message
// is already set and the preset may be partly changed, so it must not be saved.
bool SoundDesignerModeController::ResetPresetMacros(PresetData& preset, std::optional<int> macro)
{
    const bool single = macro.has_value();
    bool converted = false;
    // A single-macro reset goes through the instrument in host form, so a plugin preset is moved
    // into slot 1 first. The flag remembers this, and the move is undone before the result is
    // taken back.
    if (single && preset.mId.mInstrumentId != kHostProductId)
        converted = preset.ConvertPresetToVintrixSlot(1, PresetDataId::eMode_Single);
    // Has to come after the conversion, because it reads the instrument id, mode and children of
    // the preset in the form that is loaded below.
    const bool fullMulti = IsFullHostMulti(preset);
    preset.RemoveMacrosParameters(0, macro);
    // Part 0 loses its macros in any case. Parts 1 and 2 keep theirs when one macro of a full
    // multi is reset.
    if (!(fullMulti && single))
    {
        preset.RemoveMacrosParameters(1, macro);
        preset.RemoveMacrosParameters(2, macro);
    }
    // Resetting all macros of anything but a full multi needs no instrument: removing the
    // parameters was the whole job.
    if (!single && !fullMulti)
        return true;
    // The null test comes first, so a missing manager and a failed load end in the same error.
    if (mPresetManager == nullptr || !mPresetManager->ApplyPresetToController(preset, 0, 0))
    {
        SetMessage(kStatusError, "Error when loading preset " + preset.mId.mName);
        return false;
    }
    // The two parts of a full multi get their macros rebuilt from the
    // hardware controls; otherwise every part's mapping is read again.
    if (fullMulti)
        for (int part = 1; part <= 2; ++part)
            mPresetManager->GenerateMacro(part, macro);
    else
        for (int part = 0; part <= 2; ++part)
            mPresetManager->LoadMacroMapping(part, macro);
    // Read after the macros were rebuilt, since the instrument, not the local preset, now holds
    // the result.
    PresetData current = mPresetManager->GetCurrentPresetData();
    if (current.mParameters.empty() && current.mDataParameters.empty())
        return true;  // the instrument holds no preset to take back
    // A full reset rebuilt the macros of both parts inside the instrument. They are taken out of
    // the copy again, as they were from the preset before loading, and part 0 keeps what it got.
    if (fullMulti && !single)
    {
        current.RemoveMacrosParameters(1, macro);
        current.RemoveMacrosParameters(2, macro);
    }
    if (converted)
        current.ConvertVintrixSlotToPluginSingle(1, true);
    // Takes over these five members one by one; whatever else PresetData holds stays as it was
    // read from the file.
    preset.mParameters = current.mParameters;
    preset.mDataParameters = current.mDataParameters;
    preset.mId = current.mId;
    preset.mChildren = current.mChildren;
    preset.mNestedChildren = current.mNestedChildren;
    return true;
}

void SoundDesignerModeController::ResetMacros(std::optional<int> macro)
{
    SetMessage(kStatusWarning, "Reseting Macros");
    // The false at the end of this call makes the loop ignore stop requests, so the run goes
    // through the selection unless an error ends it.
    const bool done = EditEachPresetToProcess([this, macro](const std::string& file, PresetData& preset) {
        // Leaves before ReplacePreset, so a failed reset does not reach the file.
        if (!ResetPresetMacros(preset, macro))
            return EditOutcome::Stop;
        ReplacePreset(file, preset);
        return EditOutcome::Edited;
    }, false);
    if (done)
        SetMessage(kStatusSuccess, "Reset Macros Done");
    RefreshBottomInfoBar();
}

// Writes a preset whose macro names changed; false, said, when it fails.
static bool WriteRenamedMacros(SoundDesignerModeController& controller, const std::string& file,
                               const PresetData& preset)
{
    // Writes to the path the preset was read from, where the other edits go through ReplacePreset.
    if (PresetData::WritePresetFile(file, preset))
        return true;
    controller.SetMessage(kStatusError, "Error when saving preset " + preset.mId.mName);
    return false;
}

void SoundDesignerModeController::RenameMacros(std::optional<int> macro, const std::array<std::string, 4>& names)
{
    // The macro index counts from 0 but is shown from 1: index 0 reads "1", and no index reads
    // "All".
    SetMessage(kStatusWarning, "Renaming Macros " + (macro ? std::to_string(*macro + 1) : std::string("All")));
    // The callback captures this array by reference. That holds because the loop calls it before
    // returning, while the array is still alive.
    const std::string given[4] = {names[0], names[1], names[2], names[3]};
    const bool done = EditEachPresetToProcess([&](const std::string& file, PresetData& preset) {
        preset.SetMacroNames(macro, given);
        return WriteRenamedMacros(*this, file, preset) ? EditOutcome::Edited : EditOutcome::Stop;
    }, false);
    if (done)
        SetMessage(kStatusSuccess, "Rename Macros Done");
    RefreshBottomInfoBar();
}

void SoundDesignerModeController::ReformatMacroNames()
{
    SetMessage(kStatusWarning, "Reformat Macros Name");
    const bool done = EditEachPresetToProcess([this](const std::string& file, PresetData& preset) {
        preset.NormalizeMacroNames();
        return WriteRenamedMacros(*this, file, preset) ? EditOutcome::Edited : EditOutcome::Stop;
    }, false);
    if (done)
        SetMessage(kStatusSuccess, "Reformat Macros Done");
    RefreshBottomInfoBar();
}

// ------------------------------------------------------------ effects and variations

void SoundDesignerModeController::DuplicateFx(const std::string& baseName)
{
    // Works in two passes over one list: the first finds the base preset, the second copies its
    // effect settings into the others.
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    std::optional<PresetData> base;
    for (const PresetDataId& id : presets)
    {
        // The search does not end at the first hit. With several presets of this name the last
        // readable one becomes the base, and an unreadable one leaves an earlier find in place.
        if (id.mName != baseName)
            continue;
        PresetData read;
        const std::string file = PresetFileOf(id);
        if (!file.empty() && PresetData::ReadPresetFile(file, read, 0))
            base = read;
    }
    // Ends before any file was touched, so a wrong base name changes nothing.
    if (!base)
    {
        SetMessage(kStatusError, "Base Preset " + baseName + " not initialized");
        RefreshBottomInfoBar();
        return;
    }
    SetMessage(kStatusWarning, "Duplicate FX from " + baseName);
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        // Skips by name, not by identity, so namesakes of the base are left alone too.
        if (id.mName == baseName)
            continue;
        if (mTaskState.load() == kTaskStopRequested)
            return;
        const std::string file = PresetFileOf(id);
        PresetData preset;
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
        {
            SetMessage(kStatusError, "Error when loading preset " + id.mName);
            RefreshBottomInfoBar();
            return;
        }
        // A preset of another instrument is reported and passed over without a step of the
        // progress, whereas an unreadable one ends the run.
        if (preset.mId.mInstrumentId != kHostProductId)
        {
            SetMessage(kStatusError, "Preset " + id.mName + " must be an Vintrix preset");
            continue;
        }
        // The rfind from position 0 is a test for the beginning of the name. Existing values are
        // overwritten and missing ones added, while FXBus parameters that the base lacks stay in
        // the target.
        for (const auto& [name, value] : base->mParameters)
            if (name.rfind("FXBus", 0) == 0)
                preset.mParameters[name] = value;
        ReplacePreset(file, preset);
        mProgress = mProgress + step;
    }
    SetMessage(kStatusSuccess, "Duplicate FX from " + baseName + ": OK");
    RefreshBottomInfoBar();
}

void SoundDesignerModeController::ConvertToVariation(const std::string& variation)
{
    // Ends the task: sets the last status, then refreshes the info bar. It returns nothing, which
    // lets the checks below leave with "return end(...)" in one statement.
    const auto end = [this](int status, const std::string& text) {
        SetMessage(status, text);
        RefreshBottomInfoBar();
    };
    if (variation.empty())
        return end(kStatusError, "Variation is empty.");
    // The id is tested first, so the row is looked up for a known product.
    if (!IsProductId(kOwnProductId) || GetProductRow(kOwnProductId).kind != kEffectKind)
        return end(kStatusError, "This instrument is not an FX.");
    // The iterator is compared with end() of a second call, so ProductVariationTable has to hand
    // out the same table both times. The names and the parameter name used below also live in that
    // table.
    const auto entry = ProductVariationTable().find(kOwnProductId);
    if (entry == ProductVariationTable().end())
        return end(kStatusError, "This instrument doesn't have variations or they are visible in the browser.");
    const std::vector<std::string>& names = entry->second.variationNames;
    const auto at = std::find(names.begin(), names.end(), variation);
    if (at == names.end())
        return end(kStatusError, "Variation " + variation + " is not a valid variation.");
    const auto index = static_cast<int32_t>(at - names.begin());
    // Spreads the variations evenly over 0 to 1: with five names, index 3 gives 3 / 4 = 0.75. A
    // single name gives 0, which also avoids a division by zero.
    const float value = names.size() > 1 ? static_cast<float>(index) / static_cast<float>(names.size() - 1) : 0.0f;
    const fs::path root = fs::path(GetPresetsRootFolder()) / GetProductDisplayName(kOwnProductId, true);
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    int created = 0;
    int replaced = 0;
    // Captures the counters by reference, so each call reports the state at that moment, also when
    // the run is cancelled or fails halfway.
    const auto summary = [&] { return FormatConversionSummary(created, replaced, static_cast<int>(presets.size())); };
    SetMessage(kStatusWarning, "Converting to variation " + variation);
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == kTaskStopRequested)
            return end(kStatusWarning, "Convertion cancelled " + summary());
        const std::string file = PresetFileOf(id);
        PresetData preset;
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
            return end(kStatusError, "Error when loading preset " + id.mName + ". " + summary());
        // The identity must change before the target path is asked for, because the path is built
        // from it. The parameter gets the matching value, so that identity and sound name the same
        // variation.
        preset.mId.mVariationIndex = index;
        preset.mId.mPack = variation;
        preset.mParameters[entry->second.parameterName] = value;
        const fs::path target = GetPresetFilePath(preset.mId, root, preset.mId.mIsFactory);
        std::error_code ec;
        // With the error code this does not throw; a path that can't be examined counts as not
        // existing, hence as created.
        if (!fs::exists(target, ec))
            ++created;
        else
        {
            // The preset is already in memory, so deleting the target does no harm even if it is
            // the file just read. A source at another path is not deleted here.
            ++replaced;
            DeletePresetFile(target.generic_string());
        }
        SavePreset(preset);
        mProgress = mProgress + step;
    }
    end(kStatusSuccess, "Convert to Variation" + variation + ": OK " + summary());
}

// ------------------------------------------------------------ instrument and parameters

void SoundDesignerModeController::ChangeInstrumentId(int target)
{
    // Unreadable presets are reported and skipped, and the rest are still converted. This loop
    // neither looks at stop requests nor moves the progress.
    for (const PresetDataId& id : GetPresetsToProcess())
    {
        const std::string file = PresetFileOf(id);
        PresetData preset;
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
        {
            SetMessage(kStatusError, "Error when loading preset");
            continue;
        }
        if (preset.mId.mInstrumentId == target)
            continue;
        // Stays false when neither the preset nor the target is the host: there is no direct way
        // from one plugin to another, and such files are left untouched.
        bool converted = false;
        if (preset.mId.mInstrumentId == kHostProductId)
            converted = preset.ConvertVintrixSlotToPluginSingle(1, true);
        else if (target == kHostProductId)
            converted = preset.ConvertPresetToVintrixSlot(1, PresetDataId::eMode_Single);
        if (!converted)
            continue;
        ReplacePreset(file, preset);
        SetMessage(kStatusSuccess, "Instrument ID changed to " + GetProductTableName(ProductTableId(target)) +
                                       " - Please reload the bank");
    }
    RefreshBottomInfoBar();
}

// The form of the value picks the table: a number goes to the float parameters, any other text to
// the data parameters. The create flag has a say for numbers alone.
void SoundDesignerModeController::SetParameterInAllPresets(const std::string& name, const std::string& value,
                                                           bool create)
{
    SetMessage(kStatusWarning, "Setting all the presets for the parameter " + name);
    const std::vector<PresetDataId> presets = GetPresetsToProcess();
    // Decided once, as the text is the same for the whole selection.
    const bool number = Korvane::IsNumber(value);
    for (const PresetDataId& id : presets)
    {
        const std::string file = PresetFileOf(id);
        PresetData preset;
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, 0))
        {
            SetMessage(kStatusError, "Error when loading preset");
            continue;
        }
        if (number)
        {
            float parsed = 0.0f;
            // std::stof throws on text it can't convert and on values too large for a float. Both
            // become -1, which the range check below refuses.
            try
            {
                parsed = std::stof(value);
            }
            catch (const std::exception&)
            {
                parsed = -1.0f;
            }
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused as well. The ends 0 and 1 are accepted.
            if (!(parsed >= 0.0f && parsed <= 1.0f))
            {
                SetMessage(kStatusError, "The value must be between 0 and 1");
                continue;
            }
            const auto found = preset.mParameters.find(name);
            // Without create, a name the preset lacks is refused. With it, the index operator
            // below adds the parameter.
            if (found == preset.mParameters.end() && !create)
            {
                SetMessage(kStatusError, "Can't set the value : " + value + " to parameter: " + name);
                continue;
            }
            preset.mParameters[name] = parsed;
        }
        else
        {
            const auto found = preset.mDataParameters.find(name);
            // A data parameter has to exist already; it is not added, whatever create says.
            if (found == preset.mDataParameters.end())
            {
                SetMessage(kStatusError, "Can't set the value : " + value + " to parameter: " + name);
                continue;
            }
            found->second = value;
        }
        ReplacePreset(file, preset);
    }
    SetMessage(kStatusSuccess,
               name + "  changed to " + value + " for " + std::to_string(presets.size()) + " presets");
    RefreshBottomInfoBar();
}

// Compares the instrument ids across the selection and stops at the first difference: ids 5, 5, 7
// end at the 7. An empty selection counts as having a common instrument.
void SoundDesignerModeController::CheckCommonInstrument()
{
    int32_t reference = 0;
    for (const PresetDataId& id : GetPresetsToProcess())
    {
        const std::string file = PresetFileOf(id);
        PresetData preset;
        const int32_t instrument =
            !file.empty() && PresetData::ReadPresetFile(file, preset, 0) ? preset.mId.mInstrumentId : 0;
        if (reference == 0)
        {
            reference = instrument;
            continue;
        }
        if (instrument != reference)
        {
            mSameInstrument = false;
            return;
        }
    }
    mSameInstrument = true;
    // FilterByParameter builds its parameter name from this flag, so its lookup relies on this
    // check having run for the selection.
    if (reference == kHostProductId)
        mSameInstrumentIsHost = true;
}

// ------------------------------------------------------------ filters

namespace {

// Replaces the browser's list by the given entries. Both callers hold the UiLock while they call
// it, because the model and the view are touched here.
void ShowEntries(SoundDesignerModeController& controller, DatabaseBrowserController& browser,
                 const std::vector<PresetListEntry>& entries)
{
    // A reference into the model, so the assignment replaces the list in place. It has to precede
    // UpdatePresetList and Refresh, which would otherwise work on the old entries.
    std::vector<PresetListEntry>& model = browser.GetModel().GetEntries();
    model = entries;
    controller.SetMessage(kStatusSuccess, std::to_string(entries.size()) + " presets match. See the result list");
    browser.UpdatePresetList(false, false);
    // The browser may have no view at the moment; the model is updated all the same.
    if (IPresetBrowserView* view = browser.GetBrowserView())
        view->Refresh();
}

// Looks the key up by the normalized path but stores the path as given. Call it with the UiLock
// held, as both filters do, since it reads the browser's model.
PresetListEntry MakeEntry(DatabaseBrowserController& browser, const PresetDataId& id, const std::string& path)
{
    PresetListEntry entry;
    entry.identity = id;
    entry.path = path;
    // A key id that is no int raises "invalid stoi argument" or "stoi
    // argument out of range", the status the task shows.
    entry.key = PresetRowReaders::ToInt(browser.GetModel().GetKeyIdFromFilePath(GetNormalizedPath(path, true)).c_str());
    return entry;
}

}  // namespace

// Goes through all presets, not the selection, and compares the identities without reading a file.
// "ALL", in exactly this spelling, lets every designer through.
void SoundDesignerModeController::FilterBySoundDesigner(const std::string& designer)
{
    SetMessage(kStatusWarning, "Filtering all the presets with sound designer " + designer);
    DatabaseBrowserController& browser = GetBrowser();
    std::vector<PresetListEntry> entries;
    for (const PresetDataId& id : GetAllPresets())
    {
        if (designer != "ALL" && id.mSoundDesigner != designer)
            continue;
        const std::string path = PresetFileOf(id);
        // Lives for one turn of the loop, so the lock is free again between presets, and finding
        // the file stays outside it.
        UiLock lock(*this);
        entries.push_back(MakeEntry(browser, id, path));
    }
    // Without a match the result list keeps what it showed before.
    if (entries.empty())
        SetMessage(kStatusWarning, "No preset match");
    else
    {
        UiLock lock(*this);
        ShowEntries(*this, browser, entries);
    }
    RefreshBottomInfoBar();
}

void SoundDesignerModeController::FilterByParameter(const std::string& name, int comparison, float value)
{
    SetMessage(kStatusWarning, "Filtering all the presets for the parameter " + name);
    DatabaseBrowserController& browser = GetBrowser();
    // Host presets carry their parameters per slot; the first slot is looked at.
    const std::string lookedUp = mSameInstrumentIsHost ? "_Slot1_" + name : name;
    // These two lists run in parallel: values[i] belongs to entries[i]. Whatever adds to one has
    // to add to the other, or the table below pairs presets with wrong values.
    std::vector<PresetListEntry> entries;
    std::vector<float> values;
    for (const PresetDataId& id : GetPresetsToProcess())
    {
        const std::string path = PresetFileOf(id);
        PresetData preset;
        PresetData::ReadPresetFile(path, preset, 0);
        const auto found = preset.mParameters.find(lookedUp);
        // The test for a missing parameter must stay first, as found can't be dereferenced at
        // end(). Presets without the parameter drop out, even for "not equal".
        if (found == preset.mParameters.end() || !Compare(found->second, comparison, value))
            continue;
        UiLock lock(*this);
        entries.push_back(MakeEntry(browser, id, path));
        values.push_back(found->second);
    }
    if (entries.empty())
    {
        SetMessage(kStatusWarning, "No preset match");
        RefreshBottomInfoBar();
        return;
    }
    // Held to the end of the method, so it covers the export folder, the table and the result
    // list.
    UiLock lock(*this);
    // Has to run before mExportFolder is read for the table path.
    ApplyExportFolderRule();
    // The table is named after the typed parameter: a name that is no plain
    // file name gets no table.
    if (std::ofstream out = IsSafePathComponent(lookedUp + ".csv")
                                ? std::ofstream(fs::path(mExportFolder) / (lookedUp + ".csv"), std::ios::trunc)
                                : std::ofstream();
        out.is_open())
    {
        // A table of the same name is overwritten. If none could be opened, this block is skipped
        // and the result list is shown anyway.
        out << "Preset" << "," << "Value" << "\n";
        for (size_t i = 0; i < entries.size(); ++i)
            out << entries[i].path << "," << values[i] << "\n";
    }
    ShowEntries(*this, browser, entries);
    RefreshBottomInfoBar();
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
