// The text box and its parameter-bound form, built from XML against the
// recording parameter controller: the filters of the data types, the stored
// numbers, the commit modes, focus and the outside click, and the parameter
// writes with their edit gestures. Keys go through the toolkit's editor and
// its messages; boxes that need the keyboard focus live in a desktop window.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/signals2.hpp>

#include "SliderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/widgets/text/ParamTextDisplay.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/widgets/text/TextBoxControlled.h"
#include "testsupport/DisplayEnvironment.h"

namespace SliderTest {
namespace {

// The program's own X server, with the screen of the run's shared one, even
// when a display is set: the keyboard focus moves between this program's
// windows only, where windows of other test programs on a shared display
// would take it (and the focus tests' keys would reach another component).
const auto* const widgetProgramDisplay = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().Screen("1280x1024x24").BeforeStop(WidgetTest::ShutdownToolkit));

using Korvane::JuceKorvaneLib::DeclarativeUI::ISmartComponentListener;
using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;

// Lets the editor's posted notifications (text change, Return, Escape,
// focus loss) arrive.
void Deliver()
{
    // The loop runs several times so that messages posted by the handling of an earlier message
    // arrive as well.
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
}

// Only queues work: the notifications wait until the test calls Deliver. A test can thus look at
// the box between a key and its effect, or send several keys before any of them is reported.
void Type(juce::TextEditor& editor, const std::string& keys)
{
    for (char c : keys)
        editor.keyPressed(juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)));
}

// For keys without a character, such as Return and Escape.
void Press(juce::TextEditor& editor, int keyCode)
{
    editor.keyPressed(juce::KeyPress(keyCode));
}

// Writes each byte as two digits with a blank between bytes, so the byte 0x1f becomes "1f" from
// the indices 1 and 15. The loop variable is unsigned because a negative char would give a
// negative index.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// What the box's signals and listener callbacks said, in order.
class Journal : public ISmartComponentListener
{
public:
    // Starts recording at once, so a test that does not want the lines of its own setup makes the
    // journal after that setup. The destructor calls the box, so the journal has to be declared
    // after the box and go before it.
    explicit Journal(TextBox& box) : ISmartComponentListener("journal"), mBox(box)
    {
        box.AddListener(this);
        // The name is captured by value: it points to a string literal, which stays valid, while
        // the loop variable does not.
        for (const char* name : {"ReturnKeyPressed", "EscapeKeyPressed", "TextEditorFocusLost"})
            Connect<void()>(name, [this, name] { lines.push_back(name); });
        Connect<void(int)>("CurrentlyEditing", [this](int v) { lines.push_back("editing " + std::to_string(v)); });
        Connect<void(const std::string&)>("TextValidatedSuccessfully",
                                          [this](const std::string& t) { lines.push_back("validated " + t); });
    }
    ~Journal() override { mBox.RemoveListener(this); }
    // Reads the text at the moment of the callback, so the line shows what a listener would find
    // in the box at that time.
    void onSmartComponentTextChanged(SmartComponent*) override { lines.push_back("changed " + mBox.GetText()); }
    void onSmartComponentTextEditFinished(SmartComponent*, bool validated) override
    {
        lines.push_back(validated ? "ended validated" : "ended reverted");
    }
    void onSmartComponentReturnKey(SmartComponent*) override { lines.push_back("return"); }
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    std::vector<std::string> lines;

private:
    template <class Sig, class F>
    void Connect(const char* name, F f)
    {
        // The entry carries a pointer to the signal, and the cast throws unless Sig is the
        // signal's exact signature.
        SignalSlotEntry entry;
        ASSERT_TRUE(mBox.GetSignal(name, entry)) << name;
        boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(f);
    }
    TextBox& mBox;
};

class TextBoxFixture : public SliderFixture
{
protected:
    void TearDown() override
    {
        // Only tests that called Show have a window. Its children are detached and not deleted,
        // because the test owns the boxes. The window leaves the desktop before the base fixture
        // is torn down.
        if (mWindow) {
            mWindow->removeAllChildren();
            mWindow->removeFromDesktop();
        }
        SliderFixture::TearDown();
    }

