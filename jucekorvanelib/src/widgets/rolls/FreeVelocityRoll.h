/*
 * Declares two listeners of a roll that share one life cycle. Create builds the widget and stores
 * the shared context, and InitAfterAllGUILoaded uses that context once to attach and then drops
 * it. From then on the roll's calls refresh the widget's own copies of notes and range, and
 * painting reads those copies. Positions and lengths are held in steps and turned into pixels when
 * drawn, so a resize leaves the state untouched.
 */
#pragma once
// The two widgets that follow a free rezir roll and line up with its steps:
// the velocity roll ("freevelocityroll"), one velocity bar per note, whose
// notes are selected by click or lasso and whose velocities are dragged; and
// the range display ("freepianoroll-rangedisplay"), the roll's range or
// cursor with the spans of the selected notes. Both find their roll by name
// once the editor is built and leave its listener list when destroyed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/widgets/rolls/FreeRezirRoll.h"

namespace Korvane::JuceKorvaneLib {

// Adds editing and three parameters to the listening. While mEditFlag is set, the shown notes are
// a working copy; a new set of notes from the roll or the end of a gesture returns to the settled
// one.
template <std::size_t N>
class FreeVelocityRoll : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlledWithParamList,
                         public FreeRezirRollListener<N>
{
public:
    using Notes = FreeRezirRollNotes<N>;
    // UpdateViewFromModel uses a parameter's place in the ordered ids as one of these values, so
    // their order must match that of the role names given to the constructor.
    enum Param : std::size_t
    {
        kIsRunning = 0,
        kPosition,
        kTrackLength,
        kParamCount
    };
    // The velocity change per pixel is this over the height.
    static constexpr float kDragVelocitySpan = 133.68422f;

    // These values hold where the XML has no attribute, though Create passes its own fallbacks for
    // the numbers and switches; change both together.
    struct Style
    {
        juce::Colour bgDark{0xff4c4c4c};
        juce::Colour bgLight{0xff545454};
        juce::Colour inactive{0xff404040};
        juce::Colour lines{0xff404040};
        juce::Colour notes{0xff202020};
        juce::Colour hoveredNote{0xffffffff};
        juce::Colour editedNote{0xffffffff};
        juce::Colour trackLength{0xffffffff};
        juce::Colour playbackLine{0xffff4040};
        bool drawCircles = true;
        bool prettyAlpha = false;
        juce::Colour prettyAlphaColour{0xffffffff};
        juce::Colour selectedPrettyAlphaColour{0xffffffff};
        // Opacity at the top of the shaded area, as a fraction; painting holds it to 0 ... 1.
        float prettyAlphaAmount = 0.1f;
        // Diameter of a note's circle before the scale factor, and the width a note must exceed to
        // get a bar.
        float notesHeight = 20.0f;
    };

    FreeVelocityRoll(const std::string& name, const DeclarativeUI::ParamList& params, uint32_t trackMaxLength,
                     const std::string& rollName);
    ~FreeVelocityRoll() override;

    static FreeVelocityRoll* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    const Notes& GetNotes() const { return mNotes; }
    // Painting and hit testing both go through this, so a click is tested against the notes on the
    // screen.
    const Notes& GetShownNotes() const { return mEditFlag ? mEdit : mNotes; }
    std::pair<float, float> GetRange() const { return {mRangeStart, mRangeEnd}; }
    bool IsEditing() const { return mEditFlag; }
    bool IsLassoing() const { return mLassoFlag; }
    const Style& GetStyle() const { return mStyle; }
    Style& GetStyle() { return mStyle; }
    // The note under a point: the selected candidate nearest to the left of
    // it, else the unselected one, else -1.
    int HitTestNote(float x, float y) const;

    void OnNotesChanged(const Notes& notes) override;
    void OnRangeChanged(float start, float end) override;
    // Takes (velocity - 1) / 127, so velocity 1 gives 0 and 127 just under 1.
    virtual juce::Colour GetNoteColour(float velocityFraction) const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    // Two bases offer these functions; the calls go to SmartComponent's version.
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // The context isn't owned, so it must live until InitAfterAllGUILoaded has run.
    void SetSharedContext(DeclarativeUI::SShared* shared) { mShared = shared; }

private:
    void EmitVelocityRange(const Notes& notes);
    void Finish();
    float StepWidth() const;
    float HandleTop(const FreeRezirRollNote& n) const;

    Style mStyle;
    uint32_t mTrackMaxLength = 32;
    std::string mRollName;
    // The settled notes, though mouse moves and presses also write hover and selection flags here.
    Notes mNotes;
    // Holds current data only while mEditFlag is set; at other times it may be out of date.
    Notes mEdit;
    bool mEditFlag = false;
    bool mRunning = false;
    // In steps, not as the parameter's fraction.
    float mPlayPosition = 0.0f;
    // In steps. It is 0 until the parameter first reports, and until then the whole track is drawn
    // as inactive.
    int32_t mTrackLength = 0;
    float mRangeStart = 0.0f, mRangeEnd = 0.0f;
    bool mLassoFlag = false;
    // Left edge and width in steps, top and height as fractions of the widget's height.
    float mLassoX = 0.0f, mLassoY = 0.0f, mLassoW = 0.0f, mLassoH = 0.0f;
    // Where the button went down: steps, height fraction and pixels, in that order.
    float mDownStep = 0.0f, mDownFraction = 0.0f, mDownY = 0.0f;
    boost::signals2::signal<void(int, int)> mVelocityRangeSignal;
    DeclarativeUI::SShared* mShared = nullptr;
};

// Has a single copy of the notes and no parameters, since it doesn't edit: what it shows comes
// from the roll's calls.
template <std::size_t N>
class FreeRezirRollRangeDisplay : public DeclarativeUI::SmartComponent, public FreeRezirRollListener<N>
{
public:
    using Notes = FreeRezirRollNotes<N>;
    struct Style
    {
        juce::Colour range{0x33ffffff};
        juce::Colour selectedNotes{0xffffffff};
        juce::Colour cursor{0xffffffff};
        float rangeHeight = 20.0f;
        float selectedNotesHeight = 4.0f;
        float cursorHeight = 20.0f;
        float cursorWidth = 10.0f;
    };

    FreeRezirRollRangeDisplay(const std::string& name, uint32_t trackMaxLength, const std::string& rollName);
    ~FreeRezirRollRangeDisplay() override;

    static FreeRezirRollRangeDisplay* Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared);

    const Notes& GetNotes() const { return mNotes; }
    std::pair<float, float> GetRange() const { return {mRangeStart, mRangeEnd}; }
    const Style& GetStyle() const { return mStyle; }

    void OnNotesChanged(const Notes& notes) override;
    void OnRangeChanged(float start, float end) override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;

    void SetSharedContext(DeclarativeUI::SShared* shared) { mShared = shared; }

private:
    Style mStyle;
    uint32_t mTrackMaxLength = 32;
    std::string mRollName;
    Notes mNotes;
    // In steps. Equal ends stand for a cursor and not for an empty range.
    float mRangeStart = 0.0f, mRangeEnd = 0.0f;
    DeclarativeUI::SShared* mShared = nullptr;
};

// Keeps files that include this header from instantiating the members themselves; the source file
// does it once for this capacity.
extern template class FreeVelocityRoll<1024>;
extern template class FreeRezirRollRangeDisplay<1024>;

}  // namespace Korvane::JuceKorvaneLib
