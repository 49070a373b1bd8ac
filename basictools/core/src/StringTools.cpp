/*
 * Free functions for paths, text splitting and replacing, numbers, versions, ordering and UTF-8
 * conversion. They keep no state between calls, and the splitting functions append to the caller's
 * vector without clearing it. One skipping splitter serves both the string and the view variants,
 * and version parsing builds on the view one. Failure is reported in different ways: a false
 * result, an empty or default value, or, in the UTF-8 and wide conversions, std::range_error.
 */
#include "basictools/StringTools.h"

#include <cctype>
#include <cstddef>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

#include "basictools/Log.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"

namespace Korvane {

// ---------------------------------------------------------------- paths

std::string GetDirectory(std::string_view path)
{
    size_t end = path.size();
    // Trailing separators go first, so "C:/a/b/" and "C:/a/b" both give "C:\a". The result uses
    // backslashes whatever the input used, and is empty when no separator is left, as for "C:\".
    while (end > 0 && (path[end - 1] == '/' || path[end - 1] == '\\'))
        --end;
    if (end == 0)
        return {};
    std::string text(path.substr(0, end));
    for (char& c : text)
        if (c == '/')
            c = '\\';
    size_t last = text.find_last_of('\\');
    if (last == std::string::npos)
        return {};
    return text.substr(0, last);
}

std::string GetFileName(std::string_view path)
{
    // Only a backslash separates here: "a/b.txt" comes back whole, so a caller holding forward
    // slashes converts them first. A path that ends in a backslash gives an empty name.
    size_t last = path.find_last_of('\\');
    if (last == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(last + 1));
}

std::string RemoveExtension(std::string_view path)
{
    size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    // A backslash after the last dot means the dot belongs to a folder name: "a.b\c" is returned
    // unchanged.
    if (path.find('\\', dot) != std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string GetExtension(std::string_view path)
{
    size_t dot = path.find_last_of('.');
    // Without an extension the whole path comes back, not an empty string. A found extension keeps
    // its dot, as in ".txt".
    if (dot == std::string_view::npos)
        return std::string(path);
    size_t slash = path.find_last_of('\\');
    if (slash != std::string_view::npos && slash > dot)
        return std::string(path);
    return std::string(path.substr(dot));
}

void UpperCaseDriveLetter(std::string& path)
{
    // Only a drive followed by a separator is changed; "c:" and "c:x" stay as they are. The
    // unsigned char cast is needed because toupper is undefined for negative values.
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
}

namespace {
Platform::KnownFolder ToPlatform(KnownFolderId id)
{
    switch (id)
    {
    case KnownFolderId::Desktop: return Platform::KnownFolder::Desktop;
    case KnownFolderId::Downloads: return Platform::KnownFolder::Downloads;
    case KnownFolderId::Profile: return Platform::KnownFolder::Profile;
    case KnownFolderId::ProgramData: return Platform::KnownFolder::ProgramData;
    case KnownFolderId::ProgramFilesX86: return Platform::KnownFolder::ProgramFilesX86;
    case KnownFolderId::ProgramFilesX64: return Platform::KnownFolder::ProgramFilesX64;
    }
    return Platform::KnownFolder::Profile;
}
} // namespace

bool GetKnownFolderPath(KnownFolderId id, std::string& out)
{
    return Platform::GetKnownFolderNarrow(ToPlatform(id), out);
}

bool GetKnownFolderPathW(KnownFolderId id, std::wstring& out)
{
    std::string folder;
    // On failure out keeps its former content.
    if (!Platform::GetKnownFolder(ToPlatform(id), folder))
        return false;
    // the file system's texts are UTF-8; widen them code point by code point
    std::wstring wide;
    std::mbstate_t state{};
    const char* src = folder.c_str();
    // With a null destination this only counts the wide characters, terminator excluded. The
    // decoding follows the C locale of the process.
    size_t n = std::mbsrtowcs(nullptr, &src, 0, &state);
    if (n == static_cast<size_t>(-1))
    {
        // Bytes the locale cannot decode are widened one by one, so the function still succeeds,
        // with one wide character for each byte.
        for (unsigned char c : folder)
            wide.push_back(static_cast<wchar_t>(c));
    }
    else
    {
        wide.resize(n);
        // The second pass converts from the start with a fresh state. The limit n stops it before
        // the terminator, so it writes exactly the resized buffer.
        src = folder.c_str();
        state = std::mbstate_t{};
        std::mbsrtowcs(wide.data(), &src, n, &state);
    }
    out = wide;
    return true;
}

// ---------------------------------------------------------------- strings

bool ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to)
{
    // An empty search text would match at every position and the loop would not end.
    if (from.empty())
        return false;
    bool replaced = false;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos)
    {
        text.replace(pos, from.size(), to);
        // Continues after the inserted text, so a replacement that contains the search text is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa".
        pos += to.size();
        replaced = true;
    }
    return replaced;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    ReplaceAllInPlace(text, from, to);
    return text;
}

namespace {
// Appends the runs of text between any of the delimiter characters; empty
// runs are skipped.
template <class Piece>
void SplitSkippingEmpty(std::string_view text, std::vector<Piece>& out, std::string_view delimiters)
{
    size_t i = 0;
    while (i < text.size())
    {
        i = text.find_first_not_of(delimiters, i);
        if (i == std::string_view::npos)
            break;
        size_t end = text.find_first_of(delimiters, i);
        if (end == std::string_view::npos)
            end = text.size();
        // With string_view pieces the results point into the caller's text and are valid only as
        // long as it is.
        out.emplace_back(text.substr(i, end - i));
        i = end;
    }
}
} // namespace

void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view delimiters, bool keepEmpty)
{
    // The two modes read the delimiters differently. Here each character separates on its own, so
    // "a,b" with ", " gives "a" and "b"; with keepEmpty the whole string is one separator and
    // "a,b" stays in one piece.
    if (!keepEmpty)
    {
        SplitSkippingEmpty(text, out, delimiters);
        return;
    }
    // An empty separator would be found again at the same position without end, so the text is
    // taken as a single piece.
    if (delimiters.empty())
    {
        out.emplace_back(text);
        return;
    }
    size_t pos = 0;
    // One leading separator is dropped without producing an empty piece; later ones count. With
    // ",", the text ",a,,b," gives "a", "", "b" and "". An empty text gives one empty piece.
    if (text.substr(0, delimiters.size()) == delimiters)
        pos = delimiters.size();
    for (;;)
    {
        size_t next = text.find(delimiters, pos);
        if (next == std::string_view::npos)
        {
            out.emplace_back(text.substr(pos));
            return;
        }
        out.emplace_back(text.substr(pos, next - pos));
        pos = next + delimiters.size();
    }
}

