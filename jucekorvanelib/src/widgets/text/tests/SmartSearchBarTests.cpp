// The preset browser's search bar, built by the real builder from a small GUI
// description: the debounced search signals, the delayed Return, the
// restricted alphabet and length, and the clear slot. Its timers run on the
// ActionClock, which the tests move; keys go through the toolkit's editor.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/text/SmartSearchBar.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using Korvane::JuceKorvaneLib::SmartSearchBar;
using Korvane::JuceKorvaneLib::TextBoxAttributes;
namespace DUI = Korvane::JuceKorvaneLib::DeclarativeUI;

// Lets the editor's posted text-change notifications arrive.
void Deliver()
{
    // Several short runs of the message loop, so that a message posted while another one is
    // handled still arrives before the caller looks at the result.
    for (int i = 0; i < 5; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
}

// Hands the keys straight to the editor, so the bar needs neither a window nor the focus. Each
// byte becomes one key press, which limits the keys to ASCII. When it returns, the notifications
// have arrived and the signals they cause are in the lines.
void Type(juce::TextEditor& editor, const std::string& keys)
{
    for (char c : keys)
        editor.keyPressed(juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)));
    Deliver();
}

// A search bar whose delay hooks say when they ran, on the test's clock.
class ProbeBar : public SmartSearchBar
{
public:
    // Keeps references to the test's lines and clock, so both must outlive the bar. The time is
    // read when a hook runs and not when the bar is made.
    ProbeBar(std::vector<std::string>& lines, const int64_t& now)
        : SmartSearchBar("probe", Editable()), mLines(lines), mNow(now)
    {
    }
    // Static because it is called for the base class's constructor argument, before the bar itself
    // exists.
    static TextBoxAttributes Editable()
    {
        TextBoxAttributes a;
        a.editable = true;
        return a;
    }

protected:
    // The hooks write their line and do not call the base. The search signals still follow the
    // refresh line in the expected output, so they do not depend on the base version of the hook.
    void OnRefreshDelayElapsed() override { mLines.push_back("refresh at " + std::to_string(mNow)); }
    void OnReturnDelayElapsed() override { mLines.push_back("return at " + std::to_string(mNow)); }

private:
    std::vector<std::string>& mLines;
    const int64_t& mNow;
};

class SearchBarTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        // The clock source counts in nanoseconds while the test counts in milliseconds: 1000 ms
        // becomes 1000000000.
        DUI::ActionClock::SetSource([this] { return nowMs * 1000000; });
    }
    void TearDown() override
    {
        // The source set in SetUp captures this fixture, so it has to go before the fixture does.
        DUI::ActionClock::Reset();
        BuilderFixture::TearDown();
    }

    // The bar built from one element, its signals written into `lines`
    // with the clock's time.
    SmartSearchBar* BuildBar(const std::string& attributes = {})
    {
        const std::string gui = "<rootnode><components><smartsearchbar title=\"search\" x=\"0\" y=\"0\" w=\"200\" "
                                "h=\"24\" editable=\"1\" " +
                                attributes + "/></components></rootnode>";
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // pointer. The failure is added by hand instead, and the null result stops the caller at
        // its own ASSERT_NE.
        if (!Build(gui)) {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        auto* bar = dynamic_cast<SmartSearchBar*>(Comp("search"));
        if (bar == nullptr) {
            ADD_FAILURE() << "search is no SmartSearchBar";
            return nullptr;
        }
        // Connected only after the build, so signals sent while the bar is being built do not show
        // up in the lines.
        Listen(*bar);
        return bar;
    }

    void Listen(SmartSearchBar& bar)
    {
        Connect<void()>(bar, "SearchChanged", [this] { lines.push_back("search at " + std::to_string(nowMs)); });
        Connect<void(const std::string&)>(bar, "SearchChangedString",
                                          [this](const std::string& t) { lines.push_back("text '" + t + "'"); });
        Connect<void(int)>(bar, "IsEmpty", [this](int v) { lines.push_back("empty " + std::to_string(v)); });
    }

    // Moves the clock millisecond by millisecond and lets each due timer
    // run, as the message loop would.
    void Advance(SmartSearchBar& bar, int64_t ms)
    {
        // A ticking timer gets its callback at every step, due or not, and has to compare the
        // clock itself. The refresh timer comes first, which fixes the order when both are due in
        // the same millisecond. IsTicking is asked again for each timer, because a callback may
        // have stopped one.
        for (int64_t i = 0; i < ms; ++i) {
            ++nowMs;
            for (auto id : {SmartSearchBar::kRefreshTimer, SmartSearchBar::kReturnTimer})
                if (bar.GetTimer(id).IsTicking())
                    bar.GetTimer(id).timerCallback();
        }
    }

    // The entry holds a pointer to the signal as a boost::any, so Sig must be exactly the signal's
    // signature; with another one the cast throws. A missing signal fails the test, but the ASSERT
    // leaves only this function.
    template <class Sig, class F>
    void Connect(SmartSearchBar& bar, const char* name, F f)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(bar.GetSignal(name, entry)) << name;
        boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue)->connect(f);
    }

    // Each test starts at 1000, so the times in the expected lines are 1000 plus what was
    // advanced.
    int64_t nowMs = 1000;
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

