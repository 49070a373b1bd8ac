#pragma once
// An engine for tests: copies its inputs to its outputs, records what it was
// given per engine block, and lets a test choose its information record.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "interface/IProcessor.h"

namespace Korvane::WrapperLib::Testing {

using namespace Processor;

struct FakeBlock
{
    std::vector<ParameterPacket> parameters;  // as set, with the block's parameter offsets
    std::vector<KorvaneMIDIPacket> midi;
    float tempo = 0.0f;
    float position = 0.0f;
    uint32_t syncOffset = 0;
    bool feedbackHanded = false;  // the block got feedback channels
    std::vector<float> inputHeads;  // the first sample of each input channel
    uint32_t midiBuses = 0;  // the MIDI output buses the block was given
};

// What the engine's oldest process call was given.
struct FakeLegacyBlock
{
    uint32_t offline = 0;
    float sampleRate = 0.0f;
    float tempo = 0.0f;
    uint32_t frames = 0, inputs = 0, outputs = 0, feedback = 0;
    uint32_t midi = 0, parameters = 0;
    bool silent = true;  // every input channel was zero
};

class FakeEngine : public IProcessor_V9
{
public:
    struct Config
    {
        int32_t inputs = 2;
        int32_t outputs = 2;
        int32_t feedback = 0;
        int32_t blockSize = 44;
        int32_t version = 9;
        std::vector<std::string> names{"A", "B", "C"};
        std::vector<uint32_t> ids;  // engine ids; default 0..n-1
        int32_t outputPackets = 0;  // output parameter packets per block
        float minRate = 44100.0f;
        float maxRate = 192000.0f;
        bool initOk = true;
        std::vector<uint64_t> dataSizes;  // per parameter: a data parameter's size (0: a value)
        bool acceptsData = false;  // takes (and records) the data set outside of blocks
        // Outputs this level on every channel instead of copying the inputs.
        std::optional<float> level;
        int32_t midiOutputBuses = 0;  // each block writes one note-on into every bus it is given
        // Called at each engine block, on the thread that runs it.
        std::function<void()> onProcess;
    };

    explicit FakeEngine(Config c) : IProcessor_V9(new Info_V6()), mConfig(std::move(c))
    {
        auto* info = static_cast<Info_V6*>(mInfo);
        info->mParameterNumber = static_cast<int32_t>(mConfig.names.size());
        info->mOutputNumber = mConfig.outputs;
        info->mInputNumber = mConfig.inputs;
        info->mAuxOutputNumber = mConfig.feedback;
        info->mBlockSize = mConfig.blockSize;
        info->mVersion = mConfig.version;
        info->mAuxInputNumber = 0;
        info->mMidiOutputInProcessData = 1;
        info->mMidiOutputBusNumber = mConfig.midiOutputBuses;
        info->mMinSampleRate = mConfig.minRate;
        info->mMaxSampleRate = mConfig.maxRate;
        mValues.assign(mConfig.names.size(), 0.5f);
        mOut.resize(static_cast<size_t>(std::max(mConfig.outputPackets, 0)));
    }

