/*
 * Presents a VST 3 component to a VST 2 host through an AEffect record whose callbacks lead back
 * to the wrapper. Create initialises the component, reads its buses, parameters and programs, and
 * hands the record to the host, which ends its life with effClose. Parameter values wait in atomic
 * arrays with dirty flags, from which ProcessBlock feeds the processor and idle calls feed the
 * controller. Audio flows after a successful Resume; before that the output is silence. Towards
 * the component the wrapper acts as host, with a run loop driven by the host's idle calls.
 */
#include "vst3support/Vst2Wrapper.h"

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pluginterfaces/vst/ivstevents.h"
#include "base/source/fstring.h"
#include "public.sdk/source/common/memorystream.h"

namespace Korvane::vst3support {

using namespace vst2;

namespace {

// The parameter a setParameter call is handing to the controller on this
// thread: the controller's echo of it is not sent back to the host.
thread_local Vst::ParamID tSettingFromHost = Vst::kNoParamId;

// Closing is handled here and not in Dispatch, because the wrapper is deleted and no member
// function of it may still be running afterwards.
VstIntPtr DispatcherEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Vst2Wrapper* w = Vst2Wrapper::FromEffect(e);
    if (w == nullptr)
        return 0;
    if (opcode == effClose)
    {
        delete w;
        return 1;
    }
    return w->Dispatch(opcode, index, value, ptr, opt);
}

// Null or foreign effect records are ignored, and the output buffers are then left as the host
// passed them.
void ProcessReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    if (Vst2Wrapper* w = Vst2Wrapper::FromEffect(e))
        w->ProcessReplacing(inputs, outputs, frames);
}

void ProcessEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    if (Vst2Wrapper* w = Vst2Wrapper::FromEffect(e))
        w->ProcessAccumulating(inputs, outputs, frames);
}

void SetParameterEntry(AEffect* e, VstInt32 index, float value)
{
    if (Vst2Wrapper* w = Vst2Wrapper::FromEffect(e))
        w->SetParameter(index, value);
}

float GetParameterEntry(AEffect* e, VstInt32 index)
{
    Vst2Wrapper* w = Vst2Wrapper::FromEffect(e);
    return w != nullptr ? w->GetParameter(index) : 0.0f;
}

// UTF-16 text of the SDK to UTF-8.
std::string ToUtf8(const Vst::TChar* text)
{
    // A length of -1 makes the string class measure the text itself, so it must be
    // zero-terminated.
    String converted(text, -1);
    converted.toMultiByte(kCP_Utf8);
    return converted.text8();
}

// The host's UTF-8 text into the SDK's UTF-16.
void ToString128(const char* text, Vst::String128 out)
{
    String converted(text);
    converted.toWideString(kCP_Utf8);
    // The buffer starts as an empty string, and the copy is limited to 127 units so that the 128th
    // is left for the terminator.
    out[0] = 0;
    converted.copyTo16(out, 0, 127);
}

// Copies `text` into a host buffer of `size` bytes, always terminated,
// never cutting a UTF-8 sequence in half.
void CopyText(const std::string& text, char* out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    // One byte is kept back for the terminator. The loop then steps back while the first dropped
    // byte is a UTF-8 continuation byte. With size 4 and the text "ab" plus a two-byte character,
    // n starts at 3, byte 3 is a continuation, n becomes 2 and just "ab" is copied. Text that fits
    // whole skips the loop.
    size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// "a.b.c.d" -> a*1000 + b*100 + c*10, the VST 2 way of writing a version
// (the fourth number, a build number, has no digit of its own).
VstInt32 VersionNumber(const char* text)
{
    int a = 0, b = 0, c = 0;
    if (std::sscanf(text, "%d.%d.%d", &a, &b, &c) < 1)
        return 0;
    return a * 1000 + b * 100 + c * 10;
}

} // namespace

// --- creation ---

Vst2Wrapper::Vst2Wrapper(HostCallback host, VstInt32 uniqueId) : mHost(host), mInputChanges(256, 16)
{
    // FromEffect accepts a record by this mark and then follows object back to the wrapper, so
    // both must be set before the host sees the record.
    mEffect.magic = kEffectMagic;
    mEffect.dispatcher = &DispatcherEntry;
    mEffect.process = &ProcessEntry;
    mEffect.setParameter = &SetParameterEntry;
    mEffect.getParameter = &GetParameterEntry;
    mEffect.processReplacing = &ProcessReplacingEntry;
    // No double-precision entry is offered, in line with effSetProcessPrecision, which accepts 32
    // bit alone, and with the kSample32 setup in Resume.
    mEffect.processDoubleReplacing = nullptr;
    mEffect.ioRatio = 1.0f;
    mEffect.object = this;
    mEffect.uniqueID = uniqueId;
    // The chunk flag tells the host to save and restore through effGetChunk and effSetChunk
    // instead of parameter by parameter.
    mEffect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
}

// Returns null on any failure, including an exception from the component. A partly initialised
// wrapper is then cleaned up by its destructor, which therefore has to cope with members that were
// never filled in.
AEffect* Vst2Wrapper::Create(IPluginFactory* factory, const TUID classId, VstInt32 uniqueId, HostCallback host)
{
    if (factory == nullptr || host == nullptr)
        return nullptr;
    // The version query goes out with a null effect because no record exists yet. A host that
    // answers 0 is refused.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    std::unique_ptr<Vst2Wrapper> wrapper(new Vst2Wrapper(host, uniqueId));
    try
    {
        if (!wrapper->Init(factory, classId))
            return nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
    // Ownership passes to the host here. The record is a member of the wrapper, so its address
    // stays valid until effClose deletes the whole object.
    return &wrapper.release()->mEffect;
}

Vst2Wrapper* Vst2Wrapper::FromEffect(AEffect* effect)
{
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    return static_cast<Vst2Wrapper*>(effect->object);
}

// The order matters: class details come first because mIsSynth is used further down, and buses,
// parameters and programs are read after initialize, where a component may create them.
bool Vst2Wrapper::Init(IPluginFactory* factory, const TUID classId)
{
    ReadClassInfo(factory, classId);
    FUnknown* object = nullptr;
    if (factory->createInstance(reinterpret_cast<FIDString>(classId), reinterpret_cast<FIDString>(Vst::IComponent::iid.toTUID()),
                                reinterpret_cast<void**>(&object)) != kResultOk ||
        object == nullptr)
        return false;
    mComponent = static_cast<Vst::IComponent*>(object);
    mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
    mComponent->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
    // A component without a processor cannot produce audio and is refused, while a missing
    // controller is tolerated and leads to an effect without parameters or editor.
    if (mProcessor == nullptr)
        return false;
    if (mComponent->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
        return false;
    // From here on the destructor owes the component a terminate call; a failure before this point
    // must not trigger one.
    mInitialised = true;
    if (mController != nullptr)
    {
        mController->setComponentHandler(this);
        mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMidiMapping));
        mController->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&mUnitInfo));
        // A controller that talks to VST 2 hosts directly gets the effect
        // record and the host callback.
        mHostLink = dynamic_cast<IVst2HostLink*>(mController);
        if (mHostLink != nullptr)
            mHostLink->SetVst2Host(&mEffect, mHost);
    }
    if (mIsSynth)
        mEffect.flags |= effFlagsIsSynth;
    ReadBuses();
    ReadParameters();
    ReadPrograms();
    if (mController != nullptr)
        InstallEditor();
    // The buffer is one byte longer than the name limit, and its last byte is zeroed again after
    // the call, so the text ends even if the host filled the whole length.
    char product[kVstMaxProductStrLen + 1] = {};
    if (Host(audioMasterGetProductString, 0, 0, product) != 0)
    {
        product[kVstMaxProductStrLen] = 0;
        mHostProduct = product;
    }
    // The delay is filled in before the host receives the record. Resume and restartComponent
    // refresh it, since latency can change with the setup.
    mEffect.initialDelay = static_cast<VstInt32>(mProcessor->getLatencySamples());
    return true;
}