TEST_F(SearchBarTest, AQuickBurstOfKeysSearchesOnceTheDelayAfterTheLastKey)
{
    SmartSearchBar* bar = BuildBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetRefreshDelay(), 400);
    // The keys come at 1000, 1150 and 1300. Each one restarts the delay of 400, so the search is
    // due at 1300 + 400 = 1700.
    for (char c : std::string("pad")) {
        Type(bar->GetEditor(), std::string(1, c));
        Advance(*bar, 150);
    }
    EXPECT_EQ(lines, (Lines{"empty 0", "empty 0", "empty 0"}));
    // The loop has already moved the clock 150 past the last key, to 1450. Another 249 leads to
    // 1699, one millisecond before the search.
    Advance(*bar, 400 - 150 - 1);
    EXPECT_EQ(lines.size(), 3u) << "no search before the delay has passed";
    Advance(*bar, 1);
    EXPECT_EQ(lines, (Lines{"empty 0", "empty 0", "empty 0", "search at 1700", "text 'pad'"}));
    Advance(*bar, 2000);
    EXPECT_EQ(lines.size(), 5u) << "one search for the burst";

    // Deleting the last characters says empty at once and searches the
    // empty text after the delay.
    lines.clear();
    // All three characters are deleted before the notifications run, so only the last line is
    // checked and not how many came before it.
    for (int i = 0; i < 3; ++i)
        bar->GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    Deliver();
    EXPECT_EQ(lines.back(), "empty 1");
    Advance(*bar, 400);
    EXPECT_EQ(lines.back(), "text ''");
}

TEST_F(SearchBarTest, TheBarTakesNamesOfAtMost32Characters)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    // 26 letters and 7 digits make 33 characters, so the last one, the 6, must be dropped. The
    // string is a variable of its own because the case below keeps a pointer into it.
    const std::string long33 = "abcdefghijklmnopqrstuvwxyz0123456";
    const Case cases[] = {
        {"50%", "50"},
        {"a/b:c", "abc"},
        {"Bass (Dark) & Co's_1.2-[x]{y}", "Bass (Dark) & Co's_1.2-[x]{y}"},
        {long33.c_str(), "abcdefghijklmnopqrstuvwxyz012345"},
        {"%/:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SmartSearchBar* bar = BuildBar();
        ASSERT_NE(bar, nullptr);
        Type(bar->GetEditor(), c.typed);
        EXPECT_EQ(bar->GetText(), c.stored);
        EXPECT_EQ(bar->GetEditor().getText().toStdString(), c.stored);
        // With "%/:" every key is filtered out, the text never changes and no search may be
        // pending.
        if (std::string(c.stored).empty()) {
            EXPECT_FALSE(bar->GetTimer(SmartSearchBar::kRefreshTimer).IsTicking()) << "a dropped key changes nothing";
        }
        // The next case builds a bar with the same title, so it gets a new builder and empty
        // lines.
        NewBuilder();
        lines.clear();
    }
}

TEST_F(SearchBarTest, ClearingAnEmptyBarStillSaysEmptyAndSearchesAgain)
{
    SmartSearchBar* bar = BuildBar(R"(refresh-delay="250")");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->Invoke<void()>("ClearSearchBar"));
    // The text was empty before and does not change, so this line comes from the slot itself. The
    // slot also starts the delay: 1000 + 250 = 1250.
    EXPECT_EQ(lines, (Lines{"empty 1"}));
    Advance(*bar, 250);
    EXPECT_EQ(lines, (Lines{"empty 1", "search at 1250", "text ''"}));

    // With a text: the change and the slot each say empty, one search.
    Type(bar->GetEditor(), "ab");
    // Drops the "empty 0" lines of the typing, so that only the slot's own effect is compared.
    lines.clear();
    ASSERT_TRUE(bar->Invoke<void()>("ClearSearchBar"));
    EXPECT_EQ(bar->GetText(), "");
    // There is no Deliver before this check, so both lines have to arrive within the slot call.
    // The clear happens at 1250 and restarts the delay the typing had begun, hence the single
    // search at 1500.
    EXPECT_EQ(lines, (Lines{"empty 1", "empty 1"}));
    Advance(*bar, 250);
    EXPECT_EQ(lines, (Lines{"empty 1", "empty 1", "search at 1500", "text ''"}));
}

