// Buttons of a GUI description built by the real UI builder and painted:
// state colours at points, texts, the switch knob's place, the icon and the
// modulation overlay. The pictures are also left under artefacts/widgets/.
#include "BuilderTestSupport.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/graphics/AttributeValue.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "jucekorvanelib/widgets/buttons/CircularButton.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/buttons/ModulableButton.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

// A panel of the buttons on black, 200 x 200. The icon is the check mark of
// the icon font (U+F00C).
const std::string kPanel = std::string(R"(<rootnode><components>
  <component title="panel" x="0" y="0" w="200" h="200" bg-color="FF000000">
    <button title="toggle" x="10" y="10" w="100" h="30" bg-color="FF202020" bg-active-color="FF2080FF"
            text="Play" text-active="Stop" text-color="FFFFFFFF" text-fontsize="14"/>
    <icon-button title="icon" x="10" y="50" w="100" h="30" bg-color="FF404040" text="Cut" icon-text=")") +
                           "\xEF\x80\x8C" + R"("
                 icon-fontsize="14" text-color="FFFFFF00" text-fontsize="14"/>
    <button title="switch" x="120" y="10" w="60" h="20" bg-color="FF303030" switch="1" switch-w="20" switch-h="16"
            switch-color="FFFF0000" switch-inactive-color="FF808080"/>
    <buttoncontrolled title="gate" param="Gate" x="10" y="90" w="60" h="24" bg-color="FF303030"
                      bg-active-color="FF00C000" text="Gate" text-color="FFFFFFFF"/>
    <circularbutton title="steps" param="Steps" x="80" y="90" w="60" h="24" bg-color="FF303030"
                    bg-active-color="FFC0C000" text="Step" text-color="FFFFFFFF"/>
    <modbutton title="mod" x="10" y="130" w="60" h="24" bg-color="FF303030" text="Mod" text-color="FFFFFFFF">
      <multiple_params param="Gate"/><multiple_params param="Amount"/>
    </modbutton>
    <ibutton title="learn" param="Gate" x="130" y="160" w="60" h="30" bg-color="FF202020" rounded-corners-size="12"/>
  </component>
</components></rootnode>)";

// Gives each test a freshly built kPanel with its three parameters. Tests that need other markup
// call NewBuilder and build again; they then find their components through Comp and leave panel
// and Paint alone, since panel points into the first build.
class ButtonPaint : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // The parameters are added before the build because the markup refers to them by name.
        // Gate and Steps start at 0, which is why the gate button is first painted in its OFF
        // colour.
        builder->AddParam(1, "Gate", {"Off", "On"}, 0.0f);
        builder->AddParam(2, "Steps", {"1", "2", "3", "4"}, 0.0f);
        builder->AddParam(3, "Amount", {"Off", "On"}, 1.0f);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // panel being set.
        ASSERT_TRUE(Build(kPanel)) << Error();
        panel = Comp("panel");
        ASSERT_NE(panel, nullptr);
    }
    // Finds a component by title and casts it; a component of another type gives null, so
    // comparing the result with null checks the type as well.
    template <class T>
    T* As(const std::string& name)
    {
        return dynamic_cast<T*>(Comp(name));
    }
    // Paints the whole panel, so pixel positions in the tests are the button's x and y from kPanel
    // plus an offset inside the button.
    juce::Image Paint(const std::string& file) { return Korvane::TestSupport::PaintAndSave(*panel, "widgets/" + file); }
    // The point 5, 5 lies inside every button that the tests click, the smallest being 60 x 24.
    static juce::MouseEvent At(juce::Component& c) { return WidgetTest::MouseAt(c, 5, 5); }
    // Drops the alpha byte, so expected colours are written with six digits. Tests that care about
    // opacity read the full pixel instead.
    static uint32_t Rgb(const juce::Image& image, int x, int y) { return WidgetTest::Pixel(image, x, y) & 0xFFFFFF; }

    SmartComponent* panel = nullptr;
};

// The casts also accept derived classes, so they show that each element yields at least the
// expected type.
TEST_F(ButtonPaint, TheBuilderMakesTheButtonsOfTheirElements)
{
    EXPECT_NE(As<Button>("toggle"), nullptr);
    // The icon-button element is checked as a Button that reports an icon.
    EXPECT_TRUE(As<Button>("icon")->HasIcon());
    EXPECT_NE(As<ButtonControlled>("gate"), nullptr);
    EXPECT_NE(As<CircularButton>("steps"), nullptr);
    EXPECT_NE(As<ModulableButton>("mod"), nullptr);
}

