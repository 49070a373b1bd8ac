// The message, progress, text-entry and missing-sample popups, built from GUI
// descriptions through the real UI builder and driven by synthesised clicks
// and keys; the painted fixtures are left under artefacts/widgets/.
#include <filesystem>
#include <fstream>
#include <thread>

#include "BuilderTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/dialogs/BrowserCombobox.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/dialogs/SampleMissingPopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "testsupport/Artefacts.h"

// Its own namespace: the UI test program is one unity unit, whose other
// files have helpers of these names.
namespace BuilderTest::Popups {
namespace {

using Korvane::JuceKorvaneLib::IButton;
using Korvane::JuceKorvaneLib::IMessagePopup;
using Korvane::JuceKorvaneLib::ISamplesManager;
using Korvane::JuceKorvaneLib::IStatusBar;
using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::PopupsHelper;
using Korvane::JuceKorvaneLib::ProgressBarPopup;
using Korvane::JuceKorvaneLib::SampleMissingPopup;
using Korvane::JuceKorvaneLib::TextBox;
using Korvane::JuceKorvaneLib::TextInputPopup;

// Calls the two mouse handlers directly with one synthetic event at (2, 2), no modifiers and a
// click count of 1, and passes the component as both target and originator. No hit test takes
// place, so a hidden or covered component gets the click just the same. A test that depends on the
// target being visible has to assert that itself.
void Click(SmartComponent& c)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(2.0f, 2.0f);
    const juce::MouseEvent e(source, p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
    c.mouseDown(e);
    c.mouseUp(e);
}

// Declared ahead of its definition because PopupsStartClosed, in the message popup section, needs
// a progress popup as well.
std::string ProgressPopupXml();

// A message popup 300 x 200 whose message is 50 high, with its three buttons.
std::string MessagePopupXml(const std::string& title, const std::string& extra = {})
{
    // The child titles are the popup's own title plus a suffix, so "Preset Save MessagePopup"
    // yields "Preset Save MessagePopup Buttons 1" and so on. The extra text lands inside the
    // opening tag of the popup and therefore has to be a list of attributes, not child elements.
    return "<message-popup title=\"" + title + "\" x=\"100\" y=\"50\" w=\"300\" h=\"200\" bg-color=\"ff2a2a30\" " +
           extra + ">" + "<smartcomponent title=\"" + title + " Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\" " +
           "text-color=\"ffffffff\" text-fontsize=\"16\"/>" + "<smartcomponent title=\"" + title +
           " Message\" x=\"10\" y=\"50\" w=\"280\" h=\"50\" text-color=\"ffe0e0e0\" text-multiline=\"1\"/>" + "<ibutton title=\"" +
           title + " Buttons 1\" x=\"20\" y=\"150\" w=\"80\" h=\"30\" bg-color=\"ff4060a0\" text-color=\"ffffffff\"/>" +
           "<ibutton title=\"" + title +
           " Buttons 2\" x=\"110\" y=\"150\" w=\"80\" h=\"30\" bg-color=\"ff4060a0\" text-color=\"ffffffff\"/>" +
           "<ibutton title=\"" + title +
           " Buttons 3\" x=\"200\" y=\"150\" w=\"80\" h=\"30\" bg-color=\"ff4060a0\" text-color=\"ffffffff\"/>" +
           "</message-popup>";
}

// The same popup whose message font is 40 pixels high.
std::string LargeMessagePopupXml(const std::string& extra = {})
{
    // Relies on the message being the first element with the colour ffe0e0e0: the title above it
    // uses ffffffff, so the first match is the message's attribute and the font size is inserted
    // right behind it. Giving the title the same colour in MessagePopupXml would silently enlarge
    // the title instead.
    std::string xml = MessagePopupXml("MessagePopup", extra);
    const std::string colour = "text-color=\"ffe0e0e0\"";
    xml.insert(xml.find(colour) + colour.size(), " text-fontsize=\"40\"");
    return xml;
}

// Shared by the popup tests: descriptions are wrapped in one parent component and the built popups
// are then fetched by title and concrete type.
class PopupTest : public BuilderFixture
{
protected:
    // Wraps the popups in an "editor" of 500 x 400, large enough for the 300 wide popups at (100,
    // 50), and the component that the tests paint when they save a picture. Returns whether the
    // build succeeded; on failure the reason is in the builder's error text, which is why callers
    // stream it into their assertions.
    bool BuildPopups(const std::string& popups)
    {
        return Build("<rootnode><components><smartcomponent title=\"editor\" w=\"500\" h=\"400\" "
                     "bg-color=\"ff101010\">" +
                     popups + "</smartcomponent></components></rootnode>");
    }
    // Gives null when the component is of another type, so the tests assert on the result before
    // they use it.
    template <class T>
    T* As(const std::string& name) const
    {
        return dynamic_cast<T*>(Comp(name));
    }
};

// ------------------------------------------------------------ message popup

TEST_F(PopupTest, TitleMustHoldTheKindName)
{
    struct Case
    {
        const char* title;
        bool builds;
    };
    // Text before the kind name is accepted, while "Popup" alone lacks the kind name and must
    // fail. The builder is renewed for each case, so components and error text of one case cannot
    // colour the next.
    for (const Case c : {Case{"MessagePopup", true}, Case{"Preset Save MessagePopup", true}, Case{"Popup", false}})
    {
        NewBuilder();
        EXPECT_EQ(BuildPopups(MessagePopupXml(c.title)), c.builds) << c.title;
        if (!c.builds)
        {
            // Looks for the message as a part of the error text, so whatever context the builder
            // puts around it does not matter.
            EXPECT_NE(builder->GetErrorText().find("Popup title must have the format \"<some optional string> "
                                                   "MessagePopup\""),
                      std::string::npos)
                << builder->GetErrorText();
        }
    }
}

// The editor shows no popup until something opens one: each kind starts
// closed, its darkening panel too, unless its description says "hide" is 0.
TEST_F(PopupTest, PopupsStartClosed)
{
    ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup") + ProgressPopupXml())) << builder->GetErrorText();
    // Looked up through the common top-level base, because the two popups are of different classes
    // and visibility and the darkening panel are all that is compared.
    for (const char* name : {"MessagePopup", "ProgressBarPopup"}) {
        auto* popup = As<Korvane::JuceKorvaneLib::ATopLevelComponent>(name);
        ASSERT_NE(popup, nullptr) << name;
        EXPECT_FALSE(popup->isVisible()) << name;
        EXPECT_FALSE(popup->GetTransparentPanel().isVisible()) << name;
    }
    NewBuilder();
    ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup", "hide=\"0\""))) << builder->GetErrorText();
    EXPECT_TRUE(As<MessagePopup>("MessagePopup")->isVisible());
}

