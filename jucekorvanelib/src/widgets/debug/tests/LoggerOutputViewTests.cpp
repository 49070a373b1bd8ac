// The live log view: built by the real UI builder, fed from a worker thread
// while the message thread waits for that worker, lines kept in order,
// classified by level and painted.
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/widgets/debug/LoggerOutputView.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

constexpr const char* kCategory = "logview";

// The token class of every line of the document, in order.
std::vector<int> LineClasses(LoggerOutputView& view)
{
    LoggerOutputView::CodeTok tok;
    juce::CodeDocument::Iterator it(view.GetDocument());
    std::vector<int> classes;
    while (!it.isEOF())
    {
        const int before = it.getPosition();
        classes.push_back(tok.readNextToken(it));
        if (it.getPosition() == before)
            break;
    }
    return classes;
}

class LoggerViewTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        CLog::GetInstance().SetLogInRelease(true);
        CLog::GetInstance().SetCategoryLevel(kCategory, kLogDebug);
    }
    void TearDown() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        BuilderFixture::TearDown();
    }
    LoggerOutputView* BuildView()
    {
        NewBuilder();
        if (!Build(R"(<rootnode><components>
              <logger_output title="log" x="0" y="0" w="600" h="300"/></components></rootnode>)"))
        {
            ADD_FAILURE() << Error();
            return nullptr;
        }
        return dynamic_cast<LoggerOutputView*>(Comp("log"));
    }
};

TEST_F(LoggerViewTest, WorkerLoggingWhileTheMessageThreadJoinsItEndsWithEveryLineInOrder)
{
    LoggerOutputView* view = BuildView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CLog::GetInstance().GetOutput(), view);
    constexpr int kLines = 10000;
    // The message thread blocks in join(): a view that needed the message
    // thread on the logging thread would never let the worker finish.
    // The console copy of the lines goes nowhere meanwhile.
    std::ostringstream console;
    std::streambuf* out = std::cout.rdbuf(console.rdbuf());
    std::thread worker([] {
        for (int i = 0; i < kLines; ++i)
            CLog::Log(kCategory, i % 2 == 0 ? kLogInfo : kLogError, "line ", i);
    });
    worker.join();
    std::cout.rdbuf(out);
    EXPECT_EQ(view->GetDroppedLineCount(), 0u);
    // The lines are appended on the message thread.
    ASSERT_TRUE(WidgetTest::PumpUntil([&] { return view->GetDocument().getNumLines() > kLines; }));
    std::vector<int> numbers;
    std::vector<int> ours;  // the document lines of this test's category
    for (int l = 0; l < view->GetDocument().getNumLines(); ++l)
    {
        const juce::String text = view->GetDocument().getLine(l);
        if (text.contains("| " + juce::String(kCategory)))
        {
            numbers.push_back(text.fromLastOccurrenceOf("line ", false, false).getIntValue());
            ours.push_back(l);
        }
    }
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(numbers[static_cast<std::size_t>(i)], i);
    // Coloured by level: info lines black (class 1), error lines red (4).
    const std::vector<int> classes = LineClasses(*view);
    for (int i = 0; i < kLines; i += 997)
    {
        const auto line = static_cast<std::size_t>(ours[static_cast<std::size_t>(i)]);
        ASSERT_LT(line, classes.size());
        EXPECT_EQ(classes[line], i % 2 == 0 ? LoggerOutputView::CodeTok::kInfo : LoggerOutputView::CodeTok::kError)
            << i;
    }
    const auto scheme = view->GetTokeniser().getDefaultColourScheme();
    EXPECT_EQ(scheme.types[LoggerOutputView::CodeTok::kError].colour.getARGB(), 0xFFFF0000u);
    EXPECT_EQ(scheme.types[LoggerOutputView::CodeTok::kInfo].colour.getARGB(), 0xFF000000u);
    view->GetEditor().scrollToLine(0);
    Korvane::TestSupport::PaintAndSave(*view, "widgets/logger-output.png");
}

TEST_F(LoggerViewTest, AFullQueueDropsAndCountsLines)
{
    LoggerOutputView view("small", 100);
    std::thread worker([&] {
        for (int i = 0; i < 250; ++i)
            view.OnNewLine("| info | kept or dropped " + std::to_string(i) + "\n");
    });
    worker.join();
    EXPECT_EQ(view.GetDroppedLineCount(), 150u);
    view.AppendQueuedLines();
    // The first hundred, in order; the rest were dropped.
    EXPECT_EQ(view.GetDocument().getLine(0).trimEnd(), "| info | kept or dropped 0");
    EXPECT_EQ(view.GetDocument().getLine(99).trimEnd(), "| info | kept or dropped 99");
    EXPECT_EQ(view.GetDocument().getNumLines(), 101);
    // Room again once appended.
    view.OnNewLine("| info | again\n");
    view.AppendQueuedLines();
    EXPECT_EQ(view.GetDocument().getLine(100).trimEnd(), "| info | again");
    EXPECT_EQ(view.GetDroppedLineCount(), 150u);
}

