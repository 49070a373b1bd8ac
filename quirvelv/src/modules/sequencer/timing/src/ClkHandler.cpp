/*
 * Turns bare tick requests into the phases of a step (step begins, repeats, gate ends) and tells
 * the requester how many ticks to wait for the next one. The trigger goes out through the trigger
 * port; during that call the step data comes back through the step port and sets waitOut, which
 * the trigger then carries home. On and off times are worked out once per step and used up by its
 * later phases, with repeatCount marking the place.
 */
#include "seqtiming/ClkHandler.h"

namespace {

// Trigger types.
enum : std::uint8_t {
    kTickRequest = 0,
    kStart = 1,
    kReposition = 2,
    kStop = 3,
    kStepBegins = 4,
    kGateEnds = 5,
    kRepeatBegins = 6,
    kRepeatEnds = 7,
};

constexpr std::uint32_t kMinTicks = 3;  // shortest note and shortest gap

}  // namespace

// With two ratchets repeatReload is 3 and the requests become step begins (count 3 to 2), repeat
// ends, repeat begins (1), repeat ends, repeat begins (0) and gate ends, which reloads 3 for the
// next step.
void ClkHandler::Handle(seqtrig_data_t* trig)
{
    if (trig->type == kTickRequest) {
        if (repeatCount == 0) {
            trig->type = kGateEnds;
            repeatCount = repeatReload;
        } else if (repeatCount == repeatReload) {
            trig->type = kStepBegins;
        } else {
            if (repeatToggle == 1) {
                trig->type = kRepeatBegins;
                // Counted down before the trigger is forwarded, so the step handler sees 0 on the
                // last repeat and picks lastOn.
                --repeatCount;
            } else {
                trig->type = kRepeatEnds;
            }
            repeatToggle ^= 1u;
        }
    }
    // The arpeggiator and the cursor answer through the step port during
    // this call; the wait is then ready.
    TrigPort::Forward(trig);
    trig->wait = waitOut;
}

void ClkHandler::Handle(step_data_t* step)
{
    switch (step->type) {
    // The first step is timed here already, and timingReady makes its step-begins reuse the
    // result; a second computation would flip swingPhase twice for one step.
    case kStart:
        swingPhase = 1;
        timingReady = 1;
        ComputeStepTiming(step->gate, step->ratchets);
        break;
    case kReposition:
        timingReady = 1;
        ComputeStepTiming(step->gate, step->ratchets);
        break;
    case kStepBegins:
        if (timingReady == 1)
            timingReady = 0;
        else
            ComputeStepTiming(step->gate, step->ratchets);
        if (repeatCount == 1) {
            waitOut = lastOn;
            repeatCount = 0;
        } else {
            waitOut = subOn;
            --repeatCount;
        }
        break;
    case kGateEnds:
        waitOut = lastOff;
        break;
    case kRepeatBegins:
        waitOut = repeatCount == 0 ? lastOn : subOn;
        break;
    case kRepeatEnds:
        waitOut = subOff;
        break;
    default:
        break;
    }
    StepPort::Forward(step);
}

void ClkHandler::ComputeStepTiming(std::uint8_t gateIn, std::uint8_t ratchets) noexcept
{
    const std::uint32_t r = ratchets;

    std::uint32_t g = gateIn;
    if (r > 0 && g < 16)
        g = 16;
    if (g > 99)
        g = 99;

    // A new swing waits for the long step, so both steps of a pair use one value and add up to 2t:
    // t = 120 and swing 66 give 158 and 82 ticks.
    if (pendingSwing != 0 && swingPhase == 1) {
        swing = pendingSwing;
        pendingSwing = 0;
    }

    const std::uint32_t t = TicksPerStep(timeDiv);
    const std::uint32_t longStep = (2u * t * swing + 50u) / 100u;
    stepTicks = static_cast<std::uint16_t>(swingPhase == 1 ? longStep : 2u * t - longStep);
    swingPhase ^= 1u;

    repeatReload = static_cast<std::uint8_t>(r + 1);
    repeatCount = repeatReload;
    if (r > 0)
        repeatToggle = 0;

    const std::uint32_t st = stepTicks;
    // A step of no ticks (an unknown time division) gives no on time rather
    // than a wrapped one.
    const std::uint32_t stMinus1 = st > 0 ? st - 1u : 0u;
    std::uint32_t on = 0;
    std::uint32_t base = 0;
    std::uint32_t total = 0;
    if (r == 0) {
        on = (stMinus1 * g + 51u) / 100u;
        base = st;
        total = st;
    } else {
        // Division remainders end up in the last on time: 121 ticks, two ratchets and gate 50 give
        // two rounds of 20 on and 20 off, then 21 on and 20 off.
        const std::uint32_t sub = st / (r + 1u);
        on = stMinus1 * g / ((r + 1u) * 100u);
        std::uint16_t sOn = static_cast<std::uint16_t>(on);
        std::uint16_t sOff = static_cast<std::uint16_t>(sub - on);
        if (sOn < kMinTicks) {
            sOn = kMinTicks;
            sOff = static_cast<std::uint16_t>(sub - kMinTicks);
        }
        if (sOff < kMinTicks) {
            sOn = static_cast<std::uint16_t>(sOn + sOff - kMinTicks);
            sOff = kMinTicks;
        }
        subOn = sOn;
        subOff = sOff;
        base = sub;
        total = st - r * (static_cast<std::uint32_t>(subOn) + subOff);
    }

    // The minimum gap is taken out of the on time: 120 ticks at gate 99 without ratchets give 118
    // on and 2 off, corrected to 117 and 3.
    std::uint16_t lOff = static_cast<std::uint16_t>(base - on);
    if (on < kMinTicks)
        lOff = static_cast<std::uint16_t>(base - kMinTicks);
    if (lOff < kMinTicks)
        lOff = kMinTicks;
    std::uint16_t lOn = static_cast<std::uint16_t>(total - lOff);
    if (lOn < kMinTicks) {
        lOff = static_cast<std::uint16_t>(total - kMinTicks);
        lOn = kMinTicks;
    }
    if (lOff < kMinTicks) {
        lOn = static_cast<std::uint16_t>(lOn + lOff - kMinTicks);
        lOff = kMinTicks;
    }
    lastOn = lOn;
    lastOff = lOff;
}
