// The keyboard output library's built-in form over the system's devices, and
// the simulated forms a test selects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/MidiOutputLibrary.h"

using namespace Korvane::Platform;

namespace {

// System devices 0 and 2 open; each open device records what it was sent
// and whether it is still open.
struct FakeSystemOutputs
{
    // One opened system device. The send function handed to the library is its only lasting owner,
    // so the device exists exactly as long as some copy of that function does.
    struct Device
    {
        int index = -1;
        // Each send adds one entry, so message boundaries stay visible and a test can count the
        // sends as well as compare their bytes.
        std::vector<std::vector<unsigned char>> sent;
    };
    // Filled before the index is checked, so it also lists the indices that were refused.
    std::vector<int> opened;
    // Weak pointers, so that this record does not keep a device open. Entries are in order of
    // opening and not by system index: after opening 2 and then 0, entry 0 is device 2.
    std::vector<std::weak_ptr<Device>> devices;

    // The returned opener holds a pointer to this object, which must therefore outlive the library
    // that was given the opener. The tests declare it before the library for that reason.
    SystemMidiOutputOpener Opener()
    {
        return [this](int index) -> std::function<bool(const unsigned char*, int)> {
            opened.push_back(index);
            // An empty function is how the opener reports a device that does not open.
            if (index != 0 && index != 2)
                return {};
            auto device = std::make_shared<Device>();
            device->index = index;
            devices.push_back(device);
            // The captured shared pointer is what keeps the device open; destroying the last copy
            // of this function closes it.
            return [device](const unsigned char* data, int size) {
                // Copies the bytes, so the caller's buffer need not live beyond the call.
                device->sent.emplace_back(data, data + size);
                return true;
            };
        };
    }
    // The n-th device opened, while it is open.
    std::shared_ptr<Device> Nth(std::size_t n) const { return devices.at(n).lock(); }
};

// Records the calls that reach it.
struct RecordingLibrary : IMidiOutputLibrary
{
    // One line per logged call, in call order. IsPortOpened and GetLockState leave no line here.
    std::string calls;
    int OpenPort(int portIndex, NotifyFn, void*) override
    {
        calls += "open " + std::to_string(portIndex) + "\n";
        // A fixed handle, so a test that gets 7 knows that this library answered.
        return 7;
    }
    bool IsPortOpened(int) override { return true; }
    bool ClosePort(int client, int portIndex) override { return Call("close", client, portIndex); }
    bool SendDataNowToPort(int client, int portIndex, const unsigned char*, int size) override
    {
        // The size becomes part of the call's name: two bytes to handle 7, port 3 are logged as
        // "send 2 7 3".
        return Call("send " + std::to_string(size), client, portIndex);
    }
    bool SendSoftDisconnect(int client, int portIndex) override { return Call("disconnect", client, portIndex); }
    bool CanSpeak(int client, int portIndex) override { return Call("canspeak", client, portIndex); }
    // Differs from the 0 that the built-in form gives for an open port, which shows whose answer
    // came through.
    int GetLockState(int, int) override { return 1; }
    bool LockPort(int client, int portIndex) override { return Call("lock", client, portIndex); }
    bool UnlockPort(int client, int portIndex) override { return Call("unlock", client, portIndex); }
    bool Call(const std::string& what, int client, int portIndex)
    {
        calls += what + " " + std::to_string(client) + " " + std::to_string(portIndex) + "\n";
        return true;
    }
};

} // namespace

