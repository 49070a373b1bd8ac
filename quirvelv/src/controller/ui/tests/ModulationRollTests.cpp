// The sequencer's modulation lanes built by the real builder from a GUI
// description with their 256 step sliders, over the builder tests'
// parameters (which record every write from the GUI): the sequence length,
// the sliders' widths, the build errors and the lanes' data left alone by
// the roll's own gestures; the roll painted into an image.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "testsupport/Artefacts.h"
#include "ui/QuirvelModulationRoll.h"

namespace ModulationRollTest {
namespace {

using Korvane::JuceKorvaneLib::ISlider;
using Korvane::JuceKorvaneLib::DeclarativeUI::ElementRequest;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
using Korvane::Quirvel::QuirvelModulationRoll;

// The five sequence ids stay below kFirstMod, so the step parameters, which take 100 to 355,
// cannot collide with them.
enum : int { kRun = 1, kStep, kInStep, kLength, kOnOff, kFirstMod = 100 };

// Ids run through the four lanes of a step before the next step: step 17, lane 2 gives 100 + 17 *
// 4 + 2 = 170, and the last one, step 63, lane 3, gives 355.
int ModId(unsigned step, unsigned lane)
{
    return kFirstMod + static_cast<int>(step * 4 + lane);
}

// The title carries the role under which the roll looks the parameter up; the parameter's own name
// may differ from it.
std::string Bind(const std::string& param, const std::string& title)
{
    return "<multiple_params param=\"" + param + "\" title=\"" + title + "\"/>";
}

// The defaults describe a complete roll that builds; a failing case spoils one member and leaves
// the rest.
struct Options
{
    // These are roles, not parameter names. BuildRoll binds a role only if it is listed here.
    std::vector<std::string> fixed = {"IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep",
                                      "TrackLength", "OnOff"};
    // A slider left out, or made a label of the slider's name.
    std::string missingSlider;
    std::string labelledSlider;
    // BuildRoll divides this by the 64 steps, so 640 gives columns of 10 pixels.
    int width = 640;
};

class RollFixture : public BuilderTest::BuilderFixture
{
protected:
    // A fresh builder with the roll's parameters, then the roll.
    bool BuildRoll(const Options& o = Options())
    {
        // The failure test calls this once per case, so each call starts without the parameters of
        // the call before. The registration below has to follow, as it goes to this new builder.
        NewBuilder();
        builder->GetElementRegistry().Register("quirvel_modulationroll", [](const ElementRequest& r) -> SmartComponent* {
            return QuirvelModulationRoll::Create(r.node, r.title, r.builder.GetShared());
        });
        // The texts "1" to "64" make the length a choice of 64 values: index i is the normalised
        // value i / 63 and means i + 1 steps. The start value 1.0 is therefore the full 64 steps.
        std::vector<std::string> lengths;
        for (int i = 1; i <= 64; ++i)
            lengths.push_back(std::to_string(i));
        builder->AddParam(kRun, "Seq_IsRunning", {"Off", "On"}, 0.0f);
        builder->AddParam(kStep, "Seq_CurentStep", {}, 0.0f);
        builder->AddParam(kInStep, "Seq_CurentPositionInStep", {}, 0.0f);
        builder->AddParam(kLength, "Seq_Length", lengths, 1.0f);
        builder->AddParam(kOnOff, "Seq_On", {"Off", "On"}, 1.0f);
        // 21 texts, from -100 to 100 in tens.
        std::vector<std::string> values;
        for (int i = -100; i <= 100; i += 10)
            values.push_back(std::to_string(i));
        // Pairs of parameter name and role. The first of each pair must match the spelling given
        // to AddParam above, the second the one in Options::fixed.
        const std::pair<const char*, const char*> fixed[] = {{"Seq_IsRunning", "IsRunning"},
                                                             {"Seq_CurentStep", "PositionPointerCurrentStep"},
                                                             {"Seq_CurentPositionInStep", "PositionPointerInStep"},
                                                             {"Seq_Length", "TrackLength"},
                                                             {"Seq_On", "OnOff"}};
        std::string xml = "<quirvel_modulationroll title=\"Mods\" x=\"0\" y=\"0\" w=\"" + std::to_string(o.width) +
                          "\" h=\"120\">";
        // A role left out loses only its binding; its parameter is still in the builder.
        for (const auto& [param, role] : fixed)
            if (std::find(o.fixed.begin(), o.fixed.end(), role) != o.fixed.end())
                xml += Bind(param, role);
        // Integer division: a width below 64 would give columns of 0 pixels.
        const int column = o.width / 64;
        for (unsigned step = 0; step < 64; ++step)
            for (unsigned lane = 0; lane < 4; ++lane) {
                // The name comes from the roll's own function, so the description and the roll's
                // lookup cannot drift apart.
                const std::string name = QuirvelModulationRoll::SliderName("Mods", step, lane);
                const std::string param = "Mod_S" + std::to_string(step) + "_I" + std::to_string(lane);
                // A wave over the steps, shifted per lane.
                const float value = 0.5f + 0.45f * std::sin(static_cast<float>(step) / 5.0f + static_cast<float>(lane));
                // Added before the skip below, so a missing slider still has its parameter and
                // only the slider is absent. The wave stays between 0.05 and 0.95, inside the
                // normalised range.
                builder->AddParam(ModId(step, lane), param, values, value);
                if (name == o.missingSlider)
                    continue;
                // Lanes start 30 pixels apart and sliders are 28 high, which leaves two free rows
                // under each. Step 17, lane 2 lies at x = 170, y = 60 with the default width.
                const std::string place = " x=\"" + std::to_string(static_cast<int>(step) * column) + "\" y=\"" +
                                          std::to_string(lane * 30) + "\" w=\"" + std::to_string(column) +
                                          "\" h=\"28\"";
                // The label takes the slider's title and place but no parameter, so only the kind
                // of component differs.
                if (name == o.labelledSlider)
                    xml += "<label title=\"" + name + "\"" + place + "/>";
                else
                    xml += "<softbar title=\"" + name + "\" param=\"" + param + "\"" + place +
                           " fg-color=\"FFE0A040\"/>";
            }
        xml += "</quirvel_modulationroll>";
        return Build("<rootnode><components>" + xml + "</components></rootnode>");
    }

