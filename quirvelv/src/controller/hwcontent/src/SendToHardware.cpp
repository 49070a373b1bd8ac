/*
 * Uploads one local file to the hardware unit unless the remote path is taken or space is short.
 * The slots queue a command through SendPath and return; RunSend then does the checks and the
 * upload on the worker and posts each visible step to the message thread. The steps share one
 * popup, so a new state replaces the one before. TransferUpdated carries 1 after an upload and 0
 * after a failure, while a refusal emits no signal.
 */
#include "hwcontent/SendToHardware.h"

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/Log.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"

namespace Korvane::Quirvel {

namespace fs = std::filesystem;
using Hardware::LocalPath;
using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {

std::string Format(std::string text, const std::string& first, const std::string& second = {})
{
    // Replaces the first occurrence of each placeholder; a text without %2%, such as the one in
    // ShowSending, has just its %1% filled in.
    boost::algorithm::replace_first(text, "%1%", first);
    boost::algorithm::replace_first(text, "%2%", second);
    return text;
}

} // namespace

std::unique_ptr<SendToHardware> SendToHardware::Create(const XmlNode* node, const std::string& name,
                                                       IContentHost& host, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string param = shared.GetRequiredAttribute("paramid", node, style, "");
    const auto id = static_cast<uint32_t>(shared.GetParamIdFromName(param, name));
    return std::make_unique<SendToHardware>(name, host, id, SharedMessagePopupLookup(shared));
}

SendToHardware::SendToHardware(std::string name, IContentHost& host, uint32_t paramId,
                               MessagePopupMixin::Lookup popupLookup)
    : ISmartComponentListener(std::move(name)), mController(host), mParamId(paramId), mPopup(std::move(popupLookup))
{
}

SendToHardware::~SendToHardware()
{
    *mAlive = false;
}

bool SendToHardware::RegisterSlotImpl(const std::string& name)
{
    if (name == "SendCurrent")
    {
        RegisterSlot<void()>("SendCurrent", [this] {
            std::string text = mController.GetParamText(mParamId);
            // Cuts the text at its first zero character: "Kick" followed by two zeros shrinks from
            // 6 characters to 4. Without a zero, find returns npos and the minimum keeps the full
            // length.
            text.resize(std::min(text.size(), text.find('\0')));
            SendPath(LocalPath(fs::path(text)));
        });
        return true;
    }
    if (name == "SendPath")
    {
        RegisterSlot<void(const std::string&)>("SendPath",
                                               [this](const std::string& path) { SendPath(LocalPath(fs::path(path))); });
        return true;
    }
    return false;
}

bool SendToHardware::RegisterSignalImpl(const std::string& name)
{
    if (name == "TransferUpdated")
    {
        mTransferUpdated = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal("TransferUpdated", mTransferUpdated.get());
        return true;
    }
    if (name == "TransferSuccessful")
    {
        mTransferSuccessful = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal("TransferSuccessful", mTransferSuccessful.get());
        return true;
    }
    return false;
}

void SendToHardware::SendPath(const LocalPath& local)
{
    // The queued command holds the host by reference and the path by value; self is carried along
    // just to be handed to the posted steps.
    IContentHost& host = mController;
    mController.GetCommandQueue().Add(
        kCommandName,
        [&host, alive = mAlive, self = this, local](Hardware::CommandQueue&) { RunSend(host, alive, self, local); },
        kPriority);
}

// On the command queue's worker: touches only the controller's services
// (the queue may outlive the editor); everything shown goes to the message
// thread, where the action is checked to be alive first.
void SendToHardware::RunSend(IContentHost& host, const std::shared_ptr<bool>& alive, SendToHardware* self,
                             const LocalPath& local)
{
    auto post = [&host, alive, self](std::function<void(SendToHardware&)> step) {
        // The flag is read inside the posted step and not on the worker, because the action may be
        // destroyed between posting and running.
        host.PostToMessageThread([alive, self, step = std::move(step)] {
            if (*alive)
                step(*self);
        });
    };
    const std::string name = local.GetName();
    post([name](SendToHardware& action) { action.ShowSending(name); });

    std::optional<Hardware::RemotePath> remote;
    uintmax_t size = 0;
    // These checks come before the first request to the hardware filesystem: the path must map to
    // a remote one, and the size of the local file must be readable.
    try
    {
        remote = local.ToRemotePath();
        if (!remote)
            throw std::runtime_error("Invalid remote path: " + local.ToString());
        size = fs::file_size(Hardware::GetLocalCachePath(local));
    }
    catch (const std::exception& e)
    {
        // The sending popup is up: replace it by the error before the queue
        // logs the failed command.
        const std::string message =
            Format("An error occured while sending '%1%' to the hardware:\n%2%", name, e.what());
        post([message](SendToHardware& action) { action.OnFailure(message); });
        throw;
    }

    Hardware::IFilesystemProvider& filesystem = host.GetHardwareFilesystem();
    bool exists = false;
    try
    {
        // If this query throws, exists stays false and the sending goes on, so a failed check
        // alone does not block the upload.
        exists = filesystem.Stat(*remote).has_value();
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("comm", kLogError, "Cannot check for existence: ", e.what());
    }
    if (exists)
    {
        post([](SendToHardware& action) {
            action.ShowRefusal("Cannot send to hardware: file already exists on device");
        });
        return;
    }

    bool fits = true;
    try
    {
        // The limit is tested first, as the query takes a signed 32-bit size and the cast must not
        // overflow: 3221225472 bytes exceed 2147483647 and are refused without asking the unit. If
        // the query throws, fits stays true and the upload is tried.
        fits = size <= static_cast<uintmax_t>(INT32_MAX) && filesystem.IsSizeAvailable(static_cast<int32_t>(size));
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("comm", kLogError, "Cannot check for space available: ", e.what());
    }
    if (!fits)
    {
        post([](SendToHardware& action) {
            action.ShowRefusal("Cannot send to hardware: not enough space left on device");
        });
        return;
    }

    try
    {
        filesystem.Upload(*remote, local);
        post([local](SendToHardware& action) { action.OnSuccess(local); });
    }
    catch (const std::exception& e)
    {
        const std::string message =
            Format("An error occured while sending '%1%' to the hardware:\n%2%", name, e.what());
        // Unlike a failure in the first checks, an exception from the upload is shown but not
        // rethrown, so the command ends normally for the queue.
        post([message](SendToHardware& action) { action.OnFailure(message); });
    }
}

void SendToHardware::ShowSending(const std::string& name)
{
    IContentPopup& popup = mPopup.GetMessagePopup();
    popup.Reset(PopupKind::Info);
    popup.SetTitle("Sending to hardware");
    popup.SetMessage(Format("Sending '%1%' to hardware, please wait...", name));
    popup.SetButton(1, "", nullptr);
    popup.Show();
}

void SendToHardware::ShowError(const std::string& title, const std::string& message, const std::string& button)
{
    IContentPopup& popup = mPopup.GetMessagePopup();
    popup.Reset(PopupKind::Error);
    popup.SetTitle(title);
    popup.SetMessage(message);
    popup.SetButton(1, button, [] { return true; });
    popup.Show();
}

void SendToHardware::ShowRefusal(const std::string& message)
{
    ShowError("Sending to hardware", message, "Ok");
}

void SendToHardware::OnSuccess(const LocalPath& local)
{
    // The parameter is set to the path just sent, also when the SendPath slot was given another
    // path than the parameter held.
    mController.SetParamText(kSendChangeSource, mParamId, local.ToString());
    mController.ScanHardwareContent();
    // Closed before the signals go out, so a popup that a listener opens is not closed again here.
    mPopup.GetMessagePopup().Close();
    // Both signals are null until registered. TransferUpdated goes out first, so its listeners
    // have the new state before TransferSuccessful is emitted.
    if (mTransferUpdated)
        (*mTransferUpdated)(1);
    if (mTransferSuccessful)
        (*mTransferSuccessful)();
}

void SendToHardware::OnFailure(const std::string& message)
{
    ShowError("Could not send content", message, "Close");
    if (mTransferUpdated)
        (*mTransferUpdated)(0);
}

} // namespace Korvane::Quirvel
