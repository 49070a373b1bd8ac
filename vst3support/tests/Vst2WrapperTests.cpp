// The VST 2 wrapper driven as a VST 2 host drives it, over a small
// single-component effect that records what reaches it.
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/source/fstreamer.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/vstparameters.h"
#include "vst3support/PluginFactory.h"
#include "vst3support/SingleComponentEffect.h"
#include "vst3support/Vst2Wrapper.h"

using namespace Steinberg;
using namespace Korvane::vst3support;
using namespace Korvane::vst3support::vst2;

namespace {

// --- host side ---

struct HostCall
{
    // The value and pointer arguments of a call are not kept, so tests can check which calls came,
    // their order, the index and the float, but nothing else.
    VstInt32 opcode;
    VstInt32 index;
    float opt;
};

// The answers are read at the moment of each callback, so a test can change them between two
// calls. The log grows until a test clears it.
struct FakeHost
{
    // With 0 the host counts as not answering the version query, and no effect is made.
    VstIntPtr version = 2400;
    // The answer to a single capability name, Vst2Wrapper::kNksCanDo. Other names get 0.
    VstIntPtr nksAnswer = 0;
    std::string product = "Test Host";
    // 0 plays a host that refuses to resize its window.
    VstIntPtr sizeWindowAnswer = 1;
    VstTimeInfo time{};
    std::vector<HostCall> calls;

    // Returns copies in order of arrival, so the result stays valid while the log goes on growing.
    std::vector<HostCall> Calls(VstInt32 opcode) const
    {
        std::vector<HostCall> out;
        for (const auto& c : calls)
            if (c.opcode == opcode)
                out.push_back(c);
        return out;
    }
};

// The callback is a plain function without a user pointer, so it finds the host of the running
// test through this global.
FakeHost* gHost = nullptr;

// Logs the call before answering it, so opcodes without a case of their own are recorded as well.
VstIntPtr FakeHostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    FakeHost& h = *gHost;
    h.calls.push_back({opcode, index, opt});
    switch (opcode)
    {
    case audioMasterVersion:
        return h.version;
    case audioMasterCanDo:
        return std::string(static_cast<const char*>(ptr)) == Vst2Wrapper::kNksCanDo ? h.nksAnswer : 0;
    case audioMasterGetProductString:
        if (h.product.empty())
            return 0;
        // The names used here are far shorter than 63 bytes, so the zeros that strncpy pads with
        // end the text.
        std::strncpy(static_cast<char*>(ptr), h.product.c_str(), 63);
        return 1;
    case audioMasterGetTime:
        // VST 2 passes the time record back as a pointer in the integer result. It points into the
        // host itself, so a tempo set later is seen at the next query.
        return reinterpret_cast<VstIntPtr>(&h.time);
    case audioMasterSizeWindow:
        return h.sizeWindowAnswer;
    default:
        return 0;
    }
}

// --- effect side ---

struct Received
{
    // The offset counts from the first frame the effect ever processed, not from the start of a
    // block.
    int32 pitch;
    int32 offset;
    bool on;
};

// An editor that draws nothing and records what the wrapper does to it. Its count starts at 1, and
// that reference belongs to whoever called createView.
class FakeView final : public IPlugView
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override
    {
        // The count is copied first, because refs is gone once the object has deleted itself.
        const uint32 n = --refs;
        if (n == 0)
        {
            // The counter is static, so it can still be read when the view no longer exists.
            ++destroyed;
            delete this;
        }
        return n;
    }
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
    {
        return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API attached(void* parent, FIDString type) override
    {
        attachedTo = parent;
        attachedType = type;
        // The run loop is asked of the frame, so setFrame has to come before attached. Otherwise
        // no timer is registered and runLoop stays null, which the editor test would notice.
        if (frame != nullptr &&
            frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) == kResultOk)
            runLoop->registerTimer(&timer, 1);
        return kResultOk;
    }
    tresult PLUGIN_API removed() override
    {
        ++removedCalls;
        // The timer is a member of the view. A run loop that still held it after the view is
        // deleted would call into freed memory.
        if (runLoop != nullptr)
            runLoop->unregisterTimer(&timer);
        return kResultOk;
    }
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    // Only 'a' counts as used, so a test can tell a key that was taken from one that was passed
    // over.
    tresult PLUGIN_API onKeyDown(char16 key, int16, int16) override { return key == 'a' ? kResultTrue : kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect* size) override
    {
        *size = ViewRect(0, 0, 640, 480);
        return kResultOk;
    }
    tresult PLUGIN_API onSize(ViewRect* newSize) override
    {
        lastSize = *newSize;
        return kResultOk;
    }
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame(IPlugFrame* f) override
    {
        frame = f;
        return kResultOk;
    }
    tresult PLUGIN_API canResize() override { return kResultTrue; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultOk; }

    struct Timer : public Linux::ITimerHandler
    {
        tresult PLUGIN_API queryInterface(const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }
        // The timer lives and dies with its view, so its references are not counted and release
        // never deletes it.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        void PLUGIN_API onTimer() override { ++ticks; }
        int ticks = 0;
    } timer;

    uint32 refs = 1;
    IPlugFrame* frame = nullptr;
    Linux::IRunLoop* runLoop = nullptr;
    void* attachedTo = nullptr;
    std::string attachedType;
    int removedCalls = 0;
    ViewRect lastSize;
    // Runs on through all tests and is not reset, so tests compare it with a value taken
    // beforehand.
    static int destroyed;
};
int FakeView::destroyed = 0;

