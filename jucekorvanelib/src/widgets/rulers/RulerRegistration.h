#pragma once
// The rulers' elements for the UI builder: "zoomruler" (the zoom and scroll
// control over a normalized range), "timeruler" (the zoomable time axis) and
// "syncedtimeruler" (its bars-and-steps variants).
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterRulerElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
