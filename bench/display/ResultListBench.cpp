// A result list of 10,000 rows of three columns in a viewport of 1200 x 800
// in a window with software painting, scrolled by the mouse wheel at 50
// frames per second (one wheel step every 20 ms, down to the end and back).
// Reported: process CPU time over wall time as a share of one core, frames
// per second, the rows painted per frame against the rows in view (and how
// many of them were drawn afresh rather than copied from their image), and the
// rows of the list.
// Runs for QV_BENCH_SECONDS (5 by default). Needs an X display (xvfb-run).
#include <benchmark/benchmark.h>

#include "XlibSetup.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "testsupport/ProcessCpu.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"

using namespace Korvane::JuceKorvaneLib;

// Named: the folder's benchmarks share one unity group.
namespace resultlistbench {

constexpr int kRows = 10000;
constexpr int kRowHeight = 20;

struct Row
{
    std::string name, type, author;
    std::string GetCellText(int column) const
    {
        return column == 0 ? name : column == 1 ? type : column == 2 ? author : std::string();
    }
};

class PresetList : public ResultList, public SRows<Row>
{
public:
    explicit PresetList(const Attributes& attributes) : ResultList("Presets", attributes, nullptr)
    {
        SetRowModel(this);
        const float ratios[] = {0.5f, 0.25f, 0.25f};
        for (float ratio : ratios) {
            Column c;
            c.widthRatio = ratio;
            c.textInsetRatio = 0.01f;
            GetColumns().push_back(c);
        }
        for (int i = 0; i < kRows; ++i)
            mRows.push_back({"Preset number " + std::to_string(i) + " with a name", i % 2 == 0 ? "Bass" : "Lead",
                             "Sound designer " + std::to_string(i % 17)});
        SetKeepScrollPosition(true);
    }
};

class Page : public juce::Component
{
public:
    Page() { setOpaque(true); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF202020)); }
};

ResultList::Attributes Look()
{
    ResultList::Attributes a;
    a.titleColour = juce::Colour(0xFFFFFFFF);
    a.headerColour = juce::Colour(0xFF909090);
    a.barColour = juce::Colour(0xFF3070C0);
    a.font = a.titleFont = "<Sans-Serif>";
    a.titleFontSize = 14.0f;
    a.fontSize = 13.0f;
    a.scrollbarWidth = 8.0f;
    a.rowHeight = kRowHeight;
    a.paddingX = 0.01f;
    a.bgHoverColour = juce::Colour(0xFF303840);
    a.bgActiveColour = juce::Colour(0xFF2A5080);
    a.textHoverColour = juce::Colour(0xFFFFFFFF);
    a.textActiveColour = juce::Colour(0xFFFFFFFF);
    a.textGreyColour = juce::Colour(0xFF9A9A9A);
    return a;
}

int BenchSeconds()
{
    const char* s = std::getenv("QV_BENCH_SECONDS");
    return s != nullptr ? std::max(1, std::atoi(s)) : 5;
}

void BM_ResultListWheelScroll(benchmark::State& state)
{
    if (!displaybench::kXReady || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display (xvfb-run)");
        return;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    auto* mm = juce::MessageManager::getInstance();
    PresetList list(Look());
    list.GetBackground().SetColour(juce::Colour(0xFF101418));
    list.GetTextDrawable().SetTextColour(juce::Colour(0xFFE8E8E8));
    list.setSize(1200, kRowHeight);
    list.UpdateAfterChildrenLoading();
    list.SetSelection({3});
    // The editor's window: opaque, the list's viewport filling it.
    Page page;
    page.setSize(1200, 800);
    juce::Viewport viewport;
    viewport.setScrollBarsShown(true, false);
    viewport.setBounds(0, 0, 1200, 800);
    viewport.setViewedComponent(&list, false);
    list.UpdateChildrenBounds();
    page.addAndMakeVisible(viewport);
    page.addToDesktop(0);
    page.setVisible(true);
    mm->runDispatchLoopUntil(500);

    const int seconds = BenchSeconds();
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -0.25f;
    for (auto _ : state) {
        list.ResetPaintedRowCount();
        const double cpu0 = Korvane::TestSupport::ProcessCpuSeconds();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        int frame = 0;
        while (juce::Time::getMillisecondCounterHiRes() - t0 < seconds * 1000.0) {
            const int y = viewport.getViewPositionY();
            if (y <= 0)
                wheel.deltaY = -0.25f;
            else if (y >= list.getHeight() - viewport.getViewHeight())
                wheel.deltaY = 0.25f;
            // The wheel over the list, at the middle of the view: the list
            // hands it to its viewport.
            const juce::Point<float> at(600.0f, static_cast<float>(y + 400));
            const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list, juce::Time::getCurrentTime(), at,
                                     juce::Time::getCurrentTime(), 0, false);
            list.mouseWheelMove(e, wheel);
            ++frame;
            mm->runDispatchLoopUntil(20);
        }
        const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
        const double cpu = Korvane::TestSupport::ProcessCpuSeconds() - cpu0;
        state.counters["cpu_share_of_core"] = cpu / wall;
        state.counters["frames_per_s"] = frame / wall;
        state.counters["rows_painted_per_frame"] = static_cast<double>(list.GetPaintedRowCount()) / frame;
        state.counters["rows_drawn_afresh_per_frame"] = static_cast<double>(list.GetRenderedRowCount()) / frame;
        state.counters["rows_in_view"] = static_cast<double>(viewport.getViewHeight()) / list.GetRowHeight();
        state.counters["rows"] = kRows;
    }
    viewport.setViewedComponent(nullptr, false);
    page.removeFromDesktop();
}

}  // namespace resultlistbench

BENCHMARK(resultlistbench::BM_ResultListWheelScroll)->Iterations(1)->Unit(benchmark::kSecond);
