#pragma once
// The pieces between which a modulation is made by drag and drop: the
// source button (its drag starts after 150 ms of dragging, its destination
// editor shows while it is hovered), its optional drag picture, the
// destination mix-in and its plain component form (the source editor shows
// while it is hovered; a drop assigns), and the container that runs the
// drags and numbers the destinations from a parameter's names.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/modulation/ClockTimers.h"
#include "jucekorvanelib/widgets/modulation/IDragSource.h"
#include "jucekorvanelib/widgets/modulation/ModulationPopUp.h"

namespace Korvane::JuceKorvaneLib {

class ISlider;
class SourceEditorBase;
class WithModulationDisplay;
class DraggableModulationContainer;
class ModulationDragSource;

// The drag picture of a source: forwards what a drag asks to its source.
class ModulationDragSourceDisplay : public SmartComponent, public IDragSource
{
public:
    using SmartComponent::SmartComponent;
    void SetSource(ModulationDragSource* source) { mSource = source; }
    void EndDrag() override;
    uint8_t GetSourceIndex() override;
    bool IsMouseOver(juce::Component* component) override;
    bool IsSubsystem() override;

private:
    ModulationDragSource* mSource = nullptr;
};

class ModulationDragSource : public Button,
                             public MouseEnterGroup,
                             public juce::MultiTimer,
                             public IDragSource,
                             public IModulationEditor::OwnerComp,
                             public juce::DragAndDropTarget
{
public:
    // One-shot timers.
    enum TimerId : int { kDragStart = 0, kDraggedOver = 1 };
    static constexpr int kDragStartMs = 150;
    static constexpr int kDraggedOverMs = 300;

    static ModulationDragSource* Create(const XmlNode* node, const std::string& name, SShared& shared);
    ModulationDragSource(const std::string& name, bool toggleMode, uint8_t sourceIndex);
    ~ModulationDragSource() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override { Button::mouseDown(e); }
    // The mouse entered or left the source and its children as a whole.
    void OnGroupEnter(const juce::MouseEvent& e) override;
    void OnGroupExit(const juce::MouseEvent& e) override;
    // A timer fell due; it is stopped before its work.
    void timerCallback(int id) override;
    // Runs the timers due by the action clock (tests that drive the clock).
    void PollTimers() { mTimers.PollTimers(); }

    // IDragSource
    void EndDrag() override;
    uint8_t GetSourceIndex() override { return mSourceIndex; }
    bool IsMouseOver(juce::Component* component) override;
    bool IsSubsystem() override { return mSubsystem; }
    // OwnerComp
    bool IsMouseOverGroup() override { return mMouseOverGroup; }
    uint32_t GetIndex() override { return mSourceIndex; }
    juce::Rectangle<int> GetBoundsInEditorSpace() override;
    SmartComponent* GetComponent() override { return this; }
    // DragAndDropTarget
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    void SetContainer(DraggableModulationContainer* container) { mContainer = container; }
    void SetSharedContext(SShared* shared) { mShared = shared; }
    bool IsDragging() const { return mDragging; }
    ModulationPopUp* GetPopup() const { return mPopup; }
    ModulationDragSourceDisplay* GetDisplay() const { return mDisplay; }

    uint8_t mSourceIndex = 0;
    std::string mDestinationEditorName;
    bool mShowDisplayCompOnHover = false;
    bool mSubsystem = false;

private:
    void FireFocus(int source);
    boost::signals2::signal<void()> mIsDraggedOverByASource;
    boost::signals2::signal<void(int)> mIsDraggingSignal;
    boost::signals2::signal<void()> mStartDragging;
    boost::signals2::signal<void()> mStopDragging;

    bool mDragging = false;
    juce::Point<int> mLastDragPosition;
    ModulationDragSourceDisplay* mDisplay = nullptr;
    DraggableModulationContainer* mContainer = nullptr;
    ModulationPopUp* mPopup = nullptr;
    bool mMouseOverGroup = false;
    SShared* mShared = nullptr;
    ClockTimers mTimers{[this](int id, int ms) { startTimer(id, ms); }, [this](int id) { stopTimer(id); },
                        [this](int id) { timerCallback(id); }};
};

// Makes a component a modulation destination.
class ModulationDragDest : public juce::DragAndDropTarget,
                           public MouseEnterGroup,
                           public IModulationEditor::OwnerComp
{
public:
    ModulationDragDest(SmartComponent* owner, const XmlNode* node, SShared& shared);
    ~ModulationDragDest() override;

    // Finds the source editor and the modulation-display sliders; called
    // once the whole description is built.
    void InitSourceEditorRef();
    void ShowModulation(uint32_t amountParamId, std::optional<uint32_t> secondParamId, juce::Colour colour,
                        bool bipolar);
    virtual void HideModulation();
    ISlider* FirstVisibleModulationSlider() const;
    const std::vector<WithModulationDisplay*>& GetModulationSliders() const { return mModulationSliders; }
    SourceEditorBase* GetSourceEditor() const { return mSourceEditor; }
    void SetDestinationIndex(uint32_t index) { mDestinationIndex = index; }

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    void OnGroupEnter(const juce::MouseEvent& e) override;
    void OnGroupExit(const juce::MouseEvent& e) override;
    bool IsMouseOverGroup() override { return mMouseOverGroup; }
    uint32_t GetIndex() override { return mDestinationIndex; }
    juce::Rectangle<int> GetBoundsInEditorSpace() override;
    SmartComponent* GetComponent() override { return mOwner; }

protected:
    virtual void OnMouseOverGroup(bool) {}

    SmartComponent* mOwner = nullptr;
    uint32_t mDestinationIndex = 0;
    std::string mSourceEditorName;
    SourceEditorBase* mSourceEditor = nullptr;
    bool mSubsystem = false;
    bool mMouseOverGroup = false;
    std::vector<WithModulationDisplay*> mModulationSliders;
    SShared* mShared = nullptr;

private:
    // The dragged component as a source this destination serves; null when
    // there is no source editor, the component is no source or its
    // sub-system differs.
    IDragSource* SourceOf(const SourceDetails& details) const;
};

class ModulationDragDestComponent : public SmartComponent, public ModulationDragDest
{
public:
    static ModulationDragDestComponent* Create(const XmlNode* node, const std::string& name, SShared& shared);
    ModulationDragDestComponent(const std::string& name, const XmlNode* node, SShared& shared);
    ~ModulationDragDestComponent() override;
    void InitAfterAllGUILoaded() override { InitSourceEditorRef(); }
    bool RegisterSignalImpl(const std::string& name) override;

protected:
    void OnMouseOverGroup(bool over) override;

private:
    std::unique_ptr<boost::signals2::signal<void(int)>> mMouseIsOverGroup;
};

class DraggableModulationContainer : public SmartComponent,
                                     public DeclarativeUI::IViewControlledWithParamList,
                                     public juce::DragAndDropContainer
{
public:
    static const std::vector<std::string>& ExpectedNames();
    static DraggableModulationContainer* Create(const XmlNode* node, const std::string& name, SShared& shared);
    DraggableModulationContainer(const std::string& name, const DeclarativeUI::ParamList& params, bool useSubsystem);
    ~DraggableModulationContainer() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int) override {}
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;
    void FireFocus(bool subsystem, int source);

    bool mUseSubsystem = false;

private:
    boost::signals2::signal<void(int)> mFocusedSrc;
    boost::signals2::signal<void(int)> mSubSystemFocusedSrc;
};

}  // namespace Korvane::JuceKorvaneLib