// The factory's vendor is the fallback; a non-empty vendor on the matching class replaces it.
// Sub-categories and version come from the second factory interface, so without it neither is set
// here.
void Vst2Wrapper::ReadClassInfo(IPluginFactory* factory, const TUID classId)
{
    PFactoryInfo factoryInfo{};
    if (factory->getFactoryInfo(&factoryInfo) == kResultOk)
        mVendor = factoryInfo.vendor;
    IPluginFactory2* factory2 = nullptr;
    factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) != kResultOk || std::memcmp(info.cid, classId, sizeof(TUID)) != 0)
            continue;
        mEffectName = info.name;
        if (factory2 != nullptr)
        {
            PClassInfo2 info2{};
            if (factory2->getClassInfo2(i, &info2) == kResultOk)
            {
                if (info2.vendor[0] != 0)
                    mVendor = info2.vendor;
                // Sub-categories are one string with several entries, so a search is used:
                // "Instrument|Synth" counts as an instrument.
                mIsSynth = std::strstr(info2.subCategories, "Instrument") != nullptr;
                mEffect.version = VersionNumber(info2.version);
            }
        }
        break;
    }
    // The loop leaves by break, not return, so that this reference is given back on every normal
    // path.
    if (factory2 != nullptr)
        factory2->release();
}

// Builds the flat pin numbering of VST 2 from the component's buses. Input buses of 2 and 1
// channels give numInputs 3, with the first bus starting at pointer 0 and the second at pointer 2.
void Vst2Wrapper::ReadBuses()
{
    auto read = [&](Vst::BusDirection dir, std::vector<int32>& channels) {
        const int32 n = mComponent->getBusCount(Vst::kAudio, dir);
        for (int32 i = 0; i < n; ++i)
        {
            Vst::BusInfo info{};
            if (mComponent->getBusInfo(Vst::kAudio, dir, i, info) != kResultOk)
                continue;
            // Every bus the host sees as pins takes part in processing.
            mComponent->activateBus(Vst::kAudio, dir, i, true);
            // A negative channel count is taken as 0, which keeps the sums and offsets below from
            // running backwards.
            channels.push_back(std::max<int32>(info.channelCount, 0));
        }
    };
    read(Vst::kInput, mInputBusChannels);
    read(Vst::kOutput, mOutputBusChannels);
    const int32 events = mComponent->getBusCount(Vst::kEvent, Vst::kInput);
    for (int32 i = 0; i < events; ++i)
        mComponent->activateBus(Vst::kEvent, Vst::kInput, i, true);
    mHasEventInput = events > 0;

    int32 ins = 0, outs = 0;
    for (int32 c : mInputBusChannels)
        ins += c;
    for (int32 c : mOutputBusChannels)
        outs += c;
    mEffect.numInputs = ins;
    mEffect.numOutputs = outs;
    // These arrays get their final size before the buses take addresses inside them. ProcessBlock
    // later overwrites the entries in place; resizing either array would leave channelBuffers32
    // pointing at freed memory.
    mInputPointers.assign(static_cast<size_t>(ins), nullptr);
    mOutputPointers.assign(static_cast<size_t>(outs), nullptr);
    mInputBuses.assign(mInputBusChannels.size(), Vst::AudioBusBuffers{});
    mOutputBuses.assign(mOutputBusChannels.size(), Vst::AudioBusBuffers{});
    int32 at = 0;
    for (size_t b = 0; b < mInputBuses.size(); ++b)
    {
        mInputBuses[b].numChannels = mInputBusChannels[b];
        mInputBuses[b].channelBuffers32 = mInputPointers.data() + at;
        at += mInputBusChannels[b];
    }
    at = 0;
    for (size_t b = 0; b < mOutputBuses.size(); ++b)
    {
        mOutputBuses[b].numChannels = mOutputBusChannels[b];
        mOutputBuses[b].channelBuffers32 = mOutputPointers.data() + at;
        at += mOutputBusChannels[b];
    }
}

// Fixes the mapping between VST 2 parameter indexes and VST 3 ids. Indexes are dense: a parameter
// whose info cannot be read is left out and the next one takes its number.
void Vst2Wrapper::ReadParameters()
{
    const int32 n = mController != nullptr ? mController->getParameterCount() : 0;
    for (int32 i = 0; i < n; ++i)
    {
        Vst::ParameterInfo info{};
        if (mController->getParameterInfo(i, info) != kResultOk)
            continue;
        const int32 index = static_cast<int32>(mParamIds.size());
        mParamIds.push_back(info.id);
        mParamFlags.push_back(info.flags);
        // With a repeated id emplace keeps the first entry, so edits for that id are reported
        // under its lowest index.
        mParamIndex.emplace(info.id, index);
        // The first bypass parameter wins; the negative start value doubles as the mark for "none
        // found", which effSetBypass and CanDo test.
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0 && mBypassIndex < 0)
            mBypassIndex = index;
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0 && mProgramIndex < 0)
            mProgramIndex = index;
    }
    const size_t count = mParamIds.size();
    mValues.reset(new std::atomic<float>[count]);
    mProcessorDirty.reset(new std::atomic<bool>[count]);
    mControllerDirty.reset(new std::atomic<bool>[count]);
    for (size_t i = 0; i < count; ++i)
    {
        // No null check is needed for the controller: without one n is 0, count is 0 and the loop
        // does not run.
        mValues[i].store(static_cast<float>(mController->getParamNormalized(mParamIds[i])));
        mProcessorDirty[i].store(false);
        mControllerDirty[i].store(false);
    }
    mEffect.numParams = static_cast<VstInt32>(count);
}

