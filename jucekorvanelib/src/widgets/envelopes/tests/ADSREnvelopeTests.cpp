// The ADSR editor built from XML over recording controllers: which points
// exist and where the roles put them, drags of its points (shift drags,
// rates, the sustain line), the status slot, the painted grid and curve,
// and the descriptions it refuses.
#include <cmath>
#include <string>

#include "EnvelopeWidgetTestSupport.h"
#include "basictools/CException.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/envelopes/ADSREnvelope.h"

namespace EnvelopeWidgetTest {
namespace {

using Korvane::TestSupport::PaintAndSave;

class ADSRTest : public EnvelopeFixture
{
protected:
    static constexpr int kW = 400, kH = 200;
    // An editor whose roles are bound to p0, p1, ... in the order given,
    // 400 x 200 with 20-pixel points, loaded as the builder loads it.
    std::unique_ptr<ADSREnvelope> Make(const std::vector<std::string>& roles, const std::string& extra = "",
                                       int w = kW, int h = kH)
    {
        std::unique_ptr<ADSREnvelope> e(ADSREnvelope::Create(
            Node("<adsrenvelope title=\"adsr\" point-size=\"20\"" + extra + ">" +
                 ParamChildren(0, static_cast<int>(roles.size()), roles) + "</adsrenvelope>"),
            "adsr", shared));
        e->setBounds(0, 0, w, h);
        e->UpdateAfterChildrenLoading();
        return e;
    }
    static juce::Point<int> Centre(const ADSREnvelope& e, int i) { return e.GetPointAt(i)->GetCentre(); }
    // Drags point i by (dx, dy) through its own mouse events.
    void DragPoint(ADSREnvelope& e, int i, int dx, int dy, juce::ModifierKeys mods = {})
    {
        DraggablePoint& p = *e.GetPointAt(i);
        const float c = static_cast<float>(p.getWidth() / 2);
        p.mouseDown(DragEvent(p, c, c, c, c, mods));
        p.mouseDrag(DragEvent(p, c, c, c + static_cast<float>(dx), c + static_cast<float>(dy), mods));
        p.mouseUp(DragEvent(p, c, c, c + static_cast<float>(dx), c + static_cast<float>(dy), mods));
    }
};

TEST_F(ADSRTest, OnlyDecayBoundShowsOnePointAndTheDecaySpansTheWidth)
{
    P(0).value = 1.0f;
    auto e = Make({"decay"});
    EXPECT_EQ(e->GetSegmentCount(), 1);
    for (int i : {0, 1, 2, 4})
        EXPECT_FALSE(e->GetPointAt(i)->isVisible()) << i;
    EXPECT_TRUE(e->GetPointAt(3)->isVisible());
    EXPECT_EQ(Centre(*e, 3).x, kW);
}

// A resize lays out the editor's own children as any component does, and
// still places the points from the parameters.
TEST_F(ADSRTest, AResizeLaysOutTheChildrenOfTheEditor)
{
    P(0).value = 1.0f;
    auto e = Make({"decay"});
    auto* label = new DeclarativeUI::SmartComponent("label");
    label->setBounds(40, 20, 80, 40);
    e->addAndMakeVisible(label);
    e->AddSmartChild(label);
    const juce::Point<int> before = Centre(*e, 3);
    e->setBounds(0, 0, 2 * kW, 2 * kH);
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(80, 40, 160, 80)) << "kept in proportion";
    EXPECT_EQ(e->GetPointAt(3)->getWidth(), 20);
    EXPECT_EQ(Centre(*e, 3).x, 2 * before.x) << "the decay still spans the width";
}

TEST_F(ADSRTest, WithoutDelayThreeSegmentsStartAtTheLeftEdge)
{
    P(0).value = 1.0f;   // attack
    P(1).value = 0.5f;   // decay
    P(2).value = 0.25f;  // sustain
    P(3).value = 0.75f;  // release
    auto e = Make({"attack", "decay", "sustain", "release"});
    EXPECT_EQ(e->GetSegmentCount(), 3);
    EXPECT_FLOAT_EQ(e->GetRolePixels(ADSREnvelope::kAttack), 400.0f / 3.0f);
    EXPECT_EQ(Centre(*e, 1).x, 0);
    EXPECT_EQ(Centre(*e, 2).x, 133);
    EXPECT_EQ(Centre(*e, 3).x, 133 + 66);
    EXPECT_EQ(Centre(*e, 4).x, 133 + 66 + 100);
    // Levels count up from the bottom over the height less half a point.
    EXPECT_EQ(Centre(*e, 3).y, kH - static_cast<int>(0.25f * (kH - 10)));
    EXPECT_EQ(Centre(*e, 2).y, 10);  // no peak: at the top
    EXPECT_FALSE(e->GetPointAt(1)->isVisible());
    for (int i : {2, 3, 4})
        EXPECT_TRUE(e->GetPointAt(i)->isVisible()) << i;
}

TEST_F(ADSRTest, ParameterChangesFromOutsideMoveThePointsThatFollow)
{
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.5f;
    auto e = Make({"attack", "decay", "sustain", "release"});
    const int decayEnd = Centre(*e, 3).x, releaseEnd = Centre(*e, 4).x;
    Set(*e, 0, 1.0f);
    EXPECT_EQ(Centre(*e, 2).x, 133);
    EXPECT_EQ(Centre(*e, 3).x - decayEnd, 133 - 66);
    EXPECT_EQ(Centre(*e, 4).x - releaseEnd, 133 - 66);
    EXPECT_TRUE(e->IsTracerDirty());
}

// Point 3 (the end of the decay) dragged 200 pixels to the right, past
// point 4: with shift-drag it stops at point 4 and the release shrinks;
// without, it stops where the decay takes its maximum time.
TEST_F(ADSRTest, ShiftDragsStopAtTheNextPointAndShortenItsStage)
{
    struct Case
    {
        bool shift;
        float decay, release;
        bool decayNotified;
    };
    for (const Case& c : {Case{false, 1.0f, 0.5f, true}, Case{true, 0.99f, 0.0f, false}}) {
        SCOPED_TRACE(c.shift);
        for (int i = 0; i < 4; ++i) {
            P(i) = Param{};
            P(i).value = 0.5f;
        }
        auto e = Make({"attack", "decay", "sustain", "release"}, " shift-drag-enable=\"1\"");
        ASSERT_EQ(Centre(*e, 4).x, 198);
        DragPoint(*e, 3, 200, 0, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        EXPECT_NEAR(P(1).value, c.decay, 1e-5);
        EXPECT_EQ(P(1).notifies.front(), c.decayNotified);
        EXPECT_NEAR(P(3).value, c.release, 1e-5);
        if (c.shift) {
            EXPECT_EQ(Centre(*e, 3).x, 198);
            ASSERT_EQ(P(3).writes.size(), 1u);
            EXPECT_FALSE(P(3).notifies.front());
        } else {
            EXPECT_TRUE(P(3).writes.empty());
        }
        EXPECT_EQ(P(1).writes.size(), 1u);
    }
}

TEST_F(ADSRTest, ADragLeftOfThePreviousPointWritesNoTime)
{
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.5f;
    auto e = Make({"attack", "decay", "sustain", "release"});
    DragPoint(*e, 3, -150, -40);
    EXPECT_FLOAT_EQ(P(1).value, 0.0f);
    // 40 pixels up from 0.5 of the 190-pixel level range.
    EXPECT_NEAR(P(2).value, 0.5f + 40.0f / 190.0f, 0.01f);
}

// With rates and a linear time mapping, moving a point to the right writes
// a smaller rate, through the parameter's mapping (0.1 .. 100 Hz).
TEST_F(ADSRTest, RatesAreWrittenSmallerToTheRight)
{
    for (int i = 0; i < 4; ++i) {
        P(i).value = 0.5f;
        P(i).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(0.1f, 100.0f, 1, 1.0f);
    }
    auto e = Make({"attack", "decay", "sustain", "release"}, " using-rates=\"1\"");
    std::vector<float> written;
    for (int step = 1; step <= 3; ++step) {
        DragPoint(*e, 2, 20, 0);
        ASSERT_FALSE(P(0).writes.empty());
        written.push_back(P(0).value);
    }
    EXPECT_GT(written[0], written[1]);
    EXPECT_GT(written[1], written[2]);
    // A rate at its maximum draws no width at all.
    Set(*e, 0, 1.0f);
    EXPECT_EQ(Centre(*e, 2).x, Centre(*e, 1).x);
}

// "sustain-size" 1 in line style with four segments: the line is W/4 and
// every segment may use at most (W - W/4) / 4.
TEST_F(ADSRTest, TheSustainLineTakesAQuarterOfTheWidth)
{
    for (int i = 0; i < 6; ++i)
        P(i).value = 1.0f;
    auto e = Make({"delay", "attack", "decay", "sustain", "release", "amplitudeStart"},
                  " sustain-style=\"line\" sustain-size=\"1\"");
    EXPECT_EQ(e->GetSegmentCount(), 4);
    EXPECT_FLOAT_EQ(e->GetSustainLine(), 100.0f);
    EXPECT_FLOAT_EQ(e->GetRolePixels(ADSREnvelope::kRelease), 75.0f);
    EXPECT_EQ(Centre(*e, 1).x, 75);
    EXPECT_EQ(Centre(*e, 4).x - Centre(*e, 3).x, 175);
    EXPECT_TRUE(e->GetPointAt(0)->isVisible());
    // The curve runs flat along the sustain line before the release.
    const auto curve = e->BuildCurvePoints();
    const auto flat = std::find(curve.begin(), curve.end(),
                                ADSRGeometry::Point(static_cast<float>(Centre(*e, 3).x) + 100.0f,
                                                    static_cast<float>(Centre(*e, 3).y)));
    EXPECT_NE(flat, curve.end());
}

TEST_F(ADSRTest, TheStatusSlotBringsOneEditorForwardAndOnlyStatusThreeTakesClicks)
{
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.5f;
    auto e = Make({"attack", "decay", "sustain", "release"}, " index=\"2\" fill-below=\"0\"");
    const juce::Point<int> p3 = Centre(*e, 3);
    EXPECT_TRUE(e->hitTest(p3.x, p3.y));
    EXPECT_FALSE(e->hitTest(5, 5));
    ASSERT_TRUE(e->Invoke<void(int, int)>("adsrenvelope_status", 0, 1));  // another editor
    EXPECT_EQ(e->GetStatus(), 3);
    ASSERT_TRUE(e->Invoke<void(int, int)>("adsrenvelope_status", 1, 1));
    EXPECT_EQ(e->GetStatus(), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(e->GetPointAt(i)->isVisible()) << i;
    EXPECT_FALSE(e->hitTest(p3.x, p3.y));
    // Drawn in the foreground colour at alpha 76 (without the fill below).
    e->GetForeground().SetColour(juce::Colour(0xffff0000u));
    const juce::Image image = PaintAndSave(*e, "widgets/adsr_status1.png");
    const juce::Point<int> mid((Centre(*e, 2).x + Centre(*e, 3).x) / 2, (Centre(*e, 2).y + Centre(*e, 3).y) / 2);
    int alpha = 0;
    for (int dy = -2; dy <= 2; ++dy)
        alpha = std::max(alpha, static_cast<int>(image.getPixelAt(mid.x, mid.y + dy).getAlpha()));
    EXPECT_NEAR(alpha, 76, 8);
}

// 32 columns over 322 pixels: a bar every 10 pixels, full at every eighth,
// 0.675 at the other fourths, 0.35 elsewhere.
TEST_F(ADSRTest, GridColumnsOf32TakeThreeAlphas)
{
    auto e = Make({"decay"}, " grid-color=\"ffffffff\" horizontal-grid=\"32\" vertical-grid=\"2\"", 322, 100);
    const juce::Image image = PaintAndSave(*e, "widgets/adsr_grid32.png");
    struct Column
    {
        int i;
        int alpha;
    };
    for (const Column& c : {Column{0, 255}, Column{8, 255}, Column{16, 255}, Column{4, 172}, Column{12, 172},
                            Column{28, 172}, Column{1, 89}, Column{5, 89}, Column{31, 89}})
        EXPECT_EQ(image.getPixelAt(1 + 10 * c.i, 30).getAlpha(), c.alpha) << c.i;
    // The one row in the middle at 0.35.
    EXPECT_EQ(image.getPixelAt(155, 50).getAlpha(), 89);
    // For reviewers: the same grid on a dark background with a drawn curve.
    e->GetBackground().SetColour(juce::Colour(0xff202428u));
    e->GetForeground().SetColour(juce::Colour(0xffff9000u));
    Set(*e, 0, 0.6f);
    PaintAndSave(*e, "widgets/adsr_grid32_dark.png");
}

TEST_F(ADSRTest, TheFeedbackMarkerSitsOnTheRunningStage)
{
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.5f;
    P(4).nbValues = 6;
    P(4).value = 2.5f / 6.0f;  // index 2 + 1 without delay: the decay
    P(5).value = 0.5f;         // halfway through it
    auto e = Make({"attack", "decay", "sustain", "release", "feedback_current_phase", "feedback_phase_position"},
                  " draw-glow=\"0\" fill-below=\"0\"");
    e->GetForeground().SetColour(juce::Colour(0xff00ff00u));
    EXPECT_FLOAT_EQ(e->GetRolePixels(ADSREnvelope::kFeedbackPhase), 3.0f);
    const juce::Image image = PaintAndSave(*e, "widgets/adsr_feedback.png");
    const juce::Point<int> a = Centre(*e, 2), b = Centre(*e, 3);
    const juce::Point<int> m((a.x + b.x) / 2, (a.y + b.y) / 2);
    // A disc of 10 pixels: filled around its centre, away from the line.
    EXPECT_EQ(image.getPixelAt(m.x + 3, m.y + 3).getARGB(), 0xff00ff00u);
    EXPECT_EQ(image.getPixelAt(m.x, m.y - 20).getAlpha(), 0);
}

// The last point's reach is sent as a share of the width (0.3 while the
// editor is not the editable one); hovering a point names it; pressing a
// point writes its number to "edited_point" without telling the host.
TEST_F(ADSRTest, SignalsOfTheLastPointTheHoveredPointAndTheEditedPoint)
{
    for (int i = 0; i < 4; ++i)
        P(i).value = 0.5f;
    auto e = Make({"attack", "decay", "sustain", "release", "edited_point"}, " index=\"1\"");
    e->setVisible(true);
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(e->GetSignal("SendLastPtPosition", entry));
    std::vector<double> sent;
    boost::any_cast<boost::signals2::signal<void(double)>*>(entry.mValue)->connect([&](double v) { sent.push_back(v); });
    ASSERT_TRUE(e->Invoke<void()>("LastPtPositionAsked"));
    ASSERT_EQ(sent.size(), 1u);
    // Point 4's centre at 198: its box ends at 208 of 400.
    EXPECT_DOUBLE_EQ(sent.back(), 208.0 / 400.0);
    EXPECT_FLOAT_EQ(e->GetUsedWidthRatio(), 208.0f / 400.0f);
    ASSERT_TRUE(e->Invoke<void(int, int)>("adsrenvelope_status", 0, 0));
    ASSERT_TRUE(e->Invoke<void()>("LastPtPositionAsked"));
    EXPECT_DOUBLE_EQ(sent.back(), 0.3);
    EXPECT_FLOAT_EQ(e->GetUsedWidthRatio(), 0.0f);
    ASSERT_TRUE(e->Invoke<void(int, int)>("adsrenvelope_status", 0, 3));
    EXPECT_DOUBLE_EQ(sent.back(), 208.0 / 400.0);  // status 3 sends it at once

    std::vector<std::string> journal;
    WidgetTest::Watch(*e, "PointHovered", journal);
    DraggablePoint& p3 = *e->GetPointAt(3);
    p3.mouseEnter(DragEvent(p3, 5, 5, 5, 5));
    p3.mouseExit(DragEvent(p3, 5, 5, 50, 50));
    EXPECT_EQ(journal, (std::vector<std::string>{"PointHovered(3)", "PointHovered(-1)"}));

    p3.mouseDown(DragEvent(p3, 10, 10, 10, 10));
    ASSERT_EQ(P(4).writes.size(), 1u);
    EXPECT_FLOAT_EQ(P(4).value, 2.0f / 3.0f);  // without a start point, point 3 is number 2 of 3
    EXPECT_FALSE(P(4).notifies.back());
}

// The look slots: the inner dot of every point, the colour of the curve
// handles that exist, and a point grown as under hover until told to shrink.
TEST_F(ADSRTest, LookSlotsReachThePointsAndTheCurveHandles)
{
    for (int i = 0; i < 3; ++i)
        P(i).value = 0.5f;
    auto e = Make({"attack", "decay", "dec_curve"}, " allow-curve-edition=\"1\" pt-dot-size=\"0.3\"");
    ASSERT_TRUE(e->Invoke<void(const std::string&)>("SetPointInnerDotColor", "ff00ff00"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e->GetPointAt(i)->mDotColour, 0xff00ff00u) << i;
        EXPECT_FLOAT_EQ(e->GetPointAt(i)->mDotSize, 0.3f) << i;
    }
    ASSERT_TRUE(e->RegisterSlotImpl("SetSegmentPointColor"));
    ASSERT_TRUE(e->Invoke<void(const std::string&)>("SetSegmentPointColor", "ff123456"));
    EXPECT_EQ(e->GetCurveHandle(0), nullptr);
    ASSERT_NE(e->GetCurveHandle(1), nullptr);
    EXPECT_EQ(e->GetCurveHandle(1)->mColour.getARGB(), 0xff123456u);

    ASSERT_TRUE(e->RegisterSlotImpl("HighlightPoint_2"));
    EXPECT_FALSE(e->RegisterSlotImpl("HighlightPoint_5"));
    DraggablePoint& p2 = *e->GetPointAt(2);
    const float rest = p2.GetDiameter();
    // The hover animation steps one pixel per 20 ms of the action clock.
    int64_t now = 1'000'000'000;
    DeclarativeUI::ActionClock::SetSource([&now] { return now; });
    struct ClockBack
    {
        ~ClockBack() { DeclarativeUI::ActionClock::Reset(); }
    } clockBack;
    auto tick = [&] {
        now += 20'000'000;
        p2.timerCallback();
    };
    ASSERT_TRUE(e->Invoke<void(int)>("HighlightPoint_2", 1));
    EXPECT_TRUE(p2.IsGrowing());
    EXPECT_TRUE(p2.isTimerRunning());
    // The steps count from the highlight, not from an earlier hover.
    tick();
    EXPECT_FLOAT_EQ(p2.GetDiameter(), rest + 1.0f) << "one pixel in the first 20 ms";
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_GT(p2.GetDiameter(), rest);
    ASSERT_TRUE(e->Invoke<void(int)>("HighlightPoint_2", 0));
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_FLOAT_EQ(p2.GetDiameter(), rest);
}

// The attribute table reaches the editor's own settings, so that styles,
// slots and animations can read and change them by name.
TEST_F(ADSRTest, TheAttributeTableReadsAndWritesTheEditorsSettings)
{
    auto e = Make({"decay"}, " index=\"3\" using-rates=\"1\" hl-color=\"ff112233\" sustain-style=\"line\"");
    const ADrawable& drawable = *e;
    EXPECT_EQ(static_cast<int64_t>(drawable.GetAttribute("index")), 3);
    EXPECT_TRUE(static_cast<bool>(drawable.GetAttribute("using-rates")));
    EXPECT_EQ(static_cast<int64_t>(drawable.GetAttribute("sustain-style")), ADSREnvelope::kSustainLine);
    EXPECT_EQ(drawable.GetAttribute("hl-color").GetColour().getARGB(), 0xff112233u);
    e->SetAttribute("default-color", AttributeValue(juce::Colour(0xff445566u)));
    EXPECT_EQ(e->mDefaultColour, 0xff445566u);
    e->SetAttribute("linear-time", AttributeValue(false));
    EXPECT_FALSE(e->mLinearTime);
}

// In linear time a stage's width is its time over the top of its range, also
// when the mapping runs backwards: 7.5 of 10 either way.
TEST_F(ADSRTest, ALinearTimeStageIsMeasuredAgainstTheTopOfItsRangeWhateverTheMappingsDirection)
{
    std::vector<float> pixels;
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        P(0).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(0.0f, 10.0f, 1, 1.0f);
        P(0).mapping->inverted = inverted;
        P(0).value = inverted ? 0.25f : 0.75f;
        auto e = Make({"attack", "decay"}, " linear-time=\"1\"");
        pixels.push_back(e->GetRolePixels(ADSREnvelope::kAttack));
    }
    EXPECT_GT(pixels[0], 0.0f);
    EXPECT_FLOAT_EQ(pixels[1], pixels[0]);
}

// With curve edition, a handle sits on each bound curve; dragging the
// attack's handle 50 pixels up from straight bends it to e^-1 - 1 and writes
// that bend through the curve parameter's mapping (-6 .. 6).
TEST_F(ADSRTest, CurveHandlesBendTheirSegmentAndWriteTheCurveParameter)
{
    P(0).value = 0.5f;
    P(1).value = 0.5f;
    P(2).value = 0.5f;
    P(2).mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(-6.0f, 6.0f, 1, 1.0f);
    auto e = Make({"attack", "decay", "att_curve"}, " allow-curve-edition=\"1\"");
    BendableSegment* handle = e->GetCurveHandle(0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(e->GetCurveHandle(1), nullptr);
    EXPECT_EQ(handle->GetName(), "adsr Segments 0");
    EXPECT_FLOAT_EQ(handle->GetCurve(), 0.0f);
    // Halfway along the attack.
    const juce::Point<int> a = Centre(*e, 1), b = Centre(*e, 2);
    EXPECT_EQ(handle->getBounds().getCentre(), juce::Point<int>((a.x + b.x) / 2, (a.y + b.y) / 2));
    EXPECT_TRUE(e->hitTest(handle->getBounds().getCentreX(), handle->getBounds().getCentreY()));

    handle->mouseDown(DragEvent(*handle, 25, 25, 25, 25));
    handle->mouseDrag(DragEvent(*handle, 25, 25, 25, -25));
    const float bend = std::expm1(-1.0f);
    EXPECT_NEAR(handle->GetCurve(), bend, 1e-4);
    EXPECT_NEAR(P(2).value, (bend + 6.0f) / 12.0f, 1e-4);
    EXPECT_NEAR(e->GetRolePixels(ADSREnvelope::kAttackCurve), bend, 1e-4);
}

struct RefusedCase
{
    const char* name;
    std::vector<std::string> roles;
    std::string extra;
    int discreteSteps;  // of p0; 0: continuous
    std::string message;
    int line = 0;  // of the editor's source that the error names; 0: not checked
};

class ADSRRefusedTest : public ADSRTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(ADSRRefusedTest, DescriptionsWithoutWhatTheEditorNeedsAreRefused)
{
    const RefusedCase& c = GetParam();
    P(0).nbValues = c.discreteSteps;
    EXPECT_EQ(Message([&] { Make(c.roles, c.extra); }), c.message);
    if (c.line != 0) {
        std::string where;
        try {
            Make(c.roles, c.extra);
        } catch (const Korvane::CException& e) {
            where = e.what();
        }
        EXPECT_TRUE(where.ends_with("(jucekorvanelib/src/widgets/envelopes/ADSREnvelope.cpp:" + std::to_string(c.line) +
                                    ")"))
            << where;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, ADSRRefusedTest,
    ::testing::Values(
        RefusedCase{"noDecay", {"attack", "sustain"}, "", 0, "adsr: Missing required parameter ."},
        RefusedCase{"delayWithoutAttack", {"delay", "decay"}, "", 0, "adsr: Missing required parameter ."},
        RefusedCase{"bothFeedbacks", {"decay", "feedback_phase_position", "feedback_value"}, "", 0,
                    "(adsr) can't use both feedback_value and feedback_phase_position", 36},
        RefusedCase{"continuousPhase", {"feedback_current_phase", "decay"}, "", 0,
                    "[ADSR] Feedback Current Phase must be discrete", 89},
        RefusedCase{"discretePhase", {"feedback_current_phase", "decay"}, "", 5, "no error"},
        RefusedCase{"unknownFeedback", {"decay"}, " feedback-type=\"scanner\"", 0,
                    "[ADSR] Unknown feedback type scanner", 1516},
        RefusedCase{"unknownRole", {"decay", "hold"}, "", 0, "adsr : unsupported parameter hold"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace EnvelopeWidgetTest
