#include "UpdaterWindow.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"

namespace Korvane::Updater {

namespace UM = Korvane::UpdateManager;

UpdaterPanel::UpdaterPanel(const juce::String& name, std::function<void()> launchInstaller, std::function<void()> quit)
    : juce::Component(name), onLaunchInstaller(std::move(launchInstaller)), onQuit(std::move(quit))
{
    messageLabel.setJustificationType(juce::Justification::centred);
    for (juce::TextButton* b : {&launchInstallerButton, &quitButton})
    {
        b->addListener(this);
        b->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff47464d));
        b->setColour(juce::TextButton::textColourOffId, juce::Colour(0xffffffff));
        b->setColour(juce::TextButton::textColourOnId, juce::Colour(0xffffffff));
    }
    addAndMakeVisible(messageLabel);
    addAndMakeVisible(progressBar);
    addChildComponent(launchInstallerButton);
    addChildComponent(quitButton);
}

UpdaterPanel::~UpdaterPanel()
{
    launchInstallerButton.removeListener(this);
    quitButton.removeListener(this);
}

void UpdaterPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    messageLabel.setBounds(0, 0, w, h / 2);
    messageLabel.setFont(juce::Font(20.0f, juce::Font::plain));
    const int m = std::min(h / 2, 40);
    progressBar.setBounds(25, h - m - 25, w - 50, m);
    launchInstallerButton.setBounds(w / 4 - 55, h - 55, 110, 30);
    quitButton.setBounds(3 * w / 4 - 55, h - 55, 110, 30);
}

void UpdaterPanel::buttonClicked(juce::Button* button)
{
    if (button == &launchInstallerButton && onLaunchInstaller)
        onLaunchInstaller();
    else if (button == &quitButton && onQuit)
        onQuit();
}

UpdaterWindow::UpdaterWindow(const std::string& sku, const std::string& serverUrl,
                             const std::map<std::string, std::string>& requestParameters)
    : juce::DocumentWindow("Auto Update", juce::Colour(0xffd3d3d3), juce::DocumentWindow::closeButton, true),
      panel("main", [this] { OnLaunchInstaller(); }, [this] { closeButtonPressed(); }),
      manager("", serverUrl, requestParameters), productKey{sku, UM::kProductKindSoft}, serverUrl(serverUrl)
{
}

UpdaterWindow::~UpdaterWindow()
{
    stopTimer();
    manager.RemoveListener<UM::ProductChangedEvent>(this);
    clearContentComponent();
}

