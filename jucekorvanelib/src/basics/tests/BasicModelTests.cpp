// The basic stand-alone model: a GUI built without a controller, whose
// widgets read the default parameter descriptor, and the process-wide
// managers that each builder's end deletes.
#include <gtest/gtest.h>

#include <string>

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
        BasicParametersDescriptors::Instance().Clear();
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

TEST_F(BasicModel, ViewsRegisterWithTheirDescriptorAndAreToldOfChanges)
{
    BasicParameterDescriptor cut;
    cut.id = 3;
    cut.name = "Cut";
    cut.textValue = "three";
    BasicParametersDescriptors::Instance().AddDescriptor(cut);
    ASSERT_TRUE(Build(R"(<paramtext title="t" param="Cut" x="0" y="0" w="100" h="20"/>)")) << builder->GetLastError();
    auto* view = dynamic_cast<IViewControlled*>(builder->GetShared().mComponents.at("t"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(BasicParametersDescriptors::Instance().Get(3).views.count(view), 1u);
    view->GetParameterControllerAt(0)->SetValueFromGui(0.25f, true);
    EXPECT_FLOAT_EQ(BasicParametersDescriptors::Instance().Get(3).value, 0.25f);
    // Rebound to an id without a descriptor: registered nowhere.
    view->SetParamIdAt(0, 42);
    EXPECT_EQ(BasicParametersDescriptors::Instance().Get(3).views.count(view), 0u);
    EXPECT_EQ(view->GetParameterControllerAt(0)->GetParamId(), 42);
    EXPECT_EQ(view->GetParameterControllerAt(0)->GetValueText(), "Hello world !");
}

TEST_F(BasicModel, TheParameterDumpListsTheDescriptors)
{
    LogCapture log;
    builder->DumpParameters(false);
    EXPECT_FALSE(log.Contains("Param: ")); // no descriptor, no line
    BasicParameterDescriptor first;
    first.id = 0;
    first.name = "Volume";
    BasicParametersDescriptors::Instance().AddDescriptor(first);
    builder->DumpParameters(false);
    EXPECT_TRUE(log.Contains("Param: Volume               - Id:     0 - Val:    0.5")) << log.lines.size();
}

} // namespace
} // namespace BasicModelTest
