#pragma once
// Logging start and release shared by all plug-in instances of the process.
namespace Korvane {

// Counts one more instance; the first applies "log.conf". True for the first.
bool InitLogOnce();
// Counts one instance less; the last destroys the logger.
void ReleaseLog();
// The instances counted now.
int GetLogStartCount();

} // namespace Korvane
