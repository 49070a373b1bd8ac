// The web view built by the real builder, its pages served by a loopback
// HTTP server of the test and read from local files, the browser engine's
// child process running under Xvfb: what a hide and a show load, a url set
// while hidden, a page's new window, and what the widget does when the
// engine cannot start. The runtime layer's folders and settings.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BuilderTestSupport.h"
#include "basictools/Resources.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/widgets/web/WebBrowser.h"
#include "jucekorvanelib/widgets/web/WebPagePolicy.h"
#include "jucekorvanelib/widgets/web/WebRegistration.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"

// Last: the X library's header defines names the others use.
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status
#undef Success
#undef Always

namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::IWebBrowserView;
using Korvane::JuceKorvaneLib::WebBrowser;
using Korvane::JuceKorvaneLib::WebBrowserCallbacks;

// The display and its window-manager atoms, before the toolkit looks them up:
// a server of the program's own, since the tests click with the server's
// pointer, which would reach the windows of other programs on a shared
// display (the screen of the shared one, where the pages were laid out).
const auto* const gDisplay = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().Screen("1280x1024x24").BeforeStop(WidgetTest::ShutdownToolkit));

// Serves fixed pages on 127.0.0.1 and counts the requests of each path.
class LoopbackServer
{
public:
    explicit LoopbackServer(std::map<std::string, std::string> pages) : mPages(std::move(pages))
    {
        mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(mSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        ::listen(mSocket, 16);
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        mStop = true;
        ::shutdown(mSocket, SHUT_RDWR);
        ::close(mSocket);
        mThread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    int Count(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCounts[path];
    }

private:
    void Serve()
    {
        while (!mStop) {
            const int c = ::accept(mSocket, nullptr, nullptr);
            if (c < 0)
                return;
            // The engine opens connections ahead of its requests: one that
            // stays silent is dropped instead of holding the others up.
            timeval wait{};
            wait.tv_usec = 200000;
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char buffer[4096];
            const ssize_t n = ::recv(c, buffer, sizeof buffer - 1, 0);
            if (n <= 0) {
                ::close(c);
                continue;
            }
            std::string request(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            // The path of any method ("GET /a HTTP/1.1", "POST /b HTTP/1.1").
            std::string path = "/";
            if (const size_t space = request.find(' '); space != std::string::npos && space < 8)
                path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
            std::string body;
            std::string status = "404 Not Found";
            {
                std::lock_guard<std::mutex> lock(mMutex);
                ++mCounts[path];
                if (auto it = mPages.find(path); it != mPages.end()) {
                    body = it->second;
                    status = "200 OK";
                }
            }
            const std::string reply = "HTTP/1.1 " + status +
                                      "\r\nContent-Type: text/html\r\nCache-Control: no-store\r\nConnection: close\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body;
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    std::map<std::string, std::string> mPages;
    std::map<std::string, int> mCounts;
    std::mutex mMutex;
    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// Lets the toolkit and the engine's process run until `done`: a bounded
// number of rounds, never a time.
bool RunUntil(const std::function<bool()>& done)
{
    for (int round = 0; round < 600 && !done(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
    return done();
}

// A real click of the server's pointer (the test extension), as a user's;
// `which` is the pointer button (3: the right one).
bool ClickAt(juce::Point<int> p, unsigned which = 1)
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr || xtst == nullptr)
        return false;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
    auto sync = reinterpret_cast<int (*)(void*, int)>(::dlsym(x11, "XSync"));
    auto motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(::dlsym(xtst, "XTestFakeMotionEvent"));
    auto button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(::dlsym(xtst, "XTestFakeButtonEvent"));
    void* display = open != nullptr ? open(nullptr) : nullptr;
    if (display == nullptr || close == nullptr || sync == nullptr || motion == nullptr || button == nullptr)
        return false;
    motion(display, -1, p.x, p.y, 0);
    sync(display, 0);
    for (int round = 0; round < 8; ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
    button(display, which, 1, 0);
    button(display, which, 0, 0);
    sync(display, 0);
    close(display);
    return true;
}

// The pop-up windows (menus) shown on the server: mapped windows that the
// window manager is told to leave alone. -1 when the server cannot be asked.
int ShownPopups()
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return -1;
    auto open = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
    auto tree = reinterpret_cast<int (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(
        ::dlsym(x11, "XQueryTree"));
    auto attributes =
        reinterpret_cast<int (*)(Display*, Window, XWindowAttributes*)>(::dlsym(x11, "XGetWindowAttributes"));
    auto release = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFree"));
    auto rootOf = reinterpret_cast<Window (*)(Display*)>(::dlsym(x11, "XDefaultRootWindow"));
    if (open == nullptr || close == nullptr || tree == nullptr || attributes == nullptr || release == nullptr ||
        rootOf == nullptr)
        return -1;
    Display* display = open(nullptr);
    if (display == nullptr)
        return -1;
    Window rootWindow = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int shown = 0;
    if (tree(display, rootOf(display), &rootWindow, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (attributes(display, children[i], &a) != 0 && a.map_state == IsViewable && a.override_redirect)
                ++shown;
        }
        if (children != nullptr)
            release(children);
    }
    close(display);
    return shown;
}

// A file's path as the engine writes it in an address.
std::string AsUrl(const std::string& path)
{
    std::string out;
    for (const char c : path)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

class WebBrowserTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready());
        BuilderFixture::SetUp();
        Korvane::JuceKorvaneLib::RegisterWebElements(builder->GetElementRegistry());
    }
    void TearDown() override
    {
        if (root != nullptr && root->isOnDesktop())
            root->removeFromDesktop();
        BuilderFixture::TearDown();
    }
    WebBrowser* Make(const std::string& url)
    {
        if (!Build("<rootnode><components><webbrowser title=\"web\" x=\"10\" y=\"10\" w=\"400\" h=\"300\" url=\"" + url +
                   "\"/></components></rootnode>"))
            return nullptr;
        auto* w = dynamic_cast<WebBrowser*>(Comp("web"));
        if (w == nullptr)
            return nullptr;
        for (const char* s : {"newurl", "newurlfinished"})
            WidgetTest::Watch(*w, s, journal);
        root->addToDesktop(0);
        root->setVisible(true);
        return w;
    }
    bool Heard(const std::string& line) const
    {
        return std::find(journal.begin(), journal.end(), line) != journal.end();
    }
    std::vector<std::string> journal;
};

// The pages are the product's own, files of its resources folder: plain
// HTTP is refused (below).
TEST_F(WebBrowserTest, HideAndShowReloadAUrlSetWhileHiddenLoadsAtTheNextShowAndANewWindowIsOnlyLogged)
{
    const auto page = [&](const std::string& name, const std::string& body) {
        return "file://" + folder->Write("pages/" + name, "<html><body>" + body + "</body></html>");
    };
    const std::string first = page("first.html", "first");
    const std::string second = page("second.html", "second");
    const std::string popup = page("popup.html", "<a href='other.html' target='_blank' "
                                                 "style='display:block;width:100%;height:300px'>open</a>");
    const std::string other = page("other.html", "other");
    LogCapture log;
    WebBrowser* w = Make(first);
    ASSERT_NE(w, nullptr) << Error();
    // The engine must start here: a failure is reported, never skipped.
    ASSERT_NE(w->GetBrowser(), nullptr) << "the web view's browser engine did not start";
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + first + ")"); }));
    EXPECT_TRUE(Heard("newurl(" + first + ")"));
    EXPECT_GE(log.Count("[WebBrowser] Trying to load url " + first), 1);
    EXPECT_GE(log.Count("[WebBrowser] Finished to load url " + first), 1);

    // A hide unloads, a show loads again.
    w->setVisible(false);
    EXPECT_EQ(w->GetBrowser(), nullptr);
    journal.clear();
    w->setVisible(true);
    ASSERT_NE(w->GetBrowser(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + first + ")"); }));
    EXPECT_TRUE(Heard("newurl(" + first + ")"));

    // A url set while hidden is only kept; the show loads it.
    w->setVisible(false);
    journal.clear();
    w->SetUrl(second);
    for (int round = 0; round < 40; ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
    EXPECT_EQ(w->GetBrowser(), nullptr);
    EXPECT_FALSE(Heard("newurl(" + second + ")"));
    w->setVisible(true);
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + second + ")"); }));

    // A page that opens a window when its link is clicked: one log line, no
    // window, no load.
    journal.clear();
    w->SetUrl(popup);
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + popup + ")"); }));
    // On a loaded machine the page may not take clicks yet when its load is
    // reported: a click that changed nothing after a few seconds is given
    // again (a user clicks again too).
    bool asked = false;
    for (int click = 0; click < 4 && !asked; ++click) {
        ASSERT_TRUE(ClickAt(w->getScreenBounds().getCentre()));
        for (int round = 0; round < 120 && !asked; ++round) {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
            asked = log.Count("[WebBrowser] Trying to load window") > 0;
        }
    }
    ASSERT_TRUE(asked);
    EXPECT_EQ(log.Count("[WebBrowser] Trying to load window " + other), 1);
    EXPECT_FALSE(Heard("newurl(" + other + ")"));
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

