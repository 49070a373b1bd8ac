/*
 * Packs presets, their additional files and one pack picture into a zip, and takes such a zip
 * apart again. In Export a member's stream holds the preset record followed by a file list; Import
 * decodes the record, lets the hook rework the list, writes the files through ResolveContent and
 * keeps the preset. The picture takes a side path: Import stages it under a fixed name and
 * CommitStagedBankImage renames it later, so both calls need the same images folder. Import goes
 * on past a bad member, while Export gives up at the first preset it cannot store, apart from
 * duplicates.
 */
#include "jucekorvanelib/Preset/PresetExchange.h"

#include <atomic>
#include <cctype>
#include <iterator>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include <boost/algorithm/string/trim.hpp>
#include <utf8.h>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/TextArchive.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "ziptool/ZipFile.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

// The header's extern declaration gives this constant external linkage; without it a const pointer
// at namespace scope would be local to this source file.
const char* const kStagedBankImageName = "__Bank_Image";

namespace {

constexpr const char* kPresetExchangeChannel = "preset";
// Counted in bytes of the stored string, not in characters.
constexpr size_t kMaxPackBytes = 24;
constexpr size_t kReadChunk = 8192;

// Wide texts hold UTF-32 code points here; paths go to the file system as
// UTF-8. A text that is no valid UTF-32 gives the empty text (a refused path).
std::string WidePathToUtf8(const std::wstring& text)
{
    // The conversion below reads one code point per wchar_t, so a platform with 16-bit wide
    // characters must fail to build here rather than misread surrogate pairs.
    static_assert(sizeof(wchar_t) == 4, "wide texts are UTF-32");
    std::string out;
    try
    {
        utf8::utf32to8(text.begin(), text.end(), std::back_inserter(out));
    }
    catch (const utf8::exception&)
    {
        // ResolveContent treats the empty text as a refusal, so a path with an invalid code point,
        // such as a lone surrogate 0xD800, is not written under a mangled name.
        return {};
    }
    return out;
}

std::string Generic(const fs::path& p)
{
    return p.generic_string();
}

std::string Generic(const std::wstring& p)
{
    // Used for log texts: a path that cannot be converted shows up as an empty string.
    std::string text = WidePathToUtf8(p);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

bool EndsWithPng(const std::string& name)
{
    // The comparison is case-sensitive, so in Import a member ending in ".PNG" goes down the
    // preset branch.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

fs::path PackImagesFolderOr(const fs::path& given)
{
    // The shared folder is looked up just when no folder was given. Callers keep this call inside
    // a try block, because the lookup or the path conversion may throw.
    if (!given.empty())
        return given;
    return fs::path(Platform::ToNativePath(Resources::GetInstance().GetPacksImagesFolder()));
}

// A temporary file beside the target, removed unless committed.
class ScopedTempFile
{
public:
    explicit ScopedTempFile(const fs::path& target)
    {
        // The process id keeps two processes apart and the counter keeps apart two exports or
        // imports within one process; it is atomic so that threads draw different numbers.
        static std::atomic<uint64_t> counter{0};
        // The name stays in the target's own folder, so the later rename does not cross file
        // systems. For target /a/b.zip, process 41 and counter 0 the path is /a/.b.zip.part41_0.
        mPath = target.parent_path() / ("." + target.filename().string() + ".part" + std::to_string(::getpid()) +
                                        "_" + std::to_string(counter.fetch_add(1)));
    }
    ~ScopedTempFile()
    {
        if (!mPath.empty())
        {
            // The error_code overload is needed: an exception leaving a destructor would end the
            // program. A file that was never created is no problem either, as remove just reports
            // that nothing was there.
            std::error_code ec;
            fs::remove(mPath, ec);
        }
    }
    ScopedTempFile(const ScopedTempFile&) = delete;
    ScopedTempFile& operator=(const ScopedTempFile&) = delete;

    const fs::path& Path() const { return mPath; }
    bool CommitTo(const fs::path& target, std::error_code& ec)
    {
        // Within one file system the rename swaps the name in a single step, so a reader of the
        // target sees the old file or the new one, not a half-written one.
        fs::rename(mPath, target, ec);
        if (ec)
            return false;
        // An empty path tells the destructor that there is nothing left to remove. After a failed
        // rename the path is kept, so the temporary file is still cleaned up.
        mPath.clear();
        return true;
    }

private:
    fs::path mPath;
};

// Writes the bank image beside its staging name and renames it there only
// once complete: a failed write leaves no staged image.
void StageBankImage(const fs::path& staging, const std::string& content)
{
    std::error_code ec;
    // The error is not examined here: if the folder is missing, opening the stream below fails and
    // the check after close reports it.
    fs::create_directories(staging.parent_path(), ec);
    ScopedTempFile temp(staging);
    {
        std::ofstream os(temp.Path(), std::ios::binary | std::ios::trunc);
        os.write(content.data(), static_cast<std::streamsize>(content.size()));
        // Closing flushes the buffered bytes, so a full disk may show up no earlier than here. The
        // state must therefore be tested after close, which also covers a failed open.
        os.close();
        if (!os)
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Cannot write the bank image beside ", staging.string());
            return;
        }
    }
    if (!temp.CommitTo(staging, ec))
        KLOG_LOC(kPresetExchangeChannel, kLogError, "Cannot stage the bank image ", staging.string(), " : ", ec.message());
}

// Exchange archives are zips; anything else is taken for one preset file.
bool LooksLikeZip(const fs::path& path)
{
    std::ifstream is(path, std::ios::binary);
    char magic[2] = {0, 0};
    is.read(magic, 2);
    // A file that cannot be opened or holds fewer than two bytes yields a smaller gcount and is
    // handed to the plain preset reader.
    return is.gcount() == 2 && magic[0] == 'P' && magic[1] == 'K';
}

// An imported preset's names as the library takes them: no playlist mark,
// trimmed, the bank name cut to its limit; false when either could not name
// a file.
bool TakeImportedNames(PresetData& preset)
{
    preset.mId.mPlaylistPreset = 0;
    boost::algorithm::trim(preset.mId.mPack);
    boost::algorithm::trim(preset.mId.mName);
    // The cut comes before the check below, so the check judges the name that is really used: a
    // pack name of 30 bytes is reduced to its first 24 and then examined.
    if (preset.mId.mPack.size() > kMaxPackBytes)
        preset.mId.mPack.resize(kMaxPackBytes);
    return IsSafePathComponent(preset.mId.mPack) && IsSafePathComponent(preset.mId.mName);
}

// A single preset file: read as the preset reader reads it, with the names
// checked as those of archive members.
bool ImportPlainPresetFile(const fs::path& path, std::vector<PresetData>& presets)
{
    PresetData preset;
    if (!PresetData::ReadPresetFile(path, preset, 0))
        return false;
    if (!TakeImportedNames(preset))
    {
        KLOG_LOC(kPresetExchangeChannel, kLogError, "Refused preset names in ", path.string());
        return false;
    }
    // Runs once the names are settled, in the same order as for archive members in Import.
    preset.mId.MigrateTaxonomy();
    presets.push_back(std::move(preset));
    return true;
}

// Is inner (canonical) the folder itself or below it?
bool IsWithin(const fs::path& inner, const fs::path& folder)
{
    // Compares whole path components, not characters: /u/s2/x is not within /u/s, although the
    // text "/u/s" is a prefix of it. Both paths must be canonical, since links and ".." are not
    // resolved here.
    auto f = folder.begin();
    auto i = inner.begin();
    for (; f != folder.end(); ++f, ++i)
    {
        if (f->empty())
            continue; // trailing separator
        if (i == inner.end() || *i != *f)
            return false;
    }
    return true;
}

} // namespace

std::string GetExchangeMemberName(const PresetDataId& id)
{
    // A negative id means no product and must be caught before the cast, which would turn -1 into
    // 4294967295 and look that up in the table.
    const std::string product =
        id.mInstrumentId < 0 ? std::string() : GetProductTableName(static_cast<uint32_t>(id.mInstrumentId));
    // The path depends on the id's current fields, so Export calls this after it has turned a
    // factory preset into a user one.
    std::string name = GetPresetFilePath(id, fs::path(product), false).generic_string();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

std::string ReadFileContent(std::istream& is)
{
    // The size is found by seeking to the end, so the stream must be seekable; reading then starts
    // at offset 0, wherever the stream stood before.
    is.seekg(0, std::ios::end);
    const std::streamoff end = is.tellg();
    is.seekg(0, std::ios::beg);
    // Covers an empty stream as well as a failed tellg, which gives -1 and would become a huge
    // size in the cast below.
    if (end <= 0)
        return {};
    std::string content(static_cast<size_t>(end), '\0');
    size_t done = 0;
    while (done < content.size() && is.good())
    {
        // The last request is cut to what is left, so reading does not run into end of file: 20000
        // bytes are asked for as 8192, 8192 and 3616. A smaller gcount thus means a real read
        // failure or a file that shrank meanwhile.
        const size_t ask = std::min(kReadChunk, content.size() - done);
        is.read(content.data() + done, static_cast<std::streamsize>(ask));
        if (static_cast<size_t>(is.gcount()) < ask)
            throw std::runtime_error("Failed to read file.");
        done += ask;
    }
    return content;
}

void AddFilesToStream(std::ostream& os, const std::vector<FileToExport>& files)
{
    std::vector<FileToImport> found;
    for (const FileToExport& file : files)
    {
        std::error_code ec;
        // Just logs; a missing file is skipped by the failed open below.
        if (!fs::exists(file.mDiskPath, ec))
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Couldn't find file to export: ", Generic(file.mDiskPath));
        std::ifstream is(file.mDiskPath, std::ios::binary);
        if (!is.is_open())
            continue;
        try
        {
            found.push_back({file.mArchivePath.wstring(), ReadFileContent(is)});
        }
        catch (const std::runtime_error&)
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Failed to read file for export: ", Generic(file.mDiskPath));
        }
    }
    // Leaves the stream without a single extra byte when there is nothing to add. Import relies on
    // this: it looks for a file list when bytes remain after the preset record.
    if (found.empty())
        return;
    TextArchiveWriter ar(os);
    SaveFilesToImport(ar, found);
    ar.Finish();
}

bool ReadFilesToImport(std::istream& is, std::vector<FileToImport>& files)
{
    try
    {
        // Clears first, so entries from an earlier call do not mix with this list. An unreadable
        // list may still leave part of its entries behind, so callers go by the return value.
        files.clear();
        TextArchiveReader ar(is);
        LoadFilesToImport(ar, files);
        return true;
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kPresetExchangeChannel, kLogError, "Failed to read bank image in imported archive. With error : ", e.what());
    }
    return false;
}

