// One drag step of a freehand stroke over a curve of 1,000 points: the
// editor writes the segment since the last step into its curve, sends the
// curve to its data parameter and rebuilds its paths; the painted variant
// also draws the editor into an image, as a repaint would.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/widgets/curves/CurveEditor.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

constexpr int kPoints = 1000;

// Stands in for a data parameter: the curve lives in mBytes as raw floats, 4,000 bytes for 1,000
// points, and the plain value methods return fixed answers. What the editor sends is what the next
// GetData returns.
class CurveController : public IParameterController
{
public:
    CurveController() : mBytes(kPoints * sizeof(float), '\0') {}
    float GetValue() const override { return 0.0f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float, bool) override {}
    bool IsData() const override { return true; }
    int32_t GetDataSize() const override { return static_cast<int32_t>(mBytes.size()); }
    DataView GetData() const override
    {
        // The view points into mBytes without copying, so it must not be kept across a
        // SetDataFromGui, which may move or rewrite the bytes.
        return {reinterpret_cast<const uint8_t*>(mBytes.data()), static_cast<int32_t>(mBytes.size())};
    }
    void SetDataFromGui(DataView data, bool) override
    {
        mBytes.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
    }
    int32_t GetParamId() const override { return 1; }

private:
    std::string mName = "Curve";
    std::vector<std::string> mItems;
    std::string mBytes;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int, SmartComponent*, IViewControlled*) override
    {
        return new CurveController();
    }
    void RebindParameterController(IParameterController*, int) override {}
};

// Makes an event whose press position and time equal its current ones, with one click and no
// modifier keys. A drag built this way reports no distance from its start, so the stroke has to
// follow from the successive positions.
juce::MouseEvent Mouse(juce::Component& c, float x, float y)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(source, p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

// Drives the editor by calling its mouse handlers directly, with no window or message loop. One
// iteration is one drag step, and with paint set it also draws the editor into the image.
void Stroke(benchmark::State& state, bool paint)
{
    Generator generator;
    CurveEditor editor("curve", {1}, {"Curve"}, juce::Colour(0xff40c0ffu), 0.3f, 1.0f, &generator);
    editor.setSize(800, 300);
    // No page loads this editor, so the calls that finish its setup and read the curve from
    // parameter 1 are made by hand, after the size is set and before the first press.
    editor.UpdateAfterChildrenLoading();
    editor.UpdateViewFromModel(1);
    juce::Image image(juce::Image::ARGB, 800, 300, true);
    float x = 0.0f;
    float phase = 0.0f;
    editor.mouseDown(Mouse(editor, x, 150.0f));
    for (auto _ : state) {
        // Three pixels a step, about four curve points, on a wave.
        x += 3.0f;
        // At the right edge the stroke is ended and a new one begun at the left, so the drags stay
        // inside the editor. x reaches 798 after 266 steps, and the next step wraps; that step
        // also pays for the release and the press.
        if (x >= 800.0f) {
            editor.mouseUp(Mouse(editor, 799.0f, 150.0f));
            x = 0.0f;
            editor.mouseDown(Mouse(editor, x, 150.0f));
        }
        phase += 0.05f;
        // The wave swings 120 pixels around the middle, between 30 and 270, inside the height of
        // 300. Its phase carries on across strokes, so a later pass writes other values over the
        // same points.
        editor.mouseDrag(Mouse(editor, x, 150.0f + 120.0f * std::sin(phase)));
        if (paint) {
            juce::Graphics g(image);
            editor.PaintContent(g);
        }
    }
    // Closes the stroke left open by the loop, so every press has its release before the editor is
    // destroyed.
    editor.mouseUp(Mouse(editor, x, 150.0f));
    state.counters["points"] = kPoints;
}

void BM_FreehandDragStepOf1000Points(benchmark::State& state)
{
    Stroke(state, false);
}
BENCHMARK(BM_FreehandDragStepOf1000Points)->Unit(benchmark::kMicrosecond);

void BM_FreehandDragStepOf1000PointsPainted(benchmark::State& state)
{
    Stroke(state, true);
}
BENCHMARK(BM_FreehandDragStepOf1000PointsPainted)->Unit(benchmark::kMicrosecond);

}  // namespace
