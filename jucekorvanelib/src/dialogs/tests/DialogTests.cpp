// The naming dialogs shown in their own desktop windows and answered on the
// asynchronous road (keys into their fields, clicks on their buttons, the
// outcome handed to a callback), the dialog elements of the builder, and the
// confirmation button asking through the real message popup.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/dialogs/ConfirmationButton.h"
#include "jucekorvanelib/dialogs/KorvaneDialog.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using Korvane::JuceKorvaneLib::ConfirmationButton;
using Korvane::JuceKorvaneLib::IMessagePopup;
using Korvane::JuceKorvaneLib::KorvaneDialog;
using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::OkCancelDialog;
using WidgetTest::PumpUntil;

// An OkCancelDialog shown on the asynchronous road; `result` receives its outcome.
class NamingDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureToolkit(); }
    void TearDown() override
    {
        // Reached with a window when a failed assertion left the dialog showing. The outcome
        // callback writes to this fixture, so the dialog is closed and its outcome awaited before
        // anything is destroyed.
        if (dialog != nullptr && dialog->GetWindow() != nullptr)
        {
            dialog->Close();
            PumpUntil([&] { return result.has_value(); });
        }
        dialog.reset();
    }
    void Show()
    {
        // Returns while the dialog is still showing; the outcome comes later through the message
        // loop, which is why the tests pump before reading the result.
        dialog->ShowModalAsync([this](int r) { result = r; });
        ASSERT_NE(dialog->GetWindow(), nullptr);
    }
    // Hands the key straight to the editor, so the tests do not depend on which desktop window has
    // the keyboard focus.
    void Key(juce::TextEditor& editor, int keyCode) { editor.keyPressed(juce::KeyPress(keyCode)); }

    std::unique_ptr<OkCancelDialog> dialog;
    // Empty until an outcome has been reported, which tells a dialog that is still open from one
    // closed with any code, 0 included.
    std::optional<int> result;
    int okCalls = 0;
};

// Follows a refused Ok to an accepted one: the empty field turns the description into a bold red
// message and disables Ok without running the callback, typing enables Ok again, and Return then
// does what a click on Ok does.
TEST_F(NamingDialogTest, OkOnAnEmptyFieldAsksForANameThenReturnClosesWithOk)
{
    dialog = std::make_unique<OkCancelDialog>("SaveCurve", "Name of the curve", [this](KorvaneDialog*) {
        ++okCalls;
        return true;
    });
    dialog->AddTextField("curve", "Name", "");
    Show();
    juce::TextButton* ok = dialog->GetButton(OkCancelDialog::kOkButton);
    juce::TextEditor* field = dialog->GetTextField(0);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(field, nullptr);

    dialog->buttonClicked(ok);
    EXPECT_EQ(dialog->GetDescription().getText().toStdString(), "Please enter a name for this config");
    EXPECT_EQ(dialog->GetDescription().findColour(juce::Label::textColourId), juce::Colour(0xFFFF0000u));
    EXPECT_TRUE(dialog->GetDescription().getFont().isBold());
    EXPECT_FALSE(ok->isEnabled());
    // The refusal comes before the Ok callback, so a callback never sees an empty name.
    EXPECT_EQ(okCalls, 0);
    Korvane::TestSupport::PaintAndSave(*dialog, "widgets/okcanceldialog_empty_name.png");
    // Still showing: no outcome and the window is there.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_FALSE(result.has_value());
    EXPECT_NE(dialog->GetWindow(), nullptr);

    // Inserts the text as typing would, so the dialog learns of the change; the button's new state
    // is then waited for, not read at once.
    field->insertTextAtCaret("A");
    EXPECT_TRUE(PumpUntil([&] { return ok->isEnabled(); }));
    Key(*field, juce::KeyPress::returnKey);
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, OkCancelDialog::kOkButton);
    EXPECT_EQ(okCalls, 1);
    EXPECT_EQ(dialog->GetAttributeValue("curve"), "A");
    EXPECT_EQ(dialog->GetWindow(), nullptr);
}