    // Takes a box through the steps of a build: creation, bounds, drawable attributes and the call
    // that ends the loading of the children. An element with a param attribute comes back as the
    // bound form behind the same pointer type. The caller owns the box.
    std::unique_ptr<TextBox> Make(const std::string& xml, int w = 120, int h = 24)
    {
        const XmlNode* node = nodes.Node(xml);
        std::unique_ptr<TextBox> box(dynamic_cast<TextBox*>(TextBox::Create(node, "box", shared)));
        box->setBounds(0, 0, w, h);
        // The element's drawable attributes, as the builder reads them.
        box->ADrawable::InitFromXML(node, nullptr, shared, "", false);
        box->UpdateAfterChildrenLoading();
        return box;
    }

    // Make returns the base type, so the ownership is moved over to a pointer of the bound type.
    // The first pointer is released before the second one is made, so the box never has two
    // owners. For an element that names no parameter the cast gives null, which fails the
    // expectation.
    std::unique_ptr<TextBoxControlled> MakeBound(const std::string& xml)
    {
        std::unique_ptr<TextBox> box = Make(xml);
        auto* bound = dynamic_cast<TextBoxControlled*>(box.get());
        EXPECT_NE(bound, nullptr) << xml;
        box.release();
        return std::unique_ptr<TextBoxControlled>(bound);
    }

    // The box in a window on the desktop, so that it can take the keyboard
    // focus.
    void Show(TextBox& box)
    {
        // Made at the first call and reused, so a test may show several boxes one after the other.
        if (!mWindow) {
            mWindow = std::make_unique<juce::Component>("window");
            mWindow->setBounds(0, 0, 400, 200);
            mWindow->addToDesktop(juce::ComponentPeer::windowIsTemporary);
            mWindow->setVisible(true);
        }
        mWindow->addAndMakeVisible(box);
        box.setTopLeftPosition(20, 20);
        // A component can take the keyboard focus only while it is showing. The loop runs until
        // that is so, for three seconds at most.
        WidgetTest::PumpUntil([&] { return mWindow->getPeer() != nullptr && mWindow->isShowing(); }, 3000);
    }

    // A mouse event over `c` (its own coordinates) or, with outside, far
    // from it, as the desktop's listener sees it.
    juce::MouseEvent At(juce::Component& c, float x, float y, bool dragged = false)
    {
        // Builds the event by hand, so no real pointer has to move. For a drag the press lies 30
        // pixels away from the release in both directions, and the event is marked as moved since
        // the press.
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> p(x, y);
        const juce::Point<float> down = dragged ? juce::Point<float>(x + 30.0f, y + 30.0f) : p;
        return juce::MouseEvent(source, p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, dragged);
    }

    std::unique_ptr<juce::Component> mWindow;
};

// ------------------------------------------------------------------ filters

TEST_F(TextBoxFixture, WhatEachDataTypeLetsThrough)
{
    struct Case
    {
        const char* attributes;
        const char* typed;   // key by key
        const char* pasted;  // in one insertion
        const char* shown;
    };
    // Unwanted characters are dropped one by one and the rest is kept: "4-5 6" leaves 456, and
    // "0x1Fg" loses only the g. The length limit cuts a paste in the same way, so "abcdef" with a
    // limit of 3 leaves abc. The last case has no data type, and its length limit applies all the
    // same.
    const Case cases[] = {
        {R"(data-type="dec")", "12a", "", "12"},
        {R"(data-type="dec")", "", "4-5 6", "456"},
        {R"(data-type="hex")", "0x1Fg", "", "0x1F"},
        {R"(data-type="filename")", "", "a/b:c", "abc"},
        {R"(data-type="filename")", "", "x\\y*z?\"<>|", "xyz"},
        {R"(data-type="filename" max-length="3")", "abcd", "", "abc"},
        {R"(data-type="filename" max-length="3")", "", "abcdef", "abc"},
        {R"(data-type="limited-string")", "", "Pad #1 (soft)!", "Pad 1 (soft)"},
        {R"(data-type="string")", "", "a/b:c #", "a/b:c #"},
        {R"(max-length="2")", "xyz", "", "xy"},
    };
    for (const Case& c : cases) {
        // Without the immediate update nothing is committed while typing. The editor then shows
        // what the filter let through and not a number rewritten by a commit.
        auto box = Make(std::string(R"(<textbox editable="1" immediate-text-update="0" )") + c.attributes + "/>");
        Type(box->GetEditor(), c.typed);
        box->GetEditor().insertTextAtCaret(c.pasted);
        EXPECT_EQ(box->GetEditor().getText().toStdString(), c.shown) << c.attributes << " " << c.typed << c.pasted;
    }
}

