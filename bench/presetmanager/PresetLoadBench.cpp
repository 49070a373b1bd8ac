// Time from an asynchronous preset-load request to the new sound: the
// request goes to the controller's preset loader, which reads the file and
// applies its values on its worker (Step 1), then hands the rest to the
// message thread (Step 2: the slot fades out and the values reach the
// engine, or, on the swap road, a prepared engine with the values takes
// over; the preset becomes current). A host audio thread runs meanwhile, so
// the fade and the swap are answered as in a real session. Two preset files
// are loaded in turn. Argument 0: the fade road; 1: the swap road.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/PresetData.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "stubengine/ControllerRig.h"
#include "testhost/TestEnv.h"

namespace {

using Korvane::WrapperLib::PresetManager;
using Korvane::JuceKorvaneLib::PresetData;
using Korvane::JuceKorvaneLib::PresetLoadRequest;
namespace fs = std::filesystem;

constexpr int32_t kBlock = 256;

// The host's audio thread: 256-sample blocks at about the pace of 48 kHz.
class AudioThread
{
public:
    explicit AudioThread(stubengine::ControllerRig& rig)
        : mThread([this, &rig] {
              while (!mStop.load())
              {
                  rig.Process(kBlock);
                  std::this_thread::sleep_for(std::chrono::microseconds(5000));
              }
          })
    {
    }
    ~AudioThread()
    {
        mStop = true;
        mThread.join();
    }

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// Asked on the message thread, where Step 2 runs: is `path` the current
// preset with no Step 2 left to run? Empty when the message thread did not
// answer in time.
std::optional<bool> IsLoaded(PresetManager& manager, const std::wstring& path)
{
    auto answer = std::make_shared<std::promise<bool>>();
    auto future = answer->get_future();
    juce::MessageManager::callAsync([&manager, path, answer] {
        answer->set_value(manager.GetCurrentPath() == path && !manager.IsStep2Pending() && !manager.IsStep2Running());
    });
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

// Writes a copy of the current preset under `name`, with `value` in its
// first parameter, and returns its path.
std::wstring WritePreset(const PresetData& base, const fs::path& folder, const std::string& name, float value)
{
    PresetData preset = base;
    preset.mId.mName = name;
    preset.mId.mPack = "Bench";
    if (!preset.mParameters.empty())
        preset.mParameters.begin()->second = value;
    const fs::path path = folder / name;
    return PresetData::WritePresetFile(path, preset) ? path.wstring() : std::wstring();
}

void BM_PresetLoadToNewSound(benchmark::State& state)
{
    testhost::UseTempProgramData();
    testhost::SetStubEngine("mode=constant;value=0.25;block=256");
    stubengine::ControllerRig rig;
    if (!rig.Start(48000.0, kBlock))
    {
        state.SkipWithError("the controller did not start");
        return;
    }
    PresetManager* manager = rig.Controller().GetPresetManager();
    if (manager == nullptr || manager->GetPresetLoader() == nullptr)
    {
        state.SkipWithError("no preset manager");
        return;
    }
    if (state.range(0) == 1)
    {
        rig.Controller().ConfigureEngineCache(1, 2, 2);
        rig.Controller().GetProcessorsManager()->SetTransitionKind(1);
        if (!manager->IsSwapRoad())
        {
            state.SkipWithError("the swap road is not on");
            return;
        }
    }
    const fs::path folder = testhost::MakeTempFolder("presetload");
    const PresetData base = rig.Controller().GetCurrentPresetData();
    const std::wstring paths[2] = {WritePreset(base, folder, "Bench A", 0.2f), WritePreset(base, folder, "Bench B", 0.8f)};
    if (paths[0].empty() || paths[1].empty())
    {
        state.SkipWithError("the preset files could not be written");
        return;
    }

    AudioThread audio(rig);
    size_t next = 0;
    for (auto _ : state)
    {
        PresetLoadRequest request;
        request.path = paths[next];
        request.slot = 0;
        request.setIndex = 1; // asynchronous: read and Step 1 on the loader's worker
        manager->RequestPresetLoad(request);
        for (;;)
        {
            const std::optional<bool> loaded = IsLoaded(*manager, paths[next]);
            if (!loaded)
            {
                state.SkipWithError("the message thread does not answer");
                return;
            }
            if (*loaded)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations());
    // The last preset's values are the live ones: the loads were real.
    const PresetData live = rig.Controller().GetCurrentPresetData();
    const float expected = next == 1 ? 0.2f : 0.8f;
    if (live.mId.mName != (next == 1 ? "Bench A" : "Bench B") || live.mParameters.empty() ||
        std::abs(live.mParameters.begin()->second - expected) > 1e-3f)
        state.SkipWithError("the loaded preset's values are not the live ones");
    state.counters["live_value"] = live.mParameters.empty() ? -1.0 : live.mParameters.begin()->second;
}

BENCHMARK(BM_PresetLoadToNewSound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
