/*
 * Builds a mini preset manager from its XML element and runs its loads. Create walks the element,
 * and the parameter files it names, into a flat list of keyed entries, and the constructor binds a
 * controller to each id found there. Requests arrive through the slots or the load parameter and
 * meet in RequestLoad. Without a smoother the file is loaded at once; with one, the request waits
 * in mPendingLoad until UpdateViewFromModel sees smoother state 2. When undo is in use, the values
 * are captured before the load changes them, and recording is off while the values are written, so
 * one load makes one undo step.
 */
#include "jucekorvanelib/actions/MiniPresetManager.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kMiniPresetManagerSource = "jucekorvanelib/src/actions/MiniPresetManager";
constexpr const char* kCreateImpl = "Korvane::JuceKorvaneLib::MiniPresetManager::CreateImpl";

using Param = MiniPresetManager::MiniPresetParam;
using Condition = MiniPresetManager::SaveCondition;

// The file name of a path without its folder and extension.
std::string StemOf(const std::string& path)
{
    // Both separators count, and only the last dot cuts: "Bass\Deep.v2.xml" gives "Deep.v2". A
    // name without a dot is kept whole.
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

// An absent attribute and an empty one give the same answer, nullopt. ReadCondition relies on this
// to end its list of values.
std::optional<std::string> NonEmptyText(const XmlNode* node, const std::string& name, SShared& shared)
{
    auto text = Actions::OwnText(node, name.c_str(), shared);
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

// The state of one pass over the element and the files it includes. Children and Child call each
// other to descend, while keys, open and params grow across the whole pass. The two references
// mean a Walk must not outlive the call that made it.
struct Walk
{
    SShared& shared;
    const std::string& title;
    // Full keys, prefix included, seen so far in the pass. A file can thus be included twice only
    // if different prefixes keep its keys apart.
    std::set<std::string> keys;
    // Used as a stack: the conditions around the element being read, outermost first.
    std::vector<Condition> open;
    std::vector<Param> params;

    // A required attribute of the walk, resolved; missing, the error is the
    // walk's own.
    std::string Required(const char* name, const XmlNode* node) const
    {
        if (FindAttribute(name, node, nullptr) == nullptr)
            throw CException(RequiredNotDefinedMessage(name, ""), kCreateImpl, __LINE__);
        return shared.GetRequiredAttribute(name, node, nullptr, "");
    }

    void Children(const XmlNode* node, const std::string& prefix)
    {
        DeclarativeUI::ForEachMacroItem(
            node, shared, [&](const XmlNode* child) { Child(child, prefix); }, 0);
    }

    // Element names other than the three below are passed over without an error.
    void Child(const XmlNode* child, const std::string& prefix)
    {
        const std::string element = DeclarativeUI::NodeNameOf(child);
        if (element == "param") {
            // The prefix goes straight in front, with no separator added: prefix "osc1_" and key
            // "tune" give "osc1_tune".
            const std::string key = prefix + Required("key", child);
            const std::string name = Required("name", child);
            if (!keys.insert(key).second)
                throw CException("[MiniPresetManager] Key: " + key + " already found. [" + title + "]", kCreateImpl,
                                 __LINE__);
            Param p;
            p.key = key;
            p.paramId = shared.GetParamIdFromName(name, title);
            // Copies the whole stack, so a parameter inside two nested conditions carries both.
            // The controller pointers are still null here; the constructor fills them in.
            p.conditions = open;
            params.push_back(std::move(p));
        } else if (element == "condition") {
            // The push must be undone after the children, or later siblings would inherit this
            // condition.
            open.push_back(ReadCondition(child));
            Children(child, prefix);
            open.pop_back();
        } else if (element == "xmlfile_parameters") {
            OtherFile(child, prefix);
        }
    }

    // Reads and checks one condition: it needs at least one value, a discrete parameter, and
    // values that are all among that parameter's item texts. A typing error in the XML therefore
    // fails while the manager is being built and not at the first save.
    Condition ReadCondition(const XmlNode* node)
    {
        const std::string name = Required("param", node);
        Condition condition;
        condition.paramId = shared.GetParamIdFromName(name, title);
        // An unnumbered "value" takes the place of value1, so counting then goes on at 2. With
        // value="A" and value2="B" the result is A, B; with value1="A" and value2="B" it is the
        // same.
        int n = 1;
        if (auto first = NonEmptyText(node, "value", shared)) {
            condition.values.push_back(*first);
            n = 2;
        }
        // The first missing or empty number ends the list: with value1 and value3 given, value3 is
        // not read.
        for (;; ++n) {
            auto value = NonEmptyText(node, "value" + std::to_string(n), shared);
            if (!value)
                break;
            condition.values.push_back(*value);
        }
        if (condition.values.empty())
            throw CException("[MiniPresetManager] Condition values are undefined. Make sure to define them as "
                             "value=\"MyFirstValue\" (or value1=\"MyFirstValue\") value2=\"MySecondValue\" etc.",
                             kCreateImpl, __LINE__);
        // This controller serves the checks only and is destroyed on return. Without a generator
        // it stays null, and the condition is refused just like one on a parameter that isn't
        // discrete.
        std::unique_ptr<DeclarativeUI::IParameterController> c;
        if (shared.mControllerGenerator != nullptr)
            c.reset(shared.mControllerGenerator->CreateParameterController(condition.paramId, nullptr, nullptr));
        if (c == nullptr || !c->IsDiscrete())
            throw CException("[MiniPresetManager] Condition parameter must be discrete: " + name + " [" + title + "]",
                             kCreateImpl, __LINE__);
        const std::vector<std::string>& texts = c->GetItemList();
        // The comparison is exact, including upper and lower case.
        for (const std::string& value : condition.values)
            if (std::find(texts.begin(), texts.end(), value) == texts.end())
                throw CException("[MiniPresetManager] Condition value " + value + " not valid for parameter " + name +
                                     " [" + title + "]",
                                 kCreateImpl, __LINE__);
        return condition;
    }

    // Reads the entries of another file as if they stood at this place: the open conditions still
    // apply to them, and their keys share the one set of the pass.
    void OtherFile(const XmlNode* node, const std::string& prefix)
    {
        const std::string fileName = Required("filename", node);
        std::string folder;
        std::string path;
        // A file that isn't found leaves path empty; this is logged and the element is skipped. A
        // file that is found but can't be used is an error further down.
        if (Resources::GetInstance().FindFile(fileName, folder, false))
            path = folder + fileName;
        CLog::Log("gui", kLogInfo, "Read Mini Preset Manager Param File", path);
        if (path.empty())
            return;
        // root points into document, so the document has to live until Children has returned.
        std::unique_ptr<XmlDoc> document;
        std::string text;
        const XmlNode* root = nullptr;
        if (LoadXmlDocument(path, document, text))
            root = document->first_node("rootnode");
        // A failed load and a document without a rootnode both end here, since root stays null in
        // either case.
        if (root == nullptr)
            throw CException("Node (rootnode in file " + path + ") required not defined ", kMiniPresetManagerSource, __LINE__);
        // Prefixes add up over nested files: "fx_" outside and keys-prefix "delay_" here give
        // "fx_delay_".
        Children(root, prefix + Actions::OwnText(node, "keys-prefix", shared).value_or(""));
    }
};

}  // namespace

// Looks up each role name on the element or its style. A missing or empty name leaves the id at
// -1, which the other methods take as a role not in use.
MiniPresetManager::RoleParams MiniPresetManager::ReadRoleParams(const XmlNode* node, SShared& shared,
                                                                const std::string& title, bool withSmoother)
{
    const XmlNode* style = shared.GetStyle(node);
    auto text = [&](const char* name) -> std::string {
        const XmlAttribute* a = FindAttribute(name, node, style);
        return a == nullptr ? std::string()
                            : shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    };
    RoleParams roles;
    if (const std::string load = text("load"); !load.empty())
        roles.load = shared.GetParamIdFromName(load, title);
    if (const std::string loading = text("preset-loading"); !loading.empty())
        roles.presetLoading = shared.GetParamIdFromName(loading, title);
    // The attribute names the smoother and not its parameter: "Morph" binds the parameter
    // "Morph_State".
    if (withSmoother)
        if (const std::string smoother = text("preset-smoother"); !smoother.empty())
            roles.smootherState = shared.GetParamIdFromName(smoother + "_State", title);
    return roles;
}

// Collects the ids of roles, entries and conditions. With load 12, entries 5 and 12, and a
// condition on 5, the result is 5, 12.
std::vector<int> MiniPresetManager::BoundIds(const std::vector<MiniPresetParam>& params, const RoleParams& roles)
{
    std::vector<int> ids;
    for (int id : {roles.load, roles.presetLoading, roles.smootherState})
        if (id != -1)
            ids.push_back(id);
    for (const MiniPresetParam& p : params) {
        ids.push_back(p.paramId);
        for (const SaveCondition& c : p.conditions)
            ids.push_back(c.paramId);
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<MiniPresetManager::MiniPresetParam> MiniPresetManager::CreateImpl(const XmlNode* node,
                                                                              const std::string& title,
                                                                              SShared& shared)
{
    Walk walk{shared, title, {}, {}, {}};
    walk.Children(node, "");
    // A member of a local object isn't moved on return by itself; without std::move the list would
    // be copied.
    return std::move(walk.params);
}

// The options are read once the manager exists. The unique_ptr frees it if that step throws; after
// release() the caller owns it.
ISmartComponentListener* MiniPresetManager::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const RoleParams roles = ReadRoleParams(node, shared, title, true);
    auto manager = std::make_unique<MiniPresetManager>(title, shared, CreateImpl(node, title, shared), roles);
    manager->ReadOptions(node, shared);
    return manager.release();
}

// BoundIds can still read params here, because base classes are initialised before the member that
// moves the list away.
MiniPresetManager::MiniPresetManager(const std::string& title, SShared& shared, std::vector<MiniPresetParam> params,
                                     const RoleParams& roles)
    : IViewControlled(shared.mControllerGenerator, BoundIds(params, roles), nullptr),
      ISmartComponentListener(title),
      mParams(std::move(params)),
      mRoles(roles),
      mResourcesFolder(Resources::GetInstance().GetResourcesFolder()),
      mUndo(shared.mUndoSystem),
      mHost(shared.mRootComponent)
{
    RegisterSlot<void(const std::string&)>("LoadPreset",
                                           [this](const std::string& t) { RequestLoad(t, LoadLocation::AsGiven); });
    RegisterSlot<void(const std::string&)>("LoadPresetFromSampleFolder", [this](const std::string& t) {
        RequestLoad(t, LoadLocation::SampleFolder);
    });
    RegisterSlot<void(const std::string&)>("LoadPresetFromResourcesFolder", [this](const std::string& t) {
        RequestLoad(t, LoadLocation::ResourcesFolder);
    });
    RegisterSlot<void(const std::string&)>("SavePreset", [this](const std::string& path) {
        if (const int32_t code = SaveInternal(path); code != kOk)
            ReportError(code, path);
    });
    // A change of this parameter is read as text and taken for a file path in UpdateViewFromModel,
    // hence the demand for data that isn't an audio sample.
    if (mRoles.load != -1) {
        DeclarativeUI::IParameterController* c = GetParameterController(mRoles.load);
        if (!c->IsData() || c->IsAudioSampleObject())
            throw CException("[MiniPresetManager] Param '" + c->GetName() +
                                 "' must be a data and not an audio sample object.[" + title + "]",
                             "Korvane::JuceKorvaneLib::MiniPresetManager::MiniPresetManager", __LINE__);
    }
    // Completes the entries made by the walk. The ids were bound by the base class through
    // BoundIds, so their controllers can be fetched now.
    for (MiniPresetParam& p : mParams) {
        p.controller = GetParameterController(p.paramId);
        for (SaveCondition& c : p.conditions)
            c.controller = GetParameterController(c.paramId);
    }
}

// Undo steps may outlive the manager. Clearing the flag turns the ones wrapped by Guarded into
// steps that do nothing.
MiniPresetManager::~MiniPresetManager()
{
    *mAlive = false;
    mPendingAction = nullptr;
    mPendingLoad.reset();
    if (mMessagePopup != nullptr)
        mMessagePopup->GetPopupComponent()->RemoveListener(this);
}

void MiniPresetManager::ReadOptions(const XmlNode* node, SShared& shared)
{
    if (shared.mSampleFolderSource)
        mSampleFolder = shared.mSampleFolderSource();
    const XmlNode* style = shared.GetStyle(node);
    mDontReload = GetBoolAttribute("dont-reload", node, style, false, shared.mNumericConstants);
    mUndoRedoTransaction = GetBoolAttribute("undo-redo-transaction", node, style, false, shared.mNumericConstants);
    mReversedUndo = GetBoolAttribute("reversed-undo", node, style, true, shared.mNumericConstants);
}

// Asks the undo system anew at each call. Once SetRecording(false) has run the answer may change,
// so callers keep it in a local before they switch recording off.
bool MiniPresetManager::Records() const
{
    return mUndo != nullptr && mUndoRedoTransaction && mUndo->IsEnabled();
}

// Doesn't ask IsEnabled, as it couldn't switch recording back on otherwise. Callers use it only
// after Records() was true, so recording disabled elsewhere stays disabled.
void MiniPresetManager::SetRecording(bool on)
{
    if (mUndo != nullptr && mUndoRedoTransaction)
        mUndo->SetEnabled(on);
}

// The wrapper holds a weak pointer to the flag and runs the step, which uses this, only while the
// flag is still true. It returns true in either case.
std::function<bool()> MiniPresetManager::Guarded(std::function<void()> step)
{
    std::weak_ptr<bool> alive = mAlive;
    return [alive, step = std::move(step)] {
        if (auto a = alive.lock(); a && *a)
            step();
        return true;
    };
}

void MiniPresetManager::SetPresetLoading(float value)
{
    if (mRoles.presetLoading != -1)
        SetParamValue(mRoles.presetLoading, value, false);
}

// Needs a smoother parameter; the callers reach this only when there is one. Recording is paused
// so that the change of state doesn't become an undo step of its own.
void MiniPresetManager::SetSmootherState(int32_t index)
{
    const bool records = Records();
    if (records)
        SetRecording(false);
    const int n = GetParameterController(mRoles.smootherState)->GetNbValues();
    // Turns the index into a value from 0 to 1: with 4 states, index 1 gives 1/3 and index 3 gives
    // 1. A single state gives 0 and avoids a division by zero.
    SetParamValue(mRoles.smootherState, n - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1),
                  false);
    if (records)
        SetRecording(true);
}

void MiniPresetManager::RequestLoad(const std::string& text, LoadLocation location)
{
    if (text.empty())
        return;
    // While the whole state is changing, the file is only noted as the current one and not loaded.
    if (HasController() && GetParameterController(-1)->IsStateChanging()) {
        mCurrentFile = ReplaceAll(text, "\\", "/");
        return;
    }
    // The sample folder is joined as it stands, so the separator must come from the folder or the
    // text. The resources folder gets one here.
    std::string path = text;
    if (location == LoadLocation::SampleFolder)
        path = mSampleFolder + text;
    else if (location == LoadLocation::ResourcesFolder)
        path = mResourcesFolder + "\\" + text;
    // The slashed form serves comparison only, so "Bass\A.xml" and "Bass/A.xml" count as the same
    // file. The load itself uses path.
    const std::string slashed = ReplaceAll(path, "\\", "/");
    if (mDontReload && slashed == mCurrentFile)
        return;
    mCurrentFile = slashed;

    const bool records = Records();
    // The request is stored before the state changes, so it is already there when state 2 is
    // reported. A newer request replaces one still waiting. The values are captured now, while
    // they are still those before the load.
    if (mRoles.smootherState != -1) {
        mPendingLoad = PendingLoad{path, location, std::nullopt};
        if (records)
            mPendingLoad->captured = CaptureValues();
        SetSmootherState(1);
        return;
    }

    // The loading parameter is 1 for the length of the load and returns to 0 after an error code
    // too.
    auto redo = [this, path] {
        SetPresetLoading(1.0f);
        if (const int32_t code = LoadFile(path); code != kOk)
            ReportError(code, path);
        SetPresetLoading(0.0f);
    };
    if (records) {
        // CaptureValues runs when this lambda is created, hence before redo() below changes
        // anything.
        auto undo = [this, captured = CaptureValues()] {
            SetPresetLoading(1.0f);
            if (const int32_t code = ApplyValues(captured); code != kOk)
                ReportError(code, std::string());
            SetPresetLoading(0.0f);
        };
        mUndo->AddLambdaChange(Guarded(redo), Guarded(undo), "Load " + StemOf(text));
        // The step has been added, so recording stops now; the single values that redo() writes
        // would otherwise be recorded as well.
        SetRecording(false);
    }
    redo();
    if (records) {
        SetRecording(true);
        mUndo->TouchLastChange();
    }
}

// Called in smoother state 2 with a request waiting. It loads the file and then sends the smoother
// on to state 3.
void MiniPresetManager::ApplyPendingLoad()
{
    PendingLoad pending = std::move(*mPendingLoad);
    // Moving the value out doesn't empty the optional. The reset does, and it comes before the
    // load so that a notification during it can't find the same request again.
    mPendingLoad.reset();
    const std::string path = pending.path;
    // The capture exists only if recording was on at the time of the request, and recording may
    // have been switched off since.
    const bool records = Records() && pending.captured.has_value();
    if (records) {
        mUndo->TouchLastChange();
        // Redo and undo must wait for the smoother as well. Each stores its work in mPendingAction
        // and asks for state 1; UpdateViewFromModel runs the work at state 2.
        auto redo = [this, path] {
            mPendingAction = [this, path] {
                if (const int32_t code = LoadFile(path); code != kOk)
                    ReportError(code, path);
                SetSmootherState(3);
            };
            SetSmootherState(1);
        };
        auto undo = [this, captured = std::move(*pending.captured)] {
            // Captured is copied into the action and not moved, so the same undo step can run
            // again after a redo.
            mPendingAction = [this, captured] {
                if (const int32_t code = ApplyValues(captured); code != kOk)
                    ReportError(code, std::string());
                SetSmootherState(3);
            };
            SetSmootherState(1);
        };
        mUndo->AddLambdaChange(Guarded(redo), Guarded(undo), "Load " + StemOf(path));
        SetRecording(false);
    }
    // State 2 is already reached, so this first load runs directly and not through redo.
    if (const int32_t code = LoadFile(path); code != kOk)
        ReportError(code, path);
    SetSmootherState(3);
    if (records)
        SetRecording(true);
}

// Handles the load parameter and the smoother's state. A waiting load goes before a waiting undo
// or redo action.
void MiniPresetManager::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    if (paramId == mRoles.load) {
        RequestLoad(GetParameterController(paramId)->GetDataAsString(), LoadLocation::AsGiven);
        return;
    }
    if (paramId != mRoles.smootherState)
        return;
    DeclarativeUI::IParameterController* c = GetParameterController(paramId);
    const int32_t state = c->GetValueIndex();
    if (state == 2) {
        if (mPendingLoad) {
            ApplyPendingLoad();
        } else if (mPendingAction) {
            // The member is cleared before the call, because the action changes the smoother state
            // and may lead back here.
            auto action = std::move(mPendingAction);
            mPendingAction = nullptr;
            action();
        }
    } else if (state == 0) {
        // State 0 with a request still waiting means it wasn't applied at state 2. The file is
        // loaded directly, without an undo step, and a waiting undo or redo action is dropped.
        if (mPendingLoad) {
            const std::string path = mPendingLoad->path;
            mPendingLoad.reset();
            if (const int32_t code = LoadFile(path); code != kOk)
                ReportError(code, path);
        }
        mPendingAction = nullptr;
    }
}

