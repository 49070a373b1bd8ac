/*
 * Connects the curve widgets to parameters held in plain maps, so that a test can set values,
 * build components from XML and read back what the widgets wrote. The fixture owns both maps and
 * lends them to each builder, so parameters outlive a rebuild while the root and its widgets do
 * not. BuildCurves looks names up during the build, so a parameter has to be added before it. Time
 * comes from clockNs between SetUp and TearDown.
 */
#include "CurveTestSupport.h"

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/curves/CurveRegistration.h"

namespace CurveTest {

CurveBuilder::CurveBuilder(IGuiMacroStore* macros, SmartComponent* root, std::map<int, Param>& valueMap,
                           std::map<std::string, int>& nameMap, bool legacyVelocityEditor, uint32_t slotIndex)
    : TestBuilder(macros, root, slotIndex), values(valueMap), names(nameMap)
{
    Korvane::JuceKorvaneLib::RegisterCurveElements(GetElementRegistry(), legacyVelocityEditor);
}

IParameterController* CurveBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    const auto it = values.find(paramId);
    // An unknown id yields no controller, and find, unlike operator[], adds no entry for it.
    if (it == values.end())
        return nullptr;
    return new SliderTest::RecordingController(paramId, it->second, view);
}

std::pair<int32_t, bool> CurveBuilder::FindParamId(const std::string& name)
{
    const auto it = names.find(name);
    return it == names.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
}

std::string Bytes(const std::vector<float>& values)
{
    std::string bytes(values.size() * sizeof(float), '\0');
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::vector<float> Floats(const std::string& bytes)
{
    // Integer division drops bytes that do not fill a float: 10 bytes give 2 values.
    std::vector<float> values(bytes.size() / sizeof(float));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

void CurveFixture::SetUp()
{
    BuilderFixture::SetUp();
    NewCurveBuilder();
    Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::SetSource([this] { return clockNs; });
}

void CurveFixture::TearDown()
{
    // The clock source captures this fixture, so it must not outlive it.
    Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::Reset();
    BuilderFixture::TearDown();
    curves = nullptr;
}

void CurveFixture::NewCurveBuilder()
{
    // The builder goes first because it was handed a raw pointer to the root replaced below.
    builder.reset();
    curves = nullptr;
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    auto b = std::make_unique<CurveBuilder>(&macros, root.get(), values, names, legacyVelocityEditor, slotIndex);
    b->productName = productName;
    curves = b.get();
    builder = std::move(b);
}

Param& CurveFixture::Add(int id, const std::string& name, float value)
{
    names[name] = id;
    Param& p = values[id];
    // Adding an id again wipes what it recorded, while references to the map entry stay valid.
    p = Param{};
    p.name = name;
    p.value = value;
    return p;
}

Param& CurveFixture::AddData(int id, const std::string& name, const std::vector<float>& values)
{
    Param& p = Add(id, name);
    p.data = Bytes(values);
    p.dataSize = static_cast<int32_t>(p.data.size());
    return p;
}

bool CurveFixture::BuildCurves(const std::string& components)
{
    NewCurveBuilder();
    folder->Write("main_gui.xml", Placed("<rootnode><components>" + components + "</components></rootnode>"));
    return builder->BuildUI(mainPath, instrumentName, "", false, nullptr);
}

juce::MouseEvent Mouse(juce::Component& c, float x, float y, juce::ModifierKeys mods)
{
    return SliderTest::Mouse(c, x, y, mods);
}

}  // namespace CurveTest
