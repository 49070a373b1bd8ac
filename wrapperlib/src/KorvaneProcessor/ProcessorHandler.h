#pragma once
// The plug-in's owner of one engine processor: creates it through the engine
// module's factory, initialises it (table of engine parameters by id and by
// name, copy of the engine's information record), sets up the sample rate and
// the rebufferizer, runs host blocks through the runner of the engine's
// interface version, and answers the engine's host callbacks.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "wrapperlib/KorvaneProcessor/Rebufferizer.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "basictools/SystemTools.h"
#include "interface/IProcessor.h"

namespace Korvane::WrapperLib {

class PreProcessorHandler;
}  // namespace Korvane::WrapperLib

namespace Korvane::JuceKorvaneLib::Performance {
class IPerformanceManager;
}

namespace Korvane::WrapperLib {

// FNV-1a over the four bytes of a 32-bit id.
struct EngineIdHash
{
    size_t operator()(uint32_t id) const noexcept
    {
        uint32_t h = 2166136261u;
        for (int i = 0; i < 4; ++i)
        {
            h ^= (id >> (8 * i)) & 0xffu;
            h *= 16777619u;
        }
        return h;
    }
};

using ParameterDescriptions = std::unordered_map<uint32_t, Processor::ParameterDescription, EngineIdHash>;
using ParameterIdsByName = std::unordered_map<std::string, uint32_t>;

struct ProcessorFactories
{
    std::unique_ptr<Processor::IProcessorFactory> preProcessor;
    std::unique_ptr<Processor::IProcessorFactory> processor;
};

// Loads the engine module at `path` into `library` and returns its
// factories; both null on any failure.
ProcessorFactories LoadProcessorFactories(SharedLibrary& library, const std::string& path);

class ProcessorHandler : public Processor::IProcessorHandler
{
    friend class MultiProcessorHandler;

public:
    static constexpr uint32_t kFeedbackBufferSize = 4096;
    static constexpr uint32_t kMaxEngineBlock = 4095;

    // `performance` (may be null) records the durations of the engine's
    // background loads.
    ProcessorHandler(std::string name, int32_t productId, Processor::IProcessorFactory* factory,
                     JuceKorvaneLib::Performance::IPerformanceManager* performance = nullptr);
    ~ProcessorHandler() override;
    ProcessorHandler(const ProcessorHandler&) = delete;
    ProcessorHandler& operator=(const ProcessorHandler&) = delete;

    // Engine callbacks.
    void Log(const char* text, int32_t type) override;
    void Dump(const void* data, uint64_t size) override;
    // The name `Dump` gives its file for a local time.
    static std::string DumpFileName(const std::tm& time);

    virtual void ResetRebufferizer();
    // Message thread, on an engine that no block runs: the engine computes
    // its first block ahead, so that the block in which it starts to play
    // already carries its sound (see Rebufferizer::Prime). False when the
    // engine failed that block; its delay line is then silent.
    bool PrimeRebufferizer();
    // Message thread, on an engine that no block has run since it was given
    // its values (which reset it: it acts on a reset in its next block, and
    // the notes that block carried would be lost): the engine settles in a
    // silent block, forgotten, before the next block it plays when that
    // block brings notes. Its set-up for processing and the start of a
    // render settle it as well.
    void SettleBeforeFirstBlock() { mSettleDue.store(true, std::memory_order_release); }
    // Audio thread, before a block: the silent block asked for above, when
    // the block brings `notes` (one without notes takes the reset itself).
    void SettleIfDue(bool notes);
    // Audio thread, at the first offline block after live ones (or after an
    // activation): a render starts from rest. The engine is reset through
    // its "Panic" control when it has one and settles in a silent block,
    // and its blocks start at the render's first sample, so that the
    // render's timing owes nothing to how many blocks ran before it.
    virtual void StartRender();
    virtual bool Initialize(bool legacyInformation);
    virtual const ParameterDescriptions& GetParameterDescriptions(int32_t processorTarget);
    virtual bool Process(Processor::KorvaneProcessData& data);
    virtual bool ProcessPreProcessor(Processor::KorvaneProcessData&) { return false; }
    virtual bool SetUpProcessing(const Processor::ProcessSetup& setup);
    virtual bool SetHostBufferSize(std::optional<uint32_t> size);
    virtual bool Terminate();
    virtual bool SetParameter(const ParamDescriptor& desc, float value);
    virtual bool GetParameter(uint32_t id, float* value);
    virtual bool SetParameterData(uint32_t id, const void* data, uint32_t* size);
    virtual bool GetParameterData(uint32_t id, void* data, uint32_t* size);
    virtual const Processor::InfoData& GetInfo() const { return mInfo; }
    virtual bool IsPreProcessorParameter(uint32_t) const { return false; }
    virtual bool SendParameterPacket(const Processor::ParameterPacket& packet);
    virtual std::optional<int32_t> FindPreProcessorParamId(const std::string&) const { return std::nullopt; }
    virtual void SetSharedParameter(int32_t preProcessorId, int32_t processorId);
    virtual bool IsPreProcessorActive() const { return false; }
    virtual int32_t GetPreProcessorValueCount(uint32_t) const { return 0; }
    virtual void SetPreProcessorHandler(PreProcessorHandler*) {}
    virtual void SetPreProcessorActive(bool) {}
    virtual void AddPreProcessorTransitionParameter(int32_t) {}
    virtual void AddTransitionTrigger(int32_t id);
    virtual const std::unordered_map<int32_t, int32_t>& GetSharedParameters() const { return mSharedParameters; }

