#pragma once
// The slot of index 0: the plug-in's own instrument, whose host-visible
// parameters live in an SDK parameter container (the controller's own for
// set 0, a private one for set 1). The container owns the VstParam objects.
// The slot keeps the engine-cache settings and the poly limiters that its
// actions file declares.
#include <cstdint>
#include <string>

#include "wrapperlib/Slots/InternalSlot.h"
#include "wrapperlib/actions/EngineCache.h"
#include "wrapperlib/actions/PolyLimiter.h"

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
    ~MainSlot() override;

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

    // The product's editor: a builder of the controller's into `root`, built
    // from the editor description at the GUI file path. False, and nothing
    // built, with the side-panel-only flag; a failed build keeps the
    // builder with its error text.
    bool BuildEditor(JuceKorvaneLib::DeclarativeUI::SmartComponent* root, bool sidePanelOnly,
                     bool caseCheck) override;
    // Also hands the resolution to the controller, for the other slots' editors.
    void SetResolution(const std::string& resolution) override;

    // Also the poly limiters and the engine-cache settings.
    void ReleaseActions() override;

    // The engine-cache settings of the actions file; null without any.
    const EngineCache* GetEngineCache() const noexcept { return mEngineCache.get(); }
    // The poly limiter of a part (the slot id it read); null without one.
    PolyLimiter* GetPolyLimiter(uint32_t part) const { return mPolyLimiters.Get(part); }
    // The engine's value of a parameter: the limiter's effective value for
    // the parameters it watches, else the edited one.
    float GetEngineValue(uint32_t id, float edited) const;

    // Exchanges the internal parameter list and the parameter container with
    // the other set's main slot (a loaded set becoming the current one).
    void SwapParamLists(MainSlot& other) noexcept;

protected:
    void CreateVstParams() override;
    void OnDataPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor) override;
    void OnFloatPreferenceApplied(uint32_t id, float value, const ParamDescriptor& descriptor) override;

    void SetEngineCache(std::unique_ptr<EngineCache> cache) override { mEngineCache = std::move(cache); }
    void SetPolyLimiter(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId) override
    {
        mPolyLimiters.Store(std::move(limiter), slotId);
    }
    std::unique_ptr<IParamAction> CreateSpecificAction(const XmlNode* node, SShared& context) override;

private:
    Steinberg::Vst::ParameterContainer* mParameters;
    bool mLoadsPreferences;
    PolyLimiterTable mPolyLimiters;
    std::unique_ptr<EngineCache> mEngineCache;
    std::string mGuiFilePath;
};

} // namespace Korvane::WrapperLib
