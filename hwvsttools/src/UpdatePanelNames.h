#pragma once
// The titles by which the firmware update panel finds its children, the
// signal and slot it declares, and the text of a missing child:
// kMissingChildHead + '"' + title + '"' + kMissingChildTail.
namespace Korvane::HwVstTools::UpdatePanelNames {

// The two children every update panel needs.
inline constexpr char kStatusBar[] = "Upgrade Status Bar";
inline constexpr char kInfoMessage[] = "Info Message";
inline constexpr char kResetMessageSlot[] = "ResetMessage";
inline constexpr char kUpdateAvailableSignal[] = "UpdateAvailable";

inline constexpr char kMissingChildHead[] = "Component ";
inline constexpr char kMissingChildTail[] = " must be child of FirmwareUpdaterComponent";

// The product panel's parts: the two buttons first, then the optional texts
// and the container of the update controls.
inline constexpr char kLatestButton[] = "Firmware Upgrade Latest";
inline constexpr char kFileButton[] = "Firmware Upgrade Button";
inline constexpr char kNewerMessage[] = "Newer Firmware Error Message";
inline constexpr char kOlderMessage[] = "Older Firmware Error Message";
inline constexpr char kHostMessage[] = "FW Update Disable in DAWs Error Message";
inline constexpr char kLatestText[] = "Firmware Latest Textbox";
inline constexpr char kVersionText[] = "Firmware Version Textbox";
inline constexpr char kWindowTitle[] = "Upgrade FW Window Title";
inline constexpr char kUpdateContainer[] = "Update Container";
inline constexpr const char* kProductPanelTitles[] = {kLatestButton, kFileButton,  kNewerMessage,
                                                      kOlderMessage, kHostMessage, kLatestText,
                                                      kVersionText,  kWindowTitle, kUpdateContainer};

} // namespace Korvane::HwVstTools::UpdatePanelNames