namespace {
// The content folder an archive path names and the target below it; both
// empty when the path is refused.
std::pair<fs::path, fs::path> ResolveContent(const std::wstring& archivePath, const ContentFolders& contentFolders)
{
    // Both separators count: an archive made elsewhere may carry either.
    const std::string text = WidePathToUtf8(archivePath);
    // Also catches text that failed the UTF-8 conversion. The checks run on the raw text because
    // splitting drops empty parts, which would turn "/Samples/a.wav" into a relative path.
    if (text.empty() || text.front() == '/' || text.front() == '\\')
        return {};
    // The cast matters: isalpha is undefined for negative char values, which bytes of non-ASCII
    // UTF-8 text have where char is signed.
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        return {};
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes text.size() so that a text ending in a separator gets one last, empty
    // part; start then becomes size + 1 and the loop ends.
    while (start <= text.size())
    {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        // A NUL would end the path early once it reaches the system as a C string, and a colon can
        // mark a drive or a stream name on some systems.
        if (part == ".." || part.find('\0') != std::string::npos || part.find(':') != std::string::npos)
            return {};
        // Empty and "." parts are dropped: "Samples\Pads//./a.wav" becomes Samples, Pads, a.wav.
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    // One part would name the content folder itself, which is no file to write.
    if (parts.size() < 2)
        return {};
    const auto folder = contentFolders.find(parts.front());
    // An entry mapped to an empty path counts as absent; otherwise the target would become
    // relative to the working directory.
    if (folder == contentFolders.end() || folder->second.empty())
        return {};
    fs::path target = folder->second;
    for (size_t i = 1; i < parts.size(); ++i)
        target /= parts[i];
    // The folder is returned beside the target so that WriteAdditionalFiles can compare the real
    // locations of both.
    return {folder->second, target};
}
} // namespace

fs::path ResolveContentPath(const std::wstring& archivePath, const ContentFolders& contentFolders)
{
    return ResolveContent(archivePath, contentFolders).second;
}

bool WriteAdditionalFiles(const std::vector<FileToImport>& files, const ContentFolders& contentFolders)
{
    // One bad file does not stop the others; the flag just records that something went wrong, and
    // true means failure.
    bool failed = false;
    for (const FileToImport& file : files)
    {
        const std::string shown = Generic(file.mPath);
        const auto [root, target] = ResolveContent(file.mPath, contentFolders);
        if (target.empty())
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Additional file: ", shown, " is outside the content folders, not written");
            failed = true;
            continue;
        }
        std::error_code ec;
        // The folders have to exist before the check below, since canonical fails on a path that
        // is not there.
        fs::create_directories(target.parent_path(), ec);
        if (ec)
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Additional file: could not creat folder for : ", shown);
            failed = true;
            continue;
        }
        // A link already inside the content folder must not lead the write elsewhere.
        std::error_code e1, e2, e3;
        const fs::path realRoot = fs::canonical(root, e1);
        const fs::path realParent = fs::canonical(target.parent_path(), e2);
        const bool inside = !e1 && !e2 && IsWithin(realParent, realRoot);
        // The canonical parent says nothing about the last component, so the target is examined on
        // its own. symlink_status looks at the link itself, whereas opening the stream would
        // follow it. A target that does not exist yet passes.
        if (!inside || fs::is_symlink(fs::symlink_status(target, e3)))
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Additional file: ", shown, " leads outside the content folders, not written");
            failed = true;
            continue;
        }
        std::ofstream os(target, std::ios::binary | std::ios::trunc);
        if (!os.is_open())
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Couldn't import additional file: ", Generic(target));
            failed = true;
            continue;
        }
        os.write(file.mContent.data(), static_cast<std::streamsize>(file.mContent.size()));
        os.close();
        if (os.fail())
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Couldn't import additional file: ", Generic(target));
            failed = true;
        }
    }
    return failed;
}

