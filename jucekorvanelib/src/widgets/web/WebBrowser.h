#pragma once
// "webbrowser": a web page inside the editor, the base widget's "url". The
// browser exists only while the widget is visible (a hide unloads the page,
// the next show loads the url again), announces navigation on "newurl" and
// "newurlfinished" and only logs a page's request for a new window. Where
// the browser engine cannot start, the widget logs it and keeps showing its
// own background and text.
#include <map>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/web/WebBrowserView.h"
#include "platform/WebViewRuntime.h"

namespace Korvane::JuceKorvaneLib {

class WebBrowser : public DeclarativeUI::SmartComponent
{
public:
    // Makes the browser component; tests give one of their own.
    using ViewFactory =
        std::function<std::unique_ptr<IWebBrowserView>(WebBrowserCallbacks, const std::map<int, bool>&)>;

    static WebBrowser* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    explicit WebBrowser(const std::string& name, Platform::WebViewRuntime runtime = Platform::FindWebViewRuntime(),
                        ViewFactory factory = {});
    ~WebBrowser() override;

    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void SetUrl(const std::string& link) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // The browser while the widget is shown; null while hidden or when the
    // engine could not start.
    IWebBrowserView* GetBrowser() const { return mBrowser.get(); }
    const std::map<int, bool>& GetSettings() const { return mRuntime.settings; }
    const Platform::WebViewRuntime& GetRuntime() const { return mRuntime; }

private:
    using StringSignal = boost::signals2::signal<void(const std::string&)>;

    void Build();
    void Drop();

    Platform::WebViewRuntime mRuntime;
    ViewFactory mFactory;
    std::unique_ptr<IWebBrowserView> mBrowser;
    std::unique_ptr<StringSignal> mNewUrl;
    std::unique_ptr<StringSignal> mNewUrlFinished;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
