// The function editor as the UI builder makes it ("paramdata-functioneditor"),
// its function kept in a data parameter: records stored and refused, the
// modes, sustain and loop, gestures, menus, keys, slots, the draw mode, the
// grid and the playback feedback. The editor is 340 x 120 with points of 20
// pixels: margin 10, inner area 320 x 100.
#include <gtest/gtest.h>

#include "FunctionTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "testsupport/Artefacts.h"

#include <cstdint>
#include <filesystem>

namespace FunctionTest {
namespace {

// The two attribute sets differ in edge-continuity. At 1 the last segment runs on into the next
// period and back to the first point, so a single point is a complete function. At 0 the function
// needs its two end points, at x 0 and 1, and the segment after the last point is hidden.
constexpr const char* kWrapping = R"(point-size="20" segment-handle-size="10" edge-continuity="1")";
constexpr const char* kOpenEnded = R"(point-size="20" segment-handle-size="10" edge-continuity="0")";

// These turn normalized positions into pixels of the 340 x 120 editor and do not fit another size.
// Pixel rows grow downwards, so the level is flipped: nx 0.4 gives 138, ny 0.9 gives 20, ny 0
// gives 110.
float PixelX(float nx) { return 320.0f * nx + 10.0f; }
float PixelY(float ny) { return 100.0f * (1.0f - ny) + 10.0f; }

// The items of the menus the editor shows: (id, text), and the id to pick.
struct MenuSpy
{
    // The callback captures this, so a spy has to stay where it was constructed. The runner is
    // initialised before choice, which is harmless because the callback reads choice when a menu
    // is shown, not during construction. The default pick 0 stands for a menu closed without a
    // choice.
    explicit MenuSpy(int pick = 0)
        : runner([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
              // Cleared on each showing, so items describes the latest menu while shown counts
              // them all.
              items.clear();
              // The second argument makes the iterator walk into submenus too, so nested entries
              // end up in the same flat list as the top level.
              for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
                  const auto& item = it.getItem();
                  // Separators and section headings carry id 0 in JUCE and are left out, so
                  // indexes into items count selectable entries.
                  if (item.itemID != 0)
                      items.emplace_back(item.itemID, item.text.toStdString());
              }
              ++shown;
              return choice;
          }),
          choice(pick)
    {
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& i : items)
            t.push_back(i.second);
        return t;
    }
    ScopedMenuRunner runner;
    int choice;
    int shown = 0;
    std::vector<std::pair<int, std::string>> items;
};

class FunctionEditorTest : public EditorFixture
{
protected:
    // Both helpers return borrowed pointers into the editor's current points. Fetch them again
    // after an operation that adds, removes or rebuilds points, because index and component may no
    // longer belong together.
    DraggablePoint* PointAt(std::size_t i) { return editor->GetPoints()[i].point.get(); }
    // Segment i starts at point i. The segment of the last point is therefore the wrap segment,
    // which leads on to the first point of the next period.
    BendableSegment* SegmentAt(std::size_t i) { return editor->GetPoints()[i].segment.get(); }
    void RightPress(DraggablePoint* p)
    {
        // The event is handed straight to the point, without going through hit testing. Its
        // arguments are the current position and then the press position, both relative to the
        // component.
        p->mouseDown(Event(*p, 5, 5, 5, 5, juce::ModifierKeys::rightButtonModifier));
    }
};

// ---- the record ----

TEST_F(FunctionEditorTest, ACountOfZeroRebuildsTheDefaultFunctionAndWritesItBack)
{
    // Expected triplets are x, level and curve, where curve 0.5 is a straight segment. A wrapping
    // function gets one point in the middle at reset-value, an open-ended one gets both ends at
    // reset-value. With midi-curve the default rises from 0 to 1 and the reset-value of 0.7 has no
    // effect.
    struct Case
    {
        std::string attributes;
        std::vector<std::array<float, 3>> expected;
    } cases[] = {
        {std::string(kWrapping) + R"( reset-value="0")", {{0.5f, 0.0f, 0.5f}}},
        {std::string(kWrapping) + R"( reset-value="0.25")", {{0.5f, 0.25f, 0.5f}}},
        {std::string(kOpenEnded) + R"( reset-value="0.5")", {{0.0f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f}}},
        {std::string(kOpenEnded) + R"( reset-value="0.7" midi-curve="1")", {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The test framework has already run SetUp once. Calling it again here, with TearDown at
        // the end of the loop body, gives each case its own fixture, so the write count of 1 below
        // is not a sum over earlier cases.
        SetUp();
        ASSERT_NE(Make(c.attributes, AllParams()), nullptr);
        // All bytes zero means a count of zero. This is the one kind of accepted record that the
        // editor answers with a write, so that the parameter holds the same function as the
        // display.
        Load(std::vector<uint8_t>(FunctionData::kRecordSize, 0));
        ASSERT_EQ(Data().writes.size(), 1u);
        EXPECT_EQ(Data().writes.back().size(), FunctionData::kRecordSize);
        const FunctionData written = LastWrite();
        ASSERT_EQ(written.count, c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(written.points[i].nx, c.expected[i][0]) << i;
            EXPECT_FLOAT_EQ(written.points[i].ny, c.expected[i][1]) << i;
            EXPECT_FLOAT_EQ(written.points[i].curve, c.expected[i][2]) << i;
        }
        EXPECT_EQ(editor->GetPoints().size(), c.expected.size());
        TearDown();
    }
}

// Loading must not echo a write. If it did, showing a preset would already change the data
// parameter that the preset has just set.
TEST_F(FunctionEditorTest, ARecordFromAPresetIsShownAndNotWrittenBack)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.1f, 0.2f, 0.5f}, {0.4f, 0.9f, 0.25f}, {0.8f, 0.3f, 0.75f}}));
    EXPECT_TRUE(Data().writes.empty());
    const FunctionPoints& p = editor->GetPoints();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[1].nx, 0.4f);
    EXPECT_FLOAT_EQ(p[1].ny, 0.9f);
    // Tension runs from -1000 to 1000 and is stored as a curve from 0 to 1, so tension = (curve -
    // 0.5) * 2000. Here 0.25 gives -500, and 0.75 on the next point gives 500.
    EXPECT_FLOAT_EQ(p[1].Tension(), -500.0f);
    EXPECT_FLOAT_EQ(p[2].Tension(), 500.0f);
    // x = 320 * 0.4 + 10 = 138 and y = 100 * (1 - 0.9) + 10 = 20.
    EXPECT_EQ(p[1].point->GetCentre(), juce::Point<int>(138, 20));
    EXPECT_TRUE(p[1].point->isVisible());
    EXPECT_EQ(p[1].point->getParentComponent(), editor->GetPointsContainer());
}

