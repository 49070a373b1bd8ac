#include "CVST3Loader.h"

#include <cstdio>
#include <cstring>

#include "../AAXBridge_Parameters.h"
#include "../BridgeConfig.h"
#include "../Log.h"
#include "HostMessage.h"
#include "platform/AAXHostServices.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"

using namespace Steinberg;

namespace Korvane::AAXBridge {

namespace {

template <class I>
I* QueryInterface(FUnknown* object)
{
    if (object == nullptr)
        return nullptr;
    void* out = nullptr;
    if (object->queryInterface(I::iid, &out) != kResultOk)
        return nullptr;
    return static_cast<I*>(out);
}

template <class I>
void Release(I*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}

} // namespace

CVST3Loader::CVST3Loader(IPluginFactory* factory, const PClassInfo& classInfo, AAXBridge_Parameters* owner)
    : owner(owner)
{
    programChangeParameter.fill(-1);
    ready = initComponents(factory, classInfo);
    // The fake host added a reference for this driver.
    if (factory != nullptr)
        factory->release();
}

bool CVST3Loader::initComponents(IPluginFactory* factory, const PClassInfo& classInfo)
{
    std::fputs("Init\n", stdout);
    std::fflush(stdout);
    if (factory == nullptr)
        return false;
    void* out = nullptr;
    if (factory->createInstance(classInfo.cid, Vst::IAudioProcessor::iid, &out) != kResultOk || out == nullptr)
        return false;
    processor = static_cast<Vst::IAudioProcessor*>(out);
    component = QueryInterface<Vst::IComponent>(processor);
    if (component == nullptr)
    {
        // Every later step needs the component: the driver stays inert.
        Release(processor);
        return false;
    }
    controller = QueryInterface<Vst::IEditController>(component);
    bool separate = false;
    if (controller == nullptr)
    {
        TUID controllerId{};
        if (component->getControllerClassId(controllerId) == kResultOk &&
            factory->createInstance(controllerId, Vst::IEditController::iid, &out) == kResultOk && out != nullptr)
        {
            controller = static_cast<Vst::IEditController*>(out);
            separate = true;
        }
    }
    if (controller != nullptr)
    {
        unitInfo = QueryInterface<Vst::IUnitInfo>(controller);
        midiMapping = QueryInterface<Vst::IMidiMapping>(controller);
    }

    componentInitialized = true;
    if (component->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
        return false;
    if (controller != nullptr)
    {
        if (separate)
        {
            controllerInitialized = true;
            if (controller->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
                return false;
        }
        controller->setComponentHandler(static_cast<Vst::IComponentHandler*>(this));
        auto* processorPoint = QueryInterface<Vst::IConnectionPoint>(processor);
        auto* controllerPoint = QueryInterface<Vst::IConnectionPoint>(controller);
        if (processorPoint != nullptr && controllerPoint != nullptr)
        {
            processorPoint->connect(controllerPoint);
            controllerPoint->connect(processorPoint);
            connected = true;
        }
        Release(processorPoint);
        Release(controllerPoint);
        MemoryStream state;
        if (component->getState(&state) == kResultOk)
        {
            state.seek(0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState(&state);
        }
    }
    scanParameters();
    setupBuses();
    if (timer == nullptr)
        timer = Timer::create(static_cast<ITimerCallback*>(this), kTimerMilliseconds);
    buildMidiControllerMap();
    return true;
}

CVST3Loader::~CVST3Loader()
{
    if (processor != nullptr && processing)
        processor->setProcessing(false);
    if (component != nullptr && ready)
        component->setActive(false);
    std::fputs("Delete\n", stdout);
    std::fflush(stdout);
    if (timer != nullptr)
    {
        timer->stop();
        timer->release();
        timer = nullptr;
    }
    processData.unprepare();
    if (connected)
    {
        auto* processorPoint = QueryInterface<Vst::IConnectionPoint>(processor);
        auto* controllerPoint = QueryInterface<Vst::IConnectionPoint>(controller);
        if (processorPoint != nullptr && controllerPoint != nullptr)
        {
            processorPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(processorPoint);
        }
        Release(processorPoint);
        Release(controllerPoint);
    }
    if (controller != nullptr)
    {
        controller->setComponentHandler(nullptr);
        if (controllerInitialized)
            controller->terminate();
    }
    if (component != nullptr && componentInitialized)
        component->terminate();
    Release(unitInfo);
    Release(midiMapping);
    midiControllerMap.clear();
    Release(controller);
    Release(component);
    Release(processor);
}

void CVST3Loader::scanParameters()
{
    const int32 n = controller != nullptr ? controller->getParameterCount() : 0;
    processorInputQueue.SetMaxChanges(2 * n);
    controllerFeedbackQueue.SetMaxChanges(2 * n);
    inputParameterChanges = std::make_unique<vst3support::ParameterChanges>(n, kPointsPerParameter);
    outputParameterChanges = std::make_unique<vst3support::ParameterChanges>(n, kPointsPerParameter);
    struct ProgramChange
    {
        Vst::ParamID id;
        Vst::UnitID unit;
    };
    std::vector<ProgramChange> programChanges;
    for (int32 i = 0; i < n; ++i)
    {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
            programChanges.push_back({info.id, info.unitId});
        else if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0 && (info.flags & 0x800) == 0)
        {
            bypassParameterIndex = static_cast<int32_t>(info.id);
            bypassParameterIdText = std::to_string(info.id);
        }
    }
    for (int32 c = 0; c < 16; ++c)
    {
        programChangeParameter[static_cast<size_t>(c)] = -1;
        programChangeSteps[static_cast<size_t>(c)] = 0;
        Vst::UnitID unitId = 0;
        if (unitInfo == nullptr || unitInfo->getUnitByBus(Vst::kEvent, Vst::kInput, 0, c, unitId) != kResultOk)
            continue;
        const int32 units = unitInfo->getUnitCount();
        for (int32 u = 0; u < units; ++u)
        {
            Vst::UnitInfo unit{};
            if (unitInfo->getUnitInfo(u, unit) != kResultOk || unit.id != unitId)
                continue;
            if (unit.programListId != Vst::kNoProgramListId)
                for (const ProgramChange& p : programChanges)
                    if (p.unit == unitId)
                    {
                        programChangeParameter[static_cast<size_t>(c)] = static_cast<int32_t>(p.id);
                        Vst::ParameterInfo info{};
                        for (int32 i = 0; i < n; ++i)
                            if (controller->getParameterInfo(i, info) == kResultOk && info.id == p.id)
                            {
                                programChangeSteps[static_cast<size_t>(c)] = info.stepCount;
                                break;
                            }
                        break;
                    }
            break;
        }
    }
}

void CVST3Loader::setupBuses()
{
    if (component == nullptr)
        return;
    processData.prepare(*component, 0, Vst::kSample32);
    processData.processContext = &processContext;
    auto types = [this](Vst::BusDirection direction, int32 count, std::vector<Vst::BusType>& out) {
        out.assign(static_cast<size_t>(count), Vst::kMain);
        for (int32 i = 0; i < count; ++i)
        {
            Vst::BusInfo info{};
            if (component->getBusInfo(Vst::kAudio, direction, i, info) == kResultOk)
                out[static_cast<size_t>(i)] = info.busType;
        }
    };
    types(Vst::kInput, processData.numInputs, mInputBusTypes);
    types(Vst::kOutput, processData.numOutputs, mOutputBusTypes);

    uint64_t unused = 0;
    activateBuses(Vst::kInput, mainInputBusMask, auxInputBusMask);
    activateBuses(Vst::kOutput, mainOutputBusMask, unused);

    if (component->getBusCount(Vst::kEvent, Vst::kInput) > 0)
    {
        if (!inputEvents)
            inputEvents = std::make_unique<vst3support::EventList>(kEventCapacity);
    }
    else
        inputEvents.reset();
    if (component->getBusCount(Vst::kEvent, Vst::kOutput) > 0)
    {
        if (!outputEvents)
            outputEvents = std::make_unique<vst3support::EventList>(kEventCapacity);
    }
    else
        outputEvents.reset();
}

void CVST3Loader::activateBuses(Vst::BusDirection direction, uint64_t& mainMask, uint64_t& auxMask)
{
    mainMask = 0;
    auxMask = 0;
    const int32 count = component->getBusCount(Vst::kAudio, direction);
    for (int32 i = 0; i < count; ++i)
    {
        Vst::BusInfo info{};
        if (component->getBusInfo(Vst::kAudio, direction, i, info) != kResultOk)
            continue;
        const uint64_t bit = uint64_t(1) << (i % 64);
        if (info.busType == Vst::kMain)
        {
            mainMask |= bit;
            component->activateBus(Vst::kAudio, direction, i, true);
        }
        else if (direction == Vst::kInput)
        {
            auxMask |= bit;
            component->activateBus(Vst::kAudio, direction, i, true);
        }
        else if ((info.flags & Vst::BusInfo::kDefaultActive) != 0)
            component->activateBus(Vst::kAudio, direction, i, false);
    }
}

void CVST3Loader::buildMidiControllerMap()
{
    if (midiMapping == nullptr)
        return;
    if (midiControllerMap.empty())
        midiControllerMap.resize(16);
    for (int16 c = 0; c < 16; ++c)
        for (int32 n = 0; n < kMidiTableSize; ++n)
        {
            Vst::ParamID id = 0;
            midiControllerMap[static_cast<size_t>(c)][static_cast<size_t>(n)] =
                midiMapping->getMidiControllerAssignment(0, c, static_cast<Vst::CtrlNumber>(n), id) == kResultOk
                    ? static_cast<int32_t>(id)
                    : -1;
        }
}

void CVST3Loader::ArrangeMonoInput(bool stereoOutput)
{
    if (processor == nullptr)
        return;
    Vst::SpeakerArrangement in = Vst::SpeakerArr::kMono;
    Vst::SpeakerArrangement out = stereoOutput ? Vst::SpeakerArr::kStereo : Vst::SpeakerArr::kMono;
    processor->setBusArrangements(&in, 1, &out, 1);
    channelLayout = stereoOutput ? 2 : 0;
}

bool CVST3Loader::setupProcessing(bool offline)
{
    if (!ready || component == nullptr)
        return false;
    component->setActive(false);
    if (processor == nullptr)
        return false;
    processMode = offline ? Vst::kOffline : Vst::kRealtime;
    Vst::ProcessSetup setup{processMode, Vst::kSample32, 256, 44100.0};
    AAX_IController* aax = owner != nullptr ? owner->Controller() : nullptr;
    if (aax != nullptr)
    {
        float rate = 0.0f;
        if (aax->GetSampleRate(&rate) == AAX::kSuccess && rate > 0.0f)
            setup.sampleRate = rate;
        else
            AAX::ReportAssertion("aaxbridge\\src\\vst3\\CVST3Loader", __LINE__, "res == AAX_SUCCESS");
    }
    else
        CLog::Log("warning", kLogNotice, CLog::Trace(__FILE__, __LINE__, "setupProcessing"),
                  " Setup hard-coded to 44100");
    processContext.sampleRate = setup.sampleRate;
    if (processor->setupProcessing(setup) != kResultOk)
        return false;
    component->setActive(true);
    return true;
}

void CVST3Loader::bindAudioBuffers(const float* const* inputs, float* const* outputs, const int32_t* sideChainIndex)
{
    const int32_t sideChain = sideChainIndex != nullptr && *sideChainIndex >= 1 ? *sideChainIndex : -1;
    int32_t channel = 0;
    for (int32 b = 0; b < processData.numInputs; ++b)
    {
        Vst::AudioBusBuffers& bus = processData.inputs[b];
        Vst::Sample32** pointers = bus.channelBuffers32;
        if (mInputBusTypes[static_cast<size_t>(b)] == Vst::kMain)
        {
            bus.numChannels = channelLayout == 1 ? 2 : 1;
            for (int32_t c = 0; c < bus.numChannels; ++c)
                pointers[static_cast<size_t>(c)] =
                    inputs != nullptr ? const_cast<float*>(inputs[channel + c]) : nullptr;
            channel += bus.numChannels;
        }
        else if ((auxInputBusMask & (uint64_t(1) << (b % 64))) != 0)
        {
            float* buffer = sideChain >= 0 && inputs != nullptr ? const_cast<float*>(inputs[sideChain]) : nullptr;
            for (int32_t c = 0; c < bus.numChannels; ++c)
                pointers[static_cast<size_t>(c)] = buffer;
        }
        else
            bus.silenceFlags = ~uint64_t(0);
    }
    channel = 0;
    for (int32 b = 0; b < processData.numOutputs; ++b)
    {
        Vst::AudioBusBuffers& bus = processData.outputs[b];
        bus.silenceFlags = 0;
        if (mOutputBusTypes[static_cast<size_t>(b)] != Vst::kMain)
            continue;
        bus.numChannels = channelLayout == 1 || channelLayout == 2 ? 2 : 1;
        for (int32_t c = 0; c < bus.numChannels; ++c)
            bus.channelBuffers32[c] = outputs != nullptr ? outputs[channel + c] : nullptr;
        channel += bus.numChannels;
    }
    reportLatency();
}

void CVST3Loader::reportLatency()
{
    AAX_IController* aax = owner != nullptr ? owner->Controller() : nullptr;
    if (aax == nullptr || processor == nullptr)
        return;
    const auto latency = static_cast<int32_t>(processor->getLatencySamples());
    aax->SetSignalLatency(latency);
}

void CVST3Loader::processBlock(int32_t samples)
{
    if (processor == nullptr || !ready)
        return;
    processData.numSamples = samples;
    processData.processMode = processMode;
    if (!processing)
    {
        processor->setProcessing(true);
        processing = true;
    }
    processData.inputEvents = inputEvents.get();
    processData.outputEvents = outputEvents.get();
    vst3support::ParameterChangeTransfer::Change change;
    while (processorInputQueue.GetNextChange(change))
    {
        int32 index = 0;
        if (Vst::IParamValueQueue* queue = inputParameterChanges->addParameterData(change.id, index))
            queue->addPoint(change.offset, change.value, index);
    }
    if (stateRestored.exchange(false))
        inputParameterChanges->clear();
    processData.inputParameterChanges = inputParameterChanges.get();
    processData.outputParameterChanges = outputParameterChanges.get();
    outputParameterChanges->clear();
    processor->process(processData);
    const int32 changed = outputParameterChanges->getParameterCount();
    for (int32 q = 0; q < changed; ++q)
    {
        Vst::IParamValueQueue* queue = outputParameterChanges->getParameterData(q);
        if (queue == nullptr)
            continue;
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p)
        {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) == kResultOk)
                controllerFeedbackQueue.AddChange(queue->getParameterId(), value, offset);
        }
    }
    inputParameterChanges->clear();
    if (inputEvents)
        inputEvents->clear();
    if (outputEvents)
        outputEvents->clear();
}

