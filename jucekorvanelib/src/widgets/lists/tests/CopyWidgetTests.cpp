// The copy-block button and the copy icon built by the real builder over
// the parameter store and the real undo history: the copy menu through the
// injected menu runner, one undo step per copy, the block order, the icon's
// status, modes, tooltips and pulse on the driven timer, the copy selector
// driving real icons, and painted icons.
#include <gmock/gmock.h>

#include "ListTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/actions/CopySelector.h"
#include "jucekorvanelib/widgets/lists/CopyBlockComponent.h"
#include "jucekorvanelib/widgets/lists/CopyIcon.h"

namespace ListTest {
namespace {

using Korvane::JuceKorvaneLib::CopyBlockComponent;
using Korvane::JuceKorvaneLib::CopyIcon;
using Korvane::JuceKorvaneLib::CopySelector;
using Items = std::vector<std::pair<int, std::string>>;

// Four blocks of two parameters "B<block>a", "B<block>b" (ids 600 + 2 x block
// and the next); "Order" holds three bytes, "Plain" is no data.
class CopyBlockTest : public ListFixture
{
protected:
    // Gives the blocks different values, so that a copy can be told from no copy: block 1 holds
    // 0.1 and 0.2, block 2 holds 0.2 and 0.4. Tests that loop over several declarations call this
    // again by hand before each build.
    void SetUp() override
    {
        ListFixture::SetUp();
        for (int b = 0; b < 4; ++b) {
            store.Add(600 + 2 * b, "B" + std::to_string(b) + "a", 0.1f * static_cast<float>(b));
            store.Add(601 + 2 * b, "B" + std::to_string(b) + "b", 0.2f * static_cast<float>(b));
        }
        StoreParam& order = store.Add(610, "Order");
        order.data = true;
        // Three bytes fit a component of three blocks; the declaration test relies on this size
        // being too large for two.
        order.dataSize = 3;
        store.Add(611, "Plain");
    }
    // Builds a single copy button titled "CB" and connects the slots that do the copying and fill
    // the journal. Returns null when the component is not found, so callers assert on the result
    // before using it.
    CopyBlockComponent* Build(const std::string& attributes)
    {
        const bool ok = BuildStore("<copyblockcomp title=\"CB\" w=\"40\" h=\"20\" " + attributes + "/>", "");
        EXPECT_TRUE(ok) << Error();
        auto* cb = As<CopyBlockComponent>("CB");
        if (cb == nullptr)
            return nullptr;
        // What the description would connect: the copy of both parameters
        // of a block, watched from inside.
        WatchIntInt(*cb, "PerformCopyPaste", journal);
        DeclarativeUI::SignalSlotEntry entry;
        EXPECT_TRUE(cb->GetSignal("PerformCopyPaste", entry));
        // The entry holds a pointer to the signal, and the cast must name its exact type: another
        // signature throws. The slot captures this, so the fixture has to outlive any emission.
        boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue)->connect([this](int from, int to) {
            // Sampled inside the slot because the transaction is closed again by the time the
            // press returns.
            inTransaction = undo.IsInTransaction();
            // Both block numbers count from 0: for 1 and 2 the value of parameter 602 goes to 604
            // and that of 603 to 605.
            store.Write(600 + 2 * to, store[600 + 2 * from].value, true);
            store.Write(601 + 2 * to, store[601 + 2 * from].value, true);
        });
        EXPECT_TRUE(cb->GetSignal("CopyItemClickedVoid", entry));
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([this] {
            journal.push_back("CopyItemClickedVoid");
        });
        return cb;
    }
    // A press alone is enough: the menu runs inside mouseDown, so the choice has been handled when
    // this returns.
    void Press(CopyBlockComponent& cb) { cb.mouseDown(SliderTest::Mouse(cb, 5, 5)); }

