// The sequencer's modulation lanes built by the product's UI builder from a
// GUI description over the product's real parameters, in a controller built
// in this program on the stub engine: the 256 step sliders bound to the
// lanes' step parameters, and the sequence length set as a host sets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "InProcessTestSupport.h"
#include "QuirvelController.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"
#include "testsupport/WaitFor.h"
#include "ui/QuirvelModulationRoll.h"
#include "ui/QuirvelUIBuilder.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace ModulationRollEditorTest {

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;
using Korvane::Quirvel::QuirvelModulationRoll;
using Korvane::TestSupport::WaitFor;
using namespace std::chrono_literals;

namespace {

class ModulationRollEditorTest : public ::testing::Test
{
protected:
    // Runs before the first SetUp, because the environment has to be in place before a controller
    // starts.
    static void SetUpTestSuite() { Quirvel::Testing::UseInProcessEnvironment(); }

    void SetUp() override
    {
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        // A failed assertion here skips the rest of SetUp and the test body, but TearDown still
        // runs, with folder empty and the builder and root still null.
        ASSERT_TRUE(rig->Start(48000.0, 512));
        folder = testhost::MakeTempFolder("modulation-roll-gui");
    }
    void TearDown() override
    {
        // The builder was created with a pointer to root, so it goes first. Both are released on
        // the message thread, where they were made, and before the rig that runs the controller is
        // taken down.
        stubengine::OnMessageThread([&] {
            builder.reset();
            root.reset();
        });
        rig.reset();
        // With an error code, remove_all reports a failed delete through ec and does not throw out
        // of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // Looks the name up among the parameters of the instrument in slot 0. The check is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value; an unknown name
    // records a failure and yields 0.
    uint32_t Id(const std::string& name)
    {
        const auto local = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), name);
        EXPECT_TRUE(local.has_value()) << name;
        return local.value_or(0);
    }

    // Writes the GUI description into the test's folder and returns its path. Step 9 of lane 2,
    // for example, becomes a softbar at x 90, y 60 bound to "Mod_S9_I2". Its title comes from the
    // roll's own SliderName, so the naming format is not repeated here.
    std::string WriteGui()
    {
        std::string xml = R"(<rootnode syntax_version="2"><resolutions><resolution name="100%" w="700" h="200"/>)"
                          R"(</resolutions><components x="0" y="0" w="700" h="200">)"
                          R"(<quirvel_modulationroll title="Mods" x="0" y="0" w="700" h="120">)"
                          R"(<multiple_params param="Seq_IsRunning" title="IsRunning"/>)"
                          R"(<multiple_params param="Seq_CurentStep" title="PositionPointerCurrentStep"/>)"
                          R"(<multiple_params param="Seq_CurentPositionInStep" title="PositionPointerInStep"/>)"
                          R"(<multiple_params param="Seq_Length" title="TrackLength"/>)"
                          R"(<multiple_params param="Seq_AutoPlay" title="OnOff"/>)";
        for (unsigned step = 0; step < 64; ++step)
            for (unsigned lane = 0; lane < 4; ++lane)
                xml += "<softbar title=\"" + QuirvelModulationRoll::SliderName("Mods", step, lane) + "\" param=\"Mod_S" +
                       std::to_string(step) + "_I" + std::to_string(lane) + "\" x=\"" + std::to_string(step * 10) +
                       "\" y=\"" + std::to_string(lane * 30) + "\" w=\"10\" h=\"28\"/>";
        xml += "</quirvel_modulationroll></components></rootnode>";
        const auto path = std::filesystem::path(folder) / "Quirvel_gui.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anyone gets the path to read.
        std::ofstream(path, std::ios::trunc) << xml;
        return path.string();
    }

    // Handed to the rig in SetUp; the fixture does not delete it and does not use it after the rig
    // is reset.
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    std::string folder;
    std::unique_ptr<WrapperLib::GuiViewComp> root;
    std::unique_ptr<WrapperLib::GuiBuilder> builder;
};

} // namespace

TEST_F(ModulationRollEditorTest, TheLanesFollowTheSequenceLengthTheHostSets)
{
    const std::string gui = WriteGui();
    QuirvelModulationRoll* roll = nullptr;
    std::string error;
    // The lambda fills locals by reference and they are read straight afterwards, so this relies
    // on the call returning only once the lambda has run.
    stubengine::OnMessageThread([&] {
        root = std::make_unique<WrapperLib::GuiViewComp>("Root");
        builder = controller->CreateUIBuilder(0, root.get());
        auto* product = dynamic_cast<Quirvel::QuirvelUIBuilder*>(builder.get());
        // A fatal assertion leaves only the lambda, not the test. roll then stays null, and the
        // check after the call ends the test.
        ASSERT_NE(product, nullptr);
        product->SetGuiFile(gui);
        if (!product->BuildUI())
            error = product->GetErrorText();
        roll = dynamic_cast<QuirvelModulationRoll*>(root->GetChild("Mods", true));
    });
    // Checked before roll, so that a failed build shows the builder's own error text and not just
    // a null pointer.
    ASSERT_EQ(error, "");
    ASSERT_NE(roll, nullptr);
    stubengine::OnMessageThread([&] {
        // Samples the first step, one inside and the last, in all four lanes.
        for (unsigned step : {0u, 9u, 63u})
            for (unsigned lane = 0; lane < 4; ++lane) {
                auto* slider = roll->GetSlider(step, lane);
                ASSERT_NE(slider, nullptr);
                EXPECT_EQ(static_cast<uint32_t>(slider->GetParamIdFromIdx(0)),
                          Id("Mod_S" + std::to_string(step) + "_I" + std::to_string(lane)));
                // Integer division: 700 / 64 is 10.9, cut to 10, which equals the w given in
                // WriteGui.
                EXPECT_EQ(slider->getWidth(), 700 / 64);
            }
    });
    // "Seq_Length" has the 64 values 1 to 64: index 15 is 16 steps.
    for (const auto& c : {std::pair<int, float>{15, 16.0f}, {63, 64.0f}, {3, 4.0f}}) {
        const int index = c.first;
        const float length = c.second;
        SCOPED_TRACE(index);
        // 64 values have 63 intervals, so index 15 is sent as 15 / 63.0 = 0.238 and index 63 as
        // 1.0. The divisor must stay floating point: integer division would turn 15 and 3 into 0.
        stubengine::OnMessageThread([&] { controller->setParamNormalized(Id("Seq_Length"), index / 63.0); });
        // True only if all four lanes show the new length in the same look. Exact comparison works
        // because whole numbers this small are exact in a float.
        const auto lengths = [&] {
            bool all = true;
            stubengine::OnMessageThread([&] {
                for (int lane = 0; lane < 4; ++lane)
                    all = all && roll->GetTrackLength(lane) == length;
            });
            return all;
        };
        // Polled, so the lanes may follow after the set call has returned. Each length differs
        // from the one before (16, 64, 4), so a stale value cannot pass.
        EXPECT_TRUE(WaitFor(lengths, 5000ms));
    }
}

} // namespace ModulationRollEditorTest