// The view shows what it is for: pages over HTTPS and the product's own
// pages. Plain HTTP, files outside the resources folder and other schemes
// are refused before the engine asks for them.
TEST_F(WebBrowserTest, OnlyHttpsAndTheProductsOwnPagesLoad)
{
    LoopbackServer server(std::map<std::string, std::string>{{"/", "<html><body>plain http</body></html>"}});
    BuilderTest::TempFolder outside;
    const std::string foreign = "file://" + outside.Write("page.html", "<html><body>not ours</body></html>");
    const std::string own = "file://" + folder->Write("pages/own.html", "<html><body>ours</body></html>");
    LogCapture log;
    WebBrowser* w = Make(server.Url("/"));
    ASSERT_NE(w, nullptr) << Error();
    ASSERT_NE(w->GetBrowser(), nullptr) << "the web view's browser engine did not start";
    for (const std::string& refused : {server.Url("/"), foreign}) {
        if (refused != server.Url("/"))
            w->SetUrl(refused);
        ASSERT_TRUE(RunUntil([&] { return log.Count("[WebBrowser] Refused to load url " + refused) > 0; }))
            << "waited for the refusal of " << refused;
        EXPECT_FALSE(Heard("newurl(" + refused + ")")) << refused;
    }
    // Loaded afterwards, the own page shows that nothing else is on its way.
    w->SetUrl(own);
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + own + ")"); })) << "waited for " << own;
    EXPECT_EQ(server.Count("/"), 0) << "plain HTTP reached the server";
    for (const std::string& refused : {server.Url("/"), foreign})
        EXPECT_FALSE(Heard("newurlfinished(" + refused + ")")) << refused;
}

