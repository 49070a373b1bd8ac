// The guided tour in the editor as a DAW built on JUCE shows it: a copy of
// the stub bundle whose GUI file declares the tutorial player, its overlay,
// list panel and step box, with one tutorial file in its resources. The
// first opening offers the tour once; the tour started from the list panel
// sets a parameter the host hears, highlights a panel in the shade, hides
// another through a signal, and moves with Next, Previous and Close. The
// screens are read through the test's own X server and left as pictures
// under artefacts/screens/.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "EditorDriveSupport.h"
#include "PluginTestSupport.h"
#include "testsupport/Artefacts.h"

namespace {

using testhost::EditorWindow;

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr uint32_t kBackground = 0x305070;
constexpr uint32_t kLitPanel = 0x40A040;
constexpr uint32_t kHiddenPanel = 0xA04040;
constexpr uint32_t kStepBox = 0x2C3440;
constexpr uint32_t kPopup = 0x2A2A30;
constexpr uint32_t kNo = 0xA05030;
constexpr uint32_t kNext = 0x50A0C0;
constexpr uint32_t kPrevious = 0x506070;
constexpr uint32_t kClose = 0x705050;

#define QV_STYLE(name, size, gap) \
    "<" name " font=\"DejaVu Sans\" fontsize=\"" #size "\" text-color=\"FFE0E0E0\" text-y=\"" #gap "\" text-x=\"6\"/>"
#define QV_POPUP(title, hide)                                                                                     \
    "<message-popup title=\"" title "\" x=\"150\" y=\"100\" w=\"300\" h=\"160\" bg-color=\"FF2A2A30\" " hide ">"  \
    "<smartcomponent title=\"" title " Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\" text-color=\"FFFFFFFF\" "      \
    "text-fontsize=\"16\"/><smartcomponent title=\"" title " Message\" x=\"10\" y=\"40\" w=\"280\" h=\"50\" "     \
    "text-color=\"FFE0E0E0\" text-fontsize=\"12\" text-multiline=\"1\"/>"                                         \
    "<ibutton title=\"" title " Buttons 1\" x=\"40\" y=\"118\" w=\"100\" h=\"30\" bg-color=\"FF4060A0\" "          \
    "text-color=\"FFFFFFFF\"/><ibutton title=\"" title " Buttons 2\" x=\"160\" y=\"118\" w=\"100\" h=\"30\" "      \
    "bg-color=\"FFA05030\" text-color=\"FFFFFFFF\"/></message-popup>"

constexpr const char* kGui = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<rootnode syntax_version=\"2\"><resolutions><resolution name=\"100%\" w=\"600\" h=\"400\"/></resolutions>"
    "<components x=\"0\" y=\"0\" w=\"600\" h=\"400\" bg-color=\"FF305070\">"
    "<smartcomponent title=\"Panel A\" x=\"20\" y=\"20\" w=\"200\" h=\"150\" bg-color=\"FF40A040\"/>"
    "<smartcomponent title=\"Panel B\" x=\"20\" y=\"200\" w=\"200\" h=\"150\" bg-color=\"FFA04040\"/>"
    "<tuto-list title=\"Tuto_List\" x=\"400\" y=\"10\" w=\"190\" h=\"10\" bg-color=\"FF202830\">"
    QV_STYLE("maintitle", 18, 10) QV_STYLE("header", 15, 4) QV_STYLE("body", 15, 4) "</tuto-list>"
    "<tuto_focus_component title=\"Tutorial_Focus\" x=\"0\" y=\"0\" w=\"600\" h=\"400\" hide=\"1\"/>"
    "<smartcomponent title=\"Tutorial_Main\" x=\"300\" y=\"200\" w=\"290\" h=\"190\" hide=\"1\">"
    "<smartcomponent title=\"tuto_TextBox\" x=\"0\" y=\"0\" w=\"290\" h=\"190\" bg-color=\"FF2C3440\">"
    "<smartcomponent title=\"Tutorial_Title\" x=\"8\" y=\"4\" w=\"200\" h=\"26\" text-color=\"FFFFFFFF\" "
    "text-fontsize=\"16\"/>"
    "<smartcomponent title=\"tuto_TextBox_Steps\" x=\"220\" y=\"4\" w=\"60\" h=\"26\" text-color=\"FFC0C0C0\"/>"
    "<zoomablecomponent title=\"Tuto Text Viewport\" x=\"8\" y=\"34\" w=\"274\" h=\"104\" "
    "attached_comp=\"Tutorial_TextDisplay\">"
    "<tuto_text_display title=\"Tutorial_TextDisplay\" x=\"0\" y=\"0\" w=\"264\" h=\"10\">"
    QV_STYLE("title", 17, 6) QV_STYLE("body", 13, 4) "</tuto_text_display></zoomablecomponent>"
    "<ibutton title=\"tuto_TextBox_Prev\" x=\"8\" y=\"150\" w=\"80\" h=\"30\" text=\"Previous\" bg-color=\"FF506070\" "
    "text-color=\"FFFFFFFF\"/>"
    "<ibutton title=\"tuto_TextBox_Close\" x=\"104\" y=\"150\" w=\"80\" h=\"30\" text=\"Close\" bg-color=\"FF705050\" "
    "text-color=\"FFFFFFFF\"/>"
    "<ibutton title=\"tuto_TextBox_Next\" x=\"200\" y=\"150\" w=\"80\" h=\"30\" text=\"Next\" bg-color=\"FF50A0C0\" "
    "text-color=\"FFFFFFFF\"/>"
    "</smartcomponent></smartcomponent>"
    QV_POPUP("MessagePopup", "hide=\"1\"") QV_POPUP("First Start MessagePopup", "hide=\"1\"")
    "</components><actions><tuto_action title=\"Tutorial\" launch-first-time=\"1\"/></actions></rootnode>";

constexpr const char* kTutorial = R"(<rootnode>
  <set><multiple_params title="x:1" param="Env_AttackCurve"/></set>
  <screen cond="next" title="The green panel" components="Panel A">
    <body style="body" text="Only this panel stays lit."/>
  </screen>
  <screen cond="next" title="The red panel">
    <signal dest="Panel B" slot="CloseComponentVoid"/>
    <body style="body" text="The red panel is hidden by the tour."/>
  </screen>
</rootnode>)";

