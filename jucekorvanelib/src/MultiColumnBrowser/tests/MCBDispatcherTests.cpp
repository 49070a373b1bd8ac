// The browser dispatcher over fixture browsers built by the real builder:
// which browser is active, what its slots reach, which signals come out,
// the "selected-item" parameter, clicks, hiding and layout; and the search
// filter type names.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <boost/signals2/signal.hpp>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDispatcher.h"
#include "jucekorvanelib/MultiColumnBrowser/SearchFilterType.h"

namespace MCBDispatcherTest {
namespace {

using namespace BuilderTest;
using Korvane::JuceKorvaneLib::IMCBBrowser;
using Korvane::JuceKorvaneLib::MCBDispatcher;
using Korvane::JuceKorvaneLib::MCBTreeNode;
using Korvane::JuceKorvaneLib::SearchFilterTypeToString;

// A browser that writes what is asked of it into a journal.
class FixtureBrowser : public IMCBBrowser
{
public:
    FixtureBrowser(const std::string& name, const std::string& browserName, std::vector<std::string>& journal)
        : IMCBBrowser(name, browserName), mJournal(journal)
    {
    }
    void Previous() override { Log("Previous"); }
    void Next() override { Log("Next"); }
    void NavigateToPrevious() override { Log("NavigateToPrevious"); }
    void NavigateToNext() override { Log("NavigateToNext"); }
    void Validate() override { Log("Validate"); }
    void Back() override { Log("Back"); }
    void SelectRandom() override { Log("SelectRandom"); }
    void RefreshData() override { Log("RefreshData"); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        Log("key " + std::to_string(key.getKeyCode()));
        return true;
    }

private:
    void Log(const std::string& what) { mJournal.push_back(GetName() + ":" + what); }
    std::vector<std::string>& mJournal;
};

constexpr int kSelected = 7;

class DispatcherTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        Prepare();
    }
    void Prepare()
    {
        builder->GetElementRegistry().Register("testbrowser", [this](const ElementRequest& r) -> SmartComponent* {
            const XmlAttribute* a = r.node->first_attribute("browser");
            return new FixtureBrowser(r.title, a != nullptr ? AttributeText(a) : r.title, journal);
        });
        builder->AddParam(kSelected, "Selected", {}, 0.0f);
        builder->params[kSelected].dataSize = 64;
    }
    // A dispatcher "d" over browsers of the given names (components b<i>_<name>
    // when a name repeats).
    bool Make(const std::vector<std::string>& names, const std::string& attributes = "")
    {
        std::string gui = "<rootnode><components><MCBDispatcher title=\"d\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" " +
                          attributes + ">";
        for (std::size_t i = 0; i < names.size(); ++i)
            gui += "<testbrowser title=\"" +
                   (std::count(names.begin(), names.end(), names[i]) > 1 ? "b" + std::to_string(i) + "_" : "") +
                   names[i] + "\" browser=\"" + names[i] + "\" x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>";
        gui += "<smartcomponent title=\"other\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>";
        if (!Build(gui + "</MCBDispatcher></components></rootnode>"))
            return false;
        dispatcher = dynamic_cast<MCBDispatcher*>(Comp("d"));
        return dispatcher != nullptr;
    }
    IMCBBrowser* Browser(std::size_t i) const { return dispatcher->GetBrowsers().at(i); }
    void Call(const std::string& slot)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(dispatcher->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }
    void CallIndex(int index)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(dispatcher->GetSlot("ChangeActiveBrowserIndex", entry));
        boost::any_cast<std::function<void(int)>>(entry.mValue)(index);
    }
    void CallName(const std::string& name)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(dispatcher->GetSlot("ChangeActiveBrowserString", entry));
        boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(name);
    }
    // Every text of the dispatcher's signal, written as "signal=text".
    void WatchText(const std::string& signal)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(dispatcher->GetSignal(signal, entry));
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([this, signal](const std::string& t) { emitted.push_back(signal + "=" + t); });
    }
    void WatchActive()
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(dispatcher->GetSignal("ActiveBrowserChanged", entry));
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([this](int i) {
            emitted.push_back("active=" + std::to_string(i));
        });
    }
    std::vector<bool> Visible() const
    {
        std::vector<bool> v;
        for (IMCBBrowser* b : dispatcher->GetBrowsers())
            v.push_back(b->isVisible());
        return v;
    }
    void SetSelected(const std::string& path)
    {
        builder->params[kSelected].bytes = path;
        dispatcher->UpdateViewFromModel(kSelected);
    }

    std::vector<std::string> journal;
    std::vector<std::string> emitted;
    MCBDispatcher* dispatcher = nullptr;
};

