// The jobs of all 512 slots over the virtual USB link to the simulated unit:
// reading every slot of the unit in full, and writing a backup of 512
// presets back to it. One iteration each: a job is seconds long.
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "InProcessTestSupport.h"
#include "MultiInstanceManagerImpl.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "hwstorage/CommandQueue.h"
#include "stubengine/ControllerRig.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace {

using namespace Korvane;
using namespace std::chrono_literals;

// Start must return true before OnQueue or browser is used. It brings up the unit, the controller
// in its rig and the synchronised link in turn, and gives up at the first step that fails.
struct Bench
{
    std::unique_ptr<UnitSim::Testing::UnitSimProcess> unit;
    Quirvel::QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    Quirvel::QuirvelPresetBrowserController* browser = nullptr;

    // Each benchmark has a unit of its own serial number.
    bool Start(const std::string& serial)
    {
        Quirvel::Testing::UseInProcessEnvironment();
        UnitSim::Testing::UnitSimProcess::Options options;
        options.productId = 0x0602;
        // The process id keeps two runs at the same time from sharing a serial number. The
        // connection id below is built from the same string, so the wait looks for this unit and
        // no other.
        options.serialNumber = serial + std::to_string(::getpid());
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<UnitSim::Testing::UnitSimProcess>(options);
        if (!unit->Start())
            return false;
        const Pansync::ConnectionId id{static_cast<uint16_t>(options.productId), options.serialNumber, Pansync::ConnectionType::USB};
        controller = new Quirvel::QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        if (!rig->Start(48000.0, 512))
            return false;
        browser = controller->FindPresetBrowserController();
        auto& manager = HwVstTools::MultiInstanceManagerImpl::GetInstance();
        if (browser == nullptr ||
            !TestSupport::WaitFor([&] { return manager.GetConnections().count(id) != 0; }, 10000ms))
            return false;
        // The connection is selected only once the manager lists it. An expired handle from
        // RequestConnection ends the start; synchronising then has up to 20 s.
        controller->SetCurrentConnection(id);
        if (manager.RequestConnection(controller, id).expired())
            return false;
        return TestSupport::WaitFor([&] { return browser->IsHardwareSynchronised(); }, 20000ms);
    }

    // Runs work as a command of the controller's queue while the calling thread blocks for its
    // result. False means that work returned false or that 600 s passed without a result.
    template <typename F>
    bool OnQueue(F work)
    {
        // A std::promise cannot be copied, so the lambda holds it through a shared pointer.
        auto promise = std::make_shared<std::promise<bool>>();
        auto future = promise->get_future();
        controller->GetCommandQueue().Add(
            "Bench", [promise, work](Quirvel::Hardware::CommandQueue&) { promise->set_value(work()); }, -100);
        // The timed wait comes first because get() alone would block without limit.
        return future.wait_for(600s) == std::future_status::ready && future.get();
    }

    ~Bench()
    {
        // The rig is taken down while the unit still runs. unit is null if Start was never called.
        rig.reset();
        if (unit)
            unit->Stop();
    }
};

void BM_ReadAll512Slots(benchmark::State& state)
{
    Bench bench;
    if (!bench.Start("QVHWREAD"))
    {
        state.SkipWithError("no synchronised unit");
        return;
    }
    for (auto _ : state)
        if (!bench.OnQueue([&] { return bench.browser->ReadAllSlots(false, {}); }))
            state.SkipWithError("the read failed");
}

void BM_WriteBackupOf512Presets(benchmark::State& state)
{
    Bench bench;
    if (!bench.Start("QVHWWRITE"))
    {
        state.SkipWithError("no synchronised unit");
        return;
    }
    Quirvel::HardwarePresetSet set;
    // Names count from 1 while slots count from 0: slot 0 holds "Bench 1". No two presets share a
    // name.
    for (uint16_t slot = 0; slot < Quirvel::kHardwareSlotCount; ++slot)
    {
        JuceKorvaneLib::PresetData preset = Quirvel::MakeInitPreset();
        preset.mId.mName = "Bench " + std::to_string(slot + 1);
        preset.mParameters["Osc1_Type"] = 0.1f;
        set.Set(slot, {preset, false});
    }
    // Saved before the loop, so only the write to the unit is timed.
    const auto bank = bench.browser->GetBankStore().SaveBank("Bench", set);
    if (!bank)
    {
        state.SkipWithError("the bank was not saved");
        return;
    }
    for (auto _ : state)
        if (!bench.OnQueue([&] { return bench.browser->WriteBankToUnit(*bank, {}); }))
            state.SkipWithError("the write failed");
}

} // namespace

// The job runs on the queue while the benchmark's thread just waits, so that thread's CPU time
// would say little; UseRealTime goes by elapsed time instead.
BENCHMARK(BM_ReadAll512Slots)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_WriteBackupOf512Presets)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
