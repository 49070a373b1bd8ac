// The MIDI configurations of the real instrument as a host drives them: the
// factory configuration "Generic" that a new instance starts with, a user
// configuration of the preference files with an NRPN, an RPN and controllers
// that take over by hook and by scale, and the configuration that a project
// carries in its state. Controller messages reach the plug-in as a host
// delivers them: through the helper parameter of (channel, controller), to
// the processing and then to the controller.
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class MidiConfigurations : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        bundle = testhost::CopyBundle(plugintests::RealBundle(), testhost::MakeTempFolder("midiconfig"));
        if (const char* log = std::getenv("QV_MIDICONFIG_TEST_LOG"))
            std::ofstream(std::filesystem::path(bundle) / "Contents" / "Resources" / "log.conf", std::ios::trunc)
                << "LogInRelease 1\nOutputFile " << log << "\ninit debug\ninternal debug\nmidi debug\ndescription debug\n";
        module = new testhost::RawModule(bundle);
    }
    static void TearDownTestSuite()
    {
        delete module;
        module = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(module->Loaded()) << module->Error();
        std::filesystem::remove(UserFile());
    }
    void TearDown() override { std::filesystem::remove(UserFile()); }

    static std::filesystem::path UserFile()
    {
        return std::filesystem::path(bundle) / "Contents" / "Resources" / "tmp" / "plugin.prefmidi.xml";
    }

    std::unique_ptr<testhost::RawInstance> MakeRunning()
    {
        auto made = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        EXPECT_TRUE(made->Start());
        EXPECT_EQ(made->SetupProcessing(48000.0, 256), kResultOk);
        EXPECT_EQ(made->SetActive(true), kResultOk);
        EXPECT_EQ(made->SetProcessing(true), kResultOk);
        return made;
    }

    static ParamID Id(testhost::RawInstance& instance, const std::string& title)
    {
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            instance.controller->getParameterInfo(i, info);
            if (testhost::ToAscii(info.title) == title)
                return info.id;
        }
        ADD_FAILURE() << "no parameter " << title;
        return 0;
    }

    // A host's automation of a parameter: to the controller and to the
    // processing with the next block.
    static void Set(testhost::RawInstance& instance, ParamID id, double value)
    {
        ASSERT_EQ(instance.controller->setParamNormalized(id, value), kResultOk);
        testhost::ParameterChanges changes;
        changes.Add(id, 0, value);
        instance.Process(256, nullptr, &changes);
    }

    // A controller message (controller number, 7-bit value) on a channel;
    // the controller answers `answer` (a completed RPN or NRPN message that
    // names no parameter is refused).
    static void SendCC(testhost::RawInstance& instance, int16 controller, int byte, int16 channel = 0,
                       tresult answer = kResultOk)
    {
        IMidiMapping* mapping = nullptr;
        ASSERT_EQ(instance.controller->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
                  kResultOk);
        ParamID helper = 0;
        ASSERT_EQ(mapping->getMidiControllerAssignment(0, channel, controller, helper), kResultTrue);
        mapping->release();
        const double value = byte / 127.0;
        testhost::ParameterChanges changes;
        changes.Add(helper, 0, value);
        EXPECT_EQ(instance.Process(256, nullptr, &changes), kResultOk);
        EXPECT_EQ(instance.controller->setParamNormalized(helper, value), answer);
    }

    // The helper parameter that stands for a controller of a channel.
    static ParamID Helper(testhost::RawInstance& instance, int16 controller, int16 channel = 0)
    {
        IMidiMapping* mapping = nullptr;
        EXPECT_EQ(instance.controller->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
                  kResultOk);
        ParamID helper = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, channel, controller, helper), kResultTrue);
        mapping->release();
        return helper;
    }

    // The value as the host reads it once the plug-in applied it (bounded).
    static double ValueAfter(testhost::RawInstance& instance, ParamID id, double expected)
    {
        Korvane::TestSupport::WaitFor(
            [&] { return std::abs(instance.controller->getParamNormalized(id) - expected) <= 1e-4; },
            std::chrono::milliseconds(3000), std::chrono::milliseconds(5));
        return instance.controller->getParamNormalized(id);
    }
    // The value a moment after a message that must not move it.
    static double ValueStill(testhost::RawInstance& instance, ParamID id)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return instance.controller->getParamNormalized(id);
    }

    // The user configuration "Mine", the default of a generic controller.
    static void WriteUserConfiguration(testhost::RawInstance& ids)
    {
        const auto id = [&](const char* title) { return std::to_string(Id(ids, title)); };
        std::filesystem::create_directories(UserFile().parent_path());
        std::ofstream(UserFile(), std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"2\">\n"
            << "  <defaultconfigcontrollers midicontrollername=\"Generic MIDI Controller\" config=\"Mine\"/>\n"
            << "  <midiconfig name=\"Mine\" factory=\"0\">\n"
            << "    <assignment nrpn=\"300\" paramid=\"" << id("Vcf Cutoff") << "\" channel=\"0\"/>\n"
            << "    <assignment rpn=\"2\" paramid=\"" << id("Vcf Resonance") << "\" channel=\"0\"/>\n"
            << "    <assignment controller=\"20\" paramid=\"" << id("Env Attack") << "\" channel=\"0\" takeover=\"hook\"/>\n"
            << "    <assignment controller=\"21\" paramid=\"" << id("Env Decay") << "\" channel=\"0\" takeover=\"scale\"/>\n"
            << "  </midiconfig>\n</rootnode>\n";
    }

    static inline std::string bundle;
    static inline testhost::RawModule* module = nullptr;
};

