#include "jucekorvanelib/actions/LinkedParamViews.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kLinkedParamViewsCreate = "Korvane::JuceKorvaneLib::ViewLinked::CreateVL";

// Clears the re-entrancy flag however the update ends.
struct UpdatingScope
{
    explicit UpdatingScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~UpdatingScope() { mFlag = false; }
    bool& mFlag;
};

}  // namespace

ViewLinked::SynchronousMode ViewLinked::GetSynchronousModeFromXml(const XmlNode* node)
{
    const auto mode = Actions::OwnValue(node, "mode");
    if (!mode || *mode == "notified")
        return kNotified;
    if (*mode == "increasing")
        return kIncreasing;
    if (*mode == "discrete-increasing")
        return kDiscreteIncreasing;
    throw CException("Unknown mode " + *mode + " for ViewLinked",
                     "Korvane::JuceKorvaneLib::ViewLinked::GetSynchronousModeFromXml", 172);
}

ISmartComponentListener* ViewLinked::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> ids = Actions::ReadParamAttributes(node, shared, title).ids;
    return CreateVL(node, title, shared.mPresetManager, shared, ids, false).release();
}

ISmartComponentListener* ViewLinked::CreateControlled(const XmlNode* node, const std::string& title,
                                                      SShared& shared)
{
    const Actions::ParamAttributes params = Actions::ReadParamAttributes(node, shared, title);
    if (!params.hasMainAttribute || params.mainId == -1 || (!params.ids.empty() && params.mainId == params.ids.front()))
        throw std::runtime_error("ViewLinkedControlled requires a paramId");
    // The control parameter is bound after the linked ones, and only once.
    std::vector<int32_t> bound;
    for (int32_t id : params.ids)
        if (id != params.mainId)
            bound.push_back(id);
    bound.push_back(params.mainId);
    std::unique_ptr<ViewLinked> made = CreateVL(node, title, shared.mPresetManager, shared, bound, true);
    auto& action = static_cast<ViewLinkedControlled&>(*made);
    action.mControlParamId = params.mainId;
    std::erase(action.mParamIds, params.mainId);
    if (action.mResetOnUnlink.size() > action.mParamIds.size())
        action.mResetOnUnlink.resize(action.mParamIds.size());
    return made.release();
}

std::unique_ptr<ViewLinked> ViewLinked::CreateVL(const XmlNode* node, const std::string& title,
                                                 IPresetManager* presetManager, SShared& shared,
                                                 const std::vector<int32_t>& params, bool controlled)
{
    const SynchronousMode mode = GetSynchronousModeFromXml(node);
    const bool startUnlinked = Actions::OwnBool(node, "start-as-unlinked", false, shared);
    std::unique_ptr<ViewLinked> action;
    if (controlled)
        action = std::make_unique<ViewLinkedControlled>(title, shared.mControllerGenerator, params, mode, presetManager,
                                                        shared.mUndoSystem);
    else
        action = std::make_unique<ViewLinked>(title, shared.mControllerGenerator, params, mode, presetManager);
    // Affinity, resets and the ignore condition are read afterwards: this
    // only sets the link state.
    action->SetLinked(!startUnlinked);
    action->ReadOptions(node, title, shared);
    return action;
}

ViewLinked::ViewLinked(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int32_t>& boundIds, SynchronousMode mode, IPresetManager* presetManager)
    : ISmartComponentListener(title),
      IViewControlled(generator, std::vector<int>(boundIds.begin(), boundIds.end()), nullptr),
      mParamIds(boundIds),
      mPresetManager(presetManager),
      mMode(mode)
{
    RegisterSignal("IsLinkedAlready", &mIsLinkedAlready);
    RegisterSlot<void(int, int)>("CheckLink", [this](int index, int value) {
        if (mIgnoreCondition && index == mIgnoreIdx)
            mIgnoreNow = value != 0;
    });
    RegisterSlot<void(int, int)>("Parameter_NotifyIdx", [this](int index, int value) { SetParamNotified(index, value); });
    RegisterSlot<void(int)>("ToggleLinkedViewActive", [this](int value) { SetLinked(value > 0); });
    for (std::size_t i = 0; i < GetEntries().size(); ++i)
        SetParamNotified(static_cast<int>(i), 1);
}

