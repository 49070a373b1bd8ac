#pragma once
// Runs a single child at an integer multiple (the upsampling factor) of the
// module's own rate and block size: inputs are converted up, the child runs
// once on factor x block samples, outputs are converted back down.
//
// The converters and their buffers form one InternalUpDownSampler object,
// rebuilt whenever the factor or the filter family changes. In real time the
// rebuild runs on the worker of the module's ResourceManager while the output
// fades out and the child is parked (not run, not reset, its parameter changes
// held back): the worker builds the detached object and sizes the parked child
// for the raised rate. Installing the object and resetting the child (which
// reaches the child's notes and queues) happen in the activation, on the
// processing thread at a block boundary; the new object then fades in over
// 20 ms. The processing thread never waits.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "adapter/ProcessContext.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"
#include "resampling/RateConverter.h"
#include "resources/ResourceManager.h"

namespace Korvane::dsp {

template <class T>
class ModuleUpsampler : public ModuleContainer<T>
{
    using Base = ModuleContainer<T>;

public:
    static constexpr uint32_t kMaxInputs = 2;
    static constexpr uint32_t kMaxOutputs = 9;
    static constexpr uint32_t kNumParams = Base::kNumChildParams + 2;
    static constexpr uint32_t kFilterTypeIndex = 0;
    static constexpr uint32_t kUpsamplingFactorIndex = 1;
    static constexpr float kMarkerValue = 1.23456f;
    static constexpr uint32_t kLeadSlots = 4;

    enum PortKind : uint32_t
    {
        kUnused = 0,
        kControl = 1,
        kAudio = 2,
        kStep = 3,
        kRamp = 4,
    };

    using Manager = ResourceManager<48, 5>;

    // One set of converters and buffers for one rate, block, factor and
    // family. Never changed after construction.
    class InternalUpDownSampler
    {
    public:
        InternalUpDownSampler(float rate_, uint32_t block_, uint32_t factor_, uint32_t family_)
            : rate(rate_), block(block_), factor(factor_ < 1 ? 1 : factor_), family(family_)
        {
            const std::size_t high = static_cast<std::size_t>(factor) * block;
            for (auto& in : inputs) {
                in.assign(high + kLeadSlots, 0.0f);
                in[kLeadSlots - 1] = kMarkerValue;
            }
            sliceSize = RoundUpToMultipleOf4(static_cast<uint32_t>(high));
            outputs.assign(static_cast<std::size_t>(sliceSize) * kMaxOutputs, 0.0f);
            if (factor >= 2) {
                converters.reserve(kMaxOutputs);
                for (uint32_t i = 0; i < kMaxOutputs; ++i)
                    converters.emplace_back(factor, family, static_cast<uint32_t>(high));
            }
        }

        float* InputData(uint32_t i) noexcept { return inputs[i].data() + kLeadSlots; }
        float* Slice(uint32_t i) noexcept { return outputs.data() + static_cast<std::size_t>(i) * sliceSize; }

        float rate;
        uint32_t block;
        uint32_t factor;
        uint32_t family;
        std::array<AlignedFloatBuffer, kMaxInputs> inputs;
        AlignedFloatBuffer outputs;
        uint32_t sliceSize = 0;
        std::array<float, kMaxInputs> rampState{};
        std::vector<RateConverter> converters;
    };

    explicit ModuleUpsampler(std::string_view moduleName = {},
                             const std::array<uint32_t, kMaxInputs>& inputKinds_ = {kAudio, kAudio},
                             uint32_t marker0 = 0, uint32_t marker1 = 0,
                             const std::array<uint32_t, kMaxOutputs>& outputKinds_ = {kAudio, kAudio, kAudio, kAudio,
                                                                                       kAudio, kAudio, kAudio, kAudio,
                                                                                       kAudio})
        : Base(moduleName, kMaxInputs, kMaxOutputs)
        , inputKinds(inputKinds_)
        , markers{marker0, marker1}
        , outputKinds(outputKinds_)
    {
        std::vector<ModuleParam> own;
        own.emplace_back("Filter Type", 2u, 0.0f, 1.0f);
        own.emplace_back("Upsampling Factor", static_cast<uint32_t>(factorList.size()), 0.0f, 1.0f);
        this->AddParameters(std::move(own));
        pending.reserve(std::max<uint32_t>(Base::kNumChildParams, 1));
    }

    ~ModuleUpsampler() override
    {
        // The worker may be building an object that initialises our child.
        if (manager)
            manager->Stop();
    }

    T& GetChildModule() noexcept { return this->template GetChild<0>(); }

