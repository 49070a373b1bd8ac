/*
 * Reports both theme metrics as zero, through the struct's default values.
 */
#include "platform/ThemeMetrics.h"

namespace Korvane::Platform {

ThemeMetrics GetThemeMetrics()
{
    return {};
}

} // namespace Korvane::Platform