// Read when the factory makes an effect and when a view is asked for, so a test sets it before
// Make(). SetUp puts the defaults back.
struct EffectConfig
{
    bool makeViews = true;
    bool hostLink = false;
};
EffectConfig gConfig;

// Records the setup, blocks, notes and parameter changes that the wrapper passes on, for the tests
// to read. The vectors have no lock, so a test that processes on another thread must join it
// before looking.
class FakeEffect : public Vst::SingleComponentEffect, public Vst::IMidiMapping
{
public:
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        if (SingleComponentEffect::initialize(context) != kResultOk)
            return kResultFalse;
        Vst::IHostApplication* app = nullptr;
        if (context->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&app)) == kResultOk)
        {
            Vst::String128 name{};
            app->getName(name);
            // Keeps the low byte of each UTF-16 unit, which is enough for a plain ASCII name. The
            // bound of 128 ends the loop if no terminator is found.
            for (int i = 0; i < 128 && name[i] != 0; ++i)
                hostName += static_cast<char>(name[i]);
        }
        addAudioOutput(STR16("Out"), Vst::SpeakerArr::kStereo);
        addEventInput(STR16("Midi"), 16);
        // The order of the calls gives the VST 2 index, while the last argument is the VST 3 id:
        // Gain is index 0 and id 0, Cutoff index 1 and id 7, Hidden index 2 and id 8. Index and id
        // differ on purpose in the tests' checks, so mixing them up shows.
        parameters.addParameter(STR16("Gain"), STR16("dB"), 0, 0.5, Vst::ParameterInfo::kCanAutomate, 0);
        parameters.addParameter(STR16("Cutoff"), STR16("Hz"), 0, 0.25, Vst::ParameterInfo::kCanAutomate, 7);
        // Has neither a unit text nor the automation flag, so effCanBeAutomated must answer 0 for
        // it.
        parameters.addParameter(STR16("Hidden"), nullptr, 0, 0.0, 0, 8);
        addUnit(new Vst::Unit(STR16("Root"), Vst::kRootUnitId, Vst::kNoParentUnitId, 1));
        auto* list = new Vst::ProgramList(STR16("Programs"), 1, Vst::kRootUnitId);
        list->addProgram(STR16("First"));
        list->addProgram(STR16("Second"));
        list->addProgram(STR16("Third"));
        addProgramList(list);
        // The program list's own parameter becomes index 3. Selecting a program moves this value.
        parameters.addParameter(list->getParameter());
        // The name takes more bytes than characters, since each é is two bytes in UTF-8. A cut
        // after 31 bytes would split the first é of the last word, so the text has to end after
        // 30.
        parameters.addParameter(u"Fréquence de coupure du filtréé", u"°", 0, 0.0, 0, 9);
        return kResultOk;
    }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override
    {
        rate = setup.sampleRate;
        block = setup.maxSamplesPerBlock;
        return SingleComponentEffect::setupProcessing(setup);
    }
    tresult PLUGIN_API setActive(TBool state) override
    {
        active = state != 0;
        return kResultOk;
    }
    tresult PLUGIN_API process(Vst::ProcessData& data) override
    {
        blockSizes.push_back(data.numSamples);
        // Without a context the last tempo stays.
        if (data.processContext != nullptr)
            tempo = data.processContext->tempo;
        if (data.inputEvents != nullptr)
            for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i)
            {
                Vst::Event e{};
                data.inputEvents->getEvent(i, e);
                // Adding the frames already processed makes a run that was cut into blocks read as
                // one. An event at 200 reaches the second block of 128 as offset 72 and is
                // recorded as 128 + 72 = 200.
                if (e.type == Vst::Event::kNoteOnEvent)
                    notes.push_back({e.noteOn.pitch, e.sampleOffset + offset, true});
                else if (e.type == Vst::Event::kNoteOffEvent)
                    notes.push_back({e.noteOff.pitch, e.sampleOffset + offset, false});
            }
        if (data.inputParameterChanges != nullptr)
            for (int32 i = 0; i < data.inputParameterChanges->getParameterCount(); ++i)
            {
                Vst::IParamValueQueue* q = data.inputParameterChanges->getParameterData(i);
                // Every point of the queue is recorded. The offset is read because getPoint needs
                // a place for it, but it is not kept.
                for (int32 p = 0; p < q->getPointCount(); ++p)
                {
                    int32 at = 0;
                    Vst::ParamValue v = 0;
                    q->getPoint(p, at, v);
                    processorChanges.push_back({q->getParameterId(), v});
                }
            }
        // Output: channel c holds c + 1 (so the pins are told apart).
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
            for (int32 i = 0; i < data.numSamples; ++i)
                data.outputs[0].channelBuffers32[c][i] = static_cast<float>(c + 1);
        // Moved on only after the notes are recorded, as they need the start of this block.
        offset += data.numSamples;
        return kResultOk;
    }
    // Writes 4 + 8 + 8 = 20 bytes, the size the chunk test expects. The leading number lets
    // setState tell its own data from others.
    tresult PLUGIN_API getState(IBStream* state) override
    {
        IBStreamer s(state, kLittleEndian);
        s.writeInt32(0x51525354);
        s.writeDouble(getParamNormalized(0));
        s.writeDouble(getParamNormalized(7));
        return kResultOk;
    }
    tresult PLUGIN_API setState(IBStream* state) override
    {
        IBStreamer s(state, kLittleEndian);
        int32 magic = 0;
        double a = 0, b = 0;
        // Both values are read before either is set, so data that is foreign or too short changes
        // nothing.
        if (!s.readInt32(magic) || magic != 0x51525354 || !s.readDouble(a) || !s.readDouble(b))
            return kResultFalse;
        setParamNormalized(0, a);
        setParamNormalized(7, b);
        return kResultOk;
    }
    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        // Counted before the refusal below, so tests can see that a view was asked for even when
        // none was given.
        ++viewsCreated;
        if (!gConfig.makeViews || std::strcmp(name, Vst::ViewType::kEditor) != 0)
            return nullptr;
        // The one reference goes to the caller. lastView only looks on and must not be used after
        // the wrapper's release unless the test took a reference itself.
        lastView = new FakeView();
        return lastView;
    }
    // Controller 1 on the first bus moves Cutoff, on whichever channel it comes. Other controllers
    // have no parameter.
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16, Vst::CtrlNumber ctrl, Vst::ParamID& id) override
    {
        if (bus != 0 || ctrl != 1)
            return kResultFalse;
        id = 7;
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // The base class does not list this interface among its own, so it is answered here, with
        // a reference for the caller as any query gives.
        if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
        {
            addRef();
            *obj = static_cast<Vst::IMidiMapping*>(this);
            return kResultOk;
        }
        return SingleComponentEffect::queryInterface(iid, obj);
    }
    // Both base classes declare addRef and release. Sending them all to one implementation keeps a
    // single count for the object.
    uint32 PLUGIN_API addRef() override { return SingleComponentEffect::addRef(); }
    uint32 PLUGIN_API release() override { return SingleComponentEffect::release(); }

    // What the wrapper made the effect do.
    void Notify(int32 flags) { componentHandler->restartComponent(flags); }
    // Plays a knob turned in the editor. The begin and end calls enclose the change, so the host
    // can take it as one gesture. The handler comes from the wrapper, so this works only on an
    // effect made through it.
    void Edit(Vst::ParamID id, double value)
    {
        componentHandler->beginEdit(id);
        setParamNormalized(id, value);
        componentHandler->performEdit(id, value);
        componentHandler->endEdit(id);
    }

    std::string hostName;
    double rate = 0;
    int32 block = 0;
    bool active = false;
    double tempo = 0;
    int32 offset = 0;
    std::vector<int32> blockSizes;
    std::vector<Received> notes;
    std::vector<std::pair<Vst::ParamID, double>> processorChanges;
    int viewsCreated = 0;
    FakeView* lastView = nullptr;
};

