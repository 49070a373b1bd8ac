// The cost of the composed slider operations: one drag step through a knob
// that carries four features (modulation display, highlighted region,
// discretization, magnetism), from the synthesised mouse event to the write
// of the parameter; and one PaintContent of a 64 x 64 knob with three
// features (magnetism, modulation display, fader) into an ARGB image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"
#include "jucekorvanelib/widgets/sliders/features/FeaturesII.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

struct Param
{
    float value = 0.0f;
    std::vector<uint8_t> block;  // a data parameter when not empty
    uint64_t writes = 0;
};

class Controller : public IParameterController
{
public:
    Controller(int id, Param& p) : mId(id), mParam(p) {}
    float GetValue() const override { return mParam.value; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float v, bool) override
    {
        mParam.value = v;
        ++mParam.writes;
    }
    int32_t GetParamId() const override { return mId; }
    bool IsData() const override { return !mParam.block.empty(); }
    int32_t GetDataSize() const override { return static_cast<int32_t>(mParam.block.size()); }
    DataView GetData() const override { return {mParam.block.data(), static_cast<int32_t>(mParam.block.size())}; }

private:
    int mId;
    Param& mParam;
    std::string mName = "p";
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        return new Controller(id, params[id]);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::map<int, Param> params;
};

struct Bench
{
    Bench()
        : shared([](const std::string& name) -> std::pair<int32_t, bool> { return {std::stoi(name.substr(1)), true}; })
    {
        shared.mControllerGenerator = &generator;
        generator.params[9].block.assign(8, 0);
    }
    std::unique_ptr<ISlider> Build(const std::string& xml)
    {
        docs.push_back(Korvane::ParseXmlString(xml, false));
        std::unique_ptr<ISlider> s(CreateSliderFromXML(docs.back()->mRoot, "bench", nullptr, shared));
        s->setBounds(0, 0, 64, 64);
        return s;
    }
    Generator generator;
    SShared shared;
    std::vector<std::unique_ptr<Korvane::XmlDocument>> docs;
};

juce::MouseEvent At(juce::Component& c, float y)
{
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(32.0f, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, p, now, 1, false);
}

void EnsureToolkit()
{
    static juce::ScopedJuceInitialiser_GUI* gui = new juce::ScopedJuceInitialiser_GUI();
    (void)gui;
}

void BM_FourFeatureDragStep(benchmark::State& state)
{
    EnsureToolkit();
    Bench b;
    b.generator.params[0].value = 0.5f;
    auto slider = b.Build(
        "<softknob param=\"p0\" type=\"magneticmodulationhighlightdiscretized\" steps=\"64\">"
        "<multiple_params param=\"p2\" title=\"mod-amount\"/>"
        "<multiple_params param=\"p9\" title=\"highlighted-region\"/>"
        "<zone val-from=\"0\" val-to=\"0.45\"/><zone val-from=\"0.55\" val-to=\"1\"/></softknob>");
    slider->mouseDown(At(*slider, 32.0f));
    float y = 32.0f;
    float step = -4.0f;  // past one of the 64 steps each time
    for (auto _ : state) {
        y += step;
        if (y < 2.0f || y > 62.0f)
            step = -step;
        slider->mouseDrag(At(*slider, y));
    }
    slider->mouseUp(At(*slider, y));
    state.counters["writes"] = static_cast<double>(b.generator.params[0].writes);
}
BENCHMARK(BM_FourFeatureDragStep)->Unit(benchmark::kMicrosecond);

void BM_ThreeFeatureKnobPaint(benchmark::State& state)
{
    EnsureToolkit();
    Bench b;
    b.generator.params[0].value = 0.6f;
    b.generator.params[2].value = 0.8f;
    auto slider = b.Build(
        "<softknob param=\"p0\" type=\"magneticmodfader\" fader-size=\"4\" fader-color=\"ffe0e0e0\">"
        "<multiple_params param=\"p2\" title=\"mod-amount\"/><zone val-from=\"0\" val-to=\"1\"/></softknob>");
    // The value arc, the modulation range and the fader handle all drawn.
    slider->GetForeground().SetColour(juce::Colours::orange);
    if (auto* mod = dynamic_cast<WithModulationDisplay*>(slider.get()))
        mod->SetAssignMode(true);
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    for (auto _ : state) {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        slider->PaintContent(g);
        benchmark::DoNotOptimize(image.getPixelAt(32, 32));
    }
    int painted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            painted += image.getPixelAt(x, y).getAlpha() != 0 ? 1 : 0;
    state.counters["painted_pixels"] = painted;
}
BENCHMARK(BM_ThreeFeatureKnobPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