// The first program list alone is offered to the host. Any failure leaves numPrograms at 0, which
// makes SetProgram and the name queries refuse all indexes.
void Vst2Wrapper::ReadPrograms()
{
    mEffect.numPrograms = 0;
    if (mUnitInfo == nullptr || mUnitInfo->getProgramListCount() <= 0)
        return;
    Vst::ProgramListInfo info{};
    if (mUnitInfo->getProgramListInfo(0, info) != kResultOk || info.programCount <= 0)
        return;
    mProgramListId = info.id;
    mEffect.numPrograms = info.programCount;
}

void Vst2Wrapper::InstallEditor()
{
    // A host that makes vendor-specific calls may host the effect without a
    // window: the editor is offered only when the controller can make one.
    if (Host(audioMasterCanDo, 0, 0, const_cast<char*>(kNksCanDo)) != 0)
    {
        // The probe view is made and released at once; the view the host will see is created later
        // by EnsureView. When the probe is skipped, a controller without a view shows up there,
        // and EditGetRect and EditOpen answer 0.
        IPlugView* probe = mController->createView(Vst::ViewType::kEditor);
        if (probe == nullptr)
            return;
        probe->release();
    }
    mHasEditor = true;
    mEffect.flags |= effFlagsHasEditor;
}

// Tears down in dependency order: the view, then processing, then the links back to this wrapper,
// then the component itself. The interface pointers are released last because the calls before
// still go through them.
Vst2Wrapper::~Vst2Wrapper()
{
    try
    {
        ReleaseView();
        if (mActive)
            Suspend();
        // The host record and callback are withdrawn from the controller first, since both stop
        // being valid once this object is gone.
        if (mHostLink != nullptr)
            mHostLink->SetVst2Host(nullptr, nullptr);
        if (mController != nullptr)
            mController->setComponentHandler(nullptr);
        // An exception from any of these calls ends the block, but the releases below still run.
        if (mInitialised)
            mComponent->terminate();
    }
    catch (...)
    {
    }
    if (mUnitInfo != nullptr)
        mUnitInfo->release();
    if (mMidiMapping != nullptr)
        mMidiMapping->release();
    if (mController != nullptr)
        mController->release();
    if (mProcessor != nullptr)
        mProcessor->release();
    if (mComponent != nullptr)
        mComponent->release();
    mEffect.magic = 0;
    mEffect.object = nullptr;
}

// Uses this wrapper's own record as the effect argument, so the host can tell which instance is
// calling.
VstIntPtr Vst2Wrapper::Host(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return mHost != nullptr ? mHost(&mEffect, opcode, index, value, ptr, opt) : 0;
}

// --- dispatcher ---

VstIntPtr Vst2Wrapper::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Exceptions from the component stop here and become the answer 0, because they must not
    // travel through the host's C callback.
    try
    {
        // Values the host set from its audio thread reach the controller
        // with the next call from another thread.
        if (std::this_thread::get_id() != mAudioThread.load(std::memory_order_relaxed))
            ApplyDeferredControllerValues();
        switch (opcode)
        {
        case effOpen:
            return 0;
        case effSetProgram:
            SetProgram(static_cast<int32>(value));
            return 0;
        case effGetProgram:
            return mCurrentProgram;
        case effGetProgramName:
        case effGetProgramNameIndexed:
        {
            const int32 program = opcode == effGetProgramName ? mCurrentProgram : index;
            if (ptr == nullptr)
                return 0;
            // The host's buffer is emptied first, so each later failure leaves a valid empty
            // string behind.
            static_cast<char*>(ptr)[0] = 0;
            if (mUnitInfo == nullptr || program < 0 || program >= mEffect.numPrograms)
                return 0;
            Vst::String128 name{};
            if (mUnitInfo->getProgramName(mProgramListId, program, name) != kResultOk)
                return 0;
            CopyText(ToUtf8(name), static_cast<char*>(ptr), kVstMaxProgNameLen);
            return 1;
        }
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName:
            return ParameterText(opcode, index, static_cast<char*>(ptr));
        case effSetSampleRate:
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // rates.
            if (!(opt > 0.0f))
                return 0;
            // The rate reaches the processor through setupProcessing, which Resume calls and skips
            // while active. A running effect is therefore suspended, given the new rate and
            // resumed; an inactive one just remembers it.
            if (mActive)
            {
                Suspend();
                mSampleRate = opt;
                Resume();
            }
            mSampleRate = opt;
            return 1;
        case effSetBlockSize:
            // Zero must not get through: the processing loops advance by mBlockSize and would not
            // move forward.
            if (value <= 0)
                return 0;
            if (mActive)
            {
                Suspend();
                mBlockSize = static_cast<int32>(value);
                Resume();
            }
            mBlockSize = static_cast<int32>(value);
            return 1;
        case effMainsChanged:
            if (value != 0)
                Resume();
            else
                Suspend();
            return 0;
        case effEditGetRect:
            return EditGetRect(static_cast<ERect**>(ptr));
        case effEditOpen:
            return EditOpen(ptr);
        case effEditClose:
            return EditClose();
        case effEditIdle:
        case effIdle:
            RunLoopPass();
            return 0;
        case effEditKeyDown:
        case effEditKeyUp:
        {
            if (mView == nullptr || !mViewAttached)
                return 0;
            // The host passes the character in index, the key code in value and the modifiers in
            // the float argument. Going through unsigned char keeps characters above 127 from
            // turning negative.
            const char16 key = static_cast<char16>(static_cast<unsigned char>(index));
            const int16 modifiers = static_cast<int16>(opt);
            const tresult r = opcode == effEditKeyDown ? mView->onKeyDown(key, static_cast<int16>(value), modifiers)
                                                       : mView->onKeyUp(key, static_cast<int16>(value), modifiers);
            return r == kResultTrue ? 1 : 0;
        }
        case effGetChunk:
            return GetChunk(static_cast<void**>(ptr));
        case effSetChunk:
            return SetChunk(ptr, value);
        case effProcessEvents:
            TakeHostEvents(static_cast<const VstEvents*>(ptr));
            return 1;
        case effCanBeAutomated:
            if (index < 0 || index >= mEffect.numParams)
                return 0;
            return (mParamFlags[static_cast<size_t>(index)] & Vst::ParameterInfo::kCanAutomate) != 0 ? 1 : 0;
        case effString2Parameter:
        {
            if (index < 0 || index >= mEffect.numParams || mController == nullptr)
                return 0;
            // A null text is the host asking whether the conversion is supported at all, so the
            // answer is yes and nothing is changed.
            if (ptr == nullptr)
                return 1;
            Vst::String128 text{};
            ToString128(static_cast<const char*>(ptr), text);
            Vst::ParamValue normalized = 0.0;
            if (mController->getParamValueByString(mParamIds[static_cast<size_t>(index)], text, normalized) !=
                kResultOk)
                return 0;
            // Using SetParameter gives typed values the same path as host automation: clamped,
            // queued for the processor and passed to the controller.
            SetParameter(index, static_cast<float>(normalized));
            return 1;
        }
        case effGetInputProperties:
        case effGetOutputProperties:
            return PinProperties(opcode == effGetInputProperties, index, static_cast<VstPinProperties*>(ptr));
        case effGetPlugCategory:
            return mIsSynth ? kPlugCategSynth : kPlugCategEffect;
        case effSetBypass:
            if (mBypassIndex < 0)
                return 0;
            SetParameter(mBypassIndex, value != 0 ? 1.0f : 0.0f);
            return 1;
        case effGetEffectName:
            CopyText(mEffectName, static_cast<char*>(ptr), kVstMaxEffectNameLen);
            return ptr != nullptr ? 1 : 0;
        case effGetVendorString:
            CopyText(mVendor, static_cast<char*>(ptr), kVstMaxVendorStrLen);
            return ptr != nullptr ? 1 : 0;
        case effGetProductString:
            CopyText(mEffectName, static_cast<char*>(ptr), kVstMaxProductStrLen);
            return ptr != nullptr ? 1 : 0;
        case effGetVendorVersion:
            return mEffect.version;
        case effVendorSpecific:
            return mHostLink != nullptr ? mHostLink->OnVst2VendorSpecific(index, value, ptr, opt) : 0;
        case effCanDo:
            return ptr != nullptr ? CanDo(static_cast<const char*>(ptr)) : 0;
        case effGetTailSize:
        {
            // Very long tails are capped to the signed 32-bit maximum, so an infinite tail, the
            // largest uint32, arrives as 0x7FFFFFFF. A tail of 48000 samples passes unchanged.
            const uint32 tail = mProcessor->getTailSamples();
            // VST 2 reads 0 as "the default tail" and 1 as "no tail".
            return tail == Vst::kNoTail ? 1 : static_cast<VstIntPtr>(std::min<uint32>(tail, 0x7FFFFFFF));
        }
        case effGetVstVersion:
            return kVstVersion;
        case effSetProcessPrecision:
            return value == kVstProcessPrecision32 ? 1 : 0;
        case effGetNumMidiInputChannels:
            // The 16 matches the channel count that BuildMidiMap covers.
            return mHasEventInput ? 16 : 0;
        case effGetNumMidiOutputChannels:
            return 0;
        case effStartProcess:
        case effStopProcess:
            return 1;
        default:
            return 0;
        }
    }
    catch (...)
    {
        return 0;
    }
}

