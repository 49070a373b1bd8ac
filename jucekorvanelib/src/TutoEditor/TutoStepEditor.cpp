/*
 * Shows the current step for editing: its title, substeps, signal targets, zones and spelling
 * warnings. Update copies the step into the widgets and rebuilds the substep rows, while the text
 * and style callbacks write changes straight back into the controller's step; zones wait until
 * CommitZones copies them over. The signal rows and the component and zone buttons share one mode
 * in the controller, so turning one on resets the others. Rows address their substep by index and
 * are replaced on each update.
 */
#include "jucekorvanelib/TutoEditor/TutoStepEditor.h"

#include <cmath>

#include "jucekorvanelib/TutoEditor/TutoEditorToolbar.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

namespace {

// The styles a row offers, by item id; "title" (0) is not offered.
constexpr const char* kStyleNames[] = {"header", "body", "header2", "body2", "header3",
                                       "body3", "tips", "image", "maintitle", "above-header"};

int TextWidth(const juce::Label& label)
{
    return static_cast<int>(std::ceil(label.getFont().getStringWidthFloat(label.getText())));
}

}  // namespace

// ---- SubstepComponent ----

SubstepComponent::SubstepComponent(int row, TutoEditorController* controller) : mRow(row), mController(controller)
{
    mText.setMultiLine(true, true);
    mText.setReturnKeyStartsNewLine(true);
    mText.addListener(this);
    addAndMakeVisible(mText);
    // Item ids start at 1 because a combo box uses 0 for no selection. An id is cast directly to
    // SubstepStyle, so the order of the names must match the enum.
    for (int id = 1; id <= static_cast<int>(std::size(kStyleNames)); ++id)
        mStyle.addItem(kStyleNames[id - 1], id);
    // The notification is delivered later, and the handler reads the box's selection at that
    // moment, so a style that Update sets right after construction is the one stored.
    mStyle.setSelectedId(1, juce::sendNotificationAsync);
    mStyle.addListener(this);
    addAndMakeVisible(mStyle);
    mRemoveButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF8B0000u));
    mRemoveButton.setLookAndFeel(&mLookAndFeel);
    mRemoveButton.addListener(this);
    addAndMakeVisible(mRemoveButton);
}

SubstepComponent::~SubstepComponent()
{
    mRemoveButton.setLookAndFeel(nullptr);
}

Substep* SubstepComponent::CurrentSubstep() const
{
    // The substep is looked up at each use, since a kept pointer would dangle once the vector
    // grows or loses an element. The result is null without a loaded tutorial, without a current
    // step, or when the row index is past the end.
    StepController* step = mController->IsLoaded() ? mController->GetCurrentStep() : nullptr;
    if (step == nullptr || mRow < 0 || static_cast<std::size_t>(mRow) >= step->mSubsteps.size())
        return nullptr;
    return &step->mSubsteps[static_cast<std::size_t>(mRow)];
}

void SubstepComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // At 800 by 60 the text takes 700 pixels, and the style box and the button take 50 each, 30
    // high and 15 from the top.
    mText.setBounds(0, 0, 7 * w / 8, h);
    mStyle.setBounds(7 * w / 8, h / 4, w / 16, h / 2);
    mRemoveButton.setBounds(15 * w / 16, h / 4, w / 16, h / 2);
}

void SubstepComponent::buttonClicked(juce::Button* button)
{
    if (button != &mRemoveButton)
        return;
    StepController* step = mController->IsLoaded() ? mController->GetCurrentStep() : nullptr;
    if (step == nullptr)
        return;
    if (mRow >= 0 && static_cast<std::size_t>(mRow) < step->mSubsteps.size())
        step->mSubsteps.erase(step->mSubsteps.begin() + mRow);
    // The rebuild deletes this row: nothing after it.
    TutoEditorController* controller = mController;
    // The first call can already destroy this row, so the second goes through the local pointer,
    // not the member.
    controller->NotifyObservers();
    controller->RebuildSelection();
}

void SubstepComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != &mStyle)
        return;
    // With nothing selected the id is 0, the value of the style that the list does not offer, so
    // such a substep keeps its style when Update fills the row.
    if (Substep* substep = CurrentSubstep())
        substep->style = static_cast<SubstepStyle>(std::max(0, mStyle.getSelectedId()));
}

void SubstepComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &mText)
        return;
    if (Substep* substep = CurrentSubstep())
        substep->text = mText.getText().toStdString();
}

// ---- TutoStepEditor ----

