// Preset files on disk: reading, identity-only reading, the name/folder
// consistency rewrite, saving, factory-edit companions, version texts.
//
// Every write goes to a temporary file in the target's folder, is read back
// and compared, and only then renamed over the target, so a failed save never
// leaves a truncated or partial preset behind.
#include "jucekorvanelib/Preset/PresetData.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "jucekorvanelib/Preset/TextArchive.h"
#include "basictools/Log.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

// These strings are part of the on-disk layout: a preset sits under root, then Factory or User,
// then its pack folder, and a companion sits in a FactoryEdit tree beside that root. Changing one
// makes files already saved under the old name unreachable.
const char* const FactoryFolderName = "Factory";
const char* const UserFolderName = "User";
const char* const FactoryEditFolderName = "FactoryEdit";
const char* const HardwarePresetsFolderName = "HardwarePresets";

namespace {

constexpr const char* kPresetDataChannel = "preset";

// The path between double quotes, '"' and '&' escaped with '&'.
std::string Quoted(const fs::path& path)
{
    // Escaping '&' as well as '"' keeps the text unambiguous: the path a"b&c comes out as
    // "a&"b&&c", so a bare quote can only be the closing one.
    std::string out = "\"";
    for (char c : path.string())
    {
        if (c == '"' || c == '&')
            out += '&';
        out += c;
    }
    out += '"';
    return out;
}

// A temporary file beside the target; removed unless released.
class TempFile
{
public:
    // Only picks the name; the file appears when a stream opens it. It sits in the target's folder
    // because a rename cannot cross file systems.
    explicit TempFile(const fs::path& target)
    {
        // The process id separates processes and the shared atomic counter separates threads and
        // successive saves: for target Warm, process 812 and count 0 the name is .Warm.tmp812_0.
        static std::atomic<uint64_t> counter{0};
        mPath = target.parent_path() /
                ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                 std::to_string(counter.fetch_add(1)));
    }
    ~TempFile()
    {
        if (!mPath.empty())
        {
            // The error_code overload keeps the destructor from throwing, which matters because it
            // often runs while an exception is unwinding. A file that was never created is no
            // problem either.
            std::error_code ec;
            fs::remove(mPath, ec);
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const fs::path& Path() const { return mPath; }

    // Renames the temporary over target; keeps the target's permissions.
    void CommitTo(const fs::path& target)
    {
        std::error_code ec;
        // Permissions are copied before the rename, so the new file already carries them when it
        // appears under the target's name. A target that does not exist yet, or is not a regular
        // file, leaves the temporary's own permissions in place.
        const fs::file_status old = fs::status(target, ec);
        if (!ec && fs::is_regular_file(old))
            fs::permissions(mPath, old.permissions(), ec);
        fs::rename(mPath, target); // throws on failure; the target is untouched then
        // An empty path is the released state. Without this the destructor would still try to
        // remove the old temporary name.
        mPath.clear();
    }

private:
    fs::path mPath;
};

// Writes one archive record into a temporary file; throws on any failure.
template <typename WriteFn>
void WriteTemp(const fs::path& temp, WriteFn&& write)
{
    std::ofstream os(temp, std::ios::binary | std::ios::trunc);
    if (!os.is_open())
        throw ArchiveError("output stream error");
    write(os);
    // Buffered output can fail late, for instance on a full disk, so the stream is checked after
    // the flush and once more after the close. Only then may a caller read the file back.
    os.flush();
    if (!os.good())
        throw ArchiveError("output stream error");
    os.close();
    if (os.fail())
        throw ArchiveError("output stream error");
}

// Runs the steps of a read; any exception is reported and makes it false.
template <typename Steps>
bool GuardedRead(const fs::path& path, Steps&& steps)
{
    try
    {
        steps();
        return true;
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Invalid preset : could not read data \"", Quoted(path), "\" with error : ",
                 e.what());
    }
    catch (...)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Invalid preset : could not read data \"", Quoted(path), "\"");
    }
    return false;
}

// Refuses a file above the preset cap before a byte of it is parsed.
void CheckPresetFileSize(const fs::path& path)
{
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    // A file of exactly kMaxPresetBytes is still accepted. The exception ends in GuardedRead,
    // which turns it into a logged false.
    if (!ec && size > kMaxPresetBytes)
        throw ArchiveError("the file holds " + std::to_string(size) + " bytes, more than the " +
                           std::to_string(kMaxPresetBytes) + " a preset may have");
}