// The answers follow the VST 2 convention: 1 for yes, -1 for no, and 0 for a question the wrapper
// does not know.
VstIntPtr Vst2Wrapper::CanDo(const char* text) const
{
    const std::string what(text);
    if (what == "receiveVstEvents" || what == "receiveVstMidiEvent")
        return mHasEventInput ? 1 : -1;
    if (what == "receiveVstTimeInfo")
        return 1;
    if (what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "offline" || what == "midiProgramNames")
        return -1;
    if (what == "bypass")
        return mBypassIndex >= 0 ? 1 : -1;
    return 0;
}

// Walks the buses to turn a flat pin index into a bus and a channel. With buses of 2 and 1
// channels, index 2 passes the first bus, first becomes 2, and the pin is channel 0 of the second
// bus, labelled with that bus's name and "1". A bus with no channels matches no index.
VstIntPtr Vst2Wrapper::PinProperties(bool input, VstInt32 index, VstPinProperties* props) const
{
    const auto& buses = input ? mInputBusChannels : mOutputBusChannels;
    if (props == nullptr || index < 0)
        return 0;
    int32 first = 0;
    for (size_t b = 0; b < buses.size(); ++b)
    {
        const int32 channels = buses[b];
        if (index < first + channels)
        {
            std::memset(props, 0, sizeof(VstPinProperties));
            Vst::BusInfo info{};
            std::string name = input ? "Input" : "Output";
            if (mComponent->getBusInfo(Vst::kAudio, input ? Vst::kInput : Vst::kOutput, static_cast<int32>(b), info) ==
                kResultOk)
                name = ToUtf8(info.name);
            const int32 channel = index - first;
            const std::string label = name + " " + std::to_string(channel + 1);
            CopyText(label, props->label, kVstMaxLabelLen);
            CopyText(label, props->shortLabel, kVstMaxShortLabelLen);
            props->flags = kVstPinIsActive;
            // A stereo pair is announced on its first channel.
            if (channels == 2 && channel == 0)
                props->flags |= kVstPinIsStereo;
            return 1;
        }
        first += channels;
    }
    // An index past the last pin ends here.
    return 0;
}

// --- parameters ---

int32 Vst2Wrapper::IndexOf(Vst::ParamID id) const
{
    const auto it = mParamIndex.find(id);
    return it != mParamIndex.end() ? it->second : -1;
}

// Value first, then the parameter's flag, then the summary flag: ProcessBlock looks at them in the
// opposite order, so a raised flag stands for a value that is already stored.
void Vst2Wrapper::QueueForProcessor(int32 index, double value)
{
    mValues[static_cast<size_t>(index)].store(static_cast<float>(value), std::memory_order_relaxed);
    mProcessorDirty[static_cast<size_t>(index)].store(true, std::memory_order_release);
    mAnyProcessorDirty.store(true, std::memory_order_release);
}

