/*
 * Ties the life of a browser view to the widget's visibility: visibilityChanged calls Build on a
 * show and Drop on a hide, and the other methods skip the view while mBrowser is null. The url
 * stays in the base class, so a change made while hidden is picked up by the next Build.
 * Navigation comes back through callbacks guarded by mAlive, which log it and fire the signals
 * once those are registered.
 */
#include "jucekorvanelib/widgets/web/WebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

WebBrowser* WebBrowser::Create(const XmlNode*, const std::string& name, DeclarativeUI::SShared&)
{
    return new WebBrowser(name);
}

WebBrowser::WebBrowser(const std::string& name, Platform::WebViewRuntime runtime, ViewFactory factory)
    : SmartComponent(name), mRuntime(std::move(runtime)), mFactory(std::move(factory))
{
    for (const std::string& line : mRuntime.errors)
        KLOG("gui", kLogError, line);
    GetCurrentDrawable().SetBackgroundColour(juce::Colour(0xffffffffu));
    SetText("Loading...");
}

// The flag goes down before the view is destroyed, so a navigation callback fired during the
// teardown returns without touching the signals.
WebBrowser::~WebBrowser()
{
    *mAlive = false;
    Drop();
}

// Makes a signal on the first request for its name; a repeated request finds the member set and
// returns true without registering twice.
bool WebBrowser::RegisterSignalImpl(const std::string& name)
{
    std::unique_ptr<StringSignal>* member =
        name == "newurl" ? &mNewUrl : name == "newurlfinished" ? &mNewUrlFinished : nullptr;
    if (member == nullptr)
        return SmartComponent::RegisterSignalImpl(name);
    if (*member == nullptr) {
        *member = std::make_unique<StringSignal>();
        RegisterSignal<void(const std::string&)>(name, member->get());
    }
    return true;
}

void WebBrowser::Build()
{
    WebBrowserCallbacks callbacks;
    // The shared flag is copied into the lambda, so it can still be read once the widget is gone;
    // the check must come before any use of the widget's members.
    callbacks.aboutToLoad = [this, alive = mAlive](const std::string& url) {
        if (!*alive)
            return;
        KLOG("gui", kLogInfo, "[WebBrowser] Trying to load url ", url);
        if (mNewUrl)
            (*mNewUrl)(url);
    };
    callbacks.finishedLoading = [this, alive = mAlive](const std::string& url) {
        if (!*alive)
            return;
        KLOG("gui", kLogInfo, "[WebBrowser] Finished to load url ", url);
        if (mNewUrlFinished)
            (*mNewUrlFinished)(url);
    };
    callbacks.newWindow = [](const std::string& url) {
        KLOG("gui", kLogInfo, "[WebBrowser] Trying to load window ", url);
    };
    std::unique_ptr<IWebBrowserView> browser;
    Platform::StartWithWebViewEnvironment(mRuntime, [&] {
        browser = mFactory ? mFactory(std::move(callbacks), mRuntime.settings)
                           : MakeKorvaneWebBrowserComponent(std::move(callbacks), mRuntime.settings);
    });
    // Returning here destroys the view that failed and leaves mBrowser null, so the next show
    // tries Build again.
    if (browser == nullptr || !browser->IsRunning()) {
        KLOG("gui", kLogError, "[WebBrowser] the web view of ", GetComponentName(),
             " could not start its browser engine (", Platform::kWebViewEngineLibrary,
             " and its child process); the widget shows its background");
        return;
    }
    mBrowser = std::move(browser);
    juce::Component& c = mBrowser->GetComponent();
    c.setOpaque(false);
    // The toolkit's XEmbed host keeps a pointer to the window it sits in and
    // is not told when that window goes: if it held the keyboard focus then,
    // losing the focus at its deletion would use the window that is gone.
    // The page keeps the toolkit's keyboard focus out of it.
    for (juce::Component* part : c.getChildren()) {
        part->setWantsKeyboardFocus(false);
        part->setMouseClickGrabsKeyboardFocus(false);
    }
    c.setWantsKeyboardFocus(false);
    c.setMouseClickGrabsKeyboardFocus(false);
    c.setBounds(0, 0, getWidth(), getHeight());
    c.setVisible(true);
    addAndMakeVisible(c);
    mBrowser->GoToUrl(GetUrl());
}

void WebBrowser::Drop()
{
    if (mBrowser == nullptr)
        return;
    removeChildComponent(&mBrowser->GetComponent());
    mBrowser.reset();
}

void WebBrowser::visibilityChanged()
{
    // A repeated notification while visible keeps the existing view and its page.
    if (isVisible() && mBrowser == nullptr)
        Build();
    else if (!isVisible())
        Drop();
}

void WebBrowser::UpdateAfterChildrenLoading()
{
    if (mBrowser != nullptr) {
        mBrowser->GoToUrl(GetUrl());
        mBrowser->GetComponent().repaint();
    }
}

void WebBrowser::SetUrl(const std::string& link)
{
    // The base class takes the link first, because the reload reads it back through GetUrl.
    SmartComponent::SetUrl(link);
    UpdateAfterChildrenLoading();
}

void WebBrowser::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (mBrowser != nullptr)
        mBrowser->GetComponent().setBounds(0, 0, getWidth(), getHeight());
}

}  // namespace Korvane::JuceKorvaneLib
