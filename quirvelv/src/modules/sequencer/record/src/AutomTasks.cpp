#include "seqrecord/AutomTasks.h"

#include <algorithm>

#include "seqrecord/StepNotes.h"
#include "seqtiming/ClkHandler.h"

// ---------------------------------------------------------------------------
// AutomBase

std::int16_t AutomBase::LaneValueOf(int lane, const autom_t& a) const noexcept
{
    switch (valueMode) {
    case 1:
        return a.values[lane];
    case 0:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(a.values[lane]) + setValues[lane]);
    default:
        return 0;
    }
}

void AutomBase::SendOut(int lane, std::int16_t value) const
{
    if (outputEnabled == 0 || destinations[lane] == 0)
        return;
    output(autom_out_t{destinations[lane], value, static_cast<std::uint8_t>(lane)});
}

// ---------------------------------------------------------------------------
// AutomPlayer

void AutomPlayer::Handle(step_data_t* r)
{
    if (r == nullptr)
        return;
    switch (r->type) {
    case 1:  // start
    case 2:  // re-position
        for (int i = 0; i < kLanes; ++i) {
            if (((touched >> i) & 1u) || destinations[i] == 0)
                continue;
            if (LaneHasValue(i, r->autom)) {
                if (Glides(i))
                    immediateSend = static_cast<std::uint8_t>(immediateSend | (1u << i));
                laneValues[i] = LaneValueOf(i, r->autom);
                startValues[i] = laneValues[i];
                stepSend[i] = 1;
            } else {
                stepSend[i] = 0;
            }
        }
        break;
    case 3:  // stop
        SendZeros();
        break;
    case 4:  // step begins
        for (int i = 0; i < kLanes; ++i) {
            if (((touched >> i) & 1u) || destinations[i] == 0)
                continue;
            const bool glides = Glides(i);
            // A gliding lane heads for the next step's value, a jumping lane
            // takes this step's.
            const autom_t& a = glides ? r->nextAutom : r->autom;
            if (LaneHasValue(i, a)) {
                if (glides)
                    stepStartPosition = songPosition ? songPosition() : 0u;
                startValues[i] = laneValues[i];
                laneValues[i] = LaneValueOf(i, a);
                stepSend[i] = 1;
            } else {
                if (stepSend[i] != 0)
                    lateSend = static_cast<std::uint8_t>(lateSend | (1u << i));
                stepSend[i] = 0;
            }
        }
        break;
    default:
        break;
    }
}

void AutomPlayer::SendZeros()
{
    for (int i = 0; i < kLanes; ++i)
        SendOut(i, 0);
    stepStartPosition = 0;
}

void AutomPlayer::Flush()
{
    for (int i = 0; i < kLanes; ++i) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
        bool send = false;
        if (immediateSend & bit) {
            immediateSend = static_cast<std::uint8_t>(immediateSend & ~bit);
            send = true;
        }
        if (stepSend[i] != 0 && !Glides(i)) {
            stepSend[i] = 0;
            send = true;
        }
        if (lateSend & bit) {
            lateSend = static_cast<std::uint8_t>(lateSend & ~bit);
            send = true;
        }
        if (send)
            SendOut(i, laneValues[i]);
    }
}

void AutomPlayer::RunGlide(std::uint32_t ticksPerStep)
{
    if (ticksPerStep == 0)
        return;
    const std::uint32_t now = clock ? clock() : 0u;
    if (glideStarted_ && now - lastGlideTime < kGlideInterval)
        return;
    const std::uint32_t position = songPosition ? songPosition() : 0u;
    const std::int64_t p = static_cast<std::int32_t>(position - stepStartPosition);
    if (glideStarted_ && static_cast<std::uint32_t>(p) == lastGlidePosition)
        return;
    glideStarted_ = true;
    lastGlideTime = now;
    lastGlidePosition = static_cast<std::uint32_t>(p);
    for (int i = 0; i < kLanes; ++i) {
        if (!Glides(i) || ((touched >> i) & 1u) || stepSend[i] == 0 || destinations[i] == 0)
            continue;
        const std::int64_t start = startValues[i];
        const std::int64_t target = laneValues[i];
        std::int64_t v = start + (target - start) * p / static_cast<std::int64_t>(ticksPerStep);
        v = std::clamp<std::int64_t>(v, -limit, limit);
        SendOut(i, static_cast<std::int16_t>(v));
    }
}