void Vst2Wrapper::SetParameter(VstInt32 index, float value)
{
    // Infinity and NaN are dropped here; finite values outside 0 to 1 are clamped below, so 1.5
    // becomes 1.0.
    if (index < 0 || index >= mEffect.numParams || !std::isfinite(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    QueueForProcessor(index, value);
    const size_t i = static_cast<size_t>(index);
    if (mController == nullptr)
        return;
    if (std::this_thread::get_id() == mAudioThread.load(std::memory_order_relaxed))
    {
        // The controller is not called from the audio thread: it takes the
        // value at the next idle call.
        mControllerDirty[i].store(true, std::memory_order_release);
        mAnyControllerDirty.store(true, std::memory_order_release);
        return;
    }
    // This call brings a newer value than any still waiting, so the deferred delivery is
    // cancelled; otherwise the next idle call would repeat it.
    mControllerDirty[i].store(false, std::memory_order_relaxed);
    const Vst::ParamID id = mParamIds[i];
    // The former mark is put back at the end, which keeps nested calls right when the controller
    // triggers another parameter change from inside setParamNormalized.
    const Vst::ParamID previous = tSettingFromHost;
    tSettingFromHost = id;
    try
    {
        // The exception is swallowed below so that the mark is restored in every case. A mark left
        // behind would make performEdit ignore real edits of this parameter on this thread.
        mController->setParamNormalized(id, value);
    }
    catch (...)
    {
    }
    tSettingFromHost = previous;
}

float Vst2Wrapper::GetParameter(VstInt32 index)
{
    if (index < 0 || index >= mEffect.numParams)
        return 0.0f;
    const size_t i = static_cast<size_t>(index);
    // The stored copy answers in three cases: there is no controller, the controller has not yet
    // received the latest value, or the caller is the audio thread, from which the controller is
    // not called.
    if (mController == nullptr || mControllerDirty[i].load(std::memory_order_acquire) ||
        std::this_thread::get_id() == mAudioThread.load(std::memory_order_relaxed))
        return mValues[i].load(std::memory_order_relaxed);
    return static_cast<float>(mController->getParamNormalized(mParamIds[i]));
}

void Vst2Wrapper::ApplyDeferredControllerValues()
{
    // The summary flag is cleared before the sweep. A value deferred during the sweep raises it
    // again, which costs at most one extra pass and loses nothing.
    if (mController == nullptr || !mAnyControllerDirty.exchange(false, std::memory_order_acq_rel))
        return;
    for (size_t i = 0; i < mParamIds.size(); ++i)
    {
        if (!mControllerDirty[i].exchange(false, std::memory_order_acq_rel))
            continue;
        const Vst::ParamID previous = tSettingFromHost;
        // The controller may echo this change through performEdit, which must see the mark to keep
        // it from going back to the host as a new edit.
        tSettingFromHost = mParamIds[i];
        mController->setParamNormalized(mParamIds[i], mValues[i].load(std::memory_order_relaxed));
        tSettingFromHost = previous;
    }
}

VstIntPtr Vst2Wrapper::ParameterText(VstInt32 opcode, VstInt32 index, char* text)
{
    if (text == nullptr)
        return 0;
    text[0] = 0;
    if (index < 0 || index >= mEffect.numParams || mController == nullptr)
        return 0;
    const Vst::ParamID id = mParamIds[static_cast<size_t>(index)];
    std::string out;
    if (opcode == effGetParamDisplay)
    {
        Vst::String128 display{};
        if (mController->getParamStringByValue(id, GetParameter(index), display) != kResultOk)
            return 0;
        out = ToUtf8(display);
    }
    else
    {
        Vst::ParameterInfo info{};
        // The index is also used as the controller's own position, so the id is compared. If that
        // position now describes another parameter, the host gets an empty text and not a wrong
        // name.
        if (mController->getParameterInfo(index, info) != kResultOk || info.id != id)
            return 0;
        out = opcode == effGetParamName ? ToUtf8(info.title) : ToUtf8(info.units);
    }
    CopyText(out, text, kVstExtMaxParamStrLen);
    return 1;
}

void Vst2Wrapper::SetProgram(int32 program)
{
    if (program < 0 || program >= mEffect.numPrograms)
        return;
    mCurrentProgram = program;
    if (mProgramIndex >= 0)
    {
        // Maps the program number onto the 0 to 1 range: program 2 of 5 gives 2 / 4 = 0.5. A
        // single program gives 0.0, which avoids dividing by zero.
        const double normalized =
            mEffect.numPrograms > 1 ? static_cast<double>(program) / (mEffect.numPrograms - 1) : 0.0;
        SetParameter(mProgramIndex, static_cast<float>(normalized));
    }
}

// --- chunks ---

VstIntPtr Vst2Wrapper::GetChunk(void** data)
{
    // The chunk holds the component's whole state. The host gets a pointer into mChunk, which
    // stays owned by the wrapper and is valid until the next successful call here or the end of
    // the effect.
    if (data == nullptr)
        return 0;
    *data = nullptr;
    MemoryStream stream;
    if (mComponent->getState(&stream) != kResultOk)
        return 0;
    const TSize size = stream.getSize();
    if (size <= 0 || size > 0x7FFFFFFF)
        return 0;
    mChunk.assign(reinterpret_cast<const uint8_t*>(stream.getData()),
                  reinterpret_cast<const uint8_t*>(stream.getData()) + size);
    *data = mChunk.data();
    return static_cast<VstIntPtr>(mChunk.size());
}

VstIntPtr Vst2Wrapper::SetChunk(const void* data, VstIntPtr size)
{
    if (data == nullptr || size <= 0 || size > 0x7FFFFFFF)
        return 0;
    // The stream reads the host's memory in place; it never writes into it.
    MemoryStream stream(const_cast<void*>(data), static_cast<TSize>(size));
    if (mComponent->setState(&stream) != kResultOk)
        return 0;
    // The values the host reads back are the restored ones.
    for (size_t i = 0; i < mParamIds.size(); ++i)
    {
        // Values deferred before the restore are discarded, or the next idle call would write them
        // over the restored state. Without a controller the id list is empty, so the pointer is
        // not used.
        mControllerDirty[i].store(false, std::memory_order_relaxed);
        mValues[i].store(static_cast<float>(mController->getParamNormalized(mParamIds[i])),
                         std::memory_order_relaxed);
    }
    return 1;
}

// --- processing ---

void Vst2Wrapper::Resume()
{
    // Setup has to come before activation, so this runs in a fixed order: setupProcessing,
    // buffers, setActive, setProcessing. If the processor refuses the setup, the effect stays
    // inactive and ProcessReplacing writes silence.
    if (mActive)
        return;
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, mBlockSize, mSampleRate};
    if (mProcessor->setupProcessing(setup) != kResultOk)
        return;
    BuildMidiMap();
    // Scratch output for ProcessAccumulating is allocated here, away from the audio call. The
    // pointers are collected afterwards because assign may move the channels.
    mScratch.assign(static_cast<size_t>(mEffect.numOutputs), std::vector<float>(static_cast<size_t>(mBlockSize)));
    mScratchPointers.clear();
    for (auto& channel : mScratch)
        mScratchPointers.push_back(channel.data());
    mComponent->setActive(true);
    mProcessor->setProcessing(true);
    mActive = true;
    // The processor may know its latency only once it has the sample rate and block size.
    mEffect.initialDelay = static_cast<VstInt32>(mProcessor->getLatencySamples());
}

void Vst2Wrapper::Suspend()
{
    if (!mActive)
        return;
    // The mirror image of Resume: processing stops before the component is deactivated.
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mActive = false;
}

void Vst2Wrapper::BuildMidiMap()
{
    // A flat table with one row of kMidiControllers entries per channel lets ProcessBlock find a
    // parameter without calling the controller. Entries without an assignment stay kNoParamId, and
    // bus 0 alone is asked.
    mMidiMap.assign(static_cast<size_t>(16 * kMidiControllers), Vst::kNoParamId);
    if (mMidiMapping == nullptr)
        return;
    for (int16 channel = 0; channel < 16; ++channel)
        for (int32 ctrl = 0; ctrl < kMidiControllers; ++ctrl)
        {
            Vst::ParamID id = Vst::kNoParamId;
            if (mMidiMapping->getMidiControllerAssignment(0, channel, static_cast<Vst::CtrlNumber>(ctrl), id) ==
                kResultTrue)
                mMidiMap[static_cast<size_t>(channel * kMidiControllers + ctrl)] = id;
        }
}

void Vst2Wrapper::TakeHostEvents(const VstEvents* events)
{
    // The events stay valid until the next processReplacing returns.
    mHostEvents = events;
}

void Vst2Wrapper::FillProcessContext()
{
    // Starting from an empty context each time keeps values from an earlier block from surviving
    // when the host no longer reports them.
    mContext = Vst::ProcessContext{};
    mContext.sampleRate = mSampleRate;
    const VstInt32 wanted = kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
    const auto* info = reinterpret_cast<const VstTimeInfo*>(Host(audioMasterGetTime, 0, wanted));
    // Without time info the context carries the sample rate and no state flags, so the processor
    // can tell that tempo and position are unknown.
    if (info == nullptr)
        return;
    using PC = Vst::ProcessContext;
    mContext.projectTimeSamples = static_cast<Vst::TSamples>(info->samplePos);
    if ((info->flags & kVstTransportPlaying) != 0)
        mContext.state |= PC::kPlaying;
    if ((info->flags & kVstTransportRecording) != 0)
        mContext.state |= PC::kRecording;
    if ((info->flags & kVstTransportCycleActive) != 0)
        mContext.state |= PC::kCycleActive;
    // The mask in the request is a wish; the flags in the reply say what the host filled in. Each
    // value is copied together with its own valid bit, so unreported fields are not announced as
    // valid.
    if ((info->flags & kVstPpqPosValid) != 0)
    {
        mContext.projectTimeMusic = info->ppqPos;
        mContext.state |= PC::kProjectTimeMusicValid;
    }
    if ((info->flags & kVstTempoValid) != 0)
    {
        mContext.tempo = info->tempo;
        mContext.state |= PC::kTempoValid;
    }
    if ((info->flags & kVstBarsValid) != 0)
    {
        mContext.barPositionMusic = info->barStartPos;
        mContext.state |= PC::kBarPositionValid;
    }
    if ((info->flags & kVstCyclePosValid) != 0)
    {
        mContext.cycleStartMusic = info->cycleStartPos;
        mContext.cycleEndMusic = info->cycleEndPos;
        mContext.state |= PC::kCycleValid;
    }
    if ((info->flags & kVstTimeSigValid) != 0)
    {
        mContext.timeSigNumerator = info->timeSigNumerator;
        mContext.timeSigDenominator = info->timeSigDenominator;
        mContext.state |= PC::kTimeSigValid;
    }
}

void Vst2Wrapper::ProcessBlock(float** inputs, float** outputs, int32 offset, int32 frames, int32 hostFrames,
                               const VstEvents* events)
{
    // Each slice gets pointers moved on by offset. Missing host channels are handed on as null.
    // The bus structures already point into these arrays and need no update.
    for (size_t c = 0; c < mInputPointers.size(); ++c)
        mInputPointers[c] = inputs != nullptr && inputs[c] != nullptr ? inputs[c] + offset : nullptr;
    for (size_t c = 0; c < mOutputPointers.size(); ++c)
        mOutputPointers[c] = outputs != nullptr && outputs[c] != nullptr ? outputs[c] + offset : nullptr;
    for (auto& bus : mInputBuses)
        bus.silenceFlags = 0;
    for (auto& bus : mOutputBuses)
        bus.silenceFlags = 0;

    // The lists are reused from slice to slice and must be emptied, or earlier events and changes
    // would be played again.
    mEvents.clear();
    mInputChanges.clear();
    mOutputChanges.clear();

    // Host and editor parameter changes since the last block, at its start.
    if (mAnyProcessorDirty.exchange(false, std::memory_order_acq_rel))
    {
        for (size_t i = 0; i < mParamIds.size(); ++i)
        {
            if (!mProcessorDirty[i].load(std::memory_order_acquire))
                continue;
            int32 at = 0;
            Vst::IParamValueQueue* queue = mInputChanges.addParameterData(mParamIds[i], at);
            if (queue == nullptr)
            {
                // The pool is full: the rest goes with the next block.
                mAnyProcessorDirty.store(true, std::memory_order_release);
                break;
            }
            // The flag is lowered before the value is read. A change that raises it after this
            // line is picked up with the next block, even if its value was already sent with this
            // one.
            mProcessorDirty[i].store(false, std::memory_order_release);
            queue->addPoint(0, mValues[i].load(std::memory_order_relaxed), at);
        }
    }

    // MIDI of this slice of the host block.
    if (events != nullptr)
    {
        for (VstInt32 k = 0; k < events->numEvents; ++k)
        {
            const VstEvent* ev = events->events[k];
            if (ev == nullptr)
                continue;
            // Events outside the host block play at its first or last frame.
            const int32 position = std::clamp(ev->deltaFrames, 0, hostFrames - 1);
            if (position < offset || position >= offset + frames)
                continue;
            const int32 at = position - offset;
            Vst::Event e{};
            e.busIndex = 0;
            e.sampleOffset = at;
            if (ev->type == kVstSysExType)
            {
                const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(ev);
                if (sysex->sysexDump == nullptr || sysex->dumpBytes <= 0)
                    continue;
                e.type = Vst::Event::kDataEvent;
                e.data.type = Vst::DataEvent::kMidiSysEx;
                e.data.size = static_cast<uint32>(sysex->dumpBytes);
                // The event refers to the host's own bytes, so the dump must stay in place until
                // process has returned.
                e.data.bytes = reinterpret_cast<const uint8*>(sysex->sysexDump);
                mEvents.addEvent(e);
                continue;
            }
            if (ev->type != kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(ev);
            // The high four bits of the first byte give the message kind and the low four the
            // channel. Data bytes are masked to 7 bits, which keeps pitches and controller numbers
            // within 0 to 127.
            const uint8 status = static_cast<uint8>(midi->midiData[0]) & 0xF0;
            const int16 channel = static_cast<int16>(static_cast<uint8>(midi->midiData[0]) & 0x0F);
            const uint8 d1 = static_cast<uint8>(midi->midiData[1]) & 0x7F;
            const uint8 d2 = static_cast<uint8>(midi->midiData[2]) & 0x7F;
            // Controllers reach the processor as parameter changes at their exact sample offset,
            // and ones without an assigned parameter are dropped. The map is empty until Resume
            // has built it.
            auto controller = [&](int32 ctrl, double value) {
                if (mMidiMap.empty())
                    return;
                const Vst::ParamID id = mMidiMap[static_cast<size_t>(channel * kMidiControllers + ctrl)];
                if (id == Vst::kNoParamId)
                    return;
                int32 index = 0;
                if (Vst::IParamValueQueue* queue = mInputChanges.addParameterData(id, index))
                    queue->addPoint(at, value, index);
            };
            switch (status)
            {
            case 0x90:
                // By MIDI convention a note-on with velocity 0 is a note-off. It falls through to
                // that case, where the status test gives it release velocity 0.
                if (d2 != 0)
                {
                    e.type = Vst::Event::kNoteOnEvent;
                    e.noteOn.channel = channel;
                    e.noteOn.pitch = d1;
                    e.noteOn.velocity = d2 / 127.0f;
                    // An id of -1 means the host tracks no note ids, so notes are matched by
                    // channel and pitch.
                    e.noteOn.noteId = -1;
                    e.noteOn.tuning = midi->detune;
                    mEvents.addEvent(e);
                    break;
                }
                [[fallthrough]];
            case 0x80:
                e.type = Vst::Event::kNoteOffEvent;
                e.noteOff.channel = channel;
                e.noteOff.pitch = d1;
                e.noteOff.velocity = status == 0x80 ? d2 / 127.0f : 0.0f;
                e.noteOff.noteId = -1;
                mEvents.addEvent(e);
                break;
            case 0xA0:
                e.type = Vst::Event::kPolyPressureEvent;
                e.polyPressure.channel = channel;
                e.polyPressure.pitch = d1;
                e.polyPressure.pressure = d2 / 127.0f;
                e.polyPressure.noteId = -1;
                mEvents.addEvent(e);
                break;
            case 0xB0:
                controller(d1, d2 / 127.0);
                break;
            case 0xD0:
                controller(Vst::kAfterTouch, d1 / 127.0);
                break;
            case 0xE0:
                // The two 7-bit halves form a 14-bit number: the centre, d2 = 64 and d1 = 0, is
                // 8192 and gives about 0.50003, and the maximum 16383 gives exactly 1.0.
                controller(Vst::kPitchBend, ((d2 << 7) | d1) / 16383.0);
                break;
            default:
                break;
            }
        }
    }

    mData.numSamples = frames;
    mProcessor->process(mData);
}

void Vst2Wrapper::ProcessReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    // Remembered first, because SetParameter, GetParameter and Dispatch compare against it to keep
    // controller calls off this thread.
    mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const VstEvents* events = mHostEvents;
    // The pointer is taken and cleared before any early return, so a batch of events is used at
    // most once and does not outlive the host's buffer.
    mHostEvents = nullptr;
    if (frames <= 0)
        return;
    if (!mActive)
    {
        // An inactive effect clears its outputs, as the host would otherwise play whatever the
        // buffers held before.
        for (int32 c = 0; c < mEffect.numOutputs; ++c)
            if (outputs != nullptr && outputs[c] != nullptr)
                std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    FillProcessContext();
    mData.processMode = Vst::kRealtime;
    mData.symbolicSampleSize = Vst::kSample32;
    mData.numInputs = static_cast<int32>(mInputBuses.size());
    mData.numOutputs = static_cast<int32>(mOutputBuses.size());
    mData.inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
    mData.outputs = mOutputBuses.empty() ? nullptr : mOutputBuses.data();
    mData.inputEvents = &mEvents;
    // No output event list is supplied, matching the answer in CanDo that the effect sends no
    // events.
    mData.outputEvents = nullptr;
    mData.inputParameterChanges = &mInputChanges;
    mData.outputParameterChanges = &mOutputChanges;
    mData.processContext = &mContext;
    // Blocks longer than announced are processed in slices of the announced size.
    for (int32 offset = 0; offset < frames; offset += mBlockSize)
    {
        const int32 n = std::min(mBlockSize, frames - offset);
        try
        {
            ProcessBlock(inputs, outputs, offset, n, frames, events);
        }
        catch (...)
        {
            // A failing slice is silenced over its own range alone; slices already rendered are
            // kept and the loop carries on with the next.
            for (int32 c = 0; c < mEffect.numOutputs; ++c)
                if (outputs != nullptr && outputs[c] != nullptr)
                    std::memset(outputs[c] + offset, 0, sizeof(float) * static_cast<size_t>(n));
        }
        // The sample position has to move with the slices, or each one would claim to start where
        // the host block starts.
        mContext.projectTimeSamples += n;
    }
}

// Serves the older VST 2 call that adds to the output instead of replacing it: each piece is
// rendered into scratch and then mixed in. Without scratch from a successful Resume, an effect
// with outputs adds nothing.
void Vst2Wrapper::ProcessAccumulating(float** inputs, float** outputs, VstInt32 frames)
{
    if (frames <= 0 || outputs == nullptr || mScratchPointers.size() != static_cast<size_t>(mEffect.numOutputs))
        return;
    // Resume gives each scratch channel mBlockSize samples, so the host block is cut to pieces of
    // that size.
    for (int32 offset = 0; offset < frames; offset += mBlockSize)
    {
        const int32 n = std::min(mBlockSize, frames - offset);
        float* in[64] = {};
        const int32 ins = std::min<int32>(mEffect.numInputs, 64);
        for (int32 c = 0; c < ins; ++c)
            in[c] = inputs != nullptr && inputs[c] != nullptr ? inputs[c] + offset : nullptr;
        ProcessReplacing(in, mScratchPointers.data(), n);
        for (int32 c = 0; c < mEffect.numOutputs; ++c)
            if (outputs[c] != nullptr)
                for (int32 i = 0; i < n; ++i)
                    outputs[c][offset + i] += mScratch[static_cast<size_t>(c)][static_cast<size_t>(i)];
    }
}

// --- editor ---

IPlugView* Vst2Wrapper::EnsureView()
{
    // The view is created on first need and kept, so a size query before opening and the opening
    // itself use the same view.
    if (mView == nullptr && mController != nullptr && mHasEditor)
        mView = mController->createView(Vst::ViewType::kEditor);
    return mView;
}

void Vst2Wrapper::ReleaseView()
{
    if (mView == nullptr)
        return;
    // Only an attached view may be told it was removed. The frame is then taken away before the
    // release, in case someone else still holds a reference to the view.
    if (mViewAttached)
        mView->removed();
    mView->setFrame(nullptr);
    mViewAttached = false;
    mView->release();
    mView = nullptr;
}

VstIntPtr Vst2Wrapper::EditGetRect(ERect** rect)
{
    if (rect == nullptr)
        return 0;
    *rect = nullptr;
    IPlugView* view = EnsureView();
    if (view == nullptr)
        return 0;
    ViewRect size{};
    if (view->getSize(&size) != kResultOk)
        return 0;
    mRect.top = 0;
    mRect.left = 0;
    // ERect has 16-bit fields, so sizes are limited to 32767; a plain cast could turn a larger
    // size negative. The rectangle is a member because the host reads it after this call returns.
    mRect.bottom = static_cast<int16>(std::clamp<int32>(size.getHeight(), 0, 0x7FFF));
    mRect.right = static_cast<int16>(std::clamp<int32>(size.getWidth(), 0, 0x7FFF));
    *rect = &mRect;
    return 1;
}

VstIntPtr Vst2Wrapper::EditOpen(void* parent)
{
    if (parent == nullptr)
        return 0;
    // Opening twice without a close would attach the same view to a second parent, so the old one
    // is closed first.
    if (mViewAttached)
        EditClose();
    IPlugView* view = EnsureView();
    if (view == nullptr)
        return 0;
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        ReleaseView();
        return 0;
    }
    // The frame has to be set before attaching: through it a view can find the run loop and
    // register its timers and descriptors while it is being attached.
    view->setFrame(this);
    if (view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        // A view that failed to attach is dropped, so the next attempt starts with a new one.
        ReleaseView();
        return 0;
    }
    mViewAttached = true;
    return 1;
}

VstIntPtr Vst2Wrapper::EditClose()
{
    const bool wasOpen = mViewAttached;
    // The view goes first and can still unregister its handlers itself. Whatever is left is then
    // cleared, because the lists hold plain pointers that may lead into the released view.
    ReleaseView();
    mTimers.clear();
    mFdHandlers.clear();
    return wasOpen ? 1 : 0;
}

tresult Vst2Wrapper::resizeView(IPlugView* view, ViewRect* newSize)
{
    // Requests from any view but the current one are refused.
    if (view == nullptr || newSize == nullptr || view != mView)
        return kInvalidArgument;
    // The host's window is resized first. If the host declines, the view is not told of a new size
    // and keeps its old one.
    if (Host(audioMasterSizeWindow, newSize->getWidth(), newSize->getHeight()) == 0)
        return kResultFalse;
    return view->onSize(newSize);
}

// --- run loop ---

tresult Vst2Wrapper::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    // The handler is stored without taking a reference, so it must stay alive until it is
    // unregistered or the editor closes. One handler may watch several descriptors; unregistering
    // it removes them all.
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    mFdHandlers.push_back({handler, fd});
    return kResultTrue;
}

