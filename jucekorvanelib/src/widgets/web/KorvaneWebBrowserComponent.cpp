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

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <unistd.h>

#include "jucekorvanelib/widgets/web/WebBrowserView.h"
#include "jucekorvanelib/widgets/web/WebPagePolicy.h"

namespace Korvane::JuceKorvaneLib {

namespace {

class KorvaneWebBrowserComponent : public juce::WebBrowserComponent, public IWebBrowserView
{
public:
    KorvaneWebBrowserComponent(WebBrowserCallbacks callbacks, const std::map<int, bool>& settings)
        : juce::WebBrowserComponent(juce::WebBrowserComponent::Options{}), mCallbacks(std::move(callbacks)),
          mSettings(settings)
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
    std::map<int, bool> mSettings;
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

}  // namespace

std::unique_ptr<IWebBrowserView> MakeKorvaneWebBrowserComponent(WebBrowserCallbacks callbacks,
                                                                const std::map<int, bool>& settings)
{
    GuardForkedChild();
    gStartingBrowser = true;
    auto browser = std::make_unique<KorvaneWebBrowserComponent>(std::move(callbacks), settings);
    gStartingBrowser = false;
    return browser;
}

}  // namespace Korvane::JuceKorvaneLib