    bool Init(Processor::IProcessor& processor, Rebufferizer& rebufferizer, uint32_t idOffset, bool legacyInformation,
              ParameterDescriptions& descriptions, ParameterIdsByName& idsByName);
    // An engine packet for a descriptor's normalized value; discrete values
    // are scaled through the descriptor's item list.
    bool CreateParameterPacket(const ParamDescriptor& desc, float value, Processor::ParameterPacket& packet);
    static bool ScaleParamValueToIProcessor(const ParamDescriptor& desc, float value, int32_t inProcessorValueNb,
                                            float* out);
    static float ScaleIProcessorValueToParam(const ParamDescriptor& desc, float value, int32_t inProcessorValueNb);
    std::optional<int32_t> FindParamId(const std::string& name) const;
    int32_t GetEngineValueCount(uint32_t id) const;
    bool IsTransitionTrigger(int32_t id) const { return mTransitionTriggers.count(id) != 0; }
    // Audio thread: whether the engine loads in the background. When a load
    // has just ended, its duration in milliseconds goes to `finishedMs` (left
    // alone otherwise); the caller reports it away from the audio thread.
    bool UpdateAsyncLoadState(int64_t& finishedMs);

    bool IsInitialised() const { return mInitialised; }
    bool HasProcessor() const { return mProcessor != nullptr; }
    Processor::IProcessor* GetProcessor() const { return mProcessor; }
    const std::string& GetName() const { return mName; }
    int32_t GetProductId() const { return mProductId; }
    JuceKorvaneLib::Performance::IPerformanceManager* GetPerformanceManager() const { return mPerformanceManager; }
    // The engine's own latency answer (interface 4 and later) or the record's
    // block size field.
    uint32_t GetLatencySamples() const;
    const std::vector<float*>& GetFeedbackBuffers() const { return mFeedbackPointers; }
    const Rebufferizer& GetRebufferizer() const { return mRebufferizer; }

protected:
    Processor::IProcessor* mProcessor = nullptr;
    std::string mName;
    int32_t mProductId = 0;
    JuceKorvaneLib::Performance::IPerformanceManager* mPerformanceManager = nullptr;
    ParameterDescriptions mDescriptions;
    ParameterIdsByName mIdsByName;
    bool mAllContinuous = true;
    bool mInitialised = false;
    Processor::InfoData mInfo{};
    Rebufferizer mRebufferizer;
    std::vector<std::vector<float>> mFeedbackBuffers;
    std::vector<float*> mFeedbackPointers;
    std::unordered_map<int32_t, int32_t> mSharedParameters;
    std::unordered_set<int32_t> mTransitionTriggers;
    int64_t mLoadStart = 0;
    bool mLoading = false;
    std::optional<uint32_t> mPanicIndex;
    // A silent block is due before the next one the engine plays.
    std::atomic<bool> mSettleDue{false};
};

// Builds a handler around the module's factories: a plain handler, or, for a
// module with a pre-processor factory, a multi-processor handler over the
// shared pre-processor handler (created in `sharedPre` when absent).
std::unique_ptr<ProcessorHandler> CreateProcessorHandler(const std::string& name, int32_t productId,
                                                         const ProcessorFactories& factories,
                                                         std::unique_ptr<PreProcessorHandler>& sharedPre,
                                                         JuceKorvaneLib::Performance::IPerformanceManager* performance = nullptr);

} // namespace Korvane::WrapperLib
