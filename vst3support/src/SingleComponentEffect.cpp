/*
 * Bundles a plug-in's component, audio processor and edit controller in one reference-counted
 * object. The add methods fill four bus lists, one per media type and direction, and every host
 * query or change of a bus goes through getBusList to reach the right one. Whatever queryInterface
 * does not recognise as a component or processor interface goes to the controller base. The bus
 * lists and the parameters last until terminate, which empties both before the base class shuts
 * down.
 */
#include "vst3support/SingleComponentEffect.h"

#include <cstring>

namespace Steinberg::Vst {

// The context requirements are one bit mask: each flag names a transport value that the host is
// asked to supply with a block.
SingleComponentEffect::SingleComponentEffect()
    : audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
      eventOutputs(kEvent, kOutput),
      processContextRequirements(IProcessContextRequirements::kNeedTempo |
                                 IProcessContextRequirements::kNeedTransportState |
                                 IProcessContextRequirements::kNeedProjectTimeMusic |
                                 IProcessContextRequirements::kNeedBarPositionMusic |
                                 IProcessContextRequirements::kNeedTimeSignature |
                                 IProcessContextRequirements::kNeedContinousTimeSamples)
{
    // These values stand until a setupProcessing call is accepted, so code that reads processSetup
    // earlier finds usable numbers instead of uninitialised ones.
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.processMode = kRealtime;
    processSetup.sampleRate = 44100.0;
    processSetup.symbolicSampleSize = kSample32;
}

SingleComponentEffect::~SingleComponentEffect() = default;

// The position in the list is the bus index the host uses, so the order of the add calls defines
// the numbering. The returned pointer is borrowed: the list holds the reference.
AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr, BusType busType,
                                               int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arr);
    // Passing false makes the smart pointer take over the reference the new object was born with.
    // Adding another one would keep the bus alive after the list is cleared.
    audioInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

// Output buses are numbered separately from inputs, so the first one added here is index 0
// whatever the input list holds.
AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr, BusType busType,
                                                int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arr);
    audioOutputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

// The channels argument counts event channels, where the audio variants take a speaker arrangement
// instead.
EventBus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channels);
    eventInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channels);
    eventOutputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

// Clearing drops the list's references, so pointers returned earlier by the audio add methods may
// dangle unless the caller took a reference of its own.
tresult SingleComponentEffect::removeAudioBusses()
{
    audioInputs.clear();
    audioOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses()
{
    eventInputs.clear();
    eventOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeAllBusses()
{
    removeAudioBusses();
    removeEventBusses();
    return kResultOk;
}

// Callers must handle the null result, which stands for a media type that is neither audio nor
// event. A direction other than kInput selects the output list.
BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs : &audioOutputs;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : &eventOutputs;
    return nullptr;
}

tresult SingleComponentEffect::initialize(FUnknown* context)
{
    return EditControllerEx1::initialize(context);
}

// Parameters and buses go first, while the controller base is still initialised; the base's own
// termination comes last.
tresult SingleComponentEffect::terminate()
{
    parameters.removeAll();
    removeAllBusses();
    return EditControllerEx1::terminate();
}

tresult SingleComponentEffect::getControllerClassId(TUID)
{
    // Controller and component are one object: there is no separate class.
    return kNotImplemented;
}

tresult SingleComponentEffect::setIoMode(IoMode)
{
    return kNotImplemented;
}

// An unsupported media type counts as having no buses, so the caller gets 0 and not an error.
int32 SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
    BusList* list = getBusList(type, dir);
    return list != nullptr ? static_cast<int32>(list->size()) : 0;
}

tresult SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    // The sign is tested before the index is cast to size_t, where a negative number would turn
    // into a huge one.
    if (index < 0)
        return kInvalidArgument;
    BusList* list = getBusList(type, dir);
    if (list == nullptr || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    Bus* bus = list->at(static_cast<size_t>(index));
    // Type and direction are copied from the request; the bus then adds its own details through
    // getInfo.
    info.mediaType = type;
    info.direction = dir;
    if (bus->getInfo(info))
        return kResultTrue;
    return kResultFalse;
}

tresult SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

// This changes nothing but the active mark of the one bus; a bad index or media type is refused
// before any bus is touched.
tresult SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    if (index < 0)
        return kInvalidArgument;
    BusList* list = getBusList(type, dir);
    if (list == nullptr || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    list->at(static_cast<size_t>(index))->setActive(state);
    return kResultTrue;
}

// Activation and deactivation are both accepted without any work here.
tresult SingleComponentEffect::setActive(TBool)
{
    return kResultOk;
}

tresult SingleComponentEffect::setState(IBStream*)
{
    return kNotImplemented;
}

tresult SingleComponentEffect::getState(IBStream*)
{
    return kNotImplemented;
}

// Both counts are checked before the first change, so a refused request leaves all arrangements as
// they were. Fewer entries than buses is allowed: with two inputs and numIns of 1, bus 0 is
// changed and bus 1 keeps its arrangement.
tresult SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if (numIns > static_cast<int32>(audioInputs.size()) || numOuts > static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    // The downcast holds because addAudioInput and addAudioOutput put AudioBus objects into these
    // lists.
    for (int32 i = 0; i < numIns; ++i)
        static_cast<AudioBus*>(audioInputs.at(static_cast<size_t>(i)).get())->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        static_cast<AudioBus*>(audioOutputs.at(static_cast<size_t>(i)).get())->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    BusList* list = getBusList(kAudio, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    arr = static_cast<AudioBus*>(list->at(static_cast<size_t>(index)).get())->getArrangement();
    return kResultTrue;
}

tresult SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

// A refused sample size leaves the previous setup untouched.
tresult SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
    // There is nowhere to store a result without obj, so this comes before any reference is added.
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IComponent::iid))
    {
        // The caller receives a counted reference and has to release it. The cast matters too:
        // with several base classes each interface can sit at its own address, so a plain this
        // would not do.
        addRef();
        *obj = static_cast<IComponent*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
    {
        addRef();
        *obj = static_cast<IAudioProcessor*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IProcessContextRequirements::iid))
    {
        addRef();
        *obj = static_cast<IProcessContextRequirements*>(this);
        return kResultOk;
    }
    // IPluginBase is shared by both faces: answer it through the controller.
    return EditControllerEx1::queryInterface(iid, obj);
}

} // namespace Steinberg::Vst
