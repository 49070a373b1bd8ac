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
// Folders are returned without a trailing separator and are not required to exist.
// The query fails (false, out unchanged) only when no user folder can be found.
#include <string>

namespace Korvane::Platform {

enum class KnownFolder
{
    Desktop,
    Downloads,
    Profile,
    ProgramData,
};

bool GetKnownFolder(KnownFolder id, std::string& out);

} // namespace Korvane::Platform
