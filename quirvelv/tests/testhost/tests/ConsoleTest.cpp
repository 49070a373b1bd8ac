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
#include "pluginterfaces/vst/ivstmessage.h"
#include "platform/LocalIpc.h"

#include <nlohmann/json.hpp>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Korvane::IPC::IPCClient;
using Korvane::IPC::IPCErrorCode;

namespace {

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
    EXPECT_EQ(Ask("get Vcf_Cutoff"), "Vcf_Cutoff: 25950.250000(1.000000)");
    EXPECT_EQ(Ask("set Vcf_Cutoff 0.25n"), "\"Vcf_Cutoff\" -> 0.250000n");
    for (int i = 0; i < 500 && std::abs(instance->controller->getParamNormalized(cutoff) - 0.25) > 1e-6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NEAR(instance->controller->getParamNormalized(cutoff), 0.25, 1e-6);
    EXPECT_EQ(Ask("get Vcf_Cutoff"), "Vcf_Cutoff: 105.084999(0.250000)");
    EXPECT_EQ(Ask("set Vcf_Cutoff 2"),
              "Error: bad mapped value for param Vcf_Cutoff: 2.\nShould be between 13.600000 and 25950.250000.");
    EXPECT_EQ(Ask("set Nope 1"), "Error: invalid parameter name: Nope");

    // A data parameter takes the text, padded to its size.
    EXPECT_EQ(Ask("set Macro1_Name Warm"), "\"Macro1_Name\" -> \"Warm\"");
    EXPECT_EQ(Ask("get Macro1_Name"), "Macro1_Name: Warm" + std::string(60, '\0'));
    EXPECT_EQ(Ask("set Macro1_Name " + std::string(65, 'x')),
              "Error: data is too big for this parameter. Expected Data Size: 64");
}

TEST_F(Console, ShowMacroListsTheDefaultDestination)
{
    const double brightness = instance->controller->getParamNormalized(Id("Brightness"));
    const std::string tree = Ask("show_macro __Macro1");
    EXPECT_EQ(tree.rfind("__Macro1 (" + std::to_string(brightness) + "n)\n", 0), 0u)
        << tree << Ask("get __Macro1") << " host: " << brightness;
    EXPECT_NE(tree.find("  |-> Vcf_Resonance ("), std::string::npos) << tree;
    EXPECT_EQ(Ask("show_macro Missing"), "Missing [param not found]");
}

TEST_F(Console, ToolsAndMidiOutsideTheStandaloneApplication)
{
    EXPECT_EQ(Ask("noteplayed"), "[]");
    EXPECT_EQ(Ask("logs krc debug"), "[LOG] Category krc updated to debug");
    EXPECT_EQ(Ask("midi 90 3c 40"), "Error: midi commands only available in standalone.");
    EXPECT_EQ(Ask("note on 0 C3 100"), "Error: midi commands only available in standalone.");
    EXPECT_EQ(Ask("perf stop"), "Stopped recording performance statistics.");
    EXPECT_EQ(Ask("load Something"), "Error: the preset browser is not available yet.");
    EXPECT_EQ(Ask("is_loading_preset"), "false");
    EXPECT_EQ(Ask("smooth_preset_transition on"), "Successfully enabled smooth preset transition");
}

// "perf" drives the instance's recorder: a recording of the blocks the host
// ran, dumped as a JSON statistics file with the start-up measurements.
TEST_F(Console, PerfRecordsTheInstancesBlocksAndDumpsThemAsJson)
{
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
    for (const char* name : {"Audio Engine Creation", "Peak memory", "AudioProcessing:MainSlot", "RenderFrame", "GPU"})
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

} // namespace