    // The emitted signals in order, written as text such as "PerformCopyPaste(1,2)".
    std::vector<std::string> journal;
    bool inTransaction = false;
};

// Follows one copy from the menu to the history. The component has index 2 and the menu answers 3,
// both counted from 1, while the signal carries 1 and 2, counted from 0.
TEST_F(CopyBlockTest, TheMenuCopiesOneBlockOntoAnotherInOneUndoStep)
{
    CopyBlockComponent* cb = Build(R"(index="2" nb-blocks="4" block-name="Sequence" block-display-name="Seq")");
    ASSERT_NE(cb, nullptr);
    const int before = undo.GetTransactionCount();
    MenuRecorder menu(3);
    Press(*cb);
    ASSERT_EQ(menu.menus.size(), 1u);
    // The block's own position is left out and the others keep their numbers, so the ids skip 2.
    // The menu uses the display name, the transaction name further down the plain block name.
    EXPECT_EQ(menu.menus[0], (Items{{1, "Copy to Seq 1"}, {3, "Copy to Seq 3"}, {4, "Copy to Seq 4"}}));
    EXPECT_EQ(journal, (std::vector<std::string>{"PerformCopyPaste(1,2)", "CopyItemClickedVoid"}));
    EXPECT_TRUE(inTransaction);
    EXPECT_FALSE(undo.IsInTransaction());
    ASSERT_EQ(undo.GetTransactionCount(), before + 1);
    // Name 0 belongs to the initial state, so the newest transaction is found at the new count.
    EXPECT_EQ(undo.GetTransactionName(before + 1), "Copy Sequence 2 into Sequence 3");
    EXPECT_FLOAT_EQ(store[604].value, 0.1f);
    EXPECT_FLOAT_EQ(store[605].value, 0.2f);
    // One step takes both parameters back.
    undo.Undo();
    // These are the values SetUp gave block 2: 0.1 x 2 and 0.2 x 2.
    EXPECT_FLOAT_EQ(store[604].value, 0.2f);
    EXPECT_FLOAT_EQ(store[605].value, 0.4f);

    // Dismissed: nothing emitted, no transaction.
    journal.clear();
    menu.choice = 0;
    const int count = undo.GetTransactionCount();
    Press(*cb);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(undo.GetTransactionCount(), count);

    // Inside an open transaction the copy joins it and closes nothing.
    menu.choice = 1;
    undo.BeginTransaction("Outer", true);
    Press(*cb);
    EXPECT_EQ(journal.front(), "PerformCopyPaste(1,0)");
    EXPECT_TRUE(undo.IsInTransaction());
    undo.EndTransaction(false);
    // The step carries the outer name, which shows that the copy opened no transaction of its own.
    EXPECT_EQ(undo.GetTransactionName(undo.GetCurrentIndex()), "Outer");
}

// The copy's step is closed so that a change following at once still joins
// it: one undo takes both back; a change after the step window opens a step
// of its own.
TEST_F(CopyBlockTest, AChangeRightAfterTheCopyJoinsItsStep)
{
    int64_t now = 1'000'000'000;
    // The clock reads the local variable by reference, so time stands still until the test moves
    // it. It has to be taken out again before the variable goes out of scope.
    undo.SetClock([&now] { return now; });
    CopyBlockComponent* cb = Build(R"(index="1" nb-blocks="2" block-name="Lane")");
    ASSERT_NE(cb, nullptr);
    const int before = undo.GetTransactionCount();
    MenuRecorder menu(2);
    Press(*cb);
    ASSERT_EQ(undo.GetTransactionCount(), before + 1);
    // Parameter 611 is not part of the copied blocks, yet with the clock unmoved its change adds
    // no transaction.
    store.Write(611, 0.5f, true);
    EXPECT_EQ(undo.GetTransactionCount(), before + 1);
    // Ten step windows later the same kind of write counts as a new step.
    now += 10 * Korvane::WrapperLib::UndoSystem::kStepWindowNs;
    store.Write(611, 0.7f, true);
    EXPECT_EQ(undo.GetTransactionCount(), before + 2);
    undo.SetClock({});
}

// A preset manager that hands out its undo history as such, without the
// history's getter.
class HistoryOnlyPresetManager : public Korvane::JuceKorvaneLib::BasicPresetManager
{
public:
    // Keeps only a reference, so the history must outlive the manager.
    explicit HistoryOnlyPresetManager(IUndoSystem& undo) : mUndo(undo) {}
    IUndoSystem* GetUndoSystem() override { return &mUndo; }

private:
    IUndoSystem& mUndo;
};

// The copy's undo step is opened on the history the preset manager hands
// out, whether or not it also hands out a getter.
TEST_F(CopyBlockTest, TheCopyIsOneStepOfTheHistoryThePresetManagerHandsOut)
{
    HistoryOnlyPresetManager manager(undo);
    // Has to be in place before the component is built from the shared data. The manager lives on
    // the stack, so the fixture's own is put back at the end of the test.
    builder->GetShared().mPresetManager = &manager;
    CopyBlockComponent* cb = Build(R"(index="1" nb-blocks="2" block-name="Lane")");
    ASSERT_NE(cb, nullptr);
    const int before = undo.GetTransactionCount();
    MenuRecorder menu(2);
    Press(*cb);
    EXPECT_EQ(journal, (std::vector<std::string>{"PerformCopyPaste(0,1)", "CopyItemClickedVoid"}));
    EXPECT_TRUE(inTransaction);
    EXPECT_FALSE(undo.IsInTransaction());
    ASSERT_EQ(undo.GetTransactionCount(), before + 1);
    EXPECT_EQ(undo.GetTransactionName(before + 1), "Copy Lane 1 into Lane 2");
    builder->GetShared().mPresetManager = &presets;
}

// Checks where the label of a menu item comes from: letters, a list of index names or complete
// item texts. Each case leaves out the component's own block, whichever source is used.
TEST_F(CopyBlockTest, LabelsAndMenuTexts)
{
    struct Case
    {
        std::string attributes;
        Items items;
    };
    // Index names are separated by commas and empty ones are skipped, so "Intro,,Verse,Chorus"
    // gives the three names needed. Item texts are separated by semicolons and include one for the
    // component's own block, here "Here", which the menu does not show.
    const Case cases[] = {
        {R"(index="1" nb-blocks="3" block-name="Lane" use-letters="1")", {{2, "Copy to Lane B"}, {3, "Copy to Lane C"}}},
        {R"(index="3" nb-blocks="3" block-name="Part" index-names="Intro,,Verse,Chorus")",
         {{1, "Copy to Part Intro"}, {2, "Copy to Part Verse"}}},
        {R"(index="2" nb-blocks="3" block-name="Slot" menu-item-names="To the first;Here;To the last")",
         {{1, "To the first"}, {3, "To the last"}}},
    };
    for (const Case& c : cases) {
        // Starts from a fresh fixture, since every case builds a component with the same title.
        SetUp();
        CopyBlockComponent* cb = Build(c.attributes);
        ASSERT_NE(cb, nullptr) << c.attributes;
        MenuRecorder menu;
        Press(*cb);
        ASSERT_EQ(menu.menus.size(), 1u);
        EXPECT_EQ(menu.menus[0], c.items) << c.attributes;
    }
    // Letters run A..Z; a 27th block is "0".
    SetUp();
    CopyBlockComponent* cb = Build(R"(index="1" nb-blocks="27" block-name="B" use-letters="1")");
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->GetIndexLabel(1), "A");
    EXPECT_EQ(cb->GetIndexLabel(26), "Z");
    EXPECT_EQ(cb->GetIndexLabel(27), "0");
    // The menu texts can be replaced through the slot made on first request.
    ASSERT_TRUE(cb->RegisterSlotImpl("SetMenuItemNames"));
    std::string names;
    // The text ends with a semicolon, and this closing separator does not count as a 28th name.
    for (int i = 1; i <= 27; ++i)
        names += "N" + std::to_string(i) + ";";
    ASSERT_TRUE(cb->Invoke<void(const std::string&)>("SetMenuItemNames", names));
    // Makes the last block the component's own, so 26 items remain and the last of them is number
    // 26.
    ASSERT_TRUE(cb->Invoke<void(int)>("SetIndex", 27));
    MenuRecorder menu;
    Press(*cb);
    ASSERT_EQ(menu.menus[0].size(), 26u);
    EXPECT_EQ(menu.menus[0].back(), (std::pair<int, std::string>{26, "N26"}));
}

