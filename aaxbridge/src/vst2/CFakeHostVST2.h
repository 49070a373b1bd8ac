#pragma once
// The fake host for a VST2 build of the plug-in module: loads the library,
// creates the effect through its main entry with a host callback of its own,
// and turns AAX blocks, MIDI, transport, state and editor calls into VST2
// calls.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../IFakeHost.h"
#include "../PathTools.h"
#include "platform/AAXMidi.h"
#include "vst3support/Vst2Abi.h"

namespace Korvane::AAXBridge {

class CFakeHostVST2 : public IFakeHost
{
public:
    using AEffect = vst3support::vst2::AEffect;

    using MainEntry = AEffect* (*)(vst3support::vst2::HostCallback);

    CFakeHostVST2(AAXBridge_Parameters* owner, const std::string& path);
    // An effect made by an entry the caller gives (no library is loaded).
    CFakeHostVST2(AAXBridge_Parameters* owner, MainEntry entry);
    ~CFakeHostVST2() override;

    void Load() override;
    void Setup() override;
    void Quit() override;
    std::string GetVendor() override;
    std::string GetVersion() override;
    int32_t GetUniqueID() override;
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t index, std::string& name, float& value, bool& automatable) override;
    void Process(AAX::Context context) override;
    void AddInputChangeForProcessing(int32_t index, double value) override;
    void SetControllerParameter(int32_t, double) override {}
    void CloseGUI() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& width, float& height) override;
    int32_t TimerWakeup() override;
    void GetState(uint32_t& size, void* data) override;
    void SetState(uint32_t size, const void* data) override;

    static vst3support::vst2::VstIntPtr staticHostCallback(AEffect* effect, vst3support::vst2::VstInt32 opcode,
                                                          vst3support::vst2::VstInt32 index,
                                                          vst3support::vst2::VstIntPtr value, void* ptr, float opt);
    // The version text of an effGetVendorVersion answer ("V1.2.3.4").
    static std::string VersionText(int32_t version);

    AEffect* Effect() { return effect; }
    // MIDI events handed to the effect so far (tests).
    int32_t EventsSent() const { return mEventsSent; }

private:
    vst3support::vst2::VstIntPtr Dispatch(vst3support::vst2::VstInt32 opcode, vst3support::vst2::VstInt32 index = 0,
                                          vst3support::vst2::VstIntPtr value = 0, void* ptr = nullptr,
                                          float opt = 0.0f);
    vst3support::vst2::VstIntPtr HostCallback(vst3support::vst2::VstInt32 opcode, vst3support::vst2::VstInt32 index,
                                              vst3support::vst2::VstIntPtr value, void* ptr, float opt);
    // Loads the plug-in library at path in a fresh library object and finds its main entry (null when none).
    MainEntry loadPluginLibrary(const std::string& path);
    void pushInputEvents(AAX_IMIDINode* node);
    void gatherProperties();
    void runTestBlocks();
    const vst3support::vst2::ERect* EditorRect();

    SharedLibrary* library = nullptr;
    AEffect* effect = nullptr;
    vst3support::vst2::VstTimeInfo timeInfo{};
    vst3support::vst2::VstEvents eventList{};
    std::unique_ptr<vst3support::vst2::VstMidiEvent> midiEvent;
    AAX_IViewContainer* viewContainer = nullptr;
    bool resizePending = true;
    AAX::Context currentContext = nullptr;
    int32_t mEventsSent = 0;
    // The chunk of the latest size query: what a chunk sized by it holds.
    std::mutex mStateMutex;
    std::vector<char> mSizedState;
};

} // namespace Korvane::AAXBridge