void Tokenize(std::string_view text, std::vector<std::string>& out, std::string_view delimiters, bool keepEmpty)
{
    SplitString(text, out, delimiters, keepEmpty);
}

void SplitToViews(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiters)
{
    SplitSkippingEmpty(text, out, delimiters);
}

std::string FormatNamedArgs(std::string text, const NamedValues& values, const std::vector<std::string>& excluded)
{
    // Names are matched literally and replaced one after another, so text inserted for one value
    // is searched again for the names that follow. If "a" stands for "b" and then "b" for "c", the
    // text "a" ends as "c".
    for (const auto& [name, value] : values)
    {
        if (name.empty())
            continue;
        bool skip = false;
        for (const auto& e : excluded)
            if (e == name)
                skip = true;
        if (skip)
            continue;
        std::ostringstream os;
        os << value;
        ReplaceAllInPlace(text, name, os.str());
    }
    return text;
}

std::string FillRandomHex(std::string_view pattern)
{
    static const char kDigits[] = "0123456789abcdef";
    std::random_device device;
    // Each call seeds its own generator, so threads share none. Characters other than '%' are
    // copied unchanged.
    std::mt19937 gen(device());
    std::string out(pattern);
    for (char& c : out)
        if (c == '%')
            c = kDigits[gen() & 0xF];
    return out;
}

// ---------------------------------------------------------------- numbers

bool IsNumber(const std::string& text)
{
    if (text.empty())
        return false;
    std::istringstream in(text);
    in >> std::noskipws;
    float value = 0.0f;
    in >> value;
    // The whole text must be consumed: "1.5" passes, "1.5x" and "1 " do not. Since whitespace is
    // not skipped, " 1" fails too, as does a value too large for a float.
    return !in.fail() && in.eof();
}

std::string HexToBytes(const std::string& hex)
{
    // An odd length gives an empty result, the same as an empty input.
    if (hex.size() % 2 != 0)
        return {};
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        std::istringstream in(hex.substr(i, 2));
        unsigned int byte = 0;
        in >> std::hex >> byte;
        // A pair that cannot be read becomes a zero byte instead of stopping the conversion, so
        // the output length stays half the input length: "41zz" gives 0x41 and 0x00.
        if (in.fail())
            byte = 0;
        out.push_back(static_cast<char>(byte & 0xFF));
    }
    return out;
}

// ---------------------------------------------------------------- versions

Version ParseVersion(std::string_view text)
{
    Version v;
    if (text.empty())
    {
        LogNotice("common", "Empty version");
        return v;
    }
    std::vector<std::string_view> pieces;
    SplitToViews(text, pieces, ".");
    if (pieces.size() > 3)
        CLog::Log("common", kLogNotice,
                  "Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 "
                  "first numbers");
    int32_t* fields[3] = {&v.major, &v.minor, &v.patch};
    // Empty pieces were skipped, so "1..2" means major 1, minor 2. Missing fields keep their
    // defaults, and atoi reads "2b" as 2 and plain letters as 0. The string copy supplies the
    // terminator that atoi needs and a view lacks.
    for (size_t i = 0; i < pieces.size() && i < 3; ++i)
        *fields[i] = std::atoi(std::string(pieces[i]).c_str());
    return v;
}

