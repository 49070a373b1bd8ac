// The toolkit's web browser, compiled here with the web browser switched on
// (the rest of the build has it off): its Linux unit and the component's
// default callbacks, then our subclass. Nothing else of the toolkit is
// compiled twice; this unit only adds the browser's own classes.
#undef JUCE_WEB_BROWSER
#define JUCE_WEB_BROWSER 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1

#include <juce_gui_extra/juce_gui_extra.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wcast-function-type"
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <juce_gui_extra/misc/juce_WebBrowserComponent.cpp>
#include <juce_gui_basics/native/x11/juce_linux_ScopedWindowAssociation.h>
#include <juce_gui_extra/native/juce_linux_X11_WebBrowserComponent.cpp>
#pragma GCC diagnostic pop

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "basictools/Log.h"
#include "platform/WebViewRuntime.h"

#include "jucekorvanelib/widgets/web/WebBrowserView.h"
#include "jucekorvanelib/widgets/web/WebPagePolicy.h"

namespace Korvane::JuceKorvaneLib {

namespace {

class KorvaneWebBrowserComponent : public juce::WebBrowserComponent, public IWebBrowserView
{
public:
    // The settings reach the engine's process as it starts (see
    // MakeViewKeptToPolicy).
    explicit KorvaneWebBrowserComponent(WebBrowserCallbacks callbacks)
        : juce::WebBrowserComponent(juce::WebBrowserComponent::Options{}), mCallbacks(std::move(callbacks))
    {
    }
    ~KorvaneWebBrowserComponent() override = default;

    juce::Component& GetComponent() override { return *this; }
    // The toolkit shows the page in an XEmbed child once the engine's
    // process has answered with its window.
    bool IsRunning() const override { return getNumChildComponents() > 0; }
    void GoToUrl(const std::string& url) override { goToURL(juce::String::fromUTF8(url.c_str())); }

    // The page the view is for, and nothing else: the widget's url and every
    // navigation of a page pass here.
    bool pageAboutToLoad(const juce::String& url) override
    {
        if (!MayLoadWebPage(url.toStdString()))
            return false;
        if (mCallbacks.aboutToLoad)
            mCallbacks.aboutToLoad(url.toStdString());
        return true;
    }
    void pageFinishedLoading(const juce::String& url) override
    {
        if (mCallbacks.finishedLoading)
            mCallbacks.finishedLoading(url.toStdString());
    }
    // Only heard: no window opens.
    void newWindowAttemptingToLoad(const juce::String& url) override
    {
        if (mCallbacks.newWindow)
            mCallbacks.newWindow(url.toStdString());
    }

private:
    WebBrowserCallbacks mCallbacks;
};

// The browser's child process is a fork of this one (a plug-in cannot start
// an executable of its own): it inherits the toolkit's X connection and this
// process's exit handlers. The child closes its copy of the connection at
// once, so that nothing it does reaches the connection this process goes on
// using, and its exit skips the inherited handlers (they would wait for
// threads that do not exist in the child): it ends at once when its browser
// quits, as the toolkit waits for it to.
// Only the fork made while a browser starts: the host's own children keep
// their exit.
int gToolkitXConnection = -1;
std::atomic<bool> gStartingBrowser{false};

void ExitAtOnce()
{
    ::_exit(0);
}

void PrepareForkedChild()
{
    if (!gStartingBrowser.exchange(false))
        return;
    if (gToolkitXConnection >= 0)
        ::close(gToolkitXConnection);
    std::atexit(&ExitAtOnce);
}

void GuardForkedChild()
{
    static const bool registered = [] {
        if (auto* display = juce::XWindowSystem::getInstance()->getDisplay())
            gToolkitXConnection = ConnectionNumber(display);
        return ::pthread_atfork(nullptr, nullptr, &PrepareForkedChild) == 0;
    }();
    (void)registered;
}

// What the page loads is kept to the policy in the child, in the engine's
// own terms, since the toolkit asks the component only about navigations:
// - every navigation decision goes to pageAboutToLoad. The toolkit passes on
//   only those without a frame name and lets the engine allow the others;
//   the child reads no frame name, so none is let through unasked.
// - the page's own loads (images, scripts, style sheets, frame documents,
//   fonts, media, script requests) meet the policy's content rules, compiled
//   in the child into its view before the view loads anything. Where they
//   cannot be, the view loads nothing but the blank page.
// The toolkit calls the engine through its table of entry points, so the
// child's view is made, and its pages loaded, through the two entries set
// here; all the engine's calls are looked up in this process before the
// fork.
struct EngineCalls
{
    decltype(&webkit_web_view_get_user_content_manager) contentManager = nullptr;
    decltype(&webkit_user_content_filter_store_new) storeNew = nullptr;
    decltype(&webkit_user_content_filter_store_save) storeSave = nullptr;
    decltype(&webkit_user_content_filter_store_save_finish) storeSaveFinish = nullptr;
    decltype(&webkit_user_content_manager_add_filter) addFilter = nullptr;
    decltype(&webkit_user_content_filter_unref) filterUnref = nullptr;
    decltype(&g_bytes_new) bytesNew = nullptr;
    decltype(&g_bytes_unref) bytesUnref = nullptr;
    decltype(&g_main_context_iteration) iterate = nullptr;
    decltype(&g_timeout_add) timeoutAdd = nullptr;
    decltype(&g_source_remove) sourceRemove = nullptr;
    decltype(&g_error_free) errorFree = nullptr;

