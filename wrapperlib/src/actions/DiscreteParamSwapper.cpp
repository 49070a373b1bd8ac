/*
 * Create checks the node against the selector's items and registers one listener for the selector,
 * the target and the proxies. OnParamChanged then copies values between the target and the proxy
 * at mCurrentIndex, and a selector change picks another proxy. Its writes carry the source id
 * mActionId, by which it recognises and ignores its own changes.
 */
#include "wrapperlib/actions/DiscreteParamSwapper.h"

#include <cmath>

#include "basictools/CException.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kSwapperSource = "wrapperlib/src/actions/DiscreteParamSwapper";
} // namespace

// ---------------------------------------------------------------- DiscreteParamSwapper

DiscreteParamSwapper::DiscreteParamSwapper(IActionController* controller, uint32_t selector, uint32_t target,
                                           std::vector<uint32_t> proxies)
    : IParamAction(controller), mSelectorParamId(selector), mTargetParamId(target), mProxyParamIds(std::move(proxies))
{
}

std::unique_ptr<DiscreteParamSwapper> DiscreteParamSwapper::Create(const XmlNode* node,
                                                                   const std::string& elementName,
                                                                   IActionController* controller,
                                                                   ActionReading::SShared& context)
{
    const uint32_t selector = ActionReading::RequiredParamId(context, node, "selector_param");
    const uint32_t target = ActionReading::RequiredParamId(context, node, "target_param");
    std::vector<uint32_t> proxies = ActionReading::ChildParamIds(context, node, "proxy_param", "title");
    if (controller != nullptr)
    {
        // Each selector item needs its own proxy, as the item index is used directly as an index
        // into the proxies: 3 items call for exactly 3 proxy_param nodes. Without a controller the
        // item count is unknown and the check is skipped.
        const uint64_t items = ActionUtils::ItemCount(controller->GetParamDescriptor(selector));
        if (items != proxies.size())
            throw CException("[DISCRETE PARAM SWAPPER] You should specify as much proxy_param (" +
                                 std::to_string(proxies.size()) + ") as items number in selector_param (" +
                                 std::to_string(items) + ")",
                             kSwapperSource, __LINE__);
    }
    auto swapper = std::make_unique<DiscreteParamSwapper>(controller, selector, target, std::move(proxies));
    if (controller != nullptr)
    {
        // The id is taken before any registration, so a notification never meets the initial -1 as
        // this action's own source.
        swapper->mActionId = controller->TakeActionSourceId();
        controller->RegisterForAction(selector, swapper.get());
        controller->RegisterForAction(target, swapper.get());
    }
    for (uint32_t proxy : swapper->mProxyParamIds)
    {
        if (ActionUtils::IsVstParamId(proxy))
            throw CException("ParamForcer (" + context.ResolveText(elementName, context.mStringConstants) +
                                 ") : Only one param should be vst (usualy the param used by engine), others should "
                                 "be internal",
                             kSwapperSource, __LINE__);
        if (controller != nullptr)
            controller->RegisterForAction(proxy, swapper.get());
    }
    return swapper;
}

void DiscreteParamSwapper::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    // Ignoring its own source id stops the echo: a target change written to the proxy would
    // otherwise be written back to the target, and so on. The empty test protects the index below.
    if (mController == nullptr || source == mActionId || mProxyParamIds.empty())
        return;
    const uint32_t coupled = mProxyParamIds[static_cast<std::size_t>(mCurrentIndex)];
    if (id == mSelectorParamId)
    {
        const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
        // On a switch from item 0 to item 2, proxy 2 receives the target's current value. The
        // target does not move, and proxy 0 keeps the last value it had.
        mCurrentIndex = static_cast<int32_t>(ActionUtils::ItemIndex(v, mProxyParamIds.size()));
        const float targetValue = mController->GetFloatParamValue(mTargetParamId);
        ActionUtils::SetFloat(*mController, mActionId, mProxyParamIds[static_cast<std::size_t>(mCurrentIndex)],
                              targetValue);
    }
    else if (id == mTargetParamId)
    {
        // SetParamValue takes a non-const reference, so it is handed a copy and the notified value
        // stays untouched.
        ParamValue copy(value);
        mController->SetParamValue(mActionId, coupled, copy);
    }
    else if (id == coupled)
    {
        ParamValue copy(value);
        mController->SetParamValue(mActionId, mTargetParamId, copy);
    }
}

} // namespace Korvane::WrapperLib
