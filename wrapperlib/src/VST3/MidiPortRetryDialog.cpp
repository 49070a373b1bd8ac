#include "wrapperlib/VST3/MidiPortRetryDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

void AlertRetryDialog::Ask(const RetryQuestion& question, std::function<void(bool retry)> answer)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::InfoIcon)
                             .withTitle(juce::String::fromUTF8(question.title.c_str()))
                             .withMessage(juce::String::fromUTF8(question.message.c_str()))
                             .withButton(juce::String::fromUTF8(question.retryLabel.c_str()))
                             .withButton(juce::String::fromUTF8(question.cancelLabel.c_str()))
                             .withAssociatedComponent(question.over);
    // With two buttons the first answers 1, the second and Escape 0.
    juce::AlertWindow::showAsync(options, [answer = std::move(answer)](int result) {
        if (!answer)
            return;
        try
        {
            answer(result == 1);
        }
        catch (const std::exception& e)
        {
            CLog::Log("midi", kLogError, "The answer to the port question failed: ", e.what());
        }
    });
}

} // namespace Korvane::WrapperLib
