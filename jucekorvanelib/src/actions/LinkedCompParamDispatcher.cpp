#include "jucekorvanelib/actions/LinkedCompParamDispatcher.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kLinkedDispatcherCreate = "Korvane::JuceKorvaneLib::LinkedComponentParamDispatcher::Create";

}  // namespace

ISmartComponentListener* LinkedComponentParamDispatcher::Create(const XmlNode* node, const std::string& title,
                                                                SShared& shared)
{
    Options options;
    options.signalMode = Actions::OwnText(node, "update-mode", shared).value_or("") == "signal";
    const auto prefix = Actions::OwnText(node, "param_prefix", shared);
    if (!prefix)
        throw CException("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix", kLinkedDispatcherCreate, 117);
    const std::string suffix = Actions::OwnText(node, "param_suffix", shared).value_or("");
    const auto count = Actions::OwnText(node, "params_count", shared);
    if (!count)
        throw CException("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count", kLinkedDispatcherCreate, 122);
    options.absoluteLink = Actions::OwnText(node, "absolute_link", shared).value_or("") == "1";
    options.keepDiff = Actions::OwnText(node, "keep_diff", shared).value_or("") == "1";
    std::vector<int32_t> family;
    const int32_t n = Actions::PlainInt(*count);
    for (int32_t j = 1; j <= n; ++j)
        family.push_back(shared.GetParamIdFromName(*prefix + std::to_string(j) + suffix, ""));
    return new LinkedComponentParamDispatcher(title, shared.mControllerGenerator, family, options);
}

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(
    const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
    const std::vector<int32_t>& family, Options options)
    : ISmartComponentListener(title),
      IViewControlled(generator, std::vector<int>(family.begin(), family.end()), nullptr),
      mFamily(family),
      mKeepDiff(options.keepDiff),
      mSignalMode(options.signalMode ? 1 : 0),
      mAbsoluteLink(options.absoluteLink)
{
    RegisterSignal("lcpd_updateparam", &mUpdateParam);
    RegisterSlot<void(int, int)>("LinkedComponentParamDispatcherStatus",
                                 [this](int index, int status) { SetMemberStatus(index, status); });
    RegisterSlot<void(int, float)>("lcpdParamChanged", [this](int id, float value) { OnMasterChanged(id, value); });
}

float LinkedComponentParamDispatcher::ValueOf(int32_t paramId)
{
    return GetParameterController(paramId)->GetValue();
}

void LinkedComponentParamDispatcher::SetMemberStatus(int index, int status)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mFamily.size()) {
        CLog::Log("gui", kLogWarning, "[LINKED COMPONENT PARAM DISPATCHER] ", GetListenerName(), " : index ", index,
                  " outside the ", mFamily.size(), " parameters");
        return;
    }
    const int32_t id = mFamily[static_cast<std::size_t>(index)];
    switch (status) {
    case 0:
        mParamDiffs.erase(id);
        break;
    case 1:
        mParamDiffs.emplace(id, mLastMasterValue - ValueOf(id));
        break;
    case 3:
        mMasterParamId = id;
        mLastMasterValue = ValueOf(id);
        mParamDiffs.erase(id);
        break;
    default:
        break;
    }
}

void LinkedComponentParamDispatcher::OnMasterChanged(int paramId, float value)
{
    if (paramId != mMasterParamId)
        return;
    const float delta = mLastMasterValue == -1.0f ? 0.0f : value - mLastMasterValue;
    mLastMasterValue = value;
    for (const auto& [member, difference] : mParamDiffs) {
        const float current = ValueOf(member);
        float target = 0.0f;
        if (mAbsoluteLink)
            target = value;
        else if (mKeepDiff)
            target = value - difference;
        else
            target = current + delta;
        target = std::isnan(target) ? 0.0f : std::clamp(target, 0.0f, 1.0f);
        if (target == current)
            continue;
        if (mSignalMode != 0)
            mUpdateParam(member, target);
        else
            SetParamValue(member, target, false);
    }
}

void LinkedComponentParamDispatcher::UpdateViewFromModel(int paramId)
{
    const auto it = mParamDiffs.find(paramId);
    if (it != mParamDiffs.end())
        it->second = mLastMasterValue - ValueOf(paramId);
}

}  // namespace Korvane::JuceKorvaneLib
