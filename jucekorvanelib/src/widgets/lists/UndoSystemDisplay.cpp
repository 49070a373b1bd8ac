/*
 * Keeps a group of undo buttons and a list of history states in step with an undo history that
 * both widgets reach through a getter. They register as listeners of that getter and rebuild what
 * they show in OnUndoSystemChanged, once at the start and again at each notification. In the other
 * direction a click or a selected row calls Undo, Redo or GoTo on the history. The buttons
 * register after their children are loaded, the list in its constructor.
 */
#include "jucekorvanelib/widgets/lists/UndoSystemDisplay.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

IUndoSystemGetter* UndoSystemGetterOf(IPresetManager* presetManager)
{
    return presetManager != nullptr ? static_cast<IUndoSystemGetter*>(presetManager->GetUndoSystemGetter())
                                    : nullptr;
}

std::string CutTooltipText(const std::string& text, std::size_t maxLength, std::size_t keptLength)
{
    // A text of exactly maxLength bytes is cut too: with 150 and 147, 149 bytes come back whole,
    // while 150 bytes become 147 plus the dots.
    if (text.size() < maxLength)
        return text;
    // The kept length can exceed the text, so the cut stops at the end of it, where the loop has
    // no byte to test. When a two-byte character fills bytes 146 and 147, a cut at 147 moves back
    // to 146.
    std::size_t cut = std::min(text.size(), keptLength);
    // A UTF-8 continuation byte (10xxxxxx) at the cut: the character began
    // before it and is left out whole.
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
        --cut;
    return text.substr(0, cut) + "...";
}

// ------------------------------------------------------------ the display

SmartComponent* UndoSystemDisplay::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const int maxLength = GetAttributeValue<int>("tooltip-max-length", node, style, kDefaultTooltipMaxLength,
                                                 shared.mNumericConstants, INT_MAX);
    return new UndoSystemDisplay(title, UndoSystemGetterOf(shared.mPresetManager), maxLength);
}

// A negative maximum is raised to 0 before the cast, which would otherwise turn it into a huge
// unsigned length. The default of 150 keeps 147 bytes.
UndoSystemDisplay::UndoSystemDisplay(const std::string& title, IUndoSystemGetter* getter, int tooltipMaxLength)
    : SmartComponent(title),
      ISmartComponentListener(title + "_Listener"),
      mGetter(getter),
      mMaxLength(static_cast<std::size_t>(std::max(tooltipMaxLength, 0)))
{
    // Below a maximum of 6 the kept part never goes under 3 bytes (and
    // below 3 the difference wraps around: nothing is cut).
    const std::size_t kept = mMaxLength - 3;
    mKeptLength = kept < 3 ? 3 : kept;
}

UndoSystemDisplay::~UndoSystemDisplay()
{
    // The flag is set only once the getter is known to be non-null, so it also stands for the null
    // check.
    if (mActive)
        mGetter->RemoveListener(this);
}

void UndoSystemDisplay::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The lookup logs a missing child; a child that is no button is told here.
    const auto button = [this](const char* name) -> Button* {
        SmartComponent* child = GetChild(name, false);
        auto* found = dynamic_cast<Button*>(child);
        if (child != nullptr && found == nullptr)
            CLog::Log("gui", kLogNotice, "[UndoSystemDisplay] ", GetComponentName(), ": \"", name,
                      "\" is not a button");
        return found;
    };
    mUndo = button("Undo");
    mRedo = button("Redo");
    mShowHistory = button("ShowHistory");
    if (mGetter == nullptr || mUndo == nullptr || mRedo == nullptr || mShowHistory == nullptr) {
        CLog::Log("gui", kLogNotice, "[UndoSystemDisplay] ", GetComponentName(),
                  mGetter == nullptr ? ": no undo history to show" : ": a button is missing",
                  ", the display does nothing");
        return;
    }
    // Must be set before the first refresh below, which returns at once while the flag is false.
    mActive = true;
    mGetter->AddListener(this);
    for (Button* each : {mUndo, mRedo, mShowHistory})
        each->AddListener(this);
    OnUndoSystemChanged();
}

void UndoSystemDisplay::OnUndoSystemChanged()
{
    if (!mActive)
        return;
    IUndoSystem& undo = mGetter->GetUndoSystem();
    const bool canUndo = undo.CanUndo();
    const bool canRedo = undo.CanRedo();
    mUndo->setEnabled(canUndo);
    mRedo->setEnabled(canRedo);
    const int current = undo.GetCurrentIndex();
    // The current index names the step to undo and the next one the step to redo: with two
    // transactions and index 1, Undo names 1 and Redo names 2. The name is asked for only when the
    // step exists.
    const std::string undoText = !canUndo || mUndo->mTooltipOnlyParamName
                                     ? std::string("Undo")
                                     : "Undo \"" + undo.GetTransactionName(current) + "\"";
    const std::string redoText = !canRedo || mRedo->mTooltipOnlyParamName
                                     ? std::string("Redo")
                                     : "Redo \"" + undo.GetTransactionName(current + 1) + "\"";
    // The limit counts the verb and the quotes as well, so a cut text loses its closing quote:
    // with a maximum of 20, 17 bytes stay, as in Undo "Copy Sequen...
    mUndo->SetTooltipText(CutTooltipText(undoText, mMaxLength, mKeptLength));
    mRedo->SetTooltipText(CutTooltipText(redoText, mMaxLength, mKeptLength));
}