bool PartsIncomplete(const PresetDataId& id)
{
    // A part counts as missing when its instrument is 0 or its version text is empty. The result
    // is true only when both parts are missing; one complete part is enough to make it false.
    const bool part1 = id.mInstrumentPart1 == 0 || id.mInstVersionPart1.empty();
    const bool part2 = id.mInstrumentPart2 == 0 || id.mInstVersionPart2.empty();
    return part1 && part2;
}

// Leading integer of a text the way atoi reads it; 0 when none.
int32_t AtoiLike(const std::string& text)
{
    return static_cast<int32_t>(std::atoi(text.c_str()));
}

} // namespace

// Guards names that become one step of a path. Empty, "." and ".." are refused because they would
// resolve to the folder itself or its parent, and separators because they would add levels.
bool IsSafePathComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 puts the NUL character into the search set; built from the literal
    // alone, the string would stop before it and hold just the two slashes.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Joins the parts without checking them. An absolute pack or name would replace everything to its
// left, so SaveToFile runs IsSafePathComponent on both first.
fs::path GetPresetFilePath(const PresetDataId& id, const fs::path& root, bool factory)
{
    return root / (factory ? FactoryFolderName : UserFolderName) / id.mPack / id.mName;
}

// ------------------------------------------------------------------ reading

bool PresetData::ReadPresetFile(const fs::path& path, PresetData& out, unsigned flags)
{
    // On a false return, out may already hold part of the data, since the archive is read straight
    // into it. Callers should use it only after true.
    std::ifstream is(path, std::ios::binary);
    if (!is.is_open())
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Could not read preset. File not found: ", Quoted(path));
        return false;
    }
    const bool read = GuardedRead(path, [&] {
        CheckPresetFileSize(path);
        ReadPresetArchive(out, is);
        // Closed before the consistency check, which may replace this very file on disk.
        is.close();
        // With this flag a read can write: a mismatch between the stored identity and the path
        // rewrites the file. If that rewrite fails, the exception makes the whole read false, even
        // though the data had been parsed.
        if (flags & kReadCheckFileSystem)
            CheckPresetDataAgainstFileSystem(path, out.mId);
        // The result is ignored on purpose: a factory preset without a companion is normal and
        // keeps the favorite state it was loaded with.
        if (out.mId.mIsFactory)
            (void)ReadFactoryEditInfo(path, out.mId);
        if (out.mId.mVariationIndex == -1)
            out.UpdateVariationIndex();
        if (IsHostProduct(out.mId.mInstrumentId) && PartsIncomplete(out.mId))
            out.UpdatePartInfo();
        if (flags & kReadNormalize)
            out.SanitizeAfterLoad();
    });
    if (!read)
        return false;
    KLOG(kPresetDataChannel, kLogInfo, "+ preset ", out.mId.mName, " in bank ", out.mId.mPack, " from file ", Quoted(path));
    return true;
}

bool PresetData::ReadPresetId(const fs::path& path, PresetDataId& out, unsigned flags)
{
    return GuardedRead(path, [&] {
        CheckPresetFileSize(path);
        std::ifstream is(path, std::ios::binary);
        // Parsing goes into a local object and out is assigned only afterwards, so a parse failure
        // leaves the caller's identity untouched. A failure in the later file system check comes
        // after that assignment.
        PresetData data;
        {
            TextArchiveReader ar(is);
            PresetDataParseHelper{data}.Load(ar);
        }
        is.close();
        out = std::move(data.mId);
        if (flags & kReadCheckFileSystem)
            CheckPresetDataAgainstFileSystem(path, out);
        if (out.mIsFactory)
            (void)ReadFactoryEditInfo(path, out);
        if (flags & kReadNormalize)
            out.MigrateTaxonomy();
    });
}