    // Replaces the factor list and re-declares "Upsampling Factor" with one
    // step per entry. Setup only.
    void SetFactorList(std::vector<uint32_t> factors)
    {
        if (factors.empty())
            factors.push_back(1);
        factorList = std::move(factors);
        this->additionalParams[kUpsamplingFactorIndex] =
            ModuleParam("Upsampling Factor", static_cast<uint32_t>(factorList.size()), 0.0f, 1.0f);
    }
    const std::vector<uint32_t>& GetFactorList() const noexcept { return factorList; }
    void SetAdaptive(bool value) noexcept { adaptive = value; }
    bool IsAdaptive() const noexcept { return adaptive; }
    bool IsEnabled() const noexcept { return enabled; }
    const InternalUpDownSampler* GetCurrent() const noexcept { return current.get(); }
    const SmootherSRL& GetFadeGain() const noexcept { return gain; }

    // Factor the child runs at, from the list entry and, when adaptive, the
    // module's own rate.
    uint32_t EffectiveFactor()
    {
        const float plain = this->additionalParams[kUpsamplingFactorIndex].GetPlainValue();
        long index = std::lround(plain);
        index = std::clamp<long>(index, 0, static_cast<long>(factorList.size()) - 1);
        uint32_t f = factorList[static_cast<std::size_t>(index)];
        if (adaptive) {
            if (moduleRate >= 352800.0f)
                f >>= 3;
            else if (moduleRate >= 176400.0f)
                f >>= 2;
            else if (moduleRate >= 88200.0f)
                f >>= 1;
        }
        return std::clamp<uint32_t>(f, 1, RateConverter::kMaxFactor);
    }

    uint32_t FilterFamily()
    {
        const float plain = this->additionalParams[kFilterTypeIndex].GetPlainValue();
        return plain >= 0.5f ? RateConverter::kFIR : RateConverter::kIIR;
    }

    void Init(float sampleRate, uint32_t blockSize) override
    {
        Prepare(sampleRate, blockSize);
        DoReset(true);
        this->wasReset = true;
        this->wasHardReset = true;
    }

    // While a rebuild is pending the worker may be sizing the parked child:
    // the child is left alone until the activation resets it anyway.
    void Reset(bool hard) override
    {
        if (enabled) {
            Base::Reset(hard);
            return;
        }
        DoReset(hard);
        this->wasReset = true;
        if (hard) {
            this->wasHardReset = true;
            this->additionalChanged = true;
        }
    }

    // Sizing the child belongs to this module's Prepare (at the raised rate).
    void PrepareTree(float sampleRate, uint32_t blockSize) override { Prepare(sampleRate, blockSize); }

    // The worker may be sizing our child (and the child's own upsamplers) for
    // a rebuild: stop and join it before the child is shut down, so the two
    // never touch the child at once.
    void Shutdown() override
    {
        if (manager)
            manager->Stop();
        Base::Shutdown();
    }

    void OnShutdown() override
    {
        if (manager)
            manager->Stop();
    }

    uint32_t GetLatency() override { return enabled ? latency : 1; }
    // Whether an activation changed the latency since the last call; clears
    // the mark.
    bool TakeLatencyChanged() noexcept { return std::exchange(latencyChanged, false); }

    bool SetParameterNormalized(uint32_t id, float value) override
    {
        if (id < Base::kNumChildParams && !enabled) {
            for (auto& p : pending) {
                if (p.first == id) {
                    p.second = value;
                    return true;
                }
            }
            if (pending.size() < pending.capacity())
                pending.emplace_back(id, value);
            return true;
        }
        return Base::SetParameterNormalized(id, value);
    }

    void Prepare(float sampleRate, uint32_t blockSize) override
    {
        if (manager) {
            manager->Stop();
            manager->ProcessMainQueue();
        }
        manager = std::make_unique<Manager>();
        enabled = true;
        // Child values that arrived while there was no object to hand them to
        // (before the first Prepare, or during a rebuild that Prepare cuts
        // short) are kept: the activation below applies them once the child
        // has been initialised, and then empties the list.
        moduleRate = sampleRate;
        block = blockSize;
        ramp.assign(std::max<uint32_t>(RoundUpToMultipleOf4(blockSize), 4), 0.0f);
        gain.sampleRate = sampleRate;
        gain.ticksPerUpdate = 1;
        gain.UpdateCoefficients();
        gain.ResetTo(1.0f);
        fadeRestart = false;
        // Size the child once for the largest factor of the list (the
        // adaptive flag only lowers factors), so that a child which keeps its
        // largest buffers never has to grow them in a real-time rebuild.
        uint32_t largest = 1;
        for (uint32_t f : factorList)
            largest = std::max(largest, std::min<uint32_t>(f, RateConverter::kMaxFactor));
        if (largest > 1)
            GetChildModule().PrepareTree(static_cast<float>(largest) * sampleRate, largest * blockSize);
        Rebuild(moduleRate, block, EffectiveFactor(), FilterFamily());
        manager->ProcessMainQueue();
    }

