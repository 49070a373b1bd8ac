// N identical copies ("clones") of one prototype module that look like one
// module with the prototype's parameter set: every parameter value sent to
// the cloner goes to all clones, while audio is processed per clone on its
// own slice of the channels (clone j gets input channels j*a .. j*a+a-1 and
// output channels j*b .. j*b+b-1, a and b being the prototype's maxima).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/Module.h"

namespace Korvane::engine {

namespace detail {
// Name the clones are built with: the prototype's own module name when the
// type declares one (static constexpr std::string_view kModuleName).
template <class T>
constexpr std::string_view CloneNameOf()
{
    if constexpr (requires { T::kModuleName; })
        return std::string_view(T::kModuleName);
    else
        return std::string_view{};
}
}  // namespace detail

// The two trailing arguments select nothing in this engine (both 0).
template <class T, std::size_t N, int Arg0 = 0, int Arg1 = 0>
class ModuleCloner : public dsp::Module {
public:
    static_assert(N >= 1, "a cloner holds at least one clone");
    static constexpr std::uint32_t kNumClones = static_cast<std::uint32_t>(N);
    // P: the prototype's parameter count.
    static constexpr std::uint32_t kNumParams = dsp::ParamCountOf<T>;

    explicit ModuleCloner(std::string_view moduleName = {}, std::string_view cloneName = detail::CloneNameOf<T>())
        : ModuleCloner(moduleName, cloneName, std::make_index_sequence<N>{})
    {
    }

    ModuleCloner(const ModuleCloner&) = delete;
    ModuleCloner& operator=(const ModuleCloner&) = delete;
    ~ModuleCloner() override = default;

    void Init(float sampleRate, std::uint32_t blockSize) override
    {
        for (auto& clone : clones)
            clone.Init(sampleRate, blockSize);
        Prepare(sampleRate, blockSize);
        DoReset(true);
        wasReset = true;
        wasHardReset = true;
    }

    void PrepareTree(float sampleRate, std::uint32_t blockSize) override
    {
        for (auto& clone : clones)
            clone.PrepareTree(sampleRate, blockSize);
        Prepare(sampleRate, blockSize);
    }

    void Shutdown() override
    {
        for (auto& clone : clones)
            clone.Shutdown();
    }

    void Reset(bool hard) override
    {
        for (auto& clone : clones)
            clone.Reset(hard);
        DoReset(hard);
        wasReset = true;
        if (hard)
            wasHardReset = true;
    }

    bool SetParameterNormalized(std::uint32_t id, float value) override
    {
        if (id >= params.size())
            return false;
        if (id < kNumParams) {
            for (auto& clone : clones)
                static_cast<void>(clone.SetParameterNormalized(id, value));
        }
        dsp::ModuleParam& mirror = params[id];
        paramChanged[id] = (paramChanged[id] != 0 || dsp::ValueDiffers(value, mirror.GetNormalizedValue())) ? 1 : 0;
        mirror.SetNormalizedValue(value);
        return true;
    }

    float GetParameterNormalized(std::uint32_t id) override { return params[id].GetNormalizedValue(); }

    void GetParameterName(std::uint32_t id, dsp::ParamNameWriter& writer) override
    {
        if (id >= kNumParams)
            return;
        if (!name.empty()) {
            writer.Append(name);
            writer.Append("_");
        }
        clones[0].GetParameterName(id, writer);
    }

    std::uint32_t GetLatency() override { return 0; }
    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(dsp::ProcessContext&) override { return true; }

    // The clones' own flags are not touched: each clone's flags are cleared
    // by RunModule when it runs.
    void SetParametersChanged(bool value) override
    {
        for (auto& flag : paramChanged)
            flag = value ? 1 : 0;
    }

    bool Process(dsp::ProcessContext& context) override { return ProcessClones(context); }

    bool SetParameterValue(std::uint32_t id, float value)
    {
        if (id >= params.size())
            return false;
        if (id < kNumParams) {
            for (auto& clone : clones)
                static_cast<void>(clone.SetParameterValue(id, value));
        }
        dsp::ModuleParam& mirror = params[id];
        bool changed = paramChanged[id] != 0;
        if (!changed) {
            mirror.RefreshPlainForCompare();
            changed = dsp::ValueDiffers(value, mirror.plainValue);
        }
        paramChanged[id] = changed ? 1 : 0;
        mirror.SetPlainValue(value);
        return true;
    }

    // Plain value of the mirror (the last value written through the cloner).
    float GetParameterValue(std::uint32_t id) { return params[id].GetPlainValue(); }
    dsp::ModuleParam* FindParam(std::uint32_t id) noexcept { return id < params.size() ? &params[id] : nullptr; }

    T& GetClone(std::size_t j) noexcept { return clones[j]; }
    const T& GetClone(std::size_t j) const noexcept { return clones[j]; }

    // Channels of one clone: the prototype's maxima.
    std::uint32_t CloneInputs() const noexcept { return clones[0].maxInputs; }
    std::uint32_t CloneOutputs() const noexcept { return clones[0].maxOutputs; }

    // Runs clone j with RunModule on its own slice of the context's channels.
    // Returns the clone's Process result, or false when it was not run.
    template <class Context>
    bool RunClone(std::size_t j, Context& context)
    {
        const std::uint32_t a = CloneInputs();
        const std::uint32_t b = CloneOutputs();
        Context sub = context;
        sub.inputs = context.inputs ? context.inputs + j * a : nullptr;
        sub.numInputs = a;
        sub.outputs = context.outputs ? context.outputs + j * b : nullptr;
        sub.numOutputs = b;
        return dsp::RunModule(clones[j], sub);
    }

    // --- fields after the Module base, in this order ---
    std::vector<dsp::ModuleParam> params;
    std::vector<std::uint8_t> paramChanged;
    std::array<T, N> clones;

private:
    template <std::size_t... I>
    ModuleCloner(std::string_view moduleName, std::string_view cloneName, std::index_sequence<I...>)
        : dsp::Module(moduleName, 0, 0),
          params(kNumParams, dsp::ModuleParam(std::string_view{})),
          paramChanged(kNumParams, 0),
          clones{{MakeClone<I>(cloneName)...}}
    {
        maxInputs = kNumClones * clones[0].maxInputs;
        maxOutputs = kNumClones * clones[0].maxOutputs;
        // The mirror takes the prototype's definitions and present values.
        for (std::uint32_t i = 0; i < kNumParams; ++i) {
            if (dsp::ModuleParam* source = clones[0].FindParam(i))
                params[i] = *source;
        }
    }

    template <std::size_t>
    static T MakeClone(std::string_view cloneName)
    {
        return T(cloneName);
    }

    template <class Context>
    bool ProcessClones(Context& context)
    {
        if (context.numInputs != maxInputs || context.numOutputs != maxOutputs)
            return false;
        bool all = true;
        for (std::size_t j = 0; j < N; ++j) {
            if (!RunClone(j, context))
                all = false;
        }
        return all;
    }
};

}  // namespace Korvane::engine
