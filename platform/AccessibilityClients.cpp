/*
 * Answers the query and takes announcements through one global pointer to a simulated client, null
 * by default.
 */
#include "platform/AccessibilityClients.h"

#include <atomic>

namespace Korvane::Platform {

namespace {
// Not owned, so it must be set back to null before the client it points to is destroyed.
std::atomic<SimulatedAccessibilityClient*> gSimulatedClient{nullptr};
} // namespace

bool IsAccessibilityClientActive()
{
    const SimulatedAccessibilityClient* simulated = gSimulatedClient.load();
    return simulated != nullptr && simulated->active;
}

void PostAccessibilityAnnouncement(const std::string& text)
{
    SimulatedAccessibilityClient* simulated = gSimulatedClient.load();
    if (simulated != nullptr)
        simulated->posted.push_back(text);
}

void SetSimulatedAccessibilityClient(SimulatedAccessibilityClient* simulated) { gSimulatedClient.store(simulated); }

} // namespace Korvane::Platform
