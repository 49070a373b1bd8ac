// The reorderable slots over the slider tests' recording controllers: the
// order record read and written, invalid records replaced, moves by drags
// over the slots and the picture they drag, the position parameters and the
// build errors.
#include "EnvelopeWidgetTestSupport.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/routing/DraggableSlotContainer.h"

namespace RoutingTest::Slots {
namespace {

using namespace EnvelopeWidgetTest;
using Korvane::JuceKorvaneLib::DraggableSlot;
using Korvane::JuceKorvaneLib::DraggableSlotContainer;

// Each test builds its own container through Make, over the parameters P gives by id. A second
// Make in the same test replaces the container but keeps working on the same parameters, so tests
// that loop clear the recorded writes they are about to count.
class SlotTest : public EnvelopeFixture
{
protected:
    // The order record is parameter 10 and the position of slot i is parameter 11 + i, so three
    // slots use 11, 12 and 13.
    static constexpr int kOrder = 10;
    static constexpr int kFirstPosition = 11;

    // A container of `count` slots (slot indices 0 ..), 100 x 40 each, over
    // the order record and, with positions, one position parameter a slot.
    void Make(int count, bool positions, const std::string& order)
    {
        // The record size has to be set before the container is built: its constructor refuses a
        // record whose size differs from the number of slots.
        P(kOrder).dataSize = count;
        P(kOrder).data = order;
        std::vector<int> ids{kOrder};
        // The constructor also refuses a position parameter whose number of discrete values is not
        // the slot count, hence nbValues is set here and not later.
        if (positions)
            for (int i = 0; i < count; ++i) {
                ids.push_back(kFirstPosition + i);
                P(kFirstPosition + i).nbValues = count;
            }
        container = std::make_unique<DraggableSlotContainer>("c", &generator, ids, static_cast<uint64_t>(count), true);
        container->setBounds(0, 0, 100 * count, 40);
        // Laid out off screen, as in a hidden panel of the editor.
        container->SetIgnoreOwnVisibleState(true);
        // The slots all start at x = 0, so the places a test sees afterwards come from the order
        // record and not from these bounds.
        for (int i = 0; i < count; ++i) {
            auto* slot = new DraggableSlot("s" + std::to_string(i), static_cast<uint8_t>(i), {}, nullptr);
            slot->setBounds(0, 0, 100, 40);
            slot->setVisible(true);
            container->AddSmartChild(slot);
        }
        // The loading calls come after the loop because the slots must already be children when
        // the container finishes its setup.
        container->UpdateAfterChildrenLoading();
        container->InitAfterAllGUILoaded();
    }
    // The slot indices read from left to right. Slots at x = 100, 200 and 0 for indices 0, 1 and 2
    // give {2, 0, 1}. Slots with equal x are sorted by index, so a container that was never laid
    // out would read as the identity order.
    std::vector<int> Shown() const
    {
        std::vector<std::pair<int, int>> byX;
        for (DraggableSlot* s : container->GetSlots())
            byX.emplace_back(s->getX(), s->GetSlotIndex());
        std::sort(byX.begin(), byX.end());
        std::vector<int> out;
        for (const auto& [x, index] : byX)
            out.push_back(index);
        return out;
    }
    // Looks a slot up by its fixed index, not by its present place, and gives nullptr for an index
    // no slot has. The tests use the result unchecked, so they must ask for indices below the
    // count given to Make.
    DraggableSlot* Slot(int index) const
    {
        for (DraggableSlot* s : container->GetSlots())
            if (s->GetSlotIndex() == index)
                return s;
        return nullptr;
    }
    // Builds a record byte by byte, which keeps the zero bytes; a string made from a plain literal
    // would end at the first one.
    static std::string Bytes(std::initializer_list<int> b)
    {
        std::string out;
        for (int v : b)
            out.push_back(static_cast<char>(v));
        return out;
    }

