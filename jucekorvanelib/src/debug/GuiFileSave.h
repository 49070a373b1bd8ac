#pragma once
// Saving an edited component or style back into the GUI file it came from:
// the edited text must be one well-formed element, and the file changes only
// as a whole (written beside itself and renamed), so that a refused or failed
// save leaves it byte for byte as it was.
#include <string>

namespace Korvane::JuceKorvaneLib::Debug {

struct SaveResult
{
    bool saved = false;
    // Why nothing was saved (empty when saved).
    std::string message;
};

// Replaces, in the file at `path`, the element whose "title" equals that of
// the first element of `editedText`.
SaveResult SaveElementIntoGuiFile(const std::string& path, const std::string& editedText);

} // namespace Korvane::JuceKorvaneLib::Debug