// Refusing is all or nothing: the old points stay, nothing is written back, the counter goes up by
// one and one line is logged.
TEST_F(FunctionEditorTest, RecordsWithTooManyPointsOrTooFewBytesAreRefusedAndTheFunctionStays)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.1f, 0.2f, 0.5f}, {0.4f, 0.9f, 0.5f}, {0.8f, 0.3f, 0.5f}}));
    const auto before = Positions(editor->GetPoints());
    const auto withCount = [](uint32_t count, std::size_t size) {
        std::vector<uint8_t> bytes(size, 0);
        // The count is stored with its lowest byte first: 73 becomes 49 00 00 00 in hexadecimal.
        // The test on size lets the lambda also build records too short to hold a count.
        for (std::size_t i = 0; i < 4 && i < size; ++i)
            bytes[i] = static_cast<uint8_t>(count >> (8 * i));
        // Four such bytes read as a float of about 0.747, inside the range of a position, level or
        // curve. The refusal therefore has to come from the count and not from the values.
        for (std::size_t i = 4; i < size; ++i)
            bytes[i] = 0x3F;  // plausible floats
        return bytes;
    };
    struct Case
    {
        const char* what;
        // A record is a 4-byte count followed by triplets of 12 bytes, so 868 bytes hold 72
        // points. The 1024-byte case has room for the 880 bytes that 73 points need and shows that
        // the count itself is limited. Five points need 64 bytes and get 52. Three bytes cannot
        // even hold the count.
        std::vector<uint8_t> bytes;
    } cases[] = {{"count 73", withCount(73, 868)},
                 {"count 73 in more bytes", withCount(73, 1024)},
                 {"count beyond all", withCount(0xFFFFFFFFu, 868)},
                 {"five points in four triplets", withCount(5, 4 + 12 * 4)},
                 {"no count", withCount(1, 3)},
                 {"nothing", {}}};
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the log count at exactly 1. The refusal counter
        // belongs to the editor, which lives through the whole loop, and is therefore compared
        // with a running total.
        WidgetTest::LogCapture log({"gui"});
        Load(c.bytes);
        EXPECT_EQ(editor->GetRefusedRecordCount(), ++refused);
        EXPECT_EQ(Positions(editor->GetPoints()), before);
        EXPECT_TRUE(Data().writes.empty());
        EXPECT_EQ(log.Count("function record refused"), 1);
    }
    // a record that is short but holds its count is a record
    Load(withCount(0, 4));
    // The four-byte record has count 0, so it takes the path of the default function: one point
    // for a wrapping editor, and one write, the first of this test.
    EXPECT_EQ(editor->GetPoints().size(), 1u);
    EXPECT_EQ(LastWrite().count, 1u);
}

TEST_F(FunctionEditorTest, AStraightRisingRecordIsOneLineWithTheWrapSegmentHidden)
{
    ASSERT_NE(Make(kOpenEnded, AllParams()), nullptr);
    Load(Record({{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    // (x, H - y): from the bottom left to the top right of the inner area
    EXPECT_EQ(editor->GetPublishedPolyline(), (std::vector<float>{10, 10, 330, 110}));
    EXPECT_TRUE(SegmentAt(0)->isVisible());
    EXPECT_FALSE(SegmentAt(1)->isVisible());
    // the curve is sampled again only after the model changed
    const uint64_t builds = editor->GetPolylineBuildCount();
    editor->GetPublishedPolyline();
    SetValue(kPhase, 0.5f);
    SetIndex(kSegment, 1);
    editor->GetPublishedPolyline();
    EXPECT_EQ(editor->GetPolylineBuildCount(), builds);
    editor->MirrorVertical();
    // Mirroring turns the levels 0 and 1 into 1 and 0, so the published heights 10 and 110 change
    // places while the x values stay.
    EXPECT_EQ(editor->GetPublishedPolyline(), (std::vector<float>{10, 110, 330, 10}));
    EXPECT_EQ(editor->GetPolylineBuildCount(), builds + 1);
}

TEST_F(FunctionEditorTest, TheTensionModeParameterReshapesTheCurveAndMovesTheHandles)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    // a slight bend: tension 2 of 1000
    Load(Record({{0.25f, 0.0f, 0.501f}, {0.75f, 1.0f, 0.5f}}));
    // Taken before the mode changes, because the last check wants exactly this curve back. The
    // mode affects how a stored tension is drawn and leaves the tension itself alone.
    const std::vector<float> before = editor->GetPublishedPolyline();
    const int handleBefore = SegmentAt(0)->getBounds().getCentreY();
    SetIndex(kTension, 1);
    const std::vector<float> after = editor->GetPublishedPolyline();
    EXPECT_NE(after, before);
    // the cosine-power curve half way: g = (1 - cos(pi 0.5^k)) / 2
    const float k = (std::exp(1.5f * 2.0f / 1000.0f) - 1.0f) * 1000.0f * 0.2872169f + 1.0f;
    const float g = (1.0f - std::cos(3.1415927f * std::pow(0.5f, k))) / 2.0f;
    EXPECT_NEAR(SegmentAt(0)->getBounds().getCentreY(), PixelY(g), 1.0f);
    EXPECT_GT(std::abs(SegmentAt(0)->getBounds().getCentreY() - handleBefore), 3);
    // the straight wrap segment is a raised cosine now: its middle level is
    // still half way
    EXPECT_NEAR(SegmentAt(1)->getBounds().getCentreY(), PixelY(0.5f), 1.0f);
    SetIndex(kTension, 0);
    EXPECT_EQ(editor->GetPublishedPolyline(), before);
}

TEST_F(FunctionEditorTest, BendingASegmentStoresItsNormalizedCurve)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.2f, 0.2f, 0.5f}, {0.6f, 0.8f, 0.5f}}));
    // a double click restores the segment's default bend: here -500
    BendableSegment* s = SegmentAt(0);
    s->mDefaultCurve = -500.0f;
    s->mouseDoubleClick(Event(*s, 5, 5, 5, 5, {}, 2));
    // (1000 - 500) * 0.5 / 1000 = 0.25. The second point is checked as well, to show that bending
    // one segment leaves its neighbour's curve alone.
    EXPECT_FLOAT_EQ(LastWrite().points[0].curve, 0.25f);
    EXPECT_FLOAT_EQ(LastWrite().points[1].curve, 0.5f);
    // a drag bends it through the segment and stores what it became
    s->mouseDown(Event(*s, 5, 5, 5, 5));
    // A drag of 50 pixels upwards. The resulting tension is read back from the segment instead of
    // being predicted, so the test pins the conversion to the stored curve and not the mouse
    // sensitivity.
    s->mouseDrag(Event(*s, 5, -45, 5, 5));
    s->mouseUp(Event(*s, 5, -45, 5, 5));
    const float t = s->mCurve;
    EXPECT_NE(t, -500.0f);
    EXPECT_FLOAT_EQ(LastWrite().points[0].curve, (1000.0f + t) * 0.5f / 1000.0f);
    // the owner's range holds the tension
    s->mDefaultCurve = -5000.0f;
    s->mouseDoubleClick(Event(*s, 5, 5, 5, 5, {}, 2));
    // -5000 lies outside the range and is held at -1000, which is stored as (1000 - 1000) * 0.5 /
    // 1000 = 0.
    EXPECT_FLOAT_EQ(LastWrite().points[0].curve, 0.0f);
}

// Each drag event is written at once, so the sound follows the mouse. The press and the release
// add no write of their own, hence exactly three writes for three steps.
TEST_F(FunctionEditorTest, DraggingAPointSendsAWholeRecordOnEveryStep)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.1f, 0.2f, 0.5f}, {0.4f, 0.5f, 0.5f}, {0.8f, 0.3f, 0.5f}}));
    DraggablePoint* p = PointAt(1);
    // Half the width is the centre of the point. Grabbing it there keeps the offset between mouse
    // and point out of the expected positions.
    const float down = static_cast<float>(p->getWidth() / 2);
    p->mouseDown(Event(*p, down, down, down, down));
    EXPECT_TRUE(Data().writes.empty());
    for (int step = 1; step <= 3; ++step)
        p->mouseDrag(Event(*p, down + 10.0f * static_cast<float>(step), down - 5.0f * static_cast<float>(step), down,
                           down));
    p->mouseUp(Event(*p, down + 30, down - 15, down, down));
    ASSERT_EQ(Data().writes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Data().writes[i].size(), FunctionData::kRecordSize);
        const auto r = FunctionData::Decode(Data().writes[i].data(), Data().writes[i].size());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->count, 3u);
        // The offset counts from the press and does not add up over the steps, although the point
        // itself has moved in between. From pixel 138 the steps give x 138, 148 and 158 of 320
        // within the inner area, that is 0.43125, 0.4625 and 0.49375.
        EXPECT_FLOAT_EQ(r->points[1].nx, (PixelX(0.4f) + 10.0f * static_cast<float>(i + 1) - 10.0f) / 320.0f);
        EXPECT_FLOAT_EQ(r->points[2].nx, 0.8f);
    }
    // the point does not pass its neighbour
    p->mouseDown(Event(*p, down, down, down, down));
    p->mouseDrag(Event(*p, down + 300, down, down, down));
    // 300 pixels would carry the point well beyond the right edge. It stops at the x of the next
    // point, and sharing that x is allowed.
    EXPECT_FLOAT_EQ(LastWrite().points[1].nx, 0.8f);
}

