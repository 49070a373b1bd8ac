#include "seqtiming/SyncMidi.h"

void SyncMidiOut::Handle(sync_trig_data_t* event)
{
    if ((event->flags & 0x02) == 0 || !midiOut)
        return;
    switch (event->type) {
    case 0:
    case 5:
        midiOut(kMidiStop, 0, 0);
        break;
    case 1:
    case 6:
        midiOut(kMidiStart, 0, 0);
        break;
    case 2:
    case 4:
    case 14:
        midiOut(kMidiContinue, 0, 0);
        break;
    case 3:
        // Song Position Pointer: two 7-bit data bytes, least significant
        // first. Positions of 16,384 sixteenths and more cannot be sent; both
        // bytes are masked so no data byte ever carries a status bit.
        midiOut(kMidiSongPosition, static_cast<std::uint8_t>(event->songPos & 0x7F),
                static_cast<std::uint8_t>((event->songPos >> 7) & 0x7F));
        break;
    case 7:
        midiOut(kMidiClock, 0, 0);
        break;
    default:
        break;
    }
}
