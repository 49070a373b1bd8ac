// The editable button of the filter lists, built by the real builder from a
// small GUI description: the middle ellipsis of long names, the in-place
// edit opened by a click and ended by Return, Escape or focus loss, and the
// name alphabet of its editor.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using Korvane::JuceKorvaneLib::EditableButton;
using Korvane::JuceKorvaneLib::TextBox;

void Deliver()
{
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
}

void Type(juce::TextEditor& editor, const std::string& keys)
{
    for (char c : keys)
        editor.keyPressed(juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)));
    Deliver();
}

juce::MouseEvent At(juce::Component& c, float x, float y)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                            &c, now, p, now, 1, false);
}

// An entry or exit as the toolkit tells it: first the component under the
// pointer, then the mouse listeners of it and its parents (the button's
// group listens for the button and its children).
void Enter(EditableButton& b, juce::Component& under, const juce::MouseEvent& e)
{
    if (&under == &b)
        static_cast<juce::Component&>(b).mouseEnter(e);
    b.GetGroupListener().mouseEnter(e);
}

void Exit(EditableButton& b, juce::Component& under, const juce::MouseEvent& e)
{
    if (&under == &b)
        static_cast<juce::Component&>(b).mouseExit(e);
    b.GetGroupListener().mouseExit(e);
}

void Click(EditableButton& b)
{
    // As the toolkit calls them: through the component.
    juce::Component& c = b;
    c.mouseDown(At(b, 10.0f, 10.0f));
    c.mouseUp(At(b, 10.0f, 10.0f));
}

class EditableButtonTest : public BuilderFixture
{
protected:
    EditableButton* BuildButton(const std::string& attributes)
    {
        const std::string gui = "<rootnode><components><editablebutton title=\"item\" x=\"0\" y=\"0\" w=\"160\" "
                                "h=\"24\" text=\"Bass\" " +
                                attributes + "/></components></rootnode>";
        if (!Build(gui)) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* b = dynamic_cast<EditableButton*>(Comp("item"));
        EXPECT_NE(b, nullptr) << "item is no EditableButton";
        return b;
    }
};