// Escape pressed inside a text field must give the outcome of Cancel and leave the Ok callback
// uncalled, even though the field holds a valid name.
TEST_F(NamingDialogTest, EscapeInAFieldClosesThroughCancel)
{
    dialog = std::make_unique<OkCancelDialog>("SaveCurve", "Name of the curve", [this](KorvaneDialog*) {
        ++okCalls;
        return true;
    });
    dialog->AddTextField("curve", "Name", "Soft");
    Show();
    Key(*dialog->GetTextField(0), juce::KeyPress::escapeKey);
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, OkCancelDialog::kCancelButton);
    EXPECT_EQ(okCalls, 0);
    // The texts are collected whatever closed the dialog.
    EXPECT_EQ(dialog->GetAttributeValue("curve"), "Soft");
}

// The first field is valid throughout and the second one is at fault, so the refusal shows that
// the check does not stop at the first field.
TEST_F(NamingDialogTest, TheTextsAreCollectedByFieldNameAndEveryFieldIsChecked)
{
    dialog = std::make_unique<OkCancelDialog>("Rename", "", [](KorvaneDialog*) { return true; });
    dialog->AddTextField("bank", "Bank", "Pads");
    // 33 characters: more than a field takes by typing, refused at Ok.
    const std::string tooLong(33, 'x');
    dialog->AddTextField("preset", "Preset", tooLong);
    juce::TextEditor* preset = dialog->GetTextField(1);
    preset->setText("", false);
    // Goes through the input limit: 33 characters are inserted and 32 remain.
    preset->insertTextAtCaret(juce::String(tooLong));
    EXPECT_EQ(preset->getText().length(), 32);
    // Setting the text directly bypasses that limit and puts all 33 characters in the field, which
    // gives the check at Ok something to refuse. The false argument sends no change message.
    preset->setText(tooLong, false);

    Show();
    dialog->buttonClicked(dialog->GetButton(OkCancelDialog::kOkButton));
    EXPECT_EQ(dialog->GetDescription().getText().toStdString(), "The name's length cannot exceed 32 characters");
    // Blanks, brackets and an ampersand are accepted in a name and must come back unchanged.
    preset->setText("Warm (soft) & wide", false);
    dialog->buttonClicked(dialog->GetButton(OkCancelDialog::kOkButton));
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, OkCancelDialog::kOkButton);
    EXPECT_EQ(dialog->GetAttributeValue("bank"), "Pads");
    EXPECT_EQ(dialog->GetAttributeValue("preset"), "Warm (soft) & wide");
    // No field is called "comment": asking for an unknown name gives an empty string.
    EXPECT_EQ(dialog->GetAttributeValue("comment"), "");
}

// Positions run from the right edge: 600 - 20 - 80 = 500 for Ok, then 100 less for each next
// button, 400 and 300. The hidden button keeps its place, so showing it moves nothing.
TEST_F(NamingDialogTest, TheButtonRowSitsAtTheBottomRightWithTheOptionalButtonHidden)
{
    dialog = std::make_unique<OkCancelDialog>("Ask", "Question", [](KorvaneDialog*) { return true; });
    ASSERT_EQ(dialog->GetNumButtons(), 3u);
    EXPECT_EQ(dialog->GetButton(0)->getButtonText(), "Don't show this again");
    EXPECT_EQ(dialog->GetButton(1)->getButtonText(), "Cancel");
    EXPECT_EQ(dialog->GetButton(2)->getButtonText(), "Ok");
    EXPECT_FALSE(dialog->GetButton(0)->isVisible());
    // 600 wide: each button 80 wide, 20 apart, 27 above the bottom.
    EXPECT_EQ(dialog->GetButton(2)->getBounds(), juce::Rectangle<int>(500, 103, 80, 22));
    EXPECT_EQ(dialog->GetButton(1)->getBounds(), juce::Rectangle<int>(400, 103, 80, 22));
    EXPECT_EQ(dialog->GetButton(0)->getBounds(), juce::Rectangle<int>(300, 103, 80, 22));
    dialog->AddTextField("name", "Name", "");
    // The field spans the width less 20 on each side: 600 - 40 = 560.
    EXPECT_EQ(dialog->GetTextField(0)->getBounds(), juce::Rectangle<int>(20, 60, 560, 25));
}

// ------------------------------------------------------------ builder elements