// ---- modes, sustain and loop ----

TEST_F(FunctionEditorTest, TheEnvelopeModesNeedTheirMarkerParameters)
{
    // Enough for the envelope mode, which needs the sustain marker, but not for the loopable mode,
    // which needs the loop start as well. The same string therefore serves a failing and a passing
    // case.
    const std::string sustainOnly = R"(<multiple_params title="sustain-point" param="Sustain"/>)"
                                    R"(<multiple_params title="function-data" param="FnData"/>)";
    struct Case
    {
        std::string params;
        int mode;
        std::string error;
    } cases[] = {
        {R"(<multiple_params title="function-data" param="FnData"/>)", 1,
         "[FunctionEditor] Must declare parameter sustain-point to use the envelope mode"},
        {sustainOnly, 2,
         "[FunctionEditor] Must declare parameters sustain-point and loopstart-point to use the loopable envelope "
         "mode"},
        {sustainOnly, 1, "no error"},
        {AllParams(), 2, "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetUp();
        ASSERT_NE(Make(kWrapping, c.params), nullptr);
        const std::string error =
            WidgetTest::ErrorOf([&] { editor->Invoke<void(int)>("SetFunctionMode", c.mode); });
        // Only the start of the message is compared, so text appended to the error does not
        // matter. "no error" is what the helper returns when the call goes through.
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
        // A refused mode leaves the editor in mode 0 instead of half switched.
        EXPECT_EQ(editor->GetFunctionMode(), c.error == "no error" ? c.mode : 0);
        TearDown();
    }
}

TEST_F(FunctionEditorTest, ConfigurationErrorsFailTheBuild)
{
    // The cases depend on the order of the checks: with stereo feedback the additional phase is
    // looked up first, and once it is declared the missing segment index is reported.
    struct Case
    {
        std::string attributes;
        std::string params;
        std::string error;
    } cases[] = {
        {R"(stereo-feedback="1")", AllParams(), "Mandatory param feedback-phase-additional not found"},
        {R"(stereo-feedback="1")",
         AllParams() + R"(<multiple_params title="feedback-phase-additional" param="Phase2"/>)",
         "Mandatory param feedback-next-segment-index-additional not found"},
        {R"(feedback-type="zigzag")", AllParams(), "[FunctionEditor] Unknown feedback type zigzag"},
        {R"(points-limit="73")", AllParams(), "points-limit 73"},
        {"", R"(<multiple_params title="function-data" param="PresetPath"/>)", "function-data must be a data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        SetUp();
        // The markup is written out here because the build is expected to fail. The editor is
        // checked through the result of Build and its error text, and no editor pointer is needed.
        const std::string gui = "<rootnode><components><paramdata-functioneditor title=\"fe\" x=\"0\" y=\"0\" "
                                "w=\"340\" h=\"120\" " +
                                c.attributes + ">" + c.params + "</paramdata-functioneditor></components></rootnode>";
        EXPECT_FALSE(Build(gui));
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        TearDown();
    }
}

// The markers are indexes into the point list but belong to points. Whatever inserts, removes or
// reorders points has to move the indexes along and write the parameters again.
TEST_F(FunctionEditorTest, SustainAndLoopStartFollowTheirPointsAndSwapWhenTheLoopWouldTurnOver)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.1f, 0.2f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.5f, 0.3f, 0.5f}, {0.7f, 0.6f, 0.5f}, {0.9f, 0.1f, 0.5f}}));
    editor->SetFunctionMode(FunctionEditor::kLoopable);
    // Set the sustain first. A loop start placed after the current sustain makes the two change
    // roles, as the step with point 4 shows, so the reverse order could end with other indexes.
    editor->SetSustainPoint(2);
    editor->SetLoopStartPoint(1);
    EXPECT_EQ(editor->GetSustainIndex(), 2);
    EXPECT_EQ(editor->GetLoopStartIndex(), 1);
    // A marker parameter holds index / (point limit - 1). This editor divides by 31, while the
    // draw mode test with points-limit 64 divides by 63.
    EXPECT_FLOAT_EQ(Builder().params.at(kSustain).value, 2.0f / 31.0f);
    // the sustain and loop-start points wear the specific colour
    EXPECT_EQ(PointAt(2)->mColour, 0xFF7FFF00u);
    EXPECT_EQ(PointAt(1)->mColour, 0xFF7FFF00u);
    EXPECT_EQ(PointAt(0)->mColour, 0xFFFFFFFFu);

    // a loop start after the sustain: the sustain moves there, the loop
    // starts at the old sustain
    editor->SetLoopStartPoint(4);
    EXPECT_EQ(editor->GetSustainIndex(), 4);
    EXPECT_EQ(editor->GetLoopStartIndex(), 2);
    EXPECT_FLOAT_EQ(Builder().params.at(kLoop).value, 2.0f / 31.0f);

    // a point added before them keeps both on their points
    editor->AddPointAt(PixelX(0.05f), PixelY(0.5f));
    EXPECT_EQ(editor->GetSustainIndex(), 5);
    EXPECT_EQ(editor->GetLoopStartIndex(), 3);
    EXPECT_FLOAT_EQ(editor->GetPoints()[5].nx, 0.9f);
    // removing one before them too
    editor->RemovePoint(0);
    EXPECT_EQ(editor->GetSustainIndex(), 4);
    EXPECT_EQ(editor->GetLoopStartIndex(), 2);
    EXPECT_FLOAT_EQ(editor->GetPoints()[4].nx, 0.9f);

    // the host moves them
    SetIndex(kSustain, 3);
    EXPECT_EQ(editor->GetSustainIndex(), 3);
    EXPECT_EQ(PointAt(3)->mColour, 0xFF7FFF00u);
    EXPECT_EQ(PointAt(4)->mColour, 0xFFFFFFFFu);
}

