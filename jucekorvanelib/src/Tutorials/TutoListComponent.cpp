/*
 * Builds a panel of tutorial buttons grouped by category and turns clicks into calls on a
 * TutorialAction. Create reads the text styles, InitAfterAllGUILoaded then finds the action and
 * the step box, and SetCategory fills the entries that Relayout places from top to bottom. Until
 * an action is set, Relayout and the click handler do nothing. The panel owns its title, headers
 * and buttons; it holds the step box and its buttons by plain pointer, listens to those buttons
 * and forgets one when told of its deletion.
 */
#include "jucekorvanelib/Tutorials/TutoListComponent.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Tutorials/TutoTextStyles.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"
#include "jucekorvanelib/graphics/TextDrawable.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

constexpr int kLeft = 1;

std::size_t StyleIndex(SubstepStyle style)
{
    return static_cast<std::size_t>(style);
}

// The measured height (unscaled) of a text in a style at width W / s.
float MeasuredHeight(const std::string& text, const TutoTextStyle& style, float width, float scale)
{
    // Capitals can be wider and wrap onto more lines, so the text is measured in the case it is
    // shown in.
    const std::string shown = style.uppercase ? TutoText::ToUpper(text) : text;
    // Font size and width are both unscaled here and callers multiply the result by the scale: 300
    // pixels at scale 1.5 are measured as 200, and a height of 20 becomes 30.
    return TutoText::MeasureHeight(shown, style.font.withHeight(style.fontSize), width / scale,
                                   juce::Justification(kLeft));
}

void ApplyStyle(SmartComponent& c, const TutoTextStyle& style, float scale)
{
    TextDrawable& text = c.GetTextDrawable();
    text.SetFont(style.font.withHeight(style.fontSize));
    text.SetTextColour(style.colour);
    text.SetScaledFontSize(scale * style.fontSize);
    text.SetJustification(kLeft);
    text.SetCase(style.uppercase ? TextDrawable::Upper : TextDrawable::AsWritten);
}

}  // namespace

TutoListComponent::TutoListComponent(const std::string& name, DeclarativeUI::SShared& shared)
    : SmartComponent(name), ISmartComponentListener(name), mShared(shared)
{
}

TutoListComponent::~TutoListComponent()
{
    // These buttons are not owned and can outlive the panel, so it must stop listening; those
    // already deleted were set to null by onSmartComponentDeleted.
    for (SmartComponent* b : {mCloseButton, mNextButton, mPrevButton})
        if (b != nullptr)
            b->RemoveListener(this);
    for (TutoCategoryEntry& entry : mCategories)
        ClearEntry(entry);
}

TutoListComponent* TutoListComponent::Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared)
{
    auto list = std::make_unique<TutoListComponent>(name, shared);
    TutoText::ReadStyles(node, list->mStyles, true, shared);
    return list.release();
}

void TutoListComponent::InitAfterAllGUILoaded()
{
    const auto it = mShared.mComponentListeners.find("Tutorial");
    // A listener of another type under that name counts as missing, and the step box then stays
    // unbound.
    mAction = it == mShared.mComponentListeners.end() ? nullptr : dynamic_cast<TutorialAction*>(it->second);
    if (mAction == nullptr) {
        CLog::Log("gui", kLogWarning, "Tutorial not found");
        return;
    }
    mStepBox = mShared.GetRequiredComponent(std::string("tuto_TextBox"), std::string("gui-tuto.xml"), std::string());
    mStepCounter = mStepBox->GetChild("tuto_TextBox_Steps", true);
    if (mStepCounter == nullptr)
        throw CException("tuto_TextBox_Steps in gui-tuto.xml not found .", kSource, __LINE__);
    const std::pair<const char*, SmartComponent**> buttons[] = {
        {"Close", &mCloseButton}, {"Next", &mNextButton}, {"Prev", &mPrevButton}};
    for (const auto& [suffix, member] : buttons) {
        *member = mStepBox->GetChild(std::string("tuto_TextBox_") + suffix, true);
        if (*member == nullptr)
            throw CException(std::string("mTuto_TextBox_") + suffix + " in gui-tuto.xml not found .", kSource,
                             __LINE__);
    }
    // Listening starts only once all three buttons were found, so a missing one throws before any
    // listener is added.
    for (SmartComponent* b : {mCloseButton, mNextButton, mPrevButton})
        b->AddListener(this);
    mNextLabel = mNextButton->GetText();
}

// Destroys the entry's buttons but keeps its header, so a refilled category stays at its place.
void TutoListComponent::ClearEntry(TutoCategoryEntry& entry)
{
    for (auto& b : entry.buttons)
        b->RemoveListener(this);
    entry.buttons.clear();
}

void TutoListComponent::AddButton(TutoCategoryEntry& entry, const std::string& name)
{
    // The component name keeps the tutorial's own name, which the click handler passes to the
    // action; only the text is the display name.
    auto button = std::make_unique<Button>(name, false);
    button->SetText(TutorialAction::GetTutoDisplayName(name));
    button->AddListener(this);
    const uint32_t fill = GetCurrentDrawable().GetBackground().GetColour().getARGB();
    button->SetBackgroundColorInactive(fill);
    button->SetColour(fill);
    button->setVisible(true);
    // A JUCE parent does not own its child; the entry's vector does, and destroying the button
    // takes it out of the panel.
    addAndMakeVisible(button.get());
    entry.buttons.push_back(std::move(button));
}

