#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "platform/FileVersion.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "testsupport/ScopedEnv.h"
#include "updatemanager/Constants.h"
#include "updatemanager/scanner/Scanner.h"

using namespace Korvane::UpdateManager;
using namespace Korvane::UpdateManager::Testing;
using Korvane::TestSupport::ScopedEnv;

namespace {

constexpr uint64_t V(uint64_t a, uint64_t b, uint64_t c = 0, uint64_t d = 0)
{
    return (a << 48) | (b << 32) | (c << 16) | d;
}

TEST(VersionToNumber, ReadsDottedVersionsAndRefusesTheRest)
{
    struct Case
    {
        const char* text;
        uint64_t value;
    };
    const Case cases[] = {
        {"1.2", V(1, 2)},           {"1.2.0.0", V(1, 2)},       {"1.2.3.4", V(1, 2, 3, 4)},
        {"1.2.3.4.5", V(1, 2, 3, 4)}, {"+1.2", V(1, 2)},       {"1.-1", V(1, 65535)},
        {"65535.0", V(65535, 0)},   {"7", 0},                   {"", 0},
        {"1.x", 0},                 {"1..2", 0},                {"1.2.", 0},
        {"65536.1", 0},             {"1.2.3.4.x", V(1, 2, 3, 4)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionToNumber(c.text), c.value) << c.text;
    EXPECT_GT(VersionToNumber("1.10"), VersionToNumber("1.9"));
}

TEST(ProductPlaceholders, ExpandOnceFromTheModel)
{
    ProductModel m;
    m.name = "N";
    m.id = "12";
    m.type = "soft";
    m.properties.put("folder", "F<name>");
    m.properties.put("dup", "1");
    struct Case
    {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"<name>_<sku>_<type>", "N_12_soft"},
        {"<product_id>", "12"},
        {"<folder>/x", "F<name>/x"}, // inserted text is not expanded again
        {"<unknown>_<name>", "<unknown>_N"},
        {"a<name", "a<name"},
        {"<<name>>", "<<name>>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandProductPlaceholders(c.text, m), c.expanded) << c.text;
}

TEST(FolderMacros, DataAndUserComeFromTheKnownFoldersProgramFilesStay)
{
    ScopedEnv data("KORVANE_PROGRAMDATA", "/pd");
    ScopedEnv home("HOME", "/home/u");
    ScopedEnv drive("SystemDrive", nullptr);
    struct Case
    {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"<data>\\Korvane\\a.json", "/pd\\Korvane\\a.json"},
        {"<user>/x and <data>/y", "/home/u/x and /pd/y"},
        {"<pf64>\\Korvane\\a.exe", "<pf64>\\Korvane\\a.exe"},
        {"<pf86>\\a", "<pf86>\\a"},
        {"<PF64>\\a", "<PF64>\\a"},
        {"<data <data>", "<data <data>"}, // the token runs to the first '>'
        {"x<data", "x<data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFolderMacros(c.text), c.expanded) << c.text;
}

TEST(FolderMacros, SixtyFourBitProgramFilesFallBackOnTheSystemDrive)
{
    ScopedEnv drive("SystemDrive", "C:");
    EXPECT_EQ(ExpandFolderMacros("<pf64>\\Korvane\\a.exe"), "C:\\Program Files\\Korvane\\a.exe");
    EXPECT_EQ(ExpandFolderMacros("<pf64>\\a;<pf64>"), "C:\\Program Files\\a;C:\\Program Files");
    EXPECT_EQ(ExpandFolderMacros("<pf86>\\a"), "<pf86>\\a");
}

TEST(FolderMacros, ProgramFilesComeFromTheKnownFoldersWhereThereAreSome)
{
    ScopedEnv drive("SystemDrive", "D:");
    Korvane::Platform::SimulatedKnownFolders folders;
    folders.paths[Korvane::Platform::KnownFolder::ProgramFilesX86] = "C:\\Program Files (x86)";
    folders.paths[Korvane::Platform::KnownFolder::ProgramFilesX64] = "C:\\Program Files";
    Korvane::Platform::SetSimulatedKnownFolders(&folders);
    EXPECT_EQ(ExpandFolderMacros("<pf86>\\Korvane\\a.exe;<pf64>\\b.exe"),
              "C:\\Program Files (x86)\\Korvane\\a.exe;C:\\Program Files\\b.exe");
    folders.paths.erase(Korvane::Platform::KnownFolder::ProgramFilesX64);
    EXPECT_EQ(ExpandFolderMacros("<pf64>\\b.exe"), "D:\\Program Files\\b.exe");
    Korvane::Platform::SetSimulatedKnownFolders(nullptr);
    EXPECT_EQ(ExpandFolderMacros("<pf86>\\a"), "<pf86>\\a");
}

TEST(FolderMacros, AFolderTooLongForTheNarrowBufferLeavesItsMacro)
{
    ScopedEnv drive("SystemDrive", "D:");
    const std::string fits(Korvane::Platform::kNarrowPathBytes - 1, 'f');
    const std::string tooLong(Korvane::Platform::kNarrowPathBytes, 'g');
    Korvane::Platform::SimulatedKnownFolders folders;
    Korvane::Platform::SetSimulatedKnownFolders(&folders);
    struct Case
    {
        Korvane::Platform::KnownFolder folder;
        std::string path;
        const char* text;
        std::string expanded;
    };
    const Case cases[] = {
        {Korvane::Platform::KnownFolder::ProgramData, fits, "<data>\\a", fits + "\\a"},
        {Korvane::Platform::KnownFolder::ProgramData, tooLong, "<data>\\a", "<data>\\a"},
        {Korvane::Platform::KnownFolder::Profile, tooLong, "<user>/a;<data>", "<user>/a;<data>"},
        {Korvane::Platform::KnownFolder::ProgramFilesX86, tooLong, "<pf86>\\a", "<pf86>\\a"},
        // The 64-bit folder falls back on the system drive.
        {Korvane::Platform::KnownFolder::ProgramFilesX64, tooLong, "<pf64>\\a", "D:\\Program Files\\a"},
    };
    for (const auto& c : cases)
    {
        folders.paths.clear();
        folders.paths[c.folder] = c.path;
        folders.paths[Korvane::Platform::KnownFolder::ProgramData] =
            c.folder == Korvane::Platform::KnownFolder::ProgramData ? c.path : tooLong;
        EXPECT_EQ(ExpandFolderMacros(c.text), c.expanded) << c.text << " " << c.path.size();
    }
    Korvane::Platform::SetSimulatedKnownFolders(nullptr);
}

TEST(RegKeyFinder, RootsResolveWithoutCaseAndLinuxHasNoValues)
{
    LogCapture log;
    EXPECT_EQ(ResolveRegistryRoot("hkey_local_machine\\SOFTWARE\\K"), RegistryRoot::LocalMachine);
    EXPECT_EQ(ResolveRegistryRoot("HKEY_CURRENT_USER\\x"), RegistryRoot::CurrentUser);
    EXPECT_EQ(ResolveRegistryRoot("HKEY_CLASSES_ROOT"), RegistryRoot::ClassesRoot);
    EXPECT_FALSE(ResolveRegistryRoot("HKEY_USERS\\x").has_value());
    EXPECT_FALSE(ResolveRegistryRoot("HKEY_LOCAL").has_value());
    EXPECT_EQ(log.CountAt("error", "The registrykey could not be resolved."), 2);

    struct Split
    {
        const char* text;
        const char* key;
        const char* value;
    };
    const Split splits[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Path", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane", "Path"},
        {"HKEY_CURRENT_USER/a/b", "HKEY_CURRENT_USER/a", "b"},
        {"Whole", "Whole", "Whole"},
    };
    for (const auto& s : splits)
    {
        RegKeyVersionFinder f(s.text, "a.exe", "");
        EXPECT_EQ(f.keyPath, s.key);
        EXPECT_EQ(f.valueName, s.value);
        std::string version = "v";
        bool found = true;
        EXPECT_FALSE(f.FindVersion(version, found));
        EXPECT_FALSE(found);
        EXPECT_EQ(version, "v");
    }
}

// A Windows registry and version resources for the registry finder.
class RegKeyFinderOnWindows : public ::testing::Test
{
protected:
    RegKeyFinderOnWindows()
    {
        exe = dir.Write("Synth/bin/app.exe", "MZ");
        dir.Write("Plain/app.exe", "MZ"); // no version resource
        versions.words[exe] = {(2u << 16) | 5u, (1u << 16) | 7u};
        Korvane::Platform::SetSimulatedFileVersions(&versions);
        Korvane::Platform::SetSimulatedRegistry(&registry);
    }
    ~RegKeyFinderOnWindows() override
    {
        Korvane::Platform::SetSimulatedRegistry(nullptr);
        Korvane::Platform::SetSimulatedFileVersions(nullptr);
    }
    void AddValue(const std::string& subKey, const std::string& data, bool in32BitView = false,
                  uint32_t type = Korvane::Platform::kRegistryString)
    {
        registry.values.push_back(
            {Korvane::Platform::RegistryRootKey::LocalMachine, subKey, "InstallDir", data, type, in32BitView});
    }
    TempDir dir;
    LogCapture log;
    std::string exe;
    Korvane::Platform::SimulatedFileVersions versions;
    Korvane::Platform::SimulatedRegistry registry;
};

TEST_F(RegKeyFinderOnWindows, TheValueNamesTheFolderOfTheVersionedFile)
{
    const std::string folder = (dir.path / "Synth").string();
    AddValue("SOFTWARE\\K\\View64", folder);
    AddValue("SOFTWARE\\K\\View32", folder, true);
    AddValue("SOFTWARE\\K\\Expand", folder, false, Korvane::Platform::kRegistryExpandableString);
    AddValue("SOFTWARE\\K\\Long", folder + std::string(2100, 'x'));
    AddValue("SOFTWARE\\K\\Nul", folder + std::string(1, '\0') + "/elsewhere");
    AddValue("SOFTWARE\\K\\NoFile", (dir.path / "Empty").string());
    AddValue("SOFTWARE\\K\\NoVersion", (dir.path / "Plain").string());
    struct Case
    {
        const char* key;
        const char* sub;
        bool result;
        const char* version;
        bool found;
    };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\View64\\InstallDir", "bin", true, "2.5.1.7", true},
        {"hkey_local_machine\\software\\k\\view32\\installdir", "bin", true, "2.5.1.7", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\Nul\\InstallDir", "bin", true, "2.5.1.7", true},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\Expand\\InstallDir", "bin", false, "v", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\Long\\InstallDir", "bin", false, "v", false},
        {"HKEY_CURRENT_USER\\SOFTWARE\\K\\View64\\InstallDir", "bin", false, "v", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\NoFile\\InstallDir", "", false, "v", false},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\NoVersion\\InstallDir", "", false, "v", true},
    };
    for (const auto& c : cases)
    {
        RegKeyVersionFinder finder(c.key, "app.exe", c.sub);
        std::string version = "v";
        bool found = !c.found;
        EXPECT_EQ(finder.FindVersion(version, found), c.result) << c.key;
        EXPECT_EQ(version, c.version) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }
    EXPECT_EQ(log.CountAt("debug", "RegKeyVersion: Found version 2.5.1.7 for item "
                                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\K\\View64/InstallDir"),
              1);
}

TEST_F(RegKeyFinderOnWindows, AScanFindsTheInstalledVersionThroughARegistryRule)
{
    AddValue("SOFTWARE\\Korvane\\Synth", (dir.path / "Synth").string(), true);
    const std::string def = R"({
      "version": "1",
      "scanner": [
        {"sku": "synth", "name": "Synth",
         "rules": [{"json": "/none/synth.json"},
                   {"regkey": ["HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Synth\\InstallDir", "app.exe", "bin"]}]},
        {"sku": "gone", "name": "Gone",
         "rules": [{"regkey": ["HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Gone\\InstallDir", "app.exe"]}]}
      ]
    })";
    Scanner scanner{kPlatformName};
    ASSERT_TRUE(scanner.LoadScannerDefinition(dir.Write("scanner.json", def)));
    EXPECT_EQ(scanner.ScanProduct({"synth", "soft"}).installedVersion, "2.5.1.7");
    EXPECT_EQ(scanner.ScanProduct({"gone", "soft"}).installedVersion, kVersionNotInstalled);
}

TEST(VersionFinderSet, TellsUnknownFromNotInstalled)
{
    TempDir dir;
    const std::string binary = dir.Write("app.bin", "ELF");
    const std::string good = dir.Write("good.json", R"({"version": "2.3.4"})");
    const std::string empty = dir.Write("empty.json", R"({"version": ""})");
    const std::string bad = dir.Write("bad.json", R"({"version": )");
    const std::string missing = dir / "missing.json";

    struct Case
    {
        std::vector<std::pair<char, std::string>> finders; // 'f' file, 'j' json
        bool result;
        const char* version;
        bool found;
    };
    const std::vector<Case> cases = {
        {{{'f', binary}, {'j', missing}}, false, "unknown", true},
        {{{'j', missing}, {'f', dir / "nope.bin"}}, false, "not_installed", false},
        {{{'j', bad}, {'j', good}}, true, "2.3.4", true},
        {{{'j', empty}}, false, "", true},
        {{}, false, "not_installed", false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        VersionFinderSet set;
        for (const auto& [kind, path] : cases[i].finders)
        {
            if (kind == 'f')
                set.Add(std::make_unique<FileVersionFinder>(path));
            else
                set.Add(std::make_unique<JsonVersionFinder>(path));
        }
        std::string version = "x";
        bool found = !cases[i].found;
        EXPECT_EQ(set.FindVersion(version, found), cases[i].result) << i;
        EXPECT_EQ(version, cases[i].version) << i;
        EXPECT_EQ(found, cases[i].found) << i;
    }
}

class ScannerDefinition : public ::testing::Test
{
protected:
    std::string Write(const std::string& json) { return dir.Write("scanner.json", json); }
    TempDir dir;
    LogCapture log;
    Scanner scanner{kPlatformName};
};

TEST_F(ScannerDefinition, EntriesTakeTheirMacroAndThePlatformMembers)
{
    const std::string appJson = dir.Write("app.json", R"({"version": "1.4.0"})");
    const std::string uninstB = dir.Write("uninstall_b", "x");
    const std::string def = R"({
      "version": "3",
      "self": {"sku": "updater", "type": "tool"},
      "macros": {
        "plugin": {"sku": "macro-sku", "name": "From macro", "properties": {"a": "1", "b": "2"},
                   "rules_linux": [{"json": ")" + appJson + R"("}],
                   "rules": [{"file": "/nowhere/<name>.bin"}]}
      },
      "scanner": [
        {"macro": "plugin"},
        {"macro": "plugin", "sku": "own", "name": "Own", "properties": {"b": "3"},
         "rules": [{"json": "/none/<sku>.json"}, {"regkey": ["HKEY_LOCAL_MACHINE\\K\\V", "a.exe"]},
                   {"bogus": "x"}, {"regkey": ["only one"]}]},
        {"product_id": 1234, "name": "Numbered", "get_resources": false,
         "uninstaller": {"linux": "/nope/a;;)" + uninstB + R"(;", "windows": "C:\\u.exe"},
         "rules": [{"json": ")" + appJson + R"("}]},
        {"sku": "noplat", "name": "No platform", "uninstaller": {"windows": "C:\\u.exe"}}
      ]
    })";
    ASSERT_TRUE(scanner.LoadScannerDefinition(Write(def)));
    EXPECT_EQ(scanner.DefinitionVersion(), "3");
    EXPECT_EQ(scanner.SelfKey(), ProductKey("updater", "tool"));
    ASSERT_EQ(scanner.Products().size(), 4u);

    const ProductModel fromMacro = scanner.ScanProduct({"macro-sku", "soft"});
    EXPECT_EQ(fromMacro.name, "From macro");
    EXPECT_EQ(fromMacro.installedVersion, "1.4.0"); // the macro's rules_linux
    ASSERT_NE(scanner.FinderSet({"macro-sku", "soft"}), nullptr);
    EXPECT_EQ(scanner.FinderSet({"macro-sku", "soft"})->Size(), 2u);

    const ProductModel own = scanner.ScanProduct({"own", "soft"});
    EXPECT_EQ(own.properties.get<std::string>("a"), "1");
    EXPECT_EQ(own.properties.get<std::string>("b"), "3");
    // Own "rules" replace the macro's; the macro's rules_linux still apply.
    EXPECT_EQ(scanner.FinderSet({"own", "soft"})->Size(), 3u);
    EXPECT_EQ(own.installedVersion, "1.4.0");
    EXPECT_EQ(log.Count("Could not add Unknown Rule 'bogus'"), 1);
    EXPECT_EQ(log.Count("Missing a string in RegkeyVersionFinder definition in json 'regkey'"), 1);

    const ProductModel numbered = scanner.ScanProduct({"1234", "soft"});
    EXPECT_FALSE(numbered.getResources);
    EXPECT_EQ(numbered.uninstallers, (std::vector<std::string>{"/nope/a", uninstB}));
    EXPECT_TRUE(numbered.uninstallerFound);
    EXPECT_EQ(numbered.uninstallerIndex, 1u);

    EXPECT_TRUE(scanner.ScanProduct({"noplat", "soft"}).uninstallers.empty());

    const ProductModel absent = scanner.ScanProduct({"absent", "soft"});
    EXPECT_EQ(absent.installedVersion, "not_installed");
    EXPECT_TRUE(absent.getResources);
    EXPECT_TRUE(absent.name.empty());
}

TEST_F(ScannerDefinition, BadEntriesAreSkippedAndTheOthersKept)
{
    const std::string def = R"({
      "macros": {"m": {"sku": "m-sku"}},
      "scanner": [
        {"sku": "both", "product_id": 3, "name": "Both"},
        {"name": "Neither"},
        {"sku": "noname"},
        {"macro": "missing-macro", "sku": "x", "name": "Unknown macro"},
        {"macro": "m", "product_id": 5, "name": "Macro sku and own id"},
        {"sku": "dup", "name": "D1"},
        {"sku": "dup", "name": "D2"},
        {"sku": "ok", "name": "Ok"}
      ]
    })";
    ASSERT_TRUE(scanner.LoadScannerDefinition(Write(def)));
    std::vector<std::string> ids;
    for (const auto& p : scanner.Products())
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"dup", "dup", "ok"}));
    EXPECT_EQ(log.CountAt("warning", "Bad scanner definition for product '"), 5);
    EXPECT_EQ(log.Count("Bad scanner definition for product 'Both': product requires product_id (int) OR sku"), 1);
    EXPECT_EQ(log.CountAt("error", "Scanner definition file: Unknown macro missing-macro"), 1);
    EXPECT_EQ(log.CountAt("error", "Duplicate product in scanner file! sku: dup type: soft"), 1);
}

