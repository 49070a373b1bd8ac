// Small modules used by the framework tests.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/DigitalPPM.h"
#include "framework/ModuleContainer.h"

namespace fwtest {

using namespace Korvane::dsp;

// A leaf with three parameters that records what its parameter pass saw.
class TestLeaf : public UnitModule {
public:
    // Must equal the number of AppendParameter calls in the constructor: the parameter ids of the
    // containers below count on three per leaf.
    static constexpr std::uint32_t kNumParams = 3;

    explicit TestLeaf(std::string_view moduleName = {}, std::uint32_t inputs = 2, std::uint32_t outputs = 2)
        : UnitModule(moduleName, {}, inputs, outputs)
    {
        AppendParameter(ModuleParam("A"));
        AppendParameter(ModuleParam("B", 4, 0.0f, 1.0f));
        AppendParameter(ModuleParam("C", 1, -1.0f, 1.0f, 1.0f));
    }

    void Prepare(float sampleRate, std::uint32_t blockSize) override
    {
        ++prepareCount;
        preparedRate = sampleRate;
        preparedBlock = blockSize;
    }
    void DoReset(bool hard) override
    {
        ++resetCount;
        lastResetHard = hard;
    }
    bool ProcessParams(ProcessContext&) override
    {
        ++processParamsCount;
        // Cleared first, so the vector describes the latest pass only, with entry i for parameter
        // i.
        seenChanged.clear();
        for (std::uint32_t i = 0; i < kNumParams; ++i)
            seenChanged.push_back(IsParamChanged(i));
        return acceptParams;
    }
    bool Process(ProcessContext& context) override
    {
        ++processCount;
        // Only the channel array pointers are kept, not the samples. They are valid as long as the
        // caller's arrays live, and a caller such as ModuleResampler rewrites its arrays between
        // blocks.
        lastInputs = context.inputs;
        lastOutputs = context.outputs;
        lastNumInputs = context.numInputs;
        lastNumOutputs = context.numOutputs;
        return processResult;
    }
    void Shutdown() override { ++shutdownCount; }

    int prepareCount = 0;
    float preparedRate = 0.0f;
    std::uint32_t preparedBlock = 0;
    int resetCount = 0;
    bool lastResetHard = false;
    int processParamsCount = 0;
    int processCount = 0;
    int shutdownCount = 0;
    bool acceptParams = true;
    bool processResult = true;
    std::vector<bool> seenChanged;
    float** lastInputs = nullptr;
    float** lastOutputs = nullptr;
    std::uint32_t lastNumInputs = 0;
    std::uint32_t lastNumOutputs = 0;
};

// Runs its children with RunModule in order.
template <class... Children>
class TestContainer : public ModuleContainer<Children...> {
public:
    using Base = ModuleContainer<Children...>;
    using Base::Base;

    void Prepare(float sampleRate, std::uint32_t blockSize) override
    {
        ++prepareCount;
        preparedRate = sampleRate;
    }
    void DoReset(bool hard) override { ++resetCount; }
    bool ProcessParams(ProcessContext&) override { return true; }
    bool Process(ProcessContext& context) override
    {
        bool ok = true;
        // RunModule stands left of && so that a failed child does not stop the later ones from
        // running; the result is still false if one of them failed.
        this->ForEachChild([&](auto& child) { ok = RunModule(child, context) && ok; });
        return ok;
    }
    void OnShutdown() override
    {
        // The container's name is appended, so the log gives the order in which containers shut
        // down.
        shutdownLog->push_back(this->name);
    }

    int prepareCount = 0;
    float preparedRate = 0.0f;
    int resetCount = 0;
    // Starts out at this container's own log. Pointing several containers at one vector records
    // their order relative to each other; that vector is not owned and must outlive the shutdown
    // calls.
    std::vector<std::string>* shutdownLog = &ownLog;
    std::vector<std::string> ownLog;
};

// Inner: two leaves (ids 0-2 and 3-5) and two additional parameters (6, 7).
class Inner : public TestContainer<TestLeaf, TestLeaf> {
public:
    // 2 leaves x 3 + 2 = 8. The 2 must match the entries made by MakeAdditional, or the ids of
    // whatever follows Inner in a parent shift.
    static constexpr std::uint32_t kNumParams = kNumChildParams + 2;

    explicit Inner(std::string_view moduleName = "Inner", std::string_view leafName = "Leaf")
        : TestContainer(kChildArgs, moduleName, 2, 2, MakeAdditional(), std::make_tuple(leafName),
                        std::make_tuple(std::string_view{}))
    {
        // Ids 0 and 3 are parameter "A" of the first and the second leaf.
        SetTargets(0, {0, 3});
    }

    // Static because it is called for a base constructor argument, before the object's own part
    // exists. The order of the entries fixes their ids.
    static std::vector<ModuleParam> MakeAdditional()
    {
        std::vector<ModuleParam> v;
        v.emplace_back("Both");
        v.emplace_back("Gain", 1, -60.0f, 0.0f, 1.0f);
        return v;
    }
};

// Root: a leaf (0-2), Inner (3-10), a one-channel meter (11), then three
// additional parameters (12-14).
class Root : public TestContainer<TestLeaf, Inner, DigitalPPMN<1>> {
public:
    // 3 + 8 + 1 child parameters make 12, so the three additional ones bring the total to 15.
    static constexpr std::uint32_t kNumParams = kNumChildParams + 3;

    // Each tuple holds one child's constructor arguments, in child order. The empty ones leave the
    // defaults, so the nested container is called "Inner" and its first leaf "Leaf".
    Root()
        : TestContainer(kChildArgs, "", 0, 2, MakeAdditional(), std::tuple<>{}, std::tuple<>{},
                        std::make_tuple(std::string_view("MasterVuL")))
    {
    }

    static std::vector<ModuleParam> MakeAdditional()
    {
        std::vector<ModuleParam> v;
        v.emplace_back("X");
        v.emplace_back("Y");
        v.emplace_back("Z");
        return v;
    }
};

}  // namespace fwtest