// Byte n of the order holds the block at position n. The menu offers positions, while the signal
// and the transaction name use blocks, so the two differ as soon as the order is no longer 0, 1,
// 2.
TEST_F(CopyBlockTest, TheOrderParameterMapsPositionsToBlocks)
{
    CopyBlockComponent* cb = Build(R"(param="Order" index="1" nb-blocks="3" block-name="Sequence" block-display-name="Seq")");
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->GetOrder(), (std::vector<uint8_t>{0, 1, 2}));
    // The length is given because the bytes contain a zero, which would end a plain C string.
    // Position 1 now holds block 2, position 2 block 0 and position 3 block 1.
    store.WriteBytes(610, std::string("\x02\x00\x01", 3), true);
    EXPECT_EQ(cb->GetOrder(), (std::vector<uint8_t>{2, 0, 1}));
    // Block 0 sits at position 2: the menu leaves that position out; position
    // 1 is block 2.
    MenuRecorder menu(1);
    Press(*cb);
    EXPECT_EQ(menu.menus[0], (Items{{1, "Copy to Seq 1"}, {3, "Copy to Seq 3"}}));
    // The component is block 0 and the choice is position 1, which holds block 2. The name counts
    // the same blocks from 1, hence Sequence 1 and Sequence 3.
    EXPECT_EQ(journal.front(), "PerformCopyPaste(0,2)");
    EXPECT_EQ(undo.GetTransactionName(undo.GetCurrentIndex()), "Copy Sequence 1 into Sequence 3");

    // A short order has no block for position 3: the choice is ignored.
    store.WriteBytes(610, std::string("\x01", 1), true);
    journal.clear();
    const int count = undo.GetTransactionCount();
    // The order now has one byte, so position 3 is still offered but leads to no block.
    menu.choice = 3;
    Press(*cb);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(undo.GetTransactionCount(), count);
    // This block is not in the order: every other position is offered.
    EXPECT_EQ(menu.menus.back(), (Items{{2, "Copy to Seq 2"}, {3, "Copy to Seq 3"}}));
}

