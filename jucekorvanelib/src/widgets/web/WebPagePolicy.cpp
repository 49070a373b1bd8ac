/*
 * Decides what the web view may load, in two forms that have to be kept in step: IsAllowedWebPage
 * judges one navigation address, and WebPageContentRules writes the matching limits as JSON rules
 * for a page's own loads. Both let through https, the blank page, plain-text data addresses and
 * files inside the own pages folder. MayLoadWebPage applies the first to the folder from
 * OwnWebPagesFolder and logs refusals. With an empty folder no file address passes.
 */
#include "jucekorvanelib/widgets/web/WebPagePolicy.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <vector>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The %XX escapes of a URL path decoded; false for a broken escape or a
// control character (a NUL among them).
bool DecodePath(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Two characters must follow the percent sign: "%2e" gives 2 * 16 + 14 = 46, a dot,
            // while a trailing "%2" fails. There is one pass only, so "%252e" ends as the text
            // "%2e".
            const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
            if (low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
        out += c;
    }
    return true;
}

// Takes what follows "file:", such as "///opt/pages/a.html" (empty host) or
// "//localhost/opt/pages/a.html"; another host is refused.
bool IsOwnPage(const std::string& afterScheme, const fs::path& ownPagesFolder)
{
    if (ownPagesFolder.empty() || afterScheme.rfind("//", 0) != 0)
        return false;
    const size_t pathStart = afterScheme.find('/', 2);
    if (pathStart == std::string::npos)
        return false;
    const std::string host = Lower(afterScheme.substr(2, pathStart - 2));
    if (!host.empty() && host != "localhost")
        return false;
    std::string path;
    // The query and fragment are cut off before decoding, so an escaped "%3F" stays part of the
    // file name.
    if (!DecodePath(afterScheme.substr(pathStart, afterScheme.find_first_of("?#", pathStart) - pathStart), path))
        return false;
    fs::path base = ownPagesFolder;
    if (!base.has_filename())
        base = base.parent_path(); // the folder's trailing separator
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(base, ec);
    if (ec || folder.empty())
        return false;
    // Resolved like the folder, symbolic links and ".." included, so "/opt/pages/../x" is compared
    // as "/opt/x". The page need not exist.
    const fs::path page = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        return false;
    // Compared by whole path components: with the folder /opt/pages, /opt/pages2/a.html gives
    // ../pages2/a.html and fails, and the folder itself gives "." and fails.
    const fs::path relative = page.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// A folder as the engine writes it in a file:// address: the bytes of the
// URL path percent-encode set as %XX (upper-case hex), the rest as it is.
std::string AsUrlPath(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        // A space (0x20) becomes %20. The double quote is encoded here too, which LiteralPattern
        // relies on, as it does not escape quotes for JSON.
        if (b <= 0x20 || b >= 0x7f || std::string_view("\"#<>?`{}").find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        else
            out += c;
    }
    return out;
}

// Text matched literally by a content rule's pattern, written into JSON.
std::string LiteralPattern(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (std::string_view(".*+?^$[](){}|\\").find(c) != std::string_view::npos)
            out += "\\\\"; // a backslash in the pattern, escaped for JSON
        out += c;
    }
    return out;
}

// Starts with a comma, so it must follow an earlier rule in the array.
std::string LetThrough(const std::string& pattern, bool caseSensitive)
{
    return std::string(",{\"trigger\":{\"url-filter\":\"") + pattern + "\"" +
           (caseSensitive ? ",\"url-filter-is-case-sensitive\":true" : "") +
           "},\"action\":{\"type\":\"ignore-previous-rules\"}}";
}

}  // namespace

std::string WebPageContentRules(const fs::path& ownPagesFolder)
{
    // The order matters: everything is blocked first, and each later rule lifts that for the
    // addresses it matches.
    std::string rules = R"([{"trigger":{"url-filter":".*"},"action":{"type":"block"}})";
    rules += LetThrough("^https://", false);
    rules += LetThrough("^about:blank$", false);
    rules += LetThrough("^data:text/plain,", false);
    if (!ownPagesFolder.empty()) {
        fs::path given = ownPagesFolder;
        if (!given.has_filename())
            given = given.parent_path();
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(given, ec);
        // Listed both as given and as resolved, since the two differ when a symbolic link is in
        // the path; equal spellings go in once.
        std::vector<std::string> folders{given.lexically_normal().generic_string()};
        if (!ec && !resolved.empty() && resolved.generic_string() != folders.front())
            folders.push_back(resolved.generic_string());
        for (std::string folder : folders) {
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            if (folder.empty() || folder.front() != '/' || folder == "/")
                continue; // a relative folder or the whole disk is no folder of pages
            rules += LetThrough("^file://" + LiteralPattern(AsUrlPath(folder)) + "/", true);
        }
    }
    return rules + "]";
}

bool IsAllowedWebPage(const std::string& url, const fs::path& ownPagesFolder)
{
    // The toolkit's empty page, shown before the first page loads.
    if (url == "about:blank")
        return true;
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string scheme = Lower(url.substr(0, colon));
    const std::string rest = url.substr(colon + 1);
    if (scheme == "https")
        return rest.size() > 2 && rest.rfind("//", 0) == 0 && rest[2] != '/';
    if (scheme == "file")
        return IsOwnPage(rest, ownPagesFolder);
    // The toolkit's page for a load that failed: plain text, no script.
    if (scheme == "data")
        return Lower(rest).rfind("text/plain,", 0) == 0;
    return false;
}

fs::path OwnWebPagesFolder()
{
    const std::string folder = Resources::GetInstance().GetResourcesFolder();
    return folder.empty() ? fs::path() : fs::path(Platform::ToNativePath(folder));
}

bool MayLoadWebPage(const std::string& url)
{
    if (IsAllowedWebPage(url, OwnWebPagesFolder()))
        return true;
    KLOG("gui", kLogWarning, "[WebBrowser] Refused to load url ", url);
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