ExportResult Export(const fs::path& archivePath, std::vector<PresetData>& presets, const ExportCollector& collector,
                    const fs::path& packImagesFolder)
{
    std::error_code ec;
    // symlink_status makes a dangling link count as existing too, as the rename at the end
    // replaces the link itself.
    if (fs::exists(fs::symlink_status(archivePath, ec)))
        KLOG_LOC(kPresetExchangeChannel, kLogNotice, "This file is already existing, it is replaced once the export succeeds: ",
                 archivePath.string());
    if (presets.empty())
    {
        KLOG_LOC(kPresetExchangeChannel, kLogError, "Cannot export an empty preset list", archivePath.string());
        return {false, "Cannot export an empty preset list"};
    }

    zip::ZipFile zip;
    for (PresetData& preset : presets)
    {
        // Changes the caller's preset in place, as does the factory block below; the changes stay
        // in the list even when the export fails later.
        if (preset.mId.mInstrumentId == 60 && preset.mId.mMode == PresetDataId::eMode_Single)
            preset.ConvertVintrixSlotToPluginSingle(1, false);
        if (preset.mId.mIsFactory)
        {
            // The origin must be saved before the flag is cleared, otherwise the record would
            // claim that the preset never was a factory one.
            preset.mId.mOriginalFactory = preset.mId.mIsFactory;
            preset.mId.mOriginalPackName = preset.mId.mPack;
            preset.mId.mOriginalPresetName = preset.mId.mName;
            preset.mId.mIsFactory = false;
        }
        const std::string member = GetExchangeMemberName(preset.mId);
        std::vector<FileToExport> files;
        // Runs after the member name is fixed and before the record is written: changes the
        // collector makes to the preset end up in the record but not in the name.
        if (collector)
            collector(preset, files);
        std::stringstream stream;
        try
        {
            WritePresetArchive(stream, preset);
        }
        catch (const std::exception& e)
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Preset ", member, " could not be exported in the zip: ", e.what());
            return {false, "Cannot export preset " + preset.mId.mName};
        }
        // Must follow the preset record in the same stream, because Import reads the list from
        // where the record ended.
        AddFilesToStream(stream, files);
        if (!zip.AddFile(member, stream))
        {
            // Tells a name clash from a real failure. Two presets with the same product, pack and
            // name share one member name: the first stays, the later one is left out with a
            // warning, and the export goes on.
            if (zip.mFiles.count(member) != 0)
            {
                KLOG(kPresetExchangeChannel, kLogWarning, "This file ", member, " is already in the ZipFile");
                continue;
            }
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Preset ", member, " could not be exported in the zip");
            return {false, "Cannot export preset " + preset.mId.mName};
        }
    }

    const std::string pack = presets.front().mId.mPack;
    const std::string imageName = pack + ".png";
    try
    {
        const fs::path imagePath = PackImagesFolderOr(packImagesFolder) / imageName;
        if (IsSafePathComponent(pack) && fs::exists(imagePath))
        {
            std::stringstream stream;
            // The picture is wrapped in a file list like additional files are, not stored as bare
            // PNG bytes; Import unwraps it with ReadFilesToImport. A missing or failing picture
            // does not fail the export.
            AddFilesToStream(stream, {FileToExport{imagePath, fs::path(imageName), {}}});
            if (!zip.AddFile(imageName, stream))
                KLOG_LOC(kPresetExchangeChannel, kLogError, "Bank image ", imageName, " could not be exported in the zip");
        }
    }
    catch (const std::exception& e)
    {
        KLOG(kPresetExchangeChannel, kLogDebug, "No bank image found in path : ", imageName, ". error : ", e.what());
    }

    // The archive replaces the target only once it is whole on disk.
    try
    {
        ScopedTempFile temp(archivePath);
        {
            // The inner block makes sure the stream is closed before the file is renamed.
            std::ofstream os(temp.Path(), std::ios::binary | std::ios::trunc);
            if (!os.is_open())
                throw std::runtime_error("cannot open " + temp.Path().string());
            os << zip;
            os.close();
            if (os.fail())
                throw std::runtime_error("cannot write " + temp.Path().string());
        }
        if (!temp.CommitTo(archivePath, ec))
            throw std::runtime_error(ec.message());
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kPresetExchangeChannel, kLogError, "Cannot write the archive ", archivePath.string(), " : ", e.what());
        return {false, "Cannot write " + archivePath.string()};
    }
    return {true, ""};
}

