#pragma once
// A controller built inside the calling program on the stub engine and driven
// as a host drives it: initialised, set up, activated, then given blocks to
// process. The program must be placed with qv_stub_controller_program: its
// name and folder are what make the controller find the resources and the
// stub engine, as the plug-in module finds them in its bundle.
#include <cstdint>
#include <vector>

#include "wrapperlib/VST3/BaseController.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"

namespace stubengine {

class ControllerRig
{
public:
    ControllerRig() : mController(new Korvane::WrapperLib::BaseController()) {}
    // Drives a controller of a derived class; the rig takes the reference.
    explicit ControllerRig(Korvane::WrapperLib::BaseController* controller) : mController(controller) {}
    ~ControllerRig()
    {
        Stop();
        mController->release();
    }
    // Deactivates and terminates a started controller, as a host ends an
    // instance before it lets it go.
    void Stop()
    {
        if (!mStarted)
            return;
        mStarted = false;
        mController->setActive(false);
        mController->terminate();
    }
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    // Initialises the controller (with the host's context when given) and
    // prepares it for blocks of at most `maxBlock` samples at `rate`; false
    // when any step is refused.
    bool Start(double rate, int32_t maxBlock, Steinberg::FUnknown* hostContext = nullptr)
    {
        using namespace Steinberg;
        if (mController->initialize(hostContext) != kResultOk)
            return false;
        mStarted = true;
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, rate};
        if (mController->setupProcessing(setup) != kResultOk || mController->setActive(true) != kResultOk)
            return false;
        mController->setProcessing(true);
        for (auto& channel : mOut)
            channel.assign(static_cast<size_t>(maxBlock), 0.0f);
        return true;
    }

    // One host block of `frames` samples (at most the prepared size) without
    // inputs, with the given input events, parameter changes and transport
    // (none when null); the output stays in Output().
    Steinberg::tresult Process(int32_t frames, Steinberg::Vst::IEventList* events = nullptr,
                               Steinberg::Vst::IParameterChanges* changes = nullptr,
                               Steinberg::Vst::ProcessContext* context = nullptr)
    {
        using namespace Steinberg;
        float* channels[2] = {mOut[0].data(), mOut[1].data()};
        Vst::AudioBusBuffers bus{};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = frames;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = events;
        data.inputParameterChanges = changes;
        data.processContext = context;
        return mController->process(data);
    }

    const std::vector<float>& Output(int channel) const { return mOut[channel]; }
    Korvane::WrapperLib::BaseController& Controller() { return *mController; }
    // The live state record of the main slot.
    Korvane::WrapperLib::SlotInfo& LiveSlot() { return *mController->GetSlot(0, 0).second; }

private:
    Korvane::WrapperLib::BaseController* mController;
    bool mStarted = false;
    std::vector<float> mOut[2];
};

} // namespace stubengine