// An effect that also wants the VST 2 side: it is handed the effect record and the host callback,
// and answers vendor calls.
class LinkedEffect : public FakeEffect, public IVst2HostLink
{
public:
    void SetVst2Host(AEffect* e, HostCallback h) override
    {
        effect = e;
        host = h;
        // Counts the hand-back with null pointers as well, so a full life gives 2.
        ++handOvers;
    }
    VstIntPtr OnVst2VendorSpecific(VstInt32 index, VstIntPtr value, void*, float) override
    {
        // Adds one to the value for a single index, so a test can see that both arguments came
        // through and that the result went back.
        return index == 0x4E4B5331 ? value + 1 : 0;
    }
    AEffect* effect = nullptr;
    HostCallback host = nullptr;
    int handOvers = 0;
};

// The effect made last, not owned. When a test makes a second one, this no longer points to the
// first.
FakeEffect* gLastEffect = nullptr;

FUnknown* CreateFake(void*)
{
    FakeEffect* e = gConfig.hostLink ? new LinkedEffect() : new FakeEffect();
    gLastEffect = e;
    // The effect reaches FUnknown through several bases, so a direct conversion would be
    // ambiguous. Going through IComponent picks one of them.
    return static_cast<Vst::IComponent*>(e);
}

// Sixteen characters, one for each byte of a class id.
const TUID kClass = {'v', 's', 't', '2', 'w', 'r', 'a', 'p', 'p', 'e', 'r', 't', 'e', 's', 't', '!'};
constexpr VstInt32 kUniqueId = FourCC('Q', 'r', 'V', 'x');

