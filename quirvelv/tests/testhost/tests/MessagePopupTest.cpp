// The editor's message popup reached the way the product reaches it, as a
// DAW built on JUCE shows the editor: a copy of the stub bundle whose GUI
// file declares the message popup and then a component that does not fit its
// parent, so the build fails after the popup is made. Opening the editor must
// show the failed build's message in that popup over the darkened editor,
// with "Ok" and "Reinstall"; a click on "Reinstall" closes it. The screen is
// read through the test's own X server and left as a picture under
// artefacts/widgets/.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "EditorDriveSupport.h"
#include "testsupport/Artefacts.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see the slider drag test).
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr uint32_t kBackground = 0x305070;
constexpr uint32_t kPopup = 0x2A2A30;
constexpr uint32_t kOk = 0x4060A0;
constexpr uint32_t kReinstall = 0xA05030;
// The editor's corner, outside the popup wherever it is placed.
constexpr int kCornerX = 5;
constexpr int kCornerY = 5;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="480" h="320"/>
  </resolutions>
  <components x="0" y="0" w="480" h="320" bg-color="FF305070">
    <message-popup title="MessagePopup" x="60" y="60" w="360" h="190" bg-color="FF2A2A30">
      <smartcomponent title="MessagePopup Title" x="16" y="10" w="328" h="30"
                      text="Info" text-color="FFFFFFFF" text-fontsize="18"/>
      <smartcomponent title="MessagePopup Message" x="16" y="48" w="328" h="70"
                      text-color="FFE0E0E0" text-fontsize="13" text-multiline="1"/>
      <ibutton title="MessagePopup Buttons 1" x="50" y="140" w="120" h="34"
               bg-color="FF4060A0" text-color="FFFFFFFF" text-fontsize="14"/>
      <ibutton title="MessagePopup Buttons 2" x="190" y="140" w="120" h="34"
               bg-color="FFA05030" text-color="FFFFFFFF" text-fontsize="14"/>
    </message-popup>
    <smartcomponent title="Too Tall Panel" x="0" y="200" w="100" h="300" bg-color="FF00FF00"/>
  </components>
</rootnode>
)";

// The bounds of the pixels of one colour in an image (empty when none).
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

// Pixels of an area that are light (the white button texts).
int LightPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
            if (image.getPixelAt(px, py).getBrightness() > 0.8f)
                ++n;
    return n;
}

class MessagePopupDrive : public testhost::EditorDrive {
protected:
    MessagePopupDrive() : EditorDrive({"guierrorpopup", kGui, "Env AttackCurve", {kWidth / 2, kHeight / 2}}) {}

    // The screen once it shows a colour somewhere (a few seconds at most).
    juce::Image ScreenWith(uint32_t rgb)
    {
        juce::Image shot;
        PumpUntil([&] {
            shot = x.Snapshot(window->GetWindow(), kWidth, kHeight);
            return shot.isValid() && !AreaOf(shot, rgb).isEmpty();
        });
        return shot;
    }

    // Clicks at a point of the editor until `done` holds.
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
};

TEST_F(MessagePopupDrive, AFailedBuildShowsItsMessageWithReinstall)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();  // opening the editor started the plug-in's toolkit

    const juce::Image shot = ScreenWith(kReinstall);
    ASSERT_TRUE(shot.isValid());
    Korvane::TestSupport::SaveArtefactPng(shot, "widgets/testhost_gui_error_popup.png");

    // The popup, centred, with "Ok" left of "Reinstall" on its lower part,
    // both labelled; the editor around it is darkened.
    const juce::Rectangle<int> popup = AreaOf(shot, kPopup);
    const juce::Rectangle<int> ok = AreaOf(shot, kOk);
    const juce::Rectangle<int> reinstall = AreaOf(shot, kReinstall);
    ASSERT_FALSE(popup.isEmpty());
    ASSERT_FALSE(ok.isEmpty()) << "no Ok button on the screen";
    ASSERT_FALSE(reinstall.isEmpty());
    EXPECT_EQ(popup.getWidth(), 360);
    EXPECT_NEAR(popup.getCentreX(), kWidth / 2, 1);
    EXPECT_NEAR(popup.getCentreY(), kHeight / 2, 1);
    EXPECT_TRUE(popup.contains(ok) && popup.contains(reinstall)) << popup.toString();
    EXPECT_LT(ok.getRight(), reinstall.getX());
    EXPECT_EQ(ok.getY(), reinstall.getY());
    EXPECT_EQ(popup.getBottom() - reinstall.getY(), 190 - 140);  // the buttons keep their place to the bottom
    EXPECT_GT(LightPixels(shot, ok), 10);
    EXPECT_GT(LightPixels(shot, reinstall), 10);
    // The message grew the popup beyond its declared height.
    EXPECT_GT(popup.getHeight(), 190 - 70 + 10);
    const uint32_t corner = shot.getPixelAt(kCornerX, kCornerY).getARGB() & 0xFFFFFFu;
    EXPECT_NE(corner, kBackground);
    EXPECT_LT(juce::Colour(0xFF000000u | corner).getBrightness(), juce::Colour(0xFF000000u | kBackground).getBrightness());
    // The component that failed the build was never made.
    EXPECT_TRUE(AreaOf(shot, 0x00FF00).isEmpty());

    // "Reinstall" closes the popup, and the editor is no longer darkened.
    ASSERT_TRUE(ClickUntil(reinstall.getCentre(), [&] {
        return x.PixelAt(window->GetWindow(), reinstall.getCentreX(), reinstall.getCentreY()) != kReinstall;
    })) << "the popup stayed open";
    EXPECT_EQ(ColourAt(kCornerX, kCornerY, kBackground), kBackground);
    EXPECT_EQ(ColourAt(reinstall.getCentreX(), reinstall.getCentreY(), kBackground), kBackground);
}

}  // namespace
