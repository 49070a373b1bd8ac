#pragma once
// One discrete preset parameter chooses among fixed sets of values for a
// group of target parameters; its last item is the custom item, which brings
// back the values the user last gave the targets by hand. Moving a target by
// hand selects the custom item; an optional lock parameter freezes the targets.
#include <cstdint>
#include <memory>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class CustomablePresetParam : public IParamAction
{
public:
    CustomablePresetParam(IActionController* controller, uint32_t presetParam, std::vector<uint32_t> targets,
                          std::vector<std::vector<float>> presets, int64_t lockParam, bool noRecall);

    static std::unique_ptr<CustomablePresetParam> Create(const XmlNode* node, IActionController* controller,
                                                         ActionReading::SShared& context);

    const std::vector<float>& GetRecallValues() const noexcept { return mRecallValues; }
    bool IsLocked() const noexcept { return mLocked; }

protected:
    const char* GetActionName() const override { return "CustomablePresetParam"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    uint32_t PresetItem();
    void RefreshRecallValues();

    uint32_t mPresetParamId;
    std::vector<uint32_t> mParamIds;
    uint32_t mItemCount = 0;
    std::vector<std::vector<float>> mPresets;
    std::vector<float> mRecallValues;
    bool mNoRecall;
    bool mClearRecallValuesOnPresetLoading = false;
    int64_t mLockParamId;
    bool mLocked = false;
    bool mApplying = false;
};

} // namespace Korvane::WrapperLib