// The dialog's window leaves its title bar to the look-and-feel: the title on
// the left, in the bar's width less 6 pixels on each side, without an icon
// (the close button takes none of that width).
TEST(DialogWindowTest, TheTitleBarIsDrawnByTheLookAndFeelInTheBarsWidthLessSixEachSide)
{
    // This test has no fixture to start the toolkit. Declared first, the initialiser is destroyed
    // last, after the dialog and the window that need it.
    juce::ScopedJuceInitialiser_GUI toolkit;
    // Stands in for the real drawing: it notes the arguments of each title bar call and paints
    // nothing, so the test can check what the window asked for.
    struct RecordingLook : juce::LookAndFeel_V4
    {
        void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                        int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override
        {
            calls.push_back({w, h, titleSpaceX, titleSpaceW, icon != nullptr, drawTitleTextOnLeft});
        }
        struct Call
        {
            int w, h, x, width;
            bool icon, left;
        };
        std::vector<Call> calls;
    } look;
    KorvaneDialog dialog("Rename", 300, 200, nullptr, false);
    KorvaneDialog::TempDialog window(dialog, juce::Colours::black, false);
    window.setLookAndFeel(&look);
    window.setSize(300, 200);
    // The window is painted into an image by a direct call, so the number of title bar calls does
    // not depend on when the desktop repaints.
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g(image);
        window.paint(g);
    }
    window.setLookAndFeel(nullptr);
    ASSERT_EQ(look.calls.size(), 1u);
    const auto& call = look.calls.front();
    EXPECT_EQ(call.w, window.getTitleBarArea().getWidth());
    EXPECT_EQ(call.x, 6);
    // Six pixels go on the left and six on the right: a bar 300 wide would leave 288 for the
    // title.
    EXPECT_EQ(call.width, call.w - 12);
    EXPECT_FALSE(call.icon);
    EXPECT_TRUE(call.left);
}

class DialogElementTest : public BuilderFixture
{
protected:
    // Gives null when the component is of another type, so the tests check the pointer before
    // using it.
    template <class T>
    T* As(const std::string& name) const
    {
        return dynamic_cast<T*>(Comp(name));
    }
};

// The title attribute only names the component and does not stand in for the window's title:
// without window-title the build fails, and the error names the attribute.
TEST_F(DialogElementTest, ADialogNeedsItsWindowTitle)
{
    EXPECT_FALSE(Build(R"(<rootnode><components><smartcomponent title="editor" x="0" y="0" w="400" h="300">
        <dialog title="ask" x="0" y="0" w="300" h="120"/></smartcomponent></components></rootnode>)"));
    EXPECT_NE(Error().find("Attribute (window-title) required not defined"), std::string::npos) << Error();
}

// Takes a non-modal dialog through its life: opening shows the panel over the editor, a button
// press leaves the dialog up, and Escape removes the window, collects the field and hides the
// panel, with one notification to the listener.
TEST_F(DialogElementTest, ANonModalDialogDarkensTheEditorAndCollectsItsFieldsWhenEscapeHidesIt)
{
    ASSERT_TRUE(Build(R"(<rootnode><components><smartcomponent title="editor" x="0" y="0" w="400" h="300">
        <dialog title="ask" window-title="Import" x="0" y="0" w="300" h="120" modal="0" darkening-parent="1"
                padding-w="40px"/></smartcomponent></components></rootnode>)"))
        << Error();
    auto* dialog = As<KorvaneDialog>("ask");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->GetTitle(), "Import");
    EXPECT_EQ(dialog->GetFieldMargin(), 40);
    dialog->AddTextEditor("url", "Address", "file.zip", 25, 64, [](KorvaneDialog*) { return true; });
    int buttonCalls = 0;
    dialog->AddButton("Import", [&](KorvaneDialog*) {
        ++buttonCalls;
        return true;
    });
    std::vector<std::string> journal;
    WidgetTest::Watch(*dialog, "IsNotVisible", journal);

    dialog->Open();
    ASSERT_NE(dialog->GetWindow(), nullptr);
    EXPECT_EQ(dialog->GetWindow()->getName().toStdString(), "Import");
    EXPECT_TRUE(dialog->GetTransparentPanel().isVisible());
    // The panel covers the whole 400 by 300 editor, not just the dialog's 300 by 120.
    EXPECT_EQ(dialog->GetTransparentPanel().getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    // Black with an alpha of 0x80, 128 out of 255, so the editor shows through at about half
    // strength.
    EXPECT_EQ(dialog->GetTransparentPanel().GetBackground().GetColour(), juce::Colour(0x80000000u));
    // A button alone leaves a non-modal dialog open.
    dialog->buttonClicked(dialog->GetButton(0));
    EXPECT_EQ(buttonCalls, 1);
    EXPECT_NE(dialog->GetWindow(), nullptr);

    // Changed after the button press, so finding "other.zip" later proves that the text is
    // collected at closing and not at opening or at the press.
    dialog->GetTextField(0)->setText("other.zip", false);
    // Escape outside the fields reaches the window.
    static_cast<juce::Component*>(dialog->GetWindow())->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(PumpUntil([&] { return dialog->GetWindow() == nullptr; }));
    EXPECT_EQ(dialog->GetAttributeValue("url"), "other.zip");
    EXPECT_FALSE(dialog->GetTransparentPanel().isVisible());
    // Lets the loop run a little longer, so that a second notification arriving late would show up
    // in the journal.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(journal, std::vector<std::string>{"IsNotVisible"});
}

// ------------------------------------------------------------ confirmation button

std::string PopupXml()
{
    // The component names matter: the tests look the popup up as "MessagePopup", and a
    // confirmation button fails to build without it. The fixed button width of 80 is the starting
    // point for the test of the button widths.
    return R"(<message-popup title="MessagePopup" x="50" y="50" w="300" h="200">
        <smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="MessagePopup Message" x="10" y="50" w="280" h="50"/>
        <ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 2" x="110" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 3" x="200" y="150" w="80" h="30"/>
      </message-popup>)";
}

class ConfirmationTest : public CutParamFixture
{
protected:
    // Puts the popup and the button side by side in one editor. The attributes are pasted as they
    // are into the button's element, so they must be valid XML; an empty string gives a button
    // without a question text.
    bool BuildButton(const std::string& attributes)
    {
        return BuildWith(R"(<smartcomponent title="editor" x="0" y="0" w="500" h="400">)" + PopupXml() +
                         R"(<confirmationbutton title="reset" param="Cut" x="10" y="10" w="60" h="20" )" +
                         attributes + "/></smartcomponent>");
    }
    // Sends the mouse-down alone, with no release, which is enough for a button that triggers on
    // the press. The fractional position lets a test see how the press is rounded.
    void Press(SmartComponent& c)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> p(4.4f, 5.6f);
        c.mouseDown(juce::MouseEvent(source, p, {}, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false));
    }
    // Returns a marker text for a missing component, so that an expectation fails with a readable
    // message instead of crashing.
    std::string Text(SmartComponent* c) const { return c != nullptr ? c->GetText() : std::string("<none>"); }
};