TutoStepEditor::TutoStepEditor(TutoEditorController* controller) : mController(controller)
{
    addAndMakeVisible(mTitleLabel);
    mTitleEditor.addListener(this);
    addAndMakeVisible(mTitleEditor);
    addAndMakeVisible(mPresetLabel);
    addAndMakeVisible(mSavePresetButton);
    mSubstepViewport.setViewedComponent(&mSubstepList, false);
    mSubstepViewport.setScrollBarThickness(5);
    addAndMakeVisible(mSubstepViewport);
    mAddButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000u));
    mAddButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF008000u));
    mAddButton.setLookAndFeel(&mLookAndFeel);
    addAndMakeVisible(mAddButton);
    mWarningViewport.setViewedComponent(&mWarningList, false);
    mWarningViewport.setScrollBarThickness(4);
    mWarningViewport.setScrollBarsShown(true, false);
    addAndMakeVisible(mWarningViewport);
    addAndMakeVisible(mWarningTitle);
    for (juce::TextButton* button : {&mSelectionButton, &mZonesButton}) {
        // JUCE flips the toggle before it calls the listeners, so buttonClicked sees the new
        // state.
        button->setClickingTogglesState(true);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008Bu));
        button->setLookAndFeel(&mLookAndFeel);
        addAndMakeVisible(*button);
    }
    addAndMakeVisible(mSpellButton);
    for (int row = 0; row < kSignalRows; ++row) {
        auto button = std::make_unique<juce::TextButton>("Select Component");
        button->setClickingTogglesState(true);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF006400u));
        button->setLookAndFeel(&mLookAndFeel);
        button->addListener(this);
        addAndMakeVisible(*button);
        mSignalButtons[row] = std::move(button);
        auto box = std::make_unique<juce::ComboBox>();
        box->addItem(std::string(SignalSlotName(1)), 1);
        box->setSelectedId(1, juce::sendNotificationAsync);
        box->addListener(this);
        addChildComponent(*box);
        mSlotBoxes[row] = std::move(box);
    }
    for (juce::Button* button : {static_cast<juce::Button*>(&mSavePresetButton), static_cast<juce::Button*>(&mAddButton),
                                 static_cast<juce::Button*>(&mSelectionButton), static_cast<juce::Button*>(&mZonesButton),
                                 static_cast<juce::Button*>(&mSpellButton)})
        button->addListener(this);
    mController->AddObserver(this);
}

TutoStepEditor::~TutoStepEditor()
{
    mController->RemoveObserver(this);
    for (juce::TextButton* button : {&mAddButton, &mSelectionButton, &mZonesButton})
        button->setLookAndFeel(nullptr);
    for (auto& [row, button] : mSignalButtons)
        button->setLookAndFeel(nullptr);
    mSubsteps.clear();
    mWarningLabels.clear();
}

bool TutoStepEditor::CanEdit() const
{
    return mController->IsLoaded() && mController->GetCurrentStep() != nullptr;
}

std::vector<SubstepComponent*> TutoStepEditor::GetSubsteps() const
{
    std::vector<SubstepComponent*> rows;
    for (const auto& row : mSubsteps)
        rows.push_back(row.get());
    return rows;
}

// Rebuilds the widgets from the controller. Without a current step there are no rows, and the
// title and preset are left empty.
void TutoStepEditor::Update()
{
    mSubsteps.clear();
    StepController* step = mController->GetCurrentStep();
    if (step != nullptr) {
        for (std::size_t i = 0; i < step->mSubsteps.size(); ++i) {
            auto row = std::make_unique<SubstepComponent>(static_cast<int>(i), mController);
            // The row's listener answers with a write of the editor's text to the substep with the
            // same index, which is why row numbers and substep order must agree.
            row->mText.setText(step->mSubsteps[i].text, juce::sendNotification);
            row->mStyle.setSelectedId(static_cast<int>(step->mSubsteps[i].style), juce::sendNotificationAsync);
            row->setBounds(row->getX(), row->getY(), getWidth(), kSubstepHeight);
            row->setName("Substep " + juce::String(static_cast<int>(i)));
            mSubstepList.addAndMakeVisible(*row);
            mSubsteps.push_back(std::move(row));
        }
    }
    resized();
    const bool any = !mController->Steps().empty();
    juce::String title = any && step != nullptr ? juce::String(step->mTitle) : juce::String();
    title = title.removeCharacters("\r").removeCharacters("\n");
    // Setting the title notifies, so a loaded title goes through the same name check as a typed
    // one, and if it passes, the version without line breaks is what the step then holds.
    mTitleEditor.setText(title, juce::sendNotification);
    const std::size_t index = mController->GetCurrentStepIndex();
    // Index 2 of five steps gives position 3; an index past the end gives 1.
    const int position = index < mController->Steps().size() ? static_cast<int>(index) + 1 : 1;
    mTitleLabel.setText("Step " + juce::String(position) + " title ", juce::sendNotification);
    const std::string preset = step != nullptr ? step->mPreset : std::string();
    mPresetLabel.setText(preset.empty() ? juce::String() : "Preload preset: " + juce::String(preset),
                         juce::sendNotification);
    RefreshSignalTargets();
    // A second layout, because the new label text changes the title's width and with it the place
    // of the title editor.
    resized();
}