TEST(MidiOutputLibrary, TheBuiltInFormSendsToTheSystemDeviceOfItsPortUntilItCloses)
{
    // Declared before the library, so it is destroyed after it and the opener's pointer stays
    // valid.
    FakeSystemOutputs system;
    std::unique_ptr<IMidiOutputLibrary> library = OpenBuiltInMidiOutputLibrary(system.Opener());
    ASSERT_NE(library, nullptr);

    // Port 2 is opened first, so it is device 0 in the record and port 0 is device 1.
    const int first = library->OpenPort(2, nullptr, nullptr);
    const int second = library->OpenPort(0, nullptr, nullptr);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(library->OpenPort(1, nullptr, nullptr), -1) << "a device that does not open gives no port";
    EXPECT_EQ(library->OpenPort(-1, nullptr, nullptr), -1);
    EXPECT_EQ(system.opened, (std::vector<int>{2, 0, 1})) << "a negative index asks no device";
    EXPECT_TRUE(library->IsPortOpened(2));
    EXPECT_FALSE(library->IsPortOpened(1));

    const unsigned char noteOn[] = {0x90, 0x3C, 0x64};
    EXPECT_TRUE(library->SendDataNowToPort(first, 2, noteOn, 3));
    // A handle is valid only together with the index it was opened for, even though port 0 is open
    // too.
    EXPECT_FALSE(library->SendDataNowToPort(first, 0, noteOn, 3)) << "the handle belongs to another index";
    EXPECT_FALSE(library->SendDataNowToPort(first, 2, noteOn, 0));
    // Nth gives null for a closed device, so this must hold before the pointer is followed.
    ASSERT_NE(system.Nth(0), nullptr);
    // Exactly one message: the two refused sends above must not have reached the device.
    EXPECT_EQ(system.Nth(0)->sent, (std::vector<std::vector<unsigned char>>{{0x90, 0x3C, 0x64}}));
    EXPECT_TRUE(system.Nth(1)->sent.empty());

    // A system device has no lock: every port call succeeds while it is open.
    struct Case
    {
        const char* call;
        bool (IMidiOutputLibrary::*fn)(int, int);
    };
    const std::vector<Case> calls = {{"lock", &IMidiOutputLibrary::LockPort},
                                     {"unlock", &IMidiOutputLibrary::UnlockPort},
                                     {"can speak", &IMidiOutputLibrary::CanSpeak},
                                     {"soft disconnect", &IMidiOutputLibrary::SendSoftDisconnect}};
    for (const Case& c : calls)
    {
        SCOPED_TRACE(c.call);
        EXPECT_TRUE((library.get()->*c.fn)(first, 2));
        // Both handles are at least 0, so their sum plus one is larger than either and belongs to
        // no port; handles 0 and 1, for instance, give 2.
        EXPECT_FALSE((library.get()->*c.fn)(first + second + 1, 2));
    }
    EXPECT_EQ(library->GetLockState(first, 2), 0);

    EXPECT_TRUE(library->ClosePort(first, 2));
    // Closing must destroy the library's copy of the send function, not just mark the port closed.
    EXPECT_EQ(system.Nth(0), nullptr) << "the device stays open after its port closed";
    EXPECT_FALSE(library->ClosePort(first, 2));
    EXPECT_FALSE(library->IsPortOpened(2));
    EXPECT_FALSE(library->SendDataNowToPort(first, 2, noteOn, 3));
    EXPECT_FALSE(library->LockPort(first, 2));
    // The second port was never closed by hand, so destroying the library has to release its
    // device.
    library.reset();
    EXPECT_EQ(system.Nth(1), nullptr) << "the library's last port outlived it";
}

TEST(MidiOutputLibrary, ATestSelectsAPresentOrAnAbsentLibrary)
{
    FakeSystemOutputs system;
    RecordingLibrary recording;
    // Holds only the address of the recording library, which has to outlive every use of the form
    // opened from it.
    const SimulatedMidiOutputLibrary present{&recording};
    SetSimulatedMidiOutputLibrary(&present);
    std::unique_ptr<IMidiOutputLibrary> library = OpenBuiltInMidiOutputLibrary(system.Opener());
    ASSERT_NE(library, nullptr);
    const unsigned char data[] = {0xF0, 0xF7};
    EXPECT_EQ(library->OpenPort(3, nullptr, nullptr), 7);
    EXPECT_TRUE(library->LockPort(7, 3));
    EXPECT_TRUE(library->SendDataNowToPort(7, 3, data, 2));
    EXPECT_EQ(library->GetLockState(7, 3), 1);
    EXPECT_TRUE(library->ClosePort(7, 3));
    EXPECT_EQ(recording.calls, "open 3\nlock 7 3\nsend 2 7 3\nclose 7 3\n");
    EXPECT_TRUE(system.opened.empty()) << "the simulated library opened a system device";

    // Without a library pointer the simulation stands for a system that has none, and opening
    // gives null.
    const SimulatedMidiOutputLibrary absent;
    SetSimulatedMidiOutputLibrary(&absent);
    EXPECT_EQ(OpenBuiltInMidiOutputLibrary(system.Opener()), nullptr);

    // Ends the simulation, which would otherwise stay selected for whatever opens the library
    // next.
    SetSimulatedMidiOutputLibrary(nullptr);
    library = OpenBuiltInMidiOutputLibrary(system.Opener());
    ASSERT_NE(library, nullptr);
    EXPECT_GE(library->OpenPort(0, nullptr, nullptr), 0);
    // Index 0 is the sole entry, so none of the simulated calls before it asked the system.
    EXPECT_EQ(system.opened, (std::vector<int>{0}));
}