// SetUp registers the fake effect with a real factory, Make wraps an instance of it, and Call and
// Run drive that instance through its VST 2 function pointers. Effects still open at the end of a
// test are closed by TearDown.
class Vst2WrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gHost = &host;
        gConfig = EffectConfig{};
        gLastEffect = nullptr;
        PFactoryInfo info("Maker", "", "", PFactoryInfo::kUnicode);
        factory = new CPluginFactory(info);
        // The subcategories make this an instrument, which the tests look for in the synth flag
        // and the plug-in category.
        factory->registerClass(PClassInfo2(kClass, PClassInfo::kManyInstances, kVstAudioEffectClass, "Fake Synth", 0,
                                           "Instrument|Synth", "", "5.1.2.6875", "VST 3.7.5"),
                               &CreateFake);
    }
    void TearDown() override
    {
        // The effects go first, since they came from the factory and may still call the host while
        // closing. The factory follows, and gHost is cleared last.
        for (AEffect* e : effects)
            e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        factory->release();
        gHost = nullptr;
    }

    AEffect* Make()
    {
        AEffect* e = Vst2Wrapper::Create(factory, kClass, kUniqueId, &FakeHostCallback);
        // A failed creation is not remembered, as TearDown would call through a null pointer.
        if (e != nullptr)
            effects.push_back(e);
        return e;
    }
    static VstIntPtr Call(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.0f)
    {
        return e->dispatcher(e, op, index, value, ptr, opt);
    }
    void Close(AEffect* e)
    {
        Call(e, effClose);
        // Taken off the list, or TearDown would close the same effect a second time.
        std::erase(effects, e);
    }
    static std::string Text(AEffect* e, VstInt32 op, VstInt32 index = 0)
    {
        // Zeroed, so an opcode that writes nothing reads as an empty text. It is larger than the
        // texts expected, so one that is too long shows up in the comparison.
        char buffer[256] = {};
        Call(e, op, index, 0, buffer);
        return buffer;
    }
    // Runs `frames` of audio with `midi` events (delta, status, data1, data2).
    std::vector<std::vector<float>> Run(AEffect* e, int frames, const std::vector<std::array<int, 4>>& midi = {})
    {
        // Sized in full at the start, because pointers into it are collected below and would
        // dangle if it had to grow.
        std::vector<VstMidiEvent> events(midi.size());
        std::vector<VstEvent*> pointers;
        for (size_t i = 0; i < midi.size(); ++i)
        {
            events[i] = VstMidiEvent{};
            events[i].type = kVstMidiType;
            events[i].byteSize = sizeof(VstMidiEvent);
            events[i].deltaFrames = midi[i][0];
            // Column 0 of the input is the delta, so the three MIDI bytes begin at column 1.
            for (int k = 0; k < 3; ++k)
                events[i].midiData[k] = static_cast<char>(midi[i][k + 1]);
            pointers.push_back(reinterpret_cast<VstEvent*>(&events[i]));
        }
        // The record is a header followed by as many pointers as there are events, so it is built
        // in raw memory. The pointers already declared in VstEvents come on top, which makes the
        // block somewhat larger than needed.
        std::vector<char> block(sizeof(VstEvents) + sizeof(VstEvent*) * pointers.size());
        auto* list = reinterpret_cast<VstEvents*>(block.data());
        list->numEvents = static_cast<VstInt32>(pointers.size());
        for (size_t i = 0; i < pointers.size(); ++i)
            list->events[i] = pointers[i];
        // Events are sent before the audio call they belong to. Without any, the call is left out.
        if (!pointers.empty())
            Call(e, effProcessEvents, 0, 0, list);
        // -9 is neither silence nor one of the values the effect writes, so a sample nobody wrote
        // stands out.
        std::vector<std::vector<float>> out(static_cast<size_t>(e->numOutputs),
                                            std::vector<float>(static_cast<size_t>(frames), -9.0f));
        std::vector<float*> outs;
        for (auto& c : out)
            outs.push_back(c.data());
        // The input pointer may be null because the fake effect has no audio inputs.
        e->processReplacing(e, nullptr, outs.data(), frames);
        return out;
    }

    FakeHost host;
    CPluginFactory* factory = nullptr;
    std::vector<AEffect*> effects;
};

TEST_F(Vst2WrapperTest, NoEffectWhenTheHostDoesNotAnswerTheVersionQuery)
{
    // The refusal comes before the factory is asked, which the check on gLastEffect shows.
    host.version = 0;
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(gLastEffect, nullptr); // no instance was made
    // An id under which the factory has no class, tried with a host that does answer.
    TUID other = {};
    host.version = 2400;
    EXPECT_EQ(Vst2Wrapper::Create(factory, other, kUniqueId, &FakeHostCallback), nullptr);
}

