/*
 * Lists, imports and deletes sample files and banks on disk, and edits the XML file that records
 * linked folders. Names are UTF-8 strings that become filesystem paths around the calls that need
 * them. A bank import picks a free folder name, creates the folder and passes each accepted file
 * to the single-file import, which copies to a hidden temporary name beside the target and then
 * claims the final name. The linked-folder class holds just the sample root: each operation parses
 * the file afresh, and a change replaces the whole file. Filesystem failures come back as error
 * codes, reasons or outcomes, so callers must look at the result.
 */
#include "jucekorvanelib/SampleBrowser/SampleBankFiles.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include <unistd.h>

#include "basictools/Log.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::SampleBankFiles {

namespace fs = std::filesystem;

namespace {

// Going through u8string makes the path constructor read the bytes as UTF-8 whatever the
// platform's narrow encoding is.
fs::path FromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string ToUtf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ToGenericUtf8(const fs::path& path)
{
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// Changes A to Z alone, independent of the locale. The bytes of multi-byte UTF-8 characters fall
// outside that range, so accented names stay valid text.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A name of this process that no other writer picks: the process id and a counter.
std::string TemporaryName(const std::string& name)
{
    // Static and atomic, so calls from several threads of one process get different numbers; the
    // process id keeps other running processes apart. Process 812 importing "a.wav" first gives
    // ".a.wav.812-0.part".
    static std::atomic<unsigned> counter{0};
    return "." + name + "." + std::to_string(static_cast<long>(::getpid())) + "-" +
           std::to_string(counter.fetch_add(1)) + ".part";
}

// Moves a finished temporary file to its name, never over an existing file.
bool MoveIntoPlace(const fs::path& temporary, const fs::path& target, std::string& reason)
{
    std::error_code ec;
    // A hard link fails when the target exists: the name is taken atomically.
    fs::create_hard_link(temporary, target, ec);
    if (!ec)
    {
        // Both names now refer to the same data, so dropping the temporary name leaves the target
        // complete.
        fs::remove(temporary, ec);
        return true;
    }
    // Only this error proves the name is taken. Any other one is treated as hard links being
    // unavailable and goes on to the rename.
    if (ec == std::errc::file_exists)
    {
        reason = "A file named " + ToUtf8(target.filename()) + " was created meanwhile.";
        return false;
    }
    // File systems without hard links: check, then rename.
    if (fs::exists(fs::symlink_status(target, ec)))
    {
        reason = "A file named " + ToUtf8(target.filename()) + " was created meanwhile.";
        return false;
    }
    // A rename replaces an existing file on POSIX systems, which is why the check above has to
    // come first. It uses symlink_status so that a dangling link also counts as a taken name.
    fs::rename(temporary, target, ec);
    if (ec)
    {
        reason = ec.message();
        return false;
    }
    return true;
}

} // namespace

std::filesystem::path PathFromUtf8(const std::string& text) { return FromUtf8(text); }
std::string Utf8FromPath(const std::filesystem::path& path) { return ToUtf8(path); }

std::vector<std::string> SplitOn(const std::string& text, char separator, bool dropEmpty)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The bound includes text.size() so that a separator at the very end still yields its last,
    // empty piece: "a;b;" gives "a", "b" and "" when empty pieces are kept. Empty text gives one
    // empty piece.
    while (start <= text.size())
    {
        const std::size_t end = text.find(separator, start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dropEmpty || !piece.empty())
            pieces.push_back(std::move(piece));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

std::string JoinPath(const std::vector<std::string>& parts)
{
    fs::path joined;
    // The path operator starts over at an absolute part: "x" followed by "/y" gives "/y", not
    // "x/y". Parts after the first should therefore be relative.
    for (const std::string& part : parts)
        if (!part.empty())
            joined /= FromUtf8(part);
    return ToUtf8(joined);
}

std::string GenericPath(const std::string& path) { return ToGenericUtf8(FromUtf8(path)); }

std::string ForwardSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Always returns at least one piece. Both an empty wildcard and "*" give a single empty piece,
// which matches files without an extension.
std::vector<std::string> ParseWildcard(const std::string& wildcard)
{
    std::string text;
    for (char c : wildcard)
        if (c != '*')
            text.push_back(c);
    text = LowerAscii(text);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find(';', start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

// Takes the text from the last dot of the file name, so "Kick.old.WAV" gives ".wav". A dot that
// begins the name starts no extension: ".wav" alone gives an empty result.
std::string LowerExtension(const std::string& path) { return LowerAscii(ToUtf8(FromUtf8(path).extension())); }

bool IsAccepted(const std::string& path, const std::vector<std::string>& extensions)
{
    // An exact comparison, so the list must hold lower-cased extensions with their dots, as
    // ParseWildcard produces from "*.wav".
    return std::find(extensions.begin(), extensions.end(), LowerExtension(path)) != extensions.end();
}

std::vector<std::string> ListSamples(const std::string& folder, const std::vector<std::string>& extensions)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(FromUtf8(folder), ec), end; !ec && it != end; it.increment(ec))
    {
        // Kept apart from ec, which controls the loop: an entry whose type cannot be read is
        // skipped and the listing goes on.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsAccepted(ToUtf8(it->path().filename()), extensions))
            names.push_back(ToGenericUtf8(it->path()));
    }
    // Directory iteration has no defined order, so the sort is what makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListBanks(const std::string& folder, std::error_code* error)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(FromUtf8(folder), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (it->is_directory(typeError))
            names.push_back(ToUtf8(it->path().filename()));
    }
    std::sort(names.begin(), names.end());
    // Still holds the error that stopped the loop, or none after a full pass. This lets a caller
    // tell an empty folder from one that could not be read.
    if (error != nullptr)
        *error = ec;
    return names;
}

std::vector<std::pair<std::string, bool>> ListFolderLevel(const std::string& folder,
                                                          const std::vector<std::string>& extensions)
{
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(FromUtf8(folder), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(ToGenericUtf8(it->path()));
        else if (IsAccepted(ToUtf8(it->path().filename()), extensions))
            files.push_back(ToGenericUtf8(it->path()));
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    // Folders and files were collected and sorted separately, so appending one group after the
    // other keeps folders first without a special comparison.
    std::vector<std::pair<std::string, bool>> rows;
    rows.reserve(folders.size() + files.size());
    for (std::string& f : folders)
        rows.emplace_back(std::move(f), true);
    for (std::string& f : files)
        rows.emplace_back(std::move(f), false);
    return rows;
}

std::string Stem(const std::string& path) { return ToUtf8(FromUtf8(GenericPath(path)).stem()); }

std::string LastName(const std::string& path)
{
    fs::path p = FromUtf8(GenericPath(path));
    // A trailing slash leaves the file name empty: "/s/Kicks/" is cut to "/s/Kicks" and gives
    // "Kicks". The root "/" has no name at all and gives empty text.
    if (!p.has_filename())
        p = p.parent_path();
    return ToUtf8(p.filename());
}

std::string FreeFileName(const std::string& folder, const std::string& fileName)
{
    const fs::path base = FromUtf8(folder);
    const fs::path name = FromUtf8(fileName);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone still occupies its
    // name.
    if (!fs::exists(fs::symlink_status(base / name, ec)))
        return fileName;
    const std::string stem = ToUtf8(name.stem());
    const std::string extension = ToUtf8(name.extension());
    // The answer holds only at the moment of the check. ImportFile relies on MoveIntoPlace to
    // notice a file that takes the name afterwards.
    for (unsigned n = 1;; ++n)
    {
        const std::string candidate = stem + "(" + std::to_string(n) + ")" + extension;
        if (!fs::exists(fs::symlink_status(base / FromUtf8(candidate), ec)))
            return candidate;
    }
}

// The number is appended to the whole text, so the path must not end in a separator: "User/Kicks"
// becomes "User/Kicks(1)", but "User/Kicks/" would become "User/Kicks/(1)".
std::string FreeFolderPath(const std::string& path)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(FromUtf8(path), ec)))
        return path;
    for (unsigned n = 1;; ++n)
    {
        const std::string candidate = path + "(" + std::to_string(n) + ")";
        if (!fs::exists(fs::symlink_status(FromUtf8(candidate), ec)))
            return candidate;
    }
}

