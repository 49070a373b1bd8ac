// The command queue's busy indicator over a real command queue with its
// worker thread: commands held by a gate so that each step of the queue is
// seen, the updates posted to the message thread and dispatched there, the
// count signal, and spinners that go while updates are on their way.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "hwstorage/CommandQueue.h"
#include "testsupport/Artefacts.h"
#include "ui/CommandQueueSpinner.h"

namespace CommandQueueSpinnerTest {
namespace {

using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;
using Korvane::Quirvel::CommandQueueSpinner;
using Korvane::Quirvel::Hardware::CommandQueue;

// Runs the message loop until the condition holds (bounded).
bool DispatchUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

class SpinnerFixture : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        queue = std::make_unique<CommandQueue>();
    }
    void TearDown() override
    {
        Release();
        spinners.clear();
        queue.reset();
    }

    // A spinner over the queue, its count signal recorded as
    // "<shown text>|<count>".
    CommandQueueSpinner& AddSpinner(std::vector<std::string>& journal)
    {
        spinners.push_back(std::make_unique<CommandQueueSpinner>(
            "Busy", [this]() -> CommandQueue& { return *queue; }));
        CommandQueueSpinner& spinner = *spinners.back();
        spinner.setSize(200, 24);
        SignalSlotEntry entry;
        EXPECT_TRUE(spinner.GetSignal("NbItemsChanged", entry));
        auto* signal = boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue);
        signal->connect([&journal, &spinner](int count) { journal.push_back(spinner.GetText() + "|" + std::to_string(count)); });
        spinner.InitAfterAllGUILoaded();
        return spinner;
    }

    // The held command has started and both updates of its addition and its
    // start are shown. (The addition may be told after the start, with no
    // command waiting: then the spinner hides while it runs.)
    bool Settled(const std::vector<std::string>& journal) const
    {
        return held.load() && journal.size() == 2 &&
               (journal.back() == "Sending kick|1" || journal.back() == "Sending kick|0");
    }

    // A command that holds the worker until Release.
    void AddHeld(const std::string& name)
    {
        queue->Add(name, [this](CommandQueue&) {
            held = true;
            gate.wait();
        }, 10);
    }
    void Release()
    {
        if (!released) {
            released = true;
            opener.set_value();
        }
    }

    std::unique_ptr<CommandQueue> queue;
    std::vector<std::unique_ptr<CommandQueueSpinner>> spinners;
    std::promise<void> opener;
    std::shared_future<void> gate = opener.get_future().share();
    bool released = false;
    std::atomic<bool> held{false};
};

TEST_F(SpinnerFixture, ShowsTheRunningCommandWithHowManyMoreWaitThenHides)
{
    std::vector<std::string> journal;
    CommandQueueSpinner& spinner = AddSpinner(journal);
    AddHeld("Sending kick");
    ASSERT_TRUE(DispatchUntil([&] { return Settled(journal); })) << (journal.empty() ? "" : journal.back());
    journal.clear();

    // Four more while the first runs, in the order they will run.
    const char* const more[] = {"Sending snare", "Sending hat", "Sending tom", "Sending ride"};
    int priority = 4;
    for (const char* name : more)
        queue->Add(name, [](CommandQueue&) {}, priority--);
    ASSERT_TRUE(DispatchUntil([&] { return journal.size() == 4; }));
    const std::vector<std::string> added = {"Sending kick|1", "Sending kick (+1)|2", "Sending kick (+2)|3",
                                            "Sending kick (+3)|4"};
    EXPECT_EQ(journal, added);
    EXPECT_EQ(spinner.GetText(), "Sending kick (+3)");
    // Its text drawn in the description's colours.
    spinner.SetBackgroundColour(juce::Colour(0xFF202428u));
    spinner.SetTextColour(juce::Colour(0xFFE8E8E8u));
    const juce::Image image = Korvane::TestSupport::PaintAndSave(spinner, "widgets/cmd-queue-spinner.png", 2.0f);
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lit, 50);
    journal.clear();

    Release();
    ASSERT_TRUE(DispatchUntil([&] { return !spinner.isVisible(); }));
    const std::vector<std::string> ran = {
        "Sending kick (+3)|4", "Sending snare (+3)|4", "Sending snare (+2)|3", "Sending hat (+2)|3",
        "Sending hat (+1)|2",  "Sending tom (+1)|2",   "Sending tom|1",        "Sending ride|1",
        "Sending ride|0"};
    EXPECT_EQ(journal, ran);

    // The next command shows it again.
    journal.clear();
    queue->Add("Sending clap", [](CommandQueue&) {}, 0);
    ASSERT_TRUE(DispatchUntil([&] { return !journal.empty() && journal.back() == "Sending clap|0"; }));
    EXPECT_FALSE(spinner.isVisible());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "Sending clap|1"), journal.end());
}

TEST_F(SpinnerFixture, ConnectsOnceHowEverOftenTheGuiIsLoaded)
{
    std::vector<std::string> journal;
    CommandQueueSpinner& spinner = AddSpinner(journal);
    spinner.InitAfterAllGUILoaded();
    spinner.InitAfterAllGUILoaded();
    EXPECT_EQ(queue->QueueChanged.num_slots(), 1u);
    EXPECT_EQ(queue->CommandStarted.num_slots(), 1u);
    EXPECT_EQ(queue->CommandFinished.num_slots(), 1u);
    AddHeld("Sending kick");
    ASSERT_TRUE(DispatchUntil([&] { return Settled(journal); }));
    journal.clear();
    queue->Add("Sending snare", [](CommandQueue&) {}, 0);
    ASSERT_TRUE(DispatchUntil([&] { return !journal.empty(); }));
    Release();
    ASSERT_TRUE(DispatchUntil([&] { return !journal.empty() && journal.back() == "Sending snare|0"; }));
    // One update per step of the queue.
    const std::vector<std::string> steps = {"Sending kick|1", "Sending kick|1", "Sending snare|1", "Sending snare|0"};
    EXPECT_EQ(journal, steps);
}

TEST_F(SpinnerFixture, ASpinnerDestroyedWithUpdatesInFlightDropsThem)
{
    std::vector<std::string> gone;
    std::vector<std::string> kept;
    AddSpinner(gone);
    CommandQueueSpinner& survivor = AddSpinner(kept);
    AddHeld("Sending kick");
    ASSERT_TRUE(DispatchUntil([&] { return Settled(kept); }));
    const std::size_t goneBefore = gone.size();
    // Updates posted for both, then the first spinner goes before the
    // message loop delivers them.
    for (int i = 0; i < 3; ++i)
        queue->Add("Sending snare", [](CommandQueue&) {}, 0);
    spinners.front().reset();
    EXPECT_EQ(queue->QueueChanged.num_slots(), 1u);
    EXPECT_EQ(queue->CommandStarted.num_slots(), 1u);
    EXPECT_EQ(queue->CommandFinished.num_slots(), 1u);
    Release();
    // The survivor may already be hidden while the held command runs alone
    // (its addition told after its start): wait for the last update itself.
    ASSERT_TRUE(DispatchUntil([&] { return !kept.empty() && kept.back() == "Sending snare|0"; }))
        << (kept.empty() ? "" : kept.back());
    EXPECT_FALSE(survivor.isVisible());
    EXPECT_EQ(gone.size(), goneBefore);
    EXPECT_EQ(kept.back(), "Sending snare|0");
    spinners.back().reset();
    EXPECT_EQ(queue->QueueChanged.num_slots(), 0u);
}

}  // namespace
}  // namespace CommandQueueSpinnerTest
