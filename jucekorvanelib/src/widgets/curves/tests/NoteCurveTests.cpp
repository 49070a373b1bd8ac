// The note curve editor built by the real builder over its 128 note markers,
// its curve record and its note table: the parameter list it needs, a
// corrupted record, the table written on an edit (held at the ends) and the
// markers' fading.
#include <utility>

#include "CurveTestSupport.h"
#include "jucekorvanelib/widgets/curves/NoteCurveEditor.h"
#include "testsupport/Artefacts.h"

namespace CurveTest {
namespace {

using Korvane::JuceKorvaneLib::NoteCurveEditor;

constexpr int kNoteMarker = 500;  // ids 500..627
constexpr int kNoteRecord = 700;
constexpr int kNoteTable = 701;

class NoteCurveTest : public CurveFixture
{
protected:
    // The parameters, record and table have to exist before Make builds an editor that names them.
    // The record is a falling curve of three points, with x and y given as fractions of the size.
    void SetUp() override
    {
        CurveFixture::SetUp();
        for (int k = 0; k < 128; ++k)
            Add(kNoteMarker + k, "Note" + std::to_string(k));
        NoteCurveEditor::Record r;
        r.count = 3;
        r.x = {0.0f, 0.5f, 1.0f};
        r.y = {0.9f, 0.5f, 0.1f};
        SetRecord(r);
        Param& table = AddData(kNoteTable, "Table", std::vector<float>(128, 0.0f));
        (void)table;
    }
    void SetRecord(const NoteCurveEditor::Record& r)
    {
        std::string bytes(sizeof(r), '\0');
        // The record travels as its plain memory image, always the full size of the struct however
        // many points are in use.
        std::memcpy(bytes.data(), &r, sizeof(r));
        Param& p = Add(kNoteRecord, "Record");
        p.data = bytes;
        p.dataSize = static_cast<int32_t>(bytes.size());
    }
    // The list order is markers, then record, then table. A test can shorten the markers or leave
    // out either of the others to get a list the editor must refuse.
    NoteCurveEditor* Make(int markers, bool record, bool table, const std::string& extra = {})
    {
        // The width is 4 * 127, so note n falls exactly on pixel 4n.
        std::string xml = "<notecurveeditor title=\"notes\" w=\"508\" h=\"200\" segment-color=\"ff60d0ff\""
                          " max-points=\"32\"" + extra + ">";
        for (int k = 0; k < markers; ++k)
            xml += "<multiple_params param=\"Note" + std::to_string(k) + "\"/>";
        if (record)
            xml += "<multiple_params param=\"Record\"/>";
        if (table)
            xml += "<multiple_params param=\"Table\"/>";
        xml += "</notecurveeditor>";
        if (!BuildCurves(xml))
            return nullptr;
        return As<NoteCurveEditor>("notes");
    }
};

TEST_F(NoteCurveTest, TheListNeedsTheMarkersTheRecordAndTheTableWhenItIsSent)
{
    struct Case
    {
        int markers;
        bool table;
        const char* extra;
        bool built;
    };
    // The record is in the list in every case. With the table sent, which is the default, 128 + 1
    // + 1 = 130 parameters are needed; with send-to-processor="0" it is 129. The second case has
    // 129 but still sends, so it fails.
    const Case cases[] = {
        {128, true, "", true},
        {128, false, "", false},
        {128, false, " send-to-processor=\"0\"", true},
        {127, false, " send-to-processor=\"0\"", false},
        {64, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.markers) + c.extra);
        NoteCurveEditor* e = Make(c.markers, true, c.table, c.extra);
        EXPECT_EQ(e != nullptr, c.built) << Error();
        if (!c.built) {
            EXPECT_NE(Error().find("Note curve editor - Wrong number of parameters"), std::string::npos) << Error();
        }
    }
}

TEST_F(NoteCurveTest, ARecordOfFewerThanTwoPointsIsLoggedAndShownAsTwo)
{
    NoteCurveEditor* e = Make(128, true, true);
    ASSERT_NE(e, nullptr) << Error();
    EXPECT_EQ(e->GetPointCount(), 3);
    for (int32_t count : {0, 1, -5}) {
        SCOPED_TRACE(count);
        NoteCurveEditor::Record r;
        r.count = count;
        // A new capture for each count, opened before the record is handed over, so one message is
        // expected per case and not a running total.
        WidgetTest::LogCapture log({"preset"});
        EXPECT_FALSE(e->ConsumeGuiData(r));
        EXPECT_EQ(log.Count("Note curve editor : corrupted preset data"), 1);
        EXPECT_EQ(e->GetPointCount(), 2);
    }
    // A count beyond the record's 32 points reads only what the record holds.
    NoteCurveEditor::Record big;
    big.count = 1000;
    // An excessive count is accepted and cut to what fits, unlike one below two, which is reported
    // as corrupted.
    EXPECT_TRUE(e->ConsumeGuiData(big));
    EXPECT_LE(e->GetPointCount(), 32);
}

TEST_F(NoteCurveTest, AnEditWritesTheRecordAndATableHeldAtTheEndPoints)
{
    NoteCurveEditor* e = Make(128, true, true);
    ASSERT_NE(e, nullptr) << Error();
    // Drops whatever the build wrote, so the table read below comes from this call.
    values[kNoteTable].dataWrites.clear();
    e->WriteGuiData();
    ASSERT_FALSE(values[kNoteTable].dataWrites.empty());
    const std::vector<float> table = Floats(values[kNoteTable].dataWrites.back());
    ASSERT_EQ(table.size(), 128u);
    // Each point is read 16 px right of and below its top-left corner, not at
    // its centre (the points are 64 px here).
    ASSERT_EQ(e->GetPointComponent(1)->getWidth(), 64);
    // Repeats the editor's reading position, which is up and left of the centre. With 64 px points
    // the centre is 32 px in, so the difference is 16 px on both axes.
    const auto anchor = [&](int i) {
        const auto* p = e->GetPointComponent(i);
        return juce::Point<float>(static_cast<float>(p->getX() + 16), static_cast<float>(p->getY() + 16));
    };
    const auto level = [&](int i) { return 1.0f - anchor(i).y / 200.0f; };
    EXPECT_NEAR(table[127], level(2), 1e-4f);
    // The middle point: 0.5 high is pixel 100 at its centre, 84 where it is read.
    EXPECT_EQ(e->GetPointComponent(1)->GetCentre().y, 100);
    // The table thus gets 0.58 for a point whose record says 0.5.
    EXPECT_NEAR(level(1), 1.0f - 84.0f / 200.0f, 1e-4f);
    // Between two points the flat record curve is a straight line between the
    // read positions; note 0 lies right of where the first point is read.
    for (int n : {0, 10, 30, 59, 60, 90, 110}) {
        SCOPED_TRACE(n);
        // The pixel is cut to a whole number before the curve is read, and the test has to do the
        // same to agree within 1e-4.
        const float x = static_cast<float>(static_cast<int>(508.0f * static_cast<float>(n) / 127.0f));
        const int a = x < anchor(1).x ? 0 : 1;
        const float t = (x - anchor(a).x) / (anchor(a + 1).x - anchor(a).x);
        const float y = anchor(a).y + (anchor(a + 1).y - anchor(a).y) * t;
        EXPECT_NEAR(table[static_cast<std::size_t>(n)], 1.0f - y / 200.0f, 1e-4f);
    }
    // Notes at or beyond the last point keep its level, not 1 or 0.
    const float lastX = anchor(2).x;
    // The last point is read 16 px before the right edge, so several notes lie past it, not just
    // 127.
    for (int n = 0; n < 128; ++n)
        if (static_cast<float>(static_cast<int>(508.0f * static_cast<float>(n) / 127.0f)) >= lastX) {
            EXPECT_NEAR(table[static_cast<std::size_t>(n)], level(2), 1e-4f) << n;
        }
    // The record: three points, their x as stored.
    NoteCurveEditor::Record r;
    std::memcpy(&r, values[kNoteRecord].data.data(), sizeof(r));
    EXPECT_EQ(r.count, 3);
    // The record keeps the true x of the point; the 16 px offset goes into the table only.
    EXPECT_FLOAT_EQ(r.x[1], 0.5f);
    EXPECT_FLOAT_EQ(r.x[2], 1.0f);

    NoteCurveEditor* quiet = Make(128, true, false, " send-to-processor=\"0\"");
    ASSERT_NE(quiet, nullptr) << Error();
    // Clears the writes of the first editor, so an empty list means that this one sent nothing.
    values[kNoteTable].dataWrites.clear();
    quiet->WriteGuiData();
    EXPECT_TRUE(values[kNoteTable].dataWrites.empty());
}

TEST_F(NoteCurveTest, AnAddedOrRemovedPointWritesTheRecordAndTheTableOnce)
{
    NoteCurveEditor* e = Make(128, true, true);
    ASSERT_NE(e, nullptr) << Error();
    ASSERT_EQ(e->GetPointCount(), 3);
    const auto writes = [&] {
        return std::make_pair(values[kNoteRecord].dataWrites.size(), values[kNoteTable].dataWrites.size());
    };
    const auto clear = [&] {
        values[kNoteRecord].dataWrites.clear();
        values[kNoteTable].dataWrites.clear();
    };
    // Clearing just before each action makes the counts below belong to that action alone.
    clear();
    // The answer is the index of the new point, and a negative one means that none was added. The
    // index is needed again for the removal.
    const int added = e->InsertPoint(127, 100, 0.5f, 0.5f, true);
    ASSERT_GE(added, 0);
    // One edit must give one write of each, so a listener does not get the same change twice.
    EXPECT_EQ(writes(), std::make_pair(std::size_t{1}, std::size_t{1}));
    NoteCurveEditor::Record r;
    std::memcpy(&r, values[kNoteRecord].data.data(), sizeof(r));
    EXPECT_EQ(r.count, 4);

    clear();
    e->RemovePoint(added, true);
    EXPECT_EQ(writes(), std::make_pair(std::size_t{1}, std::size_t{1}));
    std::memcpy(&r, values[kNoteRecord].data.data(), sizeof(r));
    EXPECT_EQ(r.count, 3);
}

TEST_F(NoteCurveTest, MovingAPointCarriesTheBendHandlesOnBothSides)
{
    NoteCurveEditor* e = Make(128, true, true);
    ASSERT_NE(e, nullptr) << Error();
    ASSERT_EQ(e->GetPointCount(), 3);
    const auto handleCentreX = [&](int segment) { return e->GetSegmentComponent(segment)->getBounds().getCentreX(); };
    // The expected place of a bend handle is halfway between the centres of the two points its
    // segment joins.
    const auto midX = [&](int segment) {
        return (e->GetPointComponent(segment)->GetCentre().x + e->GetPointComponent(segment + 1)->GetCentre().x) / 2;
    };
    e->MovePoint(120, 60, 1, true, false);
    ASSERT_NEAR(e->GetPointComponent(1)->GetCentre().x, 120, 1);
    // Point 1 ends segment 0 and starts segment 1, so both handles must follow when it moves. The
    // tolerance of 1 px allows for rounding to whole pixels.
    for (int segment : {0, 1}) {
        SCOPED_TRACE(segment);
        EXPECT_NEAR(handleCentreX(segment), midX(segment), 1);
    }
}

TEST_F(NoteCurveTest, PlayedNotesMarkFullHeightOrGlowAndFadeOnTheClock)
{
    NoteCurveEditor* e = Make(128, true, true);
    ASSERT_NE(e, nullptr) << Error();
    // A value of 0 neither marks the note nor starts the timer.
    P(kNoteMarker + 60).value = 0.0f;
    e->UpdateViewFromModel(kNoteMarker + 60);
    EXPECT_EQ(e->GetMarkerLife()[60], 0);
    EXPECT_FALSE(e->isTimerRunning());
    P(kNoteMarker + 60).value = 1.0f;
    e->UpdateViewFromModel(kNoteMarker + 60);
    P(kNoteMarker + 24).value = 0.5f;
    e->UpdateViewFromModel(kNoteMarker + 24);
    // The value 1 gives a mark over the whole 200 px, while 0.5 leaves the height at 0 and shows
    // as a glow with a life of its own.
    EXPECT_EQ(e->GetMarkerHeight()[60], 200);
    EXPECT_EQ(e->GetMarkerHeight()[24], 0);
    EXPECT_EQ(e->GetMarkerLife()[24], 20);
    ASSERT_TRUE(e->isTimerRunning());
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*e, "widgets/note_curve_editor.png");
    // Note 60 is at pixel 4 * 60 = 240.
    EXPECT_GT(image.getPixelAt(240, 150).getAlpha(), 200);
    // Moves the fixture's clock on by 20 * 60 ms = 1.2 s. A single tick must then use up the whole
    // life of 20, so fading follows the time passed and not the number of ticks.
    clockNs += 20 * 60'000'000LL;
    e->timerCallback();
    EXPECT_EQ(e->GetMarkerLife()[60], 0);
    // The timer stops by itself once no marker is left, note 24 included.
    EXPECT_FALSE(e->isTimerRunning());
}

}  // namespace
}  // namespace CurveTest
