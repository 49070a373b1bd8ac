#pragma once
// The popup of the modulation quick edit: a panel that belongs to one owner
// (a modulation source or destination), shows up beside it once the mouse
// has rested there for the fade-in delay, stays while the mouse is over the
// owner or the popup, and hides after the fade-out delay once the mouse has
// left both. The source and destination editors derive from it; a plain one
// is the element "modulation-popup".
#include <cstdint>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/modulation/ClockTimers.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

class IModulationEditor
{
public:
    // What a popup asks of the component it belongs to.
    class OwnerComp
    {
    public:
        virtual bool IsMouseOverGroup() = 0;
        // The destination index of a destination, the source index of a source.
        virtual uint32_t GetIndex() = 0;
        // The owner's bounds in the coordinates of its popup's parent.
        virtual juce::Rectangle<int> GetBoundsInEditorSpace() = 0;
        virtual ~OwnerComp() = default;
        virtual SmartComponent* GetComponent() = 0;
    };
    virtual ~IModulationEditor() = default;
};

// The three counts both editors read first.
struct ModulationEditorAttributes
{
    ModulationEditorAttributes() = default;
    ModulationEditorAttributes(const XmlNode* node, SShared& shared, const std::string& name);
    uint32_t mNbSrc = 0;
    uint32_t mSrcLimit = 0;
    uint32_t mNbDest = 0;
};

class ModulationPopUp : public OpenGLRenderedSmartComponent,
                        public MouseEnterGroup,
                        public juce::MultiTimer
{
public:
    // The popup's one-shot timers; the source editor adds its own after them.
    enum TimerId : int { kFadeIn = 0, kFadeOut = 1 };

    static ModulationPopUp* Create(const XmlNode* node, const std::string& name, SShared& shared);
    explicit ModulationPopUp(const std::string& name);
    ~ModulationPopUp() override;

    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared) override;
    // A popup starts hidden, whatever its description says.
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;

    void SetOwner(IModulationEditor::OwnerComp* owner);
    IModulationEditor::OwnerComp* GetOwner() const { return mOwner; }
    uint32_t GetOwnerIndex() const { return mOwnerIndex; }
    juce::Rectangle<int> GetOwnerBounds() const { return mOwnerBounds; }
    // Places the popup below its owner and shows it.
    virtual void ShowBesideOwner();

    // A timer fell due; it is stopped before its work.
    void timerCallback(int id) override;
    // Runs the timers due by the action clock (tests that drive the clock).
    void PollTimers() { mTimers.PollTimers(); }
    // The mouse came onto the popup (the entering event is not needed).
    virtual void OnGroupEnter();
    void OnGroupEnter(const juce::MouseEvent&) override { OnGroupEnter(); }
    void OnGroupExit(const juce::MouseEvent& event) override;

    // Stops a pending fade-in and starts the fade-out.
    void StartFadeOut();

    float mPaddingY = 0.0f;
    int mFadeInMs = 50;
    int mFadeOutMs = 50;

protected:
    // Sets the owner directly, without hiding or the fade-in (a drag
    // entering a destination does this).
    void TakeOwner(IModulationEditor::OwnerComp* owner);
    // The event position in the parent's coordinates lies inside the owner.
    bool IsOverOwner(const juce::MouseEvent& event) const;

    // The one-shot timers, each the toolkit timer of its id, due on the
    // action clock.
    ClockTimers mTimers{[this](int id, int ms) { startTimer(id, ms); }, [this](int id) { stopTimer(id); },
                        [this](int id) { timerCallback(id); }};
    IModulationEditor::OwnerComp* mOwner = nullptr;
    juce::Rectangle<int> mOwnerBounds;
    uint32_t mOwnerIndex = 0;
    std::unique_ptr<boost::signals2::signal<void()>> mOwnerChanged;
};

}  // namespace Korvane::JuceKorvaneLib