ImportResult ImportFile(const std::string& source, const std::string& folder)
{
    ImportResult result;
    const fs::path from = FromUtf8(source);
    const fs::path to = FromUtf8(folder);
    std::error_code ec;
    // Follows links, so a link to a regular file is accepted and its contents are copied.
    if (!fs::is_regular_file(from, ec))
    {
        result.reason = "The file " + source + " cannot be read.";
        return result;
    }
    if (!fs::is_directory(to, ec))
    {
        fs::create_directories(to, ec);
        if (ec)
        {
            result.reason = ec.message();
            // Lets the caller tell a destination folder that cannot be made from a problem with
            // this one file.
            result.folderFailed = true;
            return result;
        }
    }
    const std::string name = FreeFileName(folder, ToUtf8(from.filename()));
    const fs::path target = to / FromUtf8(name);
    // Lies in the destination folder itself, because neither a hard link nor a rename can cross
    // file systems.
    const fs::path temporary = to / FromUtf8(TemporaryName(name));
    // Set before the copy so that a failed copy still reports where the file was to go. The
    // earlier returns leave it empty.
    result.destination = ToGenericUtf8(target);
    fs::copy_file(from, temporary, fs::copy_options::none, ec);
    if (ec)
    {
        result.reason = ec.message();
        // A separate error code, so the clean-up cannot disturb the error being reported.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return result;
    }
    if (!MoveIntoPlace(temporary, target, result.reason))
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return result;
    }
    result.ok = true;
    return result;
}

