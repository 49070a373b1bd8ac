#pragma once
// Lets a discrete source parameter redefine how a destination parameter
// presents itself: each item of the source carries a title and optionally a
// value mapping, a unit and a default value, applied to the destination
// whenever the source changes (optionally resetting it to that default).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

struct ParamInfoEntry
{
    std::string name;
    bool resetOnChange = false;
    std::optional<float> defaultValue;
    std::optional<MappingTools::MappingHolder> mapping;
    std::optional<std::string> unit;
};

class ParamInfoModifier : public IParamAction
{
public:
    ParamInfoModifier(IActionController* controller, uint32_t source, uint32_t destination,
                      std::vector<ParamInfoEntry> infos);

    static std::unique_ptr<ParamInfoModifier> Create(const XmlNode* node, IActionController* controller,
                                                     ActionReading::SShared& context);

    const std::vector<ParamInfoEntry>& GetInfos() const noexcept { return mInfos; }

protected:
    const char* GetActionName() const override { return "ParamInfoModifier"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    std::vector<ParamInfoEntry> mInfos;
    uint32_t mParamIds[2];
};

} // namespace Korvane::WrapperLib
