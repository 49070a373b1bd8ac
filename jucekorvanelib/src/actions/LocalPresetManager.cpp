/*
 * Saves the values of groups of widgets and parameters as local presets and loads them back as one
 * undo step. Create turns the XML element into targets, each a list of views or single parameters,
 * and binds the manager to their ids. Both LoadPreset and SavePreset first flatten a target into
 * mWorkList; the "id" in a file is a position in that list, so its order and filter are part of
 * the file format. Values pass through EncodeValue on the way out and ApplyValue on the way in,
 * and these two must stay mirror images.
 */
#include "jucekorvanelib/actions/LocalPresetManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;
using DeclarativeUI::IViewControlled;

namespace {

constexpr const char* kLocalPresetManagerCategory = "Local Preset Manager";
constexpr const char* kLocalPresetManagerSource = "jucekorvanelib/src/actions/LocalPresetManager";
constexpr std::size_t kMaxSamplePathLength = 256;

// Writes six decimals, so 0.5 becomes "0.500000"; finer differences between values are lost in the
// file.
std::string PrintF(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The attribute resolved; an empty result counts as absent.
std::optional<std::string> Resolved(const XmlNode* node, const char* name, SShared& shared)
{
    auto text = Actions::OwnText(node, name, shared);
    if (text && text->empty())
        return std::nullopt;
    return text;
}

}  // namespace

// ------------------------------------------------------------------ creation

ISmartComponentListener* LocalPresetManager::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    // These two lists run in parallel: each "controlled-block" adds one target and one name
    // parameter, with -1 for none. The ids gather everything the manager itself has to bind.
    std::vector<Target> targets;
    std::vector<int32_t> nameParams;
    std::vector<int> ids;

    auto addView = [&](Target& target, IViewControlled* view) {
        // An entry with a view carries no id of its own, as the view's ids are asked for again at
        // each load or save. A single parameter is the reverse: no view, only an id.
        target.push_back({view, -1});
        for (std::size_t k = 0; k < view->GetEntries().size(); ++k)
            ids.push_back(view->GetParamIdFromIdx(k));
    };
    // Takes the component itself and then its children, depth first. This order ends up in the
    // work list, so rearranging the children changes which parameter a saved "id" means. It is a
    // std::function because the lambda calls itself.
    std::function<void(Target&, SmartComponent*)> addRecursive = [&](Target& target, SmartComponent* component) {
        if (auto* view = dynamic_cast<IViewControlled*>(component))
            addView(target, view);
        for (std::size_t i = 0; i < component->GetChildCount(); ++i)
            if (SmartComponent* child = component->GetChildAt(i))
                addRecursive(target, child);
    };

    DeclarativeUI::ParseMacroNode(
        node, shared, "controlled-block",
        [&](const XmlNode* block) {
            // The reference stays valid because the nested parse grows this target and not the
            // outer vector.
            Target& target = targets.emplace_back();
            if (auto name = Resolved(block, "preset-name-param", shared)) {
                const int32_t id = shared.GetParamIdFromName(*name, title);
                ids.push_back(id);
                nameParams.push_back(id);
            } else {
                nameParams.push_back(-1);
            }
            DeclarativeUI::ParseMacroNode(
                block, shared, "controlled",
                [&](const XmlNode* controlled) {
                    const auto name = Resolved(controlled, "name", shared);
                    const auto param = Resolved(controlled, "param", shared);
                    if (name && param)
                        throw CException(title + ": controlled can't have both 'name' and 'param' attribute.",
                                         kLocalPresetManagerSource, __LINE__);
                    if (!name && !param)
                        throw CException(title + ": controlled requires either 'name' or 'param' attribute.",
                                         kLocalPresetManagerSource, __LINE__);
                    if (param) {
                        const int32_t id = shared.GetParamIdFromName(*param, title);
                        ids.push_back(id);
                        target.push_back({nullptr, id});
                        return;
                    }
                    // Components come before listeners: once a component has the name, the
                    // listeners are not searched, even if it is no controlled view and adds
                    // nothing.
                    if (SmartComponent* component = Actions::FindComponent(shared, *name)) {
                        if (Actions::OwnBool(controlled, "recursive", false, shared))
                            addRecursive(target, component);
                        else if (auto* view = dynamic_cast<IViewControlled*>(component))
                            addView(target, view);
                        return;
                    }
                    const auto it = shared.mComponentListeners.find(*name);
                    if (it != shared.mComponentListeners.end())
                        if (auto* view = dynamic_cast<IViewControlled*>(it->second))
                            addView(target, view);
                },
                0);
        },
        0);

