// The sample browser built by the real builder from fixture GUI descriptions
// over a sample root in a temporary folder (WAV files written by libsndfile)
// and data parameters that hold the chosen paths: slots, follow-back,
// imports, deletions, the signal pieces and the steps across banks.
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "BuilderTestSupport.h"
#include "SampleBrowserTestSupport.h"
#include "testsupport/Artefacts.h"
#include "testsupport/DisplayEnvironment.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowser.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserRegistration.h"
#include "jucekorvanelib/SampleBrowser/SampleListParts.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace SampleBrowserTest {
namespace {

// The program's own X server, even when a display is set: the keyboard focus
// moves between this program's windows only, where a window of another test
// program on a shared display would take it from the browser.
const auto* const sampleBrowserDisplay = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(WidgetTest::ShutdownToolkit));

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Strings = std::vector<std::string>;

constexpr int kSelector = 9;
constexpr int kPath1 = 10, kPath2 = 11, kPath3 = 12;

std::string Zoomed(const std::string& name, const std::string& list, int x)
{
    return "<zoomablecomponent title=\"" + name + "_zoom\" x=\"" + std::to_string(x) +
           "\" y=\"40\" w=\"200\" h=\"300\" attached_comp=\"" + name + "\" zooming=\"0\">" + list +
           "</zoomablecomponent>";
}

std::string Children(bool user)
{
    std::string text = Zoomed("sb_FactoryBankList",
                              "<samplebanklist title=\"sb_FactoryBankList\" x=\"0\" y=\"0\" w=\"200\" h=\"300\" text-color-selected=\"FF40C0FF\"/>", 0) +
                       Zoomed("sb_SampleList",
                              "<samplelist title=\"sb_SampleList\" x=\"0\" y=\"0\" w=\"200\" h=\"300\" text-color-selected=\"FF40C0FF\"/>", 400) +
                       "<smartcomponent title=\"sb_Close\" x=\"560\" y=\"0\" w=\"20\" h=\"20\"/>";
    if (user)
        text += Zoomed("sb_UserBankList",
                       "<samplebanklist title=\"sb_UserBankList\" x=\"0\" y=\"0\" w=\"200\" h=\"300\"/>", 200) +
                "<smartcomponent title=\"sb_ImportFolder\" x=\"500\" y=\"0\" w=\"20\" h=\"20\"/>"
                "<smartcomponent title=\"sb_ImportSample\" x=\"530\" y=\"0\" w=\"20\" h=\"20\"/>";
    return text;
}

class SampleBrowserTest : public BuilderTest::BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        mRoot = std::make_unique<TempRoot>();
        const fs::path r = mRoot->Path();
        WriteWav(r / "Factory" / "Pads" / "B.wav");
        WriteWav(r / "Factory" / "Pads" / "a.wav");
        WriteWav(r / "Factory" / "Pads" / "c.WAV");
        fs::create_directories(r / "Factory" / "Empty");
        WriteWav(r / "Factory" / "Kicks" / "k1.wav");
        WriteWav(r / "Factory" / "Kicks" / "k2.wav");
        WriteWav(r / "User" / "Mine" / "u.wav");
        manager = std::make_unique<RootOnlyManager>(mRoot->Str());
    }
    void TearDown() override
    {
        BuilderFixture::TearDown();
        manager.reset();
        mRoot.reset();
    }
    void Prepare(int selectorValues, bool dataPaths = true)
    {
        RegisterSampleBrowserElements(builder->GetElementRegistry());
        builder->GetShared().mSamplesManager = manager.get();
        std::vector<std::string> items;
        for (int i = 0; i < selectorValues; ++i)
            items.push_back("Slot " + std::to_string(i + 1));
        builder->AddParam(kSelector, "slot", items, 0.0f);
        for (int id : {kPath1, kPath2, kPath3})
        {
            builder->AddParam(id, "path " + std::to_string(id), {}, 0.0f);
            builder->params[id].dataSize = dataPaths ? 512 : 0;
        }
    }
    // A browser over the selector and the three path parameters.
    bool Make(bool user = true, const std::string& attributes = {}, int selectorValues = 3, bool dataPaths = true)
    {
        Prepare(selectorValues, dataPaths);
        const std::string gui =
            std::string("<rootnode><components>") + kPopup +
            "<samplebrowser title=\"sb\" x=\"0\" y=\"0\" w=\"800\" h=\"400\" default-bank=\"Pads\""
            " default-sample=\"None\" default-user-bank=\"Mine\" " +
            attributes +
            "><multiple_params param=\"slot\"/><multiple_params param=\"path 10\"/>"
            "<multiple_params param=\"path 11\"/><multiple_params param=\"path 12\"/>" +
            Children(user) + "</samplebrowser></components></rootnode>";
        if (!Build(gui))
            return false;
        browser = dynamic_cast<SampleBrowser*>(Comp("sb"));
        if (browser == nullptr)
            return false;
        Listen("FileNameChanged");
        Listen("RemovedSample");
        Listen("RemovedFolder");
        return true;
    }
    void Listen(const char* name)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSignal(name, entry)) << name;
        const std::string signal = name;
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([this, signal](const std::string& text) { signals.push_back(signal + "(" + text + ")"); });
    }
    void Call(const std::string& slot, const std::string& text)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(text);
    }
    void Call(const std::string& slot)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(slot, entry)) << slot;
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }
    // The parameter's text up to its first zero byte.
    std::string PathOf(int id) const
    {
        const std::string& bytes = builder->params.at(id).bytes;
        return bytes.substr(0, bytes.find('\0'));
    }
    // Sets a path parameter as the host would, and tells the browser.
    void SetPath(int id, const std::string& path)
    {
        builder->params[id].bytes = path;
        builder->params[id].bytes.resize(512, '\0');
        browser->UpdateViewFromModel(id);
    }
    // The parameter's change comes back to the browser.
    void Echo(int id = kPath1) { browser->UpdateViewFromModel(id); }
    void SelectSlot(int slot)
    {
        builder->params[kSelector].value = (static_cast<float>(slot) + 0.5f) / 3.0f;
        browser->UpdateViewFromModel(kSelector);
    }
    void Deliver() { EXPECT_TRUE(::SampleBrowserTest::DeliverPostedMessages()); }
    std::string PopupText() const { return Comp("MessagePopup Message")->GetText(); }
    bool PopupShown() const { return Comp("MessagePopup")->isVisible(); }
    std::string Sample(const std::string& relative) const { return (mRoot->Path() / relative).generic_string(); }
    Strings SampleRows() const
    {
        Strings rows;
        for (const SampleBrowserItem* item : browser->GetSampleList()->GetItems())
            rows.push_back(item->GetText());
        return rows;
    }

    std::unique_ptr<TempRoot> mRoot;
    std::unique_ptr<RootOnlyManager> manager;
    SampleBrowser* browser = nullptr;
    Strings signals;
};