// What a page loads without navigating (style sheets, scripts, images, its
// script's requests, beacons and sockets) keeps to the same rules as its navigations, and so do
// its frames, a frame named by a link's target among them: plain HTTP never
// reaches the server and a file outside the resources folder is not read,
// while the page's own files load (its own script runs and takes the view to
// the next page).
TEST_F(WebBrowserTest, APagesOwnLoadsAndItsFramesKeepToWhatTheViewMayShow)
{
    LoopbackServer server(std::map<std::string, std::string>{
        {"/style", "body{}"}, {"/script", "var a = 1;"}, {"/image", "x"}, {"/fetch", "x"},
        {"/frame", "<html><body>frame</body></html>"}, {"/named", "<html><body>named</body></html>"}});
    // The resources folder as installed, with a space in its path; a folder
    // beside it whose name starts with the same letters is not its own.
    const std::string resources = folder->Path("Quirvel V.vst3/Contents/Resources");
    std::filesystem::create_directories(resources);
    Korvane::Resources::GetInstance().SetResourcesFolder(resources);
    const std::string foreign = folder->Write("Quirvel V.vst3/Contents/Resources2/foreign.js", "window.foreign = true;");
    auto own = [&](const std::string& name, const std::string& text) {
        return folder->Write("Quirvel V.vst3/Contents/Resources/pages/" + name, text);
    };
    const std::string done = "file://" + AsUrl(own("done.html", "<html><body>done</body></html>"));
    own("own.js", "window.addEventListener('load', function () {"
                                  "  document.getElementById('go').click();"
                                  "  navigator.sendBeacon('" + server.Url("/beacon") + "', 'x');"
                                  "  try { new WebSocket('" + "ws" + server.Url("/socket").substr(4) + "'); } catch (e) {}"
                                  "  fetch('" + server.Url("/fetch") + "').catch(function () {})"
                                  "    .then(function () { location.href = window.foreign ? 'done.html?foreign'"
                                  "                                                        : 'done.html'; });"
                                  "});");
    const std::string page = "file://" + AsUrl(own("page.html",
        "<html><head><link rel='stylesheet' href='" + server.Url("/style") + "'>"
        "<script src='" + server.Url("/script") + "'></script><script src='file://" + AsUrl(foreign) + "'></script>"
        "</head><body>"
        "<img src='" + server.Url("/image") + "'><iframe src='" + server.Url("/frame") + "'></iframe>"
        "<iframe name='side'></iframe><a id='go' href='" + server.Url("/named") + "' target='side'>go</a>"
        "<script src='own.js'></script></body></html>"));
    LogCapture log;
    WebBrowser* w = Make(page);
    ASSERT_NE(w, nullptr) << Error();
    ASSERT_NE(w->GetBrowser(), nullptr) << "the web view's browser engine did not start";
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + done + ")") || Heard("newurlfinished(" + done + "?foreign)"); }))
        << "the page's own script did not run";
    EXPECT_FALSE(Heard("newurlfinished(" + done + "?foreign)")) << "a script outside the resources folder ran";
    for (const char* frame : {"/frame", "/named"})
        EXPECT_TRUE(RunUntil([&] { return log.Count("[WebBrowser] Refused to load url " + server.Url(frame)) > 0; }))
            << "the policy was not asked about " << frame;
    for (const char* path : {"/style", "/script", "/image", "/fetch", "/beacon", "/socket", "/frame", "/named"})
        EXPECT_EQ(server.Count(path), 0) << path << " reached the server over plain HTTP";
}

