#pragma once
// The developer view that shows the log live: every line the logger writes
// is appended to a code editor and coloured by its level.
//
// Lines arrive on whatever thread logs. They are queued (a bounded queue: the
// lines beyond its capacity are dropped and counted) and appended on the
// message thread; the logging thread never waits for the message thread, so
// a worker that logs while the message thread waits for it cannot deadlock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include <juce_gui_extra/juce_gui_extra.h>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class LoggerOutputView : public DeclarativeUI::SmartComponent, public CLog::Output, private juce::AsyncUpdater
{
public:
    // One token per line; its class is the highest level whose name the line
    // holds, else the class of the line before.
    class CodeTok : public juce::CodeTokeniser
    {
    public:
        enum TokenClass : int { kDebug, kInfo, kNotice, kWarning, kError, kExcept, kAssert, kClassCount };
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
        int GetLastClass() const { return mLastClass; }

    private:
        int32_t mLastClass = 0;
    };

    // Lines queued and not yet appended, at most.
    static constexpr std::size_t kDefaultQueueCapacity = 16384;

    explicit LoggerOutputView(const std::string& name, std::size_t queueCapacity = kDefaultQueueCapacity);
    ~LoggerOutputView() override;

    // "logger_output": the view, made the logger's line output (replacing an
    // earlier one).
    static LoggerOutputView* Create(const std::string& name);

    // Any thread: queues the line.
    void OnNewLine(const std::string& line) override;
    void UpdateChildrenBounds() override;

    // Message thread: appends the queued lines now.
    void AppendQueuedLines();
    // Lines dropped because the queue was full.
    uint64_t GetDroppedLineCount() const { return mDropped.load(); }

    juce::CodeDocument& GetDocument() { return mDocument; }
    juce::CodeEditorComponent& GetEditor() { return mEditor; }
    CodeTok& GetTokeniser() { return mTokeniser; }

private:
    void handleAsyncUpdate() override { AppendQueuedLines(); }

    CodeTok mTokeniser;
    juce::CodeDocument mDocument;
    juce::CodeEditorComponent mEditor;

    std::mutex mQueueLock;
    std::deque<std::string> mQueue;
    const std::size_t mCapacity;
    std::atomic<uint64_t> mDropped{0};
    // Calls of OnNewLine under way; the destructor waits for them.
    std::atomic<int> mCallsInFlight{0};
    std::atomic<bool> mClosing{false};
};

}  // namespace Korvane::JuceKorvaneLib
