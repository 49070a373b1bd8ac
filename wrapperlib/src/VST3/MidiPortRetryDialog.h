#pragma once
// The question put to the user when the output port of the chosen MIDI
// controller does not open: a titled message with a "Retry" and a "Cancel"
// button. The controller asks through IRetryDialog; inside the editor a JUCE
// alert window answers, tests answer with a fake.
#include <functional>
#include <string>

namespace juce {
class Component;
}

namespace Korvane::WrapperLib {

struct RetryQuestion
{
    std::string title;
    std::string message;
    std::string retryLabel;   // the first button
    std::string cancelLabel;  // the second button, also the answer to Escape
    juce::Component* over = nullptr;  // the window the question is centred on
};

class IRetryDialog
{
public:
    virtual ~IRetryDialog() = default;
    // Shows the question and returns at once; `answer` runs later on the
    // message thread with true for the first button, false otherwise.
    virtual void Ask(const RetryQuestion& question, std::function<void(bool retry)> answer) = 0;
};

// The editor's form: an asynchronous JUCE alert window.
class AlertRetryDialog : public IRetryDialog
{
public:
    void Ask(const RetryQuestion& question, std::function<void(bool retry)> answer) override;
};

} // namespace Korvane::WrapperLib
