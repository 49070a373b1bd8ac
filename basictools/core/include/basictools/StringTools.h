#pragma once
// Path, text, number and version helpers. Paths are 8-bit texts with '\'
// separators; file-system calls convert them with Platform::ToNativePath.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Korvane {

// ---- paths ----
std::string GetDirectory(std::string_view path);
std::string GetFileName(std::string_view path);
std::string RemoveExtension(std::string_view path);
std::string GetExtension(std::string_view path);
void UpperCaseDriveLetter(std::string& path);

enum class KnownFolderId
{
    Desktop,
    Downloads,
    Profile,
    ProgramData,
    ProgramFilesX86,
    ProgramFilesX64,
};
bool GetKnownFolderPath(KnownFolderId id, std::string& out);
bool GetKnownFolderPathW(KnownFolderId id, std::wstring& out);

// ---- strings ----
bool ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);
void SplitString(std::string_view text, std::vector<std::string>& out, std::string_view delimiters,
                 bool keepEmpty = false);
void Tokenize(std::string_view text, std::vector<std::string>& out, std::string_view delimiters,
              bool keepEmpty = false);
void SplitToViews(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiters);

using NamedValues = std::unordered_map<std::string, double>;
std::string FormatNamedArgs(std::string text, const NamedValues& values,
                            const std::vector<std::string>& excluded = {});
std::string FillRandomHex(std::string_view pattern);
// UTF-8 and wide texts (UTF-32 on this system); malformed input raises
// std::range_error.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// At most `bytes` bytes of a UTF-8 text, never ending inside a character.
std::string CutUtf8(std::string_view text, std::size_t bytes);

// ---- numbers ----
bool IsNumber(const std::string& text);
std::string HexToBytes(const std::string& hex);

// ---- versions ----
struct Version
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
};
Version ParseVersion(std::string_view text);
bool IsVersionLowerOrEqual(const Version& a, const Version& b);
bool IsVersionLowerOrEqual(const Version& a, std::string_view b);

// ---- ordering ----
bool NaturalLess(std::string_view a, std::string_view b);

// ---- registry ----
std::string GetClassesRootDefaultValue(const std::string& keyPath, const std::string& defaultText);

} // namespace Korvane