TEST_F(FunctionEditorTest, ThePointMenuOffersWhatTheModeAndThePlaceOfThePointAllow)
{
    ASSERT_NE(Make(kOpenEnded, AllParams()), nullptr);
    Load(Record({{0.0f, 0.2f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.5f, 0.3f, 0.5f}, {0.7f, 0.6f, 0.5f}, {1.0f, 0.1f, 0.5f}}));
    editor->SetFunctionMode(FunctionEditor::kLoopable);
    editor->SetSustainPoint(3);
    editor->SetLoopStartPoint(1);
    // Both ends lack "Delete point" because an open-ended function must keep them. The first point
    // cannot end a loop and the last cannot start one. Points that already carry a marker still
    // offer it, as 1 and 3 show.
    struct Case
    {
        std::size_t point;
        std::vector<std::string> texts;
    } cases[] = {
        {0, {"Set loop start"}},  // an end point of a function that does not wrap
        {1, {"Delete point", "Set loop start", "Set loop end"}},
        {2, {"Delete point", "Set loop start", "Set loop end"}},
        {3, {"Delete point", "Set loop start", "Set loop end"}},
        {4, {"Set loop end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        // This spy picks nothing, so the function and its markers are the same for each point of
        // the loop.
        MenuSpy menu;
        RightPress(PointAt(c.point));
        EXPECT_EQ(menu.shown, 1);
        EXPECT_EQ(menu.Texts(), c.texts);
    }
    editor->SetFunctionMode(FunctionEditor::kEnvelope);
    {
        // Id 4 is "Set sustain", and id 1 in the next block is "Delete point". The second block
        // builds on the first: with the sustain on point 2, deleting point 1 moves that point, and
        // the sustain with it, to index 1.
        MenuSpy menu(4);
        RightPress(PointAt(2));
        EXPECT_EQ(menu.Texts(), (std::vector<std::string>{"Delete point", "Set sustain"}));
        EXPECT_EQ(editor->GetSustainIndex(), 2);
    }
    {
        MenuSpy menu(1);
        RightPress(PointAt(1));
        EXPECT_EQ(editor->GetPoints().size(), 4u);
        EXPECT_EQ(editor->GetSustainIndex(), 1);  // still on its point
    }
}

TEST_F(FunctionEditorTest, TheEndPinStopsOnePointAfterTheLoopStartUnlessEmptyLoopsAreAllowed)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        SetUp();
        ASSERT_NE(Make(std::string(kWrapping) + (empty ? R"( support-empty-loop="1")" : ""), AllParams()), nullptr);
        Load(Record({{0.1f, 0.2f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.5f, 0.3f, 0.5f}, {0.7f, 0.6f, 0.5f},
                     {0.9f, 0.1f, 0.5f}}));
        editor->SetFunctionMode(FunctionEditor::kLoopable);
        // In pixels the points are at 42, 106, 170, 234 and 298, with the loop from point 1 to
        // point 3. Pin 0 stands for the loop start and pin 1 for the sustain, which ends the loop.
        editor->SetSustainPoint(3);
        editor->SetLoopStartPoint(1);
        EXPECT_TRUE(editor->GetPin(0)->isVisible());
        editor->PinPressed(1);
        editor->PinDragged(1, {0, 10});  // far to the left
        EXPECT_EQ(editor->GetSustainIndex(), empty ? 1 : 2);
        editor->PinDragged(1, {400, 10});  // far to the right: not the last point
        EXPECT_EQ(editor->GetSustainIndex(), 3);
        editor->PinReleased(1);
        editor->PinDragged(1, {0, 10});  // not active any more
        EXPECT_EQ(editor->GetSustainIndex(), 3);
        editor->PinPressed(0);
        editor->PinDragged(0, {330, 10});
        // The same rule seen from the other side: the loop start stops one point before the
        // sustain at 3, or on it when an empty loop is allowed.
        EXPECT_EQ(editor->GetLoopStartIndex(), empty ? 3 : 2);
        editor->PinReleased(0);
        // through the pin component itself: dragged 200 pixels to the left
        editor->SetLoopStartPoint(0);
        ASSERT_EQ(editor->GetSustainIndex(), 3);
        LooperPin* end = editor->GetPin(1);
        const float c = static_cast<float>(end->getWidth()) / 2.0f;
        end->mouseDown(Event(*end, c, c, c, c));
        end->mouseDrag(Event(*end, c - 200.0f, c, c, c));
        end->mouseUp(Event(*end, c - 200.0f, c, c, c));
        EXPECT_EQ(editor->GetSustainIndex(), empty ? 0 : 1);
        // The end pin hangs to the left of its point, with its right edge on it, and snaps there
        // after the drag instead of staying where the mouse let go.
        EXPECT_EQ(end->getRight(), static_cast<int>(editor->GetPoints()[static_cast<std::size_t>(
                                       editor->GetSustainIndex())].x));
        TearDown();
    }
}

// A disabled editor ignores its pins' presses and drags: the loop keeps its
// points and their parameters are not written; a release still ends the gesture, so the
// pins work again once the editor is enabled.
TEST_F(FunctionEditorTest, ADisabledEditorsPinsMoveNoLoopPoint)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.1f, 0.2f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.5f, 0.3f, 0.5f}, {0.7f, 0.6f, 0.5f},
                 {0.9f, 0.1f, 0.5f}}));
    editor->SetFunctionMode(FunctionEditor::kLoopable);
    editor->SetSustainPoint(3);
    editor->SetLoopStartPoint(1);
    // The parameters are compared with these exact values, because an index that stays put would
    // not reveal a parameter written in passing.
    const float sustain = Builder().params.at(kSustain).value, loop = Builder().params.at(kLoop).value;
    const auto drag = [this](int pin, float dx) {
        LooperPin* p = editor->GetPin(pin);
        const float c = static_cast<float>(p->getWidth()) / 2.0f;
        p->mouseDown(Event(*p, c, c, c, c));
        p->mouseDrag(Event(*p, c + dx, c, c, c));
        p->mouseUp(Event(*p, c + dx, c, c, c));
    };
    editor->setEnabled(false);
    struct Case
    {
        int pin;
        float dx;
    };
    // These drags are long enough to move a marker in an enabled editor. The release at the end of
    // each is also sent to the disabled editor.
    for (const Case c : {Case{0, 200.0f}, Case{1, -200.0f}, Case{1, 200.0f}}) {
        SCOPED_TRACE(std::to_string(c.pin) + " by " + std::to_string(c.dx));
        drag(c.pin, c.dx);
        EXPECT_EQ(editor->GetLoopStartIndex(), 1);
        EXPECT_EQ(editor->GetSustainIndex(), 3);
        EXPECT_EQ(Builder().params.at(kSustain).value, sustain);
        EXPECT_EQ(Builder().params.at(kLoop).value, loop);
    }
    // Held while the editor is disabled: the release frees the pin.
    LooperPin* start = editor->GetPin(0);
    const float c = static_cast<float>(start->getWidth()) / 2.0f;
    editor->setEnabled(true);
    start->mouseDown(Event(*start, c, c, c, c));
    // Disabled between press and release, so the release arrives while the editor ignores presses
    // and drags. It still has to clear the held state.
    editor->setEnabled(false);
    start->mouseUp(Event(*start, c, c, c, c));
    editor->setEnabled(true);
    drag(1, -200.0f);
    // 200 pixels to the left would reach point 0, but the loop start is at 1 and empty loops are
    // off, so the sustain stops at 2.
    EXPECT_EQ(editor->GetSustainIndex(), 2);
    EXPECT_FLOAT_EQ(Builder().params.at(kSustain).value, 2.0f / 31.0f);
}

// ---- whole-function operations ----

TEST_F(FunctionEditorTest, DoubleCurveDoesNothingBeyondHalfThePointLimit)
{
    // Doubling 16 points gives exactly the limit of 32 and is carried out. 17 would need 34, so
    // the call changes nothing and writes nothing, instead of cutting the copy short.
    for (const std::size_t count : {16u, 17u}) {
        SCOPED_TRACE(count);
        SetUp();
        ASSERT_NE(Make(std::string(kWrapping) + R"( points-limit="32")", AllParams()), nullptr);
        std::vector<std::array<float, 3>> t;
        // Dividing by count keeps the last x below 1, at 0.9375 for 16 points, and the alternating
        // levels give a shape in which each point matters.
        for (std::size_t i = 0; i < count; ++i)
            t.push_back({static_cast<float>(i) / static_cast<float>(count), (i % 2) ? 1.0f : 0.0f, 0.5f});
        Load(Record(t));
        editor->Invoke<void()>("DoubleCurve");
        EXPECT_EQ(editor->GetPoints().size(), count == 16 ? 32u : 17u);
        EXPECT_EQ(Data().writes.size(), count == 16 ? 1u : 0u);
        TearDown();
    }
}