tresult Vst2Wrapper::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const auto before = mFdHandlers.size();
    std::erase_if(mFdHandlers, [&](const FdHandler& h) { return h.handler == handler; });
    return mFdHandlers.size() != before ? kResultTrue : kResultFalse;
}

tresult Vst2Wrapper::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // A zero interval would be due on every pass and is refused.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    const std::chrono::milliseconds interval(milliseconds);
    mTimers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultTrue;
}

tresult Vst2Wrapper::unregisterTimer(Linux::ITimerHandler* handler)
{
    const auto before = mTimers.size();
    std::erase_if(mTimers, [&](const Timer& t) { return t.handler == handler; });
    return mTimers.size() != before ? kResultTrue : kResultFalse;
}

void Vst2Wrapper::RunLoopPass()
{
    // Handlers may unregister themselves or others while called: work on
    // copies and check that each one is still registered before calling it.
    if (!mFdHandlers.empty())
    {
        std::vector<pollfd> fds;
        for (const auto& h : mFdHandlers)
            fds.push_back({h.fd, POLLIN, 0});
        // A timeout of 0 makes poll return at once, so the host's idle call is not held up.
        if (::poll(fds.data(), fds.size(), 0) > 0)
        {
            // The copy is taken before any handler runs, so its entries still line up one to one
            // with fds.
            const auto handlers = mFdHandlers;
            for (size_t i = 0; i < fds.size(); ++i)
            {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const bool registered = std::any_of(mFdHandlers.begin(), mFdHandlers.end(), [&](const FdHandler& h) {
                    return h.handler == handlers[i].handler && h.fd == handlers[i].fd;
                });
                if (registered)
                    handlers[i].handler->onFDIsSet(handlers[i].fd);
            }
        }
    }
    const auto now = std::chrono::steady_clock::now();
    std::vector<Linux::ITimerHandler*> due;
    for (auto& t : mTimers)
        if (t.due <= now)
        {
            due.push_back(t.handler);
            // The next due time counts from now, not from the missed time. A 16 ms timer reached
            // 50 ms late fires once and is next due 16 ms from this pass, with no burst to catch
            // up.
            t.due = now + t.interval;
        }
    for (Linux::ITimerHandler* handler : due)
    {
        const bool registered =
            std::any_of(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
        if (registered)
            handler->onTimer();
    }
}

// --- host face towards the wrapped effect ---

tresult Vst2Wrapper::queryInterface(const TUID iid, void** obj)
{
    // Each interface needs its own cast because the bases sit at different addresses, and FUnknown
    // is answered through IHostApplication to give one fixed identity. No reference is added here:
    // the wrapper lives until effClose, not by a count.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid))
        *obj = static_cast<Vst::IHostApplication*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid))
        *obj = static_cast<Vst::IComponentHandler*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
        *obj = static_cast<IPlugFrame*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        *obj = static_cast<Linux::IRunLoop*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