// ---------------------------------------------------------------------------
// AutomRecorder

void AutomRecorder::Handle(seqtrig_data_t* t)
{
    if (t == nullptr)
        return;
    currentStep = t->step;
    currentCycle = t->cycle;
}

void AutomRecorder::ReloadLanes()
{
    // Step 255 (no step) and steps beyond the model keep their lane values.
    const bool inModel = automModel != nullptr && currentStep < kSeqSteps;
    autom_t a{};
    if (inModel) {
        if (const autom_t* p = automModel->Get(AutomIdx(currentStep)))
            a = *p;
    }
    for (int i = 0; i < kLanes; ++i) {
        startValues[i] = static_cast<std::int16_t>(savedValues[i]);
        if (inModel && (valueMode == 0 || valueMode == 1))
            laneValues[i] = LaneValueOf(i, a);
    }
}

void AutomRecorder::Reset()
{
    ReloadLanes();
    touched = 0;
}

void AutomRecorder::RunPass()
{
    const std::uint32_t now = clock ? clock() : 0u;
    if (valueMode == 0 && touched != 0 && now - lastWriteTime > kWriteHold)
        touched = 0;
    if (currentStep != passStartStep || currentCycle == passStartCycle)
        return;
    // One full pass is done.
    recorderEvent(PackEvent(1, -1));
    ReloadLanes();
    const std::uint8_t changed = static_cast<std::uint8_t>(changedLanes[0] | changedLanes[1]);
    for (int i = 0; i < kLanes; ++i)
        if ((changed >> i) & 1u)
            recorderEvent(PackEvent(1, static_cast<std::int8_t>(i)));
    changedLanes[0] = 0;
    changedLanes[1] = 0;
    touched = 0;
    passStartStep = 255;
}

// ---------------------------------------------------------------------------
// Updater

void Updater::Handle(sync_trig_data_t* e)
{
    if (e == nullptr)
        return;
    if (e->type != 2 && e->type != 3 && e->type != 4 && e->type != 14)
        return;
    updater_request_t request;
    positionQuery(&request);
    if (e->position != 0)
        request.position = e->position;
    request.kind = kReposition;
    Reposition(request);
    if (e->type == 14)
        pendingStep = -1;  // the commit makes the last step current: the next to begin is step 0
}

void Updater::Reposition(const updater_request_t& r)
{
    std::uint32_t length = r.length;
    std::uint32_t timeDiv = r.timeDiv;
    if ((pendingMarks & kMarkLength) && !(r.kind & kMarkLength))
        length = pendingLength;
    if ((pendingMarks & kMarkTimeDiv) && !(r.kind & kMarkTimeDiv))
        timeDiv = pendingTimeDiv;
    const std::uint32_t t = ClkHandler::TicksPerStep(timeDiv);
    // Without a valid time division or length there is no step to find.
    if (t == 0 || length == 0 || length > kSeqSteps)
        return;
    pendingLength = static_cast<std::uint8_t>(length);
    pendingTimeDiv = static_cast<std::uint8_t>(timeDiv);

    const std::uint32_t c = tickTimer != nullptr ? tickTimer->GetCount() : 0u;
    const std::uint32_t pair = 2 * t;                       // swing works on pairs of steps
    const std::uint32_t f = r.position % pair;               // place within the pair
    const std::uint32_t swing = static_cast<std::uint8_t>(r.swing - 50) + 50u;
    const std::uint32_t g = static_cast<std::uint16_t>(swing * pair / 100);  // first step of the pair
    const std::uint32_t q = f / g;
    pendingSwingPhase = q != 0 ? 1 : 0;
    const std::uint32_t h = q == 0 ? g - f - 1 : pair - f - 1;  // ticks left in the step, less one
    std::int32_t s = static_cast<std::int32_t>(2 * (((r.position + h) % (length * pair)) / pair));
    if (q != 0)
        s += 1;
    pendingStep = static_cast<std::int8_t>(s % static_cast<std::int32_t>(length));
    pendingMarks = static_cast<std::uint8_t>(pendingMarks | r.kind);
    if (tickTimer != nullptr) {
        tickTimer->SetCompare(commitChannel, static_cast<std::uint16_t>(c + h + 1));
        tickTimer->EnableChannel(commitChannel);
    }
}
