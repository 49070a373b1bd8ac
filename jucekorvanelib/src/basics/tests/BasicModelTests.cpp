// The basic stand-alone model: a GUI built without a controller, whose
// widgets read the default parameter descriptor, and the process-wide
// managers that each builder's end deletes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/basics/BasicModel.h"
#include "jucekorvanelib/widgets/text/TextRegistration.h"

namespace BasicModelTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::BasicParameterController;
using Korvane::JuceKorvaneLib::BasicParameterDescriptor;
using Korvane::JuceKorvaneLib::BasicParametersDescriptors;
using Korvane::JuceKorvaneLib::BasicUIBuilder;

class BasicModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        folder = std::make_unique<TempFolder>();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(400, 300);
        NewBuilder();
    }
    // The text widgets, as the window that uses the model registers them.
    void NewBuilder()
    {
        builder.reset();
        builder = std::make_unique<BasicUIBuilder>(root.get());
        Korvane::JuceKorvaneLib::RegisterTextElements(builder->GetElementRegistry());
    }
    void TearDown() override
    {
        builder.reset();
        root.reset();
        BasicParametersDescriptors::GetInstance().Clear();
    }
    bool Build(const std::string& components)
    {
        const std::string path = folder->Write("basic_gui.xml", "<rootnode><components x=\"0\" y=\"0\" w=\"400\" h=\"300\">" + components + "</components></rootnode>");
        return builder->BuildUIFromXML(path, nullptr);
    }

    std::unique_ptr<TempFolder> folder;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<BasicUIBuilder> builder;
};

TEST_F(BasicModel, AWidgetOnId7ShowsTheDefaultDescriptor)
{
    // The default descriptor's empty name is the one name the model knows.
    ASSERT_TRUE(Build(R"(<paramtext title="t" param="" x="0" y="0" w="100" h="20"/>)")) << builder->GetLastError();
    auto* view = dynamic_cast<IViewControlled*>(builder->GetShared().mComponents.at("t"));
    ASSERT_NE(view, nullptr);
    view->SetParamIdAt(0, 7);
    IParameterController* controller = view->GetParameterControllerAt(0);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetParamId(), 7);
    EXPECT_FLOAT_EQ(controller->GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(controller->GetDefaultValue(), 0.5f);
    EXPECT_EQ(controller->GetValueText(), "Hello world !");
    // The descriptor's mapping reaches the widget: linear over 0..1.
    const Korvane::MappingTools::MappingHolder* mapping = controller->GetMapping();
    ASSERT_NE(mapping, nullptr);
    EXPECT_FLOAT_EQ(mapping->min, 0.0f);
    EXPECT_FLOAT_EQ(mapping->max, 1.0f);
    EXPECT_FLOAT_EQ(mapping->ToPlain(0.25f), 0.25f);
    view->UpdateViewFromModel(7);
    EXPECT_EQ(builder->GetShared().mComponents.at("t")->GetText(), "Hello world !");
}

TEST_F(BasicModel, ANamedParameterFailsTheBuild)
{
    LogCapture log;
    EXPECT_FALSE(Build(R"(<paramtext title="t" param="Cutoff" x="0" y="0" w="100" h="20"/>)"));
    EXPECT_NE(builder->GetLastError().find("Param not found: Cutoff"), std::string::npos) << builder->GetLastError();
    EXPECT_TRUE(log.Contains("Param not found: Cutoff"));
}

TEST_F(BasicModel, EachBuilderEndGivesTheNextOneFreshManagers)
{
    auto* presets = builder->GetShared().mPresetManager;
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets, &Korvane::JuceKorvaneLib::GetBasicPresetManager());
    // A mark on the shared instance, seen by every user until the builder ends.
    presets->SetPresetActionPending(true);
    EXPECT_TRUE(Korvane::JuceKorvaneLib::GetBasicPresetManager().IsPresetActionPending());
    NewBuilder();
    EXPECT_FALSE(builder->GetShared().mPresetManager->IsPresetActionPending());
    EXPECT_EQ(builder->GetShared().mPresetManager, &Korvane::JuceKorvaneLib::GetBasicPresetManager());
}

TEST_F(BasicModel, TheDescriptorStoreIsOneProcessWideInstanceMadeAgainAfterItsDeletion)
{
    using Store = BasicParametersDescriptors;
    EXPECT_EQ(&Store::GetInstance(), &Store::GetInstance());
    EXPECT_TRUE(Store::Exists());
    BasicParameterDescriptor cut;
    cut.id = 4;
    Store::GetInstance().AddDescriptor(cut);
    ASSERT_TRUE(Store::GetInstance().Has(4));
    Store::Destroy();
    EXPECT_FALSE(Store::Exists());
    EXPECT_EQ(Store::GetExisting(), nullptr);
    // The next use makes a fresh store, without the old descriptors.
    EXPECT_FALSE(Store::GetInstance().Has(4));
    EXPECT_EQ(Store::GetInstance().GetCount(), 0u);
}

