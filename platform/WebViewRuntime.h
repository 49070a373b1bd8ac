#pragma once
// What the editor's web view needs of the system: the browser engine's
// library, an optional fixed runtime shipped in the shared folder, the
// browser settings and the folder of its cache.
//
// Linux decisions:
//  - The engine is WebKitGTK, which the toolkit's web browser loads as
//    "libwebkit2gtk-4.0.so" (with "libgtk-3.so") and runs in a child process
//    forked from the process that shows the page (a plug-in's host);
//    `loaderPath` is that library as the system loader finds it, empty (with
//    an error line) when it cannot be opened.
//  - The fixed runtime folder is <ProgramData>/Korvane/Shared/x64/webkitgtk
//    when it exists (ProgramData as KnownFolders.h maps it), else empty: the
//    engine installed on the system is used.
//  - The cache and the site data go to a per-user folder below the
//    ProgramData root: <ProgramData>/Korvane/Shared/WebView/<user>/Cache and
//    .../Data, never the install tree. They reach the child process through
//    XDG_CACHE_HOME and XDG_DATA_HOME, set only while the child is started.
//  - The three settings (0 default context menus, 1 developer tools, 2 zoom
//    control) are all off; the web view applies the first two to the
//    engine's view as the view is made (WebKitGTK has no zoom control of its
//    own).
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Korvane::Platform {

struct WebViewRuntime
{
    std::string loaderPath;
    std::string runtimeFolder;
    std::string cacheFolder;
    std::string dataFolder;
    std::map<int, bool> settings{{0, false}, {1, false}, {2, false}};
    // The lines the caller logs as errors, in the order met.
    std::vector<std::string> errors;
};

// Folders of the maker's shared folder: the shared libraries' (which holds
// the fixed runtime, "webkitgtk") and the web view's per-user data.
inline constexpr const char* kSharedLibraryFolder = "x64";
inline constexpr const char* kWebViewDataFolder = "WebView";

// The engine library's name, as the toolkit opens it.
inline constexpr const char* kWebViewEngineLibrary = "libwebkit2gtk-4.0.so";

WebViewRuntime FindWebViewRuntime();

// Runs `start` (which starts the browser's child process) with the child's
// cache and data folders set in the environment, restored afterwards.
void StartWithWebViewEnvironment(const WebViewRuntime& runtime, const std::function<void()>& start);

} // namespace Korvane::Platform
