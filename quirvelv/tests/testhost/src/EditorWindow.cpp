#include "testhost/EditorWindow.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace testhost {

EditorWindow::EditorWindow(juce::AudioPluginInstance& instance)
{
    window = std::make_unique<juce::Component>("Editor host");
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
