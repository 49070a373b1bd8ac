#pragma once
// A VST 2 face over a VST 3 single-component effect (one object that is
// component, audio processor and edit controller). The wrapper owns the
// effect record that the VST 2 host sees and translates every dispatcher
// call into VST 3 calls: open and close, rate and block size, resume and
// suspend, processReplacing with MIDI events and the host's transport,
// parameters (names, labels, value texts), programs, chunks (the
// component's state bytes as they are), the editor in an X11 parent window
// with a run loop driven by the host's idle calls, product information,
// canDo and vendor-specific calls.
//
// Towards the wrapped effect it is the host: IHostApplication (named
// "VST2 Wrapper"), IComponentHandler (edits become host automation),
// IPlugFrame and the Linux IRunLoop of the editor.
//
// Threads: dispatcher and editor calls come from the host's user-interface
// thread; processReplacing and effProcessEvents from its audio thread;
// setParameter from either. Host parameter changes reach the audio thread
// through per-parameter atomics (no lock, no allocation there).
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "vst3support/ProcessDataHelpers.h"
#include "vst3support/Vst2Abi.h"

namespace Korvane::vst3support {

// Implemented by an edit controller that talks to a VST 2 host directly:
// it receives the effect record and the host callback (for vendor-specific
// calls to the host) when the wrapper starts, null for both when it closes,
// and the host's vendor-specific calls to the plug-in.
class IVst2HostLink
{
public:
    virtual void SetVst2Host(vst2::AEffect* effect, vst2::HostCallback host) = 0;
    // effVendorSpecific; 0 when the call is not handled.
    virtual vst2::VstIntPtr OnVst2VendorSpecific(vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr,
                                                 float opt) = 0;

protected:
    ~IVst2HostLink() = default;
};

class Vst2Wrapper final : public Vst::IHostApplication,
                    public Vst::IComponentHandler,
                    public IPlugFrame,
                    public Linux::IRunLoop
{
public:
    // The name the wrapped effect sees as its host's.
    static constexpr const char* kHostName = "VST2 Wrapper";
    // Asked of the host: does it make vendor-specific calls (NKS)?
    static constexpr const char* kNksCanDo = "NIMKPIVendorSpecificCallbacks";

    // Builds the wrapper over class `classId` of `factory` and returns its
    // effect record; null when the host does not answer the version query,
    // the class cannot be created or does not initialise. The record is
    // freed by effClose.
    static vst2::AEffect* Create(IPluginFactory* factory, const TUID classId, vst2::VstInt32 uniqueId,
                                 vst2::HostCallback host);
    static Vst2Wrapper* FromEffect(vst2::AEffect* effect);

    ~Vst2Wrapper();
    Vst2Wrapper(const Vst2Wrapper&) = delete;
    Vst2Wrapper& operator=(const Vst2Wrapper&) = delete;

    vst2::AEffect* Effect() { return &mEffect; }
    const std::string& HostProductString() const { return mHostProduct; }
    IVst2HostLink* HostLink() const { return mHostLink; }

    // The effect record's entry points.
    vst2::VstIntPtr Dispatch(vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr,
                             float opt);
    void ProcessReplacing(float** inputs, float** outputs, vst2::VstInt32 frames);
    void ProcessAccumulating(float** inputs, float** outputs, vst2::VstInt32 frames);
    void SetParameter(vst2::VstInt32 index, float value);
    float GetParameter(vst2::VstInt32 index);

    // The display refresh after the effect restarted with changed parameter
    // values or titles.
    void UpdateDisplay();

    // FUnknown (the wrapper's lifetime is the effect record's: counting is
    // nominal)
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // IHostApplication
    tresult PLUGIN_API getName(Vst::String128 name) override;
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

    // IComponentHandler
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;

    // IPlugFrame
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

    // Linux::IRunLoop, served by the host's idle calls.
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;
    // One pass of the run loop: ready descriptors, then due timers.
    void RunLoopPass();

private:
    Vst2Wrapper(vst2::HostCallback host, vst2::VstInt32 uniqueId);
    bool Init(IPluginFactory* factory, const TUID classId);
    vst2::VstIntPtr Host(vst2::VstInt32 opcode, vst2::VstInt32 index = 0, vst2::VstIntPtr value = 0,
                         void* ptr = nullptr, float opt = 0.0f);

    void ReadClassInfo(IPluginFactory* factory, const TUID classId);
    void ReadBuses();
    void ReadParameters();
    void ReadPrograms();
    void InstallEditor();

    void Resume();
    void Suspend();
    void BuildMidiMap();
    void ProcessBlock(float** inputs, float** outputs, int32 offset, int32 frames, int32 hostFrames,
                      const vst2::VstEvents* events);
    void TakeHostEvents(const vst2::VstEvents* events);
    void FillProcessContext();
    void ApplyDeferredControllerValues();

    vst2::VstIntPtr GetChunk(void** data);
    vst2::VstIntPtr SetChunk(const void* data, vst2::VstIntPtr size);
    vst2::VstIntPtr ParameterText(vst2::VstInt32 opcode, vst2::VstInt32 index, char* text);
    vst2::VstIntPtr EditGetRect(vst2::ERect** rect);
    vst2::VstIntPtr EditOpen(void* parent);
    vst2::VstIntPtr EditClose();
    vst2::VstIntPtr CanDo(const char* text) const;
    vst2::VstIntPtr PinProperties(bool input, vst2::VstInt32 index, vst2::VstPinProperties* props) const;
    IPlugView* EnsureView();
    void ReleaseView();
    int32 IndexOf(Vst::ParamID id) const;
    void QueueForProcessor(int32 index, double value);
    void SetProgram(int32 index);

    vst2::AEffect mEffect{};
    vst2::HostCallback mHost;
    std::string mHostProduct;

    // The wrapped effect.
    Vst::IComponent* mComponent = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IEditController* mController = nullptr;
    Vst::IMidiMapping* mMidiMapping = nullptr;
    Vst::IUnitInfo* mUnitInfo = nullptr;
    IVst2HostLink* mHostLink = nullptr;
    bool mInitialised = false;

    // Class information.
    std::string mEffectName;
    std::string mVendor;
    bool mIsSynth = false;

    // Processing.
    double mSampleRate = 44100.0;
    int32 mBlockSize = 1024;
    bool mActive = false;
    bool mHasEventInput = false;
    std::vector<int32> mInputBusChannels;
    std::vector<int32> mOutputBusChannels;
    std::vector<Vst::AudioBusBuffers> mInputBuses;
    std::vector<Vst::AudioBusBuffers> mOutputBuses;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::vector<std::vector<float>> mScratch;
    std::vector<float*> mScratchPointers;
    EventList mEvents{2048};
    ParameterChanges mInputChanges;
    ParameterChanges mOutputChanges{8, 8};
    Vst::ProcessContext mContext{};
    Vst::ProcessData mData{};
    const vst2::VstEvents* mHostEvents = nullptr;
    std::atomic<std::thread::id> mAudioThread{};
    // Controller number -> parameter per MIDI channel, filled off the audio
    // thread (kNoParamId where the controller is not assigned).
    static constexpr int32 kMidiControllers = 130;
    std::vector<Vst::ParamID> mMidiMap;

    // Parameters: VST 2 index <-> VST 3 id, and the values in flight.
    std::vector<Vst::ParamID> mParamIds;
    std::vector<int32> mParamFlags;
    std::unordered_map<Vst::ParamID, int32> mParamIndex;
    std::unique_ptr<std::atomic<float>[]> mValues;
    std::unique_ptr<std::atomic<bool>[]> mProcessorDirty;
    std::unique_ptr<std::atomic<bool>[]> mControllerDirty;
    std::atomic<bool> mAnyProcessorDirty{false};
    std::atomic<bool> mAnyControllerDirty{false};
    int32 mBypassIndex = -1;
    int32 mProgramIndex = -1; // the program-change parameter's index

    // Programs of the first program list.
    Vst::ProgramListID mProgramListId = Vst::kNoProgramListId;
    int32 mCurrentProgram = 0;

    // Chunk handed to the host by effGetChunk, kept until the next call.
    std::vector<uint8_t> mChunk;

    // Editor.
    bool mHasEditor = false;
    IPlugView* mView = nullptr;
    bool mViewAttached = false;
    vst2::ERect mRect{};

    // Run loop.
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };
    struct FdHandler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    std::vector<Timer> mTimers;
    std::vector<FdHandler> mFdHandlers;
};

} // namespace Korvane::vst3support