// A view whose engine cannot compile the page rules (its cache folder is a
// file) loads nothing but the blank page: never a page unkept.
TEST_F(WebBrowserTest, AViewWithoutThePageRulesShowsNoPage)
{
    BuilderTest::TempFolder data;
    const char* before = std::getenv("KORVANE_PROGRAMDATA");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("KORVANE_PROGRAMDATA", data.Path().c_str(), 1);
    const std::string cache = Korvane::Platform::FindWebViewRuntime().cacheFolder;
    ASSERT_FALSE(cache.empty());
    std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
    std::ofstream(cache) << "not a folder";
    const std::string own = "file://" + folder->Write("pages/own.html", "<html><body>ours</body></html>");
    WebBrowser* w = Make(own);
    if (before != nullptr)
        ::setenv("KORVANE_PROGRAMDATA", kept.c_str(), 1);
    else
        ::unsetenv("KORVANE_PROGRAMDATA");
    ASSERT_NE(w, nullptr) << Error();
    ASSERT_NE(w->GetBrowser(), nullptr) << "the web view's browser engine did not start";
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(about:blank)"); }));
    // An own page loads in well under a second where the rules are in place.
    for (int round = 0; round < 120 && !Heard("newurlfinished(" + own + ")"); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
    EXPECT_FALSE(Heard("newurlfinished(" + own + ")"));
}

TEST(WebPagePolicyTest, HttpsAndFilesOfTheResourcesFolderOnly)
{
    BuilderTest::TempFolder resources;
    BuilderTest::TempFolder outside;
    const std::string own = resources.Write("pages/help.html", "help");
    const std::string foreign = outside.Write("page.html", "not ours");
    std::filesystem::create_directory_symlink(outside.Path(), resources.Path("escape"));
    const std::string root = resources.Path();
    const struct
    {
        std::string url;
        bool allowed;
    } cases[] = {
        {"https://www.korvane.com/support/quirvel-firmware", true},
        {"HTTPS://store.korvane.com/", true},
        {"https:///no-host", false},
        {"http://www.korvane.com/", false},
        {"http://127.0.0.1:8080/", false},
        {"file://" + own, true},
        {"file://localhost" + own, true},
        {"file://" + own + "?page=2#top", true},
        {"file://" + resources.Path("pages/a%20b.html"), true},
        {"file://" + foreign, false},
        {"file://" + root + "/pages/../../" + std::filesystem::path(foreign).filename().string(), false},
        {"file://" + root + "/pages/%2e%2e/%2e%2e/etc/passwd", false},
        {"file://" + resources.Path("escape/page.html"), false},
        {"file://" + root, false},
        {"file://otherhost" + own, false},
        {"file://" + own + "%00.html", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"data:text/plain,Could not connect", true},
        {"about:blank", true},
        {"ftp://www.korvane.com/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Korvane::JuceKorvaneLib::IsAllowedWebPage(c.url, root), c.allowed) << c.url;
    // Without a resources folder no file is the product's own.
    EXPECT_FALSE(Korvane::JuceKorvaneLib::IsAllowedWebPage("file://" + own, {}));
}

// The engine's own context menu is off: a right click on a page reaches
// the page and shows no menu.
TEST_F(WebBrowserTest, ARightClickOnAPageShowsNoMenu)
{
    const std::string done = "file://" + AsUrl(folder->Write("pages/done.html", "<html><body>done</body></html>"));
    const std::string page = "file://" + AsUrl(folder->Write(
        "pages/menu.html", "<html><body style='margin:0'><div style='width:100%;height:300px'>text</div><script>"
                           "document.addEventListener('contextmenu', function () {"
                           "  setTimeout(function () { location.href = 'done.html'; }, 500); });"
                           "</script></body></html>"));
    WebBrowser* w = Make(page);
    ASSERT_NE(w, nullptr) << Error();
    ASSERT_NE(w->GetBrowser(), nullptr) << "the web view's browser engine did not start";
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + page + ")"); }));
    const int before = ShownPopups();
    ASSERT_GE(before, 0) << "the display cannot be asked for its windows";
    // As for a left click, a click that reached nothing is given again.
    bool reached = false;
    for (int click = 0; click < 4 && !reached; ++click) {
        ASSERT_TRUE(ClickAt(w->getScreenBounds().getCentre(), 3));
        for (int round = 0; round < 120 && !reached; ++round) {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
            reached = Heard("newurl(" + done + ")");
        }
    }
    ASSERT_TRUE(reached) << "the right click did not reach the page";
    EXPECT_EQ(ShownPopups(), before);
}