    std::unique_ptr<DraggableSlotContainer> container;
};

// Byte p of the record names the slot shown at place p, and that slot's position parameter becomes
// p / (count - 1). With {2, 0, 1}, slot 2 gets 0 / 2, slot 0 gets 1 / 2 and slot 1 gets 2 / 2.
TEST_F(SlotTest, TheRecordOrdersTheSlotsAndSetsTheirPositions)
{
    Make(3, true, Bytes({0, 1, 2}));
    P(kOrder).data = Bytes({2, 0, 1});
    container->UpdateViewFromModel(kOrder);
    EXPECT_EQ(Shown(), (std::vector<int>{2, 0, 1}));
    EXPECT_FLOAT_EQ(P(kFirstPosition + 2).value, 0.0f);
    EXPECT_FLOAT_EQ(P(kFirstPosition + 0).value, 0.5f);
    EXPECT_FLOAT_EQ(P(kFirstPosition + 1).value, 1.0f);
    // The whole list is compared, so a second write of this position, or one that notifies, fails
    // the test.
    EXPECT_EQ(P(kFirstPosition + 1).notifies, (std::vector<bool>{false}));
    EXPECT_EQ(container->GetOrder(), (std::vector<uint8_t>{2, 0, 1}));
}

// Repeated slots, slots beyond the count and a record shorter than the
// slots (a preset of fewer slots) are replaced by the identity order, and
// the slots stay where they are.
TEST_F(SlotTest, AnInvalidRecordIsReplacedByTheIdentityOrder)
{
    // The last two records are proper orders of two slots; they are refused for their length
    // alone.
    for (const std::string& bad : {Bytes({0, 0, 1}), Bytes({0, 3, 1}), Bytes({0, 1}), Bytes({1, 0})}) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(bad.begin(), bad.end())));
        Make(3, true, Bytes({0, 1, 2}));
        // A valid order other than the identity is shown first. Otherwise slots that stayed where
        // they were could not be told from slots laid out by the replacement record.
        P(kOrder).data = Bytes({1, 2, 0});
        container->UpdateViewFromModel(kOrder);
        ASSERT_EQ(Shown(), (std::vector<int>{1, 2, 0}));
        P(kOrder).data = bad;
        // Cleared so that the check at the end sees only the writes the bad record caused.
        P(kFirstPosition).writes.clear();
        container->UpdateViewFromModel(kOrder);
        ASSERT_FALSE(P(kOrder).dataWrites.empty());
        EXPECT_EQ(P(kOrder).dataWrites.back(), Bytes({0, 1, 2}));
        EXPECT_FALSE(P(kOrder).notifies.back());
        // Record and view differ on purpose here: the record is now the identity, while the slots
        // keep {1, 2, 0} and no position is written.
        EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 0}));
        EXPECT_TRUE(P(kFirstPosition).writes.empty());
    }
}

// Entering a slot is enough to move the dragged one, with no drop needed. Moving to the right
// places it after the slot entered, moving to the left places it before, and the slots in between
// shift by one.
TEST_F(SlotTest, DraggingOverASlotMovesTheDraggedOneBesideIt)
{
    struct Case
    {
        int dragged, over;
        std::vector<int> after;
    };
    const Case cases[] = {
        {0, 1, {1, 0, 2, 3}},  // over the next one: after it
        {2, 1, {0, 2, 1, 3}},  // over the previous one: before it
        {0, 3, {1, 2, 3, 0}},
        {3, 0, {3, 0, 1, 2}},
        {1, 1, {0, 1, 2, 3}},  // over itself: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.after));
        // Each case starts again from the identity order, and the writes made while building are
        // dropped so that only the move's own write is counted.
        Make(4, true, Bytes({0, 1, 2, 3}));
        P(kOrder).dataWrites.clear();
        // The mouse position is left at the origin in every case, so the side on which the slot
        // lands follows from the order of the two slots, not from where the mouse is.
        juce::DragAndDropTarget::SourceDetails details(juce::var(), Slot(c.dragged), {});
        ASSERT_TRUE(Slot(c.over)->isInterestedInDragSource(details));
        Slot(c.over)->itemDragEnter(details);
        EXPECT_EQ(Shown(), c.after);
        // Entering itself must write nothing at all, not even the same order again.
        if (c.dragged == c.over) {
            EXPECT_TRUE(P(kOrder).dataWrites.empty());
            continue;
        }
        std::string record;
        for (int v : c.after)
            record.push_back(static_cast<char>(v));
        // One move gives one write of the whole record. For {1, 0, 2, 3} the positions are then 0
        // for slot 1, 1/3 for slot 0, 2/3 for slot 2 and 1 for slot 3.
        ASSERT_EQ(P(kOrder).dataWrites.size(), 1u);
        EXPECT_EQ(P(kOrder).dataWrites.back(), record);
        for (std::size_t p = 0; p < c.after.size(); ++p)
            EXPECT_FLOAT_EQ(P(kFirstPosition + c.after[p]).value, static_cast<float>(p) / 3.0f);
    }
}

// With one slot the divisor count - 1 is zero, so this position needs its own rule. The value
// starts at 0.7 so that reading 0 proves it was written.
TEST_F(SlotTest, OneSlotGivesPositionZero)
{
    Make(1, true, Bytes({0}));
    P(kFirstPosition).value = 0.7f;
    container->UpdateViewFromModel(kOrder);
    EXPECT_FLOAT_EQ(P(kFirstPosition).value, 0.0f);
}

