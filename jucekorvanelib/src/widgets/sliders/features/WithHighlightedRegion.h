#pragma once
// A region [from, to] of the slider's range kept in an 8-byte data parameter
// (two little-endian 32-bit floats, {-1, -1} for none), drawn by the view and
// editable by dragging its ends. Other widgets create, query and remove the
// region through Highlightable.
#include <array>
#include <cstdint>

#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

namespace Korvane::JuceKorvaneLib {

class Highlightable
{
public:
    virtual ~Highlightable() = default;
    virtual int GetRegionParamId() = 0;
    virtual void CreateDefaultRegion() = 0;
    virtual void RemoveHighlight() = 0;
};

struct HighlightRegion
{
    float from = -1.0f;
    float to = -1.0f;
    bool Exists() const { return from != -1.0f || to != -1.0f; }
    bool operator==(const HighlightRegion&) const = default;
};

// The region of an 8-byte block. Region data comes from presets and host
// states: a block of another size or with a NaN or infinite end reads as no
// region, and finite ends are clamped to 0..1.
HighlightRegion DecodeHighlightRegion(const uint8_t* data, int32_t size);
// The 8 bytes of a region: lower then upper end, IEEE-754, little-endian.
std::array<uint8_t, 8> EncodeHighlightRegion(const HighlightRegion& region);

class WithHighlightedRegion : public SliderFeature, public Highlightable
{
public:
    // Out of line, so that the composed slider classes do not inline them.
    WithHighlightedRegion();
    ~WithHighlightedRegion() override;
    static void DescribeAttributes(AttributeDescriptionMap& m);
    void SetAttributes(const XmlNode* node, const std::string& name, SShared& shared, const SliderParameters& params);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId);
    void UpdateViewFromModel(int paramId);
    void PaintContent(juce::Graphics& g);

    int GetRegionParamId() override;
    void CreateDefaultRegion() override;
    void RemoveHighlight() override;

    void SetRegion(float from, float to);
    bool IsRegionShown();
    bool IsRegionEditable();
    void UpdateHasHighlight();
    // The region the data parameter holds now.
    HighlightRegion ReadRegion();

    juce::Colour mHighlightColour{0xFFFFFF00u};
    bool mEditRange = true;
    int mRegionParamIdx = -1;
    int mOnParamIdx = -1;
    int mEditParamIdx = -1;
    int mHoverParamIdx = -1;
    HighlightRegion mRegion;
    bool mDraggingLowerBound = false;
    bool mDisplayExtremities = true;
    boost::signals2::signal<void(int)> mHasHighlightSignal;
    bool mHasHighlight = false;

private:
    float IndexValue(int index);
    bool IsHoverOn();
};

template <>
inline constexpr bool kFeatureBuilt<WithHighlightedRegion> = true;

}  // namespace Korvane::JuceKorvaneLib
