#pragma once
// The per-block record that the controller prepares for the processors mixer:
// host facts it needs and the state of smooth preset transitions per slot.
//
// A smooth transition of a slot moves its running processor into the slot's
// outgoing entry and puts the prepared one in its place. The slot's state
// then goes 1 (the incoming processor is loading: it takes parameters only,
// the outgoing one plays on with events) and 2 (both run: the outgoing one
// takes note-offs only and is faded out), and back to 0 when the outgoing
// processor's fade reaches gain 0.
#include <array>
#include <bitset>
#include <cstdint>

namespace Korvane::WrapperLib {

struct SlotTransitionState
{
    // 0 none, 1 "switch_at_first_note", 2 "play_both" (the controller
    // resolves the automatic setting before the block).
    uint32_t mTransitionKind = 0;
    // Per slot: 0 steady, 1 the incoming processor is loading, 2 crossfading.
    std::array<int32_t, 3> mSlotState{};
    // Per slot: an engine was installed in this block.
    std::array<uint8_t, 3> mInstalled{};
    // The fade of slot 0 ended in this block.
    uint8_t mTransitionDone = 0;
    // Per slot: the fade of the slot's outgoing output (0 none, 1 fast,
    // 2 slow) and its current gain; the controller lowers the gain after
    // each block, the mixer applies it.
    std::array<int32_t, 3> mFadeMode{};
    std::array<float, 3> mGain{1.0f, 1.0f, 1.0f};
    // Gain decrease per sample: a 5 ms fade and a 2 s fade.
    float mFastFadeStep = 200.0f / 44100.0f;
    float mSlowFadeStep = 0.5f / 44100.0f;
    bool mMultiCore = false;
    // Set by the mixer when the first note reached an incoming processor of
    // a "play_both" transition: every slot in state 1 goes to state 2 at the
    // end of the block.
    bool mPromote = false;
    // The engine cache's "wait_for_async_load" setting (the processors
    // manager's option flag beside its engine-swap setting), copied by the
    // controller at the start of every block: an engine that is still
    // loading in the background holds its slot's transition back.
    bool mWaitForAsyncLoad = false;
    // Per slot, written by the mixer each block: whether the slot's engine
    // could be reached and is not held back by a background load, and
    // whether it reports such a load.
    std::array<bool, 3> mReady{true, true, true};
    std::array<bool, 3> mLoading{};
    // The MIDI notes (bit n for note n) that the outgoing processor still
    // holds, and their number: copied from slot 0's held notes when a
    // "play_both" transition starts, cleared note by note as their note-offs
    // reach the outgoing processor.
    std::bitset<128> mHeldNotes;
    int32_t mHeldNoteCount = 0;
    // 1 when a parameter that triggers a transition reached a processor;
    // cleared when a fade starts.
    int32_t mTrigger = 0;
    // The controller's host kind.
    int32_t mHostKind = 0;
};

} // namespace Korvane::WrapperLib
