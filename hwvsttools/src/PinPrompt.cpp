/*
 * Asks for a PIN in a window without blocking the caller and reports the outcome through one of
 * two handlers. Open builds a shared State that owns the window and the handlers. The modal
 * callback holds it only weakly, so Close, which drops the State, also cuts off a late answer.
 */
#include "PinPrompt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace Korvane::HwVstTools {

namespace {

class PinPromptWindow : public IPinPrompt
{
public:
    ~PinPromptWindow() override { Close(); }

    void Open(const std::string& unitName, PinHandler onPin, CancelHandler onCancel) override
    {
        // An earlier prompt that is still open ends here without calling its handlers.
        Close();
        mState = std::make_shared<State>();
        mState->onPin = std::move(onPin);
        mState->onCancel = std::move(onCancel);
        auto& window = mState->window;
        window = std::make_unique<juce::AlertWindow>(
            "PIN", "Enter the PIN shown by " + juce::String(unitName.empty() ? "the unit" : unitName) + ".",
            juce::MessageBoxIconType::NoIcon);
        window->addTextEditor("pin", {}, "PIN", true);
        window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
        window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
        window->setAlwaysOnTop(true);
        // Not modal for the host: the answer comes back through the callback,
        // which may run after the prompt was closed, hence the weak state.
        std::weak_ptr<State> weak = mState;
        // The final false keeps JUCE from deleting the window on dismissal, since the State owns
        // it.
        window->enterModalState(true, juce::ModalCallbackFunction::create([weak](int result) {
                                    if (const auto state = weak.lock())
                                        state->Answer(result);
                                }),
                                false);
    }

    void Close() override
    {
        if (!mState)
            return;
        // Cleared before the State goes, so an answer arriving during the teardown finds nothing
        // to call.
        mState->onPin = nullptr;
        mState->onCancel = nullptr;
        mState->Wipe();
        mState.reset(); // the window goes with it
    }

private:
    struct State
    {
        std::unique_ptr<juce::AlertWindow> window;
        PinHandler onPin;
        CancelHandler onCancel;

        void Answer(int result)
        {
            // Moved to locals first: a second answer then finds no handler, and a handler may
            // itself close or reopen the prompt while it runs.
            auto pinHandler = std::move(onPin);
            auto cancelHandler = std::move(onCancel);
            onPin = nullptr;
            onCancel = nullptr;
            if (!window)
                return;
            window->setVisible(false);
            if (result == 1 && pinHandler)
            {
                std::string pin = window->getTextEditorContents("pin").toStdString();
                Wipe();
                pinHandler(pin);
                // Overwrites this copy once the handler has returned. The handler only gets a
                // reference, so it must copy the text if it needs it later.
                std::fill(pin.begin(), pin.end(), '\0');
            }
            else
            {
                Wipe();
                if (cancelHandler)
                    cancelHandler();
            }
        }
        // The PIN stays in the window no longer than needed.
        void Wipe()
        {
            if (window)
                if (auto* editor = window->getTextEditor("pin"))
                    editor->clear();
        }
    };

    std::shared_ptr<State> mState;
};

} // namespace

std::unique_ptr<IPinPrompt> CreatePinPromptWindow() { return std::make_unique<PinPromptWindow>(); }

} // namespace Korvane::HwVstTools
