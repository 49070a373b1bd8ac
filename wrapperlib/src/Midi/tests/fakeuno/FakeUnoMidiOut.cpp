// A stand-in for the keyboard maker's MIDI-output library: the nine entry
// points with their C signatures, and a few test hooks that record and steer
// what the calls do. Built in variants (see the test CMakeLists).
#include <cstdio>
#include <string>

namespace {
using NotifyFn = void (*)(void*, bool);
// Log of the port calls in call order, one line each, ending in a newline. The test hooks add
// nothing to it. A pointer obtained from FakeUno_Calls holds only until the next recorded call or
// reset, since both change this string.
std::string gCalls;
NotifyFn gNotify = nullptr;
void* gContext = nullptr;
// Sends still allowed before refusals start: negative means no limit, 0 refuses each send.
int gSendsBeforeFailure = -1;
int gLockState = 1;
// Keeps a handle distinct from its index: opening index 2 returns 42, and closing that port logs
// "close 42 2".
const int kHandleBase = 40;

void Record(const std::string& line) { gCalls += line + "\n"; }
std::string Pair(int handle, int index) { return std::to_string(handle) + " " + std::to_string(index); }
} // namespace

extern "C" {

__attribute__((visibility("default"))) int UnoMidiOutput_OpenPort(int index, NotifyFn notify, void* context)
{
    Record("open " + std::to_string(index));
#ifdef FAKE_UNO_FAIL_INDEX_3
    // The attempt is already logged when this variant refuses, and the notification of an earlier
    // open stays in place.
    if (index == 3)
        return -1;
#endif
    gNotify = notify;
    gContext = context;
    return kHandleBase + index;
}

#ifndef FAKE_UNO_NO_IS_PORT_OPENED
__attribute__((visibility("default"))) bool UnoMidiOutput_IsPortOpened(int index)
{
    Record("isopened " + std::to_string(index));
    return true;
}
#endif

__attribute__((visibility("default"))) bool UnoMidiOutput_ClosePort(int handle, int index)
{
    Record("close " + Pair(handle, index));
    // There is one notification slot for all ports, so closing any port empties it, whichever
    // handle is passed.
    gNotify = nullptr;
    gContext = nullptr;
    return true;
}

__attribute__((visibility("default"))) bool UnoMidiOutput_SendDataNowToPort(int handle, int index,
                                                                          const unsigned char* data, int size)
{
    // A refusal logs no bytes and leaves the count at 0, so later sends are refused too until a
    // hook changes the count.
    if (gSendsBeforeFailure == 0)
    {
        Record("refused " + Pair(handle, index));
        return false;
    }
    // With a count of 2, two sends take it to 1 and then 0, and the third is refused. A negative
    // count is never decremented.
    if (gSendsBeforeFailure > 0)
        --gSendsBeforeFailure;
    std::string line = "send " + Pair(handle, index);
    // Room for exactly a space, two hex digits and the terminator; the bytes are unsigned, so no
    // value prints wider than ff.
    char hex[4];
    for (int i = 0; i < size; ++i)
    {
        std::snprintf(hex, sizeof hex, " %02x", data[i]);
        line += hex;
    }
    Record(line);
    return true;
}

__attribute__((visibility("default"))) bool UnoMidiOutput_SendSoftDisconnect(int handle, int index)
{
    Record("disconnect " + Pair(handle, index));
    return true;
}

__attribute__((visibility("default"))) bool UnoMidiOutput_CanSpeak(int handle, int index)
{
    Record("canspeak " + Pair(handle, index));
    return false;
}

__attribute__((visibility("default"))) int UnoMidiOutput_GetLockState(int handle, int index)
{
    Record("lockstate " + Pair(handle, index));
    return gLockState;
}

// Locking and unlocking are only logged. The reported lock state moves through
// FakeUno_SetLockState and FakeUno_Reset alone.
__attribute__((visibility("default"))) bool UnoMidiOutput_LockPort(int handle, int index)
{
    Record("lock " + Pair(handle, index));
    return true;
}

__attribute__((visibility("default"))) bool UnoMidiOutput_UnlockPort(int handle, int index)
{
    Record("unlock " + Pair(handle, index));
    return false;
}

// Test hooks.
__attribute__((visibility("default"))) const char* FakeUno_Calls() { return gCalls.c_str(); }
__attribute__((visibility("default"))) void FakeUno_Reset()
{
    // The stored notification and context survive a reset, so a port opened earlier can still be
    // notified.
    gCalls.clear();
    gSendsBeforeFailure = -1;
    gLockState = 1;
}
// The next n sends succeed, the ones after fail.
__attribute__((visibility("default"))) void FakeUno_FailSendsAfter(int n) { gSendsBeforeFailure = n; }
__attribute__((visibility("default"))) void FakeUno_SetLockState(int state) { gLockState = state; }
// Calls the last opened port's notification, with its context or with none.
__attribute__((visibility("default"))) bool FakeUno_Notify(bool state, bool withContext)
{
    // Null before the first successful open and after a close.
    if (gNotify == nullptr)
        return false;
    gNotify(withContext ? gContext : nullptr, state);
    return true;
}
}