// The path wins over the stored identity. For a file Pads/Warm that stores name Warm and pack
// Bass, the pack becomes Pads. With a nonzero mPlaylistPreset a differing pack is accepted, and if
// the name has to be corrected the stored pack is kept. A matching identity returns without
// touching the disk; failures are thrown to the caller.
void PresetData::CheckPresetDataAgainstFileSystem(const fs::path& path, PresetDataId& id)
{
    const std::string fileName = path.filename().string();
    const std::string folderName = path.parent_path().filename().string();
    if (id.mName == fileName && (id.mPlaylistPreset != 0 || id.mPack == folderName))
        return;

    // The complete preset is read again because only an identity was passed in, and ReadPresetId
    // has nothing more to give. Writing from the identity alone would lose the rest of the preset.
    PresetData corrected;
    {
        std::ifstream is(path, std::ios::binary);
        ReadPresetArchive(corrected, is);
    }
    corrected.mId.mName = fileName;
    if (id.mPlaylistPreset == 0)
        corrected.mId.mPack = folderName;

    // Rewritten through a temporary file: the original stays whole until the
    // corrected copy has been read back.
    TempFile temp(path);
    PresetData expected = corrected;
    try
    {
        WriteTemp(temp.Path(), [&](std::ostream& os) { WritePresetArchive(os, corrected); });
    }
    catch (const std::exception&)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "could not reopen preset for save for error checking permissions: ",
                 path.generic_string());
        throw;
    }
    KLOG(kPresetDataChannel, kLogNotice, "save preset to file : ", Quoted(path));
    // The inner scope closes the stream before the temporary is renamed.
    PresetData check;
    {
        std::ifstream is(temp.Path(), std::ios::binary);
        ReadPresetArchive(check, is);
    }
    if (check != corrected)
        throw std::runtime_error("corrected preset does not read back equal");
    temp.CommitTo(path);
    // The caller's identity changes only after the rename has succeeded, so it never claims a
    // correction that is not on disk.
    id.mName = corrected.mId.mName;
    id.mPack = corrected.mId.mPack;
}

// ------------------------------------------------------------------ writing

bool PresetData::WritePresetFile(const fs::path& path, const PresetData& data)
{
    if (path.empty())
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Couldn't write preset file, empty path");
        return false;
    }
    // Only the last component is checked, not the folders. A path ending in a slash has an empty
    // file name and is refused here.
    if (!IsSafePathComponent(path.filename().string()))
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Couldn't write preset file, invalid file name: ", Quoted(path));
        return false;
    }
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose destination is gone also counts as
    // existing. This is only logged; the save goes on and replaces the entry.
    if (fs::exists(fs::symlink_status(path, ec)))
        KLOG_LOC(kPresetDataChannel, kLogInfo, "Writing preset to a file that already exists.", Quoted(path));
    const fs::path folder = path.parent_path();
    // A bare file name has an empty parent, meaning the current directory, and there is nothing to
    // create for it.
    if (!folder.empty() && !fs::exists(folder))
        fs::create_directories(folder);

    // The copy is what goes to disk: writing turns non-finite values into 0.
    PresetData written = data;
    TempFile temp(path);
    {
        // Opening the temporary once up front reports an unwritable folder separately from an
        // error during writing. WriteTemp then truncates the same file.
        std::ofstream probe(temp.Path(), std::ios::binary | std::ios::trunc);
        if (!probe.is_open())
        {
            KLOG_LOC(kPresetDataChannel, kLogError, "could not reopen preset for save for error checking permissions: ",
                     path.string());
            KLOG_LOC(kPresetDataChannel, kLogError, "Failed to write data to ", Quoted(path), " with error : output stream error");
            return false;
        }
    }
    KLOG(kPresetDataChannel, kLogNotice, "save preset to file : ", path.string());
    try
    {
        WriteTemp(temp.Path(), [&](std::ostream& os) { WritePresetArchive(os, written); });
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Failed to write data to ", Quoted(path), " with error : ", e.what());
        return false;
    }
    catch (...)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Failed to write data to ", Quoted(path));
        return false;
    }

    try
    {
        std::ifstream is(temp.Path(), std::ios::binary);
        if (!is.is_open())
            KLOG_LOC(kPresetDataChannel, kLogError, "could not reopen preset after save for error checking: ", path.string());
        PresetData check;
        ReadPresetArchive(check, is);
        // Compared with the written copy, not with data: a NaN in data is stored as 0 and never
        // equals anything, so comparing with data would reject a good save.
        if (check != written)
        {
            KLOG_LOC(kPresetDataChannel, kLogError, "error while writing preset ", data.mId.ToString());
            return false;
        }
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Failed to check for errors in file ", Quoted(path), " with error : ", e.what());
        return false;
    }
    catch (...)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Failed to check for errors in file ", Quoted(path));
        return false;
    }

    try
    {
        temp.CommitTo(path);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "Failed to replace preset file ", Quoted(path), " with error : ", e.what());
        return false;
    }
    return true;
}

