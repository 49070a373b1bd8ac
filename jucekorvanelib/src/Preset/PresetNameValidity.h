#pragma once
// Checks of a name that becomes a file or folder name of the presets tree
// (preset names, bank names), with the message shown for a refused name.
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib {

enum NameValidity : int32_t
{
    kNameValid = 0,
    kNameEmpty = 1,
    kNameSpaceAtEnds = 2,
    kNameDotAtEnds = 3,
    kNameReservedDevice = 4,
    kNameForbiddenCharacter = 5,
    kNameControlCharacter = 6,
};

// 0 when the name may be used, else one of the codes above.
int32_t GetNameValidity(const std::string& name);
// The user message for a refused name; `kind` names what is named ("preset",
// "bank").
std::string GetNameValidityMessage(int32_t validity, const std::string& kind);

} // namespace Korvane::JuceKorvaneLib