    bool SetupProcessing(const ProcessSetup* setup) override
    {
        mRate = setup->sampleRate;
        return true;
    }
    bool OnInitialize() override { return mConfig.initOk; }
    std::uint32_t GetParameterCount() override { return static_cast<uint32_t>(mConfig.names.size()); }
    bool GetParameter(std::uint32_t index, float* value) override
    {
        if (index >= mValues.size())
            return false;
        *value = mValues[index];
        return true;
    }
    bool SetParameter(std::uint32_t index, float value) override
    {
        if (index >= mValues.size())
            return false;
        mValues[index] = value;
        mCurrent.parameters.push_back(ParameterPacket{static_cast<int32_t>(index), 0, value});
        return true;
    }
    bool SetParameterData(std::uint32_t index, const void* data, std::uint32_t* size) override
    {
        if (!mConfig.acceptsData || data == nullptr || size == nullptr)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(data);
        dataSet.emplace_back(index, std::vector<uint8_t>(bytes, bytes + *size));
        return true;
    }
    bool GetParameterDescription(std::uint32_t index, ParameterDescription* d) override
    {
        if (index >= mConfig.names.size())
            return false;
        std::strncpy(d->name, mConfig.names[index].c_str(), sizeof d->name - 1);
        if (index < mConfig.dataSizes.size() && mConfig.dataSizes[index] != 0)
        {
            d->valueKind = ParameterDescription::kDataValue;
            d->dataSize = mConfig.dataSizes[index];
        }
        return true;
    }
    bool GetParameterInfo(std::uint32_t index, std::uint32_t* id, ParameterDescription* d) override
    {
        if (!GetParameterDescription(index, d))
            return false;
        *id = index < mConfig.ids.size() ? mConfig.ids[index] : index;
        return true;
    }
    bool PushMidiEvent(const KorvaneMIDIPacket* p) override
    {
        mCurrent.midi.push_back(*p);
        return true;
    }
    std::uint32_t GetPreferredBlockSize(float) override { return static_cast<uint32_t>(mConfig.blockSize); }
    bool ProcessV6(KorvaneProcessData* data) override { return Process(data); }
    bool ProcessLegacy(KorvaneProcessData* data) override
    {
        FakeLegacyBlock b;
        b.offline = data->transport.offline;
        b.sampleRate = data->transportV3.transport.sampleRate;
        b.tempo = data->transportV3.transport.tempo;
        b.frames = data->audio.numFrames;
        b.inputs = data->audio.numInputs;
        b.outputs = data->audio.numOutputs;
        b.feedback = data->auxOutput.count;
        b.midi = data->midiInput.count;
        b.parameters = data->parameterInput.count;
        for (uint32_t c = 0; c < b.inputs; ++c)
            for (uint32_t i = 0; i < b.frames; ++i)
                b.silent = b.silent && data->audio.inputs[c][i] == 0.0f;
        // The channels must be there to be written.
        for (uint32_t c = 0; c < b.outputs; ++c)
            std::fill(data->audio.outputs[c], data->audio.outputs[c] + b.frames, 0.0f);
        for (uint32_t c = 0; c < b.feedback; ++c)
            std::fill(data->auxOutput.channels[c], data->auxOutput.channels[c] + b.frames, 0.0f);
        legacyBlocks.push_back(b);
        return false;
    }
    bool Process(KorvaneProcessData* data) override
    {
        for (uint32_t c = 0; c < data->audio.numInputs; ++c)
            mCurrent.inputHeads.push_back(data->audio.numFrames > 0 ? data->audio.inputs[c][0] : 0.0f);
        for (uint32_t c = 0; c < data->audio.numOutputs; ++c)
            for (uint32_t i = 0; i < data->audio.numFrames; ++i)
                data->audio.outputs[c][i] = mConfig.level                 ? *mConfig.level
                                            : c < data->audio.numInputs ? data->audio.inputs[c][i]
                                                                        : 0.0f;
        if (mConfig.onProcess)
            mConfig.onProcess();
        mCurrent.tempo = data->transportV3.transport.tempo;
        mCurrent.position = data->transportV3.songPosition;
        mCurrent.syncOffset = data->sync.offset;
        mCurrent.feedbackHanded = data->auxOutput.channels != nullptr && data->auxOutput.count > 0;
        mCurrent.midiBuses = data->midiOutputBuses.buses != nullptr ? data->midiOutputBuses.count : 0;
        mBusEvents.resize(mCurrent.midiBuses);
        for (uint32_t b = 0; b < mCurrent.midiBuses; ++b)
        {
            // Like an engine, hand out events of its own.
            mBusEvents[b] = KorvaneMIDIPacket{0x90, static_cast<uint8_t>(40 + b), 100, 5, 3, 0};
            data->midiOutputBuses.buses[b]->events = &mBusEvents[b];
            data->midiOutputBuses.buses[b]->count = 1;
        }
        blocks.push_back(mCurrent);
        mCurrent = FakeBlock{};
        return true;
    }
    bool GetOutputParameterPackets(ParameterPacket** packets, std::int32_t* count) override
    {
        for (size_t i = 0; i < mOut.size(); ++i)
            mOut[i] = ParameterPacket{static_cast<int32_t>(i % mValues.size()), 0, 0.25f};
        *packets = mOut.empty() ? nullptr : mOut.data();
        *count = static_cast<int32_t>(mOut.size());
        return true;
    }
    Info_V6* GetInfoObjectV6() override { return static_cast<Info_V6*>(mInfo); }
    bool IsAsyncLoading() override { return asyncLoading; }
    void ReservedV7() override { ++backgroundLoadCalls; }
    void EnterCache() override { ++enterCacheCalls; }
    // The values set since the last block, in order.
    const std::vector<ParameterPacket>& PendingParameters() const { return mCurrent.parameters; }
    void ClearPending() { mCurrent = FakeBlock{}; }

    std::vector<FakeBlock> blocks;
    // The data set outside of blocks, in order: engine index and bytes.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> dataSet;
    std::vector<FakeLegacyBlock> legacyBlocks;
    // What the engine answers when asked whether it loads in the background.
    bool asyncLoading = false;
    // The calls that let the engine go on with its background load.
    int backgroundLoadCalls = 0;
    // The times the plug-in parked the engine in its cache.
    int enterCacheCalls = 0;
    float mRate = 0.0f;

private:
    Config mConfig;
    std::vector<float> mValues;
    std::vector<ParameterPacket> mOut;
    std::vector<KorvaneMIDIPacket> mBusEvents;
    FakeBlock mCurrent;
};

class FakeFactory : public IProcessorFactory
{
public:
    explicit FakeFactory(FakeEngine::Config c) : mConfig(std::move(c)) { std::strcpy(mNameText, "Fake"); }
    std::int32_t GetInterfaceVersion() override { return 9; }
    IProcessor* CreateProcessor() override
    {
        last = new FakeEngine(mConfig);
        return last;
    }
    FakeEngine* last = nullptr;

private:
    FakeEngine::Config mConfig;
};

} // namespace Korvane::WrapperLib::Testing
