// The MIDI configuration files in temporary folders: factory and user
// preference files, controller files with includes and the user controller
// file, export and import, the state text, and hostile input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/Midi/MidiConfigManager.h"

namespace Korvane::JuceKorvaneLib {
namespace {

namespace fs = std::filesystem;

class MidiConfigFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::path(::testing::TempDir()) /
                 ("midiconfig_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "resources");
        fs::create_directories(folder / "tmp");
        paths.factoryPreferences = (folder / "resources" / "plugin.prefmidi.xml").string();
        paths.userPreferences = (folder / "tmp" / "plugin.prefmidi.xml").string();
        paths.userControllers = (folder / "tmp" / "controllers.prefmidi.xml").string();
        paths.sharedControllers = (folder / "shared" / "controllers" / "Quirvel V.xml").string();
        m.SetPaths(paths);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& name, const std::string& body)
    {
        const fs::path p = folder / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << body;
        return p.string();
    }
    static std::string Doc(const std::string& inner)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>" + inner + "</rootnode>\n";
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
    MidiConfigPaths paths;
    MidiConfigManager m;
};

TEST_F(MidiConfigFiles, TheProductPathsSitBesideTheResources)
{
    const MidiConfigPaths p = MidiConfigManager::DefaultPaths("/opt/q/Resources", "/shared", "Quirvel V 1.2");
    EXPECT_EQ(p.factoryPreferences, "/opt/q/Resources/plugin.prefmidi.xml");
    EXPECT_EQ(p.userPreferences, "/opt/q/tmp/plugin.prefmidi.xml");
    EXPECT_EQ(p.userControllers, "/opt/q/tmp/controllers.prefmidi.xml");
    EXPECT_EQ(p.sharedControllers, "/shared/controllers/Quirvel V 1.2.xml");
    // A resources path with its separator keeps "tmp" inside it.
    const MidiConfigPaths q = MidiConfigManager::DefaultPaths("/opt/q/Resources/", "", "");
    EXPECT_EQ(q.userPreferences, "/opt/q/Resources/tmp/plugin.prefmidi.xml");
    EXPECT_EQ(q.factoryPreferences, "/opt/q/Resources/plugin.prefmidi.xml");
    EXPECT_EQ(q.sharedControllers, "");
    EXPECT_EQ(q.installedUserPreferences, "");
    // With the user's folder, the user's files live there and the ones beside
    // the resources are only read, while the user's own do not exist.
    const MidiConfigPaths u = MidiConfigManager::DefaultPaths("/opt/q/Resources", "/shared", "Q", "/home/u/Korvane/Q");
    EXPECT_EQ(u.factoryPreferences, "/opt/q/Resources/plugin.prefmidi.xml");
    EXPECT_EQ(u.userPreferences, "/home/u/Korvane/Q/tmp/plugin.prefmidi.xml");
    EXPECT_EQ(u.userControllers, "/home/u/Korvane/Q/tmp/controllers.prefmidi.xml");
    EXPECT_EQ(u.installedUserPreferences, "/opt/q/tmp/plugin.prefmidi.xml");
    EXPECT_EQ(u.installedUserControllers, "/opt/q/tmp/controllers.prefmidi.xml");
}

// A user configuration saved by an earlier version beside the resources is
// read until the user's folder has its own file; saving writes the user's
// folder only.
TEST_F(MidiConfigFiles, AnInstalledUserFileIsReadUntilTheUsersOwnIsSaved)
{
    const fs::path resources = folder / "bundle" / "Resources";
    fs::create_directories(resources);
    MidiConfigManager earlier;
    earlier.SetPaths(MidiConfigManager::DefaultPaths(resources.string(), "", ""));
    MidiAssignmentConfig setup;
    setup.SetName("Earlier Setup", false);
    setup.AssignCC(74, 0, 9, false, false);
    earlier.AddOrReplaceConfig({"Earlier Setup", false}, setup, false);
    ASSERT_TRUE(earlier.SaveMIDIConfigs(earlier.GetPaths().userPreferences, false));
    const fs::path installed = folder / "bundle" / "tmp" / "plugin.prefmidi.xml";
    ASSERT_TRUE(fs::exists(installed));
    const std::string before = Read(installed.string());

    const fs::path user = folder / "user";
    MidiConfigManager now;
    now.SetPaths(MidiConfigManager::DefaultPaths(resources.string(), "", "", user.string()));
    ASSERT_TRUE(now.LoadPreferences(false));
    EXPECT_EQ(now.GetConfigNames(false), (std::vector<std::string>{"Earlier Setup"}));
    EXPECT_EQ(now.GetConfig({"Earlier Setup", false}).GetParamId(74, 0), 9);
    MidiAssignmentConfig more;
    more.SetName("Now", false);
    now.AddOrReplaceConfig({"Now", false}, more, false);
    ASSERT_TRUE(now.SaveMIDIConfigs(now.GetPaths().userPreferences, false));
    EXPECT_TRUE(fs::exists(user / "tmp" / "plugin.prefmidi.xml"));
    EXPECT_EQ(Read(installed.string()), before);

    MidiConfigManager later;
    later.SetPaths(MidiConfigManager::DefaultPaths(resources.string(), "", "", user.string()));
    ASSERT_TRUE(later.LoadPreferences(false));
    EXPECT_EQ(later.GetConfigNames(false), (std::vector<std::string>{"Earlier Setup", "Now"}));
}

TEST_F(MidiConfigFiles, FactoryFileNamesAndTheEmptyConfiguration)
{
    struct Case
    {
        const char* what;
        std::string configs;
        bool loads;
        std::vector<std::string> factoryNames;
    };
    const Case cases[] = {
        {"Default read as Generic", "<midiconfig name=\"Default\"/>", true, {"Generic", "Empty"}},
        {"family names", "<midiconfig name=\"Pocklet 3\"/><midiconfig name=\"Tastrel\"/>", true,
         {"Pocklet 3", "Tastrel", "Empty"}},
        {"unknown name stops the load", "<midiconfig name=\"Generic\"/><midiconfig name=\"Lead\"/>", false,
         {"Generic"}},
        {"Empty is no family name", "<midiconfig name=\"Generic\"/><midiconfig name=\"Empty\"/>", false,
         {"Generic"}},
    };
    for (const Case& c : cases)
    {
        MidiConfigManager fresh;
        const std::string path = Write("resources/plugin.prefmidi.xml", Doc(c.configs));
        EXPECT_EQ(fresh.LoadMIDIConfigs(path, true), c.loads) << c.what;
        EXPECT_EQ(fresh.GetConfigNames(true), c.factoryNames) << c.what;
        EXPECT_TRUE(fresh.GetConfigNames(false).empty()) << c.what;
    }
    EXPECT_FALSE(m.LoadMIDIConfigs((folder / "missing.xml").string(), true));
    EXPECT_FALSE(m.LoadMIDIConfigs(Write("bad.xml", "<?xml version=\"1.0\"?><other/>"), true));
}

TEST_F(MidiConfigFiles, MalformedAssignmentsAreSkipped)
{
    struct Case
    {
        const char* what;
        std::string assignment;
        bool kept;
    };
    const Case cases[] = {
        {"plain", R"(controller="7" paramid="5" channel="0")", true},
        {"CC with NRPN", R"(controller="7" nrpn="3" paramid="5" channel="0")", false},
        {"Hook with a capital", R"(controller="7" paramid="5" channel="0" takeover="Hook")", false},
        {"hook", R"(controller="7" paramid="5" channel="0" takeover="hook")", true},
        {"param name without resolver", R"(controller="7" param="Cutoff" channel="0")", false},
        {"param and paramid", R"(controller="7" param="Cutoff" paramid="5" channel="0")", false},
        {"controller 130", R"(controller="130" paramid="5" channel="0")", false},
        {"channel 16", R"(controller="7" paramid="5" channel="16")", false},
        {"channel 99", R"(controller="7" paramid="5" channel="99")", false},
        {"NaN range", R"(controller="7" paramid="5" channel="0" min="nan")", false},
        {"infinite range", R"(controller="7" paramid="5" channel="0" max="inf")", false},
        {"not a number", R"(controller="seven" paramid="5" channel="0")", false},
        {"CC 0 is still made", R"(controller="0" paramid="5" channel="0")", true},
        {"CC 120 is still made", R"(controller="120" paramid="5" channel="0")", true},
        {"no channel", R"(controller="72" paramid="5")", false},
        {"channel -1", R"(controller="72" paramid="5" channel="-1")", false},
        // Neither a controller nor an RPN/NRPN number: a marker at controller
        // -1, refused where its key is the previous channel's pitch bend.
        {"neither controller nor RPN", R"(paramid="5" channel="0")", true},
        {"neither, without a channel", R"(paramid="5")", true},
        {"neither, on channel 2", R"(paramid="5" channel="2")", false},
        {"controller -1 written out", R"(controller="-1" paramid="5" channel="0")", true},
        {"controller and RPN -1", R"(controller="-1" rpn="-1" paramid="5" channel="3")", false},
    };
    for (const Case& c : cases)
    {
        MidiConfigManager fresh;
        const std::string path = Write("tmp/plugin.prefmidi.xml",
                                       Doc("<midiconfig name=\"Mine\"><assignment " + c.assignment +
                                           "/><assignment controller=\"9\" paramid=\"6\" channel=\"1\"/></midiconfig>"));
        ASSERT_TRUE(fresh.LoadMIDIConfigs(path, false)) << c.what;
        const MidiAssignmentConfig& mine = fresh.GetConfig({"Mine", false});
        EXPECT_EQ(mine.GetParamId(9, 1), 6) << c.what;  // the rest loads
        const std::size_t expected = c.kept ? 2u : 1u;
        EXPECT_EQ(mine.GetCCAssignments().size(), expected) << c.what;
    }
    // The resolver names parameters of the controller files.
    MidiConfigManager fresh;
    const std::string path = Write("c.xml", Doc(R"(<midiconfig name="Tastrel mk3">
        <assignment controller="74" param="Cutoff" channel="0"/>
        <assignment controller="71" param="Nothing" channel="0"/></midiconfig>)"));
    ASSERT_TRUE(fresh.LoadFallbackMIDIConfigs(path, [](const std::string& n) { return n == "Cutoff" ? 12 : -1; }, false));
    EXPECT_EQ(fresh.GetConfig({"Tastrel mk3", true}, fresh.GetConfigList(true)).GetParamId(74, 0), 12);
    EXPECT_FALSE(fresh.GetConfig({"Tastrel mk3", true}, fresh.GetConfigList(true)).HasCCEntry(71, 0));
}

TEST_F(MidiConfigFiles, RangesAreWrittenBackFromTheirSteps)
{
    const std::string path = Write("tmp/plugin.prefmidi.xml", Doc(R"(
        <midiconfig name="Mine">
          <assignment controller="7" paramid="5" channel="0" min="0.25"/>
          <assignment controller="8" paramid="6" channel="2" min="0" max="1" isrelative="1"/>
          <assignment controller="9" paramid="7" channel="0" min="-3" max="4"/>
        </midiconfig>)"));
    ASSERT_TRUE(m.LoadMIDIConfigs(path, false));
    const std::string out = (folder / "tmp" / "saved.xml").string();
    ASSERT_TRUE(m.SaveMIDIConfigs(out, false));
    const std::string text = Read(out);
    EXPECT_NE(text.find(R"(<assignment controller="7" paramid="5" min="0.251969" channel="0")"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(<assignment controller="8" paramid="6" isrelative="1" channel="2")"), std::string::npos)
        << text;
    // Ends outside 0..1 are limited.
    EXPECT_NE(text.find(R"(<assignment controller="9" paramid="7" channel="0")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(version="2")"), std::string::npos);
    EXPECT_NE(text.find(R"(<defaultmidiconfig deprecated="1" name="" factory="0")"), std::string::npos) << text;
    // Channel by channel, controller by controller.
    EXPECT_LT(text.find("controller=\"9\""), text.find("controller=\"8\""));

    // The RPN form of the full (user controller) file.
    MidiConfigManager controllers;
    controllers.SetPaths(paths);
    const std::string c = Write("c.xml", Doc(R"(<midiconfig name="Tastrel mk3">
        <assignment nrpn="300" paramid="5" channel="1" min="0.5" editable="1"/>
        <assignment rpn="2" paramid="6" channel="0" editable="1"/>
        <assignment rpn="3" paramid="8" channel="0"/>
        <assignment controller="74" paramid="7" channel="0" editable="1"/>
        <assignment controller="75" paramid="9" channel="0"/></midiconfig>)"));
    ASSERT_TRUE(controllers.LoadFallbackMIDIConfigs(c, {}, false));
    ASSERT_TRUE(controllers.SaveMIDIConfigs(paths.userControllers, true));
    const std::string full = Read(paths.userControllers);
    const auto cc = full.find(R"(<assignment controller="74" paramid="7" channel="0" editable="1")");
    const auto nrpn = full.find(R"(<assignment nrpn="300" paramid="5" min="0.500031" channel="1" editable="1")");
    const auto rpn = full.find(R"(<assignment rpn="2" paramid="6" channel="0" editable="1")");
    ASSERT_NE(cc, std::string::npos) << full;
    ASSERT_NE(nrpn, std::string::npos) << full;
    ASSERT_NE(rpn, std::string::npos) << full;
    EXPECT_LT(cc, nrpn);
    EXPECT_LT(nrpn, rpn);
    EXPECT_EQ(full.find("controller=\"75\""), std::string::npos);
    EXPECT_EQ(full.find("rpn=\"3\""), std::string::npos);
}

TEST_F(MidiConfigFiles, ControllerFilesIncludesAndTheUserControllerFile)
{
    Write("controllers/more.xml", Doc(R"(<midiconfig name="Pocklet 3"><assignment controller="1" paramid="3" channel="0"/></midiconfig>)"));
    Write("shared/controllers/Quirvel V.xml", Doc(R"(<midiconfig name="Nibdeck"><assignment controller="2" paramid="4" channel="0"/></midiconfig>)"));
    const std::string main = Write("controllers/controllers.prefmidi.xml", Doc(R"(
        <include controllers="more.xml"/>
        <defaultmidiconfig name="Tastrel mk3"/>
        <midiconfig name="Tastrel mk3">
          <assignment controller="74" paramid="10" channel="0" editable="1"/>
          <assignment controller="75" paramid="11" channel="0"/>
        </midiconfig>)"));
    ASSERT_TRUE(m.LoadFallbackMIDIConfigs(main, {}, false));
    EXPECT_TRUE(m.FallbackConfigExists("Tastrel mk3"));
    EXPECT_TRUE(m.FallbackConfigExists("Pocklet 3"));
    EXPECT_TRUE(m.FallbackConfigExists("Nibdeck"));
    EXPECT_EQ(m.GetCurrentFallbackMidiConfigName(), "Tastrel mk3");
    EXPECT_EQ(m.GetMidiConfig(true).GetParamId(74, 0), 10);

    // The user's edit of an editable assignment survives through the user
    // controller file; the other assignments and unknown configurations do not.
    Write("tmp/controllers.prefmidi.xml", Doc(R"(
        <midiconfig name="Tastrel mk3" factory="1">
          <assignment controller="74" paramid="20" channel="0" min="0.5" editable="1"/>
          <assignment controller="75" paramid="21" channel="0" editable="1"/>
        </midiconfig>
        <midiconfig name="Unknown box" factory="1"><assignment controller="1" paramid="1" channel="0" editable="1"/></midiconfig>)"));
    // The selection stays what it was: a control hooked on the keyboard's
    // configuration stays hooked, and the listeners hear of no new one.
    struct Selections : MidiConfigManager::IListener
    {
        int changes = 0;
        void FallbackConfigChanged() override { ++changes; }
    } selections;
    float param = 0.5f;
    ASSERT_TRUE(m.ApplyTakeoverMode(0, 74, 0, kTakeoverHook, 0.5f, param));
    ASSERT_EQ(m.GetTakeoverState(0, 74, 0).hooked, 1);
    m.AddListener(&selections);
    ASSERT_TRUE(m.LoadFallbackMIDIConfigs(paths.userControllers, {}, true));
    m.RemoveListener(&selections);
    EXPECT_EQ(selections.changes, 0);
    EXPECT_EQ(m.GetTakeoverState(0, 74, 0).hooked, 1);
    EXPECT_EQ(m.GetCurrentFallbackMidiConfigName(), "Tastrel mk3");
    EXPECT_EQ(m.GetMidiConfig(true).GetParamId(74, 0), 20);
    EXPECT_FLOAT_EQ(m.GetMidiConfig(true).GetMin(74, 0), 64.0f * 0.007874016f);
    EXPECT_EQ(m.GetMidiConfig(true).GetParamId(75, 0), 11);
    EXPECT_FALSE(m.FallbackConfigExists("Unknown box"));

    // A missing required attribute fails the whole load.
    MidiConfigManager other;
    EXPECT_FALSE(other.LoadFallbackMIDIConfigs(Write("broken.xml", Doc(R"(<include/><midiconfig name="X"/>)")), {},
                                               false));
    EXPECT_FALSE(other.FallbackConfigExists("X"));
}

TEST_F(MidiConfigFiles, UserPreferencesRoundTripAndDefaults)
{
    Write("resources/plugin.prefmidi.xml", Doc(R"(<midiconfig name="Generic"><assignment controller="1" paramid="3" channel="0"/></midiconfig>)"));
    ASSERT_TRUE(m.LoadPreferences(true));
    m.SetCurrentMidiConfigName({"Generic", true});
    ASSERT_TRUE(m.SetMIDICCAssigned(9, 74, 0, false));  // becomes the user "Generic"
    EXPECT_FALSE(m.SaveConfigToPreferences(m.GetMidiConfig(false), false));  // did not exist before
    const std::string saved = Read(paths.userPreferences);
    EXPECT_NE(saved.find(R"(<midiconfig name="Generic" factory="0">)"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(R"(factory="1">)"), std::string::npos) << saved;  // factory ones stay in their file

    MidiConfigManager second;
    second.SetPaths(paths);
    ASSERT_TRUE(second.LoadPreferences(true));
    EXPECT_EQ(second.GetConfigNames(false), (std::vector<std::string>{"Generic"}));
    EXPECT_EQ(second.GetConfig({"Generic", false}).GetParamId(74, 0), 9);
    EXPECT_EQ(second.GetConfig({"Generic", true}).GetParamId(74, 0), -1);
    EXPECT_EQ(second.GetConfigNames(true), (std::vector<std::string>{"Generic", "Empty"}));

    // A save that cannot write leaves the previous file whole.
    const std::string before = Read(paths.userPreferences);
    fs::create_directories(paths.userPreferences + ".saving");  // the temporary file cannot be made
    fs::create_directories(paths.userPreferences + ".saving/x");
    EXPECT_FALSE(m.SaveMIDIConfigs(paths.userPreferences, false));
    EXPECT_EQ(Read(paths.userPreferences), before);
}

TEST_F(MidiConfigFiles, ImportAddsSuffixesAndExportWritesOneConfiguration)
{
    m.AddOrReplaceConfig({"Lead", false}, [] {
        MidiAssignmentConfig c;
        c.SetName("Lead", false);
        return c;
    }(), false);
    m.SetCurrentMidiConfigName({"Lead", false});
    ASSERT_TRUE(m.SetMIDICCAssigned(5, 74, 2, false));
    const std::string exported = (folder / "lead.xml").string();
    ASSERT_TRUE(m.ExportCurrentMIDIConfigOnFile(exported, "Lead"));
    const std::string text = Read(exported);
    EXPECT_NE(text.find(R"(<midiconfig name="Lead" factory="0">)"), std::string::npos) << text;
    EXPECT_NE(text.find("<rootnode>"), std::string::npos) << text;  // no version on an exported file

    struct Case
    {
        std::string expected;
    };
    for (const Case& c : {Case{"Lead_1"}, Case{"Lead_1_1"}})
    {
        std::string name;
        ASSERT_TRUE(m.ImportMIDIConfigFromFile(exported, name));
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(m.GetConfig({c.expected, false}).GetParamId(74, 2), 5);
    }
    std::string name = "unchanged";
    const std::string two = Write("two.xml", Doc(R"(<midiconfig name="A"/><midiconfig name="B"/>)"));
    ASSERT_TRUE(m.ImportMIDIConfigFromFile(two, name));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(m.ConfigExists({"A", false}) && m.ConfigExists({"B", false}));
    EXPECT_FALSE(m.ImportMIDIConfigFromFile((folder / "none.xml").string(), name));
}

// An imported configuration is renamed whatever the length of the name it
// clashes with, and whatever kind the file says it is: the user's
// configuration keeps its assignments, in memory and after a save and load.
TEST_F(MidiConfigFiles, ImportNeverReplacesAUserConfiguration)
{
    const std::string e = "\xC3\xA9";  // two bytes, one character
    struct Case
    {
        const char* what;
        std::string name;
        bool fileFactory;
        std::string first;   // the imported name
        std::string second;  // the same file imported again
    };
    const Case cases[] = {
        {"short", "Lead", false, "Lead_1", "Lead_1_1"},
        {"100 characters", std::string(100, 'a'), false, std::string(100, 'a') + "_1",
         std::string(100, 'a') + "_1_1"},
        {"125 characters", std::string(125, 'b'), false, std::string(125, 'b') + "_1", std::string(125, 'b') + "_2"},
        {"127 characters", std::string(127, 'c'), false, std::string(125, 'c') + "_1", std::string(125, 'c') + "_2"},
        {"cut before a whole character", std::string(124, 'd') + e, false, std::string(124, 'd') + "_1",
         std::string(124, 'd') + "_2"},
        {"marked factory", "Keys", true, "Keys_1", "Keys_1_1"},
        {"marked factory, 127 characters", std::string(127, 'f'), true, std::string(125, 'f') + "_1",
         std::string(125, 'f') + "_2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MidiConfigManager fresh;
        fresh.SetPaths(paths);
        fs::remove(paths.userPreferences);
        MidiAssignmentConfig user;
        user.SetName(c.name, false);
        user.AssignCC(74, 0, 9, false, false);
        fresh.AddOrReplaceConfig({c.name, false}, user, false);

        const std::string file =
            Write("import.xml", Doc("<midiconfig name=\"" + c.name + "\" factory=\"" + (c.fileFactory ? "1" : "0") +
                                    "\"><assignment controller=\"7\" paramid=\"3\" channel=\"1\"/></midiconfig>"));
        for (const std::string& expected : {c.first, c.second})
        {
            std::string name;
            ASSERT_TRUE(fresh.ImportMIDIConfigFromFile(file, name));
            EXPECT_EQ(name, expected);
            EXPECT_LE(name.size(), 127u);
            EXPECT_EQ(fresh.GetConfig({expected, false}).GetParamId(7, 1), 3);
        }
        const std::vector<std::string> names = fresh.GetConfigNames(false);
        EXPECT_EQ(names, (std::vector<std::string>{c.name, c.first, c.second}));
        EXPECT_EQ(fresh.GetConfig({c.name, false}).GetParamId(74, 0), 9);
        EXPECT_EQ(fresh.GetConfig({c.name, false}).GetParamId(7, 1), -1);

        ASSERT_TRUE(fresh.SaveMIDIConfigs(paths.userPreferences, false));
        MidiConfigManager loaded;
        loaded.SetPaths(paths);
        ASSERT_TRUE(loaded.LoadPreferences(false));
        EXPECT_EQ(loaded.GetConfigNames(false), names);
        EXPECT_EQ(loaded.GetConfig({c.name, false}).GetParamId(74, 0), 9);
    }
}

// Names that are not UTF-8 are read with U+FFFD for each byte that starts
// no character, so the configuration can be written again: into the state
// text, an exported file and the preference file.
TEST_F(MidiConfigFiles, ImportedNamesThatAreNotUtf8AreRepaired)
{
    const std::string ff = "\xEF\xBF\xBD";
    struct Case
    {
        const char* what;
        std::string name;
        std::string read;
    };
    const Case cases[] = {
        {"stray bytes", "Bad\xFF\xFEname", "Bad" + ff + ff + "name"},
        {"a sequence cut short", "Cut\xC3", "Cut" + ff},
        {"Latin-1", "Caf\xE9", "Caf" + ff},
        {"UTF-8 already", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MidiConfigManager fresh;
        fresh.SetPaths(paths);
        const std::string file = Write("import.xml", Doc("<midiconfig name=\"" + c.name +
                                                         "\"><assignment controller=\"7\" paramid=\"3\" "
                                                         "channel=\"1\"/></midiconfig>"));
        std::string name;
        ASSERT_TRUE(fresh.ImportMIDIConfigFromFile(file, name));
        EXPECT_EQ(name, c.read);
        fresh.SetCurrentMidiConfigName({name, false});
        std::string state;
        ASSERT_NO_THROW(state = fresh.GetCurrentConfigAsXml());
        MidiConfigManager restored;
        ASSERT_TRUE(restored.SetCurrentConfigFromXml(state));
        EXPECT_EQ(restored.GetCurrentMidiConfigName(), c.read);
        EXPECT_EQ(restored.GetMidiConfig(false).GetParamId(7, 1), 3);
        EXPECT_TRUE(fresh.ExportCurrentMIDIConfigOnFile((folder / "out.xml").string(), name));
        EXPECT_TRUE(fresh.SaveMIDIConfigs(paths.userPreferences, false));
    }
    // A name cut to 127 bytes keeps its last character whole.
    MidiConfigManager fresh;
    const std::string file = Write("long.xml", Doc("<midiconfig name=\"" + std::string(126, 'x') +
                                                   "\xC3\xA9\"/>"));
    std::string name;
    ASSERT_TRUE(fresh.ImportMIDIConfigFromFile(file, name));
    EXPECT_EQ(name, std::string(126, 'x'));
    fresh.SetCurrentMidiConfigName({name, false});
    EXPECT_NO_THROW(fresh.GetCurrentConfigAsXml());
}

// An assignment without a channel is refused by every reader: none of them
// stores what no writer can give back, and its parameter keeps the
// assignment it has on a real channel.
TEST_F(MidiConfigFiles, AssignmentsWithoutAChannelAreRefusedAtImportAndTheRestExports)
{
    const std::string file = Write("import.xml", Doc(R"(<midiconfig name="Pads">)"
                                                     R"(<assignment controller="7" paramid="5" channel="0"/>)"
                                                     R"(<assignment controller="72" paramid="5"/>)"
                                                     R"(<assignment controller="73" paramid="6"/></midiconfig>)"));
    std::string name;
    ASSERT_TRUE(m.ImportMIDIConfigFromFile(file, name));
    const MidiAssignmentConfig& imported = m.GetConfig({"Pads", false});
    EXPECT_EQ(imported.GetParamId(7, 0), 5);
    EXPECT_EQ(imported.GetCCAssignments().size(), 1u);
    EXPECT_EQ(imported.GetParamIndex().size(), 1u);

    m.SetCurrentMidiConfigName({"Pads", false});
    const std::string exported = (folder / "out.xml").string();
    ASSERT_TRUE(m.ExportCurrentMIDIConfigOnFile(exported, "Pads"));
    MidiConfigManager again;
    ASSERT_TRUE(again.ImportMIDIConfigFromFile(exported, name));
    EXPECT_EQ(again.GetConfig({"Pads", false}).GetCCAssignments(), imported.GetCCAssignments());
}

// An assignment that names neither a controller nor an RPN/NRPN number is a
// marker at controller -1 of its channel. Without a channel (or on channel
// 0) its key is no controller's, and a non-exclusive one keeps the
// parameter's assignments when MIDI learn unassigns it. On a later channel
// its key would be the previous channel's pitch bend: refused there. No
// writer gives a marker back, so an exported configuration loses it.
TEST_F(MidiConfigFiles, AnAssignmentWithoutAControllerIsAMarkerUnlessItWouldReplaceAPitchBend)
{
    const std::string file = Write("import.xml", Doc(R"(<midiconfig name="Keys">)"
                                                     R"(<assignment paramid="5" non-exclusive-param-assignment="1"/>)"
                                                     R"(<assignment controller="7" paramid="5" channel="0"/>)"
                                                     R"(<assignment controller="129" paramid="9" channel="2"/>)"
                                                     R"(<assignment paramid="6" channel="3"/>)"
                                                     R"(<assignment paramid="4" channel="0"/>)"
                                                     R"(</midiconfig>)"));
    std::string name;
    ASSERT_TRUE(m.ImportMIDIConfigFromFile(file, name));
    const MidiAssignmentConfig imported = m.GetConfig({"Keys", false});
    EXPECT_EQ(imported.GetParamId(-1, -1), 5);
    EXPECT_TRUE(imported.IsNonExclusive(-1, -1));
    EXPECT_EQ(imported.GetParamId(7, 0), 5);
    EXPECT_EQ(imported.GetParamId(-1, 0), 4);
    EXPECT_EQ(imported.GetParamId(129, 2), 9);  // channel 2's pitch bend is not replaced
    EXPECT_EQ(imported.GetCCAssignments().size(), 4u);
    EXPECT_EQ(imported.GetParamIndex().size(), 4u);

    // Unassigning parameter 5 removes nothing while its marker is there.
    m.SetCurrentMidiConfigName({"Keys", false});
    EXPECT_TRUE(m.SetMIDICCAssigned(5, -1, -1, false));
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(7, 0), 5);
    // A configuration without the marker lets it go.
    MidiConfigManager plain;
    const std::string without = Write("plain.xml", Doc(R"(<midiconfig name="Keys">)"
                                                       R"(<assignment controller="7" paramid="5" channel="0"/>)"
                                                       R"(</midiconfig>)"));
    ASSERT_TRUE(plain.ImportMIDIConfigFromFile(without, name));
    plain.SetCurrentMidiConfigName({"Keys", false});
    EXPECT_TRUE(plain.SetMIDICCAssigned(5, -1, -1, false));
    EXPECT_EQ(plain.GetMidiConfig(false).GetParamId(7, 0), -1);

    const std::string exported = (folder / "out.xml").string();
    ASSERT_TRUE(m.ExportCurrentMIDIConfigOnFile(exported, "Keys"));
    MidiConfigManager again;
    ASSERT_TRUE(again.ImportMIDIConfigFromFile(exported, name));
    const MidiAssignmentConfig& back = again.GetConfig({"Keys", false});
    EXPECT_EQ(back.GetParamId(7, 0), 5);
    EXPECT_EQ(back.GetParamId(129, 2), 9);
    EXPECT_FALSE(back.HasCCEntry(-1, -1));
    EXPECT_FALSE(back.HasCCEntry(-1, 0));
}

TEST_F(MidiConfigFiles, StateTextRoundTripAndHostileTexts)
{
    MidiAssignmentConfig mine;
    mine.SetName("Mine", false);
    m.AddOrReplaceConfig({"Mine", false}, mine, false);
    m.SetCurrentMidiConfigName({"Mine", false});
    ASSERT_TRUE(m.SetMIDICCAssigned(5, 74, 0, false));
    m.SetMIDICCMinMax(0.25f, 0.75f, 74, 0, false);
    const std::string state = m.GetCurrentConfigAsXml();
    EXPECT_NE(state.find(R"(<assignment controller="74" paramid="5")"), std::string::npos) << state;

    MidiConfigManager restored;
    ASSERT_TRUE(restored.SetCurrentConfigFromXml(state));
    EXPECT_EQ(restored.GetCurrentMidiConfigName(), "Mine");
    EXPECT_EQ(restored.GetMidiConfig(false).GetParamId(74, 0), 5);
    EXPECT_EQ(restored.GetMidiConfig(false).GetCCAssignments().at(74).min, 32);
    EXPECT_TRUE(restored.GetMidiConfig(false).modified);

    // The same text against a list that holds it selects the stored entry.
    m.CommitWorkingConfig(false);
    ASSERT_TRUE(m.SetCurrentConfigFromXml(state));
    EXPECT_FALSE(m.GetMidiConfig(false).modified);

    std::string huge = "<?xml version=\"1.0\"?><rootnode><midiconfig name=\"Big\">";
    for (int i = 0; i < 10000; ++i)
        huge += "<assignment controller=\"" + std::to_string(i % 130) + "\" paramid=\"" + std::to_string(i) +
                "\" channel=\"" + std::to_string((i / 130) % 16) + "\"/>";
    huge += "</midiconfig>";
    for (int i = 0; i < 400; ++i)
        huge += "<midiconfig name=\"C" + std::to_string(i) + "\"/>";
    huge += "</rootnode>";
    std::string deep = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
        std::size_t assignments;
    };
    const Case cases[] = {
        {"NaN ranges and channel 99",
         R"(<?xml version="1.0"?><rootnode><midiconfig name="X"><assignment controller="7" paramid="1" channel="99"/>)"
         R"(<assignment controller="8" paramid="2" channel="0" min="nan" max="nan"/>)"
         R"(<assignment controller="9" paramid="3" channel="0"/></midiconfig></rootnode>)",
         true, 1},
        {"huge counts", huge, true, 2080},
        {"no configuration", R"(<?xml version="1.0"?><rootnode/>)", false, 0},
        {"too large", std::string(MidiConfigManager::kMaxDocumentBytes + 1, ' '), false, 0},
    };
    for (const Case& c : cases)
    {
        MidiConfigManager fresh;
        bool accepted = false;
        try
        {
            accepted = fresh.SetCurrentConfigFromXml(c.text);
        }
        catch (const std::exception&)
        {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.what;
        if (c.accepted)
        {
            EXPECT_EQ(fresh.GetMidiConfig(false).GetCCAssignments().size(), c.assignments) << c.what;
            EXPECT_LE(fresh.GetMidiConfig(false).GetCCAssignments().size(),
                      static_cast<std::size_t>(MidiAssignmentConfig::kNbAssignableControllers))
                << c.what;
        }
    }
    // Malformed texts raise the reader's error to the caller.
    MidiConfigManager fresh;
    EXPECT_ANY_THROW(fresh.SetCurrentConfigFromXml("<rootnode><midiconfig"));
    EXPECT_ANY_THROW(fresh.SetCurrentConfigFromXml(deep));
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