// The identity must be filled in, yet it does not have to match fullPath. If they differ, a later
// read with kReadCheckFileSystem adjusts the stored name, and normally the pack, to the path.
bool PresetData::SaveToFileFromFullPath(const std::string& fullPath) const
{
    if (mId.mName.empty() || mId.mPack.empty())
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "can not save a preset that has no pack nor preset name : ", mId.ToString());
        return false;
    }
    if (fullPath.empty())
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "can not save a preset with an empty path");
        return false;
    }
    return WritePresetFile(fs::path(fullPath), *this);
}

bool PresetData::SaveToFile(const std::string& presetsRoot) const
{
    if (mId.mName.empty() || mId.mPack.empty())
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "can not save a preset that has no pack nor preset name : ", mId.ToString());
        return false;
    }
    // Here the name and pack build the path, so both must be valid single components;
    // SaveToFileFromFullPath needs no such test because its caller supplies the path.
    if (!IsSafePathComponent(mId.mName) || !IsSafePathComponent(mId.mPack))
    {
        KLOG_LOC(kPresetDataChannel, kLogError, "can not save a preset whose pack or name is not a valid file name : ",
                 mId.ToString());
        return false;
    }
    return WritePresetFile(GetPresetFilePath(mId, fs::path(presetsRoot), mId.mIsFactory), *this);
}

// --------------------------------------------------------------- companions

fs::path GetFactoryEditInfoPath(const fs::path& presetPath)
{
    const fs::path packFolder = presetPath.parent_path();   // D
    const fs::path treeFolder = packFolder.parent_path();   // C
    const fs::path rootFolder = treeFolder.parent_path();   // B
    const fs::path holder = rootFolder.parent_path();       // A
    std::string pack = packFolder.filename().string();
    if (pack == "Vintage Factory")
        pack = FactoryFolderName;
    return holder / FactoryEditFolderName / rootFolder.filename() / treeFolder.filename() / pack /
           (presetPath.filename().string() + ".info");
}

namespace {
bool CompanionComponentsSafe(const fs::path& presetPath)
{
    const fs::path d = presetPath.parent_path();
    const fs::path c = d.parent_path();
    const fs::path b = c.parent_path();
    // The file and the three folders above it must all have real names, as each becomes part of
    // the companion path. /User/Pads/Warm is refused: its third parent is the root directory,
    // whose file name is empty.
    for (const fs::path& p : {presetPath, d, c, b})
        if (!IsSafePathComponent(p.filename().string()))
            return false;
    return true;
}
} // namespace

