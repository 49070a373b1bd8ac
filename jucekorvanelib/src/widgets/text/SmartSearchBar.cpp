#include "jucekorvanelib/widgets/text/SmartSearchBar.h"

#include <climits>

#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

SmartSearchBar::SmartSearchBar(const std::string& name, const TextBoxAttributes& attributes)
    : TextBox(name, attributes)
{
    RegisterSignal<void()>("SearchChanged", &mSearchChanged);
    RegisterSignal<void(const std::string&)>("SearchChangedString", &mSearchChangedString);
    RegisterSignal<void(int)>("IsEmpty", &mIsEmpty);
    RegisterSlot<void()>("ClearSearchBar", std::function<void()>([this] { ClearSearchBar(); }));
    mEditor.addKeyListener(this);
    mEditor.setInputFilter(
        new juce::TextEditor::LengthAndCharacterRestriction(kMaxSearchLength, kLimitedCharacters), true);
    // Return is a key the listeners hear, not a click.
    SetReturnKeyClicks(false);
}

SmartSearchBar::~SmartSearchBar()
{
    mRefresh.StopTicking();
    mReturn.StopTicking();
    mEditor.removeKeyListener(this);
}

DeclarativeUI::SmartComponent* SmartSearchBar::Create(const XmlNode* node, const std::string& name,
                                                      DeclarativeUI::SShared& shared)
{
    auto* bar = new SmartSearchBar(name, GetTextBoxAttribute(node, shared));
    bar->SetRefreshDelay(GetIntAttributeWithMax("refresh-delay", node, shared.GetStyle(node),
                                                kDefaultRefreshDelayMs, INT_MAX));
    return bar;
}

void SmartSearchBar::NotifyTextChanged()
{
    // The text box's own listeners are not told: the search signals stand
    // for them.
    mRefresh.StartTicking(mRefreshDelayMs);
    mIsEmpty(GetText().empty() ? 1 : 0);
}

void SmartSearchBar::ClearSearchBar()
{
    SetText({});
    mIsEmpty(1);
    mRefresh.StartTicking(mRefreshDelayMs);
}

void SmartSearchBar::RefreshElapsed()
{
    Guard("OnRefreshDelayElapsed", [this] {
        OnRefreshDelayElapsed();
        mSearchChanged();
        mSearchChangedString(GetText());
    });
}

void SmartSearchBar::ReturnElapsed()
{
    Guard("OnReturnDelayElapsed", [this] { OnReturnDelayElapsed(); });
}

void SmartSearchBar::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    mReturn.StartTicking(mRefreshDelayMs + kReturnMarginMs);
    TextBox::textEditorReturnKeyPressed(editor);
}

int SmartSearchBar::GetEditorTopIndent(const juce::Font& font) const
{
    return (mEditor.getHeight() - static_cast<int>(font.getHeight())) / 2;
}

bool SmartSearchBar::keyPressed(const juce::KeyPress& key)
{
    return SmartComponent::keyPressed(key);
}

bool SmartSearchBar::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return keyPressed(key);
}

}  // namespace Korvane::JuceKorvaneLib
