// The time of one layout of a wrapping flex row of 300 children that adapts
// its height to them, and of the same row spread with "space-evenly".
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/widgets/layout/Flex.h"

namespace {

using Korvane::JuceKorvaneLib::DeclarativeUI::Flex;
using Korvane::JuceKorvaneLib::DeclarativeUI::FlexLayoutBox;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

void MakeRow(SmartComponent& parent, FlexLayoutBox::Justify justify)
{
    auto flex = std::make_unique<Flex>("row");
    // The height of 10 is less than one child's 20, so the row has to grow to hold its children.
    flex->setBounds(0, 0, 1200, 10);
    parent.addAndMakeVisible(flex.get());
    parent.AddSmartChild(flex.get());
    flex->SetWrap(juce::FlexBox::Wrap::wrap);
    flex->SetAlignContent(juce::FlexBox::AlignContent::flexStart);
    flex->SetJustify(justify);
    flex->SetAdaptToChildren(true);
    for (int n = 0; n < 300; ++n) {
        auto* child = new SmartComponent("c" + std::to_string(n));
        // Widths cycle from 30 to 36 and add up to 9897 pixels, so a row 1200 wide needs at least
        // nine lines.
        child->setBounds(0, 0, 30 + n % 7, 20);
        flex->addAndMakeVisible(child);
        flex->AddSmartChild(child);
    }
    // Comes after the settings and all 300 children are in place, so that it meets the finished
    // row.
    flex->InitAfterAllGUILoaded();
    flex.release();  // owned by the parent's child table
}

void Run(benchmark::State& state, FlexLayoutBox::Justify justify)
{
    SmartComponent parent("parent");
    parent.setBounds(0, 0, 1200, 800);
    MakeRow(parent, justify);
    // The row is the parent's only child, so index 0 finds it again.
    auto* flex = dynamic_cast<Flex*>(parent.GetChildAt(0));
    for (auto _ : state) {
        // Children and width stay the same between passes, so each iteration has the same input.
        flex->PerformLayout();
        benchmark::DoNotOptimize(flex->getHeight());
    }
    // Shows that the row has grown from its initial 10 and lets the two justifications be
    // compared.
    state.counters["height"] = flex->getHeight();
}

void BM_FlexLayout300(benchmark::State& state)
{
    Run(state, FlexLayoutBox::Justify::flexStart);
}

void BM_FlexLayout300SpaceEvenly(benchmark::State& state)
{
    Run(state, FlexLayoutBox::Justify::spaceEvenly);
}

BENCHMARK(BM_FlexLayout300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlexLayout300SpaceEvenly)->Unit(benchmark::kMicrosecond);

}  // namespace

