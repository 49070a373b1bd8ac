#include "updatemanager/InstallThread.h"

#include <chrono>
#include <system_error>

#include "basictools/Log.h"
#include "updatemanager/Constants.h"
#include "updatemanager/Installer.h"

namespace Korvane::UpdateManager {

namespace {
// Idle poll of the requests, and the wait for room in a full hand-back ring,
// both cut into short steps so that a stop request is seen soon.
constexpr auto kIdlePoll = std::chrono::milliseconds(500);
constexpr auto kStep = std::chrono::milliseconds(10);

bool SleepUnlessStopped(const std::atomic<bool>& stop, std::chrono::milliseconds total)
{
    for (auto slept = std::chrono::milliseconds(0); slept < total; slept += kStep)
    {
        if (stop.load())
            return false;
        std::this_thread::sleep_for(kStep);
    }
    return !stop.load();
}
} // namespace

InstallThread::InstallThread() { worker = std::thread([this] { Run(); }); }

InstallThread::~InstallThread() { Stop(); }

bool InstallThread::Push(Installer* installer)
{
    if (installer == nullptr)
        return false;
    if (!requests.Push(installer))
    {
        CLog::Log(kCatInstall, kLogError, "Installer command for ", installer->installerPath.string(),
                  " failed to be pushed in the queue.");
        return false;
    }
    return true;
}

bool InstallThread::PopFinished(Installer*& installer) { return finished.Pop(installer); }

void InstallThread::Stop()
{
    stopRequested.exchange(true);
    if (!worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    worker.join();
}

void InstallThread::Run()
{
    CLog::Log(kCatInstall, kLogInfo, "Start install thread");
    while (!stopRequested.load())
    {
        Installer* installer = nullptr;
        if (!requests.Pop(installer))
        {
            SleepUnlessStopped(stopRequested, kIdlePoll);
            continue;
        }
        if (installer == nullptr)
            continue;
        RunOne(*installer);
        // The update manager waits for every installer it handed over: wait
        // for room rather than drop one, unless asked to stop.
        while (!finished.Push(installer))
        {
            if (!SleepUnlessStopped(stopRequested, kStep))
            {
                CLog::Log(kCatInstall, kLogWarning, "Install thread stopped before handing back ",
                          installer->installerPath.string());
                return;
            }
        }
    }
}

void InstallThread::RunOne(Installer& installer)
{
    installer.errorText.clear();
    if (installer.status == kStatusInstallInProgress)
    {
        if (installer.IsPatchInstall() || !installer.componentKind.empty())
            installer.InstallComponents(installer.componentKind);
        else
            installer.Install();
    }
    else if (installer.status == kStatusUninstallInProgress)
    {
        installer.running = true;
        if (installer.RunUninstaller(installer.uninstallerPath, installer.silent))
            installer.status = kStatusUninstallComplete;
        installer.running = false;
    }
}

} // namespace Korvane::UpdateManager