void CVST3Loader::onTimer(Timer*)
{
    if (controller == nullptr)
        return;
    vst3support::ParameterChangeTransfer::Change change;
    while (controllerFeedbackQueue.GetNextChange(change))
        controller->setParamNormalized(change.id, change.value);
}

tresult CVST3Loader::getName(Vst::String128 name)
{
    const char* text = kHostName;
    size_t i = 0;
    for (; text[i] != '\0' && i < 127; ++i)
        name[i] = static_cast<Vst::TChar>(text[i]);
    name[i] = 0;
    return kResultOk;
}

tresult CVST3Loader::createInstance(TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (FUnknownPrivate::iidEqual(cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual(iid, Vst::IMessage::iid))
    {
        *obj = static_cast<Vst::IMessage*>(new HostMessage());
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(cid, Vst::IAttributeList::iid) &&
        FUnknownPrivate::iidEqual(iid, Vst::IAttributeList::iid))
    {
        *obj = static_cast<Vst::IAttributeList*>(new HostAttributeList());
        return kResultOk;
    }
    return kResultFalse;
}

tresult CVST3Loader::beginEdit(Vst::ParamID id)
{
    if (owner != nullptr)
    {
        owner->TouchParameter(std::to_string(id).c_str());
        owner->forwardToPlugin.store(false);
    }
    return kResultOk;
}

tresult CVST3Loader::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    if (owner != nullptr)
        owner->SetParameterNormalizedValue(std::to_string(id).c_str(), value);
    processorInputQueue.AddChange(id, value, 0);
    return kResultOk;
}

