#pragma once
// The audio thread's side of engine swaps and slot fades, once per host
// block: requested swaps start at a block boundary (the prepared engine
// becomes current, the running one goes into the outgoing entry, where the
// mixer plays it on until its fade ends the transition), fade requests turn
// into fades, and fades advance by the block's length until the slot or its
// outgoing sound is silent. Nothing here locks, waits or allocates.
//
// `Engines` gives the per-slot engine entries of the processors manager:
//   void ExchangeStandbyActive(uint32_t slot);
//   void ExchangeActiveRetired(uint32_t slot);
//   bool TryTakeInstallLock(uint32_t slot, bool& alreadyOwn); // audio side
//   void ReleaseInstallLock(uint32_t slot);
//   void MarkParamsPending(uint32_t slot);  // left alone until set up
//   bool HasStandbyEngine(uint32_t slot) const; // an engine to go back to
//   void NotifyActivation(bool activeEngine); // slot 0's active / retired engine
//   void SlotInstalled(uint32_t slot);  // the running engine was retired
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "wrapperlib/KorvaneProcessor/SlotTransitionState.h"
#include "wrapperlib/Params/ISlot.h"

namespace Korvane::WrapperLib::EngineTransitions {

// Fade states and swap states of a slot.
enum FadeState : int32_t { kPlaying = 0, kFadeRequested = 1, kFading = 2, kFadedOut = 3 };
enum SwapState : int32_t { kSwapIdle = 0, kSwapRequested = 1, kSwapping = 2, kSwapDone = 3 };

// Per-sample gain steps: a 5 ms fade and a 2 s fade.
inline float FastFadeStep(float sampleRate) { return 200.0f / sampleRate; }
inline float SlowFadeStep(float sampleRate) { return 0.5f / sampleRate; }

template <typename Engines>
void InstallSlot(SlotInfo& info, uint32_t p, SlotTransitionState& state, Engines& engines)
{
    bool own = false;
    if (engines.TryTakeInstallLock(p, own))
    {
        engines.ExchangeActiveRetired(p);
        engines.MarkParamsPending(p);
        info.mPreviousInstrumentId = info.mCurrentInstrumentId;
        if (!own)
            engines.ReleaseInstallLock(p);
        state.mInstalled[p] = 1;
        engines.SlotInstalled(p);
    }
    engines.ExchangeStandbyActive(p);
    info.mCurrentInstrumentId = info.mNextInstrumentId;
}

// Starts the swaps the message thread requested. `setting` is the engine-swap
// setting (0 none, 1 and 2 transition modes, 3 chosen per swap). True when a
// swap was requested: the engines are swapping from this block on.
template <typename Engines>
bool StartRequestedSwaps(SlotInfo* const* slots, uint32_t n, SlotTransitionState& state, uint32_t setting,
                         Engines& engines)
{
    if (setting == 0)
    {
        state.mTransitionKind = 0;
        return false;
    }
    if (setting != 3)
        state.mTransitionKind = setting;
    state.mInstalled = {};
    bool requested = false;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (slots[i]->mSwapState.load() != kSwapRequested)
            continue;
        requested = true;
        state.mTrigger = 0;
        // A slot whose crossfade runs already: its outgoing sound fades out
        // fast first, and the request waits for the end of that fade.
        for (uint32_t k = 0; k < n; ++k)
        {
            if (state.mSlotState[k] != 2)
                continue;
            if (state.mFadeMode[k] != 1)
            {
                slots[k]->mFadeState.exchange(kFading);
                if (state.mFadeMode[k] == 0)
                    state.mGain[k] = 1.0f;
                state.mFadeMode[k] = 1;
            }
            return requested;
        }
        for (uint32_t j = 0; j < n; ++j)
        {
            if (i == 0 ? slots[j]->mSwapState.load() != kSwapRequested : j != i)
                continue;
            if (state.mSlotState[j] != 0)
            {
                engines.ExchangeStandbyActive(j);
                slots[j]->mCurrentInstrumentId = slots[j]->mNextInstrumentId;
            }
            else
            {
                InstallSlot(*slots[j], j, state, engines);
            }
        }
        if (setting == 3)
        {
            uint32_t previous = 0, current = 0;
            for (uint32_t j = 0; j < n; ++j)
            {
                previous += slots[j]->mPreviousInstrumentId != 0 ? 1u : 0u;
                current += slots[j]->mCurrentInstrumentId != 0 ? 1u : 0u;
            }
            state.mTransitionKind = previous > 2 || current > 2 ? 1u : 2u;
        }
        for (uint32_t j = 0; j < n; ++j)
        {
            if (i == 0 || j == i)
            {
                slots[j]->mSwapState.exchange(kSwapping);
                state.mSlotState[j] = 1;
            }
        }
    }
    return requested;
}