    // The base class takes the ids in its constructor, so the blocks have to be parsed before this
    // point. The unique_ptr frees the manager if a required attribute or the preset folder throws
    // below; release hands it to the caller at the end.
    std::unique_ptr<LocalPresetManager> manager(
        new LocalPresetManager(title, shared.mControllerGenerator, ids, shared.mPresetManager, shared.mUndoSystem));
    manager->SetTargets(std::move(targets), std::move(nameParams));

    const std::string extension = shared.GetRequiredAttribute("extension", node, nullptr, title);
    const bool pathShared = Actions::OwnLiteralBool(node, "path_shared", false);
    const std::string path = shared.GetRequiredAttribute("path", node, nullptr, title);
    LocalPresetFolder& folder = manager->GetFolder();
    // Extension and subfolder option go in before SetPresetFolder, which lists the presets at once
    // and would otherwise scan with the defaults.
    folder.SetExtension(extension);
    folder.SetShowSubfolders(Actions::OwnBool(node, "show-subfolders", false, shared));
    const std::string product =
        shared.mPresetManager != nullptr
            ? shared.mPresetManager->GetSlotProductDisplayName(static_cast<int32_t>(shared.mSlotIndex))
            : std::string();
    folder.SetPresetFolder(shared.mResourcesFolder, path, pathShared, product);

    Options& options = manager->GetOptions();
    options.saveOnlyShownTargets = Actions::OwnBool(node, "save-only-shown-targets", false, shared);
    options.saveAllTargets = Actions::OwnBool(node, "save-all-targets", false, shared);
    options.historyDescription = Actions::OwnText(node, "history-description", shared).value_or("");
    options.reverseUndo = Actions::OwnBool(node, "reverse-undo", false, shared);
    options.verboseSave = Actions::OwnBool(node, "verbose-save", false, shared);

    // The attribute may be repeated and each one may hold a comma-separated list: handler="a,b"
    // handler="c" adds three handlers.
    for (const XmlAttribute* a = node->first_attribute("handler"); a != nullptr; a = a->next_attribute("handler")) {
        std::vector<std::string> names;
        SplitString(shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants), names, ",");
        for (const std::string& name : names)
            manager->AddHandler(
                shared.GetRequiredComponentAs<GuiHandler>(name, "Local Preset Manager", "Must be a GuiHandler."));
    }
    if (auto prioritary = Actions::OwnValue(node, "prioritary-param"))
        options.prioritaryParam = std::atoi(prioritary->c_str());
    // Sample paths are saved relative to the instrument's samples folder and
    // put back behind it on load.
    if (shared.mSamplesManager != nullptr)
        manager->SetSamplesRoot(shared.mSamplesManager->GetRootFolder());
    return manager.release();
}

LocalPresetManager::LocalPresetManager(const std::string& title,
                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<int>& ids, IPresetManager* presetManager, IUndoSystem* undo)
    : IViewControlled(generator, ids, nullptr), ISmartComponentListener(title), mPresetManager(presetManager), mUndo(undo)
{
    RegisterSignal<void(int)>("LocalPresetLoading", &mLoading);
    RegisterSlot<void()>("LoadPrevious", [this] {
        const std::size_t count = GetPresetCount();
        // Wraps at the front: with 5 presets, index 0 goes to 4. With none, the cast gives the
        // largest uint32_t, which the index lookup refuses.
        const uint32_t index = mCurrentPreset == 0 ? static_cast<uint32_t>(count - 1) : mCurrentPreset - 1;
        LoadPreset(index, mCurrentTarget);
    });
    RegisterSlot<void()>("LoadNext", [this] {
        // Without presets the remainder below would divide by zero. Otherwise it wraps at the end:
        // with 5 presets, index 4 goes to 0.
        if (GetPresetCount() == 0)
            return;
        LoadPreset(static_cast<uint32_t>((mCurrentPreset + 1) % GetPresetCount()), mCurrentTarget);
    });
    RegisterSlot<void(int)>("LoadIdx", [this](int index) {
        // The signal carries a signed int, so negative values are dropped before the cast could
        // turn them into large indexes.
        if (index >= 0 && static_cast<std::size_t>(index) < GetPresetCount())
            LoadPreset(static_cast<uint32_t>(index), mCurrentTarget);
    });
}