TEST_F(PopupTest, ResetLeavesOneOkButtonThatCloses)
{
    ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup"))) << builder->GetErrorText();
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    popup->SetMessageText("Something");
    // Dirties the popup with a message and a second visible button first, so the checks after the
    // reset prove that state was cleared and not merely absent from the start.
    popup->SetupButton(1, "Two", [] { return true; }, true);
    popup->Reset(IMessagePopup::Warning);
    EXPECT_EQ(popup->mTitle->GetText(), "Warning");
    EXPECT_FALSE(popup->mMessage->isVisible());
    EXPECT_EQ(popup->mMessage->GetText(), "");
    EXPECT_TRUE(popup->mButtons[0].button->isVisible());
    EXPECT_EQ(popup->mButtons[0].button->GetText(), "Ok");
    EXPECT_FALSE(popup->mButtons[1].button->isVisible());
    EXPECT_FALSE(popup->mButtons[2].button->isVisible());
    popup->OpenComponent();
    ASSERT_TRUE(popup->isVisible());
    // The reset installs a working action and not just a label: the "Ok" button closes the popup
    // without any SetupButton call from the test.
    Click(*popup->mButtons[0].button);
    EXPECT_FALSE(popup->isVisible());
    // 2 and 3 are no types of their own: Info.
    popup->Reset(static_cast<IMessagePopup::PopupType>(3));
    // A value without a title of its own falls back to "Info" instead of leaving the title of the
    // previous type, here "Warning".
    EXPECT_EQ(popup->mTitle->GetText(), "Info");
}

TEST_F(PopupTest, ButtonCallbackAndCloseFlagBothDecide)
{
    ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup"))) << builder->GetErrorText();
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    struct Case
    {
        bool answer;
        bool closes;
        bool closed;
    };
    // The popup closes when the callback answers true and the close flag is set; either one being
    // false keeps it open. The first two cases leave the popup open, so the next round opens an
    // already open popup, and the last case is the one that ends closed.
    for (const Case c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}})
    {
        // Counted per round: mouse down and mouse up together must run the callback once, not once
        // for each event.
        int calls = 0;
        popup->SetupButton(0, "Go", [&calls, c] { ++calls; return c.answer; }, c.closes);
        popup->OpenComponent();
        Click(*popup->mButtons[0].button);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(!popup->isVisible(), c.closed) << c.answer << c.closes;
    }
}

TEST_F(PopupTest, HeightFollowsTheMessageAndButtonsKeepTheirDistance)
{
    ASSERT_TRUE(BuildPopups(LargeMessagePopupXml())) << builder->GetErrorText();
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    // Declared 200 high with a message 50 high: the base is 150, and the
    // reset after loading fitted the popup to an empty message (22 high).
    EXPECT_EQ(popup->mBaseHeight, 150);
    // 150 of base height plus 22 for the empty message. That 22 stays as a fixed addition to the
    // text height in the checks below.
    EXPECT_EQ(popup->getHeight(), 172);
    // Asserted before the sizes because they are built on it: with a line height other than 40 the
    // sums 62 and 102 further down would fail for a reason that has nothing to do with resizing.
    ASSERT_FLOAT_EQ(popup->MeasureMessageHeight("One line"), 40.0f);
    // Distance from the bottom edge of the popup to the top of the buttons. The buttons have to
    // move with the bottom edge as the popup grows, so this value is compared again after each
    // resize.
    const int distance = popup->getHeight() - popup->mButtons[0].button->getY();
    popup->ResizeToFitMessage("One line");
    // One line of 40 plus 22 gives a message of 62, and 150 plus 62 gives a popup of 212.
    EXPECT_EQ(popup->mMessage->getHeight(), 62);
    EXPECT_EQ(popup->getHeight(), 212);
    EXPECT_EQ(popup->getHeight() - popup->mButtons[0].button->getY(), distance);
    // The base must not absorb the message height. If it were taken anew from the current size,
    // each further resize would add to the last one and the popup would keep growing.
    EXPECT_EQ(popup->mBaseHeight, 150);
    // Two lines: one more line height.
    popup->ResizeToFitMessage("One line\nand another");
    // Two lines of 40 plus 22 give 102, and 150 plus 102 gives 252. The result does not depend on
    // the 212 reached before, since the sum starts from the base again.
    EXPECT_EQ(popup->mMessage->getHeight(), 102);
    EXPECT_EQ(popup->getHeight(), 252);
    EXPECT_EQ(popup->getHeight() - popup->mButtons[0].button->getY(), distance);
}

TEST_F(PopupTest, WithoutAutoResizeTheHeightStays)
{
    ASSERT_TRUE(BuildPopups(LargeMessagePopupXml("auto-resize=\"0\""))) << builder->GetErrorText();
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    // The same text and font that give 212 and 62 with resizing on; here both the popup and its
    // message keep their declared heights of 200 and 50.
    popup->ResizeToFitMessage("One line");
    EXPECT_EQ(popup->getHeight(), 200);
    EXPECT_EQ(popup->mMessage->getHeight(), 50);
}