    bool Complete() const
    {
        return contentManager && storeNew && storeSave && storeSaveFinish && addFilter && filterUnref && bytesNew &&
               bytesUnref && iterate && timeoutAdd && sourceRemove && errorFree;
    }
};

// Where in the web view's cache folder the engine keeps the compiled rules,
// and their name there.
constexpr const char* kContentRulesFolder = "ContentRules";
constexpr const char* kContentRulesName = "korvane-web-page-policy";

EngineCalls gEngine;

// The view's settings, applied in the child as its view is made: the
// engine's default context menu (0) and its developer tools (1). The engine
// has no zoom control of its own (2): a page zooms only when asked by code.
struct SettingCalls
{
    decltype(&webkit_settings_set_enable_developer_extras) developerExtras = nullptr;
    decltype(&g_signal_connect_data) connect = nullptr;
} gSettingCalls;
// Set before each fork; read by the child.
std::map<int, bool> gViewSettings;

bool SettingOn(int key)
{
    const auto it = gViewSettings.find(key);
    return it != gViewSettings.end() && it->second;
}

gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE;
}
decltype(juce::WebKitSymbols::juce_webkit_web_view_new_with_settings) gMakeView = nullptr;
decltype(juce::WebKitSymbols::juce_webkit_web_view_load_uri) gLoadUri = nullptr;
// Set before each fork; read by the child.
std::string gContentRules;
std::string gContentRulesFolder;
// In the child: its view has the content rules.
bool gViewKeepsToPolicy = false;

struct RulesCompilation
{
    bool done = false;
    bool late = false;
    WebKitUserContentFilter* rules = nullptr;
} gCompilation;

const gchar* NoFrameName(WebKitNavigationPolicyDecision*)
{
    return nullptr;
}

void RulesCompiled(GObject* store, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    gCompilation.rules =
        gEngine.storeSaveFinish(reinterpret_cast<WebKitUserContentFilterStore*>(store), result, &error);
    if (error != nullptr)
        gEngine.errorFree(error);
    gCompilation.done = true;
}

gboolean RulesTooLate(gpointer)
{
    gCompilation.late = true;
    return FALSE;
}

// Compiles the rules (the engine does it on its own threads and answers on
// the child's main loop, which runs here until then, ten seconds at most)
// and gives them to the view.
bool KeepViewToPolicy(GtkWidget* widget)
{
    if (widget == nullptr || !gEngine.Complete() || gContentRules.empty() || gContentRulesFolder.empty())
        return false;
    auto* view = reinterpret_cast<WebKitWebView*>(widget);
    WebKitUserContentFilterStore* store = gEngine.storeNew(gContentRulesFolder.c_str());
    if (store == nullptr)
        return false;
    GBytes* source = gEngine.bytesNew(gContentRules.data(), gContentRules.size());
    gEngine.storeSave(store, kContentRulesName, source, nullptr, &RulesCompiled, nullptr);
    const guint timer = gEngine.timeoutAdd(10000, &RulesTooLate, nullptr);
    while (!gCompilation.done && !gCompilation.late)
        gEngine.iterate(nullptr, TRUE);
    if (!gCompilation.late)
        gEngine.sourceRemove(timer);
    bool kept = false;
    if (gCompilation.rules != nullptr) {
        if (WebKitUserContentManager* manager = gEngine.contentManager(view)) {
            gEngine.addFilter(manager, gCompilation.rules);
            kept = true;
        }
        gEngine.filterUnref(gCompilation.rules);
        gCompilation.rules = nullptr;
    }
    gEngine.bytesUnref(source);
    juce::WebKitSymbols::getInstance()->juce_g_object_unref(store);
    return kept;
}

GtkWidget* MakeViewKeptToPolicy(WebKitSettings* settings)
{
    if (settings != nullptr && gSettingCalls.developerExtras != nullptr)
        gSettingCalls.developerExtras(settings, SettingOn(1) ? TRUE : FALSE);
    GtkWidget* view = gMakeView(settings);
    if (view != nullptr && !SettingOn(0) && gSettingCalls.connect != nullptr)
        gSettingCalls.connect(view, "context-menu", reinterpret_cast<GCallback>(&NoContextMenu), nullptr, nullptr,
                              static_cast<GConnectFlags>(0));
    gViewKeepsToPolicy = KeepViewToPolicy(view);
    return view;
}

void LoadIfKeptToPolicy(WebKitWebView* view, const gchar* uri)
{
    if (gViewKeepsToPolicy || (uri != nullptr && std::strcmp(uri, "about:blank") == 0))
        gLoadUri(view, uri);
}

template <typename Call>
void LookUp(void* library, Call& call, const char* name)
{
    call = reinterpret_cast<Call>(::dlsym(library, name));
}

// Once, in this process: the engine's calls the child needs, and the
// toolkit's entries replaced. False when the engine lacks a call (the child
// then shows nothing); true without an engine (no child starts).
bool GuardEngineEntries()
{
    static const bool guarded = [] {
        auto* symbols = juce::WebKitSymbols::getInstance();
        if (!symbols->isWebKitAvailable())
            return true;
        // Replaced first: whatever is missing below, no page loads unkept.
        gMakeView = symbols->juce_webkit_web_view_new_with_settings;
        gLoadUri = symbols->juce_webkit_web_view_load_uri;
        symbols->juce_webkit_web_view_new_with_settings = &MakeViewKeptToPolicy;
        symbols->juce_webkit_web_view_load_uri = &LoadIfKeptToPolicy;
        symbols->juce_webkit_navigation_policy_decision_get_frame_name = &NoFrameName;
        // Already open (the toolkit opened it by this name): the same library.
        void* library = ::dlopen(Platform::kWebViewEngineLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (library == nullptr)
            return false;
        LookUp(library, gEngine.contentManager, "webkit_web_view_get_user_content_manager");
        LookUp(library, gEngine.storeNew, "webkit_user_content_filter_store_new");
        LookUp(library, gEngine.storeSave, "webkit_user_content_filter_store_save");
        LookUp(library, gEngine.storeSaveFinish, "webkit_user_content_filter_store_save_finish");
        LookUp(library, gEngine.addFilter, "webkit_user_content_manager_add_filter");
        LookUp(library, gEngine.filterUnref, "webkit_user_content_filter_unref");
        LookUp(library, gEngine.bytesNew, "g_bytes_new");
        LookUp(library, gEngine.bytesUnref, "g_bytes_unref");
        LookUp(library, gEngine.iterate, "g_main_context_iteration");
        LookUp(library, gEngine.timeoutAdd, "g_timeout_add");
        LookUp(library, gEngine.sourceRemove, "g_source_remove");
        LookUp(library, gEngine.errorFree, "g_error_free");
        LookUp(library, gSettingCalls.developerExtras, "webkit_settings_set_enable_developer_extras");
        LookUp(library, gSettingCalls.connect, "g_signal_connect_data");
        return gEngine.Complete();
    }();
    return guarded;
}

}  // namespace

std::unique_ptr<IWebBrowserView> MakeKorvaneWebBrowserComponent(WebBrowserCallbacks callbacks,
                                                                const std::map<int, bool>& settings)
{
    GuardForkedChild();
    if (!GuardEngineEntries())
        KLOG("gui", kLogError, "[WebBrowser] ", Platform::kWebViewEngineLibrary,
             " cannot keep a page's own loads to what the web view may show: it shows no page");
    // Started inside the web view's environment: the engine keeps the
    // compiled rules in its cache folder (else in the user's own cache
    // folder, never in one that other users write).
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache != nullptr && *cache == '/')
        gContentRulesFolder = std::string(cache) + "/" + kContentRulesFolder;
    else if (home != nullptr && *home == '/')
        gContentRulesFolder = std::string(home) + "/.cache/" + kContentRulesFolder;
    else
        gContentRulesFolder.clear();
    gContentRules = WebPageContentRules(OwnWebPagesFolder());
    gViewSettings = settings;
    gStartingBrowser = true;
    auto browser = std::make_unique<KorvaneWebBrowserComponent>(std::move(callbacks));
    gStartingBrowser = false;
    return browser;
}

}  // namespace Korvane::JuceKorvaneLib
