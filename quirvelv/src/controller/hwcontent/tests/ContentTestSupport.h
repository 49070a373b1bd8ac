#pragma once
// Shared pieces of the content-action tests: the product's samples folder
// in a temporary data root, sound files written with libsndfile, popups
// that record what they were told and click their buttons on request, the
// editor's own popups put together as its GUI has them, a hand-pumped
// message thread, and log capture.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "basictools/Log.h"
#include "hwcontent/ContentHost.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"

namespace Korvane::Quirvel::Testing {

// The samples folder of the tests (emptied by ClearSamplesFolder).
std::filesystem::path SamplesFolder();
void ClearSamplesFolder();
// A scratch folder for input files.
std::filesystem::path InputFolder();
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// A float WAV file; value(frame, channel) gives each sample.
void WriteSound(const std::filesystem::path& path, int rate, int channels, long frames,
                const std::function<float(long, int)>& value);

// Functions "posted to the message thread", run by the test's own thread.
class MessageThread
{
public:
    void Post(std::function<void()> function);
    // Runs what is waiting (and what that posts) once.
    void Pump();
    // Pumps until the condition holds or the time passed; the answer is the
    // condition's.
    bool PumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mWaiting;
};

// Records the parameter changes; the unit's services are not used.
class ParamHost : public IContentHost
{
public:
    Hardware::CommandQueue& GetCommandQueue() override { throw std::logic_error("unused"); }
    Hardware::IFilesystemProvider& GetHardwareFilesystem() override { throw std::logic_error("unused"); }
    Hardware::StorageController& GetStorageController() override { throw std::logic_error("unused"); }
    void ScanHardwareContent() override {}
    void PostToMessageThread(std::function<void()> function) override { function(); }
    std::string GetParamText(uint32_t) override { return value; }
    void SetParamText(int32_t source, uint32_t id, const std::string& text) override
    {
        changes.push_back(std::to_string(source) + " " + std::to_string(id) + " " + text);
        value = text;
    }
    void SetParamTextIfChanged(int32_t source, uint32_t id, const std::string& text) override
    {
        if (text != value)
            SetParamText(source, id, text);
    }

    std::string value;
    std::vector<std::string> changes;
};

// The message popup, recording.
class RecordingPopup : public IContentPopup
{
public:
    struct Button
    {
        std::string text;
        std::function<bool()> action;
        bool hidden = false;
    };

    void Reset(PopupKind kind) override;
    void SetTitle(const std::string& text) override { title = text; }
    void SetMessage(const std::string& text) override { message = text; }
    void SetDetails(const std::string& text) override { details = text; }
    void SetButton(int32_t index, const std::string& text, std::function<bool()> action) override;
    void HideButton(int32_t index) override { buttons.at(static_cast<size_t>(index - 1)).hidden = true; }
    void Show() override
    {
        shown = true;
        ++shows;
        history.push_back(title);
    }
    void Close() override
    {
        shown = false;
        ++closes;
    }
    // A click on a shown button: runs the action, closes when it answers true.
    void Click(const std::string& text);
    bool HasButton(const std::string& text) const;

    std::optional<PopupKind> kind;
    std::string title, message, details;
    std::vector<Button> buttons = std::vector<Button>(3);
    bool shown = false;
    int shows = 0;
    int closes = 0;
    // The titles of every Show, in order.
    std::vector<std::string> history;
};

// The editor's "MessagePopup" (with its details box) and "ProgressBarPopup"
// in a build context, made and set up as the GUI builder does. The progress
// popup's openings, the values its bar shows and its closings are recorded
// ("open <title>: <message>", "progress <percent>", "close"). Used on the
// test's own thread.
class GuiPopups : private juce::ComponentListener
{
public:
    GuiPopups();
    ~GuiPopups() override;

    JuceKorvaneLib::DeclarativeUI::SShared shared;

    JuceKorvaneLib::MessagePopup& Message() { return *mMessage; }
    JuceKorvaneLib::ProgressBarPopup& Progress() { return *mProgress; }
    bool MessageShown() const { return mMessage->isVisible(); }
    std::string Title() const { return mMessage->mTitle->GetText(); }
    std::string Text() const { return mMessage->mMessage->GetText(); }
    std::string Details() const;
    // A click on the shown message-popup button of that text.
    void Click(const std::string& text);
    bool HasButton(const std::string& text) const;

    std::vector<std::string> Events();
    // Callable from any thread.
    bool IsOpen() const { return mOpen.load(); }
    // A click on the progress popup's Cancel.
    void Cancel();

private:
    class RecordingBar;
    void componentVisibilityChanged(juce::Component& component) override;
    void Record(std::string event);

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mToolkit;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SmartComponent> mEditor;
    JuceKorvaneLib::MessagePopup* mMessage = nullptr;
    JuceKorvaneLib::ProgressBarPopup* mProgress = nullptr;
    std::mutex mMutex;
    std::vector<std::string> mEvents;
    std::atomic<bool> mOpen{false};
};

// Lines the logger writes while a test runs, with the given categories
// open at the debug level.
class LogCapture : public CLog::Output
{
public:
    explicit LogCapture(std::vector<std::string> categories);
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    void OnNewLine(const std::string& line) override;
    int Count(const std::string& text) const;
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    bool mWasOn = false;
};

} // namespace Korvane::Quirvel::Testing