TEST_F(TextBoxFixture, NumbersAreStoredAsTheyRead)
{
    struct Case
    {
        const char* type;
        const char* committed;
        const char* stored;
        const char* logged;  // "" when nothing
    };
    // A number is kept in 32 bits. 4294967295 still fits; 4294967296 is one too many, so it is
    // held at the maximum and logged as it was entered. Hexadecimal numbers are stored in lower
    // case with 0x in front, whether or not that was typed. A text that is no number leaves the
    // box empty with a message, while an empty text is accepted silently.
    const Case cases[] = {
        {"dec", "12", "12", ""},
        {"dec", "007", "7", ""},
        {"dec", "", "", ""},
        {"dec", "4294967295", "4294967295", ""},
        {"dec", "4294967296", "4294967295", "the integer entered in textbox is too big : 4294967296."},
        {"dec", "abc", "", "the text entered in textbox is non decimal : abc"},
        {"hex", "0x1F", "0x1f", ""},
        {"hex", "1f", "0x1f", ""},
        {"hex", "FFFFFFFF", "0xffffffff", ""},
        {"hex", "FFFFFFFFF", "0xffffffff", "the integer entered in textbox is too big : FFFFFFFFF."},
        {"hex", "xyz", "", "the text entered in textbox is non hexadecimal : xyz"},
    };
    for (const Case& c : cases) {
        auto box = Make(std::string(R"(<textbox editable="1" data-type=")") + c.type + "\"/>");
        // Starts after the box is made, so only messages caused by SetText are counted.
        WidgetTest::LogCapture log({"gui"});
        box->SetText(c.committed);
        EXPECT_EQ(box->GetText(), c.stored) << c.type << " " << c.committed;
        // Without the focus the editor shows what is stored.
        EXPECT_EQ(box->GetEditor().getText().toStdString(), c.stored) << c.committed;
        if (*c.logged != '\0') {
            EXPECT_EQ(log.Count(c.logged), 1) << c.committed;
        } else {
            EXPECT_FALSE(log.Contains("textbox")) << c.committed;
        }
    }
}

TEST_F(TextBoxFixture, AttributeErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // Transparent white is how an unset colour is recognised, so it is refused as an explicit
    // value, in either letter case. The message names the element the node was written as, textbox
    // or codebox.
    const Case cases[] = {
        {R"(<textbox data-type="float"/>)", "textbox: unknown data type 'float'"},
        {R"(<textbox password-char="ab"/>)", "textbox: password-char: must be only one unicode character."},
        {R"(<textbox highlight-color="00ffffff"/>)",
         "Cannot use transparentwhite colour for attribute highlight-color on component textbox as it is the "
         "default value"},
        {R"(<codebox focused-border-color="00FFFFFF"/>)",
         "Cannot use transparentwhite colour for attribute focused-border-color on component codebox as it is "
         "the default value"},
        {R"(<textbox password-char="*" highlight-color="ff00ff00"/>)", "no error"},
    };
    for (const Case& c : cases) {
        // Reading the attributes is enough to raise these errors; no box is made.
        const std::string error = WidgetTest::ErrorOf([&] { TextBox::GetTextBoxAttribute(nodes.Node(c.xml), shared); });
        EXPECT_EQ(error, c.message) << c.xml;
    }
    const TextBoxAttributes a = TextBox::GetTextBoxAttribute(
        nodes.Node(R"(<textbox password-char="*" editable="1" use-ibeam-cursor="1" return-starts-new-line="1"/>)"),
        shared);
    EXPECT_EQ(a.passwordCharacter, static_cast<uint32_t>('*'));
    EXPECT_TRUE(a.useIBeamCursor);
    EXPECT_FALSE(a.returnStartsNewLine);  // read only with "multiline"
}

// ------------------------------------------------------------------ commit modes

