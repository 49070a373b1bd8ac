#pragma once
// The words of the hardware parameter sync: the commands exchanged with the
// unit's application over the remote-command channel, the sync-protocol
// version this plug-in speaks, and the instrument's control parameters the
// link looks up by name when it starts (in that order).
namespace Korvane::HwVstTools::SyncNames {

inline constexpr char kPing[] = "[sync].Ping";
inline constexpr char kPong[] = "[sync].Pong";
inline constexpr char kVersionRequest[] = "[sync].VersionRequest";
// First word of the answer; the second is the sender's version.
inline constexpr char kVersionResponse[] = "[sync].VersionResponse";
inline constexpr char kInterfaceVersion[] = "1.5.0";

inline constexpr const char* kControlNames[] = {"Instance State", "Sync Instance", "SyncAttemptInProgress",
                                                "FW Update State", "Sync Mode"};

} // namespace Korvane::HwVstTools::SyncNames
