/*
 * Builds the private surroundings the content tests run in and records what the tested code does
 * to them. A per-process temporary tree is announced through an environment variable and created
 * during static initialisation, then removed by a static destructor at exit. Tests put sound or
 * byte files into it, drive the code, and read back popup states, events or log lines. Events and
 * log lines are kept under a mutex and handed out as copies, so a reader never walks a list that
 * another thread is extending.
 */
#include "ContentTestSupport.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace Korvane::Quirvel::Testing {

namespace fs = std::filesystem;

namespace {

fs::path DataRoot()
{
    // Being a function-local static, the path is built on the first call, so the static
    // initialisers below can already use it. The process id keeps test processes that run side by
    // side out of each other's files.
    static const fs::path root = fs::temp_directory_path() / ("qv-hwcontent-" + std::to_string(::getpid()));
    return root;
}

// Set before anything asks the resources object for the samples folder.
[[maybe_unused]] const bool kDataRootSet = [] {
    ::setenv("KORVANE_PROGRAMDATA", DataRoot().c_str(), 1);
    // SamplesFolder() spells out the same folder names, so the two have to change together.
    fs::create_directories(DataRoot() / "Korvane" / "Samples" / "Quirvel V");
    fs::create_directories(DataRoot() / "inputs");
    return true;
}();

// Defined after kDataRootSet, whose initialiser has already built the path inside DataRoot().
// Statics are destroyed in reverse order, so the path still exists when this destructor uses it.
struct RemoveDataRoot
{
    ~RemoveDataRoot()
    {
        // Taking an error code keeps remove_all from throwing, since an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(DataRoot(), ec);
    }
} kRemoveDataRoot;

} // namespace

fs::path SamplesFolder() { return DataRoot() / "Korvane" / "Samples" / "Quirvel V"; }

void ClearSamplesFolder()
{
    // A failed removal is ignored, while create_directories takes no error code and throws, so a
    // test does not start without the folder.
    std::error_code ec;
    fs::remove_all(SamplesFolder(), ec);
    fs::create_directories(SamplesFolder());
}

fs::path InputFolder() { return DataRoot() / "inputs"; }

std::string ReadBytes(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so callers that care about existence
    // check it separately.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // Lets a test plant a file in an output folder that no converter has created yet.
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Unlike WriteBytes this makes no folders, so the parent must exist, as InputFolder() does from
// start-up. Zero frames are allowed and give a file with a header and no samples.
void WriteSound(const fs::path& path, int rate, int channels, long frames,
                const std::function<float(long, int)>& value)
{
    SndfileApi& api = SndfileApi::instance();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = api.sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error(std::string("cannot write test sound: ") + api.sf_strerror(nullptr));
    // Samples are interleaved: in a stereo file, channel 1 of frame 2 lands at index 2 * 2 + 1 =
    // 5.
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i * channels + c)] = value(i, c);
    // sf_writef_float counts frames, not single samples, so the result compares directly with
    // `frames`. The file is closed before that check so that the throw does not leave it open.
    const sf_count_t written = api.sf_writef_float(file, data.data(), frames);
    api.sf_close(file);
    if (written != frames)
        throw std::runtime_error("short test sound");
}

void MessageThread::Post(std::function<void()> function)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWaiting.push_back(std::move(function));
    }
    mWake.notify_all();
}

// Each function is taken out under the lock but run without it, because it may call Post, which
// locks the same non-recursive mutex. Functions run in posting order until the queue is empty.
void MessageThread::Pump()
{
    for (;;)
    {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mWaiting.empty())
                return;
            next = std::move(mWaiting.front());
            mWaiting.pop_front();
        }
        next();
    }
}

bool MessageThread::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        Pump();
        if (condition())
            return true;
        std::unique_lock<std::mutex> lock(mMutex);
        // Waits in slices of at most 20 ms, because another thread may make the condition true
        // without posting anything. With 50 ms left and no posts the slices are about 20, 20 and
        // 10 ms. The deadline counts only if the queue is still empty when a slice ends.
        if (!mWake.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
                              [this] { return !mWaiting.empty(); }) &&
            std::chrono::steady_clock::now() >= end)
        {
            // Pump locks the mutex itself, so it must be released first. The last round catches
            // work that arrived right at the deadline.
            lock.unlock();
            Pump();
            return condition();
        }
    }
}

