// One real drop: another X11 client (the test, on its own connection, as a
// file manager would) drags two files onto the editor's window with the
// XDND protocol; the drop target reports them.
#include <filesystem>

#include <juce_gui_basics/juce_gui_basics.h>

#include "FileTestSupport.h"
#include "jucekorvanelib/widgets/files/FileDropTarget.h"
#include "testsupport/VirtualDisplay.h"

// Last: Xlib's macros would rename words of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace FileTest {
namespace {

using Korvane::JuceKorvaneLib::FileDropTarget;

// The display and its window-manager atoms, before the toolkit looks them up.
class DisplayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        XInitThreads();
        ready = display.Ensure();
    }
    static inline bool ready = false;
    Korvane::TestSupport::VirtualDisplay display;
};
const auto* const gDisplay = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// A drag source speaking XDND version 3 with one type, text/uri-list.
class XdndSource
{
public:
    XdndSource()
    {
        mDisplay = XOpenDisplay(nullptr);
        if (mDisplay == nullptr)
            return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
        for (const char* name : {"XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
                                 "XdndSelection", "XdndActionCopy", "text/uri-list"})
            mAtoms.push_back(XInternAtom(mDisplay, name, False));
        XSync(mDisplay, False);
    }
    ~XdndSource()
    {
        if (mDisplay != nullptr) {
            XDestroyWindow(mDisplay, mWindow);
            XCloseDisplay(mDisplay);
        }
    }
    bool Ok() const { return mDisplay != nullptr; }

    // Drags the uris to the root position over the target window and drops
    // them; `pump` lets the toolkit run. Answers whether the target accepted
    // the drag and finished the drop.
    bool Drop(::Window target, int rootX, int rootY, const std::string& uriList, const std::function<void()>& pump)
    {
        mData = uriList;
        // The toolkit makes its window on its own connection: the drag
        // starts once the window is on the screen for this one.
        const bool shown = RunUntil(
            [&] {
                XWindowAttributes a{};
                return XGetWindowAttributes(mDisplay, target, &a) != 0 && a.map_state == IsViewable;
            },
            pump);
        if (!shown)
            return false;
        XSetSelectionOwner(mDisplay, Atom(kSelection), mWindow, CurrentTime);
        Send(target, kEnter, {static_cast<long>(mWindow), 3L << 24, static_cast<long>(Atom(kUriList)), 0, 0});
        Send(target, kPosition,
             {static_cast<long>(mWindow), 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
              static_cast<long>(Atom(kActionCopy))});
        if (!RunUntil([this] { return mStatus; }, pump) || !mAccepted)
            return false;
        // The target asks for the data while the drag hovers; the drop
        // follows once it has them, as a user's hand would.
        if (!RunUntil([this] { return mRequests > 0; }, pump))
            return false;
        int settled = 0;
        RunUntil([&settled] { return ++settled > 10; }, pump);
        Send(target, kDrop, {static_cast<long>(mWindow), 0, CurrentTime, 0, 0});
        return RunUntil([this] { return mFinished; }, pump);
    }

private:
    enum Index { kEnter, kPosition, kStatus, kDrop, kFinished, kSelection, kActionCopy, kUriList };
    ::Atom Atom(Index i) const { return mAtoms[static_cast<std::size_t>(i)]; }

    void Send(::Window target, Index type, std::initializer_list<long> data)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = mDisplay;
        e.xclient.window = target;
        e.xclient.message_type = Atom(type);
        e.xclient.format = 32;
        int i = 0;
        for (long v : data)
            e.xclient.data.l[i++] = v;
        XSendEvent(mDisplay, target, False, NoEventMask, &e);
        XFlush(mDisplay);
    }

    // Answers the target's requests until `done`; a bounded number of
    // rounds, never a time.
    bool RunUntil(const std::function<bool()>& done, const std::function<void()>& pump)
    {
        for (int round = 0; round < 400 && !done(); ++round) {
            pump();
            while (XPending(mDisplay) > 0) {
                XEvent e{};
                XNextEvent(mDisplay, &e);
                if (e.type == SelectionRequest) {
                    ++mRequests;
                    AnswerSelection(e.xselectionrequest);
                }
                else if (e.type == ClientMessage && e.xclient.message_type == Atom(kStatus)) {
                    mStatus = true;
                    mAccepted = (e.xclient.data.l[1] & 1) != 0;
                } else if (e.type == ClientMessage && e.xclient.message_type == Atom(kFinished)) {
                    mFinished = true;
                }
            }
        }
        return done();
    }

    void AnswerSelection(const XSelectionRequestEvent& r)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = mDisplay;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.target == Atom(kUriList)) {
            XChangeProperty(mDisplay, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(mData.data()), static_cast<int>(mData.size()));
            reply.xselection.property = r.property;
        }
        XSendEvent(mDisplay, r.requestor, False, NoEventMask, &reply);
        XFlush(mDisplay);
    }

    Display* mDisplay = nullptr;
    ::Window mWindow = 0;
    std::vector<::Atom> mAtoms;
    std::string mData;
    bool mStatus = false, mAccepted = false, mFinished = false;
    int mRequests = 0;
};

class FileDropXdndTest : public FileFixture
{
};

TEST_F(FileDropXdndTest, TwoFilesDraggedFromAnotherClientAreReportedWithTheirPaths)
{
    ASSERT_TRUE(DisplayEnvironment::ready);
    const std::string a = Touch(folder->Path("Kick One.wav"));
    const std::string b = Touch(folder->Path("snare.WAV"));
    ASSERT_TRUE(BuildFiles("<filedroptarget title=\"drop\" x=\"100\" y=\"50\" w=\"200\" h=\"100\" accept-multiple=\"1\""
                           " wildcard=\"*.wav\"/>"))
        << Error();
    auto* target = As<FileDropTarget>("drop");
    ASSERT_NE(target, nullptr);
    std::vector<std::string> journal;
    for (const char* s : {"FileDropped", "FileDroppedVoid", "MultipleFilesDropped"})
        WidgetTest::Watch(*target, s, journal);

    root->setTopLeftPosition(30, 20);
    root->addToDesktop(0);
    root->setVisible(true);
    auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(10); };
    pump();
    juce::ComponentPeer* peer = root->getPeer();
    ASSERT_NE(peer, nullptr);

    XdndSource source;
    ASSERT_TRUE(source.Ok());
    const juce::Point<int> at = target->getScreenPosition() + juce::Point<int>(20, 30);
    // A file manager sends URIs, with the space escaped.
    const std::string uris = "file://" + folder->Path("Kick%20One.wav") + "\r\nfile://" + b + "\r\n";
    ASSERT_TRUE(source.Drop(static_cast<::Window>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())), at.x, at.y,
                            uris, pump));
    EXPECT_EQ(journal, (std::vector<std::string>{"FileDropped(" + a + ")", "FileDropped(" + b + ")", "FileDroppedVoid",
                                                 "MultipleFilesDropped(" + a + ";" + b + ")"}));
    root->removeFromDesktop();
}

}  // namespace
}  // namespace FileTest
