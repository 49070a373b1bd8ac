#include "testhost/EditorWindow.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <juce_gui_extra/juce_gui_extra.h>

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

// Detaches the plug-in's X windows embedded in `component` and its children
// from their embeddings: no event of those windows reaches an embedding
// afterwards.
void DetachEmbeddedWindows(juce::Component& component)
{
    if (auto* embedding = dynamic_cast<juce::XEmbedComponent*>(&component))
        embedding->removeClient();
    for (auto* child : component.getChildren())
        DetachEmbeddedWindows(*child);
}

// Dispatches until every message posted before this call has run (they run
// in the order they were posted, so a marker posted now runs after them),
// for 10 s of wall time at most.
void RunMessagesPostedSoFar()
{
    auto done = std::make_shared<bool>(false);
    if (!juce::MessageManager::callAsync([done] { *done = true; }))
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!*done && std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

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
        // JUCE's embedding of the plug-in's X window answers each
        // ConfigureNotify of that window (the plug-in resizing it) with a
        // posted call that holds a bare pointer to the embedding, and the
        // editor's deletion frees the embedding: a call posted shortly
        // before the close would run afterwards on freed memory. So the
        // window leaves its embedding first (no call is posted for it from
        // then on) and the calls already posted run while the embedding
        // still exists.
        DetachEmbeddedWindows(*editor);
        RunMessagesPostedSoFar();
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

void DispatchWaitingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

}  // namespace testhost
