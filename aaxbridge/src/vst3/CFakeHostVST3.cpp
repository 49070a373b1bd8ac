#include "CFakeHostVST3.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <poll.h>

#include "../AAXBridge_Parameters.h"
#include "../BridgeConfig.h"
#include "../Log.h"
#include "../vst2/CFakeHostVST2.h"
#include "platform/AAXEffectGUI.h"
#include "platform/SharedLibraryLoader.h"
#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/common/memorystream.h"

using namespace Steinberg;

namespace Korvane::AAXBridge {

namespace {

using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

void* Symbol(SharedLibrary* module, const char* name)
{
    return module != nullptr && module->handle != nullptr ? Platform::FindSymbol(module->handle, name) : nullptr;
}

std::string Narrow(const Vst::TChar* text)
{
    std::string out;
    for (size_t i = 0; text[i] != 0 && i < 128; ++i)
    {
        const auto c = static_cast<char16_t>(text[i]);
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

bool MidiParameterQueue::Push(uint32_t id, double value)
{
    const int32_t write = mWrite.load(std::memory_order_relaxed);
    const int32_t next = write + 1 == kSlots ? 0 : write + 1;
    if (next == mRead.load(std::memory_order_acquire))
        return false;
    mEntries[static_cast<size_t>(write)] = {id, value};
    mWrite.store(next, std::memory_order_release);
    return true;
}

bool MidiParameterQueue::Pop(Entry& out)
{
    const int32_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWrite.load(std::memory_order_acquire))
        return false;
    out = mEntries[static_cast<size_t>(read)];
    mRead.store(read + 1 == kSlots ? 0 : read + 1, std::memory_order_release);
    return true;
}

// Runs on the audio thread, which writes no log line: every packet is
// converted silently, a controller without an assignment included.
void CHandleMidi::PushInputMidiEvents(AAX_IMIDINode* node, CVST3Loader& loader, MidiParameterQueue& midiQueue)
{
    if (node == nullptr)
        return;
    const AAX_CMidiStream* stream = node->GetNodeBuffer();
    if (stream == nullptr || stream->mBuffer == nullptr)
        return;
    Vst::IEventList* events = loader.inputEvents.get();
    vst3support::ParameterChanges* changes = loader.inputParameterChanges.get();
    auto addPoint = [&](int32_t id, int32_t offset, double value) {
        if (changes == nullptr)
            return;
        int32 index = 0;
        if (Vst::IParamValueQueue* queue = changes->addParameterData(static_cast<Vst::ParamID>(id), index))
        {
            int32 point = 0;
            queue->addPoint(offset, value, point);
        }
        midiQueue.Push(static_cast<uint32_t>(id), value);
    };
    for (uint32_t p = 0; p < stream->mBufferSize; ++p)
    {
        const AAX_CMidiPacket& packet = stream->mBuffer[p];
        const uint8_t status = packet.mData[0];
        const int16 channel = status & 0x0F;
        const uint8_t d1 = packet.mData[1] & 0x7F;
        const uint8_t d2 = packet.mData[2] & 0x7F;
        const auto offset = static_cast<int32_t>(packet.mTimestamp);
        const std::array<int32_t, CVST3Loader::kMidiTableSize>* table =
            loader.midiControllerMap.empty() ? nullptr : &loader.midiControllerMap[static_cast<size_t>(channel)];
        Vst::Event e{};
        e.busIndex = 0;
        e.sampleOffset = offset;
        e.ppqPosition = 0;
        e.flags = packet.mIsImmediate ? Vst::Event::kIsLive : 0;
        switch (status & 0xF0)
        {
        case 0x80:
            e.type = Vst::Event::kNoteOffEvent;
            e.noteOff = {channel, static_cast<int16>(d1), static_cast<float>(d2) / 127.0f, -1, 0.0f};
            if (events != nullptr)
                events->addEvent(e);
            break;
        case 0x90:
            e.type = Vst::Event::kNoteOnEvent;
            e.noteOn = {channel, static_cast<int16>(d1), 0.0f, static_cast<float>(d2) / 127.0f, 0, -1};
            if (events != nullptr)
                events->addEvent(e);
            break;
        case 0xA0:
            e.type = Vst::Event::kPolyPressureEvent;
            e.polyPressure = {channel, static_cast<int16>(d1), static_cast<float>(d2) / 127.0f, -1};
            if (events != nullptr)
                events->addEvent(e);
            break;
        case 0xB0:
            // A controller without a table or an assignment is passed over.
            if (table != nullptr && (*table)[d1] != -1)
                addPoint((*table)[d1], offset, static_cast<double>(d2) / 127.0);
            break;
        case 0xE0:
            if (table != nullptr && (*table)[129] != -1)
                addPoint((*table)[129], offset, static_cast<double>((d2 << 7) + d1) / 16383.0);
            break;
        case 0xD0:
            if (table != nullptr && (*table)[128] != -1)
                addPoint((*table)[128], offset, static_cast<double>(d1) / 127.0);
            break;
        case 0xC0:
        {
            const int32_t id = loader.programChangeParameter[static_cast<size_t>(channel)];
            const int32_t steps = loader.programChangeSteps[static_cast<size_t>(channel)];
            // Straight into this block's changes: the transfer ring belongs to
            // the user-interface thread's writers.
            if (id != -1 && steps >= 1 && d1 <= steps && changes != nullptr)
            {
                int32 index = 0;
                if (Vst::IParamValueQueue* queue = changes->addParameterData(static_cast<Vst::ParamID>(id), index))
                    queue->addPoint(offset, static_cast<double>(d1) / steps, index);
            }
            break;
        }
        default:
            break;
        }
    }
}

tresult CPlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
    {
        *obj = static_cast<IPlugFrame*>(this);
        addRef();
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
    {
        *obj = static_cast<Linux::IRunLoop*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPlugFrame::release()
{
    const uint32 left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

tresult CPlugFrame::resizeView(IPlugView* view, ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    CLog::Log("gui", kLogInfo, "Plugin ask to resize width=", rect->getWidth(), " height=", rect->getHeight());
    if (mContainer != nullptr)
    {
        AAX::Point size;
        size.vert = static_cast<float>(rect->getHeight());
        size.horz = static_cast<float>(rect->getWidth());
        mContainer->SetViewSize(size);
    }
    (void)view;
    return kResultOk;
}

tresult CPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    mHandlers.push_back({handler, fd});
    return kResultOk;
}

tresult CPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    for (auto it = mHandlers.begin(); it != mHandlers.end();)
        it = it->handler == handler ? mHandlers.erase(it) : it + 1;
    return kResultOk;
}

tresult CPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    const auto interval = std::chrono::milliseconds(milliseconds);
    mTimers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultOk;
}

tresult CPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    for (auto it = mTimers.begin(); it != mTimers.end();)
        it = it->handler == handler ? mTimers.erase(it) : it + 1;
    return kResultOk;
}

void CPlugFrame::Service()
{
    // Copies: a handler may unregister itself or others while it runs.
    const std::vector<Handler> handlers = mHandlers;
    for (const Handler& h : handlers)
    {
        pollfd p{h.fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0)
            h.handler->onFDIsSet(h.fd);
    }
    const auto now = std::chrono::steady_clock::now();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : mTimers)
        if (now >= t.next)
        {
            t.next = now + t.interval;
            due.push_back(t.handler);
        }
    for (Linux::ITimerHandler* handler : due)
    {
        const bool stillThere = std::any_of(mTimers.begin(), mTimers.end(),
                                            [handler](const Timer& t) { return t.handler == handler; });
        if (stillThere)
            handler->onTimer();
    }
}

void CPlugFrame::Clear()
{
    mHandlers.clear();
    mTimers.clear();
}

CFakeHostVST3::CFakeHostVST3(AAXBridge_Parameters* owner, const std::string& path) : IFakeHost(owner)
{
    CLog::Log("fakehost", kLogInfo, CLog::Trace(__FILE__, __LINE__, "CFakeHostVST3::CFakeHostVST3"));
    CLog::Log("bundle", kLogInfo, "Load Bundle ", path);
    mModule = new SharedLibrary();
    if (SharedLibrary::LoadLib(*mModule, path))
        CLog::Log("process", kLogNotice, "Loaded.");
    else
        CLog::Log("process", kLogNotice, "Library not found - Path = ", path);
    if (auto entry = reinterpret_cast<ModuleEntryProc>(Symbol(mModule, "ModuleEntry")))
        mEntered = entry(mModule->handle);
    if (auto getFactory = reinterpret_cast<GetFactoryProc>(Symbol(mModule, "GetPluginFactory")))
        mFactory = getFactory();
    if (mFactory == nullptr)
    {
        CLog::Log("bundle", kLogError, CLog::Trace(__FILE__, __LINE__, "CFakeHostVST3::CFakeHostVST3"),
                  "Invalid Module ", path);
        return;
    }
    ChooseClass();
}

CFakeHostVST3::CFakeHostVST3(AAXBridge_Parameters* owner, IPluginFactory* factory) : IFakeHost(owner)
{
    mFactory = factory;
    if (mFactory != nullptr)
    {
        mFactory->addRef();
        ChooseClass();
    }
}

void CFakeHostVST3::ChooseClass()
{
    const int32 count = mFactory->countClasses();
    for (int32 i = 0; i < count; ++i)
    {
        if (mFactory->getClassInfo(i, &mClassInfo) != kResultOk)
            continue;
        if (std::strcmp(mClassInfo.category, kVstAudioEffectClass) == 0)
            break;
    }
    void* out = nullptr;
    if (mFactory->queryInterface(IPluginFactory2::iid, &out) != kResultOk || out == nullptr)
        CLog::Log("fakehost", kLogInfo, "VST3 cast to IPluginFactory2 failed...");
    else
    {
        auto* factory2 = static_cast<IPluginFactory2*>(out);
        for (int32 i = 0; i < count; ++i)
        {
            if (factory2->getClassInfo2(i, &mClassInfo2) != kResultOk)
                continue;
            if (std::strcmp(mClassInfo2.category, kVstAudioEffectClass) == 0)
                break;
        }
        factory2->release();
    }
    mFactory->addRef();
}

int32_t CFakeHostVST3::PendingMidiParameters()
{
    int32_t n = 0;
    MidiParameterQueue::Entry entry;
    while (mMidiParameterQueue.Pop(entry))
        ++n;
    return n;
}

CFakeHostVST3::~CFakeHostVST3()
{
    CLog::Log("fakehost", kLogInfo, CLog::Trace(__FILE__, __LINE__, "CFakeHostVST3::~CFakeHostVST3"));
    CloseGUI();
    mLoader.reset();
    if (mFactory != nullptr)
        mFactory->release();
    mFactory = nullptr;
    if (mEntered)
        if (auto exit = reinterpret_cast<ModuleExitProc>(Symbol(mModule, "ModuleExit")))
            exit();
    SharedLibrary::FreeLib(mModule);
    mModule = nullptr;
}

void CFakeHostVST3::Load()
{
    if (mFactory != nullptr)
        mLoader = std::make_unique<CVST3Loader>(mFactory, mClassInfo, owner);
    if (!mLoader)
        CLog::ReportAssertion("bundle", "mVst3Loader!=0", __FILE__, __LINE__);
}

void CFakeHostVST3::Setup()
{
    if (mLoader)
        mLoader->setupProcessing(mOffline);
}

void CFakeHostVST3::Quit()
{
    CLog::Log("fakehost", kLogInfo, CLog::Trace(__FILE__, __LINE__, "CFakeHostVST3::Quit"));
    CloseGUI();
    mLoader.reset();
}

std::string CFakeHostVST3::GetVendor()
{
    if (mFactory == nullptr)
        return {};
    PFactoryInfo info{};
    mFactory->getFactoryInfo(&info);
    return info.vendor;
}

std::string CFakeHostVST3::GetVersion()
{
    return mFactory != nullptr ? std::string(mClassInfo2.version) : std::string();
}

int32_t CFakeHostVST3::GetParameterCount()
{
    if (!mLoader || mLoader->controller == nullptr)
        return -1;
    return mLoader->controller->getParameterCount();
}

bool CFakeHostVST3::GetParameterInfo(int32_t index, std::string& name, float& value, bool& automatable)
{
    if (!mLoader || mLoader->controller == nullptr)
        return false;
    Vst::ParameterInfo info{};
    if (mLoader->controller->getParameterInfo(index, info) != kResultOk)
        return false;
    value = static_cast<float>(mLoader->controller->getParamNormalized(info.id));
    name = Narrow(info.title);
    if (static_cast<int32_t>(info.id) != index)
        CLog::ReportAssertion("fakehost", "inParamIndex == (int)info.id", __FILE__, __LINE__,
                     "Bad access to parameters info\n[LOG] ## inParamIndex = " + std::to_string(index) +
                         "\n[LOG] ## info.id = " + std::to_string(info.id) + "\n[LOG] ## outName = " + name);
    automatable = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
    return (info.flags & (Vst::ParameterInfo::kIsReadOnly | 0x400)) == 0;
}

void CFakeHostVST3::Process(AAX::Context context)
{
    if (!mLoader)
        return;
    CVST3Loader& loader = *mLoader;
    Vst::ProcessContext& pc = loader.processContext;
    pc.state = Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kTempoValid |
               Vst::ProcessContext::kProjectTimeMusicValid;
    if (const auto* rate = static_cast<const float*>(context[kFieldSampleRate]))
        pc.sampleRate = *rate;
    auto* transportNode = static_cast<AAX_IMIDINode*>(context[kFieldTransport]);
    if (AAX_ITransport* transport = transportNode != nullptr ? transportNode->GetTransport() : nullptr)
    {
        double tempo = 120.0;
        int32_t numerator = 4;
        int32_t denominator = 4;
        bool playing = false;
        int64_t sample = 0;
        int64_t ticks = 0;
        transport->GetCurrentTempo(&tempo);
        transport->GetCurrentMeter(&numerator, &denominator);
        transport->IsTransportPlaying(&playing);
        transport->GetCurrentNativeSampleLocation(&sample);
        if (playing)
        {
            pc.state |= Vst::ProcessContext::kPlaying;
            transport->GetCustomTickPosition(&ticks, sample);
        }
        else
            transport->GetCurrentTickPosition(&ticks);
        pc.tempo = tempo;
        pc.timeSigNumerator = numerator;
        pc.timeSigDenominator = denominator;
        pc.projectTimeSamples = sample;
        pc.projectTimeMusic = static_cast<double>(ticks) / 960000.0;
    }
    CHandleMidi::PushInputMidiEvents(static_cast<AAX_IMIDINode*>(context[kFieldMidiIn]), loader, mMidiParameterQueue);
    loader.bindAudioBuffers(static_cast<const float* const*>(context[kFieldAudioIn]),
                            static_cast<float* const*>(context[kFieldAudioOut]),
                            static_cast<const int32_t*>(context[kFieldSideChain]));
    const auto* frames = static_cast<const int32_t*>(context[kFieldBufferLength]);
    loader.processBlock(frames != nullptr ? *frames : 0);
}

void CFakeHostVST3::Reconfigure(bool offline)
{
    mOffline = offline;
    if (!mLoader)
        return;
    if (mLoader->processor != nullptr)
        mLoader->processor->setProcessing(false);
    mLoader->setupProcessing(offline);
    if (mLoader->processor != nullptr)
        mLoader->processor->setProcessing(true);
}

void CFakeHostVST3::AddInputChangeForProcessing(int32_t index, double value)
{
    if (mLoader && mLoader->processorInputQueue.HasStorage())
        mLoader->processorInputQueue.AddChange(static_cast<Vst::ParamID>(index), value, 0);
}

void CFakeHostVST3::SetControllerParameter(int32_t index, double value)
{
    if (mLoader && mLoader->controller != nullptr)
        mLoader->controller->setParamNormalized(static_cast<Vst::ParamID>(index), value);
}

void CFakeHostVST3::CreateGUI(AAX_IViewContainer* container)
{
    mContainer = container;
    if (!mLoader || mLoader->controller == nullptr || container == nullptr)
    {
        CLog::Log("gui", kLogError, "Standard View not created by Controller");
        return;
    }
    const char* platformType = nullptr;
    switch (container->GetType())
    {
    case AAX::eViewContainer_Type_X11: platformType = kPlatformTypeX11EmbedWindowID; break;
    case AAX::eViewContainer_Type_HWND: platformType = kPlatformTypeHWND; break;
    case AAX::eViewContainer_Type_NSView: platformType = kPlatformTypeNSView; break;
    case AAX::eViewContainer_Type_HIView:
        platformType = kPlatformTypeHIView;
        CLog::Log("gui", kLogError, CLog::Trace(__FILE__, __LINE__, "CFakeHostVST3::CreateGUI"), "HIView container");
        break;
    default:
        CLog::Log("gui", kLogError, CLog::Trace(__FILE__, __LINE__, "CFakeHostVST3::CreateGUI"),
                  "container without a platform type");
        break;
    }
    if (mView == nullptr)
        mView = mLoader->controller->createView(Vst::ViewType::kEditor);
    if (mView == nullptr || container->GetPtr() == nullptr || platformType == nullptr)
    {
        CLog::Log("gui", kLogError, "Standard View not created by Controller");
        return;
    }
    mFrame = new CPlugFrame(container);
    mView->setFrame(mFrame);
    mView->attached(container->GetPtr(), platformType);
    mNotifier = dynamic_cast<Korvane::AAXHostNotifier*>(mView);
    if (mNotifier != nullptr)
        mNotifier->SetAAXHost(this);
}

void CFakeHostVST3::CloseGUI()
{
    if (mView == nullptr)
        return;
    if (mNotifier != nullptr)
        mNotifier->SetAAXHost(nullptr);
    mNotifier = nullptr;
    if (mFrame != nullptr)
        mFrame->Clear();
    mView->removed();
    mView->setFrame(nullptr);
    if (mFrame != nullptr)
        mFrame->release();
    mFrame = nullptr;
    const uint32 left = mView->release();
    if (left != 0)
        CLog::ReportAssertion("fakehost", "ret == 0", __FILE__, __LINE__, " mView not released");
    mView = nullptr;
}

void CFakeHostVST3::GetViewSize(float& width, float& height)
{
    if (mView == nullptr)
        return;
    ViewRect rect{};
    if (mView->getSize(&rect) != kResultOk)
        return;
    width = static_cast<float>(rect.right - rect.left);
    height = static_cast<float>(rect.bottom - rect.top);
}

int32_t CFakeHostVST3::TimerWakeup()
{
    std::map<uint32_t, double> latest;
    MidiParameterQueue::Entry entry;
    while (mMidiParameterQueue.Pop(entry))
        latest[entry.id] = entry.value;
    if (mLoader && mLoader->controller != nullptr)
        for (const auto& [id, value] : latest)
            mLoader->controller->setParamNormalized(id, value);
    if (mFrame != nullptr)
        mFrame->Service();
    return 0;
}

void CFakeHostVST3::GetState(uint32_t& size, void* data)
{
    const uint32_t capacity = size;
    std::vector<unsigned char> state;
    if (mLoader && mLoader->controller != nullptr)
    {
        CLog::Log("fakehost", kLogDebug, "GetState \n[LOG] ## outpData = ", data);
        MemoryStream stream;
        if (mLoader->controller->getState(&stream) == kResultOk && stream.getSize() > 0)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*>(stream.getData());
            state.assign(bytes, bytes + stream.getSize());
        }
    }
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (data == nullptr)
        mSizedState = state;
    else if (static_cast<uint64_t>(state.size()) + 4 > capacity)
    {
        // The state grew between the host's size query and this request (an
        // automated parameter): the chunk gets the state it was sized for.
        if (static_cast<uint64_t>(mSizedState.size()) + 4 <= capacity)
        {
            CLog::Log("fakehost", kLogWarning, "GetState: the state of ", state.size(),
                      " bytes no longer fits the chunk of ", capacity, " bytes; the state of its size query is saved");
            state = mSizedState;
        }
        else
        {
            CLog::Log("fakehost", kLogError, "GetState: a chunk of ", capacity, " bytes holds no state of ",
                      state.size(), " bytes; an empty state is saved");
            state.clear();
        }
    }
    const auto length = static_cast<uint32_t>(state.size());
    size = length + 60;
    if (data != nullptr)
    {
        if (capacity < 4)
        {
            size = capacity;
            return;
        }
        auto* bytes = static_cast<unsigned char*>(data);
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<unsigned char>((length >> (8 * i)) & 0xFF);
        if (length > 0)
            std::memcpy(bytes + 4, state.data(), length);
        // The size given to the host has 56 bytes to spare: written as zeros,
        // as far as the chunk goes.
        const uint32_t spare = std::min<uint32_t>(56, capacity - 4 - length);
        std::memset(bytes + 4 + length, 0, spare);
        size = std::min(size, capacity);
    }
    CLog::Log("fakehost", kLogDebug, "GetState \n[LOG] ## controller_size = ", length);
}

