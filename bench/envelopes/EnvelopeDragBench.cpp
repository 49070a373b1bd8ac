// The parameter-bound multipoint envelope editor with 32 points, every
// segment bent, at 800 x 300, over in-memory parameters. One step: a drag
// event on point 16 moving it up or down by 40 px (the editor writes its
// parameters and rebuilds the bent path), then the editor painted whole into
// a software image. A second figure times the drag alone. The counter
// reports the path replacements per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

constexpr int kPoints = 32;

class Controller : public IParameterController
{
public:
    Controller(int id, std::string name, float value, int steps) : mId(id), mName(std::move(name)), mValue(value)
    {
        for (int i = 0; i < steps; ++i)
            mItems.push_back(std::to_string(i));
    }
    float GetValue() const override { return mValue; }
    bool IsDiscrete() const override { return !mItems.empty(); }
    int GetNbValues() const override { return static_cast<int>(mItems.size()); }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return std::to_string(mValue); }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float value, bool) override { mValue = value; }
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    std::string mName;
    float mValue;
    std::vector<std::string> mItems;
};

// Parameters: x and level of point i at 2i and 2i + 1, curve j at 2N + j,
// the point count at 3N - 1.
class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        const int n = kPoints;
        if (id < 2 * n) {
            const int i = id / 2;
            if (id % 2 == 0)
                return new Controller(id, "X" + std::to_string(i), static_cast<float>(i) / (n - 1), 0);
            return new Controller(id, "Y" + std::to_string(i), 0.5f + 0.4f * std::sin(static_cast<float>(i)), 0);
        }
        if (id < 3 * n - 1)
            return new Controller(id, "C" + std::to_string(id - 2 * n), (id % 2) != 0 ? 0.25f : 0.8f, 0);
        return new Controller(id, "EnvelopLastActivePointIndex", (n - 0.5f) / n, n);
    }
    void RebindParameterController(IParameterController*, int) override {}
};

juce::MouseEvent DragEvent(juce::Component& c, float dy)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const float centre = static_cast<float>(c.getWidth() / 2);
    return juce::MouseEvent(source, {centre, centre + dy}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time(), {centre, centre}, juce::Time(), 1,
                            false);
}

struct BentEnvelope
{
    BentEnvelope()
    {
        for (int id = 0; id <= 3 * kPoints - 1; ++id)
            ids.push_back(id);
        editor = std::make_unique<BasicMultiPointEnvelopEditor>("env", &generator, ids);
        editor->setSize(800, 300);
        auto doc = Korvane::ParseXmlString(
            "<multisegment segment-color=\"ff40c0ff\" max-points=\"" + std::to_string(kPoints) + "\"/>", false);
        ParametersAttributes params;
        params.ids = ids;
        editor->InitFromXML(params, doc->mRoot, shared);
        editor->UpdateAfterChildrenLoading();
        point = editor->GetPointComponent(kPoints / 2);
        point->mouseDown(DragEvent(*point, 0.0f));
    }
    Generator generator;
    SShared shared;
    std::vector<int> ids;
    std::unique_ptr<BasicMultiPointEnvelopEditor> editor;
    DraggablePoint* point = nullptr;
};

void BM_DragStepOfABentThirtyTwoPointEnvelope(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BentEnvelope env;
    const bool paint = state.range(0) != 0;
    juce::Image image(juce::Image::ARGB, 800, 300, true, juce::SoftwareImageType());
    const int before = env.editor->GetPathReplacements();
    float dy = 40.0f;
    for (auto _ : state) {
        env.point->mouseDrag(DragEvent(*env.point, dy));
        dy = -dy;
        if (paint) {
            juce::Graphics g(image);
            env.editor->paintEntireComponent(g, true);
        }
        benchmark::ClobberMemory();
    }
    state.counters["path_replacements_per_step"] =
        static_cast<double>(env.editor->GetPathReplacements() - before) / static_cast<double>(state.iterations());
}
// 1: drag and repaint; 0: the drag alone (model and path).
BENCHMARK(BM_DragStepOfABentThirtyTwoPointEnvelope)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
