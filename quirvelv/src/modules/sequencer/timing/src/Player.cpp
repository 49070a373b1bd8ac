/*
 * Turns transport events into settings of one tick timer channel and into triggers for the step
 * chain. Handle maps the event type to a command, carries it out and reports the new playState.
 * While the channel is enabled, OnTick keeps the cycle going: it sends a tick request, the
 * receiver writes type and wait into that same trigger, and the wait sets the next compare value.
 * Without a timer the triggers are still sent.
 */
#include "seqtiming/Player.h"

namespace {

// Commands of the transport.
enum : std::uint8_t {
    kCmdStop = 0,
    kCmdStart = 1,
    kCmdPause = 2,
    kCmdResume = 3,
    kCmdStart2 = 4,
    kCmdRestart = 5,
    kCmdWaitPosition = 6,
    kCmdNone = 255,
};

// Trigger types the player pushes.
enum : std::uint8_t { kTrigTickRequest = 0, kTrigStart = 1, kTrigStop = 3, kTrigStepBegins = 4 };

}  // namespace

void Player::Push(std::uint8_t type)
{
    trigger = seqtrig_data_t{0, 0, 0, 0, 0, 0, 0};
    trigger.type = type;
    TrigPort::Forward(&trigger);
}

// Sources 0 and 5 are exempt from ignoreExternal. Types without a command leave playState
// untouched and notify nobody.
void Player::Handle(sync_trig_data_t* event)
{
    const std::uint8_t type = event->type;

    // Transport from outside may be switched off; stops and pauses still pass.
    if (ignoreExternal == 1 && event->source != 0 && event->source != 5 && type != 0 && type != 5 && type != 15)
        return;

    std::uint8_t cmd = kCmdNone;
    switch (type) {
    case 0:
    case 15:
        cmd = kCmdStop;
        break;
    case 1:
        cmd = kCmdStart;
        break;
    case 2:
    case 14:
        cmd = kCmdResume;
        break;
    case 3:
        // Parked until the sequence is re-positioned and the channel re-armed.
        if (timer != nullptr)
            timer->SetCompare(channel, 65535);
        pausedCount = 1;
        pausedCompare = 65535;
        cmd = kCmdWaitPosition;
        break;
    case 4:
        cmd = kCmdRestart;
        break;
    case 5:
        cmd = kCmdPause;
        break;
    case 6:
        cmd = kCmdStart2;
        break;
    default:
        return;
    }

    std::uint8_t state = cmd;
    switch (cmd) {
    case kCmdStop:
        if (timer != nullptr)
            timer->DisableChannel(channel);
        Push(kTrigStop);
        running = 0;
        break;
    case kCmdStart:
    case kCmdStart2:
        // Sent before the channel is armed, so the receiver can time the first step before the
        // first tick request.
        Push(kTrigStart);
        if (timer != nullptr) {
            timer->SetCompare(channel, 1);
            timer->EnableChannel(channel);
        }
        running = 1;
        break;
    case kCmdPause:
        // Only a running player saves its place, so a second pause cannot overwrite the count and
        // compare value of the first.
        if (running == 1) {
            if (timer != nullptr)
                timer->DisableChannel(channel);
            Push(kTrigStop);
            if (timer != nullptr) {
                pausedCount = timer->GetCount();
                pausedCompare = timer->GetCompare(channel);
            }
            running = 0;
        }
        break;
    case kCmdResume:
        if (timer != nullptr) {
            // Restores the distance that was left at the pause: paused at count 100 with compare
            // 130 and resumed at count 5000, the next tick request comes at 5030.
            timer->SetCompare(channel, static_cast<std::uint16_t>(pausedCompare - pausedCount + timer->GetCount()));
            timer->EnableChannel(channel);
        }
        running = 1;
        state = kPlaying;
        break;
    case kCmdRestart:
        if (timer != nullptr) {
            timer->SetCompare(channel, static_cast<std::uint16_t>(timer->GetCount() - 1));
            timer->EnableChannel(channel);
        }
        running = 1;
        state = kPlaying;
        break;
    default:  // waiting for a position: nothing more
        break;
    }

    playState = state;
    if (notify)
        notify(playState);
}

void Player::OnTick(std::uint16_t c)
{
    trigger = seqtrig_data_t{0, 0, 0, 0, 0, 0, 0};
    trigger.type = kTrigTickRequest;
    TrigPort::Forward(&trigger);
    // The wait counts from c, the count of the match itself. Of the types the receiver may have
    // written, only step begins moves stepStartCount; gate ends and repeats leave it.
    if (timer != nullptr)
        timer->SetCompare(channel, static_cast<std::uint16_t>(c + trigger.wait));
    if (trigger.type == kTrigStepBegins)
        stepStartCount = c;
}
