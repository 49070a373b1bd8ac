// The unit's storage gauges and the drop zone of content files: the gauges'
// texts and bar heights from the storage figures, a recompute only once the
// gauges are bound and the unit synchronised, the preview cleared; the drag
// descriptions that the drop zone takes and what it sends on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "hwstorage/StandardPaths.h"
#include "ui/DragDropContainer.h"
#include "ui/QuirvelHardwareDragAndDropTarget.h"
#include "ui/QuirvelHardwareStorageView.h"

namespace HardwareContentViewTest {
namespace {

using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
using Korvane::Quirvel::DragDropContainer;
using Korvane::Quirvel::QuirvelHardwareDragAndDropTarget;
using Korvane::Quirvel::QuirvelHardwareStorageView;
using Korvane::Quirvel::Hardware::ContentKind;

// Fixture whose view asks the test, through two callbacks, whether the unit is synchronised and
// which kind to recompute. Both callbacks capture this fixture, so a view must not outlive it; the
// tests hold theirs in a local unique_ptr.
class StorageGauges : public WidgetTest::ToolkitTest
{
protected:
    // The view 200 high with its six children, declared texts "S", "W", "T".
    std::unique_ptr<QuirvelHardwareStorageView> Make(bool bind = true)
    {
        // The flag is read at each call, not copied here, so a test can flip it after the view is
        // built.
        auto view = std::make_unique<QuirvelHardwareStorageView>(
            "Storage", nullptr, [this] { return synchronised; },
            [this](ContentKind kind) { recomputed.push_back(static_cast<int>(kind)); });
        // The height of 200 is the full scale of the bars: every expected bar height below is a
        // share of it.
        view->setBounds(0, 0, 120, 200);
        const char* texts[] = {"S", "W", "T"};
        for (int i = 0; i < 3; ++i)
        {
            // Both children of gauge i get the same declared text, and their names begin with the
            // view's own name, "Storage".
            for (const char* suffix : {QuirvelHardwareStorageView::kLabelSuffixes[i],
                                       QuirvelHardwareStorageView::kBarSuffixes[i]})
            {
                auto* child = new SmartComponent(std::string("Storage") + suffix);
                // A starting height of 10 lets a test tell a bar that was never touched (10) from
                // one that was emptied (0).
                child->setBounds(0, 0, 40, 10);
                child->SetText(texts[i]);
                view->addAndMakeVisible(child);
                view->AddSmartChild(child);
            }
        }
        // Without this call the children exist but the view has not bound them, the state that the
        // recompute test needs.
        if (bind)
            view->UpdateAfterChildrenLoading();
        return view;
    }

