// The PIN prompt as a window: the text typed reaches the link on OK, Cancel
// and Escape give nothing, and a prompt taken away never answers.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>

#include "PinPrompt.h"
#include "testsupport/DisplayEnvironment.h"

using namespace Korvane::HwVstTools;

namespace {

// A display for the window (a private Xvfb when none is set).
const auto* const gDisplay = Korvane::TestSupport::AddDisplayEnvironment();

juce::AlertWindow* OpenPrompt()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (alert->isVisible())
                return alert;
    return nullptr;
}

juce::Button* ButtonNamed(juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// Runs the message loop until `done` holds, at most about 5 s.
template <typename F>
bool Pump(F&& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return done();
}

} // namespace

TEST(PinPromptWindow, AnswersByOkCancelAndEscape)
{
    juce::ScopedJuceInitialiser_GUI gui;
    enum class Act
    {
        kOk,
        kCancel,
        kEscape,
    };
    const struct
    {
        const char* name;
        Act act;
        std::optional<std::string> pin; // none: cancelled
    } cases[] = {
        {"OK", Act::kOk, std::string("4711")},
        {"Cancel", Act::kCancel, std::nullopt},
        {"Escape", Act::kEscape, std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto prompt = CreatePinPromptWindow();
        std::optional<std::string> entered;
        int answers = 0;
        prompt->Open(
            "Zorvik61",
            [&](const std::string& pin) {
                entered = pin;
                ++answers;
            },
            [&] { ++answers; });
        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE(Pump([&] { return (alert = OpenPrompt()) != nullptr; }));
        auto* field = alert->getTextEditor("pin");
        ASSERT_NE(field, nullptr);
        EXPECT_NE(field->getPasswordCharacter(), 0u); // the PIN is not shown
        field->setText("4711");
        if (c.act == Act::kEscape)
        {
            static_cast<juce::Component&>(*alert).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        }
        else
        {
            auto* button = ButtonNamed(*alert, c.act == Act::kOk ? "OK" : "Cancel");
            ASSERT_NE(button, nullptr);
            button->triggerClick();
        }
        ASSERT_TRUE(Pump([&] { return answers > 0; }));
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(entered, c.pin);
        EXPECT_EQ(OpenPrompt(), nullptr);
        prompt->Close();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(answers, 1);
    }
}

TEST(PinPromptWindow, APromptTakenAwayNeverAnswers)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto prompt = CreatePinPromptWindow();
    int answers = 0;
    prompt->Open(
        "", [&](const std::string&) { ++answers; }, [&] { ++answers; });
    ASSERT_TRUE(Pump([] { return OpenPrompt() != nullptr; }));
    prompt->Close();
    EXPECT_EQ(OpenPrompt(), nullptr);
    prompt.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(answers, 0);
}