// Paints the panel before and after switching three buttons on and compares the same points in
// both pictures.
TEST_F(ButtonPaint, StatesShowTheirColoursTextsAndKnob)
{
    Button* toggle = As<Button>("toggle");
    Button* knob = As<Button>("switch");
    ButtonControlled* gate = As<ButtonControlled>("gate");
    ASSERT_NE(gate, nullptr);
    const juce::Image off = Paint("buttons-off.png");
    // Three pixels in from the toggle's corner at 10, 10, where the background shows rather than
    // the centred label.
    EXPECT_EQ(Rgb(off, 13, 13), 0x202020u);
    EXPECT_EQ(toggle->GetText(), "Play");
    // The knob at the left while off, in its inactive colour.
    EXPECT_EQ(Rgb(off, 120 + 12, 10 + 10), 0x808080u);
    // The place the knob takes while ON still shows the button's background. The two sample points
    // lie 12 pixels from either end of the 60 pixel wide button.
    EXPECT_EQ(Rgb(off, 120 + 48, 10 + 10), 0x303030u);
    EXPECT_EQ(Rgb(off, 10 + 3, 90 + 3), 0x303030u);

    // The toggle and the gate go through the mouse handlers, as a user's click would, while the
    // knob is switched directly through SetToggleState.
    toggle->mouseDown(At(*toggle));
    toggle->mouseUp(At(*toggle));
    knob->SetToggleState(true);
    gate->mouseDown(At(*gate));
    gate->mouseUp(At(*gate));
    const juce::Image on = Paint("buttons-on.png");
    EXPECT_EQ(Rgb(on, 13, 13), 0x2080FFu);
    EXPECT_EQ(toggle->GetText(), "Stop");
    // The two points have swapped roles: background on the left, and the knob in its active colour
    // on the right.
    EXPECT_EQ(Rgb(on, 120 + 12, 10 + 10), 0x303030u);
    EXPECT_EQ(Rgb(on, 120 + 48, 10 + 10), 0xFF0000u);
    EXPECT_EQ(Rgb(on, 10 + 3, 90 + 3), 0x00C000u);
    // Compares the whole list of writes, so a second write on release would fail as well as a
    // wrong value.
    EXPECT_EQ(builder->params[1].guiWrites, (std::vector<float>{1.0f}));
}

// The exact washed colour is left open; only a difference from the normal background is required.
// Painting again after enabling must give the exact original colour, which shows that the wash
// leaves nothing behind.
TEST_F(ButtonPaint, ADisabledButtonIsWashedUntilItIsEnabledAgain)
{
    Button* toggle = As<Button>("toggle");
    ASSERT_NE(toggle, nullptr);
    toggle->setEnabled(false);
    EXPECT_NE(Rgb(Paint("button-disabled.png"), 13, 13), 0x202020u);
    toggle->setEnabled(true);
    EXPECT_EQ(Rgb(Paint("button-enabled-again.png"), 13, 13), 0x202020u);
}

TEST_F(ButtonPaint, IconAndLabelSitSideBySide)
{
    Button* icon = As<Button>("icon");
    // Both boxes are relative to the button, so the pixel loops below add the button's position,
    // 10, 50, to reach panel coordinates.
    const juce::Rectangle<float> glyph = icon->GetIconBox();
    const juce::Rectangle<float> label = icon->GetLabelBox();
    EXPECT_GT(glyph.getWidth(), 0.0f);
    // The label may touch the icon but not overlap it.
    EXPECT_GE(label.getX(), glyph.getRight());
    const juce::Image image = Paint("icon-button.png");
    // Yellow glyph pixels in the icon box, none left of it.
    const auto yellowIn = [&](juce::Rectangle<float> r) {
        int n = 0;
        for (int y = static_cast<int>(r.getY()); y < static_cast<int>(r.getBottom()); ++y)
            for (int x = static_cast<int>(r.getX()); x < static_cast<int>(r.getRight()); ++x) {
                const juce::Colour c = image.getPixelAt(10 + x, 50 + y);
                // Adds 1 for each yellowish pixel. The limits leave room for smoothed glyph edges,
                // while the grey background, 64 in each channel, fails the test for red.
                n += c.getRed() > 128 && c.getGreen() > 128 && c.getBlue() < 100;
            }
        return n;
    };
    // The markup gives only a text colour, so yellow in the icon box shows that the icon takes its
    // colour from the label.
    EXPECT_GT(yellowIn(glyph), 0);
    EXPECT_GT(yellowIn(label), 0);
    // The strip from the button's left edge to the icon box, over the full height of 30, must hold
    // no glyph pixels.
    EXPECT_EQ(yellowIn({0.0f, 0.0f, glyph.getX(), 30.0f}), 0);
}

