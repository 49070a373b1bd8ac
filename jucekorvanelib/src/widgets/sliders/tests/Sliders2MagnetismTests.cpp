// Magnets: zones from XML, drags through them, wheel jumps and zone texts.
#include <limits>

#include "Sliders2TestSupport.h"
#include "jucekorvanelib/widgets/sliders/features/WithMagnetism.h"

namespace SliderTest {
namespace {

WithMagnetism& Magnets(const std::unique_ptr<ISlider>& s)
{
    auto* m = dynamic_cast<WithMagnetism*>(s.get());
    EXPECT_NE(m, nullptr);
    return *m;
}

const char* kTwoMagnets =
    "<slider param=\"p0\" type=\"magnetic\" unbounded-drag=\"0\"><magnet-values norm-values=\"0.25, 0.75\"/></slider>";

TEST_F(Sliders2Fixture, MagnetValuesGiveFiveZones)
{
    auto slider = Build(kTwoMagnets);
    const auto& z = Magnets(slider).mZones;
    ASSERT_EQ(z.size(), 5u);
    struct Expected
    {
        float from, to, valueFrom, valueTo;
        bool skip;
    };
    const Expected e[] = {{0.0f, 0.25f, 0.0f, 0.25f, false},
                          {0.25f, 0.35f, 0.25f, 0.25f, true},
                          {0.35f, 0.85f, 0.25f, 0.75f, false},
                          {0.85f, 0.95f, 0.75f, 0.75f, true},
                          {0.95f, 1.2f, 0.75f, 1.0f, false}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(z[i].from, e[i].from, 1e-6f) << i;
        EXPECT_NEAR(z[i].to, e[i].to, 1e-6f) << i;
        EXPECT_FLOAT_EQ(z[i].valueFrom, e[i].valueFrom) << i;
        EXPECT_FLOAT_EQ(z[i].valueTo, e[i].valueTo) << i;
        EXPECT_EQ(z[i].skipAtDragStart, e[i].skip) << i;
    }
    // Magnets at 0, at 1 or repeated get no flat zone; normalize-drag scales.
    auto edges = Build("<slider param=\"p0\" type=\"magnetic\" normalize-drag=\"1\">"
                       "<magnet-values norm-values=\"0, 0.5, 0.5, 1\"/></slider>");
    const auto& z2 = Magnets(edges).mZones;
    ASSERT_EQ(z2.size(), 3u);
    EXPECT_NEAR(z2.back().to, 1.0f, 1e-6f);
    EXPECT_NEAR(z2[1].to - z2[1].from, 0.1f / 1.1f, 1e-6f);
}

TEST_F(Sliders2Fixture, DragThroughMagnets)
{
    // Starting inside a linear zone, the drag sticks on the magnet at 0.25
    // until it has crossed the flat zone's length.
    P(0).value = 0.2f;
    auto slider = Build(kTwoMagnets);
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(Mouse(*slider, 50, 50));
    slider->mouseDrag(Mouse(*slider, 50, 50 - 20));  // +0.08 drag: reaches 0.28 in drag space
    EXPECT_FLOAT_EQ(P(0).value, 0.25f);
    slider->mouseDrag(Mouse(*slider, 50, 50 - 40));  // 0.36: out of the magnet
    EXPECT_NEAR(P(0).value, 0.26f, 1e-4f);
    slider->mouseUp(Mouse(*slider, 50, 10));

    // A drag that starts on a flat zone leaves it at the first pixel.
    P(0).value = 0.25f;
    auto second = Build(kTwoMagnets);
    second->setBounds(0, 0, 100, 100);
    second->mouseDown(Mouse(*second, 50, 50));
    second->mouseDrag(Mouse(*second, 50, 49));
    EXPECT_NEAR(P(0).value, 0.254f, 1e-5f);
    second->mouseDrag(Mouse(*second, 50, 48));  // leaves the press value: re-anchored once
    EXPECT_NEAR(P(0).value, 0.258f, 1e-5f);
    EXPECT_FALSE(Magnets(second).mAtDragStart);
    second->mouseDrag(Mouse(*second, 50, 47));
    EXPECT_NEAR(P(0).value, 0.262f, 1e-5f);
}

TEST_F(Sliders2Fixture, ComputeNewValueWrapsOverTheDragSpace)
{
    auto slider = Build("<slider param=\"p0\" type=\"magnetic\" value-wrap=\"1\">"
                        "<magnet-values norm-values=\"0.5\"/></slider>");
    WithMagnetism& m = Magnets(slider);
    const auto [v, reanchor] = m.ComputeNewValue(0.9f, 0.3f, 0);
    // 0.9 lies at 1.0 in a drag space of 1.1; 1.3 wraps to 0.2.
    EXPECT_NEAR(v, 0.2f, 1e-5f);
    EXPECT_FALSE(reanchor);
    EXPECT_FLOAT_EQ(m.ComputeNewValue(0.5f, 0.0f, 7).value, -1.0f);  // another parameter: no opinion
}

TEST_F(Sliders2Fixture, WheelJumpsBetweenMagnets)
{
    auto slider = Build("<slider param=\"p0\" type=\"magnetic\">"
                        "<zone val=\"0.2\" size=\"0.1\"/><zone val=\"0.6\" size=\"0.1\"/><zone val=\"0.9\" size=\"0.1\"/>"
                        "</slider>");
    WithMagnetism& m = Magnets(slider);
    juce::MouseWheelDetails up{};
    up.deltaY = 1.0f;
    juce::MouseWheelDetails down{};
    down.deltaY = -1.0f;
    int id = 0;
    const juce::MouseEvent e = Mouse(*slider, 1, 1);
    P(0).value = 0.6f;
    EXPECT_TRUE(m.HandleMouseWheel(e, up, id));
    EXPECT_FLOAT_EQ(P(0).value, 0.9f);
    EXPECT_TRUE(m.HandleMouseWheel(e, up, id));  // nothing above: consumed, value stays
    EXPECT_FLOAT_EQ(P(0).value, 0.9f);
    EXPECT_TRUE(m.HandleMouseWheel(e, down, id));
    EXPECT_FLOAT_EQ(P(0).value, 0.6f);
    juce::MouseWheelDetails inertial = up;
    inertial.isInertial = true;
    EXPECT_FALSE(m.HandleMouseWheel(e, inertial, id));
    // A movement that is not a number goes nowhere.
    juce::MouseWheelDetails notANumber{};
    notANumber.deltaY = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(m.HandleMouseWheel(e, notANumber, id));
    EXPECT_FLOAT_EQ(P(0).value, 0.6f);

    // Zones from magnet values continue at the same value: left to the slider.
    auto magnets = Build(kTwoMagnets);
    P(0).value = 0.25f;
    EXPECT_FALSE(Magnets(magnets).HandleMouseWheel(e, up, id));
}

TEST_F(Sliders2Fixture, ZoneErrors)
{
    struct Case
    {
        const char* children;
        const char* message;
    };
    const Case cases[] = {
        {"<zone val=\"0.5\"/>",
         "(knob) WithMagnetism: zones with val or mapped-val must have a size or from/to attributes"},
        {"<zone val-from=\"0.2\" val-to=\"0.4\" from=\"0.3\" to=\"0.3\"/>",
         "(knob) WithMagnetism: punctual zone can't have a val-from and a val-to"},
        {"<zone val=\"0.5\" from=\"0.6\" to=\"0.3\"/>",
         "(knob) WithMagnetism: zone attribute 'to' must be greater than attribute 'from'."},
        {"<zone val-to=\"0.4\" skip-at-drag-start=\"1\"/>",
         "(knob) WithMagnetism: skip-at-drag-start is only for zones with a single 'val'."},
        {"<magnet-values/>", "(knob) magnet-values: needs either norm-values or mapped-values attribute."},
        {"<magnet-values norm-values=\"0.5\" mapped-values=\"1\"/>",
         "(knob) magnet-values: needs either norm-values or mapped-values attribute."},
        {"<magnet-values norm-values=\"0.5\"/><zone val=\"0.5\" size=\"1\"/>",
         "(knob) WithMagnetism: <zone> and <magnet-values> are exclusive."},
        {"", "(knob) WithMagnetism: need at least one <zone>."},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<slider param=\"p0\" type=\"magnetic\">") + c.children + "</slider>";
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Build(xml); }), c.message) << c.children;
    }
}

