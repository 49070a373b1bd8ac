#pragma once
// Known folders of the user and of the machine.
//
// Linux decisions:
//  - Profile:     $HOME, else the password database entry of the user.
//  - Desktop:     $XDG_DESKTOP_DIR when set and absolute, else <Profile>/Desktop.
//  - Downloads:   $XDG_DOWNLOAD_DIR when set and absolute, else <Profile>/Downloads.
//  - ProgramData: the machine-wide data root of the Windows build maps to a
//                 per-user data root: $KORVANE_PROGRAMDATA when set and not
//                 empty (override, used by installers and tests), else
//                 $XDG_DATA_HOME when set and absolute, else
//                 <Profile>/.local/share. The product's files then live in
//                 <root>/Korvane/<product>/ and shared files in
//                 <root>/Korvane/Shared/.
//  - ProgramFilesX86, ProgramFilesX64: the program-files folders of Windows
//                 have no Linux counterpart; the query fails.
// Folders are returned without a trailing separator and are not required to exist.
// The query fails (false, out unchanged) only when no user folder can be found,
// or for a folder Linux does not have.
//
// Simulated known folders stand in for Windows ones where tests select them:
// while a table is installed, a folder it holds answers its path; the others
// answer as above.
#include <cstddef>
#include <map>
#include <string>

namespace Korvane::Platform {

enum class KnownFolder
{
    Desktop,
    Downloads,
    Profile,
    ProgramData,
    ProgramFilesX86,
    ProgramFilesX64,
};

bool GetKnownFolder(KnownFolder id, std::string& out);

// The narrow form of a known folder in a buffer of kNarrowPathBytes bytes,
// terminator included, as the Windows build converts it to its ANSI code
// page. The narrow text of this system is UTF-8, so the conversion fails
// only for a path that does not fit: then it prints "GetLastError after
// WideCharToMultiByte returned <error>" to the standard output with
// ENAMETOOLONG and answers false, out unchanged. A folder the platform does
// not have answers false without a line.
inline constexpr std::size_t kNarrowPathBytes = 260;
bool GetKnownFolderNarrow(KnownFolder id, std::string& out);

struct SimulatedKnownFolders
{
    std::map<KnownFolder, std::string> paths;
};

// Installs `table` (not owned, not changed while installed; null gives the
// Linux behaviour back).
void SetSimulatedKnownFolders(const SimulatedKnownFolders* table);

} // namespace Korvane::Platform
