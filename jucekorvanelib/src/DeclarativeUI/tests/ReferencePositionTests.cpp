// Placement next to a reference component: the alignment texts, the
// attributes (current and older names), the aligned and coordinate places in
// the parent's coordinates, clamping and the fitting checks.
#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/ReferencePosition.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "WidgetTestSupport.h"

namespace WidgetTest {

namespace {

// The sizes are chosen for easy arithmetic: the root is 400 x 300, the divisors of the kept
// proportions, and the popup is 60 x 30.
class ReferencePositionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        root.setBounds(0, 0, 400, 300);
        // The reference sits in a panel: at (100, 100) in the root's coordinates.
        panel = Add(root, "panel", {20, 10, 300, 200});
        // The place is relative to the panel: 20 + 80 and 10 + 90 give (100, 100) in the root. The
        // nesting shows whether coordinates are converted, since the popup is a child of the root
        // and not of the panel.
        reference = Add(*panel, "ref", {80, 90, 50, 20});
        popup = Add(root, "popup", {0, 0, 60, 30});
    }
    static SmartComponent* Add(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds)
    {
        auto* c = new SmartComponent(name);
        c->setBounds(bounds);
        parent.addAndMakeVisible(c);
        parent.AddSmartChild(c);
        return c;
    }
    // A position read from the attributes and resolved against "ref".
    ReferencePosition Read(const std::string& attributes)
    {
        ReferencePosition position;
        position.InitFromXML(nodes.Node("<popup " + attributes + "/>"), nullptr, "w", shared);
        // The name is set after reading the attributes, so the tests need not spell it out, and
        // before ResolveReferences, which looks it up.
        position.mReferenceNames = {"ref"};
        position.ResolveReferences(&root);
        return position;
    }

    SmartComponent root{"root"};
    SmartComponent* panel = nullptr;
    SmartComponent* reference = nullptr;
    SmartComponent* popup = nullptr;
    SShared shared;
    XmlNodes nodes;
};

}  // namespace

TEST_F(ReferencePositionTest, AlignmentTexts)
{
    struct Case
    {
        const char* text;
        uint32_t value;
    };
    // The vertical part takes the values 1 to 4 and the horizontal part multiples of 8, so the two
    // add up without clashing: LOTI is 8 + 2 = 10 and TOLI is 1 + 16 = 17. C adds nothing on its
    // axis. The value 128 for "0" lies outside these sums and means no alignment. Text after two
    // complete parts is ignored, as in TOLIxyz.
    for (const Case& c : {Case{"0", 128}, Case{"C", 0}, Case{"TO", 1}, Case{"TI", 2}, Case{"BO", 3}, Case{"BI", 4},
                          Case{"LO", 8}, Case{"LI", 16}, Case{"RI", 24}, Case{"RO", 32}, Case{"BOC", 3},
                          Case{"LOTI", 10}, Case{"CTO", 1}, Case{"TXRO", 34}, Case{"TOLIxyz", 17}})
        EXPECT_EQ(ReferencePosition::ParseAlignment(c.text), c.value) << c.text;
    struct Bad
    {
        const char* text;
        const char* offending;
    };
    // The message quotes the text from the part that could not be read: TOXI gets past TO and
    // fails at XI, while TOL is quoted whole.
    for (const Bad& b : {Bad{"", ""}, Bad{"T", "T"}, Bad{"XO", "XO"}, Bad{"TOL", "TOL"}, Bad{"TOXI", "XI"}})
        EXPECT_EQ(ErrorOf([&] { ReferencePosition::ParseAlignment(b.text); }),
                  std::string("bad alignment syntax for reference position: \"") + b.offending + "\"")
            << b.text;
}

TEST_F(ReferencePositionTest, AttributesWithCurrentAndOlderNames)
{
    LogCapture log({"gui"});
    shared.mNumericConstants["X0"] = 10;
    ReferencePosition a = Read(R"(rf-x="X0 + 5" rf-y="7" rf-change-comp-pos="0")");
    EXPECT_EQ(a.mX, 15.0f);
    EXPECT_EQ(a.mY, 7.0f);
    // Giving coordinates leaves the alignment at 128, the value for "no alignment".
    EXPECT_EQ(a.mAlignment, 128u);
    EXPECT_FALSE(a.mChangePosition);

    ReferencePosition b = Read(R"(custom-comp-placement="TO" padding-around-comp="4" change-comp-pos="1")");
    EXPECT_EQ(b.mAlignment, 1u);
    // The single older padding attribute fills both directions.
    EXPECT_EQ(b.mPaddingX, 4);
    EXPECT_EQ(b.mPaddingY, 4);
    EXPECT_TRUE(b.mChangePosition);
    EXPECT_TRUE(log.Contains("Old xml parameter used for component w: replace custom-comp-placement by rf-alignment"));
    EXPECT_TRUE(log.Contains("Old xml parameter used for component w: replace padding-around-comp by rf-padding-alignment"));

    // The old relative attribute selects the centred alignment and leaves x unset.
    ReferencePosition c = Read(R"(custom-comp-x-rel="6.6" rf-alignment="BO")");
    // The given alignment BO wins over the centred one that the old attribute would select.
    EXPECT_EQ(c.mAlignment, 3u);
    EXPECT_EQ(c.mX, -1.0f);
    EXPECT_TRUE(log.Contains("replace custom-comp-x-rel by alignment and padding."));
    // The old relative value is taken over as a padding, rounded to whole pixels: 6.6 becomes 7.
    EXPECT_EQ(Read(R"(custom-comp-y-rel="6.6")").mPaddingY, 7);

    // Coordinates exclude an alignment, but the text "0" means none and so may stand next to them.
    EXPECT_EQ(ErrorOf([&] { Read(R"(rf-x="3" rf-alignment="BO")"); }),
              "w : rf-alignment is not compatible with rf-{x|y}[-rel]");
    EXPECT_EQ(Read(R"(rf-x="3" rf-alignment="0")").mAlignment, 128u);
    EXPECT_EQ(ErrorOf([&] {
                  ReferencePosition p;
                  p.mReferenceNames = {"nope"};
                  p.ResolveReferences(&root);
              }),
              "[SmartComponent] Mandatory child nope not found");
}