TEST_F(Sliders2Fixture, ZoneTextsWithPlaceholders)
{
    auto slider = Build("<slider param=\"p0\" type=\"magnetic\">"
                        "<zone val-to=\"0.5\" tooltip=\"low {zval*100:1} %\"/>"
                        "<zone val-to=\"0.8\" tooltip=\"plain\"/>"
                        "<zone val-to=\"0.9\" tooltip=\"bad {nval:x}\"/>"
                        "<zone val-to=\"0.95\" tooltip=\"bad {nval +}\"/>"
                        "<zone val-to=\"1\"/>"
                        "</slider>");
    EXPECT_FALSE(slider->mSliderTooltip);  // zones carry texts
    struct Case
    {
        float value;
        const char* expected;
        bool logged;
    };
    const Case cases[] = {
        {0.25f, "low 50.0 %", false},
        {0.6f, "plain", false},
        // The ordinary text here is the test controller's text of its value (0).
        {0.85f, "0.000000", true},   // unreadable decimal count: logged, ordinary text
        {0.92f, "0.000000", true},   // expression error: logged, ordinary text
        {0.97f, "0.000000", false},  // zone without text
    };
    for (const Case& c : cases) {
        WidgetTest::LogCapture log({"gui"});
        EXPECT_EQ(slider->GetValueText(c.value), c.expected) << c.value;
        EXPECT_EQ(log.Contains("Failed to evaluate expression "), c.logged) << c.value;
    }
}