TEST_F(PopupTest, FailedBuildMessageOffersReinstall)
{
    ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup"))) << builder->GetErrorText();
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    int reinstalls = 0;
    const std::string message = "Error on GUI loading: [XML] Error on parse file main_gui.xml : Image "
                                "knob.png not found";
    // A single call has to fill in title, message and two buttons and also open the popup; the
    // test makes no separate OpenComponent call.
    popup->ShowGuiError(message, [&] { ++reinstalls; });
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mTitle->GetText(), "Error");
    EXPECT_EQ(popup->mMessage->GetText(), message);
    EXPECT_TRUE(popup->mMessage->isVisible());
    EXPECT_EQ(popup->mButtons[0].button->GetText(), "Ok");
    EXPECT_EQ(popup->mButtons[1].button->GetText(), "Reinstall");
    EXPECT_TRUE(popup->mButtons[1].button->isVisible());
    EXPECT_FALSE(popup->mButtons[2].button->isVisible());
    Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/message_popup_gui_error.png");
    // The second button must run the given callback once and close the popup as well. The callback
    // returns nothing, so closing does not depend on an answer from it.
    Click(*popup->mButtons[1].button);
    EXPECT_EQ(reinstalls, 1);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(PopupTest, TickedCheckboxRunsItsActionForTheListedButtonsOnly)
{
    // The checkbox and its text sit in a container of their own, which lets the popup show or hide
    // them together. Their titles carry the popup's title as a prefix, like the buttons do.
    const std::string checkbox =
        R"(<smartcomponent title="MessagePopup Checkbox Container" x="10" y="110" w="280" h="30">
             <ibutton title="MessagePopup Checkbox" x="0" y="0" w="30" h="30"/>
             <smartcomponent title="MessagePopup Checkbox Text" x="40" y="0" w="240" h="30"/>
           </smartcomponent>)";
    std::string xml = MessagePopupXml("MessagePopup");
    // Inserted before the last closing tag, so the container becomes a direct child of the popup,
    // after the buttons.
    xml.insert(xml.rfind("</message-popup>"), checkbox);
    ASSERT_TRUE(BuildPopups(xml)) << builder->GetErrorText();
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->mCheckbox, nullptr);
    ASSERT_NE(popup->mCheckboxText, nullptr);
    // Describing a checkbox does not show it: the container stays hidden until a message asks for
    // it.
    EXPECT_FALSE(popup->mCheckboxContainer->isVisible());

    struct Case
    {
        std::size_t button;
        bool ticked;
        int actions;
    };
    // The action needs both a tick and a click on a listed button. Button 0 ticked runs it once,
    // button 1 ticked does not because it is not in the list, and button 0 unticked does not
    // because there is no tick.
    for (const Case c : {Case{0, true, 1}, Case{1, true, 0}, Case{0, false, 0}})
    {
        int actions = 0;
        // The reset comes first, since it clears the checkbox state and hides the second button;
        // called after the lines below, it would undo them.
        popup->Reset(IMessagePopup::Warning);
        popup->SetupButton(1, "Cancel", [] { return true; }, true);
        // The checkbox state is set field by field here, in place of a public call that would show
        // it. The flag and the visible container belong together, as the checks after the final
        // reset expect both to be cleared.
        popup->mCheckboxShown = true;
        popup->mCheckboxContainer->setVisible(true);
        popup->mCheckboxText->SetText("Do not ask again");
        popup->mCheckbox->SetToggleState(c.ticked);
        popup->mCheckboxAction = [&actions] { ++actions; };
        // Holds zero-based button indices, so {0} means the button titled "Buttons 1" in the
        // description.
        popup->mCheckboxButtons = {0};
        popup->OpenComponent();
        Click(*popup->mButtons[c.button].button);
        EXPECT_EQ(actions, c.actions) << c.button << c.ticked;
        // Both buttons close the popup in each case; the checkbox decides about its action and has
        // no say in the closing.
        EXPECT_FALSE(popup->isVisible()) << c.button << c.ticked;
    }
    // A reset forgets the checkbox.
    popup->Reset(IMessagePopup::Info);
    EXPECT_FALSE(popup->mCheckboxShown);
    EXPECT_FALSE(popup->mCheckboxContainer->isVisible());
    EXPECT_EQ(popup->mCheckboxText->GetText(), "");
    EXPECT_TRUE(popup->mCheckboxButtons.empty());
}

TEST_F(PopupTest, AWaitingMessageShowsNoButtonAndEscapeClosesItOnlyWhenAsked)
{
    for (const bool closeOnEscape : {false, true})
    {
        NewBuilder();
        ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup", closeOnEscape ? "close-on-escape=\"1\"" : "")))
            << builder->GetErrorText();
        auto* popup = As<MessagePopup>("MessagePopup");
        ASSERT_NE(popup, nullptr);
        // Created inside the loop because the helper binds to the popups of the current builder,
        // and a popup from an earlier round is gone once the builder has been renewed.
        PopupsHelper helper;
        helper.InitPopups(builder->GetShared());
        ASSERT_EQ(helper.GetMessagePopup(), popup);
        // Kinds that the description does not contain are left null, and binding the message popup
        // works without them.
        EXPECT_EQ(helper.GetTextInputPopup(), nullptr);
        EXPECT_EQ(helper.GetProgressPopup(), nullptr);

        // The last argument asks for a waiting message. With no button visible the user has no
        // click to close it with, which makes the Escape setting matter.
        helper.ShowMessage("Synchronization", "Waiting for the unit", true);
        ASSERT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->mTitle->GetText(), "Synchronization");
        EXPECT_EQ(popup->mMessage->GetText(), "Waiting for the unit");
        for (const auto& slot : popup->mButtons)
            EXPECT_FALSE(slot.button->isVisible()) << closeOnEscape;
        if (closeOnEscape)
            Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/message_popup_waiting.png");
        // The key goes straight to the popup, so the test needs no keyboard focus and no window.
        // With "close-on-escape" the popup closes; without it the message stays.
        popup->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        EXPECT_EQ(popup->isVisible(), !closeOnEscape);

        // Without waiting: "Ok", which closes.
        helper.ShowMessage("Unit", "Connected", false);
        EXPECT_TRUE(popup->mButtons[0].button->isVisible());
        EXPECT_EQ(popup->mButtons[0].button->GetText(), "Ok");
        Click(*popup->mButtons[0].button);
        EXPECT_FALSE(popup->isVisible());
    }
}

TEST_F(PopupTest, AClickOutsideNeverClosesAMessagePopup)
{
    // The attribute asks for closing on an outside click, and the message popup must hold out
    // against it, so the test would prove little without the attribute.
    ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup", "close-on-click=\"1\""))) << builder->GetErrorText();
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    popup->OpenComponent();
    // The darkening panel is what an outside click lands on. It has to be showing, since Click
    // would reach it even while hidden.
    ASSERT_TRUE(popup->GetTransparentPanel().isVisible());
    Click(popup->GetTransparentPanel());
    EXPECT_TRUE(popup->isVisible());
}

// ------------------------------------------------------------ progress and helper

std::string ProgressPopupXml()
{
    // The bar has a fixed title, "ProgressBarPopup ProgressBar", and there is a single button,
    // which the helper labels "Cancel". Two tests edit this text by searching for its titles, so a
    // change of attribute order or spelling here has to be carried over to them.
    return R"(<progressbar-popup title="ProgressBarPopup" x="100" y="50" w="300" h="160" bg-color="ff2a2a30">
        <smartcomponent title="ProgressBarPopup Title" x="10" y="5" w="280" h="30" text-color="ffffffff"/>
        <smartcomponent title="ProgressBarPopup Message" x="10" y="65" w="280" h="40" text-color="ffe0e0e0"/>
        <progressbar title="ProgressBarPopup ProgressBar" x="10" y="40" w="280" h="20" bg-color="ff101014"
            text-color="ff40a0e0"/>
        <ibutton title="ProgressBarPopup Buttons 1" x="110" y="120" w="80" h="30" bg-color="ff4060a0"
            text-color="ffffffff"/>
      </progressbar-popup>)";
}

