// The sample viewers without a window: the reduction to pixel columns (the
// scan of whole columns, the interpolated line when zoomed in below one
// sample per pixel, the zoom window and its limits), the filled outline,
// the bars and their count, the visualizer's parameters and repaint
// requests, the signals, and the elements built by the real builder.
#include <algorithm>
#include <cmath>
#include <limits>

#include "SampleTestSupport.h"
#include "jucekorvanelib/widgets/samples/DiscreteSampleViewer.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"

namespace SampleTest {
namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// A viewer whose zoom window can be set beyond the sample, as the reduction
// allows (the "NewZoom" slot does not).
class OpenViewer : public SampleViewer
{
public:
    using SampleViewer::SampleViewer;
    void Window(double start, double end)
    {
        mZoomStart = start;
        mZoomEnd = end;
        MarkDirty();
    }
};

class SampleViewerTest : public SampleBuilderFixture
{
protected:
    void SetUp() override
    {
        SampleBuilderFixture::SetUp();
        ASSERT_TRUE(BuildWithMemory("")) << Error();
        // 999 frames rising by 1/1000 per frame.
        SetPath(10, WriteWav(File("ramp.wav"), 999, 48000, 1));
    }
    template <class V>
    std::unique_ptr<V> Make(int width, int height = 100, uint64_t slot = 0)
    {
        auto v = std::make_unique<V>("v", Memory(), slot);
        v->setBounds(0, 0, width, height);
        v->UpdateChildrenBounds();
        return v;
    }
};

// With at least one sample per column each column starts where the last
// one ended, and together they cover the sample; a window beyond the end
// leaves the columns past it empty.
TEST_F(SampleViewerTest, WholeColumnsFollowEachOtherAndEmptyOnesLiePastTheEnd)
{
    auto v = Make<OpenViewer>(500);
    v->ComputeColumns();
    const auto& columns = v->GetColumns(0);
    ASSERT_EQ(columns.size(), 500u);
    EXPECT_FLOAT_EQ(columns.front().minimum, 0.0f);
    for (std::size_t j = 1; j < columns.size(); ++j) {
        ASSERT_EQ(columns[j].index, static_cast<float>(j));
        ASSERT_NEAR(columns[j].minimum, columns[j - 1].maximum + 0.001f, 1e-5f) << j;
        ASSERT_GE(columns[j].maximum, columns[j].minimum) << j;
    }
    EXPECT_NEAR(columns.back().maximum, 0.998f, 0.0015f);
    EXPECT_TRUE(v->GetColumns(1).empty());

    v->Window(0.5, 1.5);
    v->ComputeColumns();
    ASSERT_EQ(v->GetColumns(0).size(), 500u);
    EXPECT_NEAR(v->GetColumns(0)[0].minimum, 0.499f, 1e-5f);
    std::size_t empty = 0;
    for (const SampleColumn& c : v->GetColumns(0))
        if (c.minimum == kFloatMax && c.maximum == -kFloatMax)
            ++empty;
    EXPECT_NEAR(static_cast<double>(empty), 250.0, 1.0);
    EXPECT_EQ(v->GetColumns(0).back().minimum, kFloatMax);
}

// Each column holds the exact extremes of its samples, wherever they lie
// in the column (the scan runs eight at a time, then the tail).
TEST_F(SampleViewerTest, ColumnsHoldTheExactExtremesOfTheirSamples)
{
    uint32_t seed = 12345;
    std::vector<float> values(9973);
    for (float& v : values) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    }
    SetPath(10, WriteWav(File("noise.wav"), values.size(), 48000, 1, [&](uint64_t i, int) { return values[i]; }));
    for (int width : {7, 10, 61, 400}) {
        SCOPED_TRACE(width);
        auto v = Make<SampleViewer>(width);
        v->ComputeColumns();
        const auto& columns = v->GetColumns(0);
        ASSERT_EQ(columns.size(), static_cast<std::size_t>(width));
        const float f = static_cast<float>(values.size()) / static_cast<float>(width);
        float p = 0.0f;
        uint64_t o = 0;
        for (int j = 0; j < width; ++j) {
            const float q = p + f;
            const uint64_t e = std::min<uint64_t>(values.size(), static_cast<uint64_t>(q));
            const auto [lo, hi] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(o),
                                                      values.begin() + static_cast<std::ptrdiff_t>(e));
            ASSERT_EQ(columns[static_cast<std::size_t>(j)].minimum, *lo) << j;
            ASSERT_EQ(columns[static_cast<std::size_t>(j)].maximum, *hi) << j;
            o = e;
            p = q;
        }
    }
}