// A zone's text resolves nested constant references and keeps those to
// names that are not constants, as written.
TEST_F(Sliders2Fixture, ZoneTextsKeepUnknownConstantReferences)
{
    shared.mUseConstantReferences = true;
    shared.mStringConstants["UNIT"] = "Hz";
    shared.mStringConstants["KIND"] = "UNIT";
    std::unique_ptr<ISlider> slider;
    ASSERT_NO_THROW(slider = Build("<slider param=\"p0\" type=\"magnetic\">"
                                   "<zone val-to=\"0.5\" tooltip=\"${UNIT} ${MISSING}\"/>"
                                   "<zone val-to=\"1\" tooltip=\"in ${${KIND}}\"/>"
                                   "</slider>"));
    const auto& z = Magnets(slider).mZones;
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].tooltip, "Hz ${MISSING}");
    EXPECT_EQ(z[1].tooltip, "in Hz");
}

// One magnet at 0.5 with a text: a ramp, the magnet and the ramp after it,
// all three showing the text (the last magnet always carries it on); a magnet
// above 1 leaves the final ramp out.
TEST_F(Sliders2Fixture, OneMagnetCarriesItsTextOverThreeZones)
{
    auto slider = Build("<slider param=\"p0\" type=\"magnetic\">"
                        "<magnet-values norm-values=\"0.5\" tooltip=\"centre\"/></slider>");
    const auto& z = Magnets(slider).mZones;
    ASSERT_EQ(z.size(), 3u);
    struct Expected
    {
        float from, to, valueFrom, valueTo;
        bool skip;
    };
    const Expected e[] = {{0.0f, 0.5f, 0.0f, 0.5f, false}, {0.5f, 0.6f, 0.5f, 0.5f, true},
                          {0.6f, 1.1f, 0.5f, 1.0f, false}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(z[i].from, e[i].from, 1e-6f) << i;
        EXPECT_NEAR(z[i].to, e[i].to, 1e-6f) << i;
        EXPECT_FLOAT_EQ(z[i].valueFrom, e[i].valueFrom) << i;
        EXPECT_FLOAT_EQ(z[i].valueTo, e[i].valueTo) << i;
        EXPECT_EQ(z[i].skipAtDragStart, e[i].skip) << i;
        EXPECT_EQ(z[i].tooltip, "centre") << i;
    }
    EXPECT_FALSE(slider->mSliderTooltip);

    auto above = Build("<slider param=\"p0\" type=\"magnetic\"><magnet-values norm-values=\"0.5, 1.5\"/></slider>");
    const auto& z2 = Magnets(above).mZones;
    ASSERT_EQ(z2.size(), 4u);
    EXPECT_FLOAT_EQ(z2.back().valueTo, 1.5f);
    EXPECT_TRUE(z2.back().IsFlat());
}

