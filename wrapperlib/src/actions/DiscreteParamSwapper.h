#pragma once
// Couples one target parameter with one of several internal proxy
// parameters, chosen by a discrete selector: item i couples proxy i. The
// coupled proxy and the target follow each other in both directions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class DiscreteParamSwapper : public IParamAction
{
public:
    DiscreteParamSwapper(IActionController* controller, uint32_t selector, uint32_t target,
                         std::vector<uint32_t> proxies);

    static std::unique_ptr<DiscreteParamSwapper> Create(const XmlNode* node, const std::string& elementName,
                                                        IActionController* controller,
                                                        ActionReading::SShared& context);

    int32_t GetCurrentIndex() const noexcept { return mCurrentIndex; }

protected:
    const char* GetActionName() const override { return "DISCRETE PARAM SWAPPER"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    uint32_t mSelectorParamId;
    uint32_t mTargetParamId;
    std::vector<uint32_t> mProxyParamIds;
    int32_t mCurrentIndex = 0;
    int32_t mActionId = -1;
};

} // namespace Korvane::WrapperLib