void CFakeHostVST3::SetState(uint32_t size, const void* data)
{
    CLog::Log("fakehost", kLogDebug, "SetState \n[LOG] ## inSize = ", size, "\n[LOG] ## inpData = ", data);
    if (!mLoader || mLoader->controller == nullptr)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr || size < 4)
    {
        CLog::Log("fakehost", kLogError, "SetState refused: a chunk of ", size, " bytes holds no state length");
        return;
    }
    const uint32_t length = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                            (uint32_t(bytes[3]) << 24);
    if (static_cast<uint64_t>(length) + 4 > size)
    {
        CLog::Log("fakehost", kLogError, "SetState refused: the state length ", length, " exceeds the chunk of ", size,
                  " bytes");
        return;
    }
    MemoryStream stream;
    int32 written = 0;
    stream.write(const_cast<unsigned char*>(bytes + 4), static_cast<int32>(length), &written);
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    mLoader->stateRestored.store(true);
    mLoader->controller->setState(&stream);
    CLog::Log("fakehost", kLogDebug, "SetState \n[LOG] ## controller_size = ", length);
}

int32_t CFakeHostVST3::GetChannelLayout()
{
    return mLoader ? mLoader->channelLayout : 1;
}

int32_t CFakeHostVST3::GetBypassParameterIndex()
{
    return mLoader ? mLoader->bypassParameterIndex : -1;
}

