#pragma once
// The updater's only window, "Auto Update": one status line and a progress
// bar while it brings one product up to date, then the end of the
// application with the decision whether the caller is started again.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "updatemanager/UpdateManager.h"

namespace Korvane::Updater {

class UpdaterPanel : public juce::Component, public juce::Button::Listener
{
public:
    UpdaterPanel(const juce::String& name, std::function<void()> launchInstaller, std::function<void()> quit);
    ~UpdaterPanel() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    double progress = 0.0;
    juce::Label messageLabel{"message", {}};
    juce::ProgressBar progressBar{progress};
    juce::TextButton launchInstallerButton{"Launch Installer"};
    juce::TextButton quitButton{"Quit"};

private:
    std::function<void()> onLaunchInstaller;
    std::function<void()> onQuit;
};

class UpdaterWindow : public juce::DocumentWindow,
                      public IEventListener<UpdateManager::ProductChangedEvent>,
                      public juce::Timer
{
public:
    // requestParameters: empty, or the affinity header with its value.
    UpdaterWindow(const std::string& sku, const std::string& serverUrl,
                  const std::map<std::string, std::string>& requestParameters);
    ~UpdaterWindow() override;

    void closeButtonPressed() override;
    // Registers the product with the service's answer and starts its
    // download, then shows the window. False, with no window shown, when
    // the product cannot be updated (no answer from the service, unknown
    // product, product in error, download that does not start): the
    // program then ends at once with exit code 1 and starts no caller.
    virtual bool BeginUpdate();
    virtual void StopUpdate();
    void OnEvent(const UpdateManager::ProductChangedEvent& event) override;
    void timerCallback() override;
    void OnLaunchInstaller();

    UpdaterPanel panel;
    UpdateManager::UpdateManager manager;
    bool closeRequested = false;
    UpdateManager::ProductKey productKey;
    bool relaunch = false;
    bool updateSucceeded = false;
    bool installLaunched = false;
    int32_t retryCount = 0;
    // Called instead of quitting the application (tests).
    std::function<void()> onClose;

private:
    // Says on standard error (once) what failed, with the product, its
    // address and its status.
    void ReportFailure(const std::string& what);
    void SetMessage(const juce::String& text);
    void ShowInstallFailed();
    // The end of the window: the download's files go unless the update
    // succeeded or its installer runs.
    void DiscardDownload();
    void Fail();

    std::string serverUrl;
    bool failureReported = false;
};

} // namespace Korvane::Updater
