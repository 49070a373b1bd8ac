#pragma once
// The controller that the parameter actions of the plug-in's slots keep:
// answers the actions' needs with the plug-in's controller (through
// IActionHostController). The product controller owns one and hands it to
// its slots, which read their actions files and own the actions.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "wrapperlib/Interfaces/IActionHostController.h"
#include "wrapperlib/actions/IActionController.h"

namespace Korvane::WrapperLib {

class ControllerActionHost : public IActionController
{
public:
    explicit ControllerActionHost(IActionHostController& controller);
    ~ControllerActionHost() override;

    // What the readers of an actions file bind while it is read: parameter
    // controllers of this controller's parameters.
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator> CreateControllerGenerator();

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

private:
    IActionHostController& mController;
};

} // namespace Korvane::WrapperLib
