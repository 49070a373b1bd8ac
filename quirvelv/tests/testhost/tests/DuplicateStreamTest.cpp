// A description in which two stream parameters read the same engine stream,
// in a controller built in this program on the stub engine: the host's
// processing set-up is refused with the description's fault, every time it
// is asked, and the instance still ends cleanly.
#include <gtest/gtest.h>

#include <string>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "stubengine/ControllerRig.h"
#include "testhost/TestEnv.h"

namespace {

// Two stream parameters on the engine's stream 0, added to this program's
// own copy of the description.
constexpr const char* kParams = R"(  <param name="TestStreamA" datasize="8" stream="0" transmittedtoprocessor="0" savedinstate="0" savedinpreset="0"/>
  <param name="TestStreamB" datasize="8" stream="0" transmittedtoprocessor="0" savedinstate="0" savedinpreset="0"/>
)";

TEST(DuplicateStreams, TheHostsSetUpIsRefusedAndTheInstanceGoesOn)
{
    testhost::UseTempProgramData();
    testhost::AddOwnDescriptionParams(kParams);
    testhost::SetStubEngine("mode=constant;value=0.25;block=64;feedback=2");
    {
        // The controller's start sets the log's output up: the capture
        // comes after it.
        stubengine::ControllerRig rig;
        Korvane::WrapperLib::Testing::LogCapture log;
        EXPECT_FALSE(rig.Start(48000.0, 256));
        EXPECT_GE(log.Count("Multiple streams define the same id for their \"stream\" attribute."), 1) << log.All();
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 256, 44100.0};
        EXPECT_EQ(rig.Controller().setupProcessing(setup), Steinberg::kResultFalse);
    }
    testhost::SetStubEngine("");
}

}  // namespace