TEST_F(PopupTest, PostedProgressOfAGoneHelperIsDropped)
{
    ASSERT_TRUE(BuildPopups(ProgressPopupXml())) << builder->GetErrorText();
    auto* popup = As<ProgressBarPopup>("ProgressBarPopup");
    ASSERT_NE(popup, nullptr);
    // Held by pointer so that the test can destroy the helper in the middle, while the popup and
    // the builder live on.
    auto helper = std::make_unique<PopupsHelper>();
    helper->InitPopups(builder->GetShared());
    ASSERT_EQ(helper->GetProgressPopup(), popup);
    int cancels = 0;
    helper->ShowSynchronizationProgress("Sending", [&] { ++cancels; });
    EXPECT_EQ(popup->mTitle->GetText(), "Synchronization");

    // Posted from a worker while the helper lives: shown.
    std::thread([&] { helper->SetSynchronizationProgress(0.5f); }).join();
    // Messages run in the order they were posted, so once the marker is set the progress update
    // posted before it has had its turn. This replaces a wait of some guessed length.
    bool marker = false;
    juce::MessageManager::callAsync([&] { marker = true; });
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return marker; }));
    EXPECT_EQ(popup->GetProgressBar()->GetText(), "50%");

    // Posted, then the helper goes before the call runs: nothing is shown.
    std::thread([&] { helper->SetSynchronizationProgress(0.25f); }).join();
    // The helper goes while its update is still queued. The queued call must notice that and do
    // nothing, instead of using the destroyed helper.
    helper.reset();
    marker = false;
    juce::MessageManager::callAsync([&] { marker = true; });
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return marker; }));
    // Still the value of the first update; 25% would mean that the late call got through. The
    // marker shows that the queue was really worked off, so this is not just a check made too
    // early.
    EXPECT_EQ(popup->GetProgressBar()->GetText(), "50%");

    // Cancelling still works with the helper gone: the popup holds what it needs for the callback
    // and does not go through the helper.
    Click(*popup->mButtons[0].button);
    EXPECT_TRUE(popup->IsCancelled());
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(popup->isVisible());
}

// A bar that watches a progress its owner shares: it reads the value while
// the owner keeps it, and stops without reading once the owner lets it go.
TEST(PollingBarTest, ABarNeverReadsAProgressWhoseOwnerIsGone)
{
    WidgetTest::EnsureToolkit();
    Korvane::JuceKorvaneLib::ProgressBar bar("bar");
    bar.setBounds(0, 0, 100, 10);
    bar.setVisible(true);
    // The test holds the one owning pointer. The bar may look at the value but must not keep it
    // alive, or the owner could not end the watching by letting go.
    auto progress = std::make_shared<double>(0.25);
    bar.Watch(progress, true, {});
    // The first value is shown by Watch itself, before any poll has run.
    EXPECT_EQ(bar.GetText(), "25%");
    *progress = 0.5;
    // The timer callback is called by hand, so the test neither waits for the interval nor depends
    // on its length. The new value of 0.5 shows up with this poll.
    bar.timerCallback(IStatusBar::kPollTimer);
    EXPECT_EQ(bar.GetText(), "50%");
    EXPECT_TRUE(bar.IsRunning());

    progress.reset();
    // The first poll after the owner has let go must stop both the bar and its poll timer; a timer
    // left running would keep polling for nothing.
    bar.timerCallback(IStatusBar::kPollTimer);
    EXPECT_FALSE(bar.IsRunning());
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer));
    juce::Image image(juce::Image::ARGB, 100, 10, true);
    {
        // Painting is a second place that could reach for the vanished value. There is nothing to
        // compare afterwards: the point is that the paint runs through without reading it.
        juce::Graphics g(image);
        bar.paintEntireComponent(g, false);
    }
    // Its own progress works as before.
    bar.SetProgress(0.125, true);
    EXPECT_TRUE(bar.IsRunning());
    // 0.125 is 12.5 percent and is shown rounded up, as "13%".
    EXPECT_EQ(bar.GetText(), "13%");
}

TEST_F(PopupTest, CancelWithoutACallbackStillCloses)
{
    ASSERT_TRUE(BuildPopups(ProgressPopupXml())) << builder->GetErrorText();
    auto* popup = As<ProgressBarPopup>("ProgressBarPopup");
    ASSERT_NE(popup, nullptr);
    PopupsHelper helper;
    helper.InitPopups(builder->GetShared());
    // An empty callback is allowed: the button then just marks the popup as cancelled and closes
    // it, and must not try to call the empty function.
    helper.ShowSynchronizationProgress("Sending samples factory content", {});
    EXPECT_EQ(popup->mButtons[0].button->GetText(), "Cancel");
    popup->SetProgress(0.125f);
    EXPECT_EQ(popup->GetProgressBar()->GetText(), "13%");
    Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/progressbar_popup.png");
    Click(*popup->mButtons[0].button);
    EXPECT_TRUE(popup->IsCancelled());
    EXPECT_FALSE(popup->isVisible());
    // A new synchronisation starts uncancelled.
    helper.ShowSynchronizationProgress("Sending wavetables factory content", {});
    // The popup is reused from one synchronisation to the next, so the cancelled mark and the 13%
    // of the last run have to be cleared when the next one is shown. A stale mark would make the
    // new run look cancelled from its start.
    EXPECT_FALSE(popup->IsCancelled());
    EXPECT_EQ(popup->GetProgressBar()->GetText(), "0%");
}

TEST_F(PopupTest, AHelperWithANamePrefixBindsThePrefixedProgressPopupOnly)
{
    // The plain progress popup and a prefixed one side by side: each helper
    // finds its own, and the message popup whatever its prefix.
    std::string prefixed = ProgressPopupXml();
    const std::string plainTitle = "title=\"ProgressBarPopup";
    // Renames the popup and its children alike, since the child titles must begin with the popup's
    // title. A replaced spot no longer matches the search text, because "Quirvel " now stands
    // between the quote and the kind name, so the loop moves on to the next title and ends.
    for (std::size_t at = prefixed.find(plainTitle); at != std::string::npos; at = prefixed.find(plainTitle, at + 1))
        prefixed.replace(at, plainTitle.size(), "title=\"Quirvel ProgressBarPopup");
    ASSERT_TRUE(BuildPopups(MessagePopupXml("MessagePopup") + ProgressPopupXml() + prefixed)) << builder->GetErrorText();
    auto* plain = As<ProgressBarPopup>("ProgressBarPopup");
    auto* quirvel = As<ProgressBarPopup>("Quirvel ProgressBarPopup");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(quirvel, nullptr);

    PopupsHelper helper;
    // The prefix has to be set before InitPopups, which is the call that looks the popups up. It
    // is put in front of the name as it stands, so the space at its end is part of it.
    helper.SetNamePrefix("Quirvel ");
    helper.InitPopups(builder->GetShared());
    EXPECT_EQ(helper.GetProgressPopup(), quirvel);
    EXPECT_EQ(helper.GetMessagePopup(), As<MessagePopup>("MessagePopup"));
    helper.ShowSynchronizationProgress("Reading", {});
    // Both progress popups are in the same editor; showing progress through the prefixed helper
    // must leave the plain one closed.
    EXPECT_TRUE(quirvel->isVisible());
    EXPECT_FALSE(plain->isVisible());

    PopupsHelper other;
    other.InitPopups(builder->GetShared());
    EXPECT_EQ(other.GetProgressPopup(), plain);
    PopupsHelper missing;
    missing.SetNamePrefix("Other ");
    missing.InitPopups(builder->GetShared());
    // A prefix that matches nothing gives null. The helper does not fall back to the plain
    // progress popup, which belongs to helpers without a prefix.
    EXPECT_EQ(missing.GetProgressPopup(), nullptr);
}

