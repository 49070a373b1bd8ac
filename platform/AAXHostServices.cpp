/*
 * Keeps two module-wide atomics, the host's services pointer and the live-object count, which can
 * be read without a lock.
 */
#include "AAXHostServices.h"

#include <atomic>

namespace AAX {

namespace {
std::atomic<AAX_IHostServices*> gHostServices{nullptr};
std::atomic<int32_t> gLiveObjects{0};
} // namespace

void AddLiveObject(int32_t delta)
{
    gLiveObjects.fetch_add(delta);
}

int32_t LiveObjects()
{
    return gLiveObjects.load();
}

void SetHostServices(AAX_IHostServices* services)
{
    gHostServices.store(services, std::memory_order_release);
}

AAX_IHostServices* GetHostServices()
{
    return gHostServices.load(std::memory_order_acquire);
}

void ReportAssertion(const char* file, int32_t line, const char* note)
{
    // One load serves both the null test and the call, so a concurrent SetHostServices(nullptr)
    // cannot turn the tested pointer into null.
    if (AAX_IHostServices* services = GetHostServices())
        services->HandleAssertFailure(file, line, note, 1);
}

} // namespace AAX
