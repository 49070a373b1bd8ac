// Output ports: the run-time bound keyboard library (over the fake library
// variants built beside this program), the JUCE fall-back and the choice
// between them.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include "../../Params/tests/LogCapture.h"
#include "basictools/Resources.h"
#include "wrapperlib/Midi/JuceMidiOutputPort.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "wrapperlib/Midi/UnoMidiOutputPort.h"
#include "platform/MidiOutputLibrary.h"

namespace fs = std::filesystem;
using namespace Korvane;
using namespace Korvane::WrapperLib;
using Korvane::WrapperLib::Testing::LogCapture;

namespace {

// No library file, and the platform's built-in form stands in for it.
constexpr const char* kBuiltIn = "built-in";

// Installs one variant of the fake library where the resources' library
// search finds it, and reaches its test hooks through a second handle on the
// same loaded file. No variant: no file, and the library is missing.
class FakeUnoInstall
{
public:
    // Leaves one of three states behind: a copied variant file, a platform told to act as if the
    // library were absent, or, for kBuiltIn, an empty resources folder with no simulation. The
    // factory under test has to be constructed after this, since it searches while it is being
    // constructed.
    explicit FakeUnoInstall(const char* variant)
    {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // successive installs in one process apart, so no install meets a file left by another.
        mRoot = fs::temp_directory_path() / ("qv_unomidiout_" + std::to_string(::getpid()) + "_" + std::to_string(++sCount));
        fs::create_directories(mRoot / "Res");
        // A missing file alone would not do here, because the platform's built-in form would
        // answer for it.
        if (variant == nullptr)
            Platform::SetSimulatedMidiOutputLibrary(&mAbsent);
        else if (std::string(variant) != kBuiltIn)
        {
            // copy_file creates no parent folders, so they have to exist first. Shared sits beside
            // Res, not inside it.
            fs::create_directories(mRoot / "Shared" / "x64");
            mLibPath = mRoot / "Shared" / "x64" / "libunomidiout.so";
            fs::copy_file(variant, mLibPath);
        }
        // The path's string form ends without a separator, hence the added slash.
        Resources::GetInstance().SetResourcesFolder((mRoot / "Res").string() + "/");
    }
    ~FakeUnoInstall()
    {
        // The platform holds the address of mAbsent, so the simulation is withdrawn before that
        // member goes away.
        Platform::SetSimulatedMidiOutputLibrary(nullptr);
        if (mHooks != nullptr)
            ::dlclose(mHooks);
        Resources::GetInstance().SetResourcesFolder("");
        // With an error code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }

    // Only once the factory has loaded the library: the same instance.
    void AttachHooks()
    {
        // RTLD_NOLOAD loads nothing: it yields a handle only if this very file is already in the
        // process, so the hooks act on the same static state as the factory's calls. The handle
        // counts as a reference of its own, which the destructor gives back.
        mHooks = ::dlopen(mLibPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        // A failed ASSERT leaves only this function, not the calling test. The test then stops at
        // its next hook call, which throws while mHooks is null.
        ASSERT_NE(mHooks, nullptr);
        Hook<void (*)()>("FakeUno_Reset")();
    }
    // The library's text is copied into a string, so a result already taken does not change with
    // later calls.
    std::string Calls() { return Hook<const char* (*)()>("FakeUno_Calls")(); }
    void ClearCalls() { Hook<void (*)()>("FakeUno_Reset")(); }
    void FailSendsAfter(int n) { Hook<void (*)(int)>("FakeUno_FailSendsAfter")(n); }
    bool Notify(bool state, bool withContext) { return Hook<bool (*)(bool, bool)>("FakeUno_Notify")(state, withContext); }

private:
    // Nothing checks Fn against the real function: the type given by the caller must match the
    // hook's signature exactly. A missing name throws here rather than being called through a null
    // pointer.
    template <typename Fn>
    Fn Hook(const char* name)
    {
        void* s = mHooks != nullptr ? ::dlsym(mHooks, name) : nullptr;
        if (s == nullptr)
            throw std::runtime_error(std::string("fake library hook missing: ") + name);
        return reinterpret_cast<Fn>(s);
    }

    static inline int sCount = 0;
    const Platform::SimulatedMidiOutputLibrary mAbsent;
    fs::path mRoot;
    fs::path mLibPath;
    void* mHooks = nullptr;
};

// Turns the outcome of a construction into text that a table can compare. The install stands
// outside the try block on purpose: filesystem errors are runtime errors too, and a failed copy
// would otherwise pass for the factory's own message.
std::string ConstructionFailure(const char* variant)
{
    FakeUnoInstall install(variant);
    try
    {
        UnoMidiOutputPortFactory factory([](int) {});
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "constructed";
}

// Encodes as 90 3c 64, the bytes looked for in the call records and the log. The cast picks the
// overload with an integer velocity; a plain int would be ambiguous between that one and the float
// one.
juce::MidiMessage NoteOn() { return juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)); }

} // namespace

TEST(UnoMidiOutputPortFactory, BindsAllNineEntryPointsOrFailsWithTheMissingName)
{
    struct Case
    {
        const char* variant;
        const char* expected;
    };
    // The comparison is exact, including the newline that ends the missing function's message. The
    // variant that refuses port 3 still constructs, because opening a port plays no part in
    // binding.
    const std::vector<Case> cases = {
        {QV_FAKE_UNO_FULL, "constructed"},
        {QV_FAKE_UNO_FAIL_INDEX_3, "constructed"},
        {QV_FAKE_UNO_NO_IS_PORT_OPENED, "Could not locate the function UnoMidiOutput_IsPortOpened\n"},
        {nullptr, "ERROR : unable to find unomidiout folder"},
        {kBuiltIn, "constructed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstructionFailure(c.variant), c.expected) << (c.variant ? c.variant : "no library");
}

TEST(UnoMidiOutputPortFactory, LogsTheLoadOnTheMidiChannel)
{
    // Capture and debug level must both be in place before the factory line, as the message is
    // written during construction.
    LogCapture capture;
    CLog::GetInstance().SetCategoryLevel("midi", kLogDebug);
    FakeUnoInstall install(QV_FAKE_UNO_FULL);
    UnoMidiOutputPortFactory factory([](int) {});
    EXPECT_TRUE(capture.Contains("UnoMidiOut file loaded succesfully !")) << capture.All();
    // The level belongs to a singleton and would otherwise carry over into the tests that follow.
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
}

TEST(UnoMidiOutputPortFactory, PortCallsPassHandleThenIndexAndTheDestructorCloses)
{
    FakeUnoInstall install(QV_FAKE_UNO_FULL);
    {
        UnoMidiOutputPortFactory factory([](int) {});
        install.AttachHooks();
        std::unique_ptr<IMidiOutputPort> port = factory.OpenPort(2);
        ASSERT_NE(port, nullptr);
        EXPECT_TRUE(port->LockPort());
        EXPECT_FALSE(port->UnlockPort());  // the library's result is handed back
        EXPECT_FALSE(port->CanSpeak());
        EXPECT_EQ(port->GetLockState(), 1);
        EXPECT_TRUE(port->SendSoftDisconnect());
        EXPECT_TRUE(port->SendMessageNow(NoteOn()));
        // Opening by identifier gives no port and does not reach the library: the record below has
        // no line between the send and the close.
        EXPECT_EQ(factory.OpenPortByIdentifier("any device"), nullptr);
        // The port has to be destroyed before the record is read, or its close line would be
        // missing. Each line shows the handle and then the index, here 42 and 2.
        port.reset();
        EXPECT_EQ(install.Calls(), "open 2\nlock 42 2\nunlock 42 2\ncanspeak 42 2\nlockstate 42 2\n"
                                   "disconnect 42 2\nsend 42 2 90 3c 64\nclose 42 2\n");
    }
}

TEST(UnoMidiOutputPortFactory, AFailedOpenGivesNoPortLogsTheIndexAndNeverCloses)
{
    LogCapture capture;
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
    FakeUnoInstall install(QV_FAKE_UNO_FAIL_INDEX_3);
    UnoMidiOutputPortFactory factory([](int) {});
    install.AttachHooks();
    EXPECT_EQ(factory.OpenPort(3), nullptr);
    // The lone open line proves that no close followed for a handle that was never obtained. It is
    // checked before port 1 is opened, which would add lines of its own.
    EXPECT_EQ(install.Calls(), "open 3\n");
    EXPECT_TRUE(capture.Contains("Can't open output midi port 3")) << capture.All();
    EXPECT_NE(factory.OpenPort(1), nullptr);  // other indices still open
}

TEST(UnoMidiOutputPortFactory, SendBlockStopsAtTheFirstRefusedEvent)
{
    FakeUnoInstall install(QV_FAKE_UNO_FULL);
    UnoMidiOutputPortFactory factory([](int) {});
    install.AttachHooks();
    std::unique_ptr<IMidiOutputPort> port = factory.OpenPort(0);
    ASSERT_NE(port, nullptr);
    // Drops the line left by opening port 0, so that the records below hold sends only.
    install.ClearCalls();

    // An empty block counts as success and makes no library call.
    EXPECT_TRUE(port->SendBlockNow(juce::MidiBuffer()));
    EXPECT_EQ(install.Calls(), "");

    juce::MidiBuffer block;
    block.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
    block.addEvent(juce::MidiMessage::noteOn(1, 62, static_cast<juce::uint8>(100)), 10);
    block.addEvent(juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100)), 20);
    // One send is accepted and the next refused: note 3c goes out, note 3e is refused, and note 40
    // leaves no trace because the loop over the block has ended.
    install.FailSendsAfter(1);
    EXPECT_FALSE(port->SendBlockNow(block));
    EXPECT_EQ(install.Calls(), "send 40 0 90 3c 64\nrefused 40 0\n");
}

TEST(UnoMidiOutputPortFactory, PortNotificationsReachTheOwnerAsZeroOrOne)
{
    FakeUnoInstall install(QV_FAKE_UNO_FULL);
    // Declared before the factory, whose callback refers to it, and therefore destroyed after it.
    std::vector<int> states;
    UnoMidiOutputPortFactory factory([&states](int s) { states.push_back(s); });
    install.AttachHooks();
    std::unique_ptr<IMidiOutputPort> port = factory.OpenPort(1);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(install.Notify(true, true));
    ASSERT_TRUE(install.Notify(false, true));
    ASSERT_TRUE(install.Notify(true, false));  // no context: nothing
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

TEST(MidiOutputPortFactories, BusyMessagesNameThePort)
{
    FakeUnoInstall install(QV_FAKE_UNO_FULL);
    UnoMidiOutputPortFactory uno([](int) {});
    JuceMidiOutputPortFactory juceFactory;
    EXPECT_EQ(uno.GetPortBusyMessage("Tastrel MIDI"),
              "To enjoy full controller integration with feedback, please disable the MIDI Port called Tastrel MIDI "
              "in the DAW's MIDI Out preferences, then click Retry.");
    EXPECT_EQ(juceFactory.GetPortBusyMessage("Tastrel MIDI"), "Couldn't open port Tastrel MIDI.");
}

TEST(MidiOutputPortFactories, TheChoiceFallsBackToJuceWhenTheLibraryIsMissingOrIncomplete)
{
    struct Case
    {
        const char* variant;
        bool uno;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {QV_FAKE_UNO_FULL, true, ""},
        {QV_FAKE_UNO_NO_IS_PORT_OPENED, false, "Could not locate the function UnoMidiOutput_IsPortOpened\n"},
        {nullptr, false, "ERROR : unable to find unomidiout folder"},
        {kBuiltIn, true, ""},
    };
    for (const Case& c : cases)
    {
        FakeUnoInstall install(c.variant);
        std::string failure;
        std::unique_ptr<IMidiOutputPortFactory> f = CreateMidiOutputPortFactory([](int) {}, failure);
        ASSERT_NE(f, nullptr);
        // The two casts together pin the concrete type: exactly one of them must succeed in each
        // case.
        EXPECT_EQ(dynamic_cast<UnoMidiOutputPortFactory*>(f.get()) != nullptr, c.uno);
        EXPECT_EQ(dynamic_cast<JuceMidiOutputPortFactory*>(f.get()) != nullptr, !c.uno);
        EXPECT_EQ(failure, c.failure);
    }
}

// The manager that falls back on JUCE's devices logs the missing library and
// has its host tell the user once; a complete library tells nothing.
TEST(MidiOutputPortFactories, TheManagerTellsOfAMissingLibrary)
{
    struct CountingHost : OutputMidiManager::Host
    {
        int told = 0;
        void ShowMissingFilesMessage() override { ++told; }
    };
    struct Case
    {
        const char* variant;
        int told;
    };
    const std::vector<Case> cases = {
        {QV_FAKE_UNO_FULL, 0},
        {QV_FAKE_UNO_NO_IS_PORT_OPENED, 1},
        {nullptr, 1},
        {kBuiltIn, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant != nullptr ? c.variant : "no library");
        FakeUnoInstall install(c.variant);
        // A fresh capture for each variant, so the counts start from zero.
        LogCapture capture;
        CLog::GetInstance().SetCategoryLevel("midi", kLogError);
        CountingHost host;
        {
            OutputMidiManager manager(&host, nullptr, false);
            EXPECT_EQ(capture.Count("unomidiout.dll not found !"), c.told) << capture.All();
        }
        // Read after the manager is gone, so a message shown during its destruction would be
        // counted as well.
        EXPECT_EQ(host.told, c.told);
        // without a host the log line stays and nothing else happens
        OutputMidiManager alone(nullptr, nullptr, false);
        // The capture spans both managers. With a missing library each logs one line, giving 2 * 1
        // = 2; with a complete one the count stays 0.
        EXPECT_EQ(capture.Count("unomidiout.dll not found !"), 2 * c.told) << capture.All();
    }
}

TEST(JuceMidiOutputPortFactory, AnIndexPastTheDeviceListGivesNoPort)
{
    LogCapture capture;
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
    JuceMidiOutputPortFactory factory;
    // The device count is the first index past the end on whatever machine runs this; without
    // devices it is 0.
    const int count = juce::MidiOutput::getAvailableDevices().size();
    EXPECT_EQ(factory.OpenPort(count), nullptr);
    EXPECT_EQ(factory.OpenPort(-1), nullptr);
    EXPECT_EQ(capture.Count("Couldn't open port"), 2) << capture.All();
}

TEST(JuceMidiOutputPort, WithoutADeviceNothingIsSentAndTheLockStateIsZero)
{
    JuceMidiOutputPort port(nullptr);
    EXPECT_FALSE(port.SendMessageNow(NoteOn()));
    // Even an empty block is refused without a device, whereas the keyboard library's port reports
    // success for one.
    EXPECT_FALSE(port.SendBlockNow(juce::MidiBuffer()));
    EXPECT_FALSE(port.LockPort());
    EXPECT_FALSE(port.CanSpeak());
    EXPECT_EQ(port.GetLockState(), 0);
}

// A capturing port for the logged send.
namespace {
class CountingPort final : public IMidiOutputPort
{
public:
    bool LockPort() override { return true; }
    bool UnlockPort() override { return true; }
    // Counts the attempt before handing back the preset result, so a refused send is counted too.
    bool SendMessageNow(const juce::MidiMessage&) override { return ++sends, result; }
    bool SendBlockNow(const juce::MidiBuffer&) override { return true; }
    bool SendSoftDisconnect() override { return true; }
    bool CanSpeak() override { return true; }
    int GetLockState() override { return 1; }
    int sends = 0;
    bool result = true;
};
} // namespace

TEST(IMidiOutputPort, SendMessageLoggedTracesTheBytesOnlyAtDebugLevel)
{
    LogCapture capture;
    CountingPort port;
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
    EXPECT_TRUE(port.SendMessageLogged(NoteOn()));
    EXPECT_FALSE(capture.Contains("90 3c 64 "));

    CLog::GetInstance().SetCategoryLevel("midi", kLogDebug);
    // A refused send must still be traced, and its result must still reach the caller. Controller
    // 7 with value 5 on channel 2 encodes as b1 07 05, since the status byte counts channels from
    // zero.
    port.result = false;
    EXPECT_FALSE(port.SendMessageLogged(juce::MidiMessage::controllerEvent(2, 7, 5)));
    EXPECT_TRUE(capture.Contains("b1 07 05 ")) << capture.All();
    EXPECT_EQ(port.sends, 2);
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
}

// Where the ALSA sequencer exists: a virtual input port receives the bytes
// sent through a port the JUCE factory opened on it.
TEST(JuceMidiOutputPort, BytesReachAnAlsaVirtualInput)
{
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer device (/dev/snd/seq) on this machine";

    struct Collector : juce::MidiInputCallback
    {
        // JUCE calls this on its own MIDI thread while the test polls Get, hence the lock around
        // the bytes. Messages are appended without a boundary between them.
        void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& m) override
        {
            const juce::ScopedLock sl(lock);
            bytes.insert(bytes.end(), m.getRawData(), m.getRawData() + m.getRawDataSize());
        }
        std::vector<juce::uint8> Get()
        {
            const juce::ScopedLock sl(lock);
            return bytes;
        }
        juce::CriticalSection lock;
        std::vector<juce::uint8> bytes;
    } collector;

    // The collector is declared before the input and so outlives it, which the callback pointer
    // requires.
    std::unique_ptr<juce::MidiInput> input = juce::MidiInput::createNewDevice("QV virtual keyboard", &collector);
    if (input == nullptr)
        GTEST_SKIP() << "the ALSA sequencer refused a virtual port";
    input->start();

    JuceMidiOutputPortFactory factory;
    std::unique_ptr<IMidiOutputPort> port;
    const juce::Array<juce::MidiDeviceInfo> devices = juce::MidiOutput::getAvailableDevices();
    // The virtual input shows up among the output devices under its own name, and its position
    // there is the index the factory expects.
    for (int i = 0; i < devices.size(); ++i)
        if (devices[i].name == "QV virtual keyboard")
            port = factory.OpenPort(i);
    ASSERT_NE(port, nullptr);
    const juce::uint8 frame[] = {0xF0, 0x00, 0x21, 0x7D, 0x02, 0x02, 0x03, 0x05, 0x64, 0xF7};
    EXPECT_TRUE(port->SendMessageNow(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))));
    EXPECT_TRUE(port->SendMessageNow(juce::MidiMessage(frame, sizeof frame)));
    const std::vector<juce::uint8> expected = {0x90, 0x3c, 0x64, 0xF0, 0x00, 0x21, 0x7D, 0x02, 0x02, 0x03, 0x05, 0x64, 0xF7};
    // Delivery is asynchronous, so this waits until 3 + 10 = 13 bytes have arrived, for at most
    // 2000 * 5 ms, about ten seconds. A timeout is not reported here; the final comparison fails
    // instead.
    for (int tries = 0; tries < 2000 && collector.Get().size() < expected.size(); ++tries)
        juce::Thread::sleep(5);
    input->stop();
    EXPECT_EQ(collector.Get(), expected);
}