TEST_F(TextBoxFixture, EveryKeystrokeCommitsByDefault)
{
    auto box = Make(R"(<textbox editable="1" data-type="dec"/>)");
    Journal journal(*box);
    // Each key is delivered on its own, so the commit it causes can be checked before the next
    // key.
    Type(box->GetEditor(), "4");
    Deliver();
    EXPECT_EQ(box->GetText(), "4");
    Type(box->GetEditor(), "2");
    Deliver();
    EXPECT_EQ(box->GetText(), "42");
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"changed 4", "changed 42"}));
}

TEST_F(TextBoxFixture, ReturnValidatesAndEscapeRevertsWithoutImmediateUpdate)
{
    auto box = Make(R"(<textbox editable="1" immediate-text-update="0"/>)");
    // Set before the journal exists, so this change is not among its lines.
    box->SetText("Lead");
    Journal journal(*box);
    Type(box->GetEditor(), "x");
    Deliver();
    EXPECT_EQ(box->GetText(), "Lead");  // typed, not committed
    Press(box->GetEditor(), juce::KeyPress::returnKey);
    Deliver();
    EXPECT_EQ(box->GetText(), "Leadx");
    // The text is committed first, so whoever hears the later lines already finds Leadx in the
    // box. The signal for the key comes before the listener's end of the edit, and the listener's
    // own Return call comes last.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"changed Leadx", "editing 0", "ReturnKeyPressed",
                                                       "ended validated", "validated Leadx", "return"}));

    journal.lines.clear();
    Type(box->GetEditor(), "yz");
    // Escape follows the keys before any notification has run, so the typed yz and the revert are
    // handled in one go.
    Press(box->GetEditor(), juce::KeyPress::escapeKey);
    Deliver();
    EXPECT_EQ(box->GetText(), "Leadx");
    EXPECT_EQ(box->GetEditor().getText(), "Leadx");
    // The revert also reports a change, with the stored text that comes back into the editor.
    // Nothing was validated, so there is no "validated" line.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"changed Leadx", "editing 0", "EscapeKeyPressed",
                                                       "ended reverted"}));
}

TEST_F(TextBoxFixture, ReturnInAnEmptyBoxStoresTheForcedEmptyText)
{
    // The same box with and without force-empty-text. On its own, empty-text is not stored: Return
    // then commits the empty text. With the force attribute "Init" is stored in its place.
    for (const bool forced : {true, false}) {
        auto box = Make(std::string(R"(<textbox editable="1" immediate-text-update="0" empty-text="Init" )") +
                        (forced ? R"(force-empty-text="1")" : "") + "/>");
        box->SetText("Bass");
        box->GetEditor().clear();
        Press(box->GetEditor(), juce::KeyPress::returnKey);
        Deliver();
        EXPECT_EQ(box->GetText(), forced ? "Init" : "") << forced;
    }
}

TEST_F(TextBoxFixture, AReadOnlyBoxIgnoresTheMouseAndKeepsItsText)
{
    auto box = Make(R"(<textbox text="Fixed"/>)");
    EXPECT_FALSE(box->IsEditable());
    EXPECT_FALSE(box->GetEditor().isEnabled());
    EXPECT_EQ(box->GetEditor().getText(), "Fixed");
    Journal journal(*box);
    // The call reaches the box directly, so it is the box itself that refuses the edit, and it
    // does so without sending a signal.
    box->mouseDown(At(*box, 5, 5));
    EXPECT_FALSE(box->mEditing);
    EXPECT_TRUE(journal.lines.empty());
    // The slot makes it editable.
    box->Invoke<void(int)>("SetEditable", 1);
    EXPECT_TRUE(box->IsEditable());
    EXPECT_TRUE(box->GetEditor().isEnabled());
}

// Switching a box that is being edited to read-only keeps what was typed and
// ends the edit.
TEST_F(TextBoxFixture, SwitchedToReadOnlyTheBoxCommitsTheTypedTextAndLeavesEditMode)
{
    auto box = Make(R"(<textbox editable="1" immediate-text-update="0"/>)");
    box->SetText("Pad");
    // The box is in no window here. A click starts the edit mode even where the keyboard focus
    // cannot be had.
    box->mouseDown(At(*box, 5, 5));
    ASSERT_TRUE(box->mEditing);
    // The false suppresses the change notification, so the new text can only get into the box
    // through the commit made by the switch to read-only.
    box->GetEditor().setText("Pad 2", false);
    box->Invoke<void(int)>("SetEditable", 0);
    EXPECT_FALSE(box->mEditing);
    EXPECT_FALSE(box->IsEditable());
    EXPECT_EQ(box->GetText(), "Pad 2");
}

