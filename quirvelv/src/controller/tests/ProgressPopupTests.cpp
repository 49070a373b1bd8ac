// The hardware actions' progress reaches the GUI's own progress popup: the
// adapter finds "ProgressBarPopup" in the build, opens it with the action's
// title, message and cancel handler, moves its bar and closes it; a GUI
// without one leaves every call without effect.
#include <gtest/gtest.h>

#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BuilderTestSupport.h"
#include "hwcontent/ContentHost.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"

namespace {

using namespace Korvane;
using JuceKorvaneLib::ProgressBarPopup;

class ProgressAdapterTest : public BuilderTest::BuilderFixture
{
protected:
    bool BuildWith(const std::string& popups)
    {
        return Build("<rootnode><components><smartcomponent title=\"editor\" w=\"500\" h=\"400\">" + popups +
                     "</smartcomponent></components></rootnode>");
    }
};

constexpr const char* kProgressPopup = R"(<progressbar-popup title="ProgressBarPopup" x="100" y="50" w="300" h="160">
    <smartcomponent title="ProgressBarPopup Title" x="10" y="5" w="280" h="30"/>
    <smartcomponent title="ProgressBarPopup Message" x="10" y="65" w="280" h="40"/>
    <progressbar title="ProgressBarPopup ProgressBar" x="10" y="40" w="280" h="20"/>
    <ibutton title="ProgressBarPopup Buttons 1" x="110" y="120" w="80" h="30"/>
  </progressbar-popup>)";

TEST_F(ProgressAdapterTest, ActionsDriveTheGuisProgressPopup)
{
    ASSERT_TRUE(BuildWith(kProgressPopup)) << builder->GetErrorText();
    auto* popup = dynamic_cast<ProgressBarPopup*>(Comp("ProgressBarPopup"));
    ASSERT_NE(popup, nullptr);

    Quirvel::PopupsHelper helper({}, nullptr);
    helper.AdoptProgressPopup(Quirvel::SharedProgressPopup(builder->GetShared()));
    ASSERT_NE(helper.GetProgressPopup(), nullptr);
    int cancels = 0;
    helper.ShowSynchronizationProgress("Sending presets", [&] { ++cancels; });
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mTitle->GetText(), "Synchronization");
    EXPECT_EQ(popup->mMessage->GetText(), "Sending presets");
    EXPECT_EQ(popup->GetProgressBar()->GetText(), "0%");

    helper.SetProgress(0.25f);
    EXPECT_EQ(popup->GetProgressBar()->GetText(), "25%");

    // Cancel reaches the action's handler.
    JuceKorvaneLib::DeclarativeUI::SmartComponent& cancel = *popup->mButtons[0].button;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at(2.0f, 2.0f);
    const juce::MouseEvent e(source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &cancel, &cancel, now, at, now, 1, false);
    cancel.mouseDown(e);
    cancel.mouseUp(e);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(popup->IsCancelled());
    // Opened again for the next transfer, then closed by its end.
    helper.ShowSynchronizationProgress("Receiving samples", [] {});
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->IsCancelled());
    helper.CloseProgress();
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(ProgressAdapterTest, WithoutAProgressPopupNothingHappens)
{
    ASSERT_TRUE(BuildWith("")) << builder->GetErrorText();
    Quirvel::PopupsHelper helper({}, nullptr);
    helper.AdoptProgressPopup(Quirvel::SharedProgressPopup(builder->GetShared()));
    helper.ShowSynchronizationProgress("Sending presets", [] {});
    helper.SetProgress(0.5f);
    helper.CloseProgress();
    EXPECT_EQ(Comp("ProgressBarPopup"), nullptr);
}

} // namespace