// Loading collects the browsers among the direct children in order, opens
// the default browser and hides the others; every forwarded slot reaches
// the active browser alone.
TEST_F(DispatcherTest, TheForwardedSlotsReachTheActiveBrowser)
{
    ASSERT_TRUE(Make({"b1", "b2", "b3"}, "default-browser=\"b2\"")) << Error();
    ASSERT_EQ(dispatcher->GetBrowsers().size(), 3u);
    EXPECT_EQ(dispatcher->GetActiveBrowser(), Browser(1));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(Browser(1)->IsOpen());
    for (IMCBBrowser* b : dispatcher->GetBrowsers())
        EXPECT_EQ(b->mDispatcher, dispatcher);
    const char* forwarded[] = {"Previous", "Next", "NavigateToPrevious", "NavigateToNext",
                               "Validate", "Back", "SelectRandom",       "RefreshData"};
    for (const char* slot : forwarded) {
        SCOPED_TRACE(slot);
        journal.clear();
        Call(slot);
        EXPECT_EQ(journal, (std::vector<std::string>{std::string("b2:") + slot}));
    }
    // Keys go to the active browser and its answer comes back.
    journal.clear();
    EXPECT_TRUE(dispatcher->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(journal, (std::vector<std::string>{"b2:key " + std::to_string(juce::KeyPress::downKey)}));
    // Toggling: the visible active browser asks to be hidden, which hides
    // the dispatcher; toggled again it opens.
    dispatcher->setVisible(true);
    Call("ToggleVisibleBrowser");
    EXPECT_FALSE(dispatcher->isVisible());
    EXPECT_FALSE(Browser(1)->IsOpen());
    Browser(1)->setVisible(false);
    Call("ToggleVisibleBrowser");
    EXPECT_TRUE(Browser(1)->isVisible());
    EXPECT_TRUE(Browser(1)->IsOpen());
}

// Without an active browser the forwarding slots do nothing and say so once
// per call; without browsers at all nothing is said.
TEST_F(DispatcherTest, NoActiveBrowser)
{
    ASSERT_TRUE(Make({"b1", "b2"}, "default-browser=\"nobody\"")) << Error();
    EXPECT_EQ(Visible(), (std::vector<bool>{true, true}));
    LogCapture log;
    journal.clear();
    Call("Next");
    Call("OpenBrowser");
    EXPECT_FALSE(dispatcher->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(log.Count("d has no active browser."), 3);

    NewBuilder();
    Prepare();
    ASSERT_TRUE(Make({})) << Error();
    WatchActive();
    LogCapture quiet;
    Call("Next");
    Call("Validate");
    CallIndex(3);
    EXPECT_EQ(quiet.Count("has no active browser."), 0);
    EXPECT_EQ(emitted, (std::vector<std::string>{"active=3"}));
}

// The active index: a change shows the new browser, hides the others and
// is announced; the same index again is silent; -1 or past the end hides
// every browser and leaves none active; two browsers of one name leave the
// later one active, both announced.
TEST_F(DispatcherTest, ChangingTheActiveBrowser)
{
    ASSERT_TRUE(Make({"b1", "twin", "twin"})) << Error();
    WatchActive();
    EXPECT_EQ(dispatcher->GetActiveBrowser(), nullptr);
    CallIndex(0);
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false}));
    CallIndex(0);
    EXPECT_EQ(emitted, (std::vector<std::string>{"active=0"}));
    CallName("twin");
    EXPECT_EQ(emitted, (std::vector<std::string>{"active=0", "active=1", "active=2"}));
    EXPECT_EQ(dispatcher->GetActiveBrowser(), Browser(2));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, true}));
    CallName("nobody");
    EXPECT_EQ(emitted.size(), 3u);
    CallIndex(-1);
    EXPECT_EQ(emitted.back(), "active=-1");
    EXPECT_EQ(Visible(), (std::vector<bool>{false, false, false}));
    LogCapture log;
    EXPECT_EQ(dispatcher->GetActiveBrowser(), nullptr);
    EXPECT_EQ(log.Count("d has no active browser."), 1);
    // A click in the earlier twin while the later one is active keeps the later.
    CallIndex(2);
    Browser(1)->onSmartComponentClicked(Browser(1), WidgetTest::MouseAt(*Browser(1), 1, 1));
    EXPECT_EQ(dispatcher->GetActiveBrowser(), Browser(2));
    // A click in another browser activates it.
    Browser(0)->onSmartComponentClicked(Browser(0), WidgetTest::MouseAt(*Browser(0), 1, 1));
    EXPECT_EQ(dispatcher->GetActiveBrowser(), Browser(0));
}

// The item signals of the active browser come out unchanged; those of
// other browsers are dropped without a line; other names of the active
// browser are logged and dropped.
TEST_F(DispatcherTest, TheActiveBrowsersSignalsComeOut)
{
    ASSERT_TRUE(Make({"b1", "b2"}, "default-browser=\"b1\"")) << Error();
    for (const char* s : {"ItemNameChanged", "ParentItemNameChanged", "FirstColumnItemNameChanged", "ItemPathChanged"})
        WatchText(s);
    LogCapture log;
    struct Case
    {
        std::size_t browser;
        std::string signal, text, out;
    };
    const Case cases[] = {
        {0, "ItemNameChanged", "Pad", "ItemNameChanged=Pad"},
        {0, "ParentItemNameChanged", "Factory", "ParentItemNameChanged=Factory"},
        {0, "FirstColumnItemNameChanged", "", "FirstColumnItemNameChanged="},
        {0, "ItemPathChanged", "Factory\\Pad", "ItemPathChanged=Factory\\Pad"},
        {1, "ItemNameChanged", "Lead", ""},
        {0, "SomethingElse", "x", ""},
        {0, "", "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal + " " + std::to_string(c.browser));
        emitted.clear();
        Browser(c.browser)->EmitTextSignal(c.signal, c.text);
        EXPECT_EQ(emitted, c.out.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.out});
    }
    EXPECT_EQ(log.Count("Signal not found for browser d : SomethingElse"), 1);
    EXPECT_EQ(log.Count("Signal not found for browser d : "), 2);
    EXPECT_EQ(log.Count("has no active browser."), 0);
}

