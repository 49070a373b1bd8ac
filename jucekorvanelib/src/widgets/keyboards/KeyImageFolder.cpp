/*
 * Resolves an image path to a folder on disk, lists what that folder holds and parses numbers
 * found in names. Absolute paths are tested directly, while relative ones go through the resources
 * search list, which also supplies the root. Failure comes back as an empty folder, an empty list
 * or nullopt rather than an exception raised here, so callers must test for it.
 */
#include "jucekorvanelib/widgets/keyboards/KeyImageFolder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

bool IsAbsolutePath(const std::string& p)
{
    // Accepts a leading separator of either kind or a drive form: "/img", "\\img" and "C:/img"
    // pass, "img/keys" does not.
    return (!p.empty() && (p[0] == '/' || p[0] == '\\')) || (p.size() > 1 && p[1] == ':');
}

std::vector<std::string> List(const std::string& folder, bool directories)
{
    std::vector<std::string> names;
    std::error_code ec;
    // Folders from the resources search list may use '\\' separators.
    const std::filesystem::path native(Platform::ToNativePath(folder));
    // A folder that can't be opened sets ec at once, so the result is an empty list. An error
    // while advancing ends the walk with the names gathered so far.
    for (std::filesystem::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const bool isDirectory = it->is_directory(typeError);
        if (typeError || isDirectory != directories)
            continue;
        if (!directories && !it->is_regular_file(typeError))
            continue;
        names.push_back(it->path().filename().string());
    }
    // Directory iteration has no defined order; sorting makes results repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

KeyImageFolder FindKeyImageFolder(const std::string& path, const std::string& marker)
{
    KorvaneImageManager& images = KorvaneImageManager::GetInstance();
    const std::string sized = ReplaceAll(path, BuilderMacroNames::kSize, images.GetCurrentSize());
    const std::string wanted = marker.empty() ? sized : JoinKeyImagePath(sized, marker);
    KeyImageFolder out;
    std::error_code ec;
    if (IsAbsolutePath(sized)) {
        if (!std::filesystem::exists(Platform::ToNativePath(wanted), ec))
            return out;
    } else if (!Resources::GetInstance().FindFile(wanted, out.root, false)) {
        out.root.clear();
        return out;
    }
    // The marker serves the search alone and is not part of the result.
    out.folder = out.root + sized;
    // File names are case-sensitive on some systems: a folder named with
    // another case than on disk is refused where it would fail.
    images.CheckPathCase(out.folder);
    return out;
}

std::vector<std::string> ListKeyImageFiles(const std::string& folder)
{
    return List(folder, false);
}

std::vector<std::string> ListKeyImageFolders(const std::string& folder)
{
    return List(folder, true);
}

std::string JoinKeyImagePath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

std::optional<int> ParseKeyImageInt(const std::string& text)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars reads a minus sign but no plus sign.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Refuses empty text, trailing characters such as in "12a", and values too large for int.
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

}  // namespace Korvane::JuceKorvaneLib
