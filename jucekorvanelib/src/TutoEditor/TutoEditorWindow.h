#pragma once
// The "Tutorial Editor" window: on the left the toolbar, the list of the
// open tutorial's steps and the buttons that add and move steps; on the
// right the editor of the current step. The content rebuilds its list every
// time the controller tells its views.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/TutoEditor/TELookAndFeel.h"
#include "jucekorvanelib/TutoEditor/TutoEditorController.h"
#include "jucekorvanelib/TutoEditor/TutoEditorToolbar.h"
#include "jucekorvanelib/TutoEditor/TutoStepEditor.h"

namespace Korvane::JuceKorvaneLib::TutoEditor {

// One row of the step list: the step's position and title; a click makes it
// the current step, "Remove" removes it.
class TutoStepItem : public juce::ToggleButton, public juce::Button::Listener
{
public:
    static constexpr juce::uint32 kBackground = 0xFF27272D;
    static constexpr juce::uint32 kSelection = 0xFF007491;
    static constexpr juce::uint32 kHover = 0xFF47474D;
    static constexpr int kTitleLength = 50;

    TutoStepItem(TutoEditorController* controller, int position, const std::string& title, int stepId, bool selected);
    ~TutoStepItem() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    int GetStepId() const { return mStepId; }
    bool IsSelected() const { return mSelected; }

private:
    // The look and feel is made before and goes after the button using it.
    TELookAndFeel mLookAndFeel;
    TutoEditorController* mController = nullptr;

public:
    juce::Label mStepLabel;
    juce::Label mTitleLabel;
    juce::TextButton mRemoveButton{"Remove"};

private:
    int mStepId = 0;
    bool mHover = false;
    bool mSelected = false;
};

class ContentWindow : public juce::Component, public juce::Button::Listener, public TutoCompObserver
{
public:
    static constexpr juce::uint32 kBackground = 0xFF1B1B20;
    static constexpr int kRowHeight = 35;

    explicit ContentWindow(TutoEditorController* controller);
    ~ContentWindow() override;

    void Update() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    // The toolbar's naming and confirmation rows hide the step editor and
    // the step list.
    void ShowStepEditing(bool show);

    TutoEditorToolbar& GetToolbar() { return *mToolbar; }
    TutoStepEditor& GetStepEditor() { return *mStepEditor; }
    const std::vector<std::unique_ptr<TutoStepItem>>& GetStepItems() const { return mItems; }
    juce::Component& GetStepList() { return mStepList; }
    juce::Viewport& GetStepViewport() { return mStepViewport; }

private:
    // Made in this order; the look and feel outlives the buttons using it.
    TELookAndFeel mLookAndFeel;
    TutoEditorController* mController = nullptr;
    std::unique_ptr<TutoEditorToolbar> mToolbar;
    std::unique_ptr<TutoStepEditor> mStepEditor;
    juce::Component mStepList;
    juce::Viewport mStepViewport;

public:
    juce::TextButton mNewStepButton{"New Step"};
    juce::TextButton mUpButton{"Move Up"};
    juce::TextButton mDownButton{"Move Down"};

private:
    std::vector<std::unique_ptr<TutoStepItem>> mItems;
};

// The window owns the controller and its content; the content goes first.
class TutoEditorWindow : public juce::DocumentWindow
{
public:
    static constexpr juce::uint32 kWindowBackground = 0xFFF0F0F0;

    // Where the window opens on a display whose user area is w by h.
    static juce::Rectangle<int> BoundsOnDisplay(int w, int h) { return {w / 8, h / 16, 3 * w / 4, 4 * h / 5}; }

    TutoEditorWindow(std::unique_ptr<TutoEditorController> controller, std::function<void()> onClose);
    ~TutoEditorWindow() override;

    void closeButtonPressed() override;
    TutoEditorController& GetController() { return *mController; }
    ContentWindow& GetContent() { return *mContent; }

private:
    std::function<void()> mOnClose;
    std::unique_ptr<TutoEditorController> mController;
    std::unique_ptr<ContentWindow> mContent;
};

}  // namespace Korvane::JuceKorvaneLib::TutoEditor