void TutoStepEditor::RefreshSignalTargets()
{
    const auto& targets = mController->GetSignalTargets();
    for (int row = 0; row < kSignalRows; ++row) {
        DeclarativeUI::SmartComponent* component = mController->GetSignalComponent(row);
        const auto found = targets.find(row);
        // A row with no recorded target starts at slot 1, the item its box is given in the
        // constructor.
        const int slot = found != targets.end() ? found->second.mSlot : 1;
        juce::ComboBox& box = *mSlotBoxes[row];
        if (component != nullptr) {
            mSignalButtons[row]->setButtonText(component->getName());
            box.setVisible(true);
            box.setSelectedId(slot, juce::sendNotificationAsync);
        } else {
            mSignalButtons[row]->setButtonText("Select Component");
            box.setVisible(false);
        }
    }
}

void TutoStepEditor::CommitZones()
{
    // The live selection's zones replace the step's. The button's caption and toggle are reset
    // even when there is nothing to store, and without notification, so buttonClicked is not
    // entered again.
    if (CanEdit() && mController->GetZoneSelection() != nullptr)
        mController->GetCurrentStep()->mZones = mController->GetZoneSelection()->GetZones();
    mZonesButton.setButtonText("Zones Selection");
    mZonesButton.setToggleState(false, juce::dontSendNotification);
}

void TutoStepEditor::ReleaseSignalTargets()
{
    for (auto& [row, button] : mSignalButtons)
        button->setToggleState(false, juce::dontSendNotification);
}

void TutoStepEditor::buttonClicked(juce::Button* button)
{
    // The loop runs for a click on any button and switches off each signal row that was not
    // clicked, so at most one of them stays lit.
    for (auto& [row, rowButton] : mSignalButtons) {
        if (button == rowButton.get()) {
            // From no mode, a click on row 1 starts target selection for row 1; a click on row 2
            // then moves it to row 2 with the mode kept; a second click on row 2 ends the mode.
            if (mController->mMode != TutoEditMode::SignalTargetSelection)
                mController->mMode = TutoEditMode::SignalTargetSelection;
            else if (mController->mSignalRow == row)
                mController->mMode = TutoEditMode::None;
            mController->mSignalRow = row;
            mController->ApplyMode();
            mSelectionButton.setToggleState(false, juce::dontSendNotification);
            CommitZones();
            RefreshSignalTargets();
        } else {
            rowButton->setToggleState(false, juce::dontSendNotification);
        }
    }
    if (button == &mAddButton) {
        if (CanEdit()) {
            mController->GetCurrentStep()->mSubsteps.push_back(Substep{std::string(), SubstepStyle::header});
            mController->NotifyObservers();
            mController->RebuildSelection();
        }
        Update();
    } else if (button == &mSelectionButton) {
        // Pressing the active mode's button again falls back to None, and coming from any other
        // mode goes straight to component selection.
        mController->mMode = mController->mMode != TutoEditMode::ComponentSelection ? TutoEditMode::ComponentSelection
                                                                                     : TutoEditMode::None;
        mController->mSignalRow = 0;
        mController->ApplyMode();
        ReleaseSignalTargets();
        RefreshSignalTargets();
        CommitZones();
    } else if (button == &mSavePresetButton) {
        mController->SavePresetForStep();
        Update();
    } else if (button == &mZonesButton) {
        mController->mMode =
            mController->mMode == TutoEditMode::ZoneEditing ? TutoEditMode::None : TutoEditMode::ZoneEditing;
        mController->mSignalRow = 0;
        mController->ApplyMode();
        // The click has already flipped the toggle: on means editing has begun and the caption
        // offers saving, off means the zones are to be stored.
        if (mZonesButton.getToggleState()) {
            mZonesButton.setButtonText("Save Zones");
            mSelectionButton.setToggleState(false, juce::dontSendNotification);
            ReleaseSignalTargets();
            RefreshSignalTargets();
        } else {
            CommitZones();
        }
    } else if (button == &mSpellButton) {
        // Old warnings go first, so that a second check does not list them again. The text checked
        // is what the rows show.
        mController->SpellWarnings().clear();
        for (SubstepComponent* row : GetSubsteps())
            mController->SpellCheck(row->mText.getText().toStdString());
        mWarningLabels.clear();
        for (const std::string& line : mController->SpellWarnings()) {
            auto label = std::make_unique<juce::Label>(juce::String(), line);
            label->setFont(juce::Font(static_cast<float>(kWarningLineHeight)));
            mWarningList.addAndMakeVisible(*label);
            mWarningLabels.push_back(std::move(label));
        }
        resized();
        repaint();
    }
}

void TutoStepEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &mTitleEditor)
        return;
    const juce::String text = mTitleEditor.getText();
    if (!TutoEditorToolbar::IsAllowedName(text)) {
        // The message contains an exclamation mark, which is not among the allowed characters, so
        // notifying would send it into the same check. The step keeps its last accepted title.
        mTitleEditor.setText("Wrong character in step name !", juce::dontSendNotification);
        return;
    }
    if (!CanEdit())
        return;
    StepController* step = mController->GetCurrentStep();
    step->mTitle = text.toStdString();
    // The XML attribute stores a pointer, not a copy, so the title is first copied into the
    // document's own memory pool. A screen without a title attribute does not gain one.
    if (step->mScreen != nullptr && mController->Document() != nullptr)
        if (XmlAttribute* attribute = step->mScreen->first_attribute("title"))
            attribute->value(mController->Document()->document.allocate_string(step->mTitle.c_str()));
}

void TutoStepEditor::comboBoxChanged(juce::ComboBox* box)
{
    for (auto& [row, slotBox] : mSlotBoxes) {
        if (slotBox.get() != box)
            continue;
        DeclarativeUI::SmartComponent* component = mController->GetSignalComponent(row);
        // The box notifies later, so the component may no longer be there; an empty selection is
        // ignored too.
        if (component == nullptr || box->getSelectedId() == 0 || box->getText().isEmpty())
            return;
        const std::string name = component->GetComponentName();
        const auto slot = SignalSlotFromName(box->getText().toStdString());
        if (!slot)
            return;
        // The step's entry for this component goes before the new slot is set; a slot name that is
        // not recognised has already returned and changes neither.
        if (CanEdit())
            mController->GetCurrentStep()->mSignals.erase(name);
        mController->SetSignalSlot(name, *slot);
        return;
    }
}

void TutoStepEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

void TutoStepEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int titleWidth = 10 + TextWidth(mTitleLabel);
    mTitleLabel.setBounds(10, 0, titleWidth, kRowHeight);
    mTitleEditor.setBounds(titleWidth + 20, 0, kFieldWidth, kRowHeight);
    mPresetLabel.setBounds((w - kFieldWidth) / 2, 0, kFieldWidth, kRowHeight);
    mSavePresetButton.setBounds(w - kFieldWidth, 0, kFieldWidth, kRowHeight);
    for (int row = 0; row < kSignalRows; ++row) {
        // At a width of 800 the buttons are 100 wide and start at 20, 130, 240 and so on.
        const int x = 20 + row * (w / 8 + 10);
        mSignalButtons[row]->setBounds(x, 50, w / 8, kRowHeight);
        mSlotBoxes[row]->setBounds(x, 80, w / 8, kRowHeight);
    }
    // At a height of 800 this is 666 - 165 = 501, so the part below starts at 616, with the
    // warning title at 626 and the warning list from 646 to 760.
    const int viewportHeight = static_cast<int>(0.8333333f * static_cast<float>(h)) - 165;
    mSubstepViewport.setBounds(20, 115, w - 30, viewportHeight);
    const int rows = static_cast<int>(mSubsteps.size());
    mSubstepList.setBounds(20, 115, w - 40, (kSubstepHeight + kSubstepGap) * rows);
    for (int i = 0; i < rows; ++i)
        mSubsteps[static_cast<std::size_t>(i)]->setBounds(0, (kSubstepHeight + kSubstepGap) * i, w - 40,
                                                          kSubstepHeight);
    const int y = 115 + viewportHeight;
    const int warningTitleWidth = TextWidth(mWarningTitle);
    mWarningTitle.setBounds(0, y + 10, warningTitleWidth, 20);
    mSpellButton.setBounds(warningTitleWidth + 10, y + 10, warningTitleWidth, 20);
    mWarningViewport.setBounds(0, y + 30, w - 20, h - y - 70);
    const int lines = static_cast<int>(mWarningLabels.size());
    mWarningList.setBounds(0, y + 30, w, kWarningLineHeight * lines);
    for (int j = 0; j < lines; ++j)
        mWarningLabels[static_cast<std::size_t>(j)]->setBounds(0, kWarningLineHeight * j, w - 40, kWarningLineHeight);
    mAddButton.setBounds(0, h - kRowHeight, w / 6, kRowHeight);
    // The division rounds down, so these two are placed from the right edge: at a width of 800
    // they start at 534 and 667 and end flush with it.
    mSelectionButton.setBounds(w - 2 * (w / 6), h - kRowHeight, w / 6, kRowHeight);
    mZonesButton.setBounds(w - w / 6, h - kRowHeight, w / 6, kRowHeight);
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
