// Activation of the controller: inside the AAX bridge it pulses the
// instrument's "Panic" control; in other hosts, and on deactivation, it
// leaves it alone.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ControllerTestSupport.h"

namespace Korvane::WrapperLib {
namespace {

using testsupport::TestController;

// Runs setActive on a controller that records each parameter write instead of applying it, then
// compares the recorded writes, in order, with those expected for the host name, state and panic
// id of the case.
class PanicRecordingController : public TestController
{
public:
    void SetPanicParam(int32_t id) { mPanicParamId = id; }
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override
    {
        changes.emplace_back(source, id, value.GetFloat());
        return true;
    }
    std::vector<std::tuple<int32_t, uint32_t, float>> changes;
};

TEST(ControllerActivation, PanicPulseOnlyOnActivationInsideTheAaxBridge)
{
    using Changes = std::vector<std::tuple<int32_t, uint32_t, float>>;
    struct Case
    {
        const char* host;
        Steinberg::TBool state;
        int32_t panicId;
        Changes expected;
    };
    // A pulse is two internal writes to id 77, 1 and then 0; with id -1 even the bridge expects
    // none.
    const std::vector<Case> cases{
        {"Korvane AAX Bridge", 1, 77, {{kInternal, 77u, 1.0f}, {kInternal, 77u, 0.0f}}},
        {"Korvane AAX Bridge", 0, 77, {}},
        {"Korvane AAX Bridge", 1, -1, {}},
        {"Steinberg TestHost", 1, 77, {}},
        {"VST2 Wrapper", 1, 77, {}},
    };
    for (const Case& c : cases)
    {
        // A new controller for each case starts with an empty record, so no writes carry over.
        auto* controller = new PanicRecordingController();
        controller->SetHost(0, 0, c.host);
        controller->SetPanicParam(c.panicId);
        // EXPECT, unlike ASSERT, lets a failing case still reach release() and the cases after it.
        EXPECT_EQ(controller->setActive(c.state), Steinberg::kResultOk);
        EXPECT_EQ(controller->changes, c.expected) << c.host << " active " << int(c.state) << " panic " << c.panicId;
        controller->release();
    }
}

} // namespace
} // namespace Korvane::WrapperLib
