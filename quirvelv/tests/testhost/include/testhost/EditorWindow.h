// A host window around a plug-in's editor, as a DAW built on JUCE opens one:
// the editor is created through the plug-in's view and embedded in a window
// on the desktop, which follows the editor's size when the plug-in resizes
// its view. Needs an X display (the editor suite starts Xvfb when
// there is none).
#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

namespace testhost {

class EditorWindow {
public:
    // Opens the instance's editor in a new window; IsOpen tells whether the
    // plug-in gave one.
    explicit EditorWindow(juce::AudioPluginInstance& instance);
    // Closes the editor (the plug-in's view is released).
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    bool IsOpen() const { return editor != nullptr; }
    juce::AudioProcessorEditor* GetEditor() const { return editor; }
    juce::Component& GetWindow() const { return *window; }
    // Hides or shows the host window (the plug-in's parent).
    void SetHidden(bool hidden);

private:
    std::unique_ptr<juce::Component> window;
    juce::AudioProcessorEditor* editor = nullptr;
};

// Runs the host's message loop for `milliseconds`: posted messages, timers
// and the run loop's file descriptors that the plug-in's view registered.
void PumpMessages(int milliseconds);
// Dispatches the messages that are waiting now, without waiting for more.
void DispatchWaitingMessages();

}  // namespace testhost