TEST_F(Vst2WrapperTest, EffectRecordDescribesTheWrappedClass)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, 0x51725678);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    // Three plain parameters, the one of the program list and the one with the long name.
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->numPrograms, 3);
    // The parts 5, 1 and 2 become the digits of 5120. The fourth part of the version does not
    // show.
    EXPECT_EQ(e->version, 5120);
    EXPECT_NE(e->flags & effFlagsIsSynth, 0);
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_EQ(e->flags & effFlagsCanDoubleReplacing, 0);
    EXPECT_EQ(gLastEffect->hostName, "VST2 Wrapper");

    EXPECT_EQ(Text(e, effGetEffectName), "Fake Synth");
    EXPECT_EQ(Text(e, effGetProductString), "Fake Synth");
    EXPECT_EQ(Text(e, effGetVendorString), "Maker");
    EXPECT_EQ(Call(e, effGetVendorVersion), 5120);
    EXPECT_EQ(Call(e, effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(Call(e, effGetVstVersion), 2400);
    EXPECT_EQ(Call(e, effGetNumMidiInputChannels), 16);
    // In VST 2 a tail size of 1 says there is no tail, while 0 would leave the question open.
    EXPECT_EQ(Call(e, effGetTailSize), 1);

    // 1 means yes, -1 means no and 0 means the name is not known.
    const std::pair<const char*, VstIntPtr> canDo[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1}, {"sendVstEvents", -1},
        {"sendVstMidiEvent", -1}, {"bypass", -1},          {"somethingElse", 0},
    };
    for (const auto& [what, answer] : canDo)
        EXPECT_EQ(Call(e, effCanDo, 0, 0, const_cast<char*>(what)), answer) << what;

    VstPinProperties pin{};
    EXPECT_EQ(Call(e, effGetOutputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Out 1");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    // Two outputs have the indexes 0 and 1, and without inputs even index 0 is refused.
    EXPECT_EQ(Call(e, effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(Call(e, effGetInputProperties, 0, 0, &pin), 0);
}

TEST_F(Vst2WrapperTest, ParameterTextsAndValues)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Text(e, effGetParamName, 0), "Gain");
    EXPECT_EQ(Text(e, effGetParamLabel, 1), "Hz");
    EXPECT_EQ(Text(e, effGetParamName, 2), "Hidden");
    EXPECT_EQ(Text(e, effGetParamDisplay, 0), "0.5000");
    // An index without a parameter leaves the text empty.
    EXPECT_EQ(Text(e, effGetParamName, 99), "");
    // UTF-8 texts are cut to the host's limit on a character boundary.
    // (34 bytes; the 31st and 32nd hold one character)
    EXPECT_EQ(Text(e, effGetParamName, 4), "Fréquence de coupure du filtr");
    EXPECT_EQ(Text(e, effGetParamLabel, 4), "°");
    EXPECT_EQ(Call(e, effCanBeAutomated, 0), 1);
    // Hidden was added without the automation flag.
    EXPECT_EQ(Call(e, effCanBeAutomated, 2), 0);

    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.25f);
    e->setParameter(e, 1, 0.75f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.75f);
    // The index 1 of the host was turned into id 7 on the way to the controller.
    EXPECT_DOUBLE_EQ(gLastEffect->getParamNormalized(7), 0.75);
    // Out-of-range and non-finite values from the host are clamped or dropped.
    e->setParameter(e, 1, 3.0f);
    // 3 is held at the upper end of the normalized range. The NaN that follows has no nearest
    // value, so it is dropped and 1 stays.
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 1.0f);
    e->setParameter(e, 1, std::nanf(""));
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 1.0f);
    e->setParameter(e, 99, 0.5f); // ignored

    char text[] = "0.125";
    // The text is read as a value for index 0. 1 reports that it was accepted.
    EXPECT_EQ(Call(e, effString2Parameter, 0, 0, text), 1);
    EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.125f);

    // The host's own changes are never echoed back to it as automation.
    EXPECT_TRUE(host.Calls(audioMasterAutomate).empty());
}

TEST_F(Vst2WrapperTest, HostAndEditorChangesReachTheProcessorAndTheHost)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    Call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Call(e, effSetBlockSize, 0, 256);
    // Processing has to be switched on first, as a suspended effect gets no blocks and so no
    // changes.
    Call(e, effMainsChanged, 0, 1);
    e->setParameter(e, 0, 0.9f);
    gLastEffect->Edit(7, 0.4); // a change made in the editor
    Run(e, 64);
    const auto& changes = gLastEffect->processorChanges;
    // Both changes wait for the next block and arrive there in the order they were made.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, 0u);
    // The host's value came as a float, and 0.9f is not exactly 0.9 as a double.
    EXPECT_NEAR(changes[0].second, 0.9, 1e-6);
    EXPECT_EQ(changes[1].first, 7u);
    EXPECT_NEAR(changes[1].second, 0.4, 1e-6);

    const auto automate = host.Calls(audioMasterAutomate);
    // Only the editor's change is reported. Telling the host about its own setParameter would make
    // it record that as automation.
    ASSERT_EQ(automate.size(), 1u);
    EXPECT_EQ(automate[0].index, 1); // id 7 is index 1
    EXPECT_FLOAT_EQ(automate[0].opt, 0.4f);
    ASSERT_EQ(host.Calls(audioMasterBeginEdit).size(), 1u);
    ASSERT_EQ(host.Calls(audioMasterEndEdit).size(), 1u);

    // Nothing new: the next block carries no change.
    gLastEffect->processorChanges.clear();
    Run(e, 64);
    EXPECT_TRUE(gLastEffect->processorChanges.empty());
}