// Below one sample per pixel each column is the interpolated value at its
// position (exact on a ramp), and the filled outline is still 4 pixels
// thick (times the scale).
TEST_F(SampleViewerTest, ZoomedInBelowOneSamplePerPixelTheLineIsInterpolatedAndFourPixelsThick)
{
    auto v = Make<SampleViewer>(500, 100);
    v->SetZoom(0.1, 0.2);  // 99.9 samples over 500 pixels
    v->ComputeColumns();
    const auto& columns = v->GetColumns(0);
    ASSERT_EQ(columns.size(), 500u);
    const float f = static_cast<float>(0.1 * 999.0) / 500.0f;
    for (std::size_t j = 0; j < columns.size(); j += 37) {
        const float p = static_cast<float>(999.0 * 0.2) + static_cast<float>(j) * f;
        EXPECT_EQ(columns[j].minimum, columns[j].maximum) << j;
        EXPECT_NEAR(columns[j].minimum, p / 1000.0f, 2e-5f) << j;
    }
    // The outline: 2n points, along the maxima then back along the minima.
    const std::vector<float>& outline = v->GetOutline(0);
    ASSERT_EQ(outline.size(), 4u * 500u);
    const float a = 45.0f, m = 50.0f;  // 5 % margins of a height of 100
    for (std::size_t i : {std::size_t{0}, std::size_t{250}, std::size_t{499}}) {
        const float top = outline[2 * i + 1], bottom = outline[2 * (999 - i) + 1];
        EXPECT_FLOAT_EQ(outline[2 * i], static_cast<float>(i));
        EXPECT_FLOAT_EQ(outline[2 * (999 - i)], static_cast<float>(i));
        EXPECT_NEAR(top, a * columns[i].maximum + m, 1e-4f);
        EXPECT_NEAR(top - bottom, 4.0f, 1e-4f) << i;
    }
}

// "NewZoom"(0.5, 0.25) shows the middle half and emits nothing; windows
// outside the sample are limited to it.
TEST_F(SampleViewerTest, NewZoomShowsItsWindowLimitedToTheSample)
{
    auto v = Make<SampleViewer>(250);
    SignalLog log;
    log.Listen(*v, "ZoomChanged");
    SignalSlotEntry slot;
    ASSERT_TRUE(v->GetSlot("NewZoom", slot));
    boost::any_cast<std::function<void(double, double)>>(slot.mValue)(0.5, 0.25);
    EXPECT_TRUE(v->IsDirty());
    v->ComputeColumns();
    EXPECT_FALSE(v->IsDirty());
    const auto& columns = v->GetColumns(0);
    ASSERT_EQ(columns.size(), 250u);
    EXPECT_NEAR(columns.front().minimum, 0.249f, 1e-5f);
    EXPECT_NEAR(columns.back().maximum, 0.748f, 0.0025f);
    EXPECT_TRUE(log.lines.empty());

    struct Case
    {
        double width, start, zoomStart, zoomEnd;
        std::size_t columns;
    };
    const Case cases[] = {
        {0.5, 0.75, 0.75, 1.0, 250}, {2.0, -0.5, 0.0, 1.0, 250}, {-1.0, 0.5, 0.5, 0.5, 0},
        {std::nan(""), 0.2, 0.2, 0.2, 0}, {0.25, 1.5, 1.0, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " from " + std::to_string(c.start));
        v->SetZoom(c.width, c.start);
        EXPECT_DOUBLE_EQ(v->GetZoomStart(), c.zoomStart);
        EXPECT_DOUBLE_EQ(v->GetZoomEnd(), c.zoomEnd);
        v->ComputeColumns();
        EXPECT_EQ(v->GetColumns(0).size(), c.columns);
        for (const SampleColumn& col : v->GetColumns(0))
            ASSERT_LT(col.minimum, kFloatMax);
    }
}