// The press opens the popup and is kept pending, while the toggle state and the parameter stay
// untouched. Cancel leaves them so; a second press answered with Ok turns the button on and writes
// 1.0 to the parameter.
TEST_F(ConfirmationTest, APressAsksAndOnlyOkPerformsIt)
{
    ASSERT_TRUE(BuildButton(R"(info-text="Reset all the pads?")")) << Error();
    auto* button = As<ConfirmationButton>("reset");
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_TRUE(button != nullptr && popup != nullptr);
    EXPECT_EQ(button->GetMessagePopup(), popup);
    EXPECT_TRUE(button->IsTrigOnMouseDown());

    Press(*button);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(Text(popup->mTitle), "Warning");
    EXPECT_EQ(Text(popup->mMessage), "Reset all the pads?");
    EXPECT_TRUE(popup->mMessage->isVisible());
    EXPECT_EQ(popup->GetPopupButtonText(1), "Ok");
    EXPECT_EQ(popup->GetPopupButtonText(2), "Cancel");
    EXPECT_FALSE(button->GetToggleState());
    EXPECT_TRUE(builder->params[kCut].guiWrites.empty());
    // An assertion and not an expectation, because the next line dereferences the pending press.
    ASSERT_TRUE(button->HasPendingPress());
    // The press at 4.4, 5.6 is kept in whole pixels, rounded to the nearest: 4 and 6.
    EXPECT_EQ(button->GetPendingPress()->position, juce::Point<float>(4.0f, 6.0f));

    // Popup buttons are numbered from 1 here, while mButtons counts from 0: button 2 is
    // mButtons[1], Cancel.
    popup->ClickPopupButton(2);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(button->GetToggleState());
    EXPECT_TRUE(builder->params[kCut].guiWrites.empty());

    Press(*button);
    popup->ClickPopupButton(1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(button->GetToggleState());
    EXPECT_EQ(builder->params[kCut].value, 1.0f);
    EXPECT_FALSE(button->HasPendingPress());
}

// The popup's buttons are 80 pixels wide in the description; the question
// gives "Ok" and "Cancel" the widths of their texts.
TEST_F(ConfirmationTest, TheAnswerButtonsTakeTheWidthsOfTheirTexts)
{
    ASSERT_TRUE(BuildButton(R"(info-text="Reset all the pads?")")) << Error();
    auto* button = As<ConfirmationButton>("reset");
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_TRUE(button != nullptr && popup != nullptr);
    ASSERT_TRUE(popup->mButtons[0].button != nullptr && popup->mButtons[1].button != nullptr);
    SmartComponent& ok = *popup->mButtons[0].button;
    SmartComponent& cancel = *popup->mButtons[1].button;
    // Confirms the width before the question is asked; otherwise the later comparison with 80
    // would not prove a change.
    ASSERT_EQ(ok.getWidth(), 80);
    Press(*button);
    for (SmartComponent* b : {&ok, &cancel}) {
        SCOPED_TRACE(b->GetText());
        // Measured with the button's own font, so the check holds whichever font the machine
        // provides.
        const float textWidth = b->GetTextDrawable().GetFont().getStringWidthFloat(juce::String(b->GetText()));
        EXPECT_GE(static_cast<float>(b->getWidth()), textWidth);
    }
    // A button left at 80 could pass the check above as well. Being narrower than 80, and narrower
    // than Cancel, shows that the width follows the text.
    EXPECT_LT(ok.getWidth(), 80);
    EXPECT_LT(ok.getWidth(), cancel.getWidth());
}

TEST_F(ConfirmationTest, WithoutInfoTextTheMessageIsHiddenAndADisabledButtonNeverAsks)
{
    ASSERT_TRUE(BuildButton("")) << Error();
    auto* button = As<ConfirmationButton>("reset");
    auto* popup = As<MessagePopup>("MessagePopup");
    ASSERT_TRUE(button != nullptr && popup != nullptr);
    Press(*button);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->mMessage->isVisible());
    // Closed before the second press, so that a visible popup afterwards could only come from the
    // disabled button asking.
    popup->CloseComponent();

    button->setEnabled(false);
    Press(*button);
    EXPECT_FALSE(popup->isVisible());
}