void LocalPresetManager::SetTargets(std::vector<Target> targets, std::vector<int32_t> presetNameParams)
{
    mTargets = std::move(targets);
    mPresetNameParams = std::move(presetNameParams);
    // Brings the name parameters and current names to the length of the targets, so that one check
    // of a target index covers all three vectors.
    mPresetNameParams.resize(mTargets.size(), -1);
    mCurrentNames.assign(mTargets.size(), std::string());
}

void LocalPresetManager::AddHandler(GuiHandler* handler)
{
    mHandlers.push_back(handler);
    // The link goes both ways: the manager calls the handler on name changes and the handler
    // reaches the manager through mManager. A handler added to a second manager points to that one
    // from then on.
    handler->mManager = this;
}

// ------------------------------------------------------------------ work list

IParameterController* LocalPresetManager::ControllerOf(const WorkEntry& entry)
{
    // The widget's own binding follows its rebinding (block selectors);
    // single parameters are held by the manager's binding.
    IViewControlled* owner = entry.owner != nullptr ? entry.owner : this;
    // Looked up anew on each call, because a rebound widget may hold other controllers than
    // before. The result is null when the owner no longer binds the id.
    for (const auto& e : owner->GetEntries())
        if (e.paramId == entry.id && e.controller)
            return e.controller.get();
    return nullptr;
}

// Fills mWorkList for both loading and saving, which have to get the same order for the same
// target. With saveAllTargets the list spans all targets, yet the given index must still be valid.
bool LocalPresetManager::InitParamIdsFromTarget(uint32_t target)
{
    if (target >= mTargets.size()) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, kLocalPresetManagerCategory, kLogError,
                              " Trying to set param ids from an out of bounds target");
        mFolder.SetLastError(kLocalPresetParams);
        return false;
    }
    mWorkList.clear();
    const std::size_t first = mOptions.saveAllTargets ? 0 : target;
    const std::size_t last = mOptions.saveAllTargets ? mTargets.size() : target + 1;
    for (std::size_t t = first; t < last; ++t) {
        for (const TargetEntry& entry : mTargets[t]) {
            if (entry.view == nullptr) {
                mWorkList.push_back({entry.paramId, true, nullptr});
                continue;
            }
            // A hidden widget stays in the list and is only marked. Leaving it out would shift the
            // positions behind it, and the ids in a file would depend on what was visible.
            bool shown = true;
            if (mOptions.saveOnlyShownTargets)
                if (SmartComponent* owner = entry.view->GetOwner())
                    shown = owner->isShowing();  // visible up to a window that is not minimised
            for (std::size_t k = 0; k < entry.view->GetEntries().size(); ++k) {
                const WorkEntry work{entry.view->GetParamIdFromIdx(k), shown, entry.view};
                // The chosen entry of each view goes to the very front, so it is saved first and,
                // as records are applied in file order, loaded first. With entry 1 chosen and
                // views (a0, a1) and (b0, b1), the list becomes b1, a1, a0, b0: the later view's
                // entry leads.
                if (static_cast<int32_t>(k) == mOptions.prioritaryParam)
                    mWorkList.insert(mWorkList.begin(), work);
                else
                    mWorkList.push_back(work);
            }
        }
    }
    // Runs before positions are used, so the saved ids count only the entries that remain. Entries
    // without a controller go too, which lets SavePreset dereference ControllerOf without a test.
    // Sample paths stay even when they are not marked as saved in presets.
    std::erase_if(mWorkList, [this](const WorkEntry& e) {
        if (e.id == -1)
            return true;
        IParameterController* c = ControllerOf(e);
        return c == nullptr || (!c->IsSavedInPreset() && !c->IsSamplePath());
    });
    return true;
}

