// The step editors' companions built by the real builder over the A/B tests'
// parameter model: note names, the keyboard ruler and its drags, the
// velocity viewer's slot, the step cursor, the rhythmic pattern editor, the
// step sequencer's tools and the velocity lane's faders.
#include <array>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "ABTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/widgets/steps/Cursor.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"
#include "jucekorvanelib/widgets/steps/RezirRuler.h"
#include "jucekorvanelib/widgets/steps/RhythmicPatternEditor.h"
#include "jucekorvanelib/widgets/steps/StepSequencer.h"
#include "jucekorvanelib/widgets/steps/VelocityRollWithFloatParams.h"
#include "testsupport/Artefacts.h"

namespace StepWidgetsTest {

using namespace ABTest;
using namespace Korvane::JuceKorvaneLib;

// Builds a left-button event at a point in c's own coordinates. `down` is where the button went
// down, and it stays at (0, 0) unless given. A widget that works from the event's press position
// therefore needs `down` passed in, as the velocity lane's drags do. The ruler and cursor tests
// leave it out and rely on the earlier mouseDown call instead. Hover events pass 0 for `mods`, so
// no button is held.
juce::MouseEvent At(juce::Component& c, float x, float y, int mods = juce::ModifierKeys::leftButtonModifier,
                    juce::Point<float> down = {})
{
    SimulatedMouseParams p;
    p.x = x;
    p.y = y;
    p.eventComponent = &c;
    p.modifiers = mods;
    p.mouseDownX = down.x;
    p.mouseDownY = down.y;
    return MakeSimulatedMouseEvent(p);
}

// Both ends are included, so Numbers(1, 4) gives "1", "2", "3", "4" and Numbers(0, 128) gives 129
// entries. The count matters because the tests turn an index into a parameter value by dividing by
// the count less one. A `from` above `to` gives an empty list.
std::vector<std::string> Numbers(int from, int to, const std::string& suffix = {})
{
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back(std::to_string(i) + suffix);
    return out;
}

// Shared base of the fixtures here. Parameters are added to `model` first and a build then binds
// widgets to them by name, so a derived SetUp fills the model before a test calls Make.
class StepWidgetsFixture : public ABFixture
{
protected:
    // The cast turns a component of another type into null, and null stays null. Tests therefore
    // assert the result before they use it.
    template <class T>
    T* As(const std::string& title)
    {
        return dynamic_cast<T*>(Comp(title));
    }
    // Each call starts a new builder over the same model, so parameter values set earlier carry
    // over into the next build. Component pointers belong to one build; after a second Make the
    // tests use just the pointers they fetched from it.
    bool Make(const std::string& components)
    {
        NewABBuilder();
        return BuildWith(components, "");
    }
};

// ------------------------------------------------------------ note names, ruler, viewer

TEST(NoteNameTest, OctavesStartAtMinusTwo)
{
    // Octaves are twelve notes counted from -2: 60 / 12 = 5 and 5 - 2 = 3, which makes note 60
    // "C3". The top note 127 is 10 octaves and 7 semitones up, hence "G8". The last two cases lie
    // just outside 0..127 and must give an empty string.
    const std::pair<int, const char*> cases[] = {{0, "C-2"}, {1, "C#-2"}, {11, "B-2"}, {12, "C-1"}, {60, "C3"},
                                                 {61, "C#3"}, {69, "A3"},  {127, "G8"}, {-1, ""},    {128, ""}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(RezirRoll::NoteName(note), name) << note;
}

constexpr const char* kRulerGui =
    R"(<zoomablecomponent title="view" x="0" y="0" w="200" h="256" attached_comp="notes">
         <smartcomponent title="notes" x="0" y="0" w="200" h="256" check-bounds="0"/>
       </zoomablecomponent>
       <pianoruler title="ruler" x="200" y="0" w="60" h="512" zoomable-comp="view" max-zoom="4"
                   black-keys-color="ff101010" white-keys-color="ffe0e0e0" text-color="ffff8000"/>)";

TEST_F(StepWidgetsFixture, TheRulerDrawsOneKeyPerNoteWithTheBlackKeysDark)
{
    // The ruler is 512 pixels high for 128 notes, so a key is 4 pixels high. It is 60 wide, with
    // labels in x 0..29 and keys from x 30 on. The pixel positions below depend on those sizes, so
    // a change to the XML must be carried into them.
    ASSERT_TRUE(Make(kRulerGui)) << Message();
    auto* ruler = As<RezirRuler>("ruler");
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->GetZoomable(), As<ZoomableComponent>("view"));
    // 128 keys of 4 pixels from note 0 at the bottom; the keys fill the right half.
    const juce::Image plain = Korvane::TestSupport::PaintAndSave(*ruler, "widgets/rezirruler.png");
    // The middle row of a key. Note 0 gives 127 * 4 + 2 = 510, inside the lowest key's rows 508 to
    // 511, and note 61 gives 266. Sampling x = 45 hits the middle of the key half.
    auto keyY = [](int note) { return (127 - note) * 4 + 2; };
    EXPECT_EQ(plain.getPixelAt(45, keyY(0)), juce::Colour(0xffe0e0e0u)) << "C-2 is white";
    EXPECT_EQ(plain.getPixelAt(45, keyY(1)), juce::Colour(0xff101010u)) << "C#-2 is black";
    EXPECT_EQ(plain.getPixelAt(45, keyY(61)), juce::Colour(0xff101010u));
    // Note 64 is an E, a white key in the same octave as the black C#3 above, so the colours are
    // checked away from the bottom of the range too.
    EXPECT_EQ(plain.getPixelAt(45, keyY(64)), juce::Colour(0xffe0e0e0u));
    // Labels take the left half: the "C3" label sits just above the bottom of note 60.
    auto inked = [](const juce::Image& image, int top, int bottom) {
        // Counts the pixels of the label half with any opacity between two rows, `bottom`
        // excluded. Anti-aliased text has no exact colour to compare with, so the tests ask
        // whether anything was drawn.
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 30; ++x)
                count += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    };
    // The row just under note 60's key: 68 * 4 = 272. The key covers rows 268 to 271 and the label
    // is looked for in the 12 rows from 260 to 271.
    const int c3 = (128 - 60) * 4;
    EXPECT_GT(inked(plain, c3 - 12, c3), 0) << "the C3 label";
    // Note 65 has no octave label. Its window is rows 240 to 249, between the C3 label's rows and
    // those of the next C, whose key ends at row 224, so ink from a neighbour cannot be counted
    // here.
    EXPECT_EQ(inked(plain, (128 - 65) * 4 - 12, (128 - 65) * 4 - 2), 0) << "no label above F3";
    // Note 64 is not a C, so it has no label until it is hovered. Ink in rows 244 to 255 of the
    // second image can then be put down to the hover.
    ruler->SetHoveredNote(64);
    const juce::Image hovered = Korvane::TestSupport::PaintAndSave(*ruler, "widgets/rezirruler_hover.png");
    EXPECT_GT(inked(hovered, (128 - 64) * 4 - 12, (128 - 64) * 4), 0) << "the hovered note's label";
}

