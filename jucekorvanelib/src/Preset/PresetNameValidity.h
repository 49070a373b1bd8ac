#pragma once
// The checks of a name the user typed for something that becomes a file or
// a database entry (presets, banks, playlists, songs, tags), with the
// sentence shown for a refused name; and, apart from them, the check of the
// characters that a file or folder name cannot hold, which every name that
// becomes one still runs.
#include <cstdint>
#include <string>

namespace Korvane::JuceKorvaneLib {

// The outcome of a check (its value is the code other parts pass around).
enum class NameValidity : int32_t
{
    Valid = 0,
    Empty = 1,
    SpaceAtEnd = 2,
    DotAtEnd = 3,
    Reserved = 4,
    // Set by callers only: the name is taken in their own store.
    AlreadyExists = 5,
};

// In this order: empty, a reserved device name of the system (the whole
// name, upper-cased with the global locale), a space or a dot as first or
// last character. No other character is refused here.
NameValidity GetNameValidity(const std::string& name);
// The user message for an outcome; `kind` names what is named ("preset",
// "bank", "Playlist", ...) and is inserted unchanged. A value outside the
// enumerators gives the general refusal.
std::string GetNameValidityMessage(NameValidity validity, const std::string& kind);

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