TEST_F(FunctionEditorTest, TheShiftSlotMovesAWrappingFunctionAndItsMarkersAndIsAbsentOtherwise)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    SetIndex(kHGrid, 12);  // 16 columns
    EXPECT_EQ(editor->GetColumns(), 16u);
    Load(Record({{0.3f, 0.2f, 0.5f}, {0.95f, 0.8f, 0.5f}}));
    editor->SetFunctionMode(FunctionEditor::kEnvelope);
    editor->SetSustainPoint(1);
    // One step is one column, 1/16 = 0.0625. The point at 0.95 goes to 1.0125 and comes back in at
    // 0.0125, the one at 0.3 goes to 0.3625. The wrapped point is now first in the list, so the
    // sustain index changes from 1 to 0 although the sustain stays on its point.
    EXPECT_TRUE(editor->Invoke<void(int)>("Shift", 1));
    ASSERT_EQ(editor->GetPoints().size(), 2u);
    EXPECT_NEAR(editor->GetPoints()[0].nx, 0.0125f, 1e-6f);
    EXPECT_EQ(editor->GetSustainIndex(), 0);  // still on the point that wrapped
    EXPECT_FLOAT_EQ(Builder().params.at(kSustain).value, 0.0f);  // and the engine is told
    EXPECT_NEAR(LastWrite().points[1].nx, 0.3625f, 1e-6f);
    // reloading the stored record keeps the sustain on that point
    Load(LastWrite());
    EXPECT_EQ(editor->GetSustainIndex(), 0);
    EXPECT_TRUE(editor->Invoke<void(int)>("Shift", -1));
    EXPECT_NEAR(editor->GetPoints()[1].nx, 0.95f, 1e-6f);
    EXPECT_EQ(editor->GetSustainIndex(), 1);
    EXPECT_FLOAT_EQ(Builder().params.at(kSustain).value, 1.0f / 31.0f);

    SetUp();
    ASSERT_NE(Make(kOpenEnded, AllParams()), nullptr);
    // Invoke reports whether the slot exists. Shifting would move the fixed ends of an open-ended
    // function, so that editor does not offer it, and the call returns false instead of doing
    // nothing quietly.
    EXPECT_FALSE(editor->Invoke<void(int)>("Shift", 1));
}

TEST_F(FunctionEditorTest, EndPointsOfAFunctionThatDoesNotWrapSurviveEveryWayOfDeleting)
{
    ASSERT_NE(Make(kOpenEnded, AllParams()), nullptr);
    Load(Record({{0.0f, 0.2f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 0.1f, 0.5f}}));
    // double-click
    DraggablePoint* first = PointAt(0);
    first->mouseDoubleClick(Event(*first, 5, 5, 5, 5, {}, 2));
    EXPECT_EQ(editor->GetPoints().size(), 3u);
    // the key, with both ends and the middle selected
    for (std::size_t i : {0u, 1u, 2u}) {
        DraggablePoint* p = PointAt(i);
        // Ctrl adds to the selection, so the three presses gather three points instead of
        // replacing one another.
        p->mouseDown(Event(*p, 5, 5, 5, 5, juce::ModifierKeys::ctrlModifier));
        p->mouseUp(Event(*p, 5, 5, 5, 5, juce::ModifierKeys::ctrlModifier));
    }
    ASSERT_EQ(editor->GetPointSelection().size(), 3u);
    // The key counts as handled because the middle point went, even though both ends were selected
    // and stayed. With nothing selected the next call returns false, which leaves the key to other
    // components.
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    ASSERT_EQ(editor->GetPoints().size(), 2u);
    EXPECT_FLOAT_EQ(editor->GetPoints()[0].nx, 0.0f);
    EXPECT_FLOAT_EQ(editor->GetPoints()[1].nx, 1.0f);
    EXPECT_TRUE(editor->GetPointSelection().empty());
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));  // nothing selected
    // the menu
    editor->RemovePoint(0);
    editor->RemovePoint(1);
    EXPECT_EQ(editor->GetPoints().size(), 2u);

    // a wrapping function that loses its only point gets the default one
    SetUp();
    ASSERT_NE(Make(std::string(kWrapping) + R"( reset-value="0.5")", AllParams()), nullptr);
    Load(Record({{0.2f, 0.9f, 0.5f}}));
    // The last point of a wrapping function may be deleted, but the list does not stay empty: the
    // default point at x 0.5 with the reset-value of 0.5 takes its place.
    PointAt(0)->mouseDoubleClick(Event(*PointAt(0), 5, 5, 5, 5, {}, 2));
    ASSERT_EQ(editor->GetPoints().size(), 1u);
    EXPECT_FLOAT_EQ(editor->GetPoints()[0].nx, 0.5f);
    EXPECT_FLOAT_EQ(editor->GetPoints()[0].ny, 0.5f);
}

TEST_F(FunctionEditorTest, TheBackgroundMenuResetsDuplicatesAndFlips)
{
    ASSERT_NE(Make(std::string(kOpenEnded) + R"( reset-value="0.5")", AllParams()), nullptr);
    Load(Record({{0.0f, 0.0f, 0.75f}, {1.0f, 1.0f, 0.5f}}));
    std::vector<std::string> journal;
    WidgetTest::Watch(*editor, "FunctionReset", journal);
    // The spy lives for one press, so each call sees its own menu and pick. Ids 1 to 4 are the
    // entries in the order checked below.
    const auto background = [&](int pick) {
        MenuSpy menu(pick);
        editor->mouseDown(Event(*editor, 170, 60, 170, 60, juce::ModifierKeys::rightButtonModifier));
        editor->mouseUp(Event(*editor, 170, 60, 170, 60, juce::ModifierKeys::rightButtonModifier));
        return menu.Texts();
    };
    EXPECT_EQ(background(0), (std::vector<std::string>{"Reset", "Duplicate", "Horizontal Flip", "Vertical Flip"}));
    EXPECT_EQ(editor->GetPoints().size(), 2u);  // a right press adds no point
    // The horizontal flip reverses time: the points (0, 0) and (1, 1) become (0, 1) and (1, 0). A
    // segment walked backwards bends the other way, so curve 0.75, tension 500, turns into tension
    // -500, curve 0.25.
    background(3);
    EXPECT_FLOAT_EQ(LastWrite().points[0].ny, 1.0f);
    // the first segment bends the other way; the last takes the wrap
    // segment's bend, negated
    EXPECT_FLOAT_EQ(LastWrite().points[0].curve, 0.25f);
    EXPECT_FLOAT_EQ(LastWrite().points[1].curve, 0.5f);
    background(4);
    EXPECT_FLOAT_EQ(LastWrite().points[0].ny, 0.0f);
    // The journal collects FunctionReset. Flips rearrange the function and must not raise it; the
    // reset that follows does so once.
    EXPECT_TRUE(journal.empty());
    background(1);
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_EQ(LastWrite().count, 2u);
    EXPECT_FLOAT_EQ(LastWrite().points[1].ny, 0.5f);
    // with a selection the menu only deletes it
    DraggablePoint* first = PointAt(0);
    first->mouseDown(Event(*first, 5, 5, 5, 5, juce::ModifierKeys::ctrlModifier));
    // An existing selection replaces the whole background menu, so reset and flip cannot be chosen
    // by mistake while points are selected.
    EXPECT_EQ(background(0), (std::vector<std::string>{"Delete selected points"}));
}