// A value set on the audio thread takes two ways: to the processor with the next block, and to the
// controller only when the host calls from outside that thread.
TEST_F(Vst2WrapperTest, AudioThreadAutomationReachesTheControllerAtTheNextHostCall)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    Call(e, effMainsChanged, 0, 1);
    std::thread audio([&] {
        Run(e, 32); // makes this the audio thread
        e->setParameter(e, 1, 0.875f);
        EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.875f);
        Run(e, 32);
    });
    // Joined before the results are read, so the vectors are not touched by two threads at once.
    audio.join();
    // The processor had it at once; the controller not yet.
    ASSERT_EQ(gLastEffect->processorChanges.size(), 1u);
    EXPECT_NEAR(gLastEffect->processorChanges[0].second, 0.875, 1e-6);
    // Still the value that initialize gave the parameter.
    EXPECT_DOUBLE_EQ(gLastEffect->getParamNormalized(7), 0.25);
    // The host already reads the new value back while the controller holds the old one, so the
    // answer cannot come from the controller.
    EXPECT_FLOAT_EQ(e->getParameter(e, 1), 0.875f);
    // The idle call brings the waiting value over.
    Call(e, effEditIdle);
    EXPECT_NEAR(gLastEffect->getParamNormalized(7), 0.875, 1e-6);
    EXPECT_TRUE(host.Calls(audioMasterAutomate).empty());
}

TEST_F(Vst2WrapperTest, ProcessingFollowsRateBlockAndResume)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    Call(e, effSetSampleRate, 0, 0, nullptr, 96000.0f);
    Call(e, effSetBlockSize, 0, 128);
    // Suspended: silence, the effect is not called.
    auto out = Run(e, 32);
    // The outputs were filled with -9, so a 0 proves that silence was written and the buffer not
    // just left alone.
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_TRUE(gLastEffect->blockSizes.empty());

    Call(e, effMainsChanged, 0, 1);
    EXPECT_TRUE(gLastEffect->active);
    EXPECT_EQ(gLastEffect->rate, 96000.0);
    EXPECT_EQ(gLastEffect->block, 128);
    host.time.tempo = 133.0;
    host.time.flags = kVstTempoValid;
    // The third event is a note-on with velocity 0, which MIDI defines as a note-off. The last
    // lies beyond the 300 frames and is moved to the final one, 299, so it is not lost.
    out = Run(e, 300, {{10, 0x90, 60, 100}, {200, 0x80, 60, 0}, {299, 0x90, 64, 0}, {5000, 0x90, 67, 90}});
    // Longer than announced: cut into announced blocks.
    EXPECT_EQ(gLastEffect->blockSizes, (std::vector<int32>{128, 128, 44}));
    // The last frame lies in the third block, so this also shows that the output pointers move on
    // with each block.
    EXPECT_EQ(out[0][299], 1.0f);
    EXPECT_EQ(out[1][0], 2.0f);
    EXPECT_EQ(gLastEffect->tempo, 133.0);
    const auto& notes = gLastEffect->notes;
    ASSERT_EQ(notes.size(), 4u);
    // In one line over the whole run: 200 lies in the second block, and both events at 299 lie in
    // the third, where their own offset is 299 - 256 = 43.
    const Received expected[] = {{60, 10, true}, {60, 200, false}, {64, 299, false}, {67, 299, true}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(notes[i].pitch, expected[i].pitch) << i;
        EXPECT_EQ(notes[i].offset, expected[i].offset) << i;
        EXPECT_EQ(notes[i].on, expected[i].on) << i;
    }

    // Events are for one block only.
    gLastEffect->notes.clear();
    Run(e, 64);
    EXPECT_TRUE(gLastEffect->notes.empty());

    // A rate change while running restarts processing at the new rate.
    Call(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    // The host sent no suspend or resume, yet the effect already runs at the new rate.
    EXPECT_EQ(gLastEffect->rate, 44100.0);
    EXPECT_TRUE(gLastEffect->active);
    Call(e, effMainsChanged, 0, 0);
    EXPECT_FALSE(gLastEffect->active);
}

TEST_F(Vst2WrapperTest, MidiControllersReachTheirAssignedParameter)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    Call(e, effMainsChanged, 0, 1);
    // 0xB0 is a control change. Controller 1 at 127 becomes 127 / 127 = 1.0 for its parameter, and
    // controller 2 is dropped because nothing is assigned to it.
    Run(e, 64, {{3, 0xB0, 1, 127}, {4, 0xB0, 2, 64}});
    ASSERT_EQ(gLastEffect->processorChanges.size(), 1u);
    EXPECT_EQ(gLastEffect->processorChanges[0].first, 7u);
    EXPECT_DOUBLE_EQ(gLastEffect->processorChanges[0].second, 1.0);
}