// A stereo slot gives columns for both channels; the signals of a change
// report the sample or its absence; without width nothing is reduced.
TEST_F(SampleViewerTest, ChangesReportTheSampleAndStereoHasTwoChannels)
{
    auto v = Make<SampleViewer>(100, 100, 1);
    SignalLog log;
    for (const char* name : {"ZoomChanged", "LengthChanged", "SampleLength", "SampleLengthAndSR"})
        log.Listen(*v, name);
    v->SetZoom(0.5, 0.0);
    SetPath(11, WriteWav(File("stereo.wav"), 24000, 48000, 2));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ZoomChanged(1,0)", "LengthChanged(0.5)", "SampleLength(24000)",
                                                   "SampleLengthAndSR(24000,48000)"}));
    EXPECT_DOUBLE_EQ(v->GetZoomStart(), 0.0);
    EXPECT_DOUBLE_EQ(v->GetZoomEnd(), 1.0);
    v->ComputeColumns();
    ASSERT_EQ(v->GetColumns(1).size(), 100u);
    EXPECT_NEAR(v->GetColumns(1)[0].maximum, 0.0f, 1e-6f);   // the second channel is negated
    EXPECT_NEAR(v->GetColumns(1)[0].minimum, -0.239f, 1e-5f);

    log.lines.clear();
    SetPath(11, "");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ZoomChanged(1,0)", "SampleLength(0)", "SampleLengthAndSR(0,1)"}));
    v->ComputeColumns();
    EXPECT_TRUE(v->GetColumns(0).empty());

    // "ListenSlot" moves the view to slot 0, whose ramp it then shows; a
    // slot the memory does not have is refused.
    SignalSlotEntry slot;
    ASSERT_TRUE(v->GetSlot("ListenSlot", slot));
    boost::any_cast<std::function<void(int)>>(slot.mValue)(0);
    EXPECT_EQ(v->GetListenedSlot(), 0u);
    boost::any_cast<std::function<void(int)>>(slot.mValue)(7);
    EXPECT_EQ(v->GetListenedSlot(), 0u);
    v->ComputeColumns();
    EXPECT_EQ(v->GetColumns(0).size(), 100u);
    SetPath(11, WriteWav(File("stereo.wav"), 24000, 48000, 2));
    EXPECT_EQ(log.lines.size(), 7u);  // the move only (four signals), not slot 1's change

    auto none = Make<SampleViewer>(0);
    none->ComputeColumns();
    EXPECT_TRUE(none->GetColumns(0).empty());
}