// Clears texts and buttons but keeps `shown`, the counters and the history, which span several
// uses of the popup. The first button starts as an "Ok" that closes.
void RecordingPopup::Reset(PopupKind newKind)
{
    kind = newKind;
    title.clear();
    message.clear();
    details.clear();
    buttons.assign(3, Button{});
    buttons[0] = Button{"Ok", [] { return true; }};
}

// Indexes run from 1 to 3; at() throws for others, as 0 wraps to a huge value. Setting a button
// also makes a hidden one visible again, since the whole entry is replaced.
void RecordingPopup::SetButton(int32_t index, const std::string& text, std::function<bool()> action)
{
    buttons.at(static_cast<size_t>(index - 1)) = Button{text, std::move(action)};
}

bool RecordingPopup::HasButton(const std::string& text) const
{
    for (const auto& button : buttons)
        if (button.text == text)
            return true;
    return false;
}

void RecordingPopup::Click(const std::string& text)
{
    for (const auto& button : buttons)
        if (button.text == text && !button.hidden)
        {
            const Button copy = button; // the action may set the popup up again
            if (!copy.action || copy.action())
                Close();
            // The loop must not go on, because the action may have refilled the vector it walks.
            return;
        }
    throw std::logic_error("no button " + text);
}

// Turns each Start into an event holding a whole percentage, rounded to nearest: 0.125 becomes
// 12.5 + 0.5 and is recorded as "progress 13". The value is read once, at the call.
class GuiPopups::RecordingBar : public JuceKorvaneLib::IStatusBar
{
public:
    RecordingBar(const std::string& name, GuiPopups& owner) : IStatusBar(name), mOwner(owner) {}
    void Stop() override {}
    bool IsRunning() const override { return false; }
    void Start(const double* progress, bool, const std::string&) override
    {
        // The bar starts at 0 before its popup opens: only what it shows
        // while open counts.
        if (progress != nullptr && mOwner.IsOpen())
            mOwner.Record("progress " + std::to_string(static_cast<int>(*progress * 100.0 + 0.5)));
    }

private:
    GuiPopups& mOwner;
};

namespace {

template <class T>
T* AddChild(JuceKorvaneLib::DeclarativeUI::SmartComponent& parent, T* child, juce::Rectangle<int> bounds)
{
    child->setBounds(bounds);
    parent.addAndMakeVisible(child);
    parent.AddSmartChild(child);
    return child;
}

// Title, message and three buttons of a popup named `name`.
void AddPopupParts(JuceKorvaneLib::DeclarativeUI::SmartComponent& popup, const std::string& name)
{
    using JuceKorvaneLib::DeclarativeUI::SmartComponent;
    AddChild(popup, new SmartComponent(name + " Title"), {10, 5, 280, 30});
    AddChild(popup, new SmartComponent(name + " Message"), {10, 65, 280, 40});
    for (int i = 1; i <= 3; ++i)
        AddChild(popup, new JuceKorvaneLib::IButton(name + " Buttons " + std::to_string(i)),
                 {10 + (i - 1) * 90, 120, 80, 30});
}

} // namespace

