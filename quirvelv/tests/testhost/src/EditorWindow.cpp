#include "testhost/EditorWindow.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace testhost {

namespace {

// The host's window takes the size of the editor inside it, as a DAW's
// plug-in window does when the plug-in asks its frame for another size.
class HostWindow : public juce::Component {
public:
    HostWindow() : juce::Component("Editor host") {}
    void childBoundsChanged(juce::Component* child) override
    {
        if (child != nullptr && (child->getWidth() != getWidth() || child->getHeight() != getHeight()))
            setSize(std::max(1, child->getWidth()), std::max(1, child->getHeight()));
    }
};

}  // namespace

EditorWindow::EditorWindow(juce::AudioPluginInstance& instance)
{
    window = std::make_unique<HostWindow>();
    editor = instance.createEditorIfNeeded();
    if (editor == nullptr) {
        window.reset();
        return;
    }
    window->addAndMakeVisible(editor);
    window->setSize(std::max(1, editor->getWidth()), std::max(1, editor->getHeight()));
    window->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
    window->setVisible(true);
}

EditorWindow::~EditorWindow()
{
    if (editor != nullptr) {
        // Deleting the editor releases the plug-in's view.
        window->removeChildComponent(editor);
        delete editor;
        editor = nullptr;
    }
    window.reset();
}

void EditorWindow::SetHidden(bool hidden)
{
    if (window != nullptr)
        window->setVisible(!hidden);
}

void PumpMessages(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace testhost
