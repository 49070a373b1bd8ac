// The drawn zone keyboard: its creation checks, the zone, fades and root
// kept in parameters as note / 127 with their pushes and the re-entry
// guard, pointer modes and drags, the signals at the end of a drag, the
// playable mode, and a painted picture.
#include <boost/any.hpp>

#include "KeyboardTestSupport.h"
#include "jucekorvanelib/widgets/keyboards/IKeyboard.h"
#include "jucekorvanelib/widgets/keyboards/KeyboardSelector.h"
#include "testsupport/Artefacts.h"

namespace KeyboardTest {
namespace {

using Korvane::JuceKorvaneLib::KeyboardSelector;

constexpr const char* kColours = " white-inactive=\"FF909090\" white-active=\"FFFFFFFF\" black-inactive=\"FF404040\""
                                 " black-active=\"FF000000\"";

class Selector : public ButtonFixture
{
protected:
    // A selector of the element text (colours added) at w x h, laid out.
    std::unique_ptr<KeyboardSelector> Make(const std::string& attributes, const std::string& params, int w = 750,
                                           int h = 100)
    {
        const XmlNode* node = nodes.Node("<keyboardselector x=\"0\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" +
                                         std::to_string(h) + "\"" + kColours + " " + attributes + ">" + params +
                                         "</keyboardselector>");
        std::unique_ptr<KeyboardSelector> s(KeyboardSelector::Create(node, "sel", shared));
        s->setBounds(0, 0, w, h);
        SmartComponent::GetSmartComponentAttribute(node, s.get(), shared);
        s->UpdateAfterChildrenLoading();
        s->UpdateChildrenBounds();
        return s;
    }
    std::string Error(const std::string& attributes, const std::string& params)
    {
        return WidgetTest::ErrorOf([&] { Make(attributes, params); });
    }
    static std::string Role(int id, const char* role)
    {
        return "<multiple_params param=\"p" + std::to_string(id) + "\" title=\"" + role + "\"/>";
    }
    // The zone roles on p0 .. p4.
    static std::string Zone()
    {
        return Role(0, "FirstNote") + Role(1, "LastNote") + Role(2, "RootNote") + Role(3, "LowFading") +
               Role(4, "HighFading");
    }
    // A pointer event at the middle of a key, low enough to miss black keys
    // on white ones.
    juce::MouseEvent At(KeyboardSelector& s, int note, bool button = true)
    {
        const auto r = s.GetKeyRect(note);
        const int y = r.getBottom() - 2 + static_cast<int>(static_cast<float>(s.getHeight()) * s.GetFadeFraction());
        // Right of a white key's middle: clear of the black key on its left.
        const int x = Korvane::JuceKorvaneLib::IKeyboard::IsBlackNote(note) ? r.getCentreX()
                                                                          : r.getX() + r.getWidth() / 2 + 1;
        return Mouse(s, static_cast<float>(x), static_cast<float>(y),
                     button ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys());
    }
    static float N(int note) { return static_cast<float>(note) / 127.0f; }
    // Journals "<signal>(a,b)" of the two-int signal.
    static void WatchPair(SmartComponent& c, const std::string& name, std::vector<std::string>& journal)
    {
        Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(c.GetSignal(name, entry));
        boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue)->connect([&journal, name](int a, int b) {
            journal.push_back(name + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
        });
    }
};

TEST_F(Selector, TheKeysMustStartAndEndOnWhiteNotesWithinTheMidiRange)
{
    struct Case
    {
        const char* attributes;
        std::string params;
        const char* error;
    };
    const Case cases[] = {
        {"nb-keys=\"128\" first-key=\"0\"", {}, "no error"},
        {"nb-keys=\"14\" first-key=\"0\"", {}, "sel: last key must be white"},
        {"nb-keys=\"10\" first-key=\"120\"", {}, "sel: keys must be in [0,127]"},
        {"nb-keys=\"12\" first-key=\"1\"", {}, "sel: first key must be white"},
        {"nb-keys=\"12\"", Role(0, "FirstNote"),
         "sel: KeyboardSelector require both FirstNote and LastNote parameters, or none of them."},
        {"nb-keys=\"12\"", Role(3, "LowFading"), "sel: You need to provide both 2 fading parameters or none"},
        {"nb-keys=\"12\" is-real-kbd=\"1\"", {}, "sel: Can't be real kbd if no note linked"},
        {"nb-keys=\"12\"", Role(5, "NotePressed") + Role(0, "FirstNote") + Role(1, "LastNote"),
         "sel: NotePressed must be the last parameter."},
        {"nb-keys=\"12\"", Role(0, "FirstNote") + Role(1, "Other"), "sel : unsupported parameter Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + c.params);
        EXPECT_EQ(Error(c.attributes, c.params), c.error);
    }
    EXPECT_EQ(Error("first-key=\"0\"", {}), "sel: Attribute (nb-keys) required not defined");
}

TEST_F(Selector, ZoneFadesAndRootFollowTheirParametersAndPushEachOther)
{
    Q(0).value = N(20);
    Q(1).value = N(40);
    auto s = Make("nb-keys=\"128\"", Zone());
    EXPECT_FLOAT_EQ(s->GetFadeFraction(), 0.2f);
    for (int id = 0; id < 5; ++id)
        s->NotifyViewFromModel(id);
    EXPECT_EQ(s->GetFirstNote(), 20);
    EXPECT_EQ(s->GetLastNote(), 40);

    // FirstNote above LastNote from outside pushes LastNote up, and back.
    Q(0).value = N(50);
    s->NotifyViewFromModel(0);
    EXPECT_EQ(s->GetFirstNote(), 50);
    EXPECT_EQ(s->GetLastNote(), 50);
    EXPECT_FLOAT_EQ(Q(1).value, N(50));
    Q(1).value = N(30);
    s->NotifyViewFromModel(1);
    EXPECT_EQ(s->GetFirstNote(), 30);
    EXPECT_EQ(s->GetLastNote(), 30);
    EXPECT_FLOAT_EQ(Q(0).value, N(30));

    // The fades never cross: the later one is held at the other, written
    // without notification.
    Q(0).value = N(20);
    s->NotifyViewFromModel(0);
    Q(1).value = N(40);
    s->NotifyViewFromModel(1);
    Q(3).value = N(15);
    s->NotifyViewFromModel(3);
    EXPECT_EQ(s->GetLowFadeNote(), 35);
    Q(4).value = N(10);
    s->NotifyViewFromModel(4);
    EXPECT_EQ(s->GetHighFadeNote(), 35);
    ASSERT_FALSE(Q(4).writes.empty());
    EXPECT_FLOAT_EQ(Q(4).writes.back(), N(5));
    EXPECT_FALSE(Q(4).notifies.back());

    // Every note reads back as itself.
    for (int note : {0, 1, 63, 64, 126, 127}) {
        Q(2).value = N(note);
        s->NotifyViewFromModel(2);
        EXPECT_EQ(s->GetRootNote(), note);
    }

    // The slots.
    EXPECT_TRUE(s->Invoke<void(int, int)>("SetActiveZone", 60, 70));
    EXPECT_EQ(s->GetFirstNote(), 60);
    EXPECT_EQ(s->GetLastNote(), 70);
    EXPECT_FLOAT_EQ(Q(0).value, N(60));
    EXPECT_FLOAT_EQ(Q(1).value, N(70));
    auto unbound = Make("nb-keys=\"128\"", {});
    EXPECT_TRUE(unbound->Invoke<void(int)>("SetActiveNote", -1));
    EXPECT_EQ(unbound->GetFirstNote(), 127);
    EXPECT_EQ(unbound->GetLastNote(), 0);
}

TEST_F(Selector, DraggingTheZoneKeepsItsWidthAndStopsAtTheEnds)
{
    Q(0).value = N(12);
    Q(1).value = N(40);
    auto s = Make("nb-keys=\"128\"", Role(0, "FirstNote") + Role(1, "LastNote"));
    s->NotifyViewFromModel(0);
    s->NotifyViewFromModel(1);
    std::vector<std::string> journal;
    WatchPair(*s, "ActiveZoneDragged", journal);
    s->mouseDown(At(*s, 26));
    EXPECT_EQ(s->GetMode(), KeyboardSelector::kDragZone);
    s->mouseDrag(At(*s, 24));
    EXPECT_EQ(s->GetFirstNote(), 10);
    EXPECT_EQ(s->GetLastNote(), 38);
    s->mouseDrag(At(*s, 0));  // 24 notes left: only 10 are left of the zone
    EXPECT_EQ(s->GetFirstNote(), 0);
    EXPECT_EQ(s->GetLastNote(), 28);
    s->mouseUp(At(*s, 0));
    EXPECT_EQ(journal.back(), "ActiveZoneDragged(127,0)");
    // To the top end.
    s->mouseMove(At(*s, 14, false));
    s->mouseDown(At(*s, 14));
    ASSERT_EQ(s->GetMode(), KeyboardSelector::kDragZone);
    s->mouseDrag(At(*s, 127));
    EXPECT_EQ(s->GetFirstNote(), 99);
    EXPECT_EQ(s->GetLastNote(), 127);
    s->mouseUp(At(*s, 127));

    // A press near the first note takes it; after an edge drag the zone
    // signal says that no drag is under way.
    journal.clear();
    s->mouseDown(At(*s, 100));
    EXPECT_EQ(s->GetMode(), KeyboardSelector::kDragFirstNote);
    s->mouseDrag(At(*s, 105));
    EXPECT_EQ(s->GetFirstNote(), 105);
    s->mouseUp(At(*s, 105));
    EXPECT_EQ(journal, (std::vector<std::string>{"ActiveZoneDragged(100,127)", "ActiveZoneDragged(105,127)",
                                                 "ActiveZoneDragged(127,0)"}));
}

TEST_F(Selector, AReleasedRootDragSaysNoRootAndAFadeDragSaysNothing)
{
    Q(0).value = N(20);
    Q(1).value = N(60);
    Q(2).value = N(40);
    auto s = Make("nb-keys=\"128\"", Zone());
    for (int id = 0; id < 5; ++id)
        s->NotifyViewFromModel(id);
    std::vector<std::string> journal;
    WidgetTest::Watch(*s, "RootNoteDragged", journal);
    WatchPair(*s, "ActiveZoneDragged", journal);
    const juce::Rectangle<int> marker = s->GetRootMarker();
    ASSERT_FALSE(marker.isEmpty());
    const auto on = [&](int x, int y) {
        return Mouse(*s, static_cast<float>(x), static_cast<float>(y), juce::ModifierKeys::leftButtonModifier);
    };
    s->mouseDown(on(marker.getCentreX() + 1, marker.getCentreY()));
    EXPECT_EQ(s->GetMode(), KeyboardSelector::kDragRootNote);
    s->mouseDrag(At(*s, 45));
    EXPECT_EQ(s->GetRootNote(), 45);
    s->mouseUp(At(*s, 45));
    EXPECT_EQ(journal, (std::vector<std::string>{"RootNoteDragged(40)", "RootNoteDragged(45)",
                                                 "RootNoteDragged(255)"}));
    journal.clear();
    // In the fade band, nearer the end of the fade-in.
    const int x = s->GetKeyRect(22).getX();
    s->mouseDown(on(x, 5));
    EXPECT_EQ(s->GetMode(), KeyboardSelector::kDragLowFading);
    s->mouseDrag(on(s->GetKeyRect(30).getCentreX(), 5));
    EXPECT_EQ(s->GetLowFadeNote(), 30);
    EXPECT_FLOAT_EQ(Q(3).value, N(10));
    s->mouseUp(on(s->GetKeyRect(30).getCentreX(), 5));
    EXPECT_TRUE(journal.empty());
}

TEST_F(Selector, ABlackKeyWinsOverTheWhiteKeyItCoversAtAnyHeight)
{
    auto s = Make("nb-keys=\"128\"", {}, 750, 100);
    const auto cs = s->GetKeyRect(61);
    ASSERT_GT(cs.getWidth(), 0);
    for (int x : {cs.getX() + 1, cs.getCentreX(), cs.getRight() - 1})
        EXPECT_EQ(s->NoteFromX(x), 61) << x;
    EXPECT_EQ(s->NoteFromX(cs.getX() - 1), 60);
    // Without fades the keys fill the height; with both fades the lower 80 %.
    EXPECT_EQ(s->GetKeyRect(60).getHeight(), 100);
    auto faded = Make("nb-keys=\"128\"", Zone(), 750, 100);
    EXPECT_EQ(faded->GetKeyRect(60).getHeight(), 80);
}

// The key layout: white keys abut from the left edge, black key centres lie
// 0.95, 2.05, 3.9, 5.0 and 6.1 white widths right of their C; with
// constant spacing every key is a slot of the same width.
TEST_F(Selector, KeyLayoutOfWhiteBlackAndConstantlySpacedKeys)
{
    auto s = Make("nb-keys=\"12\" first-key=\"60\" black-width=\"0.5\"", {}, 140, 100);
    // 140 / 7 white keys: ww 20; the first 19 wide, the others 20 from x - 1.
    EXPECT_EQ(s->GetKeyRect(60), juce::Rectangle<int>(0, 0, 19, 100));
    EXPECT_EQ(s->GetKeyRect(62), juce::Rectangle<int>(19, 0, 20, 100));
    EXPECT_EQ(s->GetKeyRect(71), juce::Rectangle<int>(119, 0, 20, 100));
    const std::pair<int, float> centres[] = {{61, 0.95f}, {63, 2.05f}, {66, 3.9f}, {68, 5.0f}, {70, 6.1f}};
    for (const auto& [note, centre] : centres) {
        SCOPED_TRACE(note);
        const auto r = s->GetKeyRect(note);
        EXPECT_NEAR(r.getX() + r.getWidth() / 2.0f, centre * 20.0f, 1.0f);
        EXPECT_EQ(r.getWidth(), 10);
        EXPECT_EQ(r.getHeight(), 50);
    }
    auto even = Make("nb-keys=\"12\" first-key=\"60\" constant-spaced-notes=\"1\"", {}, 120, 100);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(even->GetKeyRect(60 + i), juce::Rectangle<int>(i * 10, 0, 10, 100)) << i;
}

// Playable mode: one key held at a time; right of the last key the held
// key is released and nothing is pressed, since no pressed parameter
// belongs to the note after the last key.
TEST_F(Selector, ARealKeyboardHoldsOneKeyAndNothingBeyondItsLastKey)
{
    auto s = Make("nb-keys=\"15\" first-key=\"48\" is-real-kbd=\"1\"", Role(5, "NotePressed"), 180, 100);
    const int first = 5;  // the pressed parameter of key 48; key 48 + i uses 5 + i
    s->mouseDown(At(*s, 48));
    EXPECT_FLOAT_EQ(Q(first).value, 1.0f);
    EXPECT_TRUE(s->IsPressed(48));
    s->mouseDrag(At(*s, 50));
    s->mouseDrag(At(*s, 52));
    EXPECT_EQ(Q(first).writes, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(Q(first + 2).writes, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(Q(first + 4).writes, (std::vector<float>{1.0f}));
    EXPECT_EQ(s->GetRealPressedNote(), 52);
    EXPECT_TRUE(s->IsPressed(52));
    EXPECT_FALSE(s->IsPressed(50));
    // Beyond the last key (62).
    ASSERT_EQ(s->NoteFromX(179 + 3), 63);
    s->mouseDrag(Mouse(*s, 182.0f, 90.0f, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(Q(first + 4).writes, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(s->GetRealPressedNote(), KeyboardSelector::kNoNote);
    for (int id = first; id < first + 15; ++id)
        EXPECT_FLOAT_EQ(Q(id).value, 0.0f) << id;
    EXPECT_TRUE(Q(first + 15).writes.empty());
    // Back on the keyboard it plays again; the release lets go.
    s->mouseDrag(At(*s, 62));
    EXPECT_FLOAT_EQ(Q(first + 14).value, 1.0f);
    s->mouseUp(At(*s, 62));
    EXPECT_FLOAT_EQ(Q(first + 14).value, 0.0f);
    EXPECT_EQ(s->GetRealPressedNote(), KeyboardSelector::kNoNote);
    // A press beyond the last key presses nothing either.
    s->mouseDown(Mouse(*s, 182.0f, 90.0f, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(s->GetRealPressedNote(), KeyboardSelector::kNoNote);
    s->mouseUp(Mouse(*s, 182.0f, 90.0f));
}

// The colour slots read hexadecimal ARGB; text that is no number gives
// transparent white. Pressed keys show in the pressed colours.
TEST_F(Selector, ColourSlotsAndPressedKeys)
{
    // A playable keyboard hides itself while the whole range is free unless
    // told otherwise.
    auto s = Make("nb-keys=\"15\" first-key=\"48\" is-real-kbd=\"1\" fill-black-notes=\"0\""
                  " dontDisplayIfAllRangeAvailable=\"0\"",
                  Role(5, "NotePressed"), 180, 100);
    EXPECT_TRUE(s->Invoke<void(const std::string&)>("SetAllPressedColor", "FF00FF00"));
    EXPECT_EQ(s->whitePressedActive.getARGB(), 0xFF00FF00u);
    EXPECT_EQ(s->blackPressedInactive.getARGB(), 0xFF00FF00u);
    EXPECT_TRUE(s->Invoke<void(const std::string&)>("SetBlackActiveColor", "not a colour"));
    EXPECT_EQ(s->blackActive.getARGB(), 0x00FFFFFFu);
    EXPECT_TRUE(s->Invoke<void(const std::string&)>("SetWhiteActiveColor", "FFFFFF00"));
    EXPECT_EQ(s->whiteActive.getARGB(), 0xFFFFFF00u);
    s->mouseDown(At(*s, 50));
    // A held white key, and a black key drawn as an outline over the white
    // colour when black keys are not filled.
    Q(5 + 1).value = 1.0f;
    s->NotifyViewFromModel(5 + 1);
    const juce::Image image = WidgetTest::Render(*s);
    const auto d = s->GetKeyRect(50);
    EXPECT_EQ(WidgetTest::Pixel(image, d.getX() + d.getWidth() / 2 + 1, 90), 0xFF00FF00u);
    const auto cs = s->GetKeyRect(49);
    EXPECT_EQ(WidgetTest::Pixel(image, cs.getCentreX(), cs.getCentreY()), 0xFF00FF00u);  // held by the host
    const auto ds = s->GetKeyRect(51);
    EXPECT_EQ(WidgetTest::Pixel(image, ds.getCentreX(), ds.getCentreY()), 0xFFFFFF00u);  // the white colour inside
    s->mouseUp(At(*s, 50));
}

TEST_F(Selector, APaintedZoneWithFadesAndRoot)
{
    Q(0).value = N(52);
    Q(1).value = N(71);
    Q(2).value = N(60);
    Q(3).value = N(3);
    Q(4).value = N(4);
    auto s = Make("nb-keys=\"37\" first-key=\"48\" fading-color=\"80FFA000\" root-active=\"FFFF0000\"", Zone(), 440,
                  120);
    for (int id = 0; id < 5; ++id)
        s->NotifyViewFromModel(id);
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*s, "widgets/keyboardselector-zone.png");
    const auto keyY = [&](int note) { return s->GetKeyRect(note).getBottom() - 3 + 24; };
    // In the zone the white keys are active, outside inactive.
    EXPECT_EQ(WidgetTest::Pixel(image, s->GetKeyRect(55).getCentreX(), keyY(55)), 0xFFFFFFFFu);
    EXPECT_EQ(WidgetTest::Pixel(image, s->GetKeyRect(48).getCentreX(), keyY(48)), 0xFF909090u);
    EXPECT_EQ(WidgetTest::Pixel(image, s->GetKeyRect(79).getCentreX(), keyY(79)), 0xFF909090u);
    // The root marker is drawn in its active colour over the C.
    EXPECT_EQ(WidgetTest::Pixel(image, s->GetRootMarker().getCentreX(), s->GetRootMarker().getCentreY()), 0xFFFF0000u);
}

// A playable keyboard that hides itself while the whole range is free: with
// the zone 0..127 only the component's own background is painted; a zone
// that ends inside the keys is drawn.
TEST_F(Selector, AFreeRangeIsNotDrawnWhenAskedSo)
{
    Q(0).value = 0.0f;
    Q(1).value = 1.0f;
    auto s = Make("nb-keys=\"61\" first-key=\"36\" dontDisplayIfAllRangeAvailable=\"1\" bg-color=\"FF0000FF\"",
                  Role(0, "FirstNote") + Role(1, "LastNote"), 360, 60);
    s->NotifyViewFromModel(0);
    s->NotifyViewFromModel(1);
    const int x = s->GetKeyRect(40).getCentreX() + 1;
    EXPECT_EQ(WidgetTest::Pixel(WidgetTest::Render(*s), x, 55), 0xFF0000FFu);
    Q(1).value = N(96);
    s->NotifyViewFromModel(1);
    EXPECT_EQ(WidgetTest::Pixel(WidgetTest::Render(*s), x, 55), 0xFFFFFFFFu);
}

// Built by the real builder: the roles come from the titles of the
// element's parameters, and the zone signal says "no drag" once the whole
// GUI is loaded.
class BuiltSelector : public BuilderTest::BuilderFixture
{
};

TEST_F(BuiltSelector, RolesComeFromTheParameterTitles)
{
    builder.reset();
    KeyboardBuilder kb(&macros, root.get());
    folder->Write("main_gui.xml", BuilderTest::Placed(std::string("<rootnode><components><keyboardselector title=\"sel\""
                                                                  " x=\"0\" y=\"0\" w=\"750\" h=\"100\" nb-keys=\"128\"") +
                                                      kColours +
                                                      "><multiple_params param=\"k1\" title=\"LastNote\"/>"
                                                      "<multiple_params param=\"k0\" title=\"FirstNote\"/>"
                                                      "</keyboardselector></components></rootnode>"));
    ASSERT_TRUE(kb.BuildUI(mainPath, "", "", false, nullptr)) << kb.GetLastError();
    auto* s = dynamic_cast<KeyboardSelector*>(kb.GetShared().mComponents.at("sel"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetRoleId(KeyboardSelector::kFirstNoteRole), KeyboardBuilder::kFirstId + 0);
    EXPECT_EQ(s->GetRoleId(KeyboardSelector::kLastNoteRole), KeyboardBuilder::kFirstId + 1);
    EXPECT_EQ(s->GetRoleId(KeyboardSelector::kRootNoteRole), -1);
    EXPECT_TRUE(s->Invoke<void(int, int)>("SetActiveZone", 24, 48));
    EXPECT_FLOAT_EQ(kb.values.at(KeyboardBuilder::kFirstId + 0).value, 24.0f / 127.0f);
    EXPECT_FLOAT_EQ(kb.values.at(KeyboardBuilder::kFirstId + 1).value, 48.0f / 127.0f);
    EXPECT_EQ(s->GetFirstNote(), 24);
    EXPECT_EQ(s->GetLastNote(), 48);
}

}  // namespace
}  // namespace KeyboardTest
