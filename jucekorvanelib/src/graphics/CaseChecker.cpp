/*
 * Finds case errors that a case-insensitive file system would hide, by walking a path from its
 * root and looking up each element in its parent folder's listing; paths that passed are cached.
 */
#include "jucekorvanelib/graphics/CaseChecker.h"

#include <cwctype>
#include <filesystem>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaseCheckerSource = "jucekorvanelib/src/graphics/CaseChecker";

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

}  // namespace

void CaseChecker::CheckPathCase(const std::string& path)
{
    // A failing path throws before the insert, so it is checked again next time; one that passed
    // isn't looked at again until Reset, even if files are renamed meanwhile.
    if (!mEnabled || mVerifiedPaths.count(path) != 0)
        return;
    VerifyPathCase(fs::path(Korvane::Platform::ToNativePath(path)).wstring());
    mVerifiedPaths.insert(path);
}

void CaseChecker::VerifyPathCase(const std::wstring& path)
{
    const fs::path full = fs::absolute(fs::path(path)).lexically_normal();
    fs::path current = full.root_path();
    for (const fs::path& element : full.relative_path()) {
        const std::wstring name = element.wstring();
        if (name.empty())
            continue;  // a trailing separator
        std::error_code ec;
        std::wstring found;
        bool matched = false;
        // A folder that can't be listed ends the loop through ec, and the element is then reported
        // as missing.
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            const std::wstring entry = it->path().filename().wstring();
            if (SameIgnoringCase(entry, name)) {
                found = entry;
                matched = true;
                break;
            }
        }
        const fs::path expected = current / found;
        current /= element;
        if (!matched)
            throw CException("Internal error: path doesn't exist: " + current.string(), kCaseCheckerSource, __LINE__);
        // For /res/Skin with skin on disk, the message names /res/Skin and expects /res/skin.
        // Elements that pass equal their disk names, so current stays a correctly spelled prefix.
        if (found != name) {
            const std::string message =
                "Path " + current.string() + " doesn't have the right case: expected " + expected.string();
            KLOG_LOC("gui", kLogError, message);
            throw CException(message, kCaseCheckerSource, __LINE__);
        }
    }
}

void CaseChecker::Reset()
{
    mVerifiedPaths.clear();
}

}  // namespace Korvane::JuceKorvaneLib