// A forced icon colour paints the glyph in it, over the text colour the
// label keeps; the colour stays through a change of state.
TEST_F(ButtonPaint, AForcedIconColourPaintsTheIconAloneInIt)
{
    Button* icon = As<Button>("icon");
    // Until a colour is forced, the getter answers with the marker for no colour.
    EXPECT_EQ(icon->GetIconColour(), Button::kNoColour);
    icon->SetForcedIconColour(0xFF00FFFFu);
    // Applies the forced colour to the present state; switching ON and OFF afterwards checks that
    // a state change does not bring the text colour back.
    icon->UpdateIconColour(icon->GetToggleState());
    icon->SetToggleState(true);
    icon->SetToggleState(false);
    EXPECT_EQ(icon->GetIconColour(), 0xFF00FFFFu);
    const juce::Image image = Paint("icon-button-forced.png");
    // Takes the colour test as an argument, so the same box can be searched for the forced colour
    // and for the label's own.
    const auto count = [&](juce::Rectangle<float> r, auto&& wanted) {
        int n = 0;
        for (int y = static_cast<int>(r.getY()); y < static_cast<int>(r.getBottom()); ++y)
            for (int x = static_cast<int>(r.getX()); x < static_cast<int>(r.getRight()); ++x)
                n += wanted(image.getPixelAt(10 + x, 50 + y));
        return n;
    };
    const auto yellow = [](juce::Colour c) { return c.getRed() > 128 && c.getGreen() > 128 && c.getBlue() < 100; };
    const auto cyan = [](juce::Colour c) { return c.getRed() < 100 && c.getGreen() > 128 && c.getBlue() > 128; };
    EXPECT_GT(count(icon->GetIconBox(), cyan), 0);
    // No yellow may remain in the icon box, which rules out a cyan icon painted over a yellow one
    // with its edges still showing.
    EXPECT_EQ(count(icon->GetIconBox(), yellow), 0);
    EXPECT_GT(count(icon->GetLabelBox(), yellow), 0);
}

