#pragma once
// The files behind the sample browsers: listing banks and samples, the free
// names of imported files and banks, imports that copy under a temporary
// name and rename into place, deletions confined to a folder and never made
// through a link, the plain names a signal may give, and the file of linked
// folders, replaced whole through a temporary file.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::SampleBankFiles {

// The category folders under the sample root.
inline constexpr const char* kFactoryFolder = "Factory";
inline constexpr const char* kUserFolder = "User";
// The file of linked folders under the sample root.
inline constexpr const char* kLinkedFoldersFile = "folder_explorer_path.xml";
// Longest sample path a sample path parameter takes, in bytes.
inline constexpr std::size_t kMaxSampleParamBytes = 256;

// A path from its UTF-8 text, and back.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

// The pieces of a list text between separators (empty ones dropped when
// asked).
std::vector<std::string> SplitOn(const std::string& text, char separator, bool dropEmpty);
// Parts joined with the platform's separator (an empty part adds nothing).
std::string JoinPath(const std::vector<std::string>& parts);
// The path with forward slashes, as rows name their files.
std::string GenericPath(const std::string& path);
// The text with every backslash turned into a forward slash.
std::string ForwardSlashes(std::string text);
// Whether a path fits a sample path parameter.
inline bool FitsSampleParameter(const std::string& path) { return path.size() <= kMaxSampleParamBytes; }

// Accepted extensions of a wildcard: every "*" removed, lower-cased, split
// on ";" ("*.WAV;*.aif" accepts ".wav" and ".aif"; an empty piece accepts
// files without extension).
std::vector<std::string> ParseWildcard(const std::string& wildcard);
// The file's lower-cased extension with its dot, empty when it has none.
std::string LowerExtension(const std::string& path);
bool IsAccepted(const std::string& path, const std::vector<std::string>& extensions);

// The accepted regular files directly in a folder, by their generic paths,
// in byte order; empty when the folder cannot be read.
std::vector<std::string> ListSamples(const std::string& folder, const std::vector<std::string>& extensions);
// The sub-folders directly in a folder, by their names, in byte order; a
// folder that cannot be read (or read to its end) gives the names found
// before, and its error in `error` when given.
std::vector<std::string> ListBanks(const std::string& folder, std::error_code* error = nullptr);
// One level of a folder tree: the sub-folders, then the accepted files, each
// group in byte order, by generic paths; the bool tells a folder.
std::vector<std::pair<std::string, bool>> ListFolderLevel(const std::string& folder,
                                                          const std::vector<std::string>& extensions);

// The file name without extension, and the last name of a path.
std::string Stem(const std::string& path);
std::string LastName(const std::string& path);

// A name no file in the folder has yet: the name itself, else the stem with
// "(1)", "(2)", ... before the extension ("a(2).wav").
std::string FreeFileName(const std::string& folder, const std::string& fileName);
// A path nothing has yet: the path itself, else with "(1)", "(2)", ... appended ("Kicks(1)").
std::string FreeFolderPath(const std::string& path);

struct ImportResult
{
    bool ok = false;
    std::string destination; // the file made (or meant, when the copy failed), generic form
    std::string reason;      // why nothing was made
    bool folderFailed = false; // the destination folder could not be made
};
// Copies a file into a folder (created when missing) under its free name:
// the copy is written under a temporary name and renamed into place, never
// over an existing file; on any failure nothing is left behind.
ImportResult ImportFile(const std::string& source, const std::string& folder);

struct BankImport
{
    bool ok = false;
    std::string bankName;
    std::string bankFolder;
    std::vector<std::string> copied;   // generic paths of the files made
    struct Failure
    {
        std::string source;      // the file not copied
        std::string destination; // where it was to go
        std::string reason;
    };
    std::vector<Failure> failures; // one per file not copied
    std::string reason;                // why no bank was made
};
// Makes a new bank in a category folder from the accepted files directly in
// a folder (no recursion), named by the folder's free last name.
BankImport ImportFolderAsBank(const std::string& source, const std::string& categoryFolder,
                              const std::vector<std::string>& extensions);

// Whether a path lies strictly inside a folder (compared lexically, after
// normalising both), and no folder between them is a link.
bool IsInsideWithoutLinks(const std::string& path, const std::string& folder);
// Deletes a file, a folder with what it holds, or a link (the link alone,
// never what it points at), only when it lies inside the folder as
// IsInsideWithoutLinks tells; false when nothing was deleted.
bool DeleteInside(const std::string& path, const std::string& folder);

// A name that names one entry of a folder: not empty, not "." or "..",
// without a separator or a zero byte.
bool IsPlainName(const std::string& piece);
// "bank/sample" as its two pieces (empty pieces dropped); none unless there
// are exactly two and both are plain names.
std::optional<std::pair<std::string, std::string>> SplitBankAndSample(const std::string& text);

// The file of linked folders: a "rootnode" with one "folderpath" element per
// folder, attribute "path", in the order they were added. A change edits the
// loaded document, so whatever else the file holds stays.
class LinkedFolders
{
public:
    enum class Outcome
    {
        kWritten,
        kUnchanged,    // already linked, or not linked
        kCannotParse,  // the file is damaged: left as it was
        kCannotWrite,  // the file stays as it was
    };

    explicit LinkedFolders(std::string sampleRoot);
    std::string FilePath() const;
    // The linked folders; empty when the file is missing or damaged.
    std::vector<std::string> Read() const;
    Outcome Add(const std::string& folder);
    Outcome Remove(const std::string& folder);

private:
    // The parsed file; the tree points into `text`.
    struct Document
    {
        std::unique_ptr<XmlDoc> document;
        std::string text;
        XmlNode* root = nullptr;
    };
    Outcome Open(Document& file, bool& exists) const;
    // Writes the whole document back, through a temporary file.
    Outcome Write(XmlDoc& document) const;

    std::string mSampleRoot;
};

} // namespace Korvane::JuceKorvaneLib::SampleBankFiles
