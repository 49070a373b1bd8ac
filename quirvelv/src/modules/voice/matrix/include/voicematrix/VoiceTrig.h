#pragma once
// The trigger record of one voice layer (the note path's voice_trig_t) and
// its trigger kinds. Twelve records: slot s = 6 x layer + voice.

#include "notepath/VoiceTrig.h"
