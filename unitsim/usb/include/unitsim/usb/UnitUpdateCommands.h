#pragma once
// The simulated unit's update commands, run for the host over the device
// protocol ("[dfu]." commands):
//   checkhash H        exit 0 when the unit needs the image of SHA-256 H,
//                      1 when its active firmware is that image, 2 when H
//                      is no SHA-256 text
//   pre_image_update / post_image_update COUNT NUMBER PATH 0   noted (the
//                      host's PATH of the image included)
//   install            installs the image last uploaded into the update
//                      location, telling "Progression:<fraction>" lines
//                      while it runs: an image of the unit's own form is
//                      staged (active from the next restart), a ".cbf"
//                      content file is kept; anything else exits 3
//   set_progression L1 ... L6   the six lines of the unit's display
//   set_master_vers V  the version of the installed package
//   reset_fw_from_dfu  noted
//   reboot             the unit restarts shortly after answering
//   rebootloader       the unit restarts into its processor's loader
//
// Control commands: "update-state" (counters, installs ended, display,
// version),
// "update-install-ms MS" (how long an install runs), "update-install-exit N"
// (the next installs fail with that exit code; 0 clears it).
#include <memory>

namespace Korvane::UnitSim {

class UnitSimulator;
class UnitProtocolService;
class UnitUsbSide;
struct UnitConfig;

class UnitUpdateCommands;

// Adds the commands to the services and their controls to the unit; the
// caller keeps the result alive as long as the services run.
std::shared_ptr<UnitUpdateCommands> RegisterUpdateCommands(UnitSimulator& unit, UnitProtocolService& services,
                                                           UnitUsbSide& usb, const UnitConfig& config);

} // namespace Korvane::UnitSim
