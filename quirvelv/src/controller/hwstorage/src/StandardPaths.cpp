/*
 * Translates between the two names of a content item: its file under the samples folder and its
 * path on the unit. A LocalPath is built either from a file path, whose kind is read from the
 * text, or from kind, factory flag and name; RemotePath works the same way with the unit's short
 * folder names. ToRemotePath, ToUserRemotePath and ToLocalPath cross over by carrying kind and
 * bare name into the other constructor. A path whose kind could not be told has no counterpart,
 * which the optional results express.
 */
#include "hwstorage/StandardPaths.h"

#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane::Quirvel::Hardware {

namespace fs = std::filesystem;

namespace {

const char* LocalFolder(ContentKind kind, bool isFactory)
{
    if (kind == ContentKind::Sample)
        return isFactory ? "Factory/Samples/Factory" : "User/Samples/Imported";
    return isFactory ? "Factory/WT/Factory" : "User/WT/Imported";
}

// substr clamps the length, so a text shorter than the prefix compares unequal instead of
// throwing: "fs" does not start with "fsp".
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsUserName(std::string_view name) { return StartsWith(name, kUserPrefix); }

// Extension of the file name: from its last dot on (empty without a dot).
std::string ExtensionOf(const fs::path& path) { return path.filename().extension().string(); }

} // namespace

// The dot belongs to the result, because it is compared with path::extension(), which keeps its
// dot too.
const char* ContentExtension(ContentKind kind) { return kind == ContentKind::Sample ? ".raw12b" : ".raw"; }

// The first letter tells the side (f, or r for secondary) and the rest the kind. The text
// constructor of RemotePath recognises these same four names, so both places must change together.
const char* RemoteFolder(ContentKind kind, bool secondary)
{
    if (kind == ContentKind::Sample)
        return secondary ? "rsp" : "fsp";
    return secondary ? "rwt" : "fwt";
}

