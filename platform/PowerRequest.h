#pragma once
// The power request that keeps the computer awake while a firmware update
// runs.
//
// Linux decision: there is no system-wide request to renew; both calls do
// nothing and report success, so the updater's renewal loop runs unchanged.
namespace Korvane::Platform {

// Renews the request (system and display required); true on success.
bool RequestSystemAwake();
// Releases the request.
void ReleaseSystemAwake();

} // namespace Korvane::Platform
