// The widget preview: the preview document made of a component's text and
// its styles, the centring of the previewed element, and the build into the
// preview component with a new builder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/debug/WidgetPreviewer.h"

namespace PreviewTest {
namespace {

using namespace BuilderTest;
using namespace Korvane::JuceKorvaneLib::Debug;

// Puts the same constants around the expected text as the previewer does, so the cases below spell
// out just the part between them.
std::string Wrapped(const std::string& inner)
{
    return std::string(kPreviewOpening) + inner + kPreviewClosing;
}

TEST(PreviewText, TheDocumentAroundTheComponentAndItsStyles)
{
    // A style's title is "name:parent". A component that asks for "big" gets the attributes of
    // "big" and then those of "base".
    const std::vector<std::string> styles = {
        R"(<predefined-style title="big:base" w="80" h="80"/>)",
        R"(<predefined-style title="base" text-color="FF0000"/>)",
    };
    struct Case
    {
        const char* what;
        std::string component;
        std::vector<std::string> styles;
        std::string expected;
    };
    // The style reference is replaced by the style's attributes, which start with a space; hence
    // the two spaces after title="k". The bounds attribute goes in before the first "/>" or ">",
    // so the panel gets it and its child does not, and of two top-level elements just the first.
    // Text with neither ending has no place for it and stays as it is.
    for (const Case& c : std::vector<Case>{
             {"one empty tag", R"(<knob title="k" x="10" y="20" w="30" h="30"/>)", {},
              Wrapped(R"(<knob title="k" x="10" y="20" w="30" h="30" check-bounds="0"/>)")},
             {"children", R"(<panel title="p"><knob title="k"/></panel>)", {},
              Wrapped(R"(<panel title="p" check-bounds="0"><knob title="k"/></panel>)")},
             {"empty text", "", {},
              Wrapped(std::string(kPreviewMessageElement) + kPreviewMessageText + kPreviewElementClose)},
             {"a style with its parent", R"(<knob title="k" predefined-style="big" x="1"/>)", styles,
              Wrapped(R"(<knob title="k"  w="80" h="80" text-color="FF0000" x="1" check-bounds="0"/>)")},
             {"a missing style stays", R"(<knob title="k" predefined-style="none"/>)", styles,
              Wrapped(R"(<knob title="k" predefined-style="none" check-bounds="0"/>)")},
             {"two top-level elements", R"(<knob title="a"/><knob title="b"/>)", {},
              Wrapped(R"(<knob title="a" check-bounds="0"/><knob title="b"/>)")},
             {"neither > nor />", R"(<knob title="a")", {}, Wrapped(R"(<knob title="a")")},
         })
    {
        const PreviewText text = MakePreviewText(c.component, c.styles, {}, nullptr);
        EXPECT_EQ(text.text, c.expected) << c.what;
        EXPECT_TRUE(text.styleLoop.empty()) << c.what;
    }
}

// Follows "a" to its parent "b" and back: "a" gives w="1", "b" gives h="2", and the second "a"
// ends the walk without adding its attributes again. The loop text names that repeat as well, so
// it reads "a -> b -> a".
TEST(PreviewText, StylesThatNameEachOtherStopAtTheRepeat)
{
    const std::vector<std::string> styles = {
        R"(<predefined-style title="a:b" w="1"/>)",
        R"(<predefined-style title="b:a" h="2"/>)",
    };
    std::string loop;
    EXPECT_EQ(ComposeStyleAttributes("a", styles, &loop), R"( w="1" h="2")");
    EXPECT_EQ(loop, "a -> b -> a");
    const PreviewText text = MakePreviewText(R"(<knob title="k" predefined-style="a"/>)", styles, {}, nullptr);
    EXPECT_EQ(text.text, Wrapped(R"(<knob title="k"  w="1" h="2" check-bounds="0"/>)"));
    EXPECT_EQ(text.styleLoop, "a -> b -> a");
    // A style listed twice contributes twice; a self-parent stops at once.
    EXPECT_EQ(ComposeStyleAttributes("s", {R"(<predefined-style title="s" w="1"/>)",
                                           R"(<predefined-style title="s" h="2"/>)"}),
              R"( w="1" h="2")");
    // Emptied so that the text checked below comes from this call and not from the one above.
    loop.clear();
    EXPECT_EQ(ComposeStyleAttributes("self", {R"(<predefined-style title="self:self" w="1"/>)"}, &loop), R"( w="1")");
    EXPECT_EQ(loop, "self -> self");
    // A style that names itself as the style of its own attributes is put in
    // once, and the text is finished.
    const PreviewText self = MakePreviewText(R"(<knob title="k" predefined-style="me"/>)",
                                             {R"(<predefined-style title="me" predefined-style="me" w="3"/>)"}, {}, nullptr);
    // The style's own predefined-style="me" is now part of the result. Looking for references
    // again from the start of the text would find it each time and not come to an end.
    EXPECT_EQ(self.text, Wrapped(R"(<knob title="k"  predefined-style="me" w="3" check-bounds="0"/>)"));
}

// The opening, the title with its parent and the "/>" go, whether or not there are spaces around
// the equals sign. The space before the first attribute stays, which lets the result be put
// straight into a tag, and so does text after the element, here the newline. An element of another
// kind gives an empty string.
TEST(PreviewText, StripStyleElementKeepsTheBareAttributes)
{
    EXPECT_EQ(StripStyleElement("<predefined-style title=\"s\" a=\"1\" b=\"2\"/>\n"), " a=\"1\" b=\"2\"\n");
    EXPECT_EQ(StripStyleElement("<predefined-style title = \"s:p\" a=\"1\"/>"), " a=\"1\"");
    EXPECT_EQ(StripStyleElement("<short/>"), "");
}

// The first attribute is passed over even if it is a position: in the second row x="5" stays and
// only y is centred. Attributes that are absent are not added.
TEST(PreviewText, OnlyAnXOrYAfterTheFirstAttributeIsCentred)
{
    struct Case
    {
        const char* component;
        const char* expected;
    };
    for (const Case& c : {Case{R"(<knob title="k" x="5" y="6"/>)", R"(<knob title="k" center-x="PW/2" center-y="PH/2"/>)"},
                          Case{R"(<knob x="5" title="k" y="6"/>)", R"(<knob x="5" title="k" center-y="PH/2"/>)"},
                          Case{R"(<knob title="k"/>)", R"(<knob title="k"/>)"},
                          Case{R"(<knob/>)", R"(<knob/>)"}})
    {
        // The second element has a y after its first attribute, so it would change too if the
        // centring went beyond the root's first child.
        auto document = Korvane::ParseXmlString(std::string("<components>") + c.component + "<second x=\"1\" y=\"1\"/></components>", false);
        CenterPreviewRoot(*document, document->mRoot);
        auto expected = Korvane::ParseXmlString(std::string("<components>") + c.expected + "<second x=\"1\" y=\"1\"/></components>", false);
        // Both sides go through the same parser and writer, so differences in layout between the
        // two source texts do not matter.
        EXPECT_EQ(Korvane::XmlNodeToString(document->mRoot), Korvane::XmlNodeToString(expected->mRoot)) << c.component;
    }
}

// A preset manager that makes the previews' builders and gives a running
// editor's builder, as the plug-in's does.
class PreviewPresetManager : public Korvane::JuceKorvaneLib::BasicPresetManager
{
public:
    // Keeps a reference to the macros, so the fixture that owns them has to outlive the manager.
    explicit PreviewPresetManager(BuilderTest::MemoryMacros& macros) : mMacros(macros) {}
    UIBuilder* GetEditorUIBuilder() override { return editor; }
    // The count goes up after the refusal, so it tells how many builders were really made. Each
    // one shares the fixture's macros and builds into the root it is given.
    std::unique_ptr<UIBuilder> CreateControllerComponent(SmartComponent* root) override
    {
        if (!makesBuilders)
            return nullptr;
        ++builders;
        return std::make_unique<TestBuilder>(&mMacros, root, 0);
    }
    // Borrowed, and null unless a test sets it; with null there is no running editor to take
    // constants from.
    UIBuilder* editor = nullptr;
    bool makesBuilders = true;
    int builders = 0;

private:
    BuilderTest::MemoryMacros& mMacros;
};

// The preview is built by a new builder into the preview component, centred,
// against the product's GUI file in the resources folder.
class PreviewRender : public BuilderFixture
{
protected:
    // The base fixture comes first, as it provides the macros. The manager and the preview come
    // before the previewer, which gets plain pointers to both, and the previewer before the GUI
    // file, whose name it supplies.
    void SetUp() override
    {
        BuilderFixture::SetUp();
        presetManager = std::make_unique<PreviewPresetManager>(macros);
        preview = std::make_unique<SmartComponent>("widget-previewer");
        // The expected rectangles below all follow from this size: its centre is (100, 50).
        preview->setSize(200, 100);
        previewer = std::make_unique<WidgetPreviewer>(presetManager.get(), preview.get());
        resources = std::make_unique<TempFolder>();
        resources->Write(previewer->GetProductName() + "_gui.xml", "<rootnode><components/></rootnode>");
        Korvane::Resources::GetInstance().SetResourcesFolder(resources->Path());
    }
    void TearDown() override
    {
        // The reverse of the set-up: the previewer holds pointers to the other two, so it goes
        // first, and the manager goes before the base fixture whose macros it refers to.
        previewer.reset();
        preview.reset();
        presetManager.reset();
        BuilderFixture::TearDown();
        Korvane::Resources::GetInstance().SetResourcesFolder("");
    }
    SmartComponent* Shown(const std::string& name) const { return preview->GetChild(name, true); }