TEST_F(PopupTest, AProgressPopupNeedsItsBar)
{
    std::string xml = ProgressPopupXml();
    const std::string bar = "<progressbar title=\"ProgressBarPopup ProgressBar\"";
    // Swaps the element kind and keeps the title, so a component of the right name but the wrong
    // type is found. The element closes itself, so there is no end tag to change along with it.
    xml.replace(xml.find(bar), bar.size(), "<smartcomponent title=\"ProgressBarPopup ProgressBar\"");
    EXPECT_FALSE(BuildPopups(xml));
    EXPECT_NE(builder->GetErrorText().find("Missing mandatory ProgressBar in ProgressBarPopup"), std::string::npos)
        << builder->GetErrorText();
}

// ------------------------------------------------------------ text entry

TEST_F(PopupTest, OkTrimsTheTextReturnHandsItAsTyped)
{
    ASSERT_TRUE(BuildPopups(R"(<text-input-popup title="TextInputPopup" x="100" y="50" w="300" h="160">
        <smartcomponent title="TextInputPopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="TextInputPopup Message" x="10" y="40" w="280" h="30"/>
        <textbox title="TextInputPopup Text Entry" x="10" y="80" w="280" h="30" editable="1"/>
        <ibutton title="TextInputPopup Buttons 1" x="20" y="120" w="80" h="30"/>
        <ibutton title="TextInputPopup Buttons 2" x="110" y="120" w="80" h="30"/>
      </text-input-popup>)"))
        << builder->GetErrorText();
    auto* popup = As<TextInputPopup>("TextInputPopup");
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> heard;
    // Captured by reference, so the test can change the callback's answer later without installing
    // a new one.
    bool answer = false;
    popup->SetTextCallback([&](const std::string& text) {
        heard.push_back(text);
        return answer;
    });
    // Leading spaces and a trailing tab make the two ways of confirming distinguishable: "Ok"
    // hands over "Bass 1", Return the text with all its blanks.
    popup->GetTextEntry()->SetTextBoxText("  Bass 1 \t");
    popup->OpenComponent();
    Click(*popup->mButtons[0].button);
    popup->GetTextEntry()->textEditorReturnKeyPressed(popup->GetTextEntry()->GetEditor());
    EXPECT_EQ(heard, (std::vector<std::string>{"Bass 1", "  Bass 1 \t"}));
    // Answered false both times: still open.
    EXPECT_TRUE(popup->isVisible());
    // With the answer now true, the same button and the same text close the popup. The callback's
    // answer alone made the difference.
    answer = true;
    Click(*popup->mButtons[0].button);
    EXPECT_FALSE(popup->isVisible());
}

std::string TextInputPopupXml(const std::string& extra = {})
{
    // The popup is named "Rename TextInputPopup" and so are most of its children, but the entry is
    // titled plain "TextInputPopup Text Entry". The popup must find its entry under that name too,
    // which the test below asserts.
    return R"(<text-input-popup title="Rename TextInputPopup" x="100" y="50" w="300" h="160" bg-color="ff2a2a30" )" +
           extra + R"(>
        <smartcomponent title="Rename TextInputPopup Title" x="10" y="5" w="280" h="30" text-color="ffffffff"/>
        <textbox title="TextInputPopup Text Entry" x="10" y="40" w="280" h="30" editable="1"/>
        <smartcomponent title="Rename TextInputPopup Message" x="10" y="75" w="280" h="30"/>
        <ibutton title="Rename TextInputPopup Buttons 1" x="20" y="120" w="80" h="30" bg-color="ff4060a0"
            text-color="ffffffff"/>
        <ibutton title="Rename TextInputPopup Buttons 2" x="110" y="120" w="80" h="30" bg-color="ff4060a0"
            text-color="ffffffff"/>
      </text-input-popup>)";
}

TEST_F(PopupTest, WithoutACallbackOkReturnAndEscapeClose)
{
    ASSERT_TRUE(BuildPopups(TextInputPopupXml())) << builder->GetErrorText();
    auto* popup = As<TextInputPopup>("Rename TextInputPopup");
    ASSERT_NE(popup, nullptr);
    TextBox* entry = popup->GetTextEntry();
    ASSERT_NE(entry, nullptr);
    // The description gives the second button no text, so this label comes from the popup.
    EXPECT_EQ(popup->mButtons[1].button->GetText(), "Cancel");
    // With no text callback set there is no answer to wait for, so "Ok", Return and Escape each
    // have to close the popup. It is opened anew for each way.
    for (int way = 0; way < 3; ++way)
    {
        popup->OpenComponent();
        ASSERT_TRUE(popup->isVisible());
        if (way == 0)
            Click(*popup->mButtons[0].button);
        else if (way == 1)
            entry->textEditorReturnKeyPressed(entry->GetEditor());
        else  // Escape from a listened component, without "close-on-escape"
            EXPECT_TRUE(popup->onSmartComponentEscapeKey(popup->mButtons[0].button));
        // The Escape call also has to return true, which reports the key as handled, so the caller
        // does not pass it on.
        EXPECT_FALSE(popup->isVisible()) << way;
    }
    int cancels = 0;
    // With a cancel callback set, the second button runs it once and still closes; the callback
    // has no answer with which to hold the popup open.
    popup->SetCancelCallback([&cancels] { ++cancels; });
    popup->OpenComponent();
    Click(*popup->mButtons[1].button);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(PopupTest, TheEntryEditsOnlyWhenTheDelayEndsWhileOpen)
{
    ASSERT_TRUE(BuildPopups(TextInputPopupXml())) << builder->GetErrorText();
    auto* popup = As<TextInputPopup>("Rename TextInputPopup");
    ASSERT_NE(popup, nullptr);
    TextBox* entry = popup->GetTextEntry();
    popup->OpenComponent();
    // Opening does not start the editing itself, it starts a delay. Until that ends the entry is
    // not in editing state.
    EXPECT_TRUE(popup->isTimerRunning());
    EXPECT_FALSE(entry->mEditing);
    // Closed before the delay: the timer never fires.
    popup->CloseComponent();
    // Closing has to stop the timer, or the delay would end on a closed popup and put an invisible
    // entry into editing.
    EXPECT_FALSE(popup->isTimerRunning());
    EXPECT_FALSE(entry->mEditing);

    popup->OpenComponent();
    // Called by hand instead of waiting. The callback also stops the timer, so the editing is
    // started once per opening and not again at each interval.
    popup->timerCallback();  // the delay ends
    EXPECT_FALSE(popup->isTimerRunning());
    EXPECT_TRUE(entry->mEditing);
    entry->SetTextBoxText("Lead 2");
    popup->SetTitleText("Rename Preset");
    Korvane::TestSupport::PaintAndSave(*Comp("editor"), "widgets/text_input_popup.png");
    popup->CloseComponent();
    // Closing ends the editing as well, so the next opening starts from the same state as the
    // first.
    EXPECT_FALSE(entry->mEditing);
}

std::string ComboboxPopupXml()
{
    // The text box is nested in the combobox and not a child of the popup, so the test reaches it
    // through GetCombobox. The popup has a "Title Icon" as well, which shows the glyph of the
    // popup's type.
    return R"(<combobox-popup title="BrowserComboboxMessagePopup" x="100" y="50" w="300" h="160" bg-color="ff2a2a30">
        <smartcomponent title="BrowserComboboxMessagePopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="BrowserComboboxMessagePopup Title Icon" x="260" y="5" w="30" h="30"/>
        <smartcomponent title="BrowserComboboxMessagePopup Message" x="10" y="40" w="280" h="30"/>
        <browsercombobox title="BrowserComboboxMessagePopup Save Pack Selector" x="10" y="80" w="280" h="30" item-type="Packs">
          <textbox title="Pack Name text" x="0" y="0" w="280" h="30" editable="1"/>
        </browsercombobox>
        <ibutton title="BrowserComboboxMessagePopup Buttons 1" x="20" y="120" w="80" h="30"/>
        <ibutton title="BrowserComboboxMessagePopup Buttons 2" x="110" y="120" w="80" h="30"/>
      </combobox-popup>)";
}

