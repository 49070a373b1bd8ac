#pragma once
// The preset exchange archive: a zip whose members hold presets (each a text
// archive of the record, followed by a text archive of its additional files
// when it has any) and the bank image of the first preset's pack.
//
// Export builds the whole zip in memory and writes it to a temporary file
// that replaces the archive path only once complete, so a failed export
// leaves whatever was there. Import writes additional files only below the
// content folders it is given: an archive path is always taken as relative to
// one of them, and absolute paths, drive letters and ".." components are
// refused before anything is created.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

struct ExportResult
{
    bool mSuccess = false;
    std::string mMessage; // empty on success
};

// Fills the files that travel with a preset (disk path, path inside the archive).
using ExportCollector = std::function<void(PresetData&, std::vector<FileToExport>&)>;
// Sees (and may re-place) the additional files of an imported preset before
// they are written.
using ImportFileHook = std::function<void(PresetData&, std::vector<FileToImport>&)>;

// Where additional files may be written, by the first folder name of their
// path in the archive: {"Samples" -> <user samples folder>, ...}. The file
// "Samples/Pads/a.wav" goes to <user samples folder>/Pads/a.wav; a path whose
// first folder names no entry is refused.
using ContentFolders = std::map<std::string, std::filesystem::path>;

// Name of the member or archive path under which a preset travels:
// <product name>/User/<pack>/<name>, '/' separators.
std::string GetExchangeMemberName(const PresetDataId& id);

// packImagesFolder: where bank images live; empty = the shared pack-images folder.
ExportResult Export(const std::filesystem::path& archivePath, std::vector<PresetData>& presets,
                    const ExportCollector& collector, const std::filesystem::path& packImagesFolder = {});

// Appends the imported presets to presets and the identities of presets whose
// files could not be written to failed. A file that is no zip is read as one
// preset file. A bank image is staged completely or not at all, and a
// staged image of an earlier import is dropped first. False when a member could not be
// decoded, a preset's file list could not be read, or the archive itself is
// unreadable. packImagesFolder: where the bank image is staged; empty = the
// shared pack-images folder.
bool Import(const std::filesystem::path& archivePath, std::vector<PresetData>& presets,
            std::vector<PresetDataId>& failed, const ImportFileHook& fileHook,
            const ContentFolders& contentFolders, const std::filesystem::path& packImagesFolder = {});

// A text archive of the files that could be read; nothing when none could.
void AddFilesToStream(std::ostream& os, const std::vector<FileToExport>& files);
// One text archive of a file list; false (logged) when it cannot be read.
bool ReadFilesToImport(std::istream& is, std::vector<FileToImport>& files);
// Writes each file below its content folder; true when at least one file was
// refused or could not be written.
bool WriteAdditionalFiles(const std::vector<FileToImport>& files, const ContentFolders& contentFolders);
// The rest of the stream; throws std::runtime_error "Failed to read file." on a short read.
std::string ReadFileContent(std::istream& is);

// The target an archive path resolves to below the content folders; empty
// when the path is absolute, carries a drive letter or a ".." component,
// names no content folder or names the folder itself.
std::filesystem::path ResolveContentPath(const std::wstring& archivePath, const ContentFolders& contentFolders);

class IPresetManager;

// What the preset browser's import gives back.
struct ImportThroughManagerResult
{
    bool mSuccess = false;
    std::string mErrorMessage; // shown to the user when not empty
    std::vector<PresetData> mImported;
};
// The preset browser's import: Import with the manager placing the
// additional files (InstallPresetFilesFromImport), then, on success, the
// manager saves the presets as user presets (AddPresetsToDataBase).
ImportThroughManagerResult ImportPresetsThroughManager(IPresetManager& manager,
                                                       const std::filesystem::path& archivePath,
                                                       const ContentFolders& contentFolders,
                                                       const std::filesystem::path& packImagesFolder = {});

// Staging name of an imported bank image, beside the pack images.
extern const char* const kStagedBankImageName; // "__Bank_Image"
// Gives the staged bank image its final name <pack>.png in the same folder
// (replacing an existing image). False when nothing is staged or the pack is
// not a plain name.
bool CommitStagedBankImage(const std::string& pack, const std::filesystem::path& packImagesFolder = {});

} // namespace Korvane::JuceKorvaneLib
