#pragma once
// Handlers for an engine module that also exports a pre-processor factory.
// The pre-processor runs next to the main processor with a second set of
// engine parameters, numbered from the main processor's parameter count M.
// One pre-processor handler is shared by all the multi-processor handlers of
// a processors manager; one of them at a time is active for it. While a
// multi-processor handler is inactive, values for the pre-processor wait and
// are delivered on activation, framed by the pre-processor's "PresetLoading".
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"

namespace Korvane::WrapperLib {

class PreProcessorHandler : public ProcessorHandler
{
public:
    using ProcessorHandler::ProcessorHandler;

    bool Initialize(bool legacyInformation) override;
    bool ProcessPreProcessor(Processor::KorvaneProcessData& data) override { return Process(data); }
    bool SetParameter(const ParamDescriptor& desc, float value) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterData(uint32_t id, void* data, uint32_t* size) override;
    bool IsPreProcessorParameter(uint32_t id) const override { return id >= mIdOffset; }
    bool SendParameterPacket(const Processor::ParameterPacket& packet) override;
    std::optional<int32_t> FindPreProcessorParamId(const std::string& name) const override { return FindParamId(name); }
    int32_t GetPreProcessorValueCount(uint32_t id) const override { return GetEngineValueCount(id); }

    uint32_t mIdOffset = 0;
    std::optional<int32_t> mPresetLoadingId;

    friend class MultiProcessorHandler;
};

class MultiProcessorHandler : public ProcessorHandler
{
public:
    MultiProcessorHandler(std::string name, int32_t productId, Processor::IProcessorFactory* factory,
                          JuceKorvaneLib::Performance::IPerformanceManager* performance = nullptr)
        : ProcessorHandler(std::move(name), productId, factory, performance)
    {
    }

    void ResetRebufferizer() override;
    void StartRender() override;
    bool Initialize(bool legacyInformation) override;
    const ParameterDescriptions& GetParameterDescriptions(int32_t processorTarget) override;
    bool ProcessPreProcessor(Processor::KorvaneProcessData& data) override;
    bool SetUpProcessing(const Processor::ProcessSetup& setup) override;
    bool SetHostBufferSize(std::optional<uint32_t> size) override;
    bool Terminate() override;
    bool SetParameter(const ParamDescriptor& desc, float value) override;
    bool GetParameter(uint32_t id, float* value) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterData(uint32_t id, void* data, uint32_t* size) override;
    bool IsPreProcessorParameter(uint32_t id) const override { return id >= MainCount(); }
    bool SendParameterPacket(const Processor::ParameterPacket& packet) override;
    std::optional<int32_t> FindPreProcessorParamId(const std::string& name) const override;
    void SetSharedParameter(int32_t preProcessorId, int32_t processorId) override;
    bool IsPreProcessorActive() const override { return mActive; }
    int32_t GetPreProcessorValueCount(uint32_t id) const override;
    void SetPreProcessorHandler(PreProcessorHandler* handler) override { mPre = handler; }
    void SetPreProcessorActive(bool on) override;
    void AddPreProcessorTransitionParameter(int32_t id) override { mTransitionParameters.insert(id); }
    void AddTransitionTrigger(int32_t id) override;
    const std::unordered_map<int32_t, int32_t>& GetSharedParameters() const override;

    size_t GetPendingValueCount() const { return mPendingValues.size(); }

private:
    uint32_t MainCount() const { return static_cast<uint32_t>(mDescriptions.size()); }
    bool SendToPre(uint32_t id, float value);

    // The values that wait for the activation, the last one per id. Flat
    // lists with room for every pre-processor parameter (reserved at
    // `Initialize`): the audio thread adds, replaces and hands them over
    // (an engine swap activates the new engine) without touching the heap.
    struct PendingData
    {
        const void* data;
        uint32_t size;
    };
    template <typename T>
    using PendingList = std::vector<std::pair<uint32_t, T>>;
    template <typename T>
    static void SetPending(PendingList<T>& list, uint32_t id, T value);
    template <typename T>
    static void ErasePending(PendingList<T>& list, uint32_t id);

    PreProcessorHandler* mPre = nullptr;
    bool mActive = false;
    PendingList<float> mPendingValues;
    PendingList<PendingData> mPendingData;
    ParameterDescriptions mEmptyDescriptions;
    std::unordered_set<int32_t> mTransitionParameters;
};

} // namespace Korvane::WrapperLib