// A drag from inside a magnet without skip starts from the zone's middle;
// a ramp from "val-from"/"val-to" alone is as long as its value range.
TEST_F(Sliders2Fixture, MagnetWithoutSkipStartsFromItsMiddle)
{
    auto slider = Build("<slider param=\"p0\" type=\"magnetic\">"
                        "<zone val-to=\"0.4\"/><zone val=\"0.4\" size=\"0.2\"/><zone val-from=\"0.4\" val-to=\"1\"/>"
                        "</slider>");
    WithMagnetism& m = Magnets(slider);
    ASSERT_EQ(m.mZones.size(), 3u);
    EXPECT_NEAR(m.mZones[2].from, 0.6f, 1e-6f);
    EXPECT_NEAR(m.mZones[2].to, 1.2f, 1e-6f);
    // From the middle (0.5 on the path) a drag of 0.05 stays on the magnet,
    // one of 0.15 leaves it by 0.05.
    EXPECT_FLOAT_EQ(m.ComputeNewValue(0.4f, 0.05f, 0).value, 0.4f);
    EXPECT_NEAR(m.ComputeNewValue(0.4f, 0.15f, 0).value, 0.45f, 1e-5f);
    EXPECT_NEAR(m.ComputeNewValue(0.4f, -0.15f, 0).value, 0.35f, 1e-5f);
}

// The zones of an element and of its style: zones of both in document
// order (the style's magnet values are ignored), and a style holding both
// kinds fails.
TEST_F(Sliders2Fixture, ZonesOfTheElementAndOfItsStyle)
{
    const XmlNode* mixedStyle =
        nodes.Node("<predefined-style title=\"mixed\"><magnet-values norm-values=\"0.3\"/>"
                   "<zone val=\"0.8\" size=\"0.1\"/></predefined-style>");
    shared.mStyles["mixed"] = mixedStyle;
    auto own = Build("<slider param=\"p0\" type=\"magnetic\" predefined-style=\"mixed\">"
                     "<zone val-to=\"0.5\"/><zone val=\"0.5\" size=\"0.1\"/></slider>");
    const auto& z = Magnets(own).mZones;
    ASSERT_EQ(z.size(), 3u);
    EXPECT_FLOAT_EQ(z[2].valueFrom, 0.8f);
    EXPECT_NEAR(z[2].from, 0.6f, 1e-6f);  // the running position carries into the style's zones
    for (const WithMagnetism::Zone& zone : z)
        EXPECT_NE(zone.valueFrom, 0.3f);

    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build("<slider param=\"p0\" type=\"magnetic\" predefined-style=\"mixed\"/>"); }),
              "(knob) WithMagnetism: <zone> and <magnet-values> are exclusive.");

    shared.mStyles["magnets"] = nodes.Node("<predefined-style title=\"magnets\"><magnet-values norm-values=\"0.3\"/>"
                                           "</predefined-style>");
    auto styled = Build("<slider param=\"p0\" type=\"magnetic\" predefined-style=\"magnets\"/>");
    ASSERT_EQ(Magnets(styled).mZones.size(), 3u);
    EXPECT_FLOAT_EQ(Magnets(styled).mZones[1].valueFrom, 0.3f);
}