// ------------------------------------------------------------------ focus rules

TEST_F(TextBoxFixture, AClickEditsAndAClickElsewhereEndsTheEdit)
{
    auto box = Make(R"(<textbox editable="1" immediate-text-update="0"/>)");
    Show(*box);
    box->SetText("Pad");
    Journal journal(*box);
    box->mouseDown(At(*box, 5, 5));
    // The rest of the test depends on the real focus, so it stops here if the display does not
    // grant it.
    ASSERT_TRUE(box->GetEditor().hasKeyboardFocus(true)) << "no keyboard focus on this display";
    EXPECT_TRUE(box->mEditing);
    EXPECT_TRUE(journal.Has("editing 1"));
    // With everything selected the typed text replaces "Pad"; otherwise it would be inserted into
    // it.
    box->GetEditor().selectAll();
    Type(box->GetEditor(), "Keys");

    // A release that ends a drag selection elsewhere keeps the editor open.
    box->GetEditor().setHighlightedRegion({0, 2});
    // The position lies outside the box of 120 by 24, so only the drag keeps the edit open. The
    // same position without a drag ends it further down.
    box->HandleDesktopMouseUp(At(*box, 300, 150, true));
    EXPECT_TRUE(box->mEditing);
    // A release over the box itself too.
    box->HandleDesktopMouseUp(At(*box, 5, 5));
    EXPECT_TRUE(box->mEditing);
    // A click elsewhere ends it: the text is committed and validated.
    box->HandleDesktopMouseUp(At(*box, 300, 150));
    // The loss of the focus is posted as a message, so the lines checked below need the loop to
    // run first.
    Deliver();
    EXPECT_FALSE(box->mEditing);
    EXPECT_FALSE(box->GetEditor().hasKeyboardFocus(true));
    EXPECT_EQ(box->GetText(), "Keys");
    EXPECT_TRUE(journal.Has("ended validated"));
    EXPECT_TRUE(journal.Has("validated Keys"));
    EXPECT_TRUE(journal.Has("TextEditorFocusLost"));
    EXPECT_TRUE(journal.Has("editing 0"));
}

TEST_F(TextBoxFixture, DontEditOnSimpleClickWaitsForADoubleClick)
{
    auto box = Make(R"(<textbox editable="1" dont-edit-on-simple-click="1"/>)");
    Show(*box);
    Journal journal(*box);
    box->mouseDown(At(*box, 5, 5));
    EXPECT_FALSE(box->mEditing);
    // The simple click is not silent: it reports that the box is not being edited.
    EXPECT_TRUE(journal.Has("editing 0"));
    box->mouseDoubleClick(At(*box, 5, 5));
    EXPECT_TRUE(box->mEditing);
    EXPECT_TRUE(journal.Has("editing 1"));
}

TEST_F(TextBoxFixture, HiddenEditorShowsOnlyWhileEmptyOrEditing)
{
    auto box = Make(R"(<textbox editable="1" hide-editor-if-not-focused="1" empty-text="Name"/>)");
    Show(*box);
    // Empty: the editor shows the empty text.
    EXPECT_TRUE(box->GetEditor().isVisible());
    // Either the editor or the drawable shows the text, never both at once in the states checked
    // here. If both did, the text would be painted twice.
    EXPECT_FALSE(box->GetTextDisplay());
    box->SetText("Bass");
    EXPECT_FALSE(box->GetEditor().isVisible());
    EXPECT_TRUE(box->GetTextDisplay());  // the drawable paints the text
    box->mouseDown(At(*box, 5, 5));
    EXPECT_TRUE(box->GetEditor().isVisible());
    EXPECT_FALSE(box->GetTextDisplay());
    // Closing the editor hides it again because the box holds a text. With an empty box it would
    // stay visible to show the hint.
    box->Invoke<void(int)>("OpenEditor", 0);
    EXPECT_FALSE(box->GetEditor().isVisible());
    EXPECT_TRUE(box->GetTextDisplay());
}

