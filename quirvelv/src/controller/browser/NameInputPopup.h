#pragma once
// The editor's text input popup ("TextInputPopup") set up for a name of the
// hardware browser (a backup, a slot's preset): its title, the pencil icon,
// the proposed text, at most 256 characters of the names' character set and
// a Cancel that only closes. The entered text, trimmed, goes to `accept`,
// whose answer true closes the popup (false keeps it open for another try).
#include <functional>
#include <string>

namespace Korvane::JuceKorvaneLib {
class TextInputPopup;
namespace DeclarativeUI {
class SShared;
}
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::Quirvel {

inline constexpr const char* kNameInputPopup = "TextInputPopup";
inline constexpr const char* kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
inline constexpr int kNameInputLength = 256;
inline constexpr const char* kNameInputIcon = "\xEE\xA7\xBE"; // U+E9FE, the pencil

// The popup of the build context (or of the editor shown), none without one.
JuceKorvaneLib::TextInputPopup* FindNameInputPopup(JuceKorvaneLib::DeclarativeUI::SShared* shared);

// Opens the popup; false (logged) when the GUI has none.
bool OpenNameInputPopup(JuceKorvaneLib::DeclarativeUI::SShared* shared, const std::string& title,
                        const std::string& text, std::function<bool(const std::string&)> accept);

} // namespace Korvane::Quirvel
