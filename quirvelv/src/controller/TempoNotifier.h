#pragma once
// Watches a stepped tempo parameter and tells the application that hosts
// the plug-in its tempo: (step index + the range minimum) x 0.1, sent as
// application message 9 (kept for replay while no application listens).
#include <cstdint>
#include <functional>

#include "wrapperlib/actions/IParamAction.h"

namespace Korvane {

class TempoNotifier : public WrapperLib::IParamAction
{
public:
    static constexpr int32_t kTempoMessage = 9;
    using Sender = std::function<void(float tempo)>;

    // Registers for the parameter with the controller.
    TempoNotifier(WrapperLib::IActionController* controller, uint32_t tempoParamId, Sender send);
    ~TempoNotifier() override;

    uint32_t GetTempoParamId() const { return mTempoParamId; }
    // The tempo of a normalized value of the parameter.
    static float TempoOf(const WrapperLib::ParamDescriptor& descriptor, float value);

protected:
    void OnParamChanged(uint32_t id, const WrapperLib::ParamValue& value, int32_t source) override;
    const char* GetActionName() const override { return "TempoNotifier"; }

private:
    uint32_t mTempoParamId;
    Sender mSend;
};

} // namespace Korvane