TEST(EditableButtonDisplay, LongNamesKeepTheirHeadAndLastFourCharacters)
{
    struct Case
    {
        const char* text;
        int max;
        const char* shown;
    };
    const Case cases[] = {
        {"Analog Brass Section", 10, "Analog...tion"},  // 20 characters: 6 + "..." + 4
        {"Warm Pad 1", 10, "Warm Pad 1"},             // exactly the maximum: whole
        {"Analog Brass Section", 0, "Analog Brass Section"},
        {"Analog Brass Section", -3, "Analog Brass Section"},
        {"Abcdefgh", 4, "...efgh"},
        // A maximum below 4 cannot keep the tail: the name is cut to it.
        {"Abcdefgh", 3, "Abc"},
        {"Abcdefgh", 1, "A"},
        {"Ab", 3, "Ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.max));
        EXPECT_EQ(EditableButton::ShortenForDisplay(c.text, c.max), c.shown);
    }
}

TEST_F(EditableButtonTest, TheButtonShowsTheShortNameAndGivesTheFullOne)
{
    EditableButton* b = BuildButton("");
    ASSERT_NE(b, nullptr);
    b->SetMaxDisplayChars(10);
    b->SetText("Analog Brass Section");
    EXPECT_EQ(b->GetTextDrawable().GetText(), "Analog...tion");
    EXPECT_EQ(b->GetText(), "Analog Brass Section");

    LogCapture log;
    b->SetMaxDisplayChars(2);
    b->SetText("Keys");
    EXPECT_EQ(b->GetTextDrawable().GetText(), "Ke");
    EXPECT_EQ(b->GetText(), "Keys");
    EXPECT_EQ(log.Count("cuts the name"), 1);
}

TEST_F(EditableButtonTest, AClickEditsTheNameUntilReturnEscapeOrFocusLoss)
{
    enum class End
    {
        Return,
        Escape,
        FocusLost,
    };
    struct Case
    {
        const char* name;
        End end;
        const char* typed;
        const char* text;  // the button's afterwards
    };
    const Case cases[] = {
        {"return", End::Return, "Warm Pads", "Warm Pads"},
        {"escape", End::Escape, "Warm Pads", "Bass"},
        {"focus lost", End::FocusLost, "Lead", "Lead"},
        // The name alphabet and 32 characters.
        {"alphabet", End::Return, "50% a/b:c", "50 abc"},
        {"length", End::Return, "abcdefghijklmnopqrstuvwxyz0123456", "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewBuilder();
        EditableButton* b = BuildButton(R"(editable="1")");
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->GetToggleState());
        Click(*b);
        ASSERT_TRUE(b->IsEditing());
        EXPECT_TRUE(b->GetToggleState());
        juce::TextEditor& editor = b->GetTextEditor()->GetEditor();
        EXPECT_EQ(editor.getText().toStdString(), "Bass");
        editor.selectAll();
        Type(editor, c.typed);
        switch (c.end) {
        case End::Return:
            editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
            break;
        case End::Escape:
            editor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            break;
        case End::FocusLost:
            b->textEditorFocusLost(editor);
            break;
        }
        Deliver();
        EXPECT_FALSE(b->IsEditing());
        EXPECT_FALSE(b->GetToggleState());
        EXPECT_EQ(b->GetText(), c.text);
        EXPECT_TRUE(b->GetTextDisplay());
    }
}

TEST_F(EditableButtonTest, AButtonThatIsNotEditableNeverOpensAnEditor)
{
    EditableButton* b = BuildButton("");
    ASSERT_NE(b, nullptr);
    Click(*b);
    EXPECT_TRUE(b->GetToggleState());
    EXPECT_EQ(b->GetTextEditor(), nullptr);
    EXPECT_FALSE(b->IsEditing());
    EXPECT_EQ(b->GetText(), "Bass");
}

// The cross measures its glyph by the owner's icon size, which becomes 2;
// leaving the button puts back the background of its state; the editor
// selects in the off text colour, the selected text in the faded off
// background.
TEST_F(EditableButtonTest, TheCrossAndTheEditorTakeTheButtonsColours)
{
    EditableButton* b = BuildButton(R"(editable="1" bg-color="FF2A2A2E" bg-active-color="FF3A7BD5"
        text-color="FFE0E0E0" text-color-active="FF40C0FF")");
    ASSERT_NE(b, nullptr);
    b->AddDeleteButton("\xEE\xA4\x85");
    ASSERT_NE(b->GetDeleteButton(), nullptr);
    EXPECT_FLOAT_EQ(b->GetIcon().size, 2.0f);

    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        b->SetToggleState(on);
        b->SetBackgroundColour(juce::Colour(0xFF000000u));  // as a hover look would leave it
        b->OnGroupExit(At(*b, 200.0f, 10.0f));
        EXPECT_EQ(b->GetBackground().GetColour().getARGB(), on ? 0xFF3A7BD5u : 0xFF2A2A2Eu);
    }
    b->SetToggleState(false);

    Click(*b);
    ASSERT_TRUE(b->IsEditing());
    TextBox* box = b->GetTextEditor();
    EXPECT_EQ(box->GetEditor().findColour(juce::TextEditor::highlightColourId).getARGB(), 0xFFE0E0E0u);
    EXPECT_EQ(box->GetEditor().findColour(juce::TextEditor::highlightedTextColourId).getARGB(),
              juce::Colour(0xFF2A2A2Eu).withMultipliedAlpha(0.8f).getARGB());
    // While editing the box is outlined in its edit colour.
    EXPECT_EQ(box->GetBorder().GetColour().getARGB(), 0xFFE0E0E0u);
}