TEST_F(WebBrowserTest, ALocalFileLoads)
{
    const std::string page = folder->Write("page/local.html", "<html><body>local</body></html>");
    const std::string url = "file://" + page;
    WebBrowser* w = Make(url);
    ASSERT_NE(w, nullptr) << Error();
    ASSERT_NE(w->GetBrowser(), nullptr) << "the web view's browser engine did not start";
    ASSERT_TRUE(RunUntil([&] { return Heard("newurlfinished(" + url + ")"); }));
}

// A browser whose engine did not start.
class DeadView : public IWebBrowserView
{
public:
    juce::Component& GetComponent() override { return mComponent; }
    bool IsRunning() const override { return false; }
    void GoToUrl(const std::string&) override { ++loads; }
    int loads = 0;

private:
    juce::Component mComponent;
};

TEST_F(WebBrowserTest, WhenTheEngineCannotStartTheWidgetLogsAndShowsItsBackground)
{
    LogCapture log;
    Korvane::Platform::WebViewRuntime runtime;
    runtime.errors.push_back("[WebBrowser] unable to find libwebkit2gtk-4.0.so: gone");
    int made = 0;
    WebBrowser w("web", runtime, [&](WebBrowserCallbacks, const std::map<int, bool>& settings) {
        ++made;
        EXPECT_EQ(settings, (std::map<int, bool>{{0, false}, {1, false}, {2, false}}));
        return std::make_unique<DeadView>();
    });
    EXPECT_EQ(log.Count("[WebBrowser] unable to find libwebkit2gtk-4.0.so: gone"), 1);
    w.setBounds(0, 0, 240, 120);
    w.setVisible(true);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(w.GetBrowser(), nullptr);
    EXPECT_EQ(w.getNumChildComponents(), 0);
    EXPECT_EQ(log.Count("[WebBrowser] the web view of web could not start its browser engine"), 1);
    EXPECT_EQ(w.GetText(), "Loading...");
    const juce::Image image = Korvane::TestSupport::PaintAndSave(w, "widgets/webbrowser-no-engine.png");
    EXPECT_EQ(image.getPixelAt(5, 5), juce::Colour(0xffffffffu));
}

