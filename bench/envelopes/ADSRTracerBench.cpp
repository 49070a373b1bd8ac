// An ADSR editor of 800 x 300 with all five stages and its attack, decay
// and release bent (their curves sampled once per pixel column), built from
// its element as the builder builds it. The OpenGL pass's preparation of a
// frame (rebuild the tracer points when the envelope changed) is run as the
// render thread runs it, without a display:
// - at rest, 100 frames: the counter "rebuilds" is how often the tracer was
//   rebuilt over the 100 frames (0 when nothing changed);
// - with the attack moving every frame: the time of one frame, parameter
//   change, layout of the points and tracer rebuild included;
// - the tracer rebuild alone (the geometry marked changed without moving).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/envelopes/ADSREnvelope.h"

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

namespace {

struct Param
{
    float value = 0.5f;
    std::unique_ptr<Korvane::MappingTools::MappingHolder> mapping;
    std::string name = "p";
};

class Controller : public IParameterController
{
public:
    Controller(int id, Param& p, IViewControlled* view) : mId(id), mParam(p), mView(view) {}
    float GetValue() const override { return mParam.value; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mParam.name; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float value, bool notify) override
    {
        mParam.value = value;
        if (notify && mView != nullptr)
            mView->NotifyViewFromModel(mId);
    }
    int32_t GetParamId() const override { return mId; }
    const Korvane::MappingTools::MappingHolder* GetMapping() const override { return mParam.mapping.get(); }

private:
    int mId;
    Param& mParam;
    IViewControlled* mView;
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled* view) override
    {
        return new Controller(id, params[id], view);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::map<int, Param> params;
};

const char* const kRoles[] = {"delay", "attack", "decay", "sustain", "release", "att_curve", "dec_curve", "rel_curve",
                              "peak", "initialPeak", "releaseLevel", "amplitudeStart"};

struct Editor
{
    Editor()
        : shared([](const std::string& name) -> std::pair<int32_t, bool> {
              return {std::stoi(name.substr(1)), true};
          })
    {
        shared.mControllerGenerator = &generator;
        std::string xml = "<adsrenvelope title=\"adsr\" point-size=\"20\" feedback-type=\"smooth-scanner\">";
        for (int i = 0; i < 12; ++i) {
            xml += std::string("<multiple_params param=\"p") + std::to_string(i) + "\" title=\"" + kRoles[i] + "\"/>";
            if (i >= 5 && i <= 7) {
                // Bends of -6 .. 6: the curve parameters' value 0.8 is a bend of 3.6.
                generator.params[i].mapping = std::make_unique<Korvane::MappingTools::MappingHolder>(-6.0f, 6.0f, 1, 1.0f);
                generator.params[i].value = 0.8f;
            }
        }
        xml += "</adsrenvelope>";
        doc = Korvane::ParseXmlString(xml, false);
        env.reset(ADSREnvelope::Create(doc->mRoot, "adsr", shared));
        env->setBounds(0, 0, 800, 300);
        env->UpdateAfterChildrenLoading();
        env->PrepareFrame();
    }
    Generator generator;
    SShared shared;
    std::unique_ptr<Korvane::XmlDocument> doc;
    std::unique_ptr<ADSREnvelope> env;
};

void BM_ADSRTracerAtRest(benchmark::State& state)
{
    Editor e;
    uint64_t rebuilds = 0;
    for (auto _ : state) {
        const uint64_t before = e.env->GetTracerRebuildCount();
        for (int frame = 0; frame < 100; ++frame)
            e.env->PrepareFrame();
        rebuilds += e.env->GetTracerRebuildCount() - before;
    }
    state.counters["rebuilds"] = benchmark::Counter(static_cast<double>(rebuilds) / static_cast<double>(state.iterations()));
    state.counters["tracer_points"] = e.env->GetTracerPointCount();
}
BENCHMARK(BM_ADSRTracerAtRest)->Unit(benchmark::kMicrosecond);

void BM_ADSRTracerParameterMovingEveryFrame(benchmark::State& state)
{
    Editor e;
    IViewControlled& view = *e.env;
    float v = 0.3f;
    const uint64_t before = e.env->GetTracerRebuildCount();
    for (auto _ : state) {
        v = v > 0.7f ? 0.3f : v + 0.01f;
        e.generator.params[1].value = v;
        view.NotifyViewFromModel(1);
        e.env->PrepareFrame();
    }
    state.counters["rebuilds_per_frame"] = benchmark::Counter(
        static_cast<double>(e.env->GetTracerRebuildCount() - before) / static_cast<double>(state.iterations()));
    state.counters["tracer_points"] = e.env->GetTracerPointCount();
}
BENCHMARK(BM_ADSRTracerParameterMovingEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_ADSRTracerRebuildOnly(benchmark::State& state)
{
    Editor e;
    IViewControlled& view = *e.env;
    for (auto _ : state) {
        view.NotifyViewFromModel(-1);  // marks the geometry changed, moves nothing
        e.env->PrepareFrame();
    }
    state.counters["tracer_points"] = e.env->GetTracerPointCount();
}
BENCHMARK(BM_ADSRTracerRebuildOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
