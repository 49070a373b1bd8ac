#pragma once
// Path texts of the samples code: UTF-8 with forward slashes, turned into
// file-system paths and back.
#include <filesystem>
#include <string>

namespace Korvane::WrapperLib::SamplePaths {

inline std::filesystem::path FromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string ToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Weakly canonical form (existing leading part resolved on disk, the rest
// made lexically normal); the text itself when the query fails.
inline std::string WeaklyCanonical(const std::string& text)
{
    if (text.empty())
        return text;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(FromUtf8(text), ec);
    return ec ? text : ToUtf8(p);
}

inline std::string LexicallyNormal(const std::string& text)
{
    return text.empty() ? text : ToUtf8(FromUtf8(text).lexically_normal());
}

} // namespace Korvane::WrapperLib::SamplePaths