    void DoReset(bool) override
    {
        if (enabled && current) {
            for (auto& c : current->converters)
                c.ClearState();
            current->rampState = {};
        }
        gain.ResetTo(gain.target);
    }

    bool ProcessParams(ProcessContext& context) override
    {
        if (manager)
            manager->ProcessMainQueue();
        if (!enabled)
            return true;
        if (!this->additionalChangedFlags[kFilterTypeIndex] && !this->additionalChangedFlags[kUpsamplingFactorIndex]
            && !this->wasHardReset)
            return true;
        const uint32_t factor = EffectiveFactor();
        const uint32_t family = FilterFamily();
        if (current && current->factor == factor && current->family == family)
            return true;
        if (context.offline) {
            Rebuild(moduleRate, block, factor, family);
            manager->ProcessMainQueue();
        } else if (this->wasReset) {
            gain.ResetTo(0.0f);
        } else {
            gain.SetTarget(0.0f);
            fadeRestart = true;
        }
        return true;
    }

    bool Process(ProcessContext& context) override
    {
        if (!enabled || !current)
            return true;
        InternalUpDownSampler& obj = *current;
        const uint32_t L = obj.factor;
        // Never more frames than the buffers were built for.
        const uint32_t n = std::min(context.numFrames, obj.block);
        const uint32_t numIn = std::min(context.numInputs, kMaxInputs);
        const uint32_t numOut = std::min(context.numOutputs, kMaxOutputs);

        std::array<float*, kMaxInputs> childIn{};
        for (uint32_t i = 0; i < numIn; ++i) {
            const float* x = context.inputs != nullptr ? context.inputs[i] : nullptr;
            if (x == nullptr || inputKinds[i] == kUnused)
                continue;
            float* y = obj.InputData(i);
            ConvertUp(obj, i, x, y, n);
            childIn[i] = y;
        }

        std::array<float*, kMaxOutputs> childOut{};
        for (uint32_t i = 0; i < numOut; ++i)
            if (context.outputs != nullptr && context.outputs[i] != nullptr)
                childOut[i] = obj.Slice(i);

        ProcessContext child = context;
        child.inputs = childIn.data();
        child.numInputs = context.numInputs;
        child.outputs = childOut.data();
        child.numOutputs = context.numOutputs;
        child.numFrames = L * n;
        child.auxInputs = nullptr;
        child.auxOutputs = nullptr;
        child.numAuxInputs = 0;
        child.numAuxOutputs = 0;
        if (L > 1 && context.midiIn != nullptr) {
            midiCopy.count = std::min(context.midiIn->count, EngineMidiQueue::kCapacity);
            for (uint32_t e = 0; e < midiCopy.count; ++e) {
                midiCopy.events[e] = context.midiIn->events[e];
                midiCopy.events[e].sampleOffset *= static_cast<int32_t>(L);
            }
            child.midiIn = &midiCopy;
        }

        RunModule(GetChildModule(), child);

        // The audio outputs are decimated together (several channels side
        // by side, the same output as one by one).
        if (L >= 2) {
            std::array<RateConverter*, kMaxOutputs> down{};
            std::array<const float*, kMaxOutputs> downIn{};
            std::array<float*, kMaxOutputs> downOut{};
            uint32_t downCount = 0;
            for (uint32_t i = 0; i < numOut; ++i) {
                float* z = context.outputs != nullptr ? context.outputs[i] : nullptr;
                if (z == nullptr || outputKinds[i] != kAudio)
                    continue;
                down[downCount] = &obj.converters[i];
                downIn[downCount] = obj.Slice(i);
                downOut[downCount] = z;
                ++downCount;
            }
            RateConverter::DecimateChannels(down.data(), downIn.data(), downOut.data(), downCount, n);
        }
        for (uint32_t i = 0; i < numOut; ++i) {
            float* z = context.outputs != nullptr ? context.outputs[i] : nullptr;
            if (z == nullptr)
                continue;
            const float* u = obj.Slice(i);
            switch (outputKinds[i]) {
            case kAudio:
                if (L < 2)
                    std::memcpy(z, u, n * sizeof(float));
                break;
            case kControl:
                z[0] = u[0];
                break;
            case kStep:
            case kRamp:
                for (uint32_t k = 0; k < n; ++k)
                    z[k] = u[static_cast<std::size_t>(k) * L];
                break;
            default:
                break;
            }
        }

        if (L > 1 && context.midiOut != nullptr) {
            const uint32_t count = std::min(context.midiOut->count, EngineMidiQueue::kCapacity);
            for (uint32_t e = 0; e < count; ++e)
                context.midiOut->events[e].sampleOffset /= static_cast<int32_t>(L);
        }

        if (!(gain.target == 1.0f && gain.current == 1.0f) && n > 0) {
            const uint32_t rampLength = std::min<uint32_t>(RoundUpToMultipleOf4(n), static_cast<uint32_t>(ramp.size()));
            gain.ProcessBlock(ramp.data(), rampLength);
            for (uint32_t i = 0; i < numOut; ++i) {
                float* z = context.outputs != nullptr ? context.outputs[i] : nullptr;
                if (z == nullptr || outputKinds[i] != kAudio)
                    continue;
                for (uint32_t k = 0; k < n; ++k)
                    z[k] *= ramp[k];
            }
        }

        if (gain.target == 0.0f && gain.current == 0.0f) {
            enabled = false;
            const uint32_t factor = EffectiveFactor();
            const uint32_t family = FilterFamily();
            const float rate = moduleRate;
            const uint32_t frames = block;
            manager->PushToWorker([this, rate, frames, factor, family] { Rebuild(rate, frames, factor, family); });
        }
        return true;
    }

private:
    void ConvertUp(InternalUpDownSampler& obj, uint32_t i, const float* x, float* y, uint32_t n) noexcept
    {
        const uint32_t L = obj.factor;
        switch (inputKinds[i]) {
        case kAudio:
            if (L < 2)
                std::memcpy(y, x, n * sizeof(float));
            else
                obj.converters[i].Interpolate(x, y, n);
            break;
        case kControl:
            y[0] = x[0];
            break;
        case kStep:
            for (uint32_t k = 0; k < n; ++k)
                for (uint32_t j = 0; j < L; ++j)
                    y[static_cast<std::size_t>(k) * L + j] = x[k];
            break;
        case kRamp: {
            if (L == 1) {
                std::memcpy(y, x, n * sizeof(float));
                break;
            }
            if (L != 2 && L != 4 && L != 8 && L != 16)
                break;
            float p = obj.rampState[i];
            const float invL = 1.0f / static_cast<float>(L);
            for (uint32_t k = 0; k < n; ++k) {
                const float d = (x[k] - p) * invL;
                float v = p;
                for (uint32_t j = 0; j < L; ++j) {
                    y[static_cast<std::size_t>(k) * L + j] = v;
                    v += d;
                }
                p = x[k];
            }
            obj.rampState[i] = p;
            break;
        }
        default:
            break;
        }
    }