TEST_F(TextBoxFixture, ALongTextIsShortenedUntilClicked)
{
    // The box is only 60 pixels wide, far too narrow for the name at this font size.
    auto box = Make(R"(<textbox editable="1" text-ellipsize="1" text-fontsize="14"/>)", 60, 24);
    Show(*box);
    const std::string name = "A very long preset name indeed";
    box->SetTextBoxText(name);
    const std::string shown = box->GetEditor().getText().toStdString();
    EXPECT_LT(shown.size(), name.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // Only the editor's copy is shortened; the box keeps the whole name.
    EXPECT_EQ(box->GetText(), name);
    box->mouseDown(At(*box, 5, 5));
    // The full text is back before the edit begins, so the user never edits the shortened form and
    // the dots cannot be committed as part of the name.
    EXPECT_EQ(box->GetEditor().getText().toStdString(), name);
}

// The shortened text: the longest start of the text that fits the editor,
// whose last three characters give way to "..."; a start of fewer than three
// characters keeps them all and gets "..." after them.
TEST_F(TextBoxFixture, TheShortenedTextKeepsAShortFittingStart)
{
    const std::string name = "Wide preset name";
    // From wide to very narrow, so that the fitting start shrinks from case to case and both forms
    // of shortening can come up.
    for (int width : {160, 70, 30, 22, 16, 10}) {
        SCOPED_TRACE(width);
        auto box = Make(R"(<textbox editable="1" text-ellipsize="1" text-fontsize="14"/>)", width, 24);
        Show(*box);
        box->SetTextBoxText(name);
        const juce::TextEditor& editor = box->GetEditor();
        const juce::Font font = editor.getFont();
        std::size_t fits = name.size();
        // Measured with the editor's own font, so the expectation holds whatever font the machine
        // supplies. The search starts at the full length and goes down, so the first start that
        // fits is the longest. The text width is rounded up to whole pixels before it is compared.
        while (fits > 0 && std::ceil(font.getStringWidthFloat(name.substr(0, fits))) > editor.getWidth())
            --fits;
        std::string expected = name;
        // If five characters fit, "Wide " loses three and gives "Wi..."; if only two fit, both
        // stay and the result is "Wi..." again. If none fits, the dots stand alone. A name that
        // fits completely is left as it is.
        if (fits < name.size())
            expected = name.substr(0, fits >= 3 ? fits - 3 : fits) + "...";
        EXPECT_EQ(editor.getText().toStdString(), expected) << "fitting start: " << fits;
        EXPECT_EQ(box->GetText(), name);
    }
}

// ------------------------------------------------------------------ parameter-bound

TEST_F(TextBoxFixture, DiscreteParameterWithAnOffset)
{
    struct Case
    {
        const char* entered;
        float value;
        bool notified;
    };
    // Eight values with an offset of 1 are shown as 1 to 8, and the parameter gets (shown - 1) /
    // 7. So 3 gives 2/7 and 8 gives 7/7 = 1. 12 is held at 8 and 0 at 1. The write asks for a
    // notification just in the cases where the entry had to be clamped.
    const Case cases[] = {
        {"8", 1.0f, false},   // the last value
        {"12", 1.0f, true},   // clamped to the last value
        {"0", 0.0f, true},    // below the first value
        {"3", 2.0f / 7.0f, false},
    };
    for (const Case& c : cases) {
        // A new parameter for each case, so that its list of writes starts empty.
        P(0) = Param{};
        P(0).nbValues = 8;
        auto box = Make(R"(<textbox param="p0" data-type="dec" discrete-offset="1" editable="1"/>)");
        EXPECT_EQ(box->GetText(), "1");  // the first value
        box->SetText(c.entered);
        // Exactly one write, made by SetText: creating the box and showing its first value write
        // nothing.
        ASSERT_EQ(P(0).writes.size(), 1u) << c.entered;
        EXPECT_FLOAT_EQ(P(0).writes.back(), c.value) << c.entered;
        EXPECT_EQ(P(0).notifies.back(), c.notified) << c.entered;
    }
    // Shown in hexadecimal.
    P(0) = Param{};
    P(0).nbValues = 8;
    auto hex = MakeBound(R"(<textbox param="p0" data-type="hex" discrete-offset="1"/>)");
    EXPECT_EQ(hex->GetText(), "0x1");
    // The value is set behind the box's back, so the update is called by hand. The full value
    // stands for index 7, and the offset makes it 8.
    P(0).value = 1.0f;
    hex->UpdateViewFromModel(0);
    EXPECT_EQ(hex->GetText(), "0x8");
}

TEST_F(TextBoxFixture, DataParameterBytes)
{
    struct Case
    {
        const char* type;
        int size;
        const char* entered;
        const char* bytes;
        const char* shownBack;
    };
    // Numbers are written with the lowest byte first: 258 is 1 * 256 + 2, hence 02 01. A block of
    // two bytes keeps the low two, and one of six is filled up with zeros. A string is written as
    // its characters and padded with zeros to the data size.
    const Case cases[] = {
        {"dec", 4, "258", "02 01 00 00", "258"},
        {"hex", 4, "0x1F", "1f 00 00 00", "0x1f"},
        {"dec", 2, "258", "02 01", "258"},     // cut to the data size
        {"dec", 6, "1", "01 00 00 00 00 00", "1"},
        {"string", 16, "Pad", "50 61 64 00 00 00 00 00 00 00 00 00 00 00 00 00", ""},
    };
    for (const Case& c : cases) {
        P(0) = Param{};
        P(0).dataSize = c.size;
        auto box = Make(std::string(R"(<textbox param="p0" editable="1" data-type=")") + c.type + "\"/>");
        box->SetText(c.entered);
        ASSERT_EQ(P(0).dataWrites.size(), 1u) << c.entered;
        EXPECT_EQ(Hex(P(0).dataWrites.back()), c.bytes) << c.type << " " << c.entered;
        // Unlike the discrete writes, these ask for a notification even when the entry was taken
        // as it is.
        EXPECT_TRUE(P(0).notifies.back());
        // An empty shownBack means that the text read back is not compared in that case.
        if (*c.shownBack != '\0') {
            EXPECT_EQ(box->GetText(), c.shownBack) << c.entered;
        }
    }
    // A data block shorter than four bytes reads as a number padded with zeros.
    P(0) = Param{};
    P(0).dataSize = 2;
    P(0).data = std::string("\x05\x01", 2);
    auto shorter = Make(R"(<textbox param="p0" data-type="dec"/>)");
    // The low byte comes first here too: 5 + 1 * 256 = 261.
    EXPECT_EQ(shorter->GetText(), "261");
}

TEST_F(TextBoxFixture, OneGestureFromTheFirstChangeToTheEndOfTheEdit)
{
    P(0).nbValues = 16;
    auto box = MakeBound(R"(<textbox param="p0" data-type="dec" editable="1"/>)");
    EXPECT_TRUE(P(0).journal.empty());  // showing the value writes nothing
    // The box already shows the parameter's value. Selecting it lets the 1 replace it, and the 2
    // then makes 12.
    box->GetEditor().selectAll();
    Type(box->GetEditor(), "1");
    Deliver();
    Type(box->GetEditor(), "2");
    Deliver();
    // Two values have been written by now, and the gesture is still open: it spans the whole edit
    // and not a single key.
    EXPECT_TRUE(box->IsInGesture());
    Press(box->GetEditor(), juce::KeyPress::returnKey);
    Deliver();
    EXPECT_FALSE(box->IsInGesture());
    // One begin and one end around both writes, so the edit counts as one change for whoever
    // follows the gestures.
    EXPECT_EQ(P(0).journal, (std::vector<std::string>{"begin", "set", "set", "end"}));
    // 16 values have the indices 0 to 15, and there is no offset, so 12 is stored as 12/15.
    EXPECT_FLOAT_EQ(P(0).value, 12.0f / 15.0f);
}

TEST_F(TextBoxFixture, ParameterErrors)
{
    P(0).nbValues = 4;
    // Neither discrete nor data, so there is nothing the box could read or write as a text.
    P(1).nbValues = 0;
    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {R"(<textbox param="p0"/>)", "box: TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\"."},
        {R"(<textbox param="p0" data-type="filename"/>)",
         "box: TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\"."},
        {R"(<textbox param="p1" data-type="dec"/>)", "box: TextBox parameter must be data or discrete."},
        {R"(<textbox param="p0" data-type="hex"/>)", "no error"},
    };
    // The errors come from making the box, and they start with the name Make gives it.
    for (const Case& c : cases)
        EXPECT_EQ(WidgetTest::ErrorOf([&] { Make(c.xml); }), c.message) << c.xml;
}