TEST_F(SampleBrowserTest, TheElementsBuildTheRealWidgets)
{
    BuilderTest::LogCapture log;
    ASSERT_TRUE(Make()) << Error();
    EXPECT_NE(dynamic_cast<SampleBankList*>(Comp("sb_FactoryBankList")), nullptr);
    EXPECT_NE(dynamic_cast<SampleBankList*>(Comp("sb_UserBankList")), nullptr);
    EXPECT_NE(dynamic_cast<SampleList*>(Comp("sb_SampleList")), nullptr);
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("a plain component stands in"), std::string::npos) << line;
    EXPECT_EQ(browser->GetNbSlots(), 3);
    // A top-level panel whose own keys leave Escape alone: it stays open.
    EXPECT_NE(dynamic_cast<ATopLevelComponent*>(browser), nullptr);
    browser->Show();
    EXPECT_FALSE(browser->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(browser->isVisible());
}

// The bank list takes its type word from its own element only, never from
// its style.
TEST_F(SampleBrowserTest, TheBankListsTypeWordIsItsElementsOwn)
{
    RegisterSampleBrowserElements(builder->GetElementRegistry());
    ASSERT_TRUE(Build(std::string("<rootnode><predefined-styles><predefined-style title=\"wt\" sample-type=\"wavetable\"/>"
                                  "</predefined-styles><components>") +
                      kPopup +
                      Zoomed("styled", "<samplebanklist title=\"styled\" x=\"0\" y=\"0\" w=\"200\" h=\"300\" "
                                       "predefined-style=\"wt\"/>", 0) +
                      Zoomed("own", "<samplebanklist title=\"own\" x=\"0\" y=\"0\" w=\"200\" h=\"300\" "
                                    "sample-type=\"loop\"/>", 200) +
                      "</components></rootnode>"))
        << Error();
    const struct
    {
        const char* list;
        const char* word;
    } cases[] = {{"styled", "samples coming"}, {"own", "loops coming"}};
    for (const auto& c : cases) {
        auto* banks = dynamic_cast<SampleBankList*>(Comp(c.list));
        ASSERT_NE(banks, nullptr) << c.list;
        EXPECT_NE(banks->GetDeleteConfirmationText("Drums").find(c.word), std::string::npos)
            << c.list << ": " << banks->GetDeleteConfirmationText("Drums");
    }
}

TEST_F(SampleBrowserTest, PaintedWithTheLoadedSampleSelected)
{
    ASSERT_TRUE(Make(true, "bg-color=\"FF202428\"")) << Error();
    SetPath(kPath1, Sample("Factory/Pads/a.wav"));
    browser->Show();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*browser, "widgets/samplebrowser.png");
    EXPECT_EQ(image.getWidth(), 800);
    // The rows are laid out one under the other in the sample list.
    const auto& rows = browser->GetSampleList()->GetItems();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1]->getY(), rows[0]->getBottom());
    EXPECT_EQ(browser->GetSampleList()->GetSelectedName(), "a");
    // A row paints its name.
    const juce::Image row = Korvane::TestSupport::PaintAndSave(*rows[2], "widgets/samplebrowser_row.png");
    int inked = 0;
    for (int y = 0; y < row.getHeight(); ++y)
        for (int x = 0; x < row.getWidth(); ++x)
            inked += row.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT(inked, 0);
    // The list over a dark panel, as it shows in the editor.
    SampleList* list = browser->GetSampleList();
    juce::Image picture(juce::Image::ARGB, list->getWidth(), list->getHeight(), true);
    {
        juce::Graphics g(picture);
        g.fillAll(juce::Colour(0xFF202428u));
        list->paintEntireComponent(g, true);
    }
    Korvane::TestSupport::SaveArtefactPng(picture, "widgets/samplelist.png");
    juce::Image banks(juce::Image::ARGB, 200, 150, true);
    {
        juce::Graphics g(banks);
        g.fillAll(juce::Colour(0xFF202428u));
        browser->GetActiveBankList()->paintEntireComponent(g, true);
    }
    Korvane::TestSupport::SaveArtefactPng(banks, "widgets/samplebanklist.png");
}

