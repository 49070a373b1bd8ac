/*
 * Listens to all listed parameters and passes a change of one on to the others through the
 * controller, marking its own writes with an action id so that they do not start another round.
 * Create has to finish before changes arrive, because it registers the parameters first and takes
 * that id last.
 */
#pragma once
// Makes a set of parameters mirror each other: when one changes, every other
// one that holds a different value takes the new value. At most one of them
// is host-visible (typically the one the engine uses).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {

class ProxyParam : public IParamAction
{
public:
    ProxyParam(IActionController* controller, std::vector<uint32_t> ids)
        : IParamAction(controller), mParamIds(std::move(ids))
    {
    }

    static std::unique_ptr<ProxyParam> Create(const XmlNode* node, const std::string& /*elementName*/,
                                              IActionController* controller, ActionReading::SShared& context)
    {
        auto proxy = std::make_unique<ProxyParam>(controller, ActionReading::MultipleParamIds(context, node));
        // Counted per list entry, so a second host-visible entry throws; a list of internal
        // parameters alone is accepted.
        bool vstSeen = false;
        for (uint32_t id : proxy->mParamIds)
        {
            if (ActionUtils::IsVstParamId(id))
            {
                if (vstSeen)
                    throw CException("ParamForcer: Only one param should be vst(usualy the param used by engine) , "
                                     "others should be internal ",
                                     "wrapperlib/src/actions/ProxyParam", __LINE__);
                vstSeen = true;
            }
            if (controller != nullptr)
                controller->RegisterForAction(id, proxy.get());
        }
        if (controller != nullptr)
            proxy->mActionId = controller->TakeActionSourceId();
        return proxy;
    }

    int32_t GetActionId() const noexcept { return mActionId; }

protected:
    const char* GetActionName() const override { return "ProxyParam"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override
    {
        // The writes below come back here under this id. Without this test each of them would
        // start a new pass over the list.
        if (source == mActionId || mController == nullptr)
            return;
        const float x = value.IsFloat() ? value.GetFloat() : 0.0f;
        for (uint32_t other : mParamIds)
        {
            if (other == id)
                continue;
            const float present = mController->GetFloatParamValue(other);
            // With three parameters at 0.7, 0.2 and 0.7, a change of the first to 0.7 writes only
            // the second. NaN equals nothing, so without the explicit tests it would be written on
            // every change.
            if (std::isnan(present) || std::isnan(x) || present == x)
                continue;
            ParamValue copy(value);
            mController->SetParamValue(mActionId, other, copy);
        }
    }

private:
    std::vector<uint32_t> mParamIds;
    int32_t mActionId = -1;
};

} // namespace Korvane::WrapperLib
