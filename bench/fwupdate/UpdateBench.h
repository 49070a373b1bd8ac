#pragma once
// One firmware update of the simulated unit over the virtual USB link per
// iteration, timed as a whole (package read, digest checks, transfer and the
// updater's own steps), reported as bytes of the image per second.
#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <vector>

#include "PackageTestSupport.h"
#include "UnitUpdateSupport.h"

namespace Korvane::FwUpdate::Bench {

inline void RunUnitUpdate(benchmark::State& state, const UnitSim::Testing::UnitSimProcess::Options& options,
                          const std::vector<std::string>& unitCommands, const Testing::TestPackage& package,
                          size_t imageBytes)
{
    Testing::VirtualUsbFolder usb;
    Testing::UnitOnUsb link;
    bool started = link.StartUnit(options);
    for (const std::string& command : unitCommands)
        started = started && link.unit->CommandOk(command);
    if (!started)
    {
        state.SkipWithError("the simulated unit did not start");
        return;
    }
    Testing::TestKeyPair key;
    Testing::ScratchFolder scratch;
    const std::string path = (scratch / "update.zip").string();
    try
    {
        package.WriteZip(path, key);
    }
    catch (const std::exception& e)
    {
        state.SkipWithError(e.what());
        return;
    }
    Progression progression;
    KorvaneUpdater updater(&progression);
    updater.SetTrust(key.Trust());
    for (auto _ : state)
    {
        const Result r = link.Update(updater, path);
        if (!r.Ok())
        {
            state.SkipWithError(ResultText(r));
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * imageBytes));
}

} // namespace Korvane::FwUpdate::Bench
