#pragma once
// A display for the tests that open windows. CTest runs the suites under
// xvfb-run; a test program started by hand without a display starts a private
// Xvfb server instead. A bare X server has no window manager, so the
// window-manager atoms that the GUI toolkit only looks up (never makes) are
// missing, and the toolkit then asks the server about atom 0, an error that
// ends the process: they are made here, on a connection kept open so that the
// server keeps them. As a plug-in host does, X errors are reported instead of
// ending the process (suites share one display, and a window of another test
// can vanish while the toolkit looks at the window tree). libX11 is loaded at
// run time, as the toolkit loads it.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace Korvane::TestSupport {

class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { Stop(); }

    // True when a display is there (the one set, or a private server started
    // on a free display number, see StartServer), with the window-manager atoms made unless
    // the code under test is to make them itself. `reportXErrors` false
    // leaves Xlib's default handler in place (it ends the process on an X
    // error), for a test that checks that no X error happens.
    bool Ensure(bool makeWindowManagerAtoms = true, bool reportXErrors = true)
    {
        const char* display = std::getenv("DISPLAY");
        if ((display == nullptr || *display == 0) && !StartServer())
            return false;
        if (makeWindowManagerAtoms)
            MakeWindowManagerAtoms(reportXErrors);
        return true;
    }

    void Stop()
    {
        CloseAtomsConnection();
        if (mPid > 0)
        {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

private:
    // Private servers take display numbers from kFirstNumber upward, never
    // the toolkit's default display (:0, opened when DISPLAY is unset) that a
    // test may expect to be absent, and clear of the numbers xvfb-run -a
    // hands out from 99. A number whose lock file is there is passed over; a
    // server that cannot take its number (another program started one there
    // at the same moment) ends at once, and the next number is tried. The
    // server writes its number to a pipe once it accepts connections
    // (-displayfd), so nothing waits a fixed time for it to come up.
    static constexpr int kFirstNumber = 200;
    static constexpr int kNumbersTried = 200;

    bool StartServer()
    {
        for (int number = kFirstNumber; number < kFirstNumber + kNumbersTried; ++number)
        {
            if (::access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
                continue;
            switch (StartServerAt(number))
            {
            case Start::kStarted:
                ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
                return true;
            case Start::kNumberTaken:
                continue;
            case Start::kNoServer:
                break;
            }
            break;
        }
        std::fprintf(stderr, "VirtualDisplay: Xvfb did not start\n");
        return false;
    }

    enum class Start { kStarted, kNumberTaken, kNoServer };

    Start StartServerAt(int number)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return Start::kNoServer;
        mPid = ::fork();
        if (mPid == 0)
        {
            // The server ends with the test, even one that crashes, and
            // never writes into the test's output.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            // QV_TEST_SCREEN ("<w>x<h>x<depth>") gives a test that needs a
            // larger screen its own.
            const char* screen = std::getenv("QV_TEST_SCREEN");
            const std::string name = ":" + std::to_string(number);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     screen != nullptr && *screen != 0 ? screen : "1920x1080x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (mPid < 0)
        {
            ::close(fds[0]);
            mPid = -1;
            return Start::kNoServer;
        }
        // The number and a newline; end of file if the server did not start.
        std::string written;
        char c = 0;
        for (;;)
        {
            const ssize_t got = ::read(fds[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1 || c == '\n')
                break;
            written += c;
        }
        ::close(fds[0]);
        if (written == std::to_string(number))
            return Start::kStarted;
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
        // 127: there is no Xvfb to run.
        return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? Start::kNoServer : Start::kNumberTaken;
    }

    void MakeWindowManagerAtoms(bool reportXErrors)
    {
        if (mConnection != nullptr)
            return;
        mX11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (mX11 == nullptr)
            return;
        using OpenFn = void* (*)(const char*);
        using InternFn = unsigned long (*)(void*, const char*, int);
        using SyncFn = int (*)(void*, int);
        auto open = reinterpret_cast<OpenFn>(::dlsym(mX11, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternFn>(::dlsym(mX11, "XInternAtom"));
        auto sync = reinterpret_cast<SyncFn>(::dlsym(mX11, "XSync"));
        if (open == nullptr || intern == nullptr || sync == nullptr)
            return;
        if (auto setHandler = reinterpret_cast<int (*(*)(int (*)(void*, void*)))(void*, void*)>(
                ::dlsym(mX11, "XSetErrorHandler"));
            setHandler != nullptr && reportXErrors)
            setHandler(&ReportXError);
        mConnection = open(nullptr);
        if (mConnection == nullptr)
            return;
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_FRAME_EXTENTS", "_NET_WORKAREA"})
            intern(mConnection, name, 0);
        sync(mConnection, 0);
    }

    // Xlib's error event: its error and request codes sit after the type,
    // the display, the resource id and the serial number.
    struct XErrorEventHead
    {
        int type;
        void* display;
        unsigned long resourceid;
        unsigned long serial;
        unsigned char error_code;
        unsigned char request_code;
    };
    static int ReportXError(void*, void* event)
    {
        XErrorEventHead e{};
        std::memcpy(&e, event, sizeof e);
        std::fprintf(stderr, "X error %d on request %d\n", e.error_code, e.request_code);
        return 0;
    }

    void CloseAtomsConnection()
    {
        if (mConnection != nullptr && mX11 != nullptr)
            if (auto close = reinterpret_cast<int (*)(void*)>(::dlsym(mX11, "XCloseDisplay")))
                close(mConnection);
        mConnection = nullptr;
        if (mX11 != nullptr)
            ::dlclose(mX11);
        mX11 = nullptr;
    }

    pid_t mPid = -1;
    void* mX11 = nullptr;
    void* mConnection = nullptr;
};

} // namespace Korvane::TestSupport