TEST(WebViewRuntimeTest, TheCacheIsPerUserBelowTheProgramDataRootAndTheChildSeesIt)
{
    BuilderTest::TempFolder folder;
    ::setenv("KORVANE_PROGRAMDATA", folder.Path().c_str(), 1);
    Korvane::Platform::WebViewRuntime runtime = Korvane::Platform::FindWebViewRuntime();
    const std::string shared = folder.Path("Korvane/Shared");
    EXPECT_EQ(runtime.runtimeFolder, "");
    ASSERT_FALSE(runtime.errors.empty());
    EXPECT_EQ(runtime.errors.front(),
              "[WebBrowser] unable to find webkitgtk folder in ProgramData folder: " + shared + "/x64/webkitgtk");
    EXPECT_EQ(runtime.cacheFolder.rfind(shared + "/WebView/", 0), 0u) << runtime.cacheFolder;
    EXPECT_EQ(runtime.cacheFolder.substr(runtime.cacheFolder.size() - 6), "/Cache");
    EXPECT_EQ(runtime.settings, (std::map<int, bool>{{0, false}, {1, false}, {2, false}}));
    // The engine is installed here.
    EXPECT_EQ(runtime.loaderPath, Korvane::Platform::kWebViewEngineLibrary);

    std::filesystem::create_directories(shared + "/x64/webkitgtk");
    runtime = Korvane::Platform::FindWebViewRuntime();
    ::unsetenv("KORVANE_PROGRAMDATA");
    EXPECT_EQ(runtime.runtimeFolder, shared + "/x64/webkitgtk");
    EXPECT_TRUE(runtime.errors.empty());

    ::setenv("XDG_CACHE_HOME", "/before", 1);
    std::string seen;
    Korvane::Platform::StartWithWebViewEnvironment(runtime, [&] { seen = std::getenv("XDG_CACHE_HOME"); });
    EXPECT_EQ(seen, runtime.cacheFolder);
    EXPECT_TRUE(std::filesystem::is_directory(runtime.cacheFolder));
    EXPECT_EQ(std::string(std::getenv("XDG_CACHE_HOME")), "/before");
    ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