// A new instance plays the factory configuration: the resonance follows
// controller 71; controllers 74 and 75 stay free for learning.
TEST_F(MidiConfigurations, TheFactoryConfigurationDrivesItsParameters)
{
    auto instance = MakeRunning();
    const ParamID resonance = Id(*instance, "Vcf Resonance");
    const ParamID cutoff = Id(*instance, "Vcf Cutoff");
    SendCC(*instance, 71, 64);
    EXPECT_NEAR(ValueAfter(*instance, resonance, 64 / 127.0), 64 / 127.0, 1e-4);
    const double before = instance->controller->getParamNormalized(cutoff);
    SendCC(*instance, 74, 10);
    SendCC(*instance, 75, 10);
    EXPECT_NEAR(ValueStill(*instance, cutoff), before, 1e-6);
}

// The host writing a parameter lets the controller assigned to it go: its
// helper reads -1 until the controller moves again, which then drives the
// parameter as before. An unassigned controller's helper keeps its value.
TEST_F(MidiConfigurations, AHostWriteLetsTheControllerOfItsParameterGo)
{
    auto instance = MakeRunning();
    const ParamID resonance = Id(*instance, "Vcf Resonance");
    const ParamID assigned = Helper(*instance, 71);
    const ParamID free = Helper(*instance, 74);
    SendCC(*instance, 71, 64);
    SendCC(*instance, 74, 10);
    ASSERT_NEAR(ValueAfter(*instance, resonance, 64 / 127.0), 64 / 127.0, 1e-4);
    EXPECT_NEAR(instance->controller->getParamNormalized(assigned), 64 / 127.0, 1e-6);

    Set(*instance, resonance, 0.3);
    EXPECT_NEAR(ValueAfter(*instance, assigned, -1.0), -1.0, 1e-6);
    EXPECT_NEAR(ValueAfter(*instance, resonance, 0.3), 0.3, 1e-4);
    EXPECT_NEAR(instance->controller->getParamNormalized(free), 10 / 127.0, 1e-6);

    SendCC(*instance, 71, 20);
    EXPECT_NEAR(ValueAfter(*instance, resonance, 20 / 127.0), 20 / 127.0, 1e-4);
    EXPECT_NEAR(instance->controller->getParamNormalized(assigned), 20 / 127.0, 1e-6);
}

// An NRPN and an RPN of the configuration move their parameters.
TEST_F(MidiConfigurations, NrpnAndRpnAssignmentsMoveTheirParameters)
{
    {
        auto ids = MakeRunning();
        WriteUserConfiguration(*ids);
    }
    auto instance = MakeRunning();
    const ParamID cutoff = Id(*instance, "Vcf Cutoff");
    const ParamID resonance = Id(*instance, "Vcf Resonance");
    // NRPN 300 (2 x 128 + 44), data 64 x 128.
    for (auto [cc, byte] : std::vector<std::pair<int16, int>>{{99, 2}, {98, 44}, {6, 64}, {38, 0}})
        SendCC(*instance, cc, byte);
    EXPECT_NEAR(ValueAfter(*instance, cutoff, 8192.0 / 16383.0), 8192.0 / 16383.0, 1e-4);
    // RPN 2, data halves in the other order: 32 x 128.
    for (auto [cc, byte] : std::vector<std::pair<int16, int>>{{101, 0}, {100, 2}, {38, 0}, {6, 32}})
        SendCC(*instance, cc, byte);
    EXPECT_NEAR(ValueAfter(*instance, resonance, 4096.0 / 16383.0), 4096.0 / 16383.0, 1e-4);
    // NRPN 301 is nobody's.
    const double held = instance->controller->getParamNormalized(cutoff);
    for (auto [cc, byte] : std::vector<std::pair<int16, int>>{{99, 2}, {98, 45}, {6, 1}})
        SendCC(*instance, cc, byte);
    SendCC(*instance, 38, 0, 0, kResultFalse);
    EXPECT_NEAR(ValueStill(*instance, cutoff), held, 1e-6);
}