TEST_F(SampleBrowserTest, ConstructionChecks)
{
    struct Case
    {
        const char* what;
        bool user;
        int selectorValues;
        bool dataPaths;
        const char* error;
    };
    const Case cases[] = {
        {"selector with one value too many", true, 4, true,
         "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples."},
        {"path parameters holding values", true, 3, false, "SampleBrowser : Sample path param must be a data."},
    };
    for (const Case& c : cases)
    {
        NewBuilder();
        EXPECT_FALSE(Make(c.user, {}, c.selectorValues, c.dataPaths)) << c.what;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.what << ": " << Error();
    }
    // Without a samples manager there is no sample root.
    NewBuilder();
    manager.reset();
    EXPECT_FALSE(Make());
    EXPECT_NE(Error().find("SampleBrowser : sample root folder not defined."), std::string::npos) << Error();
}

TEST_F(SampleBrowserTest, ChoosingFollowingAndTheDefaultRow)
{
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    // The empty slot shows the factory default bank with the default row first.
    EXPECT_EQ(browser->GetShownBank(), "Pads");
    EXPECT_EQ(SampleRows(), (Strings{"None", "B", "a", "c"}));
    EXPECT_EQ(browser->GetSampleList()->GetSelectedIndex(), 0);

    browser->GetSampleList()->ChooseIndex(2);
    EXPECT_EQ(PathOf(kPath1), Sample("Factory/Pads/a.wav"));
    Echo();
    EXPECT_EQ(signals.back(), "FileNameChanged(a)");
    EXPECT_EQ(browser->GetLoadedBank(), "Pads");
    EXPECT_EQ(browser->GetSampleList()->GetSelectedName(), "a");

    // Another slot: its own parameter, the first one keeps its sample.
    SelectSlot(2);
    browser->GetSampleList()->ChooseIndex(1);
    EXPECT_EQ(PathOf(kPath3), Sample("Factory/Pads/B.wav"));
    EXPECT_EQ(PathOf(kPath1), Sample("Factory/Pads/a.wav"));

    // The default row clears the slot; followed back it names the default.
    SelectSlot(0);
    browser->GetSampleList()->ChooseIndex(0);
    EXPECT_EQ(PathOf(kPath1), "");
    Echo();
    EXPECT_EQ(signals.back(), "FileNameChanged(None)");

    // A path under the root but in neither category: the factory default bank.
    SetPath(kPath1, Sample("Elsewhere/Bank/x.wav"));
    EXPECT_EQ(browser->GetLoadedBank(), "Pads");
    EXPECT_EQ(browser->GetLoadedSample(), "x");
    // A user sample: the user bank is shown.
    SetPath(kPath1, Sample("User/Mine/u.wav"));
    EXPECT_EQ(browser->GetLoadedRoot(), "User");
    EXPECT_EQ(browser->GetShownBank(), "Mine");
    EXPECT_EQ(signals.back(), "FileNameChanged(u)");
}

// A bank chosen with the pointer takes the keyboard focus for its list, from
// the sample list that had it and from the row that the pointer gave it to,
// so that the keys stay with the banks when the rows are rebuilt.
TEST_F(SampleBrowserTest, AChosenBankTakesTheKeyboardFocusForItsList)
{
    ASSERT_TRUE(Make()) << Error();
    root->addToDesktop(0);
    root->setVisible(true);
    browser->Show();
    SampleBankList* banks = browser->GetActiveBankList();
    ASSERT_NE(banks, nullptr);
    browser->GetSampleList()->ChooseIndex(1);
    if (!browser->GetSampleList()->hasKeyboardFocus(false))
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";

    SampleBrowserItem* kicks = nullptr;
    for (SampleBrowserItem* item : banks->GetItems())
        if (item->GetName() == "Kicks")
            kicks = item;
    ASSERT_NE(kicks, nullptr);
    // The pointer on the row gives the row the focus; the click chooses it.
    Hover(*kicks, *kicks, true);
    ASSERT_TRUE(kicks->hasKeyboardFocus(false));
    banks->onSmartComponentClicked(kicks);
    EXPECT_EQ(browser->GetShownBank(), "Kicks");
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), banks);
    // The rows rebuilt (the factory tab pressed again): the keys still reach
    // the bank list, and Up steps to the bank before.
    SignalSlotEntry tab;
    ASSERT_TRUE(browser->GetSlot("ViewFactoryBankList", tab));
    boost::any_cast<std::function<void(int)>>(tab.mValue)(1);
    ASSERT_EQ(juce::Component::getCurrentlyFocusedComponent(), banks);
    const int64_t before = banks->GetSelectedIndex();
    ASSERT_GT(before, 0);
    EXPECT_TRUE(banks->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(banks->GetSelectedIndex(), before - 1);
    root->removeFromDesktop();
}

