#pragma once
// Installs the images of the DFU method: the unit enters DFU mode when the
// frame asks for it, the USB layer's device manager downloads the image, and
// the transfer state, polled every 25 ms, drives the progress.
#include <cstdint>

#include "fwupdate/Updater.h"

namespace Korvane::FwUpdate {

class DFUUpdater : public IUpdater
{
public:
    static constexpr int32_t kPollMs = 25;
    static constexpr int32_t kStallLimitMs = 30000;

    DFUUpdater(uint16_t productId, Progression* progression);

    Result UpdateFW(UpdateParameters* parameters) override;
    uint8_t GetDfuStatus() override { return mLastDfuStatus; }

    // How long the unit may stay in one state other than "In Progress".
    void SetStallLimitMs(int32_t ms) { mStallLimitMs = ms; }

private:
    uint8_t mLastDfuStatus = 0xFF;
    int32_t mStallLimitMs = kStallLimitMs;
};

} // namespace Korvane::FwUpdate
