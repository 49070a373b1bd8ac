#include "Console.h"

#include <atomic>

namespace Korvane::Platform {

namespace {
std::atomic<SimulatedConsole*> gSimulatedConsole{nullptr};
} // namespace

void SetSimulatedConsole(SimulatedConsole* console)
{
    gSimulatedConsole.store(console);
}

bool AttachConsole()
{
    SimulatedConsole* sim = gSimulatedConsole.load();
    if (sim == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(sim->lock);
    ++sim->attaches;
    return sim->attachSucceeds;
}

void ReleaseConsole()
{
    if (SimulatedConsole* sim = gSimulatedConsole.load())
    {
        std::lock_guard<std::mutex> guard(sim->lock);
        ++sim->releases;
    }
}

void DebugOutput(std::string_view text)
{
    if (SimulatedConsole* sim = gSimulatedConsole.load())
    {
        std::lock_guard<std::mutex> guard(sim->lock);
        sim->debugTexts.emplace_back(text);
    }
}

void SetUtf8Output()
{
    if (SimulatedConsole* sim = gSimulatedConsole.load())
    {
        std::lock_guard<std::mutex> guard(sim->lock);
        ++sim->utf8Switches;
    }
}

} // namespace Korvane::Platform
