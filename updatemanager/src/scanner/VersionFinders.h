#pragma once
// Finders of a product's installed version: the version resource of a file,
// the "version" member of a JSON file, the version resource of a file in a
// folder named by a registry value, and a set trying them in order.
//
// Version resources and registry values come from platform/FileVersion.h and
// platform/Registry.h. On Linux files carry no version resource and there is
// no registry, so the file and registry finders answer "no version" (the file
// finder still reports whether its file exists). "<data>" and "<user>" are
// the program-data and profile folders of platform/KnownFolders.h, "<pf86>"
// and "<pf64>" its program-files folders, which Linux does not have: "<pf86>"
// then stays as written and "<pf64>" falls back on the system drive's
// "Program Files".
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::UpdateManager {

class VersionFinder
{
public:
    virtual ~VersionFinder() = default;
    // True when a version was read into version; found tells whether the
    // finder's file was there at all.
    virtual bool FindVersion(std::string& version, bool& found) = 0;
};

class FileVersionFinder : public VersionFinder
{
public:
    explicit FileVersionFinder(const std::string& path);
    bool FindVersion(std::string& version, bool& found) override;
    const std::string& Path() const { return path; }

protected:
    std::string path; // folder macros expanded
};

class JsonVersionFinder : public FileVersionFinder
{
public:
    explicit JsonVersionFinder(const std::string& path);
    bool FindVersion(std::string& version, bool& found) override;
};

class RegKeyVersionFinder : public VersionFinder
{
public:
    RegKeyVersionFinder(const std::string& keyAndValue, const std::string& fileName, const std::string& subFolder);
    bool FindVersion(std::string& version, bool& found) override;

    std::string keyPath;
    std::string valueName;
    std::string fileName;
    std::string subFolder;
};

class VersionFinderSet : public VersionFinder
{
public:
    bool FindVersion(std::string& version, bool& found) override;
    void Add(std::unique_ptr<VersionFinder> finder) { finders.push_back(std::move(finder)); }
    std::size_t Size() const { return finders.size(); }

    std::vector<std::unique_ptr<VersionFinder>> finders;
};

enum class RegistryRoot
{
    CurrentUser,
    LocalMachine,
    ClassesRoot,
};

std::string ExpandFolderMacros(const std::string& text);
std::optional<RegistryRoot> ResolveRegistryRoot(const std::string& keyPath);
bool ReadRegistryString(RegistryRoot root, const std::string& subKey, const std::string& valueName, uint32_t access,
                        std::string& out);

} // namespace Korvane::UpdateManager
