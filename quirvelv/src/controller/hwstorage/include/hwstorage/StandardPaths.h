#pragma once
// Where the unit's content lives, on the unit and in its local mirror.
//
// The unit keeps samples and wavetables in a small flat file system: a
// three-letter folder per kind and set ("fsp"/"rsp" for samples, "fwt"/"rwt"
// for wavetables) holding items named by at most 13 characters, without
// extension. The plug-in mirrors them in the product's samples folder
// ("Factory/Samples/Factory", "User/Samples/Imported", "Factory/WT/Factory",
// "User/WT/Imported"), with the extensions ".raw12b" and ".raw".
//
// RemotePath names an item on the unit, LocalPath the same item in the mirror
// (relative to the samples folder); both convert into each other.
//
// Names that come from the unit are only ever used as single file names
// inside the mirror folders: a name holding a separator, "." or "..", a
// drive letter or a control character is refused (IsSafeItemName).
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Korvane::Quirvel::Hardware {

enum class ContentKind : int32_t
{
    Sample = 0,
    Wavetable = 1,
};

// The product's display name, under which its samples folder is found.
inline constexpr const char* kSamplesProductName = "Quirvel V";
// Most characters of an item name on the unit.
inline constexpr size_t kMaxRemoteNameLength = 13;
// Size of the path field of the unit's preset record.
inline constexpr size_t kMaxRemotePathLength = 18;
// Prefix of the user's own items.
inline constexpr std::string_view kUserPrefix = "USR ";

// ".raw12b" for samples, ".raw" for wavetables.
const char* ContentExtension(ContentKind kind);
// "fsp"/"fwt" (primary) or "rsp"/"rwt" (secondary).
const char* RemoteFolder(ContentKind kind, bool secondary);
// True when name can stand as one file name inside a folder: not empty, not
// "." or "..", no '/', '\\' or ':' and no control character.
bool IsSafeItemName(std::string_view name);
// The text in double quotes, with '&' before every '"' or '&' inside.
std::string QuotedText(std::string_view text);
// The product's samples folder (the mirror's root), when it exists.
std::optional<std::filesystem::path> FindSamplesFolder();

class Path
{
public:
    virtual ~Path() = default;
    virtual bool IsLocal() const = 0;
    virtual bool IsRemote() const = 0;
    virtual bool IsFactory() const { return mIsFactory; }
    virtual std::optional<ContentKind> GetKind() const { return mKind; }
    // File name without extension.
    virtual std::string GetName() const;
    virtual const std::filesystem::path& GetPath() const { return mPath; }
    virtual std::string ToString() const = 0;

    bool IsSecondary() const { return mSecondary; }
    // Byte-wise order of the ToString texts.
    bool operator<(const Path& other) const { return ToString() < other.ToString(); }
    bool operator==(const Path& other) const { return ToString() == other.ToString(); }

protected:
    Path() = default;
    Path(const Path&) = default;
    Path(Path&&) = default;
    Path& operator=(const Path&) = default;
    Path& operator=(Path&&) = default;

    std::filesystem::path mPath;
    bool mIsFactory = false;
    bool mSecondary = false;
    std::optional<ContentKind> mKind;
};

class RemotePath;

class LocalPath : public Path
{
public:
    LocalPath() = default;
    // A file-system path, absolute (made relative to the samples folder) or
    // relative to it; factory flag and kind come from its folders.
    explicit LocalPath(const std::filesystem::path& path);
    // The mirror path of an item. Throws std::invalid_argument (after logging
    // it as malformed) when name is not a single safe file name.
    LocalPath(ContentKind kind, bool isFactory, std::string_view name);

    // The kind's local folder, joined with name (extension replaced by the
    // kind's) when name is not empty.
    static std::filesystem::path MakeLocalRelativePath(ContentKind kind, bool isFactory, std::string_view name);

    bool IsLocal() const override { return true; }
    bool IsRemote() const override { return false; }
    std::string ToString() const override;

    std::optional<RemotePath> ToRemotePath() const;
    // The item as a user item of the unit: samples for oscillator types 16
    // to 23, wavetables otherwise.
    RemotePath ToUserRemotePath(uint16_t oscillatorType) const;
};

class RemotePath : public Path
{
public:
    RemotePath() = default;
    // A path as read from the unit or from a stored reference.
    explicit RemotePath(const std::filesystem::path& text);
    // The item of that name in the kind's primary folder (name cut to 13
    // characters); an empty name gives the folder itself.
    RemotePath(ContentKind kind, std::string_view name);
    // An entry of a listed folder.
    RemotePath(const RemotePath& folder, std::string_view childName);

    static std::string MakeRemotePathText(ContentKind kind, std::string_view name, bool secondary);
    // Logs a path of more than 18 characters; accepts every path.
    static bool ValidateRemotePath(const std::filesystem::path& path);

    bool IsLocal() const override { return false; }
    bool IsRemote() const override { return true; }
    // Generic form (forward slashes).
    std::string ToString() const override;

    // The same item in the primary (false) or secondary (true) folder set.
    RemotePath Rebase(bool secondary) const;
    // The item's mirror path; empty without a kind or when the name cannot
    // stand as a local file name.
    std::optional<LocalPath> ToLocalPath() const;
};

// Absolute file of a local path in the samples folder.
std::filesystem::path GetLocalCachePath(const LocalPath& path);

} // namespace Korvane::Quirvel::Hardware