// Accepts a name that stays a single path component: separators, a drive colon, control characters
// and the two dot names are refused, since they could lead out of the content folder.
bool IsSafeItemName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
    {
        // Without the cast, bytes from 0x80 on would be negative where char is signed and fail the
        // test below 0x20, which would refuse names with UTF-8 letters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// Puts & before each quote and each &, so the end of the text stays recognisable: A&B becomes
// "A&&B".
std::string QuotedText(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '&')
            quoted += '&';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::optional<fs::path> FindSamplesFolder()
{
    auto folder = Resources::GetInstance().FindSamplesFolder(kSamplesProductName);
    if (!folder)
        return std::nullopt;
    return fs::path(*folder);
}

// --- Path ---

std::string Path::GetName() const { return GetPath().stem().string(); }

// --- LocalPath ---

LocalPath::LocalPath(const fs::path& path)
{
    mPath = path;
    const std::string generic = path.generic_string();
    // Kind and factory flag are read from the path as it was given, before it is made relative
    // further down. generic_string supplies forward slashes on Windows, which the searches rely
    // on.
    mIsFactory = StartsWith(generic, "Factory");
    if (generic.find("/WT/") != std::string::npos)
        mKind = ContentKind::Wavetable;
    else if (generic.find("/Samples/") != std::string::npos)
        mKind = ContentKind::Sample;
    if (mPath.is_absolute())
    {
        // Named relative to the samples folder; while there is no samples
        // folder the path stays absolute (it still names its file).
        const auto path = FindSamplesFolder();
        KLOG_ASSERT("internal", !!path, "Sample path not found");
        if (path)
            mPath = mPath.lexically_relative(*path);
    }
    // The extension must match the kind exactly, case included. On a mismatch the path is kept but
    // loses its kind, so ToRemotePath later returns nothing.
    if (mKind)
    {
        const std::string expected = ContentExtension(*mKind);
        const std::string found = ExtensionOf(mPath);
        if (found != expected)
        {
            KLOG("internal", kLogError, "Local path is malformed (expected ", expected, ", found ", found, ")");
            mKind.reset();
        }
    }
}

LocalPath::LocalPath(ContentKind kind, bool isFactory, std::string_view name)
{
    mPath = MakeLocalRelativePath(kind, isFactory, name);
    mIsFactory = isFactory;
    mKind = kind;
}

// An empty name yields the folder itself, which is how callers ask for the content folder. A
// malformed name raises std::invalid_argument, which also leaves the constructor that calls this.
fs::path LocalPath::MakeLocalRelativePath(ContentKind kind, bool isFactory, std::string_view name)
{
    fs::path folder = LocalFolder(kind, isFactory);
    if (name.empty())
        return folder;
    if (!IsSafeItemName(name))
    {
        KLOG("internal", kLogError, "Malformed item name refused: ", QuotedText(name));
        throw std::invalid_argument("malformed item name " + QuotedText(name));
    }
    fs::path file = folder / fs::path(std::string(name));
    // Replaces an extension or adds one, so the sample names "Kick" and "Kick.raw12b" both give
    // "Kick.raw12b".
    file.replace_extension(ContentExtension(kind));
    return file;
}

std::string LocalPath::ToString() const { return mPath.string(); }

std::optional<RemotePath> LocalPath::ToRemotePath() const
{
    if (!mKind)
        return std::nullopt;
    try
    {
        return RemotePath(*mKind, GetName());
    }
    catch (const std::exception& e)
    {
        KLOG("controller", kLogError, "Failed to create RemotePath from LocalPath: ", e.what());
        return std::nullopt;
    }
}

RemotePath LocalPath::ToUserRemotePath(uint16_t oscillatorType) const
{
    // The kind follows from the oscillator type and not from mKind, so this works for a path
    // without a kind. Both bounds are included: 16 and 23 give a sample, 15 and 24 a wavetable.
    const ContentKind kind =
        (oscillatorType >= 16 && oscillatorType <= 23) ? ContentKind::Sample : ContentKind::Wavetable;
    return RemotePath(kind, std::string(kUserPrefix) + GetName());
}

fs::path GetLocalCachePath(const LocalPath& path)
{
    const auto base_path = FindSamplesFolder();
    KLOG_ASSERT("controller", !!base_path, "base path should be defined");
    // Without a samples folder the path is given as it is: an absolute one
    // (kept so by the constructor) still names its file.
    if (!base_path)
        return path.GetPath();
    // Joining with an absolute path yields that path alone, so a LocalPath that stayed absolute is
    // not put below the folder.
    return *base_path / path.GetPath();
}

// --- RemotePath ---

RemotePath::RemotePath(const fs::path& text)
{
    std::string generic = text.string();
    // Done by hand because a backslash is an ordinary character to std::filesystem outside Windows
    // and would survive generic_string.
    for (char& c : generic)
        if (c == '\\')
            c = '/';
    mPath = generic;
    mIsFactory = !IsUserName(mPath.stem().string());
    mSecondary = StartsWith(generic, "rsp") || StartsWith(generic, "rwt");
    if (StartsWith(generic, "fsp") || StartsWith(generic, "rsp"))
        mKind = ContentKind::Sample;
    else if (StartsWith(generic, "fwt") || StartsWith(generic, "rwt"))
        mKind = ContentKind::Wavetable;
    KLOG_ASSERT("controller", ValidateRemotePath(mPath), "remote path validation failed");
}

RemotePath::RemotePath(ContentKind kind, std::string_view name)
{
    mPath = MakeRemotePathText(kind, name, false);
    mIsFactory = !IsUserName(name);
    mSecondary = false;
    mKind = kind;
    KLOG_ASSERT("controller", ValidateRemotePath(mPath), "remote path validation failed");
}

RemotePath::RemotePath(const RemotePath& folder, std::string_view childName)
{
    // The child inherits side and kind from its folder; its factory flag comes from its own name.
    // "fsp" with the child "USR Kick" gives "fsp/USR Kick".
    mPath = (folder.mPath / fs::path(std::string(childName))).generic_string();
    mIsFactory = !IsUserName(childName);
    mSecondary = folder.mSecondary;
    mKind = folder.mKind;
    KLOG_ASSERT("controller", ValidateRemotePath(mPath), "remote path validation failed");
}

std::string RemotePath::MakeRemotePathText(ContentKind kind, std::string_view name, bool secondary)
{
    std::string text = RemoteFolder(kind, secondary);
    if (!name.empty())
    {
        text += '/';
        // The limit counts bytes and applies to the name alone, without folder and slash.
        text += name.substr(0, kMaxRemoteNameLength);
    }
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// An overlong path is logged and still accepted: the result is true either way.
bool RemotePath::ValidateRemotePath(const fs::path& path)
{
    const std::string text = path.string();
    if (text.size() > kMaxRemotePathLength)
        KLOG("comm", kLogError, "Remote path too long: ", QuotedText(text));
    return true;
}

std::string RemotePath::ToString() const { return mPath.generic_string(); }

// Moves the item to the other side under the same name: "fsp/Kick" becomes "rsp/Kick". Without a
// kind there is no folder to choose, so the result has an empty path but keeps the flags.
RemotePath RemotePath::Rebase(bool secondary) const
{
    if (secondary == mSecondary)
        return *this;
    RemotePath rebased;
    if (mKind)
        rebased.mPath = MakeRemotePathText(*mKind, GetName(), secondary);
    rebased.mIsFactory = mIsFactory;
    rebased.mKind = mKind;
    rebased.mSecondary = secondary;
    return rebased;
}

std::optional<LocalPath> RemotePath::ToLocalPath() const
{
    if (!mKind)
        return std::nullopt;
    try
    {
        // The name came from the unit or a caller and is checked here by the LocalPath
        // constructor, which throws for one that is not a plain file name.
        return LocalPath(*mKind, mIsFactory, GetName());
    }
    catch (const std::invalid_argument&)
    {
        return std::nullopt; // logged as malformed
    }
}

} // namespace Korvane::Quirvel::Hardware