// A forced text colour paints the label in it in every state, over the off,
// on and hover colours the button has of its own.
TEST_F(BuilderFixture, AForcedTextColourWinsOverEveryStateColour)
{
    // The four state colours are red, green, yellow and magenta. None of them is cyan, so the
    // forced colour can be told apart from each.
    ASSERT_TRUE(Build(R"(<rootnode><components>
  <component title="panel" x="0" y="0" w="120" h="40" bg-color="FF000000">
    <button title="forced" x="0" y="0" w="120" h="40" bg-color="FF000000" text="WWWW" text-fontsize="24"
            text-color="FFFF0000" text-color-active="FF00FF00" text-color-hover="FFFFFF00"
            text-color-hover-active="FFFF00FF"/>
  </component>
</components></rootnode>)")) << Error();
    auto* button = dynamic_cast<Button*>(Comp("forced"));
    ASSERT_NE(button, nullptr);
    // Pixels of the label in cyan, and in any of the button's own colours.
    const auto inks = [&](bool on, bool hovered) {
        button->SetToggleState(on);
        button->SetHoverState(hovered);
        const juce::Image image = Korvane::TestSupport::PaintAndSave(
            *Comp("panel"), std::string("widgets/forced-text-") + (on ? "on" : "off") + (hovered ? "-hover" : "") +
                                ".png");
        int cyan = 0, other = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) {
                const juce::Colour c = image.getPixelAt(x, y);
                cyan += c.getRed() < 100 && c.getGreen() > 128 && c.getBlue() > 128;
                // High red catches red, yellow and magenta; the second part catches green, whose
                // blue is low; the third catches blue without green. Cyan has no red and equal
                // green and blue, so neither it nor its darker edges over black are counted.
                other += c.getRed() > 128 || (c.getGreen() > 128 && c.getBlue() < 60) ||
                         (c.getBlue() > 128 && c.getGreen() < 60);
            }
        return std::pair<int, int>{cyan, other};
    };
    // Each pair is toggle state, then hover state, and together they cover all four combinations.
    const std::pair<bool, bool> states[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // A control run before forcing: each state must show ink of its own, otherwise the zero counts
    // further down would also pass for a label that is not drawn.
    for (const auto& [on, hovered] : states)
        EXPECT_GT(inks(on, hovered).second, 0) << "own colours, on " << on << " hovered " << hovered;

    button->SetForcedTextColour(0xFF00FFFFu);
    // Brings the current state up to date with the forced colour before the states are run through
    // again.
    button->UpdateTextColour(button->GetToggleState());
    for (const auto& [on, hovered] : states) {
        const auto [cyan, other] = inks(on, hovered);
        EXPECT_GT(cyan, 0) << "on " << on << " hovered " << hovered;
        EXPECT_EQ(other, 0) << "on " << on << " hovered " << hovered;
    }
    // A state colour set afterwards does not show while the colour is forced.
    button->SetTextColorActive(0xFF00FF00u);
    // The new active colour is green, which the second count would pick up, so zero means that the
    // forced colour still wins while ON.
    EXPECT_EQ(inks(true, false).second, 0);
}

// Samples the same background point twice, so the change in colour comes from making modulation
// available and not from the label. The mask drops the alpha of the default modulation colour to
// match Rgb.
TEST_F(ButtonPaint, ModulationAmountShowsInEditMode)
{
    ModulableButton* mod = As<ModulableButton>("mod");
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(Rgb(Paint("modbutton-normal.png"), 10 + 3, 130 + 3), 0x303030u);
    mod->SetModulationAvailable(true);
    EXPECT_EQ(Rgb(Paint("modbutton-edit.png"), 10 + 3, 130 + 3), ModulableButton::kDefaultModColour & 0xFFFFFFu);
}

TEST_F(ButtonPaint, StateImagesFromAPathAreDrawn)
{
    // Writes an 8 x 8 picture of a single colour; stretching it to the button's size leaves that
    // colour at the sampled centre. The stream is closed when the lambda returns, before the
    // builder reads the file.
    const auto write = [&](const std::string& name, juce::Colour colour) {
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        image.clear(image.getBounds(), colour);
        juce::FileOutputStream out(juce::File(folder->Path(name)));
        juce::PNGImageFormat().writeImageToStream(image, out);
    };
    // The markup names only the common path pad; the button finds its two state pictures by the
    // endings On and Off.
    write("padOn.png", juce::Colours::red);
    write("padOff.png", juce::Colours::blue);
    NewBuilder(0);
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <component title="frame" x="0" y="0" w="60" h="40" bg-color="FF000000">
          <button title="pad" x="10" y="10" w="40" h="20" img-path=")" + folder->Path("pad") + R"(" no-hover-img="1"/>
        </component></components></rootnode>)"))
        << Error();
    auto* pad = dynamic_cast<Button*>(Comp("pad"));
    ASSERT_NE(pad, nullptr);
    SmartComponent* frame = Comp("frame");
    // The button covers 10 to 50 across and 10 to 30 down, so 30, 20 is its centre. The full pixel
    // is compared, so the picture must also be opaque.
    EXPECT_EQ(WidgetTest::Pixel(Korvane::TestSupport::PaintAndSave(*frame, "widgets/image-button-off.png"), 30, 20),
              0xFF0000FFu);
    pad->SetToggleState(true);
    EXPECT_EQ(WidgetTest::Pixel(Korvane::TestSupport::PaintAndSave(*frame, "widgets/image-button-on.png"), 30, 20),
              0xFFFF0000u);
}