// Turns a code into a message; kOk and unknown codes show nothing. The popup is looked up at the
// first error and kept. If there is none, the message is dropped and the next error searches
// again.
void MiniPresetManager::ReportError(int32_t code, const std::string& path)
{
    std::string message;
    switch (code) {
    case kFileNotFound:
        message = "An error occured when loading file " + path + ". File not found.";
        break;
    case kFileNotReadable:
        message = "An error occured when loading file " + path + ". File could not be opened.";
        break;
    case kContentCorrupted:
        message = "An error occured when loading file " + path + ". File content is corrupted.";
        break;
    case kDocumentNotCreated:
        message = "An error occured when saving file " + path + ". File content could not be created.";
        break;
    case kFileNotWritten:
        message = "An error occured when saving file " + path + ". File could not be written on disk.";
        break;
    default:
        return;
    }
    if (mMessagePopup == nullptr && mHost != nullptr) {
        mMessagePopup = dynamic_cast<IPresetMessagePopup*>(mHost->GetChild("MessagePopup", true));
        // Listening to the popup lets onSmartComponentDeleted clear the pointer when the popup
        // goes away first.
        if (mMessagePopup != nullptr)
            mMessagePopup->GetPopupComponent()->AddListener(this);
    }
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->PreparePopup(4);
    mMessagePopup->SetPopupMessage(message);
    mMessagePopup->ShowPopup();
}

void MiniPresetManager::onSmartComponentDeleted(SmartComponent* component)
{
    if (mMessagePopup != nullptr && component == mMessagePopup->GetPopupComponent())
        mMessagePopup = nullptr;
    if (component == mHost)
        mHost = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