    bool synchronised = true;
    // Kinds in the order they were asked for. Nothing clears the list within a test, so an exact
    // comparison also counts the earlier calls.
    std::vector<int> recomputed;
};

TEST_F(StorageGauges, FiguresGiveTheTextsAndTheBarHeights)
{
    auto view = Make();
    const struct
    {
        ContentKind kind;
        uint64_t total, used, count;
        int gauge;
        const char* text;
        int height;
    } cases[] = {
        {ContentKind::Sample, 1000000, 480000, 7, QuirvelHardwareStorageView::kSamples, "Samples (10.0 s)", 96},
        {ContentKind::Sample, 1000000, 0, 0, QuirvelHardwareStorageView::kSamples, "Samples (0.0 s)", 0},
        {ContentKind::Wavetable, 1000, 250, 0, QuirvelHardwareStorageView::kWavetables, "Wavetables (0)", 50},
        {ContentKind::Wavetable, 1000, 1000, 12, QuirvelHardwareStorageView::kWavetables, "Wavetables (12)", 200},
        {ContentKind::Wavetable, 0, 0, 0, QuirvelHardwareStorageView::kWavetables, "Wavetables (0)", 0},
    };
    // One view serves all rows, so each result must replace the one before: the wavetable bar goes
    // 50, 200, 0.
    for (const auto& c : cases)
    {
        // First row: 480000 used at 48000 per second gives "10.0 s", and 480000 / 1000000 * 200
        // gives a bar of 96; the count of 7 shows nowhere. The last row has a total of 0 and must
        // give an empty bar.
        view->OnEndRecompute(c.kind, c.total, c.used, c.count);
        EXPECT_EQ(view->GetLabel(c.gauge)->GetText(), c.text);
        EXPECT_EQ(view->GetBar(c.gauge)->getHeight(), c.height) << c.text;
        // The label keeps its own height, also where the bar is empty.
        EXPECT_EQ(view->GetLabel(c.gauge)->getHeight(), 10) << c.text;
    }
    // A computation that starts shows the declared text again; a failure
    // empties that gauge only.
    view->OnBeginRecompute(ContentKind::Sample);
    EXPECT_EQ(view->GetLabel(QuirvelHardwareStorageView::kSamples)->GetText(), "S");
    view->OnRecomputeFailed(ContentKind::Sample, 0);
    EXPECT_EQ(view->GetLabel(QuirvelHardwareStorageView::kSamples)->GetText(), "Error");
    EXPECT_EQ(view->GetBar(QuirvelHardwareStorageView::kSamples)->getHeight(), 0);
    EXPECT_EQ(view->GetLabel(QuirvelHardwareStorageView::kSamples)->getHeight(), 10);
    // Still the text of the last table row, which shows that the sample failure left the other
    // gauge alone.
    EXPECT_EQ(view->GetLabel(QuirvelHardwareStorageView::kWavetables)->GetText(), "Wavetables (0)");
}

TEST_F(StorageGauges, RecomputeWaitsForTheGaugesAndTheUnit)
{
    // The unit counts as synchronised here, so only the missing binding can hold the request back.
    auto unbound = Make(false);
    unbound->RecomputeData();
    EXPECT_TRUE(recomputed.empty());

    auto view = Make();
    synchronised = false;
    view->RecomputeData();
    EXPECT_TRUE(recomputed.empty());
    synchronised = true;
    view->RecomputeData();
    // One request for each kind, in this order. The exact list also shows that the two refused
    // calls were not kept and run later.
    EXPECT_EQ(recomputed, (std::vector<int>{0, 1}));

    // Through the page's slot, as a connection runs it.
    SignalSlotEntry entry;
    // Slots are looked up by text, so renaming one in the view fails here and not at compile time.
    ASSERT_TRUE(view->GetSlot("RecomputeData", entry));
    ASSERT_TRUE(view->GetSlot("ResetTemporarySource", entry));
    ASSERT_TRUE(view->GetSlot("SetTemporarySource", entry));
}

TEST_F(StorageGauges, APreviewOfAPathWithoutKindChangesNothingAndResetClearsIt)
{
    auto view = Make();
    view->OnEndRecompute(ContentKind::Sample, 1000, 500, 1);
    auto* label = view->GetLabel(QuirvelHardwareStorageView::kTemporary);
    auto* bar = view->GetBar(QuirvelHardwareStorageView::kTemporary);
    // The text "T" and the height 10 checked next are the values Make() gave, so the call must
    // leave both as they were.
    view->SetTemporarySource(Korvane::Quirvel::Hardware::LocalPath(std::filesystem::path("notes.txt")));
    EXPECT_EQ(label->GetText(), "T");
    EXPECT_EQ(bar->getHeight(), 10);
    view->ResetTemporarySource();
    // A reset leaves an empty text, not the declared "T", unlike the start of a recompute, which
    // brings the declared text back.
    EXPECT_EQ(label->GetText(), "");
    EXPECT_EQ(bar->getHeight(), 0);
}

TEST(StorageGaugeTexts, SecondsAtFortyEightKilohertzWithOneDecimal)
{
    // 96000 / 48000 = 2.0, and 4800 / 48000 = 0.1 below; a count is printed as it is, without a
    // unit.
    EXPECT_EQ(QuirvelHardwareStorageView::SampleAmountText("To transfer", 96000), "To transfer (2.0 s)");
    EXPECT_EQ(QuirvelHardwareStorageView::SampleAmountText("Samples", 4800), "Samples (0.1 s)");
    EXPECT_EQ(QuirvelHardwareStorageView::CountText("To transfer", 1), "To transfer (1)");
}

class DropZone : public WidgetTest::ToolkitTest
{
};

TEST_F(DropZone, TakesOnlyVersionOneDescriptionsAndSendsTheirPath)
{
    QuirvelHardwareDragAndDropTarget target("Drop");
    std::vector<std::string> sent;
    SignalSlotEntry entry;
    ASSERT_TRUE(target.GetSignal("SendToHardware", entry));
    // any_cast throws unless the stored type is exactly this one, so a changed signal signature
    // ends the test here.
    auto* signal = boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue);
    ASSERT_NE(signal, nullptr);
    signal->connect([&sent](const std::string& path) { sent.push_back(path); });

    const auto array = [](std::initializer_list<juce::var> items) {
        juce::Array<juce::var> list;
        for (const juce::var& item : items)
            list.add(item);
        return juce::var(list);
    };
    // The target judges the tag and the shape, not the file: this path is taken although the
    // container refuses to drag a .wav.
    const std::string path = "Samples/Kick.wav";
    const struct
    {
        const char* what;
        juce::var description;
        bool taken;
    } cases[] = {
        {"version 1", array({juce::var(DragDropContainer::kSourceTag), juce::var(juce::String(path))}), true},
        {"made by the browser's drag",
         DragDropContainer::MakeDndSourceDescription(
             Korvane::Quirvel::Hardware::LocalPath(std::filesystem::path(path))),
         true},
        {"another tag", array({juce::var("Other::v1"), juce::var(juce::String(path))}), false},
        {"a number for the path", array({juce::var(DragDropContainer::kSourceTag), juce::var(3)}), false},
        {"one element", array({juce::var(DragDropContainer::kSourceTag)}), false},
        {"a text", juce::var(juce::String(path)), false},
        {"the presets view's rows", juce::var("DRAG_PRESETS_FROM_HW_VIEW"), false},
    };
    // The refused rows each break one condition: the tag, the type of the path, the number of
    // elements, or being an array at all. The number 3 matters because a var converts to text
    // readily, so the type itself has to be checked.
    for (const auto& c : cases)
    {
        sent.clear();
        // No source component and a default position: the answer has to come from the description
        // alone.
        const juce::DragAndDropTarget::SourceDetails details(c.description, nullptr, {});
        EXPECT_EQ(target.isInterestedInDragSource(details), c.taken) << c.what;
        // Called for refused descriptions too, which JUCE would not do, so itemDropped must check
        // the description itself and send nothing.
        target.itemDropped(details);
        EXPECT_EQ(sent, c.taken ? std::vector<std::string>{path} : std::vector<std::string>{}) << c.what;
    }
}

} // namespace
} // namespace HardwareContentViewTest