TEST_F(PopupTest, ThePackNameFallsBackToTheProposedOneAndIsRestricted)
{
    ASSERT_TRUE(BuildPopups(ComboboxPopupXml())) << builder->GetErrorText();
    auto* popup = As<Korvane::JuceKorvaneLib::BrowserComboboxMessagePopup>("BrowserComboboxMessagePopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->GetCombobox(), nullptr);
    TextBox* box = popup->GetCombobox()->GetTextBox();
    ASSERT_NE(box, nullptr);

    std::vector<std::string> chosen;
    // Takes the title, the proposed name and the receiver of the chosen name. It also sets the
    // icon to the Save glyph, reloads the combobox once and puts the proposed name into the text
    // box.
    popup->Configure("Save Pack", "My Pack", [&chosen](const std::string& name) { chosen.push_back(name); });
    EXPECT_EQ(popup->mTitle->GetText(), "Save Pack");
    EXPECT_EQ(popup->mTitleIcon->GetText(), IMessagePopup::GlyphOfType(IMessagePopup::Save));
    EXPECT_EQ(popup->GetCombobox()->GetReloadCount(), 1);
    EXPECT_EQ(box->GetText(), "My Pack");

    // Left empty: the proposed name.
    popup->OpenComponent();
    // Clears the proposed name that Configure has put in; the popup must remember it apart from
    // the text box to be able to fall back to it.
    box->SetTextBoxText("");
    Click(*popup->mButtons[0].button);
    EXPECT_FALSE(popup->isVisible());

    // Typed, then Return on the popup: the typed name, and it closes.
    popup->OpenComponent();
    box->SetTextBoxText("Drums");
    // The key is given to the popup and not to the text box. It must count as handled and act like
    // the first button: hand the name over and close.
    EXPECT_TRUE(popup->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(chosen, (std::vector<std::string>{"My Pack", "Drums"}));

    // At most 32 characters of the name set: "/" is refused.
    juce::TextEditor& editor = box->GetEditor();
    editor.setText("", false);
    // insertTextAtCaret passes the text through the editor's input filter, which setText skips, so
    // this is the call that tests the restriction. Of the 33 letters, 32 are kept.
    editor.insertTextAtCaret(juce::String::repeatedString("a", 33));
    EXPECT_EQ(editor.getText().length(), 32);
    editor.setText("", false);
    // The refused character is dropped by itself: the letters around it, the space and the
    // brackets stay, and the insertion as a whole is not rejected.
    editor.insertTextAtCaret("Pads/Keys (2)");
    EXPECT_EQ(editor.getText(), "PadsKeys (2)");
}

// ------------------------------------------------------------ missing samples

// A samples manager that records what the popup asks of it; its answers to
// a new path come from a table.
class FakeSamplesManager : public ISamplesManager
{
public:
    // The ids are those of the parameters that hold samples; the base class reads them back
    // through GetSampleParamIds.
    explicit FakeSamplesManager(std::vector<uint32_t> ids) : mIds(std::move(ids)) {}
    bool AddSamplesFolder(const std::string&, int32_t&) override { return false; }
    // Stands in for the lookup on disk. A sample without a path answers 9 and an empty path; one
    // with a path answers 6 and that path under "/samples/", so "kit/kick.wav" becomes
    // "/samples/kit/kick.wav". The popup lists an id reported with 6 and does not list one
    // reported with 9.
    int32_t GetSampleFullPath(const AudioSample& sample, std::string& path) override
    {
        path = sample.GetPath().empty() ? std::string() : "/samples/" + sample.GetPath();
        return sample.GetPath().empty() ? 9 : 6;
    }
    bool SetSamplesFolder(int32_t, const std::string&) override { return false; }
    int32_t ApplySample(const AudioSample&, uint32_t, bool, std::string&) override { return 0; }
    // Records the request and answers 0 without reporting a result to the listeners. The popup
    // therefore has to act on the returned value itself; if it waited for a notification, the
    // relocated rows would stay.
    int32_t SetSampleFromPath(const std::string& path, uint32_t id, bool) override
    {
        set.emplace_back(id, path);
        return 0;
    }
    int32_t SetProcessorPath(const std::string&, uint32_t) override { return 0; }
    std::string GetRootFolder() override { return {}; }
    // An id that is not in the table gives a sample whose path was never set, which stands for an
    // empty parameter.
    AudioSample GetAudioSample(uint32_t id) override
    {
        AudioSample sample;
        if (const auto it = samples.find(id); it != samples.end())
            sample.SetPath(it->second);
        return sample;
    }
    const std::vector<uint32_t>& GetSampleParamIds() override { return mIds; }
    const std::vector<std::string>& GetExtensions() override { return mExtensions; }
    // Makes the notification of the base class callable from the tests, on whichever thread they
    // choose.
    void Report(uint32_t id, int32_t code, const std::string& path) { NotifySampleResult(id, code, path); }

    // Requests in the order they arrived, as pairs of id and path, so the tests can check the
    // order too.
    std::vector<std::pair<uint32_t, std::string>> set;
    // The current sample of each parameter, by its relative path.
    std::map<uint32_t, std::string> samples;

private:
    std::vector<uint32_t> mIds;
    // The order shows in the file chooser's pattern, "*.wav;*.aif".
    std::vector<std::string> mExtensions{".wav", ".aif"};
};

// Adds a popup that listens to a fake manager, and a file chooser that answers at once from a
// member, so no real dialog opens.
class MissingSampleTest : public PopupTest
{
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        // Builds its own editor of 1000 x 600 instead of using BuildPopups, because this popup is
        // 800 wide and grows by 100 with each row. Popup() is virtual, and SetUp runs on the
        // finished object, so a derived fixture's description is the one that gets built.
        ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="editor" w="1000" h="600">)" + Popup() +
                          "</smartcomponent></components></rootnode>"))
            << builder->GetErrorText();
        popup = As<SampleMissingPopup>("SampleMissingPopup");
        ASSERT_NE(popup, nullptr);
        popup->ListenToSamplesManager(&manager);
        // The launcher is shared by the whole class and not owned by one popup. It notes the title
        // and patterns of each request and hands back the member "choice" straight away; an empty
        // choice plays the part of a cancelled dialog.
        SampleMissingPopup::SetFileChooserLauncher(
            [this](const std::string& title, const std::string&, const std::string& patterns,
                   std::function<void(const std::string&)> onChosen) {
                titles.push_back(title + " | " + patterns);
                onChosen(choice);
            });
    }
    void TearDown() override
    {
        // The launcher captures this fixture, and being static it would outlive it. Left in place,
        // a later request would call into a destroyed object.
        SampleMissingPopup::SetFileChooserLauncher({});
        PopupTest::TearDown();
    }
    virtual std::string Popup() const
    {
        // The top part is 100 high and the bottom part 60. Together they give the 160 that the
        // popup has without rows; the declared 260 leaves room for one.
        return R"(<sample-missing-popup title="SampleMissingPopup" x="100" y="0" w="800" h="260" bg-color="ff26262e"
            sample-bg-color="ff202028" sample-text-color="ffe0e0e0" sample-button-hover="ff406080">
          <smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="800" h="100" bg-color="ff303040"
              text="Missing samples" text-color="ffffffff"/>
          <smartcomponent title="SampleMissingPopup Bottom" x="0" y="200" w="800" h="60" bg-color="ff303040"/>
          <ibutton title="SampleMissingPopup Ok Button" x="360" y="210" w="80" h="40" bg-color="ff4060a0"
              text="Ok" text-color="ffffffff"/>
        </sample-missing-popup>)";
    }
    // Clicks the row's button and lets the posted request run.
    void ClickRow(std::size_t row)
    {
        bool marker = false;
        // The click does not handle the request on the spot but posts it. The marker is posted
        // after it, so once it is set the chooser has answered and the manager has been asked.
        Click(*popup->GetRowButton(row));
        juce::MessageManager::callAsync([&] { marker = true; });
        ASSERT_TRUE(WidgetTest::PumpUntil([&] { return marker; }));
    }

    FakeSamplesManager manager{{3, 4, 5}};
    SampleMissingPopup* popup = nullptr;
    std::vector<std::string> titles;
    std::string choice;
};

