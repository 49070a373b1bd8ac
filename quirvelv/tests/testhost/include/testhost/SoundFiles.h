// Sound files that the tests hand the plug-in as a user would.
#pragma once

#include <string>

namespace testhost {

// Writes a mono 16-bit WAV file of a 110 Hz sine at half scale. False when
// it cannot be written.
bool WriteSineWav(const std::string& path, double rate, int frames);

}  // namespace testhost