TEST_F(Vst2WrapperTest, ChunkIsTheStateAndRestoresAFreshInstance)
{
    AEffect* a = Make();
    ASSERT_NE(a, nullptr);
    a->setParameter(a, 0, 0.3f);
    a->setParameter(a, 1, 0.6f);
    void* data = nullptr;
    // The call returns the size and puts the address of the wrapper's data into the pointer.
    const VstIntPtr size = Call(a, effGetChunk, 0, 0, &data);
    ASSERT_EQ(size, 20);
    ASSERT_NE(data, nullptr);
    MemoryStream state;
    // Only one effect exists so far, so gLastEffect is the one behind the chunk. The bytes must
    // equal its own state, with nothing added around it.
    gLastEffect->getState(&state);
    ASSERT_EQ(state.getSize(), size);
    EXPECT_EQ(std::memcmp(state.getData(), data, static_cast<size_t>(size)), 0);
    // Copied, so that the rest of the test does not depend on how long the wrapper keeps its data.
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    AEffect* b = Make();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Call(b, effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    EXPECT_NEAR(b->getParameter(b, 0), 0.3f, 1e-6);
    EXPECT_NEAR(b->getParameter(b, 1), 0.6f, 1e-6);

    // Refused chunks leave the instance as it was.
    std::vector<uint8_t> bad = chunk;
    // Flips the bits of the first byte, which spoils the number that setState checks before it
    // takes over any value.
    bad[0] ^= 0xFF;
    EXPECT_EQ(Call(b, effSetChunk, 0, static_cast<VstIntPtr>(bad.size()), bad.data()), 0);
    EXPECT_EQ(Call(b, effSetChunk, 0, 0, bad.data()), 0);
    EXPECT_EQ(Call(b, effSetChunk, 0, 20, nullptr), 0);
    EXPECT_NEAR(b->getParameter(b, 1), 0.6f, 1e-6);
}

TEST_F(Vst2WrapperTest, ProgramsComeFromTheFirstProgramList)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    char name[64] = {};
    EXPECT_EQ(Call(e, effGetProgramNameIndexed, 2, 0, name), 1);
    EXPECT_STREQ(name, "Third");
    // Three programs have the indexes 0 to 2.
    EXPECT_EQ(Call(e, effGetProgramNameIndexed, 3, 0, name), 0);
    Call(e, effSetProgram, 0, 1);
    EXPECT_EQ(Call(e, effGetProgram), 1);
    EXPECT_EQ(Text(e, effGetProgramName), "Second");
    // The middle of three programs: 1 / (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(e->getParameter(e, 3), 0.5f); // the program-change parameter
    Call(e, effSetProgram, 0, 7);                 // out of range: ignored
    EXPECT_EQ(Call(e, effGetProgram), 1);
}

TEST_F(Vst2WrapperTest, EditorOpensInAnX11ParentWithARunLoop)
{
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->flags & effFlagsHasEditor, 0);
    ERect* rect = nullptr;
    // Asked before the editor is open, as hosts do to size their window. The wrapper needs a view
    // to answer and keeps it for the opening.
    ASSERT_EQ(Call(e, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 640);
    EXPECT_EQ(rect->bottom - rect->top, 480);

    // Not a real window. The fake view only stores the handle and never draws into it.
    void* parent = reinterpret_cast<void*>(uintptr_t{0x1234});
    ASSERT_EQ(Call(e, effEditOpen, 0, 0, parent), 1);
    FakeView* view = gLastEffect->lastView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(gLastEffect->viewsCreated, 1); // the size query's view is the one opened
    EXPECT_EQ(view->attachedTo, parent);
    EXPECT_EQ(view->attachedType, "X11EmbedWindowID");
    ASSERT_NE(view->runLoop, nullptr);
    // Longer than the 1 ms period of the timer, so it is due when the idle call comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Call(e, effEditIdle);
    EXPECT_GE(view->timer.ticks, 1);
    EXPECT_EQ(Call(e, effEditKeyDown, 'a'), 1);
    EXPECT_EQ(Call(e, effEditKeyDown, 'b'), 0);

    // The view asks for a new size: the host's window follows first.
    ViewRect bigger(0, 0, 800, 600);
    // Goes through the frame that the wrapper gave the view, the way a plug-in asks for a resize.
    EXPECT_EQ(view->frame->resizeView(view, &bigger), kResultOk);
    ASSERT_EQ(host.Calls(audioMasterSizeWindow).size(), 1u);
    EXPECT_EQ(host.Calls(audioMasterSizeWindow)[0].index, 800);
    // After the host agreed, the view was told its new size through onSize.
    EXPECT_EQ(view->lastSize.getHeight(), 600);
    host.sizeWindowAnswer = 0;
    // If the host refuses, the view is told so.
    EXPECT_EQ(view->frame->resizeView(view, &bigger), kResultFalse);

    view->addRef(); // held to look at it after the wrapper let it go
    EXPECT_EQ(Call(e, effEditClose), 1);
    EXPECT_EQ(view->removedCalls, 1);
    // The frame is taken away on closing, so a view that lives longer cannot call into it.
    EXPECT_EQ(view->frame, nullptr);
    // Only the reference taken above is left, so the wrapper gave back its own.
    EXPECT_EQ(view->refs, 1u);
    const int destroyedBefore = FakeView::destroyed;
    view->release();
    EXPECT_EQ(FakeView::destroyed, destroyedBefore + 1);

    // Reopening makes a new view.
    ASSERT_EQ(Call(e, effEditOpen, 0, 0, parent), 1);
    EXPECT_EQ(gLastEffect->viewsCreated, 2);
    EXPECT_EQ(Call(e, effEditClose), 1);
    // Nothing is open any more, so a second close is refused without touching a view.
    EXPECT_EQ(Call(e, effEditClose), 0);
}

