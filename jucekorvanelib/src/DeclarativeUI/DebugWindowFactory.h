#pragma once
// How the UI builder opens the developer's debug window: the debug tools
// install a factory once; without one, OpenDebugToolWindow logs and opens
// nothing.
#include <functional>
#include <memory>

namespace juce {
class DocumentWindow;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class ISmartComponentListener;
class UIBuilder;

struct DebugWindowParts
{
    std::unique_ptr<juce::DocumentWindow> window;
    // Made the listener of every component the builder built.
    ISmartComponentListener* controller = nullptr;
};

// `onClose` is what the window's close button must run: it unregisters the
// controller and deletes the window.
using DebugWindowFactory =
    std::function<DebugWindowParts(UIBuilder& builder, bool openWidgetEditor, std::function<void()> onClose)>;

void SetDebugWindowFactory(DebugWindowFactory factory);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
