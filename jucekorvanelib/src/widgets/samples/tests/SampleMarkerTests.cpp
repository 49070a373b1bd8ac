// The sample markers built by the real builder over a sample memory: the
// drag, push and constraint rules as tables, zero-crossing snapping over
// WAV files written by libsndfile, the description rules, and the frame's
// geometry.
#include <cmath>

#include "SampleTestSupport.h"
#include "jucekorvanelib/widgets/samples/SampleMarker.h"

namespace SampleTest {
namespace {

using Korvane::JuceKorvaneLib::SampleMarker;

constexpr int kS = 20, kE = 21, kLS = 22, kLE = 23, kLA = 24, kTune = 25, kFeedback = 26, kSnap = 27;

class MarkerTest : public SampleBuilderFixture
{
protected:
    void SetUp() override
    {
        SampleBuilderFixture::SetUp();
        Params();
    }
    void Params()
    {
        const char* names[] = {"ss", "se", "ls", "le", "la", "tune", "fb", "snap"};
        for (int i = 0; i < 8; ++i)
            builder->AddParam(kS + i, names[i], {}, 0.0f);
    }
    // The roles named in `roles` (all eight by default) on their parameters.
    static std::string Roles(std::vector<int> roles = {0, 1, 2, 3, 4, 5, 6, 7})
    {
        const char* params[] = {"ss", "se", "ls", "le", "la", "tune", "fb", "snap"};
        std::string xml;
        for (int r : roles)
            xml += std::string("<multiple_params param=\"") + params[r] + "\" title=\"" +
                   SampleMarker::RoleNames()[static_cast<std::size_t>(r)] + "\"/>";
        return xml;
    }
    bool MakeMarker(const std::string& attributes = "", const std::string& roles = Roles())
    {
        if (!BuildWithMemory("<samplemarker title=\"m\" x=\"0\" y=\"0\" w=\"400\" h=\"100\" memory-index=\"3\""
                             " listen-slot=\"0\" " + attributes + ">" + roles + "</samplemarker>"))
            return false;
        marker = As<SampleMarker>("m");
        return marker != nullptr;
    }
    // The four markers set in the model and read by the widget.
    void SetMarkers(float s, float e, float ls, float le)
    {
        const float values[] = {s, e, ls, le};
        for (int i = 0; i < 4; ++i)
            builder->params[kS + i].value = values[i];
        marker->mMarkers = {s, e, ls, le};
        marker->UpdateViewFromModel(kLA);  // neither a marker nor a constraint
        marker->mLoopSize = std::max(le - ls, marker->mMinLoopWidth);
        marker->UpdateAllMarkerShapes();
    }
    void DragTo(int hovered, float v)
    {
        marker->mHoveredMarker = hovered;
        const int x = static_cast<int>(std::lround(v * 400.0f));
        marker->mouseDrag(WidgetTest::MouseAt(*marker, x, 50));
    }
    float Value(int id) { return builder->params[id].value; }
    template <class Sig, class... Args>
    void Slot(const std::string& name, Args... args)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(marker->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<Sig>>(entry.mValue)(args...);
    }
    SampleMarker* marker = nullptr;
};

// Dragging a marker: sample start stops at end - W and pushes the loop
// ahead of it; "preserve-loop-size" keeps the loop's width, never beyond
// the sample end; the end pushes the loop back; loop markers stay inside
// the range and W apart. Every moved marker is written to its parameter.
TEST_F(MarkerTest, DragAndPushRules)
{
    struct Case
    {
        std::string attributes;
        std::array<float, 4> before;
        int marker;
        float to;
        std::array<float, 4> after;
    };
    const Case cases[] = {
        {"", {0, 1, 0.2f, 0.4f}, 0, 0.5f, {0.5f, 1, 0.5f, 0.6f}},
        {"", {0, 1, 0.2f, 0.4f}, 0, 0.975f, {0.9f, 1, 0.9f, 1.0f}},
        {"", {0, 1, 0.2f, 0.4f}, 0, 0.1f, {0.1f, 1, 0.2f, 0.4f}},
        {"preserve-loop-size=\"1\"", {0, 1, 0.2f, 0.4f}, 0, 0.3f, {0.3f, 1, 0.3f, 0.5f}},
        {"preserve-loop-size=\"1\"", {0, 0.6f, 0.2f, 0.4f}, 0, 0.45f, {0.45f, 0.6f, 0.45f, 0.6f}},
        {"", {0.3f, 1, 0.35f, 0.8f}, 1, 0.1f, {0.3f, 0.4f, 0.3f, 0.4f}},
        {"", {0, 1, 0.2f, 0.6f}, 1, 0.5f, {0, 0.5f, 0.2f, 0.5f}},
        {"", {0, 1, 0.2f, 0.6f}, 3, 0.1f, {0, 1, 0.2f, 0.3f}},
        {"", {0.3f, 1, 0.4f, 0.6f}, 2, 0.1f, {0.3f, 1, 0.3f, 0.6f}},
        {"", {0, 1, 0.2f, 0.6f}, 2, 0.58f, {0, 1, 0.5f, 0.6f}},
        {"preserve-loop-size=\"1\"", {0, 0.9f, 0.2f, 0.4f}, 2, 0.8f, {0, 0.9f, 0.8f, 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + " marker " + std::to_string(c.marker) + " to " + std::to_string(c.to));
        NewSampleBuilder();
        Params();
        ASSERT_TRUE(MakeMarker("min-loop-w=\"40\" " + c.attributes)) << Error();
        Slot<void(int)>("SampleLength", 400);
        ASSERT_FLOAT_EQ(marker->mMinLoopWidth, 0.1f);
        SetMarkers(c.before[0], c.before[1], c.before[2], c.before[3]);
        DragTo(c.marker, c.to);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(marker->mMarkers[static_cast<std::size_t>(i)], c.after[static_cast<std::size_t>(i)], 1e-5) << i;
            EXPECT_NEAR(Value(kS + i), c.after[static_cast<std::size_t>(i)], 1e-5) << i;
        }
    }
}

// Both sample markers at the left edge: a click there takes the end marker;
// the handles and lines are found, the space between is not.
TEST_F(MarkerTest, HitTests)
{
    ASSERT_TRUE(MakeMarker()) << Error();
    SetMarkers(0, 0, 0.5f, 0.75f);
    EXPECT_EQ(marker->HitTestMarker({2, 5}), 1);
    SetMarkers(0.25f, 0.75f, 0.4f, 0.6f);
    struct Case
    {
        float x, y;
        int marker;
    };
    // Handles are 15 px (0.15 x 100); the start points right, the end left.
    for (const Case& c : {Case{105, 7, 0}, Case{295, 7, 1}, Case{165, 95, 2}, Case{235, 95, 3}, Case{200, 50, 4},
                          Case{101, 40, 0}, Case{241, 80, 3}, Case{60, 90, 4}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(marker->HitTestMarker({c.x, c.y}), c.marker);
    }
    // Hidden loop markers are not found while the loop is inactive.
    NewSampleBuilder();
    Params();
    ASSERT_TRUE(MakeMarker("hide-loop-markers-when-unactive=\"1\"")) << Error();
    SetMarkers(0.25f, 0.75f, 0.4f, 0.6f);
    EXPECT_EQ(marker->HitTestMarker({165, 95}), 4);
    EXPECT_FALSE(marker->hitTest(165, 95));
    EXPECT_TRUE(marker->hitTest(105, 7));
}

// The values the parameters hold when the editor is built are the markers'.
TEST_F(MarkerTest, TheMarkersStartFromTheParameters)
{
    const float values[] = {0.2f, 0.7f, 0.3f, 0.5f, 1.0f, 0.45f, 0.6f, 1.0f};
    for (int i = 0; i < 8; ++i)
        builder->params[kS + i].value = values[i];
    ASSERT_TRUE(MakeMarker()) << Error();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(marker->mMarkers[static_cast<std::size_t>(i)], values[i]) << i;
    EXPECT_TRUE(marker->mLoopActive);
    EXPECT_FLOAT_EQ(marker->mTunePosition, 0.45f);
    EXPECT_FLOAT_EQ(marker->mFeedbackPosition, 0.6f);
    EXPECT_TRUE(marker->mSnapEnabled);
    EXPECT_FLOAT_EQ(marker->ToPixels(marker->mMarkers[0]), 80.0f);
    EXPECT_FLOAT_EQ(marker->GetMarkerShape(0)[0][0].x, 80.0f);
}

// A parameter change that breaks the constraints is written back corrected;
// a loop start before the sample start, an end before the start.
TEST_F(MarkerTest, ConstraintsAreWrittenBack)
{
    ASSERT_TRUE(MakeMarker()) << Error();
    SetMarkers(0.3f, 0.9f, 0.4f, 0.6f);
    builder->params[kLS].value = 0.05f;
    marker->UpdateViewFromModel(kLS);
    EXPECT_FLOAT_EQ(Value(kLS), 0.3f);
    EXPECT_FLOAT_EQ(marker->mMarkers[2], 0.3f);
    builder->params[kE].value = 0.1f;
    marker->UpdateViewFromModel(kE);
    EXPECT_FLOAT_EQ(Value(kE), 0.3f);
    EXPECT_FLOAT_EQ(Value(kLE), 0.3f);  // the loop pulled back with it
    // Deactivated constraints leave the value as it came.
    Slot<void()>("DeactivateConstraints");
    builder->params[kLS].value = 0.05f;
    marker->UpdateViewFromModel(kLS);
    EXPECT_FLOAT_EQ(Value(kLS), 0.05f);
    // A double click on a hovered marker puts it back to its default (0).
    Slot<void()>("ActivateConstraints");
    SetMarkers(0.3f, 0.9f, 0.4f, 0.6f);
    marker->mHoveredMarker = 3;
    marker->mouseDoubleClick(WidgetTest::MouseAt(*marker, 240, 90));
    EXPECT_FLOAT_EQ(Value(kLE), 0.4f);  // the default, kept W = 0 after the loop start
}

// With the loop markers hidden while inactive, a drag that pushes them and
// then the loop's activation set the loop to the play range.
TEST_F(MarkerTest, ActivatingTheLoopAfterAPush)
{
    ASSERT_TRUE(MakeMarker("hide-loop-markers-when-unactive=\"1\"")) << Error();
    SetMarkers(0, 0.8f, 0.1f, 0.2f);
    DragTo(0, 0.5f);
    EXPECT_TRUE(marker->mLoopMovedWhileInactive);
    builder->params[kLA].value = 1.0f;
    marker->UpdateViewFromModel(kLA);
    EXPECT_FLOAT_EQ(Value(kLS), 0.5f);
    EXPECT_FLOAT_EQ(Value(kLE), 0.8f);
    EXPECT_FALSE(marker->mLoopMovedWhileInactive);
}

// Minimum loop widths from the sample's length, in samples or in ms.
TEST_F(MarkerTest, MinimumLoopWidths)
{
    ASSERT_TRUE(MakeMarker("min-loop-w=\"100\"")) << Error();
    struct Case
    {
        int n;
        float w;
    };
    for (const Case& c : {Case{400, 0.25f}, Case{0, 0.0f}, Case{50, 1.0f}, Case{-3, 0.0f}}) {
        Slot<void(int)>("SampleLength", c.n);
        EXPECT_FLOAT_EQ(marker->mMinLoopWidth, c.w) << c.n;
    }
    NewSampleBuilder();
    Params();
    ASSERT_TRUE(MakeMarker("min-loop-w-in-ms=\"10\"")) << Error();
    Slot<void(double, double)>("SampleLengthAndSR", 48000.0, 48000.0);
    EXPECT_FLOAT_EQ(marker->mMinLoopWidth, 0.01f);
}

// "OptimalZoom" sends the play range; "NewZoom" maps the markers into the
// window.
TEST_F(MarkerTest, TheZoomExchange)
{
    ASSERT_TRUE(MakeMarker()) << Error();
    SetMarkers(0.25f, 0.75f, 0.4f, 0.6f);
    SignalLog log;
    log.Listen(*marker, "OptimalZoom");
    Slot<void()>("SendOptimalZoom");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "OptimalZoom(0.5,0.25)");
    Slot<void(double, double)>("NewZoom", 0.5, 0.25);
    EXPECT_FLOAT_EQ(marker->ToPixels(0.25f), 0.0f);
    EXPECT_FLOAT_EQ(marker->ToPixels(0.75f), 400.0f);
    EXPECT_FLOAT_EQ(marker->GetMarkerShape(1)[0][0].x, 400.0f);
    EXPECT_FLOAT_EQ(marker->FromPixels(200.0f), 0.5f);
}

// The zoom exchange through the description: the zoom ruler's window maps
// the markers, and the markers' optimal zoom sets the ruler's window.
TEST_F(MarkerTest, TheZoomRulerDrivesTheMarkers)
{
    AddPathParam(10, "path 1");
    AddPathParam(11, "path 2");
    AddPathParam(12, "path 3");
    const std::string gui = MemoryGui(
        "<zoomruler title=\"z\" x=\"0\" y=\"0\" w=\"400\" h=\"20\" display-mouse=\"1\"/>"
        "<samplemarker title=\"m\" x=\"0\" y=\"20\" w=\"400\" h=\"100\">" + Roles({0, 1, 2, 3}) + "</samplemarker>");
    const std::string actions = "<actions><connect src=\"z\" signal=\"ZoomChanged\" dest=\"m\" slot=\"NewZoom\"/>"
                                "<connect src=\"m\" signal=\"OptimalZoom\" dest=\"z\" slot=\"NewZoom\"/></actions>";
    ASSERT_TRUE(Build(gui.substr(0, gui.rfind("</rootnode>")) + actions + "</rootnode>")) << Error();
    marker = As<SampleMarker>("m");
    auto* zoom = dynamic_cast<Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent*>(Comp("z"));
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(zoom, nullptr);
    SetMarkers(0.25f, 0.5f, 0.3f, 0.4f);
    // A drag down of 100 px in the middle of the ruler: half the range around 0.5.
    zoom->mouseDown(WidgetTest::MouseAt(*zoom, 200, 10));
    zoom->mouseDrag(WidgetTest::MouseAt(*zoom, 200, 110));
    EXPECT_FLOAT_EQ(marker->mViewLength, 0.5f);
    EXPECT_FLOAT_EQ(marker->mViewStart, 0.25f);
    EXPECT_FLOAT_EQ(marker->ToPixels(0.25f), 0.0f);
    // The markers' play range becomes the ruler's window: a sideways drag
    // then scrolls from there.
    Slot<void()>("SendOptimalZoom");
    zoom->mouseDown(WidgetTest::MouseAt(*zoom, 200, 10));
    zoom->mouseDrag(WidgetTest::MouseAt(*zoom, 160, 10));  // 40 px of 400 over 0.25
    EXPECT_FLOAT_EQ(marker->mViewLength, 0.25f);
    EXPECT_NEAR(marker->mViewStart, 0.275f, 1e-6);
}

// The description: the list is required, the two widths exclude each
// other, a snap role needs a memory that exists.
TEST_F(MarkerTest, DescriptionRules)
{
    struct Case
    {
        std::string attributes, roles, message;
    };
    const Case cases[] = {
        {"", "", "Missing parameters for component 'm' "},
        {"min-loop-w=\"4\" min-loop-w-in-ms=\"2\"", Roles(),
         "[SampleMarker] Attributesmin-loop-w and min-loop-w-in-ms are exclusive for component m"},
        {"memory-index=\"9\"", Roles(), "[SampleMarker] memory-index of component m names no sample memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        NewSampleBuilder();
        Params();
        const std::string gui = "<samplemarker title=\"m\" x=\"0\" y=\"0\" w=\"400\" h=\"100\" listen-slot=\"0\" " +
                                c.attributes + (c.attributes.find("memory-index") == std::string::npos ? " memory-index=\"3\"" : "") +
                                ">" + c.roles + "</samplemarker>";
        EXPECT_FALSE(BuildWithMemory(gui));
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
    // Without the snap role no memory is needed.
    NewSampleBuilder();
    Params();
    EXPECT_TRUE(BuildWithMemory("<samplemarker title=\"m\" x=\"0\" y=\"0\" w=\"400\" h=\"100\" memory-index=\"9\">" +
                                Roles({0, 1}) + "</samplemarker>"))
        << Error();
    EXPECT_EQ(As<SampleMarker>("m")->GetSnapper(), nullptr);
}

// Roles the description leaves out are never written: a start marker that
// pushes an unbound loop end writes only the bound parameters.
TEST_F(MarkerTest, UnboundRolesAreNeverWritten)
{
    ASSERT_TRUE(MakeMarker("", Roles({0, 2}))) << Error();
    marker->mMarkers = {0.0f, 1.0f, 0.1f, 0.2f};
    DragTo(0, 0.5f);
    EXPECT_FLOAT_EQ(Value(kS), 0.5f);
    EXPECT_FLOAT_EQ(Value(kLS), 0.5f);
    EXPECT_FLOAT_EQ(marker->mMarkers[3], 0.5f);
    for (int id : {kE, kLE, kLA, kTune, kFeedback, kSnap})
        EXPECT_TRUE(builder->params[id].guiWrites.empty()) << id;
    // The hovered end marker has no parameter: a double click writes nothing.
    marker->mHoveredMarker = 1;
    marker->mouseDoubleClick(WidgetTest::MouseAt(*marker, 399, 5));
    for (int id : {kE, kLE})
        EXPECT_TRUE(builder->params[id].guiWrites.empty()) << id;
}

// The live attribute editing reaches the four colours; the marker colours
// follow their pair's.
TEST_F(MarkerTest, TheColourAttributes)
{
    ASSERT_TRUE(MakeMarker("sample-marker-color=\"ffff0000\"")) << Error();
    EXPECT_EQ(marker->mMarkerColours[1].getARGB(), 0xffff0000u);
    EXPECT_EQ(marker->mMarkerColours[2].getARGB(), 0xffffffffu);
    const auto& table = marker->GetAttributeDescriptions();
    EXPECT_EQ(table.name, "samplemarker");
    EXPECT_NE(table.descriptions.count("bg-color") + table.descriptions.count("x"), 0u);
    marker->SetAttribute("loop-marker-color", juce::Colour(0xff00ff00u));
    EXPECT_EQ(marker->mMarkerColours[2].getARGB(), 0xff00ff00u);
    EXPECT_EQ(marker->mMarkerColours[3].getARGB(), 0xff00ff00u);
    EXPECT_EQ(marker->GetAttribute("loop-marker-color").GetColour(), juce::Colour(0xff00ff00u));
    marker->SetAttribute("loop-fill-color", juce::Colour(0x80000000u));
    EXPECT_EQ(marker->mLoopFillColour.getARGB(), 0x80000000u);
    EXPECT_EQ(marker->GetAttribute("marker-hover-color").GetColour().getARGB(), 0x00ffffffu);
}

TEST(ZeroCrossings, MonoAndStereoRules)
{
    using Snapper = SampleMarker::ZeroCrossingPointSnapper;
    auto step = [](int at, float high, float low) {
        std::vector<float> v(100);
        for (int i = 0; i < 100; ++i)
            v[static_cast<std::size_t>(i)] = i < at ? high : low;
        return v;
    };
    SampleSlotData mono;
    mono.channels = 1;
    mono.frames = 100;
    mono.left = step(50, 1.0f, -1.0f);
    struct Case
    {
        double v, expected;
    };
    // Pair (49, 50) crosses half way: 49.5 / 100, found from either side.
    for (const Case& c : {Case{0.3, 0.495}, Case{0.8, 0.495}, Case{0.495, 0.495}}) {
        SCOPED_TRACE(c.v);
        EXPECT_NEAR(Snapper::Snap(mono, c.v), c.expected, 1e-9);
    }
    // Unequal values: 1 then -3 crosses a quarter of the way.
    mono.left = step(50, 1.0f, -3.0f);
    EXPECT_NEAR(Snapper::Snap(mono, 0.2), 49.25 / 100, 1e-9);
    // No crossing: the position itself.
    mono.left = std::vector<float>(100, 0.5f);
    EXPECT_DOUBLE_EQ(Snapper::Snap(mono, 0.37), 0.37);

    SampleSlotData stereo = mono;
    stereo.channels = 2;
    stereo.left = step(50, 1.0f, -1.0f);
    stereo.right = step(70, 1.0f, -1.0f);
    // The channels cross in different places and are far from 0 there.
    EXPECT_DOUBLE_EQ(Snapper::Snap(stereo, 0.3), 0.3);
    // Both cross in the same pair.
    stereo.right = step(50, 2.0f, -2.0f);
    EXPECT_NEAR(Snapper::Snap(stereo, 0.3), 0.495, 1e-9);
    // One crosses where the other is within 0.001 of zero.
    stereo.right = std::vector<float>(100, 0.0005f);
    EXPECT_NEAR(Snapper::Snap(stereo, 0.3), 0.495, 1e-9);
    stereo.right = std::vector<float>(100, 0.002f);
    EXPECT_DOUBLE_EQ(Snapper::Snap(stereo, 0.3), 0.3);
}

// Through a memory slot: a WAV file's crossing snaps the dragged marker when
// the snap parameter is on; "listen-slot" "all" never snaps.
TEST_F(MarkerTest, SnappingThroughTheMemory)
{
    ASSERT_TRUE(MakeMarker()) << Error();
    ASSERT_NE(marker->GetSnapper(), nullptr);
    SetPath(10, WriteWav(File("step.wav"), 400, 44100, 1, [](uint64_t i, int) { return i < 250 ? 0.5f : -0.5f; }));
    SetMarkers(0, 1, 0, 1);
    DragTo(0, 0.3f);
    EXPECT_NEAR(Value(kS), 0.3f, 1e-6);  // snapping is off
    builder->params[kSnap].value = 1.0f;
    marker->UpdateViewFromModel(kSnap);
    DragTo(0, 0.3f);
    EXPECT_NEAR(Value(kS), 249.5 / 400, 1e-6);

    NewSampleBuilder();
    Params();
    ASSERT_TRUE(BuildWithMemory("<samplemarker title=\"m\" x=\"0\" y=\"0\" w=\"400\" h=\"100\" memory-index=\"3\""
                                " listen-slot=\"all\">" + Roles() + "</samplemarker>"))
        << Error();
    marker = As<SampleMarker>("m");
    SetPath(10, WriteWav(File("step2.wav"), 400, 44100, 1, [](uint64_t i, int) { return i < 250 ? 0.5f : -0.5f; }));
    builder->params[kSnap].value = 1.0f;
    marker->UpdateViewFromModel(kSnap);
    SetMarkers(0, 1, 0, 1);
    DragTo(0, 0.3f);
    EXPECT_NEAR(Value(kS), 0.3f, 1e-6);
}

void ExpectArea(const juce::Rectangle<float>& area, float x, float y, float w, float h)
{
    EXPECT_NEAR(area.getX(), x, 1e-3);
    EXPECT_NEAR(area.getY(), y, 1e-3);
    EXPECT_NEAR(area.getWidth(), w, 1e-3);
    EXPECT_NEAR(area.getHeight(), h, 1e-3);
}

// What a frame draws: the fills outside the play range, the loop fill, the
// four lines with their handles (the loop's faded while inactive), the
// tune and play lines.
TEST_F(MarkerTest, TheFrameGeometry)
{
    ASSERT_TRUE(MakeMarker("sample-marker-color=\"ffff0000\" loop-marker-color=\"ff00ff00\" loop-fill-color=\"400000ff\""))
        << Error();
    SetMarkers(0.25f, 0.75f, 0.4f, 0.6f);
    marker->mTunePosition = 0.5f;
    marker->mFeedbackPosition = 0.3f;
    const SampleMarker::Geometry g = marker->ComputeGeometry(400, 100, 2);
    ASSERT_EQ(g.rects.size(), 2u + 1u + 4u + 1u + 1u);
    ExpectArea(g.rects[0].area, 0, 0, 100, 100);
    EXPECT_EQ(g.rects[0].colour.getARGB(), 0x33d3d3d3u);
    ExpectArea(g.rects[1].area, 300, 0, 100, 100);
    ExpectArea(g.rects[2].area, 160, 0, 80, 100);
    ExpectArea(g.rects[3].area, 99, 0, 2, 100);
    EXPECT_EQ(g.rects[3].colour.getARGB(), 0xffff0000u);
    EXPECT_EQ(g.rects[5].colour.getARGB(), 0x6600ff00u);  // the loop start, inactive
    EXPECT_EQ(g.rects[7].colour.getARGB(), 0x66ffffffu);  // the tune line
    ExpectArea(g.rects[8].area, 119, 0, 2, 100);
    EXPECT_EQ(g.rects[8].colour.getARGB(), 0xccff0000u);
    ASSERT_EQ(g.triangles.size(), 4u);
    // The drawing order: the fills, each line with its handle, then the
    // tune and play lines over the handles.
    using Step = SampleMarker::Geometry::Step;
    const std::vector<std::pair<bool, std::size_t>> order{{false, 0}, {false, 1}, {false, 2}, {false, 3}, {true, 0},
                                                          {false, 4}, {true, 1},  {false, 5}, {true, 2},  {false, 6},
                                                          {true, 3},  {false, 7}, {false, 8}};
    ASSERT_EQ(g.order.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Step& step = g.order[i];
        EXPECT_EQ(step.triangle, order[i].first) << i;
        EXPECT_EQ(step.index, order[i].second) << i;
    }
    // Hovered: halfway to white.
    marker->mHoveredMarker = 0;
    EXPECT_EQ(marker->ComputeGeometry(400, 100, 2).rects[3].colour,
              juce::Colour(0xffff0000u).interpolatedWith(juce::Colours::white, 0.5f));
    marker->mMarkerHoverColour = juce::Colour(0xff0000ffu);
    EXPECT_EQ(marker->ComputeGeometry(400, 100, 2).rects[3].colour.getARGB(), 0xff0000ffu);
}

}  // namespace
}  // namespace SampleTest