// Shown again after a Hide (which stops the browser wanting the focus), the
// browser still takes the keys when a sample is loaded from outside, and
// gives the bank list the focus it had not asked for only meanwhile.
TEST_F(SampleBrowserTest, ShownAgainTheBrowserTakesTheKeysOfALoadFromOutside)
{
    ASSERT_TRUE(Make()) << Error();
    root->addToDesktop(0);
    root->setVisible(true);
    juce::Component outside;
    outside.setWantsKeyboardFocus(true);
    outside.setBounds(700, 0, 20, 20);
    root->addAndMakeVisible(outside);
    outside.grabKeyboardFocus();
    if (!outside.hasKeyboardFocus(false))
        GTEST_SKIP() << "this display gives no window the keyboard focus (run under xvfb-run)";
    browser->Show();
    browser->Hide();
    SampleBankList* banks = browser->GetActiveBankList();
    ASSERT_NE(banks, nullptr);
    banks->setWantsKeyboardFocus(false);
    browser->Show();
    EXPECT_TRUE(banks->hasKeyboardFocus(false));
    EXPECT_TRUE(banks->getWantsKeyboardFocus());
    outside.grabKeyboardFocus();
    ASSERT_TRUE(outside.hasKeyboardFocus(false));
    EXPECT_FALSE(banks->getWantsKeyboardFocus());

    Call("LoadInSampleRoot", "Kicks/k1.wav");
    EXPECT_EQ(PathOf(kPath1), "k1.wav");
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), browser);
    root->removeChildComponent(&outside);
    root->removeFromDesktop();
}

// A button deleted before the browser is forgotten: a later click of
// whatever comes at its place does not close the browser, and the browser's
// end does not reach it.
TEST_F(SampleBrowserTest, AButtonDeletedBeforeTheBrowserIsForgotten)
{
    ASSERT_TRUE(Make()) << Error();
    SmartComponent* close = browser->GetCloseButton();
    ASSERT_NE(close, nullptr);
    browser->Show();
    browser->DeleteChild(close);
    EXPECT_EQ(browser->GetCloseButton(), nullptr);
    browser->onSmartComponentClicked(close);
    EXPECT_TRUE(browser->isVisible());
}

TEST_F(SampleBrowserTest, WithoutADefaultSampleAnEmptySlotIsEmpty)
{
    Prepare(3);
    const std::string gui =
        std::string("<rootnode><components>") + kPopup +
        "<samplebrowser title=\"sb\" x=\"0\" y=\"0\" w=\"800\" h=\"400\" default-bank=\"Pads\" default-sample=\"\""
        " default-user-bank=\"Mine\" param=\"path 10\">" +
        Children(false) + "</samplebrowser></components></rootnode>";
    ASSERT_TRUE(Build(gui)) << Error();
    browser = dynamic_cast<SampleBrowser*>(Comp("sb"));
    ASSERT_NE(browser, nullptr);
    Listen("FileNameChanged");
    SetPath(kPath1, "");
    EXPECT_EQ(signals.back(), "FileNameChanged(Empty)");
}

TEST_F(SampleBrowserTest, TheParameterTakes256BytesAndRefuses257)
{
    ASSERT_TRUE(Make()) << Error();
    const std::string fits = "/" + std::string(251, 'p') + ".wav";
    ASSERT_EQ(fits.size(), 256u);
    browser->LoadSample(fits, false);
    EXPECT_EQ(PathOf(kPath1), fits);
    EXPECT_FALSE(PopupShown());

    LogCapture log({"sample"});
    browser->LoadSample("/" + std::string(252, 'p') + ".wav", false);
    EXPECT_EQ(PathOf(kPath1), fits);
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText(), "Failed to load sample: Sample path is too long.");
    EXPECT_EQ(log.Count("The selected sample path is too long to be loaded. (/ppp"), 1);

    Call("LoadingFailed");
    EXPECT_EQ(PopupText(), "Failed to load sample.");
}

TEST_F(SampleBrowserTest, ImportsTakeFreeNamesAndLoad)
{
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    const fs::path outside = mRoot->Path() / "outside";
    const std::string a = WriteWav(outside / "a.wav").string();
    WriteWav(mRoot->Path() / "User" / "Mine" / "a.wav");
    WriteWav(mRoot->Path() / "User" / "Mine" / "a(1).wav");

    // From a factory bank the file goes into the default user bank.
    Call("AddSample", a);
    EXPECT_EQ(PathOf(kPath1), Sample("User/Mine/a(2).wav"));
    EXPECT_EQ(browser->GetShownRoot(), "User");

    WriteWav(outside / "Kicks" / "k.wav");
    Call("AddFolder", (outside / "Kicks").string());
    Call("AddFolder", (outside / "Kicks").string());
    EXPECT_TRUE(fs::exists(mRoot->Path() / "User" / "Kicks" / "k.wav"));
    EXPECT_TRUE(fs::exists(mRoot->Path() / "User" / "Kicks(1)" / "k.wav"));
    EXPECT_EQ(browser->GetShownBank(), "Kicks(1)");

    // Two files: both imported, only the second loaded; a trailing ";"
    // after them loads nothing.
    const std::string b = WriteWav(outside / "b.wav").string();
    const std::string c = WriteWav(outside / "c.wav").string();
    browser->ShowBank(false, "Mine");
    Call("AddMultipleSamples", b + ";" + c);
    EXPECT_EQ(PathOf(kPath1), Sample("User/Mine/c.wav"));
    SetPath(kPath1, "");
    Call("AddMultipleSamples", b + ";" + c + ";");
    EXPECT_EQ(PathOf(kPath1), "");
    EXPECT_TRUE(fs::exists(mRoot->Path() / "User" / "Mine" / "c(1).wav"));

    // "AddSamples" with two pieces copies both and loads neither.
    Call("AddSamples", b + ";" + c);
    EXPECT_EQ(PathOf(kPath1), "");
    EXPECT_TRUE(fs::exists(mRoot->Path() / "User" / "Mine" / "b(2).wav"));
}