TEST_F(StepWidgetsFixture, HoveringC3ReplacesItsOctaveLabel)
{
    ASSERT_TRUE(Make(kRulerGui)) << Message();
    auto* ruler = As<RezirRuler>("ruler");
    ASSERT_NE(ruler, nullptr);
    // The strongest ink of the label area above the bottom of note 60: the
    // octave label is opaque, the hovered note's label 80 % opaque.
    auto strongest = [&](const juce::Image& image) {
        // Keeps the highest alpha in the 16 rows above row 272. A maximum tells the two labels
        // apart where a pixel count could not, since both draw text in the same place.
        int alpha = 0;
        const int bottom = (128 - 60) * 4;
        for (int y = bottom - 16; y < bottom; ++y)
            for (int x = 0; x < 30; ++x)
                alpha = std::max(alpha, static_cast<int>(image.getPixelAt(x, y).getAlpha()));
        return alpha;
    };
    EXPECT_EQ(strongest(Korvane::TestSupport::PaintAndSave(*ruler, "widgets/rezirruler_c3.png")), 255);
    // Calls the method by its name, with the signature given as the template argument, as the
    // GUI's actions do. The getter then confirms that the note arrived.
    ASSERT_TRUE(ActionTest::Invoke<void(int)>(*ruler, "SetHoveredNote", 60));
    EXPECT_EQ(ruler->GetHoveredNote(), 60);
    const int hovered = strongest(Korvane::TestSupport::PaintAndSave(*ruler, "widgets/rezirruler_c3_hover.png"));
    EXPECT_GT(hovered, 0) << "the hovered note's label";
    // 80 % of 255 is 204. If the opaque octave label were still painted beneath, some pixel would
    // reach 255 as in the first image, so the upper bound is what proves the replacement.
    EXPECT_LE(hovered, 204) << "the opaque octave label is not drawn under it";
}

TEST_F(StepWidgetsFixture, RulerDragsScrollVerticallyAndZoomHorizontallyUpToTheMaximum)
{
    ASSERT_TRUE(Make(kRulerGui)) << Message();
    auto* ruler = As<RezirRuler>("ruler");
    auto* notes = Comp("notes");
    ASSERT_NE(ruler, nullptr);
    ASSERT_NE(notes, nullptr);
    // The notes component starts 256 pixels high, the same as the view. Its height serves as the
    // measure of the zoom: 384 at +50 %, 1024 at the fourfold maximum.
    const int before = notes->getHeight();
    // The events below form one drag, with no release in between. Each step changes the zoom by
    // the distance from the previous pointer position, so their order and x values depend on one
    // another.
    ruler->mouseDown(At(*ruler, 10, 100));
    ruler->mouseDrag(At(*ruler, 10, 140));
    EXPECT_EQ(notes->getHeight(), before) << "a vertical drag does not zoom";
    ruler->mouseDrag(At(*ruler, 60, 140));  // 50 px to the right: +50 %
    EXPECT_EQ(notes->getHeight(), before * 3 / 2);
    // 300 pixels further right would go far past the limit set by max-zoom="4". The tolerance of
    // one pixel leaves room for rounding at the limit.
    ruler->mouseDrag(At(*ruler, 360, 140));  // far right: stops at four times
    EXPECT_NEAR(notes->getHeight(), before * 4, 1);
    // 50 pixels back from x = 360 halves the current zoom, 4 to 2. The movement past the limit is
    // not stored up: if it were, this short way back would still leave the notes at the maximum.
    ruler->mouseDrag(At(*ruler, 310, 140));  // back left: zooms out by half
    EXPECT_EQ(notes->getHeight(), before * 2);
}

TEST_F(StepWidgetsFixture, TheVelocityViewerShowsOneValueARangeOrNothing)
{
    ASSERT_TRUE(Make(R"(<velocityviewer title="vel" x="0" y="0" w="60" h="200" text-color="ff000000"/>)")) << Message();
    auto* viewer = As<VelocityViewer>("vel");
    ASSERT_NE(viewer, nullptr);
    // Painted before any range is set. It is the reference for the "nothing selected" case, so it
    // must be taken before the first SetSelectedVelocityRange call.
    const juce::Image blank = Korvane::TestSupport::PaintAndSave(*viewer, "widgets/velocityviewer_blank.png");
    auto inkedRows = [](const juce::Image& image) {
        // Lists each row that holds at least one painted pixel. The inner break keeps a row from
        // being listed twice, and the rows come out in rising order, so front() is the top of the
        // drawing and back() its bottom.
        std::vector<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 0) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    // The range 0 to 0 stands for no selection: the same rows must be inked as before any call.
    ASSERT_TRUE(ActionTest::Invoke<void(int, int)>(*viewer, "SetSelectedVelocityRange", 0, 0));
    EXPECT_EQ(inkedRows(Korvane::TestSupport::PaintAndSave(*viewer, "widgets/velocityviewer_none.png")),
              inkedRows(blank));
    // Equal ends mean a single value. 64 lies about halfway up the 200 pixels, so its ink must
    // stay between rows 60 and 140.
    ASSERT_TRUE(ActionTest::Invoke<void(int, int)>(*viewer, "SetSelectedVelocityRange", 64, 64));
    const std::vector<int> one = inkedRows(Korvane::TestSupport::PaintAndSave(*viewer, "widgets/velocityviewer_64.png"));
    ASSERT_FALSE(one.empty());
    EXPECT_GT(one.front(), 60);
    EXPECT_LT(one.back(), 140) << "64 sits in the middle";
    // With two different ends both values are drawn, each at its own height. The checks look at
    // the outermost rows: the higher velocity near row 0 and the lower one near row 199.
    ASSERT_TRUE(ActionTest::Invoke<void(int, int)>(*viewer, "SetSelectedVelocityRange", 1, 127));
    const std::vector<int> range =
        inkedRows(Korvane::TestSupport::PaintAndSave(*viewer, "widgets/velocityviewer_range.png"));
    ASSERT_FALSE(range.empty());
    EXPECT_LT(range.front(), 20) << "127 at the top";
    EXPECT_GT(range.back(), 180) << "1 at the bottom";
}

// ------------------------------------------------------------ cursor

constexpr int kSel = 50;

