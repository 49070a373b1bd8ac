#pragma once
// The object a host creates for every instance of the plug-in: edit
// controller, component and audio processor in one (a single-component
// effect). It reads the instrument description, hosts the engine, carries
// the host state and keeps the output safe.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KorvaneProcessor/SlotTransitionState.h"
#include "VST3/IBaseController.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "vst3support/SingleComponentEffect.h"

namespace Korvane::WrapperLib {

class BaseControllerMessageListener;
class ContentLoader;
class ProcessorsManager;
class ProcessDataManager;
class ProcessorsMixer;

// Declared first among the bases: its constructor runs before everything
// else and its destructor after everything else. It counts the controllers
// of the process; the first starts the GUI toolkit's message manager, the
// last stops it.
class BaseControllerInitFirst
{
public:
    BaseControllerInitFirst();
    ~BaseControllerInitFirst();
    BaseControllerInitFirst(const BaseControllerInitFirst&) = delete;
    BaseControllerInitFirst& operator=(const BaseControllerInitFirst&) = delete;
    static int32_t GetCount();
};

class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public IBaseController,
                       public IParametersModifier
{
public:
    using tresult = Steinberg::tresult;
    using TBool = Steinberg::TBool;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;

    static constexpr int32_t kProductInstrumentId = 66;
    static constexpr const char* kStateMagic = "QRVS";

    BaseController();
    ~BaseController() override;

    // FUnknown
    OBJ_METHODS(BaseController, Steinberg::Vst::SingleComponentEffect)
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::Vst::SingleComponentEffect)

    // IPluginBase
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    // IComponent / IAudioProcessor
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override { return 0; }
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                   Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                   Steinberg::Vst::ParamID& id) override;

    // IBaseController
    void FindDescriptionFiles(const std::string& productName) override;
    bool IsDefaultPresetApplied() const override { return mDefaultPresetApplied; }
    void ResetProcessHasRun() override { mProcessHasRun.exchange(false); }

    // Host name tests.
    bool IsVst2Wrapper() const { return mHostName == "VST2 Wrapper"; }
    bool IsVst3AuWrapper() const { return mHostName == "VST3-AU Wrapper"; }
    virtual bool IsAaxBridgeHost() const { return mHostName == "Korvane AAX Bridge"; }
    bool IsStandaloneHost() const { return mHostName == "Standalone Korvane"; }
    bool IsNativeVst3Host() const
    {
        return !IsVst2Wrapper() && !IsVst3AuWrapper() && !IsAaxBridgeHost() && !IsStandaloneHost();
    }

    // Work posted from any thread to the message thread (kinds of
    // BaseControllerMessageListener); runs at once when the caller already is
    // the message thread or no message loop exists.
    virtual void PostControllerMessage(int32_t kind, int32_t arg1, int32_t arg2, float value);
    // Carried out on the message thread.
    void HandleControllerMessage(int32_t kind, int32_t arg1, int32_t arg2, float value);
    void HandleTimer(int timerId);

    virtual bool InitProcessing();
    // Binds the main slot's parameters to its engine and sends their values.
    bool SetUpSlotProcessors();
    virtual std::unique_ptr<ProcessDataManager> CreateProcessDataManager();
    virtual void CreateUnitsAndProgramLists();
    virtual void StartupHook() {}

    static void RegisterGuiInstance(const void* key);
    static void UnregisterGuiInstance(const void* key);

    // For tests and the editor.
    const std::string& GetHostName() const { return mHostName; }
    const std::string& GetDescriptionFilePath() const { return mDescriptionFilePath; }
    const std::string& GetMidiControllersFilePath() const { return mMidiControllersFilePath; }
    bool IsInitialised() const { return mInitialised; }
    bool IsSampleRateSupported() const { return mSampleRateSupported; }
    float GetMinSampleRate() const { return mMinSampleRate; }
    float GetMaxSampleRate() const { return mMaxSampleRate; }
    bool GetProcessHasRun() const { return mProcessHasRun.load(); }
    ProcessorsManager* GetProcessorsManager() const { return mProcessorsManager.get(); }
    // Product name from a module path: the file name after the last separator,
    // without a leading "lib" and without its extension.
    static std::string ProductNameFromModulePath(const std::string& modulePath);

protected:
    // The host-visible parameter values kept in the host state.
    virtual std::vector<std::pair<uint32_t, double>> CollectHostStateValues();
    virtual void ApplyHostStateValues(const std::vector<std::pair<uint32_t, double>>& values);

    // The processing core of one block with audio.
    void ProcessCore(Steinberg::Vst::ProcessData& data);
    void FlushParameterChanges(Steinberg::Vst::ProcessData& data);
    static void LimitOutputs(Steinberg::Vst::ProcessData& data);
    void ReleaseEngineSide();

    bool mInitialised = false;
    std::atomic<bool> mTerminating{false};
    std::string mDescriptionFilePath;
    std::string mMidiControllersFilePath;
    std::string mActionsFilePath;
    std::string mGuiFilePath;
    std::string mAccessibilityStateFilePath;
    std::string mProductName;
    bool mApplyingPresetData = false;
    int32_t mHostKind = 0;
    int32_t mProductInstrumentId = 0;
    int32_t mPanicParamId = -1;
    std::string mHostName;
    std::string mResourcesVersion;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    std::unique_ptr<ContentLoader> mContentLoader;
    std::unique_ptr<ProcessorsManager> mProcessorsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<ProcessorsMixer> mProcessorsMixer;
    SlotTransitionState mSlotTransitionState;
    bool mDefaultPresetApplied = true;
    bool mInCore = false;
    uint32_t mSetStateCounter = 0;
    std::atomic<bool> mEngineSwapActive{false};
    std::atomic<bool> mProcessHasRun{false};
    std::atomic<bool> mMultiCore{false};
    bool mSampleRateSupported = true;
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
    std::vector<float> mInPlaceScratch[2];
    float* mSubstitutedInputs[2] = {nullptr, nullptr};
    bool mMessageThreadAcquired = false;
    bool mLogStarted = false;
};

} // namespace Korvane::WrapperLib