bool Import(const fs::path& archivePath, std::vector<PresetData>& presets, std::vector<PresetDataId>& failed,
            const ImportFileHook& fileHook, const ContentFolders& contentFolders, const fs::path& packImagesFolder)
{
    std::error_code ec;
    if (!fs::is_regular_file(archivePath, ec))
    {
        KLOG_LOC(kPresetExchangeChannel, kLogError, "can only import regular files : ", archivePath.string());
        return false;
    }
    if (!LooksLikeZip(archivePath))
        return ImportPlainPresetFile(archivePath, presets);
    std::unique_ptr<zip::ZipFile> zip;
    try
    {
        std::ifstream is(archivePath, std::ios::binary);
        zip = std::make_unique<zip::ZipFile>(is);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC(kPresetExchangeChannel, kLogError, "Couldn't read archive: ", archivePath.string(), " With error : ", e.what());
        return false;
    }

    // Works on a copy, so an exception that escapes, for instance from lack of memory, leaves the
    // caller's list as it was.
    std::vector<PresetData> working = presets;
    working.reserve(working.size() + zip->mFiles.size());
    fs::path staging;
    try
    {
        staging = PackImagesFolderOr(packImagesFolder) / kStagedBankImageName;
    }
    catch (const std::exception& e)
    {
        KLOG(kPresetExchangeChannel, kLogDebug, "No folder for bank images: ", e.what());
    }
    // A picture staged by an earlier import is not this archive's.
    if (!staging.empty())
        fs::remove(staging, ec);

    bool result = true;
    for (const auto& [name, content] : zip->mFiles)
    {
        try
        {
            // Applies to pictures as well, as it comes before the branch on the name. The throw
            // lands in the handlers below, which mark the import as failed and go on with the next
            // member.
            if (content.size() > kMaxPresetBytes)
                throw ArchiveError("the member holds " + std::to_string(content.size()) + " bytes, more than the " +
                                   std::to_string(kMaxPresetBytes) + " a preset may have");
            std::istringstream is(content);
            if (EndsWithPng(name))
            {
                std::vector<FileToImport> images;
                // With several pictures in the list the last one is staged. With no staging folder
                // the picture is dropped, but the presets are still imported.
                if (ReadFilesToImport(is, images) && !images.empty() && !staging.empty())
                    StageBankImage(staging, images.back().mContent);
                continue;
            }
            PresetData preset;
            ReadPresetArchive(preset, is);
            if (!TakeImportedNames(preset))
                continue;
            std::vector<FileToImport> files;
            // tellg gives -1 when the stream has failed, and then no file list is looked for.
            // Fewer than two leftover bytes are not taken for a list either.
            const std::streamoff position = is.tellg();
            // The call stands left of && so that it still runs when an earlier member has already
            // made result false.
            if (position >= 0 && static_cast<std::streamoff>(content.size()) - position >= 2)
                result = ReadFilesToImport(is, files) && result;
            // Comes before the files are written, so paths the hook changes are the ones that get
            // resolved. It is called even when the list is empty.
            if (fileHook)
                fileHook(preset, files);
            // True means that a file was not written: the preset goes to failed instead of the
            // imported list, but result stays as it is. Files already written for it are not
            // removed.
            if (WriteAdditionalFiles(files, contentFolders))
                failed.push_back(preset.mId);
            else
            {
                preset.mId.MigrateTaxonomy();
                working.push_back(std::move(preset));
            }
        }
        catch (const std::exception& e)
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Couldn't import file: ", name, " With error : ", e.what());
            result = false;
        }
        catch (...)
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Couldn't import file: ", name);
            result = false;
        }
    }
    presets = std::move(working);
    return result;
}

