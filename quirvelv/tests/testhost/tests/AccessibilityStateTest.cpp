// The accessibility switch kept from one instance to the next, in the
// product's controller built in this program on the stub engine: an
// instance starts with the state the last one stored, and one that finds no
// stored state stores its own. (The display of this program is the one of
// its other tests.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "QuirvelController.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "stubengine/ControllerRig.h"
#include "StubEngineSuite.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;

namespace {


class AccessibilityState : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::StubEngineSuite::Begin("accessibility-usb", "mode=silence"); }
    static void TearDownTestSuite() { testhost::StubEngineSuite::End(); }
    void TearDown() override
    {
        rig.reset();
        WrapperLib::BaseController::SetAccessibilityEnabled(false);
    }

    // A new instance; `stored` is what the state file holds when it starts
    // (nothing: no file).
    void Start(const char* stored)
    {
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        path = controller->GetAccessibilityStateFilePath();
        ASSERT_FALSE(path.empty());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::remove(path);
        if (stored != nullptr)
            std::ofstream(path) << stored;
        ASSERT_TRUE(rig->Start(48000.0, 512));
    }
    float Switch()
    {
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), "EnableAccessibility");
        EXPECT_TRUE(id.has_value());
        float v = -1.0f;
        stubengine::OnMessageThread([&] { v = controller->GetFloatParamValue(id.value_or(0)); });
        return v;
    }
    std::string Stored()
    {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    }

    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    std::string path;
};

TEST_F(AccessibilityState, AnInstanceStartsWithTheStoredStateOrStoresItsOwn)
{
    Start("1");
    EXPECT_EQ(Switch(), 1.0f);
    EXPECT_TRUE(WrapperLib::BaseController::IsAccessibilityEnabled());
    EXPECT_EQ(Stored(), "1");
    rig.reset();

    Start("0");
    EXPECT_EQ(Switch(), 0.0f);
    EXPECT_FALSE(WrapperLib::BaseController::IsAccessibilityEnabled());
    rig.reset();

    // Nothing stored: the switch's own value (off) is stored.
    Start(nullptr);
    EXPECT_EQ(Switch(), 0.0f);
    EXPECT_EQ(Stored(), "0");
}

} // namespace