tresult CVST3Loader::endEdit(Vst::ParamID id)
{
    if (owner != nullptr)
    {
        owner->ReleaseParameter(std::to_string(id).c_str());
        owner->forwardToPlugin.store(true);
    }
    return kResultOk;
}

tresult CVST3Loader::restartComponent(int32 flags)
{
    bool handled = false;
    if ((flags & Vst::kIoChanged) != 0)
    {
        setupBuses();
        handled = true;
    }
    if ((flags & Vst::kParamValuesChanged) != 0)
    {
        if (owner != nullptr && owner->fakeHost)
        {
            IFakeHost& host = *owner->fakeHost;
            const int32_t count = host.GetParameterCount();
            for (int32_t i = 0; i < count; ++i)
            {
                std::string name;
                float value = 0.0f;
                bool automatable = false;
                if (host.GetParameterInfo(i, name, value, automatable))
                    owner->SetParameterNormalizedValue(std::to_string(i).c_str(), value);
            }
        }
        handled = true;
    }
    if ((flags & Vst::kParamTitlesChanged) != 0)
    {
        if (owner != nullptr)
            owner->RefreshParameterInfo();
        handled = true;
    }
    if ((flags & Vst::kLatencyChanged) != 0)
    {
        reportLatency();
        handled = true;
    }
    if ((flags & Vst::kMidiCCAssignmentChanged) != 0)
    {
        buildMidiControllerMap();
        handled = true;
    }
    return handled ? kResultOk : kResultFalse;
}

tresult CVST3Loader::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid))
    {
        *obj = static_cast<Vst::IHostApplication*>(this);
        addRef();
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid))
    {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        addRef();
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IUnitHandler::iid))
    {
        *obj = static_cast<Vst::IUnitHandler*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Korvane::AAXBridge