    // Null if the component is of another type, hence the assertion in each test before the
    // pointer is used.
    QuirvelModulationRoll* Roll() { return dynamic_cast<QuirvelModulationRoll*>(Comp("Mods")); }

    // Stores the value in the model and then tells the roll, the direction of a host change. It
    // adds nothing to guiWrites itself, so whatever is found there came from the widgets.
    void Set(QuirvelModulationRoll& roll, int id, float value)
    {
        builder->params[id].value = value;
        roll.UpdateViewFromModel(id);
    }

    // The position is relative to c; mods of 0 means a pointer without a pressed button.
    static juce::MouseEvent Event(juce::Component& c, float x, float y, int mods)
    {
        Korvane::JuceKorvaneLib::SimulatedMouseParams p;
        p.x = x;
        p.y = y;
        p.eventComponent = &c;
        p.modifiers = mods;
        return Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent(p);
    }
};

TEST_F(RollFixture, FindsItsTwoHundredAndFiftySixSlidersByStepAndLane)
{
    ASSERT_TRUE(BuildRoll()) << Error();
    QuirvelModulationRoll* roll = Roll();
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->GetRows(), 4u);
    EXPECT_EQ(roll->GetSteps(), 64u);
    // Both ends, the second step and one in the middle: an exchange of step and lane in the lookup
    // would show at any step above 3.
    for (unsigned step : {0u, 1u, 17u, 63u})
        for (unsigned lane = 0; lane < 4; ++lane) {
            ISlider* slider = roll->GetSlider(step, lane);
            ASSERT_NE(slider, nullptr) << step << "," << lane;
            EXPECT_EQ(slider->GetName(), QuirvelModulationRoll::SliderName("Mods", step, lane));
            EXPECT_EQ(slider->GetParamIdFromIdx(0), ModId(step, lane));
            EXPECT_TRUE(slider->HasListener(roll));
        }
    EXPECT_EQ(QuirvelModulationRoll::SliderName("Roll", 10, 3), "Roll_Slider_S10_I3");
}

TEST_F(RollFixture, TheSequenceLengthShortensTheFourLanesAtOnce)
{
    ASSERT_TRUE(BuildRoll()) << Error();
    QuirvelModulationRoll* roll = Roll();
    ASSERT_NE(roll, nullptr);
    // The lengths shrink to one step, grow to all 64 and come back to 16, so a length that could
    // only be shortened would fail.
    const struct
    {
        int index;
        float length;
    } cases[] = {{15, 16.0f}, {0, 1.0f}, {63, 64.0f}, {31, 32.0f}, {15, 16.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Set(*roll, kLength, static_cast<float>(c.index) / 63.0f);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ(roll->GetTrackLength(lane), c.length) << "lane " << lane;
    }
    // The play position goes to the base; nothing is written back.
    Set(*roll, kRun, 1.0f);
    // The step counts from 0 over 63 intervals, so 10 / 63 is read back as step 10.
    Set(*roll, kStep, 10.0f / 63.0f);
    EXPECT_TRUE(roll->IsRunningFlag());
    EXPECT_FLOAT_EQ(roll->GetCurrentStep(2), 10.0f);
    // This goes over the step parameters too, not just the five of the sequence.
    for (const auto& [id, state] : builder->params)
        EXPECT_TRUE(state.guiWrites.empty()) << state.name;
}

TEST_F(RollFixture, EachSliderIsOneStepColumnWideRoundedDown)
{
    ASSERT_TRUE(BuildRoll()) << Error();
    QuirvelModulationRoll* roll = Roll();
    ASSERT_NE(roll, nullptr);
    // The column is width / 64 without its remainder: 703 still gives 10, 704 is exactly 11 * 64,
    // and 63 pixels leave nothing for a slider.
    const struct
    {
        int width;
        int column;
    } cases[] = {{640, 10}, {700, 10}, {703, 10}, {704, 11}, {1000, 15}, {127, 1}, {63, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        roll->setSize(c.width, 120);
        for (unsigned step : {0u, 31u, 63u})
            for (unsigned lane = 0; lane < 4; ++lane)
                EXPECT_EQ(roll->GetSlider(step, lane)->getWidth(), c.column) << step << "," << lane;
    }
}

TEST_F(RollFixture, AMissingSliderOrFixedParameterFailsTheBuild)
{
    // One fixed text, expected whichever role is left out, so it does not tell which one was
    // missing.
    const std::string fixedMessage = "Velocity Roll : unable to find mandatory parameter : IsRunning, "
                                     "PositionPointerCurrentStep, PositionPointerInStep, OnOff";
    struct Case
    {
        std::string label;
        Options options;
        std::string message;
    };
    std::vector<Case> cases;
    for (const char* left : {"IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep", "TrackLength", "OnOff"}) {
        Options o;
        // The name must be in the default list: erasing at end() is undefined behaviour.
        o.fixed.erase(std::find(o.fixed.begin(), o.fixed.end(), left));
        cases.push_back({std::string("without ") + left, o, fixedMessage});
    }
    // The first slider, the last and one between, so a search that stops early or starts late is
    // noticed.
    for (const char* slider : {"Mods_Slider_S0_I0", "Mods_Slider_S63_I3", "Mods_Slider_S12_I2"}) {
        Options o;
        o.missingSlider = slider;
        cases.push_back({std::string("without ") + slider, o, "Missing sliders"});
    }
    Options label;
    label.labelledSlider = "Mods_Slider_S40_I1";
    cases.push_back({"a label in place of a slider", label, "Missing sliders"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BuilderTest::LogCapture log;
        EXPECT_FALSE(BuildRoll(c.options));
        // A search, as the builder's error may hold more text around the message.
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
}

TEST_F(RollFixture, TheRollsOwnGesturesWriteNoParameter)
{
    ASSERT_TRUE(BuildRoll()) << Error();
    QuirvelModulationRoll* roll = Roll();
    ASSERT_NE(roll, nullptr);
    // 16 steps of 10 pixels put the sequence's end at x = 160, where the third gesture presses.
    Set(*roll, kLength, 15.0f / 63.0f);
    constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
    // Presses on cells, one on the sequence's end, a drag across steps.
    const std::vector<std::vector<juce::Point<float>>> gestures = {
        {{15.0f, 15.0f}}, {{165.0f, 45.0f}}, {{160.0f, 10.0f}, {300.0f, 10.0f}}, {{55.0f, 100.0f}, {5.0f, 100.0f}}};
    // With lanes 30 pixels high, the presses fall on step 1 of lane 0, step 16 of lane 1 (the
    // first past the end), the end itself, and step 5 of lane 3, dragged back to step 0.
    for (const auto& points : gestures) {
        roll->mouseMove(Event(*roll, points.front().x, points.front().y, 0));
        roll->mouseDown(Event(*roll, points.front().x, points.front().y, kLeft));
        // Starts at the second point, so a gesture of one point is a plain click.
        for (std::size_t i = 1; i < points.size(); ++i)
            roll->mouseDrag(Event(*roll, points[i].x, points[i].y, kLeft));
        roll->mouseUp(Event(*roll, points.back().x, points.back().y, kLeft));
    }
    // The edit slots of the base change the grids only.
    EXPECT_TRUE(roll->Invoke<void(int, float)>("CurrentEditedLengthChanged", 0, 0.5f));
    // The results are checked because a slot that was not called would let the loop below pass
    // without testing anything.
    EXPECT_TRUE(roll->Invoke<void(double, int)>("Param1TrackChanged", 0.25, 1));
    for (const auto& [id, state] : builder->params) {
        EXPECT_TRUE(state.guiWrites.empty()) << state.name;
        EXPECT_TRUE(state.bytes.empty()) << state.name;
    }
    // What the lanes show follows the sequence length again.
    Set(*roll, kLength, 15.0f / 63.0f);
    // The same length as before the gestures, sent again: each lane must take it over whatever the
    // edits left behind.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(roll->GetTrackLength(lane), 16.0f);
}

TEST_F(RollFixture, PaintsTheLanesWithTheirSliders)
{
    ASSERT_TRUE(BuildRoll()) << Error();
    QuirvelModulationRoll* roll = Roll();
    ASSERT_NE(roll, nullptr);
    Set(*roll, kLength, 47.0f / 63.0f);
    Set(*roll, kRun, 1.0f);
    // Step 20 covers x = 200 to 209, away from both pixels sampled below.
    Set(*roll, kStep, 20.0f / 63.0f);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*roll, "widgets/quirvel_modulationroll.png");
    // The sampled positions assume columns of 10 pixels, so another width ends the test here.
    ASSERT_EQ(image.getWidth(), 640);
    // Past the sequence's 48 steps the lanes are shaded as inactive; before
    // it, the background of the step groups shows.
    const juce::Colour inside = image.getPixelAt(5, 29);
    // x = 485 is the middle of step 48, the first inactive one. Row 29 lies in the gap between the
    // sliders of lanes 0 and 1, so the roll's background is compared and not a slider's bar.
    const juce::Colour outside = image.getPixelAt(48 * 10 + 5, 29);
    EXPECT_NE(inside, outside);
}

}  // namespace
}  // namespace ModulationRollTest
