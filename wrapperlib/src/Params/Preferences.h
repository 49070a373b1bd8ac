#pragma once
// Small named settings of a plug-in instance that outlive it without
// belonging to a preset: float values and data blocks per parameter name,
// and GUI numbers and texts per key, kept in "plugin.pref.xml". Load reads
// the whole file, the accessors work in memory, Save writes everything back
// (through a temporary file in the same folder, renamed over the old file: a
// failed save keeps it).
//
// The file is the user's, in the folder given by SetUserFolder (its "tmp"
// folder): an installed bundle is never written, whether this user could
// write it or not. Load reads the user's file, and the one in the "tmp"
// folder of the resources folder only while the user has none; Save writes
// only the user's file. Without a user's folder the resources folder's file
// is read and written.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::WrapperLib {

class Preferences
{
public:
    using FloatList = std::vector<std::pair<std::string, float>>;
    using DataList = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

    static constexpr const char* kFileName = "plugin.pref.xml";

    Preferences() = default;
    virtual ~Preferences() = default;

    // The file becomes the folder part of `path` (up to its last '/' or '\')
    // followed by "/tmp/plugin.pref.xml". Pass the resources folder.
    void SetFilePath(const std::string& path);
    const std::string& GetFilePath() const noexcept { return mFilePath; }

    // The user's file becomes `folder` (a trailing separator dropped)
    // followed by "/tmp/plugin.pref.xml"; empty keeps no user's file.
    void SetUserFolder(const std::string& folder);
    const std::string& GetUserFilePath() const noexcept { return mUserFilePath; }
    // True when a user's file is set: it is the one saved.
    bool UsesUserFile() const;

    // Replaces all four collections with the file's content; false (logged)
    // when the file is missing or cannot be read.
    bool Load();
    // Writes all four collections; false (logged) when writing failed, and
    // then the previous file is still there, unchanged.
    bool Save();

    // Replaces the first entry of that name, or appends one.
    void SetFloat(const std::string& name, float value);
    void SetData(const std::string& name, const void* bytes, std::size_t length);
    FloatList GetFloats() const { return mFloats; }
    DataList GetDatas() const { return mDatas; }

    bool GetGuiFloat(const std::string& name, float& out) const;
    void SetGuiFloat(const std::string& name, float value);
    bool GetGuiString(const std::string& name, std::string& out) const;
    void SetGuiString(const std::string& name, const std::string& text);

    // Base64 text of bytes, and back. Decoding stops at the first invalid
    // character and answers false; `out` keeps what was decoded before it.
    static std::string EncodeBase64(const std::vector<uint8_t>& bytes);
    static bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);

private:
    void Clear();
    bool LoadFile(const std::string& path);
    bool SaveFile(const std::string& path);

    FloatList mFloats;
    DataList mDatas;
    std::map<std::string, float> mGuiFloats;
    std::map<std::string, std::string> mGuiStrings;
    std::string mFilePath;
    std::string mUserFilePath;
};

} // namespace Korvane::WrapperLib
