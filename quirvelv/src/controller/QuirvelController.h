#pragma once
// The product's controller: one per plug-in instance.
#include <cstdint>

#include "HwVstController.h"

namespace Korvane::Quirvel {

class QuirvelController : public HwVstTools::HwVstController
{
public:
    // The two models of the unit: keepalive off, parameter sync on, no
    // network discovery.
    QuirvelController();

    // Binds the unit's parameter ids to the plug-in's by name and looks up
    // the parameters whose changes the product watches.
    void InitSwFwParamIds() override;

    uint32_t osc1TypeParamId = 0xFFFFFFFFu;
    uint32_t osc1WavetablePathParamId = 0xFFFFFFFFu;
    uint32_t osc1SamplePathParamId = 0xFFFFFFFFu;
    uint32_t audioFileNameParamId = 0xFFFFFFFFu;

private:
    class WatchedParams : public WrapperLib::IParamListener
    {
    public:
        void ParamChangedNotification(uint32_t, const WrapperLib::ParamValue&, int32_t) override {}
    };
    WatchedParams mWatchedParams;
};

} // namespace Korvane::Quirvel
