#pragma once
// The bridge's VST3 driver of one plug-in instance: creates the component and
// the edit controller from the factory, plays the VST3 host towards them
// (host application "Korvane AAX Bridge", component handler, unit handler)
// and runs their blocks. Created by the fake host's Load on the host's
// user-interface thread; blocks run on the audio thread. A 50 ms timer hands
// the processor's output parameter changes to the controller, also while no
// editor is open; it is the feedback queue's only consumer.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "vst3support/ParameterChangeTransfer.h"
#include "vst3support/ProcessDataHelpers.h"
#include "vst3support/Timer.h"

class AAXBridge_Parameters;

namespace Korvane::AAXBridge {

class CVST3Loader : public Steinberg::Vst::IHostApplication,
                    public Steinberg::Vst::IComponentHandler,
                    public Steinberg::Vst::IUnitHandler,
                    public Steinberg::ITimerCallback
{
public:
    static constexpr int32_t kMidiTableSize = 130;
    static constexpr int32_t kEventCapacity = 2048;
    static constexpr int32_t kPointsPerParameter = 64;
    static constexpr Steinberg::uint32 kTimerMilliseconds = 50;

    CVST3Loader(Steinberg::IPluginFactory* factory, const Steinberg::PClassInfo& classInfo, AAXBridge_Parameters* owner);
    virtual ~CVST3Loader();
    CVST3Loader(const CVST3Loader&) = delete;
    CVST3Loader& operator=(const CVST3Loader&) = delete;

    // False when the component cannot be set up (no component, failed set-up).
    bool setupProcessing(bool offline);
    void bindAudioBuffers(const float* const* inputs, float* const* outputs, const int32_t* sideChainIndex);
    void processBlock(int32_t samples);
    void scanParameters();
    void setupBuses();
    void buildMidiControllerMap();
    // Mono input: one mono input and a mono (or stereo) output.
    void ArrangeMonoInput(bool stereoOutput);

    // IHostApplication
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    // IUnitHandler
    Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID, Steinberg::int32) override
    {
        return Steinberg::kResultOk;
    }
    // ITimerCallback: every pending output change, oldest first, to the
    // controller (on the timer's thread).
    void onTimer(Steinberg::Timer* timer) override;
    // FUnknown. Not reference counted: the fake host owns and deletes the
    // driver.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
    Steinberg::Vst::IMidiMapping* midiMapping = nullptr;

    Steinberg::Vst::ProcessContext processContext{};
    // Bus records without buffers of their own: bindAudioBuffers points the
    // channels at the AAX buffers of each block.
    vst3support::HostProcessData processData;
    std::unique_ptr<vst3support::EventList> inputEvents;
    std::unique_ptr<vst3support::EventList> outputEvents;
    std::unique_ptr<vst3support::ParameterChanges> inputParameterChanges;
    std::unique_ptr<vst3support::ParameterChanges> outputParameterChanges;
    // User-interface thread to audio thread.
    vst3support::ParameterChangeTransfer processorInputQueue;
    // Audio thread to onTimer.
    vst3support::ParameterChangeTransfer controllerFeedbackQueue;
    // Owned; null when initialization stopped early or no timer could be made.
    Steinberg::Timer* timer = nullptr;
    // Per channel: parameter ids by controller number (128 aftertouch, 129
    // pitch bend), -1 where none; empty until built.
    std::vector<std::array<int32_t, kMidiTableSize>> midiControllerMap;
    std::array<int32_t, 16> programChangeParameter{};
    // The step count of each channel's program-change parameter, read at the
    // scan so that the audio thread never asks the controller.
    std::array<int32_t, 16> programChangeSteps{};
    int32_t bypassParameterIndex = -1;
    std::string bypassParameterIdText;
    int32_t channelLayout = 1;
    std::atomic<bool> stateRestored{false};
    int32_t processMode = Steinberg::Vst::kRealtime;
    bool processing = false;
    // True when the component was set up; false leaves the driver inert.
    bool ready = false;

private:
    bool initComponents(Steinberg::IPluginFactory* factory, const Steinberg::PClassInfo& classInfo);
    void activateBuses(Steinberg::Vst::BusDirection direction, uint64_t& mainMask, uint64_t& auxMask);
    void reportLatency();

    AAXBridge_Parameters* owner;
    bool componentInitialized = false;
    bool controllerInitialized = false;
    bool connected = false;
    uint64_t mainInputBusMask = 0;
    uint64_t mainOutputBusMask = 0;
    uint64_t auxInputBusMask = 0;
    std::vector<Steinberg::Vst::BusType> mInputBusTypes;
    std::vector<Steinberg::Vst::BusType> mOutputBusTypes;
    int32_t mReportedLatency = -1;
};

} // namespace Korvane::AAXBridge