bool IsVersionLowerOrEqual(const Version& a, const Version& b)
{
    // The first differing field decides, compared as a number: 1.9.0 comes before 1.10.0.
    if (a.major != b.major)
        return a.major < b.major;
    if (a.minor != b.minor)
        return a.minor < b.minor;
    return a.patch <= b.patch;
}

bool IsVersionLowerOrEqual(const Version& a, std::string_view b)
{
    return IsVersionLowerOrEqual(a, ParseVersion(b));
}

// ---------------------------------------------------------------- ordering

namespace {
int64_t DigitRunValue(std::string_view s, size_t p)
{
    size_t end = p;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])))
        ++end;
    std::string run(s.substr(p, end - p));
    // strtoll sets errno only on failure, so an old ERANGE would be mistaken for an overflow of
    // this run.
    errno = 0;
    long long v = std::strtoll(run.c_str(), nullptr, 10);
    if (errno == ERANGE)
    {
        LogError("common", "Conversion from string to Long Long Int reached out of range.");
        // Longer runs are clamped to the largest value, so two of them can compare equal.
        return std::numeric_limits<int64_t>::max();
    }
    return v;
}
} // namespace

bool NaturalLess(std::string_view a, std::string_view b)
{
    if (a.empty())
        return !b.empty();
    if (b.empty())
        return false;
    size_t n = std::min(a.size(), b.size());
    size_t p = 0;
    // Skips the common prefix, ignoring case. Texts that differ only in case reach the end with
    // equal sizes, so neither is less than the other.
    while (p < n && std::tolower(static_cast<unsigned char>(a[p])) == std::tolower(static_cast<unsigned char>(b[p])))
        ++p;
    if (p == n)
        return a.size() < b.size();
    if (std::isdigit(static_cast<unsigned char>(a[p])) && std::isdigit(static_cast<unsigned char>(b[p])))
    {
        // The values start at the first differing digit: "file9" and "file10" compare 9 with 10,
        // so "file9" comes first.
        int64_t va = DigitRunValue(a, p);
        int64_t vb = DigitRunValue(b, p);
        if (va != vb)
            return va < vb;
        // Equal values can still be written differently, as "01" and "1". The characters at p
        // differ, so this settles the order: "01" comes first.
        return static_cast<signed char>(a[p]) < static_cast<signed char>(b[p]);
    }
    return std::tolower(static_cast<unsigned char>(a[p])) < std::tolower(static_cast<unsigned char>(b[p]));
}

// ---------------------------------------------------------------- registry

std::string GetClassesRootDefaultValue(const std::string& keyPath, const std::string& defaultText)
{
    std::string value;
    if (Platform::ReadClassesRootDefaultValue(keyPath, value))
        return value;
    return defaultText;
}

std::wstring Utf8ToWide(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
    {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
        const unsigned char c = byte(i);
        // The lead byte gives the sequence length. Zero marks a byte that cannot start a sequence,
        // such as a stray continuation byte.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > utf8.size())
            throw std::range_error("Utf8ToWide: invalid UTF-8 text");
        // The mask keeps the payload bits of the lead byte. For C3 A9 it is 0x1F, leaving 3; the
        // next byte adds 0x29, giving 0xE9.
        uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((byte(i + k) & 0xC0) != 0x80)
                throw std::range_error("Utf8ToWide: invalid UTF-8 text");
            code = (code << 6) | (byte(i + k) & 0x3Fu);
        }
        // Smallest code point allowed for each length, indexed by length. It rejects overlong
        // forms: C0 80 decodes to 0, below 0x80.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw std::range_error("Utf8ToWide: invalid UTF-8 text");
        // One wchar_t takes the whole code point, which relies on the 32-bit wchar_t of Linux; no
        // surrogate pairs are made.
        out.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return out;
}

std::string CutUtf8(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return std::string(text);
    std::size_t end = bytes;
    // Steps back while the cut would fall on a continuation byte, so no character is split.
    // Cutting 61 C3 A9 at 2 bytes leaves only 61. The index is valid because the text is longer
    // than the limit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return std::string(text.substr(0, end));
}

std::string WideToUtf8(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide)
    {
        const auto code = static_cast<uint32_t>(w);
        // Refuses the same code points as Utf8ToWide, so whatever is written here can be read back
        // by it.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw std::range_error("WideToUtf8: invalid wide text");
        if (code < 0x80)
            out.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            // U+20AC, for example, becomes E2 82 AC: four bits in the lead byte, then six in each
            // of the two that follow.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

} // namespace Korvane
