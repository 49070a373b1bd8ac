/*
 * Answers the update panel from public fields that a test sets directly, and keeps a record of
 * what the panel asks for. RunUpdate hands each request to the test's hook, while the installation
 * steps merely write 0 to their result. Nothing here changes the step, the mode or the failure
 * flag, so a test sets them before it calls the panel and resets them itself.
 */
#pragma once
// An update controller that does nothing: the step and mode a test sets, and
// the view the panel hands it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/UpdateComponent.h"

namespace Korvane::Quirvel::TestSupport {

class FakeUpdateController : public Brindle::IUpdateController
{
public:
    FakeUpdateController() : IUpdateController(nullptr) {}
    int32_t GetStep() const override { return step; }
    int32_t GetMode() const override { return mode; }
    bool HasFailed() const override { return failed; }
    FwUpdate::Result& RunUpdate(FwUpdate::Result& out, const Brindle::UpdateType& type,
                                std::optional<std::string> file) override
    {
        // Set before the hook runs, so a hook that throws leaves 0 here while its exception goes
        // on to the caller. An empty hook is skipped, since calling an empty std::function throws.
        out = 0;
        if (onRunUpdate)
            onRunUpdate(type, file);
        return out;
    }
    void SetUpdateState(Brindle::UpdateState state) override { states.push_back(state); }
    void ResetTarget() override {}
    bool EnterUpdateMode() override { return false; }
    bool ProbeTargetInterface() override { return false; }
    void RefreshDeviceVersion() override { ++deviceRefreshes; }
    void Setup(FwUpdate::Result& out) override { out = 0; }
    void BuildPackage(FwUpdate::Result& out) override { out = 0; }
    void PrepareInstall(FwUpdate::Result& out) override { out = 0; }
    void Install(FwUpdate::Result& out) override { out = 0; }
    void WaitForReconnection(FwUpdate::Result& out, int32_t) override { out = 0; }
    FwUpdate::Result& Finalize(FwUpdate::Result& out) override { return out = 0; }
    void ConnectionChanged(const Pansync::ConnectionInfo&, bool) override {}
    void OnProgression(int32_t, uint64_t, const FwUpdate::ProgressionPackage*, uint64_t, float, float) override {}
    void SetView(IView* v) override { view = v; }
    IView* GetView() const override { return view; }
    int32_t step = 0;
    int32_t mode = 0;
    bool failed = false;
    // Not owned: the fake only stores and returns the pointer.
    IView* view = nullptr;
    int deviceRefreshes = 0;
    // Called on the update's thread for each update asked for.
    std::function<void(Brindle::UpdateType, const std::optional<std::string>&)> onRunUpdate;
    std::vector<Brindle::UpdateState> states;
};

}  // namespace Korvane::Quirvel::TestSupport
