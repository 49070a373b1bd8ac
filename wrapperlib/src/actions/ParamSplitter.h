#pragma once
// Splits the item index of a discrete source parameter into bit fields that
// drive other parameters: the first "case" whose bit pattern matches the
// index sets its target from an expression over the fields. A "merge" case
// also works backwards: its target's index is written into its field of the
// source.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class ParamSplitter : public IParamAction
{
public:
    struct BitPattern
    {
        uint32_t fixedValue = 0;
        uint32_t fixedMask = 0;
        // variable -> [first bit, end bit)
        std::map<char, std::pair<uint64_t, uint64_t>> variables;
    };
    struct SplitCase
    {
        uint32_t target = 0;
        std::string value;
        BitPattern pattern;
        bool merge = false;
    };

    ParamSplitter(IActionController* controller, uint32_t sourceId, std::vector<SplitCase> cases);

    static std::unique_ptr<ParamSplitter> Create(const XmlNode* node, IActionController* controller,
                                                 ActionReading::SShared& context);
    static BitPattern ParseBitPattern(const std::string& pattern);

protected:
    const char* GetActionName() const override { return "param_splitter"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    std::optional<std::pair<uint32_t, float>> ComputeTargetValue(float value);

    uint32_t mSourceId;
    std::vector<SplitCase> mCases;
    bool mBusy = false;
    int32_t mActionId = ActionSource::kFirstAvailable;
};

} // namespace Korvane::WrapperLib