// Five items put the selectable values at 0, 0.25, 0.5, 0.75 and 1, so on the 100-pixel track
// neighbouring steps are 25 pixels apart. The expected values in the cursor tests follow from
// that.
class CursorFixture : public StepWidgetsFixture
{
protected:
    void SetUp() override
    {
        StepWidgetsFixture::SetUp();
        model.Add(kSel, "Sel").items = {"a", "b", "c", "d", "e"};
    }
    // `attributes` goes into the element as it stands. A refused build gives null, and the reason
    // is then in Message(); the margin test depends on that.
    Cursor* MakeCursor(const std::string& attributes)
    {
        if (!Make("<cursor title=\"cur\" param=\"Sel\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" " + attributes + "/>"))
            return nullptr;
        return As<Cursor>("cur");
    }
};

TEST_F(CursorFixture, AHorizontalDragSelectsTheNearestStep)
{
    // The step is the pointer's share of the track times four, rounded. 37 gives 1.48, so step 1
    // and 0.25; 38 gives 1.52, so step 2 and 0.5. That pair pins the turning point between two
    // steps, while -20 checks that a pointer before the track stays at step 0.
    const std::pair<float, float> cases[] = {{60, 0.5f}, {37, 0.25f}, {38, 0.5f}, {5, 0.0f}, {99, 1.0f}, {-20, 0.0f}};
    for (const auto& [x, value] : cases) {
        SCOPED_TRACE(x);
        Cursor* cursor = MakeCursor("horizontal=\"1\"");
        ASSERT_NE(cursor, nullptr) << Message();
        cursor->mouseDown(At(*cursor, 0, 50));
        cursor->DragTo(At(*cursor, x, 50));
        EXPECT_FLOAT_EQ(model.Get(kSel).value, value);
        EXPECT_FLOAT_EQ(cursor->GetShownValue(), value);
        // Checked without a mouseUp, so DragTo may not leave a host gesture open.
        EXPECT_EQ(model.Get(kSel).gesturesBegun, model.Get(kSel).gesturesEnded);
        // The model outlives the cursor, so the value goes back to 0 before the next build.
        // Otherwise the next case would press at x = 0 while the bar stood somewhere else.
        model.Get(kSel).value = 0.0f;
    }
}

TEST_F(CursorFixture, ClampedToTheEdgesTheBarStaysInsideTheTrack)
{
    Cursor* free = MakeCursor("horizontal=\"1\" cursor-thickness=\"6\"");
    ASSERT_NE(free, nullptr) << Message();
    // At value 0 the 6-pixel bar is centred on x = 0, so half of it, 3 pixels, sticks out to the
    // left. With selector-clamp-to-edges it is pushed inside instead: x = 0 at the start, and a
    // right edge of 100 rather than 103 at value 1.
    EXPECT_FLOAT_EQ(free->GetCursorRect().getX(), -3.0f) << "centred on the track's start";
    Cursor* clamped = MakeCursor("horizontal=\"1\" cursor-thickness=\"6\" selector-clamp-to-edges=\"1\"");
    ASSERT_NE(clamped, nullptr) << Message();
    EXPECT_FLOAT_EQ(clamped->GetCursorRect().getX(), 0.0f);
    model.Set(kSel, 1.0f);
    EXPECT_FLOAT_EQ(clamped->GetCursorRect().getRight(), 100.0f);
}

TEST_F(CursorFixture, TheSelectorFollowsTheBarDragsLikeItAndShowsWhileHovered)
{
    // The selector is a child whose title is the cursor's own title followed by "_CursorSelector".
    // Its x and y in the XML do not decide where it ends up: once shown, it is centred on the bar.
    ASSERT_TRUE(Make(R"(<cursor title="cur" param="Sel" x="0" y="0" w="100" h="20" horizontal="1"
                                selector-hover-only="1">
                          <smartcomponent title="cur_CursorSelector" x="0" y="0" w="10" h="10"/>
                        </cursor>)"))
        << Message();
    auto* cursor = As<Cursor>("cur");
    ASSERT_NE(cursor, nullptr);
    DeclarativeUI::SmartComponent* selector = cursor->GetSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_FALSE(selector->isVisible()) << "hidden until the mouse comes";
    cursor->mouseEnter(At(*cursor, 50, 10, 0));
    EXPECT_TRUE(selector->isVisible());
    // The value is 0, so the 10-pixel selector is centred on the track's start and its left edge
    // lies at -5. The selector events below are in coordinates relative to that edge.
    EXPECT_EQ(selector->getBounds().getCentreX(), 0);
    // Dragging the selector moves the value like the bar.
    selector->mouseDown(At(*selector, 5, 5));
    // 65 in the selector is -5 + 65 = 60 on the track, and 60 % of four steps is 2.4, so step 2
    // and 0.5.
    selector->mouseDrag(At(*selector, 65, 5));
    EXPECT_FLOAT_EQ(model.Get(kSel).value, 0.5f);
    EXPECT_EQ(selector->getBounds().getCentreX(), 50) << "the selector follows the bar";
    // The selector has moved to x = 45 by now, so 15 in its coordinates is still 60 on the track.
    // The release happens where the drag ended.
    selector->mouseUp(At(*selector, 15, 5));
    cursor->mouseExit(At(*cursor, 5, 50, 0));
    EXPECT_FALSE(selector->isVisible());
}

TEST_F(CursorFixture, PastTheEndTheBarTurnsBackAsSoonAsThePointerDoes)
{
    Cursor* cursor = MakeCursor("horizontal=\"1\"");
    ASSERT_NE(cursor, nullptr) << Message();
    // The drag to 150 ends 50 pixels past the track and holds the value at 1. Going back to 120 is
    // still outside the track, so an absolute reading would stay at 1. The value must instead
    // count back from the end: 100 - 30 = 70, which is 2.8 steps, so step 3 and 0.75.
    cursor->mouseDown(At(*cursor, 50, 50));
    cursor->DragTo(At(*cursor, 150, 50));
    EXPECT_FLOAT_EQ(model.Get(kSel).value, 1.0f);
    cursor->DragTo(At(*cursor, 120, 50));  // 30 px back from the far point
    EXPECT_FLOAT_EQ(model.Get(kSel).value, 0.75f);
}

// A drag as the toolkit dispatches a pointer on a window: once the button is
// up the pointer rests on the bar's centre, not where the drag left it.
TEST_F(CursorFixture, AfterAReleaseOnTheWindowThePointerStaysOnTheBar)
{
    Cursor* cursor = MakeCursor("horizontal=\"1\"");
    ASSERT_NE(cursor, nullptr) << Message();
    // The built GUI is put inside a real desktop window, so events pass through the window's peer
    // and the toolkit's own hit testing instead of being handed to the cursor. `window` does not
    // own `top`, which is why it is taken out again at the end.
    juce::Component* top = cursor->getTopLevelComponent();
    juce::Component window;
    window.setBounds(0, 0, 200, 200);
    window.addAndMakeVisible(top);
    // Events reach a child through its parent's area. If `top` were smaller than the 100 by 100
    // cursor, the drag points would fall outside it and miss the cursor.
    if (top->getWidth() < 100 || top->getHeight() < 100)
        top->setBounds(0, 0, 200, 200);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    // Takes a point in the cursor's coordinates and converts it to the window's, which is what the
    // peer expects. Whether an event is a move, a press, a drag or a release follows from the
    // change in `down` between one call and the next.
    const auto send = [&](juce::Point<int> local, bool down, juce::int64 at) {
        const juce::Point<float> p = window.getLocalPoint(cursor, local).toFloat();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p,
                               down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                               0.0f, 0.0f, at);
    };
    // The time stamps rise by 10 ms from one event to the next, so the toolkit gets them in order.
    const juce::int64 now = juce::Time::currentTimeMillis();
    // On the bar (only the bar takes presses), at 0.
    send({1, 50}, false, now);
    // The move without a button comes first, so the pointer is already over the bar when the press
    // arrives. The drag ends at x = 85, which is 3.4 steps, so the bar stops at step 3 and x = 75,
    // ten pixels from the pointer. That gap is what the pointer check below measures.
    send({1, 50}, true, now + 10);
    send({40, 50}, true, now + 20);
    send({85, 50}, true, now + 30);
    send({85, 50}, false, now + 40);
    ASSERT_FLOAT_EQ(model.Get(kSel).value, 0.75f) << "the drag reached the cursor at "
                                                  << window.getLocalPoint(cursor, juce::Point<int>()).toString()
                                                  << " of " << top->getBounds().toString();
    const juce::Point<int> bar = cursor->localPointToGlobal(cursor->GetCursorRect().getCentre().roundToInt());
    // x comes from the bar's centre and y from the height of the drag, both in screen coordinates,
    // because the mouse source reports screen positions.
    const juce::Point<int> expected(bar.x, cursor->localPointToGlobal(juce::Point<int>(0, 50)).y);
    const auto pointer = [] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt(); };
    // The pointer's new position may not be visible at once after the release, so the test lets
    // messages run until it matches.
    EXPECT_TRUE(WidgetTest::PumpUntil([&] { return pointer() == expected; }))
        << "pointer at " << pointer().toString() << ", bar centre at " << expected.toString();
    window.removeChildComponent(top);
    window.removeFromDesktop();
}

TEST_F(CursorFixture, VerticalCursorsCountFromTheBottomAndMarginsMustMatchTheDirection)
{
    Cursor* cursor = MakeCursor("");
    ASSERT_NE(cursor, nullptr) << Message();
    // The vertical track counts upwards from its bottom edge at y = 100: y = 40 is 60 pixels up,
    // 2.4 steps, so step 2 and 0.5.
    cursor->mouseDown(At(*cursor, 50, 100));
    cursor->DragTo(At(*cursor, 50, 40));  // 60 px above the bottom
    EXPECT_FLOAT_EQ(model.Get(kSel).value, 0.5f);
    model.Set(kSel, 1.0f);
    EXPECT_EQ(cursor->GetOverlayRect(), juce::Rectangle<float>(0, 0, 100, 100)) << "covers the whole track at 1";
    Cursor* horizontal = MakeCursor("horizontal=\"1\"");
    ASSERT_NE(horizontal, nullptr);
    model.Set(kSel, 1.0f);
    // The horizontal cursor has an empty overlay even at value 1, where the vertical one covers
    // the whole track.
    EXPECT_TRUE(horizontal->GetOverlayRect().isEmpty());

    // A margin across the drag direction is a build error, not an ignored attribute. Both
    // directions are tried, each with the margin that belongs to the other.
    EXPECT_EQ(MakeCursor("horizontal=\"1\" margin-top=\"2\""), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr(
                               "cur: you cannot use margin-top or margin-bottom attr if cursor drag direction is horizontal"));
    EXPECT_EQ(MakeCursor("margin-left=\"2\""), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr(
                               "cur: you cannot use margin-left or margin-right attr if cursor drag direction is vertical"));
}

// ------------------------------------------------------------ rhythmic pattern

constexpr int kPattern = 60;
constexpr int kLength = 61;
constexpr int kBigPattern = 62;
constexpr int kWordLength = 63;

// The pattern is one data record of 17 bytes: byte 0 holds the length and bytes 1 to 16 one flag
// for each step. "BigPat" is one byte too long and "WordLen" has an item that does not start with
// a number; both serve the refusals.
class PatternFixture : public StepWidgetsFixture
{
protected:
    void SetUp() override
    {
        StepWidgetsFixture::SetUp();
        FakeParam& p = model.Add(kPattern, "Pat");
        p.data = true;
        p.dataSize = 17;
        p.bytes.assign(17, '\0');
        model.Add(kLength, "Len").items = Numbers(1, 16);
        FakeParam& big = model.Add(kBigPattern, "BigPat");
        big.data = true;
        big.dataSize = 18;
        big.bytes.assign(18, '\0');
        model.Add(kWordLength, "WordLen").items = {"4 steps", "eight"};
    }
    static std::string Buttons(int n)
    {
        std::string xml;
        for (int i = 0; i < n; ++i)
            xml += "<button title=\"s" + std::to_string(i) + "\" x=\"" + std::to_string(i * 10) +
                   "\" y=\"0\" w=\"10\" h=\"10\"/>";
        return xml;
    }
    // The defaults make a valid editor. A refusal test replaces a single argument where it can, so
    // the message can be put down to that one change.
    RhythmicPatternEditor* MakeEditor(int buttons = 16, const std::string& pattern = "Pat",
                                      const std::string& length = "Len")
    {
        if (!Make("<rhythmic-pattern-editor title=\"rpe\" x=\"0\" y=\"0\" w=\"200\" h=\"10\"><multiple_params param=\"" +
                  pattern + "\" title=\"pattern\"/><multiple_params param=\"" + length + "\" title=\"length\"/>" +
                  Buttons(buttons) + "</rhythmic-pattern-editor>"))
            return nullptr;
        return As<RhythmicPatternEditor>("rpe");
    }
    // Builds the bytes the editor should read or write. The indices in `on` count from 0 and must
    // lie in 0..15: step 3 sets byte 4.
    std::string Record(uint8_t length, std::vector<int> on)
    {
        std::string r(17, '\0');
        r[0] = static_cast<char>(length);
        for (int i : on)
            r[static_cast<std::size_t>(1 + i)] = 1;
        return r;
    }
    // The index of the selected item among "1" to "16", one less than the length it names. The
    // value is rounded because index / 15 is rarely exact in floating point.
    int LengthIndex() { return static_cast<int>(std::lround(model.Get(kLength).value * 15.0f)); }
};

TEST_F(PatternFixture, ThePatternsLengthByteSetsTheLengthParameter)
{
    RhythmicPatternEditor* editor = MakeEditor();
    ASSERT_NE(editor, nullptr) << Message();
    ASSERT_EQ(editor->GetStepButtons().size(), 16u);
    // Length 8 is item 7 in the list, since the list starts at "1". Steps 0 and 3 are on, so
    // button 3 is lit and its neighbour 2 shows that the flags are not shifted by the length byte.
    model.SetBytes(kPattern, Record(8, {0, 3}));
    EXPECT_EQ(LengthIndex(), 7);
    EXPECT_TRUE(editor->GetStepButtons()[3]->GetToggleState());
    EXPECT_FALSE(editor->GetStepButtons()[2]->GetToggleState());
    // 0 is not among the allowed lengths 1 to 16, so the last item is chosen, and its value is 1.
    model.SetBytes(kPattern, Record(0, {}));
    EXPECT_FLOAT_EQ(model.Get(kLength).value, 1.0f) << "a length not allowed takes the last value";
}

TEST_F(PatternFixture, ChangingTheLengthWritesTheRecordAndEnablesTheStepsInside)
{
    RhythmicPatternEditor* editor = MakeEditor();
    ASSERT_NE(editor, nullptr) << Message();
    model.SetBytes(kPattern, Record(8, {1}));
    // Item 11 is "12". The editor answers a change of the length parameter by rewriting the
    // record: byte 0 becomes 12, and byte 2, the flag of step 1, survives.
    model.Set(kLength, 11.0f / 15.0f);  // 12 steps
    EXPECT_EQ(static_cast<uint8_t>(model.Get(kPattern).bytes[0]), 12);
    EXPECT_EQ(model.Get(kPattern).bytes[2], 1);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(editor->GetStepButtons()[i]->isEnabled(), i < 12) << i;
    // A click beyond the length is kept, and written with the next one inside.
    model.Set(kLength, 7.0f / 15.0f);  // 8 steps
    // Taken after the length change, which itself writes the record, so that the comparison covers
    // the click alone.
    const int writes = model.Get(kPattern).writes;
    Button* step10 = editor->GetStepButtons()[10];
    // Step 10 was disabled when the length became 8. It is enabled by hand so that the click
    // reaches the button and the editor's own handling of a step beyond the length is tested.
    step10->setEnabled(true);
    step10->mouseDown(At(*step10, 5, 5));
    step10->mouseUp(At(*step10, 5, 5));
    EXPECT_EQ(model.Get(kPattern).writes, writes) << "nothing written for a step beyond the length";
    Button* step3 = editor->GetStepButtons()[3];
    step3->mouseDown(At(*step3, 5, 5));
    step3->mouseUp(At(*step3, 5, 5));
    // The record holds step 10 although it lies beyond the length of 8: the editor had kept that
    // click and writes its whole set of flags with the next one inside.
    EXPECT_EQ(model.Get(kPattern).bytes, Record(8, {1, 3, 10}));
}

TEST_F(PatternFixture, BuildRefusesMoreThanSixteenStepsALargerRecordAndWordLengths)
{
    EXPECT_EQ(MakeEditor(17), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr("[RhythmicPatternEditor] rpe: has 17 step buttons, at most 16"));
    EXPECT_EQ(MakeEditor(16, "BigPat"), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr("[RhythmicPatternEditor] rpe: the pattern parameter holds more than 17 bytes"));
    // "Len" is a list of discrete values and not a data parameter, so it cannot hold the pattern.
    EXPECT_EQ(MakeEditor(16, "Len", "Len"), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr("[RhythmicPatternEditor] rpe: needs to have a data parameter"));
    EXPECT_EQ(MakeEditor(16, "Pat", "WordLen"), nullptr);
    EXPECT_THAT(Message(),
                testing::HasSubstr("[RhythmicPatternEditor] rpe: the length parameter must have integer discrete values"));
    // A leading number is enough: "4 steps" is read as 4 and "8.5" as 8. What failed above was
    // "eight", which has no digits at all.
    model.Get(kWordLength).items = {"4 steps", "8.5"};
    RhythmicPatternEditor* editor = MakeEditor(16, "Pat", "WordLen");
    ASSERT_NE(editor, nullptr) << Message();
    EXPECT_EQ(editor->GetAllowedLengths(), (std::vector<uint8_t>{4, 8}));
}

// ------------------------------------------------------------ step sequencer

constexpr int kSeqLength = 70;
constexpr int kSeqPlaying = 71;
constexpr int kSeqStep = 72;  // 72 .. 79

// With min-step 2 and max-step 8 the length parameter covers six intervals, so the length is 2 + 6
// * value: 1 gives 8 steps and 4/6 gives 6. The steps are 20 pixels wide and 100 high, so a
// pointer position turns easily into a step and a value.
class SequencerFixture : public StepWidgetsFixture
{
protected:
    void SetUp() override
    {
        StepWidgetsFixture::SetUp();
        model.Add(kSeqLength, "SeqLen").value = 1.0f;
        model.Add(kSeqPlaying, "SeqPlay");
        for (int i = 0; i < 8; ++i)
            model.Add(kSeqStep + i, "Step" + std::to_string(i)).value = 0.5f;
    }
    // `step` is the start of each step's element: a slider view, or an older
    // film-strip fader.
    StepSequencer* MakeSequencer(const std::string& step = "<slider")
    {
        // The two multiple_params carry no title and stand in the order length, then playing
        // position. link="0" and accent="0" leave out the further parameters; the ties test drops
        // link="0" and lists its tie parameters after these two.
        std::string xml = "<step-sequencer title=\"seq\" x=\"0\" y=\"0\" w=\"160\" h=\"100\" max-step=\"8\" "
                          "min-step=\"2\" link=\"0\" accent=\"0\" grid-color=\"ff808080\" current-color=\"ffff0000\">"
                          "<multiple_params param=\"SeqLen\"/><multiple_params param=\"SeqPlay\"/>";
        for (int i = 0; i < 8; ++i)
            xml += step + " title=\"st" + std::to_string(i) + "\" param=\"Step" + std::to_string(i) + "\" x=\"" +
                   std::to_string(i * 20) + "\" y=\"0\" w=\"20\" h=\"100\"/>";
        if (!Make(xml + "</step-sequencer>"))
            return nullptr;
        return As<StepSequencer>("seq");
    }
    std::vector<float> Values()
    {
        std::vector<float> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(model.Get(kSeqStep + i).value);
        return out;
    }
};

TEST_F(SequencerFixture, TheLineToolWritesAStraightLineAcrossTheSteps)
{
    // Both kinds of step element must behave alike. The model keeps its values between the two
    // builds, so they go back to 0.5 at the start of each pass.
    for (const char* step : {"<slider", "<fader style=\"kVerticalBar\""}) {
        SCOPED_TRACE(step);
        for (int i = 0; i < 8; ++i)
            model.Set(kSeqStep + i, 0.5f);
        StepSequencer* seq = MakeSequencer(step);
        ASSERT_NE(seq, nullptr) << Message();
        ASSERT_EQ(seq->GetSteps().size(), 8u);
        ASSERT_TRUE(ActionTest::Invoke<void(int)>(*seq, "SelectCurrentTool", 1));
        DeclarativeUI::SmartComponent* step2 = seq->GetSteps()[2];
        // The events are given to the sequencer's listener methods directly, in the coordinates of
        // the step that was pressed. During the drag x = 90 counts from step 2's left edge at 40,
        // so the pointer is at 130, inside step 6.
        seq->onSmartComponentMouseDown(step2, At(*step2, 10, 0));        // step 2 at the top
        seq->onSmartComponentDrag(step2, At(*step2, 4 * 20 + 10, 100));  // step 6 at the bottom
        seq->onSmartComponentMouseUp(step2, At(*step2, 4 * 20 + 10, 100));
        const std::vector<float> values = Values();
        // From 1 at step 2 to 0 at step 6 there are four intervals, so each step drops by 0.25.
        // Steps 0, 1 and 7 lie outside the line and keep 0.5.
        const float expected[] = {0.5f, 0.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.5f};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(values[static_cast<std::size_t>(i)], expected[i], 1e-5f) << i;
        // The line writes to five parameters within one drag, and each must have its gestures
        // closed after the release.
        for (int i = 2; i <= 6; ++i)
            EXPECT_EQ(model.Get(kSeqStep + i).gesturesBegun, model.Get(kSeqStep + i).gesturesEnded) << i;
        // "ShiftRight" reads the older sliders' values too.
        ASSERT_TRUE(ActionTest::Invoke<void()>(*seq, "ShiftRight"));
        // Each step takes its left neighbour's value: step 3 gets the 1 of step 2, and step 2 gets
        // the 0.5 of step 1.
        EXPECT_NEAR(model.Get(kSeqStep + 3).value, 1.0f, 1e-5f);
        EXPECT_NEAR(model.Get(kSeqStep + 2).value, 0.5f, 1e-5f);
    }
}

TEST_F(SequencerFixture, EraseAllResetsAndShiftRotatesOnlyTheStepsInsideTheLength)
{
    StepSequencer* seq = MakeSequencer();
    ASSERT_NE(seq, nullptr) << Message();
    for (int i = 0; i < 8; ++i)
        model.Set(kSeqStep + i, 0.1f * static_cast<float>(i));
    model.Set(kSeqLength, 4.0f / 6.0f);  // 2 + 4 = 6 steps
    EXPECT_EQ(seq->GetLength(), 6);
    ASSERT_TRUE(ActionTest::Invoke<void()>(*seq, "ShiftLeft"));
    // Rotation to the left within six steps: step 0's value 0 wraps round to step 5. Steps 6 and 7
    // lie beyond the length and keep 0.6 and 0.7.
    const float shifted[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.0f, 0.6f, 0.7f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(Values()[static_cast<std::size_t>(i)], shifted[i], 1e-5f) << i;
    // Unlike the shift, erasing reaches steps 6 and 7 as well: all eight values return to 0.5.
    ASSERT_TRUE(ActionTest::Invoke<void()>(*seq, "EraseAll"));
    for (float v : Values())
        EXPECT_FLOAT_EQ(v, 0.5f);
    Korvane::TestSupport::PaintAndSave(*seq, "widgets/stepsequencer.png");
}

TEST_F(SequencerFixture, StepsBeyondTheLengthAreShadedInTheFirstStepsDisabledColour)
{
    std::string xml = "<step-sequencer title=\"seq\" x=\"0\" y=\"0\" w=\"160\" h=\"100\" max-step=\"8\" "
                      "min-step=\"2\" link=\"0\" accent=\"0\" draw-gradient=\"0\" axis-color=\"ff00ff00\">"
                      "<multiple_params param=\"SeqLen\"/><multiple_params param=\"SeqPlay\"/>";
    // Just step 0 is given bg-disable-color, yet the shading is checked over steps 6 and 7. This
    // shows that the sequencer takes the colour from its first step and paints all the steps
    // beyond the length with it.
    for (int i = 0; i < 8; ++i)
        xml += "<slider title=\"st" + std::to_string(i) + "\" param=\"Step" + std::to_string(i) + "\" x=\"" +
               std::to_string(i * 20) + "\" y=\"0\" w=\"20\" h=\"100\"" +
               (i == 0 ? " bg-disable-color=\"ff202020\"" : "") + "/>";
    ASSERT_TRUE(Make(xml + "</step-sequencer>")) << Message();
    auto* seq = As<StepSequencer>("seq");
    ASSERT_NE(seq, nullptr);
    model.Set(kSeqLength, 4.0f / 6.0f);  // six steps
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*seq, "widgets/stepsequencer_length.png");
    // x = 130 lies in step 6, 150 in step 7 and 110 in step 5, the last one inside the length. Two
    // different heights are sampled, above and below the middle, because the shading has to cover
    // the full column.
    EXPECT_EQ(image.getPixelAt(130, 20), juce::Colour(0xff202020u)) << "step 6 is shaded";
    EXPECT_EQ(image.getPixelAt(150, 80), juce::Colour(0xff202020u)) << "step 7 is shaded";
    EXPECT_NE(image.getPixelAt(110, 20), juce::Colour(0xff202020u)) << "step 5 is not";
    EXPECT_EQ(image.getPixelAt(70, 50), juce::Colour(0xff00ff00u)) << "the axis across the middle";
}

TEST_F(SequencerFixture, TiesWidenStepsThePlayingStepIsColouredAndARightPressLetsTheSliderDrag)
{
    // Ids 90 to 93, clear of the sequencer's own 70 to 79. The sliders below are 16 wide at a
    // spacing of 20, which leaves a gap of 4 pixels for a tie to bridge.
    for (int i = 0; i < 4; ++i)
        model.Add(90 + i, "Tie" + std::to_string(i));
    std::string xml = "<step-sequencer title=\"seq\" x=\"0\" y=\"0\" w=\"80\" h=\"100\" max-step=\"4\" "
                      "min-step=\"1\" accent=\"0\" current-color=\"ffff0000\"><multiple_params param=\"SeqLen\"/>"
                      "<multiple_params param=\"SeqPlay\"/>";
    for (int i = 0; i < 4; ++i)
        xml += "<multiple_params param=\"Tie" + std::to_string(i) + "\"/>";
    for (int i = 0; i < 4; ++i)
        xml += "<slider title=\"st" + std::to_string(i) + "\" param=\"Step" + std::to_string(i) + "\" x=\"" +
               std::to_string(i * 20) + "\" y=\"0\" w=\"16\" h=\"100\"/>";
    ASSERT_TRUE(Make(xml + "</step-sequencer>")) << Message();
    auto* seq = As<StepSequencer>("seq");
    ASSERT_NE(seq, nullptr);
    const std::vector<DeclarativeUI::SmartComponent*>& steps = seq->GetSteps();
    ASSERT_EQ(steps.size(), 4u);
    auto* pressed = dynamic_cast<ISlider*>(steps[1]);
    ASSERT_NE(pressed, nullptr);
    // Id 91 is the tie of step 1. Its slider grows from 16 to 20, up to step 2's left edge at x =
    // 40, while step 0 keeps its width.
    model.Set(91, 1.0f);
    EXPECT_EQ(steps[1]->getWidth(), 20) << "a tied step reaches the next one";
    EXPECT_EQ(steps[0]->getWidth(), 16);
    model.Set(91, 0.0f);
    EXPECT_EQ(steps[1]->getWidth(), 16) << "untying restores the width";
    model.Set(kSeqPlaying, 0.5f);
    EXPECT_EQ(seq->GetPlayingStep(), 2);
    // The playing step is marked by its foreground taking the sequencer's current-color. Step 1 is
    // compared as well, so that colouring every step would not pass.
    EXPECT_EQ(steps[2]->GetCurrentDrawable().GetForeground().GetColour(), juce::Colour(0xffff0000u));
    EXPECT_NE(steps[1]->GetCurrentDrawable().GetForeground().GetColour(), juce::Colour(0xffff0000u));

    // A right press in the draw tool hands the drag to the slider itself.
    const std::vector<float> before = Values();
    // While the draw tool is active the sliders' own dragging is disabled and the sequencer does
    // the writing. A right press switches to kDirect and frees the pressed slider until the
    // release, which must restore both.
    seq->onSmartComponentMouseDown(steps[1], At(*steps[1], 8, 10, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(seq->GetTool(), StepSequencer::kDirect);
    EXPECT_FALSE(pressed->mDisableDrag);
    // x = 50 from step 1's edge would be over step 3. No value may change, as the event goes to
    // the sequencer and not to the slider that now owns the drag.
    seq->onSmartComponentDrag(steps[1], At(*steps[1], 50, 90, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(Values(), before) << "the sequencer's tools stay out of that drag";
    seq->onSmartComponentMouseUp(steps[1], At(*steps[1], 50, 90, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(seq->GetTool(), StepSequencer::kDraw);
    EXPECT_TRUE(pressed->mDisableDrag);
    // The draw tool again: a press sets the step under the pointer.
    seq->onSmartComponentMouseDown(steps[3], At(*steps[3], 8, 25));
    seq->onSmartComponentMouseUp(steps[3], At(*steps[3], 8, 25));
    EXPECT_NEAR(model.Get(kSeqStep + 3).value, 0.75f, 1e-5f);
}

// ------------------------------------------------------------ velocity lane

// Four steps of two notes on 160 pixels: 40 pixels a step.
class VelocityLaneFixture : public StepWidgetsFixture
{
protected:
    // These four give parameter ids from a step i in 0..3 and a note slot j in 0..1. Since j is 0
    // or 1, i * 2 + j is different for each pair, and the ranges start 100 apart.
    static int Pitch(int i, int j) { return 100 + i * 2 + j; }
    static int Length(int i, int j) { return 200 + i * 2 + j; }
    static int Velo(int i, int j) { return 300 + i * 2 + j; }
    static int StepOn(int i) { return 400 + i; }
    void SetUp() override
    {
        StepWidgetsFixture::SetUp();
        model.Add(1, "Run");
        model.Add(2, "Pos");
        model.Add(3, "InStep");
        model.Add(4, "Track").items = Numbers(1, 4);
        model.Add(5, "On").value = 1.0f;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 2; ++j) {
                const std::string s = std::to_string(i) + "_I" + std::to_string(j);
                // The list has 129 entries, one more than there are notes. The value 1 selects
                // entry 128, which is no note and marks the slot as empty, so each slot starts out
                // empty.
                model.Add(Pitch(i, j), "Pitch_S" + s).items = Numbers(0, 128);
                model.Get(Pitch(i, j)).value = 1.0f;
                model.Add(Length(i, j), "Length_S" + s).items = Numbers(1, 128);
                model.Add(Velo(i, j), "Velo_S" + s).items = Numbers(0, 127);
                // The titles are what the lane looks for, and they can differ from the parameter's
                // name: "Velo_S..." is passed under the title "Velocity_S...".
                mParams += "<multiple_params param=\"Pitch_S" + s + "\" title=\"Pitch_S" + s + "\"/>" +
                           "<multiple_params param=\"Length_S" + s + "\" title=\"Length_S" + s + "\"/>" +
                           "<multiple_params param=\"Velo_S" + s + "\" title=\"Velocity_S" + s + "\"/>";
                // A fader's title starts with the lane's own title "vr", followed by its step and
                // slot. Both slots of a step start at the same x, 40 pixels from the next step.
                mFaders += "<slider title=\"vr_Slider_S" + s + "\" param=\"Velo_S" + s + "\" type=\"fader\" " +
                           "fader-size=\"4\" fader-color=\"ff000000\" x=\"" + std::to_string(i * 40) +
                           "\" y=\"0\" w=\"20\" h=\"100\"/>";
            }
            model.Add(StepOn(i), "StepState_S" + std::to_string(i)).items = {"Off", "On"};
            mParams += "<multiple_params param=\"StepState_S" + std::to_string(i) + "\" title=\"StepState_S" +
                       std::to_string(i) + "\"/>";
        }
        mParams += "<multiple_params param=\"Run\" title=\"IsRunning\"/>"
                   "<multiple_params param=\"Pos\" title=\"PositionPointerCurrentStep\"/>"
                   "<multiple_params param=\"InStep\" title=\"PositionPointerInStep\"/>"
                   "<multiple_params param=\"Track\" title=\"TrackLength\"/>"
                   "<multiple_params param=\"On\" title=\"OnOff\"/>";
    }
    // Takes the faders separately from mParams so that a test can build a lane without them.
    // Changes to mParams must be made before this call.
    VelocityRollWithFloatParams* MakeLane(const std::string& faders)
    {
        if (!Make("<velocityroll title=\"vr\" x=\"0\" y=\"0\" w=\"160\" h=\"100\" steps-count=\"4\" "
                  "max-steps-per-column=\"2\">" +
                  mParams + faders + "</velocityroll>"))
            return nullptr;
        return As<VelocityRollWithFloatParams>("vr");
    }
    // Fills one slot and turns its step on. `pitch` is a note number, divided by 128 for the 129
    // entries. `length` is an index into a list that starts at "1", so 0 is the shortest note.
    // `velocity` is already a value from 0 to 1.
    void Note(int i, int j, int pitch, int length, float velocity)
    {
        model.Set(Pitch(i, j), static_cast<float>(pitch) / 128.0f);
        model.Set(Length(i, j), static_cast<float>(length) / 127.0f);
        model.Set(Velo(i, j), velocity);
        model.Set(StepOn(i), 1.0f);
    }
    std::string mParams;
    std::string mFaders;
};

TEST_F(VelocityLaneFixture, FadersFollowTheNotesLengthsAndHideForEmptySlots)
{
    VelocityRollWithFloatParams* lane = MakeLane(mFaders);
    ASSERT_NE(lane, nullptr) << Message();
    struct Case
    {
        int length;
        int width;
    };
    // The width follows the length in half steps of 40 pixels.
    const Case cases[] = {{0, 20}, {1, 40}, {2, 60}, {5, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Note(1, 0, 60, c.length, 0.5f);
        ISlider* fader = lane->GetFader(1, 0);
        ASSERT_NE(fader, nullptr);
        EXPECT_TRUE(fader->isVisible());
        EXPECT_EQ(fader->getWidth(), c.width);
    }
    // Slot 1 of the step was left at pitch entry 128, so its fader is hidden although the step
    // itself is on. Turning the step off hides slot 0 too, with its note still in place.
    EXPECT_FALSE(lane->GetFader(1, 1)->isVisible()) << "an empty slot";
    model.Set(StepOn(1), 0.0f);
    EXPECT_FALSE(lane->GetFader(1, 0)->isVisible()) << "a step turned off";
    EXPECT_EQ(MakeLane(""), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr("Missing sliders"));
}

// The lane's working grids start as the rezir roll's: pitch 1.0 and
// velocity 0.8 in every cell, before any note was read.
// A lane without one of its first nine parameters fails with the class's
// own source.
TEST_F(VelocityLaneFixture, AMissingMandatoryParameterFailsTheBuild)
{
    // Must match, character for character, the text that SetUp puts into mParams. The assertion
    // below catches a difference, since erase would throw on npos.
    const std::string missing = "<multiple_params param=\"Run\" title=\"IsRunning\"/>";
    const std::size_t at = mParams.find(missing);
    ASSERT_NE(at, std::string::npos);
    mParams.erase(at, missing.size());
    // Created before the build, so that it receives what the failing build logs.
    WidgetTest::LogCapture log;
    EXPECT_EQ(MakeLane(mFaders), nullptr);
    EXPECT_THAT(Message(), testing::HasSubstr("Velocity Roll : unable to find mandatory parameter : IsRunning, "
                                              "PositionPointerCurrentStep, PositionPointerInStep, Pitch_Sx, "
                                              "Length_Sx, and Velocity_Sx"));
    // The build's log names the class's own source.
    EXPECT_TRUE(log.Contains("(jucekorvanelib/src/widgets/VelocityRollWithFloatParams:"));
}

TEST_F(VelocityLaneFixture, TheGridsStartAsTheRezirRollsDo)
{
    VelocityRollWithFloatParams* lane = MakeLane(mFaders);
    ASSERT_NE(lane, nullptr) << Message();
    // Rows are the 128 pitches and columns the four steps. Two opposite corners and one cell in
    // between stand for the whole grid.
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{127, 3}, std::pair{64, 1}}) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        EXPECT_FLOAT_EQ(lane->Param1(row, column), 1.0f);
        EXPECT_FLOAT_EQ(lane->Param2(row, column), 0.8f);
    }
}

TEST_F(VelocityLaneFixture, ThreeHighlightedFadersMoveTogether)
{
    VelocityRollWithFloatParams* lane = MakeLane(mFaders);
    ASSERT_NE(lane, nullptr) << Message();
    // Three different velocities, so the test can tell an equal shift from faders being set to one
    // common value. Both drags together come to 30 pixels upwards, which keeps even the highest,
    // 0.6, below the top where it would stop moving.
    Note(0, 0, 60, 1, 0.2f);
    Note(2, 0, 62, 1, 0.4f);
    Note(3, 1, 64, 1, 0.6f);
    // Each call adds a note to the highlighted set instead of replacing it, hence the size of 3.
    for (auto [i, j] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{3, 1}})
        ASSERT_TRUE(ActionTest::Invoke<void(int, int)>(*lane, "SetEditedNote", i, j));
    ASSERT_EQ(lane->GetHighlighted().size(), 3u);
    auto drag = [&](float dy) {
        ISlider* a = lane->GetFader(0, 0);
        // The grab point is worked out from the fader's current value on each call, so a second
        // drag takes hold where the first one left it. The same point is passed as the press
        // position; without it the offset would be measured from (0, 0).
        const juce::Point<float> start =
            a->GetValueRect(a->GetSliderValue(a->GetParamIdFromIdx(0)), 2.0f).getCentre();
        a->mouseDown(At(*a, start.x, start.y, juce::ModifierKeys::leftButtonModifier, start));
        a->mouseDrag(At(*a, start.x, start.y + dy, juce::ModifierKeys::leftButtonModifier, start));
        a->mouseUp(At(*a, start.x, start.y + dy, juce::ModifierKeys::leftButtonModifier, start));
    };
    const float before[] = {model.Get(Velo(0, 0)).value, model.Get(Velo(2, 0)).value, model.Get(Velo(3, 1)).value};
    drag(-20.0f);
    const float after[] = {model.Get(Velo(0, 0)).value, model.Get(Velo(2, 0)).value, model.Get(Velo(3, 1)).value};
    const float moved = after[0] - before[0];
    EXPECT_GT(moved, 0.05f) << "dragging up raises the velocity";
    // The shifts may differ a little, as velocities fall on steps of 1/127, about 0.008. The
    // tolerance of 0.02 allows about two of them.
    for (int k = 1; k < 3; ++k)
        EXPECT_NEAR(after[k] - before[k], moved, 0.02f) << k;
    // A second drag starts from the faders' new places.
    drag(-10.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(model.Get(std::array{Velo(0, 0), Velo(2, 0), Velo(3, 1)}[static_cast<std::size_t>(k)]).value, after[k])
            << k;
    EXPECT_EQ(lane->GetHighlighted().size(), 3u) << "a click on a highlighted fader keeps the others";
    Korvane::TestSupport::PaintAndSave(*lane, "widgets/velocitylane.png");
}

// The lane writes its track length only when it changes: writing the model
// again (as every release does) sends nothing.
TEST_F(VelocityLaneFixture, TheTrackLengthIsWrittenOnlyWhenItChanges)
{
    VelocityRollWithFloatParams* lane = MakeLane(mFaders);
    ASSERT_NE(lane, nullptr) << Message();
    // The first call may still write, to bring the parameters in line with the lane. The count is
    // taken after it, so the second call is compared with a settled state.
    lane->WriteModelToParameters();
    const int after = model.Get(4).writes;
    const float value = model.Get(4).value;
    lane->WriteModelToParameters();
    EXPECT_EQ(model.Get(4).writes, after);
    EXPECT_FLOAT_EQ(model.Get(4).value, value);
}

// The highlighted faders follow by the pointer's offset rounded on each
// axis: 9.6 pixels up moves them as a 10-pixel drag would.
TEST_F(VelocityLaneFixture, LinkedFadersMoveByTheRoundedOffset)
{
    VelocityRollWithFloatParams* lane = MakeLane(mFaders);
    ASSERT_NE(lane, nullptr) << Message();
    Note(0, 0, 60, 1, 0.5f);
    Note(2, 0, 62, 1, 0.5f);
    const auto drag = [&](int i, float dy) {
        ISlider* f = lane->GetFader(i, 0);
        const juce::Point<float> start = f->GetValueRect(f->GetSliderValue(f->GetParamIdFromIdx(0)), 2.0f).getCentre();
        f->mouseDown(At(*f, start.x, start.y, juce::ModifierKeys::leftButtonModifier, start));
        f->mouseDrag(At(*f, start.x, start.y + dy, juce::ModifierKeys::leftButtonModifier, start));
        f->mouseUp(At(*f, start.x, start.y + dy, juce::ModifierKeys::leftButtonModifier, start));
    };
    // The second fader dragged on its own, from 0.5 each time.
    const auto alone = [&](float dy) {
        model.Set(Velo(2, 0), 0.5f);
        drag(2, dy);
        return model.Get(Velo(2, 0)).value;
    };
    const float by10 = alone(-10.0f);
    // 9.6 rounds to 10 but would be cut to 9. If 9 and 10 pixels gave the same velocity, the final
    // check could not tell rounding from cutting off, so that is ruled out first.
    ASSERT_NE(by10, alone(-9.0f)) << "the lane must tell one pixel apart";
    // The measurements moved this fader, so it returns to 0.5 before the linked drag. The notes
    // are highlighted after them for the same reason: the reference must come from a fader dragged
    // alone.
    model.Set(Velo(2, 0), 0.5f);
    for (auto [i, j] : {std::pair{0, 0}, std::pair{2, 0}})
        ASSERT_TRUE(ActionTest::Invoke<void(int, int)>(*lane, "SetEditedNote", i, j));
    // The drag is sent to the first fader, while the result is read from the second, which moves
    // through the link alone.
    drag(0, -9.6f);
    EXPECT_FLOAT_EQ(model.Get(Velo(2, 0)).value, by10);
}

}  // namespace StepWidgetsTest