TEST_F(FunctionEditorTest, TheCopyMenuIsTheCopyBlockButtonsAndCopiesThroughIt)
{
    ASSERT_NE(Make(kWrapping, AllParams() + R"(<copyblockcomp title="copy" x="0" y="0" w="20" h="20" index="2")"
                                                R"( nb-blocks="3" block-name="LFO"/>)"),
              nullptr);
    Load(Record({{0.5f, 0.5f, 0.5f}}));
    std::vector<std::string> journal;
    auto* copy = dynamic_cast<SmartComponent*>(editor->GetChild("copy", true));
    ASSERT_NE(copy, nullptr);
    int from = -1, to = -1;
    copy->Invoke<void()>("Nothing");
    auto connection = [&] {
        SignalSlotEntry entry;
        EXPECT_TRUE(copy->GetSignal("PerformCopyPaste", entry));
        // The signal entry holds a pointer to the signal in an any, so the cast has to name the
        // exact signal type. Another signature would throw here.
        return boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue)->connect([&](int a, int b) {
            from = a;
            to = b;
        });
    }();
    MenuSpy menu(8);
    // The single point sits exactly at (170, 60). The press still counts as one on the background
    // because it is sent to the editor directly.
    editor->mouseDown(Event(*editor, 170, 60, 170, 60, juce::ModifierKeys::rightButtonModifier));
    ASSERT_GE(menu.items.size(), 6u);
    // After ids 1 to 4 the copy targets are numbered from 6, one for each of the three blocks. 7
    // would be this block itself and is left out. Picking 8 copies from 1 to 2, counted from 0,
    // while the index attribute counts from 1.
    EXPECT_EQ(menu.items[4].first, 6);
    EXPECT_EQ(menu.items[5].first, 8);  // numbered by block: this is block 2
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
    // The connected lambda writes to locals by reference, so it is cut off before they go out of
    // scope.
    connection.disconnect();
}

TEST_F(FunctionEditorTest, WithAPresetBrowserTheBackgroundMenuSavesAsAnXmlFile)
{
    // The address of the fixture in the folder name keeps two live fixtures of one process from
    // sharing a folder.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qv_function_presets_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir);
    const std::string popup =
        R"(<text-input-popup title="TextInputPopup" x="0" y="0" w="300" h="110">)"
        R"(<smartcomponent title="TextInputPopup Title" x="10" y="5" w="280" h="20"/>)"
        R"(<smartcomponent title="TextInputPopup Message" x="10" y="30" w="280" h="20"/>)"
        R"(<textbox title="TextInputPopup Text Entry" x="10" y="55" w="280" h="20" editable="1"/>)"
        R"(<ibutton title="TextInputPopup Buttons 1" x="20" y="80" w="80" h="25"/>)"
        R"(<ibutton title="TextInputPopup Buttons 2" x="110" y="80" w="80" h="25"/></text-input-popup>)";
    ASSERT_NE(Make(kWrapping, AllParams() + popup + R"(<mini_file_browser title="presets" x="0" y="0" w="100" h="20")" +
                                  R"( extension=".xml"><folder path=")" + dir.generic_string() +
                                  R"("/><save_as/></mini_file_browser>)"),
              nullptr);
    Load(Record({{0.5f, 0.5f, 0.5f}}));
    auto* input = dynamic_cast<Korvane::JuceKorvaneLib::TextInputPopup*>(editor->GetChild("TextInputPopup", true));
    ASSERT_NE(input, nullptr);
    ASSERT_FALSE(input->isVisible());
    int saveAs = 0;
    {
        // The first menu is opened just to find the id by its text, since the number is not fixed
        // here. 0 means not found, which works as a marker because the spy leaves out entries with
        // id 0. A second press then picks it.
        MenuSpy menu;
        editor->mouseDown(Event(*editor, 170, 60, 170, 60, juce::ModifierKeys::rightButtonModifier));
        for (const auto& [id, text] : menu.items)
            if (text == "Save as...")
                saveAs = id;
    }
    ASSERT_NE(saveAs, 0);
    MenuSpy menu(saveAs);
    editor->mouseDown(Event(*editor, 170, 60, 170, 60, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(input->isVisible());
    // Saving goes to a file. The popup asks for its name, and the data parameter plays no part in
    // that.
    EXPECT_TRUE(Data().writes.empty());  // the function itself is untouched
    std::filesystem::remove_all(dir);
}

TEST_F(FunctionEditorTest, TheCurrentPresetPathIsTheArgumentUnderThePresetFolderCutToTheParameter)
{
    ASSERT_NE(Make(std::string(kWrapping) + R"( preset-folder="Shapes")", AllParams()), nullptr);
    const std::string root = builder->GetShared().mResourcesFolder;
    std::string expected = root;
    // A separator is added only if the resources folder does not end in one already. An empty
    // folder name gets none, so the path does not start with a backslash by accident.
    if (!expected.empty() && expected.back() != '\\' && expected.back() != '/')
        expected += '\\';
    expected += "Shapes\\Lfo\\Saw.xml";
    EXPECT_TRUE(editor->Invoke<void(const std::string&)>("SetCurrentPresetRelativeToPresetRootFolder",
                                                         std::string("Lfo\\Saw.xml")));
    const DataState& path = Builder().data.at(kPath);
    ASSERT_EQ(path.writes.size(), 1u);
    ASSERT_EQ(path.bytes.size(), 64u);
    // The parameter is 64 bytes long: a shorter path is filled up with zeros and a longer one is
    // cut. A root of 50 characters gives 50 + 1 + 18 = 69, so the last five characters are lost
    // and no closing zero remains.
    std::vector<uint8_t> want(64, 0);
    std::copy_n(expected.begin(), std::min<std::size_t>(expected.size(), 64), want.begin());
    EXPECT_EQ(path.bytes, want);
    // unbound: nothing is written
    SetUp();
    // Without the path parameter the slot still exists and can be called, unlike Shift on an
    // open-ended function. It simply has nothing to write to.
    ASSERT_NE(Make(kWrapping, R"(<multiple_params title="function-data" param="FnData"/>)"), nullptr);
    EXPECT_TRUE(editor->Invoke<void(const std::string&)>("SetCurrentPresetRelativeToPresetRootFolder",
                                                         std::string("a.xml")));
    EXPECT_TRUE(Builder().data.at(kPath).writes.empty());
}

// ---- gestures ----

TEST_F(FunctionEditorTest, APressOnTheBackgroundAddsAPointThatFollowsTheDrag)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.2f, 0.2f, 0.5f}, {0.8f, 0.8f, 0.5f}}));
    const float x = PixelX(0.5f), y = PixelY(0.5f);
    editor->mouseDown(Event(*editor, x, y, x, y));
    ASSERT_EQ(editor->GetPoints().size(), 3u);
    EXPECT_FLOAT_EQ(editor->GetPoints()[1].nx, 0.5f);
    // 32 of 320 pixels add 0.1 to x, and 20 pixels upwards of 100 add 0.2 to the level. The point
    // created by the press keeps following the mouse until the release.
    editor->mouseDrag(Event(*editor, x + 32, y - 20, x, y));
    editor->mouseUp(Event(*editor, x + 32, y - 20, x, y));
    EXPECT_FLOAT_EQ(LastWrite().points[1].nx, 0.6f);
    EXPECT_FLOAT_EQ(LastWrite().points[1].ny, 0.7f);
    // with snapping, 16 columns: 0.6 is 3 pixels from a line (0.625 is 8)
    SetIndex(kSnap, 1);
    SetIndex(kHGrid, 12);
    // Pixel 109 is x 99 / 320 = 0.309. The nearest of the 16 column lines is 5 / 16 = 0.3125 at
    // pixel 110, one pixel away, so the new point is placed on the line.
    editor->mouseDown(Event(*editor, PixelX(0.3f) + 3, y, PixelX(0.3f) + 3, y));
    EXPECT_FLOAT_EQ(editor->GetPoints()[1].nx, 0.3125f);
    // a press that only clears a selection adds nothing, nor does its drag
    editor->mouseUp(Event(*editor, x, y, x, y));
    DraggablePoint* p = PointAt(0);
    p->mouseDown(Event(*p, 5, 5, 5, 5, juce::ModifierKeys::ctrlModifier));
    ASSERT_EQ(editor->GetPointSelection().size(), 1u);
    const std::size_t count = editor->GetPoints().size();
    // With a selection present, the first press on the background spends itself on clearing it.
    // The drag must not find a point to move either, or a click meant to deselect would alter the
    // function.
    editor->mouseDown(Event(*editor, x, y, x, y));
    editor->mouseDrag(Event(*editor, x + 50, y, x, y));
    editor->mouseUp(Event(*editor, x + 50, y, x, y));
    EXPECT_EQ(editor->GetPoints().size(), count);
    EXPECT_TRUE(editor->GetPointSelection().empty());
}