// Counts the releases the button tells its listeners about.
class ConfirmReleaseCounter : public Korvane::JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) override { ++releases; }
    int releases = 0;
};

// "Ok" always ends with one release for the listeners: after the performed
// click, and also when the MIDI-learn hook took the press (then the state
// and the parameter stay as they were).
TEST_F(ConfirmationTest, OkTellsTheListenersOfOneReleaseAlsoWhenTheLearnHookTookThePress)
{
    // learnTakes is what the test sets up and toggled is what it expects: a press taken by the
    // hook must leave the button off.
    struct Case
    {
        bool learnTakes;
        bool toggled;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.learnTakes);
        ASSERT_TRUE(BuildButton("")) << Error();
        auto* button = As<ConfirmationButton>("reset");
        auto* popup = As<MessagePopup>("MessagePopup");
        ASSERT_TRUE(button != nullptr && popup != nullptr);
        ConfirmReleaseCounter counter;
        button->AddListener(&counter);
        builder->params[kCut].learnTakesPresses = c.learnTakes;
        Press(*button);
        // The press alone tells the listeners of no release; the single one comes with the answer.
        EXPECT_EQ(counter.releases, 0);
        popup->ClickPopupButton(1);
        EXPECT_EQ(counter.releases, 1);
        EXPECT_EQ(button->GetToggleState(), c.toggled);
        // Ties the parameter to the toggle state: writes are expected in the case that toggles,
        // and none in the case where the hook took the press.
        EXPECT_EQ(builder->params[kCut].guiWrites.empty(), !c.toggled);
        EXPECT_FALSE(button->HasPendingPress());
        // The counter lives for one pass of the loop and the button may outlive it, so it is
        // removed before it goes out of scope.
        button->RemoveListener(&counter);
    }
}

// Uses the same button element as the other tests but leaves the popup out, so the failure comes
// from its absence, and the error must name it.
TEST_F(ConfirmationTest, AGuiWithoutTheMessagePopupFails)
{
    EXPECT_FALSE(BuildWith(R"(<confirmationbutton title="reset" param="Cut" x="10" y="10" w="60" h="20"/>)"));
    EXPECT_NE(Error().find("MessagePopup"), std::string::npos) << Error();
}

}  // namespace
}  // namespace BuilderTest