TEST_F(TextBoxFixture, TextUpdatedFollowsEveryParameterChange)
{
    P(0).nbValues = 4;
    auto box = MakeBound(R"(<textbox param="p0" data-type="dec"/>)");
    std::vector<std::string> heard;
    SignalSlotEntry entry;
    ASSERT_TRUE(box->GetSignal("TextUpdated", entry));
    // Connected after the box is made, so the text it shows at first is not among those heard.
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
        ->connect([&](const std::string& t) { heard.push_back(t); });
    // With four values 1/3 is index 1 and 1.0 is index 3. The second 1/3 changes nothing and must
    // still be heard, so the signal must not be made to depend on a changed text.
    for (float v : {1.0f / 3.0f, 1.0f / 3.0f, 1.0f}) {
        P(0).value = v;
        box->UpdateViewFromModel(0);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"1", "1", "3"}));  // changed or not
}

TEST_F(TextBoxFixture, CodeBoxColoursTheMarkup)
{
    CodeBox box("code", TextBoxAttributes{});
    box.setBounds(0, 0, 300, 40);
    // The colouring may change only how the markup looks. Both the box and its editor must give
    // back exactly the characters that were set.
    box.SetColouredCode(R"(<knob title="cut"/>)");
    EXPECT_EQ(box.GetText(), R"(<knob title="cut"/>)");
    EXPECT_EQ(box.GetEditor().getText(), R"(<knob title="cut"/>)");
    // Longer than the box: shown from its beginning.
    box.SetColouredCode(R"(<knob title="cut" x="10" y="10" w="60" h="30" predefined-style="a-long-style-name"/>)");
    // Two checks of the same rule: the caret is at the start, and the character at the left edge
    // is the first of the text, so the view has not scrolled to the end.
    EXPECT_EQ(box.GetEditor().getCaretPosition(), 0);
    EXPECT_EQ(box.GetEditor().getTextIndexAt(2, 20), 0);
}

