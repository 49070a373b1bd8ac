#pragma once
// The per-block record that the controller prepares for the processors mixer:
// host facts it needs and the state of smooth preset transitions per slot.
#include <array>
#include <bitset>
#include <cstdint>

namespace Korvane::WrapperLib {

struct SlotTransitionState
{
    int32_t mHostKind = 0;
    bool mMultiCore = false;
    uint8_t mSwapOption = 0;
    uint32_t mTransitionMode = 0;
    // Per slot: 0 no transition, 1 a swap in progress, 2 its first stage over.
    std::array<int32_t, 3> mArmed{};
    // Per slot: an engine was installed in this block.
    std::array<uint8_t, 3> mInstalled{};
    // The fade of slot 0 ended in this block.
    uint8_t mTransitionDone = 0;
    // Cleared whenever a fade or a swap starts.
    int32_t mFadeRestartMarker = 0;
    std::array<int32_t, 3> mPhase{};
    std::array<bool, 3> mSlotActive{};
    std::array<bool, 3> mFadeRestart{};
    std::array<bool, 3> mSwapActive{};
    // Per slot: the fade of the slot's outgoing output (0 none, 1 fast,
    // 2 slow) and its current gain; the controller lowers the gain after
    // each block, the mixer applies it.
    std::array<int32_t, 3> mFadeMode{};
    std::array<float, 3> mGain{1.0f, 1.0f, 1.0f};
    float mFastFadeStep = 200.0f / 44100.0f;
    float mSlowFadeStep = 0.5f / 44100.0f;
    // The MIDI notes held on slot 0 (bit n for note n) and their number when
    // the last transition of mode 2 started: the notes the outgoing sound
    // still holds.
    std::bitset<128> mHeldNotes;
    int32_t mHeldNoteCount = 0;
    // The engine cache's "wait_for_async_load" setting, copied by the
    // controller at the start of every block: an engine that is still
    // loading in the background holds its slot's transition back.
    bool mWaitForAsyncLoad = false;
    // Per slot, written by the mixer each block: whether the slot's engine
    // could be reached and is not held back by a background load, and
    // whether it reports such a load.
    std::array<bool, 3> mReady{true, true, true};
    std::array<bool, 3> mLoading{};
};

} // namespace Korvane::WrapperLib