BankImport ImportFolderAsBank(const std::string& source, const std::string& categoryFolder,
                              const std::vector<std::string>& extensions)
{
    BankImport result;
    std::error_code ec;
    if (!fs::is_directory(FromUtf8(source), ec))
    {
        result.reason = source + " is not a valid folder path.";
        return result;
    }
    const std::string bankName = LastName(source);
    // Rejects sources without a usable last name, such as "/" or a path ending in "..", before the
    // name is joined to the category folder.
    if (!IsPlainName(bankName))
    {
        result.reason = source + " is not a valid folder path.";
        return result;
    }
    const std::string bankFolder = FreeFolderPath(JoinPath({categoryFolder, bankName}));
    fs::create_directories(FromUtf8(bankFolder), ec);
    if (ec)
    {
        result.reason = "Cannot create the folder " + bankFolder + ": " + ec.message();
        return result;
    }
    // Success means that the bank folder exists. Files that cannot be copied are reported in
    // failures and do not turn this back to false.
    result.ok = true;
    result.bankFolder = bankFolder;
    // Read back from the final folder, since a number may have been added: importing "Kicks"
    // beside an existing "Kicks" gives "Kicks(1)".
    result.bankName = LastName(bankFolder);
    for (fs::directory_iterator it(FromUtf8(source), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !IsAccepted(ToUtf8(it->path().filename()), extensions))
            continue;
        ImportResult file = ImportFile(ToUtf8(it->path()), bankFolder);
        if (file.ok)
            result.copied.push_back(file.destination);
        else
            result.failures.push_back({ToUtf8(it->path()), JoinPath({bankFolder, ToUtf8(it->path().filename())}),
                                       file.reason});
    }
    return result;
}

bool IsInsideWithoutLinks(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    // Normalising first resolves ".." in the text: "/s/User/a/../../x" becomes "/s/x" and is then
    // recognised as outside "/s/User".
    const fs::path target = FromUtf8(path).lexically_normal();
    fs::path root = FromUtf8(folder).lexically_normal();
    // Drops a trailing slash, so a folder given with or without one is treated alike.
    if (!root.has_filename())
        root = root.parent_path();
    const fs::path relative = target.lexically_relative(root);
    // Empty means the two paths cannot be related, for example one absolute and one relative; "."
    // means the path is the folder itself, which does not count as inside.
    if (relative.empty() || relative == ".")
        return false;
    fs::path walked = root;
    std::size_t count = 0;
    for (const fs::path& part : relative)
    {
        // A ".." left after normalising means that the path leaves the folder.
        if (part == ".." || part == ".")
            return false;
        if (!part.empty())
            ++count;
    }
    // Every folder between the root and the entry must be a real folder.
    std::size_t index = 0;
    for (const fs::path& part : relative)
    {
        if (part.empty())
            continue;
        // The last part is the entry itself and is not tested, so it may be missing or be a link.
        // For "Kicks/a.wav" count is 2: "Kicks" is tested and the loop stops at "a.wav".
        if (++index == count)
            break;
        walked /= part;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(walked, ec);
        if (ec || fs::is_symlink(status) || !fs::is_directory(status))
            return false;
    }
    return count > 0;
}