std::string CFakeHostVST3::GetBypassParameterId()
{
    return mLoader ? mLoader->bypassParameterIdText : bypassParameterId;
}

void CFakeHostVST3::OnParameterEdit(int32_t parameterIndex, int32_t gesture)
{
    if (mContainer == nullptr)
        return;
    uint32_t modifiers = 0;
    mContainer->GetModifiers(&modifiers);
    const std::string id = std::to_string(parameterIndex);
    switch (gesture)
    {
    case 0: mContainer->HandleParameterMouseDown(id.c_str(), modifiers); break;
    case 1: mContainer->HandleParameterMouseUp(id.c_str(), modifiers); break;
    case 2: mContainer->HandleParameterMouseDrag(id.c_str(), modifiers); break;
    default: break;
    }
}

void CFakeHostVST3::ArrangeMonoInput(bool stereoOutput)
{
    if (mLoader)
        mLoader->ArrangeMonoInput(stereoOutput);
}

std::unique_ptr<IFakeHost> CreateFakeHost(const std::string& format, AAXBridge_Parameters* owner,
                                          const std::string& path)
{
    if (format == "vst3")
        return std::make_unique<CFakeHostVST3>(owner, path);
    if (format == "vst")
        return std::make_unique<CFakeHostVST2>(owner, path);
    return nullptr;
}

} // namespace Korvane::AAXBridge
