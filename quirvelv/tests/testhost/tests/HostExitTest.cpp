// A host process that ends while the plug-in's editor is open. Each case runs
// a host in a child process: it loads the bundle, opens the editor in a host
// window, most often draws it and plays a note, and then calls exit(0) with
// everything still open (as a host that quits without closing its plug-ins
// does), from its main thread or from another one (while the main thread
// waits, or goes on serving its message loop), or first closes the editor and
// the instance. The child must end with its own exit code, and leave no X
// shared-memory segment behind (none of the machine's memory stays taken
// once it ended, whatever its windows were doing). It keeps
// Xlib's default error handler, which ends the process on any X error; the
// cases on a fresh X server of their own (no window manager, so none of the
// window-manager atoms exist yet) check that the plug-in makes them before
// its toolkit reads them.
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/VirtualDisplay.h"

namespace {

// Raised once the OpenGL driver's compiler (Mesa's llvmpipe: LLVM) has made
// the first of the static objects of its first run, on the toolkit's render
// thread as it compiles what the editor's first frames draw (the others came
// as the driver was loaded). Constant-initialised: the registrations start
// before main.
std::atomic<bool> gDriverCompilerStarted{false};

} // namespace

// Every library's registration of the end of a static object passes here
// first (the program's own definition comes before the C library's).
namespace __cxxabiv1 {
extern "C" int __cxa_atexit(void (*work)(void*), void* arg, void* module) noexcept
{
    using Register = int (*)(void (*)(void*), void*, void*);
    static const auto next = reinterpret_cast<Register>(::dlsym(RTLD_NEXT, "__cxa_atexit"));
    Dl_info info{};
    char thread[16] = {};
    if (!gDriverCompilerStarted.load() && ::dladdr(reinterpret_cast<void*>(work), &info) != 0 &&
        info.dli_fname != nullptr && std::strstr(info.dli_fname, "libLLVM") != nullptr &&
        ::pthread_getname_np(::pthread_self(), thread, sizeof thread) == 0 &&
        std::strcmp(thread, "OpenGL Renderer") == 0)
        gDriverCompilerStarted.store(true);
    return next(work, arg, module);
}
} // namespace __cxxabiv1

namespace {

using Korvane::TestSupport::ScopedEnv;
using Korvane::TestSupport::VirtualDisplay;

enum class Server { kShared, kFreshWithoutWindowManager };
enum class Ending { kExitWithEditorOpen, kExitFromAnotherThread, kExitFromAnotherThreadInLoop, kCloseThenExit };

struct Case {
    const char* name;
    const char* bundle;
    Server server;
    Ending ending;
    // Whether the host draws the editor and plays a note before it ends
    // (else it ends at once, while the editor starts drawing).
    bool plays;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The child's exit codes other than 0.
constexpr int kNoInstance = 3;
constexpr int kNoEditor = 4;
constexpr int kEditorBeforeCompiler = 5;

// Whether the OpenGL driver compiles with LLVM (Mesa's software rasteriser).
bool DriverCompilerLoaded()
{
    return ::dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void*) {
                   return info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libLLVM") != nullptr ? 1 : 0;
               },
               nullptr) != 0;
}

[[noreturn]] void RunHost(const Case& c)
{
    testhost::UseTempProgramData();
    auto host = std::make_unique<testhost::JuceHost>();
    std::string error;
    auto instance = host->Create(testhost::FindBundle(c.bundle), 48000.0, 256, error);
    if (instance == nullptr) {
        std::fprintf(stderr, "no instance: %s\n", error.c_str());
        std::_Exit(kNoInstance);
    }
    auto window = std::make_unique<testhost::EditorWindow>(*instance);
    if (!window->IsOpen()) {
        std::fprintf(stderr, "no editor\n");
        std::_Exit(kNoEditor);
    }
    if (c.plays) {
        testhost::PumpMessages(400);
        testhost::RenderJuce(*instance, 9600, 256, {{0, true, 60, 0.8f}});
        testhost::PumpMessages(200);
    }
    if (c.ending == Ending::kCloseThenExit) {
        window.reset();
        testhost::PumpMessages(100);
        instance.reset();
        host.reset();
        testhost::ShutdownJuce();
        std::exit(0);
    }
    // Nothing is closed: the host leaves its objects to the process's end.
    (void)window.release();
    (void)instance.release();
    (void)host.release();
    std::fflush(stderr);
    if (c.ending == Ending::kExitFromAnotherThread)
        std::thread([] { std::exit(0); }).join();
    if (c.ending == Ending::kExitFromAnotherThreadInLoop) {
        // A process that ends from another thread destroys the static objects
        // made after the plug-in placed its steps of the end first, while the
        // render thread may go on compiling with them: the compiler's objects
        // of its first run must exist by the time the host has the editor.
        if (DriverCompilerLoaded() && !gDriverCompilerStarted.load()) {
            std::fprintf(stderr, "the host had the editor before the driver's compiler ran\n");
            std::_Exit(kEditorBeforeCompiler);
        }
        std::thread([] { std::exit(0); }).detach();
        for (;;)
            testhost::PumpMessages(5);
    }
    std::exit(0);
}