// Hook waits until the knob crosses the parameter's value; scale moves the
// parameter part of the way until the two meet.
TEST_F(MidiConfigurations, HookAndScaleTakeOver)
{
    {
        auto ids = MakeRunning();
        WriteUserConfiguration(*ids);
    }
    auto instance = MakeRunning();
    const ParamID attack = Id(*instance, "Env Attack");
    const ParamID decay = Id(*instance, "Env Decay");
    Set(*instance, attack, 0.5);
    Set(*instance, decay, 0.5);
    ASSERT_NEAR(ValueAfter(*instance, attack, 0.5), 0.5, 1e-4);
    ASSERT_NEAR(ValueAfter(*instance, decay, 0.5), 0.5, 1e-4);

    SendCC(*instance, 20, 25);  // first position of the knob: held
    SendCC(*instance, 20, 51);  // below the value still: held
    EXPECT_NEAR(ValueStill(*instance, attack), 0.5, 1e-6);
    SendCC(*instance, 20, 76);  // crossed: hooked
    EXPECT_NEAR(ValueAfter(*instance, attack, 76 / 127.0), 76 / 127.0, 1e-4);
    SendCC(*instance, 20, 38);  // and followed
    EXPECT_NEAR(ValueAfter(*instance, attack, 38 / 127.0), 38 / 127.0, 1e-4);

    SendCC(*instance, 21, 25);  // first position: held
    EXPECT_NEAR(ValueStill(*instance, decay), 0.5, 1e-6);
    SendCC(*instance, 21, 38);  // moved up a little: the parameter follows part of the way
    const double h = 25 / 127.0, v = 38 / 127.0;
    const double scaled = 0.5 + (v - h) * (0.5 / (1.0 - v)) * 0.8;
    EXPECT_NEAR(ValueAfter(*instance, decay, scaled), scaled, 1e-4);
    EXPECT_GT(scaled, 0.5);
    EXPECT_LT(scaled, 0.6);
}

// The project keeps the current configuration: a second instance restored
// from the first one's state plays its controllers.
TEST_F(MidiConfigurations, TheStateCarriesTheConfiguration)
{
    std::vector<std::uint8_t> chunk;
    {
        auto ids = MakeRunning();
        WriteUserConfiguration(*ids);
        auto first = MakeRunning();
        chunk = first->GetState();
    }
    const std::string text(chunk.begin(), chunk.end());
    const auto entry = text.find("__STATE__RESERVED__MIDICONFIG");
    ASSERT_NE(entry, std::string::npos);
    EXPECT_NE(text.find("<midiconfig name=\"Mine\" factory=\"0\">", entry), std::string::npos)
        << text.substr(entry, 400);
    std::filesystem::remove(UserFile());

    auto second = MakeRunning();
    const ParamID attack = Id(*second, "Env Attack");
    Set(*second, attack, 0.1);
    SendCC(*second, 20, 100);  // not assigned in "Generic"
    EXPECT_NEAR(ValueStill(*second, attack), 0.1, 1e-6);
    ASSERT_EQ(second->SetState(chunk), kResultOk);
    // The project's text carries the assignments, not their takeover modes:
    // the instrument's own take-over choice applies, under which a control
    // that meets its parameter takes it.
    const double restored = second->controller->getParamNormalized(attack);
    SendCC(*second, 20, static_cast<int>(std::lround(restored * 127.0)));
    SendCC(*second, 20, 100);
    EXPECT_NEAR(ValueAfter(*second, attack, 100 / 127.0), 100 / 127.0, 1e-4) << "restored at " << restored;

}

} // namespace