// Fade requests become fades. A slot in a transition plays its outgoing
// engine beside the current one: a request (or `hurry`, the message thread
// wanting the slot for the next preset) first fades the outgoing sound out
// quickly, which ends the transition; the request is taken once the slot
// plays one engine again. A request while the swap is in its first stage,
// with the engine it replaced back in the standby entry, takes the swap
// back instead (slot 0's takes back every slot's): that engine plays on,
// and the request needs no fade. Without an engine in the standby entry
// nothing is exchanged: the slot never goes without an engine.
template <typename Engines>
void AdvanceFadeRequests(SlotInfo* const* slots, uint32_t n, SlotTransitionState& state, Engines& engines,
                         bool hurry = false)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        if (state.mTransitionKind != 0 && state.mSlotState[i] == 1 &&
            slots[i]->mFadeState.load() == kFadeRequested && engines.HasStandbyEngine(i))
        {
            for (uint32_t j = 0; j < n; ++j)
            {
                if (j != i && (i != 0 || !engines.HasStandbyEngine(j)))
                    continue;
                slots[j]->mFadeState.exchange(kPlaying);
                engines.ExchangeStandbyActive(j);
            }
            continue;
        }
        if (state.mSlotState[i] != 0)
        {
            if (hurry || slots[i]->mFadeState.load() == kFadeRequested)
            {
                if (state.mFadeMode[i] == 0)
                    state.mGain[i] = 1.0f;
                state.mFadeMode[i] = 1;
            }
            continue;
        }
        // A request only: a slot the message thread lets play again meanwhile plays.
        int32_t requested = kFadeRequested;
        slots[i]->mFadeState.compare_exchange_strong(requested, kFading);
        const int32_t fade = slots[i]->mFadeState.load();
        if (fade == kFading && state.mFadeMode[i] == 0)
        {
            state.mGain[i] = 1.0f;
            state.mFadeMode[i] = 1;
        }
        else if (fade == kPlaying)
        {
            state.mFadeMode[i] = 0;
        }
    }
}

// After the mixer: every fade's gain drops by the block's length. The fade
// of an outgoing sound that reaches 0 ends its slot's transition (slot 0's
// ends them all): the old engine waits in the outgoing entry to be retired.
template <typename Engines>
void AdvanceFades(SlotInfo* const* slots, uint32_t n, SlotTransitionState& state, int32_t frames, Engines& engines)
{
    state.mTransitionDone = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const bool transition = state.mSlotState[i] != 0;
        if (!transition)
        {
            // A fade asked for while this block ran goes on from the gain the
            // mixer used. A slot let play again meanwhile (the loader is done)
            // stays playing: the next block starts at full gain.
            int32_t requested = kFadeRequested;
            if (state.mFadeMode[i] != 0)
                slots[i]->mFadeState.compare_exchange_strong(requested, kFading);
            if (slots[i]->mFadeState.load() != kFading)
                continue;
        }
        else if (state.mFadeMode[i] == 0)
        {
            continue;
        }
        const float step = state.mFadeMode[i] == 1 ? state.mFastFadeStep : state.mSlowFadeStep;
        state.mGain[i] = std::max(0.0f, state.mGain[i] - static_cast<float>(frames) * step);
        if (state.mGain[i] > 0.0f)
            continue;
        if (!transition)
        {
            // A faded-out slot stays silent (its fade mode and zero gain
            // stay) until the loader lets it play again.
            slots[i]->mFadeState.exchange(kFadedOut);
            continue;
        }
        // The outgoing sound is gone; the slot plays its current engine
        // from the next block on.
        auto end = [&state](uint32_t j) {
            state.mSlotState[j] = 0;
            state.mFadeMode[j] = 0;
            state.mGain[j] = 1.0f;
        };
        if (i == 0)
        {
            const int32_t s0 = slots[0]->mSwapState.load();
            engines.NotifyActivation(true);
            engines.NotifyActivation(false);
            state.mTransitionDone = 1;
            state.mHeldNotes.reset();
            state.mHeldNoteCount = 0;
            // Only a swap in progress is done: a request that the message
            // thread makes meanwhile stays for the next block.
            for (uint32_t j = 0; j < n; ++j)
            {
                end(j);
                int32_t swapping = kSwapping;
                if (s0 != kSwapRequested)
                    slots[j]->mSwapState.compare_exchange_strong(swapping, kSwapDone);
            }
        }
        else
        {
            end(i);
            int32_t swapping = kSwapping;
            if (slots[0]->mSwapState.load() != kSwapRequested)
                slots[i]->mSwapState.compare_exchange_strong(swapping, kSwapDone);
        }
    }
}

// Deactivation: every slot stops fading and its swap counts as done.
inline void Deactivate(SlotInfo* const* slots, uint32_t n, SlotTransitionState& state)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        state.mSlotState[i] = 0;
        state.mFadeMode[i] = 0;
        state.mGain[i] = 1.0f;
        slots[i]->mFadeState.exchange(kPlaying);
        slots[i]->mSwapState.exchange(kSwapDone);
    }
}

} // namespace Korvane::WrapperLib::EngineTransitions
