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
inline constexpr const char* kProductPanelTitles[] = {"Firmware Upgrade Latest",
                                                      "Firmware Upgrade Button",
                                                      "Newer Firmware Error Message",
                                                      "Older Firmware Error Message",
                                                      "FW Update Disable in DAWs Error Message",
                                                      "Firmware Latest Textbox",
                                                      "Firmware Version Textbox",
                                                      "Upgrade FW Window Title",
                                                      "Update Container"};

} // namespace Korvane::HwVstTools::UpdatePanelNames
