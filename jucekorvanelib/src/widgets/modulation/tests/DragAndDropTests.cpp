// The road of an assignment by drag and drop on the matrix page: the drag
// start delay, the destinations' drag callbacks and what they write, the
// drop, the sidechain zones, the dragged-over signals, and the source
// indexes out of range.
#include "QuickEditTestSupport.h"

#include <chrono>
#include <functional>

#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/modulation/ModulationDragTarget.h"
#include "jucekorvanelib/widgets/modulation/SidechainDropZone.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"
#include "testsupport/Artefacts.h"

namespace QuickEditTest {
namespace {

struct DropListener : SourceEditorBase::Listener
{
    void ModulationDropped(uint32_t d) override { dropped.push_back(d); }
    void EditorHidden() override { ++hidden; }
    std::vector<uint32_t> dropped;
    int hidden = 0;
};

class DragTest : public QuickEditFixture
{
protected:
    void SetUp() override
    {
        QuickEditFixture::SetUp();
        AddMatrixParams();
    }
    bool BuildPage(const std::string& extra = {})
    {
        if (!Build(MatrixPage() + extra))
            return false;
        editor = As<SourceEditorWithMatrix>("SrcEd");
        return editor != nullptr;
    }
    ModulationDragSource* Source(int s) { return As<ModulationDragSource>("Src" + std::to_string(s)); }
    ModulationDragDestComponent* Dest(int d) { return As<ModulationDragDestComponent>("Dest" + std::to_string(d)); }
    // Presses the source and drags it for the start delay.
    void StartDrag(ModulationDragSource& source)
    {
        source.mouseDown(MouseAt(source, 5, 5));
        source.mouseDrag(MouseAt(source, 8, 8));
        Advance(ModulationDragSource::kDragStartMs, {&source});
    }
    // A drag move of the source to a point of another component.
    void MoveSourceOver(ModulationDragSource& source, juce::Component& over, int x, int y)
    {
        const juce::Point<int> p = source.getLocalPoint(&over, juce::Point<int>(x, y));
        source.mouseDrag(MouseAt(source, p.x, p.y));
    }

    SourceEditorWithMatrix* editor = nullptr;
};

TEST_F(DragTest, AReleaseBefore150MsStartsNoDrag)
{
    ASSERT_TRUE(BuildPage()) << Error();
    ModulationDragSource* source = Source(1);
    int started = 0;
    std::vector<int> dragging;
    SignalOf<void()>(*source, "StartDragging")->connect([&] { ++started; });
    SignalOf<void(int)>(*source, "IsDragging")->connect([&](int v) { dragging.push_back(v); });

    source->mouseDown(MouseAt(*source, 5, 5));
    source->mouseDrag(MouseAt(*source, 9, 9));
    Advance(149, {source});
    source->mouseUp(MouseAt(*source, 9, 9));
    Advance(500, {source});
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(source->IsDragging());
    EXPECT_EQ(dragging, std::vector<int>{0});

    dragging.clear();
    StartDrag(*source);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(source->IsDragging());
    EXPECT_EQ(dragging, std::vector<int>{1});
    source->mouseUp(MouseAt(*source, 9, 9));
    EXPECT_FALSE(source->IsDragging());
}

// A free source dragged onto a destination makes a temporary modulation at
// 0.625 shown at once; the drop keeps it and tells the source's listener.
TEST_F(DragTest, DroppingASourceKeepsTheModulationItMade)
{
    ASSERT_TRUE(BuildPage()) << Error();
    DropListener listener;
    editor->SetListener(1, &listener);
    ModulationDragSource* source = Source(1);
    ModulationDragDestComponent* dest = Dest(2);
    StartDrag(*source);
    dest->itemDragEnter(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kAmount, 1, 2)), 0.625f);
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->GetDisplayEntries().size(), 1u);
    EXPECT_TRUE(editor->GetDisplayEntries()[0].pending);
    EXPECT_EQ(editor->GetAmountKnobs()[0]->GetParamIdFromIdx(std::size_t{0}), Cell(kAmount, 1, 2));
    // The dragged source's own knob alone offers no sidechain zone: no row
    // keeps room for one.
    EXPECT_EQ(editor->getHeight(), 2 * 10 + 2 * 4 + 60 + 10);
    Korvane::TestSupport::PaintAndSave(*editor, "widgets/source-editor-drag-over.png");

    dest->itemDropped(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kAmount, 1, 2)), 0.625f);
    EXPECT_FALSE(editor->mPendingAssignment.second);
    EXPECT_EQ(listener.dropped, std::vector<uint32_t>{2});
    // A later exit of the same drag removes nothing.
    dest->itemDragExit(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kAmount, 1, 2)), 0.625f);
}