TEST_F(MissingSampleTest, RowsFollowTheListWithTheirPlaces)
{
    manager.Report(3, 6, "/samples/kit/kick.wav");
    manager.Report(4, 6, "/samples/kit/snare.wav");
    ASSERT_EQ(popup->GetMissingSamples().size(), 2u);
    EXPECT_TRUE(popup->isVisible());
    // Top, bottom and two rows of 100 each, 360 in all.
    EXPECT_EQ(popup->getHeight(), 100 + 60 + 2 * 100);
    for (std::size_t row = 0; row < 2; ++row)
    {
        const juce::Rectangle<int> box = popup->GetRowTextBox(row)->getBounds();
        const juce::Rectangle<int> button = popup->GetRowButton(row)->getBounds();
        // Rows start below the top part and follow at steps of 100: row 1 begins at 200, so its
        // box and button are at 210 with a height of 80. Across the width there is 23 before the
        // box, 23 between box and button (23 + 640 + 23 = 686), and 23 after the button (686 + 91
        // = 777 of 800).
        const int top = 100 + static_cast<int>(row) * 100;
        EXPECT_EQ(box, juce::Rectangle<int>(23, top + 10, 640, 80)) << row;
        EXPECT_EQ(button, juce::Rectangle<int>(686, top + 10, 91, 80)) << row;
        EXPECT_EQ(popup->GetRowButton(row)->GetText(), "Locate");
    }
    Korvane::TestSupport::PaintAndSave(*popup, "widgets/sample_missing_popup.png");
    // A second report for a listed id updates its row; 9 for an unlisted id changes nothing.
    manager.Report(4, 6, "/samples/other/snare.wav");
    manager.Report(5, 9, "");
    ASSERT_EQ(popup->GetMissingSamples().size(), 2u);
    EXPECT_EQ(popup->GetRowTextBox(1)->GetText(), "/samples/other/snare.wav");
    // A result of 0 removes the listed id, and so does 9 in the next line. With the last row gone
    // the popup closes itself and shrinks to its 160 without rows.
    manager.Report(3, 0, "/samples/kit/kick.wav");
    manager.Report(4, 9, "");
    EXPECT_TRUE(popup->GetMissingSamples().empty());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->getHeight(), 160);
}

// A manager tells a new view where each of its current samples stands: the
// ones it cannot find are listed, an empty sample parameter is not.
TEST_F(MissingSampleTest, TheCurrentSamplesAnnouncedListTheMissingOnes)
{
    // Id 4 is left out on purpose: the manager owns the ids 3, 4 and 5, and the one without a
    // sample must not get a row. The rows therefore hold 3 and 5, with no gap between them.
    manager.samples = {{3, "kit/kick.wav"}, {5, "kit/hat.wav"}};
    manager.AnnounceCurrentSamples();
    const auto& missing = popup->GetMissingSamples();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->GetRowTextBox(0)->GetText(), "/samples/kit/kick.wav");
    EXPECT_EQ(popup->GetRowTextBox(1)->GetText(), "/samples/kit/hat.wav");
    // Once every sample parameter is empty, the announcement clears the list.
    manager.samples.clear();
    manager.AnnounceCurrentSamples();
    EXPECT_TRUE(popup->GetMissingSamples().empty());
}

