// The remote console of a real instance, driven as a tool drives it: the
// standalone application asks for the console (host data key 2), then
// command lines go through the IPC client and come back as text replies (the
// message format drops one trailing line feed of a reply).
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "PluginTestSupport.h"
#include "RuntimeFolder.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "testhost/TestEnv.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "platform/LocalIpc.h"
#include "testsupport/DisplayEnvironment.h"

#include <nlohmann/json.hpp>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;

namespace {

// The recorder's test opens the editor (a private Xvfb when there is no
// display).
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment();

class Console : public plugintests::RealPlugin {
protected:
    void SetUp() override
    {
        RealPlugin::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(SendHostData(2), kResultOk);
    }

    tresult SendHostData(int64 key) { return plugintests::SendHostData(instance->controller, key); }

    std::string Ask(const std::string& line)
    {
        EXPECT_EQ(client.SendRequest(line, true).code, IPCErrorCode::Ok) << line;
        std::string reply;
        EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok) << line;
        return reply;
    }

    remotetests::RuntimeFolder folder;
    IPCClient client{"console-test", nullptr};
};

// The instance's console: the 38 commands of every instance and the ten of the
// hardware link.
TEST_F(Console, HelpAndCompletionOfTheFortyEightCommands)
{
    const std::string help = Ask("help");
    ASSERT_EQ(help.rfind("Available commands: (type 'help <command>' for more info)\n    app-cmd ", 0), 0u) << help;
    std::size_t blocks = 0;
    for (std::size_t at = help.find("\n        "); at != std::string::npos; at = help.find("\n        ", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 48u);
    EXPECT_EQ(Ask("s --complete 0"), "save\nsaveas\nsaveto\nset\nset1\nset2\nset_audio_output\nset_midi_input\nsetparam\n"
                                     "show_macro\nsignal\nsmooth_preset_transition");
    EXPECT_EQ(Ask("get \\q"), "Error: can't parse command: unknown escape sequence");
    EXPECT_EQ(Ask("get Vcf_Cut --complete 1"), "Vcf_Cutoff");
    EXPECT_EQ(Ask("nothing"), "Error: command 'nothing' not found. Type 'help' for a list of commands.");
}

TEST_F(Console, SetAndGetReachTheInstanceParameters)
{
    const ParamID cutoff = Id("Vcf Cutoff");
    // Values in the parameter's unit (the cutoff in Hz), and normalized.
    EXPECT_EQ(Ask("get Vcf_Cutoff"), "Vcf_Cutoff: 25950.250000(1.000000)\n");
    EXPECT_EQ(Ask("set Vcf_Cutoff 0.25n"), "\"Vcf_Cutoff\" -> 0.250000n\n");
    for (int i = 0; i < 500 && std::abs(instance->controller->getParamNormalized(cutoff) - 0.25) > 1e-6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 0.25, 1e-6);
    EXPECT_EQ(Ask("get Vcf_Cutoff"), "Vcf_Cutoff: 105.084999(0.250000)\n");
    EXPECT_EQ(Ask("set Vcf_Cutoff 2"),
              "Error: bad mapped value for param Vcf_Cutoff: 2.\nShould be between 13.600000 and 25950.250000.\n");
    EXPECT_EQ(Ask("set Nope 1"), "Error: invalid parameter name: Nope\n");

    // A data parameter takes the text, padded to its size.
    EXPECT_EQ(Ask("set Macro1_Name Warm"), "\"Macro1_Name\" -> \"Warm\"\n");
    EXPECT_EQ(Ask("get Macro1_Name"), "Macro1_Name: Warm" + std::string(60, '\0') + "\n");
    EXPECT_EQ(Ask("set Macro1_Name " + std::string(65, 'x')),
              "Error: data is too big for this parameter. Expected Data Size: 64\n");
}

TEST_F(Console, ShowMacroListsTheDefaultDestination)
{
    const double brightness = instance->controller->getParamNormalized(Id("Brightness"));
    const std::string tree = Ask("show_macro __Macro1");
    EXPECT_EQ(tree.rfind("__Macro1 (" + std::to_string(brightness) + "n)\n", 0), 0u)
        << tree << Ask("get __Macro1") << " host: " << brightness;
    EXPECT_NE(tree.find("  |-> Vcf_Resonance ("), std::string::npos) << tree;
    EXPECT_EQ(Ask("show_macro Missing"), "Missing [param not found]\n");
}

TEST_F(Console, ToolsAndMidiOutsideTheStandaloneApplication)
{
    EXPECT_EQ(Ask("noteplayed"), "[]");
    EXPECT_EQ(Ask("logs krc debug"), "[LOG] Category krc updated to debug\n");
    EXPECT_EQ(Ask("midi 90 3c 40"), "Error: midi commands only available in standalone.");
    EXPECT_EQ(Ask("note on 0 C3 100"), "Error: midi commands only available in standalone.");
    EXPECT_EQ(Ask("perf stop"), "Stopped recording performance statistics.");
    EXPECT_EQ(Ask("load Something"), "Error: preset not found.");
    EXPECT_EQ(Ask("is_loading_preset"), "false");
    EXPECT_EQ(Ask("smooth_preset_transition on"), "Successfully enabled smooth preset transition");
}

// "perf" drives the instance's recorder: a recording of the blocks the host
// ran, dumped as a JSON statistics file with the start-up measurements and
// the stage times of the editor's build.
TEST_F(Console, PerfRecordsTheInstancesBlocksAndDumpsThemAsJson)
{
    ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
    IPlugView* view = instance->controller->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    const struct ReleaseView
    {
        IPlugView* view;
        ~ReleaseView() { view->release(); }
    } releaseView{view};
    ASSERT_EQ(instance->SetupProcessing(48000.0, 512), kResultOk);
    ASSERT_EQ(instance->SetActive(true), kResultOk);
    ASSERT_EQ(instance->SetProcessing(true), kResultOk);
    EXPECT_EQ(Ask("perf start"), "Started recording performance statistics.");
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(instance->Process(512), kResultOk);
    EXPECT_EQ(Ask("perf stop"), "Stopped recording performance statistics.");
    EXPECT_NE(Ask("perf get_named_dp_value \"Audio Engine Creation\""), "null");

    const std::string file = folder.path + "/perf-dump.json";
    // The recorder's thread drains the blocks within a few milliseconds; a
    // dump before that has no audio points yet, and the next one reads the
    // history.
    nlohmann::json doc;
    std::string testName;
    const nlohmann::json* total = nullptr;
    const nlohmann::json* samples = nullptr;
    for (int attempt = 0; attempt < 200 && total == nullptr; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(Ask("perf dump " + file), "Dumped performance statistics to file '" + file + "'.");
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        doc = nlohmann::json::parse(text.str());
        const auto& test = doc.at("testSuites").at(0).at("tests").at(0);
        if (attempt == 0)
            testName = test.at("name").get<std::string>();
        for (const auto& point : test.at("dataPoints")) {
            if (point.at("name") == "AudioProcessing:total time")
                total = &point;
            if (point.at("name") == "AudioProcessing:NumSamples")
                samples = &point;
        }
    }
    EXPECT_EQ(testName, "FromKrc");
    EXPECT_EQ(doc.at("testSuites").at(0).at("name"), "Quirvel V");
    ASSERT_NE(total, nullptr) << doc.dump(1);
    ASSERT_NE(samples, nullptr);
    EXPECT_GE(total->at("values").size(), 1u);
    EXPECT_LE(total->at("values").size(), 40u);
    EXPECT_EQ(samples->at("values"), nlohmann::json::array({512}));
    std::vector<std::string> names;
    for (const auto& point : doc.at("testSuites").at(0).at("tests").at(0).at("dataPoints"))
        names.push_back(point.at("name").get<std::string>());
    for (const char* name : {"Audio Engine Creation", "Peak memory", "AudioProcessing:MainSlot", "RenderFrame", "GPU",
                             "UIBuilder::BuildUI", "BuildComponentsNode", "First CreateView finished"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << "\n" << doc.dump(1);

    EXPECT_EQ(Ask("perf clean_named_dps"), "");
    EXPECT_EQ(Ask("perf get_named_dp_value \"Audio Engine Creation\""), "null");
    EXPECT_EQ(Ask("perf nothing"), "Error: unknown perf command 'nothing'");
    ASSERT_EQ(instance->SetProcessing(false), kResultOk);
    ASSERT_EQ(instance->SetActive(false), kResultOk);
}

// The first controller of the process measures its way to the first
// message-thread task.
TEST_F(Console, TheFirstInstanceReportsItsBootFirstMessage)
{
    std::string first = "null";
    for (int i = 0; i < 500 && first == "null"; ++i) {
        first = Ask("perf get_named_dp_value \"Boot first message\"");
        if (first == "null")
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(first, "null");
    EXPECT_GT(std::stof(first), 0.0f);
}

TEST_F(Console, ANewRequestReplacesTheConsoleAndTerminateRemovesIt)
{
    EXPECT_EQ(Ask("noteplayed"), "[]");
    ASSERT_EQ(SendHostData(2), kResultOk);
    EXPECT_EQ(Ask("noteplayed"), "[]");   // the client reconnects to the new console
    ASSERT_EQ(SendHostData(7), kResultOk); // other keys leave it alone
    EXPECT_EQ(Ask("noteplayed"), "[]");
    const std::string socket = folder.path + "/Korvane.Quirvel V.control";
    EXPECT_TRUE(std::filesystem::exists(socket));
    instance.reset();
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_EQ(client.Send("help", true).code, IPCErrorCode::PipeError);
}

// The console of an instance whose presets folder holds a user bank: the
// browser's commands act on the preset database the instance fills at start.
class ConsoleOnPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        presets = fs::path(testhost::UseTempProgramData()) / "Korvane" / "Presets";
        fs::remove_all(presets);
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            Korvane::JuceKorvaneLib::PresetData data;
            data.mId.mName = name;
            data.mId.mPack = "Mine";
            data.mId.mInstrumentId = 66;
            data.mId.mInstrumentVersion = "1.0.0";
            data.mId.mVariationIndex = 0;
            data.mId.mSoundDesigner = "Me";
            data.mId.mType = "Bass";
            ASSERT_TRUE(Korvane::JuceKorvaneLib::PresetData::WritePresetFile(
                presets / "Quirvel V" / "User" / "Mine" / name, data));
        }
        // A copy of the bundle without the presets folder of its resources:
        // the instance takes the program-data one above.
        bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("consolebundle"));
        fs::remove_all(fs::path(bundle) / "Contents" / "Resources" / "preset");
        module = std::make_unique<testhost::RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
        instance = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        ASSERT_TRUE(instance->Start());
        ASSERT_EQ(plugintests::SendHostData(instance->controller, 2), kResultOk);
    }
    void TearDown() override
    {
        instance.reset();
        module.reset();
        std::error_code error;
        std::filesystem::remove_all(presets, error);
    }

    std::string Ask(const std::string& line)
    {
        EXPECT_EQ(client.SendRequest(line, true).code, IPCErrorCode::Ok) << line;
        std::string reply;
        EXPECT_EQ(client.GetReply(reply).code, IPCErrorCode::Ok) << line;
        return reply;
    }
    // Asks until the reply is the expected one: the instance fills its
    // database on a worker of its own when it starts.
    std::string AskUntil(const std::string& line, const std::string& expected)
    {
        std::string reply;
        for (int i = 0; i < 600; ++i) {
            reply = Ask(line);
            if (reply == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return reply;
    }

    remotetests::RuntimeFolder folder;
    IPCClient client{"console-presets-test", nullptr};
    std::filesystem::path presets;
    std::string bundle;
    std::unique_ptr<testhost::RawModule> module;
    std::unique_ptr<testhost::RawInstance> instance;
};

TEST_F(ConsoleOnPresets, TheBrowserCommandsActOnTheDatabase)
{
    const std::string listed = "\"Alpha\" \"Mine\" \"Quirvel V\"\n\"Beta\" \"Mine\" \"Quirvel V\"\n"
                               "\"Gamma\" \"Mine\" \"Quirvel V\"\n";
    EXPECT_EQ(AskUntil("list_presets user", listed), listed);
    EXPECT_EQ(Ask("load Be --complete 1"), "Beta");
    EXPECT_EQ(Ask("load Delta"), "Error: preset not found.");
    // The result list follows the database once the scan has ended.
    EXPECT_EQ(AskUntil("next", "Loaded preset: Alpha"), "Loaded preset: Alpha");
    EXPECT_EQ(AskUntil("get_preset", "Alpha\nMine"), "Alpha\nMine");
    // A preset loaded by name is the instance's and the list's current one.
    EXPECT_EQ(Ask("load Beta Mine"), "");
    EXPECT_EQ(Ask("get_preset"), "Beta\nMine");
    // Each step's load ends (the instance reports it) before the next step.
    const std::pair<const char*, const char*> steps[] = {
        {"next", "Gamma"}, {"prev", "Beta"}, {"prev", "Alpha"}, {"prev", "Gamma"}};
    for (const auto& [command, name] : steps) {
        EXPECT_EQ(Ask(command), std::string("Loaded preset: ") + name) << command;
        EXPECT_EQ(AskUntil("get_preset", std::string(name) + "\nMine"), std::string(name) + "\nMine");
    }
    EXPECT_EQ(Ask("load2 Beta"), "");
    EXPECT_EQ(Ask("get_preset2"), "Beta\nMine");
    EXPECT_EQ(Ask("deletebank Mine"), "Deleted bank Mine");
    EXPECT_EQ(Ask("list_presets user"), "");
    EXPECT_FALSE(std::filesystem::exists(presets / "Quirvel V" / "User" / "Mine" / "Alpha"));
    EXPECT_EQ(Ask("load Alpha"), "Error: preset not found.");
}

} // namespace