TEST_F(DragTest, ASourceAlreadyModulatingShowsTheEditorWithoutANewKnob)
{
    store.Set(Cell(kAmount, 0, 2), 0.7f);
    ASSERT_TRUE(BuildPage()) << Error();
    ModulationDragSource* source = Source(0);
    StartDrag(*source);
    store.mWrites.clear();
    Dest(2)->itemDragEnter(DragOf(*source));
    EXPECT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->GetDisplayEntries().size(), 1u);
    EXPECT_FALSE(editor->mPendingAssignment.second);
    EXPECT_TRUE(WritesOf(Cell(kAmount, 0, 2)).empty());
    EXPECT_TRUE(editor->GetAmountKnobs()[0]->isVisible());
    EXPECT_FALSE(editor->GetAmountKnobs()[1]->isVisible());
    // While a drag hovers a modulation that could take a sidechain, its row
    // keeps room for one.
    EXPECT_EQ(editor->getHeight(), 2 * 10 + 30 + 2 * 4 + 60 + 10);
}

// Leaving the destination removes the temporary knob; into the editor the
// editor stays (for its sidechain zones), elsewhere it hides.
TEST_F(DragTest, LeavingIntoTheEditorKeepsItLeavingElsewhereHidesIt)
{
    store.Set(Cell(kAmount, 0, 2), 0.7f);
    ASSERT_TRUE(BuildPage()) << Error();
    ModulationDragSource* source = Source(1);
    StartDrag(*source);
    Dest(2)->itemDragEnter(DragOf(*source));
    ASSERT_EQ(editor->GetDisplayEntries().size(), 2u);
    MoveSourceOver(*source, *editor, 20, 20);
    Dest(2)->itemDragExit(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kAmount, 1, 2)), 0.5f);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->mDragInEditor);
    EXPECT_EQ(editor->GetDisplayEntries().size(), 1u);

    Dest(2)->itemDragEnter(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kAmount, 1, 2)), 0.625f);
    MoveSourceOver(*source, *root, 900, 50);
    Dest(2)->itemDragExit(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kAmount, 1, 2)), 0.5f);
    EXPECT_FALSE(editor->isVisible());
}