tresult Vst2Wrapper::getName(Vst::String128 name)
{
    ToString128(kHostName, name);
    return kResultOk;
}

tresult Vst2Wrapper::createInstance(TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

tresult Vst2Wrapper::beginEdit(Vst::ParamID id)
{
    // Edits arrive with VST 3 ids while the host knows indexes. An id missing from the table is
    // refused, here and in the two methods below.
    const int32 index = IndexOf(id);
    if (index < 0)
        return kInvalidArgument;
    Host(audioMasterBeginEdit, index);
    return kResultOk;
}

tresult Vst2Wrapper::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized)
{
    const int32 index = IndexOf(id);
    if (index < 0)
        return kInvalidArgument;
    // This is the controller echoing a value the host has just set. Sending it on would queue it
    // twice and have the host record its own automation again. The mark is per thread, so edits
    // made on another thread still pass.
    if (id == tSettingFromHost)
        return kResultOk;
    // The processor hears the change as it would from a VST 3 host; the host
    // records it as automation.
    QueueForProcessor(index, valueNormalized);
    Host(audioMasterAutomate, index, 0, nullptr, static_cast<float>(valueNormalized));
    return kResultOk;
}

tresult Vst2Wrapper::endEdit(Vst::ParamID id)
{
    const int32 index = IndexOf(id);
    if (index < 0)
        return kInvalidArgument;
    Host(audioMasterEndEdit, index);
    return kResultOk;
}