// Bars of 6 with gaps of 4 (scale 1): 40 over 399 columns, 39 over 395;
// square corners give four template points, rounded ones an arc per corner;
// a full-scale sample gives bars of the full height.
TEST_F(SampleViewerTest, BarsCountTheirWidthAndGapAndSpanTheirColumns)
{
    struct Case
    {
        int width;
        std::size_t bars;
    };
    for (const Case& c : {Case{399, 40}, Case{395, 39}, Case{10, 1}, Case{5, 0}}) {
        SCOPED_TRACE(c.width);
        auto v = Make<DiscreteSampleViewer>(c.width);
        v->ComputeColumns();
        EXPECT_EQ(v->GetBarTemplate().size(), 4u);
        EXPECT_EQ(v->GetBarCount(), c.bars);
        EXPECT_EQ(v->GetVertices().size(), c.bars * 4 * 3);
    }

    SetPath(10, WriteWav(File("square.wav"), 4000, 48000, 1, [](uint64_t i, int) { return i % 2 ? 1.0f : -1.0f; }));
    auto v = Make<DiscreteSampleViewer>(200, 80);
    v->SetScaledCornerSize(2.0f);
    v->BuildBarTemplate();
    const auto& bar = v->GetBarTemplate();
    ASSERT_EQ(bar.size(), 12u);  // ceil(2 / 2) + 1 = 2 segments a corner
    EXPECT_NEAR(bar[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(bar[0].y, 3.0f, 1e-5f);
    EXPECT_NEAR(bar[2].x, 0.0f, 1e-5f);
    EXPECT_NEAR(bar[2].y, 1.0f, 1e-5f);
    EXPECT_NEAR(bar[11].x, 4.0f, 1e-5f);
    EXPECT_NEAR(bar[11].y, 3.0f, 1e-5f);
    v->ComputeColumns();
    ASSERT_EQ(v->GetBarCount(), 20u);
    float lo = 1e9f, hi = -1e9f;
    for (const auto& p : v->GetVertices()) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    EXPECT_NEAR(lo, 0.0f, 1e-4f);
    EXPECT_NEAR(hi, 80.0f, 1e-4f);
}

// The visualizer asks for a frame only when what it draws changes inside
// the zoom window; switching between two loop modes asks for none.
TEST_F(SampleViewerTest, TheVisualizerRepaintsOnlyForVisibleChanges)
{
    NewSampleBuilder();
    const char* names[] = {"playhead", "trim-start", "trim-stop", "loop-start",
                           "loop-stop", "loop-mode", "loop-fade", "reverse"};
    std::string params;
    for (int i = 0; i < 8; ++i) {
        builder->AddParam(30 + i, std::string("p ") + names[i], i == 5 ? std::vector<std::string>{"off", "on", "pp"}
                                                                        : std::vector<std::string>{}, 0.0f);
        if (i == 7)
            builder->params[37].items = {"off", "on"};
        params += std::string("<multiple_params param=\"p ") + names[i] + "\" title=\"" + names[i] + "\"/>";
    }
    ASSERT_TRUE(BuildWithMemory("<creative-sampler-visualizer title=\"vis\" memory-index=\"3\" listen-slot=\"0\" "
                                "w=\"200\" h=\"50\">" +
                                params + "</creative-sampler-visualizer>"))
        << Error();
    auto* vis = As<CreativeSamplerVisualizer>("vis");
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(vis->GetMemory(), Memory());
    vis->SetZoom(0.5, 0.25);
    auto set = [&](int role, float value) {
        builder->params[30 + role].value = value;
        vis->NotifyViewFromModel(30 + role);
    };
    struct Case
    {
        int role;
        float value;
        int requests;  // after the change
    };
    const Case cases[] = {
        {0, 0.5f, 1},  {0, 0.5f, 1},  {0, 0.9f, 2},                // playhead: same value, then out of view
        {0, 0.95f, 2},                                             // outside to outside
        {3, 0.3f, 2},  {4, 0.6f, 2},                               // loop ends while loop mode is off
        {5, 0.5f, 3},                                              // loop on: region in view
        {5, 0.9f, 3},                                              // on to another non-zero mode
        {6, 0.5f, 4},  {7, 1.0f, 5},  {7, 1.0f, 5},
        {1, 0.1f, 5},                                              // trim start outside the window
        {2, 0.7f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(names[c.role]) + " " + std::to_string(c.value));
        set(c.role, c.value);
        EXPECT_EQ(vis->mRepaintRequests, c.requests);
    }
    EXPECT_EQ(vis->mLoopMode, 2);
    EXPECT_TRUE(vis->mReverse);
    EXPECT_FLOAT_EQ(vis->mLoopFade, 0.5f);
    EXPECT_FLOAT_EQ(vis->mTrimStop, 0.7f);
    EXPECT_FLOAT_EQ(vis->X(0.5f), 100.0f);
}

// The elements: the memory found by index (none for an unknown one), the
// slot read from "listen-slot", the attributes; the visualizer's parameters
// matched by name.
TEST_F(SampleViewerTest, TheBuilderMakesTheViewers)
{
    NewSampleBuilder();
    builder->GetShared().mNumericConstants["SECOND"] = 1;
    ASSERT_TRUE(BuildWithMemory(
        "<sampleviewer title=\"filled\" memory-index=\"3\" listen-slot=\"SECOND\" curve-color=\"ff20c0ff\" "
        "hover-curve-color=\"ffffffff\" w=\"100\" h=\"40\"/>"
        "<discretesampleviewer title=\"bars\" memory-index=\"9\" listen-slot=\"all\" bar-width=\"3\" "
        "bar-padding=\"1\" w=\"100\" h=\"40\"/>"))
        << Error();
    auto* filled = As<SampleViewer>("filled");
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetMemory(), Memory());
    EXPECT_EQ(filled->GetListenedSlot(), 1u);
    EXPECT_EQ(filled->GetCurveColour().GetNormalColour().getARGB(), 0xff20c0ffu);
    ASSERT_TRUE(filled->GetCurveColour().HasHover());
    EXPECT_EQ(filled->GetCurveColour().GetHoverColour().getARGB(), 0xffffffffu);
    EXPECT_EQ(filled->GetCurveColour().GetColour().getARGB(), 0xff20c0ffu);
    EXPECT_TRUE(filled->IsOpenGLRendered());
    // The live attribute editing reaches the colours, disabled one included.
    const auto& table = filled->GetAttributeDescriptions();
    EXPECT_EQ(table.name, "sampleviewer");
    EXPECT_NE(table.descriptions.count("bg-color") + table.descriptions.count("x"), 0u);  // the base's
    AttributesHolder::FindAttributeDescription(table, "curve-color").setter(*filled, juce::Colour(0xff102030u));
    EXPECT_EQ(filled->GetCurveColour().GetColour().getARGB(), 0xff102030u);
    EXPECT_EQ(filled->GetAttribute("curve-color").GetColour(), juce::Colour(0xff102030u));
    EXPECT_FALSE(filled->GetCurveColour().HasDisabled());
    filled->SetAttribute("disable-curve-color", juce::Colour(0xff404040u));
    filled->setEnabled(false);
    EXPECT_EQ(filled->GetCurveColour().GetColour().getARGB(), 0xff404040u);
    filled->setEnabled(true);
    auto* bars = As<DiscreteSampleViewer>("bars");
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->GetMemory(), nullptr);
    EXPECT_FLOAT_EQ(bars->GetBarWidth(), 3.0f);
    EXPECT_FLOAT_EQ(bars->GetBarGap(), 1.0f);
    EXPECT_EQ(bars->GetCurveColour().GetColour().getARGB(), 0xffffffffu);
    bars->ComputeColumns();
    EXPECT_TRUE(bars->GetVertices().empty());

    struct Case
    {
        std::string element;
        std::string expected;
    };
    const Case cases[] = {
        {"<sampleviewer title=\"v\" memory-index=\"3\"/>", "listen-slot"},
        {"<sampleviewer title=\"v\" listen-slot=\"0\"/>", "memory-index"},
        {"<creative-sampler-visualizer title=\"v\" memory-index=\"3\" listen-slot=\"0\">"
         "<multiple_params param=\"path 1\" title=\"speed\"/></creative-sampler-visualizer>",
         "unsupported parameter speed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        NewSampleBuilder();
        EXPECT_FALSE(BuildWithMemory(c.element));
        EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
    }
}

// A connection of the GUI description: a viewer's "ZoomChanged" drives
// another one's "NewZoom", limited to the sample as the slot limits it.
TEST_F(SampleViewerTest, AConnectionCarriesTheZoomFromOneViewerToAnother)
{
    NewSampleBuilder();
    AddPathParam(10, "path 1");
    AddPathParam(11, "path 2");
    AddPathParam(12, "path 3");
    const std::string gui = MemoryGui("<sampleviewer title=\"a\" memory-index=\"3\" listen-slot=\"0\" w=\"100\" h=\"40\"/>"
                                      "<discretesampleviewer title=\"b\" memory-index=\"3\" listen-slot=\"1\" "
                                      "w=\"100\" h=\"40\"/>");
    ASSERT_TRUE(Build(gui.substr(0, gui.rfind("</rootnode>")) +
                      "<actions><connect src=\"a\" signal=\"ZoomChanged\" dest=\"b\" slot=\"NewZoom\"/></actions>"
                      "</rootnode>"))
        << Error();
    auto* a = As<SampleViewer>("a");
    auto* b = As<DiscreteSampleViewer>("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->SetZoom(0.5, 0.25);
    SetPath(10, File("ramp.wav"));  // a's slot: a reports the whole sample
    EXPECT_DOUBLE_EQ(b->GetZoomStart(), 0.0);
    EXPECT_DOUBLE_EQ(b->GetZoomEnd(), 1.0);
}

}  // namespace
}  // namespace SampleTest
