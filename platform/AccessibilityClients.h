#pragma once
// Whether an assistive technology (a screen reader) is connected to the
// editor's accessibility interface, and the announcements it is handed.
//
// Linux decisions:
//  - The toolkit's Linux build offers no accessibility interface (no AT-SPI
//    bridge), so no client can connect to the editor: the query answers
//    false and an announcement reaches nobody.
//  - A test selects a simulated client instead (SetSimulatedAccessibilityClient):
//    active or not, it answers the query, and it keeps every announcement
//    handed to this layer, in order, also those posted while it is not
//    active (which a real system drops), so the test sees what was posted.
#include <string>
#include <vector>

namespace Korvane::Platform {

// True while a client listens to the editor's accessibility interface.
bool IsAccessibilityClientActive();

// Hands an announcement to the connected client (nothing when none is).
void PostAccessibilityAnnouncement(const std::string& text);

struct SimulatedAccessibilityClient
{
    bool active = false;
    // Every announcement posted while it was selected, in order.
    std::vector<std::string> posted;
};

// Installs `simulated` (not owned; null gives the system's answer back).
// Selected and read on the message thread.
void SetSimulatedAccessibilityClient(SimulatedAccessibilityClient* simulated);

} // namespace Korvane::Platform
