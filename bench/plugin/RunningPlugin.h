// One instance of the plug-in loaded from a bundle with a stub engine set,
// started, set up for processing, active and processing: what every block
// benchmark of the plug-in begins with.
#pragma once

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"

namespace pluginbench {

class RunningPlugin {
public:
    // On failure the benchmark is told why and Ok() is false.
    RunningPlugin(benchmark::State& state, const std::string& bundleDir, const std::string& stubEngine,
                  double rate, int frames)
    {
        testhost::UseTempProgramData();
        testhost::SetStubEngine(stubEngine);
        const std::string bundle = testhost::FindBundle(bundleDir);
        mModule = std::make_unique<testhost::RawModule>(bundle);
        if (!mModule->Loaded()) {
            state.SkipWithError(("cannot load " + bundle + ": " + mModule->Error()).c_str());
            return;
        }
        const auto cid = testhost::ClassIdBytes("vroKVASIQrvVProc");
        mInstance = std::make_unique<testhost::RawInstance>(*mModule, cid.data());
        if (!mInstance->Start() || mInstance->SetupProcessing(rate, frames) != Steinberg::kResultOk) {
            state.SkipWithError("the plug-in did not start");
            return;
        }
        mInstance->SetActive(true);
        mInstance->SetProcessing(true);
        mOk = true;
    }

    ~RunningPlugin()
    {
        if (mOk)
            mInstance->SetActive(false);
        mInstance.reset(); // before the module it came from
        mModule.reset();
        testhost::SetStubEngine("");
    }

    RunningPlugin(const RunningPlugin&) = delete;
    RunningPlugin& operator=(const RunningPlugin&) = delete;

    bool Ok() const { return mOk; }
    testhost::RawInstance& Instance() { return *mInstance; }

private:
    std::unique_ptr<testhost::RawModule> mModule;
    std::unique_ptr<testhost::RawInstance> mInstance;
    bool mOk = false;
};

}  // namespace pluginbench