bool DeleteInside(const std::string& path, const std::string& folder)
{
    if (!IsInsideWithoutLinks(path, folder))
        return false;
    const fs::path target = FromUtf8(path).lexically_normal();
    std::error_code ec;
    // Looks at the entry and not at what a link points to, so a dangling link is still found and
    // can be deleted.
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec || !fs::exists(status))
        return false;
    // Recursion is kept for real folders; a link or a plain file takes the single remove.
    if (fs::is_symlink(status) || !fs::is_directory(status))
        return fs::remove(target, ec) && !ec;
    // remove_all deletes links inside the folder as links.
    fs::remove_all(target, ec);
    return !ec;
}

bool IsPlainName(const std::string& piece)
{
    if (piece.empty() || piece == "." || piece == "..")
        return false;
    // The length 3 is needed: without it the string would end at the zero byte, and that byte
    // would not be searched for. Backslash is refused even where the platform allows it in names.
    return piece.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// "/Kicks//a.wav" gives "Kicks" and "a.wav", while "User/Kicks/a.wav" has three pieces and gives
// nothing.
std::optional<std::pair<std::string, std::string>> SplitBankAndSample(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size())
    {
        const std::size_t end = text.find('/', start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (pieces.size() != 2 || !IsPlainName(pieces[0]) || !IsPlainName(pieces[1]))
        return std::nullopt;
    return std::make_pair(pieces[0], pieces[1]);
}

LinkedFolders::LinkedFolders(std::string sampleRoot) : mSampleRoot(std::move(sampleRoot)) {}

std::string LinkedFolders::FilePath() const { return JoinPath({mSampleRoot, kLinkedFoldersFile}); }

namespace
{
// The entries are the first "folderpath" element and every element after it.
template <typename Visit>
void ForEachLinkedEntry(XmlNode* root, Visit&& visit)
{
    // Only the first search goes by name; next_sibling without a name returns every later node,
    // hence the test that skips comments and text. The root must not be null, and the visitor
    // returns false to stop.
    for (XmlNode* node = root->first_node("folderpath"); node != nullptr; node = node->next_sibling())
        if (node->type() == rapidxml::node_element && !visit(node))
            return;
}

std::optional<std::string> EntryPath(const XmlNode* node)
{
    if (const XmlAttribute* path = FindXmlAttribute(node, "path"))
        return std::string(path->value(), path->value_size());
    return std::nullopt;
}
} // namespace

// Returns kUnchanged both when the file was loaded and when it does not exist, so callers must
// also look at exists or at the root. The nodes are valid only while the caller's Document lives.
LinkedFolders::Outcome LinkedFolders::Open(Document& file, bool& exists) const
{
    std::error_code ec;
    exists = fs::exists(FromUtf8(FilePath()), ec);
    if (!exists)
        return Outcome::kUnchanged;
    try
    {
        file.root = LoadXmlRootNode(FilePath(), file.document, file.text);
        if (file.root == nullptr)
            return Outcome::kCannotParse;
    }
    catch (const std::exception&)
    {
        KLOG("internal", kLogError, "Cannot parse ", kLinkedFoldersFile, " file. File is corupted.");
        file.root = nullptr;
        return Outcome::kCannotParse;
    }
    return Outcome::kUnchanged;
}

LinkedFolders::Outcome LinkedFolders::Write(XmlDoc& document) const
{
    // The parser keeps no declaration; the file is written with one again.
    XmlNode* first = document.first_node();
    if (first == nullptr || first->type() != rapidxml::node_declaration)
    {
        // Allocated from the document's own pool, which also frees it. It is prepended because an
        // XML declaration must come before everything else.
        XmlNode* declaration = document.allocate_node(rapidxml::node_declaration);
        AppendXmlAttribute(document, declaration, "version", "1.0");
        AppendXmlAttribute(document, declaration, "encoding", "utf-8");
        document.prepend_node(declaration);
    }
    const fs::path target = FromUtf8(FilePath());
    // Shares the target's folder so that the rename stays on one file system.
    const fs::path temporary = target.parent_path() / FromUtf8(TemporaryName(kLinkedFoldersFile));
    std::error_code ec;
    bool written = false;
    try
    {
        const std::string printed = XmlNodeToString(&document);
        std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
        // Closing flushes the buffer, so a late error such as a full disk shows only now. The
        // state is therefore checked after it; a file that failed to open is caught there too.
        out.close();
        // Every byte must be there before the text takes the file's place.
        written = out.good() && !printed.empty();
    }
    catch (const std::exception&)
    {
        written = false;
    }
    if (written)
    {
        // Replacing the old file is intended here, unlike in MoveIntoPlace. Until this succeeds
        // the previous file is untouched.
        fs::rename(temporary, target, ec);
        written = !ec;
    }
    if (!written)
    {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        KLOG("internal", kLogError, "Cannot write ", kLinkedFoldersFile, " file.");
        return Outcome::kCannotWrite;
    }
    return Outcome::kWritten;
}

std::vector<std::string> LinkedFolders::Read() const
{
    std::vector<std::string> folders;
    Document file;
    bool exists = false;
    // The null root covers the missing file, for which Open reports no error.
    if (Open(file, exists) != Outcome::kUnchanged || file.root == nullptr)
        return folders;
    ForEachLinkedEntry(file.root, [&](XmlNode* node) {
        // Elements without a path attribute are skipped.
        if (auto path = EntryPath(node))
            folders.push_back(std::move(*path));
        return true;
    });
    return folders;
}

LinkedFolders::Outcome LinkedFolders::Add(const std::string& folder)
{
    Document file;
    bool exists = false;
    const Outcome loaded = Open(file, exists);
    // A file that cannot be parsed ends the call here, so it is never overwritten with a new,
    // nearly empty list.
    if (loaded != Outcome::kUnchanged)
        return loaded;
    if (!exists)
    {
        file.document = std::make_unique<XmlDoc>();
        file.root = CreateXmlDocument(file.document);
        if (file.root == nullptr)
        {
            KLOG("internal", kLogError, "Error on creating ", kLinkedFoldersFile, " file.");
            return Outcome::kCannotWrite;
        }
    }
    bool linked = false;
    ForEachLinkedEntry(file.root, [&](XmlNode* node) {
        // Compares the exact text, so "/a" and "/a/" are different folders. An element without a
        // path never matches. Stopping at the first match keeps a later entry from resetting the
        // flag.
        linked = EntryPath(node) == folder;
        return !linked;
    });
    if (linked)
        return Outcome::kUnchanged;
    AppendXmlAttribute(*file.document, AppendXmlNode(*file.document, "folderpath", file.root), "path", folder);
    return Write(*file.document);
}

LinkedFolders::Outcome LinkedFolders::Remove(const std::string& folder)
{
    Document file;
    bool exists = false;
    const Outcome loaded = Open(file, exists);
    // With no file, loaded is kUnchanged, which is the right answer for a folder that is not
    // linked.
    if (!exists || loaded != Outcome::kUnchanged)
        return loaded;
    XmlNode* found = nullptr;
    ForEachLinkedEntry(file.root, [&](XmlNode* node) {
        if (EntryPath(node) == folder)
            found = node;
        // Stops at the first match, so one call removes at most one entry.
        return found == nullptr;
    });
    if (found == nullptr)
        return Outcome::kUnchanged;
    // remove_node requires a direct child of the root, and the visitor is given no other nodes.
    file.root->remove_node(found);
    return Write(*file.document);
}

} // namespace Korvane::JuceKorvaneLib::SampleBankFiles
