// Silent modules that take the place of the host-rate resampler and of the
// engine at the internal rate while those are not part of the build. They
// keep the root's id layout (2609 engine ids below the meters) so that every
// later id stays where it belongs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/ProcessContext.h"
#include "framework/Module.h"
#include "framework/ModuleContainer.h"
#include "framework/ModuleParam.h"

namespace Korvane::Processor {

class PlaceholderCore : public dsp::UnitModule {
public:
    static constexpr std::uint32_t kNumParams = 2609;

    PlaceholderCore() : dsp::UnitModule({}, MakeParams(), 2, 4) {}

    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(dsp::ProcessContext&) override { return true; }
    bool Process(dsp::ProcessContext& context) override
    {
        if (context.outputs == nullptr)
            return true;
        for (std::uint32_t c = 0; c < context.numOutputs; ++c) {
            if (context.outputs[c] != nullptr)
                std::memset(context.outputs[c], 0, sizeof(float) * context.numFrames);
        }
        return true;
    }

private:
    static std::vector<dsp::ModuleParam> MakeParams()
    {
        std::vector<dsp::ModuleParam> p;
        p.reserve(kNumParams);
        for (std::uint32_t i = 0; i < kNumParams; ++i)
            p.emplace_back("EngineParam_" + std::to_string(i));
        return p;
    }
};

// Runs its child at the host rate and block.
template <class T>
class PlaceholderResampler : public dsp::ModuleContainer<T> {
public:
    PlaceholderResampler() : dsp::ModuleContainer<T>({}, 2, 4) {}

    T& GetChildModule() noexcept { return this->template GetChild<0>(); }
    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(dsp::ProcessContext&) override { return true; }
    bool Process(dsp::ProcessContext& context) override
    {
        dsp::RunModule(GetChildModule(), context);
        return true;
    }
};

}  // namespace Korvane::Processor
