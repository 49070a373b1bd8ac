#pragma once
// Console attachment and debugger output.
//
// Linux decisions: a process started from a terminal already has its standard
// streams there and terminals understand the colour escape sequences, so
// AttachConsole does nothing and answers false (no console was attached or
// allocated); ReleaseConsole does nothing; DebugOutput (the debugger text
// channel) and SetUtf8Output (UTF-8 is the terminal's encoding) do nothing.
//
// A simulated console stands in for the Windows one where tests select it:
// while one is installed, AttachConsole answers as it says and every call is
// recorded in it.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Platform {

bool AttachConsole();
void ReleaseConsole();
void DebugOutput(std::string_view text);
void SetUtf8Output();

struct SimulatedConsole
{
    bool attachSucceeds = true;  // what AttachConsole answers
    int attaches = 0;            // AttachConsole calls
    int releases = 0;            // ReleaseConsole calls
    int utf8Switches = 0;        // SetUtf8Output calls
    std::vector<std::string> debugTexts;  // DebugOutput texts, in order
    std::mutex lock;             // the calls may come from any thread
};

// Installs `console` (not owned; null gives the Linux behaviour back).
void SetSimulatedConsole(SimulatedConsole* console);

} // namespace Korvane::Platform