// A source of the sub-system is no matter for a main-system destination.
TEST_F(DragTest, ASubSystemSourceIsIgnored)
{
    ASSERT_TRUE(BuildPage(R"(<modulation_drag_source title="SubSrc" source-index="1" subsystem="1"
                                x="500" y="20" w="50" h="20"/>)"))
        << Error();
    auto* sub = As<ModulationDragSource>("SubSrc");
    ASSERT_NE(sub, nullptr);
    store.mWrites.clear();
    EXPECT_FALSE(Dest(2)->isInterestedInDragSource(DragOf(*sub)));
    Dest(2)->itemDragEnter(DragOf(*sub));
    EXPECT_TRUE(store.mWrites.empty());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(Dest(2)->isInterestedInDragSource(DragOf(*Source(1))));
}

// A source held over another source for 300 ms, and over a drag target for
// its delay, fires "IsDraggedOverByASource"; taken away before, nothing.
TEST_F(DragTest, HeldOverASourceOrATargetFiresIsDraggedOver)
{
    ASSERT_TRUE(BuildPage(R"(<modulation-drag-target title="Target" view="smartcomponent" timer-delay="200"
                                x="700" y="20" w="50" h="50"/>
                             <modulation-drag-target title="Instant" view="button" timer-delay="0"
                                x="760" y="20" w="50" h="50"/>)"))
        << Error();
    ModulationDragSource* hovered = Source(2);
    int overSource = 0;
    SignalOf<void()>(*hovered, "IsDraggedOverByASource")->connect([&] { ++overSource; });
    hovered->itemDragEnter(DragOf(*Source(0)));
    Advance(299, {hovered});
    EXPECT_EQ(overSource, 0);
    Advance(1, {hovered});
    EXPECT_EQ(overSource, 1);
    hovered->itemDragEnter(DragOf(*Source(0)));
    Advance(200, {hovered});
    hovered->itemDragExit(DragOf(*Source(0)));
    Advance(200, {hovered});
    EXPECT_EQ(overSource, 1);

    auto* target = As<ModulationDragTargetT<SmartComponent>>("Target");
    auto* instant = As<ModulationDragTargetT<Button>>("Instant");
    ASSERT_NE(target, nullptr);
    ASSERT_NE(instant, nullptr);
    int overTarget = 0, overInstant = 0;
    SignalOf<void()>(*target, "IsDraggedOverByASource")->connect([&] { ++overTarget; });
    SignalOf<void()>(*instant, "IsDraggedOverByASource")->connect([&] { ++overInstant; });
    SmartComponent notASource("plain");
    EXPECT_FALSE(target->isInterestedInDragSource(DragOf(notASource)));
    target->itemDragEnter(DragOf(notASource));
    Advance(500, {target});
    EXPECT_EQ(overTarget, 0);
    target->itemDragEnter(DragOf(*Source(0)));
    Advance(199, {target});
    EXPECT_EQ(overTarget, 0);
    Advance(1, {target});
    EXPECT_EQ(overTarget, 1);
    instant->itemDragEnter(DragOf(*Source(0)));
    EXPECT_EQ(overInstant, 1);
    store.mWrites.clear();
    target->itemDropped(DragOf(*Source(0)));
    EXPECT_TRUE(store.mWrites.empty());
}

TEST_F(DragTest, AnUnsupportedTargetViewFailsTheBuild)
{
    EXPECT_FALSE(Build(R"(<modulation-drag-target title="T" view="knob" x="0" y="0" w="10" h="10"/>)"));
    EXPECT_NE(Error().find("[ModulationDragTarget] Unsupported view: knob."), std::string::npos) << Error();
}

// The sidechain zone of a modulation shown while a drag hovers: a source over
// it makes a temporary sidechain (selector (c + 1) / nb-src, amount 0.75,
// activation 1) and tints the disc; leaving removes it, a drop keeps it.
TEST_F(DragTest, TheSidechainZoneAssignsTheDraggedSource)
{
    store.Set(Cell(kAmount, 0, 2), 0.7f);
    ASSERT_TRUE(BuildPage()) << Error();
    ModulationDragSource* source = Source(2);
    StartDrag(*source);
    Dest(2)->itemDragEnter(DragOf(*source));
    ASSERT_EQ(editor->GetDisplayEntries().size(), 2u);
    SidechainDropZone* zone = editor->GetDropZones()[0];
    ASSERT_TRUE(zone->isVisible());
    EXPECT_EQ(zone->GetModulationSource(), 0);
    // The disc: sidechain-knob-size wide, centred at the bottom of the zone.
    EXPECT_EQ(zone->GetDisc()->getBounds(), juce::Rectangle<int>(15, 60, 30, 30));

    zone->itemDragEnter(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kSidechain, 0, 2)), 0.75f);
    EXPECT_EQ(store.Value(Cell(kSidechainAmount, 0, 2)), 0.75f);
    EXPECT_EQ(store.Value(Cell(kSidechainActivated, 0, 2)), 1.0f);
    EXPECT_EQ(zone->GetDisc()->GetCurrentDrawable().GetBackground().GetColour(),
              juce::Colour(0xff0000ffu).withAlpha(static_cast<uint8_t>(128)));
    Korvane::TestSupport::PaintAndSave(*editor, "widgets/source-editor-sidechain-zone.png");
    zone->itemDragExit(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kSidechain, 0, 2)), 0.0f);
    EXPECT_EQ(zone->GetDisc()->GetCurrentDrawable().GetBackground().GetColour(), juce::Colour(0xff2b2b2bu));

    zone->itemDragEnter(DragOf(*source));
    zone->itemDropped(DragOf(*source));
    EXPECT_EQ(store.Value(Cell(kSidechain, 0, 2)), 0.75f);
    EXPECT_FALSE(editor->mPendingSidechain.second);
}

// The zones are made in code by the editor; they and their discs still draw
// in the editor's rendering context, which the page's root hands down.
TEST_F(DragTest, TheSidechainZoneDrawsInTheEditorsRenderingContext)
{
    RootRenderContext context;
    store.Set(Cell(kAmount, 0, 2), 0.7f);
    root->SetRenderContext(&context);
    ASSERT_TRUE(BuildPage()) << Error();
    ASSERT_EQ(editor->GetRenderContext(), &context);
    ModulationDragSource* source = Source(2);
    StartDrag(*source);
    Dest(2)->itemDragEnter(DragOf(*source));
    ASSERT_FALSE(editor->GetDropZones().empty());
    for (SidechainDropZone* zone : editor->GetDropZones()) {
        EXPECT_EQ(zone->GetRenderContext(), &context);
        EXPECT_EQ(zone->GetDisc()->GetRenderContext(), &context);
    }
    Dest(2)->itemDragExit(DragOf(*source));
    // The components go before the context.
    NewBuilder();
}