TEST_F(MissingSampleTest, LocateRelocatesEveryIdOfTheFile)
{
    // Two ids share one missing file, and each has a row of its own.
    manager.Report(3, 6, "C:\\Samples\\Kit\\kick.wav");
    manager.Report(4, 6, "C:\\Samples\\Kit\\kick.wav");
    choice = "/home/user/kick2.wav";
    // The second row is clicked, yet both ids are relocated, with 3 before 4: the request goes by
    // the file and not by the row.
    ClickRow(1);
    // One chooser serves both ids. Its title has the bare file name, cut at the last backslash, so
    // a path written with Windows separators has to be split on the other platforms too.
    EXPECT_EQ(titles, (std::vector<std::string>{"Locate Sample kick.wav | *.wav;*.aif"}));
    EXPECT_EQ(manager.set, (std::vector<std::pair<uint32_t, std::string>>{{3, choice}, {4, choice}}));
    // The manager answered success for both without reporting: the popup
    // took the answers itself and closed.
    EXPECT_TRUE(popup->GetMissingSamples().empty());
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(MissingSampleTest, StatusFromAnotherThreadIsHandledOnTheMessageThread)
{
    // The join guarantees that the report has been made, so the empty list checked next shows a
    // deferred change and not a worker that has yet to run.
    std::thread([&] { manager.Report(3, 6, "/samples/kick.wav"); }).join();
    // Nothing changed on the worker.
    EXPECT_TRUE(popup->GetMissingSamples().empty());
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return popup->GetMissingSamples().size() == 1; }));
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(MissingSampleTest, ACancelledChooserLeavesTheList)
{
    manager.Report(3, 6, "/samples/kit/kick.wav");
    choice.clear();  // cancelled
    ClickRow(0);
    // The chooser did open once, so the unchanged list comes from the empty answer and not from a
    // click that went nowhere.
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_TRUE(manager.set.empty());
    EXPECT_EQ(popup->GetMissingSamples().size(), 1u);
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(MissingSampleTest, AGoneManagerTakesItsRowsAlong)
{
    auto other = std::make_unique<FakeSamplesManager>(std::vector<uint32_t>{7, 8});
    // The popup can listen to several managers at a time: the fixture's own keeps its connection
    // when this one is added.
    popup->ListenToSamplesManager(other.get());
    manager.Report(3, 6, "/samples/kick.wav");
    other->Report(7, 6, "/samples/pad.wav");
    // Reported with 4 instead of 6, and listed all the same.
    other->Report(8, 4, "/samples/bell.wav");
    ASSERT_EQ(popup->GetMissingSamples().size(), 3u);
    // No pumping is needed here, in contrast to a manager destroyed on a worker. Its two rows go,
    // and the row of the other manager keeps the popup open.
    other.reset();  // on the message thread: at once
    ASSERT_EQ(popup->GetMissingSamples().size(), 1u);
    EXPECT_EQ(popup->GetMissingSamples()[0].sampleId, 3);
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(MissingSampleTest, AManagerGoneOnAWorkerIsNeverAskedAgain)
{
    auto other = std::make_unique<FakeSamplesManager>(std::vector<uint32_t>{7});
    popup->ListenToSamplesManager(other.get());
    other->Report(7, 6, "/samples/pad.wav");
    ASSERT_EQ(popup->GetMissingSamples().size(), 1u);
    // The manager is destroyed on the worker, and the popup's list may not be changed from there,
    // so the row outlasts its manager for a while.
    std::thread([&] { other.reset(); }).join();
    // Its row is still listed until the message thread hears of it; a
    // locate meanwhile asks nothing of the gone manager.
    ASSERT_EQ(popup->GetMissingSamples().size(), 1u);
    // Called directly and not through ClickRow, whose pumping would let the news of the destroyed
    // manager arrive first and remove the row under test. No title recorded means that the chooser
    // was not even opened.
    popup->LocateSample(7, "/samples/pad.wav");
    EXPECT_TRUE(titles.empty());
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return popup->GetMissingSamples().empty(); }));
    EXPECT_FALSE(popup->isVisible());

    // Gone on a worker, then the popup goes before hearing of it: it does
    // not stop listening to the gone manager.
    other = std::make_unique<FakeSamplesManager>(std::vector<uint32_t>{8});
    popup->ListenToSamplesManager(other.get());
    std::thread([&] { other.reset(); }).join();
    NewBuilder();
    // The builder's components, this popup among them, have just been replaced, so the old pointer
    // is cleared.
    popup = nullptr;
    bool marker = false;
    juce::MessageManager::callAsync([&] { marker = true; });
    // Works off what was posted for the popup before it went. Nothing is compared: the queued call
    // and the popup's destruction just have to get by without touching either of the two gone
    // objects.
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return marker; }));
}

// Repeats the fixture with "copy-no-relocate" switched on, where a chosen file is copied next to
// the missing one instead of being used from where it lies.
class ReimportTest : public MissingSampleTest
{
protected:
    std::string Popup() const override
    {
        std::string xml = MissingSampleTest::Popup();
        // The first x="100" is in the opening tag of the popup, ahead of its children, so the
        // attribute lands there.
        xml.insert(xml.find(" x=\"100\""), " copy-no-relocate=\"1\"");
        return xml;
    }
};

TEST_F(ReimportTest, AFileOfTheChosenNameBesideTheMissingOneStays)
{
    TempFolder temp;
    // The folder exists, because kick.wav is written into it below, but the reported lost.wav does
    // not. A copy therefore has a place to go.
    const std::filesystem::path missing = std::filesystem::path(temp.Path()) / "kit";
    const std::string kept = temp.Write("kit/kick.wav", "the other kick");
    const std::string chosen = temp.Write("new/kick.wav", "the chosen kick");
    const std::string fresh = temp.Write("new/snare.wav", "the chosen snare");
    manager.Report(3, 6, (missing / "lost.wav").string());
    // The attribute changes the label of the row's button too; without it the rows say "Locate".
    ASSERT_EQ(popup->GetRowButton(0)->GetText(), "Reimport");

    // Another file of that name is there: it stays, the chosen path is handed.
    choice = chosen;
    ClickRow(0);
    // The file is read back because its mere existence would prove nothing: an overwritten file
    // would be there as well, with the chosen text in it.
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the other kick");
    ASSERT_EQ(manager.set.size(), 1u);
    EXPECT_EQ(manager.set[0].second, chosen);

    // No such file: copied beside the missing one, that copy handed.
    manager.Report(3, 6, (missing / "lost.wav").string());
    choice = fresh;
    ClickRow(0);
    ASSERT_EQ(manager.set.size(), 2u);
    // The copy keeps the name of the chosen file, snare.wav, and does not take over that of the
    // missing one, lost.wav. The manager is given the path of the copy and not the path that was
    // chosen.
    EXPECT_EQ(manager.set[1].second, (missing / "snare.wav").string());
    EXPECT_TRUE(std::filesystem::exists(missing / "snare.wav"));
}

}  // namespace
}  // namespace BuilderTest::Popups