// Goes through declarations the builder must refuse and looks for the reason in the message. It
// calls BuildStore directly because Build expects success.
TEST_F(CopyBlockTest, DeclarationErrors)
{
    struct Case
    {
        std::string attributes;
        std::string error;
    };
    // The counts clash on purpose: two index names or item texts for three blocks, and three bytes
    // of order data for two blocks.
    const Case cases[] = {
        {R"(index="1" nb-blocks="3" block-name="P" index-names="a,b")",
         "CopyBlockComponent: index names must contain as many indexes as the number of blocks"},
        {R"(param="Plain" index="1" nb-blocks="3" block-name="P")", "CopyBlockComponent: parameter should be a data."},
        {R"(param="Order" index="1" nb-blocks="2" block-name="P")",
         "CopyBlockComponent: parameter data size > number of slot. Should be 2 bytes."},
        {R"(index="1" nb-blocks="3" block-name="P" menu-item-names="a;b")",
         "The number of item names (2) must be the same than the number of block (3)"},
        {R"(nb-blocks="3" block-name="P")", "Attribute (index) required not defined"},
        {R"(index="1" nb-blocks="3" block-name="P" left-click-only="1" right-click-only="1")",
         "Does not support both left-click-only and right-click-only used together."},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_FALSE(BuildStore("<copyblockcomp title=\"CB\" " + c.attributes + "/>", "")) << c.attributes;
        EXPECT_THAT(Message(), ::testing::HasSubstr(c.error));
    }
}

