/*
 * Keeps the computer from sleeping by holding at most one logind inhibitor lock for the whole
 * process. State() owns the one shared record, and the public functions take its mutex, so calls
 * from different threads run one after another. RequestSystemAwake asks the simulated manager if
 * one is set and otherwise TakeInhibitorLock, then stores the descriptor that ReleaseSystemAwake
 * later closes. A request made while a lock is held succeeds without taking another, so a single
 * release undoes any number of requests.
 */
#include "platform/PowerRequest.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Korvane::Platform {
namespace {

struct PowerState
{
    std::mutex lock;
    int fd = -1;
    bool simulatedHeld = false;
    SimulatedPowerManager* simulated = nullptr;
};

PowerState& State()
{
    static PowerState state;
    return state;
}

enum class Inhibit
{
    Taken,
    NoManager,
    Refused
};

// Asks logind for a sleep and idle inhibitor lock; the lock is the file
// descriptor of the answer, held until it is closed.
Inhibit TakeInhibitorLock(int& fd)
{
    DBusError error;
    dbus_error_init(&error);
    // The system bus's address is read at each request (the bus library keeps
    // the first one it read for the whole process).
    const char* configured = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const char* address = configured != nullptr && *configured != '\0'
                              ? configured
                              : "unix:path=/var/run/dbus/system_bus_socket";
    // A private connection belongs to this call alone, so it must be closed before its last
    // reference is dropped.
    DBusConnection* bus = dbus_connection_open_private(address, &error);
    if (bus != nullptr && !dbus_bus_register(bus, &error))
    {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    if (bus == nullptr)
    {
        dbus_error_free(&error);
        return Inhibit::NoManager;
    }
    // Stops libdbus from ending the whole process if the bus connection drops.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    Inhibit result = Inhibit::Refused;
    DBusMessage* call = dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                                     "org.freedesktop.login1.Manager", "Inhibit");
    // libdbus takes the address of a string pointer for DBUS_TYPE_STRING, so these have to be
    // named variables.
    const char* what = "sleep:idle";
    const char* who = "Quirvel V";
    const char* why = "A firmware update is being installed";
    const char* mode = "block";
    if (call != nullptr && dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who,
                                                    DBUS_TYPE_STRING, &why, DBUS_TYPE_STRING, &mode,
                                                    DBUS_TYPE_INVALID))
    {
        // Blocks for up to 5000 ms while RequestSystemAwake holds the state mutex, so a release or
        // a query from another thread can wait as long.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
        if (reply != nullptr)
        {
            int received = -1;
            if (dbus_message_get_args(reply, &error, DBUS_TYPE_UNIX_FD, &received, DBUS_TYPE_INVALID) &&
                received >= 0)
            {
                // libdbus hands out its own duplicate of the descriptor, so it outlives the reply
                // and the connection; the caller must close it.
                fd = received;
                result = Inhibit::Taken;
            }
            dbus_message_unref(reply);
        }
        else if (dbus_error_is_set(&error) && (std::strcmp(error.name, DBUS_ERROR_SERVICE_UNKNOWN) == 0 ||
                                               std::strcmp(error.name, DBUS_ERROR_NAME_HAS_NO_OWNER) == 0))
        {
            result = Inhibit::NoManager;
        }
    }
    if (call != nullptr)
        dbus_message_unref(call);
    dbus_error_free(&error);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return result;
}

} // namespace

bool RequestSystemAwake()
{
    PowerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.simulated != nullptr)
    {
        if (state.simulatedHeld)
            return true;
        if (state.simulated->refuse)
            return false;
        ++state.simulated->taken;
        // The simulated lock is counted once: three requests in a row leave taken at 1.
        state.simulatedHeld = true;
        return true;
    }
    if (state.fd >= 0)
        return true;
    int fd = -1;
    switch (TakeInhibitorLock(fd))
    {
    case Inhibit::Taken:
        state.fd = fd;
        return true;
    case Inhibit::NoManager:
        // Success without a lock: fd stays -1, IsSystemAwakeHeld answers false, and the next
        // request asks the bus again.
        return true;
    case Inhibit::Refused:
        break;
    }
    return false;
}

void ReleaseSystemAwake()
{
    PowerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.simulated != nullptr && state.simulatedHeld)
    {
        ++state.simulated->released;
        state.simulatedHeld = false;
    }
    if (state.fd >= 0)
    {
        ::close(state.fd);
        state.fd = -1;
    }
}

bool IsSystemAwakeHeld()
{
    PowerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.fd >= 0 || state.simulatedHeld;
}

void SetSimulatedPowerManager(SimulatedPowerManager* manager)
{
    PowerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.simulated = manager;
    // Forgets a simulated hold without counting a release. A real descriptor in fd is kept and can
    // still be released.
    state.simulatedHeld = false;
}

} // namespace Korvane::Platform
