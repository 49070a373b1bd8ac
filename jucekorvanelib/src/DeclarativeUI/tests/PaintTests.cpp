// Painting into images: state looks, painting beyond a child's bounds, clip
// paths, snapshots and the base view's error panel; the base view's
// development copy list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "WidgetTestSupport.h"
#include "basictools/Resources.h"

namespace WidgetTest {

namespace {

using PaintTest = ToolkitTest;

TEST_F(PaintTest, StateLooksFollowEnablementAndNamedStates)
{
    // One component serves all the cases, so each case sets both the enablement and the state
    // name; nothing may be left over from the case before.
    SmartComponent c("c");
    c.setSize(10, 10);
    c.SetBackgroundColour(juce::Colour(0xff0000ff));
    c.GetDisabledDrawable().SetBackgroundColour(juce::Colour(0xff808080));
    StateDrawables& on = c.AddState("on");
    on.normal.SetBackgroundColour(juce::Colour(0xff00ff00));
    struct Case
    {
        bool enabled;
        std::string state;
        uint32_t colour;
    };
    // With "on" active the disabled look is green, not the component's own grey 0xff808080: a
    // named state does not fall back to the component's disabled set. An unknown state name falls
    // back to the component's plain look, blue when enabled.
    const std::vector<Case> cases{
        {true, "", 0xff0000ffu}, {false, "", 0xff808080u}, {true, "on", 0xff00ff00u},
        // A state's disabled set inherits from the state's normal set.
        {false, "on", 0xff00ff00u}, {true, "unknown", 0xff0000ffu}};
    for (const auto& k : cases)
    {
        c.setEnabled(k.enabled);
        c.SetCurrentState(k.state);
        EXPECT_EQ(Pixel(Render(c), 5, 5), k.colour) << k.enabled << " " << k.state;
    }
}

// A child whose glow reaches 10 pixels beyond its bounds.
class GlowingChild : public SmartComponent
{
public:
    GlowingChild() : SmartComponent("glow") {}
    // These bounds are in the parent's coordinates, whereas PaintContent draws in the child's own.
    // For a child at (20, 20, 20, 20) this gives (10, 10, 40, 40), the same area as the local
    // (-10, -10, 40, 40) filled below. The two margins must stay equal, or the glow is cut or the
    // declared area is too large.
    juce::Rectangle<int> GetExtraPaintBounds() const override { return getBounds().expanded(10); }
    void PaintContent(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::red);
        g.fillRect(getLocalBounds().expanded(10));
    }
};

TEST_F(PaintTest, PaintingBeyondAChildsBoundsShowsInTheParent)
{
    SmartComponent parent("parent");
    parent.setSize(60, 60);
    // The opaque black background gives the pixels outside the glow a known colour to compare
    // with.
    parent.setOpaque(true);
    parent.SetBackgroundColour(juce::Colours::black);
    GlowingChild child;
    child.setBounds(20, 20, 20, 20);
    parent.addAndMakeVisible(child);
    const juce::Image image = Render(parent);
    // The glow spans x from 10 to 49 in the parent, so x 15 lies in the margin left of the child,
    // which starts at 20.
    EXPECT_EQ(Pixel(image, 15, 30), 0xffff0000u);  // the glow, outside the child
    EXPECT_EQ(Pixel(image, 30, 30), 0xffff0000u);  // the child itself
    EXPECT_EQ(Pixel(image, 5, 5), 0xff000000u);    // beyond the glow
    EXPECT_EQ(child.GetPaintBounds(), juce::Rectangle<int>(10, 10, 40, 40));
}

TEST_F(PaintTest, ClipPathAppliesToTheChildren)
{
    SmartComponent parent("parent");
    parent.setSize(40, 40);
    parent.setOpaque(true);
    parent.SetBackgroundColour(juce::Colours::black);
    parent.SetRoundedCorners(15);
    // A corner size of 20 is half the side of the 40 pixel square, so the centre pixel stays well
    // inside the path while pixel (0, 0) falls outside it.
    parent.SetScaledCornerSize(20.0f);
    parent.SetClipChildren(true, false);
    SmartComponent child("child");
    child.setBounds(0, 0, 40, 40);
    child.SetBackgroundColour(juce::Colours::white);
    parent.addAndMakeVisible(child);
    const juce::Image image = Render(parent);
    EXPECT_EQ(Pixel(image, 20, 20), 0xffffffffu);
    EXPECT_EQ(Pixel(image, 0, 0), 0xff000000u);  // the rounded corner cuts the child too
    // With clipping off, the same child fills the corner with white. This shows that the black
    // corner above came from the clip and not from the child's own shape.
    parent.SetClipChildren(false, false);
    EXPECT_EQ(Pixel(Render(parent), 0, 0), 0xffffffffu);
}

TEST_F(PaintTest, ASnapshotIsPaintedInsteadOfTheComponentAndItsChildren)
{
    SmartComponent parent("parent");
    parent.setSize(20, 20);
    parent.SetBackgroundColour(juce::Colours::blue);
    SmartComponent child("child");
    child.setBounds(0, 0, 20, 20);
    child.SetBackgroundColour(juce::Colours::white);
    parent.addAndMakeVisible(child);
    // The snapshot is green, a colour that neither the parent (blue) nor the child (white) has, so
    // the pixel tells which of the three was painted. juce::Colours::green is 0xff008000, not full
    // green.
    juce::Image snapshot(juce::Image::ARGB, 20, 20, true);
    snapshot.clear(snapshot.getBounds(), juce::Colours::green);
    parent.SetSnapshotImage(snapshot);
    parent.SetUseSnapshot(true, false);
    const juce::Image image = Render(parent);
    // The child learns during painting that its ancestor uses a snapshot.
    EXPECT_TRUE(child.IsDrawnFromSnapshot());
    EXPECT_EQ(Pixel(image, 10, 10), 0xff008000u);
}

// A snapshot asked for (a component animated as an image, a dragged slot)
// is rendered when the tree is painted, before the component paints it, and
// again at each paint: it shows the component and its children as they look
// then.
TEST_F(PaintTest, ARequestedSnapshotIsRenderedWhenTheTreeIsPainted)
{
    SmartComponent top("top");
    top.setSize(60, 40);
    top.SetBackgroundColour(juce::Colours::blue);
    // This component gets no background of its own, so what shows in its area comes from the inner
    // child by way of the snapshot.
    SmartComponent frozen("frozen");
    frozen.setBounds(10, 10, 30, 20);
    top.addAndMakeVisible(frozen);
    SmartComponent inner("inner");
    inner.setBounds(0, 0, 30, 20);
    inner.SetBackgroundColour(juce::Colours::white);
    frozen.addAndMakeVisible(inner);
    // The second argument asks for the snapshot to be rendered during painting. No image is set
    // here, so there is none before the first Render.
    frozen.SetUseSnapshot(true, true);

    juce::Image image = Render(top);
    // Point (20, 20) of the top component is (10, 10) in both the frozen component and its child;
    // (5, 5) lies outside them and shows the blue background.
    EXPECT_EQ(Pixel(image, 20, 20), 0xffffffffu);  // the child's look, from the snapshot
    EXPECT_EQ(Pixel(image, 5, 5), 0xff0000ffu);
    EXPECT_TRUE(frozen.IsDrawnFromSnapshot());
    EXPECT_GT(frozen.GetSnapshotImage().getWidth(), 0);

    // The colour changes after the first snapshot was made. An image kept from that paint would
    // still show white at the next one.
    inner.SetBackgroundColour(juce::Colours::red);
    image = Render(top);
    EXPECT_EQ(Pixel(image, 20, 20), 0xffff0000u);

    // A snapshot set without a request is painted as it stands.
    juce::Image green(juce::Image::ARGB, 30, 20, true);
    green.clear(green.getBounds(), juce::Colours::green);
    frozen.SetSnapshotImage(green);
    // Passing false as the second argument ends the rendering at each paint. The child is red by
    // now, so a green pixel proves that the given image was not replaced.
    frozen.SetUseSnapshot(true, false);
    EXPECT_EQ(Pixel(Render(top), 20, 20), 0xff008000u);
}

TEST_F(PaintTest, ErrorPanelOfAFailedBuild)
{
    // The view gets a builder that holds an error text but no ViewComp, so the panel has to be
    // painted by the base view alone.
    UIBuilder builder;
    builder.SetErrorText("Broken file");
    BaseView view(&builder, nullptr, false);
    // At 400 x 200 the panel is (100, 50, 200, 100). Its last pixel is 100 + 200 - 1 = 299 across
    // and 50 + 100 - 1 = 149 down, which is the corner tested below.
    view.setSize(400, 200);
    const juce::Image image = Render(view);
    EXPECT_EQ(Pixel(image, 10, 10), 0x80000000u);        // black at alpha 128
    EXPECT_EQ(Pixel(image, 100, 50), 0xffffffffu);       // the outline of (w/4, h/4, w/2, h/2)
    EXPECT_EQ(Pixel(image, 299, 149), 0xffffffffu);
    EXPECT_EQ(Pixel(image, 110, 140), 0xff000000u);      // inside the panel
    // Text (anti-aliased, so grey as well as white) in the title area and the message area.
    auto whiteIn = [&](juce::Rectangle<int> r) {
        // The right and bottom edges are exclusive, as in juce::Rectangle. The panel's inside is
        // black with brightness 0, so one pixel above 0.1 is enough to show text.
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (image.getPixelAt(x, y).getBrightness() > 0.1f)
                    return true;
        return false;
    };
    // This area covers x 102 to 297 and y 52 to 72. It stays inside the outline, whose white
    // pixels would otherwise pass for text.
    EXPECT_TRUE(whiteIn({102, 52, 196, 21}));
    EXPECT_TRUE(whiteIn({125, 76, 100, 20}));
    // Once the GUI counts as loaded, neither the dimming nor the panel is painted, so the pixel
    // stays fully transparent.
    view.SetGuiLoaded(true);
    EXPECT_EQ(Render(view).getPixelAt(10, 10).getAlpha(), 0);
}

TEST_F(PaintTest, XmlFilesListKeepsPairsAndIgnoresOtherLines)
{
    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("qv_xmlfiles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto list = dir / "xml_files.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before it
    // is read. The lines cover a repeated key, a line without a separator, a CR LF ending and a
    // second semicolon.
    std::ofstream(list) << "a.xml;out/a.xml\nno separator\na.xml;out/b.xml\r\nb.xml;c;d\n";
    const auto files = BaseView::ReadXmlFilesList(list.string());
    ASSERT_EQ(files.size(), 2u);
    // Lines with the same source are merged into one set, and the carriage return is no part of
    // the second destination.
    EXPECT_EQ(files.at("a.xml"), (std::set<std::string>{"out/a.xml", "out/b.xml"}));
    // Only the first semicolon separates; the rest, "c;d", is the destination as it stands.
    EXPECT_EQ(files.at("b.xml"), std::set<std::string>{"c;d"});
    // A list file that does not exist gives an empty result, not an error.
    EXPECT_TRUE(BaseView::ReadXmlFilesList((dir / "none.txt").string()).empty());
    std::filesystem::remove_all(dir);
}

// A builder whose "debug" mode can be switched.
class ModeBuilder : public UIBuilder
{
public:
    bool IsModeEnabled(const std::string& mode) const override { return debug && mode == "debug"; }
    bool debug = false;
};

TEST_F(PaintTest, DevelopmentCopiesNeedDebugModeAndStayInTheResourcesFolder)
{
    // The capture has to exist before the reload that logs the refused copy, or the message would
    // be missed.
    LogCapture log;
    const auto root = std::filesystem::temp_directory_path() / ("qv_devcopy_" + std::to_string(::getpid()));
    const auto resources = root / "res";
    std::filesystem::create_directories(resources / "tmp");
    std::filesystem::create_directories(root / "outside");
    std::ofstream(root / "src.xml") << "new";
    std::ofstream(resources / "gui.xml") << "old";
    std::ofstream(root / "outside" / "keep.xml") << "keep";
    // Both lines name the same source. The second destination begins with the resources path but
    // leaves it through "..", so comparing only the start of the text would let it pass.
    std::ofstream(resources / "tmp" / "xml_files.txt")
        << (root / "src.xml").string() << ";" << (resources / "gui.xml").string() << "\n"
        << (root / "src.xml").string() << ";" << (resources / ".." / "outside" / "keep.xml").string() << "\n";
    // The path is registered before the view is constructed, because the view's file list is
    // already expected to be filled right after construction.
    Korvane::Resources::GetInstance().AddNewResourcesPath(resources.string() + "/");
    ModeBuilder builder;
    BaseView view(&builder, nullptr, true);
    // There is one entry for two lines: the list is keyed by source, and both destinations sit in
    // that entry's set.
    ASSERT_EQ(view.GetXmlFiles().size(), 1u);
    // Each call opens the file afresh, so it sees what the last reload wrote. The files hold a
    // single line, so the first line is the whole content.
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::string s;
        std::getline(in, s);
        return s;
    };
    view.ReloadResourcePaths();  // debug mode off: nothing happens
    EXPECT_EQ(read(resources / "gui.xml"), "old");
    builder.debug = true;
    view.ReloadResourcePaths();
    EXPECT_EQ(read(resources / "gui.xml"), "new");
    // The refused destination keeps its old text although the permitted copy from the same source
    // went through; one bad line does not stop the others.
    EXPECT_EQ(read(root / "outside" / "keep.xml"), "keep");
    EXPECT_TRUE(log.Contains("destination outside the resources folder"));
    std::filesystem::remove_all(root);
}

TEST_F(PaintTest, RebuildRequestEmitsAndArmsTheTimer)
{
    ViewComp comp("view");
    BaseView view(nullptr, &comp, true);
    std::vector<std::string> journal;
    // The signal is emitted inside RequestRebuild itself, so the watcher must be attached first
    // and no message loop has to run. The rebuild is still pending afterwards.
    Watch(comp, "GuiWillRebuild", journal);
    view.RequestRebuild();
    EXPECT_EQ(journal, std::vector<std::string>{"GuiWillRebuild"});
    EXPECT_TRUE(view.IsRebuildPending());
}

// The slot's argument and the flag run in opposite directions: 1 turns IsRenderingEnabled off and
// 0 turns it on again.
TEST_F(PaintTest, OpenGLRenderingSlotSwitchesFrames)
{
    ViewComp comp("view");
    EXPECT_TRUE(comp.IsRenderingEnabled());
    comp.Invoke<void(int)>("SetOpenGLRendering", 1);
    EXPECT_FALSE(comp.IsRenderingEnabled());
    comp.Invoke<void(int)>("SetOpenGLRendering", 0);
    EXPECT_TRUE(comp.IsRenderingEnabled());
}

TEST_F(PaintTest, FailedBuildWithoutPopupShowsTheAlertAndThePanel)
{
    std::vector<std::string> alerts, links;
    // The presenter and the link opener are set on the class, not on one object, and their lambdas
    // refer to local vectors. They must be reset to null before the test ends, or a later alert
    // would write into destroyed vectors.
    ViewComp::SetAlertPresenter([&](const std::string& title, const std::string&, std::function<void(int)> done) {
        alerts.push_back(title);
        // Answering 1 at once stands for the user's choice in the alert. It is this answer that
        // leads to the resources URL being opened.
        done(1);
    });
    ViewComp::SetLinkOpener([&](const std::string& url) { links.push_back(url); });
    struct LinkBuilder : UIBuilder
    {
        std::optional<std::string> GetResourcesUrl() const override { return "https://example.invalid/res"; }
    } builder;
    // The error text must be in the builder before the view is made, since the view is expected to
    // count as not loaded from the start.
    builder.SetErrorText("bad");
    ViewComp comp("view");
    comp.setSize(100, 100);
    {
        BaseView view(&builder, &comp, true);
        comp.AttachToBaseView(&view);
        EXPECT_FALSE(view.IsGuiLoaded());
        EXPECT_EQ(alerts, std::vector<std::string>{"Error while loading the plugin interface"});
        EXPECT_EQ(links, std::vector<std::string>{"https://example.invalid/res"});
    }
    // Without an error the GUI counts as loaded.
    builder.SetErrorText("");
    // The first view is destroyed at the end of the block above, so the component is attached to
    // one living view at a time.
    BaseView view(&builder, &comp, false);
    comp.AttachToBaseView(&view);
    EXPECT_TRUE(view.IsGuiLoaded());
    ViewComp::SetAlertPresenter(nullptr);
    ViewComp::SetLinkOpener(nullptr);
}

}  // namespace

}  // namespace WidgetTest