TEST_F(FunctionEditorTest, ALassoSelectsThePointsAndHandlesInsideAndDeleteRemovesThosePoints)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.1f, 0.5f, 0.5f}, {0.2f, 0.5f, 0.5f}, {0.3f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f},
                 {0.9f, 0.5f, 0.5f}}));
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    // from left of point 0 to just past point 2: the handles of segments 0
    // and 1 lie inside too; a lasso to the handle of segment 0 only
    const float x0 = PixelX(0.05f), y0 = PixelY(0.8f), x1 = PixelX(0.33f), y1 = PixelY(0.2f);
    editor->mouseDown(Event(*editor, x0, y0, x0, y0, ctrl));
    EXPECT_EQ(editor->GetPoints().size(), 5u);  // a Ctrl press adds nothing
    editor->mouseDrag(Event(*editor, x1, y1, x0, y0, ctrl));
    EXPECT_EQ(editor->GetPointSelection().size(), 3u);
    EXPECT_EQ(editor->GetSegmentSelection().size(), 2u);
    EXPECT_FALSE(editor->GetLasso().isEmpty());
    // The edge at 109.2 has passed the centre of point 2 at 106 but not its right side at 116, so
    // a point need not be covered completely.
    editor->mouseDrag(Event(*editor, PixelX(0.31f), y1, x0, y0, ctrl));
    EXPECT_EQ(editor->GetPointSelection().size(), 3u);
    EXPECT_EQ(editor->GetSegmentSelection().size(), 2u);
    // The selection is worked out anew on each drag, so a shrinking lasso releases points. With
    // the edge at 61.2 point 0 and the first handle remain; point 1 at 74 drops out.
    editor->mouseDrag(Event(*editor, PixelX(0.16f), y1, x0, y0, ctrl));
    EXPECT_EQ(editor->GetPointSelection().size(), 1u);
    EXPECT_EQ(editor->GetSegmentSelection().size(), 1u);
    editor->mouseDrag(Event(*editor, x1, y1, x0, y0, ctrl));
    editor->mouseUp(Event(*editor, x1, y1, x0, y0, ctrl));
    // The release ends the lasso but keeps the selection, which the delete key needs. Selected
    // handles add nothing to the deletion: the points 0, 1 and 2 go and the other two stay.
    EXPECT_TRUE(editor->GetLasso().isEmpty());
    EXPECT_EQ(PointAt(1)->mFillColour, editor->selectedFillColour);
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    const auto left = Positions(editor->GetPoints());
    EXPECT_EQ(left, (std::vector<std::pair<float, float>>{{0.6f, 0.5f}, {0.9f, 0.5f}}));
}

TEST_F(FunctionEditorTest, DraggingOneOfSeveralSelectedPointsMovesThemAllByTheSameAmount)
{
    ASSERT_NE(Make(kWrapping, AllParams()), nullptr);
    Load(Record({{0.1f, 0.5f, 0.5f}, {0.4f, 0.5f, 0.5f}, {0.6f, 0.2f, 0.5f}, {0.9f, 0.5f, 0.5f}}));
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    for (std::size_t i : {1u, 2u}) {
        DraggablePoint* p = PointAt(i);
        p->mouseDown(Event(*p, 5, 5, 5, 5, ctrl));
        p->mouseUp(Event(*p, 5, 5, 5, 5, ctrl));
    }
    DraggablePoint* p = PointAt(2);
    const float c = static_cast<float>(p->getWidth() / 2);
    // A press without Ctrl on a point that is already selected keeps the selection, otherwise the
    // drag would move this point alone. 16 pixels are 0.05 in x, and 10 pixels upwards are 0.1 in
    // level.
    p->mouseDown(Event(*p, c, c, c, c));
    p->mouseDrag(Event(*p, c + 16, c - 10, c, c));
    p->mouseUp(Event(*p, c + 16, c - 10, c, c));
    EXPECT_FLOAT_EQ(editor->GetPoints()[1].nx, 0.45f);
    EXPECT_FLOAT_EQ(editor->GetPoints()[1].ny, 0.6f);
    EXPECT_FLOAT_EQ(editor->GetPoints()[2].nx, 0.65f);
    EXPECT_FLOAT_EQ(editor->GetPoints()[2].ny, 0.3f);
    EXPECT_FLOAT_EQ(editor->GetPoints()[0].nx, 0.1f);
}

// ---- draw mode ----

TEST_F(FunctionEditorTest, AFastDrawStrokeWritesEveryColumnItCrosses)
{
    // 16 drawn columns with two corners each would be 32 points, plus the two ends, so the limit
    // is raised to 64.
    ASSERT_NE(Make(std::string(kOpenEnded) + R"( points-limit="64")", AllParams()), nullptr);
    Load(Record({{0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.5f}}));
    SetIndex(kHGrid, 12);  // 16 columns of 20 pixels
    SetIndex(kDraw, 1);    // steps
    editor->SetFunctionMode(FunctionEditor::kEnvelope);
    editor->SetSustainPoint(1);
    // The centre of a column: column 2 is at pixel 60 and column 6 at 140. Levels are read at
    // column centres as well, away from the steps at the borders.
    const auto column = [](int c) { return 10.0f + 20.0f * static_cast<float>(c) + 10.0f; };
    const float y = PixelY(0.75f);
    editor->mouseDown(Event(*editor, column(2), y, column(2), y));
    EXPECT_FLOAT_EQ(editor->GetPoints().LevelAt(2.5f / 16.0f), 0.75f);
    // the corners land before the sustain point, which stays the last point,
    // in the editor and in its parameter
    const int last = static_cast<int>(editor->GetPoints().size()) - 1;
    EXPECT_EQ(editor->GetSustainIndex(), last);
    EXPECT_FLOAT_EQ(Builder().params.at(kSustain).value, static_cast<float>(last) / 63.0f);
    const std::size_t afterFirst = editor->GetPoints().size();
    // One drag event jumps from column 2 straight to 6, as a fast mouse does. Columns 3, 4 and 5
    // get no event of their own and have to be filled in from the previous position.
    editor->mouseDrag(Event(*editor, column(6), y, column(2), y));
    editor->mouseUp(Event(*editor, column(6), y, column(2), y));
    // A reference to the editor's own list, not a copy, so the level checks after the next stroke
    // see the new state.
    const FunctionPoints& p = editor->GetPoints();
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE(c);
        const bool drawn = c >= 2 && c <= 6;
        EXPECT_FLOAT_EQ(p.LevelAt((static_cast<float>(c) + 0.5f) / 16.0f), drawn ? 0.75f : 0.0f);
    }
    // each column is two corners; nothing is left strictly inside a column
    EXPECT_GT(p.size(), afterFirst);
    for (const FunctionPoint& r : p) {
        const float columns = r.nx * 16.0f;
        EXPECT_NEAR(columns, std::round(columns), 1e-4f);
    }
    EXPECT_EQ(LastWrite().count, static_cast<uint32_t>(p.size()));
    // the same column again only moves its level
    editor->mouseDown(Event(*editor, column(4), PixelY(0.25f), column(4), PixelY(0.25f)));
    // Column 4 covers pixels 90 to 110, so a move from 100 to 103 stays inside it. The level
    // follows the mouse from 0.25 to 0.5 and column 3 keeps its 0.75.
    editor->mouseDrag(Event(*editor, column(4) + 3, PixelY(0.5f), column(4), PixelY(0.25f)));
    editor->mouseUp(Event(*editor, column(4) + 3, PixelY(0.5f), column(4), PixelY(0.25f)));
    EXPECT_FLOAT_EQ(p.LevelAt(4.5f / 16.0f), 0.5f);
    EXPECT_FLOAT_EQ(p.LevelAt(3.5f / 16.0f), 0.75f);
}