    // Builds the object for (factor, family) and sizes the child for it, on
    // the worker or at once. Touches nothing the processing thread uses: the
    // object is detached until the activation installs it, and the child is
    // parked (or the caller is the preparing thread).
    void Rebuild(float rate, uint32_t frames, uint32_t factor, uint32_t family)
    {
        auto obj = manager->template AddResource<InternalUpDownSampler>(rate, frames, factor, family);
        GetChildModule().PrepareTree(static_cast<float>(obj->factor) * rate, obj->factor * frames);
        if (!manager->PushToMain([this, obj] { Activate(obj); })) {
            // A full queue drops the activation; the module stays disabled
            // until the next Prepare.
        }
    }

    // Installs a built object and resets the child; runs on the processing
    // thread (or the preparing thread inside Prepare).
    void Activate(const std::shared_ptr<InternalUpDownSampler>& obj)
    {
        // Only drops the replaced object's reference: the worker frees it at
        // its next cycle.
        current = obj;
        enabled = true;
        this->Reset(true);
        for (const auto& p : pending)
            Base::SetParameterNormalized(p.first, p.second);
        pending.clear();
        if (fadeRestart) {
            gain.SetTarget(1.0f);
            fadeRestart = false;
        } else {
            gain.ResetTo(1.0f);
        }
        const uint32_t next = (current && !current->converters.empty()) ? current->converters[0].GetLatency() : 0;
        latencyChanged = latencyChanged || next != latency;
        latency = next;
    }

public:
    std::array<uint32_t, kMaxInputs> inputKinds;
    std::array<uint32_t, 2> markers;
    std::array<uint32_t, kMaxOutputs> outputKinds;

private:
    std::vector<uint32_t> factorList{2, 4, 6, 8};
    bool adaptive = false;
    float moduleRate = 48000.0f;
    uint32_t block = 0;
    bool enabled = false;
    bool fadeRestart = false;
    uint32_t latency = 0;
    bool latencyChanged = false;
    std::vector<std::pair<uint32_t, float>> pending;
    EngineMidiQueue midiCopy;
    SmootherSRL gain{0.02f, 1.0f};
    AlignedFloatBuffer ramp;
    std::unique_ptr<Manager> manager;
    std::shared_ptr<InternalUpDownSampler> current;
};

} // namespace Korvane::dsp
