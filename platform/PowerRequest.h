#pragma once
// The power request that keeps the computer awake while a firmware update
// runs.
//
// On Linux the request is a sleep and idle inhibitor lock of the login manager
// (logind's Inhibit on the system bus, mode "block"): the lock is taken at the
// first request, held while the requests are renewed, and given back by the
// release. A system without a system bus or without a login manager has
// nothing that puts it to sleep on its own behalf, so a request there is met
// as it stands. Tests select a simulated manager.
#include <string>

namespace Korvane::Platform {

// Renews the request (system and display required); true on success.
bool RequestSystemAwake();
// Releases the request.
void ReleaseSystemAwake();
// Whether a lock is held now.
bool IsSystemAwakeHeld();

// A login manager of the tests' own, in place of the system's: it answers
// each request as told and counts the locks taken and given back.
struct SimulatedPowerManager
{
    bool refuse = false;
    int taken = 0;
    int released = 0;
};
// Null selects the system's login manager again.
void SetSimulatedPowerManager(SimulatedPowerManager* manager);

} // namespace Korvane::Platform
