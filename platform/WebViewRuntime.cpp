/*
 * Locates the browser engine's library and the per-user cache and data folders, then runs a start
 * function with those folders in the environment. FindWebViewRuntime only fills in a
 * WebViewRuntime and records failures as text; StartWithWebViewEnvironment takes that result,
 * creates the folders and sets the variables around the call.
 */
#include "WebViewRuntime.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "KnownFolders.h"
#include "SharedLibraryLoader.h"

namespace Korvane::Platform {

namespace {

// Names the per-user folder after the effective user; without a password entry, user id 1000 gives
// "uid1000".
std::string WebViewUserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return pw->pw_name;
    return "uid" + std::to_string(::geteuid());
}

// Sets an environment variable for the lifetime of the object. It keeps the name's pointer, not a
// copy, so the name must outlive it. An empty value leaves the variable as it was.
class ScopedWebViewVariable
{
public:
    ScopedWebViewVariable(const char* name, const std::string& value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        if (!value.empty())
            ::setenv(name, value.c_str(), 1);
    }
    ~ScopedWebViewVariable()
    {
        // An empty optional means the variable did not exist before, which differs from one set to
        // an empty text, so it is removed.
        if (mOld)
            ::setenv(mName, mOld->c_str(), 1);
        else
            ::unsetenv(mName);
    }
    ScopedWebViewVariable(const ScopedWebViewVariable&) = delete;
    ScopedWebViewVariable& operator=(const ScopedWebViewVariable&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

} // namespace

WebViewRuntime FindWebViewRuntime()
{
    WebViewRuntime runtime;
    std::string programData;
    const bool haveRoot = GetKnownFolder(KnownFolder::ProgramData, programData);
    const std::filesystem::path root(programData);

    const std::filesystem::path fixed = root / "Korvane" / "Shared" / kSharedLibraryFolder / "webkitgtk";
    std::error_code ec;
    // The error_code overload makes a failed look-up count as "no folder" instead of throwing.
    if (haveRoot && std::filesystem::is_directory(fixed, ec))
        runtime.runtimeFolder = fixed.string();
    else
        runtime.errors.push_back("[WebBrowser] unable to find webkitgtk folder in ProgramData folder: " +
                                 fixed.string());

    std::string error;
    const std::string library =
        runtime.runtimeFolder.empty() ? kWebViewEngineLibrary
                                      : (fixed / kWebViewEngineLibrary).string();
    LibraryHandle handle = OpenLibrary(library, error);
    if (handle == nullptr && !runtime.runtimeFolder.empty())
        handle = OpenLibrary(kWebViewEngineLibrary, error);
    if (handle != nullptr) {
        // Kept open: the engine starts threads when it is loaded, and the
        // toolkit's browser opens it again.
        runtime.loaderPath = library;
    } else {
        // Trailing line ends are cut so that the message stays one log line.
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
            error.pop_back();
        runtime.errors.push_back(std::string("[WebBrowser] unable to find ") + kWebViewEngineLibrary + ": " + error);
    }

    // Without a ProgramData root both folders stay empty, and the start function then runs with
    // the environment unchanged.
    if (haveRoot) {
        const std::filesystem::path user = root / "Korvane" / "Shared" / kWebViewDataFolder / WebViewUserName();
        runtime.cacheFolder = (user / "Cache").string();
        runtime.dataFolder = (user / "Data").string();
    }
    return runtime;
}

void StartWithWebViewEnvironment(const WebViewRuntime& runtime, const std::function<void()>& start)
{
    std::error_code ec;
    if (!runtime.cacheFolder.empty())
        std::filesystem::create_directories(runtime.cacheFolder, ec);
    if (!runtime.dataFolder.empty())
        std::filesystem::create_directories(runtime.dataFolder, ec);
    ScopedWebViewVariable cache("XDG_CACHE_HOME", runtime.cacheFolder);
    ScopedWebViewVariable data("XDG_DATA_HOME", runtime.dataFolder);
    // The child must be launched before start returns, because the variables are restored on
    // leaving, also when start throws.
    start();
}

} // namespace Korvane::Platform