void TutoListComponent::SetCategory(const std::string& category, const std::vector<std::string>& names)
{
    auto it = std::find_if(mCategories.begin(), mCategories.end(),
                           [&](const TutoCategoryEntry& e) { return e.header->getName().toStdString() == category; });
    if (it == mCategories.end()) {
        TutoCategoryEntry entry;
        entry.header = std::make_unique<SmartComponent>(category);
        mCategories.push_back(std::move(entry));
        it = std::prev(mCategories.end());
    } else {
        ClearEntry(*it);
    }
    TutoCategoryEntry& entry = *it;
    if (mAction != nullptr && mAction->HasCategories()) {
        entry.header->SetText(category);
        entry.header->setVisible(true);
        entry.header->GetTextDrawable().SetJustification(kLeft);
        addAndMakeVisible(entry.header.get());
    }
    // This category shows at most one button: the tutorial named after the host, else the one for
    // an unknown host. With names "A" and "Unknown Host" and host "B", the second is shown.
    if (category == kRoutingHelp) {
        const std::string host = mAction != nullptr ? mAction->GetHostName() : std::string();
        std::string shown;
        if (std::find(names.begin(), names.end(), host) != names.end())
            shown = host;
        else if (std::find(names.begin(), names.end(), kUnknownHost) != names.end())
            shown = kUnknownHost;
        if (shown.empty()) {
            // Nothing fits, so the whole entry goes, header included; `entry` and `it` are invalid
            // afterwards, hence the immediate return.
            mCategories.erase(it);
            return;
        }
        AddButton(entry, shown);
        return;
    }
    for (const std::string& name : names)
        AddButton(entry, name);
}

void TutoListComponent::Relayout()
{
    if (mAction == nullptr)
        return;
    const float s = GetScaleFactor();
    const float width = static_cast<float>(getWidth());
    const TutoTextStyle& main = mStyles[StyleIndex(SubstepStyle::maintitle)];
    const TutoTextStyle& header = mStyles[StyleIndex(SubstepStyle::header)];
    const TutoTextStyle& body = mStyles[StyleIndex(SubstepStyle::body)];

    // The title is made anew on each layout and the previous one destroyed, so a pointer from
    // GetTitle does not survive a Relayout.
    mTitle = std::make_unique<SmartComponent>(mAction->GetListTitle());
    mTitle->SetText(mAction->GetListTitle());
    ApplyStyle(*mTitle, main, s);
    addAndMakeVisible(mTitle.get());
    const int titleHeight = static_cast<int>(MeasuredHeight(mAction->GetListTitle(), main, width, s) * s);
    mTitle->setBounds(static_cast<int>(s * main.textX), 0, getWidth(), titleHeight);
    // textY is the gap below a text, scaled and cut to whole pixels: 5 at scale 1.5 gives 7.
    int y = titleHeight + static_cast<int>(std::trunc(s * main.textY));

    for (TutoCategoryEntry& entry : mCategories) {
        if (mAction->HasCategories()) {
            const std::string name = entry.header->getName().toStdString();
            ApplyStyle(*entry.header, header, s);
            const int h = static_cast<int>(MeasuredHeight(name, header, width, s) * s);
            entry.header->setBounds(static_cast<int>(s * header.textX), y, getWidth(), h);
            y += static_cast<int>(std::trunc(header.textY * s)) + h;
        }
        for (auto& button : entry.buttons) {
            const uint32_t off = body.colour.getARGB();
            // An alpha of 204 out of 255 is 80 % opacity; the cast picks JUCE's 8-bit overload
            // rather than the one taking a float from 0 to 1.
            const uint32_t on = body.colour.withAlpha(static_cast<juce::uint8>(204)).getARGB();
            ApplyStyle(*button, body, s);
            button->SetTextColorInactive(off);
            button->SetTextColorActive(on);
            button->GetHoverDrawable().SetTextColour(juce::Colour(on));
            const int h = static_cast<int>(MeasuredHeight(button->GetText(), body, width, s) * s);
            button->setBounds(static_cast<int>(s * body.textX), y, getWidth(), h);
            y += h + static_cast<int>(std::trunc(s * body.textY));
        }
        // Each category ends with twice the header gap, also when no headers are shown.
        y += static_cast<int>(std::trunc(2.0f * s * header.textY));
    }
    setSize(getWidth(), y < 2 ? 1 : y);
}

void TutoListComponent::onSmartComponentClicked(SmartComponent* component)
{
    if (mAction == nullptr || component == nullptr)
        return;
    for (const TutoCategoryEntry& entry : mCategories)
        for (const auto& button : entry.buttons)
            if (button.get() == component) {
                // Returning at once keeps the loops off the entries, should the request refill a
                // category.
                mAction->RequestTutoByName(component->getName().toStdString());
                return;
            }
    // component is not null here, so a button pointer that was cleared cannot match.
    if (component == mCloseButton)
        mAction->CloseTuto();
    else if (component == mNextButton)
        mAction->GoToStep(1);
    else if (component == mPrevButton)
        mAction->GoToStep(0);
}

void TutoListComponent::onSmartComponentDeleted(SmartComponent* component)
{
    for (SmartComponent** b : {&mCloseButton, &mNextButton, &mPrevButton})
        if (*b == component)
            *b = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
