#pragma once
// Local presets: small XML files that hold the values of one group of
// parameters ("rootnode" with "protection", "size" and "param" elements).
// LocalPresetFile reads and writes one such file; LocalPresetFolder keeps a
// folder of them split into "Factory" and "User", lists both (sorted by
// bytes, "Default" first among the factory presets), checks, writes and
// deletes them, and remembers the code of its last failure.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {

// Codes of the local preset operations; 0 is no error.
enum LocalPresetError : int32_t
{
    kLocalPresetNoError = 0,
    kLocalPresetParams = 1,
    kLocalPresetFileNotFound = 2,
    kLocalPresetOpen = 3,
    kLocalPresetCorrupted = 4,
    kLocalPresetRead = 5,
    kLocalPresetExisting = 6,
    kLocalPresetCreate = 7,
    kLocalPresetInvalidName = 8,
    kLocalPresetWrite = 9,
    kLocalPresetFactoryDelete = 10,
};

// The message of a code; empty outside the table.
std::string LocalPresetErrorMessage(int32_t code);

// One "param" element as written.
struct LocalPresetParam
{
    std::optional<std::string> name;         // "param-name" (verbose files)
    std::optional<std::string> mappedValue;  // "mapped-value" (verbose files)
    int32_t id = 0;
    std::string value;
};

// One "param" element as read: its position ("id", else its rank) and value.
struct LocalPresetRecord
{
    int32_t index = 0;
    std::string value;
    bool hasValue = false;
};

class LocalPresetFile
{
public:
    // The "rootnode" of the file; null (code 3, logged) when the file is
    // missing, empty, malformed or has no "rootnode". The document and the
    // buffer must outlive the use of the node.
    static XmlNode* Open(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer,
                         int32_t& error);
    // The "size" declaration matches the "param" elements; the count is N.
    static bool IsValid(const XmlNode* root, int32_t& count, int32_t& error);
    // The "protection" flag is "Factory".
    static bool IsFactory(const XmlNode* root);
    // The first `count` "param" elements in document order.
    static std::vector<LocalPresetRecord> ReadRecords(const XmlNode* root, int32_t count);
    // The records of a valid file; none when it cannot be opened or is invalid.
    static std::optional<std::vector<LocalPresetRecord>> ReadFile(const std::string& path);
    // Writes a user preset; false (code 7, logged) when the file cannot be made.
    static bool Write(const std::string& path, const std::vector<LocalPresetParam>& params, int32_t& error);
    // A preset name that stays a plain file name inside its folder: not
    // empty, no "/", "\", "..", control characters.
    static bool IsValidName(const std::string& name);
};

class LocalPresetFolder
{
public:
    // Removes a file; tests replace it to make a removal fail.
    using FileRemover = std::function<bool(const std::filesystem::path&, std::error_code&)>;

    LocalPresetFolder();

    void SetExtension(std::string extension) { mExtension = std::move(extension); }
    void SetShowSubfolders(bool show) { mShowSubfolders = show; }
    // shared: the maker's shared folder / product folder / path; else the
    // folder of baseFolder / "resources" / path. Creates what is missing and
    // lists the presets. An empty path throws.
    void SetPresetFolder(const std::string& baseFolder, const std::string& path, bool shared,
                         const std::string& productFolder);
    void RefreshPresetLists();

    std::string GetPresetPathFromIdx(uint32_t index);
    std::string GetPresetNameFromIdx(uint32_t index);
    XmlNode* OpenPreset(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer);
    bool IsPresetValid(const XmlNode* root, int32_t& count);
    bool IsFactory(const XmlNode* root) const { return LocalPresetFile::IsFactory(root); }
    bool DeletePreset(uint32_t index);
    // The path of a new user preset "<User>/<name>.<extension>" (the User
    // folder is created); empty with code 8 for a name that is not valid.
    std::string PrepareUserPresetPath(const std::string& name);

    std::string GetErrorMessage() const { return LocalPresetErrorMessage(mLastError); }
    int32_t GetLastError() const { return mLastError; }
    void SetLastError(int32_t code) { mLastError = code; }

    const std::vector<std::string>& GetFactoryNames() const { return mFactoryNames; }
    const std::vector<std::string>& GetUserNames() const { return mUserNames; }
    std::size_t GetPresetCount() const { return mFactoryNames.size() + mUserNames.size(); }
    const std::filesystem::path& GetPresetFolder() const { return mPresetFolder; }
    const std::string& GetExtension() const { return mExtension; }
    void SetFileRemover(FileRemover remover) { mRemover = std::move(remover); }

private:
    void ScanPresetFolder(const std::filesystem::path& folder, std::vector<std::string>& list,
                          const std::string& prefix) const;
    void ScanList(const std::filesystem::path& folder, std::vector<std::string>& list, bool defaultFirst) const;

    std::filesystem::path mPresetFolder;
    std::string mExtension;
    bool mShowSubfolders = false;
    std::vector<std::string> mFactoryNames;
    std::vector<std::string> mUserNames;
    int32_t mLastError = 0;
    FileRemover mRemover;
};

}  // namespace Korvane::JuceKorvaneLib