TEST_F(CopyBlockTest, TheButtonWearsItsStateImagesAndAMomentaryOneIsOnWhileItsMenuIsOpen)
{
    constexpr uint32_t kOn = 0xFFE08020;
    constexpr uint32_t kOff = 0xFF404040;
    // Writes a small image of one flat colour, so that a single painted pixel tells which state
    // image is shown. The files must exist before the component that loads them is built.
    const auto write = [&](const std::string& name, uint32_t colour) {
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        image.clear(image.getBounds(), juce::Colour(colour));
        juce::FileOutputStream out(juce::File(folder->Path(name)));
        juce::PNGImageFormat().writeImageToStream(image, out);
    };
    write("copyOn.png", kOn);
    write("copyOff.png", kOff);
    CopyBlockComponent* cb = Build(R"(index="1" nb-blocks="2" block-name="Lane" text="Copy" text-color="0xFFFFFFFF" )"
                                   R"(monostable="1" no-hover-img="1" img-path=")" +
                                   folder->Path("copy") + "\"");
    ASSERT_NE(cb, nullptr);
    EXPECT_FALSE(cb->IsToggleMode());
    // The declared path is only a prefix: "copy" leads to the file copyOn.png for the on state.
    EXPECT_EQ(cb->GetImagePath("img-on"), folder->Path("copyOn.png"));
    EXPECT_EQ(WidgetTest::Pixel(Paint(*cb, "copyblock_off"), 2, 2), kOff);

    bool onWhileOpen = false;
    uint32_t pixelWhileOpen = 0;
    {
        // The runner is called while the menu counts as open, so the on state is read and painted
        // inside it and checked after the press. Returning 2 picks the second block, which gives
        // the copy from 0 to 1.
        const DeclarativeUI::ScopedMenuRunner runner([&](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
            onWhileOpen = cb->GetToggleState();
            pixelWhileOpen = WidgetTest::Pixel(Paint(*cb, "copyblock_menu_open"), 2, 2);
            return 2;
        });
        Press(*cb);
    }
    EXPECT_TRUE(onWhileOpen);
    EXPECT_EQ(pixelWhileOpen, kOn);
    EXPECT_EQ(journal.front(), "PerformCopyPaste(0,1)");
    // The menu took the release: the button is off again.
    EXPECT_FALSE(cb->GetToggleState());
    EXPECT_EQ(WidgetTest::Pixel(Paint(*cb, "copyblock_after_copy"), 2, 2), kOff);
}

// ------------------------------------------------------------------ copy icon

constexpr uint32_t kGlyph = 0xFF909090;
constexpr uint32_t kSelectedGlyph = 0xFF40A0FF;
constexpr uint32_t kActiveGlyph = 0xFFFFFFFF;
constexpr uint32_t kCircle = 0xFF303030;
constexpr uint32_t kHoverCircle = 0xFF505050;

// Apart from the active circle, these colours repeat the constants above, and both places must
// change together. The active circle has no constant because icons show it darkened.
const char* const kIconLook = "default-color=\"0xFF909090\" selected-color=\"0xFF40A0FF\" active-color=\"0xFFFFFFFF\" "
                              "default-circle-color=\"0xFF303030\" active-circle-color=\"0xFF8040C0\" "
                              "hover-color=\"0xFF505050\" hover=\"1\" text=\"+\"";

