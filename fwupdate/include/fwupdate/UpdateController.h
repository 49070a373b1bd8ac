#pragma once
// The firmware update controller of a plug-in instance as the editor sees
// it: its step and mode, and the view it reports to
// (FirmwareUpdateController is the one implementation).
#include <cstdint>
#include <string>

namespace Korvane::Brindle {

class IUpdateController
{
public:
    // What the update controller shows through the editor, in the order it
    // declares them.
    class IView
    {
    public:
        virtual ~IView() = default;
        virtual void ShowIdle() = 0;
        virtual void ShowUpdateInOtherInstance() = 0;
        virtual void ShowUpdateFailed(const std::string& failure) = 0;
        virtual void ClearView() = 0;
        virtual void SetCloseOnClick(bool closeOnClick) = 0;
        virtual void SetProgress(double value, bool flag) = 0;
        virtual void ShowProgress(double value, const std::string& stepText) = 0;
        virtual void ShowLatestVersion(const std::string& version) = 0;
        virtual std::string GetStateText(int32_t step) = 0;
        virtual void ResetMessage() = 0;
        // The controller goes before its view: the view must not call it
        // afterwards.
        virtual void OnControllerGone() {}
    };

    // Modes: no update, an update of this instance runs, an update runs in
    // another instance.
    static constexpr int32_t kModeIdle = 0;
    static constexpr int32_t kModeUpdating = 1;
    static constexpr int32_t kModeOtherInstance = 2;
    // Step 0 is idle.
    static constexpr int32_t kStepIdle = 0;

    virtual ~IUpdateController() = default;
    virtual int32_t GetStep() const = 0;
    virtual int32_t GetMode() const = 0;
    // The view the controller reports to (null: none).
    virtual void SetView(IView* view) = 0;
    virtual IView* GetView() const = 0;
};

} // namespace Korvane::Brindle