// A button is painted by the component's own steps around its state image:
// a declared noise texture lies over its background, a colour given by the
// widget paints its label, and a prerendered picture replaces the whole.
TEST_F(ButtonPaint, TheComponentsOwnPaintStepsShowOnAButton)
{
    juce::Image white(juce::Image::ARGB, 8, 8, true);
    white.clear(white.getBounds(), juce::Colours::white);
    {
        // The block closes the stream, so the texture is completely written before the build reads
        // it.
        juce::FileOutputStream out(juce::File(folder->Path("noise.png")));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(white, out));
    }
    NewBuilder(0);
    // The two buttons sit in separate components so that each can be painted alone, in coordinates
    // that start at its own component's corner.
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <component title="frame" x="0" y="0" w="120" h="40" bg-color="FF000000">
          <button title="noisy" x="0" y="0" w="120" h="40" bg-color="FF000000" bg-noise="1" bg-noise-alpha="0.5"
                  bg-noise-texture=")" + folder->Path("noise.png") + R"("/>
        </component>
        <component title="other" x="0" y="50" w="120" h="40" bg-color="FF000000">
          <button title="label" x="0" y="0" w="120" h="40" bg-color="FF000000" text="WWWW" text-fontsize="24"
                  text-color="FFFF0000"/>
        </component></components></rootnode>)"))
        << Error();
    auto* noisy = dynamic_cast<Button*>(Comp("noisy"));
    auto* label = dynamic_cast<Button*>(Comp("label"));
    ASSERT_NE(noisy, nullptr);
    ASSERT_NE(label, nullptr);
    const juce::Colour grey = Korvane::TestSupport::PaintAndSave(*Comp("frame"), "widgets/button-noise.png")
                                  .getPixelAt(60, 20);
    // White at an alpha of 0.5 over black gives 255 * 0.5 = 127.5, hence 128 with a tolerance for
    // rounding.
    EXPECT_NEAR(grey.getRed(), 128, 2) << "half the white texture over black";

    // The label's own colour is red, so the counts below tell the given colour, cyan, from the
    // declared one.
    label->SetDrawableColour(0xFF00FFFFu);
    const juce::Image coloured = Korvane::TestSupport::PaintAndSave(*Comp("other"), "widgets/button-drawable-colour.png");
    int cyan = 0, red = 0;
    for (int y = 0; y < coloured.getHeight(); ++y)
        for (int x = 0; x < coloured.getWidth(); ++x) {
            const juce::Colour c = coloured.getPixelAt(x, y);
            cyan += c.getRed() < 100 && c.getGreen() > 128 && c.getBlue() > 128;
            red += c.getRed() > 128;
        }
    EXPECT_GT(cyan, 0);
    // The background is black, so any strong red could come only from the label's declared colour.
    EXPECT_EQ(red, 0);

    // The picture has the same size as the button. The sampled point 5, 5 was black background
    // before, so green there shows that the picture covers more than the label.
    juce::Image picture(juce::Image::ARGB, 120, 40, true);
    picture.clear(picture.getBounds(), juce::Colour(0xFF00FF00u));
    label->SetPrerenderedImage(picture);
    EXPECT_EQ(WidgetTest::Pixel(Korvane::TestSupport::PaintAndSave(*Comp("other"), "widgets/button-prerendered.png"),
                                5, 5),
              0xFF00FF00u);
}

// The widget editor's switch entries take effect: an inactive colour set
// through the table paints the knob while the button is off.
TEST_F(ButtonPaint, TheSwitchEntriesOfTheEditorTableShowOnTheKnob)
{
    NewBuilder(0);
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <component title="frame" x="0" y="0" w="60" h="20" bg-color="FF000000">
          <button title="knob" x="0" y="0" w="60" h="20" bg-color="FF303030" switch="1" switch-w="20" switch-h="16"
                  switch-color="FFFF0000"/>
        </component></components></rootnode>)"))
        << Error();
    auto* knob = dynamic_cast<Button*>(Comp("knob"));
    ASSERT_NE(knob, nullptr);
    // The button sits at 0, 0 in its frame, so the knob's bounds serve directly as picture
    // coordinates. The point is taken while the button is OFF and stays fixed for the next two
    // paintings.
    const juce::Point<int> centre = knob->GetSwitchKnobBounds().getCentre().toInt();
    const auto knobColour = [&](const std::string& file) {
        return Rgb(Korvane::TestSupport::PaintAndSave(*Comp("frame"), "widgets/" + file), centre.x, centre.y);
    };
    // With no inactive colour declared, the knob shows the plain switch colour even while OFF.
    EXPECT_EQ(knobColour("switch-table-before.png"), 0xFF0000u);
    const auto& table = knob->GetAttributeDescriptions().descriptions;
    // The entry is looked up with at, which throws when the name is absent, so a missing entry
    // fails the test instead of being added silently.
    table.at("switch-inactive-color").setter(*knob, AttributeValue(juce::Colour(0xFF808080u)));
    EXPECT_EQ(knobColour("switch-table-inactive.png"), 0x808080u);
    knob->SetToggleState(true);
    // The knob has moved to the other end, so its x is asked for again; the move is horizontal, so
    // the earlier y still holds. The active colour must be untouched by the inactive entry.
    EXPECT_EQ(Rgb(Korvane::TestSupport::PaintAndSave(*Comp("frame"), "widgets/switch-table-on.png"),
                  knob->GetSwitchKnobBounds().getCentre().toInt().x, centre.y),
              0xFF0000u);
}