void UndoSystemDisplay::onSmartComponentClicked(SmartComponent* component)
{
    if (!mActive || (component != mUndo && component != mRedo))
        return;
    Button* button = component == mUndo ? mUndo : mRedo;
    IUndoSystem& undo = mGetter->GetUndoSystem();
    if (button == mUndo)
        undo.Undo();
    else
        undo.Redo();
    button->SetToggleState(false);
}

void UndoSystemDisplay::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mUndo || component == mRedo || component == mShowHistory)
        OnUndoSystemChanged();
}

void UndoSystemDisplay::onSmartComponentDeleted(SmartComponent* component)
{
    // Losing one button switches the whole display off, because the refresh uses the undo and redo
    // buttons without a null check.
    if (component == mUndo || component == mRedo || component == mShowHistory)
        Deactivate();
}

// Clearing the flag keeps the destructor from removing the listener a second time, and clearing
// the pointers keeps a deleted button from being matched or used.
void UndoSystemDisplay::Deactivate()
{
    if (mActive)
        mGetter->RemoveListener(this);
    mActive = false;
    mUndo = mRedo = mShowHistory = nullptr;
}

// ------------------------------------------------------------ the list

SmartComponent* UndoSystemDisplayList::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const Attributes attributes = GetResultListAttributes(node, title, shared);
    auto list = std::make_unique<UndoSystemDisplayList>(title, attributes, UndoSystemGetterOf(shared.mPresetManager));
    list->SetTextGradient(
        GetBoolAttribute("text-gradient", node, shared.GetStyle(node), true, shared.mNumericConstants));
    // Ownership passes to the caller; until here the list is freed if a step throws.
    return list.release();
}

UndoSystemDisplayList::UndoSystemDisplayList(const std::string& title, const Attributes& attributes,
                                             IUndoSystemGetter* getter)
    : ResultList(title, attributes, nullptr), mGetter(getter)
{
    // The list is its own row model. The rows base is constructed after ResultList, so the model
    // is set here in the body.
    SetRowModel(this);
    if (mGetter != nullptr)
        mGetter->AddListener(this);
    Column column;
    column.widthRatio = 1.0f;
    column.textInsetRatio = 0.005f;
    column.justification = juce::Justification::centredLeft;
    GetColumns().assign(1, column);
    SetExtraRows(0);
    SetNoEllipsis(true);
    OnUndoSystemChanged();
}

UndoSystemDisplayList::~UndoSystemDisplayList()
{
    if (mGetter != nullptr)
        mGetter->RemoveListener(this);
}

void UndoSystemDisplayList::OnUndoSystemChanged()
{
    if (mGetter == nullptr)
        return;
    IUndoSystem& undo = mGetter->GetUndoSystem();
    const int current = undo.GetCurrentIndex();
    const int count = undo.GetTransactionCount();
    mRows.clear();
    // Row numbers equal state indexes, with row 0 as the state before the first transaction: three
    // transactions give rows 0 to 3.
    for (int i = 0; i <= count; ++i)
        mRows.push_back({undo.GetTransactionName(i)});
    SetSelection({current});
    SetHoveredRow(-1);
    LayOutGuarded();
    repaint();
    NotifyListChanged();
    // Scrolls last, after the new rows are laid out, and leaves two rows visible above the current
    // one: state 5 puts row 3 at the top, state 1 puts row 0 there.
    if (juce::Viewport* viewport = GetViewport())
        viewport->setViewPosition(viewport->getViewPositionX(), RowTop(std::max(current - 2, 0)));
}

void UndoSystemDisplayList::OnRowsChanged()
{
    SetHoveredRow(-1);
    LayOutGuarded();
    repaint();
    NotifyListChanged();
}

void UndoSystemDisplayList::NotifySelectionChanged(const std::vector<int>& rows)
{
    ResultList::NotifySelectionChanged(rows);
    // An empty or multiple selection names no single state, so the history stays where it is.
    if (mGetter != nullptr && rows.size() == 1)
        mGetter->GetUndoSystem().GoTo(rows.front());
}

float UndoSystemDisplayList::RowBrightness(int row) const
{
    const int rows = ResultList::GetNumRows();
    // Also keeps the division below from having a zero divisor. Five rows get 0.6, 0.7, 0.8, 0.9
    // and 1.0.
    if (rows <= 1)
        return 1.0f;
    return std::min(1.0f, 0.6f + 0.4f * static_cast<float>(row) / static_cast<float>(rows - 1));
}

void UndoSystemDisplayList::AdjustRowColours(juce::Colour& first, juce::Colour& others, int row)
{
    if (!mTextGradient)
        return;
    const float factor = RowBrightness(row);
    first = first.withMultipliedBrightness(factor);
    others = others.withMultipliedBrightness(factor);
}

}  // namespace Korvane::JuceKorvaneLib
