// The small builder widgets: the load meter's percentage, the about panel's
// texts and opening, the colour window's file in a temporary desktop folder.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/builderwidgets/AboutPanel.h"
#include "jucekorvanelib/widgets/builderwidgets/BuilderWidgetRegistration.h"
#include "jucekorvanelib/widgets/builderwidgets/ColorSelector.h"
#include "jucekorvanelib/widgets/builderwidgets/CpuMeter.h"

namespace BuilderWidgetTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::AboutPanel;
using Korvane::JuceKorvaneLib::ColorSelector;
using Korvane::JuceKorvaneLib::CpuMeter;

// Adds the widget elements to the ordinary builder fixture. Registration has to follow the base
// SetUp, which provides the builder, and precede Build, which looks the elements up.
class SmallWidgetTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        RegisterBuilderWidgetElements(builder->GetElementRegistry());
    }
};

TEST_F(SmallWidgetTest, TheMeterShowsWholePercentagesAndChangesOnlyWithThem)
{
    // The id 3 given here is the one used below to set the value and to notify the meter.
    builder->AddParam(3, "Load", {}, 0.0f);
    ASSERT_TRUE(Build("<rootnode><components><cpumeter title=\"cpu\" param=\"Load\" x=\"0\" y=\"0\" w=\"60\" "
                      "h=\"20\"/></components></rootnode>"))
        << Error();
    auto* meter = dynamic_cast<CpuMeter*>(Comp("cpu"));
    ASSERT_NE(meter, nullptr);
    struct Case
    {
        float value;
        const char* text;
        int changes;  // text changes so far
    };
    // The same meter runs through all the cases, so their order matters and the change counts add
    // up. 0.4249 is still 42 after truncation and leaves the count at 1, while 0.43 moves it to 2.
    const Case cases[] = {{0.421f, "42%", 1}, {0.4249f, "42%", 1}, {0.43f, "43%", 2},
                          {0.999f, "99%", 3}, {1.0f, "100%", 4}, {0.0f, "0%", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Setting the value alone doesn't reach the meter; the notification that follows makes it
        // read the controller.
        builder->params[3].value = c.value;
        meter->NotifyViewFromModel(3);
        EXPECT_EQ(meter->GetText(), c.text);
        EXPECT_EQ(meter->GetTextChanges(), c.changes);
    }
}

TEST_F(SmallWidgetTest, TheMeterFillsItsWholeRectangleEvenWithRoundedCorners)
{
    // This meter has no param attribute, so it also shows that one without a parameter can be
    // built and painted.
    ASSERT_TRUE(Build("<rootnode><components><cpumeter title=\"cpu\" x=\"0\" y=\"0\" w=\"60\" h=\"20\" "
                      "bg-color=\"FF204080\" rounded-corners-size=\"8\"/></components></rootnode>"))
        << Error();
    auto* meter = dynamic_cast<CpuMeter*>(Comp("cpu"));
    ASSERT_NE(meter, nullptr);
    juce::Image image(juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        // Painted directly into the image, without a window. With a radius of 8, a rounded fill
        // would leave the corner pixels transparent.
        meter->PaintContent(g);
    }
    // The corners a rounded outline would leave empty are filled too.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{59, 0}, std::pair{0, 19}, std::pair{59, 19}, std::pair{30, 10}})
    {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(image.getPixelAt(x, y).getARGB(), 0xFF204080u);
    }
}

TEST_F(SmallWidgetTest, TheAboutPanelFillsItsEmptyTextsAndClosesOnAClick)
{
    // Only the name child brings its own text. The others are empty, so the panel is expected to
    // fill those and leave the name alone.
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <aboutpanel title="AboutPanel" x="100" y="100" w="300" h="200">
          <smartcomponent title="AboutPanel_Content" x="0" y="0" w="300" h="200">
            <smartcomponent title="AboutPanel_Version" x="0" y="0" w="200" h="20"/>
            <smartcomponent title="AboutPanel_Name" text="Quirvel V Desktop" x="0" y="20" w="200" h="20"/>
            <smartcomponent title="AboutPanel_BuildArch" x="0" y="40" w="200" h="20"/>
            <smartcomponent title="AboutPanel_BuildTime" x="0" y="60" w="200" h="20"/>
          </smartcomponent>
        </aboutpanel></components></rootnode>)"))
        << Error();
    auto* panel = dynamic_cast<AboutPanel*>(Comp("AboutPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetFlags(), AboutPanel::kAboutFlags);
    EXPECT_EQ(Comp("AboutPanel_Version")->GetText(), AboutPanel::VersionText());
    const std::string version = AboutPanel::VersionText();
    // Three dots separate the four parts of the version: three from the product version and the
    // build number.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    EXPECT_EQ(Comp("AboutPanel_Name")->GetText(), "Quirvel V Desktop");
    EXPECT_EQ(Comp("AboutPanel_BuildArch")->GetText(), "(x64)");
    // The build time differs from build to build, so only its separators are checked.
    const std::string time = Comp("AboutPanel_BuildTime")->GetText();
    EXPECT_NE(time.find('-'), std::string::npos);
    EXPECT_NE(time.find('_'), std::string::npos);
    ASSERT_EQ(panel->GetContent(), Comp("AboutPanel_Content"));

    builder->OpenAboutBox();
    EXPECT_TRUE(panel->isVisible());
    // Calls the handler directly instead of simulating a mouse click. The content is one of the
    // components whose click closes the panel.
    panel->onSmartComponentClicked(panel->GetContent());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(SmallWidgetTest, OnlyAnAboutPanelOpensAsTheAboutBox)
{
    // A component of another class under the name, or no component of that
    // name, stays as it is and the miss is logged.
    for (const char* component : {"<smartcomponent title=\"AboutPanel\" hide=\"1\" x=\"0\" y=\"0\" w=\"30\" h=\"20\"/>",
                                  "<smartcomponent title=\"Other\" hide=\"1\" x=\"0\" y=\"0\" w=\"30\" h=\"20\"/>"})
    {
        SCOPED_TRACE(component);
        // Each pass needs a fresh builder so that the component of the previous pass is gone; its
        // registry is new too, hence the second registration.
        NewBuilder();
        RegisterBuilderWidgetElements(builder->GetElementRegistry());
        ASSERT_TRUE(Build(std::string("<rootnode><components>") + component + "</components></rootnode>")) << Error();
        // Just one of the two titles exists in each pass, so this picks whichever was placed.
        SmartComponent* placed = Comp("AboutPanel") != nullptr ? Comp("AboutPanel") : Comp("Other");
        ASSERT_NE(placed, nullptr);
        // The component must start hidden, otherwise the same check after OpenAboutBox would prove
        // nothing.
        ASSERT_FALSE(placed->isVisible());
        // Created after the build, so that the count covers the call to OpenAboutBox and not the
        // loading before it.
        LogCapture log;
        builder->OpenAboutBox();
        EXPECT_FALSE(placed->isVisible());
        EXPECT_EQ(log.Count("No component called AboutPanel"), 1);
    }
}

// Redirects the desktop folder to a temporary one through XDG_DESKTOP_DIR, so the tests never
// write to the user's real desktop. The variable belongs to the whole process and has to be put
// back after each test.
class ColourFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        desktop = std::make_unique<TempFolder>();
        const char* old = std::getenv("XDG_DESKTOP_DIR");
        // Copied before setenv runs, because the pointer from getenv may no longer be valid
        // afterwards.
        if (old != nullptr)
            previous = old;
        // Tells a variable that was unset from one that was set but empty, so that TearDown can
        // restore either state.
        hadPrevious = old != nullptr;
        setenv("XDG_DESKTOP_DIR", desktop->Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadPrevious)
            setenv("XDG_DESKTOP_DIR", previous.c_str(), 1);
        else
            unsetenv("XDG_DESKTOP_DIR");
    }
    // Returns the whole file; a missing file reads as an empty string, which then fails the
    // comparison with the expected line.
    std::string File() const
    {
        std::ifstream in(desktop->Path("color.txt"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::unique_ptr<TempFolder> desktop;
    std::string previous;
    bool hadPrevious = false;
};

TEST_F(ColourFileTest, EveryChangeWritesTheNamedColoursToTheDesktop)
{
    // Created off the desktop, so no window appears while the test runs.
    ColorSelector window(false);
    ASSERT_EQ(window.GetEntries().size(), 1u);
    EXPECT_EQ(window.GetCurrentIndex(), 0);
    EXPECT_EQ(window.getName(), "Color Selector : MyColor");
    int changes = 0;
    // The signal is stored as a pointer inside a boost::any, and the cast has to name exactly that
    // pointer type or it throws. The scoped connection is declared after the counter and the
    // window, so it disconnects before either is destroyed.
    boost::signals2::scoped_connection c =
        boost::any_cast<boost::signals2::signal<void()>*>([&] {
            SignalSlotEntry entry;
            EXPECT_TRUE(window.GetSignal("ColorChanged", entry));
            return entry.mValue;
        }())->connect([&] { ++changes; });
    struct Case
    {
        uint32_t colour;
        const char* line;
    };
    // The third colour has an alpha of zero, and its line shows that leading zeros are dropped:
    // 0x00120000 gives 120000.
    const Case cases[] = {{0xFF00FF00u, "MyColor : ff00ff00\n"},
                          {0xFFFF0000u, "MyColor : ffff0000\n"},
                          {0x00120000u, "MyColor : 120000\n"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        // The selector announces its change through the message loop; the
        // window hears it as the broadcaster's callback.
        window.GetSelector().setCurrentColour(juce::Colour(k.colour), juce::dontSendNotification);
        window.changeListenerCallback(&window.GetSelector());
        // The file holds just the latest line, since each write replaces the whole file instead of
        // appending to it.
        EXPECT_EQ(File(), k.line);
        EXPECT_EQ(window.GetEntries()[0].colour, k.colour);
    }
    // One signal for each of the three callbacks; constructing the window isn't counted, as the
    // slot was connected later.
    EXPECT_EQ(changes, 3);
    // A key press without Backspace or Space held keeps the index; it is
    // always taken.
    EXPECT_TRUE(window.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(window.GetCurrentIndex(), 0);
    // Entries keep their order, each on a line of its own, and 0x0000000F shrinks to a single
    // digit.
    EXPECT_EQ(ColorSelector::FileText({{0xFFFF0000u, "A"}, {0x0000000Fu, "B"}}), "A : ffff0000\nB : f\n");
}

TEST_F(SmallWidgetTest, TheRegistrationMakesTheColourWindow)
{
    // Checks only that a factory is set. Calling it would put a visible window on the desktop.
    EXPECT_TRUE(static_cast<bool>(builder->GetElementRegistry().GetColorSelectorFactory()));
    for (const std::string name : {"cpumeter", "aboutpanel"}) {
        const auto standIns = builder->StandInElementNames();
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;
    }
}

}  // namespace
}  // namespace BuilderWidgetTest