TEST_F(Vst2WrapperTest, EditorOpenFailsCleanlyWithoutAView)
{
    gConfig.makeViews = false;
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    // An ordinary host: the editor is installed without asking for a view.
    EXPECT_NE(e->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(gLastEffect->viewsCreated, 0);
    // Starts as something other than null, so the check below proves that the wrapper cleared it.
    ERect* rect = reinterpret_cast<ERect*>(1);
    EXPECT_EQ(Call(e, effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(Call(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{0x1234})), 0);
    EXPECT_EQ(Call(e, effEditClose), 0);
}

// Whether a view is made on creation depends on the host's answer to kNksCanDo. Only a host that
// answers it gets an editor flag that rests on an actual try.
TEST_F(Vst2WrapperTest, VendorCallbackHostsProbeForAnEditor)
{
    struct Case
    {
        VstIntPtr nksAnswer;
        bool makeViews;
        // Counts the attempts, so it is 1 even when the effect gave no view.
        int viewsCreated;
        bool hasEditor;
    };
    const Case cases[] = {
        {0, true, 0, true},   // no probe
        {0, false, 0, true},  // no probe, even without views
        {1, true, 1, true},   // probed, a view came back
        {1, false, 1, false}, // probed, none: no editor
        {-1, false, 1, false} // any non-zero answer probes
    };
    for (const auto& c : cases)
    {
        host.nksAnswer = c.nksAnswer;
        gConfig.makeViews = c.makeViews;
        const int destroyedBefore = FakeView::destroyed;
        AEffect* e = Make();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(gLastEffect->viewsCreated, c.viewsCreated) << c.nksAnswer << c.makeViews;
        EXPECT_EQ((e->flags & effFlagsHasEditor) != 0, c.hasEditor) << c.nksAnswer << c.makeViews;
        // A view that was made only to probe must be gone again by the time the effect is
        // returned.
        EXPECT_EQ(FakeView::destroyed - destroyedBefore, c.viewsCreated == 1 && c.makeViews ? 1 : 0);
        Close(e);
    }
}

TEST_F(Vst2WrapperTest, HostLinkGetsTheEffectAndTheCallbackAndVendorCalls)
{
    gConfig.hostLink = true;
    AEffect* e = Make();
    ASSERT_NE(e, nullptr);
    // Valid because hostLink was set before Make(), so CreateFake built this type.
    auto* linked = static_cast<LinkedEffect*>(gLastEffect);
    linked->addRef(); // kept alive to see the hand-back at close
    EXPECT_EQ(linked->effect, e);
    EXPECT_EQ(linked->host, &FakeHostCallback);
    EXPECT_EQ(Call(e, effVendorSpecific, 0x4E4B5331, 41), 42);
    EXPECT_EQ(Call(e, effVendorSpecific, 1, 41), 0);
    Close(e);
    EXPECT_EQ(linked->effect, nullptr);
    EXPECT_EQ(linked->host, nullptr);
    // Once when the effect was made and once, with null pointers, when it was closed.
    EXPECT_EQ(linked->handOvers, 2);
    linked->release();

    gConfig.hostLink = false;
    AEffect* plain = Make();
    // An effect without the link has no one to take the call, so the answer is 0.
    EXPECT_EQ(Call(plain, effVendorSpecific, 0x4E4B5331, 41), 0);
}

// For some hosts a refresh has to look like an edit. The wrapper moves parameter 0 away and back
// within one gesture before it asks for the display update.
TEST_F(Vst2WrapperTest, DisplayRefreshUnderLiveSendsParameterZeroTwice)
{
    struct Case
    {
        const char* product;
        bool edits;
    };
    // The name decides, and upper and lower case matter: "Live" matches and "live" does not.
    const Case cases[] = {{"Ableton Live", true}, {"Live", true}, {"live", false}, {"Test Host", false}, {"", false}};
    for (const auto& c : cases)
    {
        host.product = c.product;
        AEffect* e = Make();
        ASSERT_NE(e, nullptr);
        e->setParameter(e, 0, 0.2f);
        // Drops the calls made while the effect was created, so only those of the refresh are
        // compared.
        host.calls.clear();
        gLastEffect->Notify(Vst::kParamValuesChanged);
        std::vector<std::pair<VstInt32, float>> seen;
        for (const auto& call : host.calls)
            seen.push_back({call.opcode, call.opt});
        std::vector<std::pair<VstInt32, float>> expected;
        // From 0.2 the value goes to 1 - 0.2 = 0.8 and then back to 0.2, so the parameter ends
        // where it was.
        if (c.edits)
            expected = {{audioMasterBeginEdit, 0.0f},
                        {audioMasterAutomate, 0.8f},
                        {audioMasterAutomate, 0.2f},
                        {audioMasterEndEdit, 0.0f}};
        // Comes last, and for every host, with or without the edits.
        expected.push_back({audioMasterUpdateDisplay, 0.0f});
        // Asserted, since the loop below reads both lists by the same index.
        ASSERT_EQ(seen.size(), expected.size()) << c.product;
        for (size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].first, expected[i].first) << c.product << " call " << i;
            EXPECT_NEAR(seen[i].second, expected[i].second, 1e-6) << c.product << " call " << i;
        }
        if (c.edits)
        {
            for (const auto& call : host.calls)
            {
                // The display update concerns no parameter, so its index is not checked.
                if (call.opcode != audioMasterUpdateDisplay)
                {
                    EXPECT_EQ(call.index, 0);
                }
            }
        }
        Close(e);
    }
}

} // namespace