// "selected-item" activates the first browser, in child order, whose tree
// holds the path; the empty text and unknown paths change nothing.
TEST_F(DispatcherTest, TheSelectedItemChoosesTheBrowser)
{
    ASSERT_TRUE(Make({"b1", "b2", "b3"}, "param=\"Selected\" default-browser=\"b1\"")) << Error();
    auto tree = [](std::initializer_list<std::string> leaves) {
        auto root = std::make_unique<MCBTreeNode>("");
        MCBTreeNode* bank = root->AddChild("Bank/");
        for (const std::string& l : leaves)
            bank->AddChild(l);
        return root;
    };
    Browser(1)->SetRoot(tree({"Pad", "Lead"}));
    Browser(2)->SetRoot(tree({"Lead", "Bass"}));
    struct Case
    {
        std::string path;
        IMCBBrowser* expected;
    };
    const Case cases[] = {
        {"Bank/Bass", Browser(2)}, {"Bank/Lead", Browser(1)}, {"", Browser(1)}, {"Bank/Organ", Browser(1)},
        {"Bank/", Browser(1)},     {"Bank/Bas", Browser(1)},  {"Bank/Bass", Browser(2)}, {"bank/pad", Browser(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetSelected(c.path);
        EXPECT_EQ(dispatcher->GetActiveBrowser(), c.expected);
    }
    // Another parameter's change is not the selection.
    builder->params[kSelected].bytes = "Bank/Pad";
    dispatcher->UpdateViewFromModel(kSelected + 1);
    EXPECT_EQ(dispatcher->GetActiveBrowser(), Browser(2));
}

// Closing the visible active browser hides the whole dispatcher; opening
// the dispatcher shows it again with the same browser; a layout pass while
// it is showing hides it, one while it is not showing leaves it as it is.
TEST_F(DispatcherTest, HidingOpeningAndLayout)
{
    ASSERT_TRUE(Make({"b1", "b2"}, "default-browser=\"b2\"")) << Error();
    dispatcher->setVisible(true);
    Call("CloseBrowser");
    EXPECT_FALSE(dispatcher->isVisible());
    EXPECT_TRUE(Browser(1)->isVisible());  // the dispatcher hides, the browser keeps its state
    dispatcher->Show();
    EXPECT_TRUE(dispatcher->isVisible());
    EXPECT_EQ(dispatcher->GetActiveBrowser(), Browser(1));
    EXPECT_EQ(Visible(), (std::vector<bool>{false, true}));
    // A browser that is not active asking to be hidden changes nothing.
    Browser(0)->CloseComponent();
    EXPECT_TRUE(dispatcher->isVisible());

    // Off the desktop the dispatcher is never showing: a layout leaves it as it is.
    ASSERT_FALSE(dispatcher->isShowing());
    dispatcher->setSize(310, 200);
    EXPECT_TRUE(dispatcher->isVisible());

    // In a window on the desktop the layout of a showing dispatcher closes
    // it; the next layout leaves it closed.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the window tests need an X display: run them under xvfb-run";
    juce::Component* parent = dispatcher->getParentComponent();
    ASSERT_NE(parent, nullptr);
    juce::Component window;
    window.setBounds(0, 0, 320, 200);
    parent->removeChildComponent(dispatcher);
    window.addChildComponent(dispatcher);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    dispatcher->setVisible(true);
    ASSERT_TRUE(dispatcher->isShowing());
    dispatcher->setSize(300, 200);
    EXPECT_FALSE(dispatcher->isVisible());
    dispatcher->setSize(310, 200);
    EXPECT_FALSE(dispatcher->isVisible());
    window.removeChildComponent(dispatcher);
    window.removeFromDesktop();
    parent->addChildComponent(dispatcher);
}

TEST(SearchFilterTypes, NamesByNumber)
{
    const std::vector<std::string> names{"Instrument",     "Type",     "Subtype", "Style", "Bank", "Store (Bank)",
                                         "Store (Preset)", "Designer", "Artist"};
    for (uint64_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(SearchFilterTypeToString(i), names[static_cast<std::size_t>(i)]) << i;
    for (uint64_t bad : {uint64_t{9}, uint64_t{10}, ~uint64_t{0}}) {
        SCOPED_TRACE(bad);
        try {
            (void)SearchFilterTypeToString(bad);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid filter type conversion.");
        }
    }
}

}  // namespace
}  // namespace MCBDispatcherTest