// Dragged source indexes beyond the editor's sources: logged, nothing
// written, on a destination and on a sidechain zone; on the description, a
// source naming an editor with fewer sources fails the build.
TEST_F(DragTest, SourceIndexesBeyondTheEditorsSourcesAreIgnored)
{
    store.Set(Cell(kAmount, 0, 2), 0.7f);
    ASSERT_TRUE(BuildPage(R"(<modulation_drag_source title="Stray" source-index="7" x="500" y="20" w="50" h="20"/>)"))
        << Error();
    auto* stray = As<ModulationDragSource>("Stray");
    ASSERT_NE(stray, nullptr);
    WidgetTest::LogCapture log({"gui", "param"});
    store.mWrites.clear();
    Dest(2)->itemDragEnter(DragOf(*stray));
    Dest(2)->itemDropped(DragOf(*stray));
    EXPECT_TRUE(store.mWrites.empty());
    EXPECT_EQ(log.Count("dragged source index 7 out of range"), 1);

    // The zone of the existing modulation, shown by a drag of source 1.
    ModulationDragSource* source = Source(1);
    StartDrag(*source);
    Dest(2)->itemDragEnter(DragOf(*source));
    SidechainDropZone* zone = editor->GetDropZones()[0];
    store.mWrites.clear();
    zone->itemDragEnter(DragOf(*stray));
    zone->itemDropped(DragOf(*stray));
    EXPECT_TRUE(store.mWrites.empty());
    EXPECT_EQ(log.Count("[SidechainDropZone] SrcEdDrop Amount 1: dragged source index 7 out of range"), 1);

    NewBuilder();
    EXPECT_FALSE(Build(MatrixPage() + R"(<modulation_drag_source title="Src4" source-index="4"
                                          destination-editor-name="DestEd" x="500" y="20" w="50" h="20"/>)"));
    EXPECT_NE(Error().find("source-index 4 out of range: DestEd has 4 sources"), std::string::npos) << Error();
}

// The container numbers the destinations from the names of its parameter
// and reports the focused source.
TEST_F(DragTest, TheContainerNumbersDestinationsAndReportsTheFocus)
{
    store.Add(800, "DestNames", 0.0f, {"Knob_5", "Knob_3", "Knob_1"});
    std::string page = MatrixPage();
    page.replace(page.find("x=\"0\" y=\"0\" w=\"1000\" h=\"600\">"), 31,
                 "x=\"0\" y=\"0\" w=\"1000\" h=\"600\"><multiple_params param=\"DestNames\" "
                 "title=\"dest-names-main-system\"/>");
    WidgetTest::LogCapture log({"gui"});
    ASSERT_TRUE(Build(page)) << Error();
    EXPECT_EQ(Dest(3)->GetIndex(), 1u);
    EXPECT_EQ(Dest(5)->GetIndex(), 0u);
    EXPECT_EQ(Dest(1)->GetIndex(), 2u);
    EXPECT_EQ(log.Count("does not match any parameter from the destination param names list"), 3);

    auto* container = As<DraggableModulationContainer>("Container");
    std::vector<int> focus;
    SignalOf<void(int)>(*container, "FocusedSrc")->connect([&](int s) { focus.push_back(s); });
    Source(3)->OnGroupEnter(MouseAt(*Source(3), 1, 1));
    Source(3)->OnGroupExit(MouseAt(*Source(3), -5, -5));
    EXPECT_EQ(focus, (std::vector<int>{3, -1}));
}

}  // namespace
}  // namespace QuickEditTest