juce::Rectangle<int> AreaOf(const juce::Image& image, uint32_t rgb)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
            if ((image.getPixelAt(px, py).getARGB() & 0xFFFFFFu) == rgb) {
                left = std::min(left, px);
                top = std::min(top, py);
                right = std::max(right, px);
                bottom = std::max(bottom, py);
            }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

float Brightness(uint32_t rgb)
{
    return juce::Colour(0xFF000000u | rgb).getBrightness();
}

class TutorialTour : public testhost::EditorDrive {
protected:
    TutorialTour()
        : EditorDrive({"tutorialtour", kGui, "Env AttackCurve", {kWidth / 2, kHeight / 2}, nullptr,
                       [](const std::filesystem::path& resources) {
                           // The test's tutorial alone, not the product's.
                           std::filesystem::remove_all(resources / "gui_xml" / "tutorials");
                           std::filesystem::create_directories(resources / "gui_xml" / "tutorials");
                           std::ofstream(resources / "gui_xml" / "tutorials" / "01_Tour_Basics.xml") << kTutorial;
                       }})
    {
    }

    juce::Image Screen() { return x.Snapshot(window->GetWindow(), kWidth, kHeight); }

    // The screen once `shows` holds for it (a few seconds at most).
    juce::Image ScreenWhere(const std::function<bool(const juce::Image&)>& shows)
    {
        juce::Image shot;
        PumpUntil([&] {
            shot = Screen();
            return shot.isValid() && shows(shot);
        });
        return shot;
    }

    bool ClickUntil(juce::Point<int> p, const std::function<bool()>& done)
    {
        const juce::Point<int> at = x.ToScreen(window->GetWindow(), p.x, p.y);
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveTo(at);
            testhost::PumpMessages(50);
            x.Button(true);
            testhost::PumpMessages(50);
            x.Button(false);
            if (PumpUntil(done, 3000))
                return true;
        }
        return false;
    }
    uint32_t PixelAt(int px, int py) { return x.PixelAt(window->GetWindow(), px, py); }
};