TEST_F(SearchBarTest, ReturnActsTheDelayAndFiveMillisecondsLaterAfterTheRefresh)
{
    // From the description: the attribute sets the delay both timers use.
    SmartSearchBar* built = BuildBar(R"(refresh-delay="1000")");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetRefreshDelay(), 1000);
    Type(built->GetEditor(), "x");
    built->GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    Deliver();
    // The Return timer takes the refresh delay plus five: 1000 + 5 = 1005.
    EXPECT_EQ(built->GetTimer(SmartSearchBar::kReturnTimer).GetTickPeriodMs(), 1005);

    struct Case
    {
        const char* typed;  // with Return right after the last key
        Lines expected;
    };
    // Key and Return both come at 1000. The refresh is due at 2000 and the Return at 2005, so
    // whoever acts on Return finds the search already done.
    const Case cases[] = {
        {"x", {"empty 0", "refresh at 2000", "search at 2000", "text 'x'", "return at 2005"}},
        // An unchanged text: only the Return timer runs, no search.
        {"", {"return at 2005"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The clock is set back because both cases expect absolute times. The lines are emptied as
        // well, since the bar built above has written into them.
        nowMs = 1000;
        lines.clear();
        ProbeBar bar(lines, nowMs);
        bar.SetRefreshDelay(1000);
        bar.setBounds(0, 0, 200, 24);
        Listen(bar);
        Type(bar.GetEditor(), c.typed);
        bar.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        Deliver();
        EXPECT_EQ(bar.GetTimer(SmartSearchBar::kRefreshTimer).IsTicking(), std::string(c.typed).size() > 0);
        EXPECT_TRUE(bar.GetTimer(SmartSearchBar::kReturnTimer).IsTicking());
        // Stops at 2004, one millisecond before the Return is due.
        Advance(bar, 1004);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "return at 2005"), 0);
        Advance(bar, 1);
        EXPECT_EQ(lines, c.expected);
    }
}

// The bar as the browser's top row shows it: the typed search, and an empty
// bar with its hint.
TEST_F(SearchBarTest, TheLineIsCentredWithTheFontHeightCutToWholePixels)
{
    struct Case
    {
        const char* height;
        const char* fontSize;
        int topIndent;
    };
    // (editor height - whole font height) / 2, the halving cut towards zero.
    const Case cases[] = {{"24", "14.6", 5}, {"25", "14.6", 5}, {"23", "14", 4}, {"30", "15.9", 7}};
    // Worked through: 14.6 is cut to 14, and (24 - 14) / 2 = 5, where rounding to 15 would give 4.
    // A height of 25 leaves 11, halved to 5; 23 with 14 leaves 9, halved to 4; 30 with 15.9 leaves
    // 15, halved to 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.height) + " / " + c.fontSize);
        ASSERT_TRUE(Build(std::string("<rootnode><components><smartsearchbar title=\"search\" x=\"0\" y=\"0\" "
                                      "w=\"200\" h=\"") +
                          c.height + "\" editable=\"1\" text-fontsize=\"" + c.fontSize +
                          "\"/></components></rootnode>"))
            << Error();
        auto* bar = dynamic_cast<SmartSearchBar*>(Comp("search"));
        ASSERT_NE(bar, nullptr);
        // The indents depend on the editor's size and font, so the bounds are updated before they
        // are read.
        bar->UpdateChildrenBounds();
        EXPECT_EQ(bar->GetEditor().getHeight(), std::stoi(c.height));
        EXPECT_EQ(bar->GetEditor().getLeftIndent(), 4);
        EXPECT_EQ(bar->GetEditor().getTopIndent(), c.topIndent);
        NewBuilder();
    }
}

TEST_F(SearchBarTest, TheBarPaintsItsSearchAndItsHint)
{
    // Both bars share these attributes and differ in title and y. The string starts with a space
    // because it is appended right after a closing quote.
    const std::string bar = R"( x="8" w="240" h="26" editable="1" bg-color="FF26262A" text-color="FFE8E8E8"
        text-fontsize="14")";
    ASSERT_TRUE(Build(R"(<rootnode><components><component title="panel" x="0" y="0" w="256" h="68"
        bg-color="FF141416">
        <smartsearchbar title="typed" y="6")" + bar + R"(/>
        <smartsearchbar title="empty" y="36")" + bar + R"(/>
      </component></components></rootnode>)")) << Error();
    auto* typed = dynamic_cast<SmartSearchBar*>(Comp("typed"));
    auto* empty = dynamic_cast<SmartSearchBar*>(Comp("empty"));
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(empty, nullptr);
    // Only the bar without text gets the hint, so the picture shows both states side by side.
    empty->SetEmptyText("Search presets");
    Type(typed->GetEditor(), "Warm Pad");
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*Comp("panel"), "widgets/search-bar.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(typed->GetText(), "Warm Pad");
}

}  // namespace
}  // namespace BuilderTest
