/*
 * Gives component tests one shared JUCE GUI state and probes for log lines, exceptions, mouse
 * events and signals. An environment object registered with GoogleTest owns that state:
 * EnsureToolkit fills it on demand, and TearDown empties it, through ShutdownToolkit or after the
 * last test. LogCapture and Watch append to string lists that the test reads afterwards.
 */
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace WidgetTest {

namespace {

// The toolkit is shut down when the tests end, before static objects go:
// shut down from a static destructor, it deletes objects that are gone.
class ToolkitEnvironment : public ::testing::Environment
{
public:
    // The process-wide look-and-feel and image caches hold toolkit objects:
    // they go before the toolkit.
    void TearDown() override
    {
        ALookAndFeel::Destroy();
        KorvaneImageManager::Destroy();
        // Resetting an empty pointer does nothing, so this step can run again after
        // ShutdownToolkit.
        gui.reset();
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// GoogleTest owns the object; this pointer only borrows it.
ToolkitEnvironment* const gToolkit =
    static_cast<ToolkitEnvironment*>(::testing::AddGlobalTestEnvironment(new ToolkitEnvironment));

}  // namespace

void EnsureToolkit()
{
    if (!gToolkit->gui)
        gToolkit->gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void ShutdownToolkit()
{
    gToolkit->TearDown();
}

LogCapture::LogCapture(std::initializer_list<const char*> categories)
{
    CLog& log = CLog::GetInstance();
    log.SetLogInRelease(true);
    log.SetLogOutputColors(false);
    for (const char* category : categories)
        log.SetCategoryLevel(category, kLogDebug);
    log.SetOutput(this);
}

LogCapture::~LogCapture()
{
    // Sets no output rather than putting an earlier one back, so captures should not be nested.
    CLog::GetInstance().SetOutput(nullptr);
}

bool LogCapture::Contains(const std::string& text) const
{
    return Count(text) > 0;
}

// Counts lines, not occurrences: a line holding the text twice adds one.
int LogCapture::Count(const std::string& text) const
{
    int n = 0;
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

std::string ErrorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const Korvane::CException& e)
    {
        std::string text = e.what();
        // The last bracket is the cut, so earlier ones survive: "f(x) failed (a.cpp:3)" gives
        // "f(x) failed " with its trailing space.
        const auto at = text.rfind('(');
        return at == std::string::npos ? text : text.substr(0, at);
    }
    return "no error";
}

juce::MouseEvent MouseAt(juce::Component& c, int x, int y)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(static_cast<float>(x), static_cast<float>(y));
    return juce::MouseEvent(source, p, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                            false);
}

void Watch(SmartComponent& c, const std::string& signal, std::vector<std::string>& journal)
{
    SignalSlotEntry entry;
    if (!c.GetSignal(signal, entry))
    {
        journal.push_back("no signal " + signal);
        return;
    }
    // Each any_cast must name the stored pointer type exactly or it throws; signatures without a
    // case are taken as string signals. The slots copy the name but refer to the journal, which
    // must outlive the connections. An int signal "changed" fired with 3 records "changed(3)".
    switch (entry.mType)
    {
    case SignatureValue<void()>:
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&journal, signal] {
            journal.push_back(signal);
        });
        break;
    case SignatureValue<void(int)>:
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&journal, signal](int v) {
            journal.push_back(signal + "(" + std::to_string(v) + ")");
        });
        break;
    default:
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([&journal, signal](const std::string& v) { journal.push_back(signal + "(" + v + ")"); });
        break;
    }
}

}  // namespace WidgetTest