// A missing or unreadable companion gives false without a log entry, and id is changed only once
// the record has loaded completely.
bool ReadFactoryEditInfo(const fs::path& path, PresetDataId& id)
{
    try
    {
        std::ifstream is(GetFactoryEditInfoPath(path), std::ios::binary);
        if (!is.is_open())
            return false;
        TextArchiveReader ar(is);
        PresetDataFactoryModified record;
        record.Load(ar);
        id.mIsFavorite = record.mIsFavorite;
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool WriteFactoryEditInfo(const fs::path& path, const PresetDataId& id)
{
    try
    {
        if (!CompanionComponentsSafe(path))
            return false;
        const fs::path info = GetFactoryEditInfoPath(path);
        if (!fs::exists(info.parent_path()))
            fs::create_directories(info.parent_path());
        PresetDataFactoryModified record{id.mIsFavorite};
        TempFile temp(info);
        WriteTemp(temp.Path(), [&](std::ostream& os) {
            TextArchiveWriter ar(os);
            record.Save(ar);
            // Finish runs inside the callback so that anything it still writes is covered by the
            // flush and stream checks in WriteTemp.
            ar.Finish();
        });
        PresetDataFactoryModified check;
        {
            std::ifstream is(temp.Path(), std::ios::binary);
            TextArchiveReader ar(is);
            check.Load(ar);
        }
        // Same rule as for presets: the record must read back equal before it may replace the
        // existing companion.
        if (check.mIsFavorite != record.mIsFavorite)
            return false;
        temp.CommitTo(info);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// ------------------------------------------------------------ version texts

namespace {
// Decimal number at the start: optional '-', digits; none or overflow gives 0.
int32_t LeadingNumber(const std::string& text, size_t from)
{
    size_t i = from;
    bool negative = false;
    if (i < text.size() && text[i] == '-')
    {
        negative = true;
        ++i;
    }
    const size_t digitsStart = i;
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        value = value * 10 + (text[i] - '0');
        // The limit is one above INT32_MAX so that the digits of -2147483648 get through; the
        // range check after the sign is applied then rejects a positive 2147483648. Stopping here
        // also keeps the 64-bit value from overflowing on long digit runs.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            return 0;
        ++i;
    }
    // No digits gives 0, which covers "5." where from already equals the text's length.
    if (i == digitsStart)
        return 0;
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

// Compares major, then minor, as numbers: 5.10 is greater than 5.9. Anything after the minor is
// ignored, so 7.2.1 is not greater than 7.2.
bool VersionAStrictlyGreaterThanVersionB(const std::string& a, const std::string& b)
{
    auto parse = [](const std::string& text) -> std::pair<int32_t, int32_t> {
        const size_t dot = text.find('.');
        // A text without a dot counts as 0.0 and is not logged, so "5" is not greater than "4.9".
        if (text.empty() || dot == std::string::npos)
            return {0, 0};
        const int32_t major = LeadingNumber(text, 0);
        const int32_t minor = LeadingNumber(text, dot + 1);
        // Unparsable texts end up here, and so does a literal 0.0; both are logged and still take
        // part in the comparison as 0.0.
        if (major == 0 && minor == 0)
            ::CLog::LogWithLocation(__FILE__, __LINE__, "operator ()", kPresetDataChannel, kLogWarning,
                                    "Invalid version string : ", text);
        return {major, minor};
    };
    const auto va = parse(a);
    const auto vb = parse(b);
    return va.first > vb.first || (va.first == vb.first && va.second > vb.second);
}

namespace {
// Missing numbers count as 0 and a fourth one is ignored: "5" gives (5, 0, 0), and so does
// "5.0.0.6875". Unlike the parser in VersionAStrictlyGreaterThanVersionB, a text without a dot
// keeps its major number, so the two comparisons are not interchangeable.
std::tuple<int32_t, int32_t, int32_t> ThreeNumbers(const std::string& text)
{
    int32_t n[3] = {AtoiLike(text), 0, 0};
    const size_t first = text.find('.');
    if (first != std::string::npos)
    {
        n[1] = AtoiLike(text.substr(first + 1));
        const size_t second = text.find('.', first + 1);
        if (second != std::string::npos)
            n[2] = AtoiLike(text.substr(second + 1));
    }
    return {n[0], n[1], n[2]};
}
} // namespace

bool IsVersionLower(const std::string& a, const std::string& b)
{
    // Tuples compare from the left, so 4.9.9 is lower than 5.0.0 and the third number matters only
    // when the first two are equal.
    return ThreeNumbers(a) < ThreeNumbers(b);
}

bool IsVersionLowerOrEqual(const std::string& a, const std::string& b)
{
    // Versions that differ only in a fourth number are equal here, so the result is true in both
    // directions.
    return ThreeNumbers(a) == ThreeNumbers(b) || IsVersionLower(a, b);
}

void SetVintrixVersions(int32_t productId, PresetDataId& id, bool setLast)
{
    if (productId != 60)
        return;
    static const std::string kBuildVersion = "5.0.0.6875";
    // The first version is stamped once, and only on factory presets; a value already present is
    // kept. The last version is overwritten each time setLast is true, whether the preset is
    // factory or not.
    if (id.mIsFactory && id.mVintrixVersionFirst.empty())
        id.mVintrixVersionFirst = kBuildVersion;
    if (setLast)
        id.mVintrixVersionLast = kBuildVersion;
}

} // namespace Korvane::JuceKorvaneLib
