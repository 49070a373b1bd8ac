#pragma once
// The per-block record that the controller prepares for the processors mixer:
// host facts it needs and the state of smooth preset transitions per slot.
#include <array>
#include <cstdint>

namespace Korvane::WrapperLib {

struct SlotTransitionState
{
    int32_t mHostKind = 0;
    bool mMultiCore = false;
    uint8_t mSwapOption = 0;
    uint32_t mTransitionMode = 0;
    std::array<bool, 3> mArmed{};
    std::array<int32_t, 3> mPhase{};
    std::array<bool, 3> mSlotActive{};
    std::array<bool, 3> mFadeRestart{};
    std::array<bool, 3> mSwapActive{};
    float mFastFadeStep = 200.0f / 44100.0f;
    float mSlowFadeStep = 0.5f / 44100.0f;
};

} // namespace Korvane::WrapperLib