TEST_F(SampleBrowserTest, AFailedImportShowsWhyAndLeavesNothing)
{
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    const std::string big = WriteWav(mRoot->Path() / "outside" / "big.wav", 200000).string();
    const Strings before = Entries(mRoot->Path() / "User" / "Mine");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Call("AddSample", big);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(Entries(mRoot->Path() / "User" / "Mine"), before);
    EXPECT_EQ(PathOf(kPath1), "");
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupText().rfind("Failed to load sample: ", 0), 0u) << PopupText();
    EXPECT_GT(PopupText().size(), std::string("Failed to load sample: ").size());
}

TEST_F(SampleBrowserTest, DeletionsStayInTheUserBanks)
{
    ASSERT_TRUE(Make()) << Error();
    const fs::path r = mRoot->Path();
    WriteWav(r / "outside" / "precious.wav");
    fs::create_directory_symlink(r / "outside", r / "User" / "Mine" / "link");
    WriteWav(r / "User" / "Gone" / "g.wav");

    browser->DeleteSample(Sample("Factory/Pads/a.wav"));
    browser->DeleteSample(Sample("User/Mine/link/precious.wav"));
    browser->DeleteSample(Sample("User/Mine/../../Factory/Pads/B.wav"));
    EXPECT_TRUE(fs::exists(r / "Factory" / "Pads" / "a.wav"));
    EXPECT_TRUE(fs::exists(r / "Factory" / "Pads" / "B.wav"));
    EXPECT_TRUE(fs::exists(r / "outside" / "precious.wav"));
    EXPECT_TRUE(signals.empty());

    browser->DeleteSample(Sample("User/Mine/link"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(r / "User" / "Mine" / "link")));
    EXPECT_TRUE(fs::exists(r / "outside" / "precious.wav"));
    EXPECT_EQ(signals, Strings{"RemovedSample(" + Sample("User/Mine/link") + ")"});

    // Banks: only from the user list, only plain names.
    browser->DeleteBank("Gone");
    EXPECT_TRUE(fs::exists(r / "User" / "Gone")) << "the factory list is shown";
    browser->ShowBankList(false);
    for (const char* name : {"..", "../Factory", "Gone/..", "", "."})
        browser->DeleteBank(name);
    EXPECT_TRUE(fs::exists(r / "Factory" / "Pads"));
    EXPECT_TRUE(fs::exists(r / "User" / "Mine"));

    // Deleting the bank of the loaded sample points the loaded location at
    // the factory default bank; the parameter keeps its text.
    SetPath(kPath1, Sample("User/Gone/g.wav"));
    browser->DeleteBank("Gone");
    EXPECT_FALSE(fs::exists(r / "User" / "Gone"));
    EXPECT_EQ(browser->GetLoadedRoot(), "Factory");
    EXPECT_EQ(browser->GetLoadedBank(), "Pads");
    EXPECT_EQ(browser->GetLoadedSample(), "");
    EXPECT_EQ(PathOf(kPath1), Sample("User/Gone/g.wav"));
    EXPECT_EQ(browser->GetShownBank(), "Mine");
    Deliver();
}

// A preset manager in the sound-design mode with its full rights.
class SoundDesignManager : public BasicPresetManager
{
public:
    bool IsSoundDesignMode() override { return true; }
};

// With the sound-design rights an import stays in the shown factory bank,
// factory rows offer their remove glyph and factory samples can be deleted.
TEST_F(SampleBrowserTest, SoundDesignRightsReachTheFactoryBanks)
{
    SoundDesignManager rights;
    builder->GetShared().mPresetManager = &rights;
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    ASSERT_EQ(browser->GetShownRoot(), "Factory");
    ASSERT_EQ(browser->GetShownBank(), "Pads");
    ASSERT_FALSE(browser->GetSampleList()->GetItems().empty());
    // Every row has its glyph, the default row's too; that one has no
    // container and deletes nothing.
    for (const SampleBrowserItem* item : browser->GetSampleList()->GetItems())
        EXPECT_NE(item->GetRemoveButton(), nullptr) << item->GetText();

    const std::string a = WriteWav(mRoot->Path() / "outside" / "a.wav").string();
    Call("AddSample", a);
    EXPECT_EQ(browser->GetShownRoot(), "Factory");
    EXPECT_EQ(PathOf(kPath1), Sample("Factory/Pads/a(1).wav"));

    browser->DeleteSample(Sample("Factory/Pads/B.wav"));
    EXPECT_FALSE(fs::exists(mRoot->Path() / "Factory" / "Pads" / "B.wav"));
    browser->DeleteSample(Sample("outside/a.wav"));
    EXPECT_TRUE(fs::exists(mRoot->Path() / "outside" / "a.wav"));
    Deliver();
    builder->GetShared().mPresetManager = nullptr;
}

// Without the rights factory rows offer no remove glyph.
TEST_F(SampleBrowserTest, FactoryRowsHaveNoRemoveGlyph)
{
    BasicPresetManager plain;
    builder->GetShared().mPresetManager = &plain;
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    ASSERT_FALSE(browser->GetSampleList()->GetItems().empty());
    for (const SampleBrowserItem* item : browser->GetSampleList()->GetItems())
        EXPECT_EQ(item->GetRemoveButton(), nullptr) << item->GetText();
    builder->GetShared().mPresetManager = nullptr;
}