TEST_F(TutorialTour, OfferedOnceThenRunFromTheListPanel)
{
    parameter->addListener(&recorder);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();

    // The first opening offers the tour; "No" closes the offer.
    juce::Image shot = ScreenWhere([](const juce::Image& s) { return !AreaOf(s, kNo).isEmpty(); });
    Korvane::TestSupport::SaveArtefactPng(shot, "screens/testhost_tutorial_first_start_offer.png");
    const juce::Rectangle<int> no = AreaOf(shot, kNo);
    ASSERT_FALSE(no.isEmpty()) << "no tour offer on the screen";
    EXPECT_FALSE(AreaOf(shot, kPopup).isEmpty());
    ASSERT_TRUE(ClickUntil(no.getCentre(), [&] { return PixelAt(no.getCentreX(), no.getCentreY()) != kNo; }));

    // The list panel's first tutorial button, under its title.
    ASSERT_TRUE(ClickUntil({440, 52}, [&] { return PixelAt(400, 300) == kStepBox; })) << "the tour did not start";
    shot = ScreenWhere([](const juce::Image& s) { return !AreaOf(s, kNext).isEmpty(); });
    Korvane::TestSupport::SaveArtefactPng(shot, "screens/testhost_tutorial_step_1.png");
    // The host heard the screen's value; the green panel is lit, the rest
    // of the editor (the red panel too) is in the shade.
    EXPECT_TRUE(PumpUntil([&] { return !recorder.values.empty(); }, 3000));
    if (!recorder.values.empty()) {
        EXPECT_FLOAT_EQ(recorder.values.back(), 1.0f);
    }
    EXPECT_EQ(shot.getPixelAt(120, 95).getARGB() & 0xFFFFFFu, kLitPanel);
    const uint32_t shadedRed = shot.getPixelAt(120, 275).getARGB() & 0xFFFFFFu;
    EXPECT_NE(shadedRed, kHiddenPanel);
    EXPECT_LT(Brightness(shadedRed), Brightness(kHiddenPanel));
    EXPECT_LT(Brightness(shot.getPixelAt(300, 100).getARGB() & 0xFFFFFFu), Brightness(kBackground));
    EXPECT_TRUE(AreaOf(shot, kPrevious).isEmpty()) << "Previous shows on the first screen";

    // Next: the signal hid the red panel, Previous appears.
    const juce::Rectangle<int> next = AreaOf(shot, kNext);
    ASSERT_TRUE(ClickUntil(next.getCentre(), [&] { return PixelAt(311, 353) == kPrevious; }));
    shot = ScreenWhere([](const juce::Image& s) { return !AreaOf(s, kPrevious).isEmpty(); });
    Korvane::TestSupport::SaveArtefactPng(shot, "screens/testhost_tutorial_step_2.png");
    EXPECT_TRUE(AreaOf(shot, kHiddenPanel).isEmpty()) << "the red panel is still shown";
    EXPECT_NE(shot.getPixelAt(120, 95).getARGB() & 0xFFFFFFu, kLitPanel) << "the green panel is still lit";

    // Previous goes back to the first screen; Close ends the tour.
    ASSERT_TRUE(ClickUntil({340, 365}, [&] { return PixelAt(120, 95) == kLitPanel; }));
    ASSERT_TRUE(ClickUntil({440, 365}, [&] { return PixelAt(5, 5) == kBackground; })) << "the shade stayed";
    shot = ScreenWhere([](const juce::Image& s) { return AreaOf(s, kStepBox).isEmpty(); });
    Korvane::TestSupport::SaveArtefactPng(shot, "screens/testhost_tutorial_closed.png");
    EXPECT_TRUE(AreaOf(shot, kStepBox).isEmpty());

    // The offer was recorded: a new editor of the instance does not make it.
    window.reset();
    testhost::PumpMessages(200);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    shot = ScreenWhere([](const juce::Image& s) { return !AreaOf(s, kLitPanel).isEmpty(); });
    testhost::PumpMessages(500);
    shot = Screen();
    EXPECT_TRUE(AreaOf(shot, kNo).isEmpty()) << "the tour was offered again";

    // It is in the preference file: a new instance, which reads that file,
    // does not make it either.
    window.reset();
    testhost::PumpMessages(200);
    std::string error;
    std::unique_ptr<juce::AudioPluginInstance> second = host.Create(BundleFolder(), 48000.0, 256, error);
    ASSERT_NE(second, nullptr) << error;
    window = std::make_unique<EditorWindow>(*second);
    ASSERT_TRUE(window->IsOpen());
    shot = ScreenWhere([](const juce::Image& s) { return !AreaOf(s, kLitPanel).isEmpty(); });
    testhost::PumpMessages(500);
    shot = Screen();
    EXPECT_TRUE(AreaOf(shot, kNo).isEmpty()) << "a new instance offered the tour again";
    window.reset();
    second.reset();
}

// The stand-alone application asks for the tour's offer to close (its host
// data message 4): the offer goes without an answer, and the message again
// with nothing offered changes nothing.
TEST_F(TutorialTour, TheStandaloneApplicationClosesTheOffer)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    juce::Image shot = ScreenWhere([](const juce::Image& s) { return !AreaOf(s, kNo).isEmpty(); });
    ASSERT_FALSE(AreaOf(shot, kPopup).isEmpty()) << "no tour offer on the screen";
    // The hosted plug-in's component is its controller too.
    struct Vst3Component : juce::ExtensionsVisitor {
        void visitVST3Client(const VST3Client& client) override
        {
            component = static_cast<Steinberg::FUnknown*>(client.getIComponentPtr());
        }
        Steinberg::FUnknown* component = nullptr;
    } visitor;
    instance->getExtensions(visitor);
    Steinberg::FUnknown* component = visitor.component;
    ASSERT_NE(component, nullptr);
    ASSERT_EQ(plugintests::SendHostData(component, 4), Steinberg::kResultOk);
    shot = ScreenWhere([](const juce::Image& s) { return AreaOf(s, kPopup).isEmpty(); });
    EXPECT_TRUE(AreaOf(shot, kPopup).isEmpty()) << "the offer stayed";
    EXPECT_TRUE(AreaOf(shot, kStepBox).isEmpty()) << "the tour started";
    ASSERT_EQ(plugintests::SendHostData(component, 4), Steinberg::kResultOk);
    testhost::PumpMessages(100);
    EXPECT_TRUE(AreaOf(Screen(), kPopup).isEmpty());
}

}  // namespace
