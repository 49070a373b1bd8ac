/*
 * Lays out the editing window and turns clicks into controller calls. The window owns the
 * controller and a content component, which in turn owns the toolbar, the step editor and one row
 * for each step. A click on a row goes to the controller, and the content, registered as an
 * observer, answers in Update by throwing its rows away and building new ones from the
 * controller's steps. No pointer to a row may therefore be kept across an update.
 */
#include "jucekorvanelib/TutoEditor/TutoEditorWindow.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

// The row listens to itself as well as to its Remove button, so both clicks arrive in
// buttonClicked, which tells them apart by pointer. The position is only for show; calls to the
// controller pass the step id.
TutoStepItem::TutoStepItem(TutoEditorController* controller, int position, const std::string& title, int stepId,
                           bool selected)
    : juce::ToggleButton("Step " + juce::String(position)), mController(controller), mStepId(stepId),
      mSelected(selected)
{
    setName("Step " + juce::String(position));
    mStepLabel.setText("Step " + juce::String(position) + ": ", juce::dontSendNotification);
    // The cut to 50 characters comes before the line breaks go, so a title of 60 characters with
    // two breaks in its first 50 shows 48.
    mTitleLabel.setText(juce::String(title).substring(0, kTitleLength).removeCharacters("\n"),
                        juce::dontSendNotification);
    for (juce::Label* label : {&mStepLabel, &mTitleLabel}) {
        // Without this the labels would swallow clicks over the text, and the row would not be
        // selected there.
        label->setInterceptsMouseClicks(false, false);
        label->setColour(juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible(*label);
    }
    mRemoveButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF8B0000u));
    mRemoveButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF8B0000u));
    mRemoveButton.setLookAndFeel(&mLookAndFeel);
    mRemoveButton.addListener(this);
    addAndMakeVisible(mRemoveButton);
    addListener(this);
}

TutoStepItem::~TutoStepItem()
{
    // JUCE expects no component to still use a look and feel when that object is destroyed, so the
    // button lets go of it first.
    mRemoveButton.setLookAndFeel(nullptr);
}

void TutoStepItem::mouseEnter(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseEnter(e);
    mHover = true;
    repaint();
}

void TutoStepItem::mouseExit(const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseExit(e);
    mHover = false;
    repaint();
}

void TutoStepItem::paintButton(juce::Graphics& g, bool, bool)
{
    // The hover colour covers the background and the selection frame is drawn last, so a selected
    // row keeps its frame under the pointer.
    g.fillAll(juce::Colour(kBackground));
    if (mHover)
        g.fillAll(juce::Colour(kHover));
    if (mSelected) {
        g.setColour(juce::Colour(kSelection));
        g.drawRect(getLocalBounds(), 2);
    }
}

void TutoStepItem::resized()
{
    const int w = getWidth();
    const int y = (getHeight() - 20) / 2;
    mStepLabel.setBounds(20, y, 50, 20);
    mTitleLabel.setBounds(90, y, std::min(w / 2, 400), 20);
    mRemoveButton.setBounds(w - 70, y, 50, 20);
}

void TutoStepItem::buttonClicked(juce::Button* button)
{
    // The controller rebuilds the list, deleting this row: nothing after.
    if (button == this)
        mController->SelectStep(mStepId);
    else if (button == &mRemoveButton)
        mController->RemoveStep(mStepId);
}

ContentWindow::ContentWindow(TutoEditorController* controller) : mController(controller)
{
    mToolbar = std::make_unique<TutoEditorToolbar>(controller, this);
    mStepEditor = std::make_unique<TutoStepEditor>(controller);
    addAndMakeVisible(*mToolbar);
    addChildComponent(*mStepEditor);
    mStepViewport.setViewedComponent(&mStepList, false);
    mStepViewport.setScrollBarThickness(5);
    addAndMakeVisible(mStepViewport);
    mNewStepButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF008000u));
    mNewStepButton.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xFF008000u));
    mUpButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008Bu));
    mDownButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF00008Bu));
    for (juce::TextButton* button : {&mNewStepButton, &mUpButton, &mDownButton}) {
        button->setLookAndFeel(&mLookAndFeel);
        button->addListener(this);
        addChildComponent(*button);
    }
    // Registered last, because Update needs the toolbar to exist.
    mController->AddObserver(this);
}