TEST(LoggerViewTokeniser, HighestLevelNameWinsAndPlainLinesKeepTheClass)
{
    WidgetTest::EnsureToolkit();
    struct Case
    {
        std::string text;
        std::vector<int> classes;
    };
    const std::vector<Case> cases{
        // The empty line after the last line break keeps the class.
        {"| error | a\r\ncontinued\r\n", {4, 4, 4}},
        {"info and warning\r\n", {3, 3}},
        {"\r\n", {0, 0}},
        {"nothing\r\n| debug | d\r\n| except | e\r\nassert\r\n", {0, 0, 5, 6, 6}},
    };
    for (const auto& k : cases)
    {
        juce::CodeDocument doc;
        doc.replaceAllContent(k.text);
        LoggerOutputView::CodeTok tok;
        juce::CodeDocument::Iterator it(doc);
        std::vector<int> got;
        while (!it.isEOF())
        {
            const int before = it.getPosition();
            got.push_back(tok.readNextToken(it));
            if (it.getPosition() == before)
                break;
        }
        EXPECT_EQ(got, k.classes) << k.text;
    }
}

TEST_F(LoggerViewTest, TheNewestViewReceivesTheLinesAndDestroyingOneStopsThem)
{
    auto first = std::unique_ptr<LoggerOutputView>(LoggerOutputView::Create("first"));
    auto second = std::unique_ptr<LoggerOutputView>(LoggerOutputView::Create("second"));
    EXPECT_EQ(CLog::GetInstance().GetOutput(), second.get());
    first.reset();
    EXPECT_EQ(CLog::GetInstance().GetOutput(), nullptr);
}

// A view whose line output holds the logging thread until it is let go.
struct HeldLine
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> left{false};
};

class HoldingView : public LoggerOutputView
{
public:
    HoldingView(HeldLine& held) : LoggerOutputView("holding"), mHeld(held) {}
    void OnNewLine(const std::string& line) override
    {
        HeldLine& held = mHeld;
        held.entered = true;
        while (!held.release)
            std::this_thread::yield();
        LoggerOutputView::OnNewLine(line);
        held.left = true;
    }

private:
    HeldLine& mHeld;
};

// The logger has read the view as its output and is calling it when the view
// is destroyed on the message thread: the destruction waits until that call
// has left the view.
TEST_F(LoggerViewTest, DestroyingTheViewWaitsForALineBeingHandedToIt)
{
    HeldLine held;
    auto view = std::make_unique<HoldingView>(held);
    CLog::GetInstance().SetOutput(view.get());
    std::ostringstream console;
    std::streambuf* out = std::cout.rdbuf(console.rdbuf());
    std::thread worker([] { CLog::Log(kCategory, kLogInfo, "held line"); });
    while (!held.entered)
        std::this_thread::yield();
    std::atomic<bool> destroying{false};
    std::thread releaser([&] {
        while (!destroying)
            std::this_thread::yield();
        // Long enough for the destruction to be under way.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        held.release = true;
    });
    destroying = true;
    view.reset();
    EXPECT_TRUE(held.left.load());
    releaser.join();
    worker.join();
    std::cout.rdbuf(out);
    EXPECT_EQ(CLog::GetInstance().GetOutput(), nullptr);
}

// Views made and destroyed on the message thread while a worker logs
// without a pause: every line reaches a living view or none.
TEST_F(LoggerViewTest, AWorkerLogsWhileViewsComeAndGo)
{
    std::ostringstream console;
    std::streambuf* out = std::cout.rdbuf(console.rdbuf());
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop)
            CLog::Log(kCategory, kLogWarning, "busy");
    });
    for (int i = 0; i < 200; ++i)
    {
        auto view = std::unique_ptr<LoggerOutputView>(LoggerOutputView::Create("v" + std::to_string(i)));
        std::this_thread::yield();
        view.reset();
        EXPECT_EQ(CLog::GetInstance().GetOutput(), nullptr);
    }
    stop = true;
    worker.join();
    std::cout.rdbuf(out);
}

}  // namespace
}  // namespace BuilderTest
