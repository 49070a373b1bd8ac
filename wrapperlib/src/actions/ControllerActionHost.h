#pragma once
// The parameter actions of a controller's main slot: answers the actions'
// needs with the plug-in's controller (through IActionHostController), reads the slot's actions file into
// its lists and keeps what the reader hands over (engine-cache settings,
// poly limiters). The controller owns one and calls it when the slot is set
// up, after preset loads and on the edit path to the engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wrapperlib/Interfaces/IActionHostController.h"
#include "wrapperlib/actions/ActionFileParsingHelper.h"
#include "wrapperlib/actions/EngineCache.h"
#include "wrapperlib/actions/IActionController.h"
#include "wrapperlib/actions/PolyLimiter.h"

namespace Korvane::WrapperLib {

class ControllerActionHost : public IActionController, public ActionFileParsingHelper
{
public:
    explicit ControllerActionHost(IActionHostController& controller);
    ~ControllerActionHost() override;

    // Builds the product's own elements of the actions file; null for an
    // element it does not know (reading then fails with "Unknown action").
    using SpecificActionFactory =
        std::function<std::unique_ptr<IParamAction>(const XmlNode* node, SShared& context)>;
    void SetSpecificActionFactory(SpecificActionFactory factory) { mSpecificActionFactory = std::move(factory); }

    // Reads the actions file of a slot (nothing when the path is empty or
    // missing); errors are logged and thrown like every reading error.
    bool LoadSlotActions(uint32_t slotIndex, const std::string& path);
    // After a preset load: runs the slot's preset locks; true when one changed a value.
    bool RestoreLockedValues() { return mLists.RestoreLockedValues(); }
    void ClearActions() { mLists.Clear(); }
    // After a preset load, once the locks ran: every linked group hears the
    // parameters it lists again, with their current values.
    void RefreshLinkedParams() { mLists.RefreshLinkedParams(); }
    SamplesManager* GetSamplesManager() const noexcept { return mLists.samplesManager.get(); }
    // The actions file is read while the controller is set up, before its
    // preset manager and browser controller exist, which a samples manager
    // needs: its element waits here. Once they exist, the controller calls
    // this: true when it made the waiting manager; a failure is logged.
    bool CreatePendingSamplesManager();
    bool HasPendingSamplesManager() const noexcept { return !mPendingSamplesManager.empty(); }
    ParamActionLists& GetLists() noexcept { return mLists; }
    PolyLimiter* GetPolyLimiter(uint32_t slot) const { return mLimiters.Get(slot); }
    const EngineCache* GetEngineCache() const noexcept { return mEngineCache.get(); }
    // The engine's value of a parameter: the limiter's effective value for
    // the parameters it watches, else the edited one.
    float GetEngineValue(uint32_t id, float edited) const;

    // IActionController
    int32_t TakeActionSourceId() override;
    void RegisterForAction(uint32_t id, IParamListener* listener) override;
    void UnregisterForAction(uint32_t id, IParamListener* listener) override;
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override;
    bool SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value) override;
    void BeginEdit(int32_t source, uint32_t id) override;
    void EndEdit(int32_t source, uint32_t id) override;
    float GetFloatParamValue(uint32_t id) override;
    std::optional<ParamValue> GetParamValue(uint32_t id) override;
    const ParamDescriptor& GetParamDescriptor(uint32_t id) override;
    void SetParamTitle(uint32_t id, const std::string& title) override;
    void SetParamMapping(uint32_t id, const MappingTools::MappingHolder& mapping) override;
    void SetParamUnit(uint32_t id, const std::string& unit) override;
    void SetParamDefaultValue(uint32_t id, float value) override;
    void SetParamMasterId(uint32_t id, uint32_t masterId) override;
    bool IsLoadingPreset() override;
    bool IsRestoringState() override;
    bool GetPresetLoading() override;
    bool IsUndoBusy() override;
    bool AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) override;
    void RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) override;
    void MarkPresetModified(uint32_t slot, int32_t part) override;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) override;
    int32_t GetSlotInstrumentId(uint32_t slot) override;
    std::optional<uint32_t> GetLocalParamIdFromName(int32_t instrumentId, const std::string& name) override;
    std::optional<int32_t> GetProcessorId(const std::string& name) override;
    bool HasPresetManager() override;
    std::optional<std::wstring> GetUserContentFolder() override;
    bool IsInitialized() override;

protected:
    void SetEngineCache(std::unique_ptr<EngineCache> cache) override { mEngineCache = std::move(cache); }
    void SetPolyLimiter(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId) override
    {
        mLimiters.Store(std::move(limiter), slotId);
    }
    IActionController* GetActionController() override { return this; }
    std::unique_ptr<IParamAction> CreateSpecificAction(const XmlNode* node, SShared& context) override
    {
        return mSpecificActionFactory ? mSpecificActionFactory(node, context) : nullptr;
    }
    bool KeepSamplesManagerForLater(const XmlNode* node) override;

private:
    // The parameter names of a slot's reading, resolved to slot-qualified ids.
    SShared::ParamIdResolver SlotResolver(uint32_t slotIndex);

    IActionHostController& mController;
    ParamActionLists mLists;
    std::unique_ptr<EngineCache> mEngineCache;
    PolyLimiterTable mLimiters;
    SpecificActionFactory mSpecificActionFactory;
    // The printed "samplesmanager" element that waits, and its slot.
    std::string mPendingSamplesManager;
    uint32_t mPendingSlot = 0;
    uint32_t mReadingSlot = 0;
};

} // namespace Korvane::WrapperLib