// A bank folder that cannot be made and a file of a folder that cannot be
// copied are both named in the log.
TEST_F(SampleBrowserTest, ImportFailuresNameTheirPaths)
{
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    const fs::path r = mRoot->Path();
    WriteText(r / "User" / "Blocked", "a file where a bank folder would go");
    const std::string a = WriteWav(r / "outside" / "a.wav").string();
    LogCapture log({"sample"});
    browser->ShowBank(false, "Blocked");
    Call("AddSample", a);
    EXPECT_EQ(log.Count("Cannot create directory \"" + (r / "User" / "Blocked").string() + "\": "), 1)
        << (log.Lines().empty() ? std::string("no line") : log.Lines().back());

    const std::string big = WriteWav(r / "outside" / "Big" / "big.wav", 200000).string();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Call("AddFolder", (r / "outside" / "Big").string());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(log.Count("Cannot copy \"" + big + "\" to \""), 1)
        << (log.Lines().empty() ? std::string("no line") : log.Lines().back());

    // A file that cannot be copied names the file it would have made.
    browser->ShowBank(false, "Mine");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    Call("AddSample", big);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(log.Count("Cannot copy file \"" + big + "\" to " + (r / "User" / "Mine" / "big.wav").generic_string() +
                        ": "),
              1)
        << (log.Lines().empty() ? std::string("no line") : log.Lines().back());
    Deliver();
}

TEST_F(SampleBrowserTest, LoadInSampleRootTakesTwoPlainPieces)
{
    ASSERT_TRUE(Make()) << Error();
    struct Case
    {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"Kicks/Snare", "Snare"}, {"Pads/None", ""}, {"Kicks", "unchanged"}, {"a/b/c.wav", "unchanged"},
        {"../x.wav", "unchanged"}, {"Kicks/..", "unchanged"},
    };
    for (const Case& c : cases)
    {
        SetPath(kPath1, "unchanged");
        Call("LoadInSampleRoot", c.text);
        EXPECT_EQ(PathOf(kPath1), c.written) << c.text;
    }
}

TEST_F(SampleBrowserTest, SteppingAcrossBanksSkipsEmptyOnes)
{
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    // Banks in order: Empty, Kicks, Pads (Pads with the default row).
    SetPath(kPath1, Sample("Factory/Kicks/k2.wav"));
    Call("LoadNext");
    EXPECT_EQ(PathOf(kPath1), "") << "the first row of Pads is the default row";
    Echo();
    Call("LoadPrevious");
    EXPECT_EQ(PathOf(kPath1), Sample("Factory/Kicks/k2.wav"));
    Echo();
    SetPath(kPath1, Sample("Factory/Pads/c.WAV"));
    Call("LoadNext");
    EXPECT_EQ(PathOf(kPath1), Sample("Factory/Kicks/k1.wav")) << "wraps past the empty first bank";
    Echo();
    Call("LoadPrevious");
    EXPECT_EQ(PathOf(kPath1), Sample("Factory/Kicks/k1.wav")) << "backwards stops at the empty first bank";
}

// The confirmation texts of the first lists: a space before their question
// mark, the list's sample type in them.
// The rows take the list's look; the selected row takes the selected text
// and border colours, and so does the line under it.
TEST_F(SampleBrowserTest, RowsTakeTheListsLookAndTheSelectedOneItsColours)
{
    ASSERT_TRUE(Make()) << Error();
    browser->Show();
    SampleList* list = browser->GetSampleList();
    // The element of the fixture: text-color-selected FF40C0FF; the look of
    // the list itself is given here as the builder would have read it.
    list->SetTextColour(juce::Colour(0xFF808080u));
    list->SetBorderColour(juce::Colour(0xFF101010u));
    list->GetBorder().SetScaledThickness(2.0f);
    list->SetBorderEnabled(true);
    list->mLook.selectedBorderColour = 0xFFFF0000u;
    list->UpdateAfterChildrenLoading();
    list->SetFolder(list->GetFolder(), true, true, true);
    const auto& rows = list->GetItems();
    ASSERT_EQ(rows.size(), 4u);
    // Rows: None, B, a, c.
    list->SelectByName("a");
    auto look = [&](std::size_t i) {
        return std::vector<uint32_t>{rows[i]->GetTextDrawable().GetTextColour().getARGB(),
                                     rows[i]->GetBorder().GetColour().getARGB()};
    };
    EXPECT_EQ(look(2), (std::vector<uint32_t>{0xFF40C0FFu, 0xFFFF0000u}));
    EXPECT_EQ(look(1), (std::vector<uint32_t>{0xFF808080u, 0xFF101010u}));
    EXPECT_TRUE(rows[1]->GetBorderEnabled());
    EXPECT_FLOAT_EQ(rows[1]->GetBorder().GetScaledThickness(), 2.0f);

    // The line under the last row borders the selection only when the last
    // row is the selected one.
    auto lineUnderLast = [&] {
        const juce::Image image = list->createComponentSnapshot(list->getLocalBounds(), false);
        return image.getPixelAt(rows.back()->getBounds().getCentreX(), rows.back()->getBottom()).getARGB();
    };
    EXPECT_NE(lineUnderLast(), 0xFF40C0FFu);
    list->SelectByName("c");
    EXPECT_EQ(lineUnderLast(), 0xFF40C0FFu);
    list->SelectByName("a");
    list->ClearSelection();
    EXPECT_EQ(look(2), (std::vector<uint32_t>{0xFF808080u, 0xFF101010u}));
}

