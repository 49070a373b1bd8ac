#pragma once
// ParamReseter: when a discrete master parameter changes to another value,
// sets declared parameters to reset values (a list per item of the master
// plus a list common to all items). ParamReseterOnLoad: after a preset load,
// sets one parameter back to its descriptor's default.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class ParamReseter : public IParamAction
{
public:
    struct FloatReset
    {
        uint32_t id = 0;
        float value = 0.0f;
    };
    struct DataReset
    {
        uint32_t id = 0;
        std::vector<uint8_t> bytes;
    };
    struct ResetCase
    {
        std::string name;
        std::vector<FloatReset> floats;
        std::vector<DataReset> datas;
    };

    ParamReseter(IActionController* controller, uint32_t masterId, int64_t bypassId);

    static std::unique_ptr<ParamReseter> Create(const XmlNode* node, const std::string& elementName,
                                                IActionController* controller, ActionReading::SShared& context);

    const std::vector<ResetCase>& GetCases() const noexcept { return mCases; }

protected:
    const char* GetActionName() const override { return "ParamReseter"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    void Apply(const std::vector<FloatReset>& floats, const std::vector<DataReset>& datas, int32_t source);

    std::vector<FloatReset> mCommonFloatResets;
    std::vector<DataReset> mCommonDataResets;
    uint32_t mMasterId;
    float mLastMasterValue = -1.0f;
    std::vector<ResetCase> mCases;
    bool mBypassOnUndoRedo = false;
    int64_t mBypassParamId;
    bool mBypassed = false;
};

class ParamReseterOnLoad : public IParamAction, public JuceKorvaneLib::IPresetManager::IListener
{
public:
    ParamReseterOnLoad(IActionController* controller, uint32_t paramId);
    ~ParamReseterOnLoad() override;

    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override;

protected:
    const char* GetActionName() const override { return "ParamReseterOnLoad"; }
    void OnParamChanged(uint32_t, const ParamValue&, int32_t) override {}

private:
    uint32_t mParamId;
    bool mListening = false;
};

} // namespace Korvane::WrapperLib
