#pragma once
// Two companions of the note editors. RezirRuler ("pianoruler"): a vertical
// keyboard beside a zoomable note area; it labels every C with its octave and
// the hovered note with its name, and turns drags into scrolling and zooming
// of that area. VelocityViewer ("velocityviewer"): a selected velocity, or a
// range, drawn as short lines with their values on a 1..127 scale.
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ZoomableComponent;

class RezirRuler : public DeclarativeUI::SmartComponent
{
public:
    explicit RezirRuler(const std::string& name);
    ~RezirRuler() override;

    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void SetHoveredNote(int note);
    int GetHoveredNote() const { return mHovered; }
    int GetMinimumNote() const { return mMinimum; }
    int GetNoteCount() const { return mNotes; }
    ZoomableComponent* GetZoomable() const { return mZoomable; }

private:
    ZoomableComponent* mZoomable = nullptr;
    std::string mZoomableName;
    int mMinimum = 0;
    int mNotes = 128;
    juce::Point<int> mLast;
    float mMaxZoom = 4.0f;
    float mReferenceHeight = 0.0f;
    int mHovered = -1;
    juce::Colour mWhite{0xFFFFFFFFu};
    juce::Colour mBlack{0xFF000000u};
    DeclarativeUI::SShared* mShared = nullptr;
};

class VelocityViewer : public DeclarativeUI::SmartComponent
{
public:
    explicit VelocityViewer(const std::string& name);
    ~VelocityViewer() override;

    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;
    void PaintContent(juce::Graphics& g) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void SetSelectedVelocityRange(int low, int high);
    int GetLow() const { return mLow; }
    int GetHigh() const { return mHigh; }

private:
    int mLow = 0;
    int mHigh = 0;
    float mNotesHeight = 20.0f;
};

}  // namespace Korvane::JuceKorvaneLib
