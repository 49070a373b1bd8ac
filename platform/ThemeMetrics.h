#pragma once
// Metrics of the desktop's window theme that the editor subtracts from a
// display's usable height: the padded window border and the caption button
// height.
//
// Linux decisions: the host embeds the editor in its own window and the
// window manager's decorations are not known to the plug-in, so both metrics
// are 0.
namespace Korvane::Platform {

struct ThemeMetrics
{
    int paddedBorder = 0;
    int captionHeight = 0;
};

ThemeMetrics GetThemeMetrics();

} // namespace Korvane::Platform