// The parameter text display beside the boxes: a data parameter shows its
// content, up to the zeros it is padded with.
TEST_F(TextBoxFixture, ParamTextShowsADataParametersContent)
{
    // Eight characters and eight zeros fill the sixteen bytes. The zeros must not turn up in the
    // shown text.
    P(0).dataSize = 16;
    P(0).data = std::string("Warm Pad") + std::string(8, '\0');
    P(1).value = 0.25f;
    ParamTextDisplay data("data", &generator, 0);
    ParamTextDisplay value("value", &generator, 1);
    // No update has been called yet: the display reads its text when it is constructed.
    EXPECT_EQ(data.GetText(), "Warm Pad");
    EXPECT_EQ(value.GetText(), std::to_string(0.25f));  // the controller's value text
    // Shorter than the data size and without padding, so the end of the block also ends the text.
    P(0).data = "Bass";
    data.UpdateViewFromModel(0);
    EXPECT_EQ(data.GetText(), "Bass");
}

// The text of a data parameter is the one its controller gives.
TEST_F(TextBoxFixture, ParamTextShowsTheControllersTextOfTheData)
{
    P(0).dataSize = 16;
    P(0).data = std::string("Warm Pad") + std::string(8, '\0');
    // With a text of its own from the controller, the bytes are not what is shown.
    P(0).dataText = "Warm Pad (user)";
    ParamTextDisplay data("data", &generator, 0);
    EXPECT_EQ(data.GetText(), "Warm Pad (user)");
    // Only the controller's text changes while the bytes still say Warm Pad. The update therefore
    // has to ask the controller again and must not skip the work because the data is the same.
    P(0).dataText = "Bass (factory)";
    data.UpdateViewFromModel(0);
    EXPECT_EQ(data.GetText(), "Bass (factory)");
}

}  // namespace
}  // namespace SliderTest