// The bank lists: the additional entry first, then the factory banks, then
// the default user bank and the other user banks; only user banks other than
// the default one can be removed; entries sized by the width, Down wrapping
// and Up stopping at the first entry.
TEST(SampleBrowserListsTest, BankEntriesOrderLayoutAndKeys)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    for (const char* bank : {"Pads", "Keys"})
        fs::create_directories(root.Path() / "Factory" / bank);
    for (const char* bank : {"A", "b", "Zed"})
        fs::create_directories(root.Path() / "User" / bank);

    struct Case
    {
        std::optional<std::pair<bool, bool>> roles;  // none: the list's own default
        Strings entries;
        Strings removable;
    };
    const Case cases[] = {
        {std::pair{true, false}, {"All", "Keys", "Pads"}, {}},
        {std::pair{false, true}, {"Zed", "A", "b"}, {"A", "b"}},
        {std::nullopt, {"All", "Keys", "Pads", "Zed", "A", "b"}, {"A", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entries.size() * 10 + (c.roles && c.roles->first ? 1 : 0));
        SampleBankList banks("banks");
        if (c.roles)
            banks.SetRoles(c.roles->first, c.roles->second);
        banks.SetDefaultUserBank("Zed");
        banks.SetAdditionalElementName("All");
        banks.setSize(400, 100);
        banks.SetFolder(root.Str(), true, true, false);
        Strings names;
        Strings removable;
        for (const SampleBrowserItem* item : banks.GetItems())
        {
            names.push_back(item->GetName());
            if (item->GetRemoveButton() != nullptr)
                removable.push_back(item->GetName());
        }
        EXPECT_EQ(names, c.entries);
        EXPECT_EQ(removable, c.removable);
        // 68 high (0.17 of 400), 81 apart, 366 wide; one empty step below.
        const auto n = static_cast<int64_t>(banks.GetItems().size());
        ASSERT_GE(n, 3);
        EXPECT_EQ(banks.GetItems()[1]->getBounds(), juce::Rectangle<int>(0, 81, 366, 68));
        EXPECT_EQ(banks.getHeight(), static_cast<int>(n + 1) * 81);

        struct Key
        {
            int64_t from;
            int key;
            int64_t to;
        };
        for (const Key k : {Key{-1, juce::KeyPress::downKey, 0}, Key{n - 1, juce::KeyPress::downKey, 0},
                            Key{1, juce::KeyPress::downKey, 2}, Key{-1, juce::KeyPress::upKey, 0},
                            Key{2, juce::KeyPress::upKey, 1}, Key{0, juce::KeyPress::upKey, 0}})
        {
            banks.SelectByName(k.from < 0 ? std::string() : banks.GetItems()[static_cast<std::size_t>(k.from)]->GetName());
            EXPECT_TRUE(banks.keyPressed(juce::KeyPress(k.key)));
            EXPECT_EQ(banks.GetSelectedIndex(), k.to) << k.from << " " << k.key;
        }
    }
}

// A chosen bank reaches the owner with its factory flag: set for the
// protected entries (the additional entry and the factory banks), clear for
// the default user bank, which is protected too, and for the other user
// banks. An empty list still takes its keys.
TEST(SampleBrowserListsTest, AChosenBankTellsTheOwnerWhetherItIsAFactoryBank)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    fs::create_directories(root.Path() / "Factory" / "Keys");
    for (const char* bank : {"A", "Zed"})
        fs::create_directories(root.Path() / "User" / bank);
    struct Owner : SampleBankList::Owner
    {
        std::vector<std::pair<std::string, bool>> chosen;
        void BankSelected(const std::string& bank, bool factory) override { chosen.emplace_back(bank, factory); }
        void DeleteBank(const std::string&) override {}
        int focused = 0;
        void FocusSampleList() override { ++focused; }
    } owner;
    SampleBankList banks("banks");
    banks.SetOwner(&owner);
    banks.SetDefaultUserBank("Zed");
    banks.SetAdditionalElementName("All");
    banks.setSize(400, 100);
    banks.SetFolder(root.Str(), true, true, false);
    for (std::size_t i = 0; i < banks.GetItems().size(); ++i)
        EXPECT_TRUE(banks.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    const std::vector<std::pair<std::string, bool>> expected{{"All", true}, {"Keys", true}, {"Zed", false}, {"A", false}};
    EXPECT_EQ(owner.chosen, expected);
    EXPECT_EQ(banks.GetSelectedIndex(), 3);

    // A list without entries still takes its keys, and Right still moves on
    // to the samples.
    SampleBankList empty("empty");
    empty.SetOwner(&owner);
    empty.SetRoles(true, false);
    empty.setSize(400, 100);
    empty.SetFolder((root.Path() / "none").string(), true, true, false);
    ASSERT_TRUE(empty.GetItems().empty());
    for (const int key : {juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::rightKey})
        EXPECT_TRUE(empty.keyPressed(juce::KeyPress(key))) << key;
    EXPECT_EQ(owner.focused, 1);
    EXPECT_EQ(owner.chosen.size(), expected.size());
}

