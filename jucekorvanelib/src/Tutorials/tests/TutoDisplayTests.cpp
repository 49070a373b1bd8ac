// The step box's text display (items stacked in their styles, pictures at
// the display's width, a picture that cannot be loaded taking no height)
// and the list panel (categories, the host's routing help, the height
// rule), built by the real builder.
#include "TutorialTestSupport.h"
#include "jucekorvanelib/Tutorials/TutoListComponent.h"
#include "jucekorvanelib/Tutorials/TutoTextDisplay.h"
#include "jucekorvanelib/graphics/TextDrawable.h"
#include "testsupport/Artefacts.h"

namespace TutorialTest {
namespace {

using Korvane::JuceKorvaneLib::TextDrawable;
using Korvane::JuceKorvaneLib::TutoListComponent;
using Korvane::JuceKorvaneLib::TutoTextDisplay;

class DisplayTest : public TutorialFixture
{
protected:
    void WritePicture(const std::string& name, int w, int h)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics(image).fillAll(juce::Colours::orange);
        const juce::File file(folder->Path("bitmap/tutorials/" + name));
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
};

TEST_F(DisplayTest, ItemsStackInTheirStylesAndPicturesKeepTheirProportions)
{
    WritePicture("wide.png", 400, 100);
    ASSERT_TRUE(Build("<rootnode><components><tuto_text_display title=\"Tutorial_TextDisplay\" x=\"0\" y=\"0\" "
                      "w=\"200\" h=\"10\">" +
                      Style("title", 20, 6, "uppercase=\"1\"") + Style("body", 14, 4) +
                      "</tuto_text_display></components></rootnode>"))
        << Error();
    auto* display = dynamic_cast<TutoTextDisplay*>(Comp("Tutorial_TextDisplay"));
    ASSERT_NE(display, nullptr);
    display->SetItems({{"Filter basics", SubstepStyle::title},
                       {"The cutoff sets where the filter starts to work.", SubstepStyle::body},
                       {"wide.png", SubstepStyle::image},
                       {"missing.png", SubstepStyle::image},
                       {"Turn it.", SubstepStyle::body}});
    display->Relayout();
    ASSERT_EQ(display->GetChildCount(), 5u);
    const char* names[] = {"TutoTextDisplay_title_0", "TutoTextDisplay_body_1", "TutoTextDisplay_image_2",
                           "TutoTextDisplay_image_3", "TutoTextDisplay_body_4"};
    int y = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        SmartComponent* c = display->GetChildAt(i);
        EXPECT_EQ(c->getName().toStdString(), names[i]);
        EXPECT_EQ(c->getX(), 0);
        EXPECT_EQ(c->getWidth(), 200);
        EXPECT_GE(c->getY(), y) << names[i];
        y = c->getBottom();
    }
    // Text items are followed by their style's gap; the picture by none.
    EXPECT_EQ(display->GetChildAt(1)->getY(), display->GetChildAt(0)->getBottom() + 6);
    EXPECT_EQ(display->GetChildAt(2)->getY(), display->GetChildAt(1)->getBottom() + 4);
    EXPECT_EQ(display->GetChildAt(2)->getHeight(), 50);
    EXPECT_EQ(display->GetChildAt(3)->getHeight(), 0);
    EXPECT_EQ(display->GetChildAt(4)->getY(), display->GetChildAt(2)->getBottom());
    // The body wraps over several lines at this width.
    EXPECT_GT(display->GetChildAt(1)->getHeight(), display->GetChildAt(4)->getHeight());
    EXPECT_EQ(display->getHeight(), display->GetChildAt(4)->getBottom() + 4);
    // Upper case is the look, not the text.
    EXPECT_EQ(display->GetChildAt(0)->GetText(), "Filter basics");
    EXPECT_EQ(display->GetChildAt(0)->GetTextDrawable().GetCase(), TextDrawable::Upper);
    EXPECT_EQ(display->GetChildAt(1)->GetTextDrawable().GetCase(), TextDrawable::AsWritten);
    Korvane::TestSupport::PaintAndSave(*display, "widgets/tutorial_text_display.png");

    // An empty list keeps what is shown.
    display->SetItems({});
    display->Relayout();
    EXPECT_EQ(display->GetChildCount(), 5u);
}

TEST_F(DisplayTest, ListPanelShowsCategoriesAndTheHostsRoutingHelp)
{
    const auto tutorial = [](const std::string& category) {
        return File("<category title=\"" + category + "\"/>" + Screen("s"));
    };
    WriteTutorial("01_Oscillators.xml", tutorial("Sound"));
    WriteTutorial("02_Filters.xml", tutorial("Sound"));
    WriteTutorial("Reaper.xml", tutorial("Routing Help"));
    WriteTutorial("Unknown Host.xml", tutorial("Routing Help"));
    builder->AddParam(3, "Host", {"Reaper", "Ableton Live 11 Suite", "Bitwig"}, 0.0f);
    ASSERT_TRUE(BuildTourEditor("param=\"Host\"")) << Error();
    auto* list = dynamic_cast<TutoListComponent*>(Comp("Tuto_List"));
    ASSERT_NE(list, nullptr);
    auto* action = dynamic_cast<TutorialAction*>(builder->GetTutorialAction());
    ASSERT_NE(action, nullptr);
    const auto buttonsOf = [&](std::size_t entry) {
        std::vector<std::string> texts;
        for (const auto& b : list->GetCategories()[entry].buttons)
            texts.push_back(b->GetText());
        return texts;
    };
    // No host known yet: the routing help is the unknown host's.
    ASSERT_EQ(list->GetCategories().size(), 2u);
    EXPECT_EQ(buttonsOf(0), (std::vector<std::string>{"Oscillators", "Filters"}));
    EXPECT_EQ(buttonsOf(1), (std::vector<std::string>{"Unknown Host"}));
    action->UpdateViewFromModel(3);
    EXPECT_EQ(action->GetHostName(), "Reaper");
    EXPECT_EQ(buttonsOf(1), (std::vector<std::string>{"Reaper"}));
    // The layout: title, header, buttons in order, the panel as high as its content.
    const auto& entry = list->GetCategories()[0];
    ASSERT_NE(list->GetTitle(), nullptr);
    EXPECT_EQ(list->GetTitle()->GetText(), "Explore The Instrument");
    EXPECT_EQ(entry.header->getY(), list->GetTitle()->getBottom() + 10);
    EXPECT_EQ(entry.header->getX(), 6);
    EXPECT_EQ(entry.buttons[0]->getY(), entry.header->getBottom() + 5);
    EXPECT_EQ(entry.buttons[1]->getY(), entry.buttons[0]->getBottom() + 3);
    EXPECT_EQ(entry.buttons[0]->getX(), 6);
    const auto& help = list->GetCategories()[1];
    EXPECT_EQ(help.header->getY(), entry.buttons[1]->getBottom() + 3 + 10);
    EXPECT_EQ(list->getHeight(), help.buttons[0]->getBottom() + 3 + 10);
    Korvane::TestSupport::PaintAndSave(*list, "widgets/tutorial_list_panel.png");

    // A host with no help of its own and no fallback: the category goes.
    std::filesystem::remove(folder->Path("gui_xml/tutorials/Unknown Host.xml"));
    action->ReloadTutorials();
    builder->params[3].value = 0.5f;
    action->UpdateViewFromModel(3);
    EXPECT_EQ(action->GetHostName(), "Ableton Live");
    EXPECT_EQ(list->GetCategories().size(), 1u);
}

}  // namespace
}  // namespace TutorialTest
