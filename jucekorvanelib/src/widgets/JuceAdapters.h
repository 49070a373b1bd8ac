/*
 * Lets an owner handle mouse and timer events by assigning functions to members instead of
 * deriving a class. Each forwarded event runs the matching function on the spot, and an event
 * whose function is empty is dropped.
 */
#pragma once
// Small adapters that turn toolkit callbacks into function objects: a mouse
// listener with six optional callbacks and a timer with one.
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::JuceKorvaneLib {

// JUCE components keep only a pointer to their listeners, so this object must be removed from a
// component before it is destroyed.
class MouseListener : public juce::MouseListener
{
public:
    using Callback = std::function<void(const juce::MouseEvent&)>;
    Callback onMouseEnter;
    Callback onMouseExit;
    Callback onMouseDown;
    Callback onMouseDrag;
    Callback onMouseUp;
    Callback onMouseDoubleClick;

    void mouseEnter(const juce::MouseEvent& e) override { Call(onMouseEnter, e); }
    void mouseExit(const juce::MouseEvent& e) override { Call(onMouseExit, e); }
    void mouseDown(const juce::MouseEvent& e) override { Call(onMouseDown, e); }
    void mouseDrag(const juce::MouseEvent& e) override { Call(onMouseDrag, e); }
    void mouseUp(const juce::MouseEvent& e) override { Call(onMouseUp, e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { Call(onMouseDoubleClick, e); }
    void mouseMove(const juce::MouseEvent&) override {}
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify(const juce::MouseEvent&, float) override {}

private:
    static void Call(const Callback& c, const juce::MouseEvent& e)
    {
        // Calling an empty std::function would throw, so the test is what makes each callback
        // optional.
        if (c)
            c(e);
    }
};

// Does nothing until it is started through the inherited startTimer; JUCE then calls back on the
// message thread.
class Timer : public juce::Timer
{
public:
    std::function<void()> onTimer;
    void timerCallback() override
    {
        if (onTimer)
            onTimer();
    }
};

}  // namespace Korvane::JuceKorvaneLib