// Builds icons next to the parameters a copy selector needs: 400 for the copy index and 401 to 403
// for the selections. The helpers read the colours the icons have applied, so tests see what would
// be painted.
class CopyIconTest : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        store.Add(400, "CopyIdx").items = {"0", "1", "2", "3"};
        for (int i = 1; i <= 3; ++i)
            store.Add(400 + i, "Sel" + std::to_string(i));
    }
    // Three icons "I1".."I3" (indexes 1..3), with the given extra attributes.
    bool BuildIcons(const std::string& attributes, const std::string& actions = {})
    {
        std::string xml;
        // Icons are 40 wide and stand side by side at x 0, 40 and 80, with indexes counted from 1.
        for (int i = 1; i <= 3; ++i)
            xml += "<copyicon title=\"I" + std::to_string(i) + "\" index=\"" + std::to_string(i) + "\" x=\"" +
                   std::to_string(40 * (i - 1)) + "\" w=\"40\" h=\"40\" " + kIconLook + " " + attributes + "/>";
        return BuildStore(xml, actions);
    }
    CopyIcon* Icon(int i) { return As<CopyIcon>("I" + std::to_string(i)); }
    uint32_t Glyph(int i) { return Icon(i)->GetTextDrawable().GetTextColour().getARGB(); }
    uint32_t Circle(int i) { return Icon(i)->GetCircleColour().getARGB(); }
};

// Statuses are addressed by item, counted from 0, so the icon with index 3 answers to item 2. The
// test takes one icon through copy mode, paste mode and back.
TEST_F(CopyIconTest, StatusShowOnCopyAndTheTooltipsOfBothModes)
{
    ASSERT_TRUE(BuildIcons(R"(show-on-copy="1" tooltip-copy="Copy" tooltip-paste="Paste here")")) << Error();
    CopyIcon* icon = Icon(3);
    ASSERT_NE(icon, nullptr);
    // Hidden by hand first, so that its return can only come from the status change.
    icon->setVisible(false);
    EXPECT_EQ(icon->GetTooltipText(), "Copy");

    // Only the status of item 2 (index 3) counts.
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 1, 3));
    EXPECT_EQ(icon->GetStatus(), 0);
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 2, 3));
    EXPECT_EQ(icon->GetStatus(), 3);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(Glyph(3), kActiveGlyph);
    // "active-circle-color" 128, 64, 192 darkened by 1.3.
    EXPECT_EQ(Circle(3), 0xFF623193u);
    // In copy mode, leaving status 3 hides an icon that is declared with show-on-copy.
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 2, 1));
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(Glyph(3), kSelectedGlyph);

    // In paste mode the icon being copied offers to cancel, and leaving its
    // active state keeps it shown.
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 2, 3));
    icon->SetPasteMode(true);
    // Icon 1 still has status 0, so in the same mode it offers the paste text, while icon 3 with
    // status 3 offers to cancel.
    Icon(1)->SetPasteMode(true);
    EXPECT_EQ(icon->GetTooltipText(), "Cancel Copy/Paste");
    EXPECT_EQ(Icon(1)->GetTooltipText(), "Paste here");
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 2, 0));
    EXPECT_TRUE(icon->isVisible());
    // Back to copy mode: status 0, its colours, the copy tooltip.
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 2, 3));
    // Leaving paste mode resets the status without a further UpdateStatus; the checks below depend
    // on this.
    icon->SetPasteMode(false);
    EXPECT_EQ(icon->GetCopyMode(), 0);
    EXPECT_EQ(icon->GetStatus(), 0);
    EXPECT_EQ(Glyph(3), kGlyph);
    EXPECT_EQ(Circle(3), kCircle);
    EXPECT_EQ(icon->GetTooltipText(), "Copy");

    // The hover colour while the mouse is over it.
    icon->mouseEnter(SliderTest::Mouse(*icon, 5, 5));
    EXPECT_EQ(Circle(3), kHoverCircle);
    // The position 50 lies outside the icon, which is 40 wide.
    icon->mouseExit(SliderTest::Mouse(*icon, 50, 5));
    EXPECT_EQ(Circle(3), kCircle);
}

