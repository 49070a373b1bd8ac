// Editing the macros and the controls that drive parameters, in the
// product's controller built in this program on the stub engine with its
// editor built: the host hears each gesture on the parameter it knows as the
// owner of the edit, a renamed macro carries its new name to the host at
// once, and the editor's "Automap" gives the macros and controls their
// default destinations again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QuirvelController.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "pluginterfaces/gui/iplugview.h"
#include "stubengine/ControllerRig.h"
#include "StubEngineSuite.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/HostEdits.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/DisplayEnvironment.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;

namespace {

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment();

class MacroEdit : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::StubEngineSuite::Begin("macro-edit-usb", "mode=silence"); }
    static void TearDownTestSuite() { testhost::StubEngineSuite::End(); }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        ASSERT_EQ(controller->setComponentHandler(&host), Steinberg::kResultOk);
        stubengine::OnMessageThread([&] {
            view = controller->createView(Steinberg::Vst::ViewType::kEditor);
            widget = controller->RegisterController(-1, nullptr);
        });
        ASSERT_NE(view, nullptr) << "the controller gave no editor";
    }
    void TearDown() override
    {
        if (view != nullptr)
            stubengine::OnMessageThread([&] { view->release(); });
        if (controller != nullptr)
            controller->setComponentHandler(nullptr);
        rig.reset();
    }

    uint32_t Id(const std::string& name)
    {
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(0);
    }
    // The title the host reads for a parameter.
    std::string Title(uint32_t id)
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            controller->getParameterInfo(i, info);
            if (info.id == id)
                return testhost::ToAscii(info.title);
        }
        return "(not a host parameter)";
    }
    // The target stored in a mapping parameter (its local id, -1 for none).
    int32_t StoredTarget(const std::string& mappingParam)
    {
        int32_t target = -2;
        stubengine::OnMessageThread(
            [&] { target = controller->GetParamMappingMgr().GetAssignedTarget(static_cast<int32_t>(Id(mappingParam)), 0); });
        return target;
    }

    testhost::HostEdits host;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    Steinberg::IPlugView* view = nullptr;
    int32_t widget = -1;
};

// A widget's gesture on a parameter that shapes a mapping, or on a control
// that follows the current part, is a gesture on the parameter it moves.
TEST_F(MacroEdit, TheHostHearsAGestureOnTheOwnerOfTheEdit)
{
    struct Case
    {
        const char* edited;
        const char* owner;
    };
    const Case cases[] = {
        {"Vcf_Cutoff", "Vcf_Cutoff"},
        {"__Macro1", "__Macro1"},
        // "Brightness" drives the cutoff with its first mapping and the
        // resonance with its second.
        {"Macro1_Min2", "Vcf_Resonance"},
        {"Macro1_Max1", "Vcf_Cutoff"},
        {"Macro1_Env1_X1", "Vcf_Cutoff"},
        // The first hardware control drives the first oscillator's first parameter.
        {"HardwareControl0", "Osc1_Param1"},
    };
    for (const Case& c : cases)
    {
        const uint32_t edited = Id(c.edited);
        host.TakeGestures();
        stubengine::OnMessageThread([&] {
            controller->BeginEdit(widget, edited);
            controller->EndEdit(widget, edited);
        });
        const std::vector<std::pair<bool, Steinberg::Vst::ParamID>> expected{{true, Id(c.owner)},
                                                                              {false, Id(c.owner)}};
        EXPECT_EQ(host.TakeGestures(), expected) << c.edited;
    }
}

// The name given to a macro is the host's title of the macro at once; an
// empty name gives the macro its own name back.
TEST_F(MacroEdit, ARenamedMacroShowsItsNameToTheHostAtOnce)
{
    const uint32_t macro = Id("__Macro1");
    const uint32_t name = Id("Macro1_Name");
    ASSERT_EQ(Title(macro), "Brightness");
    const std::pair<const char*, const char*> cases[] = {{"Sparkle", "Sparkle"}, {"Air", "Air"}, {"", "Brightness"}};
    for (const auto& [given, shown] : cases)
    {
        const int titlesBefore = host.Restarts(Steinberg::Vst::kParamTitlesChanged);
        stubengine::OnMessageThread([&] {
            char bytes[64] = {};
            std::memcpy(bytes, given, std::strlen(given));
            WrapperLib::ParamValue value;
            value.SetData(bytes, sizeof bytes);
            controller->SetParamValue(widget, name, value);
        });
        EXPECT_EQ(Title(macro), shown) << "named \"" << given << "\"";
        EXPECT_GT(host.Restarts(Steinberg::Vst::kParamTitlesChanged), titlesBefore) << "named \"" << given << "\"";
    }
}

// "Automap" puts back the default destinations of the current slot.
TEST_F(MacroEdit, AutomapGivesTheMacrosTheirDefaultDestinationsAgain)
{
    const int32_t cutoff = static_cast<int32_t>(Id("Vcf_Cutoff"));
    ASSERT_EQ(StoredTarget("Macro1_Mapped1"), cutoff);
    stubengine::OnMessageThread([&] {
        const int32_t none = -1;
        WrapperLib::ParamValue cleared;
        cleared.SetData(&none, sizeof none);
        controller->SetParamValue(WrapperLib::MappingSource::kEdit, Id("Macro1_Mapped1"), cleared);
    });
    ASSERT_EQ(StoredTarget("Macro1_Mapped1"), -1);
    bool invoked = false;
    stubengine::OnMessageThread([&] {
        if (auto* comp = dynamic_cast<WrapperLib::VuvivViewComp*>(controller->GetViewComponent()))
            invoked = comp->Invoke<void()>("Automap");
    });
    ASSERT_TRUE(invoked) << "the editor has no \"Automap\"";
    EXPECT_EQ(StoredTarget("Macro1_Mapped1"), cutoff);
}

} // namespace