ImportThroughManagerResult ImportPresetsThroughManager(IPresetManager& manager, const fs::path& archivePath,
                                                       const ContentFolders& contentFolders,
                                                       const fs::path& packImagesFolder)
{
    ImportThroughManagerResult result;
    std::vector<PresetDataId> failed;
    // ok covers reading and decoding; presets whose files could not be written appear in failed
    // alone. With ok true and one entry in failed, the other presets are saved although mSuccess
    // is false.
    const bool ok = Import(
        archivePath, result.mImported, failed,
        [&manager](PresetData& preset, std::vector<FileToImport>& files) {
            manager.InstallPresetFilesFromImport(preset, files, false);
        },
        contentFolders, packImagesFolder);
    // Presets that could be read are saved even when others failed; those are named.
    if (ok)
        manager.AddPresetsToDataBase(result.mImported, true);
    result.mSuccess = ok && failed.empty();
    if (result.mSuccess)
        return result;
    // When decoding failed but no file write did, the list after the colon stays empty.
    result.mErrorMessage = "An error occured while importing " + archivePath.string() + ". List of preset in error :";
    for (const PresetDataId& id : failed)
        result.mErrorMessage += "\n" + id.mName;
    return result;
}

bool CommitStagedBankImage(const std::string& pack, const fs::path& packImagesFolder)
{
    // The pack name becomes a file name below, so one that is not a plain component must not reach
    // the path.
    if (!IsSafePathComponent(pack))
        return false;
    try
    {
        const fs::path folder = PackImagesFolderOr(packImagesFolder);
        const fs::path staged = folder / kStagedBankImageName;
        std::error_code ec;
        // Nothing is staged when the last import held no picture, since Import removes an older
        // one before it reads the members. A successful commit also uses the file up, so a second
        // call returns false.
        if (!fs::is_regular_file(staged, ec))
            return false;
        fs::rename(staged, folder / (pack + ".png"), ec);
        if (ec)
        {
            KLOG_LOC(kPresetExchangeChannel, kLogError, "Cannot rename the bank image of ", pack, " : ", ec.message());
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        KLOG(kPresetExchangeChannel, kLogDebug, "No folder for bank images: ", e.what());
    }
    return false;
}

} // namespace Korvane::JuceKorvaneLib