TEST_F(ScannerDefinition, FileLevelFailures)
{
    EXPECT_FALSE(scanner.LoadScannerDefinition(dir / "absent.json"));
    EXPECT_EQ(log.Count("Could not find scanner definition file: "), 1);

    EXPECT_FALSE(scanner.LoadScannerDefinition(Write("{ not json")));
    EXPECT_EQ(log.CountAt("error", " Caught exception while parsing json file "), 1);

    std::string deep = "{\"scanner\": [], \"x\": ";
    for (int i = 0; i < 100000; ++i)
        deep += "[";
    EXPECT_FALSE(scanner.LoadScannerDefinition(Write(deep)));
    EXPECT_EQ(log.Count("nesting deeper than 256 levels"), 1);

    EXPECT_TRUE(scanner.LoadScannerDefinition(Write(R"({"version": "1"})")));
    EXPECT_TRUE(scanner.Products().empty());
    EXPECT_EQ(log.CountAt("error", "'scanner' node not found in scanner definition file: No such node"), 1);
}

TEST(Uninstaller, MinimumVersionAndFirstExistingPath)
{
    TempDir dir;
    const std::string second = dir.Write("second", "x");
    struct Case
    {
        const char* installed;
        const char* minVersion;
        bool found;
        uint64_t index;
    };
    const Case cases[] = {
        {"2.0", "", true, 1},
        {"2.0", "1.5", true, 1},
        {"1.4", "1.5", false, 0},
        {"not_installed", "", false, 0},
    };
    for (const auto& c : cases)
    {
        ProductModel m;
        m.uninstallers = {dir / "first", second};
        m.installedVersion = c.installed;
        m.uninstallerMinVersion = c.minVersion;
        m.uninstallerIndex = 7;
        m.UpdateUninstallerState();
        EXPECT_EQ(m.uninstallerFound, c.found) << c.installed << " " << c.minVersion;
        EXPECT_EQ(m.uninstallerIndex, c.index) << c.installed << " " << c.minVersion;
    }
}

} // namespace
