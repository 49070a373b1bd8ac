#pragma once
// Three small components of the GUI descriptions: one that paints its own
// content over its children, one that reports whether the mouse is over it or
// any of its descendants (the whole group as one area), and one that reports
// whether a dragged item is over it.
#include <memory>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

// Listens to the mouse over a component and all its nested children and
// reports, on the next asynchronous update, when the pointer entered or left
// the whole group.
class MouseEnterGroup
{
public:
    explicit MouseEnterGroup(juce::Component& component);
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    // The pointer came over the group, or left all of it; nothing here.
    virtual void OnGroupEnter(const juce::MouseEvent& event) { (void)event; }
    virtual void OnGroupExit(const juce::MouseEvent& event) { (void)event; }
    bool IsInside() const { return mInside; }
    // Applies a pending change at once (the asynchronous update's work).
    void FlushGroupState() { mListener.handleUpdateNowIfNeeded(); }
    // What listens to the component and its nested children for the group:
    // the toolkit tells it of every entry and exit there.
    juce::MouseListener& GetGroupListener() { return mListener; }

private:
    // Listens in the group's place, so that a component deriving from the
    // group keeps its own mouse handlers apart from the group's: only the
    // entries and exits reach the group, and its update runs from here.
    class Helper : public juce::MouseListener, public juce::AsyncUpdater
    {
    public:
        explicit Helper(MouseEnterGroup& group) : mGroup(group) {}
        void mouseEnter(const juce::MouseEvent& e) override { mGroup.Want(true, e); }
        void mouseExit(const juce::MouseEvent& e) override { mGroup.Want(false, e); }
        void handleAsyncUpdate() override { mGroup.Update(); }

    private:
        MouseEnterGroup& mGroup;
    };

    // The state the latest event asks for; reported on the next update.
    void Want(bool inside, const juce::MouseEvent& e);
    void Update();

    juce::Component& mComponent;
    Helper mListener{*this};
    bool mInside = false;
    bool mWanted = false;
    std::unique_ptr<juce::MouseEvent> mEvent;
};

}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

// "smartcomponentover": the content is painted over the children.
class SmartComponentOver : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void PaintContent(juce::Graphics&) override {}
    void PaintDebugBounds(juce::Graphics& g) override
    {
        SmartComponent::PaintContent(g);
        SmartComponent::PaintDebugBounds(g);
    }
};

// "smartcomponentmousegroup": "MouseEnterVoid", "MouseExitVoid" and
// "MouseIsOverGroup" for the group as a whole; slot "DisableMouseEvents".
class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);
    ~SmartComponentMouseGroup() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void OnGroupEnter(const juce::MouseEvent& event) override;
    void OnGroupExit(const juce::MouseEvent& event) override;

private:
    bool mEventsEnabled = true;
    std::unique_ptr<boost::signals2::signal<void()>> mEnter;
    std::unique_ptr<boost::signals2::signal<void()>> mExit;
    std::unique_ptr<boost::signals2::signal<void(int)>> mOver;
};

// "dropcomponentmousegroup": "ItemDragEnterVoid", "ItemDragExitVoid" and
// "ItemDragIsOverGroup" while a dragged item is over the group.
class DropComponentMouseGroup : public SmartComponent, public juce::DragAndDropTarget
{
public:
    using SmartComponent::SmartComponent;
    ~DropComponentMouseGroup() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }
    bool IsItemOver() const { return mItemOver; }

private:
    bool mItemOver = false;
    std::unique_ptr<boost::signals2::signal<void()>> mEnter;
    std::unique_ptr<boost::signals2::signal<void()>> mExit;
    std::unique_ptr<boost::signals2::signal<void(int)>> mOver;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