// With one tooltip missing, a mode change leaves the status at 3 and the tooltip empty. The last
// check divides the channels by 1.3 and drops the fraction: 255 becomes 196 (C4) and 128 becomes
// 98 (62).
TEST_F(CopyIconTest, WithoutBothTooltipsTheModeChangesAlone)
{
    ASSERT_TRUE(BuildIcons(R"(tooltip-copy="Copy")")) << Error();
    CopyIcon* icon = Icon(2);
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 1, 3));
    icon->SetPasteMode(true);
    EXPECT_EQ(icon->GetCopyMode(), 1);
    icon->SetPasteMode(false);
    EXPECT_EQ(icon->GetCopyMode(), 0);
    EXPECT_EQ(icon->GetStatus(), 3);
    EXPECT_EQ(icon->GetTooltipText(), "");
    // Darkening keeps the alpha.
    EXPECT_EQ(CopyIcon::Darkened(juce::Colour(0x80FF8000)).getARGB(), 0x80C46200u);
}

// Drives the timer callback by hand, so no real time has to pass, and records the glyph colour
// after each tick.
TEST_F(CopyIconTest, APulseRunsThreeCyclesToTheActiveColoursAndEndsOnTheCurrentOnes)
{
    ASSERT_TRUE(BuildIcons("")) << Error();
    // A tick without a pulse only stops the timer.
    ASSERT_TRUE(Icon(2)->Invoke<void(int, int)>("UpdateStatus", 1, 1));
    Icon(2)->startTimer(20);
    Icon(2)->timerCallback();
    EXPECT_FALSE(Icon(2)->isTimerRunning());
    EXPECT_EQ(Glyph(2), kSelectedGlyph);

    CopyIcon* icon = Icon(1);
    ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", 0, 3));
    icon->StartHighlight();
    EXPECT_TRUE(icon->isTimerRunning());
    EXPECT_EQ(icon->getTimerInterval(), 20);
    std::vector<uint32_t> glyphs;
    int ticks = 0;
    // The limit of 200 ends the loop if the pulse does not stop by itself.
    while (icon->isTimerRunning() && ticks < 200) {
        icon->timerCallback();
        glyphs.push_back(Glyph(1));
        ++ticks;
    }
    // Three cycles of 26 ticks (x from 0 to 1 in steps of 0.04), from the
    // selected glyph colour to the active one.
    ASSERT_EQ(ticks, 78);
    // A cycle takes 26 ticks because both ends, 0 and 1, are included. Tick 25 therefore reaches
    // the active colour, tick 26 starts again, and tick 12 stands at 12 x 0.04 = 0.48.
    EXPECT_EQ(glyphs[0], kSelectedGlyph);
    EXPECT_EQ(glyphs[25], kActiveGlyph);
    EXPECT_EQ(glyphs[26], kSelectedGlyph);
    EXPECT_EQ(glyphs[12], CopyIcon::Interpolated(juce::Colour(kSelectedGlyph), juce::Colour(kActiveGlyph), 0.48f).getARGB());
    EXPECT_EQ(Glyph(1), icon->GetCurrentColour().getARGB());
    EXPECT_EQ(Circle(1), icon->GetCurrentCircleColour().getARGB());
}

