#pragma once
// The browser component behind the web view, seen through a small interface:
// the toolkit's web browser is compiled in one unit of its own (see
// KorvaneWebBrowserComponent.cpp), so the widget never includes it.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

class IWebBrowserView
{
public:
    virtual ~IWebBrowserView() = default;
    virtual juce::Component& GetComponent() = 0;
    // False when the browser engine could not start (no engine library, or
    // its child process did not answer).
    virtual bool IsRunning() const = 0;
    virtual void GoToUrl(const std::string& url) = 0;
};

// What the browser tells its widget, on the message thread.
struct WebBrowserCallbacks
{
    std::function<void(const std::string&)> aboutToLoad;
    std::function<void(const std::string&)> finishedLoading;
    std::function<void(const std::string&)> newWindow;
};

// The toolkit's web browser on WebKitGTK; its child process starts here.
std::unique_ptr<IWebBrowserView> MakeKorvaneWebBrowserComponent(WebBrowserCallbacks callbacks,
                                                                const std::map<int, bool>& settings);

}  // namespace Korvane::JuceKorvaneLib
