#pragma once
// The PIN entry of a network unit that asks for one: a small window on the
// message thread with a hidden text field, OK and Cancel. The link only sees
// the interface, so tests answer the prompt themselves.
#include <functional>
#include <memory>
#include <string>

namespace Korvane::HwVstTools {

class IPinPrompt
{
public:
    using PinHandler = std::function<void(const std::string& pin)>;
    using CancelHandler = std::function<void()>;

    virtual ~IPinPrompt() = default;
    // Shows the prompt for the unit named `unitName`. OK calls `onPin` with
    // the text entered, Cancel (or closing the window) calls `onCancel`; at
    // most one of them runs, once.
    virtual void Open(const std::string& unitName, PinHandler onPin, CancelHandler onCancel) = 0;
    // Takes the prompt away without an answer: the wait ended otherwise.
    virtual void Close() = 0;
};

using PinPromptFactory = std::function<std::unique_ptr<IPinPrompt>()>;

// The prompt as a window of its own. Message thread only.
std::unique_ptr<IPinPrompt> CreatePinPromptWindow();

} // namespace Korvane::HwVstTools