void UpdaterWindow::closeButtonPressed()
{
    StopUpdate();
    DiscardDownload();
    if (onClose)
        onClose();
    else if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

bool UpdaterWindow::BeginUpdate()
{
    panel.setBounds(0, 0, 500, 120);
    setBackgroundColour(juce::Colour(0xfff7f7f7));
    retryCount = 0;

    UM::ProductModel model;
    model.id = productKey.first;
    model.type = productKey.second;
    model.name = productKey.first;
    model.installedVersion = "0.0";
    model.getResources = true;
    CLog::Log(UM::kCatUpdateManager, kLogInfo, "Asking ", serverUrl, " for the latest release of ", model.id);
    // The service is asked before the window shows: a product that cannot
    // be updated ends the program without a window.
    const UM::ServiceAnswer answer = manager.FetchProductInfo({model});
    manager.AddProduct(model, answer);
    manager.AddListener<UM::ProductChangedEvent>(this);
    const std::string service = "the update service " + serverUrl;
    std::string failure;
    try
    {
        const UM::ProductDescription& product = manager.GetProduct(productKey);
        const uint32_t status = product.installer.status;
        if (answer.connectionFailed)
            failure = "no connection to " + service + ": " + answer.failure;
        else if (!answer.failure.empty())
            failure = "no product list from " + service + ": " + answer.failure;
        else if (status == UM::kStatusUnknown || status == UM::kStatusError)
            failure = service + " lists no release of " + productKey.first;
        else if (!manager.LaunchDownload(productKey, UM::kDownloadRestart, "", ""))
            failure = "the download of " + productKey.first + " from " +
                      (product.permalink.empty() ? serverUrl : product.permalink) + " did not start";
    }
    catch (const std::out_of_range&)
    {
        failure = service + " lists no release of " + productKey.first;
    }
    if (!failure.empty())
    {
        // Only the log keeps the reason: the program ends at once.
        CLog::Log(UM::kCatUpdateManager, kLogError, "Update failed: ", failure);
        relaunch = false;
        return false;
    }

    SetMessage("Downloading latest version...");
    panel.progress = 0.0;
    setUsingNativeTitleBar(false);
    setTitleBarHeight(46);
    if (auto* close = getCloseButton())
        close->setLookAndFeel(&juce::LookAndFeel::getDefaultLookAndFeel());
    centreWithSize(500, 120);
    setTitleBarTextCentred(true);
    setVisible(true);
    setContentNonOwned(&panel, true);
    toFront(true);
    setAlwaysOnTop(true);
    startTimer(50);
    return true;
}

void UpdaterWindow::StopUpdate()
{
    stopTimer();
    manager.RemoveListener<UM::ProductChangedEvent>(this);
}

void UpdaterWindow::DiscardDownload()
{
    // Nothing resumes a download once the window has ended (the next start
    // downloads afresh): what a failed, given up or left update fetched is
    // removed, part or whole. An installer that runs keeps its file.
    if (updateSucceeded || !manager.HasProduct(productKey))
        return;
    const uint32_t status = manager.GetProduct(productKey).installer.status;
    if (status == UM::kStatusInstallerStart || status == UM::kStatusInstallInProgress)
        return;
    manager.CancelDownload(productKey);
}

void UpdaterWindow::SetMessage(const juce::String& text) { panel.messageLabel.setText(text, juce::sendNotificationAsync); }

void UpdaterWindow::ReportFailure(const std::string& what)
{
    if (failureReported)
        return;
    failureReported = true;
    std::string url = serverUrl;
    if (manager.HasProduct(productKey) && !manager.GetProduct(productKey).permalink.empty())
        url = manager.GetProduct(productKey).permalink;
    const std::string status = manager.HasProduct(productKey)
                                   ? UM::ProductStatusText(manager.GetProduct(productKey).installer.status)
                                   : std::string("unknown product");
    const std::string text = what + " " + productKey.first + " from " + url + " (" + status + ")";
    std::cerr << text << std::endl;
    CLog::Log(UM::kCatUpdateManager, kLogError, text);
}

void UpdaterWindow::ShowInstallFailed()
{
    ReportFailure("Install failed: the installer did not complete for");
    SetMessage("Install failed.");
    panel.progress = 0.0;
    panel.progressBar.setVisible(false);
    panel.launchInstallerButton.setVisible(true);
    panel.quitButton.setVisible(true);
}

void UpdaterWindow::Fail()
{
    std::cout << "Error: Product " << productKey.first << " not found" << std::flush;
    SetMessage("Update failed.");
    closeRequested = true;
    relaunch = true;
}

void UpdaterWindow::OnEvent(const UM::ProductChangedEvent&)
{
    try
    {
        auto& product = manager.GetProduct(productKey);
        const uint32_t status = product.installer.status;
        CLog::Log(UM::kCatDownload, kLogInfo, "ProductChangedEvent caught into UpdaterWindow for product:",
                  productKey.first, " status:", UM::ProductStatusText(status));
        switch (status)
        {
        case UM::kStatusUpdateNeeded:
        case UM::kStatusDownloadInProgress:
            SetMessage("Downloading latest version...");
            panel.progress = product.downloader->GetProgress();
            retryCount = 0;
            break;
        case UM::kStatusDownloadPaused:
        case UM::kStatusDownloadInterrupted:
            if (retryCount < 5)
            {
                ++retryCount;
                manager.LaunchDownload(productKey, 0, "", "");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            else
            {
                ++retryCount;
                ReportFailure("Update failed: the download broke off " + std::to_string(retryCount) +
                              " times in a row for");
                SetMessage("Update failed.");
                panel.progress = 0.0;
                closeRequested = true;
                relaunch = true;
            }
            break;
        case UM::kStatusDownloadError:
        case UM::kStatusError:
        case UM::kStatusInstallError:
            if (installLaunched)
                ShowInstallFailed();
            else
            {
                ReportFailure("Update failed: the download failed for");
                SetMessage("Update failed.");
                panel.progress = 0.0;
                closeRequested = true;
                relaunch = true;
            }
            break;
        case UM::kStatusInstallerAvailable:
            if (!installLaunched)
            {
                SetMessage("Install in progress...");
                panel.progress = -1.0;
                installLaunched = true;
                manager.LaunchInstall(productKey, true, "", "", "");
            }
            break;
        case UM::kStatusInstallInProgress:
            SetMessage("Install in progress...");
            panel.progress = product.installer.installProgress;
            break;
        case UM::kStatusInstallComplete:
            manager.CancelDownload(productKey);
            relaunch = true;
            updateSucceeded = true;
            closeRequested = true;
            closeButtonPressed();
            break;
        default:
            std::cout << "Update status not handled: " << status << std::flush;
            break;
        }
    }
    catch (const std::out_of_range&)
    {
        Fail();
    }
}

void UpdaterWindow::timerCallback()
{
    manager.UpdateStates();
    manager.ProcessFinishedInstalls();
    try
    {
        auto& product = manager.GetProduct(productKey);
        switch (product.installer.status)
        {
        case UM::kStatusDownloadInProgress:
            panel.progress = product.downloader->GetProgress();
            break;
        case UM::kStatusInstallInProgress:
            if (product.installer.installProgress >= 0.0)
                panel.progress = product.installer.installProgress;
            break;
        case UM::kStatusDownloadError:
        case UM::kStatusError:
        case UM::kStatusInstallError:
            if (installLaunched)
                ShowInstallFailed();
            else
            {
                ReportFailure("Update failed: the download failed for");
                closeRequested = true;
                relaunch = true;
            }
            break;
        default:
            break;
        }
    }
    catch (const std::out_of_range&)
    {
        Fail();
    }
    if (closeRequested)
        closeButtonPressed();
}

void UpdaterWindow::OnLaunchInstaller()
{
    manager.RefreshProduct(productKey);
    if (manager.LaunchInstall(productKey, false, "", "", ""))
        setAlwaysOnTop(false);
}

} // namespace Korvane::Updater