// The System V segments that the ended child made and left to the machine
// (not marked for removal: one the X server still has attached, marked, goes
// as it lets go of it). They are removed, so that a failing run does not pile
// them up in the machine's memory.
int RemoveSharedMemoryLeftBy(pid_t child)
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    int left = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long long key = 0, id = 0, size = 0, creator = 0;
        std::string perms;
        if (!(fields >> key >> id >> perms >> size >> creator) || creator != child)
            continue;
        if ((std::stoll(perms, nullptr, 8) & SHM_DEST) == 0)
            ++left;
        ::shmctl(static_cast<int>(id), IPC_RMID, nullptr);
    }
    return left;
}

class HostExit : public ::testing::TestWithParam<Case> {};

TEST_P(HostExit, TheHostProcessEndsWithItsOwnExitCode)
{
    const Case& c = GetParam();
    // No X error handler is installed in this process, which the child would
    // inherit. A fresh server is the test's own: DISPLAY names it while the
    // child runs, and it stops with the test; its window-manager atoms are
    // never made here. The shared server stands for a desktop, whose window
    // manager has made them: they are held here while the child runs, since
    // the server forgets them whenever its last client leaves, and the host's
    // own toolkit looks them up before the plug-in is asked for its editor.
    std::unique_ptr<ScopedEnv> displayName;
    const bool fresh = c.server == Server::kFreshWithoutWindowManager;
    if (fresh)
        displayName = std::make_unique<ScopedEnv>("DISPLAY", nullptr);
    VirtualDisplay display;
    ASSERT_TRUE(display.Ensure(!fresh, false)) << "no X display and no Xvfb";

    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunHost(c);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(RemoveSharedMemoryLeftBy(child), 0) << "X shared-memory segments left by the ended host";
    if (WIFSIGNALED(status))
        FAIL() << "the host died of signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's own failures: " << kNoInstance << " no instance, "
                                      << kNoEditor << " no editor, " << kEditorBeforeCompiler
                                      << " the host had the editor before the driver's compiler ran; 1 is Xlib's "
                                         "default error handler";
}

const Case kCases[] = {
    {"ExitWithEditorOpen", QV_TEST_BUNDLE_DIR, Server::kShared, Ending::kExitWithEditorOpen, true},
    {"ExitAsTheEditorOpens", QV_TEST_BUNDLE_DIR, Server::kShared, Ending::kExitWithEditorOpen, false},
    {"StubEngineExitWithEditorOpen", QV_TEST_STUB_BUNDLE_DIR, Server::kShared, Ending::kExitWithEditorOpen, true},
    {"ExitFromAnotherThread", QV_TEST_BUNDLE_DIR, Server::kShared, Ending::kExitFromAnotherThread, true},
    // As the editor opened, while its first frames compile.
    {"ExitFromAnotherThreadAsTheEditorOpens", QV_TEST_BUNDLE_DIR, Server::kShared,
     Ending::kExitFromAnotherThreadInLoop, false},
    {"CloseThenExit", QV_TEST_BUNDLE_DIR, Server::kShared, Ending::kCloseThenExit, true},
    {"NoWindowManagerExitWithEditorOpen", QV_TEST_BUNDLE_DIR, Server::kFreshWithoutWindowManager,
     Ending::kExitWithEditorOpen, true},
    {"NoWindowManagerCloseThenExit", QV_TEST_BUNDLE_DIR, Server::kFreshWithoutWindowManager, Ending::kCloseThenExit,
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostExit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