TEST_F(SlotTest, TheBuildChecksTheParameters)
{
    // The record is good for four slots, 20 and 21 are good position parameters for four, and 22
    // has one value too few.
    P(kOrder).dataSize = 4;
    P(20).nbValues = 4;
    P(21).nbValues = 4;
    P(22).nbValues = 3;
    auto build = [&](std::vector<int> ids, uint64_t slots) {
        return Message([&] { DraggableSlotContainer c("c", &generator, ids, slots, true); });
    };
    EXPECT_EQ(build({}, 4), "DraggableSlotContainer: missing mandatory parameter (processing order).");
    EXPECT_EQ(build({20}, 4), "DraggableSlotContainer: the first parameter must be a data (processing order).");
    EXPECT_EQ(build({kOrder}, 3), "DraggableSlotContainer: data size > number of slot. Should be 3 bytes.");
    // The count in the message, 2, includes the order parameter; four slots with positions need
    // five ids.
    EXPECT_EQ(build({kOrder, 20}, 4),
              "DraggableSlotContainer: the number of slot defined in the xml attribute (4) is different than the "
              "number of parameters( 2).");
    EXPECT_EQ(build({kOrder, 20, 21, 22, 20}, 4), "DraggableSlotContainer: wrong discrete value nb for part size.");
    // The same id may stand for several slots, and the next line shows that the positions may be
    // left out altogether.
    EXPECT_EQ(build({kOrder, 20, 21, 20, 21}, 4), "no error");
    EXPECT_EQ(build({kOrder}, 4), "no error");
}

TEST_F(SlotTest, AHandleThatNamesNoComponentFailsTheLoading)
{
    Make(2, false, Bytes({0, 1}));
    auto* handle = new DeclarativeUI::SmartComponent("h");
    handle->setBounds(0, 0, 10, 10);
    Slot(0)->AddSmartChild(handle);
    // The constructor only keeps the handle names. They are looked up in
    // UpdateAfterChildrenLoading, so the list is empty here and the unknown name below throws only
    // in that call.
    DraggableSlot withHandle("w", 0, {"h"}, nullptr);
    EXPECT_TRUE(withHandle.GetHandles().empty());
    EXPECT_EQ(Message([&] {
                  DraggableSlot missing("m", 0, {"nowhere"}, nullptr);
                  missing.UpdateAfterChildrenLoading();
              }),
              "[DraggableSlot] component nowhere not found");
}

}  // namespace
}  // namespace RoutingTest::Slots

namespace RoutingTest::Slots {
namespace {

// The container's side of a drag: the dragged slot hides and every slot
// paints its snapshot until the end, which announces the new position.
TEST_F(SlotTest, ADragHidesTheSlotAndAnnouncesItsNewPosition)
{
    Make(3, false, Bytes({0, 1, 2}));
    std::vector<int> positions;
    boost::signals2::signal<void(int)>* signal = nullptr;
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(container->GetSignal(DraggableSlotContainer::kIndexChangedSignal, entry));
    // The entry holds a pointer to the signal, and any_cast throws unless the type asked for is
    // exactly the one stored, so the signature void(int) is part of what is tested.
    signal = boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue);
    signal->connect([&](int p) { positions.push_back(p); });
    juce::DragAndDropTarget::SourceDetails details(juce::var(), Slot(0), {});
    container->dragOperationStarted(details);
    EXPECT_FALSE(Slot(0)->isVisible());
    for (DraggableSlot* s : container->GetSlots())
        EXPECT_TRUE(s->IsDrawnFromSnapshot());
    // Slot 0 enters slot 2 from the left and lands after it, giving {1, 2, 0}; its new place, 2,
    // is the single value announced.
    Slot(2)->itemDragEnter(details);
    container->dragOperationEnded(details);
    EXPECT_TRUE(Slot(0)->isVisible());
    EXPECT_EQ(positions, (std::vector<int>{2}));
    for (DraggableSlot* s : container->GetSlots())
        EXPECT_FALSE(s->IsDrawnFromSnapshot());
    // Another component's drag is not the container's.
    DeclarativeUI::SmartComponent other("other");
    // A component that is not one of the slots is refused as a drag source, and the end of its
    // drag must not announce a position.
    juce::DragAndDropTarget::SourceDetails foreign(juce::var(), &other, {});
    EXPECT_FALSE(Slot(1)->isInterestedInDragSource(foreign));
    container->dragOperationEnded(foreign);
    EXPECT_EQ(positions.size(), 1u);
}

}  // namespace
}  // namespace RoutingTest::Slots