tresult Vst2Wrapper::restartComponent(int32 flags)
{
    // While inactive the map can wait, since Resume builds it anyway.
    if ((flags & Vst::kMidiCCAssignmentChanged) != 0 && mActive)
        BuildMidiMap();
    if ((flags & Vst::kLatencyChanged) != 0)
    {
        // The field is updated before the host is notified, because the host reads the delay from
        // the record in response.
        mEffect.initialDelay = static_cast<VstInt32>(mProcessor->getLatencySamples());
        Host(audioMasterIOChanged);
    }
    if ((flags & (Vst::kParamValuesChanged | Vst::kParamTitlesChanged)) != 0)
        UpdateDisplay();
    return kResultOk;
}

void Vst2Wrapper::UpdateDisplay()
{
    // Live refreshes its view of the parameters only when it sees an edit:
    // parameter 0 is sent away from and back to its value in one gesture.
    if (mController != nullptr && mHostProduct.find("Live") != std::string::npos)
    {
        const Vst::ParamValue x = mController->getParamNormalized(0);
        // With x = 0.25 the host sees 0.75 and then 0.25. Both calls also queue for the processor,
        // but just the latest value is stored there, so if no block runs in between it receives
        // 0.25 alone.
        beginEdit(0);
        performEdit(0, 1.0 - x);
        performEdit(0, x);
        endEdit(0);
    }
    Host(audioMasterUpdateDisplay);
}

} // namespace Korvane::vst3support