TEST_F(BasicModel, ViewsRegisterWithTheirDescriptorAndAreToldOfChanges)
{
    BasicParameterDescriptor cut;
    cut.id = 3;
    cut.name = "Cut";
    cut.textValue = "three";
    BasicParametersDescriptors::GetInstance().AddDescriptor(cut);
    ASSERT_TRUE(Build(R"(<paramtext title="t" param="Cut" x="0" y="0" w="100" h="20"/>)")) << builder->GetLastError();
    auto* view = dynamic_cast<IViewControlled*>(builder->GetShared().mComponents.at("t"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(BasicParametersDescriptors::GetInstance().Get(3).views.count(view), 1u);
    view->GetParameterControllerAt(0)->SetValueFromGui(0.25f, true);
    EXPECT_FLOAT_EQ(BasicParametersDescriptors::GetInstance().Get(3).value, 0.25f);
    // Rebound to an id without a descriptor: registered nowhere.
    view->SetParamIdAt(0, 42);
    EXPECT_EQ(BasicParametersDescriptors::GetInstance().Get(3).views.count(view), 0u);
    EXPECT_EQ(view->GetParameterControllerAt(0)->GetParamId(), 42);
    EXPECT_EQ(view->GetParameterControllerAt(0)->GetValueText(), "Hello world !");
}

TEST_F(BasicModel, AWidgetThatGoesLeavesTheListenersOfItsId)
{
    BasicParameterDescriptor cut;
    cut.id = 3;
    cut.name = "Cut";
    BasicParametersDescriptors::GetInstance().AddDescriptor(cut);
    ASSERT_TRUE(Build(R"(<paramtext title="a" param="Cut" x="0" y="0" w="100" h="20"/>)"
                      R"(<paramtext title="b" param="Cut" x="0" y="20" w="100" h="20"/>)"))
        << builder->GetLastError();
    auto* kept = dynamic_cast<IViewControlled*>(builder->GetShared().mComponents.at("b"));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(BasicParametersDescriptors::GetInstance().Get(3).views.size(), 2u);

    root->DetachChildByName("a", true).reset();
    const auto& views = BasicParametersDescriptors::GetInstance().Get(3).views;
    EXPECT_EQ(views.size(), 1u);
    EXPECT_EQ(views.count(kept), 1u);
    // Telling the listeners reaches only the widget that is still there.
    BasicParametersDescriptors::GetInstance().SetValue(3, 0.75f, true);
    EXPECT_FLOAT_EQ(kept->GetParameterControllerAt(0)->GetValue(), 0.75f);
}

TEST_F(BasicModel, TheParameterDumpListsTheDescriptors)
{
    LogCapture log;
    builder->DumpParameters(false);
    EXPECT_FALSE(log.Contains("Param: ")); // no descriptor, no line
    BasicParameterDescriptor first;
    first.id = 0;
    first.name = "Volume";
    BasicParametersDescriptors::GetInstance().AddDescriptor(first);
    builder->DumpParameters(false);
    EXPECT_TRUE(log.Contains("Param: Volume               - Id:     0 - Val:    0.5")) << log.lines.size();
}

TEST_F(BasicModel, DiscreteValuesPickTheirNameWithinTheList)
{
    BasicParameterDescriptor mode;
    mode.id = 5;
    mode.name = "Mode";
    mode.valueNames = {"Off", "Low", "Mid", "High"};
    mode.unit = "dB";
    BasicParametersDescriptors::GetInstance().AddDescriptor(mode);
    BasicParameterController controller(5, nullptr);
    struct Case
    {
        float value;
        int index;
    } cases[] = {{1.0f, 3}, {0.99f, 3}, {0.5f, 2}, {0.25f, 1}, {0.0f, 0}, {-0.5f, 0}, {2.0f, 3}};
    for (const Case& c : cases) {
        controller.SetValueFromGui(c.value, false);
        EXPECT_EQ(controller.GetDiscreteIndex(), c.index) << c.value;
        EXPECT_EQ(controller.GetValueText(), mode.valueNames[static_cast<size_t>(c.index)] + " dB") << c.value;
    }
    // Without names: index 0, the text and the unit.
    BasicParameterController unknown(77, nullptr);
    EXPECT_EQ(unknown.GetDiscreteIndex(), 0);
    // Writes to an id without a descriptor leave the default one as it is.
    const float before = BasicParametersDescriptors::GetInstance().GetDefault().value;
    unknown.SetValueFromGui(0.9f, true);
    EXPECT_FLOAT_EQ(BasicParametersDescriptors::GetInstance().GetDefault().value, before);
    EXPECT_FLOAT_EQ(unknown.GetValue(), before);
}

// A widget with its own text of the value shows that text with the unit;
// one without shows the descriptor's text; no widget, no text.
TEST_F(BasicModel, AValueTextIsTheWidgetsOwnWithTheUnit)
{
    BasicParameterDescriptor cut;
    cut.id = 3;
    cut.name = "Cut";
    cut.unit = "Hz";
    BasicParametersDescriptors::GetInstance().AddDescriptor(cut);
    struct OwnTextWidget : SmartComponent, IViewControlled
    {
        OwnTextWidget(Korvane::JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* g, std::optional<std::string> text)
            : SmartComponent("w"), IViewControlled(g, std::vector<int>{3}, this), own(std::move(text))
        {
        }
        void UpdateViewFromModel(int) override {}
        std::optional<std::string> GetOwnValueText(int id) const override { return id == 3 ? own : std::nullopt; }
        std::optional<std::string> own;
    };
    OwnTextWidget formatted(builder.get(), "12.5");
    EXPECT_EQ(formatted.GetParameterControllerAt(0)->GetValueText(), "12.5 Hz");
    OwnTextWidget plain(builder.get(), std::nullopt);
    EXPECT_EQ(plain.GetParameterControllerAt(0)->GetValueText(), "Hello world ! Hz");
    BasicParameterController alone(3, nullptr);
    EXPECT_EQ(alone.GetValueText(), "");
}

TEST_F(BasicModel, DataParametersKeepTheirFlagAndGiveAColourOfFourBytes)
{
    BasicParameterDescriptor colour;
    colour.id = 8;
    colour.name = "Colour";
    BasicParametersDescriptors::GetInstance().AddDescriptor(colour);
    BasicParameterController controller(8, nullptr);
    EXPECT_FALSE(controller.IsData());
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0xFF};
    controller.SetDataFromGui({bytes, 4}, false);
    EXPECT_TRUE(controller.IsData());
    EXPECT_EQ(controller.GetColour(), 0xFF332211u);
    controller.SetDataFromGui({bytes, 3}, false);
    EXPECT_EQ(controller.GetColour(), 0xFFFFFFu);
    // Size 0 clears the bytes, the data flag stays.
    controller.SetDataFromGui({bytes, 0}, false);
    EXPECT_TRUE(controller.IsData());
    EXPECT_EQ(controller.GetDataSize(), 0);
    EXPECT_TRUE(BasicParametersDescriptors::GetData(BasicParametersDescriptors::GetInstance().Get(8)).empty());
    // No bytes given: zero-filled.
    BasicParametersDescriptors::SetData(BasicParametersDescriptors::GetInstance().Get(8), nullptr, 3);
    EXPECT_EQ(BasicParametersDescriptors::GetData(BasicParametersDescriptors::GetInstance().Get(8)), std::string(3, '\0'));
}

TEST_F(BasicModel, ThePresetWrapperMovesValuesByTheParametersName)
{
    BasicParameterDescriptor cut;
    cut.id = 1;
    cut.name = "Cut";
    cut.displayName = "Cutoff";
    cut.kind = 4;
    BasicParameterDescriptor label;
    label.id = 2;
    label.name = "Label";
    label.holdsData = true;
    label.data = "hello";
    BasicParametersDescriptors::GetInstance().AddDescriptor(cut);
    BasicParametersDescriptors::GetInstance().AddDescriptor(label);
    Korvane::JuceKorvaneLib::BasicPresetParamWrapper wrapper(nullptr);
    Korvane::JuceKorvaneLib::PresetData preset;
    BasicParametersDescriptors::GetInstance().SetValue(1, 0.75f, false);
    wrapper.StoreParamValue(preset, 1, 0);
    wrapper.StoreParamValue(preset, 2, 0);
    EXPECT_FLOAT_EQ(preset.mParameters.at("Cut"), 0.75f);
    EXPECT_EQ(preset.mDataParameters.at("Label"), "hello");
    EXPECT_EQ(preset.mParameters.count("Label"), 0u);

    preset.mParameters["Cut"] = 0.125f;
    preset.mDataParameters["Label"] = "world";
    wrapper.ApplyParamValue(preset, 1, 0);
    wrapper.ApplyParamValue(preset, 2, 0);
    EXPECT_FLOAT_EQ(BasicParametersDescriptors::GetInstance().Get(1).value, 0.125f);
    EXPECT_EQ(BasicParametersDescriptors::GetInstance().Get(2).data, "world");
    EXPECT_EQ(wrapper.GetParamDisplayName(1), "Cutoff");
    EXPECT_EQ(wrapper.GetParamName(1), "Cut");
    EXPECT_EQ(wrapper.GetParamKind(1), 4);
    // The preset side reads the kind through the wrapper's interface.
    IPresetParamWrapper& asPresetSide = wrapper;
    EXPECT_EQ(asPresetSide.GetParamPart(1), 4);
    EXPECT_EQ(wrapper.GetPresetParamIds(0, 0), (std::vector<int32_t>{1, 2}));
    struct Version
    {
        int32_t product;
        const char* text;
    } versions[] = {{3, "2.2"}, {6, "3.3"}, {60, "1.1.1.1"}, {66, ""}, {0, ""}};
    for (const Version& v : versions)
        EXPECT_EQ(wrapper.GetInstrumentVersion(v.product), v.text) << v.product;
}

} // namespace
} // namespace BasicModelTest