// ------------------------------------------------------------------ load

void LocalPresetManager::ApplyValue(const WorkEntry& entry, const LocalPresetRecord& record,
                                    std::size_t recordNumber)
{
    IParameterController* c = ControllerOf(entry);
    if (c->IsData() && c->IsSamplePath()) {
        std::string text = record.value;
        std::replace(text.begin(), text.end(), '\\', '/');
        // A sample outside the samples folder was saved with its full path:
        // it is taken as it stands when no file lies behind the root there.
        if (!text.empty()) {
            std::error_code ec;
            const std::string behindRoot = mSamplesRoot + text;
            // An absolute look alone does not decide. With a root that has no slash at its end, a
            // sample inside it is saved as "/kick.wav"; the file found behind the root shows that
            // the text is relative. An empty text stays empty and gets no root.
            const bool outside = std::filesystem::path(text).is_absolute() &&
                                 !std::filesystem::exists(behindRoot, ec) && std::filesystem::is_regular_file(text, ec);
            if (!outside)
                text = behindRoot;
        }
        if (text.size() > kMaxSamplePathLength)
            text.resize(kMaxSamplePathLength);
        // The block sent has exactly the parameter's data size: longer text is cut and shorter
        // text is followed by zeros. With a size of 256 and a path of 40 bytes, 216 zero bytes
        // follow, so nothing of an older, longer path remains.
        std::string bytes(static_cast<std::size_t>(std::max(c->GetDataSize(), 0)), '\0');
        std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
        c->SetDataFromGui({reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())}, true);
    } else if (c->IsData()) {
        juce::MemoryOutputStream decoded;
        // A decoding error is logged but does not stop the load; the bytes decoded so far are used
        // and the rest of the block is zero.
        if (!juce::Base64::convertFromBase64(decoded, juce::String(record.value)))
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, kLocalPresetManagerCategory, kLogError,
                                  " Error while reading preset (bad data for param index ", recordNumber, " - name ",
                                  c->GetName(), ")");
        std::string bytes(static_cast<std::size_t>(std::max(c->GetDataSize(), 0)), '\0');
        std::copy_n(static_cast<const char*>(decoded.getData()), std::min(decoded.getDataSize(), bytes.size()),
                    bytes.begin());
        c->SetDataFromGui({reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())}, true);
    } else {
        // Reads the normalized value that EncodeValue printed; text that is not a number counts as
        // 0.
        c->SetValueFromGui(static_cast<float>(std::atof(record.value.c_str())), true);
    }
}

