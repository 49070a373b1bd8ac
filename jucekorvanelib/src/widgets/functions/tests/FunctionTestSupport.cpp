#include "FunctionTestSupport.h"

#include "jucekorvanelib/widgets/curves/CurveRegistration.h"

#include <memory>

namespace FunctionTest {

void SetUpModel(FunctionPoints& points, float w, float h, float m, bool wraps)
{
    points.mPointSize = static_cast<int>(2.0f * m);
    points.mHandleSize = 10;
    points.mWraps = wraps;
    points.Set(w, h, m);
}

void AddNormalized(FunctionPoints& points, ModelOwner& owner, float nx, float ny, float tension)
{
    points.InsertNormalized(nx, ny, &owner, &owner, tension, false);
}

IParameterController* FunctionBuilder::CreateParameterController(int paramId, SmartComponent* c, IViewControlled* v)
{
    auto it = data.find(paramId);
    if (it != data.end())
        return new DataController(paramId, it->second);
    return TestBuilder::CreateParameterController(paramId, c, v);
}

DataState& FunctionBuilder::AddData(int id, const std::string& name, int32_t size)
{
    ids[name] = id;
    DataState& state = data[id];
    state.name = name;
    state.size = size;
    return state;
}

namespace {

std::vector<std::string> Numbers(int from, int to)
{
    std::vector<std::string> items;
    for (int i = from; i <= to; ++i)
        items.push_back(std::to_string(i));
    return items;
}

}  // namespace

void EditorFixture::SetUp()
{
    BuilderFixture::SetUp();
    builder = std::make_unique<FunctionBuilder>(&macros, root.get(), 0);
    FunctionBuilder& b = Builder();
    // The preset browser an editor may hold.
    RegisterCurveElements(b.GetElementRegistry());
    std::vector<std::string> columns = Numbers(1, 12);
    columns.insert(columns.end(), {"16", "24", "32"});
    b.AddParam(kHGrid, "HGrid", columns, 0.0f);
    b.AddParam(kVGrid, "VGrid", Numbers(1, 24), 0.0f);
    b.AddParam(kSnap, "Snap", {"off", "on"}, 0.0f);
    b.AddParam(kSustain, "Sustain", Numbers(0, 31), 0.0f);
    b.AddParam(kLoop, "LoopStart", Numbers(0, 31), 0.0f);
    b.AddParam(kTension, "TensionMode", {"off", "on"}, 0.0f);
    b.AddParam(kPhase, "Phase", {}, 0.0f);
    b.AddParam(kSegment, "Segment", Numbers(0, 72), 0.0f);
    b.AddParam(kPhase2, "Phase2", {}, 0.0f);
    b.AddParam(kSegment2, "Segment2", Numbers(0, 72), 0.0f);
    b.AddParam(kBipolar, "Bipolar", {"off", "on"}, 0.0f);
    b.AddParam(kDraw, "DrawMode", {"edit", "steps", "ramps up", "ramps down"}, 0.0f);
    b.AddData(kPath, "PresetPath", 64);
    b.AddData(kData, "FnData", static_cast<int32_t>(FunctionData::kRecordSize));
}

std::string EditorFixture::AllParams()
{
    return R"(<multiple_params title="horizontal-grid" param="HGrid"/>)"
           R"(<multiple_params title="vertical-grid" param="VGrid"/>)"
           R"(<multiple_params title="snap-to-grid" param="Snap"/>)"
           R"(<multiple_params title="sustain-point" param="Sustain"/>)"
           R"(<multiple_params title="loopstart-point" param="LoopStart"/>)"
           R"(<multiple_params title="tension-mode" param="TensionMode"/>)"
           R"(<multiple_params title="feedback-phase" param="Phase"/>)"
           R"(<multiple_params title="feedback-next-segment-index" param="Segment"/>)"
           R"(<multiple_params title="bipolar" param="Bipolar"/>)"
           R"(<multiple_params title="draw-mode" param="DrawMode"/>)"
           R"(<multiple_params title="current-preset-path" param="PresetPath"/>)"
           R"(<multiple_params title="function-data" param="FnData"/>)";
}

ParamDataFunctionEditor* EditorFixture::Make(const std::string& attributes, const std::string& params, int w, int h)
{
    const std::string gui = "<rootnode><components><paramdata-functioneditor title=\"fe\" x=\"0\" y=\"0\" w=\"" +
                            std::to_string(w) + "\" h=\"" + std::to_string(h) + "\" " + attributes + ">" + params +
                            "</paramdata-functioneditor></components></rootnode>";
    if (!Build(gui)) {
        ADD_FAILURE() << Error();
        return nullptr;
    }
    editor = dynamic_cast<ParamDataFunctionEditor*>(Comp("fe"));
    EXPECT_NE(editor, nullptr);
    return editor;
}

void EditorFixture::Load(const std::vector<uint8_t>& bytes)
{
    Data().bytes = bytes;
    editor->UpdateViewFromModel(kData);
}

FunctionData EditorFixture::LastWrite() const
{
    const DataState& d = Data();
    if (d.writes.empty()) {
        ADD_FAILURE() << "the editor wrote no record";
        return {};
    }
    auto record = FunctionData::Decode(d.writes.back().data(), d.writes.back().size());
    if (!record) {
        ADD_FAILURE() << "the editor wrote a record it cannot read back";
        return {};
    }
    return *record;
}

void EditorFixture::SetIndex(int id, int index)
{
    auto& p = Builder().params.at(id);
    const float n = static_cast<float>(p.items.size());
    p.value = (static_cast<float>(index) + 0.5f) / n;
    editor->UpdateViewFromModel(id);
}

void EditorFixture::SetValue(int id, float value)
{
    Builder().params.at(id).value = value;
    editor->UpdateViewFromModel(id);
}

std::vector<std::pair<float, float>> Positions(const FunctionPoints& points)
{
    std::vector<std::pair<float, float>> out;
    for (const FunctionPoint& r : points)
        out.emplace_back(r.nx, r.ny);
    return out;
}

}  // namespace FunctionTest

namespace FunctionTest {

juce::MouseEvent Event(juce::Component& c, float x, float y, float downX, float downY, juce::ModifierKeys mods,
                       int clicks)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, {x, y}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {downX, downY}, now,
                            clicks, false);
}

FunctionData Record(const std::vector<std::array<float, 3>>& triplets)
{
    FunctionData d;
    for (auto& t : d.points)
        t = {0.0f, 0.0f, 0.0f};
    d.count = static_cast<uint32_t>(triplets.size());
    for (std::size_t i = 0; i < triplets.size(); ++i)
        d.points[i] = {triplets[i][0], triplets[i][1], triplets[i][2]};
    return d;
}

}  // namespace FunctionTest
