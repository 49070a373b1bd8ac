/*
 * Shows log lines in a code editor that is filled on the message thread. OnNewLine puts a line in
 * a locked queue and triggers an async update, whose handler calls AppendQueuedLines to move the
 * whole queue into the document. The editor uses the tokeniser to colour the text by level name.
 * The destructor detaches the logger first, then waits for calls under way, and cancels the
 * pending update last.
 */
#include "jucekorvanelib/widgets/debug/LoggerOutputView.h"

#include <array>
#include <thread>
#include <utility>
#include <vector>

namespace Korvane::JuceKorvaneLib {

namespace {

// The order must match TokenClass, because the index of a name is the class returned.
constexpr std::array<const char*, LoggerOutputView::CodeTok::kClassCount> kClassNames{
    "debug", "info", "notice", "warning", "error", "except", "assert"};
constexpr std::array<uint32_t, LoggerOutputView::CodeTok::kClassCount> kClassColours{
    0xFF0000FF, 0xFF000000, 0xFF000000, 0xFFFFA500, 0xFFFF0000, 0xFF800080, 0xFFFF0000};

}  // namespace

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    juce::String text;
    while (!source.isEOF())
    {
        const juce::juce_wchar c = source.nextChar();
        if (c == 0)
            break;
        if (c == '\r')
        {
            if (!source.isEOF() && source.peekNextChar() == '\n')
                source.skip();
            break;
        }
        if (c == '\n')
            break;
        text += c;
    }
    // There is no break on a match, so the last hit wins: "info and warning" sets 1, then 3.
    for (int k = 0; k < kClassCount; ++k)
        if (text.contains(kClassNames[static_cast<std::size_t>(k)]))
            mLastClass = k;
    return mLastClass;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    // The names are distinct, so each set() adds an entry and its index equals the token class.
    for (std::size_t k = 0; k < kClassNames.size(); ++k)
        scheme.set(kClassNames[k], juce::Colour(kClassColours[k]));
    return scheme;
}

LoggerOutputView::LoggerOutputView(const std::string& name, std::size_t queueCapacity)
    : SmartComponent(name), mEditor(mDocument, &mTokeniser), mCapacity(queueCapacity)
{
    mDocument.setNewLineCharacters("\r\n");
    addAndMakeVisible(mEditor);
}

LoggerOutputView::~LoggerOutputView()
{
    CLog::GetInstance().SetOutput(nullptr);
    // A line being queued on another thread finishes before the queue goes.
    mClosing.store(true);
    while (mCallsInFlight.load() != 0)
        std::this_thread::yield();
    // This comes after the wait, since a call that has just finished may have triggered an update.
    cancelPendingUpdate();
}

LoggerOutputView* LoggerOutputView::Create(const std::string& name)
{
    auto* view = new LoggerOutputView(name);
    CLog::GetInstance().SetOutput(view);
    return view;
}

void LoggerOutputView::OnNewLine(const std::string& line)
{
    ++mCallsInFlight;
    if (!mClosing.load())
    {
        bool queued = false;
        {
            std::lock_guard<std::mutex> lock(mQueueLock);
            // With capacity 100 and nothing appended meanwhile, 250 lines leave 100 queued and 150
            // dropped.
            if (mQueue.size() < mCapacity)
            {
                mQueue.push_back(line);
                queued = true;
            }
        }
        if (queued)
            triggerAsyncUpdate();
        else
            ++mDropped;
    }
    --mCallsInFlight;
}

void LoggerOutputView::AppendQueuedLines()
{
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mQueueLock);
        // Swapping keeps the lock short: loggers can queue again while the editor inserts the
        // batch.
        lines.swap(mQueue);
    }
    if (lines.empty())
        return;
    std::string text;
    for (const std::string& line : lines)
        text += line;
    mEditor.insertTextAtCaret(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

void LoggerOutputView::UpdateChildrenBounds()
{
    mEditor.setBounds(0, 0, getWidth(), getHeight());
}

}  // namespace Korvane::JuceKorvaneLib