bool LocalPresetManager::LoadPreset(uint32_t preset, uint32_t target)
{
    // Slots of the loading signal and reactions to changed values can ask for another load while
    // this one runs. Such a call is refused before it touches the shared work list or the last
    // error.
    if (mBusy)
        return false;
    // The preset manager knows a local preset is loading until the load ends.
    if (mPresetManager != nullptr)
        mPresetManager->SetLocalPresetLoading(true);
    mBusy = true;
    bool loadingAnnounced = false;
    bool groupOpen = false;
    bool loaded = false;
    // Every way out, an exception included, closes what was opened. A load
    // that succeeded announces its end while still busy, so a load asked for
    // from that announcement is refused; a failed one is no longer busy then.
    struct Finish
    {
        // Held by reference, so the destructor sees the flags as they stand on leaving and not as
        // they were when the guard was made.
        LocalPresetManager& self;
        bool& announced;
        bool& group;
        bool& succeeded;
        // The undo step is closed before the end is announced, so changes made by listeners do not
        // join it. Slots of the signal must not throw here: an exception leaving a destructor ends
        // the program.
        ~Finish()
        {
            if (group && self.mUndo != nullptr)
                self.mUndo->EndTransaction(false);
            self.mWorkList.clear();
            if (self.mPresetManager != nullptr)
                self.mPresetManager->SetLocalPresetLoading(false);
            if (succeeded && announced)
                self.mLoading(0);
            self.mBusy = false;
            if (!succeeded && announced)
                self.mLoading(0);
        }
    } finish{*this, loadingAnnounced, groupOpen, loaded};

    mLoading(1);
    // Set after the signal, so the closing 0 is sent only when the opening 1 has gone out
    // completely.
    loadingAnnounced = true;
    mFolder.SetLastError(kLocalPresetNoError);
    if (!InitParamIdsFromTarget(target))
        return false;
    std::unique_ptr<XmlDoc> document;
    std::string buffer;
    const std::string path = mFolder.GetPresetPathFromIdx(preset);
    const XmlNode* root = mFolder.OpenPreset(path, document, buffer);
    int32_t count = 0;
    if (root == nullptr || !mFolder.IsPresetValid(root, count))
        return false;
    const std::vector<LocalPresetRecord> records = LocalPresetFile::ReadRecords(root, count);
    // All records are checked before the first one is applied, so a file with a missing value
    // changes no parameter and opens no undo step.
    if (std::any_of(records.begin(), records.end(), [](const LocalPresetRecord& r) { return !r.hasValue; }))
        return false;

    const std::string presetName = mFolder.GetPresetNameFromIdx(preset);
    // Inside a transaction that a caller opened (a browser's own step) the
    // load joins it and leaves it open.
    if (mUndo != nullptr && !mUndo->IsInTransaction()) {
        // The preset name completes the text: "Load" and "Warm" give "Load Warm".
        const std::string description = mOptions.historyDescription.empty() ? "Load" : mOptions.historyDescription;
        mUndo->BeginTransaction(description + " " + presetName, mOptions.reverseUndo);
        groupOpen = true;
    }
    std::vector<bool> covered(mWorkList.size(), false);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const int32_t index = records[r].index;
        // Ids outside the list are skipped, which happens when a file was saved from a target with
        // more parameters. If two records share an id, the later one wins.
        if (index < 0 || static_cast<std::size_t>(index) >= mWorkList.size())
            continue;
        ApplyValue(mWorkList[static_cast<std::size_t>(index)], records[r], r);
        covered[static_cast<std::size_t>(index)] = true;
    }
    // Parameters the file does not name go back to their defaults.
    for (std::size_t i = 0; i < mWorkList.size(); ++i) {
        if (covered[i])
            continue;
        IParameterController* c = ControllerOf(mWorkList[i]);
        // Also reached by parameters that were hidden when the file was saved with only shown
        // targets. Data parameters, samples among them, have no default here and keep their
        // content.
        if (!c->IsData())
            c->SetValueFromGui(c->GetDefaultValue(), true);
    }
    // Reached only by a complete load. After a failed one the old index stays, so LoadNext and
    // LoadPrevious go on from the last preset that loaded.
    SetTargetPresetName(target, presetName);
    mCurrentTarget = target;
    mCurrentPreset = preset;
    loaded = true;
    return true;
}

// ------------------------------------------------------------------ save

std::string LocalPresetManager::EncodeValue(IParameterController& c) const
{
    // Tested before the general data case, as a path is stored as readable text and not as Base64.
    if (c.IsSamplePath()) {
        const std::string path = c.GetDataAsString();
        // A sample outside the samples folder keeps its full path, so that
        // the preset still names it.
        if (mSamplesRoot.empty() || path.size() < mSamplesRoot.size() ||
            path.compare(0, mSamplesRoot.size(), mSamplesRoot) != 0)
            return path;
        // With the root "/inst/samples/", the file "/inst/samples/kick/a.wav" is stored as
        // "kick/a.wav", so the preset still works when the folder moves.
        return path.substr(mSamplesRoot.size());
    }
    if (c.IsData()) {
        const std::string bytes = Actions::BytesOf(c.GetData());
        return juce::Base64::toBase64(bytes.data(), bytes.size()).toStdString();
    }
    return PrintF(c.GetValue());
}