// The icon of a composed icon button is drawn in the image step: the
// button's foreground lies over it.
TEST_F(ButtonPaint, TheForegroundCoversTheIconOfAnIconButton)
{
    // Builds a fresh button for each call, with the extra attributes added to otherwise identical
    // markup, and returns the number of yellow pixels. The two results therefore differ only
    // through those attributes.
    const auto yellowOf = [&](const std::string& extra, const std::string& file) {
        NewBuilder(0);
        // EXPECT is used because ASSERT returns without a value, which a lambda returning int does
        // not allow.
        EXPECT_TRUE(Build(R"(<rootnode><components>
            <component title="frame" x="0" y="0" w="80" h="30" bg-color="FF000000">
              <ibutton title="glyph" type="icon" x="0" y="0" w="80" h="30" bg-color="FF000000" icon-text="WWW"
                       icon-text-fontsize="20" icon-text-color="FFFFFF00" icon-linked-text-colors="0" )" +
                          extra + R"(/>
            </component></components></rootnode>)"))
            << Error();
        if (Comp("frame") == nullptr)
            return -1;
        const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("frame"), "widgets/" + file);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x) {
                const juce::Colour c = image.getPixelAt(x, y);
                // Pure green has no red and is not counted, so the foreground colour cannot be
                // mistaken for the icon.
                n += c.getRed() > 128 && c.getGreen() > 128 && c.getBlue() < 100;
            }
        return n;
    };
    // Shows first that the icon is visible without a foreground; otherwise zero in the second call
    // would prove nothing.
    EXPECT_GT(yellowOf("", "icon-ibutton.png"), 0);
    EXPECT_EQ(yellowOf(R"(fg-color="FF00FF00")", "icon-ibutton-foreground.png"), 0);
}

// Without an image the MIDI-learn overlay fills the button's own outline: a
// rounded button keeps its corners clear.
TEST_F(ButtonPaint, TheLearnOverlayFillsTheOutlineOfAButtonWithoutImage)
{
    auto* button = As<Korvane::JuceKorvaneLib::IButton>("learn");
    ASSERT_NE(button, nullptr);
    Korvane::JuceKorvaneLib::BasicMidiAssignmentManager assignments;
    // The argument is the id of Gate, the parameter that this button controls.
    auto& midi = button->GetMidiAssignable(1);
    midi.manager = &assignments;
    midi.paintsWhileHidden = true;
    midi.midiLearnMode = true;
    // Paints the button alone, so the picture is 60 x 30 and starts at the button's own corner.
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*button, "widgets/ibutton_midi_learn.png");
    // The manager is a local of this test while the button lives on until the fixture is torn
    // down, so the pointer is cleared before the manager goes out of scope.
    midi.manager = nullptr;
    // With 12 as the corner radius, the centre of pixel 0, 0 is about 16 pixels from the centre of
    // the corner's arc, well outside the outline. The next check takes the opposite corner of the
    // picture.
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "the corner stays clear";
    EXPECT_EQ(image.getPixelAt(59, 29).getAlpha(), 0);
    const juce::Colour middle = image.getPixelAt(30, 15);
    EXPECT_NE(middle, juce::Colour(0xFF202020u)) << "the overlay covers the button";
    EXPECT_EQ(middle.getAlpha(), 255);
}

// Each attribute is accepted by itself; it is the pair that must stop the build.
TEST_F(ButtonPaint, BothClickSidesFailTheBuild)
{
    NewBuilder(0);
    EXPECT_FALSE(Build(R"(<rootnode><components>
        <button title="b" x="0" y="0" w="10" h="10" left-click-only="1" right-click-only="1"/>
      </components></rootnode>)"));
    // Searches for the message inside the error text, so whatever surrounds it may vary.
    EXPECT_NE(Error().find("Does not support both left-click-only and right-click-only used together."),
              std::string::npos)
        << Error();
}

}  // namespace
}  // namespace BuilderTest