// ---- grid and feedback ----

TEST_F(FunctionEditorTest, GridLinesFadeByTheirPlaceInTheBar)
{
    const juce::Colour grid(0xFFD3D3D3);
    const auto alpha = [&](unsigned i, unsigned n) { return FunctionEditor::GridLineColour(grid, i, n).getAlpha(); };
    for (unsigned i = 0; i <= 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alpha(i, 24), i % 8 == 0 ? 255 : 89);
    }
    struct Case
    {
        unsigned i, n;
        int alpha;
    } cases[] = {{4, 32, 172}, {8, 32, 255}, {5, 32, 89}, {12, 32, 172}, {4, 16, 255}, {2, 16, 89},
                 {3, 12, 255}, {4, 12, 89},  {5, 8, 255}, {7, 13, 89}};
    for (const Case& c : cases)
        EXPECT_EQ(alpha(c.i, c.n), c.alpha) << c.i << " of " << c.n;
    // The fade multiplies the alpha the colour already has: 128 * 89 / 255 is about 45.
    EXPECT_EQ(FunctionEditor::GridLineColour(juce::Colour(0x80D3D3D3), 5, 32).getAlpha(), 45);

    // painted: 24 columns over 320 pixels, a line every 13.33 pixels
    ASSERT_NE(Make(std::string(kWrapping) + R"( grid-color="ffd3d3d3")", AllParams()), nullptr);
    SetIndex(kHGrid, 13);
    ASSERT_EQ(editor->GetColumns(), 24u);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*editor, "widgets/function_editor_grid24.png");
    // the strongest pixel of the line, which may fall between pixels
    const auto lineAlpha = [&](unsigned i) {
        const int x = static_cast<int>(static_cast<float>(i) * 320.0f / 24.0f + 10.0f);
        int a = 0;
        for (int dx = -1; dx <= 2; ++dx)
            a = std::max(a, static_cast<int>(image.getPixelAt(x + dx, 60).getAlpha()));
        return a;
    };
    EXPECT_EQ(lineAlpha(8), 255);
    EXPECT_EQ(lineAlpha(16), 255);
    EXPECT_EQ(lineAlpha(5), 89);
    EXPECT_EQ(image.getPixelAt(static_cast<int>(5.5f * 320.0f / 24.0f + 10.0f), 60).getAlpha(), 0);
}

TEST_F(FunctionEditorTest, ThePlaybackMarkerFollowsTheFeedbackParametersAndHidesAtSegmentZero)
{
    // The width of 500 leaves an inner width of 480, so the PixelX helper does not apply in this
    // test.
    ASSERT_NE(Make(std::string(kWrapping) + R"( feedback-type="point")", AllParams(), 500, 120), nullptr);
    Load(Record({{0.2f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}}));
    // 500 wide with margin 10: points at x 106 and 250
    SetValue(kPhase, 0.5f);
    EXPECT_FALSE(editor->FeedbackPosition(1));
    auto u = editor->ComputeUniforms();
    EXPECT_EQ(u.curveFeedback, 0);
    EXPECT_EQ(u.feedbackX0, 0.0f);
    EXPECT_EQ(u.feedbackType, 0);  // "point" is drawn apart
    EXPECT_FLOAT_EQ(u.feedbackWidth, 50.0f);
    // The segment parameter counts from 1, with 0 meaning no playback. Segment 1 runs from 106 to
    // 250, and phase 0.5 gives 178 at level 0.5, row 60.
    SetIndex(kSegment, 1);
    const auto marker = editor->FeedbackPosition(1);
    ASSERT_TRUE(marker);
    EXPECT_FLOAT_EQ(marker->getCentreX(), 178.0f);
    EXPECT_FLOAT_EQ(marker->getCentreY(), 60.0f);
    EXPECT_FLOAT_EQ(marker->getWidth(), 10.0f);
    u = editor->ComputeUniforms();
    EXPECT_EQ(u.curveFeedback, 1);
    EXPECT_EQ(u.feedbackX0, 178.0f);
    // the last segment runs into the next period and wraps to the left edge
    SetIndex(kSegment, 2);
    SetValue(kPhase, 0.75f);
    // from 250 towards 106 + 480: three quarters of the way is 502
    EXPECT_FLOAT_EQ(editor->FeedbackPosition(1)->getCentreX(), 502.0f + 20.0f - 500.0f);
    // A segment number beyond the count places no marker, yet the tracer
    // keeps its feedback on: only segment 0 turns it off.
    SetIndex(kSegment, 3);
    EXPECT_FALSE(editor->FeedbackPosition(1));
    u = editor->ComputeUniforms();
    EXPECT_EQ(u.curveFeedback, 1);
    EXPECT_EQ(u.feedbackX0, 0.0f);
    SetIndex(kSegment, 0);
    EXPECT_EQ(editor->ComputeUniforms().curveFeedback, 0);
}

TEST_F(FunctionEditorTest, PaintedEditorsShowTheirPointsHandlesAndGrid)
{
    ASSERT_NE(Make(std::string(kOpenEnded) + R"( point-size="20" curve-color="ffff8000")", AllParams(), 340, 120),
              nullptr);
    SetIndex(kHGrid, 7);  // 8 columns
    SetIndex(kVGrid, 3);  // 4 rows
    Load(Record({{0.0f, 0.1f, 0.5f}, {0.25f, 0.9f, 0.3f}, {0.5f, 0.4f, 0.5f}, {0.75f, 0.7f, 0.8f}, {1.0f, 0.2f, 0.5f}}));
    editor->SetFunctionMode(FunctionEditor::kEnvelope);
    editor->SetSustainPoint(3);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*editor, "widgets/function_editor_envelope.png");
    // the sustain point outlined in the specific colour, the others in white
    const auto greenPixels = [&](DraggablePoint* p) {
        int n = 0;
        const auto b = p->getBounds();
        for (int y = b.getY(); y < b.getBottom(); ++y)
            for (int x = b.getX(); x < b.getRight(); ++x) {
                const juce::Colour c = image.getPixelAt(x, y);
                // The thresholds pick out the specific colour, whose green is 255 and blue 0.
                // White fails on its blue, and the orange curve fails on its green of 128.
                n += c.getGreen() > 150 && c.getBlue() < 80 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(greenPixels(PointAt(3)), 6);
    EXPECT_EQ(greenPixels(PointAt(1)), 0);
    EXPECT_EQ(greenPixels(PointAt(2)), 0);

    // loopable: the loop band between the pins, from point 1 to point 3
    editor->SetFunctionMode(FunctionEditor::kLoopable);
    editor->SetLoopStartPoint(1);
    editor->Invoke<void(const std::string&)>("SetLoopColor", std::string("80ff0000"));
    const juce::Image loop = Korvane::TestSupport::PaintAndSave(*editor, "widgets/function_editor_loop.png");
    // Point 1 is at 320 * 0.25 + 10 = 90 and point 3 at 320 * 0.75 + 10 = 250. The start pin
    // extends to the right of its point and the end pin to the left, so both lie within the loop.
    EXPECT_EQ(editor->GetPin(0)->getX(), 90);
    EXPECT_EQ(editor->GetPin(1)->getRight(), 250);
    // between grid lines (every 40 pixels from 10, rows every 25)
    const juce::Colour inside = loop.getPixelAt(190, 47), outside = loop.getPixelAt(310, 47);
    EXPECT_GT(inside.getRed(), 200);
    EXPECT_LT(inside.getGreen(), 120);
    EXPECT_NEAR(inside.getAlpha(), 128, 20);
    EXPECT_LT(outside.getAlpha(), 60);
    EXPECT_EQ(PointAt(1)->mColour, 0xFF7FFF00u);  // the loop start wears the specific colour too
}

}  // namespace
}  // namespace FunctionTest
