#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace Korvane::JuceKorvaneLib {

namespace {

void UpperDriveLetter(std::string& text)
{
    if (text.size() >= 3 && text[1] == ':' && (text[2] == '\\' || text[2] == '/'))
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

}  // namespace

std::string GetNormalizedPath(const std::string& path, bool canonical)
{
    namespace fs = std::filesystem;
    std::string result = path;
    // A drive-letter text is not a path of this file system: only its letter
    // is normalised.
    const bool driveLetter = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    if (driveLetter) {
        // Never an existing path here: canonical resolution fails, the weak
        // form resolves "." and ".." in the text itself.
        if (!canonical) {
            std::string slashes = path;
            for (char& c : slashes)
                if (c == '\\')
                    c = '/';
            result = fs::path(slashes).lexically_normal().generic_string();
        }
    } else if (!path.empty()) {
        try {
            std::error_code error;
            const fs::path resolved = canonical ? fs::canonical(fs::absolute(path, error), error)
                                                : fs::weakly_canonical(fs::absolute(path, error), error);
            if (!error)
                result = resolved.generic_string();
        } catch (...) {
            result = path;
        }
    }
    UpperDriveLetter(result);
    return result;
}

}  // namespace Korvane::JuceKorvaneLib
