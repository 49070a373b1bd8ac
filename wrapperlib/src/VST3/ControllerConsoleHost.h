/*
 * Declares the console's host interface over a BaseController, with a small companion object for
 * the performance commands. The host owns that companion by value and hands out its address, and
 * both refer to the same controller. Neither owns the controller, so it has to outlive them.
 */
#pragma once
// The console's view of a plug-in instance: its BaseController.
#include "wrapperlib/Remote/ConsoleHost.h"

namespace Korvane::WrapperLib {

// A forward declaration is enough, since only references to the controller are held here; users of
// this header need not pull in its definition.
class BaseController;

// Host data key of one MIDI message and the record it carries.
inline constexpr int32_t kHostDataMidiMessage = 3;
// SetHostData passes this struct to the notifier as raw memory, so the order and types of its
// fields are part of what the receiver relies on.
struct MidiMessageRecord
{
    int32_t size = 0;
    // Borrowed, not owned: it points into the vector given to SetHostData.
    const uint8_t* bytes = nullptr;
};

// The console's "perf" command over the instance's performance recorder.
class ControllerConsolePerformance : public IConsolePerformance
{
public:
    explicit ControllerConsolePerformance(BaseController& controller) : mController(controller) {}
    void StartRecording(const std::string& name) override;
    void StopRecording() override;
    void Dump(const std::string& fileName, const PerformanceDumpOptions& options) override;
    void ClearNamedDataPoints() override;
    // The implementation ignores entry and looks the value up by name.
    bool GetNamedDataPointValue(const std::string& name, const std::string& entry, float& value) override;

private:
    BaseController& mController;
};

class ControllerConsoleHost : public IConsoleHost
{
public:
    // Both members are bound to the same controller, and neither can be rebound later.
    explicit ControllerConsoleHost(BaseController& controller) : mController(controller), mPerformance(controller) {}

    int32_t GetSlotInstrumentId(uint32_t slot) const override;
    float GetFloatParamValue(uint32_t id) override;
    void SetParamValue(int32_t source, uint32_t id, ParamValue& value) override;
    ParamValue GetParamValue(uint32_t id) override;
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override;
    bool GetMappedTarget(int32_t source, int32_t& target, std::size_t n) override;
    std::vector<int32_t> GetMappingSourceIds() override;
    bool HasStandaloneHost() const override;
    // With keepWithoutHost false, data sent while no host is attached is discarded.
    void SetHostData(int32_t key, const std::vector<uint8_t>& data, bool keepWithoutHost) override;
    // Null while the controller has no recorder.
    IConsolePerformance* GetPerformance() override;
    bool HasPresetManager() const override;
    // The browser over the preset database of the instance's presets folder.
    JuceKorvaneLib::IPresetBrowserController* GetPresetBrowserController() override;
    // Slot 0 is the whole preset, and parts count from 1. A slot beyond the parts gives nullopt.
    std::optional<std::pair<std::string, std::string>> GetPresetIdentity(uint32_t slot) override;
    bool IsLoadingPreset() override;
    void SetPresetTransition(uint32_t kind, bool waitForAsyncLoad) override;
    std::optional<EngineCacheTransition> GetEngineCacheTransition() override;
    JuceKorvaneLib::PresetData GetCurrentPresetData() override;
    bool SavePreset(const JuceKorvaneLib::PresetData& preset, int32_t slot, bool reselect) override;
    void AddUsageEvent(const std::string& category, const std::string& event, int32_t count) override;
    void ImportSysexPresets(const std::filesystem::path& path, std::vector<JuceKorvaneLib::PresetData>& presets,
                            const std::string& bank) override;
    bool ImportPresetArchive(const std::filesystem::path& path) override;
    std::optional<JuceKorvaneLib::PresetData> LoadPresetData(const JuceKorvaneLib::PresetDataId& id) override;
    PresetExportOutcome ExportPresets(const std::filesystem::path& path,
                                      std::vector<JuceKorvaneLib::PresetData>& presets) override;
    JuceKorvaneLib::DeclarativeUI::UIBuilder* GetUIBuilder() override;
    JuceKorvaneLib::DeclarativeUI::ViewComp* GetRootView() override;

private:
    BaseController& mController;
    // GetPerformance returns a pointer to this member, so that pointer must not be used after the
    // host is gone.
    ControllerConsolePerformance mPerformance;
};

} // namespace Korvane::WrapperLib