// A row keeps its text clear of its logo and of its remove button, draws
// its glyphs at 0.6 of its height and shows its remove button faint until
// the pointer is over it; the pointer on a row marks it hovered and gives
// it the focus, which it wanted only meanwhile. A chosen row gives the list
// the focus the same way.
TEST(SampleBrowserListsTest, RowsPlaceTheirPartsAndTakeTheFocusOnlyMeanwhile)
{
    BuilderTest::EnsureToolkit();
    TempRoot root;
    WriteWav(root.Path() / "Factory" / "Keys" / "kick.wav");
    fs::create_directories(root.Path() / "User" / "Mine");
    struct Case
    {
        bool factory;
        const char* text;
        const char* remove;
        const char* logo;
    };
    const Case cases[] = {
        {false, "5 0 158 30", "163 0 30 30", ""},
        {true, "32 0 161 30", "", "0 0 30 30"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factory);
        SampleBankList banks("banks");
        banks.SetRoles(c.factory, !c.factory);
        banks.SetDefaultUserBank("Default");
        banks.mLook.selectedTextColour = 0xFF40C0FFu;
        banks.GetTextDrawable().SetLocalBounds({5.0f, 0.0f, 100.0f, 20.0f});
        banks.setSize(200, 100);
        banks.SetFolder(root.Str(), true, c.factory, false);
        SampleBrowserItem* row = nullptr;
        for (SampleBrowserItem* item : banks.GetItems())
            if (item->GetName() == (c.factory ? "Keys" : "Mine"))
                row = item;
        ASSERT_NE(row, nullptr);
        row->setSize(193, 30);
        const RowParts parts = ReadRowParts(*row, row->GetRemoveButton(), row->GetLogo());
        EXPECT_EQ(parts.text, c.text);
        EXPECT_EQ(parts.remove, c.remove);
        EXPECT_EQ(parts.icon, c.logo);
        if (row->GetRemoveButton() != nullptr)
        {
            EXPECT_FLOAT_EQ(parts.removeGlyph, 18.0f);
            EXPECT_EQ(parts.removeOff, 0x1AFFFFFFu);
            EXPECT_EQ(parts.removeHover, 0xFFFFFFFFu);
        }
        if (row->GetLogo() != nullptr)
        {
            EXPECT_FLOAT_EQ(parts.iconGlyph, 18.0f);
        }

        ASSERT_FALSE(row->getWantsKeyboardFocus());
        Hover(*row, *row, true);
        EXPECT_TRUE(row->IsPressedByKey());
        EXPECT_TRUE(row->getWantsKeyboardFocus());
        Hover(*row, *row, false);
        EXPECT_FALSE(row->IsPressedByKey());
        row->focusLost(juce::Component::focusChangedDirectly);
        EXPECT_FALSE(row->getWantsKeyboardFocus());

        banks.setWantsKeyboardFocus(false);
        banks.ChooseIndex(0);
        EXPECT_TRUE(banks.getWantsKeyboardFocus());
        banks.focusLost(juce::Component::focusChangedDirectly);
        EXPECT_FALSE(banks.getWantsKeyboardFocus());

        // From the row onto its remove glyph the row stays hovered; leaving
        // across the glyph at the right edge leaves the row.
        if (Button* glyph = row->GetRemoveButton())
        {
            Hover(*row, *row, true);
            ASSERT_TRUE(glyph->isVisible());
            row->GetGroupListener().mouseExit(WidgetTest::MouseAt(*row, 170, 5));
            Hover(*row, *glyph, true);
            EXPECT_TRUE(row->IsPressedByKey());
            EXPECT_TRUE(glyph->isVisible());
            Hover(*row, *glyph, false, 29, 5);
            EXPECT_FALSE(row->IsPressedByKey());
            EXPECT_FALSE(glyph->isVisible());
        }

        // A remove glyph deleted by someone else is forgotten by its row,
        // which then recolours and lays out without it.
        if (Button* glyph = row->GetRemoveButton())
        {
            const int children = row->getNumChildComponents();
            delete glyph;
            EXPECT_EQ(row->GetRemoveButton(), nullptr);
            EXPECT_EQ(row->getNumChildComponents(), children - 1);
            row->ApplyLook(banks.mLook);
            Hover(*row, *row, true);
            Hover(*row, *row, false);
        }
    }
}

// The list's nearest smart ancestor must be the zoomable component that
// scrolls it: a zoomable one further up does not count.
TEST(SampleBrowserListsTest, TheNearestSmartAncestorMustBeZoomable)
{
    BuilderTest::EnsureToolkit();
    ZoomableComponent zoom("zoom", "list", false, false, false, false);
    DeclarativeUI::SmartComponent panel("panel");
    SampleList list("list");
    zoom.addChildComponent(panel);
    panel.addChildComponent(list);
    try
    {
        SampleListParts::RequireZoomParent(list, "list");
        ADD_FAILURE() << "a list inside a plain panel was accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Parent of SampleBrowserList \"list\" should be a zoomablecomponent");
    }
    panel.removeChildComponent(&list);
    zoom.addChildComponent(list);
    EXPECT_EQ(&SampleListParts::RequireZoomParent(list, "list"), &zoom);
}

TEST(SampleBrowserListsTest, ConfirmationTexts)
{
    BuilderTest::EnsureToolkit();
    SampleList samples("samples");
    SampleBankList banks("banks");
    banks.SetSampleType("wavetable");
    EXPECT_EQ(samples.GetDeleteConfirmationText("/x/Pads/Kick 1.wav"),
              "Are you sure you want to delete sample Kick 1 ? This will affect all presets using this sample.\nIf "
              "this sample was used in the current preset, it will be removed as well.");
    EXPECT_EQ(banks.GetDeleteConfirmationText("Drums"),
              "Are you sure you want to delete bank Drums ? All presets using wavetables coming from this bank will "
              "be affected.\nIf any wavetables of this bank were used in the current preset, they will be removed "
              "from their slots.");
}

}  // namespace
}  // namespace SampleBrowserTest
