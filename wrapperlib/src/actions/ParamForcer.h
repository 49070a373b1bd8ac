#pragma once
// Pins a set of parameters to one normalized value: whenever one of them is
// changed by anything else, it is set back to that value.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {

class ParamForcer : public IParamAction
{
public:
    ParamForcer(IActionController* controller, float value, std::vector<uint32_t> ids)
        : IParamAction(controller), mValue(value), mParamIds(std::move(ids))
    {
    }

    static std::unique_ptr<ParamForcer> Create(const XmlNode* node, IActionController* controller,
                                               ActionReading::SShared& context)
    {
        std::vector<uint32_t> ids = ActionReading::MultipleParamIds(context, node);
        const XmlAttribute* val = node->first_attribute("val");
        if (val == nullptr)
            throw CException("ParamForcer: you must specify a val ", "wrapperlib/src/actions/ParamForcer", __LINE__);
        const float value = static_cast<float>(ActionReading::PlainNumber(val));
        if (!(value >= 0.0f) || value > 1.0f)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
            throw CException(std::string("ParamForcer: val attribute's value must be 0 <= x <= 1, but is ") + text,
                             "wrapperlib/src/actions/ParamForcer", __LINE__);
        }
        auto forcer = std::make_unique<ParamForcer>(controller, value, std::move(ids));
        if (controller != nullptr)
        {
            for (uint32_t id : forcer->mParamIds)
                controller->RegisterForAction(id, forcer.get());
            forcer->mActionId = controller->TakeActionSourceId();
        }
        return forcer;
    }

    float GetValue() const noexcept { return mValue; }
    int32_t GetActionId() const noexcept { return mActionId; }

protected:
    const char* GetActionName() const override { return "ParamForcer"; }
    void OnParamChanged(uint32_t id, const ParamValue&, int32_t source) override
    {
        // Changes made by other listeners while the forced value is being
        // written (a macro mapping writing its destination back) are not
        // answered again: that would never end.
        if (source == mActionId || mController == nullptr || mWriting)
            return;
        struct Writing
        {
            bool& flag;
            explicit Writing(bool& f) : flag(f) { flag = true; }
            ~Writing() { flag = false; }
        } writing(mWriting);
        ActionUtils::SetFloat(*mController, mActionId, id, mValue);
    }

private:
    bool mWriting = false;
    float mValue;
    std::vector<uint32_t> mParamIds;
    int32_t mActionId = -1;
};

} // namespace Korvane::WrapperLib
