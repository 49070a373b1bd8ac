/*
 * Erases the samples and wavetables on the hardware unit after a confirmation and then sends the
 * factory content. ReloadFactoryAsync asks, a queued command erases both folders, OnErased queues
 * one transfer per kind, and RunTransfer carries each out. Erasing and sending run on the command
 * queue's worker, which posts what it wants shown to the message thread. The worker copies the
 * mAlive pointer but leaves reading the flag to the steps on the message thread, since the action
 * may be destroyed in the meantime.
 */
#include "hwcontent/HardwareActions.h"

#include <vector>

#include "basictools/Log.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"
#include "hwstorage/StorageController.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"

namespace Korvane::Quirvel {

using Hardware::ContentKind;

namespace {

const char* FolderWord(ContentKind kind) { return kind == ContentKind::Sample ? "samples" : "wavetables"; }

// Erases every entry of the kind's folder on the unit; the listing is read
// whole before anything is removed.
bool EraseFolder(IContentHost& host, ContentKind kind)
{
    const Hardware::RemotePath root(kind, "");
    try
    {
        Hardware::IFilesystemProvider& filesystem = host.GetHardwareFilesystem();
        Hardware::DirectoryListing listing = filesystem.ListDirectory(root);
        std::vector<Hardware::FilesystemEntry> entries;
        while (auto entry = listing.next())
            entries.push_back(*entry);
        for (const auto& entry : entries)
        {
            ::CLog::LogWithLocation(__FILE__, __LINE__, "RemoveFolder", "comm", kLogDebug,
                                    "Remove(path: ", entry.path.ToString(), ")");
            // An exception from one removal ends the loop: the entries before it are gone, the
            // rest stay, and the result is false. An empty folder counts as erased.
            filesystem.Remove(entry.path);
        }
        return true;
    }
    catch (const std::exception& e)
    {
        KLOG("comm", kLogError, "Cannot delete folder ", root.ToString(), ": ", e.what());
        return false;
    }
}

} // namespace

HardwareActions::HardwareActions(std::string name, IContentHost& host, JuceKorvaneLib::DeclarativeUI::SShared& shared)
    : ISmartComponentListener(std::move(name)), mController(host), mShared(shared)
{
}

void HardwareActions::onAllGUILoaded()
{
    InitPopups(mShared);
}

void HardwareActions::SetProgress(float fraction)
{
    // The popup is optional; without one the update is dropped.
    if (mProgressPopup != nullptr)
        mProgressPopup->SetProgress(fraction);
}

void HardwareActions::CloseProgress()
{
    if (mProgressPopup != nullptr)
        mProgressPopup->CloseComponent();
}

HardwareActions::~HardwareActions()
{
    *mAlive = false;
}

bool HardwareActions::RegisterSlotImpl(const std::string& name)
{
    if (name != "ReloadFactory")
        return false;
    RegisterSlot<void()>("ReloadFactory", [this] { ReloadFactoryAsync(); });
    return true;
}

void HardwareActions::ReloadFactoryAsync()
{
    // Without a popup there is no way to confirm, so nothing is erased.
    if (mMessagePopup == nullptr)
        return;
    JuceKorvaneLib::MessagePopup& popup = *mMessagePopup;
    popup.Reset(JuceKorvaneLib::IMessagePopup::Warning);
    popup.SetTitleText("Reload Factory on Quirvel");
    // Without a details box in the GUI the question takes the message line.
    const std::string question = "Erase all content (user & wavetables) on your HW synth and reload factory?";
    if (popup.GetDetailsBox() != nullptr)
        popup.SetDetailsText(question);
    else
        popup.SetMessageText(question);
    popup.SetPopupButton(2, "No", [] { return true; });
    popup.SetPopupButton(1, "Yes", [this] {
        // Only the controller's services are used on the worker: the queue
        // may outlive the editor.
        IContentHost& host = mController;
        host.GetCommandQueue().Add(
            "Erasing content",
            [&host, alive = mAlive, self = this](Hardware::CommandQueue&) {
                const bool okSamples = EraseFolder(host, ContentKind::Sample);
                // Both results are computed before they are combined, so a failure on the samples
                // does not skip the wavetables.
                const bool okWavetables = EraseFolder(host, ContentKind::Wavetable);
                host.PostToMessageThread([alive, self, ok = okSamples && okWavetables] {
                    if (*alive)
                        self->OnErased(ok);
                });
            },
            0);
        return true;
    });
    popup.OpenComponent();
}

bool HardwareActions::RemoveFolder(ContentKind kind)
{
    return EraseFolder(mController, kind);
}

void HardwareActions::OnErased(bool ok)
{
    if (mMessagePopup != nullptr)
        mMessagePopup->CloseComponent();
    // A failed erase adds a message but does not stop the transfers queued below.
    if (!ok)
        ShowMessage("Could not erase content",
                    "Could not erase content on your Quirvel. The factory content will be sent anyway, but not all "
                    "files have been deleted.",
                    false);
    // One flag serves both transfers: cancelling the first leaves it set when the second starts,
    // which then hands on a context that is already cancelled. It is atomic because the message
    // thread writes it while the worker may read it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    for (ContentKind kind : {ContentKind::Sample, ContentKind::Wavetable})
    {
        if (cancel->load())
            break;
        ::CLog::LogWithLocation(__FILE__, __LINE__, "ReloadFactoryAsync", "comm", kLogDebug,
                                "StartTransfer(folder: ", FolderWord(kind), ")");
        const std::string message = std::string("Sending ") + FolderWord(kind) + " factory content";
        IContentHost& host = mController;
        // The command holds its own copies of the shared pointers, so the flag and mAlive outlast
        // this method and the action itself.
        host.GetCommandQueue().Add(
            message,
            [&host, alive = mAlive, self = this, message, kind, cancel](Hardware::CommandQueue&) {
                RunTransfer(host, alive, self, message, kind, cancel);
            },
            0);
    }
}

void HardwareActions::RunTransfer(IContentHost& host, const std::shared_ptr<bool>& alive, HardwareActions* self,
                                  const std::string& message, ContentKind kind, const CancelFlag& cancel)
{
    auto post = [&host, alive, self](std::function<void(HardwareActions&)> step) {
        host.PostToMessageThread([alive, self, step = std::move(step)] {
            if (*alive)
                step(*self);
        });
    };
    post([message, cancel](HardwareActions& action) {
        action.ShowSynchronizationProgress(message, [cancel] { cancel->store(true); });
    });
    try
    {
        Hardware::StorageController::ProgressContext context;
        // A raw pointer is enough here: the caller's shared pointer holds the flag for as long as
        // this method runs.
        context.cancel = cancel.get();
        // Passes the processed share to the popup, so 30 of 120 gives 0.25; a total of zero is
        // skipped because it cannot be divided by.
        context.onProgress = [alive, self](uint64_t total, uint64_t processed, const Hardware::RemotePath&,
                                           const Hardware::LocalPath&) {
            // Already on the message thread.
            if (*alive && total != 0)
                self->SetProgress(static_cast<float>(processed) / static_cast<float>(total));
        };
        // A transfer can finish with some files failed; the count is shown and the method ends in
        // the normal way. An exception takes the catch below instead.
        const uint64_t failed = host.GetStorageController().SendLocalFactorySampleFolder(kind, context);
        if (failed != 0)
            post([failed](HardwareActions& action) {
                action.ShowMessage("File upload errors", "Some files could not be uploaded successfully. " +
                                                             std::to_string(failed) +
                                                             " files did not get transferred.",
                                   false);
            });
    }
    catch (...)
    {
        // The content is rescanned and the progress popup closed after a failure too; the
        // exception then goes on to the queue.
        EndTransfer(host, post, cancel);
        throw;
    }
    EndTransfer(host, post, cancel);
}

void HardwareActions::EndTransfer(IContentHost& host, const Poster& post, const CancelFlag& cancel)
{
    ::CLog::LogWithLocation(__FILE__, __LINE__, "RunTransfer", "comm", kLogDebug,
                            "EndTransfer(cancelled: ", cancel->load() ? "true" : "false", ")");
    // Called on the worker before the closing step is posted, so the progress popup stays up until
    // this call returns.
    host.ScanHardwareContent();
    post([](HardwareActions& action) { action.CloseProgress(); });
}

} // namespace Korvane::Quirvel
