/*
 * Looks for a product's installed version in files on disk, directly or through a folder named in
 * the registry. VersionFinderSet asks its finders in turn and stops at the first version. The
 * finders report separately whether their file was there, which lets the set tell an unknown
 * version from a product that is not installed. Paths of the file and JSON finders get their
 * folder macros expanded once, on construction, while the registry is read anew on each search.
 */
#include "updatemanager/scanner/VersionFinders.h"

#include <cctype>
#include <cstdlib>

#include <boost/filesystem.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "platform/PathConversion.h"
#include "platform/Registry.h"
#include "updatemanager/Constants.h"
#include "updatemanager/JsonTools.h"

namespace Korvane::UpdateManager {

namespace fs = boost::filesystem;

namespace {

// An error while asking counts as "not there" and does not throw.
bool Exists(const std::string& path)
{
    boost::system::error_code ec;
    const bool e = fs::exists(Platform::ToNativePath(path), ec);
    return !ec && e;
}

// The base tools' reader, on the path in the platform's form.
bool ReadFileVersion(const std::string& path, std::string& version)
{
    return GetFileVersion(Platform::ToNativePath(path), version);
}

std::string Slashed(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool KeyStartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    // The casts matter: tolower is undefined for the negative values a plain char can have.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

// One pass from left to right. Unknown tokens and folders that cannot be had stay as written, so
// product placeholders such as "<name>" survive for ExpandProductPlaceholders.
std::string ExpandFolderMacros(const std::string& text)
{
    std::string s = text;
    std::size_t pos = 0;
    while (true)
    {
        const std::size_t open = s.find('<', pos);
        if (open == std::string::npos)
            break;
        const std::size_t close = s.find('>', open);
        if (close == std::string::npos)
            break;
        // The token runs from '<' to the next '>', both included, so "<a<user>" is one unknown
        // token and its inner "<user>" is not expanded.
        const std::string token = s.substr(open, close - open + 1);
        // Folders in their narrow form, as every path text of the updater:
        // one that does not fit the narrow buffer is no folder here.
        std::string folder;
        bool have = false;
        if (token == "<data>")
            have = GetKnownFolderPath(KnownFolderId::ProgramData, folder);
        else if (token == "<user>")
            have = GetKnownFolderPath(KnownFolderId::Profile, folder);
        else if (token == "<pf86>")
            have = GetKnownFolderPath(KnownFolderId::ProgramFilesX86, folder);
        else if (token == "<pf64>")
        {
            have = GetKnownFolderPath(KnownFolderId::ProgramFilesX64, folder);
            if (!have)
            {
                // Without the 64-bit program-files folder: the system
                // drive's "Program Files", when the system drive is named.
                if (const char* drive = std::getenv("SystemDrive"); drive != nullptr)
                {
                    // A drive of "C:" gives "C:\Program Files".
                    folder = std::string(drive) + "\\Program Files";
                    have = true;
                }
            }
        }
        if (have)
        {
            s.replace(open, token.size(), folder);
            // Continues behind the inserted folder, so angle brackets inside a folder name are not
            // taken for a macro.
            pos = open + folder.size();
        }
        else
        {
            pos = close + 1;
        }
    }
    return s;
}

FileVersionFinder::FileVersionFinder(const std::string& p) : path(ExpandFolderMacros(p)) {}

// A file that is there but yields no version returns false with found set, which is not the same
// answer as a missing file.
bool FileVersionFinder::FindVersion(std::string& version, bool& found)
{
    found = Exists(path);
    if (!found)
        return false;
    if (!ReadFileVersion(path, version))
        return false;
    CLog::Log(kCatUpdateManager, kLogDebug, "FileVersion: Found version ", version, " for item ", path);
    return true;
}

JsonVersionFinder::JsonVersionFinder(const std::string& p) : FileVersionFinder(p) {}

bool JsonVersionFinder::FindVersion(std::string& version, bool& found)
{
    found = Exists(path);
    if (!found)
        return false;
    const std::string slashed = Slashed(path);
    // A file that does not parse and one without a "version" member both end in the handler, as
    // both errors derive from ptree_error. The flag found stays true, since the file exists.
    try
    {
        boost::property_tree::ptree tree;
        ReadJsonFileBounded(Platform::ToNativePath(slashed), tree);
        version = tree.get_child("version").data();
    }
    catch (const boost::property_tree::ptree_error& e)
    {
        CLog::Log(kCatUpdateManager, kLogWarning, "Bad json syntax in file '", slashed, "': ", e.what());
        return false;
    }
    // A "version" that is an object or an array has no text of its own and ends here as well.
    if (version.empty())
        return false;
    CLog::Log(kCatUpdateManager, kLogDebug, "JsonVersion: Found version ", version, " for item ", path);
    return true;
}

RegKeyVersionFinder::RegKeyVersionFinder(const std::string& keyAndValue, const std::string& file,
                                         const std::string& sub)
    : fileName(file), subFolder(sub)
{
    // Splits at the last slash of either kind: "HKEY_LOCAL_MACHINE\Software\App/Dir" gives the key
    // "HKEY_LOCAL_MACHINE\Software\App" and the value "Dir". Text without a separator serves as
    // both.
    const std::size_t sep = keyAndValue.find_last_of("/\\");
    if (sep == std::string::npos)
    {
        keyPath = keyAndValue;
        valueName = keyAndValue;
    }
    else
    {
        keyPath = keyAndValue.substr(0, sep);
        valueName = keyAndValue.substr(sep + 1);
    }
}

bool RegKeyVersionFinder::FindVersion(std::string& version, bool& found)
{
    found = false;
    const auto root = ResolveRegistryRoot(keyPath);
    if (!root)
        return false;
    // Drops the root name, which is passed separately: "HKEY_LOCAL_MACHINE\Software\App" becomes
    // "Software\App". The cut is at the first backslash, so that is what must follow the root.
    const std::size_t bs = keyPath.find('\\');
    const std::string subKey = bs == std::string::npos ? keyPath : keyPath.substr(bs + 1);
    std::string folder;
    // The first mask contains the 0x0100 bit and asks for the 64-bit view, the second does not. If
    // both views hold the value, the 64-bit one wins.
    if (!ReadRegistryString(*root, subKey, valueName, 0x20119, folder) &&
        !ReadRegistryString(*root, subKey, valueName, 0x20019, folder))
        return false;
    fs::path p(Platform::ToNativePath(folder));
    if (!subFolder.empty())
        p /= Platform::ToNativePath(subFolder);
    // Without a file name, and without a subfolder, the registry value itself is the path of the
    // file to read.
    if (!fileName.empty())
        p /= Platform::ToNativePath(fileName);
    boost::system::error_code ec;
    if (!fs::exists(p, ec) || ec)
        return false;
    // Set only now: a registry value whose file is gone does not count as an installed product.
    found = true;
    if (!ReadFileVersion(p.string(), version))
        return false;
    CLog::Log(kCatUpdateManager, kLogDebug, "RegKeyVersion: Found version ", version, " for item ", keyPath, "/",
              valueName);
    return true;
}

// The first finder that succeeds decides, and later ones are not asked. If none does, found tells
// whether at least one of them saw its file.
bool VersionFinderSet::FindVersion(std::string& version, bool& found)
{
    found = false;
    // This start value stands when a file was found but no finder wrote a version; it gives way to
    // "not installed" below when no file was found.
    version = kVersionUnknown;
    for (auto& finder : finders)
    {
        // A flag of its own per finder, because finders reset it on entry and would wipe out what
        // an earlier one reported.
        bool f = false;
        const bool ok = finder->FindVersion(version, f);
        found = found || f;
        if (ok)
            return true;
    }
    if (!found)
        version = kVersionNotInstalled;
    CLog::Log(kCatUpdateManager, kLogDebug, "VersionFinderSet: Didn't find any version number.");
    return false;
}

// Only the beginning of the text is compared, in any letter case; abbreviations such as "HKLM" are
// not recognised and give no root.
std::optional<RegistryRoot> ResolveRegistryRoot(const std::string& keyPath)
{
    if (KeyStartsWithNoCase(keyPath, "HKEY_CURRENT_USER"))
        return RegistryRoot::CurrentUser;
    if (KeyStartsWithNoCase(keyPath, "HKEY_LOCAL_MACHINE"))
        return RegistryRoot::LocalMachine;
    if (KeyStartsWithNoCase(keyPath, "HKEY_CLASSES_ROOT"))
        return RegistryRoot::ClassesRoot;
    CLog::Log(kCatExternal, kLogError,
              "Reg Key is none of {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}\n"
              " The registrykey could not be resolved.");
    return std::nullopt;
}

namespace {

// UTF-16 code units of a UTF-8 text: one per character, two above U+FFFF.
std::size_t Utf16Units(const std::string& text)
{
    std::size_t units = 0;
    for (const char ch : text)
    {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes of the form 10xxxxxx continue a character and add nothing. Lead bytes from 0xF0
        // start four-byte characters, which take a surrogate pair: "é" is two bytes and one unit.
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

Platform::RegistryRootKey PlatformRoot(RegistryRoot root)
{
    switch (root)
    {
    case RegistryRoot::CurrentUser:
        return Platform::RegistryRootKey::CurrentUser;
    case RegistryRoot::ClassesRoot:
        return Platform::RegistryRootKey::ClassesRoot;
    case RegistryRoot::LocalMachine:
        break;
    }
    return Platform::RegistryRootKey::LocalMachine;
}

} // namespace

// Writes out only on success, so a caller can try again with another mask. Of the access mask,
// just the view bit has an effect.
bool ReadRegistryString(RegistryRoot root, const std::string& subKey, const std::string& valueName, uint32_t access,
                        std::string& out)
{
    // KEY_WOW64_64KEY in the access mask asks for the 64-bit view.
    constexpr uint32_t kView64 = 0x0100;
    // The value is queried into a buffer of this many bytes (UTF-16 with its
    // terminating null) and the text converted into at most this many narrow
    // bytes, terminating null included.
    constexpr std::size_t kValueBufferBytes = 4096;
    constexpr std::size_t kTextBufferBytes = 2048;
    std::string data;
    uint32_t type = 0;
    if (Platform::QueryRegistryValue(PlatformRoot(root), subKey, valueName, (access & kView64) != 0, data, type) != 0)
        return false;
    // Measured before the cut at the null: up to 2047 units pass, since (2047 + 1) * 2 is exactly
    // 4096.
    if (type != Platform::kRegistryString || (Utf16Units(data) + 1) * 2 > kValueBufferBytes)
        return false;
    const std::size_t end = data.find('\0');
    if (end != std::string::npos)
        data.resize(end);
    // A separate limit, as one unit can take several bytes: 1500 two-byte characters pass the
    // check above with 3002 bytes but fail here with 3001.
    if (data.size() + 1 > kTextBufferBytes)
        return false;
    out = data;
    return true;
}

} // namespace Korvane::UpdateManager