bool LocalPresetManager::SavePreset(const std::string& name, uint32_t target, bool failIfExisting)
{
    mFolder.SetLastError(kLocalPresetNoError);
    if (!LocalPresetFile::IsValidName(name)) {
        mFolder.SetLastError(kLocalPresetInvalidName);
        return false;
    }
    if (!InitParamIdsFromTarget(target)) {
        mFolder.SetLastError(kLocalPresetCreate);
        return false;
    }
    const std::string path = mFolder.PrepareUserPresetPath(name);
    std::error_code ec;
    // Without failIfExisting the file is overwritten. The test comes before any value is read, and
    // the old file is untouched when it refuses.
    if (failIfExisting && std::filesystem::exists(path, ec)) {
        mFolder.SetLastError(kLocalPresetExisting);
        mWorkList.clear();
        return false;
    }
    std::vector<LocalPresetParam> params;
    for (std::size_t i = 0; i < mWorkList.size(); ++i) {
        if (!mWorkList[i].shown)
            continue;
        IParameterController& c = *ControllerOf(mWorkList[i]);
        LocalPresetParam param;
        // The position counts hidden entries as well: if only entries 0 and 2 are shown, the file
        // has ids 0 and 2 and declares two parameters. On load entry 1 is then not covered.
        param.id = static_cast<int32_t>(i);
        param.value = EncodeValue(c);
        // The name and mapped value are for people reading the file; ReadRecords takes only "id"
        // and "value".
        if (mOptions.verboseSave) {
            param.name = c.GetName();
            if (!c.IsData()) {
                if (c.IsDiscrete()) {
                    const auto& items = c.GetItemList();
                    const int32_t item = c.GetValueIndex();
                    // An index outside the item list leaves the attribute out instead of failing
                    // the save.
                    if (item >= 0 && static_cast<std::size_t>(item) < items.size())
                        param.mappedValue = items[static_cast<std::size_t>(item)];
                } else {
                    const MappingTools::MappingHolder* mapping = c.GetMapping();
                    // Writes the plain value where a mapping exists, otherwise the normalized one
                    // again.
                    param.mappedValue = PrintF(mapping != nullptr ? mapping->ToPlain(c.GetValue()) : c.GetValue());
                }
            }
        }
        params.push_back(std::move(param));
    }
    int32_t error = 0;
    const bool written = LocalPresetFile::Write(path, params, error);
    // The entries point to widgets, so they are not kept beyond the operation.
    mWorkList.clear();
    if (!written) {
        mFolder.SetLastError(error);
        return false;
    }
    // Puts the new file in the list at its sorted place, which can move the indexes of the user
    // presets behind it.
    mFolder.RefreshPresetLists();
    SetTargetPresetName(target, name);
    return true;
}

// ------------------------------------------------------------------ names

void LocalPresetManager::SetTargetPresetName(uint32_t target, const std::string& name)
{
    if (target >= mTargets.size())
        return;
    // The name is kept even for a target without a name parameter. Handlers are not called from
    // here; UpdateViewFromModel tells them when the parameter changes.
    mCurrentNames[target] = name;
    const int32_t id = mPresetNameParams[target];
    if (id != -1)
        SetParamDataFromString(id, name, false);
}

void LocalPresetManager::UpdateViewFromModel(int paramId)
{
    // The test for -1 is needed because mPresetNameParams uses -1 for "no parameter", and the
    // search below would match such a target.
    if (mHandlers.empty() || paramId == -1)
        return;
    const auto it = std::find(mPresetNameParams.begin(), mPresetNameParams.end(), paramId);
    // The manager is bound to every parameter of its targets, so most changes arriving here
    // concern values and end at this point.
    if (it == mPresetNameParams.end())
        return;
    const auto target = static_cast<uint32_t>(it - mPresetNameParams.begin());
    mCurrentNames[target] = GetParameterController(paramId)->GetDataAsString();
    for (GuiHandler* handler : mHandlers)
        handler->OnPresetNameChanged(target, mCurrentNames[target]);
}

}  // namespace Korvane::JuceKorvaneLib
