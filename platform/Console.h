#pragma once
// Console attachment and debugger output.
//
// Linux decisions: a process started from a terminal already has its standard
// streams there and terminals understand the colour escape sequences, so
// AttachConsole does nothing and answers false (no console was attached or
// allocated); ReleaseConsole does nothing; DebugOutput (the debugger text
// channel) and SetUtf8Output (UTF-8 is the terminal's encoding) do nothing.
#include <string_view>

namespace Korvane::Platform {

bool AttachConsole();
void ReleaseConsole();
void DebugOutput(std::string_view text);
void SetUtf8Output();

} // namespace Korvane::Platform
