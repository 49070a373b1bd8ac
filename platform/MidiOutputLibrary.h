#pragma once
// The keyboard maker's MIDI-output library ("unomidiout"): the controller
// keyboard's own output port, with port locking, a can-speak query and a soft
// disconnect, reached through nine entry points. A library file the
// installation holds is bound by the MIDI layer; this layer gives the form
// that stands in for it where the installation holds none.
//
// Linux decisions:
//  - The maker builds the library for Windows only, so a Linux installation
//    holds no library file. Its form here is built in and counts as found:
//    its ports are the system's MIDI output devices, opened by their index
//    in the system's device list through the opener the caller gives. A
//    system device has no lock and no soft disconnect: while the port is
//    open, locking, unlocking, the can-speak query and the soft disconnect
//    succeed and the lock state is 0; the library never notifies.
//  - A test selects a simulated form instead (SetSimulatedMidiOutputLibrary):
//    present, where every call answers through a library object of the
//    test's, or absent, where the library is missing as on an installation
//    that lost its file.
#include <cstdint>
#include <functional>
#include <memory>

namespace Korvane::Platform {

class IMidiOutputLibrary
{
public:
    // The library's port notification: the context given when the port was
    // opened, and its lock state.
    using NotifyFn = void (*)(void* context, bool state);

    virtual ~IMidiOutputLibrary() = default;

    // The client handle of the port opened on that index; negative when it
    // does not open.
    virtual int OpenPort(int portIndex, NotifyFn notify, void* context) = 0;
    virtual bool IsPortOpened(int portIndex) = 0;
    virtual bool ClosePort(int client, int portIndex) = 0;
    virtual bool SendDataNowToPort(int client, int portIndex, const unsigned char* data, int size) = 0;
    virtual bool SendSoftDisconnect(int client, int portIndex) = 0;
    virtual bool CanSpeak(int client, int portIndex) = 0;
    virtual int GetLockState(int client, int portIndex) = 0;
    virtual bool LockPort(int client, int portIndex) = 0;
    virtual bool UnlockPort(int client, int portIndex) = 0;
};

// Opens the system's MIDI output device of that index and gives the function
// that sends one message's bytes to it (the device closes with the last copy
// of that function); an empty function when the device does not open.
using SystemMidiOutputOpener = std::function<std::function<bool(const unsigned char*, int)>(int portIndex)>;

// The library's form where no library file is installed: the built-in form
// over `openSystemOutput`, the simulated library a test selected, or null
// when the library is missing.
std::unique_ptr<IMidiOutputLibrary> OpenBuiltInMidiOutputLibrary(SystemMidiOutputOpener openSystemOutput);

// A library a test selects in place of the built-in form: every call of the
// opened library goes to `library` (not owned), or, with no library, the
// library is missing.
struct SimulatedMidiOutputLibrary
{
    IMidiOutputLibrary* library = nullptr;
};

// Installs `simulated` (not owned; null gives the built-in form back).
void SetSimulatedMidiOutputLibrary(const SimulatedMidiOutputLibrary* simulated);

} // namespace Korvane::Platform
