#pragma once
// The questions the playlist views ask through the editor's shared popups: a
// name typed in the text-input popup (at most 32 characters of the name
// set) and a delete confirmation in the message popup. Each answers false,
// and asks nothing, when the GUI description has no such popup.
#include <functional>
#include <string>

#include "jucekorvanelib/dialogs/MessagePopup.h"

namespace Korvane::JuceKorvaneLib::PlaylistPopups {

inline constexpr const char* kNoBrowserController = "The preset Browser Controller hasn't been created yet";
inline constexpr int kMaxNameLength = 32;
inline constexpr const char* kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
inline constexpr const char* kRenameGlyph = "\xEE\xA7\xBE";  // U+E9FE
inline constexpr const char* kNewGlyph = "\xEE\xAC\xAB";     // U+EB2B

// `accept` gets the typed text and answers whether the popup closes; its
// "Cancel" only closes.
bool AskName(PopupsHelper& popups, const std::string& title, const std::string& glyph, const std::string& initial,
             std::function<bool(const std::string&)> accept);
// "Cancel" closes; "Ok" runs `confirmed` and closes.
bool AskDelete(PopupsHelper& popups, const std::string& message, std::function<void()> confirmed);
// The "Error" message with the model's text; nothing without a message popup.
void ShowError(PopupsHelper& popups, const std::string& text);

}  // namespace Korvane::JuceKorvaneLib::PlaylistPopups