ContentWindow::~ContentWindow()
{
    mController->RemoveObserver(this);
    for (juce::TextButton* button : {&mNewStepButton, &mUpButton, &mDownButton})
        button->setLookAndFeel(nullptr);
    mItems.clear();
}

void ContentWindow::Update()
{
    mItems.clear();
    const auto& steps = mController->Steps();
    const StepController* current = mController->GetCurrentStep();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool selected = current != nullptr && steps[i].mId == current->mId;
        auto item = std::make_unique<TutoStepItem>(mController, static_cast<int>(i) + 1, steps[i].mTitle,
                                                   steps[i].mId, selected);
        mStepList.addAndMakeVisible(*item);
        mItems.push_back(std::move(item));
    }
    ShowStepEditing(mToolbar->GetMode() == TutoEditorToolbar::kNormal);
    // New rows have no bounds yet, and the content's own size has not changed, so the layout has
    // to be run by hand.
    resized();
}

void ContentWindow::ShowStepEditing(bool show)
{
    const bool loaded = mController->IsLoaded();
    mStepEditor->setVisible(show && loaded);
    mStepViewport.setVisible(show);
    mStepList.setVisible(show);
    // The step buttons follow the open tutorial alone, not the toolbar's rows.
    for (juce::TextButton* button : {&mNewStepButton, &mUpButton, &mDownButton})
        button->setVisible(loaded);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

// At 900 by 600, b is 80: the toolbar takes 300 pixels, the step viewport is 280 by 540, the rows
// are 240 wide, the three buttons start at 20, 100 and 180, and the step editor fills the right
// 600.
void ContentWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int n = static_cast<int>(mController->Steps().size());
    const int b = w / 9 - 20;
    mToolbar->setBounds(0, 0, w / 3, 30);
    mStepViewport.setBounds(0, 30, w / 3 - 20, h - 60);
    mStepList.setBounds(0, 30, w / 3 - 40, kRowHeight * n);
    // The controller's steps and the rows can differ in number until Update has run, hence the
    // second bound.
    for (int i = 0; i < n && i < static_cast<int>(mItems.size()); ++i)
        mItems[static_cast<std::size_t>(i)]->setBounds(20, kRowHeight * i, w / 3 - 60, kRowHeight);
    mNewStepButton.setBounds(20, h - 30, b, 30);
    mUpButton.setBounds(20 + b, h - 30, b, 30);
    mDownButton.setBounds(20 + 2 * b, h - 30, b, 30);
    mStepEditor->setBounds(w / 3, 0, 2 * w / 3, h);
}

void ContentWindow::buttonClicked(juce::Button* button)
{
    if (button == &mNewStepButton) {
        mController->NewStep();
        Update();
    } else if (button == &mUpButton) {
        mController->MoveCurrentStepUp();
    } else if (button == &mDownButton) {
        mController->MoveCurrentStepDown();
    }
}

TutoEditorWindow::TutoEditorWindow(std::unique_ptr<TutoEditorController> controller, std::function<void()> onClose)
    : juce::DocumentWindow("Tutorial Editor", juce::Colour(kWindowBackground), juce::DocumentWindow::allButtons, false),
      mOnClose(std::move(onClose)), mController(std::move(controller))
{
    mContent = std::make_unique<ContentWindow>(mController.get());
    // Set up before it goes on the desktop: on the desktop, each of the title
    // bar and resizing choices makes a new native window and brings it to the
    // front, so that windows flash and vanish while it opens.
    setUsingNativeTitleBar(true);
    // Non-owned, because mContent keeps the ownership; the window would otherwise delete the same
    // object too.
    setContentNonOwned(mContent.get(), true);
    setResizable(true, true);
    // The content follows the window's size.
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const juce::Rectangle<int> area = display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1920, 1080);
    // With the fallback of 1920 by 1080 this gives x 240, y 67, width 1440 and height 864.
    setBounds(BoundsOnDisplay(area.getWidth(), area.getHeight()));
    mContent->Update();
    addToDesktop();
}

TutoEditorWindow::~TutoEditorWindow()
{
    // The window lets go of the content first, then the content is destroyed while the controller
    // still lives, since its destructor and the step editor's unregister from it.
    clearContentComponent();
    mContent.reset();
    mController.reset();
}

void TutoEditorWindow::closeButtonPressed()
{
    // The callback may destroy this window: call a copy, touch nothing after.
    if (const std::function<void()> onClose = mOnClose)
        onClose();
}

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