// The pointer over the button or its cross is one hover: the button's own
// hover (here its hover text) starts when the group is entered and ends
// when the pointer leaves it.
TEST_F(EditableButtonTest, EnteringTheGroupRunsTheButtonsOwnHover)
{
    EditableButton* b = BuildButton("");
    ASSERT_NE(b, nullptr);
    b->SetAttribute("hover-text", Korvane::JuceKorvaneLib::AttributeValue(std::string("Remove")));
    b->AddDeleteButton("\xEE\xA4\x85");
    juce::Component& cross = *b->GetDeleteButton();
    Enter(*b, *b, At(*b, 10.0f, 10.0f));
    b->FlushGroupState();
    EXPECT_EQ(b->GetTextDrawable().GetText(), "Remove");
    // Onto the cross and back: still the one hover.
    Exit(*b, *b, At(*b, 150.0f, 10.0f));
    Enter(*b, cross, At(cross, 2.0f, 2.0f));
    b->FlushGroupState();
    EXPECT_TRUE(b->IsInside());
    Exit(*b, cross, At(cross, 2.0f, 30.0f));
    b->FlushGroupState();
    EXPECT_FALSE(b->IsInside());
    EXPECT_EQ(b->GetTextDrawable().GetText(), "Bass");
}

// A row of filter buttons as a list shows them: a short name, a long one
// shortened in the middle, one selected and one being renamed.
TEST_F(EditableButtonTest, ARowOfFilterButtonsPaints)
{
    const std::string item = R"( y="8" w="120" h="26" bg-color="FF2A2A2E" bg-active-color="FF3A7BD5"
        text-color="FFE0E0E0" text-fontsize="13" editable="1")";
    ASSERT_TRUE(Build(R"(<rootnode><components><component title="panel" x="0" y="0" w="520" h="42"
        bg-color="FF141416">
        <editablebutton title="b1" x="8" text="Bass")" + item + R"(/>
        <editablebutton title="b2" x="136" text="x")" + item + R"(/>
        <editablebutton title="b3" x="264" text="Keys")" + item + R"(/>
        <editablebutton title="b4" x="392" text="Lead")" + item + R"(/>
      </component></components></rootnode>)")) << Error();
    auto* longName = dynamic_cast<EditableButton*>(Comp("b2"));
    auto* selected = dynamic_cast<EditableButton*>(Comp("b3"));
    auto* renamed = dynamic_cast<EditableButton*>(Comp("b4"));
    ASSERT_NE(longName, nullptr);
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(renamed, nullptr);
    longName->SetMaxDisplayChars(12);
    longName->SetText("Analog Brass Section");
    selected->SetToggleState(true);
    Click(*renamed);
    ASSERT_TRUE(renamed->IsEditing());
    // The label gives way to the editor.
    EXPECT_FALSE(renamed->GetCurrentDrawable().GetTextDisplay());
    EXPECT_FALSE(renamed->GetTextEditor()->GetTextDisplay());
    renamed->GetTextEditor()->GetEditor().selectAll();
    Type(renamed->GetTextEditor()->GetEditor(), "Soft Lead");
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("panel"), "widgets/editable-buttons.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(longName->GetTextDrawable().GetText(), "Analog B...tion");
    // The selected button is painted in its on colour.
    EXPECT_EQ(image.getPixelAt(264 + 3, 8 + 3).getARGB(), 0xFF3A7BD5u);
}

}  // namespace

// A click as the toolkit dispatches a pointer on a window (the button's own
// handlers, then its mouse listeners) toggles a filter button once.
TEST_F(EditableButtonTest, APointerClickOnTheWindowTogglesTheButtonOnce)
{
    EditableButton* b = BuildButton("");
    ASSERT_NE(b, nullptr);
    juce::Component window;
    window.setBounds(0, 0, 200, 40);
    if (root->getParentComponent() != nullptr)
        root->getParentComponent()->removeChildComponent(root.get());
    window.addAndMakeVisible(root.get());
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto click = [&](juce::int64 at) {
        const juce::Point<float> p(10.0f, 10.0f);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, at);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p,
                               juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, at + 10);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, at + 20);
    };
    const juce::int64 now = juce::Time::currentTimeMillis();
    click(now);
    EXPECT_TRUE(b->GetToggleState());
    click(now + 2000);
    EXPECT_FALSE(b->GetToggleState());
    window.removeChildComponent(root.get());
    window.removeFromDesktop();
}

}  // namespace BuilderTest