namespace QuickEditTest {
namespace {

// A source's drag picture: hidden until the source is hovered (with
// "show-display-comp-on-hover"), answering for its source; two are refused.
TEST_F(DragTest, TheDragPictureOfASource)
{
    ASSERT_TRUE(BuildPage(R"(<draggable_modulation_container title="Pics" x="0" y="500" w="300" h="100">
          <modulation_drag_source title="Pictured" source-index="3" show-display-comp-on-hover="1" subsystem="1"
                                  x="0" y="0" w="60" h="30">
            <modulation_drag_source_display title="Picture" x="0" y="0" w="60" h="30"/>
          </modulation_drag_source></draggable_modulation_container>)"))
        << Error();
    auto* source = As<ModulationDragSource>("Pictured");
    auto* picture = As<ModulationDragSourceDisplay>("Picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(source->GetDisplay(), picture);
    EXPECT_FALSE(picture->isVisible());
    EXPECT_EQ(picture->GetSourceIndex(), 3);
    EXPECT_TRUE(picture->IsSubsystem());
    source->mouseEnter(MouseAt(*source, 5, 5));
    EXPECT_TRUE(picture->isVisible());
    source->mouseExit(MouseAt(*source, -5, -5));
    EXPECT_FALSE(picture->isVisible());

    NewBuilder();
    EXPECT_FALSE(Build(R"(<modulation_drag_source title="Twice" source-index="0" x="0" y="0" w="60" h="30">
            <modulation_drag_source_display title="P1" x="0" y="0" w="60" h="30"/>
            <modulation_drag_source_display title="P2" x="0" y="0" w="60" h="30"/>
          </modulation_drag_source>)"));
    EXPECT_NE(Error().find("[ModulationDragSource] Several ModulationDragSourceDisplay have been defined inside the "
                           "dragsource. There must be only one"),
              std::string::npos)
        << Error();
}

// ---- the delays on the toolkit's timers ----

// Waits, with a deadline, on the message loop until `done`.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return done();
}

struct RestingOwner : IModulationEditor::OwnerComp
{
    SmartComponent component{"owner"};
    bool IsMouseOverGroup() override { return true; }
    uint32_t GetIndex() override { return 0; }
    juce::Rectangle<int> GetBoundsInEditorSpace() override { return {0, 0, 40, 20}; }
    SmartComponent* GetComponent() override { return &component; }
};

// On the steady clock the toolkit's timers of the same ids run the delays:
// the popup's fade-in shows it, the source's dragged-over delay and the
// target's delay fire their signals, and each one-shot timer is stopped
// afterwards.
TEST(QuickEditToolkitTimers, TheDelaysRunOnTheToolkitsTimers)
{
    WidgetTest::EnsureToolkit();
    ASSERT_FALSE(ActionClock::IsDriven());
    RestingOwner owner;
    ModulationPopUp popup("pop");
    popup.setSize(50, 20);
    popup.setVisible(false);
    popup.mFadeInMs = 20;
    popup.SetOwner(&owner);
    EXPECT_TRUE(popup.isTimerRunning(ModulationPopUp::kFadeIn));
    EXPECT_EQ(popup.getTimerInterval(ModulationPopUp::kFadeIn), 20);

    ModulationDragSourceDisplay dragged("dragged");
    ModulationDragSource source("src", false, 0);
    int overSource = 0;
    SignalOf<void()>(source, "IsDraggedOverByASource")->connect([&] { ++overSource; });
    source.itemDragEnter(DragOf(dragged));
    EXPECT_EQ(source.getTimerInterval(ModulationDragSource::kDraggedOver), ModulationDragSource::kDraggedOverMs);

    ModulationDragTargetT<SmartComponent> target(20, "target");
    int overTarget = 0;
    SignalOf<void()>(target, "IsDraggedOverByASource")->connect([&] { ++overTarget; });
    target.itemDragEnter(DragOf(dragged));
    EXPECT_EQ(target.getTimerInterval(), 20);

    EXPECT_TRUE(PumpUntil([&] { return popup.isVisible() && overSource > 0 && overTarget > 0; }));
    EXPECT_EQ(overSource, 1);
    EXPECT_EQ(overTarget, 1);
    EXPECT_FALSE(popup.isTimerRunning(ModulationPopUp::kFadeIn));
    EXPECT_FALSE(source.isTimerRunning(ModulationDragSource::kDraggedOver));
    EXPECT_FALSE(target.isTimerRunning());
}

// A toolkit count that ends before the action clock's waits out the rest:
// on a driven clock moved 5 ms on, the target's 20 ms timer wakes, finds 15
// ms left and counts them again; it fires once the clock has passed.
TEST(QuickEditToolkitTimers, AToolkitTimerThatEndsBeforeTheClockWaitsOutTheRest)
{
    WidgetTest::EnsureToolkit();
    ActionTest::ManualClock clock;
    ModulationDragSourceDisplay dragged("dragged");
    ModulationDragTargetT<SmartComponent> target(20, "target");
    int over = 0;
    SignalOf<void()>(target, "IsDraggedOverByASource")->connect([&] { ++over; });
    target.itemDragEnter(DragOf(dragged));
    clock.Advance(5);
    EXPECT_TRUE(PumpUntil([&] { return target.getTimerInterval() == 15; }));
    EXPECT_EQ(over, 0);
    EXPECT_TRUE(target.isTimerRunning());
    clock.Advance(15);
    EXPECT_TRUE(PumpUntil([&] { return over > 0; }));
    EXPECT_EQ(over, 1);
    EXPECT_FALSE(target.isTimerRunning());
}

}  // namespace
}  // namespace QuickEditTest
