#pragma once
// The slot of index 0: the plug-in's own instrument, whose host-visible
// parameters live in an SDK parameter container (the controller's own for
// set 0, a private one for set 1). The container owns the VstParam objects.
#include <cstdint>
#include <string>

#include "wrapperlib/Params/InternalSlot.h"

namespace Steinberg::Vst {
class ParameterContainer;
}

namespace Korvane::WrapperLib {

class MainSlot : public InternalSlot
{
public:
    // `parameters` is not owned. With `loadsPreferences`, LoadInstrument
    // loads and applies the preference file instead of reading the actions.
    MainSlot(ISlotController* controller, ParameterNotifier* notifier, Steinberg::Vst::ParameterContainer* parameters,
             bool loadsPreferences);
    ~MainSlot() override = default;

    bool LoadInstrument(uint32_t instrumentId) override;
    void ClearActions() override {}
    void ReloadActions() override {}

    uint64_t GetVstParamCount() const override;
    const VstParam* GetVstParam(uint32_t index) const override;
    VstParam* GetVstParam(uint32_t index) override;

    Steinberg::Vst::ParameterContainer* GetParameterContainer() const noexcept { return mParameters; }
    bool LoadsPreferences() const noexcept { return mLoadsPreferences; }
    void SetGuiFilePath(const std::string& path) { mGuiFilePath = path; }
    const std::string& GetGuiFilePath() const noexcept { return mGuiFilePath; }

    // Exchanges the internal parameter list and the parameter container with
    // the other set's main slot (a loaded set becoming the current one).
    void SwapParamLists(MainSlot& other) noexcept;

protected:
    void CreateVstParams() override;
    void OnDataPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor) override;
    void OnFloatPreferenceApplied(uint32_t id, float value, const ParamDescriptor& descriptor) override;

private:
    Steinberg::Vst::ParameterContainer* mParameters;
    bool mLoadsPreferences;
    std::string mGuiFilePath;
};

} // namespace Korvane::WrapperLib
