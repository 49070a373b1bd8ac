#pragma once
// "sendtohw": copies one content file of the local mirror into the unit's
// file system as a command on the hardware command queue, tells the user in
// the message popup, then points a parameter at the sent content (forwarded
// to a synchronised unit) and has the unit's content scanned again.
//
// Slots: "SendCurrent" (the file the parameter names), "SendPath" (text).
// Signals: "TransferUpdated" (1 after a successful upload, 0 after a failed
// one), then, on success, "TransferSuccessful".
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "hwcontent/ContentHost.h"
#include "hwstorage/StandardPaths.h"

namespace Korvane::Quirvel {

class SendToHardware : public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener,
                       public JuceKorvaneLib::DeclarativeUI::Slots,
                       public JuceKorvaneLib::DeclarativeUI::Signals
{
public:
    static constexpr int32_t kPriority = -100;
    static constexpr const char* kCommandName = "Send file to HW";

    // From a "sendtohw" element: "paramid" (required, also through the
    // element's predefined style) names the parameter.
    static std::unique_ptr<SendToHardware> Create(const XmlNode* node, const std::string& name, IContentHost& host,
                                                  JuceKorvaneLib::DeclarativeUI::SShared& shared);

    SendToHardware(std::string name, IContentHost& host, uint32_t paramId, MessagePopupMixin::Lookup popupLookup);
    ~SendToHardware() override;

    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;

    // Queues the send of the content at the local path.
    void SendPath(const Hardware::LocalPath& local);

private:
    static void RunSend(IContentHost& host, const std::shared_ptr<bool>& alive, SendToHardware* self,
                        const Hardware::LocalPath& local);
    void ShowSending(const std::string& name);
    void ShowError(const std::string& title, const std::string& message, const std::string& button);
    void ShowRefusal(const std::string& message);
    void OnSuccess(const Hardware::LocalPath& local);
    void OnFailure(const std::string& message);

    IContentHost& mController;
    uint32_t mParamId;
    MessagePopupMixin mPopup;
    std::unique_ptr<boost::signals2::signal<void(int)>> mTransferUpdated;
    std::unique_ptr<boost::signals2::signal<void()>> mTransferSuccessful;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Korvane::Quirvel