// Zones made by a loop and by a condition count as the element's own ones,
// in document order.
TEST_F(Sliders2Fixture, ZonesMadeByLoopsAndConditions)
{
    auto slider = Build("<slider param=\"p0\" type=\"magnetic\">"
                        "<zone val=\"0\" size=\"0.1\"/>"
                        "<for src=\"I\" from=\"1\" to=\"3\"><zone val=\"I / 4\" size=\"0.1\"/></for>"
                        "<if constant=\"0\"><zone val=\"0.9\" size=\"0.1\"/></if>"
                        "<else><zone val=\"1\" size=\"0.1\"/></else></slider>");
    const auto& z = Magnets(slider).mZones;
    const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_EQ(z.size(), std::size(values));
    for (std::size_t i = 0; i < z.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(z[i].valueFrom, values[i]);
        EXPECT_NEAR(z[i].from, 0.1f * static_cast<float>(i), 1e-6f);
    }
}

// What the parameter display shows: the standard record without zone texts,
// the zone's text alone (after the secondary parameter's record on a double
// slider) in a zone with one, nothing in a zone without.
TEST_F(Sliders2Fixture, DisplayListsOfMagneticSliders)
{
    const std::string plain = "<magnet-values norm-values=\"0.5\"/>";
    const std::string texts = "<zone val-to=\"0.5\" tooltip=\"low\"/><zone val-to=\"1\"/>";
    const std::string secondary = "<multiple_params param=\"p4\" title=\"secondary\"/>";
    struct Case
    {
        const char* type;
        std::string children;
        float value;
        std::vector<std::string> expected;  // value texts, in order (standard records as the slider writes them)
    };
    const Case cases[] = {
        {"magnetic", plain, 0.2f, {"0.200"}},
        {"magnetic", texts, 0.2f, {"low"}},
        {"magnetic", texts, 0.8f, {}},
        {"doublemagnetic", plain + secondary, 0.2f, {"0.200"}},
        {"doublemagnetic", texts + secondary, 0.2f, {"0.00", "low"}},
        {"doublemagnetic", texts + secondary, 0.8f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.children + " at " + std::to_string(c.value));
        P(0).value = c.value;
        auto slider = Build(std::string("<slider param=\"p0\" type=\"") + c.type + "\">" + c.children + "</slider>");
        std::vector<TooltipContent> list;
        slider->GetParamDisplayInfos(list);
        ASSERT_EQ(list.size(), c.expected.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i].valueText, c.expected[i]) << i;
        if (!list.empty()) {
            EXPECT_EQ(list.back().paramId, 0);
        }
    }
}

// The slider's own record and a magnet zone's record carry the element's
// tooltip name as their label and its tooltip colour, which the tooltip
// shows its text in; without them, the parameter's name and the default.
TEST_F(Sliders2Fixture, DisplayRecordsTakeTheTooltipNameAndColour)
{
    const std::string named = " param-tooltip-name=\"Cutoff\" param-tooltip-color=\"FF112233\"";
    const std::string zones = "<zone val-to=\"0.5\" tooltip=\"low\"/><zone val-to=\"1\" tooltip=\"high\"/>";
    struct Case
    {
        std::string xml;
        const char* valueText;  // nullptr: the parameter's own text
        const char* label;  // nullptr: the parameter's own display name
        uint32_t colour;
    };
    const Case cases[] = {
        {"<softknob param=\"p0\"" + named + "/>", nullptr, "Cutoff", 0xFF112233u},
        {"<softknob param=\"p0\"/>", nullptr, nullptr, 0xFFFFFFu},
        {"<slider param=\"p0\" type=\"magnetic\"" + named + ">" + zones + "</slider>", "low", "Cutoff", 0xFF112233u},
        {"<slider param=\"p0\" type=\"magnetic\">" + zones + "</slider>", "low", nullptr, 0xFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        P(0).value = 0.2f;
        auto slider = Build(c.xml);
        std::vector<TooltipContent> list;
        slider->GetParamDisplayInfos(list);
        ASSERT_FALSE(list.empty());
        const TooltipContent& record = list.back();
        if (c.valueText != nullptr)
            EXPECT_EQ(record.valueText, c.valueText);
        else
            EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(record.displayName, c.label != nullptr ? std::string(c.label)
                                                         : slider->GetParameterControllerAt(0)->GetDisplayName());
        EXPECT_EQ(record.colour, c.colour);
    }
}

}  // namespace
}  // namespace SliderTest
