// The free rezir roll of 128 rows and 64 steps at 1200 x 600 holding 1,024
// notes, painted into a software image. Reported: a full repaint; one mouse
// move of a drag of 100 selected notes with the repaint that follows it; a
// commit of the whole note block, with the allocations counted per commit
// ("allocs_per_commit") and per drag move ("allocs_per_move", beside
// "allocs_per_move_base", those of the base component's handling of the same
// event): the roll's own share must be 0, its notes live in fixed blocks.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "testsupport/AllocationCounter.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/rolls/FreeRezirRoll.h"
#include "jucekorvanelib/widgets/rolls/RollParams.h"


namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Roll = FreeRezirRoll<1024>;

// A parameter whose data block is a fixed buffer: writing it allocates
// nothing, as a host-side block of that size kept by the controller would.
class BlockController : public IParameterController
{
public:
    explicit BlockController(int id, bool data) : mId(id), mIsData(data) {}
    float GetValue() const override { return 0.0f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    bool IsData() const override { return mIsData; }
    int32_t GetDataSize() const override { return mIsData ? static_cast<int32_t>(Roll::kDataSize) : 0; }
    void SetValueFromGui(float, bool) override {}
    void SetDataFromGui(DataView data, bool) override
    {
        if (data.data != nullptr && data.size == static_cast<int32_t>(Roll::kDataSize))
            std::memcpy(mBlock.data(), data.data, mBlock.size());
        ++writes;
    }
    DataView GetData() const override { return {mBlock.data(), static_cast<int32_t>(mBlock.size())}; }
    int32_t GetParamId() const override { return mId; }
    long writes = 0;

private:
    int mId;
    bool mIsData;
    std::string mName = "p";
    std::vector<std::string> mItems;
    std::array<uint8_t, Roll::kDataSize> mBlock{};
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        auto* c = new BlockController(id, id == 3);
        if (id == 3)
            data = c;
        return c;
    }
    void RebindParameterController(IParameterController*, int) override {}
    BlockController* data = nullptr;
};

struct Bench
{
    Bench()
    {
        ParamList list;
        list.names = RollParams::FreeRezirRollRoleNames();
        list.ids = {1, 2, 3, 4, 5, 6};
        list.generator = &generator;
        roll = std::make_unique<Roll>("roll", list, 128, 64, 0);
        roll->setSize(1200, 600);
        // 1,024 notes over the whole roll, the first 100 selected and spread
        // over the first 32 steps.
        std::mt19937 random(7);
        Roll::Notes notes;
        notes.count = 1024;
        for (uint32_t i = 0; i < notes.count; ++i) {
            FreeRezirRollNote& n = notes[i];
            n.start = static_cast<float>(random() % 6000) / 100.0f;
            n.length = 0.25f + static_cast<float>(random() % 300) / 100.0f;
            n.pitch = n.unsnappedPitch = static_cast<uint8_t>(20 + random() % 88);
            n.velocity = static_cast<uint8_t>(1 + random() % 127);
            n.flags = i < 100 ? FreeRezirRollNote::kSelected : 0;
            if (i < 100)
                n.start = static_cast<float>(i % 32);
        }
        notes[0].start = 10.0f;
        notes[0].length = 2.0f;
        notes[0].pitch = notes[0].unsnappedPitch = 60;
        roll->TakeNotesFromListener(nullptr, notes);
    }
    juce::MouseEvent At(float x, float y, bool button) const
    {
        SimulatedMouseParams p;
        p.x = x;
        p.y = y;
        p.eventComponent = roll.get();
        p.modifiers = button ? juce::ModifierKeys::leftButtonModifier : 0;
        return MakeSimulatedMouseEvent(p);
    }
    // The middle of note 0 (steps 10 to 12 of 64, pitch 60 of 128 rows).
    float NoteX() const { return 11.0f * 1200.0f / 64.0f; }
    float NoteY() const { return (127.0f - 60.0f + 0.5f) * 600.0f / 128.0f; }

    Generator generator;
    std::unique_ptr<Roll> roll;
};

void FullRepaint(benchmark::State& state)
{
    Bench b;
    juce::Image image(juce::Image::ARGB, 1200, 600, true, juce::SoftwareImageType());
    for (auto _ : state) {
        juce::Graphics g(image);
        b.roll->paintEntireComponent(g, true);
        benchmark::ClobberMemory();
    }
    state.counters["notes"] = static_cast<double>(b.roll->GetShownNotes().count);
}

void DragHundredSelected(benchmark::State& state)
{
    Bench b;
    juce::Image image(juce::Image::ARGB, 1200, 600, true, juce::SoftwareImageType());
    b.roll->mouseDown(b.At(b.NoteX(), b.NoteY(), true));
    long moves = 0;
    long allocations = 0;
    for (auto _ : state) {
        // Back and forth over up to 12 steps and 10 rows.
        const float dx = static_cast<float>(moves % 24 - 12) * 1200.0f / 64.0f;
        const float dy = static_cast<float>(moves % 20 - 10) * 600.0f / 128.0f;
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        b.roll->mouseDrag(b.At(b.NoteX() + dx, b.NoteY() + dy, true));
        allocations += Korvane::TestSupport::CountedAllocations() - before;
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
        juce::Graphics g(image);
        b.roll->paintEntireComponent(g, true);
        ++moves;
    }
    b.roll->mouseUp(b.At(b.NoteX(), b.NoteY(), false));
    // The base component's own handling of a drag (its trace line of the
    // event) for comparison: what the roll adds is the difference.
    SmartComponent plain("roll");
    plain.setSize(1200, 600);
    Korvane::TestSupport::CountAllocationsOnThisThread(true);
    const long beforeBase = Korvane::TestSupport::CountedAllocations();
    for (int i = 0; i < 100; ++i)
        plain.mouseDrag(b.At(b.NoteX(), b.NoteY(), true));
    const double base = static_cast<double>(Korvane::TestSupport::CountedAllocations() - beforeBase) / 100.0;
    Korvane::TestSupport::CountAllocationsOnThisThread(false);
    state.counters["allocs_per_move"] = moves > 0 ? static_cast<double>(allocations) / static_cast<double>(moves) : 0.0;
    state.counters["allocs_per_move_base"] = base;
}

void CommitBlock(benchmark::State& state)
{
    Bench b;
    const Roll::Notes notes = b.roll->GetCommittedNotes();
    long commits = 0;
    long allocations = 0;
    for (auto _ : state) {
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        b.roll->CommitNotes(notes);
        allocations += Korvane::TestSupport::CountedAllocations() - before;
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
        ++commits;
    }
    state.counters["allocs_per_commit"] =
        commits > 0 ? static_cast<double>(allocations) / static_cast<double>(commits) : 0.0;
}

BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(DragHundredSelected)->Unit(benchmark::kMillisecond);
BENCHMARK(CommitBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
