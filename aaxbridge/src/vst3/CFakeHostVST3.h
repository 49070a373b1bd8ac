#pragma once
// The fake host for the plug-in module's VST3 build: loads the module, picks
// the "Audio Module Class", drives it through CVST3Loader and turns AAX
// processing, MIDI, transport, state and editor calls into VST3 calls. It is
// also the Korvane::IAAXHost the plug-in's editor reports gestures to.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../IFakeHost.h"
#include "../PathTools.h"
#include "CVST3Loader.h"
#include "platform/AAXHost.h"
#include "platform/AAXMidi.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"

namespace Korvane::AAXBridge {

// Parameter values driven by MIDI controllers, from the audio thread to the
// GUI timer: 129 slots, at most 128 in use.
class MidiParameterQueue
{
public:
    static constexpr int32_t kSlots = 129;
    struct Entry
    {
        uint32_t id = 0;
        double value = 0.0;
    };
    bool Push(uint32_t id, double value);
    bool Pop(Entry& out);

private:
    std::array<Entry, kSlots> mEntries{};
    alignas(64) std::atomic<int32_t> mWrite{0};
    alignas(64) std::atomic<int32_t> mRead{0};
};

// The MIDI conversion of one render call.
struct CHandleMidi
{
    static void PushInputMidiEvents(AAX_IMIDINode* node, CVST3Loader& loader, MidiParameterQueue& midiQueue);
};

// The plug frame given to the plug-in's view; also the run loop the view's
// timers and handlers run on (served by the host's GUI timer).
class CPlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    explicit CPlugFrame(AAX_IViewContainer* container) : mContainer(container) {}
    virtual ~CPlugFrame() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* rect) override;

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Runs ready handlers and due timers (GUI thread).
    void Service();
    // Forgets every handler and timer without calling them.
    void Clear();

private:
    struct Handler
    {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point next;
    };
    std::atomic<Steinberg::uint32> mRefs{1};
    AAX_IViewContainer* mContainer;
    std::vector<Handler> mHandlers;
    std::vector<Timer> mTimers;
};

class CFakeHostVST3 : public IFakeHost, public Korvane::IAAXHost
{
public:
    CFakeHostVST3(AAXBridge_Parameters* owner, const std::string& path);
    // A fake host over a factory the caller holds (no module is loaded).
    CFakeHostVST3(AAXBridge_Parameters* owner, Steinberg::IPluginFactory* factory);
    ~CFakeHostVST3() override;

    void Load() override;
    void Setup() override;
    void Quit() override;
    std::string GetVendor() override;
    std::string GetVersion() override;
    int32_t GetUniqueID() override { return 0; }
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t index, std::string& name, float& value, bool& automatable) override;
    void Process(AAX::Context context) override;
    void Reconfigure(bool offline) override;
    void AddInputChangeForProcessing(int32_t index, double value) override;
    void SetControllerParameter(int32_t index, double value) override;
    void CloseGUI() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& width, float& height) override;
    int32_t TimerWakeup() override;
    void GetState(uint32_t& size, void* data) override;
    void SetState(uint32_t size, const void* data) override;
    int32_t GetChannelLayout() override;
    int32_t GetBypassParameterIndex() override;
    std::string GetBypassParameterId() override;

    void OnParameterEdit(int32_t parameterIndex, int32_t gesture) override;

    void ArrangeMonoInput(bool stereoOutput);
    int32_t PendingMidiParameters();
    CVST3Loader* Loader() { return mLoader.get(); }
    // The open view's AAXHostNotifier part, or null.
    Korvane::AAXHostNotifier* Notifier() { return mNotifier; }
    Steinberg::IPlugView* View() { return mView; }

private:
    void ChooseClass();

    SharedLibrary* mModule = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
    Steinberg::PClassInfo mClassInfo{};
    Steinberg::PClassInfo2 mClassInfo2{};
    std::unique_ptr<CVST3Loader> mLoader;
    bool mOffline = false;
    CPlugFrame* mFrame = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    AAX_IViewContainer* mContainer = nullptr;
    MidiParameterQueue mMidiParameterQueue;
    // The state of the latest size query: what a chunk sized by it holds.
    std::mutex mStateMutex;
    std::vector<unsigned char> mSizedState;
    Korvane::AAXHostNotifier* mNotifier = nullptr;
    bool mEntered = false;
};

// The fake host the wrapped format asks for; null for a format without one.
std::unique_ptr<IFakeHost> CreateFakeHost(const std::string& format, AAXBridge_Parameters* owner,
                                          const std::string& path);

} // namespace Korvane::AAXBridge