namespace RoutingTest::Slots {
namespace {

// A slot with drag handles is dragged by them only; a slot without is
// dragged by its body; a release ends the drag either way.
TEST_F(SlotTest, HandlesTakeTheDragFromTheBody)
{
    // Without handles the slot's own mouseDrag starts the drag and sets the hand cursor, and
    // mouseUp undoes both.
    Make(2, false, Bytes({0, 1}));
    DraggableSlot* plain = Slot(1);
    plain->mouseDrag(Mouse(*plain, 20, 20));
    EXPECT_TRUE(plain->IsDragging());
    EXPECT_EQ(plain->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
    plain->mouseUp(Mouse(*plain, 20, 20));
    EXPECT_FALSE(plain->IsDragging());
    EXPECT_EQ(plain->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));

    SShared context([](const std::string&) -> std::pair<int32_t, bool> { return {-1, false}; });
    // The grip and the context are declared before the slot that refers to them, so they are
    // destroyed after it.
    DeclarativeUI::SmartComponent grip("grip");
    context.mComponents["grip"] = &grip;
    DraggableSlot handled("h", 5, {"grip"}, &context);
    // This slot is not a child of the container, so it has to be told which container its drags go
    // through.
    handled.SetContainer(container.get());
    handled.UpdateAfterChildrenLoading();
    ASSERT_EQ(handled.GetHandles().size(), 1u);
    handled.mouseDrag(Mouse(handled, 20, 20));
    EXPECT_FALSE(handled.IsDragging());
    // The handle's mouse events are passed to the slot by these callbacks; the hand cursor is set
    // on the handle, and leaving it restores the normal one.
    handled.onSmartComponentMouseEnter(&grip, Mouse(grip, 1, 1));
    EXPECT_EQ(grip.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
    handled.onSmartComponentMouseDrag(&grip, Mouse(grip, 3, 3));
    EXPECT_TRUE(handled.IsDragging());
    handled.onSmartComponentMouseUp(&grip, Mouse(grip, 3, 3));
    EXPECT_FALSE(handled.IsDragging());
    handled.onSmartComponentMouseExit(&grip, Mouse(grip, 1, 1));
    EXPECT_EQ(grip.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

}  // namespace
}  // namespace RoutingTest::Slots

namespace RoutingTest::Slots {
namespace {

// A component that paints itself in one colour.
class Filled : public DeclarativeUI::SmartComponent
{
public:
    Filled(const std::string& name, juce::Colour colour) : SmartComponent(name), mColour(colour) {}
    void PaintContent(juce::Graphics& g) override { g.fillAll(mColour); }

private:
    juce::Colour mColour;
};

// The picture of a drag is the slot's snapshot at the display's scale, not
// at the editor's zoom, taken with the drag style component shown for it
// and hidden again afterwards.
TEST_F(SlotTest, TheDragImageIsTheSnapshotAtTheDisplayScaleWithTheDragStyleShown)
{
    SShared context([](const std::string&) -> std::pair<int32_t, bool> { return {-1, false}; });
    Korvane::JuceKorvaneLib::RootRenderContext zoomed;
    // The zoom of 2 makes a wrong scale visible: a snapshot that followed it would be twice as
    // wide and high as the sizes expected below.
    zoomed.mUIScale = 2.0f;
    DraggableSlot slot("d", 0, {}, &context);
    slot.SetRenderContext(&zoomed);
    slot.setBounds(0, 0, 100, 40);
    slot.setVisible(true);
    // The slot finds its style component by name, its own title followed by
    // "_Drag_and_Drop_Style", so the component must be in the context before
    // UpdateAfterChildrenLoading.
    auto* style = new Filled("d_Drag_and_Drop_Style", juce::Colours::red);
    style->setBounds(0, 0, 100, 40);
    // addChildComponent leaves the style hidden, so the red pixel checked below can only come from
    // its being shown for the snapshot.
    slot.addChildComponent(style);
    slot.AddSmartChild(style);
    context.mComponents["d_Drag_and_Drop_Style"] = style;
    slot.UpdateAfterChildrenLoading();
    ASSERT_EQ(slot.GetDragStyle(), style);

    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    // The sizes are computed from the real display's scale, so the test holds on a screen of any
    // density.
    const auto displayScale = static_cast<float>(display->scale);
    const juce::ScaledImage picture = DraggableSlotContainer::DragImageOf(slot);
    const juce::Image& image = picture.getImage();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), juce::roundToInt(100.0f * displayScale));
    EXPECT_EQ(image.getHeight(), juce::roundToInt(40.0f * displayScale));
    EXPECT_FLOAT_EQ(static_cast<float>(picture.getScale()), displayScale);
    EXPECT_EQ(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2), juce::Colours::red);
    EXPECT_FALSE(style->isVisible());
    slot.SetRenderContext(nullptr);
}

}  // namespace
}  // namespace RoutingTest::Slots
