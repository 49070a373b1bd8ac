/*
 * Sets up the disk content, pointer events and log capture that the sample browser tests rely on,
 * and reads results back as plain strings and numbers that are easy to compare. TempRoot owns a
 * folder in which WriteWav and WriteText create files, and ReadText and Entries look at what the
 * tested code left there. Hover and DeliverPostedMessages push pending work through, so that a
 * test can check its effect on the next line. LogCapture redirects the one shared CLog instance
 * while it lives.
 */
#include "SampleBrowserTestSupport.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <sndfile.h>
#include <unistd.h>

#include "WidgetTestSupport.h"

namespace SampleBrowserTest {

namespace fs = std::filesystem;

void Hover(Korvane::JuceKorvaneLib::MouseEnterGroup& group, juce::Component& at, bool inside, int x, int y)
{
    const juce::MouseEvent e = WidgetTest::MouseAt(at, x, y);
    if (inside)
        group.GetGroupListener().mouseEnter(e);
    else
        group.GetGroupListener().mouseExit(e);
    // Without this flush the group's new state would not be sure to have been applied when the
    // caller checks it.
    group.FlushGroupState();
}

RowParts ReadRowParts(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent& row,
                      Korvane::JuceKorvaneLib::Button* remove,
                      Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent* icon)
{
    const auto box = [](juce::Rectangle<int> r) {
        return std::to_string(r.getX()) + " " + std::to_string(r.getY()) + " " + std::to_string(r.getWidth()) + " " +
               std::to_string(r.getHeight());
    };
    // A row without a remove button or icon passes null, and the matching fields keep their empty
    // or zero defaults.
    RowParts parts;
    parts.text = box(row.GetTextDrawable().GetLocalBounds().toNearestInt());
    if (remove != nullptr)
    {
        parts.remove = box(remove->getBounds());
        parts.removeGlyph = remove->GetTextDrawable().GetScaledFontSize();
        parts.removeOff = remove->GetTextDrawable().GetTextColour().getARGB();
        parts.removeHover = remove->GetHoverDrawable().GetTextDrawable().GetTextColour().getARGB();
    }
    if (icon != nullptr)
    {
        parts.icon = box(icon->getBounds());
        parts.iconGlyph = icon->GetTextDrawable().GetScaledFontSize();
    }
    return parts;
}

bool DeliverPostedMessages()
{
    // The message queue is first in, first out: the marker runs after what
    // the browser posted before it.
    auto handled = std::make_shared<std::atomic<bool>>(false);
    // The marker shares ownership of the flag, because it may still run after the wait has timed
    // out and this function has returned.
    juce::MessageManager::callAsync([handled] { handled->store(true); });
    const auto end = juce::Time::getMillisecondCounter() + 10000u;
    while (!handled->load() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return handled->load();
}

TempRoot::TempRoot()
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running at the same time, and the counter separates
    // several roots within one program.
    mPath = fs::temp_directory_path() /
            ("qv-samplebrowser-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    // An earlier process with the same id may have left its folder behind.
    fs::remove_all(mPath);
    fs::create_directories(mPath);
}

TempRoot::~TempRoot()
{
    // Errors go into this code, as a destructor must not throw. Links are skipped below because
    // changing permissions follows them and would alter their target.
    std::error_code ec;
    // Read-only folders made by a test must not keep their contents.
    for (fs::recursive_directory_iterator it(mPath, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(mPath, ec);
}

fs::path WriteWav(const fs::path& path, int frames)
{
    fs::create_directories(path.parent_path());
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr) << " " << path;
    // EXPECT_NE only records the failure, so the null handle has to be caught here.
    if (file == nullptr)
        return path;
    std::vector<short> samples(static_cast<std::size_t>(frames));
    // The ramp passes the 16-bit range from frame 33 on: 33000 wraps to -32536. The values only
    // need to be repeatable.
    for (int i = 0; i < frames; ++i)
        samples[static_cast<std::size_t>(i)] = static_cast<short>(i * 1000);
    EXPECT_EQ(sf_write_short(file, samples.data(), frames), frames);
    sf_close(file);
    return path;
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const fs::path& path)
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> names;
    // A missing folder gives an empty list, the same as an empty folder.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

LogCapture::LogCapture(const std::vector<std::string>& categories)
{
    CLog& log = CLog::GetInstance();
    log.SetLogInRelease(true);
    for (const std::string& category : categories)
        log.SetCategoryLevel(category, kLogDebug);
    log.SetOutput(this);
}

// This sets no output instead of restoring an earlier one, so captures must not overlap.
LogCapture::~LogCapture() { CLog::GetInstance().SetOutput(nullptr); }

int LogCapture::Count(const std::string& text) const
{
    // Counts the lines containing the text, not its occurrences.
    return static_cast<int>(std::count_if(mLines.begin(), mLines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

} // namespace SampleBrowserTest