void ViewLinked::ReadOptions(const XmlNode* node, const std::string& title, SShared& shared)
{
    if (const auto affinity = Actions::OwnValue(node, "link-affinity")) {
        if (*affinity == "min")
            mAffinity = kMin;
        else if (*affinity == "max")
            mAffinity = kMax;
        else if (*affinity == "reset")
            mAffinity = kReset;
        else
            throw CException("Unknown affinity " + *affinity + " for ViewLinked", kLinkedParamViewsCreate, 208);
    }
    if (mMode == kDiscreteIncreasing)
        for (const auto& entry : GetEntries())
            if (entry.controller == nullptr || !entry.controller->IsDiscrete())
                throw CException("Trying to use the discrete inscreasing mode with non discrete parameters", kLinkedParamViewsCreate,
                                 216);
    if (const auto resets = Actions::OwnValue(node, "rst-on-unlink")) {
        mResetOnUnlink.assign(mParamIds.size(), 0);
        std::vector<std::string> pieces;
        SplitString(*resets, pieces, ";", false);
        for (const std::string& piece : pieces) {
            const auto index = static_cast<uint32_t>(std::strtoul(piece.c_str(), nullptr, 10));
            if (index >= mParamIds.size())
                throw CException("[ViewLinked] Resettable idx bigger than param list size.", kLinkedParamViewsCreate, 231);
            mResetOnUnlink[index] = 1;
        }
    }
    if (const auto condition = Actions::OwnText(node, "ignore-updates-condition", shared)) {
        const auto idx = Actions::OwnText(node, "idx", shared);
        if (!idx)
            throw CException("[ViewLinked] " + title +
                                 " have ignore-updates-condition attribute set to 1 but no idx is set. ",
                             "jucekorvanelib/src/actions/ViewLinked", 248);
        mIgnoreCondition = Actions::PlainInt(*condition) == 1;
        mIgnoreIdx = Actions::PlainInt(*idx);
    }
}

void ViewLinked::UpdateViewFromModel(int paramId)
{
    if (!mLinked || (mIgnoreCondition && mIgnoreNow) || mUpdating ||
        (mPresetManager != nullptr && mPresetManager->IsPresetLoading()))
        return;
    Propagate(paramId);
}

void ViewLinked::Propagate(int paramId)
{
    UpdatingScope scope(mUpdating);
    const int c = GetParamIdxFromId(paramId);
    CLog::Log("gui", kLogInfo, "Update view for param ", paramId, ", (idx:", c, ") on component ", GetListenerName());
    if (c < 0 || static_cast<std::size_t>(c) >= mParamIds.size() || !GetEntries()[static_cast<std::size_t>(c)].notified)
        return;
    DeclarativeUI::IParameterController* source = GetParameterController(paramId);
    const float v = source->GetValue();
    for (std::size_t i = 0; i < mParamIds.size(); ++i) {
        const int32_t p = mParamIds[i];
        DeclarativeUI::IParameterController* target = GetParameterController(p);
        const auto ii = static_cast<int>(i);
        switch (mMode) {
        case kNotified:
            if (ii != c && GetEntries()[i].notified && target->GetValue() != v)
                SetParamValue(p, v, true);
            break;
        case kIncreasing:
            if ((ii > c && target->GetValue() < v) || (ii < c && target->GetValue() > v))
                SetParamValue(p, v, true);
            break;
        case kDiscreteIncreasing: {
            // Indexes as the parameters report them (and their widgets show them).
            const int m = source->GetValueIndex();
            const int n = target->GetNbValues();
            const int held = target->GetValueIndex();
            const float value = n <= 0 ? 0.0f : std::clamp(static_cast<float>(m) / static_cast<float>(n), 0.0f, 1.0f);
            if ((ii > c && held < m) || (ii < c && held > m))
                SetParamValue(p, value, true);
            break;
        }
        default:
            break;
        }
    }
}

void ViewLinked::SetLinked(bool on)
{
    const bool was = mLinked;
    mLinked = on;
    if (was == on)
        return;
    if (was)
        for (std::size_t i = 0; i < mResetOnUnlink.size() && i < mParamIds.size(); ++i)
            if (mResetOnUnlink[i] == 1)
                SetParamValue(mParamIds[i], GetParamDefaultValue(mParamIds[i]), false);
    switch (mAffinity) {
    case kMin:
    case kMax: {
        std::vector<std::pair<int32_t, float>> values;
        for (int32_t id : mParamIds)
            values.emplace_back(id, GetParameterController(id)->GetValue());
        std::stable_sort(values.begin(), values.end(), [this](const auto& a, const auto& b) {
            return mAffinity == kMin ? a.second < b.second : a.second > b.second;
        });
        for (const auto& [id, value] : values)
            UpdateViewFromModel(id);
        break;
    }
    case kReset: {
        // Each parameter takes its own default: the resets are not carried
        // over to the others.
        UpdatingScope scope(mUpdating);
        for (int32_t id : mParamIds)
            SetParamValue(id, GetParamDefaultValue(id), true);
        break;
    }
    default:
        for (int32_t id : mParamIds)
            UpdateViewFromModel(id);
        break;
    }
    if (mIgnoreCondition)
        mIsLinkedAlready(mIgnoreIdx);
}

ViewLinkedControlled::ViewLinkedControlled(const std::string& title,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& boundIds, SynchronousMode mode,
                                           IPresetManager* presetManager, IUndoSystem* undoSystem)
    : ViewLinked(title, generator, boundIds, mode, presetManager), mUndoSystem(undoSystem)
{
}

void ViewLinkedControlled::UpdateViewFromModel(int paramId)
{
    if (mUpdating)
        return;
    if (paramId == mControlParamId) {
        if (mUndoSystem != nullptr)
            mUndoSystem->SetTransactionOrder(false);
        SetLinked(GetParameterController(paramId)->GetValue() > 0.0f);
        return;
    }
    ViewLinked::UpdateViewFromModel(paramId);
}

}  // namespace Korvane::JuceKorvaneLib