// Runs a whole copy with real clicks: the first picks the source, the second the destination, and
// PasteDone ends it. The transaction stays open between the second click and PasteDone.
TEST_F(CopyIconTest, TheCopySelectorSwitchesRealIconsBetweenCopyAndPaste)
{
    ASSERT_TRUE(BuildIcons(R"(tooltip-copy="Copy" tooltip-paste="Paste")",
                           "<copyselector title=\"CS\" nb-components=\"3\" transaction_name=\"Copy to @\">"
                           "<multiple_params param=\"CopyIdx\"/><multiple_params param=\"Sel1\"/>"
                           "<multiple_params param=\"Sel2\"/><multiple_params param=\"Sel3\"/>"
                           "<component name=\"I1\"/><component name=\"I2\"/><component name=\"I3\"/></copyselector>"))
        << Error();
    auto* cs = Action<CopySelector>("CS");
    ASSERT_NE(cs, nullptr);
    // Status 3 is the one for which an icon in paste mode shows the cancel text checked below.
    ASSERT_TRUE(Icon(2)->Invoke<void(int, int)>("UpdateStatus", 1, 3));
    // A real click on icon 2: the source; every icon pastes now.
    Icon(2)->mouseDown(SliderTest::Mouse(*Icon(2), 5, 5));
    Icon(2)->mouseUp(SliderTest::Mouse(*Icon(2), 5, 5));
    EXPECT_EQ(cs->GetState(), 1);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Icon(i)->GetCopyMode(), 1) << i;
    EXPECT_EQ(Icon(2)->GetTooltipText(), "Cancel Copy/Paste");
    EXPECT_EQ(Icon(3)->GetTooltipText(), "Paste");
    EXPECT_TRUE(Icon(2)->IsPulsing());
    EXPECT_TRUE(Icon(2)->isTimerRunning());

    Icon(3)->mouseDown(SliderTest::Mouse(*Icon(3), 5, 5));
    Icon(3)->mouseUp(SliderTest::Mouse(*Icon(3), 5, 5));
    EXPECT_TRUE(undo.IsInTransaction());
    ASSERT_TRUE(Invoke<void()>(*cs, "PasteDone"));
    EXPECT_FALSE(undo.IsInTransaction());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Icon(i)->GetCopyMode(), 0) << i;
        // Icon 2 was at status 3; returning to copy mode has reset it, since both tooltips are
        // declared here.
        EXPECT_EQ(Icon(i)->GetStatus(), 0) << i;
        EXPECT_EQ(Icon(i)->GetTooltipText(), "Copy") << i;
    }
    EXPECT_TRUE(Icon(3)->isTimerRunning());  // the destination pulses
}

TEST_F(CopyIconTest, IconsPaintTheirCircleInTheColourOfTheirStatus)
{
    // The icons share one parent, so a single painted image shows the four statuses side by side.
    ASSERT_TRUE(BuildStore("<smartcomponent title=\"Row\" w=\"160\" h=\"40\">"
                           "<copyicon title=\"J0\" index=\"1\" w=\"40\" h=\"40\" " + std::string(kIconLook) + "/>"
                           "<copyicon title=\"J1\" index=\"2\" x=\"40\" w=\"40\" h=\"40\" " + kIconLook + "/>"
                           "<copyicon title=\"J2\" index=\"3\" x=\"80\" w=\"40\" h=\"40\" " + kIconLook + "/>"
                           "<copyicon title=\"J3\" index=\"4\" x=\"120\" w=\"40\" h=\"40\" " + kIconLook + "/>"
                           "</smartcomponent>",
                           ""))
        << Error();
    for (int i = 0; i < 4; ++i) {
        auto* icon = As<CopyIcon>("J" + std::to_string(i));
        ASSERT_NE(icon, nullptr);
        // Icon i has index i + 1 and so answers to item i; it is given the status of the same
        // number.
        ASSERT_TRUE(icon->Invoke<void(int, int)>("UpdateStatus", i, i));
    }
    const juce::Image image = Paint(*Comp("Row"), "copyicon_states");
    // Statuses 1 and 3 both show the darkened active circle: 128, 64 and 192 divided by 1.3 give
    // 98, 49 and 147, which is 62, 31 and 93 in hex. Status 2 shows the hover colour without a
    // mouse.
    const uint32_t circles[] = {kCircle, 0xFF623193u, kHoverCircle, 0xFF623193u};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Inside the circle beside the glyph, and outside it in the corner.
        EXPECT_EQ(WidgetTest::Pixel(image, 40 * i + 9, 20), circles[i]);
        // The corner must stay fully transparent, which shows that the icon paints a circle and
        // does not fill its bounds.
        EXPECT_EQ(juce::Colour(WidgetTest::Pixel(image, 40 * i + 2, 2)).getAlpha(), 0);
    }
}

}  // namespace
}  // namespace ListTest