// The JUCE initialiser comes before the components because they need the toolkit running. It is
// also declared before mEditor, so it outlives them.
GuiPopups::GuiPopups() : mToolkit(std::make_unique<juce::ScopedJuceInitialiser_GUI>())
{
    using JuceKorvaneLib::DeclarativeUI::SmartComponent;
    mEditor = std::make_unique<SmartComponent>("editor");
    mEditor->setBounds(0, 0, 500, 400);

    mMessage = AddChild(*mEditor, new JuceKorvaneLib::MessagePopup("MessagePopup"), {100, 50, 300, 200});
    AddPopupParts(*mMessage, "MessagePopup");
    AddChild(*mMessage, new JuceKorvaneLib::TextBox("MessagePopup_Message_Details", {}), {10, 150, 280, 40});
    mMessage->UpdateAfterChildrenLoading();

    mProgress = AddChild(*mEditor, new JuceKorvaneLib::ProgressBarPopup("ProgressBarPopup"), {100, 50, 300, 160});
    AddPopupParts(*mProgress, "ProgressBarPopup");
    AddChild(*mProgress, new RecordingBar("ProgressBarPopup ProgressBar", *this), {10, 40, 280, 20});
    mProgress->UpdateAfterChildrenLoading();

    // AddChild made both popups visible. They are hidden before the listener is attached, so
    // Events() starts out empty.
    mMessage->setVisible(false);
    mProgress->setVisible(false);
    mProgress->addComponentListener(this);
    shared.mComponents["MessagePopup"] = mMessage;
    shared.mComponents["ProgressBarPopup"] = mProgress;
}

// The listener is removed while the popup still exists, and the shared map is emptied before the
// components go, so it never holds dangling pointers.
GuiPopups::~GuiPopups()
{
    mProgress->removeComponentListener(this);
    shared.mComponents.clear();
    mEditor.reset();
}

std::string GuiPopups::Details() const
{
    const JuceKorvaneLib::TextBox* box = mMessage->GetDetailsBox();
    return box != nullptr && box->isVisible() ? box->GetText() : std::string();
}

bool GuiPopups::HasButton(const std::string& text) const
{
    for (const auto& slot : mMessage->mButtons)
        if (slot.button != nullptr && slot.button->isVisible() && slot.button->GetText() == text)
            return true;
    return false;
}

// isVisible() on a button tells only its own flag, not its parent's, so the popup is checked
// separately. The handler is called directly, without a mouse event or a running message loop.
void GuiPopups::Click(const std::string& text)
{
    if (!mMessage->isVisible())
        throw std::logic_error("the message popup is not shown");
    for (const auto& slot : mMessage->mButtons)
        if (slot.button != nullptr && slot.button->isVisible() && slot.button->GetText() == text)
        {
            mMessage->OnButtonClicked(slot.button);
            return;
        }
    throw std::logic_error("no button " + text);
}

// Takes the first button slot as the cancel button, and does nothing while the popup is hidden.
void GuiPopups::Cancel()
{
    if (mProgress->isVisible())
        mProgress->OnButtonClicked(mProgress->mButtons[0].button);
}

void GuiPopups::componentVisibilityChanged(juce::Component& component)
{
    if (&component != mProgress)
        return;
    const bool open = mProgress->isVisible();
    // Repeated notifications without a real change are dropped, so "open" and "close" events
    // alternate.
    if (open == mOpen.load())
        return;
    mOpen = open;
    // The texts are read at the moment of opening, so the event shows what had been set by then.
    Record(open ? "open " + mProgress->mTitle->GetText() + ": " + mProgress->mMessage->GetText() : std::string("close"));
}

void GuiPopups::Record(std::string event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(std::move(event));
}

std::vector<std::string> GuiPopups::Events()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
}

LogCapture::LogCapture(std::vector<std::string> categories)
{
    CLog& log = CLog::GetInstance();
    mWasOn = log.GetLogInRelease();
    log.SetLogInRelease(true);
    log.SetLogOutputColors(false);
    for (const auto& category : categories)
        log.SetCategoryLevel(category, kLogDebug);
    // Attached last, once the levels and the plain, uncoloured output are in place for the lines
    // to be captured.
    log.SetOutput(this);
}

LogCapture::~LogCapture()
{
    CLog::GetInstance().SetOutput(nullptr);
    CLog::GetInstance().SetLogInRelease(mWasOn);
}

void LogCapture::OnNewLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.push_back(line);
}

// Counts lines, not occurrences: a line containing the text twice adds one.
int LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    int n = 0;
    for (const auto& line : mLines)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLines;
}

} // namespace Korvane::Quirvel::Testing
