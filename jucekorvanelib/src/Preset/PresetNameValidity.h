#pragma once
// The checks of a name the user typed for something that becomes a file or
// a database entry (presets, banks, playlists, songs, tags), with the
// sentence shown for a refused name; and, apart from them, the check of the
// characters that a file or folder name cannot hold, which every name that
// becomes one still runs.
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
    // Set by callers only: the name is taken in their own store.
    kNameAlreadyExists = 5,
};

// In this order: empty, a reserved device name of the system (the whole
// name, upper-cased with the global locale), a space or a dot as first or
// last character. No other character is refused here.
int32_t GetNameValidity(const std::string& name);
// The user message for an outcome; `kind` names what is named ("preset",
// "bank", "Playlist", ...) and is inserted unchanged.
std::string GetNameValidityMessage(int32_t validity, const std::string& kind);

enum FileNameCharacters : int32_t
{
    kFileNameCharactersValid = 0,
    // A path separator or one of < > : " | ? *
    kFileNameForbiddenCharacter = 1,
    kFileNameControlCharacter = 2,
};

int32_t CheckFileNameCharacters(const std::string& name);
// Empty for kFileNameCharactersValid.
std::string GetFileNameCharactersMessage(int32_t result, const std::string& kind);

} // namespace Korvane::JuceKorvaneLib
