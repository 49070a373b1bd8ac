#pragma once
// A lock parameter that protects a set of parameters against preset loads:
// while it is on, a loaded preset's values of the protected parameters are
// put back to the values they had before the load, and the preset is
// reported as modified.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class PresetParametersLock : public IParamAction
{
public:
    using FloatValues = std::unordered_map<uint32_t, float>;
    using DataValues = std::unordered_map<uint32_t, std::vector<uint8_t>>;

    PresetParametersLock(uint32_t lockId, FloatValues floats, DataValues datas, IActionController* controller);

    static std::unique_ptr<PresetParametersLock> Create(const XmlNode* node, const std::string& elementName,
                                                        IActionController* controller,
                                                        ActionReading::SShared& context);

    // Puts the protected parameters back after a preset load; true when a value changed.
    bool RestoreLockedValues();

    const FloatValues& GetFloatValues() const noexcept { return mFloatValues; }
    const DataValues& GetDataValues() const noexcept { return mDataValues; }

protected:
    const char* GetActionName() const override { return "PresetParametersLock"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    // Copies as many bytes of the value as the entry holds; a shorter value
    // fills only its own length.
    static void CopyBytes(const ParamValue& value, std::vector<uint8_t>& entry);
    void ReportModified(uint32_t id);

    uint32_t mLockId;
    FloatValues mFloatValues;
    DataValues mDataValues;
};

} // namespace Korvane::WrapperLib
