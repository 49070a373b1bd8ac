#pragma once
// "hardware-actions": the slot "ReloadFactory" restores the unit's factory
// content. After the user agreed, every entry of the unit's sample and
// wavetable folders is erased and the whitelisted factory files of the
// local mirror are sent again, samples then wavetables, each with a
// cancellable progress popup. The unit's work runs as commands on the
// hardware command queue; the popups are handled on the message thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "hwcontent/ContentHost.h"
#include "hwstorage/StandardPaths.h"

namespace Korvane::Quirvel {

class HardwareActions : public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener,
                        public JuceKorvaneLib::PopupsHelper,
                        public JuceKorvaneLib::DeclarativeUI::Slots
{
public:
    // The popups are those of the build context, found once the whole GUI
    // is loaded.
    HardwareActions(std::string name, IContentHost& host, JuceKorvaneLib::DeclarativeUI::SShared& shared);
    ~HardwareActions() override;

    bool RegisterSlotImpl(const std::string& name) override;
    void onAllGUILoaded() override;

    // Shows the confirmation; "Yes" queues "Erasing content".
    void ReloadFactoryAsync();
    // Erases every entry of the kind's folder on the unit; false (logged)
    // when a listing or a removal failed. Runs on the queue's worker.
    bool RemoveFolder(Hardware::ContentKind kind);

private:
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    using Poster = std::function<void(std::function<void(HardwareActions&)>)>;

    void OnErased(bool ok);
    // One kind's transfer, on the queue's worker: only the controller's
    // services are used there (the queue may outlive the editor); the
    // action itself is reached on the message thread while it is alive.
    static void RunTransfer(IContentHost& host, const std::shared_ptr<bool>& alive, HardwareActions* self,
                            const std::string& message, Hardware::ContentKind kind, const CancelFlag& cancel);
    static void EndTransfer(IContentHost& host, const Poster& post, const CancelFlag& cancel);

    void SetProgress(float fraction);
    void CloseProgress();

    IContentHost& mController;
    JuceKorvaneLib::DeclarativeUI::SShared& mShared;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Korvane::Quirvel