    std::unique_ptr<PreviewPresetManager> presetManager;
    std::unique_ptr<TempFolder> resources;
    std::unique_ptr<SmartComponent> preview;
    std::unique_ptr<WidgetPreviewer> previewer;
};

// The product's GUI file is named after the module's file alone, whichever
// separator its path uses.
TEST_F(PreviewRender, TheProductGuiFileIsNamedAfterTheModuleFileAlone)
{
    // The expected name is that of the test module itself, so renaming the test's target means
    // changing it here too.
    EXPECT_EQ(previewer->GetProductName(), "jucekorvanelib_debugtools_tests");
    EXPECT_EQ(previewer->GetProductGuiFile(),
              Korvane::Resources::GetInstance().GetResourcesFolder() + "jucekorvanelib_debugtools_tests_gui.xml");
}

TEST_F(PreviewRender, TheComponentIsBuiltCentredAndAParseErrorIsShown)
{
    previewer->Render(R"(<smartcomponent title="shown" x="5" y="5" w="40" h="20"/>)", {}, {});
    ASSERT_NE(Shown("shown"), nullptr) << preview->GetText();
    // The x and y of 5 are replaced by the centre: 200 / 2 - 40 / 2 = 80 across and 100 / 2 - 20 /
    // 2 = 40 down.
    EXPECT_EQ(Shown("shown")->getBounds(), juce::Rectangle<int>(80, 40, 40, 20));
    EXPECT_EQ(presetManager->builders, 1);
    UIBuilder* first = previewer->GetBuilder();

    // Again: built anew, one builder alive.
    previewer->Render(R"(<smartcomponent title="shown" x="5" y="5" w="40" h="20"/>)", {}, {});
    EXPECT_EQ(presetManager->builders, 2);
    // The addresses are certain to differ only if the new builder is made before the old one is
    // released, since freed memory can be handed out again.
    EXPECT_NE(previewer->GetBuilder(), first);
    ASSERT_NE(Shown("shown"), nullptr);

    // Empty text: nothing changes.
    previewer->Render("", {}, {});
    EXPECT_NE(Shown("shown"), nullptr);

    // Not XML: the message, and the previous builder stays.
    previewer->Render(R"(<smartcomponent title="bad" x="1)", {}, {});
    // The old component is gone and the preview's own text holds the message. The unchanged count
    // below shows that the text is parsed before a builder is asked for.
    EXPECT_EQ(Shown("shown"), nullptr);
    EXPECT_NE(preview->GetText().find("Failed to parse"), std::string::npos) << preview->GetText();
    EXPECT_EQ(presetManager->builders, 2);

    // A loop of styles is cut and said.
    previewer->Render(R"(<smartcomponent title="looped" predefined-style="a" x="1" y="1"/>)",
                      {R"(<predefined-style title="a:b" w="10"/>)", R"(<predefined-style title="b:a" h="10"/>)"}, {});
    ASSERT_NE(Shown("looped"), nullptr) << preview->GetText();
    // The cut loop still gives the size, w from "a" and h from "b": 100 - 5 = 95 and 50 - 5 = 45.
    EXPECT_EQ(Shown("looped")->getBounds(), juce::Rectangle<int>(95, 45, 10, 10));
    // The note about the loop is the preview's own text, shown together with the component and not
    // in its place.
    EXPECT_EQ(preview->GetText(), "Style loop cut: a -> b -> a");
}

// The running editor's constants are put into the previewed text; the
// preview's own layout names stay for the preview build.
TEST_F(PreviewRender, TheRunningEditorsConstantsReachThePreview)
{
    // KNOB_W has to be replaced by 40, as the preview does not know it. PW is a trap: replaced by
    // 7 it would put the centre near 3, while the expected x of 80 needs the preview's width of
    // 200. PH / 5 is likewise 100 / 5 = 20.
    builder->GetShared().mNumericConstants["KNOB_W"] = 40.0;
    builder->GetShared().mNumericConstants["PW"] = 7.0;
    presetManager->editor = builder.get();
    previewer->Render(R"(<smartcomponent title="shown" x="5" y="5" w="KNOB_W" h="PH/5"/>)", {}, {});
    ASSERT_NE(Shown("shown"), nullptr) << preview->GetText();
    EXPECT_EQ(Shown("shown")->getBounds(), juce::Rectangle<int>(80, 40, 40, 20));
}

// A preview inside its panel stays where the panel placed it, and the
// previewed component is centred on the preview's own size.
TEST_F(PreviewRender, APreviewInsideItsPanelKeepsItsPlace)
{
    SmartComponent panel("panel");
    panel.setSize(500, 400);
    panel.addAndMakeVisible(*preview);
    // A place away from the origin, so that a preview moved to (0, 0) by the build would be
    // noticed.
    preview->setBounds(20, 30, 200, 100);
    previewer->Render(R"(<smartcomponent title="shown" x="5" y="5" w="40" h="20"/>)", {}, {});
    EXPECT_EQ(preview->getBounds(), juce::Rectangle<int>(20, 30, 200, 100));
    ASSERT_NE(Shown("shown"), nullptr) << preview->GetText();
    // Relative to the preview, so the panel's offset of (20, 30) does not enter and the numbers
    // are those of the test without a panel.
    EXPECT_EQ(Shown("shown")->getBounds(), juce::Rectangle<int>(80, 40, 40, 20));
    // The fixture owns the preview and the panel is a local object, so the two are parted before
    // the panel is destroyed.
    panel.removeChildComponent(preview.get());
}

TEST_F(PreviewRender, WithoutABuilderThePreviewIsNotAvailable)
{
    // The manager now returns null for a builder, and the preview has to cope with it by showing a
    // message.
    presetManager->makesBuilders = false;
    previewer->Render(R"(<smartcomponent title="shown" x="5" y="5" w="40" h="20"/>)", {}, {});
    EXPECT_EQ(Shown("shown"), nullptr);
    EXPECT_EQ(preview->GetText(), kPreviewNotAvailable);
}

} // namespace
} // namespace PreviewTest
