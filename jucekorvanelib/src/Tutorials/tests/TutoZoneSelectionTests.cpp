// The author's zone layer: zones drawn with the mouse and widened to whole
// units at the GUI scale, moved and resized by their body and edges, the
// right-click menu, the scroll of the main viewport, the creation's faults
// and the painted veil, outlines and badges (kept as artefacts).
#include "TutorialTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "testsupport/Artefacts.h"

namespace TutorialTest {
namespace {

using Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent;
using Korvane::JuceKorvaneLib::SimulatedMouseParams;
using Korvane::JuceKorvaneLib::TutoZoneSelection;
using Korvane::JuceKorvaneLib::ZoomableComponent;
using Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner;
using Rect = juce::Rectangle<int>;
using Mode = TutoZoneSelection::DragMode;

constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

// The layer at a GUI scale of the test's choosing.
class ScaledSelection : public TutoZoneSelection
{
public:
    explicit ScaledSelection(float s) : TutoZoneSelection("Zones"), scale(s) {}
    // Overriding the scale lets a bare layer, outside any built editor, run at 2.0, 1.5 or even 0.
    float GetScaleFactor() const override { return scale; }
    float scale;
};

// Both rectangles get the same value, which is consistent only at a scale of 1, the scale of every
// layer that is given such a zone here.
TutoZone PlacedZone(Rect scaled, const std::string& id = {})
{
    TutoZone z;
    z.id = id;
    z.unscaledRect = scaled;
    z.scaledRect = scaled;
    return z;
}

// `at` is the pointer's present position and `down` the place where the button was pressed, both
// in the layer's own coordinates. A drag's total distance is the difference of the two, so `down`
// has to stay the same through a whole gesture.
juce::MouseEvent LayerEvent(TutoZoneSelection& c, juce::Point<int> at, juce::Point<int> down, int mods)
{
    SimulatedMouseParams p;
    p.x = static_cast<float>(at.x);
    p.y = static_cast<float>(at.y);
    p.mouseDownX = static_cast<float>(down.x);
    p.mouseDownY = static_cast<float>(down.y);
    p.eventComponent = &c;
    p.modifiers = mods;
    return MakeSimulatedMouseEvent(p);
}

// A left-button gesture from `from` through each of `path` and released at
// the last point (at `from` when the path is empty).
void Gesture(TutoZoneSelection& c, juce::Point<int> from, const std::vector<juce::Point<int>>& path)
{
    // Each event of the gesture carries the same press point. With an empty path no drag is sent
    // at all, and the release falls on the press point.
    c.mouseDown(LayerEvent(c, from, from, kLeft));
    for (const auto& p : path)
        c.mouseDrag(LayerEvent(c, p, from, kLeft));
    c.mouseUp(LayerEvent(c, path.empty() ? from : path.back(), from, kLeft));
}

// The drawn corners are divided by the scale and rounded outwards, then multiplied back. At 1.5, x
// 10..40 gives 6.67..26.67, widened to 6..27, so the unscaled zone starts at 6 and is 21 wide.
// Scaled again it runs from 9 to 40.5, widened to 41, which is 32 wide. The scaled zone therefore
// can be larger than what was drawn.
TEST(ZoneSelection, DrawnZonesAreWidenedOutwardsToWholeUnits)
{
    struct Case
    {
        float scale;
        juce::Point<int> down;
        juce::Point<int> up;
        Rect unscaled;
        Rect scaled;
    };
    // The second case draws from the bottom right to the top left and must give a normal
    // rectangle, not one of negative size. In the last case a scale of 0 leaves nothing to divide
    // by: the zone is still added, with both rectangles empty.
    const Case cases[] = {
        {2.0f, {10, 10}, {41, 31}, {5, 5, 16, 11}, {10, 10, 32, 22}},
        {1.0f, {41, 31}, {10, 10}, {10, 10, 31, 21}, {10, 10, 31, 21}},
        {1.5f, {10, 10}, {40, 20}, {6, 6, 21, 8}, {9, 9, 32, 12}},
        {0.0f, {10, 10}, {40, 20}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        ScaledSelection layer(c.scale);
        layer.setSize(300, 200);
        Gesture(layer, c.down, {c.up});
        ASSERT_EQ(layer.GetZones().size(), 1u);
        const TutoZone& z = layer.GetZones()[0];
        EXPECT_EQ(z.unscaledRect, c.unscaled);
        EXPECT_EQ(z.scaledRect, c.scaled);
        EXPECT_TRUE(z.id.empty());
        EXPECT_TRUE(z.parentName.empty());
        EXPECT_EQ(z.offsetY, 0);
        EXPECT_EQ(z.reference, nullptr);
        EXPECT_FALSE(layer.IsDrawing());
    }
    // A release where the button went down makes no zone.
    ScaledSelection layer(1.0f);
    // With a fresh layer, a zone found after this gesture could only come from the click itself.
    layer.setSize(300, 200);
    Gesture(layer, {50, 50}, {});
    EXPECT_TRUE(layer.GetZones().empty());
}

// Each case presses on one area, drags through the path and compares the rectangle with the one
// expected from the total distance since the press. The layer must therefore not add up the
// distances of successive drag events.
TEST(ZoneSelection, BodyAndEdgesMoveAndResizeTheZone)
{
    // The zone (100, 100, 60, 20): its body is y 105..115, the edge bands
    // reach 5 pixels either side of each edge.
    struct Case
    {
        const char* what;
        juce::Point<int> from;
        std::vector<juce::Point<int>> path;
        Mode mode;
        Rect after;
    };
    // In the two-step move the drags lie (3, -1) and (7, -3) from the press, and the zone ends at
    // (107, 97), moved by the last distance alone. An edge pulled past the opposite one leaves a
    // size of 0, never a negative one: the top moved by 25 goes from 100 to 125, beyond the bottom
    // at 120. The side edges are pressed just outside the zone, at x 162, 98 and 97, because the
    // body takes the points inside it.
    const Case cases[] = {
        {"move, in two steps", {130, 110}, {{133, 109}, {137, 107}}, Mode::Move, {107, 97, 60, 20}},
        {"right edge", {162, 110}, {{172, 110}}, Mode::RightEdge, {100, 100, 70, 20}},
        {"bottom edge", {130, 122}, {{130, 125}, {130, 127}}, Mode::BottomEdge, {100, 100, 60, 25}},
        {"top edge, a band above the body", {130, 102}, {{130, 106}}, Mode::TopEdge, {100, 104, 60, 16}},
        {"top edge pulled past the bottom", {130, 100}, {{130, 125}}, Mode::TopEdge, {100, 125, 60, 0}},
        {"left edge", {98, 110}, {{88, 110}}, Mode::LeftEdge, {90, 100, 70, 20}},
        {"left edge pulled past the right", {97, 110}, {{167, 110}}, Mode::LeftEdge, {170, 100, 0, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScaledSelection layer(1.0f);
        layer.setSize(300, 200);
        layer.SetZones({PlacedZone({100, 100, 60, 20})});
        layer.mouseDown(LayerEvent(layer, c.from, c.from, kLeft));
        // The mode is chosen on the press, before the pointer has moved.
        EXPECT_EQ(layer.GetDragMode(), c.mode);
        for (const auto& p : c.path)
            layer.mouseDrag(LayerEvent(layer, p, c.from, kLeft));
        layer.mouseUp(LayerEvent(layer, c.path.back(), c.from, kLeft));
        ASSERT_EQ(layer.GetZones().size(), 1u) << "a gesture on a zone draws no new one";
        EXPECT_EQ(layer.GetZones()[0].scaledRect, c.after);
        // Dragging an existing zone changes its scaled rectangle only; the unscaled one keeps the
        // value it was given, even after the release.
        EXPECT_EQ(layer.GetZones()[0].unscaledRect, Rect(100, 100, 60, 20));
        EXPECT_EQ(layer.GetDragMode(), Mode::None);
    }
}

// The menu's result codes are kMenuNoId for no id, kMenuNoId plus the digit for an id, and
// kMenuDelete; 0 is what JUCE returns for a dismissed menu and must change nothing. The rows for
// the bands and the outside carry the delete code, so a menu opened there by mistake would show up
// as a lost zone.
TEST(ZoneSelection, TheRightClickMenuNumbersAndDeletesZonesOfTheBodyOnly)
{
    struct Case
    {
        const char* what;
        juce::Point<int> at;
        int choice;
        bool menuShown;
        std::vector<std::string> idsAfter;
    };
    // Zones (100, 100, 60, 20) with id "7" and (10, 10, 40, 40).
    const Case cases[] = {
        {"digit 3 on the first zone", {130, 110}, TutoZoneSelection::kMenuNoId + 3, true, {"3", ""}},
        {"digit 9 on the second zone", {30, 30}, TutoZoneSelection::kMenuNoId + 9, true, {"7", "9"}},
        {"none", {130, 110}, TutoZoneSelection::kMenuNoId, true, {"", ""}},
        {"delete", {130, 110}, TutoZoneSelection::kMenuDelete, true, {""}},
        {"dismissed", {130, 110}, 0, true, {"7", ""}},
        {"top band", {130, 102}, TutoZoneSelection::kMenuDelete, false, {"7", ""}},
        {"bottom band", {130, 117}, TutoZoneSelection::kMenuDelete, false, {"7", ""}},
        {"outside", {250, 150}, TutoZoneSelection::kMenuDelete, false, {"7", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScaledSelection layer(1.0f);
        layer.setSize(300, 200);
        layer.SetZones({PlacedZone({100, 100, 60, 20}, "7"), PlacedZone({10, 10, 40, 40})});
        std::vector<std::string> items;
        // The runner stands in for showing the menu: it records the labels and answers with the
        // case's choice. It is declared after `items`, which it captures by reference, so it is
        // destroyed first.
        ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            // The iterator also goes into submenus. Entries that only open a submenu are skipped,
            // so the list holds just the items that can be chosen, in the order they are shown.
            for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
                if (it.getItem().subMenu == nullptr)
                    items.push_back(it.getItem().text.toStdString());
            return c.choice;
        });
        layer.mouseDown(LayerEvent(layer, c.at, c.at, kRight));
        layer.mouseUp(LayerEvent(layer, c.at, c.at, kRight));
        // The labels are collected only when the menu runs, so an empty list means that no menu
        // was opened.
        EXPECT_EQ(!items.empty(), c.menuShown);
        if (c.menuShown) {
            const std::vector<std::string> expected{"Delete", "None", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
            EXPECT_EQ(items, expected);
        }
        std::vector<std::string> ids;
        for (const TutoZone& z : layer.GetZones())
            ids.push_back(z.id);
        // Ids are compared in zone order, which also shows that deleting the first zone leaves the
        // second one and that numbering one zone leaves the other's id alone.
        EXPECT_EQ(ids, c.idsAfter);
        EXPECT_EQ(layer.GetDragMode(), Mode::None);
    }
}

// Where areas overlap, the order of the tests decides. The point (102, 101) is within 5 pixels of
// both the top edge at 100 and the left edge at 100.
TEST(ZoneSelection, ThePointerCursorFollowsTheAreasWithTheLeftEdgeBeforeTheTop)
{
    ScaledSelection layer(1.0f);
    layer.setSize(300, 200);
    layer.SetZones({PlacedZone({100, 100, 60, 20})});
    // The top-left corner lies in both the top and the left band.
    EXPECT_EQ(layer.HitTestZones(102, 101).mode, Mode::TopEdge);
    // The third argument puts the left edge before the top one; without it the same point gives
    // the top edge.
    EXPECT_EQ(layer.HitTestZones(102, 101, true).mode, Mode::LeftEdge);
    // The body spans the zone's whole width, so it wins over the side bands.
    EXPECT_EQ(layer.HitTestZones(158, 110).mode, Mode::Move);
    // A zone index of -1 is the answer for a point on no zone.
    EXPECT_EQ(layer.HitTestZones(50, 50).zone, -1);
}

// ---- inside a built editor: the main viewport, its scroll and the faults

std::string EditorWith(const std::string& viewportAttribute)
{
    // The content is 900 high in a viewport of 300, so it can scroll. The zone layer is a sibling
    // of the viewport with the same bounds, not part of the content, so its own coordinates do not
    // move with the scroll. "plain" is a component that exists but is not zoomable. An empty
    // attribute string leaves the layer without a viewport.
    return "<rootnode><components><smartcomponent title=\"editor\" x=\"0\" y=\"0\" w=\"400\" h=\"300\">"
           "<zoomablecomponent title=\"Main Viewport\" x=\"0\" y=\"0\" w=\"400\" h=\"300\" attached_comp=\"content\">"
           "<smartcomponent title=\"content\" x=\"0\" y=\"0\" w=\"400\" h=\"900\" bg-color=\"ff506070\" "
           "check-bounds=\"0\"/></zoomablecomponent>"
           "<smartcomponent title=\"plain\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
           "<tuto_zones_selection title=\"Zones\" x=\"0\" y=\"0\" w=\"400\" h=\"300\" " +
           viewportAttribute + "/></smartcomponent></components></rootnode>";
}

// GoogleTest does not allow TEST and TEST_F in one suite, so the tests that need the fixture have
// a suite name of their own.
class ZoneSelectionBuilt : public TutorialFixture
{
};

// Zones are stored in content coordinates and shown in the layer's. With a scroll of 100, a zone
// drawn at y 50..90 is stored at y 150..190, and its outline is the stored rectangle less the
// scroll, back at y 50.
TEST_F(ZoneSelectionBuilt, ZonesKeepTheirPlaceInTheScrolledContent)
{
    ASSERT_TRUE(Build(EditorWith("viewport=\"Main Viewport\""))) << Error();
    auto* layer = dynamic_cast<TutoZoneSelection*>(Comp("Zones"));
    auto* zoom = dynamic_cast<ZoomableComponent*>(Comp("Main Viewport"));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(layer->GetViewportComponent(), zoom);
    zoom->GetViewport().setViewPosition(0, 100);
    ASSERT_EQ(layer->GetScrollOffset(), 100);

    Gesture(*layer, {20, 50}, {{80, 90}});
    ASSERT_EQ(layer->GetZones().size(), 1u);
    EXPECT_EQ(layer->GetZones()[0].scaledRect, Rect(20, 150, 60, 40));
    ASSERT_EQ(layer->GetOutlines().size(), 1u);
    EXPECT_EQ(layer->GetOutlines()[0], Rect(20, 50, 60, 40));
    // The veil covers the visible area less the zone.
    const juce::RectangleList<int>& veil = layer->GetVeil();
    // The veil is in the layer's coordinates as well: (40, 70) is in the shown outline, while (10,
    // 60) lies left of it and (40, 250) below it.
    EXPECT_TRUE(veil.containsPoint({10, 60}));
    EXPECT_FALSE(veil.containsPoint({40, 70}));
    EXPECT_TRUE(veil.containsPoint({40, 250}));
    // The body is hit where the zone is shown.
    EXPECT_EQ(layer->HitTestZones(50, 70).mode, Mode::Move);
    // Hit tests add the scroll too: y 70 is content y 170, inside the zone, but y 170 is content y
    // 270, below it. This point would hit if the scroll were left out.
    EXPECT_EQ(layer->HitTestZones(50, 170).zone, -1);

    // Scrolling back shows the zone lower down.
    zoom->GetViewport().setViewPosition(0, 0);
    // Only the view has moved. The stored zone stays at y 150, and with a scroll of 0 the outline
    // falls on that same y.
    layer->RenderOverlay();
    EXPECT_EQ(layer->GetOutlines()[0], Rect(20, 150, 60, 40));
}

// A name that finds no component is an error that fails the build, whereas a component of another
// type, or no attribute at all, leaves the layer without a viewport and the build succeeds.
TEST_F(ZoneSelectionBuilt, AViewportThatIsMissingFailsTheBuildAndOneNotZoomableIsIgnored)
{
    EXPECT_FALSE(Build(EditorWith("viewport=\"Nowhere\"")));
    EXPECT_NE(Error().find("Zones: viewport comp Nowhere not found."), std::string::npos) << Error();

    NewBuilder();
    RegisterTutorials();
    ASSERT_TRUE(Build(EditorWith("viewport=\"plain\""))) << Error();
    auto* layer = dynamic_cast<TutoZoneSelection*>(Comp("Zones"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetViewportComponent(), nullptr);

    // Each build starts from a new builder with the tutorial elements registered again, and the
    // layer is looked up anew because the earlier pointer belongs to the previous build.
    NewBuilder();
    RegisterTutorials();
    ASSERT_TRUE(Build(EditorWith(""))) << Error();
    layer = dynamic_cast<TutoZoneSelection*>(Comp("Zones"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetViewportComponent(), nullptr);
    // Without a viewport the scroll counts as 0, so layer and content coordinates are the same.
    EXPECT_EQ(layer->GetScrollOffset(), 0);
}

// The painted layer over a light editor: veiled outside the zones, red
// outlines, a red badge with the id at a numbered zone's corner.
TEST(ZoneSelection, PaintsTheVeilOutlinesAndBadges)
{
    struct Editor : juce::Component
    {
        // The opaque, even background gives each probe one exact colour to expect, with or without
        // the veil over it.
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xffe0e0e0)); }
    } editor;
    editor.setSize(320, 200);
    // Declared after the editor, the layer is destroyed first and takes itself out of its parent
    // while that still exists.
    ScaledSelection layer(1.0f);
    editor.addAndMakeVisible(layer);
    layer.setBounds(editor.getLocalBounds());
    layer.SetZones({PlacedZone({20, 20, 120, 80}, "3"), PlacedZone({180, 110, 100, 60})});
    const juce::Image image = Korvane::TestSupport::PaintAndSave(editor, "widgets/tuto_zone_selection.png");

    const juce::Colour editorColour(0xffe0e0e0);
    // The expected colour is blended from the layer's own veil colour, so the test follows a
    // change of that colour.
    const juce::Colour veiled = editorColour.overlaidWith(TutoZoneSelection::VeilColour());
    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour expected;
    };
    // The first zone covers x 20..140 and y 20..100, so y 100 is the first row below it, where its
    // bottom outline is drawn. At a scale of 1 the badge is 40 wide from the zone's corner, so
    // (22, 56) lies in its lower left, clear of the digit, and (100, 80) is well off it.
    const Probe probes[] = {
        {"outside the zones", 160, 60, veiled},
        {"inside the second zone", 230, 140, editorColour},
        {"inside the first zone, off the badge", 100, 80, editorColour},
        {"left outline of the second zone", 180, 140, juce::Colour(0xffff0000)},
        {"bottom outline of the first zone", 90, 100, juce::Colour(0xffff0000)},
        {"the badge's corner", 22, 56, juce::Colour(0xffff0000)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const juce::Colour got = image.getPixelAt(p.x, p.y);
        // A difference of 3 per channel leaves room for rounding when the veil is blended.
        EXPECT_NEAR(got.getRed(), p.expected.getRed(), 3);
        EXPECT_NEAR(got.getGreen(), p.expected.getGreen(), 3);
        EXPECT_NEAR(got.getBlue(), p.expected.getBlue(), 3);
    }
    // The badge's digit is drawn in black near its centre.
    int dark = 0;
    // Brightness here is the largest colour channel, so the badge's pure red counts as fully
    // bright and only the dark pixels of the digit are counted. Asking for more than 10 of the 900
    // pixels keeps the test independent of the digit's exact shape.
    for (int y = 25; y < 55; ++y)
        for (int x = 25; x < 55; ++x)
            dark += image.getPixelAt(x, y).getBrightness() < 0.2f ? 1 : 0;
    EXPECT_GT(dark, 10);
    // An unnumbered zone has no badge.
    EXPECT_EQ(image.getPixelAt(200, 130), editorColour);
}

// A badge's id is drawn in the layer's own font, sized to the badge's side
// at the GUI scale.
TEST(ZoneSelection, BadgeIdTakesTheLayersFont)
{
    // The badge's side is 40 at a scale of 1, so 1.5 gives a font height of 60. The typeface and
    // the bold style come from the layer's font, but its height of 11 is replaced.
    ScaledSelection layer(1.5f);
    layer.GetTextDrawable().SetFont(juce::Font("DejaVu Serif", 11.0f, juce::Font::bold));
    const juce::Font badge = layer.GetBadgeFont();
    EXPECT_EQ(badge.getTypefaceName(), "DejaVu Serif");
    EXPECT_TRUE(badge.isBold());
    EXPECT_FLOAT_EQ(badge.getHeight(), 60.0f);
}

}  // namespace
}  // namespace TutorialTest
