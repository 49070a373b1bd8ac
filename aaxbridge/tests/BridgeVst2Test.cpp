// The VST2 fake host over a stub VST2 effect made in the test.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AAXBridge_Parameters.h"
#include "Log.h"
#include "StubVst3Plugin.h"
#include "platform/AAXEffectGUI.h"
#include "testsupport/AllocationCounter.h"
#include "testsupport/TempFolder.h"
#include "vst2/CFakeHostVST2.h"

using namespace Korvane::AAXBridge;
using namespace Korvane::vst3support::vst2;

namespace {

// What the stub effect was asked.
struct Vst2Seen
{
    std::vector<VstInt32> opcodes;
    // Both ways of asking about a parameter, its name through the dispatcher and its value through
    // getParameter, add their index here.
    std::vector<VstInt32> parameterQuestions;
    std::vector<VstInt32> eventFlags;
    int processEventsCalls = 0;
    int processCalls = 0;
    float rate = 0.0f;
    bool hasRect = true;
    VstInt32 vendorVersion = 0x01020304;
    std::vector<char> setChunk;
    // -1 means that no chunk has been set yet, which keeps that state apart from a chunk of size
    // 0.
    VstIntPtr setChunkSize = -1;
};

// The effect's callbacks are plain functions, so they reach the test's record through this
// pointer. The dispatcher writes through it without a check; it must point to a living record from
// Load until the host has gone.
Vst2Seen* gSeen = nullptr;
HostCallback gHost = nullptr;
// The order is top, left, bottom, right, so this editor is 300 high and 500 wide.
ERect gRect{0, 0, 300, 500};
char gChunk[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

VstIntPtr StubDispatcher(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The opcode is noted before it is handled, so requests the stub answers with a plain 0 are
    // recorded as well.
    gSeen->opcodes.push_back(opcode);
    switch (opcode)
    {
    case effGetParamName:
        gSeen->parameterQuestions.push_back(index);
        std::snprintf(static_cast<char*>(ptr), 32, "Param %d", index);
        return 0;
    case effGetVendorString: std::strcpy(static_cast<char*>(ptr), "Korvane"); return 1;
    case effGetVendorVersion: return gSeen->vendorVersion;
    case effSetSampleRate: gSeen->rate = opt; return 0;
    case effEditGetRect: *static_cast<ERect**>(ptr) = gSeen->hasRect ? &gRect : nullptr; return gSeen->hasRect ? 1 : 0;
    // The stub hands out a pointer to its own array and returns the size. Copying the ten bytes is
    // left to the host.
    case effGetChunk: *static_cast<void**>(ptr) = gChunk; return sizeof gChunk;
    case effSetChunk:
        gSeen->setChunkSize = value;
        // The host's buffer is copied, as the tests compare the bytes after the call has returned.
        gSeen->setChunk.assign(static_cast<char*>(ptr), static_cast<char*>(ptr) + value);
        return 0;
    case effProcessEvents:
    {
        ++gSeen->processEventsCalls;
        auto* events = static_cast<VstEvents*>(ptr);
        for (VstInt32 i = 0; i < events->numEvents; ++i)
            gSeen->eventFlags.push_back(events->events[i]->flags);
        return 1;
    }
    default: return 0;
    }
}

float StubGetParameter(AEffect*, VstInt32 index)
{
    gSeen->parameterQuestions.push_back(index);
    return 0.25f;
}
void StubSetParameter(AEffect*, VstInt32, float) {}
void StubProcess(AEffect*, float**, float**, VstInt32)
{
    ++gSeen->processCalls;
}

AEffect gEffect{};

AEffect* StubMain(HostCallback host)
{
    gHost = host;
    // The effect does not exist yet, so the version question comes with a null AEffect, and the
    // host has to answer it all the same. An answer of 0 makes the load fail.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // gEffect is shared by all tests, so it is cleared before it is filled. Fields not set here
    // stay zero, the unique ID among them. Four parameters make 0 to 3 the valid indices.
    gEffect = {};
    gEffect.magic = kEffectMagic;
    gEffect.dispatcher = &StubDispatcher;
    gEffect.setParameter = &StubSetParameter;
    gEffect.getParameter = &StubGetParameter;
    gEffect.processReplacing = &StubProcess;
    gEffect.numParams = 4;
    gEffect.numInputs = 2;
    gEffect.numOutputs = 2;
    return &gEffect;
}

class RecordingContainer final : public AAX_IViewContainer
{
public:
    int32_t GetType() override { return AAX::eViewContainer_Type_X11; }
    void* GetPtr() override { return reinterpret_cast<void*>(0x1234); }
    AAX::Result GetModifiers(uint32_t* m) override
    {
        *m = 0;
        return AAX::kSuccess;
    }
    AAX::Result SetViewSize(AAX::Point& size) override
    {
        sizes.push_back(size);
        return AAX::kSuccess;
    }
    AAX::Result HandleParameterMouseDown(const char*, uint32_t) override { return AAX::kSuccess; }
    AAX::Result HandleParameterMouseDrag(const char*, uint32_t) override { return AAX::kSuccess; }
    AAX::Result HandleParameterMouseUp(const char*, uint32_t) override { return AAX::kSuccess; }
    std::vector<AAX::Point> sizes;
};

struct BridgeVst2Host : ::testing::Test
{
    void SetUp() override
    {
        // An unconfigured logger: its assertion reports never throw.
        CSingleton<CLog>::DestroyInstance();
        gSeen = &seen;
        // The parameters object and the fake host need each other. The object is made with no
        // host, the host gets a pointer to it, and then the object takes ownership. `fake` is a
        // borrowed pointer that is valid until TearDown.
        parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
        auto host = std::make_unique<CFakeHostVST2>(parameters.get(), &StubMain);
        fake = host.get();
        parameters->fakeHost = std::move(host);
        fake->Load();
        parameters->Initialize(&controller);
    }
    void TearDown() override
    {
        // Destroying the parameters also destroys the host, which may still call the effect while
        // closing. gSeen is therefore cleared afterwards.
        parameters.reset();
        gSeen = nullptr;
    }
    Vst2Seen seen;
    aaxstub::RecordingController controller;
    std::unique_ptr<AAXBridge_Parameters> parameters;
    CFakeHostVST2* fake = nullptr;
};

TEST_F(BridgeVst2Host, StartsWithOpenResumeProgramThenTheHostsRate)
{
    // Just the first three requests are compared, since Load and Initialize make others after
    // them.
    const std::vector<VstInt32> start(seen.opcodes.begin(), seen.opcodes.begin() + 3);
    EXPECT_EQ(start, (std::vector<VstInt32>{effOpen, effMainsChanged, effSetProgram}));
    EXPECT_FLOAT_EQ(seen.rate, 48000.0f);
    EXPECT_EQ(fake->GetVendor(), "Korvane");
    EXPECT_EQ(fake->GetUniqueID(), 0);
}

TEST_F(BridgeVst2Host, NeverAsksAboutAnIndexOutOfRange)
{
    // Loading may already have asked about parameters; just the questions from here on count.
    seen.parameterQuestions.clear();
    std::string name;
    float value = 0.0f;
    bool automatable = false;
    // The indices are one below the range, the first one above it and one far outside. SetUp left
    // the logger unconfigured, so the failed check returns false here instead of throwing.
    for (int32_t index : {-1, 4, 100})
        EXPECT_FALSE(fake->GetParameterInfo(index, name, value, automatable)) << index;
    // A change for an unknown parameter has to be dropped without asking the effect anything about
    // index 9.
    fake->AddInputChangeForProcessing(9, 0.5);
    EXPECT_TRUE(seen.parameterQuestions.empty());
    ASSERT_TRUE(fake->GetParameterInfo(3, name, value, automatable));
    EXPECT_EQ(name, "Param 3");
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_TRUE(automatable);
}

TEST_F(BridgeVst2Host, EachPacketIsOneEventCallBeforeTheBlock)
{
    std::vector<AAX_CMidiPacket> packets{aaxstub::Packet(0x90, 60, 100, 0), aaxstub::Packet(0x90, 64, 100, 5),
                                         aaxstub::Packet(0x80, 60, 0, 9)};
    // The immediate mark must arrive as flag 1 on the first event alone, hence the expected flags
    // 1, 0, 0.
    packets[0].mIsImmediate = true;
    // The packets go by on the audio thread, which writes no log line, even
    // with every "midi" line switched on.
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_midi");
    std::ofstream(folder + "/log.conf") << "ExtendedFilename 0\nOutputFile " << folder << "/midi.log\nmidi debug\n";
    CLog::InitLog(folder + "/log.conf", "");
    aaxstub::BridgeBlock block(*parameters, 64, packets);
    block.Render();
    CSingleton<CLog>::DestroyInstance();
    std::ifstream log(folder + "/midi.log");
    const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(lines.find("Push Input Event"), std::string::npos) << lines;
    // Three packets make three calls with one event each, not one call with a list of three, and
    // the block is still processed once.
    EXPECT_EQ(seen.processEventsCalls, 3);
    EXPECT_EQ(seen.eventFlags, (std::vector<VstInt32>{1, 0, 0}));
    EXPECT_EQ(seen.processCalls, 1);
}

// The block's trace lines cost nothing while their level is off: neither
// after another instance retired the logger, nor with a log file open and
// the block's categories at error.
TEST_F(BridgeVst2Host, BlockWithItsTracesOffAllocatesNothing)
{
    const std::vector<AAX_CMidiPacket> packets{aaxstub::Packet(0x90, 60, 100, 0), aaxstub::Packet(0x80, 60, 0, 9)};
    aaxstub::BridgeBlock block(*parameters, 64, packets);
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_quiet");
    std::ofstream(folder + "/log.conf") << "ExtendedFilename 0\nOutputFile " << folder
                                        << "/quiet.log\nmidi error\nprocess error\n";
    // The first pass runs with no logger at all, the second with an open file whose threshold lies
    // above the trace lines.
    for (const bool fileOpen : {false, true})
    {
        CSingleton<CLog>::DestroyInstance();
        if (fileOpen)
            CLog::InitLog(folder + "/log.conf", "");
        // The stub's own records have room: only the bridge could allocate.
        seen.opcodes.reserve(seen.opcodes.size() + 64);
        // Without this room a push_back in the stub could grow its vector and be counted as an
        // allocation of the bridge.
        seen.eventFlags.reserve(seen.eventFlags.size() + 64);
        // Counting starts after the logger and the reserves are set up and covers this thread
        // alone. The difference of two readings is used, so an earlier total does not matter.
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        block.Render();
        const long after = Korvane::TestSupport::CountedAllocations();
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
        EXPECT_EQ(after - before, 0) << "file open " << fileOpen;
    }
    EXPECT_EQ(seen.processCalls, 2);
    CSingleton<CLog>::DestroyInstance();
}

TEST_F(BridgeVst2Host, StateSizesCountSixtyMoreThanTheEffectsChunk)
{
    uint32_t size = 0;
    // A null buffer asks for the size alone: the stub's 10 bytes and 60 more give 70.
    fake->GetState(size, nullptr);
    EXPECT_EQ(size, 70u);
    std::vector<char> data(70, 0);
    fake->GetState(size, data.data());
    EXPECT_EQ(std::memcmp(data.data(), gChunk, 10), 0);
    // On the way in the 60 are taken off again, so 70 passes 10 bytes to the effect. A size of 60
    // leaves 0, and the call still reaches the effect with an empty chunk.
    fake->SetState(70, data.data());
    EXPECT_EQ(seen.setChunkSize, 10);
    fake->SetState(60, data.data());
    EXPECT_EQ(seen.setChunkSize, 0);
}

// A chunk asked for with the size of an earlier query holds at most that
// size, whatever the effect's chunk has become since.
TEST_F(BridgeVst2Host, AChunkThatGrewAfterTheSizeQueryStaysInsideTheChunk)
{
    uint32_t size = 0;
    fake->GetState(size, nullptr);
    ASSERT_EQ(size, 70u);
    // The stub's chunk stays at 10 bytes and the capacity shrinks instead, which has the same
    // effect. 70 just fits, 69 is one byte short, and 50 is less than the extra 60 itself, where
    // an unsigned subtraction would wrap to a huge size.
    for (const uint32_t capacity : {70u, 69u, 50u})
    {
        // The 64 extra bytes are a guard zone filled with 'G'. Any write beyond the stated
        // capacity changes one of them.
        std::vector<char> data(capacity + 64, 'G');
        uint32_t given = capacity;
        fake->GetState(given, data.data());
        for (size_t i = capacity; i < data.size(); ++i)
            ASSERT_EQ(data[i], 'G') << "byte " << i << " past a chunk of " << capacity;
        EXPECT_LE(given, capacity);
        if (capacity >= 70u)
        {
            EXPECT_EQ(std::memcmp(data.data(), gChunk, 10), 0);
        }
    }
}

TEST_F(BridgeVst2Host, EditorIsSizedOnceAndAMissingRectangleIsNeverRead)
{
    RecordingContainer container;
    fake->CreateGUI(&container);
    // The size is passed to the container from the timer, and a second tick must not send it
    // again.
    fake->TimerWakeup();
    fake->TimerWakeup();
    ASSERT_EQ(container.sizes.size(), 1u);
    EXPECT_EQ(container.sizes[0].horz, 500.0f);
    EXPECT_EQ(container.sizes[0].vert, 300.0f);
    float w = -1.0f, h = -1.0f;
    fake->GetViewSize(w, h);
    EXPECT_EQ(w, 500.0f);
    EXPECT_EQ(h, 300.0f);
    // Resize requests of the effect: a zero side changes nothing.
    EXPECT_EQ(gHost(&gEffect, audioMasterSizeWindow, 0, 200, nullptr, 0.0f), 1);
    EXPECT_EQ(gHost(&gEffect, audioMasterSizeWindow, 640, 480, nullptr, 0.0f), 1);
    ASSERT_EQ(container.sizes.size(), 2u);
    EXPECT_EQ(container.sizes[1].horz, 640.0f);
    fake->CloseGUI();

    // The effect now answers with a null rectangle. The out values must keep their -1, and the
    // timer must not send the container a third size.
    seen.hasRect = false;
    fake->CreateGUI(&container);
    w = h = -1.0f;
    fake->GetViewSize(w, h);
    fake->TimerWakeup();
    EXPECT_EQ(w, -1.0f);
    EXPECT_EQ(h, -1.0f);
    EXPECT_EQ(container.sizes.size(), 2u);
    fake->CloseGUI();
}

TEST_F(BridgeVst2Host, ViewSizeLogsTheEditorsFourEdgesAtDebugLevel)
{
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_gui");
    std::ofstream(folder + "/log.conf") << "ExtendedFilename 0\nOutputFile " << folder << "/gui.log\ngui debug\n";
    CLog::InitLog(folder + "/log.conf", "");
    // With a corner away from 0,0 a size read from the right and bottom edges alone would be
    // wrong: 520 - 20 is 500 and 310 - 10 is 300. The rectangle is global, so it is put back right
    // after the call.
    gRect = ERect{10, 20, 310, 520};
    float w = 0.0f, h = 0.0f;
    fake->GetViewSize(w, h);
    gRect = ERect{0, 0, 300, 500};
    CSingleton<CLog>::DestroyInstance();
    EXPECT_EQ(w, 500.0f);
    EXPECT_EQ(h, 300.0f);
    std::ifstream log(folder + "/gui.log");
    const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    for (const char* edge : {"[LOG] ## eRect->bottom = 310\n", "[LOG] ## eRect->top = 10\n",
                             "[LOG] ## eRect->right = 520\n", "[LOG] ## eRect->left = 20"})
        EXPECT_NE(lines.find(edge), std::string::npos) << edge << "\n" << lines;
}

// The editor's lines begin with the file position and a blank; a question
// about a missing parameter is reported in the assertion form, file position
// included, and takes the category's assertion action.
TEST_F(BridgeVst2Host, EditorAndAssertionLinesCarryTheFilePosition)
{
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_where");
    std::ofstream(folder + "/log.conf") << "ExtendedFilename 0\nOutputFile " << folder
                                        << "/where.log\ngui info\nfakehost error\n";
    CLog::InitLog(folder + "/log.conf", "");
    float w = 0.0f, h = 0.0f;
    fake->GetViewSize(w, h);
    fake->CloseGUI();
    std::string name;
    float value = 0.0f;
    bool automatable = false;
    // The same kind of bad index returns false in the range test above; here the "fakehost error"
    // line makes the assertion throw. The report must already be written by then, as it is looked
    // for in the file below.
    EXPECT_THROW(fake->GetParameterInfo(7, name, value, automatable), std::logic_error);
    CSingleton<CLog>::DestroyInstance();
    std::ifstream log(folder + "/where.log");
    const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The line number is matched as \d+, so edits to the host's source do not break the test. Each
    // pattern is searched in the whole log, so the order of the lines is not checked.
    for (const char* pattern :
         {R"(CFakeHostVST2\.cpp:\d+ HOST> Close editor\.\.\.)", R"(CFakeHostVST2\.cpp:\d+ Ask Get View Size\.\.\.)",
          R"(CFakeHostVST2\.cpp:\d+ VST2 Get View Size Width = 500 - Height = 300)",
          R"(assert fail  => 0<=inID && inID<GetParameterCount\(\)\nat file : \S*CFakeHostVST2\.cpp:\d+\n)"
          R"(Bad access to parameters info\n\[LOG\] ## inID = 7\n\[LOG\] ## GetParameterCount\(\) = 4)"})
        EXPECT_TRUE(std::regex_search(lines, std::regex(pattern))) << pattern << "\n" << lines;
}

TEST_F(BridgeVst2Host, HostCallbackAnswers)
{
    char text[64] = {};
    // 2400 stands for version 2.4 of the VST interface.
    EXPECT_EQ(gHost(&gEffect, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    EXPECT_EQ(gHost(&gEffect, audioMasterGetProductString, 0, 0, text, 0.0f), 1);
    EXPECT_STREQ(text, "Korvane AAX Bridge");
    // A capability question without a text has to be answered with 0, not by reading the null
    // pointer.
    EXPECT_EQ(gHost(&gEffect, audioMasterCanDo, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(gHost(&gEffect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 48000);
    // The answer is a pointer carried in an integer, so the test can just require that it is not
    // null.
    EXPECT_NE(gHost(&gEffect, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    controller.requests.clear();
    EXPECT_EQ(gHost(&gEffect, audioMasterAutomate, 2, 0, nullptr, 0.5f), 0);
    // The effect's own parameter change has to reach the AAX controller, with the index from the
    // call and the value from its last argument. std::to_string supplies the same six decimals,
    // "0.500000".
    EXPECT_EQ(controller.requests, std::vector<std::string>{"set 2 " + std::to_string(0.5)});
}

// With the bundle's debug traces on, Load runs the check sequence: the
// effect's properties, then five 512-frame blocks between a resume and a
// suspend; without them the effect sees only open, resume and program 0.
TEST(BridgeVst2CheckSequence, RunsOnlyWithTheBundlesDebugTraces)
{
    for (const bool traces : {false, true})
    {
        const std::string conf = Korvane::TestSupport::MakeTempFolder("aaxbridge_vst2") + "/log.conf";
        std::ofstream(conf) << (traces ? "LogInRelease 1\nbundle debug\n" : "LogInRelease 1\n");
        CSingleton<CLog>::DestroyInstance();
        CLog::InitLog(conf, "");
        Vst2Seen seen;
        gSeen = &seen;
        auto parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
        // Here the host is a local and not owned by the parameters object. It is declared after
        // that object, so it is destroyed first and its pointer stays valid. Initialize is not
        // called, so the recorded requests come from Load alone.
        CFakeHostVST2 host(parameters.get(), &StubMain);
        host.Load();
        EXPECT_EQ(seen.processCalls, traces ? 5 : 0) << traces;
        const bool askedName = std::find(seen.opcodes.begin(), seen.opcodes.end(), effGetEffectName) != seen.opcodes.end();
        EXPECT_EQ(askedName, traces);
        // With or without the check sequence, selecting the program comes last, so the effect ends
        // up in the same state.
        EXPECT_EQ(seen.opcodes.back(), effSetProgram);
        // Quit may still call the effect, whose dispatcher writes through gSeen, so it comes
        // before the pointer is cleared.
        host.Quit();
        gSeen = nullptr;
        CSingleton<CLog>::DestroyInstance();
    }
}

TEST(BridgeVst2Version, VersionTexts)
{
    // Each byte is one part of the version: 16909060 is 0x01020304 and gives 1.2.3.4. Leading zero
    // bytes are left out but later ones are kept, so 256, or 0x0100, gives "V1.0" and 5 gives
    // "V5". Zero and negative numbers give no text.
    for (const auto& [version, text] : std::vector<std::pair<int32_t, std::string>>{
             {16909060, "V1.2.3.4"}, {256, "V1.0"}, {5, "V5"}, {0, ""}, {-3, ""}})
        EXPECT_EQ(CFakeHostVST2::VersionText(version), text) << version;
}

} // namespace