TEST_F(ReferencePositionTest, AlignedPlacesAroundTheReference)
{
    // Reference at (100, 100, 50, 20) in the root, component 60 x 30, padding 5.
    struct Case
    {
        const char* alignment;
        float x, y;
    };
    // Centred is 100 + 25 - 30 = 95 across and 100 + 10 - 15 = 95 down. The padding pulls an
    // outside placement over the reference: TO gives 100 - 30 + 5 = 75 and RO gives 150 - 5 = 145.
    // It pushes an inside placement outwards: TI gives 100 - 5 = 95. A centred axis ignores it.
    const Case cases[] = {
        {"C", 95, 95},  {"TO", 95, 75}, {"TI", 95, 95},  {"BO", 95, 115}, {"BI", 95, 95},   {"LO", 45, 95},
        {"LI", 95, 95}, {"RI", 95, 95}, {"RO", 145, 95}, {"BOC", 95, 115}, {"LOTI", 45, 95},
    };
    for (const Case& c : cases) {
        ReferencePosition p = Read(std::string("rf-alignment=\"") + c.alignment + "\" rf-padding-alignment=\"5\"");
        // The result is in pixels of the root. Only InitRefPosition, used below, turns it into a
        // proportion such as 145 / 400.
        p.ComputeAlignedPosition(popup);
        EXPECT_EQ(p.mX, c.x) << c.alignment;
        EXPECT_EQ(p.mY, c.y) << c.alignment;
    }
    // The kept place is a proportion of the parent's size.
    ReferencePosition p = Read(R"(rf-alignment="RO" rf-padding-alignment="5")");
    p.InitRefPosition(popup);
    EXPECT_FLOAT_EQ(p.mX, 145.0f / 400.0f);
    EXPECT_FLOAT_EQ(p.mY, 95.0f / 300.0f);
    EXPECT_FALSE(p.mExplicitPosition);
}

TEST_F(ReferencePositionTest, ClampingAndFittingChecks)
{
    // 10 pixels past the right edge: moved left to end at the edge.
    popup->setSize(265, 30);
    // Without padding the popup starts at 150 and would end at 150 + 265 = 415. It moves left by
    // 15, to 135, and then ends exactly at 400.
    ReferencePosition p = Read(R"(rf-alignment="RO")");
    p.ComputeAlignedPosition(popup);
    EXPECT_EQ(p.mX, 135.0f);

    popup->setSize(420, 30);
    // Moving a 420 wide popup back to the right edge gives 400 - 420 = -20, and a negative place
    // is refused.
    EXPECT_EQ(ErrorOf([&] { Read(R"(rf-alignment="RO")").InitRefPosition(popup); }),
              "Component not well positionned - x:-20.000000");
    // On the left the start 100 - 420 is raised to 0 instead, so the place is valid and the size
    // check reports the width. The height case below works the same way, from 100 - 320.
    EXPECT_EQ(ErrorOf([&] { Read(R"(rf-alignment="LO")").InitRefPosition(popup); }),
              "Component too large - x:0.000000 w:420.000000 pw:400.000000 for component ref");
    popup->setSize(60, 320);
    EXPECT_EQ(ErrorOf([&] { Read(R"(rf-alignment="TO")").InitRefPosition(popup); }),
              "Component too high - y:0.000000 h:320.000000 ph:300.000000 for component ref");
}

TEST_F(ReferencePositionTest, CoordinatePlaces)
{
    // No placement: on top of the reference, left edges aligned.
    ReferencePosition above = Read("");
    // The bottom edge of the popup touches the top of the reference: y is 100 - 30 = 70, and x is
    // the reference's left edge, 100.
    above.InitRefPosition(popup);
    EXPECT_FLOAT_EQ(above.mX, 100.0f / 400.0f);
    EXPECT_FLOAT_EQ(above.mY, 70.0f / 300.0f);
    EXPECT_FALSE(above.mExplicitPosition);

    ReferencePosition given = Read(R"(rf-x="10" rf-y="20")");
    // Given coordinates count in the parent, not from the reference, and they mark the position as
    // explicit.
    given.InitRefPosition(popup);
    EXPECT_FLOAT_EQ(given.mX, 10.0f / 400.0f);
    EXPECT_FLOAT_EQ(given.mY, 20.0f / 300.0f);
    EXPECT_TRUE(given.mExplicitPosition);

    // With only x given, y keeps its unset value -1 and is refused like any other negative place.
    EXPECT_EQ(ErrorOf([&] { Read(R"(rf-x="10")").InitRefPosition(popup); }),
              "Component not well positionned - y:-1.000000");
    // Without a resolved reference nothing happens.
    ReferencePosition none;
    // An unresolved position neither throws nor changes: x keeps its unset value -1.
    none.InitRefPosition(popup);
    EXPECT_EQ(none.mX, -1.0f);
}

}  // namespace WidgetTest
