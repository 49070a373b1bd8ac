// The updater program: brings one installed product of the maker up to date
// and then starts its caller again.
//
//   updater --product-sku SKU [--server URL] [--affinity AFFINITY] [-- RELAUNCH_ARG ...]
//
// Exit codes: 0 when it ends without relaunch (and the relaunched program
// replaces it otherwise); 1 on a command-line error, when
// the product cannot be updated (at once, no window; the log says why),
// when there is no display for the window (said on standard error), and when
// the relaunch command does not start.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CommandLine.h"
#include "UpdaterLookAndFeel.h"
#include "UpdaterWindow.h"
#include "basictools/Log.h"
#include "updatemanager/Constants.h"

namespace Korvane::Updater {

namespace {
// Process-wide state of the start, the shutdown and the relaunch (message thread only).
CommandLine gCommandLine;
Settings gSettings;
std::vector<std::string> relaunchArguments;
bool relaunchRequested = false;
} // namespace

class JUCEUpdaterApplication : public juce::JUCEApplication
{
public:
    ~JUCEUpdaterApplication() override
    {
        window.reset();
        lookAndFeel.reset();
    }
    const juce::String getApplicationName() override { return "Updater"; }
    const juce::String getApplicationVersion() override { return "2.12.0.3157"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        lookAndFeel = std::make_unique<UpdaterLookAndFeel>();
        lookAndFeel->setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xff00bcfa));
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        // Without a display there is no screen for the window.
        if (const std::string why = WhyNoDisplay(); !why.empty())
        {
            std::cerr << why << std::endl;
            CLog::Log(UpdateManager::kCatUpdateManager, kLogError, why);
            setApplicationReturnValue(1);
            quit();
            return;
        }
        std::map<std::string, std::string> parameters;
        if (!gCommandLine.affinity.empty())
            parameters[gSettings.affinityParameter] = gCommandLine.affinity;
        const std::string server = gCommandLine.server.empty() ? gSettings.serviceAddress : gCommandLine.server;
        window = std::make_unique<UpdaterWindow>(gCommandLine.sku, server, parameters);
        if (!window->BeginUpdate())
        {
            window->StopUpdate();
            window.reset();
            setApplicationReturnValue(1);
            quit();
        }
    }

    void shutdown() override
    {
        if (window != nullptr)
        {
            relaunchRequested = window->relaunch;
            relaunchArguments = FinalRelaunch(gCommandLine.relaunch, window->updateSucceeded);
        }
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<UpdaterWindow> window;
    std::unique_ptr<UpdaterLookAndFeel> lookAndFeel;
};

juce::JUCEApplicationBase* CreateApplication() { return new JUCEUpdaterApplication(); }

int Run(int argc, char** argv)
{
    gCommandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!gCommandLine.ok)
    {
        std::cout << UsageText() << std::flush;
        return 1;
    }
    gSettings = ReadSettings(ProgramFolder() + "/" + kSettingsFileName);
    // The CA file of the settings, unless the environment names one.
    if (!gSettings.caFile.empty() && std::getenv(UpdateManager::kTrustedCaFileSetting) == nullptr)
        ::setenv(UpdateManager::kTrustedCaFileSetting, gSettings.caFile.c_str(), 1);

    ReportXErrorsInsteadOfExiting();
    juce::JUCEApplicationBase::createInstance = &CreateApplication;
    const int code = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    if (code != 0)
        return code;
    if (relaunchRequested && !relaunchArguments.empty())
    {
        CLog::Log(UpdateManager::kCatInit, kLogInfo, "Relaunch ", QuotedForLog(relaunchArguments));
        std::vector<char*> args;
        for (auto& a : relaunchArguments)
            args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        return 1;
    }
    CSingleton<CLog>::Destroy();
    return 0;
}

} // namespace Korvane::Updater

int main(int argc, char** argv) { return Korvane::Updater::Run(argc, argv); }
